/*
 * Runs modal progress windows on the user-interface thread while workers report to them. Workers
 * change the shared state under m_lock, and Deliver carries the window changes to the
 * user-interface thread. RunModal ties a view to the dialog for one run; OnInitDialog then clears
 * an old cancel and sets m_initialised, which tells a worker that the window is there. A cancel
 * command only signals the work through m_cancel; these classes end the view only after
 * CloseByCode.
 */
#include "console/document/progress_dialogs.h"

#include "console/text/text_lookup.h"

namespace radurad {

// ---- ProgressDialogBase

ProgressDialogBase::ProgressDialogBase() = default;
ProgressDialogBase::~ProgressDialogBase() = default;

int ProgressDialogBase::RunModal(ProgressView& view) {
    uint64_t run = 0;
    {
        std::lock_guard lk(m_lock);
        m_view = &view;
        // The number tells runs apart, so a call posted during an earlier window is dropped by
        // Deliver even when a new window is already open.
        run = ++m_run;
        m_closedByCode = false;
    }
    view.BindCommands(*this);
    const int code = view.RunModal([this] { OnInitDialog(); });
    {
        std::lock_guard lk(m_lock);
        // If another run has begun on this dialog meanwhile, the view and the event belong to it
        // and must stay.
        if (m_run == run) {
            m_view = nullptr;
            // A window that has ended is no longer there for the next work
            // item: left set, the item would go ahead before its own window
            // exists and close nothing, and that window would stay open.
            m_initialised.ResetEvent();
        }
    }
    // Called after the lock is released, since an override takes m_lock itself.
    OnDestroyed();
    return code;
}

void ProgressDialogBase::SetCancelHook(std::function<void()> hook) {
    std::lock_guard lk(m_lock);
    m_cancelHook = std::move(hook);
}

bool ProgressDialogBase::Exists() const {
    std::lock_guard lk(m_lock);
    return m_view != nullptr;
}

// Runs the call at once on the user-interface thread; from another thread it posts it. Without a
// window the call is dropped. The call runs without m_lock held, so it may lock for itself.
void ProgressDialogBase::Deliver(std::function<void()> call) {
    {
        // The view is queried and posted to under the lock: the window's run
        // clears m_view under the same lock before its view is destroyed, so
        // a worker never reaches a view that is gone.
        std::lock_guard lk(m_lock);
        if (!m_view) return;
        if (!m_view->OnUiThread()) {
            // The window may end before the call arrives: the call then finds
            // another run (or none) and does nothing.
            m_view->PostToUi([this, run = m_run, call = std::move(call)] {
                {
                    std::lock_guard lk(m_lock);
                    if (m_run != run || !m_view) return;
                }
                call();
            });
            return;
        }
    }
    // On the user-interface thread the view cannot end while the call runs.
    call();
}

// True means that a window was there to be asked, not that it has ended. The flag is set before
// the command is delivered, because EndIfClosedByCode ignores a command without it.
bool ProgressDialogBase::CloseByCode(bool cancel) {
    {
        std::lock_guard lk(m_lock);
        if (!m_view) return false;
        m_closedByCode = true;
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

// Without the flag a command leaves the window open, so the user cannot close it while work still
// runs. RunModal clears the flag for the next window.
void ProgressDialogBase::EndIfClosedByCode(int code) {
    ProgressView* view = nullptr;
    {
        std::lock_guard lk(m_lock);
        if (!m_closedByCode || !m_view) return;
        view = m_view;
    }
    view->End(code);
}

// ---- CFullProgressDlg

void CFullProgressDlg::OnInitDialog() {
    {
        std::lock_guard lk(m_lock);
        // The total, the done count and the text are left alone, as the total and the text may
        // have been set before the window opened.
        m_base = 0;
        m_mode = 0;
        m_cancelRequested = false;
        m_view->SetBar(0);
        m_view->ShowCancel(false);
    }
    // A new window starts with no cancel: one left from an earlier run would
    // end this run's work before the user asked.
    m_cancel.ResetEvent();
    // Set last: a worker waiting for it finds the state already reset, and a cancel made from now
    // on is not wiped by the reset above.
    m_initialised.SetEvent();
}

// Needs m_lock held. Modes above 1 give an empty text, which Refresh takes as "leave the shown
// text".
std::string CFullProgressDlg::StatusTextLocked() const {
    if (m_mode == 0) return m_counter.FormatStatus(m_text);
    if (m_mode == 1) return m_counter.FormatPercent(false, m_text);
    return {};
}

// Needs m_lock held. It changes state only and reports through `refresh` and `bar` what the caller
// must draw once the lock is released; queries answer in r.value.
void CFullProgressDlg::ExecuteLocked(ProgressRequest& r, bool& refresh, int& bar) {
    using namespace progress_cmd;
    switch (r.command) {
        case kSetTotal:
            m_counter.SetTotal(r.value);
            m_counter.SetDone(0);
            m_base = 0;
            bar = 0;
            break;
        // The base counts only for OnPCNotification: with base 300 and total 1000, a notified 20
        // makes 320 done, or 32%. kSetCount ignores it.
        case kSetCountBase:
            m_base = r.value;
            break;
        case kAddCountBase:
            m_base += r.value;
            break;
        case kSetPosition:
            refresh = true;
            // A position of -1 arrives here as 0xFFFFFFFF and makes the bar follow the percentage;
            // other values set the bar directly.
            bar = r.value == 0xFFFFFFFFu ? static_cast<int>(m_counter.GetPercent()) : static_cast<int>(r.value);
            break;
        case kGetPercent:
            r.value = m_counter.GetPercent();
            break;
        // Nothing is redrawn for a count alone; the next kSetPosition shows it.
        case kSetCount:
            m_counter.SetDone(r.value);
            break;
        case kSetMode:
            m_mode = r.value;
            break;
        case kGetTotal:
            r.value = m_counter.GetTotal();
            break;
        default:
            break;
    }
}

// The text is put together when the call runs, so it shows the count of that moment, while the bar
// value is the one fixed by the caller.
void CFullProgressDlg::Refresh(bool showText, int bar) {
    Deliver([this, showText, bar] {
        std::string text;
        {
            std::lock_guard lk(m_lock);
            if (!m_view) return;
            text = StatusTextLocked();
        }
        if (showText && !text.empty() && m_view->ShownText() != text) m_view->ShowText(text);
        if (bar >= 0) m_view->SetBar(bar);
    });
}

// Returns true even for a command it drops, so the result does not tell whether it took effect.
bool CFullProgressDlg::PostProgressCommand(ProgressRequest& request) {
    bool refresh = false;
    int bar = -1;
    bool exists = false;
    {
        std::lock_guard lk(m_lock);
        exists = m_view != nullptr;
        // Before the window exists only the total and the text are kept.
        if (!exists && request.command != progress_cmd::kSetTotal && request.command != progress_cmd::kGetPercent &&
            request.command != progress_cmd::kGetTotal)
            return true;
        ExecuteLocked(request, refresh, bar);
    }
    // Outside the lock, as Deliver takes it again. A new total gives bar 0 without a refresh: the
    // bar empties, but the old text stays until the next position.
    if (exists && (refresh || bar >= 0)) Refresh(refresh, bar);
    return true;
}

// Only stores the text; an open window shows it at the next refresh or notification.
bool CFullProgressDlg::PostProgressText(const std::string& text) {
    std::lock_guard lk(m_lock);
    m_text = text;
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
// Call it once the window is up: before that the mode is dropped, and OnInitDialog sets it back to
// 0.
void CFullProgressDlg::SetMode(uint32_t mode) {
    ProgressRequest r{progress_cmd::kSetMode, mode};
    PostProgressCommand(r);
}
uint32_t CFullProgressDlg::GetTotal() {
    ProgressRequest r{progress_cmd::kGetTotal, 0};
    PostProgressCommand(r);
    return r.value;
}

// Has no effect before the window exists, and OnInitDialog hides the button, so each run must
// enable it anew.
void CFullProgressDlg::EnableCancel(bool enable) {
    Deliver([this, enable] {
        if (m_view) m_view->ShowCancel(enable);
    });
}

// Code 5 brings a total, codes 2 and 3 a done count that is added to m_base; other codes are
// ignored. A total already set is kept, and counts are dropped while the total is 0.
void CFullProgressDlg::OnPCNotification(int32_t code, uint32_t data) {
    int bar = -1;
    {
        std::lock_guard lk(m_lock);
        if (!m_view) return;
        if (code == 5) {
            if (m_counter.GetTotal() == 0) m_counter.SetTotal(data);
        } else if (code == 2 || code == 3) {
            if (m_counter.GetTotal() == 0) return;
            m_counter.SetDone(m_base + data);
            bar = static_cast<int>(m_counter.GetPercent());
        } else {
            return;
        }
    }
    Deliver([this, code, bar] {
        std::string text;
        {
            std::lock_guard lk(m_lock);
            if (!m_view) return;
            // Code 5 shows the sizes in every mode. Modes above 1 get the percentage text here,
            // although StatusTextLocked gives them none.
            text = (code == 5 || m_mode == 0) ? m_counter.FormatStatus(m_text) : m_counter.FormatPercent(false, m_text);
        }
        if (bar >= 0) m_view->SetBar(bar);
        if (m_view->ShownText() != text) m_view->ShowText(text);
    });
}

// A press by the user sets the flag and the event and changes the text, but the window stays until
// the work stops and calls CloseByCode.
void CFullProgressDlg::OnCancelCommand() {
    ProgressView* view = nullptr;
    {
        std::lock_guard lk(m_lock);
        m_cancelRequested = true;
        view = m_view;
    }
    m_cancel.SetEvent();
    if (view) view->ShowText(text::GetTranslatedText("IDMessageFullProgressDlgCpp00"));
    EndIfClosedByCode(kIdCancel);
}

std::string CFullProgressDlg::Text() const {
    std::lock_guard lk(m_lock);
    return m_text;
}
uint32_t CFullProgressDlg::Mode() const {
    std::lock_guard lk(m_lock);
    return m_mode;
}
bool CFullProgressDlg::CancelRequested() const {
    std::lock_guard lk(m_lock);
    return m_cancelRequested;
}

// ---- CInformationOnlyProgressDlg

void CInformationOnlyProgressDlg::OnInitDialog() {
    // Settings made before the window existed are copied under the lock and applied after it, so
    // the view is not called with m_lock held.
    std::string text, indicator;
    bool cancel = false, showIndicator = false;
    {
        std::lock_guard lk(m_lock);
        m_closing = false;
        text = m_text;
        cancel = m_cancelEnabled;
        showIndicator = m_indicator;
        indicator = m_indicatorText;
    }
    // As the full window: a cancel left from an earlier run would end this
    // run's work before the user asked.
    m_cancel.ResetEvent();
    m_initialised.SetEvent();
    m_view->ShowText(text);
    m_view->ShowCancel(cancel);
    if (showIndicator) m_view->ShowIndicator(indicator);
}

// Cancel must be enabled again for the next run; the text and the indicator settings carry over.
void CInformationOnlyProgressDlg::OnDestroyed() {
    std::lock_guard lk(m_lock);
    m_closing = false;
    m_cancelEnabled = false;
}

// Returns 0 and drops the text once a cancel is under way, so a worker cannot overwrite the cancel
// message. Otherwise 1, even without a window: the text is then kept for OnInitDialog.
int CInformationOnlyProgressDlg::SetText(const std::string& text) {
    {
        std::lock_guard lk(m_lock);
        if (m_closing) return 0;
        m_text = text;
    }
    Deliver([this, text] {
        if (m_view) m_view->ShowText(text);
    });
    return 1;
}

// Remembered for a window that opens later, unlike ShowCancelButton, which changes only one
// already open.
void CInformationOnlyProgressDlg::EnableCancel(bool enable) {
    {
        std::lock_guard lk(m_lock);
        m_cancelEnabled = enable;
    }
    ShowCancelButton(enable);
}

void CInformationOnlyProgressDlg::ShowCancelButton(bool show) {
    Deliver([this, show] {
        if (m_view) m_view->ShowCancel(show);
    });
}

// Read only by OnInitDialog, so it must be called before the window opens.
void CInformationOnlyProgressDlg::SetInitialText(const std::string& text, bool show) {
    std::lock_guard lk(m_lock);
    m_indicator = show;
    m_indicatorText = show ? text : std::string();
}

// Lets SetText work again after a cancel while the same window stays open.
void CInformationOnlyProgressDlg::ClearClosing() {
    std::lock_guard lk(m_lock);
    m_closing = false;
}

void CInformationOnlyProgressDlg::OnCancelCommand() {
    ProgressView* view = nullptr;
    std::function<void()> hook;
    {
        std::lock_guard lk(m_lock);
        // Set before the message is shown, so that SetText refuses new texts from here on.
        m_closing = true;
        view = m_view;
        hook = m_cancelHook;
    }
    m_cancel.SetEvent();
    // The hook is a copy and runs without the lock, so it may call methods of this dialog.
    // CloseByCode with cancel runs it too.
    if (hook) hook();
    if (view) view->ShowText(text::GetTranslatedText("IDMessageInformationOnlyProgressDlgCpp00"));
    EndIfClosedByCode(kIdCancel);
}

std::string CInformationOnlyProgressDlg::Text() const {
    std::lock_guard lk(m_lock);
    return m_text;
}
bool CInformationOnlyProgressDlg::Closing() const {
    std::lock_guard lk(m_lock);
    return m_closing;
}

// One dialog of each kind serves the whole process, so its text, counter and events are shared by
// everything that uses it.
CFullProgressDlg g_FullProgressDlg;
CInformationOnlyProgressDlg g_InfoProgressDlg;

}  // namespace radurad
