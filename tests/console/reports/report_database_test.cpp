// The report database on SQLite: opening, emptying and writing tables with
// bound values, the record slots' bounded copies and the report options.
#include "console/reports/report_database.h"
#include "console/reports/report_table_rows.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "tests/support/read_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace reports;

namespace {

// Records each box instead of showing it and answers kIdOk at once, so a test never waits for a
// user and can count and compare the errors a call raised.
struct Boxes : radurad::MessageBoxService {
    int Show(const std::string& text, uint32_t type) override {
        shown.push_back({text, type});
        return radurad::mb::kIdOk;
    }
    std::vector<std::pair<std::string, uint32_t>> shown;
};

class console_reports_Database : public ::testing::Test {
protected:
    void SetUp() override {
        // A data folder of this test's own: tests run side by side.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // getenv gives a null pointer when the variable is unset, and a std::string cannot be
        // built from one, hence the /tmp fallback.
        const char* cache = std::getenv("XDG_CACHE_HOME");
        const std::string home =
            std::string(cache ? cache : "/tmp") + "/" + info->test_suite_name() + "." + info->name();
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        // The tests write files next to this path without making the folder first, so they rely on
        // the folder existing once SetUp has run.
        path = GetDatabasePath(kReportDatabaseFile);
        // Removes what an earlier run of the same test left. A file that does not exist is no
        // error here.
        std::filesystem::remove(path);
    }
    // A report database with two tables, as the program's data brings it.
    void MakeDatabase() {
        sqlite3* db = nullptr;
        // An ASSERT in a helper returns from the helper alone, so after a failure here the calling
        // test still goes on.
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // TNotif has an AUTOINCREMENT key for the test of LastRowId. The single row of TKeep is
        // the witness in several tests: it shows whether a rollback, a refused name or a quoted
        // text touched another table.
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE TCalls (Mailbox_No INTEGER, ExitStatus TEXT, Time REAL, Port INTEGER);"
                               "CREATE TABLE TNotif (IDNotifSet INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT);"
                               "CREATE TABLE TKeep (A INTEGER); INSERT INTO TKeep VALUES (1);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // The rows of a table as text ("NULL" for NULL), column by column.
    std::vector<std::vector<std::string>> Rows(const std::string& sql) {
        // Each call opens a connection of its own, so it sees committed rows and not those pending
        // in a wrapper's transaction. The transaction tests depend on this.
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* s = nullptr;
        std::vector<std::vector<std::string>> rows;
        // A statement that does not prepare, for example on a missing table, gives no rows, the
        // same result as an empty table. A test that must tell the two apart needs another check.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) {
                std::vector<std::string> row;
                for (int i = 0; i < sqlite3_column_count(s); ++i) {
                    const auto* t = sqlite3_column_text(s, i);
                    // The text of an SQL NULL is a null pointer, which must not reach std::string.
                    // Numbers arrive converted to text, so expected values are written as
                    // "36526.5" or "-2".
                    row.push_back(sqlite3_column_type(s, i) == SQLITE_NULL ? "NULL" : reinterpret_cast<const char*>(t));
                }
                rows.push_back(row);
            }
        // Has to come before the close, because sqlite3_close refuses a connection that still has
        // a statement. Finalizing a null statement does nothing, so the failed prepare needs no
        // branch.
        sqlite3_finalize(s);
        sqlite3_close(db);
        return rows;
    }
    std::string path;
    // Boxes add up over a whole test, so loops that expect an exact count per case clear the list
    // first.
    Boxes boxes;
};

}  // namespace

// The tables of a database file, by name.
std::set<std::string> TableNames(const std::string& path) {
    std::set<std::string> names;
    sqlite3* db = nullptr;
    // Opening read-only keeps this look at the file from creating it: a missing file gives an
    // empty set. The name filter drops SQLite's own tables, such as the sqlite_sequence that
    // AUTOINCREMENT brings with it.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        sqlite3_exec(
            db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
            [](void* p, int, char** v, char**) {
                // A C callback cannot capture, so the set travels through the void pointer.
                // Returning 0 lets sqlite3_exec go on to the next row.
                static_cast<std::set<std::string>*>(p)->insert(v[0]);
                return 0;
            },
            &names, nullptr);
    sqlite3_close(db);
    return names;
}

std::string FileBytes(const std::string& path) {
    return testsupport::ReadFileText(path);
}

TEST_F(console_reports_Database, AnOpenMakesTheReportTablesTheFileLacks) {
    // Every table the kinds write.
    const std::string reference = path + ".reference";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(reference.c_str(), &db), SQLITE_OK);
        // Runs the statements directly, without the wrapper, so the set of expected names comes
        // from a file that the tested Open had no part in.
        for (const char* sql : ReportTablesSql())
            ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Read now because the reference file lies in the folder that is removed below. The names
    // listed next guard against a statement list that has lost a table, which comparing two files
    // made from it would not reveal.
    std::set<std::string> all = TableNames(reference);
    for (const char* t : {"TCallAccountReport", "TPortUsageReport", "TMbxInfoReport", "TMsgStatusInfo",
                          "TPortHourlyStatistics", "TCOSAssignReport", "TKeypadOperation"})
        EXPECT_TRUE(all.count(t)) << t;

    // No file yet: made with every table (its folder too).
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    {
        CADODatabaseWrapper db(&boxes);
        db.Open();
        ASSERT_TRUE(db.IsOpen());
        EXPECT_TRUE(db.OpenTable("TCallAccountReport"));
    }
    // Comparing whole sets catches an extra table as well as a missing one. The wrapper's scope
    // has ended by now, so the names are read from a closed file.
    EXPECT_EQ(TableNames(path), all);
    EXPECT_TRUE(boxes.shown.empty());

    // A file with some tables: those keep their columns and rows, the
    // missing ones are added.
    std::filesystem::remove(path);
    MakeDatabase();
    {
        sqlite3* db = nullptr;
        // Adds a table under one of the report names but with a single column Old, so that a table
        // made anew or altered by the open would show in the check of its rows.
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(
            sqlite3_exec(db, "CREATE TABLE TPortUsageReport (Old TEXT); INSERT INTO TPortUsageReport VALUES ('x');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    {
        CADODatabaseWrapper db(&boxes);
        db.Open();
        ASSERT_TRUE(db.IsOpen());
    }
    // TPortUsageReport is already among the reference names, so just the three tables that are no
    // report tables have to be added.
    std::set<std::string> expected = all;
    expected.insert({"TCalls", "TNotif", "TKeep"});
    EXPECT_EQ(TableNames(path), expected);
    // SELECT * returning exactly one column with "x" proves both that the old row is there and
    // that no column was added to the existing table.
    EXPECT_EQ(Rows("SELECT * FROM TPortUsageReport"), (std::vector<std::vector<std::string>>{{"x"}}));
    EXPECT_EQ(Rows("SELECT A FROM TKeep").size(), 1u);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(console_reports_Database, AFileThatIsNoDatabaseOrCannotBeMadeFailsTheOpen) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    struct Case {
        const char* name;
        std::string file;
        const char* message;
    };
    // A damaged file (not a database) and a file whose folder is a file.
    std::ofstream(folder + "/damaged.db", std::ios::binary) << std::string(4096, 'z');
    // A regular file cannot hold other files, so the second case's path, which runs through this
    // one, cannot be opened or created. The temporary stream closes at the end of the statement,
    // so the byte is written before the open is tried.
    std::ofstream(folder + "/plain") << "x";
    const Case cases[] = {
        {"damaged", folder + "/damaged.db", "file is not a database"},
        {"cannot be made", folder + "/plain/VM-REPORT-DB.db", "unable to open database file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second case would still hold the first one's box and the count of one
        // would fail.
        boxes.shown.clear();
        const std::string before = FileBytes(c.file);
        CADODatabaseWrapper db(&boxes);
        db.OpenFile(c.file);
        EXPECT_FALSE(db.IsOpen());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].first, c.message);
        EXPECT_EQ(boxes.shown[0].second, radurad::mb::kOk | radurad::mb::kIconError);
        EXPECT_EQ(FileBytes(c.file), before) << "the file is left as it was";
        // On a database that did not open, each of these calls returns false quietly. The failed
        // open has already shown its box, and the count below stays at one.
        EXPECT_FALSE(db.EmptyTable("TCallAccountReport"));
        EXPECT_FALSE(db.OpenTable("TCallAccountReport"));
        EXPECT_FALSE(db.BeginTransaction());
        EXPECT_EQ(boxes.shown.size(), 1u) << "a closed database shows nothing more";
    }
}

TEST_F(console_reports_Database, ATransactionStoresItsChangesTogetherOrNone) {
    MakeDatabase();
    // How a run ends: committed, rolled back, or closed before its commit.
    enum End { kCommit, kRollback, kClose };
    struct Case {
        const char* name;
        End end;
        std::vector<std::vector<std::string>> after;
    };
    // The order matters, because the cases share one file. The first two must leave the row 1 in
    // place, and each case expects to see that row before it ends; the committed case replaces it
    // with 7 and 8 and therefore comes last.
    const Case cases[] = {
        {"rolled back", kRollback, {{"1"}}},
        {"closed before the commit", kClose, {{"1"}}},
        {"committed", kCommit, {{"7"}, {"8"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CADODatabaseWrapper db(&boxes);
        db.Open();
        ASSERT_TRUE(db.BeginTransaction());
        EXPECT_FALSE(db.BeginTransaction()) << "one at a time";
        ASSERT_TRUE(db.EmptyTable("TKeep"));
        // Declared after db and so destroyed before it. In the kClose case it is still alive while
        // the wrapper closes, so closing has to cope with an open table.
        auto rows = db.OpenTable("TKeep");
        ASSERT_TRUE(rows);
        for (int32_t a : {7, 8}) {
            // The second AddNew stores the row with 7, and the Update after the loop stores the
            // row with 8. Without that Update the last row would stay pending.
            rows->AddNew();
            rows->PutField("A", a);
        }
        ASSERT_TRUE(rows->Update());
        // Rows reads through its own connection. A reader locked out by the open transaction would
        // get no rows, so this also proves that reading stays possible while the run is writing.
        EXPECT_EQ(Rows("SELECT A FROM TKeep"), (std::vector<std::vector<std::string>>{{"1"}}))
            << "others see the rows before until the commit";
        switch (c.end) {
            case kCommit:
                EXPECT_TRUE(db.CommitTransaction());
                break;
            case kRollback:
                db.RollbackTransaction();
                break;
            case kClose:
                // Closing without a commit must drop the changes just as a rollback does, so TKeep
                // holds 1 again.
                db.Close();
                break;
        }
        EXPECT_FALSE(db.InTransaction());
        EXPECT_EQ(Rows("SELECT A FROM TKeep ORDER BY A"), c.after);
        EXPECT_TRUE(boxes.shown.empty());
    }
}

TEST_F(console_reports_Database, TableRowsWrittenDuringATransactionArePartOfIt) {
    // The table rows keep a connection of their own; during a run's
    // transaction they write through the run's, so they are neither locked
    // out by its write lock nor kept when it is rolled back.
    MakeDatabase();
    // The row writer's box service is set outside the fixture and points into it, so it has to be
    // taken back at the end of the test, before the fixture is destroyed.
    SetReportRowMessageBoxes(&boxes);
    // The rollback runs first, while TNotif is empty and TKeep has its row. The other way round,
    // the committed row would still be in TNotif when the rollback case expects none.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        CADODatabaseWrapper db(&boxes);
        db.Open();
        ASSERT_TRUE(db.BeginTransaction());
        ASSERT_TRUE(db.EmptyTable("TKeep"));
        {
            // No call saves the row; it has to be written by the end of this scope, which lies
            // inside the transaction. The block is what puts the write before the commit or
            // rollback.
            CReportTableRow row(nullptr, "TNotif", "IDNotifSet", "");
            row.Column("Name").SetText("written by a row");
        }
        if (commit)
            EXPECT_TRUE(db.CommitTransaction());
        else
            db.RollbackTransaction();
        // The written row must share the fate of the emptied table: a commit gives one row here
        // and none in TKeep, a rollback none here and one in TKeep.
        EXPECT_EQ(Rows("SELECT Name FROM TNotif").size(), commit ? 1u : 0u);
        EXPECT_EQ(Rows("SELECT A FROM TKeep").size(), commit ? 0u : 1u);
        // The message after << is evaluated just when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().first;
    }
    SetReportRowMessageBoxes(nullptr);
    EXPECT_FALSE(RowConnectionIsOpen());
}

TEST_F(console_reports_Database, TheMessageStatusReplyIsKeptWhole) {
    // The wrapper is neither opened nor given a box service: filling a slot needs no database
    // file.
    CADODatabaseWrapper db;
    std::vector<uint8_t> reply(500000, 0x5A);
    ASSERT_TRUE(db.SetMessageStatusData(reply));
    EXPECT_TRUE(std::ranges::equal(db.SlotData(CADODatabaseWrapper::kMessageStatus), reply));
    // The data is far smaller than the reply already held, so the refusal comes from the slot
    // being set, not from its size.
    EXPECT_FALSE(db.SetMessageStatusData(std::vector<uint8_t>(4))) << "a slot is set once";
}

TEST_F(console_reports_Database, RowsAreWrittenWithBoundValues) {
    MakeDatabase();
    CADODatabaseWrapper db(&boxes);
    db.Open();
    ASSERT_TRUE(db.IsOpen());
    auto calls = db.OpenTable("TCalls");
    ASSERT_TRUE(calls);
    // Rows added one after the other: each AddNew stores the row before it.
    ASSERT_TRUE(calls->AddNew());
    EXPECT_TRUE(calls->PutField("Mailbox_No", int32_t{101}));
    EXPECT_TRUE(calls->PutField("ExitStatus", std::string("Out")));
    // The value counts days, with the time as the fraction: 36526.5 is noon on 1 January 2000.
    EXPECT_TRUE(calls->PutField("Time", DateValue{36526.5}));
    EXPECT_TRUE(calls->PutField("Port", uint8_t{3}));
    ASSERT_TRUE(calls->AddNew());
    // Above the largest signed 32-bit value, 2147483647. Bound as a signed 32-bit number it would
    // come back as -294967296.
    EXPECT_TRUE(calls->PutField("Mailbox_No", uint32_t{4000000000u}));
    EXPECT_TRUE(calls->PutField("ExitStatus", std::string()));  // an empty text is NULL
    // A text is a value, never part of the statement.
    ASSERT_TRUE(calls->AddNew());
    EXPECT_TRUE(calls->PutField("ExitStatus", std::string("x'); DROP TABLE TKeep; --\"")));
    // A column the table does not have shows its error; the row goes on.
    EXPECT_FALSE(calls->PutField("Nope", int32_t{1}));
    EXPECT_TRUE(calls->PutField("Port", int32_t{-2}));
    // Stores the third row; the two before it were stored by the AddNew calls that followed them.
    EXPECT_TRUE(calls->Update());
    // The one box belongs to the unknown column Nope. The other fields and the three stored rows
    // raised none.
    EXPECT_EQ(boxes.shown.size(), 1u);

    // The rowid order is the order of adding. A field that was not put is stored as NULL, so the
    // second row has a mailbox number and three NULLs.
    EXPECT_EQ(Rows("SELECT Mailbox_No, ExitStatus, Time, Port FROM TCalls ORDER BY rowid"),
              (std::vector<std::vector<std::string>>{{"101", "Out", "36526.5", "3"},
                                                     {"4000000000", "NULL", "NULL", "NULL"},
                                                     {"NULL", "x'); DROP TABLE TKeep; --\"", "NULL", "-2"}}));
    // TKeep still answers with its row, so the DROP TABLE in the text was stored and not run.
    EXPECT_EQ(Rows("SELECT A FROM TKeep").size(), 1u);

    // The database's key of a stored row.
    auto notif = db.OpenTable("TNotif");
    ASSERT_TRUE(notif);
    for (const char* name : {"a", "b"}) {
        notif->AddNew();
        notif->PutField("Name", std::string(name));
        ASSERT_TRUE(notif->Update());
    }
    // The table is new, so its automatic keys start at 1: "a" gets 1 and "b" gets 2.
    EXPECT_EQ(notif->LastRowId(), 2);
    EXPECT_FALSE(db.OpenTable("TMissing"));
}

TEST_F(console_reports_Database, EmptyingRemovesEveryRowOfOneTable) {
    MakeDatabase();
    CADODatabaseWrapper db(&boxes);
    db.Open();
    auto calls = db.OpenTable("TCalls");
    // Adds ports 0, 1 and 2. Each AddNew stores the row before it, and the Update after the loop
    // stores the last.
    for (int i = 0; i < 3; ++i) {
        calls->AddNew();
        calls->PutField("Port", int32_t{i});
    }
    calls->Update();
    EXPECT_TRUE(db.EmptyTable("TCalls"));
    EXPECT_TRUE(Rows("SELECT * FROM TCalls").empty());
    EXPECT_TRUE(db.EmptyTable("TCalls")) << "an empty table empties";
    EXPECT_TRUE(boxes.shown.empty());
    // Only plain table names are accepted; the other tables stay as they were.
    for (const char* bad : {"TKeep; DELETE FROM TKeep", "TKeep\"", "", "1T", "TMissing"}) {
        boxes.shown.clear();
        // The names cover a second statement behind the table name, a quote, an empty name, a
        // leading digit and a well-formed name without a table. Each one must fail with exactly
        // one box.
        EXPECT_FALSE(db.EmptyTable(bad)) << bad;
        EXPECT_EQ(boxes.shown.size(), 1u) << bad;
    }
    EXPECT_EQ(Rows("SELECT A FROM TKeep").size(), 1u);
}

TEST_F(console_reports_Database, SlotsCopyWhatTheirCountSaysWithinTheirSize) {
    auto counted = [](size_t countAt, uint16_t count, size_t size) {
        // The filler is not zero, so a copy that runs past the expected end shows up in the check
        // that the rest of the slot is zero.
        std::vector<uint8_t> b(size, 0xAB);
        // The count is stored low byte first: 5000 is 0x1388, so 0x88 goes to countAt and 0x13 to
        // the byte after it.
        b[countAt] = static_cast<uint8_t>(count);
        b[countAt + 1] = static_cast<uint8_t>(count >> 8);
        return b;
    };
    struct Case {
        const char* name;
        int slot;
        std::vector<uint8_t> data;
        size_t copied;  // bytes taken from the data; the rest of the slot is zero
    };
    // An assignment is 4 bytes plus 60 per record: a count of 2 takes 124 of the 184 bytes given,
    // and a count of 5000 is held to 1024 records, 4 + 1024 * 60 = 61444. A call account is 12
    // bytes plus 32 per record: a count of 10 asks for 332, but just the 44 present are taken. One
    // security record ends at 2 + 22 = 24.
    const Case cases[] = {
        {"assignment, 2 records", CADODatabaseWrapper::kMailboxAssignment, counted(0, 2, 4 + 3 * 60), 4 + 2 * 60},
        {"assignment, count above 1024", CADODatabaseWrapper::kMailboxAssignment, counted(0, 5000, 70000), 61444},
        {"call account, data shorter than its count", CADODatabaseWrapper::kCallAccount, counted(6, 10, 12 + 32),
         12 + 32},
        {"security, count at 0, records from 2", CADODatabaseWrapper::kSecurityInformation, counted(0, 1, 100), 24},
        {"port usage, fixed", CADODatabaseWrapper::kPortUsage, std::vector<uint8_t>(500, 0xAB), 396},
        {"disk usage, short", CADODatabaseWrapper::kDiskUsage, std::vector<uint8_t>(10, 0xAB), 10},
        {"e-mail, no count", CADODatabaseWrapper::kEmailInformation, std::vector<uint8_t>(3, 0xAB), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CADODatabaseWrapper db;
        EXPECT_FALSE(db.SlotOwned(c.slot));
        ASSERT_TRUE(db.SetSlotData(c.slot, c.data));
        const auto slot = db.SlotData(c.slot);
        // The slot has its full capacity whatever was copied, so a reader gets zeros behind short
        // data instead of a shorter span.
        ASSERT_EQ(slot.size(), CADODatabaseWrapper::SlotCapacity(c.slot));
        EXPECT_TRUE(std::equal(slot.begin(), slot.begin() + static_cast<long>(c.copied), c.data.begin()));
        EXPECT_TRUE(
            std::all_of(slot.begin() + static_cast<long>(c.copied), slot.end(), [](uint8_t b) { return b == 0; }));
        EXPECT_FALSE(db.SetSlotData(c.slot, c.data)) << "a slot is set once";
    }
    // A fresh wrapper with no slot set, so the refusals below come from the slot numbers
    // themselves. The message status slot has its own setter, SetMessageStatusData.
    CADODatabaseWrapper db;
    EXPECT_FALSE(db.SetSlotData(4, std::vector<uint8_t>(10)));
    EXPECT_FALSE(db.SetSlotData(CADODatabaseWrapper::kMessageStatus, std::vector<uint8_t>(10)));
    EXPECT_FALSE(db.SetSlotData(99, std::vector<uint8_t>(10)));
    EXPECT_EQ(CADODatabaseWrapper::SlotCapacity(CADODatabaseWrapper::kMailboxInformation), 1599492u);
    EXPECT_EQ(CADODatabaseWrapper::SlotCapacity(CADODatabaseWrapper::kEmailInformation), 140012u);
}

TEST_F(console_reports_Database, ReportOptionsRoundTripAndRefuseAShortStream) {
    CReportOptions options;
    options.firstValue = 7;
    options.secondValue = -3;
    IStream* stream = CreateMemoryStreamBuffer();
    ASSERT_TRUE(stream);
    ASSERT_TRUE(options.Save(stream));
    const uint64_t size = stream->GetSize();

    CReportOptions back;
    // A value that differs from the saved 7, so the check fails if Load leaves the field alone.
    back.firstValue = 99;
    // Saving leaves the position behind the written bytes, and Load reads from the current
    // position, so the stream has to be rewound first.
    stream->Seek(0, IStream::kFromBegin, nullptr);
    ASSERT_TRUE(back.Load(stream));
    EXPECT_EQ(back.firstValue, 7);
    EXPECT_EQ(back.secondValue, -3);

    // Takes two bytes off what Save wrote, so the stream ends before Load has read everything and
    // Load must return false.
    stream->SetSize(size - 2);
    stream->Seek(0, IStream::kFromBegin, nullptr);
    CReportOptions cut;
    EXPECT_FALSE(cut.Load(stream));
    stream->Release();
}

TEST_F(console_reports_Database, CompactingKeepsTheRowsAndGivesBackTheSpace) {
    MakeDatabase();
    CADODatabaseWrapper db(&boxes);
    db.Open();
    ASSERT_TRUE(db.IsOpen());
    auto notes = db.OpenTable("TNotif");
    // Writes about 1000000 bytes of text, so that the space given back later stands out clearly
    // against what the remaining tables need.
    for (int i = 0; i < 500; ++i) {
        notes->AddNew();
        notes->PutField("Name", std::string(2000, 'n'));
    }
    ASSERT_TRUE(notes->Update());
    // Lets go of the table before it is emptied and the file is compacted, so no open row writer
    // is left on it.
    notes.reset();
    ASSERT_TRUE(db.EmptyTable("TNotif"));
    // Measured after the emptying: SQLite keeps the freed pages in the file by default, so the
    // size still includes the space of the 500 rows.
    const auto before = std::filesystem::file_size(path);

    EXPECT_EQ(db.CompactDatabase(), 1);
    EXPECT_TRUE(boxes.shown.empty());
    // Half is a wide margin: the rows made up nearly the whole file, so the check does not depend
    // on exact page counts.
    EXPECT_LT(std::filesystem::file_size(path), before / 2);
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    EXPECT_EQ(Rows("SELECT A FROM TKeep"), (std::vector<std::vector<std::string>>{{"1"}}));
    // The wrapper was open, so it is open again on the compacted file.
    ASSERT_TRUE(db.IsOpen());
    // Writing a row and reading it back through another connection proves that the reopened
    // wrapper works on the file at the original path, not on a leftover handle.
    auto calls = db.OpenTable("TCalls");
    ASSERT_TRUE(calls && calls->AddNew());
    calls->PutField("Port", int32_t{7});
    ASSERT_TRUE(calls->Update());
    EXPECT_EQ(Rows("SELECT Port FROM TCalls"), (std::vector<std::vector<std::string>>{{"7"}}));
}

TEST_F(console_reports_Database, ACompactingThatFailsLeavesTheFileAsItWas) {
    // Not a database: the copy fails, its error is shown, the file keeps its bytes.
    const std::string junk(8192, 'z');
    { std::ofstream(path, std::ios::binary) << junk; }
    CADODatabaseWrapper db(&boxes);
    // The wrapper was not opened before, so compacting has to work from the path alone. It returns
    // 0 for a failure, where the test above gets 1 for success.
    EXPECT_EQ(db.CompactDatabase(), 0);
    EXPECT_EQ(boxes.shown.size(), 1u);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), junk);
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    // A wrapper that was closed before the compacting stays closed after it fails.
    EXPECT_FALSE(db.IsOpen());
}
