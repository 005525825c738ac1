// The console worked from the keyboard alone, in the real window on line
// with the simulated unit: the page buttons show their access keys (and the
// keys do not clash with the menu bar's), the context-menu key opens the
// grid's menu at the current cell with items that show their keys, Shift+Tab
// out of the grid lands where the focus shows, Enter on a link row opens its
// dialog as a click does, and Ctrl+A selects no rows where Select All is
// disabled.
#include "tests/support/qt_menus.h"
#include "console/common/sheet_placement.h"
#include "tests/console/program/inprocess_console.h"

#include <QAction>
#include <QImage>
#include <QSignalSpy>
#include <QSpinBox>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/controls/models/grid_model.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/controls/qt/popup_menu.h"
#include "console/editors/mailboxes/qt/mailbox_password_dialog.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/shell/commands.h"
#include "console/shell/qt/vm_property_sheet.h"
#include "console/shell/view_logic.h"

namespace {

QString Letter(const QString& text) {
    const QKeySequence k = QKeySequence::mnemonic(text);
    if (k.isEmpty()) return {};
    return QKeySequence(k[0].key()).toString();
}

class console_programKeyboard : public programtest::InProcessConsole {
protected:
    // Keys go to the active window: the main window is made so, as the
    // user's click on it does.
    void Activate() {
        Window().activateWindow();
        QApplication::setActiveWindow(&Window());
        ASSERT_TRUE(WaitFor([&] { return Window().isActiveWindow(); }, 5000));
    }
    QWidget* Focus() { return QApplication::focusWidget(); }
    controls::CGridListCtrl* Grid(const char* name) {
        QWidget* page = CurrentPageWidget();
        return page ? page->findChild<controls::CGridListCtrl*>(name) : nullptr;
    }
    QPushButton* ViewButton(const char* name) { return View() ? View()->findChild<QPushButton*>(name) : nullptr; }
    void ClickCell(controls::CGridListCtrl* grid, int row, int display) {
        const QModelIndex i = grid->Grid()->index(row, display);
        grid->scrollTo(i);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(i).center());
    }
    // The context-menu key as the platform delivers it: to the window, which
    // passes it on to the focus widget.
    void MenuKey(QWidget* focus) {
        QWindow* window = focus->window()->windowHandle();
        ASSERT_NE(window, nullptr);
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QApplication::sendEvent(window, &key);
    }
};

// Every command button of the Mailboxes page and the pages' OK, Cancel and
// Apply show an access key; none clashes with another or with the menu bar,
// and the key does what a click does.
TEST_F(console_programKeyboard, PageButtonsShowTheirAccessKeys) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    Activate();
    auto* page = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    struct Case {
        const char* name;
        QPushButton* button;
    };
    const Case cases[] = {
        {"ID_PAGE_OK", ViewButton("ID_PAGE_OK")},
        {"ID_PAGE_CANCEL", ViewButton("ID_PAGE_CANCEL")},
        {"ID_PAGE_APPLY", ViewButton("ID_PAGE_APPLY")},
        {"AddMailbox", page->findChild<QPushButton*>("AddMailbox")},
        {"AddRange", page->findChild<QPushButton*>("AddRange")},
        {"DeleteMailbox", page->findChild<QPushButton*>("DeleteMailbox")},
        {"EditMailbox", page->findChild<QPushButton*>("EditMailbox")},
    };
    std::map<QString, std::string> taken;
    for (QAction* a : Window().menuBar()->actions())
        if (!Letter(a->text()).isEmpty()) taken[Letter(a->text())] = "menu " + a->text().toStdString();
    for (const Case& c : cases) {
        ASSERT_NE(c.button, nullptr) << c.name;
        const QString letter = Letter(c.button->text());
        EXPECT_FALSE(letter.isEmpty()) << c.name << " shows no access key: " << c.button->text().toStdString();
        EXPECT_FALSE(c.button->shortcut().isEmpty()) << c.name;
        EXPECT_TRUE(c.button->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, c.button))
            << c.name << ": the style hides the underline";
        if (letter.isEmpty()) continue;
        const auto [at, fresh] = taken.emplace(letter, c.name);
        EXPECT_TRUE(fresh) << c.name << " and " << at->second << " share Alt+" << letter.toStdString();
    }
    Grab(&Window(), "mailboxes_page_access_keys");

    // Alt and Add's letter opens the new mailbox's properties.
    bool sheetSeen = false;
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        sheetSeen = true;
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    const QString addLetter = Letter(page->findChild<QPushButton*>("AddMailbox")->text());
    ASSERT_FALSE(addLetter.isEmpty());
    QTest::keyClick(page->GridView(), QKeySequence(addLetter)[0].key(), Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return sheetSeen; }, 10000)) << "Alt+" << addLetter.toStdString() << " opened nothing";
    ASSERT_TRUE(WaitIdle());
}

// The context-menu key opens the grid's menu at its current cell, and every
// item of the menu shows its access key, distinct within the menu.
TEST_F(console_programKeyboard, ContextMenuKeyOpensAtTheCurrentCell) {
    struct Case {
        int32_t page;
        const char* grid;
        int row;
        int display;
    };
    const Case cases[] = {
        {radurad::page::kMailboxes, "MailboxGrid", 6, 2},
        {radurad::page::kClassesOfService, "CosGrid", 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        ASSERT_TRUE(ShowPage(c.page));
        Activate();
        controls::CGridListCtrl* grid = Grid(c.grid);
        ASSERT_NE(grid, nullptr);
        ClickCell(grid, c.row, c.display);
        grid->setFocus();
        ASSERT_TRUE(WaitFor([&] { return Focus() == grid; }, 5000));
        QPoint at;
        std::vector<QString> texts;
        bool shown = false;
        controls::SetMenuExecHook([&](QMenu* menu, const QPoint& pos) -> QAction* {
            shown = true;
            at = pos;
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) texts.push_back(a->text());
            return nullptr;
        });
        MenuKey(grid);
        controls::SetMenuExecHook({});
        ASSERT_TRUE(shown) << "the menu key opened no menu";
        const QRect cell = grid->visualRect(grid->Grid()->index(c.row, c.display));
        const QRect global(grid->viewport()->mapToGlobal(cell.topLeft()), cell.size());
        EXPECT_TRUE(global.contains(at)) << "the menu opens at " << at.x() << "," << at.y() << ", the cell is at "
                                         << global.x() << "," << global.y();
        std::set<QString> letters;
        for (const QString& t : texts) {
            const QString letter = Letter(t);
            EXPECT_FALSE(letter.isEmpty()) << "no access key: " << t.toStdString();
            if (!letter.isEmpty()) EXPECT_TRUE(letters.insert(letter).second) << "shared key: " << t.toStdString();
        }
        EXPECT_FALSE(texts.empty());
    }
}

// Shift+Tab out of the mailbox grid goes back to the page's buttons above it,
// and every button of the page and of the page frame shows when it has the
// focus: its picture with the focus differs from its picture without.
TEST_F(console_programKeyboard, TheFocusShowsWhereTheKeyboardTakesIt) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    Activate();
    auto* page = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    controls::CGridListCtrl* grid = page->GridView();
    ClickCell(grid, 2, 1);
    grid->setFocus();
    ASSERT_TRUE(WaitFor([&] { return Focus() == grid; }, 5000));
    // Back through the column groups to the first, then out of the grid.
    for (int i = 0; i < 20 && Focus() == grid; ++i) QTest::keyClick(Focus(), Qt::Key_Backtab, Qt::ShiftModifier);
    QWidget* landed = Focus();
    ASSERT_NE(landed, nullptr);
    ASSERT_NE(landed, grid) << "Shift+Tab never leaves the grid";
    const std::string what = std::string(landed->metaObject()->className()) + " " + landed->objectName().toStdString();
    const std::set<std::string> above = {"AddMailbox", "AddRange", "DeleteMailbox", "EditMailbox"};
    EXPECT_TRUE(above.count(landed->objectName().toStdString())) << "Shift+Tab went to " << what;
    Grab(&Window(), "mailboxes_page_shift_tab_focus");
    // Tab goes forward through the enabled buttons to the grid again.
    for (int i = 0; i < 4 && Focus() != grid; ++i) {
        ASSERT_TRUE(above.count(Focus()->objectName().toStdString())) << Focus()->metaObject()->className();
        QTest::keyClick(Focus(), Qt::Key_Tab);
    }
    EXPECT_EQ(Focus(), grid) << "Tab from " << what;

    const char* const buttons[] = {"AddMailbox", "AddRange",       "EditMailbox",
                                   "ID_PAGE_OK", "ID_PAGE_CANCEL", "ID_PAGE_APPLY"};
    for (const char* name : buttons) {
        SCOPED_TRACE(name);
        QPushButton* button = page->findChild<QPushButton*>(name);
        if (!button) button = ViewButton(name);
        ASSERT_NE(button, nullptr);
        if (!button->isEnabled()) continue;
        grid->setFocus();
        ASSERT_TRUE(WaitFor([&] { return Focus() == grid; }, 5000));
        const QImage without = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitFor([&] { return Focus() == button; }, 5000));
        const QImage with = button->grab().toImage();
        EXPECT_NE(with, without) << "the focus does not show";
        Grab(button, std::string("focus_") + name);
    }
}

// A dialog's own OK and Cancel show when they have the focus, the default
// OK too (the base style draws a default button as a focused one).
TEST_F(console_programKeyboard, TheFocusShowsOnADialogsAnswerButtons) {
    QDialog dialog(&Window());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setGeometry(10, 10, 200, 40);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    // As a sheet's buttons: the default stays on OK wherever the focus is.
    for (QPushButton* b : {ok, cancel}) b->setAutoDefault(false);
    ok->setDefault(true);
    dialog.resize(220, 60);
    dialog.show();
    dialog.activateWindow();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(WaitFor([&] { return dialog.isActiveWindow(); }, 5000));
    for (QPushButton* button : {ok, cancel}) {
        QPushButton* other = button == ok ? cancel : ok;
        other->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitFor([&] { return Focus() == other; }, 5000));
        const QImage without = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitFor([&] { return Focus() == button; }, 5000));
        EXPECT_NE(button->grab().toImage(), without) << button->text().toStdString() << ": the focus does not show";
    }
    Grab(&dialog, "dialog_default_button_focus");
}

// Enter on the Password row of a mailbox's properties opens the password
// dialog, as a click on its link does: with the row's link focused and with
// the tree focused.
TEST_F(console_programKeyboard, EnterOnThePasswordRowOpensItsDialog) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    Activate();
    auto* page = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    struct Case {
        const char* name;
        bool treeFocused;
    };
    const Case cases[] = {{"link focused", false}, {"tree focused", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickCell(page->GridView(), 0, 1);
        bool sheetSeen = false;
        bool dialogSeen = false;
        OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
            sheetSeen = true;
            struct Closer {
                radurad::CVMPropertySheet* sheet;
                ~Closer() {
                    if (sheet->isVisible()) sheet->reject();
                }
            } closer{sheet};
            auto* params = sheet->findChild<mailboxes::MailboxParametersPage*>();
            ASSERT_NE(params, nullptr);
            ASSERT_TRUE(WaitFor([&] { return params->model()->ItemCount() > 0; }, 5000));
            controls::CParametersTreeModel& model = *params->model();
            controls::CParametersTreeCtrl& tree = *params->treeCtrl();
            const QModelIndex row = model.FindItemByPath("IDMailboxParam|IDMbxPassword");
            ASSERT_TRUE(row.isValid());
            tree.scrollTo(row);
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(row).center());
            ASSERT_EQ(tree.currentIndex().siblingAtColumn(0), row.siblingAtColumn(0));
            QWidget* target = tree.OpenEditor();
            if (c.treeFocused || !target) {
                tree.setFocus();
                target = &tree;
            } else {
                target->setFocus();
            }
            Grab(sheet, std::string("password_row_") + (c.treeFocused ? "tree" : "link"));
            OnModal<mailboxes::CMailboxPasswordDlg>([&](mailboxes::CMailboxPasswordDlg* dialog) {
                dialogSeen = true;
                EXPECT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole));
            });
            QTest::keyClick(target, Qt::Key_Return);
            EXPECT_TRUE(WaitFor([&] { return dialogSeen; }, 5000)) << "Enter opened no dialog";
            // The selection stays on the password row.
            EXPECT_EQ(tree.currentIndex().siblingAtColumn(0), row.siblingAtColumn(0));
        });
        QTest::keyClick(page->GridView(), Qt::Key_Return);
        if (!sheetSeen) {
            auto* edit = page->findChild<QPushButton*>("EditMailbox");
            ASSERT_NE(edit, nullptr);
            QTest::mouseClick(edit, Qt::LeftButton);
        }
        ASSERT_TRUE(WaitFor([&] { return sheetSeen; }, 10000));
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(dialogSeen);
    }
}

// Ctrl+A selects every row where Select All is enabled (Mailboxes) and none
// where it is disabled (Class of Service), as the Edit menu's item agrees.
TEST_F(console_programKeyboard, CtrlASelectsRowsOnlyWhereSelectAllIsEnabled) {
    struct Case {
        int32_t page;
        const char* grid;
        bool selectsAll;
    };
    const Case cases[] = {
        {radurad::page::kMailboxes, "MailboxGrid", true},
        {radurad::page::kClassesOfService, "CosGrid", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        ASSERT_TRUE(ShowPage(c.page));
        Activate();
        controls::CGridListCtrl* grid = Grid(c.grid);
        ASSERT_NE(grid, nullptr);
        ClickCell(grid, 1, 1);
        grid->setFocus();
        const int before = grid->Grid()->GetSelectedRowCount();
        QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
        // The count is of selected cells: all of them once every row is selected.
        if (c.selectsAll)
            EXPECT_GT(grid->Grid()->GetSelectedRowCount(), before);
        else
            EXPECT_EQ(grid->Grid()->GetSelectedRowCount(), before);
        if (!c.selectsAll) {
            EXPECT_FALSE(PickMenuItem(radurad::cmd::kEditSelectAll)) << "Select All is enabled";
            EXPECT_EQ(grid->Grid()->GetSelectedRowCount(), before);
        }
    }
}

}  // namespace

namespace {

// A page is a form: Enter in a field of it presses its default button, OK,
// which applies the page and closes it; Enter on a focused Apply presses
// Apply, and the page stays.
TEST_F(console_programKeyboard, EnterInAPageFieldPressesOkAndOnAFocusedButtonThatButton) {
    ASSERT_TRUE(ShowPage(radurad::page::kPortsTrunks));
    ASSERT_TRUE(WaitIdle());
    Activate();
    QWidget* field = nullptr;
    for (QSpinBox* s : CurrentPageWidget()->findChildren<QSpinBox*>())
        if (s->isVisible() && s->isEnabled()) field = s;
    ASSERT_NE(field, nullptr) << "no field on the page";
    auto* edit = field->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    QPushButton* apply = ViewButton("ID_PAGE_APPLY");
    ASSERT_NE(apply, nullptr);

    // A value typed enables Apply.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
    ASSERT_TRUE(WaitFor([&] { return Focus() == edit || Focus() == field; }, 5000))
        << field->objectName().toStdString() << " focus "
        << (Focus() ? Focus()->metaObject()->className() + std::string(" ") + Focus()->objectName().toStdString()
                    : std::string("none"))
        << " policy " << field->focusPolicy() << " edit visible " << edit->isVisible();
    QTest::keyClick(Focus(), Qt::Key_A, Qt::ControlModifier);
    auto* spin = qobject_cast<QSpinBox*>(field);
    ASSERT_NE(spin, nullptr);
    const int typed = spin->value() == spin->minimum() ? spin->minimum() + 1 : spin->minimum();
    QTest::keyClicks(Focus(), QString::number(typed));
    ASSERT_TRUE(WaitFor([&] { return apply->isEnabled(); }, 5000)) << "a typed value left Apply disabled";
    apply->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitFor([&] { return Focus() == apply; }, 5000));
    QSignalSpy applied(apply, &QPushButton::clicked);
    QSignalSpy okPressed(ViewButton("ID_PAGE_OK"), &QPushButton::clicked);
    QTest::keyClick(apply, Qt::Key_Return);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(applied.count(), 1) << "Enter on a focused Apply did not press it";
    EXPECT_EQ(okPressed.count(), 0);
    EXPECT_EQ(View()->logic().GetCurrentPageId(), radurad::page::kPortsTrunks) << "Enter on Apply closed the page";

    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
    ASSERT_TRUE(WaitFor([&] { return Focus() == edit || Focus() == field; }, 5000))
        << field->objectName().toStdString() << " focus "
        << (Focus() ? Focus()->metaObject()->className() + std::string(" ") + Focus()->objectName().toStdString()
                    : std::string("none"))
        << " policy " << field->focusPolicy() << " edit visible " << edit->isVisible();
    QTest::keyClick(Focus(), Qt::Key_Return);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(okPressed.count(), 1) << "Enter in a field did not press OK";
    EXPECT_NE(View()->logic().GetCurrentPageId(), radurad::page::kPortsTrunks) << "Enter in a field left the page open";
}

}  // namespace
