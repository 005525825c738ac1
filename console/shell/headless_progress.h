// The user-interface thread without a window system, and a progress window
// on it: tests and tools run the real two-thread pattern (post a work item,
// run the modal progress, the worker closes it) without a QApplication.
#pragma once

#include "console/document/main_loop.h"
#include "console/document/progress_view.h"
#include "platform/messages.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace radurad {

// A user-interface thread without a window system: one message queue that
// carries queued calls, the progress views' loops and the frame's messages.
class UiQueue {
public:
    using FrameHandler = std::function<intptr_t(uint32_t, uintptr_t, intptr_t)>;
    explicit UiQueue(FrameHandler frame = {});
    ~UiQueue();
    // The target for the frame's messages (1029, 6024...).
    platform::MessageTarget& Frame() { return m_queue; }
    bool Call(std::function<void()> call);
    bool PumpOne(uint32_t ms) { return m_queue.pumpOne(ms); }
    // Pumps until pred holds or ms pass; pred's value.
    bool PumpUntil(const std::function<bool()>& pred, uint32_t ms);
    std::thread::id Owner() const { return m_queue.ownerThread(); }
    // The frame handler gets 1029 as the main window does: a posted text
    // (kPostedTextFlag) is taken from the worker's texts and handed over
    // as a kept copy; one taken before is not handed over again.
    void SetFrameHandler(FrameHandler frame);
    // A posted text the handler was given (its wparam), or null.
    const PostedText* TakenText(uintptr_t wparam) const;

private:
    intptr_t Dispatch(const platform::Message& m);
    mutable std::mutex m_frameLock;
    FrameHandler m_frame;
    std::deque<PostedText> m_taken;
    platform::ThreadMessageQueue m_queue;
};

// A progress window on a UiQueue: it records what it shows.
class HeadlessProgressView : public ProgressView {
public:
    explicit HeadlessProgressView(UiQueue& ui) : m_ui(ui) {}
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
    UiQueue& m_ui;
    mutable std::mutex m_lock;
    std::vector<std::string> m_texts;
    std::string m_shown;
    std::string m_indicator;
    int m_bar = 0;
    bool m_cancel = false;
    bool m_ended = false;
    int m_code = 0;
};

}  // namespace radurad
