#include "console/document/raduraddoc.h"

#include <atomic>
#include "console/document/link_operations.h"
#include "console/document/main_loop.h"
#include "console/document/table_groups.h"
#include "console/document/work_item.h"
#include "console/document/shared_work.h"

#include "console/document/core_raise.h"
#include "console/common/frame_messages.h"
#include "console/document/paths.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"

#include "core/codec/orvtables.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmexception.h"
#include "core/protocol/commands.h"
#include "core/protocol/packet.h"
#include "core/transport/transportengine.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <unistd.h>

namespace radurad {

namespace {
std::string DocText(const char* key) {
    return text::GetTranslatedText(key);
}

// Offsets in the administration table.
constexpr size_t kPbxInfo = 3760;
constexpr size_t kKey10 = 3324;
constexpr size_t kKey11 = 3344;
constexpr size_t kKey24 = 6124;
constexpr size_t kKey25 = 6896;

}  // namespace

void DeleteConnectParams(_VMConnectParams* params) {
    if (!params) return;
    vmconnect::FreeConnectBlock(*params);
    delete params;
}

namespace {
std::function<void(CRaduradDoc&)>& DefaultAdministrationRead() {
    static std::function<void(CRaduradDoc&)> handler;
    return handler;
}
}  // namespace

void SetDefaultAdministrationRead(std::function<void(CRaduradDoc&)> handler) {
    DefaultAdministrationRead() = std::move(handler);
}

namespace {
std::atomic<bool> g_keepLinesOnline{false};
}  // namespace

void CRaduradDoc::RefreshProgressTexts() {
    m_savingText = DocText("IDS_RaduradDoc_cpp_Saving");
    m_loadingText = DocText("IDS_RaduradDoc_cpp_Loading");
}

void SetDefaultKeepLinesOnline(bool keep) {
    g_keepLinesOnline.store(keep);
}

DocumentServices DefaultDocumentServices(platform::MessageTarget* mainWindow, MessageBoxService* messageBox) {
    DocumentServices s;
    s.keepLinesOnline = g_keepLinesOnline.load();
    s.administrationRead = DefaultAdministrationRead();
    s.mainWindow = mainWindow;
    s.messageBox = messageBox;
    s.defaultImagePath = GetDefaultAdminFilePath();
    s.decodeAdministration = DecodeWithSystemSchema;
    return s;
}

int DecodeWithSystemSchema(CRaduradDoc& doc) {
    // The trees take the ranges of the voice-system type the table selects
    // (the busy delay and retry limits differ by type).
    const int type = doc.GetSystemType();
    return doc.Sets().Decode(doc.AdminTable().data(), CRaduradDoc::kAdminSize,
                             type == CRaduradDoc::kNoSystemType ? 0 : type);
}

// ---------------------------------------------------------------- completion guard

CDocOperationScope::CDocOperationScope(CRaduradDoc& doc, bool fullProgress) : m_doc(doc), m_full(fullProgress) {
    m_doc.SetOperationState(m_full ? opstate::kFullProgress : opstate::kInfoProgress);
}

CDocOperationScope::~CDocOperationScope() {
    // The state is settled before the window closes: the user-interface
    // thread, back from its runner, sees the document idle at once.
    m_doc.SetOperationState(m_doc.IsConnected() ? opstate::kIdle : opstate::kNotConnected);
    // A failed item closes its window: the runner waits for its text.
    if (m_failed) m_doc.NoteWindowClosedByFailingItem();
    if (m_full)
        m_doc.CloseFullProgress(m_failed);
    else
        m_doc.CloseInfoProgress(m_failed);
}

// ---------------------------------------------------------------- life

CRaduradDoc::CRaduradDoc(DocumentServices services, std::string title)
    : CRaduradDocLink(std::move(title)), m_services(std::move(services)) {
    m_groups = std::make_unique<CTableGroups>(*this);
    // Group prompts left over by a group write go through the prompt operations.
    m_groups->deletePrompts = [this](int kind, std::vector<int32_t>& numbers) {
        return CPromptOperations(*this).DeleteGroupPrompts(kind, numbers);
    };
    m_header.fill(0xFF);
    RefreshProgressTexts();
    for (int id = 0; id < imagefile::kSectionCount; ++id)
        if (id != imagefile::kHeader && id != imagefile::kAdministration && id != imagefile::kMailboxes &&
            !imagefile::IsCarriedSection(id))
            m_sections[id].assign(imagefile::SectionSize(id), 0);
    // The queue exists before the thread, so work can be posted at once.
    m_workerQueue = std::make_unique<platform::ThreadMessageQueue>(
        [this](const platform::Message& m) { return OnWorkerMessage(m); });
    m_worker = std::thread([this] { WorkerMain(); });
}

CRaduradDoc::~CRaduradDoc() {
    // A trace window left open (the program ends by a signal) must not reach
    // this document once it is gone.
    if (IRealtimeTraceWindow* window = std::exchange(m_unitData->realtimeWindow, nullptr)) window->DocumentGone();
    // Closing: the report schedules are kept for the next start.
    if (m_reportSchedulesStarted) SaveReportSchedules();
    EndWork();
    // A shared job may hold this document as the active one.
    WaitForSharedWorkBeforeClose();
    DropOfflineData();
}

void CRaduradDoc::EndWork() {
    // Work items end by their own time-outs (every unit wait has one), so the
    // worker is joined rather than left running on a freed document.
    m_closing.store(true);
    // Failures already posted belong to a document that is gone.
    m_failureOrigin->MarkGone();
    std::vector<platform::Message> dropped;
    m_workerQueue->quit(&dropped);
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id()) {
        // The item may be sending to the main window (a line restored as a
        // failed write unwinds), which this thread is: it is answered 0.
        platform::JoinScope joining(m_worker.get_id());
        m_worker.join();
    }
    // Items that never ran are freed.
    for (const platform::Message& m : dropped)
        if (m.msg == kWorkMessage) delete reinterpret_cast<Work*>(m.wparam);
}

void CRaduradDoc::WorkerMain() {
    m_workerQueue->run();
}

SPtr<CTransportEngine> CRaduradDoc::Transport() const {
    return m_services.transport ? m_services.transport() : SPtr<CTransportEngine>();
}

int32_t CRaduradDoc::ConnectionState() const {
    if (m_services.connectionState) return m_services.connectionState();
    return IsConnected() ? 0 : 1;
}

bool CRaduradDoc::IsConnected() const {
    SPtr<CTransportEngine> t = Transport();
    return t && t->IsConnected();
}

// ---------------------------------------------------------------- worker

bool CRaduradDoc::PostWork(Work work) {
    auto* item = new Work(std::move(work));
    const uint64_t number = std::this_thread::get_id() == m_uiThread ? ++m_uiItemsPosted : 0;
    if (m_workerQueue->post(kWorkMessage, reinterpret_cast<uintptr_t>(item), static_cast<intptr_t>(number)))
        return true;
    delete item;
    return false;
}

bool CRaduradDoc::PostWorkUnderWindow(bool full, Work work) {
    (full ? g_FullProgressDlg.InitialisedEvent() : g_InfoProgressDlg.InitialisedEvent()).ResetEvent();
    return PostWork(std::move(work));
}

std::string FailureTextOf(const std::function<void()>& body) {
    try {
        body();
        return {};
    } catch (const VMException& e) {
        return e.TranslateException().c_str();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return DocText("IDMsgraduraddoc3_cpp3");
    }
}

intptr_t CRaduradDoc::OnWorkerMessage(const platform::Message& m) {
    if (m.msg != kWorkMessage) return 0;
    std::unique_ptr<Work> item(reinterpret_cast<Work*>(m.wparam));
    const auto number = static_cast<uint64_t>(m.lparam);
    m_runningItem.store(number);
    m_itemRunning.store(true);
    const std::string failure = FailureTextOf([&] {
        try {
            (*item)(*this);
        } catch (const workitem::Cancelled&) {
            // The user's Cancel: nothing to show.
        }
    });
    // The item's guard has closed its window by now: the text comes after it.
    const uintptr_t posted = failure.empty() ? 0 : ShowWorkFailure(failure, kMbExclamation);
    m_runningItem.store(0);
    m_itemRunning.store(false);
    if (number) {
        {
            std::lock_guard lk(m_itemEndLock);
            m_lastItemEnded = number;
            m_lastItemFailure = posted;
        }
        m_itemEnded.notify_all();
    }
    return 0;
}

void CRaduradDoc::ShowFailureOfItem(uint64_t item) {
    platform::MessageTarget* window = m_services.mainWindow;
    if (!item || !window) return;
    // The item's guard closed the window as the item unwinds: what is left
    // of it takes moments. Should it take longer, its failure stays posted
    // and comes after the caller's boxes.
    constexpr auto kBound = std::chrono::seconds(2);
    uintptr_t key = 0;
    {
        std::unique_lock lk(m_itemEndLock);
        if (!m_itemEnded.wait_for(lk, kBound, [&] { return m_lastItemEnded >= item; })) return;
        if (m_lastItemEnded != item) return;
        key = std::exchange(m_lastItemFailure, 0);
    }
    // The main window's own handler shows it (or drops it as it drops a late
    // failure); the posted message then finds it taken.
    if (key) window->send(frame_msg::kShowMessage, key, static_cast<intptr_t>(kMbExclamation | kPostedTextFlag));
}

uintptr_t CRaduradDoc::ShowWorkFailure(const std::string& text, uint32_t type) {
    platform::MessageTarget* window = m_services.mainWindow;
    if (!window || m_closing.load() || NeedsAnswer(type) || std::this_thread::get_id() == m_uiThread) {
        ShowWorkerMessage(text, type);
        return 0;
    }
    return PostWorkerText(window, text, type, m_failureOrigin);
}

intptr_t CRaduradDoc::ShowWorkerMessage(const std::string& text, uint32_t type) {
    // A document being destroyed joins its worker on the user-interface
    // thread, which then cannot answer a send.
    platform::MessageTarget* window = m_services.mainWindow;
    if (!window || m_closing.load()) return 0;
    const auto show = [window, &text, type] {
        return window->send(frame_msg::kShowMessage, reinterpret_cast<uintptr_t>(text.c_str()), type);
    };
    if (std::this_thread::get_id() == m_uiThread) return show();
    // A worker never waits for a box that needs no answer: a box open as the
    // handler of a send would hold the worker, and a newer modal window
    // that needs the same worker could then never end.
    if (!NeedsAnswer(type)) {
        PostWorkerText(window, text, type);
        return mb::kIdOk;
    }
    // The document's own worker asks under its progress window, which waits
    // for it: its question is answered where it stands. Any other thread's
    // question waits for the main loop.
    if (!HasMainLoopDriver() || std::this_thread::get_id() == m_workerQueue->ownerThread()) return show();
    intptr_t answer = 0;
    RunOnMainThreadAndWait([&] { answer = show(); }, true, {}, [this] { return m_closing.load() || Stopping(); });
    return answer;
}

namespace {
// Set at a stop signal; manual reset. Lives to the process's end: a worker
// may still look at it while the statics go.
platform::Event& StopEvent() {
    static platform::Event* stop = new platform::Event(true, false);
    return *stop;
}
}  // namespace

void CRaduradDoc::SetStopping(bool stopping) {
    if (stopping)
        StopEvent().set();
    else
        StopEvent().reset();
}

bool CRaduradDoc::Stopping() {
    return StopEvent().isSet();
}

bool CRaduradDoc::WaitForWindow(bool full, uint32_t ms) {
    VMEvent& e = full ? g_FullProgressDlg.InitialisedEvent() : g_InfoProgressDlg.InitialisedEvent();
    // The stop comes first: a window that is up at a stop has lost its loop.
    const std::array<platform::Waitable*, 2> events{&StopEvent(), e.GetHandle()};
    return platform::waitForAny(events, ms) == 1;
}

int CRaduradDoc::RunFullProgress(const std::string& text) {
    g_FullProgressDlg.InitialisedEvent().ResetEvent();
    g_FullProgressDlg.SetTotal(0);
    g_FullProgressDlg.SetText(text);
    std::unique_ptr<ProgressView> view = m_services.makeProgressView ? m_services.makeProgressView(true) : nullptr;
    if (!view) return -1;
    m_windowClosedByItem.store(0);
    const int code = g_FullProgressDlg.RunModal(*view);
    view.reset();
    if (code != kIdOk) ShowFailureOfItem(m_windowClosedByItem.exchange(0));
    return code;
}

int CRaduradDoc::RunInfoProgressWindow(const std::string& text) {
    g_InfoProgressDlg.InitialisedEvent().ResetEvent();
    g_InfoProgressDlg.SetText(text);
    std::unique_ptr<ProgressView> view = m_services.makeProgressView ? m_services.makeProgressView(false) : nullptr;
    if (!view) return -1;
    m_windowClosedByItem.store(0);
    const int code = g_InfoProgressDlg.RunModal(*view);
    view.reset();
    if (code != kIdOk) ShowFailureOfItem(m_windowClosedByItem.exchange(0));
    return code;
}

void CRaduradDoc::OnPCNotification(const ProgressNotice& n) {
    // While the administration table is read at connect: the connect window
    // (the wizard's finish page shows the share received).
    if (GetOperationState() == opstate::kReadingAdmin) {
        if (m_connectWindow)
            m_connectWindow->post(frame_msg::kConnectProgress, connect_code::kTransferProgress,
                                  connect_code::PackProgress(n.code, n.data));
        return;
    }
    // The quick setup's automatic configuration shows the transfer itself.
    if (GetOperationState() == opstate::kQuickSetupAuto) {
        QuickSetupNotice sink;
        {
            std::lock_guard lk(m_quickSetupLock);
            sink = m_quickSetup;
        }
        if (sink) sink(n.code, n.data);
        return;
    }
    // Under the full progress window: the window and then the backup monitor,
    // each of them when it is shown; in any other state it goes nowhere.
    if (GetOperationState() != opstate::kFullProgress) return;
    g_FullProgressDlg.OnPCNotification(n.code, n.data);
    BackupMonitorNotice monitor;
    {
        std::lock_guard lk(m_quickSetupLock);
        monitor = m_backupMonitor;
    }
    if (monitor) monitor(n.code, n.data);
}

void CRaduradDoc::SetBackupMonitor(BackupMonitorNotice sink) {
    std::lock_guard lk(m_quickSetupLock);
    m_backupMonitor = std::move(sink);
}

void CRaduradDoc::SetQuickSetupSheet(QuickSetupNotice sink) {
    std::lock_guard lk(m_quickSetupLock);
    m_quickSetup = std::move(sink);
}

bool CRaduradDoc::HasQuickSetupSheet() const {
    std::lock_guard lk(m_quickSetupLock);
    return static_cast<bool>(m_quickSetup);
}

void CRaduradDoc::ShowBox(const std::string& text) {
    if (m_services.messageBox) m_services.messageBox->Show(text, mb::kOk);
}

// ---------------------------------------------------------------- connecting

void CRaduradDoc::PostConnectCode(uintptr_t code, long result) {
    if (m_connectWindow) m_connectWindow->post(frame_msg::kConnectProgress, code, static_cast<intptr_t>(result));
}

void CRaduradDoc::Connect(ConnectParamsPtr params, platform::MessageTarget* window) {
    m_connectParams = std::move(params);
    m_connectWindow = window;
    // Off-line data is kept before the unit's administration table replaces
    // the document's: the user may yet choose to load it into the unit.
    if (ConnectionState() != 0) KeepOfflineData();
    m_modifiedBeforeConnect = modified();
    m_connectReplacedImage.store(false);
    PostWork([](CRaduradDoc& doc) { doc.ConnectWorker(); });
    SetModifiedFlag(true);
}

void CRaduradDoc::ConnectFailed() {
    if (!m_connectReplacedImage.load()) SetModifiedFlag(m_modifiedBeforeConnect);
}

void CRaduradDoc::CloseToolWindows() {
    CLinkOperations(*this).CloseToolWindows();
}

void CRaduradDoc::AutoConnect() {
    m_header.fill(0xFF);
    SPtr<CTransportEngine> t = Transport();
    ConnectParamsPtr params(new _VMConnectParams());
    // The saved automatic connection ("AutoConnect").
    if (!t || !t->LoadAutoConnectParams(params.get())) {
        m_connectWindow = m_services.mainWindow;
        PostConnectCode(connect_code::kFailed);
        return;
    }
    Connect(std::move(params), m_services.mainWindow);
}

uint16_t CRaduradDoc::CountryCodeOf(const uint8_t* admin) {
    return uint16_t(admin[0] | admin[1] << 8);
}

void CRaduradDoc::ConnectWorker() {
    SPtr<CTransportEngine> t = Transport();
    SetOperationState(opstate::kConnecting);
    // The connecting window's Cancel ends the core's waits (a silent unit
    // would otherwise hold it for the whole receive time-out); the core may
    // wait again once this item is over.
    m_connectCancelled = false;
    const bool cancellable = m_services.cancelCoreWaits && m_services.resumeCoreWaits;
    if (cancellable) {
        g_InfoProgressDlg.SetCancelHook([this] {
            m_connectCancelled = true;
            m_services.cancelCoreWaits();
        });
        g_InfoProgressDlg.EnableCancel(true);
    }
    struct CancelEnd {
        CRaduradDoc& doc;
        bool active;
        ~CancelEnd() {
            if (!active) return;
            g_InfoProgressDlg.SetCancelHook({});
            g_InfoProgressDlg.EnableCancel(false);
            if (doc.m_connectCancelled.load()) doc.m_services.resumeCoreWaits();
        }
    } cancelEnd{*this, cancellable};
    PostConnectCode(connect_code::kBegun);
    const long rc = t ? t->Connect(m_connectParams.get()) : 3;
    m_connectParams.reset();
    if (rc != 0) {
        SetOperationState(opstate::kNotConnected);
        PostConnectCode(m_connectCancelled.load() ? connect_code::kCancelled : connect_code::kFailed, rc);
        return;
    }
    PostConnectCode(connect_code::kReading);
    SetOperationState(opstate::kReadingAdmin);

    auto fail = [&](uintptr_t code, long result = 0) {
        SetOperationState(opstate::kNotConnected);
        t->Disconnect(1);
        PostConnectCode(m_connectCancelled.load() ? connect_code::kCancelled : code, result);
    };
    // A refused table: the worker's own box says why (the exception thrown
    // after this), the window shows none.
    auto refuse = [&] { fail(connect_code::kFailed, connect_code::kReasonShown); };
    CVMCmdRead read;
    read.SetTableID(0);
    CDataBuffer buffer;
    if (const long readResult = t->ReadTable(&read, buffer, COstrellConfig::GetReceiveTimeout()); readResult != 0) {
        fail(connect_code::kAdminFailed, readResult);
        return;
    }
    // Only a table of exactly the expected size is taken.
    if (buffer.GetSize() != kAdminSize) {
        refuse();
        ThrowVMUserException(DocText("IDS_RaduradDoc_cpp_Err_RAdmi").c_str());
    }
    std::array<uint8_t, kAdminSize> received{};
    std::memcpy(received.data(), buffer.GetBytes(), kAdminSize);
    const bool mending = CountryCodeOf(received.data()) == 1;
    if (!FixCountryCode(received.data(), true)) {
        refuse();
        ThrowVMUserException("Cannot read Administration Table.");
    }
    // The codec works for the unit model the console remembers; a table that
    // selects no voice-system type belongs to a unit the console cannot serve.
    SelectCodecUnitModel();
    if (GetSystemTypeFromAdmin(received.data()) == kNoSystemType) {
        refuse();
        ThrowVMUserException("Invalid ORV type.");
    }
    m_connectReplacedImage.store(true);
    m_admin = received;
    m_unitAdmin = received;
    m_unitTrunkGroups.clear();
    m_unitClasses.clear();
    m_unitWholeTables.clear();
    if (const int step = DecodeAdministrationTable(); step >= 1 && step <= 5) {
        refuse();
        const std::string key = "IDS_RaduradDoc_cpp_Err_RAdmi" + std::to_string(step);
        ThrowVMUserException(DocText(key.c_str()).c_str());
    }
    if (m_services.administrationRead) m_services.administrationRead(*this);
    SetOperationState(opstate::kIdle);
    PostConnectCode(connect_code::kAdminRead);
    PostConnectCode(connect_code::kConnected);
    // The mend changed the unit: say so once the connection stands.
    if (mending && m_countryFixed.load()) ShowWorkerMessage(DocText("IDS_RaduradDoc_cpp_CountryFixed"), kMbInformation);
}

bool CRaduradDoc::FixCountryCode(uint8_t* admin, bool force) {
    if (CountryCodeOf(admin) != 1) return true;
    SPtr<CTransportEngine> t = Transport();
    if (!t) return false;
    // The connection's record follows: later comparisons (the default data)
    // see the mended country.
    if (const _VMConnectParams* record = t->GetConnectParams(); record && (force || record->countryCode[0] == 1))
        t->SetConnectCountryCode(3);
    auto write = [&](uint32_t key, size_t offset, uint32_t size) {
        CVMCmdWrite cmd;
        cmd.SetTableID(0);
        cmd.SetKeyParameter(key);
        cmd.SetSizeOfData(size);
        return t->WriteTable(&cmd, admin + offset, COstrellConfig::GetReceiveTimeout()) == 0;
    };
    admin[0] = 3;
    admin[1] = 0;
    if (!write(0, 0, 2)) return false;
    std::memset(admin + 3990, 0xFF, 16);
    admin[3990] = 2;
    admin[3324] = 0;
    admin[3359] = 0;
    admin[6129] = 1;
    admin[6130] = 35;
    admin[6138] = 3;
    for (int p = 0; p < 24; ++p) admin[6910 + 28 * p] = 1;
    const bool ok = write(12, kPbxInfo, 296) && write(10, kKey10, 20) && write(11, kKey11, 416) &&
                    write(24, kKey24, 22) && write(25, kKey25, 672);
    if (ok) m_countryFixed.store(true);
    return ok;
}

int CRaduradDoc::DecodeAdministrationTable() {
    const int step = m_services.decodeAdministration ? m_services.decodeAdministration(*this) : 0;
    // The trace settings come last, from the table's trace record.
    if (step == 0) DecodeSystemTraceInfo();
    return step;
}

std::string CRaduradDoc::GetAdminCodeText() const {
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x", CountryCodeOf(m_admin.data()), m_admin[kPbxInfo + 1]);
    return text;
}

int CRaduradDoc::GetRemoteCallFwdNumberLength() const {
    const uint8_t family = m_admin[kPbxInfo];
    return family == g_PBXTypeTable[0].family || family == g_PBXTypeTable[3].family ? 24 : 16;
}

std::string CRaduradDoc::GetDefaultParametersFileName(int systemType) {
    static constexpr const char* names[] = {"UK", "NE", "AL", "CA", "NZ", "BX", "AG",
                                            "BR", "XE", "XE", "XE", "XE", "CN"};
    std::string path = GetProgramFilePath("AdmiDB200") + "/";
    if (systemType >= 0 && systemType <= 12)
        path += std::string("ORV200") + names[systemType] + " Default Parameters Data.bkp";
    return path;
}

std::string CRaduradDoc::DescribeAdministration() const {
    std::string out = "Administration table " + GetAdminCodeText() + ", " + std::to_string(kAdminSize) + " bytes\n";
    return out + m_sets->Describe();
}

// ---------------------------------------------------------------- parameter files

void CRaduradDoc::SetAllGroupFlags(bool set) {
    for (int g = 0; g < 8; ++g) {
        m_read[g] = set;
        m_dirty[g] = set ? 1 : 0;
    }
    if (set) {
        m_dirty[3] = 63;
        m_dirty[4] = 15;
    }
}

// Default file name, template record, parameter-file coding, new, open and
// save: paramfile.cpp.

}  // namespace radurad
