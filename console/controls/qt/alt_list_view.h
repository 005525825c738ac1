// The report lists of the console: a table view with the flat header, light-blue
// odd rows, optional grey column lines, row selection helpers, and (for a list
// with a column model) sorting by title clicks, fitting the columns to the width
// until the user drags a divider, and saving and restoring the column layout.
#pragma once

#include <QTableView>

#include <string>

namespace controls {

class CFlatHeaderCtrl;
class CAltExtListModel;

class CAltListCtrl : public QTableView {
    Q_OBJECT
public:
    explicit CAltListCtrl(QWidget* parent = nullptr);

    CFlatHeaderCtrl* FlatHeader() const { return m_header; }
    void SetColumnLines(bool on);
    bool HasColumnLines() const { return m_columnLines; }
    void SetAlternateRows(bool on) { m_alternate = on; }
    // Selects (and with focus makes current) one row; nothing for a row out of range.
    void SelectItem(int row, bool focus);
    // Row -1 with clearOthers only clears; false for a row out of range.
    bool SetCurSel(int row, bool clearOthers);
    // Moves the sort arrow (column -1: none); rows are not reordered here.
    void ShowSortArrow(int column, bool ascending);
    QRect GetCellRect(int row, int column) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    CFlatHeaderCtrl* m_header;
    bool m_columnLines = false;
    bool m_alternate = true;
};

// A report list that ignores right clicks on its scroll bars: no context menu
// shows there (neither the scroll bar's own nor the window's); elsewhere a
// right click is passed on as usual.
class CScrollAwareListCtrl : public CAltListCtrl {
    Q_OBJECT
public:
    explicit CScrollAwareListCtrl(QWidget* parent = nullptr);
};

class CAltExtListCtrl : public CAltListCtrl {
    Q_OBJECT
public:
    explicit CAltExtListCtrl(QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) override;
    CAltExtListModel* ListModel() const { return m_model; }

    // Takes the widths from the header into the column model and stores the layout.
    bool SaveColumnSettings(const std::string& section, const std::string& name);
    // Reads a stored layout and shows it; false (nothing shown) for a missing,
    // damaged or foreign one.
    bool LoadColumnSettings(const std::string& section, const std::string& name, int knownColumns = -1);
    // Fits the columns to the view's width (while fitting is on).
    void FitColumnsToWidth();
    // The widths of the column model on the header.
    void ApplyColumnWidths();
    // Runs the column chooser over the list's columns and, on OK, shows the
    // chosen ones (and fits them when asked). Defined with the chooser dialog
    // (radurad_controls3_qt): only programs that link it can call it.
    bool ChooseColumns();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // A click on a column title (the grid clears its marks first).
    virtual void OnTitleClicked(int display);

private:
    void SyncSortArrow();
    CAltExtListModel* m_model = nullptr;
    bool m_applying = false;
};

}  // namespace controls
