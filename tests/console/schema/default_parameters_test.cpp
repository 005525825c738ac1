// The PBX integration defaults tree: 82 rows in the codec's order with their
// hidden limits, the defaults within those limits, lookups by key, what the
// codec writes from it, and a tree that is too short.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "console/schema/default_parameters.h"
#include "core/codec/admin.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/records.h"
#include "tests/console/schema/schema_env.h"

using namespace schematest;

namespace {

int32_t IntOf(const CParametersNode* node) {
    return node->GetParameterDescriptor()->GetValue().GetInt();
}

TEST(schemaDefaultParameters, RowsAndLimitsInOrder) {
    CDefaultParametersTree tree;
    int rows = 0, nodes = 0;
    std::vector<int> withUnits;
    for (const CParametersNode* row = tree.GetRootItem(); row; row = row->GetNextSibling()) {
        ++rows;
        ++nodes;
        std::vector<int32_t> ids;
        for (const CParametersNode* c = row->GetFirstChild(); c; c = c->GetNextSibling()) {
            ++nodes;
            ids.push_back(c->GetParameterDescriptor()->GetID());
            EXPECT_EQ(c->GetParameterDescriptor()->GetGenericAttributes(), 64u) << "row " << rows;
        }
        ASSERT_GE(ids.size(), 2u) << "row " << rows;
        EXPECT_EQ(ids[0], schema::DefaultLimitId::kMinValue);
        EXPECT_EQ(ids[1], schema::DefaultLimitId::kMaxValue);
        if (ids.size() == 3) {
            EXPECT_EQ(ids[2], schema::DefaultLimitId::kUnits);
            withUnits.push_back(rows);
        }
    }
    EXPECT_EQ(rows, schema::kDefaultParameterRows);
    EXPECT_EQ(nodes, 256);
    EXPECT_EQ(withUnits, (std::vector<int>{68, 70, 71, 72, 73, 74, 75, 76, 77, 78}));
    EXPECT_EQ(tree.GetRootItem()->GetParameterDescriptor()->GetID(), 3020);
}

// Number rows hold defaults within their limits and on their steps; lookups
// by key find the rows.
TEST(schemaDefaultParameters, DefaultsLieWithinTheirLimits) {
    CDefaultParametersTree tree;
    int row = 0;
    for (const CParametersNode* r = tree.GetRootItem(); r; r = r->GetNextSibling()) {
        ++row;
        const CParameterDescriptor* d = r->GetParameterDescriptor();
        if ((d->GetParameterType() & 0xFF) != 3 || row == 67) continue;
        const CParametersNode* minNode = r->GetFirstChild();
        const CParametersNode* maxNode = minNode->GetNextSibling();
        const int32_t v = d->GetValue().GetInt();
        EXPECT_GE(v, IntOf(minNode)) << "row " << row;
        EXPECT_LE(v, IntOf(maxNode)) << "row " << row;
        if (const CParametersNode* units = maxNode->GetNextSibling())
            EXPECT_EQ((v - IntOf(minNode)) % IntOf(units), 0) << "row " << row;
    }
    struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"IDOperatorServDay1", "0"},          {"IDRecStBeepTone1", "0"},
        {"IDPortDTMFOutputAmplitude1", "-4"}, {"IDFlashTime2", "600"},
        {"IDPbxWaitTimeRecCallID", "0"},      {"IDPbx1ExtNoOfVPSPort_24", ""},
        {"IDGlbParamOffhookDelay1", "3000"},
    };
    for (const auto& c : cases) EXPECT_EQ(ValueAt(tree, c.key), c.value) << c.key;
    EXPECT_EQ(ValueAt(tree, "IDDiallStartMode"), EnumText(127));
    EXPECT_EQ(NodeAt(tree, "IDFlashTime2")->GetParameterDescriptor()->GetSelectedEnum(), 2);
    EXPECT_EQ(Negate(24), -24);
    EXPECT_EQ(Negate(-3), 3);
    EXPECT_EQ(Negate(0), 0);
}

// The codec walks the rows by position: the flash time goes in as its entry
// index, the dial start mode as its index plus 1; a tree that ends early is a
// failure.
TEST(schemaDefaultParameters, CodecWritesTheRowsAndRefusesAShortTree) {
    auto admi = std::make_unique<_ADMIEX>();
    std::memset(admi.get(), 0xFF, sizeof *admi);
    admi->version = 10;
    CEncoderDecoder codec;
    CDefaultParametersTree tree;
    EXPECT_EQ(codec.EncodeDefaultParameters(admi.get(), &tree), 1);
    const unsigned char* global = admi->image + vpcodec::AdmiLayoutFor(10).global;
    EXPECT_EQ(global[0], 2) << "600 ms is the third flash time";
    EXPECT_EQ(global[5], 1) << "the first dial start mode";

    CDefaultParametersTree shortTree;
    CParametersNode* last = shortTree.GetRootItem();
    while (last->GetNextSibling()) last = last->GetNextSibling();
    shortTree.DeleteItem(last);
    EXPECT_NE(codec.EncodeDefaultParameters(admi.get(), &shortTree), 1);
}

}  // namespace
