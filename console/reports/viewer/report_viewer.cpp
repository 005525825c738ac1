/*
 * Runs the preview of one report: it gets the report, points its tables at the report database,
 * and carries commands, clicks and timers from the window to the view control and the view's
 * events back to the window. A report is put in place first (OpenReport or TakeReport), then bound
 * and given its parameters and order, and SetupViewer hands it to the view last. The view makes
 * pages on a worker thread, so code that needs the report or finished pages waits in Gate() or
 * gives up when Busy(). Tabs and group-tree flags run parallel to the views: index i belongs to
 * view number i + 1.
 */
#include "console/reports/viewer/report_viewer.h"

#include "console/reports/kinds/custom_data.h"
#include "console/reports/kinds/mbxinfo_binding.h"
#include "console/reports/kinds/mbxinfo_sources.h"
#include "console/reports/report_database.h"
#include "console/document/error_object.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/document/paths.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "outside/reportengine/report_engine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace reports {

namespace {

// Guards g_export: the setter and the getter below both take it, and nothing else here touches the
// routine directly.
std::mutex g_exportLock;
ReportExportRoutine g_export;

// What each table of the kinds' templates reads in the report database, by
// the template's table name (and, where the name is not unique among the
// templates, the name of the main report's first table): a table, or a view
// giving the template's field names.
struct TemplateSource {
    // Compared without regard to case, see SameName.
    const char* templateTable;
    const char* source;
    const char* mainTable = nullptr;  // null: any report
};
// KnownSource takes the first row that fits, so a repeated name needs its mainTable. "Keys" reads
// VKeypadOperation under "Services" and TPersonalCustomService under "Mbx". "Days" has a row for
// "Services" only; under "Mbx" it finds none, and BindKnownTables then gives it the week days.
constexpr TemplateSource kTemplateSources[] = {
    {"CallAccount", "TCallAccountReport"},
    {"PortUsage", "TPortUsageReport"},
    {"HddUsage", "THddUsageReport"},
    {"FaxCall", "VFaxCall"},
    {"CallHandling", "VCallHandling"},
    {"SubscriberStatus", "VSubscriberStatus"},
    {"SecurityInfo", "VSecurityInfo"},
    {"EmailInfo", "VEmailInfo"},
    {"HourlyLog", "THourlyStatisticsReport"},
    {"PortHourly", "TPortHourlyStatistics"},
    {"MbxUsage", "VMbxUsage"},
    {"SubsAccess", "VSubsAccess"},
    {"Mailboxes", "VMessageStatus"},
    {"Messages", "VMsgStatusInfo", "Mailboxes"},
    {"Services", "TCustomServiceReport"},
    {"Keys", "VKeypadOperation", "Services"},
    {"Days", "TCustom_DayControl", "Services"},
    {"Times", "TCustom_TimeControl", "Services"},
    {"Dates", "TCustom_DateControl", "Services"},
    {"Passwords", "TCustom_PasswordControl", "Services"},
    {"Mbx", "VMbxInfo"},
    {"Lists", "TPersonalDistributionList", "Mbx"},
    {"Members", "TPersonalListMembers", "Mbx"},
    {"Transfer", "TCallTransferStatus", "Mbx"},
    {"Keys", "TPersonalCustomService", "Mbx"},
    {"NoAnswer", "TIncompleteHandlingFlag", "Mbx"},
    {"MsgWaiting", "TMessageWaitingNotification", "Mbx"},
    {"Email", "TEmailScheduleTFrame", "Mbx"},
    {"Notif", "TNotificationSettings", "Mbx"},
    {"Schedule", "TNotificationTimeSchedule", "Mbx"},
    {"Busy", "TIncompleteCallHandlingBusy", "Mbx"},
    {"Greeting", "TPersonalGreeting", "Mbx"},
};

// The week days among the mailbox information report's tables.
constexpr size_t kWeekDaysSource = 0;

// The lengths are compared first because std::equal reads a.size() characters from b and would run
// past the end of a shorter name. The casts to unsigned char are needed because std::tolower is
// undefined for negative char values.
bool SameName(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Returns one of the literals of kTemplateSources, so the pointer stays valid for the whole run;
// null means no row fits and the caller chooses what to do.
const char* KnownSource(const std::string& templateTable, const std::string& mainTable) {
    for (const TemplateSource& s : kTemplateSources)
        if (SameName(templateTable, s.templateTable) && (!s.mainTable || SameName(mainTable, s.mainTable)))
            return s.source;
    return nullptr;
}

// Binds the tables of a report (or subreport) that have a known source; the
// first table of the main report is bound by the caller. The custom service
// report's kind summary and the mailbox information report's week days are
// no database tables: their rows are texts, which need no data of the unit.
void BindKnownTables(reng::Report& report, const std::string& mainTable, const std::string& databasePath,
                     int firstTable) {
    reng::Database& database = report.GetDatabase();
    // Tables are numbered from 1 and the last number is TableCount() itself. The main report
    // starts at 2, because its first table is already bound; a subreport starts at 1.
    for (int i = firstTable; i <= database.TableCount(); ++i) {
        reng::Table& table = database.GetTable(i);
        // The try stands inside the loop so that one table that cannot be bound does not keep the
        // following ones from being bound.
        try {
            if (const char* source = KnownSource(table.Name(), mainTable))
                table.BindSqliteTable(databasePath, source);
            else if (SameName(table.Name(), "Summary") && SameName(mainTable, "Services"))
                table.SetDataSource(std::make_shared<CellTableSource>(std::make_shared<const CustomServiceSource>(
                    CustomServiceSource::kSummary, std::span<const uint8_t>{},
                    std::make_shared<const CustomServiceGroups>())));
            else if (SameName(table.Name(), "Days") && SameName(mainTable, "Mbx"))
                table.SetDataSource(std::make_shared<CellTableSource>(std::shared_ptr<const MbxInfoSource>(
                    std::move(BuildMailboxInfoSources(std::span<const uint8_t>{})[kWeekDaysSource]))));
        } catch (const reng::EngineError&) {
            // Left unbound: formatting the report names the table.
        }
    }
}

}  // namespace

// A flag other than 0 picks the "DataBase" folder, 0 picks "Reports". The folder is created when
// missing; an error in doing so is not reported here and shows only when the path is used. A null
// file name gives the folder with a closing slash.
std::string GetReportFolderPath(const char* fileName, int flag) {
    const std::string folder = radurad::GetProgramFilePath(flag ? "DataBase" : "Reports");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder + "/" + (fileName ? fileName : "");
}

// An empty routine switches exporting off: the export command then does nothing.
void SetReportExportRoutine(ReportExportRoutine routine) {
    std::lock_guard lock(g_exportLock);
    g_export = std::move(routine);
}

// The table's own name serves as the main table's name too, since this is asked for a main
// report's first table. "Mailboxes" thus gives VMessageStatus, while "Messages", whose row wants
// "Mailboxes" as main table, falls back to boundTable.
std::string ReportTableSourceOf(const std::string& templateTable, const std::string& boundTable) {
    const char* source = KnownSource(templateTable, templateTable);
    return source ? source : boundTable;
}

// Hands out a copy, so the caller runs the routine without holding the lock and a later
// SetReportExportRoutine does not disturb it.
ReportExportRoutine GetReportExportRoutine() {
    std::lock_guard lock(g_exportLock);
    return g_export;
}

// The view tabs' side: the window's tab control, the report view's views.
class CReportViewerDlg::TabHost : public ViewTabHost {
public:
    explicit TabHost(CReportViewerDlg& owner) : m_owner(owner) {}
    // The window exists only between SetupViewer and OnDestroy; outside that time there are no
    // tabs, and the calls below do nothing.
    int TabCount() const override { return m_owner.m_window ? m_owner.m_window->TabCount() : 0; }
    void InsertTab(int index, const std::string& title) override {
        if (!m_owner.m_window) return;
        m_owner.m_window->InsertTab(index, title);
    }
    void SelectTab(int index) override {
        if (m_owner.m_window) m_owner.m_window->SelectTab(index);
    }
    int ViewCount() const override { return m_owner.m_view ? m_owner.m_view->ViewCount() : 0; }
    // Gives the sub-report name that GetViewName fills in, not the view name it returns; without a
    // view the result is empty.
    std::string ViewName() const override {
        std::string subReport;
        if (m_owner.m_view) m_owner.m_view->GetViewName(subReport);
        return subReport;
    }

private:
    // The dialog owns this host, so the reference holds as long as the host does.
    CReportViewerDlg& m_owner;
};

// The tab host must exist before m_tabs, which is built on it. The host only stores the reference
// to the dialog here and does not use the half-built object.
CReportViewerDlg::CReportViewerDlg(radurad::MessageBoxService* boxes, CReportViewControl::Post post)
    : m_boxes(boxes),
      m_databaseFileName(kReportDatabaseFile),
      m_view(std::make_unique<CReportViewControl>(std::move(post))),
      m_tabHost(std::make_unique<TabHost>(*this)),
      m_tabs(*m_tabHost) {
    m_view->SetEvents(this);
}

CReportViewerDlg::~CReportViewerDlg() {
    // The view's worker stops before the report goes.
    m_view.reset();
    // m_view is already null here, which is why Release tests it.
    Release();
}

// Lets go in the order of use: first the view, which may be making pages from the report, then the
// report, then the application that opened it. Calling it with nothing open does no harm.
void CReportViewerDlg::Release() {
    if (m_view) m_view->SetReportSource(nullptr);
    m_report.reset();
    m_application.reset();
}

// ---------------------------------------------------------------- the renderer binding

int CReportViewerDlg::OpenReport(const std::string& path) {
    // The previous report goes first, so a failed open leaves no report rather than the old one.
    Release();
    try {
        m_application = std::make_shared<reng::Application>();
        m_report = m_application->OpenReport(path);
    } catch (const reng::EngineError& e) {
        ShowComError(e.what());
        // The application may already exist when opening fails; this drops it too.
        Release();
        return 0;
    }
    // An open that yields no report without an exception also counts as failed, but shows no
    // message.
    if (!m_report) {
        Release();
        return 0;
    }
    return 1;
}

// For a report opened elsewhere: m_application stays null, since Release has just cleared it.
void CReportViewerDlg::TakeReport(std::shared_ptr<reng::Report> report) {
    Release();
    m_report = std::move(report);
}

// Returns 1 as soon as the first table is bound. Failures in the other tables and in subreports do
// not change the result; the caller's table name is used only when the template's first table has
// no known source.
int CReportViewerDlg::BindReportTable(const std::string& table) {
    if (!m_report || m_report->GetDatabase().TableCount() < 1) return 0;
    const std::string path = DatabasePath();
    reng::Table& first = m_report->GetDatabase().GetTable(1);
    const std::string mainTable = first.Name();
    try {
        // The report database is the file the report run has just filled.
        first.BindSqliteTable(path, ReportTableSourceOf(mainTable, table));
    } catch (const reng::EngineError& e) {
        ShowComError(e.what());
        return 0;
    }
    // The template's other tables, and those of its subreports, read theirs.
    BindKnownTables(*m_report, mainTable, path, 2);
    // The try is the loop's body, so a subreport that cannot be opened is passed over and the next
    // one is still bound. Subreports get the main report's first table name, because the rows of
    // kTemplateSources are told apart by it.
    for (const std::string& name : m_report->SubreportNames()) try {
            BindKnownTables(m_report->OpenSubreport(name), mainTable, path, 1);
        } catch (const reng::EngineError&) {}
    return 1;
}

std::string CReportViewerDlg::DatabasePath() const {
    // A name that begins with '/' is taken as a full path; any other is resolved by
    // GetDatabasePath. The empty test comes first because front() on an empty string is undefined.
    return !m_databaseFileName.empty() && m_databaseFileName.front() == '/' ? m_databaseFileName
                                                                            : GetDatabasePath(m_databaseFileName);
}

// Returns 0 without a report, for a name the report lacks, and on an engine error; only the engine
// error shows a message.
int CReportViewerDlg::SetParameter(const std::string& name, const reng::Value& value) {
    if (!m_report) return 0;
    try {
        reng::ParameterField* field = m_report->GetParameterFields().Find(name);
        if (!field) return 0;
        field->SetCurrentValue(value);
    } catch (const reng::EngineError& e) {
        if (m_boxes) m_boxes->Show(e.what(), radurad::mb::kOk | radurad::mb::kIconError);
        return 0;
    }
    return 1;
}

int CReportViewerDlg::SetStringParameter(const std::string& name, const std::string& text) {
    return SetParameter(name, reng::Value(text));
}

// Kind 0 keeps the template's own order. Kinds 1 and 2 replace the first ordering field with a
// field of the first table. A template without ordering fields or without that field is left as it
// is.
void CReportViewerDlg::SetOrderField(int32_t kind) {
    if (kind == 0 || !m_report) return;
    try {
        reng::OrderingFields& order = m_report->GetOrderingFields();
        if (order.Count() < 1) return;
        reng::OrderingField& entry = order.Item(1);
        reng::Database& db = m_report->GetDatabase();
        if (db.TableCount() < 1) return;
        const char* name = kind == 1 ? "Own_First_No" : kind == 2 ? "COS_No" : "";
        reng::DatabaseField* field = db.GetTable(1).FindField(name);
        if (!field) return;
        entry.SetField(*field);
    } catch (const reng::EngineError& e) {
        ShowComError(e.what());
    }
}

// A routine set in m_printOut takes the place of both ways of printing. Otherwise a PDF file name
// decides between file and printer. The request's printerName is not read here, so callers must
// select the printer on the report beforehand.
bool CReportViewerDlg::CallPrintOut(reng::Report& report, const PrintRequest& r) {
    if (m_printOut) return m_printOut(report, r);
    if (!r.pdfFile.empty()) return report.PrintToPdf(r.pdfFile, r.copies, r.collate, r.firstPage, r.lastPage);
    return report.PrintOut(r.copies, r.collate, r.firstPage, r.lastPage);
}

int CReportViewerDlg::PrintToPrinter(const std::string& printerName) {
    if (!m_report) return 0;
    try {
        // Driver and port are read back from the report and passed on unchanged, so only the
        // printer's name changes.
        const std::string driver = m_report->PrinterDriverName();
        const std::string port = m_report->PrinterPortName();
        m_report->SelectPrinter(driver, printerName, port);
        m_report->SetShowPrintProgress(false);
        PrintRequest request;
        request.printerName = printerName;
        request.copies = 1;
        request.collate = true;
        if (!CallPrintOut(*m_report, request)) return 0;
    } catch (const reng::EngineError& e) {
        ShowComError(e.what());
        return 0;
    }
    return 1;
}

void CReportViewerDlg::DiscardSavedData() {
    if (!m_report) return;
    try {
        m_report->DiscardSavedData();
    } catch (const reng::EngineError& e) {
        ShowComError(e.what());
    }
}

// Stays silent for an empty description and when no message box service was given.
void CReportViewerDlg::ShowComError(const std::string& description) {
    if (description.empty() || !m_boxes) return;
    m_boxes->Show(description, radurad::mb::kOk);
}

// ---------------------------------------------------------------- the preview

bool CReportViewerDlg::SetupViewer(ViewerWindow& window) {
    // The window is only borrowed: it must live until OnDestroy clears the pointer.
    m_window = &window;
    m_view->SetReportSource(m_report);
    m_view->ViewReport();
    m_window->InsertTab(0, text::GetSectionText("REPORTS", "IDPreviewTitle"));
    m_groupFlags.OnInsert(0);
    m_window->ShowGroupTree(false);
    // A long report shows the progress while its pages are made.
    m_window->StartTimer(kTimerAskStart, kProgressDelayMs);
    // The tab and the timer are set up in either case; the result only tells whether there is a
    // report to show.
    return m_report != nullptr;
}

// Waits for the worker while pumping the window, because the worker reports its end through a call
// posted to this thread. Handlers of this class may therefore run before Gate returns, so state
// read before the call can be out of date after it.
CReportViewControl& CReportViewerDlg::Gate() {
    m_view->WaitIdle([this] {
        if (m_window) m_window->Pump();
    });
    return *m_view;
}

// The timer starts before the wait, so a wait longer than kProgressDelayMs can bring up the
// progress. UpdatePageDisplay passes the gate again and so reads the page numbers only after pages
// started by the step are made.
void CReportViewerDlg::Navigate(void (CReportViewControl::*step)()) {
    if (m_window) m_window->StartTimer(kTimerAskStart, kProgressDelayMs);
    (Gate().*step)();
    UpdatePageDisplay();
}

// True means that the id is a viewer command, not that it did anything: a close while busy, for
// instance, is dropped and still returns true.
bool CReportViewerDlg::OnCommand(int id) {
    using namespace viewer_cmd;
    switch (id) {
        case kGroupTree: {
            // Views count from 1, flags from 0: active view 3 has flag 2. Without views the index
            // is -1, which the Has test must turn away.
            const int index = m_view->ActiveViewNumber() - 1;
            if (m_groupFlags.Has(index)) {
                m_groupFlags.Set(index, !m_groupFlags.Get(index));
                Gate().SetGroupTreeShown(m_groupFlags.Get(index));
                if (m_window) m_window->ShowGroupTree(m_groupFlags.Get(index));
            }
            return true;
        }
        case kCloseView: {
            if (Busy()) return true;
            const int n = m_view->ViewCount();
            // The report's own view stays: the window closes by its own
            // close button.
            if (n <= 1) return true;
            // Closes the newest view, whichever is active. With 3 views this closes view 3,
            // deletes tab 2, selects tab 1 and removes flag 2, which keeps the three rows in step.
            m_view->CloseView(n);
            if (m_window) {
                m_window->DeleteTab(n - 1);
                m_window->SelectTab(n - 2);
            }
            m_groupFlags.OnDelete(n - 1);
            return true;
        }
        case kPrint:
            PrintReport();
            return true;
        case kExport: {
            if (ReportExportRoutine routine = GetReportExportRoutine(); routine && m_report) {
                // The report must not be touched while the worker makes pages from it, so the
                // routine waits its turn.
                Gate();
                // A failure that leaves the routine shows the report error text.
                bool failed = false;
                try {
                    routine(*m_report, m_reportFileName);
                } catch (const std::exception&) {
                    failed = true;
                } catch (const radurad::Exception&) {
                    failed = true;
                }
                if (failed && m_boxes)
                    m_boxes->Show(text::GetSectionText("REPORTS.Errors", "IDErrorAnonymous"), radurad::mb::kOk);
            }
            return true;
        }
        case kFirstPage:
            Navigate(&CReportViewControl::ShowFirstPage);
            return true;
        case kPreviousPage:
            Navigate(&CReportViewControl::ShowPreviousPage);
            return true;
        case kNextPage:
            Navigate(&CReportViewControl::ShowNextPage);
            return true;
        case kLastPage:
            Navigate(&CReportViewControl::ShowLastPage);
            return true;
        case kStop:
            return true;
        case kSearch:
            OnFind();
            return true;
        case kHelp:
        case kHelpFinder:
            if (m_window) m_window->OpenHelp();
            return true;
        default:
            return false;
    }
}

// While the view is busy only status.busy is set and the other values keep their defaults. A
// pending page display refresh is kept for a later call, so asking for a command's state does not
// wait for page making.
CommandState CReportViewerDlg::UpdateCommand(int id) {
    ViewerStatus status;
    status.busy = Busy();
    if (!status.busy) {
        if (m_refreshPageDisplay) {
            // Cleared before the update, so that a change arriving during it sets the flag again
            // and is not lost.
            m_refreshPageDisplay = false;
            UpdatePageDisplay();
        }
        CReportViewControl& view = Gate();
        view.GetLastPageNumber(status.lastPage, status.lastPageKnown);
        status.currentPage = view.CurrentPageNumber();
        status.views = view.ViewCount();
        const int index = view.ActiveViewNumber() - 1;
        status.hasGroupTreeFlag = m_groupFlags.Has(index);
        status.groupTreeFlag = m_groupFlags.Get(index);
    }
    return ViewerCommandState(id, status);
}

// Waits until the view is idle, so it must not be called where a wait is unwanted; the view events
// below set m_refreshPageDisplay instead.
void CReportViewerDlg::UpdatePageDisplay() {
    CReportViewControl& view = Gate();
    int32_t last = 1;
    bool known = false;
    view.GetLastPageNumber(last, known);
    const int current = view.CurrentPageNumber();
    if (!m_window) return;
    m_window->SetPageCountText(PageCountText(last, known));
    m_window->SetPageNumber(current);
}

void CReportViewerDlg::OnZoomSelected(int index) {
    Gate().Zoom(ZoomOfChoice(index));
}

void CReportViewerDlg::OnPageEdited(const std::string& text) {
    // An edit without a page number (emptied to type another) asks for none.
    const int page = PageNumberFromText(text);
    if (page < 1) return;
    if (m_window) m_window->StartTimer(kTimerAskStart, kProgressDelayMs);
    // The view moves a number beyond the pages to the nearest page. The number shown follows
    // through OnDisplayChanged and the next UpdateCommand.
    Gate().ShowNthPage(page);
}

void CReportViewerDlg::OnSelchangeViewTab(int index) {
    m_view->ActivateView(index + 1);
    // The active view is read back rather than taken from index, so the group tree shown belongs
    // to the view that is really active.
    const int active = m_view->ActiveViewNumber() - 1;
    if (m_window) m_window->ShowGroupTree(m_groupFlags.Get(active));
    m_refreshPageDisplay = true;
    UpdatePageDisplay();
}

void CReportViewerDlg::OnPageClicked(double x, double y) {
    // Clicks during page making are dropped, not kept for later.
    if (Busy()) return;
    // A drill opens a view whose pages have yet to be made, so the progress delay starts as it
    // does for navigation.
    if (m_view->DrillAt(QPointF(x, y)) && m_window) m_window->StartTimer(kTimerAskStart, kProgressDelayMs);
}

// ---------------------------------------------------------------- view events

void CReportViewerDlg::OnDrill(DrillKind kind, const std::string& subReportName) {
    // Comes before the OnViewChanged of the same drill, so the tabs know its kind and sub-report
    // name by the time the view count grows.
    m_tabs.OnDrill(kind, subReportName);
}

void CReportViewerDlg::OnViewChanged() {
    // Missing flags are added before the tabs and the group tree are updated, so the new active
    // view already has one: with 1 flag and 2 views, flag 1 is inserted. The loop only adds; the
    // close command removes its flag itself.
    m_refreshPageDisplay = true;
    // The group-tree flags follow the views.
    while (m_groupFlags.Count() < m_view->ViewCount()) m_groupFlags.OnInsert(m_groupFlags.Count());
    m_tabs.OnViewChanged();
    if (m_window) m_window->ShowGroupTree(m_groupFlags.Get(m_view->ActiveViewNumber() - 1));
}

void CReportViewerDlg::OnDisplayChanged() {
    m_refreshPageDisplay = true;
    if (m_window) m_window->Repaint();
}

void CReportViewerDlg::OnViewFailed(const std::string& description) {
    ShowComError(description);
}

// ---------------------------------------------------------------- page-generation progress

void CReportViewerDlg::OnTimer(int id) {
    // Two timers work in turn. kTimerAskStart fires once after the delay and opens the progress if
    // the view is still busy, so shorter work never shows it. kTimerWatchEnd then looks again
    // after each delay and closes the progress once the view is idle.
    if (!m_window) return;
    if (id == kTimerWatchEnd) {
        if (!Busy()) {
            m_window->KillTimer(kTimerWatchEnd);
            StopGenerationProgress();
        } else {
            m_window->StartTimer(kTimerWatchEnd, kProgressDelayMs);
        }
    } else if (id == kTimerAskStart) {
        m_window->KillTimer(kTimerAskStart);
        if (Busy()) StartGenerationProgress();
    }
}

void CReportViewerDlg::StartGenerationProgress() {
    // A second start while the progress is up does nothing, as when another command's timer fires
    // during the same wait.
    if (m_progressShown || !m_window) return;
    m_progressShown = true;
    m_window->ShowGenerationProgress(text::GetSectionText("REPORTS", "IDGenerationProgressPages"));
    m_window->StartTimer(kTimerWatchEnd, kProgressDelayMs);
}

void CReportViewerDlg::StopGenerationProgress() {
    if (!m_progressShown) return;
    // Cleared before the window is called, so a nested call returns at once.
    m_progressShown = false;
    if (m_window) m_window->CloseGenerationProgress();
}

// The order matters: timers and progress need m_window, so they are ended before the pointer is
// cleared. The view gives up the report here, but m_report keeps it until Release.
void CReportViewerDlg::OnDestroy() {
    if (m_window) {
        m_window->KillTimer(kTimerWatchEnd);
        m_window->KillTimer(kTimerAskStart);
    }
    // Also while pages are still being made: the view stops with the window.
    StopGenerationProgress();
    m_view->SetReportSource(nullptr);
    m_window = nullptr;
}

// ---------------------------------------------------------------- print and search

void CReportViewerDlg::PrintReport() {
    if (!m_window) return;
    CReportPrintLogic dialog;
    // The dialog starts with the proposed PDF file and returns the user's choices in the same
    // object.
    dialog.pdfFile = DefaultPdfFile();
    if (!m_window->RunPrintDialog(dialog)) return;
    bool ok = false;
    try {
        if (m_report) {
            // Printing uses the report itself, so it waits until the worker is done with it.
            Gate();
            const std::string driver = m_report->PrinterDriverName();
            const std::string port = m_report->PrinterPortName();
            m_report->SelectPrinter(driver, dialog.printerName, port);
            ok = CallPrintOut(*m_report, MakePrintRequest(dialog));
        }
    } catch (const std::exception&) {
        ok = false;
    }
    // Without a report ok is still false, so that case ends in the failure message as well.
    if (ok || !m_boxes) return;
    // A PDF file that was not written is named; a printer's failure is the
    // report error of every other failed report command.
    const std::string text = dialog.ToPdf()
                                 ? text::FormatSectionText("REPORTS.Print", "IDPrintPdfFailed", {dialog.pdfFile})
                                 : text::GetSectionText("REPORTS.Errors", "IDErrorAnonymous");
    m_boxes->Show(text, radurad::mb::kOk);
}

// Takes the report file's name without folder and extension: "monthly.rpt" becomes "monthly.pdf"
// in the HOME folder. An unset or empty HOME gives the current folder, and an empty report name
// gives "report.pdf".
std::string CReportViewerDlg::DefaultPdfFile() const {
    std::string name = std::filesystem::path(m_reportFileName).stem().string();
    if (name.empty()) name = "report";
    const char* home = std::getenv("HOME");
    const std::filesystem::path folder = home && *home ? std::filesystem::path(home) : std::filesystem::current_path();
    return (folder / (name + ".pdf")).string();
}

// Only opens the dialog; the search itself is done by OnFindText.
void CReportViewerDlg::OnFind() {
    if (m_window) m_window->ShowSearchDialog();
}

void CReportViewerDlg::OnFindText(const std::string& text) {
    if (Busy()) return;
    m_view->SearchForText(text);
    // The hit may lie on another page, so the page number is read again.
    UpdatePageDisplay();
}

}  // namespace reports
