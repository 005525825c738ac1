// The main frame's service side without a window: the connection state and
// its display, the drain of the core's notification queue, and the table of
// numbered messages that workers, the core and other programs send or post
// to the frame. Every handler runs on the user-interface thread; the Qt
// window forwards the messages it receives to CMainFrame::handle.
//
// The frame reaches everything outside itself through three small
// interfaces (the document's, FrameDocumentLink, is declared with the
// document in console/document/document_link.h). Services of subsystems that
// come later keep the defaults (nothing happens, 0 is answered) until those
// subsystems override them.
#pragma once

#include "console/document/document_link.h"
#include "platform/messages.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace radurad {

class WorkFailureOrigin;

// What the frame uses of the core object and its engines.
// What the user reads when a connection fails: the core's reason when it
// gave one, else the text of its result code, else the generic text.
std::string ConnectFailureText(const std::string& lastConnectError, long resultCode);

class FrameCoreLink {
public:
    virtual ~FrameCoreLink() = default;
    virtual bool Exists() { return false; }
    // The oldest queued client notification code, -1 when none.
    virtual int32_t GetNextNotification() { return -1; }
    // The frame stopped taking codes with some still queued: one more
    // message 1025 is to come for them.
    virtual void WakeForWaitingCodes() {}
    // 0 and the AP code of the next queued unit notification (released after use).
    virtual int32_t ReceiveNotification(uint32_t& apCode) { return -1; }
    // 0 and the next transfer-progress notification.
    virtual int32_t GetPCNotification(ProgressNotice& out) { return -1; }
    virtual bool HasPlayRecordEngine() { return false; }
    virtual void OnCallDisconnected() {}
    virtual void SyncDisconnect() {}
    virtual bool IsConnected() { return false; }
    // The unit closed the link (or stopped answering): the transport may not
    // have noticed yet, but the lost link's notice is on its way.
    virtual bool LinkClosed() { return false; }
    virtual int32_t Disconnect(int32_t tellUnit) { return 3; }
    // 1033: 0 the core object, 1 its utility engine, each with one more
    // reference that the sender releases; 0 for anything else.
    virtual intptr_t ReferencedObject(uintptr_t which) { return 0; }
    virtual std::string GetLastConnectError() { return {}; }
    // The last connection start failed on the unit's refusal of the password.
    virtual bool LastConnectRefusedLogin() { return false; }
};

// What the frame uses of its window and of the application.
class FrameUi {
public:
    virtual ~FrameUi() = default;
    // A message box (text, type as in radurad::mb); its answer.
    virtual int MessageBox(const std::string& text, uint32_t type) = 0;
    virtual void ShowConnectionState(int iconId, const std::string& paneText, const std::string& commandText,
                                     bool acceptDrops) = 0;
    virtual void UpdateCallPane(const std::string& text) = 0;
    virtual void Flash() = 0;
    virtual void RefreshMenu() {}
    // The active document and view, null when there is none.
    virtual FrameDocumentLink* ActiveDocument() = 0;
    virtual intptr_t ActiveView() = 0;
    virtual void CloseAllDocuments() = 0;
    // The link was lost: before the document is replaced, the changes it
    // holds that the unit has not taken are offered for saving to a file.
    virtual void KeepUnsentEdits() {}
    virtual void NewDocument() = 0;
    virtual bool FullProgressExists() { return false; }
    virtual void CloseFullProgress(bool cancel) {}
    virtual bool InfoProgressExists() { return false; }
    virtual void CloseInfoProgress(bool cancel) {}
    // Runs the restore-password dialog; the entry, or nothing on Cancel.
    virtual std::optional<std::string> AskRestorePassword() { return std::nullopt; }
    // Appends a backup history record; false when the store refuses it.
    virtual bool AppendHistoryRecord(uintptr_t record) { return false; }
};

// An object that needs a call on the user-interface thread (message 1038).
class UiThreadCall {
public:
    virtual ~UiThreadCall() = default;
    virtual void OpenInEngine(uintptr_t argument) = 0;
};

class CMainFrame {
public:
    // The most core notification codes one message 1025 takes.
    static constexpr int kCodesPerNotificationMessage = 64;
    CMainFrame(FrameCoreLink& core, FrameUi& ui);

    // The message table: the handler's result, 0 for messages without one.
    intptr_t handle(uint32_t msg, uintptr_t wparam, intptr_t lparam);
    bool handles(uint32_t msg) const;

    void SetConnectionState(int32_t state);
    int32_t GetConnectionState() const { return m_state; }
    // The text of the call-extension pane (indicator 117).
    std::string CallPaneText();
    // The suspend and shut-down queries: tell the unit and mark the link dropped.
    void OnSuspendQuery(platform::MessageTarget* self);
    void OnShutdownQuery();

private:
    using Handler = intptr_t (CMainFrame::*)(uintptr_t, intptr_t);
    intptr_t OnCoreNotification(uintptr_t, intptr_t);
    intptr_t OnSuspendNotice(uintptr_t, intptr_t);
    intptr_t OnShowMessage(uintptr_t, intptr_t);
    intptr_t OnGetActiveDoc(uintptr_t, intptr_t);
    intptr_t OnGetActiveView(uintptr_t, intptr_t);
    intptr_t OnGetCoreObject(uintptr_t, intptr_t);
    intptr_t OnRealtimeTrace(uintptr_t, intptr_t);
    intptr_t OnDisconnectRequest(uintptr_t, intptr_t);
    intptr_t OnToolWindowsClosed(uintptr_t, intptr_t);
    intptr_t OnCallOnUiThread(uintptr_t, intptr_t);
    intptr_t OnAutoConnect(uintptr_t, intptr_t);
    intptr_t OnRunBackupSchedule(uintptr_t, intptr_t);
    intptr_t OnRunReportSchedule(uintptr_t, intptr_t);
    intptr_t OnReportData(uintptr_t, intptr_t);
    intptr_t OnRestorePassword(uintptr_t, intptr_t);
    intptr_t OnBackupHistoryRecord(uintptr_t, intptr_t);
    intptr_t OnConnectProgress(uintptr_t, intptr_t);
    intptr_t OnShowYourself(uintptr_t, intptr_t);
    intptr_t OnTimer(uintptr_t, intptr_t);
    intptr_t OnNoHandler(uintptr_t, intptr_t);
    intptr_t OnScheduledRunConnect(uintptr_t, intptr_t);
    // Whether a posted failure of a work item has nothing left to tell.
    bool IsStaleFailure(const WorkFailureOrigin& origin);

    static const std::map<uint32_t, Handler>& table();

    FrameCoreLink& m_core;
    FrameUi& m_ui;
    int32_t m_state = 1;
};

}  // namespace radurad
