/*
 * Joins a grid, a column-group tab strip and four command buttons to one page logic object, and
 * turns clicks, menu choices and Edit menu commands into calls on that logic. The grid view draws
 * the logic's own grid model, so the two share rows, selection and current cell. The buttons and
 * both menus end in the same handlers; those that add, delete or open a mailbox first close the
 * open cell editor, so the logic works on what was typed. Callbacks set in the constructor carry
 * the logic's requests back to the tabs and the view. The destructor undoes the link in a fixed
 * order.
 */
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>

#include "console/shell/qt/sec_tab_ctrl.h"
#include <QTimer>

#include "console/controls/models/params_notify.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/popup_menu.h"
#include "console/document/raduraddoc.h"
#include "console/editors/mailboxes/mbx_add_range.h"
#include "console/editors/mailboxes/qt/add_range_dialog.h"
#include "console/schema/validate_params.h"
#include "console/shell/commands.h"
#include "console/shell/qt/view_widget.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"

namespace mailboxes {

namespace {
constexpr const char* kSection = "DIALOGS.IDD_TAB_MBOX_EDITOR";
constexpr const char* kMenuSection = "MENU.IDR_CONTEXT";

// A button with its English text and the control id its section's entry names.
QPushButton* Button(const char* english, int controlId, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(english), parent);
    ::text::SetControlId(button, controlId);
    return button;
}
}  // namespace

// The logic is moved into the base first, so logicPtr is already empty in the body and everything
// goes through logic(). A null view is accepted: its uses are guarded.
CMailboxEditorPageWidget::CMailboxEditorPageWidget(std::unique_ptr<CTabMBoxEditorPage> logicPtr,
                                                   radurad::ViewWidget* view, QWidget* parent)
    : TabPageOf(std::move(logicPtr), parent), m_view(view) {
    setObjectName("MailboxEditorPage");
    SetDescription(QStringLiteral("Mailboxes of the system: edit a value in place, or open a mailbox's properties."));
    if (description()) ::text::SetControlId(description(), 1071);
    CTabMBoxEditorPage& page = logic();
    page.SetDialogParent(this);
    // The grid shows a refused value's message through the frame's boxes.
    if (m_view && m_view->messages())
        m_boxesLease = std::make_unique<controls::ControlsMessageBoxesLease>(m_view->messages());
    // The callback reads m_groups when it runs, and that pointer is set only further down, so
    // nothing before that may ask for a group. A group number without a tab is ignored.
    page.onColumnGroupRequest = [this](int group) {
        if (group >= 0 && group < m_groups->count()) m_groups->setCurrentIndex(group);
    };
    page.notifyOtherPages = [this](int32_t code, uint32_t data) {
        if (m_view) m_view->logic().NotifyOtherPages(this, code, data);
    };

    m_gridView = new controls::CGridListCtrl(this);
    m_gridView->setObjectName("MailboxGrid");
    // The view focuses the page it shows: the keyboard goes on in the grid.
    setFocusProxy(m_gridView);
    // The view does not own this model, it belongs to the logic; the destructor therefore has to
    // detach it.
    m_gridView->setModel(&page.Grid());
    // Qt emits customContextMenuRequested only under this policy. For a scroll area the reported
    // point is in viewport coordinates, so the handler maps it from the viewport; mapping from the
    // grid itself would shift the menu by its headers and frame.
    m_gridView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_gridView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { OpenContextMenu(m_gridView->viewport()->mapToGlobal(pos)); });
    // A double click on a cell that neither edits in place nor links opens
    // the mailbox's sheet. The grid takes double clicks itself (to edit or
    // follow a link) and reports none, so the page watches its viewport.
    m_gridView->viewport()->installEventFilter(this);

    // The column groups: a kit tab strip without pages under the grid.
    auto* groupStrip = new ::radurad::controls::CSECTabCtrl(this);
    m_groups = groupStrip->tabBar();
    m_groups->setObjectName("ColumnGroupTabs");
    // Tabs are added in group order, so a tab's index is its group number. OnGroupTab,
    // ShowLogicState and the group request callback all pass one for the other without a lookup.
    for (int g = 0; g < kEditorColumnGroups; ++g) groupStrip->AddTab(QString::fromStdString(EditorColumnGroupName(g)));
    connect(groupStrip, &::radurad::controls::CSECTabCtrl::activated, this, [this](int index) { OnGroupTab(index); });

    m_add = Button("A&dd", 6072, this);
    m_add->setObjectName("AddMailbox");
    m_addRange = Button("Add &range...", 1072, this);
    m_addRange->setObjectName("AddRange");
    m_delete = Button("Dele&te", 6073, this);
    m_delete->setObjectName("DeleteMailbox");
    m_edit = Button("Ed&it...", 6074, this);
    m_edit->setObjectName("EditMailbox");
    connect(m_add, &QPushButton::clicked, this, [this] { OnAddMailbox(); });
    connect(m_addRange, &QPushButton::clicked, this, [this] { OnAddRange(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDeleteMailbox(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEditMailbox(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_addRange);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_edit);
    buttons->addStretch(1);
    body()->addLayout(buttons);
    // The stretch of 1 gives spare height to the grid.
    body()->addWidget(m_gridView, 1);
    body()->addWidget(groupStrip);
    // Tab goes as the page reads: the buttons, the grid, its column groups.
    setTabOrder(m_add, m_addRange);
    setTabOrder(m_addRange, m_delete);
    setTabOrder(m_delete, m_edit);
    setTabOrder(m_edit, m_gridView);
    setTabOrder(m_gridView, m_groups);
    ::text::TranslateDialog(this, kSection);

    // The buttons follow the grid's selection and current cell.
    connect(&page.Grid(), &controls::CGridModel::currentCellChanged, this, [this] { UpdateCommands(); });
    // Polls four times a second, so a change in CanDelete or CanEdit that comes without a move of
    // the current cell still reaches the buttons. The timer is a child of the page and goes with
    // it.
    auto* timer = new QTimer(this);
    timer->setInterval(250);
    connect(timer, &QTimer::timeout, this, [this] { UpdateCommands(); });
    timer->start();
}

// This body runs before the base destructors, so logic and view both still exist. The open editor
// is dropped without taking its value, the layout is saved while the model is still attached, and
// only then does the view let go of the model.
CMailboxEditorPageWidget::~CMailboxEditorPageWidget() {
    m_gridView->EndEdit(false);
    logic().SaveLayout();
    m_gridView->setModel(nullptr);
}

void CMailboxEditorPageWidget::ShowLogicState() {
    CTabMBoxEditorPage& page = logic();
    // A negative group means there is none to show, and the tab stays where it is.
    if (page.CurrentColumnGroup() >= 0 && m_groups->currentIndex() != page.CurrentColumnGroup()) {
        // The tab only catches up with the logic here; without the block the tab bar would signal
        // the move as a change of tab.
        const QSignalBlocker block(m_groups);
        m_groups->setCurrentIndex(page.CurrentColumnGroup());
    }
    m_gridView->FitColumnsToWidth();
    m_gridView->setFocus();
    UpdateCommands();
}

bool CMailboxEditorPageWidget::SavePageData() {
    // Closing the editor writes its value to the model, so it has to come before the base saves;
    // otherwise the last typed value would be left out.
    if (!m_gridView->EndEdit(true)) return false;
    return TabPageOf::SavePageData();
}

bool CMailboxEditorPageWidget::ApplyPageData() {
    if (!m_gridView->EndEdit(true)) return false;
    return TabPageOf::ApplyPageData();
}

// The open editor sits on a column of the group being left, so it is closed before the columns
// change; the widths are fitted once the new columns are there.
void CMailboxEditorPageWidget::OnGroupTab(int index) {
    m_gridView->EndEdit(true);
    logic().SelectColumnGroup(index);
    m_gridView->FitColumnsToWidth();
}

// Only Delete and Edit depend on the grid's state. The two add buttons stay enabled, and
// OnAddRange checks for room when it is clicked.
void CMailboxEditorPageWidget::UpdateCommands() {
    const CTabMBoxEditorPage& page = logic();
    m_delete->setEnabled(page.CanDelete());
    m_edit->setEnabled(page.CanEdit());
}

void CMailboxEditorPageWidget::OnAddMailbox() {
    m_gridView->EndEdit(true);
    logic().AddMailbox();
    // The click may have taken the focus to the button; this hands the keyboard back to the grid.
    m_gridView->setFocus();
    UpdateCommands();
}

void CMailboxEditorPageWidget::OnAddRange() {
    m_gridView->EndEdit(true);
    CTabMBoxEditorPage& page = logic();
    // Room is checked before the dialog is built, so nobody fills in a range that has no place to
    // go.
    if (!page.CheckRoomForMore()) return;
    const CSystemParameters* groups = nullptr;
    // Without a validation host the system parameters stay null, and the range logic is built with
    // that null.
    if (schema::IValidationHost* host = GetValidateParams().GetHost()) groups = host->GetSystemParameters();
    CAddMailboxRangeLogic rangeLogic(&page.WorkingCopy(), page.Grid().GetItemCount(), page.MailboxNumberLength(),
                                     groups);
    rangeLogic.operatorDayExtension = page.OperatorServiceDay();
    CAddMailboxRangeDialog dialog(std::move(rangeLogic), m_view ? m_view->messages() : nullptr, page.WizardMode(),
                                  this);
    if (dialog.exec() != QDialog::Accepted) return;
    // rangeLogic was moved into the dialog, so the values entered are read from the dialog's logic
    // and not from the local object.
    const CAddMailboxRangeLogic& r = dialog.logic();
    page.AddRange(r.FirstValue(), r.LastValue(), r.CountValue(), r.sameNumber);
    m_gridView->viewport()->update();
    m_gridView->setFocus();
    UpdateCommands();
}

void CMailboxEditorPageWidget::OnDeleteMailbox() {
    m_gridView->EndEdit(true);
    logic().DeleteSelected();
    UpdateCommands();
}

bool CMailboxEditorPageWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_gridView->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The event comes from the viewport, so its position is already in the coordinates indexAt
        // expects.
        const QModelIndex i = m_gridView->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // The view counts columns as displayed while the flags are kept by model column, hence the
        // mapping. Link cells are left to the grid, and a double click outside the cells gives an
        // invalid index.
        if (i.isValid() && !(logic().Grid().GetCellFlags(i.row(), logic().Grid().ModelColumnOfDisplay(i.column())) &
                             controls::GCF_LINK))
            // Once the grid has taken the double click: a cell it opened no
            // editor on (read-only, or no value to edit) opens the sheet.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // An active modal window means the double click has already led to a dialog,
                    // so no sheet is opened on top of it. The queued call is bound to the page and
                    // is dropped if the page goes first.
                    if (!m_gridView->OpenEditor() && !QApplication::activeModalWidget()) OnEditMailbox();
                },
                Qt::QueuedConnection);
    }
    // The event is passed on even after a match, so the grid still handles the double click
    // itself.
    return radurad::TabPageOf<CTabMBoxEditorPage>::eventFilter(watched, event);
}

void CMailboxEditorPageWidget::OnEditMailbox() {
    m_gridView->EndEdit(true);
    logic().EditMailbox();
    UpdateCommands();
}

void CMailboxEditorPageWidget::OnCopy() {
    m_gridView->Copy();
}

void CMailboxEditorPageWidget::OnPaste() {
    // The cells a paste fills are asked for their data once, so they are
    // known to the page before the paste binds them.
    controls::CGridModel& grid = logic().Grid();
    // The returned text is dropped; the call itself is what counts. Unselected cells cost only the
    // selection test.
    for (int r = 0; r < grid.GetItemCount(); ++r)
        for (int d = 0; d < grid.columnCount(); ++d)
            if (grid.IsSelected(r, grid.ModelColumnOfDisplay(d))) grid.GetCellText(r, grid.ModelColumnOfDisplay(d));
    m_gridView->Paste();
}

void CMailboxEditorPageWidget::OnUndo() {
    m_gridView->Undo();
}

void CMailboxEditorPageWidget::OnSelectAll() {
    // Override cursors stack in Qt, so each set needs its one restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    logic().SelectAll();
    QApplication::restoreOverrideCursor();
    // The selection was changed in the logic and not through the view, so a repaint is requested.
    m_gridView->viewport()->update();
}

// An empty result means the page does not know the command; false means it knows it but cannot run
// it now.
std::optional<bool> CMailboxEditorPageWidget::PageCommandState(uint32_t id) {
    const controls::CGridModel& grid = logic().Grid();
    switch (id) {
        case radurad::cmd::kEditUndo:
            return grid.CanUndo();
        case radurad::cmd::kEditCut:
            return false;
        case radurad::cmd::kEditCopy:
            return grid.CanCopy();
        case radurad::cmd::kEditPaste:
            return grid.CanPaste();
        case radurad::cmd::kEditSelectAll:
            return true;
        case radurad::cmd::kEditDelete:
            return logic().CanDelete();
        default:
            return std::nullopt;
    }
}

bool CMailboxEditorPageWidget::OnPageCommand(uint32_t id) {
    // An empty optional differs from true just as false does, so unknown and disabled commands
    // both stop here. Cut, for example, reports false and never reaches the switch.
    if (PageCommandState(id) != true) return false;
    switch (id) {
        case radurad::cmd::kEditUndo:
            OnUndo();
            break;
        case radurad::cmd::kEditCopy:
            OnCopy();
            break;
        case radurad::cmd::kEditPaste:
            OnPaste();
            break;
        case radurad::cmd::kEditSelectAll:
            OnSelectAll();
            break;
        case radurad::cmd::kEditDelete:
            OnDeleteMailbox();
            break;
        default:
            return false;
    }
    return true;
}

std::unique_ptr<QMenu> CMailboxEditorPageWidget::BuildContextMenu() {
    namespace cmd = radurad::cmd;
    // The caller owns the menu although it has a parent; deleting it first removes it from the
    // page's children.
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("MailboxContextMenu");
    controls::FillMenu(menu.get(), {{static_cast<int>(cmd::kEditUndo), "Undo"},
                                    {},
                                    {static_cast<int>(cmd::kEditCut), "Cut"},
                                    {static_cast<int>(cmd::kEditCopy), "Copy"},
                                    {static_cast<int>(cmd::kEditPaste), "Paste"},
                                    {},
                                    {static_cast<int>(cmd::kEditSelectAll), "Select all"},
                                    {},
                                    {static_cast<int>(kCmdAddMailbox), "Add mailbox"},
                                    {static_cast<int>(kCmdAddRange), "Add range"},
                                    {},
                                    {static_cast<int>(kCmdEditMailbox), "Edit mailbox"},
                                    {},
                                    {static_cast<int>(kCmdDeleteMailbox), "Delete"}});
    // States are taken once, as the menu is built; separators carry no command and are skipped.
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) a->setEnabled(ContextCommandState(static_cast<uint32_t>(controls::MenuCommand(a))));
    return menu;
}

void CMailboxEditorPageWidget::OpenContextMenu(const QPoint& globalPos) {
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    controls::TrackTranslatedMenu(
        menu.get(), globalPos, [this](int command) { OnContextCommand(static_cast<uint32_t>(command)); },
        kMenuSection, false, false);
}

bool CMailboxEditorPageWidget::ContextCommandState(uint32_t id) {
    switch (id) {
        case kCmdAddMailbox:
        case kCmdAddRange:
            return true;
        case kCmdEditMailbox:
            return logic().CanEdit();
        case kCmdDeleteMailbox:
            return logic().CanDelete();
        default:
            // Other ids are asked of the Edit menu's rules, and one unknown there counts as
            // disabled.
            return PageCommandState(id).value_or(false);
    }
}

void CMailboxEditorPageWidget::OnContextCommand(uint32_t id) {
    // The state may have changed while the menu was open.
    if (!ContextCommandState(id)) return;
    switch (id) {
        case kCmdAddMailbox:
            OnAddMailbox();
            break;
        case kCmdAddRange:
            OnAddRange();
            break;
        case kCmdEditMailbox:
            OnEditMailbox();
            break;
        case kCmdDeleteMailbox:
            OnDeleteMailbox();
            break;
        default:
            // Undo, copy, paste and select all arrive here, and OnPageCommand checks their state
            // again before running them.
            OnPageCommand(id);
            break;
    }
}

}  // namespace mailboxes
