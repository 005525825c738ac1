// The parameters tree: one parameter tree shown as names (column 0) and value
// texts (column 1), edited in place. The model does not own the page's tree:
// every item keeps its own clone of the node it was built from, so the page's
// tree stays untouched until the page takes the values back (GetParametersTree
// or ExportToTree). Every value is checked before the item's node changes: by
// the descriptor (length, numbers) and then by the owner (notification kind 2,
// where pages run the console's validator); a refusal shows the message and
// changes nothing. Check boxes and option buttons toggle through column 0's
// check state; an option button refreshes its whole group.
#pragma once

#include <QAbstractItemModel>
#include <QDateTime>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/controls/models/item_colors.h"
#include "console/controls/models/params_notify.h"
#include "console/controls/models/progress_sink.h"
#include "outside/templates/paramtree.h"

namespace controls {

class CParametersTreeModel;

// The control's own nodes lent out as a tree (ExportToTree). Changes through it
// change the control's values; the nodes go back when the handle goes.
class CExportedTree {
public:
    ~CExportedTree();
    CExportedTree(const CExportedTree&) = delete;
    CExportedTree& operator=(const CExportedTree&) = delete;
    CParametersTree& Tree() { return m_tree; }

private:
    friend class CParametersTreeModel;
    explicit CExportedTree(CParametersTreeModel* model) : m_model(model) {}
    CParametersTreeModel* m_model;
    CTempParametersTree m_tree;
};

class CParametersTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Roles {
        kGenericAttributesRole = Qt::UserRole + 300,
        kEditorKindRole,
        kEnumTextsRole,          // QStringList
        kMaxBytesRole,           // maximum text length in bytes, 0 none
        kValidationMessageRole,  // the message of the last refused value of this item
        kImageRole,              // Image
        kLockedRole,
        kHiddenRole,
        kDateValueRole,          // QDateTime the picker opens on; null for no value
        kTextIdRole,             // the node's text id name
        kSelectedTextColorRole,  // QColor of the text while selected and focused (a colour record's)
    };
    enum Image : int {
        kImageOptionOff = 0,
        kImageOptionOn = 1,
        kImageCheckOff = 2,
        kImageCheckOn = 3,
        kImageFolder = 4,
        kImagePage = 5,
        kImagePencil = 6,
    };
    enum Column : int { kNameColumn = 0, kValueColumn = 1 };

    explicit CParametersTreeModel(QObject* parent = nullptr);
    ~CParametersTreeModel() override;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Column 1, EditRole: an editor's value (a text, a choice text, a date/time or
    // a null value for "none"). Column 0, CheckStateRole: the user's toggle.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    void SetNotifyHandler(NotifyHandler handler) { m_notify = std::move(handler); }
    NotifyAnswer Notify(int kind, const QModelIndex& item, const std::string& text = {});
    // The tree style has expand buttons (images 4 and 5) or not (image 6).
    void SetHasButtons(bool on) { m_hasButtons = on; }

    // Replaces every item by a clone of the tree's nodes. The progress sink, when
    // given, hears both phases (inserting, refreshing) until it says the user
    // cancelled; the rest is then built without a pause.
    bool SetParametersTree(const CParametersTree* tree, IProgressSink* progress = nullptr);
    int ItemCount() const { return m_itemCount; }
    CParametersNode* GetItemNode(const QModelIndex& item) const;
    QModelIndex FindItemByNode(const CParametersNode* node) const;

    // The two column titles (texts as shown); empty: the parameter tree's
    // own "Parameter" and "Value".
    void SetColumnTitles(std::string parameter, std::string value);

    // Checks and option buttons.
    void SetItemCheck(const QModelIndex& item, bool check);
    int GetItemCheck(const QModelIndex& item) const;  // 1, 0, or -1 for other items
    void SetCheckRange(const QModelIndex& first, const QModelIndex& last, const QModelIndex& check);
    QModelIndex FindNextChecked(const QModelIndex& first, const QModelIndex& last) const;
    void SetItemCheckLocked(const QModelIndex& item, bool lock);
    bool IsItemCheckLocked(const QModelIndex& item) const;
    void ToggleCheck(const QModelIndex& item);

    // Colour records: the text colour, the text colour while selected and focused
    // and a font change (null: none) of one column of an item or of all its
    // columns (-1). GetItemColor takes the first record of the item for the
    // column or for all columns; false when there is none.
    void SetItemColor(const QModelIndex& item, uint32_t textColor, uint32_t selectedTextColor,
                      const TreeFontChange* font, int column = -1);
    bool GetItemColor(const QModelIndex& item, uint32_t& textColor, uint32_t& selectedTextColor, TreeFontChange& font,
                      int column) const;

    // Shows the nodes again (after a change made to them directly).
    void RefreshItem(const QModelIndex& item);
    void RefreshAll();
    void RefreshChildren(const QModelIndex& item);

    // Values set by the page (no checks).
    bool SetItemValue(const QModelIndex& item, const CVariant& value);
    bool SetItemValueString(const QModelIndex& item, const std::string& text);
    // Checks every item's value with `check` (or the owner's kind 2); the first
    // refusal shows its message, asks the view to select the item and gives false.
    bool ValidateItems(const NotifyHandler& check = {});
    static int GetEditorKind(const CParametersNode* node);

    // Export, lookup and subtree operations.
    // The target becomes a copy of the item and its descendants (invalid: all).
    void GetParametersTree(const QModelIndex& item, CParametersTree& target) const;
    std::unique_ptr<CParametersTree> GetParametersTree(const QModelIndex& item = QModelIndex()) const;
    // The control's own nodes lent as a tree; null while another export is out.
    std::unique_ptr<CExportedTree> ExportToTree(const QModelIndex& item = QModelIndex());
    QModelIndex InsertParametersTree(const CParametersTree& source, const QModelIndex& parent,
                                     const QModelIndex& after);
    QModelIndex ReplaceItem(const QModelIndex& item, const CParametersTree& source);
    bool DuplicateItem(const QModelIndex& item);
    void SwapItems(const QModelIndex& a, const QModelIndex& b);
    void MoveItemUp(const QModelIndex& item);
    void MoveItemDown(const QModelIndex& item);
    // Paths of text ids ("IDA|IDB", case ignored) or of labels, from the top level.
    // With enabledCheckedOnly every step must be enabled and, when it is a check box
    // or option button, checked. Invalid when a step fails.
    QModelIndex FindItemByPath(const std::string& path, bool enabledCheckedOnly = false) const;
    QModelIndex FindItemByLabelPath(const std::string& path, bool enabledCheckedOnly = false) const;
    QModelIndex indexForIdPath(const std::string& path) const { return FindItemByPath(path, false); }
    QModelIndex FindChildByTextId(const QModelIndex& parent, const std::string& textId) const;
    QModelIndex FindChildByLabel(const QModelIndex& parent, const std::string& label) const;
    QModelIndex GetNextSiblingN(const QModelIndex& item, int n) const;
    QModelIndex GetChildN(const QModelIndex& item, int n) const;
    // Pre-order walk from `start` (invalid: every item); false when the visitor stopped it.
    using ItemVisitor = std::function<bool(const QModelIndex& item, CParametersNode* node)>;
    bool ForEachItem(const QModelIndex& start, const ItemVisitor& visitor) const;
    // The id of the first checked option button; the previous result when none is
    // checked (0 before any was found).
    int GetCheckedOptionID();
    QModelIndex CheckedOptionItem() const;

    // Date and time texts of committed values ("%d %b", "%H:%M").
    QDateTime Now() const { return m_now ? m_now() : QDateTime::currentDateTime(); }
    void SetClock(std::function<QDateTime()> now) { m_now = std::move(now); }

Q_SIGNALS:
    // The view expands, hides or selects items as the model asks.
    void expandRequested(const QModelIndex& item);
    void selectRequested(const QModelIndex& item);
    void hiddenChanged(const QModelIndex& item, bool hidden);

private:
    std::string m_columnTitles[2];
    friend class CExportedTree;
    struct Item {
        std::unique_ptr<CParametersNode> node;
        Item* parent = nullptr;
        std::vector<std::unique_ptr<Item>> children;
        std::string name;
        std::string value;
        std::string lastMessage;
        int image = kImagePage;
        uint32_t color = 0;
        bool bold = false;
        bool locked = false;
        bool hidden = false;
        int Row() const;
    };

    Item* ItemOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const Item* item, int column = 0) const;
    void InsertBranch(const CParametersTree& source, const CParametersNode* node, Item* parent, int position,
                      IProgressSink* progress, Item** first);
    void RefreshOne(Item* item, bool emitChange);
    void WalkItems(Item* start, const std::function<bool(Item*)>& visit) const;
    void SetSubtreeDisabled(Item* item, bool disable);
    void SetCheck(Item* item, bool check);
    void CollectNodes(CParametersTree& target, Item* start) const;
    bool CommitValue(Item* item, const QVariant& value);
    // Keeps a refused value's message for the item; shown only when asked
    // (an edit's refusal is shown by the editor's delegate).
    bool Refuse(Item* item, const std::string& message, bool show = false);
    QModelIndex FindByPath(const std::string& path, bool enabledCheckedOnly, bool labels) const;
    Item* FindChild(Item* parent, const std::string& key, bool label) const;
    void ChangedRow(Item* item);

    Item m_root;
    NotifyHandler m_notify;
    std::function<QDateTime()> m_now;
    int m_itemCount = 0;
    bool m_hasButtons = true;
    bool m_exportGuard = false;
    int m_checkedOptionId = 0;
    CTreeItemColors m_colors;
};

}  // namespace controls
