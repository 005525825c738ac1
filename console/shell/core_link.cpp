/*
 * Owns the console's single core object and adapts it to what the main frame and the documents ask
 * for. GetCore hands out references to the global; ShutdownCore, EnsureCore and
 * InitializeCoreForFrame carry it through its life, and a manual-reset event given to the core at
 * initialisation lets a Cancel or the exit break off its waits. OstrellCoreLink looks the core and
 * its engines up again on each call, so after a shutdown its methods answer with empty or failure
 * values.
 */
#include "console/shell/core_link.h"

#include "console/document/raduraddoc.h"

#include "console/common/messages.h"
#include "console/controls/models/ml_file_dialog.h"

#include "core/engines/playrecord.h"
#include "core/engines/wave.h"
#include "core/protocol/packet.h"
#include "core/transport/transportengine.h"
#include "platform/sync.h"

#include <mutex>

namespace radurad {

namespace {

// Created with the program's statics; ShutdownCore ends it.
ZAZEZIZUDIZuro* g_Core = new ZAZEZIZUDIZuro();

// The shutdown event handed to the core (manual reset): set by the core's
// Shutdown at the exit, or by a Cancel while a connection starts.
platform::Event g_ShutdownEvent{true, false};
// Ties the flag to the event's reset: a resume either finishes its reset before the exit raises
// the flag, or sees the flag and leaves the event set.
std::mutex g_ShutdownLock;
bool g_ShuttingDown = false;

// Indexed by the number of an OstrellEngine, so the order must follow the enum, and a new engine
// needs its name at the same place.
const char* const kEngineNames[] = {
    "transport", "encoder/decoder", "utility", "play/record", "multimedia encoder/decoder", "system trace", "report",
};

}  // namespace

SPtr<ZAZEZIZUDIZuro> GetCore() {
    return SPtr<ZAZEZIZUDIZuro>(g_Core);
}

namespace {

// An audio file prompt asks the core's multimedia codec whether the unit
// takes a file's format (no value without a codec).
[[maybe_unused]] const bool g_FormatCheckSet = [] {
    // The check looks the core up when a file is tested; a counted reference captured here would
    // outlast ShutdownCore.
    text::CMLMultimediaFileDialog::SetDefaultFormatCheck([](const std::string& path) -> std::optional<bool> {
        SPtr<ZAZEZIZUDIZuro> core = GetCore();
        if (!core) return std::nullopt;
        SPtr<CMultimediaEncoderDecoder> codec = core->GetMultimediaEncoderDecoder();
        if (!codec) return std::nullopt;
        return codec->IsCompatibleFormat(path.c_str()) != 0;
    });
    return true;
}();

}  // namespace

void ShutdownCore() {
    {
        std::lock_guard<std::mutex> lock(g_ShutdownLock);
        // Raised before Shutdown sets the event, so a late ResumeCoreWaits cannot reset it and let
        // the core wait again during the exit.
        g_ShuttingDown = true;
    }
    if (!g_Core) return;
    g_Core->Shutdown();
    // The global is cleared before the release, so GetCore is already empty when the last
    // reference may go.
    ZAZEZIZUDIZuro* core = g_Core;
    g_Core = nullptr;
    core->Release();
}

bool EnsureCore() {
    if (g_Core) return true;
    // A start after an exit in the same process: a core of its own, whose
    // waits are not cancelled by the exit before.
    {
        std::lock_guard<std::mutex> lock(g_ShutdownLock);
        g_ShuttingDown = false;
        g_ShutdownEvent.reset();
    }
    // This core is not initialised yet; InitializeCoreForFrame has to run on it as on the first
    // one.
    g_Core = new ZAZEZIZUDIZuro();
    return g_Core != nullptr;
}

// Tests each factory by swapping in null and looking at what comes back; an empty place at index 2
// adds "utility". Between the two calls the factory is absent, so no engine may be created
// meanwhile.
std::vector<std::string> MissingCoreEngines() {
    std::vector<std::string> missing;
    for (int i = 0; i < static_cast<int>(OstrellEngine::Count); ++i) {
        const auto which = static_cast<OstrellEngine>(i);
        // Registering asks for the factory in place; put it straight back.
        const OstrellEngineFactory f = OstrellRegisterEngineFactory(which, nullptr);
        OstrellRegisterEngineFactory(which, f);
        if (!f) missing.push_back(kEngineNames[i]);
    }
    return missing;
}

// The core receives the address of the shutdown event, which works because the event is a static.
// Callback and event stay null because the notices travel as messages to target.
long InitializeCoreForFrame(platform::MessageTarget* target) {
    SPtr<ZAZEZIZUDIZuro> core = GetCore();
    if (!core) return -1;
    _OstrellInitParams params;
    params.notificationKind = OSTRELL_NOTIFY_MESSAGE;
    params.callback = nullptr;
    params.callbackData = 0;
    params.event = nullptr;
    params.messageId = frame_msg::kCoreNotification;
    params.window = target;
    params.shutdownEvent = &g_ShutdownEvent;
    return core->Initialize(&params);
}

void CancelCoreWaits() {
    // The event stays set after the waiting threads wake, so later waits end at once too, until
    // ResumeCoreWaits or EnsureCore resets it.
    g_ShutdownEvent.set();
}

void ResumeCoreWaits() {
    std::lock_guard<std::mutex> lock(g_ShutdownLock);
    if (!g_ShuttingDown) g_ShutdownEvent.reset();
}

void AddCoreServices(DocumentServices& services) {
    // Each service looks the core up at the time of the call and holds no reference in between, so
    // an open document does not keep the core alive past ShutdownCore.
    services.transport = [] {
        SPtr<ZAZEZIZUDIZuro> core = GetCore();
        return core ? core->GetTransportEngine() : SPtr<CTransportEngine>();
    };
    services.cancelCoreWaits = CancelCoreWaits;
    services.resumeCoreWaits = ResumeCoreWaits;
    services.core = [] { return GetCore(); };
}

bool OstrellCoreLink::Exists() {
    return m_initialised && GetCore();
}

int32_t OstrellCoreLink::GetNextNotification() {
    SPtr<ZAZEZIZUDIZuro> core = GetCore();
    return core ? core->GetNextNotification() : -1;
}

void OstrellCoreLink::WakeForWaitingCodes() {
    if (SPtr<ZAZEZIZUDIZuro> core = GetCore()) core->WakeClientForWaitingCodes();
}

namespace {

// The common gate of the transport calls: empty without a core or before initialisation, which
// each caller turns into its own failure value.
SPtr<CTransportEngine> Transport(bool initialised) {
    SPtr<ZAZEZIZUDIZuro> core = GetCore();
    if (!core || !initialised) return {};
    return core->GetTransportEngine();
}

}  // namespace

// Gives 0 only with apCode filled. A result of 0 that brings no notification becomes -1, other
// result codes pass through, and apCode is then left as it was.
int32_t OstrellCoreLink::ReceiveNotification(uint32_t& apCode) {
    SPtr<CTransportEngine> t = Transport(m_initialised);
    if (!t) return -1;
    CVMNotification* n = nullptr;
    const long rc = t->ReceiveNotification(&n, 0);
    if (rc == 0 && n) {
        apCode = n->GetCode();
        // Read once per client code 2: taken from the queue, so it never grows.
        t->RemoveNotificationFromQueue(n);
    }
    // Released whatever the result code was. The return below compares the pointer with null and
    // does not read the object.
    if (n) n->Release();
    return rc == 0 && n ? 0 : static_cast<int32_t>(rc ? rc : -1);
}

int32_t OstrellCoreLink::GetPCNotification(ProgressNotice& out) {
    SPtr<CTransportEngine> t = Transport(m_initialised);
    if (!t) return -1;
    CPCNotification* n = nullptr;
    const long rc = t->GetPCNotification(&n);
    if (rc == 0 && n) {
        out.code = n->GetNotificationCode();
        uint32_t word = 0;
        // A notification without a data word gives 0, so no value from an earlier notice stays in
        // out.data.
        out.data = n->GetDataWord(word) ? word : 0;
    }
    if (n) n->Release();
    return rc == 0 && n ? 0 : static_cast<int32_t>(rc ? rc : -1);
}

bool OstrellCoreLink::IsConnected() {
    SPtr<CTransportEngine> t = Transport(m_initialised);
    return t && t->IsConnected();
}

bool OstrellCoreLink::LinkClosed() {
    SPtr<CTransportEngine> t = Transport(m_initialised);
    // True while the engine still counts as connected over a link that has closed; after a
    // disconnect the answer is false.
    return t && t->IsConnected() && t->LinkClosed();
}

int32_t OstrellCoreLink::Disconnect(int32_t tellUnit) {
    SPtr<CTransportEngine> t = Transport(m_initialised);
    // 3 is the answer when there is no engine to disconnect.
    return t ? static_cast<int32_t>(t->Disconnect(tellUnit, kUiDisconnectWaitMs)) : 3;
}

namespace {

SPtr<CPlayRecordEngine> PlayRecordEngine(bool initialised) {
    SPtr<ZAZEZIZUDIZuro> core = GetCore();
    if (!core || !initialised) return {};
    return core->GetPlayRecordEngine();
}

}  // namespace

bool OstrellCoreLink::HasPlayRecordEngine() {
    return static_cast<bool>(PlayRecordEngine(m_initialised));
}

void OstrellCoreLink::OnCallDisconnected() {
    if (SPtr<CPlayRecordEngine> engine = PlayRecordEngine(m_initialised)) engine->OnCallDisconnected();
}

void OstrellCoreLink::SyncDisconnect() {
    if (SPtr<CPlayRecordEngine> engine = PlayRecordEngine(m_initialised)) engine->SyncDisconnect();
}

std::string OstrellCoreLink::GetLastConnectError() {
    SPtr<CTransportEngine> t = Transport(m_initialised);
    // Copied into a string of its own, so the text does not depend on the engine reference that
    // ends here.
    return t ? std::string(t->GetLastConnectError().c_str()) : std::string();
}

bool OstrellCoreLink::LastConnectRefusedLogin() {
    SPtr<CTransportEngine> t = Transport(m_initialised);
    return t && t->LastConnectRefusedLogin();
}

// Detach leaves the reference with the returned address, so the caller has to release the object.
// 0 selects the core and 1 the utility engine; other numbers give 0.
intptr_t OstrellCoreLink::ReferencedObject(uintptr_t which) {
    SPtr<ZAZEZIZUDIZuro> core = GetCore();
    if (!core || !m_initialised) return 0;
    if (which == 0) return reinterpret_cast<intptr_t>(core.Detach());
    if (which == 1) {
        SPtr<COstrellModule> utility = core->GetEngine(OstrellEngine::Utility);
        return reinterpret_cast<intptr_t>(utility.Detach());
    }
    return 0;
}

}  // namespace radurad
