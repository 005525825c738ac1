// The transport engine's life cycle, connection start, receiving, queues and
// keep-alive. Command exchange and table transfer are in transfer.cpp.

#include "core/transport/transportengine.h"

#include "core/foundation/coretext.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/textformat.h"
#include "core/foundation/vmlog.h"
#include "core/protocol/commands.h"
#include "core/transport/modemlayer.h"
#include "core/transport/tcpiplayer.h"
#include "core/transport/usblayer.h"
#include "platform/ras/ras.h"
#include "platform/registry.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <time.h>
#include <map>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The connection threads all wait on the disconnect event and every other
// wait of theirs is bounded, so they end soon after it is set: they are
// waited for without limit, as a thread left running on its own would go on
// using the engine after it is freed.
constexpr uint32_t kThreadStopMs = platform::kInfinite;
constexpr int kSpinMicroseconds = 40;
// How long a disconnection waits for the holders of its disconnect event.
constexpr uint32_t kDisconnectSyncMs = 2000;
// How often a keep-alive pause or resume looks whether its connection is still there.
constexpr uint32_t kKeepAliveAckSliceMs = 50;
// The longest a caller reads the link itself before it looks at its events.
constexpr uint32_t kPumpSliceMs = 50;

std::mutex g_layerFactoryLock;
std::array<VMTransportLayerFactory, 4> g_layerFactories{};

std::mutex g_profileKeyLock;
std::string g_clientProfileKey = CTransportEngine::kDefaultClientProfileKey;

COstrellModule* createTransportEngine() {
    return new CTransportEngine();
}

// The engine's factory for the core object's Initialize.
const bool g_engineRegistered = [] {
    OstrellRegisterEngineFactory(OstrellEngine::Transport, &createTransportEngine);
    return true;
}();

std::string nowText() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    // Default date-and-time form of the English (US) locale.
    std::strftime(text, sizeof text, "%m/%d/%Y %I:%M:%S %p", &local);
    return text;
}

// Keys of the last connect error by the unit's error word.
const char* productCheckErrorKey(uint32_t error) {
    switch (error) {
        case 1:
            return "IDTransportEngine.ConnErr1";
        case 2:
            return "IDTransportEngine.ConnErr2";
        case 3:
            return "IDTransportEngine.ConnErr3";
        case 4:
            return "IDTransportEngine.ConnErr4";
        case 8:
            return "IDTransportEngine.ConnErr5";
        case 10:
            return "IDTransportEngine.ConnErr6";
        case 36:
            return "IDTransportEngine.ConnErr7";
        default:
            return "IDTransportEngine.ConnErr8";
    }
}

const char* connectRecordErrorKey(uint32_t error) {
    switch (error) {
        case 1:
            return "IDTransportEngine.ConnErr1";
        case 2:
            return "IDTransportEngine.ConnErr2";
        case 3:
            return "IDTransportEngine.ConnErr3";
        case 4:
            return "IDTransportEngine.ConnErr4";
        case 8:
            return "IDTransportEngine.ConnErr5";
        default:
            return "IDTransportEngine.ConnErr9";
    }
}

// A refusal of the connect record for what it holds (the password or the
// login code), not for the unit's state (busy, maintenance, size).
bool connectRecordRefusesLogin(uint32_t error) {
    return error != 2 && error != 3 && error != 4 && error != 8;
}

// The pair of values the user-level command carries for a unit model.
std::pair<int32_t, int32_t> userLevelPair(int model) {
    static constexpr int32_t kFirst[] = {3, 7, 5, 6, 4, 9, 11, 12, 10, 10, 10, 10, 13};
    if (model < 0 || model > 12) return {-1, -1};
    const int32_t second = model >= 8 && model <= 11 ? model - 7 : -1;
    return {kFirst[model], second};
}

int readUnitModel() {
    std::string key;
    {
        std::lock_guard<std::mutex> lock(g_profileKeyLock);
        key = g_clientProfileKey;
    }
    platform::RegKey settings;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, key + "\\Settings", settings, false) !=
        platform::RegResult::Ok)
        return 0;
    uint32_t model = 0;
    if (settings.getDword("ORVType", model) != platform::RegResult::Ok) return 0;
    return static_cast<int>(model);
}

// The monotonic clock at its tick's resolution (a few ms): no clock read,
// for the stamps a transfer takes for every packet.
int64_t coarseMicroseconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// During a transfer the next packet follows within microseconds: a waiting
// thread looks for it a little while before it goes to sleep, which spares
// a wake-up per packet. Bounded, so an idle link costs nothing.
template <class Q>
void spinWhileEmpty(Q& queue) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicroseconds);
    while (queue.IsEmpty() && std::chrono::steady_clock::now() < end) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

// Connection-lost threads whose engine ended on them. A thread cannot join
// itself, and one left running on its own may outlive the program's data:
// such a thread, which only has to return, is joined here by the next engine
// that ends, or when the program ends.
class EndedLostThreads {
public:
    ~EndedLostThreads() { JoinAll(); }

    void Add(std::thread thread) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_threads.push_back(std::move(thread));
    }

    // A thread listed already (the end of its engine may free another one
    // on it) stays in the list.
    void JoinAll() {
        std::vector<std::thread> taken;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            taken.swap(m_threads);
        }
        for (std::thread& thread : taken) {
            if (thread.get_id() == std::this_thread::get_id())
                Add(std::move(thread));
            else
                thread.join();
        }
    }

private:
    std::mutex m_lock;
    std::vector<std::thread> m_threads;
};

EndedLostThreads& endedLostThreads() {
    static EndedLostThreads list;
    return list;
}

}  // namespace

// Takes an item out of a queue and gives back the queue's reference, only when
// the item was queued there: releasing it otherwise would free it twice.
template <class T>
static void removeFromQueue(VMWaitQueue<T*>& queue, T* item) {
    if (item && queue.Remove(item)) item->Release();
}

// Empties a queue, giving back the queue's reference of every item.
template <class T>
static void releaseAll(VMWaitQueue<T*>& queue) {
    T* item = nullptr;
    while (queue.TakeHead(item)) item->Release();
}

// Peeks the next item of a queue and adds a reference for the caller, all
// under the queue's list lock, so that no one can free the item between the
// peek and the new reference. 0, 7, 12 or 8. With a layer that can, the
// caller reads the link itself while it waits (the packets it cuts go to
// their queues as the layer's thread would send them); otherwise it waits
// for the queue's events.
// `overdue` (when given) ends the wait with 8 as soon as it holds; `cancel`
// (when given) with 22 within one slice of its being set.
struct NeverOverdue {
    bool operator()() const { return false; }
};

template <class T, class Open = bool (*)(), class Overdue = NeverOverdue>
static long peekQueue(
    VMWaitQueue<T*>& queue, T** out, uint32_t ms, Open open = [] { return true; }, CTransportLayer* layer = nullptr,
    platform::Waitable* closed = nullptr, Overdue overdue = {}, VMEvent* cancel = nullptr) {
    *out = nullptr;
    // Taken when the first look finds nothing: a packet already queued costs no clock.
    std::chrono::steady_clock::time_point start{};
    bool started = false;
    for (;;) {
        if (cancel && cancel->IsSet()) return vmresult::kCancelled;
        const uint64_t seen = layer ? layer->GetReceiveCount() : 0;
        {
            VMLock lock(queue.GetListLock());
            T* item = nullptr;
            const long rc = queue.GetItem(item, 0, false);
            if (rc == vmproto::kResultOk) {
                item->AddRef();
                *out = item;
                return rc;
            }
            if (rc != vmproto::kResultTimeout) return rc;
        }
        if (overdue()) return vmproto::kResultTimeout;
        uint32_t remaining = VM_INFINITE;
        if (ms != VM_INFINITE) {
            if (!started) {
                start = std::chrono::steady_clock::now();
                started = true;
                remaining = ms;
            } else {
                const auto elapsed =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                        .count();
                if (elapsed >= ms) return vmproto::kResultTimeout;
                remaining = static_cast<uint32_t>(ms - elapsed);
            }
            if (remaining == 0) return vmproto::kResultTimeout;
        }
        if (layer) {
            // In slices, so that the client's shutdown event is looked at
            // by GetItem as often as below.
            const int pumped = layer->PumpReceive(std::min<uint32_t>(remaining, kPumpSliceMs), seen);
            if (pumped >= 0) {
                if (!open()) return vmproto::kResultDisconnected;
                continue;
            }
        }
        // Wait without consuming anything: the queue event and the disconnect
        // event are manual-reset; the client's shutdown event may not be, so
        // it is only looked at by GetItem, in slices.
        spinWhileEmpty(queue);
        if (!queue.IsEmpty()) continue;
        // The link's close notice wakes the waiter too: a unit that drops the
        // link must not leave it waiting for the whole time-out.
        std::array<platform::Waitable*, 3> handles{queue.GetQueueEvent(), queue.GetExtraEvent2(), nullptr};
        size_t count = handles[1] ? 2 : 1;
        if (closed) handles[count++] = closed;
        uint32_t slice = remaining;
        if ((queue.GetExtraEvent1() || handles[1] || cancel) && slice > 50) slice = 50;
        platform::waitForAny(std::span<platform::Waitable* const>(handles.data(), count), slice);
        // The disconnect event is set only while the connection closes: a
        // waiter woken late may find it reset already.
        if (!open()) return vmproto::kResultDisconnected;
    }
}

VMTransportLayerFactory VMRegisterTransportLayer(uint32_t kind, VMTransportLayerFactory factory) {
    if (kind >= g_layerFactories.size()) return nullptr;
    std::lock_guard<std::mutex> lock(g_layerFactoryLock);
    VMTransportLayerFactory old = g_layerFactories[kind];
    g_layerFactories[kind] = factory;
    return old;
}

// ---------------------------------------------------------------- life cycle

CTransportEngine::CTransportEngine() {
    (void)g_engineRegistered;
    m_sendInterval = COstrellConfig::GetSendKeepAliveTimer();
    m_answerTimeout = COstrellConfig::GetKeepAliveTimeout();
    try {
        m_connectionLostThread = std::thread([this] { ConnectionLostThread(); });
    } catch (const std::system_error&) {
        throw VMMemoryException();
    }
}

CTransportEngine::~CTransportEngine() {
    // No one holds a reference any more, so no connection is open (an open
    // one holds the engine through its layer) and the connection-lost thread
    // holds none: it is either waiting, or it is this thread, which dropped
    // the last reference after closing a lost link and returns from here.
    DisconnectLocked(1);
    m_endEvent.SetEvent();
    EndedLostThreads& ended = endedLostThreads();
    ended.JoinAll();
    if (m_connectionLostThread.get_id() == std::this_thread::get_id())
        ended.Add(std::move(m_connectionLostThread));
    else if (m_connectionLostThread.joinable())
        m_connectionLostThread.join();
    EmptyAllQueues();
}

void CTransportEngine::OnOstrellShutdown() {
    // The client's shutdown event is set by now, which ends a connection
    // start within moments; the client's thread never waits longer.
    Disconnect(1, 2000);
}

void CTransportEngine::SetClientProfileKey(const char* key) {
    std::lock_guard<std::mutex> lock(g_profileKeyLock);
    g_clientProfileKey = key && *key ? key : kDefaultClientProfileKey;
}

SPtr<CTransportLayer> CTransportEngine::Layer() const {
    std::lock_guard<std::mutex> lock(m_layerLock);
    return m_layer;
}

int CTransportEngine::IsConnected() const {
    return m_connected.load() ? 1 : 0;
}

int CTransportEngine::GetTransportProtocol() const {
    std::lock_guard<std::mutex> lock(m_infoLock);
    if (!IsConnected() || !m_hasConnectParams) return -1;
    return static_cast<int>(m_connectParams.kind);
}

const _VMConnectParams* CTransportEngine::GetConnectParams() const {
    std::lock_guard<std::mutex> lock(m_infoLock);
    return IsConnected() && m_hasConnectParams ? &m_connectParams : nullptr;
}

bool CTransportEngine::SetConnectCountryCode(unsigned char code) {
    std::lock_guard<std::mutex> lock(m_infoLock);
    if (!IsConnected() || !m_hasConnectParams) return false;
    m_connectParams.countryCode[0] = code;
    return true;
}

_VM::CString CTransportEngine::GetLastConnectError() const {
    std::lock_guard<std::mutex> lock(m_infoLock);
    return m_lastConnectError;
}

bool CTransportEngine::LastConnectRefusedLogin() const {
    std::lock_guard<std::mutex> lock(m_infoLock);
    return m_loginRefused;
}

void CTransportEngine::SetMainProgramVersion(const _VM::CString& text) {
    int major = 0, minor = 0;
    if (std::sscanf(text.c_str(), "%d.%d", &major, &minor) != 2) return;
    std::lock_guard<std::mutex> lock(m_infoLock);
    m_mainMajor = major;
    m_mainMinor = minor;
}

void CTransportEngine::GetMainProgramVersion(int& major, int& minor) const {
    std::lock_guard<std::mutex> lock(m_infoLock);
    major = m_mainMajor;
    minor = m_mainMinor;
}

void CTransportEngine::Notify(int code, int send) {
    // Raised for every packet of a transfer: the engine's own reference keeps the core.
    if (ZAZEZIZUDIZuro* core = BoundOstrell()) core->NotifyClient(code, send);
}

VMEvent& CTransportEngine::GetDisconnectEvent() {
    ++m_holdCount;
    return m_disconnectEvent;
}

void CTransportEngine::ReleaseDisconnectEvent() {
    GiveBackHolds(1);
}

void CTransportEngine::GiveBackHolds(int count) {
    for (int i = 0; i < count; ++i) {
        if (--m_holdCount == 0) {
            m_disconnectComplete = 1;
            m_disconnectEvent.ResetEvent();
        }
    }
}

void CTransportEngine::WaitDisconnectSync() {
    // The holders (the trace reader, the play and record thread) end on the
    // disconnect event within moments. One that does not is not waited for
    // beyond the bound: it holds a reference to the engine of its own, and
    // its late release only lowers the count.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDisconnectSyncMs);
    while (!m_disconnectComplete.load()) {
        if (std::chrono::steady_clock::now() >= end) {
            g_log.Log("*** A reader of the link did not let it go within %u ms; the disconnection goes on.\n",
                      static_cast<unsigned>(kDisconnectSyncMs));
            return;
        }
        platform::Thread::sleep(10);
    }
}

void CTransportEngine::LogSession(const char* format) {
    if (!g_log.IsOpen()) return;
    _VM::CString line;
    line.Format(format, nowText().c_str());
    g_log.DirectLog(line.c_str());
}

long CTransportEngine::Connect(_VMConnectParams* params) {
    VMLock lock(m_connectLock);
    return ConnectLocked(params);
}

long CTransportEngine::ConnectLocked(_VMConnectParams* params) {
    {
        std::lock_guard<std::mutex> info(m_infoLock);
        m_lastConnectError.Empty();
        m_loginRefused = false;
    }
    if (IsConnected()) return vmresult::kAlreadyConnected;
    LogSession("\n>>---- START SESSION (on %s) ----<<\n\n");
    m_disconnectEvent.ResetEvent();
    m_disconnectComplete = 0;

    const _OstrellInitParams* init = GetOstrellParameters();
    if (!init) {
        m_disconnectComplete = 1;
        return vmresult::kNotInitialized;
    }
    if (!params) {
        m_disconnectComplete = 1;
        return vmresult::kRefused;
    }
    m_keepAliveEnabled = COstrellConfig::IsKeepAliveEnabled() ? 1 : 0;

    m_receiveQueue.SetExtraEvent1(init->shutdownEvent);
    m_receiveQueue.SetExtraEvent2(m_disconnectEvent.GetHandle());
    m_traceQueue.SetExtraEvent1(init->shutdownEvent);
    m_traceQueue.SetExtraEvent2(m_disconnectEvent.GetHandle());
    m_holdCount += 2;
    auto fail = [this](long rc) {
        GiveBackHolds(2);
        m_disconnectComplete = 1;
        return rc;
    };

    uint32_t kind = params->kind;
    if (COstrellConfig::IsFileLayerEnabled())
        kind = VM_CONNECT_FILE;
    else if (kind > VM_CONNECT_FILE)
        return fail(vmresult::kRefused);

    SPtr<CTransportLayer> layer;
    if (kind == VM_CONNECT_TCPIP) {
        layer = SPtr<CTransportLayer>::Adopt(new (std::nothrow) CTCPIPLayer());
        if (!layer) return fail(vmresult::kNoMemory);
    } else {
        VMTransportLayerFactory factory;
        {
            std::lock_guard<std::mutex> factories(g_layerFactoryLock);
            factory = g_layerFactories[kind];
        }
        // A kind whose layer is not part of this build cannot be connected.
        if (!factory) return fail(vmresult::kRefused);
        CTransportLayer* made = nullptr;
        try {
            made = factory();
        } catch (...) {
            made = nullptr;
        }
        if (!made) return fail(vmresult::kNoMemory);
        layer = SPtr<CTransportLayer>::Adopt(made);
    }

    layer->SetOstrell(GetOstrell().get());
    layer->SetTransportEngine(this);
    ++m_connectionId;  // a close notice from here on is about this link
    // The new link starts on a packet boundary; notices of the last one are gone.
    m_framer.Reset();
    m_pendingNotices = 0;
    m_noticeEvent.ResetEvent();
    // Before the link opens: a unit that closes it at once must be noticed.
    m_connectionClosedEvent.ResetEvent();
    m_linkClosed = false;
    m_linkClosedEvent.ResetEvent();
    // Requests a pause or resume of the last connection left unanswered
    // must not reach this one's threads.
    for (VMEvent* event : {&m_pauseReceiver, &m_resumeReceiver, &m_pauseSender, &m_resumeSender, &m_pauseReceiverAck,
                           &m_pauseSenderAck, &m_resumeReceiverAck, &m_resumeSenderAck})
        event->ResetEvent();
    long rc = layer->Connect(kind == VM_CONNECT_FILE ? nullptr : params->block);
    if (rc != vmresult::kOk) {
        layer->CTransportLayer::Disconnect();
        layer.Reset();
        return fail(rc);
    }
    {
        std::lock_guard<std::mutex> guard(m_layerLock);
        m_layer = layer;
    }
    m_connected = true;

    m_keepAliveActive = 1;
    m_missedAnswers = 0;
    m_idleArmedAt = 0;
    m_idleTimer.CancelWaitableTimer();
    m_answerTimer.CancelWaitableTimer();

    m_packetReceiverThread.Start([this](platform::Event&) { PacketReceiverThread(); });
    m_keepAliveReceiverThread.Start([this](platform::Event&) { KeepAliveReceiverThread(); });
    m_keepAliveSenderThread.Start([this](platform::Event&) { KeepAliveSenderThread(); });
    m_idleMonitorThread.Start([this](platform::Event&) { IdleMonitorThread(); });

    _VMConnectParams record = *params;
    m_packetTimeout =
        static_cast<uint32_t>(std::max(1, COstrellConfig::GetProfileIntA(kOstrellSettingsSection, "PacketTimeout",
                                                                         static_cast<int>(kDefaultPacketTimeout))));
    // Each step has its own deadline, which no byte of the unit renews.
    struct StepsEnd {
        std::atomic<int64_t>& deadline;
        ~StepsEnd() { deadline = 0; }
    } stepsEnd{m_stepDeadline};
    BeginStep();
    if ((rc = DoProductCheck()) != 0) {
        Disconnect(0);
        return rc;
    }
    BeginStep();
    if ((rc = SendUserLevel(&record)) != 0) {
        Disconnect(1);
        return rc;
    }
    BeginStep();
    if ((rc = DoConnect(record.loginCode, record.password)) != 0) {
        Disconnect(0);
        return rc;
    }
    BeginStep();
    if ((rc = DoGetCountryCode(&record)) != 0) {
        Disconnect(1);
        return rc;
    }
    if ((rc = DoCardCheck(&record)) != 0) {
        Disconnect(1);
        return rc;
    }
    m_stepDeadline = 0;
    // The caller's record gets the country and version bytes, as the unit sent them.
    std::memcpy(params->countryCode, record.countryCode, sizeof record.countryCode);
    {
        std::lock_guard<std::mutex> info(m_infoLock);
        m_connectParams = record;
        m_connectParams.block = nullptr;
        m_hasConnectParams = true;
    }
    Notify(OSTRELL_CONNECTED, 0);
    SaveConnectParams(&record);
    ArmSendTimer(1000);
    return vmresult::kOk;
}

void CTransportEngine::StopConnectionThreads() {
    m_packetReceiverThread.Stop(0, kThreadStopMs);
    m_keepAliveReceiverThread.Stop(0, kThreadStopMs);
    m_keepAliveSenderThread.Stop(0, kThreadStopMs);
    m_idleMonitorThread.Stop(0, kThreadStopMs);
}

long CTransportEngine::Disconnect(int notify) {
    // The layer holds a reference to the engine and lets go of it below; this
    // one keeps the engine alive until the call has returned.
    SPtr<CTransportEngine> self(this);
    return DisconnectLocked(notify);
}

long CTransportEngine::Disconnect(int notify, unsigned long lockMs) {
    SPtr<CTransportEngine> self(this);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockMs);
    while (!m_connectLock.TryLock()) {
        if (std::chrono::steady_clock::now() >= end) return vmresult::kTimeout;
        platform::Thread::sleep(5);
    }
    // The connect lock is recursive: DisconnectLocked takes it once more.
    const long rc = DisconnectLocked(notify);
    m_connectLock.Unlock();
    return rc;
}

long CTransportEngine::DisconnectLocked(int notify) {
    VMLock lock(m_connectLock);
    if (!IsConnected()) {
        m_disconnectComplete = 1;
        return vmresult::kNotConnected;
    }
    // A send that waits for room on the link ends now: the keep-alive sender
    // stopped below may be in one, and the notice to the unit goes out only
    // when the link has room for it.
    if (SPtr<CTransportLayer> current = Layer()) current->AbortSends();
    if (notify) {
        Notify(OSTRELL_DISCONNECTED, 1);
        NotifyDisconnectToESQ();
    }
    ++m_holdCount;
    m_disconnectEvent.SetEvent();
    ++m_connectionSerial;
    m_answerTimer.CancelWaitableTimer();
    m_sendTimer.CancelWaitableTimer();
    m_idleTimer.CancelWaitableTimer();
    StopConnectionThreads();

    SPtr<CTransportLayer> layer;
    {
        std::lock_guard<std::mutex> guard(m_layerLock);
        layer.swap(m_layer);
    }
    m_connected = false;
    {
        std::lock_guard<std::mutex> info(m_infoLock);
        m_hasConnectParams = false;
    }
    if (layer) {
        const long rc = layer->Disconnect();
        if (rc != vmresult::kOk) {
            layer->CTransportLayer::Disconnect();
            GiveBackHolds(3);
            WaitDisconnectSync();
            return rc;
        }
    }
    layer.Reset();
    EmptyAllQueues();
    DeleteUSBDevices();
    DeleteRASDevices();
    m_rasBitsPerSecond = 0;
    GiveBackHolds(3);
    WaitDisconnectSync();
    LogSession("\n>>---- END SESSION (on %s) ----<<\n\n");
    return vmresult::kOk;
}

long CTransportEngine::ReConnect() {
    return ReConnect(nullptr);
}

long CTransportEngine::ReConnect(const unsigned char* passwordField) {
    _VMConnectParams record;
    if (!LoadConnectParams(&record)) return vmresult::kNoSavedConnection;
    if (passwordField) std::memcpy(record.password, passwordField, sizeof record.password);
    const long rc = Connect(&record);
    vmconnect::FreeConnectBlock(record);
    return rc;
}

// ---------------------------------------------------------------- connection start

long CTransportEngine::DoProductCheck() {
    try {
        CVMCmdProductCheck check;
        if (long rc = SendCommand(&check)) return rc;
        CVMCmd* reply = nullptr;
        if (long rc = ReceiveCommand(&reply, COstrellConfig::GetReceiveTimeout(), 0)) return rc;
        auto held = SPtr<CVMCmd>::Adopt(reply);
        if (dynamic_cast<CVMCmdReturnOK*>(reply)) return vmresult::kOk;
        if (auto* ng = dynamic_cast<CVMCmdReturnNG*>(reply)) {
            std::lock_guard<std::mutex> info(m_infoLock);
            m_lastConnectError = GetCoreText(productCheckErrorKey(ng->GetErrorCode()));
        }
        return vmresult::kUnexpectedReply;
    } catch (const VMException&) {
        return vmresult::kException;
    }
}

long CTransportEngine::SendUserLevel(const _VMConnectParams* params) {
    try {
        const auto [first, second] = userLevelPair(readUnitModel());
        CVMCmdLvSet level;
        level.SetUserLevel(static_cast<int32_t>(params->userLevel));
        level.SetFirstLevelParameter(first);
        level.SetSecondLevelParameter(second);
        if (long rc = SendCommand(&level)) return rc;
        // 5,000 ms unless the setting says otherwise (tests shorten it).
        const auto wait =
            static_cast<uint32_t>(COstrellConfig::GetProfileIntA(kOstrellSettingsSection, "UserLevelTimeout", 5000));
        CVMCmd* reply = nullptr;
        const long rc = ReceiveCommand(&reply, wait, 0);
        if (rc == vmresult::kTimeout) {
            SaveAutoConnectParams(params);
            return vmresult::kNoUserLevelAnswer;
        }
        if (rc) return rc;
        auto held = SPtr<CVMCmd>::Adopt(reply);
        return dynamic_cast<CVMCmdLvSetReturnNG*>(reply) ? vmresult::kRefused : vmresult::kOk;
    } catch (const VMException&) {
        return vmresult::kException;
    }
}

long CTransportEngine::DoConnect(const unsigned char* loginCode, const unsigned char* passwordField) {
    try {
        CVMCmdCnct connect;
        connect.SetSizeOfData(VM_CONNECT_RECORD_SIZE);
        if (long rc = SendCommand(&connect)) return rc;
        CVMCmd* reply = nullptr;
        if (long rc = ReceiveCommand(&reply, COstrellConfig::GetReceiveTimeout(), 0)) return rc;
        auto held = SPtr<CVMCmd>::Adopt(reply);
        if (dynamic_cast<CVMCmdReady*>(reply)) {
            unsigned char record[VM_CONNECT_RECORD_SIZE];
            std::memcpy(record, loginCode, VM_LOGIN_CODE_SIZE);
            std::memcpy(record + VM_LOGIN_CODE_SIZE, passwordField, VM_PASSWORD_FIELD_SIZE);
            m_lastNGError = 0;
            const long rc = SendData(record, sizeof record);
            std::memset(record, 0, sizeof record);
            if (rc) {
                if (const long error = m_lastNGError.load()) {
                    std::lock_guard<std::mutex> info(m_infoLock);
                    m_lastConnectError = GetCoreText(connectRecordErrorKey(static_cast<uint32_t>(error)));
                    m_loginRefused = connectRecordRefusesLogin(static_cast<uint32_t>(error));
                }
                return rc;
            }
            return vmresult::kOk;
        }
        if (auto* ng = dynamic_cast<CVMCmdReturnNG*>(reply)) {
            std::lock_guard<std::mutex> info(m_infoLock);
            m_lastConnectError = GetCoreText(connectRecordErrorKey(ng->GetErrorCode()));
            m_loginRefused = connectRecordRefusesLogin(ng->GetErrorCode());
        }
        return vmresult::kUnexpectedReply;
    } catch (const VMException&) {
        return vmresult::kException;
    }
}

long CTransportEngine::DoGetCountryCode(_VMConnectParams* params) {
    try {
        CVMCmdCountryCode country;
        if (long rc = SendCommand(&country)) return rc;
        CVMCmd* reply = nullptr;
        // As ReceiveCommand, but a country answer the engine cannot read (of
        // the wrong size) is taken from the queue and named.
        CDataPacket* raw = nullptr;
        if (long rc = Receive(&raw, COstrellConfig::GetReceiveTimeout(), 0)) return rc;
        auto packet = SPtr<CDataPacket>::Adopt(raw);
        if (packet->GetPacketType() != VM_PACKET_COMMAND) return vmresult::kNotCommand;
        short length = 0;
        const unsigned char* payload = packet->GetPayload(&length);
        if (long rc = EncodeCommand(&reply, payload, static_cast<unsigned int>(length > 0 ? length : 0))) {
            uint32_t code = 0;
            if (!packet->GetPayloadWord(0, code) || code != AP_COUNTRY_RETURN_OK) return rc;
            RemovePaketFromQueue(packet.get());
            std::lock_guard<std::mutex> info(m_infoLock);
            m_lastConnectError = GetCoreText("IDTransportEngine.CountryAnswerSize");
            return vmresult::kUnexpectedReply;
        }
        RemovePaketFromQueue(packet.get());
        auto held = SPtr<CVMCmd>::Adopt(reply);
        auto* ok = dynamic_cast<CVMCmdCountryReturnOK*>(reply);
        if (!ok) {
            std::lock_guard<std::mutex> info(m_infoLock);
            m_lastConnectError = GetCoreText("IDNewMessageTransportEngine01");
            return vmresult::kUnexpectedReply;
        }
        const _VM::CString version = ok->GetMainProgramVersion();
        SetMainProgramVersion(version);
        if (ok->GetCountryCode() == 2) {
            std::lock_guard<std::mutex> info(m_infoLock);
            m_lastConnectError = "Country Code (US) is not supported";
            return vmresult::kUnexpectedReply;
        }
        const std::string& v = version.str();
        if (v.rfind("0.", 0) == 0 || v.rfind("1.", 0) == 0 || v.rfind("2.", 0) == 0) {
            params->countryCode[0] = static_cast<unsigned char>(ok->GetCountryCode());
            for (int i = 0; i < 3; ++i) params->countryCode[i + 1] = static_cast<unsigned char>(ok->GetValue(i));
            return vmresult::kOk;
        }
        std::lock_guard<std::mutex> info(m_infoLock);
        m_lastConnectError = vm::FormatText(GetCoreText("IDNewMessageTransportEngine00").str(), {v});
        return vmresult::kUnexpectedReply;
    } catch (const VMException&) {
        return vmresult::kException;
    }
}

void CTransportEngine::NotifyDisconnectToESQ() {
    CVMNotification notice;
    if (notice.SetNotification(VM_NOTIFY_DISCONNECT)) SendNotification(&notice);
}

// ---------------------------------------------------------------- saved connection

int CTransportEngine::SaveConnectParams(const _VMConnectParams* params) {
    std::vector<uint8_t> bytes;
    if (!params || !vmconnect::SerializeConnectParams(*params, bytes) || bytes.empty()) return 0;
    return COstrellConfig::WriteProfileBinary(kOstrellSettingsSection, vmconnect::kReconnectValue, bytes.data(),
                                              static_cast<unsigned int>(bytes.size()))
               ? 1
               : 0;
}

int CTransportEngine::LoadConnectParams(_VMConnectParams* params) {
    if (!params) return 0;
    std::vector<uint8_t> bytes;
    if (!COstrellConfig::GetProfileBinary(kOstrellSettingsSection, vmconnect::kReconnectValue, bytes)) return 0;
    return vmconnect::ParseConnectParams(bytes.data(), bytes.size(), *params) ? 1 : 0;
}

int CTransportEngine::SaveAutoConnectParams(const _VMConnectParams* params) {
    std::vector<uint8_t> bytes;
    if (!params || !vmconnect::SerializeConnectParams(*params, bytes) || bytes.empty()) return 0;
    platform::RegKey common;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, vmconnect::kCommonKey, common, true) !=
        platform::RegResult::Ok)
        return 0;
    return common.setBinary(vmconnect::kAutoConnectValue, bytes) == platform::RegResult::Ok ? 1 : 0;
}

// ---------------------------------------------------------------- device lists

namespace {

template <class Device>
long handOut(std::vector<Device>& devices, bool exists, Device** list, int* count) {
    if (!exists) return vmresult::kNoDevices;
    if (list) *list = devices.data();
    if (count) *count = static_cast<int>(devices.size());
    return vmresult::kOk;
}

}  // namespace

long CTransportEngine::DetectUSBDevices(VMUSBDevice** list, int* count) {
    if (!CUSBLayer::DetectDevices(this)) return vmresult::kNoDevices;
    return GetUSBDevices(list, count);
}

long CTransportEngine::GetUSBDevices(VMUSBDevice** list, int* count) {
    std::lock_guard<std::mutex> lock(m_deviceLock);
    return handOut(m_usbDevices, m_hasUSBDevices, list, count);
}

long CTransportEngine::BuildUSBDevices(unsigned long count, unsigned char** manufacturers, unsigned char** identities) {
    DeleteUSBDevices();
    std::vector<VMUSBDevice> devices;
    long rc;
    try {
        // Room for every unit, though only the listed models fill it.
        devices.reserve(count);
        rc = CUSBLayer::BuildUSBDevices(static_cast<uint32_t>(count), reinterpret_cast<char**>(manufacturers),
                                        reinterpret_cast<char**>(identities), devices);
    } catch (const std::bad_alloc&) {
        return vmresult::kNoMemory;
    } catch (const std::length_error&) {
        return vmresult::kNoMemory;
    }
    std::lock_guard<std::mutex> lock(m_deviceLock);
    m_usbDevices.swap(devices);
    m_hasUSBDevices = true;
    return rc;
}

void CTransportEngine::DeleteUSBDevices() {
    std::vector<VMUSBDevice> gone;
    std::lock_guard<std::mutex> lock(m_deviceLock);
    m_usbDevices.swap(gone);
    m_hasUSBDevices = false;
}

long CTransportEngine::DetectRASDevices(VMRASDevice** list, int* count) {
    if (!CRS232Layer::DetectDevices(this)) return vmresult::kNoDevices;
    return GetRASDevices(list, count);
}

long CTransportEngine::GetRASDevices(VMRASDevice** list, int* count) {
    std::lock_guard<std::mutex> lock(m_deviceLock);
    return handOut(m_rasDevices, m_hasRASDevices, list, count);
}

long CTransportEngine::BuildRASDevices(const platform::ras::DeviceInfo* records, int count) {
    DeleteRASDevices();
    if (count < 0 || (count > 0 && !records)) count = 0;
    std::vector<VMRASDevice> devices;
    try {
        devices.reserve(static_cast<size_t>(count));
        std::vector<_VM::CString> ports(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) ports[i] = records[i].name;
        const bool havePorts = count > 0 && GetRASDevicePorts(ports.data(), count);
        for (int i = 0; i < count; ++i) {
            const platform::ras::DeviceInfo& record = records[i];
            if (record.type != "modem") continue;
            VMRASDevice device;
            if (havePorts)
                device.displayName.Format("%s (%s)", record.name.c_str(), ports[i].c_str());
            else
                device.displayName = record.name;
            device.deviceType = record.type;
            device.deviceName = record.name;
            devices.push_back(std::move(device));
        }
    } catch (const std::bad_alloc&) {
        return vmresult::kNoMemory;
    }
    const bool none = devices.empty();
    std::lock_guard<std::mutex> lock(m_deviceLock);
    m_rasDevices.swap(devices);
    m_hasRASDevices = true;
    return none ? vmresult::kNoDevices : vmresult::kOk;
}

int CTransportEngine::GetRASDevicePorts(_VM::CString* names, int count) {
    if (!names || count <= 0) return 0;
    std::shared_ptr<platform::ras::Dialer> dialer = platform::ras::GetDialer();
    if (!dialer) return 0;
    std::map<std::string, std::string> ports;
    for (const platform::ras::DeviceInfo& device : dialer->EnumDevices())
        if (!device.port.empty()) ports.emplace(device.name, device.port);
    const _VM::CString unknown = GetCoreText("IDNewMessageTransportEngine02");
    for (int i = 0; i < count; ++i) {
        auto it = ports.find(names[i].str());
        names[i] = it == ports.end() ? unknown : _VM::CString(it->second);
    }
    return 1;
}

void CTransportEngine::DeleteRASDevices() {
    std::vector<VMRASDevice> gone;
    std::lock_guard<std::mutex> lock(m_deviceLock);
    m_rasDevices.swap(gone);
    m_hasRASDevices = false;
}

// ---------------------------------------------------------------- receiving

void CTransportEngine::OnDataReceived(const void* bytes, unsigned int count) {
    m_framer.Feed(bytes, count, [this](SPtr<CDataPacket>&& packet) { RoutePacket(std::move(packet)); });
}

void CTransportEngine::OnConnectionClosed() {
    // Stamped with the connection it is about: a late notice must not close
    // the next connection.
    m_closedConnectionId = m_connectionId.load();
    m_linkClosed = true;
    m_linkClosedEvent.SetEvent();
    m_connectionClosedEvent.SetEvent();
}

void CTransportEngine::AbandonLink() {
    if (!IsConnected()) return;
    OnConnectionClosed();
}

bool CTransportEngine::LeavesLinkOutOfStep(long result) {
    return result == vmresult::kTimeout || result == vmresult::kNotCommand || result == vmresult::kNotData;
}

bool CTransportEngine::LinkClosed() const {
    return m_linkClosed.load() && m_closedConnectionId.load() == m_connectionId.load();
}

void CTransportEngine::OnNotificationReceived() {
    Notify(OSTRELL_UNIT_NOTIFICATION, 0);
}

// Runs on the layer's thread, for each packet in wire order.
void CTransportEngine::RoutePacket(SPtr<CDataPacket>&& packet) {
    g_log.LogPacket(packet.get(), 0);
    switch (packet->GetPacketType()) {
        case VM_PACKET_NOTIFICATION: {
            uint32_t code = 0;
            if (!packet->GetPayloadWord(0, code)) break;  // no code word: nothing to report
            if (code == VM_NOTIFY_KEEPALIVE_ANSWER) {
                if (m_keepAliveEnabled.load()) m_answerEvent.SetEvent();
                break;
            }
            if (m_notificationQueue.GetCount() >= kMaxQueuedNotifications) {
                // No one reads them: the newest is dropped, and the client is
                // not woken for it.
                ++m_droppedNotifications;
                if (m_notificationDropRun++ == 0)
                    g_log.Log("*** The unit's notifications are not being read: further ones are dropped.\n");
                break;
            }
            if (const uint64_t run = m_notificationDropRun.exchange(0))
                g_log.Log("*** %llu unit notifications were dropped.\n", static_cast<unsigned long long>(run));
            auto* notification = new (std::nothrow) CVMNotification();
            if (notification && notification->SetNotification(code)) {
                if (!m_notificationQueue.Append(notification)) notification->Release();
            } else if (notification) {
                notification->Release();
            }
            // The client hears of it on the packet receiver's thread, even when
            // the notification could not be queued.
            ++m_pendingNotices;
            m_noticeEvent.SetEvent();
            break;
        }
        case VM_PACKET_TRACE_DATA: {
            if (m_traceQueue.GetCount() >= kMaxQueuedTracePackets) {
                // No trace is reading them.
                ++m_droppedTraces;
                if (m_traceDropRun++ == 0)
                    g_log.Log("*** The unit's trace packets are not being read: further ones are dropped.\n");
                break;
            }
            if (const uint64_t run = m_traceDropRun.exchange(0))
                g_log.Log("*** %llu trace packets were dropped.\n", static_cast<unsigned long long>(run));
            CDataPacket* raw = packet.Detach();
            if (!m_traceQueue.Append(raw)) raw->Release();
            break;
        }
        case VM_PACKET_COMMAND:
        case VM_PACKET_DATA: {
            CDataPacket* raw = packet.Detach();
            if (!m_receiveQueue.Append(raw)) raw->Release();
            break;
        }
        default:
            // A type the unit does not send (3 is the PC's own): queued, it
            // would be taken for the answer to the next command.
            ++m_droppedStray;
            g_log.Log("*** A packet of type %d from the unit was dropped.\n",
                      static_cast<int>(packet->GetPacketType()));
            break;
    }
}

// Tells the client of each unit notification the layer's thread queued: a
// client's callback runs here, never on the layer's thread.
unsigned long CTransportEngine::PacketReceiverThread() {
    std::array<platform::Waitable*, 2> handles{m_disconnectEvent.GetHandle(), m_noticeEvent.GetHandle()};
    for (;;) {
        if (platform::waitForAny(handles, VM_INFINITE) != 1) return 0;  // the disconnect event, or a failed wait
        for (uint32_t n = m_pendingNotices.exchange(0); n != 0; --n) OnNotificationReceived();
    }
}

namespace {
// The cancel event of this thread's innermost WaitCancelScope.
thread_local VMEvent* t_waitCancel = nullptr;
}  // namespace

CTransportEngine::WaitCancelScope::WaitCancelScope(VMEvent* cancel) : m_previous(t_waitCancel) {
    t_waitCancel = cancel;
}

CTransportEngine::WaitCancelScope::~WaitCancelScope() {
    t_waitCancel = m_previous;
}

long CTransportEngine::Receive(CDataPacket** out, unsigned long ms, int flag) {
    if (!out) return vmresult::kNoMemory;
    *out = nullptr;
    if (!IsConnected()) return vmresult::kNotConnected;
    VMEvent* cancel = t_waitCancel;
    if (cancel && cancel->IsSet()) return vmresult::kCancelled;
    uint32_t wait = static_cast<uint32_t>(ms);
    if (flag == 0) {
        CancelKeepAlive();
        SetState(2);
        if (m_keepAliveAlwaysEnabled.load()) wait = VM_INFINITE;
    }
    uint32_t stepLeft = 0;
    if (StepTimeLeft(stepLeft)) wait = std::min(wait, stepLeft);
    const uint32_t connection = m_connectionSerial.load();
    const SPtr<CTransportLayer> layer = Layer();
    const uint32_t packetTimeout = m_packetTimeout.load();
    // A packet begun and not finished in time ends the wait, however
    // recently its last byte came.
    const auto overdue = [&] { return m_framer.PartialAgeMs() > packetTimeout; };
    const long rc = peekQueue(
        m_receiveQueue, out, wait, [&] { return m_connectionSerial.load() == connection && !LinkClosed(); },
        layer.get(), m_linkClosedEvent.GetHandle(), overdue, cancel);
    if (rc == vmresult::kTimeout && overdue()) {
        g_log.Log("*** A packet of the unit did not come whole within %u ms.\n", packetTimeout);
        m_framer.DropPartial();
    }
    if (flag == 0) SetState(0);
    return rc;
}

void CTransportEngine::BeginStep() {
    const int64_t now =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    m_stepDeadline = now + static_cast<int64_t>(COstrellConfig::GetReceiveTimeout()) * 1000;
}

bool CTransportEngine::StepTimeLeft(uint32_t& ms) const {
    const int64_t deadline = m_stepDeadline.load();
    if (deadline == 0) return false;
    const int64_t now =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    ms = deadline > now ? static_cast<uint32_t>((deadline - now + 999) / 1000) : 0;
    return true;
}

void CTransportEngine::DropStaleData() {
    // Under the list lock, so the layer's thread cannot slip a packet in
    // between; commands stay (the unit's own, such as a call's end, are
    // read by whoever waits for them).
    std::vector<CDataPacket*> stale;
    {
        VMLock lock(m_receiveQueue.GetListLock());
        std::vector<CDataPacket*> kept;
        CDataPacket* packet = nullptr;
        while (m_receiveQueue.TakeHead(packet))
            (packet->GetPacketType() == VM_PACKET_DATA ? stale : kept).push_back(packet);
        for (CDataPacket* p : kept)
            if (!m_receiveQueue.Append(p)) p->Release();
    }
    for (CDataPacket* p : stale) {
        ++m_droppedStray;
        g_log.Log("*** %d bytes of data no exchange asked for were dropped.\n", static_cast<int>(p->GetPayloadSize()));
        p->Release();
    }
}

CTransportEngine::DropCounts CTransportEngine::GetDropCounts() const {
    DropCounts counts;
    counts.notifications = m_droppedNotifications.load();
    counts.traces = m_droppedTraces.load();
    counts.stray = m_droppedStray.load();
    counts.oversized = m_framer.RefusedCount();
    return counts;
}

long CTransportEngine::ReceiveWithCancel(CDataPacket** out, VMEvent& cancel, unsigned long ms) {
    cancel.ResetEvent();
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const long rc = Receive(out, 50, 0);
        if (rc == vmresult::kOk) {
            if (cancel.IsSet()) {
                (*out)->Release();
                *out = nullptr;
                return vmresult::kCancelled;
            }
            return rc;
        }
        if (rc != vmresult::kTimeout) return rc;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (ms != VM_INFINITE && elapsed > std::chrono::milliseconds(ms)) return vmresult::kTimeout;
        if (cancel.IsSet()) return vmresult::kCancelled;
    }
}

long CTransportEngine::RemovePaketFromQueue(CDataPacket* packet) {
    removeFromQueue(m_receiveQueue, packet);
    return vmresult::kOk;
}

long CTransportEngine::EmptyReceiveQueue() {
    m_framer.DropPartial();
    releaseAll(m_receiveQueue);
    return vmresult::kOk;
}

long CTransportEngine::ReceiveTraceData(CDataPacket** out, unsigned long ms, int flag) {
    if (!out) return vmresult::kNoMemory;
    *out = nullptr;
    if (!IsConnected()) return vmresult::kNotConnected;
    if (flag == 0) CancelKeepAlive();
    const uint32_t connection = m_connectionSerial.load();
    const SPtr<CTransportLayer> layer = Layer();
    return peekQueue(
        m_traceQueue, out, static_cast<uint32_t>(ms),
        [&] { return m_connectionSerial.load() == connection && !LinkClosed(); }, layer.get(),
        m_linkClosedEvent.GetHandle());
}

long CTransportEngine::RemoveTracePaketFromQueue(CDataPacket* packet) {
    removeFromQueue(m_traceQueue, packet);
    return vmresult::kOk;
}

long CTransportEngine::EmptyTraceQueue() {
    m_framer.DropPartial();
    releaseAll(m_traceQueue);
    return vmresult::kOk;
}

long CTransportEngine::ReceiveNotification(CVMNotification** out, unsigned long ms) {
    if (!out) return vmresult::kNoMemory;
    return peekQueue(m_notificationQueue, out, static_cast<uint32_t>(ms));
}

long CTransportEngine::RemoveNotificationFromQueue(CVMNotification* notification) {
    removeFromQueue(m_notificationQueue, notification);
    return vmresult::kOk;
}

long CTransportEngine::EmptyNotificationQueue() {
    releaseAll(m_notificationQueue);
    return vmresult::kOk;
}

long CTransportEngine::SendNotification(CVMNotification* notification) {
    if (!IsConnected()) return vmresult::kNotConnected;
    CDataPacket packet;
    if (notification) {
        if (!notification->BuildPacket(packet)) return vmresult::kNoMemory;
    } else {
        if (!packet.AllocatePacket(4)) return vmresult::kNoMemory;
        packet.SetPacketType(VM_PACKET_NOTIFICATION);
        const uint32_t none = 0xFFFFFFFFu;
        packet.SetPayload(&none, 4);
    }
    return SendPacket(&packet);
}

long CTransportEngine::AddPCNotification(CPCNotification* notification) {
    if (notification && !m_progressQueue.Append(notification)) notification->Release();
    return vmresult::kOk;
}

long CTransportEngine::GetPCNotification(CPCNotification** out) {
    if (!out) return vmresult::kNoMemory;
    *out = nullptr;
    CPCNotification* notification = nullptr;
    if (!m_progressQueue.TakeHead(notification)) return vmresult::kTimeout;
    *out = notification;
    return vmresult::kOk;
}

long CTransportEngine::EmptyPCNotificationQueue() {
    releaseAll(m_progressQueue);
    return vmresult::kOk;
}

void CTransportEngine::SendPCNotification(int code, const void* data, unsigned int size) {
    auto* notification = new (std::nothrow) CPCNotification();
    if (notification) {
        notification->SetNotificationCode(code);
        if (data && size) notification->CopyNotificationData(data, size);
        AddPCNotification(notification);
    }
    Notify(OSTRELL_PROGRESS, 0);
}

void CTransportEngine::SendPCNotification(int code, int value) {
    unsigned char bytes[4];
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
    SendPCNotification(code, bytes, sizeof bytes);
}

void CTransportEngine::EmptyAllQueues() {
    EmptyReceiveQueue();
    EmptyNotificationQueue();
    EmptyPCNotificationQueue();
    EmptyTraceQueue();
}

// ---------------------------------------------------------------- keep-alive

void CTransportEngine::SetKeepAliveAlwaysEnabled(int enable) {
    if (!enable && m_keepAliveAlwaysEnabled.load()) CancelKeepAlive();
    m_keepAliveAlwaysEnabled = enable ? 1 : 0;
}

void CTransportEngine::ArmSendTimer(uint32_t ms) {
    m_sendTimer.SetWaitableTimerMS(ms);
    m_sendTimerArmed = true;
}

void CTransportEngine::CancelKeepAlive() {
    // Called for every packet of a transfer: the timer is cancelled only when
    // it was armed since the last time (a timer armed in between by another
    // thread at worst sends one keep-alive more, which the unit answers).
    if (m_sendTimerArmed.load(std::memory_order_relaxed) && m_sendTimerArmed.exchange(false))
        m_sendTimer.CancelWaitableTimer();
    if (m_keepAliveActive.load(std::memory_order_relaxed) != 0) m_keepAliveActive = 0;
    // Re-arming the idle timer wakes the idle monitor; during a transfer it
    // would be re-armed for every packet. A timer armed within the last
    // eighth of its time is left as it is: at worst it ends that much early,
    // and the idle monitor then finds the link busy or keep-alive is stopped
    // again by the next packet.
    const uint32_t idle = COstrellConfig::GetTransportIdleStateTimeout();
    const int64_t now = coarseMicroseconds();
    const int64_t armed = m_idleArmedAt.load(std::memory_order_relaxed);
    if (armed != 0 && now - armed >= 0 && now - armed < static_cast<int64_t>(idle) * 1000 / 8) return;
    m_idleArmedAt.store(now, std::memory_order_relaxed);
    m_idleTimer.SetWaitableTimerMS(idle);
}

// Waits for both acknowledgements of a pause or resume request. FALSE when
// the connection goes away first: its keep-alive threads, which alone
// acknowledge, are gone or going (the disconnect event may already be reset
// again when the wait starts, so the connection is looked at in slices).
bool CTransportEngine::WaitKeepAliveAcks(VMEvent& receiverAck, VMEvent& senderAck, uint32_t serial) {
    bool receiverDone = false, senderDone = false;
    while (!receiverDone || !senderDone) {
        std::array<platform::Waitable*, 3> handles{m_disconnectEvent.GetHandle(), receiverAck.GetHandle(),
                                                   senderAck.GetHandle()};
        const int which = platform::waitForAny(handles, kKeepAliveAckSliceMs);
        if (which == 1)
            receiverDone = true;
        else if (which == 2)
            senderDone = true;
        else if (which != platform::kWaitTimeout || !KeepAliveThreadsRun(serial))
            return false;
    }
    return true;
}

bool CTransportEngine::KeepAliveThreadsRun(uint32_t serial) const {
    return IsConnected() && m_connectionSerial.load() == serial;
}

int CTransportEngine::StopKeepAlive() {
    if (m_pauseCount.load() != 0) return 0;
    // Without a connection no keep-alive thread runs to acknowledge.
    const uint32_t serial = m_connectionSerial.load();
    if (!KeepAliveThreadsRun(serial)) return 0;
    m_sendTimer.CancelWaitableTimer();
    m_answerTimer.CancelWaitableTimer();
    m_pauseReceiver.SetEvent();
    m_pauseSender.SetEvent();
    return WaitKeepAliveAcks(m_pauseReceiverAck, m_pauseSenderAck, serial) ? 1 : 0;
}

int CTransportEngine::StartKeepAlive(unsigned int sendInterval, unsigned int answerTimeout) {
    if (!m_keepAliveEnabled.load()) return 0;
    const uint32_t serial = m_connectionSerial.load();
    if (!KeepAliveThreadsRun(serial)) return 0;
    if (m_pauseCount.load() == 0 && !StopKeepAlive()) return 0;
    m_sendInterval = sendInterval;
    m_answerTimeout = answerTimeout;
    m_resumeReceiver.SetEvent();
    m_resumeSender.SetEvent();
    if (!WaitKeepAliveAcks(m_resumeReceiverAck, m_resumeSenderAck, serial)) return 0;
    ArmSendTimer(sendInterval);
    m_answerTimer.CancelWaitableTimer();
    return 1;
}

unsigned long CTransportEngine::KeepAliveSenderThread() {
    std::array<platform::Waitable*, 4> handles{m_disconnectEvent.GetHandle(), m_sendTimer.GetHandle(),
                                               m_pauseSender.GetHandle(), m_resumeSender.GetHandle()};
    for (;;) {
        switch (platform::waitForAny(handles, VM_INFINITE)) {
            case 1:
                if (m_pauseCount.load() == 0 && m_keepAliveEnabled.load()) {
                    m_sendTimer.CancelWaitableTimer();
                    CVMNotification keepAlive;
                    if (keepAlive.SetNotification(VM_NOTIFY_KEEPALIVE)) {
                        SendNotification(&keepAlive);
                        m_answerTimer.SetWaitableTimerMS(m_answerTimeout.load());
                    }
                } else {
                    m_sendTimer.CancelWaitableTimer();
                    m_answerTimer.CancelWaitableTimer();
                }
                break;
            case 2:
                ++m_pauseCount;
                m_sendTimer.CancelWaitableTimer();
                m_answerTimer.CancelWaitableTimer();
                m_pauseSenderAck.SetEvent();
                break;
            case 3:
                --m_pauseCount;
                m_resumeSenderAck.SetEvent();
                break;
            default:
                return 0;  // the disconnect event, or a failed wait
        }
    }
}

unsigned long CTransportEngine::KeepAliveReceiverThread() {
    m_answerTimer.CancelWaitableTimer();
    std::array<platform::Waitable*, 5> handles{m_disconnectEvent.GetHandle(), m_answerTimer.GetHandle(),
                                               m_answerEvent.GetHandle(), m_pauseReceiver.GetHandle(),
                                               m_resumeReceiver.GetHandle()};
    for (;;) {
        switch (platform::waitForAny(handles, VM_INFINITE)) {
            case 1:
                if (m_pauseCount.load() == 0 && m_keepAliveActive.load()) {
                    m_answerTimer.CancelWaitableTimer();
                    if (m_missedAnswers.load() >= 1) {
                        OnConnectionClosed();
                        return 0;
                    }
                    ++m_missedAnswers;
                    ArmSendTimer(0);
                }
                break;
            case 2:
                if (m_pauseCount.load() == 0 && m_keepAliveEnabled.load()) {
                    m_missedAnswers = 0;
                    m_answerTimer.CancelWaitableTimer();
                    ArmSendTimer(m_sendInterval.load());
                } else {
                    m_answerTimer.CancelWaitableTimer();
                    m_sendTimer.CancelWaitableTimer();
                }
                break;
            case 3:
                ++m_pauseCount;
                m_answerTimer.CancelWaitableTimer();
                m_sendTimer.CancelWaitableTimer();
                m_pauseReceiverAck.SetEvent();
                break;
            case 4:
                --m_pauseCount;
                m_resumeReceiverAck.SetEvent();
                break;
            default:
                return 0;
        }
    }
}

unsigned long CTransportEngine::IdleMonitorThread() {
    std::array<platform::Waitable*, 2> handles{m_disconnectEvent.GetHandle(), m_idleTimer.GetHandle()};
    for (;;) {
        if (platform::waitForAny(handles, VM_INFINITE) != 1) return 0;
        if (m_pauseCount.load() != 0 || (!m_keepAliveAlwaysEnabled.load() && GetState() != 0)) {
            m_sendTimer.CancelWaitableTimer();
            m_idleArmedAt.store(0, std::memory_order_relaxed);
            m_idleTimer.SetWaitableTimerMS(COstrellConfig::GetTransportIdleStateTimeout());
        } else {
            m_idleArmedAt.store(0, std::memory_order_relaxed);
            m_keepAliveActive = 1;
            ArmSendTimer(100);
        }
    }
}

unsigned long CTransportEngine::ConnectionLostThread() {
    std::array<platform::Waitable*, 2> handles{m_endEvent.GetHandle(), m_connectionClosedEvent.GetHandle()};
    for (;;) {
        if (platform::waitForAny(handles, VM_INFINITE) != 1) return 0;
        // Only an open connection is handled, under the connect lock: its
        // layer holds a reference all the while, so the count cannot be 0
        // and the engine is not being destroyed. The reference taken here
        // keeps the engine alive to the end of the handling (the layer lets
        // go of its own in the disconnect). When it was the last one, the
        // destructor ran on this thread: nothing of the engine may be
        // touched after it, the thread just returns (the destructor has
        // handed it over to be joined).
        bool lost = false;
        {
            VMLock lock(m_connectLock);
            if (!IsConnected() || m_closedConnectionId.load() != m_connectionId.load()) continue;
            AddRef();
            lost = DisconnectLocked(0) == vmresult::kOk;
        }
        if (lost) Notify(OSTRELL_LINK_LOST, 0);
        if (Release() == 0) return 0;
    }
}

// ---------------------------------------------------------------- scope guards

CTransportDisconnectEvent::CTransportDisconnectEvent(CTransportEngine* engine) : m_engine(engine) {
    if (m_engine) m_handle = m_engine->GetDisconnectEvent().GetHandle();
}

CTransportDisconnectEvent::~CTransportDisconnectEvent() {
    if (m_handle && m_engine) m_engine->ReleaseDisconnectEvent();
    m_handle = nullptr;
}

CTempEnableKeepAlive::CTempEnableKeepAlive(CTransportEngine* engine) : m_engine(engine) {
    if (m_engine) m_engine->SetKeepAliveAlwaysEnabled(1);
}

CTempEnableKeepAlive::~CTempEnableKeepAlive() {
    if (m_engine) m_engine->SetKeepAliveAlwaysEnabled(0);
}

CTempStartKeepAlive::CTempStartKeepAlive(CTransportEngine* engine, unsigned int sendInterval,
                                         unsigned int answerTimeout)
    : m_engine(engine) {
    if (!m_engine) return;
    if (sendInterval == 0) sendInterval = COstrellConfig::GetSendKeepAliveTimer();
    if (answerTimeout == 0) answerTimeout = COstrellConfig::GetKeepAliveTimeout();
    m_engine->StartKeepAlive(sendInterval, answerTimeout);
}

CTempStartKeepAlive::~CTempStartKeepAlive() {
    if (m_engine) m_engine->StopKeepAlive();
}
