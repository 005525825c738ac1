/*
 * Turns the option checked in the restore tree into a file dialog filter and a restore request.
 * Two static tables share the node ids: one lays out the tree that DescribeParameters builds, the
 * other gives each option its kind, item number and file base name. RestoreItemOf searches the
 * second for both builders, so a new option needs a row in each table.
 */
#include "console/backup/restore_item_tree.h"

#include "console/schema/node_table.h"
#include "console/text/text_lookup.h"

#include <span>

namespace radurad {

namespace {

using schema::NodeDef;
using schema::Editor::kGroup;
using schema::Editor::kOption;

constexpr int32_t kTopStyle = 1;

// The parent is a row position in the table below, not a node id, and -1 marks a top-level row,
// which gets kTopStyle. "Installed Prompt" is row 5, so its ten prompts name 5; a row inserted
// above it would shift that number and the 24 used under "Mailbox Prompts".
constexpr NodeDef Heading(int parent, int32_t id, const char* name) {
    NodeDef d = schema::Group(parent, id, name, parent < 0 ? kTopStyle : -1);
    d.editor = kGroup;
    return d;
}
// Starts as a heading and changes only the editor, which makes the row an option instead of a
// group.
constexpr NodeDef Item(int parent, int32_t id, const char* name) {
    NodeDef d = Heading(parent, id, name);
    d.editor = kOption;
    return d;
}
// Changes the type and leaves the editor alone, so "Mailbox Prompts" stays a group and "Mailbox
// Messages" stays an option.
constexpr NodeDef Text(NodeDef d) {
    d.type = schema::PType::kText;
    return d;
}

// In the order of the backup item tree; the row index is the parent's.
constexpr NodeDef kRows[] = {
    Heading(-1, 2827, "Program"),
    Item(0, 2828, "System Program").State(1),
    Item(0, 2829, "DSP Program"),
    Item(-1, 2830, "System Parameters"),
    Heading(-1, 2831, "System Prompts"),
    Heading(4, 2832, "Installed Prompt"),
    Item(5, 2833, "Prompt 1"),
    Item(5, 2834, "Prompt 2"),
    Item(5, 2835, "Prompt 3"),
    Item(5, 2836, "Prompt 4"),
    Item(5, 2837, "Prompt 5"),
    Item(5, 2838, "Prompt 6"),
    Item(5, 2839, "Prompt 7"),
    Item(5, 2840, "Prompt 8"),
    Item(5, 2841, "Prompt 9"),
    Item(5, 2842, "Prompt 10"),
    Item(4, 2843, "Custom Service Menu"),
    Item(4, 2844, "Company Name"),
    Item(4, 2845, "Company Greeting"),
    Item(4, 2846, "System Mailbox Group Voice Label"),
    Item(4, 2847, "System Caller Name"),
    Item(4, 2848, "Prompt Selection"),
    Item(4, 2849, "Hold Announce Menu"),
    Item(4, 2850, "Extension Group Voice Label"),
    Text(Heading(-1, 2851, "Mailbox Prompts")),
    Item(24, 2852, "Owner Name"),
    Item(24, 2853, "Personal Greetings"),
    Item(24, 2854, "Personal Caller ID Name"),
    Item(24, 2855, "Interview"),
    Item(24, 2856, "Personal Group List Name"),
    Item(24, 2857, "EMD List Member Name"),
    Text(Item(-1, 2858, "Mailbox Messages")),
};

// Every installed prompt shares the base "Prompt": the files of all ten are
// offered for any slot.
constexpr RestoreItemChoice kChoices[] = {
    {2828, 1, 1, "SystemProgram200"},
    {2829, 1, 2, "DSPProgram200"},
    {2830, 2, -1, "SystemParameters200"},
    {2833, 3, 16, "Prompt"},
    {2834, 3, 17, "Prompt"},
    {2835, 3, 18, "Prompt"},
    {2836, 3, 19, "Prompt"},
    {2837, 3, 20, "Prompt"},
    {2838, 3, 21, "Prompt"},
    {2839, 3, 22, "Prompt"},
    {2840, 3, 23, "Prompt"},
    {2841, 3, 24, "Prompt"},
    {2842, 3, 25, "Prompt"},
    {2843, 3, 4, "CustomServiceMenu"},
    {2844, 3, 0, "CompanyName"},
    {2845, 3, 3, "CompanyGreeting"},
    {2846, 3, 5, "SystemMailboxGroupVoiceLabel"},
    {2847, 3, 7, "SystemCallerName"},
    {2848, 3, 1, "PromptSelection"},
    {2849, 3, 2, "HoldAnnounceMenu"},
    {2850, 3, 6, "ExtensionGroupVoiceLabel"},
    {2852, 4, 130, "OwnerName"},
    {2853, 4, 131, "PersonalGreetings"},
    {2854, 4, 134, "PersonalCallerIDName"},
    {2855, 4, 132, "Interview"},
    {2856, 4, 133, "PersonalGroupListName"},
    {2857, 4, 135, "EmdListMemberName"},
    {2858, 5, -1, "MailboxMessages"},
};

}  // namespace

void CRestoreItemTree::DescribeParameters() {
    schema::BuildNodes(*this, std::span<const NodeDef>(kRows));
}

// Returns null for headings and unknown ids. The pointer leads into a static table, so it stays
// valid and must not be freed.
const RestoreItemChoice* RestoreItemOf(int32_t nodeId) {
    for (const RestoreItemChoice& c : kChoices)
        if (c.id == nodeId) return &c;
    return nullptr;
}

std::string BuildRestoreFileFilter(int32_t checkedOptionId) {
    const RestoreItemChoice* c = RestoreItemOf(checkedOptionId);
    const std::string base = c ? c->base : "";
    // The filter is a list of label and pattern pairs split by bars, with two bars at the end.
    // Node 2844 gives the pattern CompanyName*.bkp, followed by the pair for all files. Only the
    // closing bracket of the first label is added here, so the translated text has to bring the
    // opening one.
    return text::GetTranslatedText("IDNewMessageRestoreBackupDlg00") + base + "*.bkp)|" + base + "*.bkp|" +
           text::GetTranslatedText("IDNewMessageRestoreBackupDlg001") + "(*.*)|*.*||";
}

RestoreRequest MakeRestoreRequest(int32_t checkedOptionId, const std::string& path) {
    RestoreRequest r;
    r.path = path;
    // An id without a table row leaves kind and item at the request's defaults.
    if (const RestoreItemChoice* c = RestoreItemOf(checkedOptionId)) {
        r.kind = c->kind;
        r.item = c->item;
    }
    // Only installed prompts carry a target, since their files may go into any of the ten slots.
    // Node 2835 gives kind 3, item 18 and target 2835, and the engine's 2835 - 2817 yields the
    // same 18; the two numberings must stay in step.
    if (checkedOptionId >= CRestoreItemTree::kFirstPromptNode && checkedOptionId <= CRestoreItemTree::kLastPromptNode)
        r.targetNode = checkedOptionId;
    return r;
}

}  // namespace radurad
