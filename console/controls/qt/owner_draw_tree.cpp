/*
 * Adds its own row painting, tips for cut text and hierarchy keys to what QTreeView does. Painting
 * goes through drawRow, which looks at the focus, the drop target and the grid flag for each row
 * it draws, so the handlers that change these just ask the viewport to repaint. The drag handlers
 * let QTreeView act first and then record or clear the target row. The tips use Qt's tool tip
 * window, which the key, mouse and tool tip handlers show, raise or hide.
 */
#include "console/controls/qt/owner_draw_tree.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

#include "console/controls/models/list_model.h"
#include "console/controls/qt/flat_header.h"

namespace controls {

namespace {

constexpr unsigned kGridLineRgb = 0xE1E1E1;

// Takes the colour out of a model's foreground or background value. An empty variant, a brush of
// style NoBrush and an invalid colour all count as "not set" and give the fallback.
QColor TreeColorOf(const QVariant& v, const QColor& fallback) {
    if (v.canConvert<QBrush>()) {
        const QBrush b = v.value<QBrush>();
        if (b.style() != Qt::NoBrush) return b.color();
    }
    if (v.canConvert<QColor>()) {
        const QColor c = v.value<QColor>();
        if (c.isValid()) return c;
    }
    return fallback;
}

// The item tip's window (Qt's tool tip), when it shows.
QWidget* ShownItemTip() {
    // QToolTip gives no access to its window, so it is looked for among the top-level widgets: a
    // visible QLabel of the tool tip window type.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowType() == Qt::ToolTip && w->isVisible() && w->inherits("QLabel")) return w;
    return nullptr;
}

}  // namespace

COwnerDrawTreeCtrl::COwnerDrawTreeCtrl(QWidget* parent) : QTreeView(parent) {
    auto* header = new CFlatHeaderCtrl(this);
    header->SetNoSort(true);
    setHeader(header);
    // With uniform heights Qt measures one row and uses that height for the rest, so a row that
    // needs more height would be cut.
    setUniformRowHeights(true);
    setEditTriggers(NoEditTriggers);
}

void COwnerDrawTreeCtrl::SetColourScheme(bool on) {
    m_colourScheme = on;
    setAlternatingRowColors(on);
    if (!on) return;
    QPalette pal = palette();
    // Without a colour group setColor writes all groups, Disabled included, so the menu colour for
    // the disabled tree has to be set after these two lines.
    pal.setColor(QPalette::AlternateBase, QColor::fromRgb(kAltRowRgb));
    pal.setColor(QPalette::Base, QColor::fromRgb(kEvenRowRgb));
    // A disabled tree: every row on the menu colour, the text greyed.
    const QColor menu = QApplication::palette("QMenu").color(QPalette::Active, QPalette::Window);
    pal.setColor(QPalette::Disabled, QPalette::Base, menu);
    pal.setColor(QPalette::Disabled, QPalette::AlternateBase, menu);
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
    // isAncestorOf is false for a widget in another window, so a dialog opened over the tree
    // counts as focus elsewhere.
    return focus && isAncestorOf(focus);
}

void COwnerDrawTreeCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // The colours are changed in a copy of the option, whose palette the base class then paints
    // the cells with; the control's own palette stays as it is.
    QStyleOptionViewItem opt = option;
    if (!FocusInside()) {
        // The selected row of a control without the focus: the menu text on
        // the button face, so that the row of the focused control stands out.
        const QColor face = palette().color(QPalette::Active, QPalette::Button);
        const QColor text = palette().color(QPalette::Active, QPalette::ButtonText);
        // Both groups are set because the active or the inactive one is used depending on whether
        // the window is active.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            opt.palette.setColor(group, QPalette::Highlight, face);
            opt.palette.setColor(group, QPalette::HighlightedText, text);
        }
    }
    // The order matters: the base class paints the row, the drop target is painted over its first
    // cell, and the grid lines come last so that neither fill covers them.
    QTreeView::drawRow(painter, opt, index);
    if (m_dropTarget.isValid() && index.siblingAtColumn(0) == QModelIndex(m_dropTarget)) {
        // The drop target's first cell: its text and background colours exchanged.
        const QModelIndex cell = index.siblingAtColumn(0);
        const QRect r = visualRect(cell);
        const bool selected = selectionModel() && selectionModel()->isSelected(cell);
        const QPalette& pal = opt.palette;
        // These are the colours the cell normally has. For a selected cell they come from the
        // option's palette, so without the focus the exchange is between the button face and its
        // text colour.
        QColor text = selected ? pal.color(QPalette::HighlightedText)
                               : TreeColorOf(cell.data(Qt::ForegroundRole), pal.color(QPalette::Text));
        QColor back = selected ? pal.color(QPalette::Highlight)
                               : TreeColorOf(cell.data(Qt::BackgroundRole),
                                             pal.color(opt.features & QStyleOptionViewItem::Alternate
                                                           ? QPalette::AlternateBase
                                                           : QPalette::Base));
        painter->save();
        painter->fillRect(r, text);
        painter->setPen(back);
        const QVariant font = cell.data(Qt::FontRole);
        if (font.canConvert<QFont>()) painter->setFont(font.value<QFont>());
        // The label is cut to the same width it is drawn in: a cell 100 pixels wide leaves 94 for
        // the text.
        const QRect textRect = r.adjusted(3, 0, -3, 0);
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(cell.data().toString(), Qt::ElideRight,
                                                            textRect.width()));
        painter->restore();
    }
    if (!m_gridLines) return;
    painter->save();
    painter->setPen(QColor::fromRgb(kGridLineRgb));
    const QRect r = option.rect;
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    for (int column = 1; column < header()->count(); ++column) {
        if (isColumnHidden(column)) continue;
        // The line takes the last pixel before the column: for a column that starts at 120 it is
        // drawn at 119. Column 0 gets none, and a hidden column is skipped.
        const int x = columnViewportPosition(column) - 1;
        painter->drawLine(x, r.top(), x, r.bottom());
    }
    painter->restore();
}

void COwnerDrawTreeCtrl::focusInEvent(QFocusEvent* e) {
    QTreeView::focusInEvent(e);
    // The selected row's colours depend on the focus, and drawRow finds out about it only when it
    // runs again.
    viewport()->update();
}

void COwnerDrawTreeCtrl::focusOutEvent(QFocusEvent* e) {
    QTreeView::focusOutEvent(e);
    viewport()->update();
}

void COwnerDrawTreeCtrl::keyPressEvent(QKeyEvent* e) {
    if (!model() || (e->key() != Qt::Key_Left && e->key() != Qt::Key_Right))
        return QTreeView::keyPressEvent(e);
    // Children are looked up under the row's first column, whichever column is current. With no
    // current item nothing below moves, and the key is still used up.
    const QModelIndex item = currentIndex().siblingAtColumn(0);
    const bool hasChildren = item.isValid() && model()->rowCount(item) > 0;
    if (e->key() == Qt::Key_Left) {
        if (hasChildren && isExpanded(item))
            collapse(item);
        else if (item.parent().isValid())
            setCurrentIndex(item.parent());
    } else if (hasChildren) {
        // Expanding leaves the current item where it is, so entering a collapsed branch takes two
        // presses of Right. On an item without children Right does nothing.
        if (isExpanded(item))
            setCurrentIndex(model()->index(0, 0, item));
        else
            expand(item);
    }
    // The walk leaves the cell the tip was about: the tip goes now (Qt's
    // own hiding waits a moment).
    QToolTip::hideText();
    if (QWidget* tip = ShownItemTip()) tip->hide();
}

void COwnerDrawTreeCtrl::mouseMoveEvent(QMouseEvent* e) {
    QTreeView::mouseMoveEvent(e);
    // Over the windows that came up since: the tip stays in sight.
    if (QWidget* tip = ShownItemTip()) tip->raise();
}

bool COwnerDrawTreeCtrl::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::ToolTip && model()) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QModelIndex cell = indexAt(help->pos());
        // A cell with a tip of its own shows that; any other whose text is
        // cut shows it whole over the cell.
        if (ShowsText(cell) && !cell.data(Qt::ToolTipRole).isValid()) {
            const QString text = cell.data().toString();
            const QRect r = visualRect(cell);
            QFont font = this->font();
            if (const QVariant f = cell.data(Qt::FontRole); f.canConvert<QFont>()) font = f.value<QFont>();
            const int needs = QFontMetrics(font).horizontalAdvance(text) + 10;
            // The room ends at the cell's edge or the viewport's, whichever comes first. A cell
            // from 20 to 119 has 99 pixels; if the viewport ends at 89 it has 69, and a text 65
            // wide, needing 75 with the margin, gets the tip.
            const int room = std::min(r.right(), viewport()->rect().right()) - r.left();
            if (!text.isEmpty() && needs > room) {
                // Given the cell's rectangle, Qt takes the tip away once the mouse leaves that
                // cell.
                QToolTip::showText(viewport()->mapToGlobal(r.topLeft()), text, viewport(), r);
                return true;
            }
            // The text fits: a tip left from another cell goes, and the base class is not asked
            // for one.
            QToolTip::hideText();
            e->ignore();
            return true;
        }
    }
    return QTreeView::viewportEvent(e);
}

void COwnerDrawTreeCtrl::SetDropTarget(const QModelIndex& row) {
    // Drag moves come in for each small step of the mouse; staying on the same row costs no
    // repaint.
    if (QModelIndex(m_dropTarget) == row) return;
    m_dropTarget = row;
    viewport()->update();
}

void COwnerDrawTreeCtrl::dragMoveEvent(QDragMoveEvent* e) {
    QTreeView::dragMoveEvent(e);
    // The target is kept as the row's first column because drawRow compares it with that. Over
    // empty space, or when the base class refused the drag, it becomes invalid and the mark goes.
    SetDropTarget(e->isAccepted() ? indexAt(e->position().toPoint()).siblingAtColumn(0) : QModelIndex());
}

void COwnerDrawTreeCtrl::dragLeaveEvent(QDragLeaveEvent* e) {
    QTreeView::dragLeaveEvent(e);
    SetDropTarget(QModelIndex());
}

void COwnerDrawTreeCtrl::dropEvent(QDropEvent* e) {
    QTreeView::dropEvent(e);
    // A drop ends the drag without a leave event, so the mark has to be cleared here too.
    SetDropTarget(QModelIndex());
}

}  // namespace controls
