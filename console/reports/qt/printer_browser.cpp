#include "console/reports/qt/printer_browser.h"

#include "console/common/shell_text.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reports {

namespace {

constexpr char kBrowseSection[] = "DIALOGS.IDD_BROWSE";

QString BrowserQ(const std::string& s) {
    return QString::fromStdString(s);
}

std::vector<std::string> SystemPrinters() {
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(name.toStdString());
    return names;
}

// Marks the printer items (the root item has no name).
constexpr int kNameRole = Qt::UserRole + 1;

}  // namespace

CBrowseForPrinter::CBrowseForPrinter(QWidget* parent, PrinterSource source)
    : QDialog(parent), m_source(source ? std::move(source) : SystemPrinters) {
    setObjectName("IDD_BROWSE");
    setWindowTitle(BrowserQ(radurad::TS(kBrowseSection, "CAPTION")));
    m_prompt = new QLabel(this);
    m_prompt->setWordWrap(true);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("1013");
    m_tree->setHeaderHidden(true);
    m_tree->setDragEnabled(false);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(BrowserQ(radurad::TS(kBrowseSection, "IDOK")));
    buttons->button(QDialogButtonBox::Cancel)->setText(BrowserQ(radurad::TS(kBrowseSection, "IDCANCEL")));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &CBrowseForPrinter::OnSelectionChanged);
    // The list is made again after a right-click: printers may have come or gone.
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint&) { FillTree(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_tree, 1);
    layout->addWidget(buttons);
    resize(320, 380);
}

void CBrowseForPrinter::SetRoot(const std::string& rootName) {
    m_rootName = rootName;
}

void CBrowseForPrinter::SetFilter(Filter filter) {
    if (filter) m_filter = std::move(filter);
}

int CBrowseForPrinter::exec() {
    FillTree();
    return QDialog::exec();
}

void CBrowseForPrinter::FillTree() {
    m_prompt->setText(BrowserQ(prompt));
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree, QStringList(BrowserQ(m_rootName)));
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    for (const std::string& name : m_source()) {
        auto* item = new QTreeWidgetItem(root, QStringList(BrowserQ(name)));
        item->setData(0, kNameRole, BrowserQ(name));
        item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    }
    root->setExpanded(true);
    // A selection of the old list no longer names an item.
    if (m_filter) m_selection.clear();
}

void CBrowseForPrinter::OnSelectionChanged() {
    // Without a filter nothing is recorded.
    if (!m_filter) return;
    const QList<QTreeWidgetItem*> items = m_tree->selectedItems();
    if (items.isEmpty()) return;
    const QVariant name = items.front()->data(0, kNameRole);
    if (!name.isValid()) {
        // The folder itself cannot be chosen; OK keeps its state.
        m_selection.clear();
        return;
    }
    m_selection = name.toString().toStdString();
    m_ok->setEnabled(m_filter(m_selection));
}

}  // namespace reports
