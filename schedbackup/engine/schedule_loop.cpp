/*
 * Runs the schedules of the two unit files unattended, one at a time. Begin fills a list sorted by
 * due time; Step rereads the files when its reload rule asks for it and hands the overdue head to
 * RunHead. Connecting and the backup itself happen on the worker thread, while the loop polls an
 * atomic result in which 0 means none yet, so a result has to be zeroed before its work is posted.
 * The last runs written back to the files keep a schedule from running twice for one due time.
 */
#include "schedbackup/engine/schedule_loop.h"

#include "core/foundation/ostrell.h"
#include "core/protocol/commands.h"
#include "core/transport/transportengine.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/sync.h"
#include "schedbackup/engine/profiles.h"
#include "schedbackup/text/language_start.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

namespace tressavel {

namespace {

constexpr int kReloadSeconds = 3600;

// Holds the schedule-file lock.
class ScheduleFilesLock {
public:
    ScheduleFilesLock() : m_mutex(kScheduleMutexName) { m_mutex.lock(); }
    ~ScheduleFilesLock() { m_mutex.unlock(); }

private:
    platform::NamedMutex m_mutex;
};

// Due times carry zero seconds, so now is cut the same way before they are compared. At 14:30:45
// it becomes 14:30:00, and a 14:30 schedule can still be queued.
std::time_t WithoutSeconds(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::time_t OneYearEarlier(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    tm.tm_year -= 1;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace

// ---------------------------------------------------------------- worker

BackupWorker::BackupWorker() : m_thread([this] { Body(); }) {}

BackupWorker::~BackupWorker() {
    Stop();
}

// Work posted after Stop is dropped silently. A result it was to store stays 0, and WaitFor then
// ends only through the loop's own stop flag.
void BackupWorker::Post(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(m_mu);
    if (m_stop) return;
    m_queue.push_back(std::move(work));
    m_cv.notify_one();
}

void BackupWorker::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mu);
        m_stop = true;
        m_queue.clear();
        m_cv.notify_all();
    }
    // A thread cannot join itself, so a Stop from inside a work item leaves the join to a later
    // call. The joinable test allows repeated calls.
    if (m_thread.joinable() && !OnWorkerThread()) m_thread.join();
}

bool BackupWorker::OnWorkerThread() const {
    return std::this_thread::get_id() == m_thread.get_id();
}

// Already runs during BackupWorker's construction. m_thread is declared last so that the mutex,
// the queue and m_stop exist before this uses them.
void BackupWorker::Body() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock<std::mutex> lock(m_mu);
            m_cv.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop) return;
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // An item that throws is dropped; the worker goes on with the next.
        try {
            // Called with the lock released, so that Post and Stop can get in while an item runs.
            work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tressavel: a backup work item failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "tressavel: a backup work item failed\n");
        }
    }
}

// ---------------------------------------------------------------- loop

ScheduleLoop::ScheduleLoop(SPtr<ZAZEZIZUDIZuro> core, ScheduleLoopOptions options, ScheduleLoopHooks hooks)
    : m_core(core),
      m_options(std::move(options)),
      m_hooks(std::move(hooks)),
      m_status(m_options.run.folder),
      m_listenStatus(m_options.run.folder),
      m_run(core, m_options.run) {}

// Work items use m_job and the result atomics, which are declared after m_worker and so are
// destroyed before it. The join therefore has to happen here, not in the member's own destructor.
ScheduleLoop::~ScheduleLoop() {
    RequestStop();
    m_worker.Stop();
}

std::string ScheduleLoop::Text(const std::string& key) const {
    return m_options.run.text ? m_options.run.text(kGlobalsSection, key) : GetSectionText(kGlobalsSection, key);
}

std::time_t ScheduleLoop::Now() const {
    return m_options.run.clock ? m_options.run.clock() : std::time(nullptr);
}

bool ScheduleLoop::Stopping() const {
    return m_stop.load();
}

void ScheduleLoop::RequestStop() {
    m_stop.store(true);
    // A backup item being received ends at its next packet.
    m_run.Cancel();
}

bool ScheduleLoop::AnnounceStart() {
    return m_status.Start();
}

bool ScheduleLoop::ReadScheduleFiles(bool purgeAll) {
    const std::time_t now = WithoutSeconds(Now());
    // Without purgeAll the overdue nodes must survive here, since the queueing test below would
    // not take them again.
    m_schedules.Purge(purgeAll, now);
    int enabled = 0;
    size_t records = 0;
    bool periodic = false;
    bool anyFile = false;
    std::vector<std::string> lookedFor;
    std::vector<std::string> unreadable;
    {
        // Covers the read and the last-run rewrite of both files, so that no other holder of the
        // lock changes a file in between. It is released before the hooks run.
        ScheduleFilesLock lock;
        const std::pair<const char*, int> files[] = {{kSchedule200File, kModel200Unit},
                                                     {kSchedule50File, kModel50Unit}};
        for (const auto& [file, fileModel] : files) {
            const int model = fileModel;
            const std::string path = m_options.run.folder.Path(file);
            lookedFor.push_back(path);
            const ScheduleFileRead read = ReadScheduleFileChecked(path);
            anyFile = anyFile || read.state != ScheduleFileState::kMissing;
            if (read.state == ScheduleFileState::kUnreadable) unreadable.push_back(path);
            const std::vector<ScheduleRecord>& list = read.records;
            records += list.size();
            std::vector<std::pair<size_t, std::time_t>> queued;
            for (size_t j = 0; j < list.size(); ++j) {
                const ScheduleRecord& r = list[j];
                if (r.enabled != 0) ++enabled;
                const std::optional<std::time_t> due = DueTimeToday(r, now);
                // Tested ahead of the due check: an enabled weekly schedule keeps the program
                // alive on days when it is not due.
                if (r.enabled != 0 && r.repeat >= ScheduleRecord::kDaily && r.repeat <= ScheduleRecord::kYearly)
                    periodic = true;
                if (!due) continue;
                // Already run for this due time.
                if (r.lastRun != 0 && r.lastRun >= *due) continue;
                // A node still queued for this due time (a reload in its
                // minute keeps it) is not queued twice, so it runs once.
                const bool queuedAlready = std::any_of(
                    m_schedules.Nodes().begin(), m_schedules.Nodes().end(),
                    [&](const ScheduleNode& n) { return n.model == model && n.index == j && n.due == *due; });
                // A missed time is not caught up: when the files are read at 15:00, a daily 14:30
                // schedule is left for the next day.
                if (now <= *due && r.enabled != 0 && !queuedAlready) {
                    m_schedules.Insert({r.repeat, *due, r, model, j});
                    // Stores the current minute as the last run. Queued at 09:00 for 14:30, the
                    // record can be queued again after a purge, because 09:00 is before 14:30;
                    // StoreLastRun later writes 14:30, which blocks it.
                    queued.emplace_back(j, now);
                }
            }
            if (!queued.empty()) SetScheduleLastRuns(path, queued);
        }
    }
    // No schedule file at all: nothing has been set up, and the program
    // ends; it says so first, so that it does not end unseen.
    if (!anyFile) {
        if (m_hooks.noScheduleFile) m_hooks.noScheduleFile(lookedFor);
        return false;
    }
    // A file that cannot be read is said (once, until that changes) and the
    // program waits for it to be mended, as for a missing one, rather than
    // ending as if no schedule were set up.
    if (unreadable != m_unreadableFiles) {
        m_unreadableFiles = unreadable;
        if (m_hooks.unreadableScheduleFiles) m_hooks.unreadableScheduleFiles(m_unreadableFiles);
    }
    if (!unreadable.empty()) return true;
    // Without an enabled periodic schedule only a queued node keeps the program going, so it ends
    // once the last once schedule is done.
    return periodic || (records != 0 && enabled != 0 && !m_schedules.IsEmpty());
}

// Stores the due time rather than the clock, which is what the last-run test in ReadScheduleFiles
// compares with. Refused and failed schedules are stored too, so they are not tried again for that
// due time.
void ScheduleLoop::StoreLastRun(const ScheduleNode& node) {
    ScheduleFilesLock lock;
    SetScheduleLastRun(m_options.run.folder.Path(node.model == kModel200Unit ? kSchedule200File : kSchedule50File),
                       node.index, node.due);
}

ScheduleLoop::Outcome ScheduleLoop::Run() {
    Outcome outcome = Begin();
    while (outcome == Outcome::kContinue) {
        outcome = Step();
        if (outcome != Outcome::kContinue) break;
        // Sleeps in short steps so that a stop is seen at once.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.sleepMs);
        while (!Stopping() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(m_options.sleepMs, 50)));
        if (Stopping()) outcome = Outcome::kStopped;
    }
    return outcome;
}

ScheduleLoop::Outcome ScheduleLoop::Begin() {
    m_now = Now();
    // Put a year back so that the first Step passes both the check interval and the hourly test:
    // it reloads at once and keeps overdue nodes.
    m_lastCheck = OneYearEarlier(m_now);
    m_lastReload = m_lastCheck;
    return ReadScheduleFiles(true) ? Outcome::kContinue : Outcome::kEndProgram;
}

ScheduleLoop::Outcome ScheduleLoop::Step() {
    if (Stopping()) return Outcome::kStopped;
    if (m_hooks.noActiveSchedules && m_hooks.noActiveSchedules()) return Outcome::kEndProgram;
    m_now = Now();
    if (m_now - m_lastCheck <= m_options.checkSeconds) return Outcome::kContinue;
    const std::time_t sinceReload = m_now - m_lastReload;
    // The console's request is taken (its word cleared) whatever else asks
    // for the reload, so that it does not ask again at the next check.
    const bool requested = m_status.TakeReloadRequest();
    // An empty list is reread at each check, so a newly added schedule does not wait for the
    // hourly reload.
    if (m_schedules.IsEmpty() || sinceReload >= kReloadSeconds || requested) {
        // An hourly reload keeps the overdue nodes; any other drops them all.
        if (!ReadScheduleFiles(sinceReload < kReloadSeconds)) return Outcome::kEndProgram;
        m_lastReload = m_now;
    }
    // A refused schedule lets the next due one run at once.
    while (!m_schedules.IsEmpty() && m_now > m_schedules.Head().due) {
        const NodeOutcome o = RunHead();
        if (o == NodeOutcome::kStopped) return Outcome::kStopped;
        // A failed connection counts as kRan too, so other overdue nodes wait for the next check.
        // A refused node has already left the list, so the loop comes to an end.
        if (o == NodeOutcome::kRan) break;
    }
    // m_now dates from the start of the pass, so after a backup longer than checkSeconds the next
    // pass checks at once.
    m_lastCheck = m_now;
    return Outcome::kContinue;
}

// Returns 0 only for a stop, so work must report its end with a non-zero value. The result is read
// first: one that is already there wins over a stop.
int ScheduleLoop::WaitFor(std::atomic<int>& result) {
    for (;;) {
        if (int r = result.load(); r != 0) return r;
        if (Stopping()) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(m_options.resultPollMs));
    }
}

void ScheduleLoop::SetBackupActive(bool active) {
    m_status.SetBackupActive(active);
}

// RunHead ignores the return value and waits on m_connectResult, so a path that posts no work has
// to store a failure there itself.
int ScheduleLoop::ConnectByProfile(const std::string& name) {
    const std::optional<ConnectionProfileRecord> profile = FindProfile(m_options.run.folder, name);
    if (!profile) {
        m_connectResult.store(kNoProfileResult);
        return -1;
    }
    SPtr<CTransportEngine> transport = m_core ? m_core->GetTransportEngine() : SPtr<CTransportEngine>();
    if (!transport) {
        m_connectResult.store(-1);
        return 0;
    }
    // Shared with the work item, which uses the params after this method has returned.
    auto connection = std::make_shared<ProfileConnection>();
    const ProfileUse use = BuildConnectRecord(*profile, std::nullopt, *transport, *connection);
    if (use != ProfileUse::kReady) {
        if (use != ProfileUse::kUnknownKind && m_hooks.message)
            m_hooks.message(Text(use == ProfileUse::kNoUsbDevice ? "IDMsgDornleth1" : "IDMsgDornleth2"));
        m_connectResult.store(-1);
        return 0;
    }
    transport->SaveConnectParams(&connection->params);
    m_worker.Post([this, transport, connection] {
        m_connectState.store(2);
        // A connection that throws has failed: the loop waits for a result.
        long rc = -1;
        try {
            rc = transport->Connect(&connection->params);
        } catch (...) {
            rc = -1;
        }
        // The state is set before the result, because the result releases the waiting loop.
        m_connectState.store(rc == 0 ? 1 : 0);
        m_connectResult.store(m_connectState.load() == 1 ? 1 : -1);
    });
    return 1;
}

ScheduleLoop::NodeOutcome ScheduleLoop::RunHead() {
    // A copy, because it is still needed after RemoveHead has destroyed the list's node.
    const ScheduleNode node = m_schedules.Head();
    m_currentModel.store(node.model);
    const int32_t answer = m_status.RequestUnit([this] { return Stopping(); }, m_options.answerPollMs);
    if (Stopping()) return NodeOutcome::kStopped;
    if (answer == kConsoleRefuses) {
        StoreLastRun(node);
        m_schedules.RemoveHead();
        m_status.ClearRefusal();
        return NodeOutcome::kRefused;
    }
    SetQuenbrookESQModel(node.model);
    m_job = node.model == kModel200Unit ? MakeScheduledJob200(node.record) : MakeScheduledJob50(node.record);
    m_run.SetModel(node.model);
    // Has to come before ConnectByProfile, which may store a failure before it returns. Zeroing
    // afterwards would wipe that, and WaitFor would poll until a stop.
    m_connectResult.store(0);
    ConnectByProfile(node.record.profile);
    SetBackupActive(true);
    const int connected = WaitFor(m_connectResult);
    if (connected == 0) {
        SetBackupActive(false);
        return NodeOutcome::kStopped;
    }
    if (connected == 1) {
        if (m_hooks.runStarted) m_hooks.runStarted(node.record.name);
        m_backupRunning.store(true);
        m_run.ResetCancel();
        // The destination folder is made when missing (one level).
        platform::makeDirs(m_job.folder, 0700);
        m_backupResult.store(0);
        m_worker.Post([this] {
            // A job that throws has failed: the loop waits for its result.
            int r = job_result::kFailed;
            try {
                r = m_run.RunScheduledJob(m_job);
            } catch (...) {
                r = job_result::kFailed;
            }
            m_connectResult.store(m_connectState.load() == 1 ? 1 : -1);
            m_backupResult.store(r);
        });
        const int result = WaitFor(m_backupResult);
        // On a stop the node stays in the list and its due time is not recorded as run.
        if (result == 0) {
            m_backupRunning.store(false);
            SetBackupActive(false);
            return NodeOutcome::kStopped;
        }
        StoreLastRun(node);
        m_schedules.RemoveHead();
        // Anything but 1 is a failure: model 2 gives 2 or -2, and neither model's value meets
        // kNoProfileResult, -3.
        if (m_hooks.queueResult) m_hooks.queueResult(result == 1 ? node.model : -node.model);
        m_backupResult.store(0);
        if (SPtr<CTransportEngine> transport = m_core ? m_core->GetTransportEngine() : SPtr<CTransportEngine>())
            transport->Disconnect(1);
        SetBackupActive(false);
        m_connectState.store(0);
        m_backupRunning.store(false);
        if (m_hooks.runEnded) m_hooks.runEnded();
    } else {
        if (connected == kNoProfileResult) {
            if (m_hooks.queueResult) m_hooks.queueResult(kNoProfileResult);
            m_run.SetModel(node.model + 30);
            m_run.SetRunName(node.record.name);
            m_run.WriteJobFailureHistory(m_job, {});
        } else {
            if (m_hooks.queueResult) m_hooks.queueResult(-node.model);
            m_run.SetRunName(node.record.name);
            m_run.WriteJobFailureHistory(m_job, Text("ID_QuenbrookDlg_Error4"));
        }
        StoreLastRun(node);
        m_schedules.RemoveHead();
        m_connectResult.store(0);
        m_currentModel.store(m_run.Model());
    }
    SetBackupActive(false);
    return NodeOutcome::kRan;
}

// Polls through m_listenStatus, so a listener on another thread does not share the loop's m_status
// object.
bool ScheduleLoop::ListenForAbort() {
    if (!m_listenStatus.TakeAbortRequest()) return false;
    CancelBackup();
    return true;
}

// RunHead goes on waiting for the job's own result, then records the run and removes the node as
// after any other.
void ScheduleLoop::CancelBackup() {
    m_run.Cancel();
    m_backupRunning.store(false);
}

void ScheduleLoop::ResetStatus() {
    StatusFiles files(m_options.run.folder);
    files.Reset();
}

}  // namespace tressavel
