/*
 * Checks that a parameter tree survives saving and loading, and that damaged input is refused
 * without changing the tree it was meant for. BuildRich makes the sample tree, Saved turns a tree
 * into bytes and LoadBytes feeds bytes back. Round trips compare both the description of the tree
 * and the bytes of a second save. The refusal tests cut, patch or hand-write the bytes and then
 * look at whether the target still holds its old node.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "outside/templates/templates.h"
#include "tests/outside/templates/tree_helpers.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A tree with every kind of thing a node carries.
void BuildRich(CParametersTree& tree) {
    CParametersNode* root = tree.InsertItem(MakeNode(10, "Root"));
    root->SetStyle(1);
    root->SetColor(0x123456);
    CParametersNode* number =
        tree.InsertItem(MakeNode(11, "Number", ParamAttr::kText, 0, CVariant(12), CVariant::VT_I4), root);
    number->GetParameterDescriptor()->SetMaxTextLen(3);
    number->GetParameterDescriptor()->SetProtocolAttributes(0x77);
    CParametersNode* choice =
        tree.InsertItem(MakeNode(12, "Choice", ParamAttr::kList, 0, CVariant(), CVariant::VT_BSTR), root);
    // The choices mix texts and a number, and the selection is set to 2, so it differs from both
    // the first choice and the -1 that stands for none.
    CParameterDescriptor* dc = choice->GetParameterDescriptor();
    dc->InsertEnum(CVariant("On"), 0);
    dc->InsertEnum(CVariant(5));
    dc->InsertEnum(CVariant("Off"));
    dc->SetSelectedEnum(2, true);
    CParametersNode* date = tree.InsertItem(MakeNode(13, "Date", ParamAttr::kDate | 0x4000, ParamState::kValuePresent,
                                                     CVariant::Date(45000.5), CVariant::VT_DATE),
                                            root);
    date->SetName("Date (kept)", true);
    CParametersNode* pw = tree.InsertItem(MakeNode(14, "Password", 0x100), root);
    pw->GetParameterDescriptor()->GetUserStream(true)->WriteString("s3cr\xE9t");
    pw->GetParameterDescriptor()->Disable(true, true);
    // Placed under the password node, which gives the tree a third level and a node that has both
    // a user stream and a child.
    CParametersNode* opt = tree.InsertItem(MakeNode(15, "Option", 0xC, 1, CVariant::Real(0.25)), pw);
    (void)opt;
    // Created directly instead of through MakeNode, so that the stream also holds a node without a
    // descriptor. The tree takes the pointer; nothing here deletes it.
    auto* bare = new CParametersNode();
    bare->SetName("No descriptor");
    tree.InsertItem(bare);
    tree.InsertItem(MakeNode(16, "Null", 0, 0, CVariant::Null()));
}

// Uses EXPECT because the fatal ASSERT form needs a function that returns void.
Bytes Saved(CParametersTree& tree) {
    CMemoryStream ms(true);
    EXPECT_TRUE(tree.Save(ms.GetStream()));
    return ms.GetContent();
}

bool LoadBytes(CParametersTree& tree, const Bytes& bytes) {
    CMemoryStream ms(true);
    if (!bytes.empty()) ms.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ms.SeekToBegin();
    return tree.Load(ms.GetStream());
}

// Overwrites four bytes in place, low byte first: 0x10000 becomes 0, 0, 1, 0. The caller must keep
// at + 4 within the vector.
void PutU32(Bytes& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(TemplatesTreeSerialize, RoundTripKeepsEverything) {
    CParametersTree tree;
    BuildRich(tree);
    const Bytes bytes = Saved(tree);

    CParametersTree back;
    // Loading has to replace the content, so this node must be gone from the comparison below.
    back.InsertItem(MakeNode(1, "to be replaced"));
    ASSERT_TRUE(LoadBytes(back, bytes));
    EXPECT_EQ(DescribeTree(back), DescribeTree(tree));
    EXPECT_EQ(back.GetItemCount(), tree.GetItemCount());
    // A second save must give the same bytes, which also covers stored fields that the description
    // might not show.
    EXPECT_EQ(Saved(back), bytes);
    EXPECT_EQ(back.GetSerializeVersion(), CParametersTree::kSerializeVersion);
}

TEST(TemplatesTreeSerialize, EmptyTreeRoundTrips) {
    CParametersTree tree;
    CParametersTree back;
    back.InsertItem(MakeNode(1, "old"));
    ASSERT_TRUE(LoadBytes(back, Saved(tree)));
    EXPECT_EQ(back.GetItemCount(), 0);
}

TEST(TemplatesTreeSerialize, TreesFollowEachOtherInOneStream) {
    CParametersTree first, second;
    BuildRich(first);
    second.InsertItem(MakeNode(20, "Second"));
    CMemoryStream ms(true);
    ASSERT_TRUE(first.Save(ms.GetStream()));
    // The marker shows that a load stops exactly behind its own tree. Reading one byte too many or
    // too few would spoil the marker and the second tree.
    ms.WriteInt(0x5A5A);
    ASSERT_TRUE(second.Save(ms.GetStream()));
    ms.SeekToBegin();

    CParametersTree a, b;
    int32_t marker = 0;
    ASSERT_TRUE(a.Load(ms.GetStream()));
    ms.ReadInt(marker);
    ASSERT_TRUE(b.Load(ms.GetStream()));
    EXPECT_EQ(marker, 0x5A5A);
    EXPECT_EQ(DescribeTree(a), DescribeTree(first));
    EXPECT_EQ(DescribeTree(b), DescribeTree(second));
}

TEST(TemplatesTreeSerialize, EveryTruncationIsRefusedAndLeavesTheTree) {
    CParametersTree tree;
    BuildRich(tree);
    const Bytes bytes = Saved(tree);
    CParametersTree target;
    target.InsertItem(MakeNode(1, "keep"));
    // Tries each proper prefix, from no bytes up to one byte short of the whole. The same target
    // is used throughout, so damage from any refused load would show up.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        ASSERT_FALSE(LoadBytes(target, Bytes(bytes.begin(), bytes.begin() + n))) << n;
        ASSERT_EQ(Dump(target), "keep") << n;
    }
}

TEST(TemplatesTreeSerialize, CorruptStreamsAreRefused) {
    // Offsets into the form of a tree holding one node "N" with a descriptor:
    // 0 version, 4 magic, 8 format, 12 top-level count, 16 name length, 20 name,
    // 21 node flags, 25 colour, 29 style, 33 descriptor flag, 37 id, 41 type,
    // 45 generic, 49 protocol, 53 max length, 57 state, 61 descriptor flags,
    // 65 value type, 69 choice count, 73 selected, 77 user stream flag, 81 children.
    CParametersTree one;
    one.InsertItem(MakeNode(7, "N"));
    const Bytes good = Saved(one);
    // Guards the offsets listed above: the child count at 81 takes the last four bytes, which
    // makes 85. If the layout changes, this fails before the cases patch wrong fields.
    ASSERT_EQ(good.size(), 85u);
    struct Case {
        const char* name;
        std::size_t at;
        uint32_t value;
    };
    // Each value breaks one rule. The node has no choices, so even selection 0 is out of range; -1
    // is allowed, and 0xFFFFFFFE is -2, one below it.
    const Case cases[] = {
        {"bad magic", 4, 0x12345678},
        {"newer format", 8, 2},
        {"top-level count beyond the data", 12, 2},
        {"huge top-level count", 12, 0xFFFFFFFF},
        {"name longer than the data", 16, 0x7FFFFFFF},
        {"unknown node flag", 21, 0x2},
        {"descriptor flag not 0 or 1", 33, 2},
        {"type beyond 16 bits", 41, 0x10000},
        {"negative max length", 53, 0xFFFFFFFF},
        {"unknown descriptor flag", 61, 0x4},
        {"unknown value type", 65, 99},
        {"huge choice count", 69, 0x10000000},
        {"selected beyond the choices", 73, 0},
        {"selected below -1", 73, 0xFFFFFFFE},
        {"user stream flag not 0 or 1", 77, 5},
        {"user stream beyond the data", 77, 1},
        {"child count beyond the data", 81, 1},
        {"huge child count", 81, 0xFFFFFFFF},
    };
    for (const Case& k : cases) {
        // Starts from a fresh copy, so exactly one field is wrong in each case.
        Bytes bad = good;
        PutU32(bad, k.at, k.value);
        CParametersTree target;
        target.InsertItem(MakeNode(1, "keep"));
        EXPECT_FALSE(LoadBytes(target, bad)) << k.name;
        EXPECT_EQ(Dump(target), "keep") << k.name;
    }
    CParametersTree check;
    // The unpatched bytes still load, which shows that the refusals above come from the patched
    // fields.
    EXPECT_TRUE(LoadBytes(check, good));
}

TEST(TemplatesTreeSerialize, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    // A chain deeper than the limit, written by hand: each level one node with one
    // child.
    CMemoryStream ms(true);
    // The header in the order listed above: version, magic, format and one top-level node.
    ms.WriteInt(1).WriteInt(0x45525450).WriteInt(1).WriteInt(1);
    for (int i = 0; i < 10000; ++i) {
        // An empty name is just its zero length; then come node flags, colour, style and a
        // descriptor flag of 0, which lets the descriptor fields be left out.
        ms.WriteString("").WriteInt(0).WriteInt(0).WriteInt(0).WriteInt(0);  // node, no descriptor
        ms.WriteInt(1);                                                      // one child
    }
    // The innermost node closes the chain with a child count of 0. The stream is therefore
    // complete, and depth is the only reason left to refuse it.
    ms.WriteString("").WriteInt(0).WriteInt(0).WriteInt(0).WriteInt(0).WriteInt(0);
    ms.SeekToBegin();
    CParametersTree tree;
    EXPECT_FALSE(tree.Load(ms.GetStream()));
    EXPECT_EQ(tree.GetItemCount(), 0);

    // At the limit it loads.
    CParametersTree chain;
    CParametersNode* parent = nullptr;
    // Each new node becomes the parent of the next, and the null parent at the start puts the
    // first one at the top level. The chain has kMaxDepth levels of one node each, so the item
    // count below equals the depth.
    for (int i = 0; i < CParametersTree::kMaxDepth; ++i) parent = chain.InsertItem(MakeNode(1, "x"), parent);
    CParametersTree back;
    EXPECT_TRUE(LoadBytes(back, Saved(chain)));
    EXPECT_EQ(back.GetItemCount(), CParametersTree::kMaxDepth);
}

}  // namespace
