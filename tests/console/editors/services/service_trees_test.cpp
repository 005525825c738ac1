// The service tree: its shape and start values, and the simulated unit's
// four service records decoded into it and encoded back unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/tables/service_trees.h"
#include "core/codec/admin.h"
#include "core/codec/encoderdecoder.h"
#include "tests/console/editors/support/editors_env.h"

using editorstest::CountNodes;
using editorstest::UnitHost;
using editorstest::ValueAt;

namespace {

// Counts the nodes with this id among the given node, its later siblings and all their
// descendants. A null node gives 0, which ends the recursion at a leaf. Called with the root item
// it covers every top-level branch, since those are siblings.
int CountById(const CParametersTree& tree, const CParametersNode* node, int32_t id) {
    int count = 0;
    for (; node; node = tree.GetNextSiblingItem(node)) {
        if (node->GetParameterDescriptor()->GetID() == id) ++count;
        count += CountById(tree, tree.GetChildItem(node), id);
    }
    return count;
}

TEST(ServiceTree, ShapeAndStartValues) {
    editorstest::InstallTexts();
    CServiceSettingsTree t;
    std::vector<int> sizes;
    for (const CParametersNode* top = t.GetRootItem(); top; top = t.GetNextSiblingItem(top))
        sizes.push_back(CountNodes(t, top));
    // The first branch is written as 12 + 68 to keep the operator service's 68 nodes apart from
    // the rest. The check further down finds the same 68 on its own, taking one off because
    // CountNodes counts the node it is given.
    EXPECT_EQ(sizes, (std::vector<int>{12 + 68, 21, 5, 3}));
    const CParametersNode* operators = t.GetParameterNodeByID("IDAutAttendant|IDOperatorService");
    ASSERT_NE(operators, nullptr);
    EXPECT_EQ(CountNodes(t, operators) - 1, 68);
    EXPECT_EQ(CountById(t, t.GetRootItem(), 224), 1);
    EXPECT_EQ(CountById(t, t.GetRootItem(), 223), 11);
    struct Case {
        const char* path;
        std::string value;
        uint32_t state;
        int members;
    };
    // Names such as IDOperatorServNo3 recur under several parents, so a node is found by its full
    // path. The rows with state 1 are groups, with no value and no members; the rest hold a value.
    // IDNoAnswerCovMode2 and IDNoAnswerCovMode3 start with the same text but differ in choices, 4
    // against 3.
    const Case cases[] = {
        {"IDAutAttendant|IDOperatorService|IDOperatorServNight", "", 1, 0},
        {"IDAutAttendant|IDOperatorService|IDOperatorServBreak|IDOperatorServNo2|IDOperatorOpExt", "0", 0, 0},
        {"IDAutAttendant|IDOperatorService|IDOperatorServLunch|IDOperatorServNo3|IDOperatorMailboxNo", "998", 0, 0},
        {"IDAutAttendant|IDOperatorService|IDOperatorServDay|IDOperatorServNo3|IDNoAnswerCovMode3",
         CParametersTree::GetEnumTextByID(53).str(), 0, 3},
        {"IDAutAttendant|IDOperatorService|IDOperatorServDay|IDOperatorServNo2|IDNoAnswerCovMode2",
         CParametersTree::GetEnumTextByID(53).str(), 0, 4},
        {"IDAutAttendant|IDOperatorService|IDOperatorServDay|IDTimeServiceOpNoAnsTime", "30", 0, 0},
        {"IDAutAttendant|IDCallHoldMode", "", 1, 0},
        {"IDAutAttendant|IDCallHoldMode|IDRedialCanTm", "30", 0, 4},
        {"IDRotTelService|IDRotTelCallCovLunchServ|IDGDM2", "", 1, 0},
        {"IDNameEntry|IDNameDirMode", CParametersTree::GetEnumTextByID(188).str(), 0, 3},
        {"IDTollSaver|IDTollSaverDelayNoNewMessage", "24", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const CParameterDescriptor* d = t.GetParameterDescriptorByID(c.path);
        // Ends the whole test at a path that is not found, before the pointer is used; the trace
        // names that path.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetValueAsString().str(), c.value);
        EXPECT_EQ(d->GetState(), c.state);
        EXPECT_EQ(d->GetEnumCount(), c.members);
    }
}

class ServiceRecords : public ::testing::TestWithParam<int> {};

TEST_P(ServiceRecords, UnitRecordsRoundTrip) {
    UnitHost host(GetParam());
    _ADMIEX& admi = *host.GetAdminTable();
    CEncoderDecoder& codec = *host.GetEncoderDecoder();
    CServiceSettingsTree tree;
    ASSERT_EQ(codec.DecodeServiceSettingsParametersTree(&admi, &tree), 1);
    // The copy starts with the unit's own bytes, so a byte the encoder leaves alone compares
    // equal. Only a byte written with another value counts as a difference.
    auto encoded = std::make_unique<_ADMIEX>(admi);
    ASSERT_EQ(codec.EncodeServiceSettingsParametersTree(encoded.get(), &tree), 1);
    // Collects the offset of every differing byte, so one failure shows them all: changes at 5 and
    // 9 give " 5 9".
    std::string diff;
    for (size_t i = 0; i < sizeof admi.image; ++i)
        if (admi.image[i] != encoded->image[i]) diff += " " + std::to_string(i);
    EXPECT_EQ(diff, "");
}

// Each value is passed to UnitHost in a run of its own. The test names carry the position and not
// the value, so the run ending in /2 is the one for 20.
INSTANTIATE_TEST_SUITE_P(Layouts, ServiceRecords, ::testing::Values(10, 11, 20));

}  // namespace
