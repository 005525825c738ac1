// The two status files through which the unattended backup program and a
// running console agree on who talks to the unit: the console's block
// (7 words) and the program's block (5 words), little-endian int32 from byte
// 0, each read and written only under the shared status lock. Every change
// reads the block from its file, changes words and writes it back (to a
// temporary name, renamed into place), so words the other side wrote
// meanwhile are kept.
//
// Waits are cooperative: every wait loop ends when its stop test says so,
// and lock waits are made in bounded steps so a stop is seen between them.
#pragma once

#include "schedbackup/engine/data_paths.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class NamedMutex;
}

namespace tressavel {

struct ConsoleStatusBlock {
    static constexpr size_t kWords = 7;
    enum Word { kRunning = 0, kAbort1 = 1, kConnected = 2, kUnused = 3, kAnswer = 4, kAbort2 = 5, kReload = 6 };
    std::array<int32_t, kWords> words{};
};

struct SchedulerStatusBlock {
    static constexpr size_t kWords = 5;
    enum Word { kRunning = 0, kRequest1 = 1, kBackupActive = 2, kRequest2 = 3, kUnused = 4 };
    std::array<int32_t, kWords> words{};
};

// The console's answers to a request for the unit.
inline constexpr int32_t kConsoleRefuses = -1;
inline constexpr int32_t kConsoleHandsOver = -2;

// The files and the lock, and the blocks as last read.
class StatusFiles {
public:
    using StopTest = std::function<bool()>;

    explicit StatusFiles(const DataFolder& folder);
    ~StatusFiles();

    // Acquires the status lock in waits of 2000 ms until it is held or the
    // stop test says stop (false then). A lock file that cannot be made (a
    // folder, a link, a pipe or another user's file in its place) is refused
    // at once: false, and LockProblem() names the file and the reason.
    bool Lock(const StopTest& stop = {});
    void Unlock();
    // "<lock file>: <reason>" after a lock refused so; empty otherwise.
    const std::string& LockProblem() const { return m_lockProblem; }

    // Under the lock. A file that cannot be read leaves the block as it was;
    // a write that fails is lost (both silently, as the other side may not
    // run at all).
    bool ReadConsole();
    bool WriteConsole();
    bool ReadScheduler();
    bool WriteScheduler();

    ConsoleStatusBlock& Console() { return m_console; }
    SchedulerStatusBlock& Scheduler() { return m_scheduler; }
    const std::string& ConsolePath() const { return m_consolePath; }
    const std::string& SchedulerPath() const { return m_schedulerPath; }

    // ---- the program's side

    // At start: the program's block becomes {1, 0, 0, 0, 0}. Waits 2000 ms
    // for the lock at most; false (the file unchanged) when it is not had.
    bool Start();
    // Asks a running, connected console for the unit and waits for its
    // answer (sleeping pollMs between reads). The answer is the console's
    // word 4: kConsoleRefuses refuses; any other value lets the run go.
    // A stop ends the wait with the answer 0.
    int32_t RequestUnit(const StopTest& stop, uint32_t pollMs = 500);
    // After a refusal: the console's words 1 and 4 become 0.
    void ClearRefusal();
    // The program's word 2.
    void SetBackupActive(bool active);
    // When the console asked for a reload (word 6 = 1), clears the request;
    // true when there was one.
    bool TakeReloadRequest();
    // The reload word as last read.
    bool ReloadRequested() const { return m_console.words[ConsoleStatusBlock::kReload] == 1; }
    // One pass of the abort listener: when the console's words 1 and 5 are
    // both 1, clears them and returns true (the caller cancels the backup).
    bool TakeAbortRequest();
    // At the program's end: the program's words 0 to 3 and the console's
    // words 1, 4, 5 and 6 become 0.
    void Reset(const StopTest& stop = {});

private:
    bool Read(const std::string& path, int32_t* words, size_t count);
    bool Write(const std::string& path, const int32_t* words, size_t count);

    std::unique_ptr<platform::NamedMutex> m_mutex;
    std::string m_consolePath, m_schedulerPath;
    ConsoleStatusBlock m_console;
    SchedulerStatusBlock m_scheduler;
    std::string m_lockProblem;
};

// The console's side: each call takes the status lock for one
// read-change-write of the console's block.
class ConsoleStatusSide {
public:
    explicit ConsoleStatusSide(const DataFolder& folder);
    // Creates or rewrites the console's block: running and connected flags,
    // every request word 0. False when it cannot (LockProblem() says why
    // when the lock is the cause).
    bool Announce(bool running, bool connected);
    // Connected: also forgets an answer given to an earlier request.
    void SetConnected(bool connected);
    // The console ends: its running and connected words become 0.
    void End();
    // The program asks for the unit (its words 1 and 3 are 1).
    bool UnitRequested();
    // Answers a request: refuse (-1) or let the program go (-2).
    void Answer(bool refuse);
    // Answers and takes the request (the program's words 1 and 3 become 0),
    // so that one request is answered once.
    void AnswerRequest(bool refuse);
    // Asks the program to abort its running backup / reload its schedules.
    void RequestAbort();
    void RequestReload();
    // The program's block as it stands now.
    SchedulerStatusBlock ProgramState();
    ConsoleStatusBlock ConsoleState();
    // Why the status lock cannot be had (every call then changes nothing).
    const std::string& LockProblem() const { return m_files.LockProblem(); }

private:
    StatusFiles m_files;
};

}  // namespace tressavel
