/*
 * Exercises the parameter tree, its nodes, their descriptors and the value and stream types behind
 * them, through one Google Test fixture. Tests build trees from loose nodes and compare them with
 * the text from Dump, where parentheses hold a node's children and commas part siblings:
 * "A(B,C),D" has two top-level nodes, the first with two children. Name registrations and the
 * language engine are static in the tree class, so they outlast a test; the fixture installs them
 * before each test and removes them afterwards. Much of the rest pins ownership: which tree frees
 * a node after an insert, a copy, a move or a loan.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "outside/templates/templates.h"
#include "tests/outside/templates/fake_engine.h"
#include "tests/outside/templates/tree_helpers.h"

namespace {

// Google Test builds a new fixture for each test, so the tree starts empty every time; only the
// static registrations and the engine pointer need explicit setup and cleanup.
class TemplatesTree : public ::testing::Test {
protected:
    void SetUp() override {
        // Names left by earlier code in the same process would still resolve, so the tables are
        // emptied before the known set goes in.
        CParametersTree::ClearRegistrations();
        // Number 14 (IDE) serves many unrelated nodes in these tests: node numbers need not be
        // unique in a tree, not even among siblings.
        const std::pair<int32_t, const char*> ids[] = {{10, "IDA"}, {11, "IDB"}, {12, "IDC"},
                                                       {13, "IDD"}, {14, "IDE"}, {20, "IDMailboxParam"}};
        for (auto& [n, name] : ids) CParametersTree::RegisterTextId(n, name);
        engine.enumTexts = {{105, "Enable"}, {106, "Disable"}, {107, "Maybe"}};
        // Number 12 has no text on purpose: the translation test relies on node C keeping its name
        // because the engine has nothing for it.
        engine.texts = {{10, "Alpha"}, {11, "Beta"}};
        CParametersTree::SetMultilanguageEngine(&engine);
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so the tree still holds its nodes here,
        // and the static pointer lets go of the engine while the engine still exists.
        CParametersTree::ReleaseMultilanguageEngine();
        CParametersTree::ClearRegistrations();
        EXPECT_EQ(engine.refs, 1u);  // every reference taken was given back
    }

    // A(B,C),D with ids 10..13.
    void BuildSmall() {
        // With no position given, a node goes to the end of its sibling list. D is inserted before
        // B and C, yet ends up after A's whole subtree because it is A's sibling.
        a = tree.InsertItem(MakeNode(10, "A"));
        d = tree.InsertItem(MakeNode(13, "D"));
        b = tree.InsertItem(MakeNode(11, "B"), a);
        c = tree.InsertItem(MakeNode(12, "C"), a);
    }

    // Declared before the tree, so it is destroyed after it.
    FakeEngine engine;
    CParametersTree tree;
    // The tree owns these nodes. The pointers are null until BuildSmall runs, and they dangle once
    // their node is deleted: deleting a also invalidates b and c.
    CParametersNode *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

// Inserts in the middle of both levels, then checks every link direction, since a middle insert
// has to repair the links of both neighbours as well as the parent.
TEST_F(TemplatesTree, NavigationFollowsInsertionOrder) {
    BuildSmall();
    tree.InsertItem(MakeNode(14, "E"), a, b);        // after B, before C
    tree.InsertItem(MakeNode(14, "F"), nullptr, a);  // top level after A
    EXPECT_EQ(Dump(tree), "A(B,E,C),F,D");
    EXPECT_EQ(tree.GetItemCount(), 6);
    EXPECT_EQ(tree.GetRootItem(), a);
    EXPECT_EQ(tree.GetChildItem(a), b);
    EXPECT_EQ(tree.GetChild(a, 2), c);
    // A's children are B, E and C at indexes 0 to 2, so 3 is the first index past the end and
    // gives null.
    EXPECT_EQ(tree.GetChild(a, 3), nullptr);
    EXPECT_EQ(tree.GetChildCount(a), 3);
    // A null parent stands for the top level, which holds A, F and D.
    EXPECT_EQ(tree.GetChildCount(nullptr), 3);
    EXPECT_EQ(tree.GetPrevSiblingItem(b), nullptr);
    EXPECT_EQ(tree.GetNextSiblingItem(c), nullptr);
    EXPECT_EQ(tree.GetParentItem(c), a);
    EXPECT_EQ(tree.GetParentItem(a), nullptr);
    EXPECT_FALSE(tree.ItemHasChildren(d));
    // The backward link of C must lead to E, the node put in before it, and no longer to B.
    EXPECT_EQ(c->GetPrevSibling()->GetName().str(), "E");
}

// An insert is refused when the node already belongs to a tree, or when the parent or the sibling
// to follow does not fit this tree. A refusal returns null and changes neither the shape nor the
// count.
TEST_F(TemplatesTree, InsertRefusesNodesAndPositionsThatDoNotFit) {
    BuildSmall();
    CParametersTree other;
    CParametersNode* foreign = other.InsertItem(MakeNode(14, "X"));
    struct Case {
        const char* name;
        CParametersNode* node;
        CParametersNode* parent;
        CParametersNode* after;
    };
    // One loose node serves several rows, which works only because a refused insert leaves it
    // unowned and unlinked.
    CParametersNode* loose = MakeNode(14, "L");
    const Case cases[] = {
        {"node already in this tree", b, nullptr, nullptr},    {"node in another tree", foreign, nullptr, nullptr},
        {"parent from another tree", loose, foreign, nullptr}, {"after is not a child of the parent", loose, a, d},
        {"after from another tree", loose, nullptr, foreign},  {"no node", nullptr, nullptr, nullptr},
    };
    for (const Case& k : cases) EXPECT_EQ(tree.InsertItem(k.node, k.parent, k.after), nullptr) << k.name;
    EXPECT_EQ(Dump(tree), "A(B,C),D");
    EXPECT_EQ(tree.GetItemCount(), 4);
    // No insert accepted the node, so the tree never took ownership and the test has to free it.
    delete loose;
}

// Deleting a node takes its descendants with it: A, B and C go at once, so the count falls from 4
// to 1.
TEST_F(TemplatesTree, DeleteRemovesSubtreesAndKeepsTheCount) {
    BuildSmall();
    EXPECT_FALSE(tree.DeleteItem(nullptr));
    EXPECT_TRUE(tree.DeleteItem(a));
    EXPECT_EQ(Dump(tree), "D");
    EXPECT_EQ(tree.GetItemCount(), 1);
    tree.DeleteAllItems();
    EXPECT_EQ(tree.GetRootItem(), nullptr);
    EXPECT_EQ(tree.GetItemCount(), 0);
}

// A path is a list of registered names separated by bars. The first is looked up at the top level,
// each later one among the children of the node found before. "IDA|IDB|IDC" fails because C is B's
// sibling, not its child.
TEST_F(TemplatesTree, PathLookup) {
    BuildSmall();
    c->GetParameterDescriptor()->SetValue("value of C");
    struct Case {
        const char* path;
        CParametersNode* expected;
    };
    const Case cases[] = {
        {"IDA|IDC", c},
        {"ida|idc", c},     // names ignore case
        {"|IDA||IDB|", b},  // empty tokens are skipped
        {"IDD", d},
        {"|||", nullptr},  // no tokens
        {"", nullptr},
        {"IDC", nullptr},  // not at the top level
        {"IDA|IDD", nullptr},
        {"IDA|IDUnknown", nullptr},
        {"IDA|IDB|IDC", nullptr},
    };
    for (const Case& k : cases) EXPECT_EQ(tree.GetParameterNodeByID(k.path), k.expected) << k.path;
    EXPECT_EQ(tree.GetParameterDescriptorByID("IDA|IDC"), c->GetParameterDescriptor());
    // Preset text shows what a failed lookup does to the output: the successful call replaces it,
    // and the failed one after that leaves "value of C" in place.
    CSTR::CString text = "untouched";
    EXPECT_TRUE(tree.GetValueAsStringByID("IDA|IDC", text));
    EXPECT_EQ(text.str(), "value of C");
    EXPECT_FALSE(tree.GetValueAsStringByID("IDX", text));
    EXPECT_EQ(text.str(), "value of C");
    EXPECT_EQ(c->ML_GetTextID().str(), "IDC");
    EXPECT_EQ(tree.GetParameterNodeByID(nullptr), nullptr);
}

// Registering again: a name takes its latest number and a number its latest name;
// a spelling that differs only in case is found by the first name registered.
TEST_F(TemplatesTree, RegisteringAgainReplacesAndTheFirstSpellingAnswersCaseBlindly) {
    // The old number keeps its name: after this both 10 and 30 answer "IDA", while the exact name
    // "IDA" gives only 30.
    CParametersTree::RegisterTextId(30, "IDA");        // IDA: 10 -> 30
    // Numbers and names are replaced independently. "IDB" still gives 11, although 11 now answers
    // "IDRenamed".
    CParametersTree::RegisterTextId(11, "IDRenamed");  // 11: IDB -> IDRenamed
    CParametersTree::RegisterTextId(40, "Ida");        // another spelling of IDA
    struct ByName {
        const char* name;
        int32_t number;
    };
    // An exact spelling comes before the case-blind match. "IDA" gives 30 and "Ida" gives 40, but
    // "iDA" was never registered as spelt, so it gets 10, the number of the first IDA
    // registration. Unknown and empty names give 0.
    for (const ByName& c : {ByName{"IDA", 30}, ByName{"Ida", 40}, ByName{"iDA", 10}, ByName{"IDB", 11},
                            ByName{"idrenamed", 11}, ByName{"IDX", 0}, ByName{"", 0}})
        EXPECT_EQ(CParametersTree::LookupTextId(c.name), c.number) << c.name;
    for (const ByName& c : {ByName{"IDA", 10}, ByName{"IDA", 30}, ByName{"IDRenamed", 11}, ByName{"Ida", 40},
                            ByName{"", 99}})
        EXPECT_EQ(CParametersTree::LookupTextIdName(c.number), c.name) << c.number;

    CParametersTree::ClearRegistrations();
    // Both spellings are tried because the exact and the case-blind lookup can give different
    // answers; clearing has to empty both.
    EXPECT_EQ(CParametersTree::LookupTextId("IDA"), 0);
    EXPECT_EQ(CParametersTree::LookupTextId("ida"), 0);
    EXPECT_EQ(CParametersTree::LookupTextIdName(30), "");
}

// A group begins at the node passed in and ends before the next group start, or before the first
// node that is not an option. Here that gives A,B and C,D, with E outside both.
TEST_F(TemplatesTree, RadioGroups) {
    using namespace ParamAttr;
    // Options A (group start), B, C (group start), D, then a plain node E.
    CParametersNode* parent = tree.InsertItem(MakeNode(10, "P"));
    // The last argument is the initial state, whose bit 0 means "on": A, D and E start on.
    CParametersNode* oa = tree.InsertItem(MakeNode(11, "A", kOption | kOptionGroupStart, 1), parent);
    CParametersNode* ob = tree.InsertItem(MakeNode(11, "B", kOption), parent);
    CParametersNode* oc = tree.InsertItem(MakeNode(11, "C", kOption | kOptionGroupStart), parent);
    CParametersNode* od = tree.InsertItem(MakeNode(11, "D", kOption, 1), parent);
    // E is on but is no option, so it shows up any search or update that runs past the end of the
    // second group.
    tree.InsertItem(MakeNode(11, "E", 0, 1), parent);
    auto on = [](CParametersNode* n) { return (n->GetParameterDescriptor()->GetState() & 1) != 0; };

    // A value that no call should report, so the checks below prove that the position was really
    // written.
    int pos = -5;
    EXPECT_EQ(tree.GetRadioCheck(oa, &pos), oa);
    EXPECT_EQ(pos, 0);
    // Positions count from the node passed in: C is 0 and D is 1.
    EXPECT_EQ(tree.GetRadioCheck(oc, &pos), od);
    EXPECT_EQ(pos, 1);

    // C on: D goes off; the first group and the plain node stay as they were.
    EXPECT_EQ(tree.SetRadioCheck(oc, 0), oc);
    EXPECT_TRUE(on(oc));
    EXPECT_FALSE(on(od));
    EXPECT_TRUE(on(oa));
    // Position 1 counted from A is B. C's start flag closes the group there, so C, switched on
    // above, is not touched.
    EXPECT_EQ(tree.SetRadioCheck(oa, 1), ob);
    EXPECT_FALSE(on(oa));
    EXPECT_TRUE(on(ob));

    // Positions outside the group change nothing.
    EXPECT_EQ(tree.SetRadioCheck(oc, 2), nullptr);
    EXPECT_EQ(tree.SetRadioCheck(oc, -1), nullptr);
    // A refused position must not clear the current choice either; C stays on after both calls.
    EXPECT_TRUE(on(oc));

    // No member on.
    tree.SetRadioCheck(oc, 0);
    oc->GetParameterDescriptor()->SetState(0);
    // E still has its bit set, so a search that went beyond D would return E here instead of null
    // with position -1.
    EXPECT_EQ(tree.GetRadioCheck(oc, &pos), nullptr);
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(tree.GetRadioCheck(nullptr, &pos), nullptr);
}

// When the first node is not an option, a missing option flag does not end the group. All three
// siblings belong to it and position 2 is C; with the rule for options the group would stop at
// once.
TEST_F(TemplatesTree, RadioGroupOfPlainNodesRunsToTheEnd) {
    CParametersNode* parent = tree.InsertItem(MakeNode(10, "P"));
    CParametersNode* first = tree.InsertItem(MakeNode(11, "A"), parent);
    tree.InsertItem(MakeNode(11, "B"), parent);
    CParametersNode* third = tree.InsertItem(MakeNode(11, "C"), parent);
    EXPECT_EQ(tree.SetRadioCheck(first, 2), third);
    int pos = -1;
    EXPECT_EQ(tree.GetRadioCheck(first, &pos), third);
    EXPECT_EQ(pos, 2);
}

// The selected index follows the value's text: setting a value that equals a choice selects that
// choice, and any other text gives -1.
TEST_F(TemplatesTree, ChoicesFollowTheValueText) {
    CParameterDescriptor d;
    d.SetParameterType(CVariant::VT_BSTR);
    // The zero ends the list, so it is not a choice and the count is 2.
    const int32_t ids[] = {105, 106, 0};
    d.EnumerationML(ids);
    ASSERT_EQ(d.GetEnumCount(), 2);
    EXPECT_EQ(d.GetEnumAsStringAt(1).str(), "Disable");
    EXPECT_EQ(d.GetEnumIdAt(1), 106);
    EXPECT_EQ(d.GetSelectedEnum(), -1);

    // With true the choice's text also becomes the value, as the next check shows.
    EXPECT_TRUE(d.SetSelectedEnum(1, true));
    EXPECT_EQ(d.GetValueAsString().str(), "Disable");
    d.SetValue("Enable");
    EXPECT_EQ(d.GetSelectedEnum(), 0);
    d.SetValue("Something typed");
    EXPECT_EQ(d.GetSelectedEnum(), -1);
    // Valid indexes are 0 and 1 here. A refused index leaves the typed value alone, which the
    // check two lines down confirms.
    EXPECT_FALSE(d.SetSelectedEnum(2, true));
    EXPECT_FALSE(d.SetSelectedEnum(-1, true));
    EXPECT_EQ(d.GetValueAsString().str(), "Something typed");

    // Inserted entries: at a position, an id-text entry, and one selected at once.
    EXPECT_EQ(d.InsertEnum(CVariant(), 107, 0), 0);
    EXPECT_EQ(d.GetEnumAsStringAt(0).str(), "Maybe");
    // Position -1 appends: after Maybe, Enable and Disable the new entry gets index 3. The last
    // argument selects it at once, so the value becomes "Typed".
    EXPECT_EQ(d.InsertEnum(CVariant("Typed"), 0, -1, 1), 3);
    EXPECT_EQ(d.GetSelectedEnum(), 3);
    EXPECT_EQ(d.GetValueAsString().str(), "Typed");
    // An index past the end gives an empty variant, not an error.
    EXPECT_EQ(d.GetEnumAt(9).GetType(), CVariant::VT_EMPTY);

    d.ClearEnum();
    EXPECT_EQ(d.GetEnumCount(), 0);
    EXPECT_EQ(d.GetSelectedEnum(), -1);
}

TEST_F(TemplatesTree, LiteralChoicesKeepTheirValues) {
    CParameterDescriptor d;
    d.SetParameterType(CVariant::VT_I4);
    // The empty variant ends the list of literal values, as the zero does in a list of text
    // numbers. An empty value therefore cannot be offered this way.
    const CVariant values[] = {CVariant(1), CVariant(2), CVariant(3), CVariant()};
    d.Enumeration(values);
    ASSERT_EQ(d.GetEnumCount(), 3);
    d.SetSelectedEnum(2, true);
    // The value takes the choice's own type, the integer 3 and not the text "3".
    EXPECT_EQ(d.GetValue(), CVariant(3));
    d.SetValue("2");  // integer node: the text becomes the integer 2
    EXPECT_EQ(d.GetValue(), CVariant(2));
    EXPECT_EQ(d.GetSelectedEnum(), 1);
    // Duplicate texts: the index last selected wins.
    d.InsertEnum(CVariant(2));
    // The choices are now 1, 2, 3, 2, so indexes 1 and 3 have the same text. Matching by text
    // alone would answer 1; the remembered index must win while its text still fits.
    d.SetSelectedEnum(3, true);
    EXPECT_EQ(d.GetSelectedEnum(), 3);
}

// Changing the language replaces node names and choice texts, and a value that equals a choice has
// to move along with it.
TEST_F(TemplatesTree, TranslateTreeRereadsNamesAndChoiceTexts) {
    BuildSmall();
    // Number 11 does have a text, "Beta", so without the second argument the translation would
    // overwrite this name.
    b->SetName("Beta (#02)", true);  // the program's own name stays
    CParameterDescriptor* dc = c->GetParameterDescriptor();
    const int32_t ids[] = {105, 106, 0};
    dc->EnumerationML(ids);
    dc->SetSelectedEnum(1, true);
    CParameterDescriptor* dd = d->GetParameterDescriptor();
    dd->EnumerationML(ids);
    dd->SetValue("Typed by hand");

    engine.enumTexts = {{105, "Aktiv"}, {106, "Inaktiv"}};
    // The value "Disable" matches none of the new texts, so the selection must be known from
    // before they are replaced. Index 1 then stays selected and the value becomes "Inaktiv".
    tree.TranslateTree();
    EXPECT_EQ(a->GetName().str(), "Alpha");
    EXPECT_EQ(b->GetName().str(), "Beta (#02)");
    EXPECT_EQ(c->GetName().str(), "C");  // no text for id 12: unchanged
    EXPECT_EQ(dc->GetEnumAsStringAt(0).str(), "Aktiv");
    EXPECT_EQ(dc->GetValueAsString().str(), "Inaktiv");
    EXPECT_EQ(dc->GetSelectedEnum(), 1);
    // This value matched no choice before the change, so there is no index to follow and the text
    // stays as typed.
    EXPECT_EQ(dd->GetValueAsString().str(), "Typed by hand");
}

TEST_F(TemplatesTree, EnumTextWithoutEngineIsAMarkerNamingTheNumber) {
    CParametersTree::ReleaseMultilanguageEngine();
    EXPECT_EQ(CParametersTree::GetEnumTextByID(37).str(), "*** Enum 37 not found ***");
    // Choices are found by their text, so two missing texts must differ; with the same marker, two
    // choices could not be told apart.
    EXPECT_NE(CParametersTree::GetEnumTextByID(37), CParametersTree::GetEnumTextByID(38));
    // Puts the engine back, so the release in TearDown has a matching reference and the final
    // count comes out at 1.
    CParametersTree::SetMultilanguageEngine(&engine);
    EXPECT_EQ(CParametersTree::GetEnumTextByID(105).str(), "Enable");
}

// A clone carries the node's own data, including the descriptor and its user stream, but no
// children, parent or owner tree, even though A has two children and sits in a tree.
TEST_F(TemplatesTree, CloneIsADeepCopyOfTheNodeAlone) {
    BuildSmall();
    a->SetColor(0xFF0000);
    a->SetStyle(1);
    CParameterDescriptor* da = a->GetParameterDescriptor();
    da->SetValue("original");
    da->GetUserStream(true)->WriteString("secret");

    std::unique_ptr<CParametersNode> copy(a->Clone());
    EXPECT_EQ(Describe(copy.get()), Describe(a));
    EXPECT_EQ(copy->GetFirstChild(), nullptr);
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(copy->GetOwnerTree(), nullptr);

    copy->GetParameterDescriptor()->SetValue("changed");
    // Replaces the stream of the copy only. If both descriptors shared one stream, the original's
    // "secret" would be gone.
    copy->GetParameterDescriptor()->CreateUserStream()->WriteInt(1);
    EXPECT_EQ(da->GetValueAsString().str(), "original");
    std::string s;
    da->GetUserStream()->ReadString(s);
    EXPECT_EQ(s, "secret");

    // The copy can go into another tree.
    CParametersTree other;
    // The tree owns the node once it is accepted, so the smart pointer has to let go of it;
    // otherwise it would be deleted twice.
    CParametersNode* inserted = other.InsertItem(copy.release());
    EXPECT_NE(inserted, nullptr);
    EXPECT_EQ(inserted, other.GetRootItem());
}

TEST_F(TemplatesTree, WholeTreeInsertCopiesInOrderAfterAGivenNode) {
    BuildSmall();
    CParametersTree source;
    CParametersNode* x = source.InsertItem(MakeNode(14, "X"));
    source.InsertItem(MakeNode(14, "X1"), x);
    source.InsertItem(MakeNode(14, "Y"));

    // Both top-level nodes of the source land after B in their own order, and the first copy is
    // returned. Three copies join four nodes, which makes 7.
    CParametersNode* first = tree.InsertItem(source, a, b);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName().str(), "X");
    EXPECT_NE(first, x);
    EXPECT_EQ(Dump(tree), "A(B,X(X1),Y,C),D");
    EXPECT_EQ(tree.GetItemCount(), 7);
    EXPECT_EQ(Dump(source), "X(X1),Y");  // source untouched

    // A tree copied into itself.
    tree.InsertItem(tree, d);
    // The D inside the copy has no children: the copy covers the tree as it was before the call,
    // not the nodes being added to it. Seven nodes become 14.
    EXPECT_EQ(Dump(tree), "A(B,X(X1),Y,C),D(A(B,X(X1),Y,C),D)");
    EXPECT_EQ(tree.GetItemCount(), 14);

    CParametersTree empty;
    // With nothing to copy there is no first node to return, so the result is null.
    EXPECT_EQ(tree.InsertItem(empty, a), nullptr);
}

TEST_F(TemplatesTree, CopiesAndDeletionsKeepDeepIrregularShapes) {
    // Children at several depths; nodes with and without children after deep ones.
    BuildSmall();
    CParametersNode* b1 = tree.InsertItem(MakeNode(14, "B1"), b);
    CParametersNode* b11 = tree.InsertItem(MakeNode(14, "B11"), b1);
    tree.InsertItem(MakeNode(14, "B111"), b11);
    tree.InsertItem(MakeNode(14, "B12"), b1);
    tree.InsertItem(MakeNode(14, "B2"), b);
    tree.InsertItem(MakeNode(14, "D1"), d);
    // Ten nodes, up to five levels deep. After B111 a walk has to climb one level to reach B12,
    // then another to reach B2, then two more to get from C's level out to D, so a traversal that
    // climbs wrongly loses nodes.
    const std::string shape = "A(B(B1(B11(B111),B12),B2),C),D(D1)";
    ASSERT_EQ(Dump(tree), shape);

    CParametersTree copy(tree);
    EXPECT_EQ(DescribeTree(copy), DescribeTree(tree));
    EXPECT_EQ(Dump(copy), shape);
    EXPECT_EQ(copy.GetItemCount(), 10);
    CParametersTree subtree;
    ASSERT_TRUE(tree.ExtractSubtree(b1, subtree));
    EXPECT_EQ(Dump(subtree), "B1(B11(B111),B12)");
    EXPECT_EQ(subtree.GetItemCount(), 4);

    // B goes with B1, B11, B111, B12 and B2, six nodes, so the copy drops from 10 to 4. The
    // original must still be complete for the deletion that follows.
    EXPECT_TRUE(copy.DeleteItem(copy.GetParameterNodeByID("IDA|IDB")));
    EXPECT_EQ(Dump(copy), "A(C),D(D1)");
    EXPECT_EQ(copy.GetItemCount(), 4);
    EXPECT_TRUE(tree.DeleteItem(b1));
    EXPECT_EQ(Dump(tree), "A(B(B2),C),D(D1)");
    EXPECT_EQ(tree.GetItemCount(), 6);
}

namespace {
// X(X1(X2)),Y
std::unique_ptr<CParametersTree> MoveSource() {
    auto t = std::make_unique<CParametersTree>();
    CParametersNode* x = t->InsertItem(MakeNode(14, "X"));
    // The inner insert runs first, and its result is the parent for X2. All four nodes have number
    // 14, so a path through them is made of repeated IDE tokens.
    t->InsertItem(MakeNode(14, "X2"), t->InsertItem(MakeNode(14, "X1"), x));
    t->InsertItem(MakeNode(14, "Y"));
    return t;
}
}  // namespace

// A move relinks the nodes themselves, so pointers to them stay valid, and the target must become
// the owner of every descendant, not just of the top-level nodes.
TEST_F(TemplatesTree, MovingNodesOverLeavesTheSourceEmpty) {
    BuildSmall();
    auto source = MoveSource();
    CParametersNode* x = source->GetRootItem();
    // Fetched before the move, so the checks below can follow one deep node by its address.
    CParametersNode* x2 = x->GetFirstChild()->GetFirstChild();
    EXPECT_EQ(tree.MoveItems(*source, a, b), x);  // the nodes themselves, not copies
    EXPECT_EQ(Dump(tree), "A(B,X(X1(X2)),Y,C),D");
    EXPECT_EQ(tree.GetItemCount(), 8);
    EXPECT_EQ(Dump(*source), "");
    EXPECT_EQ(source->GetItemCount(), 0);
    // If the source still counted any moved node as its own, it would delete it here and the uses
    // of x2 and x below would touch freed memory.
    source.reset();  // deletes none of them
    EXPECT_EQ(x2->GetOwnerTree(), &tree);
    // X and Y both have number 14 under A; the first match, X, is taken, and the path goes on
    // through X1 to X2.
    EXPECT_EQ(tree.GetParameterNodeByID("IDA|IDE|IDE|IDE"), x2);
    EXPECT_TRUE(tree.DeleteItem(x));
    EXPECT_EQ(Dump(tree), "A(B,Y,C),D");
    EXPECT_EQ(tree.GetItemCount(), 5);

    // Refused: nothing moves and both trees stay as they were.
    CParametersTree other;
    CParametersNode* foreign = other.InsertItem(MakeNode(14, "F"));
    CParametersTree empty;
    struct Case {
        const char* name;
        bool self;
        bool emptySource;
        CParametersNode* parent;
        CParametersNode* after;
    };
    const Case cases[] = {
        {"the tree itself", true, false, nullptr, nullptr},
        {"an empty source", false, true, nullptr, nullptr},
        {"a parent from another tree", false, false, foreign, nullptr},
        {"after is not a child of the parent", false, false, a, d},
    };
    for (const Case& k : cases) {
        // A new source for each row, so no case depends on what an earlier one left behind.
        auto from = MoveSource();
        CParametersTree& src = k.self ? tree : k.emptySource ? empty : *from;
        // Taken before the call because the source must keep its shape as well. In the first row
        // source and target are the same tree.
        const std::string before = Dump(src);
        EXPECT_EQ(tree.MoveItems(src, k.parent, k.after), nullptr) << k.name;
        EXPECT_EQ(Dump(tree), "A(B,Y,C),D") << k.name;
        EXPECT_EQ(tree.GetItemCount(), 5) << k.name;
        EXPECT_EQ(Dump(src), before) << k.name;
    }
}

// The moved-from tree is left empty with a count of 0, and it can still be used.
TEST_F(TemplatesTree, MoveConstructionAndAssignmentTakeTheNodes) {
    BuildSmall();
    CParametersTree taken(std::move(tree));
    EXPECT_EQ(Dump(taken), "A(B,C),D");
    EXPECT_EQ(taken.GetItemCount(), 4);
    EXPECT_EQ(tree.GetItemCount(), 0);
    EXPECT_EQ(tree.GetRootItem(), nullptr);
    EXPECT_EQ(c->GetOwnerTree(), &taken);

    auto assigned = MoveSource();
    *assigned = std::move(taken);  // its own nodes go
    EXPECT_EQ(Dump(*assigned), "A(B,C),D");
    EXPECT_EQ(assigned->GetItemCount(), 4);
    EXPECT_EQ(taken.GetItemCount(), 0);
    // Deleting c through the last tree works only if its owner was updated by both moves, first to
    // taken and then to assigned.
    EXPECT_TRUE(assigned->DeleteItem(c));
    EXPECT_EQ(Dump(*assigned), "A(B),D");
    // The emptied trees can be filled again.
    EXPECT_NE(taken.InsertItem(MakeNode(14, "new")), nullptr);
    EXPECT_EQ(Dump(taken), "new");
}

TEST_F(TemplatesTree, AssignmentAndCopyAreIndependent) {
    BuildSmall();
    CParametersTree copy(tree);
    CParametersTree assigned;
    assigned.InsertItem(MakeNode(14, "old"));
    // Assignment discards the nodes the target already had: "old" is gone and the count is 4, not
    // 5.
    assigned = tree;
    EXPECT_EQ(DescribeTree(copy), DescribeTree(tree));
    EXPECT_EQ(DescribeTree(assigned), DescribeTree(tree));
    EXPECT_EQ(assigned.GetItemCount(), 4);
    assigned.GetParameterDescriptorByID("IDA|IDB")->SetValue("new");
    // B's value in the source is still empty, so the assigned tree has its own descriptors.
    EXPECT_EQ(b->GetParameterDescriptor()->GetValueAsString().str(), "");
    // Nodes of the assigned tree belong to it: it can delete them.
    EXPECT_TRUE(assigned.DeleteItem(assigned.GetParameterNodeByID("IDA")));
    EXPECT_EQ(Dump(assigned), "D");
}

TEST_F(TemplatesTree, ExtractSubtreeCopiesOneNodeWithItsDescendants) {
    BuildSmall();
    tree.InsertItem(MakeNode(14, "C1"), c);
    CParametersTree target;
    // Gives the target content, to show that a successful extraction replaces it instead of adding
    // to it.
    target.InsertItem(MakeNode(14, "old"));
    EXPECT_TRUE(tree.ExtractSubtree("IDA", target));
    EXPECT_EQ(Dump(target), "A(B,C(C1))");
    EXPECT_EQ(target.GetItemCount(), 4);
    EXPECT_EQ(Dump(tree), "A(B,C(C1)),D");  // the source keeps its nodes

    EXPECT_TRUE(tree.ExtractSubtree(c, target));
    EXPECT_EQ(Dump(target), "C(C1)");

    EXPECT_FALSE(tree.ExtractSubtree("IDX", target));
    CParametersTree other;
    CParametersNode* foreign = other.InsertItem(MakeNode(14, "F"));
    // A node of another tree is refused like an unknown path, and in both cases the target keeps
    // its earlier content.
    EXPECT_FALSE(tree.ExtractSubtree(foreign, target));
    EXPECT_EQ(Dump(target), "C(C1)");
}

// The order matters: the copy is taken while A still exists and inserted after D, and only then is
// the original deleted. After that a, b and c dangle; the nodes now in the tree are copies.
TEST_F(TemplatesTree, MovingASubtreeIsInsertCopyThenDelete) {
    BuildSmall();
    CParametersTree moved;
    ASSERT_TRUE(tree.ExtractSubtree(a, moved));
    tree.InsertItem(moved, nullptr, d);
    tree.DeleteItem(a);
    EXPECT_EQ(Dump(tree), "D,A(B,C)");
    EXPECT_EQ(tree.GetItemCount(), 4);
}

TEST_F(TemplatesTree, BorrowedNodesSurviveATemporaryTree) {
    // Nodes owned one by one elsewhere (as a tree control holds its item clones).
    std::vector<std::unique_ptr<CParametersNode>> owned;
    owned.emplace_back(MakeNode(10, "A"));
    owned.emplace_back(MakeNode(11, "B"));
    owned.emplace_back(MakeNode(12, "C"));
    CParametersTree target;
    {
        // A view links nodes that it does not own. When it goes out of scope it unlinks them and
        // leaves the freeing to the vector, which is declared earlier and so outlives it.
        CTempParametersTree view;
        view.InsertItem(owned[0].get());
        view.InsertItem(owned[1].get(), owned[0].get());
        view.InsertItem(owned[2].get());
        EXPECT_EQ(Dump(view), "A(B),C");
        // Writes to the lent node itself; the owner reads the same value after the view is gone.
        view.GetParameterDescriptorByID("IDA|IDB")->SetValue("through the view");
        target.InsertItem(view, nullptr, nullptr);  // the target gets its own copies
        // Moving lent nodes copies them: the view and the owner keep theirs.
        CParametersTree moved(std::move(view));
        CParametersTree assigned;
        assigned = std::move(view);
        CParametersTree under;
        // The three targets own what they get, so the view cannot hand over nodes that belong to
        // someone else. Each target receives copies, and the view can serve as a source again and
        // again.
        under.MoveItems(view);
        for (const CParametersTree* t : {&moved, &assigned, &under}) EXPECT_EQ(Dump(*t), "A(B),C");
        EXPECT_EQ(Dump(view), "A(B),C");
        EXPECT_EQ(owned[0]->GetOwnerTree(), &view);
    }
    EXPECT_EQ(owned[1]->GetParameterDescriptor()->GetValueAsString().str(), "through the view");
    EXPECT_EQ(owned[0]->GetFirstChild(), nullptr);  // unlinked again
    EXPECT_EQ(owned[1]->GetOwnerTree(), nullptr);
    EXPECT_EQ(Dump(target), "A(B),C");

    // Lent again to a plain tree, then given back with Detach.
    CParametersTree plain;
    plain.InsertItem(owned[2].get());
    // A plain tree deletes its nodes when it is destroyed, and here that happens before the vector
    // is freed. Without Detach, the tree and the vector would both delete node C.
    plain.Detach();
    EXPECT_EQ(plain.GetItemCount(), 0);
    EXPECT_EQ(plain.GetRootItem(), nullptr);
}

// Text becomes the parameter's type only if the whole of it converts. Otherwise it is stored as
// text and SetValue still returns true.
TEST_F(TemplatesTree, TextValuesConvertByParameterType) {
    using V = CVariant;
    struct Case {
        uint16_t type;
        const char* text;
        V expected;
    };
    const Case cases[] = {
        {V::VT_I4, "42", V(42)},
        {V::VT_I4, " -7 ", V(-7)},
        {V::VT_I4, "+5", V(5)},
        {V::VT_I4, "12abc", V("12abc")},              // a special text stays text
        {V::VT_I4, "99999999999", V("99999999999")},  // out of range stays text
        {V::VT_I4, "", V("")},
        {V::VT_R8, "2.5", V(2.5)},
        {V::VT_BSTR, "007", V("007")},
        {V::VT_EMPTY, "x", V("x")},
    };
    CParameterDescriptor zero;
    zero.SetValue(0);  // the integer, not a null text
    EXPECT_EQ(zero.GetValue(), V(0));
    zero.SetValue(2.5);
    EXPECT_EQ(zero.GetValue(), V(2.5));
    for (const Case& k : cases) {
        CParameterDescriptor d;
        // Must come before SetValue, since the type decides how the text is read.
        d.SetParameterType(k.type);
        EXPECT_TRUE(d.SetValue(k.text));
        EXPECT_EQ(d.GetValue(), k.expected) << k.type << " '" << k.text << "'";
    }
}

// Unlike integers, a date parameter refuses text that it cannot read: SetValue returns false and
// the earlier date stays. "24:00" therefore shows 00:00 and "No date" shows 1 Jun, both from the
// base date.
TEST_F(TemplatesTree, DateAndTimeValues) {
    double base = 0;
    ASSERT_TRUE(CVariant::MakeDate({2023, 6, 1, 0, 0, 0}, base));
    struct Case {
        uint32_t attrs;
        const char* text;
        bool accepted;
        const char* shown;
    };
    // The attribute picks the displayed form: day and month, hours and minutes, or the full stamp
    // when neither is set. "29 feb" is accepted although the base year 2023 has no such day, while
    // the full date "2023-02-29" is refused.
    const Case cases[] = {
        {ParamAttr::kDate, "5 Mar", true, "5 Mar"},      {ParamAttr::kDate, "29 feb", true, "29 Feb"},
        {ParamAttr::kTime, "07:05", true, "07:05"},      {ParamAttr::kTime, "24:00", false, "00:00"},
        {ParamAttr::kDate, "No date", false, "1 Jun"},   {0, "2024-02-29 13:14:15", true, "2024-02-29 13:14:15"},
        {0, "2023-02-29", false, "2023-06-01 00:00:00"},
    };
    for (const Case& k : cases) {
        CParameterDescriptor d;
        d.SetParameterType(CVariant::VT_DATE);
        d.SetGenericAttributes(k.attrs);
        d.SetValue(CVariant::Date(base));
        EXPECT_EQ(d.SetValue(k.text), k.accepted) << k.text;
        EXPECT_EQ(d.GetValueAsString().str(), k.shown) << k.text;
        EXPECT_TRUE(d.GetValue().IsDate());
    }
    // A time keeps the date it had; a day and month keep the year.
    CParameterDescriptor d;
    d.SetParameterType(CVariant::VT_DATE);
    d.SetValue(CVariant::Date(base));
    // No date or time attribute is set here, so the form of the text alone decides which parts
    // change. The time set next must leave 5 March in place.
    d.SetValue("5 Mar");
    d.SetValue("08:30");
    CVariant::DateParts p;
    ASSERT_TRUE(CVariant::SplitDate(d.GetValue().GetDate(), p));
    EXPECT_EQ(p.year, 2023);
    EXPECT_EQ(p.month, 3);
    EXPECT_EQ(p.day, 5);
    EXPECT_EQ(p.hour, 8);
    EXPECT_EQ(p.minute, 30);
}

// The whole part counts days from 30 December 1899, and the fraction is the time of day, counted
// forward even in negative values. So -1.25 is one day back plus a quarter of a day, 29 December
// 06:00, not 18:00 on the 28th.
TEST_F(TemplatesTree, AutomationDatesRoundTrip) {
    struct Case {
        CVariant::DateParts parts;
        double expected;
    };
    const Case cases[] = {
        {{1899, 12, 30, 0, 0, 0}, 0.0},
        {{1899, 12, 29, 6, 0, 0}, -1.25},
        {{1900, 1, 1, 12, 0, 0}, 2.5},
        {{2000, 1, 1, 0, 0, 0}, 36526.0},
    };
    for (const Case& k : cases) {
        double v = 99;
        ASSERT_TRUE(CVariant::MakeDate(k.parts, v));
        EXPECT_DOUBLE_EQ(v, k.expected);
        CVariant::DateParts back;
        ASSERT_TRUE(CVariant::SplitDate(v, back));
        EXPECT_EQ(back.year, k.parts.year);
        EXPECT_EQ(back.day, k.parts.day);
        EXPECT_EQ(back.hour, k.parts.hour);
    }
    CVariant::DateParts p;
    // Far beyond any calendar date; the split has to report failure instead of overflowing its
    // integer fields.
    EXPECT_FALSE(CVariant::SplitDate(1e300, p));
}

// The limit counts bytes, and the message names the unit that makes it true for the text at hand:
// characters when each takes one byte, bytes otherwise.
TEST_F(TemplatesTree, ValidateCountsBytesAndChecksNumbers) {
    engine.byId["IDTemplatesValueTooLong"] = "At most %d characters.";
    CParameterDescriptor text;
    text.SetParameterType(CVariant::VT_BSTR);
    text.SetMaxTextLen(4);
    CSTR::CString error;
    EXPECT_TRUE(text.Validate("abcd", error));
    EXPECT_FALSE(text.Validate("abcde", error));
    EXPECT_EQ(error.str(), "At most 4 characters.");
    // A character of two bytes: the limit is the unit's bytes, and the
    // message says so.
    engine.byId["IDTemplatesValueTooLongBytes"] = "At most %d bytes.";
    EXPECT_FALSE(text.Validate("abc\xC3\xA9", error));  // 4 characters, 5 bytes
    EXPECT_EQ(error.str(), "At most 4 bytes.");
    // The two last bytes are not valid UTF-8, so each counts as one character. The text has 5
    // characters in 5 bytes, and the message can speak of characters.
    EXPECT_FALSE(text.Validate("abc\xE9\xE9", error));  // Windows-1252: 5 characters of a byte
    EXPECT_EQ(error.str(), "At most 4 characters.");
    // The limit is for typed text: an offered choice is taken whatever its length.
    text.InsertEnum(CVariant("System default"));
    EXPECT_TRUE(text.Validate("System default", error));
    // Only a whole choice text escapes the limit. This is just the beginning of one, and its 6
    // bytes exceed 4.
    EXPECT_FALSE(text.Validate("System", error));

    CParameterDescriptor number;
    number.SetParameterType(CVariant::VT_I4);
    const int32_t ids[] = {105, 0};
    number.EnumerationML(ids);
    EXPECT_TRUE(number.Validate(" 12 ", error));
    EXPECT_TRUE(number.Validate("Enable", error));  // a choice text is allowed
    // Cleared so that the message checked below must come from the failing call.
    error.Empty();
    EXPECT_FALSE(number.Validate("12a", error));
    EXPECT_EQ(error.str(), "The value must be a number.");
}

TEST_F(TemplatesTree, UserStreams) {
    CParameterDescriptor d;
    // Asking with false only looks for a stream and must not create one, as the check after it
    // confirms.
    EXPECT_EQ(d.GetUserStream(false), nullptr);
    EXPECT_FALSE(d.HasUserStream());

    CMemoryStream* s = d.GetUserStream(true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetSize(), 0u);
    s->WriteString("1234");

    // Handed out again: the same stream, rewound, content kept.
    CMemoryStream* again = d.GetUserStream(false);
    EXPECT_EQ(again, s);
    EXPECT_EQ(again->GetPosition(), 0u);
    std::string text;
    again->ReadString(text);
    EXPECT_EQ(text, "1234");
    // The read above left the position behind the text; getting the stream again rewinds it,
    // whichever argument is used.
    EXPECT_EQ(d.GetUserStream(true)->GetPosition(), 0u);

    // Created anew: empty.
    CMemoryStream* fresh = d.CreateUserStream();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetSize(), 0u);
    // The new stream has taken the old one's place in the descriptor, so "1234" does not come
    // back.
    EXPECT_EQ(d.GetUserStream(false)->GetSize(), 0u);

    d.ReleaseUserStream();
    EXPECT_EQ(d.GetUserStream(false), nullptr);
}

TEST_F(TemplatesTree, DisableAndEditableFlags) {
    CParameterDescriptor d;
    EXPECT_FALSE(d.IsDisabled());
    EXPECT_TRUE(d.IsEditable());
    // The second argument decides whether disabling also blocks editing. With false the parameter
    // is disabled but still editable.
    d.Disable(true, false);
    EXPECT_TRUE(d.IsDisabled());
    EXPECT_TRUE(d.IsEditable());
    d.Disable(true, true);
    EXPECT_FALSE(d.IsEditable());
    // Enabling makes the parameter editable again, although the second argument is true; that
    // argument counts only when disabling.
    d.Disable(false, true);
    EXPECT_FALSE(d.IsDisabled());
    EXPECT_TRUE(d.IsEditable());
    // The first argument holds the bits to clear, the second the bits to set. State 0 becomes 0x9,
    // then clearing 0x1 leaves 0x8.
    d.ModifyState(0, 0x9);
    d.ModifyState(0x1, 0);
    EXPECT_EQ(d.GetState(), 0x8u);
}

}  // namespace
