// Work that the user-interface thread takes only from its main loop with no
// modal window open, and the one way a worker waits for that thread.
//
// Scheduled jobs (report and backup schedules, the mail's copy) and the
// questions workers ask are queued here. The program's main window drives
// the queue: it takes one job at a time, only while no modal window is up,
// so a job that falls due under a modal window waits until the last one has
// closed, and no job starts unit work from inside a nested loop.
//
// A worker never waits for the user-interface thread without a way out: its
// wait ends when its job has run, when the job was dropped (the console
// closes, or the event that carried it was discarded), when a closing
// document waits for the shared work, or when the worker's own cancel says
// so. Texts that need no answer are posted, never sent (PostWorkerText).
#pragma once

#include "platform/messages.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace radurad {

class MessageBoxService;

// ---- the user-interface side (the program's main window)

// wake: asks the user-interface thread, from any thread and without
// waiting, to call RunNextMainLoopJob soon. Empty: the driver is gone; the
// queued jobs are dropped and their waiting workers answered.
void SetMainLoopDriver(std::function<void()> wake);
bool HasMainLoopDriver();
// On the user-interface thread, from its main loop with no modal window
// open: runs the oldest queued job; true when more are waiting.
bool RunNextMainLoopJob();
size_t MainLoopJobsWaiting();

// ---- any thread

// Queues a job for the main loop; false (and nothing queued) when there is
// no driver.
bool QueueMainLoopJob(std::function<void()> job);

// Runs call on the user-interface thread and waits for it to have run:
// through the main-loop queue when there is a driver and mainLoopOnly, else
// handed to post (which queues it to that thread's event loop). False, with
// call not run, when the wait was given up: the job was dropped, a closing
// document waits for the shared work, or cancelled() became true (checked
// every 50 ms). A call that has started is waited for: it runs on the
// user-interface thread, where the user can end what it shows.
bool RunOnMainThreadAndWait(const std::function<void()>& call, bool mainLoopOnly,
                            const std::function<void(std::function<void()>)>& post = {},
                            const std::function<bool()>& cancelled = {});

// True while the calling thread runs a scheduled job: its calls to the
// user-interface thread then go through the main-loop queue.
bool InScheduledJob();
class ScheduledJobScope {
public:
    ScheduledJobScope();
    ~ScheduledJobScope();
    ScheduledJobScope(const ScheduledJobScope&) = delete;
    ScheduledJobScope& operator=(const ScheduledJobScope&) = delete;

private:
    bool m_was;
};

// ---- worker texts posted to the main window (message 1029)

// Set in the box type of a posted 1029: the text is kept until the handler
// releases it (ReleasePostedText), so its pointer stays valid until then.
constexpr uint32_t kPostedTextFlag = 0x40000000;

// The document whose work items' failures a posted text tells. A posted
// text waits in the main window's queue, and the document may end in the
// meantime: a failure is stale once its document is gone (closed or
// replaced), or once the lost link that made the item fail has been
// reported (that message, and the offer to save what the unit has not
// taken, say what reached the unit).
class WorkFailureOrigin {
public:
    void MarkGone() { m_gone.store(true); }
    bool Gone() const { return m_gone.load(); }
    void MarkLinkLostReported() { m_linkLost.store(true); }
    bool LinkLostReported() const { return m_linkLost.load(); }

private:
    std::atomic<bool> m_gone{false};
    std::atomic<bool> m_linkLost{false};
};

// A posted text as its handler takes it.
struct PostedText {
    // False when the text was taken before (or never posted).
    bool found = false;
    std::string text;
    // Set for a work item's failure: the document it belongs to.
    std::shared_ptr<const WorkFailureOrigin> failureOf;
};

// Posts text with message 1029 to target: the message's wparam, which a
// send of 1029 with kPostedTextFlag may also take; 0 (text freed) when the
// target refused it. failureOf: the document whose work item failed, when
// the text is that failure.
uintptr_t PostWorkerText(platform::MessageTarget* target, const std::string& text, uint32_t type,
                    std::shared_ptr<const WorkFailureOrigin> failureOf = {});
// The handler's part: a posted 1029, released (not found when it was
// taken before).
PostedText TakePostedWorkerText(uintptr_t wparam);
// The text alone.
std::string TakePostedText(uintptr_t wparam);
// A box that needs no answer from any thread: on the shared work's thread
// it is posted to the application's main window (when there is one), which
// shows it through its message-box service; elsewhere boxes shows it.
void ShowOrPostBox(MessageBoxService* boxes, const std::string& text, uint32_t type);
// A box type needs an answer when it has more than an OK button.
inline bool NeedsAnswer(uint32_t type) {
    return (type & 0x0F) != 0;
}

}  // namespace radurad
