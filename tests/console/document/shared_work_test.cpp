// The shared work queue: its thread starts on demand, serves the jobs in
// order with the active document, ends when the queue is empty and is
// replaced by a new thread on the next post.
#include "tests/console/document/doc_fixture.h"

#include "console/document/shared_work.h"
#include "console/document/core_raise.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace doctest {
namespace {

using namespace radurad;

class console_document_SharedWork : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        ui.SetFrameHandler([this](uint32_t msg, uintptr_t w, intptr_t l) -> intptr_t {
            if (msg == frame_msg::kGetActiveDoc) return active ? active->Handle() : 0;
            if (msg == frame_msg::kGetActiveView) return 77;
            if (msg == frame_msg::kShowMessage) {
                std::lock_guard lk(lock);
                shownTexts.push_back(reinterpret_cast<const char*>(w));
            }
            return 0;
        });
        SetApplicationMainWindow(&ui.Frame());
    }
    void TearDown() override {
        // Jobs may still ask the user-interface thread: serve it while they end.
        ui.PumpUntil([] { return !SharedWorkRunning(); }, 5000);
        WaitForSharedWork();
        SetApplicationMainWindow(nullptr);
    }

    struct Call {
        CRaduradDoc* doc;
        uintptr_t parameter;
        std::thread::id thread;
    };
    std::vector<Call> Calls() {
        std::lock_guard lk(lock);
        return calls;
    }
    SharedWorkCallback Record() {
        return [this](CRaduradDoc* doc, uintptr_t p) {
            std::lock_guard lk(lock);
            calls.push_back({doc, p, std::this_thread::get_id()});
        };
    }

    FrameDocumentLink* active = nullptr;
    std::vector<Call> calls;
    std::vector<std::string> shownTexts;
};

TEST_F(console_document_SharedWork, ThreadEndsWhenEmptyAndTheNextPostStartsAnother) {
    CRaduradDoc doc(Services());
    active = &doc;
    const uint64_t before = SharedWorkThreadsStarted();
    for (uintptr_t p = 1; p <= 3; ++p) PostSharedWork(Record(), p);
    ASSERT_TRUE(ui.PumpUntil([&] { return Calls().size() == 3 && !SharedWorkRunning(); }, 5000));
    EXPECT_EQ(SharedWorkThreadsStarted(), before + 1) << "one thread serves jobs queued while it runs";
    auto first = Calls();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(first[i].doc, &doc);
        EXPECT_EQ(first[i].parameter, i + 1);
        EXPECT_NE(first[i].thread, std::this_thread::get_id());
    }

    active = nullptr;  // the document window has gone
    PostSharedWork(Record(), 9);
    ASSERT_TRUE(ui.PumpUntil([&] { return Calls().size() == 4 && !SharedWorkRunning(); }, 5000));
    EXPECT_EQ(SharedWorkThreadsStarted(), before + 2);
    EXPECT_EQ(Calls()[3].doc, nullptr);
    EXPECT_EQ(Calls()[3].parameter, 9u);
}

TEST_F(console_document_SharedWork, EmptyCallbackEndsTheThreadAndLaterJobsWaitForTheNextPost) {
    std::atomic<bool> release{false};
    PostSharedWork([&](CRaduradDoc*, uintptr_t) {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    PostSharedWork({});
    PostSharedWork(Record(), 5);
    release = true;
    ASSERT_TRUE(ui.PumpUntil([&] { return !SharedWorkRunning(); }, 5000));
    EXPECT_TRUE(Calls().empty());
    PostSharedWork(Record(), 6);
    ASSERT_TRUE(ui.PumpUntil([&] { return Calls().size() == 2; }, 5000));
    EXPECT_EQ(Calls()[0].parameter, 5u);
    EXPECT_EQ(Calls()[1].parameter, 6u);
}

TEST_F(console_document_SharedWork, FailingJobIsReportedAndTheQueueGoesOn) {
    PostSharedWork([](CRaduradDoc*, uintptr_t) { ThrowVMUserException("report failed"); });
    PostSharedWork(Record(), 2);
    ASSERT_TRUE(ui.PumpUntil([&] { return Calls().size() == 1; }, 5000));
    std::lock_guard lk(lock);
    EXPECT_EQ(shownTexts, std::vector<std::string>{"report failed"});
}

TEST_F(console_document_SharedWork, ActiveDocumentAndViewNeedAMainWindow) {
    CRaduradDoc doc(Services());
    active = &doc;
    std::atomic<bool> done{false};
    CRaduradDoc* seen = nullptr;
    intptr_t view = 0;
    std::thread asker([&] {
        seen = GetActiveRaduradDoc();
        view = GetActiveRaduradView();
        done = true;
    });
    ASSERT_TRUE(ui.PumpUntil([&] { return done.load(); }, 5000));
    asker.join();
    EXPECT_EQ(seen, &doc);
    EXPECT_EQ(view, 77);
    SetApplicationMainWindow(nullptr);
    EXPECT_EQ(GetActiveRaduradDoc(), nullptr);
    EXPECT_EQ(GetActiveRaduradView(), 0);
}

TEST_F(console_document_SharedWork, ClosingDocumentWaitsForTheRunningJob) {
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    auto doc = std::make_unique<CRaduradDoc>(Services());
    PostSharedWork([&](CRaduradDoc*, uintptr_t) {
        started = true;
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Asked while the document closes: no answer is waited for.
        EXPECT_EQ(GetActiveRaduradDoc(), nullptr);
        finished = true;
    });
    ASSERT_TRUE(ui.PumpUntil([&] { return started.load(); }, 5000));
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release = true;
    });
    doc.reset();
    EXPECT_TRUE(finished.load()) << "the document went while a job ran";
    releaser.join();
}

// A job that has the user-interface thread run something waits for it; a
// closing document's wait abandons it (the call is never run, even when the
// task reaches the event loop later), and afterwards such calls work again.
TEST_F(console_document_SharedWork, AJobWaitingForTheUserInterfaceThreadIsAbandonedWhenADocumentCloses) {
    std::mutex tasksLock;
    std::vector<std::function<void()>> tasks;
    auto keep = [&](std::function<void()> task) {
        std::lock_guard lk(tasksLock);
        tasks.push_back(std::move(task));
    };
    auto queued = [&] {
        std::lock_guard lk(tasksLock);
        return tasks.size();
    };
    std::atomic<int> ran{0};
    std::atomic<int> answer{-1};
    auto doc = std::make_unique<CRaduradDoc>(Services());
    PostSharedWork([&](CRaduradDoc*, uintptr_t) { answer = CallOnUserInterfaceThread([&] { ++ran; }, keep); });
    ASSERT_TRUE(ui.PumpUntil([&] { return queued() == 1; }, 5000));
    doc.reset();  // waits for the shared work: returns only because the job was answered
    EXPECT_EQ(answer.load(), 0);
    EXPECT_FALSE(SharedWorkCloseWaiting());
    tasks.front()();
    EXPECT_EQ(ran.load(), 0) << "an abandoned call is not run";

    // Served by the user-interface thread: the call runs there and the job goes on.
    answer = -1;
    PostSharedWork([&](CRaduradDoc*, uintptr_t) { answer = CallOnUserInterfaceThread([&] { ++ran; }, keep); });
    ASSERT_TRUE(ui.PumpUntil([&] { return queued() == 2; }, 5000));
    tasks.back()();
    WaitForSharedWork();
    EXPECT_EQ(answer.load(), 1);
    EXPECT_EQ(ran.load(), 1);
}

}  // namespace
}  // namespace doctest
