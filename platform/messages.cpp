#include "platform/messages.h"

#include <chrono>

namespace platform {

MessageTarget::~MessageTarget() = default;

// The answer to one sent message; the sender waits on it.
struct ThreadMessageQueue::SendSlot {
    bool done = false;
    intptr_t result = 0;
};

ThreadMessageQueue::ThreadMessageQueue(Handler handler) : handler_(std::move(handler)) {}

ThreadMessageQueue::~ThreadMessageQueue() {
    quit();
}

void ThreadMessageQueue::updateReadyLocked() {
    if (queue_.empty())
        ready_.reset();
    else
        ready_.set();
}

bool ThreadMessageQueue::post(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    std::lock_guard lk(m_);
    if (quit_) return false;
    queue_.push_back({Message{msg, wparam, lparam}, nullptr});
    updateReadyLocked();
    cv_.notify_all();
    return true;
}

intptr_t ThreadMessageQueue::send(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    intptr_t result = 0;
    sendTimeout(msg, wparam, lparam, kInfinite, &result);
    return result;
}

bool ThreadMessageQueue::sendTimeout(uint32_t msg, uintptr_t wparam, intptr_t lparam, uint32_t ms, intptr_t* result) {
    if (result) *result = 0;
    std::unique_lock lk(m_);
    if (quit_) return false;
    if (owner_ == std::this_thread::get_id()) {
        lk.unlock();
        intptr_t r = handler_ ? handler_(Message{msg, wparam, lparam}) : 0;
        if (result) *result = r;
        return true;
    }
    auto slot = std::make_shared<SendSlot>();
    queue_.push_back({Message{msg, wparam, lparam}, slot});
    updateReadyLocked();
    cv_.notify_all();
    auto finished = [&] { return slot->done || quit_; };
    if (ms == kInfinite) {
        cv_.wait(lk, finished);
    } else if (!cv_.wait_for(lk, std::chrono::milliseconds(ms), finished)) {
        // Withdraw it if the owner has not taken it yet.
        for (auto it = queue_.begin(); it != queue_.end(); ++it)
            if (it->slot == slot) {
                queue_.erase(it);
                updateReadyLocked();
                break;
            }
        return false;
    }
    if (!slot->done) return false;
    if (result) *result = slot->result;
    return true;
}

void ThreadMessageQueue::claimOwner() {
    std::lock_guard lk(m_);
    if (owner_ == std::thread::id{}) owner_ = std::this_thread::get_id();
}

std::thread::id ThreadMessageQueue::ownerThread() const {
    std::lock_guard lk(m_);
    return owner_;
}

bool ThreadMessageQueue::takeEntry(Entry& out, uint32_t ms) {
    claimOwner();
    std::unique_lock lk(m_);
    auto ready = [&] { return !queue_.empty() || quit_; };
    if (ms == kInfinite)
        cv_.wait(lk, ready);
    else
        cv_.wait_for(lk, std::chrono::milliseconds(ms), ready);
    if (quit_ || queue_.empty()) return false;
    out = std::move(queue_.front());
    queue_.pop_front();
    updateReadyLocked();
    return true;
}

void ThreadMessageQueue::dispatch(const Entry& e) {
    intptr_t r = handler_ ? handler_(e.m) : 0;
    if (e.slot) {
        std::lock_guard lk(m_);
        e.slot->done = true;
        e.slot->result = r;
        cv_.notify_all();
    }
}

void ThreadMessageQueue::run() {
    Entry e;
    while (takeEntry(e, kInfinite)) dispatch(e);
}

void ThreadMessageQueue::quit() {
    std::lock_guard lk(m_);
    if (quit_) return;
    quit_ = true;
    // Posted messages are dropped; waiting senders get 0.
    queue_.clear();
    updateReadyLocked();
    cv_.notify_all();
}

bool ThreadMessageQueue::hasQuit() const {
    std::lock_guard lk(m_);
    return quit_;
}

bool ThreadMessageQueue::pumpOne(uint32_t ms) {
    Entry e;
    if (!takeEntry(e, ms)) return false;
    dispatch(e);
    return true;
}

bool ThreadMessageQueue::getMessage(Message& out, uint32_t ms) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(ms);
    for (;;) {
        uint32_t left = kInfinite;
        if (ms != kInfinite) {
            auto d = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
            left = d > 0 ? static_cast<uint32_t>(d) : 0;
        }
        Entry e;
        if (!takeEntry(e, left)) return false;
        if (!e.slot) {
            out = e.m;
            return true;
        }
        dispatch(e);
    }
}

size_t ThreadMessageQueue::pending() const {
    std::lock_guard lk(m_);
    return queue_.size();
}

}  // namespace platform
