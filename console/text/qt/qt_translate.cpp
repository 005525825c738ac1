/*
 * Connects the translation walks in translate.cpp to Qt widgets. Adapters present a widget tree, a
 * menu or a tool bar through the access interfaces, and the functions taking Qt pointers wrap
 * their argument in one and pass it on. Ids and a dialog's section are kept as dynamic properties
 * on the Qt objects. Command texts can also arrive another way: BindCommand leaves a listener on
 * the CommandItem, which copies later texts to the action. Control and command ids must be set
 * before a translation runs.
 */
#include "console/text/qt/qt_translate.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QToolBar>
#include <QVariant>
#include <QWidget>

#include "console/text/translate.h"

namespace text {
namespace {

constexpr const char* kControlIdProperty = "vpControlId";
constexpr const char* kCommandIdProperty = "vpCommandId";
// The section a dialog was translated from, for the translation after a language change.
constexpr const char* kDialogSectionProperty = "vpDialogSection";

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Picks the setter by widget type, because the visible text sits behind a different call in each
// class. A type not listed gets its "text" property when its class declares one, and otherwise its
// window title.
void setWidgetText(QWidget* w, const QString& t) {
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(t);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // A fixed list is left alone: its visible text is one of its entries, not free text.
        if (c->isEditable()) c->setEditText(t);
    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
        pe->setPlainText(t);
    else if (auto* te = qobject_cast<QTextEdit*>(w))
        te->setPlainText(t);
    else if (w->metaObject()->indexOfProperty("text") >= 0)
        w->setProperty("text", t);
    else
        w->setWindowTitle(t);
}

class QtDialog : public DialogAccess {
public:
    explicit QtDialog(QWidget* dialog) : m_dialog(dialog) {}
    void SetCaption(const std::string& text) override { m_dialog->setWindowTitle(q(text)); }
    bool SetItemText(int32_t controlId, const std::string& text) override {
        if (QWidget* child = OwnControl(m_dialog, controlId)) {
            setWidgetText(child, q(text));
            return true;
        }
        return false;
    }

private:
    // The dialog's own control of that id, depth first in child order. Pages
    // and windows nested in the dialog keep their controls: they are
    // translated from their own sections, and their ids may repeat the
    // dialog's.
    static QWidget* OwnControl(QWidget* parent, int32_t controlId) {
        for (QObject* o : parent->children()) {
            auto* child = qobject_cast<QWidget*>(o);
            // Skipping the child drops its whole subtree too. A nested page is recognised by the
            // section property that TranslateDialog sets, so a page not translated yet is still
            // searched as part of this dialog.
            if (!child || child->isWindow() || child->property(kDialogSectionProperty).isValid()) continue;
            if (ControlIdOf(child) == controlId) return child;
            if (QWidget* inner = OwnControl(child, controlId)) return inner;
        }
        return nullptr;
    }
    QWidget* m_dialog;
};

// The visible actions of a menu or menu bar, in order.
class QtMenu : public MenuAccess {
public:
    explicit QtMenu(QWidget* menu) : m_menu(menu) {}
    int ItemCount() const override { return static_cast<int>(m_menu->actions().size()); }
    // Answers in the codes walkMenu expects: 0 is passed over without using a number, -1 marks a
    // pop-up. The sub-menu test comes before the id, so a pop-up that carries a command id is
    // still walked.
    int CommandId(int pos) const override {
        QAction* a = at(pos);
        if (!a || a->isSeparator()) return 0;
        if (a->menu()) return -1;
        return CommandIdOf(a);
    }
    // The adapter belongs to the caller; it only points to the menu and does not own it.
    std::unique_ptr<MenuAccess> SubMenu(int pos) override {
        QAction* a = at(pos);
        if (!a || !a->menu()) return nullptr;
        return std::make_unique<QtMenu>(a->menu());
    }
    void SetItemText(int pos, const std::string& text) override {
        if (QAction* a = at(pos)) a->setText(q(text));
    }

private:
    QAction* at(int pos) const {
        const auto list = m_menu->actions();
        return (pos >= 0 && pos < list.size()) ? list.at(pos) : nullptr;
    }
    QWidget* m_menu;
};

class QtToolBar : public ToolBarAccess {
public:
    explicit QtToolBar(QToolBar* bar) : m_bar(bar) {}
    void SetCaption(const std::string& text) override { m_bar->setWindowTitle(q(text)); }
    int ButtonCount() const override { return static_cast<int>(m_bar->actions().size()); }
    int CommandId(int index) const override {
        const auto list = m_bar->actions();
        if (index < 0 || index >= list.size() || list.at(index)->isSeparator()) return 0;
        return CommandIdOf(list.at(index));
    }

private:
    QToolBar* m_bar;
};

// Walks into sub-menus and binds the actions that have an id. A pop-up's own action is not bound;
// walkMenu sets its text directly.
void bindAll(QWidget* w, const std::string& profile) {
    for (QAction* a : w->actions()) {
        if (a->isSeparator()) continue;
        if (a->menu())
            bindAll(a->menu(), profile);
        else if (int id = CommandIdOf(a))
            BindCommand(a, id, profile);
    }
}

}  // namespace

void SetControlId(QWidget* widget, int controlId) {
    widget->setProperty(kControlIdProperty, controlId);
}

int ControlIdOf(const QWidget* widget) {
    return widget->property(kControlIdProperty).toInt();
}

void SetCommandId(QAction* action, int commandId) {
    action->setProperty(kCommandIdProperty, commandId);
}

int CommandIdOf(const QAction* action) {
    return action->property(kCommandIdProperty).toInt();
}

void BindCommand(QAction* action, int commandId, const std::string& profile) {
    SetCommandId(action, commandId);
    CommandManager& commands = CommandManager::instance();
    CommandItem& item = commands.CmdAllocPtr(profile.empty() ? commands.AppProfile() : profile, commandId);
    // Only empty fields are filled, so when several actions share a command the first one to offer
    // a text supplies it, and a translation already stored is kept.
    if (item.menuText.empty()) item.menuText = action->text().toStdString();
    // An action without an icon text of its own reports one derived from its menu text. When
    // toolbarText is left empty here, TranslateToolBar does not fill it either.
    if (item.toolbarText.empty() && !action->icon().isNull() && action->iconText() != action->text()) {
        item.toolbarText = action->iconText().toStdString();
    }
    if (item.tooltip.empty() && action->toolTip() != action->iconText()) item.tooltip = action->toolTip().toStdString();
    if (item.statusPrompt.empty()) item.statusPrompt = action->statusTip().toStdString();
    // The listener can outlive the action. QPointer becomes null when the action is destroyed, and
    // the call then does nothing.
    QPointer<QAction> target(action);
    item.listeners.push_back([target](const CommandItem& c) {
        if (!target) return;
        if (!c.menuText.empty()) target->setText(q(c.menuText));
        if (!c.toolbarText.empty()) target->setIconText(q(c.toolbarText));
        if (!c.tooltip.empty()) target->setToolTip(q(c.tooltip));
        // Set even when empty, unlike the others, so a translation without a prompt clears the
        // previous language's status tip.
        target->setStatusTip(q(c.statusPrompt));
    });
}

void BindCommands(QWidget* menuOrBar, const std::string& profile) {
    if (menuOrBar) bindAll(menuOrBar, profile);
}

void TranslateDialog(QWidget* dialog, const std::string& section) {
    if (!dialog) return;
    // Stored before the walk, even when no engine exists, so RetranslateOpenWindows can find the
    // dialog later. An enclosing dialog's OwnControl stops at this mark as well.
    dialog->setProperty(kDialogSectionProperty, QString::fromStdString(section));
    QtDialog access(dialog);
    TranslateDialog(static_cast<DialogAccess&>(access), section);
}

void TranslateDialogResource(QWidget* dialog, const std::string& resourceName) {
    TranslateDialog(dialog, DialogSection(resourceName));
}

void TranslateMenu(QWidget* menu, const std::string& section, int* counter, bool keepCommandTexts) {
    if (!menu) return;
    QtMenu access(menu);
    TranslateMenu(static_cast<MenuAccess*>(&access), section, counter, keepCommandTexts);
}

void TranslateMenuForProfile(QWidget* menu, const std::string& section, const std::string& profile, int* counter,
                             bool keepCommandTexts) {
    if (!menu) return;
    QtMenu access(menu);
    TranslateMenuForProfile(static_cast<MenuAccess*>(&access), section, profile, counter, keepCommandTexts);
}

void RetranslateOpenWindows() {
    for (QWidget* w : QApplication::allWidgets()) {
        const QVariant section = w->property(kDialogSectionProperty);
        if (section.isValid()) TranslateDialog(w, section.toString().toStdString());
    }
    // Sent after the dialogs have their new texts, so a changeEvent handler finds them in place.
    // The event goes to top-level widgets, and QWidget hands it on to the children.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(top, &change);
    }
    // The list is fetched again because the event handlers may have created or destroyed widgets.
    for (QWidget* w : QApplication::allWidgets()) w->update();
}

void TranslateToolBar(QToolBar* bar, const std::string& section) {
    if (!bar) return;
    QtToolBar access(bar);
    TranslateToolBar(static_cast<ToolBarAccess&>(access), section);
}

}  // namespace text
