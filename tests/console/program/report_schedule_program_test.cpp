// A due report schedule in the real console, on line with the simulated
// unit: the document's schedule runner finds it due, the user is asked, and
// on Yes it is printed (the unit's call account data refilled into the
// report database and bound to the report of a viewer without a window),
// exported and mailed, in that order, the mail to a local SMTP server on
// loopback with STARTTLS and a login. On No nothing runs.
#include "console/document/shared_work.h"
#include "console/reports/report_database.h"
#include "console/reports/schedule/report_schedule_run.h"
#include "console/shell/shell_text.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/mailsend/local_smtp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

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

class RecordingViewer : public ScheduledReportViewer {
public:
    explicit RecordingViewer(Steps& steps) : m_steps(steps) {}
    bool OpenTemplate(const std::string& path) override {
        m_steps.add("open " + std::filesystem::path(path).filename().string());
        return true;
    }
    void DiscardSavedData() override {}
    bool BindTable(const std::string& table) override {
        m_steps.add("bind " + table);
        return true;
    }
    bool SetParameter(const std::string& name, const std::string& value) override {
        m_steps.add(name + "=" + value);
        return true;
    }
    bool ApplySortChoice(const std::string&) override { return true; }
    bool PrintOnPrinter(const std::string& printer) override {
        m_steps.add("print on " + printer);
        return true;
    }

private:
    Steps& m_steps;
};

class ReportScheduleProgram : public programtest::InProcessConsole {
protected:
    void SetUp() override {
        InProcessConsole::SetUp();
        ASSERT_EQ(com::RegisterServer(BREVANTO_MODULE), com::S_OK);
        ASSERT_TRUE(m_module.open(BREVANTO_MODULE)) << m_module.error();
        m_dir = mail_test::FreshDir("sched-program");
        // The report database with the call account table.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(GetDatabasePath(kReportDatabaseFile).c_str(), &db), SQLITE_OK);
        const int rc = sqlite3_exec(db,
                                    "CREATE TABLE TCallAccountReport (Bytes INTEGER); INSERT INTO "
                                    "TCallAccountReport VALUES (-1);",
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
        ScheduledReportHooks hooks;
        hooks.makeViewer = [this] { return std::make_unique<RecordingViewer>(steps); };
        hooks.generate = [this](radurad::CRaduradDoc&, uint16_t position, const CReportOutputOptions&,
                                const std::string& file, bool pdfCopy) {
            steps.add((pdfCopy ? "pdf " : "export ") + std::to_string(position) + " " +
                      std::filesystem::path(file).filename().string());
            std::ofstream(file, std::ios::binary) << "report of kind " << position;
            return true;
        };
        SetScheduledReportHooks(hooks);
    }
    void TearDown() override {
        SetScheduledReportHooks({});
        SetScheduledTableWriter(1, {});
        InProcessConsole::TearDown();
        std::filesystem::remove_all(m_dir);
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
                    b->click();
                    return;
                }
            ADD_FAILURE() << "no button " << text.toStdString();
            box->reject();
        });
    }

    // A schedule of the call account report for all mailboxes, due in the
    // minute that is running (a new one is waited for near a minute's end).
    CReportSchedule DueSchedule(uint32_t action) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        if (local.tm_sec > 50) {
            WaitFor([] { return false; }, (61 - local.tm_sec) * 1000);
            now = std::time(nullptr);
            localtime_r(&now, &local);
        }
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
    std::string m_dir;
    Steps steps;
};

TEST_F(ReportScheduleProgram, ADueScheduleAsksThenPrintsExportsAndMailsInOrder) {
    SKIP_WITHOUT_AIOSMTPD();
    std::string cert, key;
    ASSERT_TRUE(mail_test::MakeCertificate(m_dir, cert, key));
    {
        platform::RegKey k;
        ASSERT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser, brevanto::kSettingsKey, k, true),
                  platform::RegResult::Ok);
        k.setString("CAFile", cert);
    }
    mail_test::LocalSmtpServer server;
    ASSERT_TRUE(server.start({cert, key, "reporter", "pa55"}));
    ASSERT_TRUE(
        StoreReportMailSettings({"127.0.0.1", std::to_string(server.port()), "reporter", "pa55", "unit@example.com"}));

    std::string question;
    Answer("IDYES", &question);
    Document()->Schedules().AddReportSchedule(DueSchedule(CReportSchedule::kPrintExportMail));
    Document()->StartScheduler();
    ASSERT_TRUE(WaitFor(
        [&] { return steps.get().size() >= 6 && !steps.get().empty() && steps.get().back().rfind("export", 0) == 0; },
        60000))
        << ::testing::PrintToString(steps.get());
    const auto mail = server.mail(1, 30000);
    ASSERT_TRUE(mail.has_value());
    EXPECT_EQ(question, "Print, export and e-mail the scheduled report Accounts ?");
    const std::vector<std::string> expected = {"open call_account_mbx3.rpt", "bind TCallAccountReport"};
    const std::vector<std::string> got = steps.get();
    ASSERT_GE(got.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 2), expected);
    EXPECT_EQ(got[got.size() - 2], "print on Office") << "printed before the export";
    EXPECT_EQ(got.back(), "export 2 accounts.csv");
    EXPECT_GT(RowBytes(), 0) << "the unit's call account data went into the report database";
    EXPECT_EQ(mail->one("h:Subject"), "Automatically generated VBQ schedule file: Accounts");
    EXPECT_EQ(mail->all("att_name"), std::vector<std::string>{"accounts.csv"});
    EXPECT_EQ(mail->one("att_data"), "report of kind 2");
    EXPECT_TRUE(WaitIdle());
}

TEST_F(ReportScheduleProgram, NoToTheQuestionRunsNothing) {
    std::string question;
    Answer("IDNO", &question);
    Document()->Schedules().AddReportSchedule(DueSchedule(CReportSchedule::kExport));
    Document()->StartScheduler();
    ASSERT_TRUE(WaitFor([&] { return !question.empty(); }, 30000));
    EXPECT_EQ(question, "Export the scheduled report Accounts ?");
    // The run has ended once the shared work queue is idle.
    ASSERT_TRUE(WaitFor([] { return !radurad::SharedWorkRunning(); }, 10000));
    EXPECT_TRUE(steps.get().empty());
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/accounts.csv"));
}

}  // namespace
