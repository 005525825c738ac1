#include "console/reports/qt/printer_browser.h"

#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/translate.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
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
// Marks the items the dialog made (the root and the printers).
constexpr int kOwnItemRole = Qt::UserRole + 2;

// The print system's pages are served on this machine only.
constexpr char kQueuePages[] = "http://localhost:631/printers/";

}  // namespace

// An empty source is replaced by SystemPrinters and the command starts as the built-in one, so
// FillTree and the handlers can call both without a check. The filter starts empty, and until one
// is set no selection is recorded.
CBrowseForPrinter::CBrowseForPrinter(QWidget* parent, PrinterSource source)
    : QDialog(parent),
      m_source(source ? std::move(source) : SystemPrinters),
      m_command([](const std::string& printer) { QDesktopServices::openUrl(QueuePageOf(printer)); }) {
    setObjectName("IDD_BROWSE");
    setWindowTitle(QStringLiteral("Select a Printer"));
    m_prompt = new QLabel(this);
    m_prompt->setWordWrap(true);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("1013");
    m_tree->setHeaderHidden(true);
    m_tree->setDragEnabled(false);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(QStringLiteral("OK"));
    ::text::SetControlId(m_ok, 1);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    ::text::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &CBrowseForPrinter::OnSelectionChanged);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &CBrowseForPrinter::OnItemDoubleClicked);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &CBrowseForPrinter::OnContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_tree, 1);
    layout->addWidget(buttons);
    resize(320, 380);
    ::text::TranslateDialog(this, kBrowseSection);
}

void CBrowseForPrinter::SetRoot(const std::string& rootName) {
    if (rootName.empty()) return;
    m_rootName = rootName;
}

void CBrowseForPrinter::SetFilter(Filter filter) {
    if (filter) m_filter = std::move(filter);
}

// A null command is dropped and the former one stays, because the handlers call m_command
// unchecked.
void CBrowseForPrinter::SetItemCommand(ItemCommand command) {
    if (command) m_command = std::move(command);
}

// A printer named "a/b" gives the path /printers/a%2Fb: encoding the slash keeps the name from
// splitting into two segments. An empty name leaves the path at the list of all printers.
QUrl CBrowseForPrinter::QueuePageOf(const std::string& printer) {
    QUrl url(QString::fromLatin1(kQueuePages));
    // The name is one path segment, whatever it holds.
    if (!printer.empty())
        url.setPath(url.path() + QString::fromUtf8(QUrl::toPercentEncoding(BrowserQ(printer))),
                    QUrl::TolerantMode);
    return url;
}

// The root passes as an own item but has no name role, so it returns true with an empty name.
// Callers must test the result first, as name is left untouched on false.
bool CBrowseForPrinter::ItemName(const QTreeWidgetItem* item, std::string& name) {
    if (!item || !item->data(0, kOwnItemRole).toBool()) return false;
    name = item->data(0, kNameRole).toString().toStdString();
    return true;
}

void CBrowseForPrinter::OnItemDoubleClicked(QTreeWidgetItem* item) {
    std::string name;
    if (!ItemName(item, name)) return;
    // The root goes by its own name; an item the filter refuses has no
    // command here.
    if (name.empty()) name = m_rootName;
    if (m_filter && !m_filter(name)) return;
    m_command(name);
}

// The menu acts on the tree's current item, not on the one under the pointer. The name is copied
// out before the menu opens, and FillTree comes last because it deletes the items.
void CBrowseForPrinter::OnContextMenu(const QPoint& position) {
    std::string name;
    if (ItemName(m_tree->currentItem(), name)) {
        QMenu menu(this);
        QAction* open = menu.addAction(BrowserQ(::text::DialogEntryText(kBrowseSection, "IDOpenPrinter", "Open")));
        menu.setDefaultAction(open);
        if (menu.exec(m_tree->viewport()->mapToGlobal(position)) == open) m_command(name);
    }
    // The list is made again: printers may have come or gone meanwhile.
    FillTree();
}

// Filling here, not in the constructor, lets the prompt, root text and filter be set between
// construction and exec.
int CBrowseForPrinter::exec() {
    FillTree();
    return QDialog::exec();
}

void CBrowseForPrinter::FillTree() {
    m_prompt->setText(BrowserQ(prompt));
    m_tree->clear();
    // Without a root the tree stays empty: nothing can be selected.
    if (m_rootName.empty()) {
        m_selection.clear();
        return;
    }
    auto* root = new QTreeWidgetItem(m_tree, QStringList(BrowserQ(m_rootName)));
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    root->setData(0, kOwnItemRole, true);
    for (const std::string& name : m_source()) {
        auto* item = new QTreeWidgetItem(root, QStringList(BrowserQ(name)));
        item->setData(0, kNameRole, BrowserQ(name));
        item->setData(0, kOwnItemRole, true);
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
    const QTreeWidgetItem* item = items.front();
    if (!item->data(0, kOwnItemRole).toBool() && !item->data(0, kNameRole).isValid()) {
        // Neither the root nor a printer: nothing is chosen and OK keeps its state.
        m_selection.clear();
        return;
    }
    // The root is offered to the filter by its name like any printer (the
    // Reports tab's filter refuses the printers' folder).
    const QVariant name = item->data(0, kNameRole);
    m_selection = name.isValid() ? name.toString().toStdString() : m_rootName;
    m_ok->setEnabled(m_filter(m_selection));
}

}  // namespace reports
