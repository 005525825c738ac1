// The real-time trace: while it runs, a thread takes every trace packet the
// unit sends, acknowledges it and hands its text to the client's window.
//
// Messages to the window (the message id given to StartRealtimeTrace), all
// posted, so the thread never waits for the window:
//   wParam 1, lParam 0: trace texts are waiting; the window takes them with
//   TakeTraceTexts. One such notice is posted until they are taken. While
//   kMaxQueuedTexts wait, the thread takes no further packet from the unit
//   until the window has taken them (or the trace stops).
//   wParam 0, lParam 0: the connection is being closed and the trace thread
//   has ended.
#pragma once

#include "core/foundation/ostrell.h"
#include "core/foundation/vmsync.h"
#include "core/foundation/vmthread.h"
#include "core/protocol/packet.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
    // Texts that wait for the window at most.
    static constexpr size_t kMaxQueuedTexts = 2048;
    // How long a stop waits for the thread; one that has not ended by then
    // ends by itself (it holds what it uses).
    static constexpr uint32_t kStopWaitMs = 400;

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
    // The texts that arrived since the last call, oldest first (the
    // window's thread, on the notice wParam 1). None once the trace stopped.
    std::vector<std::string> TakeTraceTexts();

    void OnOstrellShutdown() override;

    struct State;

protected:
    // Queues one trace packet's text for the window.
    void DisplayTraceData(CDataPacket* packet);

private:
    mutable std::mutex m_lock;
    platform::MessageTarget* m_window = nullptr;
    unsigned int m_message = 0;
    std::atomic<int> m_started{0};
    std::shared_ptr<State> m_state;  // what the running thread uses
    VMThread m_thread;
};
