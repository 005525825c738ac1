// The console's backup commands: the manual backup (32815), the restore
// (32814), the backup history (32813) and the backup schedules (32916), each a dialog and, for the first
// two, a run of the engine on the document's worker under the monitor.
#pragma once

#include "console/backup/backup_operations.h"
#include "console/backup/restore_item_tree.h"

class QWidget;

namespace radurad {

class CRaduradDoc;

// The command that opens the backup schedule wizard.
constexpr uint32_t kBackupScheduleCommand = 32916;

// Registers the three commands' handlers with the command table.
void RegisterBackupCommands();

void RunManualBackupCommand(QWidget* parent, CRaduradDoc& doc);
// The restore dialog; each OK restores one item while the dialog stays open.
void RunRestoreCommand(QWidget* parent, CRaduradDoc& doc);
// One restore: the file checked against the item chosen, the lines taken
// off-line, the item sent under the monitor, the administration table read
// again when it changed, and the closing message.
void RunRestore(QWidget* parent, CRaduradDoc& doc, const RestoreRequest& request);
void RunBackupHistoryCommand(QWidget* parent);
// The backup schedule wizard (32916) on the document's schedules; true when
// it ended with Finish.
bool RunBackupScheduleCommand(QWidget* parent, CRaduradDoc& doc);
// The document's wizard selection, which the wizard's pages fill.
CBackupSelection& WizardSelection(CRaduradDoc& doc);
// A backup schedule that the document's runner found due (message 1127): the
// user is asked, the backup runs under the monitor, and the entry keeps the
// result, the time taken and its next run. Runs that come due meanwhile wait
// for the one under way. The user is asked until one Yes; the entries pending
// then and those arriving during the runs are taken without a question.
void RunScheduledBackup(CRaduradDoc& doc, uint64_t serial);

// A backup run under the monitor and its closing message (the completed and
// cancelled boxes only for a manual run); nothing happens when the folder is
// missing or the user keeps the lines on-line.
BackupRunResult RunBackupWithMonitor(QWidget* parent, CRaduradDoc& doc, BackupRunRequest request, bool manual);

}  // namespace radurad
