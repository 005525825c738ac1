// Opens a context menu as a user does and picks one of its commands. The menu
// goes through the console's popup tracking, whose exec the test replaces: the
// items are read as the menu shows them and the chosen command is returned to
// the tracking, which runs it.
#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <vector>

#include "console/controls/qt/popup_menu.h"

namespace programtest {

struct TrackedMenu {
    bool tracked = false;       // shown through the popup tracking
    QString name;               // the menu's object name
    std::vector<int> commands;  // the commands in order, without separators
    std::map<int, QString> texts;
    std::map<int, bool> enabled;
};

// Runs open (which should open a context menu) and chooses command (0: none).
// A menu shown some other way is closed after a second, so that the test goes
// on and fails rather than waits.
inline TrackedMenu ChooseFromContextMenu(const std::function<void()>& open, int command) {
    TrackedMenu shown;
    controls::SetMenuExecHook([&shown, command](QMenu* menu, const QPoint&) -> QAction* {
        shown.tracked = true;
        shown.name = menu->objectName();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            const int id = controls::MenuCommand(a);
            if (a->isSeparator() || id == 0) continue;
            shown.commands.push_back(id);
            shown.texts[id] = a->text();
            shown.enabled[id] = a->isEnabled();
            if (id == command) chosen = a;
        }
        return chosen;
    });
    QTimer closer;
    closer.setInterval(1000);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    closer.start();
    open();
    closer.stop();
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    controls::SetMenuExecHook({});
    return shown;
}

}  // namespace programtest
