#include "console/shell/frame_logic.h"

#include "console/document/main_loop.h"
#include "console/shell/commands.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"

#include "core/foundation/textformat.h"

#include <cstdio>

namespace radurad {

using namespace frame_msg;

std::string ConnectFailureText(const std::string& lastConnectError, long resultCode) {
    if (!lastConnectError.empty()) return lastConnectError;
    // The result codes with a row of their own in the core's error table.
    if (resultCode > 0 && resultCode < 24) {
        char key[32];
        std::snprintf(key, sizeof key, "IDNewMessageErrorTable%02ld", resultCode);
        return T(key);
    }
    if (resultCode == 26) return T("IDNewMessageNoUserLevelAnswer");  // no row of its own
    return "Cannot connect";
}

CMainFrame::CMainFrame(FrameCoreLink& core, FrameUi& ui) : m_core(core), m_ui(ui) {}

const std::map<uint32_t, CMainFrame::Handler>& CMainFrame::table() {
    static const std::map<uint32_t, Handler> t = {
        {kCoreNotification, &CMainFrame::OnCoreNotification},
        {kSuspendNotice, &CMainFrame::OnSuspendNotice},
        {kShowMessage, &CMainFrame::OnShowMessage},
        {kGetActiveDoc, &CMainFrame::OnGetActiveDoc},
        {kGetActiveView, &CMainFrame::OnGetActiveView},
        {kGetCoreObject, &CMainFrame::OnGetCoreObject},
        {kRealtimeTrace, &CMainFrame::OnRealtimeTrace},
        {kScheduledBackupRun, &CMainFrame::OnScheduledRunConnect},
        {kDisconnectRequest, &CMainFrame::OnDisconnectRequest},
        {kToolWindowsClosed, &CMainFrame::OnToolWindowsClosed},
        {kCallOnUiThread, &CMainFrame::OnCallOnUiThread},
        {kAutoConnect, &CMainFrame::OnAutoConnect},
        {kRunBackupSchedule, &CMainFrame::OnRunBackupSchedule},
        {kRunReportSchedule, &CMainFrame::OnRunReportSchedule},
        {kReportData, &CMainFrame::OnReportData},
        {kRestorePassword, &CMainFrame::OnRestorePassword},
        {kBackupHistoryRecord, &CMainFrame::OnBackupHistoryRecord},
        {kConnectProgress, &CMainFrame::OnConnectProgress},
        {kShowYourself, &CMainFrame::OnShowYourself},
        {kTimer, &CMainFrame::OnTimer},
    };
    return t;
}

bool CMainFrame::handles(uint32_t msg) const {
    return table().count(msg) != 0;
}

intptr_t CMainFrame::handle(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    const auto it = table().find(msg);
    if (it == table().end()) return 0;
    return (this->*(it->second))(wparam, lparam);
}

void CMainFrame::SetConnectionState(int32_t state) {
    m_state = state;
    const auto d = ConnectionStateDisplayFor(state);
    if (!d) return;
    m_ui.ShowConnectionState(d->iconId, T(d->paneTextKey), T(d->commandTextKey), d->acceptDroppedFiles);
}

std::string CMainFrame::CallPaneText() {
    FrameDocumentLink* doc = m_ui.ActiveDocument();
    const std::string ext = doc ? doc->CallExtension() : std::string();
    if (ext.empty()) return T("IDMessageMainFrmCpp13");
    return vm::FormatText(T("IDMessageMainFrmCpp14"), {ext});
}

intptr_t CMainFrame::OnCoreNotification(uintptr_t, intptr_t) {
    // One message stands for every code queued until the queue is found
    // empty; at most kCodesPerNotificationMessage are taken here and the
    // core is asked for another message for the rest: a unit that floods
    // the link never keeps the window's other events (a stop signal, a
    // Cancel, the remote control) from their turn.
    for (int taken = 0;; ++taken) {
        if (taken == kCodesPerNotificationMessage) {
            m_core.WakeForWaitingCodes();
            break;
        }
        const int32_t code = m_core.GetNextNotification();
        if (code == core_code::kNone) break;
        FrameDocumentLink* doc = m_ui.ActiveDocument();
        if (code == core_code::kLinkLost) {
            if (m_ui.FullProgressExists()) m_ui.CloseFullProgress(true);
            const bool rebooting = doc && doc->IsRebooting();
            if (!rebooting && m_ui.InfoProgressExists()) m_ui.CloseInfoProgress(true);
            // The status bar and the Connect command say off line before the
            // box tells the user, not only once the tool windows are closed.
            if (!rebooting) SetConnectionState(1);
            // No call outlives the link.
            if (doc && !doc->CallExtension().empty()) {
                doc->ClearCallExtension();
                m_ui.UpdateCallPane(CallPaneText());
            }
            if (doc && !rebooting) {
                // Said once: the failures of the document's work items that
                // the lost link caused, still on their way, are dropped.
                doc->LinkLostReported();
                m_ui.MessageBox(T("IDMsgMainFrm_cpp1"), mb::kOk);
            }
            if (doc) doc->CloseToolWindows();
        } else if (code == core_code::kUnitNotification) {
            uint32_t ap = 0;
            if (m_core.ReceiveNotification(ap) == 0 && ap == kApCallDisconnected) {
                if (m_core.HasPlayRecordEngine()) m_core.OnCallDisconnected();
                if (doc) doc->NotifyCallEnded();
            }
        } else if (code == core_code::kTransferProgress) {
            ProgressNotice n;
            if (m_core.GetPCNotification(n) == 0 && doc) doc->OnPCNotification(n);
        } else if (core_code::isPlayRecord(code)) {
            if (doc) doc->OnPlayRecordNotification(code);
            if (core_code::changesCallState(code)) m_ui.UpdateCallPane(CallPaneText());
        } else if (code == core_code::kTransportDisconnected) {
            // The unit is gone: the trace's reader stops, and nothing is
            // written; the document keeps its real-time trace setting.
            if (doc) doc->StopRealtimeTrace();
        }
        // Every other code is taken from the queue and ignored.
    }
    return 0;
}

intptr_t CMainFrame::OnSuspendNotice(uintptr_t, intptr_t) {
    m_ui.MessageBox(T("IDMsgMainFrm_cpp2"), mb::kOk);
    return 0;
}

bool CMainFrame::IsStaleFailure(const WorkFailureOrigin& origin) {
    if (origin.Gone() || origin.LinkLostReported()) return true;
    // The link went down under a frame that still shows it on line: the
    // lost link's notice is on its way, and its message (with the offer to
    // save what the unit has not taken) tells what this failure would. The
    // unit may have closed the link while the transport still takes it
    // down: the failure is as stale, else it would come before that notice
    // and the notice's box over it.
    if (m_state != 0 || (m_core.IsConnected() && !m_core.LinkClosed())) return false;
    FrameDocumentLink* doc = m_ui.ActiveDocument();
    return doc && !doc->IsRebooting();
}

intptr_t CMainFrame::OnShowMessage(uintptr_t wparam, intptr_t lparam) {
    // A posted text is the frame's to release; the box shows a copy.
    if (static_cast<uint32_t>(lparam) & kPostedTextFlag) {
        const PostedText posted = TakePostedWorkerText(wparam);
        // Already shown: the progress runner took the failure of its item.
        if (!posted.found) return 0;
        // A work item's failure that came too late to tell anything.
        if (posted.failureOf && IsStaleFailure(*posted.failureOf)) return 0;
        return m_ui.MessageBox(posted.text, static_cast<uint32_t>(lparam) & ~kPostedTextFlag);
    }
    const char* text = reinterpret_cast<const char*>(wparam);
    return m_ui.MessageBox(text ? text : "", static_cast<uint32_t>(lparam));
}

intptr_t CMainFrame::OnGetActiveDoc(uintptr_t, intptr_t) {
    FrameDocumentLink* doc = m_ui.ActiveDocument();
    return doc ? doc->Handle() : 0;
}

intptr_t CMainFrame::OnGetActiveView(uintptr_t, intptr_t) {
    return m_ui.ActiveView();
}

intptr_t CMainFrame::OnGetCoreObject(uintptr_t wparam, intptr_t) {
    if (wparam != 0 && wparam != 1) return 0;
    return m_core.ReferencedObject(wparam);
}

intptr_t CMainFrame::OnRealtimeTrace(uintptr_t wparam, intptr_t lparam) {
    FrameDocumentLink* doc = m_ui.ActiveDocument();
    if (!doc) return 0;
    if (wparam == 1) {
        // Texts wait in the trace engine (lparam 0) or come with the message.
        if (lparam)
            doc->OnRealtimeTraceText(reinterpret_cast<const char*>(lparam));
        else
            doc->TakeRealtimeTraceTexts();
    } else if (wparam == 0) {
        doc->StopRealtimeTrace();
        doc->CloseRealtimeTraceWindow();
    }
    return 0;
}

intptr_t CMainFrame::OnDisconnectRequest(uintptr_t wparam, intptr_t) {
    if (!m_core.IsConnected()) return 3;
    // A prompt call still up is hung up before the console leaves the unit.
    if (FrameDocumentLink* doc = m_ui.ActiveDocument()) {
        if (!doc->CallExtension().empty() && m_core.HasPlayRecordEngine()) m_core.SyncDisconnect();
        doc->ClearCallExtension();
        m_ui.UpdateCallPane(CallPaneText());
    }
    const int32_t rc = m_core.Disconnect(static_cast<int32_t>(wparam));
    if (rc == 0) SetConnectionState(1);
    return rc;
}

intptr_t CMainFrame::OnToolWindowsClosed(uintptr_t, intptr_t) {
    SetConnectionState(2);
    SetConnectionState(1);
    m_ui.KeepUnsentEdits();
    if (FrameDocumentLink* doc = m_ui.ActiveDocument()) doc->SetModifiedFlag(false);
    m_ui.CloseAllDocuments();
    m_ui.NewDocument();
    return 0;
}

intptr_t CMainFrame::OnCallOnUiThread(uintptr_t wparam, intptr_t lparam) {
    if (auto* target = reinterpret_cast<UiThreadCall*>(lparam)) target->OpenInEngine(wparam);
    return 0;
}

intptr_t CMainFrame::OnAutoConnect(uintptr_t, intptr_t) {
    m_ui.NewDocument();
    FrameDocumentLink* doc = m_ui.ActiveDocument();
    if (!doc) return 0;
    doc->AutoConnect();
    doc->RunInfoProgress("Connecting to ORV. Please wait...");
    return 0;
}

intptr_t CMainFrame::OnRunBackupSchedule(uintptr_t wparam, intptr_t) {
    if (FrameDocumentLink* doc = m_ui.ActiveDocument()) doc->RunBackupScheduleEntry(wparam);
    return 0;
}

intptr_t CMainFrame::OnRunReportSchedule(uintptr_t wparam, intptr_t) {
    if (FrameDocumentLink* doc = m_ui.ActiveDocument()) doc->PostScheduledReport(wparam);
    return 0;
}

intptr_t CMainFrame::OnReportData(uintptr_t wparam, intptr_t lparam) {
    FrameDocumentLink* doc = m_ui.ActiveDocument();
    if (!doc || !lparam) return 0;
    return doc->GetReportData(wparam, lparam);
}

intptr_t CMainFrame::OnRestorePassword(uintptr_t, intptr_t) {
    const std::optional<std::string> pw = m_ui.AskRestorePassword();
    if (FrameDocumentLink* doc = m_ui.ActiveDocument()) doc->SetRestorePassword(pw);
    return 0;
}

intptr_t CMainFrame::OnBackupHistoryRecord(uintptr_t wparam, intptr_t) {
    if (!m_ui.AppendHistoryRecord(wparam)) m_ui.MessageBox(T("IDMsgMainFrm_cpp3"), mb::kOk);
    return 0;
}

intptr_t CMainFrame::OnConnectProgress(uintptr_t wparam, intptr_t lparam) {
    FrameDocumentLink* doc = m_ui.ActiveDocument();
    if (wparam == 1) {
        if (doc) doc->ClearPageVisited();
        m_ui.CloseInfoProgress(false);
        SetConnectionState(0);
        m_ui.RefreshMenu();
    } else if (wparam == 7) {
        // Cancelled by the user: nothing to report.
        if (doc) doc->ConnectFailed();
        m_ui.CloseInfoProgress(true);
        SetConnectionState(1);
    } else if (wparam == 2 && lparam == kConnectReasonShown) {
        // The document's worker shows the reason itself.
        if (doc) doc->ConnectFailed();
        m_ui.CloseInfoProgress(true);
        SetConnectionState(1);
    } else if (wparam == 2 || wparam == 5) {
        if (doc) doc->ConnectFailed();
        std::string err = ConnectFailureText(m_core.GetLastConnectError(), static_cast<long>(lparam));
        // The frame's connections are the saved automatic one: a refused
        // password is the one it saved, which only the wizard renews.
        if (wparam == 2 && m_core.LastConnectRefusedLogin()) err += "\n\n" + T("IDMsgAutoConnectPassword");
        m_ui.CloseInfoProgress(true);
        SetConnectionState(1);
        m_ui.MessageBox("Error: " + err, mb::kOk);
    }
    return 0;
}

intptr_t CMainFrame::OnShowYourself(uintptr_t, intptr_t) {
    m_ui.Flash();
    return 255;
}

intptr_t CMainFrame::OnTimer(uintptr_t wparam, intptr_t) {
    if (wparam != kBackupMonitorTimerId) return 0;
    if (FrameDocumentLink* doc = m_ui.ActiveDocument()) doc->OnPCNotification(ProgressNotice{6, 0});
    return 0;
}

intptr_t CMainFrame::OnNoHandler(uintptr_t, intptr_t) {
    return 0;
}

intptr_t CMainFrame::OnScheduledRunConnect(uintptr_t, intptr_t) {
    // A scheduled run that finds no unit: the saved connection is made, and
    // the run goes on (1) once it stands; the run's message 1036 ends it.
    if (m_core.IsConnected()) return 1;
    FrameDocumentLink* doc = m_ui.ActiveDocument();
    if (!doc) return 0;
    doc->AutoConnect();
    doc->RunInfoProgress(T("IDWizConFinishPage.Connecting"));
    return m_core.IsConnected() ? 1 : 0;
}

void CMainFrame::OnSuspendQuery(platform::MessageTarget* self) {
    m_core.Disconnect(1);
    SetConnectionState(2);
    if (self) self->post(kSuspendNotice, 0, 0);
}

void CMainFrame::OnShutdownQuery() {
    m_core.Disconnect(1);
    SetConnectionState(2);
}

}  // namespace radurad
