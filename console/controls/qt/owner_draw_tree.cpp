#include "console/controls/qt/owner_draw_tree.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include "console/controls/models/list_model.h"
#include "console/controls/qt/flat_header.h"

namespace controls {

namespace {

constexpr unsigned kGridLineRgb = 0xE1E1E1;

}  // namespace

COwnerDrawTreeCtrl::COwnerDrawTreeCtrl(QWidget* parent) : QTreeView(parent) {
    auto* header = new CFlatHeaderCtrl(this);
    header->SetNoSort(true);
    setHeader(header);
    setUniformRowHeights(true);
    setEditTriggers(NoEditTriggers);
}

void COwnerDrawTreeCtrl::SetColourScheme(bool on) {
    m_colourScheme = on;
    setAlternatingRowColors(on);
    if (!on) return;
    QPalette pal = palette();
    pal.setColor(QPalette::AlternateBase, QColor::fromRgb(kAltRowRgb));
    pal.setColor(QPalette::Base, QColor::fromRgb(kEvenRowRgb));
    setPalette(pal);
}

void COwnerDrawTreeCtrl::SetGridLines(bool on) {
    m_gridLines = on;
    viewport()->update();
}

bool COwnerDrawTreeCtrl::FocusInside() const {
    if (hasFocus()) return true;
    // An in-place editor of the control counts as the control.
    const QWidget* focus = QApplication::focusWidget();
    return focus && isAncestorOf(focus);
}

void COwnerDrawTreeCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    if (!FocusInside()) {
        // The selected row of a control without the focus: the menu text on
        // the button face, so that the row of the focused control stands out.
        const QColor face = palette().color(QPalette::Active, QPalette::Button);
        const QColor text = palette().color(QPalette::Active, QPalette::ButtonText);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            opt.palette.setColor(group, QPalette::Highlight, face);
            opt.palette.setColor(group, QPalette::HighlightedText, text);
        }
    }
    QTreeView::drawRow(painter, opt, index);
    if (!m_gridLines) return;
    painter->save();
    painter->setPen(QColor::fromRgb(kGridLineRgb));
    const QRect r = option.rect;
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    for (int column = 1; column < header()->count(); ++column) {
        if (isColumnHidden(column)) continue;
        const int x = columnViewportPosition(column) - 1;
        painter->drawLine(x, r.top(), x, r.bottom());
    }
    painter->restore();
}

void COwnerDrawTreeCtrl::focusInEvent(QFocusEvent* e) {
    QTreeView::focusInEvent(e);
    viewport()->update();
}

void COwnerDrawTreeCtrl::focusOutEvent(QFocusEvent* e) {
    QTreeView::focusOutEvent(e);
    viewport()->update();
}

void COwnerDrawTreeCtrl::keyPressEvent(QKeyEvent* e) {
    if (!model() || (e->key() != Qt::Key_Left && e->key() != Qt::Key_Right))
        return QTreeView::keyPressEvent(e);
    const QModelIndex item = currentIndex().siblingAtColumn(0);
    const bool hasChildren = item.isValid() && model()->rowCount(item) > 0;
    if (e->key() == Qt::Key_Left) {
        if (hasChildren && isExpanded(item))
            collapse(item);
        else if (item.parent().isValid())
            setCurrentIndex(item.parent());
    } else if (hasChildren) {
        if (isExpanded(item))
            setCurrentIndex(model()->index(0, 0, item));
        else
            expand(item);
    }
}

}  // namespace controls
