/*
 * Runs a routine on its own thread and lets the owner ask it to end and wait a bounded time for
 * that. Start hands the routine a stop flag inside a State that thread and wrapper both own; the
 * thread records its exit code there and signals, and Stop waits for the signal before it joins.
 */
#include "console/shell/worker_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace radurad {

struct CWorkerThread::State {
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    uint32_t code = 0;
};

CWorkerThread::~CWorkerThread() {
    if (!IsRunning()) return;
    // A std::thread destroyed while joinable calls std::terminate, so a thread that outlasts the
    // wait must be detached.
    if (!Stop(0, 400) && m_thread.joinable()) m_thread.detach();
}

bool CWorkerThread::Start(Routine routine) {
    if (IsRunning() || !routine) return false;
    auto state = std::make_shared<State>();
    try {
        m_thread = std::thread([state, routine = std::move(routine)] {
            uint32_t code = 0;
            try {
                code = routine(state->stop);
            } catch (...) {
                code = 1;  // a routine reports its failures itself; nothing may escape the thread
            }
            std::lock_guard lk(state->lock);
            state->code = code;
            state->done = true;
            state->ended.notify_all();
        });
    } catch (const std::system_error&) {
        return false;
    }
    m_state = std::move(state);
    return true;
}

bool CWorkerThread::IsWorkerThread() const {
    return IsRunning() && m_thread.get_id() == std::this_thread::get_id();
}

bool CWorkerThread::StopRequested() const {
    return m_state && m_state->stop.load();
}

bool CWorkerThread::Stop(uint32_t exitCode, uint32_t waitMs) {
    if (!IsRunning()) {
        m_exitCode = exitCode;
        return true;
    }
    m_state->stop.store(true);
    if (IsWorkerThread()) return false;
    {
        // The block ends before m_state.reset(), because the lock must release its mutex while the
        // State still exists.
        std::unique_lock lk(m_state->lock);
        if (!m_state->ended.wait_for(lk, std::chrono::milliseconds(waitMs), [&] { return m_state->done; }))
            return false;
        m_exitCode = m_state->code;
    }
    m_thread.join();
    m_state.reset();
    return true;
}

}  // namespace radurad
