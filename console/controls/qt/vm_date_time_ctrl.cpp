#include "console/controls/qt/vm_date_time_ctrl.h"

#include "console/common/qt/dialog_helpers.h"

#include <QLineEdit>
#include <QSpinBox>

namespace controls {

namespace {

QLineEdit* MakeEdit(QWidget* parent, int id) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("edit%1").arg(id));
    // The fields offer no context menu, and the request ends there (it does
    // not go on to the window or dialog holding the control).
    edit->setContextMenuPolicy(Qt::PreventContextMenu);
    edit->setFont(radurad::NormalFont());
    edit->show();
    return edit;
}

}  // namespace

// The value starts at day 0 of the date-time type: 30 December 1899, midnight.
CVMDateTimeCtrl::CVMDateTimeCtrl(QWidget* parent)
    : QWidget(parent), m_value(QDate(1899, 12, 30), QTime(0, 0)) {
    setObjectName(QStringLiteral("CVMDateTimeCtrl"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    setFont(radurad::NormalFont());
}

bool CVMDateTimeCtrl::Create(int mode, const QRect& rect, QWidget* parent, int id) {
    m_mode = mode;
    if (parent) setParent(parent);
    setObjectName(QStringLiteral("datetime%1").arg(id));
    setGeometry(rect);
    if (m_mode != 0 && !m_first) {
        m_first = MakeEdit(this, kFirstEditId);
        m_second = MakeEdit(this, kSecondEditId);
        m_spin = new QSpinBox(this);
        m_spin->setObjectName(QStringLiteral("spin%1").arg(kSpinId));
        m_spin->setFont(radurad::NormalFont());
        m_spin->show();
    }
    LayOut();
    show();
    return true;
}

void CVMDateTimeCtrl::LayOut() {
    if (!m_first) return;
    // The spin button takes the right 15 pixels; the edits share the rest,
    // the first ending at half the width less the button.
    const QRect r = rect();
    const int w = r.width();
    const int split = (w - kSpinWidth) / 2;
    m_spin->setGeometry(QRect(QPoint(r.right() + 1 - kSpinWidth, r.top()), QPoint(r.right(), r.bottom())));
    m_first->setGeometry(QRect(QPoint(r.left(), r.top()), QPoint(split - 1, r.bottom())));
    m_second->setGeometry(QRect(QPoint(split, r.top()), QPoint(r.right() - kSpinWidth, r.bottom())));
}

void CVMDateTimeCtrl::paintEvent(QPaintEvent*) {
    // The window itself paints nothing; its fields paint themselves.
}

void CVMDateTimeCtrl::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (m_first) m_first->setFocus(Qt::OtherFocusReason);
}

void CVMDateTimeCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

}  // namespace controls
