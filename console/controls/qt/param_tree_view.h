// The parameters tree control: a two-column tree (names, values) drawn with light
// grid lines and light-blue odd rows, check boxes and option buttons in column 0,
// and one in-place editor over the value of the selected item. The editor opens
// when an item becomes the selected item, on double click and on Enter; it is
// taken when the selection is about to move, on Enter, on a click elsewhere and
// when it loses the focus. A refused value keeps the editor open and the
// selection where it is. Every change is told to the owner (notification kinds
// 1 to 4 through the model's handler).
#pragma once

#include "console/controls/models/params_notify.h"
#include "console/controls/qt/owner_draw_tree.h"
#include "console/schema/validate_params.h"

class CParametersNode;
class CParametersTree;

namespace controls {

class CParametersTreeModel;
class CValueEditorDelegate;
class CProgressDlg;

class CParametersTreeCtrl : public COwnerDrawTreeCtrl, public schema::ITreeValidation {
    Q_OBJECT
public:
    explicit CParametersTreeCtrl(QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) override;
    CParametersTreeModel* TreeModel() const { return m_model; }
    CValueEditorDelegate* Delegate() const { return m_delegate; }

    // Fills the model, with the progress window for trees above 500 nodes.
    bool SetParametersTree(const CParametersTree* tree);
    // Takes the open editor's value (if any) and selects the item without opening
    // an editor; false when the open editor's value was refused.
    bool SelectNode(const QModelIndex& item);
    // Selects the first checked option button of the whole tree (nothing
    // when no option is checked).
    void SelectCheckedOption();
    // Selects the node's item, brings it into view and shows the text in a
    // message box of that type (mb:: flags); the box's answer. A node that
    // has no item here shows nothing and answers Yes.
    int ShowItemMessage(const CParametersNode* node, const std::string& text, uint32_t type);
    // Opens the item's editor; `walking`: the item was reached by moving
    // through the rows, and a date or time editor leaves Up and Down to the
    // rows until the user types into it or clicks it.
    void ShowEditor(const QModelIndex& item, bool walking = false);
    bool EndEdit(bool validate);
    bool CommitEdit();
    QWidget* OpenEditor() const;
    // Column 0 gets 70 % and column 1 30 % of the width, unless the names or
    // the values shown need more and the other column can spare it.
    void FitColumns();
    // Fixed widths in pixels for the two columns instead of the fitted ones;
    // the value column then ends where its width does.
    void SetColumnWidths(int names, int values);
    // The width a column's texts need, and the width at which the names and
    // the values both show whole (the scroll bar and the frame counted).
    int ColumnNeed(int column) const { return sizeHintForColumn(column); }
    int WidthShowingAll() const;
    // Enter without an open editor: edits the item, or moves on a row (up with Shift).
    void EnterKey(bool shift);
    // Takes the open editor's value, then checks every item's value with `check`
    // (or the owner's kind 2). The first refusal shows its message, selects the
    // item and opens its editor; false when a value was refused.
    bool ValidateItems(const NotifyHandler& check = {});
    // The page's test before it closes (CValidateParams::ValidateTree): the open
    // editor's value is taken and checked as any edit, and every item is accepted
    // as it stands while the items are lent out as a tree.
    bool ValidateTreeItems() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    QModelIndex Focused() const { return currentIndex().siblingAtColumn(0); }
    QModelIndex RowNeighbour(const QModelIndex& item, bool up) const;
    CParametersTreeModel* m_model = nullptr;
    CValueEditorDelegate* m_delegate = nullptr;
    bool m_selectionGuard = false;
    bool m_pressOnValue = false;  // a left click on a value cell is under way
    // The release that ends a double click: the pair's first click has
    // ticked a check box already, this one ticks nothing.
    bool m_releaseEndsDoubleClick = false;
    bool m_notificationsOn = true;
    bool m_refitQueued = false;
    int m_fixedNames = -1, m_fixedValues = -1;  // -1: fitted
};

}  // namespace controls
