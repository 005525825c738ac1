// The status-file handshake between the program and a running console: the
// program's side and the console's side each on a thread of its own, with
// their own view of the files, meeting only through the files and the lock.

#include "schedbackup/engine/status_files.h"

#include "platform/files.h"
#include "platform/sync.h"
#include "tests/schedbackup/engine/engine_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace tressavel {
namespace {

class StatusFilesTest : public ::testing::Test {
protected:
    StatusFilesTest() : folder(enginetest::TestRoot("status_files")), program(folder), console(folder) {}

    // Waits (without a deadline: the test's time-out is the limit) until the
    // program has asked for the unit.
    void AwaitRequest() {
        while (!console.UnitRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    DataFolder folder;
    StatusFiles program;
    ConsoleStatusSide console;
};

TEST_F(StatusFilesTest, WithoutARunningConnectedConsoleTheRunGoesAtOnce) {
    struct Case {
        const char* name;
        bool consoleFile, running, connected;
        int32_t answer;
    };
    const Case cases[] = {
        {"no console file", false, false, false, 0},
        {"console not running", true, false, true, 0},
        {"console running, not connected", true, true, false, 0},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(program.ConsolePath());
        program.Console() = {};
        ASSERT_TRUE(program.Start());
        if (c.consoleFile) ASSERT_TRUE(console.Announce(c.running, c.connected));
        EXPECT_EQ(program.RequestUnit({}, 1), c.answer) << c.name;
        EXPECT_EQ(console.ProgramState().words, (std::array<int32_t, 5>{1, 0, 0, 0, 0})) << c.name << ": not asked";
    }
}

TEST_F(StatusFilesTest, TheConsoleAnswersTheRequest) {
    struct Case {
        const char* name;
        bool refuse;
        int32_t answer;
    };
    for (const Case& c : {Case{"refuses", true, kConsoleRefuses}, Case{"lets the program go", false, -2}}) {
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(console.Announce(true, true));
        std::thread consoleThread([&] {
            AwaitRequest();
            console.Answer(c.refuse);
        });
        const int32_t answer = program.RequestUnit({}, 1);
        consoleThread.join();
        EXPECT_EQ(answer, c.answer) << c.name;
        if (c.refuse) program.ClearRefusal();
        const ConsoleStatusBlock after = console.ConsoleState();
        EXPECT_EQ(after.words[ConsoleStatusBlock::kAnswer], c.refuse ? 0 : -2) << c.name;
        EXPECT_EQ(after.words[ConsoleStatusBlock::kAbort1], 0) << c.name;
        // The program's request words stay set until its end.
        const SchedulerStatusBlock mine = console.ProgramState();
        EXPECT_EQ(mine.words[SchedulerStatusBlock::kRequest1], 1) << c.name;
        EXPECT_EQ(mine.words[SchedulerStatusBlock::kRequest2], 1) << c.name;
    }
}

TEST_F(StatusFilesTest, AConsoleThatLeavesTheUnitWithoutAnsweringLetsTheRunGo) {
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(console.Announce(true, true));
    std::thread consoleThread([&] {
        AwaitRequest();
        console.SetConnected(false);
    });
    EXPECT_EQ(program.RequestUnit({}, 1), 0);
    consoleThread.join();
}

TEST_F(StatusFilesTest, AStopEndsTheWaitForAnAnswer) {
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(console.Announce(true, true));
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        AwaitRequest();
        stop = true;
    });
    EXPECT_EQ(program.RequestUnit([&] { return stop.load(); }, 1), 0);
    stopper.join();
}

TEST_F(StatusFilesTest, AbortAndReloadRequestsAreTakenOnce) {
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(console.Announce(true, true));
    EXPECT_FALSE(program.TakeAbortRequest());
    // Only one half of the abort request: nothing happens.
    program.Lock();
    program.ReadConsole();
    program.Console().words[ConsoleStatusBlock::kAbort1] = 1;
    program.WriteConsole();
    program.Unlock();
    EXPECT_FALSE(program.TakeAbortRequest());
    console.RequestAbort();
    EXPECT_TRUE(program.TakeAbortRequest());
    EXPECT_FALSE(program.TakeAbortRequest());
    const ConsoleStatusBlock after = console.ConsoleState();
    EXPECT_EQ(after.words[ConsoleStatusBlock::kAbort1], 0);
    EXPECT_EQ(after.words[ConsoleStatusBlock::kAbort2], 0);

    EXPECT_FALSE(program.TakeReloadRequest());
    console.RequestReload();
    EXPECT_TRUE(program.TakeReloadRequest());
    EXPECT_EQ(console.ConsoleState().words[ConsoleStatusBlock::kReload], 0);
}

TEST_F(StatusFilesTest, TheProgramsEndLeavesBothBlocksIdle) {
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(console.Announce(true, true));
    std::thread consoleThread([&] {
        AwaitRequest();
        console.Answer(false);
    });
    program.RequestUnit({}, 1);
    consoleThread.join();
    program.SetBackupActive(true);
    console.RequestAbort();
    console.RequestReload();
    program.Reset();
    EXPECT_EQ(console.ProgramState().words, (std::array<int32_t, 5>{0, 0, 0, 0, 0}));
    // The console's own words (running, connected) stay; its requests are gone.
    EXPECT_EQ(console.ConsoleState().words, (std::array<int32_t, 7>{1, 0, 1, 0, 0, 0, 0}));
}

TEST_F(StatusFilesTest, AShortOrMissingFileLeavesTheBlockAsItWas) {
    program.Console().words = {1, 2, 3, 4, 5, 6, 7};
    program.Lock();
    EXPECT_FALSE(program.ReadConsole());
    EXPECT_FALSE(program.WriteConsole()) << "the program never creates the console's file";
    std::filesystem::create_directories(std::filesystem::path(program.ConsolePath()).parent_path());
    ASSERT_TRUE(platform::writeFileAtomic(program.ConsolePath(), std::string_view("\x01\x00\x00", 3)));
    EXPECT_FALSE(program.ReadConsole());
    program.Unlock();
    EXPECT_EQ(program.Console().words, (std::array<int32_t, 7>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(StatusFilesTest, AStartThatCannotHaveTheLockLeavesTheFileAsItWas) {
    ASSERT_TRUE(program.Start());
    program.SetBackupActive(true);
    // Another process holds the lock throughout the start's one wait.
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        platform::NamedMutex other(kStatusMutexName);
        ASSERT_TRUE(other.lock());
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        other.unlock();
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    StatusFiles again(folder);
    EXPECT_FALSE(again.Start());
    release = true;
    holder.join();
    EXPECT_EQ(console.ProgramState().words, (std::array<int32_t, 5>{1, 0, 1, 0, 0}));
}

// The lock file's place taken by what can never be a lock: every call of
// either side is refused at once (even those that would wait for ever for a
// busy lock), names the file and the reason, and changes no file; the lock
// is had again once the place is free.
TEST_F(StatusFilesTest, ALockThatCanNeverBeMadeIsRefusedAtOnceWithTheFileAndTheReason) {
    namespace fs = std::filesystem;
    const std::string lock = platform::NamedMutex(kStatusMutexName).filePath();
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"folder", [&] { fs::create_directories(lock + "/inside"); }, std::strerror(EISDIR)},
        {"dangling link", [&] { fs::create_symlink(lock + ".nowhere", lock); }, std::strerror(ELOOP)},
        {"link loop",
         [&] {
             fs::create_symlink(lock + ".b", lock);
             fs::create_symlink(lock, lock + ".b");
         },
         std::strerror(ELOOP)},
        {"named pipe", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, "not a regular file"},
    };
    // No lock of this name was had in this process yet: the first one opens the file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(lock, ec);
        fs::remove(lock + ".b", ec);
        c.make();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(program.Lock());
        EXPECT_FALSE(program.Start());
        EXPECT_FALSE(program.TakeReloadRequest());
        EXPECT_FALSE(program.TakeAbortRequest());
        program.SetBackupActive(true);
        program.ClearRefusal();
        program.Reset();
        EXPECT_FALSE(console.Announce(true, true));
        console.RequestReload();
        console.SetConnected(true);
        EXPECT_FALSE(console.UnitRequested());
        console.End();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "it waited";
        EXPECT_EQ(program.LockProblem(), lock + ": " + c.reason);
        EXPECT_EQ(console.LockProblem(), lock + ": " + c.reason);
        // Nothing was written without the lock.
        EXPECT_FALSE(fs::exists(program.ConsolePath()));
        EXPECT_FALSE(fs::exists(program.SchedulerPath()));
    }
    std::error_code ec;
    fs::remove_all(lock, ec);
    fs::remove(lock + ".b", ec);
    ASSERT_TRUE(program.Lock());
    EXPECT_EQ(program.LockProblem(), "");
    program.Unlock();
    EXPECT_TRUE(console.Announce(true, true));
    EXPECT_EQ(console.LockProblem(), "");
}

TEST_F(StatusFilesTest, TheConsoleAnswersEachRequestOnceAndForgetsItsAnswerWhenItConnectsAgain) {
    struct Case {
        const char* name;
        bool refuse;
        int32_t answer;
    };
    for (const Case& c : {Case{"refused", true, kConsoleRefuses}, Case{"handed over", false, kConsoleHandsOver}}) {
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(console.Announce(true, true));
        std::thread consoleThread([&] {
            AwaitRequest();
            console.AnswerRequest(c.refuse);
            // Taken: the same request is not seen twice.
            EXPECT_FALSE(console.UnitRequested()) << c.name;
        });
        EXPECT_EQ(program.RequestUnit({}, 1), c.answer) << c.name;
        consoleThread.join();
        if (c.refuse) program.ClearRefusal();
        EXPECT_EQ(console.ProgramState().words, (std::array<int32_t, 5>{1, 0, 0, 0, 0})) << c.name;
        // A new hold of the unit: the next request waits for a new answer.
        console.SetConnected(false);
        console.SetConnected(true);
        EXPECT_EQ(console.ConsoleState().words[ConsoleStatusBlock::kAnswer], 0) << c.name;
    }
    // The console's end: it neither runs nor holds the unit.
    console.End();
    EXPECT_EQ(console.ConsoleState().words, (std::array<int32_t, 7>{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(program.RequestUnit({}, 1), 0);
}

}  // namespace
}  // namespace tressavel
