#pragma once
// The engines' worker thread. There is no forced termination: Stop asks the
// thread to end (its stop event) and waits until it has. A thread is never
// left running on its own while its owner, whose members it uses, may be
// freed: the owner first unblocks it (its stop events, a socket shut down, a
// wait cancelled), then stops it. Only a thread that stops itself is let go,
// to end when its procedure returns, and one that holds all it uses itself
// (StopOrLetGo) is let go when it has not ended in time.

#include "platform/thread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class VMThread {
public:
    using Procedure = unsigned long (*)(void* parameter);

    VMThread() = default;
    virtual ~VMThread();  // Stop(0, 400) when a thread is recorded: waits for it
    VMThread(const VMThread&) = delete;
    VMThread& operator=(const VMThread&) = delete;

    // False when a thread is still recorded or none could be created.
    bool Start(Procedure procedure, void* parameter, uint32_t creationFlags = 0);
    // The body gets the stop event that Stop sets.
    bool Start(std::function<void(platform::Event& stop)> body);

    // Sets the stop event and waits for the thread to end. One that has not
    // ended within ms is written to the communication log and waited for
    // still. Called on the thread itself it only forgets the thread (which
    // then ends when its procedure returns) and returns false; otherwise
    // true once the thread has ended (or when none was recorded).
    bool Stop(unsigned long exitCode, uint32_t ms);
    // For a thread that holds all it uses itself (a shared state, counted
    // references), so it may outlive this object: sets the stop event and
    // waits up to ms; one that has not ended by then is written to the log
    // and let go, to end by itself once its current call returns. True when
    // the thread ended within ms (or none was recorded).
    bool StopOrLetGo(uint32_t ms);

    bool IsStarted() const { return m_thread != nullptr; }
    bool IsRunning() const { return m_thread && m_thread->running(); }
    std::thread::id GetThreadId() const { return m_thread ? m_thread->id() : std::thread::id(); }
    // Signalled once the thread has ended; null when no thread is recorded.
    platform::Waitable* GetHandle() const { return m_thread.get(); }
    platform::Event* GetStopEvent() const { return m_thread ? &m_thread->stopEvent() : nullptr; }

private:
    std::unique_ptr<platform::Thread> m_thread;
};
