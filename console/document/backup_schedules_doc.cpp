// The document's backup schedules: their file, the due test the runner
// uses, and the hand-over of a due schedule to the backup area.

#include "console/document/raduraddoc.h"

#include "console/document/main_loop.h"

#include "console/document/paths.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <mutex>

namespace radurad {

namespace {

std::mutex g_backupRunnerLock;
CRaduradDoc::BackupScheduleRunner& BackupRunner() {
    static CRaduradDoc::BackupScheduleRunner runner;
    return runner;
}

// A schedule file is small; anything larger is not one.
constexpr size_t kMaxBackupScheduleFile = 64u << 20;

}  // namespace

std::string CRaduradDoc::BackupSchedulesPath() {
    return GetDataFilePath("Backup/BackupSchedules.bkp");
}

bool CRaduradDoc::LoadBackupSchedules() {
    m_backupSchedulesKept = false;
    const std::string path = BackupSchedulesPath();
    // What a save killed in an earlier session left beside the file goes.
    platform::removeStaleTemporaries(path);
    // Anything at the path counts, a dangling or looping link too: it is a
    // file that cannot be read, not a missing one.
    if (!platform::pathTaken(path)) return true;
    std::vector<uint8_t> bytes;
    if (!platform::readFile(path, bytes, kMaxBackupScheduleFile)) {
        // As the report schedules: a file that cannot be read (no
        // permission, not a file, too large) is never written over. It is
        // set aside, or, when even that fails, left in place and the
        // schedules of this session are not saved.
        const std::string reason = platform::readFailureText(errno);
        const std::string aside = platform::setAside(path);
        if (aside.empty()) {
            m_backupSchedulesKept = true;
            ShowBox(text::FormatTranslatedText("IDMsgBackupSchedulesKept", {" (" + reason + ")", path}));
        } else {
            ShowBox(text::FormatTranslatedText("IDMsgBackupSchedulesUnreadable", {reason, aside}));
        }
        return false;
    }
    try {
        m_schedules->LoadBackupSchedules(bytes);
    } catch (const ScheduleFileError&) {
        // The file stays as it is, for the user to keep or replace: this
        // session's schedules are not saved over it.
        m_backupSchedulesKept = true;
        ShowBox(text::GetTranslatedText("IDMsgBackupSchedulesDamaged") + "\n" + path);
        return false;
    }
    return true;
}

bool CRaduradDoc::SaveBackupSchedules() {
    if (m_backupSchedulesKept) return false;
    const std::string path = BackupSchedulesPath();
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!platform::makeDirs(folder)) {
        ShowBox(text::GetTranslatedText("IDMsgRaduradDoc_cpp51"));
        return false;
    }
    const std::vector<uint8_t> bytes = m_schedules->SaveBackupSchedules();
    return platform::writeFileAtomic(path, std::span<const uint8_t>(bytes), 0600);
}

void CRaduradDoc::StartSchedules() {
    m_schedules->SetBackupDueTest(IsBackupEntryDue);
    LoadReportSchedules();
    LoadBackupSchedules();
    StartScheduler();
}

void CRaduradDoc::SetBackupScheduleRunner(BackupScheduleRunner runner) {
    std::lock_guard<std::mutex> lock(g_backupRunnerLock);
    BackupRunner() = std::move(runner);
}

void CRaduradDoc::RunBackupScheduleEntry(uintptr_t serial) {
    const std::weak_ptr<int> alive = m_alive;
    const uint64_t entry = static_cast<uint64_t>(serial);
    if (QueueMainLoopJob([this, alive, entry] {
            if (alive.lock()) RunBackupScheduleEntryNow(entry);
        }))
        return;
    RunBackupScheduleEntryNow(entry);
}

void CRaduradDoc::RunBackupScheduleEntryNow(uint64_t serial) {
    BackupScheduleRunner runner;
    {
        std::lock_guard<std::mutex> lock(g_backupRunnerLock);
        runner = BackupRunner();
    }
    if (runner)
        runner(*this, static_cast<uint64_t>(serial));
    else
        m_schedules->EndScheduledBackup(static_cast<uint64_t>(serial));
}

}  // namespace radurad
