// The scheduled print in the real console, on line with the simulated unit:
// due print schedules as the Reports tab stores them (the report number in
// the criteria, the template's base name) are answered Yes, the unit's data
// refilled into the report database the print creates, and the kinds' own
// templates printed onto a PDF printer. What the printed report holds is
// read from the report engine after each print.
#include "console/document/shared_work.h"
#include "console/reports/kinds/account_reports.h"
#include "console/reports/kinds/custom_report.h"
#include "console/reports/kinds/email_report.h"
#include "console/reports/kinds/port_common.h"
#include "console/reports/kinds/port_reports.h"
#include "console/reports/kinds/status_reports.h"
#include "console/reports/kinds/usage_fax_call_reports.h"
#include "console/reports/kinds/usage_labels.h"
#include "console/reports/kinds/usage_reports.h"
#include "console/reports/report_base_engine.h"
#include "console/reports/report_database.h"
#include "console/reports/report_kinds.h"
#include "console/reports/schedule/engine_viewer.h"
#include "console/reports/schedule/report_schedule_run.h"
#include "console/common/shell_text.h"
#include "console/text/text_lookup.h"
#include "outside/reportengine/report_engine.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/support/read_file.h"
#include "tools/unitsim/handlers_reports.h"
#include "tools/unitsim/handlers_reports_mbxinfo.h"
#include "tools/unitsim/handlers_reports_port.h"
#include "tools/unitsim/handlers_reports_usage.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmlog.h"

#include <QAbstractButton>
#include <QDate>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

namespace {

using namespace reports;
using radurad::CReportSchedule;

// A report as it went to the printer: its detail records (one column per
// field object) and its page count.
struct PrintedReport {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> texts;
    int pages = 0;
    // The parameters the print set (name -> text).
    std::map<std::string, std::string> parameters;
    // The pages whose body starts with a group footer.
    std::vector<int> pagesOpeningWithAFooter;

    // The texts of one column, in record order.
    std::vector<std::string> Column(const std::string& name) const {
        std::vector<std::string> out;
        const auto at = std::find(columns.begin(), columns.end(), name);
        if (at == columns.end()) return out;
        for (const auto& row : texts) out.push_back(row.at(static_cast<size_t>(at - columns.begin())));
        return out;
    }
};

// The engine's viewer as the console makes it, printing onto PDF files, that
// keeps what each report held when it was printed.
class RecordingViewer : public EngineScheduledViewer {
public:
    RecordingViewer(PrinterFactory printers, std::function<void(const std::string&, PrintedReport)> printed)
        : EngineScheduledViewer(std::move(printers)), m_printed(std::move(printed)) {}
    bool PrintOnPrinter(const std::string& printer) override {
        const bool ok = EngineScheduledViewer::PrintOnPrinter(printer);
        if (ok && Report()) {
            const reng::DetailRecords& records = Report()->MainView().Records();
            PrintedReport printed{records.columns, records.texts, Report()->PageCount(), {}, {}};
            for (int p = 2; p <= printed.pages; ++p) {
                // The item nearest the page's top below its page header.
                const reng::RenderedItem* first = nullptr;
                for (const reng::RenderedItem& item : Report()->MainView().Page(p).items)
                    if (item.area != reng::AreaKind::PageHeader && item.area != reng::AreaKind::PageFooter &&
                        (!first || item.rect.top() < first->rect.top()))
                        first = &item;
                if (first && first->area == reng::AreaKind::GroupFooter) printed.pagesOpeningWithAFooter.push_back(p);
            }
            reng::ParameterFields& fields = Report()->GetParameterFields();
            for (int i = 1; i <= fields.Count(); ++i)
                if (fields.Item(i).HasCurrentValue())
                    printed.parameters[fields.Item(i).Name()] = fields.Item(i).CurrentValue().ToText();
            m_printed(printer, std::move(printed));
        }
        return ok;
    }

private:
    std::function<void(const std::string&, PrintedReport)> m_printed;
};

const std::vector<std::string> kMailboxes = {"101", "102", "103", "104", "105", "106", "107", "108", "109", "110"};

// The text of a PDF file, laid out as on its pages (poppler's pdftotext), as
// a search in it finds it: the pages hold no ligatures ("ff" is two letters).
std::string PdfText(const std::string& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return "pdftotext failed on " + pdf;
    return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

// Every page footer of a printed file gives the print date in the one form
// every report has (the day first where the unit's country writes it so),
// never in the other.
void ExpectFooterDatesInOneForm(const std::string& pdf) {
    bool dayFirst = true;
    for (const auto& [name, value] : reports::ReportDateFormatValues())
        if (name == "EuropeanDate") dayFirst = value;
    const QDate today = QDate::currentDate();
    const QString wanted = today.toString(dayFirst ? "dd/MM/yyyy" : "MM/dd/yyyy");
    const QString other = today.toString(dayFirst ? "MM/dd/yyyy" : "dd/MM/yyyy");
    const QString text = QString::fromStdString(PdfText(pdf));
    EXPECT_TRUE(text.contains(wanted)) << pdf << ": " << wanted.toStdString();
    if (wanted != other) EXPECT_FALSE(text.contains(other)) << pdf << ": " << other.toStdString();
}

// The mailbox assignment records the unit reports: mailbox m has extension
// 5m, the owner "Owner<m> Last<m>", class of service m % 4 + 1, the
// telephone modes telephone, beeper and none, no covering extension and no
// interview mailbox.
unitsim::Bytes AssignmentReport(const std::vector<uint32_t>& mailboxes) {
    unitsim::Bytes b(4, 0);
    b[0] = static_cast<uint8_t>(mailboxes.size());
    for (uint32_t m : mailboxes) {
        unitsim::Bytes r(60, 0xFF);
        const unitsim::Bytes number = unitsim::packedMailbox(m);
        std::copy(number.begin(), number.end(), r.begin());
        const std::string extension = "5" + std::to_string(m);
        for (size_t i = 0; i < extension.size(); ++i) {
            uint8_t& byte = r[3 + i / 2];
            const uint8_t digit = static_cast<uint8_t>(extension[i] - '0');
            byte = i % 2 == 0 ? static_cast<uint8_t>(digit << 4 | 0x0F) : static_cast<uint8_t>((byte & 0xF0) | digit);
        }
        const std::string first = "Owner" + std::to_string(m), last = "Last" + std::to_string(m);
        std::copy(first.begin(), first.end(), r.begin() + 7);
        std::copy(last.begin(), last.end(), r.begin() + 27);
        r[47] = static_cast<uint8_t>(m % 4 + 1);
        r[55] = 0, r[56] = 1, r[57] = 2;
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

// The unit's class-of-service names (the first 32 bytes of each 64-byte
// record of table 2).
std::vector<std::string> ClassNames(const unitsim::Bytes& table) {
    std::vector<std::string> names;
    for (size_t at = 0; at + 64 <= table.size() && names.size() < 64; at += 64) {
        std::string name;
        for (size_t i = 0; i < 32 && table[at + i] != 0xFF && table[at + i] != 0; ++i)
            name.push_back(static_cast<char>(table[at + i]));
        names.push_back(name);
    }
    return names;
}

// The rows a query of the report database gives, each value as text
// ("NULL" for none).
using DbRows = std::vector<std::vector<std::string>>;
DbRows QueryReportDatabase(const std::string& sql) {
    DbRows rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(GetDatabasePath(kReportDatabaseFile).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {{"the report database does not open"}};
    }
    char* error = nullptr;
    sqlite3_exec(
        db, sql.c_str(),
        [](void* p, int n, char** v, char**) {
            std::vector<std::string> row;
            for (int i = 0; i < n; ++i) row.push_back(v[i] ? v[i] : "NULL");
            static_cast<DbRows*>(p)->push_back(std::move(row));
            return 0;
        },
        &rows, &error);
    if (error) rows.push_back({error});
    sqlite3_free(error);
    sqlite3_close(db);
    return rows;
}

class ReportPrintProgram : public programtest::InProcessConsole {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        m_reports = unitsim::installReportHandlers(unit, unitsim::mailboxNumbers(kMailboxes));
        unitsim::installPortReportHandlers(unit, unitsim::mailboxNumbers(kMailboxes));
        unitsim::installUsageReportHandlers(unit, unitsim::mailboxNumbers(kMailboxes));
        unit.setTable(unitsim::kMailboxAssignReport, AssignmentReport(unitsim::mailboxNumbers(kMailboxes)));
        // Named classes of service among the unit's own.
        if (std::optional<unitsim::Bytes> classes = unit.table(2); classes && classes->size() >= 64 * 64) {
            const char* const names[] = {"Staff", "Managers", "Guests"};
            for (size_t n = 0; n < 3; ++n) {
                std::fill_n(classes->begin() + static_cast<long>(64 * n), 32, uint8_t{0xFF});
                std::copy_n(names[n], std::strlen(names[n]), classes->begin() + static_cast<long>(64 * n));
            }
            unit.setTable(2, *classes);
        }
        m_unit = &unit;
    }
    void SetUp() override {
        InProcessConsole::SetUp();
        m_dir =
            std::filesystem::temp_directory_path() / ("report-print-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        // The print makes the report database itself.
        std::filesystem::remove(GetDatabasePath(kReportDatabaseFile));
        ScheduledReportHooks hooks;
        hooks.makeViewer = [this] {
            return std::make_unique<RecordingViewer>(
                [this](const std::string& name) -> std::unique_ptr<QPrinter> {
                    // A printer that refuses the print.
                    if (name == "refusing") return nullptr;
                    auto printer = std::make_unique<QPrinter>();
                    printer->setOutputFormat(QPrinter::PdfFormat);
                    printer->setOutputFileName(QString::fromStdString(Pdf(name)));
                    return printer;
                },
                [this](const std::string& printer, PrintedReport report) {
                    std::lock_guard lock(m_lock);
                    m_printed[printer] = std::move(report);
                });
        };
        SetScheduledReportHooks(hooks);
    }
    void TearDown() override {
        SetScheduledReportHooks({});
        InProcessConsole::TearDown();
        std::filesystem::remove_all(m_dir);
        std::filesystem::remove(radurad::CRaduradDoc::ReportSchedulesPath());
    }

    std::string Pdf(const std::string& printer) const { return m_dir + "/" + printer + ".pdf"; }
    std::optional<PrintedReport> Printed(const std::string& printer) {
        std::lock_guard lock(m_lock);
        auto it = m_printed.find(printer);
        return it == m_printed.end() ? std::nullopt : std::optional(it->second);
    }

    // Answers the next message boxes in turn: a box with a button of the
    // key's text gets that button, any other its first; the texts are kept.
    void AnswerBoxes(std::vector<const char*> keys) {
        for (const char* key : keys) {
            const QString text = QString::fromStdString(radurad::TS("DIALOGS.MessageBox", key));
            // Other modal windows (the fetch's progress) pass.
            OnNextModalThat([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                            [this, text](QWidget* w) {
                                auto* box = qobject_cast<QMessageBox*>(w);
                                {
                                    std::lock_guard lock(m_lock);
                                    m_boxTexts.push_back(box->text().toStdString());
                                }
                                const auto buttons = box->buttons();
                                for (QAbstractButton* b : buttons)
                                    if (b->text() == text) {
                                        QTest::mouseClick(b, Qt::LeftButton);
                                        return;
                                    }
                                if (!buttons.isEmpty()) buttons.front()->click();
                            });
        }
    }
    std::vector<std::string> BoxTexts() {
        std::lock_guard lock(m_lock);
        return m_boxTexts;
    }

    // A print schedule as the Reports tab stores it, due in the minute that
    // is running (a new one is waited for near a minute's end).
    CReportSchedule DueSchedule(uint8_t reportNumber, const std::string& title, const std::string& templateFile,
                                const std::string& printer) {
        const std::time_t now = NowWellInsideAMinute();
        CReportSchedule s;
        // The runner tells the list's schedules apart by their ids.
        s.id = m_nextId++;
        s.reportKind = CReportSchedule::kPrint;
        s.SetPeriodKind(CReportSchedule::kDaily);
        s.dailyTime = radurad::LocalScheduleTime(now);
        s.ReportTitle() = title;
        s.Printer() = printer;
        s.TemplateFile() = templateFile;
        s.criteria.byte2 = reportNumber;
        s.criteria.word6 = 1;  // all mailboxes
        return s;
    }

    // Keeps an image of the first page of the template on the database as
    // the print left it, for review (painted here, on the window thread).
    void KeepFirstPage(const std::string& templateFile, const std::string& table) {
        EngineScheduledViewer viewer;
        ASSERT_TRUE(viewer.OpenTemplate(ScheduledTemplatePath(templateFile)));
        ASSERT_TRUE(viewer.BindTable(table));
        QImage page(viewer.Report()->MainView().PageSize().toSize() * 2, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        viewer.Report()->PaintPage(1, painter, 2.0);
        painter.end();
        const std::string stem = std::filesystem::path(templateFile).stem().string();
        EXPECT_TRUE(page.save(QString::fromStdString(OutputFolder() + "/printed-" + stem + ".png"), "PNG"));
    }

    // The kinds' templates whose page footers show the print date.
    const std::set<std::string> kDatedFooters = {"call_account_mbx", "cos_assign", "email", "hdd_usage",
                                                 "mbx_assign", "port_usage", "sys_service"};
    std::shared_ptr<unitsim::Reports> m_reports;
    unitsim::Simulator* m_unit = nullptr;
    std::string m_dir;
    std::mutex m_lock;
    std::map<std::string, PrintedReport> m_printed;
    std::vector<std::string> m_boxTexts;
    uint32_t m_nextId = 1;

    // A print schedule of each kind, as the Reports tab stores it, for
    // mailboxes 101 to 110: each prints the unit's data with its template
    // and the header values the print sets.
    struct Kind {
        uint8_t type;
        const char* templateFile;
        std::map<std::string, std::string> header;  // parameters the print sets
        uint32_t option1 = 0;                       // the kind's choice (a graph)
        uint32_t byPort = 0;                        // the call account report's grouping
        const char* name = nullptr;                 // the schedule's output name: "kind<type>" when none
    };
    static std::string NameOf(const Kind& k) { return k.name ? k.name : "kind" + std::to_string(k.type); }
    void PrintsEachKind(const std::vector<Kind>& kinds) {
        std::vector<CReportSchedule> schedules;
        std::vector<const char*> answers;
        for (const Kind& k : kinds) {
            CReportSchedule s =
                DueSchedule(k.type, "Kind" + std::to_string(k.type), k.templateFile, NameOf(k));
            s.criteria.word4 = 101;  // the first mailbox
            s.criteria.word5 = 110;  // the last mailbox
            s.criteria.word1 = k.option1;
            s.criteria.word2 = k.byPort;
            schedules.push_back(s);
            answers.push_back("IDYES");
        }
        AnswerBoxes(answers);
        Document()->Schedules().SetReportSchedules(schedules);
        Document()->StartScheduler();
        ASSERT_TRUE(WaitFor(
            [&] {
                for (const Kind& k : kinds)
                    if (!Printed(NameOf(k))) return false;
                return true;
            },
            200000))
            << ::testing::PrintToString(BoxTexts());
        ASSERT_TRUE(WaitFor([] { return !radurad::SharedWorkRunning(); }, 10000));
        EXPECT_EQ(BoxTexts().size(), kinds.size()) << "no failure: " << ::testing::PrintToString(BoxTexts());
        for (const Kind& k : kinds) {
            SCOPED_TRACE(k.templateFile);
            const PrintedReport printed = *Printed(NameOf(k));
            EXPECT_GT(std::filesystem::file_size(Pdf(NameOf(k))), 1000u);
            for (const auto& [name, value] : k.header)
                EXPECT_EQ(printed.parameters.count(name) ? printed.parameters.at(name) : std::string("-"), value)
                    << name;
            EXPECT_TRUE(printed.pagesOpeningWithAFooter.empty())
                << "a group footer alone on page " << ::testing::PrintToString(printed.pagesOpeningWithAFooter);
            // The templates with a print date in their page footer.
            const std::string stem = std::filesystem::path(k.templateFile).stem().string();
            if (kDatedFooters.count(stem)) ExpectFooterDatesInOneForm(Pdf(NameOf(k)));
        }
    }
};

TEST_F(ReportPrintProgram, DueSchedulesPrintTheUnitsDataWithTheKindsTemplates) {
    AnswerBoxes({"IDYES", "IDYES"});
    Document()->Schedules().SetReportSchedules({DueSchedule(1, "Accounts", "call_account_mbx.rpt", "accounts"),
                                                DueSchedule(2, "Ports", "port_usage.rpt", "ports")});
    Document()->StartScheduler();
    ASSERT_TRUE(WaitFor([&] { return Printed("accounts") && Printed("ports"); }, 90000))
        << ::testing::PrintToString(BoxTexts());
    ASSERT_TRUE(WaitFor([] { return !radurad::SharedWorkRunning(); }, 10000));
    KeepFirstPage("call_account_mbx3.rpt", "TCallAccountReport");
    KeepFirstPage("port_usage3.rpt", "TPortUsageReport");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Print the scheduled report Accounts ?",
                                                    "Print the scheduled report Ports ?"}));

    // Every call the unit logged, with the number it dialled.
    const PrintedReport accounts = *Printed("accounts");
    std::multiset<std::string> dialled;
    for (uint32_t mailbox : unitsim::mailboxNumbers(kMailboxes))
        for (const unitsim::ReportCall& call : unitsim::sampleCalls(mailbox)) dialled.insert(call.dialled);
    const std::vector<std::string> printedDialled = accounts.Column("OutDialNo");
    EXPECT_EQ(std::multiset<std::string>(printedDialled.begin(), printedDialled.end()), dialled);
    EXPECT_GE(accounts.pages, 1);
    EXPECT_GT(std::filesystem::file_size(Pdf("accounts")), 1000u);

    // The 24 ports with the unit's counters.
    const PrintedReport ports = *Printed("ports");
    const unitsim::PortUsage usage = unitsim::samplePortUsage();
    std::vector<std::string> portNumbers, deliveries, connectTimes;
    for (size_t p = 0; p < usage.ports.size(); ++p) {
        portNumbers.push_back(std::to_string(p + 1));
        deliveries.push_back(std::to_string(usage.ports[p].deliveries));
    }
    EXPECT_EQ(ports.Column("PortNo"), portNumbers);
    EXPECT_EQ(ports.Column("ExtMsgDelCount"), deliveries);
    EXPECT_GT(std::filesystem::file_size(Pdf("ports")), 1000u);
}

// The mailbox information report: its rows are written through the table
// rows' connection inside the run's transaction, and its template reads
// thirteen tables.
TEST_F(ReportPrintProgram, TheMailboxInformationReportPrintsEveryMailbox) {
    AnswerBoxes({"IDYES"});
    Document()->Schedules().SetReportSchedules({DueSchedule(0, "Mailboxes", "mbx_info.rpt", "mailboxes")});
    Document()->StartScheduler();
    ASSERT_TRUE(WaitFor([&] { return Printed("mailboxes").has_value(); }, 90000))
        << ::testing::PrintToString(BoxTexts());
    ASSERT_TRUE(WaitFor([] { return !radurad::SharedWorkRunning(); }, 10000));
    // The refilled database holds the record's codes; the template names them.
    EXPECT_EQ(QueryReportDatabase("SELECT DISTINCT typeof(n.NotifType), typeof(n.PhoneMode), typeof(n.UseDevMode),"
                                  " typeof(w.MsgWaitLamp), typeof(m.CallTransfNoAnswTime) FROM TNotificationSettings n"
                                  " JOIN TMessageWaitingNotification w USING (MailboxNo) JOIN TMbxInfoReport m"
                                  " USING (MailboxNo)"),
              (DbRows{{"integer", "integer", "integer", "integer", "integer"}}));
    KeepFirstPage("mbx_info3.rpt", "TMbxInfoReport");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Print the scheduled report Mailboxes ?"});
    // One record a mailbox the unit reported, the listed ones among them.
    std::set<int> mailboxes;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(GetDatabasePath(kReportDatabaseFile).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_exec(
        db, "SELECT MailboxNo FROM TMbxInfoReport",
        [](void* p, int, char** v, char**) {
            static_cast<std::set<int>*>(p)->insert(v[0] ? std::atoi(v[0]) : -1);
            return 0;
        },
        &mailboxes, nullptr);
    sqlite3_close(db);
    for (uint32_t listed : unitsim::mailboxNumbers(kMailboxes))
        EXPECT_TRUE(mailboxes.count(static_cast<int>(listed))) << listed;
    EXPECT_EQ(Printed("mailboxes")->texts.size(), mailboxes.size());
    // Each mailbox of the unit has one distribution list with two members;
    // its three empty lists are not printed, as the preview leaves them out.
    EXPECT_EQ(QueryReportDatabase("SELECT COUNT(*), MIN(l.PersListName), MAX(l.PersListName), MIN(l.\"Order\"),"
                                  " MAX(l.\"Order\") FROM TPersonalDistributionList l WHERE l.MailboxNo = 101"),
              (DbRows{{"1", "Team", "Team", "1", "1"}}));
    EXPECT_EQ(QueryReportDatabase("SELECT COUNT(*) FROM TPersonalListMembers m JOIN TPersonalDistributionList l"
                                  " USING (IDPersDistrList) WHERE l.MailboxNo = 101"),
              (DbRows{{"2"}}));
    EXPECT_GT(std::filesystem::file_size(Pdf("mailboxes")), 1000u);

    // The printed pages hold the words the mailbox page shows, and the
    // notification schedule as a table: its headings on one line, each of
    // the three entries a row of its seven values.
    const std::string printed = PdfText(Pdf("mailboxes"));
    std::filesystem::copy_file(Pdf("mailboxes"), OutputFolder() + "/printed-mbx_info.pdf",
                               std::filesystem::copy_options::overwrite_existing);
    const QString text = QString::fromStdString(printed);
    const auto has = [&](const std::string& pattern) {
        return text.contains(QRegularExpression(QString::fromStdString(pattern), QRegularExpression::MultilineOption));
    };
    const std::string enable = text::GetSectionListItem("REPORTS.MailboxInformationReport.AutomaticLogin", "IDEnableDisable", 0);
    const std::string disable = text::GetSectionListItem("REPORTS.MailboxInformationReport.AutomaticLogin", "IDEnableDisable", 1);
    EXPECT_TRUE(has("Message waiting lamp :\\s+(" + enable + "|" + disable + ")$")) << printed.substr(0, 4000);
    EXPECT_FALSE(has("Message waiting lamp :\\s+\\d")) << printed.substr(0, 4000);
    const std::string systemDefault = text::GetSectionText("PARAMETERS.ENUM", "IDMbxNoAnswerTime_Enum1");
    EXPECT_TRUE(has("No answer time :\\s+(" + systemDefault + "|\\d+)$")) << printed.substr(0, 4000);
    EXPECT_FALSE(has("No answer time :\\s+0$")) << printed.substr(0, 4000);
    EXPECT_TRUE(has("Dial number\\s+.*Retries\\s+.*Use mode")) << printed.substr(0, 4000);
    // A row: its order, type, number, device, retries, two delays and use.
    const std::string words = "(" + text::GetSectionText("PARAMETERS.ENUM", "IDNotifType_Enum1") + "|" +
                              text::GetSectionText("PARAMETERS.ENUM", "IDNotifType_Enum2") + ")";
    const std::string device = "(" + text::GetSectionText("PARAMETERS.ENUM", "IDDeviceType_Enum1") + "|" +
                               text::GetSectionText("PARAMETERS.ENUM", "IDDeviceType_Enum2") + ")";
    EXPECT_TRUE(has("^\\s*1\\s+" + words + "\\s+.*" + device + "\\s+\\d+\\s+\\d+\\s+\\d+\\s+\\S.*$"))
        << printed.substr(0, 4000);
}

// A notification device used on a schedule prints its days by name, Monday
// first, each with the times of its frames; the e-mail schedule names its
// days alike.
TEST_F(ReportPrintProgram, TheMailboxInformationReportPrintsAScheduledDevicesDays) {
    // Mailbox 101's second device: Monday 08:30-17:15 and 18:00-20:30, the
    // other days not used; its e-mail is sent all Tuesday.
    unitsim::Bytes mailboxes = Unit().table(1).value_or(unitsim::Bytes());
    ASSERT_GE(mailboxes.size(), 1536u);
    ASSERT_EQ(mailboxes[0], 0x10) << "the first record is mailbox 101";
    uint8_t* entry = mailboxes.data() + 131 + 94;
    entry[34] = 2;
    for (int d = 0; d < 7; ++d) entry[38 + 4 * d] = entry[66 + 4 * d] = 255;
    const uint8_t frame1[] = {8, 30, 17, 15}, frame2[] = {18, 0, 20, 30};
    std::copy(std::begin(frame1), std::end(frame1), entry + 38 + 4);
    std::copy(std::begin(frame2), std::end(frame2), entry + 66 + 4);
    for (int d = 0; d < 7; ++d) mailboxes[785 + 4 * d] = 255;
    mailboxes[785 + 8] = 240;
    Unit().setTable(1, mailboxes);
    unitsim::installMailboxInfoReportData(Unit(), unitsim::mailboxNumbers(kMailboxes));

    AnswerBoxes({"IDYES"});
    Document()->Schedules().SetReportSchedules({DueSchedule(0, "Mailboxes", "mbx_info.rpt", "mailboxes")});
    Document()->StartScheduler();
    ASSERT_TRUE(WaitFor([&] { return Printed("mailboxes").has_value(); }, 90000))
        << ::testing::PrintToString(BoxTexts());
    ASSERT_TRUE(WaitFor([] { return !radurad::SharedWorkRunning(); }, 10000));
    const std::string printed = PdfText(Pdf("mailboxes"));
    // Mailbox 101's part: up to the next mailbox's heading.
    const QString whole = QString::fromStdString(printed);
    const qsizetype from = whole.indexOf(QRegularExpression("Mailbox\\s+101\\b"));
    ASSERT_GE(from, 0) << printed.substr(0, 2000);
    const qsizetype to = whole.indexOf(QRegularExpression("Mailbox\\s+102\\b"), from);
    const QString part = whole.mid(from, to < 0 ? -1 : to - from);
    const auto lines = [&](const std::string& pattern) {
        return part.count(QRegularExpression(QString::fromStdString(pattern), QRegularExpression::MultilineOption));
    };
    std::vector<std::string> days;
    for (int i = 0; i < 7; ++i) days.push_back(text::GetSectionWordItem("REPORTS", "IDShortWeekDays", i));
    EXPECT_EQ(lines("^\\s*" + days[0] + "\\s+8:30 AM\\s+5:15 PM\\s+6:00 PM\\s+8:30 PM\\s*$"), 1) << part.toStdString();
    for (size_t d = 1; d < 7; ++d)
        EXPECT_EQ(lines("^\\s*" + days[d] + "\\s*$"), 1) << days[d] << ": a day without frames\n" << part.toStdString();
    // The keys in their order, [3] to [9] and [0], as the list's entries.
    std::vector<std::string> keys;
    for (const QString& line : part.split('\n'))
        if (const auto m = QRegularExpression("^\\s*(\\[\\d\\])\\s").match(line); m.hasMatch())
            keys.push_back(m.captured(1).toStdString());
    EXPECT_EQ(keys, (std::vector<std::string>{"[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]", "[0]"}));
    // The list named with its number; the unit's empty lists (no name, no
    // members) are not printed.
    constexpr char kLists[] = "REPORTS.MailboxInformationReport.DistributionList";
    const std::string list = text::GetSectionTextWithoutLastWord(kLists, "IDListNo");
    EXPECT_GE(lines("^\\s*" + list + "\\s*1\\s+Team"), 1) << part.toStdString();
    EXPECT_EQ(lines("^\\s*" + list + "\\s*[234]\\b"), 0) << part.toStdString();
    // The e-mail schedule: Tuesday all day, the other days not used.
    constexpr char kEmail[] = "REPORTS.MailboxInformationReport.EmailOption";
    EXPECT_EQ(lines("^\\s*" + days[1] + "\\s+" + text::GetSectionText(kEmail, "IDAllDay") + "\\s*$"), 1)
        << part.toStdString();
    for (size_t d : {0, 2, 3, 4, 5, 6})
        EXPECT_EQ(lines("^\\s*" + days[d] + "\\s+" + text::GetSectionText(kEmail, "IDNotUse") + "\\s*$"), 1) << days[d];
}

TEST_F(ReportPrintProgram, AReportTheUnitRefusesPrintsNothing) {
    m_reports->with([](unitsim::ReportsState& st) { st.refused.insert(unitsim::kPortUsageReport); });
    AnswerBoxes({"IDYES", "IDOK"});
    Document()->Schedules().SetReportSchedules({DueSchedule(2, "Ports", "port_usage.rpt", "ports")});
    Document()->StartScheduler();
    ASSERT_TRUE(WaitFor([&] { return BoxTexts().size() >= 2; }, 60000)) << ::testing::PrintToString(BoxTexts());
    ASSERT_TRUE(WaitFor([] { return !radurad::SharedWorkRunning(); }, 10000));
    const std::vector<std::string> texts = BoxTexts();
    EXPECT_EQ(texts[0], "Print the scheduled report Ports ?");
    EXPECT_EQ(texts[1], "The report data cannot be read from the unit.");
    EXPECT_FALSE(Printed("ports"));
    EXPECT_FALSE(std::filesystem::exists(Pdf("ports")));
}

// The kinds with a mailbox range print it in their header; the message
// status report prints its mailboxes, with their new and saved messages
// counted in the report database.
TEST_F(ReportPrintProgram, TheMailboxKindsPrintTheirRangeAndTheMessageCounts) {
    const std::map<std::string, std::string> range = {{"P_SMailbox", "101"}, {"P_EMailbox", "110"}};
    // Dialled numbers of ten digits and more are long-distance calls.
    SetReportAdminSource([] {
        ReportAdminValues admin;
        admin.longDistanceLength = 10;
        return admin;
    });
    struct AdminBack {
        ~AdminBack() { SetReportAdminSource(nullptr); }
    } adminBack;
    PrintsEachKind({{0, "mbx_info.rpt", range},
                    {1, "call_account_mbx.rpt", range},
                    {4, "mbx_usage.rpt", range},
                    {8, "msg_status.rpt", range},
                    {9, "subs_setup.rpt", range},
                    {10, "security_info.rpt", {{"Mailbox_Start", "101"}, {"Mailbox_Stop", "110"}}}});
    if (HasFailure()) return;
    // The kinds that show their range print it in their header.
    const std::string to = radurad::TS("REPORTS", "IDTo4");
    for (const char* kind : {"kind8", "kind9", "kind10"}) {
        const QString text = QString::fromStdString(PdfText(Pdf(kind)));
        EXPECT_TRUE(text.contains(QRegularExpression("101\\s+" + QString::fromStdString(to) + "\\s+110")))
            << kind << "\n" << text.toStdString();
    }
    PrintedReport accounts = *Printed("kind1");
    EXPECT_FALSE(accounts.parameters["P_SDate"].empty()) << "the date of the unit's data";
    // The Type column says local or long distance in words, and each
    // mailbox's footer counts its local and its long-distance calls.
    {
        const std::string local = radurad::TS("REPORTS.CallAccountReport", "IDCallTypeLocal");
        const std::string distant = radurad::TS("REPORTS.CallAccountReport", "IDCallTypeLong");
        const std::string text = PdfText(Pdf("kind1"));
        const auto occurrences = [&](const std::string& word) {
            return static_cast<int>(
                QString::fromStdString(text).count(QRegularExpression("\\b" + QRegularExpression::escape(
                                                                                  QString::fromStdString(word)) +
                                                                     "\\b")));
        };
        const auto footerCounts = [&](const std::string& label) {
            std::vector<std::string> counts;
            const QRegularExpression line(QRegularExpression::escape(QString::fromStdString(label)) + "\\s+(\\d+)");
            for (auto it = line.globalMatch(QString::fromStdString(text)); it.hasNext();)
                counts.push_back(it.next().captured(1).toStdString());
            return counts;
        };
        const auto perMailbox = [&](int type) {
            std::vector<std::string> counts;
            for (const auto& row : QueryReportDatabase(
                     "SELECT (SELECT COUNT(*) FROM TCallAccountReport c WHERE c.Mailbox_No = m.Mailbox_No AND"
                     " c.CallType = " + std::to_string(type) + " AND c.Date IS NOT NULL)"
                     " FROM (SELECT DISTINCT Mailbox_No FROM TCallAccountReport) m ORDER BY Mailbox_No"))
                counts.push_back(row[0]);
            return counts;
        };
        const DbRows kinds = QueryReportDatabase(
            "SELECT SUM(CallType = 0), SUM(CallType = 1) FROM TCallAccountReport WHERE Date IS NOT NULL");
        ASSERT_EQ(kinds.size(), 1u);
        EXPECT_GT(std::stoi(kinds[0][0]), 0) << "the unit's data have local calls";
        EXPECT_GT(std::stoi(kinds[0][1]), 0) << "and long-distance calls";
        const std::string localLabel = radurad::TS("REPORTS.CallAccountReport", "IDTotalLocal");
        const std::string longLabel = radurad::TS("REPORTS.CallAccountReport", "IDTotalLong");
        EXPECT_EQ(footerCounts(localLabel), perMailbox(0)) << text;
        EXPECT_EQ(footerCounts(longLabel), perMailbox(1)) << text;
        // The words stand in the call lines (the footers' labels aside).
        EXPECT_EQ(occurrences(local) - static_cast<int>(footerCounts(localLabel).size()), std::stoi(kinds[0][0]))
            << text;
        EXPECT_EQ(occurrences(distant), std::stoi(kinds[0][1])) << text;
    }
    // The message status report: one record a mailbox, with its counts in
    // the report database.
    const PrintedReport messages = *Printed("kind8");
    std::vector<std::string> printedMailboxes = messages.Column("MailboxNo");
    std::vector<std::string> expected;
    for (uint32_t m : unitsim::mailboxNumbers(kMailboxes)) expected.push_back(std::to_string(m));
    EXPECT_EQ(printedMailboxes, expected);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(GetDatabasePath(kReportDatabaseFile).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    std::map<std::string, std::string> counts;
    sqlite3_exec(
        db, "SELECT MailboxNo, NewMsgTotal || '/' || SavedMsgTotal FROM VMessageStatus",
        [](void* p, int, char** v, char**) {
            (*static_cast<std::map<std::string, std::string>*>(p))[v[0] ? v[0] : ""] = v[1] ? v[1] : "";
            return 0;
        },
        &counts, nullptr);
    sqlite3_close(db);
    for (uint32_t m : unitsim::mailboxNumbers(kMailboxes)) {
        const unitsim::StatusMailbox sample = unitsim::sampleStatus(m);
        EXPECT_EQ(counts[std::to_string(m)],
                  std::to_string(sample.newMessages.size()) + "/" + std::to_string(sample.savedMessages.size()))
            << m;
    }

    // The tables the runs filled hold the records the unit reported.
    DbRows calls, subscribers, security;
    for (uint32_t m : unitsim::mailboxNumbers(kMailboxes)) {
        for (const unitsim::ReportCall& c : unitsim::sampleCalls(m))
            calls.push_back({std::to_string(m), std::to_string(c.port + 1), std::to_string(c.kind),
                             std::to_string(c.connectTime), c.dialled});
        const unitsim::SubscriberStatus sub = unitsim::sampleSubscriber(m);
        subscribers.push_back({std::to_string(m), sub.lastName, std::to_string(sub.greetings[0]),
                               std::to_string(sub.greetings[7]), std::to_string(sub.passwordChanged),
                               sub.lastAccess[1] ? "dated" : "NULL"});
        const unitsim::SecurityInfo sec = unitsim::sampleSecurity(m);
        security.push_back({std::to_string(m), std::to_string(sec.accessTotal), std::to_string(sec.noLogin),
                            std::to_string(sec.passwordFailures), sec.lastAccess[1] ? "dated" : "NULL", "dated"});
    }
    // Mailbox usage: one row a mailbox with its capacity from the class of
    // service the console holds for it, and its dated accesses.
    DbRows usage;
    size_t accesses = 0;
    for (uint32_t m : unitsim::mailboxNumbers(kMailboxes)) {
        const unitsim::UsageMailbox u = unitsim::sampleUsage(m);
        usage.push_back({std::to_string(m), u.lastName, std::to_string(u.useSeconds), std::to_string(u.newCount),
                         std::to_string(u.accessTotal)});
        for (const unitsim::UsageAccess& a : u.accesses) accesses += a.time[0] && a.time[1] && a.time[2] ? 1 : 0;
    }
    EXPECT_EQ(QueryReportDatabase("SELECT MailboxNo, OwnerLastName, MbxUseSec, NewMsgCount, SubsAcsTotal"
                                  " FROM TMbxUsageReport ORDER BY rowid"),
              usage);
    EXPECT_EQ(QueryReportDatabase("SELECT COUNT(*) FROM TSubsAccessInfo"), (DbRows{{std::to_string(accesses)}}));
    std::sort(calls.begin(), calls.end());
    DbRows printedCalls = QueryReportDatabase(
        "SELECT Mailbox_No, Port, Kind, ConnectTime, OutDialNo FROM TCallAccountReport");
    std::sort(printedCalls.begin(), printedCalls.end());
    EXPECT_EQ(printedCalls, calls);
    EXPECT_EQ(QueryReportDatabase("SELECT MailboxNo, OwnerLastName, PersNoAnswerGreeting, PersTemporaryGreeting,"
                                  " PasswdChangeFlag, CASE WHEN LastSubscriberAccessDate IS NULL THEN 'NULL'"
                                  " ELSE 'dated' END FROM TSubscriberStatusReport ORDER BY rowid"),
              subscribers);
    EXPECT_EQ(QueryReportDatabase("SELECT MailboxNo, SubscriberAccessTotal, NoLogin, NoPassFailNum,"
                                  " CASE WHEN AccessLastDate IS NULL THEN 'NULL' ELSE 'dated' END,"
                                  " CASE WHEN PassChangeLastDate IS NULL THEN 'NULL' ELSE 'dated' END"
                                  " FROM TSecurityInfoReport ORDER BY rowid"),
              security);
}

// The other kinds: each prints; the dated ones carry the date of the unit's
// data after their "From".
TEST_F(ReportPrintProgram, TheOtherKindsPrintWithTheDateOfTheirData) {
    PrintsEachKind({{2, "port_usage.rpt", {}},
                    {3, "hdd_usage.rpt", {}},
                    {5, "fax_call.rpt", {}},
                    {6, "call_handling.rpt", {}},
                    {7, "custom_service.rpt", {}},
                    {11, "h_statistics.rpt", {}},
                    {12, "email.rpt", {}}});
    if (HasFailure()) return;
    for (uint8_t type : {2, 3}) {
        PrintedReport printed = *Printed("kind" + std::to_string(type));
        EXPECT_FALSE(printed.parameters["P_SDate"].empty()) << int(type);
    }
    // The hourly statistics and the e-mail report print the date of their
    // data after their "From".
    const struct {
        const char* printer;
        const char* parameter;
    } dated[] = {{"kind11", "Records_From"}, {"kind12", "From_Date"}};
    for (const auto& d : dated) {
        const std::string date = Printed(d.printer)->parameters[d.parameter];
        EXPECT_FALSE(date.empty()) << d.parameter;
        const QString text = QString::fromStdString(PdfText(Pdf(d.printer)));
        const QString from = QString::fromStdString(radurad::TS("REPORTS", "IDFrom"));
        EXPECT_TRUE(text.contains(QRegularExpression(QRegularExpression::escape(from) + "\\s+" +
                                                     QRegularExpression::escape(QString::fromStdString(date)))))
            << d.parameter << " " << date << "\n" << text.toStdString();
    }
    PrintedReport ports = *Printed("kind2");
    EXPECT_EQ(ports.parameters["StrFrom"], radurad::TS("REPORTS", "IDFrom"));

    // The disk usage report's message totals, each on the line of its label.
    {
        const unitsim::DiskUsage totals = unitsim::sampleDiskUsage();
        const std::string disk = PdfText(Pdf("kind3"));
        std::filesystem::copy_file(Pdf("kind3"), OutputFolder() + "/printed-hdd_usage.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
        const std::pair<const char*, uint32_t> lines[] = {{"Total New Message", totals.totalNew},
                                                          {"Total Copy Message", totals.totalCopied},
                                                          {"Total Delete Message", totals.totalDeleted},
                                                          {"Total Expired Message", totals.totalExpired}};
        for (const auto& [label, figure] : lines)
            EXPECT_TRUE(QString::fromStdString(disk).contains(QRegularExpression(
                QString("^\\s*%1\\s+%2\\s*$").arg(label).arg(figure), QRegularExpression::MultilineOption)))
                << label << " " << figure << "\n" << disk;
    }

    // The tables the runs filled hold what the unit reported.
    const unitsim::PortUsage usage = unitsim::samplePortUsage();
    DbRows portRows;
    for (size_t p = 0; p < usage.ports.size(); ++p)
        portRows.push_back({std::to_string(p + 1), std::to_string(usage.ports[p].deliveries),
                            std::to_string(usage.ports[p].notifications), std::to_string(usage.ports[p].recordings),
                            std::to_string(usage.ports[p].connectTime)});
    EXPECT_EQ(QueryReportDatabase("SELECT PortNo, ExtMsgDelCount, MsgDevNotifCount, RecCount, ConnectTime"
                                  " FROM TPortUsageReport ORDER BY PortNo"),
              portRows);
    const unitsim::DiskUsage disk = unitsim::sampleDiskUsage();
    DbRows diskRows;
    for (size_t d = 0; d < 2; ++d) {
        auto drive = [](uint32_t v) { return std::to_string(v == unitsim::kNoDriveValue ? 0 : static_cast<int32_t>(v)); };
        diskRows.push_back({std::to_string(d + 1), drive(disk.available[d]), drive(disk.used[d]),
                            std::to_string(disk.totalNew), std::to_string(disk.totalDeleted)});
    }
    EXPECT_EQ(QueryReportDatabase("SELECT DriveIndex, Availability, Used, TotalNewMsg, TotalDelMsg"
                                  " FROM THddUsageReport ORDER BY DriveIndex"),
              diskRows);
    DbRows faxRows;
    for (const unitsim::FaxCall& f : unitsim::sampleFaxCalls())
        faxRows.push_back({std::to_string(f.port + 1), std::to_string(f.receiveStatus),
                           std::to_string(f.notificationStatus)});
    EXPECT_EQ(QueryReportDatabase("SELECT PortNo, RecvStatus, NotifStatus FROM TFaxCallReport ORDER BY rowid"),
              faxRows);
    // The counters at bytes 8 and 104 of the unit's block.
    const std::array<uint32_t, 25> handling = unitsim::sampleCallHandling();
    EXPECT_EQ(QueryReportDatabase("SELECT CallerDialedGreet, Discn FROM TCallHandlingStatisticsReport"),
              (DbRows{{std::to_string(handling[0]), std::to_string(handling[24])}}));
    EXPECT_EQ(QueryReportDatabase("SELECT COUNT(*) FROM TCustomServiceReport"), (DbRows{{"100"}}));
    const size_t hourly = unitsim::sampleHourly().size();
    EXPECT_EQ(QueryReportDatabase("SELECT (SELECT COUNT(*) FROM THourlyStatisticsReport),"
                                  " (SELECT COUNT(*) FROM TPortHourlyStatistics)"),
              (DbRows{{std::to_string(hourly), std::to_string(24 * hourly)}}));
    DbRows emails;
    for (const unitsim::EmailSent& e : unitsim::sampleEmails(unitsim::mailboxNumbers(kMailboxes)))
        emails.push_back({std::to_string(e.mailbox), std::to_string(e.status), e.address});
    EXPECT_EQ(QueryReportDatabase("SELECT MailboxNo, MsgStatus, EmailAddress FROM TEmailInfoReport ORDER BY rowid"),
              emails);
}

// The mailbox assignment, class-of-service assignment and system service
// reports print through their own templates: the first two with the rows the
// unit reported, the third (which has no data) as its page alone.
// A print of each kind holds the words its shown report holds: the
// translations of the kind's labels, each line of them as the template
// breaks it, and the word parameters the shown report sets, in the language
// open; the disk usage report its title and, when asked for, its graph.
TEST_F(ReportPrintProgram, EachKindPrintsTheLabelsAndWordsItsPreviewShows) {
    using reports::QueuedParameter;
    using reports::ReportLabelEntry;
    reports::CReportOutputOptions graph;
    graph.flags |= reports::CReportOutputOptions::kKindOption;
    reports::CReportOutputOptions byPortGraph = graph;
    byPortGraph.flags |= reports::CReportOutputOptions::kByPort;
    const struct {
        uint8_t type;
        const char* templateFile;
        const ReportLabelEntry* labels;
        std::vector<QueuedParameter> words;
        uint32_t byPort = 0;
        const char* name = nullptr;
    } kinds[] = {
        {1, "call_account_mbx.rpt", reports::KindLabelEntries(reports::CallAccountMbxLabels()),
         reports::CallAccountTextParameters(graph)},
        {1, "call_account_port.rpt", reports::KindLabelEntries(reports::CallAccountPortLabels()),
         reports::CallAccountTextParameters(byPortGraph), 1, "kind1port"},
        {2, "port_usage.rpt", reports::KindLabelEntries(reports::PortUsageLabels()),
         reports::PortUsageTextParameters(graph)},
        {3, "hdd_usage.rpt", reports::KindLabelEntries(reports::HddUsageLabels()),
         reports::HddUsageTextParameters(graph)},
        {4, "mbx_usage.rpt", reports::kMailboxUsageLabels, reports::MailboxUsageTextParameters(graph)},
        {5, "fax_call.rpt", reports::kFaxCallLabels, reports::FaxCallTextParameters()},
        {6, "call_handling.rpt", reports::kCallHandlingLabels, reports::CallHandlingTextParameters(graph)},
        {7, "custom_service.rpt", reports::CustomServiceLabels(), reports::CustomServiceTextParameters()},
        {8, "msg_status.rpt", reports::kMessageStatusLabels, reports::MessageStatusTextParameters()},
        {9, "subs_setup.rpt", reports::kSubscriberSetupLabels, reports::SubscriberSetupTextParameters()},
        {10, "security_info.rpt", reports::kSecurityInfoLabels, reports::SecurityInfoTextParameters()},
        {11, "h_statistics.rpt", reports::kHourlyStatisticsLabels, reports::HourlyStatisticsTextParameters()},
        {12, "email.rpt", reports::KindLabelEntries(reports::EmailLabels()), reports::EmailTextParameters()},
    };
    // Labels no print of these data shows as text, nor does the preview: a
    // suppressed column's heading, the legends the charts draw, and the notes
    // of a chart or a table without data.
    const std::set<std::string> unprinted = {"IDConnPercent1", "IDLegendMsg", "IDLegendItvw", "IDLegendGroup",
                                             "IDLegendAfwd",   "IDNoData1",   "IDNoCustServ", "IDNoMbx"};
    std::vector<Kind> schedules;
    for (const auto& k : kinds) schedules.push_back({k.type, k.templateFile, {}, 1, k.byPort, k.name});
    PrintsEachKind(schedules);
    if (HasFailure()) return;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.templateFile);
        const std::string name = k.name ? k.name : "kind" + std::to_string(k.type);
        const std::string pdf = Pdf(name);
        const QString text = QString::fromStdString(PdfText(pdf));
        const PrintedReport printed = *Printed(name);
        for (const ReportLabelEntry* e = k.labels; e->text; ++e) {
            if (reports::IsLabelMarker(e->text) || !e->key || e->hookCode != 0 || unprinted.count(e->key)) continue;
            const std::string shown =
                reports::WrapLikeTemplate(e->text, text::GetSectionText(e->section, e->key));
            for (const QString& line : QString::fromStdString(shown).split('\r', Qt::SkipEmptyParts))
                EXPECT_TRUE(text.contains(line.trimmed())) << e->key << ": " << line.toStdString() << "\n"
                                                           << text.toStdString();
        }
        for (const QueuedParameter& p : k.words) {
            std::string wanted;
            if (const bool* b = std::get_if<bool>(&p.value)) wanted = *b ? "True" : "False";
            if (const std::string* w = std::get_if<std::string>(&p.value)) wanted = *w;
            EXPECT_EQ(printed.parameters.count(p.name) ? printed.parameters.at(p.name) : std::string("-"), wanted)
                << p.name;
        }
    }
    // The disk usage report: its title, and the graph's legend beside the graph.
    const QString disk = QString::fromStdString(PdfText(Pdf("kind3")));
    EXPECT_TRUE(disk.contains(QString::fromStdString(
        text::GetSectionText("MESSAGEBOX", "IDNewMessageTabReportClearPage02"))))
        << disk.toStdString();
    EXPECT_TRUE(disk.contains(QString::fromStdString(text::GetSectionText("REPORTS.HddUsageReport", "IDLegendUsed"))))
        << disk.toStdString();
    std::filesystem::copy_file(Pdf("kind3"), OutputFolder() + "/printed-hdd_usage-graph.pdf",
                               std::filesystem::copy_options::overwrite_existing);
}

TEST_F(ReportPrintProgram, TheAssignmentAndSystemServiceReportsPrintTheUnitsRows) {
    PrintsEachKind({{13, "mbx_assign.rpt", {}}, {14, "cos_assign.rpt", {}}, {15, "sys_service.rpt", {}}});
    if (HasFailure()) return;
    KeepFirstPage("mbx_assign3.rpt", "TMbxAssignReport");
    KeepFirstPage("cos_assign3.rpt", "TCOSAssignReport");

    // One line a mailbox with what the unit holds for it.
    const std::string assignments = PdfText(Pdf("kind13"));
    EXPECT_NE(assignments.find("Mailbox Assignment Report"), std::string::npos) << assignments;
    for (uint32_t m : unitsim::mailboxNumbers(kMailboxes)) {
        const std::string line = std::to_string(m) + R"(\s+5)" + std::to_string(m) + R"(\s+Owner)" +
                                 std::to_string(m) + R"(\s+Last)" + std::to_string(m) + R"(\s+)" +
                                 std::to_string(m % 4 + 1) + R"(\s+0\s+0\s+Tel\s+Bep\s+-)";
        EXPECT_TRUE(QString::fromStdString(assignments).contains(QRegularExpression(QString::fromStdString(line))))
            << line << "\n" << assignments;
    }
    EXPECT_EQ(Printed("kind13")->texts.size(), kMailboxes.size());
    // The printed file is named as an exported one: its title and creator.
    {
        QProcess info;
        info.start("pdfinfo", {QString::fromStdString(Pdf("kind13"))});
        ASSERT_TRUE(info.waitForFinished(60000));
        const QString shown = QString::fromUtf8(info.readAllStandardOutput());
        EXPECT_TRUE(shown.contains(QRegularExpression("^Title: +mbx_assign", QRegularExpression::MultilineOption)))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(QRegularExpression("^Creator: +Report engine$", QRegularExpression::MultilineOption)))
            << shown.toStdString();
    }

    // The unit's 64 classes of service, each under its number and name.
    const std::string classes = PdfText(Pdf("kind14"));
    EXPECT_EQ(Printed("kind14")->texts.size(), 64u);
    const std::vector<std::string> names = ClassNames(m_unit->table(2).value_or(unitsim::Bytes()));
    ASSERT_EQ(names.size(), 64u);
    EXPECT_EQ(names[0], "Staff");
    for (size_t n = 0; n < names.size(); ++n) {
        const std::string line = R"(Class of service\s+)" + std::to_string(n + 1) + R"(\s+)" +
                                 QRegularExpression::escape(QString::fromStdString(names[n])).toStdString();
        EXPECT_TRUE(QString::fromStdString(classes).contains(QRegularExpression(QString::fromStdString(line))))
            << line;
    }

    const std::string service = PdfText(Pdf("kind15"));
    EXPECT_NE(service.find("System Service Report"), std::string::npos) << service;
}

// A print that fails says so once, in a box on the window's thread, and
// leaves a line in the communication log: a template that is not there, a
// printer that refuses the print.
TEST_F(ReportPrintProgram, EveryFailedPrintIsToldAndLogged) {
    COstrellConfig::WriteProfileInt("Settings", "EnableLog", 1);
    const bool logOpened = g_log.IsOpen() || g_log.Open() == 1;
    ASSERT_TRUE(logOpened);
    // The unit cannot give its mailboxes, which the usage report's rows need.
    m_unit->eraseTable(1);
    AnswerBoxes({"IDYES", "IDOK", "IDYES", "IDOK", "IDYES", "IDOK", "IDOK"});
    Document()->Schedules().SetReportSchedules({DueSchedule(2, "Missing", "no_such_report.rpt", "ports"),
                                                DueSchedule(3, "Disks", "hdd_usage.rpt", "refusing"),
                                                DueSchedule(4, "Usage", "mbx_usage.rpt", "usage")});
    Document()->StartScheduler();
    ASSERT_TRUE(WaitFor([&] { return BoxTexts().size() >= 7; }, 90000)) << ::testing::PrintToString(BoxTexts());
    ASSERT_TRUE(WaitFor([] { return !radurad::SharedWorkRunning(); }, 10000));
    const std::vector<std::string> texts = BoxTexts();
    auto told = [&](const std::string& part) {
        return std::count_if(texts.begin(), texts.end(),
                             [&](const std::string& t) { return t.find(part) != std::string::npos; });
    };
    EXPECT_EQ(told("no_such_report"), 1) << ::testing::PrintToString(texts);
    EXPECT_EQ(told("The scheduled report Disks was not printed on the printer refusing."), 1)
        << ::testing::PrintToString(texts);
    EXPECT_EQ(told(radurad::TS("REPORTS.Errors", "IDErrorReportRead")), 1) << ::testing::PrintToString(texts);
    EXPECT_FALSE(Printed("ports"));
    EXPECT_FALSE(Printed("refusing"));
    EXPECT_FALSE(Printed("usage")) << "no report of mailboxes the console could not read";
    // The log holds both.
    const std::string logPath = g_log.GetFilePath();
    g_log.Close();
    const std::string log = testsupport::ReadFileText(logPath);
    EXPECT_NE(log.find("*** Scheduled report: "), std::string::npos);
    EXPECT_NE(log.find("no_such_report"), std::string::npos);
    EXPECT_NE(log.find("was not printed on the printer refusing."), std::string::npos);
}

}  // namespace
