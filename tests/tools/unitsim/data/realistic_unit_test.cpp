// The realistic unit: its tables decode with the table codec, and the
// simulator serves them over loopback the way the PC reads them.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "core/codec/cos.h"
#include "core/codec/grouplist.h"
#include "core/codec/servicegroup.h"
#include "core/foundation/bcd.h"
#include "core/protocol/commands.h"
#include "tests/core/codec/tables/mailbox_fixture.h"
#include "tests/core/codec/record_kinds.h"
#include "tests/core/codec/record_trees.h"
#include "tests/core/codec/tables/system_fixture.h"
#include "tests/tools/unitsim/fixture.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/handlers_backup.h"

namespace {

using unitsim::Bytes;
using unitsim::kNoKey;
namespace table = unitsim::table;

// Copies the administration table into a zeroed _ADMIEX on the heap, so image bytes past the end
// of a shorter table read as 0. The copy length is capped at the size of the image field. The
// layout number goes into the version field. Returns null when the unit holds no administration
// table, so callers assert the result before using it.
std::unique_ptr<_ADMIEX> AdmiOf(const unitsim::RealisticUnit& unit) {
    const Bytes* image = unit.find(table::kAdmin);
    if (!image) return nullptr;
    auto admi = std::make_unique<_ADMIEX>();
    std::memset(admi.get(), 0, sizeof *admi);
    std::memcpy(admi->image, image->data(), std::min(image->size(), sizeof admi->image));
    admi->version = static_cast<unsigned char>(unit.layout);
    return admi;
}

TEST(unitsim_data, TableSizesPerLayout) {
    // The sizes that differ between layouts. The sizes that stay the same for all three are
    // written as plain numbers in the list further down.
    struct Case {
        int layout;
        size_t admin, mailbox, mailboxGroups;
    } cases[] = {{10, 8192, 1536, 6722}, {11, 16784, 1536, 6722}, {20, 16784, 1704, 8742}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const unitsim::RealisticUnit unit = unitsim::BuildRealisticUnit(c.layout);
        EXPECT_EQ(unitsim::MailboxRecordSize(c.layout), c.mailbox);
        struct Size {
            // The mailbox table is the records laid end to end: for layout 20, 20 mailboxes of
            // 1704 bytes make 34080.
            uint32_t id;
            size_t bytes;
        } sizes[] = {{table::kAdmin, c.admin},         {table::kMailboxes, c.mailbox * unitsim::kRealisticMailboxCount},
                     {table::kClassesOfService, 4096}, {table::kMailboxGroups, c.mailboxGroups},
                     {table::kExtensionGroups, 8742},  {table::kCustomServices, 18800},
                     {table::kCallerIdRouting, 13602}, {table::kDidRouting, 13602},
                     {table::kPinRouting, 13602},      {table::kCallerNames, 12002},
                     {table::kTrunkGroups, 1280},      {table::kOutsideNumbers, 2048}};
        for (const Size& s : sizes) {
            const Bytes* t = unit.find(s.id);
            ASSERT_NE(t, nullptr) << "table " << s.id;
            EXPECT_EQ(t->size(), s.bytes) << "table " << s.id;
        }
        const Bytes* one = unit.find(table::kMailboxes, unitsim::MailboxKey("120"));
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->size(), c.mailbox);
        // The whole mailbox table ends with the same record.
        const Bytes* all = unit.find(table::kMailboxes);
        // 120 is the highest loaded number, so its record must be the last one. The start of the
        // comparison is one record length back from the end of the whole table.
        EXPECT_TRUE(std::equal(one->begin(), one->end(), all->end() - static_cast<long>(one->size())));
    }
    // A layout number that the builder does not know gives a unit without tables and a record size
    // of 0, not an exception or a neighbouring layout.
    EXPECT_TRUE(unitsim::BuildRealisticUnit(12).tables.empty());
    EXPECT_EQ(unitsim::MailboxRecordSize(12), 0u);
}

TEST(unitsim_data, AdministrationTableDecodesPerLayout) {
    for (int layout : {10, 11, 20}) {
        SCOPED_TRACE(layout);
        const unitsim::RealisticUnit unit = unitsim::BuildRealisticUnit(layout);
        auto admi = AdmiOf(unit);
        ASSERT_TRUE(admi);
        const unsigned char version = static_cast<unsigned char>(layout);
        // The model code is the first two bytes of the image, low byte first. It must match the
        // code given to BuildSystem below.
        EXPECT_EQ(GetLE16(admi->image), unitsim::kRealisticModelCode);

        CEncoderDecoder codec;
        // The trees have to exist before the decode, which fills them from the image. Their text
        // is therefore read only after the decode has returned 1.
        auto system = codec2test::BuildSystem(version, unitsim::kRealisticModelCode, false);
        ASSERT_EQ(codec.DecodeSystemParametersTree(admi.get(), system.get()), 1);
        // The VPS port extensions of the default values, in the port tree.
        const CParametersNode* port1 = system->trees[2].GetRootItem()->GetFirstChild();
        EXPECT_EQ(codec2test::TextOf(port1), "201");

        // The default values landed at the layout's offsets.
        const vpcodec::AdmiLayout at = vpcodec::AdmiLayoutFor(version);
        EXPECT_EQ(admi->image[at.pbx + 3], 3);      // maximum extension number length
        EXPECT_EQ(admi->image[at.pbx + 263], 5);    // waiting time for caller ID
        // The byte counts steps of 100 ms, so 20 stands for 2000 ms.
        EXPECT_EQ(admi->image[at.global + 4], 20);  // 2000 ms to wait for dial tone
        // Each of the 24 ports has a block of 28 bytes, and the checked byte is number 26 in its
        // block. For port 2 (n = 1) that is at.ports + 54.
        for (int n = 0; n < 24; ++n) EXPECT_EQ(admi->image[at.ports + 28 * n + 26], 12) << "port " << n + 1;

        // The console writes back what it decoded: encoding the decoded trees
        // gives the unit's bytes again.
        auto again = std::make_unique<_ADMIEX>(*admi);
        ASSERT_EQ(codec.EncodeSystemParametersTree(again.get(), system.get()), 1);
        // Gathers all differing bytes as offset:old>new, for instance " 97:3>4", so that one
        // failure shows the full extent of a mismatch and not just its first byte.
        std::string differ;
        for (size_t i = 0; i < sizeof again->image; ++i)
            if (again->image[i] != admi->image[i])
                differ += " " + std::to_string(i) + ":" + std::to_string(admi->image[i]) + ">" +
                          std::to_string(again->image[i]);
        EXPECT_EQ(differ, "");
    }
}

TEST(unitsim_data, ServiceGroupsAndAssignmentsDecode) {
    for (int layout : {10, 11, 20}) {
        SCOPED_TRACE(layout);
        const unitsim::RealisticUnit unit = unitsim::BuildRealisticUnit(layout);
        const Bytes& admin = *unit.find(table::kAdmin);
        // Offsets of the records with keys 3, 4 and 5 inside the administration table. They start
        // at 0, which also means "not found", because the table itself begins with the model code.
        size_t groups = 0, ports = 0, trunks = 0;
        for (const auto& k : unit.keyed) {
            if (k.key == 3) groups = k.offset;
            if (k.key == 4) ports = k.offset;
            if (k.key == 5) trunks = k.offset;
        }
        ASSERT_NE(groups, 0u);
        // The 1536 bytes of service groups must end before the port assignments begin. As groups
        // is not 0 here, this also fails when key 4 was not found.
        EXPECT_LE(groups + 1536, ports);
        EXPECT_LE(trunks + 64, admin.size());

        CEncoderDecoder codec;
        // One byte for each of the 24 ports and 64 trunks. The arrays are not initialised, so the
        // decodes below are asserted before any element is read.
        unsigned char portGroups[24], trunkGroups[64];
        const bool is20 = layout == 20;
        // Layout 20 has its own decoder for the assignments, while layouts 10 and 11 share the _V1
        // one. The trunk assignments below are split in the same way.
        ASSERT_EQ(is20 ? codec.DecodeSrvGroupNoForEachPort(admin.data() + ports, portGroups)
                       : codec.DecodeSrvGroupNoForEachPort_V1(admin.data() + ports, portGroups),
                  1);
        ASSERT_EQ(is20 ? codec.DecodeSrvGroupNoForEachTrunk(admin.data() + trunks, trunkGroups)
                       : codec.DecodeSrvGroupNoForEachTrunk_V1(admin.data() + trunks, trunkGroups),
                  1);
        EXPECT_EQ(portGroups[0], 0);
        EXPECT_EQ(trunkGroups[63], 0xFF);

        // Every group's record is in use: a known service mode and a time frame
        // the codec reads.
        const auto& at = vpcodec::ServiceGroupLayoutFor(static_cast<unsigned char>(layout));
        for (int g = 0; g < unitsim::kServiceGroups; ++g) {
            // Record g starts g strides after the first one. The field offsets inside it come from
            // the layout, so the same loop serves all three layouts.
            const unsigned char* r = admin.data() + groups + unitsim::kServiceGroupStride * static_cast<size_t>(g);
            EXPECT_EQ(r[at.mode], 0);
            // A new tree for each group, so that a value decoded for one group cannot hide a
            // failure in the next.
            CParametersTree frameTree;
            CParametersNode* frame = codec2test::AddNode(frameTree, nullptr);
            EXPECT_EQ(codec.DecodeTimeFrameDLB(frame, reinterpret_cast<const tmfrm_inf*>(r + at.timeFrame)), 1);
        }
    }
}

TEST(unitsim_data, ClassesOfServiceAndGroupsDecode) {
    using namespace codec2test;
    const unitsim::RealisticUnit unit = unitsim::BuildRealisticUnit(20);
    const Bytes& cos = *unit.find(table::kClassesOfService);

    // Indexes count from 0, so class 62 is index 61 and its 64-byte record starts at byte 3904.
    // The last two of the 64 classes have records too, but no name.
    struct Row {
        int index;
        std::string name;
    } rows[] = {{0, "Class of Service 1"}, {61, "Class of Service 62"}, {62, ""}, {63, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        CParametersTree tree;
        CParametersNode* top = AddNode(tree, nullptr);
        // The decoder expects a ready tree: one top node with the name followed by 13 numbers, and
        // a second top node with 20 options. The nodes are added without labels, so their order
        // and count must stay as they are.
        CParametersNode* name = AddNode(tree, top);
        for (int i = 1; i < 14; ++i) AddNumber(tree, top);
        CParametersNode* options = AddNode(tree, nullptr);
        for (int k = 0; k < 20; ++k) AddNode(tree, options);
        const auto* record = reinterpret_cast<const cls_srv_inf*>(cos.data() + 64 * row.index);
        ASSERT_EQ(vpcodec::DecodeClassOfService(record, &tree), 1);
        EXPECT_EQ(codec2test::TextOf(name), row.name);
    }

    // The two group tables share one decoder. The mailbox flag selects the layout, is passed on to
    // the decoder, and decides which field of a member is compared: the mailbox number or the
    // extension.
    struct GroupCase {
        uint32_t id;
        bool mailbox;
        const char* name;
        const char* first;
    } groupCases[] = {{table::kMailboxGroups, true, "Sales", "101"}, {table::kExtensionGroups, false, "Reception", "201"}};
    for (const GroupCase& c : groupCases) {
        SCOPED_TRACE(c.id);
        const vpcodec::GroupLayout gl = c.mailbox ? vpcodec::MailboxGroupLayout(20) : vpcodec::ExtensionGroupLayout();
        GroupList groups;
        ASSERT_EQ(vpcodec::DecodeGroupTable(unit.find(c.id)->data(), gl, groups, c.mailbox), 1);
        // Asserted, not just expected, because the lines below index into the list. The same holds
        // for the member count before GetAt(0).
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_STREQ(groups[0]->name, c.name);
        ASSERT_EQ(groups[0]->members.GetCount(), 5);
        const CMemberRecord* first = groups[0]->members.GetAt(0);
        EXPECT_EQ(c.mailbox ? first->mailboxNumber : first->extension, c.first);
    }
}

TEST(unitsim_data, RoutingAndTrunkGroupTablesDecode) {
    const std::vector<std::pair<int, std::string>> none = {{0, ""}, {0, ""}, {0, ""}, {0, ""}};
    for (int layout : {10, 20}) {
        SCOPED_TRACE(layout);
        const unitsim::RealisticUnit unit = unitsim::BuildRealisticUnit(layout);
        CEncoderDecoder codec;
        // Two caller-ID entries, one DID entry, one PIN entry; each table
        // decodes and encodes back to the same bytes.
        struct Kind {
            uint32_t id;
            size_t entries;
            bool callerId;
        };
        for (const Kind k : {Kind{table::kCallerIdRouting, 2, true}, Kind{table::kDidRouting, 1, false},
                             Kind{table::kPinRouting, 1, false}}) {
            // A copy, because the routing codecs take pointers to writable records while the
            // unit's table is const.
            Bytes bytes = *unit.find(k.id);
            CidDidPinList list;
            // The decoder calls this to get empty trees for the entries it reads. The caller-ID
            // flag is part of the entry's shape, so it has to match the table being decoded.
            auto makeTree = [&] {
                auto tree = std::make_unique<CParametersTree>();
                codec_test::BuildEntry(*tree, "", none, k.callerId);
                return tree;
            };
            // Starts as a copy of the table and is then encoded over, so a difference at the end
            // can only come from a byte the encoder wrote.
            Bytes again = bytes;
            // Each routing table has its own record type and its own pair of codec methods. The
            // list filled by the decode is the input of the encode, so the two must run in this
            // order.
            if (k.id == table::kCallerIdRouting) {
                ASSERT_EQ(
                    codec.DecodeCallerIDRoutingMode(reinterpret_cast<cid_rout_inf*>(bytes.data()), list, makeTree), 1);
                ASSERT_EQ(codec.EncodeCallerIDRoutingMode(reinterpret_cast<cid_rout_inf*>(again.data()), list), 1);
            } else if (k.id == table::kDidRouting) {
                ASSERT_EQ(codec.DecodeDIDRoutingMode(reinterpret_cast<did_rout_inf*>(bytes.data()), list, makeTree), 1);
                ASSERT_EQ(codec.EncodeDIDRoutingMode(reinterpret_cast<did_rout_inf*>(again.data()), list), 1);
            } else {
                ASSERT_EQ(codec.DecodePINRoutingMode(reinterpret_cast<pin_rout_inf*>(bytes.data()), list, makeTree), 1);
                ASSERT_EQ(codec.EncodePINRoutingMode(reinterpret_cast<pin_rout_inf*>(again.data()), list), 1);
            }
            EXPECT_EQ(list.size(), k.entries);
            EXPECT_EQ(again, bytes);
        }

        // The trunk groups decode and encode back to the same bytes.
        Bytes trunks = *unit.find(table::kTrunkGroups);
        auto trees = std::make_unique<_TrunkGroup[]>(kTrunkGroupCount);
        // Every trunk group needs its tree built before the decode, which receives the whole array
        // at once.
        for (int g = 0; g < kTrunkGroupCount; ++g) codec_test::BuildTrunkGroup(trees[g]);
        ASSERT_EQ(codec.DecodeTrunkGroups(reinterpret_cast<tgo_grp_tbl*>(trunks.data()), trees.get()), 1);
        Bytes again = trunks;
        ASSERT_EQ(codec.EncodeTrunkGroups(reinterpret_cast<tgo_grp_tbl*>(again.data()), trees.get()), 1);
        EXPECT_EQ(again, trunks);
    }
}

// Over loopback: the simulator serves the realistic unit as the PC reads it.
class unitsim_data_served : public unitsim_test::SimTest {
protected:
    // These tests run against a layout 20 unit, which is why they expect mailbox records of 1704
    // bytes and an administration table of 16784.
    unitsim_data_served() : SimTest(unitsim_test::testConfig(20)) {}
};

TEST_F(unitsim_data_served, MailboxReadByNumberDecodesToNumberAndName) {
    ASSERT_TRUE(unitsim::LoadRealisticUnit(sim));
    unitsim_test::RawClient c;
    connectAndLogin(c);

    // The first, a middle and the last of the loaded numbers 101 to 120.
    for (int number : {101, 110, 120}) {
        SCOPED_TRACE(number);
        const std::string text = std::to_string(number);
        // The key word exactly as the PC's read command carries it.
        const auto key = static_cast<uint32_t>(CVMCmdRead::DecodeBCD(text.c_str()));
        // The PC's own conversion and the simulator's key function must agree, or a mailbox that
        // exists would not be found by its number.
        EXPECT_EQ(key, unitsim::MailboxKey(text));
        auto record = readTable(c, {table::kMailboxes, key});
        ASSERT_TRUE(record);
        ASSERT_EQ(record->size(), 1704u);

        codec2test::MailboxFixture f;
        CEncoderDecoder codec;
        // The record is handed over together with its layout number, because the field offsets in
        // a mailbox record depend on the layout.
        ASSERT_EQ(codec.DecodeMailboxParameters(TMailboxRecord(record->data(), 20), f.box.get()), 1);
        const auto [first, last] = unitsim::RealisticMailboxName(number);
        EXPECT_EQ(codec2test::TextOf(f.number), text);
        // In the realistic unit a mailbox's extension is the same as its number.
        EXPECT_EQ(codec2test::TextOf(f.extension), text);
        EXPECT_EQ(codec2test::TextOf(f.firstName), first);
        EXPECT_EQ(codec2test::TextOf(f.lastName), last);
    }
    // A number the unit does not hold.
    auto missing = readTable(c, {table::kMailboxes, unitsim::MailboxKey("999")});
    EXPECT_FALSE(missing);
}

TEST_F(unitsim_data_served, KeyedAdministrationWriteLandsAtItsOffset) {
    ASSERT_TRUE(unitsim::LoadRealisticUnit(sim));
    unitsim_test::RawClient c;
    connectAndLogin(c);

    // The port assignments (key 4, 24 bytes): every port to service group 3.
    const Bytes ports(24, 2);
    // A write takes two steps. The command names table 0, key 4 and a length of 24, and the unit
    // answers 0x80000002 when it is ready for the data. The data then gets its own answer,
    // 0x80000000 on success.
    ASSERT_TRUE(c.sendCommand(0x04, {0, 4, 24}));
    auto r = c.receiveCommand();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->word(0), 0x80000002u);
    ASSERT_TRUE(c.sendData(ports));
    r = c.receiveCommand();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->word(0), 0x80000000u);

    auto admin = readTable(c, {0});
    ASSERT_TRUE(admin);
    ASSERT_EQ(admin->size(), 16784u);
    EXPECT_TRUE(std::equal(ports.begin(), ports.end(), admin->begin() + unitsim::kPortGroupsOffset20));
    // The bytes around it kept the realistic unit's values.
    const unitsim::RealisticUnit unit = unitsim::BuildRealisticUnit(20);
    const Bytes& built = *unit.find(table::kAdmin);
    // Together these two comparisons cover the bytes before the 24 written ones and the bytes
    // after them, up to the end of the table.
    EXPECT_TRUE(std::equal(built.begin(), built.begin() + unitsim::kPortGroupsOffset20, admin->begin()));
    EXPECT_TRUE(std::equal(built.begin() + unitsim::kPortGroupsOffset20 + 24, built.end(),
                           admin->begin() + unitsim::kPortGroupsOffset20 + 24));
}

TEST(unitsim_data, LoadRefusesAnUnknownLayoutAndKeepsTheUnit) {
    // The unit is set up for layout 20 and the load then asks for layout 12. The load must fail
    // before it changes anything: the administration table stays as it was and no mailbox table
    // appears.
    unitsim::Unit unit(unitsim_test::testConfig(20));
    const auto before = unit.table(table::kAdmin);
    EXPECT_FALSE(unitsim::LoadRealisticUnit(unit, 12));
    EXPECT_EQ(unit.table(table::kAdmin), before);
    EXPECT_FALSE(unit.table(table::kMailboxes));
}

}  // namespace

namespace {

// Sends a WRITE or WRITE_CHANGED and its block; returns the unit's last
// answer word and, for RETURN_NG, its error word.
std::pair<uint32_t, uint32_t> WriteBlock(unitsim_test::RawClient& c, uint32_t code, uint32_t id, uint32_t key,
                                         const Bytes& block) {
    // The third word announces the length of the whole block, not of the first packet.
    c.sendCommand(code, {id, key, static_cast<uint32_t>(block.size())});
    auto r = c.receiveCommand();
    // {0, 0} means that no answer came. It cannot be taken for success, whose first word is
    // 0x80000000.
    if (!r) return {0, 0};
    // Anything but "ready for data" ends the write before a data packet is sent, as when the unit
    // refuses the announced size.
    if (r->word(0) != 0x80000002u) return {r->word(0), r->word(1)};
    size_t off = 0;
    // The block goes out in packets of at most 508 bytes, and each is answered before the next is
    // sent. A 1704-byte record takes three packets of 508 and one of 180. The test at the end of
    // the loop means that an empty block still sends one empty packet.
    do {
        const size_t n = std::min<size_t>(508, block.size() - off);
        c.sendData(Bytes(block.begin() + static_cast<long>(off), block.begin() + static_cast<long>(off + n)));
        off += n;
        r = c.receiveCommand();
        if (!r) return {0, 0};
        // A refusal in the middle of the block stops the sending and hands back the unit's error
        // word.
        if (r->word(0) != 0x80000000u) return {r->word(0), r->word(1)};
    } while (off < block.size());
    return {r->word(0), 0};
}

// Makes a layout 20 record by taking mailbox 101 and replacing its number and first name. All
// other fields, the extension and last name among them, stay those of 101.
Bytes MailboxRecord(int number, const std::string& firstName) {
    const unitsim::RealisticUnit unit = unitsim::BuildRealisticUnit(20);
    Bytes r = *unit.find(table::kMailboxes, unitsim::MailboxKey("101"));
    const auto& at = vpcodec::MailboxLayoutFor(20);
    StringToBCD(r.data() + at.number, std::to_string(number).c_str(), at.numberWidth);
    StringToMB(r.data() + at.firstName, firstName.c_str(), 20);
    return r;
}

// The counterpart of MailboxRecord's name write: same offset, same width of 20, same layout 20. It
// cannot be used on records of another layout.
std::string FirstNameOf(const Bytes& record) {
    const auto& at = vpcodec::MailboxLayoutFor(20);
    return MBToString(record.data() + at.firstName, 20).str();
}

// The block of a delete write is just the mailbox number, here as three BCD bytes.
Bytes Bcd3(const char* number) {
    Bytes b(3);
    StringToBCD(b.data(), number, 3);
    return b;
}

}  // namespace

TEST_F(unitsim_data_served, MailboxWritesKeepTheOtherMailboxes) {
    ASSERT_TRUE(unitsim::LoadRealisticUnit(sim));
    unitsim_test::RawClient c;
    connectAndLogin(c);
    // The key word decides what a mailbox write means. With kAll the block is one record, which is
    // added or replaces the one with the same number. With kDelete the block is a number to
    // remove. WRITE_CHANGED puts the old number in the key and the new one in the record.
    constexpr uint32_t kWrite = 0x04, kWriteChanged = 0x39, kAll = 0xFFFFFFFF, kDelete = 0x0000FFFE;
    constexpr uint32_t kOk = 0x80000000u, kNg = 0x80000001u;
    // The old mailbox word of WRITE_CHANGED: the BCD bytes in reverse order.
    auto oldWord = [](const char* n) { return __builtin_bswap32(unitsim::MailboxKey(n)); };

    // The steps run in order on one unit, so each count builds on the step before: 20 loaded, 21
    // after the new mailbox, unchanged by a change or a renumbering, 20 after the delete. The two
    // refused writes must leave it at 20.
    struct Step {
        const char* what;
        uint32_t code, key;
        Bytes block;
        std::pair<uint32_t, uint32_t> answer;
        size_t count;         // mailboxes afterwards
        const char* present;  // a number now held, with its first name
        const char* firstName;
        const char* absent;  // a number no longer held
    } steps[] = {
        {"new mailbox", kWrite, kAll, MailboxRecord(130, "Zoe"), {kOk, 0}, 21, "130", "Zoe", nullptr},
        {"changed mailbox", kWrite, kAll, MailboxRecord(105, "Erik"), {kOk, 0}, 21, "105", "Erik", nullptr},
        {"renumbered", kWriteChanged, oldWord("110"), MailboxRecord(131, "Jonas"), {kOk, 0}, 21, "131", "Jonas", "110"},
        {"deleted", kWrite, kDelete, Bcd3("120"), {kOk, 0}, 20, "101", "Anna", "120"},
        {"unknown deleted",
         kWrite,
         kDelete,
         Bcd3("999"),
         {kNg, unitsim::kErrNoSuchMailbox},
         20,
         "119",
         "Tanja",
         nullptr},
        {"wrong size", kWrite, kAll, Bytes(1536, 0xFF), {kNg, unitsim::err::BadSize}, 20, "102", "Ben", nullptr},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        EXPECT_EQ(WriteBlock(c, st.code, table::kMailboxes, st.key, st.block), st.answer);
        auto all = readTable(c, {table::kMailboxes});
        ASSERT_TRUE(all);
        // For example, 21 mailboxes make a table of 35784 bytes.
        EXPECT_EQ(all->size(), st.count * 1704);
        auto one = readTable(c, {table::kMailboxes, unitsim::MailboxKey(st.present)});
        ASSERT_TRUE(one);
        EXPECT_EQ(FirstNameOf(*one), st.firstName);
        // The record read by its number must also appear byte for byte in the whole table, so the
        // two ways of reading a mailbox cannot drift apart.
        EXPECT_NE(std::search(all->begin(), all->end(), one->begin(), one->end()), all->end());
        if (st.absent) {
            EXPECT_FALSE(readTable(c, {table::kMailboxes, unitsim::MailboxKey(st.absent)}));
        }
    }
    // Writes of other tables still go to the generic handler.
    EXPECT_EQ(WriteBlock(c, kWrite, table::kCustomServices, kAll, Bytes(18800, 0x11)), std::make_pair(kOk, 0u));
    EXPECT_EQ(sim.table(table::kCustomServices), Bytes(18800, 0x11));
}

TEST_F(unitsim_data_served, FullUnitRefusesANewMailboxButTakesChanges) {
    // The last argument is the number of mailboxes the unit can hold. One more than are loaded
    // leaves exactly one free place.
    ASSERT_TRUE(unitsim::LoadRealisticUnit(sim, 20, unitsim::kRealisticMailboxCount + 1));
    unitsim_test::RawClient c;
    connectAndLogin(c);
    constexpr uint32_t kWrite = 0x04, kWriteChanged = 0x39, kAll = 0xFFFFFFFF;
    constexpr uint32_t kOk = 0x80000000u, kNg = 0x80000001u;
    const auto ok = std::make_pair(kOk, 0u);

    // Takes the last free place, so the next new number must be refused.
    EXPECT_EQ(WriteBlock(c, kWrite, table::kMailboxes, kAll, MailboxRecord(130, "Zoe")), ok);
    EXPECT_EQ(WriteBlock(c, kWrite, table::kMailboxes, kAll, MailboxRecord(131, "Max")),
              std::make_pair(kNg, unitsim::kErrMailboxFull));
    // 101 exists already, so its record is replaced and no place is needed. The renumbering of 102
    // to 132 that follows needs none either.
    EXPECT_EQ(WriteBlock(c, kWrite, table::kMailboxes, kAll, MailboxRecord(101, "Ada")), ok);
    EXPECT_EQ(WriteBlock(c, kWriteChanged, table::kMailboxes, __builtin_bswap32(unitsim::MailboxKey("102")),
                         MailboxRecord(132, "Ben")),
              ok);
    auto all = readTable(c, {table::kMailboxes});
    ASSERT_TRUE(all);
    // 21 records: the 20 loaded ones and 130. The refused 131 must have left nothing behind.
    EXPECT_EQ(all->size(), (unitsim::kRealisticMailboxCount + 1) * 1704u);
    EXPECT_FALSE(readTable(c, {table::kMailboxes, unitsim::MailboxKey("131")}));
}

namespace {

// The simulator program on a free port; stopped with SIGTERM.
class Program {
public:
    // Starts the program with its standard output connected to a pipe. If the pipe or the start
    // fails, m_pid stays or becomes -1; port() then returns 0 and the destructor has no process to
    // stop.
    explicit Program(std::vector<std::string> args) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child prints into the write end of the pipe and has no use for the read end, which
        // stays with this process.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // The program path is the child's argv[0]. Port 0 lets the system choose a free port, so
        // the real number has to be read back from the output.
        args.insert(args.begin(), {UNITSIM_PROGRAM_PATH, "--port", "0"});
        // The pointers refer to the strings inside args, so args must not change between here and
        // the spawn. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // After a failed spawn the content of m_pid is not specified, so it is set back to the "no
        // process" value that the other methods test.
        if (posix_spawn(&m_pid, UNITSIM_PROGRAM_PATH, &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The write end is closed in this process by now. Without that, a read in port() would
        // wait forever if the child ended without printing a line, because the pipe would never
        // report its end.
        m_out = fds[0];
    }
    ~Program() {
        // The guard matters: kill with a pid of -1 would signal every process this user may
        // signal. Waiting after the signal collects the child, so none outlives its test case.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        if (m_out >= 0) ::close(m_out);
    }
    // The port from the first line the program prints; 0 when it did not start.
    uint16_t port() {
        // Reads one byte at a time up to the newline, and blocks until the program prints. It
        // gives up after 200 characters or at the end of the output. The line is consumed, so call
        // this once per program.
        std::string line;
        char ch = 0;
        while (m_pid > 0 && line.size() < 200 && ::read(m_out, &ch, 1) == 1 && ch != '\n') line += ch;
        const std::string prefix = "unitsim listening on 127.0.0.1:";
        // The line must begin with the prefix; what follows is the port, so a line ending in
        // ":40123" gives 40123.
        if (line.rfind(prefix, 0) != 0) return 0;
        return static_cast<uint16_t>(std::atoi(line.c_str() + prefix.size()));
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

// The fixture's own simulator, running in this process, is the reference that the started program
// is compared with.
class unitsim_data_program : public unitsim_test::SimTest {};

}  // namespace

TEST_F(unitsim_data_program, StartsAsAFullUnitUnlessBlank) {
    struct Case {
        std::vector<std::string> args;
        bool realistic;
    } cases[] = {{{}, true}, {{"--blank"}, false}, {{"--layout", "20", "--blank"}, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.empty() ? std::string("default") : k.args.back());
        // Lives for one pass of the loop, so each case stops its program before the next one
        // starts.
        Program p(k.args);
        const uint16_t port = p.port();
        ASSERT_NE(port, 0);
        unitsim_test::RawClient c;
        ASSERT_TRUE(c.connect(port));
        // The login is done by hand because this client is connected to the started program's
        // port, not to the fixture's simulator. 24 is the announced length of the connect record.
        c.sendCommand(0x05, {24});
        ASSERT_EQ(c.receiveCommand()->word(0), 0x80000002u);
        c.sendData(unitsim_test::connectRecord(unitsim::kDefaultLoginCode, ""));
        ASSERT_EQ(c.receiveCommand()->word(0), 0x80000000u);

        auto admin = readTable(c, {table::kAdmin});
        ASSERT_TRUE(admin);
        // Read in all cases: a blank unit must have no mailbox 101, and the realistic one must
        // have it.
        auto mailbox = readTable(c, {table::kMailboxes, unitsim::MailboxKey("101")});
        if (k.realistic) {
            // The realistic unit with its two manager mailboxes, as loaded here.
            ASSERT_TRUE(unitsim::LoadRealisticUnit(sim, 10));
            ASSERT_TRUE(unitsim::GiveManagerMailboxes(sim, 10));
            unitsim_test::RawClient loaded;
            connectAndLogin(loaded);
            const auto wantAdmin = readTable(loaded, {table::kAdmin});
            const auto wantMailbox = readTable(loaded, {table::kMailboxes, unitsim::MailboxKey("101")});
            ASSERT_TRUE(wantAdmin && wantMailbox);
            EXPECT_EQ(*admin, *wantAdmin);
            ASSERT_TRUE(mailbox);
            EXPECT_EQ(*mailbox, *wantMailbox);
        } else {
            // Of the blank cases only the one that names a layout has more than one argument.
            // Without that option the program uses layout 10.
            const int layout = k.args.size() > 1 ? 20 : 10;
            EXPECT_EQ(*admin, unitsim::defaultAdminTable(layout));
            EXPECT_FALSE(mailbox);
        }
    }
}

// The manager mailboxes keep their classes of service (63 and 64, stored 62
// and 63) through every kind of mailbox write, in their own records and in
// the whole table the unit rebuilds at each write, where they are the first
// two records: the message manager's, then the system manager's.
TEST_F(unitsim_data_program, ManagerMailboxesKeepTheirClassesAndPlacesThroughMailboxWrites) {
    constexpr int kLayout = 10;
    ASSERT_TRUE(unitsim::LoadRealisticUnit(sim, kLayout));
    ASSERT_TRUE(unitsim::GiveManagerMailboxes(sim, kLayout));
    unitsim_test::RawClient c;
    connectAndLogin(c);
    const auto& at = vpcodec::MailboxLayoutFor(kLayout);
    const size_t size = unitsim::MailboxRecordSize(kLayout);
    // Gives an empty block when the unit has no such mailbox, which the size checks below then
    // catch.
    const auto record = [&](const char* number) {
        return readTable(c, {table::kMailboxes, unitsim::MailboxKey(number)}).value_or(Bytes{});
    };
    // The blocks to write are all made from mailbox 105 with a new first name. The number in the
    // block decides the effect: 105 replaces, while 130 and 100 add.
    Bytes changed = record("105");
    ASSERT_EQ(changed.size(), size);
    StringToMB(changed.data() + at.firstName, "Erik", 20);
    Bytes added = changed;
    StringToBCD(added.data() + at.number, "130", at.numberWidth);
    // 100 is lower than all loaded numbers, so it would come first if the whole table were simply
    // in order of number. The managers must still hold the first two places.
    Bytes low = changed;
    StringToBCD(low.data() + at.number, "100", at.numberWidth);
    struct Step {
        const char* what;
        uint32_t key;
        Bytes block;
        size_t count;  // mailboxes after the write
    } steps[] = {
        {"as loaded", 0, {}, 20},
        {"changed mailbox", 0xFFFFFFFF, changed, 20},
        {"new mailbox", 0xFFFFFFFF, added, 21},
        {"new mailbox below every number", 0xFFFFFFFF, low, 22},
        {"deleted mailbox", 0x0000FFFE, Bcd3("130"), 21},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        if (!st.block.empty())
            ASSERT_EQ(WriteBlock(c, 0x04, table::kMailboxes, st.key, st.block), std::make_pair(0x80000000u, 0u));
        const Bytes all = readTable(c, {table::kMailboxes}).value_or(Bytes{});
        ASSERT_EQ(all.size(), st.count * size);
        // Number, stored class of service and place in the whole table: 119 is the message
        // manager's mailbox and 120 the system manager's.
        for (const auto& [number, cos, place] : {std::tuple{"119", 62, 0}, std::tuple{"120", 63, 1}}) {
            SCOPED_TRACE(number);
            const Bytes own = record(number);
            ASSERT_EQ(own.size(), size);
            EXPECT_EQ(own[static_cast<size_t>(at.cos)], cos);
            unsigned char bcd[8] = {};
            StringToBCD(bcd, number, at.numberWidth);
            // Both stay -1 if the number is not in the table, and the checks below then fail. The
            // loop goes on after a match, so a second record with the same number further down
            // would also show, as a wrong place.
            int held = -1, heldAt = -1;
            for (size_t off = 0; off < all.size(); off += size)
                if (std::equal(bcd, bcd + at.numberWidth, all.begin() + static_cast<long>(off + at.number))) {
                    held = all[off + static_cast<size_t>(at.cos)];
                    heldAt = static_cast<int>(off / size);
                }
            EXPECT_EQ(held, cos) << "in the whole table";
            EXPECT_EQ(heldAt, place) << "record of the whole table";
        }
    }
}

namespace {

// A session driven by hand: the answers' codes, in order.
struct HandSession {
    explicit HandSession(unitsim::Unit& unit)
        : framer([this](unitsim::Packet&& p) { answers.push_back(p.code().value_or(0xFFFFFFFF)); }, {}),
          session(unit, 1, [this](unitsim::Bytes&& b) { framer.feed(b.data(), b.size()); }, {}) {}
    void send(const unitsim::Bytes& packet) { session.feed(packet.data(), packet.size()); }
    // The order of the members matters: they are constructed from top to bottom, and the session's
    // callback uses the framer, whose callback uses the answers. A packet without a code is
    // recorded as 0xFFFFFFFF.
    std::vector<uint32_t> answers;
    unitsim::Framer framer;
    unitsim::Session session;
};

// Deletes a mailbox as the console does; the unit's last answer.
uint32_t DeleteMailbox(unitsim::Unit& unit, const std::string& number) {
    HandSession h(unit);
    uint8_t bcd[2];
    StringToBCD(bcd, number.c_str(), 2);
    h.send(unitsim::commandPacket(unitsim::pa::Write, {unitsim::table::kMailboxes, 0x0000FFFE, 2}));
    h.send(unitsim::encodePacket(unitsim::kData, unitsim::Bytes(bcd, bcd + 2)));
    // The last answer is the one to the data packet, or to the command if the unit sent nothing
    // after it. 0xFFFFFFFF means no answer at all.
    return h.answers.empty() ? 0xFFFFFFFF : h.answers.back();
}

}  // namespace

// The system parameters item is the unit's administration tables: a restore
// of its image puts them back whole (the mailboxes the unit keeps follow),
// leaves the reports alone, and bytes that are no image change nothing.
TEST(unitsim_data, SystemParameterImageRestoresTheTablesAndTheMailboxes) {
    unitsim::Config config;
    // DeleteMailbox sends its write without logging in first.
    config.requireLogin = false;
    unitsim::Unit unit(config);
    ASSERT_TRUE(unitsim::LoadRealisticUnit(unit, 10));
    unit.setTable(22, unitsim::kNoKey, {1, 2, 3});
    const unitsim::Bytes image = unitsim::systemParameterImage(unit);

    // From here on the unit is moved away from the image in four ways: a deleted mailbox, a
    // changed administration byte, an extra keyed record, and a new table 22. The restore must
    // undo the first three and keep the last.
    ASSERT_EQ(DeleteMailbox(unit, "111"), unitsim::ap::ReturnOk);
    unitsim::Bytes admin = *unit.table(0);
    // Flipping all bits makes sure the byte differs, whatever its value was.
    admin[100] ^= 0xFF;
    unit.setTable(0, unitsim::kNoKey, admin);
    unit.setTable(0, 12, unitsim::Bytes(296, 0x11));
    unit.setTable(22, unitsim::kNoKey, {4, 5});
    // Without this check the restore below could pass on a unit that had never changed.
    ASSERT_NE(unitsim::systemParameterImage(unit), image);

    // One byte short of a real image, so the beginning is right and just the length gives it away.
    unitsim::Bytes shortImage(image.begin(), image.end() - 1);
    for (const unitsim::Bytes& bad : {unitsim::Bytes{1, 2, 3}, shortImage}) {
        const unitsim::Bytes before = unitsim::systemParameterImage(unit);
        EXPECT_FALSE(unitsim::restoreSystemParameterImage(unit, bad));
        EXPECT_EQ(unitsim::systemParameterImage(unit), before) << "nothing changed";
    }
    ASSERT_TRUE(unitsim::restoreSystemParameterImage(unit, image));
    EXPECT_EQ(unitsim::systemParameterImage(unit), image);
    EXPECT_FALSE(unit.table(0, 12)) << "a record written after the backup is gone";
    EXPECT_EQ(*unit.table(22), (unitsim::Bytes{4, 5})) << "the reports are no system parameters";
    // The unit's own list of mailboxes holds 111 again: it can be deleted once more.
    EXPECT_EQ(DeleteMailbox(unit, "111"), unitsim::ap::ReturnOk);
    // The second delete is refused because the first one really removed the mailbox.
    EXPECT_EQ(DeleteMailbox(unit, "111"), unitsim::ap::ReturnNg);
}

