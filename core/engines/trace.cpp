#include "core/engines/trace.h"

#include "core/engines/utility_internal.h"
#include "platform/messages.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>

using namespace vmengine;

namespace {

COstrellModule* CreateSystemTraceEngine() {
    return new CSystemTraceEngine();
}

[[maybe_unused]] const OstrellEngineFactory g_traceRegistered =
    OstrellRegisterEngineFactory(OstrellEngine::SystemTrace, &CreateSystemTraceEngine);

constexpr uint32_t kPollMs = 50;

}  // namespace

// What the trace thread uses; it holds it itself, so a thread that did not
// stop in time never touches the engine.
struct CSystemTraceEngine::State {
    platform::MessageTarget* window = nullptr;
    unsigned int message = 0;
    SPtr<CTransportEngine> transport;

    // The texts the window has not taken yet.
    std::mutex lock;
    std::condition_variable taken;
    std::deque<std::string> texts;
    bool noticePosted = false;
};

namespace {

// The payload as text, cut to fit the window's buffer with its zero.
std::string TraceText(const CDataPacket& packet) {
    short length = 0;
    const unsigned char* payload = packet.GetPayload(&length);
    size_t n = length > 0 && payload ? static_cast<size_t>(length) : 0;
    if (n > CSystemTraceEngine::kTextBufferSize - 1) n = CSystemTraceEngine::kTextBufferSize - 1;
    std::string text = n ? std::string(reinterpret_cast<const char*>(payload), n) : std::string();
    // The text ends at its first zero, as the window reads it.
    if (const size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
    return text;
}

// Queues the text and tells the window once, without waiting for it. While
// the queue is full the thread waits for the window to take it, looking at
// `done` every poll (a stop, a closed connection): then the text is dropped.
void QueueTraceText(CSystemTraceEngine::State& state, std::string text, const std::function<bool()>& done) {
    std::unique_lock<std::mutex> lock(state.lock);
    while (state.texts.size() >= CSystemTraceEngine::kMaxQueuedTexts) {
        if (done && done()) return;
        state.taken.wait_for(lock, std::chrono::milliseconds(kPollMs));
    }
    state.texts.push_back(std::move(text));
    if (state.noticePosted || !state.window) return;
    state.noticePosted = true;
    lock.unlock();
    if (!state.window->post(state.message, 1, 0)) {
        // The window is gone: nobody takes them.
        std::lock_guard<std::mutex> again(state.lock);
        state.texts.clear();
    }
}

void TraceThread(const std::shared_ptr<CSystemTraceEngine::State>& state, platform::Event& stop) {
    CTransportEngine& transport = *state->transport;
    VMEvent& disconnect = transport.GetDisconnectEvent();
    const std::function<bool()> done = [&] { return stop.isSet() || disconnect.IsSet(); };
    CVMCmdTraceReturnOK ack;
    transport.CancelKeepAlive();
    for (;;) {
        CDataPacket* raw = nullptr;
        const long rc = transport.ReceiveTraceData(&raw, kPollMs, 1);
        if (rc == vmresult::kOk) {
            auto packet = SPtr<CDataPacket>::Adopt(raw);
            transport.CancelKeepAlive();
            transport.RemoveTracePaketFromQueue(packet.get());
            transport.SendCommand(&ack);
            QueueTraceText(*state, TraceText(*packet), done);
        }
        if (stop.isSet()) break;
        // No connection (never made, or already gone): the trace is over.
        if (disconnect.IsSet() || rc == vmresult::kNotConnected) {
            if (state->window) state->window->post(state->message, 0, 0);
            break;
        }
    }
    transport.ReleaseDisconnectEvent();
}

}  // namespace

CSystemTraceEngine::~CSystemTraceEngine() {
    StopRealtimeTrace();
    m_thread.StopOrLetGo(kStopWaitMs);
}

void CSystemTraceEngine::OnOstrellShutdown() {
    StopRealtimeTrace();
}

long CSystemTraceEngine::StartRealtimeTrace(platform::MessageTarget* window, unsigned int message) {
    SPtr<CTransportEngine> transport = TransportOf(*this);
    if (!transport) return vmresult::kNotInitialized;
    // One reader of the trace queue at a time: a running trace ends first.
    StopRealtimeTrace();
    auto state = std::make_shared<State>();
    state->window = window;
    state->message = message;
    state->transport = transport;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_window = window;
        m_message = message;
        m_state = state;
    }
    if (!m_thread.Start([state](platform::Event& stop) { TraceThread(state, stop); })) return vmresult::kNoMemory;
    m_started = 1;
    return vmresult::kOk;
}

long CSystemTraceEngine::StopRealtimeTrace() {
    if (!m_started.exchange(0)) return vmresult::kOk;
    // Its waits are short (a poll, a send on the link, a full queue, all of
    // which look at the stop event): a thread that still has not ended in
    // time runs on with its own state until its current call returns.
    m_thread.StopOrLetGo(kStopWaitMs);
    std::lock_guard<std::mutex> lock(m_lock);
    m_state.reset();
    return vmresult::kOk;
}

int CSystemTraceEngine::IsRealtimeTraceStarted() const {
    return m_started.load() ? 1 : 0;
}

long CSystemTraceEngine::SendNotifyMessageA(unsigned int wParam, long lParam) {
    platform::MessageTarget* window = nullptr;
    unsigned int message = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        window = m_window;
        message = m_message;
    }
    return window ? static_cast<long>(window->send(message, wParam, lParam)) : 0;
}

long CSystemTraceEngine::PostNotifyMessage(unsigned int wParam, long lParam) {
    platform::MessageTarget* window = nullptr;
    unsigned int message = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        window = m_window;
        message = m_message;
    }
    return window && window->post(message, wParam, lParam) ? 1 : 0;
}

std::vector<std::string> CSystemTraceEngine::TakeTraceTexts() {
    std::shared_ptr<State> state;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        state = m_state;
    }
    if (!state) return {};
    std::vector<std::string> texts;
    {
        std::lock_guard<std::mutex> lock(state->lock);
        texts.assign(std::make_move_iterator(state->texts.begin()), std::make_move_iterator(state->texts.end()));
        state->texts.clear();
        state->noticePosted = false;
    }
    state->taken.notify_all();
    return texts;
}

void CSystemTraceEngine::DisplayTraceData(CDataPacket* packet) {
    if (!packet) return;
    std::shared_ptr<State> state;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        state = m_state;
    }
    if (state) QueueTraceText(*state, TraceText(*packet), [] { return true; });
}
