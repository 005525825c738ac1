#include "console/controls/qt/check_list_ctrl.h"

#include <QMouseEvent>
#include <QPainter>

namespace controls {

namespace {
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kColourRole = Qt::UserRole + 2;

QColor FromColourRef(uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
}  // namespace

CheckListCtrl::CheckListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setIconSize(QSize(16, 16));
    setUniformRowHeights(true);
}

QPixmap CheckListCtrl::StateImage(int image) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor ink = IsFixed(image) ? QColor(128, 128, 128) : QColor(0, 0, 0);
    p.setPen(ink);
    p.setBrush(Qt::white);
    p.drawRect(2, 2, 11, 11);
    if (image == kChecked || image == kFixedChecked) {
        p.setPen(QPen(ink, 2));
        p.drawLine(4, 8, 6, 11);
        p.drawLine(6, 11, 11, 4);
    }
    return pixmap;
}

int CheckListCtrl::InsertRow(const QStringList& texts) {
    auto* item = new QTreeWidgetItem(texts);
    item->setData(0, kImageRole, kUnchecked);
    item->setData(0, kColourRole, 0u);
    addTopLevelItem(item);
    Refresh(item);
    return indexOfTopLevelItem(item);
}

int CheckListCtrl::GetCheck(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->data(0, kImageRole).toInt() : kCheckNone;
}

void CheckListCtrl::SetCheck(int row, int image) {
    if (QTreeWidgetItem* item = topLevelItem(row)) {
        item->setData(0, kImageRole, image);
        Refresh(item);
    }
}

bool CheckListCtrl::SetRowColor(int row, uint32_t colour, bool redraw) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item) return false;
    item->setData(0, kColourRole, colour);
    if (redraw) Refresh(item);
    return true;
}

uint32_t CheckListCtrl::GetRowColor(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->data(0, kColourRole).toUInt() : 0;
}

void CheckListCtrl::Refresh(QTreeWidgetItem* item) {
    CheckRow row;
    row.image = item->data(0, kImageRole).toInt();
    row.colour = item->data(0, kColourRole).toUInt();
    item->setIcon(0, QIcon(StateImage(row.image)));
    const RowLook look = LookOf(row);
    for (int c = 0; c < columnCount(); ++c) {
        item->setForeground(c, look.greyText ? QBrush(QColor(128, 128, 128)) : QBrush());
        item->setBackground(c, look.ownBackground ? QBrush(FromColourRef(look.background)) : QBrush());
    }
}

std::vector<CheckRow> CheckListCtrl::Rows() const {
    std::vector<CheckRow> rows;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = topLevelItem(i);
        rows.push_back(
            CheckRow{item->data(0, kImageRole).toInt(), item->isSelected(), item->data(0, kColourRole).toUInt()});
    }
    return rows;
}

void CheckListCtrl::ApplyRows(const std::vector<CheckRow>& rows) {
    for (int i = 0; i < topLevelItemCount() && i < int(rows.size()); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (item->data(0, kImageRole).toInt() == rows[size_t(i)].image) continue;
        item->setData(0, kImageRole, rows[size_t(i)].image);
        Refresh(item);
        Q_EMIT checkChanged(i);
    }
}

QRect CheckListCtrl::StateIconRect(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    if (!item) return QRect();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = indexFromItem(item, 0);
    option.rect = visualRect(index);
    option.features |= QStyleOptionViewItem::HasDecoration;
    option.decorationSize = iconSize();
    option.icon = item->icon(0);
    option.text = item->text(0);
    option.features |= QStyleOptionViewItem::HasDisplay;
    return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
}

void CheckListCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        if (QTreeWidgetItem* item = itemAt(pos)) {
            const int row = indexOfTopLevelItem(item);
            if (StateIconRect(row).contains(pos)) {
                std::vector<CheckRow> rows = Rows();
                ClickStateIcon(rows, row);
                ApplyRows(rows);
            }
        }
    }
    QTreeWidget::mousePressEvent(event);
}

void CheckListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    // Only the label or icon of the first column toggles: not the box (its press
    // toggled already) and not a sub-item.
    if (item && event->button() == Qt::LeftButton && columnAt(pos.x()) == 0 &&
        !StateIconRect(indexOfTopLevelItem(item)).contains(pos)) {
        std::vector<CheckRow> rows = Rows();
        DoubleClickLabel(rows, indexOfTopLevelItem(item));
        ApplyRows(rows);
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

}  // namespace controls
