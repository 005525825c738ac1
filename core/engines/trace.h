#pragma once
// The real-time trace: while it runs, a thread takes every trace packet the
// unit sends, acknowledges it and hands its text to the client's window.
//
// Messages to the window (the message id given to StartRealtimeTrace):
//   wParam 1, lParam = pointer to a zero-terminated text valid during the
//   call, sent (the thread waits for the window): one trace packet's text;
//   wParam 0, lParam 0, posted: the connection is being closed and the
//   trace thread has ended.
// The window must not wait for the core (a disconnect, for instance) on the
// thread that handles these messages while a trace runs.

#include "core/foundation/ostrell.h"
#include "core/foundation/vmsync.h"
#include "core/foundation/vmthread.h"
#include "core/protocol/packet.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace platform {
class MessageTarget;
}
class CTransportEngine;

// A trace record of the library's interface (not used by the window message).
struct TRACENOTIFY {
    char text[508];
    uint32_t value;
};
static_assert(sizeof(TRACENOTIFY) == 512);

class CSystemTraceEngine : public COstrellModule {
public:
    // Text bytes a trace message carries at most (with its terminating zero).
    static constexpr unsigned int kTextBufferSize = 512;

    CSystemTraceEngine() = default;
    ~CSystemTraceEngine() override;

    // Starts the trace thread; 0. A trace that runs is stopped first.
    // 6 without a transport engine.
    long StartRealtimeTrace(platform::MessageTarget* window, unsigned int message);
    // 0; does nothing when no trace was started.
    long StopRealtimeTrace();
    // TRUE from StartRealtimeTrace until StopRealtimeTrace, also after the
    // thread ended by itself.
    int IsRealtimeTraceStarted() const;
    long SendNotifyMessageA(unsigned int wParam, long lParam);
    long PostNotifyMessage(unsigned int wParam, long lParam);

    void OnOstrellShutdown() override;

    struct State;

protected:
    // Hands one trace packet's text to the window.
    void DisplayTraceData(CDataPacket* packet);

private:
    mutable std::mutex m_lock;
    platform::MessageTarget* m_window = nullptr;
    unsigned int m_message = 0;
    std::atomic<int> m_started{0};
    std::shared_ptr<State> m_state;  // what the running thread uses
    VMThread m_thread;
};
