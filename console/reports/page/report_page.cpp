#include "console/reports/page/report_page.h"

#include "console/document/raduraddoc.h"
#include "console/document/shared_work.h"
#include "console/document/work_item.h"
#include "console/schema/validate_params.h"
#include "console/common/messages.h"
#include "console/document/progress_dialogs.h"
#include "console/common/shell_text.h"
#include "console/text/text_lookup.h"

#include "core/foundation/coretext.h"
#include "core/foundation/vmexception.h"

#include <exception>

namespace reports {

using radurad::CRaduradDoc;
namespace mb = radurad::mb;

namespace {

// The report of one show command and what it is made from. The page and
// the shared work thread each hold it: when the progress window is
// cancelled while the data still loads, the work thread lets go last.
struct ReportJob {
    CReportOutputOptions options;
    std::unique_ptr<CReport> report;
    CReportRequest request;
};

// The text of the failure the body raised (empty: none): the console's
// error object, a core exception, a standard exception, else the generic
// failure text.
std::string LoadFailureOf(const std::function<void()>& body) {
    try {
        body();
        return {};
    } catch (const radurad::Exception& e) {
        return e.GetMessage();
    } catch (const VMException& e) {
        return e.TranslateException().c_str();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return radurad::T("IDMsgraduraddoc3_cpp3");
    }
}

// The shared work thread's part of a show command: once the information
// progress window is up, loads the fetched data into the report and closes
// the window (Cancel when the load failed, whose text follows).
void LoadReportDataWork(CRaduradDoc* doc, const std::shared_ptr<ReportJob>& job) {
    if (!doc || !CRaduradDoc::WaitForWindow(false)) return;
    std::string failure;
    {
        radurad::CDocOperationScope scope(*doc, false);
        doc->SetOperationState(radurad::opstate::kInfoProgress);
        // A load that reads the unit (the mailbox list of a report by
        // mailbox) ends at the user's Cancel, as cancelled with nothing shown.
        const radurad::workitem::UserCancel cancel(false);
        failure = LoadFailureOf([&] { job->report->LoadFromBuffer(job->request.data); });
        if (cancel.Requested()) failure.clear();
        if (failure.empty() && !cancel.Requested()) scope.Dismiss();
    }
    if (!failure.empty()) doc->ShowWorkerMessage(failure, mb::kIconError);
}

std::function<void(bool)>& WaitCursorHook() {
    static std::function<void(bool)> hook;
    return hook;
}

// The wait cursor for as long as it lives.
class WaitCursor {
public:
    WaitCursor() {
        if (WaitCursorHook()) WaitCursorHook()(true);
    }
    ~WaitCursor() {
        if (WaitCursorHook()) WaitCursorHook()(false);
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Report numbers whose report is shown even when the fetch failed.
bool ShownWithoutData(int32_t number) {
    return number == kTypeFaxCalls || number == kTypeEmail;
}

}  // namespace

CTabReportPage::CTabReportPage(CRaduradDoc* doc, radurad::MessageBoxService* boxes,
                               std::function<int32_t()> connectionState)
    : m_doc(doc), m_boxes(boxes), m_connectionState(std::move(connectionState)) {
    if (!m_doc) Box(radurad::T("IDMsgTabReportPage_cpp1"), mb::kOk);
}

CTabReportPage::~CTabReportPage() = default;

int CTabReportPage::Box(const std::string& text, uint32_t type) const {
    return m_boxes ? m_boxes->Show(text, type) : mb::kIdOk;
}

void CTabReportPage::ShowFailure(const std::string& text) const {
    Box(text, mb::kOk | mb::kIconError);
}

void CTabReportPage::OnInitDialog() {
    if (m_initialised) return;
    m_initialised = true;
    // The mailbox checks of the area consult the document's mailbox list
    // through the validator's host, which the program sets for the active
    // document.
    m_area.printers = {text::GetSectionText("PARAMETERS", "IDNone")};
    m_area.printer = m_area.printers.front();
    for (int day = 0; day < 8 && g_days[day]; ++day) m_area.weekDays.push_back(g_days[day]);
    m_area.periodChoice = 0;

    int32_t index = 0;
    for (CReportKindIterator it; it.IsValid(); ++it, ++index) {
        ReportKindItem item;
        item.kindIndex = index;
        item.dialog = MakeKindCriteriaDialog(index);
        item.name = (*it).GetName() ? (*it).GetName() : "";
        if (CReportCriteriaDlg* dialog = item.Criteria()) {
            dialog->Create();
            dialog->Show(false);
        }
        m_items.push_back(std::move(item));
    }

    LoadProfile();
    OnSelchangeReport();
    ShowCriteriaEntry(m_selection);
    LoadSchedules();
    const int32_t state = m_connectionState ? m_connectionState() : (m_doc ? m_doc->ConnectionState() : 0);
    m_showEnabled = state != 1;
    Changed();
}

// ---------------------------------------------------------------- kind list

void CTabReportPage::SelectKind(int index) {
    m_selection = index >= 0 && index < KindCount() ? index : -1;
    OnSelchangeReport();
}

void CTabReportPage::OnSelchangeReport() {
    if (m_shownKind >= 0 && m_shownKind < KindCount())
        if (CReportCriteriaDlg* shown = m_items[static_cast<size_t>(m_shownKind)].Criteria()) shown->Show(false);
    m_shownKind = m_selection;
    if (m_selection != -1)
        if (CReportCriteriaDlg* dialog = m_items[static_cast<size_t>(m_selection)].Criteria()) dialog->Show(true);
    Changed();
}

CReportCriteriaDlg* CTabReportPage::ShownDialog() const {
    for (const ReportKindItem& item : m_items)
        if (CReportCriteriaDlg* d = item.Criteria(); d && d->IsVisible()) return d;
    for (const CCriteriaDialogEntry& e : m_table)
        if (e.dialog && e.dialog->IsVisible()) return e.dialog;
    return nullptr;
}

// ---------------------------------------------------------------- criteria table

bool CTabReportPage::AddCriteriaDialog(int32_t reportNumber, std::string name,
                                       std::unique_ptr<CReportCriteriaDlg> dialog, int32_t kindIndex) {
    if (!dialog || !dialog->Create()) return false;
    dialog->Show(false);
    std::lock_guard lock(m_tableLock);
    m_table.push_back({dialog.get(), reportNumber, std::move(name), kindIndex});
    m_tableDialogs.push_back(std::move(dialog));
    return true;
}

int CTabReportPage::ShowCriteriaEntry(int32_t reportNumber) {
    std::lock_guard lock(m_tableLock);
    for (const CCriteriaDialogEntry& entry : m_table) {
        if (entry.reportNumber != reportNumber) continue;
        if (m_shownEntryDialog && m_shownEntryDialog->IsCreated()) m_shownEntryDialog->Show(false);
        entry.dialog->Show(true);
        m_shownEntryDialog = entry.dialog;
        return 1;
    }
    return 0;
}

void CTabReportPage::EnsureCriteriaTable() {
    {
        std::lock_guard lock(m_tableLock);
        if (!m_table.empty()) return;
    }
    int32_t index = 0;
    for (CReportKindIterator it; it.IsValid(); ++it, ++index) {
        std::unique_ptr<CriteriaDialog> made = MakeKindCriteriaDialog(index);
        auto* criteria = dynamic_cast<CReportCriteriaDlg*>(made.get());
        if (!criteria) continue;
        made.release();
        std::unique_ptr<CReportCriteriaDlg> dialog(criteria);
        const int32_t number = dialog->ReportNumber();
        AddCriteriaDialog(number, (*it).GetName() ? (*it).GetName() : "", std::move(dialog), index);
    }
}

// ---------------------------------------------------------------- report generation

void CTabReportPage::OnShowReport() {
    try {
        if (!m_doc || !m_doc->IsConnected()) return;
        if (m_selection < 0 || m_selection >= KindCount()) return;
        const ReportKindItem& item = m_items[static_cast<size_t>(m_selection)];

        auto job = std::make_shared<ReportJob>();
        CReportCriteriaDlg* dialog = item.Criteria();
        if (dialog)
            job->options = dialog->GetOutputOptions();
        else
            ClearOutputOptions(job->options);
        job->report = CReportKindRef(item.kindIndex).CreateReport(job->options);
        if (!job->report) return;
        job->report->GetRequest(job->request);
        if (!m_doc->FetchReports(&job->request)) return;

        CTwoValueEnumerator& groups = job->report->Values();
        for (groups.Begin(); groups.IsValid(); groups.Next()) {
            CRaduradDoc* active = radurad::GetActiveRaduradDoc();
            if (!(active ? active : m_doc)->EnsureGroupRead(groups.Current())) throw ReportError("IDErrorReportRead");
        }

        // The work waits for this run's window, not for the fetch's.
        radurad::g_InfoProgressDlg.InitialisedEvent().ResetEvent();
        CRaduradDoc* own = m_doc;
        radurad::PostSharedWork(
            [job, own](CRaduradDoc* active, uintptr_t) { LoadReportDataWork(active ? active : own, job); });
        radurad::g_InfoProgressDlg.SetInitialText(text::GetSectionText("REPORTS", "IDGenerationProgressReport"), true);
        const int result = m_doc->RunInfoProgressWindow(std::string());
        radurad::g_InfoProgressDlg.SetInitialText(std::string(), false);
        if (result == mb::kIdOk) job->report->Show(0);
    } catch (const radurad::Exception& e) {
        ShowFailure(e.GetMessage());
    } catch (const std::exception& e) {
        // A renderer failure carries its own description.
        const std::string what = e.what();
        ShowFailure(what.empty() ? radurad::T("IDMsgTabReportPage_cpp3") : what);
    } catch (...) {
        ShowFailure(radurad::T("IDMsgTabReportPage_cpp3"));
    }
}

void CTabReportPage::SetWaitCursorHook(std::function<void(bool)> hook) {
    WaitCursorHook() = std::move(hook);
}

void CTabReportPage::GenerateReport(int entryIndex, const CReportOutputOptions* criteria, int output) {
    const WaitCursor wait;
    if (!m_doc || !criteria) return;
    EnsureCriteriaTable();
    CCriteriaDialogEntry entry;
    {
        std::lock_guard lock(m_tableLock);
        if (entryIndex < 0 || entryIndex >= static_cast<int>(m_table.size())) return;
        entry = m_table[static_cast<size_t>(entryIndex)];
    }
    if (entry.reportNumber < kTypeMailboxInformation || entry.reportNumber > kTypeEmail) return;
    std::unique_ptr<CReport> report = CReportKindRef(entry.kindIndex).CreateReport(*criteria);
    if (!report) return;
    CReportRequest request;
    report->GetRequest(request);
    const bool fetched = m_doc->FetchReports(&request);
    if (fetched || ShownWithoutData(entry.reportNumber)) {
        report->LoadFromBuffer(request.data);
        report->Show(output);
    }
}

}  // namespace reports
