/*
 * Runs the platform Thread through its life: start, stop request, join with a time limit, detach,
 * restart and destruction. A body receives the thread's stop event and has to watch it by itself,
 * since requestStop only signals. The tests use bodies that obey the event, ignore it or throw,
 * and compare what join, running and a wait on the object then report.
 */
#include "platform/thread.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace platform;
using platform_test::eventually;

TEST(platformThread, StopsWhenAskedAndJoins) {
    Thread t;
    std::atomic<int> loops{0};
    ASSERT_TRUE(t.start([&](Event& stop) {
        while (!stop.wait(1)) ++loops;
    }));
    EXPECT_TRUE(t.running());
    EXPECT_NE(t.id(), std::thread::id{});
    // Makes sure the body has gone round at least once before it is asked to stop.
    ASSERT_TRUE(eventually([&] { return loops > 0; }));
    t.requestStop();
    EXPECT_TRUE(t.join(5000));
    EXPECT_FALSE(t.running());
    EXPECT_FALSE(t.joinable());
}

TEST(platformThread, JoinTimesOutWithoutKillingAndSucceedsLater) {
    Thread t;
    Event release(true, false);
    std::atomic<bool> finished{false};
    ASSERT_TRUE(t.start([&](Event&) {
        release.wait(kInfinite);  // ignores the stop event
        finished = true;
    }));
    t.requestStop();
    // A join that times out leaves the thread running and joinable, so a later join can still
    // succeed.
    EXPECT_FALSE(t.join(20));
    EXPECT_TRUE(t.running());
    EXPECT_FALSE(t.start([](Event&) {}));  // still running
    release.set();
    EXPECT_TRUE(t.join(5000));
    EXPECT_TRUE(finished);
}

TEST(platformThread, DetachedThreadRunsOnAfterItsObjectIsGone) {
    // Shared pointers captured by value, because the detached body may outlive this test's locals.
    auto release = std::make_shared<Event>(true, false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    {
        Thread t;
        ASSERT_TRUE(t.start([release, finished](Event& stop) {
            release->wait(kInfinite);
            EXPECT_TRUE(stop.isSet());  // its stop event outlives the object
            *finished = true;
        }));
        t.requestStop();
        EXPECT_FALSE(t.join(10));
        t.detach();
        EXPECT_FALSE(t.running());
        // After detach there is nothing left to join, so the answer is true at once although the
        // body still runs.
        EXPECT_TRUE(t.join(0));
    }
    release->set();
    EXPECT_TRUE(eventually([&] { return finished->load(); }));
}

TEST(platformThread, IsSignalledInWaitForAnyWhenItEnds) {
    Thread t;
    Event never(false, false);
    ASSERT_TRUE(t.start([](Event&) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }));
    std::vector<Waitable*> objs{&never, &t};
    EXPECT_EQ(waitForAny(objs, 5000), 1);
    EXPECT_EQ(waitForAny(objs, 0), 1);  // stays signalled
    EXPECT_TRUE(t.join(0));
}

TEST(platformThread, CanBeStartedAgainAfterItEndedAndSurvivesAThrowingBody) {
    Thread t;
    // The exception must end inside the thread: leaving a std::thread's function it would
    // terminate the whole process.
    ASSERT_TRUE(t.start([](Event&) { throw std::runtime_error("boom"); }));
    EXPECT_TRUE(t.join(5000));
    std::atomic<bool> ran{false};
    ASSERT_TRUE(t.start([&](Event& stop) {
        EXPECT_FALSE(stop.isSet());  // a new run starts with a clear stop event
        ran = true;
    }));
    EXPECT_TRUE(t.join(5000));
    EXPECT_TRUE(ran);
}

TEST(platformThread, DestructorStopsAndJoins) {
    std::atomic<bool> stopped{false};
    {
        Thread t;
        ASSERT_TRUE(t.start([&](Event& stop) {
            stop.wait(kInfinite);
            stopped = true;
        }));
    }
    // Read without polling, as the destructor has already signalled the stop and joined the body.
    EXPECT_TRUE(stopped);
}
