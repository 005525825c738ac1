// The subscriber directory's rules without a window: what the directory
// offers, moving rows with the member limit, searching, and the slots the
// unit's group table gets on OK.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "console/editors/mailboxes/subscribers.h"
#include "console/schema/schema_text.h"
#include "tests/console/editors/support/editors_env.h"

using namespace mailboxes;

namespace {

struct Person {
    const char* number;
    const char* extension;
    const char* first;
    const char* last;
};

// One slot applies to the whole call, so members with different slots need one call each. The
// default of -1 means no slot in the unit's table yet.
void Fill(CMemberRecordList& list, std::initializer_list<Person> people, int slot = -1) {
    for (const Person& p : people) {
        CMemberRecord* r = list.Add();
        r->mailboxNumber = p.number;
        r->extension = p.extension;
        r->firstName = p.first;
        r->lastName = p.last;
        r->slot = slot;
    }
}

// Reads the rows as displayed, in their current sort order. The overload below reads the records
// in storage order, and the two can differ once a list is sorted.
std::vector<std::string> Numbers(const controls::CAltExtListModel& list) {
    std::vector<std::string> out;
    for (int r = 0; r < list.GetItemCount(); ++r) out.push_back(list.GetItemText(r, CSubscribersLogic::kNumber));
    return out;
}

std::vector<std::string> Numbers(const CMemberRecordList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.GetAt(i)->mailboxNumber);
    return out;
}

// Row indexes change with each sort, add or remove, so tests look the row up right before they use
// it. The result is -1 when the number is not shown.
int RowOf(const controls::CAltExtListModel& list, const std::string& number) {
    for (int r = 0; r < list.GetItemCount(); ++r)
        if (list.GetItemText(r, CSubscribersLogic::kNumber) == number) return r;
    return -1;
}

class mailboxSubscribers : public ::testing::Test {
protected:
    // The refusal message checked in the adding test is built from a translated text, so the texts
    // must be there before a test runs.
    void SetUp() override { editorstest::InstallTexts(); }
    using V = std::vector<std::string>;
};

TEST_F(mailboxSubscribers, ItemValuesKeepSlotAndNewFlag) {
    // The packed value is unsigned, so -1 is the case that could get lost. 0 and 99 are the ends
    // of a table of 100 slots.
    for (int slot : {-1, 0, 7, 99}) {
        for (int isNew : {0, 1}) {
            const quintptr v = MemberItemValue(slot, isNew);
            EXPECT_EQ(SlotOfItemValue(v), slot);
            EXPECT_EQ(NewFlagOfItemValue(v), isNew);
        }
    }
}

TEST_F(mailboxSubscribers, FirstFreeSlotSkipsTheRunOfUsedSlots) {
    struct Case {
        std::vector<int> used;
        int start;
        int expected;
    } cases[] = {
        {{}, 0, 0},        {{0, 1, 3}, 0, 2}, {{0, 1, 2, 3}, 2, 4}, {{1, 2}, 0, 0},
        {{5, 6, 9}, 5, 7}, {{0, 1, 3}, 3, 4}, {{98, 99}, 98, -1},
    };
    // The search starts at the given slot and never goes back: with 0, 1 and 3 used it gives 2
    // from slot 0, but 4 from slot 3. With 98 and 99 used, nothing is left below the limit of 100,
    // which gives -1.
    for (const Case& c : cases)
        EXPECT_EQ(FirstFreeSlot(c.used, c.start, 100), c.expected) << c.start << " over " << c.used.size();
    std::vector<int> full(100);
    for (int i = 0; i < 100; ++i) full[i] = i;
    EXPECT_EQ(FirstFreeSlot(full, 0, 100), -1) << "no slot past the table";
}

TEST_F(mailboxSubscribers, DirectoryLeavesOutManagersOwnerAndMembers) {
    CSubscribersLogic logic("", 40);
    logic.excludeManagers = true;
    logic.ownerNumber = "103";
    Fill(logic.directory, {{"100", "200", "Ann", "Ames"},
                           {"101", "201", "Ben", "Bell"},
                           {"102", "202", "Cid", "Cole"},
                           {"103", "203", "Dee", "Dunn"},
                           {"104", "204", "Eve", "Eto"}});
    Fill(logic.members, {{"102", "202", "Cid", "Cole"}});
    // The two arguments are the managers' numbers. 100 and 101 go as managers, 103 as the owner
    // and 102 as a member already, which leaves 104. The result tells whether anybody is left to
    // choose.
    ASSERT_TRUE(logic.PrepareDirectory("100", "101"));
    EXPECT_EQ(Numbers(logic.directory), (V{"104"}));
    EXPECT_EQ(logic.directory.GetAt(0)->mark, 1) << "a candidate is new";

    // Without an owner only the managers go; without the exclusion nobody.
    CSubscribersLogic noOwner("", 40);
    noOwner.excludeManagers = true;
    // 103 is the number that was left out above as owner. Here no owner is set, so it has to stay.
    Fill(noOwner.directory, {{"100", "", "", ""}, {"103", "", "", ""}});
    ASSERT_TRUE(noOwner.PrepareDirectory("100", "101"));
    EXPECT_EQ(Numbers(noOwner.directory), (V{"103"}));
    CSubscribersLogic all("", 40);
    Fill(all.directory, {{"100", "", "", ""}, {"101", "", "", ""}});
    ASSERT_TRUE(all.PrepareDirectory("100", "101"));
    EXPECT_EQ(Numbers(all.directory), (V{"100", "101"}));

    // Nothing left to choose: the dialog does not open.
    CSubscribersLogic none("", 40);
    none.excludeManagers = true;
    Fill(none.directory, {{"100", "", "", ""}, {"101", "", "", ""}});
    EXPECT_FALSE(none.PrepareDirectory("100", "101"));
}

TEST_F(mailboxSubscribers, AddingStopsAtTheMaximumAndMovesNothing) {
    CSubscribersLogic logic("", 40);
    // Fills the group to 39, one below the maximum of 40, so that one more fits and two do not.
    for (int i = 0; i < 39; ++i) {
        const std::string n = std::to_string(200 + i);
        Fill(logic.members, {{n.c_str(), "", "", ""}});
    }
    Fill(logic.directory, {{"300", "", "", ""}, {"301", "", "", ""}, {"302", "", "", ""}});
    ASSERT_TRUE(logic.PrepareDirectory("", ""));
    // The lists are filled from the records, so this comes after PrepareDirectory has thinned out
    // the directory.
    logic.FillLists();
    // 39 and 2 make 41, over the maximum. The whole request is refused; the one row that would
    // still fit is not taken either.
    const auto refusal = logic.Add({0, 1});
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(*refusal, schema::FormatTranslatedText("IDS_SubscribersDlg_cpp_Err_Add", {40}));
    EXPECT_EQ(logic.Directory().GetItemCount(), 3);
    EXPECT_EQ(logic.members.GetCount(), 39);

    // Starts at -2, which is neither a row nor the usual -1, so the check below proves that Add
    // set it.
    int select = -2;
    // Row 1 is 301, and 39 and 1 make exactly 40, which is still allowed.
    EXPECT_FALSE(logic.Add({1}, &select).has_value());
    EXPECT_EQ(logic.members.GetCount(), 40);
    EXPECT_EQ(logic.members.GetAt(39)->mailboxNumber, "301");
    EXPECT_EQ(logic.members.GetAt(39)->mark, 1);
    EXPECT_EQ(Numbers(logic.Directory()), (V{"300", "302"}));
    // With 301 gone, 302 has moved up into row 1, so the selection stays at the same index.
    EXPECT_EQ(select, 1) << "the row after the one that moved";
}

TEST_F(mailboxSubscribers, RemovingTakesExactlyTheRowsRecordsInAnySortOrder) {
    CSubscribersLogic logic("", -1);
    Fill(logic.members, {{"105", "", "Eve", "Zed"},
                         {"101", "", "Ann", "Yan"},
                         {"104", "", "Dee", "Xu"},
                         {"102", "", "Ben", "Wu"},
                         {"103", "", "Cid", "Vo"}});
    Fill(logic.directory, {{"110", "", "", ""}});
    ASSERT_TRUE(logic.PrepareDirectory("", ""));
    logic.FillLists();
    // Sorted by last name, descending; then 104 and 101 go.
    const std::string title = logic.Members().GetColumn(CSubscribersLogic::kLastName).title;
    // The first call sorts by last name ascending, the second on the same column turns the order
    // round: Zed, Yan, Xu, Wu, Vo.
    logic.Members().SortByColumn(&title);
    logic.Members().SortByColumn(&title);
    EXPECT_EQ(Numbers(logic.Members()), (V{"105", "101", "104", "102", "103"}));
    int select = -2;
    // The rows are passed as 2 and then 1, so the removal must not count on ascending indexes, nor
    // let the first removal shift the second.
    logic.Remove({RowOf(logic.Members(), "104"), RowOf(logic.Members(), "101")}, &select);
    EXPECT_EQ(Numbers(logic.members), (V{"105", "102", "103"}));
    EXPECT_EQ(Numbers(logic.Members()), (V{"105", "102", "103"}));
    EXPECT_EQ(Numbers(logic.Directory()), (V{"101", "104", "110"})) << "back in the directory, sorted by number";
    // Rows 1 and 2 went, and 102, the first row behind them, now stands at row 1.
    EXPECT_EQ(select, 1);
    // The rows' ids still name their records.
    for (int r = 0; r < logic.Members().GetItemCount(); ++r)
        EXPECT_EQ(logic.members.GetAt(logic.Members().GetItemId(r))->mailboxNumber,
                  logic.Members().GetItemText(r, CSubscribersLogic::kNumber));
}

TEST_F(mailboxSubscribers, QuickSearchAndSearch) {
    CSubscribersLogic logic("", -1);
    Fill(logic.directory, {{"120", "20", "Ann", "Ames"},
                           {"99", "", "Ben", "Bell"},
                           {"105", "", "Cid", "COLE"},
                           {"1010", "10", "ann", "Dunn"}});
    ASSERT_TRUE(logic.PrepareDirectory("", ""));
    logic.FillLists();
    ASSERT_EQ(Numbers(logic.Directory()), (V{"99", "105", "120", "1010"})) << "numbers sort as numbers";
    // The search matches the beginning of the number and returns the first such row in display
    // order: "10" finds 105 at row 1, while "101" only fits 1010 at row 3. Empty text gives the
    // first row, and no match gives -1.
    EXPECT_EQ(logic.QuickSearch(false, "10"), 1);
    EXPECT_EQ(logic.QuickSearch(false, "101"), 3);
    EXPECT_EQ(logic.QuickSearch(false, ""), 0);
    EXPECT_EQ(logic.QuickSearch(false, "7"), -1);

    CSubscribersLogic::Search s;
    EXPECT_TRUE(logic.Find(false, s).empty()) << "no box checked";
    s.useExtension = true;  // an empty extension matches empty cells
    // Rows 0 and 1 are 99 and 105, the two without an extension; 120 and 1010 have one.
    EXPECT_EQ(logic.Find(false, s), (std::vector<int>{0, 1}));
    s = {};
    s.useFirstName = true;
    s.firstName = "ANN";
    EXPECT_EQ(logic.Find(false, s), (std::vector<int>{2, 3}));
    // The checked fields must all match. "ANN" fits rows 2 and 3 and "cole" fits row 1, so
    // together they find nothing until the first name becomes "cid". Case does not count in either
    // field.
    s.useLastName = true;
    s.lastName = "cole";
    EXPECT_TRUE(logic.Find(false, s).empty());
    s.firstName = "cid";
    EXPECT_EQ(logic.Find(false, s), (std::vector<int>{1}));
}

TEST_F(mailboxSubscribers, OkGivesNewMembersFreeSlotsAndReportsRemovedOnes) {
    CSubscribersLogic logic("", 100);
    CMemberRecordList unit;
    // The unit's table has slots 0, 1, 3 and 5 in use, with gaps at 2 and 4 for the new members to
    // fill.
    Fill(unit, {{"100", "", "", ""}}, 0);
    Fill(unit, {{"101", "", "", ""}}, 1);
    Fill(unit, {{"103", "", "", ""}}, 3);
    Fill(unit, {{"107", "", "", ""}}, 5);
    // Only a pointer is kept, so the unit's list must outlive the logic's use of it. It is what
    // the edited members are compared with at the end.
    logic.unitMembers = &unit;
    // The group as the dialog gets it: the unit's members.
    logic.members = unit;
    // Mark 0 stands for a member the unit already has; a directory candidate carries mark 1.
    for (int i = 0; i < logic.members.GetCount(); ++i) logic.members.GetAt(i)->mark = 0;
    Fill(logic.directory, {{"100", "", "", ""},
                           {"101", "", "", ""},
                           {"103", "", "", ""},
                           {"107", "", "", ""},
                           {"110", "", "", ""},
                           {"111", "", "", ""}});
    ASSERT_TRUE(logic.PrepareDirectory("", ""));
    logic.FillLists();
    EXPECT_EQ(Numbers(logic.Directory()), (V{"110", "111"}));

    // 107 leaves, 110 and 111 join; 103 leaves and comes back.
    logic.Remove({RowOf(logic.Members(), "107")});
    logic.Remove({RowOf(logic.Members(), "103")});
    logic.Add({RowOf(logic.Directory(), "110")});
    logic.Add({RowOf(logic.Directory(), "111")});
    // 103 goes through the directory and returns as a candidate, yet it must end up in its old
    // slot 3 and must not be reported as removed.
    logic.Add({RowOf(logic.Directory(), "103")});
    logic.Finish();
    // Only 107 is really gone, so only its slot 5 is reported.
    EXPECT_EQ(logic.removedSlots, (std::vector<int>{5}));
    std::map<std::string, int> slots;
    for (int i = 0; i < logic.members.GetCount(); ++i)
        slots[logic.members.GetAt(i)->mailboxNumber] = logic.members.GetAt(i)->slot;
    // 110 takes the first gap, slot 2, and 111 the next one, slot 4. The members that stayed keep
    // their slots.
    EXPECT_EQ(slots, (std::map<std::string, int>{{"100", 0}, {"101", 1}, {"103", 3}, {"110", 2}, {"111", 4}}));

    // Without slot assignment (a distribution list) nothing is settled.
    CSubscribersLogic list("", 40);
    list.assignSlots = false;
    Fill(list.directory, {{"120", "", "", ""}});
    ASSERT_TRUE(list.PrepareDirectory("", ""));
    list.FillLists();
    list.Add({0});
    list.Finish();
    EXPECT_TRUE(list.removedSlots.empty());
    // The added row still has the -1 it came with, since no slot was looked for.
    EXPECT_EQ(list.members.GetAt(0)->slot, -1);
}

}  // namespace
