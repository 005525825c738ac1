// The subscriber directory's rules (no widgets): the members of a list of
// mailboxes chosen from the directory of all the unit's mailboxes. Two lists
// side by side, the directory on the left and the members on the right; rows
// move between them. Used for the members of a personal distribution list
// (at most 40) and of a mailbox group (at most 100, with slot numbers for the
// unit's group table). The caller hands in copies and takes the member list
// back only when the dialog ends with OK.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/controls/models/list_model.h"
#include "core/codec/grouplist.h"

class CMailboxList;
class CParameterDescriptor;
class CParametersTree;

namespace mailboxes {

// Where the two lists keep their column layouts (section "Settings").
inline constexpr const char* kSubscribersListEntry = "SubscribersList";
inline constexpr const char* kDistributionListEntry = "DistributionList";

// A row's item value: the slot id in the high 16 bits, the new flag in the
// low 16 bits. The slot reads back as a signed 16-bit number (-1 stays -1).
quintptr MemberItemValue(int32_t slot, int32_t isNew);
int32_t SlotOfItemValue(quintptr value);
int32_t NewFlagOfItemValue(quintptr value);

// The lowest slot from start on that no used slot takes: start itself when
// free, else one past the run of used slots that starts there; -1 when that
// is not below limit.
int FirstFreeSlot(const std::vector<int>& usedSorted, int start, int limit);

// The directory of a mailbox list: one record per mailbox, in list order,
// with its number, extension, first and last name (slot -1, not new). False
// for an empty list.
bool FillMailboxDirectory(CMailboxList& list, CMemberRecordList& out);
// The owner of a distribution list: the mailbox number among tree 0's values.
std::string DistributionListOwner(const CParametersTree& tree0);
// The members kept in a distribution list node's user stream (none: empty,
// true); false when the stream does not read.
bool LoadDistributionListMembers(CParameterDescriptor& node, CMemberRecordList& members);
// Stores the members in the node's user stream (made anew); false when it
// cannot be written.
bool StoreDistributionListMembers(CParameterDescriptor& node, const CMemberRecordList& members);
// Members whose mailbox is in the list take its current extension and names;
// the others keep the texts stored with them.
void RefreshMemberNames(CMailboxList& list, CMemberRecordList& members);

class CSubscribersLogic {
public:
    // Sub-items of both lists.
    enum Column { kNumber = 0, kExtension = 1, kLastName = 2, kFirstName = 3 };

    // What the four boxes of the search dialog ask for (mailbox number,
    // extension, first name, last name).
    struct Search {
        bool useNumber = false, useExtension = false, useFirstName = false, useLastName = false;
        std::string number, extension, firstName, lastName;
    };

    CSubscribersLogic(std::string title, int maxMembers);

    // Set by the caller before the dialog runs.
    std::string title;
    int maxMembers;  // -1: no limit
    CMemberRecordList members;
    CMemberRecordList directory;  // filled by the caller when empty
    std::string ownerNumber;
    const CMemberRecordList* unitMembers = nullptr;
    bool assignSlots = true;
    bool excludeManagers = false;
    std::string helpTopic;
    // Output on OK with assignSlots: slots of unit members no longer members.
    std::vector<int> removedSlots;

    // Window creation: the managers and the owner leave the directory (with
    // excludeManagers), and so do the members; the others are marked new, or
    // take the slot of the unit's member of the same number. False when no
    // candidate is left (message "IDMsgSubscribersDlg_cpp1"; no dialog).
    bool PrepareDirectory(const std::string& messageManager, const std::string& systemManager);

    // Initialisation: the columns (the saved layouts, else the defaults),
    // the rows of both lists, each sorted by its sort column.
    void FillLists();
    controls::CAltExtListModel& Directory() { return m_left; }
    controls::CAltExtListModel& Members() { return m_right; }
    const controls::CAltExtListModel& Directory() const { return m_left; }
    const controls::CAltExtListModel& Members() const { return m_right; }

    // Moves the given rows of the directory to the members (add) or back
    // (remove). `select` gets the source row to select afterwards (-1 when the
    // source list is empty). Add refuses more members than the maximum with
    // the text of "IDS_SubscribersDlg_cpp_Err_Add" and moves nothing.
    std::optional<std::string> Add(std::vector<int> rows, int* select = nullptr);
    void Remove(std::vector<int> rows, int* select = nullptr);

    // The first row whose number begins with the text (case-sensitive); an
    // empty text gives row 0; -1 when none.
    int QuickSearch(bool membersList, const std::string& typed) const;
    // The rows whose cells equal every checked text (case-insensitive).
    std::vector<int> Find(bool membersList, const Search& search) const;

    // OK with assignSlots: removed slots reported, new members given the
    // first free slots below 100.
    void Finish();
    // The dialog goes: the two layouts are stored.
    void SaveLayouts();

private:
    void SetUpColumns(controls::CAltExtListModel& list, const char* entry);
    static void AppendRow(controls::CAltExtListModel& list, const std::string (&cells)[4], quintptr item);

    controls::CAltExtListModel m_left;
    controls::CAltExtListModel m_right;
};

}  // namespace mailboxes
