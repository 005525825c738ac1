#include "core/engines/trace.h"

#include "core/engines/utility_internal.h"
#include "platform/messages.h"

#include <cstring>

using namespace vmengine;

namespace {

COstrellModule* CreateSystemTraceEngine() {
    return new CSystemTraceEngine();
}

[[maybe_unused]] const OstrellEngineFactory g_traceRegistered =
    OstrellRegisterEngineFactory(OstrellEngine::SystemTrace, &CreateSystemTraceEngine);

constexpr uint32_t kPollMs = 50;
constexpr uint32_t kStopWaitMs = 400;

}  // namespace

// What the trace thread uses; it holds it itself, so a thread that did not
// stop in time never touches the engine.
struct CSystemTraceEngine::State {
    platform::MessageTarget* window = nullptr;
    unsigned int message = 0;
    SPtr<CTransportEngine> transport;
};

namespace {

// Copies the payload (cut to fit the buffer with its zero) and sends it.
void SendTraceText(const CSystemTraceEngine::State& state, const CDataPacket& packet) {
    char text[CSystemTraceEngine::kTextBufferSize];
    short length = 0;
    const unsigned char* payload = packet.GetPayload(&length);
    size_t n = length > 0 && payload ? static_cast<size_t>(length) : 0;
    if (n > sizeof text - 1) n = sizeof text - 1;
    if (n) std::memcpy(text, payload, n);
    text[n] = '\0';
    if (state.window) state.window->send(state.message, 1, reinterpret_cast<intptr_t>(text));
}

void TraceThread(const std::shared_ptr<CSystemTraceEngine::State>& state, platform::Event& stop) {
    CTransportEngine& transport = *state->transport;
    VMEvent& disconnect = transport.GetDisconnectEvent();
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
            SendTraceText(*state, *packet);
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
    m_thread.Stop(0, kStopWaitMs);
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
    // A thread that does not end in time runs on with its own state until
    // its current call returns, and then ends.
    m_thread.Stop(0, kStopWaitMs);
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

void CSystemTraceEngine::DisplayTraceData(CDataPacket* packet) {
    if (!packet) return;
    State state;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        state.window = m_window;
        state.message = m_message;
    }
    SendTraceText(state, *packet);
}
