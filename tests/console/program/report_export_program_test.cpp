// Scheduled exports and mails in the real console, with the program's own
// report kinds, templates and generation, on line with the simulated unit:
// a due schedule is answered Yes and its report, fetched from the unit, is
// written in the format of its export file's extension, or mailed as a PDF
// copy to a local SMTP server; what cannot be made leaves no file and says
// why.
#include "console/reports/page/report_page.h"
#include "console/reports/schedule/engine_viewer.h"
#include "console/reports/schedule/report_schedule_run.h"
#include "console/common/shell_text.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmlog.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/console/program/report_mail_server.h"
#include "tests/mailsend/local_smtp.h"
#include "tests/support/read_file.h"
#include "tools/unitsim/handlers_reports.h"
#include "tools/unitsim/handlers_reports_port.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QPrinter>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <mutex>

namespace {

using namespace reports;
namespace com = platform::com;
using radurad::CReportSchedule;

std::string ReadAll(const std::string& path) {
    return testsupport::ReadFileText(path);
}

// A PDF file's text with at least one page.
bool IsPdfWithPages(const std::string& bytes) {
    return bytes.rfind("%PDF-", 0) == 0 && bytes.find("/Type /Page") != std::string::npos;
}

bool Contains(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

class ReportExportProgram : public programtest::InProcessConsole {
protected:
    // The unit keeps call account records of mailboxes 101 to 110 and its
    // port usage statistics.
    void PrepareUnit(unitsim::Simulator& unit) override {
        const auto mailboxes =
            unitsim::mailboxNumbers({"101", "102", "103", "104", "105", "106", "107", "108", "109", "110"});
        unitsim::installPortReportHandlers(unit, mailboxes);
        reportData = unitsim::installReportHandlers(unit, mailboxes);
    }
    void SetUp() override {
        InProcessConsole::SetUp();
        m_dir = mail_test::FreshDir("sched-export");
    }
    void TearDown() override {
        InProcessConsole::TearDown();
        std::filesystem::remove_all(m_dir);
        // The closed document kept its schedules; the next test starts without them.
        std::filesystem::remove(radurad::CRaduradDoc::ReportSchedulesPath());
    }

    // Answers the next n message boxes: Yes where there is one, else the
    // accepting button; keeps their texts.
    void AnswerBoxes(int n) {
        const QString yes = QString::fromStdString(radurad::TS("DIALOGS.MessageBox", "IDYES"));
        for (int i = 0; i < n; ++i)
            OnModal<QMessageBox>([this, yes](QMessageBox* box) {
                {
                    std::lock_guard lock(m_textsLock);
                    m_texts.push_back(box->text().toStdString());
                }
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
    std::vector<std::string> Texts() {
        std::lock_guard lock(m_textsLock);
        return m_texts;
    }

    // The notice boxes open now (shown without a modal loop).
    static std::vector<QMessageBox*> NoticeBoxes() {
        std::vector<QMessageBox*> boxes;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && !box->isModal())
                boxes.push_back(box);
        return boxes;
    }

    // A schedule as the Reports tab makes it, due in the minute that is
    // running (a new one is waited for near a minute's end): call account
    // by mailbox for all mailboxes unless changed.
    CReportSchedule Schedule(uint32_t action, const std::string& title, const std::string& exportFile) {
        const std::time_t now = NowWellInsideAMinute();
        CReportSchedule s;
        // The runner tells the list's schedules apart by their ids.
        s.id = m_nextId++;
        s.reportKind = action;
        s.SetPeriodKind(CReportSchedule::kDaily);
        s.dailyTime = radurad::LocalScheduleTime(now);
        s.ReportTitle() = title;
        s.TemplateFile() = "call_account_port.rpt";
        s.ExportFile() = exportFile;
        s.EmailAddress() = "boss@example.com";
        s.criteria.byte2 = kTypeCallAccount;
        s.criteria.word6 = 1;  // all mailboxes
        return s;
    }
    static CReportSchedule PortUsage(CReportSchedule s) {
        s.criteria = {};
        s.criteria.byte2 = kTypePortUsage;
        s.TemplateFile() = "port_usage.rpt";
        return s;
    }

    void Run(std::vector<CReportSchedule> schedules) {
        Document()->Schedules().SetReportSchedules(std::move(schedules));
        Document()->StartScheduler();
    }

    // Runs export schedules, each asked once, until every file is there.
    bool RunUntilWritten(std::vector<CReportSchedule> schedules, const std::vector<std::string>& files) {
        AnswerBoxes(static_cast<int>(schedules.size()));
        Run(std::move(schedules));
        return WaitFor(
            [&] {
                return std::all_of(files.begin(), files.end(),
                                   [](const std::string& f) { return std::filesystem::exists(f); });
            },
            90000);
    }

    std::string m_dir;
    uint32_t m_nextId = 1;
    std::shared_ptr<unitsim::Reports> reportData;
    std::mutex m_textsLock;
    std::vector<std::string> m_texts;
};

TEST_F(ReportExportProgram, ADueExportWritesTheUnitsReportInTheFormatOfItsExtension) {
    struct Case {
        std::string file;
        bool portUsage;
        std::function<void(const std::string& bytes)> check;
    };
    const std::vector<Case> cases = {
        {m_dir + "/accounts.rtf", false,
         [](const std::string& b) {
             EXPECT_EQ(b.rfind("{\\rtf1", 0), 0u);
             // The local and the long-distance call of mailbox 101.
             EXPECT_NE(b.find("5550101"), std::string::npos);
             EXPECT_NE(b.find("0049301234501"), std::string::npos);
         }},
        {m_dir + "/ports.PDF", true, [](const std::string& b) { EXPECT_TRUE(IsPdfWithPages(b)); }},
        // Word processors open the rich text of a document file.
        {m_dir + "/accounts.doc", false,
         [](const std::string& b) {
             EXPECT_EQ(b.rfind("{\\rtf1", 0), 0u);
             EXPECT_NE(b.find("5550102"), std::string::npos);
         }},
        {m_dir + "/accounts.xls", false,
         [](const std::string& b) {
             EXPECT_EQ(b.rfind("\xD0\xCF\x11\xE0", 0), 0u) << "a compound document";
             EXPECT_NE(b.find(std::string("5\0"
                                          "5\0"
                                          "5\0"
                                          "0\0"
                                          "1\0"
                                          "0\0"
                                          "3\0",
                                          14)),
                       std::string::npos)
                 << "a text cell of mailbox 103's call";
         }},
        {m_dir + "/accounts.rpt", false,
         [](const std::string& b) { EXPECT_NE(b.find("\"5550110\""), std::string::npos) << "the saved records"; }},
    };
    std::vector<CReportSchedule> schedules;
    for (const Case& c : cases) {
        CReportSchedule s = Schedule(CReportSchedule::kExport, "Export", c.file);
        schedules.push_back(c.portUsage ? PortUsage(s) : s);
    }
    std::vector<std::string> files;
    for (const Case& c : cases) files.push_back(c.file);
    // A user who keeps new files private (umask 077) gets the exports so.
    const mode_t umaskWas = ::umask(077);
    const bool written = RunUntilWritten(schedules, files);
    const bool idle = WaitIdle();
    ::umask(umaskWas);
    ASSERT_TRUE(written) << ::testing::PrintToString(Texts());
    ASSERT_TRUE(idle);
    EXPECT_EQ(Texts(), std::vector<std::string>(cases.size(), "Export the scheduled report Export ?"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        c.check(ReadAll(c.file));
        struct stat st {};
        ASSERT_EQ(::stat(c.file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    // Only the files themselves: the exporters' temporary files are gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator()),
              static_cast<std::ptrdiff_t>(cases.size()));
}

// When a report's parameters are set, an information box says so; nobody
// answers it and it holds nothing up: the next schedule's print and export
// run while it is open.
TEST_F(ReportExportProgram, TheParametersNoticeHoldsUpNoScheduledRun) {
    ScheduledReportHooks hooks = GetScheduledReportHooks();
    const ScheduledReportHooks kept = hooks;
    const std::string printed = m_dir + "/printed.pdf";
    hooks.makeViewer = [printed] {
        return std::make_unique<EngineScheduledViewer>([printed](const std::string&) {
            auto printer = std::make_unique<QPrinter>();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QString::fromStdString(printed));
            return printer;
        });
    };
    SetScheduledReportHooks(hooks);
    const std::string first = m_dir + "/first.rtf", second = m_dir + "/second.pdf";
    CReportSchedule printAndExport = Schedule(CReportSchedule::kPrintExport, "Second", second);
    printAndExport.Printer() = "Office";
    const bool written = RunUntilWritten({Schedule(CReportSchedule::kExport, "First", first), printAndExport},
                                         {first, second, printed});
    SetScheduledReportHooks(kept);
    ASSERT_TRUE(written) << ::testing::PrintToString(Texts());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Export the scheduled report First ?",
                                                 "Print and export the scheduled report Second ?"}))
        << "the notices were not answered";
    EXPECT_TRUE(IsPdfWithPages(ReadAll(printed)));
    // One notice a report made: the first export's and the second's.
    EXPECT_TRUE(WaitFor([] { return NoticeBoxes().size() >= 2; }, 10000)) << NoticeBoxes().size();
    const std::vector<QMessageBox*> notices = NoticeBoxes();
    EXPECT_EQ(notices.size(), 2u);
    for (QMessageBox* box : notices) {
        EXPECT_EQ(box->text().toStdString(), "The report's parameters have been set.");
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        box->close();
    }
}

TEST_F(ReportExportProgram, AScheduleMadeOnTheReportsTabExportsTheChosenKindsReport) {
    // The two call account kinds share their report number: the schedules
    // the tab makes of them tell which one they name.
    CTabReportPage page(Document(), nullptr);
    page.OnInitDialog();
    struct Case {
        std::string kindName, file, ownText, otherText;
    };
    const std::vector<Case> cases = {
        {radurad::TS("REPORTS.CallAccountReport", "IDCallAccReportPort"), m_dir + "/by-port.rtf", "Port callouts",
         "MAILBOX"},
        {radurad::TS("REPORTS.CallAccountReport", "IDCallAccReportMbx"), m_dir + "/by-mailbox.rtf", "MAILBOX",
         "Port callouts"},
    };
    std::vector<CReportSchedule> schedules;
    for (const Case& c : cases) {
        int kind = -1;
        for (int i = 0; i < page.KindCount(); ++i)
            if (page.KindItem(i).name == c.kindName) kind = i;
        ASSERT_NE(kind, -1) << c.kindName;
        page.SelectKind(kind);
        if (CReportCriteriaDlg* criteria = page.KindItem(kind).Criteria()) criteria->ChooseAllMailboxes(true);
        ScheduleAreaControls& area = page.Area();
        area.print = area.email = false;
        area.exportFile = true;
        area.exportPath = c.file;
        area.periodChoice = 0;
        area.dailyTime = Schedule(CReportSchedule::kExport, "", "").dailyTime;
        CReportSchedule s;
        ASSERT_TRUE(page.FillScheduleFromPage(s)) << c.kindName;
        s.id = m_nextId++;
        schedules.push_back(s);
    }
    std::vector<std::string> files;
    for (const Case& c : cases) files.push_back(c.file);
    ASSERT_TRUE(RunUntilWritten(schedules, files)) << ::testing::PrintToString(Texts());
    ASSERT_TRUE(WaitIdle());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kindName);
        const std::string bytes = ReadAll(c.file);
        EXPECT_NE(bytes.find(c.ownText), std::string::npos);
        EXPECT_EQ(bytes.find(c.otherText), std::string::npos);
        EXPECT_NE(bytes.find("5550101"), std::string::npos) << "the unit's calls";
    }
}

TEST_F(ReportExportProgram, AMailedReportCarriesThePdfCopyOrTheExportedFile) {
    SKIP_WITHOUT_AIOSMTPD();
    // The console registered the mail component at its start: the module
    // beside it, in the build's "lib" folder.
    EXPECT_EQ(com::ServerPathOf(brevanto::kCLSID_EBrevanto),
              std::filesystem::path(BREVANTO_MODULE).lexically_normal().string());
    mail_test::LocalSmtpServer server;
    ASSERT_TRUE(report_mail_test::StartReportMailServer(m_dir, server));

    // A mail-only job mails a PDF copy; an export-and-mail job its export.
    const std::string copy = radurad::CRaduradDoc::GetDefaultFolderPath("Accounts.pdf");
    const std::string exported = m_dir + "/ports.pdf";
    AnswerBoxes(2);
    Run({Schedule(CReportSchedule::kMail, "Accounts", ""),
         PortUsage(Schedule(CReportSchedule::kExportMail, "Ports", exported))});
    ASSERT_TRUE(WaitFor([&] { return server.mail(2, 0).has_value(); }, 90000)) << ::testing::PrintToString(Texts());
    ASSERT_TRUE(WaitIdle());
    const auto first = server.mail(1, 0);
    const auto second = server.mail(2, 0);
    ASSERT_TRUE(first && second);
    const auto& accounts = first->one("h:Subject").ends_with("Accounts") ? *first : *second;
    const auto& ports = &accounts == &*first ? *second : *first;

    EXPECT_EQ(accounts.one("h:Subject"), "Automatically generated VBQ schedule file: Accounts");
    EXPECT_EQ(accounts.all("att_name"), std::vector<std::string>{"Accounts.pdf"});
    EXPECT_TRUE(IsPdfWithPages(accounts.one("att_data")));
    // The copy goes once the send has ended, which the server may see first.
    EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists(copy); }, 10000)) << "the copy is removed after the send";

    EXPECT_EQ(ports.one("h:Subject"), "Automatically generated VBQ schedule file: Ports");
    EXPECT_EQ(ports.all("att_name"), std::vector<std::string>{"ports.pdf"});
    EXPECT_EQ(ports.one("att_data"), ReadAll(exported)) << "the exported file is attached and kept";
    EXPECT_TRUE(IsPdfWithPages(ReadAll(exported)));
}

TEST_F(ReportExportProgram, AReportThatCannotBeMadeOrWrittenLeavesNoFileAndSaysWhy) {
    // The unit refuses the call account report; port usage goes into a
    // folder that does not exist; a report number that has no report here;
    // a file of a format the engine does not write.
    reportData->with([](unitsim::ReportsState& s) { s.refused.insert(unitsim::kCallAccountReport); });
    const std::string refused = m_dir + "/accounts.pdf";
    const std::string noFolder = m_dir + "/missing/ports.pdf";
    const std::string noReport = m_dir + "/assignments.pdf";
    const std::string badFormat = m_dir + "/ports.csv";
    CReportSchedule unknown = Schedule(CReportSchedule::kExport, "Assignments", noReport);
    unknown.criteria.byte2 = kTypeMailboxAssignment;
    // Four questions and four failures.
    AnswerBoxes(8);
    Run({Schedule(CReportSchedule::kExport, "Accounts", refused),
         PortUsage(Schedule(CReportSchedule::kExport, "Ports", noFolder)), unknown,
         PortUsage(Schedule(CReportSchedule::kExport, "Ports", badFormat))});
    ASSERT_TRUE(WaitFor([&] { return Texts().size() == 8; }, 90000)) << ::testing::PrintToString(Texts());
    ASSERT_TRUE(WaitIdle());
    const std::vector<std::string> texts = Texts();
    EXPECT_TRUE(Contains(texts, "The scheduled report Ports was not written to " + noFolder + ": "))
        << ::testing::PrintToString(texts);
    EXPECT_TRUE(Contains(
        texts, "The scheduled report Assignments was not written to " + noReport + ": This report is not available."))
        << ::testing::PrintToString(texts);
    EXPECT_TRUE(Contains(texts, "The scheduled report Ports cannot be exported to " + badFormat))
        << ::testing::PrintToString(texts);
    // The refusal is told by the fetch, not again by the generation.
    EXPECT_FALSE(Contains(texts, "The scheduled report Accounts")) << ::testing::PrintToString(texts);
    for (const std::string& file : {refused, noFolder, noReport, badFormat})
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator()), 0);
}

// A mail that cannot leave says why, once, and in the communication log:
// without mail settings; with a server that refuses the login (the mail
// component's own reason).
TEST_F(ReportExportProgram, AMailThatCannotLeaveSaysWhy) {
    SKIP_WITHOUT_AIOSMTPD();
    COstrellConfig::WriteProfileInt("Settings", "EnableLog", 1);
    ASSERT_TRUE(g_log.IsOpen() || g_log.Open() == 1);
    // No settings.
    ASSERT_TRUE(StoreReportMailSettings({}));
    AnswerBoxes(2);
    Run({Schedule(CReportSchedule::kMail, "Unset", "")});
    ASSERT_TRUE(WaitFor([&] { return Texts().size() == 2; }, 90000)) << ::testing::PrintToString(Texts());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Contains(Texts(), "The scheduled report Unset was not mailed: the mail server settings"))
        << ::testing::PrintToString(Texts());

    // A server that refuses the login.
    mail_test::LocalSmtpServer server;
    ASSERT_TRUE(report_mail_test::StartReportMailServer(m_dir, server));
    ReportMailSettings settings = LoadReportMailSettings();
    settings.password = "not-the-password";
    ASSERT_TRUE(StoreReportMailSettings(settings));
    AnswerBoxes(2);
    Run({Schedule(CReportSchedule::kMail, "Refused", "")});
    ASSERT_TRUE(WaitFor([&] { return Texts().size() == 4; }, 90000)) << ::testing::PrintToString(Texts());
    ASSERT_TRUE(WaitIdle());
    const std::vector<std::string> texts = Texts();
    EXPECT_TRUE(Contains(texts, "The scheduled report Refused was not mailed: Error: "))
        << ::testing::PrintToString(texts);
    EXPECT_FALSE(Contains(texts, "not-the-password"));
    EXPECT_FALSE(server.mail(1, 0).has_value());

    const std::string logPath = g_log.GetFilePath();
    g_log.Close();
    const std::string log = ReadAll(logPath);
    EXPECT_NE(log.find("*** Scheduled report: The scheduled report Unset was not mailed"), std::string::npos);
    EXPECT_NE(log.find("*** Scheduled report: The scheduled report Refused was not mailed: Error: "),
              std::string::npos);
    EXPECT_EQ(log.find("not-the-password"), std::string::npos);
}

}  // namespace
