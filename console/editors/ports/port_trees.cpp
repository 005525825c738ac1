/*
 * Builds the parameter trees for service groups and routing entries from tables of NodeDef rows
 * handed to BuildNodes. The first argument of a row is the index of its parent row in the same
 * table, or -1 for the top, so inserting a row means renumbering the parents that follow it. A
 * service group is put together in steps, with four mode subtrees hung under its second child. The
 * three routing kinds share one layout and differ in their heading and number rows.
 */
#include "console/editors/ports/port_trees.h"

#include <array>

#include "console/tables/call_routing.h"

using namespace schema;

namespace ports {

// A mode out of range gives the same empty text as mode 0, so callers cannot tell the two apart.
const char* TimeModeSuffix(int mode) {
    static constexpr const char* kSuffixes[kTimeModes] = {"", "1", "2", "3"};
    return mode >= 0 && mode < kTimeModes ? kSuffixes[mode] : "";
}

}  // namespace ports

namespace {

// These id lists end in 0, and they are passed on below without a count. Keep the 0 last when
// adding an id.
constexpr int32_t kServiceModes[] = {198, 199, 200, 201, 202, 203, 0};
constexpr int32_t kGreetings[] = {191, 192, 0};
constexpr int32_t kIncomingPrompts[] = {193, 194, 195, 0};
constexpr int32_t kRotaryPrompts[] = {196, 197, 0};
constexpr int32_t kCallerIdSpecials[] = {45, 46, 0};

constexpr uint32_t kOptionWithValue = Editor::kOption | Editor::kEdit;  // 0x05

constexpr NodeDef Option(int parent, int32_t id, const char* name, uint32_t editor, uint16_t type = PType::kNone) {
    NodeDef d;
    d.parent = parent;
    d.id = id;
    d.name = name;
    d.editor = editor;
    d.type = type;
    // An option that carries text starts with a text default; a plain choice has no value of its
    // own and gets the empty default.
    d.def = type == PType::kText ? DefaultKind::kText : DefaultKind::kEmpty;
    return d;
}

constexpr NodeDef Heading(int parent, int32_t id, const char* name, uint32_t editor = Editor::kGroup) {
    NodeDef d = Group(parent, id, name);
    d.editor = editor;
    return d;
}

}  // namespace

// ---- service group ----

CCallServiceModeTree::CCallServiceModeTree(int mode) : m_mode(mode) {
    // The qualified name calls this class's own version, which is also all that virtual dispatch
    // could reach from a constructor. m_mode must already be set, as the ids and the root name
    // depend on it.
    CCallServiceModeTree::DescribeParameters();
}

void CCallServiceModeTree::DescribeParameters() {
    static constexpr const char* kRootNames[ports::kTimeModes] = {"Day Mode", "Night Mode", "Lunch Mode", "Break Mode"};
    // The bases that take `t` lie at least four apart, so the modes never share those ids: mode 2
    // gives 162, 166, 170, 174 and 178. Ids without `t`, such as 157, recur in all four subtrees
    // and do not tell the mode.
    const int t = m_mode;
    // Positions matter outside this table too. CTabPORTTRUNKPage::ValidateServiceGroup expects the
    // incoming call heading as child 1 of the root, and the mailbox and custom menu options as its
    // children 2 and 3.
    const NodeDef rows[] = {
        Group(-1, 160 + t, kRootNames[t], 0),
        ListNode(0, 156, "Company Greeting No. (1-32)", kGreetings, 192).WithEditor(Editor::kCombo),
        Heading(0, 617, "Incoming Call Service"),
        Option(2, 164 + t, "Voice Mail Service", Editor::kOptionFirst),
        Option(2, 168 + t, "Automated Attendant Service", Editor::kOption).State(ParamState::kOn),
        Option(2, 157, "Interview Mailbox", kOptionWithValue, PType::kText),
        Option(2, 158, "Custom Service Menu", kOptionWithValue, PType::kText).Max(3),
        ListNode(0, 172 + t, "Incoming Call Service Prompt", kIncomingPrompts, 193),
        ListNode(0, 176 + t, "Prompt for Rotary Callers", kRotaryPrompts, 196),
        IntNode(0, 159, "Delayed Answer Time (0-60 s)", 0),
    };
    BuildNodes(*this, rows);
}

void CServiceGroupTree::DescribeParameters() {
    const NodeDef top[] = {
        Heading(-1, 184, "Service Group", Editor::kExpanded).Style(1),
        ListNode(0, 185, "Service Mode", kServiceModes, 198),
        Heading(0, 186, "Call Service", Editor::kExpanded),
    };
    CParametersNode* root = BuildNodes(*this, top);
    // Child 1 is the Call Service heading from the table above. The subtrees go in from day to
    // break, so a child's index under it equals its time mode.
    CParametersNode* callService = GetChild(root, 1);
    for (int t = 0; t < ports::kTimeModes; ++t) InsertParameterNode(*this, new CCallServiceModeTree(t), callService);
    const NodeDef tail[] = {
        PathNode(-1, 610, "Time Frame"),
        ListNode(-1, 187, "Caller ID/DID Call Routing", kEnableDisable, kEnabled),
    };
    // Passing `root` makes -1 mean a child of that node, so these two rows follow Service Mode and
    // Call Service as children 2 and 3.
    BuildNodes(*this, tail, root);
}

// ---- routing entries ----

namespace {

// The 23 rows of an entry; rows 0 and 1 (the number heading and the
// number) come from the kind.
void BuildRouteEntry(CParametersTree& tree, const NodeDef& heading, const NodeDef& number) {
    // The size is 3 leading rows plus 4 modes of 5 rows each. A row added to the loop needs 4 more
    // places here, or the writes run past the end.
    NodeDef rows[23] = {
        heading.Style(1),
        number,
        TextNode(0, 195, "Description (Up to 20 characters)", "", 20),
    };
    static constexpr struct {
        int32_t heading, custom, extension, mailbox;
        const char* name;
    } kModes[ports::kTimeModes] = {{232, 196, 197, 198, "Call Transfer for Day service"},
                                   {233, 199, 200, 201, "Call Transfer for Night service"},
                                   {234, 202, 203, 204, "Call Transfer for Lunch service"},
                                   {235, 205, 206, 207, "Call Transfer for Break service"}};
    int at = 3;
    for (const auto& m : kModes) {
        // The heading's own index is kept before `at` moves on, because its four options name it
        // as parent. It is 3 for day, then 8, 13 and 18, and `at` ends at 23.
        const int parent = at;
        rows[at++] = Heading(0, m.heading, m.name);
        // Each mode starts with this option on, so a new entry transfers nowhere until another one
        // is chosen.
        rows[at++] = Option(parent, 513, "None", Editor::kOptionFirst, PType::kText).State(ParamState::kOn);
        rows[at++] = Option(parent, m.custom, "Custom Service Menu", kOptionWithValue, PType::kText).Max(3);
        rows[at++] = Option(parent, m.extension, "Extension", kOptionWithValue, PType::kText).Max(5);
        rows[at++] = Option(parent, m.mailbox, "Mailbox", kOptionWithValue, PType::kText);
    }
    BuildNodes(tree, rows);
}

}  // namespace

void CCallerIdRouteTree::DescribeParameters() {
    // Of the three kinds, only this one offers preset choices beside the typed number, hence the
    // combo editor and the id list.
    NodeDef number = TextNode(0, 193, "Caller ID No. (Up to 20 digits)", "", 20).WithEditor(Editor::kCombo);
    number.enums = kCallerIdSpecials;
    BuildRouteEntry(*this, Group(-1, 3135, "Caller ID Number"), number);
}

void CDidRouteTree::DescribeParameters() {
    BuildRouteEntry(*this, Group(-1, 3136, "DID Number"), TextNode(0, 3133, "DID No. (Up to 20 digits)", "", 20));
}

void CPinRouteTree::DescribeParameters() {
    BuildRouteEntry(*this, Group(-1, 3137, "PIN Number"), TextNode(0, 3134, "PIN No. (Up to 20 digits)", "", 20));
}

namespace ports {

void BuildRouteTemplates() {
    g_CallerIdRouteTemplate = CCallerIdRouteTree();
    g_DidRouteTemplate = CDidRouteTree();
    g_PinRouteTemplate = CPinRouteTree();
}

}  // namespace ports
