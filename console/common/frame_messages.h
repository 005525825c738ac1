// The numbered messages of the main window, the message target that the
// document and its workers send and post to (the main frame handles them),
// and the message-box types and answers that go with message 1029.
#pragma once

#include <cstdint>

namespace radurad {

constexpr uint32_t kWmUser = 1024;

// Messages of the main frame.
namespace frame_msg {
constexpr uint32_t kCoreNotification = kWmUser + 1;        // 1025, from the core
constexpr uint32_t kSuspendNotice = kWmUser + 2;           // 1026, posted after a suspend query
constexpr uint32_t kShowMessage = kWmUser + 5;             // 1029, worker text and box type
constexpr uint32_t kGetActiveDoc = kWmUser + 6;            // 1030
constexpr uint32_t kGetActiveView = kWmUser + 7;           // 1031
constexpr uint32_t kCallEnded = kWmUser + 8;               // 1032, to the record and play windows
constexpr uint32_t kGetCoreObject = kWmUser + 9;           // 1033
constexpr uint32_t kRealtimeTrace = kWmUser + 10;          // 1034
constexpr uint32_t kScheduledBackupRun = kWmUser + 11;     // 1035, a scheduled run asks for the unit
constexpr uint32_t kDisconnectRequest = kWmUser + 12;      // 1036
constexpr uint32_t kToolWindowsClosed = kWmUser + 13;      // 1037
constexpr uint32_t kCallOnUiThread = kWmUser + 14;         // 1038
constexpr uint32_t kAutoConnect = kWmUser + 16;            // 1040
constexpr uint32_t kRunBackupSchedule = kWmUser + 103;     // 1127
constexpr uint32_t kRunReportSchedule = kWmUser + 104;     // 1128
constexpr uint32_t kReportData = kWmUser + 105;            // 1129
constexpr uint32_t kRestorePassword = kWmUser + 107;       // 1131
constexpr uint32_t kBackupHistoryRecord = kWmUser + 1000;  // 2024
constexpr uint32_t kConnectProgress = kWmUser + 5000;      // 6024
// The long parameter of kConnectProgress's failure code when the document's
// worker shows the reason in a box of its own: the window shows none.
constexpr intptr_t kConnectReasonShown = -1;
// The registered message that other programs use to reach a running console.
// Registered messages live above 0xC000; ours is fixed because only this
// program and its peers answer it.
constexpr uint32_t kShowYourself = 0xC0DE;
constexpr uint32_t kTimer = 0x0113;  // WM_TIMER
constexpr uint32_t kBackupMonitorTimerId = 273;
}  // namespace frame_msg

// Message-box types and answers (the values a worker passes with 1029).
namespace mb {
constexpr uint32_t kOk = 0x0;
constexpr uint32_t kOkCancel = 0x1;
constexpr uint32_t kYesNoCancel = 0x3;
constexpr uint32_t kYesNo = 0x4;
constexpr uint32_t kIconError = 0x10;
constexpr uint32_t kIconQuestion = 0x20;
constexpr uint32_t kIconWarning = 0x30;
constexpr uint32_t kIconInformation = 0x40;
// The second button is the default one (Enter answers with it): for a question
// whose first answer replaces or deletes what the unit holds.
constexpr uint32_t kDefButton2 = 0x100;
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;
}  // namespace mb

}  // namespace radurad
