#include "console/shell/qt/nav_bar.h"

#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace radurad {

CGfxOutBarCtrl::CGfxOutBarCtrl(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    caption_ = new QLabel(this);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setMinimumHeight(24);
    caption_->setStyleSheet(
        "QLabel { background: palette(button); border: 1px solid palette(mid); font-weight: bold; }");
    list_ = new QListWidget(this);
    list_->setViewMode(QListView::IconMode);
    list_->setFlow(QListView::TopToBottom);
    list_->setWrapping(false);
    list_->setMovement(QListView::Static);
    list_->setResizeMode(QListView::Adjust);
    list_->setIconSize(QSize(32, 32));
    list_->setGridSize(QSize(112, 64));
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSpacing(2);
    list_->setWordWrap(true);
    list_->setStyleSheet("QListWidget { background: palette(dark); color: palette(bright-text); }");
    layout->addWidget(caption_);
    layout->addWidget(list_, 1);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int index = list_->row(item);
        if (index != highlight_ && isLeaveRefused && isLeaveRefused()) {
            SetHighlightItem(highlight_);  // keep the page that refused
            return;
        }
        if (onItemClicked) onItemClicked(index);
    });
}

void CGfxOutBarCtrl::AddItem(const QIcon& icon) {
    auto* item = new QListWidgetItem(icon, QString(), list_);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

int CGfxOutBarCtrl::ItemCount() const {
    return list_->count();
}

std::string CGfxOutBarCtrl::GetItemText(int index) const {
    QListWidgetItem* item = list_->item(index);
    return item ? item->text().toStdString() : std::string();
}

void CGfxOutBarCtrl::SetFolderCaption(int folder, const std::string& text) {
    if (folder == 0) caption_->setText(QString::fromStdString(text));
}

void CGfxOutBarCtrl::SetItemCaption(int index, const std::string& text) {
    if (QListWidgetItem* item = list_->item(index)) item->setText(QString::fromStdString(text));
}

void CGfxOutBarCtrl::SetHighlightItem(int index) {
    const QSignalBlocker block(list_);
    highlight_ = index;
    if (index < 0 || index >= list_->count()) list_->clearSelection();
    list_->setCurrentRow(index);
    if (index < 0) list_->setCurrentItem(nullptr);
}

}  // namespace radurad
