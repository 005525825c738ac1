// The quick-setup wizard without windows, on the wizard sheet: the PBX
// environment page (which offers the automatic configuration), the automatic
// configuration page (its job on a worker thread), the finish page (the
// unit's date and time) and the finish dialog's logic (the send sequence on
// a worker thread). The job and the finish sequence report their end to the
// page's window as message 0x401; a worker never touches a window.
//
// The system security, mailbox and port and trunk pages embed the console's
// own tab pages (pages 7, 0 and 2) and drive them only through the tab-page
// operations; the window hands each its page. A page without one passes.
//
// After an automatic configuration the extension selection page proposes a
// mailbox for each of the PBX's extensions; when the PBX's extensions are
// longer than the unit's mailbox numbers, it lengthens every mailbox number
// of the document first (Back reads the document as it was back).
#pragma once

#include "console/common/message_box.h"
#include "console/document/percent_helper.h"
#include "console/shell/quick_setup.h"
#include "console/shell/quick_setup_extensions.h"
#include "console/shell/wizard_sheet.h"
#include "console/shell/worker_thread.h"

#include "platform/messages.h"

#include "outside/templates/templates.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class CMailboxList;

namespace radurad {

class CRaduradDoc;
class ITabPage;
struct OperationStateToken;

namespace qswiz {
constexpr int kSecurityPage = 166;
constexpr int kPbxEnvironmentPage = 167;
constexpr int kAutoConfigurationPage = 272;
constexpr int kMailboxPage = 168;
constexpr int kPortTrunkPage = 188;
constexpr int kFinishPage = 189;
constexpr int kSelectExtensionsPage = 190;
// The document as it was before the extension selection lengthened the
// mailbox numbers.
constexpr const char* kLengthSnapshot = "quicksetup_se.tmp";
// The document as it was when the mailbox page first applied its list.
constexpr const char* kMailboxSnapshot = "quicksetup_mbx.tmp";
constexpr uint32_t kStopWaitMs = 400;
// The longest one step of the automatic configuration may wait for the unit
// (the extension list), with a margin: the page's wait for a stopping job.
constexpr uint32_t kJobStepLimitMs = qsetup::kExtensionListWaitMs + 60000;
}  // namespace qswiz

struct QuickSetupServices {
    CRaduradDoc* doc = nullptr;
    IQuickSetupWriter* writer = nullptr;
    MessageBoxService* messageBox = nullptr;
    // Runs the finish dialog modally over the finish data: 1 when every step
    // went out, 2 when the user closed it after a failure.
    std::function<int(QuickSetupFinishData&)> runFinishDialog;
};

// The first page: the console's system security page. Next encodes the
// edited security into the administration table; a cancel of the wizard
// puts the security as it was when the page was first shown back.
class CWizSystemSecurityPage : public CWizardPage {
public:
    explicit CWizSystemSecurityPage(const QuickSetupServices& s) : CWizardPage(qswiz::kSecurityPage), m_services(s) {}
    std::string Caption() const override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    int OnWizardNext() override;
    void OnCancel() override;
    void SetEmbeddedPage(ITabPage* page) { m_embedded = page; }

private:
    const QuickSetupServices& m_services;
    ITabPage* m_embedded = nullptr;
    bool m_saved = false;
    CParametersTree m_tree;
    std::vector<uint8_t> m_records;
};

// The console's PBX parameters page as the environment page hosts it,
// without a window: it edits a copy of the document's system parameters,
// applies the defaults of a new PBX type or integration mode at once, checks
// and applies its values on Next, undoes its changes when the wizard is
// cancelled and, at the finish, carries a changed PBX environment to the
// table groups of pages that are not open.
class IQuickSetupPbxParameters {
public:
    virtual ~IQuickSetupPbxParameters() = default;
    // Loads the copy from the document the first time; false when it cannot.
    virtual bool Prepare() = 0;
    // The copy's main tree (the PBX environment under "IDPBXParams|IDPBXEnv").
    virtual CParametersTree* Tree() = 0;
    // An edit of one value (a path below the main tree's root); false when
    // the node is missing or refuses the text, or the PBX change it makes
    // cannot be undone.
    virtual bool SetValue(const std::string& path, const std::string& text) = 0;
    // Checks the values (showing the failure) and puts them into the document.
    virtual bool Apply() = 0;
    // Puts the document back as it was before the first PBX change.
    virtual void Cancel() = 0;
    // A changed PBX environment reaches the other table groups; false when
    // a write failed.
    virtual bool ApplyPbxConsequences() = 0;
};
using QuickSetupPbxParametersMaker = std::function<std::unique_ptr<IQuickSetupPbxParameters>(CRaduradDoc&)>;
// Registered by the system pages; without one the environment page edits the
// document's parameters directly.
void SetQuickSetupPbxParametersMaker(QuickSetupPbxParametersMaker maker);

class CWizPBXEnvironementPage : public CWizardPage {
public:
    explicit CWizPBXEnvironementPage(const QuickSetupServices& s)
        : CWizardPage(qswiz::kPbxEnvironmentPage), m_services(s) {}
    ~CWizPBXEnvironementPage() override;
    std::string Caption() const override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    int OnWizardNext() override;
    void OnCancel() override;
    // The finish's part of the hosted page; true without one.
    bool ApplyPbxConsequences();
    // Set by the window: closes an editor open in the shown tree, keeping its
    // value; false (the page stays) when the value is refused.
    std::function<bool()> closeEditor;

    // The PBX environment as the page shows it: (text id, name, value) of
    // each child of "IDPBXParams|IDPBXEnv"; empty without decoded sets.
    struct Row {
        std::string id;
        std::string name;
        std::string value;
    };
    std::vector<Row> Rows() const;
    // Sets one value of the PBX environment; false when the node is missing
    // or refuses the text.
    bool SetValue(const std::string& id, const std::string& text);
    bool AutoConfiguration() const { return m_autoConfig; }
    // The tree the page edits (the hosted page's copy, else the document's
    // main tree); the environment is its subtree kEnvironmentPath.
    CParametersTree* Tree() const;
    static constexpr const char* kEnvironmentPath = "IDPBXParams|IDPBXEnv";

private:

    const QuickSetupServices& m_services;
    bool m_autoConfig = false;
    std::unique_ptr<IQuickSetupPbxParameters> m_hidden;
};

class CWizAutoConfigurationPage : public CWizardPage {
public:
    explicit CWizAutoConfigurationPage(const QuickSetupServices& s);
    ~CWizAutoConfigurationPage() override;
    std::string Caption() const override;
    bool OnSetActive() override;
    // The extension selection follows, built anew.
    int OnWizardNext() override;
    bool OnKillActive() override;
    bool OnQueryCancel() override { return !m_job.IsRunning(); }
    void OnCancel() override;
    // The unit's transfer progress (operation state 6, user-interface thread):
    // code 5 the size of the table to come, 2 and 3 the bytes so far.
    void OnUnitNotification(int32_t code, uint32_t data);
    const PercentHelper& Progress() const { return m_progress; }
    const std::string& ProgressText() const { return m_progressText; }
    // Leaves operation state 6 and withdraws the page from the document.
    void LeaveOperationState();

    // The window that receives message 0x401 (the page's own target).
    void SetWindow(platform::MessageTarget* window) {
        std::lock_guard lock(m_window->lock);
        m_window->target = window;
    }
    // Message 0x401 on the user-interface thread.
    void OnJobEnded(uintptr_t failed);
    // Message 0x402 on the user-interface thread: the list check's progress
    // (records checked of records); the text "... (p%)..." follows each
    // change of the percentage.
    void OnRecordProgress(uint32_t done, uint32_t total);
    bool Running() const { return m_job.IsRunning(); }
    CQuickSetupAutoConfig& Job() { return *m_autoConfig; }
    std::function<void()> changed;

private:
    const QuickSetupServices& m_services;
    // Shared with the job, which may outlive the page's bounded wait.
    std::shared_ptr<CQuickSetupAutoConfig> m_autoConfig;
    CWorkerThread m_job;
    // The page's window as the job reaches it; cleared when the page goes.
    struct WindowSlot {
        std::mutex lock;
        platform::MessageTarget* target = nullptr;
    };
    std::shared_ptr<WindowSlot> m_window = std::make_shared<WindowSlot>();
    OperationStateToken* m_token = nullptr;
    PercentHelper m_progress;
    std::string m_progressText;
    uint32_t m_shownPercent = 0;
};

// Saves the whole document into a file of the data folder (mode 0600, a
// temporary name renamed into place); false when it could not be written.
bool SaveTempDocument(CRaduradDoc& doc, const std::string& relative);
// Reads the whole document back from such a file (the models of the groups
// read so far follow it) and forgets the mailboxes deleted since; the file
// goes (it holds passwords). False when it could not be read: the document
// is then as it was.
bool RestoreTempDocument(CRaduradDoc& doc, const std::string& relative);
// Removes the quick setup's snapshot files.
void RemoveQuickSetupSnapshots();
// Maps the mailbox numbers of the records in the snapshot file at `path` to
// their positions (the document's snapshot map; empty when unreadable).
void MapMailboxSnapshot(CRaduradDoc& doc, const std::string& path);
// The packed BCD bytes of the mailbox number at the start of a record.
constexpr int kSnapshotNumberBytes = 3;

// The document's mailbox number length (the first byte of the system
// initialisation record).
int DocumentMailboxNumberLength(const CRaduradDoc& doc);
// Lengthens every mailbox number the document holds to `length` digits: the
// mailboxes and what they name, the port and trunk services, the service
// settings with routing, holidays and custom services, the system groups and
// the system initialisation record (the length and the two manager numbers,
// which become 9...8 and 9...9). The renumber map gets each mailbox's new
// number with its old one. False when a part could not be lengthened.
// `step` (may be empty) is called once for each mailbox renumbered.
bool ChangeMailboxNumberLength(CRaduradDoc& doc, int length, const std::function<void()>& step = {});
// What the extension rules read of the document.
ExtensionDirectory GatherExtensionDirectory(CRaduradDoc& doc);

// How the wizard reaches the working list of the console's mailbox page it
// embeds (the mailbox area installs it): the list, and the page's grid
// emptied so that its next activation shows the list again.
struct WizardMailboxAccess {
    std::function<CMailboxList*(ITabPage*)> workingList;
    std::function<void(ITabPage*)> reload;
};
void SetWizardMailboxAccess(WizardMailboxAccess access);
const WizardMailboxAccess& GetWizardMailboxAccess();

// Rebuilds a working mailbox list from the extension rows: one mailbox per
// selected row (a copy of the existing mailbox with the row's identity, or a
// new one from the default mailbox, its number, extension and password
// fixed); the numbers of deselected existing mailboxes go to the document's
// deletion list, which starts empty. kFailed when a mailbox could not be
// made, kStopped when the stop flag rose (the list holds the rows before).
// `progress` gets the steps done of (old mailboxes + rows) after each step.
enum class RebuildResult { kDone, kFailed, kStopped };
using RebuildProgress = std::function<void(uint32_t done, uint32_t total)>;
RebuildResult RebuildMailboxList(CRaduradDoc& doc, CMailboxList& working, const std::vector<ExtensionRow>& rows,
                                 const RebuildProgress& progress = {}, const std::atomic<bool>* stop = nullptr);

// The extension selection page.
class CWizSelectExtensionsPage : public CWizardPage {
public:
    explicit CWizSelectExtensionsPage(const QuickSetupServices& s)
        : CWizardPage(qswiz::kSelectExtensionsPage), m_services(s) {}
    std::string Caption() const override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

    // The automatic configuration ran again: the next activation rebuilds.
    void RequestRebuild() { m_rebuild = true; }
    // The mailbox page was shown: Back no longer reads the document back.
    void ClearRestoreOnBack() { m_restoreOnBack = false; }
    bool LengthChanged() const { return m_lengthChanged; }
    // A cancelled wizard: the document goes back to its numbers of before.
    void OnCancel() override;

    // The rows in build order, their check boxes and the rows a failed Next
    // marked; the list shows them in DisplayOrder (by extension).
    const std::vector<ExtensionRow>& Rows() const { return m_rows; }
    bool Checked(int row) const;
    bool Locked(int row) const;
    // False for a locked row, which keeps its check box.
    bool SetChecked(int row, bool checked);
    void SelectAll();
    void ClearAll();
    const std::set<int>& Marked() const { return m_marked; }
    std::vector<int> DisplayOrder() const;

private:
    // What the build on the worker did (the page shows its failure).
    enum class BuildEnd { kDone, kSaveFailed, kLengthFailed, kRowsFailed };
    BuildEnd Build(CRaduradDoc& doc, const std::vector<ExtensionEntry>& pbx, std::string& failureKey);
    const QuickSetupServices& m_services;
    bool m_rebuild = true;
    bool m_restoreOnBack = true;
    bool m_lengthChanged = false;
    std::vector<ExtensionRow> m_rows;
    std::vector<bool> m_checked;
    std::set<int> m_marked;
};

// The console's mailbox editor page in wizard mode. On the first Next the
// page keeps a snapshot of the document; a snapshot that cannot be written
// keeps the user on the page with the edits. Next then applies the editor's
// list to the document (its deletions join the document's list).
class CWizMailboxEditor : public CWizardPage {
public:
    explicit CWizMailboxEditor(const QuickSetupServices& s) : CWizardPage(qswiz::kMailboxPage), m_services(s) {}
    std::string Caption() const override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    void SetEmbeddedPage(ITabPage* page) { m_embedded = page; }
    ITabPage* EmbeddedPage() const { return m_embedded; }
    bool SnapshotTaken() const { return m_snapshot; }
    // The extension selection read the snapshot back: the next Next takes one again.
    void ForgetSnapshot() { m_snapshot = false; }
    // Set by the port and trunk page's Back: the page comes back as it was.
    void SetReturning() { m_returning = true; }
    // Cleared by the extension selection's Next: the list follows the rows.
    void ClearReturning() { m_returning = false; }

private:
    // The rebuild on a worker under the shared full progress window; false
    // (activation refused) unless the window ended with OK.
    bool RunRebuild(CMailboxList& working, const std::vector<ExtensionRow>& rows);
    const QuickSetupServices& m_services;
    ITabPage* m_embedded = nullptr;
    bool m_snapshot = false;
    bool m_returning = false;
};

// The console's port and trunk page. The custom-service tables as they were
// when the page was first shown come back when the wizard is cancelled.
class CWizPortTrunkPage : public CWizardPage {
public:
    explicit CWizPortTrunkPage(const QuickSetupServices& s) : CWizardPage(qswiz::kPortTrunkPage), m_services(s) {}
    std::string Caption() const override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    void OnCancel() override;
    void SetEmbeddedPage(ITabPage* page) { m_embedded = page; }
    // The embedded page's interview-mailbox link: the wizard's own mailbox
    // step comes back as it was left (not rebuilt); false when this page
    // keeps the sheet or the mailbox step refuses.
    bool ShowMailboxStep();

private:
    const QuickSetupServices& m_services;
    ITabPage* m_embedded = nullptr;
    bool m_saved = false;
    std::vector<uint8_t> m_customServices;
    std::vector<uint8_t> m_outsideNumbers;
};

// The finish dialog's logic: the send sequence on its worker.
class CQuickSetupFinishDlgLogic {
public:
    CQuickSetupFinishDlgLogic(const QuickSetupServices& s, QuickSetupFinishData& data);
    ~CQuickSetupFinishDlgLogic();
    void SetWindow(platform::MessageTarget* window) { m_window = window; }
    // Starts the worker; false (and the dialog failed) when it cannot start.
    bool Start();
    // Message 0x401 on the user-interface thread.
    void OnResult(uintptr_t failed);
    // Message 0x402 on the user-interface thread: the byte counter's total
    // (w) and done value (l), each -1 when it stays as it is.
    void OnProgress(uintptr_t total, intptr_t done);
    const PercentHelper& Progress() const { return m_progress; }
    bool Ended() const { return m_ended; }
    bool Failed() const { return m_failed; }
    // The dialog's result: 1 every step went out, 2 closed after a failure.
    int Result() const { return m_failed ? 2 : 1; }
    CQuickSetupSender& Sender() { return m_sender; }

private:
    CRaduradDoc& m_doc;
    QuickSetupFinishData& m_data;
    CQuickSetupSender m_sender;
    OperationStateToken* m_token = nullptr;
    MessageBoxService* m_boxes;
    CWorkerThread m_worker;
    platform::MessageTarget* m_window = nullptr;
    PercentHelper m_progress;  // the bytes of the record going out; nothing shows it
    bool m_ended = false;
    bool m_failed = false;
};

class CWizFinishPage : public CWizardPage {
public:
    explicit CWizFinishPage(const QuickSetupServices& s) : CWizardPage(qswiz::kFinishPage), m_services(s) {}
    std::string Caption() const override;
    bool OnSetActive() override;
    int OnWizardBack() override;
    bool OnWizardFinish() override;

    // The pickers: year 2000 to 2036, month 1-12, day, hour, minute.
    struct DateTime {
        int year = 2000, month = 1, day = 1, hour = 0, minute = 0;
    };
    const DateTime& Shown() const { return m_shown; }
    bool PickersEnabled() const { return m_pickersEnabled; }
    // A picker changed: the date and time go to the unit at Finish.
    bool SetDateTime(const DateTime& value);
    QuickSetupFinishData& FinishData() { return m_data; }

private:
    const QuickSetupServices& m_services;
    QuickSetupFinishData m_data;
    DateTime m_shown;
    uint8_t m_sixth = 0;
    bool m_pickersEnabled = true;
};

class QuickSetupWizard {
public:
    explicit QuickSetupWizard(QuickSetupServices services);
    CWizardSheet& Sheet() { return m_sheet; }
    CWizSystemSecurityPage& Security() { return m_security; }
    CWizPBXEnvironementPage& Environment() { return m_environment; }
    CWizAutoConfigurationPage& AutoConfiguration() { return m_autoConfig; }
    CWizMailboxEditor& Mailboxes() { return m_mailboxes; }
    CWizPortTrunkPage& PortTrunk() { return m_portTrunk; }
    CWizFinishPage& Finish() { return m_finish; }
    CWizSelectExtensionsPage& Extensions() { return m_extensions; }
    // After the run: a wizard that did not finish puts the unit's PBX
    // environment back; the mailbox snapshot (it holds passwords) goes.
    void Ended(int result);

private:
    QuickSetupServices m_services;
    CWizardSheet m_sheet;
    CWizSystemSecurityPage m_security{m_services};
    CWizPBXEnvironementPage m_environment{m_services};
    CWizAutoConfigurationPage m_autoConfig{m_services};
    CWizMailboxEditor m_mailboxes{m_services};
    CWizPortTrunkPage m_portTrunk{m_services};
    CWizFinishPage m_finish{m_services};
    CWizSelectExtensionsPage m_extensions{m_services};
};

}  // namespace radurad
