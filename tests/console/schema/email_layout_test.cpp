// The two layouts of the e-mail integration subtree: the flat Advanced Settings
// list of 1.0/1.1 tables and the SMTP and POP groups of 2.0 tables; switching
// between them, and a set keeping its layout through its stream and a reset.
// (Decoding and encoding tables of either layout: admin_roundtrip_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/schema/schema_dump.h"
#include "console/schema/schema_text.h"
#include "console/schema/system_parameters.h"
#include "console/schema/system_trees.h"
#include "console/schema/validate_params.h"
#include "tests/console/schema/email_values.h"
#include "tests/console/schema/schema_env.h"

using namespace schematest;
using namespace schematest::email;
using schema::EmailLayout;

namespace {

// The node must be non-null and carry a descriptor, since nothing is checked before the two
// dereferences. Callers pass nodes they got from walking a tree or have already asserted.
int32_t EmailIdOf(const CParametersNode* node) {
    return node->GetParameterDescriptor()->GetID();
}

// Collects the ids of the direct children only, in sibling order. Comparing two such vectors
// therefore checks membership, order and count at once, and a node without children gives an empty
// vector.
std::vector<int32_t> EmailChildIds(const CParametersTree& tree, const CParametersNode* parent) {
    std::vector<int32_t> ids;
    for (const CParametersNode* c = tree.GetChildItem(parent); c; c = tree.GetNextSiblingItem(c))
        ids.push_back(EmailIdOf(c));
    return ids;
}

}  // namespace

TEST(schemaEmailLayout, GroupedSubtreeShape) {
    CEmailIntegrationTree tree(EmailLayout::kGrouped);
    // The count adds up as the root, its 6 children, the 2 groups under the advanced settings, 5
    // nodes in the SMTP group and 6 in the POP group: 1 + 6 + 2 + 5 + 6 = 20.
    EXPECT_EQ(tree.GetItemCount(), 20);
    const CParametersNode* root = tree.GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetStyle(), 1u);
    // The root's own children are those of the flat layout.
    EXPECT_EQ(EmailChildIds(tree, root), EmailChildIds(CEmailIntegrationTree(), CEmailIntegrationTree().GetRootItem()));
    EXPECT_EQ(EmailChildIds(tree, root), (std::vector<int32_t>{497, 429, 428, 431, 432, 498}));
    // In the grouped layout the advanced settings hold nothing but the two group nodes; the
    // settings themselves sit one level deeper.
    EXPECT_EQ(EmailChildIds(tree, NodeAt(tree, "IDEmailIntegration|IDAdvSettings")),
              (std::vector<int32_t>{3145, 3146}));
    // The ten settings of the flat advanced list split five and five between the groups. The sixth
    // POP id, 3147, is the POP server address, which has no counterpart in the flat layout.
    EXPECT_EQ(EmailChildIds(tree, NodeAt(tree, kSmtp)), (std::vector<int32_t>{433, 500, 437, 438, 501}));
    EXPECT_EQ(EmailChildIds(tree, NodeAt(tree, kPop)), (std::vector<int32_t>{3147, 434, 499, 435, 436, 502}));
    EXPECT_EQ(NodeAt(tree, kSmtp)->GetStyle(), 0u);

    const CParameterDescriptor* server =
        NodeAt(tree, Path(kPop, "IDSEmPOPServerName").c_str())->GetParameterDescriptor();
    EXPECT_EQ(server->GetValueAsString().str(), "");
    // Fifteen characters are just enough for the longest dotted IPv4 address, such as
    // 255.255.255.255.
    EXPECT_EQ(server->GetMaxTextLen(), 15);
    EXPECT_EQ(ValueAt(tree, Path(kSmtp, "IDSEmSMTPServerPort").c_str()), "25");
    EXPECT_EQ(ValueAt(tree, Path(kPop, "IDSEmPOPServerPort").c_str()), "110");
    // The expected default is looked up by its enum text id, so the test does not depend on the
    // wording of the text.
    EXPECT_EQ(ValueAt(tree, Path(kPop, "IDPOPSSL").c_str()), EnumText(106));

    // The new nodes have registered ids with English texts.
    for (const char* key : {"IDSEmSMTPGroup", "IDSEmPOPGroup", "IDSEmPOPServerName"}) {
        EXPECT_NE(CParametersTree::LookupTextId(key), 0) << key;
        // A registered id is not enough: the text lookup must also succeed, and a result
        // containing "not found" counts as a missing text.
        EXPECT_EQ(Text(key).find("not found"), std::string::npos) << key;
    }
}

TEST(schemaEmailLayout, MainTreeInEitherLayout) {
    const CSystemParametersTree flat;
    const CSystemParametersTree grouped(EmailLayout::kGrouped);
    EXPECT_EQ(schema::EmailLayoutOf(flat), EmailLayout::kFlat);
    EXPECT_EQ(schema::EmailLayoutOf(grouped), EmailLayout::kGrouped);
    // The three extra nodes are the SMTP group, the POP group and the POP server address; every
    // other setting exists in both layouts and only changes its parent.
    EXPECT_EQ(grouped.GetItemCount(), flat.GetItemCount() + 3);
    // The extra nodes lie inside the e-mail subtree, so the top level must be the same list in the
    // same order.
    EXPECT_EQ(EmailChildIds(grouped, nullptr), EmailChildIds(flat, nullptr));
    // The paths the system parameters page reads hold in both.
    for (const char* path : {"IDEmailIntegration|IDEmailIntegration1", "IDEmailIntegration|IDSEmAddress",
                             "IDEmailIntegration|IDSEmMaxMessLen"}) {
        // These asserts must come before the id comparison, which dereferences both nodes.
        ASSERT_NE(flat.GetParameterNodeByID(path), nullptr) << path;
        ASSERT_NE(grouped.GetParameterNodeByID(path), nullptr) << path;
        EXPECT_EQ(EmailIdOf(flat.GetParameterNodeByID(path)), EmailIdOf(grouped.GetParameterNodeByID(path))) << path;
    }
    // schemadump's view of the grouped tree shows the groups.
    const std::string dump = schema::DumpTree(grouped);
    EXPECT_NE(dump.find(Text("IDSEmPOPServerName")), std::string::npos);
    EXPECT_NE(dump.find(Text("IDSEmSMTPGroup")), std::string::npos);

    EXPECT_EQ(schema::EmailLayoutForTable(10), EmailLayout::kFlat);
    EXPECT_EQ(schema::EmailLayoutForTable(11), EmailLayout::kFlat);
    EXPECT_EQ(schema::EmailLayoutForTable(20), EmailLayout::kGrouped);
    // A table version without a known layout gives an empty optional instead of falling back to
    // one of the two layouts.
    EXPECT_FALSE(schema::EmailLayoutForTable(12).has_value());
}

TEST(schemaEmailLayout, SwitchingLayoutsKeepsTheSharedValues) {
    CSystemParametersTree tree;
    FillEmail(tree, EmailLayout::kFlat);
    // A value outside the e-mail subtree shows that a switch leaves the rest of the tree alone.
    SetValueAt(tree, "IDFaxMgmt|IDFaxManagerMbxNo", "555");
    // This dump is the reference for the whole round trip, flat to grouped and back, and must be
    // taken after all values are set.
    const std::string before = schema::DumpTree(tree);

    ASSERT_TRUE(schema::SetEmailLayout(tree, EmailLayout::kGrouped));
    EXPECT_EQ(schema::EmailLayoutOf(tree), EmailLayout::kGrouped);
    ExpectEmail(tree, EmailLayout::kGrouped);
    // The flat layout has no value to hand over for this node, so it starts out empty after the
    // switch.
    EXPECT_EQ(ValueAt(tree, Path(kPop, "IDSEmPOPServerName").c_str()), "");
    EXPECT_EQ(ValueAt(tree, "IDFaxMgmt|IDFaxManagerMbxNo"), "555");
    EXPECT_EQ(EmailIdOf(tree.GetChild(nullptr, 11)), 496);             // still the last top-level subtree
    ASSERT_TRUE(schema::SetEmailLayout(tree, EmailLayout::kGrouped));  // already there: unchanged
    ExpectEmail(tree, EmailLayout::kGrouped);

    // The address gives the grouped tree something the flat one cannot hold. Going back to flat
    // drops it, and the dump must still equal the one taken before the first switch.
    SetValueAt(tree, Path(kPop, "IDSEmPOPServerName"), "192.168.1.21");
    ASSERT_TRUE(schema::SetEmailLayout(tree, EmailLayout::kFlat));
    EXPECT_EQ(schema::DumpTree(tree), before);

    // A tree with no nodes has no e-mail subtree to replace, so the switch reports failure.
    CParametersTree none;
    EXPECT_FALSE(schema::SetEmailLayout(none, EmailLayout::kGrouped));
}

// A set keeps its layout through its stream and through a reset of its trees.
TEST(schemaEmailLayout, SetStreamAndClearKeepTheLayout) {
    CSystemParameters set;
    // The layout has to be switched before the values are filled in, because the grouped key paths
    // do not exist in a flat tree.
    ASSERT_TRUE(schema::SetEmailLayout(set.GetMainTree(), EmailLayout::kGrouped));
    FillEmail(set.GetMainTree(), EmailLayout::kGrouped);
    SetValueAt(set.GetMainTree(), Path(kPop, "IDSEmPOPServerName"), "10.0.0.5");

    // The copy starts out flat, so a grouped result can only have come from the assignment.
    CSystemParameters copy;
    copy.Assign(set);
    EXPECT_EQ(schema::EmailLayoutOf(copy.GetMainTree()), EmailLayout::kGrouped);
    ExpectEmail(copy.GetMainTree(), EmailLayout::kGrouped);
    EXPECT_EQ(ValueAt(copy.GetMainTree(), Path(kPop, "IDSEmPOPServerName").c_str()), "10.0.0.5");
    EXPECT_EQ(schema::DumpTree(copy.GetMainTree()), schema::DumpTree(set.GetMainTree()));

    // Clearing resets the values but not the layout, so the reference is a fresh grouped tree; a
    // default-constructed one would be flat.
    copy.Clear(CSystemParameters::kTrees);
    EXPECT_EQ(schema::EmailLayoutOf(copy.GetMainTree()), EmailLayout::kGrouped);
    EXPECT_EQ(schema::DumpTree(copy.GetMainTree()), schema::DumpTree(CSystemParametersTree(EmailLayout::kGrouped)));

    // A flat set streamed into a grouped one makes it flat.
    CSystemParameters flat;
    // The copy is grouped at this point. The layout follows the source of the assignment, not the
    // target.
    copy.Assign(flat);
    EXPECT_EQ(schema::EmailLayoutOf(copy.GetMainTree()), EmailLayout::kFlat);
}

// The POP server address gets the check of the SMTP server address.
TEST(schemaEmailLayout, PopServerAddressIsCheckedLikeTheSmtpServer) {
    CEmailIntegrationTree tree(EmailLayout::kGrouped);
    CParametersNode* pop = NodeAt(tree, Path(kPop, "IDSEmPOPServerName").c_str());
    CParametersNode* smtp = NodeAt(tree, "IDEmailIntegration|IDSEmSMTPServerName");
    ASSERT_NE(pop, nullptr);
    ASSERT_NE(smtp, nullptr);
    CValidateParams validator;
    for (const char* text : {"192.168.1.21", "", "192.168.1", "300.1.1.1", "pop.example.org"}) {
        // Each call gets its own string, so the second check sees the original text even if the
        // first one altered its argument.
        std::string a = text, b = text;
        // Only acceptance or refusal is compared, since a result with a value means the text was
        // refused; the messages themselves may differ.
        EXPECT_EQ(validator.Validate(pop, a, schema::VALIDATE_SYSTEM).has_value(),
                  validator.Validate(smtp, b, schema::VALIDATE_SYSTEM).has_value())
            << text;
    }
    std::string bad = "300.1.1.1";
    // The loop would also pass if both nodes accepted everything, so one refusal is pinned down
    // here: 300 is beyond 255, the highest value of an address part.
    EXPECT_TRUE(validator.Validate(pop, bad, schema::VALIDATE_SYSTEM).has_value());
}
