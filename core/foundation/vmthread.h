#pragma once
// The engines' worker thread. There is no forced termination: Stop asks the
// thread to end (its stop event), waits the given time and, when the thread
// does not end, lets it run on by itself. Whatever such a thread uses must be
// kept alive by it (shared ownership), never by the VMThread.

#include "platform/thread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class VMThread {
public:
    using Procedure = unsigned long (*)(void* parameter);

    VMThread() = default;
    virtual ~VMThread();  // Stop(0, 400) when a thread is recorded
    VMThread(const VMThread&) = delete;
    VMThread& operator=(const VMThread&) = delete;

    // False when a thread is still recorded or none could be created.
    bool Start(Procedure procedure, void* parameter, uint32_t creationFlags = 0);
    // The body gets the stop event that Stop sets.
    bool Start(std::function<void(platform::Event& stop)> body);

    // Sets the stop event and waits up to ms for the thread to end; a thread
    // that does not end is detached. Called on the thread itself it only
    // forgets the thread (which then ends when its procedure returns).
    // Returns true when the thread had ended (or none was recorded).
    bool Stop(unsigned long exitCode, uint32_t ms);

    bool IsStarted() const { return m_thread != nullptr; }
    bool IsRunning() const { return m_thread && m_thread->running(); }
    std::thread::id GetThreadId() const { return m_thread ? m_thread->id() : std::thread::id(); }
    // Signalled once the thread has ended; null when no thread is recorded.
    platform::Waitable* GetHandle() const { return m_thread.get(); }
    platform::Event* GetStopEvent() const { return m_thread ? &m_thread->stopEvent() : nullptr; }

private:
    std::unique_ptr<platform::Thread> m_thread;
};
