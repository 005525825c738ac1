// The console's backup commands: the manual backup (32815), the restore
// (32814) and the backup history (32813), each a dialog and, for the first
// two, a run of the engine on the document's worker under the monitor.
#pragma once

#include "console/backup/backup_operations.h"

class QWidget;

namespace radurad {

class CRaduradDoc;

// Registers the three commands' handlers with the command table.
void RegisterBackupCommands();

void RunManualBackupCommand(QWidget* parent, CRaduradDoc& doc);
void RunRestoreCommand(QWidget* parent, CRaduradDoc& doc);
void RunBackupHistoryCommand(QWidget* parent);

// A backup run under the monitor and its closing message (the completed and
// cancelled boxes only for a manual run); nothing happens when the folder is
// missing or the user keeps the lines on-line.
BackupRunResult RunBackupWithMonitor(QWidget* parent, CRaduradDoc& doc, BackupRunRequest request, bool manual);

}  // namespace radurad
