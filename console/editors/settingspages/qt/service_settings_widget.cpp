#include "console/editors/settingspages/qt/service_settings_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <array>
#include <set>
#include "console/controls/qt/hyperlink.h"
#include "console/controls/qt/alt_table_ctrl.h"
#include "console/controls/qt/sec_tab_ctrl.h"
#include "console/controls/qt/header_layout.h"
#include <QVBoxLayout>

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/editors/mailboxes/mailbox_list.h"
#include "console/editors/services/holidays.h"
#include "console/editors/mailboxes/qt/mbx_dialogs_qt.h"
#include "console/editors/settingspages/qt/grid_clipboard.h"
#include "console/editors/settingspages/qt/service_tabs.h"
#include "console/editors/settingspages/qt/tree_edit_dialog.h"
#include "console/schema/schema_text.h"
#include "console/schema/validate_params.h"
#include "console/shell/commands.h"
#include "console/shell/message_box.h"
#include "console/shell/messages.h"
#include "outside/templates/memstream.h"

namespace services {
namespace {
CustomServiceTabMaker& Maker() {
    static CustomServiceTabMaker maker;
    return maker;
}
}  // namespace
void SetCustomServiceTabMaker(CustomServiceTabMaker maker) {
    Maker() = std::move(maker);
}
const CustomServiceTabMaker& GetCustomServiceTabMaker() {
    return Maker();
}
}  // namespace services

namespace settingspages {

namespace {

QString Tr(const char* key) {
    return QString::fromStdString(schema::GetTranslatedText(key));
}

controls::CAltTableCtrl* MakeGrid(QWidget* parent, const std::vector<const char*>& titles) {
    auto* grid = new controls::CAltTableCtrl(0, static_cast<int>(titles.size()), parent);
    QStringList labels;
    for (const char* key : titles) labels << Tr(key);
    grid->setHorizontalHeaderLabels(labels);
    // Cells edited in place are set apart by grey column lines.
    grid->SetColumnLines(true);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

std::vector<int> SelectedRows(controls::CAltTableCtrl* grid) {
    std::vector<int> rows;
    for (const QModelIndex& index : grid->selectionModel()->selectedRows()) rows.push_back(index.row());
    if (rows.empty() && grid->currentRow() >= 0) rows.push_back(grid->currentRow());
    return rows;
}

QWidget* ButtonRow(QWidget* parent, QPushButton* (&buttons)[3]) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const char* keys[] = {"IDPageButtons_Add", "IDPageButtons_Delete", "IDPageButtons_Edit"};
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new QPushButton(Tr(keys[i]), row);
        layout->addWidget(buttons[i]);
    }
    layout->addStretch(1);
    return row;
}

}  // namespace

ServiceSettingsPageWidget::ServiceSettingsPageWidget(std::unique_ptr<CTabServiceSettingsPage> logicPtr,
                                                     std::unique_ptr<QWidget> customServiceTab, QWidget* parent)
    : TabPageOf(std::move(logicPtr), parent) {
    m_tabs = new radurad::controls::CSECTabCtrl(this);
    m_tabs->setObjectName("tab1001");
    body()->addWidget(m_tabs);

    // Routing.
    auto* routing = new QWidget(m_tabs);
    auto* rl = new QVBoxLayout(routing);
    auto* top = ButtonRow(routing, m_routeButtons);
    m_mode = new QComboBox(top);
    for (const char* key : {"IDTabCallerIDDIDPINRoutingPage.cpp.CallerIDMode",
                            "IDTabCallerIDDIDPINRoutingPage.cpp.DIDMode", "IDTabCallerIDDIDPINRoutingPage.cpp.PINMode"})
        m_mode->addItem(Tr(key));
    static_cast<QHBoxLayout*>(top->layout())->addWidget(m_mode);
    rl->addWidget(top);
    m_routeStack = new QStackedWidget(routing);
    const char* labelKeys[] = {"IDMessageTabCallerIDDIDPINRoutingPage_08", "IDMessageTabCallerIDDIDPINRoutingPage_09",
                               "IDMessageTabCallerIDDIDPINRoutingPage_10"};
    for (int m = 0; m < 3; ++m) {
        m_routeGrids[m] = MakeGrid(
            m_routeStack, {labelKeys[m], "IDMessageTabCallerIDDIDPINRoutingPage_01",
                           "IDMessageTabCallerIDDIDPINRoutingPage_02", "IDMessageTabCallerIDDIDPINRoutingPage_03",
                           "IDMessageTabCallerIDDIDPINRoutingPage_04", "IDMessageTabCallerIDDIDPINRoutingPage_05"});
        m_routeGrids[m]->setObjectName(QStringLiteral("RoutingGrid%1").arg(m));
        controls::KeepColumnLayout(m_routeGrids[m]->horizontalHeader(), std::array{"Caller-ID", "DID", "PIN"}[m]);
        m_routeStack->addWidget(m_routeGrids[m]);
        connect(m_routeGrids[m], &controls::CAltTableCtrl::itemChanged, this,
                &ServiceSettingsPageWidget::OnRouteCellChanged);
        connect(m_routeGrids[m], &controls::CAltTableCtrl::cellDoubleClicked, this, [this] { EditRoute(); });
        // The cells of one kind, whatever kind the combo shows when a step
        // is undone.
        auto inMode = [this, m](auto fn) {
            RoutingTabLogic& tab = logic().Routing();
            const int keep = tab.Mode();
            tab.SelectMode(m);
            auto result = fn(tab);
            tab.SelectMode(keep);
            return result;
        };
        m_routeEdits[m] = std::make_unique<GridEdits>(GridCellAccess{
            [inMode](int row, int column) {
                return inMode([&](RoutingTabLogic& tab) {
                    CCallRouteEntry* entry = tab.Entry(row);
                    if (!entry) return std::string();
                    return column < 2 ? EntryValue(entry->tree, column) : TransferText(entry->tree, column);
                });
            },
            [inMode](int row, int column, const std::string& text) {
                return inMode([&](RoutingTabLogic& tab) { return tab.SetCell(row, column, text); });
            },
            // The number is not pasted; the transfers are shown only.
            [](int, int column) { return column == 1; }});
    }
    rl->addWidget(m_routeStack);
    connect(m_mode, &QComboBox::activated, this, [this](int mode) {
        logic().Routing().SelectMode(mode);
        m_routeStack->setCurrentIndex(mode);
    });
    connect(m_routeButtons[0], &QPushButton::clicked, this, [this] { AddRoute(); });
    connect(m_routeButtons[1], &QPushButton::clicked, this, [this] { DeleteRoutes(); });
    connect(m_routeButtons[2], &QPushButton::clicked, this, [this] { EditRoute(); });
    m_tabs->AddPage(Tr("IDTabServiceSettingsPage.cpp.CIDDIDPIN"), routing);

    // Holidays.
    auto* holidays = new QWidget(m_tabs);
    auto* hl = new QVBoxLayout(holidays);
    hl->addWidget(ButtonRow(holidays, m_holidayButtons));
    m_holidayGrid = MakeGrid(holidays, {"IDMessageTabHolidaySettingsPage_01", "IDMessageTabHolidaySettingsPage_02",
                                        "IDMessageTabHolidaySettingsPage_03", "IDMessageTabHolidaySettingsPage_04",
                                        "IDMessageTabHolidaySettingsPage_05", "IDMessageTabHolidaySettingsPage_06",
                                        "IDMessageTabHolidaySettingsPage_07", "IDMessageTabHolidaySettingsPage_08",
                                        "IDMessageTabHolidaySettingsPage_09", "IDMessageTabHolidaySettingsPage_10"});
    m_holidayGrid->setObjectName("HolidayGrid");
    // A double click opens the holiday's dialog; typing edits the cell.
    m_holidayGrid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
    // Sorted by the start date until the user picks another column (the
    // saved layout keeps that choice).
    m_holidayGrid->SetTitleSort(HolidayTabLogic::kStartDateColumn, Qt::AscendingOrder);
    QHeaderView* holidayHeader = m_holidayGrid->horizontalHeader();
    controls::KeepColumnLayout(holidayHeader, "HollidayList");
    connect(holidayHeader, &QHeaderView::sortIndicatorChanged, this, [this] { FillHolidays(); });
    connect(m_holidayGrid, &controls::CAltTableCtrl::itemChanged, this,
            &ServiceSettingsPageWidget::OnHolidayCellChanged);
    m_holidayEdits = std::make_unique<GridEdits>(GridCellAccess{
        [this](int row, int column) { return logic().Holidays().Cell(row, column); },
        [this](int row, int column, const std::string& text) { return logic().Holidays().SetCell(row, column, text); },
        [this](int row, int column) { return logic().Holidays().CellPasteable(row, column); }});
    hl->addWidget(m_holidayGrid);
    connect(m_holidayButtons[0], &QPushButton::clicked, this, [this] { AddHoliday(); });
    connect(m_holidayButtons[1], &QPushButton::clicked, this, [this] { DeleteHolidays(); });
    connect(m_holidayButtons[2], &QPushButton::clicked, this, [this] { EditHoliday(); });
    connect(m_holidayGrid, &controls::CAltTableCtrl::cellDoubleClicked, this, [this] { EditHoliday(); });
    m_tabs->AddPage(Tr("IDTabServiceSettingsPage.cpp.HolidaySettings"), holidays);

    // Parameters: the tree and, under it, the link of the selected item.
    auto* parameters = new QWidget(m_tabs);
    auto* pl = new QVBoxLayout(parameters);
    pl->setContentsMargins(0, 0, 0, 0);
    m_tree = new controls::CParametersTreeCtrl(parameters);
    m_tree->setModel(new controls::CParametersTreeModel(m_tree));
    pl->addWidget(m_tree, 1);
    m_link = new controls::CHyperLink(parameters);
    m_link->setObjectName("serviceParametersLink");
    m_link->SetBackgroundColor(palette().color(QPalette::Window));
    connect(m_link, &controls::CHyperLink::clicked, this, [this] {
        if (m_linkEnabled && m_hooks.showMailboxEditor) m_hooks.showMailboxEditor();
    });
    pl->addWidget(m_link);
    ShowParameterLink(nullptr);
    m_tree->TreeModel()->SetNotifyHandler([this](controls::CParametersCtrlNotify& n) -> controls::NotifyAnswer {
        if (n.kind == controls::kNotifyValueChanging) {
            if (logic().Context().markChanged) logic().Context().markChanged(change3::kParameters);
        } else if (n.kind == controls::kNotifyValidate && n.node) {
            if (m_hooks.mailboxes) GetValidateParams().SetOwner(m_hooks.mailboxes);
            schema::ValidateResult r = GetValidateParams().Validate(n.node, n.text, schema::VALIDATE_SERVICES);
            if (r) return r->text;
        } else if (n.kind == controls::kNotifyLinkClick && n.node) {
            const CParameterDescriptor* d = n.node->GetParameterDescriptor();
            if (d && d->GetID() == kAlternateExtensionNodeId && EditAlternateExtensions(n.node) &&
                logic().Context().markChanged)
                logic().Context().markChanged(change3::kParameters);
        } else if (n.kind == controls::kNotifySelChanged) {
            ShowParameterLink(n.node);
        }
        return std::nullopt;
    });
    m_tabs->AddPage(Tr("IDTabServiceSettingsPage.cpp.Parameters"), parameters);
    connect(m_tabs, &radurad::controls::CSECTabCtrl::activated, this, [this](int index) {
        if (index == 2) FillParameters();
    });

    // Custom services.
    QWidget* custom = customServiceTab ? customServiceTab.release() : new QWidget(m_tabs);
    custom->setParent(m_tabs);
    m_tabs->AddPage(Tr("IDTabServiceSettingsPage.cpp.CustomService"), custom);

    // The parameter tree's values reach the working copy before a commit.
    logic().AddCommitCheck([this] { return TakeParameters(); });
    logic().takeEdits = [this] { TakeParameters(); };
    logic().workingReplaced = [this] {
        for (auto& edits : m_routeEdits) edits->Clear();
        m_holidayEdits->Clear();
        for (int m = 0; m < 3; ++m) FillRouting(m);
        FillHolidays();
        m_parametersShown = false;
        if (m_tabs->GetActiveTab() == 2) FillParameters();
    };
}

void ServiceSettingsPageWidget::ShowLogicState() {
    if (m_routeGrids[0]->rowCount() == 0 && m_routeGrids[1]->rowCount() == 0 && m_routeGrids[2]->rowCount() == 0) {
        for (int m = 0; m < 3; ++m) FillRouting(m);
        FillHolidays();
    }
}

void ServiceSettingsPageWidget::ActivateSubTab(int32_t index) {
    if (index >= 0 && index < m_tabs->GetPageCount()) m_tabs->ActivateTab(index);
}

int32_t ServiceSettingsPageWidget::ActiveSubTab() const {
    return m_tabs->GetActiveTab();
}

void ServiceSettingsPageWidget::Show(const std::string& text) {
    if (logic().Context().messages && !text.empty()) logic().Context().messages->Show(text, radurad::mb::kOk);
}

bool ServiceSettingsPageWidget::Ask(const std::string& key) {
    radurad::MessageBoxService* boxes = logic().Context().messages;
    return boxes && boxes->Show(schema::GetTranslatedText(key.c_str()),
                                radurad::mb::kYesNo | radurad::mb::kIconQuestion) == radurad::mb::kIdYes;
}

void ServiceSettingsPageWidget::FillRouting(int mode) {
    m_filling = true;
    RoutingTabLogic& tab = logic().Routing();
    const int keep = tab.Mode();
    tab.SelectMode(mode);
    controls::CAltTableCtrl* grid = m_routeGrids[mode];
    grid->setRowCount(tab.Count());
    for (int r = 0; r < tab.Count(); ++r) {
        const CParametersTree& tree = tab.Entry(r)->tree;
        for (int c = 0; c < 6; ++c) {
            const std::string text = c < 2 ? EntryValue(tree, c) : TransferText(tree, c);
            auto* item = new QStandardItem(QString::fromStdString(text));
            if (c >= 2) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            grid->setItem(r, c, item);
        }
    }
    tab.SelectMode(keep);
    m_filling = false;
}

void ServiceSettingsPageWidget::FillHolidays() {
    HolidayTabLogic& tab = logic().Holidays();
    QHeaderView* header = m_holidayGrid->horizontalHeader();
    const int sortColumn = header->sortIndicatorSection();
    m_holidayOrder = tab.SortedRows(sortColumn, header->sortIndicatorOrder() == Qt::AscendingOrder);
    const bool filling = m_filling;
    m_filling = true;
    m_holidayGrid->setRowCount(static_cast<int>(m_holidayOrder.size()));
    for (int r = 0; r < m_holidayGrid->rowCount(); ++r)
        for (int c = 0; c < m_holidayGrid->columnCount(); ++c) {
            auto* item = new QStandardItem(QString::fromStdString(tab.Cell(m_holidayOrder[r], c)));
            if (c == holidays::kServiceGroup) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_holidayGrid->setItem(r, c, item);
        }
    m_filling = filling;
}

int ServiceSettingsPageWidget::HolidayOfRow(int row) const {
    return row >= 0 && row < static_cast<int>(m_holidayOrder.size()) ? m_holidayOrder[static_cast<size_t>(row)] : -1;
}

int ServiceSettingsPageWidget::LogicRow(controls::CAltTableCtrl* grid, int row) const {
    return grid == m_holidayGrid ? HolidayOfRow(row) : row;
}

void ServiceSettingsPageWidget::OnHolidayCellChanged(QStandardItem* item) {
    if (m_filling || !item) return;
    const int holiday = HolidayOfRow(item->row());
    const std::string refusal = m_holidayEdits->Store(holiday, item->column(), item->text().toStdString());
    // The value may sort the row elsewhere; a refused one shows the old value.
    QTimer::singleShot(0, this, [this] { FillHolidays(); });
    Show(refusal);
}

controls::CAltTableCtrl* ServiceSettingsPageWidget::EditGrid(GridEdits** edits) {
    if (m_tabs->GetActiveTab() == 0) {
        const int mode = logic().Routing().Mode();
        *edits = m_routeEdits[mode].get();
        return m_routeGrids[mode];
    }
    if (m_tabs->GetActiveTab() == 1) {
        *edits = m_holidayEdits.get();
        return m_holidayGrid;
    }
    return nullptr;
}

void ServiceSettingsPageWidget::RefreshGrid(controls::CAltTableCtrl* grid) {
    if (grid == m_holidayGrid) return FillHolidays();
    for (int m = 0; m < 3; ++m)
        if (grid == m_routeGrids[m]) FillRouting(m);
}

void ServiceSettingsPageWidget::CopyCells(controls::CAltTableCtrl* grid, GridEdits& edits) {
    CopyGridCells(grid, edits, [this, grid](int row) { return LogicRow(grid, row); });
}

void ServiceSettingsPageWidget::PasteCells(controls::CAltTableCtrl* grid, GridEdits& edits) {
    const std::string refusal = PasteGridCells(grid, edits, [this, grid](int row) { return LogicRow(grid, row); });
    RefreshGrid(grid);
    Show(refusal);
}

void ServiceSettingsPageWidget::UndoCells(controls::CAltTableCtrl* grid, GridEdits& edits) {
    const std::string refusal = edits.Undo();
    RefreshGrid(grid);
    Show(refusal);
}

std::optional<bool> ServiceSettingsPageWidget::PageCommandState(uint32_t id) {
    namespace cmd = radurad::cmd;
    GridEdits* edits = nullptr;
    controls::CAltTableCtrl* grid = EditGrid(&edits);
    if (!grid || !edits) return TabPageOf::PageCommandState(id);
    const bool current = grid->currentRow() >= 0 && grid->currentColumn() >= 0;
    switch (id) {
        case cmd::kEditUndo:
            return edits->CanUndo();
        case cmd::kEditCopy:
            return current;
        case cmd::kEditPaste:
            return current && !QApplication::clipboard()->text().isEmpty();
        case cmd::kEditCut:
        case cmd::kEditSelectAll:
        case cmd::kEditDelete:
            return false;
        default:
            return TabPageOf::PageCommandState(id);
    }
}

bool ServiceSettingsPageWidget::OnPageCommand(uint32_t id) {
    namespace cmd = radurad::cmd;
    GridEdits* edits = nullptr;
    controls::CAltTableCtrl* grid = EditGrid(&edits);
    if (!grid || !edits || (id != cmd::kEditUndo && id != cmd::kEditCopy && id != cmd::kEditPaste))
        return TabPageOf::OnPageCommand(id);
    if (PageCommandState(id) != true) return false;
    grid->setFocus();
    if (id == cmd::kEditUndo)
        UndoCells(grid, *edits);
    else if (id == cmd::kEditCopy)
        CopyCells(grid, *edits);
    else
        PasteCells(grid, *edits);
    return true;
}

void ServiceSettingsPageWidget::ShowParameterLink(const CParametersNode* node) {
    const CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    m_linkEnabled = d && !d->IsDisabled() && d->GetID() == kOperatorMailboxNodeId;
    m_link->setText(Tr(m_linkEnabled ? "IDEditMailboxSettings" : "IDNothingToEdit"));
    m_link->setEnabled(m_linkEnabled);
}

bool ServiceSettingsPageWidget::EditAlternateExtensions(CParametersNode* node) {
    CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    if (!d) return false;
    radurad::CStringPairList list;
    ReadAlternateExtensionList(*d, list);  // a damaged list starts empty
    mailboxes::CAlternateExtensionsDialog dialog(list, logic().Context().messages, m_hooks.mailboxes, this);
    if (dialog.exec() != QDialog::Accepted) return false;
    if (!WriteAlternateExtensionList(*d, list)) {
        Show(schema::GetTranslatedText("IDMsgTabServiceSettingsParamsPage_cpp1"));
        return false;
    }
    return true;
}

void ServiceSettingsPageWidget::FillParameters() {
    if (m_parametersShown) return;
    // Mailbox numbers on this tree are as long as the system's.
    LimitMailboxNumberItems(logic().Working().GetTree(), m_hooks.numberLength ? m_hooks.numberLength()
                                                                              : logic().Context().mailboxNumberLength);
    if (m_hooks.mailboxes) GetValidateParams().SetOwner(m_hooks.mailboxes);
    m_tree->SetParametersTree(&logic().Working().GetTree());
    m_tree->expandToDepth(1);
    m_parametersShown = true;
}

bool ServiceSettingsPageWidget::TakeParameters() {
    if (!m_parametersShown) return true;
    if (!m_tree->EndEdit(true)) {
        m_tabs->ActivateTab(2);
        return false;
    }
    std::unique_ptr<CParametersTree> values = m_tree->TreeModel()->GetParametersTree();
    if (!values) return false;
    // Values set without the tree's editor tell no one: compare instead.
    auto image = [](CParametersTree& tree) {
        CMemoryStream m(true);
        tree.Save(m.GetStream());
        return m.GetContent();
    };
    // The day operator's extension is checked even when nobody edited it.
    static constexpr const char* kDayOperator =
        "IDAutAttendant|IDOperatorService|IDOperatorServDay|IDOperatorServNo1|IDOperatorNo1DayServiceExt";
    if (CParametersNode* node = values->GetParameterNodeByID(kDayOperator)) {
        std::string text =
            node->GetParameterDescriptor() ? node->GetParameterDescriptor()->GetValueAsString().str() : std::string();
        if (schema::ValidateResult r = GetValidateParams().Validate(node, text, schema::VALIDATE_SERVICES)) {
            m_tabs->ActivateTab(2);
            const QModelIndex item = m_tree->TreeModel()->FindItemByNode(node);
            if (item.isValid()) m_tree->setCurrentIndex(item);
            Show(r->text);
            return false;
        }
    }
    // The alternate extensions may have come to clash since they were typed.
    if (const std::string refusal = CheckAlternateExtensions(*values); !refusal.empty()) {
        m_tabs->ActivateTab(2);
        Show(refusal);
        return false;
    }
    if (image(*values) != image(logic().Working().GetTree()) && logic().Context().markChanged)
        logic().Context().markChanged(change3::kParameters);
    logic().Working().GetTree() = *values;
    return true;
}

void ServiceSettingsPageWidget::OnRouteCellChanged(QStandardItem* item) {
    if (m_filling || !item || item->column() > 1) return;
    RoutingTabLogic& tab = logic().Routing();
    const std::string refusal =
        m_routeEdits[tab.Mode()]->Store(item->row(), item->column(), item->text().toStdString());
    if (refusal.empty()) return;
    Show(refusal);
    FillRouting(tab.Mode());
}

namespace {
// A routing entry's dialog: the service settings' checks on every value and
// the entry check of the shown kind (caller ID, DID, PIN) on OK.
void PrepareRoutingDialog(TreeEditDialog& dialog, int mode) {
    dialog.SetValidationMask(schema::VALIDATE_SERVICES);
    dialog.SetRoutingCheck(static_cast<mailboxes::RoutingKind>(mode + 1));
}
}  // namespace

void ServiceSettingsPageWidget::AddRoute() {
    RoutingTabLogic& tab = logic().Routing();
    std::string refusal = tab.AddLimitText();
    if (!refusal.empty()) return Show(refusal);
    TreeEditDialog dialog(
        tab.NewEntryTree(), m_mode->currentText(),
        [&tab](const CParametersTree& tree) { return tab.CheckNumber(EntryValue(tree, 0), -1); },
        logic().Context().messages, this);
    PrepareRoutingDialog(dialog, tab.Mode());
    if (dialog.exec() != QDialog::Accepted) return;
    refusal = tab.AddEntry(dialog.Result());
    if (!refusal.empty()) return Show(refusal);
    FillRouting(tab.Mode());
    m_routeGrids[tab.Mode()]->selectRow(tab.Count() - 1);
}

void ServiceSettingsPageWidget::EditRoute() {
    RoutingTabLogic& tab = logic().Routing();
    controls::CAltTableCtrl* grid = m_routeGrids[tab.Mode()];
    const int row = grid->currentRow();
    CCallRouteEntry* entry = tab.Entry(row);
    if (!entry) return;
    TreeEditDialog dialog(
        entry->tree, m_mode->currentText(),
        [&tab, row](const CParametersTree& tree) { return tab.CheckNumber(EntryValue(tree, 0), row); },
        logic().Context().messages, this);
    PrepareRoutingDialog(dialog, tab.Mode());
    if (dialog.exec() != QDialog::Accepted) return;
    const std::string refusal = tab.EditEntry(row, dialog.Result());
    if (!refusal.empty()) return Show(refusal);
    FillRouting(tab.Mode());
}

void ServiceSettingsPageWidget::DeleteRoutes() {
    RoutingTabLogic& tab = logic().Routing();
    const std::vector<int> rows = SelectedRows(m_routeGrids[tab.Mode()]);
    if (rows.empty() || !Ask("IDMsgTabCallerIDDIDPINRoutingPage_cpp1")) return;
    tab.DeleteEntries(rows);
    m_routeEdits[tab.Mode()]->Clear();
    FillRouting(tab.Mode());
}

void ServiceSettingsPageWidget::AddHoliday() {
    HolidayTabLogic& tab = logic().Holidays();
    std::string refusal = tab.AddLimitText();
    if (!refusal.empty()) return Show(refusal);
    TreeEditDialog dialog(tab.NewHolidayTree(), Tr("IDTabServiceSettingsPage.cpp.HolidaySettings"), {},
                          logic().Context().messages, this);
    dialog.SetValidationMask(schema::VALIDATE_SERVICES);
    dialog.SetHolidayCheck();
    if (dialog.exec() != QDialog::Accepted) return;
    refusal = tab.AddHoliday(dialog.Result());
    if (!refusal.empty()) return Show(refusal);
    FillHolidays();
    const auto added = std::find(m_holidayOrder.begin(), m_holidayOrder.end(), tab.Count() - 1);
    if (added != m_holidayOrder.end()) m_holidayGrid->selectRow(static_cast<int>(added - m_holidayOrder.begin()));
}

void ServiceSettingsPageWidget::EditHoliday() {
    HolidayTabLogic& tab = logic().Holidays();
    const int row = HolidayOfRow(m_holidayGrid->currentRow());
    CHolidayEntry* entry = tab.Entry(row);
    if (!entry) return;
    TreeEditDialog dialog(entry->tree, Tr("IDTabServiceSettingsPage.cpp.HolidaySettings"), {},
                          logic().Context().messages, this);
    dialog.SetValidationMask(schema::VALIDATE_SERVICES);
    dialog.SetHolidayCheck();
    if (dialog.exec() != QDialog::Accepted) return;
    tab.EditHoliday(row, dialog.Result());
    FillHolidays();
}

void ServiceSettingsPageWidget::DeleteHolidays() {
    std::vector<int> rows;
    for (int row : SelectedRows(m_holidayGrid)) rows.push_back(HolidayOfRow(row));
    if (rows.empty() || !Ask("IDMsgTabHolidaySettingsPage_cpp2")) return;
    logic().Holidays().DeleteHolidays(rows);
    // The holidays after the deleted ones moved up: the steps no longer name them.
    m_holidayEdits->Clear();
    FillHolidays();
}

}  // namespace settingspages
