// The wizard sheet's navigation and the worker thread wrapper.
#include "console/shell/wizard_sheet.h"
#include "console/shell/worker_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace radurad;

// A page that records what the sheet asked of it and answers as told.
struct FakePage : CWizardPage {
    // The page holds a reference to its owner's log, so the log must outlive the page.
    FakePage(int id, std::vector<std::string>& log) : CWizardPage(id), m_log(log) {}
    bool OnSetActive() override {
        // Logged before the refusal check, so a refused activation still leaves a "set" entry that
        // a test can look for.
        m_log.push_back("set " + std::to_string(DialogId()));
        if (refuseActivation) return false;
        // The sheet learns the buttons only during a successful activation. Changing the field on
        // a page that is already active has no effect until that page is activated again.
        Sheet()->SetWizardButtons(buttons);
        return true;
    }
    bool OnKillActive() override {
        m_log.push_back("kill " + std::to_string(DialogId()));
        // A page with keep set answers false, which holds the sheet on that page.
        return !keep;
    }
    int OnWizardNext() override { return next; }
    int OnWizardBack() override { return back; }
    bool OnQueryCancel() override { return allowCancel; }
    void OnCancel() override { m_log.push_back("cancel " + std::to_string(DialogId())); }
    bool OnWizardFinish() override { return allowFinish; }

    std::vector<std::string>& m_log;
    bool refuseActivation = false;
    bool keep = false;
    bool allowCancel = true;
    bool allowFinish = true;
    int next = wizard::kDefault;
    int back = wizard::kDefault;
    uint32_t buttons = wizard::kBack | wizard::kNext | wizard::kFinish;
};

// Three pages with ids 100, 200 and 300 sit at indexes 0, 1 and 2 and write to one shared log,
// which shows the order of calls across pages. Member order matters: log comes first because the
// pages bind to it, and the sheet comes last so that it is destroyed before the pages it was given
// pointers to.
struct Sheet3 {
    std::vector<std::string> log;
    FakePage a{100, log}, b{200, log}, c{300, log};
    CWizardSheet sheet{"caption"};
    Sheet3() {
        sheet.AddPage(&a);
        sheet.AddPage(&b);
        sheet.AddPage(&c);
    }
};

TEST(console_wizards_Sheet, NavigationFollowsThePagesAnswers) {
    struct Case {
        const char* what;
        // Runs before Start, so it can shape the first activation as well as the later move.
        std::function<void(Sheet3&)> arrange;
        std::function<bool(CWizardSheet&)> press;
        bool accepted;
        int activeAfter;
    };
    const Case cases[] = {
        {"Next goes to the following page", [](Sheet3&) {}, [](CWizardSheet& s) { return s.Next(); }, true, 1},
        {"Next names a page by its dialog id", [](Sheet3& t) { t.a.next = 300; },
         [](CWizardSheet& s) { return s.Next(); }, true, 2},
        {"Next that stays", [](Sheet3& t) { t.a.next = wizard::kStay; }, [](CWizardSheet& s) { return s.Next(); },
         false, 0},
        {"Next to an unknown page", [](Sheet3& t) { t.a.next = 999; }, [](CWizardSheet& s) { return s.Next(); }, false,
         0},
        {"a page that keeps itself", [](Sheet3& t) { t.a.keep = true; }, [](CWizardSheet& s) { return s.Next(); },
         false, 0},
        {"a page that refuses activation", [](Sheet3& t) { t.b.refuseActivation = true; },
         [](CWizardSheet& s) { return s.Next(); }, false, 0},
        {"Next not offered", [](Sheet3& t) { t.a.buttons = wizard::kBack; }, [](CWizardSheet& s) { return s.Next(); },
         false, 0},
        {"Back on the first page", [](Sheet3&) {}, [](CWizardSheet& s) { return s.Back(); }, false, 0},
    };
    for (const Case& c : cases) {
        // Each row gets its own sheet, because arrange changes the pages and press may move the
        // sheet.
        Sheet3 t;
        c.arrange(t);
        ASSERT_TRUE(t.sheet.Start()) << c.what;
        EXPECT_EQ(c.press(t.sheet), c.accepted) << c.what;
        EXPECT_EQ(t.sheet.ActiveIndex(), c.activeAfter) << c.what;
        // Neither an accepted nor a refused move may end the sheet.
        EXPECT_FALSE(t.sheet.Ended()) << c.what;
    }
}

TEST(console_wizards_Sheet, RefusedActivationReactivatesThePageLeft) {
    Sheet3 t;
    t.b.refuseActivation = true;
    t.sheet.Start();
    // Set after Start, so the sheet still offers all three buttons and Next is allowed. The new
    // value can reach the sheet only when page 100 is activated again, which is what the Buttons
    // check below relies on.
    t.a.buttons = wizard::kNext;
    // Drops the entries made by Start, leaving only the calls caused by Next.
    t.log.clear();
    EXPECT_FALSE(t.sheet.Next());
    EXPECT_EQ(t.log, (std::vector<std::string>{"kill 100", "set 200", "set 100"}));
    EXPECT_EQ(t.sheet.Buttons(), wizard::kNext);
}

TEST(console_wizards_Sheet, BackNamesItsTarget) {
    Sheet3 t;
    t.sheet.Start();
    // Next jumps from index 0 to index 2, so a Back that merely stepped to the previous page would
    // land on 1. Ending at 0 shows that the id 100 was used.
    t.a.next = 300;
    t.c.back = 100;
    ASSERT_TRUE(t.sheet.Next());
    ASSERT_TRUE(t.sheet.Back());
    EXPECT_EQ(t.sheet.ActiveIndex(), 0);
}

TEST(console_wizards_Sheet, FinishAndCancelEndTheSheet) {
    {
        Sheet3 t;
        t.sheet.Start();
        // The page is asked at each press, so one sheet can refuse first and accept later without
        // being restarted.
        t.a.allowFinish = false;
        EXPECT_FALSE(t.sheet.Finish());
        t.a.allowFinish = true;
        EXPECT_TRUE(t.sheet.Finish());
        EXPECT_EQ(t.sheet.Result(), wizard::kResultFinish);
        EXPECT_FALSE(t.sheet.Next()) << "an ended sheet does not move";
    }
    {
        Sheet3 t;
        t.sheet.Start();
        t.a.allowCancel = false;
        EXPECT_FALSE(t.sheet.Cancel());
        t.a.allowCancel = true;
        // The page allows cancelling again by now, so the refusal below can come only from the
        // disabled button.
        t.sheet.EnableCancel(false);
        EXPECT_FALSE(t.sheet.Cancel()) << "a disabled Cancel button";
        t.sheet.EnableCancel(true);
        EXPECT_TRUE(t.sheet.Cancel());
        EXPECT_EQ(t.sheet.Result(), wizard::kResultCancel);
        // The active page hears of the cancel through OnCancel, and nothing is logged after it.
        EXPECT_EQ(t.log.back(), "cancel 100");
    }
}

// ---------------------------------------------------------------- worker

TEST(console_wizards_Worker, StopWaitsForTheRoutineCooperatively) {
    CWorkerThread never;
    EXPECT_FALSE(never.IsRunning());
    // With no thread there is nothing to wait for: Stop succeeds and its first argument, 7,
    // becomes the exit code.
    EXPECT_TRUE(never.Stop(7, 400)) << "a wrapper without a thread";
    EXPECT_EQ(never.ExitCode(), 7u);

    CWorkerThread returned;
    ASSERT_TRUE(returned.Start([](const std::atomic<bool>&) { return 3u; }));
    // The first routine may already have returned by this point, and the second Start must be
    // refused even so.
    EXPECT_FALSE(returned.Start([](const std::atomic<bool>&) { return 0u; })) << "one thread at a time";
    EXPECT_TRUE(returned.Stop(0, 2000));
    EXPECT_FALSE(returned.IsRunning());
    EXPECT_EQ(returned.ExitCode(), 3u) << "the routine's own result";

    // A routine that polls the stop flag ends when asked.
    CWorkerThread polling;
    // The flag is read between sleeps of 2 ms, so the 5000 ms limit leaves ample room. The result
    // 9 differs from the 0 passed to Stop, which shows whose value is kept.
    ASSERT_TRUE(polling.Start([](const std::atomic<bool>& stop) {
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return 9u;
    }));
    EXPECT_TRUE(polling.Stop(0, 5000));
    EXPECT_EQ(polling.ExitCode(), 9u);
}

TEST(console_wizards_Worker, AnOverrunningRoutineIsNeverKilled) {
    // Both flags are captured by reference and declared before the wrapper, so they are destroyed
    // after it.
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    CWorkerThread w;
    // The stop flag is ignored here; only release lets the routine end.
    ASSERT_TRUE(w.Start([&](const std::atomic<bool>&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        finished = true;
        return 1u;
    }));
    // After 50 ms Stop gives up with false, but the thread keeps running and the request stays
    // set, so a later Stop can still succeed.
    EXPECT_FALSE(w.Stop(0, 50)) << "the wait is bounded";
    EXPECT_TRUE(w.IsRunning());
    EXPECT_TRUE(w.StopRequested());
    release = true;
    EXPECT_TRUE(w.Stop(0, 5000));
    EXPECT_TRUE(finished) << "the routine ran to its end";
}

TEST(console_wizards_Worker, AStopFromTheWorkerOnlyAsks) {
    CWorkerThread w;
    // Starts at -1 to mean that the inner Stop has not returned yet; 0 and 1 are its two answers.
    std::atomic<int> selfStop{-1};
    std::atomic<bool> go{false};
    // The routine waits for go, so it does not call Stop on the wrapper until Start has returned
    // on the main thread.
    ASSERT_TRUE(w.Start([&](const std::atomic<bool>& stop) {
        while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        selfStop = w.Stop(5, 400) ? 1 : 0;
        return stop.load() ? 2u : 0u;
    }));
    go = true;
    while (selfStop == -1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(w.Stop(0, 5000));
    // Called on its own thread, Stop reports failure, since a thread cannot wait for its own end.
    // The code 5 it passed is not kept: the exit code is the routine's 2.
    EXPECT_EQ(selfStop, 0);
    EXPECT_EQ(w.ExitCode(), 2u);
}

}  // namespace
