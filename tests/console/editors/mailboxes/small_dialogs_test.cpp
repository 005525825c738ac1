// The alternate extensions dialog's list (sorting as text, where an added
// extension goes, moves that end the sort order, the header's direction, the
// limit of 32, the sort state kept for the next run) and the select mailboxes
// dialog's choice (all, one cleared, none, another kind).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/document/schedules.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/mailboxes/mbx_dialogs.h"
#include "tests/console/editors/support/editors_env.h"

namespace {

using mailboxes::CAlternateExtensionsLogic;
using mailboxes::CSelectMailboxesLogic;

std::vector<std::string> Firsts(const CAlternateExtensionsLogic& l) {
    std::vector<std::string> out;
    for (const auto& p : l.Rows()) out.push_back(p.first);
    return out;
}

// Every call hands out the same static list, emptied and refilled, so a reference kept from an
// earlier call shows the newest items.
radurad::CStringPairList& ListOf(std::initializer_list<const char*> items) {
    static radurad::CStringPairList list;
    list.DeleteAll();
    for (const char* i : items) list.Add(i, "");
    return list;
}

TEST(AlternateExtensions, SortsAsTextAndPlacesAddedRows) {
    // The rows compare as text: "100" comes first because the character 1 sorts before 2, whatever
    // the numbers' size.
    CAlternateExtensionsLogic l(ListOf({"30", "20", "100"}));
    EXPECT_TRUE(l.Sorted());
    EXPECT_EQ(Firsts(l), (std::vector<std::string>{"100", "20", "30"}));
    // The return value is the row the extension landed on. "25" falls between "20" and "30", so it
    // takes index 2.
    EXPECT_EQ(l.Add("25", ""), 2);
    EXPECT_EQ(Firsts(l), (std::vector<std::string>{"100", "20", "25", "30"}));
    l.HeaderClicked(0);
    EXPECT_FALSE(l.Ascending());
    EXPECT_EQ(Firsts(l), (std::vector<std::string>{"30", "25", "20", "100"}));
    l.HeaderClicked(0);
    EXPECT_TRUE(l.Ascending());

    // A move ends the order; an added row then goes to the end, and the next
    // run shows the rows as given.
    l.selection = {1};
    // Row 1 is "20". It changes places with "100", and the result is its new row, 0.
    EXPECT_EQ(l.MoveUp(), 0);
    EXPECT_FALSE(l.Sorted());
    // Four rows are there already, so the end is index 4. A list still in order would have put
    // "21" right behind "20".
    EXPECT_EQ(l.Add("21", ""), 4);
    EXPECT_EQ(Firsts(l), (std::vector<std::string>{"20", "100", "25", "30", "21"}));
    l.SaveState();
    CAlternateExtensionsLogic next(ListOf({"9", "1", "5"}));
    EXPECT_FALSE(next.Sorted());
    EXPECT_EQ(Firsts(next), (std::vector<std::string>{"9", "1", "5"}));
    // The first click on an unsorted list sorts it ascending. Saving that puts the kept state
    // back, so a later test in the same process starts sorted.
    next.HeaderClicked(0);
    EXPECT_TRUE(next.Ascending());
    next.SaveState();
}

TEST(AlternateExtensions, CommandsFollowTheSelectionAndTheLimit) {
    CAlternateExtensionsLogic empty(ListOf({}));
    EXPECT_FALSE(empty.CanEdit());
    EXPECT_FALSE(empty.CanDelete());
    EXPECT_FALSE(empty.CanMoveUp());
    EXPECT_FALSE(empty.CanMoveDown());

    radurad::CStringPairList& full = ListOf({});
    // The numbers 100 to 131 all have three digits, so text order equals the order of adding and
    // the row indexes below can be counted off.
    for (int i = 0; i < 32; ++i) full.Add(std::to_string(100 + i), "");
    CAlternateExtensionsLogic l(full);
    EXPECT_FALSE(l.HasRoom());
    EXPECT_EQ(l.Add("99", ""), -1);
    // Editing needs exactly one selected row; both an empty selection and this one of two rows
    // refuse it.
    l.selection = {3, 5};
    EXPECT_FALSE(l.CanEdit());
    l.DeleteSelected();
    EXPECT_EQ(l.Rows().size(), 30u);
    EXPECT_TRUE(l.selection.empty());
    radurad::CStringPairList out;
    l.WriteBack(out);
    EXPECT_EQ(out.GetCount(), 30u);
    // Rows 3 and 5 were "103" and "105". With them gone, "104" moves up to index 3.
    EXPECT_EQ(out.GetAt(3).first, "104");
}

class SelectMailboxes : public ::testing::Test {
protected:
    SelectMailboxes() : host(10) {
        list.LoadFromTable(host.mailboxTable().data(), host.mailboxCount(),
                           host.GetAdminTable()->image + mailboxes::kGuidanceOffset);
    }
    // Declared before the list, so it is destroyed after it and the table the list was loaded from
    // lives longer.
    editorstest::UnitHost host;
    CMailboxList list;
};

TEST_F(SelectMailboxes, AllOneClearedNoneAndAnotherKind) {
    CSelectMailboxesLogic l(list, CSelectMailboxesLogic::kKindPrompts);
    ASSERT_EQ(l.Rows().size(), 20u);
    EXPECT_TRUE(l.AllMailboxes());
    radurad::CBackupSelection selection;
    l.WriteSelection(selection);
    EXPECT_EQ(selection.mailboxes1.size(), 20u);
    EXPECT_EQ(selection.mailboxes1.front(), 101u);

    l.SetChecked(2, false);
    EXPECT_FALSE(l.AllMailboxes());
    // The same selection object is written again: 19 entries instead of 20 show that the old
    // content is replaced, not added to.
    l.WriteSelection(selection);
    EXPECT_EQ(selection.mailboxes1.size(), 19u);
    EXPECT_EQ(selection.mailboxes1[2], 104u);
    l.SetAll(true);
    EXPECT_TRUE(l.Rows()[2].checked);
    l.SetAll(false);
    l.WriteSelection(selection);
    EXPECT_TRUE(selection.mailboxes1.empty());
    EXPECT_TRUE(selection.mailboxes2.empty());

    CSelectMailboxesLogic other(list, 12);
    EXPECT_STREQ(other.LabelKey(), "");
    radurad::CBackupSelection untouched;
    // The 7 is a marker. A kind this dialog does not handle must leave the selection exactly as it
    // came.
    untouched.mailboxes1 = {7};
    other.WriteSelection(untouched);
    EXPECT_EQ(untouched.mailboxes1, std::vector<uint32_t>{7});
}

}  // namespace
