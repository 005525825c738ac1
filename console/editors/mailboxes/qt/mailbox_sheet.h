// The mailbox properties sheet: the mailbox parameters page (tree 0 of one
// mailbox in a parameters tree control, its checks, the item editors of its
// activation items) and the class-of-service page of the mailbox's class. The
// sheet works on a copy of the mailbox; OK writes the edits into the mailbox,
// Cancel leaves it as it was.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/controls/models/params_notify.h"
#include "console/editors/mailboxes/mailbox_properties_hook.h"
#include "console/editors/mailboxes/mailbox_sheet_logic.h"
#include "console/shell/qt/vm_property_sheet.h"

#include <QDialog>
#include "outside/templates/paramtree.h"

struct _MailboxParams;
class CSystemParameters;
class CMailboxList;
class CMemberRecordList;
class QLineEdit;
class QTabBar;

namespace controls {
class CHyperLink;
class CParametersTreeCtrl;
class CParametersTreeModel;
}  // namespace controls

namespace radurad {
class CRaduradDoc;
class MessageBoxService;
}  // namespace radurad

namespace mailboxes {

// Where the sheet's message boxes go: the installed service, or Qt message
// boxes with the console's texts when none is installed (tests install a
// recorder).
radurad::MessageBoxService* MailboxSheetMessageBoxes();
void SetMailboxSheetMessageBoxes(radurad::MessageBoxService* boxes);

// A sheet without the Apply and Help buttons.
void HideApplyAndHelp(radurad::CVMPropertySheet& sheet);

// Shows the properties sheet on a copy of the mailbox (one of the document's
// or a new one); on OK the edits go into `mailbox`, its changed mark is set
// (unless nothing changed) and the result is true. The caller marks the
// document's mailbox group dirty.
// Cancel changes nothing. Without a context the sheet runs no cross-mailbox
// checks (the mailbox editor page passes its working copy and row).
bool RunMailboxPropertySheet(QWidget* parent, radurad::CRaduradDoc& doc, _MailboxParams& mailbox);
// `classOfServiceChanged`, when given, tells whether the sheet's class-of-
// service page changed a class (the document's classes then hold it);
// `mailboxChanged` whether the mailbox took edits (OK on a mailbox whose
// record would encode as before leaves it as it was, its mark too).
bool RunMailboxPropertySheet(QWidget* parent, radurad::CRaduradDoc& doc, _MailboxParams& mailbox,
                             const MailboxSheetContext& context, bool* classOfServiceChanged = nullptr,
                             bool* mailboxChanged = nullptr);
// The default mailbox's sheet (the add-range dialog's "Edit default
// mailbox"): its parameters page in default-mailbox mode and the
// class-of-service page; OK stores the edits in the default mailbox and its
// file. False on Cancel, and when it cannot be saved (the message shown).
bool RunDefaultMailboxSheet(QWidget* parent, radurad::CRaduradDoc& doc, _MailboxParams& defaults);
// The context of the document alone (operator extension, manager mailbox,
// mailbox groups, alternate extensions), without a working copy.
MailboxSheetContext DocumentSheetContext(radurad::CRaduradDoc& doc);

// The item editors of a mailbox's activation items. Each returns true when it
// stored something.
// The password: the dialog, then the node's user stream.
bool EditMailboxPassword(QWidget* parent, CParameterDescriptor& node, const CParametersTree* securityTree,
                         radurad::MessageBoxService* boxes = nullptr);

// The members of a personal distribution list (the node of one of the four
// lists) through the subscriber directory of the document's mailboxes; the
// owner is the number among `values` (tree 0 as it stands). 1 when stored.
int EditDistributionList(QWidget* parent, radurad::CRaduradDoc& doc, CMailboxList* list, CParameterDescriptor& node,
                         const CParametersTree& values);

// The members of a mailbox group through the subscriber directory of the
// document's mailboxes: at most 100, without the managers. `members` (with
// their slots and new marks) is changed in place on OK, the new members given
// free slots; `unitMembers`, the group as the unit holds it (null for a group
// not on the unit), gives a mailbox chosen again its old slot, and
// `removedSlots` gets the slots of unit members that are no longer members.
// True on OK.
bool EditMailboxGroupMembers(QWidget* parent, radurad::CRaduradDoc& doc, const std::string& groupName,
                             CMemberRecordList& members, const CMemberRecordList* unitMembers,
                             std::vector<int>& removedSlots);

// Keeps "Select" and "Transfer to specified custom service menu" of one
// call-transfer group consistent in a tree control: the node that was turned
// on (none: the first item that is on from "Select"), under the path prefix
// (none: the items at the top). "Select" on empties a custom service that
// shows the "None" text and locks it; the custom service on puts "Select"
// back to "None" and unlocks the custom service.
void UpdateTransferOptions(controls::CParametersTreeModel& model, CParametersNode* node, const char* prefix);

// The editor of a mailbox editor grid's link cell (notification schedule,
// e-mail schedule, personal custom service, distribution list members, and
// the call transfer status and the two incomplete call handlings of columns
// 10 to 12 in the edit parameters dialog): true when the mailbox changed.
// Other cells open nothing.
bool RunMailboxItemEditor(MailboxItemRequest& request);

// The e-mail schedule: the time-frame dialog over the node's stream and the
// mailbox's seven reserved values.
bool EditEmailSchedule(QWidget* parent, _MailboxParams& mailbox, CParameterDescriptor& node);

// Edits the subtree of the document's system parameters with the text id in
// the edit parameters dialog; the values that changed go into the document's
// tree and the records (kind, key) are written. True when something changed.
// After a change the open system parameters page hears of it through notice
// 100 with `noticeId` (the edited item's node id) in the high word. The
// dialog's Help opens `helpPath` (a page below the help folder).
bool EditSystemSubtree(QWidget* parent, radurad::CRaduradDoc& doc, const char* textId, int32_t kind, int32_t key,
                       int32_t noticeId = 0, const char* helpPath = nullptr);
// The PBX call-waiting sequence of the document's system parameters; true
// when it changed (the records are written).
bool EditCallWaitingSequence(QWidget* parent, radurad::CRaduradDoc& doc);

// The PBX environment (the system parameters page alone) over a copy of the
// document's system parameters; OK puts the copy into the document, tells
// an open system parameters page and writes the group when on line. True
// when the document took the edits.
bool EditPbxEnvironment(QWidget* parent, radurad::CRaduradDoc& doc);
// What shows the PBX environment page on its own over `edited` (true on OK);
// set by the system pages. Unset: a plain parameter tree dialog stands in.
using PbxEnvironmentRunner = bool (*)(QWidget* parent, radurad::CRaduradDoc& doc, CSystemParameters& edited);
void SetPbxEnvironmentRunner(PbxEnvironmentRunner runner);

// The PBX call-waiting sequence: at most 16 of "0123456789*#DRFTX".
class CallWaitingSeqDialog : public QDialog {
    Q_OBJECT
public:
    explicit CallWaitingSeqDialog(const std::string& sequence, radurad::MessageBoxService* boxes = nullptr,
                                  QWidget* parent = nullptr);
    std::string sequence() const { return m_sequence; }
    QLineEdit* edit() const { return m_edit; }
    void accept() override;

private:
    radurad::MessageBoxService* m_boxes;
    QLineEdit* m_edit = nullptr;
    std::string m_sequence;
};

class CosParametersPage;
class CosSetCopy;

class MailboxParametersPage : public radurad::CVMPropertyPage {
    Q_OBJECT
public:
    MailboxParametersPage(radurad::CRaduradDoc* doc, _MailboxParams* mailbox, const MailboxSheetContext& context,
                          QWidget* parent = nullptr);
    ~MailboxParametersPage() override;

    void SetSheet(radurad::CVMPropertySheet* sheet, CosParametersPage* cosPage);
    CParametersTree& WorkingTree() { return m_working; }
    void GetTree(CParametersTree& target) const { target = m_working; }
    controls::CParametersTreeCtrl* treeCtrl() const { return m_tree; }
    controls::CParametersTreeModel* model() const { return m_model; }
    controls::CHyperLink* detailsLink() const { return m_details; }
    controls::CHyperLink* saveAsDefaultLink() const { return m_saveDefault; }
    // The save-as-default link: the page's mailbox becomes the default mailbox.
    void OnSaveAsDefaultMailbox();
    CMailboxParametersLogic& Logic() { return m_logic; }
    // The class-of-service page shows the class of the mailbox (the edits of
    // the class shown before are kept in the copy).
    void LoadClassOfServicePage();
    // The document's classes of service as this sheet edits them (null until
    // the class-of-service page was first shown).
    CosSetCopy* ClassesOfService() const { return m_cos.get(); }

    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnApply() override;

private:
    controls::NotifyAnswer OnNotify(controls::CParametersCtrlNotify& n);
    void ActivateItem(CParametersNode* node);
    void SetClassOfServiceTabText(const std::string& value);
    void UpdateCallTransferStatus();
    void OnDetailsLink();

    radurad::CRaduradDoc* m_doc;
    _MailboxParams* m_mailbox;
    CMailboxParametersLogic m_logic;
    CParametersTree m_working;
    controls::CParametersTreeModel* m_model = nullptr;
    controls::CParametersTreeCtrl* m_tree = nullptr;
    controls::CHyperLink* m_details = nullptr;
    controls::CHyperLink* m_saveDefault = nullptr;
    radurad::CVMPropertySheet* m_sheet = nullptr;
    CosParametersPage* m_cosPage = nullptr;
    std::unique_ptr<CosSetCopy> m_cos;
    int m_shownClass = -1;
    bool m_filled = false;
};

class CosParametersPage : public radurad::CVMPropertyPage {
    Q_OBJECT
public:
    explicit CosParametersPage(radurad::CRaduradDoc* doc, QWidget* parent = nullptr);
    ~CosParametersPage() override;

    CParametersTree& WorkingTree() { return m_working; }
    void SetTarget(CParametersTree* target) { m_target = target; }
    void SetHostPage(MailboxParametersPage* host) { m_host = host; }
    // Which other class (0-based) has a name already, -1 for none: set, the
    // page refuses a taken name for its class, typed or on OK.
    void SetNameOwner(std::function<int(const std::string& name)> owner) { m_nameOwner = std::move(owner); }
    controls::CParametersTreeCtrl* treeCtrl() const { return m_tree; }
    controls::CParametersTreeModel* model() const { return m_model; }
    bool Changed() const { return m_changed; }
    // Shows the working tree in the control and empties it (the control keeps
    // its own copies of the nodes).
    void ShowWorkingTree();
    // Takes the control's values into the working tree and assigns it to the target.
    void SaveToTarget();

    bool OnSetActive() override;
    bool OnApply() override;

private:
    controls::NotifyAnswer OnNotify(controls::CParametersCtrlNotify& n);
    void OnDetailsLink();
    // The class's name item as the control shows it (null before it shows).
    CParametersNode* NameNode() const;
    // The refusal of a name another class has, empty when it is free.
    std::string NameTaken(const std::string& name) const;

    radurad::CRaduradDoc* m_doc;
    std::function<int(const std::string& name)> m_nameOwner;
    CParametersTree m_working;
    CParametersTree* m_target = nullptr;
    MailboxParametersPage* m_host = nullptr;
    controls::CParametersTreeModel* m_model = nullptr;
    controls::CParametersTreeCtrl* m_tree = nullptr;
    controls::CHyperLink* m_details = nullptr;
    bool m_changed = false;
    bool m_activated = false;
};

}  // namespace mailboxes
