#include "console/controls/qt/flat_combo.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace controls {

CFlatComboBox::CFlatComboBox(QWidget* parent) : QComboBox(parent) {
    m_hover.Attach(this, CHoverTracker::kInvalidate);
    setFrame(false);
}

void CFlatComboBox::enterEvent(QEnterEvent* e) {
    if (m_hover.MouseMoved(nullptr)) update();
    QComboBox::enterEvent(e);
}

void CFlatComboBox::leaveEvent(QEvent* e) {
    if (m_hover.MouseLeft(nullptr)) update();
    QComboBox::leaveEvent(e);
}

void CFlatComboBox::focusInEvent(QFocusEvent* e) {
    QComboBox::focusInEvent(e);
    update();
}

void CFlatComboBox::focusOutEvent(QFocusEvent* e) {
    QComboBox::focusOutEvent(e);
    update();
}

void CFlatComboBox::paintEvent(QPaintEvent* e) {
    QComboBox::paintEvent(e);
    QPainter p(this);
    const bool active = m_hover.IsHot() || hasFocus();
    p.setPen(active ? palette().color(QPalette::Shadow) : palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace controls
