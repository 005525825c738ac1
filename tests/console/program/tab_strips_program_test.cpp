// The console's tab controls and title statics in the running console: the
// property sheets draw their tabs with a page tab control and switch their
// pages themselves; the service settings and system parameter pages host
// their inner pages in the kit tab control, tabs under the pages; the
// classes of service, mailbox editor and ports pages use it as a plain
// strip; the view's title band and the pages' title lines are gradient
// statics.
#include "console/common/sheet_placement.h"
#include "tests/console/program/inprocess_console.h"

#include "console/controls/qt/gradient_static.h"
#include "console/controls/qt/owner_draw_tree.h"
#include "console/controls/qt/page_tab_ctrl.h"
#include "console/shell/qt/sec_tab_ctrl.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/editors/ports/qt/port_trunk_page_widget.h"
#include "console/editors/settingspages/qt/cos_page_widget.h"
#include "console/editors/settingspages/qt/service_settings_widget.h"
#include "console/editors/system/qt/system_parameter_page_widget.h"
#include "console/shell/qt/main_window.h"
#include "console/shell/qt/tab_page.h"
#include "console/shell/qt/view_widget.h"
#include "console/shell/qt/vm_property_sheet.h"
#include "console/common/shell_text.h"
#include "console/shell/view_logic.h"

#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

using radurad::controls::CGradientStatic;
using radurad::controls::CPageTabCtrl;
using radurad::controls::CSECTabCtrl;

class console_programTabStrips : public programtest::InProcessConsole {
protected:
    void ClickTab(QTabBar* bar, int index) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QApplication::processEvents();
    }
};

// The mailbox properties sheet (the mailbox editor's Add): its tabs are a
// page tab control that only draws; a click on a tab shows that page of the
// sheet, and the control itself shows no page.
TEST_F(console_programTabStrips, TheMailboxSheetDrawsItsTabsWithAPageTabControlAndSwitchesItsPages) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    auto* editor = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
    ASSERT_NE(editor, nullptr);
    bool seen = false;
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        seen = true;
        auto* tabs = qobject_cast<CPageTabCtrl*>(sheet->tabStrip());
        ASSERT_NE(tabs, nullptr) << "the sheet's tab strip is a page tab control";
        EXPECT_FALSE(tabs->ManagesPages());
        ASSERT_EQ(tabs->Strip(), sheet->tabBar());
        ASSERT_GT(sheet->GetPageCount(), 1);
        EXPECT_EQ(tabs->Strip()->count(), sheet->GetPageCount());
        Grab(sheet, "mailbox_sheet_page_tabs");
        for (int i : {1, 0}) {
            ClickTab(tabs->Strip(), i);
            EXPECT_EQ(sheet->GetActiveIndex(), i);
            EXPECT_TRUE(sheet->GetPage(i)->isVisible()) << i;
            EXPECT_FALSE(sheet->GetPage(1 - i)->isVisible()) << i;
            EXPECT_EQ(tabs->CurrentIndex(), i);
        }
        EXPECT_EQ(tabs->CurrentPage(), nullptr);
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    QTest::mouseClick(editor->findChild<QPushButton*>("AddMailbox"), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(seen);
}

// The mailbox properties sheet from the keyboard: Left and Right on the
// focused tab strip, Ctrl+Tab and Ctrl+Shift+Tab anywhere in the sheet show
// the page of the tab; the selected row of a tree is drawn in the selection
// colours while the tree has the focus and in the button face without it.
TEST_F(console_programTabStrips, TheSheetsPagesChangeByKeysAndTheFocusedTreeStandsOut) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    auto* editor = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
    ASSERT_NE(editor, nullptr);
    bool seen = false;
    auto walk = [&](radurad::CVMPropertySheet* sheet) {
        const int count = sheet->GetPageCount();
        ASSERT_GE(count, 2);
        QTabBar* strip = sheet->tabBar();
        auto focused = [] { return QApplication::focusWidget(); };
        auto shows = [&](int index) {
            return sheet->GetActiveIndex() == index && sheet->GetPage(index)->isVisible() &&
                   strip->currentIndex() == index;
        };
        // Each page once by its tab: the first showing of a page may read the
        // unit behind a progress window, which leaves no window active here.
        for (int i = count - 1; i >= 0; --i) ClickTab(strip, i);
        ASSERT_TRUE(shows(0));
        sheet->activateWindow();
        QApplication::processEvents();
        // Tab until the strip has the focus, as a user does.
        auto tabToStrip = [&] {
            for (int i = 0; i < 40 && focused() != strip; ++i) {
                ASSERT_NE(focused(), nullptr);
                QTest::keyClick(focused(), Qt::Key_Tab);
            }
            ASSERT_EQ(focused(), strip) << "Tab reaches the tab strip";
        };
        tabToStrip();
        QTest::keyClick(strip, Qt::Key_Right);
        EXPECT_TRUE(shows(1)) << "Right";
        tabToStrip();
        QTest::keyClick(strip, Qt::Key_Left);
        EXPECT_TRUE(shows(0)) << "Left";
        // Ctrl+Tab and Ctrl+Shift+Tab on the widget that has the focus (the
        // sheet when its page shown held it), round.
        auto keyTarget = [&]() -> QWidget* { return focused() ? focused() : sheet; };
        QTest::keyClick(keyTarget(), Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_TRUE(shows(1)) << "Ctrl+Tab";
        QTest::keyClick(keyTarget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(shows(0)) << "Ctrl+Shift+Tab";
        QTest::keyClick(keyTarget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(shows(count - 1)) << "Ctrl+Shift+Tab on the first page";
        QTest::keyClick(keyTarget(), Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_TRUE(shows(0)) << "Ctrl+Tab on the last page";

        // The first page's tree: a click selects a row and gives the focus.
        auto* tree = sheet->GetPage(0)->findChild<controls::COwnerDrawTreeCtrl*>();
        ASSERT_NE(tree, nullptr);
        const QModelIndex row = tree->model()->index(0, 0);
        const QRect cell = tree->visualRect(row);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_TRUE(tree->hasFocus());
        ASSERT_TRUE(tree->selectionModel()->isSelected(row));
        const QPoint spot(cell.right() - 2, cell.center().y());
        auto colourAt = [&] { return tree->viewport()->grab().toImage().pixelColor(spot); };
        const QColor focusedColour = colourAt();
        QTest::keyClick(tree, Qt::Key_Tab);
        ASSERT_FALSE(tree->hasFocus());
        const QColor unfocusedColour = colourAt();
        EXPECT_NE(focusedColour, unfocusedColour);
        EXPECT_EQ(unfocusedColour, tree->palette().color(QPalette::Active, QPalette::Button))
            << unfocusedColour.name().toStdString();
    };
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        seen = true;
        walk(sheet);
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    QTest::mouseClick(editor->findChild<QPushButton*>("AddMailbox"), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(seen);
}

// The pages that hold a second row of pages: the inner pages sit above the
// kit tab control's tabs; a click on a tab shows that page alone, and the
// context help names it as the page's inner tab.
struct HostCase {
    int32_t page;
    std::function<CSECTabCtrl*(QWidget*)> tabs;
    int pages;
};

TEST_F(console_programTabStrips, InnerPagesSwitchThroughTheKitTabControl) {
    const std::vector<HostCase> cases = {
        {radurad::page::kServiceSettings,
         [](QWidget* w) {
             auto* p = qobject_cast<settingspages::ServiceSettingsPageWidget*>(w);
             return p ? p->SubTabs() : nullptr;
         },
         4},
        {radurad::page::kSystemParameters,
         [](QWidget* w) {
             auto* p = qobject_cast<syspages::SystemParameterPageWidget*>(w);
             return p ? p->subTabs() : nullptr;
         },
         4},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_TRUE(ShowPage(c.page));
        ASSERT_TRUE(WaitIdle());
        QWidget* shown = CurrentPageWidget();
        CSECTabCtrl* tabs = c.tabs(shown);
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->GetPageCount(), c.pages);
        QTabBar* bar = tabs->tabBar();
        for (int i = c.pages - 1; i >= 0; --i) {
            ClickTab(bar, i);
            EXPECT_EQ(tabs->GetActiveTab(), i);
            EXPECT_EQ(tabs->GetActivePage(), tabs->GetPage(i));
            for (int k = 0; k < c.pages; ++k) EXPECT_EQ(tabs->GetPage(k)->isVisible(), k == i) << i << " " << k;
            // The tabs are under the page area.
            EXPECT_GT(bar->geometry().top(), tabs->GetPage(i)->parentWidget()->geometry().bottom());
            EXPECT_EQ(Window().HelpRequestNow().context.subTab[c.page], i) << "the help names the inner tab";
        }
        Grab(&Window(), "inner_pages_" + std::to_string(c.page));
        // The navigation's inner tab reaches the same control.
        ASSERT_TRUE(ShowPage(c.page, 1));
        EXPECT_EQ(tabs->GetActiveTab(), 1);
        EXPECT_TRUE(tabs->GetPage(1)->isVisible());
    }
}

// The plain strips: a kit tab control without pages, whose empty page area
// takes no room, and whose click reaches its page.
struct StripCase {
    int32_t page;
    std::function<QTabBar*(QWidget*)> bar;
    std::function<int(QWidget*)> shownGroup;  // what the page shows now
};

TEST_F(console_programTabStrips, PlainStripsAreKitTabControlsWithoutPages) {
    const std::vector<StripCase> cases = {
        {radurad::page::kClassesOfService,
         [](QWidget* w) {
             auto* p = qobject_cast<settingspages::CosPageWidget*>(w);
             return p ? p->ColumnGroups() : nullptr;
         },
         nullptr},
        {radurad::page::kMailboxes,
         [](QWidget* w) {
             auto* p = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(w);
             return p ? p->GroupTabs() : nullptr;
         },
         [](QWidget* w) {
             return qobject_cast<mailboxes::CMailboxEditorPageWidget*>(w)->logic().CurrentColumnGroup();
         }},
        {radurad::page::kPortsTrunks,
         [](QWidget* w) {
             auto* p = qobject_cast<ports::PortTrunkPageWidget*>(w);
             return p ? p->viewTabs() : nullptr;
         },
         nullptr},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_TRUE(ShowPage(c.page));
        ASSERT_TRUE(WaitIdle());
        QWidget* shown = CurrentPageWidget();
        QTabBar* bar = c.bar(shown);
        ASSERT_NE(bar, nullptr);
        auto* strip = qobject_cast<CSECTabCtrl*>(bar->parentWidget());
        ASSERT_NE(strip, nullptr) << "the strip is a kit tab control";
        EXPECT_EQ(strip->GetPageCount(), 0);
        EXPECT_EQ(strip->height(), bar->height()) << "no page area above the tabs";
        int activated = -1;
        QObject::connect(strip, &CSECTabCtrl::activated, strip, [&](int i) { activated = i; });
        ClickTab(bar, 1);
        EXPECT_EQ(activated, 1);
        EXPECT_EQ(strip->GetActiveTab(), 1);
        if (c.shownGroup) EXPECT_EQ(c.shownGroup(shown), 1);
        ClickTab(bar, 0);
        EXPECT_EQ(activated, 0);
        if (c.shownGroup) EXPECT_EQ(c.shownGroup(shown), 0);
    }
}

// The view's title band is a gradient static with the caption the view and
// the main frame give it; a page's title line is a title static.
TEST_F(console_programTabStrips, TheTitleBandAndTheTitleLinesAreGradientStatics) {
    radurad::ViewWidget* view = View();
    ASSERT_NE(view, nullptr);
    auto* band = view->findChild<CGradientStatic*>("IDC_PAGE_TITLE");
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band, view->titleBand());
    const QString app = QString::fromStdString(radurad::TS("GENERIC", "APPNAME"));
    EXPECT_EQ(band->text(), app);
    EXPECT_TRUE(band->isVisible());
    band->SetCaption("something else");
    // The main frame's language step gives it the application's name again.
    Window().ApplyLanguage();
    EXPECT_EQ(band->text(), app);

    ASSERT_TRUE(ShowPage(radurad::page::kSystemParameters));
    auto* page = dynamic_cast<radurad::CTabPageDlg*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    auto* title = qobject_cast<radurad::controls::CTitleCtrl*>(page->description());
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isVisible());
    EXPECT_FALSE(title->text().isEmpty());
    EXPECT_EQ(title->font().pixelSize(), 16);
    Grab(&Window(), "title_band_and_line");
}

}  // namespace
