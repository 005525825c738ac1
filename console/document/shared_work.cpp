#include "console/document/shared_work.h"

#include "console/document/main_loop.h"
#include "console/document/raduraddoc.h"
#include "console/common/frame_messages.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace radurad {

namespace {

std::atomic<platform::MessageTarget*> g_mainWindow{nullptr};
std::atomic<bool> g_documentClosing{false};

// The listeners of a close wait; the flag changes under their lock, so a
// listener added after a close wait started sees it set.
struct CloseWaitListeners {
    std::mutex lock;
    std::map<int, std::function<void()>> listeners;
    int next = 1;
};
CloseWaitListeners& Listeners() {
    static CloseWaitListeners* listeners = new CloseWaitListeners;  // lives to the process's end
    return *listeners;
}

class SharedWorkQueue {
public:
    ~SharedWorkQueue() { Wait(); }

    void Post(SharedWorkCallback callback, uintptr_t parameter) {
        std::lock_guard lk(m_lock);
        if (!m_running) {
            // The previous thread has left its loop; joining it is immediate.
            if (m_thread.joinable()) m_thread.join();
            m_running = true;
            ++m_started;
            m_thread = std::thread([this] { Run(); });
        }
        m_items.push_back({std::move(callback), parameter});
    }

    void Wait() {
        std::unique_lock lk(m_lock);
        m_idle.wait(lk, [this] { return !m_running; });
        if (m_thread.joinable()) m_thread.join();
    }

    bool OnThread() {
        std::lock_guard lk(m_lock);
        return m_running && m_thread.get_id() == std::this_thread::get_id();
    }

    bool Running() {
        std::lock_guard lk(m_lock);
        return m_running;
    }

    uint64_t Started() {
        std::lock_guard lk(m_lock);
        return m_started;
    }

private:
    struct Item {
        SharedWorkCallback callback;
        uintptr_t parameter;
    };

    void Run() {
        for (;;) {
            Item item;
            {
                std::lock_guard lk(m_lock);
                if (m_items.empty() || !m_items.front().callback) {
                    if (!m_items.empty()) m_items.pop_front();
                    m_running = false;
                    m_idle.notify_all();
                    return;
                }
                item = std::move(m_items.front());
                m_items.pop_front();
            }
            Call(item);
        }
    }

    static void Call(const Item& item) {
        const std::string failure = FailureTextOf([&] { item.callback(GetActiveRaduradDoc(), item.parameter); });
        // A failed job is reported like a failed work item; the queue goes on.
        // Not while a document closes: the user-interface thread waits for
        // this queue then and cannot show a message.
        // Posted: the job does not wait for the box.
        if (!failure.empty() && !g_documentClosing.load())
            PostWorkerText(g_mainWindow.load(), failure, mb::kIconWarning);
    }

    std::mutex m_lock;
    std::condition_variable m_idle;
    std::deque<Item> m_items;
    std::thread m_thread;
    bool m_running = false;
    uint64_t m_started = 0;
};

SharedWorkQueue& Queue() {
    static SharedWorkQueue queue;
    return queue;
}

}  // namespace

void PostSharedWork(SharedWorkCallback callback, uintptr_t parameter) {
    Queue().Post(std::move(callback), parameter);
}

void WaitForSharedWork() {
    Queue().Wait();
}

void WaitForSharedWorkBeforeClose() {
    if (!Queue().Running()) return;
    {
        CloseWaitListeners& l = Listeners();
        std::lock_guard lock(l.lock);
        g_documentClosing.store(true);
        for (auto& [id, abandon] : l.listeners) abandon();
    }
    Queue().Wait();
    std::lock_guard lock(Listeners().lock);
    g_documentClosing.store(false);
}

int AddCloseWaitListener(std::function<void()> abandon) {
    CloseWaitListeners& l = Listeners();
    std::lock_guard lock(l.lock);
    const int id = l.next++;
    l.listeners.emplace(id, std::move(abandon));
    return id;
}

void RemoveCloseWaitListener(int id) {
    CloseWaitListeners& l = Listeners();
    std::lock_guard lock(l.lock);
    l.listeners.erase(id);
}

bool SharedWorkCloseWaiting() {
    return g_documentClosing.load();
}

bool OnSharedWorkThread() {
    return Queue().OnThread();
}

bool CallOnUserInterfaceThread(const std::function<void()>& call,
                               const std::function<void(std::function<void()>)>& post) {
    // A scheduled job's calls wait for the main loop with no modal window
    // open; the others go to the event loop as it runs.
    return RunOnMainThreadAndWait(call, InScheduledJob(), post);
}

bool SharedWorkRunning() {
    return Queue().Running();
}
uint64_t SharedWorkThreadsStarted() {
    return Queue().Started();
}

void SetApplicationMainWindow(platform::MessageTarget* window) {
    g_mainWindow.store(window);
}
platform::MessageTarget* GetApplicationMainWindow() {
    return g_mainWindow.load();
}

CRaduradDoc* GetActiveRaduradDoc() {
    platform::MessageTarget* w = g_mainWindow.load();
    // While a document closes its user-interface thread waits for the shared
    // work: asking it would wait for ever, and the closing document is no
    // longer the one to work on.
    if (!w || g_documentClosing.load()) return nullptr;
    auto* link = reinterpret_cast<FrameDocumentLink*>(w->send(frame_msg::kGetActiveDoc, 0, 0));
    return dynamic_cast<CRaduradDoc*>(link);
}

intptr_t GetActiveRaduradView() {
    platform::MessageTarget* w = g_mainWindow.load();
    return w ? w->send(frame_msg::kGetActiveView, 0, 0) : 0;
}

}  // namespace radurad
