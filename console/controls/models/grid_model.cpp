/*
 * Keeps the cells of a parameter grid behind a Qt item model, each cell tied by id and path to a
 * node that a resolver looks up anew whenever it is needed. An edit passes through setData to the
 * descriptor's check, then the owner's check, then a store into the cell's private copy of the
 * node (or into the node itself under GLS_EDITSOURCE); CommitRow carries the copies back.
 * Selection and copy marks live twice, as bits in the cells and as sets of row and model column,
 * and must change together. Under GLS_OWNTEXTS the owner supplies texts on request, and painting
 * merely queues that request.
 */
#include "console/controls/models/grid_model.h"

#include <QColor>
#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QIODevice>
#include <QStringList>
#include <QUndoCommand>

#include <algorithm>
#include <climits>

#include "console/controls/models/editor_kind.h"
#include "console/controls/models/value_dates.h"
#include "console/text/text_format.h"
#include "console/text/missing_texts.h"
#include "console/text/text_lookup.h"
#include "outside/templates/paramtree.h"

namespace controls {

// Climbs from the node to the root and puts each parent's name in front, so a leaf C under B under
// A gives "A|B|C". A null node gives an empty path.
std::string NodeIdPath(const CParametersTree& tree, const CParametersNode* node) {
    std::string path;
    for (; node; node = tree.GetParentItem(node)) {
        const CParameterDescriptor* d = node->GetParameterDescriptor();
        const std::string name = d ? CParametersTree::LookupTextIdName(d->GetID()) : std::string();
        // One nameless element empties the whole result, since a path with a gap would name some
        // other node.
        if (name.empty()) return {};
        path = path.empty() ? name : name + "|" + path;
    }
    return path;
}

namespace {

// Hangs on the base model's row and is destroyed with it. The cells are indexed by model column,
// not by display position, so hiding or moving a column leaves the indexes as they are.
struct GridRowExtra : CAltExtListModel::RowExtraBase {
    std::vector<CGridCell> cells;
    bool checked = false;  // the row's check box
};

// The wait cursor over the application while a long pass over the rows runs
// (none without a GUI application).
class WaitCursor {
public:
    // The outcome of the test is kept, so the destructor restores a cursor exactly when this
    // object has set one. Qt stacks override cursors, and nested instances therefore unwind
    // correctly.
    WaitCursor() : m_on(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (m_on) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (m_on) QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time for a single set.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_on;
};

// A COLORREF holds red in its lowest byte: 0xDCB7A0 becomes red 0xA0, green 0xB7, blue 0xDC.
QColor FromColorRef(uint32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

constexpr uint32_t kGreyText = 0x808080;
constexpr uint32_t kCopiedBackRef = 0xDCB7A0;  // COLORREF (blue-grey)

}  // namespace

// One action of the user: the values a text edit, a value set or a paste replaced.
class GridUndoCommand : public QUndoCommand {
public:
    // The model pointer is not owned, so a command must not outlive its model. The entries name
    // rows by item id, which still finds the row after a sort or an insertion has moved it.
    GridUndoCommand(CGridModel* model, std::vector<CGridModel::UndoEntry> entries)
        : m_model(model), m_entries(std::move(entries)) {}
    void undo() override { m_model->RestoreUndoValues(m_entries, true); }
    void redo() override {
        // QUndoStack::push calls redo at once. Without this flag the first call would write the
        // new values again and send the owner a second round of notices.
        if (m_first) {
            m_first = false;  // the values are in place already
            return;
        }
        m_model->RestoreUndoValues(m_entries, false);
    }
    const std::vector<CGridModel::UndoEntry>& Entries() const { return m_entries; }

private:
    CGridModel* m_model;
    std::vector<CGridModel::UndoEntry> m_entries;
    bool m_first = true;
};

CGridModel::CGridModel(QObject* parent) : CAltExtListModel(parent) {
    // Qt accepts an undo limit only while the stack is empty, so it is set before anything can be
    // pushed.
    m_undo.setUndoLimit(kGridUndoLimit);
}

CGridModel::~CGridModel() {
    // The commands point back at this model; they go while it is still whole.
    m_undo.clear();
}

// Gives null for a row that does not exist and for a row without extra data. The cast relies on
// each row's extra being a GridRowExtra, as InsertRowWithCells makes it. The pointer is good as
// long as the row keeps that extra.
std::vector<CGridCell>* CGridModel::CellsOf(int row) {
    Row* r = RowAt(row);
    if (!r || !r->extra) return nullptr;
    return &static_cast<GridRowExtra*>(r->extra.get())->cells;
}

// Takes a model column. A negative one, such as a display column that maps to nothing, gives null
// like a missing row, and callers lean on that instead of checking ranges themselves.
CGridCell* CGridModel::GetCell(int row, int m) {
    std::vector<CGridCell>* cells = CellsOf(row);
    if (!cells || m < 0 || m >= static_cast<int>(cells->size())) return nullptr;
    return &(*cells)[static_cast<size_t>(m)];
}

// The node is looked up on each call and no pointer is kept in the cell, so a tree that was
// rebuilt is met with its present nodes. Null means an unset reference, no resolver or no such
// node.
CParametersNode* CGridModel::Resolve(const CellRef& ref) const {
    if (!ref.IsSet() || !m_resolver) return nullptr;
    return m_resolver(ref.itemId, ref.path);
}

// The private copy wins over the bound node, so readers see an edit before CommitRow has carried
// it to the source.
CParametersNode* CGridModel::ValueNode(CGridCell& cell) const {
    return cell.edited ? cell.edited.get() : Resolve(cell.binding);
}

// Copies on the first write: the clone starts with the bound node's value and later writes reuse
// it. Under GLS_EDITSOURCE the bound node itself is returned, unless the cell already has a copy.
// The caller does not own the result.
CParametersNode* CGridModel::WritableNode(CGridCell& cell) {
    if (cell.edited) return cell.edited.get();
    CParametersNode* bound = Resolve(cell.binding);
    if (!bound) return nullptr;
    if (m_style & GLS_EDITSOURCE) return bound;
    cell.edited.reset(bound->Clone());
    return cell.edited.get();
}

std::string CGridModel::NodeText(const CParametersNode* node) const {
    if (!node || !node->GetParameterDescriptor()) return {};
    return node->GetParameterDescriptor()->GetValueAsString(true).str();
}

NotifyAnswer CGridModel::Notify(int kind, CParametersNode* node, int row, int m, const std::string& text) {
    // No listener means no objection. For the asking kinds an answer that holds a value is a
    // refusal with its reason, and nullopt is consent.
    if (!m_notify) return std::nullopt;
    CParametersCtrlNotify n;
    n.window = this;
    n.kind = kind;
    n.node = node;
    // With both indexes negative the notice speaks of the current cell. A notice for a whole row
    // passes the row with column -1 and keeps both as given, since the test needs both to be
    // negative.
    if (row < 0 && m < 0 && kind != kNotifyColumnGroup) {
        row = m_curRow;
        m = ModelColumnOfDisplay(m_curCol);
    }
    n.row = row;
    n.column = m;
    n.text = text;
    // The flag covers just the time the owner's handler runs.
    m_notifying = true;
    NotifyAnswer a = m_notify(n);
    m_notifying = false;
    return a;
}

int CGridModel::AskShowColumnGroup(int group) {
    int answer = 0;
    if (!m_notify) return answer;
    CParametersCtrlNotify n;
    n.window = this;
    n.kind = kNotifyColumnGroup;
    n.groupIndex = group;
    // The owner answers by writing through this pointer to a local, so it must do so before its
    // handler returns. An owner that leaves it alone answers 0.
    n.answerWord = &answer;
    m_notifying = true;
    m_notify(n);
    m_notifying = false;
    return answer;
}

void CGridModel::InvalidateCell(int row, int m) {
    // A hidden column has no display position and nothing to repaint. The row is checked too,
    // because callers may pass one that no longer exists.
    const int d = DisplayColumnOfModel(m);
    if (d >= 0 && row >= 0 && row < GetItemCount()) Q_EMIT dataChanged(index(row, d), index(row, d));
}

void CGridModel::InvalidateRow(int row) {
    if (row >= 0 && row < GetItemCount() && columnCount() > 0)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

QVariant CGridModel::data(const QModelIndex& idx, int role) const {
    if (!checkIndex(idx, CheckIndexOption::IndexIsValid)) return {};
    // The cell lookups are not const; painting uses them to read.
    auto* self = const_cast<CGridModel*>(this);
    const int row = idx.row();
    const int m = ModelColumnOfDisplay(idx.column());
    CGridCell* cell = self->GetCell(row, m);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: {
            if (!cell) return CAltExtListModel::data(idx, Qt::DisplayRole);
            // In this mode the base model's text is not consulted. The cell shows the own text it
            // has now, perhaps empty, and is repainted when FillQueuedCells has got its data.
            if (m_style & GLS_OWNTEXTS) {
                // A cell not yet asked for is asked once control is back in
                // the event loop, never while the view paints.
                if (!(cell->state & (CGridCell::kOwnText | CGridCell::kAttributesApplied))) QueueCellData(row, m);
                return ToDisplayText(cell->ownText);
            }
            // A link with neither an own text nor an item text still needs something to click on,
            // so it shows a prompt.
            if ((cell->flags & GCF_LINK) && !(cell->state & CGridCell::kOwnText) && GetItemText(row, m).empty())
                return ToDisplayText(text::GetTranslatedText("IDClickToEdit"));
            // A path the parent chooses, shown shortened (its link cuts the
            // middle to the width): at most 259 characters; none chosen is said.
            if ((cell->state & CGridCell::kShortPath) && !(cell->flags & GCF_LINK)) {
                const std::string path = GetItemText(row, m);
                return ToDisplayText(path.empty() ? text::GetTranslatedText("IDMessagegridlistctrlCpp05")
                                                  : path.substr(0, 259));
            }
            return CAltExtListModel::data(idx, Qt::DisplayRole);
        }
        case Qt::ForegroundRole: {
            if (!cell) return {};
            // A read-only cell's text is grey in every state, selected or
            // copied too: the sign of the cells that take no edit or paste.
            if (cell->flags & GCF_READONLY) return FromColorRef(kGreyText);
            if (cell->mark & CGridCell::kSelected) return QColor(Qt::white);
            if (cell->mark & CGridCell::kCopied) return QColor(Qt::black);
            return FromColorRef(cell->color);
        }
        case Qt::BackgroundRole: {
            // The grid's colour pairs are its own, whatever the desktop's
            // palette: selected cells white on black, focused or not.
            if (cell && (cell->mark & CGridCell::kSelected)) return QColor(Qt::black);
            if (cell && (cell->mark & CGridCell::kCopied)) return FromColorRef(kCopiedBackRef);
            QColor back = QColor::fromRgb(row % 2 ? kAltRowRgb : kEvenRowRgb);
            // The shading counts display positions from the left: with m_shaded at 2, the two
            // leftmost shown columns are darker by 10 in each channel, whatever model columns they
            // hold.
            if (idx.column() < m_shaded) back = QColor(back.red() - 10, back.green() - 10, back.blue() - 10);
            return back;
        }
        case Qt::CheckStateRole:
            if (!m_rowChecks || idx.column() != 0) return {};
            return GetRowCheck(row) ? Qt::Checked : Qt::Unchecked;
        case kValidationMessageRole:
            // A view reads this after setData has returned false; setData empties it at the start
            // of each edit.
            return ToDisplayText(m_lastRefusal);
        case kCellFlagsRole:
            return cell ? cell->flags : 0;
        case kMarkRole:
            return cell ? cell->mark : 0u;
        case kIsCurrentRole:
            // The current cell is held as a display position, so it is compared with idx.column()
            // and not with m.
            return row == m_curRow && idx.column() == m_curCol;
        case kEditorKindRole:
            return self->EditorKindAt(row, m);
        case kGenericAttributesRole:
        case kEnumTextsRole:
        case kMaxBytesRole:
        case kDateValueRole: {
            CParametersNode* node = cell ? ValueNode(*cell) : nullptr;
            CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
            if (!d) return {};
            if (role == kGenericAttributesRole) return d->GetGenericAttributes();
            if (role == kMaxBytesRole) return d->GetMaxTextLen();
            if (role == kEnumTextsRole) {
                QStringList list;
                for (int i = 0; i < d->GetEnumCount(); ++i) list << ToDisplayText(d->GetEnumAsStringAt(i).str());
                return list;
            }
            const int kind = EditorKindOf(d->GetGenericAttributes());
            // For the two optional kinds, state bit 0x8 tells that a value is set; CommitDate
            // changes the same bit. Without it the picker gets an invalid QDateTime and not a
            // start date.
            if ((kind == kEditorDateOrNone || kind == kEditorTimeOrNone) && !(d->GetState() & 0x8)) return QDateTime();
            return PickerStartDate(d->GetValue().GetDate(), kind == kEditorTime || kind == kEditorTimeOrNone,
                                   QDateTime::currentDateTime());
        }
        default:
            return CAltExtListModel::data(idx, role);
    }
}

Qt::ItemFlags CGridModel::flags(const QModelIndex& idx) const {
    if (!checkIndex(idx, CheckIndexOption::IndexIsValid)) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    auto* self = const_cast<CGridModel*>(this);
    const int m = ModelColumnOfDisplay(idx.column());
    CGridCell* cell = self->GetCell(idx.row(), m);
    // Being editable follows from the cell's flags and its node at this moment, so a cell whose
    // node can no longer be resolved stops being editable, except a link, whose kind does not
    // depend on a node.
    if (cell && !(cell->flags & GCF_READONLY) && self->EditorKindAt(idx.row(), m) != kEditorNone)
        f |= Qt::ItemIsEditable;
    if (m_rowChecks && idx.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

int CGridModel::EditorKindAt(int row, int m) {
    CGridCell* cell = GetCell(row, m);
    if (!cell) return kEditorNone;
    // Links are settled before the node is looked at, so a link cell without a bound node still
    // has its editor.
    if (cell->flags & GCF_LINK) return kEditorLink;
    CParametersNode* node = ValueNode(*cell);
    if (!node || !node->GetParameterDescriptor()) return kEditorNone;
    // Just the low 16 bits of the attributes choose the kind; higher bits carry other settings.
    const int kind = EditorKindOf(node->GetParameterDescriptor()->GetGenericAttributes() & 0xFFFF);
    // A check cell opens no editor, so it counts as having none here. ApplyNodeAttributes looks at
    // the kind directly and therefore still lets such a cell be copied and pasted.
    return kind == kEditorCheck ? kEditorNone : kind;
}

int CGridModel::InsertRowWithCells(int at, const std::string& text, int image, bool callbackText) {
    const int before = GetItemCount();
    const int row = InsertItemAt(at, text, image, callbackText);
    if (row < 0) return -1;
    auto extra = std::make_unique<GridRowExtra>();
    // One cell for each column that exists now, hidden ones included. GetCell gives null for a
    // model column beyond this size.
    extra->cells.resize(static_cast<size_t>(GetColumnCount()));
    RowAt(row)->extra = std::move(extra);
    if (row < before) {
        // The rows below moved down one: their marks and the current and
        // extension cells follow them.
        std::vector<int> newRowOf(static_cast<size_t>(before));
        // Inserting at row 1 of three rows gives {0, 2, 3}: old row 0 stays, old rows 1 and 2 move
        // down. An appended row moves nothing, so this step is skipped for it.
        for (int r = 0; r < before; ++r) newRowOf[static_cast<size_t>(r)] = r < row ? r : r + 1;
        OnRowsReordered(newRowOf);
    }
    return row;
}

int CGridModel::InsertRow(int row, const std::string& text, int image) {
    return InsertRowWithCells(row, text, image, false);
}

int CGridModel::InsertCallbackRow(int row, int image) {
    return InsertRowWithCells(row, {}, image, true);
}

void CGridModel::OnRowDeleting(int /*row*/) {}

// newRowOf is indexed by the old row and holds the new one. A row outside it, such as -1 for no
// current cell, stays unchanged.
void CGridModel::OnRowsReordered(const std::vector<int>& newRowOf) {
    const auto moved = [&](int row) {
        return row >= 0 && static_cast<size_t>(row) < newRowOf.size() ? newRowOf[static_cast<size_t>(row)] : row;
    };
    // A new set is built because set elements cannot be changed in place, and a moved pair could
    // meet one that has not moved yet.
    const auto movedSet = [&](std::set<std::pair<int, int>>& cells) {
        std::set<std::pair<int, int>> out;
        for (const auto& [row, m] : cells) out.insert({moved(row), m});
        cells.swap(out);
    };
    movedSet(m_selection);
    movedSet(m_copied);
    // Cells waiting for their data move as well, or the queued pass would ask for whichever rows
    // now stand at the old numbers.
    movedSet(m_pendingCells);
    m_curRow = moved(m_curRow);
    m_extRow = moved(m_extRow);
}

// Must run while the row numbers in the sets are still right, that is, before rows are removed. It
// sends no repaint.
void CGridModel::DropMarks() {
    // The cells keep their marks for painting: each member loses its own.
    for (const auto& [row, m] : m_selection)
        if (CGridCell* cell = GetCell(row, m)) cell->mark &= ~static_cast<uint32_t>(CGridCell::kSelected);
    for (const auto& [row, m] : m_copied)
        if (CGridCell* cell = GetCell(row, m)) cell->mark &= ~static_cast<uint32_t>(CGridCell::kCopied);
    m_selection.clear();
    m_copied.clear();
}

bool CGridModel::DeleteRow(int row) {
    if (!RowAt(row)) return false;
    // The current cell and the marks are dropped first, because they are kept by row number and
    // would fall on the rows that move up.
    m_curRow = m_curCol = -1;
    DropMarks();
    // The history goes as a whole: its steps may hold values of the deleted row, and undoing the
    // rest alone would split an action of the user.
    if (m_style & GLS_UNDO) m_undo.clear();
    return DeleteItem(row);
}

bool CGridModel::DeleteAllRows() {
    m_curRow = m_curCol = -1;
    DropMarks();
    if (m_style & GLS_UNDO) m_undo.clear();
    return DeleteAllItems();
}

// Flags are added to those the cell has, and SetCellFlags is the way to replace them; kShortPath,
// in contrast, is set or cleared on each call. A null node makes the cell read-only and without a
// value.
void CGridModel::ApplyNodeAttributes(CGridCell& cell, CParametersNode* node) {
    CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    if (!node || (d && (d->IsDisabled() || (d->GetGenericAttributes() & Attr::kGridReadOnly))))
        cell.flags |= GCF_READONLY;
    const int kind = d ? EditorKindOf(d->GetGenericAttributes() & 0xFFFF) : kEditorNone;
    // GCF_NOVALUE keeps the cell out of copy and paste. A path cell gets it although it has an
    // editor.
    if (kind == kEditorNone || kind == kEditorPath) cell.flags |= GCF_NOVALUE;
    if (kind == kEditorPath && (d->GetGenericAttributes() & Attr::kPathShortened))
        cell.state |= CGridCell::kShortPath;
    else
        cell.state &= static_cast<uint16_t>(~CGridCell::kShortPath);
    if (node) cell.color = node->GetColor();
    // Tells data and FillQueuedCells that this cell has been asked for, even if its text stays
    // empty.
    cell.state |= CGridCell::kAttributesApplied;
}

bool CGridModel::SetCellNode(int row, int m, const CellRef& ref, bool showText) {
    CGridCell* cell = GetCell(row, m);
    if (!cell) return false;
    CParametersNode* node = Resolve(ref);
    // An existing private copy is kept and takes over the new node's value. Left alone, it would
    // go on hiding that node, since ValueNode prefers the copy.
    if (cell->edited && node && node->GetParameterDescriptor())
        cell->edited->GetParameterDescriptor()->SetValue(node->GetParameterDescriptor()->GetValue());
    cell->binding = ref;
    ApplyNodeAttributes(*cell, node);
    if (showText) SetCellText(row, m, NodeText(node));
    return true;
}

void CGridModel::SetCellFlags(int row, int m, uint16_t flags) {
    CGridCell* cell = GetCell(row, m);
    if (!cell) return;
    // Replaces the whole set of flags, including those ApplyNodeAttributes has added.
    cell->flags = flags;
    InvalidateCell(row, m);
}

uint16_t CGridModel::GetCellFlags(int row, int m) const {
    CGridCell* cell = const_cast<CGridModel*>(this)->GetCell(row, m);
    return cell ? cell->flags : 0;
}

CParametersNode* CGridModel::GetCellNode(int row, int m, bool edited) {
    // Asking for the edited value first stores what stands in an open editor. The cell is looked
    // up after that, because the commit may run the owner's code.
    if (edited && m_commitPending) m_commitPending();
    CGridCell* cell = GetCell(row, m);
    if (!cell) return nullptr;
    // Without a private copy the bound node is the current value. Either way the node stays the
    // property of the cell or of its tree.
    if (edited && cell->edited) return cell->edited.get();
    return Resolve(cell->binding);
}

bool CGridModel::ModifyGridStyle(uint32_t remove, uint32_t add) {
    const uint32_t old = m_style;
    // Removal comes first, so a bit given in both arguments ends up set. The result tells whether
    // the style changed at all.
    m_style = (m_style & ~remove) | add;
    return old != m_style;
}

void CGridModel::RetitleStoredColumns(int first, const std::function<std::string(int m)>& title, int defaultSort) {
    // The stored sort is a list position: find its column before the titles
    // that name it change.
    const int sortPosition = GetSortColumn();
    int sortModel = -1;
    // Counts visible columns until the stored position is reached. With column 1 of three hidden,
    // position 1 is model column 2. If no column matches, defaultSort is used, ascending.
    for (int m = 0, p = 0; m < GetColumnCount(); ++m) {
        if (!GetColumn(m).visible) continue;
        if (p++ == sortPosition) sortModel = m;
    }
    const bool ascending = sortModel < 0 ? true : IsSortAscending();
    // The titles change before SetSortColumn is called, because it finds the column by its new
    // title.
    for (int m = first; m < GetColumnCount(); ++m) SetColumnText(m, title(m));
    SetSortColumn(title(sortModel < 0 ? defaultSort : sortModel), ascending);
}

bool CGridModel::SetShadedColumnCount(int count) {
    if (count > GetColumnCount() || count < 0) return false;
    m_shaded = count;
    return true;
}

void CGridModel::SetRowCheckBoxes(bool on) {
    m_rowChecks = on;
    // The check boxes are drawn in display column 0 only, so repainting that column is enough.
    if (GetItemCount() > 0 && columnCount() > 0) Q_EMIT dataChanged(index(0, 0), index(GetItemCount() - 1, 0));
}

void CGridModel::SetRowCheck(int row, bool checked) {
    Row* r = RowAt(row);
    if (!r || !r->extra) return;
    static_cast<GridRowExtra*>(r->extra.get())->checked = checked;
    if (columnCount() > 0) Q_EMIT dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
}

bool CGridModel::GetRowCheck(int row) const {
    const Row* r = const_cast<CGridModel*>(this)->RowAt(row);
    return r && r->extra && static_cast<const GridRowExtra*>(r->extra.get())->checked;
}

bool CGridModel::SetCellText(int row, int m, const std::string& text) {
    // The text has one home in each mode: the base model's item text here, the cell's ownText
    // under GLS_OWNTEXTS.
    if (!(m_style & GLS_OWNTEXTS)) return SetItemText(row, m, text);
    CGridCell* cell = GetCell(row, m);
    // A cell that has no own text yet is left for the owner to fill on request; the text given is
    // dropped and the result is still true.
    if (cell && (cell->state & CGridCell::kOwnText)) {
        cell->ownText = text;
        InvalidateCell(row, m);
    }
    return true;
}

void CGridModel::StoreValueText(int row, int m, const std::string& text) {
    CGridCell* cell = GetCell(row, m);
    if (!cell || !Resolve(cell->binding)) return;
    // The node to write is fetched before the undo entry is made, since the first write may create
    // the private copy, and the old value is read from it.
    CParametersNode* node = WritableNode(*cell);
    if (!node || !node->GetParameterDescriptor()) return;
    const bool undo = m_style & GLS_UNDO;
    if (undo) {
        // Opens a group of its own, or joins one that is already open, as nested groups end up in
        // one undo step.
        OpenUndoGroup();
        AddUndoEntry(row, m, node->GetParameterDescriptor()->GetValue(), node);
    }
    node->GetParameterDescriptor()->SetValue(text.c_str());
    // Closed after SetValue, because closing reads the new value back from the cell.
    if (undo) CloseUndoGroup();
    cell->SetText(text);
}

// For values set by the program: this path runs no descriptor check and sends the owner neither a
// validate nor a changed notice. A cell without a resolvable node is left alone.
void CGridModel::SetCellValueText(int row, int m, const std::string& text) {
    CGridCell* cell = GetCell(row, m);
    if (!cell || !Resolve(cell->binding)) return;
    StoreValueText(row, m, text);
    SetCellText(row, m, text);
}

std::string CGridModel::GetCellText(int row, int m) {
    // An open editor is stored first, so the text returned includes what the user has just typed.
    // Code that must not disturb the editor has to read the cell another way, as NamedRefusal
    // does.
    if (m_commitPending) m_commitPending();
    CGridCell* cell = GetCell(row, m);
    if (!cell) return GetItemText(row, m);
    if (m_style & GLS_OWNTEXTS) {
        if (!(cell->state & CGridCell::kOwnText)) RequestCellData(row, m);
        return cell->ownText;
    }
    // The node's value goes before the stored item text, which serves cells without a node.
    if (CParametersNode* node = ValueNode(*cell)) return NodeText(node);
    return GetItemText(row, m);
}

// Compares whole texts exactly and returns -1 if none matches. skipRow lets a caller look for a
// duplicate of a row without finding the row itself. Each comparison goes through GetCellText and
// so may commit an open editor or ask the owner.
int CGridModel::FindRowByText(int m, const std::string& text, int firstRow, int skipRow) {
    for (int r = std::max(0, firstRow); r < GetItemCount(); ++r) {
        if (r != skipRow && GetCellText(r, m) == text) return r;
    }
    return -1;
}

void CGridModel::ClearRowTexts(int row) {
    std::vector<CGridCell>* cells = CellsOf(row);
    if (!cells) return;
    for (CGridCell& c : *cells) c.ClearText();
    InvalidateRow(row);
}

void CGridModel::QueueCellData(int row, int m) const {
    m_pendingCells.insert({row, m});
    // One queued call serves all cells collected until it runs: painting 40 unknown cells makes
    // one pass, not 40.
    if (m_fillQueued) return;
    m_fillQueued = true;
    auto* self = const_cast<CGridModel*>(this);
    // The model is the context object, so Qt drops the call if the model is destroyed first.
    QMetaObject::invokeMethod(self, [self] { self->FillQueuedCells(); }, Qt::QueuedConnection);
}

void CGridModel::FillQueuedCells() {
    // The flag is reset and the set swapped out before the owner is asked, so that cells queued
    // meanwhile start a new pass and do not change the set being walked.
    m_fillQueued = false;
    std::set<std::pair<int, int>> cells;
    cells.swap(m_pendingCells);
    for (const auto& [row, m] : cells) {
        CGridCell* cell = GetCell(row, m);
        // The row may be gone since it was queued, or the cell may have been filled on another
        // path.
        if (!cell || (cell->state & (CGridCell::kOwnText | CGridCell::kAttributesApplied))) continue;
        RequestCellData(row, m);
        // Redrawn once it has its text (a cell the owner leaves empty is not,
        // or the view would ask again for ever).
        if (cell->state & (CGridCell::kOwnText | CGridCell::kAttributesApplied)) InvalidateCell(row, m);
    }
}

void CGridModel::RequestCellData(int row, int m) {
    if (!(m_style & GLS_OWNTEXTS)) return;
    CGridCell* cell = GetCell(row, m);
    if (!cell) return;
    // The cell starts from nothing: the owner binds it again, and a private copy is discarded. A
    // value that must last has to be committed before the cell is asked for.
    cell->binding = CellRef();
    cell->edited.reset();
    if (m_notify) {
        CParametersCtrlNotify n;
        n.window = this;
        n.kind = kNotifyGetCellData;
        n.row = row;
        n.column = m;
        // The owner fills the cell through this pointer, which is also used after the call. Its
        // handler must therefore not delete the row or replace the row's cells.
        n.cell = cell;
        m_notifying = true;
        m_notify(n);
        m_notifying = false;
    }
    // A bound node decides the text. Without one, whatever the handler put into the cell stays.
    if (CParametersNode* node = Resolve(cell->binding)) {
        if (!(cell->state & CGridCell::kAttributesApplied)) ApplyNodeAttributes(*cell, node);
        cell->SetText(NodeText(node));
    }
}

void CGridModel::CommitRow(int row) {
    if (m_commitPending) m_commitPending();
    std::vector<CGridCell>* cells = CellsOf(row);
    if (!cells) return;
    for (CGridCell& c : *cells) {
        CParametersNode* bound = Resolve(c.binding);
        // Only cells with a private copy have anything to carry back. The copy stays in place and
        // goes on being the cell's value.
        if (c.edited && bound && bound->GetParameterDescriptor() && c.edited->GetParameterDescriptor())
            bound->GetParameterDescriptor()->SetValue(c.edited->GetParameterDescriptor()->GetValue());
    }
}

void CGridModel::CommitAll() {
    // An open editor's value first: a refusal is said under the usual cursor.
    if (m_commitPending) m_commitPending();
    const WaitCursor wait;
    for (int r = 0; r < GetItemCount(); ++r) CommitRow(r);
}

// --- current cell and selection

bool CGridModel::IsValidCell(int row, int display) const {
    return row >= 0 && row < GetItemCount() && display >= 0 && display < columnCount();
}

bool CGridModel::SetCurrentCell(int row, int display, bool clearSelection) {
    // False means that nothing moved, which includes a cell that is current already and an open
    // editor holding the focus where it is.
    if (!IsValidCell(row, display)) return false;
    if (m_editorOpen && m_editorOpen()) return false;
    if (row == m_curRow && display == m_curCol) return false;
    const int oldRow = m_curRow, oldCol = m_curCol;
    m_curRow = row;
    m_curCol = display;
    if (clearSelection) ClearSelection();
    // The leftmost displayed column acts as the row's handle: going there selects the row. This
    // follows ClearSelection, which would otherwise undo it.
    if (display == 0) SelectRows(row, row, true);
    if (IsValidCell(oldRow, oldCol)) Q_EMIT dataChanged(index(oldRow, oldCol), index(oldRow, oldCol));
    Q_EMIT dataChanged(index(row, display), index(row, display));
    // Sent last, so a listener finds the position and the selection already updated.
    Q_EMIT currentCellChanged(row, display);
    return true;
}

void CGridModel::GetCurrentCell(int* row, int* display) const {
    if (row) *row = m_curRow;
    if (display) *display = m_curCol;
}

void CGridModel::GetExtensionCell(int* row, int* display) const {
    if (row) *row = m_extRow;
    if (display) *display = m_extCol;
}

// Keeps the cell's bit and the matching set in step; code that changes one alone leaves painting
// and selection tests in disagreement. It sends no repaint, so callers announce a whole block
// once.
void CGridModel::SetMark(int row, int m, uint32_t mark, bool on) {
    CGridCell* cell = GetCell(row, m);
    if (!cell) return;
    std::set<std::pair<int, int>>& set = mark == CGridCell::kSelected ? m_selection : m_copied;
    if (on) {
        cell->mark |= mark;
        set.insert({row, m});
    } else {
        cell->mark &= ~mark;
        set.erase({row, m});
    }
}

bool CGridModel::IsSelected(int row, int m) const {
    return m_selection.count({row, m}) != 0;
}
bool CGridModel::IsCopied(int row, int m) const {
    return m_copied.count({row, m}) != 0;
}

int CGridModel::GetNextSelectedRow(int after, int flags) const {
    // Without bit 2 in the flags nothing is searched. Pass -1 as the starting row to begin with
    // row 0.
    if (!(flags & 2)) return -1;
    for (int r = after + 1; r < GetItemCount(); ++r) {
        // Model column 0 stands for its row here, so a row with some other cell selected is not
        // found; RowsWithSelectedCells reports those too.
        if (IsSelected(r, 0)) return r;
    }
    return -1;
}

std::vector<int> CGridModel::RowsWithSelectedCells() const {
    std::vector<int> rows;
    // The set is ordered by row first, so equal rows are neighbours and comparing with the last
    // one is enough: (1,0), (1,2), (4,0) gives 1, 4.
    for (const auto& [row, m] : m_selection)
        if (rows.empty() || rows.back() != row) rows.push_back(row);
    return rows;
}

void CGridModel::SelectRows(int a, int b, bool select) {
    // The ends may come in either order and may lie outside the grid: 7 and -3 in a grid of five
    // rows covers rows 0 to 4.
    if (a > b) std::swap(a, b);
    a = std::max(a, 0);
    b = std::min(b, GetItemCount() - 1);
    if (a > b) return;
    for (int r = a; r <= b; ++r) {
        // Hidden columns are marked too, so a selected row counts as selected in all its model
        // columns.
        for (int m = 0; m < GetColumnCount(); ++m) SetMark(r, m, CGridCell::kSelected, select);
    }
    if (columnCount() > 0) Q_EMIT dataChanged(index(a, 0), index(b, columnCount() - 1));
}

// Works on display positions, so hidden columns inside the rectangle stay unmarked, unlike in
// SelectRows.
void CGridModel::SelectRect(int row1, int display1, int row2, int display2) {
    if (row1 > row2) std::swap(row1, row2);
    if (display1 > display2) std::swap(display1, display2);
    for (int r = std::max(0, row1); r <= row2 && r < GetItemCount(); ++r) {
        for (int d = std::max(0, display1); d <= display2 && d < columnCount(); ++d)
            SetMark(r, ModelColumnOfDisplay(d), CGridCell::kSelected, true);
    }
    if (IsValidCell(row1, display1) && IsValidCell(row2, display2))
        Q_EMIT dataChanged(index(row1, display1), index(row2, display2));
}

void CGridModel::ExtendRowSelection(int n) {
    // c is the fixed end, e the far end so far and n the new far end. Without an extension row the
    // selection starts at the current one.
    const int c = m_curRow, e = m_extRow < 0 ? m_curRow : m_extRow;
    if (n == e || c < 0) return;
    // The new end lies across the current row. With c=5, e=7, n=3 rows 5 to 7 are cleared and then
    // 3 to 5 selected, which puts the mark back on row 5.
    if (std::abs(n - e) > std::abs(n - c) && std::abs(n - e) > std::abs(e - c)) {
        SelectRows(e, c, false);
        SelectRows(c, n, true);
    } else if (std::abs(n - c) > std::abs(e - c)) {
        SelectRows(e, n, true);
    } else {
        // Closer in, the range shrinks and n itself stays selected: c=5, e=8, n=6 clears rows 7
        // and 8.
        SelectRows(e, n <= e ? n + 1 : n - 1, false);
    }
}

void CGridModel::ToggleCell(int row, int display) {
    const int m = ModelColumnOfDisplay(display);
    SetMark(row, m, CGridCell::kSelected, !IsSelected(row, m));
    InvalidateCell(row, m);
}

void CGridModel::ToggleRow(int row) {
    // Model column 0 decides the direction: a row selected there is cleared, any other becomes
    // selected throughout.
    SelectRows(row, row, !IsSelected(row, 0));
}

void CGridModel::SelectAllRows() {
    const WaitCursor wait;
    if (GetItemCount() > 0) SelectRows(0, GetItemCount() - 1, true);
}

void CGridModel::ClearSelection() {
    if (m_selection.empty()) return;
    // Walks a copy, because SetMark erases from m_selection and would invalidate the iterator.
    for (const auto& [row, m] : std::set<std::pair<int, int>>(m_selection))
        SetMark(row, m, CGridCell::kSelected, false);
    // One signal over the whole grid in place of one for each cell.
    if (GetItemCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(GetItemCount() - 1, columnCount() - 1));
}

void CGridModel::ClearCopied() {
    if (m_copied.empty()) return;
    for (const auto& [row, m] : std::set<std::pair<int, int>>(m_copied)) SetMark(row, m, CGridCell::kCopied, false);
    if (GetItemCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(GetItemCount() - 1, columnCount() - 1));
}

void CGridModel::SetFocused(bool focused) {
    m_focused = focused;
    if (IsValidCell(m_curRow, m_curCol)) Q_EMIT dataChanged(index(m_curRow, m_curCol), index(m_curRow, m_curCol));
}

// --- editing

bool CGridModel::BeginEditCheck(int row, int m) {
    CGridCell* cell = GetCell(row, m);
    if (!cell) return false;
    // The data is fetched first, since the binding and the read-only flag checked below may come
    // from the owner's answer.
    RequestCellData(row, m);
    // Starting an edit ends a pending copy, so its cells can no longer be pasted.
    ClearCopied();
    if (cell->flags & GCF_LINK) {
        if (cell->flags & GCF_READONLY) return false;
        // Both indexes are -1, so Notify reports the current cell; the cell to be edited must be
        // the current one by then. Any answer refuses, even an empty text.
        return !Notify(kNotifyBeginEdit, Resolve(cell->binding), -1, -1).has_value();
    }
    CParametersNode* node = ValueNode(*cell);
    if (!node || !node->GetParameterDescriptor() || (cell->flags & GCF_READONLY)) return false;
    return !Notify(kNotifyBeginEdit, Resolve(cell->binding), -1, -1).has_value();
}

// Nullopt means accepted. List cells need an exact match with an entry, text and combo cells go
// through the descriptor's Validate, and other kinds are not judged here.
std::optional<std::string> CGridModel::DescriptorRefusal(int row, int m, const std::string& text) {
    CGridCell* cell = GetCell(row, m);
    CParametersNode* node = cell ? ValueNode(*cell) : nullptr;
    CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    if (!d) return std::nullopt;
    const int kind = EditorKindAt(row, m);
    if (kind == kEditorList) {
        // The refusal lists what the cell takes (the first ones of a long list).
        constexpr int kListedChoices = 24;
        std::string choices;
        for (int i = 0; i < d->GetEnumCount(); ++i) {
            const std::string choice = d->GetEnumAsStringAt(i).str();
            if (choice == text) return std::nullopt;
            if (i < kListedChoices) choices += (i ? ", " : "") + choice;
            else if (i == kListedChoices) choices += ", ...";
        }
        return text::FormatTranslatedText("IDMsgGridNotAChoiceOf", {text, choices});
    }
    if (kind != kEditorText && kind != kEditorCombo) return std::nullopt;
    CSTR::CString error;
    if (d->Validate(text.c_str(), error)) return std::nullopt;
    std::string reason = error.str();
    if (reason.empty()) reason = text::GetTranslatedText("IDLastErrorValidateParamsCpp05");
    return reason;
}

std::string CGridModel::NamedRefusal(int row, int m, const std::string& reason) {
    // Without a valid column there is no title to name, so the bare reason is returned.
    if (m < 0 || m >= GetColumnCount()) return reason;
    // The row by its first cell (an open editor is not committed for it).
    std::string rowName;
    if (CGridCell* first = GetCell(row, 0)) {
        if (m_style & GLS_OWNTEXTS) {
            if (!(first->state & CGridCell::kOwnText)) RequestCellData(row, 0);
            rowName = first->ownText;
        } else if (CParametersNode* node = ValueNode(*first)) {
            rowName = NodeText(node);
        }
    }
    if (rowName.empty()) rowName = GetItemText(row, 0);
    // The last resort is the row's number as a user counts, so row 0 is called "1".
    if (rowName.empty()) rowName = std::to_string(row + 1);
    std::string message = reason;
    if (message.empty()) message = text::GetTranslatedText("IDLastErrorValidateParamsCpp05");
    std::string format;
    {
        const text::ProbingTexts probing;  // without it the reason shows alone
        format = text::GetTranslatedText("IDMsgGridCellRefused");
    }
    if (format == text::NotFoundMarker("IDMsgGridCellRefused")) return message;  // no language loaded
    return text::FormatText("IDMsgGridCellRefused", format, {GetColumn(m).title, rowName, message});
}

bool CGridModel::CommitText(int row, int m, const std::string& typed, bool checkDescriptor) {
    CGridCell* cell = GetCell(row, m);
    if (!cell) return false;
    CParametersNode* node = ValueNode(*cell);
    CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    if (!d) return false;
    std::string text = typed;
    // A list cell is checked even if the caller asked for no check, since a value outside its
    // entries must not be stored.
    if (checkDescriptor || EditorKindAt(row, m) == kEditorList) {
        if (std::optional<std::string> refusal = DescriptorRefusal(row, m, text)) {
            m_lastRefusal = NamedRefusal(row, m, *refusal);
            return false;
        }
    }
    // The owner judges after the descriptor, so it sees just the texts that have the right form.
    // Nothing has been written yet at this point.
    if (NotifyAnswer refusal = Notify(kNotifyValidate, Resolve(cell->binding), row, m, text)) {
        m_lastRefusal = NamedRefusal(row, m, *refusal);
        return false;
    }
    // Done after both checks, which therefore see the text as typed, while the stripped form is
    // what gets compared, stored and shown.
    if (d->GetGenericAttributes() & Attr::kStripZeros) text = StripLeadingZeros(text);
    // An editor taken without a change (a data request commits open editors)
    // stores nothing and leaves no undo step.
    if (text != NodeText(node)) StoreValueText(row, m, text);
    SetCellText(row, m, text);
    return true;
}

bool CGridModel::CommitDate(int row, int m, const QVariant& value, int kind) {
    CGridCell* cell = GetCell(row, m);
    CParametersNode* node = cell ? ValueNode(*cell) : nullptr;
    CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    if (!d) return false;
    const bool optional = kind == kEditorDateOrNone || kind == kEditorTimeOrNone;
    const bool timeOnly = kind == kEditorTime || kind == kEditorTimeOrNone;
    // For an optional kind, an empty or invalid value means none. Bit 0x8 is removed, the cell
    // says so, and neither the descriptor nor the owner is asked.
    if (optional && (!value.isValid() || value.isNull() || !value.toDateTime().isValid())) {
        d->ModifyState(0x8, 0);
        SetCellText(row, m, text::GetTranslatedText("IDNotSet"));
        return true;
    }
    if (optional) d->ModifyState(0, 0x8);
    const QDateTime t = value.toDateTime();
    // The checks get the full date and time in one fixed form, although the cell shows only a
    // short form of it afterwards.
    const std::string text = t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    CSTR::CString error;
    if (!d->Validate(text.c_str(), error)) {
        m_lastRefusal = NamedRefusal(row, m, error.str());
        return false;
    }
    if (NotifyAnswer refusal = Notify(kNotifyValidate, Resolve(cell->binding), row, m, text)) {
        m_lastRefusal = NamedRefusal(row, m, *refusal);
        return false;
    }
    d->SetValue(CVariant::Date(ToAutomationDate(t)));
    SetCellText(row, m, timeOnly ? HourMinuteText(t) : DayMonthText(t));
    return true;
}

bool CGridModel::setData(const QModelIndex& idx, const QVariant& value, int role) {
    if (role == Qt::CheckStateRole && m_rowChecks && checkIndex(idx, CheckIndexOption::IndexIsValid) &&
        idx.column() == 0) {
        SetRowCheck(idx.row(), value.toInt() == Qt::Checked);
        // The row is given with column -1, so the notice concerns the row. Its answer is ignored,
        // because the check is already stored.
        Notify(kNotifyValueChanging, nullptr, idx.row(), -1);
        return true;
    }
    if (role != Qt::EditRole || !checkIndex(idx, CheckIndexOption::IndexIsValid)) return false;
    // Emptied first, so a view that asks after a failure cannot read the reason of an earlier
    // edit.
    m_lastRefusal.clear();
    const int row = idx.row(), m = ModelColumnOfDisplay(idx.column());
    CGridCell* cell = GetCell(row, m);
    if (!cell || (cell->flags & GCF_READONLY)) return false;
    const int kind = EditorKindAt(row, m);
    // The unit keeps texts in its code page: a character it lacks is refused.
    if (kind == kEditorText || kind == kEditorCombo || kind == kEditorList) {
        QChar refused;
        // Tested before any store, and the refusal names the character that does not fit.
        if (!ToUnitBytes(value.toString(), &refused)) {
            m_lastRefusal = NamedRefusal(row, m, UnitCharacterRefusal(refused));
            return false;
        }
    }
    // The owner hears of a value once it is stored and changed: what the
    // check refused, or the value the cell held already, changes nothing.
    // (The node is looked up each time: a store may put another in its place.)
    auto form = [&] {
        const CParametersNode* node = ValueNode(*cell);
        const CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
        // The state is compared along with the text, so switching an optional date on or off
        // counts as a change even where the text is the same.
        return d ? std::make_pair(NodeText(node), d->GetState()) : std::make_pair(std::string(), 0u);
    };
    const auto before = form();
    bool ok = false;
    switch (kind) {
        case kEditorText:
        case kEditorCombo:
            ok = CommitText(row, m, FromDisplayText(value.toString()), true);
            break;
        case kEditorList: {
            const std::string text = FromDisplayText(value.toString());
            // An empty choice clears the shown text and leaves the node's value as it was, so it
            // is reported as done without a notice to the owner.
            if (text.empty()) {
                SetCellText(row, m, {});
                return true;
            }
            ok = CommitText(row, m, text, false);
            break;
        }
        case kEditorDate:
        case kEditorTime:
        case kEditorDateOrNone:
        case kEditorTimeOrNone:
            ok = CommitDate(row, m, value, kind);
            break;
        // Links, paths and cells without an editor take no value through this function.
        default:
            return false;
    }
    if (ok && form() != before) Notify(kNotifyValueChanging, Resolve(cell->binding), row, m);
    return ok;
}

// --- undo

void CGridModel::OpenUndoGroup() {
    // Only the outermost opening starts a new list; inner groups add to it. That is how a caller
    // gathers many stores into one undo step.
    if (m_groupDepth++ == 0) m_groupEntries.clear();
}

void CGridModel::AddUndoEntry(int row, int m, const CVariant& oldValue, CParametersNode* /*written*/) {
    // Outside a group nothing is recorded, so a group must be opened before the first write.
    if (m_groupDepth <= 0) return;
    m_groupEntries.push_back({GetItemId(row), m, oldValue, CVariant()});
}

void CGridModel::CloseUndoGroup() {
    // An inner close merely lowers the depth, and a close without an opening is ignored. A group
    // that recorded nothing adds no step.
    if (m_groupDepth <= 0 || --m_groupDepth > 0) return;
    if (m_groupEntries.empty()) return;
    // The new values are read once all writes of the group are done, through the row id, so each
    // entry holds what its cell has in the end.
    for (UndoEntry& e : m_groupEntries) {
        CGridCell* cell = GetCell(GetRowOfItemId(e.rowId), e.m);
        CParametersNode* node = cell ? ValueNode(*cell) : nullptr;
        if (node && node->GetParameterDescriptor()) e.newValue = node->GetParameterDescriptor()->GetValue();
    }
    // The push runs redo straight away, which the command skips the first time. The moved list is
    // then cleared to bring it back to a known state.
    m_undo.push(new GridUndoCommand(this, std::move(m_groupEntries)));
    m_groupEntries.clear();
}

// Asks the owner about each value before any is written, so an undo or redo happens entirely or
// not at all. Entries whose row or cell no longer exists are passed over.
bool CGridModel::TestUndoValues(const std::vector<UndoEntry>& entries, bool old, const char* messageKey) {
    for (const UndoEntry& e : entries) {
        const int row = GetRowOfItemId(e.rowId);
        CGridCell* cell = GetCell(row, e.m);
        if (!cell) continue;
        RequestCellData(row, e.m);
        const CVariant& v = old ? e.oldValue : e.newValue;
        // A temporary descriptor turns the stored value into the text form that the owner's check
        // expects.
        CParameterDescriptor probe;
        probe.SetValue(v);
        if (NotifyAnswer refusal =
                Notify(kNotifyValidate, Resolve(cell->binding), row, e.m, probe.GetValueAsString(true).str())) {
            ClearSelection();
            const int d = DisplayColumnOfModel(e.m);
            if (d >= 0) SetCurrentCell(row, d, true);
            ShowControlsMessage(text::FormatTranslatedText(messageKey, {refusal->c_str()}));
            return false;
        }
    }
    return true;
}

void CGridModel::RestoreUndoValues(const std::vector<UndoEntry>& entries, bool old) {
    // The restored cells become the new selection, so the user sees what has changed.
    ClearSelection();
    int minRow = INT_MAX, minCol = INT_MAX;
    for (const UndoEntry& e : entries) {
        const int row = GetRowOfItemId(e.rowId);
        CGridCell* cell = GetCell(row, e.m);
        if (!cell) continue;
        // The write follows the same rule as an edit: into the private copy, or into the source
        // under GLS_EDITSOURCE.
        CParametersNode* node = WritableNode(*cell);
        if (!node || !node->GetParameterDescriptor()) continue;
        node->GetParameterDescriptor()->SetValue(old ? e.oldValue : e.newValue);
        const std::string text = NodeText(node);
        if (m_style & GLS_OWNTEXTS)
            cell->SetText(text);
        else
            SetCellText(row, e.m, text);
        cell->SetText(text);
        SetMark(row, e.m, CGridCell::kSelected, true);
        InvalidateCell(row, e.m);
        Notify(kNotifyValueChanging, Resolve(cell->binding), row, e.m);
        minRow = std::min(minRow, row);
        minCol = std::min(minCol, e.m);
    }
    // The lowest row and the lowest model column are taken separately, so restoring (2,5) and
    // (4,1) makes (2,1) current. With nothing restored, the current cell stays where it is.
    const int d = DisplayColumnOfModel(minCol == INT_MAX ? -1 : minCol);
    if (minRow != INT_MAX && d >= 0) SetCurrentCell(minRow, d, false);
}

void CGridModel::Undo() {
    if (!CanUndo()) return;
    // index() counts the steps that are done, so the one to undo stands just before it, and the
    // one to redo stands at it. The cast relies on CloseUndoGroup pushing commands of this type.
    const auto* cmd = static_cast<const GridUndoCommand*>(m_undo.command(m_undo.index() - 1));
    if (!cmd || !TestUndoValues(cmd->Entries(), true, "IDMsgGridCannotUndo")) return;
    m_undo.undo();
}

void CGridModel::Redo() {
    if (!CanRedo()) return;
    const auto* cmd = static_cast<const GridUndoCommand*>(m_undo.command(m_undo.index()));
    if (!cmd || !TestUndoValues(cmd->Entries(), false, "IDMsgGridCannotRedo")) return;
    m_undo.redo();
}

bool CGridModel::CanUndo() const {
    return (m_style & GLS_UNDO) && m_undo.canUndo();
}
bool CGridModel::CanRedo() const {
    return (m_style & GLS_UNDO) && m_undo.canRedo();
}

// --- copy and paste

bool CGridModel::CanCopy() const {
    return ((m_style & GLS_COPYPASTE) && m_curRow >= 0) || !m_selection.empty();
}

bool CGridModel::CanPaste() const {
    return (m_style & GLS_COPYPASTE) && !m_copied.empty();
}

// The copied cells stay inside the grid (never on the system clipboard):
// what Escape cleared cannot be pasted, and no other grid receives them.
bool CGridModel::Copy() {
    if (!(m_style & GLS_COPYPASTE)) return false;
    if (!m_selection.empty()) {
        int lo = INT_MAX, hi = INT_MIN;
        for (const auto& [row, m] : m_selection) {
            lo = std::min(lo, row);
            hi = std::max(hi, row);
        }
        // The copied cells must share one row: a selection in rows 3 and 4 is refused with a
        // message, and an earlier copy is kept.
        if (hi - lo > 0) {
            ShowControlsMessage(text::GetTranslatedText("IDMessagegridlistctrlCpp04"));
            return false;
        }
    }
    ClearCopied();
    if (m_selection.empty() && IsValidCell(m_curRow, m_curCol))
        SetMark(m_curRow, ModelColumnOfDisplay(m_curCol), CGridCell::kSelected, true);
    // A copy of the set is walked because the loop erases from m_selection. Data is requested
    // before the flags are read, since the answer may set them.
    for (const auto& [row, m] : std::set<std::pair<int, int>>(m_selection)) {
        RequestCellData(row, m);
        CGridCell* cell = GetCell(row, m);
        // Cells that cannot give a value stay selected and are not copied. If no cell qualifies,
        // the result is false.
        if (!cell || (cell->flags & (GCF_READONLY | GCF_NOVALUE))) continue;
        m_copied.insert({row, m});
        m_selection.erase({row, m});
        // Assigned rather than added, so the selected bit goes together with the erased entry
        // above.
        cell->mark = CGridCell::kCopied;
    }
    if (GetItemCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(GetItemCount() - 1, columnCount() - 1));
    return !m_copied.empty();
}

std::vector<CGridModel::PasteSource> CGridModel::CopiedSources() {
    std::vector<PasteSource> out;
    // Texts are read at the time of the paste, so a copied cell that has changed since gives its
    // present text.
    for (const auto& [row, m] : m_copied) {
        CGridCell* cell = GetCell(row, m);
        if (!cell) continue;
        std::string text;
        if (m_style & GLS_OWNTEXTS)
            text = cell->ownText;
        else if (CParametersNode* node = ValueNode(*cell))
            text = NodeText(node);
        out.push_back({row, m, text, cell->flags});
    }
    // TestPaste takes the first and the last element as the column range, so this order is
    // required.
    std::sort(out.begin(), out.end(), [](const PasteSource& a, const PasteSource& b) { return a.m < b.m; });
    return out;
}

// Returns 1 for a cell that takes the value, 0 for no change and -1 for a refusal, which occurs in
// test mode only. The test run stores no value.
int CGridModel::PasteCell(const PasteSource& src, int targetRow, bool testMode) {
    CGridCell* target = GetCell(targetRow, src.m);
    if (!target) return 0;
    auto noChange = [&] {
        if (!testMode) {
            // In the real run a cell that took nothing loses its mark, so the selection left
            // behind shows where values went.
            SetMark(targetRow, src.m, CGridCell::kSelected, false);
            InvalidateCell(targetRow, src.m);
        }
        return 0;
    };
    if (src.row == targetRow || (src.flags & GCF_READONLY)) return noChange();
    // A cell with GCF_OWNVALUE is skipped when several columns are pasted, yet accepts a paste of
    // its column alone.
    if (m_pastingSeveral && (target->flags & GCF_OWNVALUE)) return noChange();
    RequestCellData(targetRow, src.m);
    CParametersNode* bound = Resolve(target->binding);
    if (!bound || (src.flags & GCF_NOVALUE) || (target->flags & (GCF_READONLY | GCF_NOVALUE))) return noChange();
    if (testMode) {
        // The cell's own checks first (a list cell takes only its entries),
        // then the owner's: nothing is written when one refuses.
        std::optional<std::string> refusal = DescriptorRefusal(targetRow, src.m, src.text);
        if (!refusal) refusal = Notify(kNotifyValidate, bound, targetRow, src.m, src.text);
        if (!refusal) return 1;
        const int d = DisplayColumnOfModel(src.m);
        if (d >= 0) SetCurrentCell(targetRow, d, true);
        ShowControlsMessage(
            text::FormatTranslatedText("IDMsgGridCannotPaste", {NamedRefusal(targetRow, src.m, *refusal)}));
        return -1;
    }
    SetCellText(targetRow, src.m, src.text);
    CParametersNode* node = WritableNode(*target);
    if (!node || !node->GetParameterDescriptor()) return 0;
    // The old value is recorded before SetValue replaces it. The group is the one PasteSources has
    // opened, and without one nothing is recorded.
    if (m_style & GLS_UNDO) AddUndoEntry(targetRow, src.m, node->GetParameterDescriptor()->GetValue(), node);
    node->GetParameterDescriptor()->SetValue(src.text.c_str());
    if (m_style & GLS_OWNTEXTS) target->SetText(src.text);
    SetMark(targetRow, src.m, CGridCell::kSelected, true);
    InvalidateCell(targetRow, src.m);
    return 1;
}

bool CGridModel::TestPaste(const std::vector<PasteSource>& sources) {
    if (sources.empty()) return false;
    const int cmin = sources.front().m, cmax = sources.back().m;
    bool fits = true;
    std::set<int> rows;
    if (!m_selection.empty()) {
        int smin = INT_MAX, smax = INT_MIN;
        for (const auto& [row, m] : m_selection) {
            smin = std::min(smin, m);
            smax = std::max(smax, m);
            rows.insert(row);
        }
        // A selection that begins at model column 0 takes any source; otherwise its outer columns
        // must match. Sources in columns 2 to 3 fit a selection over 0 to 5 or 2 to 3, but not one
        // over 2 to 4.
        if (smin != 0) fits = smin == cmin && smax == cmax;
    } else {
        // Without a selection the current cell must stand in the first copied column; the other
        // columns follow from there in its row.
        fits = ModelColumnOfDisplay(m_curCol) == cmin;
        rows.insert(m_curRow);
    }
    if (!fits) {
        ShowControlsMessage(text::GetTranslatedText("IDMessagegridlistctrlCpp00") +
                            text::GetTranslatedText("IDMessagegridlistctrlCpp01") +
                            text::GetTranslatedText("IDMessagegridlistctrlCpp02") +
                            text::GetTranslatedText("IDMessagegridlistctrlCpp03"));
        return false;
    }
    int pastable = 0;
    for (int row : rows) {
        for (const PasteSource& s : sources) {
            if (!m_selection.empty() && !IsSelected(row, s.m)) continue;
            const int r = PasteCell(s, row, true);
            // The first refusal ends the test. PasteCell has already shown its message, and no
            // cell has been written.
            if (r < 0) return false;
            pastable += r;
        }
    }
    // With nothing pastable and no reason to tell, the result is still true, and the real run then
    // just clears the marks of the cells. In both branches above rows has at least one element, so
    // begin() may be read.
    return pastable > 0 || !SayNothingPastable(sources, *rows.begin());
}

// Returns true once it has shown a message, for the first cell that has a reason. The source's own
// row, cells without an editor and links are passed over in silence.
bool CGridModel::SayNothingPastable(const std::vector<PasteSource>& sources, int row) {
    // Nothing would change: the user is told why when the cells take no
    // pasted values (a column whose every row has its own value).
    for (const PasteSource& s : sources) {
        const CGridCell* target = GetCell(row, s.m);
        if (!target || !(target->flags & (GCF_READONLY | GCF_NOVALUE)) || s.row == row) continue;
        if (EditorKindAt(row, s.m) == kEditorNone || (target->flags & GCF_LINK)) continue;
        const int d = DisplayColumnOfModel(s.m);
        if (d >= 0) SetCurrentCell(row, d, true);
        const std::string reason = text::GetTranslatedText(
            (target->flags & GCF_READONLY) ? "IDMsgGridCellReadOnly" : "IDMsgGridCellTakesNoPaste");
        ShowControlsMessage(text::FormatTranslatedText("IDMsgGridCannotPaste", {NamedRefusal(row, s.m, reason)}));
        return true;
    }
    return false;
}

void CGridModel::PasteSources(const std::vector<PasteSource>& sources) {
    // A current row is needed even when a selection names the targets.
    if (!(m_style & GLS_COPYPASTE) || m_curRow < 0) return;
    std::set<int> columns;
    for (const PasteSource& s : sources) columns.insert(s.m);
    m_pastingSeveral = columns.size() > 1;
    // Resets the flag on every way out, the early return after a failed test included.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_pastingSeveral};
    if (!TestPaste(sources)) return;
    // Opened after the test has passed, so a refused paste leaves no open group. All rows pasted
    // together make one undo step.
    if (m_style & GLS_UNDO) OpenUndoGroup();
    if (!m_selection.empty()) {
        // The rows are gathered beforehand, because PasteCell changes m_selection as it goes.
        std::set<int> rows;
        for (const auto& [row, m] : m_selection) rows.insert(row);
        for (int row : rows) {
            bool changed = false;
            for (const PasteSource& s : sources) {
                if (IsSelected(row, s.m))
                    changed = PasteCell(s, row, false) > 0 || changed;
                else
                    InvalidateCell(row, s.m);
            }
            // One notice for each changed row, with column -1, however many of its cells were
            // pasted.
            if (changed) Notify(kNotifyValueChanging, nullptr, row, -1);
        }
    } else {
        bool changed = false;
        for (const PasteSource& s : sources) {
            if (s.row >= 0) RequestCellData(s.row, s.m);
            // PasteCell stands left of the ||, so it still runs for later sources when an earlier
            // one has already changed something.
            changed = PasteCell(s, m_curRow, false) > 0 || changed;
        }
        if (changed) Notify(kNotifyValueChanging, nullptr, m_curRow, -1);
    }
    if (m_style & GLS_UNDO) CloseUndoGroup();
}

void CGridModel::Paste() {
    PasteSources(CopiedSources());
}

// --- column hooks

bool CGridModel::OnShowColumn(int /*m*/, int /*position*/, bool /*show*/) {
    return !(m_style & GLS_OWNTEXTS);
}

void CGridModel::OnColumnsApplied() {}

bool CGridModel::BeforeSort(int m) {
    if (!(m_style & GLS_OWNTEXTS)) return true;
    const WaitCursor wait;
    // UseDefaultSort compares own texts without asking for them, so the missing ones of this
    // column are fetched here first.
    for (int r = 0; r < GetItemCount(); ++r) {
        CGridCell* cell = GetCell(r, m);
        if (cell && !(cell->state & CGridCell::kOwnText)) RequestCellData(r, m);
    }
    return false;
}

bool CGridModel::UseDefaultSort(int m, bool ascending) {
    if (!(m_style & GLS_OWNTEXTS)) return true;
    const WaitCursor wait;
    const int kind = GetColumn(m).sortKind;
    ReorderRows([&](const Row& a, const Row& b) {
        const auto& ca = static_cast<const GridRowExtra*>(a.extra.get())->cells;
        const auto& cb = static_cast<const GridRowExtra*>(b.extra.get())->cells;
        int r =
            CompareCellTexts(kind, ca[static_cast<size_t>(m)].ownText, cb[static_cast<size_t>(m)].ownText, notSetText);
        // Equal texts are ordered by row id, except in column 0. The direction is applied
        // afterwards and turns this order too: ids 4 and 9 with the same text come as 4, 9
        // ascending and 9, 4 descending.
        if (r == 0 && m != 0) r = a.id < b.id ? -1 : (a.id > b.id ? 1 : 0);
        if (!ascending) r = -r;
        // Rows that compare equal give false in both directions, as a sort comparison must.
        return r < 0;
    });
    return false;
}

}  // namespace controls
