/*
 * A background thread repeatedly compares the two schedule lists with the clock and posts each due
 * entry to the main window. An entry's fired word is set on the first pass that finds it due and
 * cleared on a pass that does not, so a due state lasting many passes yields one post. A started
 * backup also counts as in progress from CheckBackups until EndScheduledBackup, and the list
 * cannot be swapped by an editor during that time. The thread ends by itself once both lists are
 * empty, so Start has to be called again after entries are added.
 */
#include "console/document/schedule_runner.h"

#include "console/common/frame_messages.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace radurad {

namespace {
std::chrono::milliseconds Ms(uint32_t ms) {
    return std::chrono::milliseconds(ms);
}
}  // namespace

// ---------------------------------------------------------------- the lists

std::optional<std::vector<CReportSchedule>> ScheduleLists::CopyReportSchedules(uint32_t waitMs) {
    std::unique_lock lock(m_reportLock, Ms(waitMs));
    if (!lock.owns_lock()) return std::nullopt;
    return m_reports;
}

void ScheduleLists::SetReportSchedules(std::vector<CReportSchedule> list) {
    std::lock_guard lock(m_reportLock);
    m_reports = std::move(list);
}

void ScheduleLists::AddReportSchedule(const CReportSchedule& schedule) {
    std::lock_guard lock(m_reportLock);
    m_reports.push_back(schedule);
}

std::vector<CReportSchedule> ScheduleLists::RenumberReportSchedules() {
    std::lock_guard lock(m_reportLock);
    for (size_t i = 0; i < m_reports.size(); ++i) m_reports[i].id = static_cast<uint32_t>(i);
    return m_reports;
}

// The runner works on a copy of the list, so the entry is found again by id, not by address.
void ScheduleLists::MarkReportScheduleFired(const CReportSchedule& schedule, uint32_t value) {
    std::unique_lock lock(m_reportLock, Ms(kMarkLockMs));
    if (!lock.owns_lock()) return;
    for (auto it = m_reports.rbegin(); it != m_reports.rend(); ++it)
        if (it->id == schedule.id) {
            it->fired = value;
            return;
        }
}

uint64_t ScheduleLists::AddBackupSchedule(CBackupScheduleEntry entry) {
    std::lock_guard lock(m_backupLock);
    // Numbering starts at 1 and only goes up, which leaves 0 free to mean "no entry" in
    // ReplaceBackupSchedulesWhenIdle.
    entry.serial = m_nextSerial++;
    m_backups.push_back(std::move(entry));
    return m_backups.back().serial;
}

void ScheduleLists::ClearBackupSchedules() {
    std::lock_guard lock(m_backupLock);
    m_backups.clear();
}

size_t ScheduleLists::BackupScheduleCount() {
    std::lock_guard lock(m_backupLock);
    return m_backups.size();
}

bool ScheduleLists::WithBackupEntry(uint64_t serial, const std::function<void(CBackupScheduleEntry&)>& fn) {
    std::lock_guard lock(m_backupLock);
    for (CBackupScheduleEntry& e : m_backups)
        if (e.serial == serial) {
            // fn runs with the backup lock held, and that lock is not recursive: fn must not call
            // a method that takes it, nor keep the reference after it returns.
            fn(e);
            return true;
        }
    return false;
}

void ScheduleLists::EndScheduledBackup(uint64_t serial) {
    std::lock_guard lock(m_backupLock);
    for (CBackupScheduleEntry& e : m_backups)
        if (e.serial == serial) e.pending = 0;
    // The count goes down even when the entry has been removed meanwhile; otherwise it would stay
    // above 0 and block every later replacement. It stops at 0.
    if (m_backupsInProgress > 0) --m_backupsInProgress;
}

std::vector<uint64_t> ScheduleLists::PendingBackups() {
    std::lock_guard lock(m_backupLock);
    std::vector<uint64_t> serials;
    for (const CBackupScheduleEntry& e : m_backups)
        if (e.pending) serials.push_back(e.serial);
    return serials;
}

int32_t ScheduleLists::BackupsInProgress() {
    std::lock_guard lock(m_backupLock);
    return m_backupsInProgress;
}

std::vector<uint8_t> ScheduleLists::SaveBackupSchedules() {
    std::lock_guard lock(m_backupLock);
    ScheduleArchiveWriter ar;
    SerializeBackupSchedules(ar, m_backups);
    return ar.Bytes();
}

void ScheduleLists::LoadBackupSchedules(const std::vector<uint8_t>& bytes) {
    ScheduleArchiveReader ar(bytes);
    std::vector<CBackupScheduleEntry> loaded;
    SerializeBackupSchedules(ar, loaded);  // throws before anything is replaced
    std::lock_guard lock(m_backupLock);
    m_backups.clear();
    for (CBackupScheduleEntry& e : loaded) {
        // Fresh numbers keep a message posted for a replaced entry from matching a loaded one.
        e.serial = m_nextSerial++;
        m_backups.push_back(std::move(e));
    }
}

std::vector<CBackupScheduleEntry> ScheduleLists::CopyBackupSchedules() {
    std::lock_guard lock(m_backupLock);
    std::vector<CBackupScheduleEntry> copy = m_backups;
    for (CBackupScheduleEntry& e : copy) e.fired = e.pending = 0;
    return copy;
}

bool ScheduleLists::ReplaceBackupSchedulesWhenIdle(const std::vector<CBackupScheduleEntry>& list) {
    // The list must keep the stored form's limits: it goes through that form
    // (throwing before anything is replaced).
    ScheduleArchiveWriter out;
    SerializeBackupSchedules(out, list);
    ScheduleArchiveReader in(out.Bytes());
    std::vector<CBackupScheduleEntry> loaded;
    SerializeBackupSchedules(in, loaded);
    // The check and the replacement are one step: a pass of the runner comes
    // before both or after both.
    std::lock_guard lock(m_backupLock);
    if (m_backupsInProgress > 0) return false;
    if (m_replaceObserver) m_replaceObserver();
    std::vector<CBackupScheduleEntry> next;
    next.reserve(loaded.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
        // Entries pair by position: loaded[i] is list[i] after the round trip, while the serial is
        // read from the caller's list. With entries 5 and 6 stored, the next number 8 and an
        // incoming list of serials 5 and 0, entry 5 is kept, the second joins as 8 and entry 6
        // drops out.
        const uint64_t serial = list[i].serial;
        auto kept = std::find_if(m_backups.begin(), m_backups.end(),
                                 [serial](const CBackupScheduleEntry& e) { return serial != 0 && e.serial == serial; });
        if (kept != m_backups.end()) {
            next.push_back(*kept);
            continue;
        }
        const uint64_t replaced = list[i].replaces;
        auto old = std::find_if(m_backups.begin(), m_backups.end(), [replaced](const CBackupScheduleEntry& e) {
            return replaced != 0 && e.serial == replaced;
        });
        // An edited entry inherits the mark of the one it replaces, so an edit made while that one
        // is still due does not start a second run. If the new time is not due, the next pass
        // clears the mark.
        if (old != m_backups.end()) loaded[i].fired = old->fired;
        loaded[i].serial = m_nextSerial++;
        next.push_back(std::move(loaded[i]));
    }
    m_backups = std::move(next);
    return true;
}

void ScheduleLists::SetReplaceObserver(std::function<void()> observer) {
    std::lock_guard lock(m_backupLock);
    m_replaceObserver = std::move(observer);
}

bool ScheduleLists::CheckBackups(const ScheduleTime& now, const BackupDueTest& due, std::vector<uint64_t>& started,
                                 bool& empty, uint32_t waitMs) {
    std::unique_lock lock(m_backupLock, Ms(waitMs));
    if (!lock.owns_lock()) return false;
    empty = m_backups.empty();
    for (CBackupScheduleEntry& e : m_backups) {
        // Without a due test no entry counts as due, and all marks are cleared.
        if (due && due(e, now)) {
            if (e.fired == 0) {
                e.fired = 1;
                e.pending = 1;
                ++m_backupsInProgress;
                started.push_back(e.serial);
            }
        } else {
            // Only the mark is cleared; pending stays set, since the run may well outlast the due
            // time.
            e.fired = 0;
        }
    }
    return true;
}

void ScheduleLists::SetBackupDueTest(BackupDueTest due) {
    std::lock_guard lock(m_dueLock);
    m_due = std::move(due);
}

BackupDueTest ScheduleLists::GetBackupDueTest() {
    std::lock_guard lock(m_dueLock);
    // The caller gets a copy, so the test runs without this lock held.
    return m_due;
}

// ---------------------------------------------------------------- the runner

CScheduleRunner::CScheduleRunner(ScheduleLists& lists, platform::MessageTarget* mainWindow, Clock clock,
                                 ScheduleRunnerTiming timing)
    : m_lists(lists), m_mainWindow(mainWindow), m_clock(std::move(clock)), m_timing(timing) {
    if (!m_clock) m_clock = [] { return LocalScheduleTime(std::time(nullptr)); };
}

CScheduleRunner::~CScheduleRunner() {
    Stop();
}

bool CScheduleRunner::Start() {
    if (m_running.load()) return false;
    // A thread that ended by itself is still joinable, and assigning over a joinable std::thread
    // terminates the program.
    if (m_thread.joinable()) m_thread.join();
    {
        std::lock_guard lock(m_stopLock);
        m_stop = false;
    }
    // Set before the thread exists; set afterwards, it could overwrite the false that a quickly
    // ending Main stores.
    m_running.store(true);
    m_thread = std::thread([this] { Main(); });
    return true;
}

void CScheduleRunner::Stop() {
    {
        std::lock_guard lock(m_stopLock);
        // Changed under the lock so that WaitForStop cannot miss the notification between testing
        // the flag and going to sleep.
        m_stop = true;
    }
    m_stopCv.notify_all();
    // The wait lasts until a pass under way is finished. The runner's own thread must not call
    // this, as it cannot join itself.
    if (m_thread.joinable()) m_thread.join();
}

bool CScheduleRunner::WaitForStop(uint32_t ms) {
    std::unique_lock lock(m_stopLock);
    // Returns true at once when the stop was requested before the wait began; false means the full
    // time passed.
    return m_stopCv.wait_for(lock, Ms(ms), [this] { return m_stop; });
}

bool CScheduleRunner::RunPass(const ScheduleTime& now) {
    // Reports: the list is held only to copy it and to change one fired word.
    // A lock that did not come skips the half-pass (the list is not empty).
    const std::optional<std::vector<CReportSchedule>> copy = m_lists.CopyReportSchedules(m_timing.lockWaitMs);
    const std::vector<CReportSchedule> reports = copy.value_or(std::vector<CReportSchedule>{});
    // A missed lock gives an empty vector too, but must not count as an empty list, or the thread
    // would end with schedules still waiting.
    const bool reportsEmpty = copy && reports.empty();
    for (const CReportSchedule& s : reports) {
        if (IsReportScheduleDue(s, now)) {
            if (s.fired != 0) continue;
            auto copy = std::make_unique<CReportSchedule>(s);
            // The pointer is released only after a successful post; with no window or a failed
            // post, the copy is freed here.
            if (m_mainWindow &&
                m_mainWindow->post(frame_msg::kRunReportSchedule, reinterpret_cast<uintptr_t>(copy.get()), 0))
                copy.release();  // the receiver owns it now
            // Marked even when the post failed: the job does not run in this minute.
            m_lists.MarkReportScheduleFired(s, 1);
        } else {
            m_lists.MarkReportScheduleFired(s, 0);
        }
    }
    // Backups: the list is held for the whole half-pass; the posts go after.
    std::vector<uint64_t> started;
    bool backupsEmpty = false;
    if (!m_lists.CheckBackups(now, m_lists.GetBackupDueTest(), started, backupsEmpty, m_timing.lockWaitMs))
        backupsEmpty = false;  // the lock did not come: skipped, not empty
    // CheckBackups has released the lock by now, so a receiver can look up the serial without
    // waiting for this loop.
    for (uint64_t serial : started)
        if (m_mainWindow) m_mainWindow->post(frame_msg::kRunBackupSchedule, static_cast<uintptr_t>(serial), 0);
    return reportsEmpty && backupsEmpty;
}

void CScheduleRunner::Main() {
    for (;;) {
        // With the default timing a pass comes about every 1.3 seconds (1000 ms here, 300 ms after
        // the pass), plus the time the pass takes.
        if (WaitForStop(m_timing.sleepMs)) break;
        const bool empty = RunPass(m_clock());
        if (empty) break;
        if (WaitForStop(m_timing.stopWaitMs)) break;
    }
    m_running.store(false);
}

}  // namespace radurad
