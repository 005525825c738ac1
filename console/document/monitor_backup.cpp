#include "console/document/monitor_backup.h"

#include "console/document/raduraddoc.h"
#include "console/shell/paths.h"

#include <unistd.h>

namespace radurad {

// ---------------------------------------------------------------- monitor

bool CMonitorBackup::PostCommand(ProgressRequest& request) {
    if (request.command == progress_cmd::kSetTotal && Closing()) return false;
    return PostProgressCommand(request);
}

void CMonitorBackup::SetTotal(uint32_t total) {
    ProgressRequest r{progress_cmd::kSetTotal, total};
    PostCommand(r);
}

void CMonitorBackup::SetText(const std::string& text) {
    if (!Closing()) PostProgressText(text);
}

void CMonitorBackup::OnCancelCommand() {
    {
        std::lock_guard lk(lock_);
        closing_ = true;
    }
    CFullProgressDlg::OnCancelCommand();
}

bool CMonitorBackup::Closing() const {
    std::lock_guard lk(lock_);
    return closing_;
}

void CMonitorBackup::OnInitDialog() {
    {
        std::lock_guard lk(lock_);
        closing_ = false;
    }
    CFullProgressDlg::OnInitDialog();
}

void CMonitorBackup::OnDestroyed() {
    std::lock_guard lk(lock_);
    closing_ = false;
}

CMonitorBackup g_MonitorBackup;

std::string AuxBackupFilePath() {
    return GetDataFilePath("AuxBackup.bkp");
}

// ---------------------------------------------------------------- completion guard

CDocOperationScope::CDocOperationScope(CRaduradDoc& doc, bool fullProgress, bool backupMonitor)
    : doc_(doc), full_(fullProgress), monitor_(!fullProgress && backupMonitor) {
    doc_.SetOperationState(full_ || monitor_ ? opstate::kFullProgress : opstate::kInfoProgress);
}

CDocOperationScope::~CDocOperationScope() {
    // The state is settled before the window closes: the user-interface
    // thread, back from its runner, sees the document idle at once.
    doc_.SetOperationState(doc_.IsConnected() ? opstate::kIdle : opstate::kNotConnected);
    if (full_) {
        doc_.CloseFullProgress(failed_);
    } else if (monitor_) {
        // Deleted before the window closes, so the runner returns with it gone.
        // A fixed name in our own folder; unlink removes a link, never its target.
        ::unlink(AuxBackupFilePath().c_str());
        doc_.CloseBackupMonitor(failed_);
    } else {
        doc_.CloseInfoProgress(failed_);
    }
}

// ---------------------------------------------------------------- runner

int CRaduradDoc::RunBackupMonitor(const std::string& text) {
    g_MonitorBackup.InitialisedEvent().ResetEvent();
    g_MonitorBackup.SetTotal(0);
    g_MonitorBackup.SetText(text);
    std::unique_ptr<ProgressView> view;
    if (services_.makeMonitorView)
        view = services_.makeMonitorView();
    else if (services_.makeProgressView)
        view = services_.makeProgressView(true);
    if (!view) return -1;
    return g_MonitorBackup.RunModal(*view);
}

void CRaduradDoc::CloseBackupMonitor(bool cancel) {
    g_MonitorBackup.CloseByCode(cancel);
}

bool CRaduradDoc::WaitForMonitor(uint32_t ms) {
    return g_MonitorBackup.InitialisedEvent().WaitForObject(ms);
}

}  // namespace radurad
