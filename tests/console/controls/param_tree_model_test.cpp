// The parameters tree model over the system's hardware settings tree and small
// trees of check boxes and option buttons.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTreeView>

#include "console/controls/models/editor_kind.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/models/progress_sink.h"
#include "console/controls/models/value_dates.h"
#include "console/schema/validate_params.h"
#include "tests/console/controls/controls_env.h"

namespace {

using namespace controls;
using controls_test::Boxes;
using controls_test::HardwareTree;

// Exercises the tree model through the standard item-model calls and its own lookups, checking the
// values, check states, messages and colours that come back. The fixture supplies a new model
// whose notify handler validates hardware values; a test then loads the shared hardware tree or a
// small local one, edits with setData and reads back through data roles or the item's node. The
// model works on clones, so edits must be looked for in its own nodes or in a tree taken from it,
// not in the tree that was loaded. Tests that need no validation build a separate model without
// the handler.
constexpr const char* kDisconnect = "IDGlobalParams|IDGlbParamDisconnectTime";  // 1-8 s

// A returned text refuses the value and becomes its message; nullopt lets it pass. Notifications
// of other kinds, or without a node, pass unchecked.
NotifyAnswer HardwareValidator(CParametersCtrlNotify& n) {
    if (n.kind != kNotifyValidate || !n.node) return std::nullopt;
    if (schema::ValidateResult r = GetValidateParams().Validate(n.node, n.text, schema::VALIDATE_HARDWARE))
        return r->text;
    return std::nullopt;
}

// Follows the sibling chain from n and recurses into first children; a null node counts 0, which
// ends the recursion. Later siblings of n are counted as well, so the result is the size of one
// subtree only when the count from the next sibling is subtracted.
int CountNodes(const CParametersTree& t, const CParametersNode* n) {
    int c = 0;
    for (; n; n = t.GetNextSiblingItem(n)) c += 1 + CountNodes(t, t.GetChildItem(n));
    return c;
}

// A small tree: options A (starts a group), B, C (starts a group), D and a
// check box E with one child F.
struct SmallTree {
    // Insertion order fixes both rows and IDs: A to E are top rows 0 to 4 with IDs 1 to 5, F has
    // ID 6 but is row 0 under E, and Trunk has ID 7 at top row 5. Tests address items by these
    // numbers, so a new node belongs at the end.
    SmallTree() {
        auto add = [&](const char* name, uint32_t attrs, uint32_t state, CParametersNode* parent) {
            auto* node = new CParametersNode();
            auto* d = new CParameterDescriptor();
            d->SetGenericAttributes(attrs);
            d->SetState(state);
            // The size is read before push_back below, so the first node gets ID 1 and no node
            // gets 0, the answer for "no option checked".
            d->SetID(static_cast<int32_t>(nodes.size() + 1));
            d->SetParameterType(8);
            // The value starts equal to the name, which is why an unedited F reads "F".
            d->SetValue(name);
            node->SetParameterDescriptor(d);
            node->SetName(name);
            tree.InsertItem(node, parent);
            nodes.push_back(node);
            return node;
        };
        add("A", Attr::kOption | Attr::kOptionGroupStart, 1, nullptr);
        add("B", Attr::kOption, 0, nullptr);
        add("C", Attr::kOption | Attr::kOptionGroupStart, 0, nullptr);
        add("D", Attr::kOption, 1, nullptr);
        CParametersNode* e = add("E", Attr::kCheckBox, 1, nullptr);
        add("F", Attr::kText, 0, e);
        add("Trunk", 0, 0, nullptr);
    }
    CParametersTree tree;
    // Plain pointers in insertion order, for changing a descriptor before the tree is loaded:
    // nodes[5] is F.
    std::vector<CParametersNode*> nodes;
};

class controlsParamTreeModel : public ::testing::Test {
protected:
    // The list of shown boxes outlives a single test, so it is emptied here to keep one test's
    // messages out of the next.
    void SetUp() override {
        Boxes().shown.clear();
        model.SetNotifyHandler(HardwareValidator);
    }
    QModelIndex Top(int row) { return model.index(row, 0); }
    // Check states of the top rows A to E in order, 1 for checked and 0 for unchecked. It stops
    // before Trunk, which has no check and would give -1.
    std::vector<int> Checks() {
        std::vector<int> out;
        for (int r = 0; r < 5; ++r) out.push_back(model.GetItemCheck(Top(r)));
        return out;
    }
    CParametersTreeModel model;
};

TEST_F(controlsParamTreeModel, ShowsTheHardwareTreeWithoutTouchingIt) {
    // Attached before the fill so that the reset and the later edit are both checked for
    // consistent indexes, parents and signals; Fatal aborts at the first violation.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy selected(&model, &CParametersTreeModel::selectRequested);
    ASSERT_TRUE(model.SetParametersTree(&HardwareTree()));
    EXPECT_EQ(model.ItemCount(), CountNodes(HardwareTree(), HardwareTree().GetRootItem()));
    EXPECT_EQ(model.ItemCount(), HardwareTree().GetItemCount());
    EXPECT_EQ(selected.count(), 1);
    const QModelIndex item = model.FindItemByPath(kDisconnect);
    ASSERT_TRUE(item.isValid());
    EXPECT_EQ(item.siblingAtColumn(1).data().toString(), "1");
    EXPECT_EQ(item.siblingAtColumn(1).data(CParametersTreeModel::kEditorKindRole).toInt(), kEditorText);
    EXPECT_TRUE(model.flags(item.siblingAtColumn(1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(item) & Qt::ItemIsEditable);
    // Each item holds its own clone.
    EXPECT_NE(model.GetItemNode(item), HardwareTree().GetParameterNodeByID(kDisconnect));
    // 5 lies within the 1-8 s range, so the validator accepts it. The edit has to reach the clone
    // alone: the shared tree must still read "1" for the other tests.
    ASSERT_TRUE(model.setData(item.siblingAtColumn(1), QStringLiteral("5")));
    CSTR::CString value;
    HardwareTree().GetValueAsStringByID(kDisconnect, value);
    EXPECT_EQ(value.str(), "1");
    EXPECT_EQ(model.GetItemNode(item)->GetParameterDescriptor()->GetValueAsString().str(), "5");
}

// A second fill of the 722-item hardware tree under a progress window that
// pumps events: while the new items are made, a view still finds every old
// item (its header asks parents and row counts), and the reset only swaps them.
TEST_F(controlsParamTreeModel, ASecondFillKeepsTheShownItemsUntilTheResetSwapsThem) {
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTreeView view;
    view.setModel(&model);
    view.show();
    ASSERT_TRUE(model.SetParametersTree(&HardwareTree()));
    const int shown = model.rowCount();
    // Guards the premise of the test: the tree must be larger than the threshold for progress, or
    // the fill would not be the large one meant here.
    ASSERT_GT(HardwareTree().GetItemCount(), kProgressItemThreshold);
    // A persistent index follows its item through changes but is invalidated by a model reset, so
    // it shows during the fill whether the old items are still there. After the reset the item has
    // to be looked up by path again.
    const QPersistentModelIndex deep = model.FindItemByPath(kDisconnect);
    ASSERT_TRUE(deep.isValid());

    // Step is called from inside SetParametersTree, so it sees the model in the middle of a fill.
    // It counts what it finds wrong, and the test judges the totals once the fill has returned.
    struct PumpingSink : IProgressSink {
        CParametersTreeModel& model;
        const QPersistentModelIndex& deep;
        int steps = 0, wrongRows = 0, lostParents = 0;
        int shown;
        PumpingSink(CParametersTreeModel& m, const QPersistentModelIndex& d, int s) : model(m), deep(d), shown(s) {}
        void SetStatus(const std::string&) override {}
        void SetRange(int) override {}
        void Step() override {
            ++steps;
            if (model.rowCount() != shown) ++wrongRows;
            if (!deep.isValid() || !model.parent(deep).isValid()) ++lostParents;
            // Pumping events lets the view paint and query the model while the fill is still
            // running; every 50th step is enough for that.
            if (steps % 50 == 0) QCoreApplication::processEvents();
        }
    } sink(model, deep, shown);
    ASSERT_TRUE(model.SetParametersTree(&HardwareTree(), &sink));
    EXPECT_GT(sink.steps, HardwareTree().GetItemCount());
    EXPECT_EQ(sink.wrongRows, 0) << "the old items stay shown while the new ones are made";
    EXPECT_EQ(sink.lostParents, 0);
    EXPECT_EQ(model.rowCount(), shown);
    EXPECT_EQ(model.ItemCount(), HardwareTree().GetItemCount());
    EXPECT_TRUE(model.FindItemByPath(kDisconnect).isValid());
    // Lets the view handle what the reset queued while the model, the view and the tester still
    // exist.
    QCoreApplication::processEvents();
}

TEST_F(controlsParamTreeModel, EveryValueIsValidatedBeforeTheNodeChanges) {
    model.SetParametersTree(&HardwareTree());
    const QModelIndex value = model.FindItemByPath(kDisconnect).siblingAtColumn(1);
    struct Case {
        const char* typed;
        bool accepted;
        const char* shown;
    };
    // The order matters: the refused texts come first, while the stored value is still "1". 9 is
    // just above the 1-8 range, "x" is no number, "" is empty, and 8 is the upper bound and is
    // taken.
    const Case cases[] = {{"9", false, "1"}, {"x", false, "1"}, {"", false, "1"}, {"8", true, "8"}};
    for (const Case& c : cases) {
        Boxes().shown.clear();
        EXPECT_EQ(model.setData(value, QString::fromLatin1(c.typed)), c.accepted) << c.typed;
        EXPECT_EQ(value.data().toString().toStdString(), c.shown) << c.typed;
        EXPECT_EQ(model.GetItemNode(value)->GetParameterDescriptor()->GetValueAsString().str(), c.shown);
        // The model shows no box; the editor's delegate shows the message.
        EXPECT_TRUE(Boxes().shown.empty()) << c.typed;
        // A refused edit leaves its message on the item and an accepted one leaves none, so the
        // message is empty exactly when the value was accepted.
        EXPECT_EQ(value.data(CParametersTreeModel::kValidationMessageRole).toString().isEmpty(), c.accepted)
            << c.typed;
    }
    std::string probe = "9";
    // Validates the same text directly against the item's node, so the expected message comes from
    // the validator and is not spelled out here.
    const auto expected = GetValidateParams().Validate(model.GetItemNode(value), probe, schema::VALIDATE_HARDWARE);
    ASSERT_TRUE(expected);
    model.setData(value, QStringLiteral("9"));
    EXPECT_EQ(value.data(CParametersTreeModel::kValidationMessageRole).toString().toStdString(), expected->text);
}

// A value its descriptor keeps read-only offers no editor and takes no edit.
TEST_F(controlsParamTreeModel, AReadOnlyValueTakesNoEdit) {
    for (bool editable : {true, false}) {
        SCOPED_TRACE(editable);
        SmallTree small;
        // Must come before SetParametersTree: the model clones the nodes, so a later change to
        // this descriptor would not reach it.
        small.nodes[5]->GetParameterDescriptor()->MakeEditable(editable);
        // A model of its own, without the fixture's handler, so that only the read-only state can
        // refuse the edit.
        CParametersTreeModel shown;
        shown.SetParametersTree(&small.tree);
        // Row 4 is E; F is its first child, and column 1 holds the value.
        const QModelIndex value = shown.index(0, 1, shown.index(4, 0));
        EXPECT_EQ(static_cast<bool>(shown.flags(value) & Qt::ItemIsEditable), editable);
        EXPECT_EQ(shown.setData(value, QStringLiteral("typed")), editable);
        EXPECT_EQ(value.data().toString().toStdString(), editable ? "typed" : "F");
    }
}

TEST_F(controlsParamTreeModel, ExportAndLookup) {
    model.SetParametersTree(&HardwareTree());
    ASSERT_TRUE(model.setData(model.FindItemByPath(kDisconnect).siblingAtColumn(1), QStringLiteral("7")));
    // A copy: the page stores it.
    std::unique_ptr<CParametersTree> copy = model.GetParametersTree();
    CSTR::CString v;
    ASSERT_TRUE(copy->GetValueAsStringByID(kDisconnect, v));
    EXPECT_EQ(v.str(), "7");
    EXPECT_EQ(copy->GetItemCount(), model.ItemCount());
    // A subtree copy holds only the item and its descendants.
    CParametersTree part;
    // Puts a node into the target beforehand. The count below leaves no room for it, so the call
    // has to replace the old content and not add to it.
    part.InsertItem(new CParametersNode());
    model.GetParametersTree(model.FindItemByPath("IDGlobalParams"), part);
    // All nodes less those from the root's next sibling on leaves the root with its descendants.
    // With 10 nodes of which 6 lie from the next sibling on, that is 10 - 6 = 4. This needs
    // IDGlobalParams to be the first top item.
    EXPECT_EQ(part.GetItemCount(), CountNodes(*copy, copy->GetRootItem()) -
                                       CountNodes(*copy, copy->GetNextSiblingItem(copy->GetRootItem())));
    // An export lends the control's own nodes, one at a time.
    {
        std::unique_ptr<CExportedTree> lent = model.ExportToTree();
        ASSERT_TRUE(lent);
        // While one export is held a second request gives null; the end of this block releases the
        // first.
        EXPECT_FALSE(model.ExportToTree());
        // Written straight to the lent descriptor, without setData, and still found in the model
        // afterwards, which shows that these are the control's own nodes and no copies.
        lent->Tree().GetParameterDescriptorByID(kDisconnect)->SetValue("3");
    }
    EXPECT_EQ(model.GetItemNode(model.FindItemByPath(kDisconnect))->GetParameterDescriptor()->GetValueAsString().str(),
              "3");
    EXPECT_TRUE(model.ExportToTree());
    // Paths ignore case; empty ones find nothing.
    EXPECT_TRUE(model.FindItemByPath("idglobalparams|IDGLBPARAMDISCONNECTTIME").isValid());
    EXPECT_FALSE(model.FindItemByPath("||").isValid());
    EXPECT_FALSE(model.FindItemByPath("IDGlobalParams|IDNoSuchThing").isValid());
    const QModelIndex global = model.FindItemByPath("IDGlobalParams");
    EXPECT_EQ(model.GetChildN(global, 0), model.FindChildByTextId(global, "IDFlashTime"));
    // Counting starts at the item itself, so 0 gives the item back; a count past the last sibling
    // gives an invalid index.
    EXPECT_EQ(model.GetNextSiblingN(global, 0), global);
    EXPECT_FALSE(model.GetNextSiblingN(global, 99).isValid());
    EXPECT_EQ(model.FindItemByLabelPath(model.GetItemNode(global)->GetName().str()), global);
    EXPECT_EQ(model.FindItemByNode(model.GetItemNode(global)), global);
    int visited = 0;
    // The callback returns true to go on and false to stop, and the walk returns whether it ran to
    // the end. The increment keeps the result above 0, so here every item is visited.
    EXPECT_TRUE(model.ForEachItem({}, [&](const QModelIndex&, CParametersNode*) { return ++visited > 0; }));
    EXPECT_EQ(visited, model.ItemCount());
    EXPECT_FALSE(model.ForEachItem({}, [](const QModelIndex&, CParametersNode*) { return false; }));
}

TEST_F(controlsParamTreeModel, OptionGroupsAndCheckBoxes) {
    SmallTree small;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetParametersTree(&small.tree);
    // The states as loaded. A and B form one group, C and D the next, since a group runs from its
    // start mark to the following one; E stands outside both.
    EXPECT_EQ(Checks(), (std::vector<int>{1, 0, 0, 1, 1}));
    model.setData(Top(2), Qt::Checked, Qt::CheckStateRole);  // C: checks C, unchecks D only
    EXPECT_EQ(Checks(), (std::vector<int>{1, 0, 1, 0, 1}));
    model.setData(Top(1), Qt::Checked, Qt::CheckStateRole);  // B: unchecks A only
    EXPECT_EQ(Checks(), (std::vector<int>{0, 1, 1, 0, 1}));
    // Unchecking E disables its child; checking enables it again.
    const QModelIndex f = model.index(0, 0, Top(4));
    EXPECT_FALSE(model.IsItemCheckLocked(f));
    model.setData(Top(4), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_TRUE(model.IsItemCheckLocked(f));
    // F is plain text with no check of its own, yet the lock from its unchecked parent also takes
    // away the editing of its value.
    EXPECT_FALSE(model.flags(f.siblingAtColumn(1)) & Qt::ItemIsEditable);
    model.setData(Top(4), Qt::Checked, Qt::CheckStateRole);
    EXPECT_FALSE(model.IsItemCheckLocked(f));
    // A locked item keeps its check.
    model.SetItemCheckLocked(Top(4), true);
    model.setData(Top(4), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(model.GetItemCheck(Top(4)), 1);
    EXPECT_EQ(model.GetItemCheck(Top(5)), -1);
    // Paths through check boxes with the enabled-and-checked rule.
    EXPECT_EQ(model.GetCheckedOptionID(), 2);  // B
    // A lost its check above, so B is the first checked item between A and D.
    EXPECT_EQ(model.FindNextChecked(Top(0), Top(3)), Top(1));
}

TEST_F(controlsParamTreeModel, CheckedOptionIdIsZeroBeforeAnyIsFound) {
    CParametersTree empty;
    model.SetParametersTree(&empty);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.GetCheckedOptionID(), 0);
}

TEST_F(controlsParamTreeModel, DuplicatesAreNumbered) {
    SmallTree small;
    model.SetParametersTree(&small.tree);
    const QModelIndex trunk = Top(5);
    ASSERT_EQ(trunk.data().toString(), "Trunk");
    ASSERT_TRUE(model.DuplicateItem(trunk));
    ASSERT_TRUE(model.DuplicateItem(trunk));
    // A copy goes directly below its source, so the newest stands first: #01 was at row 6 until
    // #02 pushed it to row 7.
    EXPECT_EQ(Top(6).data().toString(), "Trunk (#02)");
    EXPECT_EQ(Top(7).data().toString(), "Trunk (#01)");
    // The source is "Trunk (#02)" at row 6. Its copy takes the base name with number 3 and lands
    // at row 7, moving #01 on to row 8.
    ASSERT_TRUE(model.DuplicateItem(Top(6)));  // from a copy: the next free number
    EXPECT_EQ(Top(7).data().toString(), "Trunk (#03)");
    // The owner may refuse the copy.
    model.SetNotifyHandler([](CParametersCtrlNotify& n) -> NotifyAnswer {
        // Any text in answer to a copy request refuses it; the other kinds are let through.
        return n.kind == kNotifyCopyRequest ? NotifyAnswer("no") : std::nullopt;
    });
    const int before = model.rowCount();
    EXPECT_FALSE(model.DuplicateItem(trunk));
    EXPECT_EQ(model.rowCount(), before);
}

TEST_F(controlsParamTreeModel, LeadingZeros) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Leading blanks go along with the zeros, as " 05" gives "5". A text of zeros alone keeps one,
    // so "000" gives "0", while a blank text becomes empty.
    const Case cases[] = {{"007", "7"}, {"000", "0"}, {" 05", "5"}, {"0042", "42"}, {"0", "0"}, {" ", ""}, {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(StripLeadingZeros(c.in), c.out) << c.in;
}

}  // namespace

namespace {

// Colour records per item and column: the first record for the column (or for
// every column) decides the text colour, the selected text colour and the font.
TEST_F(controlsParamTreeModel, ColourRecordsPerItemAndColumn) {
    SmallTree small;
    ASSERT_TRUE(model.SetParametersTree(&small.tree));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    const QModelIndex a = Top(0), b = Top(1);
    uint32_t text = 0, selected = 0;
    TreeFontChange font;
    EXPECT_FALSE(model.GetItemColor(a, text, selected, font, 0));
    EXPECT_FALSE(a.siblingAtColumn(1).data(CParametersTreeModel::kSelectedTextColorRole).isValid());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const TreeFontChange italic{TreeFontChange::kItalic, 400, 1};
    model.SetItemColor(a, 0x0000FF, 0x00FFFF, &italic, 1);  // red value, yellow when selected, italic
    EXPECT_EQ(changed.count(), 1);
    // Without a column argument the record covers every column, so both columns of B are expected
    // green below.
    model.SetItemColor(b, 0x00FF00, 0xFFFFFF, nullptr);  // every column of B green
    const TreeFontChange heavy{TreeFontChange::kWeight, 900, 0};
    // A second record for A, for column 0 only; the one for column 1 must stay as it is, which the
    // first two cases check.
    model.SetItemColor(a, 0xFF0000, 0xFFFFFF, &heavy, 0);

    struct Case {
        QModelIndex item;
        int column;
        bool found;
        uint32_t text, selected;
        TreeFontChange font;
    };
    const Case cases[] = {
        {a, 1, true, 0x0000FF, 0x00FFFF, italic},
        {a, 0, true, 0xFF0000, 0xFFFFFF, heavy},
        {b, 0, true, 0x00FF00, 0xFFFFFF, {}},
        {b, 1, true, 0x00FF00, 0xFFFFFF, {}},
        {Top(2), 0, false, 0, 0, {}},
    };
    for (const Case& c : cases) {
        // Names the failing case in one number: B at column 1 shows as 1 * 10 + 1 = 11.
        SCOPED_TRACE(c.item.row() * 10 + c.column);
        ASSERT_EQ(model.GetItemColor(c.item, text, selected, font, c.column), c.found);
        if (!c.found) continue;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(font, c.font);
    }
    // What the view paints.
    const QModelIndex value = a.siblingAtColumn(1);
    // The records keep red in the lowest byte, so 0x0000FF paints as QColor(255, 0, 0) and
    // 0x00FFFF as yellow. Reading them as RRGGBB would swap red and blue.
    EXPECT_EQ(value.data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(value.data(CParametersTreeModel::kSelectedTextColorRole).value<QColor>(), QColor(255, 255, 0));
    EXPECT_TRUE(value.data(Qt::FontRole).value<QFont>().italic());
    EXPECT_EQ(a.data(Qt::FontRole).value<QFont>().weight(), QFont::Black);
    EXPECT_FALSE(a.data(Qt::FontRole).value<QFont>().italic());
    EXPECT_EQ(b.siblingAtColumn(1).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 255, 0));

    // The same item and column again: updated in place; without a font change the font stays.
    model.SetItemColor(a, 0x000080, 0x00FFFF, nullptr, 1);
    ASSERT_TRUE(model.GetItemColor(a, text, selected, font, 1));
    EXPECT_EQ(text, 0x000080u);
    EXPECT_EQ(font, italic);
}

TEST(controlsParamTreeDates, DateOrNoneAndTimeValues) {
    CParametersTree tree;
    auto add = [&](const char* name, uint32_t attrs) {
        auto* node = new CParametersNode();
        auto* d = new CParameterDescriptor();
        d->SetGenericAttributes(attrs);
        d->SetParameterType(7);
        d->SetState(0x8);
        // Both items start from the same date and time, so any difference in editor and text comes
        // from their attributes.
        d->SetValue(CVariant::Date(ToAutomationDate(QDateTime(QDate(2020, 6, 1), QTime(6, 15)))));
        node->SetParameterDescriptor(d);
        node->SetName(name);
        tree.InsertItem(node);
    };
    add("Holiday", Attr::kDate | Attr::kMayBeNone);
    add("Start", Attr::kTime);
    CParametersTreeModel model;
    model.SetParametersTree(&tree);
    const QModelIndex holiday = model.index(0, 1), start = model.index(1, 1);
    EXPECT_EQ(holiday.data(CParametersTreeModel::kEditorKindRole).toInt(), kEditorDateOrNone);
    EXPECT_EQ(start.data(CParametersTreeModel::kEditorKindRole).toInt(), kEditorTime);
    // An invalid QVariant means "no date": the item shows the text for none, state bit 0x8 is
    // cleared and the date role gives an invalid QDateTime. Setting a date afterwards brings the
    // bit back.
    ASSERT_TRUE(model.setData(holiday, QVariant()));  // no value
    EXPECT_EQ(holiday.data().toString().toStdString(), controls_test::Text("IDMessage1ParametersTreeCtrl_05"));
    EXPECT_FALSE(model.GetItemNode(holiday)->GetParameterDescriptor()->GetState() & 0x8);
    EXPECT_FALSE(holiday.data(CParametersTreeModel::kDateValueRole).toDateTime().isValid());
    ASSERT_TRUE(model.setData(holiday, QDateTime(QDate(2026, 12, 24), QTime(0, 0))));
    EXPECT_EQ(holiday.data().toString(), "24 Dec");
    EXPECT_TRUE(model.GetItemNode(holiday)->GetParameterDescriptor()->GetState() & 0x8);
    // The date part differs from the stored one on purpose; a time item shows only hours and
    // minutes.
    ASSERT_TRUE(model.setData(start, QDateTime(QDate(2000, 1, 2), QTime(7, 5))));
    EXPECT_EQ(start.data().toString(), "07:05");
    // Reads the stored automation date back and compares its time alone, so this check does not
    // fix which day is kept with it.
    EXPECT_EQ(FromAutomationDate(model.GetItemNode(start)->GetParameterDescriptor()->GetValue().GetDate()).time(),
              QTime(7, 5));
}

}  // namespace
