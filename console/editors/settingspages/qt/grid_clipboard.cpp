/*
 * Moves cells between a grid's selection and the system clipboard, translating shown rows into the
 * edits' rows on the way. Both directions skip hidden columns and follow the header's visual
 * order, so the text matches the screen even after columns were dragged. The edits object builds
 * and takes the text; these functions only tell it which cells are meant.
 */
#include "console/editors/settingspages/qt/grid_clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <algorithm>
#include <set>
#include <vector>

#include "console/controls/qt/alt_table_ctrl.h"

namespace settingspages {

void CopyGridCells(controls::CAltTableCtrl* grid, GridEdits& edits, const ShownRowMap& rowOf) {
    std::set<int> shownRows, columns;
    // The sets turn a scattered selection into a full block: cells (0,1) and (2,3) copy rows 0 and
    // 2 with columns 1 and 3.
    for (const QModelIndex& index : grid->selectionModel()->selectedIndexes())
        if (!grid->isColumnHidden(index.column())) {
            shownRows.insert(index.row());
            columns.insert(index.column());
        }
    if (shownRows.empty() && grid->currentRow() >= 0) {
        shownRows.insert(grid->currentRow());
        columns.insert(grid->currentColumn());
    }
    if (shownRows.empty()) return;
    std::vector<int> rows;
    for (int r : shownRows) rows.push_back(rowOf(r));
    std::vector<int> ordered(columns.begin(), columns.end());
    QHeaderView* header = grid->horizontalHeader();
    std::sort(ordered.begin(), ordered.end(),
              [header](int a, int b) { return header->visualIndex(a) < header->visualIndex(b); });
    QApplication::clipboard()->setText(QString::fromStdString(edits.Copy(rows, ordered)));
}

std::string PasteGridCells(controls::CAltTableCtrl* grid, GridEdits& edits, const ShownRowMap& rowOf) {
    const int row = grid->currentRow();
    const int column = grid->currentColumn();
    if (row < 0 || column < 0) return {};
    std::vector<int> rows, columns;
    for (int r = row; r < grid->rowCount(); ++r) rows.push_back(rowOf(r));
    QHeaderView* header = grid->horizontalHeader();
    // Counts in visual positions, so the targets are the columns to the right of the current one
    // as displayed.
    for (int v = header->visualIndex(column); v >= 0 && v < header->count(); ++v)
        if (!grid->isColumnHidden(header->logicalIndex(v))) columns.push_back(header->logicalIndex(v));
    std::vector<GridEdits::Cell> fill;
    for (const QModelIndex& index : grid->selectionModel()->selectedIndexes())
        if (!grid->isColumnHidden(index.column())) fill.emplace_back(rowOf(index.row()), index.column());
    std::sort(fill.begin(), fill.end());
    return edits.Paste(QApplication::clipboard()->text().toStdString(), rows, columns, fill);
}

}  // namespace settingspages
