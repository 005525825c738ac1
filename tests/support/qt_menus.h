// Menus and tool bars used as a user uses them: a click on a menu bar's
// title, on the item of each submenu on the way and on the item itself; a
// menu that runs its own loop inside the click that opens it (a tool
// button's, a system menu) is answered from a timer; a tool bar's item is
// clicked on its button; a combo box's item is chosen in its popup.
#pragma once

#include "tests/support/qt_wait.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <optional>
#include <vector>

namespace testsupport {

// Closes the open menus by Escape, innermost first. The Escape out of a menu
// bar's last menu leaves the bar holding the focus in its keyboard mode; one
// more Escape there gives the focus back.
inline void CloseOpenMenus(QMenuBar* bar = nullptr) {
    for (int i = 0; i < 20 && QApplication::activePopupWidget(); ++i) {
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
    if (bar && QApplication::focusWidget() == bar) QTest::keyClick(bar, Qt::Key_Escape);
    QCoreApplication::processEvents();
}

// The menus from `menu` down to the one that holds `item` (appended to path);
// false, with path as it was, when none holds it.
inline bool MenuPathTo(QMenu* menu, const QAction* item, std::vector<QMenu*>& path) {
    path.push_back(menu);
    for (QAction* a : menu->actions()) {
        if (a == item) return true;
        if (a->menu() && MenuPathTo(a->menu(), item, path)) return true;
    }
    path.pop_back();
    return false;
}

// Opens the menu bar's menu that holds `item` by a click on its title, then
// each submenu on the way by a click on its item; the menus' aboutToShow run
// as they open. The path opened (empty, with nothing left open, when the bar
// is hidden, no menu holds the item, a title or a submenu's item has no room
// or is disabled, or a menu did not open within ms).
inline std::vector<QMenu*> OpenMenuBarPathTo(QMenuBar* bar, const QAction* item, int ms = 10000) {
    std::vector<QMenu*> path;
    CloseOpenMenus(bar);
    if (!bar || !bar->isVisible()) return path;
    for (QAction* title : bar->actions())
        if (title->menu() && MenuPathTo(title->menu(), item, path)) break;
    if (path.empty()) return path;
    const QRect titleRect = bar->actionGeometry(path.front()->menuAction());
    if (titleRect.isEmpty() || !path.front()->menuAction()->isEnabled()) return {};
    QTest::mouseClick(bar, Qt::LeftButton, {}, titleRect.center());
    QMenu* const top = path.front();
    bool opened = PumpUntil([top] { return top->isVisible(); }, ms);
    for (size_t i = 1; opened && i < path.size(); ++i) {
        QMenu* parent = path[i - 1];
        QMenu* sub = path[i];
        QAction* entry = sub->menuAction();
        const QRect entryRect = parent->actionGeometry(entry);
        if (entryRect.isEmpty() || !entry->isEnabled() || !entry->isVisible()) {
            opened = false;
            break;
        }
        QTest::mouseClick(parent, Qt::LeftButton, {}, entryRect.center());
        opened = PumpUntil([sub] { return sub->isVisible(); }, ms);
    }
    if (!opened) {
        CloseOpenMenus(bar);
        return {};
    }
    return path;
}

// Whether the menu bar's menus offer `item` enabled, as a user sees it: the
// menus opened by clicks (OpenMenuBarPathTo), the item read while they show,
// closed by Escape. None when they do not open.
inline std::optional<bool> MenuBarItemEnabled(QMenuBar* bar, const QAction* item, int ms = 10000) {
    if (OpenMenuBarPathTo(bar, item, ms).empty()) return std::nullopt;
    const bool enabled = item->isEnabled();
    CloseOpenMenus(bar);
    return enabled;
}

// Picks `item` in the menu bar's menus as a user does (OpenMenuBarPathTo,
// then a click on the item, which runs it; a modal window it opens runs
// inside the click). False, with the menus closed again, when the menus do
// not open or the item, as they left it, is disabled, hidden or has no room.
inline bool PickMenuBarItem(QMenuBar* bar, QAction* item, int ms = 10000) {
    const std::vector<QMenu*> path = OpenMenuBarPathTo(bar, item, ms);
    if (path.empty()) return false;
    QMenu* holder = path.back();
    const QRect itemRect = holder->actionGeometry(item);
    if (!item->isEnabled() || !item->isVisible() || itemRect.isEmpty()) {
        CloseOpenMenus(bar);
        return false;
    }
    QTest::mouseClick(holder, Qt::LeftButton, {}, itemRect.center());
    return true;
}

// Runs `open` (the click that pops up a menu, perhaps in a loop of its own)
// and clicks `item` in the menu that pops up holding it. A disabled or hidden
// item is not clicked and its menu is closed; so is a menu that still shows
// after ms without the item. Whether the item was clicked.
inline bool ClickPopupItemDuring(QAction* item, const std::function<void()>& open, int ms = 10000) {
    bool ended = false, clicked = false;
    QElapsedTimer since;
    since.start();
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        const bool holds = menu && menu->actions().contains(item);
        if (!holds && since.elapsed() <= ms) return;
        poll.stop();
        ended = true;
        const QRect itemRect = holds ? menu->actionGeometry(item) : QRect();
        if (holds && item->isEnabled() && item->isVisible() && !itemRect.isEmpty()) {
            clicked = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, itemRect.center());
        } else {
            CloseOpenMenus();
        }
    });
    poll.start();
    open();
    PumpUntil([&] { return ended; }, ms + 5000);
    poll.stop();
    return clicked;
}

// Clicks the button that shows `action` on a tool bar of `window`. False when
// no shown tool bar shows it or the button is hidden or disabled.
inline bool ClickToolBarItem(QWidget* window, QAction* action) {
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        if (!bar->isVisible() || !bar->actions().contains(action)) continue;
        QWidget* button = bar->widgetForAction(action);
        if (!button || !button->isVisible() || !button->isEnabled()) return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    return false;
}

// Chooses row `index` of `combo` as a user does: a click on the combo opens
// its popup (on the press); in the popup's list, which has the focus, Up or
// Down to the row, then Return, which closes the popup and emits activated
// (keys, not a second click: the popup takes no release that comes soon
// after it opened). Whether activated came for the row; false, with the
// popup closed, when the combo is hidden or disabled, the row is out of
// range or disabled, or the popup did not open or the row was not reached
// within ms.
inline bool ChooseComboItem(QComboBox* combo, int index, int ms = 10000) {
    if (!combo || !combo->isVisible() || !combo->isEnabled() || index < 0 || index >= combo->count()) return false;
    const QModelIndex row = combo->model()->index(index, combo->modelColumn(), combo->rootModelIndex());
    if (!(combo->model()->flags(row) & Qt::ItemIsEnabled)) return false;
    CloseOpenMenus();
    // The combo may go with the choice (an item view's editor closed by it).
    const QPointer<QAbstractItemView> view = combo->view();
    const QPointer<QComboBox> held = combo;
    int chosen = -1;
    const QMetaObject::Connection seen =
        QObject::connect(combo, &QComboBox::activated, combo, [&chosen](int i) { chosen = i; });
    // An editable combo opens its popup from its arrow, at the right end.
    const QPoint at = combo->isEditable() ? QPoint(combo->width() - 4, combo->height() / 2) : combo->rect().center();
    QTest::mouseClick(combo, Qt::LeftButton, {}, at);
    bool ok = PumpUntil(
        [&view] { return view && view->isVisible() && QApplication::activePopupWidget() == view->window(); }, ms);
    // The keys go to the widget with the focus, the popup's list.
    for (int step = 0; ok && view && view->currentIndex().row() != index; ++step) {
        const int was = view->currentIndex().row();
        QWidget* focus = QApplication::focusWidget();
        if (!held || focus != view || step > held->count()) {
            ok = false;
            break;
        }
        QTest::keyClick(focus, was < 0 ? Qt::Key_Home : was < index ? Qt::Key_Down : Qt::Key_Up);
        ok = view && view->currentIndex().row() != was;
    }
    if (ok && view && QApplication::focusWidget() == view) {
        QTest::keyClick(view, Qt::Key_Return);
        ok = PumpUntil([&] { return chosen >= 0 && (!view || !view->isVisible()); }, ms);
    } else {
        ok = false;
    }
    QObject::disconnect(seen);
    if (!ok) CloseOpenMenus();
    return ok && chosen == index;
}

// The same, for the row that shows `text` (exactly, or its start with
// Qt::MatchStartsWith).
inline bool ChooseComboText(QComboBox* combo, const QString& text, Qt::MatchFlags how = Qt::MatchExactly,
                            int ms = 10000) {
    return combo && ChooseComboItem(combo, combo->findText(text, how), ms);
}

// Clicks the button of `role` in the button box of `dialog` (a message box's
// too) as a user does; the dialogs name their buttons in the language's own
// words, so it is found by its role. False when the dialog shows no enabled
// button of that role.
inline bool ClickDialogButton(QWidget* dialog, QDialogButtonBox::ButtonRole role) {
    if (!dialog) return false;
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) {
        if (!box->isVisible() || box->window() != dialog->window()) continue;
        for (QAbstractButton* b : box->buttons()) {
            if (box->buttonRole(b) != role || !b->isVisible() || !b->isEnabled()) continue;
            QTest::mouseClick(b, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

}  // namespace testsupport
