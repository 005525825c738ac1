// Behaviour shared between processes: the registry, named mutexes, and
// starting programs.
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sync.h"

#include "test_util.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace platform;
using platform_test::eventually;

namespace {

// The helper program, whose first argument chooses what it does. The build supplies its path.
const std::string kPeer = PLATFORM_PEER;

// The process id and the test's name keep locks of other runs and other tests apart.
std::string uniqueName(const char* what) {
    return std::string(what) + "-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

}  // namespace

TEST(platformTwoProcesses, RegistryUpdatesFromTwoProcessesLoseNothing) {
    std::string dir = platform_test::freshDir("registry");
    platform_test::ScopedEnv env("VP_REGISTRY_DIR", dir);  // inherited by the peers
    constexpr int kEach = 50;
    pid_t a = -1, b = -1;
    // The variable has to be set before this point, since a child gets its environment when it is
    // started.
    ASSERT_TRUE(startProcess(kPeer, {"regincr", std::to_string(kEach)}, &a));
    ASSERT_TRUE(startProcess(kPeer, {"regincr", std::to_string(kEach)}, &b));
    // This process takes part too, through a key it opened itself.
    RegKey k;
    ASSERT_EQ(RegKey::open(RegRoot::CurrentUser, "Software\\Test\\Shared", k, true), RegResult::Ok);
    // Each update reads, adds and writes as one step. With a separate read and write, two
    // processes could both read 7 and both write 8, losing one.
    for (int i = 0; i < kEach; ++i)
        ASSERT_EQ(k.updateDword("counter", [](uint32_t v) { return v + 1; }), RegResult::Ok);
    int codeA = -1, codeB = -1;
    ASSERT_TRUE(waitProcess(a, 60000, &codeA));
    ASSERT_TRUE(waitProcess(b, 60000, &codeB));
    EXPECT_EQ(codeA, 0);
    EXPECT_EQ(codeB, 0);
    // 3 processes times 50 updates give 150. The other spelling of the name finds the same value,
    // so case does not matter.
    EXPECT_EQ(k.getDwordOr("Counter", 0), 3u * kEach);
}

// A read after another process's change gives the new value, whether this
// process read the file just before (a change within the same clock tick)
// or long enough before for its copy to count as settled.
TEST(platformTwoProcesses, RegistryReadsSeeAnotherProcesssChange) {
    std::string dir = platform_test::freshDir("registry");
    platform_test::ScopedEnv env("VP_REGISTRY_DIR", dir);
    RegKey k;
    ASSERT_EQ(RegKey::open(RegRoot::CurrentUser, "Software\\Test\\Shared", k, true), RegResult::Ok);
    ASSERT_EQ(k.setDword("Value", 1), RegResult::Ok);
    // Each round adds one: the value goes from 1 to 5 over four rounds, and both kinds of read
    // take place twice.
    for (bool settle : {true, false, true, false}) {
        const uint32_t before = k.getDwordOr("Value", 0);
        if (settle) {
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
            ASSERT_EQ(k.getDwordOr("Value", 0), before);  // read again, now from a settled file
        }
        // The peer writes before + 1, a value this process has not seen, so a stale copy cannot
        // pass the check below.
        pid_t peer = -1;
        ASSERT_TRUE(startProcess(kPeer, {"regset", std::to_string(before + 1)}, &peer));
        int code = -1;
        ASSERT_TRUE(waitProcess(peer, 60000, &code));
        ASSERT_EQ(code, 0);
        EXPECT_EQ(k.getDwordOr("Value", 0), before + 1) << (settle ? "settled" : "just read");
    }
}

TEST(platformTwoProcesses, NamedMutexKeepsOutAnotherProcessWhileHeld) {
    const std::string name = uniqueName("mutex");
    NamedMutex m(name);
    ASSERT_TRUE(m.lock(1000));
    auto r = runProcess(kPeer, {"trylock", name, "30"}, 10000);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 1);  // could not take it
    m.unlock();
    r = runProcess(kPeer, {"trylock", name, "2000"}, 10000);
    EXPECT_EQ(r.exitCode, 0);  // taken, and released properly before
    // The peer took the lock and ended in between; having unlocked it, it must not leave the
    // abandoned mark.
    ASSERT_TRUE(m.lock(1000));
    EXPECT_FALSE(m.wasAbandoned());
    m.unlock();
}

TEST(platformTwoProcesses, NamedMutexOfAKilledOwnerCountsAsAbandoned) {
    const std::string name = uniqueName("mutex");
    const std::string ready = joinPath(platform_test::freshDir("ready"), "ready");
    pid_t holder = -1;
    ASSERT_TRUE(startProcess(kPeer, {"hold", name, ready}, &holder));
    // A started process does not hold the mutex yet. The ready file tells that the peer has got
    // that far.
    ASSERT_TRUE(eventually([&] { return fileExists(ready); }, 10000));
    NamedMutex m(name);
    EXPECT_FALSE(m.lock(20));
    // SIGKILL cannot be caught, so the peer has no chance to unlock.
    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    int code = 0;
    ASSERT_TRUE(waitProcess(holder, 10000, &code));
    // A death by signal is reported as 128 plus its number, here 128 + 9 = 137, as shells do.
    EXPECT_EQ(code, 128 + SIGKILL);
    EXPECT_FALSE(processAlive(holder));
    ASSERT_TRUE(m.lock(5000));
    // The lock is granted and the mark only tells that its last owner died while holding it.
    EXPECT_TRUE(m.wasAbandoned());
    m.unlock();
    // Released properly this time: the next owner finds it clean.
    auto r = runProcess(kPeer, {"trylock", name, "2000"}, 10000);
    EXPECT_EQ(r.exitCode, 0);
}

TEST(platformProcess, ArgumentsReachTheProgramLiterally) {
    const std::string dir = platform_test::freshDir("proc");
    const std::string out = joinPath(dir, "args");
    const std::string marker = joinPath(dir, "marker");
    // A shell would split, expand or run most of these. The marker file would appear if one of the
    // touch commands were carried out.
    const std::vector<std::string> args = {"two words",
                                           "$(touch " + marker + ")",
                                           "`touch " + marker + "`",
                                           "; touch " + marker,
                                           "| cat",
                                           "*",
                                           "'single' \"double\"",
                                           "",
                                           "back\\slash",
                                           "$HOME",
                                           "\xc3\xa9t\xc3\xa9"};
    // The first two are for the peer itself: its command and the file to write to. The arguments
    // under test follow.
    std::vector<std::string> full = {"args", out};
    full.insert(full.end(), args.begin(), args.end());
    auto r = runProcess(kPeer, full, 10000);
    ASSERT_TRUE(r.started);
    ASSERT_EQ(r.exitCode, 0);
    std::string got;
    ASSERT_TRUE(readTextFile(out, got, 1 << 16));
    std::vector<std::string> seen;
    size_t start = 0;
    // Each argument ends in a NUL, so an empty one is kept: the bytes x, NUL, NUL give "x" and "".
    // Splitting at spaces would lose it and break up "two words".
    for (size_t nul; (nul = got.find('\0', start)) != std::string::npos; start = nul + 1)
        seen.push_back(got.substr(start, nul - start));
    EXPECT_EQ(seen, args);
    EXPECT_FALSE(fileExists(marker));
}

TEST(platformProcess, ReportsExitCodesTimeOutsAndFailureToStart) {
    for (int code : {0, 1, 77}) {
        auto r = runProcess(kPeer, {"exit", std::to_string(code)}, 10000);
        EXPECT_TRUE(r.started);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, code);
    }
    auto t0 = std::chrono::steady_clock::now();
    // The peer would sleep 20 s but gets 100 ms. It is killed, so the result has both timedOut and
    // 137 as its exit code.
    auto slow = runProcess(kPeer, {"sleep", "20000"}, 100);
    EXPECT_TRUE(slow.started);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_EQ(slow.exitCode, 128 + SIGKILL);
    // Well under the 20 s of the sleep, which shows that the call did not wait for the program's
    // own end.
    EXPECT_LT(platform_test::elapsedMs(t0), 10000);

    auto missing = runProcess("/nonexistent/program", {}, 1000);
    // The started flag is what tells a program that could not be run from one that ran and
    // returned an error.
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(startProcess("", {}));
}

TEST(platformProcess, AliveOnlyWhileRunning) {
    EXPECT_TRUE(processAlive(::getpid()));
    // To kill(), 0 and -1 do not name a single process but groups of them, so such ids must be
    // answered without asking the system that way.
    EXPECT_FALSE(processAlive(0));
    EXPECT_FALSE(processAlive(-1));
    pid_t pid = -1;
    ASSERT_TRUE(startProcess(kPeer, {"exit", "0"}, &pid));
    // Ended but not yet reaped: a zombie is not alive.
    EXPECT_TRUE(eventually([&] { return !processAlive(pid); }));
    int code = -1;
    // The exit code is still there, so the checks with processAlive must not have reaped the
    // child.
    EXPECT_TRUE(waitProcess(pid, 5000, &code));
    EXPECT_EQ(code, 0);
}
