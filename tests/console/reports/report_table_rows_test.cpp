// The report table rows: masters and details written in order with the keys
// handed down, the shared row connection, and failures that leave no half
// tree behind.
#include "console/reports/report_table_rows.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/text/text_lookup.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace reports;

namespace {

// Stands in for the message boxes: each text is kept in order and the answer is OK at once, so a
// failed row is seen by the test and waits for no user.
struct RowsBoxes : radurad::MessageBoxService {
    int Show(const std::string& text, uint32_t) override {
        shown.push_back(text);
        return radurad::mb::kIdOk;
    }
    std::vector<std::string> shown;
};

// Gives each test a fresh database file with five related tables and records the messages of its
// rows. Tests write through CReportTableRow and check with Rows, which reads the file over a
// connection of its own, so the rows' shared connection and its opening count stay untouched.
class console_reports_TableRows : public ::testing::Test {
protected:
    void SetUp() override {
        // A data folder of this test's own: tests run side by side.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const char* cache = std::getenv("XDG_CACHE_HOME");
        // The suite and test name make the folder unique, for example
        // /tmp/console_reports_TableRows.AFailedMasterLeavesNoDetails when XDG_CACHE_HOME is
        // unset. The variable has to be set before the database path is asked for.
        const std::string home =
            std::string(cache ? cache : "/tmp") + "/" + info->test_suite_name() + "." + info->name();
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        path = GetDatabasePath(kReportDatabaseFile);
        // A file left by an earlier run would make CREATE TABLE fail, since its tables exist
        // already. Removing a file that is not there is no error.
        std::filesystem::remove(path);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE TMbx (Mailbox_No INTEGER, Name TEXT, Active INTEGER);"
                               "CREATE TABLE TNotifSet (IDNotifSet INTEGER PRIMARY KEY AUTOINCREMENT,"
                               " Mailbox_No INTEGER, Kind TEXT);"
                               "CREATE TABLE TNotifDevice (IDNotifSet INTEGER, Slot INTEGER, Number TEXT);"
                               "CREATE TABLE TSchedule (IDSchedule INTEGER PRIMARY KEY AUTOINCREMENT,"
                               " IDNotifSet INTEGER, Start REAL);"
                               "CREATE TABLE TScheduleDay (IDSchedule INTEGER, Day INTEGER);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        SetReportRowMessageBoxes(&boxes);
    }
    void TearDown() override {
        // The boxes belong to the fixture and end with it, so the pointer to them is withdrawn
        // first.
        SetReportRowMessageBoxes(nullptr);
        EXPECT_FALSE(RowConnectionIsOpen()) << "no row is left, nor the connection";
    }
    // Returns the result as text, one inner vector per row. A statement that does not prepare
    // gives an empty result, the same as one that finds no rows.
    std::vector<std::vector<std::string>> Rows(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* s = nullptr;
        std::vector<std::vector<std::string>> rows;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) {
                std::vector<std::string> row;
                // SQLite returns a null pointer as the text of a NULL value, and a string cannot
                // be built from that, so the type is asked first. Numbers come back as text, 101
                // as "101".
                for (int i = 0; i < sqlite3_column_count(s); ++i)
                    row.push_back(sqlite3_column_type(s, i) == SQLITE_NULL
                                      ? "NULL"
                                      : reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
                rows.push_back(row);
            }
        // The statement must go before its connection, because sqlite3_close refuses while one is
        // still open. Finalizing a null statement does nothing.
        sqlite3_finalize(s);
        sqlite3_close(db);
        return rows;
    }
    std::string path;
    RowsBoxes boxes;
};

using Table = std::vector<std::vector<std::string>>;

}  // namespace

TEST_F(console_reports_TableRows, ARowWithoutColumnsWritesAndOpensNothing) {
    // Only the difference counts, as other tests in the same process may have opened connections
    // before.
    const int openings = RowConnectionOpenings();
    { CReportTableRow row(nullptr, "TMbx", "", ""); }
    EXPECT_EQ(RowConnectionOpenings(), openings);
    EXPECT_TRUE(Rows("SELECT * FROM TMbx").empty());
}

TEST_F(console_reports_TableRows, DetailsGetTheirMastersNewKeyDepthFirst) {
    {
        // The third argument names the row's own key column, the fourth the column that takes its
        // master's key. Here the key is the 101 set below; the sets and schedules get theirs from
        // AUTOINCREMENT.
        CReportTableRow mailbox(nullptr, "TMbx", "Mailbox_No", "");
        mailbox.Column("Mailbox_No").SetInt(101);
        mailbox.Column("Name").SetText("Ann's box");
        mailbox.Column("Active").SetBool(0x100);  // only the low byte counts
        // The detail objects end with each pass, long before the mailbox does, so their values
        // must be kept by the master until it is written.
        for (int set = 0; set < 2; ++set) {
            CReportTableRow notif(&mailbox, "TNotifSet", "IDNotifSet", "Mailbox_No");
            notif.Column("Kind").SetText(set ? "pager" : "phone");
            for (int slot = 0; slot < 7; ++slot) {
                CReportTableRow device(&notif, "TNotifDevice", "", "IDNotifSet");
                device.Column("Slot").SetInt(slot);
                device.Column("Number").SetText("55501" + std::to_string(slot));
            }
            CReportTableRow schedule(&notif, "TSchedule", "IDSchedule", "IDNotifSet");
            schedule.Column("Start").SetDate(39448.25);
            CReportTableRow day(&schedule, "TScheduleDay", "", "IDSchedule");
            day.Column("Day").SetInt(set + 1);
        }
        // Nothing is written before the top row ends.
        EXPECT_TRUE(Rows("SELECT * FROM TNotifSet").empty());
    }
    EXPECT_TRUE(boxes.shown.empty());
    // The apostrophe arrives unharmed, and Active is 0 because the low byte of 0x100 is zero.
    EXPECT_EQ(Rows("SELECT Mailbox_No, Name, Active FROM TMbx"), (Table{{"101", "Ann's box", "0"}}));
    // Each master's details in the reverse order of their creation.
    EXPECT_EQ(Rows("SELECT IDNotifSet, Mailbox_No, Kind FROM TNotifSet ORDER BY IDNotifSet"),
              (Table{{"1", "101", "pager"}, {"2", "101", "phone"}}));
    EXPECT_EQ(Rows("SELECT IDNotifSet, COUNT(*), MIN(Slot), MAX(Slot) FROM TNotifDevice GROUP BY IDNotifSet"),
              (Table{{"1", "7", "0", "6"}, {"2", "7", "0", "6"}}));
    // The second set (Day 2) is written first and gets key 1, the first set (Day 1) gets key 2.
    // This shows that the key travels down two levels, from set to schedule to day.
    EXPECT_EQ(Rows("SELECT s.IDNotifSet, d.Day FROM TSchedule s JOIN TScheduleDay d USING (IDSchedule) "
                   "ORDER BY s.IDNotifSet"),
              (Table{{"1", "2"}, {"2", "1"}}));
    EXPECT_EQ(Rows("SELECT Start FROM TSchedule LIMIT 1"), (Table{{"39448.25"}}));
}

TEST_F(console_reports_TableRows, ADetailMadeAfterItsMastersFlushTakesTheKeyAtOnce) {
    {
        CReportTableRow notif(nullptr, "TNotifSet", "IDNotifSet", "");
        notif.Column("Kind").SetText("phone");
        // Flush writes the master while its object still lives, so the new key is known before any
        // detail exists.
        const CReportRowKey& key = notif.Flush();
        EXPECT_EQ(key.column, "IDNotifSet");
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM TNotifSet"), (Table{{"1"}}));
        {
            CReportTableRow device(&notif, "TNotifDevice", "", "IDNotifSet", &key);
            device.Column("Slot").SetInt(3);
        }
        EXPECT_TRUE(Rows("SELECT * FROM TNotifDevice").empty()) << "written when its master ends";
        // A detail's Flush gives a key without a column.
        CReportTableRow other(&notif, "TNotifDevice", "", "IDNotifSet");
        EXPECT_EQ(other.Flush().column, "");
    }
    // The second detail had no column set and was given no key, yet its row carries the master's
    // 1. Its Slot is NULL, which SQLite sorts first.
    EXPECT_EQ(Rows("SELECT IDNotifSet, Slot FROM TNotifDevice ORDER BY Slot"), (Table{{"1", "NULL"}, {"1", "3"}}));
}

TEST_F(console_reports_TableRows, AGuardKeepsOneConnectionOverManyRecords) {
    const int openings = RowConnectionOpenings();
    {
        // Each row ends before the next begins, and the connection would close with it. The guard
        // holds it open, so three rows cost one opening.
        RowConnectionGuard guard;
        for (int m = 101; m <= 103; ++m) {
            CReportTableRow row(nullptr, "TMbx", "", "");
            row.Column("Mailbox_No").SetInt(m);
        }
        EXPECT_TRUE(RowConnectionIsOpen());
    }
    EXPECT_EQ(RowConnectionOpenings(), openings + 1);
    EXPECT_FALSE(RowConnectionIsOpen());
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TMbx"), (Table{{"3"}}));
}

TEST_F(console_reports_TableRows, AFailedMasterLeavesNoDetails) {
    // A master that is never written: its details are not either.
    try {
        CReportTableRow notif(nullptr, "TNotifSet", "IDNotifSet", "");
        // The exception destroys the detail first and then its master, and neither may write. This
        // case shows no message either: the single box counted below comes from the next block.
        CReportTableRow device(&notif, "TNotifDevice", "", "IDNotifSet");
        device.Column("Slot").SetInt(1);
        throw std::runtime_error("the writer stopped");
    } catch (const std::runtime_error&) {}
    // A master the database refuses: the error is shown, its details are dropped.
    {
        CReportTableRow notif(nullptr, "TNotifSet", "IDNotifSet", "");
        // Setting an unknown column does not fail by itself; the database refuses it when the row
        // is written at the end of the block.
        notif.Column("NoSuchColumn").SetText("x");
        CReportTableRow device(&notif, "TNotifDevice", "", "IDNotifSet");
        device.Column("Slot").SetInt(2);
    }
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].find("NoSuchColumn"), std::string::npos);
    // A name that is not a plain identifier never reaches the database.
    {
        CReportTableRow bad(nullptr, "TMbx; DROP TABLE TMbx", "", "");
        bad.Column("Mailbox_No").SetInt(1);
    }
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_TRUE(Rows("SELECT * FROM TNotifSet").empty());
    EXPECT_TRUE(Rows("SELECT * FROM TNotifDevice").empty());
    EXPECT_TRUE(Rows("SELECT * FROM TMbx").empty());
}

TEST_F(console_reports_TableRows, AMissingDatabaseFailsTheFirstColumn) {
    std::filesystem::remove(path);
    CReportTableRow row(nullptr, "TMbx", "", "");
    // The constructor does not need the database, the first column does. The failure reaches the
    // caller as an exception here, not as a message box.
    EXPECT_THROW(row.Column("Mailbox_No").SetInt(1), ReportRowError);
    // A plain sqlite3_open would have created an empty file, so the row must open only a database
    // that exists.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A data folder whose path is longer than the system takes cannot hold the
// database: the row says so with the database's name text, not a failed open.
TEST_F(console_reports_TableRows, ADatabasePathTooLongIsToldByItsNameText) {
    CReportDatabaseNames();
    const std::string expected = text::GetSectionText("REPORTS.Errors", "IDErrorDBName");
    ::setenv("XDG_DATA_HOME", ("/tmp/" + std::string(5000, 'd')).c_str(), 1);
    CReportTableRow row(nullptr, "TMbx", "", "");
    try {
        row.Column("Mailbox_No").SetInt(1);
        ADD_FAILURE() << "the column was set without a database";
    } catch (const ReportRowError& e) {
        EXPECT_EQ(e.what(), expected);
    }
    // Without this check, a missing text would let an empty error message pass the comparison
    // above.
    EXPECT_FALSE(expected.empty());
}
