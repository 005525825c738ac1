/*
 * Builds the default service tree in four parts: automated attendant, rotary telephone service,
 * name entry and toll saver. Fixed parts come from constant row tables, while the operator branch
 * is generated, with three operators for each of four times of day. Every holder describes itself
 * when constructed and is then inserted under its parent. Code that walks the finished tree by
 * child position, such as the mailbox passes of CServiceSettings, depends on the row and insert
 * order kept here.
 */
#include "console/tables/service_trees.h"

#include <string>

using namespace schema;

namespace {

constexpr uint32_t kServiceCheckBox = 0x2;
constexpr uint32_t kServiceOptionEdit = 0x5;

constexpr int32_t kBusyCoverage[] = {49, 50, 51, 52, 0};
constexpr int32_t kNoAnswerCoverage[] = {53, 54, 55, 56, 0};
// Used for operator 3, whose choices lack the last one, 56. This list and the longer one are
// passed on as plain pointers, so the closing 0 is what marks their end.
constexpr int32_t kNoAnswerCoverageThird[] = {53, 54, 55, 0};

struct TimeServiceRow {
    int32_t id;
    const char* name;
};
// Indexed by the numeric value of TimeService, so the rows must stay in the order of that enum.
constexpr TimeServiceRow kTimeServices[] = {
    {248, "Operator Service For Day"},
    {249, "Operator Service For Night"},
    {250, "Operator Service For Lunch"},
    {251, "Operator Service For Break"},
};

constexpr int32_t kHoldRecall[] = {57, 58, 0};

constexpr NodeDef CheckBoxOn(int parent, int32_t id, const char* name) {
    NodeDef d = Group(parent, id, name);
    d.editor = kServiceCheckBox;
    d.state = 1;
    return d;
}

constexpr NodeDef kAttendantHeadRows[] = {
    Group(-1, 252, "Automated Attendant", 1),
    IntNode(0, 219, "Wait Time for First Digit (0-20 s)", 6),
    IntNode(0, 220, "Menu Repeat Cycle (1-5 times)", 3),
    ListNode(0, 253, "Play Owner's Name during Transfer", kEnableDisable, kDisabled),
    Group(0, 254, "Operator Service"),
};

// Built under the attendant's root after the operator branch. Rows 1 to 3 belong to "Call Hold
// Mode" at index 0; the remaining rows are its siblings.
constexpr NodeDef kAttendantTailRows[] = {
    CheckBoxOn(-1, 255, "Call Hold Mode"),  // 0
    ListNode(0, 256, "Call Queuing Announcement Mode", kEnableDisable, kEnabled),
    IntNode(0, 221, "Call Retrieval Announcement Timing (1-30 s)", 2),
    IntNode(0, 257, "Redial Cancel Timing (15/30/45/60 s)", 30).WithEditor(Editor::kList),  // 3
    ListNode(-1, 258, "Hold Recall Mode", kHoldRecall, 57),
    PathNode(-1, 609, "Alternate Extension (Up to 32 extensions)"),
    ListNode(-1, 259, "List All Names", kEnableDisable, kDisabled),
};
// Index of the redial row in the table above. It is looked up as child 2 of row 0, so it must
// change when a row is put before it.
constexpr int kRedialTailRow = 3;

constexpr NodeDef RotaryGroup(int parent, int32_t id, const char* name) {
    return Group(parent, id, name);
}
constexpr NodeDef ServiceOption(int parent, int32_t id, const char* name, uint32_t editor, bool on = false) {
    NodeDef d = Group(parent, id, name);
    d.editor = editor;
    d.state = on ? 1u : 0u;
    return d;
}
// An option that carries a text value of its own, unlike ServiceOption, which only has an on or
// off state.
constexpr NodeDef ValueOption(int parent, int32_t id, const char* name, int32_t maxLen) {
    NodeDef d = TextNode(parent, id, name, "", maxLen);
    d.editor = kServiceOptionEdit;
    return d;
}

// Four blocks of one group and four options start at the indices 1, 6, 11 and 16, and the options
// name their block's index as parent. The order within a block matters: CServiceSettings takes
// position 2 of the selected option to mean "Mbx". The ids 226 and 225 recur in every block, so an
// id alone does not tell which service a node belongs to.
constexpr NodeDef kRotaryRows[] = {
    Group(-1, 264, "Rotary Telephone Service", 1),
    RotaryGroup(0, 265, "Rotary Telephone Call Coverage for Day service"),  // 1
    ServiceOption(1, 266, "G.D.M.", Editor::kOptionFirst, true),
    ServiceOption(1, 267, "Operator", Editor::kOption),
    ValueOption(1, 226, "Mbx", 0),
    ValueOption(1, 225, "Extn", 5),
    RotaryGroup(0, 268, "Rotary Telephone Call Coverage for Night service"),  // 6
    ServiceOption(6, 269, "G.D.M.", Editor::kOptionFirst, true),
    ServiceOption(6, 270, "Operator", Editor::kOption),
    ValueOption(6, 226, "Mbx", 0),
    ValueOption(6, 225, "Extn", 5),
    RotaryGroup(0, 271, "Rotary Telephone Call Coverage for Lunch service"),  // 11
    ServiceOption(11, 272, "G.D.M.", Editor::kOptionFirst, true),
    ServiceOption(11, 273, "Operator", Editor::kOption),
    ValueOption(11, 226, "Mbx", 0),
    ValueOption(11, 225, "Extn", 5),
    RotaryGroup(0, 274, "Rotary Telephone Call Coverage for Break service"),  // 16
    ServiceOption(16, 275, "G.D.M.", Editor::kOptionFirst, true),
    ServiceOption(16, 276, "Operator", Editor::kOption),
    ValueOption(16, 226, "Mbx", 0),
    ValueOption(16, 225, "Extn", 5),
};

constexpr int32_t kKeyModes[] = {186, 187, 0};
constexpr int32_t kDirectoryModes[] = {188, 189, 190, 0};
constexpr NodeDef kNameEntryRows[] = {
    Group(-1, 277, "Name Entry", 1),
    IntNode(0, 227, "Number of Digits to Entry Name (3-4 digits)", 4),
    IntNode(0, 228, "Name Entry Time Out (1-10 s)", 6),
    ListNode(0, 278, "Key Mode", kKeyModes, 186),
    ListNode(0, 279, "Name Directory Mode", kDirectoryModes, 188),
};

constexpr NodeDef kTollSaverRows[] = {
    Group(-1, 229, "Toll Saver", 1),
    IntNode(0, 230, "Delayed Answer Time for New Message (5-60 s)", 12),
    IntNode(0, 231, "Delayed Answer Time for No New Message (5-60 s)", 24),
};

}  // namespace

COperatorServiceNoTree::COperatorServiceNoTree(TimeService service, int operatorNumber)
    : m_service(service), m_operator(operatorNumber) {
    COperatorServiceNoTree::DescribeParameters();
}

// The ids are derived from the operator number: operator 3 gets 239 for its root, 243 for busy
// coverage and 247 for no answer coverage. The bases lie four apart, so numbers 1 to 3 cannot
// collide. The mailbox has to remain the second child, since OperatorMailboxes fetches it as child
// 1.
void COperatorServiceNoTree::DescribeParameters() {
    const int n = m_operator;
    const std::string name = FormatNumbered("Operator Service No. %d", n);
    NodeDef rows[] = {
        Group(-1, 236 + n, "", 0),
        TextNode(0, m_service == TimeService::kDay && n == 1 ? 224 : 223, "Operator's Extension (1-5 digits)", "0", 5),
        TextNode(0, 612, "Operator's Mailbox No. (2-5 digits)", "998"),
        ListNode(0, 240 + n, "Busy Coverage Mode", kBusyCoverage, 49),
        ListNode(0, 244 + n, "No Answer Coverage Mode", n == 3 ? kNoAnswerCoverageThird : kNoAnswerCoverage, 53),
    };
    // The pointer refers to the local string, which has to live until BuildNodes below has read
    // the rows.
    rows[0].name = name.c_str();
    BuildNodes(*this, rows);
}

COperatorServiceTimeTree::COperatorServiceTimeTree(TimeService service) : m_service(service) {
    COperatorServiceTimeTree::DescribeParameters();
}

void COperatorServiceTimeTree::DescribeParameters() {
    const TimeServiceRow& row = kTimeServices[static_cast<int>(m_service)];
    NodeDef head = CheckBoxOn(-1, row.id, row.name);
    head.style = 0;
    CParametersNode* root = BuildNodes(*this, std::span<const NodeDef>(&head, 1));
    if (!root) return;
    // The operators go in before the answer time row, so they are the first three children, where
    // OperatorMailboxes expects them.
    for (int n = 1; n <= 3; ++n) InsertParameterNode(*this, new COperatorServiceNoTree(m_service, n), root);
    const NodeDef tail[] = {IntNode(-1, 222, "Operator No Answer Time (10-60 s)", 30)};
    BuildNodes(*this, tail, root);
}

void CAutomatedAttendantTree::DescribeParameters() {
    CParametersNode* root = BuildNodes(*this, kAttendantHeadRows);
    if (!root) return;
    // Child 3 of the root is "Operator Service", row 4 of the head table, since the rows before it
    // all hang from row 0.
    CParametersNode* operators = GetChild(root, 3);
    // Day must come first and the others follow as siblings, because OperatorMailboxes starts at
    // the day service and steps on from there.
    for (TimeService s : {TimeService::kDay, TimeService::kNight, TimeService::kLunch, TimeService::kBreak})
        InsertParameterNode(*this, new COperatorServiceTimeTree(s), operators);
    // The result is the node of the first tail row, "Call Hold Mode", which is the parent of the
    // redial row.
    CParametersNode* hold = BuildNodes(*this, kAttendantTailRows, root);
    CParametersNode* redial = hold ? GetChild(hold, kRedialTailRow - 1) : nullptr;
    if (redial && redial->GetParameterDescriptor()) {
        // The choices are the seconds themselves rather than ids, and the row's default of 30 is
        // among them. An empty variant closes the list, as 0 closes the id lists.
        const CVariant timings[] = {CVariant(15), CVariant(30), CVariant(45), CVariant(60), CVariant()};
        redial->GetParameterDescriptor()->Enumeration(timings);
    }
}

void CRotaryTelephoneServiceTree::DescribeParameters() {
    BuildNodes(*this, kRotaryRows);
}
void CNameEntryTree::DescribeParameters() {
    BuildNodes(*this, kNameEntryRows);
}
void CTollSaverTree::DescribeParameters() {
    BuildNodes(*this, kTollSaverRows);
}

void CServiceSettingsTree::DescribeParameters() {
    InsertParameterNode(*this, new CAutomatedAttendantTree(), nullptr);
    InsertParameterNode(*this, new CRotaryTelephoneServiceTree(), nullptr);
    InsertParameterNode(*this, new CNameEntryTree(), nullptr);
    InsertParameterNode(*this, new CTollSaverTree(), nullptr);
}
