// The backup item tree's reading rule and enabling, the schedule wizard's
// page flow and mailbox lists, and the schedule page's working list.

#include "console/backup/schedule_wizard.h"

#include "console/tables/mailbox_list.h"
#include "console/schema/schema_text.h"
#include "outside/mlengine/mlengine.h"
#include "tests/console/editors/support/editors_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <set>
#include <thread>

namespace {

using radurad::BackupItemTreeState;
using radurad::BackupSchedulePageLogic;
using radurad::BackupScheduleWizard;
using radurad::ScheduleForm;
namespace item = radurad::backup_item;

// Drives the backup item tree, the wizard and the schedule page through their logic classes. The
// tree's ticks and values decide which wizard page comes next and which mailbox numbers go into
// the shared CBackupSelection. The schedule page joins that selection with a form to build
// entries, keeps them in a working list, and Finish moves them into ScheduleLists. Runner passes
// through CheckBackups use the same lists, and a started run must be closed with
// EndScheduledBackup before Finish is accepted.
std::set<size_t> SetPositions(const std::array<uint8_t, 30>& flags) {
    std::set<size_t> out;
    for (size_t p = 0; p < flags.size(); ++p)
        if (flags[p]) out.insert(p);
    return out;
}

// Both ends are included, so Range(3, 13) holds eleven positions.
std::set<size_t> Range(size_t from, size_t to) {
    std::set<size_t> out;
    for (size_t p = from; p <= to; ++p) out.insert(p);
    return out;
}

// The first set is taken by value, so asBuilt can be extended for one case without changing it for
// the next.
std::set<size_t> Union(std::set<size_t> a, const std::set<size_t>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

TEST(BackupItemTree, ReadingRule) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, bool>> ticks;
        std::set<size_t> positions;
    };
    // With no tick changed, positions 0 and 1 are missing because the program item is off, and 3
    // to 13 because the installed prompt is off.
    const std::set<size_t> asBuilt = Union({2}, Range(14, 29));
    // A position is set only if the items above it are ticked too: the installed prompt stays
    // ticked in the fourth case, yet 3 to 21 are clear. Item numbers are not positions: unticking
    // items 25 to 30 clears positions 23 to 28, which leaves 22 for the mailbox prompts item
    // itself and 29 for the messages.
    const Case cases[] = {
        {"as built", {}, asBuilt},
        {"installed prompt alone adds its ten prompts", {{item::kInstalledPrompt, true}}, Union(asBuilt, Range(3, 13))},
        {"program gates its children", {{item::kProgram, true}}, Union(asBuilt, {0, 1})},
        {"unticked system prompts clears 3 to 21",
         {{item::kInstalledPrompt, true}, {item::kSystemPrompts, false}},
         Union({2}, Range(22, 29))},
        {"unticked mailbox prompts clears 22 to 28", {{item::kMailboxPrompts, false}}, Union({2, 29}, Range(14, 21))},
        {"mailbox prompts without its children",
         {{25, false}, {26, false}, {27, false}, {28, false}, {29, false}, {30, false}},
         Union({2, 22, 29}, Range(14, 21))},
    };
    for (const Case& c : cases) {
        BackupItemTreeState tree("value");
        for (auto [node, on] : c.ticks) tree.SetChecked(node, on);
        EXPECT_EQ(SetPositions(tree.ReadFlags()), c.positions) << c.name;
    }
}

// UserSetChecked returns whether the change was accepted, while SetChecked is the program's own
// way to set a tick. Enabling follows the user's changes to a parent, not the ticks the tree
// starts with.
TEST(BackupItemTree, UntickingDisablesTheItemsBelow) {
    BackupItemTreeState tree("value");
    // As built, every item is enabled, even under an unticked parent.
    for (int n = 0; n < item::kCount; ++n) EXPECT_TRUE(tree.Enabled(n)) << n;
    EXPECT_TRUE(tree.UserSetChecked(item::kSystemPrompts, false));
    // The loop relies on the numbering: everything below the system prompts item lies between the
    // installed prompt and the mailbox prompts item.
    for (int n = item::kInstalledPrompt; n < item::kMailboxPrompts; ++n) EXPECT_FALSE(tree.Enabled(n)) << n;
    EXPECT_TRUE(tree.Enabled(item::kMailboxPrompts));
    // A disabled item keeps its tick against the user.
    EXPECT_FALSE(tree.UserSetChecked(item::kInstalledPrompt, true));
    EXPECT_FALSE(tree.Checked(item::kInstalledPrompt));
    EXPECT_TRUE(tree.UserSetChecked(item::kSystemPrompts, true));
    // The whole range is enabled again although the installed prompt itself is still unticked.
    for (int n = item::kInstalledPrompt; n < item::kMailboxPrompts; ++n) EXPECT_TRUE(tree.Enabled(n)) << n;
    // A locked item cannot be ticked by the user.
    tree.SetLocked(item::kMailboxMessages, true);
    EXPECT_FALSE(tree.UserSetChecked(item::kMailboxMessages, false));
    EXPECT_TRUE(tree.Checked(item::kMailboxMessages));
}

// Loads the mailbox list from a test host's table, as the wizard expects it. The selection belongs
// to the fixture and is handed to each wizard, so tests read there what the wizard wrote.
class ScheduleWizard : public ::testing::Test {
protected:
    ScheduleWizard() : host(10) {
        // The texts are installed before the list is loaded and before a test builds its wizard.
        editorstest::InstallTexts();
        list.LoadFromTable(host.mailboxTable().data(), host.mailboxCount(),
                           host.GetAdminTable()->image + mailboxes::kGuidanceOffset);
    }
    editorstest::UnitHost host;
    CMailboxList list;
    radurad::CBackupSelection selection;
};

TEST_F(ScheduleWizard, PageFlowFollowsTheMailboxItems) {
    struct Case {
        bool prompts, promptsChoose, messages, messagesChoose;
        int fromData, fromPrompts, backFromMessages, backFromSchedule;
    };
    using W = BackupScheduleWizard;
    // A mailbox page opens only if its item is ticked and also has the choose value. In the fourth
    // case both values are choose but neither item is ticked, so the data page leads straight to
    // the schedule page. Going back skips the same pages as going forward.
    const Case cases[] = {
        {true, true, true, true, W::kPromptsPage, W::kMessagesPage, W::kPromptsPage, W::kMessagesPage},
        {true, false, true, true, W::kMessagesPage, W::kMessagesPage, W::kDataPage, W::kMessagesPage},
        {true, true, true, false, W::kPromptsPage, W::kSchedulePage, W::kPromptsPage, W::kPromptsPage},
        {false, true, false, true, W::kSchedulePage, W::kSchedulePage, W::kDataPage, W::kDataPage},
        {true, false, true, false, W::kSchedulePage, W::kSchedulePage, W::kDataPage, W::kDataPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.prompts << c.promptsChoose << c.messages << c.messagesChoose);
        W wizard(selection, list, "click", "choose");
        wizard.Tree().SetChecked(item::kMailboxPrompts, c.prompts);
        wizard.Tree().SetValue(item::kMailboxPrompts, c.promptsChoose ? "choose" : "click");
        wizard.Tree().SetChecked(item::kMailboxMessages, c.messages);
        wizard.Tree().SetValue(item::kMailboxMessages, c.messagesChoose ? "choose" : "click");
        std::string key;
        EXPECT_EQ(wizard.DataNext("/tmp", key), c.fromData);
        // Asked directly, even where the flow skips the prompts page. The answer then depends on
        // the messages item alone, which is why the second case still gives the messages page.
        EXPECT_EQ(wizard.MailboxNextPage(W::kPromptsPage), c.fromPrompts);
        EXPECT_EQ(wizard.MailboxBackPage(W::kMessagesPage), c.backFromMessages);
        EXPECT_EQ(wizard.ScheduleBackPage(), c.backFromSchedule);
        // The hint names the page Next leads to, so it must change together with MailboxNextPage.
        EXPECT_EQ(wizard.MailboxHintKey(W::kPromptsPage),
                  c.fromPrompts == W::kMessagesPage ? "IDS_BkWizHintMessages" : "IDS_BkWizHintSchedule");
    }
}

TEST_F(ScheduleWizard, MailboxListsAndFolder) {
    // The later steps uncheck one row and still need another one to take.
    ASSERT_GT(list.GetCount(), 2);
    BackupScheduleWizard wizard(selection, list, "click", "choose");
    std::string key;
    EXPECT_FALSE(wizard.DataNext(" \t ", key)) << "a folder of blanks and tabs";
    EXPECT_EQ(key, "IDMsgWizBackupSelectDataPage_cpp1");
    EXPECT_TRUE(selection.folder.empty()) << "nothing written";

    // Ticked without the choose value: every mailbox but 998 and 999.
    ASSERT_EQ(wizard.DataNext("  /backups\t", key), BackupScheduleWizard::kSchedulePage);
    // Blanks and tabs around the folder are cut off before it is stored; a folder with nothing
    // left after that was refused above.
    EXPECT_EQ(selection.folder, "/backups");
    // The expected numbers are built from the list itself in row order, so the check does not
    // depend on the host's mailbox numbers.
    std::vector<uint32_t> all;
    for (int i = 0; i < list.GetCount(); ++i) {
        const std::string n = list.GetFieldText(i, CMailboxList::kNumber);
        if (n != "998" && n != "999") all.push_back(static_cast<uint32_t>(std::stoul(n)));
    }
    EXPECT_EQ(selection.mailboxes1, all);
    // Both items are ticked from the start, so one DataNext fills both lists.
    EXPECT_EQ(selection.mailboxes2, all);

    // The messages page: rows without the class-of-service 63 and 64
    // mailboxes; the checked ones in row order.
    wizard.Tree().SetValue(item::kMailboxMessages, "choose");
    ASSERT_EQ(wizard.DataNext("/backups", key), BackupScheduleWizard::kMessagesPage);
    // The full list from the previous DataNext must not linger: with the choose value the numbers
    // come from the page, once MailboxNext is called.
    EXPECT_TRUE(selection.mailboxes2.empty());
    auto& rows = wizard.Rows(BackupScheduleWizard::kMessagesPage);
    for (const auto& r : rows) {
        EXPECT_NE(r.number, list.FindCos63Mailbox());
        EXPECT_NE(r.number, list.FindCos64Mailbox());
    }
    // Guards the use of rows[1] below and makes sure one row stays checked.
    ASSERT_GE(rows.size(), 2u);
    wizard.SetAllMailboxes(BackupScheduleWizard::kMessagesPage, true);
    wizard.SetRowChecked(BackupScheduleWizard::kMessagesPage, 0, false);
    EXPECT_FALSE(wizard.AllMailboxes(BackupScheduleWizard::kMessagesPage)) << "one row unchecked clears All";
    EXPECT_EQ(wizard.MailboxNext(BackupScheduleWizard::kMessagesPage), BackupScheduleWizard::kSchedulePage);
    EXPECT_EQ(selection.mailboxes2.size(), rows.size() - 1);
    // Row 0 was unchecked, so the first number taken is that of row 1.
    EXPECT_EQ(std::to_string(selection.mailboxes2.front()), rows[1].number);
}

// The checked mailboxes are taken in the order the list shows: sorted by
// another column, that order.
TEST_F(ScheduleWizard, CheckedMailboxesFollowTheOrderShown) {
    using W = BackupScheduleWizard;
    W wizard(selection, list, "click", "choose");
    wizard.Tree().SetValue(item::kMailboxPrompts, "choose");
    std::string key;
    ASSERT_EQ(wizard.DataNext("/backups", key), W::kPromptsPage);
    // A reference, so it shows the new order after each SortRows; a copy would keep the first
    // order and the checks below would compare the wrong rows.
    auto& rows = wizard.Rows(W::kPromptsPage);
    ASSERT_GE(rows.size(), 3u);
    wizard.SetAllMailboxes(W::kPromptsPage, true);
    // Names are compared without regard to case. The cast to unsigned char is needed because
    // tolower is undefined for negative values other than EOF.
    auto lower = [](std::string t) {
        for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return t;
    };
    struct Case {
        int column;
        bool ascending;
    };
    // Column 0 is the number, 1 the first name and 2 the last name. The number is sorted down
    // before up, so the last case starts from a reversed list.
    for (const Case c : {Case{2, true}, Case{2, false}, Case{1, true}, Case{0, false}, Case{0, true}}) {
        SCOPED_TRACE(::testing::Message() << c.column << c.ascending);
        wizard.SortRows(W::kPromptsPage, c.column, c.ascending);
        for (size_t i = 1; i < rows.size(); ++i) {
            // For a descending sort the pair is swapped, so one less-or-equal check serves both
            // directions and equal names pass.
            const auto& a = c.ascending ? rows[i - 1] : rows[i];
            const auto& b = c.ascending ? rows[i] : rows[i - 1];
            // Numbers are compared by value, since as text "10" would come before "9".
            if (c.column == 0)
                EXPECT_LE(std::stoul(a.number), std::stoul(b.number));
            else
                EXPECT_LE(lower(c.column == 1 ? a.firstName : a.lastName), lower(c.column == 1 ? b.firstName : b.lastName));
        }
        // Next can be asked again after every sort; it replaces the earlier numbers instead of
        // adding to them.
        ASSERT_EQ(wizard.MailboxNext(W::kPromptsPage), W::kSchedulePage);
        std::vector<uint32_t> shown;
        for (const auto& r : rows) shown.push_back(static_cast<uint32_t>(std::stoul(r.number)));
        EXPECT_EQ(selection.mailboxes1, shown);
    }
}

// With an empty mailbox list, LockMailboxItems unticks both mailbox items and keeps the user from
// ticking them. The wizard must still get through: the folder is accepted, the schedule page
// follows and both number lists stay empty.
TEST(ScheduleWizardFewMailboxes, MailboxItemsAreLocked) {
    CMailboxList empty;
    radurad::CBackupSelection selection;
    BackupScheduleWizard wizard(selection, empty, "click", "choose");
    wizard.LockMailboxItems();
    for (int node : {item::kMailboxPrompts, item::kMailboxMessages}) {
        EXPECT_FALSE(wizard.Tree().Checked(node));
        EXPECT_FALSE(wizard.Tree().UserSetChecked(node, true));
    }
    std::string key;
    EXPECT_EQ(wizard.DataNext("/b", key), BackupScheduleWizard::kSchedulePage);
    EXPECT_TRUE(selection.mailboxes1.empty() && selection.mailboxes2.empty());
}

// ---------------------------------------------------------------- schedule page

class SchedulePage : public ::testing::Test {
protected:
    // A folder and one flag make the selection differ from an empty one, so a built entry that
    // failed to copy it would show. They are set after the page member is constructed, so the page
    // has to see later changes to the selection.
    SchedulePage() {
        editorstest::InstallTexts();
        selection.folder = "/b";
        selection.flags[2] = 1;
    }
    static ScheduleForm Form(const char* description, int kind) {
        ScheduleForm f;
        f.description = description;
        f.kind = kind;
        // Daily, weekly and monthly use only the time, here 10:30 on the base date; the yearly and
        // specific fields carry a date of their own.
        f.daily = {1899, 12, 30, 10, 30, 0};
        f.weekly = f.daily;
        f.monthly = f.daily;
        f.yearly = {2007, 12, 25, 10, 30, 0};
        f.specific = {2007, 3, 5, 10, 30, 0};
        return f;
    }
    // The English texts of the language file.
    static std::string Text(const std::string& key) {
        std::string out;
        schema::MultilanguageEngine()->GetTextById(key, out);
        return out;
    }
    radurad::ScheduleLists lists;
    radurad::CBackupSelection selection;
    // Declared after the lists and the selection it is given, because members are initialised in
    // order of declaration. The clock is fixed at 3 March 2007, 09:00.
    BackupSchedulePageLogic page{lists, selection, [] { return radurad::MakeScheduleTime(2007, 3, 3, 9, 0); }, Text};
};

TEST_F(SchedulePage, RowTextsOfTheKinds) {
    struct Case {
        int kind, weekday, day;
        const char* added;
        const char* listed;
    };
    const Case cases[] = {
        {0, 0, 0, "Quenbrook daily at 10:30:00", "Quenbrook daily at 10:30:00"},
        {1, 0, 0, "Quenbrook weekly, Sunday  at 10:30:00", "Quenbrook weekly, Sunday  at 10:30:00"},
        {1, 6, 0, "Quenbrook weekly, Saturday  at 10:30:00", "Quenbrook weekly, Saturday  at 10:30:00"},
        {1, 1, 0, "Quenbrook weekly, Monday at 10:30:00", "Quenbrook weekly, Monday at 10:30:00"},
        {2, 0, 30, "Quenbrook monthly, on 31 day, at 10:30:00", "Quenbrook monthly, on 31 day, at 10:30:00"},
        {3, 0, 0, "Quenbrook yearly on 25/12, at 10:30:00", "Quenbrook yearly on 25,12,2007, at 10:30:00"},
        {4, 0, 0, "Quenbrook on 05/03/2007, at 10:30:00", "Quenbrook on 05,03,2007, at 10:30:00"},
    };
    for (const Case& c : cases) {
        ScheduleForm f = Form("Nightly", c.kind);
        f.weekday = c.weekday;
        f.dayOfMonth = c.day;
        EXPECT_EQ(page.FormRowText(f), c.added);
        EXPECT_EQ(radurad::BackupScheduleRowText(page.BuildEntry(f), Text), c.listed);
    }
    // Monthly on day 31 is dated 2004-01-31; the entry is new (result 3).
    const radurad::CBackupScheduleEntry monthly = page.BuildEntry([&] {
        ScheduleForm f = Form("M", 2);
        f.dayOfMonth = 30;
        return f;
    }());
    radurad::DateParts d;
    ASSERT_TRUE(radurad::SplitScheduleTime(monthly.Schedule().date, d));
    EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 20040131);
    EXPECT_EQ(monthly.ResultCode(), 3u);
    EXPECT_EQ(monthly.Selection(), selection);
}

TEST_F(SchedulePage, AddModifyDeleteAndFinish) {
    using R = BackupSchedulePageLogic::Result;
    ASSERT_TRUE(page.Load());
    EXPECT_EQ(page.Add(Form("", 0)), R::kNoDescription);
    EXPECT_EQ(page.Add(Form(" ", 0)), R::kDone) << "a description of blanks passes";
    EXPECT_EQ(page.Add(Form(" ", 0)), R::kDuplicate);
    // The four share kind, date and time and differ in description only, which is enough for them
    // not to count as duplicates.
    for (const char* d : {"B", "C", "D", "E"}) ASSERT_EQ(page.Add(Form(d, 4)), R::kDone);
    EXPECT_EQ(page.Modify(0, Form(" ", 0)), R::kDone) << "not compared with itself";
    EXPECT_EQ(page.Modify(0, Form("B", 4)), R::kDuplicate);

    // Both indexes refer to the list before the call: from blank, B, C, D, E they remove D and B.
    // If the first removal shifted the second index, other entries would go.
    page.Delete({3, 1});
    ASSERT_EQ(page.Working().size(), 3u);
    EXPECT_EQ(page.Working()[0].Description(), " ");
    EXPECT_EQ(page.Working()[1].Description(), "C");
    EXPECT_EQ(page.Working()[2].Description(), "E");
    EXPECT_EQ(page.Modify(2, Form("F", 0)), R::kDone);
    EXPECT_EQ(page.Working()[2].Description(), "F");
    EXPECT_EQ(page.Rows()[2], "Quenbrook daily at 10:30:00");

    // Finish while a scheduled run is posted: refused, and the working list
    // stays for a later Finish.
    radurad::CBackupScheduleEntry due;
    due.SetSchedule(0, {}, radurad::MakeScheduleTime(1899, 12, 30, 9, 0), 0);
    // Added to the document's list after the page was loaded, so the working list does not know
    // this entry.
    lists.AddBackupSchedule(due);
    std::vector<uint64_t> started;
    bool empty = false;
    ASSERT_TRUE(lists.CheckBackups(
        radurad::MakeScheduleTime(2007, 3, 3, 9, 0),
        [](const radurad::CBackupScheduleEntry&, const radurad::ScheduleTime&) { return true; }, started, empty, 1000));
    ASSERT_EQ(lists.BackupsInProgress(), 1);
    EXPECT_EQ(page.Finish(), R::kBusy);
    EXPECT_EQ(lists.BackupScheduleCount(), 1u) << "the document's list stays";
    EXPECT_EQ(page.Working().size(), 3u) << "the user's schedules are kept";
    // Finish stays refused until the posted run is reported as ended.
    lists.EndScheduledBackup(started.front());
    EXPECT_EQ(page.Finish(), R::kDone);
    // A second page reads the document's list anew, which shows that Finish stored the entries
    // there and not just in its own working list. It needs no clock for loading and showing rows.
    BackupSchedulePageLogic again(lists, selection, {}, Text);
    ASSERT_TRUE(again.Load());
    ASSERT_EQ(again.Working().size(), 3u);
    EXPECT_EQ(again.Working()[1].Description(), "C");
    EXPECT_EQ(again.Rows()[2], "Quenbrook daily at 10:30:00");
}

// A list the schedule file cannot hold (a selection of more mailboxes than a
// stored list takes) is refused on Finish with a message that says so, not
// the one of a posted run; the document's list stays as it was. At the limit
// the list is taken.
TEST_F(SchedulePage, AListTheScheduleFileCannotHoldIsRefusedWithItsOwnMessage) {
    using R = BackupSchedulePageLogic::Result;
    lists.AddBackupSchedule(page.BuildEntry(Form("Kept", 0)));
    ASSERT_TRUE(page.Load());
    for (uint32_t n = 1; n <= radurad::kMaxScheduleMailboxes + 1; ++n) selection.mailboxes2.push_back(n);
    ASSERT_EQ(page.Add(Form("Too many", 4)), R::kDone);
    EXPECT_EQ(page.Finish(), R::kInvalid);
    const std::vector<radurad::CBackupScheduleEntry> kept = lists.CopyBackupSchedules();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Description(), "Kept");

    const char* invalid = BackupSchedulePageLogic::MessageKey(R::kInvalid);
    const char* busy = BackupSchedulePageLogic::MessageKey(R::kBusy);
    ASSERT_NE(invalid, nullptr);
    ASSERT_NE(busy, nullptr);
    EXPECT_NE(Text(invalid), Text(busy));
    EXPECT_NE(Text(invalid).find("1000 mailboxes"), std::string::npos) << Text(invalid);

    selection.mailboxes2.pop_back();
    ASSERT_EQ(page.Modify(1, Form("As many as a list takes", 4)), R::kDone);
    EXPECT_EQ(page.Finish(), R::kDone);
    ASSERT_EQ(lists.BackupScheduleCount(), 2u);
    EXPECT_EQ(lists.CopyBackupSchedules()[1].Selection().mailboxes2.size(), radurad::kMaxScheduleMailboxes);
}

// The page was loaded before the runner ran an entry in this minute; Finish
// with that entry unchanged keeps what the runner knows of it (its mark of the
// minute, result and next run), so the next pass does not start it again.
// Changed and added entries are new to the runner.
TEST_F(SchedulePage, FinishKeepsTheRunnersKnowledgeOfUnchangedEntries) {
    using R = BackupSchedulePageLogic::Result;
    const radurad::ScheduleTime nine = radurad::MakeScheduleTime(2007, 3, 3, 9, 0);
    // Forty seconds on but in the same minute, so a daily entry for 09:00 would match again if its
    // mark were lost.
    const radurad::ScheduleTime later = radurad::MakeScheduleTime(2007, 3, 3, 9, 0, 40);
    ScheduleForm atNine = Form("Ran", 0);
    atNine.daily.hour = 9;
    atNine.daily.minute = 0;
    const uint64_t ran = lists.AddBackupSchedule(page.BuildEntry(atNine));
    const uint64_t other = lists.AddBackupSchedule(page.BuildEntry(Form("Other", 0)));
    // The page copies the entries here, before the run below, so its copy of the first one is out
    // of date by the time of Finish.
    ASSERT_TRUE(page.Load());

    std::vector<uint64_t> started;
    bool empty = false;
    ASSERT_TRUE(lists.CheckBackups(nine, radurad::IsBackupEntryDue, started, empty, 1000));
    // The other entry is set for 10:30 and stays out of this pass.
    ASSERT_EQ(started, std::vector<uint64_t>{ran});
    const radurad::ScheduleTime tomorrow = radurad::MakeScheduleTime(2007, 3, 4, 9, 0);
    // Changes the entry in the document's list as a finished run does; the page's working copy is
    // not touched.
    lists.WithBackupEntry(ran, [&](radurad::CBackupScheduleEntry& e) {
        e.SetResultCode(0);
        e.SetNextRun(tomorrow);
    });
    lists.EndScheduledBackup(ran);

    ScheduleForm changed = Form("Other", 0);
    changed.daily.minute = 45;
    ASSERT_EQ(page.Modify(1, changed), R::kDone);
    // Same time as the entry that has already run, so only the missing mark can tell the two apart
    // in the last pass.
    ScheduleForm added = atNine;
    added.description = "Added";
    ASSERT_EQ(page.Add(added), R::kDone);
    ASSERT_EQ(page.Finish(), R::kDone);

    std::vector<radurad::CBackupScheduleEntry> now = lists.CopyBackupSchedules();
    ASSERT_EQ(now.size(), 3u);
    // The same serial shows that the entry was carried over and not built anew.
    EXPECT_EQ(now[0].serial, ran);
    EXPECT_EQ(now[0].ResultCode(), 0u) << "the run's result, not the page's older copy";
    EXPECT_EQ(now[0].NextRun().value, tomorrow.value);
    EXPECT_NE(now[1].serial, other) << "a changed schedule is a new one";
    EXPECT_EQ(now[1].Schedule().timeOfDay.value, radurad::MakeScheduleTime(1899, 12, 30, 10, 45).value);

    // Cleared so the comparison below sees the serials of this pass alone.
    started.clear();
    ASSERT_TRUE(lists.CheckBackups(later, radurad::IsBackupEntryDue, started, empty, 1000));
    EXPECT_EQ(started, std::vector<uint64_t>{now[2].serial}) << "only the added entry runs in this minute";
}

// An entry the runner posted in this minute and the user then changed (its
// description only) is not posted again while it stays due; once the stretch
// has passed it runs as scheduled.
TEST_F(SchedulePage, AChangedEntryIsNotPostedTwiceInTheStretchItRanIn) {
    using R = BackupSchedulePageLogic::Result;
    ScheduleForm atNine = Form("Ran", 0);
    atNine.daily.hour = 9;
    atNine.daily.minute = 0;
    const uint64_t ran = lists.AddBackupSchedule(page.BuildEntry(atNine));
    ASSERT_TRUE(page.Load());
    std::vector<uint64_t> started;
    bool empty = false;
    ASSERT_TRUE(lists.CheckBackups(radurad::MakeScheduleTime(2007, 3, 3, 9, 0), radurad::IsBackupEntryDue, started,
                                   empty, 1000));
    ASSERT_EQ(started, std::vector<uint64_t>{ran});
    lists.EndScheduledBackup(ran);

    ScheduleForm renamed = atNine;
    renamed.description = "Ran, renamed";
    ASSERT_EQ(page.Modify(0, renamed), R::kDone);
    ASSERT_EQ(page.Finish(), R::kDone);
    started.clear();
    ASSERT_TRUE(lists.CheckBackups(radurad::MakeScheduleTime(2007, 3, 3, 9, 0, 40), radurad::IsBackupEntryDue, started,
                                   empty, 1000));
    EXPECT_TRUE(started.empty()) << "posted twice in the minute it ran in";
    ASSERT_TRUE(lists.CheckBackups(radurad::MakeScheduleTime(2007, 3, 3, 9, 1), radurad::IsBackupEntryDue, started,
                                   empty, 1000));
    ASSERT_TRUE(lists.CheckBackups(radurad::MakeScheduleTime(2007, 3, 4, 9, 0), radurad::IsBackupEntryDue, started,
                                   empty, 1000));
    const std::vector<radurad::CBackupScheduleEntry> now = lists.CopyBackupSchedules();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].Description(), "Ran, renamed");
    EXPECT_EQ(started, std::vector<uint64_t>{now[0].serial}) << "the next day's run";
}

// Finish's check and replacement are one step under the list's lock: a
// runner pass comes wholly before it (Finish finds the run posted and changes
// nothing) or wholly after it (the pass sees the new list); a pass cannot get
// in between and post a run whose entry the replacement then drops.
TEST_F(SchedulePage, FinishAndARunnerPassDoNotInterleave) {
    using R = BackupSchedulePageLogic::Result;
    const radurad::ScheduleTime nine = radurad::MakeScheduleTime(2007, 3, 3, 9, 0);
    // Makes every entry due whatever its schedule, so that only the mark of the minute can hold
    // one back.
    const auto always = [](const radurad::CBackupScheduleEntry&, const radurad::ScheduleTime&) { return true; };
    lists.AddBackupSchedule(page.BuildEntry(Form("A", 0)));
    ASSERT_TRUE(page.Load());
    ASSERT_EQ(page.Add(Form("B", 4)), R::kDone);

    // The pass holds the lock; a Finish asked from another thread meanwhile
    // waits for it.
    std::thread finisher;
    // Starts as kDone, so the kBusy expected below can come only from the call in the thread.
    R finished = R::kDone;
    std::vector<uint64_t> started;
    bool empty = false;
    ASSERT_TRUE(lists.CheckBackups(
        nine,
        [&](const radurad::CBackupScheduleEntry&, const radurad::ScheduleTime&) {
            // The due test is called while the pass holds the lock, which puts Finish in the
            // middle of it. The joinable check starts one thread even if the test is called again;
            // assigning to a running std::thread would end the program.
            if (!finisher.joinable()) finisher = std::thread([&] { finished = page.Finish(); });
            return true;
        },
        started, empty, 1000));
    // Joined only after the pass has returned. Finish is waiting for the lock, so a join inside
    // the due test would never come back.
    finisher.join();
    EXPECT_EQ(finished, R::kBusy);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(lists.WithBackupEntry(started[0], [](radurad::CBackupScheduleEntry&) {})) << "the posted run finds it";
    // Still one entry: the refused Finish did not bring in B, which waits in the working list.
    EXPECT_EQ(lists.BackupScheduleCount(), 1u);
    lists.EndScheduledBackup(started[0]);

    // Finish holds the lock: a pass tried from another thread meanwhile does
    // not get in, and marks or posts nothing.
    bool passed = true;
    std::vector<uint64_t> during;
    // The observer is called in the middle of the replacement, with the lock held. The pass is
    // joined there, so it must give up without the lock; it passes 0 where the other calls pass
    // 1000.
    lists.SetReplaceObserver([&] {
        std::thread pass([&] {
            bool e = false;
            passed = lists.CheckBackups(nine, always, during, e, 0);
        });
        pass.join();
    });
    EXPECT_EQ(page.Finish(), R::kDone);
    // Removed because the lambda refers to locals of this test, while the lists belong to the
    // fixture and outlive them.
    lists.SetReplaceObserver({});
    EXPECT_FALSE(passed);
    EXPECT_TRUE(during.empty());
    EXPECT_EQ(lists.BackupsInProgress(), 0);

    // The next pass: A keeps its mark of the minute, B is new and runs.
    const std::vector<radurad::CBackupScheduleEntry> now = lists.CopyBackupSchedules();
    ASSERT_EQ(now.size(), 2u);
    started.clear();
    ASSERT_TRUE(lists.CheckBackups(nine, always, started, empty, 1000));
    // A was marked at 09:00 by the first pass and kept its mark through Finish, so B alone is
    // started although both count as due.
    EXPECT_EQ(started, std::vector<uint64_t>{now[1].serial});
}

}  // namespace
