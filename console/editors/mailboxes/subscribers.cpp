/*
 * Holds the rules behind moving mailboxes between a directory and a member list, plus the reading
 * and writing of the member records. PrepareDirectory prunes and marks the directory, FillLists
 * copies both record lists into the display models, and Add and Remove then move rows between
 * those models while keeping `members` in step. Each row carries its slot and new flag packed into
 * one item value, so they survive a move in either direction. Finish comes last: it reads the
 * flags to report the slots given up and to number the new members.
 */
#include "console/editors/mailboxes/subscribers.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "console/tables/mailbox_list.h"
#include "console/schema/schema_text.h"
#include "outside/templates/paramtree.h"

namespace mailboxes {

namespace {

constexpr const char* kSection = "Settings";
// Slots run from 0 to 99; Finish passes this as the exclusive limit.
constexpr int kMaxSlots = 100;

struct ColumnDef {
    const char* key;
    int width;
    int sortKind;
};
// The order here is also the column numbering. FillLists builds its cells as number, extension,
// last name, first name, and Add and Find pick cells by column constants, so a change of order has
// to be made in all of them.
constexpr ColumnDef kColumns[4] = {
    {"IDS_SubscribersDlg_cpp_Col_Mbx", 90, controls::kSortNumber},
    {"IDS_SubscribersDlg_cpp_Col_Ext", 90, controls::kSortText},
    {"IDS_SubscribersDlg_cpp_Col_LN", 100, controls::kSortText},
    {"IDS_SubscribersDlg_cpp_Col_FN", 100, controls::kSortText},
};

// The size test comes first because std::equal reads as many characters from b as a has. The casts
// matter for bytes above 127: std::tolower is undefined for negative values other than EOF. The
// comparison goes byte by byte.
bool SameTextNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Removes the records at the positions, highest first.
void RemovePositions(CMemberRecordList& list, std::vector<int>& positions) {
    // Going from the highest position down keeps the remaining ones valid. With positions 1 and 3,
    // removing 1 first would shift the record at 3 to 2. The caller's vector is left sorted in
    // descending order.
    std::sort(positions.rbegin(), positions.rend());
    for (int p : positions) list.RemoveAt(p);
}

}  // namespace

// Packs the slot into bits 16 to 31 and the flag into bits 0 to 15. Slot 5 with flag 1 gives
// 0x00050001, and slot -1 with flag 1 gives 0xFFFF0001.
quintptr MemberItemValue(int32_t slot, int32_t isNew) {
    return (static_cast<quintptr>(static_cast<uint32_t>(slot) & 0xFFFFu) << 16) |
           (static_cast<uint32_t>(isNew) & 0xFFFFu);
}

int32_t SlotOfItemValue(quintptr value) {
    // The cast through int16_t brings the sign back: 0xFFFF becomes -1 again, not 65535.
    return static_cast<int16_t>(static_cast<uint16_t>((value >> 16) & 0xFFFFu));
}

int32_t NewFlagOfItemValue(quintptr value) {
    return static_cast<int32_t>(value & 0xFFFFu);
}

// Returns the first slot from `start` upwards that is not in the ascending list. With 0, 1 and 3
// used and start 0, the run ends at 1 because 3 leaves a gap, and the result is 2. With 0 to 99
// used and limit 100 the result is -1. A free `start` is returned as it is, without a look at the
// limit.
int FirstFreeSlot(const std::vector<int>& usedSorted, int start, int limit) {
    auto it = std::lower_bound(usedSorted.begin(), usedSorted.end(), start);
    if (it == usedSorted.end() || *it != start) return start;
    int last = start;
    for (++it; it != usedSorted.end(); ++it) {
        if (*it > last + 1) break;
        last = *it;
    }
    // A slot at or past the limit does not exist in the unit's table.
    return last + 1 < limit ? last + 1 : -1;
}

// Replaces whatever `out` held, and returns false when the list has no mailboxes. The slot and
// mark are not set here; PrepareDirectory takes care of the mark.
bool FillMailboxDirectory(CMailboxList& list, CMemberRecordList& out) {
    out.RemoveAll();
    for (int i = 0; i < list.GetCount(); ++i) {
        CMemberRecord* r = out.Add();
        r->mailboxNumber = list.GetFieldText(i, CMailboxList::kNumber);
        r->extension = list.GetFieldText(i, CMailboxList::kExtension);
        r->firstName = list.GetFieldText(i, CMailboxList::kFirstName);
        r->lastName = list.GetFieldText(i, CMailboxList::kLastName);
    }
    return out.GetCount() > 0;
}

// The owner's number is the value of the first child under the mailbox node. A missing node, child
// or descriptor gives an empty string, which callers treat as no owner.
std::string DistributionListOwner(const CParametersTree& tree0) {
    CParametersNode* top = tree0.GetParameterNodeByID("IDMailboxParam");
    CParametersNode* number = top ? tree0.GetChildItem(top) : nullptr;
    return number && number->GetParameterDescriptor() ? (*number)->GetValueAsString().str() : std::string();
}

bool LoadDistributionListMembers(CParameterDescriptor& node, CMemberRecordList& members) {
    members.RemoveAll();
    CMemoryStream* stream = node.GetUserStream(false);
    // A node that never had a stream simply has no members yet, so this counts as success; false
    // is left for a stream that could not be read.
    if (!stream || stream->IsNull()) return true;
    stream->SeekToBegin();
    return members.Load(stream->GetStream());
}

bool StoreDistributionListMembers(CParameterDescriptor& node, const CMemberRecordList& members) {
    // The old stream is released first so that a shorter list does not leave the tail of a longer
    // one behind it.
    node.ReleaseUserStream();
    CMemoryStream* stream = node.CreateUserStream();
    if (!stream || stream->IsNull()) return false;
    return const_cast<CMemberRecordList&>(members).Save(stream->GetStream());
}

void RefreshMemberNames(CMailboxList& list, CMemberRecordList& members) {
    for (int m = 0; m < members.GetCount(); ++m) {
        CMemberRecord* r = members.GetAt(m);
        const int index = list.FindByNumber(r->mailboxNumber);
        // A member whose mailbox is no longer in the list keeps the extension and names it was
        // stored with.
        if (index < 0) continue;
        r->extension = list.GetFieldText(index, CMailboxList::kExtension);
        r->firstName = list.GetFieldText(index, CMailboxList::kFirstName);
        r->lastName = list.GetFieldText(index, CMailboxList::kLastName);
    }
}

CSubscribersLogic::CSubscribersLogic(std::string title_, int maxMembers_)
    : title(std::move(title_)), maxMembers(maxMembers_) {}

// Removes from the directory those who may not be chosen and those already chosen, then marks the
// rest. False means that leaving out the managers and the owner emptied it. A directory emptied
// only because everyone is a member already still returns true, as those members can be removed.
bool CSubscribersLogic::PrepareDirectory(const std::string& messageManager, const std::string& systemManager) {
    std::vector<int> gone;
    if (excludeManagers) {
        for (int i = 0; i < directory.GetCount(); ++i) {
            const std::string& n = directory.GetAt(i)->mailboxNumber;
            // The owner counts only when a number is set, so an empty one excludes nobody.
            if (n == messageManager || n == systemManager || (!ownerNumber.empty() && n == ownerNumber))
                gone.push_back(i);
        }
        RemovePositions(directory, gone);
        if (directory.GetCount() == 0) return false;
    }
    gone.clear();
    for (int i = 0; i < directory.GetCount(); ++i) {
        CMemberRecord* d = directory.GetAt(i);
        bool member = false;
        for (int m = 0; m < members.GetCount() && !member; ++m)
            member = members.GetAt(m)->mailboxNumber == d->mailboxNumber;
        if (member) {
            gone.push_back(i);
            continue;
        }
        // Mark 1 stands for a mailbox without a slot in the unit. One found in unitMembers takes
        // over that slot and gets mark 0, so Finish knows which slot is given up if it stays in
        // the directory.
        d->mark = 1;
        if (unitMembers) {
            for (int u = 0; u < unitMembers->GetCount(); ++u) {
                const CMemberRecord* r = unitMembers->GetAt(u);
                if (r->mailboxNumber != d->mailboxNumber) continue;
                d->slot = r->slot;
                d->mark = 0;
            }
        }
    }
    RemovePositions(directory, gone);
    return true;
}

void CSubscribersLogic::SetUpColumns(controls::CAltExtListModel& list, const char* entry) {
    if (list.LoadColumnSettings(kSection, entry, 4) && list.GetColumnCount() == 4) {
        // The saved sort column is a display position, which may differ from the model column once
        // columns have been rearranged, hence the translation. With no saved sort, column 0
        // ascending is used.
        const int shown = list.GetSortColumn();
        const int sortColumn = shown < 0 ? 0 : list.ModelColumnOfDisplay(shown);
        const bool ascending = shown < 0 ? true : list.IsSortAscending();
        // The titles are renewed in the current language before the sort column is set, because
        // that is chosen by its title.
        for (int m = 0; m < 4; ++m) list.SetColumnText(m, schema::GetTranslatedText(kColumns[m].key));
        list.SetSortColumn(list.GetColumn(sortColumn < 0 ? 0 : sortColumn).title, ascending);
    } else {
        // No layout, or one that does not fit these four columns (a failed
        // load leaves the list without columns).
        for (const ColumnDef& c : kColumns)
            list.AddColumn(schema::GetTranslatedText(c.key), c.width, 0, true, c.sortKind);
        list.SetSortColumn(list.GetColumn(0).title, true);
    }
    list.ApplyColumnSettings();
}

void CSubscribersLogic::AppendRow(controls::CAltExtListModel& list, const std::string (&cells)[4], quintptr item) {
    const int row = list.InsertItem(cells[0]);
    for (int m = 1; m < 4; ++m) list.SetItemText(row, m, cells[m]);
    list.SetItemData(row, item);
}

void CSubscribersLogic::FillLists() {
    SetUpColumns(m_left, kSubscribersListEntry);
    SetUpColumns(m_right, kDistributionListEntry);
    // Emptying both models first lets this run again without doubling the rows.
    m_left.DeleteAllItems();
    m_right.DeleteAllItems();
    // Member rows are added in record order and sorted only afterwards, which is what lets Remove
    // use a row's id as the position of its record.
    auto fill = [](controls::CAltExtListModel& list, const CMemberRecordList& records) {
        for (int i = 0; i < records.GetCount(); ++i) {
            const CMemberRecord* r = records.GetAt(i);
            const std::string cells[4] = {r->mailboxNumber, r->extension, r->lastName, r->firstName};
            AppendRow(list, cells, MemberItemValue(r->slot, r->mark));
        }
    };
    fill(m_left, directory);
    fill(m_right, members);
    m_left.SortByColumn(nullptr);
    m_right.SortByColumn(nullptr);
}

std::optional<std::string> CSubscribersLogic::Add(std::vector<int> rows, int* select) {
    // Sorted, unique and in range: a repeated row would otherwise be copied twice and count twice
    // against the limit.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int r) { return r < 0 || r >= m_left.GetItemCount(); }),
               rows.end());
    // Refuses the whole request before anything moves. With a limit of 40 and 38 members, two rows
    // pass and three are refused. A limit of -1 means none.
    if (maxMembers != -1 && static_cast<int>(rows.size()) + m_right.GetItemCount() > maxMembers)
        return schema::FormatTranslatedText("IDS_SubscribersDlg_cpp_Err_Add", {maxMembers});
    for (int r : rows) {
        std::string cells[4];
        for (int m = 0; m < 4; ++m) cells[m] = m_left.GetItemText(r, m);
        const quintptr item = m_left.GetItemData(r);
        AppendRow(m_right, cells, item);
        // The record is appended in the same pass as the row, so both have the same position at
        // the end of their lists.
        CMemberRecord* record = members.Add();
        record->mailboxNumber = cells[kNumber];
        record->extension = cells[kExtension];
        record->lastName = cells[kLastName];
        record->firstName = cells[kFirstName];
        record->mark = NewFlagOfItemValue(item);
        record->slot = SlotOfItemValue(item);
    }
    // Deleted only after all rows are copied, and from the last one up, so the row numbers still
    // to come stay right.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) m_left.DeleteItem(*it);
    if (select) {
        // Picks the row to select next. After removing row 2 of five, row 2 is now the following
        // one and is chosen; after removing the last, row 4, four rows remain and row 3 is chosen.
        // An emptied list gives -1.
        const int p = rows.empty() ? 0 : rows.front();
        const int count = m_left.GetItemCount();
        *select = count == 0 ? -1 : (p > 0 && p < count) ? p : p > 0 ? std::min(p - 1, count - 1) : 0;
    }
    m_right.SortByColumn(nullptr);
    return std::nullopt;
}

void CSubscribersLogic::Remove(std::vector<int> rows, int* select) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int r) { return r < 0 || r >= m_right.GetItemCount(); }),
               rows.end());
    // The slot and flag travel back inside the item value, so a member with flag 0 that returns to
    // the directory is still known to hold a slot when Finish looks.
    for (int r : rows) {
        std::string cells[4];
        for (int m = 0; m < 4; ++m) cells[m] = m_right.GetItemText(r, m);
        AppendRow(m_left, cells, m_right.GetItemData(r));
    }
    // A member row's id is its record's position in the member list.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        // The id is read before the row is deleted, and record and row go together. This relies on
        // the ids of the remaining rows following the shortened list.
        members.RemoveAt(m_right.GetItemId(*it));
        m_right.DeleteItem(*it);
    }
    if (select) {
        const int p = rows.empty() ? 0 : rows.front();
        const int count = m_right.GetItemCount();
        *select = count == 0 ? -1 : (p > 0 && p < count) ? p : p > 0 ? std::min(p - 1, count - 1) : 0;
    }
    m_left.SortByColumn(nullptr);
}

// Finds the first row, in display order, whose number begins with the typed text: "12" matches 12
// as well as 120. An empty text matches the first row of a list that has any.
int CSubscribersLogic::QuickSearch(bool membersList, const std::string& typed) const {
    const controls::CAltExtListModel& list = membersList ? m_right : m_left;
    for (int r = 0; r < list.GetItemCount(); ++r)
        if (list.GetItemText(r, kNumber).compare(0, typed.size(), typed) == 0) return r;
    return -1;
}

// A row must satisfy each ticked field, and by its full text apart from case, unlike the prefix
// match of the quick search. The results come in ascending row order.
std::vector<int> CSubscribersLogic::Find(bool membersList, const Search& s) const {
    std::vector<int> found;
    if (!s.useNumber && !s.useExtension && !s.useFirstName && !s.useLastName) return found;
    const controls::CAltExtListModel& list = membersList ? m_right : m_left;
    for (int r = 0; r < list.GetItemCount(); ++r) {
        if (s.useNumber && !SameTextNoCase(s.number, list.GetItemText(r, kNumber))) continue;
        if (s.useExtension && !SameTextNoCase(s.extension, list.GetItemText(r, kExtension))) continue;
        if (s.useLastName && !SameTextNoCase(s.lastName, list.GetItemText(r, kLastName))) continue;
        if (s.useFirstName && !SameTextNoCase(s.firstName, list.GetItemText(r, kFirstName))) continue;
        found.push_back(r);
    }
    return found;
}

void CSubscribersLogic::Finish() {
    if (!assignSlots) return;
    for (int r = 0; r < m_left.GetItemCount(); ++r) {
        const quintptr item = m_left.GetItemData(r);
        // Flag 0 on the directory side means the mailbox holds a slot in the unit but is not a
        // member now, so its slot is given up.
        if (NewFlagOfItemValue(item) == 0) removedSlots.push_back(SlotOfItemValue(item));
    }
    // Slots kept by existing members are collected first, so a new member cannot receive one that
    // appears later in the list.
    std::vector<int> used;
    for (int m = 0; m < members.GetCount(); ++m)
        if (members.GetAt(m)->mark == 0) used.push_back(members.GetAt(m)->slot);
    std::sort(used.begin(), used.end());
    int previous = 0;
    for (int m = 0; m < members.GetCount(); ++m) {
        CMemberRecord* record = members.GetAt(m);
        if (record->mark == 0) continue;
        // The search resumes at the slot assigned last, since everything below it is taken. With 0
        // and 2 used, two new members get 1 and 3. Slots given up above are not in `used` and can
        // be assigned again. A member that finds no free slot gets -1.
        record->slot = FirstFreeSlot(used, previous, kMaxSlots);
        previous = record->slot;
        if (record->slot >= 0) used.insert(std::lower_bound(used.begin(), used.end(), record->slot), record->slot);
    }
}

// Writes under the same section and entries that SetUpColumns reads, so the layouts come back the
// next time the lists are filled.
void CSubscribersLogic::SaveLayouts() {
    m_left.SaveColumnSettings(kSection, kSubscribersListEntry);
    m_right.SaveColumnSettings(kSection, kDistributionListEntry);
}

}  // namespace mailboxes
