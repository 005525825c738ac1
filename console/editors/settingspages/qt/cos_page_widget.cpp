#include "console/editors/settingspages/qt/cos_page_widget.h"
#include "console/editors/settingspages/qt/grid_clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "console/controls/qt/alt_table_ctrl.h"
#include "console/controls/qt/header_layout.h"
#include "console/controls/qt/popup_menu.h"
#include "console/controls/qt/sec_tab_ctrl.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/schema/schema_text.h"
#include "console/shell/commands.h"
#include "console/shell/message_box.h"
#include "console/shell/messages.h"
#include "console/shell/qt/vm_property_sheet.h"
#include "console/shell/sheet_placement.h"
#include "console/shell/shell_text.h"
#include "outside/templates/paramtree.h"

namespace settingspages {

namespace {

constexpr const char* kMenuSection = "MENU.IDR_MENU2";

// The grid asks its owner before an in-place editor opens.
class CosGrid : public controls::CAltTableCtrl {
public:
    CosGrid(int rows, int columns, QWidget* parent, std::function<bool(int row)> mayEdit)
        : CAltTableCtrl(rows, columns, parent), m_mayEdit(std::move(mayEdit)) {}

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        const bool asked = trigger == AllEditTriggers || editTriggers().testFlag(trigger);
        if (asked && index.isValid() && (model()->flags(index) & Qt::ItemIsEditable) && m_mayEdit &&
            !m_mayEdit(index.row()))
            return false;
        return CAltTableCtrl::edit(index, trigger, event);
    }

private:
    std::function<bool(int row)> m_mayEdit;
};

}  // namespace

CosPageWidget::CosPageWidget(std::unique_ptr<CTabCOSPage> logicPtr, radurad::MessageBoxService* messages,
                             radurad::CRaduradDoc* doc, QWidget* parent)
    : TabPageOf(std::move(logicPtr), parent),
      m_messages(messages),
      m_doc(doc),
      m_edits(GridCellAccess{
          [this](int row, int column) { return logic().CellText(row, column); },
          [this](int row, int column, const std::string& text) { return logic().SetCell(row, column, text); },
          [this](int row, int column) { return logic().CellPasteable(row, column); }}) {
    auto* buttons = new QWidget(this);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    m_edit = new QPushButton(QString::fromStdString(schema::GetTranslatedText("IDPageButtons_Edit")), buttons);
    m_edit->setObjectName("CosEditButton");
    buttonRow->addWidget(m_edit);
    buttonRow->addStretch(1);
    body()->addWidget(buttons);
    connect(m_edit, &QPushButton::clicked, this, [this] { EditClass(); });

    m_grid = new CosGrid(0, CTabCOSPage::kColumns + 1, this, [this](int row) { return MayEditRow(row); });
    m_grid->setObjectName("CosGrid");
    // Cells are selected one by one (copy and paste work on them).
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Cells edited in place are set apart by grey column lines.
    m_grid->SetColumnLines(true);
    // A double click opens the class's sheet; typing edits the cell.
    m_grid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    controls::KeepColumnLayout(m_grid->horizontalHeader(), "COSEditorList");
    body()->addWidget(m_grid);
    // The column groups: a kit tab strip without pages under the list.
    auto* groupStrip = new ::radurad::controls::CSECTabCtrl(this);
    m_groups = groupStrip->tabBar();
    for (const char* key : {"IDMessageTabCOSPage_01", "IDMessageTabCOSPage_02", "IDMessageTabCOSPage_03"})
        groupStrip->AddTab(QString::fromStdString(schema::GetTranslatedText(key)));
    body()->addWidget(groupStrip);
    connect(groupStrip, &::radurad::controls::CSECTabCtrl::activated, this,
            [this](int group) { SelectColumnGroup(group); });
    connect(m_grid, &controls::CAltTableCtrl::itemChanged, this, &CosPageWidget::OnCellChanged);
    connect(m_grid, &controls::CAltTableCtrl::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 0) EditClass();
    });
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { OpenContextMenu(m_grid->viewport()->mapToGlobal(at)); });
}

CosPageWidget::~CosPageWidget() {
    // Closing the page closes the open sheets without applying them.
    m_closing = true;
    for (auto& [index, sheet] : m_sheets)
        if (sheet) sheet->reject();
    m_sheets.clear();
}

void CosPageWidget::ShowLogicState() {
    Fill();
}

void CosPageWidget::Fill() {
    m_filling = true;
    CTabCOSPage& page = logic();
    m_grid->setRowCount(page.Rows());
    // Column titles are the setting names of the first class.
    QStringList titles{"#"};
    for (int c = 1; c <= CTabCOSPage::kColumns; ++c) {
        CParametersNode* node = page.CellNode(0, c);
        titles << (node ? QString::fromStdString(node->GetName().str()) : QString());
    }
    m_grid->setHorizontalHeaderLabels(titles);
    for (int r = 0; r < page.Rows(); ++r)
        for (int c = 0; c <= CTabCOSPage::kColumns; ++c) {
            auto* item = new QStandardItem(QString::fromStdString(page.CellText(r, c)));
            if (c == 0 || !page.CellEditable(r, c)) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_grid->setItem(r, c, item);
        }
    m_filling = false;
    // The rows may be other classes now: earlier steps no longer apply.
    m_edits.Clear();
    SelectColumnGroup(m_groups->currentIndex());
}

void CosPageWidget::RefreshCells() {
    m_filling = true;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        for (int c = 1; c <= CTabCOSPage::kColumns; ++c)
            if (QStandardItem* item = m_grid->item(r, c)) item->setText(QString::fromStdString(logic().CellText(r, c)));
    m_filling = false;
}

void CosPageWidget::SelectColumnGroup(int group) {
    if (group < 0 || group > 2) return;
    for (int c = 2; c <= CTabCOSPage::kColumns; ++c)
        m_grid->setColumnHidden(c, c < CTabCOSPage::kGroupFirst[group] || c > CTabCOSPage::kGroupLast[group]);
    if (m_grid->currentRow() >= 0) m_grid->setCurrentCell(m_grid->currentRow(), 1);
    if (m_groups->currentIndex() != group) m_groups->setCurrentIndex(group);
}

void CosPageWidget::Report(const std::string& refusal) {
    if (!refusal.empty() && m_messages) m_messages->Show(refusal, radurad::mb::kOk);
}

void CosPageWidget::OnCellChanged(QStandardItem* item) {
    if (m_filling || !item || item->column() < 1) return;
    const std::string refusal = m_edits.Store(item->row(), item->column(), item->text().toStdString());
    m_filling = true;
    item->setText(QString::fromStdString(logic().CellText(item->row(), item->column())));
    m_filling = false;
    Report(refusal);
}

bool CosPageWidget::MayEditRow(int row) {
    if (!logic().SheetOpen(row)) return true;
    RaiseSheet(row);
    return false;
}

radurad::CVMPropertySheet* CosPageWidget::OpenSheet(int index) const {
    const auto it = m_sheets.find(index);
    return it == m_sheets.end() ? nullptr : it->second.data();
}

void CosPageWidget::RaiseSheet(int index) {
    radurad::CVMPropertySheet* sheet = OpenSheet(index);
    if (!sheet) return;
    if (sheet->isMinimized()) sheet->showNormal();
    sheet->raise();
    sheet->activateWindow();
}

void CosPageWidget::EditClass() {
    const int row = m_grid->currentRow();
    CParametersTree* tree = logic().ClassTree(row);
    if (!tree) return;
    if (OpenSheet(row)) return RaiseSheet(row);
    // The sheet edits a copy of the class and gives it back when applied.
    auto* sheet = new radurad::CVMPropertySheet(
        QString::fromStdString(schema::FormatTranslatedText("IDMessageTabCOSPage_38", {row + 1})), this);
    sheet->setObjectName("CosClassSheet");
    sheet->m_rememberPlacement = true;
    sheet->m_headerFlags = radurad::kSheetNoApplyNow;
    auto* page = new mailboxes::CosParametersPage(m_doc, sheet);
    page->WorkingTree() = *tree;
    page->SetTarget(tree);
    sheet->AddPage(page);
    m_sheets[row] = sheet;
    logic().SheetOpened(row);
    QPointer<CosPageWidget> self(this);
    sheet->ShowModeless([self, row](int code) {
        if (!self || self->m_closing) return;
        if (code == 1) {
            self->logic().SheetApplied(row);
            self->RefreshCells();
        } else if (code == 0) {
            self->logic().SheetClosed(row);
            self->m_sheets.erase(row);
        }
    });
}

void CosPageWidget::Copy() {
    CopyGridCells(m_grid, m_edits, [](int row) { return row; });
}

void CosPageWidget::Paste() {
    const std::string refusal = PasteGridCells(m_grid, m_edits, [](int row) { return row; });
    RefreshCells();
    Report(refusal);
}

void CosPageWidget::Undo() {
    const std::string refusal = m_edits.Undo();
    RefreshCells();
    Report(refusal);
}

std::optional<bool> CosPageWidget::PageCommandState(uint32_t id) {
    namespace cmd = radurad::cmd;
    const bool current = m_grid->currentRow() >= 0 && m_grid->currentColumn() >= 0;
    switch (id) {
        case cmd::kEditUndo:
            return m_edits.CanUndo();
        case cmd::kEditCopy:
            return current;
        case cmd::kEditPaste:
            return current && !QApplication::clipboard()->text().isEmpty();
        case cmd::kEditCut:
        case cmd::kEditSelectAll:
        case cmd::kEditDelete:
            return false;
        case kCmdEditClassOfService: {
            // One class: a current row and no selection over several rows.
            std::set<int> rows;
            for (const QModelIndex& i : m_grid->selectionModel()->selectedIndexes()) rows.insert(i.row());
            return m_grid->currentRow() >= 0 && rows.size() <= 1;
        }
        default:
            return TabPageOf::PageCommandState(id);
    }
}

bool CosPageWidget::OnPageCommand(uint32_t id) {
    namespace cmd = radurad::cmd;
    if (id != cmd::kEditUndo && id != cmd::kEditCopy && id != cmd::kEditPaste && id != kCmdEditClassOfService)
        return TabPageOf::OnPageCommand(id);
    if (PageCommandState(id) != true) return false;
    m_grid->setFocus();
    switch (id) {
        case cmd::kEditUndo:
            Undo();
            break;
        case cmd::kEditCopy:
            Copy();
            break;
        case cmd::kEditPaste:
            Paste();
            break;
        default:
            EditClass();
            break;
    }
    return true;
}

std::unique_ptr<QMenu> CosPageWidget::BuildContextMenu() {
    namespace cmd = radurad::cmd;
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("CosContextMenu");
    controls::FillMenu(menu.get(), {{static_cast<int>(cmd::kEditUndo), "Undo"},
                                    {},
                                    {static_cast<int>(cmd::kEditCut), "Cut"},
                                    {static_cast<int>(cmd::kEditCopy), "Copy"},
                                    {static_cast<int>(cmd::kEditPaste), "Paste"},
                                    {},
                                    {static_cast<int>(cmd::kEditSelectAll), "Select all"},
                                    {},
                                    {static_cast<int>(kCmdEditClassOfService), "Edit class of service..."},
                                    {},
                                    {static_cast<int>(cmd::kEditDelete), "Delete"}});
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            a->setEnabled(PageCommandState(static_cast<uint32_t>(controls::MenuCommand(a))).value_or(false));
    return menu;
}

void CosPageWidget::OpenContextMenu(const QPoint& globalPos) {
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    controls::TrackTranslatedMenu(
        menu.get(), globalPos, [this](int command) { OnPageCommand(static_cast<uint32_t>(command)); }, kMenuSection,
        false, false);
}

}  // namespace settingspages
