// The progress windows' logic on a window-free user-interface thread: the
// counter and its texts, the requests before and during a run, cancel, and
// the close by code from a worker thread.
#include "console/shell/progress.h"
#include "tests/console/document/support.h"
#include "console/text/text_format.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace doctest {
namespace {

using namespace radurad;

TEST(console_document_Percent, PercentAndSizeTexts) {
    ASSERT_TRUE(StartTextEngine());
    PercentHelper p;
    EXPECT_EQ(p.GetPercent(), 0u) << "total 0 gives 0 %";
    p.SetTotal(3);
    p.SetDone(2);
    EXPECT_EQ(p.GetPercent(), 66u) << "truncated toward zero";
    p.SetTotal(0xFFFFFFFFu);
    p.SetDone(0xFFFFFFFFu);
    EXPECT_EQ(p.GetPercent(), 100u) << "no overflow for large counts";

    struct Case {
        uint32_t count;
        std::string text;
    } cases[] = {
        {1023, text::FormatTranslatedText("IDMessage1PercentHelper_h_01", {1023u})},
        {1024, text::FormatTranslatedText("IDMessage1PercentHelper_h_02", {"1.0"})},
        {1536, text::FormatTranslatedText("IDMessage1PercentHelper_h_02", {"1.5"})},
        {1048576, text::FormatTranslatedText("IDMessage1PercentHelper_h_03", {"1.0"})},
    };
    for (const Case& c : cases) EXPECT_EQ(PercentHelper::FormatSize(c.count), c.text) << c.count;
    PercentHelper q;
    q.SetTotal(200);
    q.SetDone(50);
    EXPECT_EQ(q.FormatPercent(false, "Reading"), "Reading (25%)...");
}

// One modal run of a progress window on the test thread while `work` runs
// on a worker thread; the run's end code.
class console_document_ProgressRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StartTextEngine()); }

    int Run(ProgressDialogBase& dlg, HeadlessProgressView& view, std::function<void()> work) {
        dlg.InitialisedEvent().ResetEvent();
        std::thread worker([&] {
            if (dlg.InitialisedEvent().WaitForObject(5000)) work();
        });
        const int code = dlg.RunModal(view);
        worker.join();
        return code;
    }

    UiQueue ui;
};

TEST_F(console_document_ProgressRun, FullWindowFollowsTransferProgressAndEndsByCode) {
    HeadlessProgressView view(ui);
    g_FullProgressDlg.SetTotal(0);
    g_FullProgressDlg.SetText("Reading");
    g_FullProgressDlg.SetMode(1);  // no window yet: ignored
    const int code = Run(g_FullProgressDlg, view, [] {
        // Counts before the start (total 0) change nothing.
        g_FullProgressDlg.OnPCNotification(2, 100);
        EXPECT_EQ(g_FullProgressDlg.GetPercent(), 0u);
        g_FullProgressDlg.OnPCNotification(5, 1000);
        g_FullProgressDlg.SetCountBase(200);
        g_FullProgressDlg.OnPCNotification(3, 300);
        EXPECT_EQ(g_FullProgressDlg.GetTotal(), 1000u);
        EXPECT_EQ(g_FullProgressDlg.GetPercent(), 50u);
        EXPECT_TRUE(g_FullProgressDlg.CloseByCode(false));
    });
    EXPECT_EQ(code, kIdOk);
    EXPECT_EQ(g_FullProgressDlg.Text(), "Reading") << "the text stored before the window existed";
    EXPECT_EQ(view.Bar(), 50);
    ASSERT_FALSE(view.Texts().empty());
    PercentHelper expect;
    expect.SetTotal(1000);
    expect.SetDone(500);
    EXPECT_EQ(view.Texts().back(), expect.FormatStatus("Reading"));
    EXPECT_FALSE(g_FullProgressDlg.Exists());
    EXPECT_FALSE(g_FullProgressDlg.CloseByCode(false)) << "no window: nothing to close";
}

TEST_F(console_document_ProgressRun, CancelAsksButOnlyTheWorkerCloses) {
    for (bool full : {true, false}) {
        ProgressDialogBase& dlg = full ? static_cast<ProgressDialogBase&>(g_FullProgressDlg)
                                       : static_cast<ProgressDialogBase&>(g_InfoProgressDlg);
        HeadlessProgressView view(ui);
        dlg.CancelEvent().ResetEvent();
        std::atomic<bool> sawCancel{false};
        view.onShown = [&] {
            // Enter first: once Cancel has set the event, the worker may
            // close the window by code, and an Enter after that ends it.
            ui.Call([&] {
                dlg.OnOkCommand();
                dlg.OnCancelCommand();
            });
        };
        const int code = Run(dlg, view, [&] {
            // The user's Cancel and Enter did not end the window.
            sawCancel = dlg.CancelEvent().WaitForObject(30000);
            EXPECT_TRUE(dlg.Exists());
            dlg.CloseByCode(true);
        });
        EXPECT_TRUE(sawCancel) << full;
        EXPECT_EQ(code, kIdCancel) << full;
        const char* key = full ? "IDMessageFullProgressDlgCpp00" : "IDMessageInformationOnlyProgressDlgCpp00";
        ASSERT_FALSE(view.Texts().empty());
        EXPECT_EQ(view.Texts().back(), T(key)) << full;
    }
    EXPECT_TRUE(g_FullProgressDlg.CancelRequested());
}

TEST_F(console_document_ProgressRun, CloseBeforeAnythingWasPumpedEndsTheRunAtOnce) {
    HeadlessProgressView view(ui);
    g_InfoProgressDlg.SetText("Connecting");
    // Closed from within the initialisation, before the loop runs.
    view.onShown = [] { g_InfoProgressDlg.CloseByCode(false); };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(g_InfoProgressDlg.RunModal(view), kIdOk);
    // The bound is a hang guard: how soon it ends is the machine's speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ASSERT_FALSE(view.Texts().empty());
    EXPECT_EQ(view.Texts().front(), "Connecting");
}

TEST_F(console_document_ProgressRun, InformationWindowCancelButtonAndIndicatorPerRun) {
    HeadlessProgressView first(ui);
    g_InfoProgressDlg.EnableCancel(true);
    g_InfoProgressDlg.SetInitialText("Working", true);
    first.onShown = [] { g_InfoProgressDlg.CloseByCode(false); };
    g_InfoProgressDlg.RunModal(first);
    EXPECT_TRUE(first.CancelShown());
    EXPECT_EQ(first.Indicator(), "Working");

    // Every run starts with a hidden cancel button unless asked again.
    HeadlessProgressView second(ui);
    second.onShown = [] { g_InfoProgressDlg.CloseByCode(false); };
    g_InfoProgressDlg.SetInitialText("", false);
    g_InfoProgressDlg.RunModal(second);
    EXPECT_FALSE(second.CancelShown());

    // While closing (after Cancel), texts from the worker are refused.
    HeadlessProgressView third(ui);
    third.onShown = [&] {
        g_InfoProgressDlg.OnCancelCommand();
        EXPECT_EQ(g_InfoProgressDlg.SetText("late"), 0);
        g_InfoProgressDlg.CloseByCode(true);
    };
    EXPECT_EQ(g_InfoProgressDlg.RunModal(third), kIdCancel);
}

}  // namespace
}  // namespace doctest
