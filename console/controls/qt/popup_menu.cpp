/*
 * Shows popup menus and turns the entry picked into a command number, which is either returned or
 * handed to an owner callback. Menus come from the caller or are built anew from item lists
 * registered earlier under a menu id, so registration must come before tracking by id. The
 * tracking variants that take a menu or an id end in one function, which runs the menu itself or a
 * replaceable hook. Separately, two application-wide event filters deal with Shift+F10: one turns
 * it into a context-menu event, the other classifies key strokes while armed.
 */
#include "console/controls/qt/popup_menu.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QPointer>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>

#include <map>
#include <memory>

#include "console/controls/models/shift_f10_filter.h"
#include "console/text/qt/qt_translate.h"

namespace controls {

namespace {
MenuExecHook& ExecHook() {
    static MenuExecHook hook;
    return hook;
}
}  // namespace

// An empty hook brings back the menu's own exec, since tracking tests the hook before each use.
void SetMenuExecHook(MenuExecHook hook) {
    ExecHook() = std::move(hook);
}

// Command 0 marks a separator and its text is ignored, so no selectable item can use 0; tracking
// relies on this to let 0 mean "nothing chosen".
void FillMenu(QMenu* menu, const std::vector<PopupMenuItem>& items) {
    for (const PopupMenuItem& item : items) {
        if (item.command == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(QString::fromStdString(item.text));
        a->setData(item.command);
        text::SetCommandId(a, item.command);
    }
}

// An action that carries no number also gives 0, as an invalid QVariant converts to 0.
int MenuCommand(const QAction* action) {
    return action ? action->data().toInt() : 0;
}

void TranslatePopupMenu(QMenu* menu, const std::string& section) {
    int counter = 0;
    text::TranslateMenu(menu, section, &counter, false);
}

// With returnCommand the result is the command and the owner is not called; otherwise the owner
// gets it and the result is 1, even when the menu was dismissed. Picking command 7 thus returns 7,
// or calls owner(7) and returns 1.
int TrackPopupMenuEx(QMenu* menu, const QPoint& globalPos, const CommandOwner& owner, bool returnCommand, bool) {
    if (!menu) return 0;
    QAction* chosen = ExecHook() ? ExecHook()(menu, globalPos) : menu->exec(globalPos);
    // A hook may hand back a disabled action, which counts as no choice.
    const int command = chosen && chosen->isEnabled() ? MenuCommand(chosen) : 0;
    if (returnCommand) return command;
    if (command != 0 && owner) owner(command);
    return 1;
}

int TrackPopupMenuEx(QMenu* menu, const QPoint& globalPos, QObject*, bool returnCommand, bool extraFlag) {
    return TrackPopupMenuEx(menu, globalPos, CommandOwner{}, returnCommand, extraFlag);
}

int TrackTranslatedMenu(QMenu* menu, const QPoint& globalPos, const CommandOwner& owner, const std::string& section,
                        bool returnCommand, bool extraFlag) {
    // Translation runs before the null check in TrackPopupMenuEx, so it needs its own.
    if (menu) TranslatePopupMenu(menu, section);
    return TrackPopupMenuEx(menu, globalPos, owner, returnCommand, extraFlag);
}

namespace {

std::map<unsigned, std::vector<std::vector<PopupMenuItem>>>& MenuResources() {
    static std::map<unsigned, std::vector<std::vector<PopupMenuItem>>> resources;
    return resources;
}

// The sub-menu of a menu resource as a new menu; null when either is missing.
std::unique_ptr<QMenu> LoadSubMenu(unsigned menuId, int subMenu) {
    const auto it = MenuResources().find(menuId);
    // Negative values are ruled out before the cast to size_t below; with two sub-menus
    // registered, only 0 and 1 pass.
    if (it == MenuResources().end() || subMenu < 0 || subMenu >= static_cast<int>(it->second.size())) return nullptr;
    auto menu = std::make_unique<QMenu>();
    FillMenu(menu.get(), it->second[static_cast<size_t>(subMenu)]);
    return menu;
}

}  // namespace

// Registering an id again replaces its whole list of sub-menus.
void RegisterMenuResource(unsigned menuId, std::vector<std::vector<PopupMenuItem>> subMenus) {
    MenuResources()[menuId] = std::move(subMenus);
}

bool HasMenuResource(unsigned menuId) {
    return MenuResources().count(menuId) != 0;
}

int TrackResourceMenu(unsigned menuId, int subMenu, const QPoint& globalPos, const CommandOwner& owner,
                      bool returnCommand, bool extraFlag) {
    // The menu is owned here and outlives the owner's callback, which runs inside the tracking
    // call.
    const std::unique_ptr<QMenu> menu = LoadSubMenu(menuId, subMenu);
    return menu ? TrackPopupMenuEx(menu.get(), globalPos, owner, returnCommand, extraFlag) : 0;
}

int TrackResourcePopupMenu(unsigned menuId, int subMenu, const QPoint& globalPos, const CommandOwner& owner,
                           const std::string& section, bool returnCommand, bool extraFlag) {
    const std::unique_ptr<QMenu> menu = LoadSubMenu(menuId, subMenu);
    return menu ? TrackTranslatedMenu(menu.get(), globalPos, owner, section, returnCommand, extraFlag) : 0;
}

namespace {

class ShiftF10ContextMenus : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must equal Shift exactly, so Ctrl+Shift+F10 passes through, and a held key
        // opens one menu only.
        if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier || key->isAutoRepeat()) return false;
        // Only the delivery to the focus widget itself (the window sees the key first).
        QWidget* focus = QApplication::focusWidget();
        if (!focus || watched != focus) return false;
        // As the context-menu key: to the focus widget itself, at its input
        // cursor (an item view, a grid, places the menu at its current item).
        QWidget* target = focus;
        QPoint at = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        if (!focus->rect().contains(at)) at = focus->rect().center();
        if (auto* view = qobject_cast<QAbstractItemView*>(focus)) {
            const QRect item = view->visualRect(view->currentIndex());
            // visualRect is in viewport coordinates, hence the mapping to the view; a current item
            // scrolled out of sight leaves the earlier point in place.
            if (item.isValid() && view->viewport()->rect().intersects(item))
                at = view->viewport()->mapTo(view, item.center());
        }
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at), Qt::ShiftModifier);
        QApplication::sendEvent(target, &menu);
        // The key press is swallowed only if the menu event was accepted; otherwise it goes on to
        // the widget.
        return menu.isAccepted();
    }
};

}  // namespace

void InstallShiftF10ContextMenus() {
    // The QPointer clears itself when the application object deletes its child, so a later call
    // can install a new filter.
    static QPointer<ShiftF10ContextMenus> installed;
    if (installed || !qApp) return;
    installed = new ShiftF10ContextMenus;
    installed->setParent(qApp);
    qApp->installEventFilter(installed);
}

void ShiftF10KeyFilter::Arm() {
    if (m_armed) return;
    QCoreApplication::instance()->installEventFilter(this);
    m_armed = true;
}

void ShiftF10KeyFilter::Disarm() {
    if (!m_armed) return;
    QCoreApplication::instance()->removeEventFilter(this);
    m_armed = false;
}

bool ShiftF10KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    // A key event passes the application's filters on its way to the window and
    // again to the widget: only the widget's delivery decides.
    auto* key = static_cast<QKeyEvent*>(event);
    if (!watched->isWidgetType()) return false;
    KeyStroke k;
    k.key = key->key() == Qt::Key_Shift ? KeyStroke::kShift
            : key->key() == Qt::Key_F10 ? KeyStroke::kF10
                                        : KeyStroke::kOther;
    k.released = event->type() == QEvent::KeyRelease;
    k.repeating = key->isAutoRepeat();
    k.shiftDown = (key->modifiers() & Qt::ShiftModifier) != 0;
    const FilterDecision d = ShiftF10Decision(k);
    // Disarming first does not change the answer for this event, which was already decided.
    if (d.remove) Disarm();
    return d.swallow;
}

}  // namespace controls
