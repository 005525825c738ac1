/*
 * Runs the quick setup wizard's pages, from the system security to the finish dialog, together
 * with the document changes behind them. Pages share one document and find each other through the
 * sheet by dialog id; their Next and Back results choose the route, with or without the automatic
 * configuration. Long work runs on worker threads that report by posted messages or through the
 * shared progress window. Changes are undone from two kinds of copy: bytes and trees a page keeps
 * in memory, and whole-document snapshot files. A snapshot must be written before the change it
 * covers, and the ended wizard removes both files.
 */
#include "console/shell/quick_setup_wizard.h"

#include <chrono>

#include "console/document/group_operations.h"
#include "console/document/line_operations.h"
#include "console/document/progress_dialogs.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/tables/default_mailbox.h"
#include "console/tables/mailbox_list.h"
#include "console/tables/service_settings.h"
#include "console/text/translate.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"
#include "console/document/imagefile.h"
#include "console/document/paths.h"
#include "console/common/shell_text.h"
#include "console/shell/view_logic.h"
#include "console/text/text_format.h"

#include "core/codec/admin.h"
#include "core/foundation/bcd.h"
#include "core/foundation/vmexception.h"

#include "outside/templates/templates.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace radurad {

namespace {

// A page's caption: its dialog section's CAPTION, else the English one.
std::string DialogCaption(const char* dialog, const char* english) {
    return text::TranslatedCaption(text::DialogSection(dialog), english);
}

// Parameter paths join node ids with '|'. SetValue appends the id of one child to this path, and
// Rows lists the children of the node it names.
constexpr const char* kPbxEnvPath = "IDPBXParams|IDPBXEnv";

// The custom-service and outside-number tables (tables 5 and 15).
constexpr size_t kCustomServiceTableBytes = 18800;
// Both sizes are compared with the saved image before the port and trunk page copies it, so a
// shorter image is not read past its end.
constexpr size_t kOutsideNumberTableBytes = 2048;

// The two security records of the administration table (keys 1 and 2).
constexpr uint32_t kSecurityOffset = 2;
// Both records are saved and put back as one run of 50 bytes, which requires them to lie next to
// each other from kSecurityOffset on.
constexpr uint32_t kSecuritySize = 36 + 14;

// Encodes the document's security set into its administration table.
bool EncodeSecurity(CRaduradDoc& doc) {
    // The codec encodes into the refreshed administration object, and only a complete result is
    // copied over the table. If the set is not decoded or the encoding fails, the function returns
    // before the copy and the table keeps its bytes.
    if (!doc.Sets().Decoded()) return false;
    _ADMIEX* admi = doc.Groups().RefreshAdmin();
    if (doc.Sets().Security()->Encode(doc.Groups().Codec(), admi) != 1) return false;
    std::memcpy(doc.AdminTable().data(), admi->image, CRaduradDoc::kAdminSize);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- system security

std::string CWizSystemSecurityPage::Caption() const {
    return DialogCaption("IDD_QUICK_SETUP_WIZARD1", "Quick Setup - System security");
}

// The copy for a cancel is taken at the first showing only. If it were taken again when the user
// comes back from a later page, it would hold the edits, and a cancel could no longer undo them.
// With an undecoded set nothing is saved, and OnCancel then does nothing.
bool CWizSystemSecurityPage::OnSetActive() {
    CRaduradDoc* doc = m_services.doc;
    // What a cancel puts back: the security as the wizard found it.
    if (!m_saved && doc && doc->Sets().Decoded()) {
        m_tree = doc->Sets().Security()->GetTree();
        m_records.assign(doc->AdminTable().begin() + kSecurityOffset,
                         doc->AdminTable().begin() + kSecurityOffset + kSecuritySize);
        m_saved = true;
    }
    if (m_embedded && !m_embedded->ActivatePage()) return false;
    Sheet()->SetWizardButtons(wizard::kNext);
    return true;
}

bool CWizSystemSecurityPage::OnKillActive() {
    return !m_embedded || m_embedded->SavePageData();
}

// The embedded page has to hand over its values first, because EncodeSecurity encodes the
// document's security set as it stands at that moment. An undecoded set skips the encoding and the
// wizard moves on.
int CWizSystemSecurityPage::OnWizardNext() {
    if (m_embedded && !m_embedded->ApplyPageData()) return wizard::kStay;
    if (m_services.doc && m_services.doc->Sets().Decoded() && !EncodeSecurity(*m_services.doc)) {
        // A security the codec cannot encode would not reach the unit: the
        // user stays on the page.
        if (m_services.messageBox) m_services.messageBox->Show(T("IDWizSystemSecurity.86"), mb::kOk);
        return wizard::kStay;
    }
    return wizard::kDefault;
}

void CWizSystemSecurityPage::OnCancel() {
    CRaduradDoc* doc = m_services.doc;
    if (!m_saved || !doc || !doc->Sets().Decoded()) return;
    doc->Sets().Security()->GetTree() = m_tree;
    // OnWizardNext may already have encoded the edits into the administration table, so putting
    // back the tree alone is not enough: the raw records have to return as well.
    std::copy(m_records.begin(), m_records.end(), doc->AdminTable().begin() + kSecurityOffset);
}

// ---------------------------------------------------------------- PBX environment

std::string CWizPBXEnvironementPage::Caption() const {
    return DialogCaption("IDD_QUICK_SETUP_WIZARD2", "Quick Setup - PBX environment");
}

namespace {
// The maker lives in a function's static, so it exists from the first call on, and registering one
// does not depend on the order in which source files initialise their globals.
QuickSetupPbxParametersMaker& PbxParametersMaker() {
    static QuickSetupPbxParametersMaker maker;
    return maker;
}
}  // namespace

// A new maker affects only environment pages that have not yet made their hosted page, since each
// page keeps the one it got.
void SetQuickSetupPbxParametersMaker(QuickSetupPbxParametersMaker maker) {
    PbxParametersMaker() = std::move(maker);
}

CWizPBXEnvironementPage::~CWizPBXEnvironementPage() = default;

bool CWizPBXEnvironementPage::OnSetActive() {
    // The hosted page is made at the first showing and kept for later ones. Without a registered
    // maker m_hidden stays null, and the page then works directly on the document's own parameter
    // tree. Prepare runs at each showing, and its failure keeps the page from opening.
    if (!m_hidden && m_services.doc && PbxParametersMaker()) m_hidden = PbxParametersMaker()(*m_services.doc);
    if (m_hidden && !m_hidden->Prepare()) return false;
    Sheet()->SetWizardButtons(wizard::kBack | wizard::kNext);
    return true;
}

// The hosted page's tree takes precedence, so Rows shows the values being edited there. Null means
// there is nothing to show or change: no document, or sets not decoded. Rows and SetValue both
// test for it.
CParametersTree* CWizPBXEnvironementPage::Tree() const {
    if (m_hidden) return m_hidden->Tree();
    CRaduradDoc* doc = m_services.doc;
    if (!doc || !doc->Sets().Decoded()) return nullptr;
    return &doc->Sets().System()->GetMainTree();
}

std::vector<CWizPBXEnvironementPage::Row> CWizPBXEnvironementPage::Rows() const {
    std::vector<Row> rows;
    CParametersTree* tree = Tree();
    if (!tree) return rows;
    CParametersNode* env = tree->GetParameterNodeByID(kPbxEnvPath);
    // A missing environment node makes the loop end at once, which gives an empty list. Only
    // direct children are listed, in tree order, and a node without a descriptor appears with an
    // empty value.
    for (CParametersNode* n = env ? tree->GetChildItem(env) : nullptr; n; n = tree->GetNextSiblingItem(n)) {
        CParameterDescriptor* d = n->GetParameterDescriptor();
        rows.push_back({n->ML_GetTextID().c_str(), n->GetName().c_str(), d ? d->GetValueAsString().c_str() : ""});
    }
    return rows;
}

// The id is the text id of a row from Rows. For example "IDPbxMaxExtNoLen" becomes
// "IDPBXParams|IDPBXEnv|IDPbxMaxExtNoLen". An empty id would leave a path ending in '|' and is
// refused first. False also covers an unknown path and a value the descriptor rejects.
bool CWizPBXEnvironementPage::SetValue(const std::string& id, const std::string& text) {
    if (id.empty()) return false;
    const std::string path = std::string(kPbxEnvPath) + "|" + id;
    if (m_hidden) return m_hidden->SetValue(path, text);
    CParametersTree* tree = Tree();
    CParameterDescriptor* d = tree ? tree->GetParameterDescriptorByID(path.c_str()) : nullptr;
    return d && d->SetValue(text);
}

bool CWizPBXEnvironementPage::OnKillActive() {
    // A value still in the editor is taken before the page is left.
    return !closeEditor || closeEditor();
}

int CWizPBXEnvironementPage::OnWizardNext() {
    // A value still in the editor is the user's last edit: taken first.
    if (closeEditor && !closeEditor()) return wizard::kStay;
    // The hosted page checks the values and puts them into the document.
    if (m_hidden && !m_hidden->Apply()) return wizard::kStay;
    // An earlier pass may have chosen the automatic configuration. The flag is cleared before the
    // question because the mailbox page reads it to decide on rebuilding its list and on where
    // Back leads.
    m_autoConfig = false;
    // Without a message box the answer counts as Cancel, so the automatic configuration does not
    // start unasked.
    const int answer = m_services.messageBox ? m_services.messageBox->Show(T("IDMsgWizPBXEnvironement_cpp1"),
                                                                           mb::kOkCancel | mb::kIconQuestion)
                                             : mb::kIdCancel;
    if (answer == mb::kIdOk) {
        if (m_hidden && !m_hidden->Apply()) return wizard::kStay;
        m_autoConfig = true;
        return qswiz::kAutoConfigurationPage;
    }
    // Declining the question does not keep the user here: the route goes straight to the
    // mailboxes, past the automatic configuration and the extension selection.
    return qswiz::kMailboxPage;
}

void CWizPBXEnvironementPage::OnCancel() {
    if (m_hidden) m_hidden->Cancel();
}

// The finish page calls this just before sending and stops the finish on false. With no hosted
// page there are no consequences to apply, which counts as success.
bool CWizPBXEnvironementPage::ApplyPbxConsequences() {
    return !m_hidden || m_hidden->ApplyPbxConsequences();
}

// ---------------------------------------------------------------- automatic configuration

CWizAutoConfigurationPage::CWizAutoConfigurationPage(const QuickSetupServices& s)
    : CWizardPage(qswiz::kAutoConfigurationPage), m_services(s) {
    // The configuration is shared with the running job, which can outlast the page. Without a
    // document or a writer it stays null, and OnSetActive then refuses to show the page.
    if (s.doc && s.writer) m_autoConfig = std::make_shared<CQuickSetupAutoConfig>(*s.doc, *s.writer);
    // The list check's progress is posted to the page's window (never sent:
    // the job does not wait for the page).
    if (m_autoConfig) {
        // The callback is stored inside the configuration, so it holds the window slot weakly and
        // does not keep it alive. The slot's lock is the one the destructor takes to clear the
        // target, so a post cannot overlap the window's removal.
        std::weak_ptr<WindowSlot> window = m_window;
        m_autoConfig->recordProgress = [window](uint32_t done, uint32_t total) {
            const std::shared_ptr<WindowSlot> slot = window.lock();
            if (!slot) return;
            std::lock_guard lock(slot->lock);
            if (slot->target) slot->target->post(qsetup::kJobProgress, done, static_cast<intptr_t>(total));
        };
    }
}

CWizAutoConfigurationPage::~CWizAutoConfigurationPage() {
    // The job is asked to stop; it ends before its next step. The wait is
    // bounded by the longest step; a job still running after it keeps what
    // it uses (the configuration, the window slot, now empty) and ends by
    // itself.
    {
        std::lock_guard lock(m_window->lock);
        m_window->target = nullptr;
    }
    // The slot is emptied before this wait begins, so a job ending meanwhile finds no target and
    // posts nothing. The loop ends when the job has stopped or the deadline has passed, whichever
    // comes first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qswiz::kJobStepLimitMs);
    while (m_job.IsRunning() && !m_job.Stop(0, 1000) && std::chrono::steady_clock::now() < deadline) {}
    // The document still holds a notification callback that captures this page. It has to be
    // removed here, or a later notification would call into a destroyed object.
    LeaveOperationState();
}

std::string CWizAutoConfigurationPage::Caption() const {
    return DialogCaption("IDD_QUICK_SETUP_WIZARD20", "Quick Setup - Automatic configuration");
}

bool CWizAutoConfigurationPage::OnSetActive() {
    // The job reports its end to the page's window: without one it cannot run.
    {
        std::lock_guard lock(m_window->lock);
        // A job still running from an earlier showing blocks a second start, as both would work on
        // the same configuration.
        if (!m_autoConfig || !m_window->target || m_job.IsRunning()) return false;
    }
    // A second run starts with fresh lights, totals and text. An old total in particular would
    // stay in force, because OnUnitNotification takes a total only while there is none.
    m_autoConfig->Lights().Reset();
    m_progress = PercentHelper();
    m_progressText.clear();
    m_shownPercent = 0;
    // While the page is shown the unit's transfer progress comes here.
    if (m_token) CRaduradDoc::FreeStateToken(m_token);
    // The callback captures the page itself, so each way out has to pass through
    // LeaveOperationState: leaving the page, cancelling, the wizard's end and the destructor.
    m_services.doc->SetQuickSetupSheet([this](int32_t code, uint32_t data) { OnUnitNotification(code, data); });
    m_token = m_services.doc->PushOperationState(opstate::kQuickSetupAuto);
    // No button works while the job runs, Cancel included. OnJobEnded gives them back, so each
    // path from here, also a failed start, must reach it.
    Sheet()->SetWizardButtons(0);
    Sheet()->EnableCancel(false);
    std::shared_ptr<WindowSlot> window = m_window;
    std::shared_ptr<CQuickSetupAutoConfig> job = m_autoConfig;
    // The job captures the two shared pointers by value and not the page, which is what lets it
    // finish after the page is gone.
    const bool started = m_job.Start([job, window](const std::atomic<bool>& stop) -> uint32_t {
        const bool ok = job->Run(&stop);
        // The last thing the job does: tell the page, while it is there.
        std::lock_guard lock(window->lock);
        // The posted value becomes the argument of OnJobEnded: 0 for success, 1 for failure. The
        // same convention holds for the call below when the thread did not start.
        if (window->target) window->target->post(qsetup::kJobEnded, ok ? 0 : 1, 0);
        return ok ? 0 : 1;
    });
    if (!started) OnJobEnded(1);
    if (changed) changed();
    return true;
}

void CWizAutoConfigurationPage::OnJobEnded(uintptr_t failed) {
    // The end message is posted from inside the thread, which may still be returning when the
    // message arrives. Waiting here means the lights and the failure text are read after the job's
    // last access to them.
    while (m_job.IsRunning() && !m_job.Stop(0, qswiz::kStopWaitMs)) {}
    if (failed) {
        m_autoConfig->Lights().DarkenUnfinished();
        // The job's failure, shown here on the user-interface thread.
        if (m_services.messageBox && !m_autoConfig->FailureText().empty())
            m_services.messageBox->Show(m_autoConfig->FailureText(), mb::kOk);
        // After a failure only Back is offered, so the extension selection cannot be reached with
        // an incomplete configuration. Cancel comes back in both cases.
        Sheet()->SetWizardButtons(wizard::kBack);
    } else {
        Sheet()->SetWizardButtons(wizard::kBack | wizard::kNext);
    }
    Sheet()->EnableCancel(true);
    if (changed) changed();
}

void CWizAutoConfigurationPage::OnRecordProgress(uint32_t done, uint32_t total) {
    m_progress.SetTotal(total);
    m_progress.SetDone(done);
    const uint32_t percent = m_progress.GetPercent();
    // The list check reports far more often than the percentage moves, so a report with the
    // percentage already shown is dropped. The first report passes through the empty text, since
    // its 0 percent would otherwise equal the initial m_shownPercent.
    if (!m_progressText.empty() && percent == m_shownPercent) return;
    m_shownPercent = percent;
    m_progressText = m_progress.FormatPercent(false, T("IDWizAutoConfigurationPage.Progress"));
    if (changed) changed();
}

void CWizAutoConfigurationPage::OnCancel() {
    // The page stops listening to the unit's transfers before the restore begins, so notifications
    // caused by the restore do not reach its progress display.
    LeaveOperationState();
    if (m_autoConfig && !m_autoConfig->RestorePBXEnvironment() && m_services.messageBox)
        m_services.messageBox->Show(T(CQuickSetupAutoConfig::RestoreFailureKey()), mb::kOk | mb::kIconWarning);
}

int CWizAutoConfigurationPage::OnWizardNext() {
    auto* extensions =
        dynamic_cast<CWizSelectExtensionsPage*>(Sheet()->Page(Sheet()->IndexOfDialog(qswiz::kSelectExtensionsPage)));
    if (!extensions) return qswiz::kMailboxPage;
    // The extension page keeps its rows between visits and rebuilds only on request. Without this
    // call a repeated configuration would show the rows of the previous run.
    extensions->RequestRebuild();
    return qswiz::kSelectExtensionsPage;
}

bool CWizAutoConfigurationPage::OnKillActive() {
    LeaveOperationState();
    return true;
}

// Calling this again does no harm: the token is null after the first call, and setting an empty
// callback twice changes nothing. The destructor and QuickSetupWizard::Ended rely on that.
void CWizAutoConfigurationPage::LeaveOperationState() {
    if (!m_services.doc) return;
    if (m_token) m_services.doc->PopOperationState(m_token, true);
    m_token = nullptr;
    m_services.doc->SetQuickSetupSheet({});
}

void CWizAutoConfigurationPage::OnUnitNotification(int32_t code, uint32_t data) {
    // Code 5 carries a total in data, codes 2 and 3 the amount done, and other codes are ignored.
    // The first total wins until the page is shown again: after a total of 400, a later code 5
    // with 50 leaves it at 400.
    if (code == 5) {
        if (m_progress.GetTotal() == 0) m_progress.SetTotal(data);
        return;
    }
    if (code != 2 && code != 3) return;
    m_progress.SetDone(data);
    m_progressText = m_progress.FormatStatus(T("IDWizAutoConfigurationPage.Progress"));
    if (changed) changed();
}

// ---------------------------------------------------------------- mailboxes

void MapMailboxSnapshot(CRaduradDoc& doc, const std::string& path) {
    // The map leads from a mailbox number to the index of its record in the snapshot file. It is
    // emptied before the file is opened, so a file that does not open leaves an empty map and not
    // the entries of an older snapshot.
    std::map<uint32_t, int>& map = doc.Groups().MailboxSnapshot();
    map.clear();
    CSystemDataFile file;
    if (!file.Open(path)) return;
    std::vector<uint8_t> record(imagefile::kMailboxRecordSize);
    // Reading ends at the first record that cannot be read, and the entries found up to there are
    // kept.
    for (int i = 0; i < imagefile::kMailboxRecords && file.ReadMailboxRecord(record.data(), i); ++i) {
        // The record starts with its mailbox number in packed BCD.
        char number[2 * kSnapshotNumberBytes + 1];
        // Each packed byte gives two digits, which is why the buffer has twice the byte count plus
        // one place for the terminator.
        BCDToString(number, record.data(), kSnapshotNumberBytes);
        if (number[0] < '0' || number[0] > '9') continue;
        // The key is the numeric value, so "0123" is stored under 123. Where two records give the
        // same key, emplace keeps the index of the first.
        map.emplace(static_cast<uint32_t>(std::strtoul(number, nullptr, 10)), i);
    }
}

// The counterpart of RestoreTempDocument: both build the path from the same relative name, so one
// call's file is found by the other.
bool SaveTempDocument(CRaduradDoc& doc, const std::string& relative) {
    return CAdminOperations::WriteDocumentFile(doc, GetDataFilePath(relative));
}

std::string CWizMailboxEditor::Caption() const {
    return DialogCaption("IDD_QUICK_SETUP_WIZARD3", "Quick Setup - Mailboxes");
}

bool CWizMailboxEditor::OnSetActive() {
    // Coming back from the port and trunk page keeps the edits as they are.
    const bool returning = m_returning;
    // The mark counts for one showing. It is cleared before the first possible return, so a failed
    // activation does not carry it into the next visit.
    m_returning = false;
    auto* env =
        dynamic_cast<CWizPBXEnvironementPage*>(Sheet()->Page(Sheet()->IndexOfDialog(qswiz::kPbxEnvironmentPage)));
    auto* extensions =
        dynamic_cast<CWizSelectExtensionsPage*>(Sheet()->Page(Sheet()->IndexOfDialog(qswiz::kSelectExtensionsPage)));
    // The list is rebuilt only when the user arrives from the extension selection. Without the
    // automatic configuration the editor shows the mailboxes as they are, and on the way back from
    // the ports page a rebuild would discard the user's edits.
    if (!returning && env && env->AutoConfiguration() && extensions && m_embedded && m_services.doc) {
        // The editor's list is made anew from the extension selection.
        const WizardMailboxAccess& access = GetWizardMailboxAccess();
        CMailboxList* working = access.workingList ? access.workingList(m_embedded) : nullptr;
        if (working) {
            if (access.reload) access.reload(m_embedded);
            // A rebuild that failed or was cancelled leaves the working list partly filled, so the
            // page does not open with it. The next attempt empties the list before filling it.
            if (!RunRebuild(*working, extensions->Rows())) return false;
        }
    }
    if (m_embedded && !m_embedded->ActivatePage()) return false;
    // This is reached only when the page really opens. An earlier failure returns above and leaves
    // the extension page's Back able to restore the document with its shorter numbers.
    if (extensions) extensions->ClearRestoreOnBack();
    Sheet()->SetWizardButtons(wizard::kBack | wizard::kNext);
    return true;
}

bool CWizMailboxEditor::RunRebuild(CMailboxList& working, const std::vector<ExtensionRow>& rows) {
    CRaduradDoc& doc = *m_services.doc;
    // The worker rebuilds while the shared progress window runs here; the
    // window's end is the worker's last act, so the stop below joins it.
    auto result = std::make_shared<std::atomic<int>>(static_cast<int>(RebuildResult::kStopped));
    CWorkerThread worker;
    // The worker uses the document, the list and the rows by reference. That holds only because
    // this function does not return before the Stop loop below has joined the thread.
    const bool started = worker.Start([&doc, &working, &rows, result](const std::atomic<bool>& stop) -> uint32_t {
        // The window's cancel asks the rebuild to stop like the stop flag.
        std::atomic<bool> cancelled{false};
        // Until the window is up; a window that never comes (the run
        // refused it) ends the wait by the page's stop.
        while (!g_FullProgressDlg.InitialisedEvent().IsSet()) {
            // Leaving here does not touch the shared result, which therefore keeps its initial
            // kStopped and leads to no failure message.
            if (stop.load()) return 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        g_FullProgressDlg.SetMode(1);
        g_FullProgressDlg.SetPosition(0);
        uint32_t shown = 0;
        const RebuildProgress progress = [&](uint32_t done, uint32_t total) {
            if (total != g_FullProgressDlg.GetTotal()) g_FullProgressDlg.SetTotal(total);
            g_FullProgressDlg.SetCount(done);
            const uint32_t percent = g_FullProgressDlg.GetPercent();
            // The bar moves only when the percentage changes. The counter above it is still
            // updated for each mailbox.
            if (percent != shown) {
                shown = percent;
                g_FullProgressDlg.SetPosition(static_cast<int32_t>(percent));
            }
            // Cancel is noticed when progress is reported, once per removed mailbox or row, and
            // the rebuild reads the flag before it takes the next one.
            if (g_FullProgressDlg.CancelRequested() || stop.load()) cancelled.store(true);
        };
        const RebuildResult r = RebuildMailboxList(doc, working, rows, progress, &cancelled);
        // The result is stored before the window is closed, since closing it is what lets the
        // user-interface thread go on.
        result->store(static_cast<int>(r));
        g_FullProgressDlg.CloseByCode(r != RebuildResult::kDone);
        return r == RebuildResult::kDone ? 0 : 1;
    });
    if (!started) return false;
    const int code = doc.RunFullProgress(T("IDNewMessageWizMailboxEditor00"));
    // The worker ended the window as its last act (or never saw it): it ends
    // within moments; asked to stop, it returns before its next mailbox.
    while (!worker.Stop(0, qswiz::kStopWaitMs)) {}
    // The worker shows no window: its failure is told here.
    if (static_cast<RebuildResult>(result->load()) == RebuildResult::kFailed && m_services.messageBox)
        m_services.messageBox->Show(T("IDNewMessageWizMailboxEditor01"), mb::kOk);
    // The page opens only if the window ended with OK and the rebuild is complete. A stopped
    // rebuild returns false without a message, because the user asked for it.
    return code == kIdOk && static_cast<RebuildResult>(result->load()) == RebuildResult::kDone;
}

bool CWizMailboxEditor::OnKillActive() {
    return !m_embedded || m_embedded->SavePageData();
}

int CWizMailboxEditor::OnWizardNext() {
    // The snapshot has to precede ApplyPageData, because it must hold the document without the
    // edited list. It is taken once: a second Next after coming back would otherwise save a
    // document that already contains the edits. The extension page clears the flag through
    // ForgetSnapshot when it goes back to an earlier state.
    if (!m_snapshot) {
        if (!m_services.doc || !SaveTempDocument(*m_services.doc, qswiz::kMailboxSnapshot)) {
            if (m_services.messageBox) m_services.messageBox->Show(T("IDNewMessageWizMailboxEditor02"), mb::kOk);
            return wizard::kStay;
        }
        MapMailboxSnapshot(*m_services.doc, GetDataFilePath(qswiz::kMailboxSnapshot));
        m_snapshot = true;
    }
    // The editor's list goes into the document; the unit gets it at Finish.
    if (m_embedded && !m_embedded->ApplyPageData()) return wizard::kStay;
    return wizard::kDefault;
}

// Back follows the route that led here: to the extension selection after an automatic
// configuration, otherwise to the PBX environment.
int CWizMailboxEditor::OnWizardBack() {
    auto* env =
        dynamic_cast<CWizPBXEnvironementPage*>(Sheet()->Page(Sheet()->IndexOfDialog(qswiz::kPbxEnvironmentPage)));
    return env && env->AutoConfiguration() ? qswiz::kSelectExtensionsPage : qswiz::kPbxEnvironmentPage;
}

// ---------------------------------------------------------------- ports and trunks

std::string CWizPortTrunkPage::Caption() const {
    return DialogCaption("IDD_QUICK_SETUP_WIZARD5", "Quick Setup - Ports and trunks");
}

bool CWizPortTrunkPage::OnSetActive() {
    CRaduradDoc* doc = m_services.doc;
    // Both sections are copied before the embedded page can change them, and only once, so a
    // return to this page does not replace the originals that OnCancel needs.
    if (!m_saved && doc) {
        m_customServices = doc->Section(imagefile::kCustomServices);
        m_outsideNumbers = doc->Section(imagefile::kOutsideNumbers);
        m_saved = true;
    }
    if (m_embedded && !m_embedded->ActivatePage()) return false;
    Sheet()->SetWizardButtons(wizard::kBack | wizard::kNext);
    return true;
}

bool CWizPortTrunkPage::OnKillActive() {
    return !m_embedded || m_embedded->SavePageData();
}

int CWizPortTrunkPage::OnWizardNext() {
    return !m_embedded || m_embedded->ApplyPageData() ? wizard::kDefault : wizard::kStay;
}

int CWizPortTrunkPage::OnWizardBack() {
    // Without this mark the mailbox page would rebuild its list from the extension selection after
    // an automatic configuration, and the edits made there would be lost.
    if (auto* mailboxes = dynamic_cast<CWizMailboxEditor*>(Sheet()->Page(Sheet()->IndexOfDialog(qswiz::kMailboxPage))))
        mailboxes->SetReturning();
    return qswiz::kMailboxPage;
}

// Jumps to the mailbox page from outside the buttons. It works only while this page is the active
// one, and it sets the same mark as Back, so the list is not rebuilt.
bool CWizPortTrunkPage::ShowMailboxStep() {
    CWizardSheet* sheet = Sheet();
    if (!sheet || sheet->ActivePage() != this) return false;
    const int index = sheet->IndexOfDialog(qswiz::kMailboxPage);
    auto* mailboxes = dynamic_cast<CWizMailboxEditor*>(sheet->Page(index));
    if (!mailboxes) return false;
    mailboxes->SetReturning();
    return sheet->SetActivePage(index);
}

void CWizPortTrunkPage::OnCancel() {
    CRaduradDoc* doc = m_services.doc;
    if (!m_saved || !doc) return;
    // The tables exist twice: as images in the document and in decoded form in the service
    // settings. The images go back first, and the decoded tables are then overwritten from the
    // same saved bytes. Restoring only one side would leave the two in disagreement.
    doc->Section(imagefile::kCustomServices) = m_customServices;
    doc->Section(imagefile::kOutsideNumbers) = m_outsideNumbers;
    // The service settings' own tables follow the images again.
    if (doc->GroupRead(group::kServiceSettings)) {
        unsigned char* outside = nullptr;
        unsigned char* custom = GetCustomServiceTableBuffers(doc->Groups().ServiceSettings(), &outside);
        if (custom && m_customServices.size() >= kCustomServiceTableBytes)
            std::memcpy(custom, m_customServices.data(), kCustomServiceTableBytes);
        if (outside && m_outsideNumbers.size() >= kOutsideNumberTableBytes)
            std::memcpy(outside, m_outsideNumbers.data(), kOutsideNumberTableBytes);
    }
    // With the original tables back in place the custom services no longer count as changed.
    doc->ClearGroupDirty(group::kServiceSettings, dirty3::kCustomServices);
}

// ---------------------------------------------------------------- finish dialog

CQuickSetupFinishDlgLogic::CQuickSetupFinishDlgLogic(const QuickSetupServices& s, QuickSetupFinishData& data)
    : m_doc(*s.doc), m_data(data), m_sender(*s.doc, *s.writer), m_boxes(s.messageBox) {}

CQuickSetupFinishDlgLogic::~CQuickSetupFinishDlgLogic() {
    // This wait has no deadline, unlike that of the automatic configuration page. The worker uses
    // m_sender and the finish data through plain pointers, so it has to be over before the members
    // are destroyed.
    while (m_worker.IsRunning() && !m_worker.Stop(0, 1000)) {}
    if (m_token) m_doc.PopOperationState(m_token, true);
}

bool CQuickSetupFinishDlgLogic::Start() {
    m_ended = false;
    m_failed = false;
    if (m_token) CRaduradDoc::FreeStateToken(m_token);
    m_token = m_doc.PushOperationState(opstate::kQuickSetupFinish);
    // The worker gets plain pointers and not the dialog itself. The window may be null, in which
    // case the sending still runs and nothing is posted.
    platform::MessageTarget* window = m_window;
    CQuickSetupSender* sender = &m_sender;
    QuickSetupFinishData* data = &m_data;
    // The worker posts the counter's values and goes on: it never waits for
    // the user-interface thread.
    m_sender.SetProgress([window](int32_t total, int32_t done) {
        if (window)
            window->post(qsetup::kJobProgress, static_cast<uintptr_t>(static_cast<uint32_t>(total)),
                         static_cast<intptr_t>(done));
    });
    const bool started = m_worker.Start([sender, data, window](const std::atomic<bool>&) -> uint32_t {
        const bool ok = sender->SendAll(*data);
        // Success travels in the posted message and not in the thread's return value, which is 0
        // either way. OnResult receives it as its argument.
        if (window) window->post(qsetup::kJobEnded, ok ? 0 : 1, 0);
        return 0;
    });
    // A worker that cannot start leaves the dialog failed, so it can be closed.
    if (!started) OnResult(1);
    return started;
}

void CQuickSetupFinishDlgLogic::OnResult(uintptr_t failed) {
    // The message is posted just before the thread returns. Joining it first means the sender's
    // lights and failure text are no longer being written when they are read below.
    while (m_worker.IsRunning() && !m_worker.Stop(0, qswiz::kStopWaitMs)) {}
    if (m_token) m_doc.PopOperationState(m_token, true);
    m_token = nullptr;
    m_failed = failed != 0;
    if (m_failed) {
        m_sender.Lights().DarkenUnfinished();
        if (m_boxes) m_boxes->Show(m_sender.FailureText(), mb::kOk);
    }
    // The end is recorded last, after the failure message has been closed by the user.
    m_ended = true;
}

void CQuickSetupFinishDlgLogic::OnProgress(uintptr_t total, intptr_t done) {
    // A value of -1 leaves that side of the counter as it is. The total is posted as an unsigned
    // 32-bit number, so -1 arrives as 4294967295 and the two casts turn it back into -1. A report
    // of total -1 and done 5 therefore changes only the amount done.
    if (static_cast<int32_t>(static_cast<uint32_t>(total)) != -1) m_progress.SetTotal(static_cast<uint32_t>(total));
    if (done != -1) m_progress.SetDone(static_cast<uint32_t>(done));
}

// ---------------------------------------------------------------- finish page

std::string CWizFinishPage::Caption() const {
    return DialogCaption("IDD_QUICK_SETUP_WIZARD6", "Quick Setup - Finish");
}

bool CWizFinishPage::OnSetActive() {
    Sheet()->SetWizardButtons(wizard::kBack | wizard::kFinish);
    uint8_t dt[6] = {};
    // ReadDateTime reports failure by a true result. The user is told and the page still opens,
    // but SetDateTime refuses changes from then on, as there is no time of the unit to start from.
    if (!m_services.writer || m_services.writer->ReadDateTime(dt)) {
        if (m_services.messageBox) m_services.messageBox->Show(T("IDMsgWizFinishPage_cpp2"), mb::kOk);
        m_pickersEnabled = false;
        return true;
    }
    // The unit counts years from 2000, so a first byte of 24 is shown as 2024. Month, day, hour
    // and minute follow in that order.
    m_shown = {2000 + dt[0], dt[1], dt[2], dt[3], dt[4]};
    // The page does not show the sixth byte. It is kept so that OnWizardFinish can hand it on as
    // it was read.
    m_sixth = dt[5];
    std::copy(dt, dt + 6, m_data.dateTime.begin());
    return true;
}

int CWizFinishPage::OnWizardBack() {
    return qswiz::kPortTrunkPage;
}

// Values outside the ranges are refused and leave the shown time unchanged. The year's range from
// 2000 to 2036 also makes sure that the year minus 2000 fits the one byte used for it at Finish.
bool CWizFinishPage::SetDateTime(const DateTime& v) {
    if (!m_pickersEnabled) return false;
    if (v.year < 2000 || v.year > 2036 || v.month < 1 || v.month > 12 || v.day < 1 || v.day > 31 || v.hour < 0 ||
        v.hour > 23 || v.minute < 0 || v.minute > 59)
        return false;
    m_shown = v;
    // Set only when the user enters a time, which keeps an edited time apart from the one merely
    // read from the unit.
    m_data.dateTimeChanged = true;
    return true;
}

bool CWizFinishPage::OnWizardFinish() {
    if (!m_services.messageBox ||
        m_services.messageBox->Show(T("IDMsgWizFinishPage_cpp1"), mb::kYesNo | mb::kIconQuestion) != mb::kIdYes)
        return false;
    // Builds the six bytes in the order in which they were read: a year of 2025 is stored as 25,
    // and the sixth byte comes back unchanged.
    m_data.dateTime = {static_cast<uint8_t>(m_shown.year - 2000), static_cast<uint8_t>(m_shown.month),
                       static_cast<uint8_t>(m_shown.day),         static_cast<uint8_t>(m_shown.hour),
                       static_cast<uint8_t>(m_shown.minute),      m_sixth};
    if (auto* extensions = dynamic_cast<CWizSelectExtensionsPage*>(
            Sheet()->Page(Sheet()->IndexOfDialog(qswiz::kSelectExtensionsPage))))
        m_data.lengthChanged = extensions->LengthChanged();
    // A changed PBX environment reaches the groups the finish does not send.
    if (auto* environment =
            dynamic_cast<CWizPBXEnvironementPage*>(Sheet()->Page(Sheet()->IndexOfDialog(qswiz::kPbxEnvironmentPage)));
        environment && !environment->ApplyPbxConsequences())
        return false;
    // The buttons are disabled while the finish dialog runs, so a second Finish cannot start over
    // the first. They return below if the sending did not succeed.
    Sheet()->SetWizardButtons(wizard::kDisabledFinish);
    // Only a result of 1 ends the wizard. With no dialog to run the result is 2, and the wizard
    // stays open with its buttons restored.
    const int result = m_services.runFinishDialog ? m_services.runFinishDialog(m_data) : 2;
    if (result == 1) return true;
    Sheet()->SetWizardButtons(wizard::kBack | wizard::kFinish);
    return false;
}

// ---------------------------------------------------------------- extension selection

namespace {

// Seven bytes are used from here: the mailbox number length, three bytes of packed BCD for the
// message manager and three for the system manager.
constexpr size_t kManagerRecord = mailboxes::kManagerRecordOffset;
constexpr const char* kMaxExtensionLengthPath = "IDPBXParams|IDPBXEnv|IDPbxMaxExtNoLen";

std::string ManagerNumberAt(const CRaduradDoc& doc, size_t offset) {
    char text[16] = {};
    // Three packed bytes give at most six digits, well within the buffer.
    BCDToString(text, doc.AdminTable().data() + offset, 3);
    return text;
}

// Leading zeros vanish in the value, so "0100" gives 100. Text without a number gives 0.
uint32_t NumberValue(const std::string& text) {
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

WizardMailboxAccess& MailboxAccess() {
    static WizardMailboxAccess access;
    return access;
}

// Digits compare as numbers, so 99 comes before 100.
bool ExtensionBefore(const std::string& a, const std::string& b) {
    const auto digits = [](const std::string& t) {
        return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Among pure digits the shorter text comes first: "99" has two characters and "100" three.
    // With equal lengths the plain text comparison below already gives the numeric order.
    if (digits(a) && digits(b) && a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

}  // namespace

void SetWizardMailboxAccess(WizardMailboxAccess access) {
    MailboxAccess() = std::move(access);
}

// The setter and this getter share one static object. Before registration its functions are empty,
// which is why the mailbox page tests each of them before calling it.
const WizardMailboxAccess& GetWizardMailboxAccess() {
    return MailboxAccess();
}

// Reads a whole-document snapshot back in place of the current document. A file that does not open
// returns false before anything has changed. A failure while reading is shown to the user and also
// returns false, with the snapshot file left on disk.
bool RestoreTempDocument(CRaduradDoc& doc, const std::string& relative) {
    const std::string path = GetDataFilePath(relative);
    bool ok = false;
    {
        // The inner block ends the life of the file object before the models are decoded and the
        // file is removed.
        CSystemDataFile file;
        if (!file.Open(path)) return false;
        try {
            doc.ReadParameterFile(file, false);
            ok = true;
        } catch (const VMException& e) {
            if (MessageBoxService* boxes = doc.Services().messageBox)
                boxes->Show(e.TranslateException().c_str(), mb::kOk);
        }
    }
    if (!ok) return false;
    // The models of the groups read so far follow the images read back; the
    // port and trunk services decode again when next needed.
    CGroupOperations groups(doc);
    // Reading the file replaces only the images. Groups that were already decoded would go on
    // showing the undone changes, so each of them is decoded again, and one failure does not keep
    // the others from being tried.
    for (int g : {group::kMailboxes, group::kClassesOfService, group::kServiceSettings})
        if (doc.GroupRead(g) && !groups.DecodeGroupFromImages(g)) ok = false;
    doc.SetGroupRead(group::kPortTrunkServices, false);
    // Both lists describe mailboxes of the state just undone: the ones to delete and the record
    // positions in a snapshot. They would not match the restored document.
    doc.Groups().DeletedMailboxes().clear();
    doc.Groups().MailboxSnapshot().clear();
    // The snapshot holds passwords: it goes once used.
    ::unlink(path.c_str());
    return ok;
}

void RemoveQuickSetupSnapshots() {
    // A snapshot that was not written, or was already used and removed, makes unlink fail without
    // consequence, as its result is not read.
    for (const char* name : {qswiz::kMailboxSnapshot, qswiz::kLengthSnapshot}) ::unlink(GetDataFilePath(name).c_str());
}

int DocumentMailboxNumberLength(const CRaduradDoc& doc) {
    // The first byte of the manager record holds the length. ChangeMailboxNumberLength writes it
    // near its end, so this gives the old length until then.
    return doc.AdminTable()[kManagerRecord];
}

// Lengthens the numbers in the mailboxes, service settings, port and trunk services, system
// parameters and manager record. A failing step does not stop the rest: it only turns the result
// to false, and the document may then be partly changed. The caller needs a snapshot from before
// the call, as Build has. The step callback runs once for each mailbox.
bool ChangeMailboxNumberLength(CRaduradDoc& doc, int length, const std::function<void()>& step) {
    CTableGroups& groups = doc.Groups();
    groups.InstallMailboxHost();
    std::map<uint32_t, uint32_t>& renumbered = groups.RenumberedMailboxes();
    renumbered.clear();
    // The manager numbers as they are now take their special longer forms.
    const std::string messageManager = ManagerNumberAt(doc, kManagerRecord + 1);
    const std::string systemManager = ManagerNumberAt(doc, kManagerRecord + 4);

    CMailboxList& list = groups.Mailboxes();
    std::vector<uint32_t> before;
    // The old numbers are kept by list position. The comparison below therefore relies on the
    // lengthening leaving the mailboxes in their places.
    for (int i = 0; i < list.GetCount(); ++i)
        before.push_back(NumberValue(list.GetFieldText(i, CMailboxList::kNumber)));
    bool ok = ExtendAllMailboxNumbers(list, groups.ServiceSettings(), length, messageManager, systemManager) == 0;
    for (int i = 0; i < list.GetCount() && i < static_cast<int>(before.size()); ++i) {
        const uint32_t after = NumberValue(list.GetFieldText(i, CMailboxList::kNumber));
        // The map leads from the new number to the old one. If 200 became 2000, the entry is
        // renumbered[2000] = 200. Mailboxes whose value did not change get no entry and are not
        // marked as changed.
        if (after != before[static_cast<size_t>(i)]) renumbered[after] = before[static_cast<size_t>(i)];
        // The unit gets every mailbox again under its new number.
        if (_MailboxParams* p = list.GetParamsAt(i); p && after != before[static_cast<size_t>(i)]) p->changed = 1;
        if (step) step();
    }
    // The service settings' custom-service table is the one the unit gets.
    unsigned char* outside = nullptr;
    // The decoded custom-service table has been lengthened and is copied into its section here.
    // That needs the group to have been read, which the extension page ensures before it starts a
    // build that will lengthen numbers. An unread group makes the result false.
    if (!doc.GroupRead(group::kServiceSettings))
        ok = false;
    else if (unsigned char* custom = GetCustomServiceTableBuffers(groups.ServiceSettings(), &outside);
             custom && doc.Section(imagefile::kCustomServices).size() >= customservice::kTableSize)
        std::memcpy(doc.Section(imagefile::kCustomServices).data(), custom, customservice::kTableSize);
    doc.MarkGroupDirty(group::kServiceSettings, dirty3::kAll);
    doc.MarkGroupDirty(group::kMailboxes);

    if (LengthenPortTrunkNumbers(doc, length, messageManager, systemManager) != 0) ok = false;
    if (doc.Sets().Decoded()) {
        if (doc.Sets().System()->ChangeNumberLength(length, 15, messageManager.c_str(), systemManager.c_str()) != 0)
            ok = false;
        doc.MarkGroupDirty(group::kSystemParameters, dirty4::kMailboxGroups);
    }

    // The system initialisation record: the length, then both managers.
    std::string first = messageManager, second = systemManager;
    // Only the copies are lengthened, while the originals stay as the numbers to compare with. The
    // second call can therefore still recognise both managers by their old numbers.
    schema::ExtendNumberDigits(first, length, messageManager.c_str(), systemManager.c_str());
    schema::ExtendNumberDigits(second, length, messageManager.c_str(), systemManager.c_str());
    uint8_t* record = doc.AdminTable().data() + kManagerRecord;
    record[0] = static_cast<uint8_t>(length);
    // An empty number is not written, so its three bytes keep what they held.
    if (!first.empty()) StringToBCD(record + 1, first.c_str(), 3);
    if (!second.empty()) StringToBCD(record + 4, second.c_str(), 3);
    // The record was written straight into the administration table, so the decoded administration
    // object is refreshed to follow it.
    groups.RefreshAdmin();
    return ok;
}

ExtensionDirectory GatherExtensionDirectory(CRaduradDoc& doc) {
    ExtensionDirectory dir;
    CTableGroups& groups = doc.Groups();
    groups.InstallMailboxHost();
    CMailboxList& list = groups.Mailboxes();
    // The facts are stored in list order, so a position in this vector is also the mailbox's index
    // in the document's list. Rows carry that index, and RebuildMailboxList later uses it to find
    // the mailbox to copy.
    for (int i = 0; i < list.GetCount(); ++i) {
        MailboxFacts m;
        m.number = list.GetFieldText(i, CMailboxList::kNumber);
        m.extension = list.GetFieldText(i, CMailboxList::kExtension);
        m.firstName = list.GetFieldText(i, CMailboxList::kFirstName);
        m.lastName = list.GetFieldText(i, CMailboxList::kLastName);
        m.classOfService = list.GetFieldText(i, CMailboxList::kClassOfService);
        m.interviewMailbox = list.GetFieldText(i, CMailboxList::kInterviewMailbox);
        dir.mailboxes.push_back(std::move(m));
    }
    dir.numberLength = DocumentMailboxNumberLength(doc);
    dir.operatorDay = doc.GetOperatorServiceDay();
    if (doc.Sets().Decoded()) {
        CSystemParameters* system = doc.Sets().System();
        // Both functions hold a plain pointer to the system parameters, so the directory is for
        // immediate use and must not outlive the document's decoded sets. If the sets are not
        // decoded the functions stay empty, and calling an empty std::function throws.
        dir.inExtensionGroup = [system](const std::string& e) { return system->FindInExtensionGroups(e) >= 0; };
        dir.isMailboxGroup = [system](const std::string& n) { return system->FindMailboxGroup(n) >= 0; };
    }
    dir.systemManagerName = T("IDMessagemailboxparametersCpp01");
    dir.messageManagerName = T("IDMessagemailboxparametersCpp02");
    return dir;
}

namespace {

// Writes the row's number, extension and names into a mailbox's tree.
bool SetMailboxIdentity(CParametersTree& tree, const ExtensionRow& row) {
    // A missing field returns false after earlier fields may already have been written. Both
    // callers work on a fresh copy and drop it in that case.
    const std::pair<const char*, const std::string*> fields[] = {
        {"IDMailboxParam|IDMailboxNo", &row.mailboxNumber},
        {"IDMailboxParam|IDMailboxExt", &row.extension},
        {"IDMailboxParam|IDMailboxFName", &row.firstName},
        {"IDMailboxParam|IDMailboxLName", &row.lastName},
    };
    for (const auto& [path, text] : fields) {
        CParameterDescriptor* d = tree.GetParameterDescriptorByID(path);
        if (!d) return false;
        d->SetValue(*text);
    }
    return true;
}

std::unique_ptr<_MailboxParams> NewMailboxFromDefault(const ExtensionRow& row) {
    const _MailboxParams* defaults = mailboxes::LoadDefaultMailbox(false);
    if (!defaults) return nullptr;
    auto p = std::make_unique<_MailboxParams>();
    // The parameters and the raw template record are two separate parts of a mailbox, and both
    // must be copied for the new one to be usable.
    if (!CopyMailboxParams(p.get(), defaults) || !mailboxes::CopyMailboxTemplateRecord(p->record)) return nullptr;
    p->isNew = 1;
    p->changed = 0;
    CParametersTree& tree = p->tree[0];
    mailboxes::LockUniqueMailboxFields(tree, false);
    // Number, extension and names are written before the loop below disables the first two. The
    // first name and last name are not disabled, so they can still be changed on the next page.
    if (!SetMailboxIdentity(tree, row)) return nullptr;
    // Number, extension and password come from the selection and the
    // security settings, not from the user on the next page.
    for (const char* path :
         {"IDMailboxParam|IDMailboxNo", "IDMailboxParam|IDMailboxExt", "IDMailboxParam|IDMbxPassword"}) {
        CParameterDescriptor* d = tree.GetParameterDescriptorByID(path);
        if (!d) return nullptr;
        d->Disable(true, true);
    }
    mailboxes::SetMailboxPassword(tree, "");
    mailboxes::ApplyDefaultPassword(tree, false);
    return p;
}

}  // namespace

// Works in two passes: the editor's list is emptied, then filled with a copy or a new mailbox for
// each selected row. The document's own list is only read. A stop or a failure leaves the working
// list partly filled, so it must not be shown then.
RebuildResult RebuildMailboxList(CRaduradDoc& doc, CMailboxList& working, const std::vector<ExtensionRow>& rows,
                                 const RebuildProgress& progress, const std::atomic<bool>* stop) {
    CTableGroups& groups = doc.Groups();
    groups.InstallMailboxHost();
    std::vector<uint32_t>& deleted = groups.DeletedMailboxes();
    const auto n = static_cast<uint32_t>(working.GetCount());
    // Progress counts removals and rows together. With 120 old mailboxes and 150 rows the total is
    // 270: the removals report 1 to 120 and the first row reports 121.
    const auto total = n + static_cast<uint32_t>(rows.size());
    const auto stopped = [stop] { return stop && stop->load(); };
    // The list of deletions is made anew on each rebuild, so a row that was unchecked last time
    // and is checked now does not remain in it.
    deleted.clear();
    for (uint32_t removed = 1; working.GetCount() > 0; ++removed) {
        if (stopped()) return RebuildResult::kStopped;
        // Mailboxes are taken from the end, so the ones still in the list keep their positions.
        working.RemoveAt(working.GetCount() - 1);
        if (progress) progress(removed, total);
    }
    CMailboxList& master = groups.Mailboxes();
    uint32_t done = n;
    for (const ExtensionRow& row : rows) {
        if (stopped()) return RebuildResult::kStopped;
        ++done;
        if (!row.selected) {
            // Only a row that stands for an existing mailbox can lead to a deletion. An unchecked
            // proposal for a new mailbox has nothing to delete and is skipped.
            if (row.mailboxIndex >= 0) deleted.push_back(NumberValue(row.mailboxNumber));
            if (progress) progress(done, total);
            continue;
        }
        std::unique_ptr<_MailboxParams> made;
        const bool isNew = row.mailboxIndex < 0;
        if (isNew) {
            made = NewMailboxFromDefault(row);
        } else {
            CMailboxRef ref = master.GetAt(row.mailboxIndex);
            if (const _MailboxParams* source = ref.GetParams()) {
                made = std::make_unique<_MailboxParams>();
                // An existing mailbox keeps all its settings; only number, extension and names are
                // taken from the row. A copy that could not be completed is dropped, and the null
                // pointer is reported as a failure below.
                if (!CopyMailboxParams(made.get(), source) || !SetMailboxIdentity(made->tree[0], row)) made.reset();
            }
        }
        if (!made) return RebuildResult::kFailed;
        try {
            working.AddMailbox(std::move(made));
        } catch (const VMException&) {
            return RebuildResult::kFailed;
        }
        // The list keeps the mailbox encoded; its number, extension and
        // password stay fixed however often the editor decodes it again.
        if (isNew) working.LockIdentity(working.GetCount() - 1);
        if (progress) progress(done, total);
    }
    return RebuildResult::kDone;
}

std::string CWizSelectExtensionsPage::Caption() const {
    return DialogCaption("IDD_QUICK_SETUP_WIZARD21", "Quick Setup - Extensions");
}

bool CWizSelectExtensionsPage::Checked(int row) const {
    return row >= 0 && static_cast<size_t>(row) < m_checked.size() && m_checked[static_cast<size_t>(row)];
}

bool CWizSelectExtensionsPage::Locked(int row) const {
    return row >= 0 && static_cast<size_t>(row) < m_rows.size() && m_rows[static_cast<size_t>(row)].locked;
}

// Locked rows keep the state proposed for them. SelectAll and ClearAll pass over them in the same
// way.
bool CWizSelectExtensionsPage::SetChecked(int row, bool checked) {
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size() || Locked(row)) return false;
    m_checked[static_cast<size_t>(row)] = checked;
    return true;
}

void CWizSelectExtensionsPage::SelectAll() {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!m_rows[i].locked) m_checked[i] = true;
}

void CWizSelectExtensionsPage::ClearAll() {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!m_rows[i].locked) m_checked[i] = false;
}

// The rows themselves stay in place, because checks, marks and conflict results refer to them by
// index. Extensions "200", "99" and "100" give the order 1, 2, 0. Rows with equal extensions keep
// the order in which they were built.
std::vector<int> CWizSelectExtensionsPage::DisplayOrder() const {
    std::vector<int> order(m_rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return ExtensionBefore(m_rows[static_cast<size_t>(a)].extension, m_rows[static_cast<size_t>(b)].extension);
    });
    return order;
}

bool CWizSelectExtensionsPage::OnSetActive() {
    // Without a request the page shows the rows and checks as the user left them, for example when
    // coming back from the mailboxes.
    if (!m_rebuild) {
        Sheet()->SetWizardButtons(wizard::kBack | wizard::kNext);
        return true;
    }
    // One request gives one build. After a failed build the automatic configuration page makes a
    // new request at its next Next.
    m_rebuild = false;
    Sheet()->SetWizardButtons(0);
    CRaduradDoc* doc = m_services.doc;
    auto* autoConfig =
        dynamic_cast<CWizAutoConfigurationPage*>(Sheet()->Page(Sheet()->IndexOfDialog(qswiz::kAutoConfigurationPage)));
    if (!doc || !autoConfig) return false;
    m_rows.clear();
    m_checked.clear();
    m_marked.clear();
    // The rows read the mailboxes, the operator service and the groups.
    if (!doc->EnsureGroupRead(group::kMailboxes)) return false;
    // The worker reads this list by reference while it builds. The configuration job that fills it
    // must therefore have ended, which holds because Next is enabled only by OnJobEnded.
    const std::vector<ExtensionEntry>& pbx = autoConfig->Job().Extensions();
    // Every number the service settings hold grows too.
    if (LongestExtension(pbx) > DocumentMailboxNumberLength(*doc) && !doc->EnsureGroupRead(group::kServiceSettings))
        return false;

    // The build runs on a worker under the shared progress window; the
    // window's end is the worker's last act, so the stop below joins it.
    auto end = std::make_shared<std::atomic<int>>(static_cast<int>(BuildEnd::kRowsFailed));
    auto failureKey = std::make_shared<std::string>();
    CWorkerThread worker;
    const bool started = worker.Start([this, doc, &pbx, end, failureKey](const std::atomic<bool>& stop) -> uint32_t {
        while (!g_FullProgressDlg.InitialisedEvent().IsSet()) {
            if (stop.load()) return 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const BuildEnd result = Build(*doc, pbx, *failureKey);
        end->store(static_cast<int>(result));
        g_FullProgressDlg.CloseByCode(result != BuildEnd::kDone);
        return result == BuildEnd::kDone ? 0 : 1;
    });
    if (!started) return false;
    const int code = doc->RunFullProgress(T("IDNewMessageWizSelectExtensionsPage00"));
    // The worker fills m_rows and the failure key. Joining it here means that both are read below
    // only after its last write.
    while (!worker.Stop(0, qswiz::kStopWaitMs)) {}
    // The worker shows no window: its failure is told here.
    const auto result = static_cast<BuildEnd>(end->load());
    const char* failure = result == BuildEnd::kSaveFailed     ? "IDNewMessageWizMailboxEditor02"
                          : result == BuildEnd::kLengthFailed ? "IDNewMessageWizSelectExtensionsPage03"
                          : result == BuildEnd::kRowsFailed && !failureKey->empty() ? failureKey->c_str()
                                                                                   : nullptr;
    if (failure && m_services.messageBox) m_services.messageBox->Show(T(failure), mb::kOk);
    if (code != kIdOk || result != BuildEnd::kDone) return false;
    // The check boxes start from the proposed selection. From here on m_checked has one entry for
    // each row, which SetChecked, SelectAll and ClearAll need when they index it.
    for (const ExtensionRow& row : m_rows) m_checked.push_back(row.selected != 0);
    Sheet()->SetWizardButtons(wizard::kBack | wizard::kNext);
    return true;
}

// Runs on the worker thread and shows no message itself; OnSetActive turns the result into one. If
// the PBX has longer extensions than the mailbox numbers, the document is saved and lengthened
// first, and only then are the rows built.
CWizSelectExtensionsPage::BuildEnd CWizSelectExtensionsPage::Build(CRaduradDoc& doc,
                                                                 const std::vector<ExtensionEntry>& pbx,
                                                                 std::string& failureKey) {
    const int length = DocumentMailboxNumberLength(doc);
    const int longest = LongestExtension(pbx);
    const auto mailboxes = static_cast<uint32_t>(doc.Groups().Mailboxes().GetCount());
    // One step per pair and per mailbox, and per mailbox renumbered.
    g_FullProgressDlg.SetMode(1);
    // With 100 pairs, 40 mailboxes, a longest extension of 4 and a number length of 3 the total is
    // 100 + 40 + 40 = 180. Without lengthening it is 140.
    g_FullProgressDlg.SetTotal(static_cast<uint32_t>(pbx.size()) + mailboxes +
                               (longest > length ? mailboxes : 0));
    g_FullProgressDlg.SetPosition(0);
    uint32_t done = 0, shown = 0;
    // One counter serves both the lengthening and the building of the rows, so the bar runs
    // through once and does not start again.
    const auto step = [&] {
        g_FullProgressDlg.SetCount(++done);
        const uint32_t percent = g_FullProgressDlg.GetPercent();
        if (percent != shown) {
            shown = percent;
            g_FullProgressDlg.SetPosition(static_cast<int32_t>(percent));
        }
    };
    if (longest > length) {
        // The document as it is now comes back with Back.
        if (!SaveTempDocument(doc, qswiz::kLengthSnapshot)) return BuildEnd::kSaveFailed;
        const bool lengthened = ChangeMailboxNumberLength(doc, longest, step);
        m_lengthChanged = true;
        m_restoreOnBack = true;
        if (!lengthened) {
            // A document half lengthened is not kept.
            RestoreTempDocument(doc, qswiz::kLengthSnapshot);
            doc.Groups().RenumberedMailboxes().clear();
            m_lengthChanged = false;
            return BuildEnd::kLengthFailed;
        }
    }
    if (doc.Sets().Decoded()) {
        CParameterDescriptor* d =
            doc.Sets().System()->GetMainTree().GetParameterDescriptorByID(kMaxExtensionLengthPath);
        // The PBX's maximum extension length is only raised. A value that is already as large as
        // the longest extension stays, and text without a number counts as 0.
        if (d && std::atoi(d->GetValueAsString().c_str()) < longest) d->SetValue(std::to_string(longest));
    }
    // The facts are gathered after the lengthening, so the rows are compared with the mailbox
    // numbers in their new form.
    ExtensionBuild build = BuildExtensionRows(pbx, GatherExtensionDirectory(doc), step);
    if (!build.failureKey.empty()) {
        // The longer numbers stay in the document in this case. m_lengthChanged remains set, so a
        // cancel can still restore the snapshot.
        failureKey = build.failureKey;
        return BuildEnd::kRowsFailed;
    }
    m_rows = std::move(build.rows);
    return BuildEnd::kDone;
}

int CWizSelectExtensionsPage::OnWizardNext() {
    CRaduradDoc* doc = m_services.doc;
    auto* mailboxes = dynamic_cast<CWizMailboxEditor*>(Sheet()->Page(Sheet()->IndexOfDialog(qswiz::kMailboxPage)));
    if (!doc || !mailboxes) return wizard::kStay;
    // Back from a later page: the mailbox page starts again from the
    // document as it was before it applied its list.
    if (mailboxes->SnapshotTaken()) {
        if (!RestoreTempDocument(*doc, qswiz::kMailboxSnapshot)) return wizard::kStay;
        mailboxes->ForgetSnapshot();
    }
    m_marked.clear();
    // This call also writes the selected flags of the rows, which the mailbox page reads for its
    // rebuild. Even a conflict may have changed some of them, and a later successful check sets
    // them all.
    const SelectionConflict conflict =
        CheckSelection(m_rows, m_checked, DisplayOrder(), GatherExtensionDirectory(*doc));
    if (!conflict.key.empty()) {
        // A row index of -1 means that the conflict has no such row, as with a limit on the number
        // of rows.
        if (conflict.rowA >= 0) m_marked.insert(conflict.rowA);
        if (conflict.rowB >= 0) m_marked.insert(conflict.rowB);
        if (m_services.messageBox)
            m_services.messageBox->Show(
                conflict.limit ? text::FormatTranslatedText(conflict.key, {conflict.limit}) : T(conflict.key), mb::kOk);
        return wizard::kStay;
    }
    // An old returning mark would make the mailbox page keep its previous list and ignore the
    // selection just checked.
    mailboxes->ClearReturning();
    return qswiz::kMailboxPage;
}

int CWizSelectExtensionsPage::OnWizardBack() {
    // The restore happens only while m_restoreOnBack is set, which the mailbox page clears once it
    // has opened. If it fails the user stays here, because the document would otherwise still hold
    // the longer numbers.
    if (m_lengthChanged && m_restoreOnBack && m_services.doc) {
        if (!RestoreTempDocument(*m_services.doc, qswiz::kLengthSnapshot)) return wizard::kStay;
        m_services.doc->Groups().RenumberedMailboxes().clear();
        m_lengthChanged = false;
        if (auto* mailboxes =
                dynamic_cast<CWizMailboxEditor*>(Sheet()->Page(Sheet()->IndexOfDialog(qswiz::kMailboxPage))))
            mailboxes->ForgetSnapshot();
    }
    // Back skips the automatic configuration page, whose job would start again as soon as it was
    // shown.
    return qswiz::kPbxEnvironmentPage;
}

void CWizSelectExtensionsPage::OnCancel() {
    // Nothing reached the unit: the document keeps the unit's numbers.
    if (!m_lengthChanged || !m_services.doc) return;
    // A cancel does not ask for m_restoreOnBack: the shorter numbers come back even after the
    // mailbox page was open. The flag is cleared only on success, and a further call then does
    // nothing.
    if (RestoreTempDocument(*m_services.doc, qswiz::kLengthSnapshot)) {
        m_services.doc->Groups().RenumberedMailboxes().clear();
        m_lengthChanged = false;
    }
}

// ---------------------------------------------------------------- the wizard

QuickSetupWizard::QuickSetupWizard(QuickSetupServices services)
    : m_services(std::move(services)), m_sheet(T("IDNewMessageRaduradView03")) {
    // The order of adding is the order that a default Next follows: security leads to the
    // environment, and the mailboxes lead to the ports and trunks and then to the finish.
    m_sheet.AddPage(&m_security);
    m_sheet.AddPage(&m_environment);
    m_sheet.AddPage(&m_autoConfig);
    m_sheet.AddPage(&m_mailboxes);
    m_sheet.AddPage(&m_portTrunk);
    m_sheet.AddPage(&m_finish);
    // Reached by its dialog id only (after the automatic configuration); last
    // on the sheet so the other pages keep their places.
    m_sheet.AddPage(&m_extensions);
}

void QuickSetupWizard::Ended(int result) {
    // Runs for a finished wizard too, so the document keeps no callback into the automatic
    // configuration page.
    m_autoConfig.LeaveOperationState();
    if (result != wizard::kResultFinish) {
        // A cancelled sheet resets every page, not only the one shown.
        // The document of before the longer numbers first, so the pages'
        // own cancels then put back what they kept.
        m_extensions.OnCancel();
        // The parameters as they were before a new PBX's defaults.
        m_environment.OnCancel();
        // The security and the port and trunk pages write their saved bytes into the document.
        // They come after the snapshot restore, which replaces the whole document and would
        // overwrite what they had put back.
        m_security.OnCancel();
        m_portTrunk.OnCancel();
        // With the link gone nothing can be put back, and the lost link is said.
        if (m_autoConfig.Running() == false && m_services.doc && m_services.doc->IsConnected() &&
            m_services.writer && !m_autoConfig.Job().RestorePBXEnvironment() && m_services.messageBox)
            m_services.messageBox->Show(T(CQuickSetupAutoConfig::RestoreFailureKey()), mb::kOk | mb::kIconWarning);
    }
    // Both endings pass here, so no snapshot file is left behind by a finish or by a cancel whose
    // restore did not use it.
    RemoveQuickSetupSnapshots();
    // The map's indexes point into the file just removed and have no meaning without it.
    if (m_services.doc) m_services.doc->Groups().MailboxSnapshot().clear();
}

}  // namespace radurad
