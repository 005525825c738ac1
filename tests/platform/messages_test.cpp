/*
 * Checks a message queue that belongs to one thread: posts are only queued, while sends wait for
 * the handler's result. Each test builds its own queue and pumps it on the test thread, runs it on
 * a second thread, or leaves it unpumped to see what blocked senders get. Where a helper thread
 * sends, the test first waits for pending() to show the message, which fixes the order before it
 * posts, pumps or quits.
 */
#include "platform/messages.h"

#include "platform/thread.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;
using platform_test::eventually;

namespace {

// Records the messages it handles, in order.
struct Recorder {
    // Guards seen, since the handler runs on whichever thread pumps the queue.
    std::mutex m;
    std::vector<uint32_t> seen;
    // The handler keeps a pointer to this recorder, so the recorder is declared before the queue
    // and outlives it. The result is built from the arguments, so a sender can tell that its own
    // came through: 20 and 1 give 41.
    ThreadMessageQueue::Handler handler() {
        return [this](const Message& msg) -> intptr_t {
            std::lock_guard lk(m);
            seen.push_back(msg.msg);
            return static_cast<intptr_t>(msg.wparam) * 2 + msg.lparam;
        };
    }
    std::vector<uint32_t> get() {
        std::lock_guard lk(m);
        return seen;
    }
};

}  // namespace

TEST(platformMessages, PostedMessagesAreDispatchedInPostOrder) {
    Recorder r;
    ThreadMessageQueue q(r.handler());
    for (uint32_t i = 1; i <= 5; ++i) ASSERT_TRUE(q.post(kMsgUser + i, i, 0));
    EXPECT_EQ(q.pending(), 5u);
    while (q.pumpOne(0)) {}
    EXPECT_EQ(r.get(), (std::vector<uint32_t>{kMsgUser + 1, kMsgUser + 2, kMsgUser + 3, kMsgUser + 4, kMsgUser + 5}));
    EXPECT_FALSE(q.pumpOne(10));
}

TEST(platformMessages, SendFromAnotherThreadWaitsForTheResultInQueueOrder) {
    Recorder r;
    ThreadMessageQueue q(r.handler());
    q.post(1, 0, 0);
    std::atomic<intptr_t> result{-1};
    std::thread sender([&] { result = q.send(2, 20, 1); });
    // Without this wait, post 3 could enter the queue ahead of send 2.
    ASSERT_TRUE(eventually([&] { return q.pending() == 2; }));
    q.post(3, 0, 0);
    EXPECT_EQ(result, -1);  // still waiting for the owner
    while (q.pumpOne(0)) {}
    sender.join();
    EXPECT_EQ(result, 41);
    EXPECT_EQ(r.get(), (std::vector<uint32_t>{1, 2, 3}));
}

TEST(platformMessages, SendOnTheOwnerThreadRunsDirectly) {
    // The handler needs the queue's address before the queue exists; it is filled in below, before
    // the first message is pumped.
    ThreadMessageQueue* self = nullptr;
    std::vector<uint32_t> seen;
    ThreadMessageQueue q([&](const Message& m) -> intptr_t {
        seen.push_back(m.msg);
        if (m.msg == 1) return self->send(2, 0, 0) + 100;  // nested, must not deadlock
        return 7;
    });
    self = &q;
    q.post(1, 0, 0);
    // One pump covers both messages, because the handler of 1 runs the nested send of 2 before it
    // returns.
    ASSERT_TRUE(q.pumpOne(0));
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(q.send(5, 0, 0), 7);  // owner calling send outside a handler
    EXPECT_EQ(q.pending(), 0u);
}

TEST(platformMessages, RunServesSendsUntilQuit) {
    Recorder r;
    ThreadMessageQueue q(r.handler());
    Thread owner;
    ASSERT_TRUE(owner.start([&](Event&) { q.run(); }));
    std::vector<std::thread> senders;
    std::atomic<int> ok{0};
    for (int i = 0; i < 4; ++i)
        senders.emplace_back([&, i] {
            if (q.send(10, static_cast<uintptr_t>(i), 0) == 2 * i) ++ok;
        });
    for (auto& s : senders) s.join();
    EXPECT_EQ(ok, 4);
    // Quitting before the senders have joined could answer a waiting send with 0 and leave ok
    // below 4.
    q.quit();
    EXPECT_TRUE(owner.join(5000));
}

TEST(platformMessages, AfterQuitSendsReturnZeroAtOnceAndPostsAreRefused) {
    ThreadMessageQueue q([](const Message&) -> intptr_t { return 5; });
    std::atomic<intptr_t> blocked{-1};
    std::thread waiting([&] { blocked = q.send(1, 0, 0); });  // nobody pumps
    ASSERT_TRUE(eventually([&] { return q.pending() == 1; }));
    q.quit();
    // The join ends only if quit released the sender. Its 0 differs from the handler's 5 and from
    // the initial -1.
    waiting.join();
    EXPECT_EQ(blocked, 0);
    EXPECT_EQ(q.send(1, 0, 0), 0);
    EXPECT_FALSE(q.post(1, 0, 0));
    EXPECT_FALSE(q.pumpOne(0));
    q.run();  // returns at once
}

TEST(platformMessages, QuitHandsBackThePostedMessagesItDrops) {
    // Posts that carry heap objects are freed by the one who quits.
    ThreadMessageQueue q([](const Message&) -> intptr_t { return 0; });
    ASSERT_TRUE(q.post(7, 70, 0));
    ASSERT_TRUE(q.post(8, 80, 0));
    std::atomic<intptr_t> blocked{-1};
    std::thread waiting([&] { blocked = q.send(9, 90, 0); });  // a send is answered, not handed back
    ASSERT_TRUE(eventually([&] { return q.pending() == 3; }));
    std::vector<Message> dropped;
    q.quit(&dropped);
    waiting.join();
    EXPECT_EQ(blocked, 0);
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[0].wparam, 70u);
    EXPECT_EQ(dropped[1].wparam, 80u);
    dropped.clear();
    q.quit(&dropped);
    EXPECT_TRUE(dropped.empty()) << "a second quit has nothing left";
}

TEST(platformMessages, SendWithTimeOutWithdrawsTheMessage) {
    ThreadMessageQueue q([](const Message&) -> intptr_t { return 5; });
    q.pumpOne(0);  // this thread owns the queue
    intptr_t res = -1;
    bool sent = true;
    // The owner sits in join and does not pump, so the 20 ms run out. Both outputs start with the
    // opposite of what is expected, so the call has to write them.
    std::thread t([&] { sent = q.sendTimeout(1, 0, 0, 20, &res); });
    t.join();
    EXPECT_FALSE(sent);
    EXPECT_EQ(res, 0);
    EXPECT_EQ(q.pending(), 0u);
}

TEST(platformMessages, GetMessageReturnsPostedAndAnswersSendsOnTheWay) {
    Recorder r;
    ThreadMessageQueue q(r.handler());
    q.pumpOne(0);
    std::atomic<intptr_t> result{-1};
    std::thread sender([&] { result = q.send(2, 3, 0); });
    ASSERT_TRUE(eventually([&] { return q.pending() == 1; }));
    q.post(9, 4, 5);
    Message m{};
    ASSERT_TRUE(q.getMessage(m, 1000));
    sender.join();
    EXPECT_EQ(result, 6);
    EXPECT_EQ(m.msg, 9u);
    EXPECT_EQ(m.wparam, 4u);
    EXPECT_EQ(m.lparam, 5);
    EXPECT_EQ(r.get(), (std::vector<uint32_t>{2}));  // the posted one was not dispatched
    EXPECT_FALSE(q.getMessage(m, 10));
}

TEST(platformMessages, ReadyEventJoinsAWaitForAny) {
    ThreadMessageQueue q([](const Message&) -> intptr_t { return 0; });
    Event other(false, false);
    // waitForAny returns a position in this list, so the queue's event at index 1 gives 1.
    std::vector<Waitable*> objs{&other, &q.readyEvent()};
    EXPECT_EQ(waitForAny(objs, 0), kWaitTimeout);
    q.post(1, 0, 0);
    EXPECT_EQ(waitForAny(objs, 1000), 1);
    ASSERT_TRUE(q.pumpOne(0));
    // Taking the last message has to clear the event, or this wait would return 1 again.
    EXPECT_EQ(waitForAny(objs, 0), kWaitTimeout);
}
