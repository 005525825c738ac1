// The console's own tree control, the base of its multi-column trees: a flat
// header that does not sort, uniform rows, no editing by the view itself, and
// Left and Right that walk the hierarchy (Left collapses an expanded item or
// goes to its parent, Right expands a collapsed item or goes to its first
// child). The colour scheme (white and light-blue alternating rows) and the
// light grid lines are off until a control turns them on. A cell whose text
// is cut shows it whole in the item tip while the mouse rests on it; the tip
// is kept above every window while the mouse moves and goes when Left or
// Right walks the tree. The row a drag is over (the drop target) shows its
// first cell with its text and background colours exchanged. A selected row
// is drawn in the selection colours while the control has the focus and in
// the button face colours without it.
#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

namespace controls {

class COwnerDrawTreeCtrl : public QTreeView {
    Q_OBJECT
public:
    explicit COwnerDrawTreeCtrl(QWidget* parent = nullptr);
    void SetColourScheme(bool on);
    bool ColourScheme() const { return m_colourScheme; }
    // 1-pixel RGB(225,225,225) lines along the bottom of every row and at the
    // column edges.
    void SetGridLines(bool on);
    bool GridLines() const { return m_gridLines; }
    // The row a drag is over, invalid when none.
    QModelIndex DropTarget() const { return m_dropTarget; }

protected:
    // The cell shows its display text (a check cell shows an image instead).
    virtual bool ShowsText(const QModelIndex& cell) const { return cell.isValid(); }
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    // The control or one of its in-place editors has the focus.
    bool FocusInside() const;

private:
    void SetDropTarget(const QModelIndex& row);
    bool m_colourScheme = false;
    bool m_gridLines = false;
    QPersistentModelIndex m_dropTarget;
};

}  // namespace controls
