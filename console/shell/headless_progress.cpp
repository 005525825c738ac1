/*
 * Runs a user-interface loop over a plain message queue. Closures given to Call travel as heap
 * pointers under a private message number and are run by Dispatch, which passes other messages to
 * the frame handler and keeps the posted texts it hands over. RunModal pumps that same queue until
 * End sets a flag under the view's lock, so queued calls and frame messages are still served while
 * a progress is up.
 */
#include "console/shell/headless_progress.h"

#include "console/common/frame_messages.h"

#include <chrono>

namespace radurad {

namespace {
// Dispatch runs and deletes the wparam of this message as a closure, so no frame message may share
// the number.
constexpr uint32_t kCallMessage = platform::kMsgApp + 1;
}  // namespace

// ---- UiQueue

UiQueue::UiQueue(FrameHandler frame)
    : m_frame(std::move(frame)), m_queue([this](const platform::Message& m) { return Dispatch(m); }) {}

UiQueue::~UiQueue() {
    // Calls still queued are freed unrun.
    std::vector<platform::Message> dropped;
    m_queue.quit(&dropped);
    for (const platform::Message& m : dropped)
        if (m.msg == kCallMessage) delete reinterpret_cast<std::function<void()>*>(m.wparam);
}

void UiQueue::SetFrameHandler(FrameHandler frame) {
    std::lock_guard lk(m_frameLock);
    m_frame = std::move(frame);
}

bool UiQueue::Call(std::function<void()> call) {
    // The message carries just integers, so the closure's address goes as wparam. After a
    // successful post, Dispatch or the destructor frees it; after a refused one it is freed here,
    // unrun.
    auto* heap = new std::function<void()>(std::move(call));
    if (m_queue.post(kCallMessage, reinterpret_cast<uintptr_t>(heap), 0)) return true;
    delete heap;
    return false;
}

intptr_t UiQueue::Dispatch(const platform::Message& m) {
    if (m.msg == kCallMessage) {
        std::unique_ptr<std::function<void()>> call(reinterpret_cast<std::function<void()>*>(m.wparam));
        (*call)();
        return 0;
    }
    FrameHandler frame;
    uintptr_t wparam = m.wparam;
    const bool posted = m.msg == frame_msg::kShowMessage && (static_cast<uint32_t>(m.lparam) & kPostedTextFlag);
    PostedText text = posted ? TakePostedWorkerText(m.wparam) : PostedText{};
    if (posted && !text.found) return 0;
    {
        std::lock_guard lk(m_frameLock);
        // The handler is copied under the lock and called after it, so it may itself call
        // TakenText or SetFrameHandler without a deadlock.
        frame = m_frame;
        // The handler gets a pointer into the kept copy. Appending to a deque leaves its elements
        // in place, so earlier pointers stay valid, which a growing vector would not ensure.
        if (posted) wparam = reinterpret_cast<uintptr_t>(m_taken.emplace_back(std::move(text)).text.c_str());
    }
    return frame ? frame(m.msg, wparam, m.lparam) : 0;
}

const PostedText* UiQueue::TakenText(uintptr_t wparam) const {
    std::lock_guard lk(m_frameLock);
    for (const PostedText& t : m_taken)
        if (reinterpret_cast<uintptr_t>(t.text.c_str()) == wparam) return &t;
    return nullptr;
}

bool UiQueue::PumpUntil(const std::function<bool()>& pred, uint32_t ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the deadline, so with ms at 0 a condition that already holds
    // still gives true.
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        m_queue.pumpOne(10);
    }
    return true;
}

// ---- HeadlessProgressView

int HeadlessProgressView::RunModal(const std::function<void()>& onInit) {
    {
        std::lock_guard lk(m_lock);
        // Cleared before onInit, which may start the work that calls End: clearing it later could
        // wipe out an early End and leave the loop running.
        m_ended = false;
    }
    onInit();
    if (onShown) onShown();
    for (;;) {
        {
            std::lock_guard lk(m_lock);
            if (m_ended) return m_code;
        }
        m_ui.PumpOne(20);
    }
}

void HeadlessProgressView::End(int code) {
    std::lock_guard lk(m_lock);
    m_ended = true;
    m_code = code;
}

void HeadlessProgressView::ShowText(const std::string& text) {
    std::lock_guard lk(m_lock);
    m_shown = text;
    m_texts.push_back(text);
}

std::string HeadlessProgressView::ShownText() const {
    std::lock_guard lk(m_lock);
    return m_shown;
}

void HeadlessProgressView::SetBar(int percent) {
    std::lock_guard lk(m_lock);
    m_bar = percent;
}

void HeadlessProgressView::ShowCancel(bool show) {
    std::lock_guard lk(m_lock);
    m_cancel = show;
}

void HeadlessProgressView::ShowIndicator(const std::string& text) {
    std::lock_guard lk(m_lock);
    m_indicator = text;
}

bool HeadlessProgressView::PostToUi(std::function<void()> call) {
    return m_ui.Call(std::move(call));
}

bool HeadlessProgressView::OnUiThread() const {
    return m_ui.Owner() == std::this_thread::get_id();
}

std::vector<std::string> HeadlessProgressView::Texts() const {
    std::lock_guard lk(m_lock);
    return m_texts;
}
int HeadlessProgressView::Bar() const {
    std::lock_guard lk(m_lock);
    return m_bar;
}
bool HeadlessProgressView::CancelShown() const {
    std::lock_guard lk(m_lock);
    return m_cancel;
}
std::string HeadlessProgressView::Indicator() const {
    std::lock_guard lk(m_lock);
    return m_indicator;
}

}  // namespace radurad
