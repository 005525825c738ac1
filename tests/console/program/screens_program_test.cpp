// Pictures of the console as a user sees it, kept as test output for review:
// every main page with each of its tabs, the mailbox sheet and the backup
// dialogs, all reached through the console's own nodes,
// buttons and menu commands. The pages show the console's dress: their
// push buttons skinned and the view's OK, Cancel and Apply as page buttons.
#include "console/shell/qt/sec_tab_ctrl.h"
#include "tests/console/program/inprocess_console.h"

#include <algorithm>

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTabBar>
#include <QLabel>
#include <QLayout>
#include <QTabWidget>
#include <QTest>

#include <string>

#include "console/controls/qt/dialog_skin.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/controls/qt/flat_combo.h"
#include "console/controls/qt/page_tab_ctrl.h"
#include "console/controls/qt/skin_button.h"
#include "console/shell/commands.h"
#include "console/text/qt/qt_translate.h"

namespace {

using radurad::controls::SkinKind;
using radurad::controls::SkinKindOf;

class console_programScreens : public programtest::InProcessConsole {
public:
    void Close(QWidget* w) {
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    }
};

TEST_F(console_programScreens, EveryPageAndTabWithTheConsolesDress) {
    for (int32_t page = 0; page < radurad::page::kCount; ++page) {
        ASSERT_TRUE(ShowPage(page)) << page;
        ASSERT_TRUE(WaitIdle());
        QTabBar* tabs = View()->tabBar();
        // The page tabs are the page tab control's strip in the console's colours.
        ASSERT_NE(qobject_cast<radurad::controls::COwnerDrawTabCtrl*>(tabs), nullptr);
        const int count = tabs->isVisible() ? tabs->count() : 1;
        for (int t = 0; t < count; ++t) {
            if (t > 0) {
                tabs->setCurrentIndex(t);
                ASSERT_TRUE(WaitIdle());
            }
            QCoreApplication::processEvents();
            Grab(&Window(), "page_" + std::to_string(page) + "_tab_" + std::to_string(t));
            // The shown page is dressed: its push buttons are skinned.
            if (QWidget* shown = CurrentPageWidget()) {
                int plain = 0, skinned = 0;
                for (QPushButton* b : shown->findChildren<QPushButton*>()) {
                    if (!b->isVisible()) continue;
                    ++plain;
                    if (SkinKindOf(b) != SkinKind::None || qobject_cast<radurad::controls::CButtonST*>(b)) ++skinned;
                }
                if (plain > 0) EXPECT_GT(skinned, 0) << "page " << page << " tab " << t;
            }
        }
        // The view's buttons are page buttons: Apply and Cancel with an icon.
        auto* apply = qobject_cast<radurad::controls::CPageButton*>(
            Window().findChild<QPushButton*>("ID_PAGE_APPLY"));
        ASSERT_NE(apply, nullptr);
        EXPECT_EQ(text::ControlIdOf(apply), 1126);
        ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
        ASSERT_TRUE(WaitIdle());
    }
}

TEST_F(console_programScreens, MailboxSheetAndBackupDialogs) {
    // The mailbox sheet from the mailbox editor's Edit button.
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    QWidget* page = CurrentPageWidget();
    ASSERT_NE(page, nullptr);
    auto* grid = page->findChild<QAbstractItemView*>("MailboxGrid");
    ASSERT_NE(grid, nullptr);
    const QModelIndex first = grid->model()->index(2, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
    bool sheet = false;
    OnNextModal([&](QWidget* w) {
        sheet = true;
        QTest::qWait(200);
        Grab(w, "mailbox_sheet");
        Close(w);
    });
    QPushButton* edit = page->findChild<QPushButton*>("EditMailbox");
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(sheet);
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());

    // The backup, restore and history dialogs from the Utilities menu.
    const std::pair<uint32_t, const char*> dialogs[] = {{radurad::cmd::kMakeBackup, "backup_dialog"},
                                                        {radurad::cmd::kRestoreBackup, "restore_dialog"},
                                                        {radurad::cmd::kBackupHistory, "backup_history"}};
    for (const auto& [command, name] : dialogs) {
        bool shown = false;
        OnNextModal([&, name = std::string(name)](QWidget* w) {
            shown = true;
            Grab(w, name);
            Close(w);
        });
        Command(command);
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(shown) << name;
    }
}

TEST_F(console_programScreens, DialogComboBoxesAreFlatWithAWideListBelow) {
    // The language list of Utilities > Language.
    bool shown = false;
    OnNextModal([&](QWidget* w) {
        shown = true;
        // The dialog closes whatever the checks find.
        struct Closer {
            console_programScreens* test;
            QWidget* w;
            ~Closer() { test->Close(w); }
        } closer{this, w};
        QComboBox* slot = nullptr;
        for (QComboBox* c : w->findChildren<QComboBox*>())
            if (text::ControlIdOf(c) == 1180) slot = c;
        ASSERT_NE(slot, nullptr);
        ASSERT_TRUE(slot->isEnabled());
        EXPECT_EQ(SkinKindOf(slot), SkinKind::FlatCombo);
        // The list is at least as wide as its widest text with two scroll-bar
        // widths, even when the box is narrower.
        slot->setFixedWidth(60);
        QCoreApplication::processEvents();
        QStyleOptionComboBox option;
        option.initFrom(slot);
        const QRect button = slot->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, slot);
        EXPECT_EQ(button.right(), slot->rect().right());
        // A press on the drop button drops the list.
        QTest::mousePress(slot, Qt::LeftButton, {}, button.center());
        QWidget* list = slot->view()->window();
        ASSERT_TRUE(WaitFor([&] { return list->isVisible(); }, 5000));
        EXPECT_GE(list->width(), ::controls::WidestComboText(slot));
        EXPECT_GT(::controls::WidestComboText(slot), 60);
        // It drops below the box.
        EXPECT_GE(list->mapToGlobal(QPoint(0, 0)).y(), slot->mapToGlobal(QPoint(0, slot->height() - 1)).y());
        Grab(slot, "flat_combo_dropped");
        Grab(list, "flat_combo_list");
        slot->hidePopup();
        slot->setFocus();
        QCoreApplication::processEvents();
        Grab(w, "language_dialog_flat_combo");
    });
    Command(radurad::cmd::kSetLanguage);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(shown);
}

}  // namespace

namespace {

// No empty band above the pages' controls: a page without a description line
// shows none, and the service settings' parameter tree begins at the top of
// its page (only the page's margin and its tab frame above it).
TEST_F(console_programScreens, NoEmptyBandAboveThePagesControls) {
    for (int32_t page = 0; page < radurad::page::kCount; ++page) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(ShowPage(page));
        ASSERT_TRUE(WaitIdle());
        QTabBar* tabs = View()->tabBar();
        const int count = tabs->isVisible() ? tabs->count() : 1;
        for (int t = 0; t < count; ++t) {
            SCOPED_TRACE(t);
            if (t > 0) {
                tabs->setCurrentIndex(t);
                ASSERT_TRUE(WaitIdle());
            }
            QCoreApplication::processEvents();
            QWidget* shown = CurrentPageWidget();
            ASSERT_NE(shown, nullptr);
            for (QLabel* line : shown->findChildren<QLabel*>("description"))
                if (line->isVisible()) EXPECT_FALSE(line->text().isEmpty()) << "an empty description line";
        }
        ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
        ASSERT_TRUE(WaitIdle());
    }

    // Service Settings › Parameters, as its tab shows it.
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    ASSERT_TRUE(WaitIdle());
    QWidget* shown = CurrentPageWidget();
    auto* services = shown->findChild<radurad::controls::CSECTabCtrl*>();
    ASSERT_NE(services, nullptr);
    QTabBar* bar = services->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    QCoreApplication::processEvents();
    controls::CParametersTreeCtrl* tree = nullptr;
    for (auto* t : shown->findChildren<controls::CParametersTreeCtrl*>())
        if (t->isVisible()) tree = t;
    ASSERT_NE(tree, nullptr);
    Grab(shown, "service_settings_parameters");
    // The tree begins at the top of the page, or right under the page's
    // description line where that line shows a text.
    int top = shown->layout()->contentsMargins().top();
    for (QLabel* line : shown->findChildren<QLabel*>("description"))
        if (line->isVisible() && !line->text().isEmpty())
            top = std::max(top, line->mapTo(shown, QPoint(0, line->height())).y());
    EXPECT_LE(tree->mapTo(shown, QPoint(0, 0)).y(), top + 6) << "a band above the tree";
}

}  // namespace
