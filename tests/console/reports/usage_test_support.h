// What the usage and status report tests share: a report database of the
// test's own with the tables of these reports, and a message box recorder.
#pragma once

#include "console/reports/report_database.h"
#include "console/reports/tables/status_tables.h"
#include "console/reports/tables/usage_tables.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace usagetest {

struct Boxes : radurad::MessageBoxService {
    int Show(const std::string& text, uint32_t type) override {
        shown.push_back({text, type});
        return radurad::mb::kIdOk;
    }
    std::vector<std::pair<std::string, uint32_t>> shown;
};

class ReportDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder of this test's own, in memory where the system has one:
        // every row the writers store is a transaction of its own.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const char* cache = std::getenv("XDG_CACHE_HOME");
        const std::string base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::string(cache ? cache : "/tmp");
        const std::string home = base + "/vp-" + std::to_string(::getuid()) + "-" + std::to_string(::getpid()) + "-" +
                                 info->test_suite_name() + "." + info->name();
        m_home = home;
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        path = reports::GetDatabasePath(reports::kReportDatabaseFile);
        std::filesystem::remove(path);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, reports::kUsageTablesSchema, nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, reports::kStatusTablesSchema, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // The rows of a query as text ("NULL" for NULL).
    std::vector<std::vector<std::string>> Rows(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* s = nullptr;
        std::vector<std::vector<std::string>> rows;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const auto* t = sqlite3_column_text(s, i);
                row.push_back(sqlite3_column_type(s, i) == SQLITE_NULL ? "NULL" : reinterpret_cast<const char*>(t));
            }
            rows.push_back(row);
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return rows;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_home, ec);
    }
    std::string path;
    Boxes boxes;

private:
    std::string m_home;
};

}  // namespace usagetest
