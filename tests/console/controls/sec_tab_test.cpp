#include "console/controls/qt/sec_tab_ctrl.h"

#include "console/shell/view_logic.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

namespace radurad::controls {
namespace {

// An inner page that counts what it was asked and answers as told.
class InnerPage : public QWidget, public ITabPage {
public:
    bool SavePageData() override {
        ++saves;
        return leave;
    }
    bool ActivatePage() override { return show; }
    bool ApplyPageData() override {
        ++applies;
        return apply;
    }
    bool leave = true, show = true, apply = true;
    int saves = 0, applies = 0;
};

struct ThreePages {
    CSECTabCtrl tabs;
    InnerPage* p[3] = {new InnerPage, new InnerPage, new InnerPage};
    ThreePages() {
        for (int i = 0; i < 3; ++i) tabs.AddPage(QString("Page %1").arg(i), p[i]);
        tabs.resize(400, 300);
        tabs.show();
    }
    QPoint tabCentre(int i) { return tabs.tabBar()->tabRect(i).center(); }
};

TEST(SecTabCtrlTest, ARefusedChangeStaysOnThePageAndItsTab) {
    ThreePages t;
    QSignalSpy spy(&t.tabs, &CSECTabCtrl::activated);
    EXPECT_EQ(t.tabs.GetActivePage(), t.p[0]);
    // The tabs lie under the pages.
    EXPECT_GT(t.tabs.tabBar()->geometry().top(), t.p[0]->geometry().bottom());

    t.p[0]->leave = false;
    QTest::mouseClick(t.tabs.tabBar(), Qt::LeftButton, {}, t.tabCentre(1));
    EXPECT_EQ(t.tabs.GetActivePage(), t.p[0]);
    EXPECT_EQ(t.tabs.tabBar()->currentIndex(), 0) << "the tab goes back too";
    EXPECT_TRUE(t.p[0]->isVisible());
    EXPECT_EQ(spy.count(), 0);

    t.p[0]->leave = true;
    t.p[2]->show = false;
    EXPECT_FALSE(t.tabs.ActivateTab(2)) << "the new page refused to show";
    EXPECT_EQ(t.tabs.GetActiveTab(), 0);

    QTest::mouseClick(t.tabs.tabBar(), Qt::LeftButton, {}, t.tabCentre(1));
    EXPECT_EQ(t.tabs.GetActivePage(), t.p[1]);
    EXPECT_TRUE(t.p[1]->isVisible());
    EXPECT_FALSE(t.p[0]->isVisible());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);

    // The page shown fills the area above the strip and follows its size.
    t.tabs.resize(500, 360);
    QApplication::processEvents();
    EXPECT_EQ(t.p[1]->width(), 500);
}

TEST(SecTabCtrlTest, ValidationStopsAtTheFirstRefusalAndNoActivePageMayBeLeft) {
    ThreePages t;
    t.p[1]->apply = false;
    EXPECT_FALSE(t.tabs.ValidateAllPages());
    EXPECT_EQ(t.p[0]->applies, 1);
    EXPECT_EQ(t.p[1]->applies, 1);
    EXPECT_EQ(t.p[2]->applies, 0);

    CSECTabCtrl strip;
    strip.AddTab("A");
    strip.AddTab("B");
    EXPECT_TRUE(strip.CanLeaveActivePage()) << "no pages";
    QSignalSpy spy(&strip, &CSECTabCtrl::activated);
    EXPECT_TRUE(strip.ActivateTab(1));
    EXPECT_EQ(spy.count(), 1);

    // The pages go with the control, shown or not.
    QPointer<QWidget> never;
    {
        CSECTabCtrl owner;
        auto* page = new InnerPage;
        owner.AddPage("only", new InnerPage);
        owner.AddPage("never shown", page);
        never = page;
    }
    EXPECT_TRUE(never.isNull());
}

}  // namespace
}  // namespace radurad::controls
