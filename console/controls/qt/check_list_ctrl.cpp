/*
 * A list whose rows carry a check image and a colour, both stored in the model's rows and turned
 * into icon, text colour and background when the view asks for data. Mouse and keyboard input
 * follow one path: Rows takes a snapshot of checks, selection and colours, a rule function changes
 * that copy, and ApplyRows writes back the differences and signals each changed row. The snapshot
 * must be taken before the base class handles the event, since that can change the selection.
 */
#include "console/controls/qt/check_list_ctrl.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <array>

namespace controls {

namespace {
// Red is in the lowest byte, the reverse of QRgb: 0xFF8000 gives red 0, green 128, blue 255. The
// top byte is ignored.
QColor FromColourRef(uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
constexpr QRgb kGreyText = 0x808080;
}  // namespace

QVariant CCheckListModel::data(const QModelIndex& index, int role) const {
    const Row* row = index.isValid() ? RowAt(index.row()) : nullptr;
    if (!row) return CAltExtListModel::data(index, role);
    // The model knows nothing of the selection, so it passes false here.
    const RowLook look = LookOf(CheckRow{GetCheck(index.row()), false, static_cast<uint32_t>(row->userData)});
    switch (role) {
        case Qt::DecorationRole:
            if (index.column() == 0) return CCheckListCtrl::StateImage(GetCheck(index.row()));
            break;
        case Qt::ForegroundRole:
            if (look.greyText) return QColor::fromRgb(kGreyText);
            break;
        case Qt::BackgroundRole:
            if (look.ownBackground) return FromColourRef(look.background);
            break;
        default:
            break;
    }
    return CAltExtListModel::data(index, role);
}

// A row without a CheckExtra counts as unchecked, so new rows need no setup; only a missing row
// gives kCheckNone.
int CCheckListModel::GetCheck(int row) const {
    const Row* r = RowAt(row);
    if (!r) return kCheckNone;
    const auto* extra = dynamic_cast<const CheckExtra*>(r->extra.get());
    return extra ? extra->image : kUnchecked;
}

// Returns false only for a missing row or an image out of range. Setting the image a row already
// has succeeds without a repaint.
bool CCheckListModel::SetCheck(int row, int image) {
    Row* r = RowAt(row);
    if (!r || image < kUnchecked || image > kFixedChecked) return false;
    // The cast gives null for no extra and for one of another type; in both cases a new CheckExtra
    // takes its place.
    auto* extra = dynamic_cast<CheckExtra*>(r->extra.get());
    if (!extra) {
        r->extra = std::make_unique<CheckExtra>();
        extra = static_cast<CheckExtra*>(r->extra.get());
    }
    if (extra->image == image) return true;
    extra->image = image;
    RepaintRow(row);
    return true;
}

// The colour occupies the row's item data, so that value can't hold anything else in this list.
bool CCheckListModel::SetRowColor(int row, uint32_t colour, bool redraw) {
    if (!SetItemData(row, colour)) return false;
    if (redraw) RepaintRow(row);
    return true;
}

uint32_t CCheckListModel::GetRowColor(int row) const {
    return static_cast<uint32_t>(GetItemData(row));
}

// Without columns there is no valid index to report, hence the test.
void CCheckListModel::RepaintRow(int row) {
    if (columnCount() > 0) Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

CCheckListCtrl::CCheckListCtrl(QWidget* parent) : CAltExtListCtrl(parent), m_checks(new CCheckListModel(this)) {
    setIconSize(QSize(16, 16));
    setSelectionMode(ExtendedSelection);
    setEditTriggers(NoEditTriggers);
    setModel(m_checks);
}

void CCheckListCtrl::AddColumn(const std::string& title, int width) {
    m_checks->AddColumn(title, width);
    m_checks->ApplyColumnSettings();
    ApplyColumnWidths();
}

QPixmap CCheckListCtrl::StateImage(int image) {
    // Drawn once on the first call and then shared. The array is indexed by the image value
    // itself, so a further state needs a larger array.
    static const std::array<QPixmap, 5> images = [] {
        std::array<QPixmap, 5> out;
        for (int i = kUnchecked; i <= kFixedChecked; ++i) {
            QPixmap pixmap(16, 16);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            const QColor ink = IsFixed(i) ? QColor::fromRgb(kGreyText) : QColor(0, 0, 0);
            p.setPen(ink);
            p.setBrush(Qt::white);
            // The one-pixel outline covers pixels 2 to 13, which leaves a two-pixel margin all
            // round in the 16-pixel image.
            p.drawRect(2, 2, 11, 11);
            if (i == kChecked || i == kFixedChecked) {
                p.setPen(QPen(ink, 2));
                p.drawLine(4, 8, 6, 11);
                p.drawLine(6, 11, 11, 4);
            }
            out[static_cast<size_t>(i)] = pixmap;
        }
        return out;
    }();
    return image >= kUnchecked && image <= kFixedChecked ? images[static_cast<size_t>(image)] : QPixmap();
}

int CCheckListCtrl::InsertRow(const QStringList& texts) {
    const int row = m_checks->InsertItem(texts.isEmpty() ? std::string() : FromDisplayText(texts[0]));
    // Texts beyond the last column are dropped: with three columns, five texts fill columns 0 to
    // 2.
    for (int m = 1; m < texts.size() && m < m_checks->GetColumnCount(); ++m)
        m_checks->SetItemText(row, m, FromDisplayText(texts[m]));
    return row;
}

// Asks the style where it puts the icon, given the same size, icon and text as the cell, so that
// hit tests match the drawing. The result is in viewport coordinates, like mouse positions; a bad
// row gives a null rectangle, which contains no point.
QRect CCheckListCtrl::StateIconRect(int row) const {
    if (row < 0 || row >= RowCount() || m_checks->columnCount() == 0) return QRect();
    const QModelIndex index = m_checks->index(row, 0);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.index = index;
    option.features |= QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
    option.decorationSize = iconSize();
    option.icon = QIcon(StateImage(GetCheck(row)));
    option.text = index.data().toString();
    return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
}

std::vector<CheckRow> CCheckListCtrl::Rows() const {
    std::vector<CheckRow> rows;
    for (int i = 0; i < RowCount(); ++i)
        rows.push_back(CheckRow{GetCheck(i), selectionModel()->isRowSelected(i, QModelIndex()), GetRowColor(i)});
    return rows;
}

void CCheckListCtrl::ApplyRows(const std::vector<CheckRow>& rows) {
    for (int i = 0; i < RowCount() && i < static_cast<int>(rows.size()); ++i) {
        if (GetCheck(i) == rows[static_cast<size_t>(i)].image) continue;
        SetCheck(i, rows[static_cast<size_t>(i)].image);
        // Sent after the new image is stored, so a slot that calls GetCheck sees the new state.
        Q_EMIT checkChanged(i);
    }
}

void CCheckListCtrl::mousePressEvent(QMouseEvent* event) {
    // A click on a row's box; the rows selected at the click follow it.
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        const QModelIndex index = indexAt(pos);
        if (index.isValid() && StateIconRect(index.row()).contains(pos)) {
            // Done before the base handler, which may reduce the selection to the clicked row:
            // with rows 2 to 4 selected, a click on row 3's box must still see all three.
            std::vector<CheckRow> rows = Rows();
            ClickStateIcon(rows, index.row());
            ApplyRows(rows);
        }
    }
    CAltExtListCtrl::mousePressEvent(event);
}

void CCheckListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only the label or icon of the first column toggles: not the box (its
    // press toggled already) and not a sub-item.
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // Qt delivers the second press of a double-click here instead of to mousePressEvent.
    if (event->button() == Qt::LeftButton && index.isValid() && index.column() == 0 &&
        !StateIconRect(index.row()).contains(pos)) {
        std::vector<CheckRow> rows = Rows();
        DoubleClickLabel(rows, index.row());
        ApplyRows(rows);
    }
    CAltExtListCtrl::mouseDoubleClickEvent(event);
}

void CCheckListCtrl::keyPressEvent(QKeyEvent* event) {
    // Space works as a click on the current row's box, so the boxes can be
    // set without a mouse.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
        std::vector<CheckRow> rows = Rows();
        ClickStateIcon(rows, currentIndex().row());
        ApplyRows(rows);
        // Keeps Space from the base class, which could otherwise change the selection as well.
        // With a modifier held, the key still goes there.
        return;
    }
    CAltExtListCtrl::keyPressEvent(event);
}

}  // namespace controls
