// The document's backup and restore runs: each runs its engine as a work
// item on the document's worker thread and reports through a shared
// BackupRunState, which the monitor window shows and whose cancel it
// carries. Also the console's one backup history store, and the helpers
// that the backup and restore dialogs use without a window.
#pragma once

#include "console/backup/backup_engine.h"
#include "console/backup/history.h"
#include "console/backup/item_file.h"
#include "console/backup/restore_engine.h"
#include "console/backup/run_state.h"

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace radurad {

class CRaduradDoc;

// The console's history store ("HistoryBackupDB.txt" in its data folder).
CHistoryDatabase& BackupHistoryStore();

// One run: its state, and its result once the state says finished.
struct BackupRun {
    BackupRunState state;
    BackupRunResult backup;
    RestoreOutcome restore;
    bool started = false;  // the work item was queued
};

struct BackupRunRequest {
    CBackupSelection selection;
    std::string description;
    bool scheduled = false;
    std::string lastStatus;
    std::function<bool(const std::string& path)> confirmOverwrite;
};

// Queues the backup on the document's worker; the run's state finishes when
// it ends (at once when it could not be queued).
std::shared_ptr<BackupRun> StartBackupRun(CRaduradDoc& doc, BackupRunRequest request);
// Queues the restore of the file at path (node: the installed prompt chosen).
std::shared_ptr<BackupRun> StartRestoreRun(CRaduradDoc& doc, const std::string& path, int32_t node,
                                           RestoreEngine::PasswordPrompt password);

// The pauses of the runs, from the settings (section Settings\Backup):
// ReadyDelay (1000 ms), RestoreEndPause (10000 ms), RestoreLastPacketPause
// (1000 ms).
BackupEngineOptions BackupOptionsFromSettings();
RestoreEngineOptions RestoreOptionsFromSettings();

// Mailbox numbers typed as a list ("101, 102 105"); nothing when an entry is
// not a number of 1 to 8 digits or there are more than 1000.
std::optional<std::vector<uint32_t>> ParseMailboxList(const std::string& text);
// The name of a manual run: the translated prefix and the 14 digits of the
// moment the user confirmed it.
std::string ManualRunDescription(std::time_t confirmed);

// The last backup folder (registry value BackupFolder of Settings\Backup).
std::string LastBackupFolder();
void SetLastBackupFolder(const std::string& folder);
// The last export path of the backup history (value RestoreFolder of the
// section SettingsBackup).
std::string LastHistoryExportPath();
void SetLastHistoryExportPath(const std::string& path);

}  // namespace radurad
