// The main-loop queue and the worker's wait for the user-interface thread:
// a job runs only when the main loop takes it; a worker's wait ends when its
// job has run, when the job is dropped (the console closes), or when its own
// cancel says so; and a posted worker text stays readable until the frame
// takes it.
#include "console/document/main_loop.h"
#include "console/common/messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

using namespace radurad;
using namespace std::chrono_literals;

class MainLoopQueue : public ::testing::Test {
protected:
    void SetUp() override {
        SetMainLoopDriver([this] { ++wakes; });
    }
    void TearDown() override { SetMainLoopDriver({}); }
    std::atomic<int> wakes{0};
};

TEST_F(MainLoopQueue, AJobWaitsForTheMainLoopAndWakesItOnce) {
    int ran = 0;
    ASSERT_TRUE(QueueMainLoopJob([&] { ++ran; }));
    EXPECT_EQ(wakes.load(), 1);
    EXPECT_EQ(ran, 0) << "nothing runs before the main loop takes it";
    EXPECT_FALSE(RunNextMainLoopJob()) << "no more jobs";
    EXPECT_EQ(ran, 1);
    SetMainLoopDriver({});
    EXPECT_FALSE(QueueMainLoopJob([&] { ++ran; })) << "without a main loop nothing is queued";
}

// How the worker's wait ends, case by case.
TEST_F(MainLoopQueue, AWorkersWaitEndsWhenItsJobRunsIsDroppedOrIsCancelled) {
    struct Case {
        const char* name;
        // What the user-interface side does once the job is queued.
        std::function<void()> then;
        bool cancelled;
        bool answer;
        bool callRuns;
    };
    const std::vector<Case> cases = {
        {"run from the main loop", [] { RunNextMainLoopJob(); }, false, true, true},
        // The console closes: its queued jobs are dropped.
        {"dropped as the console closes", [] { SetMainLoopDriver({}); }, false, false, false},
        {"cancelled by the worker's own cancel", [] {}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMainLoopDriver([this] { ++wakes; });
        std::atomic<bool> cancel{false};
        std::atomic<int> ran{0};
        std::future<bool> worker = std::async(std::launch::async, [&] {
            return RunOnMainThreadAndWait([&] { ++ran; }, true, {}, [&] { return cancel.load(); });
        });
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (MainLoopJobsWaiting() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
        ASSERT_EQ(MainLoopJobsWaiting(), 1u);
        if (c.cancelled) cancel = true;
        c.then();
        ASSERT_EQ(worker.wait_for(5s), std::future_status::ready) << "the worker's wait ended";
        EXPECT_EQ(worker.get(), c.answer);
        // A job given up on may still reach the main loop: it leaves the call alone.
        while (MainLoopJobsWaiting() > 0) RunNextMainLoopJob();
        EXPECT_EQ(ran.load(), c.callRuns ? 1 : 0);
    }
}

TEST_F(MainLoopQueue, ADroppedJobFreesWhatItHolds) {
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    ASSERT_TRUE(QueueMainLoopJob([held = std::move(held)] {}));
    EXPECT_FALSE(watch.expired());
    SetMainLoopDriver({});
    EXPECT_TRUE(watch.expired());
}

// A worker that has no main loop to wait for hands its call to the event
// loop it is given; a call that is never delivered still ends the wait.
TEST_F(MainLoopQueue, ACallHandedToAnEventLoopThatDropsItEndsTheWait) {
    SetMainLoopDriver({});
    std::atomic<int> ran{0};
    std::future<bool> worker = std::async(std::launch::async, [&] {
        return RunOnMainThreadAndWait([&] { ++ran; }, true, [](std::function<void()> task) { task = nullptr; });
    });
    ASSERT_EQ(worker.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(worker.get());
    EXPECT_EQ(ran.load(), 0);
}

// The worker posts its text and goes on; the text stays readable through
// the message's pointer until the frame takes it.
TEST(PostedWorkerText, IsPostedNotSentAndReleasedByTheFrame) {
    struct Recorder : platform::MessageTarget {
        bool post(uint32_t msg, uintptr_t w, intptr_t l) override {
            posted.push_back({msg, w, l});
            return accept;
        }
        intptr_t send(uint32_t, uintptr_t, intptr_t) override {
            ++sends;
            return 0;
        }
        std::vector<platform::Message> posted;
        int sends = 0;
        bool accept = true;
    } frame;
    ASSERT_TRUE(PostWorkerText(&frame, "The unit refused the report.", mb::kIconError));
    ASSERT_EQ(frame.posted.size(), 1u);
    EXPECT_EQ(frame.sends, 0);
    const platform::Message m = frame.posted[0];
    EXPECT_EQ(m.msg, frame_msg::kShowMessage);
    EXPECT_EQ(static_cast<uint32_t>(m.lparam), mb::kIconError | kPostedTextFlag);
    EXPECT_STREQ(reinterpret_cast<const char*>(m.wparam), "The unit refused the report.");
    EXPECT_EQ(TakePostedText(m.wparam), "The unit refused the report.");
    EXPECT_EQ(TakePostedText(m.wparam), "") << "taken once";
    frame.accept = false;
    EXPECT_FALSE(PostWorkerText(&frame, "refused", mb::kOk));
    EXPECT_EQ(TakePostedText(frame.posted.back().wparam), "") << "a refused post keeps nothing";
    EXPECT_TRUE(NeedsAnswer(mb::kYesNo | mb::kIconQuestion));
    EXPECT_FALSE(NeedsAnswer(mb::kOk | mb::kIconError));
}

}  // namespace
