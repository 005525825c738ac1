/*
 * Runs the grid page that edits the mailboxes on a working copy, m_work, taken from the document
 * in the constructor and given back only by ApplyPageData. The grid pulls texts, checks and link
 * clicks through OnGridNotify; plain showing reads the packed records, while an edit binds one
 * decoded mailbox at a time in m_bound. Code that moves list entries, checks the whole page or
 * applies it releases that mailbox first, because its trees may be newer than its record. Adding
 * and editing go through runners registered from outside, and a change is marked both on the
 * mailbox and on the document. Deletions collect in m_deleted and m_clearedFields until an apply
 * passes ValidatePage and merges them into the document.
 */
#include "console/editors/mailboxes/mbx_editor_page.h"

#include <map>
#include <set>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/document/deleted_mailboxes.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/tables/service_settings.h"
#include "console/tables/default_mailbox.h"
#include "console/editors/mailboxes/mailbox_columns.h"
#include "console/editors/mailboxes/mailbox_properties_hook.h"
#include "console/schema/system_parameters.h"
#include "console/schema/validate_params.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/mailbox.h"
#include "core/foundation/bcd.h"
#include "core/foundation/vmexception.h"

namespace mailboxes {

// ---------------------------------------------------------------- hooks

namespace {
// A function-local static is built at its first use, so a runner may be registered during another
// file's static initialization without depending on the order of the two.
MailboxPropertiesRunner& PropertiesRunner() {
    static MailboxPropertiesRunner runner;
    return runner;
}
MailboxItemEditorRunner& ItemRunner() {
    static MailboxItemEditorRunner runner;
    return runner;
}
DefaultMailboxRunner& DefaultRunner() {
    static DefaultMailboxRunner runner;
    return runner;
}
}  // namespace

// An empty runner switches the sheet off: AddMailbox and EditMailbox then return before they
// change the list, and RunSheet answers false.
void SetMailboxPropertiesRunner(MailboxPropertiesRunner runner) {
    PropertiesRunner() = std::move(runner);
}
const MailboxPropertiesRunner& GetMailboxPropertiesRunner() {
    return PropertiesRunner();
}
// Without a runner LinkClicked still binds the row's mailbox, but it opens nothing and sets no
// marks.
void SetMailboxItemEditorRunner(MailboxItemEditorRunner runner) {
    ItemRunner() = std::move(runner);
}
const MailboxItemEditorRunner& GetMailboxItemEditorRunner() {
    return ItemRunner();
}
void SetDefaultMailboxRunner(DefaultMailboxRunner runner) {
    DefaultRunner() = std::move(runner);
}
const DefaultMailboxRunner& GetDefaultMailboxRunner() {
    return DefaultRunner();
}

// ---------------------------------------------------------------- columns

namespace {

using controls::CGridCell;
using controls::CParametersCtrlNotify;
using controls::NotifyAnswer;

constexpr const char* kSettingsSection = "Settings";
constexpr const char* kParameters = "PARAMETERS";
// These are model columns, that is positions in kColumns. The user can move columns on screen, so
// each one goes through DisplayColumnOfModel before it is used as a display position.
constexpr int kNumberColumn = 0;
constexpr int kFirstNameColumn = 1;
constexpr int kExtensionColumn = 3;
constexpr int kCoveringColumn = 5;
constexpr int kInterviewColumn = 6;
constexpr int kAllCallsColumn = 7;
constexpr int kFirstLinkColumn = 10;
constexpr int kLastLinkColumn = 12;
constexpr int kRemoteNumber1Column = 36;
constexpr int kRemoteNumber2Column = 37;
constexpr int kCallerId1Column = 39;
constexpr int kCallerId2Column = 40;
// These two columns have no field in EditorColumnField, yet RecordColumnText can read them from
// the record without decoding the whole mailbox.
constexpr int kTransferSequenceColumn = 8;
constexpr int kNoAnswerTimeColumn = 9;
// The codec's texts of the two fields' special values and the sequence's size.
constexpr int32_t kTransferSequenceEnumId = 37;
constexpr int32_t kNoAnswerTimeEnumId = 38;
// Both the size of the local buffer and the length given to DecodeSequence1, so the two cannot
// drift apart.
constexpr int kSequenceBytes = 16;

// Node ids the rules look at.
constexpr int kIdExtension = 2;
// Descriptor ids and column numbers are different sets that overlap: 7 is the covering extension
// here, but column 7 is the all-calls transfer. Validate switches on the ids and searches with the
// columns.
constexpr int kIdCovering = 7;
constexpr int kIdInterview = 8;
constexpr int kIdCallerId1 = 20;
constexpr int kIdCallerId2 = 21;
constexpr int kIdDid = 22;
constexpr int kIdTrunk = 23;
constexpr int kIdAllCalls = 40;

// BuildColumns opens a new group whenever the group number changes from one entry to the next, so
// the entries of one group must stay next to each other.
struct ColumnDef {
    const char* title;
    bool parameterSection;  // the title is a key of section "PARAMETERS"
    int width;
    bool numeric;
    int group;  // -1: fixed
};

const ColumnDef kColumns[kEditorColumnCount] = {
    {"IDMessageTabMBoxEditorPage_06", false, 70, true, -1},
    {"IDMessageTabMBoxEditorPage_07", false, 100, false, -1},
    {"IDMessageTabMBoxEditorPage_08", false, 60, false, -1},
    {"IDMessageTabMBoxEditorPage_09", false, 70, false, 0},
    {"IDMessageTabMBoxEditorPage_10", false, 100, true, 0},
    {"IDMessageTabMBoxEditorPage_11", false, 100, false, 0},
    {"IDMessageTabMBoxEditorPage_12", false, 100, false, 0},
    {"IDMessageTabMBoxEditorPage_13", false, 50, false, 0},
    {"IDMessageTabMBoxEditorPage_14", false, 100, false, 0},
    {"IDMessageTabMBoxEditorPage_15", false, 100, false, 0},
    {"IDCallTransferStatus", true, 100, false, 0},
    {"IDIncompleteCallHandNoAns", true, 100, false, 0},
    {"IDIncompleteCallHandBusy", true, 100, false, 0},
    {"IDMessageTabMBoxEditorPage_16", false, 100, false, 1},
    {"IDMessageTabMBoxEditorPage_17", false, 100, false, 1},
    {"IDMessageTabMBoxEditorPage_18", false, 100, false, 1},
    {"IDMessageTabMBoxEditorPage_19", false, 100, false, 1},
    {"IDMessageTabMBoxEditorPage_20", false, 100, true, 1},
    {"IDMessageTabMBoxEditorPage_21", false, 100, true, 1},
    {"IDMessageTabMBoxEditorPage_22", false, 100, true, 1},
    {"IDMessageTabMBoxEditorPage_23", false, 100, true, 1},
    {"IDMessageTabMBoxEditorPage_24", false, 100, false, 2},
    {"IDMessageTabMBoxEditorPage_25", false, 100, false, 2},
    {"IDMessageTabMBoxEditorPage_26", false, 70, false, 2},
    {"IDMessageTabMBoxEditorPage_27", false, 100, false, 2},
    {"IDMessageTabMBoxEditorPage_28", false, 100, false, 2},
    {"IDMessageTabMBoxEditorPage_29", false, 100, false, 2},
    {"IDPersCustServ", true, 110, false, 2},
    {"IDMessageTabMBoxEditorPage_30", false, 100, false, 3},
    {"IDMessageTabMBoxEditorPage_67", false, 100, false, 3},
    {"IDMessageTabMBoxEditorPage_31", false, 100, false, 3},
    {"IDMessageTabMBoxEditorPage_68", false, 100, false, 3},
    {"IDMessageTabMBoxEditorPage_32", false, 100, false, 3},
    {"IDMessageTabMBoxEditorPage_69", false, 100, false, 3},
    {"IDMessageTabMBoxEditorPage_33", false, 100, false, 3},
    {"IDMessageTabMBoxEditorPage_70", false, 100, false, 3},
    {"IDMessageTabMBoxEditorPage_34", false, 100, false, 4},
    {"IDMessageTabMBoxEditorPage_35", false, 100, false, 4},
    {"IDMessageTabMBoxEditorPage_36", false, 100, false, 4},
    {"IDMessageTabMBoxEditorPage_37", false, 100, false, 4},
    {"IDMessageTabMBoxEditorPage_38", false, 100, false, 4},
    {"IDMessageTabMBoxEditorPage_39", false, 100, false, 4},
    {"IDMessageTabMBoxEditorPage_40", false, 100, false, 4},
    {"IDMessageTabMBoxEditorPage_41", false, 100, false, 4},
    {"IDMessageTabMBoxEditorPage_42", false, 100, false, 5},
    {"IDMessageTabMBoxEditorPage_43", false, 100, false, 5},
    {"IDMessageTabMBoxEditorPage_44", false, 100, false, 5},
    {"IDMessageTabMBoxEditorPage_45", false, 100, false, 5},
    {"IDEmailSchedule", true, 100, false, 5},
};

// Read from kGroupSection: the mailbox sheet's section defines key 01 too.
constexpr const char* kGroupSection = "INCODE.OR.MAILBOXEDITOR";
// Indexed by the group number in ColumnDef::group, so the order here decides which name a group
// gets.
const char* const kGroupKeys[kEditorColumnGroups] = {
    // text section: INCODE.OR.MAILBOXEDITOR
    "IDMessageTabMBoxEditorPage_01", "IDMessageTabMBoxEditorPage_02", "IDMessageTabMBoxEditorPage_71",
    "IDNewMessageParametersPage38",  "IDMessageTabMBoxEditorPage_04", "IDMessageTabMBoxEditorPage_05",
};

// The cells of these columns show a fixed link text and have no value of their own. CellData,
// FillRowTexts and LinkClicked each treat them apart from the others.
bool IsLinkColumn(int column) {
    return column >= kFirstLinkColumn && column <= kLastLinkColumn;
}

// A missing node, a node without a descriptor and an empty value all give an empty text, so
// callers can pass the result of a lookup unchecked but cannot tell the three cases apart.
std::string NodeText(const CParametersNode* node) {
    if (!node || !node->GetParameterDescriptor()) return {};
    return node->GetParameterDescriptor()->GetValueAsString(true).str();
}

std::string TreeText(const CParametersTree& tree, const char* path) {
    CParametersNode* node = tree.GetParameterNodeByID(path);
    return NodeText(node);
}

// Leading zeros are lost and reading stops at the first character that is not a digit: "0042"
// gives 42 and an empty text gives 0. Two texts that differ only in leading zeros therefore count
// as the same number in the deletion lists.
uint32_t NumberValue(const std::string& text) {
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

// ---- one edit for several mailboxes

// The fields that belong to one mailbox alone: an edit of several mailboxes
// leaves them as each mailbox has them.
constexpr const char* kOwnFields[] = {
    "IDMailboxParam|IDMailboxNo",      "IDMailboxParam|IDMailboxExt",      "IDMailboxParam|IDMbxPassword",
    "IDMailboxParam|IDMbxInterviewMbx", "IDAutoLogin|IDAlCID1",            "IDAutoLogin|IDAlCID2",
    "IDAutoLogin|IDAlDID",             "IDAutoLogin|IDAlTrunk",
};

// A field's value, its state (ticked, set) and its choice; what a field keeps
// in a stream of its own (a password, lists, schedules, the personal custom
// service) is the mailbox's own.
bool SameDescriptorValue(const CParameterDescriptor& a, const CParameterDescriptor& b) {
    // Text, state and choice are compared separately, so a tick that leaves the shown text as it
    // was still counts as a change.
    return a.GetValueAsString(true).str() == b.GetValueAsString(true).str() && a.GetState() == b.GetState() &&
           a.GetSelectedEnum() == b.GetSelectedEnum();
}

// One field the sheet changed: the tree, the child positions from the top
// level down, and the field's id, value, state and choice as the sheet left
// them.
struct FieldChange {
    // Which of the mailbox's three trees the path belongs to; ApplyToOthers looks the path up in
    // the same tree of each target.
    int tree = 0;
    std::vector<int> path;
    // A copy and not a pointer, so the change does not depend on the edited mailbox's nodes while
    // the targets are bound one after another.
    CParameterDescriptor after;
};

// The fields (leaves and groups alike) whose value, state, choice or stream
// differ between two forms of one mailbox; subtrees whose shapes differ are
// left out.
void CollectChanges(int tree, const CParametersNode* before, const CParametersNode* after, std::vector<int>& path,
                    const std::vector<const CParameterDescriptor*>& own, std::vector<FieldChange>& out) {
    // Both forms are walked side by side, and the walk of a level ends with the shorter chain of
    // siblings. Position counts from 0 and becomes this level's step in the path.
    int position = 0;
    for (; before && after; before = before->GetNextSibling(), after = after->GetNextSibling(), ++position) {
        path.push_back(position);
        CParameterDescriptor* b = before->GetParameterDescriptor();
        CParameterDescriptor* a = after->GetParameterDescriptor();
        // The own fields are matched by address against the after side, so their pointers must
        // come from the after trees; pointers from the before copy would never match.
        if (a && b && std::find(own.begin(), own.end(), a) == own.end() && !SameDescriptorValue(*a, *b))
            out.push_back(FieldChange{tree, path, *a});
        // The recursion also goes below an own field: only the listed field itself is left out,
        // and its children are still compared. A changed parent is recorded ahead of its children,
        // so it is also applied ahead of them.
        CollectChanges(tree, before->GetFirstChild(), after->GetFirstChild(), path, own, out);
        path.pop_back();
    }
}

CParametersNode* NodeAtPath(CParametersTree& tree, const std::vector<int>& path) {
    // The first step moves along the top level, and every later one goes down to the first child
    // and then along its siblings. The path {2, 0, 3} is the third top-level node, its first
    // child, then that node's fourth child. Null when the tree has no such place; an empty path
    // gives the first top-level node.
    CParametersNode* node = tree.GetRootItem();
    for (size_t level = 0; level < path.size() && node; ++level) {
        if (level > 0) node = node->GetFirstChild();
        for (int i = 0; i < path[level] && node; ++i) node = node->GetNextSibling();
    }
    return node;
}

}  // namespace

// Names the record field behind a column, for texts that need no decoding. With -1 the text has to
// come from a tree or from RecordColumnText. The case numbers are positions in kColumns.
int EditorColumnField(int column) {
    switch (column) {
        case 0:
            return CMailboxList::kNumber;
        case 1:
            return CMailboxList::kFirstName;
        case 2:
            return CMailboxList::kLastName;
        case 3:
            return CMailboxList::kExtension;
        case 4:
            return CMailboxList::kClassOfService;
        case 5:
            return CMailboxList::kCoveringExtension;
        case 6:
            return CMailboxList::kInterviewMailbox;
        case 7:
            return CMailboxList::kAllCallsTransfer;
        case 24:
            return CMailboxList::kAutoForwardNumber;
        case 38:
            return CMailboxList::kAutoLoginExtension;
        case 39:
            return CMailboxList::kCallerId1;
        case 40:
            return CMailboxList::kCallerId2;
        case 41:
            return CMailboxList::kDid;
        case 42:
            return CMailboxList::kTrunk;
        default:
            return -1;
    }
}

// The searches of the rules use only the fields the unit's own pages search
// (the names are shown from the record, never searched).
static int SearchField(int column) {
    // With -1 for the two name columns FindRow reports no match at all, so they must not be used
    // for a check of duplicates.
    return column == 1 || column == 2 ? -1 : EditorColumnField(column);
}

// -1 stands both for a fixed column and for a number outside the table.
int EditorColumnGroup(int column) {
    return column >= 0 && column < kEditorColumnCount ? kColumns[column].group : -1;
}

// The text is looked up at each call and not kept, so a caller that asks again after a language
// switch gets the new title. BuildColumns also hands this function to the grid to retitle a stored
// layout.
std::string EditorColumnTitle(int column) {
    if (column < 0 || column >= kEditorColumnCount) return {};
    const ColumnDef& c = kColumns[column];
    return c.parameterSection ? text::GetSectionText(kParameters, c.title) : text::GetTranslatedText(c.title);
}

std::string EditorColumnGroupName(int group) {
    if (group < 0 || group >= kEditorColumnGroups) return {};
    return text::GetSectionText(kGroupSection, kGroupKeys[group]);
}

// ---------------------------------------------------------------- page

CTabMBoxEditorPage::CTabMBoxEditorPage(radurad::CRaduradDoc& doc, radurad::MessageBoxService* boxes, bool wizardMode)
    : m_doc(doc), m_boxes(boxes), m_wizard(wizardMode), m_grid(std::make_unique<controls::CGridModel>()) {
    m_doc.Groups().InstallMailboxHost();
    BuildColumns();
    // The style and both handlers are set after BuildColumns, because that may replace m_grid with
    // a fresh model and anything set on the old one would be lost.
    m_grid->ModifyGridStyle(0, controls::GLS_EDITSOURCE | controls::GLS_OWNTEXTS);
    m_grid->SetNodeResolver([this](int itemId, const std::string& path) { return Resolve(itemId, path); });
    m_grid->SetNotifyHandler([this](CParametersCtrlNotify& n) { return OnGridNotify(n); });
    // From here on the page edits its own list, and the document's mailboxes stay as they were
    // until ApplyPageData.
    m_work.CopyFrom(m_doc.Groups().Mailboxes());
}

CTabMBoxEditorPage::~CTabMBoxEditorPage() {
    // The bound mailbox comes from m_work, so it is let go while m_work still exists and before
    // the checks are pointed elsewhere.
    ReleaseBound();
    // The checks that looked at this page's mailboxes look at the document's
    // from now on: the working copy goes with the page.
    if (GetValidateParams().GetOwner() == &m_work) GetValidateParams().SetOwner(&m_doc.Groups().Mailboxes());
    // Both callbacks capture this page. They are emptied before the grid goes, so its teardown
    // cannot call into a page that is being destroyed.
    m_grid->SetNotifyHandler({});
    m_grid->SetNodeResolver({});
    m_grid.reset();
}

void CTabMBoxEditorPage::BuildColumns() {
    bool stored = m_grid->LoadColumnSettings(kSettingsSection, LayoutEntry(), kEditorColumnCount);
    if (stored && m_grid->GetColumnCount() != kEditorColumnCount) {
        // A layout of another shape: the defaults.
        m_grid = std::make_unique<controls::CGridModel>();
        stored = false;
    }
    // The reference is taken only now: one taken before the fallback above would point to the
    // model that was replaced.
    controls::CGridModel& g = *m_grid;
    if (stored) {
        // The stored layout keeps order, widths and the sort; titles follow
        // the current language and the group columns start hidden.
        g.RetitleStoredColumns(0, EditorColumnTitle, 0);
        g.ApplyColumnSettings();
        // Columns 0 to 2 are the fixed ones with group -1, so hiding starts at column 3.
        // ActivatePage then shows the first group.
        g.ShowColumns(3, kEditorColumnCount - 1, false);
    } else {
        int group = -2;
        for (int m = 0; m < kEditorColumnCount; ++m) {
            const ColumnDef& c = kColumns[m];
            // Traced through kColumns: columns 0 to 2 have group -1 and open nothing, column 3
            // changes to 0 and opens the first group, columns 4 to 12 stay in it, and column 13
            // changes to 1 and opens the second.
            if (c.group != group && c.group >= 0) g.AddColumnGroup();
            group = c.group;
            g.AddColumn(EditorColumnTitle(m), c.width, 0, c.group < 0,
                        c.numeric ? controls::kSortNumber : controls::kSortText, c.group < 0);
        }
        g.CloseColumnGroups();
        g.SetSortColumn(EditorColumnTitle(0), true);
        g.ApplyColumnSettings();
    }
    // Done for a stored layout as well, so the group names follow the current language. The second
    // bound covers a layout with fewer groups than the table has names.
    for (int i = 0; i < kEditorColumnGroups && i < g.GetColumnGroupCount(); ++i)
        g.SetColumnGroupName(i, EditorColumnGroupName(i));
}

// Uses the same section and entry as the load in BuildColumns; the two must stay alike or the
// layout is not found again.
void CTabMBoxEditorPage::SaveLayout() {
    m_grid->SaveColumnSettings(kSettingsSection, LayoutEntry());
}

bool CTabMBoxEditorPage::ActivatePage() {
    m_doc.Groups().InstallMailboxHost();
    // Cross-mailbox checks look at the page's mailboxes.
    GetValidateParams().SetOwner(&m_work);
    // The rows are filled at the first showing and again after ReloadWorkingCopy has cleared the
    // flag, not at every activation.
    if (!m_rowsFilled) {
        FillRows();
        m_rowsFilled = true;
        // Only when no group was chosen yet, so a refill after a reload keeps the group the user
        // was looking at.
        if (m_group < 0) SelectColumnGroup(0);
    }
    return true;
}

void CTabMBoxEditorPage::FillRows() {
    // One row for each mailbox, in list order, because a row's item id is used as the index into
    // m_work. Code that adds or removes a mailbox must do the same to the grid, or the rows name
    // the wrong mailboxes.
    for (int i = 0; i < m_work.GetCount(); ++i) AppendRow();
    // The first manager mailbox shows the operator's day extension and keeps
    // its own empty.
    const int row0 = m_grid->GetRowOfItemId(0);
    // The flag sends CellData to OperatorServiceDay for this cell before it looks at the record,
    // and the cell is read-only, so the borrowed text cannot be edited as if it were the mailbox's
    // own.
    if (row0 >= 0 && IsManagerEntry(0))
        m_grid->SetCellFlags(row0, kExtensionColumn, static_cast<uint16_t>(controls::GCF_READONLY | kCellOperatorDay));
    m_grid->SortByColumn(nullptr);
    if (m_grid->GetItemCount() > 0) m_grid->SetCurrentCell(0, m_grid->DisplayColumnOfModel(kFirstNameColumn), true);
}

// The row carries no texts; the grid asks for them through CellData when it needs them. The
// mailbox must already be in m_work at that time.
int CTabMBoxEditorPage::AppendRow() {
    return m_grid->InsertCallbackRow();
}

void CTabMBoxEditorPage::SelectColumnGroup(int group) {
    if (group < 0 || group >= m_grid->GetColumnGroupCount()) return;
    int row = -1, display = -1;
    // The current row is read before the columns are switched, since the cell may lie in the group
    // about to be hidden.
    m_grid->GetCurrentCell(&row, &display);
    if (m_group >= 0) m_grid->SelectColumnGroup(m_group, false);
    m_grid->SelectColumnGroup(group, true);
    m_group = group;
    // The first name column is fixed and so stays visible in any group, which makes it a sure
    // place for the current cell. The row is kept.
    if (row >= 0) m_grid->SetCurrentCell(row, m_grid->DisplayColumnOfModel(kFirstNameColumn), false);
}

// ---- the bound mailbox

void CTabMBoxEditorPage::ReleaseBound() {
    // Node and descriptor pointers taken from the bound mailbox must not be used after this, since
    // its trees may be freed. The id is reset together with the reference because Resolve and Bind
    // test both.
    m_bound.Release();
    m_boundId = -1;
}

void CTabMBoxEditorPage::ReloadWorkingCopy() {
    ReleaseBound();
    m_grid->ClearCopied();
    m_grid->DeleteAllRows();
    // The next ActivatePage fills the rows again.
    m_rowsFilled = false;
    m_deleted.clear();
    m_clearedFields.clear();
}

bool CTabMBoxEditorPage::Bind(int itemId) {
    // Binding the same mailbox twice keeps its trees, so nodes the grid already works on stay
    // valid. Binding another one ends the life of all pointers into the previous mailbox.
    if (m_boundId == itemId && !m_bound.IsNull()) return true;
    ReleaseBound();
    m_bound = m_work.GetAt(itemId, m_doc.Groups().GetManagerNumbers());
    // On failure m_boundId is still -1 from the release above, so Resolve finds nothing rather
    // than nodes of the wrong mailbox.
    if (m_bound.IsNull()) return false;
    m_boundId = itemId;
    return true;
}

CParametersNode* CTabMBoxEditorPage::Resolve(int itemId, const std::string& path) {
    // Only the bound mailbox is decoded: cells of other rows have no node
    // until the grid asks for their data again (before an edit, a paste, an
    // undo), which binds their mailbox.
    if (itemId != m_boundId || m_bound.IsNull() || path.empty()) return nullptr;
    return m_bound.GetParams()->tree[0].GetParameterNodeByID(path.c_str());
}

// 1 asks for the message manager, any other value gives the system manager. The text is empty when
// the document has no manager record.
std::string CTabMBoxEditorPage::ManagerNumber(int which) const {
    const ManagerNumberRecord* r = m_doc.Groups().GetManagerNumbers();
    if (!r) return {};
    char out[16] = {};
    BCDToString(out, which == 1 ? r->messageManager : r->systemManager, 3);
    return out;
}

std::string CTabMBoxEditorPage::OperatorServiceDay() const {
    static constexpr const char* kPath =
        "IDAutAttendant|IDOperatorService|IDOperatorServDay|IDOperatorServNo1|IDOperatorNo1DayServiceExt";
    radurad::CTableGroups& groups = m_doc.Groups();
    // Once the service settings are read, their live tree is used each time, so an edit made there
    // shows here at once and the kept value below no longer matters.
    if (m_doc.GroupRead(radurad::group::kServiceSettings)) return TreeText(groups.ServiceSettings().GetTree(), kPath);
    // Until the service settings are read, the administration table holds them.
    if (!m_operatorDay) {
        // The decoded text is kept after the first call, since cells and checks ask for it often.
        // A failed decode is kept as an empty text, so it is not tried again for each cell.
        CServiceSettings settings;
        m_operatorDay = settings.DecodeTree(&groups.Codec(), groups.RefreshAdmin()) == 1
                            ? TreeText(settings.GetTree(), kPath)
                            : std::string();
    }
    return *m_operatorDay;
}

// Both the position and the number must agree: item 0 with the message manager and item 1 with the
// system manager. A mailbox without a number never counts, even when the manager number is empty
// too.
bool CTabMBoxEditorPage::IsManagerEntry(int itemId) const {
    if (itemId != 0 && itemId != 1) return false;
    const std::string number = const_cast<CMailboxList&>(m_work).GetFieldText(itemId, CMailboxList::kNumber);
    return !number.empty() && number == ManagerNumber(itemId + 1);
}

// Goes by the number alone, wherever the mailbox stands in the list, unlike IsManagerEntry, which
// also asks for the position.
const char* CTabMBoxEditorPage::ManagerLabelKey(int itemId) const {
    const std::string number = const_cast<CMailboxList&>(m_work).GetFieldText(itemId, CMailboxList::kNumber);
    if (number.empty()) return nullptr;
    if (number == ManagerNumber(1)) return "IDMessagemailboxparametersCpp01";
    if (number == ManagerNumber(2)) return "IDMessagemailboxparametersCpp02";
    return nullptr;
}

int CTabMBoxEditorPage::MailboxNumberLength() const {
    return m_doc.AdminTable()[mailboxes::kManagerRecordOffset];
}

void CTabMBoxEditorPage::MarkModified() {
    // The group mark is needed besides the document's flag: on line, ApplyPageData hands the list
    // to the writer only when the mailbox group is dirty.
    m_doc.SetModifiedFlag(true);
    m_doc.MarkGroupDirty(radurad::group::kMailboxes);
}

// Marks the one mailbox as to be written. It goes with MarkModified: the group mark gets the list
// handed over, and this mark tells which of its mailboxes differ.
void CTabMBoxEditorPage::MarkChanged(int itemId) {
    if (_MailboxParams* p = m_work.GetParamsAt(itemId)) p->changed = 1;
}

// Without a box service the answer is OK at once. DeleteSelected waits for Yes, so it deletes
// nothing in that case.
int CTabMBoxEditorPage::ShowBox(const std::string& text, uint32_t type) {
    return m_boxes ? m_boxes->Show(text, type) : radurad::mb::kIdOk;
}

// ---- the grid's notifications

NotifyAnswer CTabMBoxEditorPage::OnGridNotify(CParametersCtrlNotify& n) {
    try {
        switch (n.kind) {
            case controls::kNotifyGetCellData:
                return CellData(n);
            case controls::kNotifyValueChanging: {
                const int id = m_grid->GetItemId(n.row);
                if (id < 0) return std::nullopt;
                MarkModified();
                MarkChanged(id);
                return std::nullopt;
            }
            case controls::kNotifyValidate:
                return Validate(n);
            case controls::kNotifyLinkClick:
                return LinkClicked(n);
            case controls::kNotifyColumnGroup:
                // With a handler set the page does not switch the group itself; the change is left
                // to the handler.
                if (onColumnGroupRequest)
                    onColumnGroupRequest(n.groupIndex);
                else
                    SelectColumnGroup(n.groupIndex);
                return std::nullopt;
            default:
                return std::nullopt;
        }
    } catch (const VMException&) {
        // A mailbox that cannot be attached: the notification ends without effect.
        return std::nullopt;
    }
}

// Fills one cell or binds it to a node. It answers "1" where there is nothing to show (no cell, no
// mailbox, no path or no node) and nothing once the cell is dealt with.
NotifyAnswer CTabMBoxEditorPage::CellData(CParametersCtrlNotify& n) {
    auto* cell = static_cast<CGridCell*>(n.cell);
    const int id = m_grid->GetItemId(n.row);
    if (!cell || id < 0) return std::string("1");
    // Tested first, because the steps below would show the empty extension from the mailbox's own
    // record.
    if (cell->flags & kCellOperatorDay) {
        cell->SetText(OperatorServiceDay());
        cell->state |= CGridCell::kAttributesApplied;
        return std::nullopt;
    }
    if (IsLinkColumn(n.column)) {
        // Looked up at every showing: it follows a language switch.
        cell->SetText(text::GetTranslatedText("IDClickToEdit"));
        cell->flags |= controls::GCF_NOVALUE | controls::GCF_LINK;
        if (IsManagerEntry(id)) cell->flags |= controls::GCF_READONLY;
        cell->state |= CGridCell::kAttributesApplied;
        return std::nullopt;
    }
    const CCellTemplateMap::Entry* entry = MailboxColumnTable().LookupColumn(n.column);
    if (!entry || entry->path.empty()) return std::string("1");
    cell->flags |= entry->flags;

    // A cell asked for the first time is only shown: its text comes from the
    // record (or one decode of its row); nothing is bound. The current cell
    // and selected cells are about to be worked on (an edit, a paste).
    int curRow = -1, curDisplay = -1;
    m_grid->GetCurrentCell(&curRow, &curDisplay);
    // Reading decodes nothing that can be avoided, but a cell in use needs a node. The cell counts
    // as in use when it is the current one, compared by display column because the layout can be
    // rearranged, or when it is selected.
    const bool workedOn =
        (curRow == n.row && curDisplay >= 0 && curDisplay == m_grid->DisplayColumnOfModel(n.column)) ||
        m_grid->IsSelected(n.row, n.column);
    if (!(cell->state & CGridCell::kOwnText) && !workedOn) {
        // The cheapest source that is still right wins. The bound mailbox comes first because its
        // trees may hold edits its record lacks, then the manager's label, the record's own field,
        // the two fields read by RecordColumnText, and last one decode of the row.
        if (id == m_boundId && !m_bound.IsNull()) {
            cell->SetText(TreeText(m_bound.GetParams()->tree[0], entry->path.c_str()));
        } else if (const char* label = n.column == kFirstNameColumn ? ManagerLabelKey(id) : nullptr) {
            // A manager's mailbox is named by its label, as its sheet names
            // it; the record keeps the name the unit stored.
            cell->SetText(text::GetTranslatedText(label));
        } else if (EditorColumnField(n.column) >= 0) {
            cell->SetText(m_work.GetFieldText(id, EditorColumnField(n.column)));
        } else if (std::optional<std::string> text = RecordColumnText(id, n.column)) {
            cell->SetText(*text);
        } else {
            // This also fills the row's other cells that would need a decode, so a row scrolled
            // into view is decoded once and not once for each column.
            FillRowTexts(n.row, id);
        }
        cell->state |= CGridCell::kAttributesApplied;
        return std::nullopt;
    }

    // Asked again: the grid is about to work on the node.
    if (!Bind(id)) return std::string("1");
    CParametersTree& tree = m_bound.GetParams()->tree[0];
    CParametersNode* node = tree.GetParameterNodeByID(entry->path.c_str());
    if (!node) return std::string("1");
    if (CParameterDescriptor* d = node->GetParameterDescriptor()) {
        // These limits depend on the unit's settings and belong to the decoded node, which is new
        // after each bind, so they are set here every time.
        if (n.column == kInterviewColumn) d->SetMaxTextLen(MailboxNumberLength());
        if (n.column == kRemoteNumber1Column || n.column == kRemoteNumber2Column)
            d->SetMaxTextLen(m_doc.GetRemoteCallFwdNumberLength());
    }
    // The grid reaches the node through Resolve with this id and path, which works only as long as
    // this mailbox stays bound.
    cell->binding = controls::CellRef{id, entry->path};
    cell->state &= static_cast<uint16_t>(~CGridCell::kAttributesApplied);
    return std::nullopt;
}

std::optional<std::string> CTabMBoxEditorPage::RecordColumnText(int itemId, int column) {
    // No value means that the record cannot be read directly, and CellData then falls back to
    // decoding the row.
    if (column != kTransferSequenceColumn && column != kNoAnswerTimeColumn) return std::nullopt;
    const _MailboxParams* p = m_work.GetParamsAt(itemId);
    IMailboxHost* host = GetMailboxHost();
    CEncoderDecoder* codec = host ? host->GetEncoderDecoder() : nullptr;
    // A held mailbox's trees are newer than its record.
    if (!p || !codec || p->tree[0].GetItemCount() != 0) return std::nullopt;
    const CCellTemplateMap::Entry* e = MailboxColumnTable().LookupColumn(column);
    // The default mailbox's node serves as the pattern for enum texts and for the decoder, since
    // this mailbox has no tree at this point.
    CParametersNode* shape = e ? g_defaultMailboxTree.GetParameterNodeByID(e->path.c_str()) : nullptr;
    if (!shape || !shape->GetParameterDescriptor()) return std::nullopt;
    // The places of the two fields depend on the record layout in use, so they are looked up and
    // not written as fixed offsets.
    const vpcodec::MailboxLayout& at = vpcodec::MailboxLayoutFor(RecordLayoutCode());
    const unsigned char* r = p->record;
    // The codec's own reading of the two fields, on a copy of the default node.
    if (column == kNoAnswerTimeColumn) {
        // A byte other than 0 is shown as it is: 25 gives "25". Zero is the special case and shows
        // the node's first enum text, or the general text of the id when the node has no enums.
        const unsigned char seconds = r[at.noAnswerTime];
        if (seconds != 0) return std::to_string(seconds);
        CParameterDescriptor* d = shape->GetParameterDescriptor();
        return d->GetEnumCount() > 0 ? d->GetEnumAsStringAt(0).str()
                                     : CParametersTree::GetEnumTextByID(kNoAnswerTimeEnumId).str();
    }
    // 0xFE in the first byte means a special setting and not a sequence, so it must be caught
    // before the sixteen bytes are decoded.
    if (r[at.transferSequence] == 0xFE) return CParametersTree::GetEnumTextByID(kTransferSequenceEnumId).str();
    // The decoder writes its result into the node. The clone keeps the shared default tree
    // unchanged and is freed on every way out.
    std::unique_ptr<CParametersNode> scratch(shape->Clone());
    unsigned char sequence[kSequenceBytes];
    // The decoder is given a copy of the bytes, so the stored record cannot be altered by a mere
    // display.
    std::memcpy(sequence, r + at.transferSequence, sizeof sequence);
    if (!codec->DecodeSequence1(sequence, scratch.get(), kSequenceBytes)) return std::nullopt;
    return NodeText(scratch.get());
}

void CTabMBoxEditorPage::FillRowTexts(int row, int itemId) {
    // One decode gives every text of the row that the record has no field for.
    CMailboxRef ref = m_work.GetAt(itemId, m_doc.Groups().GetManagerNumbers());
    // The reference is local and m_bound is left alone, so filling texts does not disturb an edit
    // under way in another row.
    if (ref.IsNull()) return;
    const CParametersTree& tree = ref.GetParams()->tree[0];
    const CMailboxColumnTable& table = MailboxColumnTable();
    for (int m = 0; m < kEditorColumnCount; ++m) {
        // Columns with a record field are left to CellData, which reads them without a decode.
        if (IsLinkColumn(m) || EditorColumnField(m) >= 0) continue;
        CGridCell* c = m_grid->GetCell(row, m);
        const CCellTemplateMap::Entry* e = table.LookupColumn(m);
        // A cell that already has its own text keeps it; only the gaps are filled.
        if (!c || !e || (c->state & CGridCell::kOwnText)) continue;
        c->SetText(TreeText(tree, e->path.c_str()));
        c->flags |= e->flags;
        c->state |= CGridCell::kAttributesApplied;
    }
}

// Prefers the record field, so a check sees the value even for a cell never shown or in a hidden
// group. Other columns give the text of the grid cell, and a row without a mailbox gives an empty
// text.
std::string CTabMBoxEditorPage::RowFieldText(int row, int column) {
    const int id = m_grid->GetItemId(row);
    if (id < 0) return {};
    const int field = EditorColumnField(column);
    if (field >= 0) return m_work.GetFieldText(id, field);
    return m_grid->GetCellText(row, column);
}

// Searches the working copy and turns the match into its present row, so sorting does not matter.
// A match in skipRow counts as none. Pass -1 where the edited row should count too, such as an
// extension equal to the same mailbox's covering extension.
int CTabMBoxEditorPage::FindRow(int column, const std::string& text, int skipRow) {
    const int field = SearchField(column);
    if (field < 0) return -1;
    const int index = m_work.FindByField(text, field);
    if (index < 0) return -1;
    const int row = m_grid->GetRowOfItemId(index);
    return row == skipRow ? -1 : row;
}

NotifyAnswer CTabMBoxEditorPage::Validate(CParametersCtrlNotify& n) {
    const CParametersNode* node = n.node;
    if (!node || !node->GetParameterDescriptor()) return std::nullopt;
    std::string& text = n.text;
    const std::string current = NodeText(node);
    // An unchanged text passes without any check, so the user can leave a cell whose present value
    // would now be refused.
    if (text == current) return std::nullopt;
    const int id = node->GetParameterDescriptor()->GetID();
    const int row = n.row;
    const int column = n.column;

    // The search through the list runs when a rule first needs it and its answer is kept, so
    // several checks of one value cost one search.
    std::optional<bool> unique;
    auto isUnique = [&] {
        if (!unique) unique = FindRow(column, text, row) < 0;
        return *unique;
    };
    auto format = [](const char* key, const std::string& arg) {
        return text::FormatTranslatedText(key, {arg.c_str()});
    };
    // The transfer setting is recognised by its wording, so this text must be the one that the
    // all-calls field itself gives.
    const std::string transferText = text::GetTranslatedText("IDMessageTabMBoxEditorPage_51");

    if (id == kIdExtension && !text.empty()) {
        // Taken by another mailbox or the operator's day extension: one message says both.
        const std::string day = OperatorServiceDay();
        if (!isUnique() || (!day.empty() && text == day))
            return text::GetTranslatedText("IDSAllStrTabMBoxEditorPage_cpp1");
    }
    if (id == kIdInterview && !text.empty() && !isUnique())
        return text::GetTranslatedText("IDSAllStrTabMBoxEditorPage_cpp2");
    if (!text.empty()) {
        switch (id) {
            case kIdExtension:
                // A mailbox that transfers all its calls may not have an extension that some
                // mailbox names as its covering extension. The rule can be broken from three
                // sides, so it is checked here, at the covering extension and at the all-calls
                // setting; a change to one check must be made in the other two.
                if (RowFieldText(row, kAllCallsColumn) == transferText) {
                    const int other = FindRow(kCoveringColumn, text, -1);
                    if (other >= 0) return format("IDMessageTabMBoxEditorPage_61", RowFieldText(other, kNumberColumn));
                }
                break;
            case kIdCovering: {
                // The same rule from the other side. If mailbox 101 has extension 201 and
                // transfers all calls, entering 201 as the covering extension of mailbox 102 is
                // refused with a message that names 101.
                const int other = FindRow(kExtensionColumn, text, -1);
                if (other >= 0 && RowFieldText(other, kAllCallsColumn) == transferText)
                    return format("IDMessageTabMBoxEditorPage_62", RowFieldText(other, kNumberColumn));
                break;
            }
            case kIdCallerId1:
                // A caller id must be unique over both columns of all mailboxes. That takes three
                // searches, each with its own message: the same column elsewhere, the other column
                // of this mailbox, and the other column elsewhere. The second caller id mirrors
                // them.
                if (!isUnique()) return format("IDMessageTabMBoxEditorPage_53", text);
                if (RowFieldText(row, kCallerId2Column) == text)
                    return text::GetTranslatedText("IDMessageTabMBoxEditorPage_54");
                if (FindRow(kCallerId2Column, text, row) >= 0) return format("IDMessageTabMBoxEditorPage_55", text);
                break;
            case kIdCallerId2:
                if (!isUnique()) return format("IDMessageTabMBoxEditorPage_56", text);
                if (RowFieldText(row, kCallerId1Column) == text)
                    return text::GetTranslatedText("IDMessageTabMBoxEditorPage_57");
                if (FindRow(kCallerId1Column, text, row) >= 0) return format("IDMessageTabMBoxEditorPage_58", text);
                break;
            case kIdDid:
                if (!isUnique()) return format("IDMessageTabMBoxEditorPage_59", text);
                break;
            case kIdTrunk:
                if (!isUnique()) return format("IDMessageTabMBoxEditorPage_60", text);
                break;
            case kIdAllCalls:
                // Any choice other than this wording counts as a transfer, and the mailbox's own
                // extension is then looked up among all covering extensions. A mailbox without an
                // extension cannot clash.
                if (text != text::GetTranslatedText("IDMessageTabMBoxEditorPage_63")) {
                    const std::string ext = RowFieldText(row, kExtensionColumn);
                    if (!ext.empty()) {
                        const int other = FindRow(kCoveringColumn, ext, -1);
                        if (other >= 0)
                            return format("IDMessageTabMBoxEditorPage_64", RowFieldText(other, kNumberColumn));
                    }
                }
                break;
            default:
                break;
        }
    } else if (id == kIdCovering && !m_bound.IsNull() && m_boundId == m_grid->GetItemId(row)) {
        // The covering extension cannot be emptied while the no-answer or the busy handling is set
        // to transfer to it. Both settings exist only in the decoded tree, so this is checked only
        // when the edited row is the bound one.
        const CParametersTree& tree = m_bound.GetParams()->tree[0];
        CParametersNode* noAnswer =
            tree.GetParameterNodeByID("IDMailboxParam|IDIncompleteCallHandNoAns|IDTransferCovExt");
        CParametersNode* busy = tree.GetParameterNodeByID("IDMailboxParam|IDIncompleteCallHandBusy|IDTransferCovExt1");
        auto selected = [](const CParametersNode* x) {
            return x && x->GetParameterDescriptor() && (x->GetParameterDescriptor()->GetState() & 1);
        };
        if (selected(noAnswer) || selected(busy)) return text::GetTranslatedText("IDMessageTabMBoxEditorPage_65");
    }

    // A duplicate extension or interview mailbox that is not empty has already been refused above,
    // so for those two the value is true by now. Other fields do not use the search.
    const bool full = (id == kIdExtension || id == kIdInterview) ? isUnique() : false;
    if (schema::ValidateResult r = GetValidateParams().ValidateMailboxParam(node, text, full)) return r->text;

    // Runs only after every check has passed, so a refused entry leaves the other mailboxes'
    // custom services alone. It uses the old number, because that is the one given up.
    if (id == kIdInterview && !current.empty()) m_work.ClearCustomServiceTargets(NumberValue(current));
    return std::nullopt;
}

NotifyAnswer CTabMBoxEditorPage::LinkClicked(CParametersCtrlNotify& n) {
    const int id = m_grid->GetItemId(n.row);
    // The manager mailboxes' links are read-only: they open nothing, by a
    // click or a double click alike.
    if (IsLinkColumn(n.column) && IsManagerEntry(id)) return std::nullopt;
    if (id < 0 || !Bind(id)) return std::nullopt;
    const MailboxItemEditorRunner& runner = GetMailboxItemEditorRunner();
    if (!runner) return std::nullopt;
    // The mailbox is held while its editor is up: the grid may bind the rows
    // it repaints meanwhile, which would release this one and free the
    // trees the editor works on.
    const CMailboxRef held = m_bound;
    CParametersNode* node = n.node;
    // A link column has no node: its editor gets node id 0, a null node and the column number to
    // go by. For other columns without a node from the grid, it is found through the column's
    // path.
    if (!node && !IsLinkColumn(n.column)) {
        const CCellTemplateMap::Entry* e = MailboxColumnTable().LookupColumn(n.column);
        if (e) node = held.GetParams()->tree[0].GetParameterNodeByID(e->path.c_str());
    }
    MailboxItemRequest request;
    request.parent = m_parent;
    request.document = &m_doc;
    request.workingCopy = &m_work;
    // The pointer is borrowed from the held reference and is valid only until this call returns.
    request.mailbox = held.GetParams();
    request.column = n.column;
    request.nodeId = node && node->GetParameterDescriptor() ? node->GetParameterDescriptor()->GetID() : 0;
    request.node = node ? node->GetParameterDescriptor() : nullptr;
    // A refused or cancelled editor leaves no marks, so the mailbox is not written for nothing.
    if (!runner(request)) return std::nullopt;
    MarkModified();
    MarkChanged(id);
    // The shown texts are dropped for the whole row, since one editor can change what several
    // columns show; CellData is then asked again.
    m_grid->ClearRowTexts(n.row);
    return std::nullopt;
}

// ---- commands

bool CTabMBoxEditorPage::CanDelete() const {
    if (m_grid->GetSelectedRowCount() <= 0) return false;
    const std::string manager1 = ManagerNumber(1), manager2 = ManagerNumber(2);
    // One manager mailbox in the selection refuses the whole deletion, rather than being left out
    // silently.
    for (int row = m_grid->GetNextSelectedRow(-1, 2); row >= 0; row = m_grid->GetNextSelectedRow(row, 2)) {
        const int id = m_grid->GetItemId(row);
        const std::string number = const_cast<CMailboxList&>(m_work).GetFieldText(id, CMailboxList::kNumber);
        if (number == manager1 || number == manager2) return false;
    }
    return true;
}

std::string CTabMBoxEditorPage::DeleteQuestion() const {
    // The rows once each, however many of their cells are selected.
    std::set<int> rows;
    for (int r = m_grid->GetNextSelectedRow(-1, 2); r >= 0; r = m_grid->GetNextSelectedRow(r, 2)) rows.insert(r);
    const int count = static_cast<int>(rows.size());
    // The set can hold a single row although many of its cells are selected; that case names the
    // mailbox, the others give the count.
    if (count == 1) {
        const int row = m_grid->GetNextSelectedRow(-1, 2);
        const std::string number =
            row < 0 ? std::string()
                    : const_cast<CMailboxList&>(m_work).GetFieldText(m_grid->GetItemId(row), CMailboxList::kNumber);
        return text::FormatTranslatedText("IDMsgTabMBoxEditorPage_DeleteOne", {number});
    }
    return text::FormatTranslatedText("IDMsgTabMBoxEditorPage_DeleteCount", {std::to_string(count)});
}

bool CTabMBoxEditorPage::CanEdit() const {
    int row = -1, display = -1;
    m_grid->GetCurrentCell(&row, &display);
    return row >= 0 && display >= 0;
}

bool CTabMBoxEditorPage::CheckRoomForMore() {
    // Both the grid and the list are compared with the limit. The message is shown here, so a
    // caller only has to stop.
    if (m_grid->GetItemCount() < kMaxMailboxes && m_work.GetCount() < kMaxMailboxes) return true;
    ShowBox(text::FormatTranslatedText("IDMessageTabMBoxEditorPage_46", {kMaxMailboxes}), radurad::mb::kOk);
    return false;
}

// Answers true only when there is something to store: the sheet was accepted and the mailbox is
// new or was changed. Callers then only have to mark the document and refresh the grid.
bool CTabMBoxEditorPage::RunSheet(_MailboxParams& mailbox, bool isNew, int row,
                                  std::vector<std::string> editedNumbers) {
    const MailboxPropertiesRunner& runner = GetMailboxPropertiesRunner();
    if (!runner) return false;
    // Done before the copy below, so a new mailbox starts from templates that were brought up to
    // date.
    RetranslateMailboxTemplate(1);
    RetranslateMailboxTemplate(0);
    if (isNew) {
        const _MailboxParams* templ = GetTemplateMailbox();
        if (!templ || !CopyMailboxParams(&mailbox, templ)) {
            ShowBox(text::GetTranslatedText("IDMsgTabMBoxEditorPage_cpp3"), radurad::mb::kOk);
            return false;
        }
        SetupPromptModeNode(mailbox.tree[0], nullptr);
        // The first two bytes of the table as one word, low byte first: 0x05 followed by 0x01
        // gives 0x0105.
        const uint16_t kind = static_cast<uint16_t>(m_doc.AdminTable()[0] | m_doc.AdminTable()[1] << 8);
        SetNoAnswerDelayDefaults(mailbox.tree[1], kind);
    }
    MailboxSheetRequest request;
    request.parent = m_parent;
    request.document = &m_doc;
    request.workingCopy = &m_work;
    request.mailbox = &mailbox;
    request.isNew = isNew;
    request.row = row;
    // The row is a place on screen and changes with sorting, while the index names the mailbox in
    // m_work. A new mailbox has neither and gets -1 for both.
    request.index = row >= 0 ? m_grid->GetItemId(row) : -1;
    request.wizardMode = m_wizard;
    request.editedNumbers = std::move(editedNumbers);
    // The classes of service are reported below whether or not the sheet was accepted, since they
    // can have been changed even when the mailbox itself was not.
    const bool accepted = runner(request);
    // The other pages' copies of the classes of service are stale now (the
    // class-of-service page reloads at its next showing).
    if (request.classOfServiceChanged && notifyOtherPages)
        notifyOtherPages(static_cast<int32_t>(kNotifyMailboxEdited), 0);
    // OK on a sheet that changed nothing: nothing to mark, nothing to write.
    if (!accepted || (!isNew && !request.mailboxChanged)) return false;
    // The mark is set here, so the callers do not need MarkChanged after the sheet.
    mailbox.changed = 1;
    if (isNew) ApplyDefaultPassword(mailbox.tree[0], false);
    return true;
}

void CTabMBoxEditorPage::AddMailbox() {
    if (!CheckRoomForMore()) return;
    if (!GetMailboxPropertiesRunner()) return;
    ReleaseBound();
    auto params = std::make_unique<_MailboxParams>();
    if (!RunSheet(*params, true, -1)) return;
    // On failure nothing has been added to the list or the grid yet, so the new mailbox simply
    // goes away with its pointer.
    if (!CopyMailboxTemplateRecord(params->record)) return;
    params->isNew = 1;
    params->changed = 1;
    m_work.AddMailbox(std::move(params));
    m_grid->ClearCopied();
    // The row is added after the mailbox, so the new last item id matches the new last index of
    // m_work.
    const int row = AppendRow();
    // The id is taken before the sort, because the row number is no longer right afterwards; the
    // row is then found again from the id.
    const int id = m_grid->GetItemId(row);
    m_grid->SortByColumn(nullptr);
    const int at = m_grid->GetRowOfItemId(id);
    m_grid->SetCurrentCell(at, m_grid->DisplayColumnOfModel(kNumberColumn), true);
    MarkModified();
}

void CTabMBoxEditorPage::EditMailbox() {
    int row = -1, display = -1;
    m_grid->GetCurrentCell(&row, &display);
    if (row < 0 || display < 0) return;
    const int id = m_grid->GetItemId(row);
    // The mailboxes of the other selected cells (whole rows or a range of
    // cells alike) get what the sheet changes in this one.
    std::vector<int> others;
    std::vector<std::string> numbers;
    for (int r : m_grid->RowsWithSelectedCells())
        if (r != row) {
            others.push_back(m_grid->GetItemId(r));
            numbers.push_back(RowFieldText(r, kNumberColumn));
        }
    // The shown mailbox goes first, and the list stays empty when it is the only one. With 101
    // current and 102 and 103 selected, numbers is 101, 102, 103 while others holds the items of
    // 102 and 103 only.
    if (!others.empty()) numbers.insert(numbers.begin(), RowFieldText(row, kNumberColumn));
    if (!GetMailboxPropertiesRunner() || !Bind(id)) return;
    // The sheet's mailbox is held for the whole edit: while the sheet is up
    // the grid may bind the rows it repaints, which would release the bound
    // one (encoding it before the sheet's edits and dropping them after).
    CMailboxRef held = m_work.GetAt(id, m_doc.Groups().GetManagerNumbers());
    if (held.IsNull()) return;
    _MailboxParams* mailbox = held.GetParams();
    // This snapshot is what the sheet's result is compared with, so it is taken before anything is
    // changed and only when other mailboxes take part. If the copy fails, the shown mailbox is
    // still edited and the others get nothing.
    std::unique_ptr<_MailboxParams> before;
    if (!others.empty()) {
        before = std::make_unique<_MailboxParams>();
        if (!CopyMailboxParams(before.get(), mailbox)) before.reset();
    }
    // Looked up each time: a sheet's OK replaces the mailbox's nodes.
    auto extension = [mailbox]() -> CParameterDescriptor* {
        CParametersTree& tree = mailbox->tree[0];
        // Child 1, counted from 0, of the first top-level node is the extension.
        CParametersNode* ext = tree.GetChild(tree.GetRootItem(), 1);
        return ext ? ext->GetParameterDescriptor() : nullptr;
    };
    // The message manager's own extension stays empty. The operator's day extension is put in only
    // for the sheet to show and is taken out again below, after OK and after Cancel alike; a
    // return between the two would store it in the mailbox.
    const bool firstManager = RowFieldText(row, kNumberColumn) == ManagerNumber(1);
    if (firstManager)
        if (CParameterDescriptor* d = extension()) d->SetValue(OperatorServiceDay());
    // Read before the sheet runs, since afterwards the old interview mailbox can no longer be told
    // from the new one.
    const std::string interview = RowFieldText(row, kInterviewColumn);
    const bool ok = RunSheet(*mailbox, false, row, std::move(numbers));
    // An interview mailbox the sheet gave up is no longer a transfer target;
    // one the mailbox keeps stays the target of the keys naming it.
    if (ok && !interview.empty() && TreeText(mailbox->tree[0], "IDMailboxParam|IDMbxInterviewMbx") != interview)
        m_work.ClearCustomServiceTargets(NumberValue(interview));
    if (firstManager)
        if (CParameterDescriptor* d = extension()) d->SetValue("");
    if (!ok) return;
    m_grid->ClearRowTexts(row);
    // This must come while the mailbox is still held, because its trees are read for the
    // comparison.
    if (before) ApplyToOthers(*before, *mailbox, others);
    held.Release();

    MarkModified();
    m_grid->SortByColumn(nullptr);
}

void CTabMBoxEditorPage::ApplyToOthers(_MailboxParams& before, _MailboxParams& after, const std::vector<int>& others) {
    // The own fields are collected from the after trees, as CollectChanges compares them by
    // address. The members of the four distribution lists are added to the fixed paths.
    std::vector<const CParameterDescriptor*> own;
    for (const char* path : kOwnFields)
        if (const CParameterDescriptor* d = after.tree[0].GetParameterDescriptorByID(path)) own.push_back(d);
    for (int n = 1; n <= 4; ++n) {
        const std::string path = "IDPDL|IDPDLNo" + std::to_string(n) + "|IDPersonalDistributionListMembers";
        if (const CParameterDescriptor* d = after.tree[0].GetParameterDescriptorByID(path.c_str())) own.push_back(d);
    }
    std::vector<FieldChange> changes;
    for (int t = 0; t < 3; ++t) {
        std::vector<int> path;
        CollectChanges(t, before.tree[t].GetRootItem(), after.tree[t].GetRootItem(), path, own, changes);
    }
    if (changes.empty()) return;
    for (int id : others) {
        // A mailbox that cannot be bound is passed over and the rest still get the changes. Each
        // Bind releases the one before, so just one target is decoded at a time.
        if (!Bind(id)) continue;
        _MailboxParams* target = m_bound.GetParams();
        bool changed = false;
        for (const FieldChange& c : changes) {
            // The path is only a position. The comparison of the ids below makes sure that the
            // same field stands there in this mailbox, and a mismatch leaves that field alone.
            CParametersNode* node = NodeAtPath(target->tree[c.tree], c.path);
            CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
            // A field this mailbox does not let be edited (a manager's) stays.
            if (!d || d->GetID() != c.after.GetID() || d->IsDisabled()) continue;
            const int choice = c.after.GetSelectedEnum();
            // The choice goes in first, so whatever it sets along with it is overwritten by the
            // value and state that follow. A choice beyond this field's own list is left out.
            if (choice >= 0 && choice < d->GetEnumCount()) d->SetSelectedEnum(choice, true);
            d->SetValue(c.after.GetValue());
            d->SetState(c.after.GetState());
            changed = true;
        }
        // A mailbox in which no field could be set keeps its marks as they were and is not
        // written.
        if (!changed) continue;
        target->changed = 1;
        const int row = m_grid->GetRowOfItemId(id);
        if (row >= 0) m_grid->ClearRowTexts(row);
    }
    ReleaseBound();
}

// Adds up to count mailboxes made from the default mailbox and answers how many were really added.
// A failure ends the loop but keeps the earlier ones, so the result can be less than count.
int CTabMBoxEditorPage::AddRange(int first, int last, int count, bool sameNumber) {
    _MailboxParams* defaults = LoadDefaultMailbox(true);
    if (!defaults || count <= 0) return 0;
    ReleaseBound();
    m_grid->ClearCopied();
    const int length = MailboxNumberLength();
    int next = first, nextExt = first;
    // Steps to the next number and goes back to first after last: from 100 to 102 the values run
    // 100, 101, 102, 100. With last 0 it never goes back. Number and extension step in the same
    // way from the same start.
    auto advance = [&](int& value) {
        ++value;
        if (last != 0 && value > last) value = first;
    };
    int added = 0;
    for (int i = 0; i < count; ++i) {
        // The unit holds 1024 mailboxes: a range that wraps past that stops there.
        if (m_work.GetCount() >= kMaxMailboxes) {
            // Called for its message only; the loop ends either way.
            CheckRoomForMore();
            break;
        }
        auto p = std::make_unique<_MailboxParams>();
        if (!CopyMailboxParams(p.get(), defaults) || !CopyMailboxTemplateRecord(p->record)) break;
        p->isNew = 1;
        p->changed = 1;
        CParametersTree& tree = p->tree[0];
        LockUniqueMailboxFields(tree, false);
        std::string number = std::to_string(next);
        // Pads to the unit's number length: with length 4, 42 becomes "0042". A length of 0 or of
        // 10 and more leaves the number as it is.
        if (length > 0 && length < 10 && static_cast<int>(number.size()) < length)
            number.insert(0, static_cast<size_t>(length) - number.size(), '0');
        if (CParameterDescriptor* d = tree.GetParameterDescriptorByID("IDMailboxParam|IDMailboxNo"))
            d->SetValue(number);
        advance(next);
        if (sameNumber) {
            if (CParameterDescriptor* d = tree.GetParameterDescriptorByID("IDMailboxParam|IDMailboxExt"))
                d->SetValue(std::to_string(nextExt));
            advance(nextExt);
        }
        // The password copied from the default mailbox is emptied first, and then the default
        // password rule is applied to the new mailbox.
        SetMailboxPassword(tree, "");
        ApplyDefaultPassword(tree, false);
        try {
            m_work.AddMailbox(std::move(p));
        } catch (const VMException&) {
            break;
        }
        // Reached only when the list took the mailbox, so the rows and the list stay in step.
        AppendRow();
        ++added;
    }
    m_grid->SortByColumn(nullptr);
    if (m_grid->GetItemCount() > 0) m_grid->SetCurrentCell(0, m_grid->DisplayColumnOfModel(kFirstNameColumn), true);
    if (added > 0) MarkModified();
    return added;
}

bool CTabMBoxEditorPage::DeleteSelected() {
    if (!CanDelete()) return false;
    if (ShowBox(DeleteQuestion(), radurad::mb::kYesNo | radurad::mb::kIconQuestion) != radurad::mb::kIdYes)
        return false;
    // Released before the records are read and before any index moves, since m_boundId would name
    // another mailbox after a removal.
    ReleaseBound();
    // The class-of-service 63 and 64 mailboxes stay (read from the records).
    std::string cos63, cos64;
    // Finds the first mailbox of each of the two classes. The selection loop skips them without a
    // message, so the deletion can remove fewer mailboxes than the question named.
    for (int i = 0; i < m_work.GetCount(); ++i) {
        const std::string cos = m_work.GetFieldText(i, CMailboxList::kClassOfService);
        if (cos == "63" && cos63.empty()) cos63 = m_work.GetFieldText(i, CMailboxList::kNumber);
        if (cos == "64" && cos64.empty()) cos64 = m_work.GetFieldText(i, CMailboxList::kNumber);
    }
    // The position is noted before the rows go, so the cursor can return to about the same place.
    int curRow = -1, curDisplay = -1;
    m_grid->GetCurrentCell(&curRow, &curDisplay);

    CMailboxList& master = m_doc.Groups().Mailboxes();
    std::vector<uint32_t> removedNew, released;
    std::vector<int> rows;
    for (int row = m_grid->GetNextSelectedRow(-1, 2); row >= 0; row = m_grid->GetNextSelectedRow(row, 2)) {
        const int id = m_grid->GetItemId(row);
        _MailboxParams* p = m_work.GetParamsAt(id);
        if (!p) continue;
        const std::string number = m_work.GetFieldText(id, CMailboxList::kNumber);
        if (number.empty() || number == cos63 || number == cos64) continue;
        // A number the document's list holds exists on the unit; the others
        // were added in this page and have never been written.
        if (master.FindByNumber(number) >= 0) {
            if (std::find(m_deleted.begin(), m_deleted.end(), NumberValue(number)) == m_deleted.end())
                m_deleted.push_back(NumberValue(number));
        } else {
            // These were never written, so they do not join the set sent for deletion. References
            // to them in the other mailboxes are still cleaned below.
            removedNew.push_back(NumberValue(number));
        }
        // Read while the mailbox is still in the list. Its interview mailbox goes with it, so keys
        // that transfer to that number must be cleared too.
        const std::string interview = m_work.GetFieldText(id, CMailboxList::kInterviewMailbox);
        if (!interview.empty()) released.push_back(NumberValue(interview));
        rows.push_back(row);
    }
    // Everything selected was protected or had no number: nothing has changed yet and the document
    // is not marked.
    if (rows.empty()) return false;
    m_grid->ClearCopied();
    std::sort(rows.begin(), rows.end());
    // Removal runs from the bottom up, so the row numbers still waiting stay right. With rows 2
    // and 5, row 5 goes first and 2 is untouched; the other way round, row 5 would have moved to
    // 4. The item id is read anew each time, because earlier removals can shift it.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int id = m_grid->GetItemId(*it);
        m_work.RemoveAt(id);
        m_grid->DeleteRow(*it);
    }
    if (!m_deleted.empty()) m_work.PurgeDeletedNumbers(m_deleted, &m_clearedFields);
    if (!removedNew.empty()) m_work.PurgeDeletedNumbers(removedNew, &m_clearedFields);
    if (!released.empty()) m_work.ClearCustomServiceTargets(released, &m_clearedFields);
    // Texts shown before the references were cleaned are asked for again.
    for (int r = 0; r < m_grid->GetItemCount(); ++r) m_grid->ClearRowTexts(r);
    const int count = m_grid->GetItemCount();
    if (count > 0) {
        // The old row is kept while it exists, otherwise the cursor goes to the first row.
        const int row = curRow >= 0 && curRow < count ? curRow : 0;
        const int display = curDisplay >= 0 ? curDisplay : m_grid->DisplayColumnOfModel(kFirstNameColumn);
        m_grid->SetCurrentCell(row, display, true);
    }
    MarkModified();
    return true;
}

void CTabMBoxEditorPage::SelectAll() {
    if (m_grid->GetItemCount() > 0) m_grid->SelectAllRows();
}

// ---- apply

bool CTabMBoxEditorPage::ValidatePage() {
    // The checks below search the records, so the bound mailbox is released first and its edits
    // are there to be found.
    ReleaseBound();
    auto refuse = [&](const std::string& text) {
        ShowBox(text, radurad::mb::kOk);
        return false;
    };
    // Without a validation host or its parameters the group checks are skipped, and only the two
    // passes over the mailboxes remain.
    const CSystemParameters* groups = nullptr;
    if (schema::IValidationHost* host = GetValidateParams().GetHost()) groups = host->GetSystemParameters();
    if (groups) {
        for (int g = 0; g < groups->GetMailboxGroupCount(); ++g) {
            const CSystemGroup* group = groups->GetMailboxGroup(g);
            if (!group) continue;
            const std::string number = group->number;
            if (number.empty()) continue;
            // A mailbox group's number may be neither a mailbox number nor an interview mailbox
            // number. Edits in other pages can bring such a clash about, so it is looked for again
            // over the whole list.
            if (m_work.FindByNumber(number) >= 0)
                return refuse(text::FormatTranslatedText("IDMessageTabMBoxEditorPage_48", {number.c_str()}));
            if (m_work.FindByInterviewMailbox(number) >= 0)
                return refuse(text::FormatTranslatedText("IDMessageTabMBoxEditorPage_49", {number.c_str()}));
        }
        for (int g = 0; g < groups->GetExtensionGroupCount(); ++g) {
            const CSystemGroup* group = groups->GetExtensionGroup(g);
            if (!group) continue;
            for (int i = 0; i < group->members.GetCount(); ++i) {
                const CMemberRecord* member = group->members.GetAt(i);
                if (!member || member->extension.empty()) continue;
                // The same for extension groups: a member's extension may not also be the
                // extension of a mailbox.
                if (m_work.FindByExtension(member->extension) >= 0)
                    return refuse(
                        text::FormatTranslatedText("IDMessageTabMBoxEditorPage_50", {member->extension.c_str()}));
            }
        }
    }
    const std::string transfer = text::GetTranslatedText("IDMessageTabMBoxEditorPage_51");
    const std::string day = OperatorServiceDay();
    // Two passes over the list: any mailbox that transfers all calls from an
    // alternate extension is said before any that has the day extension.
    for (int i = 0; i < m_work.GetCount(); ++i) {
        const std::string ext = m_work.GetFieldText(i, CMailboxList::kExtension);
        if (m_work.GetFieldText(i, CMailboxList::kAllCallsTransfer) == transfer && !ext.empty() &&
            GetValidateParams().CheckAlternateExtensions(ext))
            return refuse(text::FormatTranslatedText("IDMessageTabMBoxEditorPage_52", {ext.c_str()}));
    }
    // The two manager entries are exempt, as they may go with the operator's day extension; any
    // other mailbox that has it refuses the apply.
    if (!day.empty())
        for (int i = 0; i < m_work.GetCount(); ++i)
            if (!IsManagerEntry(i) && m_work.GetFieldText(i, CMailboxList::kExtension) == day)
                return refuse(text::GetSectionText("MESSAGEBOX", "IDSAllStrTabMBoxEditorPage_cpp1"));
    return true;
}

bool CTabMBoxEditorPage::ApplyPageData() {
    // An open cell edit is committed first and the bound mailbox released after it, because the
    // edit goes into the bound trees and must reach the record before the records are compared and
    // copied.
    m_grid->CommitAll();
    ReleaseBound();
    radurad::CTableGroups& groups = m_doc.Groups();
    // What an earlier apply wrote is on the unit: a mailbox of this list that
    // still holds the record written loses its new and changed marks, so it
    // is not written again. One changed since, or to be deleted first, keeps
    // them (as does every mailbox whose write failed: it is not listed).
    {
        std::map<std::string, std::vector<uint8_t>> written;
        // The swap empties the document's list, so each written record is compared in one apply
        // only.
        written.swap(groups.WrittenMailboxes());
        const std::vector<uint32_t>& toDelete = groups.DeletedMailboxes();
        auto deleting = [&](const std::string& number) {
            const uint32_t n = static_cast<uint32_t>(std::strtoul(number.c_str(), nullptr, 10));
            // A number on the page's or the document's deletion list keeps its marks even if the
            // record is equal: once the old mailbox is deleted, this one has to be written again.
            return std::find(m_deleted.begin(), m_deleted.end(), n) != m_deleted.end() ||
                   std::find(toDelete.begin(), toDelete.end(), n) != toDelete.end();
        };
        for (int i = 0; i < m_work.GetCount() && !written.empty(); ++i) {
            _MailboxParams* p = m_work.GetParamsAt(i);
            if (!p || (!p->isNew && !p->changed)) continue;
            const std::string number = m_work.GetFieldText(i, CMailboxList::kNumber);
            const auto it = written.find(number);
            // The size test keeps the comparison inside the record buffer, as the written bytes
            // are a vector whose length is not fixed here. Any difference means an edit since that
            // write, and the marks stay.
            if (it == written.end() || it->second.size() > sizeof(p->record) || deleting(number) ||
                !std::equal(it->second.begin(), it->second.end(), p->record))
                continue;
            p->isNew = 0;
            p->changed = 0;
        }
    }
    // A refusal leaves the page's deletions and the cleared references in place for the next try;
    // nothing of them has reached the document yet.
    if (!ValidatePage()) return false;
    // The page's deletions join the document's set now.
    std::vector<uint32_t>& deleted = groups.DeletedMailboxes();
    for (uint32_t number : m_deleted)
        if (std::find(deleted.begin(), deleted.end(), number) == deleted.end()) deleted.push_back(number);
    const bool hadDeletions = !m_deleted.empty();
    m_deleted.clear();
    std::vector<ClearedMailboxReference> clearedFields;
    // Taken over by a swap, so the references are reported once and not again at the next apply.
    clearedFields.swap(m_clearedFields);
    if (hadDeletions) MarkModified();

    const int32_t state = m_doc.ConnectionState();
    if (state != 0 || m_wizard) {
        // Off line no mailbox keeps a mark, as there is no unit to write to. The wizard on line
        // keeps its marks in the copy.
        if (state != 0) m_work.SetAllFlags(0, 0);
        groups.Mailboxes().CopyFrom(m_work);
        groups.SetPendingMailboxes(nullptr);
        // A parameter file keeps the records of its list.
        std::vector<std::vector<uint8_t>> records;
        for (int i = 0; i < groups.Mailboxes().GetCount(); ++i) {
            const _MailboxParams* p = groups.Mailboxes().GetParamsAt(i);
            const int size = RecordSize(RecordLayoutCode());
            // Only the bytes that the current layout uses are kept, not the whole buffer.
            records.emplace_back(p->record, p->record + size);
        }
        m_doc.MailboxRecords() = std::move(records);
    } else if (m_doc.GroupDirty(radurad::group::kMailboxes)) {
        // The writer gets a list of its own, so edits made in the page while it works do not reach
        // it.
        auto pending = std::make_unique<CMailboxList>();
        pending->CopyFrom(m_work);
        // The writer clears the marks in its copy; the page clears its own at
        // its next apply for what the unit took (WrittenMailboxes), so a write
        // that fails loses nothing (a later apply writes the rest again).
        groups.SetPendingMailboxes(std::move(pending));
    }

    radurad::PurgedGroups purged;
    if (!deleted.empty()) {
        // Every table of the document drops the deleted numbers, open pages
        // or not; on line the tables changed go to the unit at once, so none
        // there names a mailbox that is gone. The wizard writes at its end.
        purged = radurad::PurgeDeletedMailboxReferences(m_doc, deleted);
        if (purged.Any()) m_doc.SetModifiedFlag(true);
        if (state == 0 && !m_wizard) radurad::WritePurgedGroups(m_doc, purged);
        // Sent after the document's tables are cleaned, so a page that reloads on this notice
        // finds them without the deleted numbers.
        if (notifyOtherPages) notifyOtherPages(kNotifyMailboxesDeleted, static_cast<uint32_t>(deleted.size()));
        // Off line the set is done with. On line it stays in the document, where the next apply
        // also reads it to decide which marks must be kept.
        if (state != 0) deleted.clear();
    }
    // The user learns which settings lost a reference: the other mailboxes'
    // fields (a list member, a forwarding, a personal custom service key)
    // and the tables' places (a call-flow key now without its operation, a
    // group without the member).
    if (const std::string cleared = radurad::DescribePurge(purged, clearedFields); !cleared.empty())
        ShowBox(cleared, radurad::mb::kOk | radurad::mb::kIconInformation);
    return true;
}

bool CTabMBoxEditorPage::ConfirmClosePage() {
    // The same order as in ApplyPageData: the open edit goes into the bound mailbox before that is
    // released. The page itself never refuses to close.
    m_grid->CommitAll();
    ReleaseBound();
    return true;
}

void CTabMBoxEditorPage::OnPageNotify(radurad::ITabPage*, int32_t code, uint32_t) {
    if (code != kNotifyShortRemoteNumbers) return;
    ReleaseBound();
    for (int row = 0; row < m_grid->GetItemCount(); ++row) {
        const int id = m_grid->GetItemId(row);
        // A local reference, so each mailbox is decoded and let go in turn without becoming the
        // page's bound one.
        CMailboxRef ref = m_work.GetAt(id);
        if (ref.IsNull()) continue;
        CParametersTree& tree = ref.GetParams()->tree[0];
        for (const char* path : {"IDRemCallFWD|IDRcTelNumber1", "IDRemCallFWD|IDRcTelNumber2"}) {
            CParameterDescriptor* d = tree.GetParameterDescriptorByID(path);
            if (!d) continue;
            std::string value = d->GetValueAsString(true).str();
            // A number of 20 digits keeps its first 16 and its mailbox is marked as changed; one
            // of 16 or fewer keeps its value and only gets the new input limit.
            if (value.size() > 16) {
                d->SetValue(value.substr(0, 16));
                ref.GetParams()->changed = 1;
            }
            d->SetMaxTextLen(16);
        }
        // The cells may still show the long numbers, so the row's texts are asked for again.
        m_grid->ClearRowTexts(row);
    }
}

}  // namespace mailboxes
