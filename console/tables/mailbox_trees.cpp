/*
 * Builds the default parameter trees of one mailbox, with their labels, limits, choice lists and
 * starting values. Constant NodeDef tables describe the rows; the DescribeParameters methods turn
 * them into nodes with BuildNodes, or hang a finished sub-holder in place with
 * InsertParameterNode. A row's parent is the index of an earlier row in the same table, while -1
 * puts it at the top or under the node handed to BuildNodes. Position therefore matters twice, in
 * those indices and in the order of the insert calls.
 */
#include "console/tables/mailbox_trees.h"

#include <string>
#include <vector>

using namespace schema;

namespace {

// Editors of the mailbox trees beyond the shared ones.
constexpr uint32_t kCheckBox = 0x2;
constexpr uint32_t kCheckBoxEdit = 0x3;
constexpr uint32_t kOptionEdit = 0x5;
constexpr uint32_t kComboEdit = 0x11;
constexpr uint32_t kCheckBoxList = 0x12;
constexpr uint32_t kOptionFirstList = 0x1C;
constexpr uint32_t kComboNoLeadingZeros = 0x20011;

constexpr NodeDef CheckBox(int parent, int32_t id, const char* name, bool on = false) {
    NodeDef d;
    d.parent = parent;
    d.id = id;
    d.name = name;
    d.editor = kCheckBox;
    d.state = on ? 1u : 0u;
    return d;
}
// Starts from CheckBox and replaces just the editor, so a change to CheckBox reaches the option
// rows as well.
constexpr NodeDef Option(int parent, int32_t id, const char* name, uint32_t editor, bool on = false) {
    NodeDef d = CheckBox(parent, id, name, on);
    d.editor = editor;
    return d;
}

// A choice list is a run of ids closed by 0, so 0 cannot be a choice itself. The default a row
// names has to stand before that 0: kYesNo offers 107 and 108, and the rows using it start at 108.
constexpr int32_t kYesNo[] = {107, 108, 0};
constexpr int32_t kTransferSequence[] = {37, 0};
constexpr int32_t kNoAnswerTime[] = {38, 0};
constexpr int32_t kSelect[] = {39, 40, 41, 42, 43, 44, 0};

// Index of the Class of Service row in the table below. The node is later fetched as child kCosRow
// - 1, which works because rows 1 to 6 are direct children of row 0: row 1 is child 0, so row 6 is
// child 5. A row inserted ahead of it must raise this number.
constexpr int kCosRow = 6;
// The trailing 12, 16 and 24 are the groups' own indices, which their child rows repeat as parent.
// One more row above "Call Transfer Status" would move that group to 13, and the parent numbers in
// all three groups would have to follow.
constexpr NodeDef kMailboxParamsRows[] = {
    Group(-1, 39, "Mailbox Parameters", 1),
    TextNode(0, 1, "Mailbox Number", ""),
    TextNode(0, 2, "Extension (2-5 digits)", "", 5),
    TextNode(0, 3, "First Name (Up to 20 characters)", "", 20),
    TextNode(0, 4, "Last Name (Up to 20 characters)", "", 20),
    PathNode(0, 5, "Password (minimum password length to 16 digits)", mailboxes::kClickToChangePassKey),
    IntNode(0, 6, "Class of Service [1-62]", 1).WithEditor(Editor::kList),  // kCosRow
    TextNode(0, 7, "Covering Extension (2-5 digits)", "", 5),
    TextNode(0, 8, "Interview Mailbox", "", 5),
    ListNode(0, 40, "All Calls Transfer to Mailbox", kYesNo, 108),
    ListNode(0, 9, "Call Transfer Sequence (Up to 16 digits / [0-9 * # D R F T X , ;])", kTransferSequence, 37)
        .WithEditor(kComboEdit)
        .Max(16),
    ListNode(0, 10, "No Answer Time (10-60 s)", kNoAnswerTime, 38).WithEditor(kComboNoLeadingZeros),
    Group(0, 41, "Call Transfer Status"),  // 12
    ListNode(12, 42, "Select", kSelect, 39).WithEditor(kOptionFirstList).State(1),
    TextNode(12, 15, "Transfer to specified custom service menu", "").WithEditor(kOptionEdit),
    TextNode(12, 14, "Transfer to specified telephone number", "", 32),
    Group(0, 43, "Incomplete Call Handling for No Answer"),  // 16
    CheckBox(16, 44, "Leave a message", true),
    CheckBox(16, 45, "Transfer to a covering extension"),
    CheckBox(16, 46, "Page the mailbox owner by intercom paging"),
    CheckBox(16, 47, "Notify the mailbox owner via a beeper"),
    CheckBox(16, 48, "Transfer to operator"),
    CheckBox(16, 49, "Return to top menu"),
    TextNode(16, 16, "Transfer to specified custom service menu", "").WithEditor(kCheckBoxEdit),
    Group(0, 50, "Incomplete Call Handling for Busy"),  // 24
    CheckBox(24, 51, "Leave a message", true),
    CheckBox(24, 52, "Transfer to a covering extension"),
    CheckBox(24, 53, "Page the mailbox owner by intercom paging"),
    CheckBox(24, 54, "Notify the mailbox owner via a beeper"),
    CheckBox(24, 55, "Transfer to operator"),
    CheckBox(24, 56, "Return to top menu"),
    TextNode(24, 17, "Transfer to specified custom service menu", "", 3).WithEditor(kCheckBoxEdit),
};

// A single row, kept as a table so that CMailboxParamsTree can build it between two sub-holders.
constexpr NodeDef kCustomServiceItemRows[] = {
    PathNode(-1, 624, "Personal Custom Service").Style(1),
};

constexpr int32_t kBeeperCallback[] = {122, 123, 124, 125, 126, 0};
// Rows 1 to 5 hang from the root and rows 6 to 9 from the timer group at index 5, so a row added
// before the group means changing the 5 in the four delay rows.
constexpr NodeDef kNotificationParamsRows[] = {
    Group(-1, 78, "Notification Parameters", 1),
    ListNode(0, 613, "Message Waiting Lamp", kEnableDisable, kEnabled),
    ListNode(0, 79, "Beeper Callback No. Entry Mode", kBeeperCallback, 122),
    ListNode(0, 80, "Device Notification for Unreceived Message", kYesNo, 108),
    PathNode(0, 622, "Notification Schedule"),
    Group(0, 81, "Device Notification Timer"),  // 5
    IntNode(5, 32, "Device Start Delay Time (0-120 min)", 0),
    IntNode(5, 33, "Device Interval Time between Device1 and Next Device (0-120 min)", 0),
    IntNode(5, 34, "Device Interval Time between Device2 and Next Device (0-120 min)", 0),
    IntNode(5, 35, "Device Interval Time between Device3 and Next Device (0-120 min)", 0),
};

constexpr int32_t kPromptModes[] = {63, 64, 65, 0};
constexpr NodeDef kExternalDeliveryRows[] = {
    Group(-1, 614, "External Message Delivery", 1),
    ListNode(0, 65, "Active", kYesNo, 108),
    ListNode(0, 66, "Prompt Mode", kPromptModes, 63),
};

constexpr int32_t kForwardingModes[] = {47, 48, 0};
constexpr NodeDef kAutoForwardingRows[] = {
    Group(-1, 57, "Auto Forwarding", 1),
    ListNode(0, 58, "Active", kYesNo, 108),
    TextNode(0, 18, "Mailbox Number (2-5 digits)", "", 5),
    TextNode(0, 19, "Delay Time (00:05-99:59)", "00:30"),
    ListNode(0, 59, "Forwarding Mode", kForwardingModes, 47),
};

// Holds the heading alone. The four lists are added under it at run time, since their ids and
// names depend on the list number.
constexpr NodeDef kDistributionListsRows[] = {
    Group(-1, 88, "Personal Distribution List", 1),
};

constexpr NodeDef kRemoteCallFwdRows[] = {
    Group(-1, 89, "Remote Call FWD To CO", 1),
    TextNode(0, 37, "Telephone Number 1", "", 24),
    TextNode(0, 38, "Telephone Number 2", "", 24),
};

constexpr int32_t kTollSaver[] = {59, 60, 61, 62, 0};
constexpr NodeDef kAutomaticLoginRows[] = {
    Group(-1, 60, "Automatic Login", 1),
    ListNode(0, 61, "Extension", kEnableDisable, kEnabled),
    TextNode(0, 20, "Caller ID 1 (Up to 20 digits)", "", 20),
    TextNode(0, 21, "Caller ID 2 (Up to 20 digits)", "", 20),
    TextNode(0, 22, "DID (Up to 20 digits)", "", 20),
    TextNode(0, 23, "Trunk (1-64)", ""),
    ListNode(0, 62, "Toll Saver", kTollSaver, 59),
};

constexpr NodeDef kEmailOptionRows[] = {
    Group(-1, 63, "E-mail Option", 1),
    TextNode(0, 24, "Username (Up to 64 ASCII characters)", "", 64),
    TextNode(0, 25, "E-mail Address (Up to 128 ASCII characters)", "", 128),
    ListNode(0, 64, "Send E-mail with New Messages", kEnableDisable, kDisabled),
    ListNode(0, 26, "Attach Voice File", kEnableDisable, kDisabled),
    PathNode(0, 27, "E-mail Schedule"),
};

constexpr int32_t kNotificationTypes[] = {118, 119, 0};
constexpr int32_t kDeviceTypes[] = {120, 121, 0};

constexpr NodeDef kNotificationDevicesRows[] = {
    Group(-1, 77, "Notification Schedule", 0),
};

// The first option carries kOptionFirst and the following ones kOption, and one of them starts
// switched on, here "Continuously". The time frame belongs to "Scheduled" because its parent is
// index 3.
constexpr NodeDef kUseModeRows[] = {
    Group(-1, 67, "Use Mode", 0),
    Option(0, 68, "Not Use", Editor::kOptionFirst),
    Option(0, 69, "Continuously", Editor::kOption, true),
    Option(0, 70, "Scheduled", Editor::kOption),  // 3
    PathNode(3, 620, "Time Frame 1/2"),
};

// Parent -1 lets these rows take the node passed to BuildNodes, the root of one device, as their
// parent.
constexpr NodeDef kDeviceRetryRows[] = {
    IntNode(-1, 29, "No. of Retries (0-9 times)", 0),
    IntNode(-1, 30, "Busy Delay Time (0-120 min)", 3),
    IntNode(-1, 31, "No Answer Delay Time (60-120 min)", 60),
};

constexpr int32_t kKeyOperations[] = {140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 0};
constexpr int32_t kNoDtmfOperations[] = {154, 155, 156, 0};
constexpr int32_t kTransferTo10 = 149;

// Builds the row of one key. The default is first the id kTransferTo10; with literalNone it
// becomes the text "None", which is not among the ids of kKeyOperations. Keys 3 and 4 keep the id,
// the other six take the text.
constexpr NodeDef KeyNode(int parent, int32_t id, const char* name, bool literalNone) {
    NodeDef d = ListNode(parent, id, name, kKeyOperations, kTransferTo10).WithEditor(kCheckBoxList).State(1);
    if (literalNone) {
        d.def = DefaultKind::kText;
        d.text = "None";
    }
    return d;
}

// Key rows stand at the odd indices 1 to 15, each followed by its Value row, which names the index
// just before it: key 5 is row 5, and its value in row 6 has parent 5. A row inserted among the
// pairs shifts every parent after it.
constexpr NodeDef kPersonalCustomServiceRows[] = {
    Group(-1, 90, "Personal Custom Service", 1),
    KeyNode(0, 91, "3", false),
    TextNode(1, 92, "Value", ""),
    KeyNode(0, 93, "4", false),
    TextNode(3, 94, "Value", ""),
    KeyNode(0, 95, "5", true),
    TextNode(5, 96, "Value", ""),
    KeyNode(0, 97, "6", true),
    TextNode(7, 98, "Value", ""),
    KeyNode(0, 99, "7", true),
    TextNode(9, 100, "Value", ""),
    KeyNode(0, 101, "8", true),
    TextNode(11, 102, "Value", ""),
    KeyNode(0, 103, "9", true),
    TextNode(13, 104, "Value", ""),
    KeyNode(0, 105, "0", true),
    TextNode(15, 106, "Value", ""),
    TextNode(0, 107, "Outside Number #1", "", 32),
    TextNode(0, 108, "Outside Number #2", "", 32),
    TextNode(0, 109, "Outside Number #3", "", 32),
    TextNode(0, 110, "Outside Number #4", "", 32),
    ListNode(0, 111, "No DTMF Input Operation", kNoDtmfOperations, 154),
};

// The rows of a numbered root (its id and name depend on the number).
CParametersNode* BuildNumberedRoot(CParametersTree& tree, int32_t id, const char* format, int number, int32_t style) {
    // root.name will be a bare pointer into this string, so the string has to stay alive and
    // unchanged until BuildNodes has read the row.
    const std::string name = FormatNumbered(format, number);
    NodeDef root = Group(-1, id, "", style);
    root.name = name.c_str();
    return BuildNodes(tree, std::span<const NodeDef>(&root, 1));
}

}  // namespace

void CMbxParamsGroupTree::DescribeParameters() {
    // BuildNodes hands back the node of the table's first row, here the "Mailbox Parameters"
    // group, which serves as the starting point for the child lookup.
    CParametersNode* root = BuildNodes(*this, kMailboxParamsRows);
    if (!root) return;
    // The class of service offers 1 to 62 as integer members.
    CParametersNode* cos = GetChild(root, kCosRow - 1);
    if (!cos || !cos->GetParameterDescriptor()) return;
    // The bound is inclusive, so 62 is offered too. The cast fixes the members as 32-bit integers
    // whatever the type of the loop counter.
    for (int c = 1; c <= mailboxes::kOfferedClassesOfService; ++c)
        cos->GetParameterDescriptor()->InsertEnum(CVariant(static_cast<int32_t>(c)), 0, -1, 0);
}

void CNotificationParamsTree::DescribeParameters() {
    BuildNodes(*this, kNotificationParamsRows);
}
void CExternalDeliveryTree::DescribeParameters() {
    BuildNodes(*this, kExternalDeliveryRows);
}
void CAutoForwardingTree::DescribeParameters() {
    BuildNodes(*this, kAutoForwardingRows);
}

// m_list is set before the body runs because DescribeParameters derives the root's id and name
// from it.
CDistributionListTree::CDistributionListTree(int list) : m_list(list) {
    CDistributionListTree::DescribeParameters();
}

void CDistributionListTree::DescribeParameters() {
    // Lists 1 to 4 get the ids 84 to 87; list 2 becomes id 85, "List No. 2". A fifth list would
    // take 88, which is already the id of the enclosing heading.
    CParametersNode* root = BuildNumberedRoot(*this, 83 + m_list, "List No. %d", m_list, 0);
    if (!root) return;
    const NodeDef rows[] = {
        TextNode(-1, 36, "List Name (Up to 32 ASCII characters)", "", 32),
        PathNode(-1, 605, "List Members (max. 40 mailboxes)"),
    };
    // Passing root makes it the parent of both rows, whose own parent index is -1.
    BuildNodes(*this, rows, root);
}

void CDistributionListsTree::DescribeParameters() {
    CParametersNode* root = BuildNodes(*this, kDistributionListsRows);
    if (!root) return;
    // A holder is complete once constructed, so it can be inserted at once. The loop order fixes
    // the position of the lists under the heading.
    for (int n = 1; n <= 4; ++n) InsertParameterNode(*this, new CDistributionListTree(n), root);
}

void CRemoteCallFwdTree::DescribeParameters() {
    BuildNodes(*this, kRemoteCallFwdRows);
}
void CAutomaticLoginTree::DescribeParameters() {
    BuildNodes(*this, kAutomaticLoginRows);
}
void CEmailOptionTree::DescribeParameters() {
    BuildNodes(*this, kEmailOptionRows);
}

// The nine calls follow the order in which the codec walks the entries by position, so none may be
// moved or dropped without changing the codec. The custom service item is a plain row rather than
// a holder, hence the BuildNodes call among the inserts; it has to stay sixth.
void CMailboxParamsTree::DescribeParameters() {
    InsertParameterNode(*this, new CMbxParamsGroupTree(), nullptr);
    InsertParameterNode(*this, new CNotificationParamsTree(), nullptr);
    InsertParameterNode(*this, new CExternalDeliveryTree(), nullptr);
    InsertParameterNode(*this, new CAutoForwardingTree(), nullptr);
    InsertParameterNode(*this, new CDistributionListsTree(), nullptr);
    BuildNodes(*this, kCustomServiceItemRows);
    InsertParameterNode(*this, new CRemoteCallFwdTree(), nullptr);
    InsertParameterNode(*this, new CAutomaticLoginTree(), nullptr);
    InsertParameterNode(*this, new CEmailOptionTree(), nullptr);
}

void CUseModeTree::DescribeParameters() {
    BuildNodes(*this, kUseModeRows);
}

CNotificationDeviceTree::CNotificationDeviceTree(int device) : m_device(device) {
    CNotificationDeviceTree::DescribeParameters();
}

void CNotificationDeviceTree::DescribeParameters() {
    // Devices 1 to 3 get the ids 72 to 74. A device 4 would run into 75, the id of the
    // "Notification Type" row.
    CParametersNode* root = BuildNumberedRoot(*this, 71 + m_device, "Device No. %d", m_device, 0);
    if (!root) return;
    const NodeDef rows[] = {
        ListNode(-1, 75, "Notification Type", kNotificationTypes, 118),
        TextNode(-1, 28, "Dial Number (Up to 32digits, special commands and dial codes)", "", 32),
        ListNode(-1, 76, "Type of Device", kDeviceTypes, 120),
    };
    BuildNodes(*this, rows, root);
    // Use Mode is a subtree of its own and belongs between the two row tables. A device's children
    // are thus type, dial number, kind of device, use mode, and then the three retry rows.
    InsertParameterNode(*this, new CUseModeTree(), root);
    BuildNodes(*this, kDeviceRetryRows, root);
}

void CNotificationDevicesTree::DescribeParameters() {
    CParametersNode* root = BuildNodes(*this, kNotificationDevicesRows);
    if (!root) return;
    for (int n = 1; n <= 3; ++n) InsertParameterNode(*this, new CNotificationDeviceTree(n), root);
}

void CPersonalCustomServiceTree::DescribeParameters() {
    BuildNodes(*this, kPersonalCustomServiceRows);
}
