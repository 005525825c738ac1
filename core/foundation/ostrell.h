#pragma once
// The core object: what a client creates to use the core library. It owns
// the engines, queues the notification codes the engines raise and wakes
// the client as its initialisation record asks (event, message, callback or
// not at all).

#include "core/foundation/vmobject.h"
#include "core/foundation/vmstring.h"
#include "core/foundation/vmsync.h"

#include <cstdint>
#include <deque>
#include <mutex>

namespace platform {
class MessageTarget;
}
class IQMORVMultilanguageEngine;
class ZAZEZIZUDIZuro;

// Notification kinds of the initialisation record.
enum : uint32_t {
    OSTRELL_NOTIFY_EVENT = 0,
    OSTRELL_NOTIFY_MESSAGE = 1,
    OSTRELL_NOTIFY_CALLBACK = 2,
    OSTRELL_NOTIFY_NONE = 3,
};

// Notification codes raised for the client.
enum : int32_t {
    OSTRELL_CONNECTED = 0,
    OSTRELL_LINK_LOST = 1,
    OSTRELL_UNIT_NOTIFICATION = 2,
    OSTRELL_PROGRESS = 3,
    OSTRELL_DISCONNECTED = 22,  // the only one sent synchronously
};

// Called for kind 2 with the record's callback data; its result is ignored.
using OstrellCallback = long (*)(uintptr_t data);

// The initialisation record, copied whole by Initialize. The handles of the
// Windows form are platform objects here: the event and the shutdown event
// are waitables (a platform::Event or what a VMEvent holds), the window is
// the client's message target.
struct _OstrellInitParams {
    uint32_t notificationKind = OSTRELL_NOTIFY_EVENT;
    OstrellCallback callback = nullptr;
    uintptr_t callbackData = 0;
    VMHandle event = nullptr;
    uint32_t messageId = 0;
    platform::MessageTarget* window = nullptr;
    VMHandle shutdownEvent = nullptr;  // set once by Shutdown; may be null
};

// A saved line status handed out by the utility engine; opaque to clients.
struct _VMHandle {
    _VMHandle() = default;
    _VMHandle(const _VMHandle&) = default;
    _VMHandle& operator=(const _VMHandle&) { return *this; }
};

// The version record of the platform. This system counts as the newest
// Windows the library knows (NT 6.0): per-user data folders.
struct OSVERSIONINFOA {
    uint32_t dwOSVersionInfoSize = 148;
    uint32_t dwMajorVersion = 0;
    uint32_t dwMinorVersion = 0;
    uint32_t dwBuildNumber = 0;
    uint32_t dwPlatformId = 0;
    char szCSDVersion[128] = {};
};
inline constexpr uint32_t VER_PLATFORM_WIN32s = 0;
inline constexpr uint32_t VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr uint32_t VER_PLATFORM_WIN32_NT = 2;

int OstrellIsWinNT(const OSVERSIONINFOA& v);
int OstrellIsWin2k(const OSVERSIONINFOA& v);
int OstrellIsWinXP(const OSVERSIONINFOA& v);

// Base of every engine: binds it to its core object.
class COstrellModule : public VMObject {
public:
    COstrellModule() = default;
    ~COstrellModule() override;
    COstrellModule(const COstrellModule&) = delete;
    COstrellModule& operator=(const COstrellModule&) = delete;

    // Adds a reference to the core and binds it (each engine is bound once).
    void SetOstrell(VMObject* core);
    SPtr<ZAZEZIZUDIZuro> GetOstrell() const;
    const _OstrellInitParams* GetOstrellParameters() const;

    // Called by ZAZEZIZUDIZuro::Shutdown before it releases the engine. The
    // transport engine disconnects here with notification (code 22).
    virtual void OnOstrellShutdown() {}

protected:
    // The core without a new reference: a bound core is held for the module's whole life.
    ZAZEZIZUDIZuro* BoundOstrell() const { return m_core; }

private:
    ZAZEZIZUDIZuro* m_core = nullptr;
};

// The engines in the order Initialize creates them.
enum class OstrellEngine : int {
    Transport = 0,             // CTransportEngine
    EncoderDecoder,            // CEncoderDecoder
    Utility,                   // CUtilityEngine
    PlayRecord,                // CPlayRecordEngine (its factory also runs FinalConstruct)
    MultimediaEncoderDecoder,  // CMultimediaEncoderDecoder
    SystemTrace,               // CSystemTraceEngine
    Report,                    // CReportEngine
    Count
};

// Creates one engine with one reference (owned by the core), or returns null
// / throws when it cannot. Each engine's own source registers its factory
// (e.g. from a static initialiser in the library); Initialize fails with 1
// while an engine has none, so a core object never claims an engine that is
// not there.
using OstrellEngineFactory = COstrellModule* (*)();
OstrellEngineFactory OstrellRegisterEngineFactory(OstrellEngine engine, OstrellEngineFactory factory);

class CTransportEngine;
class CEncoderDecoder;
class CUtilityEngine;
class CPlayRecordEngine;
class CMultimediaEncoderDecoder;
class CSystemTraceEngine;
class CReportEngine;

class ZAZEZIZUDIZuro : public VMObject {
public:
    ZAZEZIZUDIZuro();
    ~ZAZEZIZUDIZuro() override;  // Shutdown, then frees the queue
    ZAZEZIZUDIZuro(const ZAZEZIZUDIZuro&) = delete;
    ZAZEZIZUDIZuro& operator=(const ZAZEZIZUDIZuro&) = delete;

    // 0, or 1 when an engine cannot be created (the ones created before stay
    // until Shutdown). A second call without Shutdown shuts down first.
    long Initialize(const _OstrellInitParams* params);
    void Shutdown();
    const _OstrellInitParams* GetOstrellParameters() const;

    // Queues the code and wakes the client; 0, or 2 for an unknown kind.
    // With `send` the message is sent (the caller waits for the client).
    // A posted wake-up (kind 1) stands for every code queued until the
    // client finds the queue empty: while one is on its way no other is
    // posted, so a unit that floods the link cannot fill the client's
    // message queue. Unit notifications (code 2) queued and not yet taken
    // are at most kMaxQueuedUnitNotices: each fetches one notification from
    // the transport's queue, which holds no more than that either.
    long NotifyClient(int code, int send);
    // The oldest queued code, or -1 when none (the client has seen them all:
    // the next code wakes it again).
    int GetNextNotification();
    // For a client that stops taking codes before the queue is empty (to let
    // its other events have their turn): wakes it again once more when codes
    // still wait.
    void WakeClientForWaitingCodes();
    static constexpr size_t kMaxQueuedUnitNotices = 1024;

    // Counted references to the engines, empty when an engine does not
    // exist. They are templates only so that this header needs no engine
    // header: call them as core->GetTransportEngine() where the engine's
    // header is included.
    template <class T = CTransportEngine>
    SPtr<T> GetTransportEngine() const {
        return engine<T>(OstrellEngine::Transport);
    }
    template <class T = CEncoderDecoder>
    SPtr<T> GetEncoderDecoder() const {
        return engine<T>(OstrellEngine::EncoderDecoder);
    }
    template <class T = CUtilityEngine>
    SPtr<T> GetUtilityEngine() const {
        return engine<T>(OstrellEngine::Utility);
    }
    template <class T = CPlayRecordEngine>
    SPtr<T> GetPlayRecordEngine() const {
        return engine<T>(OstrellEngine::PlayRecord);
    }
    template <class T = CMultimediaEncoderDecoder>
    SPtr<T> GetMultimediaEncoderDecoder() const {
        return engine<T>(OstrellEngine::MultimediaEncoderDecoder);
    }
    template <class T = CSystemTraceEngine>
    SPtr<T> GetSystemTraceEngine() const {
        return engine<T>(OstrellEngine::SystemTrace);
    }
    template <class T = CReportEngine>
    SPtr<T> GetReportEngine() const {
        return engine<T>(OstrellEngine::Report);
    }
    // The engine in a slot, untyped.
    SPtr<COstrellModule> GetEngine(OstrellEngine which) const;

    const OSVERSIONINFOA* GetWindowsVersion() const { return &m_version; }
    int IsWinNT() const { return OstrellIsWinNT(m_version); }
    int IsWin2k() const { return OstrellIsWin2k(m_version); }
    int IsWinXP() const { return OstrellIsWinXP(m_version); }

    // The client's multilanguage engine, shared by every core object.
    static void SetOstrellMultilanguage(IQMORVMultilanguageEngine* engine);
    static void ReleaseOstrellMultilanguage();

    // Start-up hook: keeps the translated name of the integration mode of
    // row 0 (GetIntegrationModeName). Returns 1.
    int OnClientInitInstance();
    void OnClientExitInstance();
    // The name kept by OnClientInitInstance, "" when none.
    static _VM::CString GetIntegrationModeName();

private:
    template <class T>
    SPtr<T> engine(OstrellEngine which) const {
        return SPtr<T>(static_cast<T*>(GetEngine(which).get()));
    }

    void PostWake(const _OstrellInitParams& params);

    mutable std::mutex m_queueLock;
    std::deque<int32_t> m_queue;
    size_t m_queuedUnitNotices = 0;  // codes 2 in m_queue
    bool m_wakePosted = false;        // a posted wake-up has not found the queue empty yet
    // The record is guarded by m_queueLock too, since engine threads read it
    // while Shutdown changes the kind.
    _OstrellInitParams m_params{};
    bool m_initialized = false;
    COstrellModule* m_engines[static_cast<int>(OstrellEngine::Count)] = {};
    mutable std::mutex m_engineLock;
    OSVERSIONINFOA m_version;
};
