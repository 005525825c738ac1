// A program's end waits until the threads of Qt's global pool are gone from
// the process, not only until their work is done, and waits for no other
// pool's threads.
#include "desktop/pooled_threads.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>

#include <dirent.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// How many threads of this process carry `name`.
int ThreadsNamed(const char* name) {
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/comm";
        FILE* comm = std::fopen(path.c_str(), "re");
        if (!comm) continue;
        char text[32] = {};
        if (std::fgets(text, sizeof text, comm)) {
            text[std::strcspn(text, "\n")] = '\0';
            if (std::strcmp(text, name) == 0) ++count;
        }
        std::fclose(comm);
    }
    closedir(tasks);
    return count;
}

// Holds a pooled thread in its exit (its thread-local objects' destruction,
// which comes after the pool's wait has returned) until released.
struct ExitGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    void Arm() {
        const std::lock_guard<std::mutex> lock(mutex);
        released = false;
    }
    void Release() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
    void Pass() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, 10s, [this] { return released; });
    }
};
ExitGate g_gate;

struct HeldExit {
    ~HeldExit() { g_gate.Pass(); }
};

// The pool's threads end by its own wait, or by the application's end, which
// waits for the pool and deletes it (as in a program); either returns while
// the thread is still in its exit.
TEST(PooledThreadsEnd, WaitsUntilThePoolsThreadsHaveLeftTheProcess) {
    struct Case {
        const char* name;
        bool byTheApplicationsEnd;
    };
    // The application's end comes last: after it the process has no pool.
    for (const Case& c : {Case{"the pool's wait", false}, Case{"the application's end", true}}) {
        SCOPED_TRACE(c.name);
        vpdesktop::PooledThreadsEnd end(200ms);
        g_gate.Arm();
        static int argc = 1;
        static char name[] = "pooled_threads_tests";
        static char* argv[] = {name, nullptr};
        std::unique_ptr<QCoreApplication> app;
        if (c.byTheApplicationsEnd) app = std::make_unique<QCoreApplication>(argc, argv);
        QSemaphore ran;
        QThreadPool::globalInstance()->start([&ran] {
            static thread_local HeldExit held;
            (void)&held;
            ran.release();
        });
        ASSERT_TRUE(ran.tryAcquire(1, 10000));
        ASSERT_EQ(ThreadsNamed(vpdesktop::kPooledThreadName), 1);

        if (c.byTheApplicationsEnd) {
            app.reset();
            ASSERT_EQ(QThreadPool::globalInstance(), nullptr) << "the application's end kept its pool";
        } else {
            ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
        }
        EXPECT_EQ(ThreadsNamed(vpdesktop::kPooledThreadName), 1);
        // The end waits for it, up to its bound.
        EXPECT_FALSE(end.End());

        g_gate.Release();
        EXPECT_TRUE(end.End());
        EXPECT_EQ(ThreadsNamed(vpdesktop::kPooledThreadName), 0);
    }
}

TEST(PooledThreadsEnd, WorkStillRunningEndsTheWaitAtTheBound) {
    vpdesktop::PooledThreadsEnd end(100ms);
    QSemaphore started, finish;
    QThreadPool::globalInstance()->start([&] {
        started.release();
        finish.tryAcquire(1, 10000);
    });
    ASSERT_TRUE(started.tryAcquire(1, 10000));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(end.End());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);

    finish.release();
    EXPECT_TRUE(end.End());
    EXPECT_EQ(ThreadsNamed(vpdesktop::kPooledThreadName), 0);
}

TEST(PooledThreadsEnd, OtherPoolsIdleThreadsAreNotWaitedFor) {
    vpdesktop::PooledThreadsEnd end(5000ms);
    QThreadPool other;
    other.setObjectName(QStringLiteral("other pool"));
    other.setExpiryTimeout(-1);  // its thread stays, idle
    QSemaphore ran;
    other.start([&ran] { ran.release(); });
    QThreadPool::globalInstance()->start([&ran] { ran.release(); });
    ASSERT_TRUE(ran.tryAcquire(2, 10000));

    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(end.End());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 4s);
    EXPECT_EQ(ThreadsNamed(vpdesktop::kPooledThreadName), 0);
    EXPECT_EQ(ThreadsNamed("other pool"), 1);

    // The other pool's own wait also returns while its thread still runs its
    // exit: the process's leak check at its end must not meet that thread
    // half-way through freeing its thread data.
    other.waitForDone();
    const auto bound = std::chrono::steady_clock::now() + 10s;
    while (ThreadsNamed("other pool") > 0 && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(2ms);
    EXPECT_EQ(ThreadsNamed("other pool"), 0);
}

}  // namespace
