// The scheduled print: the report database refilled for the job's report
// type (tables emptied, the kind's writer run, the main table bound, the
// template parameters set) on a viewer without a window, and printed on the
// job's printer; every failure ends with its message and nothing printed.
#include "console/reports/report_kinds.h"
#include "console/reports/report_parameters.h"
#include "console/reports/schedule/engine_viewer.h"
#include "outside/reportengine/report_engine.h"
#include "console/reports/schedule/scheduled_print.h"
#include "console/reports/tables/status_tables.h"
#include "console/common/message_box.h"
#include "console/text/text_lookup.h"
#include "tests/support/qt_language.h"

#include <QPrinter>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <stdlib.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace reports;

// Takes the place of the message boxes: Show returns at once, so a run never waits for an answer,
// and the texts are kept in the order shown. The fixture passes the same object to the print
// services and to the database wrapper, so messages of both end up in one list.
class RecordingBoxes : public radurad::MessageBoxService {
public:
    int Show(const std::string& text, uint32_t) override {
        shown.push_back(text);
        return 1;
    }
    std::vector<std::string> shown;
};

// A viewer that draws nothing and writes one line per call into the fixture's log, which lets a
// test compare the whole sequence of calls as text. The log is held by reference because the
// viewer itself is handed over to the print in a unique_ptr, while its record must still be
// readable after the run.
class FakeViewer : public ScheduledReportViewer {
public:
    explicit FakeViewer(std::vector<std::string>& log) : m_log(log) {}
    bool OpenTemplate(const std::string& path) override {
        m_log.push_back("open:" + path);
        return openOk;
    }
    void DiscardSavedData() override { m_log.push_back("discard"); }
    bool BindTable(const std::string& table) override {
        m_log.push_back("bind:" + table);
        return bindOk;
    }
    // The call is logged before the answer is given, so a refused parameter appears in the log
    // just like an accepted one.
    bool SetParameter(const std::string& name, const std::string& value) override {
        m_log.push_back(name + "=" + value);
        return parametersOk;
    }
    bool ApplySortChoice(int32_t kind) override {
        m_log.push_back("sort:" + std::to_string(kind));
        return parametersOk;
    }
    // Leaves no line in the log, so the expected sequences of calls say nothing about when or
    // whether the labels were taken.
    bool TakeShownTexts(int, const CReportOutputOptions&) override { return parametersOk; }
    bool PrintOnPrinter(const std::string& printer) override {
        m_log.push_back("print:" + printer);
        return true;
    }
    bool openOk = true;
    bool bindOk = true;
    bool parametersOk = true;  // parameters, sort choice and labels

private:
    std::vector<std::string>& m_log;
};

// Prepares a small SQLite report database, a writer for each type from 0 to 14, and services whose
// answers the tests steer through the fields below. The members are public because the case tables
// change them through lambdas that receive the fixture as an argument. Several tests call SetUp
// again between cases to get the starting state back.
class console_reports_ScheduledPrint : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(testsupport::StartLanguage());
        // The XDG rules demand an absolute path in this variable, so a relative or unset one is
        // passed over in favour of /tmp.
        const char* base = std::getenv("XDG_CACHE_HOME");
        // The folder is made only by the first call. Later calls of SetUp within the same test
        // keep the path and renew just the database file in it.
        if (m_dbPath.empty()) {
            std::string dir = std::string(base && base[0] == '/' ? base : "/tmp");
            std::filesystem::create_directories(dir);
            dir += "/sched-print-XXXXXX";
            // mkdtemp replaces the six X in the string's own buffer with a unique ending, so dir
            // names the real folder afterwards and test processes running side by side do not
            // share a database.
            ASSERT_NE(::mkdtemp(dir.data()), nullptr);
            m_dbPath = dir + "/report.db";
        }
        // Starting from no file matters when SetUp is called again: the tables of the previous
        // case, their rows and any trigger set by KeepRowsOf go with it. Otherwise IF NOT EXISTS
        // would keep the old tables and the INSERT would add a second row.
        std::filesystem::remove(m_dbPath);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_dbPath.c_str(), &db), SQLITE_OK);
        std::string sql;
        // Every table that a type refills gets one column and the single row A = 1, which marks
        // data of an earlier run. A count of 0 later means the print emptied the table, 1 that it
        // did not reach it. IF NOT EXISTS lets a table be listed by more than one type.
        for (int type = 0; type <= 14; ++type)
            for (const std::string& t : FillRowOfType(type)->tables)
                sql += "CREATE TABLE IF NOT EXISTS " + t + " (A INTEGER); INSERT INTO " + t + " VALUES (1);";
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK);
        // The writers are kept outside the fixture, by report type. Each type starts with one that
        // succeeds and reports no refused records; a case that needs another replaces it after
        // SetUp.
        for (int type = 0; type <= 14; ++type) SetScheduledTableWriter(type, Writer(1, 0));
    }
    void TearDown() override {
        // The registered writers capture this fixture, so they must be taken out before it is
        // destroyed; a later run would otherwise call into a dead object.
        for (int type = 0; type <= 14; ++type) SetScheduledTableWriter(type, {});
        std::filesystem::remove_all(std::filesystem::path(m_dbPath).parent_path());
    }

    // A writer that stores one row in the type's bound table.
    ScheduledTableWriter Writer(int result, uint32_t failures) {
        // The database argument is left untouched, so a successful run with this writer ends with
        // the type's tables as the emptying left them. That is why the tests can expect 0 rows
        // after a print that worked.
        return [this, result, failures](CADODatabaseWrapper&, uint32_t& failed) {
            writerCalls++;
            failed = failures;
            return result;
        };
    }

    // The callbacks capture the fixture and read its switches when they are called, not when
    // Services() is. A test may thus change fetchOk or data up to the moment of the print.
    ScheduledPrintServices Services() {
        ScheduledPrintServices s;
        s.fetch = [this](int32_t type, radurad::ReportOutput output, int32_t all, int32_t first, int32_t last) {
            // The request is noted before the failure switch is checked, so a refused fetch is
            // still recorded with its type and range.
            fetches.push_back({type, all, first, last});
            if (!fetchOk) return 0;
            // The fixed buffer takes only as many bytes as both sides have, so data longer than
            // the buffer is cut and data shorter than it leaves the rest unchanged. The optional
            // whole buffer is sized to take all of it.
            for (size_t i = 0; i < data.size() && i < output.fixed.size(); ++i) output.fixed[i] = data[i];
            if (output.whole) {
                output.whole->Alloc(static_cast<unsigned>(data.size()));
                for (size_t i = 0; i < data.size(); ++i) (*output.whole)[static_cast<int>(i)] = data[i];
            }
            return 1;
        };
        s.openDatabase = [this] {
            // Set on the attempt, before the file is opened, so the tests can tell a run that
            // never asked for the database from one whose opening failed.
            databaseOpened = true;
            auto db = std::make_unique<CADODatabaseWrapper>(&boxes);
            db->OpenFile(m_dbPath);
            return db;
        };
        // The switches are copied into the viewer when it is made, so a case has to set bindOk and
        // parametersOk before it starts the print; later changes would not reach the viewer.
        s.makeViewer = [this] {
            auto viewer = std::make_unique<FakeViewer>(log);
            viewer->bindOk = bindOk;
            viewer->parametersOk = parametersOk;
            return viewer;
        };
        s.templatePath = [](const std::string& name) { return "/reports/" + name; };
        s.boxes = &boxes;
        return s;
    }

    // A job of the given report type for mailboxes 100 to 199. word4 and word5 are the bounds that
    // come back as first and last in the recorded fetch; types 2 and 3 request -1 for both
    // instead.
    CReportSchedule Job(uint8_t type) {
        CReportSchedule job;
        job.criteria.byte2 = type;
        job.criteria.word4 = 100;
        job.criteria.word5 = 199;
        job.criteria.word6 = 0;
        job.Printer() = "Office";
        job.TemplateFile() = "call_account_mbx3.rpt";
        return job;
    }

    int Rows(const std::string& table) {
        sqlite3* db = nullptr;
        sqlite3_open(m_dbPath.c_str(), &db);
        // Stays -1 when the query fails, for instance because the table does not exist, so a
        // missing table is not mistaken for an emptied one.
        int n = -1;
        sqlite3_exec(
            db, ("SELECT COUNT(*) FROM " + table).c_str(),
            [](void* p, int, char** v, char**) {
                *static_cast<int*>(p) = std::atoi(v[0]);
                return 0;
            },
            &n, nullptr);
        sqlite3_close(db);
        return n;
    }

    // The table refuses to lose its rows (its emptying fails).
    void KeepRowsOf(const std::string& table) {
        sqlite3* db = nullptr;
        sqlite3_open(m_dbPath.c_str(), &db);
        // The trigger raises an abort before a row is deleted, which makes the whole DELETE fail
        // and keeps the rows. It fires per row, so it works only on a table that has one; SetUp's
        // A = 1 provides it.
        ASSERT_EQ(sqlite3_exec(db,
                               ("CREATE TRIGGER Keep" + table + " BEFORE DELETE ON " + table +
                                " BEGIN SELECT RAISE(ABORT, 'rows kept'); END")
                                   .c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // The values of column A of a table, in row order.
    std::vector<int> Values(const std::string& table) {
        sqlite3* db = nullptr;
        sqlite3_open(m_dbPath.c_str(), &db);
        std::vector<int> values;
        sqlite3_exec(
            db, ("SELECT A FROM " + table + " ORDER BY rowid").c_str(),
            [](void* p, int, char** v, char**) {
                // A NULL in column A is listed as -1, so it can be told from the values 1 and 2
                // that the tests store.
                static_cast<std::vector<int>*>(p)->push_back(v[0] ? std::atoi(v[0]) : -1);
                return 0;
            },
            &values, nullptr);
        sqlite3_close(db);
        return values;
    }

    // The arguments of one request to the unit, in the order of the expected values. The defaulted
    // comparison lets a test check all four at once.
    struct Fetch {
        int32_t type, all, first, last;
        bool operator==(const Fetch&) const = default;
    };
    std::string m_dbPath;
    RecordingBoxes boxes;
    std::vector<std::string> log;
    std::vector<Fetch> fetches;
    std::vector<uint8_t> data = std::vector<uint8_t>(64, 0);
    bool fetchOk = true;
    bool bindOk = true;
    bool parametersOk = true;
    bool databaseOpened = false;
    int writerCalls = 0;
};

TEST_F(console_reports_ScheduledPrint, EachReportTypeBindsItsTableAndSetsItsParameters) {
    // The data start with the stamp 2007-01-15 08:30; the port usage data
    // hold the full-line time 3661 s at byte 8.
    data[0] = 7, data[1] = 1, data[2] = 15, data[3] = 8, data[4] = 30;
    // The seconds are stored low byte first: 0x0E4D is 14 * 256 + 77 = 3661, which is one hour,
    // one minute and one second, hence P_FullLineTime=01:01:01 in the port usage case.
    data[8] = 0x4D, data[9] = 0x0E;
    struct Case {
        uint8_t type;
        uint32_t optionWord;
        Fetch fetch;
        std::vector<std::string> log;
    };
    // These two calls open every expected sequence: saved data must be discarded after the
    // template is open and before the table is bound, or the report could show rows stored with
    // the template.
    const std::vector<std::string> open = {"open:/reports/call_account_mbx3.rpt", "discard"};
    // Builds the full sequence around what is particular to a kind: opening and discarding, then
    // the given lines, then the date formats, and the print as the last step. The comparison is
    // exact, so a reordered or additional logged call fails the case.
    auto with = [&](std::vector<std::string> rest) {
        std::vector<std::string> all = open;
        all.insert(all.end(), rest.begin(), rest.end());
        // Every kind's dates in the forms a shown report has.
        for (const auto& [name, dayFirst] : ReportDateFormatValues())
            all.push_back(name + "=" + (dayFirst ? "true" : "false"));
        all.push_back("print:Office");
        return all;
    };
    // The mailbox range and its wording, as the kinds set them for the preview.
    std::vector<std::string> range;
    // The expected range comes from the same function the kinds use, wording included. The two
    // literal checks that follow make sure that it really yields the job's bounds, 100 and 199.
    for (const auto& [name, value] : MailboxRangeParameters(100, 199)) range.push_back(name + "=" + value);
    ASSERT_GE(range.size(), 2u);
    EXPECT_EQ(range[0], "P_SMailbox=100");
    EXPECT_EQ(range[1], "P_EMailbox=199");
    // The security information template names its range otherwise.
    std::vector<std::string> securityRange = range;
    securityRange[0] = "Mailbox_Start=100";
    securityRange[1] = "Mailbox_Stop=199";
    const std::string rangeLabel = "StrMbxRange=" + text::GetSectionText("REPORTS", "IDForMbxRange");
    const std::string fromLabel = "StrFrom=" + text::GetSectionText("REPORTS", "IDFrom");
    // Takes its first list by value, so joining lines for one case leaves the shared range list
    // unchanged for the next.
    auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The same stamp appears in different forms: 15-Jan-2007 08:30 for several types, 01/15/07 for
    // type 12, and empty start and end dates for types 4, 5 and 8. Type 13 passes option words 1
    // and 2 on as a sort choice, while 3 leads to no sort call at all.
    const Case cases[] = {
        {0, 0, {0, 0, 100, 199}, with(plus(plus({"bind:TMbxInfoReport"}, range), {rangeLabel}))},
        {1,
         0,
         {1, 0, 100, 199},
         with(plus(plus({"bind:TCallAccountReport", "P_SDate=15-Jan-2007 08:30", fromLabel}, range),
                   {"StrLocal=" + text::GetSectionText("REPORTS.CallAccountReport", "IDCallTypeLocal"),
                    "StrLong=" + text::GetSectionText("REPORTS.CallAccountReport", "IDCallTypeLong")}))},
        {2,
         0,
         {2, 0, -1, -1},
         with({"bind:TPortUsageReport", "P_SDate=15-Jan-2007 08:30", fromLabel, "P_FullLineTime=01:01:01"})},
        {3, 0, {3, 0, -1, -1}, with({"bind:THddUsageReport", "P_SDate=15-Jan-2007 08:30"})},
        {4, 0, {4, 0, 100, 199}, with(plus({"bind:TMbxUsageReport", "P_SDate=", "P_EDate="}, range))},
        {5, 0, {5, 0, 100, 199}, with(plus({"bind:TFaxCallReport", "P_SDate=", "P_EDate="}, range))},
        {8,
         0,
         {8, 0, 100, 199},
         with(plus(plus({"bind:TMessageStatusReport", "P_SDate=", "P_EDate="}, range),
                   {rangeLabel, "StrMAILBOX=" + text::GetSectionText("REPORTS.MessageStatusReport", "IDMbxNo1")}))},
        {10,
         0,
         {10, 0, 100, 199},
         with(plus(plus({"bind:TSecurityInfoReport", "Start_Date="}, securityRange), {rangeLabel}))},
        {11,
         0,
         {11, 0, 100, 199},
         with({"bind:THourlyStatisticsReport", "Records_From=15-Jan-2007 08:30", fromLabel})},
        {12, 0, {12, 0, 100, 199}, with({"bind:TEmailInfoReport", "From_Date=01/15/07", fromLabel})},
        {13, 1, {13, 0, 100, 199}, with({"bind:TMbxAssignReport", "sort:1"})},
        {13, 2, {13, 0, 100, 199}, with({"bind:TMbxAssignReport", "sort:2"})},
        {13, 3, {13, 0, 100, 199}, with({"bind:TMbxAssignReport"})},
        {14, 0, {14, 0, 100, 199}, with({"bind:TCOSAssignReport"})},
    };
    for (const Case& c : cases) {
        // Puts a row back into each table before the next case. Without it the tables would still
        // be empty from the previous print of the same type, and the row check below would prove
        // nothing.
        SetUp();
        log.clear();
        fetches.clear();
        CReportSchedule job = Job(c.type);
        job.criteria.word3 = c.optionWord;
        EXPECT_EQ(PrintScheduledReport(job, Services()), 1) << int(c.type);
        EXPECT_EQ(log, c.log) << int(c.type);
        ASSERT_EQ(fetches.size(), 1u) << int(c.type);
        EXPECT_EQ(fetches[0], c.fetch) << int(c.type);
        // The writer set by SetUp stores nothing, so 0 rows can only come from the print's own
        // emptying of each table listed for the type.
        for (const std::string& t : FillRowOfType(c.type)->tables) EXPECT_EQ(Rows(t), 0) << t << " emptied";
        EXPECT_TRUE(boxes.shown.empty()) << int(c.type);
    }
}

TEST_F(console_reports_ScheduledPrint, FailuresEndWithTheirMessageAndNothingPrinted) {
    const std::string tail = "of the report database.";
    // One failure or tolerated refusal. arrange is a plain function pointer, so its lambda
    // captures nothing and reaches the fixture through the argument. A leading "<db>" in boxes
    // stands for one or more messages of the database itself, whose wording is not compared.
    struct Case {
        const char* name;
        uint8_t type;
        void (*arrange)(console_reports_ScheduledPrint&);
        int result;
        std::vector<std::string> boxes;
        bool printed;
    };
    // The cases separate what stops a print from what does not. A failed fetch, emptying, writer
    // or binding gives result 0 and no print. Refused records, parameters, sort choices or labels
    // still give 1 and a printed report, the refused records with a message.
    const Case cases[] = {
        {"the system service report has no data", 15, [](console_reports_ScheduledPrint&) {}, 1, {}, true},
        {"a failed fetch shows nothing here",
         1,
         [](console_reports_ScheduledPrint& t) { t.fetchOk = false; },
         0,
         {},
         false},
        {"the writer refuses",
         4,
         [](console_reports_ScheduledPrint& t) { SetScheduledTableWriter(4, t.Writer(0, 0)); },
         0,
         {"Cannot write the report data into the table TMbxUsageReport " + tail},
         false},
        {"no writer for the kind",
         6,
         [](console_reports_ScheduledPrint&) { SetScheduledTableWriter(6, {}); },
         0,
         {"Cannot write the report data into the table TCallHandlingStatisticsReport " + tail},
         false},
        {"records refused by the mailbox information writer: shown, still printed",
         0,
         [](console_reports_ScheduledPrint& t) { SetScheduledTableWriter(0, t.Writer(1, 3)); },
         1,
         {"Errors occurred during records inserting in TMbxInfoReport " + tail},
         true},
        {"a custom service table that cannot be emptied is named",
         7,
         [](console_reports_ScheduledPrint& t) { t.KeepRowsOf("TKeypadOperation"); },
         0,
         {"<db>", "Cannot empty the report table TKeypadOperation " + tail},
         false},
        {"the message status info table stands alone in its message",
         8,
         [](console_reports_ScheduledPrint& t) { t.KeepRowsOf("TMsgStatusInfo"); },
         0,
         {"<db>", "Cannot empty the message status information table of the report database."},
         false},
        {"a table the template cannot bind: nothing printed, the job not done",
         2,
         [](console_reports_ScheduledPrint& t) { t.bindOk = false; },
         0,
         {},
         false},
        // Refused parameters, sort choice or labels only shape the report:
        // it holds the unit's data and is printed.
        {"a mailbox assignment report that refuses its sort choice and parameters",
         13,
         [](console_reports_ScheduledPrint& t) { t.parametersOk = false; },
         1,
         {},
         true},
        {"a call account report that refuses its parameters and labels",
         1,
         [](console_reports_ScheduledPrint& t) { t.parametersOk = false; },
         1,
         {},
         true},
        {"a database that cannot be opened fails at its first table",
         9,
         [](console_reports_ScheduledPrint& t) {
             // Replaces the database by 4096 bytes that have no SQLite header, so SQLite rejects
             // the file as no database. The run reports it at the first table it tries to empty.
             std::ofstream(t.m_dbPath, std::ios::binary | std::ios::trunc) << std::string(4096, 'z');
         },
         0,
         {"<db>", "Cannot empty the report table TSubscriberStatusReport " + tail},
         false},
    };
    for (const Case& c : cases) {
        SetUp();
        log.clear();
        boxes.shown.clear();
        fetchOk = true;
        bindOk = true;
        parametersOk = true;
        // Comes after SetUp and after the switches are reset, since both would undo what the case
        // arranges. The print follows directly, as Services() passes the changed state on.
        c.arrange(*this);
        EXPECT_EQ(PrintScheduledReport(Job(c.type), Services()), c.result) << c.name;
        // The database's own messages come first ("<db>": any text).
        std::vector<std::string> shown = boxes.shown;
        if (!c.boxes.empty() && c.boxes.front() == "<db>") {
            ASSERT_GE(shown.size(), 2u) << c.name;
            // Keeps only the last message. With two texts from the database and one from the
            // print, the first two are dropped and the third is compared with the entry after
            // "<db>". At least two must have been shown, or the database's own message was
            // missing.
            shown.erase(shown.begin(), shown.end() - 1);
            EXPECT_EQ(shown, std::vector<std::string>(c.boxes.begin() + 1, c.boxes.end())) << c.name;
        } else {
            EXPECT_EQ(shown, c.boxes) << c.name;
        }
        // A print counts only as the last line of the log. The log may also be empty, when the run
        // ended before it used a viewer, and that has to read as not printed.
        EXPECT_EQ(!log.empty() && log.back() == "print:Office", c.printed) << c.name;
    }
}

TEST_F(console_reports_ScheduledPrint, AFailedRunKeepsWhatItDidUpToTheFailure) {
    // Every table holds the row A = 1 of an earlier run. A run that fails
    // keeps the tables it emptied empty and the rows it wrote; the tables it
    // did not reach keep their rows.
    auto storesThen = [](int result) {
        return [result](CADODatabaseWrapper& db, uint32_t&) {
            auto rows = db.OpenTable("TMbxUsageReport");
            if (!rows) return 0;
            rows->AddNew();
            rows->PutField("A", int32_t{2});
            return rows->Update() ? result : 0;
        };
    };
    using Rows = std::vector<int>;
    struct Case {
        const char* name;
        uint8_t type;
        // A std::function here, because two of the cases capture storesThen from the test and a
        // plain function pointer could not hold them.
        std::function<void(console_reports_ScheduledPrint&)> arrange;
        int result;
        std::vector<std::pair<std::string, Rows>> after;  // each table's rows after the run
    };
    // The third case shows the order of the work: the tables are emptied in the order listed, the
    // fifth refuses, and the sixth still has its old row. The four before it stay empty, so the
    // emptying is not taken back when a later step fails.
    const Case cases[] = {
        {"the writer fails after a row",
         4,
         [&](auto&) { SetScheduledTableWriter(4, storesThen(0)); },
         0,
         {{"TMbxUsageReport", {2}}, {"TSubsAccessInfo", {}}}},
        {"the writer succeeds",
         4,
         [&](auto&) { SetScheduledTableWriter(4, storesThen(1)); },
         1,
         {{"TMbxUsageReport", {2}}, {"TSubsAccessInfo", {}}}},
        {"a later table cannot be emptied",
         7,
         [](auto& t) { t.KeepRowsOf("TKeypadOperation"); },
         0,
         {{"TCustom_PasswordControl", {}},
          {"TCustom_DateControl", {}},
          {"TCustom_TimeControl", {}},
          {"TCustom_DayControl", {}},
          {"TKeypadOperation", {1}},
          {"TCustomServiceReport", {1}}}},
    };
    for (const Case& c : cases) {
        SetUp();
        c.arrange(*this);
        EXPECT_EQ(PrintScheduledReport(Job(c.type), Services()), c.result) << c.name;
        // Requires a case to name as many tables as the type refills, so a table added to the type
        // makes the test fail until its expected rows are stated here.
        ASSERT_EQ(c.after.size(), FillRowOfType(c.type)->tables.size()) << c.name;
        for (const auto& [table, rows] : c.after) EXPECT_EQ(Values(table), rows) << c.name << " " << table;
    }
}

TEST_F(console_reports_ScheduledPrint, AMailboxInformationRunEmptiesEveryTableItsWriterFills) {
    // Tables the writer adds rows to that a run did not empty would hand the
    // report the rows of every run before.
    ASSERT_EQ(PrintScheduledReport(Job(0), Services()), 1);
    // SetUp gave each of these tables a row, and Rows returns -1 for a table that does not exist.
    // A result of 0 therefore means that the table is there and that this run emptied it.
    for (const char* t :
         {"TIncompleteHandlingFlag", "TIncompleteCallHandlingBusy", "TNotificationTimeSchedule", "TPersonalGreeting"})
        EXPECT_EQ(Rows(t), 0) << t;
}

// The kinds' own writers, registered for the console, on a database the
// open makes: the data the unit sent become the rows of the type's tables.
TEST_F(console_reports_ScheduledPrint, TheKindsWritersFillTheirTables) {
    // The sizes follow from the layouts used here: port usage is a head of 12 bytes and 24 records
    // of 16, so 12 + 24 * 16 = 396, and port p's record starts at 12 + 16 * p. Message status is 4
    // bytes and one record of 48.
    std::vector<uint8_t> portUsage(396, 0), diskUsage(40, 0), messageStatus(4 + 48, 0);
    for (size_t p = 0; p < 24; ++p) portUsage[12 + 16 * p] = static_cast<uint8_t>(p + 10);
    diskUsage[24] = 50;  // drive 1 available; drive 2 is not there
    messageStatus[0] = 1;
    // The mailbox number is stored one digit per half byte and filled up with F: 0x10 0x1F 0xFF
    // reads 1, 0, 1, then F to the end, which is 101.
    messageStatus[4] = 0x10, messageStatus[5] = 0x1F, messageStatus[6] = 0xFF;  // mailbox 101
    struct Case {
        uint8_t type;
        std::vector<uint8_t> data;
        const char* table;
        int rows;
    };
    const Case cases[] = {
        {2, portUsage, "TPortUsageReport", 24},
        {3, diskUsage, "THddUsageReport", 2},
        {8, messageStatus, "TMessageStatusReport", 1},
    };
    for (const Case& c : cases) {
        SetUp();
        // SetUp's tables have only the column A, which the real writers cannot fill. With the file
        // gone, opening the database makes the tables with their proper columns.
        std::filesystem::remove(m_dbPath);
        // Must follow SetUp, which registers the fixture's own writers for the same types and
        // would put them back over the real ones.
        RegisterScheduledTableWriters();
        data = c.data;
        EXPECT_EQ(PrintScheduledReport(Job(c.type), Services()), 1) << int(c.type);
        EXPECT_EQ(Rows(c.table), c.rows) << int(c.type);
        EXPECT_TRUE(boxes.shown.empty()) << int(c.type) << ": " << ::testing::PrintToString(boxes.shown);
    }
}

TEST(console_reports_ScheduledTemplate, TheStoredNameFindsTheKindsNumberedTemplate) {
    const char* base = std::getenv("XDG_CACHE_HOME");
    std::string dir = std::string(base && base[0] == '/' ? base : "/tmp") + "/sched-template-XXXXXX";
    // mkdtemp creates only the last folder of the path, so the cache folder above it has to exist
    // first.
    std::filesystem::create_directories(std::filesystem::path(dir).parent_path());
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    // The three files set up both situations: port_usage exists only with the number, own exists
    // with and without it. Their content does not matter, as the names are resolved but no
    // template is opened.
    for (const char* f : {"port_usage3.rpt", "own.rpt", "own3.rpt"}) std::ofstream(dir + "/" + f) << "{}";
    const auto inFolder = [&](const std::string& name) { return dir + "/" + name; };
    struct Case {
        const char* stored;
        std::string opened;
    };
    // The stored name is tried first and the numbered one second: port_usage.rpt is not there, so
    // the 3 goes in before the extension and port_usage3.rpt is found. own.rpt exists and wins
    // over own3.rpt. When nothing fits, the stored name comes back, and opening it is left to fail
    // later.
    const Case cases[] = {
        {"port_usage.rpt", dir + "/port_usage3.rpt"},   // as the Reports tab stores it
        {"port_usage3.rpt", dir + "/port_usage3.rpt"},  // the file's own name
        {"own.rpt", dir + "/own.rpt"},                  // a file of that name comes first
        {"hdd_usage.rpt", dir + "/hdd_usage.rpt"},      // neither there: the name as stored
        {"../port_usage.rpt", dir + "/../port_usage.rpt"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveScheduledTemplate(c.stored, inFolder), c.opened) << c.stored;
    std::filesystem::remove_all(dir);
}

TEST_F(console_reports_ScheduledPrint, NeitherUnitNorDatabaseForTypesWithoutData) {
    // The system service report has neither tables nor data from the unit, so it prints without a
    // fetch and without opening the database.
    EXPECT_EQ(PrintScheduledReport(Job(15), Services()), 1);
    EXPECT_TRUE(fetches.empty());
    EXPECT_FALSE(databaseOpened);
    fetchOk = false;
    EXPECT_EQ(PrintScheduledReport(Job(3), Services()), 0);
    EXPECT_FALSE(databaseOpened) << "a failed fetch leaves the database alone";
    // SetUp's row is still there. The fetch comes before the emptying, so a unit that does not
    // answer costs nothing of the earlier report data.
    EXPECT_EQ(Rows("THddUsageReport"), 1);
}

TEST(console_reports_ScheduledPrintStamp, StampTexts) {
    struct Case {
        std::vector<uint8_t> data;
        const char* text;
    };
    // The five bytes are year since 2000, month, day, hour and minute, so 26, 12, 1, 23, 59 gives
    // 01-Dec-2026 23:59. A month outside 1 to 12 or data shorter than five bytes gives an empty
    // text instead of a wrong date.
    const Case cases[] = {
        {{7, 1, 15, 8, 30}, "15-Jan-2007 08:30"},
        {{26, 12, 1, 23, 59}, "01-Dec-2026 23:59"},
        {{26, 13, 1, 0, 0}, ""},
        {{26, 0, 1, 0, 0}, ""},
        {{26, 1, 1}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ReportStampText(c.data), c.text);
}

// The report engine's own viewer: a mailbox assignment job refilled, sorted
// by its option word, given its parameters and printed as a PDF.
class console_reports_ScheduledEnginePrint : public console_reports_ScheduledPrint {
protected:
    void SetUp() override {
        // The base comes first: it makes the folder that the template and the PDF go into, creates
        // the database whose table is replaced below, and registers the writers, one of which is
        // then exchanged for type 13.
        console_reports_ScheduledPrint::SetUp();
        testsupport::App();
        const std::string dir = std::filesystem::path(m_dbPath).parent_path().string();
        m_template = dir + "/mbx_assign3.rpt";
        // A minimal template with one table, sorted by Own_First_No. Each record shows the mailbox
        // first and the class of service second, which is why the test reads index 1 of a row.
        std::ofstream(m_template) << R"({
  "format": "reng-template", "version": 1, "name": "Assignments",
  "tables": [ { "name": "TMbxAssignReport", "fields": [
      { "name": "Own_First_No", "type": "integer" }, { "name": "COS_No", "type": "integer" } ] } ],
  "sort": [ { "field": "{TMbxAssignReport.Own_First_No}" } ],
  "areas": [ { "kind": "details", "sections": [ { "height": 16, "objects": [
      { "type": "field", "name": "Mbx", "rect": [0, 0, 80, 14], "value": "{TMbxAssignReport.Own_First_No}" },
      { "type": "field", "name": "Cos", "rect": [90, 0, 80, 14], "value": "{TMbxAssignReport.COS_No}" } ] } ] } ]
})";
        m_pdf = dir + "/printed.pdf";
        sqlite3* db = nullptr;
        sqlite3_open(m_dbPath.c_str(), &db);
        // The base's table has only the column A, so it is replaced by one with the template's two
        // columns. The row (9, 1) plays the earlier run: if the print did not empty the table, a
        // fourth record would show up in the result.
        const int rc = sqlite3_exec(db,
                                    "DROP TABLE TMbxAssignReport; CREATE TABLE TMbxAssignReport (Own_First_No INTEGER, "
                                    "COS_No INTEGER); INSERT INTO TMbxAssignReport VALUES (9, 1);",
                                    nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK);
        // The writer: three mailboxes in the order the unit sent them.
        SetScheduledTableWriter(13, [](CADODatabaseWrapper& db, uint32_t&) {
            auto rows = db.OpenTable("TMbxAssignReport");
            // The pairs are chosen so that every order is distinct. As sent, the classes read 1,
            // 3, 2; sorted by mailbox 3, 2, 1; sorted by class 1, 2, 3. A sort that was not
            // applied can therefore not pass.
            for (auto [mbx, cos] : {std::pair{300, 1}, {100, 3}, {200, 2}}) {
                rows->AddNew();
                rows->PutField("Own_First_No", mbx);
                rows->PutField("COS_No", cos);
            }
            // The single Update comes after the last row. Each further AddNew completes the row
            // before it, so all three are stored, and the result of this call becomes the writer's
            // result.
            return rows->Update() ? 1 : 0;
        });
    }
    std::string m_template, m_pdf;
};

TEST_F(console_reports_ScheduledEnginePrint, TheReportIsPrintedFromTheRefilledDatabase) {
    struct Case {
        uint32_t optionWord;
        std::vector<std::string> cos;
    };
    // Option word 2 sorts by class of service; 3 keeps the template's order
    // (the mailbox number).
    const Case cases[] = {{2, {"1", "2", "3"}}, {3, {"3", "2", "1"}}};
    for (const Case& c : cases) {
        // Removes the PDF of the previous case, so the size check below can only be met by a file
        // this print has written.
        std::filesystem::remove(m_pdf);
        EngineScheduledViewer* used = nullptr;
        ScheduledPrintServices s = Services();
        s.templatePath = [this](const std::string&) { return m_template; };
        // Gives the run the real viewer, with a function that turns the printer's name into a
        // QPrinter writing to a PDF file. This keeps the test independent of installed printers,
        // and the check inside shows that the job's printer name arrives unchanged.
        s.makeViewer = [this, &used] {
            auto v = std::make_unique<EngineScheduledViewer>(
                [this](const std::string& name) {
                    EXPECT_EQ(name, "PDF");
                    auto printer = std::make_unique<QPrinter>();
                    printer->setOutputFormat(QPrinter::PdfFormat);
                    printer->setOutputFileName(QString::fromStdString(m_pdf));
                    return printer;
                },
                m_dbPath);
            used = v.get();
            return v;
        };
        CReportSchedule job = Job(13);
        job.Printer() = "PDF";
        job.criteria.word3 = c.optionWord;
        // The viewer goes with the print: what it printed is read from the PDF's size
        // and from a second viewer on the same database.
        ASSERT_EQ(PrintScheduledReport(job, s), 1) << c.optionWord;
        EXPECT_GT(std::filesystem::file_size(m_pdf), 100u) << c.optionWord;
        // This viewer gets no printer function, as it only opens, binds and reads. It sees the
        // rows that the finished print left in the database.
        EngineScheduledViewer check({}, m_dbPath);
        ASSERT_TRUE(check.OpenTemplate(m_template));
        ASSERT_TRUE(check.BindTable("TMbxAssignReport"));
        // The sort choice belongs to the viewer it was applied to, so this second viewer has to be
        // given it again. For option word 3 nothing is applied and the template's own sort by
        // mailbox shows.
        if (c.optionWord == 2) ASSERT_TRUE(check.ApplySortChoice(2));
        std::vector<std::string> cos;
        for (const auto& row : check.Report()->MainView().Records().texts) cos.push_back(row.at(1));
        EXPECT_EQ(cos, c.cos) << c.optionWord;
    }
    // A template that is not there prints nothing.
    ScheduledPrintServices s = Services();
    s.templatePath = [](const std::string&) { return std::string("/nonexistent/t.rpt"); };
    // A viewer without printer or database is enough, because the run has to stop when the
    // template fails to open, and the result is then 0.
    s.makeViewer = [] { return std::make_unique<EngineScheduledViewer>(); };
    EXPECT_EQ(PrintScheduledReport(Job(13), s), 0);
}

// The kinds' templates on the report database the open makes: each binds
// its tables (through the views where the field names differ) and shows the
// rows of the database.
TEST_F(console_reports_ScheduledEnginePrint, TheKindsTemplatesReadTheDatabasesTables) {
    // The fixture's database has one-column tables and a reduced assignment table. Removing it
    // lets the open below create the full set of tables and views that the installed templates
    // refer to.
    std::filesystem::remove(m_dbPath);
    {
        CADODatabaseWrapper db(&boxes);
        db.OpenFile(m_dbPath);
        ASSERT_TRUE(db.IsOpen());
    }
    struct Case {
        const char* file;
        int type;
        const char* rows;  // SQL that stores the rows
        size_t records;
    };
    // The record count is what the template lists, not the number of rows inserted. Three calls of
    // which one has no kind give 2 records, four messages of two mailboxes give 2, and one hourly
    // entry with two ports gives 2.
    const Case cases[] = {
        // Calls (a kind given); rows without one only feed the groups.
        {"call_account_mbx3.rpt", 1,
         "INSERT INTO TCallAccountReport (Mailbox_No, Port, Kind) VALUES (101, 1, 1), (102, 2, 1), (103, 3, NULL);", 2},
        {"call_account_port3.rpt", 1,
         "INSERT INTO TCallAccountReport (Mailbox_No, Port, Kind) VALUES (101, 1, 1), (101, 2, NULL);", 1},
        {"port_usage3.rpt", 2, "INSERT INTO TPortUsageReport (PortNo) VALUES (1), (2), (3);", 3},
        {"hdd_usage3.rpt", 3, "INSERT INTO THddUsageReport (DriveIndex) VALUES (1), (2);", 2},
        {"mbx_usage3.rpt", 4,
         "INSERT INTO TMbxUsageReport (MailboxNo) VALUES (101);"
         "INSERT INTO TSubsAccessInfo (MailboxNo, PortNo) VALUES (101, 1);",
         1},
        {"fax_call3.rpt", 5, "INSERT INTO TFaxCallReport (PortNo) VALUES (1), (2);", 2},
        {"call_handling3.rpt", 6, "INSERT INTO TCallHandlingStatisticsReport (LineBusy) VALUES (4);", 1},
        {"subs_setup3.rpt", 9, "INSERT INTO TSubscriberStatusReport (MailboxNo) VALUES (101), (102);", 2},
        {"security_info3.rpt", 10, "INSERT INTO TSecurityInfoReport (MailboxNo) VALUES (101);", 1},
        {"h_statistics3.rpt", 11,
         "INSERT INTO THourlyStatisticsReport (HourlyLog_ID) VALUES (1);"
         "INSERT INTO TPortHourlyStatistics (HourlyLog_ID, PortNo) VALUES (1, 1), (1, 2);",
         2},
        {"email3.rpt", 12, "INSERT INTO TEmailInfoReport (MailboxNo) VALUES (101);", 1},
        {"mbx_assign3.rpt", 13,
         "INSERT INTO TMbxAssignReport (Mailbox_No, Own_First_No, Tel_Mode1) VALUES (101, 'Ann', 'Tel'),"
         " (102, NULL, NULL);",
         2},
        {"cos_assign3.rpt", 14, "INSERT INTO TCOSAssignReport (COSNo, COSName) VALUES (1, 'Staff'), (2, NULL);", 2},
        {"msg_status3.rpt", 8,
         "INSERT INTO TMessageStatusReport (MsgMbxRecord_ID, MailboxNo) VALUES (1, 101), (2, 102);"
         "INSERT INTO TMsgStatusInfo (MsgMbxRecord_ID, MessageID, MsgSaved) VALUES (1, 1, 0), (1, 2, 0), (1, 3, 1),"
         " (2, 4, 1);",
         2},
        {"mbx_info3.rpt", 0,
         "INSERT INTO TMbxInfoReport (MailboxNo, AutoLoginEnbl) VALUES (101, 1), (102, 0);"
         "INSERT INTO TPersonalGreeting (MailboxNo, Busy) VALUES (101, 1);"
         "INSERT INTO TNotificationSettings (IDNotifSet, MailboxNo) VALUES (1, 101);"
         "INSERT INTO TNotificationTimeSchedule (IDNotifSet, DayNumber) VALUES (1, 2);",
         2},
        {"custom_service3.rpt", 7,
         "INSERT INTO TCustomServiceReport (CstmService_ID, CstmFlag, Description) VALUES (0, 0, 'Sales'),"
         " (1, 2, 'Hours');"
         "INSERT INTO TKeypadOperation (CstmService_ID, \"Order\", KeyAssignment) VALUES (0, 1, '1');"
         "INSERT INTO TCustom_TimeControl (CstmService_ID, \"Order\") VALUES (1, 1);",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_dbPath.c_str(), &db), SQLITE_OK);
        std::string sql;
        // The cases share one database, and type 1 comes up twice, so the tables of the type are
        // emptied first. The deletions and the case's own rows go through in one call, before a
        // viewer opens the file.
        for (const std::string& t : FillRowOfType(c.type)->tables) sql += "DELETE FROM " + t + ";";
        const int rc = sqlite3_exec(db, (sql + c.rows).c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK);

        EngineScheduledViewer viewer({}, m_dbPath);
        ASSERT_TRUE(viewer.OpenTemplate(std::string(REPORT_TEMPLATE_DIR) + "/" + c.file));
        ASSERT_TRUE(viewer.BindTable(FillRowOfType(c.type)->boundTable));
        // An engine error is turned into a test failure with its text, so a template that cannot
        // be formatted is reported under its file name and the remaining templates are still
        // tried.
        try {
            EXPECT_GE(viewer.Report()->FormatPages(), 1);
            EXPECT_EQ(viewer.Report()->MainView().Records().texts.size(), c.records);
        } catch (const reng::EngineError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// The message status report's counts: new and saved messages per mailbox,
// from the messages the run wrote.
TEST_F(console_reports_ScheduledEnginePrint, TheMessageStatusReportCountsEachMailboxsMessages) {
    // The real table layout is needed here, because WriteMessageStatusRecord stores proper
    // columns. The wrapper lives in a block of its own, so it is gone before the viewer and the
    // direct query read the file.
    std::filesystem::remove(m_dbPath);
    {
        CADODatabaseWrapper db(&boxes);
        db.OpenFile(m_dbPath);
        ASSERT_TRUE(db.IsOpen());
        // The first mailbox has three messages, two new and one saved; the second has none at all.
        // The second one checks that a mailbox without messages still gets a line, with both
        // counts 0, instead of dropping out of the report.
        MessageStatusMailbox mailbox;
        mailbox.mailbox = 101;
        mailbox.newMessages = 2;
        mailbox.savedMessages = 1;
        mailbox.messages.resize(3);
        MessageStatusMailbox empty;
        empty.mailbox = 102;
        ASSERT_TRUE(WriteMessageStatusRecord(db, mailbox));
        ASSERT_TRUE(WriteMessageStatusRecord(db, empty));
    }
    EngineScheduledViewer viewer({}, m_dbPath);
    ASSERT_TRUE(viewer.OpenTemplate(std::string(REPORT_TEMPLATE_DIR) + "/msg_status3.rpt"));
    ASSERT_TRUE(viewer.BindTable("TMessageStatusReport"));
    EXPECT_GE(viewer.Report()->FormatPages(), 1);
    const reng::DetailRecords& records = viewer.Report()->MainView().Records();
    // The column is looked up by name, so the test does not depend on where the template places
    // the mailbox number. The check for end has to come before the position is used to index the
    // rows.
    const auto column = std::find(records.columns.begin(), records.columns.end(), "MailboxNo");
    ASSERT_NE(column, records.columns.end());
    std::vector<std::string> printed;
    for (const auto& row : records.texts)
        printed.push_back(row.at(static_cast<size_t>(column - records.columns.begin())));
    EXPECT_EQ(printed, (std::vector<std::string>{"101", "102"}));
    // The counts the report's mailbox table reads: mailbox, new, saved.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(m_dbPath.c_str(), &raw), SQLITE_OK);
    std::vector<std::string> counts;
    sqlite3_exec(
        raw, "SELECT MailboxNo || ':' || NewMsgTotal || ':' || SavedMsgTotal FROM VMessageStatus ORDER BY MailboxNo",
        [](void* p, int, char** v, char**) {
            // In SQL, joining text with a NULL gives NULL. Such a row is listed as an empty text,
            // which fails the comparison instead of passing a null pointer to the string.
            static_cast<std::vector<std::string>*>(p)->push_back(v[0] ? v[0] : "");
            return 0;
        },
        &counts, nullptr);
    sqlite3_close(raw);
    EXPECT_EQ(counts, (std::vector<std::string>{"101:2:1", "102:0:0"}));
}

// A file written before the messages kept their saved flag gets the column
// when it is opened, and the report's views with it.
TEST_F(console_reports_ScheduledPrint, AnOlderDatabaseGetsTheSavedFlag) {
    std::filesystem::remove(m_dbPath);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(m_dbPath.c_str(), &raw), SQLITE_OK);
    // The older layout: the table has no MsgSaved column, and one message with the number 7 shows
    // whether existing rows survive the change.
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TABLE TMsgStatusInfo (MsgMbxRecord_ID INTEGER, MessageID INTEGER, MsgDate TEXT,"
                           " MsgDateTime REAL, CallerId_MbxNo TEXT, CallerIdName TEXT, MsgLength INTEGER);"
                           "INSERT INTO TMsgStatusInfo (MessageID) VALUES (7);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    CADODatabaseWrapper db(&boxes);
    db.OpenFile(m_dbPath);
    ASSERT_TRUE(db.IsOpen()) << ::testing::PrintToString(boxes.shown);
    // Closed before the file is opened directly, so the query below sees what the opening has
    // stored in the file and not the state of a live connection.
    db.Close();
    ASSERT_EQ(sqlite3_open(m_dbPath.c_str(), &raw), SQLITE_OK);
    int rows = -1;
    // The query fails outright if the view or the column is absent. The older message has no known
    // flag, so MsgSaved must be NULL for it and not 0, which would claim that it was not saved.
    EXPECT_EQ(sqlite3_exec(
                  raw, "SELECT COUNT(*) FROM VMsgStatusInfo WHERE MsgSaved IS NULL AND MessageID = 7",
                  [](void* p, int, char** v, char**) {
                      *static_cast<int*>(p) = std::atoi(v[0]);
                      return 0;
                  },
                  &rows, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    EXPECT_EQ(rows, 1) << "the message was kept";
}

// Every parameter the print sets for a report type is one its templates
// declare: a name they do not know would leave the printed header empty.
TEST(console_reports_ScheduledPrintTemplates, EveryParameterThePrintSetsIsDeclared) {
    ASSERT_TRUE(testsupport::StartLanguage());
    // Type 1 has two templates, by mailbox and by port, and the same parameters are set for both,
    // so each of them has to declare the full list.
    const std::pair<int, const char*> templates[] = {
        {0, "mbx_info3.rpt"},      {1, "call_account_mbx3.rpt"}, {1, "call_account_port3.rpt"},
        {2, "port_usage3.rpt"},    {3, "hdd_usage3.rpt"},        {4, "mbx_usage3.rpt"},
        {5, "fax_call3.rpt"},      {6, "call_handling3.rpt"},    {7, "custom_service3.rpt"},
        {8, "msg_status3.rpt"},    {9, "subs_setup3.rpt"},       {10, "security_info3.rpt"},
        {11, "h_statistics3.rpt"}, {12, "email3.rpt"},         {13, "mbx_assign3.rpt"},
        {14, "cos_assign3.rpt"},   {15, "sys_service3.rpt"},
    };
    // 400 bytes are enough for the 396 bytes of port usage data used above. The first three give a
    // valid date, 15 January 2007, so that parameters made from the stamp have a real value.
    std::vector<uint8_t> data(400, 0);
    data[0] = 7, data[1] = 1, data[2] = 15;
    reng::Application app;
    for (const auto& [type, file] : templates) {
        SCOPED_TRACE(file);
        std::shared_ptr<reng::Report> report;
        ASSERT_NO_THROW(report = app.OpenReport(std::string(REPORT_TEMPLATE_DIR) + "/" + file));
        const auto parameters = ScheduledParameters(type, data, 100, 199);
        // Every type below 13 sets some; the assignment and system service
        // reports none.
        EXPECT_EQ(parameters.empty(), type >= 13);
        for (const auto& [name, value] : parameters) {
            // Find gives a null pointer for a name the template does not declare. The loop notes
            // it and goes on, so one run lists every undeclared name of a template.
            reng::ParameterField* field = report->GetParameterFields().Find(name);
            if (!field) {
                ADD_FAILURE() << name << " is not declared";
                continue;
            }
            // Being declared is not enough: the template's parameter must also accept the value as
            // text, and an engine error here is reported together with the name and value that
            // caused it.
            EXPECT_NO_THROW(field->SetCurrentValue(reng::Value(value))) << name << "=" << value;
        }
    }
}

}  // namespace
