/*
 * Puts a cell-by-cell table on top of the alternating-row list by owning a standard item model and
 * passing calls on to it. Changes of items, double clicks and selection changes come back out as
 * the control's own signals. The sort indicator of the Qt header is mirrored to the flat header's
 * arrow, while the rows themselves are never reordered here.
 */
#include "console/controls/qt/alt_table_ctrl.h"

#include <QStandardItemModel>

#include "console/controls/qt/flat_header.h"

namespace controls {

CAltTableCtrl::CAltTableCtrl(int rows, int columns, QWidget* parent)
    : CAltListCtrl(parent), m_items(new QStandardItemModel(rows, columns, this)) {
    // Must come before the connection to selectionModel() below, because the view gets the
    // selection model for these items only when the model is set.
    setModel(m_items);
    FlatHeader()->SetNoSort(true);
    connect(m_items, &QStandardItemModel::itemChanged, this, &CAltTableCtrl::itemChanged);
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { Q_EMIT cellDoubleClicked(index.row(), index.column()); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &CAltTableCtrl::itemSelectionChanged);
    connect(FlatHeader(), &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        // Copies a changed indicator to the flat arrow, but not while the indicator is hidden.
        if (FlatHeader()->isSortIndicatorShown()) FlatHeader()->SetSortColumn(column, order == Qt::AscendingOrder);
    });
}

int CAltTableCtrl::rowCount() const {
    return m_items->rowCount();
}

int CAltTableCtrl::columnCount() const {
    return m_items->columnCount();
}

void CAltTableCtrl::setRowCount(int rows) {
    m_items->setRowCount(rows);
}

void CAltTableCtrl::setColumnCount(int columns) {
    m_items->setColumnCount(columns);
}

void CAltTableCtrl::setHorizontalHeaderLabels(const QStringList& labels) {
    m_items->setHorizontalHeaderLabels(labels);
}

QStandardItem* CAltTableCtrl::horizontalHeaderItem(int column) const {
    return m_items->horizontalHeaderItem(column);
}

// Null for a cell that has not been given an item yet, so callers check before reading its text.
QStandardItem* CAltTableCtrl::item(int row, int column) const {
    return m_items->item(row, column);
}

void CAltTableCtrl::setItem(int row, int column, QStandardItem* item) {
    m_items->setItem(row, column, item);
}

// -1 when there is no current cell, as for the column below.
int CAltTableCtrl::currentRow() const {
    return currentIndex().row();
}

int CAltTableCtrl::currentColumn() const {
    return currentIndex().column();
}

void CAltTableCtrl::setCurrentCell(int row, int column) {
    const QModelIndex index = m_items->index(row, column);
    // In row selection the Rows flag widens the selection to the whole row; NoUpdate is zero and
    // adds nothing to the flags.
    const auto rows = selectionBehavior() == SelectRows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | rows);
}

void CAltTableCtrl::editItem(QStandardItem* item) {
    // An item that was never placed, or belongs to another model, has no index in this view and is
    // ignored.
    if (item && item->model() == m_items) edit(item->index());
}

QRect CAltTableCtrl::visualItemRect(const QStandardItem* item) const {
    return item && item->model() == m_items ? visualRect(item->index()) : QRect();
}

void CAltTableCtrl::SetTitleSort(int column, Qt::SortOrder order) {
    FlatHeader()->SetNoSort(false);
    // Shown before the indicator is set, because the handler in the constructor ignores changes
    // while it is hidden.
    FlatHeader()->setSortIndicatorShown(true);
    FlatHeader()->setSortIndicator(column, order);
    // Set directly as well: Qt sends no signal when the column and order are the ones the header
    // already has, and the arrow would then stay unset.
    FlatHeader()->SetSortColumn(column, order == Qt::AscendingOrder);
}

}  // namespace controls
