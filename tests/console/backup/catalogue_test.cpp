// The backup catalogue: run order, descriptions, monitor texts, file names.

#include <gtest/gtest.h>

#include "console/backup/catalogue.h"
#include "console/backup/restore_item_tree.h"
#include "console/backup/schedule_wizard.h"

#include <ctime>
#include <functional>

namespace radurad {
namespace {

// Checks the backup catalogue through tables of cases: which items a set of flags and mailbox
// lists selects and in what order, and which description, file stem and monitor text a (kind,
// item, mailbox) triple gets. The last test walks the restore tree and holds it against the backup
// tree's node list and the file names a backup would build. Key serves as the text lookup for the
// monitor texts: it gives back a key's last two characters in angle brackets, so an expected
// string shows which texts were taken and in what order. A key shorter than two characters would
// make substr throw.
std::string Key(const std::string& key) {
    return "<" + key.substr(key.size() - 2) + ">";
}

TEST(BackupCatalogue, RunOrderFollowsThePositionsAndTheMailboxLists) {
    struct Case {
        const char* name;
        std::vector<size_t> flags;
        std::vector<uint32_t> prompts, messages;
        std::vector<BackupItemRef> expected;
    };
    // The order in which a case lists its flags has no influence: {2, 0, 1} comes out as positions
    // 0, 1, 2. Item numbers need not rise with the positions either, since 14, 15 and 21 give
    // items 4, 0 and 6. Position 3 yields no item itself but must be set for position 5 to yield
    // item 17.
    const std::vector<Case> cases = {
        {"group 3 alone selects nothing", {3}, {}, {}, {}},
        {"installed prompt without its group", {5}, {}, {}, {}},
        {"installed prompt with its group", {3, 5}, {}, {}, {{3, 17, -1}}},
        {"programs and parameters", {2, 0, 1}, {}, {}, {{1, 1, -1}, {1, 2, -1}, {2, -1, -1}}},
        {"system prompts in position order", {21, 14, 15}, {}, {}, {{3, 4, -1}, {3, 0, -1}, {3, 6, -1}}},
        {"mailbox prompts without mailboxes", {23}, {}, {}, {}},
        {"mailbox prompts mailbox by mailbox",
         {23, 24},
         {5, 6},
         {},
         {{4, 130, 5}, {4, 131, 5}, {4, 130, 6}, {4, 131, 6}}},
        {"caller ID name is 134", {25}, {7}, {}, {{4, 134, 7}}},
        {"messages from the message list only", {29}, {1}, {3, 4}, {{5, -1, 3}, {5, -1, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBackupSelection s;
        for (size_t f : c.flags) s.flags[f] = 1;
        s.mailboxes1 = c.prompts;
        s.mailboxes2 = c.messages;
        EXPECT_EQ(SelectedBackupItems(s), c.expected);
        // The first description is derived from the expected list, so an empty selection has to
        // give an empty string.
        const std::string first = c.expected.empty() ? ""
                                                     : GetBackupItemDescription(c.expected[0].kind, c.expected[0].item,
                                                                                c.expected[0].mailbox);
        EXPECT_EQ(GetFirstSelectedItemDescription(s), first);
    }
}

TEST(BackupCatalogue, ListsBeyondAThousandMailboxesAreCut) {
    CBackupSelection s;
    s.flags[29] = 1;
    // With 1200 mailboxes in the list and no other flag set, the number of items equals the number
    // of mailboxes that were kept.
    for (uint32_t m = 0; m < 1200; ++m) s.mailboxes2.push_back(m);
    EXPECT_EQ(SelectedBackupItems(s).size(), kMaxBackupMailboxes);
}

TEST(BackupCatalogue, DescriptionsStemsAndMonitorTexts) {
    struct Case {
        int32_t kind, item, mailbox;
        const char* description;
        const char* stem;
        const char* monitor;
    };
    // Descriptions and stems pad the mailbox to two digits (5 becomes 05, 123 stays whole), while
    // monitor texts leave it unpadded. Installed prompts are numbered item minus 15, so item 18 is
    // prompt 3. An unknown item of kind 4 still shows its mailbox, as 140 with mailbox 12 does.
    const std::vector<Case> cases = {
        {1, 1, -1, "System Program", "SystemProgram200", "<16> <18><19>"},
        {1, 5, -1, "", "", "<16> <18><23>"},
        {2, -1, -1, "System Parameter", "SystemParameters200", "<16> <26>"},
        {3, 4, -1, "Custom Service Menu", "CustomServiceMenu", "<16> <27><29>"},
        {3, 18, -1, "Installed Prompt 3", "Prompt3", "<16> <27><28> 3"},
        {3, 9, -1, "", "", ""},
        {4, 131, 5, "Personal Greetings 05", "PersonalGreetings_05", "<16> <37><39> <44> 5)"},
        {4, 131, -1, "Personal Greetings -1", "PersonalGreetings_-1", ""},
        {4, 140, 12, " 12", "", " <44> 12)"},
        {5, -1, 3, "Mailbox Messages 03", "MailboxMessages_03", "<16> <45> 3"},
        {5, -1, 123, "Mailbox Messages 123", "MailboxMessages_123", "<16> <45> 123"},
        {6, -1, -1, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.item << "/" << c.mailbox);
        EXPECT_EQ(GetBackupItemDescription(c.kind, c.item, c.mailbox), c.description);
        EXPECT_EQ(BackupItemStem(c.kind, c.item, c.mailbox), c.stem);
        EXPECT_EQ(GetBackupItemMonitorText(c.kind, c.item, c.mailbox, false, Key), c.monitor);
    }
    EXPECT_EQ(GetBackupItemMonitorText(2, -1, -1, true, Key), "<17> <26>");
}

TEST(BackupCatalogue, FileNameCarriesTheStartToTheSecond) {
    std::tm tm{};
    // The fields of std::tm count years from 1900 and months from 0, so 124 and 0 must come out as
    // 2024 and 01.
    tm.tm_year = 124;
    tm.tm_mon = 0;
    tm.tm_mday = 31;
    tm.tm_hour = 9;
    tm.tm_min = 4;
    tm.tm_sec = 7;
    EXPECT_EQ(BuildBackupItemFileName(4, 131, 5, tm), "/PersonalGreetings_05_20240131090407.bkp");
    EXPECT_EQ(BuildBackupItemFileName(9, 1, -1, tm), "/_20240131090407.bkp");
    EXPECT_EQ(BackupErrorResult(9), "Error(0x00000009)");
}

// The restore tree has the backup tree's nodes; each item is an option
// whose files (as a backup names them) the browse filter lists.
TEST(BackupCatalogue, RestoreTreeOffersEachBackupItemWithItsFiles) {
    CRestoreItemTree tree;
    std::vector<int32_t> ids, checked;
    std::tm start{};
    start.tm_year = 124;
    start.tm_mday = 1;
    int options = 0;
    std::vector<CParametersNode*> nodes;
    // The lambda calls itself, which needs a named std::function captured by reference. A node is
    // stored before its children and its next sibling, and the comparison with BackupItemNodes()
    // below relies on that order.
    std::function<void(CParametersNode*)> walk = [&](CParametersNode* first) {
        for (CParametersNode* n = first; n; n = tree.GetNextSiblingItem(n)) {
            nodes.push_back(n);
            walk(tree.GetChildItem(n));
        }
    };
    walk(tree.GetRootItem());
    for (CParametersNode* n : nodes) {
        const int32_t id = (*n)->GetID();
        ids.push_back(id);
        if ((*n)->GetState() & 1) checked.push_back(id);
        const RestoreItemChoice* c = RestoreItemOf(id);
        const bool option = ((*n)->GetGenericAttributes() & 0x4) != 0;
        EXPECT_EQ(option, c != nullptr) << id;
        EXPECT_EQ((*n)->GetGenericAttributes() & 0x2, 0u) << id << " is no check box";
        if (!c) continue;
        ++options;
        // Kinds 4 and 5 belong to a mailbox, so their names need a number; 7 is arbitrary.
        const int32_t mailbox = c->kind >= 4 ? 7 : kBackupNone;
        const std::string name = BuildBackupItemFileName(c->kind, c->item, mailbox, start);
        const std::string filter = BuildRestoreFileFilter(id);
        // rfind with position 0 tests for a prefix: a backup's file name has to begin with the
        // base that the filter puts before "*.bkp", or the browse window would not list it.
        EXPECT_EQ(name.rfind("/" + std::string(c->base), 0), 0u) << id << ": " << name;
        EXPECT_NE(filter.find("|" + std::string(c->base) + "*.bkp|"), std::string::npos) << filter;
        EXPECT_NE(GetBackupItemDescription(c->kind, c->item, mailbox), "") << id;
    }
    std::vector<int32_t> backupIds;
    for (const BackupItemNode& n : BackupItemNodes()) backupIds.push_back(n.id);
    EXPECT_EQ(ids, backupIds);
    EXPECT_EQ(options, 28);
    EXPECT_EQ(checked, std::vector<int32_t>{CRestoreItemTree::kInitialOption});

    // Without an item the filter lists every backup file.
    EXPECT_NE(BuildRestoreFileFilter(0).find(")|*.bkp|"), std::string::npos);
    // Only an installed prompt names the slot it goes into.
    EXPECT_EQ(MakeRestoreRequest(2836, "f").targetNode, 2836);
    // Node 2836 stands for item 19, that is installed prompt 4 (19 - 15).
    EXPECT_EQ(MakeRestoreRequest(2836, "f").item, 19);
    EXPECT_EQ(MakeRestoreRequest(2844, "f").targetNode, 0);
    EXPECT_EQ(MakeRestoreRequest(2827, "f").kind, 0) << "a heading chooses nothing";
}

}  // namespace
}  // namespace radurad
