// The grid: a list whose cells show parameter values and are edited in place.
// It keeps its own current cell and cell selection (the model's); the first
// column acts as a row header (clicks, moves and extensions there work on whole
// rows). Keys: arrows, Page Up/Down and Shift to extend, Tab to the next column,
// Ctrl+Tab and Shift+Tab to the next and previous column group,
// Enter or F2 to edit, Enter to move down (on a link cell it opens the cell's
// dialog, as a click does), a character to start editing the cell with it,
// Escape (clears the copied cells), Ctrl+A/C/V/Z/Y. Copy marks the cells and
// Paste takes them inside this grid, never through the system clipboard
// (without copied cells Ctrl+V does nothing). The context-menu key
// asks for the menu at the current cell.
#pragma once

#include "console/controls/qt/alt_list_view.h"

namespace controls {

class CGridModel;
class CValueEditorDelegate;

class CGridListCtrl : public CAltExtListCtrl {
    Q_OBJECT
public:
    explicit CGridListCtrl(QWidget* parent = nullptr);
    ~CGridListCtrl() override;
    void setModel(QAbstractItemModel* model) override;
    CGridModel* Grid() const { return m_grid; }
    CValueEditorDelegate* Delegate() const { return m_delegate; }

    // Opens the cell's editor (row, display column); false when the cell has none.
    bool BeginEdit(int row, int display);
    // Closes the open editor; with commit the value is taken first and a refused
    // value keeps the editor open (false).
    bool EndEdit(bool commit);
    bool CommitEditor();
    QWidget* OpenEditor() const;

    void Copy();
    void Paste();
    void Undo();
    void Redo();
    // Makes a cell visible (scrolls its column and row into view).
    bool MakeCellVisible(int row, int m);
    // A page whose Select All is disabled turns Ctrl+A off with it.
    void SetSelectAllEnabled(bool on) { m_selectAll = on; }
    bool SelectAllEnabled() const { return m_selectAll; }
    // Where a menu asked for from the keyboard opens, in the viewport's
    // coordinates: the current cell (its visible part), else the corner.
    QPoint KeyboardMenuPoint() const;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void OnTitleClicked(int display) override;

private:
    void TabKey(QKeyEvent* e);
    bool TypesIntoCell(const QKeyEvent* e) const;
    void TypeIntoCell(QKeyEvent* e, int row, int display);
    bool TakesTabKey(const QKeyEvent* e) const;
    void WatchCtrlTab();
    void MoveTo(int row, int display, bool shift);
    void SelectFollowing(int row, int display);
    CGridModel* m_grid = nullptr;
    CValueEditorDelegate* m_delegate = nullptr;
    bool m_capturing = false;
    bool m_rightPressFromEditor = false;  // a right press is taking the focus from an editor
    QMetaObject::Connection m_focusWatch;
    bool m_scrollWhenShown = false;  // the current cell changed while hidden
    bool m_selectAll = true;
    QSize m_sizeSeen;  // the grid's own size at its last resize
};

}  // namespace controls
