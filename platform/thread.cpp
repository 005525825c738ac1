/*
 * Runs a body on a std::thread and lets others wait, with a time limit, until it has ended. Each
 * start makes a fresh State held by both the Thread and the running lambda: the stop request goes
 * in through it, and the ended flag comes back under syncLock() with the wake-up of waiters. A
 * stop only sets the event, so the body has to look at it.
 */
#include "platform/thread.h"

#include <cstdio>

namespace platform {

// Shared between the Thread object and its running thread, so a detached
// thread keeps its stop event after the Thread object is gone.
struct Thread::State {
    Event stop{true, false};
    bool ended = true;        // guarded by syncLock()
    Thread* owner = nullptr;  // guarded by syncLock(); null once detached
};

Thread::Thread() : m_state(std::make_shared<State>()) {}

Thread::~Thread() {
    if (!m_thread.joinable()) return;
    requestStop();
    // A thread cannot join itself, and destroying a std::thread that is still joinable calls
    // std::terminate.
    if (m_thread.get_id() == std::this_thread::get_id())
        detach();
    else
        join(kInfinite);
}

bool Thread::start(std::function<void(Event& stop)> body) {
    if (!body) return false;
    if (m_thread.joinable()) {
        if (running()) return false;
        // The old body has ended, but assigning over a joinable std::thread would also terminate
        // the program.
        m_thread.join();
    }
    auto st = std::make_shared<State>();
    st->ended = false;
    st->owner = this;
    {
        std::lock_guard lk(syncLock());
        m_state = st;
    }
    try {
        m_thread = std::thread([st, body = std::move(body)] {
            try {
                body(st->stop);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "thread ended by an exception: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "thread ended by an exception\n");
            }
            std::lock_guard lk(syncLock());
            st->ended = true;
            // Still under the lock, so detach() cannot clear owner between the test and the call.
            if (st->owner) st->owner->notifyLocked();
        });
    } catch (const std::system_error&) {
        std::lock_guard lk(syncLock());
        m_state = std::make_shared<State>();
        return false;
    }
    m_id = m_thread.get_id();
    return true;
}

void Thread::requestStop() {
    m_state->stop.set();
}

Event& Thread::stopEvent() {
    return m_state->stop;
}

bool Thread::join(uint32_t ms) {
    if (!m_thread.joinable()) return true;
    if (m_thread.get_id() == std::this_thread::get_id()) return false;
    // std::thread has no timed join, so the limit applies to this wait; the join below only waits
    // out the lambda's last steps.
    if (!waitSelf(ms)) return false;
    m_thread.join();
    return true;
}

void Thread::detach() {
    if (!m_thread.joinable()) return;
    std::fprintf(stderr, "thread did not stop in time and is left running\n");
    {
        std::lock_guard lk(syncLock());
        m_state->owner = nullptr;
        m_state = std::make_shared<State>();
    }
    m_thread.detach();
    m_id = std::thread::id{};
}

bool Thread::running() const {
    std::lock_guard lk(syncLock());
    return m_thread.joinable() && !m_state->ended;
}

bool Thread::joinable() const {
    return m_thread.joinable();
}

std::thread::id Thread::id() const {
    return m_id;
}

void Thread::sleep(uint32_t ms) {
    if (ms == kInfinite) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool Thread::signalledLocked(std::thread::id) const {
    return m_state->ended;
}

}  // namespace platform
