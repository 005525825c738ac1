/*
 * Checks how the view opens, switches, closes and notifies its tab pages, with no window behind
 * it. The view drives a fake host, which creates fake pages, records what it is told and can be
 * set to refuse reads, applies or page creation. Pages take their answers from behaviour entries
 * kept in the host, so a test can change a page's answer while the page is open. Host and pages
 * write to one log, which shows the order of events across them. Posted callbacks wait in the
 * host's queue until the test runs them, and the fixture calls OnInitialUpdate before each test.
 */
#include "console/shell/view_logic.h"

#include "console/document/error_object.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <stdexcept>

using namespace radurad;

namespace {

// Everything defaults to consent, so a test names only the step that should be refused.
struct PageBehaviour {
    bool activate = true;
    bool save = true;
    bool apply = true;
    bool confirmClose = true;
};

// Holds references into the host, not copies: a later change to host.behaviour takes effect on an
// open page. The host must therefore outlive its pages.
class FakePage : public ITabPage {
public:
    FakePage(PageBehaviour& b, std::vector<std::string>& log) : m_b(b), m_log(log) {}
    // Logging the destruction lets a test prove that closing a tab really frees its page, and does
    // so once.
    ~FakePage() override { m_log.push_back("destroy " + std::to_string(pageId)); }
    bool ActivatePage() override { return m_b.activate; }
    bool SavePageData() override { return m_b.save; }
    bool ApplyPageData() override { return m_b.apply; }
    bool ConfirmClosePage() override { return m_b.confirmClose; }
    void OnPageNotify(ITabPage* sender, int32_t code, uint32_t data) override {
        // The entry holds receiver, sender and code; the data value is not logged.
        m_log.push_back("notify " + std::to_string(pageId) + " from " + std::to_string(sender->pageId) + " " +
                        std::to_string(code));
    }
    void ActivateSubTab(int32_t i) override {
        m_log.push_back("subtab " + std::to_string(pageId) + " " + std::to_string(i));
    }

private:
    PageBehaviour& m_b;
    std::vector<std::string>& m_log;
};

class FakeHost : public ViewHost {
public:
    bool EnsureGroupRead(int32_t id) override {
        // Recorded before the answer is chosen, so refused reads are in the list too.
        reads.push_back(id);
        return !unreadable.count(id);
    }
    void SetPageVisited() override { visited = true; }
    bool ApplyActivePage(int32_t id) override {
        log.push_back("apply " + std::to_string(id));
        return applyResult;
    }
    std::unique_ptr<ITabPage> CreateTabPage(int32_t id) override {
        // Thrown before the behaviour entry is touched, so a failed creation leaves nothing behind
        // in the host.
        if (throwOnCreate) throw Exception("cannot create", Exception::kPlain);
        // operator[] adds an all-consenting entry for an id not seen before. A std::map keeps its
        // elements in place when others are added, so the reference held by a page stays valid.
        return std::make_unique<FakePage>(behaviour[id], log);
    }
    std::string PageCaption(int32_t id) override { return "page " + std::to_string(id); }
    void TabAppended(const std::string& text, ITabPage*) override { tabs.push_back(text); }
    void TabRemoved(int index, ITabPage*) override { tabs.erase(tabs.begin() + index); }
    void TabSelected(int index, ITabPage*, ITabPage*) override { selected = index; }
    void ShowPageButtons(bool show) override { buttons = show; }
    void SetNavigationHighlight(int32_t id) override { highlight = id; }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    // Only queues the callback, which lets a test check that nothing runs before the posting code
    // has returned.
    void Post(std::function<void()> fn) override { posted.push_back(std::move(fn)); }
    void RunPosted() {
        while (!posted.empty()) {
            // The callback is taken off the queue before it runs, so it may post further ones; the
            // loop runs those as well.
            auto fn = std::move(posted.front());
            posted.pop_front();
            fn();
        }
    }

    std::map<int32_t, PageBehaviour> behaviour;
    std::vector<std::string> log;
    std::vector<int32_t> reads;
    std::set<int32_t> unreadable;
    std::vector<std::string> tabs;
    std::vector<std::string> errors;
    std::deque<std::function<void()>> posted;
    // The starting values of selected, buttons and highlight differ from what the first test
    // expects or from a real tab index. Highlight starts at -2, so finding -1 proves that the view
    // set it.
    int selected = -1;
    bool buttons = true;
    int32_t highlight = -2;
    bool visited = false;
    bool applyResult = true;
    bool throwOnCreate = false;
};

class console_shellViewLogic : public testing::Test {
protected:
    void SetUp() override { view.OnInitialUpdate(); }
    // The host stays above the view: it is then constructed first and destroyed last, and pages
    // still open at the end can write to its log.
    FakeHost host;
    CRaduradView view{host};
    using Tabs = std::vector<std::string>;
};

TEST_F(console_shellViewLogic, StartsWithoutPagesOrButtons) {
    EXPECT_EQ(view.GetCurrentPageId(), -1);
    EXPECT_FALSE(host.buttons);
    EXPECT_EQ(host.highlight, -1);
    EXPECT_EQ(view.GetCurrentTabPage(), nullptr);
}

TEST_F(console_shellViewLogic, ShowingAPageOpensItOnceAndRecordsIt) {
    ASSERT_TRUE(view.ShowTabPage(3, true));
    EXPECT_EQ(host.tabs, (Tabs{"page 3"}));
    EXPECT_EQ(view.GetCurrentPageId(), 3);
    EXPECT_EQ(host.highlight, 3);
    EXPECT_TRUE(host.buttons);
    EXPECT_TRUE(host.visited);
    ASSERT_TRUE(view.ShowTabPage(5, true));
    ASSERT_TRUE(view.ShowTabPage(3, true));
    EXPECT_EQ(host.tabs, (Tabs{"page 3", "page 5"}));
    // Page 3 is shown twice but read once, as its tab is still open the second time. The history
    // records each showing, hence 3, 5, 3.
    EXPECT_EQ(host.reads, (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(view.history().entries(), (std::vector<int32_t>{3, 5, 3}));
    EXPECT_EQ(host.selected, 0);
}

TEST_F(console_shellViewLogic, ShowingTheShownPageTouchesNothing) {
    view.ShowTabPage(2, true);
    // Cleared so that a read made for the second showing would stand out.
    host.reads.clear();
    EXPECT_TRUE(view.ShowTabPage(2, true));
    EXPECT_TRUE(host.reads.empty());
    EXPECT_EQ(view.history().entries().size(), 1u);
}

TEST_F(console_shellViewLogic, UnreadableGroupOpensNoPageAndKeepsTheHighlight) {
    view.ShowTabPage(1, true);
    host.unreadable = {4};
    host.visited = false;
    EXPECT_FALSE(view.ShowTabPage(4, true));
    // The visited mark is set although the read failed; it was reset just before, so it stems from
    // this attempt.
    EXPECT_TRUE(host.visited);
    EXPECT_EQ(host.tabs, (Tabs{"page 1"}));
    EXPECT_EQ(host.highlight, 1);
    EXPECT_EQ(view.GetCurrentPageId(), 1);
}

TEST_F(console_shellViewLogic, PageThatRefusesToSaveStaysShown) {
    view.ShowTabPage(1, true);
    host.behaviour[1].save = false;
    EXPECT_TRUE(view.IsPageLeaveRefused());
    EXPECT_FALSE(view.ShowTabPage(2, true));
    EXPECT_EQ(host.tabs, (Tabs{"page 1"}));
    EXPECT_EQ(view.GetCurrentPageId(), 1);
    // Choosing the tab already shown leaves no page, so the refusal to save does not matter.
    EXPECT_TRUE(view.OnTabSelChange(0));  // the shown tab itself
}

TEST_F(console_shellViewLogic, PageThatRefusesToActivateStaysOpenButHidden) {
    view.ShowTabPage(1, true);
    host.behaviour[2].activate = false;
    EXPECT_FALSE(view.ShowTabPage(2, true));
    // The page was created before it refused, and its tab remains. The selection goes back to
    // index 0, the page shown before.
    EXPECT_EQ(host.tabs, (Tabs{"page 1", "page 2"}));
    EXPECT_EQ(view.GetCurrentPageId(), 1);
    EXPECT_EQ(host.selected, 0);
}

TEST_F(console_shellViewLogic, ClosingTheLastPageHidesEverything) {
    view.ShowTabPage(6, true);
    EXPECT_TRUE(view.CloseCurrentPage());
    EXPECT_TRUE(host.tabs.empty());
    EXPECT_FALSE(host.buttons);
    EXPECT_EQ(host.highlight, -1);
    EXPECT_EQ(view.GetCurrentPageId(), -1);
    // With no page open, closing reports false and does no harm: the log still holds a single
    // destruction.
    EXPECT_FALSE(view.CloseCurrentPage());
    EXPECT_EQ(host.log, (std::vector<std::string>{"destroy 6"}));
}

TEST_F(console_shellViewLogic, ClosingFollowsTheHistory) {
    view.ShowTabPage(3, true);
    view.ShowTabPage(5, true);
    view.ShowTabPage(3, true);
    view.ShowTabPage(5, true);  // history 3 5 3 5
    view.OnGoBack();            // shows 3 (history position on the second 3)
    EXPECT_EQ(view.GetCurrentPageId(), 3);
    // Closing page 3 removes both of its entries from 3 5 3 5. What remains is expected as a
    // single 5 and not 5 5, and page 5 is shown.
    view.CloseCurrentPage();
    EXPECT_EQ(view.GetCurrentPageId(), 5);
    EXPECT_EQ(host.tabs, (Tabs{"page 5"}));
    EXPECT_EQ(host.highlight, 5);
    EXPECT_EQ(view.history().entries(), (std::vector<int32_t>{5}));
}

TEST_F(console_shellViewLogic, ClosingWithoutHistoryShowsTheNeighbourTab) {
    // With false these showings stay out of the history, so closing has no earlier page to return
    // to.
    view.ShowTabPage(1, false);
    view.ShowTabPage(2, false);
    view.ShowTabPage(3, false);
    ASSERT_TRUE(view.OnTabSelChange(1));  // the user picks page 2
    // The user's choice of the tab was recorded, so that entry has to go for the history to be
    // empty. Closing index 1 then moves page 3 into its place.
    view.history().Remove(2);
    view.CloseCurrentPage();
    EXPECT_EQ(view.GetCurrentPageId(), 3);
}

TEST_F(console_shellViewLogic, BackAndForward) {
    view.ShowTabPage(0, true);
    view.ShowTabPage(4, true);
    view.ShowTabPage(7, true);
    view.OnGoBack();
    EXPECT_EQ(view.GetCurrentPageId(), 4);
    view.OnGoBack();
    EXPECT_EQ(view.GetCurrentPageId(), 0);
    EXPECT_FALSE(view.history().CanGoBack());
    view.OnGoForward();
    EXPECT_EQ(view.GetCurrentPageId(), 4);
    // Going back and forward moves only the position; the entries stay 0, 4, 7, so page 7 can
    // still be reached.
    EXPECT_EQ(view.history().entries(), (std::vector<int32_t>{0, 4, 7}));
}

TEST_F(console_shellViewLogic, BackRefusedByThePageKeepsTheHistoryPosition) {
    view.ShowTabPage(0, true);
    view.ShowTabPage(4, true);
    host.behaviour[4].save = false;
    view.OnGoBack();
    EXPECT_EQ(view.GetCurrentPageId(), 4);
    // The position is still on the last entry: back is possible, forward is not. Had it moved
    // before the page refused, the history and the shown page would disagree.
    EXPECT_TRUE(view.history().CanGoBack());
    EXPECT_FALSE(view.history().CanGoForward());
}

TEST_F(console_shellViewLogic, UserTabChoiceIsRecorded) {
    view.ShowTabPage(1, true);
    view.ShowTabPage(2, true);
    EXPECT_TRUE(view.OnTabSelChange(0));
    EXPECT_EQ(view.GetCurrentPageId(), 1);
    EXPECT_EQ(host.highlight, 1);
    EXPECT_EQ(view.history().entries(), (std::vector<int32_t>{1, 2, 1}));
    host.behaviour[1].save = false;
    EXPECT_FALSE(view.OnTabSelChange(1));
    // After a refusal the selected tab is still the one of the shown page.
    EXPECT_EQ(view.SelectedTab(), 0);
}

TEST_F(console_shellViewLogic, PageButtons) {
    view.ShowTabPage(1, true);
    // OK goes through the host's ApplyActivePage, and the tab closes only when that succeeds.
    host.applyResult = false;
    view.OnPageOK();
    EXPECT_EQ(host.tabs.size(), 1u);
    host.applyResult = true;
    view.OnPageOK();
    EXPECT_TRUE(host.tabs.empty());

    view.ShowTabPage(2, true);
    host.behaviour[2].confirmClose = false;
    view.OnPageCancel();
    EXPECT_EQ(host.tabs.size(), 1u);
    host.behaviour[2].confirmClose = true;
    // The host's result is true again by now, so it is the page's own ApplyPageData that keeps
    // this tab open.
    host.behaviour[2].apply = false;
    view.OnTabApplyAndClose();
    EXPECT_EQ(host.tabs.size(), 1u);
    // Cancel asks only for consent to close, so the page goes although it would still refuse to
    // apply.
    view.OnPageCancel();
    EXPECT_TRUE(host.tabs.empty());
}

TEST_F(console_shellViewLogic, NotifiesEveryOtherPageInOpenOrder) {
    view.ShowTabPage(0, true);
    view.ShowTabPage(1, true);
    view.ShowTabPage(2, true);
    view.NotifyOtherPages(view.FindTabPage(1), 101, 5);
    // The sender is left out, and the others are told in the order their tabs were opened.
    EXPECT_EQ(host.log, (std::vector<std::string>{"notify 0 from 1 101", "notify 2 from 1 101"}));
    EXPECT_EQ(view.FindTabPage(9), nullptr);
    EXPECT_EQ(view.FindTabPage(5), nullptr);
}

TEST_F(console_shellViewLogic, PostedCallbacksRunOnlyWhenThePageCanBeShown) {
    int ran = 0;
    view.PostPageCallback(
        3, [&](uint32_t v) { ran += static_cast<int>(v); }, 4);
    host.unreadable = {5};
    view.PostPageCallback(
        5, [&](uint32_t v) { ran += 100; }, 1);
    EXPECT_EQ(ran, 0);  // nothing runs before the poster's handler has returned
    host.RunPosted();
    // Only the first callback ran and added its 4. Page 5 could not be read, so its 100 is missing
    // from the sum.
    EXPECT_EQ(ran, 4);
    EXPECT_EQ(view.GetCurrentPageId(), 3);
}

TEST_F(console_shellViewLogic, SelectPageItem) {
    view.PostSelectPageItem(0, 2);
    // An item of -1 means the page alone: it is shown, but no sub-tab is activated, hence the
    // single log entry.
    view.PostSelectPageItem(4, -1);
    host.RunPosted();
    EXPECT_EQ(host.log, (std::vector<std::string>{"subtab 0 2"}));
    EXPECT_EQ(view.GetCurrentPageId(), 4);
}

TEST_F(console_shellViewLogic, SafeShowReportsFailuresInsteadOfThrowing) {
    // The choice of text source outlives this test, so it is set back at the end. The check in
    // between is an EXPECT, which does not leave the test, so the reset is reached even when it
    // fails.
    shelltest::UseKeyEchoTexts();
    host.throwOnCreate = true;
    view.ShowTabPageSafe(2);
    EXPECT_EQ(host.errors, (std::vector<std::string>{"cannot create"}));
    shelltest::UseEngineTexts();
}

}  // namespace
