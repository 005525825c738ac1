// One worker thread of a page or dialog. The owner's user-interface thread
// starts it, runs a modal window while it works and stops it when the window
// has closed or the worker has reported its result. A stop is cooperative:
// the routine is asked to end (it polls the stop flag it is given) and the
// stop waits a bounded time for it; a thread is never terminated by force.
// The thread owns its shared state, so a routine that overruns the wait can
// never reach a freed wrapper.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace radurad {

class CWorkerThread {
public:
    // The routine gets the stop flag and returns its exit code.
    using Routine = std::function<uint32_t(const std::atomic<bool>& stop)>;

    CWorkerThread() = default;
    // A running thread is stopped as by Stop(0, 400); one that overruns that
    // wait is left to end by itself (it owns what the wrapper shared with it).
    virtual ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts the routine on a new thread; false when the wrapper already holds
    // a thread or the thread cannot be created.
    bool Start(Routine routine);
    // True from a successful Start until a Stop has joined the thread.
    bool IsRunning() const { return m_thread.joinable(); }
    // Asks the routine to stop and waits at most waitMs for it to return.
    // True when the thread has ended and was joined (the wrapper then holds
    // no thread, and ExitCode() is the routine's result); false when it runs
    // on past the wait (still held) or when called from the thread itself
    // (which then only raises the stop flag: the routine ends by returning).
    // exitCode is what ExitCode() reports for a thread that was never started.
    bool Stop(uint32_t exitCode, uint32_t waitMs);
    // Whether a stop was asked of the running routine.
    bool StopRequested() const;
    uint32_t ExitCode() const { return m_exitCode; }
    // True on the worker thread itself.
    bool IsWorkerThread() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
    uint32_t m_exitCode = 0;
};

}  // namespace radurad
