// The three mailbox trees: shape, ids, editors and start values, which are
// the unit record's layout as the codec walks it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/tables/default_mailbox.h"
#include "console/tables/mailbox_trees.h"
#include "console/schema/schema_text.h"
#include "tests/console/editors/support/editors_env.h"

using editorstest::CountNodes;
using editorstest::ValueAt;

namespace {

// Each test builds its trees in its own body, after SetUp has installed the texts, so names and
// enum texts can be resolved and no test sees another's edits.
class MailboxTrees : public ::testing::Test {
protected:
    void SetUp() override { editorstest::InstallTexts(); }
    // Expected texts are fetched by enum id instead of being spelled out, so the rows below pin
    // which entry is selected and not its wording.
    static std::string Enum(int id) { return CParametersTree::GetEnumTextByID(id).str(); }
};

// Collects one level only, in sibling order. A null parent means the top level, so the caller must
// rule out a failed lookup before passing its result here.
std::vector<int32_t> ChildIds(const CParametersTree& tree, const CParametersNode* parent) {
    std::vector<int32_t> ids;
    for (const CParametersNode* n = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); n;
         n = tree.GetNextSiblingItem(n))
        ids.push_back(n->GetParameterDescriptor()->GetID());
    return ids;
}

// The id vectors are compared element by element, so swapping two siblings fails just as a missing
// node does.
TEST_F(MailboxTrees, ShapesFollowTheRecordLayout) {
    CMailboxParamsTree t0;
    EXPECT_EQ(ChildIds(t0, nullptr), (std::vector<int32_t>{39, 78, 614, 57, 88, 624, 89, 60, 63}));
    const CParametersNode* main = t0.GetRootItem();
    EXPECT_EQ(ChildIds(t0, main), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 40, 9, 10, 41, 43, 50}));
    EXPECT_EQ(CountNodes(t0, main), 32);
    const CParametersNode* busy = t0.GetParameterNodeByID("IDMailboxParam|IDIncompleteCallHandBusy");
    // Has to stop the test: with a null parent ChildIds would list the roots, and the next check
    // would compare 63 with 17.
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(ChildIds(t0, busy).back(), 17);
    EXPECT_EQ(CountNodes(t0, t0.GetParameterNodeByID("IDPDL")), 13);
    EXPECT_EQ(t0.GetChildCount(t0.GetParameterNodeByID("IDPersonalCustomService")), 0);

    CNotificationDevicesTree t1;
    // The total fits a root plus three devices of 12 nodes each: the device, its seven children
    // and four nodes below those, 1 + 3 * 12 = 37.
    EXPECT_EQ(CountNodes(t1, t1.GetRootItem()), 37);
    EXPECT_EQ(ChildIds(t1, t1.GetRootItem()), (std::vector<int32_t>{72, 73, 74}));
    EXPECT_EQ(ChildIds(t1, t1.GetParameterNodeByID("IDNotifSchedule|IDDeviceNo2")),
              (std::vector<int32_t>{75, 28, 76, 67, 29, 30, 31}));

    CPersonalCustomServiceTree t2;
    // 13 children, one more node under each of the eight keys, and the root itself: 13 + 8 + 1 =
    // 22.
    EXPECT_EQ(CountNodes(t2, t2.GetRootItem()), 22);
    EXPECT_EQ(ChildIds(t2, t2.GetRootItem()),
              (std::vector<int32_t>{91, 93, 95, 97, 99, 101, 103, 105, 107, 108, 109, 110, 111}));
    // Relies on the order checked just above: the ids 91 to 105 come first, and the walk ends at
    // 107, the ninth child, so exactly eight keys are visited.
    for (const CParametersNode* key = t2.GetChildItem(t2.GetRootItem()); key->GetParameterDescriptor()->GetID() < 107;
         key = key->GetNextSibling())
        EXPECT_EQ(t2.GetChildCount(key), 1);
}

TEST_F(MailboxTrees, StartValuesEditorsAndLimits) {
    CMailboxParamsTree t0;
    CNotificationDevicesTree t1;
    CPersonalCustomServiceTree t2;
    struct Case {
        const CParametersTree* tree;
        const char* path;
        std::string value;
        // The whole attribute word is compared, so one extra or missing bit fails the row. The
        // values are sums of bits: 17 is 16 + 1, 28 is 16 + 8 + 4, and 131089 is 131072 + 16 + 1.
        uint32_t editor;
        // Zero does not mean that no characters fit: IDAfDelayTime has 0 here and still holds the
        // five characters of "00:30".
        int32_t maxLen;
        // Within a group of options, 1 marks the chosen one: IDContinously has 1 and IDNotUse 0.
        uint32_t state;
    };
    const Case cases[] = {
        {&t0, "IDMailboxParam|IDMailboxNo", "", 1, 0, 0},
        {&t0, "IDMailboxParam|IDMailboxExt", "", 1, 5, 0},
        {&t0, "IDMailboxParam|IDMbxPassword", schema::GetTranslatedText("IDClickTochangePass"), 256, 0, 0},
        {&t0, "IDMailboxParam|IDMailboxCOS", "1", 16, 0, 0},
        {&t0, "IDMailboxParam|IDAllCallsTransfer", Enum(108), 16, 0, 0},
        {&t0, "IDMailboxParam|IDMbxCallTransferSeq", Enum(37), 17, 16, 0},
        {&t0, "IDMailboxParam|IDMbxNoAnswerTime", Enum(38), 131089, 0, 0},
        {&t0, "IDMailboxParam|IDCallTransferStatus|IDSelect", Enum(39), 28, 0, 1},
        {&t0, "IDMailboxParam|IDCallTransferStatus|IDMbxTransferToCustServ0", "", 5, 0, 0},
        {&t0, "IDMailboxParam|IDIncompleteCallHandNoAns|IDLeaveAMessage", "", 2, 0, 1},
        {&t0, "IDMailboxParam|IDIncompleteCallHandNoAns|IDTransferCovExt", "", 2, 0, 0},
        {&t0, "IDMailboxParam|IDIncompleteCallHandNoAns|IDMbxTransferToCustServ1", "", 3, 0, 0},
        {&t0, "IDMailboxParam|IDIncompleteCallHandBusy|IDMbxTransferToCustServ2", "", 3, 3, 0},
        {&t0, "IDNotifParams|IDMessageWaitingLamp", Enum(105), 16, 0, 0},
        {&t0, "IDNotifParams|IDDeviceNotifTimer|IDNpDevInervT31", "0", 1, 0, 0},
        {&t0, "IDExternalMessageDelivery|IDActive1", Enum(108), 16, 0, 0},
        {&t0, "IDAutoFwd|IDActive", Enum(108), 16, 0, 0},
        {&t0, "IDAutoFwd|IDAfDelayTime", "00:30", 1, 0, 0},
        {&t0, "IDPDL|IDPDLNo3|IDPlName", "", 1, 32, 0},
        {&t0, "IDPDL|IDPDLNo4|IDPersonalDistributionListMembers", schema::GetTranslatedText("IDClickToEdit"), 256, 0,
         0},
        {&t0, "IDRemCallFWD|IDRcTelNumber2", "", 1, 24, 0},
        {&t0, "IDAutoLogin|IDExtension", Enum(105), 16, 0, 0},
        {&t0, "IDAutoLogin|IDAlTrunk", "", 1, 0, 0},
        {&t0, "IDEmailOption|IDSendEmailNewMsg", Enum(106), 16, 0, 0},
        {&t0, "IDEmailOption|IDEmAddress", "", 1, 128, 0},
        {&t1, "IDNotifSchedule|IDDeviceNo3|IDNsNoAnswerDelayTime", "60", 1, 0, 0},
        {&t1, "IDNotifSchedule|IDDeviceNo1|IDNsBusyDelayTime", "3", 1, 0, 0},
        {&t1, "IDNotifSchedule|IDDeviceNo2|IDUseMode|IDNotUse", "", 12, 0, 0},
        {&t1, "IDNotifSchedule|IDDeviceNo2|IDUseMode|IDContinously", "", 4, 0, 1},
        {&t1, "IDNotifSchedule|IDDeviceNo2|IDUseMode|IDScheduled|IDUseModeTimeFrame12",
         schema::GetTranslatedText("IDClickToEdit"), 256, 0, 0},
        {&t2, "IDPersCustService|IDPCS3", Enum(149), 18, 0, 1},
        {&t2, "IDPersCustService|IDPCS0", "None", 18, 0, 1},
        {&t2, "IDPersCustService|IDOutNo4", "", 1, 32, 0},
        {&t2, "IDPersCustService|IDNoDTMFInOp", Enum(154), 16, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const CParametersNode* node = c.tree->GetParameterNodeByID(c.path);
        // A path that finds nothing ends the whole test, so the rows after it go unchecked until
        // it is corrected.
        ASSERT_NE(node, nullptr);
        const CParameterDescriptor* d = node->GetParameterDescriptor();
        EXPECT_EQ(d->GetValueAsString().str(), c.value);
        EXPECT_EQ(d->GetGenericAttributes(), c.editor);
        EXPECT_EQ(d->GetMaxTextLen(), c.maxLen);
        EXPECT_EQ(d->GetState(), c.state);
    }
    // The class of service offers 1 to 62 as numbers and holds the number 1.
    const CParameterDescriptor* cos = t0.GetParameterDescriptorByID("IDMailboxParam|IDMailboxCOS");
    // Guards the index below: entries count from 0, so with 62 of them the last is index 61,
    // holding 62.
    ASSERT_EQ(cos->GetEnumCount(), 62);
    EXPECT_EQ(cos->GetEnumAt(61), CVariant(62));
    // The table row compares only the text "1", which a string value would also satisfy; this pins
    // the stored type.
    EXPECT_TRUE(cos->GetValue().IsInteger());
    // Path lookups name the device, not the first node with the id.
    const CParametersNode* third = t1.GetParameterNodeByID("IDNotifSchedule|IDDeviceNo3|IDNsNoAnswerDelayTime");
    // 74 is the third device's id; a lookup by the last id alone could have stopped under device
    // 72.
    EXPECT_EQ(third->GetParent()->GetParameterDescriptor()->GetID(), 74);
}

TEST_F(MailboxTrees, EachDeviceHasItsOwnUseModeGroup) {
    CNotificationDevicesTree t1;
    CParametersNode* first = t1.GetParameterNodeByID("IDNotifSchedule|IDDeviceNo1|IDUseMode|IDNotUse");
    CParametersNode* second = t1.GetParameterNodeByID("IDNotifSchedule|IDDeviceNo2|IDUseMode|IDNotUse");
    int position = -1;
    // Any member of a group can stand for it: the node passed is IDNotUse, yet the position
    // returned is that of the chosen option, counted from 0.
    t1.GetRadioCheck(first, &position);
    EXPECT_EQ(position, 1);
    ASSERT_NE(t1.SetRadioCheck(first, 2), nullptr);
    t1.GetRadioCheck(second, &position);
    // If the devices shared one group, the choice made for the first would show here as 2.
    EXPECT_EQ(position, 1);
}

// An option with an edit field that is not the chosen one keeps no value
// when the sheet hands the mailbox back; the chosen one and the plain edit
// fields beside it keep theirs.
TEST_F(MailboxTrees, OptionsNotChosenLoseTheirValues) {
    constexpr const char* kService = "IDMailboxParam|IDCallTransferStatus|IDMbxTransferToCustServ0";
    constexpr const char* kPhone = "IDMailboxParam|IDCallTransferStatus|IDMbxTransferToSpecNo4";
    struct Case {
        int chosen;  // 0 "Select", 1 the custom service
        std::string service;
        bool serviceKept;
    };
    // First case: "3" sits in an option that is not chosen, so it is emptied and counted. Second:
    // the option is chosen and keeps "3". Third: it is not chosen but already empty, so nothing is
    // counted.
    for (const Case& c : {Case{0, "3", false}, Case{1, "3", true}, Case{0, "", true}}) {
        // A fresh tree for each case, since the choice and both values are changed in place.
        CMailboxParamsTree t0;
        CParametersNode* select = t0.GetParameterNodeByID("IDMailboxParam|IDCallTransferStatus|IDSelect");
        ASSERT_NE(select, nullptr);
        ASSERT_NE(t0.SetRadioCheck(select, c.chosen), nullptr);
        t0.GetParameterDescriptorByID(kService)->SetValue(c.service);
        t0.GetParameterDescriptorByID(kPhone)->SetValue("5551234");
        const std::string selectBefore = ValueAt(t0, "IDMailboxParam|IDCallTransferStatus|IDSelect");
        // The result is the number of values emptied. An exact 1 also shows that the phone number
        // and the list option were not counted.
        EXPECT_EQ(mailboxes::EmptyNonCheckedRadioButtons(t0), c.serviceKept ? 0 : 1) << c.chosen;
        EXPECT_EQ(ValueAt(t0, kService), c.serviceKept ? c.service : std::string()) << c.chosen;
        EXPECT_EQ(ValueAt(t0, kPhone), "5551234");
        // Matters most in the second case, where "Select" is itself not chosen and must still hold
        // its text.
        EXPECT_EQ(ValueAt(t0, "IDMailboxParam|IDCallTransferStatus|IDSelect"), selectBefore) << "a list keeps its choice";
    }
}

TEST_F(MailboxTrees, BuildingTwiceGivesTheSameTree) {
    CMailboxParamsTree a, b;
    CMemoryStream sa(true), sb(true);
    // Both saves must succeed first, or two failed ones could compare as equal content.
    ASSERT_TRUE(a.Save(sa.GetStream()));
    ASSERT_TRUE(b.Save(sb.GetStream()));
    EXPECT_EQ(sa.GetContent(), sb.GetContent());
}

}  // namespace

// ---- The mailbox grid's columns ----

#include "console/editors/mailboxes/mailbox_columns.h"

namespace {

// Uses no fixture, so it installs the texts itself before building the tree.
TEST(MailboxColumns, EveryColumnFindsItsNode) {
    editorstest::InstallTexts();
    CMailboxParamsTree t0;
    const CMailboxColumnTable& table = MailboxColumnTable();
    for (int column = 0; column <= 48; ++column) {
        const bool none = column >= 10 && column <= 12;
        // Compares two truth values, so a gap that gains an entry fails just like a column that
        // loses one.
        EXPECT_EQ(table.LookupColumn(column) == nullptr, none) << column;
        // Goes beyond the table entry: its path must also lead to a node in a real mailbox tree.
        EXPECT_EQ(table.NodeForColumn(column, t0) == nullptr, none) << column;
    }
    EXPECT_EQ(table.LookupColumn(49), nullptr);
    EXPECT_EQ(table.Lookup(0, 1), nullptr);  // no fall-back from a cell to its column
    // Column numbers are not parameter ids: column 4 leads to the node with id 6.
    EXPECT_EQ(table.NodeForColumn(4, t0)->GetParameterDescriptor()->GetID(), 6);
    struct Case {
        int column;
        uint16_t flags;
    };
    // Flags are matched exactly; column 0 carries 0x4000 and 0x1000 together.
    for (const Case c : {Case{0, 0x5000}, Case{1, 0}, Case{3, 0x4000}, Case{6, 0x4000}, Case{39, 0x4000},
                         Case{42, 0x4000}, Case{43, 0}})
        EXPECT_EQ(table.LookupColumn(c.column)->flags, c.flags) << c.column;
}

TEST(MailboxColumns, CellTemplatesReplaceByKey) {
    CCellTemplateMap map;
    map.SetCellTemplate(2, 5, "IDAutoFwd|IDActive", 0);
    map.SetCellTemplate(2, 5, "IDAutoFwd|IDFwdMode", 0x1000);
    // Lookup takes the two numbers in the opposite order to SetCellTemplate: stored as (2, 5),
    // found as (5, 2).
    ASSERT_NE(map.Lookup(5, 2), nullptr);
    EXPECT_EQ(map.Lookup(5, 2)->path, "IDAutoFwd|IDFwdMode");
    // A cell entry does not answer for its whole column.
    EXPECT_EQ(map.LookupColumn(2), nullptr);
    // 0x10002 keeps only its low 16 bits, 2, so this replaces the entry stored above instead of
    // adding another.
    map.SetCellTemplate(0x10002, 5, "wrapped", 0);  // numbers are cut to 16 bits
    EXPECT_EQ(map.Lookup(5, 2)->path, "wrapped");
}

}  // namespace
