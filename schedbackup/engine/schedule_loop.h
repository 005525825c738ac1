// The schedule loop of the unattended backup program: it queues the
// schedules due today, and when the first one's time has passed it asks a
// running console for the unit, connects with the schedule's stored
// profile, runs the job on the backup worker and records the run. The
// program shell runs Run() on a thread of its own (or Begin() and Step()
// itself), shows what the hooks report, and stops it with RequestStop():
// every wait of the loop ends at a stop, and the worker is joined, never
// killed.
#pragma once

#include "schedbackup/engine/backup_run.h"
#include "schedbackup/engine/schedule_file.h"
#include "schedbackup/engine/status_files.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tressavel {

// Results the loop queues for the result messages: +model when the backup
// completed, -model when it failed or the connection failed, kNoProfile
// when the schedule's connection profile was not found.
inline constexpr int kNoProfileResult = -3;

// The backup worker: runs posted work one item at a time on its own thread.
class BackupWorker {
public:
    BackupWorker();
    ~BackupWorker();
    void Post(std::function<void()> work);
    // Drops work not yet started and joins the thread once the running item
    // returns (every wait of an item is bounded by the receive time-out).
    void Stop();
    bool OnWorkerThread() const;

private:
    void Body();
    std::mutex m_mu;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_queue;
    bool m_stop = false;
    std::thread m_thread;
};

struct ScheduleLoopHooks {
    // A result for the result messages (see above).
    std::function<void(int result)> queueResult;
    // A run has connected and starts (schedule name), and it has ended.
    std::function<void(const std::string& scheduleName)> runStarted;
    std::function<void()> runEnded;
    // A message box of a profile that cannot be used (its text).
    std::function<void(const std::string& text)> message;
    // True when another process asked the program to end ("no active
    // schedules"); tested at every pass.
    std::function<bool()> noActiveSchedules;
    // Neither schedule file exists: the program is about to end (the paths
    // it looked for).
    std::function<void(const std::vector<std::string>& paths)> noScheduleFile;
    // Schedule files that are there but cannot be read (their paths; empty
    // when every file reads again). Called when that changes.
    std::function<void(const std::vector<std::string>& paths)> unreadableScheduleFiles;
};

struct ScheduleLoopOptions {
    BackupRunOptions run;
    // The loop checks its list when more than checkSeconds have passed
    // since the previous check, and sleeps sleepMs between passes.
    int checkSeconds = 10;
    uint32_t sleepMs = 10000;
    // The polls of the connection and backup results, and of the console's answer.
    uint32_t resultPollMs = 100;
    uint32_t answerPollMs = 500;
    // Started at logon: without a schedule file the program ends without a
    // notice (it says why on its standard error only).
    bool startedAtLogon = false;
};

class ScheduleLoop {
public:
    enum class Outcome { kContinue, kEndProgram, kStopped };

    ScheduleLoop(SPtr<ZAZEZIZUDIZuro> core, ScheduleLoopOptions options, ScheduleLoopHooks hooks = {});
    ~ScheduleLoop();

    // Writes the program's status block {1, 0, 0, 0, 0} (the program's start).
    bool AnnounceStart();
    // After a start that could not write it: the status lock file and why it
    // cannot be used; empty when the lock was only busy or the start wrote.
    const std::string& StatusLockProblem() const { return m_status.LockProblem(); }
    // Rebuilds the list from both schedule files; false when the program
    // should end (no enabled periodic schedule and nothing queued).
    bool ReadScheduleFiles(bool purgeAll);
    // The thread body: first read, then passes until a stop or the end.
    Outcome Run();
    // The first read (kEndProgram when nothing is left to do).
    Outcome Begin();
    // One pass: the reload rule, then the first node when it is due. Takes
    // now from the clock; does not sleep.
    Outcome Step();
    // Ends Run() and every wait at the next test.
    void RequestStop();
    bool StopRequested() const { return m_stop.load(); }

    // One pass of the abort listener: serves the console's abort request
    // by cancelling the backup; true when it did.
    bool ListenForAbort();
    // The cancel command.
    void CancelBackup();
    // The program is ending (failed items take the cancelled result text).
    void SetExitRequested() { m_run.SetExitRequested(true); }
    // At the program's end: the handshake words of both blocks become 0.
    void ResetStatus();

    bool BackupRunning() const { return m_backupRunning.load(); }
    int CurrentModel() const { return m_currentModel.load(); }
    const ScheduleList& Schedules() const { return m_schedules; }
    BackupRun& Backup() { return m_run; }
    StatusFiles& Status() { return m_status; }
    BackupWorker& Worker() { return m_worker; }

private:
    enum class NodeOutcome { kRan, kRefused, kStopped };
    NodeOutcome RunHead();
    int ConnectByProfile(const std::string& name);
    int WaitFor(std::atomic<int>& result);
    void StoreLastRun(const ScheduleNode& node);
    void SetBackupActive(bool active);
    std::string Text(const std::string& key) const;
    std::time_t Now() const;
    bool Stopping() const;

    SPtr<ZAZEZIZUDIZuro> m_core;
    ScheduleLoopOptions m_options;
    ScheduleLoopHooks m_hooks;
    StatusFiles m_status;
    StatusFiles m_listenStatus;  // the abort listener's own view of the files
    BackupRun m_run;
    ScheduleList m_schedules;
    BackupWorker m_worker;

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connectResult{0};
    std::atomic<int> m_connectState{0};
    std::atomic<int> m_backupResult{0};
    std::atomic<int> m_currentModel{0};
    std::atomic<bool> m_backupRunning{false};
    ScheduledJob m_job;
    std::time_t m_now = 0, m_lastCheck = 0, m_lastReload = 0;
    std::vector<std::string> m_unreadableFiles;
};

}  // namespace tressavel
