// Caller-ID, DID and PIN routing: the simulated unit's tables decoded and
// encoded back unchanged, slots kept and compacted, streams, deleted
// mailboxes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/tables/call_routing.h"
#include "console/schema/node_table.h"
#include "core/codec/encoderdecoder.h"
#include "tests/console/editors/support/editors_env.h"

using editorstest::UnitHost;
using namespace schema;

namespace {

// A routing-entry tree: number, description, four transfer groups of the
// options none, custom service menu, extension and mailbox.
void BuildRouteTemplate(CParametersTree& tree) {
    // Rows name their parent by its index in the list, with -1 for the root. The first three rows
    // have the indices 0 to 2, and each transfer group adds five more.
    tree.DeleteAllItems();
    std::vector<NodeDef> rows = {Group(-1, 1, "Entry"), TextNode(0, 2, "Number", ""),
                                 TextNode(0, 3, "Description", "", 20)};
    for (int g = 0; g < 4; ++g) {
        // Taken before the push, so it is the index the group row is about to get: 3, 8, 13 and 18
        // for the four groups.
        const int group = static_cast<int>(rows.size());
        rows.push_back(Group(0, 10 + g, "Transfer"));
        // None starts as the checked option, so an untouched group reads as position 0.
        rows.push_back(Group(group, 20, "None").WithEditor(Editor::kOptionFirst).State(1));
        for (int o = 1; o < 4; ++o) rows.push_back(TextNode(group, 20 + o, "Option", "").WithEditor(0x5));
    }
    BuildNodes(tree, rows);
}

// Runs every test against a simulated unit built for the parameter's layout.
class CallRouting : public ::testing::TestWithParam<int> {
protected:
    CallRouting() : host(GetParam()) {
        // The templates are globals, so they are built before any decoding and cleared again in
        // the destructor to keep tests apart.
        BuildRouteTemplate(g_CallerIdRouteTemplate);
        BuildRouteTemplate(g_DidRouteTemplate);
        BuildRouteTemplate(g_PinRouteTemplate);
    }
    ~CallRouting() override { ClearRouteTemplates(); }
    // Returns a copy, so a test can change the bytes without touching the unit's own table.
    std::vector<uint8_t> Table(int kind) {
        const uint32_t ids[] = {unitsim::table::kCallerIdRouting, unitsim::table::kDidRouting,
                                unitsim::table::kPinRouting};
        return *host.unit().find(ids[kind]);
    }
    CEncoderDecoder* codec() { return host.GetEncoderDecoder(); }
    // Decodes a table into the kind; the table's count field is its first word.
    int Decode(CCallRouting& r, int kind, const std::vector<uint8_t>& table) {
        r.SelectKind(kind);
        // Records start after the two count bytes, which is why the count is passed separately and
        // why offsets elsewhere begin with 2.
        return r.Decode(codec(), table.data() + 2, GetLE16(table.data()));
    }
    std::string MailboxOf(const CCallRouteEntry& e, int group) {
        const CParametersTree& t = e.tree;
        const CParametersNode* g = t.GetChild(t.GetRootItem(), routing::kFirstTransferGroup + group);
        return t.GetChild(g, routing::kMailboxOption)->GetParameterDescriptor()->GetValueAsString().str();
    }
    int OptionOf(const CCallRouteEntry& e, int group) {
        const CParametersTree& t = e.tree;
        const CParametersNode* g = t.GetChild(t.GetRootItem(), routing::kFirstTransferGroup + group);
        // Stays -1 if the search finds no checked option, which matches none of the expected
        // positions.
        int position = -1;
        t.GetRadioCheck(t.GetChildItem(g), &position);
        return position;
    }
    UnitHost host;
};

TEST_P(CallRouting, UnitTablesRoundTrip) {
    CCallRouting r;
    const int counts[] = {2, 1, 1};
    for (int kind = 0; kind < routing::kKinds; ++kind) {
        SCOPED_TRACE(kind);
        std::vector<uint8_t> table = Table(kind);
        ASSERT_EQ(table.size(), static_cast<size_t>(routing::kTableSize));
        ASSERT_EQ(Decode(r, kind, table), 1);
        ASSERT_EQ(r.GetCurrentCount(), counts[kind]);
        // Encoding starts from a copy, so bytes the codec leaves alone still compare equal. The
        // count lies outside the range given to Encode and is written by hand.
        std::vector<uint8_t> encoded = table;
        PutLE16(encoded.data(), static_cast<uint16_t>(r.GetCurrentCount()));
        ASSERT_EQ(r.Encode(codec(), encoded.data() + 2), 1);
        EXPECT_EQ(encoded, table);
    }
    // The second argument is the kind, here PIN routing, reached although the first argument 0 is
    // just the entry's position.
    EXPECT_EQ(MailboxOf(*r.GetEntry(0, 2), 0), "105");
}

TEST_P(CallRouting, CountFieldAgainstUsedRecords) {
    std::vector<uint8_t> source = Table(0);
    // A record full of 0xFF counts as unused, so this table is empty until the copies below are
    // placed.
    std::vector<uint8_t> table(static_cast<size_t>(routing::kTableSize), 0xFF);
    for (int slot : {3, 7, 150}) std::memcpy(table.data() + 2 + 68 * slot, source.data() + 2, 68);
    CCallRouting r;
    struct Case {
        uint32_t count;
        int result, entries;
    };
    // With three used records, a count of 2 stops after two, a count of 4 fails but keeps the
    // three found, and 0 reads none.
    for (const Case c : {Case{3, 1, 3}, Case{2, 1, 2}, Case{4, 0, 3}, Case{0, 1, 0}}) {
        r.SelectKind(0);
        EXPECT_EQ(r.Decode(codec(), table.data() + 2, c.count), c.result) << c.count;
        EXPECT_EQ(r.GetCurrentCount(), c.entries) << c.count;
    }
    r.SelectKind(0);
    ASSERT_EQ(r.Decode(codec(), table.data() + 2, 3), 1);
    // Decoding remembers where a record lay: the third entry keeps slot 150 and is not renumbered
    // to 2.
    EXPECT_EQ(r.GetCurrentEntry(2)->slot, 150);
}

TEST_P(CallRouting, DeletingAndAddingCompactsTheSlots) {
    std::vector<uint8_t> source = Table(0);
    std::vector<uint8_t> table(static_cast<size_t>(routing::kTableSize), 0xFF);
    for (int slot = 0; slot < 3; ++slot) {
        // The unit has two caller-ID records, so slots 0, 1 and 2 are filled with records 0, 1 and
        // 0.
        std::memcpy(table.data() + 2 + 68 * slot, source.data() + 2 + 68 * (slot % 2), 68);
        table[2 + 68 * slot + 60] = static_cast<uint8_t>(slot);  // a byte the codec does not write
    }
    CCallRouting r;
    r.SelectKind(0);
    ASSERT_EQ(r.Decode(codec(), table.data() + 2, 3), 1);
    r.DeleteEntry(1);
    int kind = 0;
    EXPECT_EQ(r.GetDeletedIndices(kind), (std::vector<int32_t>{1}));
    auto added = std::make_unique<CCallRouteEntry>();
    added->tree = r.GetCurrentEntry(0)->tree;
    // Marks the entry as having no record in the table yet; Encode gives it a slot and clears the
    // mark.
    added->isNew = 1;
    r.AddEntry(std::move(added));
    // Slots 0 and 2 remain after the deletion. The old slot 2 moves down to 1 and the new entry
    // takes 2.
    ASSERT_EQ(r.Encode(codec(), table.data() + 2), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.GetCurrentEntry(i)->slot, i);
        EXPECT_EQ(r.GetCurrentEntry(i)->isNew, 0);
    }
    EXPECT_EQ(table[2 + 68 * 1 + 60], 2);  // record 2 moved into slot 1 with its own bytes
    // A fresh object reads the bytes back, so the check does not lean on what the first one
    // remembers.
    CCallRouting check;
    check.SelectKind(0);
    EXPECT_EQ(check.Decode(codec(), table.data() + 2, 3), 1);

    // A freed record keeps bytes 50 to 67.
    check.DeleteEntry(2);
    // Record 2 begins at 2 + 136 = 138, so this is byte 193. The blanking stops after byte 187 and
    // must leave it alone.
    table[2 + 68 * 2 + 55] = 0x42;
    ASSERT_EQ(check.Encode(codec(), table.data() + 2), 1);
    EXPECT_EQ(std::vector<uint8_t>(table.begin() + 2 + 136, table.begin() + 2 + 136 + 50),
              std::vector<uint8_t>(50, 0xFF));
    EXPECT_EQ(table[2 + 68 * 2 + 55], 0x42);
}

TEST_P(CallRouting, KindsStreamsAndDeletedMailboxes) {
    CCallRouting r;
    for (int kind = 0; kind < routing::kKinds; ++kind) ASSERT_EQ(Decode(r, kind, Table(kind)), 1);
    // Returns the kind selected before, which is 2 after the loop, and an unknown kind falls back
    // to 0.
    EXPECT_EQ(r.SelectKind(5), 2);
    EXPECT_EQ(r.GetKind(), 0);

    CMemoryStream s(true);
    ASSERT_TRUE(r.Save(s.GetStream()));
    s.SeekToBegin();
    CCallRouting loaded;
    ASSERT_TRUE(loaded.Load(s.GetStream()));
    // Kind 0 was selected when the stream was written, yet loading ends on kind 2.
    EXPECT_EQ(loaded.GetKind(), 2);
    EXPECT_EQ(loaded.GetEntryCount(0), 2);
    EXPECT_EQ(loaded.GetEntryCount(1), 1);

    // Head office: day to 101, night to 102; 102 is deleted.
    r.SelectKind(1);
    // One transfer pointed at 102, and 999 matches none. The entry checked below belongs to kind 0
    // while kind 1 is selected, so the removal reaches beyond the selected kind and leaves the
    // selection as it was.
    EXPECT_EQ(r.RemoveMissingMailboxes({102, 999}), 1);
    EXPECT_EQ(r.GetKind(), 1);
    const CCallRouteEntry& office = *r.GetEntry(0, 0);
    EXPECT_EQ(OptionOf(office, 0), routing::kMailboxOption);
    EXPECT_EQ(MailboxOf(office, 0), "101");
    // The transfer falls back to none and its number is emptied as well, while the day transfer to
    // 101 is untouched.
    EXPECT_EQ(OptionOf(office, 1), 0);
    EXPECT_EQ(MailboxOf(office, 1), "");
    EXPECT_EQ(r.ExtendMailboxDigits(4), 4);  // head office, supplier, sales line, field staff
    // Longer numbers are made by adding a zero at the end: 105 becomes 1050.
    EXPECT_EQ(MailboxOf(*r.GetEntry(0, 2), 0), "1050");
}

INSTANTIATE_TEST_SUITE_P(Layouts, CallRouting, ::testing::Values(10, 20));

}  // namespace
