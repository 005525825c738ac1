/*
 * Keeps a queue of numbered messages that one thread serves, and a process-wide list of the
 * threads being joined. A post only queues an entry; a send from another thread also attaches a
 * shared slot and sleeps until the serving thread has run the handler and filled it, or until the
 * queue quits. One mutex guards queue, slots, owner and quit flag, and one condition variable
 * wakes both the owner and the senders. The handler runs with that mutex released, so it may
 * itself post or send.
 */
#include "platform/messages.h"

#include <algorithm>
#include <chrono>

namespace platform {

namespace {

struct JoinedThreads {
    std::mutex lock;
    std::vector<std::thread::id> ids;  // one entry per scope
};
// Never destroyed, so a thread or static destructor that runs late in process exit can still lock
// it.
JoinedThreads& Joined() {
    static JoinedThreads* joined = new JoinedThreads;  // lives to the process's end
    return *joined;
}

}  // namespace

JoinScope::JoinScope(std::thread::id joined) : m_joined(joined) {
    JoinedThreads& j = Joined();
    std::lock_guard lk(j.lock);
    j.ids.push_back(joined);
}

JoinScope::~JoinScope() {
    JoinedThreads& j = Joined();
    std::lock_guard lk(j.lock);
    // Erases one entry only: when two scopes name the same thread, it still counts as being joined
    // until the second ends.
    if (auto it = std::find(j.ids.begin(), j.ids.end(), m_joined); it != j.ids.end()) j.ids.erase(it);
}

bool CallingThreadBeingJoined() {
    JoinedThreads& j = Joined();
    std::lock_guard lk(j.lock);
    return std::find(j.ids.begin(), j.ids.end(), std::this_thread::get_id()) != j.ids.end();
}

MessageTarget::~MessageTarget() = default;

// The answer to one sent message; the sender waits on it.
struct ThreadMessageQueue::SendSlot {
    bool done = false;
    intptr_t result = 0;
};

ThreadMessageQueue::ThreadMessageQueue(Handler handler) : m_handler(std::move(handler)) {}

ThreadMessageQueue::~ThreadMessageQueue() {
    quit();
}

// Call with m_mutex held after every change to m_queue, so the event and the queue agree whenever
// the lock is free.
void ThreadMessageQueue::updateReadyLocked() {
    if (m_queue.empty())
        m_ready.reset();
    else
        m_ready.set();
}

bool ThreadMessageQueue::post(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    std::lock_guard lk(m_mutex);
    if (m_quit) return false;
    m_queue.push_back({Message{msg, wparam, lparam}, nullptr});
    updateReadyLocked();
    // Wakes all, since senders wait on the same variable: a single wake-up could go to one of them
    // and leave the owner asleep.
    m_cv.notify_all();
    return true;
}

intptr_t ThreadMessageQueue::send(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    intptr_t result = 0;
    sendTimeout(msg, wparam, lparam, kInfinite, &result);
    return result;
}

void ThreadMessageQueue::notify(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    bool own = false;
    {
        std::lock_guard lk(m_mutex);
        own = m_owner == std::this_thread::get_id();
    }
    if (own)
        send(msg, wparam, lparam);
    else
        post(msg, wparam, lparam);
}

bool ThreadMessageQueue::sendTimeout(uint32_t msg, uintptr_t wparam, intptr_t lparam, uint32_t ms, intptr_t* result) {
    if (result) *result = 0;
    std::unique_lock lk(m_mutex);
    if (m_quit) return false;
    // The owner would wait for itself if it queued here, so it calls the handler directly, ahead
    // of anything already queued. Until some thread has claimed the queue no caller matches, and
    // every send is queued.
    if (m_owner == std::this_thread::get_id()) {
        lk.unlock();
        intptr_t r = m_handler ? m_handler(Message{msg, wparam, lparam}) : 0;
        if (result) *result = r;
        return true;
    }
    auto slot = std::make_shared<SendSlot>();
    m_queue.push_back({Message{msg, wparam, lparam}, slot});
    updateReadyLocked();
    m_cv.notify_all();
    auto finished = [&] { return slot->done || m_quit; };
    if (ms == kInfinite) {
        m_cv.wait(lk, finished);
    } else if (!m_cv.wait_for(lk, std::chrono::milliseconds(ms), finished)) {
        // Withdraw it if the owner has not taken it yet.
        for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
            if (it->slot == slot) {
                m_queue.erase(it);
                updateReadyLocked();
                break;
            }
        // When the entry was no longer queued, the owner has taken it and the handler may still
        // run; its answer goes into the shared slot, which outlives this call, and is ignored.
        return false;
    }
    // An answer that was stored before the quit still counts; only an unanswered send fails.
    if (!slot->done) return false;
    if (result) *result = slot->result;
    return true;
}

void ThreadMessageQueue::claimOwner() {
    std::lock_guard lk(m_mutex);
    if (m_owner == std::thread::id{}) m_owner = std::this_thread::get_id();
}

std::thread::id ThreadMessageQueue::ownerThread() const {
    std::lock_guard lk(m_mutex);
    return m_owner;
}

bool ThreadMessageQueue::takeEntry(Entry& out, uint32_t ms) {
    // Must come before the lock below, because claimOwner takes the same non-recursive mutex.
    claimOwner();
    std::unique_lock lk(m_mutex);
    auto ready = [&] { return !m_queue.empty() || m_quit; };
    if (ms == kInfinite)
        m_cv.wait(lk, ready);
    else
        m_cv.wait_for(lk, std::chrono::milliseconds(ms), ready);
    // Quit wins over entries, and a time-out leaves the queue empty.
    if (m_quit || m_queue.empty()) return false;
    out = std::move(m_queue.front());
    m_queue.pop_front();
    updateReadyLocked();
    return true;
}

void ThreadMessageQueue::dispatch(const Entry& e) {
    intptr_t r = m_handler ? m_handler(e.m) : 0;
    if (e.slot) {
        std::lock_guard lk(m_mutex);
        e.slot->done = true;
        e.slot->result = r;
        m_cv.notify_all();
    }
}

void ThreadMessageQueue::run() {
    Entry e;
    while (takeEntry(e, kInfinite)) dispatch(e);
}

void ThreadMessageQueue::quit(std::vector<Message>* dropped) {
    std::lock_guard lk(m_mutex);
    // A second call changes nothing, so dropped gets messages only from the first.
    if (m_quit) return;
    m_quit = true;
    // Posted messages are dropped; waiting senders get 0.
    if (dropped)
        for (const Entry& e : m_queue)
            if (!e.slot) dropped->push_back(e.m);
    m_queue.clear();
    updateReadyLocked();
    m_cv.notify_all();
}

bool ThreadMessageQueue::hasQuit() const {
    std::lock_guard lk(m_mutex);
    return m_quit;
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
            // Measured anew each round, so dispatching sends does not extend the wait: with ms 100
            // and 30 spent on a send, about 70 remain. At 0 an entry already queued is still
            // taken.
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
    std::lock_guard lk(m_mutex);
    return m_queue.size();
}

}  // namespace platform
