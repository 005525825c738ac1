// The extension selection's rules: the rows proposed for the PBX's
// extensions, the check of the rows kept, and the PBX names.
#include "console/shell/quick_setup_extensions.h"

#include <gtest/gtest.h>

#include <set>

using namespace radurad;

namespace {

// A unit with both manager mailboxes (the system manager at the operator's
// day extension 100), mailboxes in every relation to the PBX's extensions,
// an extension group with 208 and a mailbox group 209.
ExtensionDirectory Unit() {
    ExtensionDirectory d;
    // The fields are mailbox number, extension, first name, last name, class of service and
    // interview mailbox. The position in this list is the mailbox index that rows refer to.
    d.mailboxes = {
        {"999", "100", "", "", "63", ""},             // 0 system manager
        {"998", "101", "", "", "64", ""},             // 1 message manager
        {"201", "201", "Anna", "Adler", "1", ""},     // 2 its number is its extension
        {"105", "202", "Ben", "Brandt", "1", ""},     // 3 at extension 202 with another number
        {"203", "300", "Clara", "Conrad", "1", ""},   // 4 number 203 at another extension
        {"120", "120", "Dora", "Dietz", "1", ""},     // 5 matched by no extension
        {"110", "110", "Emil", "Engel", "1", "207"},  // 6 its interview mailbox is 207
    };
    // Shorter extensions are filled with zeros at the end to this length to get a mailbox number,
    // so "20" becomes "200". Longer ones, such as "2050", get no number and a locked row.
    d.numberLength = 3;
    d.operatorDay = "100";
    // The two lookups take different keys: this one an extension, the next a mailbox number. A row
    // can be locked by either.
    d.inExtensionGroup = [](const std::string& e) { return e == "208"; };
    d.isMailboxGroup = [](const std::string& n) { return n == "209"; };
    d.systemManagerName = "SM";
    d.messageManagerName = "MM";
    return d;
}

TEST(console_shellExtensionRows, EachPbxExtensionGetsItsRows) {
    // The fields are selected, locked, mailbox index, extension, mailbox number, first name and
    // last name. An index of -1 means that no existing mailbox stands behind the row. This one is
    // the bare locked row, without number or names.
    const ExtensionRow locked0{0, 1, -1, "", "", "", ""};
    auto lockedAt = [&](const char* e) {
        ExtensionRow r = locked0;
        r.extension = e;
        return r;
    };
    // Each case feeds in a single PBX entry and lists the rows it must produce. One entry can give
    // two: "203" is the number of mailbox 4 at extension 300, so that mailbox keeps its row and
    // its own names, and extension 203 is offered as a separate unchecked row. "12" is filled to
    // "120", which mailbox 5 already has, so it starts unchecked.
    const struct {
        const char* what;
        ExtensionEntry pair;
        std::vector<ExtensionRow> rows;
    } cases[] = {
        {"mailbox numbered as its extension: the PBX's name",
         {"201", "John Smith"},
         {{1, 0, 2, "201", "201", "John", "Smith"}}},
        {"mailbox at the extension with another number, and the bare extension locked",
         {"202", "Bea Brandt"},
         {{1, 0, 3, "202", "105", "Bea", "Brandt"}, lockedAt("202")}},
        {"mailbox with the extension as its number, and the extension offered unchecked",
         {"203", "Carl Conrad"},
         {{1, 0, 4, "300", "203", "Clara", "Conrad"}, {0, 0, -1, "203", "203", "Carl", "Conrad"}}},
        {"a new mailbox", {"204", "New  Person "}, {{1, 0, -1, "204", "204", "New", "Person "}}},
        {"a short extension filled with zeros", {"20", "Short"}, {{1, 0, -1, "20", "200", "Short", ""}}},
        {"a short extension whose number exists starts unchecked", {"12", "X"}, {{0, 0, -1, "12", "120", "X", ""}}},
        {"longer than a mailbox number", {"2050", "Long Name"}, {{0, 1, -1, "2050", "", "Long", "Name"}}},
        {"the operator's day extension", {"100", "Operator"}, {lockedAt("100")}},
        {"the message manager's extension", {"101", "Voice"}, {lockedAt("101")}},
        {"a manager's number", {"999", "X"}, {lockedAt("999")}},
        {"another mailbox's interview mailbox starts unchecked",
         {"207", "Gina"},
         {{0, 0, -1, "207", "207", "Gina", ""}}},
        {"an extension group's member is locked", {"208", "Hans"}, {{0, 1, -1, "208", "208", "Hans", ""}}},
        {"a mailbox group's number is locked", {"209", "Ida"}, {{0, 1, -1, "209", "209", "Ida", ""}}},
        {"a name without a word keeps the mailbox's names", {"201", "   "}, {{1, 0, 2, "201", "201", "Anna", "Adler"}}},
    };
    for (const auto& c : cases) {
        const ExtensionBuild b = BuildExtensionRows({c.pair}, Unit());
        ASSERT_TRUE(b.failureKey.empty()) << c.what;
        // At least this many, since rows for the remaining mailboxes follow. It is an ASSERT
        // because the iterator range below would run past the end of a shorter list.
        ASSERT_GE(b.rows.size(), 2 + c.rows.size()) << c.what;
        // The two manager rows come first for every entry, checked and locked. Their names come
        // from the directory's manager names, as the mailboxes themselves have none.
        EXPECT_EQ(b.rows[0], (ExtensionRow{1, 1, 0, "100", "999", "SM", ""})) << c.what;
        EXPECT_EQ(b.rows[1], (ExtensionRow{1, 1, 1, "101", "998", "MM", ""})) << c.what;
        EXPECT_EQ(std::vector<ExtensionRow>(b.rows.begin() + 2, b.rows.begin() + 2 + c.rows.size()), c.rows) << c.what;
    }
}

TEST(console_shellExtensionRows, EveryOtherMailboxFollowsOnceInListOrder) {
    // 202 and 105 both reach mailbox 3: it is passed over, as are 2 and the managers.
    const ExtensionBuild b = BuildExtensionRows({{"201", "A"}, {"202", "B"}, {"105", "C"}}, Unit());
    std::vector<int> tail;
    // Drops the rows that the three PBX entries produced, by extension or number and not by
    // position, because an entry may give more than one row. What remains should be the mailboxes
    // no entry reached.
    for (size_t i = 2; i < b.rows.size(); ++i)
        if (b.rows[i].extension != "201" && b.rows[i].extension != "202" && b.rows[i].mailboxNumber != "105")
            tail.push_back(b.rows[i].mailboxIndex);
    EXPECT_EQ(tail, (std::vector<int>{4, 5, 6}));
    for (size_t i = b.rows.size() - 3; i < b.rows.size(); ++i) {
        EXPECT_EQ(b.rows[i].selected, 1);
        EXPECT_EQ(b.rows[i].locked, 0);
    }
    // No PBX entry supplies a name for this mailbox, so its own names are shown.
    EXPECT_EQ(b.rows.back(), (ExtensionRow{1, 0, 6, "110", "110", "Emil", "Engel"}));
}

TEST(console_shellExtensionRows, MissingManagerMailboxRefusesTheBuild) {
    const struct {
        const char* removedClass;
        const char* key;
    } cases[] = {{"63", "IDNewMessageWizSelectExtensionsPage01"}, {"64", "IDNewMessageWizSelectExtensionsPage02"}};
    for (const auto& c : cases) {
        ExtensionDirectory d = Unit();
        // The managers are recognised by class of service: the mailboxes 999 and 998 are still
        // there with their numbers and extensions, but once the class is changed the build reports
        // a failure.
        for (MailboxFacts& m : d.mailboxes)
            if (m.classOfService == c.removedClass) m.classOfService = "1";
        const ExtensionBuild b = BuildExtensionRows({{"204", "X"}}, d);
        EXPECT_EQ(b.failureKey, c.key);
        // A refused build hands back no partial list, not even the row of the manager that was
        // found.
        EXPECT_TRUE(b.rows.empty());
    }
}

TEST(console_shellExtensionRows, LongestExtension) {
    EXPECT_EQ(LongestExtension({}), 0);
    // The longest entry stands in the middle, so the result can't come from just the first or last
    // one. The length is counted in characters: "2050" gives 4.
    EXPECT_EQ(LongestExtension({{"20", ""}, {"2050", ""}, {"201", ""}}), 4);
}

TEST(console_shellSplitPbxName, FirstWordAndTheRest) {
    const struct {
        const char* name;
        const char* first;
        const char* last;
    } cases[] = {
        {"John Smith", "John", "Smith"}, {"  John   Smith Jr", "John", "Smith Jr"},
        {"Smith", "Smith", ""},          {"", "old", "name"},
        {"    ", "old", "name"},
    };
    for (const auto& c : cases) {
        // Preset so that two outcomes can be told apart: a name without any word leaves both
        // strings as they were, while the single word "Smith" sets the first name and empties the
        // last.
        std::string first = "old", last = "name";
        SplitPbxName(c.name, first, last);
        EXPECT_EQ(first, c.first) << '"' << c.name << '"';
        EXPECT_EQ(last, c.last) << '"' << c.name << '"';
    }
}

TEST(console_shellExtensionRows, NumberConflicts) {
    // A number is refused in two degrees. Group conflicts set locked to 1, and an interview
    // mailbox conflict leaves it at 0, which matches the rows above: 208 and 209 are locked, 207
    // is merely unchecked.
    const struct {
        const char* number;
        const char* extension;
        // Index of the mailbox whose own interview mailbox doesn't count as a conflict, or -1 for
        // none.
        int ignore;
        bool free;
        int locked;
    } cases[] = {
        {"204", "204", -1, true, 0},   // nothing in the way
        {"209", "204", -1, false, 1},  // a mailbox group
        {"204", "208", -1, false, 1},  // an extension group's member
        {"207", "207", -1, false, 0},  // mailbox 6's interview mailbox
        {"207", "207", 6, true, 0},    // ... unless mailbox 6 is the one it stands for
        {"207", "207", 5, false, 0},
    };
    const ExtensionDirectory d = Unit();
    for (const auto& c : cases) {
        // Neither 0 nor 1, so the comparison below fails if the function returns without writing
        // the value, also when the number is free.
        int32_t locked = 7;
        EXPECT_EQ(CheckNumberConflict(d, locked, c.number, c.extension, c.ignore), c.free)
            << c.number << "/" << c.extension;
        EXPECT_EQ(locked, c.locked) << c.number << "/" << c.extension;
    }
}

// ---- the check of the rows kept

TEST(console_shellExtensionSelection, FirstConflictStopsTheCheck) {
    ExtensionDirectory d = Unit();
    // Gives row 0 an interview mailbox too, so conflicts can be tried against the first mailbox as
    // well as against mailbox 6.
    d.mailboxes[0].interviewMailbox = "150";  // a manager's interview mailbox
    const std::vector<ExtensionRow> base = {
        {1, 1, 0, "100", "999", "SM", ""},  // 0
        {1, 1, 1, "101", "998", "MM", ""},  // 1
        {1, 0, 2, "201", "201", "", ""},    // 2
        {1, 0, 6, "110", "110", "", ""},    // 3: mailbox 6, interview 207
        {1, 0, -1, "204", "204", "", ""},   // 4
        {1, 0, -1, "205", "205", "", ""},   // 5
    };
    // The changes replace whole rows of the base list by index, and checked holds one tick per
    // row. An empty key means the selection passes; otherwise rowA and rowB name the rows in
    // conflict, the lower one first, with -1 where there is no second row. Unchecking row 3 frees
    // its interview mailbox 207, but 150 is still refused with row 0 unchecked, under a different
    // key and naming row 5 alone.
    const struct {
        const char* what;
        std::vector<std::pair<int, ExtensionRow>> changes;
        std::vector<bool> checked;
        std::string key;
        int rowA, rowB;
    } cases[] = {
        {"distinct rows pass", {}, {1, 1, 1, 1, 0, 1}, "", -1, -1},
        {"same extension",
         {{5, {1, 0, -1, "204", "206", "", ""}}},
         {1, 1, 1, 1, 1, 1},
         "IDWizSelectExtensionsPage.249",
         4,
         5},
        {"same extension, one unchecked", {{5, {1, 0, -1, "204", "206", "", ""}}}, {1, 1, 1, 1, 1, 0}, "", -1, -1},
        {"same mailbox number",
         {{5, {1, 0, -1, "205", "204", "", ""}}},
         {1, 1, 1, 1, 1, 1},
         "IDWizSelectExtensionsPage.254",
         4,
         5},
        {"another checked mailbox's interview mailbox",
         {{5, {1, 0, -1, "205", "207", "", ""}}},
         {1, 1, 1, 1, 1, 1},
         "IDWizSelectExtensionsPage.263",
         3,
         5},
        {"... whose row is unchecked", {{5, {1, 0, -1, "205", "207", "", ""}}}, {1, 1, 1, 0, 1, 1}, "", -1, -1},
        {"the interview mailbox of a checked row's mailbox comes first",
         {{5, {1, 0, -1, "205", "150", "", ""}}},
         {1, 1, 1, 1, 1, 1},
         "IDWizSelectExtensionsPage.263",
         0,
         5},
        {"the first mailbox's interview mailbox, its row unchecked",
         {{5, {1, 0, -1, "205", "150", "", ""}}},
         {0, 1, 1, 1, 1, 1},
         "IDWizSelectExtensionsPage.278",
         5,
         -1},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, because CheckSelection writes into the rows it is given.
        std::vector<ExtensionRow> rows = base;
        for (const auto& [i, row] : c.changes) rows[static_cast<size_t>(i)] = row;
        const std::vector<int> order = {0, 1, 2, 3, 4, 5};
        const SelectionConflict r = CheckSelection(rows, c.checked, order, d);
        EXPECT_EQ(r.key, c.key) << c.what;
        EXPECT_EQ(r.rowA, c.rowA) << c.what;
        EXPECT_EQ(r.rowB, c.rowB) << c.what;
        // On success the ticks are carried into the rows, replacing what was there: in the first
        // case row 4 starts as selected and must end as 0.
        if (c.key.empty())
            for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].selected, c.checked[i] ? 1 : 0) << c.what << i;
    }
}

TEST(console_shellExtensionSelection, AtMost1024CheckedRows) {
    const ExtensionDirectory d = Unit();
    // The two sides of the limit: 1024 checked rows pass, one more is refused.
    for (const int count : {1024, 1025}) {
        std::vector<ExtensionRow> rows;
        std::vector<int> order;
        // Three more rows than are checked, so that 1027 rows with 1024 ticks still pass. The
        // limit is on ticks, not on the length of the list.
        for (int i = 0; i < count + 3; ++i) {
            // Counting up from 10000 keeps every extension and number distinct, so no other
            // conflict can be reported first. The rows start unselected, which makes it visible
            // whether the ticks were taken over.
            rows.push_back({0, 0, -1, std::to_string(10000 + i), std::to_string(10000 + i), "", ""});
            order.push_back(i);
        }
        std::vector<bool> checked(rows.size(), false);
        for (int i = 0; i < count; ++i) checked[static_cast<size_t>(i)] = true;
        const SelectionConflict r = CheckSelection(rows, checked, order, d);
        if (count == 1024) {
            EXPECT_TRUE(r.key.empty());
            // The last checked row, to show that the ticks are carried over right up to the limit.
            EXPECT_EQ(rows[1023].selected, 1);
        } else {
            EXPECT_EQ(r.key, "IDWizSelectExtensionsPage.219");
            EXPECT_EQ(r.limit, 1024);
            EXPECT_EQ(rows[0].selected, 0) << "nothing taken over";
        }
    }
}

}  // namespace
