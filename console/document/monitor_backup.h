// The backup and restore monitor: the modal window that a backup or restore
// work item runs under. It shows the same counter and texts as the full
// progress window and takes the same requests (total, text, position,
// count, mode); the backup engine drives it with CMonitorBackup::PostCommand.
// While it is closing (the user asked to cancel) it ignores a new total or
// text, so a late update cannot overwrite the cancelling text.
#pragma once

#include "console/document/progress_dialogs.h"

#include <string>

namespace radurad {

class CMonitorBackup : public CFullProgressDlg {
public:
    // Delivers a request (commands 0 and 3 to 8 of the full progress window).
    // Never waits for the window; false when the request is dropped because
    // the monitor is closing.
    bool PostCommand(ProgressRequest& request);
    // Stored before the window exists (done count 0); nothing while closing.
    void SetTotal(uint32_t total);
    void SetText(const std::string& text);
    void OnCancelCommand() override;
    bool Closing() const;

protected:
    void OnInitDialog() override;
    void OnDestroyed() override;

private:
    bool m_closing = false;
};

extern CMonitorBackup g_MonitorBackup;

// The backup engine's scratch copy of a backup: "AuxBackup.bkp" in the
// console's data folder. The monitor's completion guard deletes it.
std::string AuxBackupFilePath();

}  // namespace radurad
