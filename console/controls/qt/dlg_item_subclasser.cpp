#include "console/controls/qt/dlg_item_subclasser.h"

#include "console/text/qt/qt_translate.h"

#include <QApplication>
#include <QStyle>

namespace radurad::controls {

namespace {

// The dialog's own child with the id; else the first deeper one (a button
// inside a button box). A page's control never hides the dialog's own.
QWidget* itemOf(QWidget* dialog, int controlId) {
    for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (text::ControlIdOf(w) == controlId) return w;
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (text::ControlIdOf(w) == controlId) return w;
    return nullptr;
}

}  // namespace

bool CDlgItemSubclasser::RememberItem(QWidget* dialog, int controlId) {
    QWidget* w = dialog ? itemOf(dialog, controlId) : nullptr;
    if (!w) return false;
    QStyle* own = w->style() == QApplication::style() ? nullptr : w->style();
    m_items.push_back(Item{dialog, controlId, w, own, w->font()});
    w->setUpdatesEnabled(false);
    return true;
}

void CDlgItemSubclasser::RememberItems(QWidget* dialog, std::initializer_list<int> controlIds) {
    for (int id : controlIds) RememberItem(dialog, id);
}

void CDlgItemSubclasser::RestoreAll() {
    for (Item& item : m_items) {
        QWidget* w = item.widget;
        if (!w || !item.dialog) continue;
        // The look put on it meanwhile goes; its remembered state comes back.
        w->setProperty("raduradSkin", QVariant());
        w->setStyle(item.style);
        text::SetControlId(w, item.controlId);
        w->setFont(item.font);
        w->setUpdatesEnabled(true);
        w->update();
    }
    m_items.clear();
}

}  // namespace radurad::controls
