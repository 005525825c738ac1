// The group tabs' logic: table positions, the dialog and apply checks, member
// editing, and deletions recorded in the document's set (not in the copy that
// the system parameter page replaces on apply).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/editors/groups/group_pages.h"
#include "console/schema/mailbox_lookup.h"
#include "console/schema/schema_text.h"
#include "outside/templates/memstream.h"
#include "outside/templates/paramtree.h"
#include "tests/console/editors/support/editors_env.h"

namespace {

// Mailboxes as rows of field texts (number, extension, interview, covering,
// ..., first name 12, last name 13).
class FakeMailboxes : public schema::IMailboxLookup {
public:
    // Only the four given fields and the two names are stored. Number "100" yields "First100" in
    // field 12 and "Last100" in field 13, so expected cells can be derived from the number alone.
    void Add(std::string number, std::string extension, std::string interview = {}, std::string covering = {}) {
        std::map<int, std::string> row{{0, number}, {1, extension}, {2, interview}, {3, covering}};
        row[12] = "First" + number;
        row[13] = "Last" + number;
        m_rows.push_back(row);
    }
    int GetCount() const override { return static_cast<int>(m_rows.size()); }
    // An index out of range and a field that was never stored both give an empty text, so callers
    // cannot tell a missing row from an empty field.
    std::string GetFieldText(int index, int field) override {
        if (index < 0 || index >= GetCount()) return {};
        auto it = m_rows[index].find(field);
        return it == m_rows[index].end() ? std::string() : it->second;
    }
    // Linear search where the first match wins. An empty text matches the first row whose field is
    // empty or unset: with the fixture's rows, searching field 2 for "" gives row 1, because only
    // mailbox 100 has an interview number.
    int FindByField(const std::string& text, int field) override {
        for (int i = 0; i < GetCount(); ++i)
            if (GetFieldText(i, field) == text) return i;
        return -1;
    }
    // Answers with an empty text for every call and leaves the out parameter untouched.
    std::string FindCos64Mailbox(int*) override { return {}; }

private:
    std::vector<std::map<int, std::string>> m_rows;
};

// Builds a group as if it had been read from the unit: value1 carries the group's slot, and the
// members get slots 0, 1, 2... in the order given. The extension flag selects which record field
// receives the member text. Marks are left at the record's default, which the member tests read as
// 0; members added on a page carry 1.
std::unique_ptr<CSystemGroup> UnitGroup(const std::string& number, int slot, std::vector<std::string> members,
                                        bool extension = false) {
    auto g = std::make_unique<CSystemGroup>();
    SetGroupNumber(*g, number);
    SetGroupName(*g, "G" + number);
    g->value1 = slot;
    g->value2 = 0;
    int memberSlot = 0;
    for (const auto& m : members) {
        CMemberRecord* r = g->members.Add();
        (extension ? r->extension : r->mailboxNumber) = m;
        r->slot = memberSlot++;
    }
    return g;
}

// Two parameter sets stand side by side: the pages list and edit the groups in working, while
// deleted slots are looked for in document. The context holds plain pointers to the fixture's
// members, and a test that changes the context does so before it builds its page.
class GroupPages : public ::testing::Test {
protected:
    void SetUp() override {
        editorstest::InstallTexts();
        // These rows decide which numbers count as taken: mailbox 100 has extension 200, interview
        // 150 and covering 300; mailbox 101 has extension 201 and nothing else.
        mailboxes.Add("100", "200", "150", "300");
        mailboxes.Add("101", "201");
        context.working = &working;
        context.document = &document;
        context.mailboxes = &mailboxes;
        // Bits are collected with OR, so comparing changed with one constant also proves that no
        // other area was marked.
        context.markChanged = [this](uint32_t bits) { changed |= bits; };
        // With a length of 3, the group number "5100" is refused as too long; "051" has the right
        // length and is refused all the same.
        context.mailboxNumberLength = 3;
    }
    std::string Text(const char* key) { return schema::GetTranslatedText(key); }

    CSystemParameters working;
    CSystemParameters document;
    FakeMailboxes mailboxes;
    groups::GroupPageContext context;
    // Grows over the whole test; set it back to 0 to see what a single call marks.
    uint32_t changed = 0;
};

// The search covers start up to, but not including, limit, and gives -1 when nothing is free
// there. With 0, 1 and 3 used, a start of 2 gives 2 and a start of 3 gives 4; with 18 and 19 used,
// a start of 18 and a limit of 20 give -1.
TEST(IndexMap, FirstFreeFindsTheLowestGapFromStart) {
    // Only the addresses are used, the values are never read. The array must stay larger than the
    // highest index in the cases, 19.
    int objects[25];
    struct Case {
        std::vector<int> used;
        int start, limit, expected;
    };
    const Case cases[] = {
        {{}, 0, 20, 0},        {{0, 1, 3}, 0, 20, 2}, {{0, 1, 2}, 0, 20, 3},  {{1, 2}, 0, 20, 0},
        {{0, 1, 3}, 3, 20, 4}, {{0, 1, 3}, 2, 20, 2}, {{18, 19}, 18, 20, -1},
    };
    for (const Case& c : cases) {
        groups::CIndexMap<int> map;
        for (int u : c.used) EXPECT_TRUE(map.Add(u, &objects[u]));
        EXPECT_EQ(map.FirstFree(c.start, c.limit), c.expected) << "start " << c.start;
    }
    groups::CIndexMap<int> full;
    for (int i = 0; i < 20; ++i) full.Add(i, &objects[i]);
    EXPECT_EQ(full.FirstFree(0, 20), -1);
    // Adding to a taken index is reported with false, as is removing an index that is already
    // empty.
    EXPECT_FALSE(full.Add(3, &objects[3]));
    EXPECT_TRUE(full.Remove(3));
    EXPECT_FALSE(full.Remove(3));
}

TEST_F(GroupPages, NewMailboxGroupsTakeGapsAndRenumberOnDelete) {
    working.AddMailboxGroup(UnitGroup("500", 0, {"100"}));
    working.AddMailboxGroup(UnitGroup("501", 1, {"100"}));
    working.AddMailboxGroup(UnitGroup("503", 3, {"101"}));
    groups::MailboxGroupsLogic page(context);
    page.Fill();
    // AddGroup returns the row, not the slot. The unit groups hold slots 0, 1 and 3, so the group
    // in row 3 gets slot 2, and the next one, in row 4, gets slot 4.
    EXPECT_EQ(page.AddGroup("510", "Sales"), 3);
    EXPECT_EQ(page.Group(3)->value1, 2);
    EXPECT_EQ(page.AddGroup("511", "Support"), 4);
    EXPECT_EQ(page.Group(4)->value1, 4);
    EXPECT_EQ(changed, CSystemParameters::kMailboxGroups);

    // Deleting a unit group records its slot in the document; the new
    // groups move down into the lowest free slots.
    page.DeleteGroups({0, 3});
    // Rows 0 and 3 are numbers 500 and 510, leaving 501, 503 and 511 in that order.
    ASSERT_EQ(page.Count(), 3);
    // Only slot 0 is recorded, since 510 was added on the page and the unit never had it.
    EXPECT_EQ(document.DeletedMailboxGroups(), std::vector<int32_t>{0});
    EXPECT_STREQ(page.Group(2)->number, "511");
    // 511 moves from slot 4 to slot 0, the one just freed. Slot 0 is therefore in the deleted list
    // and in use by a new group at the same time. Groups from the unit are never moved: 501 keeps
    // slot 1.
    EXPECT_EQ(page.Group(2)->value1, 0);
    EXPECT_EQ(page.Group(0)->value1, 1);
}

TEST_F(GroupPages, MailboxGroupDialogChecks) {
    working.AddMailboxGroup(UnitGroup("500", 0, {"100"}));
    groups::MailboxGroupsLogic page(context);
    page.Fill();
    struct Case {
        std::string number, name;
        // The row being edited, or -1 for a new group. The edited row is left out of the duplicate
        // check, which is why "500" passes with row 0 and fails with -1.
        int editedRow;
        const char* key;  // null: accepted
    };
    // Besides group numbers, a mailbox number (100) and an interview number (150) are taken too.
    // Names may contain neither a tilde nor a backslash.
    const Case cases[] = {
        {"510", "Sales", -1, nullptr},
        {"500", "Sales", -1, "IDMessageTabMailboxGroupPage_11"},
        {"500", "Sales", 0, nullptr},
        {"100", "Sales", -1, "IDMessageTabMailboxGroupPage_12"},
        {"150", "Sales", -1, "IDMessageTabMailboxGroupPage_13"},
        {"510", "Sa~les", -1, "IDMessageTabMailboxGroupPage_14"},
        {"510", "Sa\\les", -1, "IDMessageTabMailboxGroupPage_14"},
        {"", "Sales", -1, "IDMsgGroupPages_GroupNumberDigits"},
        {"51a", "Sales", -1, "IDMsgGroupPages_GroupNumberDigits"},
        {"5100", "Sales", -1, "IDMsgGroupPages_MailboxGroupNumber"},
        {"051", "Sales", -1, "IDMsgGroupPages_MailboxGroupNumber"},
    };
    for (const Case& c : cases) {
        // An empty result means accepted; anything else is the message for the user.
        const std::string text = page.CheckGroupDialog(c.number, c.name, c.editedRow);
        if (!c.key)
            EXPECT_EQ(text, "") << c.number << " " << c.name;
        else
            EXPECT_EQ(text.empty(), false) << c.number;
    }
    EXPECT_NE(page.CheckGroupDialog("100", "x", -1).find("100"), std::string::npos);
    // AddGroup applies the number check itself: a duplicate gives -1 and adds no row.
    EXPECT_EQ(page.AddGroup("500", "Dup"), -1);
    EXPECT_EQ(page.Count(), 1);

    // Starts at 1 because group 500 already holds slot 0, so the total comes to exactly
    // kMaxGroups. The groups go straight into working after Fill, and the page still has to count
    // them.
    for (int i = 1; i < groups::kMaxGroups; ++i)
        working.AddMailboxGroup(UnitGroup(std::to_string(600 + i), i, {"100"}));
    std::string error;
    EXPECT_EQ(page.AddGroup("700", "Full", &error), -1);
    // The message names the limit of 20 groups.
    EXPECT_NE(error.find("20"), std::string::npos);
}

// Members 100, 101 and 102 start in slots 0, 1 and 2. Setting the list to 101 and 103 keeps 101 in
// slot 1 with its mark at 0, marks 103 as new, and records slots 0 and 2 as removed.
TEST_F(GroupPages, MailboxGroupMembersKeepSlotsAndRecordRemovals) {
    working.AddMailboxGroup(UnitGroup("500", 4, {"100", "101", "102"}));
    groups::MailboxGroupsLogic page(context);
    page.Fill();
    page.SetMembers(0, {"101", "103"});
    CMemberRecordList& members = page.Group(0)->members;
    ASSERT_EQ(members.GetCount(), 2);
    EXPECT_EQ(members.GetAt(0)->slot, 1);
    EXPECT_EQ(members.GetAt(0)->mark, 0);
    EXPECT_EQ(members.GetAt(1)->mark, 1);
    // Removals are filed under the group's slot, 4, and not under its row, 0.
    EXPECT_EQ(document.RemovedMailboxGroupMembers(4), (std::vector<int32_t>{0, 2}));

    // Cells come from the mailbox list; a member without a mailbox shows the
    // not-found text.
    EXPECT_EQ(page.MemberCell(0, 0, 0), "101");
    // Columns after the number are extension, last name and first name.
    EXPECT_EQ(page.MemberCell(0, 0, 1), "201");
    EXPECT_EQ(page.MemberCell(0, 0, 2), "Last101");
    EXPECT_EQ(page.MemberCell(0, 0, 3), "First101");
    EXPECT_EQ(page.MemberCell(0, 1, 1), Text("IDMessagememberslistctrlCpp00"));

    // Sorting by column 1 is refused and sorting by column 0 is done; false as the last argument
    // gives descending order, so 103 comes before 101.
    EXPECT_FALSE(page.SortMembers(0, 1, false));
    EXPECT_TRUE(page.SortMembers(0, 0, false));
    EXPECT_EQ(members.GetAt(0)->mailboxNumber, "103");

    // Deleting the new member leaves no trace; the unit's one is recorded.
    page.DeleteMembers(0, {0, 1});
    EXPECT_EQ(members.GetCount(), 0);
    // Slot 1 is appended behind the earlier removals, so the list is in order of deletion and not
    // sorted.
    EXPECT_EQ(document.RemovedMailboxGroupMembers(4), (std::vector<int32_t>{0, 2, 1}));
}

// The subscriber directory settles a group's members: the group on the unit
// is what it offers again, and the slots it reports as removed replace the
// group's removed-member slots (a member deleted on the page before is in
// the report again). A group added on the page has no unit members and no
// removed slots.
TEST_F(GroupPages, DirectoryMembersTakeTheSlotsTheDirectoryReports) {
    // The group must be in both sets: working is what the page edits, document is what still
    // describes the unit.
    document.AddMailboxGroup(UnitGroup("500", 4, {"100", "101", "102"}));
    working.AddMailboxGroup(UnitGroup("500", 4, {"100", "101", "102"}));
    groups::MailboxGroupsLogic page(context);
    page.Fill();
    ASSERT_EQ(page.AddGroup("501", "New"), 1);
    // Compares addresses: the page hands out the document's own list, not a copy and not the
    // edited one in working.
    EXPECT_EQ(page.UnitMembers(0), &document.GetMailboxGroup(0)->members);
    EXPECT_EQ(page.UnitMembers(1), nullptr);

    page.DeleteMembers(0, {2});
    ASSERT_EQ(document.RemovedMailboxGroupMembers(4), (std::vector<int32_t>{2}));
    CMemberRecordList chosen;
    CMemberRecord* kept = chosen.Add();
    kept->mailboxNumber = "101";
    kept->slot = 1;
    CMemberRecord* added = chosen.Add();
    added->mailboxNumber = "103";
    // Slot 0 belonged to member 100, which is not among the chosen; the new member reuses it.
    added->slot = 0;
    added->mark = 1;
    // AddGroup has already marked the mailbox groups, so the bits are cleared to see those of
    // SetDirectoryMembers alone.
    changed = 0;
    page.SetDirectoryMembers(0, chosen, {0, 2});
    // Slot 2 was recorded by the deletion above and is reported again. Replacing gives {0, 2};
    // appending would have given {2, 0, 2}.
    EXPECT_EQ(document.RemovedMailboxGroupMembers(4), (std::vector<int32_t>{0, 2}));
    const CMemberRecordList& members = page.Group(0)->members;
    ASSERT_EQ(members.GetCount(), 2);
    EXPECT_EQ(members.GetAt(1)->mailboxNumber, "103");
    EXPECT_EQ(members.GetAt(1)->slot, 0);
    EXPECT_EQ(members.GetAt(1)->mark, 1) << "still new to the unit";
    EXPECT_EQ(changed, CSystemParameters::kMailboxGroups);

    const int newSlot = page.Group(1)->value1;
    // The reported slot 7 is dropped because the group is new to the unit, yet the chosen members
    // are still taken over.
    page.SetDirectoryMembers(1, chosen, {7});
    EXPECT_TRUE(document.RemovedMailboxGroupMembers(newSlot).empty());
    EXPECT_EQ(page.Group(1)->members.GetCount(), 2);
}

TEST_F(GroupPages, MailboxGroupApplyCheckAndDeletedMailboxes) {
    working.AddMailboxGroup(UnitGroup("500", 0, {"100", "101"}));
    working.AddMailboxGroup(UnitGroup("501", 1, {"101"}));
    groups::MailboxGroupsLogic page(context);
    page.Fill();
    // Starts at -2, a value the check does not return, so the -1 below proves that the check wrote
    // "no row".
    int row = -2;
    EXPECT_EQ(page.ValidateBeforeApply(&row), "");
    EXPECT_EQ(row, -1);

    // Mailbox 101 is in both groups. Group 500 keeps member 100, while 501 is left empty and is
    // deleted, which records its slot 1.
    EXPECT_EQ(page.OnMailboxesDeleted({101}), 1);
    ASSERT_EQ(page.Count(), 1);
    EXPECT_EQ(page.Group(0)->members.GetCount(), 1);
    EXPECT_EQ(document.DeletedMailboxGroups(), std::vector<int32_t>{1});

    // The group number equals mailbox 100, so the apply check refuses it and points to row 1.
    working.AddMailboxGroup(UnitGroup("100", 2, {"101"}));
    EXPECT_NE(page.ValidateBeforeApply(&row), "");
    EXPECT_EQ(row, 1);
}

TEST_F(GroupPages, ExtensionMemberRules) {
    working.AddExtensionGroup(UnitGroup("40", 0, {"41", "42"}, true));
    groups::ExtensionGroupsLogic page(context);
    page.Fill();
    struct Case {
        std::string typed;
        const char* key;  // null: accepted
    };
    // Surrounding blanks are dropped before the check. One digit is too short and six are too
    // many. Also refused are a mailbox's extension (200), an existing member (41) and the group's
    // own number (40).
    const Case cases[] = {
        {"12", nullptr},
        {"  12 ", nullptr},
        {"", "IDMsgExtensionGroupMemberDlg_cpp1"},
        {"1", "IDMessageExtensionGroupMemberDlgCpp00"},
        {"123456", "IDMsgExtensionGroupMemberDlg_cpp4"},
        {"12a", "IDMsgExtensionGroupMemberDlg_cpp2"},
        {"200", "IDMessageExtensionGroupMemberDlgCpp04"},
        {"41", "IDMessageExtensionGroupMemberDlgCpp04"},
        {"40", "IDMessageExtensionGroupMemberDlgCpp04"},
    };
    for (const Case& c : cases) {
        std::string cleaned;
        const std::string text = page.CheckMemberExtension(c.typed, &cleaned);
        EXPECT_EQ(text.empty(), c.key == nullptr) << "'" << c.typed << "': " << text;
        if (!c.key) EXPECT_EQ(cleaned, "12");
    }
    EXPECT_NE(page.CheckMemberExtension("200").find(schema::GetSectionTranslatedText("GROUPPAGES", "IDMessageraduraddoc2Cpp10")), std::string::npos);

    // The reserved list: mailbox extensions, the operator's day extension,
    // then each group's number and members; the quick search finds by prefix.
    const auto reserved = page.ReservedExtensions();
    // Two mailbox extensions, one for the operator, the group number and its two members make six.
    // The group number 40 is thus at index 3 and member 42 at index 5.
    ASSERT_EQ(reserved.size(), 6u);
    EXPECT_EQ(reserved[0].extension, "200");
    EXPECT_EQ(reserved[3].extension, "40");
    EXPECT_EQ(groups::ExtensionGroupsLogic::QuickSearch(reserved, "4"), 3);
    EXPECT_EQ(groups::ExtensionGroupsLogic::QuickSearch(reserved, "42"), 5);
    EXPECT_EQ(groups::ExtensionGroupsLogic::QuickSearch(reserved, "9"), -1);
    // An empty search text finds nothing, although it is a prefix of every extension.
    EXPECT_EQ(groups::ExtensionGroupsLogic::QuickSearch(reserved, ""), -1);
    EXPECT_NE(page.CheckMemberExtension("41").find(Text("IDMessageExtensionGroupMemberDlgCpp06")), std::string::npos);
}

TEST_F(GroupPages, ExtensionMembersTakeFreeSlotsAndDeletionsReachTheDocument) {
    auto g = UnitGroup("40", 2, {"41", "42", "43"}, true);
    // Moves the third member from slot 2 to slot 3, which leaves a gap at 2 for the next member.
    g->members.GetAt(2)->slot = 3;
    working.AddExtensionGroup(std::move(g));
    groups::ExtensionGroupsLogic page(context);
    page.Fill();
    // The result is the member's index, 3, while its slot is the gap, 2. The blanks around the
    // number are removed before it is stored.
    EXPECT_EQ(page.AddMember(0, " 45 "), 3);
    EXPECT_EQ(page.Group(0)->members.GetAt(3)->slot, 2);
    EXPECT_EQ(page.Group(0)->members.GetAt(3)->extension, "45");
    EXPECT_EQ(changed, CSystemParameters::kExtensionGroups);

    // Index 1 is member 42 in slot 1, and index 3 is the 45 just added. Only slot 1 is recorded,
    // under group slot 2.
    page.DeleteMembers(0, {1, 3});
    EXPECT_EQ(document.RemovedExtensionGroupMembers(2), std::vector<int32_t>{1});
    EXPECT_EQ(page.Group(0)->members.GetCount(), 2);

    // An existing member's extension cannot become a group number, nor can
    // a number of 1 or 6 digits.
    EXPECT_NE(page.CheckGroupDialog("41", "x", -1), "");
    EXPECT_EQ(page.CheckGroupDialog("5", "x", -1), schema::GetTranslatedText("IDMsgGroupPages_ExtensionGroupNumber"));
    EXPECT_EQ(page.CheckGroupDialog("123456", "x", -1),
              schema::GetTranslatedText("IDMsgGroupPages_ExtensionGroupNumber"));
    EXPECT_EQ(page.AddGroup("50", "New"), 1);
    int row = -2;
    EXPECT_NE(page.ValidateBeforeApply(&row), "");  // the new group has no members
    EXPECT_EQ(row, 1);
    // The rows are given in descending order. Group 50 was never on the unit, so only slot 2 of
    // group 40 is recorded.
    page.DeleteGroups({1, 0});
    EXPECT_EQ(document.DeletedExtensionGroups(), std::vector<int32_t>{2});
}

// Member 201 collides with the extension of mailbox 101. The check reports both the group's row
// and the member's index, so that the page can select the offending entry; member 41 before it
// passes.
TEST_F(GroupPages, ExtensionGroupApplyCheckSelectsTheMember) {
    working.AddExtensionGroup(UnitGroup("40", 0, {"41", "201"}, true));
    groups::ExtensionGroupsLogic page(context);
    page.Fill();
    int row = -2, member = -2;
    const std::string text = page.ValidateBeforeApply(&row, &member);
    EXPECT_NE(text.find("201"), std::string::npos);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(member, 1);
}

// The automated attendant's alternate extensions: a group number that is one
// of them is refused in the dialog; a list that cannot be read is said, and
// the dialog's values are taken; it refuses the apply.
TEST_F(GroupPages, ExtensionGroupNumbersAndTheAlternateExtensions) {
    CParametersTree services;
    auto* attendant = new CParametersNode();
    // The descriptor has to be in place before the next statement sets its ID.
    attendant->SetParameterDescriptor(new CParameterDescriptor());
    attendant->GetParameterDescriptor()->SetID(CParametersTree::LookupTextId("IDAutAttendant"));
    CParametersNode* top = services.InsertItem(attendant);
    auto* alternate = new CParametersNode();
    alternate->SetParameterDescriptor(new CParameterDescriptor());
    alternate->GetParameterDescriptor()->SetID(CParametersTree::LookupTextId("IDAlternateExtension"));
    // The alternate extensions node goes below the attendant's node. Later steps use the node
    // InsertItem returns, not the pointer passed in.
    CParametersNode* node = services.InsertItem(alternate, top);
    ASSERT_NE(node, nullptr);
    context.serviceTree = &services;
    working.AddExtensionGroup(UnitGroup("40", 0, {"41"}, true));
    groups::ExtensionGroupsLogic page(context);
    page.Fill();

    struct Case {
        const char* list;  // "whole": 2001 and 2002; "cut": a count of 3 with one text
        const char* number;
        std::string refusal, notice;
    };
    const Case cases[] = {
        {"whole", "2001", schema::FormatTranslatedText("IDMEssageTabExtnGroupPage_06", {"2001"}), ""},
        {"whole", "2003", "", ""},
        {"cut", "2001", "", Text("IDMsgTabExtnGroupPage_cpp6")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + c.number);
        // Each case writes its list anew: a 101, the count, then the texts. The cut list announces
        // three texts and holds one, so reading it runs out of data.
        CMemoryStream* stream = node->GetParameterDescriptor()->CreateUserStream();
        if (std::string(c.list) == "whole")
            stream->WriteInt(101).WriteInt(2).WriteString("2001").WriteString("2002");
        else
            stream->WriteInt(101).WriteInt(3).WriteString("2001");
        // Filled beforehand to show that the check clears the notice when there is nothing to say.
        std::string notice = "stale";
        EXPECT_EQ(page.CheckGroupDialog(c.number, "x", -1, &notice), c.refusal);
        EXPECT_EQ(notice, c.notice);
        // The second call reads the same list again and must reach the same result; editing row 0
        // does not exempt a number on the list.
        EXPECT_EQ(page.CheckGroupDialog(c.number, "x", 0, &notice), c.refusal) << "edited";
    }
    // The apply refuses while the list cannot be read.
    EXPECT_EQ(page.ValidateBeforeApply(), Text("IDMsgTabExtnGroupPage_cpp6"));
}

TEST_F(GroupPages, CallerNamesSlotsChecksAndKnownRows) {
    auto unitEntry = [](const char* number, int slot) {
        auto e = std::make_unique<_SysCallerNameAnnouncement>();
        // Cuts the number to the field's size and always ends it with a zero byte.
        std::snprintf(e->number, sizeof e->number, "%s", number);
        e->slot = slot;
        return e;
    };
    working.AddCallerName(unitEntry("5550100", 0));
    working.AddCallerName(unitEntry("5550101", 1));
    working.AddCallerName(unitEntry("5550103", 3));
    groups::CallerNamesLogic page(context);
    page.Fill();
    std::string error;
    // A refused entry gives -1 and fills the error text. The same goes for a letter in the number,
    // an empty number and one of 21 digits.
    EXPECT_EQ(page.AddEntry("5550101", "dup", &error), -1);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(page.AddEntry("55a", "bad", &error), -1);
    EXPECT_EQ(page.AddEntry("", "bad", &error), -1);
    EXPECT_EQ(page.AddEntry("123456789012345678901", "long", &error), -1);
    // Slots 0, 1 and 3 are taken, so row 3 gets slot 2.
    EXPECT_EQ(page.AddEntry("5550199", "Front desk"), 3);
    EXPECT_EQ(page.Entry(3)->slot, 2);
    EXPECT_TRUE(page.IsAddedSinceApply(3));
    EXPECT_FALSE(page.IsAddedSinceApply(2));
    // Keeping its own number is no duplicate for the edited entry; an empty result means the edit
    // was accepted.
    EXPECT_EQ(page.EditEntry(3, "5550199", "Lobby"), "");
    EXPECT_STREQ(page.Entry(3)->name, "Lobby");
    EXPECT_EQ(page.AddEntry("5550198", "Second"), 4);
    EXPECT_EQ(page.Entry(4)->slot, 4);

    // Row 0 came from the unit and its slot 0 is recorded; row 3 was new and leaves no record. The
    // last entry then moves from slot 4 to slot 0.
    page.DeleteEntries({0, 3});
    EXPECT_EQ(document.DeletedCallerNames(), std::vector<int32_t>{0});
    EXPECT_EQ(page.Entry(2)->slot, 0);  // the remaining new entry moved down
    // After an apply the remaining new entry counts as known to the unit.
    page.Applied();
    EXPECT_FALSE(page.IsAddedSinceApply(2));
}

}  // namespace
