// The PBX parameters of the system parameter page without windows: the hint
// line and its links, the trunk groups' outside-line access defaults, the
// integration modes a PBX type offers, the fax manager's item, the subtrees
// other pages edit and which PBX changes cut remote call-forwarding numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/editors/system/system_parameter_page.h"
#include "console/schema/schema_text.h"
#include "console/schema/system_parameters.h"
#include "console/shell/view_logic.h"
#include "core/codec/orvtables.h"
#include "tests/console/editors/support/editors_env.h"

namespace {

class PbxParameters : public ::testing::Test {
protected:
    void SetUp() override { editorstest::InstallTexts(); }
};

TEST_F(PbxParameters, HintsLinkThePortsAndTheFaxMailboxToTheirPages) {
    struct Case {
        int32_t id;
        bool disabled;
        const char* key;
        int32_t page;
    } const cases[] = {
        {syspages::kOutgoingCallPortsId, false, "IDMessageTabParametersPage_05", radurad::page::kPortsTrunks},
        {syspages::kMessageWaitingLampPortsId, false, "IDMessageTabParametersPage_06", radurad::page::kPortsTrunks},
        {syspages::kDeliveryCallPortsId, false, "IDMessageTabParametersPage_07", radurad::page::kPortsTrunks},
        {syspages::kFaxManagerMailboxId, false, "IDMessageTabParametersPage_04", radurad::page::kMailboxes},
        // A disabled item links nowhere, whatever it is.
        {syspages::kFaxManagerMailboxId, true, "IDMessageTabParametersPage_03", -1},
        {syspages::kPbxTypeId, false, "IDMessageTabParametersPage_03", -1},
        {0, false, "IDMessageTabParametersPage_03", -1},
    };
    for (const Case& c : cases) {
        const syspages::ParameterHint hint = syspages::HintFor(c.id, c.disabled);
        EXPECT_STREQ(hint.key, c.key) << c.id;
        EXPECT_EQ(hint.page, c.page) << c.id;
        EXPECT_EQ(schema::GetTranslatedText(hint.key).find("***"), std::string::npos) << hint.key;
    }
}

TEST_F(PbxParameters, OutsideLineAccessDefaultsByUnitModelAndIntegrationMode) {
    struct Case {
        int systemType;
        int mode;
        bool applies;
        uint8_t bytes[3];
        const char* value;
    } const cases[] = {
        {4, 0, true, {0x01, 0x82, 0xFF}, "1T"},
        {4, 3, true, {0x09, 0x82, 0xFF}, "9T"},
        {8, 14, true, {0x00, 0x82, 0xFF}, "0T"},
        {11, 14, true, {0x00, 0x82, 0xFF}, "0T"},
        {9, 0, true, {0x09, 0x82, 0xFF}, "9T"},
        {10, 2, true, {0x09, 0x82, 0xFF}, "9T"},
        {3, 0, false, {}, nullptr},
        {7, 14, false, {}, nullptr},
        {12, 14, false, {}, nullptr},
    };
    for (const Case& c : cases) {
        syspages::OutsideLineAccess access{};
        ASSERT_EQ(syspages::OutsideLineAccessDefault(c.systemType, c.mode, access), c.applies) << c.systemType;
        if (!c.applies) continue;
        EXPECT_EQ(std::memcmp(access.bytes, c.bytes, 3), 0) << c.systemType << "/" << c.mode;
        EXPECT_STREQ(access.value, c.value) << c.systemType << "/" << c.mode;
    }
}

TEST_F(PbxParameters, IntegrationModesFollowThePbxType) {
    CSystemParameters set;
    CParametersTree& tree = set.GetMainTree();
    CParameterDescriptor* mode = tree.GetParameterDescriptorByID("IDPBXParams|IDPBXEnv|IDIntegrationMode");
    ASSERT_NE(mode, nullptr);
    // An unknown PBX type leaves the item as it is.
    mode->SetValue(std::string("kept"));
    const int enumsBefore = mode->GetEnumCount();
    EXPECT_TRUE(syspages::FillIntegrationModes(tree, "no such PBX", 10));
    EXPECT_EQ(mode->GetValueAsString().str(), "kept");
    EXPECT_EQ(mode->GetEnumCount(), enumsBefore);

    // A PBX type of the table: the item offers what the unit model allows for
    // it, each offered name at most once, and its value is one of them or empty.
    const std::string pbx = g_PBXTypeTable[1].name;
    ASSERT_TRUE(syspages::FillIntegrationModes(tree, pbx, 10));
    COrvPbxIntegrationRelativeParams relative(10);
    const unsigned char* allowed = relative.GetIntegrationVector(static_cast<unsigned char>(g_PBXTypeTable[1].id));
    int expected = 0;
    for (int i = 1; allowed && i <= allowed[0]; ++i)
        for (int row = 0; row < kIntegrationModeCount; ++row)
            if (g_IntegrationModeTable[row].id == allowed[i]) ++expected;
    EXPECT_EQ(mode->GetEnumCount(), expected);
    const std::string value = mode->GetValueAsString().str();
    bool offered = value.empty();
    for (int e = 0; e < mode->GetEnumCount(); ++e) offered = offered || mode->GetEnumAsStringAt(e).str() == value;
    EXPECT_TRUE(offered) << value;
    // A tree without the item is refused.
    CParametersTree empty;
    EXPECT_FALSE(syspages::FillIntegrationModes(empty, pbx, 10));
}

TEST_F(PbxParameters, RemoteNumbersAreCutOnlyWhenAPbxOfShortNumbersFollowsLongOnes) {
    // Rows 0 and 3 head the two families that take 24 digits.
    struct Case {
        int lengthBefore;
        std::string pbx;
        bool cut;
    } const cases[] = {
        {24, g_PBXTypeTable[0].name, false},
        {24, g_PBXTypeTable[3].name, false},
        {24, g_PBXTypeTable[1].name, true},
        {24, g_PBXTypeTable[2].name, true},
        {24, g_PBXTypeTable[4].name, true},
        // Other PBX types of those families keep them.
        {24, g_PBXTypeTable[5].name, false},
        {24, g_PBXTypeTable[34].name, false},
        // Numbers already short, or a name of no PBX: nothing to cut.
        {16, g_PBXTypeTable[1].name, false},
        {24, "no such PBX", false},
        {24, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(syspages::RemoteNumbersMustBeCut(c.lengthBefore, c.pbx), c.cut) << c.lengthBefore << " " << c.pbx;
}

TEST_F(PbxParameters, TheFaxManagerItemNamesAndKeepsTheMailboxNumberLength) {
    struct Case {
        int length;
        bool labelled;
    } const cases[] = {{1, true}, {3, true}, {4, true}, {8, true}, {0, false}, {9, false}, {255, false}, {-1, false}};
    for (const Case& c : cases) {
        CSystemParameters set;
        CParametersTree& tree = set.GetMainTree();
        CParametersNode* node = tree.GetParameterNodeByID(syspages::kFaxManagerPath);
        ASSERT_NE(node, nullptr);
        const std::string nameBefore = node->GetName().str();
        const int32_t limitBefore = (*node)->GetMaxTextLen();
        EXPECT_EQ(syspages::LabelFaxManager(tree, c.length), c.labelled) << c.length;
        if (!c.labelled) {
            EXPECT_EQ(node->GetName().str(), nameBefore) << c.length;
            EXPECT_EQ((*node)->GetMaxTextLen(), limitBefore) << c.length;
            continue;
        }
        const std::string name = node->GetName().str();
        EXPECT_NE(name.find(std::to_string(c.length)), std::string::npos) << name;
        EXPECT_EQ(name.find("***"), std::string::npos) << name;
        EXPECT_EQ((*node)->GetMaxTextLen(), c.length);
        // The label stays through a language change of the tree.
        EXPECT_TRUE(node->IsNameKept());
    }
    CParametersTree empty;
    EXPECT_FALSE(syspages::LabelFaxManager(empty, 3));
}

TEST_F(PbxParameters, AFaxManagerAmongDeletedMailboxesIsKnownByItsNumber) {
    const std::vector<uint32_t> deleted = {98, 201, 4711};
    struct Case {
        const char* number;
        bool deleted;
    } const cases[] = {
        {"201", true}, {"098", true}, {"4711", true}, {"202", false}, {"", false}, {"20a", false}, {"-98", false},
    };
    for (const Case& c : cases) EXPECT_EQ(syspages::IsDeletedMailbox(c.number, deleted), c.deleted) << c.number;
    EXPECT_FALSE(syspages::IsDeletedMailbox("201", {}));
}

TEST_F(PbxParameters, SubtreesEditedElsewhereAreTopLevelItemsOfTheTree) {
    CSystemParameters set;
    const CParametersTree& tree = set.GetMainTree();
    for (int32_t id : {613, 614, 119, 281}) {
        const char* textId = syspages::EditedSubtreeOf(id);
        ASSERT_NE(textId, nullptr) << id;
        const CParametersNode* node = tree.GetParameterNodeByID(textId);
        ASSERT_NE(node, nullptr) << textId;
        EXPECT_EQ(tree.GetParentItem(node), nullptr) << textId;
    }
    // The call-waiting sequence is taken alone, where it stands.
    const char* sequence = syspages::EditedSubtreeOf(615);
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(std::string(sequence), "IDPBXParams|IDPBXEnv|IDPbxCallWaitSeq");
    EXPECT_NE(tree.GetParameterNodeByID(sequence), nullptr);
    // The whole tree, and ids of no subtree.
    for (int32_t id : {syspages::kWholeTreeEditedId, 0, 340, 619}) EXPECT_EQ(syspages::EditedSubtreeOf(id), nullptr);
}

}  // namespace
