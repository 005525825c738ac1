/*
 * Draws the console's report lists and keeps their header in step with a column model. The base
 * list handles colours, column lines and row selection for whatever model it shows. The extended
 * list adds a two-way link: a dragged divider goes to the column model, and the model's signals
 * bring widths and the sort arrow back to the header. A flag breaks the loop that this would
 * otherwise form.
 */
#include "console/controls/qt/alt_list_view.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include "console/controls/models/list_model.h"
#include "console/controls/qt/flat_header.h"

namespace controls {

CAltListCtrl::CAltListCtrl(QWidget* parent) : QTableView(parent), m_header(new CFlatHeaderCtrl(this)) {
    setHorizontalHeader(m_header);
    verticalHeader()->hide();
    // Row height follows the font, with 4 pixels to spare.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setShowGrid(false);
    setSelectionBehavior(SelectRows);
    setWordWrap(false);
    m_header->setMinimumSectionSize(kMinColumnWidth);
    m_header->setStretchLastSection(false);
    QPalette pal = palette();
    pal.setColor(QPalette::AlternateBase, QColor::fromRgb(kAltRowRgb));
    pal.setColor(QPalette::Base, QColor::fromRgb(kEvenRowRgb));
    setPalette(pal);
    setAlternatingRowColors(true);
}

void CAltListCtrl::SetColumnLines(bool on) {
    // The grid sets this from its paint: an update for no change would
    // paint the view once more, for ever.
    if (m_columnLines == on) return;
    m_columnLines = on;
    viewport()->update();
}

void CAltListCtrl::SelectItem(int row, bool focus) {
    if (!model() || row < 0 || row >= model()->rowCount()) return;
    const QModelIndex i = model()->index(row, 0);
    // Adds the row to the selection; rows selected before stay selected. SetCurSel with
    // clearOthers is the way to a single selection.
    selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current row without touching the selection just made.
    if (focus) selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    scrollTo(i, EnsureVisible);
}

bool CAltListCtrl::SetCurSel(int row, bool clearOthers) {
    // Row -1 passes this test: it stands for no row, so without clearOthers the call changes
    // nothing and still returns true.
    if (!model() || row < -1 || row >= model()->rowCount()) return false;
    if (clearOthers) selectionModel()->clearSelection();
    if (row != -1) {
        const QModelIndex i = model()->index(row, 0);
        selectionModel()->setCurrentIndex(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        scrollTo(i, EnsureVisible);
    }
    return true;
}

void CAltListCtrl::ShowSortArrow(int column, bool ascending) {
    m_header->SetSortColumn(column, ascending);
}

QRect CAltListCtrl::GetCellRect(int row, int column) const {
    if (!model()) return {};
    return visualRect(model()->index(row, column));
}

void CAltListCtrl::paintEvent(QPaintEvent* e) {
    // The table paints first, so the lines lie on top of the cells and their backgrounds.
    QTableView::paintEvent(e);
    if (!m_columnLines || !model() || model()->rowCount() == 0 || model()->columnCount() == 0) return;
    QPainter p(viewport());
    p.setPen(QColor::fromRgb(kColumnLineRgb));
    // The lines run from the top of the first row to the bottom of the last one and do not
    // continue into the empty area below a short list.
    const QRect first = visualRect(model()->index(0, 0));
    const QRect last = visualRect(model()->index(model()->rowCount() - 1, 0));
    for (int c = 0; c < model()->columnCount(); ++c) {
        // The last pixel inside the column: one that starts at 0 and is 50 wide gets its line at
        // 49. The position is relative to the viewport, so it follows horizontal scrolling.
        const int x = columnViewportPosition(c) + columnWidth(c) - 1;
        p.drawLine(x, first.top(), x, last.bottom());
    }
}

CScrollAwareListCtrl::CScrollAwareListCtrl(QWidget* parent) : CAltListCtrl(parent) {
    // The event is taken by the scroll bar and goes no further.
    horizontalScrollBar()->setContextMenuPolicy(Qt::PreventContextMenu);
    verticalScrollBar()->setContextMenuPolicy(Qt::PreventContextMenu);
}

CAltExtListCtrl::CAltExtListCtrl(QWidget* parent) : CAltListCtrl(parent) {
    connect(FlatHeader(), &QHeaderView::sectionClicked, this, [this](int logical) { OnTitleClicked(logical); });
    connect(FlatHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Widths set by ApplyColumnWidths also arrive here and must not be taken for the user's.
        if (m_applying || !m_model) return;
        // Only a resize with the left button down over the header counts as a drag by the user.
        if (FlatHeader()->underMouse() && (QGuiApplication::mouseButtons() & Qt::LeftButton))
            m_model->ColumnResizedByUser(logical, size);
    });
}

void CAltExtListCtrl::setModel(QAbstractItemModel* model) {
    CAltListCtrl::setModel(model);
    // Null for a model of another kind: the list then works as a plain table, and the column
    // functions here do nothing or return false.
    m_model = qobject_cast<CAltExtListModel*>(model);
    if (!m_model) return;
    connect(m_model, &QAbstractItemModel::modelReset, this, &CAltExtListCtrl::ApplyColumnWidths);
    connect(m_model, &QAbstractItemModel::columnsInserted, this, &CAltExtListCtrl::ApplyColumnWidths);
    connect(m_model, &CAltExtListModel::columnWidthsChanged, this, &CAltExtListCtrl::ApplyColumnWidths);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &CAltExtListCtrl::SyncSortArrow);
    // The signals connected above report later changes; the columns the model already has are
    // applied here.
    ApplyColumnWidths();
}

void CAltExtListCtrl::ApplyColumnWidths() {
    if (!m_model) return;
    m_applying = true;
    // A column shows at least its whole title (a fit does not squeeze it
    // below that: the list scrolls instead); the widths the user set stay
    // as they are.
    for (int d = 0; d < m_model->columnCount(); ++d) {
        const int m = m_model->ModelColumnOfDisplay(d);
        // A shown column that has no model column behind it keeps its header width.
        if (m < 0) continue;
        // Must come before the width is read on the next line, so that the header gets the widened
        // value.
        m_model->WidenColumnTo(m, FlatHeader()->TitleWidth(d));
        setColumnWidth(d, m_model->GetColumn(m).width);
    }
    m_applying = false;
    SyncSortArrow();
}

void CAltExtListCtrl::SyncSortArrow() {
    if (m_model) ShowSortArrow(m_model->GetSortColumn(), m_model->IsSortAscending());
}

void CAltExtListCtrl::FitColumnsToWidth() {
    // Changes the model alone; the header follows when the model emits columnWidthsChanged.
    if (m_model && m_model->IsFitToWindow()) m_model->FitColumnsToWidth(viewport()->width());
}

void CAltExtListCtrl::resizeEvent(QResizeEvent* e) {
    CAltListCtrl::resizeEvent(e);
    FitColumnsToWidth();
}

// The swallowed event stays accepted, so it does not travel on to the parent widget either.
void CAltExtListCtrl::keyPressEvent(QKeyEvent* e) {
    // Ctrl+Q and Ctrl+F2 are swallowed while a list has the focus.
    if ((e->modifiers() & Qt::ControlModifier) && (e->key() == Qt::Key_Q || e->key() == Qt::Key_F2)) return;
    CAltListCtrl::keyPressEvent(e);
}

void CAltExtListCtrl::OnTitleClicked(int display) {
    if (!m_model) return;
    // The model sorts by column title, so the clicked display position is translated into one
    // first.
    const std::string title = m_model->GetVisibleColumnTitle(display);
    m_model->SortByColumn(&title);
    SyncSortArrow();
}

bool CAltExtListCtrl::SaveColumnSettings(const std::string& section, const std::string& name) {
    if (!m_model) return false;
    for (int d = 0; d < m_model->columnCount(); ++d) {
        const int m = m_model->ModelColumnOfDisplay(d);
        // While the list fits its columns, their widths come from the fit and are not handed over
        // as widths chosen by the user.
        if (m >= 0 && !m_model->IsFitToWindow()) m_model->ColumnResizedByUser(d, columnWidth(d));
    }
    return m_model->SaveColumnSettings(section, name);
}

bool CAltExtListCtrl::LoadColumnSettings(const std::string& section, const std::string& name, int knownColumns) {
    // When loading fails the header is left as it is.
    if (!m_model || !m_model->LoadColumnSettings(section, name, knownColumns)) return false;
    ApplyColumnWidths();
    return true;
}

}  // namespace controls
