// A report list that holds its own cells: the alternating rows and flat header
// of CAltListCtrl over a table of items, for the pages and dialogs that fill
// and edit their lists cell by cell (the lists that keep their layout through
// KeepColumnLayout rather than a column model). The calls follow those of a
// Qt item table, so a page reads its cells the same way whatever list shows them.
#pragma once

#include <QStandardItem>
#include <QStringList>

#include "console/controls/qt/alt_list_view.h"

class QStandardItemModel;

namespace controls {

class CAltTableCtrl : public CAltListCtrl {
    Q_OBJECT
public:
    explicit CAltTableCtrl(int rows = 0, int columns = 0, QWidget* parent = nullptr);

    QStandardItemModel* Items() const { return m_items; }

    int rowCount() const;
    int columnCount() const;
    void setRowCount(int rows);
    void setColumnCount(int columns);
    void setHorizontalHeaderLabels(const QStringList& labels);
    QStandardItem* horizontalHeaderItem(int column) const;
    QStandardItem* item(int row, int column) const;
    // Takes the item (the one there before goes).
    void setItem(int row, int column, QStandardItem* item);
    int currentRow() const;
    int currentColumn() const;
    void setCurrentCell(int row, int column);
    void editItem(QStandardItem* item);
    QRect visualItemRect(const QStandardItem* item) const;

    // Sorting by title clicks: the header keeps the sort column (its indicator,
    // which the saved layout keeps) and shows it as the flat header's arrow;
    // the owner orders the rows on sortIndicatorChanged. Off by default: a
    // click on a title then does nothing.
    void SetTitleSort(int column, Qt::SortOrder order);

Q_SIGNALS:
    void itemChanged(QStandardItem* item);
    void cellDoubleClicked(int row, int column);
    void itemSelectionChanged();

private:
    QStandardItemModel* m_items;
};

}  // namespace controls
