/*
 * Runs the modal window of a backup or restore and the scope guard that ends such an operation.
 * RunBackupMonitor readies the one shared monitor object and blocks in RunModal, while
 * WaitForMonitor lets another thread wait for the window through the initialised event. When the
 * work leaves its CDocOperationScope, the destructor closes the window. A closing flag under
 * m_lock, raised by a cancel, makes the monitor drop new totals and texts.
 */
#include "console/document/monitor_backup.h"

#include "console/document/raduraddoc.h"
#include "console/document/paths.h"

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
        // Raised before the base handler runs, so updates are already refused while it works; the
        // inner block keeps that handler from running under m_lock.
        std::lock_guard lk(m_lock);
        m_closing = true;
    }
    CFullProgressDlg::OnCancelCommand();
}

bool CMonitorBackup::Closing() const {
    std::lock_guard lk(m_lock);
    return m_closing;
}

void CMonitorBackup::OnInitDialog() {
    {
        std::lock_guard lk(m_lock);
        m_closing = false;
    }
    CFullProgressDlg::OnInitDialog();
}

void CMonitorBackup::OnDestroyed() {
    // The next RunBackupMonitor stores its total and text before OnInitDialog, so a flag left up
    // by a cancelled run would make it drop both.
    std::lock_guard lk(m_lock);
    m_closing = false;
}

CMonitorBackup g_MonitorBackup;

std::string AuxBackupFilePath() {
    return GetDataFilePath("AuxBackup.bkp");
}

// ---------------------------------------------------------------- completion guard

CDocOperationScope::CDocOperationScope(CRaduradDoc& doc, bool fullProgress, bool backupMonitor)
    : m_doc(doc), m_full(fullProgress), m_monitor(!fullProgress && backupMonitor) {
    // fullProgress wins: with both flags true m_monitor is false, and the destructor neither
    // deletes the scratch file nor closes the monitor.
    m_doc.SetOperationState(m_full || m_monitor ? opstate::kFullProgress : opstate::kInfoProgress);
}

CDocOperationScope::~CDocOperationScope() {
    // The state is settled before the window closes: the user-interface
    // thread, back from its runner, sees the document idle at once.
    m_doc.SetOperationState(m_doc.IsConnected() ? opstate::kIdle : opstate::kNotConnected);
    if (m_full) {
        m_doc.CloseFullProgress(m_failed);
    } else if (m_monitor) {
        // Deleted before the window closes, so the runner returns with it gone.
        // A fixed name in our own folder; unlink removes a link, never its target.
        ::unlink(AuxBackupFilePath().c_str());
        m_doc.CloseBackupMonitor(m_failed);
    } else {
        m_doc.CloseInfoProgress(m_failed);
    }
}

// ---------------------------------------------------------------- runner

int CRaduradDoc::RunBackupMonitor(const std::string& text) {
    // Reset first: a signal left from an earlier run would let WaitForMonitor succeed before this
    // window exists.
    g_MonitorBackup.InitialisedEvent().ResetEvent();
    g_MonitorBackup.SetTotal(0);
    g_MonitorBackup.SetText(text);
    std::unique_ptr<ProgressView> view;
    if (m_services.makeMonitorView)
        view = m_services.makeMonitorView();
    else if (m_services.makeProgressView)
        view = m_services.makeProgressView(true);
    // No factory, or one that returned null: nothing is shown, and -1 stands in for the modal
    // result.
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
