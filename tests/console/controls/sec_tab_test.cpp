#include "console/shell/qt/sec_tab_ctrl.h"

#include "console/common/qt/dialog_helpers.h"

#include "console/shell/view_logic.h"
#include "console/controls/qt/position_reporter.h"
#include "console/text/qt/qt_translate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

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

// The active tab's label is drawn in the shared bold font, the others in
// the shared font; a click moves the bold label with the page.
TEST(SecTabCtrlTest, TheActiveTabsLabelIsBold) {
    CSECTabCtrl tabs;
    for (int i = 0; i < 2; ++i) tabs.AddPage(QStringLiteral("Same label"), new InnerPage);
    tabs.resize(400, 300);
    tabs.show();
    QApplication::processEvents();
    QTabBar* bar = tabs.tabBar();
    // The dark pixels of a tab's label.
    auto ink = [&](int index) {
        const QImage img = bar->grab().toImage();
        const QRect r = bar->tabRect(index).adjusted(3, 3, -3, -3);
        int n = 0;
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y) n += qGray(img.pixel(x, y)) < 100;
        return n;
    };
    EXPECT_EQ(bar->tabRect(0).width(), bar->tabRect(1).width());
    EXPECT_GT(ink(0), ink(1) * 11 / 10) << "the active tab's label is not bold";
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    ASSERT_EQ(tabs.GetActiveTab(), 1);
    EXPECT_GT(ink(1), ink(0) * 11 / 10) << "the bold label stayed on the tab left";
    // The bold label is not cut: the tab is as wide as the label in bold.
    EXPECT_GE(bar->tabRect(1).width(), QFontMetrics(BoldFont()).horizontalAdvance(QStringLiteral("Same label")));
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

// Pages inserted before the one shown (the system parameter page's group
// pages come before its parameters page): the page shown and its tab stay,
// and every tab still shows its own page.
TEST(SecTabCtrlTest, PagesInsertedBeforeTheShownPageKeepItShownAndEveryTabItsPage) {
    CSECTabCtrl tabs;
    auto* last = new InnerPage;
    tabs.AddPage("last", last);
    tabs.resize(400, 300);
    tabs.show();
    InnerPage* first[2] = {new InnerPage, new InnerPage};
    EXPECT_EQ(tabs.InsertPage(0, "a", first[0]), 0);
    EXPECT_EQ(tabs.InsertPage(1, "b", first[1]), 1);
    EXPECT_EQ(tabs.InsertPage(99, "beyond", new InnerPage), 3) << "an index past the end appends";
    EXPECT_EQ(tabs.GetActivePage(), last);
    EXPECT_EQ(tabs.GetActiveTab(), 2);
    EXPECT_EQ(tabs.tabBar()->currentIndex(), 2);
    EXPECT_TRUE(last->isVisible());
    EXPECT_FALSE(first[0]->isVisible());
    EXPECT_EQ(tabs.IndexOf(first[1]), 1);
    EXPECT_EQ(tabs.IndexOf(&tabs), -1);
    QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(1).center());
    EXPECT_EQ(tabs.GetActivePage(), first[1]);
    EXPECT_TRUE(first[1]->isVisible());
    EXPECT_FALSE(last->isVisible());
}

// A plain strip whose owner moved the bar without notifications (a page
// showing its saved state): a click back on the tab shown before is still
// reported, and the strip has no room above its tabs.
TEST(SecTabCtrlTest, APlainStripReportsEveryClickAfterAQuietMove) {
    // Under a list, as the pages hold it.
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->addWidget(new QWidget(&host));
    auto* strip = new CSECTabCtrl(&host);
    layout->addWidget(strip);
    for (const char* label : {"A", "B", "C"}) strip->AddTab(label);
    host.resize(300, 400);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(strip->height(), strip->tabBar()->sizeHint().height());
    QSignalSpy spy(strip, &CSECTabCtrl::activated);
    {
        const QSignalBlocker quiet(strip->tabBar());
        strip->tabBar()->setCurrentIndex(2);
    }
    EXPECT_EQ(strip->GetActiveTab(), 2);
    QTest::mouseClick(strip->tabBar(), Qt::LeftButton, {}, strip->tabBar()->tabRect(0).center());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
    EXPECT_EQ(strip->GetActiveTab(), 0);
}

// An owning page as the reports, service settings and system parameter pages
// build one: a placeholder (1099) that reports its size, and the tab strip
// under it; the page answers a report by moving the active inner page.
class OwningPage : public QWidget {
public:
    QWidget* placeholder = new QWidget(this);
    CSECTabCtrl* tabs = new CSECTabCtrl(this);
    InnerPage* p[2] = {new InnerPage, new InnerPage};
    int reports = 0;
    OwningPage() {
        text::SetControlId(placeholder, 1099);
        resize(400, 300);
        placeholder->setGeometry(10, 10, 380, 240);
        tabs->setGeometry(10, 255, 380, 30);
        EXPECT_TRUE(SubclassPositionReporter(this, 1099));
        tabs->SetOwnerPage(placeholder);
        tabs->AddPage(QStringLiteral("One"), p[0]);
        tabs->AddPage(QStringLiteral("Two"), p[1]);
    }
    bool event(QEvent* e) override {
        if (e->type() == PositionReportEvent::EventType()) {
            ++reports;
            const QRect r = static_cast<PositionReportEvent*>(e)->Rect();
            tabs->MoveActivePage(r.x(), r.y(), r.width(), r.height());
            return true;
        }
        return QWidget::event(e);
    }
};

TEST(SecTabCtrlTest, PagesFollowTheirPlaceholder) {
    OwningPage page;
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_EQ(page.tabs->GetOwnerPage(), page.placeholder);
    EXPECT_EQ(page.tabs->GetActivePage(), page.p[0]);
    EXPECT_EQ(page.p[0]->geometry(), page.placeholder->geometry());
    EXPECT_TRUE(page.p[0]->isVisible());
    // A click on the second tab shows its page over the placeholder.
    QTest::mouseClick(page.tabs->tabBar(), Qt::LeftButton, {}, page.tabs->tabBar()->tabRect(1).center());
    EXPECT_EQ(page.tabs->GetActivePage(), page.p[1]);
    EXPECT_FALSE(page.p[0]->isVisible());
    EXPECT_EQ(page.p[1]->geometry(), page.placeholder->geometry());
    // The placeholder grows: the report moves the page with it; a pure move sends nothing.
    const int before = page.reports;
    page.placeholder->setGeometry(5, 5, 390, 245);
    EXPECT_EQ(page.reports, before + 1);
    EXPECT_EQ(page.p[1]->geometry(), QRect(5, 5, 390, 245));
    page.placeholder->move(6, 6);
    EXPECT_EQ(page.reports, before + 1);

    EXPECT_FALSE(SubclassPositionReporter(&page, 4242));
    EXPECT_FALSE(SubclassPositionReporter(nullptr, 1099));

    // The pages over the placeholder are the control's too: destroyed with
    // it, while the owning page and its placeholder stay.
    const QPointer<QWidget> shown(page.p[1]), hidden(page.p[0]), placeholder(page.placeholder);
    delete page.tabs;
    EXPECT_TRUE(shown.isNull());
    EXPECT_TRUE(hidden.isNull());
    EXPECT_FALSE(placeholder.isNull());
}

// An owning page destroyed as a whole, its inner pages made its children
// before the tab control: nothing is destroyed twice.
TEST(SecTabCtrlTest, AnOwningPageGoesWithItsPagesOnce) {
    auto* owner = new QWidget;
    auto* early = new InnerPage;
    early->setParent(owner);
    auto* placeholder = new QWidget(owner);
    auto* tabs = new CSECTabCtrl(owner);
    tabs->SetOwnerPage(placeholder);
    tabs->AddPage(QStringLiteral("Early"), early);
    tabs->AddPage(QStringLiteral("Late"), new InnerPage);
    const QPointer<QWidget> late(tabs->GetPage(1));
    delete owner;  // ASan reports a second deletion
    EXPECT_TRUE(late.isNull());
}

}  // namespace
}  // namespace radurad::controls
