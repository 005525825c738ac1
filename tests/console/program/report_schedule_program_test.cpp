// A due report schedule in the real console, on line with the simulated
// unit: the document's schedule runner finds it due, the user is asked, and
// on Yes it is printed (the unit's call account data refilled into the
// report database, bound to the report engine's report and printed onto a
// PDF printer),
// exported and mailed, in that order, the mail to a local SMTP server on
// loopback with STARTTLS and a login. On No nothing runs.
#include "console/common/frame_messages.h"
#include "console/document/shared_work.h"
#include "console/reports/report_database.h"
#include "console/reports/schedule/engine_viewer.h"
#include "console/reports/schedule/report_schedule_run.h"
#include "console/common/shell_text.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/console/program/report_mail_server.h"
#include "tests/mailsend/local_smtp.h"
#include "tools/unitsim/handlers_reports.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QPrinter>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <mutex>

namespace {

using namespace reports;
namespace com = platform::com;
using radurad::CReportSchedule;

// The steps of a run as they happen, from any thread.
struct Steps {
    void add(std::string s) {
        std::lock_guard lock(m);
        list.push_back(std::move(s));
    }
    std::vector<std::string> get() {
        std::lock_guard lock(m);
        return list;
    }
    std::mutex m;
    std::vector<std::string> list;
};

class ReportScheduleProgram : public programtest::InProcessConsole {
protected:
    // The unit keeps call account records of mailboxes 101 to 110.
    void PrepareUnit(unitsim::Simulator& unit) override {
        unitsim::installReportHandlers(
            unit, unitsim::mailboxNumbers({"101", "102", "103", "104", "105", "106", "107", "108", "109", "110"}));
    }
    void SetUp() override {
        InProcessConsole::SetUp();
        ASSERT_EQ(com::RegisterServer(BREVANTO_MODULE), com::S_OK);
        ASSERT_TRUE(m_module.open(BREVANTO_MODULE)) << m_module.error();
        m_dir = mail_test::FreshDir("sched-program");
        // The report database with the call account table.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(GetDatabasePath(kReportDatabaseFile).c_str(), &db), SQLITE_OK);
        const int rc = sqlite3_exec(db,
                                    "CREATE TABLE IF NOT EXISTS TCallAccountReport (Bytes INTEGER); DELETE FROM "
                                    "TCallAccountReport; INSERT INTO TCallAccountReport VALUES (-1);",
                                    nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK);
        // The call account writer: one row with the size of the data it got.
        SetScheduledTableWriter(1, [](CADODatabaseWrapper& db, uint32_t&) {
            auto rows = db.OpenTable("TCallAccountReport");
            if (!rows || !rows->AddNew()) return 0;
            rows->PutField("Bytes", static_cast<int32_t>(db.SlotData(CADODatabaseWrapper::kCallAccount).size()));
            return rows->Update() ? 1 : 0;
        });
        m_programHooks = GetScheduledReportHooks();
        ScheduledReportHooks hooks;
        // The report engine's viewer, printing onto a PDF printer.
        m_template = m_dir + "/accounts.rpt";
        std::ofstream(m_template) << R"({
  "format": "reng-template", "version": 1, "name": "Accounts",
  "tables": [ { "name": "TCallAccountReport", "fields": [ { "name": "Bytes", "type": "integer" } ] } ],
  "parameters": [ { "name": "P_SDate", "type": "text" } ],
  "groups": [ { "field": "{TCallAccountReport.Bytes}" } ],
  "areas": [
    { "kind": "reportHeader", "sections": [ { "height": 16, "objects": [] } ] },
    { "kind": "pageHeader", "sections": [ { "height": 16, "objects": [
      { "type": "field", "name": "From", "rect": [0, 0, 200, 14], "value": "{?P_SDate}" } ] } ] },
    { "kind": "groupHeader", "group": 1, "sections": [ { "height": 4, "objects": [] },
      { "height": 4, "objects": [] }, { "height": 4, "objects": [] } ] },
    { "kind": "details", "sections": [ { "height": 16, "objects": [
      { "type": "field", "name": "Size", "rect": [0, 0, 80, 14], "value": "{TCallAccountReport.Bytes}" } ] } ] },
    { "kind": "groupFooter", "group": 1, "sections": [ { "height": 4, "objects": [] } ] } ]
})";
        hooks.templatePath = [this](const std::string& name) {
            steps.add("template " + name);
            return m_template;
        };
        hooks.makeViewer = [this] {
            return std::make_unique<EngineScheduledViewer>([this](const std::string& name) {
                steps.add("print on " + name);
                auto printer = std::make_unique<QPrinter>();
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(QString::fromStdString(m_dir + "/printed.pdf"));
                return printer;
            });
        };
        hooks.generate = [this](radurad::CRaduradDoc&, const CReportSchedule& schedule, const CReportOutputOptions&,
                                const std::string& file, bool pdfCopy) {
            const int type = schedule.criteria.ReportType();
            steps.add((pdfCopy ? "pdf " : "export ") + std::to_string(type) + " " +
                      std::filesystem::path(file).filename().string());
            std::ofstream(file, std::ios::binary) << "report of type " << type;
            return true;
        };
        SetScheduledReportHooks(hooks);
    }
    void TearDown() override {
        // The schedule runner ends once the list is empty, before the
        // windows it posts to go.
        if (radurad::CRaduradDoc* doc = Document()) {
            doc->Schedules().SetReportSchedules({});
            WaitFor([doc] { return !doc->SchedulerRunning(); }, 15000);
        }
        SetScheduledReportHooks(m_programHooks);
        SetScheduledTableWriter(1, {});
        InProcessConsole::TearDown();
        std::filesystem::remove_all(m_dir);
        // The closed document kept its schedules; the next test starts without them.
        std::filesystem::remove(radurad::CRaduradDoc::ReportSchedulesPath());
    }

    // Answers the next message box with its button of that text key.
    void Answer(const char* key, std::string* question) {
        const QString text = QString::fromStdString(radurad::TS("DIALOGS.MessageBox", key));
        OnNextModal([text, question](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                w->close();
                return;
            }
            *question = box->text().toStdString();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == text) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
            ADD_FAILURE() << "no button " << text.toStdString();
            box->reject();
        });
    }

    // A schedule of the call account report for all mailboxes, due in the
    // minute that is running (a new one is waited for near a minute's end).
    CReportSchedule DueSchedule(uint32_t action) {
        const std::time_t now = NowWellInsideAMinute();
        CReportSchedule s;
        s.reportKind = action;
        s.SetPeriodKind(CReportSchedule::kDaily);
        s.dailyTime = radurad::LocalScheduleTime(now);
        s.ReportTitle() = "Accounts";
        s.Printer() = "Office";
        s.TemplateFile() = "call_account_mbx3.rpt";
        s.ExportFile() = m_dir + "/accounts.csv";
        s.EmailAddress() = "boss@example.com";
        s.words[CReportSchedule::kKindPositionWord] = 2;
        s.criteria.byte2 = 1;  // call account
        s.criteria.word6 = 1;  // all mailboxes
        return s;
    }

    int RowBytes() {
        sqlite3* db = nullptr;
        sqlite3_open(GetDatabasePath(kReportDatabaseFile).c_str(), &db);
        int n = -2;
        sqlite3_exec(
            db, "SELECT Bytes FROM TCallAccountReport",
            [](void* p, int, char** v, char**) {
                *static_cast<int*>(p) = v[0] ? std::atoi(v[0]) : -3;
                return 0;
            },
            &n, nullptr);
        sqlite3_close(db);
        return n;
    }

    platform::DynLib m_module;
    std::string m_dir, m_template;
    ScheduledReportHooks m_programHooks;
    Steps steps;
};

TEST_F(ReportScheduleProgram, ADueScheduleAsksThenPrintsExportsAndMailsInOrder) {
    SKIP_WITHOUT_AIOSMTPD();
    mail_test::LocalSmtpServer server;
    ASSERT_TRUE(report_mail_test::StartReportMailServer(m_dir, server));

    std::string question;
    Answer("IDYES", &question);
    Document()->Schedules().SetReportSchedules({DueSchedule(CReportSchedule::kPrintExportMail)});
    Document()->StartScheduler();
    ASSERT_TRUE(WaitFor([&] { return !steps.get().empty() && steps.get().back().rfind("export", 0) == 0; }, 60000))
        << ::testing::PrintToString(steps.get());
    const auto mail = server.mail(1, 30000);
    ASSERT_TRUE(mail.has_value());
    EXPECT_EQ(question, "Print, export and e-mail the scheduled report Accounts ?");
    EXPECT_EQ(steps.get(),
              (std::vector<std::string>{"template call_account_mbx3.rpt", "print on Office", "export 1 accounts.csv"}));
    EXPECT_GT(std::filesystem::file_size(m_dir + "/printed.pdf"), 100u) << "printed onto the PDF printer";
    EXPECT_GT(RowBytes(), 0) << "the unit's call account data went into the report database";
    EXPECT_EQ(mail->one("h:Subject"), "Automatically generated VBQ schedule file: Accounts");
    EXPECT_EQ(mail->all("att_name"), std::vector<std::string>{"accounts.csv"});
    EXPECT_EQ(mail->one("att_data"), "report of type 1");
    EXPECT_TRUE(WaitIdle());
}

// A due schedule that finds the console off line: the main window makes the
// saved connection, the run goes on without a question, and the connection
// ends with the run.
TEST_F(ReportScheduleProgram, OffLineTheRunConnectsFirstAndLetsTheUnitGoAfter) {
    platform::MessageTarget* window = Document()->Services().mainWindow;
    ASSERT_NE(window, nullptr);
    window->send(radurad::frame_msg::kDisconnectRequest, 1, 0);
    ASSERT_TRUE(WaitFor([&] { return !Document()->IsConnected(); }, 20000));
    ASSERT_TRUE(WaitIdle());
    const size_t boxes = Boxes().size();
    Document()->Schedules().SetReportSchedules({DueSchedule(CReportSchedule::kExport)});
    Document()->StartScheduler();
    ASSERT_TRUE(WaitFor([&] { return !steps.get().empty(); }, 60000)) << "the run went on";
    EXPECT_EQ(steps.get(), (std::vector<std::string>{"export 1 accounts.csv"}));
    EXPECT_TRUE(WaitFor([&] { return !Document()->IsConnected(); }, 20000)) << "the unit is let go after the run";
    EXPECT_EQ(Boxes().size(), boxes) << "no question without a unit at the start";
    ASSERT_TRUE(WaitFor([] { return !radurad::SharedWorkRunning(); }, 10000));
}

TEST_F(ReportScheduleProgram, NoToTheQuestionRunsNothing) {
    std::string question;
    Answer("IDNO", &question);
    Document()->Schedules().SetReportSchedules({DueSchedule(CReportSchedule::kExport)});
    Document()->StartScheduler();
    ASSERT_TRUE(WaitFor([&] { return !question.empty(); }, 30000));
    EXPECT_EQ(question, "Export the scheduled report Accounts ?");
    // The run has ended once the shared work queue is idle.
    ASSERT_TRUE(WaitFor([] { return !radurad::SharedWorkRunning(); }, 10000));
    EXPECT_TRUE(steps.get().empty());
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/accounts.csv"));
}

}  // namespace
