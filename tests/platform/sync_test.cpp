/*
 * Checks the waitable objects of the platform layer (events, semaphores, timers, mutexes), alone
 * and mixed in waitForAny and waitForAll, then the atomic counter, critical section, named mutex
 * and clocks. The threaded tests mostly follow one path: helper threads block on an object, the
 * test's own thread signals it, and the outcome comes back through an atomic or after a join. A
 * wait of 0 ms polls the present state, while waits of several seconds are upper limits that a
 * passing run does not use up. Helper threads capture locals by reference, so a join has to come
 * before those locals go out of scope.
 */
#include "platform/sync.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

using namespace platform;
using platform_test::elapsedMs;
using platform_test::eventually;
using Clk = std::chrono::steady_clock;

namespace {

// The vector owns the pointers until the wait returns. The result is passed through unchanged: the
// index of the object that ended the wait, kWaitTimeout or kWaitFailed.
int anyOf(std::initializer_list<Waitable*> objs, uint32_t ms) {
    std::vector<Waitable*> v(objs);
    return waitForAny(v, ms);
}

// Same as anyOf, except that success is 0 here and not an index.
int allOf(std::initializer_list<Waitable*> objs, uint32_t ms) {
    std::vector<Waitable*> v(objs);
    return waitForAll(v, ms);
}

}  // namespace

TEST(platformWaitAny, LowestSignalledIndexWinsAndOnlyItsSignalIsConsumed) {
    // The first argument chooses manual reset and the second the initial state: all three are auto
    // reset, with b and c already set.
    Event a(false, false), b(false, true), c(false, true);
    // Both b (1) and c (2) are set, so the lower index is returned. Only b is reset by it, which
    // leaves c for the next call and nothing for the third.
    EXPECT_EQ(anyOf({&a, &b, &c}, 0), 1);
    EXPECT_FALSE(b.isSet());
    EXPECT_TRUE(c.isSet());
    EXPECT_EQ(anyOf({&a, &b, &c}, 0), 2);
    EXPECT_EQ(anyOf({&a, &b, &c}, 0), kWaitTimeout);
}

TEST(platformWaitAny, TimesOutAfterTheGivenTime) {
    Event a(true, false);
    Semaphore s(0, 1);
    auto t0 = Clk::now();
    EXPECT_EQ(anyOf({&a, &s}, 40), kWaitTimeout);
    // One less than the 40 asked for, because elapsedMs cuts off the fraction: 39.9 ms reads as
    // 39.
    EXPECT_GE(elapsedMs(t0), 39);
}

TEST(platformWaitAny, WakesWhenAnotherThreadSignals) {
    Event a(false, false), b(false, false);
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        b.set();
    });
    // It does not matter whether set() comes before or during this wait, since an auto-reset event
    // keeps its signal until a wait takes it.
    EXPECT_EQ(anyOf({&a, &b}, 5000), 1);
    t.join();
}

TEST(platformWaitAny, RejectsEmptyListsNullEntriesAndDuplicatesInWaitAll) {
    // The event is set, so a wait on it alone would succeed at once: the failures below come from
    // the lists themselves.
    Event a(true, true);
    EXPECT_EQ(waitForAny({}, 0), kWaitFailed);
    EXPECT_EQ(anyOf({&a, nullptr}, 0), kWaitFailed);
    EXPECT_EQ(waitForAll({}, 0), kWaitFailed);
    EXPECT_EQ(allOf({&a, &a}, 0), kWaitFailed);
}

TEST(platformEvent, AutoResetWakesExactlyOneWaiterPerSignal) {
    Event e(false, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (e.wait(10000)) ++woken;
        });
    e.set();
    ASSERT_TRUE(eventually([&] { return woken == 1; }));
    // Gives a second waiter, woken by mistake, the time to show up in the count before it is
    // checked again.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(woken, 1);
    EXPECT_FALSE(e.isSet());
    // An event does not count: each further signal must wait for its waiter.
    for (int i = 2; i <= 4; ++i) {
        e.set();
        EXPECT_TRUE(eventually([&] { return woken == i; }));
    }
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woken, 4);
}

TEST(platformEvent, ManualResetWakesAllAndStaysSetUntilReset) {
    Event e(true, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (e.wait(10000)) ++woken;
        });
    e.set();
    // Nothing resets the event before the joins, so a thread that reaches its wait only after
    // set() still gets through.
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woken, 4);
    EXPECT_TRUE(e.wait(0));
    e.reset();
    EXPECT_FALSE(e.wait(10));
}

TEST(platformSemaphore, CountsAndRefusesToExceedItsMaximum) {
    // Starts at 1 with a maximum of 2.
    Semaphore s(1, 2);
    int32_t prev = -1;
    // 1 + 2 would pass the maximum of 2, so nothing is added, not even the one unit that would
    // fit. The count found is still handed back through prev.
    EXPECT_FALSE(s.release(2, &prev));
    EXPECT_EQ(prev, 1);
    EXPECT_EQ(s.count(), 1);
    EXPECT_FALSE(s.release(0));
    // Takes the count from 1 to 2; prev receives the count before the release. The semaphore is
    // now full, so the next release fails.
    EXPECT_TRUE(s.release(1, &prev));
    EXPECT_EQ(prev, 1);
    EXPECT_FALSE(s.release(1));
    // The two units go one to a direct wait and one to waitForAny, which shows that both draw on
    // the same count. The third wait then finds 0.
    EXPECT_TRUE(s.wait(0));
    EXPECT_EQ(anyOf({&s}, 0), 0);
    EXPECT_FALSE(s.wait(10));
    EXPECT_EQ(s.count(), 0);
}

TEST(platformSemaphore, ReleaseWakesAsManyWaitersAsItsCount) {
    Semaphore s(0, 10);
    std::atomic<int> got{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (s.wait(3000)) ++got;
        });
    // Two units for three waiters: the third stays blocked until the second release. Units are
    // counted, so a thread that begins to wait late still finds one.
    ASSERT_TRUE(s.release(2));
    ASSERT_TRUE(eventually([&] { return got == 2; }));
    ASSERT_TRUE(s.release(1));
    for (auto& t : waiters) t.join();
    EXPECT_EQ(got, 3);
    EXPECT_EQ(s.count(), 0);
}

TEST(platformTimer, FiresOnceAfterItsTimeAndAutoResets) {
    WaitableTimer t(false);
    EXPECT_FALSE(t.wait(0));  // never set
    // Taken before the timer is set, so the measured time cannot come out shorter than the timer's
    // own.
    auto t0 = Clk::now();
    t.setRelative(150);
    EXPECT_FALSE(t.wait(0));
    EXPECT_TRUE(t.wait(5000));
    EXPECT_GE(elapsedMs(t0), 149);
    EXPECT_FALSE(t.wait(20));  // one-shot, consumed
}

TEST(platformTimer, ManualResetStaysSignalledAndCancelStopsIt) {
    WaitableTimer m(true);
    m.setRelative(5);
    EXPECT_TRUE(m.wait(5000));
    EXPECT_TRUE(m.wait(0));
    // Cancel also clears a signal already given: the manual-reset timer was still signalled one
    // line earlier.
    m.cancel();
    EXPECT_FALSE(m.wait(0));

    m.setRelative(20);
    m.cancel();
    // Waits well past the 20 ms of the cancelled setting, so a timer that still fired would be
    // noticed.
    EXPECT_FALSE(m.wait(60));
}

TEST(platformTimer, SettingAgainRestartsIt) {
    WaitableTimer t(false);
    t.setRelative(10);
    t.setRelative(400);
    // If the 10 ms setting were still alive, this wait would succeed. Only the 400 ms one counts,
    // and the next wait sees it.
    EXPECT_FALSE(t.wait(100));
    EXPECT_TRUE(t.wait(5000));
}

TEST(platformTimer, EndsAWaitForAnyAlongsideOtherObjects) {
    Event e(false, false);
    WaitableTimer t(false);
    t.setRelative(20);
    EXPECT_EQ(anyOf({&e, &t}, 5000), 1);
}

TEST(platformMutex, IsRecursiveForItsOwnerAndReleasedAfterTheLastUnlock) {
    Mutex m;
    ASSERT_TRUE(m.lock());
    // A second lock by the owner succeeds even with no time to wait, and raises the number of
    // unlocks needed to two.
    ASSERT_TRUE(m.lock(0));
    // Tries from a new thread, because on this one the lock would just nest. The plain bool is
    // enough: join() puts the write before the read.
    auto tryOther = [&](uint32_t ms) {
        bool got = false;
        std::thread t([&] {
            got = m.lock(ms);
            if (got) m.unlock();
        });
        t.join();
        return got;
    };
    EXPECT_FALSE(tryOther(10));
    m.unlock();
    // One of two locks is given back, so the mutex is still held.
    EXPECT_FALSE(tryOther(10));
    m.unlock();
    EXPECT_TRUE(tryOther(1000));
}

TEST(platformMutex, UnlockByAThreadThatDoesNotOwnItIsIgnored) {
    Mutex m;
    ASSERT_TRUE(m.lock());
    // Joined at once, so the foreign unlock is over before ownership is checked.
    std::thread([&] { m.unlock(); }).join();
    EXPECT_TRUE(m.ownedByCurrentThread());
    m.unlock();
    EXPECT_FALSE(m.ownedByCurrentThread());
}

TEST(platformMutex, WaitForAnyThatReturnsAMutexAcquiresIt) {
    Mutex m;
    Event never(true, false);
    Event release(true, false);
    // 99 marks that the helper's wait has not returned yet.
    std::atomic<int> index{99};
    std::thread t([&] {
        index = anyOf({&never, &m}, 5000);
        // Keeps the mutex until this test has seen its own lock fail. The unlock has to be made by
        // the helper, as only the owner's counts.
        release.wait(5000);
        m.unlock();
    });
    ASSERT_TRUE(eventually([&] { return index != 99; }));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(m.lock(10));
    release.set();
    EXPECT_TRUE(m.lock(5000));
    m.unlock();
    t.join();
}

TEST(platformWaitAll, AcquiresAllAtOnceOrNothing) {
    Event e(false, true);
    Semaphore s(0, 5);
    // The event is set but the semaphore is empty, so the whole wait times out and must leave the
    // event as it was.
    EXPECT_EQ(allOf({&e, &s}, 20), kWaitTimeout);
    EXPECT_TRUE(e.isSet());  // not consumed by the failed wait
    s.release();
    EXPECT_EQ(allOf({&e, &s}, 0), 0);
    EXPECT_FALSE(e.isSet());
    EXPECT_EQ(s.count(), 0);
}

TEST(platformWaitAll, WaitsForAMutexHeldByAnotherThread) {
    Mutex m;
    Event e(true, true);
    Event release(true, false);
    std::atomic<bool> locked{false};
    std::thread t([&] {
        m.lock();
        locked = true;
        release.wait(5000);
        m.unlock();
    });
    // Without this the wait below could take the mutex before the helper does.
    ASSERT_TRUE(eventually([&] { return locked.load(); }));
    EXPECT_EQ(allOf({&e, &m}, 10), kWaitTimeout);
    release.set();
    EXPECT_EQ(allOf({&e, &m}, 5000), 0);
    // A successful wait for all makes this thread the mutex's owner, so it also has to unlock it.
    EXPECT_TRUE(m.ownedByCurrentThread());
    m.unlock();
    t.join();
}

TEST(platformInterlocked, OperationsReturnWhatTheirCallersExpect) {
    InterlockedLong v(5);
    // Increment and decrement return the new value, while exchange and compareExchange return the
    // one found before.
    EXPECT_EQ(v.increment(), 6);
    EXPECT_EQ(v.decrement(), 5);
    EXPECT_EQ(v.exchange(9), 5);
    // The new value comes first, then the one to compare with: 9 is not 7, so 1 is not stored.
    EXPECT_EQ(v.compareExchange(1, 7), 9);  // no match: unchanged
    EXPECT_EQ(v.get(), 9);
    EXPECT_EQ(v.compareExchange(1, 9), 9);  // match: replaced
    EXPECT_EQ(v.get(), 1);

    InterlockedLong counter;
    std::vector<std::thread> ts;
    for (int i = 0; i < 4; ++i)
        ts.emplace_back([&] {
            for (int j = 0; j < 10000; ++j) counter.increment();
        });
    for (auto& t : ts) t.join();
    // 4 threads times 10000 steps; an increment that was not atomic could lose some and end lower.
    EXPECT_EQ(counter.get(), 40000);
}

TEST(platformCriticalSection, IsRecursiveAndExcludesOtherThreads) {
    CriticalSection cs;
    CriticalSectionLock outer(cs);
    {
        CriticalSectionLock inner(cs);
        // Starts as true, so the check passes only if tryEnter really answered false.
        bool other = true;
        std::thread([&] { other = cs.tryEnter(); }).join();
        EXPECT_FALSE(other);
    }
    // The inner lock is gone but the outer one still holds, so this entry nests and needs its own
    // leave().
    EXPECT_TRUE(cs.tryEnter());
    cs.leave();
}

TEST(platformNamedMutex, NamesCannotLeaveTheRuntimeFolder) {
    const std::array<const char*, 6> names = {"../../etc/passwd", "..", ".", "", "Global\\Stop/Now", "a b\n"};
    for (const char* n : names) {
        std::string s = NamedMutex::sanitizeName(n);
        SCOPED_TRACE(n);
        EXPECT_FALSE(s.empty());
        EXPECT_EQ(s.find('/'), std::string::npos);
        EXPECT_NE(s[0], '.');
        NamedMutex m(n);
        auto slash = m.filePath().rfind('/');
        EXPECT_EQ(m.filePath().substr(slash + 1), s + ".lock");
    }
    // Replacing the slash alone would map both names to one file, and two unrelated mutexes would
    // then block each other.
    EXPECT_NE(NamedMutex::sanitizeName("a/b"), NamedMutex::sanitizeName("a_b"));
    EXPECT_EQ(NamedMutex::sanitizeName("Plain-name_1.x"), "Plain-name_1.x");
    // Long names stay within a file name's limit and stay distinct.
    const std::string longA(300, 'a'), longB = longA + "b";
    // 300 characters go in and at most 200 come out. The two names differ only in their last
    // character, so plain cutting would make them equal.
    EXPECT_LE(NamedMutex::sanitizeName(longA).size(), 200u);
    EXPECT_NE(NamedMutex::sanitizeName(longA), NamedMutex::sanitizeName(longB));
}

TEST(platformNamedMutex, ExcludesOtherThreadsAndIsRecursiveForItsOwner) {
    // The process id keeps test runs at the same time from sharing a lock.
    const std::string name = "threads-" + std::to_string(::getpid());
    NamedMutex a(name);
    ASSERT_TRUE(a.lock(1000));
    ASSERT_TRUE(a.lock(0));
    EXPECT_FALSE(a.wasAbandoned());
    auto tryOther = [&](uint32_t ms) {
        bool got = false;
        std::thread t([&] {
            // A second object of the same name, so what excludes it is the name and not a shared
            // object.
            NamedMutex b(name);
            got = b.lock(ms);
            if (got) b.unlock();
        });
        t.join();
        return got;
    };
    EXPECT_FALSE(tryOther(20));
    a.unlock();
    EXPECT_FALSE(tryOther(20));
    a.unlock();
    EXPECT_TRUE(tryOther(1000));
}

TEST(platformClock, ManualClockMovesOnlyWhenTold) {
    ManualClock c;
    auto t0 = c.now();
    EXPECT_EQ(c.now(), t0);
    c.advance(std::chrono::milliseconds(1500));
    EXPECT_EQ(c.now() - t0, std::chrono::milliseconds(1500));
    c.set(t0);
    EXPECT_EQ(c.now(), t0);
    Clock& sys = systemClock();
    // Read before the steady clock, which never goes back, so the later reading cannot be smaller.
    const auto fromClock = sys.now();
    EXPECT_LE(fromClock, Clk::now());
}
