// Scheduled work and modal windows in the real console, on line with the
// simulated unit: a job that falls due while a modal window is open (a
// worker's failure box, the mailbox sheet) waits and starts once the last
// modal window has closed; none hangs the console, and one that still waits
// when the console closes is dropped.
#include "tests/support/qt_menus.h"
#include "console/common/sheet_placement.h"
#include "console/backup/backup_operations.h"
#include "console/document/main_loop.h"
#include "console/document/shared_work.h"
#include "console/controls/qt/grid_view.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/reports/page/report_page.h"
#include "console/reports/schedule/engine_viewer.h"
#include "console/reports/schedule/report_schedule_run.h"
#include "console/common/registry_profile.h"
#include "console/shell/qt/vm_property_sheet.h"
#include "console/common/shell_text.h"
#include "tests/console/program/inprocess_console.h"
#include "tools/unitsim/handlers_backup.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/handlers_reports.h"
#include "tools/unitsim/handlers_reports_port.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace {

namespace fs = std::filesystem;
using namespace reports;
using radurad::CReportSchedule;

const char kFailure[] = "The unit refused the report.";

// Presses the box's accepting button (OK or Yes).
void AcceptBox(QMessageBox* box) {
    for (QAbstractButton* b : box->buttons()) {
        const auto role = box->buttonRole(b);
        if (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    }
    box->reject();
}

size_t HistoryCount() {
    return radurad::BackupHistoryStore().GetRecordCount().value_or(0);
}

// A modal window the user keeps open (it refuses to close).
class KeptModal : public QDialog {
public:
    using QDialog::QDialog;

protected:
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

class MainLoopProgram : public programtest::InProcessConsole {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        const auto mailboxes = unitsim::mailboxNumbers({"101", "102", "103", "104", "105"});
        unitsim::installPortReportHandlers(unit, mailboxes);
        unitsim::installReportHandlers(unit, mailboxes);
        unitsim::installMaintenanceHandlers(unit);
        unitsim::installBackupHandlers(unit, {101, 102});
    }
    void SetUp() override {
        InProcessConsole::SetUp();
        if (HasFatalFailure()) return;
        m_dir = fs::path(CaseFolder()) / "files";
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        for (const char* name : {"ReadyDelay", "RestoreEndPause", "RestoreLastPacketPause"})
            radurad::AppProfile().WriteProfileString("Settings\\Backup", name, "0");
        radurad::BackupHistoryStore().Clear();
        // A print goes into a PDF file named after its printer.
        m_hooks = GetScheduledReportHooks();
        ScheduledReportHooks hooks = m_hooks;
        hooks.makeViewer = [this] {
            return std::make_unique<EngineScheduledViewer>([this](const std::string& name) {
                auto printer = std::make_unique<QPrinter>();
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(QString::fromStdString(File(name + ".pdf")));
                return printer;
            });
        };
        SetScheduledReportHooks(hooks);
    }
    void TearDown() override {
        SetScheduledReportHooks(m_hooks);
        InProcessConsole::TearDown();
        fs::remove(radurad::CRaduradDoc::ReportSchedulesPath());
        if (!m_notWritten.empty()) {
            EXPECT_FALSE(fs::exists(m_notWritten)) << "a job dropped as the console closed wrote nothing";
        }
    }

    std::string File(const std::string& name) const { return (m_dir / name).string(); }

    // A schedule due in the minute that is running.
    CReportSchedule Due(uint32_t action, const std::string& title) {
        CReportSchedule s;
        s.id = m_nextId++;
        s.reportKind = action;
        s.SetPeriodKind(CReportSchedule::kDaily);
        s.dailyTime = radurad::LocalScheduleTime(NowWellInsideAMinute());
        s.ReportTitle() = title;
        s.criteria.byte2 = kTypePortUsage;
        s.TemplateFile() = "port_usage.rpt";
        return s;
    }
    void Start(std::vector<CReportSchedule> schedules) {
        Document()->Schedules().SetReportSchedules(std::move(schedules));
        if (!Document()->SchedulerRunning()) Document()->StartScheduler();
    }
    // Answers the next message box: Yes where it has one, else its accepting button.
    void AnswerYes(std::vector<std::string>* texts) {
        const QString yes = QString::fromStdString(radurad::TS("DIALOGS.MessageBox", "IDYES"));
        OnModal<QMessageBox>([yes, texts](QMessageBox* box) {
            if (texts) texts->push_back(box->text().toStdString());
            QAbstractButton* accept = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == yes) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
                if (!accept && box->buttonRole(b) == QMessageBox::AcceptRole) accept = b;
            }
            if (accept)
                QTest::mouseClick(accept, Qt::LeftButton);
            else
                box->reject();
        });
    }

    fs::path m_dir;
    ScheduledReportHooks m_hooks;
    uint32_t m_nextId = 1;
    std::string m_notWritten;
};

// A worker's failure box is open (posted by the worker, which went on) when
// a report schedule falls due: the job waits, nothing of it runs, and once
// the box is dismissed it asks its question and its output is made (or, for
// a mail with no mail server set, its failure is said).
TEST_F(MainLoopProgram, AScheduleDueUnderAFailureBoxRunsOnceTheBoxIsDismissed) {
    struct Case {
        const char* name;
        uint32_t action;
        std::string exportFile, printer, output;
        // A job that makes no file says why instead (no mail server is set).
        std::string said;
    };
    const std::vector<Case> cases = {
        {"an export", CReportSchedule::kExport, File("ports.rtf"), "", File("ports.rtf"), ""},
        {"a print", CReportSchedule::kPrint, "", "ports", File("ports.pdf"), ""},
        {"a mailed report", CReportSchedule::kMail, "", "", "", "The scheduled report Ports was not mailed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CReportSchedule s = Due(c.action, "Ports");
        s.ExportFile() = c.exportFile;
        s.Printer() = c.printer;
        std::vector<std::string> texts;
        bool queuedUnderTheBox = false, ranUnderTheBox = true;
        OnModal<QMessageBox>([&](QMessageBox* box) {
            texts.push_back(box->text().toStdString());
            Start({s});
            queuedUnderTheBox = WaitFor([] { return radurad::MainLoopJobsWaiting() > 0; }, 90000);
            // A while longer under the box: the job stays where it is.
            WaitFor([] { return false; }, 500);
            ranUnderTheBox = radurad::SharedWorkRunning() || (!c.output.empty() && fs::exists(c.output));
            AcceptBox(box);
        });
        AnswerYes(&texts);
        if (!c.said.empty()) AnswerYes(&texts);
        radurad::PostWorkerText(Window().target(), kFailure, radurad::mb::kOk | radurad::mb::kIconError);
        if (c.said.empty())
            ASSERT_TRUE(WaitFor([&] { return fs::exists(c.output); }, 90000)) << ::testing::PrintToString(texts);
        else
            ASSERT_TRUE(WaitFor([&] { return texts.size() == 3; }, 90000)) << ::testing::PrintToString(texts);
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(WaitFor([] { return !radurad::SharedWorkRunning(); }, 30000)) << "the job has ended";
        EXPECT_TRUE(queuedUnderTheBox);
        EXPECT_FALSE(ranUnderTheBox);
        ASSERT_EQ(texts.size(), c.said.empty() ? 2u : 3u) << ::testing::PrintToString(texts);
        EXPECT_EQ(texts[0], kFailure);
        EXPECT_NE(texts[1].find("Ports ?"), std::string::npos) << "the question after the box: " << texts[1];
        if (c.said.empty())
            EXPECT_GT(fs::file_size(c.output), 100u);
        else
            EXPECT_NE(texts[2].find(c.said), std::string::npos) << texts[2];
    }
}

// A backup schedule falls due while the user edits a mailbox in its sheet:
// the backup waits until the sheet has closed, then asks and runs.
TEST_F(MainLoopProgram, ABackupDueWhileTheMailboxSheetIsOpenRunsOnceItCloses) {
    std::time_t now = NowWellInsideAMinute();
    std::tm tm{};
    localtime_r(&now, &tm);
    radurad::CBackupScheduleEntry entry;
    entry.SetDescription("Schedule_Nightly");
    radurad::CBackupSelection selection;
    selection.folder = m_dir.string();
    selection.flags[2] = 1;
    entry.SetSelection(selection);
    entry.SetSchedule(radurad::BackupSchedule::kDaily, {}, radurad::MakeScheduleTime(1899, 12, 30, tm.tm_hour, tm.tm_min),
                      0);

    ASSERT_TRUE(ShowPage(0));
    auto* page = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    page->GridView()->setCurrentIndex(page->GridView()->model()->index(0, 0));
    bool sheetShown = false, queuedUnderTheSheet = false, ranUnderTheSheet = true;
    std::string question;
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        sheetShown = true;
        Document()->Schedules().AddBackupSchedule(entry);
        if (!Document()->SchedulerRunning()) Document()->StartScheduler();
        queuedUnderTheSheet = WaitFor([] { return radurad::MainLoopJobsWaiting() > 0; }, 90000);
        WaitFor([] { return false; }, 500);
        ranUnderTheSheet = HistoryCount() > 0;
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    OnModal<QMessageBox>([&](QMessageBox* box) {
        question = box->text().toStdString();
        AcceptBox(box);
    });
    OnModal<QMessageBox>(AcceptBox);  // the lines go off line
    QTest::mouseClick(page->EditButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([] { return HistoryCount() > 0; }, 60000)) << question;
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(sheetShown);
    EXPECT_TRUE(queuedUnderTheSheet);
    EXPECT_FALSE(ranUnderTheSheet);
    EXPECT_NE(question.find("Schedule_Nightly"), std::string::npos) << question;
    Document()->Schedules().ClearBackupSchedules();
    Document()->SaveBackupSchedules();
}

// The console closes while a due export waits for a modal window: the job
// is dropped with the console (no hang, nothing written, nothing leaked).
TEST_F(MainLoopProgram, AJobStillWaitingWhenTheConsoleClosesIsDropped) {
    auto* modal = new KeptModal(&Window());
    modal->setModal(true);
    modal->show();
    ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000));
    CReportSchedule s = Due(CReportSchedule::kExport, "Ports");
    s.ExportFile() = File("dropped.rtf");
    m_notWritten = s.ExportFile();
    Start({s});
    ASSERT_TRUE(WaitFor([] { return radurad::MainLoopJobsWaiting() > 0; }, 90000));
    WaitFor([] { return false; }, 500);
    EXPECT_FALSE(radurad::SharedWorkRunning());
    EXPECT_EQ(radurad::MainLoopJobsWaiting(), 1u);
    // TearDown closes the console with the window and the job still there.
}

}  // namespace
