// Builders of the unit's report records for the tests of the mailbox
// information, custom service and assignment data, and a report database of
// the test's own.
#pragma once

#include "console/reports/kinds/custom_data.h"
#include "console/reports/kinds/mbxinfo_sources.h"
#include "console/reports/report_database.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace reporttest {

using Bytes = std::vector<uint8_t>;
using Table = std::vector<std::vector<std::string>>;

// Packed digits, high nibble first, 0xF after the last, 0xFF filled.
inline void PutDigits(Bytes& b, size_t at, size_t width, const std::string& digits) {
    // The whole field is cleared first, so no digits of an earlier, longer value stay behind. The
    // field must lie inside the buffer.
    std::fill_n(b.begin() + static_cast<long>(at), width, 0xFF);
    // Two digits fit in a byte, so digits beyond 2 * width are dropped.
    for (size_t i = 0; i < digits.size() && i / 2 < width; ++i) {
        const uint8_t d = static_cast<uint8_t>(digits[i] == '*' ? 0xA : digits[i] == '#' ? 0xB : digits[i] - '0');
        uint8_t& byte = b[at + i / 2];
        // A high digit puts the end mark 0xF beside it, and the next digit, if there is one,
        // replaces that mark. In three bytes "102" becomes 10 2F FF; an even number of digits ends
        // at the next 0xFF byte.
        byte = i % 2 == 0 ? static_cast<uint8_t>(d << 4 | 0x0F) : static_cast<uint8_t>((byte & 0xF0) | d);
    }
}

// Text longer than the field is cut and then has no 0xFF behind it.
inline void PutText(Bytes& b, size_t at, size_t width, const std::string& text) {
    std::fill_n(b.begin() + static_cast<long>(at), width, 0xFF);
    std::copy_n(text.begin(), std::min(text.size(), width), b.begin() + static_cast<long>(at));
}

// Low byte first; bits above the sixteenth are dropped.
inline void PutU16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A mailbox information record of a mailbox: every number empty, every
// list empty, nothing scheduled, the e-mail days not used.
inline Bytes MbxInfoRecord(uint32_t mailbox) {
    Bytes r(reports::kMbxInfoRecordSize, 0);
    PutDigits(r, 0, 3, std::to_string(mailbox));
    PutDigits(r, 3, 4, std::to_string(mailbox + 100));
    PutText(r, 7, 20, "First" + std::to_string(mailbox));
    PutText(r, 27, 20, "Last" + std::to_string(mailbox));
    // A first byte of 0xFF is the end mark before any digit, which makes a number empty. Zeros
    // left there would read as digits.
    for (size_t at : {47, 56, 60, 74, 95, 111, 421, 436, 468, 484, 500, 516, 534, 546, 559, 569, 579}) r[at] = 0xFF;
    std::fill_n(r.begin() + 47, 8, 0xFF);
    std::fill_n(r.begin() + 74, 16, 0xFF);
    std::fill_n(r.begin() + 95, 32, 0xFF);
    std::fill_n(r.begin() + 436, 32, 0xFF);
    // The range runs to 589 and also covers single setting bytes such as 532, so a test that needs
    // one of them has to set it itself.
    std::fill_n(r.begin() + 468, 122, 0xFF);
    // Only the number of each entry is emptied. The byte at offset 34 stays 0, which leaves the
    // entry unscheduled.
    for (int e = 0; e < 3; ++e) std::fill_n(r.begin() + 131 + 94 * e + 1, 32, 0xFF);
    std::fill_n(r.begin() + 592, 192, 0xFF);
    for (size_t d = 0; d < 7; ++d) r[785 + 4 * d] = 255;
    return r;
}

// A four-byte header with the count in its first two bytes, then the records end to end. An
// explicit count is written as given, even if it doesn't match the records.
inline Bytes MbxInfoData(const std::vector<Bytes>& records, int count = -1) {
    Bytes b(4, 0);
    PutU16(b, 0, count < 0 ? static_cast<uint32_t>(records.size()) : static_cast<uint32_t>(count));
    for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
    return b;
}

// A custom service entry of a kind (both kind bytes), a name and choice
// counters c[j] = base + j.
inline Bytes ServiceEntry(uint8_t defined, uint8_t reported, const std::string& name = "", uint16_t base = 0) {
    Bytes e(reports::kCustomServiceEntrySize, 0xFF);
    e[0] = defined;
    PutText(e, 2, 32, name);
    // The definition takes the first 188 bytes and the reported part the rest. Clearing that part
    // must come before the reported kind and the counters are written into it.
    std::fill(e.begin() + 188, e.end(), 0);
    e[194] = reported;
    // With base 10 the counters are 10 to 22, each different, so a counter read from the wrong
    // place shows.
    for (size_t j = 0; j < 13; ++j) PutU16(e, 208 + 2 * j, base + static_cast<uint32_t>(j));
    return e;
}

// 100 entries: the given ones first, unused services after them.
inline Bytes ServiceData(const std::vector<Bytes>& entries) {
    Bytes b;
    for (int n = 0; n < reports::kCustomServices; ++n) {
        // Entries beyond the number of custom services are ignored.
        const Bytes e = n < static_cast<int>(entries.size()) ? entries[static_cast<size_t>(n)] : ServiceEntry(255, 255);
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

// Keeps each message text and answers OK at once, so code that shows a box runs on without a
// window.
struct Boxes : radurad::MessageBoxService {
    int Show(const std::string& text, uint32_t) override {
        shown.push_back(text);
        return radurad::mb::kIdOk;
    }
    std::vector<std::string> shown;
};

// A report database of the test's own made with the given tables.
class ReportDatabaseTest : public ::testing::Test {
protected:
    void MakeDatabase(const char* sql) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const char* cache = std::getenv("XDG_CACHE_HOME");
        // Suite and test name make the directory, so tests don't share a database file. The
        // variable is set before the path is asked for.
        const std::string home =
            std::string(cache ? cache : "/tmp") + "/" + info->test_suite_name() + "." + info->name();
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        path = reports::GetDatabasePath(reports::kReportDatabaseFile);
        // A file left by an earlier run would make CREATE TABLE fail; a missing file is no error
        // here.
        std::filesystem::remove(path);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_close(db);
    }
    // Returns the cells as text, with NULL as the word "NULL" to tell it from an empty text. The
    // type is checked first because sqlite3_column_text gives a null pointer for NULL.
    Table Rows(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* s = nullptr;
        Table rows;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
        // If the statement didn't prepare, s is null and the result is an empty table.
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(s); ++i)
                row.push_back(sqlite3_column_type(s, i) == SQLITE_NULL
                                  ? "NULL"
                                  : reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
            rows.push_back(row);
        }
        // The statement has to go first: sqlite3_close refuses to close a connection with open
        // statements.
        sqlite3_finalize(s);
        sqlite3_close(db);
        return rows;
    }
    std::string path;
    Boxes boxes;
};

}  // namespace reporttest
