// Extension groups and mailbox groups (up to 20 groups of up to 100 members) and
// the member list that also carries the members of personal distribution lists in
// a node's user stream.
//
// Member list stream (after the serialisable base's version word, 101): a 32-bit
// record count, then per record: extension, first name, last name, mailbox number
// (each a 32-bit byte count and the bytes), slot (32-bit), mark (32-bit).
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/codec/records.h"
#include "outside/templates/serializable.h"

struct CMemberRecord {
    int32_t position = 0;
    std::string mailboxNumber;
    std::string extension;
    std::string firstName;
    std::string lastName;
    int32_t slot = -1;
    int32_t mark = 0;
};

class CMemberRecordList : public CSerializableObject {
public:
    static constexpr int32_t kVersion = 101;
    enum SortKey { kByPosition = 0, kByMailbox = 1, kByExtension = 2, kByFirstName = 3, kByLastName = 4 };

    CMemberRecordList() : CSerializableObject(kVersion) {}
    CMemberRecordList(const CMemberRecordList& other);
    CMemberRecordList& operator=(const CMemberRecordList& other);
    ~CMemberRecordList() override = default;

    // Stores or loads the list (layout above). FALSE on a short transfer. Loading
    // replaces the records; with the clear-marks flag set the marks become 0.
    bool Serialize(IStream* stream, bool store) override;

    void RemoveAll() { m_records.clear(); }
    // Keys: 0 position, 1 mailbox number (numeric), 2 extension (numeric), 3 first
    // name, 4 last name. Any other key leaves the list as it is.
    void Sort(int key, bool ascending);
    // Removes every record whose mailbox number equals one of the texts; returns how many.
    int RemoveMatching(const std::vector<std::string>& mailboxNumbers);

    CMemberRecord* Add();  // appends an empty record (slot -1, mark 0)
    // Takes the record and puts it before the record at position; -1 or a position
    // not below the count appends. Returns the record.
    CMemberRecord* Insert(std::unique_ptr<CMemberRecord> record, int position);
    // Deletes the record at position; a position outside the list changes nothing.
    void RemoveAt(int position);
    // Deletes every record whose mailbox number (read as atoi reads it) is not in
    // the set; returns how many went.
    int RemoveMissing(const std::set<int32_t>& mailboxNumbers);
    int GetCount() const { return static_cast<int>(m_records.size()); }
    CMemberRecord* GetAt(int index) const;
    bool GetClearMarks() const { return m_clearMarks; }
    void SetClearMarks(bool clear) { m_clearMarks = clear; }

private:
    std::vector<std::unique_ptr<CMemberRecord>> m_records;
    bool m_clearMarks = true;
};

struct _Group {
    char name[33] = {};
    char number[11] = {};
    CMemberRecordList members;
    int32_t value1 = -1;
    int32_t value2 = 0;
};
using GroupList = std::vector<std::unique_ptr<_Group>>;

VM_RECORD(ext_group_lst, 437);
VM_RECORD(ext_grp_lst_inf, 8742);
VM_RECORD(mbx_group_lst, 437);          // layout 2.0
VM_RECORD(mbx_group_lst_v1_1, 336);     // layouts 1.0 and 1.1
VM_RECORD(mbx_grp_lst_inf, 8742);       // layout 2.0
VM_RECORD(mbx_grp_lst_inf_v1_1, 6722);  // layouts 1.0 and 1.1
using TMailboxGroup = TVersionStruct<mbx_group_lst, mbx_group_lst_v1_1, mbx_group_lst_v1_1>;
using TMailboxGroupTable = TVersionStruct<mbx_grp_lst_inf, mbx_grp_lst_inf_v1_1, mbx_grp_lst_inf_v1_1>;

namespace vpcodec {

constexpr int kMaxGroups = 20;
constexpr int kMaxGroupMembers = 100;

// Field layout of one group record.
struct GroupLayout {
    int numberWidth;  // BCD bytes of the group number and of each member
    int name;         // offset of the 32-byte name
    int count;        // offset of the member count
    int firstSlot;    // offset of the first member slot
    int size;         // record size
};
GroupLayout ExtensionGroupLayout();
GroupLayout MailboxGroupLayout(unsigned char versionCode);

// One group record; `mailbox` picks the members' mailbox numbers instead of their
// extensions. Encoding more than 100 members fails and leaves the record as it was.
int EncodeDefaultGroupItem(unsigned char* record, const GroupLayout& layout);
int EncodeGroupItem(unsigned char* record, const GroupLayout& layout, const _Group* group, bool mailbox);
// The group's member list must already hold as many records as the record counts.
int DecodeGroupItem(const unsigned char* record, const GroupLayout& layout, _Group* group, bool mailbox);
// Whole tables: a 16-bit count, then 20 records. More than 20 groups fails and
// writes nothing. `blankRest` blanks the records after the last group.
int EncodeGroupTable(unsigned char* table, const GroupLayout& layout, const GroupList& groups, bool mailbox,
                     bool blankRest);
// `groups` must be empty; one new group per stored record is appended.
int DecodeGroupTable(const unsigned char* table, const GroupLayout& layout, GroupList& groups, bool mailbox);

}  // namespace vpcodec
