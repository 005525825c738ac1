/*
 * Runs the core object, which owns one engine per slot and queues notification codes for the
 * client. Factories are registered process-wide beforehand; Initialize builds an engine from each
 * and binds it to the core, and Shutdown releases them in a fixed order. NotifyClient queues a
 * code and wakes the client, which fetches codes with GetNextNotification until it gets -1.
 * m_queueLock covers the parameters, the queue and the wake flag, m_engineLock the engine slots;
 * neither is held while the client is woken or an engine is released.
 */
#include "core/foundation/ostrell.h"

#include "core/foundation/coretext.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmlog.h"
#include "platform/messages.h"
#include "platform/sync.h"

#include <array>
#include <cstring>
#include <new>

namespace {

constexpr int kEngineCount = static_cast<int>(OstrellEngine::Count);

std::mutex g_factoryLock;
std::array<OstrellEngineFactory, kEngineCount> g_factories{};

// Hands out a copy, so the factory itself runs without the lock.
OstrellEngineFactory factoryFor(int slot) {
    std::lock_guard<std::mutex> lock(g_factoryLock);
    return g_factories[static_cast<size_t>(slot)];
}

std::mutex g_integrationLock;
_VM::CString* g_integrationModeName = nullptr;  // kept by OnClientInitInstance

// A null handle, or one that is not an event, is ignored.
void setEvent(VMHandle handle) {
    if (auto* event = dynamic_cast<platform::Event*>(handle)) event->set();
}

}  // namespace

int OstrellIsWinNT(const OSVERSIONINFOA& v) {
    return v.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

int OstrellIsWin2k(const OSVERSIONINFOA& v) {
    return OstrellIsWinNT(v) && v.dwMajorVersion > 4;
}

// 5.0 does not count, 5.1 and 6.0 do. The version set in the core's constructor, 6.0, satisfies
// all three checks.
int OstrellIsWinXP(const OSVERSIONINFOA& v) {
    return OstrellIsWinNT(v) && ((v.dwMajorVersion == 5 && v.dwMinorVersion >= 1) || v.dwMajorVersion >= 6);
}

// Takes effect at the next Initialize; engines already built stay. The earlier factory is returned
// so a caller can put it back, but null also stands for a slot out of range.
OstrellEngineFactory OstrellRegisterEngineFactory(OstrellEngine engine, OstrellEngineFactory factory) {
    int slot = static_cast<int>(engine);
    if (slot < 0 || slot >= kEngineCount) return nullptr;
    std::lock_guard<std::mutex> lock(g_factoryLock);
    OstrellEngineFactory old = g_factories[static_cast<size_t>(slot)];
    g_factories[static_cast<size_t>(slot)] = factory;
    return old;
}

// ---- COstrellModule

COstrellModule::~COstrellModule() {
    // The member is cleared before the release, so nothing set off by it finds the old core here.
    if (ZAZEZIZUDIZuro* core = std::exchange(m_core, nullptr)) core->Release();
}

void COstrellModule::SetOstrell(VMObject* core) {
    auto* typed = dynamic_cast<ZAZEZIZUDIZuro*>(core);
    if (!typed) return;
    // Given back in the destructor. The core holds the engine in turn, and it is Shutdown's
    // release of the engines that opens this circle.
    typed->AddRef();
    // Each engine is bound once; a core bound earlier keeps its reference
    // so a second bind cannot free a core that is still in use.
    m_core = typed;
}

SPtr<ZAZEZIZUDIZuro> COstrellModule::GetOstrell() const {
    return SPtr<ZAZEZIZUDIZuro>(m_core);
}

const _OstrellInitParams* COstrellModule::GetOstrellParameters() const {
    return m_core ? m_core->GetOstrellParameters() : nullptr;
}

// ---- ZAZEZIZUDIZuro

ZAZEZIZUDIZuro::ZAZEZIZUDIZuro() {
    // This system has per-user data folders: it counts as NT 6.0.
    m_version.dwMajorVersion = 6;
    m_version.dwMinorVersion = 0;
    m_version.dwBuildNumber = 6000;
    m_version.dwPlatformId = VER_PLATFORM_WIN32_NT;
}

ZAZEZIZUDIZuro::~ZAZEZIZUDIZuro() {
    Shutdown();
}

long ZAZEZIZUDIZuro::Initialize(const _OstrellInitParams* params) {
    // The engines of an earlier run have to be released before their slots are overwritten below.
    if (m_initialized) Shutdown();
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        // Set before any engine is built, so an engine can read the parameters while it is being
        // created or bound. Null gives default parameters.
        m_params = params ? *params : _OstrellInitParams{};
        m_initialized = true;
        m_wakePosted = false;  // a new client: the next code wakes it
    }
    if (COstrellConfig::IsLogEnabled()) g_log.Open();

    for (int slot = 0; slot < kEngineCount; ++slot) {
        OstrellEngineFactory factory = factoryFor(slot);
        COstrellModule* engine = nullptr;
        if (factory) {
            // A factory that throws is treated like one that returned null.
            try {
                engine = factory();
            } catch (...) {
                engine = nullptr;
            }
        }
        // Every slot needs a factory that delivers. On this return the engines built so far stay
        // in their slots until Shutdown or the next Initialize releases them.
        if (!engine) return vmresult::kNoMemory;
        {
            std::lock_guard<std::mutex> lock(m_engineLock);
            m_engines[slot] = engine;
        }
        engine->SetOstrell(this);
    }
    return vmresult::kOk;
}

// On a second run the slots are null and the engine loop does nothing, but the client's shutdown
// event is set again.
void ZAZEZIZUDIZuro::Shutdown() {
    VMHandle shutdownEvent;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        // From here on codes raised by the closing engines are still queued but wake nobody.
        m_params.notificationKind = OSTRELL_NOTIFY_NONE;
        shutdownEvent = m_params.shutdownEvent;
    }
    if (shutdownEvent) setEvent(shutdownEvent);

    // The transport first (it disconnects with notification), then the
    // others; the report engine goes before the trace engine.
    static constexpr OstrellEngine kOrder[] = {
        OstrellEngine::Transport,   OstrellEngine::EncoderDecoder,           OstrellEngine::Utility,
        OstrellEngine::PlayRecord,  OstrellEngine::MultimediaEncoderDecoder, OstrellEngine::Report,
        OstrellEngine::SystemTrace,
    };
    for (OstrellEngine which : kOrder) {
        COstrellModule* engine;
        {
            std::lock_guard<std::mutex> lock(m_engineLock);
            engine = m_engines[static_cast<int>(which)];
        }
        if (!engine) continue;
        // The transport is still in its slot during this call, so code it sets off can reach it
        // through GetEngine. The slot is emptied before the release, so no one can fetch an engine
        // that is going away.
        if (which == OstrellEngine::Transport) engine->OnOstrellShutdown();
        {
            std::lock_guard<std::mutex> lock(m_engineLock);
            m_engines[static_cast<int>(which)] = nullptr;
        }
        engine->Release();
    }

    COstrellConfig::ReleaseInstance();
    if (COstrellConfig::IsLogEnabled()) g_log.Close();
    std::lock_guard<std::mutex> lock(m_queueLock);
    // Cleared last, so the engines can read the parameters until they are released. Codes still
    // queued are left for the client to fetch.
    m_initialized = false;
}

const _OstrellInitParams* ZAZEZIZUDIZuro::GetOstrellParameters() const {
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_initialized ? &m_params : nullptr;
}

long ZAZEZIZUDIZuro::NotifyClient(int code, int send) {
    _OstrellInitParams params;
    bool wake = true;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        // Copied so that the client is woken without the lock; a callback may then call
        // GetNextNotification on this same thread without deadlock.
        params = m_params;
        if (code == OSTRELL_UNIT_NOTIFICATION) {
            // As many as the transport can hold are waiting: this one would
            // find nothing the others do not.
            if (m_queuedUnitNotices >= kMaxQueuedUnitNotices) return 0;
            ++m_queuedUnitNotices;
        }
        // Queued before the wake, so a woken client finds the code.
        m_queue.push_back(code);
        // Three posted codes in a row cause one message: the first sets the flag, the other two
        // are only queued. The client therefore has to fetch until -1. Events, callbacks and sent
        // messages wake it for every code.
        if (params.notificationKind == OSTRELL_NOTIFY_MESSAGE && !send) {
            wake = !m_wakePosted;
            m_wakePosted = true;
        }
    }
    // Wake the client outside the lock, on the raising thread.
    switch (params.notificationKind) {
        case OSTRELL_NOTIFY_EVENT:
            setEvent(params.event);
            return 0;
        case OSTRELL_NOTIFY_MESSAGE:
            if (params.window) {
                // A notice needs no answer: from another thread it is queued,
                // so a thread holding the connection never waits for the
                // client's thread (which may be waiting for that connection).
                if (send)
                    params.window->notify(params.messageId, 0, 0);
                else if (wake)
                    PostWake(params);
            }
            return 0;
        case OSTRELL_NOTIFY_CALLBACK:
            if (params.callback) params.callback(params.callbackData);
            return 0;
        case OSTRELL_NOTIFY_NONE:
            return 0;
        default:
            // The code is in the queue by now despite this error result.
            return vmresult::kBadNotificationKind;
    }
}

// Must be called without m_queueLock, which it takes itself when the post fails.
void ZAZEZIZUDIZuro::PostWake(const _OstrellInitParams& params) {
    if (params.window->post(params.messageId, 0, 0)) return;
    // The window is gone: a later one is woken by the next code.
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_wakePosted = false;
}

int ZAZEZIZUDIZuro::GetNextNotification() {
    std::lock_guard<std::mutex> lock(m_queueLock);
    if (m_queue.empty()) {
        // Cleared under the same lock that found the queue empty, so a code raised right
        // afterwards posts a new wake and is not missed.
        m_wakePosted = false;
        return -1;
    }
    int code = m_queue.front();
    m_queue.pop_front();
    // Keeps the count in step with the queue and makes room for the next unit notice under the
    // limit.
    if (code == OSTRELL_UNIT_NOTIFICATION) --m_queuedUnitNotices;
    return code;
}

// For a client that stopped fetching before -1: the flag is then still set and NotifyClient would
// post nothing, so this posts regardless of it.
void ZAZEZIZUDIZuro::WakeClientForWaitingCodes() {
    _OstrellInitParams params;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        if (m_queue.empty()) {
            // The client took the last one: the next code wakes it.
            m_wakePosted = false;
            return;
        }
        if (m_params.notificationKind != OSTRELL_NOTIFY_MESSAGE || !m_params.window) return;
        params = m_params;
        m_wakePosted = true;
    }
    PostWake(params);
}

SPtr<COstrellModule> ZAZEZIZUDIZuro::GetEngine(OstrellEngine which) const {
    int slot = static_cast<int>(which);
    if (slot < 0 || slot >= kEngineCount) return {};
    // The smart pointer is built under the lock, so Shutdown cannot empty the slot and release the
    // engine in between.
    std::lock_guard<std::mutex> lock(m_engineLock);
    return SPtr<COstrellModule>(m_engines[slot]);
}

void ZAZEZIZUDIZuro::SetOstrellMultilanguage(IQMORVMultilanguageEngine* engine) {
    VMSetCoreMultilanguage(engine);
}

void ZAZEZIZUDIZuro::ReleaseOstrellMultilanguage() {
    VMReleaseCoreMultilanguage();
}

int ZAZEZIZUDIZuro::OnClientInitInstance() {
    OnClientExitInstance();
    // Fetched once, before the lock is taken, so the name stays in the language of this moment.
    // The multilanguage engine has to be set first, or the no-engine marker is kept.
    auto* name = new _VM::CString(GetCoreSectionText("MESSAGEBOX", "IDNewMessageOrvPbxIntegrationStructures02"));
    std::lock_guard<std::mutex> lock(g_integrationLock);
    g_integrationModeName = name;
    return 1;
}

void ZAZEZIZUDIZuro::OnClientExitInstance() {
    _VM::CString* old;
    {
        std::lock_guard<std::mutex> lock(g_integrationLock);
        // Detaching the pointer under the lock ensures that only one caller gets to delete it.
        old = std::exchange(g_integrationModeName, nullptr);
    }
    delete old;
}

_VM::CString ZAZEZIZUDIZuro::GetIntegrationModeName() {
    std::lock_guard<std::mutex> lock(g_integrationLock);
    // The copy is made under the lock and stays valid after OnClientExitInstance. Before
    // OnClientInitInstance the result is empty.
    return g_integrationModeName ? *g_integrationModeName : _VM::CString();
}
