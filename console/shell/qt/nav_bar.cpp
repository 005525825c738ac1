/*
 * Shows a caption above a vertical list of icons and passes clicks on to its owner through two
 * callbacks. Items are added first, without text, and captioned afterwards by index, which follows
 * the order of adding. A click that isLeaveRefused does not stop reaches onItemClicked, but
 * m_highlight moves only through SetHighlightItem, so it is for the owner to call that.
 */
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
    m_caption = new QLabel(this);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setMinimumHeight(24);
    m_caption->setStyleSheet(
        "QLabel { background: palette(button); border: 1px solid palette(mid); font-weight: bold; }");
    m_list = new QListWidget(this);
    m_list->setViewMode(QListView::IconMode);
    m_list->setFlow(QListView::TopToBottom);
    m_list->setWrapping(false);
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setIconSize(QSize(32, 32));
    m_list->setGridSize(QSize(112, 64));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSpacing(2);
    m_list->setWordWrap(true);
    m_list->setStyleSheet("QListWidget { background: palette(dark); color: palette(bright-text); }");
    layout->addWidget(m_caption);
    layout->addWidget(m_list, 1);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int index = m_list->row(item);
        // The list has already moved its own selection when the click arrives, while m_highlight
        // still holds the old row. With 2 highlighted and 5 clicked, a refusal puts row 2 back and
        // onItemClicked is not called; clicking 2 again skips the question but still reports 2.
        if (index != m_highlight && isLeaveRefused && isLeaveRefused()) {
            SetHighlightItem(m_highlight);  // keep the page that refused
            return;
        }
        if (onItemClicked) onItemClicked(index);
    });
}

void CGfxOutBarCtrl::AddItem(const QIcon& icon) {
    // Constructing the item with m_list as its parent appends it and makes the list its owner.
    auto* item = new QListWidgetItem(icon, QString(), m_list);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

int CGfxOutBarCtrl::ItemCount() const {
    return m_list->count();
}

std::string CGfxOutBarCtrl::GetItemText(int index) const {
    QListWidgetItem* item = m_list->item(index);
    return item ? item->text().toStdString() : std::string();
}

void CGfxOutBarCtrl::SetFolderCaption(int folder, const std::string& text) {
    if (folder == 0) m_caption->setText(QString::fromStdString(text));
}

void CGfxOutBarCtrl::SetItemCaption(int index, const std::string& text) {
    if (QListWidgetItem* item = m_list->item(index)) item->setText(QString::fromStdString(text));
}

void CGfxOutBarCtrl::SetHighlightItem(int index) {
    const QSignalBlocker block(m_list);
    m_highlight = index;
    if (index < 0 || index >= m_list->count()) m_list->clearSelection();
    m_list->setCurrentRow(index);
    if (index < 0) m_list->setCurrentItem(nullptr);
}

}  // namespace radurad
