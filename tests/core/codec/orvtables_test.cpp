/*
 * Pins down the lookup tables that link a unit model and a PBX family to a PBX code. One object
 * answers for the model it was given last, while the free functions search by code and return null
 * when there is no entry.
 */
#include "core/codec/orvtables.h"

#include <gtest/gtest.h>

namespace {

TEST(codecOrvTables, PbxFromFamilyAndSubPbx) {
    struct Case {
        unsigned char model;
        unsigned family;
        unsigned sub;
        unsigned pbx;
    };
    // For model 1, family 11 gives 5 or 6 depending on the sub value, so both numbers are part of
    // the key.
    const Case cases[] = {
        {1, 11, 255, 5}, {1, 11, 1, 6},    {1, 7, 5, 23},  {5, 11, 3, 10},   {5, 11, 255, 0},
        {0, 9, 255, 1},  {12, 8, 255, 17}, {9, 11, 7, 13}, {20, 11, 255, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.model) << "/" << c.family << "/" << c.sub);
        COrvPbxIntegrationRelativeParams rel(c.model);
        EXPECT_EQ(rel.GetPBX(c.family, c.sub), c.pbx);
    }
}

TEST(codecOrvTables, VectorsAndLookups) {
    COrvPbxIntegrationRelativeParams rel(8);
    const unsigned char* pbx8 = rel.GetPBXVector();
    const unsigned char* sub8 = rel.GetSubPBXVector();
    // Models 8 to 11 must return the very same arrays, hence the pointer comparison.
    for (unsigned char m = 9; m <= 11; ++m) {
        rel.SetORVType(m);
        EXPECT_EQ(rel.GetPBXVector(), pbx8);
        EXPECT_EQ(rel.GetSubPBXVector(), sub8);
    }
    ASSERT_NE(pbx8, nullptr);
    EXPECT_EQ(pbx8[0], 6);
    rel.SetORVType(13);
    EXPECT_EQ(rel.GetPBXVector(), nullptr);

    // The integration lookup still works after type 13 left the PBX vector null; 39 is accepted
    // and 40 is not.
    const unsigned char* integration = rel.GetIntegrationVector(39);
    ASSERT_NE(integration, nullptr);
    EXPECT_EQ(integration[0], 1);
    EXPECT_EQ(integration[1], 0);
    EXPECT_EQ(rel.GetIntegrationVector(40), nullptr);

    EXPECT_EQ(FindPbx(static_cast<PBX_TYPE>(40)), nullptr);
    EXPECT_EQ(GetPbxName(static_cast<PBX_TYPE>(40)), nullptr);
    EXPECT_STREQ(GetPbxName(static_cast<PBX_TYPE>(23)), "QM-HN1232/816 NL");
    EXPECT_EQ(FindPbx(static_cast<PBX_TYPE>(23))->family, 7u);
    EXPECT_STREQ(GetOrvName(ORV_TYPE_R13), "ORV200 R13");
    EXPECT_EQ(FindOrv(static_cast<ORV_TYPE>(13)), nullptr);
    EXPECT_EQ(g_IntegrationModeTable[0].code, 4u);
}

}  // namespace
