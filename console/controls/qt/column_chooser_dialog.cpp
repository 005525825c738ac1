#include "console/controls/qt/column_chooser_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "console/text/qt/qt_translate.h"

namespace controls {

namespace {

constexpr int kDataRole = Qt::UserRole + 1;

QColor FromColourRef(uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QTreeWidgetItem* MakeItem(const ChooserNode& node) {
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(node.text)});
    item->setData(0, kDataRole, node.data);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, node.checked ? Qt::Checked : Qt::Unchecked);
    item->setBackground(0, FromColourRef(ChooserRowColour(node, !node.children.empty())));
    if (node.bold) {
        QFont f = item->font(0);
        f.setBold(true);
        item->setFont(0, f);
    }
    for (const ChooserNode& child : node.children) item->addChild(MakeItem(child));
    return item;
}

ChooserNode ReadItem(const QTreeWidgetItem* item) {
    ChooserNode node;
    node.data = item->data(0, kDataRole).toInt();
    node.checked = item->checkState(0) == Qt::Checked;
    for (int i = 0; i < item->childCount(); ++i) node.children.push_back(ReadItem(item->child(i)));
    return node;
}

}  // namespace

CustomizeColumnsDialog::CustomizeColumnsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_CUSTOMIZE_COLUMNS");
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_fitBox = new QCheckBox(this);
    text::SetControlId(m_tree, kIdTreeColumns);
    text::SetControlId(m_fitBox, kIdCheckAutoResize);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CustomizeColumnsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CustomizeColumnsDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addWidget(m_fitBox);
    layout->addWidget(buttons);
    text::TranslateDialogResource(this, "IDD_CUSTOMIZE_COLUMNS");
}

void CustomizeColumnsDialog::SetColumns(const std::vector<ChooserColumn>& columns,
                                        const std::vector<std::string>& groups, bool fit) {
    m_columns = columns;
    m_groups = groups;
    m_fit = fit;
    m_tree->clear();
    for (const ChooserNode& node : BuildChooserTree(m_columns, m_groups)) m_tree->addTopLevelItem(MakeItem(node));
    m_tree->expandAll();
    if (m_tree->topLevelItemCount() > 0) m_tree->setCurrentItem(m_tree->topLevelItem(0));
    m_fitBox->setChecked(fit);
}

void CustomizeColumnsDialog::accept() {
    std::vector<ChooserNode> tree;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) tree.push_back(ReadItem(m_tree->topLevelItem(i)));
    ApplyChooserChecks(tree, m_columns);
    m_fit = m_fitBox->isChecked();
    QDialog::accept();
}

}  // namespace controls
