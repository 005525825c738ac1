// The two progress windows that run modally on the user-interface thread
// while a document work item talks to the unit: the full window (bar and
// byte counts, for table transfers) and the information-only window (a text).
// The user cannot end either; Cancel only asks the work to stop. The work
// item ends the window by code (closed-by-code, then OK or Cancel).
//
// The logic here owns every value the window shows. Worker threads change it
// under a lock and never wait for the user-interface thread: the window is
// asked to refresh itself by a queued call, which a window that has gone
// since simply never runs. The window itself is a ProgressView: a Qt dialog
// in the program, a queue-driven stand-in in tests.
#pragma once

#include "console/common/frame_messages.h"
#include "console/document/percent_helper.h"
#include "console/document/progress_view.h"
#include "core/foundation/vmsync.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace radurad {

// A request to the full progress window from any thread.
struct ProgressRequest {
    uint32_t command = 0;
    uint32_t value = 0;
};

namespace progress_cmd {
constexpr uint32_t kSetTotal = 0;
constexpr uint32_t kSetCountBase = 1;
constexpr uint32_t kAddCountBase = 2;
constexpr uint32_t kSetPosition = 3;
constexpr uint32_t kGetPercent = 4;
constexpr uint32_t kSetText = 5;  // the text goes with PostProgressText
constexpr uint32_t kSetCount = 6;
constexpr uint32_t kSetMode = 7;
constexpr uint32_t kGetTotal = 8;
}  // namespace progress_cmd

// Dialog end codes: the message-box answers.
using mb::kIdCancel;
using mb::kIdOk;

// What the two dialogs share: the run, the events, the close by code.
class ProgressDialogBase {
public:
    ProgressDialogBase();
    virtual ~ProgressDialogBase();

    // The modal run on the user-interface thread.
    int RunModal(ProgressView& view);
    bool Exists() const;

    // Set when the window has been initialised; the work item waits for it.
    VMEvent& InitialisedEvent() { return m_initialised; }
    // Set when the user asks to cancel; long operations pass it to the core.
    VMEvent& CancelEvent() { return m_cancel; }

    // Ends the window by code from any thread: OK, or Cancel when cancel is
    // true. Nothing when the window does not exist; false then.
    bool CloseByCode(bool cancel);
    // The user's Cancel (button or Escape), on the user-interface thread.
    virtual void OnCancelCommand() = 0;
    // OK (Enter): ends the window only when it was closed by code.
    // Runs on the user-interface thread at the user's Cancel, besides the
    // cancel event: for work that waits where no event of its own can reach
    // it (a connection start). Empty: none.
    void SetCancelHook(std::function<void()> hook);
    void OnOkCommand();

protected:
    virtual void OnInitDialog() = 0;
    virtual void OnDestroyed() {}
    // Runs call on the window's thread while this run's window exists.
    void Deliver(std::function<void()> call);
    void EndIfClosedByCode(int code);

    mutable std::mutex m_lock;
    ProgressView* m_view = nullptr;
    uint64_t m_run = 0;
    bool m_closedByCode = false;
    VMEvent m_initialised{false, false};
    VMEvent m_cancel{false, false};
    std::function<void()> m_cancelHook;
};

class CFullProgressDlg : public ProgressDialogBase {
public:
    // Executes one request; commands 4 and 8 put their answer into value.
    // Callable from any thread; never waits for the window.
    bool PostProgressCommand(ProgressRequest& request);
    bool PostProgressText(const std::string& text);

    void SetTotal(uint32_t total);
    void SetCountBase(uint32_t base);
    void AddCountBase(uint32_t add);
    void SetPosition(int32_t position = -1);
    uint32_t GetPercent();
    void SetText(const std::string& text);
    void SetCount(uint32_t done);
    void SetMode(uint32_t mode);
    uint32_t GetTotal();
    void EnableCancel(bool enable);
    // Transfer progress from the unit (5 start with size, 2 and 3 count).
    void OnPCNotification(int32_t code, uint32_t data);
    void OnCancelCommand() override;

    // For inspection.
    std::string Text() const;
    uint32_t Mode() const;
    bool CancelRequested() const;

protected:
    void OnInitDialog() override;

private:
    void ExecuteLocked(ProgressRequest& request, bool& refresh, int& bar);
    std::string StatusTextLocked() const;
    void Refresh(bool showText, int bar);

    PercentHelper m_counter;
    std::string m_text;
    uint32_t m_base = 0;
    uint32_t m_mode = 0;
    bool m_cancelRequested = false;
};

class CInformationOnlyProgressDlg : public ProgressDialogBase {
public:
    // 0 and nothing while the window is closing; else stores and shows it.
    int SetText(const std::string& text);
    void EnableCancel(bool enable);
    void ShowCancelButton(bool show);
    // Shown above the text at the next initialisation.
    void SetInitialText(const std::string& text, bool show);
    void ClearClosing();
    void OnCancelCommand() override;

    std::string Text() const;
    bool Closing() const;

protected:
    void OnInitDialog() override;
    void OnDestroyed() override;

private:
    bool m_closing = false;
    std::string m_text;
    bool m_cancelEnabled = false;
    bool m_indicator = false;
    std::string m_indicatorText;
};

// The one instance of each window.
extern CFullProgressDlg g_FullProgressDlg;
extern CInformationOnlyProgressDlg g_InfoProgressDlg;

}  // namespace radurad
