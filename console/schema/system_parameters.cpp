/*
 * Holds a phone unit's system settings in memory and moves them between three forms: parameter
 * trees and lists for editing, a stream for storage, and the unit's binary tables through a codec.
 * Decoding replaces the lists and drops pending deletions. Edits then collect deleted and removed
 * slots beside the lists, and encoding spends those records first and writes the surviving items
 * afterwards. Stream reading reports bad data by throwing, which Serialize turns into a 0 result.
 * The language lists come from a process-wide source behind a mutex, which the default trees ask
 * whenever they are built.
 */
#include "console/schema/system_parameters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "console/schema/schema_text.h"
#include "console/schema/stream_helpers.h"
#include "console/schema/system_trees.h"
#include "console/schema/validate_params.h"

using namespace schema;

namespace {

// Cuts the text to the field and always terminates it: a 10-byte text in an 8-byte field keeps 7
// bytes plus the terminator. `size` must be at least 1, because size - 1 would wrap around at 0.
void CopyField(char* field, size_t size, const std::string& text) {
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// Throws the same int -1 as the stream helpers, so a refused value and a short transfer leave the
// loaders the same way and end in the catch of Serialize.
void RequireParameterRead(bool ok) {
    if (!ok) throw -1;
}

// The limits are inclusive and are shown to the user in node names; the row number in the table
// below is the system type.
struct TypeRange {
    int retryMin, retryMax, busyMin, busyMax;
};
// Row order matters, since types index it directly. There are 13 rows, so types 0 to 12 are known;
// type 10 is the one whose busy delay differs, with 2 to 120 instead of 1 to 60.
constexpr TypeRange kTypeRanges[] = {
    {0, 4, 1, 60}, {0, 4, 1, 60}, {0, 3, 1, 60}, {0, 9, 1, 60},  {0, 5, 1, 60}, {0, 3, 1, 60}, {0, 3, 1, 60},
    {0, 3, 1, 60}, {0, 3, 1, 60}, {0, 2, 1, 60}, {0, 2, 2, 120}, {0, 3, 1, 60}, {0, 3, 1, 60},
};

}  // namespace

void SetGroupName(CSystemGroup& group, const std::string& name) {
    CopyField(group.name, sizeof group.name, name);
}
void SetGroupNumber(CSystemGroup& group, const std::string& number) {
    CopyField(group.number, sizeof group.number, number);
}

namespace schema {

// For an unknown type the outputs keep what the caller put there, so the result has to be tested
// before they are used.
bool RetryTimesRange(int type, int& minimum, int& maximum) {
    if (type < 0 || type >= static_cast<int>(std::size(kTypeRanges))) return false;
    minimum = kTypeRanges[type].retryMin;
    maximum = kTypeRanges[type].retryMax;
    return true;
}

bool BusyDelayRange(int type, int& minimum, int& maximum) {
    if (type < 0 || type >= static_cast<int>(std::size(kTypeRanges))) return false;
    minimum = kTypeRanges[type].busyMin;
    maximum = kTypeRanges[type].busyMax;
    return true;
}

// Keeps the members whose mailbox number is in `existing` and returns how many went. Numbers are
// compared by value, so "0012" matches 12, and a text without leading digits counts as 0.
int RemoveMissingMembers(CMemberRecordList& list, const std::vector<int32_t>& existing) {
    CMemberRecordList kept;
    kept.SetClearMarks(list.GetClearMarks());
    int removed = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        const CMemberRecord* r = list.GetAt(i);
        const int32_t number = static_cast<int32_t>(std::strtol(r->mailboxNumber.c_str(), nullptr, 10));
        if (std::find(existing.begin(), existing.end(), number) == existing.end()) {
            ++removed;
            continue;
        }
        *kept.Add() = *r;
    }
    // The list is replaced only when something was dropped; otherwise its records stay untouched.
    if (removed) list = kept;
    return removed;
}

// Lengthens a number to `length` digits and returns whether it changed; an empty number or one
// already long enough stays. With length 4, "12" becomes "1200". The two special numbers keep
// their place at the top of the range instead: `special1` becomes "9998" and `special2` becomes
// "9999".
bool ExtendNumberDigits(std::string& number, int length, const char* special1, const char* special2) {
    if (number.empty() || static_cast<int>(number.size()) >= length) return false;
    if (special1 && number == special1) {
        // The number has at least one digit and is shorter than `length`, so `length` is at least
        // 2 here and length - 1 cannot reach zero.
        number = std::string(length - 1, '9') + "8";
    } else if (special2 && number == special2) {
        number = std::string(length, '9');
    } else {
        number.append(length - number.size(), '0');
    }
    return true;
}

}  // namespace schema

namespace {

// Guards the source below, which is replaced and copied under this lock but called outside it.
std::mutex g_languageSourceLock;
schema::ActiveLanguageSource g_languageSource;

}  // namespace

namespace schema {

// An empty source switches the lookup off: the one-argument SetupLanguageNodes then returns 0 and
// leaves the tree as it is.
void SetActiveLanguageSource(ActiveLanguageSource source) {
    std::lock_guard<std::mutex> lock(g_languageSourceLock);
    g_languageSource = std::move(source);
}

// Fills the primary language node and then the first child of each of the five sibling groups that
// follow it. The groups are reached by position, not by id, so the order of these nodes in the
// tree must not change. A 0 can come after some nodes have been filled, since nothing is rolled
// back.
int SetupLanguageNodes(CParametersTree& mainTree, CEncoderDecoder& codec, guidance_inf* guidance) {
    if (!guidance) return 0;
    CParametersNode* node = mainTree.GetParameterNodeByID("IDPromptSetting|IDPrimaryLang");
    if (!node || !codec.SetupLanguageNode(node, guidance, 0, 0, 0, 0)) return 0;
    CParametersNode* group = mainTree.GetNextSiblingItem(node);
    for (int language = 0; language < 5; ++language) {
        CParametersNode* child = group ? mainTree.GetChildItem(group) : nullptr;
        if (!child || !codec.SetupLanguageNode(child, guidance, 0, 0, 0, 1)) return 0;
        // When no further sibling exists the next round finds no child and returns 0, so fewer
        // than five groups counts as a failure.
        group = mainTree.GetNextSiblingItem(group);
    }
    return 1;
}

int SetupLanguageNodes(CParametersTree& mainTree) {
    ActiveLanguageSource source;
    {
        // The source is copied under the lock and called after its release. The mutex is not
        // recursive, so a source that set a new source from inside its own call would otherwise
        // deadlock, and a slow one would hold up other threads.
        std::lock_guard<std::mutex> lock(g_languageSourceLock);
        source = g_languageSource;
    }
    if (!source) return 0;
    return source([&](CEncoderDecoder& codec, guidance_inf* guidance) {
        return SetupLanguageNodes(mainTree, codec, guidance);
    });
}

}  // namespace schema

// The positions are fixed: 0 is the main tree, 1 the translation tables, 2 the port extensions,
// and the language trees start at 3. Serialize stores the trees in this same order.
void BuildDefaultSystemParameterTrees(_SystemParameters& record) {
    record.trees[0] = CSystemParametersTree();
    // The language lists offer the languages of the active document's unit
    // when there is one; otherwise the tree keeps its placeholder entries.
    schema::SetupLanguageNodes(record.trees[0]);
    record.trees[1] = CTranslationTablesTree();
    record.trees[2] = CVpsPortExtensionTree();
    // Built once and copied into each language position, which avoids building the same tree again
    // for every one.
    const CSelectLanguageTree language;
    for (int i = 0; i < kLanguageTreeCount; ++i) record.trees[3 + i] = language;
}

// Starts from default trees and empty area codes. The mark setting of 1 makes SerializeGroups zero
// each group's `value2` on both saving and loading.
CSystemParameters::CSystemParameters() {
    BuildDefaultSystemParameterTrees(m_record);
    m_trunkGroups = std::make_unique<std::array<CParametersTree, schema::kTrunkGroupCount>>();
    const CTrunkGroupTree trunk;
    for (CParametersTree& tree : *m_trunkGroups) tree = trunk;
    ResetLocalAreaCodes();
    m_resetChangeMarks = 1;
}

CSystemParameters::~CSystemParameters() = default;

void CSystemParameters::ResetLocalAreaCodes() {
    for (auto& table : m_record.codes) {
        for (auto& entry : table.codes) entry = _LocalAreaCallCode{};
    }
}

// The argument is evaluated before the assignment, so the layout is still read from the old main
// tree and carried into the new one.
void CSystemParameters::ResetMainTree() {
    // The defaults keep the e-mail layout of the table the set was decoded from;
    // the language lists are those of the active document's unit, as at
    // construction.
    m_record.trees[0] = CSystemParametersTree(schema::EmailLayoutOf(m_record.trees[0]));
    schema::SetupLanguageNodes(m_record.trees[0]);
}

// Each mask bit empties one list, while `kTrees` rebuilds the main tree alone: the other trees,
// the trunk groups and the area codes stay. The records of deleted slots stay too; the decoders
// clear those themselves.
void CSystemParameters::Clear(unsigned mask) {
    if (mask & kMailboxGroups) m_mailboxGroups.clear();
    if (mask & kExtensionGroups) m_extensionGroups.clear();
    if (mask & kCallerNames) m_callerNames.clear();
    if (mask & kTrees) ResetMainTree();
}

// Copies by saving the other set to a memory stream and loading it here, so it carries over just
// what Serialize stores and not the pending deletions. `other` is not const because saving resets
// change marks in it. If the load fails the old lists may already be gone, and the int -1 is
// thrown.
CSystemParameters& CSystemParameters::Assign(CSystemParameters& other) {
    CMemoryStream stream(true, 0);
    if (!other.Serialize(stream.GetStream(), 1)) throw -1;
    // Saving leaves the position at the end of the data, so without the rewind the load would
    // start there.
    stream.SeekToBegin();
    if (!Serialize(stream.GetStream(), 0)) throw -1;
    return *this;
}

// The order of the calls is the stream format and is the same in both directions: base part,
// mailbox groups, extension groups, caller names, trunk groups, area codes, trees. A failed load
// returns 0 and keeps whatever was read before the failure.
int CSystemParameters::Serialize(IStream* stream, int save) {
    try {
        if (!CParameterSet::Serialize(stream, save)) return 0;
        // The group and name loaders append to their lists, so without this step loading would add
        // to the old entries.
        if (!save) Clear(kMailboxGroups | kExtensionGroups | kCallerNames | kTrees);
        // This wrapper, the ones made in SerializeGroups and the trees all work on the one
        // underlying stream, so each continues where the previous one stopped.
        CMemoryStream ms(stream);
        SerializeGroups(stream, m_mailboxGroups, save != 0);
        SerializeGroups(stream, m_extensionGroups, save != 0);
        SerializeCallerNameAnnouncements(ms, save != 0);
        for (CParametersTree& tree : *m_trunkGroups) {
            if (!(save ? tree.Save(stream) : tree.Load(stream))) return 0;
        }
        SerializeLocalAreaCodes(ms, save != 0);
        for (CParametersTree& tree : m_record.trees) {
            if (!(save ? tree.Save(stream) : tree.Load(stream))) return 0;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

// Stores a count and then, for each group, its number, name, slot (`value1`), change mark
// (`value2`) and member list. Saving also alters the set: with the mark setting at 1, the groups
// in memory lose their marks too.
void CSystemParameters::SerializeGroups(IStream* stream, std::vector<std::unique_ptr<CSystemGroup>>& groups,
                                        bool save) {
    CMemoryStream ms(stream);
    const bool clearMarks = m_resetChangeMarks == 1;
    if (save) {
        ms.WriteInt(static_cast<int32_t>(groups.size()));
        for (auto& group : groups) {
            if (clearMarks) group->value2 = 0;
            WriteCharString(ms, group->number);
            WriteCharString(ms, group->name);
            ms.WriteInt(group->value1).WriteInt(group->value2);
            group->members.SetClearMarks(clearMarks);
            RequireParameterRead(group->members.Save(stream));
        }
        return;
    }
    int32_t count = 0;
    ms.ReadInt(count);
    // The unit has 20 slots of each kind; a stream claiming more is corrupt.
    RequireParameterRead(count >= 0 && count <= kMaxSystemGroups);
    // A group joins the list only after all its checks have passed, so a corrupt one is freed by
    // its unique_ptr while those before it remain.
    for (int32_t i = 0; i < count; ++i) {
        auto group = std::make_unique<CSystemGroup>();
        ReadCharString(ms, group->number);
        ReadCharString(ms, group->name);
        ms.ReadInt(group->value1).ReadInt(group->value2);
        // The slot and the member slots choose where the encoder writes in the
        // unit's table: out-of-range values are refused, not written past an entry.
        RequireParameterRead(group->value1 >= -1 && group->value1 < kMaxSystemGroups);
        if (clearMarks) group->value2 = 0;
        group->members.SetClearMarks(clearMarks);
        RequireParameterRead(group->members.Load(stream));
        RequireParameterRead(group->members.GetCount() <= kMaxGroupMembers);
        // As with the group's own slot, -1 is accepted and means that no place has been assigned
        // yet.
        for (int m = 0; m < group->members.GetCount(); ++m) {
            const int32_t slot = group->members.GetAt(m)->slot;
            RequireParameterRead(slot >= -1 && slot < kMaxGroupMembers);
        }
        groups.push_back(std::move(group));
    }
}

// The stream holds number, name and slot. `value` is not stored but zeroed in both directions,
// whatever the mark setting says.
void CSystemParameters::SerializeCallerNameAnnouncements(CMemoryStream& stream, bool save) {
    if (save) {
        stream.WriteInt(static_cast<int32_t>(m_callerNames.size()));
        for (auto& entry : m_callerNames) {
            WriteCharString(stream, entry->number);
            WriteCharString(stream, entry->name);
            stream.WriteInt(entry->slot);
            entry->value = 0;
        }
        return;
    }
    int32_t count = 0;
    stream.ReadInt(count);
    RequireParameterRead(count >= 0 && count <= kMaxCallerNameAnnouncements);
    for (int32_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<_SysCallerNameAnnouncement>();
        ReadCharString(stream, entry->number);
        ReadCharString(stream, entry->name);
        stream.ReadInt(entry->slot);
        RequireParameterRead(entry->slot >= -1 && entry->slot < kMaxCallerNameAnnouncements);
        entry->value = 0;
        m_callerNames.push_back(std::move(entry));
    }
}

// The tables have a fixed size, so no count is stored, and a change to their dimensions would
// change the stream format. The flag travels as a 16-bit value although the entry holds it in one
// byte.
void CSystemParameters::SerializeLocalAreaCodes(CMemoryStream& stream, bool save) {
    for (auto& table : m_record.codes) {
        for (auto& entry : table.codes) {
            if (save) {
                const int16_t remove = entry.flag;
                WriteShort(stream, &remove);
                stream.WriteInt(entry.length);
                WriteCharString(stream, entry.code);
                stream.WriteInt(entry.secondLength);
                WriteCharString(stream, entry.second);
                continue;
            }
            // Fields are read into a local entry, so a refused one leaves the table's entry as it
            // was; entries before it have already been replaced.
            _LocalAreaCallCode read;
            int16_t remove = 0;
            ReadShort(stream, &remove);
            stream.ReadInt(read.length);
            ReadCharString(stream, read.code);
            stream.ReadInt(read.secondLength);
            ReadCharString(stream, read.second);
            // The counts size the codec's digit fields: they must match their texts.
            RequireParameterRead(read.length >= 0 && read.length <= 6 &&
                                 read.length == static_cast<int32_t>(std::strlen(read.code)));
            RequireParameterRead(read.secondLength >= 0 && read.secondLength <= 4 &&
                                 read.secondLength == static_cast<int32_t>(std::strlen(read.second)));
            // The range check comes before the cast below, which would otherwise fold a value such
            // as 256 into 0.
            RequireParameterRead(remove >= 0 && remove <= 9);
            read.flag = static_cast<unsigned char>(remove);
            entry = read;
        }
    }
}

// The set takes ownership. The returned pointer stays valid while the vector grows, because the
// vector holds pointers, but it ends when the group is deleted or the list is cleared, loaded or
// decoded again.
CSystemGroup* CSystemParameters::AddMailboxGroup(std::unique_ptr<CSystemGroup> group) {
    if (!group) return nullptr;
    m_mailboxGroups.push_back(std::move(group));
    return m_mailboxGroups.back().get();
}

CSystemGroup* CSystemParameters::AddExtensionGroup(std::unique_ptr<CSystemGroup> group) {
    if (!group) return nullptr;
    m_extensionGroups.push_back(std::move(group));
    return m_extensionGroups.back().get();
}

_SysCallerNameAnnouncement* CSystemParameters::AddCallerName(std::unique_ptr<_SysCallerNameAnnouncement> entry) {
    if (!entry) return nullptr;
    m_callerNames.push_back(std::move(entry));
    return m_callerNames.back().get();
}

namespace {
// Erases the item and notes its slot, so that the next encode empties that entry in the unit's
// table. An item without a valid slot, such as a new one at -1, has no entry there and leaves no
// record. The slot is passed by value because the erase destroys the item it came from.
template <typename T>
bool DeleteAt(std::vector<std::unique_ptr<T>>& items, int i, std::vector<int32_t>& deleted, int32_t slot,
              int32_t limit) {
    if (i < 0 || i >= static_cast<int>(items.size())) return false;
    if (slot >= 0 && slot < limit) deleted.push_back(slot);
    items.erase(items.begin() + i);
    return true;
}
}  // namespace

bool CSystemParameters::DeleteMailboxGroup(int i) {
    CSystemGroup* g = GetMailboxGroup(i);
    return g && DeleteAt(m_mailboxGroups, i, m_deletedMailboxGroups, g->value1, kMaxSystemGroups);
}

bool CSystemParameters::DeleteExtensionGroup(int i) {
    CSystemGroup* g = GetExtensionGroup(i);
    return g && DeleteAt(m_extensionGroups, i, m_deletedExtensionGroups, g->value1, kMaxSystemGroups);
}

bool CSystemParameters::DeleteCallerName(int i) {
    _SysCallerNameAnnouncement* e = GetCallerName(i);
    return e && DeleteAt(m_callerNames, i, m_deletedCallerNames, e->slot, kMaxCallerNameAnnouncements);
}

// Notes a member place that the next EncodeGroups overwrites with 0xFF. Recording the same place
// twice does no harm, as the same bytes are written again.
void CSystemParameters::RecordRemovedMailboxGroupMember(int groupSlot, int memberSlot) {
    if (groupSlot >= 0 && groupSlot < kMaxSystemGroups && memberSlot >= 0 && memberSlot < kMaxGroupMembers)
        m_removedMailboxMembers[groupSlot].push_back(memberSlot);
}

// Replaces the whole record for this group instead of adding to it, so an empty list cancels the
// pending removals. Member slots out of range are skipped.
void CSystemParameters::SetRemovedMailboxGroupMembers(int groupSlot, const std::vector<int>& memberSlots) {
    if (groupSlot < 0 || groupSlot >= kMaxSystemGroups) return;
    std::vector<int32_t>& removed = m_removedMailboxMembers[groupSlot];
    removed.clear();
    for (int slot : memberSlots)
        if (slot >= 0 && slot < kMaxGroupMembers) removed.push_back(slot);
}

void CSystemParameters::RecordRemovedExtensionGroupMember(int groupSlot, int memberSlot) {
    if (groupSlot >= 0 && groupSlot < kMaxSystemGroups && memberSlot >= 0 && memberSlot < kMaxGroupMembers)
        m_removedExtensionMembers[groupSlot].push_back(memberSlot);
}

namespace {
// Adds a slot once at most, so repeated reports of one deletion lead to one cleared entry.
void RecordSlot(std::vector<int32_t>& list, int slot, int limit) {
    if (slot >= 0 && slot < limit && std::find(list.begin(), list.end(), slot) == list.end()) list.push_back(slot);
}
}  // namespace

// Records a deletion without touching the group list. The number is kept beside the slot so that
// EncodeGroups can tell whether the same group has come back; a later call for the slot replaces
// it. Index 0 stands for mailbox groups, 1 for extension groups and 2 for caller names.
void CSystemParameters::RecordDeletedMailboxGroup(int slot, const std::string& number) {
    RecordSlot(m_deletedMailboxGroups, slot, kMaxSystemGroups);
    if (!number.empty()) m_deletedNumbers[0][slot] = number;
}

void CSystemParameters::RecordDeletedExtensionGroup(int slot, const std::string& number) {
    RecordSlot(m_deletedExtensionGroups, slot, kMaxSystemGroups);
    if (!number.empty()) m_deletedNumbers[1][slot] = number;
}

void CSystemParameters::RecordDeletedCallerName(int slot, const std::string& number) {
    RecordSlot(m_deletedCallerNames, slot, kMaxCallerNameAnnouncements);
    if (!number.empty()) m_deletedNumbers[2][slot] = number;
}

// Slot and number must both match. If "200" was deleted from slot 4, a "200" in slot 4 takes the
// deletion back, while "201" there does not. A deletion recorded without a number is never taken
// back.
bool CSystemParameters::DeletionTakenBack(int kind, int32_t slot, const std::string& numberNow) const {
    const auto at = m_deletedNumbers[kind].find(slot);
    return at != m_deletedNumbers[kind].end() && at->second == numberNow;
}

// Numbers are compared as text, so "0200" and "200" differ. The result is an index into the list,
// not the group's slot in the unit.
int CSystemParameters::FindMailboxGroup(const std::string& number) const {
    for (int i = 0; i < GetMailboxGroupCount(); ++i)
        if (number == m_mailboxGroups[i]->number) return i;
    return -1;
}

int CSystemParameters::FindExtensionGroup(const std::string& number) const {
    for (int i = 0; i < GetExtensionGroupCount(); ++i)
        if (number == m_extensionGroups[i]->number) return i;
    return -1;
}

// Looks for a group number or a member's extension, and the pair of results tells them apart. A
// match with group 2 returns -1 with `*group` at 2; a match with the fourth member of some group
// returns 3 with `*group` at -1; no match gives -1 for both. Groups are searched in order, so a
// member of an earlier group wins over the number of a later one.
int CSystemParameters::FindInExtensionGroups(const std::string& text, int* group) const {
    for (int i = 0; i < GetExtensionGroupCount(); ++i) {
        const CSystemGroup& g = *m_extensionGroups[i];
        if (text == g.number) {
            if (group) *group = i;
            return -1;
        }
        for (int j = 0; j < g.members.GetCount(); ++j) {
            if (text == g.members.GetAt(j)->extension) {
                if (group) *group = -1;
                return j;
            }
        }
    }
    if (group) *group = -1;
    return -1;
}

int CSystemParameters::IsExtensionGroupMember(const std::string& extension) const {
    for (const auto& g : m_extensionGroups)
        for (int j = 0; j < g->members.GetCount(); ++j)
            if (extension == g->members.GetAt(j)->extension) return 1;
    return 0;
}

int CSystemParameters::FindCallerNameAnnouncement(const std::string& number) const {
    for (int i = 0; i < GetCallerNameCount(); ++i)
        if (number == m_callerNames[i]->number) return i;
    return -1;
}

// Clears the fax manager's mailbox and the group members that refer to mailboxes no longer in
// `existing`. It returns -1 when the fax node is absent, before any group is touched.
int CSystemParameters::RemoveMissingMailboxes(const std::vector<int32_t>& existing, unsigned mask, int drop) {
    if (mask & kTrees) {
        CParameterDescriptor* fax = GetMainTree().GetParameterDescriptorByID("IDFaxMgmt|IDFaxManagerMbxNo");
        if (!fax) return -1;
        const std::string value = fax->GetValueAsString().str();
        const int32_t number = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
        if (std::find(existing.begin(), existing.end(), number) == existing.end()) fax->SetValue(CVariant(""));
    }
    if (mask & kMailboxGroups) {
        for (size_t i = 0; i < m_mailboxGroups.size();) {
            CSystemGroup& g = *m_mailboxGroups[i];
            RemoveMissingMembers(g.members, existing);
            // With `drop` set, this also removes groups that had no members to begin with.
            if (drop && g.members.GetCount() == 0) {
                // The slot is recorded before the erase because `g` refers to the object the erase
                // destroys. The index does not advance then, since the next group moves into this
                // position.
                if (g.value1 >= 0 && g.value1 < kMaxSystemGroups) m_deletedMailboxGroups.push_back(g.value1);
                m_mailboxGroups.erase(m_mailboxGroups.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }
    return 0;
}

// Adapts the stored mailbox numbers to a longer number length and records that length in the tree.
// The two manager numbers are the special cases of ExtendNumberDigits. Extension groups are not
// changed.
int CSystemParameters::ChangeNumberLength(int length, unsigned mask, const char* manager1, const char* manager2) {
    if (mask & kTrees) {
        CParameterDescriptor* fax = GetMainTree().GetParameterDescriptorByID("IDFaxMgmt|IDFaxManagerMbxNo");
        if (!fax) return -1;
        std::string number = fax->GetValueAsString().str();
        if (ExtendNumberDigits(number, length, manager1, manager2)) fax->SetValue(CVariant(number));
        CParameterDescriptor* maxLen =
            GetMainTree().GetParameterDescriptorByID("IDPBXParams|IDPBXEnv|IDPbxMaxExtNoLen");
        if (!maxLen) return -1;
        maxLen->SetValue(std::to_string(length));
    }
    if (mask & kMailboxGroups) {
        for (auto& g : m_mailboxGroups) {
            // The group's number is a fixed character field, so a copy is lengthened and written
            // back through SetGroupNumber; the members' numbers are strings and grow in place.
            std::string number = g->number;
            if (ExtendNumberDigits(number, length, manager1, manager2)) SetGroupNumber(*g, number);
            for (int m = 0; m < g->members.GetCount(); ++m) {
                ExtendNumberDigits(g->members.GetAt(m)->mailboxNumber, length, manager1, manager2);
            }
        }
    }
    return 0;
}

// Builds the whole node name from the translated format and the type's limits. The node is found
// as the first child of its parent, so it must stay first. An unknown type leaves the name alone.
void CSystemParameters::SetRetryTimesRange(int systemType) {
    int minimum = 0, maximum = 0;
    if (!RetryTimesRange(systemType, minimum, maximum)) return;
    CParametersNode* emd = GetMainTree().GetParameterNodeByID("IDExtMsgDelivery");
    CParametersNode* retry = emd ? emd->GetFirstChild() : nullptr;
    if (!retry) return;
    retry->SetName(FormatTranslatedText("IDNewMessageSystemParameters00", {minimum, maximum}), true);
}

// Exchanges the numbers inside the existing name instead of formatting a new one: for type 10 the
// first two numbers become 2 and 120. As numbers remain in the name, a later call with another
// type can replace them again.
void CSystemParameters::SetBusyDelayRange(int systemType) {
    int minimum = 0, maximum = 0;
    if (!BusyDelayRange(systemType, minimum, maximum)) return;
    CParametersNode* busy = GetMainTree().GetParameterNodeByID("IDExtMsgDelivery|IDEmdBusyDelay");
    if (!busy) return;
    std::string name = busy->GetName().str();
    if (ReplaceFirstTwoNumbers(name, std::to_string(minimum), std::to_string(maximum))) busy->SetName(name, true);
}

// The layout has to be switched before the codec fills the tree, because the values go into the
// nodes of that layout. A table version without a known layout keeps the present one. The range
// texts are updated only after a successful decode.
int CSystemParameters::DecodeTrees(CEncoderDecoder& codec, _ADMIEX* admi, int systemType) {
    if (!admi) return 0;
    // The main tree takes the e-mail layout of the table's version.
    if (const auto layout = schema::EmailLayoutForTable(admi->version)) SetEmailLayout(GetMainTree(), *layout);
    if (!codec.DecodeSystemParametersTree(admi, &m_record)) return 0;
    SetRetryTimesRange(systemType);
    SetBusyDelayRange(systemType);
    return 1;
}

int CSystemParameters::EncodeTrees(CEncoderDecoder& codec, _ADMIEX* admi) {
    if (!admi) return 0;
    const auto layout = schema::EmailLayoutForTable(admi->version);
    if (!layout || schema::EmailLayoutOf(GetMainTree()) == *layout)
        return codec.EncodeSystemParametersTree(admi, &m_record) ? 1 : 0;
    // A table of the other layout: encode the values from a main tree in its
    // layout, leaving the set's own tree as it is.
    const CParametersTree kept = GetMainTree();
    SetEmailLayout(GetMainTree(), *layout);
    const int ok = codec.EncodeSystemParametersTree(admi, &m_record) ? 1 : 0;
    // The set's own tree is put back whether the codec reported success or failure.
    GetMainTree() = kept;
    return ok;
}

// Besides filling the trees, this keeps two snapshots for EncodeTrunkGroups: the bytes as the unit
// sent them, and the bytes that the unedited trees produce from them.
int CSystemParameters::DecodeTrunkGroups(CEncoderDecoder& codec, tgo_grp_tbl* table) {
    if (!table || !codec.DecodeTrunkGroups(table, m_trunkGroups->data())) return 0;
    // The table as read and as the decoded groups encode it untouched.
    m_trunksRead.assign(table->data, table->data + tgo_grp_tbl::kSize);
    tgo_grp_tbl untouched;
    std::memcpy(untouched.data, table->data, tgo_grp_tbl::kSize);
    if (codec.EncodeTrunkGroups(&untouched, m_trunkGroups->data()))
        m_trunksUntouched.assign(untouched.data, untouched.data + tgo_grp_tbl::kSize);
    else
        m_trunksUntouched.clear();
    // The decode still succeeds without the second snapshot; its empty size makes
    // EncodeTrunkGroups write all groups from their trees.
    return 1;
}

// Encodes into a copy and then decides group by group what reaches the table. Suppose the unit
// sent 7 in a byte that the tree encodes as 0: while the group is unedited both encodings give 0,
// so the 7 stays. Once any value of the group changes, the whole group is taken from the trees.
int CSystemParameters::EncodeTrunkGroups(CEncoderDecoder& codec, tgo_grp_tbl* table) {
    if (!table) return 0;
    tgo_grp_tbl edited;
    // Starting from the caller's bytes keeps whatever the codec does not write.
    std::memcpy(edited.data, table->data, tgo_grp_tbl::kSize);
    if (!codec.EncodeTrunkGroups(&edited, m_trunkGroups->data())) return 0;
    // A group that still holds what was read, and whose tree encodes as it did
    // untouched, keeps the bytes the unit sent, also values its tree cannot show.
    const bool snapshot = m_trunksRead.size() == tgo_grp_tbl::kSize && m_trunksUntouched.size() == tgo_grp_tbl::kSize;
    constexpr size_t kGroupSize = tgo_grp_tbl::kSize / schema::kTrunkGroupCount;
    for (size_t at = 0; at < tgo_grp_tbl::kSize; at += kGroupSize) {
        // The first comparison checks that the caller's table still holds what was decoded, the
        // second that the tree was not edited. Either difference means the encoded bytes are
        // written.
        const bool untouched = snapshot && std::memcmp(table->data + at, m_trunksRead.data() + at, kGroupSize) == 0 &&
                               std::memcmp(edited.data + at, m_trunksUntouched.data() + at, kGroupSize) == 0;
        if (!untouched) std::memcpy(table->data + at, edited.data + at, kGroupSize);
    }
    return 1;
}

int CSystemParameters::DecodeMailboxGroups(CEncoderDecoder& codec, TMailboxGroupTable table) {
    return DecodeGroups(codec, table.Bytes(), true, table.version);
}

int CSystemParameters::EncodeMailboxGroups(CEncoderDecoder& codec, TMailboxGroupTable table,
                                           std::vector<int32_t>& cleared) {
    return EncodeGroups(codec, table.Bytes(), true, table.version, cleared);
}

// A null table is passed on as null bytes, which DecodeGroups answers with 0.
int CSystemParameters::DecodeExtensionGroups(CEncoderDecoder& codec, ext_grp_lst_inf* table) {
    return DecodeGroups(codec, table ? table->data : nullptr, false, 0);
}

int CSystemParameters::EncodeExtensionGroups(CEncoderDecoder& codec, ext_grp_lst_inf* table,
                                             std::vector<int32_t>& cleared) {
    return EncodeGroups(codec, table ? table->data : nullptr, false, 0, cleared);
}

// Reads a table that starts with a 16-bit count followed by fixed-size entries, so slot 3 begins
// at 2 + 3 * size. An entry whose first byte is 0xFF is empty. Pending deletions are dropped
// first, since they belong to the previous contents. On failure the groups decoded so far stay in
// the list.
int CSystemParameters::DecodeGroups(CEncoderDecoder& codec, unsigned char* table, bool mailbox, unsigned char version) {
    if (!table) return 0;
    const vpcodec::GroupLayout layout =
        mailbox ? vpcodec::MailboxGroupLayout(version) : vpcodec::ExtensionGroupLayout();
    auto& groups = mailbox ? m_mailboxGroups : m_extensionGroups;
    Clear(mailbox ? kMailboxGroups : kExtensionGroups);
    (mailbox ? m_deletedMailboxGroups : m_deletedExtensionGroups).clear();
    m_deletedNumbers[mailbox ? 0 : 1].clear();
    for (auto& removed : mailbox ? m_removedMailboxMembers : m_removedExtensionMembers) removed.clear();

    const int count = GetLE16(table);
    int found = 0;
    for (int slot = 0; slot < kMaxSystemGroups && found < count; ++slot) {
        unsigned char* entry = table + 2 + slot * layout.size;
        if (entry[0] == 0xFF) continue;
        auto group = std::make_unique<CSystemGroup>();
        group->value1 = slot;
        // The count is a byte from the table and may reach 255, so it is checked before that many
        // member records are added for the codec to fill.
        const int members = entry[layout.count];
        if (members > kMaxGroupMembers) return 0;
        for (int m = 0; m < members; ++m) group->members.Add();
        const int ok = mailbox ? codec.DecodeMailboxGroupItem(TMailboxGroup(entry, version), group.get())
                               : codec.DecodeExtensionGroupItem(reinterpret_cast<ext_group_lst*>(entry), group.get());
        if (!ok) return 0;
        groups.push_back(std::move(group));
        ++found;
    }
    // The loop ends once `count` groups are found, so falling short means the table promised more
    // groups than it holds.
    return found == count ? 1 : 0;
}

// Works on an existing table in a fixed order: empty the deleted entries, blank the removed
// members, then write the groups. A group that took over a deleted slot would be wiped if the
// first step came later. `cleared` is added to and ends with the slots whose recorded labels
// should go.
int CSystemParameters::EncodeGroups(CEncoderDecoder& codec, unsigned char* table, bool mailbox, unsigned char version,
                                    std::vector<int32_t>& cleared) {
    if (!table) return 0;
    const vpcodec::GroupLayout layout =
        mailbox ? vpcodec::MailboxGroupLayout(version) : vpcodec::ExtensionGroupLayout();
    auto& groups = mailbox ? m_mailboxGroups : m_extensionGroups;
    auto& deleted = mailbox ? m_deletedMailboxGroups : m_deletedExtensionGroups;
    auto& removedMembers = mailbox ? m_removedMailboxMembers : m_removedExtensionMembers;
    auto entryOf = [&](int slot) { return table + 2 + slot * layout.size; };

    for (int32_t slot : deleted) {
        if (slot < 0 || slot >= kMaxSystemGroups) continue;
        const int ok = mailbox ? codec.EncodeDefaultMailboxGroupItem(TMailboxGroup(entryOf(slot), version))
                               : codec.EncodeDefaultExtensionGroupItem(reinterpret_cast<ext_group_lst*>(entryOf(slot)));
        if (!ok) return 0;
        cleared.push_back(slot);
        // The entry has just been written as empty, so blanking single members in it would be
        // pointless.
        removedMembers[slot].clear();
    }
    deleted.clear();
    // Removed places are blanked before the groups are encoded, so a new member in the same place
    // is not erased by its predecessor's removal.
    for (int slot = 0; slot < kMaxSystemGroups; ++slot) {
        for (int32_t member : removedMembers[slot])
            std::memset(entryOf(slot) + layout.firstSlot + member * layout.numberWidth, 0xFF, layout.numberWidth);
        removedMembers[slot].clear();
    }
    for (auto& group : groups) {
        // A group without a slot cannot be placed; the page gives it one first.
        if (group->value1 < 0 || group->value1 >= kMaxSystemGroups) return 0;
        unsigned char* entry = entryOf(group->value1);
        const int ok = mailbox ? codec.EncodeMailboxGroupItem(TMailboxGroup(entry, version), group.get())
                               : codec.EncodeExtensionGroupItem(reinterpret_cast<ext_group_lst*>(entry), group.get());
        if (!ok) return 0;
        // The change has now reached the table, so the group's mark is reset.
        group->value2 = 0;
    }
    // A slot that the deleted group fills again (its deletion taken back) is
    // not left empty: its recorded label stays. Another group in the slot
    // does not take the deleted group's label.
    const int kind = mailbox ? 0 : 1;
    std::erase_if(cleared, [&](int32_t slot) {
        return std::any_of(groups.begin(), groups.end(), [&](const auto& g) {
            return g->value1 == slot && DeletionTakenBack(kind, slot, g->number);
        });
    });
    // The numbers are dropped only here because the check above still needs them.
    m_deletedNumbers[kind].clear();
    // This is the count that DecodeGroups compares with the occupied entries it finds.
    PutLE16(table, static_cast<uint16_t>(groups.size()));
    return 1;
}

int CSystemParameters::SetupLanguageNodes(CEncoderDecoder& codec, guidance_inf* guidance) {
    return schema::SetupLanguageNodes(GetMainTree(), codec, guidance);
}

// Follows the same pattern as DecodeGroups: pending deletions are dropped, entries starting with
// 0xFF are skipped, and 1 is returned only if as many names are found as the table's count states.
int CSystemParameters::DecodeCallerNameAnnouncements(CEncoderDecoder& codec, sys_cid_name_inf* table) {
    if (!table) return 0;
    Clear(kCallerNames);
    m_deletedCallerNames.clear();
    m_deletedNumbers[2].clear();
    const int count = GetLE16(table->data);
    int found = 0;
    for (int slot = 0; slot < kMaxCallerNameAnnouncements && found < count; ++slot) {
        sys_cid_name* entry = vpcodec::CallerNameEntry(table, slot);
        if (entry->data[0] == 0xFF) continue;
        auto item = std::make_unique<_SysCallerNameAnnouncement>();
        item->slot = slot;
        if (!codec.DecodeSystemCallerNameAnnouncementItem(entry, item.get())) return 0;
        m_callerNames.push_back(std::move(item));
        ++found;
    }
    return found == count ? 1 : 0;
}

// Deleted entries are emptied first, by encoding a null item into them. The remaining names then
// go to the codec as one list, unlike the groups, which are encoded one at a time, so all their
// slots are checked before that call.
int CSystemParameters::EncodeCallerNameAnnouncements(CEncoderDecoder& codec, sys_cid_name_inf* table,
                                                     std::vector<int32_t>& cleared) {
    if (!table) return 0;
    for (int32_t slot : m_deletedCallerNames) {
        if (slot < 0 || slot >= kMaxCallerNameAnnouncements) continue;
        sys_cid_name* entry = vpcodec::CallerNameEntry(table, slot);
        if (!codec.EncodeSystemCallerNameAnnouncementItem(entry, nullptr)) return 0;
        cleared.push_back(slot);
    }
    m_deletedCallerNames.clear();
    // An entry without a slot cannot be placed; the page gives it one first.
    for (const auto& item : m_callerNames)
        if (item->slot < 0 || item->slot >= kMaxCallerNameAnnouncements) return 0;
    // A slot the deleted entry fills again (its deletion taken back) keeps
    // its recorded name; another entry in the slot does not take it.
    std::erase_if(cleared, [&](int32_t slot) {
        return std::any_of(m_callerNames.begin(), m_callerNames.end(), [&](const auto& item) {
            return item->slot == slot && DeletionTakenBack(2, slot, item->number);
        });
    });
    m_deletedNumbers[2].clear();
    return codec.EncodeSystemCallerNameAnnouncement(table, m_callerNames) ? 1 : 0;
}
