// Pictures of the console as a user sees it, kept as test output for review:
// every main page with each of its tabs, the mailbox sheet and the backup
// dialogs, all reached through the console's own nodes,
// buttons and menu commands. The pages show the console's dress: their
// push buttons skinned and the view's OK, Cancel and Apply as page buttons.
#include "tests/console/program/inprocess_console.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <string>

#include "console/controls/qt/dialog_skin.h"
#include "console/controls/qt/skin_button.h"
#include "console/shell/commands.h"
#include "console/text/qt/qt_translate.h"

namespace {

using radurad::controls::SkinKind;
using radurad::controls::SkinKindOf;

class console_programScreens : public programtest::InProcessConsole {
protected:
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

}  // namespace
