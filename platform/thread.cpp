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

Thread::Thread() : state_(std::make_shared<State>()) {}

Thread::~Thread() {
    if (!thread_.joinable()) return;
    requestStop();
    if (thread_.get_id() == std::this_thread::get_id())
        detach();
    else
        join(kInfinite);
}

bool Thread::start(std::function<void(Event& stop)> body) {
    if (!body) return false;
    if (thread_.joinable()) {
        if (running()) return false;
        thread_.join();
    }
    auto st = std::make_shared<State>();
    st->ended = false;
    st->owner = this;
    {
        std::lock_guard lk(syncLock());
        state_ = st;
    }
    try {
        thread_ = std::thread([st, body = std::move(body)] {
            try {
                body(st->stop);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "thread ended by an exception: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "thread ended by an exception\n");
            }
            std::lock_guard lk(syncLock());
            st->ended = true;
            if (st->owner) st->owner->notifyLocked();
        });
    } catch (const std::system_error&) {
        std::lock_guard lk(syncLock());
        state_ = std::make_shared<State>();
        return false;
    }
    id_ = thread_.get_id();
    return true;
}

void Thread::requestStop() {
    state_->stop.set();
}

Event& Thread::stopEvent() {
    return state_->stop;
}

bool Thread::join(uint32_t ms) {
    if (!thread_.joinable()) return true;
    if (thread_.get_id() == std::this_thread::get_id()) return false;
    if (!waitSelf(ms)) return false;
    thread_.join();
    return true;
}

void Thread::detach() {
    if (!thread_.joinable()) return;
    std::fprintf(stderr, "thread did not stop in time and is left running\n");
    {
        std::lock_guard lk(syncLock());
        state_->owner = nullptr;
        state_ = std::make_shared<State>();
    }
    thread_.detach();
    id_ = std::thread::id{};
}

bool Thread::running() const {
    std::lock_guard lk(syncLock());
    return thread_.joinable() && !state_->ended;
}

bool Thread::joinable() const {
    return thread_.joinable();
}

std::thread::id Thread::id() const {
    return id_;
}

void Thread::sleep(uint32_t ms) {
    if (ms == kInfinite) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool Thread::signalledLocked(std::thread::id) const {
    return state_->ended;
}

}  // namespace platform
