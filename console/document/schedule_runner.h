// The schedule runner: one thread per document that watches the document's
// report and backup schedules and hands each one that is due to the main
// window once per matching minute. It never talks to the unit.
//
// A due report schedule goes to the main window as message 1128 with a heap
// copy that the receiver owns. A due backup schedule goes as message 1127
// with the entry's serial number (not its address): the backup run finds the
// entry by that number under the backup lock, so an entry the user has
// removed meanwhile is simply not found.
#pragma once

#include "console/document/schedules.h"
#include "platform/messages.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace radurad {

// True when a backup schedule entry is due at now (the backup subsystem's test).
using BackupDueTest = std::function<bool(const CBackupScheduleEntry&, const ScheduleTime& now)>;

// The document's two schedule lists with their locks.
class ScheduleLists {
public:
    // Every wait for a list's lock is bounded.
    static constexpr uint32_t kReportLockMs = 65535;
    static constexpr uint32_t kMarkLockMs = 65635;

    // ---- reports
    // A copy of the list; nothing when the lock did not come in time.
    std::optional<std::vector<CReportSchedule>> CopyReportSchedules(uint32_t waitMs = kReportLockMs);
    void SetReportSchedules(std::vector<CReportSchedule> list);
    void AddReportSchedule(const CReportSchedule& schedule);
    // Numbers the schedules' ids by their positions; the numbered list.
    std::vector<CReportSchedule> RenumberReportSchedules();
    // Sets the fired word of the last schedule with the given one's id;
    // nothing when none has it (or the lock did not come).
    void MarkReportScheduleFired(const CReportSchedule& schedule, uint32_t value);

    // ---- backups
    // Adds an entry; its serial number.
    uint64_t AddBackupSchedule(CBackupScheduleEntry entry);
    void ClearBackupSchedules();
    size_t BackupScheduleCount();
    // Runs fn on the entry with this serial number under the lock; false
    // when there is none.
    bool WithBackupEntry(uint64_t serial, const std::function<void(CBackupScheduleEntry&)>& fn);
    // The end of a backup run the runner started: the entry is no longer
    // pending and the count of runs in progress goes down.
    void EndScheduledBackup(uint64_t serial);
    int32_t BackupsInProgress();
    // The serial numbers of the entries the runner has started and whose
    // runs have not ended, in list order.
    std::vector<uint64_t> PendingBackups();
    // The stored form of the list; loading replaces the list only when the
    // whole file could be read (ScheduleFileError otherwise).
    std::vector<uint8_t> SaveBackupSchedules();
    void LoadBackupSchedules(const std::vector<uint8_t>& bytes);
    // A copy of the list with the entries' serial numbers, without the
    // runner's marks (for an editor's working list).
    std::vector<CBackupScheduleEntry> CopyBackupSchedules();
    // An editor's list replaces the document's in one step under the lock,
    // unless a scheduled run is posted or under way (false: nothing changes).
    // An entry whose serial number names an entry of the list is unchanged:
    // that entry stays as it stands (the runner's mark of the minute, its
    // last result and next run); the others join with new numbers. Throws
    // ScheduleFileError, changing nothing, when the list does not keep the
    // stored form's limits.
    bool ReplaceBackupSchedulesWhenIdle(const std::vector<CBackupScheduleEntry>& list);
    // Called under the lock once the list was found idle, before it is
    // replaced (tests).
    void SetReplaceObserver(std::function<void()> observer);

    // The runner's half-passes (false when the lock did not come in time).
    // Backups: each due entry is marked and its serial collected; `empty`
    // tells whether the list was empty.
    bool CheckBackups(const ScheduleTime& now, const BackupDueTest& due, std::vector<uint64_t>& started, bool& empty,
                      uint32_t waitMs);

    void SetBackupDueTest(BackupDueTest due);
    BackupDueTest GetBackupDueTest();

    // The backup schedule wizard's choices, kept between its runs for as
    // long as the document lives (user-interface thread only).
    CBackupSelection& WizardSelection() { return m_wizardSelection; }

private:
    std::timed_mutex m_reportLock;
    std::vector<CReportSchedule> m_reports;
    std::timed_mutex m_backupLock;
    std::vector<CBackupScheduleEntry> m_backups;
    int32_t m_backupsInProgress = 0;
    uint64_t m_nextSerial = 1;
    std::function<void()> m_replaceObserver;
    std::mutex m_dueLock;
    BackupDueTest m_due;
    CBackupSelection m_wizardSelection;
};

struct ScheduleRunnerTiming {
    uint32_t sleepMs = 1000;    // before each pass
    uint32_t stopWaitMs = 300;  // the wait for the stop request after each pass
    uint32_t lockWaitMs = 65535;
};

class CScheduleRunner {
public:
    using Clock = std::function<ScheduleTime()>;

    // mainWindow receives 1127 and 1128; clock gives the local time (the
    // real one when empty).
    CScheduleRunner(ScheduleLists& lists, platform::MessageTarget* mainWindow, Clock clock = {},
                    ScheduleRunnerTiming timing = {});
    ~CScheduleRunner();
    CScheduleRunner(const CScheduleRunner&) = delete;
    CScheduleRunner& operator=(const CScheduleRunner&) = delete;

    // Starts the thread unless it runs; false when it already ran.
    bool Start();
    // Asks the thread to end and waits for it.
    void Stop();
    bool Running() const { return m_running.load(); }

    // One pass at now; true when both lists were empty.
    bool RunPass(const ScheduleTime& now);

private:
    void Main();
    bool WaitForStop(uint32_t ms);

    ScheduleLists& m_lists;
    platform::MessageTarget* m_mainWindow;
    Clock m_clock;
    ScheduleRunnerTiming m_timing;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::mutex m_stopLock;
    std::condition_variable m_stopCv;
    bool m_stop = false;
};

}  // namespace radurad
