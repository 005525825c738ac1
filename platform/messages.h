// Numbered messages posted or sent to a target that handles them on its own
// thread (the GUI thread, a worker, or a ThreadMessageQueue).
#pragma once

#include "platform/sync.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

constexpr uint32_t kMsgUser = 0x0400;  // first message number free for components
constexpr uint32_t kMsgApp = 0x8000;   // first message number free for programs

struct Message {
    uint32_t msg;
    uintptr_t wparam;
    intptr_t lparam;
};

class MessageTarget {
public:
    virtual ~MessageTarget();
    // Queues the message to the target's thread; false when the target is gone.
    virtual bool post(uint32_t msg, uintptr_t wparam, intptr_t lparam) = 0;
    // Returns the handler's result: runs directly on the target's own thread,
    // otherwise queues and waits for it.
    virtual intptr_t send(uint32_t msg, uintptr_t wparam, intptr_t lparam) = 0;
    // A message that needs no answer: handled at once on the target's own
    // thread (as a send), queued from any other thread (as a post), so the
    // caller never waits for the target's thread.
    virtual void notify(uint32_t msg, uintptr_t wparam, intptr_t lparam) { send(msg, wparam, lparam); }
};

// A message queue served by one thread: the first thread that calls run(),
// pumpOne() or getMessage() becomes its owner. Posted and sent messages are
// handled in the order they arrived. After quit() a send returns 0 at once
// and a post is refused.
// Held by a thread while it joins another that may be sending to it: until
// the join ends, a target served by a thread answers the joined thread's
// sends with 0 (those waiting already, within moments), as the joining
// thread cannot serve them and would otherwise wait for ever.
class JoinScope {
public:
    explicit JoinScope(std::thread::id joined);
    ~JoinScope();
    JoinScope(const JoinScope&) = delete;
    JoinScope& operator=(const JoinScope&) = delete;

private:
    std::thread::id m_joined;
};
// True while some thread joins the calling thread.
bool CallingThreadBeingJoined();

class ThreadMessageQueue : public MessageTarget {
public:
    using Handler = std::function<intptr_t(const Message&)>;

    explicit ThreadMessageQueue(Handler handler);
    ~ThreadMessageQueue() override;  // answers pending sends with 0

    bool post(uint32_t msg, uintptr_t wparam, intptr_t lparam) override;
    intptr_t send(uint32_t msg, uintptr_t wparam, intptr_t lparam) override;
    void notify(uint32_t msg, uintptr_t wparam, intptr_t lparam) override;
    // Like send, but gives up after ms (the message is then dropped if still
    // queued). False on time-out or when the queue has quit.
    bool sendTimeout(uint32_t msg, uintptr_t wparam, intptr_t lparam, uint32_t ms, intptr_t* result);

    // Dispatches until quit(). Returns at once if quit() was already called.
    void run();
    // Ends the queue; posted messages still queued are dropped, or handed to
    // the caller through `dropped` so it can free what they carry.
    void quit(std::vector<Message>* dropped = nullptr);
    bool hasQuit() const;
    // Dispatches one message if one arrives within ms.
    bool pumpOne(uint32_t ms);
    // Takes the next posted message without dispatching it (sent messages met
    // on the way are dispatched to the handler, since their senders wait).
    bool getMessage(Message& out, uint32_t ms);
    size_t pending() const;
    // Manual-reset event, set while messages are queued: lets the owner wait
    // for messages and other objects at once with waitForAny.
    Event& readyEvent() { return m_ready; }
    std::thread::id ownerThread() const;

    struct SendSlot;

private:
    struct Entry {
        Message m;
        std::shared_ptr<SendSlot> slot;  // null for posted messages
    };
    bool takeEntry(Entry& out, uint32_t ms);
    void dispatch(const Entry& e);
    void claimOwner();
    void updateReadyLocked();

    Handler m_handler;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Entry> m_queue;
    bool m_quit = false;
    std::thread::id m_owner{};
    Event m_ready{true, false};
};

}  // namespace platform
