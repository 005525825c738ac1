/*
 * Exercises the adapter that lets a Qt page widget stand in for a window-free page logic object. A
 * recording logic appends its calls to a log owned by the fixture, and a small widget page copies
 * one text between that logic and a line edit. The tests drive the page directly or through a real
 * view, then compare the log, the control's text and the logic's fields. Both the order of calls
 * and the moment the text is copied show up in the log.
 */
#include "console/shell/qt/tab_page_adapter.h"

#include "console/shell/qt/view_widget.h"
#include "test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace radurad;

namespace {

// A window-free page: a text it edits, and answers the test chooses.
class NameLogic : public ITabPage {
public:
    explicit NameLogic(std::vector<std::string>& log) : m_log(log) {}
    bool ActivatePage() override {
        // Logs the logic's own pageId, so the entry reveals whether a renumbering of the widget
        // arrived before this call.
        m_log.push_back("activate " + std::to_string(pageId));
        return activate;
    }
    bool SavePageData() override {
        // The name is read at call time: "save second" can appear only if the control's text was
        // copied into the logic first.
        m_log.push_back("save " + name);
        return save;
    }
    bool ApplyPageData() override {
        m_log.push_back("apply " + name);
        return apply;
    }
    bool ConfirmClosePage() override {
        m_log.push_back("confirmClose");
        return confirmClose;
    }
    void OnPageNotify(ITabPage* sender, int32_t code, uint32_t data) override {
        // A widget page is an ITabPage but not a NameLogic, so the cast fails and logs "from
        // widget" unless the sender was replaced by its logic.
        const bool fromLogic = dynamic_cast<NameLogic*>(sender) != nullptr;
        m_log.push_back("notify " + std::to_string(code) + (fromLogic ? " from logic" : " from widget"));
    }
    void ActivateSubTab(int32_t index) override { m_log.push_back("subtab " + std::to_string(index)); }
    bool HasOpenEditors() const override { return editorsOpen; }

    std::string name = "first";
    bool activate = true, save = true, apply = true, confirmClose = true, editorsOpen = false;

private:
    // Refers to the fixture's log, which several logics may share and which must outlive them.
    std::vector<std::string>& m_log;
};

// A page widget: one line edit that does not write through.
class NamePage : public TabPageOf<NameLogic> {
public:
    NamePage(std::unique_ptr<NameLogic> logic, QWidget* parent = nullptr)
        : TabPageOf<NameLogic>(std::move(logic), parent) {
        edit = new QLineEdit(this);
        body()->addWidget(edit);
    }
    QLineEdit* edit;
    int notified = 0;

protected:
    void ShowLogicState() override { edit->setText(QString::fromStdString(logic().name)); }
    // Until this runs, typed text exists in the line edit alone and the logic keeps its old name.
    void TakeControlState() override { logic().name = edit->text().toStdString(); }
    void OnLogicNotified(int32_t, uint32_t) override { ++notified; }
};

class console_shellTabPageAdapter : public testing::Test {
protected:
    void SetUp() override { shelltest::App(); }
    std::unique_ptr<NamePage> MakePage() {
        auto logic = std::make_unique<NameLogic>(log);
        // Set before wrapping, so a test can check that the new page starts with the logic's
        // values.
        logic->pageId = 3;
        logic->keepDescription = false;
        return std::make_unique<NamePage>(std::move(logic));
    }
    std::vector<std::string> log;
};

TEST_F(console_shellTabPageAdapter, ForwardsEveryOperationWithTheControlsState) {
    auto page = MakePage();
    EXPECT_EQ(page->pageId, 3);
    EXPECT_FALSE(page->keepDescription);

    // The view renumbers the page; the logic learns it with the next call.
    page->pageId = 5;
    EXPECT_TRUE(page->ActivatePage());
    EXPECT_EQ(page->logic().pageId, 5);
    EXPECT_EQ(page->edit->text(), "first");

    page->edit->setText("second");
    EXPECT_TRUE(page->SavePageData());
    page->edit->setText("third");
    EXPECT_TRUE(page->ApplyPageData());
    EXPECT_TRUE(page->ConfirmClosePage());
    page->ActivateSubTab(2);
    EXPECT_EQ(log, (std::vector<std::string>{"activate 5", "save second", "apply third", "confirmClose", "subtab 2"}));
    EXPECT_FALSE(page->HasOpenEditors());
    // Changed after the first query, so the next answer is true only if the logic is asked again.
    page->logic().editorsOpen = true;
    EXPECT_TRUE(page->HasOpenEditors());
}

TEST_F(console_shellTabPageAdapter, RefusalsOfTheLogicReachTheView) {
    auto page = MakePage();
    page->logic().activate = page->logic().save = page->logic().apply = page->logic().confirmClose = false;
    EXPECT_FALSE(page->ActivatePage());
    // The logic's name is "first", so an empty edit means ShowLogicState did not run.
    EXPECT_EQ(page->edit->text(), "");  // a refused page shows nothing
    EXPECT_FALSE(page->SavePageData());
    EXPECT_FALSE(page->ApplyPageData());
    EXPECT_FALSE(page->ConfirmClosePage());
}

TEST_F(console_shellTabPageAdapter, NotificationsCarryTheSendersLogic) {
    auto a = MakePage();
    auto b = MakePage();
    a->OnPageNotify(b.get(), 7, 1);
    // A sender that is not an adapter is passed as it is.
    ITabPage plain;
    a->OnPageNotify(&plain, 8, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"notify 7 from logic", "notify 8 from widget"}));
    // Both notifications went to a, whichever kind of sender they named, so its hook ran twice.
    EXPECT_EQ(a->notified, 2);
    EXPECT_EQ(CTabPageAdapter::LogicOf(b.get()), &b->logic());
    EXPECT_EQ(CTabPageAdapter::LogicOf(&plain), &plain);
}

TEST_F(console_shellTabPageAdapter, ShownAndLeftThroughTheView) {
    ViewWidget::Services services;
    ViewWidget view(std::make_shared<CRaduradDocLink>("doc"), services);
    NameLogic* second = nullptr;
    view.pageFactory = [&](int32_t id, const QString&, QWidget* parent) -> std::unique_ptr<ITabPage> {
        auto logic = std::make_unique<NameLogic>(log);
        // Taken before the move; ownership passes to the page, but the logic's address stays the
        // same.
        if (id == 2) second = logic.get();
        return std::make_unique<NamePage>(std::move(logic), parent);
    };
    view.logic().ShowTabPageSafe(1);
    view.logic().ShowTabPageSafe(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(view.logic().GetCurrentPageId(), 2);
    EXPECT_EQ(second->pageId, 2);

    // The page shown refuses to let go: the user's tab choice is undone.
    second->save = false;
    // Tab 0 belongs to page 1, shown first, and tab 1 to page 2. The tab bar signals the change
    // synchronously, so the undone choice can be checked straight away.
    view.tabBar()->setCurrentIndex(0);
    EXPECT_EQ(view.logic().GetCurrentPageId(), 2);
    EXPECT_EQ(view.tabBar()->currentIndex(), 1);

    second->save = true;
    auto* page = dynamic_cast<NamePage*>(view.logic().GetCurrentTabPage());
    ASSERT_NE(page, nullptr);
    page->edit->setText("edited");
    view.findChild<QPushButton*>("ID_PAGE_APPLY")->click();
    EXPECT_EQ(second->name, "edited");
}

}  // namespace
