// The sets moved to and from the unit's tables through the codec: group tables
// with their slots and deletion bookkeeping, trunk groups, system security.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <tuple>

#include "console/schema/hardware_trees.h"
#include "console/schema/schema_dump.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"
#include "core/codec/encoderdecoder.h"
#include "tests/console/schema/schema_env.h"

using namespace schematest;

namespace {

// The views and the entry size lookup both use this layout number, so the offsets the tests
// compute match the ones the codec writes to.
constexpr unsigned char kLayout10 = 10;

// Bytes of a mailbox group table: a two-byte count, then fixed-size entries addressed by slot. It
// starts out empty, with 0xFF in the first byte of an entry marking a free slot.
struct MailboxTable {
    mbx_grp_lst_inf_v1_1 bytes;
    MailboxTable() {
        std::memset(bytes.data, 0xFF, sizeof bytes.data);
        // Without this the count would read as 65535 after the 0xFF fill.
        bytes.data[0] = bytes.data[1] = 0;
    }
    // The view refers to this object's bytes, so the object has to outlive it; Entry() and Count()
    // then read what the codec wrote through the view.
    TMailboxGroupTable View() { return TMailboxGroupTable(&bytes, kLayout10); }
    // Slot 3 starts at 2 + 3 x the entry size of the layout. The slot is not range checked.
    unsigned char* Entry(int slot) { return bytes.data + 2 + slot * vpcodec::MailboxGroupLayout(kLayout10).size; }
    // The low byte comes first: bytes 2, 0 give 2 and bytes 0, 1 give 256.
    int Count() const { return bytes.data[0] | bytes.data[1] << 8; }
};

// Builds a group ready to be placed: value1 holds its table slot and value2 its change mark.
// Members get a mailbox number but no slot of their own; their place in the list decides the
// member slot when the group is encoded.
std::unique_ptr<CSystemGroup> Group(const char* number, const char* name, int slot,
                                    std::initializer_list<const char*> mailboxes) {
    auto g = std::make_unique<CSystemGroup>();
    SetGroupNumber(*g, number);
    SetGroupName(*g, name);
    g->value1 = slot;
    // Marked as changed, so that the zero seen after encoding proves the encoder cleared the mark.
    g->value2 = 1;
    for (const char* m : mailboxes) g->members.Add()->mailboxNumber = m;
    return g;
}

}  // namespace

// Follows two groups through encode, decode, an edit, a second encode into the same table and a
// last decode. The slots 3 and 17 leave gaps on purpose: a codec that packed the groups together
// would fail here.
TEST(schemaSetCodec, MailboxGroupsKeepTheirSlots) {
    CEncoderDecoder codec;
    CSystemParameters source;
    source.AddMailboxGroup(Group("501", "Sales", 3, {"101", "102"}));
    source.AddMailboxGroup(Group("502", "Support", 17, {"103", "104", "105"}));
    MailboxTable table;
    std::vector<int32_t> cleared;
    ASSERT_EQ(source.EncodeMailboxGroups(codec, table.View(), cleared), 1);
    EXPECT_TRUE(cleared.empty());
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(source.GetMailboxGroup(0)->value2, 0);  // encoded: change mark cleared
    EXPECT_EQ(table.Entry(0)[0], 0xFF);               // untouched slot

    CSystemParameters decoded;
    ASSERT_EQ(decoded.DecodeMailboxGroups(codec, table.View()), 1);
    ASSERT_EQ(decoded.GetMailboxGroupCount(), 2);
    // Decoded groups are listed by rising slot, so the list index (0, 1) and the slot (3, 17) are
    // different things.
    EXPECT_EQ(decoded.GetMailboxGroup(0)->value1, 3);
    EXPECT_EQ(decoded.GetMailboxGroup(1)->value1, 17);
    EXPECT_STREQ(decoded.GetMailboxGroup(1)->name, "Support");
    EXPECT_STREQ(decoded.GetMailboxGroup(1)->number, "502");
    ASSERT_EQ(decoded.GetMailboxGroup(1)->members.GetCount(), 3);
    EXPECT_EQ(decoded.GetMailboxGroup(1)->members.GetAt(2)->mailboxNumber, "105");
    EXPECT_EQ(decoded.GetMailboxGroup(1)->members.GetAt(2)->slot, 2);

    // Remove member slot 1 of the group in slot 17 and delete the group in slot 3.
    CSystemGroup* support = decoded.GetMailboxGroup(1);
    // The records are copied into a separate list first, because assigning to the group's members
    // replaces the list they come from.
    CMemberRecordList kept;
    *kept.Add() = *support->members.GetAt(0);
    *kept.Add() = *support->members.GetAt(2);
    support->members = kept;
    // The removal is recorded by group slot and member slot, not by list index, so it still fits
    // after the next line deletes index 0 and moves this group from index 1 to 0.
    decoded.RecordRemovedMailboxGroupMember(17, 1);
    ASSERT_TRUE(decoded.DeleteMailboxGroup(0));
    // Emptied so that the comparison below sees only what this encode reports.
    cleared.clear();
    ASSERT_EQ(decoded.EncodeMailboxGroups(codec, table.View(), cleared), 1);
    // Only the deleted group's slot is reported; losing a member does not put slot 17 on the list.
    EXPECT_EQ(cleared, std::vector<int32_t>{3});
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(table.Entry(3)[0], 0xFF);
    // A successful encode uses up the bookkeeping, so a further encode has no old deletions to
    // apply again.
    EXPECT_TRUE(decoded.DeletedMailboxGroups().empty());
    EXPECT_TRUE(decoded.RemovedMailboxGroupMembers(17).empty());

    CSystemParameters again;
    ASSERT_EQ(again.DecodeMailboxGroups(codec, table.View()), 1);
    ASSERT_EQ(again.GetMailboxGroupCount(), 1);
    const CSystemGroup* g = again.GetMailboxGroup(0);
    EXPECT_EQ(g->value1, 17);
    ASSERT_EQ(g->members.GetCount(), 2);  // written again into member slots 0 and 1
    EXPECT_EQ(g->members.GetAt(0)->mailboxNumber, "103");
    EXPECT_EQ(g->members.GetAt(1)->mailboxNumber, "105");
    // Mailbox 105 had member slot 2 before the edit. Member slots close up on encoding, while
    // group slots stay where they are.
    EXPECT_EQ(g->members.GetAt(1)->slot, 1);
}

// Two failures that return 0: a table whose count disagrees with its entries, and a group that has
// no slot to go to.
TEST(schemaSetCodec, GroupTablesThatDoNotAddUp) {
    CEncoderDecoder codec;
    CSystemParameters set;
    MailboxTable table;
    std::vector<int32_t> cleared;
    set.AddMailboxGroup(Group("501", "Sales", 4, {"101"}));
    ASSERT_EQ(set.EncodeMailboxGroups(codec, table.View(), cleared), 1);
    // Changing the low byte is enough, since the high byte is 0 and the count then reads 2.
    table.bytes.data[0] = 2;  // claims two groups, holds one
    CSystemParameters decoded;
    // A result of 0 does not mean an empty set: the caller still has the groups that were read
    // before the mismatch showed.
    EXPECT_EQ(decoded.DecodeMailboxGroups(codec, table.View()), 0);
    EXPECT_EQ(decoded.GetMailboxGroupCount(), 1);  // the group found stays

    // A group without a slot cannot be placed.
    CSystemParameters unplaced;
    unplaced.AddMailboxGroup(Group("503", "New", -1, {}));
    EXPECT_EQ(unplaced.EncodeMailboxGroups(codec, table.View(), cleared), 0);
}

// The same round trip for extension groups, whose members are identified by extension instead of
// mailbox number.
TEST(schemaSetCodec, ExtensionGroupsRoundTrip) {
    CEncoderDecoder codec;
    CSystemParameters source;
    auto g = std::make_unique<CSystemGroup>();
    SetGroupNumber(*g, "6001");
    SetGroupName(*g, "Desk");
    g->value1 = 19;
    g->members.Add()->extension = "2001";
    source.AddExtensionGroup(std::move(g));
    auto table = std::make_unique<ext_grp_lst_inf>();
    // The first two bytes are left at 0xFF as well, unlike in MailboxTable, so the encoder has to
    // produce a readable table without a zeroed start.
    std::memset(table->data, 0xFF, sizeof table->data);
    std::vector<int32_t> cleared;
    ASSERT_EQ(source.EncodeExtensionGroups(codec, table.get(), cleared), 1);
    CSystemParameters decoded;
    ASSERT_EQ(decoded.DecodeExtensionGroups(codec, table.get()), 1);
    ASSERT_EQ(decoded.GetExtensionGroupCount(), 1);
    EXPECT_EQ(decoded.GetExtensionGroup(0)->value1, 19);
    EXPECT_EQ(decoded.GetExtensionGroup(0)->members.GetAt(0)->extension, "2001");
    EXPECT_EQ(decoded.IsExtensionGroupMember("2001"), 1);
}

// Trunk groups are a fixed row of trees picked by index, so there are no slots to assign and no
// list of cleared ones. The key path starts with IDTrunkGroup1 in each tree used here, whatever
// its index.
TEST(schemaSetCodec, TrunkGroupsRoundTrip) {
    CEncoderDecoder codec;
    CSystemParameters source;
    source.GetTrunkGroupTree(5).GetParameterDescriptorByID("IDTrunkGroup1|IDToOutLineAccSeqCID")->SetValue("0T");
    source.GetTrunkGroupTree(63).GetParameterDescriptorByID("IDTrunkGroup1|IDUseCIDModifTblNo")->SetValue(3);
    tgo_grp_tbl table{};
    ASSERT_EQ(source.EncodeTrunkGroups(codec, &table), 1);
    CSystemParameters decoded;
    ASSERT_EQ(decoded.DecodeTrunkGroups(codec, &table), 1);
    EXPECT_EQ(ValueAt(decoded.GetTrunkGroupTree(5), "IDTrunkGroup1|IDToOutLineAccSeqCID"), "0T");
    EXPECT_EQ(ValueAt(decoded.GetTrunkGroupTree(63), "IDTrunkGroup1|IDUseCIDModifTblNo"), "3");
    // Group 0 was not touched, so this checks that an unedited group comes through the table with
    // its default.
    EXPECT_EQ(ValueAt(decoded.GetTrunkGroupTree(0), "IDTrunkGroup1|IDToOutLineAccSeqCID"), "9T");
}

// Carries three passwords and a number through the administration table. Passwords are set and
// read with the schema helpers instead of SetValue and ValueAt, and each differs from the others
// so that swapped fields would show.
TEST(schemaSetCodec, SystemSecurityRoundTrip) {
    CEncoderDecoder codec;
    CSystemSecurity source;
    CParametersTree& tree = source.GetTree();
    ASSERT_TRUE(schema::SetNodePassword(NodeAt(tree, "IDAdmin|IDAdministratorPassword"), "admin1"));
    ASSERT_TRUE(schema::SetNodePassword(NodeAt(tree, "IDAdmin|IDSystemManagerPassword"), "1234"));
    ASSERT_TRUE(schema::SetNodePassword(NodeAt(tree, "IDAdmin|IDMessageManagerPassword"), "5678"));
    tree.GetParameterDescriptorByID("IDSubscriber|IDSubscriberMinPassLen")->SetValue(6);
    auto admi = std::make_unique<_ADMIEX>();
    std::memset(admi.get(), 0, sizeof(_ADMIEX));
    // Has to follow the memset, which zeroes the whole structure including the version.
    admi->version = 10;
    ASSERT_EQ(source.Encode(codec, admi.get()), 1);

    CSystemSecurity decoded;
    decoded.Clear();
    ASSERT_EQ(decoded.Decode(codec, admi.get()), 1);  // starts from the default tree again
    // The count shows that decoding rebuilt the full tree after Clear() and did not add a second
    // copy of any node.
    EXPECT_EQ(decoded.GetTree().GetItemCount(), 15);
    EXPECT_EQ(schema::GetNodePassword(NodeAt(decoded.GetTree(), "IDAdmin|IDAdministratorPassword")), "admin1");
    EXPECT_EQ(schema::GetNodePassword(NodeAt(decoded.GetTree(), "IDAdmin|IDSystemManagerPassword")), "1234");
    EXPECT_EQ(schema::GetNodePassword(NodeAt(decoded.GetTree(), "IDAdmin|IDMessageManagerPassword")), "5678");
    EXPECT_EQ(ValueAt(decoded.GetTree(), "IDSubscriber|IDSubscriberMinPassLen"), "6");
    EXPECT_EQ(decoded.Decode(codec, nullptr), 0);
}

// Checks the hardware tree in two ways: one port against exact bytes, then the whole tree by
// encoding and decoding it.
TEST(schemaSetCodec, HardwareTreeMatchesTheRecordLayout) {
    CEncoderDecoder codec;
    CHardwareSettingsTree tree;
    // A fresh port subtree encodes to the unit's default port record.
    port_inf record{};
    // The node belongs to the tree, so the codec gets both, and the pointer is good only while the
    // tree lives.
    CParametersNode* port1 = NodeAt(tree, "IDEditAllPorts|IDPortParams_1");
    ASSERT_EQ(codec.EncodePortParameters(&record, &tree, port1), 1);
    const std::vector<uint8_t> expected = {0x01, 0x05, 0x0A, 0x12, 0x3C, 0x46, 0x00, 0x00, 0x0F, 0x00,
                                           0x32, 0x00, 0x03, 0x10, 0x00, 0x01, 0x05, 0x14, 0x12, 0x01,
                                           0x10, 0x1B, 0x02, 0x01, 0x02, 0x01, 0x0A, 0x14};
    // Comparing vectors checks the length too: the record has to be exactly 28 bytes long.
    EXPECT_EQ(std::vector<uint8_t>(record.data, record.data + sizeof record.data), expected);

    // The whole tree through the administration table and back.
    tree.GetParameterDescriptorByID("IDEditAllPorts|IDPortParams_24|IDPortGainForInputSignal")->SetValue(2);
    tree.GetParameterDescriptorByID("IDGlobalParams|IDGlbParamOffhookDelay")->SetValue(700);
    auto admi = std::make_unique<_ADMIEX>();
    std::memset(admi.get(), 0, sizeof(_ADMIEX));
    admi->version = 10;
    ASSERT_EQ(codec.EncodeHardwareSettings(admi.get(), &tree), 1);
    CHardwareSettingsTree decoded;
    ASSERT_EQ(codec.DecodeHardwareSettings(admi.get(), &decoded), 1);
    EXPECT_EQ(ValueAt(decoded, "IDEditAllPorts|IDPortParams_24|IDPortGainForInputSignal"), "2");
    EXPECT_EQ(ValueAt(decoded, "IDGlobalParams|IDGlbParamOffhookDelay"), "700");
    // Comparing the dumps covers the settings that were not edited, so a field lost or shifted by
    // the codec shows up even though only two values are checked by name.
    EXPECT_EQ(schema::DumpTree(decoded), schema::DumpTree(tree));
}

// Caller names keep their slots as groups do, but here the raw bytes are checked as well, which
// pins down the entry format and not just the agreement of encoder and decoder.
TEST(schemaSetCodec, CallerNamesKeepTheirSlots) {
    CEncoderDecoder codec;
    CSystemParameters source;
    // The order of this list is also the order of slots, so index 0 is slot 7 and index 1 is slot
    // 150 after decoding.
    for (auto [number, name, slot] : {std::tuple{"0123", "Head office", 7}, std::tuple{"0456", "Branch", 150}}) {
        auto item = std::make_unique<_SysCallerNameAnnouncement>();
        std::strcpy(item->number, number);
        std::strcpy(item->name, name);
        item->slot = slot;
        source.AddCallerName(std::move(item));
    }
    auto table = std::make_unique<sys_cid_name_inf>();
    std::memset(table->data, 0xFF, sizeof table->data);
    std::vector<int32_t> cleared;
    ASSERT_EQ(source.EncodeCallerNameAnnouncements(codec, table.get(), cleared), 1);

    // Slot n's entry starts at 2 + 60 x n of the unit's 12002-byte table.
    EXPECT_EQ(table->data[2 + 60 * 7], 0x01);
    // Digits are packed two to a byte with the first in the high half: "0123" becomes 0x01, 0x23.
    EXPECT_EQ(table->data[2 + 60 * 7 + 1], 0x23);
    // The name starts 10 bytes into the entry, so for slot 150 it is at 2 + 9000 + 10 = 9012.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(table->data + 2 + 60 * 150 + 10), 6), "Branch");

    CSystemParameters decoded;
    ASSERT_EQ(decoded.DecodeCallerNameAnnouncements(codec, table.get()), 1);
    ASSERT_EQ(decoded.GetCallerNameCount(), 2);
    EXPECT_EQ(decoded.GetCallerName(1)->slot, 150);
    EXPECT_STREQ(decoded.GetCallerName(1)->name, "Branch");
    // The result is the position in the list, so 0 means found as the first entry; it is neither a
    // failure nor the slot, which is 7.
    EXPECT_EQ(decoded.FindCallerNameAnnouncement("0123"), 0);

    ASSERT_TRUE(decoded.DeleteCallerName(0));
    ASSERT_EQ(decoded.EncodeCallerNameAnnouncements(codec, table.get(), cleared), 1);
    EXPECT_EQ(cleared, std::vector<int32_t>{7});
    // The freed entry goes back to 0xFF, which is why the decode below finds only slot 150.
    EXPECT_EQ(table->data[2 + 60 * 7], 0xFF);
    CSystemParameters again;
    ASSERT_EQ(again.DecodeCallerNameAnnouncements(codec, table.get()), 1);
    ASSERT_EQ(again.GetCallerNameCount(), 1);
    EXPECT_EQ(again.GetCallerName(0)->slot, 150);
}

// A deletion recorded for a slot that a kept entry still holds (a deletion
// taken back) writes the entry again, and only slots the write leaves empty
// are reported cleared: their recorded prompts are the ones to go.
TEST(schemaSetCodec, ASlotTheDeletedEntryFillsAgainIsNotReportedCleared) {
    // The operations that differ between the three kinds of table, so that one scenario can run on
    // all of them. Tables are passed as plain bytes, and size says how many the kind needs.
    struct Kind {
        const char* name;
        std::function<void(CSystemParameters&, int slot)> add;
        std::function<void(CSystemParameters&, int slot, const std::string& number)> recordDeleted;
        std::function<std::string(int slot)> numberAt;  // the number add() gives the entry of a slot
        std::function<int(CSystemParameters&, std::vector<uint8_t>&, std::vector<int32_t>&)> encode;
        // Decodes the table into a fresh set and returns the slots found, so the check does not
        // depend on the set that was encoded.
        std::function<std::vector<int>(std::vector<uint8_t>&)> slotsRead;
        size_t size;
    };
    CEncoderDecoder codec;
    // Takes the getter as a parameter because mailbox and extension groups are reached through
    // different methods, though both keep the slot in value1.
    auto groupSlots = [](int count, auto group) {
        std::vector<int> slots;
        for (int i = 0; i < count; ++i) slots.push_back(group(i)->value1);
        return slots;
    };
    // Several of these lambdas hold references to codec and groupSlots, so both have to be
    // declared before this list and outlive it.
    const std::vector<Kind> kinds = {
        {"mailbox groups",
         [](CSystemParameters& s, int slot) { s.AddMailboxGroup(Group("50", "G", slot, {"101"})); },
         [](CSystemParameters& s, int slot, const std::string& n) { s.RecordDeletedMailboxGroup(slot, n); },
         [](int) { return std::string("50"); },
         [&](CSystemParameters& s, std::vector<uint8_t>& t, std::vector<int32_t>& c) {
             return s.EncodeMailboxGroups(codec, TMailboxGroupTable(t.data(), kLayout10), c);
         },
         [&](std::vector<uint8_t>& t) {
             CSystemParameters d;
             // EXPECT is needed here: a failing ASSERT returns without a value, which does not
             // compile in a lambda that returns a vector.
             EXPECT_EQ(d.DecodeMailboxGroups(codec, TMailboxGroupTable(t.data(), kLayout10)), 1);
             return groupSlots(d.GetMailboxGroupCount(), [&](int i) { return d.GetMailboxGroup(i); });
         },
         sizeof(mbx_grp_lst_inf_v1_1::data)},
        {"extension groups",
         [](CSystemParameters& s, int slot) { s.AddExtensionGroup(Group("60", "E", slot, {})); },
         [](CSystemParameters& s, int slot, const std::string& n) { s.RecordDeletedExtensionGroup(slot, n); },
         [](int) { return std::string("60"); },
         [&](CSystemParameters& s, std::vector<uint8_t>& t, std::vector<int32_t>& c) {
             return s.EncodeExtensionGroups(codec, reinterpret_cast<ext_grp_lst_inf*>(t.data()), c);
         },
         [&](std::vector<uint8_t>& t) {
             CSystemParameters d;
             EXPECT_EQ(d.DecodeExtensionGroups(codec, reinterpret_cast<ext_grp_lst_inf*>(t.data())), 1);
             return groupSlots(d.GetExtensionGroupCount(), [&](int i) { return d.GetExtensionGroup(i); });
         },
         sizeof(ext_grp_lst_inf::data)},
        {"caller names",
         [](CSystemParameters& s, int slot) {
             auto item = std::make_unique<_SysCallerNameAnnouncement>();
             // The number depends on the slot, "013" for slot 3, and must match what numberAt
             // returns below, or the deletion taken back would look like that of another entry.
             std::snprintf(item->number, sizeof item->number, "01%d", slot);
             std::strcpy(item->name, "N");
             item->slot = slot;
             s.AddCallerName(std::move(item));
         },
         [](CSystemParameters& s, int slot, const std::string& n) { s.RecordDeletedCallerName(slot, n); },
         [](int slot) { return "01" + std::to_string(slot); },
         [&](CSystemParameters& s, std::vector<uint8_t>& t, std::vector<int32_t>& c) {
             return s.EncodeCallerNameAnnouncements(codec, reinterpret_cast<sys_cid_name_inf*>(t.data()), c);
         },
         [&](std::vector<uint8_t>& t) {
             CSystemParameters d;
             EXPECT_EQ(d.DecodeCallerNameAnnouncements(codec, reinterpret_cast<sys_cid_name_inf*>(t.data())), 1);
             std::vector<int> slots;
             for (int i = 0; i < d.GetCallerNameCount(); ++i) slots.push_back(d.GetCallerName(i)->slot);
             return slots;
         },
         sizeof(sys_cid_name_inf::data)},
    };
    for (const Kind& k : kinds) {
        // Adds the kind's name to failure messages, which would otherwise point to the same line
        // for all three.
        SCOPED_TRACE(k.name);
        std::vector<uint8_t> table(k.size, 0xFF);
        table[0] = table[1] = 0;
        CSystemParameters set;
        k.add(set, 3);
        k.add(set, 9);
        std::vector<int32_t> cleared;
        // The first encode fills slots 3 and 9, so the second one works on a table that already
        // holds the entries.
        ASSERT_EQ(k.encode(set, table, cleared), 1);
        // Slot 3's deletion was taken back: the deleted entry holds it still.
        // Slot 5 held an entry deleted for good; slot 9 is held by another
        // entry than the one deleted there, which takes no label of it.
        k.recordDeleted(set, 3, k.numberAt(3));
        k.recordDeleted(set, 5, "77");
        k.recordDeleted(set, 9, "78");
        cleared.clear();
        ASSERT_EQ(k.encode(set, table, cleared), 1);
        // Slot 3 is left out because its holder has the recorded number. Slot 5 is empty. Slot 9
        // is reported although it is still in use, because the recorded "78" is not its holder's
        // number ("50", "60" or "019").
        EXPECT_EQ(cleared, (std::vector<int32_t>{5, 9}));
        // Being reported does not remove an entry: slot 9 is still in the table.
        EXPECT_EQ(k.slotsRead(table), (std::vector<int>{3, 9}));
    }
}

// The choices in the language lists come from the unit's guidance table: the primary list gets one
// entry for each language in use, the others one more for no language.
TEST(schemaSetCodec, LanguageListsFollowTheUnitsLanguages) {
    CEncoderDecoder codec;
    guidance_inf guidance;
    std::memset(guidance.data, 0xFF, sizeof guidance.data);
    // Language entries are 40 bytes apart, starting at offset 32. Entries that keep the 0xFF of
    // the fill count as unused.
    guidance.data[32] = 0;       // language entry 1 in use
    guidance.data[32 + 40] = 1;  // language entry 2 in use
    CSystemParameters set;
    ASSERT_EQ(set.SetupLanguageNodes(codec, &guidance), 1);
    CParameterDescriptor* primary = set.GetMainTree().GetParameterDescriptorByID("IDPromptSetting|IDPrimaryLang");
    EXPECT_EQ(primary->GetEnumCount(), 2);
    const char* languages[] = {"IDPromptSetting|IDLang1|IDLanguage1", "IDPromptSetting|IDLang3|IDLanguage3",
                               "IDPromptSetting|IDLang5|IDLanguage5"};
    for (const char* path : languages) {
        CParameterDescriptor* d = set.GetMainTree().GetParameterDescriptorByID(path);
        // Two languages in use plus the "no language" choice make three.
        ASSERT_EQ(d->GetEnumCount(), 3) << path;
        EXPECT_EQ(d->GetEnumAsStringAt(0).str(), EnumText(149)) << path;  // no language first
    }
    EXPECT_EQ(set.SetupLanguageNodes(codec, nullptr), 0);
}

// A set built or reset without a document takes the languages of the active
// document's unit, when the document layer names one.
TEST(schemaSetCodec, ABuiltOrResetMainTreeOffersTheActiveUnitsLanguages) {
    CEncoderDecoder codec;
    guidance_inf guidance;
    std::memset(guidance.data, 0xFF, sizeof guidance.data);
    // Entry 4 is at 32 + 120 = 152. One language in use gives counts of 1 and 2 below, which
    // differ from those of the test above.
    guidance.data[32 + 40 * 3] = 2;  // language entry 4 alone in use
    const char* const primaryPath = "IDPromptSetting|IDPrimaryLang";
    const char* const lastPath = "IDPromptSetting|IDLang5|IDLanguage5";
    // Measured before the source is installed below, since a set built afterwards would ask it and
    // lose the placeholders.
    const int placeholders = CSystemParameters().GetMainTree().GetParameterDescriptorByID(primaryPath)->GetEnumCount();

    int asked = 0;
    bool documentThere = true;
    // The source is handed a setup callback and runs it with the unit's data; returning 0 says
    // that there is no document. The counter shows when a set asks.
    schema::SetActiveLanguageSource([&](const schema::LanguageSetup& setup) {
        ++asked;
        return documentThere ? setup(codec, &guidance) : 0;
    });
    // Removes the source when the test ends, even if it ends early. The lambda refers to local
    // variables, so a set built later in another test would otherwise call it with dangling
    // references.
    struct SourceReset {
        ~SourceReset() { schema::SetActiveLanguageSource({}); }
    } reset;

    CSystemParameters built;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(built.GetMainTree().GetParameterDescriptorByID(primaryPath)->GetEnumCount(), 1);
    EXPECT_EQ(built.GetMainTree().GetParameterDescriptorByID(lastPath)->GetEnumCount(), 2);  // with "none"

    // Reset: the other bits leave the main tree alone; bit 8 rebuilds it
    // with the unit's languages again.
    built.GetMainTree().GetParameterDescriptorByID(primaryPath)->ClearEnum();
    // The list emptied just above serves as a marker: it stays at 0 only if this call does not
    // rebuild the main tree.
    built.Clear(CSystemParameters::kMailboxGroups | CSystemParameters::kCallerNames);
    EXPECT_EQ(built.GetMainTree().GetParameterDescriptorByID(primaryPath)->GetEnumCount(), 0);
    built.Clear(CSystemParameters::kTrees);
    // One request from the constructor and one from this reset; the partial Clear() before it
    // asked for nothing.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(built.GetMainTree().GetParameterDescriptorByID(primaryPath)->GetEnumCount(), 1);

    // No document to ask: the placeholder entries stay.
    documentThere = false;
    CSystemParameters alone;
    EXPECT_EQ(alone.GetMainTree().GetParameterDescriptorByID(primaryPath)->GetEnumCount(), placeholders);
}

// A number lengthened to the unit's new mailbox length: zeros appended, the
// first manager's number becomes nines and an eight, the second's all nines.
TEST(schemaSetCodec, NumbersLengthenToTheNewMailboxLength) {
    struct Case {
        const char* number;
        int length;
        const char* expected;
        bool changed;
    };
    // Covers each way the length can compare: shorter numbers grow, while longer, equal and empty
    // ones stay as they are and report false. "123" to 5 digits gains two zeros at the end, but
    // "98" to 4 gains two nines in front, giving "9998".
    const Case cases[] = {
        {"123", 5, "12300", true}, {"98", 4, "9998", true},     {"99", 4, "9999", true},
        {"12345", 4, "12345", false}, {"1234", 4, "1234", false}, {"", 4, "", false},
    };
    for (const Case& c : cases) {
        std::string number = c.number;
        // The string is changed in place and the result says whether it changed, so both are
        // checked.
        EXPECT_EQ(schema::ExtendNumberDigits(number, c.length, "98", "99"), c.changed) << c.number;
        EXPECT_EQ(number, c.expected) << c.number;
    }
    std::string plain = "98";
    EXPECT_TRUE(schema::ExtendNumberDigits(plain, 4));
    EXPECT_EQ(plain, "9800") << "without the manager numbers 98 is a number like any other";
}
