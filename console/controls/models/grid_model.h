// The data of the grid: a list whose cells are bound to parameter nodes and
// edited in place. A cell never keeps a pointer to a page's node: it keeps the
// node's place, an item id (the page's record, e.g. a mailbox) and the id path of
// the node in that record's tree, and asks the page's resolver for the node when
// it needs it. The cell owns its edited copy until the page commits it.
//
// The grid keeps its own current cell and cell selection, copies and pastes
// values between cells, records every value set for undo (at most 50 groups) and
// tells its owner about every edit through the notification handler.
#pragma once

#include <QUndoStack>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/controls/models/list_model.h"
#include "console/controls/models/params_notify.h"
#include "outside/templates/variant.h"

class CParametersNode;
class CParametersTree;

namespace controls {

enum GridCellFlag : uint16_t {
    GCF_LINK = 0x0200,
    // The cell keeps its own value when several cells of a row are pasted
    // into its row (a class's name); a paste of its column alone reaches it.
    GCF_OWNVALUE = 0x0800,
    GCF_READONLY = 0x1000,
    GCF_NOVALUE = 0x4000,
};

enum GridStyle : uint32_t {
    GLS_COPYPASTE = 0x01,
    GLS_UNDO = 0x02,
    GLS_COLUMNLINES = 0x08,
    GLS_DEFAULTBIT = 0x10,
    GLS_EDITSOURCE = 0x20,
    GLS_OWNTEXTS = 0x40,
};
inline constexpr uint32_t kDefaultGridStyle = 0x1B;
inline constexpr int kGridUndoLimit = 50;

struct CellRef {
    int itemId = -1;
    std::string path;
    bool IsSet() const { return itemId >= 0 || !path.empty(); }
};

struct CGridCell {
    enum Mark : uint32_t { kSelected = 2, kCopied = 4 };
    // kShortPath: the value node is a path chosen by the parent and shown
    // shortened; an empty one shows "(no file chosen)".
    enum State : uint16_t { kOwnText = 2, kAttributesApplied = 4, kShortPath = 8 };
    CellRef binding;
    std::unique_ptr<CParametersNode> edited;
    std::string ownText;
    uint32_t mark = 0;
    uint16_t state = 0;
    uint16_t flags = 0;
    uint32_t color = 0;  // COLORREF of the node's text

    void SetText(const std::string& text) {
        ownText = text;
        state |= kOwnText;
    }
    void ClearText() {
        ownText.clear();
        state &= static_cast<uint16_t>(~(kOwnText | kAttributesApplied | kShortPath));
    }
};

// A node's place in its tree as a cell binds it: the registered id names from
// the top level down, joined by "|"; empty when a step has no registered name.
std::string NodeIdPath(const CParametersTree& tree, const CParametersNode* node);

// The page's nodes: the node at a path in the record of an item id, or null.
using NodeResolver = std::function<CParametersNode*(int itemId, const std::string& path)>;

class CGridModel : public CAltExtListModel {
    Q_OBJECT
public:
    enum Roles {
        kCellFlagsRole = Qt::UserRole + 200,
        kEditorKindRole,  // EditorKind of the cell
        kEnumTextsRole,   // QStringList of the choices
        kMaxBytesRole,    // the descriptor's maximum text length in bytes, 0 none
        kGenericAttributesRole,
        kIsCurrentRole,  // the current cell
        kMarkRole,       // the cell's mark word
        kDateValueRole,  // QDateTime the picker opens on; null for no value
        // The message of the value setData refused last (setData shows none).
        kValidationMessageRole = kValidationMessageRoleId,
    };

    explicit CGridModel(QObject* parent = nullptr);
    ~CGridModel() override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An editor's value (text, choice text, or date/time; a null value for "none"),
    // checked by the descriptor and the owner first. False when refused: nothing
    // changed and kValidationMessageRole answers the message (not shown here).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    void SetNodeResolver(NodeResolver resolver) { m_resolver = std::move(resolver); }
    void SetNotifyHandler(NotifyHandler handler) { m_notify = std::move(handler); }
    // Run before the grid hands out values: the view commits an open editor there.
    void SetPendingEditCommitter(std::function<bool()> commit) { m_commitPending = std::move(commit); }
    // Answers whether an in-place editor is open: the current cell stays
    // where the editor is while it is.
    void SetEditorOpenQuery(std::function<bool()> open) { m_editorOpen = std::move(open); }

    // A layout just loaded from the settings keeps its order, widths and sort;
    // its columns from `first` on take title(m) in the current language and
    // the sort stays on the column it named (ascending on defaultSort when
    // that column is no longer among the shown ones).
    void RetitleStoredColumns(int first, const std::function<std::string(int m)>& title, int defaultSort);

    // Rows.
    // A row with its cell array; `image`: the row's image (-1 none). Without
    // a row (or with -1, or one past the last) the row is appended; else the
    // rows from `row` on move down one, their marks and the current cell with
    // them.
    int InsertRow(const std::string& text, int image = -1) { return InsertRow(-1, text, image); }
    int InsertRow(int row, const std::string& text, int image = -1);
    int InsertCallbackRow(int image = -1) { return InsertCallbackRow(-1, image); }
    int InsertCallbackRow(int row, int image);
    bool DeleteRow(int row);
    bool DeleteAllRows();

    // Cells (model columns).
    bool SetCellNode(int row, int m, const CellRef& ref, bool showText = true);
    void SetCellFlags(int row, int m, uint16_t flags);
    uint16_t GetCellFlags(int row, int m) const;
    CParametersNode* GetCellNode(int row, int m, bool edited = false);
    CGridCell* GetCell(int row, int m);
    bool ModifyGridStyle(uint32_t remove, uint32_t add);
    uint32_t GetGridStyle() const { return m_style; }
    bool SetShadedColumnCount(int count);
    int GetShadedColumnCount() const { return m_shaded; }
    // Rows with a check box in their first column (the list's extended style
    // of check boxes); the user ticks it with a click on the box or Space.
    void SetRowCheckBoxes(bool on);
    bool HasRowCheckBoxes() const { return m_rowChecks; }
    void SetRowCheck(int row, bool checked);
    bool GetRowCheck(int row) const;
    bool SetCellText(int row, int m, const std::string& text);
    void SetCellValueText(int row, int m, const std::string& text);
    std::string GetCellText(int row, int m);
    int FindRowByText(int m, const std::string& text, int firstRow, int skipRow);
    void ClearRowTexts(int row);
    // Writes the edited copies into the page's nodes.
    void CommitRow(int row);
    void CommitAll();

    // Current cell and selection (display columns for the current cell).
    bool SetCurrentCell(int row, int display, bool clearSelection);
    void GetCurrentCell(int* row, int* display) const;
    bool IsValidCell(int row, int display) const;
    void SetExtensionCell(int row, int display) {
        m_extRow = row;
        m_extCol = display;
    }
    void GetExtensionCell(int* row, int* display) const;
    int GetSelectedRowCount() const { return static_cast<int>(m_selection.size()); }
    int GetNextSelectedRow(int after, int flags) const;
    // The rows that hold a selected cell, in ascending order.
    std::vector<int> RowsWithSelectedCells() const;
    void SelectAllRows();
    void ClearSelection();
    void SelectRows(int a, int b, bool select);
    void SelectRect(int row1, int display1, int row2, int display2);
    // Extends a whole-row selection from the current row to row n.
    void ExtendRowSelection(int n);
    void ToggleCell(int row, int display);
    void ToggleRow(int row);
    bool IsSelected(int row, int m) const;
    bool IsCopied(int row, int m) const;
    void SetFocused(bool focused);

    // Copy, paste, undo, inside the grid: Copy marks the cells (TRUE when
    // any were copied) and Paste writes them; the system clipboard is not used.
    bool Copy();
    void Paste();
    void Undo();
    void Redo();
    bool CanCopy() const;
    bool CanPaste() const;
    bool CanUndo() const;
    bool CanRedo() const;
    void ClearCopied();
    QUndoStack* UndoStack() { return &m_undo; }

    // Editing.
    // May the cell's editor open (node, descriptor, not read-only, owner agrees)?
    bool BeginEditCheck(int row, int m);
    int EditorKindAt(int row, int m);
    // Sends a notification; the owner's answer.
    NotifyAnswer Notify(int kind, CParametersNode* node, int row, int m, const std::string& text = {});
    // Asks the owner to show a column group; the owner's answer word (non-zero:
    // the group stays hidden).
    int AskShowColumnGroup(int group);

Q_SIGNALS:
    void currentCellChanged(int row, int display);

protected:
    bool OnShowColumn(int m, int position, bool show) override;
    void OnColumnsApplied() override;
    bool BeforeSort(int m) override;
    bool UseDefaultSort(int m, bool ascending) override;
    void OnRowDeleting(int row) override;
    // The selection, the copied cells, the current and extension cells and the
    // cells waiting for their data follow their rows to the new places.
    void OnRowsReordered(const std::vector<int>& newRowOf) override;

private:
    friend class GridUndoCommand;
    struct UndoEntry {
        int rowId;
        int m;
        CVariant oldValue;
        CVariant newValue;
    };
    struct PasteSource {
        int row;  // -1: from the clipboard
        int m;
        std::string text;
        uint16_t flags;
    };

    int InsertRowWithCells(int row, const std::string& text, int image, bool callbackText);
    std::vector<CGridCell>* CellsOf(int row);
    CParametersNode* Resolve(const CellRef& ref) const;
    CParametersNode* ValueNode(CGridCell& cell) const;
    CParametersNode* WritableNode(CGridCell& cell);
    void ApplyNodeAttributes(CGridCell& cell, CParametersNode* node);
    void RequestCellData(int row, int m);
    // data() leaves the cells the owner has still to fill here; they are
    // asked for from the event loop.
    void QueueCellData(int row, int m) const;
    void FillQueuedCells();
    void InvalidateCell(int row, int m);
    void InvalidateRow(int row);
    std::string NodeText(const CParametersNode* node) const;
    // Stores a text value (descriptor set, undo entry, own text). The value's
    // checks have been made by the caller.
    void StoreValueText(int row, int m, const std::string& text);
    bool CommitText(int row, int m, const std::string& text, bool checkDescriptor);
    // The refusal of a value by the cell's own descriptor: a list cell takes
    // only one of its entries, a text or number cell what its descriptor
    // validates. None when it passes.
    std::optional<std::string> DescriptorRefusal(int row, int m, const std::string& text);
    // A refusal as shown: the cell's column and row named before the reason.
    std::string NamedRefusal(int row, int m, const std::string& reason);
    bool CommitDate(int row, int m, const QVariant& value, int kind);
    void OpenUndoGroup();
    void AddUndoEntry(int row, int m, const CVariant& oldValue, CParametersNode* written);
    void CloseUndoGroup();
    bool ApplyUndoValue(int rowId, int m, const CVariant& value);
    bool TestUndoValues(const std::vector<UndoEntry>& entries, bool old, const char* messageFormat);
    void RestoreUndoValues(const std::vector<UndoEntry>& entries, bool old);
    std::vector<PasteSource> CopiedSources();
    void PasteSources(const std::vector<PasteSource>& sources);
    bool TestPaste(const std::vector<PasteSource>& sources);
    // Shows why a paste changes nothing when its cells take no pasted
    // values; false when that is not why.
    bool SayNothingPastable(const std::vector<PasteSource>& sources, int row);
    // Test mode: 1 when the cell would take the value, 0 when it is left as
    // it is, -1 when refused (the message shown). Otherwise 1 when pasted.
    int PasteCell(const PasteSource& src, int targetRow, bool testMode);
    bool m_pastingSeveral = false;  // the paste under way brings more than one column
    void SetMark(int row, int m, uint32_t mark, bool on);
    // Empties the selection and the copied cells, the cells' marks with them
    // (no repaint: the rows are about to go).
    void DropMarks();

    NodeResolver m_resolver;
    NotifyHandler m_notify;
    std::function<bool()> m_commitPending;
    std::function<bool()> m_editorOpen;
    uint32_t m_style = kDefaultGridStyle;
    int m_shaded = 2;
    bool m_rowChecks = false;
    QUndoStack m_undo;
    std::vector<UndoEntry>* m_openGroup = nullptr;
    std::vector<UndoEntry> m_groupEntries;
    int m_groupDepth = 0;
    std::set<std::pair<int, int>> m_selection;  // (row, model column)
    std::set<std::pair<int, int>> m_copied;
    int m_curRow = -1, m_curCol = -1;
    int m_extRow = -1, m_extCol = -1;
    bool m_focused = false;
    bool m_notifying = false;
    std::string m_lastRefusal;
    mutable std::set<std::pair<int, int>> m_pendingCells;  // (row, model column)
    mutable bool m_fillQueued = false;
};

}  // namespace controls
