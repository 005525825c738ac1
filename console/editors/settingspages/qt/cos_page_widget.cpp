#include "console/editors/settingspages/qt/cos_page_widget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "console/controls/models/grid_model.h"
#include "console/controls/models/params_notify.h"
#include "console/controls/qt/flat_header.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/popup_menu.h"
#include "console/shell/qt/sec_tab_ctrl.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/schema/schema_text.h"
#include "console/text/qt/qt_translate.h"
#include "console/shell/commands.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/shell/qt/vm_property_sheet.h"
#include "console/common/sheet_placement.h"
#include "outside/templates/paramtree.h"

namespace settingspages {

namespace {
constexpr const char* kMenuSection = "MENU.IDR_MENU2";
constexpr int kLayoutSaveDelayMs = 300;
}  // namespace

CosPageWidget::CosPageWidget(std::unique_ptr<CTabCOSPage> logicPtr, radurad::MessageBoxService* messages,
                             radurad::CRaduradDoc* doc, QWidget* parent)
    : TabPageOf(std::move(logicPtr), parent), m_messages(messages), m_doc(doc) {
    CTabCOSPage& page = logic();
    // The grid shows a refused value's message through the frame's boxes
    // while the page lives; the boxes shown before come back after it.
    if (m_messages) m_boxesLease = std::make_unique<controls::ControlsMessageBoxesLease>(m_messages);
    page.onColumnGroupRequest = [this](int group) {
        if (group >= 0 && group < m_groups->count()) m_groups->setCurrentIndex(group);
    };
    page.onRaiseSheet = [this](int index) { RaiseSheet(index); };

    auto* buttons = new QWidget(this);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    m_edit = new QPushButton(QString::fromStdString(schema::GetTranslatedText("IDPageButtons_Edit")), buttons);
    m_edit->setObjectName("CosEditButton");
    ::text::SetControlId(m_edit, 1005);
    buttonRow->addWidget(m_edit);
    buttonRow->addStretch(1);
    body()->addWidget(buttons);
    // The description line and the button's text from the page's section of
    // the language file.
    SetDescription(QStringLiteral("Classes of service: edit a value in place, or open a class's settings."));
    ::text::TranslateDialogResource(this, "IDD_TAB_COS");
    connect(m_edit, &QPushButton::clicked, this, [this] { EditClass(); });

    m_grid = new controls::CGridListCtrl(this);
    m_grid->setObjectName("CosGrid");
    m_grid->setModel(&page.Grid());
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Select All is disabled on this page, its Ctrl+A with it.
    m_grid->SetSelectAllEnabled(PageCommandState(radurad::cmd::kEditSelectAll).value_or(false));
    // A double click on a row opens its class (before the grid would open
    // the cell's editor, which the open sheet then refuses).
    m_grid->viewport()->installEventFilter(this);
    body()->addWidget(m_grid, 1);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { OpenContextMenu(m_grid->viewport()->mapToGlobal(at)); });

    // The column groups: a kit tab strip without pages under the grid.
    auto* groupStrip = new ::radurad::controls::CSECTabCtrl(this);
    m_groups = groupStrip->tabBar();
    m_groups->setObjectName("ColumnGroupTabs");
    for (const std::string& name : page.Grid().GetColumnGroupNames()) groupStrip->AddTab(QString::fromStdString(name));
    body()->addWidget(groupStrip);
    connect(groupStrip, &::radurad::controls::CSECTabCtrl::activated, this, [this](int group) { OnGroupTab(group); });

    // The layout is kept soon after the user changes it, and when the page goes.
    m_saveLayout = new QTimer(this);
    m_saveLayout->setSingleShot(true);
    m_saveLayout->setInterval(kLayoutSaveDelayMs);
    connect(m_saveLayout, &QTimer::timeout, this, [this] { logic().SaveLayout(); });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int display, int, int size) { OnSectionResized(display, size); });
    connect(&page.Grid(), &controls::CAltExtListModel::sortStarting, this, [this] { m_saveLayout->start(); });
    // The header's own sort indicator follows the grid's arrow, for whoever
    // asks the header how the list is sorted.
    connect(&page.Grid(), &QAbstractItemModel::layoutChanged, this, [this] {
        bool ascending = true;
        const int column = m_grid->FlatHeader()->GetSortColumn(&ascending);
        if (column >= 0)
            m_grid->horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
}

CosPageWidget::~CosPageWidget() {
    // Closing the page closes the open sheets without applying them.
    m_closing = true;
    for (auto& [index, sheet] : m_sheets)
        if (sheet) sheet->reject();
    m_sheets.clear();
    m_grid->EndEdit(false);
    logic().SaveLayout();
    logic().onColumnGroupRequest = nullptr;
    logic().onRaiseSheet = nullptr;
    m_grid->setModel(nullptr);
}

void CosPageWidget::ShowLogicState() {
    const int group = logic().CurrentColumnGroup();
    if (group >= 0 && m_groups->currentIndex() != group) {
        const QSignalBlocker block(m_groups);
        m_groups->setCurrentIndex(group);
    }
    // The names show whole ("Class of Service 10"): their column is as wide
    // as the longest one, unless the user gave it a width.
    controls::CGridModel& grid = logic().Grid();
    const int nameDisplay = grid.DisplayColumnOfModel(settingspages::CTabCOSPage::kNameColumn);
    const QAbstractItemView& cells = *m_grid;
    if (nameDisplay >= 0)
        grid.WidenColumnTo(settingspages::CTabCOSPage::kNameColumn, cells.sizeHintForColumn(nameDisplay));
    m_grid->FitColumnsToWidth();
    m_grid->setFocus();
}

void CosPageWidget::TakeControlState() {
    m_grid->CommitEditor();
}

void CosPageWidget::OnGroupTab(int group) {
    m_grid->EndEdit(true);
    logic().SelectColumnGroup(group);
    m_grid->FitColumnsToWidth();
}

void CosPageWidget::OnSectionResized(int display, int size) {
    controls::CGridModel& grid = logic().Grid();
    const int m = grid.ModelColumnOfDisplay(display);
    if (m < 0) return;
    // The control sets the widths it keeps (a fit, a group shown); any other
    // width is the user's, as from a drag of the divider.
    if (size != grid.GetColumn(m).width) grid.ColumnResizedByUser(display, size);
    if (grid.HasUserWidths()) m_saveLayout->start();
}

bool CosPageWidget::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_grid->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(e);
        const QModelIndex hit = m_grid->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && hit.isValid()) {
            logic().Grid().SetCurrentCell(hit.row(), hit.column(), false);
            EditClass();
        }
    }
    return TabPageOf::eventFilter(watched, e);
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
    CTabCOSPage& page = logic();
    const int index = page.CurrentClass();
    CParametersTree* tree = page.ClassTree(index);
    if (!tree) return;
    // The sheet starts from what the row shows.
    // A class has one window; other classes open windows of their own.
    if (OpenSheet(index)) return RaiseSheet(index);
    page.CommitClass(index);
    // The sheet edits a copy of the class and gives it back when applied.
    auto* sheet = new radurad::CVMPropertySheet(
        QString::fromStdString(schema::FormatTranslatedText("IDMessageTabCOSPage_38", {index + 1})), this);
    sheet->setObjectName("CosClassSheet");
    sheet->m_rememberPlacement = true;
    sheet->m_headerFlags = radurad::kSheetNoApplyNow;
    auto* classPage = new mailboxes::CosParametersPage(m_doc, sheet);
    classPage->WorkingTree() = *tree;
    classPage->SetTarget(tree);
    // Its name is refused when another class has it, as in the grid.
    classPage->SetNameOwner([page = QPointer<CosPageWidget>(this), index](const std::string& name) {
        return page ? page->logic().ClassNamed(name, index) : -1;
    });
    sheet->AddPage(classPage);
    m_sheets[index] = sheet;
    page.SheetOpened(index);
    QPointer<CosPageWidget> self(this);
    sheet->ShowModeless([self, index](int code) {
        if (!self || self->m_closing) return;
        if (code == 1) {
            self->logic().SheetApplied(index);
        } else if (code == 0) {
            self->logic().SheetClosed(index);
            self->m_sheets.erase(index);
        }
    });
}

std::optional<bool> CosPageWidget::PageCommandState(uint32_t id) {
    namespace cmd = radurad::cmd;
    const controls::CGridModel& grid = logic().Grid();
    switch (id) {
        case cmd::kEditUndo:
            return grid.CanUndo();
        case cmd::kEditCopy:
            return grid.CanCopy();
        case cmd::kEditPaste:
            return grid.CanPaste();
        case cmd::kEditCut:
        case cmd::kEditSelectAll:
        case cmd::kEditDelete:
        case kCmdChooseColumns:
            return false;
        case kCmdEditClassOfService:
            return logic().CanEditClass();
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
            m_grid->Undo();
            break;
        case cmd::kEditCopy:
            m_grid->Copy();
            break;
        case cmd::kEditPaste:
            m_grid->Paste();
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
