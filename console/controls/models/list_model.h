// The data of the console's report lists: a column model with saved layouts,
// per-row cell stores that keep the texts of hidden columns, stable row ids that
// survive sorting, sorting by a column title with four comparison kinds, fitting
// the columns to a width and column groups. Qt views show it as a table whose
// columns are the visible model columns in model order.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/controls/models/column_chooser.h"
#include "console/controls/models/column_settings.h"

namespace controls {

// Unit and file texts are bytes in the unit's code page, Windows-1252 (texts
// that older versions stored as UTF-8 are still shown as such); Qt shows them.
QString ToDisplayText(const std::string& bytes);
// The code page's bytes of a text; a text with a character the code page
// lacks stays UTF-8, so nothing typed is lost where no check stands. What
// goes to the unit is checked with ToUnitBytes first.
std::string FromDisplayText(const QString& text);
// The bytes of a text in the unit's code page, one byte a character; nothing
// when a character has no byte there (the first such through `refused`).
std::optional<std::string> ToUnitBytes(const QString& text, QChar* refused = nullptr);
// The message that refuses such a character, naming it.
std::string UnitCharacterRefusal(QChar refused);

// Row colours of the console's lists: every odd row light blue.
inline constexpr unsigned kAltRowRgb = 0xECF7FF;  // RGB(236, 247, 255)
inline constexpr unsigned kEvenRowRgb = 0xFFFFFF;
inline constexpr unsigned kColumnLineRgb = 0xF0F0F0;

class CAltExtListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles {
        kSortArrowRole = Qt::UserRole + 100,  // header: 0 none, 1 ascending, 2 descending
        kModelColumnRole,                     // header: the model column of a display column
        kRowIdRole,                           // cells: the row's id
    };

    // What a derived list keeps per row beside the texts (the grid's cells).
    struct RowExtraBase {
        virtual ~RowExtraBase() = default;
    };

    explicit CAltExtListModel(QObject* parent = nullptr);
    ~CAltExtListModel() override;

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Columns (model indexes unless said otherwise).
    void AddColumn(const std::string& title, int width, int alignment = 0, bool visible = true,
                   int sortKind = kSortText, bool fixedWidth = false);
    int GetColumnCount() const { return static_cast<int>(m_settings.m_columns.size()); }
    const ListColumnInfo& GetColumn(int m) const { return m_settings.m_columns[static_cast<size_t>(m)]; }
    // Rebuilds the shown columns from the model and restores the sort arrow.
    bool ApplyColumnSettings();
    void SetSortColumn(const std::string& title, bool ascending);
    // The list position of the sort column, -1 for none.
    int GetSortColumn() const;
    bool IsSortAscending() const { return m_settings.m_sortAscending; }
    // A title sorts by that column (the same title again flips the direction);
    // null sorts again by the remembered column.
    void SortByColumn(const std::string* title);
    bool ShowColumn(int m, bool show);
    void ShowColumns(int from, int to, bool show);
    std::string GetVisibleColumnTitle(int n) const;
    bool SetColumnText(int m, const std::string& title);
    int ModelColumnOfDisplay(int display) const;
    int DisplayColumnOfModel(int m) const;
    // Widths: the fit spreads the width over the columns without fixed width
    // (apply false: the model's widths only, as for a window not shown yet).
    void FitColumnsToWidth(int clientWidth);
    void SetFitToWindow(bool on) { m_settings.m_fitToWindow = on; }
    bool IsFitToWindow() const { return m_settings.m_fitToWindow && !m_userResized; }
    // The user dragged a divider to `width` (never below the minimum): from then on
    // the visible columns keep their widths.
    void ColumnResizedByUser(int display, int width);
    // True once the widths are the user's: dragged, or read from a saved layout.
    bool HasUserWidths() const { return m_userResized || m_layoutLoaded; }
    // Raises a column's width (and its share in a fit) to at least `width`,
    // as the room its title needs. The user's widths (the fixed columns once
    // dragged or read from a saved layout) are not the model's to change.
    void WidenColumnTo(int m, int width);

    // Saved layouts (section "Settings", one value per list); while the fit is
    // on, a column without fixed width is saved with its base width. Load fails, leaving
    // the model empty, for a missing, damaged or foreign value and for a value with
    // more columns than knownColumns (-1: no limit).
    bool SaveColumnSettings(const std::string& section, const std::string& name);
    bool LoadColumnSettings(const std::string& section, const std::string& name, int knownColumns = -1);

    // Rows (appended; a row's id is its insertion order).
    int InsertItem(const std::string& text, bool callbackText = false);
    // The same, the row showing image `image` of the list's images in front of
    // its first column (none for -1 or an image the list does not hold).
    int InsertItemWithImage(const std::string& text, int image, bool callbackText = false);
    // The same at row `row` (the rows from there move down one); a row of
    // -1 or past the end appends. The new row's id is the row count before
    // it, so ids stay the rows' insertion order.
    int InsertItemAt(int row, const std::string& text, int image, bool callbackText = false);
    int GetItemImage(int row) const;
    bool SetItemImage(int row, int image);
    // The small images the rows show by index (the list's small image list).
    void SetImageList(std::vector<QIcon> images);
    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    bool SetItemText(int row, int m, const std::string& text, bool callbackText = false);
    std::string GetItemText(int row, int m) const;
    quintptr GetItemData(int row) const;
    bool SetItemData(int row, quintptr data);
    int GetItemId(int row) const;
    int GetRowOfItemId(int id) const;
    bool DeleteItem(int row);
    bool DeleteAllItems();

    // Column groups.
    int AddColumnGroup();
    void CloseColumnGroups() { m_groupsOpen = false; }
    bool SetColumnGroupName(int id, const std::string& name);
    int GetColumnGroupCount() const { return static_cast<int>(m_groups.size()); }
    int GetCurrentColumnGroup() const { return m_currentGroup; }
    void SelectColumnGroup(int id, bool show);
    std::vector<std::string> GetColumnGroupNames() const;

    // The column chooser's records (a grouped column is shown when its group
    // shows it), and its result: every column's shown state is kept, and the
    // columns of the current group (all of them when there is none, ungrouped
    // ones always) are shown or hidden in the list. The fit flag is taken
    // and, when set, the user's widths are forgotten.
    std::vector<ChooserColumn> ChooserColumns() const;
    void ApplyChooserColumns(const std::vector<ChooserColumn>& columns, bool fitToWindow);

    // The page answers the texts of cells inserted as callbacks (before a sort).
    std::function<std::string(int row, int m)> textRequest;
    // The current language's "not set" text (day-and-month sorting).
    std::string notSetText;

Q_SIGNALS:
    // Before rows are reordered (the parent's notice of a sort).
    void sortStarting(int listPosition, bool ascending);
    void columnWidthsChanged();

protected:
    // Hooks for derived lists.
    virtual bool OnShowColumn(int /*m*/, int /*position*/, bool /*show*/) { return true; }
    virtual void OnColumnsApplied() {}
    virtual void OnSorted(int /*position*/) {}
    virtual void OnColumnAdded(int /*m*/) {}
    virtual bool BeforeSort(int /*m*/) { return true; }
    virtual bool UseDefaultSort(int /*m*/, bool /*ascending*/) { return true; }
    // A row is about to go (derived lists free what they keep for it).
    virtual void OnRowDeleting(int /*row*/) {}
    // The rows were reordered: the row at index i before now sits at
    // newRowOf[i] (derived lists move what they keep by row index).
    virtual void OnRowsReordered(const std::vector<int>& /*newRowOf*/) {}

    struct Cell {
        std::string text;
        bool given = true;
    };
    struct Row {
        int id = 0;
        quintptr userData = 0;
        int image = -1;
        std::vector<Cell> cells;
        std::unique_ptr<RowExtraBase> extra;
    };
    Row* RowAt(int row) { return row >= 0 && row < GetItemCount() ? &m_rows[static_cast<size_t>(row)] : nullptr; }
    const Row* RowAt(int row) const {
        return row >= 0 && row < GetItemCount() ? &m_rows[static_cast<size_t>(row)] : nullptr;
    }
    // Reorders the rows by a comparison of two rows (a strict weak ordering);
    // the row ids stay with their rows.
    void ReorderRows(const std::function<bool(const Row&, const Row&)>& less);
    int SortModelColumn() const { return m_sortColumn; }
    void RebuildDisplayColumns();

    CListColumnSettings m_settings;
    std::vector<QIcon> m_images;
    std::vector<Row> m_rows;
    std::vector<int> m_display;  // display column -> model column

private:
    struct Group {
        std::string name;
        std::vector<int> columns;
    };
    void AddToGroup(int m, int group);
    void RebuildGroups();
    void FillMissingTexts(int m);

    int m_sortColumn = -1;
    bool m_userResized = false;
    bool m_layoutLoaded = false;
    std::vector<Group> m_groups;
    bool m_groupsOpen = false;
    int m_currentGroup = -1;
};

}  // namespace controls
