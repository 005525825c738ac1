// The PBX parameters of the system parameter page without windows: the hint
// line and its links, the trunk groups' outside-line access defaults, and the
// integration modes a PBX type offers.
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

}  // namespace
