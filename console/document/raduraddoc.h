// The console's document: one unit connection or one parameter file. It
// keeps the unit's tables as raw images exactly as the unit sent them (each
// copy bounded by the size the unit sent), the parameter-file sections it
// carries along unread, the group flags and the operation state, and owns
// the worker thread on which every unit operation runs.
//
// The user-interface side of an operation: post a work item, then run a
// modal progress window (RunFullProgress / RunInfoProgress) until the item's
// completion guard (CDocOperationScope) closes it with OK or Cancel. A
// failing item throws a VMException; the worker posts its text with message
// 1029 to the main window after the window was closed, and the runner shows
// it before it returns (dropped when the document has gone, or its lost link
// was reported, by then).
#pragma once

#include "console/schema/date_list_set.h"
#include "console/document/admin_operations.h"
#include "console/document/admin_sets.h"
#include "console/document/prompt_operations.h"
#include "console/document/report_operations.h"
#include "console/document/report_options.h"
#include "console/document/schedule_runner.h"
#include "console/document/trace_operations.h"
#include "console/document/unit_operations.h"
#include "console/document/unit_state.h"
#include "console/common/frame_messages.h"
#include "console/document/group_operations.h"
#include "console/document/line_operations.h"
#include "console/document/document_link.h"
#include "console/document/main_loop.h"
#include "console/document/imagefile.h"
#include "console/common/message_box_service.h"
#include "console/document/progress_dialogs.h"

#include "core/foundation/vmobject.h"
#include "core/transport/connectparams.h"
#include "platform/messages.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CMailboxList;
class CMemberRecordList;
class CTransportEngine;
class ZAZEZIZUDIZuro;

namespace radurad {

class CRaduradDoc;

// What the document needs of its surroundings; the program fills it from
// the main window and the core object, tests from their fixtures.
struct DocumentServices {
    // The application's main window: messages 1029 (worker texts) and 1036.
    platform::MessageTarget* mainWindow = nullptr;
    // The core's transport engine; empty when the core has none.
    std::function<SPtr<CTransportEngine>()> transport;
    // A new window for a progress run (full: the full progress window).
    std::function<std::unique_ptr<ProgressView>(bool full)> makeProgressView;
    // Message boxes shown on the user-interface thread.
    MessageBoxService* messageBox = nullptr;
    // "PBXDefaults/defaultadmi200.adm": the default configuration.
    std::string defaultImagePath;
    // Decodes the administration table into the document's sets: 0, or the
    // step (1 to 5) that failed. Empty: the table is kept undecoded.
    // DecodeWithSystemSchema is the program's choice.
    std::function<int(CRaduradDoc&)> decodeAdministration;
    // Ends every wait of the core at once (sets the core's shutdown event),
    // for the Cancel of the connecting window; resumeCoreWaits lets the core
    // wait again afterwards. Empty: the connection cannot be cancelled.
    std::function<void()> cancelCoreWaits;
    std::function<void()> resumeCoreWaits;
    // After a lost link: closes every tool window and dialog of the
    // user-interface thread and calls `done` once they are all gone. Empty:
    // there are none (done at once).
    std::function<void(std::function<void()> done)> closeToolWindows;
    // Called on the worker once a unit's administration table is read and
    // decoded, before the connection is reported (the mailbox model takes the
    // unit's remote call-forwarding number length). Empty: nothing to do.
    std::function<void(CRaduradDoc&)> administrationRead;
    // The core object whose engines the unit operations use (utility, trace,
    // wave files); empty: none.
    std::function<SPtr<ZAZEZIZUDIZuro>()> core;
    // The main frame's connection state: 0 on line, 1 a parameter file, 2 a
    // link that cannot serve the pages. Empty: 0 while connected, else 1.
    std::function<int32_t()> connectionState;
    // The program's FMBX switch: mailbox writes leave the lines on line.
    bool keepLinesOnline = false;
    // Shows (true) or ends (false) the wait cursor while a group is read or
    // written. Empty: no cursor.
    std::function<void(bool on)> waitCursor;
    // Whether a view is active; when one is, `mailboxPage` gets the working
    // list of its mailbox editor page (null: no such page open). Empty: no
    // view.
    std::function<bool(CMailboxList*& mailboxPage)> activeView;
};

// Decodes the document's table with the system schema's sets.
int DecodeWithSystemSchema(CRaduradDoc& doc);

// Runs body and gives the text of the failure it raised (empty when none):
// a core exception's translated text, a standard exception's text, or the
// generic failure text for anything else.
std::string FailureTextOf(const std::function<void()>& body);

// The services the program uses: its data folder, the decoder of the
// administration table, the start-up's choices. The program adds those of
// its core object (transport, core, cancelCoreWaits, resumeCoreWaits).
DocumentServices DefaultDocumentServices(platform::MessageTarget* mainWindow, MessageBoxService* messageBox);
// What DefaultDocumentServices gives as administrationRead (the program sets
// it once at start-up, before any document exists).
void SetDefaultAdministrationRead(std::function<void(CRaduradDoc&)> handler);
// The program's FMBX switch, given to every document made afterwards.
void SetDefaultKeepLinesOnline(bool keep);

// Values of the operation state.
namespace opstate {
constexpr int32_t kNotConnected = 0;
constexpr int32_t kIdle = 1;
constexpr int32_t kConnecting = 2;
constexpr int32_t kReadingAdmin = 3;
constexpr int32_t kFullProgress = 4;
constexpr int32_t kInfoProgress = 5;
// The quick setup's automatic configuration and its finish.
constexpr int32_t kQuickSetupAuto = 6;
constexpr int32_t kQuickSetupFinish = 7;
}  // namespace opstate

// Codes of message 6024 to the connect window.
namespace connect_code {
constexpr uintptr_t kBegun = 0;
constexpr uintptr_t kConnected = 1;
constexpr uintptr_t kFailed = 2;
constexpr uintptr_t kReading = 3;
constexpr uintptr_t kAdminRead = 4;
constexpr uintptr_t kAdminFailed = 5;
// Progress of the administration table's transfer: the long parameter holds
// the notification (PackProgress).
constexpr uintptr_t kTransferProgress = 6;
// The user cancelled the connection: the window closes without a message.
constexpr uintptr_t kCancelled = 7;
// The long parameter of kFailed when the worker shows the reason in a box of
// its own (a table the console refuses): the window shows none.
constexpr intptr_t kReasonShown = frame_msg::kConnectReasonShown;

// A progress notification as the long parameter of kTransferProgress: the
// code in the upper 32 bits, the data in the lower.
inline intptr_t PackProgress(int32_t code, uint32_t data) {
    return static_cast<intptr_t>((static_cast<uint64_t>(static_cast<uint32_t>(code)) << 32) | data);
}
inline int32_t ProgressCode(intptr_t packed) {
    return static_cast<int32_t>(static_cast<uint64_t>(packed) >> 32);
}
inline uint32_t ProgressData(intptr_t packed) {
    return static_cast<uint32_t>(static_cast<uint64_t>(packed));
}
}  // namespace connect_code

// The worker's messages.
constexpr uint32_t kWorkMessage = 1025;
// Box types a worker passes with 1029.
constexpr uint32_t kMbExclamation = mb::kIconWarning;
constexpr uint32_t kMbInformation = mb::kIconInformation;

// Frees a connect record and the block of its kind.
void DeleteConnectParams(_VMConnectParams* params);
struct ConnectParamsDeleter {
    void operator()(_VMConnectParams* p) const { DeleteConnectParams(p); }
};
using ConnectParamsPtr = std::unique_ptr<_VMConnectParams, ConnectParamsDeleter>;

// The completion guard of a work item: closes its window (Cancel unless
// dismissed) and sets the operation state from the link when it ends. The
// window is the full progress window, else the information-only window.
class CDocOperationScope {
public:
    CDocOperationScope(CRaduradDoc& doc, bool fullProgress);
    ~CDocOperationScope();
    CDocOperationScope(const CDocOperationScope&) = delete;
    CDocOperationScope& operator=(const CDocOperationScope&) = delete;
    void Dismiss() { m_failed = false; }

private:
    CRaduradDoc& m_doc;
    bool m_full;
    bool m_failed = true;
};

class CRaduradDoc : public CRaduradDocLink {
public:
    static constexpr uint32_t kAdminSize = imagefile::kAdminTableSize;
    static constexpr uint32_t kWorkItemWaitMs = 20000;

    explicit CRaduradDoc(DocumentServices services, std::string title = "SystemParameters");
    ~CRaduradDoc() override;

    const DocumentServices& Services() const { return m_services; }
    SPtr<CTransportEngine> Transport() const;
    bool IsConnected() const;

    // ---- worker and progress runners
    using Work = std::function<void(CRaduradDoc&)>;
    // Queues work for the worker thread; false when it cannot.
    bool PostWork(Work work);
    // Queues a work item that waits for the full or the information window:
    // the window's initialised event is cleared first, so the item cannot
    // take an earlier window's (the connecting window's, say) for its own.
    bool PostWorkUnderWindow(bool full, Work work);
    // Run the modal progress windows (user-interface thread); 1 when the work
    // item finished, 2 when it failed, -1 when no window could be made.
    // A failed item's text is shown before the runner returns, so that it
    // comes before whatever the caller tells of the failure.
    int RunFullProgress(const std::string& text);
    int RunInfoProgressWindow(const std::string& text);
    void CloseFullProgress(bool cancel) { g_FullProgressDlg.CloseByCode(cancel); }
    void CloseInfoProgress(bool cancel) { g_InfoProgressDlg.CloseByCode(cancel); }
    // The guard of a failing item, before it closes the item's window.
    void NoteWindowClosedByFailingItem() { m_windowClosedByItem.store(m_runningItem.load()); }
    // The start of a work item under a window: waits for it; false when the
    // window did not come within the time limit, or the program stops
    // (nothing is to be done).
    static bool WaitForWindow(bool full, uint32_t ms = kWorkItemWaitMs);
    // The program ends by a stop signal, which ends every event loop: a
    // progress window may never come, or come and go before its work item
    // looks. From now on every item that waits for its window, or comes to
    // wait for one, goes at once without doing its work, and a worker's
    // question is answered 0. False lifts it again.
    static void SetStopping(bool stopping);
    static bool Stopping();
    // A message box of the main window for a text of the document's work.
    // On the user-interface thread it is shown at once. From another thread
    // a box that needs no answer is posted (mb::kIdOk at once); a question
    // is asked from the main loop, the worker waiting until it is answered
    // or the document closes (0 then).
    intptr_t ShowWorkerMessage(const std::string& text, uint32_t type);
    // The failure of one of the document's work items, shown as
    // ShowWorkerMessage shows a box without an answer. A posted failure
    // carries the document along: the main window drops it when the
    // document is gone by then or its lost link has been reported.
    // Returns the posted text's key (0 when it was shown or dropped instead).
    uintptr_t ShowWorkFailure(const std::string& text, uint32_t type);

    int32_t GetOperationState() const { return m_opState.load(); }
    void SetOperationState(int32_t state) { m_opState.store(state); }

    // The quick-setup wizard while it runs: in operation state 6 every
    // transfer-progress notification of the unit goes to its automatic
    // configuration page (code, data), on the user-interface thread. An
    // empty function withdraws it.
    using QuickSetupNotice = std::function<void(int32_t code, uint32_t data)>;
    void SetQuickSetupSheet(QuickSetupNotice sink);
    bool HasQuickSetupSheet() const;
    // The backup and restore monitor while it is shown: in operation state 4
    // every notification (the unit's transfer progress, and code 6 for each
    // second of the run) goes to it after the full progress window, on the
    // user-interface thread. An empty function withdraws it.
    using BackupMonitorNotice = std::function<void(int32_t code, uint32_t data)>;
    void SetBackupMonitor(BackupMonitorNotice sink);

    // ---- connecting
    // Takes the record over, queues the connect worker and marks the document
    // modified. window receives message 6024 with the progress codes.
    void Connect(ConnectParamsPtr params, platform::MessageTarget* window);
    // The connection failed or was cancelled (user-interface thread): unless
    // the unit's table already replaced the document's, the document is as
    // modified as it was before Connect: nothing came to save.
    void ConnectFailed() override;
    // The connect worker (worker thread).
    void ConnectWorker();
    // Mends a country code 1: sets it to 3, changes the country-dependent
    // records and writes them to the unit. True when nothing was to do or
    // every write succeeded.
    bool FixCountryCode(uint8_t* admin, bool force);
    bool CountryCodeFixed() const { return m_countryFixed.load(); }
    int DecodeAdministrationTable();
    // "%02x%02x" of the country code and the second PBX byte.
    std::string GetAdminCodeText() const;
    // The sets decoded from the administration table.
    AdminSets& Sets() {
        m_asMade.store(false, std::memory_order_relaxed);
        return *m_sets;
    }
    // The texts of the parameter file's saving and loading windows, taken
    // again from the language in use (after a language change).
    void RefreshProgressTexts();
    const std::string& SavingText() const { return m_savingText; }
    const std::string& LoadingText() const { return m_loadingText; }
    // The document's date-list set: part of its parameter sets, never filled.
    CDateListSet& DateListSet() { return m_dateListSet; }
    // The administration table for display: its code, its size and every
    // tree decoded from it.
    std::string DescribeAdministration() const;
    static uint16_t CountryCodeOf(const uint8_t* admin);
    // 24 when the PBX family selects the long remote call-forwarding
    // numbers (the first and fourth PBX types), else 16.
    int GetRemoteCallFwdNumberLength() const;
    // The default parameter file of a voice-system type: the folder
    // "AdmiDB200" beside the program and the type's file (types 0 to 12).
    static std::string GetDefaultParametersFileName(int systemType);

    // ---- parameter files
    // A new document from the default image file; false (and a message) when
    // that file cannot be used.
    bool OnNewDocument();
    // Opens a parameter file (header checked); false and a message on failure.
    bool OnOpenDocument(const std::string& path);
    // Saves into a temporary file beside path and renames it into place.
    bool OnSaveDocument(const std::string& path);
    // The whole document into / from an open image file; throw VMException.
    void WriteParameterFile(CSystemDataFile& file, bool progress);
    void ReadParameterFile(CSystemDataFile& file, bool progress);
    bool LoadTemplateRecord();
    // "SystemParameters200_YYYYMMDDhhmmss" of the local time.
    static std::string GetDefaultFileName(std::time_t now);
    const std::string& PathName() const { return m_pathName; }
    void SetClosingWhileConnected(bool set) { m_closingWhileConnected = set; }
    bool ClosingWhileConnected() const { return m_closingWhileConnected; }
    // True once the document has begun to close (its worker is being joined).
    bool Closing() const { return m_closing.load(); }
    // A work item runs on the document's worker.
    bool WorkerBusy() const { return m_itemRunning.load(); }
    std::thread::id WorkerThread() const { return m_worker.get_id(); }

    // ---- off-line data kept across a connection
    // A connection replaces the administration table and its sets with the
    // unit's. Before it, a document with off-line data keeps itself as a
    // parameter file in memory (never on disk: it holds passwords), so the
    // user may still load that data into the unit once connected.
    // False when nothing was kept (no data to keep, or it could not be).
    bool KeepOfflineData();
    bool HasOfflineData() const { return m_offlineData >= 0; }
    // Whether the kept data held changes not saved to a file when it was kept.
    bool OfflineDataModified() const { return m_offlineModified; }
    // The kept data back into the document (images, sets, and every group
    // decoded from them); false, with the document unchanged, when nothing
    // is kept or it cannot be read.
    bool RestoreOfflineData();
    // The kept data into a parameter file (a temporary file renamed into place).
    bool SaveOfflineData(const std::string& path);
    void DropOfflineData();
    // What the last interrupted write to the unit left there: empty when the
    // last write ended well, else a text that says which records reached the
    // unit or that it may be partly written.
    std::string UnitWriteNote() const;
    void SetUnitWriteNote(std::string note);

    // ---- group flags
    void SetAllGroupFlags(bool set);
    void ClearGroupFlags() { SetAllGroupFlags(false); }
    bool GroupRead(int group) const { return group >= 0 && group < 8 && m_read[group].load(); }
    uint32_t GroupDirty(int group) const { return group >= 0 && group < 8 ? m_dirty[group].load() : 0; }
    void SetGroupRead(int group, bool read) {
        if (group >= 0 && group < 8) m_read[group] = read;
    }
    // Pages mark their changes (a flag, or the bits of groups 3 and 4); the
    // writers clear each part once the unit acknowledged it.
    void SetGroupDirty(int group, uint32_t value) {
        if (group >= 0 && group < 8) m_dirty[group] = value;
    }
    void MarkGroupDirty(int group, uint32_t bits = 1) {
        if (group >= 0 && group < 8) m_dirty[group].fetch_or(bits);
    }
    void ClearGroupDirty(int group, uint32_t bits) {
        if (group >= 0 && group < 8) m_dirty[group].fetch_and(~bits);
    }

    // ---- table groups: the models, reading and writing (CGroupOperations)
    CTableGroups& Groups() { return *m_groups; }
    int32_t ConnectionState() const;
    bool EnsureGroupRead(int32_t group) override { return CGroupOperations(*this).EnsureGroupRead(group) == 1; }
    bool ApplyActivePage(int32_t group, bool pageApplied) override {
        return CGroupOperations(*this).ApplyActivePage(group, pageApplied);
    }
    bool SavesOnApply() const override { return ConnectionState() == 1 && !m_pathName.empty(); }
    bool NeedsFileName() const override { return ConnectionState() == 1 && m_pathName.empty(); }
    int WriteChangedGroup(int group) { return CGroupOperations(*this).WriteChangedGroup(group); }
    bool WriteSystemParameterRecords(int32_t kind, int32_t key) {
        return CGroupOperations(*this).WriteSystemParameterRecords(kind, key);
    }
    // Set by the system parameters page: the group-4 write takes the lines
    // off line.
    bool SystemParametersNeedLinesOffline() const { return m_sysLinesOffline.load(); }
    void SetSystemParametersNeedLinesOffline(bool set) { m_sysLinesOffline = set; }
    // The PBX value the system parameters page edits and the one last written.
    void SetEditedPbxValue(int32_t value) {
        m_pbxEdited = value;
        m_pbxChanged = value != m_pbxWritten;
    }
    bool PbxValueChanged() const { return m_pbxChanged.load(); }
    int32_t LastWrittenPbxValue() const { return m_pbxWritten.load(); }
    // After a successful group-4 write.
    void SystemParametersWritten() {
        m_pbxChanged = false;
        m_pbxWritten = m_pbxEdited.load();
        m_sysLinesOffline = false;
    }

    // ---- raw images
    std::array<uint8_t, kAdminSize>& AdminTable() { return m_admin; }
    const std::array<uint8_t, kAdminSize>& AdminTable() const { return m_admin; }
    // The administration table as this console last agreed with the unit:
    // as read at the connection, each record this console wrote since as
    // this console's image then stood. A record whose encoding equals it
    // holds nothing this console changed; a byte of the unit's record that
    // differs from it was changed by another console or program.
    std::array<uint8_t, kAdminSize>& UnitAdminTable() { return m_unitAdmin; }
    // The same for the trunk-group table (as read with the system
    // parameters) and the class-of-service table (as read with its page);
    // empty while not read in this connection.
    std::vector<uint8_t>& UnitTrunkGroups() { return m_unitTrunkGroups; }
    std::vector<uint8_t>& UnitClassesOfService() { return m_unitClasses; }
    // The same for the tables written whole whose entries shift (the group
    // tables, the caller names, the call routing, the custom services), by
    // unit table: a table missing was not read in this connection.
    std::map<uint32_t, std::vector<uint8_t>>& UnitWholeTables() { return m_unitWholeTables; }
    std::array<uint8_t, imagefile::kHeaderSize>& StoredHeader() { return m_header; }
    // The mailbox records (1536 bytes each), in list order.
    std::vector<std::vector<uint8_t>>& MailboxRecords() { return m_mailboxes; }
    std::vector<uint8_t>& Section(int id) {
        m_asMade.store(false, std::memory_order_relaxed);
        std::vector<uint8_t>& image = m_sections[id];
        // A carried section of zeros is held as no buffer until asked for.
        if (image.empty() && imagefile::IsCarriedSection(id)) image.assign(imagefile::SectionSize(id), 0);
        return image;
    }
    const std::vector<uint8_t>& TemplateRecord() const { return m_template; }

    // ---- default data, administration services, queries
    // Default data and the administration table again (CAdminOperations).
    void SendDefaultParameters() { CAdminOperations(*this).SendDefaultParameters(); }
    void SendDefaultDataWorker(const std::string& path) { CAdminOperations(*this).SendDefaultDataWorker(path); }
    void ReloadAdministrationWorker() { CAdminOperations(*this).ReloadAdministrationWorker(); }
    // The voice-system type that an administration table selects;
    // kNoSystemType when it selects none.
    static constexpr int kNoSystemType = 100;
    static int GetSystemTypeFromAdmin(const uint8_t* admin);
    int GetSystemType() const { return GetSystemTypeFromAdmin(m_admin.data()); }
    // The quick set-up snapshot (CAdminOperations).
    bool SaveQuickSetupSnapshot() { return CAdminOperations(*this).SaveQuickSetupSnapshot(); }
    bool RestoreQuickSetupSnapshot() { return CAdminOperations(*this).RestoreQuickSetupSnapshot(); }
    static std::string QuickSetupSnapshotPath() { return CAdminOperations::QuickSetupSnapshotPath(); }
    // Asks the main window to end a call and disconnect (message 1036).
    intptr_t RequestDisconnect(uintptr_t value);
    static int GetDefaultIntegrationMode(int pbxType);
    // A mailbox of the document's list by its number (as text): its first
    // and last names, or its class of service (a text that is no number
    // gives 0). False when the list has no such mailbox.
    bool GetMailboxNames(const std::string& number, std::string& firstName, std::string& lastName);
    bool GetMailboxField(const std::string& number, int32_t& classOfService);
    // The day service extension of operator service 1 as the service
    // settings show it; empty while they have no tree or no such node.
    std::string GetOperatorServiceDay();
    // The candidates of the group and member dialogs: one record per mailbox
    // (number, extension, first and last name), in list order, of the
    // document's list, or, without `documentList`, of the active view's
    // mailbox editor page when one is open. 0 (the list empty) while no view
    // is active, else 1.
    int GetMailboxSummaryList(CMemberRecordList& out, bool documentList);

    // ---- unit operations: prompts, trace and diagnostics, maintenance, LAN
    // and quick set-up (CPromptOperations, CTraceOperations, CUnitOperations)
    CUnitOperationData& UnitData() { return *m_unitData; }
    bool OpenPromptCustomization() { return CPromptOperations(*this).OpenPromptCustomization(); }
    bool ImportPrompt(PromptImportRequest& request) { return CPromptOperations(*this).ImportPrompt(request); }
    void DeletePrompt(PromptDeleteRequest& request) { CPromptOperations(*this).DeletePrompt(request); }
    bool DeletePromptList(uint32_t kind, const std::vector<int32_t>& numbers) {
        return CPromptOperations(*this).DeletePromptList(kind, numbers);
    }
    void ApplyPromptSwitches() { CPromptOperations(*this).ApplyPromptSwitches(); }
    bool StopPlayRecord() { return CPromptOperations(*this).StopPlayRecord(); }
    void ListExtensions(std::vector<CallableExtension>& list) { CPromptOperations(*this).ListExtensions(list); }
    void NotifyCallEnded() override { CPromptOperations(*this).NotifyCallEnded(); }
    bool WriteSystemTraceInfo() { return CTraceOperations(*this).WriteSystemTraceInfo(); }
    void DecodeSystemTraceInfo() { CTraceOperations(*this).DecodeSystemTraceInfo(); }
    bool StartRealtimeTrace() { return CTraceOperations(*this).StartRealtimeTrace(); }
    bool RunDiagnostic(int kind) { return CTraceOperations(*this).RunDiagnostic(kind); }
    bool SendConsoleCommand(platform::MessageTarget* window, const std::string& commandLine) {
        return CTraceOperations(*this).SendConsoleCommand(window, commandLine);
    }
    bool ReadSoftwareVersion() { return CUnitOperations(*this).ReadSoftwareVersion(); }
    bool WriteMaintenanceSettings(const MaintenanceRecord& record) {
        return CUnitOperations(*this).WriteMaintenanceSettings(record);
    }
    bool TransferUnitClock(ClockRecord& clock, bool read) {
        return CUnitOperations(*this).TransferUnitClock(clock, read);
    }
    bool EditUnitClock(const std::function<bool(ClockRecord&)>& runDialog) {
        return CUnitOperations(*this).EditUnitClock(runDialog);
    }
    bool ClearReportData(int32_t report) { return CUnitOperations(*this).ClearReportData(report); }
    // Report data (CReportOperations): a chain of requests, one request.
    bool FetchReports(reports::CReportRequest* first) { return CReportOperations(*this).FetchReports(first); }
    bool FetchReport(reports::CReportRequest& request) { return CReportOperations(*this).FetchReport(request); }
    int GetReportIntoBuffer(int32_t type, ReportOutput output, int32_t all, int32_t first, int32_t last) {
        return CReportOperations(*this).GetReportIntoBuffer(type, output, all, first, last);
    }
    int RequestReportIntoBuffer(int32_t type, ReportOutput output, int32_t all, int32_t first, int32_t last) {
        return CReportOperations(*this).RequestReportIntoBuffer(type, output, all, first, last);
    }
    bool GetLanSettings(LAN_SETTINGS& settings) { return CUnitOperations(*this).GetLanSettings(settings); }
    bool SetLanSettings(const LAN_SETTINGS& settings) { return CUnitOperations(*this).SetLanSettings(settings); }
    bool GetDateTime(date_time& out) { return CUnitOperations(*this).GetDateTime(out); }
    bool SetDateTime(const date_time& in) { return CUnitOperations(*this).SetDateTime(in); }
    bool StartQuickSetup() { return CUnitOperations(*this).StartQuickSetup(); }
    bool AbandonQuickSetup() { return CUnitOperations(*this).AbandonQuickSetup(); }
    // FrameDocumentLink: play and record notifications, the real-time trace.
    void OnPlayRecordNotification(int32_t code) override { CPromptOperations(*this).OnPlayRecordNotification(code); }
    std::string CallExtension() override { return m_unitData->calledExtension; }
    void ClearCallExtension() override { m_unitData->calledExtension.clear(); }
    void EndRealtimeTrace() override { CTraceOperations(*this).EndRealtimeTrace(); }
    void OnRealtimeTraceText(const char* text) override {
        CTraceOperations(*this).OnRealtimeTraceText(text ? text : "");
    }
    void TakeRealtimeTraceTexts() override { CTraceOperations(*this).TakeRealtimeTraceTexts(); }
    void StopRealtimeTrace() override { CTraceOperations(*this).StopRealtimeTrace(); }
    void CloseRealtimeTraceWindow() override { CTraceOperations(*this).CloseRealtimeTraceWindow(); }
    void EndRealtimeTraceForStop(std::chrono::milliseconds bound) {
        CTraceOperations(*this).EndRealtimeTraceForStop(bound);
    }
    bool HasRealtimeTraceWindow() override {
        return m_unitData->realtimeWindow && m_unitData->realtimeWindow->WindowExists();
    }

    // ---- report and backup schedules (CScheduleRunner)
    ScheduleLists& Schedules() { return *m_schedules; }
    // The report options whose print-schedule tree the Reports tab edits
    // (kept while the document lives, not stored with it).
    reports::CReportOptions& ReportOptions() { return m_reportOptions; }
    // Starts the schedule runner (after the schedules were loaded); false
    // while it runs.
    bool StartScheduler() { return m_scheduleRunner->Start(); }
    // Ends the runner's thread (the main window calls it before it goes,
    // so the thread never posts to a window that no longer exists).
    void StopScheduler() { m_scheduleRunner->Stop(); }
    // Ends the worker thread once its current item has ended (every unit
    // wait has a time-out); work posted later is refused. The main window
    // calls it before it goes, so the worker never posts to a window that
    // no longer exists; the destructor calls it too.
    void EndWork();
    bool SchedulerRunning() const { return m_scheduleRunner->Running(); }
    // The backup schedules' file ("Backup/BackupSchedules.bkp" in the data
    // folder). Loading reports a damaged file and keeps it (the list stays
    // empty); false then. Saving writes a temporary file and renames it.
    static std::string BackupSchedulesPath();
    bool LoadBackupSchedules();
    bool SaveBackupSchedules();
    // After File New and File Open: the schedules are read and the runner starts.
    void StartSchedules();
    // Message 1127: a due backup schedule by its serial number; the backup
    // area's runner (set at start-up) runs it on the user-interface thread.
    using BackupScheduleRunner = std::function<void(CRaduradDoc&, uint64_t serial)>;
    static void SetBackupScheduleRunner(BackupScheduleRunner runner);
    void RunBackupScheduleEntry(uintptr_t serial) override;
    void RunBackupScheduleEntryNow(uint64_t serial);
    // The report schedules' file ("Reports/ReportSchedules.bin" in the data
    // folder). Loading empties the list and reads the file; the count it
    // holds becomes the next id. A damaged file keeps the entries read before
    // the damage, is set aside as "ReportSchedules.bin.damaged" (so no save
    // overwrites it) and is reported; false then, and when there is no file.
    // Saving numbers the ids by list position and writes a temporary file
    // that is renamed into place; false when it could not be written.
    static std::string ReportSchedulesPath();
    bool LoadReportSchedules();
    bool SaveReportSchedules();
    // The id a new schedule gets (the count of the file last loaded, plus one
    // for each schedule added since); Take gives it and counts one up.
    static uint32_t NextReportScheduleId();
    static uint32_t TakeNextReportScheduleId();
    // Message 1128: the due schedule's copy, owned from here on, goes to the
    // shared work queue, where the report area's runner (set at start-up)
    // runs it against the document active then. Without a runner the copy
    // is only freed.
    using ReportScheduleRunner = std::function<void(CRaduradDoc&, std::unique_ptr<CReportSchedule>)>;
    static void SetReportScheduleRunner(ReportScheduleRunner runner);
    void QueueScheduledReport(uintptr_t scheduleCopy);
    intptr_t GetReportData(uintptr_t type, intptr_t record) override {
        const auto* r = reinterpret_cast<const ReportDataRequest*>(record);
        return GetReportIntoBuffer(static_cast<int32_t>(type), r->output, r->all, r->first, r->last);
    }
    // Due schedules start from the main loop with no modal window open: a
    // schedule that falls due under a modal window waits until the last one
    // has closed (at once when there is no main loop to wait for).
    void PostScheduledReport(uintptr_t scheduleCopy) override;

    // ---- parameter files: coding of the sets (paramfile.cpp)
    // True while the system parameters' mailbox and extension groups, caller
    // names and trunk groups hold what the document's section images hold;
    // a save then encodes them back into those images.
    bool SystemGroupsDecoded() const { return m_systemGroupsDecoded; }
    void SetSystemGroupsDecoded(bool set) { m_systemGroupsDecoded = set; }

    // ---- lines and the unit as a whole (CLineOperations)
    bool RequestLineStatus(LineStatusRequest* request) { return CLineOperations(*this).RequestLineStatus(request); }
    void SetLinesOnline(LinesOnlineRequest& request) { CLineOperations(*this).SetLinesOnline(request); }
    void SetLinesOffline(LinesOfflineRequest& request) { CLineOperations(*this).SetLinesOffline(request); }
    UnitOperationEnd InitializeSystem(const sysrstclr& request) {
        return CLineOperations(*this).InitializeSystem(request);
    }
    UnitOperationEnd RebootSystem(uint32_t value) { return CLineOperations(*this).RebootSystem(value); }
    OperationStateToken* PushOperationState(int32_t state) { return CLineOperations(*this).PushOperationState(state); }
    bool PopOperationState(OperationStateToken* token, bool check) {
        return CLineOperations(*this).PopOperationState(token, check);
    }
    static void FreeStateToken(OperationStateToken* token) { CLineOperations::FreeStateToken(token); }
    static std::string GetDefaultFolderPath(const std::string& name) {
        return CLineOperations::GetDefaultFolderPath(name);
    }
    intptr_t SendFrameMessage1035() { return CLineOperations(*this).SendFrameMessage1035(); }
    // Set while a reboot runs: the main frame reads it while the link goes down.
    void SetRebooting(bool set) { m_rebooting = set; }
    bool IsRebooting() override { return m_rebooting.load(); }
    // The frame has told the user that the link was lost: the failures of
    // the document's work items that are still on their way say nothing more.
    void LinkLostReported() override { m_failureOrigin->MarkLinkLostReported(); }

    // ---- FrameDocumentLink
    void CloseToolWindows() override;
    void AutoConnect() override;
    void RunInfoProgress(const std::string& text) override { RunInfoProgressWindow(text); }
    std::string AdminCodeText() override { return GetAdminCodeText(); }
    void OnPCNotification(const ProgressNotice& n) override;

    // Posts a progress code of message 6024 to the connect window, if any.
    // The final codes of a failure carry the core's result code (lparam).
    void PostConnectCode(uintptr_t code, long result = 0);

private:
    void WorkerMain();
    intptr_t OnWorkerMessage(const platform::Message& m);
    void ShowBox(const std::string& text);
    // After a progress window that a failing item closed: waits (bounded)
    // for that item's end, and shows its failure if it posted one that the
    // main window has not shown yet.
    void ShowFailureOfItem(uint64_t item);
    std::atomic<bool> m_closing{false};
    // What the work items' posted failures carry (ShowWorkFailure).
    const std::shared_ptr<WorkFailureOrigin> m_failureOrigin = std::make_shared<WorkFailureOrigin>();
    // The thread that made the document: the user-interface thread.
    const std::thread::id m_uiThread = std::this_thread::get_id();
    // Work items posted from the user-interface thread are numbered; the
    // worker tells which one runs, which one closed the window it ran under
    // as it failed, which one ended last and the key of its posted failure.
    uint64_t m_uiItemsPosted = 0;
    std::atomic<uint64_t> m_runningItem{0};
    std::atomic<bool> m_itemRunning{false};
    std::atomic<uint64_t> m_windowClosedByItem{0};
    std::mutex m_itemEndLock;
    std::condition_variable m_itemEnded;
    uint64_t m_lastItemEnded = 0;
    uintptr_t m_lastItemFailure = 0;

    DocumentServices m_services;
    std::atomic<int32_t> m_opState{opstate::kNotConnected};
    mutable std::mutex m_quickSetupLock;
    QuickSetupNotice m_quickSetup;
    BackupMonitorNotice m_backupMonitor;
    std::unique_ptr<platform::ThreadMessageQueue> m_workerQueue;
    std::thread m_worker;

    ConnectParamsPtr m_connectParams;
    platform::MessageTarget* m_connectWindow = nullptr;
    std::atomic<bool> m_countryFixed{false};
    // The sections and the sets are still as the constructor made them (no
    // file read, nobody handed them out): a first read has nothing to keep.
    std::atomic<bool> m_asMade{true};
    std::atomic<bool> m_connectCancelled{false};
    // The modified flag before Connect marked the document, and whether the
    // worker has since copied a unit's table into the document.
    bool m_modifiedBeforeConnect = false;
    std::atomic<bool> m_connectReplacedImage{false};

    std::array<uint8_t, kAdminSize> m_admin{};
    std::array<uint8_t, kAdminSize> m_unitAdmin{};
    std::vector<uint8_t> m_unitTrunkGroups;
    std::vector<uint8_t> m_unitClasses;
    std::map<uint32_t, std::vector<uint8_t>> m_unitWholeTables;
    std::unique_ptr<AdminSets> m_sets = std::make_unique<AdminSets>();
    std::unique_ptr<CUnitOperationData> m_unitData = std::make_unique<CUnitOperationData>();
    // The runner goes before the lists it watches.
    std::unique_ptr<ScheduleLists> m_schedules = std::make_unique<ScheduleLists>();
    reports::CReportOptions m_reportOptions;
    // Jobs queued for the main loop hold it weakly: they find the document
    // gone when it has closed meanwhile.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::unique_ptr<CScheduleRunner> m_scheduleRunner =
        std::make_unique<CScheduleRunner>(*m_schedules, m_services.mainWindow);
    std::array<uint8_t, imagefile::kHeaderSize> m_header{};
    std::vector<std::vector<uint8_t>> m_mailboxes;
    std::vector<uint8_t> m_template;
    // Every section except the header, the administration table and the
    // mailboxes, at its file size; a carried section of zeros may be empty.
    std::array<std::vector<uint8_t>, imagefile::kSectionCount> m_sections;
    std::atomic<bool> m_read[8] = {};
    std::atomic<uint32_t> m_dirty[8] = {};
    std::unique_ptr<CTableGroups> m_groups;
    std::atomic<bool> m_sysLinesOffline{false};
    std::atomic<bool> m_rebooting{false};
    std::atomic<bool> m_pbxChanged{false};
    std::atomic<int32_t> m_pbxEdited{0};
    std::atomic<int32_t> m_pbxWritten{0};
    std::string m_pathName;
    bool m_closingWhileConnected = false;
    bool m_systemGroupsDecoded = false;
    std::string m_savingText;
    std::string m_loadingText;
    CDateListSet m_dateListSet;
    // Set once the report schedules were loaded: the document then saves
    // them when it closes.
    bool m_reportSchedulesStarted = false;
    // Set when the backup schedule file could be neither read nor set
    // aside: this session's backup schedules are not saved over it.
    bool m_backupSchedulesKept = false;
    // The kept off-line data: an in-memory file's descriptor, -1 when none.
    int m_offlineData = -1;
    bool m_offlineModified = false;
    mutable std::mutex m_noteLock;
    std::string m_unitWriteNote;
};

// A report job of the Reports tab on the shared work queue: the function that
// generates the report and its argument.
struct ReportJob {
    std::function<void(uintptr_t)> run;
    uintptr_t argument = 0;
};
// Runs a report job (shared work thread): waits for the information window
// (nothing happens when it does not come), runs the job under that window's
// completion guard and shows a failure's text with the error icon.
void RunReportJob(CRaduradDoc* doc, std::unique_ptr<ReportJob> job);

}  // namespace radurad
