#include "console/shell/headless_progress.h"

#include <chrono>

namespace radurad {

namespace {
constexpr uint32_t kCallMessage = platform::kMsgApp + 1;
}  // namespace

// ---- UiQueue

UiQueue::UiQueue(FrameHandler frame)
    : frame_(std::move(frame)), queue_([this](const platform::Message& m) { return Dispatch(m); }) {}

UiQueue::~UiQueue() {
    queue_.quit();
    // Calls still queued are freed unrun.
    platform::Message m;
    while (queue_.pending() > 0 && queue_.getMessage(m, 0))
        if (m.msg == kCallMessage) delete reinterpret_cast<std::function<void()>*>(m.wparam);
}

void UiQueue::SetFrameHandler(FrameHandler frame) {
    std::lock_guard lk(frameLock_);
    frame_ = std::move(frame);
}

bool UiQueue::Call(std::function<void()> call) {
    auto* heap = new std::function<void()>(std::move(call));
    if (queue_.post(kCallMessage, reinterpret_cast<uintptr_t>(heap), 0)) return true;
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
    {
        std::lock_guard lk(frameLock_);
        frame = frame_;
    }
    return frame ? frame(m.msg, m.wparam, m.lparam) : 0;
}

bool UiQueue::PumpUntil(const std::function<bool()>& pred, uint32_t ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        queue_.pumpOne(10);
    }
    return true;
}

// ---- HeadlessProgressView

int HeadlessProgressView::RunModal(const std::function<void()>& onInit) {
    {
        std::lock_guard lk(lock_);
        ended_ = false;
    }
    onInit();
    if (onShown) onShown();
    for (;;) {
        {
            std::lock_guard lk(lock_);
            if (ended_) return code_;
        }
        ui_.PumpOne(20);
    }
}

void HeadlessProgressView::End(int code) {
    std::lock_guard lk(lock_);
    ended_ = true;
    code_ = code;
}

void HeadlessProgressView::ShowText(const std::string& text) {
    std::lock_guard lk(lock_);
    shown_ = text;
    texts_.push_back(text);
}

std::string HeadlessProgressView::ShownText() const {
    std::lock_guard lk(lock_);
    return shown_;
}

void HeadlessProgressView::SetBar(int percent) {
    std::lock_guard lk(lock_);
    bar_ = percent;
}

void HeadlessProgressView::ShowCancel(bool show) {
    std::lock_guard lk(lock_);
    cancel_ = show;
}

void HeadlessProgressView::ShowIndicator(const std::string& text) {
    std::lock_guard lk(lock_);
    indicator_ = text;
}

bool HeadlessProgressView::PostToUi(std::function<void()> call) {
    return ui_.Call(std::move(call));
}

bool HeadlessProgressView::OnUiThread() const {
    return ui_.Owner() == std::this_thread::get_id();
}

std::vector<std::string> HeadlessProgressView::Texts() const {
    std::lock_guard lk(lock_);
    return texts_;
}
int HeadlessProgressView::Bar() const {
    std::lock_guard lk(lock_);
    return bar_;
}
bool HeadlessProgressView::CancelShown() const {
    std::lock_guard lk(lock_);
    return cancel_;
}
std::string HeadlessProgressView::Indicator() const {
    std::lock_guard lk(lock_);
    return indicator_;
}

}  // namespace radurad
