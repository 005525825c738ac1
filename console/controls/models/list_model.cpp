/*
 * Keeps a report list's rows and columns in model order, shows Qt views a table of the visible
 * columns, and converts texts between Windows-1252 bytes and Qt strings. Views pass display
 * positions, which m_display turns into model columns; a row stores cells for hidden columns too,
 * so hiding one loses no text. Column changes are written to m_settings first and reach the views
 * when m_display is rebuilt inside a reset, insert or remove notice; columns from AddColumn arrive
 * through ApplyColumnSettings. Sorting first fetches missing texts, then moves whole rows, with
 * ids and persistent indexes following. Derived lists take part through the hooks.
 */
#include "console/controls/models/list_model.h"

#include <QColor>

#include "console/text/text_format.h"
#include "console/text/missing_texts.h"
#include "console/text/text_lookup.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace controls {

namespace {

// Windows-1252 at 0x80 to 0x9F (0: no character); the other bytes are Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The empty slots of the table hold 0 and cannot match by mistake: a zero character has already
// returned through the first test. For example U+20AC is found at slot 0 and gives 0x80, while
// U+0142 is in neither range nor table and gives nothing.
std::optional<char> Cp1252Byte(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) return static_cast<char>(0x80 + i);
    return std::nullopt;
}

}  // namespace

// Tries the readings from strictest to loosest: plain ASCII, then UTF-8, then Windows-1252, which
// accepts every byte.
QString ToDisplayText(const std::string& bytes) {
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString utf8 = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // fromUtf8 puts the replacement character where bytes are no valid UTF-8, so its absence means
    // the UTF-8 reading holds. The bytes C3 A9 show as one "é"; a lone E9 fails here and becomes
    // "é" through the table below.
    if (!utf8.contains(QChar::ReplacementCharacter)) return utf8;
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        // Only 0x80 to 0x9F differ from Latin-1: 0x80 becomes U+20AC, 0xE9 stays U+00E9, and a
        // byte with an empty slot keeps its own number as its character.
        const char16_t high = u >= 0x80 && u < 0xA0 ? kCp1252High[u - 0x80] : 0;
        text += QChar(high ? high : char16_t(u));
    }
    return text;
}

// Works by UTF-16 unit, so a character above U+FFFF is refused at its first surrogate. An empty
// text succeeds with empty bytes, which differs from the refusal; `refused` is written only on
// refusal.
std::optional<std::string> ToUnitBytes(const QString& text, QChar* refused) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) {
        const std::optional<char> b = Cp1252Byte(c.unicode());
        if (!b) {
            if (refused) *refused = c;
            return std::nullopt;
        }
        bytes += *b;
    }
    return bytes;
}

std::string FromDisplayText(const QString& text) {
    // One character without a byte turns the whole text into UTF-8, not just that character; mixed
    // encodings in one text could not be read back by ToDisplayText.
    return ToUnitBytes(text).value_or(text.toStdString());
}

std::string UnitCharacterRefusal(QChar refused) {
    // "U+", four hex digits and the end mark take 7 of the 8 bytes; a QChar has 16 bits, so a
    // fifth digit cannot occur.
    char code[8];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(refused.unicode()));
    const std::string shown = QString(refused).toStdString();
    std::string format;
    {
        // The block ends the probe before FormatText runs; only this lookup is meant to be made
        // under it.
        const text::ProbingTexts probing;  // without it the message names the character alone
        format = text::GetTranslatedText("IDMsgCharacterNotInCodePage");
    }
    // The marker coming back means the text does not exist; the message is then built without a
    // format, such as "ł (U+0142)".
    if (format == text::NotFoundMarker("IDMsgCharacterNotInCodePage")) return shown + " (" + code + ")";
    return text::FormatText("IDMsgCharacterNotInCodePage", format, {shown, code});
}

CAltExtListModel::CAltExtListModel(QObject* parent) : QAbstractTableModel(parent) {}
CAltExtListModel::~CAltExtListModel() = default;

int CAltExtListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children; Qt expects 0 for them here
    // and in columnCount.
    return parent.isValid() ? 0 : GetItemCount();
}

int CAltExtListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_display.size());
}

QVariant CAltExtListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    // The index carries a display position while cells and columns are stored by model column.
    // With columns 0 and 2 shown, position 1 reads cell 2.
    const int m = ModelColumnOfDisplay(index.column());
    const Row* row = RowAt(index.row());
    if (!row || m < 0) return {};
    switch (role) {
        case Qt::DisplayRole:
            return m < static_cast<int>(row->cells.size()) ? ToDisplayText(row->cells[static_cast<size_t>(m)].text)
                                                           : QString();
        case Qt::TextAlignmentRole: {
            const int a = GetColumn(m).alignment;
            return QVariant::fromValue(Qt::Alignment((a == 1   ? Qt::AlignRight
                                                      : a == 2 ? Qt::AlignHCenter
                                                               : Qt::AlignLeft) |
                                                     Qt::AlignVCenter));
        }
        case Qt::BackgroundRole:
            // The stripe follows the row's present position, not its id, so the colours still
            // alternate after a sort.
            return QColor::fromRgb(index.row() % 2 ? kAltRowRgb : kEvenRowRgb);
        case Qt::DecorationRole:
            // The image belongs to model column 0 and disappears with it when that column is
            // hidden. An image number outside the list simply shows nothing.
            if (m != 0 || row->image < 0 || row->image >= static_cast<int>(m_images.size())) return {};
            return m_images[static_cast<size_t>(row->image)];
        case kRowIdRole:
            return row->id;
        default:
            return {};
    }
}

QVariant CAltExtListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
    const int m = ModelColumnOfDisplay(section);
    if (m < 0) return {};
    switch (role) {
        case Qt::DisplayRole:
            return ToDisplayText(GetColumn(m).title);
        case Qt::TextAlignmentRole: {
            const int a = GetColumn(m).alignment;
            return QVariant::fromValue(Qt::Alignment((a == 1   ? Qt::AlignRight
                                                      : a == 2 ? Qt::AlignHCenter
                                                               : Qt::AlignLeft) |
                                                     Qt::AlignVCenter));
        }
        case kSortArrowRole:
            return section == GetSortColumn() && GetColumn(m).visible ? (IsSortAscending() ? 1 : 2) : 0;
        case kModelColumnRole:
            return m;
        default:
            return {};
    }
}

// The column is stored but not yet in m_display. The width is raised to the minimum and also kept
// as the base width, which SaveColumnSettings and later fits rely on.
void CAltExtListModel::AddColumn(const std::string& title, int width, int alignment, bool visible, int sortKind,
                                 bool fixedWidth) {
    ListColumnInfo c;
    c.title = title;
    c.visible = visible;
    c.width = std::max(width, kMinColumnWidth);
    c.baseWidth = c.width;
    c.alignment = alignment;
    c.sortKind = sortKind;
    c.fixedWidth = fixedWidth;
    m_settings.m_columns.push_back(std::move(c));
    const int m = GetColumnCount() - 1;
    // Each row needs a cell for the new column, as SetItemText and the sort index the cells by
    // model column without checking their number. The added cells count as given, so textRequest
    // is not asked for them.
    for (Row& r : m_rows) r.cells.resize(m_settings.m_columns.size());
    OnColumnAdded(m);
    if (m_groupsOpen) AddToGroup(m, -1);
}

// Changes what columnCount answers, so callers must wrap it in a reset or an insert or remove
// notice. Visible flags yes, no, yes give m_display {0, 2}.
void CAltExtListModel::RebuildDisplayColumns() {
    m_settings.AssignListPositions();
    m_display.clear();
    for (int m = 0; m < GetColumnCount(); ++m) {
        if (GetColumn(m).visible) m_display.push_back(m);
    }
}

bool CAltExtListModel::ApplyColumnSettings() {
    beginResetModel();
    RebuildDisplayColumns();
    // The layout remembers the sort column by title, since its index can differ between layouts.
    // The rows are not sorted here; SortByColumn with null does that.
    m_sortColumn = m_settings.FindColumn(m_settings.m_sortTitle);
    endResetModel();
    OnColumnsApplied();
    return true;
}

// Only remembers the choice: no row moves and no signal is sent, and m_sortColumn follows at the
// next ApplyColumnSettings.
void CAltExtListModel::SetSortColumn(const std::string& title, bool ascending) {
    m_settings.m_sortTitle = title;
    m_settings.m_sortAscending = ascending;
}

int CAltExtListModel::GetSortColumn() const {
    const int m = m_settings.FindColumn(m_settings.m_sortTitle);
    if (m < 0) return -1;
    int p = 0;
    // The list position is the number of visible columns before it: with column 1 hidden, sort
    // column 2 is at position 1.
    for (int i = 0; i < m; ++i) p += GetColumn(i).visible ? 1 : 0;
    return p;
}

int CAltExtListModel::ModelColumnOfDisplay(int display) const {
    return display >= 0 && display < static_cast<int>(m_display.size()) ? m_display[static_cast<size_t>(display)] : -1;
}

// The reverse of ModelColumnOfDisplay; -1 for a hidden column, which callers use to leave out the
// view signals. The position is the one set by the last RebuildDisplayColumns.
int CAltExtListModel::DisplayColumnOfModel(int m) const {
    if (m < 0 || m >= GetColumnCount() || !GetColumn(m).visible) return -1;
    return GetColumn(m).listPosition;
}

void CAltExtListModel::FillMissingTexts(int m) {
    if (!textRequest) return;
    for (int r = 0; r < GetItemCount(); ++r) {
        // The reference is held across the call of textRequest, so the callback must not insert or
        // delete rows.
        Cell& c = m_rows[static_cast<size_t>(r)].cells[static_cast<size_t>(m)];
        // The cell stays not given: the page is asked again at the next sort.
        if (!c.given) c.text = textRequest(r, m);
    }
}

// Sorts row numbers first and moves the rows afterwards, because `less` reads m_rows and must find
// every row in place while comparing. Rows C, A, B give order {1, 2, 0} and newRowOf {2, 0, 1}.
void CAltExtListModel::ReorderRows(const std::function<bool(const Row&, const Row&)>& less) {
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const size_t n = m_rows.size();
    std::vector<int> order(n);  // new position -> old row
    std::iota(order.begin(), order.end(), 0);
    // Stable, so rows that compare equal keep their present order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return less(m_rows[static_cast<size_t>(a)], m_rows[static_cast<size_t>(b)]);
    });
    std::vector<int> newRowOf(n);  // old row -> new position
    std::vector<Row> sorted;
    sorted.reserve(n);
    for (size_t p = 0; p < n; ++p) {
        newRowOf[static_cast<size_t>(order[p])] = static_cast<int>(p);
        // Rows own their extra data through a unique_ptr and can only be moved; after this the old
        // m_rows entries must not be read until the vector is replaced.
        sorted.push_back(std::move(m_rows[static_cast<size_t>(order[p])]));
    }
    m_rows = std::move(sorted);
    // Selections and the current cell live in persistent indexes; they are redirected to the new
    // rows before layoutChanged, or views would keep pointing at the old positions.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.push_back(i.row() >= 0 && static_cast<size_t>(i.row()) < n
                            ? index(newRowOf[static_cast<size_t>(i.row())], i.column())
                            : QModelIndex());
    changePersistentIndexList(before, after);
    // Runs before layoutChanged, so data that derived lists keep by row index is already moved
    // when the views read again.
    OnRowsReordered(newRowOf);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CAltExtListModel::SortByColumn(const std::string* title) {
    if (title) {
        if (*title == m_settings.m_sortTitle) {
            m_settings.m_sortAscending = !m_settings.m_sortAscending;
        } else {
            m_settings.m_sortTitle = *title;
            m_settings.m_sortAscending = true;
        }
        // Looked up again from the title, as a click can name a column other than the remembered
        // one.
        m_sortColumn = m_settings.FindColumn(*title);
    }
    const int m = m_sortColumn;
    if (m < 0 || m >= GetColumnCount()) return;
    // Sent before the test for kSortNone: the arrow's title and direction have changed even when
    // the rows stay as they are.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
    const int kind = GetColumn(m).sortKind;
    if (kind == kSortNone) return;
    const bool ascending = m_settings.m_sortAscending;
    Q_EMIT sortStarting(DisplayColumnOfModel(m), ascending);
    // Texts must be fetched before the comparison, which reads the stored cells; a derived list
    // that returns false from BeforeSort skips the fetching.
    if (BeforeSort(m)) FillMissingTexts(m);
    // A derived list that sorts the rows itself returns false here; OnSorted is still called.
    if (UseDefaultSort(m, ascending)) {
        const int kind0 = GetColumn(0).sortKind;
        ReorderRows([&](const Row& a, const Row& b) {
            int r = CompareCellTexts(kind, a.cells[static_cast<size_t>(m)].text, b.cells[static_cast<size_t>(m)].text,
                                     notSetText);
            // Equal cells are decided by the first column, with that column's own comparison kind.
            if (r == 0 && m != 0) r = CompareCellTexts(kind0, a.cells[0].text, b.cells[0].text, notSetText);
            // Negating the result, instead of reversing the list, leaves fully equal rows in their
            // order. The tie-break turns too: texts (a, 5), (b, 5), (c, 7) sorted descending by
            // the second column come out c, b, a.
            if (!ascending) r = -r;
            return r < 0;
        });
    }
    OnSorted(DisplayColumnOfModel(m));
}

// False also when the column is already in the wanted state, so no notice goes out for nothing.
// m_display must match the visible flags on entry, otherwise the announced position would be
// wrong.
bool CAltExtListModel::ShowColumn(int m, bool show) {
    if (m < 0 || m >= GetColumnCount()) return false;
    if (GetColumn(m).visible == show) return false;
    int position = 0;
    // Counted before the flag changes, as Qt wants the position in advance: with 0 and 2 shown,
    // showing 1 inserts at position 1.
    for (int i = 0; i < m; ++i) position += GetColumn(i).visible ? 1 : 0;
    if (show) {
        beginInsertColumns({}, position, position);
        m_settings.m_columns[static_cast<size_t>(m)].visible = true;
        RebuildDisplayColumns();
        endInsertColumns();
    } else {
        beginRemoveColumns({}, position, position);
        m_settings.m_columns[static_cast<size_t>(m)].visible = false;
        RebuildDisplayColumns();
        endRemoveColumns();
    }
    OnShowColumn(m, position, show);
    return true;
}

void CAltExtListModel::ShowColumns(int from, int to, bool show) {
    // `to` itself is not included; indexes outside the columns are passed over by ShowColumn.
    for (int i = from; i < to; ++i) ShowColumn(i, show);
}

std::string CAltExtListModel::GetVisibleColumnTitle(int n) const {
    const int m = ModelColumnOfDisplay(n);
    return m < 0 ? std::string() : GetColumn(m).title;
}

bool CAltExtListModel::SetColumnText(int m, const std::string& title) {
    if (m < 0 || m >= GetColumnCount()) return false;
    m_settings.m_columns[static_cast<size_t>(m)].title = title;
    const int d = DisplayColumnOfModel(m);
    if (d >= 0) Q_EMIT headerDataChanged(Qt::Horizontal, d, d);
    return true;
}

// Does not ask IsFitToWindow itself; the caller decides whether a fit is due. Base widths stay
// untouched, so a stretched column can shrink again.
void CAltExtListModel::FitColumnsToWidth(int clientWidth) {
    const std::vector<int> widths = FitColumnWidths(m_settings.m_columns, clientWidth);
    for (size_t i = 0; i < widths.size(); ++i) m_settings.m_columns[i].width = widths[i];
    Q_EMIT columnWidthsChanged();
}

void CAltExtListModel::ColumnResizedByUser(int display, int width) {
    const int m = ModelColumnOfDisplay(display);
    if (m < 0) return;
    // Switches IsFitToWindow off while the stored fit flag keeps its value.
    m_userResized = true;
    ListColumnInfo& c = m_settings.m_columns[static_cast<size_t>(m)];
    c.width = std::max(width, kMinColumnWidth);
    c.baseWidth = c.width;
    // Fixes the other visible columns as well as the dragged one; hidden columns keep their flag.
    for (ListColumnInfo& col : m_settings.m_columns) {
        if (col.visible) col.fixedWidth = true;
    }
}

void CAltExtListModel::WidenColumnTo(int m, int width) {
    if (m < 0 || m >= GetColumnCount()) return;
    ListColumnInfo& c = m_settings.m_columns[static_cast<size_t>(m)];
    // The user's widths (dragged now, or fixed by a drag before and read
    // from the saved layout) are not the model's to change; a column that
    // follows the fit is the fit's.
    if (c.fixedWidth && HasUserWidths()) return;
    // Both values only grow: width 80 and base 60 raised to 70 become 80 and 70. No signal is
    // sent, so the caller has to bring the new width to the view.
    c.width = std::max(c.width, width);
    c.baseWidth = std::max(c.baseWidth, width);
}

bool CAltExtListModel::SaveColumnSettings(const std::string& section, const std::string& name) {
    // While the fit is on, a column without fixed width is stored with its
    // base width, not the width the window's size gave it: the next start
    // fits the same columns to its own window.
    if (!IsFitToWindow()) return m_settings.Save(section, name);
    // Works on a copy, so the widths on screen stay. A column of base 100 stretched to 240 is
    // stored as 100.
    CListColumnSettings stored = m_settings;
    for (ListColumnInfo& c : stored.m_columns)
        if (!c.fixedWidth) c.width = std::max(c.baseWidth, kMinColumnWidth);
    return stored.Save(section, name);
}

// After a failure the views have no columns, but the rows are kept; columns added with AddColumn
// resize their cells again.
bool CAltExtListModel::LoadColumnSettings(const std::string& section, const std::string& name, int knownColumns) {
    beginResetModel();
    m_settings.m_columns.clear();
    m_display.clear();
    const bool ok = m_settings.Load(section, name, knownColumns);
    if (ok) {
        for (Row& r : m_rows) r.cells.resize(m_settings.m_columns.size());
        m_layoutLoaded = true;  // before the views apply the widths
    }
    endResetModel();
    if (!ok) return false;
    // Comes before ApplyColumnSettings, so the OnColumnsApplied hook already finds the groups of
    // the loaded layout.
    RebuildGroups();
    ApplyColumnSettings();
    return true;
}

int CAltExtListModel::InsertItem(const std::string& text, bool callbackText) {
    return InsertItemWithImage(text, -1, callbackText);
}

int CAltExtListModel::GetItemImage(int row) const {
    const Row* r = RowAt(row);
    return r ? r->image : -1;
}

bool CAltExtListModel::SetItemImage(int row, int image) {
    Row* r = RowAt(row);
    if (!r) return false;
    r->image = image;
    const int d = DisplayColumnOfModel(0);
    if (d >= 0) Q_EMIT dataChanged(index(row, d), index(row, d), {Qt::DecorationRole});
    return true;
}

void CAltExtListModel::SetImageList(std::vector<QIcon> images) {
    m_images = std::move(images);
    const int d = DisplayColumnOfModel(0);
    // An empty list has no last row to name in the signal, so it is left out.
    if (d >= 0 && GetItemCount() > 0) Q_EMIT dataChanged(index(0, d), index(GetItemCount() - 1, d), {Qt::DecorationRole});
}

int CAltExtListModel::InsertItemWithImage(const std::string& text, int image, bool callbackText) {
    return InsertItemAt(-1, text, image, callbackText);
}

int CAltExtListModel::InsertItemAt(int at, const std::string& text, int image, bool callbackText) {
    const int row = at < 0 || at > GetItemCount() ? GetItemCount() : at;
    beginInsertRows({}, row, row);
    Row r;
    // Taken before the insertion. Ids run without gaps from 0 to the count less one, so the count
    // is a free id: inserting at the top of three rows gives id 3 at row 0.
    r.id = GetItemCount();
    r.image = image;
    // At least one cell, so a row inserted before the first column exists can still hold its text.
    r.cells.resize(std::max<size_t>(1, m_settings.m_columns.size()));
    // Marks every cell of the row as a callback, not just the first; `text` is then ignored.
    for (Cell& c : r.cells) c.given = !callbackText;
    if (!callbackText) r.cells[0].text = text;
    m_rows.insert(m_rows.begin() + row, std::move(r));
    endInsertRows();
    return row;
}

bool CAltExtListModel::SetItemText(int row, int m, const std::string& text, bool callbackText) {
    Row* r = RowAt(row);
    if (!r || m < 0 || m >= GetColumnCount()) return false;
    Cell& c = r->cells[static_cast<size_t>(m)];
    // A callback cell shows empty until a sort by its column fetches the text.
    c.text = callbackText ? std::string() : text;
    c.given = !callbackText;
    const int d = DisplayColumnOfModel(m);
    if (d >= 0) Q_EMIT dataChanged(index(row, d), index(row, d), {Qt::DisplayRole});
    return true;
}

std::string CAltExtListModel::GetItemText(int row, int m) const {
    const Row* r = RowAt(row);
    // Checked against the row's own cells, as a row can hold one before there are columns.
    if (!r || m < 0 || m >= static_cast<int>(r->cells.size())) return {};
    return r->cells[static_cast<size_t>(m)].text;
}

quintptr CAltExtListModel::GetItemData(int row) const {
    const Row* r = RowAt(row);
    return r ? r->userData : 0;
}

bool CAltExtListModel::SetItemData(int row, quintptr data) {
    Row* r = RowAt(row);
    if (!r) return false;
    r->userData = data;
    return true;
}

int CAltExtListModel::GetItemId(int row) const {
    const Row* r = RowAt(row);
    return r ? r->id : -1;
}

// Searches from the top, so the cost grows with the rows. An id held by a caller is good only
// until a row with a lower id is deleted.
int CAltExtListModel::GetRowOfItemId(int id) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        if (m_rows[static_cast<size_t>(i)].id == id) return i;
    }
    return -1;
}

bool CAltExtListModel::DeleteItem(int row) {
    Row* r = RowAt(row);
    if (!r) return false;
    // Called while the row still exists, so derived lists can read it. The hook must not insert or
    // delete rows, as `r` is used afterwards.
    OnRowDeleting(row);
    const int id = r->id;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    // Closes the gap: of ids 0, 1, 2, deleting 1 leaves 0, 1. Without this the next insert would
    // take id 2 a second time.
    for (Row& other : m_rows) {
        if (other.id > id) --other.id;
    }
    endRemoveRows();
    return true;
}

bool CAltExtListModel::DeleteAllItems() {
    // The hooks run over the complete list, last row first, before anything is removed; the views
    // then get a single reset.
    for (int r = GetItemCount() - 1; r >= 0; --r) OnRowDeleting(r);
    beginResetModel();
    m_rows.clear();
    endResetModel();
    return true;
}

int CAltExtListModel::AddColumnGroup() {
    m_groups.push_back({});
    // From here on AddColumn puts each new column in the last group, until CloseColumnGroups.
    m_groupsOpen = true;
    return GetColumnGroupCount() - 1;
}

void CAltExtListModel::AddToGroup(int m, int group) {
    if (!m_groupsOpen) return;
    // -1 means the last group. A number that still fits no group adds one at the end, so the first
    // column finds group 0 even when none was made.
    if (group < 0) group = GetColumnGroupCount() - 1;
    if (group < 0 || group >= GetColumnGroupCount()) {
        group = GetColumnGroupCount();
        m_groups.push_back({});
    }
    m_groups[static_cast<size_t>(group)].columns.push_back(m);
    m_settings.m_columns[static_cast<size_t>(m)].group = group;
}

// Derives the groups from the group numbers kept in the columns. Names are not kept there, so
// SetColumnGroupName has to be called again after a load.
void CAltExtListModel::RebuildGroups() {
    m_groups.clear();
    m_currentGroup = -1;
    m_groupsOpen = true;
    for (int m = 0; m < GetColumnCount(); ++m) {
        const int g = GetColumn(m).group;
        // Groups are added up to number g, but no more than there are columns, so a damaged number
        // cannot create a huge list. With 5 columns, group 7 makes five groups and leaves the
        // column in none.
        if (g < 0) continue;
        while (GetColumnGroupCount() <= g && GetColumnGroupCount() < GetColumnCount()) m_groups.push_back({});
        if (g < GetColumnGroupCount()) m_groups[static_cast<size_t>(g)].columns.push_back(m);
    }
    // Columns added after a load join no group.
    m_groupsOpen = false;
}

bool CAltExtListModel::SetColumnGroupName(int id, const std::string& name) {
    if (id < 0 || id >= GetColumnGroupCount()) return false;
    m_groups[static_cast<size_t>(id)].name = name;
    return true;
}

void CAltExtListModel::SelectColumnGroup(int id, bool show) {
    if (id < 0 || id >= GetColumnGroupCount()) return;
    // Showing a group shows just the columns chosen for it and hides its others. Another group's
    // columns are not touched, so the caller hides the previous group itself.
    for (int m : m_groups[static_cast<size_t>(id)].columns) ShowColumn(m, show && GetColumn(m).shownInGroup);
    if (show)
        m_currentGroup = id;
    else if (m_currentGroup == id)
        m_currentGroup = -1;
    if (columnCount() > 0) Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

std::vector<std::string> CAltExtListModel::GetColumnGroupNames() const {
    std::vector<std::string> names;
    for (const Group& g : m_groups) names.push_back(g.name);
    return names;
}

std::vector<ChooserColumn> CAltExtListModel::ChooserColumns() const {
    std::vector<ChooserColumn> columns;
    for (const ListColumnInfo& c : m_settings.m_columns) {
        const bool grouped = c.group >= 0 && c.group < GetColumnGroupCount();
        // Whether a grouped column is visible depends on the selected group, so the chooser gets
        // the lasting choice in shownInGroup instead.
        columns.push_back({c.title, grouped ? c.group : -1, grouped ? c.shownInGroup : c.visible});
    }
    return columns;
}

void CAltExtListModel::ApplyChooserColumns(const std::vector<ChooserColumn>& columns, bool fitToWindow) {
    // Records are matched by position in model order; with fewer records than columns, the
    // remaining columns stay as they are.
    const int n = std::min(GetColumnCount(), static_cast<int>(columns.size()));
    for (int m = 0; m < n; ++m) {
        const ChooserColumn& chosen = columns[static_cast<size_t>(m)];
        ListColumnInfo& c = m_settings.m_columns[static_cast<size_t>(m)];
        const bool grouped = c.group >= 0 && c.group < GetColumnGroupCount();
        if (grouped) c.shownInGroup = chosen.shown;
        // With group 0 current, a column of group 1 only has its choice stored, and
        // SelectColumnGroup applies it later.
        if (!grouped || m_currentGroup < 0 || c.group == m_currentGroup) ShowColumn(m, chosen.shown);
    }
    m_settings.m_fitToWindow = fitToWindow;
    // IsFitToWindow stays false while this flag is set, so the fit could not take effect without
    // clearing it.
    if (fitToWindow) m_userResized = false;
    if (columnCount() > 0) Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

}  // namespace controls
