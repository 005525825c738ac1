// The document's operations on the unit's lines and on the unit as a whole:
// reading the line status, putting lines back on line, initialising and
// rebooting the unit, and the operation state that the quick set-up pushes
// and pops around its own work.
#pragma once

#include "core/engines/utility.h"
#include "platform/messages.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace radurad {

class CRaduradDoc;

// Messages to the line status window.
namespace line_msg {
constexpr uint32_t kAskRetryMode = 1025;      // sent: answers the mode to retry with, or -1
constexpr uint32_t kStatusRead = 1124;        // posted: wparam the read's result
constexpr uint32_t kLinesOnlineDone = 1125;   // sent after lines were put on line
constexpr uint32_t kLinesOfflineDone = 1126;  // sent after lines were taken off line
}  // namespace line_msg

// The status of the unit's 24 lines and the window told when it was read.
struct LineStatusRequest {
    LINE_STATUS status[VM_PORT_COUNT] = {};
    platform::MessageTarget* window = nullptr;
    // The worker reaches the window only through PostToWindow; the window's
    // owner calls Detach before the window goes, and a later message is
    // dropped (false).
    bool PostToWindow(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
        std::lock_guard lock(windowLock);
        return window && window->post(msg, wparam, lparam);
    }
    void Detach() {
        std::lock_guard lock(windowLock);
        window = nullptr;
    }
    std::mutex windowLock;
};

// Lines to put on line (selection non-zero) and, afterwards, those that
// were (result 1).
struct LinesOnlineRequest {
    uint32_t selection[VM_PORT_COUNT] = {};
    uint32_t result[VM_PORT_COUNT] = {};
    platform::MessageTarget* window = nullptr;
};

// Lines to take off line (mark 1) and, afterwards, those that went (1).
struct LinesOfflineRequest {
    uint32_t marks[VM_PORT_COUNT] = {};
    uint32_t results[VM_PORT_COUNT] = {};
    platform::MessageTarget* window = nullptr;
};

// Ends of taking lines off line.
namespace offline_end {
constexpr int kFailed = 0;  // message shown
constexpr int kOffline = 1;
constexpr int kUnexpected = 2;  // message shown
constexpr int kCancelled = 3;
constexpr int kRefused = 5;  // the unit said no
}  // namespace offline_end

// How a unit operation that the user started ended.
enum class UnitOperationEnd { Done, Cancelled, Failed };

// A saved operation state (PushOperationState).
struct OperationStateToken {
    int32_t previous;
    int32_t pushed;
};

class CLineOperations {
public:
    explicit CLineOperations(CRaduradDoc& doc) : m_doc(doc) {}

    // Posts the read (no progress window); the window gets 1124 with the
    // result and tells the user of a failure itself, on the user-interface
    // thread, so that it starts no other read while its box is open. False
    // when it cannot be posted.
    bool RequestLineStatus(LineStatusRequest* request);
    void LineStatusWork(LineStatusRequest* request);

    // Under the information window; 1125 goes to the window whatever the end.
    void SetLinesOnline(LinesOnlineRequest& request);
    void SetLinesOnlineWork(LinesOnlineRequest& request);

    // Both ask first whether the lines may go off line; a "no" ends them as
    // cancelled, and a reboot the user cancelled is reported as cancelled,
    // never as done.
    UnitOperationEnd InitializeSystem(const sysrstclr& request);
    void InitializeSystemWork(const sysrstclr& request);
    UnitOperationEnd RebootSystem(uint32_t value);

    // Takes the marked lines off line under the information window: all 24
    // at once, else only the highest marked line; a refusal is retried once
    // with the mode the window answers (-1: no retry). 1126 goes to the
    // window afterwards; the results say which lines went.
    void SetLinesOffline(LinesOfflineRequest& request);
    void SetLinesOfflineWork(LinesOfflineRequest& request);
    // Off line with the user's Cancel: an offline_end value.
    int TakeLineOffline(int line, uint32_t mode) { return TakeOffline(line, line, mode); }
    int TakeAllLinesOffline(uint32_t mode) { return TakeOffline(0, VM_PORT_COUNT - 1, mode); }

    // The operation state around the quick set-up's own work.
    OperationStateToken* PushOperationState(int32_t state);
    bool PopOperationState(OperationStateToken* token, bool check);
    static void FreeStateToken(OperationStateToken* token) { delete token; }

    // "Default/<name>" in the per-user data folder (where the mailed reports'
    // PDF copies go); the folder is made when missing.
    static std::string GetDefaultFolderPath(const std::string& name);
    // Message 1035 to the main window; its answer.
    intptr_t SendFrameMessage1035();

private:
    // The utility engine the main window lends (message 1033).
    SPtr<CUtilityEngine> Utility();
    bool Confirm();
    int TakeOffline(int first, int last, uint32_t mode);
    // Cancels an off-line command: 0, or the failure; `firstAnswer` gets the
    // result of receiving the unit's first answer.
    long CancelOffline(int first, int last, long& firstAnswer);

    CRaduradDoc& m_doc;
};

}  // namespace radurad
