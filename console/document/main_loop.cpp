/*
 * Brings work and message texts from worker threads to the user-interface thread. Jobs go into a
 * queue that accepts them only while a driver is set, and the driver's loop takes them out one at
 * a time. RunOnMainThreadAndWait builds on it, or on a post function, and blocks the worker until
 * its call has run or been given up. Texts are kept in a table under a key that travels in the
 * window message, and the receiver takes them out by that key.
 */
#include "console/document/main_loop.h"

#include "console/document/shared_work.h"
#include "console/common/message_box_service.h"
#include "console/common/frame_messages.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace radurad {

namespace {

// The lock guards both members. A non-empty wake is the sign that a loop is there to run the jobs.
struct Driver {
    std::mutex lock;
    std::function<void()> wake;
    std::deque<std::function<void()>> jobs;
};
Driver& TheDriver() {
    static Driver* driver = new Driver;  // lives to the process's end
    return *driver;
}

thread_local bool t_inScheduledJob = false;

// The key is the address of the text's characters. The string sits behind a pointer, so moving the
// entry leaves that address unchanged, and no two kept texts can share one.
struct PostedTexts {
    struct Entry {
        std::unique_ptr<std::string> text;
        std::shared_ptr<const WorkFailureOrigin> failureOf;
    };
    std::mutex lock;
    std::map<uintptr_t, Entry> texts;
};
PostedTexts& Texts() {
    static PostedTexts* texts = new PostedTexts;  // lives to the process's end
    return *texts;
}

}  // namespace

// ---------------------------------------------------------------- the queue

void SetMainLoopDriver(std::function<void()> wake) {
    std::deque<std::function<void()>> dropped;
    {
        Driver& d = TheDriver();
        std::lock_guard lock(d.lock);
        d.wake = std::move(wake);
        if (!d.wake) dropped.swap(d.jobs);
    }
    // Dropped outside the lock: a dropped job answers its waiting worker.
    dropped.clear();
}

bool HasMainLoopDriver() {
    Driver& d = TheDriver();
    std::lock_guard lock(d.lock);
    return static_cast<bool>(d.wake);
}

// The job runs with the lock released, so it may queue further jobs. The answer tells whether more
// are waiting.
bool RunNextMainLoopJob() {
    Driver& d = TheDriver();
    std::function<void()> job;
    {
        std::lock_guard lock(d.lock);
        if (d.jobs.empty()) return false;
        job = std::move(d.jobs.front());
        d.jobs.pop_front();
    }
    job();
    // Destroyed before the lock is taken again, because a job's captures may run code of their own
    // when they go.
    job = nullptr;
    std::lock_guard lock(d.lock);
    return !d.jobs.empty();
}

size_t MainLoopJobsWaiting() {
    Driver& d = TheDriver();
    std::lock_guard lock(d.lock);
    return d.jobs.size();
}

bool QueueMainLoopJob(std::function<void()> job) {
    Driver& d = TheDriver();
    // The mutex is not recursive and is held during the wake call, so wake must only signal the
    // loop and not call back into this queue.
    std::unique_lock lock(d.lock);
    if (!d.wake || !job) return false;
    d.jobs.push_back(std::move(job));
    // Under the lock: once the driver is cleared no wake is under way.
    d.wake();
    return true;
}

// ---------------------------------------------------------------- waiting for the user-interface thread

bool RunOnMainThreadAndWait(const std::function<void()>& call, bool mainLoopOnly,
                            const std::function<void(std::function<void()>)>& post,
                            const std::function<bool()>& cancelled) {
    // A call goes from waiting to running to done, or from waiting to abandoned. Once running it
    // can't be abandoned, since the task uses the caller's function by reference and the worker
    // has to stay until it ends.
    enum State { kWaiting, kRunning, kDone, kAbandoned };
    struct Pending {
        std::mutex lock;
        std::condition_variable changed;
        State state = kWaiting;
        void Abandon() {
            std::lock_guard lk(lock);
            if (state == kWaiting) state = kAbandoned;
            changed.notify_all();
        }
    };
    // Held by every copy of the task: when the last one goes without having
    // run (a dropped job, a discarded event), the worker stops waiting.
    struct Guard {
        explicit Guard(std::shared_ptr<Pending> p) : pending(std::move(p)) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { pending->Abandon(); }
        std::shared_ptr<Pending> pending;
    };
    auto pending = std::make_shared<Pending>();
    // Registered before the check below: a close that begins between the two steps is then still
    // noticed.
    const int listener = AddCloseWaitListener([pending] { pending->Abandon(); });
    struct Remove {
        int id;
        ~Remove() { RemoveCloseWaitListener(id); }
    } remove{listener};
    if (SharedWorkCloseWaiting()) return false;
    {
        auto guard = std::make_shared<Guard>(pending);
        // An abandoned task may still reach the user-interface thread; it
        // then leaves call alone, which may be gone by then.
        std::function<void()> task = [guard, &call] {
            Pending& p = *guard->pending;
            {
                std::lock_guard lk(p.lock);
                if (p.state != kWaiting) return;
                p.state = kRunning;
            }
            // Marks the end in a destructor, so the worker is released even when the call throws.
            struct Done {
                Pending& p;
                ~Done() {
                    std::lock_guard lk(p.lock);
                    p.state = kDone;
                    p.changed.notify_all();
                }
            } done{p};
            call();
        };
        // Without this the local pointer would keep the guard alive, and a dropped task would not
        // end the wait.
        guard.reset();
        // The queue gets a copy, so the task is still whole for post when the queue refuses it.
        const bool queued = mainLoopOnly && QueueMainLoopJob(task);
        if (!queued) {
            if (!post) return false;
            post(std::move(task));
        }
        // The local task goes here: the queued copy alone keeps the guard.
    }
    std::unique_lock lk(pending->lock);
    while (pending->state == kWaiting || pending->state == kRunning) {
        pending->changed.wait_for(lk, std::chrono::milliseconds(50));
        if (pending->state != kWaiting || !cancelled) continue;
        // The caller's function runs without the lock, so it can't hold up the task. The task may
        // start meanwhile, hence the second look at the state before giving up.
        lk.unlock();
        const bool stop = cancelled();
        lk.lock();
        if (stop && pending->state == kWaiting) pending->state = kAbandoned;
    }
    return pending->state == kDone;
}

bool InScheduledJob() {
    return t_inScheduledJob;
}

// Keeping the former value lets scopes nest: leaving an inner one does not end the outer.
ScheduledJobScope::ScheduledJobScope() : m_was(t_inScheduledJob) {
    t_inScheduledJob = true;
}

ScheduledJobScope::~ScheduledJobScope() {
    t_inScheduledJob = m_was;
}

// ---------------------------------------------------------------- posted texts

uintptr_t PostWorkerText(platform::MessageTarget* target, const std::string& text, uint32_t type,
                         std::shared_ptr<const WorkFailureOrigin> failureOf) {
    if (!target) return 0;
    auto kept = std::make_unique<std::string>(text);
    const uintptr_t key = reinterpret_cast<uintptr_t>(kept->c_str());
    PostedTexts& t = Texts();
    {
        // Stored before posting, as the receiver may look for the text before post returns. A
        // failed post takes it out again.
        std::lock_guard lock(t.lock);
        t.texts.emplace(key, PostedTexts::Entry{std::move(kept), std::move(failureOf)});
    }
    if (target->post(frame_msg::kShowMessage, key, static_cast<intptr_t>(type | kPostedTextFlag))) return key;
    std::lock_guard lock(t.lock);
    t.texts.erase(key);
    return 0;
}

PostedText TakePostedWorkerText(uintptr_t wparam) {
    PostedTexts& t = Texts();
    // A text can be taken once; a second try, or a number that is no key, gives an empty result
    // because the number is looked up and not used as a pointer.
    std::lock_guard lock(t.lock);
    const auto it = t.texts.find(wparam);
    if (it == t.texts.end()) return {};
    PostedText taken{true, std::move(*it->second.text), std::move(it->second.failureOf)};
    t.texts.erase(it);
    return taken;
}

std::string TakePostedText(uintptr_t wparam) {
    return TakePostedWorkerText(wparam).text;
}

void ShowOrPostBox(MessageBoxService* boxes, const std::string& text, uint32_t type) {
    // When posting fails on the worker, the box is shown directly from that thread instead.
    if (OnSharedWorkThread() && PostWorkerText(GetApplicationMainWindow(), text, type)) return;
    if (boxes) boxes->Show(text, type);
}

}  // namespace radurad
