// A shown window's backing store, faulted in on a thread of its own while
// the start goes on.
//
// The first paint of a large window writes every page of its backing store,
// and each fresh page costs a fault; on virtual machines that shadow the page
// tables a fault takes over ten microseconds, and a maximised window's first
// paint waited tens of milliseconds for them. Here the backing store is made
// as soon as the window is shown, at the size its first paint asks for, and a
// thread maps its pages and reads one byte of each, so the paint finds them
// mapped.
//
// The thread only reads the pages. It is stopped and joined before anything
// can resize or free the backing store: at the first event to the window or
// its platform window that can paint, resize, hide or destroy it (every event
// but a few known to leave the store alone), and when this object goes. The
// thread looks for the stop between small steps, so that wait is short.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>

namespace radurad {

class BackingStoreWarmUp : public QObject {
public:
    // `window`: a shown top-level window, which outlives this object (its
    // owner destroys this first). Nothing starts when its backing store is
    // not an image in this process's memory.
    explicit BackingStoreWarmUp(QWidget* window);
    ~BackingStoreWarmUp() override;
    BackingStoreWarmUp(const BackingStoreWarmUp&) = delete;
    BackingStoreWarmUp& operator=(const BackingStoreWarmUp&) = delete;

    // Stops the thread and waits for it (one step at most). Idempotent.
    void Stop();
    bool Started() const { return m_started; }
    // Until stopped (the thread may have ended by itself meanwhile).
    bool Running() const { return m_thread.joinable(); }
    // The thread went through every page.
    bool Done() const { return m_done.load(); }

    // For tests: called on the thread before each step.
    static void SetStepHookForTests(std::function<void()> hook);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_platformWindow;
    // Read by the thread, which is always joined before this object goes.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
    bool m_started = false;
};

}  // namespace radurad
