/*
 * Holds the editing rules behind the mailbox group, extension group and caller-name tabs, apart
 * from any window code. Edits go to the working copy in the page context, while removals of
 * entries the unit already has are also recorded with the document. Rows are positions in the
 * working list; slots are the numbers an entry keeps on the unit, and m_map tracks which are
 * taken. Fill() loads that map and has to come before adding or deleting. A flag on each entry
 * (value2, value or mark) says it is new since the last apply, which decides between recording a
 * deletion and just dropping the entry. Check methods return a refusal text, empty when the input
 * is accepted.
 */
#include "console/editors/groups/group_pages.h"

#include "console/controls/models/text_ops.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/schema/mailbox_lookup.h"
#include "console/schema/schema_text.h"
#include "outside/templates/memstream.h"
#include "outside/templates/paramtree.h"

namespace groups {

namespace {

using schema::FormatTranslatedText;
using schema::GetTranslatedText;

constexpr const char* kOperatorDayPath =
    "IDAutAttendant|IDOperatorService|IDOperatorServDay|IDOperatorServNo1|IDOperatorNo1DayServiceExt";
constexpr const char* kAlternatePath = "IDAutAttendant|IDAlternateExtension";
// Limits on what is stored in a group or caller-name record. Group names beyond theirs are cut,
// while caller numbers and descriptions beyond theirs are refused by CheckEntry().
constexpr size_t kMaxNumberChars = 6;
constexpr size_t kMaxNameChars = 32;
constexpr size_t kMaxCallerNumberChars = 20;
constexpr size_t kMaxDescriptionChars = 20;

// Empty text counts as not numeric, so callers may look at the first character once this has
// passed.
bool AllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Highest row first, each row once.
std::vector<int> Descending(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // A row given twice would otherwise be deleted twice, and the second deletion would hit the
    // neighbour that had moved into its place.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Gives -1 for a missing list or an empty text, so an entry without a number never matches a
// mailbox whose field is blank.
int FindMailbox(schema::IMailboxLookup* mailboxes, const std::string& text, int field) {
    return mailboxes && !text.empty() ? mailboxes->FindByField(text, field) : -1;
}

// Zeroes the whole field first, so no rest of a longer old text stays behind the new one. The copy
// stops at size - 1 at the latest, which leaves a terminating zero; size must therefore be at
// least 1.
void CopyField(char* field, size_t size, const std::string& text, size_t limit) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min({text.size(), limit, size - 1}));
}

}  // namespace

// Unpacks the list from the parameter's user stream: a 4-byte version, a 4-byte count, then for
// each entry a 4-byte length and that many characters. One entry of three characters thus takes 4
// + 4 + 4 + 3 = 15 bytes. A missing tree, node or stream, or an empty one, counts as an empty list
// and gives true. False means the content is malformed, and out is then empty.
bool ReadAlternateExtensions(const CParametersTree* serviceTree, std::vector<std::string>& out) {
    out.clear();
    CParametersNode* node = serviceTree ? serviceTree->GetParameterNodeByID(kAlternatePath) : nullptr;
    CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    if (!d || !d->HasUserStream()) return true;
    const std::vector<uint8_t> bytes = d->GetUserStream(false)->GetContent();
    if (bytes.empty()) return true;
    size_t at = 0;
    // Copies by memcpy because the offset need not be aligned: after a three-character entry the
    // next length starts at byte 15. It refuses to read past the end and leaves the position where
    // it was.
    auto readInt = [&](int32_t& v) {
        if (at + 4 > bytes.size()) return false;
        std::memcpy(&v, bytes.data() + at, 4);
        at += 4;
        return true;
    };
    // The version is read to step over it and is not compared with anything.
    int32_t version = 0, count = 0;
    if (!readInt(version) || !readInt(count) || count < 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t length = 0;
        // The length comes from the stream, so a negative one or one reaching past the end is
        // rejected before any characters are read. Entries already taken are discarded, so a
        // caller never works with half a list.
        if (!readInt(length) || length < 0 || at + static_cast<size_t>(length) > bytes.size()) {
            out.clear();
            return false;
        }
        out.emplace_back(reinterpret_cast<const char*>(bytes.data() + at), static_cast<size_t>(length));
        at += static_cast<size_t>(length);
    }
    return true;
}

// Empty when there is no tree or the value cannot be read. Callers that compare against it must
// keep empty extensions out, or an unset operator would match them.
std::string OperatorDayExtension(const CParametersTree* serviceTree) {
    CSTR::CString value;
    if (!serviceTree || !serviceTree->GetValueAsStringByID(kOperatorDayPath, value)) return {};
    return value.str();
}

// Refuses names containing a tilde, a caret or a backslash; an empty name passes.
bool GroupNameAllowed(const std::string& name) {
    return name.find_first_of("~^\\") == std::string::npos;
}

// ---- the mailbox and extension group tabs

GroupTabLogic::GroupTabLogic(GroupPageContext context, bool extensionGroups)
    : m_context(std::move(context)), m_extension(extensionGroups) {}

int GroupTabLogic::Count() const {
    if (!m_context.working) return 0;
    return m_extension ? m_context.working->GetExtensionGroupCount() : m_context.working->GetMailboxGroupCount();
}

// A non-null result implies that there is a working copy, which is why callers that have tested
// the group use m_context.working without testing it again.
CSystemGroup* GroupTabLogic::Group(int row) const {
    if (!m_context.working) return nullptr;
    return m_extension ? m_context.working->GetExtensionGroup(row) : m_context.working->GetMailboxGroup(row);
}

// Rebuilds the slot map from the working copy, keyed by slot (value1) and not by row. It has to
// run again whenever the working copy is replaced, since the map holds pointers to its groups.
void GroupTabLogic::Fill() {
    m_map.RemoveAll();
    for (int i = 0; i < Count(); ++i) m_map.Add(Group(i)->value1, Group(i));
}

uint32_t GroupTabLogic::DirtyBit() const {
    return m_extension ? CSystemParameters::kExtensionGroups : CSystemParameters::kMailboxGroups;
}

void GroupTabLogic::Changed() const {
    if (m_context.markChanged) m_context.markChanged(DirtyBit());
}

// Tells the document which slot on the unit is to be emptied. Callers use it for groups with
// value2 at 0, because the unit has never seen the others.
void GroupTabLogic::RecordDeletedGroup(int slot, const std::string& number) {
    if (!m_context.document) return;
    if (m_extension)
        m_context.document->RecordDeletedExtensionGroup(slot, number);
    else
        m_context.document->RecordDeletedMailboxGroup(slot, number);
}

// Both arguments are slots, not rows: rows shift as the user deletes, but slots still name the
// same place on the unit.
void GroupTabLogic::RecordRemovedMember(int groupSlot, int memberSlot) {
    if (!m_context.document) return;
    if (m_extension)
        m_context.document->RecordRemovedExtensionGroupMember(groupSlot, memberSlot);
    else
        m_context.document->RecordRemovedMailboxGroupMember(groupSlot, memberSlot);
}

std::string GroupTabLogic::AddLimitText() const {
    if (Count() < kMaxGroups) return {};
    return FormatTranslatedText(Key("IDMessageTabMailboxGroupPage_06", "IDMEssageTabExtnGroupPage_08"), {kMaxGroups});
}

// Checks a number and name before they are stored and returns the first refusal. The form of the
// number is tested first, since the later tests rely on it being non-empty digits. editedRow is
// the row being changed, left out of the duplicate search so that a group may keep its own number;
// -1 stands for a new group. notice carries a warning that does not stop the edit.
std::string GroupTabLogic::CheckGroupDialog(const std::string& number, const std::string& name, int editedRow,
                                            std::string* notice) const {
    if (notice) notice->clear();
    // The number's form: digits only; an extension group's 2 to 5 of them, a
    // mailbox group's the unit's mailbox-number length, not beginning with 0.
    if (!AllDigits(number)) return GetTranslatedText("IDMsgGroupPages_GroupNumberDigits");
    if (m_extension && (number.size() < 2 || number.size() > 5))
        return GetTranslatedText("IDMsgGroupPages_ExtensionGroupNumber");
    if (!m_extension) {
        const int length = m_context.mailboxNumberLength;
        // With no known length, any number of digits is taken and the message quotes 3. With a
        // length of 4, 2001 passes, while 201 and 0201 are refused.
        if (number[0] == '0' || (length > 0 && static_cast<int>(number.size()) != length))
            return FormatTranslatedText("IDMsgGroupPages_MailboxGroupNumber", {length > 0 ? length : 3});
    }
    // Used for message texts alone. The comparisons work on the text, so extension groups 012 and
    // 12 count as different, though a message about 012 shows 12.
    const int asInt = std::atoi(number.c_str());
    for (int i = 0; i < Count(); ++i)
        if (i != editedRow && number == Group(i)->number)
            return FormatTranslatedText(Key("IDMessageTabMailboxGroupPage_11", "IDMEssageTabExtnGroupPage_13"),
                                        {asInt});
    if (!m_extension) {
        if (FindMailbox(m_context.mailboxes, number, schema::IMailboxLookup::kLookupNumber) >= 0)
            return FormatTranslatedText("IDMessageTabMailboxGroupPage_12", {asInt});
        if (FindMailbox(m_context.mailboxes, number, schema::IMailboxLookup::kLookupInterviewMailbox) >= 0)
            return FormatTranslatedText("IDMessageTabMailboxGroupPage_13", {asInt});
        if (!GroupNameAllowed(name)) return GetTranslatedText("IDMessageTabMailboxGroupPage_14");
        return {};
    }
    // A number cannot be both an extension group and a member of one; the search covers the whole
    // working copy, including the group being edited.
    if (m_context.working && m_context.working->IsExtensionGroupMember(number) != 0)
        return FormatTranslatedText("IDMEssageTabExtnGroupPage_14", {number});
    if (!GroupNameAllowed(name)) return GetTranslatedText("IDMEssageTabExtnGroupPage_15");
    if (!number.empty() && number == OperatorDayExtension(ServiceTree()))
        return FormatTranslatedText("IDMEssageTabExtnGroupPage_16", {asInt});
    if (FindMailbox(m_context.mailboxes, number, 3) >= 0) return GetTranslatedText("IDMEssageTabExtnGroupPage_17");
    std::vector<std::string> alternates;
    // An unreadable list is reported and the values are taken.
    if (!ReadAlternateExtensions(ServiceTree(), alternates)) {
        if (notice) *notice = GetTranslatedText("IDMsgTabExtnGroupPage_cpp6");
        return {};
    }
    if (std::find(alternates.begin(), alternates.end(), number) != alternates.end())
        return FormatTranslatedText("IDMEssageTabExtnGroupPage_06", {number});
    return {};
}

// Returns the new row, or -1 with the refusal in error. Without a working copy the result is also
// -1, but the error text can then be empty, so callers should go by the row. The limit is tested
// before the number, so a full list is reported first and a slot is sought only when there is
// room.
int GroupTabLogic::AddGroup(const std::string& number, const std::string& name, std::string* error) {
    std::string refusal = AddLimitText();
    if (refusal.empty()) refusal = CheckGroupDialog(number, name, -1);
    if (!refusal.empty() || !m_context.working) {
        if (error) *error = refusal;
        return -1;
    }
    auto group = std::make_unique<CSystemGroup>();
    group->value1 = m_map.FirstFree(0, kMaxGroups);
    // Marks the group as new: until Applied() runs, deleting it needs no record for the unit and
    // its slot may still change.
    group->value2 = 1;
    SetGroupNumber(*group, number.substr(0, kMaxNumberChars));
    SetGroupName(*group, controls::CutToBytes(name, kMaxNameChars));
    CSystemGroup* added = m_extension ? m_context.working->AddExtensionGroup(std::move(group))
                                      : m_context.working->AddMailboxGroup(std::move(group));
    // The slot must be entered in the map at once, or the next group added would be given the same
    // one.
    m_map.Add(added->value1, added);
    Changed();
    // The group is taken to have been appended, so its row is the last.
    return Count() - 1;
}

// Changes number and name in place and leaves value1 and value2 alone, so a group the unit knows
// stays in its slot and is not treated as new. A row without a group also returns the empty text,
// as success does.
std::string GroupTabLogic::EditGroup(int row, const std::string& number, const std::string& name) {
    CSystemGroup* group = Group(row);
    if (!group) return {};
    std::string refusal = CheckGroupDialog(number, name, row);
    if (!refusal.empty()) return refusal;
    SetGroupNumber(*group, number.substr(0, kMaxNumberChars));
    SetGroupName(*group, controls::CutToBytes(name, kMaxNameChars));
    Changed();
    return {};
}

// Call this once the working copy has reached the unit. From then on the groups count as known
// there, so their slots are fixed and deleting one is recorded.
void GroupTabLogic::Applied() {
    for (int i = 0; i < Count(); ++i) Group(i)->value2 = 0;
}

// Deletes from the highest row down, because each deletion moves the later rows up. For rows 1 and
// 3, deleting 1 first would turn row 3 into the old row 4.
void GroupTabLogic::DeleteGroups(std::vector<int> rows) {
    bool renumber = false;
    for (int row : Descending(std::move(rows))) {
        CSystemGroup* group = Group(row);
        if (!group) continue;
        // The map entry and the deletion record both need the group's slot and number, so they are
        // dealt with before the group itself is deleted.
        m_map.Remove(group->value1);
        if (group->value2)
            renumber = true;
        else
            RecordDeletedGroup(group->value1, group->number);
        if (m_extension)
            m_context.working->DeleteExtensionGroup(row);
        else
            m_context.working->DeleteMailboxGroup(row);
    }
    // Deleting a new group can leave a gap among the new ones' slots, so the remaining new groups
    // are given slots again. Groups the unit already holds keep theirs, since the unit finds them
    // there.
    if (renumber) {
        int next = 0;
        for (int i = 0; i < Count(); ++i) {
            CSystemGroup* group = Group(i);
            if (!group->value2) continue;
            // Its own slot is released first so that the group can stay where it is if nothing
            // lower is free. For example, with slot 0 known to the unit and new groups in 1, 2 and
            // 3, deleting the one in 1 moves the other two to 1 and 2. Starting the next search at
            // the slot just given keeps the new groups in list order.
            m_map.Remove(group->value1);
            group->value1 = m_map.FirstFree(next, kMaxGroups);
            m_map.Add(group->value1, group);
            next = group->value1;
        }
    }
    Changed();
}

// Empty when another member fits, and also when the row has no group; AddMember() tests for the
// group itself beforehand.
std::string GroupTabLogic::MemberAddLimitText(int row) const {
    CSystemGroup* group = Group(row);
    if (!group || group->members.GetCount() < kMaxMembers) return {};
    return FormatTranslatedText(Key("IDMessageTabMailboxGroupPage_09", "IDMEssageTabExtnGroupPage_12"), {kMaxMembers});
}

// Works from the highest member row down for the same reason as DeleteGroups(). The remaining
// members keep their slots, so gaps may stay; AddMember() fills them again.
void GroupTabLogic::DeleteMembers(int row, std::vector<int> memberRows) {
    CSystemGroup* group = Group(row);
    if (!group) return;
    for (int m : Descending(std::move(memberRows))) {
        CMemberRecord* record = group->members.GetAt(m);
        if (!record) continue;
        // An unmarked member exists on the unit, so its slot there has to be cleared; a marked one
        // was added since and simply disappears.
        if (!record->mark) RecordRemovedMember(group->value1, record->slot);
        group->members.RemoveAt(m);
    }
    Changed();
}

// ---- mailbox groups

void MailboxGroupsLogic::SetMembers(int row, const std::vector<std::string>& mailboxNumbers) {
    CSystemGroup* group = Group(row);
    if (!group) return;
    CMemberRecordList kept;
    std::vector<bool> used(static_cast<size_t>(group->members.GetCount()), false);
    for (const std::string& number : mailboxNumbers) {
        if (kept.GetCount() >= kMaxMembers) break;
        CMemberRecord* record = kept.Add();
        record->mailboxNumber = number;
        // Starts out as a new member; if an old record matches below, copying it over brings back
        // the old mark and slot.
        record->mark = 1;
        for (int i = 0; i < group->members.GetCount(); ++i) {
            CMemberRecord* old = group->members.GetAt(i);
            // Each old record can be matched once. A number given twice therefore takes the old
            // record the first time and becomes a new member the second time, so two members never
            // share one slot through this copy.
            if (!used[static_cast<size_t>(i)] && old->mailboxNumber == number) {
                used[static_cast<size_t>(i)] = true;
                *record = *old;
                break;
            }
        }
        // Done after the old record has been copied, so that the mailbox list's current extension
        // and names replace the ones kept in it. If the mailbox is not found, the record's texts
        // stay as they are.
        const int found = FindMailbox(m_context.mailboxes, number, schema::IMailboxLookup::kLookupNumber);
        if (found >= 0) {
            record->extension = m_context.mailboxes->GetFieldText(found, 1);
            record->firstName = m_context.mailboxes->GetFieldText(found, 12);
            record->lastName = m_context.mailboxes->GetFieldText(found, 13);
        }
    }
    // This has to read the old list before the assignment below replaces it. What was not matched
    // is gone from the group, and the unmarked ones among it must be removed on the unit.
    for (int i = 0; i < group->members.GetCount(); ++i) {
        CMemberRecord* old = group->members.GetAt(i);
        if (!used[static_cast<size_t>(i)] && !old->mark) RecordRemovedMember(group->value1, old->slot);
    }
    const bool clear = kept.GetClearMarks();
    // The flag is off during the assignment so that the marks worked out above are carried into
    // the group; afterwards it takes the value of the newly built list.
    group->members.SetClearMarks(false);
    group->members = kept;
    group->members.SetClearMarks(clear);
    Changed();
}

// Gives the members as the document holds them, as opposed to the edited ones, or null for a new
// group, without a document or when no group has this number. The search goes by number because
// rows in the working copy and the document need not agree. The list stays the document's
// property.
const CMemberRecordList* MailboxGroupsLogic::UnitMembers(int row) const {
    CSystemGroup* group = Group(row);
    if (!group || group->value2 || !m_context.document) return nullptr;
    const int found = m_context.document->FindMailboxGroup(group->number);
    CSystemGroup* own = found >= 0 ? m_context.document->GetMailboxGroup(found) : nullptr;
    return own ? &own->members : nullptr;
}

// Takes over a finished member list instead of merging one as SetMembers() does, so the caller has
// to supply the slots that were removed. They are passed on only for a group the unit already has;
// a new group has nothing there to remove.
void MailboxGroupsLogic::SetDirectoryMembers(int row, const CMemberRecordList& members,
                                             const std::vector<int>& removedSlots) {
    CSystemGroup* group = Group(row);
    if (!group) return;
    if (!group->value2 && m_context.document)
        m_context.document->SetRemovedMailboxGroupMembers(group->value1, removedSlots);
    // The records keep the directory's new marks and slots.
    const bool clear = group->members.GetClearMarks();
    group->members = members;
    group->members.SetClearMarks(clear);
    Changed();
}

std::string MailboxGroupsLogic::MemberCell(int row, int member, int column) const {
    CSystemGroup* group = Group(row);
    CMemberRecord* record = group ? group->members.GetAt(member) : nullptr;
    if (!record) return {};
    if (column == 0) return record->mailboxNumber;
    // Maps columns to mailbox fields: column 1 shows the extension (field 1), column 2 the last
    // name (13) and column 3 the first name (12). The first element is a filler, as column 0 has
    // returned already.
    static constexpr int kFields[] = {0, 1, 13, 12};
    if (column < 1 || column > 3) return {};
    // Looks the mailbox up now instead of using the texts kept in the member record, so the cell
    // follows changes in the mailbox list. A mailbox no longer listed shows a fixed text in these
    // three columns.
    const int found = FindMailbox(m_context.mailboxes, record->mailboxNumber, schema::IMailboxLookup::kLookupNumber);
    if (found < 0) return GetTranslatedText("IDMessagememberslistctrlCpp00");
    return m_context.mailboxes->GetFieldText(found, kFields[column]);
}

// Sorting is offered for the mailbox number column alone; false tells the caller that the order is
// unchanged. Changed() is not called, so a sort by itself does not mark the groups as edited.
bool MailboxGroupsLogic::SortMembers(int row, int column, bool ascending) {
    CSystemGroup* group = Group(row);
    if (!group || column != 0) return false;
    group->members.Sort(CMemberRecordList::kByMailbox, ascending);
    return true;
}

// Takes deleted mailboxes out of the groups and returns how many groups were then deleted for
// having no members.
int MailboxGroupsLogic::OnMailboxesDeleted(const std::vector<uint32_t>& numbers) {
    std::vector<int> emptied;
    for (int i = 0; i < Count(); ++i) {
        CMemberRecordList& members = Group(i)->members;
        // Runs backwards so that removing a member does not shift the ones still to be visited.
        for (int m = members.GetCount() - 1; m >= 0; --m) {
            CMemberRecord* record = members.GetAt(m);
            // Compared as numbers, so a member stored as 0101 matches the deleted mailbox 101.
            const uint32_t n = static_cast<uint32_t>(std::strtoul(record->mailboxNumber.c_str(), nullptr, 10));
            if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) continue;
            if (!record->mark) RecordRemovedMember(Group(i)->value1, record->slot);
            members.RemoveAt(m);
        }
        if (members.GetCount() == 0) emptied.push_back(i);
    }
    // A group left without members is deleted on the unit too (its index is
    // recorded): the table is written over the image as read, so a group
    // only left out of the copy would keep its old entry there while the
    // group count no longer counts it, and the unit would hold an empty group.
    if (!emptied.empty()) DeleteGroups(emptied);
    return static_cast<int>(emptied.size());
}

// Returns the text for the first group that cannot be written, with its row, or an empty text and
// row -1. The number is checked against the mailboxes again because their list can change after
// the group was entered. A group without members is allowed while editing and refused here. The
// faults found concern the group as a whole, so failedMember is -1 throughout.
std::string MailboxGroupsLogic::ValidateBeforeApply(int* failedRow, int* failedMember) const {
    if (failedMember) *failedMember = -1;
    for (int i = 0; i < Count(); ++i) {
        CSystemGroup* group = Group(i);
        const int asInt = std::atoi(group->number);
        std::string text;
        if (FindMailbox(m_context.mailboxes, group->number, schema::IMailboxLookup::kLookupNumber) >= 0)
            text = FormatTranslatedText("IDMessageTabMailboxGroupPage_03", {asInt});
        else if (FindMailbox(m_context.mailboxes, group->number, schema::IMailboxLookup::kLookupInterviewMailbox) >= 0)
            text = FormatTranslatedText("IDMessageTabMailboxGroupPage_04", {asInt});
        else if (group->members.GetCount() == 0)
            text = FormatTranslatedText("IDMessageTabMailboxGroupPage_05", {asInt});
        if (!text.empty()) {
            if (failedRow) *failedRow = i;
            return text;
        }
    }
    if (failedRow) *failedRow = -1;
    return {};
}

// ---- extension groups

std::vector<ExtensionGroupsLogic::Reserved> ExtensionGroupsLogic::ReservedExtensions() const {
    std::vector<Reserved> list;
    if (schema::IMailboxLookup* mailboxes = m_context.mailboxes) {
        const std::string reason = schema::GetSectionTranslatedText("GROUPPAGES", "IDMessageraduraddoc2Cpp10");
        for (int i = 0; i < mailboxes->GetCount(); ++i) {
            std::string extension = mailboxes->GetFieldText(i, schema::IMailboxLookup::kLookupExtension);
            if (!extension.empty()) list.push_back({std::move(extension), reason});
        }
    }
    list.push_back({OperatorDayExtension(ServiceTree()), schema::GetSectionTranslatedText("GROUPPAGES", "IDMessageraduraddoc2Cpp11")});
    const std::string groupReason = GetTranslatedText("IDMessageExtensionGroupMemberDlgCpp05");
    const std::string memberReason = GetTranslatedText("IDMessageExtensionGroupMemberDlgCpp06");
    for (int i = 0; i < Count(); ++i) {
        CSystemGroup* group = Group(i);
        list.push_back({group->number, groupReason});
        for (int m = 0; m < group->members.GetCount(); ++m)
            list.push_back({group->members.GetAt(m)->extension, memberReason});
    }
    return list;
}

// Finds the first row that begins with the typed text: in 120, 201, 20, typing 20 gives row 1.
// Empty text would match the first row, so it is turned away beforehand.
int ExtensionGroupsLogic::QuickSearch(const std::vector<Reserved>& rows, const std::string& text) {
    if (text.empty()) return -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].extension.compare(0, text.size(), text) == 0) return static_cast<int>(i);
    return -1;
}

// Strips blanks and tabs at both ends, then accepts 2 to 5 digits that are not reserved. cleaned
// is filled even when the text is refused, so the refusal text alone tells whether it may be used.
std::string ExtensionGroupsLogic::CheckMemberExtension(const std::string& typed, std::string* cleaned) const {
    const std::string text = Trim(typed);
    if (cleaned) *cleaned = text;
    if (text.empty()) return GetTranslatedText("IDMsgExtensionGroupMemberDlg_cpp1");
    if (!AllDigits(text)) return GetTranslatedText("IDMsgExtensionGroupMemberDlg_cpp2");
    if (text.size() < 2) return GetTranslatedText("IDMessageExtensionGroupMemberDlgCpp00");
    if (text.size() > 5) return GetTranslatedText("IDMsgExtensionGroupMemberDlg_cpp4");
    for (const Reserved& item : ReservedExtensions())
        if (item.extension == text) return FormatTranslatedText("IDMessageExtensionGroupMemberDlgCpp04", {item.reason});
    return {};
}

// Returns the new member's row, or -1. For a row without a group, error is left untouched.
int ExtensionGroupsLogic::AddMember(int row, const std::string& extension, std::string* error) {
    CSystemGroup* group = Group(row);
    if (!group) return -1;
    std::string cleaned;
    std::string refusal = MemberAddLimitText(row);
    if (refusal.empty()) refusal = CheckMemberExtension(extension, &cleaned);
    if (!refusal.empty()) {
        if (error) *error = refusal;
        return -1;
    }
    int slot = 0;
    // Finds the lowest slot no member uses, before the new record joins the list and its own slot
    // would count. With slots 0, 1 and 3 in use, 0 and 1 are found taken and the loop breaks at 2,
    // without the increment.
    for (bool taken = true; taken; ++slot) {
        taken = false;
        for (int m = 0; m < group->members.GetCount(); ++m)
            if (group->members.GetAt(m)->slot == slot) taken = true;
        if (!taken) break;
    }
    CMemberRecord* record = group->members.Add();
    record->extension = cleaned;
    record->slot = slot;
    record->mark = 1;
    Changed();
    return group->members.GetCount() - 1;
}

// Stops at the first problem and gives its row and, where a member is at fault, the member's row;
// otherwise the member is -1. The same helper reports success, with both at -1 and an empty text.
std::string ExtensionGroupsLogic::ValidateBeforeApply(int* failedRow, int* failedMember) const {
    auto fail = [&](int row, int member, std::string text) {
        if (failedRow) *failedRow = row;
        if (failedMember) *failedMember = member;
        return text;
    };
    const std::string operatorDay = OperatorDayExtension(ServiceTree());
    for (int i = 0; i < Count(); ++i) {
        CSystemGroup* group = Group(i);
        const int asInt = std::atoi(group->number);
        if (FindMailbox(m_context.mailboxes, group->number, 3) >= 0)
            return fail(i, -1, FormatTranslatedText("IDMEssageTabExtnGroupPage_04", {asInt}));
        for (int m = 0; m < group->members.GetCount(); ++m) {
            const std::string& extension = group->members.GetAt(m)->extension;
            // The test for an empty extension keeps a blank member from matching an operator
            // extension that is not set.
            if (FindMailbox(m_context.mailboxes, extension, schema::IMailboxLookup::kLookupExtension) >= 0 ||
                (!extension.empty() && extension == operatorDay))
                return fail(i, m, FormatTranslatedText("IDMEssageTabExtnGroupPage_05", {extension}));
        }
        std::vector<std::string> alternates;
        // Stricter than CheckGroupDialog(): there an unreadable list gives a notice, here it stops
        // the apply, because the group number cannot be compared with it. The list is read inside
        // the loop, so with no groups it is not looked at.
        if (!ReadAlternateExtensions(ServiceTree(), alternates))
            return fail(i, -1, GetTranslatedText("IDMsgTabExtnGroupPage_cpp6"));
        if (std::find(alternates.begin(), alternates.end(), std::string(group->number)) != alternates.end())
            return fail(i, -1, FormatTranslatedText("IDMEssageTabExtnGroupPage_06", {std::string(group->number)}));
        if (group->members.GetCount() == 0)
            return fail(i, -1, FormatTranslatedText("IDMEssageTabExtnGroupPage_07", {asInt}));
    }
    return fail(-1, -1, {});
}

// ---- caller-name announcements

CallerNamesLogic::CallerNamesLogic(GroupPageContext context) : m_context(std::move(context)) {}

int CallerNamesLogic::Count() const {
    return m_context.working ? m_context.working->GetCallerNameCount() : 0;
}

_SysCallerNameAnnouncement* CallerNamesLogic::Entry(int row) const {
    return m_context.working ? m_context.working->GetCallerName(row) : nullptr;
}

// Besides the slot map, this notes how many rows there are now. Added entries go to the end, so
// rows below m_knownRows are those present at the last fill.
void CallerNamesLogic::Fill() {
    m_map.RemoveAll();
    for (int i = 0; i < Count(); ++i) m_map.Add(Entry(i)->slot, Entry(i));
    m_knownRows = Count();
}

std::string CallerNamesLogic::AddLimitText() const {
    if (Count() < kMaxCallerNames) return {};
    return FormatTranslatedText("IDTabSCNAGroupPage.140", {kMaxCallerNames});
}

// Accepts 1 to 20 digits and a description of up to 20 bytes, which may be empty. Numbers are
// compared as text, so 0123 and 123 can both exist. As in the group check, editedRow is left out
// of the duplicate search and is -1 for a new entry.
std::string CallerNamesLogic::CheckEntry(const std::string& number, const std::string& description,
                                         int editedRow) const {
    if (!AllDigits(number) || number.size() > kMaxCallerNumberChars)
        return GetTranslatedText("IDMsgGroupPages_CallerNumber");
    if (description.size() > kMaxDescriptionChars) return GetTranslatedText("IDMsgGroupPages_CallerDescription");
    for (int i = 0; i < Count(); ++i)
        if (i != editedRow && number == Entry(i)->number)
            return FormatTranslatedText("IDMsgGroupPages_CallerDuplicate", {number});
    return {};
}

// Same scheme as AddGroup(), with value as the mark for a new entry: the limit first, then the
// input, then a slot that is entered in the map at once. The lengths have been checked by then, so
// the copies are not cut by the 20-character limits.
int CallerNamesLogic::AddEntry(const std::string& number, const std::string& description, std::string* error) {
    std::string refusal = AddLimitText();
    if (refusal.empty()) refusal = CheckEntry(number, description, -1);
    if (!refusal.empty() || !m_context.working) {
        if (error) *error = refusal;
        return -1;
    }
    auto entry = std::make_unique<_SysCallerNameAnnouncement>();
    CopyField(entry->number, sizeof entry->number, number, kMaxCallerNumberChars);
    CopyField(entry->name, sizeof entry->name, description, kMaxDescriptionChars);
    entry->slot = m_map.FirstFree(0, kMaxCallerNames);
    entry->value = 1;
    _SysCallerNameAnnouncement* added = m_context.working->AddCallerName(std::move(entry));
    m_map.Add(added->slot, added);
    if (m_context.markChanged) m_context.markChanged(CSystemParameters::kCallerNames);
    return Count() - 1;
}

// Overwrites the texts and keeps slot and value, so the entry stays in its place on the unit. An
// empty result means either that the edit was made or that the row has no entry.
std::string CallerNamesLogic::EditEntry(int row, const std::string& number, const std::string& description) {
    _SysCallerNameAnnouncement* entry = Entry(row);
    if (!entry) return {};
    std::string refusal = CheckEntry(number, description, row);
    if (!refusal.empty()) return refusal;
    CopyField(entry->number, sizeof entry->number, number, kMaxCallerNumberChars);
    CopyField(entry->name, sizeof entry->name, description, kMaxDescriptionChars);
    if (m_context.markChanged) m_context.markChanged(CSystemParameters::kCallerNames);
    return {};
}

// Follows DeleteGroups(): highest row first, a record for entries the unit has, and new slots for
// the remaining new entries if a new one was deleted.
void CallerNamesLogic::DeleteEntries(std::vector<int> rows) {
    bool renumber = false;
    for (int row : Descending(std::move(rows))) {
        _SysCallerNameAnnouncement* entry = Entry(row);
        if (!entry) continue;
        m_map.Remove(entry->slot);
        if (entry->value)
            renumber = true;
        else if (m_context.document)
            m_context.document->RecordDeletedCallerName(entry->slot, entry->number);
        m_context.working->DeleteCallerName(row);
        // Keeps the count of known rows in step. With m_knownRows at 3, deleting rows 3 and 1
        // leaves it alone for row 3, an added one, and lowers it to 2 for row 1.
        if (row < m_knownRows) --m_knownRows;
    }
    if (renumber) {
        int next = 0;
        for (int i = 0; i < Count(); ++i) {
            _SysCallerNameAnnouncement* entry = Entry(i);
            if (!entry->value) continue;
            // Entries the unit already has are skipped above and keep their slots; a new one frees
            // its own before searching, so it may be given the same slot again.
            m_map.Remove(entry->slot);
            entry->slot = m_map.FirstFree(next, kMaxCallerNames);
            m_map.Add(entry->slot, entry);
            next = entry->slot;
        }
    }
    if (m_context.markChanged) m_context.markChanged(CSystemParameters::kCallerNames);
}

}  // namespace groups
