/*
 * Builds one row for each entry of the BackupItemNodes table and uses the entry's index as the id
 * that links the row, m_items and the state. A click on a tick goes from itemChanged to the state,
 * then Refresh redraws every row from the state and changed is emitted. Refresh sets off
 * itemChanged itself, so m_refreshing keeps the handler out while it runs. A click on a value
 * emits valueActivated and leaves the new value to the connected slot.
 */
#include "console/backup/qt/backup_item_tree_widget.h"

#include "console/controls/qt/flat_header.h"
#include "console/text/text_lookup.h"

#include <QHeaderView>

#include <algorithm>

namespace radurad {

namespace {
QString ItemTreeText(const char* key) {
    return QString::fromStdString(text::GetTranslatedText(key));
}
}  // namespace

BackupItemTreeWidget::BackupItemTreeWidget(BackupItemTreeState& state, QWidget* parent)
    : QTreeWidget(parent), m_state(state) {
    setObjectName("BackupItems");
    setColumnCount(2);
    // The console's own header, as on every list.
    ::controls::UseFlatHeader(this);
    // The headings of every parameter tree of the console.
    setHeaderLabels({QString::fromStdString(text::GetSectionText("ParametersTree", "IDParameter")),
                     QString::fromStdString(text::GetSectionText("ParametersTree", "IDValue"))});
    setColumnWidth(0, 260);
    setColumnWidth(1, 155);
    header()->setStretchLastSection(true);
    const auto& nodes = BackupItemNodes();
    for (size_t n = 0; n < nodes.size(); ++n) {
        const BackupItemNode& node = nodes[n];
        // A parent must stand before its children in the table: its m_items entry is still null
        // until its own turn, and a child made under null would not appear in the tree.
        auto* item = node.parent < 0 ? new QTreeWidgetItem(this)
                                     : new QTreeWidgetItem(m_items[static_cast<size_t>(node.parent)]);
        item->setText(0, ItemTreeText(node.key));
        item->setData(0, Qt::UserRole, static_cast<int>(n));
        if (node.bold) {
            QFont f = item->font(0);
            f.setBold(true);
            item->setFont(0, f);
        }
        m_items[n] = item;
    }
    Refresh();
    // The width hint below measures laid out rows only, so the tree must be expanded first.
    expandAll();
    // The item names show whole: their column is as wide as the widest one.
    setColumnWidth(0, std::max(columnWidth(0), sizeHintForColumn(0)));
    // Connected after the rows are built, so that building them emits nothing.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (m_refreshing || column != 0) return;
        const int node = item->data(0, Qt::UserRole).toInt();
        const bool checked = item->checkState(0) == Qt::Checked;
        // itemChanged reports more than ticks, so the state is told only when the tick differs
        // from its own.
        if (checked != m_state.Checked(node)) m_state.UserSetChecked(node, checked);
        Refresh();
        Q_EMIT changed();
    });
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 1) ActivateValue(item->data(0, Qt::UserRole).toInt());
    });
}

void BackupItemTreeWidget::Refresh() {
    m_refreshing = true;
    for (int n = 0; n < backup_item::kCount; ++n) {
        QTreeWidgetItem* item = m_items[static_cast<size_t>(n)];
        Qt::ItemFlags flags = Qt::ItemIsSelectable;
        if (!m_state.Locked(n)) flags |= Qt::ItemIsUserCheckable;
        if (m_state.Enabled(n)) flags |= Qt::ItemIsEnabled;
        item->setFlags(flags);
        // Each item shows its own tick: an unticked parent saves nothing of
        // what is below it, however those items are ticked.
        item->setCheckState(0, m_state.Checked(n) ? Qt::Checked : Qt::Unchecked);
        if (BackupItemNodes()[static_cast<size_t>(n)].valued)
            item->setText(1, QString::fromStdString(m_state.Value(n)));
    }
    m_refreshing = false;
}

// Goes straight to the state; the guarded Refresh keeps the handler silent, so changed is emitted
// once.
void BackupItemTreeWidget::UserSetChecked(int node, bool checked) {
    m_state.UserSetChecked(node, checked);
    Refresh();
    Q_EMIT changed();
}

void BackupItemTreeWidget::ActivateValue(int node) {
    if (node < 0 || node >= backup_item::kCount || !BackupItemNodes()[static_cast<size_t>(node)].valued) return;
    if (!m_state.Enabled(node)) return;
    // Refresh comes after the signal so that a value set by a directly connected slot shows at
    // once.
    Q_EMIT valueActivated(node);
    Refresh();
}

}  // namespace radurad
