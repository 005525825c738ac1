#include "console/document/shared_work.h"

#include "console/document/raduraddoc.h"
#include "console/shell/messages.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace radurad {

namespace {

std::atomic<platform::MessageTarget*> g_mainWindow{nullptr};
std::atomic<bool> g_documentClosing{false};

class SharedWorkQueue {
public:
    ~SharedWorkQueue() { Wait(); }

    void Post(SharedWorkCallback callback, uintptr_t parameter) {
        std::lock_guard lk(lock_);
        if (!running_) {
            // The previous thread has left its loop; joining it is immediate.
            if (thread_.joinable()) thread_.join();
            running_ = true;
            ++started_;
            thread_ = std::thread([this] { Run(); });
        }
        items_.push_back({std::move(callback), parameter});
    }

    void Wait() {
        std::unique_lock lk(lock_);
        idle_.wait(lk, [this] { return !running_; });
        if (thread_.joinable()) thread_.join();
    }

    bool Running() {
        std::lock_guard lk(lock_);
        return running_;
    }

    uint64_t Started() {
        std::lock_guard lk(lock_);
        return started_;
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
                std::lock_guard lk(lock_);
                if (items_.empty() || !items_.front().callback) {
                    if (!items_.empty()) items_.pop_front();
                    running_ = false;
                    idle_.notify_all();
                    return;
                }
                item = std::move(items_.front());
                items_.pop_front();
            }
            Call(item);
        }
    }

    static void Call(const Item& item) {
        const std::string failure = FailureTextOf([&] { item.callback(GetActiveRaduradDoc(), item.parameter); });
        // A failed job is reported like a failed work item; the queue goes on.
        // Not while a document closes: the user-interface thread waits for
        // this queue then and cannot show a message.
        if (!failure.empty() && !g_documentClosing.load())
            if (platform::MessageTarget* w = g_mainWindow.load())
                w->send(frame_msg::kShowMessage, reinterpret_cast<uintptr_t>(failure.c_str()), mb::kIconWarning);
    }

    std::mutex lock_;
    std::condition_variable idle_;
    std::deque<Item> items_;
    std::thread thread_;
    bool running_ = false;
    uint64_t started_ = 0;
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
    g_documentClosing.store(true);
    Queue().Wait();
    g_documentClosing.store(false);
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
