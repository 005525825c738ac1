#include "console/editors/system/qt/system_parameter_page_widget.h"

#include "console/controls/models/param_tree_model.h"
#include "console/editors/hardware/hardware_page.h"
#include "console/editors/mailboxes/mbx_editor_page.h"
#include "console/editors/settingspages/cos_page.h"
#include "console/editors/ports/port_trunk_page.h"
#include "console/editors/settingspages/service_pages.h"
#include "console/editors/system/security_page.h"
#include "console/controls/qt/hyperlink.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/document/group_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/shared_work.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/document/table_groups.h"
#include "console/editors/system/qt/security_page_widget.h"
#include "console/editors/system/qt/system_dialogs_qt.h"
#include "console/schema/validate_params.h"
#include "console/common/messages.h"
#include "console/shell/qt/page_registry.h"
#include "console/shell/qt/tab_page_container.h"
#include "console/shell/qt/view_widget.h"
#include "console/text/text_lookup.h"

#include <QTabBar>
#include "console/shell/qt/sec_tab_ctrl.h"
#include <QTimer>
#include <QVBoxLayout>

namespace syspages {
namespace {

// The key is looked up at each call; fromStdString reads the translated text as UTF-8.
QString Tr(const char* key) {
    return QString::fromStdString(text::GetTranslatedText(key));
}

// One handler serves every page of this class. Being a local static, it is built at the first
// call, so registration code may set it at any point of the start-up.
std::function<bool(SystemParameterPageWidget&, int32_t)>& LinkHandler() {
    static std::function<bool(SystemParameterPageWidget&, int32_t)> handler;
    return handler;
}

// The notice that the document's service settings or hardware settings were
// replaced under an open page.
constexpr int32_t kNoticeValuesReplaced = 103;
// The notice that mailboxes were deleted (the document keeps their numbers).
constexpr int32_t kNoticeMailboxesDeleted = 101;
// The dialog template of the PBX parameters page (its help topic).
constexpr int kPbxParametersTemplate = 182;

}  // namespace

// Replaces the handler for pages already open too, since each click looks it up anew. An empty
// function turns the click-to-edit items off.
void SystemParameterPageWidget::SetLinkHandler(std::function<bool(SystemParameterPageWidget&, int32_t)> handler) {
    LinkHandler() = std::move(handler);
}

// The callbacks given to the logic and the model capture this page, but the view is still null
// here: until a view is set, no other page is found and the hint leads nowhere.
SystemParameterPageWidget::SystemParameterPageWidget(std::unique_ptr<CTabSystemParameterPage> owned, QWidget* parent)
    : TabPageOf(std::move(owned), parent) {
    setObjectName("systemParameterPage");
    SetDescription(Tr("IDSystemParameterPageTitle"));
    m_tabs = new radurad::controls::CSECTabCtrl;
    m_tabs->setObjectName("systemSubTabs");
    m_model = new controls::CParametersTreeModel(this);
    m_tree = new controls::CParametersTreeCtrl;
    m_tree->setObjectName("systemTree");
    m_tree->setModel(m_model);
    // The parameters tab: the tree and, under it, the hint of the selected
    // item with its link.
    auto* parameters = new QWidget;
    parameters->setObjectName("parametersTab");
    auto* column = new QVBoxLayout(parameters);
    column->setContentsMargins(0, 0, 0, 0);
    // The layout makes the parameters widget the tree's parent; ApplyPageData relies on that to
    // find this tab again.
    column->addWidget(m_tree, 1);
    m_hint = new controls::CHyperLink(parameters);
    m_hint->setObjectName("parameterHint");
    m_hint->SetBackgroundColor(palette().color(QPalette::Window));
    connect(m_hint, &controls::CHyperLink::clicked, this, [this] { FollowHint(); });
    column->addWidget(m_hint);
    // With no item selected yet, this gives the hint line and its target page a defined first
    // state.
    ShowHint(nullptr);
    // The group tabs come before it once the working copy is loaded.
    m_tabs->AddPage(Tr("IDTabSystemParameterPage.cpp.Parameters"), parameters);
    body()->addWidget(m_tabs, 1);
    logic().markOpenPage = [this](int32_t id, uint32_t mark, CTabSystemParameterPage::PageMark what) {
        return MarkOpenPage(id, mark, what);
    };
    // Does nothing when the page has no view or the mailbox page is not open.
    logic().notifyMailboxPage = [this](int32_t code) {
        radurad::ITabPage* page = m_view ? m_view->FindTabPage(radurad::page::kMailboxes) : nullptr;
        if (page) page->OnPageNotify(this, code, 0);
    };
    // A new PBX type or integration mode brings its defaults, once the value
    // is stored.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex&) {
        // The change may be reported for the value column, while the node is looked up by the
        // item's first column.
        CParametersNode* node = m_model->GetItemNode(from.siblingAtColumn(0));
        const CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
        // Changes reported while ApplyPbxChange rebuilds the tree are its own work; without the
        // flag they would start another round.
        if (!d || (d->GetID() != kPbxTypeId && d->GetID() != kIntegrationModeId) || m_applyingPbx) return;
        const std::string value = d->GetValueAsString().str();
        // Slot 0 holds the last PBX type, slot 1 the last integration mode.
        std::string& last = m_lastPbxValue[d->GetID() == kPbxTypeId ? 0 : 1];
        // A repeated report of the same value ends here. Going from A to B stores B and passes A
        // on as the previous value; a second report of B then finds no difference.
        if (value == last) return;
        const std::string previous = last;
        last = value;
        const int32_t id = d->GetID();
        // Applying the change replaces the whole tree, which must not happen while the model is
        // still reporting from it, so it waits for the event loop. Only the id and the old text
        // are captured because the node may be gone by then; the timer is dropped if the page is
        // destroyed first.
        QTimer::singleShot(0, this, [this, id, previous] { ApplyPbxChange(id, previous); });
    });
    m_model->SetNotifyHandler([this](controls::CParametersCtrlNotify& n) -> controls::NotifyAnswer {
        switch (n.kind) {
            case controls::kNotifyValueChanging:
                // The mark is set when a change is announced, before the value is stored.
                // Returning no answer raises no objection.
                logic().MarkChanged(radurad::dirty4::kSystemKeys);
                return std::nullopt;
            case controls::kNotifyValidate: {
                // The validator gets this document's mailboxes before each check; without a
                // document its owner stays as it was.
                if (radurad::CRaduradDoc* doc = logic().Document())
                    GetValidateParams().SetOwner(&doc->Groups().Mailboxes());
                // The text of a failed check goes back to the tree as the answer; no answer means
                // the value is accepted here.
                if (schema::ValidateResult r = GetValidateParams().Validate(n.node, n.text, schema::VALIDATE_SYSTEM))
                    return r->text;
                return std::nullopt;
            }
            case controls::kNotifyLinkClick: {
                const CParameterDescriptor* d = n.node ? n.node->GetParameterDescriptor() : nullptr;
                // The model holds copies of the items without their tree: the
                // parent is the model's parent item.
                const QModelIndex item = n.node ? treeModel()->FindItemByNode(n.node) : QModelIndex();
                const CParametersNode* parent =
                    item.parent().isValid() ? treeModel()->GetItemNode(item.parent()) : nullptr;
                const CParameterDescriptor* pd = parent ? parent->GetParameterDescriptor() : nullptr;
                // Stored before the handler runs, so that it can read LinkParentId() to tell under
                // which parent the item was clicked. A top-level item gives 0.
                m_linkParentId = pd ? pd->GetID() : 0;
                if (d && LinkHandler()) LinkHandler()(*this, d->GetID());
                return std::nullopt;
            }
            case controls::kNotifySelChanged:
                ShowHint(n.node);
                return std::nullopt;
            default:
                return std::nullopt;
        }
    });
}

// Works on a copy of the whole tree as shown, so edits made to other items survive when the tree
// is set again. The logic is asked first and may refuse; otherwise modes, defaults, working copy
// and display follow in that order.
void SystemParameterPageWidget::ApplyPbxChange(int32_t nodeId, const std::string& previous) {
    // Both ways out of this method clear the flag; any new return must do so too, or later PBX
    // changes would be ignored.
    m_applyingPbx = true;
    CParametersTree shown;
    m_model->GetParametersTree(QModelIndex(), shown);
    if (!logic().BeforePbxChange()) {
        // No snapshot, no change: the item shows its value again.
        CParameterDescriptor* d = shown.GetParameterDescriptorByID(
            nodeId == kPbxTypeId ? "IDPBXParams|IDPBXEnv|IDPBXType" : "IDPBXParams|IDPBXEnv|IDIntegrationMode");
        if (d) d->SetValue(previous);
        logic().Working().GetMainTree() = shown;
        m_tree->SetParametersTree(&logic().Working().GetMainTree());
        // The refused value was already stored as the last one. After A to B is refused, this puts
        // A back, so choosing B again counts as a change and is tried again.
        RememberPbxValues();
        m_applyingPbx = false;
        return;
    }
    radurad::CRaduradDoc* doc = logic().Document();
    // Only a new PBX type changes which integration modes are on offer; the list is refilled
    // before the defaults are applied to the same tree.
    if (nodeId == kPbxTypeId && doc) {
        CSTR::CString pbx;
        shown.GetValueAsStringByID("IDPBXParams|IDPBXEnv|IDPBXType", pbx);
        FillIntegrationModes(shown, pbx.str(), doc->GetSystemType());
    }
    const std::string failure = logic().ApplyPbxDefaults(shown);
    // The tree is shown again even when the defaults reported a failure, so the display and the
    // working copy agree.
    logic().Working().GetMainTree() = shown;
    m_tree->SetParametersTree(&logic().Working().GetMainTree());
    RememberPbxValues();
    m_applyingPbx = false;
    // The message comes last, when the tree, the remembered values and the flag are settled.
    if (!failure.empty()) logic().ShowMessage(failure, radurad::mb::kOk);
}

// Must follow each replacement of the whole tree; otherwise the next edit would be compared with
// outdated values.
void SystemParameterPageWidget::RememberPbxValues() {
    CSTR::CString pbx, mode;
    const CParametersTree& main = logic().Working().GetMainTree();
    main.GetValueAsStringByID("IDPBXParams|IDPBXEnv|IDPBXType", pbx);
    main.GetValueAsStringByID("IDPBXParams|IDPBXEnv|IDIntegrationMode", mode);
    m_lastPbxValue[0] = pbx.str();
    m_lastPbxValue[1] = mode.str();
}

void SystemParameterPageWidget::ShowLogicState() {
    if (!logic().Loaded()) return;
    if (m_model->ItemCount() > 0) {
        // The mailbox-number length may have changed since the last show.
        const QModelIndex fax = m_model->FindItemByPath(kFaxManagerPath);
        if (fax.isValid()) LabelFaxManagerItem(fax);
        return;
    }
    LabelFaxManager(logic().Working().GetMainTree(), logic().MailboxNumberLength());
    m_tree->SetParametersTree(&logic().Working().GetMainTree());
    RememberPbxValues();
    radurad::CRaduradDoc* doc = logic().Document();
    if (!m_singlePage && !m_groupTabs.mailboxGroups && doc) {
        radurad::MessageBoxService* messages = doc->Services().messageBox;
        m_groupTabs = groups::MakeGroupTabs(m_tabs, *doc, logic().Working(), messages);
        m_tabs->InsertPage(0, Tr("IDTabSystemParameterPage.cpp.MailboxGroup"), m_groupTabs.mailboxGroups);
        m_tabs->InsertPage(1, Tr("IDTabSystemParameterPage.cpp.ExtensionGroup"), m_groupTabs.extensionGroups);
        m_tabs->InsertPage(2, Tr("IDTabSystemParameterPage.cpp.SCNA"), m_groupTabs.callerNames);
        for (groups::GroupTabWidget* tab : {m_groupTabs.mailboxGroups, m_groupTabs.extensionGroups})
            tab->showTab = [this, tab] {
                if (m_view && pageId >= 0) m_view->ShowTabPage(pageId, true);
                m_tabs->ActivateTab(m_tabs->IndexOf(tab));
            };
        m_tabs->ActivateTab(0);
    }
}

// Returns true only when the item was really replaced; indexes to the old item should not be used
// after that.
bool SystemParameterPageWidget::LabelFaxManagerItem(const QModelIndex& item) {
    // The item is shown again from a labelled copy of itself (its value,
    // edited or not, stays).
    CParametersTree one;
    m_model->GetParametersTree(item.siblingAtColumn(0), one);
    if (!LabelFaxManagerNode(one.GetRootItem(), logic().MailboxNumberLength())) return false;
    // Already so named: nothing to show again.
    if (item.siblingAtColumn(0).data().toString().toStdString() == one.GetRootItem()->GetName().str()) return false;
    return m_model->ReplaceItem(item.siblingAtColumn(0), one).isValid();
}

// Reads the text shown in the value column, so an edit counts before it is saved. Without the
// item, as in an empty tree, the answer is false.
bool SystemParameterPageWidget::TwelveHourClock() const {
    const QModelIndex item = m_model->FindItemByPath("IDTimeSetting|IDSysClock|IDTimeFormat");
    return item.isValid() && item.siblingAtColumn(1).data().toString() == Tr("IDMessageTabParametersPage_02");
}

void SystemParameterPageWidget::OnLogicNotified(int32_t code, uint32_t) {
    radurad::CRaduradDoc* doc = logic().Document();
    if (!doc) return;
    if ((code & 0xFFFF) == kNoticeSubtreeEdited) {
        // The upper 16 bits carry the node id and the lower 16 the notice. For the whole tree,
        // 616, the upper half adds 40370176, and the shift gives 616 back. Shifting as unsigned
        // fills with zeros, so the id cannot turn negative.
        TakeEditedSubtree(static_cast<int32_t>(static_cast<uint32_t>(code) >> 16));
        return;
    }
    if ((code & 0xFFFF) != kNoticeMailboxesDeleted) return;
    const std::vector<uint32_t>& deleted = doc->Groups().DeletedMailboxes();
    // The tree shown: a deleted fax manager is no longer set.
    if (m_model->ItemCount() > 0) {
        // The logic deals with its own data here; the shown item is a separate copy and is cleared
        // below.
        logic().OnMailboxesDeleted(deleted);
        const QModelIndex fax = m_model->FindItemByPath(kFaxManagerPath);
        CParametersNode* node = fax.isValid() ? m_model->GetItemNode(fax) : nullptr;
        if (node && node->GetParameterDescriptor() && IsDeletedMailbox((*node)->GetValueAsString().str(), deleted))
            m_model->SetItemValueString(fax, std::string());
    }
    // The group tabs are missing before the first show and when the page is hosted alone.
    if (!m_groupTabs.mailboxGroups) return;
    // The cast is unchecked: it relies on MakeGroupTabs giving this tab a MailboxGroupsLogic.
    auto& mailboxGroups = static_cast<groups::MailboxGroupsLogic&>(m_groupTabs.mailboxGroups->Logic());
    mailboxGroups.OnMailboxesDeleted(deleted);
    m_groupTabs.mailboxGroups->Refill();
}

void SystemParameterPageWidget::TakeEditedSubtree(int32_t nodeId) {
    // Only a tree on show takes it; a later first show reads the document.
    if (m_model->ItemCount() == 0) return;
    // The user's edits elsewhere in the tree stay.
    TakeControlState();
    // The edits were taken into the working copy just before, so the logic replaces the edited
    // part on top of them. If it declines, the display stays as it is.
    if (!logic().TakeEditedSubtree(nodeId)) return;
    CParametersTree& main = logic().Working().GetMainTree();
    // Setting the whole tree builds new items, so the PBX values are remembered again, the top
    // level is opened and the first item selected.
    if (nodeId == kWholeTreeEditedId) {
        m_tree->SetParametersTree(&main);
        RememberPbxValues();
        for (int row = 0; row < m_model->rowCount(); ++row) m_tree->expand(m_model->index(row, 0));
        if (m_model->rowCount() > 0) m_tree->SelectNode(m_model->index(0, 0));
        return;
    }
    const char* textId = EditedSubtreeOf(nodeId);
    CParametersTree subtree;
    const QModelIndex item = m_model->FindItemByPath(textId);
    // Checks both sides before replacing: the item must be on show and the subtree present in the
    // working copy.
    if (!item.isValid() || !main.ExtractSubtree(textId, subtree)) return;
    const QModelIndex replaced = m_model->ReplaceItem(item, subtree);
    if (replaced.isValid()) m_tree->expand(replaced);
}

// The flag is read when the group tabs would be made, so setting it after the first show would not
// remove them.
void SystemParameterPageWidget::SetSinglePage() {
    m_singlePage = true;
    m_tabs->tabBar()->hide();
    // The tree takes the hint's place.
    m_hint->hide();
}

void SystemParameterPageWidget::SetViewLogic(radurad::CRaduradView* view) {
    m_view = view;
}

void SystemParameterPageWidget::SetView(radurad::ViewWidget* view) {
    m_view = view ? &view->logic() : nullptr;
}

void SystemParameterPageWidget::ShowHint(const CParametersNode* node) {
    const CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    const ParameterHint hint = HintFor(d ? d->GetID() : 0, d && d->IsDisabled());
    m_hintPage = hint.page;
    // A hint without a page is a plain text: the link is switched off.
    m_hint->setText(Tr(hint.key));
    m_hint->SetLinkEnabled(hint.page >= 0);
}

void SystemParameterPageWidget::FollowHint() {
    if (m_hintPage >= 0 && m_view) m_view->PostPageCallback(m_hintPage, nullptr, 0);
}

// Returns false only when the page is not open or has no logic behind it; the caller then knows
// that nothing was marked.
bool SystemParameterPageWidget::MarkOpenPage(int32_t id, uint32_t mark, CTabSystemParameterPage::PageMark what) {
    using Mark = CTabSystemParameterPage::PageMark;
    radurad::ITabPage* page = m_view ? m_view->FindTabPage(id) : nullptr;
    radurad::ITabPage* other = page ? radurad::CTabPageAdapter::LogicOf(page) : nullptr;
    if (!other) return false;
    // A page marked by a PBX change keeps the snapshot it may roll back to;
    // one rolled back lets it go.
    radurad::CRaduradDoc* markingDoc = logic().Document();
    // The lock gives shared ownership, so a page holding the snapshot keeps it alive. After a
    // rollback the pointer is left null on purpose, which makes the pages below release theirs.
    std::shared_ptr<CRelativeParametersFile> snapshot =
        markingDoc && what != Mark::kRolledBack ? markingDoc->Groups().relativeParameters.lock() : nullptr;
    if (auto* services = dynamic_cast<settingspages::CTabServiceSettingsPage*>(other)) {
        // Without a snapshot and without a rollback, the page keeps whatever it held before.
        if (snapshot || what == Mark::kRolledBack) services->heldSnapshot = snapshot;
        // A plain change mark ends here: the page's values are neither reloaded nor announced as
        // replaced.
        if (what == Mark::kChangeMark) {
            services->SetChangedByPbx(mark);
            return true;
        }
        // The page's copy takes the document's service settings again.
        radurad::CRaduradDoc* doc = logic().Document();
        try {
            if (doc) services->Working().Assign(doc->Groups().ServiceSettings());
        } catch (...) {
            logic().ShowMessage(text::GetTranslatedText("IDMsgServicePages_RollBackFailed"), radurad::mb::kOk);
        }
        // Sent after the copy was renewed, so the page can refresh from the new values.
        page->OnPageNotify(this, kNoticeValuesReplaced, 0);
        services->SetValuesPushed(what == Mark::kValuesPushed);
        if (what == Mark::kRolledBack) services->SetChangedByPbx(0);
        return true;
    }
    if (auto* hw = dynamic_cast<hardware::CTabHWSettingPage*>(other)) {
        if (snapshot || what == Mark::kRolledBack) hw->heldSnapshot = snapshot;
        if (what == Mark::kChangeMark) {
            hw->writeRequested = mark != 0;
            return true;
        }
        // Unlike the service settings, no working copy is assigned here; the notice alone tells
        // the page.
        page->OnPageNotify(this, kNoticeValuesReplaced, 0);
        hw->relativeValuesChanged = what == Mark::kValuesPushed;
        if (what == Mark::kRolledBack) hw->writeRequested = false;
        return true;
    }
    // The remaining kinds of page know only a mark. A mark of 5 arrives as 5 with a change mark,
    // but pushed values or a rollback pass 0 and clear it.
    const uint32_t flag = what == Mark::kChangeMark ? mark : 0;
    if (auto* security = dynamic_cast<CTabSystemSecurityPage*>(other)) {
        security->SetChangedByPbx(flag);
        return true;
    }
    if (auto* portsPage = dynamic_cast<ports::CTabPORTTRUNKPage*>(other)) {
        portsPage->SetChangedByPbx(flag);
        return true;
    }
    if (auto* mailboxes = dynamic_cast<mailboxes::CTabMBoxEditorPage*>(other)) {
        mailboxes->SetChangedByPbx(flag);
        return true;
    }
    if (auto* classes = dynamic_cast<settingspages::CTabCOSPage*>(other)) {
        classes->SetChangedByPbx(flag);
        return true;
    }
    // An open page of another kind counts as found, though nothing is marked on it.
    return true;
}

void SystemParameterPageWidget::TakeControlState() {
    // An empty model means the tree was never filled; copying it would wipe the working copy.
    if (m_model->ItemCount() > 0) m_model->GetParametersTree(QModelIndex(), logic().Working().GetMainTree());
}

void SystemParameterPageWidget::ActivateSubTab(int32_t index) {
    // An index outside the tabs leaves the active tab alone, but the base class is still told.
    if (index >= 0 && index < m_tabs->GetPageCount()) m_tabs->ActivateTab(index);
    TabPageOf::ActivateSubTab(index);
}

int32_t SystemParameterPageWidget::ActiveSubTab() const {
    return m_tabs->GetActiveTab();
}

bool SystemParameterPageWidget::SavePageData() {
    // Ends an open edit first, so that the value being typed is part of what is saved; if the edit
    // cannot be ended, nothing is saved.
    if (!m_tree->EndEdit(true)) return false;
    return TabPageOf::SavePageData();
}

bool SystemParameterPageWidget::ApplyPageData() {
    if (m_model->ItemCount() > 0 && !m_tree->EndEdit(true)) return false;
    // The group tabs' checks come first; a refusal shows its tab.
    for (groups::GroupTabWidget* tab : {m_groupTabs.mailboxGroups, m_groupTabs.extensionGroups}) {
        if (tab && !tab->ValidateBeforeApply()) {
            m_tabs->ActivateTab(m_tabs->IndexOf(tab));
            return false;
        }
    }
    const bool ok = TabPageOf::ApplyPageData();
    // Groups and caller names added so far are on their way to the unit.
    if (ok) {
        for (groups::GroupTabWidget* tab : {m_groupTabs.mailboxGroups, m_groupTabs.extensionGroups})
            if (tab) tab->Applied();
        if (m_groupTabs.callerNames) m_groupTabs.callerNames->Applied();
    }
    if (!ok && !logic().FailingPath().empty()) {
        m_tabs->ActivateTab(m_tabs->IndexOf(m_tree->parentWidget()));
        const QModelIndex item = m_model->FindItemByPath(logic().FailingPath());
        if (item.isValid()) m_tree->SelectNode(item);
    }
    return ok;
}

namespace {

// The container that hosts the page: its Cancel (and the close box) asks the
// page's cancel first, which rolls a PBX change back or keeps the dialog open.
class PbxParametersContainer : public radurad::CTabPageContainerDlg {
public:
    using CTabPageContainerDlg::CTabPageContainerDlg;
    void reject() override {
        // Without a page there is nothing to ask. If the page declines to close, the base class is
        // not called and the dialog stays open.
        if (!page || page->ConfirmClosePage()) CTabPageContainerDlg::reject();
    }
};

}  // namespace

// Runs modally and returns after the dialog closes, so the document and the edited set need to
// live only as long as the call.
bool RunPbxParametersDialog(QWidget* parent, radurad::CRaduradDoc& doc, CSystemParameters& edited) {
    PbxParametersContainer dialog(parent);
    auto logic = std::make_unique<CTabSystemParameterPage>(&doc);
    // The edited set is given to the logic before the widget is built, so the page never shows the
    // document's own set first.
    logic->SetEditedSet(&edited);
    auto page = std::make_unique<SystemParameterPageWidget>(std::move(logic));
    page->SetSinglePage();
    if (auto* view = reinterpret_cast<radurad::CRaduradView*>(radurad::GetActiveRaduradView()))
        page->SetViewLogic(view);
    // The dialog takes ownership, so all settings on the page itself are made before this move.
    dialog.page = std::move(page);
    dialog.pageTemplate = kPbxParametersTemplate;
    dialog.pageKeepDescription = false;
    dialog.caption = Tr("IDNewMessageCOSParametersPage02");
    dialog.options = radurad::CTabPageContainerDlg::kNoApply;
    dialog.resize(460, 520);
    return dialog.exec() == QDialog::Accepted;
}

// To be run before the pages are opened: it connects the dialogs, gives the mailbox editors the
// function that runs the PBX dialog, and registers the page makers.
void RegisterSystemPages() {
    RegisterSystemDialogs();
    mailboxes::SetPbxEnvironmentRunner(&RunPbxParametersDialog);
    RegisterQuickSetupPbxParameters();
    radurad::RegisterTabPage(
        4,
        [](radurad::ViewWidget& view, int32_t, const QString&, QWidget* parent) -> std::unique_ptr<radurad::ITabPage> {
            // A document of another type gives null, and the page is then made without one.
            auto* doc = dynamic_cast<radurad::CRaduradDoc*>(view.documentPtr().get());
            auto page =
                std::make_unique<SystemParameterPageWidget>(std::make_unique<CTabSystemParameterPage>(doc), parent);
            // Needed for the hint's link and for reaching other open pages after a PBX change.
            page->SetView(&view);
            return page;
        });
    radurad::RegisterTabPage(
        7,
        [](radurad::ViewWidget& view, int32_t, const QString&, QWidget* parent) -> std::unique_ptr<radurad::ITabPage> {
            auto* doc = dynamic_cast<radurad::CRaduradDoc*>(view.documentPtr().get());
            return std::make_unique<SecurityPageWidget>(std::make_unique<CTabSystemSecurityPage>(doc), parent);
        });
}

}  // namespace syspages
