/*
 * Turns a list's columns into ticks the user can change and carries the result back to the list's
 * model. ChooseColumns copies the columns, group names and fit flag out of the model into the tree
 * dialog, runs it modally and hands the edited copy back after OK. Inside the dialog, ChooserNode
 * trees become tree items on the way in and are rebuilt from those items on the way out. The flat
 * dialog keeps its ticks in a model of its own instead. Both dialogs work on a copy, so SetColumns
 * comes before showing and Columns() holds the user's choice once accept has run.
 */
#include "console/controls/qt/column_chooser_dialog.h"

#include <QCheckBox>
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "console/controls/models/list_model.h"
#include "console/controls/qt/alt_list_view.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/text_lookup.h"

namespace controls {

namespace {

// Holds the node's data number on an item, so ReadItem can tell which node a tick belongs to
// without using its text.
constexpr int kDataRole = Qt::UserRole + 1;

// The lowest byte is red: 0x00FF8000 gives red 0, green 128, blue 255.
QColor FromColourRef(uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Builds the item and, by recursion, its whole subtree. The caller must give the returned item to
// a tree or a parent item, which then owns it.
QTreeWidgetItem* MakeItem(const ChooserNode& node) {
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(node.text)});
    item->setData(0, kDataRole, node.data);
    // No auto-tristate flag is set, so ticking a parent does not by itself tick its children.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, node.checked ? Qt::Checked : Qt::Unchecked);
    // The second argument is true for a node with children, which lets the colour differ between
    // parents and leaves.
    item->setBackground(0, FromColourRef(ChooserRowColour(node, !node.children.empty())));
    if (node.bold) {
        QFont f = item->font(0);
        f.setBold(true);
        item->setFont(0, f);
    }
    for (const ChooserNode& child : node.children) item->addChild(MakeItem(child));
    return item;
}

// OK, Cancel and Help (57670) of the template. Help asks for the dialog's
// help as F1 in it does: the key goes to the dialog, where the console's
// help key hears it and opens the dialog's topic.
QDialogButtonBox* MakeButtons(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    text::SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    text::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    help->setObjectName(QStringLiteral("help"));
    text::SetControlId(help, kIdHelp);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The event is sent synchronously, so it can live on the stack. The dialog stays open, as the
    // Help button triggers neither accept nor reject.
    QObject::connect(help, &QPushButton::clicked, dialog, [dialog] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(dialog, &press);
    });
    return buttons;
}

// The inverse of MakeItem for the data number, the tick and the child order. Text and bold are
// left at their defaults, so the result serves for reading ticks and not for display.
ChooserNode ReadItem(const QTreeWidgetItem* item) {
    ChooserNode node;
    node.data = item->data(0, kDataRole).toInt();
    node.checked = item->checkState(0) == Qt::Checked;
    for (int i = 0; i < item->childCount(); ++i) node.children.push_back(ReadItem(item->child(i)));
    return node;
}

}  // namespace

CCustomizeColumnsDlgEx::CCustomizeColumnsDlgEx(QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_CUSTOMIZE_COLUMNS");
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_fitBox = new QCheckBox(this);
    text::SetControlId(m_tree, kIdTreeColumns);
    text::SetControlId(m_fitBox, kIdCheckAutoResize);
    QDialogButtonBox* buttons = MakeButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addWidget(m_fitBox);
    layout->addWidget(buttons);
    // Comes last because the call gets just the dialog and a name: the controls and their ids must
    // be in place by then.
    text::TranslateDialogResource(this, "IDD_CUSTOMIZE_COLUMNS");
}

void CCustomizeColumnsDlgEx::SetColumns(const std::vector<ChooserColumn>& columns,
                                        const std::vector<std::string>& groups, bool fit) {
    m_columns = columns;
    m_groups = groups;
    m_fit = fit;
    // Deletes the items of an earlier call, so the dialog can be filled again.
    m_tree->clear();
    for (const ChooserNode& node : BuildChooserTree(m_columns, m_groups)) m_tree->addTopLevelItem(MakeItem(node));
    m_tree->expandAll();
    if (m_tree->topLevelItemCount() > 0) m_tree->setCurrentItem(m_tree->topLevelItem(0));
    m_fitBox->setChecked(fit);
}

// Results are stored before the base accept ends the modal loop. Cancel bypasses this, leaving
// m_columns and m_fit as SetColumns set them.
void CCustomizeColumnsDlgEx::accept() {
    std::vector<ChooserNode> tree;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) tree.push_back(ReadItem(m_tree->topLevelItem(i)));
    ApplyChooserChecks(tree, m_columns);
    m_fit = m_fitBox->isChecked();
    QDialog::accept();
}

// ---------------------------------------------------------------- the flat variant

namespace {

// The flat chooser's list: one column, a check box per row.
class ColumnCheckModel : public CAltExtListModel {
public:
    using CAltExtListModel::CAltExtListModel;
    // Runs parallel to the rows: checks[i] is the tick of row i. The accessors test the row
    // against its size, since the two can briefly differ in length while SetColumns refills them.
    std::vector<bool> checks;

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return CAltExtListModel::flags(index) | Qt::ItemIsUserCheckable;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::CheckStateRole && index.column() == 0 && index.row() < static_cast<int>(checks.size()))
            return checks[static_cast<size_t>(index.row())] ? Qt::Checked : Qt::Unchecked;
        return CAltExtListModel::data(index, role);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        // Edits for other roles are refused, so the titles cannot be changed through the view.
        if (role != Qt::CheckStateRole || index.row() >= static_cast<int>(checks.size())) return false;
        checks[static_cast<size_t>(index.row())] = value.toInt() == Qt::Checked;
        // Tells the view to repaint the box; without it the old tick could stay on screen.
        Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
};

}  // namespace

CCustomizeColumnsDlg::CCustomizeColumnsDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_CUSTOMIZE_COLUMNS");
    auto* list = new CAltListCtrl(this);
    m_list = list;
    m_model = new ColumnCheckModel(this);
    m_model->AddColumn(text::GetTranslatedText("IDMessageCustomizeColumnsDlgCpp00"), 100);
    m_model->ApplyColumnSettings();
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    text::SetControlId(m_list, kIdColumnList);
    QDialogButtonBox* buttons = MakeButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    text::TranslateDialogResource(this, "IDD_CUSTOMIZE_COLUMNS");
}

void CCustomizeColumnsDlg::SetColumns(const std::vector<ChooserColumn>& columns) {
    m_columns = columns;
    // The cast holds because the constructor creates no other model type; the member has the base
    // type since ColumnCheckModel is local to this source.
    auto* model = static_cast<ColumnCheckModel*>(m_model);
    model->DeleteAllItems();
    model->checks.clear();
    for (const ChooserColumn& c : m_columns) {
        // The tick goes in before its row, so a view that asks for the new row's data at once
        // finds it.
        model->checks.push_back(c.shown);
        model->InsertItem(c.title);
    }
    if (!m_columns.empty()) m_list->setCurrentIndex(m_model->index(0, 0));
}

void CCustomizeColumnsDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The one column fills the list less a vertical scroll bar and 2 pixels.
    const int bar = m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    // Done at show time, when the layout has given the list its real size. A 300 pixel viewport
    // with a 17 pixel bar gives 281; a very narrow one still gets 20.
    m_list->setColumnWidth(0, std::max(20, m_list->viewport()->width() - bar - 2));
}

void CCustomizeColumnsDlg::accept() {
    const auto* model = static_cast<ColumnCheckModel*>(m_model);
    // Ticks are matched to columns by position, so rows must keep the order of m_columns. The
    // shorter of the two lengths ends the loop.
    for (size_t i = 0; i < m_columns.size() && i < model->checks.size(); ++i) m_columns[i].shown = model->checks[i];
    QDialog::accept();
}

// ---------------------------------------------------------------- the list's operation

bool CAltExtListCtrl::ChooseColumns() {
    // Returns false without a model or on Cancel, with the model's columns unchanged; true means
    // the choice was applied.
    CAltExtListModel* model = ListModel();
    if (!model) return false;
    CCustomizeColumnsDlgEx dialog(this);
    dialog.SetColumns(model->ChooserColumns(), model->GetColumnGroupNames(), model->IsFitToWindow());
    if (dialog.exec() != QDialog::Accepted) return false;
    model->ApplyChooserColumns(dialog.Columns(), dialog.FitToWindow());
    if (dialog.FitToWindow()) FitColumnsToWidth();
    ApplyColumnWidths();
    return true;
}

}  // namespace controls
