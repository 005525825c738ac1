// Group records, group tables and the member list stream.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/codec/grouplist.h"
#include "core/foundation/bcd.h"

#include <tuple>

namespace {

using Bytes = std::vector<uint8_t>;

// These tests encode groups into raw records and tables, compare bytes at fixed offsets and decode
// them back. MakeGroup builds a group in memory and puts each member string in the mailbox or the
// extension field, so its flag has to agree with the mailbox flag given to the codec. Buffers are
// prefilled with a marker byte where a test must show what the encoder left alone. The later tests
// drive the member list by itself: a save and load through a memory stream, then sorting,
// inserting and removing.
std::unique_ptr<_Group> MakeGroup(const char* number, const char* name, std::vector<std::string> members,
                                  bool mailbox) {
    auto g = std::make_unique<_Group>();
    std::snprintf(g->number, sizeof g->number, "%s", number);
    std::snprintf(g->name, sizeof g->name, "%s", name);
    for (const auto& m : members) (mailbox ? g->members.Add()->mailboxNumber : g->members.Add()->extension) = m;
    return g;
}

}  // namespace

TEST(codec2_grouplist, SlotsDecodeWithTheirIndexAndEncodeCompacted) {
    const auto layout = vpcodec::ExtensionGroupLayout();
    ext_group_lst record;
    vpcodec::EncodeDefaultGroupItem(record.data, layout);
    // The record is laid out by hand: 4 bytes of BCD number, 32 bytes of name, the count at 36,
    // then 4-byte member slots from 37. Slots 5 and 9 therefore start at 57 and 73, with gaps left
    // between them on purpose.
    StringToBCD(record.data, "12", 4);
    StringToMB(record.data + 4, "Sales", 32);
    record.data[36] = 2;
    StringToBCD(record.data + 37 + 5 * 4, "201", 4);
    StringToBCD(record.data + 37 + 9 * 4, "305", 4);

    _Group group;
    // Decoding fills member records that already exist, so two are added to match the stored count
    // of 2.
    group.members.Add();
    group.members.Add();
    ASSERT_EQ(vpcodec::DecodeGroupItem(record.data, layout, &group, false), 1);
    EXPECT_STREQ(group.number, "12");
    EXPECT_STREQ(group.name, "Sales");
    EXPECT_EQ(group.members.GetAt(0)->slot, 5);
    EXPECT_EQ(group.members.GetAt(1)->slot, 9);
    EXPECT_EQ(group.members.GetAt(1)->extension, "305");

    ext_group_lst again;
    ASSERT_EQ(vpcodec::EncodeGroupItem(again.data, layout, &group, false), 1);
    // Four BCD bytes give up to eight digits, plus the terminator.
    char digits[9];
    // Encoding closes the gaps: the members from slots 5 and 9 move to slots 0 and 1, and slot 2
    // at byte 45 reads as unused.
    EXPECT_STREQ(BCDToString(digits, again.data + 37, 4), "201");
    EXPECT_STREQ(BCDToString(digits, again.data + 37 + 4, 4), "305");
    EXPECT_EQ(again.data[37 + 8], 0xFF);
    EXPECT_EQ(again.data[36], 2);

    // The member list must hold exactly as many records as the record counts.
    _Group one;
    one.members.Add();
    EXPECT_EQ(vpcodec::DecodeGroupItem(record.data, layout, &one, false), 0);
    // A count above 100 is refused before anything is read.
    record.data[36] = 101;
    _Group many;
    // The list gets 101 members as well, so a mismatch between list and count cannot be what
    // causes the refusal.
    for (int i = 0; i < 101; ++i) many.members.Add();
    EXPECT_EQ(vpcodec::DecodeGroupItem(record.data, layout, &many, false), 0);
}

TEST(codec2_grouplist, MailboxTablesPerLayout) {
    for (unsigned char version : {11, 20}) {
        SCOPED_TRACE(static_cast<int>(version));
        const auto layout = vpcodec::MailboxGroupLayout(version);
        // A table is a two-byte count followed by 20 records of fixed size, whether used or not.
        // The 0x33 prefill shows that the checks on unused records see bytes the encoder wrote.
        Bytes table(2 + 20 * static_cast<size_t>(layout.size), 0x33);
        GroupList groups;
        groups.push_back(MakeGroup("1", "A", {"100", "101"}, true));
        groups.push_back(MakeGroup("2", "B", {}, true));
        groups.push_back(MakeGroup("3", "C", {"999"}, true));
        ASSERT_EQ(vpcodec::EncodeGroupTable(table.data(), layout, groups, true, true), 1);
        EXPECT_EQ(GetLE16(table.data()), 3);
        // Three groups were stored, so records 3 to 19 must look empty: a number of all 0xFF and a
        // member count of 0.
        for (int i = 3; i < 20; ++i) {
            const uint8_t* r = table.data() + 2 + i * layout.size;
            EXPECT_EQ(Bytes(r, r + layout.numberWidth), Bytes(static_cast<size_t>(layout.numberWidth), 0xFF));
            EXPECT_EQ(r[layout.count], 0);
        }
        GroupList back;
        ASSERT_EQ(vpcodec::DecodeGroupTable(table.data(), layout, back, true), 1);
        ASSERT_EQ(back.size(), 3u);
        EXPECT_EQ(back[0]->members.GetAt(1)->mailboxNumber, "101");
        EXPECT_STREQ(back[2]->name, "C");
        // The second buffer needs the same prefill as the first, since the comparison covers the
        // whole table, including bytes the encoder may skip.
        Bytes again(table.size(), 0x33);
        ASSERT_EQ(vpcodec::EncodeGroupTable(again.data(), layout, back, true, true), 1);
        EXPECT_EQ(again, table);
        // Decoding needs an empty list.
        EXPECT_EQ(vpcodec::DecodeGroupTable(table.data(), layout, back, true), 0);
    }
}

TEST(codec2_grouplist, LimitsAreRefusedWithoutWriting) {
    const auto layout = vpcodec::ExtensionGroupLayout();
    Bytes table(ext_grp_lst_inf::kSize, 0x44);
    GroupList groups;
    // 21 groups are one too many for the table; the same number is refused below as a stored
    // count.
    for (int i = 0; i < 21; ++i) groups.push_back(MakeGroup("1", "G", {}, false));
    EXPECT_EQ(vpcodec::EncodeGroupTable(table.data(), layout, groups, false, false), 0);
    EXPECT_EQ(table, Bytes(ext_grp_lst_inf::kSize, 0x44));

    std::vector<std::string> members(101, "200");
    auto big = MakeGroup("1", "G", members, false);
    ext_group_lst record;
    std::memset(record.data, 0x44, sizeof record.data);
    EXPECT_EQ(vpcodec::EncodeGroupItem(record.data, layout, big.get(), false), 0);
    EXPECT_EQ(record.data[0], 0x44);

    // Only the count is changed here. The records behind it still hold 0x44, so the call has to
    // fail on the count.
    PutLE16(table.data(), 21);
    GroupList none;
    EXPECT_EQ(vpcodec::DecodeGroupTable(table.data(), layout, none, false), 0);
    // Filled tables: zero decodes as empty; 0xFF holds an impossible count.
    Bytes zero(ext_grp_lst_inf::kSize, 0);
    // This success also depends on the refused call above having left the list empty, because
    // decoding does not accept a list with groups in it.
    EXPECT_EQ(vpcodec::DecodeGroupTable(zero.data(), layout, none, false), 1);
    EXPECT_TRUE(none.empty());
    Bytes ff(ext_grp_lst_inf::kSize, 0xFF);
    EXPECT_EQ(vpcodec::DecodeGroupTable(ff.data(), layout, none, false), 0);
}

TEST(codec2_grouplist, MemberListStreamSortAndRemove) {
    CMemberRecordList list;
    for (auto [mbx, first, slot] :
         {std::tuple{"10", "Zoe", 4}, std::tuple{"9", "Adam", 7}, std::tuple{"200", "Mia", 1}}) {
        CMemberRecord* r = list.Add();
        r->mailboxNumber = mbx;
        r->extension = std::string("5") + mbx;
        r->firstName = first;
        r->slot = slot;
        // The mark is not carried by the stream: 9 is set here and 0 is expected after loading.
        // The position is expected to equal the index in the loaded list.
        r->mark = 9;
    }
    CMemoryStream stream(true);
    ASSERT_TRUE(list.Save(stream.GetStream()));
    // Saving leaves the stream at its end, so it must be rewound before loading.
    stream.SeekToBegin();
    CMemberRecordList loaded;
    ASSERT_TRUE(loaded.Load(stream.GetStream()));
    ASSERT_EQ(loaded.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.GetAt(i)->position, i);
        EXPECT_EQ(loaded.GetAt(i)->mark, 0);
        EXPECT_EQ(loaded.GetAt(i)->mailboxNumber, list.GetAt(i)->mailboxNumber);
        EXPECT_EQ(loaded.GetAt(i)->slot, list.GetAt(i)->slot);
    }
    // Mailboxes sort by numeric value. As text, \"10\" and \"200\" would both come before \"9\".
    loaded.Sort(CMemberRecordList::kByMailbox, true);
    EXPECT_EQ(loaded.GetAt(0)->mailboxNumber, "9");
    EXPECT_EQ(loaded.GetAt(1)->mailboxNumber, "10");
    loaded.Sort(CMemberRecordList::kByFirstName, false);
    EXPECT_EQ(loaded.GetAt(0)->firstName, "Zoe");
    // An unknown sort key must not reorder the list; an ascending sort by first name would have
    // put Adam in front.
    loaded.Sort(99, true);
    EXPECT_EQ(loaded.GetAt(0)->firstName, "Zoe");
    // Names by their bytes, case-sensitively: capitals before small letters.
    loaded.GetAt(0)->lastName = "adams";
    loaded.GetAt(1)->lastName = "Baker";
    loaded.GetAt(2)->lastName = "Adams";
    loaded.Sort(CMemberRecordList::kByLastName, true);
    EXPECT_EQ(loaded.GetAt(0)->lastName, "Adams");
    EXPECT_EQ(loaded.GetAt(1)->lastName, "Baker");
    EXPECT_EQ(loaded.GetAt(2)->lastName, "adams");
    // The result is the number of members removed. \"nope\" matches nobody and adds nothing to it,
    // so only mailbox 10 stays.
    EXPECT_EQ(loaded.RemoveMatching({"9", "200", "nope"}), 2);
    EXPECT_EQ(loaded.GetCount(), 1);

    // Short streams fail; a huge count does not allocate ahead.
    const Bytes full = stream.GetContent();
    // The cuts give an empty stream, one that ends inside the count, and one that lacks just its
    // last byte.
    for (size_t cut : {size_t{0}, size_t{6}, full.size() - 1}) {
        CMemoryStream part(true);
        if (cut) part.Write(full.data(), static_cast<uint32_t>(cut));
        part.SeekToBegin();
        CMemberRecordList broken;
        EXPECT_FALSE(broken.Load(part.GetStream())) << cut;
    }
    CMemoryStream huge(true);
    // The count promises 2147483647 members but no data follows, so loading has to fail at the
    // first missing record.
    huge.WriteInt(101).WriteInt(0x7FFFFFFF);
    huge.SeekToBegin();
    CMemberRecordList broken;
    EXPECT_FALSE(broken.Load(huge.GetStream()));
}

// Insert, RemoveAt and RemoveMissing keep their own meanings: a "remove missing"
// keeps the members whose numbers are in the set.
TEST(codec2_grouplist, MemberListInsertRemoveAtAndRemoveMissing) {
    CMemberRecordList list;
    for (const char* n : {"100", "abc", "300"}) list.Add()->mailboxNumber = n;
    auto first = std::make_unique<CMemberRecord>();
    first->mailboxNumber = "50";
    // The list takes over the record through the moved pointer. Index 0 puts it in front, and -1
    // below appends.
    list.Insert(std::move(first), 0);
    auto last = std::make_unique<CMemberRecord>();
    last->mailboxNumber = "400";
    list.Insert(std::move(last), -1);
    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetAt(0)->mailboxNumber, "50");
    EXPECT_EQ(list.GetAt(4)->mailboxNumber, "400");

    // Indexes outside the list, here -1 and 5, are ignored.
    list.RemoveAt(-1);
    list.RemoveAt(list.GetCount());
    EXPECT_EQ(list.GetCount(), 5);
    list.RemoveAt(4);
    EXPECT_EQ(list.GetCount(), 4);

    // "abc" reads as 0: kept only when 0 is in the set.
    EXPECT_EQ(list.RemoveMissing({0, 100, 999}), 2);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0)->mailboxNumber, "100");
    EXPECT_EQ(list.GetAt(1)->mailboxNumber, "abc");
    EXPECT_EQ(list.RemoveMissing({}), 2);
    EXPECT_EQ(list.GetCount(), 0);
}
