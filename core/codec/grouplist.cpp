/*
 * Keeps member lists and converts extension and mailbox groups between _Group objects and
 * fixed-size binary records. CMemberRecordList owns its records and stores or loads them through a
 * stream, while the vpcodec functions work on raw bytes, taking offsets and widths from a
 * GroupLayout so that the same routines serve all record formats. The table functions loop over
 * the item functions, and the CEncoderDecoder methods at the end choose the layout and the member
 * number used. Filled records and tables are built in a buffer and copied out last; decoding
 * writes straight into the groups, so a failure can leave them partly filled.
 */
#include "core/codec/grouplist.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/codec/encoderdecoder.h"
#include "core/codec/nodeutil.h"
#include "core/foundation/bcd.h"

// ---------------------------------------------------------------------------
// CMemberRecordList

CMemberRecordList::CMemberRecordList(const CMemberRecordList& other)
    : CSerializableObject(other), m_clearMarks(other.m_clearMarks) {
    // Each record is cloned, so the two lists share no CMemberRecord and a change in one does not
    // show in the other.
    for (const auto& r : other.m_records) m_records.push_back(std::make_unique<CMemberRecord>(*r));
}

CMemberRecordList& CMemberRecordList::operator=(const CMemberRecordList& other) {
    if (this != &other) {
        // Copying first means that an allocation failure leaves this list as it was. After the
        // swap, copy holds the old records and frees them on leaving the block, so pointers taken
        // from this list earlier become invalid.
        CMemberRecordList copy(other);
        m_records.swap(copy.m_records);
        m_clearMarks = other.m_clearMarks;
    }
    return *this;
}

// The list owns the new record and the caller borrows the pointer. The vector holds unique_ptrs,
// so growing or sorting it moves the pointers and not the records; the borrowed pointer stays
// valid until the record is removed or the list is replaced or destroyed.
CMemberRecord* CMemberRecordList::Add() {
    m_records.push_back(std::make_unique<CMemberRecord>());
    return m_records.back().get();
}

CMemberRecord* CMemberRecordList::GetAt(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_records[static_cast<size_t>(index)].get();
}

bool CMemberRecordList::Serialize(IStream* stream, bool store) {
    if (!stream) return false;
    try {
        if (!CSerializableObject::Serialize(stream, store)) return false;
        CMemoryStream s(stream);
        if (store) {
            s.WriteInt(GetCount());
            for (const auto& r : m_records) {
                // This clears the mark in the record itself, so storing with the flag set also
                // drops the marks held in memory.
                if (m_clearMarks) r->mark = 0;
                s.WriteString(r->extension)
                    .WriteString(r->firstName)
                    .WriteString(r->lastName)
                    .WriteString(r->mailboxNumber);
                s.WriteInt(r->slot).WriteInt(r->mark);
            }
            return true;
        }
        // The old records go before the count is read, so a load that fails later leaves the list
        // with just the records read up to then.
        m_records.clear();
        int32_t count = 0;
        // A count of zero or below skips the loop and gives an empty list with a true result.
        s.ReadInt(count);
        // Nothing is reserved from the count: every record first has to be read.
        for (int32_t i = 0; i < count; ++i) {
            auto r = std::make_unique<CMemberRecord>();
            s.ReadString(r->extension).ReadString(r->firstName).ReadString(r->lastName).ReadString(r->mailboxNumber);
            s.ReadInt(r->slot).ReadInt(r->mark);
            if (m_clearMarks) r->mark = 0;
            // The position is not in the stream. It is rebuilt from the stored order, so sorting a
            // loaded list by kByPosition brings that order back.
            r->position = i;
            m_records.push_back(std::move(r));
        }
        return true;
    } catch (int) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

CMemberRecord* CMemberRecordList::Insert(std::unique_ptr<CMemberRecord> record, int position) {
    if (!record) return nullptr;
    CMemberRecord* raw = record.get();
    // With three records, position 1 makes the new record the second, while 3 or -1 puts it last.
    // The position fields of the records are not renumbered.
    if (position < 0 || position >= GetCount())
        m_records.push_back(std::move(record));
    else
        m_records.insert(m_records.begin() + position, std::move(record));
    return raw;
}

void CMemberRecordList::RemoveAt(int position) {
    if (position < 0 || position >= GetCount()) return;
    m_records.erase(m_records.begin() + position);
}

int CMemberRecordList::RemoveMissing(const std::set<int32_t>& mailboxNumbers) {
    const size_t before = m_records.size();
    std::erase_if(m_records, [&](const std::unique_ptr<CMemberRecord>& r) {
        // Numbers are compared by value: "007" stays when the set holds 7. Text that does not
        // begin with a number reads as 0, so such a record stays only if the set holds 0.
        return mailboxNumbers.count(std::atoi(r->mailboxNumber.c_str())) == 0;
    });
    return static_cast<int>(before - m_records.size());
}

// Sorts the owning pointers and leaves the position fields alone. std::sort is not stable, so
// records with equal keys may come out in any order.
void CMemberRecordList::Sort(int key, bool ascending) {
    using Record = std::unique_ptr<CMemberRecord>;
    auto number = [](const std::string& text) { return codec_detail::TextToLong(text); };
    auto keyLess = [&](const Record& a, const Record& b) -> bool {
        switch (key) {
            case kByPosition:
                return a->position < b->position;
            case kByMailbox:
                return number(a->mailboxNumber) < number(b->mailboxNumber);
            case kByExtension:
                return number(a->extension) < number(b->extension);
            // Names sort by the string class's case-sensitive comparison of
            // their bytes, whatever order the process's locale gives texts.
            case kByFirstName:
                return std::strcmp(a->firstName.c_str(), b->firstName.c_str()) < 0;
            // This case stands for kByLastName alone, because the range check below returns before
            // the comparison can run with an unknown key.
            default:
                return std::strcmp(a->lastName.c_str(), b->lastName.c_str()) < 0;
        }
    };
    if (key < kByPosition || key > kByLastName) return;
    // Descending order swaps the arguments instead of negating the result. Negation would make
    // equal records each less than the other, which breaks the strict ordering std::sort requires.
    if (ascending)
        std::sort(m_records.begin(), m_records.end(), keyLess);
    else
        std::sort(m_records.begin(), m_records.end(), [&](const Record& a, const Record& b) { return keyLess(b, a); });
}

int CMemberRecordList::RemoveMatching(const std::vector<std::string>& mailboxNumbers) {
    const auto before = m_records.size();
    std::erase_if(m_records, [&](const std::unique_ptr<CMemberRecord>& r) {
        // Numbers are compared as text here, unlike in RemoveMissing: "0101" does not match "101".
        return std::find(mailboxNumbers.begin(), mailboxNumbers.end(), r->mailboxNumber) != mailboxNumbers.end();
    });
    return static_cast<int>(before - m_records.size());
}

// ---------------------------------------------------------------------------
// Group records

namespace vpcodec {

GroupLayout ExtensionGroupLayout() {
    // The 100 member slots of 4 bytes start at offset 37 and end at 437, exactly the record size.
    return GroupLayout{4, 4, 36, 37, static_cast<int>(ext_group_lst::kSize)};
}

GroupLayout MailboxGroupLayout(unsigned char versionCode) {
    // Code 20 has 4-byte numbers; every other code falls through to 3-byte numbers, where 36 + 100
    // * 3 gives the 336 bytes of the smaller record.
    if (versionCode == 20) return GroupLayout{4, 4, 36, 37, static_cast<int>(mbx_group_lst::kSize)};
    return GroupLayout{3, 3, 35, 36, static_cast<int>(mbx_group_lst_v1_1::kSize)};
}

int EncodeDefaultGroupItem(unsigned char* record, const GroupLayout& layout) {
    if (!record) return 0;
    // A slot that starts with 0xFF counts as unused in DecodeGroupItem. The count has to be reset
    // after the fill, since 0xFF would read as 255 members and be refused.
    std::memset(record, 0xFF, static_cast<size_t>(layout.size));
    record[layout.count] = 0;
    return 1;
}

int EncodeGroupItem(unsigned char* record, const GroupLayout& layout, const _Group* group, bool mailbox) {
    if (!record || !group) return 0;
    const int count = group->members.GetCount();
    if (count > kMaxGroupMembers) return 0;
    // Starting from a blank record leaves the slots after the last member at 0xFF.
    std::vector<unsigned char> out(static_cast<size_t>(layout.size));
    EncodeDefaultGroupItem(out.data(), layout);
    // The length is bounded by the array, so a number or name that fills it without a terminating
    // zero is not read past its end.
    const std::string number(group->number, strnlen(group->number, sizeof group->number));
    const std::string name(group->name, strnlen(group->name, sizeof group->name));
    StringToBCD(out.data(), number.c_str(), layout.numberWidth);
    StringToMB(out.data() + layout.name, name.c_str(), 32);
    for (int i = 0; i < count; ++i) {
        const CMemberRecord* r = group->members.GetAt(i);
        if (!r) return 0;
        // Members go into consecutive slots from 0, whatever their slot fields say. With 4-byte
        // numbers, member 2 lands at 37 + 2 * 4 = 45.
        StringToBCD(out.data() + layout.firstSlot + i * layout.numberWidth,
                    (mailbox ? r->mailboxNumber : r->extension).c_str(), layout.numberWidth);
    }
    out[static_cast<size_t>(layout.count)] = static_cast<unsigned char>(count);
    std::memcpy(record, out.data(), out.size());
    return 1;
}

int DecodeGroupItem(const unsigned char* record, const GroupLayout& layout, _Group* group, bool mailbox) {
    if (!record || !group) return 0;
    const int count = record[layout.count];
    // Both checks come before the first write, so a wrong count leaves the group unchanged.
    if (count > kMaxGroupMembers || group->members.GetCount() != count) return 0;
    // The widest number has 4 BCD bytes, which give 8 digits plus the terminator.
    char digits[2 * 4 + 1];
    BCDToString(digits, record, layout.numberWidth);
    std::snprintf(group->number, sizeof group->number, "%s", digits);
    const _VM::CString name = MBToString(record + layout.name, 32);
    std::snprintf(group->name, sizeof group->name, "%s", name.c_str());
    int filled = 0;
    // Used slots may have gaps between them. If the count is 2 and slots 0 and 5 are in use,
    // members 0 and 1 receive slot values 0 and 5. The search ends once the count is reached.
    for (int slot = 0; slot < kMaxGroupMembers && filled < count; ++slot) {
        const unsigned char* field = record + layout.firstSlot + slot * layout.numberWidth;
        if (field[0] == 0xFF) continue;
        CMemberRecord* r = group->members.GetAt(filled++);
        BCDToString(digits, field, layout.numberWidth);
        r->slot = slot;
        (mailbox ? r->mailboxNumber : r->extension) = digits;
    }
    // Finding fewer used slots than the count is a failure, although the number, the name and the
    // members found have already been written.
    return filled == count ? 1 : 0;
}

int EncodeGroupTable(unsigned char* table, const GroupLayout& layout, const GroupList& groups, bool mailbox,
                     bool blankRest) {
    if (!table || groups.size() > static_cast<size_t>(kMaxGroups)) return 0;
    const size_t size = 2 + static_cast<size_t>(kMaxGroups * layout.size);
    // Working on a copy of the present table keeps the bytes no step below writes, and a group
    // that cannot be encoded leaves the caller's table untouched.
    std::vector<unsigned char> out(table, table + size);
    PutLE16(out.data(), static_cast<uint16_t>(groups.size()));
    int i = 0;
    for (; i < static_cast<int>(groups.size()); ++i)
        if (!EncodeGroupItem(out.data() + 2 + i * layout.size, layout, groups[static_cast<size_t>(i)].get(), mailbox))
            return 0;
    // Without blankRest the records after the last group keep their old bytes; DecodeGroupTable
    // does not reach them, as it stops at the stored count.
    if (blankRest)
        for (; i < kMaxGroups; ++i) EncodeDefaultGroupItem(out.data() + 2 + i * layout.size, layout);
    std::memcpy(table, out.data(), size);
    return 1;
}

int DecodeGroupTable(const unsigned char* table, const GroupLayout& layout, GroupList& groups, bool mailbox) {
    if (!table || !groups.empty()) return 0;
    const int count = GetLE16(table);
    if (count > kMaxGroups) return 0;
    for (int i = 0; i < count; ++i) {
        const unsigned char* record = table + 2 + i * layout.size;
        auto group = std::make_unique<_Group>();
        const int members = record[layout.count];
        if (members > kMaxGroupMembers) return 0;
        // DecodeGroupItem fills existing members and adds none, so the list must first be grown to
        // the stored count.
        for (int m = 0; m < members; ++m) group->members.Add();
        if (!DecodeGroupItem(record, layout, group.get(), mailbox)) return 0;
        // Groups decoded before a bad record stay in the list, so after a failure the caller must
        // empty it before decoding into it again.
        groups.push_back(std::move(group));
    }
    return 1;
}

}  // namespace vpcodec

#ifdef VP_CODEC_RECORD_MEMBERS
using namespace vpcodec;

int CEncoderDecoder::EncodeDefaultExtensionGroupItem(ext_group_lst* record) {
    return record ? EncodeDefaultGroupItem(record->data, ExtensionGroupLayout()) : 0;
}
int CEncoderDecoder::EncodeExtensionGroupItem(ext_group_lst* record, _Group* group) {
    return record ? EncodeGroupItem(record->data, ExtensionGroupLayout(), group, false) : 0;
}
int CEncoderDecoder::EncodeExtensionGroup(ext_grp_lst_inf* table, GroupList* groups) {
    // Extension tables are encoded without blanking, so the records after the last group keep what
    // the table held.
    return table && groups ? EncodeGroupTable(table->data, ExtensionGroupLayout(), *groups, false, false) : 0;
}
int CEncoderDecoder::DecodeExtensionGroupItem(ext_group_lst* record, _Group* group) {
    return record ? DecodeGroupItem(record->data, ExtensionGroupLayout(), group, false) : 0;
}
int CEncoderDecoder::DecodeExtensionGroup(ext_grp_lst_inf* table, GroupList* groups) {
    return table && groups ? DecodeGroupTable(table->data, ExtensionGroupLayout(), *groups, false) : 0;
}
int CEncoderDecoder::EncodeDefaultMailboxGroupItem(TMailboxGroup record) {
    return EncodeDefaultGroupItem(record.Bytes(), MailboxGroupLayout(record.version));
}
int CEncoderDecoder::EncodeMailboxGroupItem(TMailboxGroup record, _Group* group) {
    return EncodeGroupItem(record.Bytes(), MailboxGroupLayout(record.version), group, true);
}
int CEncoderDecoder::EncodeMailboxGroup(TMailboxGroupTable table, GroupList* groups) {
    // Mailbox tables blank the records after the last group, so a removed group leaves no old
    // bytes behind.
    return groups ? EncodeGroupTable(table.Bytes(), MailboxGroupLayout(table.version), *groups, true, true) : 0;
}
int CEncoderDecoder::DecodeMailboxGroupItem(TMailboxGroup record, _Group* group) {
    return DecodeGroupItem(record.Bytes(), MailboxGroupLayout(record.version), group, true);
}
int CEncoderDecoder::DecodeMailboxGroup(TMailboxGroupTable table, GroupList* groups) {
    return groups ? DecodeGroupTable(table.Bytes(), MailboxGroupLayout(table.version), *groups, true) : 0;
}
#endif
