/*
 * Runs the two-tab mailbox property sheet and the small dialogs opened from its rows.
 * RunMailboxPropertySheet and RunDefaultMailboxSheet copy the mailbox, let the pages edit the copy
 * and write it back after OK. Each page receives its parameters in a working tree, moves them into
 * its tree control when first shown and reads them back on apply. The mailbox page hosts the
 * class-of-service page: it holds the copied class set and loads the class the mailbox currently
 * names. The item editors below change a descriptor, the mailbox copy or the document's system
 * parameters directly. Messages go through one replaceable service, MailboxSheetMessageBoxes.
 */
#include "console/editors/mailboxes/qt/mailbox_sheet.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QLayout>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>
#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

#include "console/shell/app_commands.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/models/text_ops.h"
#include "console/controls/qt/hyperlink.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/controls/qt/text_controls.h"
#include "console/document/group_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/shell/qt/window_help.h"
#include "console/tables/default_mailbox.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/mailboxes/mailbox_password.h"
#include "console/editors/mailboxes/qt/mailbox_notification_page.h"
#include "console/editors/mailboxes/qt/mailbox_edit_parameters_dialog.h"
#include "console/editors/mailboxes/qt/mailbox_password_dialog.h"
#include "console/editors/mailboxes/qt/mailbox_pers_cust_serv_dialog.h"
#include "console/editors/mailboxes/qt/mailbox_sheet_cos.h"
#include "console/editors/mailboxes/qt/subscribers_dialog.h"
#include "console/editors/timeframes/qt/time_frame_dialog.h"
#include "console/editors/system/system_parameter_page.h"
#include "console/schema/schema_text.h"
#include "console/schema/security_trees.h"
#include "console/shell/view_logic.h"
#include "console/document/shared_work.h"
#include "console/schema/system_parameters.h"
#include "console/schema/validate_params.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/shell/qt/qt_message_box.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/text_format.h"
#include "core/codec/mailbox.h"
#include "core/foundation/bcd.h"

namespace mailboxes {

using controls::CParametersCtrlNotify;
using controls::NotifyAnswer;

namespace {

// The service set by SetMailboxSheetMessageBoxes, held as a plain pointer and not owned. Null
// selects the built-in Qt boxes.
radurad::MessageBoxService* g_boxes = nullptr;
constexpr const char* kSheetSection = "INCODE.OR.MAILBOXSHEET";
// The longest PBX call waiting sequence.
constexpr int kMaxCallWaitingChars = 16;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The tree control of a page with its two columns, the details link below.
void BuildTreePage(QWidget* page, controls::CParametersTreeModel*& model, controls::CParametersTreeCtrl*& tree,
                   controls::CHyperLink*& details) {
    // The three controls are children of the page, so it deletes them; the reference parameters
    // just give the caller pointers to them. The page gets its layout here too, which is why
    // callers can add further widgets through layout() only after this call.
    model = new controls::CParametersTreeModel(page);
    tree = new controls::CParametersTreeCtrl(page);
    tree->setModel(model);
    tree->setColumnWidth(0, 190);
    tree->setColumnWidth(1, 155);
    // The names and values of the rows shown both show whole: the page asks
    // for their width (the sheet grows to it, within its screen) whenever
    // the rows shown change; it never shrinks while the sheet is open.
    auto widen = [tree] {
        const QAbstractItemView* view = tree;  // its measure of the rows shown is public there
        // The hints cover the rows on display, so opening a branch with longer names raises them.
        // A value of zero or less means there is nothing to measure yet, and the width is left
        // alone.
        const int names = view->sizeHintForColumn(0), values = view->sizeHintForColumn(1);
        if (names <= 0 || values <= 0) return;
        // The tree keeps room for a scroll bar beside the one it may show.
        int need = names + values + 2 * tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * tree->frameWidth();
        // At most nine tenths of the screen are used: on a screen with 1920 available pixels the
        // tree asks for no more than 1728, and longer texts are then cut or scrolled.
        if (const QScreen* screen = tree->screen()) need = std::min(need, screen->availableGeometry().width() * 9 / 10);
        if (need > tree->minimumWidth()) tree->setMinimumWidth(need);
    };
    // All these connections are queued, so the measuring runs from the event loop after the tree
    // has dealt with the change itself. A direct call could measure rows that the view has not
    // laid out yet. The tree is the context object, so the connections end with it.
    for (auto signal : {&QTreeView::expanded, &QTreeView::collapsed})
        QObject::connect(tree, signal, tree, widen, Qt::QueuedConnection);
    QObject::connect(model, &QAbstractItemModel::modelReset, tree, widen, Qt::QueuedConnection);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, tree, widen, Qt::QueuedConnection);
    QObject::connect(model, &QAbstractItemModel::dataChanged, tree, widen, Qt::QueuedConnection);
    // The details link of the selected item.
    details = new controls::CHyperLink(page);
    details->setObjectName("details");
    details->SetLinkEnabled(false);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(tree, 1);
    layout->addWidget(details);
}

// Widens the tree's window, within its screen, until the tree's names and
// values show whole: a class's settings carry their ranges in their names.
void WidenToShowTree(controls::CParametersTreeCtrl* tree) {
    // Works only for a tree placed inside a laid-out window. A tree that is itself the window, or
    // a window without a layout, has nothing that would pass the width on.
    QWidget* window = tree->window();
    if (!window || window == tree || !window->layout()) return;
    const int needed = tree->WidthShowingAll();
    // Without a known screen there is no limit, and the needed width itself stands in for it.
    const int screen = window->screen() ? window->screen()->availableGeometry().width() * 9 / 10 : needed;
    if (tree->width() >= needed) return;
    // The tree's minimum width is raised just for the resize. Activating the layout makes the
    // window's minimum size hint include it, and expandedTo then enlarges the window without
    // shrinking either dimension. Without the activate call the hint could still be the old one.
    tree->setMinimumWidth(std::min(needed, screen));
    window->layout()->activate();
    window->resize(window->size().expandedTo(window->minimumSizeHint()));
    // The user may make it narrower again.
    tree->setMinimumWidth(0);
    // Activated again so that the layout drops the raised minimum; otherwise the window would keep
    // refusing to become narrower.
    window->layout()->activate();
}

// A null node and a node without a descriptor both give an empty string, so callers can compare or
// show the result without testing the node first.
std::string NodeValue(const CParametersNode* node) {
    return node && node->GetParameterDescriptor() ? (*node)->GetValueAsString().str() : std::string();
}

// The message-manager and system-manager mailbox numbers of the document
// (empty when unknown).
std::pair<std::string, std::string> ManagerMailboxNumbers(radurad::CRaduradDoc& doc) {
    // The order matters to callers, which pass the halves on by position: first is the message
    // manager, second the system manager. Both stay empty when the document has no manager record.
    std::pair<std::string, std::string> numbers;
    if (const ManagerNumberRecord* managers = doc.Groups().GetManagerNumbers()) {
        char digits[8] = {};
        BCDToString(digits, managers->messageManager, 3);
        numbers.first = digits;
        char system[8] = {};
        BCDToString(system, managers->systemManager, 3);
        numbers.second = system;
    }
    return numbers;
}

}  // namespace

// Returns the member dialog's own result code, not a bool; RunMailboxItemEditor takes 1 as the
// sign that the list was edited. The manager numbers are passed along as plain strings and may be
// empty.
int EditDistributionList(QWidget* parent, radurad::CRaduradDoc& doc, CMailboxList* list, CParameterDescriptor& node,
                         const CParametersTree& values) {
    const auto managers = ManagerMailboxNumbers(doc);
    return EditDistributionListMembers(parent, list, node, values, &doc.Groups().Mailboxes(), managers.first,
                                       managers.second);
}

// Edits the members of one mailbox group. The dialog works on the copy in logic.members, and both
// members and removedSlots are assigned only after it returns 1, so any other ending leaves the
// caller's lists as they were.
bool EditMailboxGroupMembers(QWidget* parent, radurad::CRaduradDoc& doc, const std::string& groupName,
                             CMemberRecordList& members, const CMemberRecordList* unitMembers,
                             std::vector<int>& removedSlots) {
    CSubscribersLogic logic(text::FormatTranslatedText("IDMessageTabMailboxGroupPage_10", {groupName}), 100);
    logic.excludeManagers = true;
    logic.helpTopic = "data/16.htm#pg50_200pg-te0021";
    logic.members = members;
    logic.unitMembers = unitMembers;
    // Members show their mailbox's extension and names as they are now.
    CMailboxList& mailboxes = doc.Groups().Mailboxes();
    RefreshMemberNames(mailboxes, logic.members);
    const auto managers = ManagerMailboxNumbers(doc);
    if (RunSubscribersDialog(parent, logic, &mailboxes, managers.first, managers.second, nullptr) != 1) return false;
    members = logic.members;
    removedSlots = logic.removedSlots;
    return true;
}

// Keeps the two alternatives of a transfer setting consistent: a value picked from a list
// (IDSelect) or a custom service typed in. The alternative that is checked becomes usable and the
// other one is locked or reset. A null node means "work out which one is checked", as the edit
// parameters dialog needs when it opens.
void UpdateTransferOptions(controls::CParametersTreeModel& model, CParametersNode* node, const char* prefix) {
    // The prefix names the branch holding both rows: "IDCallTransferStatus" gives
    // "IDCallTransferStatus|IDSelect", while null looks for "IDSelect" at the top level, where
    // EditCallHandling puts it.
    const std::string p = prefix ? std::string(prefix) + "|" : std::string();
    const QModelIndex select = model.FindItemByPath(p + "IDSelect");
    const QModelIndex service = model.FindItemByPath(p + "IDMbxTransferToCustServ0");
    if (!node) {
        if (!select.isValid()) return;
        // Starting the search at the IDSelect row finds the checked option of that group. If
        // nothing is checked, node stays null and the check below ends the call without a change.
        const QModelIndex on = model.FindNextChecked(select, QModelIndex());
        node = on.isValid() ? model.GetItemNode(on) : nullptr;
    }
    if (!node || !node->GetParameterDescriptor() || !select.isValid() || !service.isValid()) return;
    CParametersNode* selectNode = model.GetItemNode(select);
    CParametersNode* serviceNode = model.GetItemNode(service);
    if (!selectNode || !serviceNode || !selectNode->GetParameterDescriptor() || !serviceNode->GetParameterDescriptor())
        return;
    const std::string none = radurad::TS("PARAMETERS", "IDNone");
    // This attribute bit makes the IDSelect row a list. It is set while that row is the chosen
    // option and cleared while the custom service is.
    const uint32_t listBit = 0x10;
    // The state before the switch is kept so that the end of the function can tell whether a row
    // really changed and has to be shown again.
    const uint32_t selectAttrs = (*selectNode)->GetGenericAttributes();
    const bool serviceEditable = (*serviceNode)->IsEditable();
    bool selectChanged = false, serviceChanged = false;
    switch ((*node)->GetID()) {
        case node_id::kSelect:
            // A notice can come from a row that is not the chosen option; then nothing may be
            // switched, or the unchosen row would take over.
            if (model.GetItemCheck(select) != 1) return;
            // Only the "none" text is cleared from the custom service here. A real service number
            // stays in the locked row, unlike in UpdateCallTransferStatus, which empties the row
            // each time.
            if (NodeValue(serviceNode) == none) {
                model.SetItemValueString(service, std::string());
                serviceChanged = true;
            }
            (*serviceNode)->MakeEditable(false);
            (*selectNode)->SetGenericAttributes(selectAttrs | listBit);
            break;
        case node_id::kTransferToCustServ0:
            if (model.GetItemCheck(service) != 1) return;
            // Choosing the custom service sets the list row to "none", so the two rows do not both
            // name a destination. The test avoids setting it again at each key typed.
            if (NodeValue(selectNode) != none) {
                model.SetItemValueString(select, none);
                selectChanged = true;
            }
            (*selectNode)->SetGenericAttributes(selectAttrs & ~listBit);
            (*serviceNode)->MakeEditable(true);
            break;
        default:
            return;
    }
    // This runs at every key typed in the custom service's value: a row is
    // shown again only when it changed, since showing it again puts its
    // stored value back into its open editor over what is being typed.
    if (selectChanged || (*selectNode)->GetGenericAttributes() != selectAttrs) model.RefreshItem(select);
    if (serviceChanged || (*serviceNode)->IsEditable() != serviceEditable) model.RefreshItem(service);
}

namespace {

// Columns 10 to 12 of the editor grid: one call-handling subtree of tree 0
// in the edit parameters dialog; OK puts the edited children in its place.
bool EditCallHandling(QWidget* parent, _MailboxParams& mailbox, int column) {
    // Ties an editor grid column to its branch of tree 0. The entries are in column order, and the
    // index is the column minus 10: column 11 opens entry 1, the no-answer handling.
    struct Subtree {
        const char* caption;
        const char* path;
        const char* service;  // the transfer-to-custom-service node it checks
        const char* help;
    };
    static const Subtree kSubtrees[3] = {
        {"IDCallTransferStatus", "IDMailboxParam|IDCallTransferStatus", "IDMbxTransferToCustServ0",
         "data\\12.htm#pg50_200pg-te0108"},
        {"IDIncompleteCallHandNoAns", "IDMailboxParam|IDIncompleteCallHandNoAns", "IDMbxTransferToCustServ1",
         "data\\12.htm#pg50_200pg-te0106"},
        {"IDIncompleteCallHandBusy", "IDMailboxParam|IDIncompleteCallHandBusy", "IDMbxTransferToCustServ2",
         "data\\12.htm#pg50_200pg-te0107"},
    };
    // Guards the table access below; RunMailboxItemEditor passes the column on unchecked whenever
    // the node id is 0.
    if (column < 10 || column > 12) return false;
    const Subtree& sub = kSubtrees[column - 10];
    CParametersTree& tree0 = mailbox.tree[0];
    CParametersNode* node = tree0.GetParameterNodeByID(sub.path);
    if (!node) return false;
    EditParametersDialog dialog(parent);
    // The subtree's children as top-level items.
    CParametersNode* after = nullptr;
    // Each child is copied into a tree of its own and inserted behind the previous one, so the
    // dialog shows the options as top-level rows in their original order. Tree 0 is only read at
    // this point, and giving up here leaves it untouched.
    for (CParametersNode* c = tree0.GetChildItem(node); c; c = tree0.GetNextSiblingItem(c)) {
        CParametersTree child;
        if (!tree0.ExtractSubtree(c, child)) return false;
        after = dialog.Tree().InsertItem(child, nullptr, after);
    }
    dialog.validationMask = schema::VALIDATE_MAILBOX;
    dialog.caption = Q(radurad::TS("PARAMETERS", sub.caption));
    dialog.helpPath = sub.help;
    // Brings the option rows into line with the checked option before the user touches anything.
    // It applies only if the branch begins with an IDSelect row; the dialog's tree then has no
    // parent level, hence the null prefix.
    dialog.onInitialised = [&dialog] {
        const QModelIndex first = dialog.model()->index(0, 0);
        CParametersNode* root = first.isValid() ? dialog.model()->GetItemNode(first) : nullptr;
        if (root && root->GetParameterDescriptor() && (*root)->GetID() == node_id::kSelect)
            UpdateTransferOptions(*dialog.model(), nullptr, nullptr);
    };
    const std::string serviceName = radurad::TS("PARAMETERS", sub.service);
    // The answer is true when the edit is refused, after the reason has been shown, and false when
    // OK may go ahead. The same convention holds for the onOk handler in EditPbxEnvironment.
    dialog.onOk = [&](CParametersTree& edited) {
        if (auto refusal = CheckTransferToCustServ(edited, sub.service, serviceName)) {
            MailboxSheetMessageBoxes()->Show(*refusal, radurad::mb::kOk);
            return true;
        }
        return false;
    };
    // The old children are removed from tree 0 only after this test, so leaving the dialog without
    // OK keeps the branch as it was.
    if (dialog.exec() != QDialog::Accepted) return false;
    while (CParametersNode* c = tree0.GetChildItem(node)) tree0.DeleteItem(c);
    CParametersTree& edited = dialog.Tree();
    after = nullptr;
    // The dialog's top-level rows return as children of the branch node, again one by one and each
    // behind the last, which keeps the order the paths and sibling rows rely on.
    for (CParametersNode* c = edited.GetRootItem(); c; c = edited.GetNextSiblingItem(c)) {
        CParametersTree child;
        if (!edited.ExtractSubtree(c, child)) return false;
        after = tree0.InsertItem(child, node, after);
    }
    return true;
}

}  // namespace

// Opens the editor that belongs to one item of a mailbox, for callers outside the sheet. The
// editors write straight into r.mailbox, so a caller that wants to be able to cancel must pass a
// copy. True means that the editor was confirmed; an unknown item, a missing mailbox or a missing
// node gives false.
bool RunMailboxItemEditor(MailboxItemRequest& r) {
    if (!r.mailbox) return false;
    _MailboxParams& mailbox = *r.mailbox;
    // Finds a parameter by its text id anywhere in tree 0. It gives null when the node is absent
    // or has no descriptor, and the case using it then returns false.
    auto nodeOf = [&](const char* key) -> CParameterDescriptor* {
        CParametersNode* n = FindNodeById(mailbox.tree[0], CParametersTree::LookupTextId(key));
        return n ? n->GetParameterDescriptor() : nullptr;
    };
    switch (r.nodeId) {
        case node_id::kNotificationSchedule:
            // Without a document the system type is passed as 0. The distribution list below
            // cannot do without the document and gives up instead.
            return EditNotificationSchedule(r.parent, mailbox, r.document ? r.document->GetSystemType() : 0,
                                            SfccSwitch());
        case node_id::kEmailSchedule:
            if (CParameterDescriptor* d = nodeOf("IDEmailSchedule")) return EditEmailSchedule(r.parent, mailbox, *d);
            return false;
        case node_id::kPersonalCustomService:
            return EditPersonalCustomService(r.parent, mailbox);
        case node_id::kDistributionListMembers: {
            // The column names its list; the node is found by the column's path.
            if (!r.document || !r.node) return false;
            return EditDistributionList(r.parent, *r.document, r.workingCopy, *r.node, mailbox.tree[0]) == 1;
        }
        // Id 0 means that the item is known by its grid column, not by a node. EditCallHandling
        // accepts columns 10 to 12 and answers false to others.
        case 0:
            return EditCallHandling(r.parent, mailbox, r.column);
        default:
            return false;
    }
}

radurad::MessageBoxService* MailboxSheetMessageBoxes() {
    // Created at the first call and kept until the program ends, so the returned pointer stays
    // usable while no other service is set.
    static radurad::QtMessageBoxService qtBoxes;
    return g_boxes ? g_boxes : &qtBoxes;
}

// Null brings the Qt boxes back. The pointer is only stored, so the service must live until it is
// replaced. Dialogs that took their service at construction, such as CallWaitingSeqDialog, keep
// the one they got.
void SetMailboxSheetMessageBoxes(radurad::MessageBoxService* boxes) {
    g_boxes = boxes;
}

void HideApplyAndHelp(radurad::CVMPropertySheet& sheet) {
    // A sheet without one of these buttons is accepted: the lookup gives null and the button is
    // skipped.
    for (int id : {radurad::sheet_button::kApply, radurad::sheet_button::kHelp})
        if (QAbstractButton* b = sheet.button(id)) b->hide();
}

// Asks for a new mailbox password and writes it into the node's stream. A null securityTree is
// allowed, since ActivateItem passes one when the document has no security settings. False covers
// both a cancelled dialog and a failed write, and the latter has already been reported to the
// user.
bool EditMailboxPassword(QWidget* parent, CParameterDescriptor& node, const CParametersTree* securityTree,
                         radurad::MessageBoxService* boxes) {
    radurad::MessageBoxService* shown = boxes ? boxes : MailboxSheetMessageBoxes();
    CMailboxPasswordLogic logic;
    // The logic must be complete before the dialog is built: the dialog keeps its own copy, and
    // its constructor already uses the mode for the caption, the help path and the text of the
    // length rule.
    logic.mode = kMailboxPassword;
    logic.helpPath = kMailboxPasswordHelp;
    logic.securityTree = securityTree;
    CMailboxPasswordDlg dialog(logic, shown, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    if (!WriteMailboxPasswordStream(node, dialog.password())) {
        shown->Show(radurad::T("IDMsgparameterspage_cpp9"), radurad::mb::kOk);
        return false;
    }
    return true;
}

// Edits the e-mail schedule, which is stored in two places: seven day values in the mailbox and
// the time frames in the node's user stream. Both are written only after OK. The dialog works on
// the local array, and its saved stream arrives separately in m_result.
bool EditEmailSchedule(QWidget* parent, _MailboxParams& mailbox, CParameterDescriptor& node) {
    timeframes::CTimeFrameDlg logic;
    logic.m_strTitle = radurad::T("IDNewMessageParametersPage32");
    int32_t values[7] = {};
    CMemoryStream* stream = node.GetUserStream(false);
    // Only a parameter that has a stream counts as having a schedule. Without one the stored day
    // values are ignored and the dialog starts from seven zeros.
    const bool hadStream = stream && !stream->IsNull();
    if (hadStream) {
        std::memcpy(values, mailbox.emailValues, sizeof values);
        // The dialog gets the node's own stream, so it is rewound first; otherwise reading would
        // begin wherever the last user stopped.
        stream->SeekToBegin();
        logic.m_pStream = stream->GetStream();
    }
    // The logic keeps this pointer to the local array, so values must outlive the dialog. After OK
    // the array holds the edited days and is copied back.
    logic.m_pDayChecks = values;
    logic.SetScheduleMode(1);
    logic.SetOptionE(0);
    logic.SetMessageBoxes(MailboxSheetMessageBoxes());
    timeframes::TimeFrameDialog dialog(&logic, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    std::memcpy(mailbox.emailValues, values, sizeof values);
    // The saved schedule replaces the parameter's stream; a parameter that had
    // none gets one, so the schedule edited from the default is kept too.
    if (logic.m_result && !logic.m_result->IsNull()) {
        // The result is rewound and read out completely before the node's old stream is released.
        // A read that comes up short therefore ends with the old stream still in place.
        logic.m_result->SeekToBegin();
        std::vector<char> bytes(logic.m_result->GetSize());
        if (!bytes.empty() && logic.m_result->Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size())
            return true;
        // The old stream is dropped and a new one created instead of being overwritten: a shorter
        // schedule written over a longer one would leave the old tail behind.
        node.ReleaseUserStream();
        CMemoryStream* fresh = node.CreateUserStream();
        if (fresh && !fresh->IsNull() && !bytes.empty())
            fresh->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return true;
}

// Lets the user edit one branch of the system parameters and copies changed values back into the
// document. The kind and key select the records written at the end, and noticeId tells an open
// system parameters page what changed (0 sends no notice). False means cancelled, not found or
// confirmed without a change.
bool EditSystemSubtree(QWidget* parent, radurad::CRaduradDoc& doc, const char* textId, int32_t kind, int32_t key,
                       int32_t noticeId, const char* helpPath) {
    // The system parameters may not have been loaded yet, and the branch is looked up in them
    // right after.
    if (!doc.EnsureGroupRead(radurad::group::kSystemParameters)) return false;
    CSystemParameters* system = doc.Sets().System();
    if (!system) return false;
    CParametersTree& main = system->GetMainTree();
    CParametersNode* node = FindNodeById(main, CParametersTree::LookupTextId(textId));
    if (!node) return false;
    EditParametersDialog dialog(parent);
    // The extracted copy has the branch node itself as its root. That is why the values are taken
    // back from the children of node and the children of the edited root, not from the roots
    // themselves.
    if (!main.ExtractSubtree(node, dialog.Tree())) return false;
    dialog.validationMask = schema::VALIDATE_SYSTEM;
    if (helpPath) dialog.helpPath = helpPath;
    if (dialog.exec() != QDialog::Accepted) return false;
    // The nodes below the system node and below the edited copy's root,
    // side by side in tree order: every level, so that values inside a group
    // (the intercom paging codes) come back too.
    bool changed = false;
    CParametersTree& edited = dialog.Tree();
    CParametersNode* root = edited.GetRootItem();
    // A std::function is used because the lambda calls itself for each level, which a lambda held
    // in auto cannot do by name.
    std::function<void(CParametersNode*, CParametersNode*)> takeBack = [&](CParametersNode* a, CParametersNode* b) {
        // Both sides advance together and stop at the end of the shorter one. Nodes are matched by
        // position alone, so this relies on the dialog changing values but neither adding,
        // removing nor reordering rows.
        for (; a && b; a = main.GetNextSiblingItem(a), b = edited.GetNextSiblingItem(b)) {
            // The children come before the descriptor test, so values below a node that has no
            // descriptor of its own are still taken back.
            takeBack(main.GetChildItem(a), edited.GetChildItem(b));
            if (!a->GetParameterDescriptor() || !b->GetParameterDescriptor()) continue;
            // Equal texts are skipped, so changed becomes true only for a real difference.
            // Confirming the dialog without an edit sends no notice and writes no records.
            if ((*a)->GetValueAsString().str() == (*b)->GetValueAsString().str()) continue;
            (*a)->SetValue((*b)->GetValue());
            changed = true;
        }
    };
    takeBack(main.GetChildItem(node), root ? edited.GetChildItem(root) : nullptr);
    if (!changed) return false;
    // The notice carries the id in its upper 16 bits and 100 in the lower ones: id 613 becomes 613
    // * 65536 + 100 = 40173668. It is sent after the values are in the main tree.
    if (noticeId != 0)
        if (auto* view = reinterpret_cast<radurad::CRaduradView*>(radurad::GetActiveRaduradView()))
            if (radurad::ITabPage* page = view->FindTabPage(radurad::page::kSystemParameters))
                page->OnPageNotify(nullptr, static_cast<int32_t>((static_cast<uint32_t>(noticeId) << 16) | 100u), 0);
    doc.WriteSystemParameterRecords(kind, key);
    return true;
}

// The dialog starts with m_sequence equal to the sequence passed in, and only a successful accept
// replaces it. After Cancel the sequence is therefore still the old one.
CallWaitingSeqDialog::CallWaitingSeqDialog(const std::string& sequence, radurad::MessageBoxService* boxes,
                                           QWidget* parent)
    : QDialog(parent), m_boxes(boxes ? boxes : MailboxSheetMessageBoxes()), m_sequence(sequence) {
    setObjectName("IDD_CALLWAITING_SEQ");
    setWindowTitle(QStringLiteral("PBX Call Waiting Sequence"));
    auto* label = new QLabel(QStringLiteral("Call waiting sequence:"), this);
    label->setObjectName("sequenceLabel");
    ::text::SetControlId(label, 5125);
    m_edit = new QLineEdit(Q(sequence), this);
    m_edit->setObjectName("sequence");
    label->setBuddy(m_edit);
    // No length limit on the edit: a 17th character typed or pasted stays and
    // OK refuses the sequence with the limit, instead of cutting it.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Q(radurad::TS("DIALOGS.MessageBox", "IDOK")));
    buttons->button(QDialogButtonBox::Cancel)->setText(Q(radurad::TS("DIALOGS.MessageBox", "IDCANCEL")));
    ::text::SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    ::text::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &CallWaitingSeqDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CallWaitingSeqDialog::reject);
    // Help and F1 open the dialog's page (its help id is its template's).
    setProperty(radurad::kHelpIdProperty, 192u);
    QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    ::text::SetControlId(help, 57670);
    help->setObjectName("Help");
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then open
    // the help instead of confirming.
    help->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (!radurad::OpenWindowHelp(*this, false)) m_boxes->Show(radurad::HelpFailureText(), radurad::mb::kOk);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    ::text::TranslateDialogResource(this, "IDD_CALLWAITING_SEQ");
}

// Replaces the plain OK of QDialog. Each refusal returns before QDialog::accept, so the dialog
// stays open with the typed text and the focus back in the field.
void CallWaitingSeqDialog::accept() {
    const std::string text = m_edit->text().toStdString();
    // The length first, with the limit named; then the characters.
    controls::DataExchange dx;
    // The check reports through dx instead of a return value. A text of 17 characters fails here
    // against the limit of 16, and whether its characters are valid is then not looked at.
    controls::DDV_TranslatedMaxChars(dx, text, kMaxCallWaitingChars);
    if (dx.failed) {
        m_boxes->Show(dx.message, radurad::mb::kOk);
        m_edit->setFocus();
        return;
    }
    if (!IsValidCallWaitingSequence(text)) {
        m_boxes->Show(radurad::TS(kSheetSection, "IDMessageCallWaitingSeqDlgCpp00"), radurad::mb::kOk);
        m_edit->setFocus();
        return;
    }
    m_sequence = text;
    QDialog::accept();
}

// Edits the one sequence parameter of the document. The order is: set the value, tell the open
// page, write the records. False means that nothing was changed, which includes OK on an unchanged
// sequence.
bool EditCallWaitingSequence(QWidget* parent, radurad::CRaduradDoc& doc) {
    if (!doc.EnsureGroupRead(radurad::group::kSystemParameters)) return false;
    CSystemParameters* system = doc.Sets().System();
    CParameterDescriptor* d =
        system ? system->GetMainTree().GetParameterDescriptorByID("IDPBXParams|IDPBXEnv|IDPbxCallWaitSeq") : nullptr;
    // Covers both a document without system parameters and a parameter tree without this entry.
    if (!d) return false;
    CallWaitingSeqDialog dialog(d->GetValueAsString().str(), nullptr, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.sequence() == d->GetValueAsString().str()) return false;
    d->SetValue(dialog.sequence());
    // The open system parameters page shows the new sequence, so that its
    // apply does not put the old one back.
    if (auto* view = reinterpret_cast<radurad::CRaduradView*>(radurad::GetActiveRaduradView()))
        if (radurad::ITabPage* page = view->FindTabPage(radurad::page::kSystemParameters))
            page->OnPageNotify(nullptr, static_cast<int32_t>((615u << 16) | 100u), 0);
    // Comes last, after the new value is in the tree the document holds and the open page has been
    // told about it.
    doc.WriteSystemParameterRecords(4, 12);
    return true;
}

namespace {
// A replacement for the built-in dialog of EditPbxEnvironment; null means that the built-in one is
// used.
PbxEnvironmentRunner g_pbxEnvironmentRunner = nullptr;
}  // namespace

void SetPbxEnvironmentRunner(PbxEnvironmentRunner runner) {
    g_pbxEnvironmentRunner = runner;
}

// Edits the PBX environment on a copy of all system parameters and puts the copy into the document
// only when the edit is confirmed. While connected, the changed group is also written at once. A
// false from that last write does not undo anything: the document already holds the edit and has
// been marked as modified.
bool EditPbxEnvironment(QWidget* parent, radurad::CRaduradDoc& doc) {
    if (!doc.EnsureGroupRead(radurad::group::kSystemParameters)) return false;
    CSystemParameters* system = doc.Sets().System();
    if (!system) return false;
    // The page edits a copy of the document's system parameters.
    auto copy = std::make_unique<CSystemParameters>();
    // Assign signals failure by throwing an int. At this point only the copy is affected, so the
    // document's parameters remain as they were.
    try {
        copy->Assign(*system);
    } catch (int) {
        MailboxSheetMessageBoxes()->Show(radurad::T("IDMsgSystemParametersCopy"), radurad::mb::kOk);
        return false;
    }
    // A runner that is set takes over the whole dialog. It must leave its result in copy, and its
    // false drops the copy without touching the document.
    if (g_pbxEnvironmentRunner) {
        if (!g_pbxEnvironmentRunner(parent, doc, *copy)) return false;
    } else {
        EditParametersDialog dialog(parent);
        dialog.setObjectName("PbxEnvironmentDialog");
        dialog.Tree() = copy->GetMainTree();
        dialog.validationMask = schema::VALIDATE_SYSTEM;
        dialog.caption = Q(radurad::T("IDNewMessageCOSParametersPage02"));
        // The check returns an empty text for an acceptable tree. The path of the failing item has
        // to be received but is not used here; only the reason is shown.
        dialog.onOk = [](CParametersTree& edited) {
            std::string failingPath;
            const std::string refusal = syspages::CTabSystemParameterPage::CheckMainTree(edited, failingPath);
            if (refusal.empty()) return false;
            MailboxSheetMessageBoxes()->Show(refusal, radurad::mb::kOk);
            return true;
        };
        if (dialog.exec() != QDialog::Accepted) return false;
        // The dialog edited its own tree, so the result goes into the copy first. Both branches
        // thus end with the confirmed values in copy, and a single Assign below serves them both.
        copy->GetMainTree() = dialog.Tree();
    }
    try {
        system->Assign(*copy);
    } catch (int) {
        MailboxSheetMessageBoxes()->Show(radurad::T("IDMsgSystemParametersCopy"), radurad::mb::kOk);
        return false;
    }
    doc.SetModifiedFlag(true);
    // The mark must be set before WriteChangedGroup is called. Without a connection the function
    // stops at the mark and still returns true.
    doc.MarkGroupDirty(radurad::group::kSystemParameters, radurad::dirty4::kSystemKeys);
    // The system parameters page, when open, hears of the change.
    if (auto* view = reinterpret_cast<radurad::CRaduradView*>(radurad::GetActiveRaduradView()))
        if (radurad::ITabPage* page = view->FindTabPage(radurad::page::kSystemParameters))
            page->OnPageNotify(nullptr, (616 << 16) | 100, 0);
    if (doc.IsConnected() && doc.WriteChangedGroup(radurad::group::kSystemParameters) != 1) return false;
    return true;
}

// Collects what the sheet's checks need to know from the document. It does not fill in list,
// editedNumbers or isNew, so a caller needing them must set them itself. The result must not
// outlive the document's system parameters, since isMailboxGroup keeps a plain pointer to them.
MailboxSheetContext DocumentSheetContext(radurad::CRaduradDoc& doc) {
    MailboxSheetContext c;
    radurad::CTableGroups& groups = doc.Groups();
    if (CParametersNode* op = FindNodeById(groups.ServiceSettingsForChecks(), node_id::kOperatorDayExtension))
        c.operatorDayExtension = NodeValue(op);
    if (const ManagerNumberRecord* managers = groups.GetManagerNumbers()) {
        char digits[8] = {};
        BCDToString(digits, managers->messageManager, 3);
        c.messageManager = digits;
    }
    // The search gives an index, so group 0 is a hit as well and the test is >= 0. Without system
    // parameters the function object is left unset.
    if (CSystemParameters* system = doc.Sets().System())
        c.isMailboxGroup = [system](const std::string& n) { return system->FindMailboxGroup(n) >= 0; };
    c.isAlternateExtension = [](const std::string& e) { return GetValidateParams().CheckAlternateExtensions(e); };
    return c;
}

// ---- the mailbox parameters page -------------------------------------------

MailboxParametersPage::MailboxParametersPage(radurad::CRaduradDoc* doc, _MailboxParams* mailbox,
                                             const MailboxSheetContext& context, QWidget* parent)
    : radurad::CVMPropertyPage(
          Q(radurad::TS(kSheetSection,
                        context.defaultMailbox ? "IDMessageAddMailboxRangeDlgCpp06" : "IDMessageTabMBoxEditorPage_01")),
          parent),
      m_doc(doc),
      m_mailbox(mailbox) {
    setObjectName("IDD_PROPPAGE_MEDIUM");
    // F1 in the sheet opens the help of the page shown (its template's id).
    setProperty(radurad::kHelpIdProperty, 106u);
    // The page keeps its own copy of the context, used later by the checks and by the distribution
    // list editor.
    m_logic.context = context;
    BuildTreePage(this, m_model, m_tree, m_details);
    m_model->SetColumnTitles(radurad::T("IDNewMessageParametersPage07"), radurad::T("IDNewMessageParametersPage08"));
    // From here on each edit, link click and selection change in the tree comes to OnNotify, whose
    // answer can refuse a value.
    m_model->SetNotifyHandler([this](CParametersCtrlNotify& n) { return OnNotify(n); });
    connect(m_details, &controls::CHyperLink::clicked, this, &MailboxParametersPage::OnDetailsLink);
    m_saveDefault = new controls::CHyperLink(this);
    m_saveDefault->setObjectName("saveAsDefault");
    m_saveDefault->setText(QStringLiteral("Save as default mailbox"));
    text::SetControlId(m_saveDefault, 1122);
    // The link is disabled in the sheet that edits the default mailbox itself. For other sheets
    // OnSetActive may still disable it once the mailbox number is known to be fixed.
    m_saveDefault->SetLinkEnabled(!context.defaultMailbox);
    layout()->addWidget(m_saveDefault);
    connect(m_saveDefault, &controls::CHyperLink::clicked, this, &MailboxParametersPage::OnSaveAsDefaultMailbox);
    // An edit of several mailboxes says so above the values it shows.
    if (const std::string several = EditedMailboxesText(context.editedNumbers); !several.empty()) {
        auto* label = new QLabel(Q(several), this);
        label->setObjectName("editedMailboxes");
        label->setWordWrap(true);
        if (auto* box = qobject_cast<QVBoxLayout*>(layout())) box->insertWidget(0, label);
    }
    // The shared validator now looks mailboxes up in the sheet's list. This outlasts the page, so
    // RunMailboxPropertySheet remembers the previous owner before building the page and puts it
    // back after the sheet closes.
    if (context.list) GetValidateParams().SetOwner(context.list);
    text::TranslateDialogResource(this, "IDD_PROPPAGE_MEDIUM");
}

MailboxParametersPage::~MailboxParametersPage() = default;

// Links the two pages, and has to run before the sheet is shown. With a host set, the
// class-of-service page takes its contents from LoadClassOfServicePage; without one it would show
// its own working tree.
void MailboxParametersPage::SetSheet(radurad::CVMPropertySheet* sheet, CosParametersPage* cosPage) {
    m_sheet = sheet;
    m_cosPage = cosPage;
    if (cosPage) cosPage->SetHostPage(this);
}

// Fills the tree at the first activation only, from the working tree the caller supplied
// beforehand. Later activations must not fill it again, because the control then holds the user's
// edits and the working tree is empty. Length limits and labels are set on the working tree first,
// so the control receives them with the nodes.
bool MailboxParametersPage::OnSetActive() {
    if (!m_filled) {
        m_filled = true;
        CParametersNode* top = m_working.GetRootItem();
        // The numbers take no more digits than the unit's mailbox numbers have.
        const ManagerNumberRecord* managers = m_doc ? m_doc->Groups().GetManagerNumbers() : nullptr;
        // The first child of the root is taken as the mailbox number. If it is disabled the
        // mailbox already exists; otherwise its length limit comes from the manager record, when
        // there is one.
        if (CParametersNode* number = top ? m_working.GetChildItem(top) : nullptr) {
            // Only a new mailbox (its number still open) can be saved as the default.
            if ((*number)->IsDisabled()) {
                m_saveDefault->SetLinkEnabled(false);
            } else if (managers) {
                (*number)->SetMaxTextLen(managers->numberLength);
            }
        }
        if (CParameterDescriptor* interview = m_working.GetParameterDescriptorByID("IDMailboxParam|IDMbxInterviewMbx"))
            if (managers && !interview->IsDisabled()) interview->SetMaxTextLen(managers->numberLength);
        if (m_doc) ApplyRemoteCallFwdNumberLength(m_working, m_doc->GetRemoteCallFwdNumberLength());
        // The labels of the numbers say how many digits they take.
        if (const ManagerNumberRecord* m = managers) {
            // With numberLength 4, for example, both label texts are formatted with 4. They are
            // built once and attached to the nodes by their position below their parents.
            const int n = m->numberLength;
            const std::string number = schema::FormatTranslatedText("IDNewMessageParametersPage09", {n});
            const std::string interview = schema::FormatTranslatedText("IDNewMessageParametersPage10", {n});
            CParametersNode* params = m_working.GetParameterNodeByID("IDMailboxParam");
            CParametersNode* forward = m_working.GetParameterNodeByID("IDAutoFwd");
            // The number text serves two rows, the mailbox number (child 0) and the forwarding
            // entry (child 1 of IDAutoFwd). A parent that is missing puts null in its entry, which
            // the loop skips.
            const std::pair<CParametersNode*, const std::string*> labels[] = {
                {params ? m_working.GetChild(params, 0) : nullptr, &number},
                {params ? m_working.GetChild(params, 7) : nullptr, &interview},
                {forward ? m_working.GetChild(forward, 1) : nullptr, &number}};
            for (const auto& [node, text] : labels)
                if (node) node->SetName(*text, true);
        }
        m_tree->SetParametersTree(&m_working);
        m_tree->expandToDepth(0);
        // Reads child 5 of the root, the class of service, from the working tree, so it has to
        // come before that tree is emptied below.
        SetClassOfServiceTabText(top ? NodeValue(m_working.GetChild(top, 5)) : std::string());
        UpdateCallTransferStatus();
        m_working.DeleteAllItems();  // from now on the control holds the mailbox
    }
    m_tree->setFocus();
    return true;
}

bool MailboxParametersPage::OnKillActive() {
    // The open editor is closed with its value taken over. If the tree turns the value down, the
    // result is false and the page reports that it cannot be left.
    return m_tree->EndEdit(true);
}

// Checks the whole mailbox before the sheet may close. A page never filled has nothing to check.
// Otherwise the open editor is committed first and then the control is read into m_working, so the
// check sees the value typed last.
bool MailboxParametersPage::OnApply() {
    if (!m_filled) return true;
    if (!m_tree->EndEdit(true)) return false;
    m_model->GetParametersTree(QModelIndex(), m_working);
    if (!m_doc) return false;
    // Receives the path of the item a refusal is about. It may stay empty, and then the message is
    // shown without any row being selected.
    std::string item;
    if (auto refusal = m_logic.CheckApply(m_working, &item)) {
        MailboxSheetMessageBoxes()->Show(*refusal, radurad::mb::kOk);
        // The item the refusal is about is selected with its editor open.
        if (m_sheet && m_sheet->GetActiveIndex() != 0) m_sheet->SetActivePage(0);
        const QModelIndex refused = item.empty() ? QModelIndex() : m_model->FindItemByPath(item.c_str());
        if (refused.isValid() && m_tree->SelectNode(refused)) {
            m_tree->scrollTo(refused);
            m_tree->ShowEditor(refused);
        }
        return false;
    }
    return true;
}

void MailboxParametersPage::SetClassOfServiceTabText(const std::string& value) {
    ::controls::SetPropertySheetTabText(m_sheet, 1, ClassOfServiceTabText(value));
}

// Does for the call transfer branch in the sheet what UpdateTransferOptions does for the edit
// dialogs: the checked option becomes usable, the other is locked. It runs when the tree is filled
// and after each value change, so it has to cope with being called when nothing has switched.
void MailboxParametersPage::UpdateCallTransferStatus() {
    const QModelIndex select = m_model->FindItemByPath("IDMailboxParam|IDCallTransferStatus|IDSelect");
    if (!select.isValid()) return;
    // The custom service is found as the row directly below IDSelect, not by its own path, so the
    // two rows must stay next to each other in that order.
    const QModelIndex service = select.sibling(select.row() + 1, 0);
    CParametersNode* selectNode = m_model->GetItemNode(select);
    CParametersNode* serviceNode = service.isValid() ? m_model->GetItemNode(service) : nullptr;
    if (!selectNode || !serviceNode) return;
    if (m_model->GetItemCheck(select) == 1) {
        // A disabled IDSelect row is not open for editing, and then the custom service row is left
        // alone as well.
        if ((*selectNode)->IsDisabled()) return;
        if (!((*selectNode)->GetGenericAttributes() & ParamAttr::kList)) {
            (*selectNode)->SetGenericAttributes(28);
            m_model->RefreshItem(select);
        }
        // The row is emptied on every pass while IDSelect is checked, whatever it held, so a
        // service given up does not linger in the tree.
        m_model->SetItemValueString(service, std::string());
        (*serviceNode)->MakeEditable(false);
        m_model->RefreshItem(service);
    } else if (m_model->GetItemCheck(service) == 1 && !(*serviceNode)->IsDisabled()) {
        // The list attribute still being set shows that IDSelect was the active option until now.
        // Its value is then reset to the first entry and the attribute removed, so this happens
        // once per switch and not at each key.
        if ((*selectNode)->GetGenericAttributes() & ParamAttr::kList) {
            (*selectNode)->SetSelectedEnum(0, true);
            (*selectNode)->SetGenericAttributes(12);
            m_model->RefreshItem(select);
        }
        // This runs at every key typed in any value: the service's row is
        // shown again only when it turns editable, since showing it again
        // puts its stored value back into its open editor over what is
        // being typed.
        if (!(*serviceNode)->IsEditable()) {
            (*serviceNode)->MakeEditable(true);
            m_model->RefreshItem(service);
        }
    }
}

// Central handler of the tree. An empty optional lets the action pass, and a text refuses the
// value and says why, so only the validate case can return one.
NotifyAnswer MailboxParametersPage::OnNotify(CParametersCtrlNotify& n) {
    switch (n.kind) {
        // The tab of the class-of-service page follows the value while it is being edited, before
        // validation.
        case controls::kNotifyValueChanging: {
            if (n.node && n.node->GetParameterDescriptor() && (*n.node)->GetID() == node_id::kClassOfService)
                SetClassOfServiceTabText(NodeValue(n.node));
            UpdateCallTransferStatus();
            return std::nullopt;
        }
        case controls::kNotifyValidate: {
            if (!m_mailbox) return std::nullopt;
            std::optional<std::string> refusal;
            {
                // The checks compare the new text with the mailbox's other values. These are
                // exported from the control, since m_working is empty while the page is in use.
                // The new text travels separately in n.text, and a failed export is replaced by an
                // empty tree.
                std::unique_ptr<controls::CExportedTree> current = m_model->ExportToTree();
                CParametersTree empty;
                refusal = m_logic.CheckCommit(n.node, n.text, current ? current->Tree() : empty);
            }
            // Sets the tab text from the accepted value, which is passed as text because the node
            // is not relied on to hold it yet.
            if (!refusal && n.node && (*n.node)->GetID() == node_id::kClassOfService) SetClassOfServiceTabText(n.text);
            return refusal;
        }
        case controls::kNotifyLinkClick:
            ActivateItem(n.node);
            return std::nullopt;
        case controls::kNotifySelChanged: {
            const DetailsLink link = MailboxDetailsLink(n.node);
            m_details->setText(Q(link.text));
            m_details->SetLinkEnabled(link.enabled);
            m_details->update();
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// Opens the dialog behind a link row. Results are ignored, as each editor writes its own changes
// to the node or to m_mailbox. Both sheet functions hand the page a copy of the mailbox, so those
// changes are dropped if the sheet is cancelled.
void MailboxParametersPage::ActivateItem(CParametersNode* node) {
    if (!node || !node->GetParameterDescriptor() || !m_mailbox) return;
    switch ((*node)->GetID()) {
        case node_id::kPassword: {
            // The password rules may depend on the security settings; without a document or
            // security set the pointer stays null.
            const CParametersTree* security = nullptr;
            if (m_doc && m_doc->Sets().Security()) security = &m_doc->Sets().Security()->GetTree();
            EditMailboxPassword(this, *node->GetParameterDescriptor(), security);
            break;
        }
        case node_id::kNotificationSchedule:
            EditNotificationSchedule(this, *m_mailbox, m_doc ? m_doc->GetSystemType() : 0, SfccSwitch());
            break;
        case node_id::kEmailSchedule:
            EditEmailSchedule(this, *m_mailbox, *node->GetParameterDescriptor());
            break;
        case node_id::kPersonalCustomService:
            EditPersonalCustomService(this, *m_mailbox);
            break;
        case node_id::kDistributionListMembers: {
            if (!m_doc) break;
            // The member editor needs the mailbox's present values, including edits not yet
            // applied, so they are exported from the control. If the export fails the editor is
            // not opened.
            std::unique_ptr<controls::CExportedTree> values = m_model->ExportToTree();
            if (values)
                EditDistributionList(this, *m_doc, m_logic.context.list, *node->GetParameterDescriptor(),
                                     values->Tree());
            break;
        }
        default:
            break;
    }
}

void MailboxParametersPage::OnDetailsLink() {
    // The open editor is committed first, and a refused value keeps the user on this row instead
    // of opening another page or dialog over it.
    if (!m_tree->EndEdit(true)) return;
    // Nodes are looked up through column 0, whichever cell of the row is current.
    CParametersNode* node = m_model->GetItemNode(m_tree->currentIndex().siblingAtColumn(0));
    if (!node || !node->GetParameterDescriptor()) return;
    switch ((*node)->GetID()) {
        case node_id::kClassOfService:
            // Page 1 is the class-of-service page because of the order in which the sheet
            // functions add the pages.
            if (m_sheet) m_sheet->SetActivePage(1);
            break;
        case node_id::kMessageWaitingLamp:
            if (m_doc) EditSystemSubtree(this, *m_doc, "IDMsgWaitNotif", 4, 16, 613, "data\\16.htm#id378");
            break;
        case node_id::kExternalMessageDelivery:
            if (m_doc) EditSystemSubtree(this, *m_doc, "IDExtMsgDelivery", 4, 17, 614, "data\\16.htm#id385");
            break;
        default:
            break;
    }
}

// Stores the values now on the page as the default for new mailboxes, without closing the sheet.
// The items are validated first, and an invalid one ends the call before anything is built or
// saved.
void MailboxParametersPage::OnSaveAsDefaultMailbox() {
    if (!m_mailbox || !m_tree->ValidateItems()) return;
    // A separate mailbox is built from the exported values. The conditions below are evaluated in
    // order, so SaveDefaultMailbox runs only on a mailbox that was prepared successfully.
    std::unique_ptr<CParametersTree> values = m_model->GetParametersTree();
    auto mailbox = std::make_unique<_MailboxParams>();
    // "Saved" only after a save that worked (never after the failure message).
    if (!values || !PrepareDefaultMailbox(*values, *m_mailbox, *mailbox) || !SaveDefaultMailbox(mailbox.get()))
        MailboxSheetMessageBoxes()->Show(radurad::T("IDMsgparameterspage_cpp8"), radurad::mb::kOk);
    else
        MailboxSheetMessageBoxes()->Show(radurad::T("IDSave"), radurad::mb::kOk);
}

// Shows the class the mailbox names at this moment, called each time the class-of-service page is
// activated. The edits of all classes visited are collected in m_cos, a copy of the document's
// set, and reach the document only through the class page's OnApply.
void MailboxParametersPage::LoadClassOfServicePage() {
    if (!m_cosPage || !m_doc) return;
    if (!m_cos) {
        m_cos = std::make_unique<CosSetCopy>(*m_doc);
        if (!m_cos->Valid()) {
            // An unusable copy is discarded, so the next activation tries to make a new one
            // instead of working with it.
            m_cos.reset();
            return;
        }
    }
    int index = 0;
    // The class is taken from the control, so a class just chosen on the first page counts even
    // though the mailbox has not been applied.
    if (std::unique_ptr<CParametersTree> values = m_model->GetParametersTree()) index = ClassIndexOfMailbox(*values);
    // Returning to the page with the same class leaves its tree, and with it the user's edits, as
    // they are.
    if (index == m_shownClass) return;
    if (m_shownClass >= 0) {
        // Changing from class 0 to class 2 first stores the edits of class 0 in its tree in m_cos
        // and then clears the control. The order is essential, because SaveToTarget reads the
        // control and does nothing once it is empty.
        m_cosPage->SaveToTarget();
        m_cosPage->model()->SetParametersTree(nullptr);
    }
    CParametersTree* tree = m_cos->Tree(index);
    if (!tree) return;
    m_shownClass = index;
    // The page shows a copy of the class and keeps a pointer to the original in m_cos as its
    // target. SetTarget may change only after the previous class was saved, or that class's values
    // would land in the new one.
    m_cosPage->WorkingTree() = *tree;
    m_cosPage->SetTarget(tree);
    m_cosPage->ShowWorkingTree();
}

// ---- the class-of-service page ---------------------------------------------

CosParametersPage::CosParametersPage(radurad::CRaduradDoc* doc, QWidget* parent)
    : radurad::CVMPropertyPage(QStringLiteral("Class of Service"), parent), m_doc(doc) {
    setObjectName("IDD_PAGE_COS");
    setProperty(radurad::kHelpIdProperty, 172u);
    BuildTreePage(this, m_model, m_tree, m_details);
    m_model->SetNotifyHandler([this](CParametersCtrlNotify& n) { return OnNotify(n); });
    connect(m_details, &controls::CHyperLink::clicked, this, &CosParametersPage::OnDetailsLink);
    text::TranslateDialogResource(this, "IDD_PAGE_COS");  // the caption its tab shows
}

CosParametersPage::~CosParametersPage() = default;

void CosParametersPage::OnDetailsLink() {
    CParametersNode* node = m_model->GetItemNode(m_tree->currentIndex().siblingAtColumn(0));
    if (!node || !node->GetParameterDescriptor() || !m_doc) return;
    switch ((*node)->GetID()) {
        // Here 119 names the selected row, and the same number goes to EditSystemSubtree as the id
        // of its notice to the system parameters page.
        case 119:
            EditSystemSubtree(this, *m_doc, "IDIntercomPagParams", 4, 18, 119, "data\\16.htm#id394");
            break;
        case 615:
            EditCallWaitingSequence(this, *m_doc);
            break;
        case 616:
            EditPbxEnvironment(this, *m_doc);
            break;
        default:
            break;
    }
}

// An empty working tree means that the control already holds the values, since they are moved
// there and the working tree is emptied below. A repeated activation therefore keeps the edits.
void CosParametersPage::ShowWorkingTree() {
    if (m_working.GetItemCount() == 0) return;
    m_tree->SetParametersTree(&m_working);
    m_tree->expandToDepth(0);
    m_working.DeleteAllItems();
    WidenToShowTree(m_tree);
}

void CosParametersPage::SaveToTarget() {
    // An empty control was never filled or has been cleared; copying it would replace the target
    // class with an empty tree.
    if (m_model->ItemCount() == 0) return;
    m_tree->EndEdit(true);
    m_model->GetParametersTree(QModelIndex(), m_working);
    if (m_target) *m_target = m_working;
}

// The page works in two ways. Alone, it shows the working tree its caller gave it. In a mailbox
// sheet its host chooses the class, and while connected the classes must be read first; if that
// fails the page is not activated.
bool CosParametersPage::OnSetActive() {
    if (!m_host) {
        ShowWorkingTree();
    } else {
        if (m_doc && m_doc->IsConnected() && !m_doc->EnsureGroupRead(radurad::group::kClassesOfService)) return false;
        m_host->LoadClassOfServicePage();
    }
    m_activated = true;
    m_tree->setFocus();
    return true;
}

CParametersNode* CosParametersPage::NameNode() const {
    // The class name is the first child of the first top-level row. The uniqueness checks depend
    // on it keeping that place.
    return m_model->GetItemNode(m_model->index(0, 0, m_model->index(0, 0)));
}

// Returns the refusal for a name another class holds, or an empty string if it is free.
// m_nameOwner gives the index of the holder or a negative number; the message counts from 1, so
// index 2 is shown as 3. Without m_nameOwner names are not compared.
std::string CosParametersPage::NameTaken(const std::string& name) const {
    const int other = m_nameOwner ? m_nameOwner(name) : -1;
    return other < 0 ? std::string() : schema::FormatTranslatedText("IDMsgTabCOSPageNameTaken", {name.c_str(), other + 1});
}

// Commits the class shown last and, in a mailbox sheet, the whole copied set. A false result keeps
// the window open, whether the cause is a refused value, a taken name or a failed write.
bool CosParametersPage::OnApply() {
    if (!m_activated) return true;  // never shown: nothing of it was edited
    if (m_nameOwner) {
        // A refused value keeps the window open, as does a name another
        // class took in the grid since it was typed here.
        if (!m_tree->EndEdit(true)) return false;
        CParametersNode* name = NameNode();
        if (name && name->GetParameterDescriptor()) {
            const std::string refusal = NameTaken((*name)->GetValueAsString().str());
            if (!refusal.empty()) {
                m_tree->ShowItemMessage(name, refusal, radurad::mb::kOk);
                return false;
            }
        }
    }
    // Must precede AssignToDocument: until now the edits of the shown class exist only in the
    // control, and the set would go to the document without them.
    SaveToTarget();
    if (m_doc) {
        m_doc->MarkGroupDirty(radurad::group::kClassesOfService);
        m_doc->SetModifiedFlag(true);
    }
    // Only a page hosted by a mailbox sheet has a copied set to hand over, and only if some value
    // was edited. The document takes the set first, because WriteChangedGroup sends what the
    // document holds.
    if (m_doc && m_target && m_host && m_changed && m_host->ClassesOfService()) {
        if (!m_host->ClassesOfService()->AssignToDocument()) return false;
        if (m_doc->IsConnected() && m_doc->WriteChangedGroup(radurad::group::kClassesOfService) != 1) return false;
    }
    return true;
}

NotifyAnswer CosParametersPage::OnNotify(CParametersCtrlNotify& n) {
    switch (n.kind) {
        case controls::kNotifyValueChanging:
            // Set by any edit in any class shown and not cleared when the host loads another
            // class, so an edit in a class visited earlier still counts at OnApply.
            m_changed = true;
            return std::nullopt;
        case controls::kNotifyValidate: {
            // The general rules for the parameter come first; the name comparison is reached only
            // by a text that passed them.
            if (auto m = GetValidateParams().ValidateCOSParam(n.node, n.text)) return m->text;
            // No two classes share a name.
            if (m_nameOwner && n.node && n.node == NameNode())
                if (std::string refusal = NameTaken(n.text); !refusal.empty()) return refusal;
            return std::nullopt;
        }
        case controls::kNotifySelChanged: {
            const DetailsLink link = CosDetailsLink(n.node);
            m_details->setText(Q(link.text));
            m_details->SetLinkEnabled(link.enabled);
            m_details->update();
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// ---- the sheet ---------------------------------------------------------------

bool RunMailboxPropertySheet(QWidget* parent, radurad::CRaduradDoc& doc, _MailboxParams& mailbox) {
    return RunMailboxPropertySheet(parent, doc, mailbox, DocumentSheetContext(doc));
}

// True means OK, even when nothing was changed; mailboxChanged tells whether the mailbox was
// really rewritten. Both output flags are optional and are cleared first, so each early exit
// reports no change.
bool RunMailboxPropertySheet(QWidget* parent, radurad::CRaduradDoc& doc, _MailboxParams& mailbox,
                             const MailboxSheetContext& context, bool* classOfServiceChanged, bool* mailboxChanged) {
    if (classOfServiceChanged) *classOfServiceChanged = false;
    if (mailboxChanged) *mailboxChanged = false;
    // The sheet and its item editors work on a copy: Cancel leaves the
    // mailbox as it was.
    auto copy = std::make_unique<_MailboxParams>();
    if (!CopyMailboxParams(copy.get(), &mailbox)) return false;
    // The sheet's checks look at its list while it is open; the list they
    // looked at before comes back after.
    schema::IMailboxLookup* const ownerBefore = GetValidateParams().GetOwner();
    radurad::CVMPropertySheet sheet(Q(radurad::T("IDMessageTabMBoxEditorPage_47")), parent);
    sheet.setObjectName("MailboxPropertySheet");
    sheet.m_rememberPlacement = true;
    HideApplyAndHelp(sheet);
    // The pages belong to the sheet as its children. The mailbox page gets the address of the
    // copy, so its item editors write there and not into the caller's mailbox.
    auto* page = new MailboxParametersPage(&doc, copy.get(), context, &sheet);
    auto* cosPage = new CosParametersPage(&doc, &sheet);
    page->WorkingTree() = copy->tree[0];
    // The order fixes the page numbers used elsewhere: 0 for the mailbox, where a refusal leads
    // back to, and 1 for the class of service, whose tab text is changed by number.
    sheet.AddPage(page);
    sheet.AddPage(cosPage);
    page->SetSheet(&sheet, cosPage);
    sheet.resize(560, 520);
    const bool accepted = sheet.exec() == QDialog::Accepted;
    // Done before the result is looked at, so that Cancel restores the validator's list too. The
    // sheet's list may not exist after this function returns.
    if (context.list) GetValidateParams().SetOwner(ownerBefore);
    if (!accepted) return false;
    // Reported ahead of the comparison below: a class can have been edited while the mailbox
    // itself stays the same.
    if (classOfServiceChanged) *classOfServiceChanged = cosPage->Changed();
    page->GetTree(copy->tree[0]);
    // An option given up keeps no value: a custom service it named is no
    // longer one of the mailbox's references.
    EmptyNonCheckedRadioButtons(copy->tree[0]);
    // OK on what encodes as before changes nothing: the mailbox keeps its
    // form and its mark, so nothing is written that nothing changed.
    if (!context.isNew && MailboxesEncodeAlike(mailbox, *copy)) return true;
    if (!CopyMailboxParams(&mailbox, copy.get())) return false;
    mailbox.changed = 1;
    if (mailboxChanged) *mailboxChanged = true;
    return true;
}

// Edits the default mailbox in the same two pages. It differs from the mailbox sheet in what
// follows OK: the values go to the default's file at once, and true is returned only if that
// worked.
bool RunDefaultMailboxSheet(QWidget* parent, radurad::CRaduradDoc& doc, _MailboxParams& defaults) {
    // The item editors work on a copy too: Cancel leaves the default as it was.
    auto copy = std::make_unique<_MailboxParams>();
    if (!CopyMailboxParams(copy.get(), &defaults)) return false;
    radurad::CVMPropertySheet sheet(Q(radurad::T("IDMessageAddMailboxRangeDlgCpp05")), parent);
    sheet.setObjectName("DefaultMailboxSheet");
    sheet.m_rememberPlacement = true;
    HideApplyAndHelp(sheet);
    MailboxSheetContext context = DocumentSheetContext(doc);
    // Set before the page is built, since its constructor picks the title by it and disables the
    // link that would save the mailbox as the default.
    context.defaultMailbox = true;
    auto* page = new MailboxParametersPage(&doc, copy.get(), context, &sheet);
    auto* cosPage = new CosParametersPage(&doc, &sheet);
    page->WorkingTree() = copy->tree[0];
    sheet.AddPage(page);
    sheet.AddPage(cosPage);
    page->SetSheet(&sheet, cosPage);
    sheet.resize(560, 520);
    if (sheet.exec() != QDialog::Accepted) return false;
    page->GetTree(copy->tree[0]);
    // The default takes the sheet's values only once its file holds them: a
    // failed save leaves it as it was.
    if (!SaveDefaultMailbox(copy.get()) || !CopyMailboxParams(&defaults, copy.get())) {
        if (radurad::MessageBoxService* boxes = MailboxSheetMessageBoxes())
            boxes->Show(radurad::T("IDMessageAddMailboxRangeDlgCpp08"), radurad::mb::kOk);
        return false;
    }
    // The values have just been saved, so the default counts neither as new nor as changed,
    // whatever marks came over with the copy.
    defaults.isNew = 0;
    defaults.changed = 0;
    return true;
}

}  // namespace mailboxes
