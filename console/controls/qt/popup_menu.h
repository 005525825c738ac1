// Context menus: a QMenu filled from a list of commands, translated from its menu
// section ("MENU." + the menu's resource name, items numbered from 0, separators
// take no number), and shown at a screen point. With returnCommand the chosen
// command comes back; otherwise it goes to the owner and the result is 1 once the
// menu was shown, even when nothing was chosen.
//
// The Shift+F10 filter keeps the rest of a Shift+F10 stroke away from the command
// console's context menu while it is open (ShiftF10KeyFilter::Arm before the menu,
// Disarm after it).
#pragma once

#include <QObject>
#include <QPoint>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace controls {

struct PopupMenuItem {
    int command = 0;   // 0: a separator
    std::string text;  // the text until the translation replaces it
};

void FillMenu(QMenu* menu, const std::vector<PopupMenuItem>& items);
// The command id of an action of FillMenu (0 for separators and other actions).
int MenuCommand(const QAction* action);
void TranslatePopupMenu(QMenu* menu, const std::string& section);

using CommandOwner = std::function<void(int command)>;

// Exec of the menu at the point. Null menu: 0.
int TrackPopupMenuEx(QMenu* menu, const QPoint& globalPos, const CommandOwner& owner, bool returnCommand,
                     bool extraFlag);
// The owner as a widget: its commands are not sent anywhere (returnCommand is the
// way to act on them).
int TrackPopupMenuEx(QMenu* menu, const QPoint& globalPos, QObject* owner, bool returnCommand, bool extraFlag);
int TrackTranslatedMenu(QMenu* menu, const QPoint& globalPos, const CommandOwner& owner, const std::string& section,
                        bool returnCommand, bool extraFlag);

// Menu resources: a menu of the program by its resource id, as its pop-up
// sub-menus (each a list of commands). A resource registered again replaces
// the former one.
void RegisterMenuResource(unsigned menuId, std::vector<std::vector<PopupMenuItem>> subMenus);
bool HasMenuResource(unsigned menuId);
// Loads the menu resource, takes its sub-menu and tracks it as
// TrackPopupMenuEx does (TrackResourcePopupMenu translates it from the
// section first); the loaded menu is gone afterwards. 0 when the resource or
// the sub-menu is missing.
int TrackResourceMenu(unsigned menuId, int subMenu, const QPoint& globalPos, const CommandOwner& owner,
                      bool returnCommand, bool extraFlag);
int TrackResourcePopupMenu(unsigned menuId, int subMenu, const QPoint& globalPos, const CommandOwner& owner,
                           const std::string& section, bool returnCommand, bool extraFlag);

// Test hook: replaces QMenu::exec; returns the chosen action (or null).
using MenuExecHook = std::function<QAction*(QMenu* menu, const QPoint& globalPos)>;
void SetMenuExecHook(MenuExecHook hook);

// Shift+F10 opens the context menu of the widget with the focus, as the
// context-menu key does: an item view's at its current item, any other
// widget's at its middle. Installed once on the application.
void InstallShiftF10ContextMenus();

class ShiftF10KeyFilter : public QObject {
    Q_OBJECT
public:
    // Installs the filter on the application.
    void Arm();
    void Disarm();
    bool IsArmed() const { return m_armed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_armed = false;
};

}  // namespace controls
