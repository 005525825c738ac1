// The call account, port usage, disk usage, hourly statistics and e-mail
// tables of the report database, written from the bytes the unit sends.
#include "console/reports/tables/hourly_tables.h"
#include "console/reports/report_kinds.h"
#include "console/reports/tables/port_tables.h"
#include "console/text/text_lookup.h"
#include "tests/support/qt_language.h"
#include "tools/unitsim/handlers_reports.h"
#include "tools/unitsim/handlers_reports_port.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace reports;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Passes byte blocks, mostly built by the simulator's helpers, to the table writers and reads the
// stored rows back from a real SQLite file. The fixture creates a database named after the running
// test, applies both schemas and leaves wrapper open on it. A test normally puts its block into a
// slot of a wrapper and calls the writer, which takes the data from there; the disk usage writer
// and the single-record writers get their bytes directly. Query then reads through a connection of
// its own, so it sees what has been committed to the file and nothing held inside the wrapper.
class console_reports_PortTables : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::StartLanguage());
        // Month before day; numbers of ten digits and more are long-distance calls.
        ReportAdminValues admin;
        admin.countryCode = 2;
        admin.longDistanceLength = 10;
        // The lambda holds a copy of admin, because the writers ask for these values after SetUp
        // has returned and the local is gone.
        SetReportAdminSource([admin] { return admin; });
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const char* cache = std::getenv("XDG_CACHE_HOME");
        // Suite and test name go into the folder, so tests running at the same time in separate
        // processes do not share a database.
        const std::string home =
            std::string(cache ? cache : "/tmp") + "/" + info->test_suite_name() + "." + info->name();
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        // Asked for after XDG_DATA_HOME is set, so that a path derived from that variable lies in
        // the test's own folder.
        path = GetDatabasePath(kReportDatabaseFile);
        // A file left by an earlier run would still hold its tables and rows, which would upset
        // the schema statements and the row counts. A missing file is no error here.
        std::filesystem::remove(path);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, kPortTablesSchema, nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, kHourlyTablesSchema, nullptr, nullptr, nullptr), SQLITE_OK);
        // The schema connection is closed before the wrapper opens the file, so the two never hold
        // it at the same time.
        sqlite3_close(db);
        wrapper.OpenFile(path);
        ASSERT_TRUE(wrapper.IsOpen());
    }
    // Replaces the source with an empty one, so the country code and length set above do not reach
    // tests that run later in the process.
    void TearDown() override { SetReportAdminSource({}); }
    // The rows of a query as text ("NULL" for NULL).
    Rows Query(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* s = nullptr;
        Rows rows;
        // EXPECT is used because ASSERT cannot return from a function that has a result. If the
        // statement does not compile, s stays null, the loop is skipped and the caller gets no
        // rows.
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const auto* t = sqlite3_column_text(s, i);
                // SQLite gives a null text pointer for a NULL column, and a std::string must not
                // be built from that, hence the substitute word.
                row.push_back(sqlite3_column_type(s, i) == SQLITE_NULL ? "NULL" : reinterpret_cast<const char*>(t));
            }
            rows.push_back(row);
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return rows;
    }
    // COUNT(*) gives one row even for an empty table, so the first cell exists as long as the
    // table does. The number is returned as text and is compared with strings such as "0".
    std::string Count(const std::string& table) { return Query("SELECT COUNT(*) FROM " + table)[0][0]; }

    std::string path;
    CADODatabaseWrapper wrapper;
};

// Date, kind and connect time are the same for every call, so the tests vary just what decides
// port, exit text and call type. The year counts from 2000 (8 is 2008), and port is zero-based:
// port 0 is stored as 1 and port 23 as 24.
unitsim::ReportCall Call(uint32_t mailbox, const std::string& dialled, uint8_t port, uint8_t exit) {
    unitsim::ReportCall c;
    c.mailbox = mailbox;
    c.year = 8;
    c.month = 3;
    c.day = 14;
    c.hour = 9;
    c.minute = 5;
    c.kind = 2;
    c.dialled = dialled;
    c.port = port;
    c.exitStatus = exit;
    c.connectTime = 95;
    return c;
}

// The three numbers cover the three call types. With a long-distance length of 10, the 7 digits of
// 5550123 give 0, the 13 digits of 0049301234567 give 1, and the 5 digits of 12345 give -1.
TEST_F(console_reports_PortTables, CallAccountRowsFromTheUnitsRecords) {
    const std::vector<unitsim::ReportCall> calls = {Call(101, "5550123", 0, 0), Call(102, "0049301234567", 23, 1),
                                                    Call(103, "12345", 4, 2)};
    ASSERT_TRUE(wrapper.SetSlotData(CADODatabaseWrapper::kCallAccount, unitsim::callAccountData(calls)));
    ASSERT_TRUE(WriteCallAccountRecords(wrapper));
    // Time is a floating-point day count, so it is printed with six decimals to compare as text.
    // 09:05 is minute 545 of 1440, which gives the fraction .378472.
    const Rows rows = Query(
        "SELECT Mailbox_No, Port, Kind, ExitStatus, CallType, ConnectTime, OutDialNo, Date, "
        "printf('%.6f', Time) FROM TCallAccountReport ORDER BY CallAccount_ID");
    ASSERT_EQ(3u, rows.size());
    // The expected exit texts come from the same text lookup the program uses, so the test does
    // not depend on their wording.
    const std::string out = text::GetSectionText("REPORTS.CallAccountReport", "IDExitStatusOut");
    const std::string transfer = text::GetSectionText("REPORTS.CallAccountReport", "IDExitStatusTransf");
    // 14 March 2008 09:05 as a date value.
    const std::string time = "39521.378472";
    EXPECT_EQ((std::vector<std::string>{"101", "1", "2", out, "0", "95", "5550123", "March-14-08", time}), rows[0]);
    EXPECT_EQ("24", rows[1][1]);
    EXPECT_EQ(transfer, rows[1][3]);
    EXPECT_EQ("1", rows[1][4]);
    // An exit status of 2 is stored as NULL; five digits are no call type.
    EXPECT_EQ("NULL", rows[2][3]);
    EXPECT_EQ("-1", rows[2][4]);
}

TEST_F(console_reports_PortTables, CallAccountWriteLimits) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        bool result;
        const char* rows;
    };
    // Changes the count in bytes 6 and 7 of the header, low byte first, and adds no records. 2001
    // is 0x07D1, so the bytes become D1 and 07.
    auto withCount = [](uint16_t count) {
        std::vector<uint8_t> b = unitsim::callAccountData({});
        b[6] = static_cast<uint8_t>(count);
        b[7] = static_cast<uint8_t>(count >> 8);
        return b;
    };
    // A record without a mailbox number ends the write; the one before stays.
    auto noMailbox =
        unitsim::callAccountData({Call(101, "5550123", 0, 0), Call(102, "5550124", 0, 0), Call(103, "5550125", 0, 0)});
    // Skips the 12 header bytes and the first 32-byte record, so offsets 44 to 46, the second
    // record's mailbox number, become 0xFF. The third record is intact, yet it must not be written
    // either: one row is expected.
    std::fill_n(noMailbox.begin() + 12 + 32, 3, 0xFF);
    const Case cases[] = {
        {"no calls", withCount(0), true, "0"},
        {"2001 calls", withCount(2001), false, "0"},
        {"empty mailbox", noMailbox, false, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows of the previous case would otherwise be counted in this one.
        ASSERT_TRUE(wrapper.EmptyTable("TCallAccountReport"));
        // A new wrapper for each case holds no slot data but the block set below.
        CADODatabaseWrapper db;
        db.OpenFile(path);
        db.SetSlotData(CADODatabaseWrapper::kCallAccount, c.data);
        EXPECT_EQ(c.result, WriteCallAccountRecords(db));
        EXPECT_EQ(c.rows, Count("TCallAccountReport"));
    }
    // A wrapper that is open but was never given call data must fail, unlike a block that states
    // zero calls, which succeeds.
    CADODatabaseWrapper unset;
    unset.OpenFile(path);
    EXPECT_FALSE(WriteCallAccountRecords(unset));
}

TEST_F(console_reports_PortTables, PortAndDiskUsageRows) {
    const unitsim::PortUsage usage = unitsim::samplePortUsage();
    ASSERT_TRUE(wrapper.SetSlotData(CADODatabaseWrapper::kPortUsage, unitsim::portUsageData(usage)));
    // 24 ports is the limit. A request for 25 is refused as a whole, so the table is still empty
    // afterwards.
    EXPECT_FALSE(WritePortUsageRecords(wrapper, 25));
    EXPECT_EQ("0", Count("TPortUsageReport"));
    ASSERT_TRUE(WritePortUsageRecords(wrapper, 24));
    const Rows ports =
        Query("SELECT PortNo, ExtMsgDelCount, MsgDevNotifCount, RecCount, ConnectTime FROM TPortUsageReport");
    ASSERT_EQ(24u, ports.size());
    for (size_t p = 0; p < 24; ++p) {
        SCOPED_TRACE(p);
        const auto& u = usage.ports[p];
        // Array index p is stored as port p + 1, so ports[0] must appear as PortNo 1.
        EXPECT_EQ((std::vector<std::string>{std::to_string(p + 1), std::to_string(u.deliveries),
                                            std::to_string(u.notifications), std::to_string(u.recordings),
                                            std::to_string(u.connectTime)}),
                  ports[p]);
    }

    // The disk block goes straight to its writer and not through a slot.
    const auto disk = unitsim::diskUsageData(unitsim::sampleDiskUsage());
    ASSERT_TRUE(WriteHddUsageRecords(wrapper, disk));
    // One block gives a row for each of two drives. Availability and Used differ by drive, while
    // the four message totals are repeated in both rows.
    EXPECT_EQ((Rows{{"1", "1460", "340", "412", "37", "298", "21"}, {"2", "0", "0", "412", "37", "298", "21"}}),
              Query("SELECT DriveIndex, Availability, Used, TotalNewMsg, TotalCopyMsg, TotalDelMsg, TotalAutoDelMsg "
                    "FROM THddUsageReport ORDER BY HddUsage_ID"));
    // A block cut to 39 bytes is refused even though the database is open.
    EXPECT_FALSE(WriteHddUsageRecords(wrapper, std::span(disk).first(39)));
}

// Hourly statistics data: count records, each stamped with its own day and
// with hour i's counters i, 2i, 3i and 60i.
std::vector<uint8_t> HourlyData(uint16_t count) {
    // The 12 header bytes carry the record count in bytes 6 and 7, low byte first.
    std::vector<uint8_t> b(12, 0);
    b[6] = static_cast<uint8_t>(count);
    b[7] = static_cast<uint8_t>(count >> 8);
    for (uint16_t r = 0; r < count; ++r) {
        // A record is 392 bytes: 8 for the time stamp and 24 hours of 16 bytes each.
        std::vector<uint8_t> rec(392, 0);
        rec[0] = 8;
        // Using 28 days a month keeps each date valid. Record 0 is 1 January, and record 60 is 5
        // March, since 60 / 28 is 2 and 60 % 28 is 4.
        rec[1] = static_cast<uint8_t>(1 + r / 28);
        rec[2] = static_cast<uint8_t>(1 + r % 28);
        rec[3] = 23;
        rec[4] = 59;
        for (uint32_t i = 0; i < 24; ++i) {
            // Each counter takes four bytes, low byte first, at 8 + 16 * hour + 4 * counter. For
            // hour 23 the last one is 1380 (0x564), stored as 64 05 00 00 in bytes 388 to 391, the
            // end of the record.
            const uint32_t values[] = {i, 2 * i, 3 * i, 60 * i};
            for (size_t v = 0; v < 4; ++v)
                for (size_t k = 0; k < 4; ++k) rec[8 + 16 * i + 4 * v + k] = static_cast<uint8_t>(values[v] >> (8 * k));
        }
        b.insert(b.end(), rec.begin(), rec.end());
    }
    return b;
}

TEST_F(console_reports_PortTables, HourlyStatisticsRowsAndHours) {
    ASSERT_TRUE(wrapper.SetSlotData(CADODatabaseWrapper::kHourlyStatistics, HourlyData(1)));
    // Starts at -1 so that the 0 expected below proves the writer has set it.
    int failed = -1;
    ASSERT_TRUE(WriteHourlyStatisticsRecords(wrapper, failed));
    EXPECT_EQ(0, failed);
    const Rows parent = Query("SELECT HourlyLog_ID, LogDateStr, printf('%.4f', LogDate) FROM THourlyStatisticsReport");
    ASSERT_EQ(1u, parent.size());
    EXPECT_EQ("January-01-08", parent[0][1]);
    // 23:59 is minute 1439 of 1440, so the day 39448 gains .9993.
    EXPECT_EQ("39448.9993", parent[0][2]);
    // TimePeriod is a fraction of a day; times 24 and rounded it gives the hour again.
    const Rows hours = Query(
        "SELECT HourlyLog_ID, printf('%.0f', TimePeriod * 24), PortNo, ExtMsgDelCount, MsgDevNotifCount, RecCount, "
        "ConnectTime FROM TPortHourlyStatistics ORDER BY PortHourly_ID");
    ASSERT_EQ(24u, hours.size());
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        // Each hour row carries the ID of its parent row. Hour 5, for example, must read 5, 6, 5,
        // 10, 15, 300 after that ID.
        EXPECT_EQ((std::vector<std::string>{parent[0][0], std::to_string(i), std::to_string(i + 1), std::to_string(i),
                                            std::to_string(2 * i), std::to_string(3 * i), std::to_string(60 * i)}),
                  hours[static_cast<size_t>(i)]);
    }
}

TEST_F(console_reports_PortTables, HourlyAndEmailCountLimits) {
    struct Case {
        const char* name;
        int slot;
        std::vector<uint8_t> data;
        bool result;
        const char* table;
        const char* rows;
    };
    std::vector<uint8_t> manyEmails = unitsim::emailData({8, 3, 1, 0, 0}, {});
    // 60 records are the most accepted and give 60 * 24 = 1440 hour rows. With 61 the block is
    // refused and no hour row is written.
    const Case cases[] = {
        {"60 hourly records", CADODatabaseWrapper::kHourlyStatistics, HourlyData(60), true, "TPortHourlyStatistics",
         "1440"},
        {"61 hourly records", CADODatabaseWrapper::kHourlyStatistics, HourlyData(61), false, "TPortHourlyStatistics",
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parent and hour rows are both cleared, so the count belongs to this case alone.
        wrapper.EmptyTable("THourlyStatisticsReport");
        wrapper.EmptyTable("TPortHourlyStatistics");
        CADODatabaseWrapper db;
        db.OpenFile(path);
        db.SetSlotData(c.slot, c.data);
        int failed = -1;
        EXPECT_EQ(c.result, WriteHourlyStatisticsRecords(db, failed));
        EXPECT_EQ(c.rows, Count(c.table));
    }
    // Without slot data both writers must report failure, although the database is open.
    CADODatabaseWrapper none;
    none.OpenFile(path);
    int failed = 0;
    EXPECT_FALSE(WriteHourlyStatisticsRecords(none, failed));
    EXPECT_FALSE(WriteEmailInfoRecords(none, failed));
}

TEST_F(console_reports_PortTables, EmailRows) {
    std::vector<unitsim::EmailSent> sent(1000);
    for (size_t i = 0; i < sent.size(); ++i) {
        // Mailbox numbers run from 100 to 999 and then start again, so the last 100 entries repeat
        // numbers: entry 900 is mailbox 100 once more. All 1000 rows are still expected.
        sent[i].mailbox = 100 + static_cast<uint32_t>(i % 900);
        sent[i].status = static_cast<uint8_t>(i % 4);
        sent[i].sent = {8, 3, 14, 9, 5};
        sent[i].address = "user" + std::to_string(i) + "@example.com";
    }
    sent[1].address.clear();  // all 0xFF
    ASSERT_TRUE(wrapper.SetSlotData(CADODatabaseWrapper::kEmailInformation, unitsim::emailData({8, 3, 1, 0, 0}, sent)));
    int failed = -1;
    ASSERT_TRUE(WriteEmailInfoRecords(wrapper, failed));
    EXPECT_EQ(0, failed);
    EXPECT_EQ("1000", Count("TEmailInfoReport"));
    // The first two rows are enough: one with an address and one whose cleared address must be
    // stored as NULL.
    const Rows rows = Query(
        "SELECT MailboxNo, MsgStatus, SendDateOnly, printf('%.6f', SendDate), EmailAddress FROM TEmailInfoReport "
        "ORDER BY EmailInfo_ID LIMIT 2");
    EXPECT_EQ((Rows{{"100", "0", "March-14-08", "39521.378472", "user0@example.com"},
                    {"101", "1", "March-14-08", "39521.378472", "NULL"}}),
              rows);
}

// The wrapper was never opened. The hourly block has the full 392 bytes that HourlyData uses for a
// record, so its length is no reason for the refusal.
TEST_F(console_reports_PortTables, WritersRefuseAClosedDatabase) {
    CADODatabaseWrapper closed;
    const auto record = unitsim::callAccountRecord(Call(101, "5550123", 0, 0));
    EXPECT_FALSE(WriteCallAccountRecord(closed, record));
    EXPECT_FALSE(WritePortUsageRecord(closed, 1, std::vector<uint8_t>(16, 0)));
    EXPECT_FALSE(WriteHddUsageRecords(closed, std::vector<uint8_t>(40, 0)));
    EXPECT_FALSE(WriteHourlyStatisticsRecord(closed, std::vector<uint8_t>(392, 0)));
    EXPECT_FALSE(WriteEmailInfoRecord(closed, std::vector<uint8_t>(140, 0)));
}

// Needs no database, so it stands outside the fixture and starts the language itself, before the
// error is initialised with its text.
TEST(console_reports_PortTablesError, SharedWriteErrorCarriesTheStartUpText) {
    ASSERT_TRUE(testsupport::StartLanguage());
    InitAnonymousDBWriteError();
    EXPECT_EQ(text::GetSectionText("REPORTS.Errors", "IDErrorAnonDBWrite"), AnonymousDBWriteError().GetMessage());
}

}  // namespace
