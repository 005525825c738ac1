// The console on a small screen (1024x768) and on a screen scaled by two
// (1920x1080 at QT_SCALE_FACTOR=2): one program per screen, its screen set
// by the test's environment. Pictures of each check are kept for review.
#include "tests/console/program/inprocess_console.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <string>

#include "console/backup/qt/backup_dialogs.h"
#include "console/controls/qt/button_st.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/controls/qt/selection_bar.h"
#include "console/shell/commands.h"
#include "console/text/qt/qt_translate.h"

// One suite name per screen: both programs' cases are listed side by side.
#ifdef VP_SCALED_SCREEN
#define SCREEN_SUITE console_programScaledScreen
#else
#define SCREEN_SUITE console_programSmallScreen
#endif

namespace {

class SCREEN_SUITE : public programtest::InProcessConsole {
protected:
    static QRect Screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static std::string Tag() {
        const QRect s = QGuiApplication::primaryScreen()->geometry();
        return std::to_string(s.width()) + "x" + std::to_string(s.height()) + "_dpr" +
               std::to_string(qRound(QGuiApplication::primaryScreen()->devicePixelRatio()));
    }
    // The widget's rectangle on the screen.
    static QRect OnScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }
    // The widget's rectangle cut by every parent up to its window: what of it shows.
    static QRect Shown(const QWidget* w) {
        QRect r = OnScreen(w);
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) r &= OnScreen(p);
        return r & Screen();
    }
    static QLabel* LabelOf(QWidget* page, int controlId) {
        for (QLabel* l : page->findChildren<QLabel*>())
            if (text::ControlIdOf(l) == controlId) return l;
        return nullptr;
    }
};

// The window fits the screen, and every item of the selection bar is reached
// as a user reaches it: where the large icons do not all fit, the bar's arrows
// scroll them into view, and a click on the item shows its page.
TEST_F(SCREEN_SUITE, TheMainWindowFitsAndEverySelectionBarItemIsReached) {
    QCoreApplication::processEvents();
    ASSERT_TRUE(WaitFor([&] { return Screen().contains(Window().geometry()); }, 5000))
        << "the window overhangs the screen";
    auto* bar = Window().findChild<controls::CSelectionBar*>();
    ASSERT_NE(bar, nullptr);
    controls::CGfxOutBarCtrl* nav = bar->navigationBar();
    Grab(&Window(), "main_window_" + Tag());
    EXPECT_FALSE(nav->Model().IsSmallIconView()) << "the bar shows large icons at every size";
    auto whole = [&](int i) {
        const QRect item = nav->Model().LabelRect(i).united(nav->Model().IconRect(i));
        return nav->rect().contains(item) && Shown(nav).contains(QRect(nav->mapToGlobal(item.topLeft()), item.size()));
    };
    for (int i = 0; i < controls::kSelectionBarItems; ++i) {
        SCOPED_TRACE(i);
        // Down to the item, then up to it when the bar scrolled past.
        for (int step = 0; step < controls::kSelectionBarItems && !whole(i); ++step) {
            const QRect item = nav->Model().LabelRect(i).united(nav->Model().IconRect(i));
            const bool below = item.bottom() > nav->rect().bottom();
            if (below ? !nav->Model().DownArrowShown() : !nav->Model().UpArrowShown()) break;
            QTest::mouseClick(nav, Qt::LeftButton, {},
                              (below ? nav->Model().DownArrowRect() : nav->Model().UpArrowRect()).center());
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(whole(i)) << "the item cannot be brought into view";
        QTest::mouseClick(nav, Qt::LeftButton, {}, nav->Model().IconRect(i).center());
        ASSERT_TRUE(WaitFor([&] { return View()->logic().GetCurrentPageId() == i; }, 20000));
        ASSERT_TRUE(WaitIdle());
    }
}

TEST_F(SCREEN_SUITE, PortAndTrunkTreeReachesItsLastRowUnderSeparateHeadings) {
    ASSERT_TRUE(ShowPage(radurad::page::kPortsTrunks));
    ASSERT_TRUE(WaitIdle());
    QWidget* page = CurrentPageWidget();
    ASSERT_NE(page, nullptr);
    auto* groups = page->findChild<QListWidget*>("groupList");
    auto* tree = page->findChild<controls::CParametersTreeCtrl*>("groupTree");
    ASSERT_NE(groups, nullptr);
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(groups->count(), 0);
    groups->setCurrentRow(0);
    QCoreApplication::processEvents();
    QTest::qWait(50);
    Grab(&Window(), "port_trunk_" + Tag());

    // The tree shows whole, and so its scroll bar, which reaches its last row.
    EXPECT_EQ(Shown(tree), OnScreen(tree)) << "the tree is cut off";
    QAbstractItemView* view = tree;
    QModelIndex last = view->model()->index(view->model()->rowCount() - 1, 0);
    while (view->model()->rowCount(last) > 0) last = view->model()->index(view->model()->rowCount(last) - 1, 0, last);
    ASSERT_TRUE(last.isValid());
    view->scrollTo(last);
    QCoreApplication::processEvents();
    const QRect row = view->visualRect(last);
    EXPECT_TRUE(view->viewport()->rect().contains(row)) << "the last row is out of reach";
    if (view->verticalScrollBar()->maximum() > 0) {
        EXPECT_TRUE(view->verticalScrollBar()->isVisible());
        EXPECT_EQ(Shown(view->verticalScrollBar()), OnScreen(view->verticalScrollBar()));
    }

    // The two headings keep apart: the first one's text ends before the second.
    QLabel* first = LabelOf(page, 1029);
    QLabel* second = LabelOf(page, 1030);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const int end = first->mapToGlobal(QPoint(0, 0)).x() + first->fontMetrics().horizontalAdvance(first->text());
    EXPECT_LT(end + first->fontMetrics().averageCharWidth(), second->mapToGlobal(QPoint(0, 0)).x())
        << "the headings run together";
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
}

TEST_F(SCREEN_SUITE, PageButtonFacesCoverTheirButtons) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    QCoreApplication::processEvents();
    for (const char* name : {"ID_PAGE_OK", "ID_PAGE_CANCEL", "ID_PAGE_APPLY"}) {
        SCOPED_TRACE(name);
        auto* button = Window().findChild<radurad::controls::CShadeButtonST*>(name);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        Grab(button, std::string(name) + "_" + Tag());
        // The face is drawn in the button's size, so under its text and icon.
        EXPECT_EQ(button->Faces().normal.Width(), button->width());
        EXPECT_EQ(button->Faces().normal.Height(), button->height());
        // The button is wide enough for its icon and text side by side.
        EXPECT_GE(button->width(), button->sizeHint().width());
        EXPECT_EQ(Shown(button), OnScreen(button));
    }
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
}

TEST_F(SCREEN_SUITE, TheBackupDialogFitsTheScreen) {
    bool shown = false;
    // The dialog comes after the progress window of the mailbox read.
    OnModal<radurad::ManualBackupDialog>([&](radurad::ManualBackupDialog* w) {
        shown = true;
        QTest::qWait(100);
        Grab(w, "backup_dialog_" + Tag());
        const QRect frame = w->frameGeometry();
        EXPECT_LT(frame.height(), Screen().height() * 9 / 10) << "the dialog is as tall as the screen";
        EXPECT_TRUE(Screen().contains(frame));
        w->reject();
    });
    Command(radurad::cmd::kMakeBackup);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(shown);
}

}  // namespace
