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

#include "core/foundation/vmsync.h"
#include "platform/messages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace radurad {

// The counter behind the progress bar and its texts.
class PercentHelper {
public:
    void SetTotal(uint32_t total) { total_ = total; }
    uint32_t GetTotal() const { return total_; }
    void SetDone(uint32_t done) { done_ = done; }
    uint32_t GetDone() const { return done_; }
    // done * 100 / total, truncated; 0 when total is 0.
    uint32_t GetPercent() const;

    // "n bytes", "x.x KB" or "x.x MB" by size.
    static std::string FormatSize(uint32_t count);
    // Description, done and total sizes, percentage.
    std::string FormatStatus(const std::string& description) const;
    // full: description, done, total (plain numbers), percentage; else
    // "description (p%)...".
    std::string FormatPercent(bool full, const std::string& description) const;

private:
    uint32_t total_ = 0;
    uint32_t done_ = 0;
};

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

// Dialog end codes.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

class ProgressDialogBase;

// The window of a progress dialog. Every call except PostToUi and
// OnUiThread is made on the user-interface thread.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    // Creates the window, calls onInit once it exists, and runs the modal
    // loop until End; returns the end code, -1 when the window cannot be made.
    virtual int RunModal(const std::function<void()>& onInit) = 0;
    virtual void End(int code) = 0;
    virtual void ShowText(const std::string& text) = 0;
    virtual std::string ShownText() const = 0;
    virtual void SetBar(int percent) { (void)percent; }
    virtual void ShowCancel(bool show) = 0;
    // Shows the blinking status indicator above the text (information window).
    virtual void ShowIndicator(const std::string& text) { (void)text; }
    // Queues a call to the window's thread; false when it cannot.
    virtual bool PostToUi(std::function<void()> call) = 0;
    virtual bool OnUiThread() const = 0;
    // The dialog logic that receives the user's OK and Cancel of this run;
    // lets one kind of window serve any of the progress dialogs.
    virtual void BindCommands(ProgressDialogBase& dialog) { (void)dialog; }
};

// What the two dialogs share: the run, the events, the close by code.
class ProgressDialogBase {
public:
    ProgressDialogBase();
    virtual ~ProgressDialogBase();

    // The modal run on the user-interface thread.
    int RunModal(ProgressView& view);
    bool Exists() const;

    // Set when the window has been initialised; the work item waits for it.
    VMEvent& InitialisedEvent() { return initialised_; }
    // Set when the user asks to cancel; long operations pass it to the core.
    VMEvent& CancelEvent() { return cancel_; }

    // Ends the window by code from any thread: OK, or Cancel when cancel is
    // true. Nothing when the window does not exist; false then.
    bool CloseByCode(bool cancel);
    // The user's Cancel (button or Escape), on the user-interface thread.
    virtual void OnCancelCommand() = 0;
    // Runs on the user-interface thread at the user's Cancel, besides the
    // cancel event: for work that waits where no event of its own can reach
    // it (a connection start). Empty: none.
    void SetCancelHook(std::function<void()> hook);
    // OK (Enter): ends the window only when it was closed by code.
    void OnOkCommand();

protected:
    virtual void OnInitDialog() = 0;
    virtual void OnDestroyed() {}
    // Runs call on the window's thread while this run's window exists.
    void Deliver(std::function<void()> call);
    void EndIfClosedByCode(int code);

    mutable std::mutex lock_;
    ProgressView* view_ = nullptr;
    uint64_t run_ = 0;
    bool closedByCode_ = false;
    VMEvent initialised_{false, false};
    VMEvent cancel_{false, false};
    std::function<void()> cancelHook_;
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

    PercentHelper counter_;
    std::string text_;
    uint32_t base_ = 0;
    uint32_t mode_ = 0;
    bool cancelRequested_ = false;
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
    bool closing_ = false;
    std::string text_;
    bool cancelEnabled_ = false;
    bool indicator_ = false;
    std::string indicatorText_;
};

// The one instance of each window.
extern CFullProgressDlg g_FullProgressDlg;
extern CInformationOnlyProgressDlg g_InfoProgressDlg;

// A user-interface thread without a window system: one message queue that
// carries queued calls, the progress views' loops and the frame's messages.
// Tests and tools run the two-thread pattern on it.
class UiQueue {
public:
    using FrameHandler = std::function<intptr_t(uint32_t, uintptr_t, intptr_t)>;
    explicit UiQueue(FrameHandler frame = {});
    ~UiQueue();
    // The target for the frame's messages (1029, 6024...).
    platform::MessageTarget& Frame() { return queue_; }
    bool Call(std::function<void()> call);
    bool PumpOne(uint32_t ms) { return queue_.pumpOne(ms); }
    // Pumps until pred holds or ms pass; pred's value.
    bool PumpUntil(const std::function<bool()>& pred, uint32_t ms);
    std::thread::id Owner() const { return queue_.ownerThread(); }
    void SetFrameHandler(FrameHandler frame);

private:
    intptr_t Dispatch(const platform::Message& m);
    std::mutex frameLock_;
    FrameHandler frame_;
    platform::ThreadMessageQueue queue_;
};

// A progress window on a UiQueue: it records what it shows.
class HeadlessProgressView : public ProgressView {
public:
    explicit HeadlessProgressView(UiQueue& ui) : ui_(ui) {}
    int RunModal(const std::function<void()>& onInit) override;
    void End(int code) override;
    void ShowText(const std::string& text) override;
    std::string ShownText() const override;
    void SetBar(int percent) override;
    void ShowCancel(bool show) override;
    void ShowIndicator(const std::string& text) override;
    bool PostToUi(std::function<void()> call) override;
    bool OnUiThread() const override;

    // What the window showed, in order; its bar; its cancel button.
    std::vector<std::string> Texts() const;
    int Bar() const;
    bool CancelShown() const;
    std::string Indicator() const;
    // Called on the user-interface thread right after the window is initialised.
    std::function<void()> onShown;

private:
    UiQueue& ui_;
    mutable std::mutex lock_;
    std::vector<std::string> texts_;
    std::string shown_;
    std::string indicator_;
    int bar_ = 0;
    bool cancel_ = false;
    bool ended_ = false;
    int code_ = 0;
};

}  // namespace radurad
