/*
 * Draws check images in the cells after the first column and toggles them on a left click. The
 * check state lives only in the model's text: the delegate works out the image from it at each
 * paint, and a click writes the changed text back through setData. Painting, text display and
 * clicks all test for an empty image list, so without images the cells act as in the base tree.
 */
#include "console/controls/qt/check_column_tree.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "console/controls/models/check_cells.h"

namespace controls {

namespace {

// Draws a further column's check-cell image after the cell's background.
class CCheckCellDelegate : public QStyledItemDelegate {
public:
    CCheckCellDelegate(const CCheckColumnTreeCtrl* tree, QObject* parent) : QStyledItemDelegate(parent), m_tree(tree) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const std::optional<int> image =
            index.column() > 0 ? CheckCellImage(index.data().toString().toStdString()) : std::nullopt;
        const std::vector<QPixmap>& images = m_tree->ImageList();
        if (!image || images.empty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The style still draws the background and selection, but without the raw "%%N" text under
        // the image.
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : nullptr;
        if (style) style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        // A number past the end of the list leaves the cell blank: with three images, 3 is already
        // out of range.
        if (*image >= static_cast<int>(images.size())) return;
        const QRect box = CheckCellBox(option.rect);
        painter->save();
        // Cuts off a pixmap larger than the box; restore() lifts the clip before the next cell.
        painter->setClipRect(box);
        painter->fillRect(box, Qt::white);
        painter->drawPixmap(box.topLeft(), images[static_cast<size_t>(*image)]);
        painter->restore();
    }

private:
    const CCheckColumnTreeCtrl* m_tree;
};

}  // namespace

CCheckColumnTreeCtrl::CCheckColumnTreeCtrl(QWidget* parent) : COwnerDrawTreeCtrl(parent) {
    SetColourScheme(true);
    setItemDelegate(new CCheckCellDelegate(this, this));
}

void CCheckColumnTreeCtrl::SetImageList(std::vector<QPixmap> images) {
    m_images = std::move(images);
    viewport()->update();
}

// Must agree with the delegate's choice between text and image.
bool CCheckColumnTreeCtrl::ShowsText(const QModelIndex& cell) const {
    if (!cell.isValid()) return false;
    return cell.column() == 0 || m_images.empty() || !CheckCellImage(cell.data().toString().toStdString());
}

void CCheckColumnTreeCtrl::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    const QModelIndex cell = indexAt(pos);
    // Hit-tests the same CheckCellBox that painting uses, so the clickable area is the drawn one.
    if (e->button() == Qt::LeftButton && !m_images.empty() && cell.isValid() && cell.column() > 0 && model() &&
        CheckCellBox(visualRect(cell)).contains(pos)) {
        if (const std::optional<std::string> toggled = ToggledCheckCell(cell.data().toString().toStdString()))
            model()->setData(cell, QString::fromStdString(*toggled));
    }
    COwnerDrawTreeCtrl::mouseReleaseEvent(e);
}

}  // namespace controls
