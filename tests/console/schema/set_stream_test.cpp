// Stream form of the parameter sets: helpers, round trips, corrupt and short
// streams, and the set's bookkeeping and lookups.
#include <gtest/gtest.h>

#include <cstring>

#include "console/schema/date_list_set.h"
#include "console/schema/schema_dump.h"
#include "console/schema/security_trees.h"
#include "console/schema/stream_helpers.h"
#include "console/schema/system_parameters.h"
#include "tests/console/schema/schema_env.h"

using namespace schematest;

namespace {

std::vector<uint8_t> Bytes(CMemoryStream& s) {
    return s.GetContent();
}

// A stream holding the bytes, positioned at the start.
struct StreamOf {
    CMemoryStream s{true, 0};
    explicit StreamOf(const std::vector<uint8_t>& bytes) {
        // An empty vector may have a null data pointer, so nothing is written for it.
        if (!bytes.empty()) s.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // Writing leaves the position at the end, where a read would find nothing.
        s.SeekToBegin();
    }
    // Lets a StreamOf be passed directly to the read helpers, which take a CMemoryStream
    // reference.
    operator CMemoryStream&() { return s; }
    IStream* GetStream() { return s.GetStream(); }
};

// The second argument of Serialize gives the direction: 1 writes the set to the stream, 0 reads
// it.
std::vector<uint8_t> Save(CParameterSet& set) {
    CMemoryStream s(true, 0);
    EXPECT_EQ(set.Serialize(s.GetStream(), 1), 1);
    return s.GetContent();
}

// Returns the result instead of checking it, because many tests expect the load to fail with 0.
int Load(CParameterSet& set, const std::vector<uint8_t>& bytes) {
    StreamOf s(bytes);
    return set.Serialize(s.GetStream(), 0);
}

// Reads four bytes, low byte first: 101, 0, 0, 0 gives 101. The top byte is made unsigned before
// the shift because a value from 0x80 up would not fit a signed int. The caller must make sure
// that at + 3 is inside the vector.
int32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}

// Each pair is a mailbox number and an extension; a group fills in one and leaves the other empty.
// Members are numbered from slot 0 in the order given, and both the group and its members start
// out marked as changed.
std::unique_ptr<CSystemGroup> MakeGroup(const char* number, const char* name, int index,
                                        std::vector<std::pair<const char*, const char*>> members) {
    auto g = std::make_unique<CSystemGroup>();
    SetGroupNumber(*g, number);
    SetGroupName(*g, name);
    g->value1 = index;
    g->value2 = 1;
    int slot = 0;
    for (auto [mailbox, ext] : members) {
        CMemberRecord* r = g->members.Add();
        r->mailboxNumber = mailbox;
        r->extension = ext;
        r->slot = slot++;
        r->mark = 1;
    }
    return g;
}

// A set with groups, an announcement, a local area code and edited trees.
void Fill(CSystemParameters& set) {
    // List index and slot differ for both mailbox groups (index 0 is slot 3, index 1 is slot 17),
    // so tests can tell which of the two a method uses or returns.
    set.AddMailboxGroup(MakeGroup("501", "Sales", 3, {{"101", ""}, {"102", ""}}));
    set.AddMailboxGroup(MakeGroup("502", "Support", 17, {{"103", ""}}));
    set.AddExtensionGroup(MakeGroup("6001", "Desk", 0, {{"", "2001"}, {"", "2002"}}));
    auto cid = std::make_unique<_SysCallerNameAnnouncement>();
    std::strcpy(cid->number, "0123456789");
    std::strcpy(cid->name, "Head office");
    cid->slot = 7;
    set.AddCallerName(std::move(cid));
    _LocalAreaCallCode& code = set.GetLocalAreaCode(2, 9);
    std::strcpy(code.code, "0711");
    // The lengths are separate fields, not derived from the texts, so they have to be kept in step
    // by hand: 4 for "0711" and 2 for "*#".
    code.length = 4;
    code.flag = 3;
    std::strcpy(code.second, "*#");
    code.secondLength = 2;
    // Mailbox 105 belongs to no group, so what later happens to it shows the handling of the fax
    // manager setting alone.
    set.GetMainTree().GetParameterDescriptorByID("IDFaxMgmt|IDFaxManagerMbxNo")->SetValue("105");
    set.GetVpsPortExtensionTree().GetParameterDescriptorByID("IDExtNoVPSPort|IDPbxExtNoOfVPSPort_3")->SetValue("203");
    set.GetSelectLanguageTree(9).GetRootItem()->SetName("Tenth");
    set.GetTrunkGroupTree(63).GetParameterDescriptorByID("IDTrunkGroup1|IDToOutLineAccSeqCID")->SetValue("0T");
}

std::string AllTrees(CSystemParameters& set) {
    std::string out;
    // The "--" line marks where one tree ends, so the same nodes divided differently between two
    // trees do not compare equal.
    for (CParametersTree& t : set.GetRecord().trees) out += schema::DumpTree(t) + "--\n";
    for (int i = 0; i < schema::kTrunkGroupCount; ++i) out += schema::DumpTree(set.GetTrunkGroupTree(i));
    return out;
}

}  // namespace

TEST(schemaStream, HelperByteForms) {
    struct Case {
        const char* name;
        std::function<void(CMemoryStream&)> write;
        std::vector<uint8_t> bytes;
    };
    // Texts are written as a four-byte length, low byte first, followed by the characters without
    // a terminator. A null pointer gives the same bytes as an empty text. Shorts take two bytes,
    // low byte first, so -2 (0xFFFE) becomes FE FF.
    const Case cases[] = {
        {"empty text", [](CMemoryStream& s) { schema::WriteStdString(s, ""); }, {0, 0, 0, 0}},
        {"abc", [](CMemoryStream& s) { schema::WriteCharString(s, "abc"); }, {3, 0, 0, 0, 'a', 'b', 'c'}},
        {"null text", [](CMemoryStream& s) { schema::WriteCharString(s, nullptr); }, {0, 0, 0, 0}},
        {"short",
         [](CMemoryStream& s) {
             int16_t v = 0x1234;
             schema::WriteShort(s, &v);
         },
         {0x34, 0x12}},
        {"negative short",
         [](CMemoryStream& s) {
             int16_t v = -2;
             schema::WriteShort(s, &v);
         },
         {0xFE, 0xFF}},
    };
    for (const Case& c : cases) {
        CMemoryStream s(true, 0);
        c.write(s);
        EXPECT_EQ(Bytes(s), c.bytes) << c.name;
    }
    StreamOf s({0xFE, 0xFF, 3, 0, 0, 0, 'a', 'b', 'c'});
    int16_t v = 0;
    std::string text;
    // ReadShort hands back the stream, so reads can be nested. The inner call runs first and takes
    // the two bytes in front of the text.
    schema::ReadStdString(schema::ReadShort(s, &v), text);
    EXPECT_EQ(v, -2);
    EXPECT_EQ(text, "abc");
}

TEST(schemaStream, ShortOrOversizedTextsAreRefused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t field;
    };
    // A text needs room for its terminator: eight characters need nine bytes and are refused for a
    // field of eight. The third case claims 0x7FFFFFFF characters with one byte left, which must
    // be noticed before the length is relied on.
    const Case cases[] = {
        {"ends inside the length", {3, 0}, 8},
        {"ends inside the text", {3, 0, 0, 0, 'a'}, 8},
        {"length larger than the stream", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}, 8},
        {"text longer than the field", {8, 0, 0, 0, '1', '2', '3', '4', '5', '6', '7', '8'}, 8},
        {"embedded terminator", {3, 0, 0, 0, 'a', 0, 'b'}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char field[8] = "keep";
        std::string text = "keep";
        StreamOf a(c.bytes);
        EXPECT_THROW(schema::ReadCharString(a, field, c.field), int);
        // The field must keep its old content on failure, so the checks have to come before the
        // first byte is copied.
        EXPECT_STREQ(field, "keep");
        // These two cases break rules of fixed-size fields only: a std::string has no size limit
        // of eight and can hold a zero byte.
        if (std::string(c.name) != "text longer than the field" && std::string(c.name) != "embedded terminator") {
            // The first read has already moved the position of stream a, so the second reader gets
            // a stream of its own.
            StreamOf b(c.bytes);
            EXPECT_THROW(schema::ReadStdString(b, text), int);
            EXPECT_EQ(text, "keep");
        }
    }
    // Exactly filling the field with its terminator is fine.
    char field[8] = {};
    // Seven characters and the terminator make exactly eight bytes, the longest text this field
    // accepts.
    StreamOf s({7, 0, 0, 0, '1', '2', '3', '4', '5', '6', '7'});
    schema::ReadCharString(s, field);
    EXPECT_STREQ(field, "1234567");
    int16_t v = 0;
    StreamOf one({1});
    EXPECT_THROW(schema::ReadShort(one, &v), int);
}

TEST(schemaStream, DateVariants) {
    struct Case {
        const char* text;
        bool ok;
        CVariant::DateParts parts;
    };
    // A time without a date falls on 30 December 1899, day zero of the automation date type. Hours
    // stop at 23, times with "pm" are not accepted, and 29 February is valid in 2024 but not in
    // 2023.
    const Case cases[] = {
        {"03:00", true, {1899, 12, 30, 3, 0, 0}},
        {"18:00:30", true, {1899, 12, 30, 18, 0, 30}},
        {"2024-02-29", true, {2024, 2, 29, 0, 0, 0}},
        {"2024-02-29 23:59", true, {2024, 2, 29, 23, 59, 0}},
        {"24:00", false, {}},
        {"3:00 pm", false, {}},
        {"2023-02-29", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CVariant v;
        EXPECT_EQ(schema::MakeDateVariant(v, c.text), c.ok);
        if (!c.ok) {
            // Refused text leaves the variant empty, so a caller can also tell from the variant
            // that nothing was parsed.
            EXPECT_TRUE(v.IsEmpty());
            continue;
        }
        ASSERT_TRUE(v.IsDate());
        CVariant::DateParts got;
        ASSERT_TRUE(CVariant::SplitDate(v.GetDate(), got));
        EXPECT_EQ(std::tie(got.year, got.month, got.day, got.hour, got.minute, got.second),
                  std::tie(c.parts.year, c.parts.month, c.parts.day, c.parts.hour, c.parts.minute, c.parts.second));
    }
    CVariant now;
    // A null pointer asks for the current time and succeeds, unlike the empty text above, which is
    // refused.
    EXPECT_TRUE(schema::MakeDateVariant(now, nullptr));
    EXPECT_TRUE(now.IsDate());
    EXPECT_GT(now.GetDate(), 45000.0);  // after 2023
}

TEST(schemaSystemSet, FreshSetStreamLayout) {
    CSystemParameters set;
    const std::vector<uint8_t> bytes = Save(set);
    ASSERT_GE(bytes.size(), 16u);
    // The stream opens with version 101. The mailbox group count follows at offset 4 and is zero
    // for a fresh set, as are the next two values.
    EXPECT_EQ(Le32(bytes, 0), 101);
    EXPECT_EQ(Le32(bytes, 4), 0);
    EXPECT_EQ(Le32(bytes, 8), 0);
    EXPECT_EQ(Le32(bytes, 12), 0);

    CSystemParameters other;
    // The target is filled first, so the checks below prove that loading replaces old content and
    // does not merely add to it.
    Fill(other);
    ASSERT_EQ(Load(other, bytes), 1);
    EXPECT_EQ(other.GetMailboxGroupCount(), 0);
    EXPECT_EQ(other.GetCallerNameCount(), 0);
    EXPECT_EQ(AllTrees(other), AllTrees(set));
    EXPECT_EQ(other.GetLocalAreaCode(2, 9).length, 0);
}

TEST(schemaSystemSet, RoundTripKeepsEverything) {
    CSystemParameters source;
    Fill(source);
    const std::vector<uint8_t> bytes = Save(source);

    CSystemParameters copy;
    ASSERT_EQ(Load(copy, bytes), 1);
    EXPECT_EQ(AllTrees(copy), AllTrees(source));
    ASSERT_EQ(copy.GetMailboxGroupCount(), 2);
    EXPECT_STREQ(copy.GetMailboxGroup(1)->name, "Support");
    EXPECT_EQ(copy.GetMailboxGroup(1)->value1, 17);
    ASSERT_EQ(copy.GetExtensionGroupCount(), 1);
    EXPECT_EQ(copy.GetExtensionGroup(0)->members.GetAt(1)->extension, "2002");
    ASSERT_EQ(copy.GetCallerNameCount(), 1);
    EXPECT_STREQ(copy.GetCallerName(0)->name, "Head office");
    EXPECT_EQ(copy.GetCallerName(0)->slot, 7);
    const _LocalAreaCallCode& code = copy.GetLocalAreaCode(2, 9);
    EXPECT_STREQ(code.code, "0711");
    EXPECT_EQ(code.flag, 3);
    EXPECT_STREQ(code.second, "*#");
    // Members' change marks were cleared on reading; from then on the form is stable.
    const std::vector<uint8_t> again = Save(copy);
    CSystemParameters second;
    ASSERT_EQ(Load(second, again), 1);
    // The comparison is with the second save, not the first: the first was written while the marks
    // from Fill were still set.
    EXPECT_EQ(Save(second), again);

    // Assign goes the same way.
    CSystemParameters assigned;
    assigned.Assign(source);
    // Assign must therefore also leave the marks cleared, or its bytes would differ from those of
    // the reloaded copy.
    EXPECT_EQ(Save(assigned), again);
}

TEST(schemaSystemSet, ChangeMarksFollowTheResetFlag) {
    for (int32_t flag : {1, 0}) {
        SCOPED_TRACE(flag);
        CSystemParameters source;
        // The flag is set on both sides, so neither writing nor reading runs with a different
        // setting.
        source.m_resetChangeMarks = flag;
        Fill(source);
        const std::vector<uint8_t> bytes = Save(source);
        CSystemParameters copy;
        copy.m_resetChangeMarks = flag;
        ASSERT_EQ(Load(copy, bytes), 1);
        // Fill sets every mark to 1. With the flag at 1 they arrive as 0, with the flag at 0 they
        // survive the trip.
        const int expected = flag == 1 ? 0 : 1;
        EXPECT_EQ(copy.GetMailboxGroup(0)->value2, expected);
        EXPECT_EQ(copy.GetMailboxGroup(0)->members.GetAt(0)->mark, expected);
    }
}

TEST(schemaSystemSet, CorruptStreamsAreRefused) {
    CSystemParameters source;
    Fill(source);
    const std::vector<uint8_t> good = Save(source);

    // Every truncation fails cleanly.
    CSystemParameters target;  // reading starts by clearing it
    // Cuts fall at every third byte up to 300, where the headers and groups lie, and then in steps
    // of 7919 to keep the run short: 0, 3, ... 297, 300, 8219 and so on. The full length is left
    // out, since that load succeeds.
    for (size_t cut = 0; cut < good.size(); cut += cut < 300 ? 3 : 7919) {
        EXPECT_EQ(Load(target, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut))), 0) << cut;
    }

    // Offsets in the good stream: version, mailbox group count, then group 0.
    const size_t groupCount = 4;
    // Offset 8 comes from four bytes of version and four of group count.
    const size_t number0 = 8;  // length of group 0's number text
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> corrupt;
    };
    const Case cases[] = {
        {"more groups than the unit has", [&](auto& b) { b[groupCount] = 21; }},
        {"negative group count", [&](auto& b) { b[groupCount + 3] = 0x80; }},
        {"group number longer than its field",
         [&](auto& b) {
             // "501" becomes "50123456789" (11 bytes and the terminator into an 11-byte field).
             b[number0] = 11;
             // The insertion point is 8 + 7 = 15, just behind the length and the three digits of
             // "501". The added digits match the new length, so the stream stays well formed and
             // only the field size can cause the refusal.
             b.insert(b.begin() + number0 + 7, {'2', '3', '4', '5', '6', '7', '8', '9'});
         }},
        {"group slot out of range",
         [&](auto& b) {
             // Two texts come before the slot, each with a four-byte length: 8 + 4 + 3 + 4 + 5 =
             // 24. Changing the low byte turns slot 3 into 20.
             const size_t index = number0 + 4 + 3 + 4 + 5;  // after "501" and "Sales"
             b[index] = 20;
         }},
        {"member slot out of range",
         [&](auto& b) {
             // group 0's member list: version, count, then "" "" "" "101" and the slot
             const size_t members = number0 + 4 + 3 + 4 + 5 + 8;
             // The list starts at 24 + 8 = 32, behind the group's two numbers. Version, count and
             // three empty texts take 20 bytes and "101" takes 7, which puts the slot of the first
             // member at 59.
             const size_t slot = members + 4 + 4 + 4 + 4 + 4 + (4 + 3);
             b[slot] = 100;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.corrupt(bytes);
        CSystemParameters target;
        EXPECT_EQ(Load(target, bytes), 0);
    }
}

TEST(schemaSystemSet, ClearMasks) {
    CSystemParameters set;
    Fill(set);
    const std::string vps = schema::DumpTree(set.GetVpsPortExtensionTree());
    // This bit resets the main tree. The port extension tree, the language trees, the local area
    // codes and the groups must keep what Fill put there.
    set.Clear(CSystemParameters::kTrees);
    EXPECT_EQ(ValueAt(set.GetMainTree(), "IDFaxMgmt|IDFaxManagerMbxNo"), "");
    EXPECT_EQ(schema::DumpTree(set.GetVpsPortExtensionTree()), vps);
    EXPECT_EQ(set.GetSelectLanguageTree(9).GetRootItem()->GetName().str(), "Tenth");
    EXPECT_EQ(set.GetLocalAreaCode(2, 9).length, 4);
    EXPECT_EQ(set.GetMailboxGroupCount(), 2);
    // Bits can be combined, and extension groups have to survive because their bit is not among
    // these.
    set.Clear(CSystemParameters::kMailboxGroups | CSystemParameters::kCallerNames);
    EXPECT_EQ(set.GetMailboxGroupCount(), 0);
    EXPECT_EQ(set.GetExtensionGroupCount(), 1);
    EXPECT_EQ(set.GetCallerNameCount(), 0);
}

TEST(schemaSystemSet, RangesOfTheVoiceSystemType) {
    struct Case {
        int type;
        std::string retry;
        std::string busy;
    };
    // The permitted range is shown as part of the node's name, so the name is what changes with
    // the type. Type 100 shows no range for the retries but does show one for the busy delay.
    const Case cases[] = {
        {3, "Retry Times (0-9)", "Busy Delay (1-60 min)"},
        {10, "Retry Times (0-2)", "Busy Delay (2-120 min)"},
        {100, "Retry Times", "Busy Delay (1-60 min)"},
    };
    for (const Case& c : cases) {
        CSystemParameters set;
        set.SetRetryTimesRange(c.type);
        set.SetBusyDelayRange(c.type);
        EXPECT_EQ(NodeAt(set.GetMainTree(), "IDExtMsgDelivery|IDEmdRetryTimes")->GetName().str(), c.retry) << c.type;
        EXPECT_EQ(NodeAt(set.GetMainTree(), "IDExtMsgDelivery|IDEmdBusyDelay")->GetName().str(), c.busy) << c.type;
    }
    // A name without two numbers stays.
    CSystemParameters set;
    NodeAt(set.GetMainTree(), "IDExtMsgDelivery|IDEmdBusyDelay")->SetName("Busy Delay (min)");
    set.SetBusyDelayRange(10);
    EXPECT_EQ(NodeAt(set.GetMainTree(), "IDExtMsgDelivery|IDEmdBusyDelay")->GetName().str(), "Busy Delay (min)");
}

TEST(schemaSystemSet, GroupLookups) {
    CSystemParameters set;
    Fill(set);
    // The result is the list index, not slot 17.
    EXPECT_EQ(set.FindMailboxGroup("502"), 1);
    // The whole number has to match; a leading part such as "50" finds nothing.
    EXPECT_EQ(set.FindMailboxGroup("50"), -1);
    // Starts at a value no lookup returns, so the check below proves that the output was written.
    int group = 99;
    // A number can match in two ways. A group's own number returns -1 and puts the group's index
    // into the output; a member's extension returns 1 and sets the output to -1. Both are -1 when
    // nothing matches, so a caller has to look at both.
    EXPECT_EQ(set.FindInExtensionGroups("6001", &group), -1);
    EXPECT_EQ(group, 0);
    EXPECT_EQ(set.FindInExtensionGroups("2002", &group), 1);
    EXPECT_EQ(group, -1);
    EXPECT_EQ(set.FindInExtensionGroups("9999", &group), -1);
    EXPECT_EQ(group, -1);
    EXPECT_EQ(set.IsExtensionGroupMember("2001"), 1);
    EXPECT_EQ(set.IsExtensionGroupMember("6001"), 0);
    EXPECT_EQ(set.FindCallerNameAnnouncement("0123456789"), 0);
}

TEST(schemaSystemSet, RemoveMissingMailboxes) {
    for (int drop : {1, 0}) {
        SCOPED_TRACE(drop);
        CSystemParameters set;
        Fill(set);
        // Mailbox 103 (the only member of group 502, slot 17) and the fax manager 105 are gone.
        EXPECT_EQ(set.RemoveMissingMailboxes({101, 102}, 15, drop), 0);
        EXPECT_EQ(ValueAt(set.GetMainTree(), "IDFaxMgmt|IDFaxManagerMbxNo"), "");
        EXPECT_EQ(set.GetMailboxGroup(0)->members.GetCount(), 2);
        // With the flag set, a group that loses its last member is deleted and its slot 17
        // recorded, as if deleted by hand. Without it the group stays in the list and nothing is
        // recorded.
        if (drop) {
            EXPECT_EQ(set.GetMailboxGroupCount(), 1);
            EXPECT_EQ(set.DeletedMailboxGroups(), std::vector<int32_t>{17});
        } else {
            EXPECT_EQ(set.GetMailboxGroupCount(), 2);
            EXPECT_TRUE(set.DeletedMailboxGroups().empty());
        }
    }
}

TEST(schemaSystemSet, ChangeNumberLength) {
    CSystemParameters set;
    Fill(set);
    // The numbers grow to five digits, with 102 and 103 passed as the two manager numbers. So 101
    // becomes 10100, 105 becomes 10500 and group 501 becomes 50100, while 102 turns into 99998 and
    // 103 into 99999 wherever they are members.
    EXPECT_EQ(set.ChangeNumberLength(5, 15, "102", "103"), 0);
    EXPECT_EQ(ValueAt(set.GetMainTree(), "IDFaxMgmt|IDFaxManagerMbxNo"), "10500");
    // The stored extension length setting has to follow the new length too.
    EXPECT_EQ(ValueAt(set.GetMainTree(), "IDPBXParams|IDPBXEnv|IDPbxMaxExtNoLen"), "5");
    EXPECT_STREQ(set.GetMailboxGroup(0)->number, "50100");
    EXPECT_EQ(set.GetMailboxGroup(0)->members.GetAt(0)->mailboxNumber, "10100");
    EXPECT_EQ(set.GetMailboxGroup(0)->members.GetAt(1)->mailboxNumber, "99998");
    EXPECT_EQ(set.GetMailboxGroup(1)->members.GetAt(0)->mailboxNumber, "99999");
}

TEST(schemaSystemSet, DeletionBookkeeping) {
    CSystemParameters set;
    Fill(set);
    EXPECT_TRUE(set.DeleteMailboxGroup(0));
    // Only one group is left at this point; an index beyond the list is refused and, as the list
    // checked below shows, records nothing.
    EXPECT_FALSE(set.DeleteMailboxGroup(5));
    EXPECT_TRUE(set.DeleteCallerName(0));
    set.RecordRemovedExtensionGroupMember(0, 1);
    set.RecordRemovedExtensionGroupMember(0, 100);  // no such member slot
    // Deletions are remembered by table slot, 3 and 7, because the list index means nothing once
    // the entry is gone.
    EXPECT_EQ(set.DeletedMailboxGroups(), std::vector<int32_t>{3});
    EXPECT_EQ(set.DeletedCallerNames(), std::vector<int32_t>{7});
    EXPECT_EQ(set.RemovedExtensionGroupMembers(0), std::vector<int32_t>{1});
    // Assigning another set replaces the groups but keeps the bookkeeping.
    CSystemParameters empty;
    set.Assign(empty);
    EXPECT_EQ(set.GetMailboxGroupCount(), 0);
    EXPECT_EQ(set.DeletedMailboxGroups(), std::vector<int32_t>{3});
}

TEST(schemaSecuritySet, StreamRoundTripAndClear) {
    CSystemSecurity source;
    source.GetTree().GetParameterDescriptorByID("IDSubscriber|IDSubscriberMinPassLen")->SetValue(6);
    const std::vector<uint8_t> bytes = Save(source);
    EXPECT_EQ(Le32(bytes, 0), 101);

    CSystemSecurity copy;
    ASSERT_EQ(Load(copy, bytes), 1);
    EXPECT_EQ(ValueAt(copy.GetTree(), "IDSubscriber|IDSubscriberMinPassLen"), "6");
    EXPECT_EQ(schema::DumpTree(copy.GetTree()), schema::DumpTree(source.GetTree()));

    copy.Clear();
    // Clear leaves a tree with no nodes at all; the default nodes return only with
    // ResetToDefaults.
    EXPECT_EQ(copy.GetTree().GetItemCount(), 0);
    copy.ResetToDefaults();
    EXPECT_EQ(copy.GetTree().GetItemCount(), 15);

    CSystemSecurity truncated;
    // Three missing bytes at the end are enough for a refusal, as is a stream that ends inside the
    // version.
    EXPECT_EQ(Load(truncated, std::vector<uint8_t>(bytes.begin(), bytes.end() - 3)), 0);
    EXPECT_EQ(Load(truncated, {101, 0}), 0);
}

TEST(schemaDateListSet, StreamsOnlyItsVersion) {
    CDateListSet set;
    set.Add(std::make_unique<CDateListEntry>());
    const std::vector<uint8_t> bytes = Save(set);
    // The entry added above is not written: the stream is the four version bytes, whatever the set
    // contains.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{101, 0, 0, 0}));
    ASSERT_EQ(Load(set, bytes), 1);
    // Reading empties the set, so a save followed by a load into the same object loses its
    // entries.
    EXPECT_EQ(set.GetCount(), 0);
    set.Clear();
    EXPECT_EQ(set.GetCount(), 0);
}

TEST(schemaMemberList, RemoveMissingMembersReadsNumbers) {
    CMemberRecordList list;
    for (const char* n : {"101", "0102", "abc", "103"}) list.Add()->mailboxNumber = n;
    // Members are compared by numeric value: "0102" counts as 102 and stays, with its text
    // unchanged. "abc" is no number and 103 is not in the list, so both go, and the result is the
    // number removed.
    EXPECT_EQ(schema::RemoveMissingMembers(list, {101, 102}), 2);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(1)->mailboxNumber, "0102");
}
