/*
 * Runs two modal progress dialogs that other threads can drive while the window is open. RunModal
 * binds a view for one window; callers change the state under lock_, and Deliver carries the
 * drawing to the view's UI thread or drops it when there is no window. CFullProgressDlg turns
 * commands and notifications into a count, a bar and a status text, while
 * CInformationOnlyProgressDlg shows a plain text. A cancel click only signals the work: the
 * handlers here end the window once CloseByCode has set closedByCode_.
 */
#include "console/shell/progress_dialogs.h"

#include "console/text/text_lookup.h"

namespace radurad {

// ---- ProgressDialogBase

ProgressDialogBase::ProgressDialogBase() = default;
ProgressDialogBase::~ProgressDialogBase() = default;

int ProgressDialogBase::RunModal(ProgressView& view) {
    uint64_t run = 0;
    {
        std::lock_guard lk(lock_);
        view_ = &view;
        // The number ties posted calls to this window: a call posted in run 3 that arrives in run
        // 4 is dropped by Deliver.
        run = ++run_;
        closedByCode_ = false;
    }
    view.BindCommands(*this);
    const int code = view.RunModal([this] { OnInitDialog(); });
    {
        std::lock_guard lk(lock_);
        // A later run may have put its own view here; only the run that set view_ may clear it.
        if (run_ == run) view_ = nullptr;
    }
    OnDestroyed();
    return code;
}

void ProgressDialogBase::SetCancelHook(std::function<void()> hook) {
    std::lock_guard lk(lock_);
    cancelHook_ = std::move(hook);
}

bool ProgressDialogBase::Exists() const {
    std::lock_guard lk(lock_);
    return view_ != nullptr;
}

// Runs the call with lock_ released, at once on the UI thread and posted from any other. Without a
// window the call is lost, not queued, so state that must outlast this has to be stored in a field
// first.
void ProgressDialogBase::Deliver(std::function<void()> call) {
    ProgressView* view = nullptr;
    uint64_t run = 0;
    {
        std::lock_guard lk(lock_);
        view = view_;
        run = run_;
    }
    if (!view) return;
    if (view->OnUiThread()) {
        call();
        return;
    }
    // The window may end before the call arrives: the call then finds
    // another run (or none) and does nothing.
    view->PostToUi([this, run, call = std::move(call)] {
        {
            std::lock_guard lk(lock_);
            if (run_ != run || !view_) return;
        }
        call();
    });
}

bool ProgressDialogBase::CloseByCode(bool cancel) {
    {
        std::lock_guard lk(lock_);
        if (!view_) return false;
        // Set before the command is delivered, since EndIfClosedByCode ignores a command without
        // it. True means that a window was there to ask, not that it has already ended.
        closedByCode_ = true;
    }
    Deliver([this, cancel] {
        if (cancel)
            OnCancelCommand();
        else
            OnOkCommand();
    });
    return true;
}

void ProgressDialogBase::OnOkCommand() {
    EndIfClosedByCode(kIdOk);
}

void ProgressDialogBase::EndIfClosedByCode(int code) {
    ProgressView* view = nullptr;
    {
        std::lock_guard lk(lock_);
        if (!closedByCode_ || !view_) return;
        view = view_;
    }
    view->End(code);
}

// ---- CFullProgressDlg

void CFullProgressDlg::OnInitDialog() {
    {
        std::lock_guard lk(lock_);
        // counter_ and text_ are left alone, so a total and a text given before the window opened
        // still count.
        base_ = 0;
        mode_ = 0;
        cancelRequested_ = false;
        view_->SetBar(0);
        view_->ShowCancel(false);
    }
    initialised_.SetEvent();
}

// The caller holds lock_. A mode above 1 gives an empty text, which Refresh takes as leaving the
// shown text as it is.
std::string CFullProgressDlg::StatusTextLocked() const {
    if (mode_ == 0) return counter_.FormatStatus(text_);
    if (mode_ == 1) return counter_.FormatPercent(false, text_);
    return {};
}

// Runs one command with lock_ held and draws nothing itself: refresh asks for the text, and a bar
// of 0 or more asks for the bar. The get commands answer through r.value.
void CFullProgressDlg::ExecuteLocked(ProgressRequest& r, bool& refresh, int& bar) {
    using namespace progress_cmd;
    switch (r.command) {
        case kSetTotal:
            counter_.SetTotal(r.value);
            counter_.SetDone(0);
            base_ = 0;
            bar = 0;
            break;
        case kSetCountBase:
            base_ = r.value;
            break;
        case kAddCountBase:
            base_ += r.value;
            break;
        case kSetPosition:
            refresh = true;
            // SetPosition(-1) arrives as 0xFFFFFFFF and takes the bar from the counter; 40 puts
            // the bar at 40 whatever the count is.
            bar = r.value == 0xFFFFFFFFu ? static_cast<int>(counter_.GetPercent()) : static_cast<int>(r.value);
            break;
        case kGetPercent:
            r.value = counter_.GetPercent();
            break;
        case kSetCount:
            // Nothing is redrawn here; the new count shows with the next kSetPosition. base_ is
            // not added, unlike in OnPCNotification.
            counter_.SetDone(r.value);
            break;
        case kSetMode:
            mode_ = r.value;
            break;
        case kGetTotal:
            r.value = counter_.GetTotal();
            break;
        default:
            break;
    }
}

void CFullProgressDlg::Refresh(bool showText, int bar) {
    Deliver([this, showText, bar] {
        std::string text;
        {
            std::lock_guard lk(lock_);
            if (!view_) return;
            // Built on delivery, so the text shows the counter as it is now, while the bar value
            // was fixed when the command ran.
            text = StatusTextLocked();
        }
        if (showText && !text.empty() && view_->ShownText() != text) view_->ShowText(text);
        if (bar >= 0) view_->SetBar(bar);
    });
}

bool CFullProgressDlg::PostProgressCommand(ProgressRequest& request) {
    bool refresh = false;
    int bar = -1;
    bool exists = false;
    {
        std::lock_guard lk(lock_);
        exists = view_ != nullptr;
        // Before the window exists only the total and the text are kept.
        if (!exists && request.command != progress_cmd::kSetTotal && request.command != progress_cmd::kGetPercent &&
            request.command != progress_cmd::kGetTotal)
            return true;
        ExecuteLocked(request, refresh, bar);
    }
    // Called after lock_ is released, because Deliver takes it again. A total set before the
    // window exists stops here.
    if (exists && (refresh || bar >= 0)) Refresh(refresh, bar);
    return true;
}

bool CFullProgressDlg::PostProgressText(const std::string& text) {
    std::lock_guard lk(lock_);
    text_ = text;
    return true;
}

void CFullProgressDlg::SetTotal(uint32_t total) {
    ProgressRequest r{progress_cmd::kSetTotal, total};
    PostProgressCommand(r);
}
void CFullProgressDlg::SetCountBase(uint32_t base) {
    ProgressRequest r{progress_cmd::kSetCountBase, base};
    PostProgressCommand(r);
}
void CFullProgressDlg::AddCountBase(uint32_t add) {
    ProgressRequest r{progress_cmd::kAddCountBase, add};
    PostProgressCommand(r);
}
void CFullProgressDlg::SetPosition(int32_t position) {
    ProgressRequest r{progress_cmd::kSetPosition, static_cast<uint32_t>(position)};
    PostProgressCommand(r);
}
uint32_t CFullProgressDlg::GetPercent() {
    ProgressRequest r{progress_cmd::kGetPercent, 0};
    PostProgressCommand(r);
    return r.value;
}
void CFullProgressDlg::SetText(const std::string& text) {
    PostProgressText(text);
}
void CFullProgressDlg::SetCount(uint32_t done) {
    ProgressRequest r{progress_cmd::kSetCount, done};
    PostProgressCommand(r);
}
void CFullProgressDlg::SetMode(uint32_t mode) {
    ProgressRequest r{progress_cmd::kSetMode, mode};
    PostProgressCommand(r);
}
uint32_t CFullProgressDlg::GetTotal() {
    ProgressRequest r{progress_cmd::kGetTotal, 0};
    PostProgressCommand(r);
    return r.value;
}

// Not stored: without a window the request is lost, and OnInitDialog hides the button again for
// the next one.
void CFullProgressDlg::EnableCancel(bool enable) {
    Deliver([this, enable] {
        if (view_) view_->ShowCancel(enable);
    });
}

void CFullProgressDlg::OnPCNotification(int32_t code, uint32_t data) {
    int bar = -1;
    {
        std::lock_guard lk(lock_);
        if (!view_) return;
        if (code == 5) {
            // A total that is already set wins over the notified one; the text is still redrawn
            // below.
            if (counter_.GetTotal() == 0) counter_.SetTotal(data);
        } else if (code == 2 || code == 3) {
            if (counter_.GetTotal() == 0) return;
            // The data counts within the current part and base_ holds the parts before it: base
            // 100 and data 20 give 120 done.
            counter_.SetDone(base_ + data);
            bar = static_cast<int>(counter_.GetPercent());
        } else {
            return;
        }
    }
    Deliver([this, code, bar] {
        std::string text;
        {
            std::lock_guard lk(lock_);
            if (!view_) return;
            // Code 5 shows the status form in any mode. For the other codes each mode but 0 gives
            // the percent form, also those above 1, where StatusTextLocked gives no text.
            text = (code == 5 || mode_ == 0) ? counter_.FormatStatus(text_) : counter_.FormatPercent(false, text_);
        }
        if (bar >= 0) view_->SetBar(bar);
        if (view_->ShownText() != text) view_->ShowText(text);
    });
}

// Serves both the user's click and CloseByCode(true), so CancelRequested is true after either.
// After a click alone the window stays open with the message until the work closes it.
void CFullProgressDlg::OnCancelCommand() {
    ProgressView* view = nullptr;
    {
        std::lock_guard lk(lock_);
        cancelRequested_ = true;
        view = view_;
    }
    cancel_.SetEvent();
    if (view) view->ShowText(text::GetTranslatedText("IDMessageFullProgressDlgCpp00"));
    EndIfClosedByCode(kIdCancel);
}

std::string CFullProgressDlg::Text() const {
    std::lock_guard lk(lock_);
    return text_;
}
uint32_t CFullProgressDlg::Mode() const {
    std::lock_guard lk(lock_);
    return mode_;
}
bool CFullProgressDlg::CancelRequested() const {
    std::lock_guard lk(lock_);
    return cancelRequested_;
}

// ---- CInformationOnlyProgressDlg

void CInformationOnlyProgressDlg::OnInitDialog() {
    std::string text, indicator;
    bool cancel = false, showIndicator = false;
    {
        std::lock_guard lk(lock_);
        closing_ = false;
        text = text_;
        cancel = cancelEnabled_;
        showIndicator = indicator_;
        indicator = indicatorText_;
    }
    initialised_.SetEvent();
    view_->ShowText(text);
    view_->ShowCancel(cancel);
    if (showIndicator) view_->ShowIndicator(indicator);
}

void CInformationOnlyProgressDlg::OnDestroyed() {
    std::lock_guard lk(lock_);
    closing_ = false;
    // A cancel button enabled for one window does not carry over to the next; text_ and the
    // indicator do.
    cancelEnabled_ = false;
}

int CInformationOnlyProgressDlg::SetText(const std::string& text) {
    {
        std::lock_guard lk(lock_);
        // After a cancel the text is refused and 0 returned, so that it does not replace the
        // cancel message. ClearClosing or a new window lets texts through again.
        if (closing_) return 0;
        text_ = text;
    }
    Deliver([this, text] {
        if (view_) view_->ShowText(text);
    });
    return 1;
}

void CInformationOnlyProgressDlg::EnableCancel(bool enable) {
    {
        std::lock_guard lk(lock_);
        // Kept for OnInitDialog too, so it works before the window opens; ShowCancelButton alone
        // changes just the window now shown.
        cancelEnabled_ = enable;
    }
    ShowCancelButton(enable);
}

void CInformationOnlyProgressDlg::ShowCancelButton(bool show) {
    Deliver([this, show] {
        if (view_) view_->ShowCancel(show);
    });
}

// Sets the indicator, not text_. It is read only in OnInitDialog, so a call while the window is
// open shows at the next opening.
void CInformationOnlyProgressDlg::SetInitialText(const std::string& text, bool show) {
    std::lock_guard lk(lock_);
    indicator_ = show;
    indicatorText_ = show ? text : std::string();
}

void CInformationOnlyProgressDlg::ClearClosing() {
    std::lock_guard lk(lock_);
    closing_ = false;
}

void CInformationOnlyProgressDlg::OnCancelCommand() {
    ProgressView* view = nullptr;
    std::function<void()> hook;
    {
        std::lock_guard lk(lock_);
        closing_ = true;
        view = view_;
        // Copied so that it runs without lock_ held and may call back into this dialog. It runs
        // before the message is shown, and again if CloseByCode(true) follows a click.
        hook = cancelHook_;
    }
    cancel_.SetEvent();
    if (hook) hook();
    if (view) view->ShowText(text::GetTranslatedText("IDMessageInformationOnlyProgressDlgCpp00"));
    EndIfClosedByCode(kIdCancel);
}

std::string CInformationOnlyProgressDlg::Text() const {
    std::lock_guard lk(lock_);
    return text_;
}
bool CInformationOnlyProgressDlg::Closing() const {
    std::lock_guard lk(lock_);
    return closing_;
}

// Each object serves one window after another, so what the dialog's init and destroy steps do not
// reset passes from one work item to the next.
CFullProgressDlg g_FullProgressDlg;
CInformationOnlyProgressDlg g_InfoProgressDlg;

}  // namespace radurad
