// The Reports tab without its windows: the kind list in key order with one
// criteria dialog shown at a time, the stored selection, the windowless run
// of a scheduled job, and the schedule area's rules.
#include "console/document/raduraddoc.h"
#include "console/reports/page/clear_page.h"
#include "console/reports/page/report_page.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/common/registry_profile.h"
#include "console/common/shell_text.h"
#include "tests/support/qt_language.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace reports;
namespace mb = radurad::mb;

namespace {

// Records every box and answers with the answer set.
class Boxes : public radurad::MessageBoxService {
public:
    // The text and type are stored before the answer goes back, so shown.back() is the message of
    // the latest box in every test. Nothing waits for a user, which lets the confirmation paths
    // run without windows.
    int Show(const std::string& text, uint32_t type) override {
        shown.push_back(text);
        types.push_back(type);
        return answer;
    }
    std::vector<std::string> shown;
    std::vector<uint32_t> types;
    // Yes by default, so confirmations go through unless a test sets kIdNo first. The value stays
    // until it is changed again.
    int answer = mb::kIdYes;
};

// One entry for each report a registered factory builds: the kind's registered name, the options
// handed to the factory, and whether Show was called afterwards. An empty log therefore proves
// that no factory ran at all.
struct Made {
    std::string kind;
    CReportOutputOptions options;
    bool shown = false;
};

// Stands in for a real report. Construction alone adds the log entry and Show marks that same
// entry, so a test can tell a report that was made from one that was also shown. Reading and
// preparing data do nothing.
class RecordingReport : public CReport {
public:
    RecordingReport(std::vector<Made>& log, std::string kind, const CReportOutputOptions& o)
        : CReport("recording", "recording3.rpt", 22, nullptr), m_log(log) {
        m_log.push_back({std::move(kind), o, false});
        // Taken right after the push, so it names this report's own entry even when later reports
        // are added behind it.
        m_index = m_log.size() - 1;
    }
    void ReadData(std::span<const uint8_t>) override {}
    void Prepare(std::span<const uint8_t>) override {}
    bool Show(int) override {
        m_log[m_index].shown = true;
        return true;
    }

private:
    // A reference to the fixture's log, which must outlive the report.
    std::vector<Made>& m_log;
    // An index rather than a pointer to the entry, because a later push_back may move the vector's
    // elements.
    size_t m_index;
};

// Common ground for the page tests: four registered kinds, a recording message box and a cleared
// settings key. The tests build their own pages as locals, so those pages are gone before the
// fixture's members are destroyed.
class console_reports_Page : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test compares texts
        // without a started language.
        ASSERT_TRUE(testsupport::StartLanguage());
        // The test process's registry lives on between tests: start without stored page values.
        platform::RegKey::deleteKey(platform::RegRoot::CurrentUser, GuiKeyPath());
        // Registered out of key order: the list is in key order.
        Register<CPortUsageReportDlg>("port usage", "3");
        // The keys 3, 6, 1 and 2 put the kinds at list positions 2, 3, 0 and 1. The index
        // arguments in the tests below are these positions, not the order of registration.
        Register<CFaxCallReportDlg>("fax calls", "6");
        Register<CMailboxInfoReportDlg>("mailbox information", "1");
        Register<CAccountReportDlg>("call account by port", "2");
    }
    // Builds a kind whose report factory writes to the fixture's log and whose criteria dialog is
    // of type D. The page is never handed the kinds vector, so constructing the CReportKind is
    // what makes it known to the page, and the object must stay alive while a page uses it.
    template <class D>
    void Register(const char* name, const char* key) {
        // A plain pointer is copied into the factory, so the factory depends on the log's lifetime
        // and on nothing else in the fixture.
        std::vector<Made>* log = &made;
        std::string kind = name;
        kinds.push_back(std::make_unique<CReportKind>(
            name,
            [log, kind](const CReportOutputOptions& o) { return std::make_unique<RecordingReport>(*log, kind, o); },
            CriteriaDialogFactory<D>(), key));
    }
    // The full path of the key that the validation test reads through AppProfile as section
    // Settings\GUI. Both must name the same place, or clearing it in SetUp would not reset what a
    // page loads.
    static std::string GuiKeyPath() {
        return std::string("Software\\") + radurad::kAppRegistryRoot + "\\" + radurad::kAppName + "\\Settings\\GUI";
    }
    // Has to run before the page under test is built and initialised. A failed assertion in here
    // leaves only this helper; the calling test goes on.
    static void WriteReportIndex(int index) {
        platform::RegKey key;
        // SetUp has just deleted this key, so the open has to create it.
        ASSERT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser, GuiKeyPath(), key, true),
                  platform::RegResult::Ok);
        key.setDword("Report", static_cast<uint32_t>(index));
    }
    // Returns names in list order, and all of them: if a switch left the old dialog open, the
    // result would hold two names and the comparison would fail. Kinds without a dialog are
    // skipped.
    std::vector<std::string> VisibleDialogs(const CTabReportPage& page) const {
        std::vector<std::string> out;
        for (int i = 0; i < page.KindCount(); ++i)
            if (auto* d = page.KindItem(i).Criteria(); d && d->IsVisible()) out.push_back(page.KindItem(i).name);
        return out;
    }

    std::vector<Made> made;
    // Declared after made and so destroyed before it, because the factories inside these kinds
    // point to that log.
    std::vector<std::unique_ptr<CReportKind>> kinds;
    Boxes boxes;
};

}  // namespace

TEST_F(console_reports_Page, KindsListInKeyOrderWithOnlyTheSelectedDialogShown) {
    // The third argument supplies the connection state in place of a document. In these tests 0
    // and 2 leave the command buttons enabled, and 1 disables the one on the clear page.
    CTabReportPage page(nullptr, &boxes, [] { return 0; });
    // Counted before OnInitDialog, so the message comes from the constructor. The assertion is
    // fatal because the next line reads element 0.
    ASSERT_EQ(boxes.shown.size(), 1u) << "no document: said once";
    EXPECT_EQ(boxes.shown[0], radurad::T("IDMsgTabReportPage_cpp1"));
    page.OnInitDialog();
    ASSERT_EQ(page.KindCount(), 4);
    std::vector<std::string> names;
    for (int i = 0; i < page.KindCount(); ++i) {
        names.push_back(page.KindItem(i).name);
        // The index is the position after sorting: port usage was registered first but gets 2,
        // since its key is 3.
        EXPECT_EQ(page.KindItem(i).kindIndex, i);
        ASSERT_NE(page.KindItem(i).Criteria(), nullptr);
        EXPECT_TRUE(page.KindItem(i).Criteria()->IsCreated());
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"mailbox information", "call account by port", "port usage", "fax calls"}));
    // A first start: the first kind, and no period chosen.
    EXPECT_EQ(page.Selection(), 0);
    EXPECT_EQ(VisibleDialogs(page), std::vector<std::string>{"mailbox information"});
    // SetUp removed the stored values, so -1 is the page's own starting value for the period.
    EXPECT_EQ(page.Area().periodChoice, -1);

    page.SelectKind(2);
    EXPECT_EQ(VisibleDialogs(page), std::vector<std::string>{"port usage"});
    page.SelectKind(2);
    EXPECT_EQ(VisibleDialogs(page), std::vector<std::string>{"port usage"}) << "the same kind again stays shown";
    page.SelectKind(1);
    EXPECT_EQ(VisibleDialogs(page), std::vector<std::string>{"call account by port"});
    EXPECT_EQ(page.ShownDialog(), page.KindItem(1).Criteria());

    // No entry with that number: nothing changes.
    EXPECT_EQ(page.ShowCriteriaEntry(7), 0);
    EXPECT_EQ(VisibleDialogs(page), std::vector<std::string>{"call account by port"});
    // The button follows the connection state, here 0, and not the presence of a document.
    EXPECT_TRUE(page.ShowButtonEnabled());
}

// Positions 0 to 3 exist. The stored 3 is the last valid one, and 9 lies beyond the list.
TEST_F(console_reports_Page, StoredSelectionIsTakenAndOneThatNoLongerNamesAKindLeavesNone) {
    WriteReportIndex(3);
    {
        CTabReportPage page(nullptr, &boxes, [] { return 0; });
        page.OnInitDialog();
        EXPECT_EQ(page.Selection(), 3);
        EXPECT_EQ(VisibleDialogs(page), std::vector<std::string>{"fax calls"});
    }
    WriteReportIndex(9);
    CTabReportPage page(nullptr, &boxes, [] { return 0; });
    page.OnInitDialog();
    // An index past the end is not pulled back to the last kind or to the first; it becomes -1,
    // and no dialog is shown.
    EXPECT_EQ(page.Selection(), -1);
    EXPECT_TRUE(VisibleDialogs(page).empty());
    EXPECT_EQ(page.ShownDialog(), nullptr);
    // The show command has nothing to make.
    page.OnShowReport();
    EXPECT_TRUE(made.empty());
}

TEST_F(console_reports_Page, OffLineTheShowCommandIsDisabledAndDoesNothing) {
    radurad::CRaduradDoc doc{radurad::DocumentServices{}};
    // Without the third argument the page takes the connection state from the document.
    CTabReportPage page(&doc, &boxes);
    page.OnInitDialog();
    EXPECT_FALSE(page.ShowButtonEnabled()) << "a document without a unit is off line";
    page.OnShowReport();
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(boxes.shown.empty());

    // With the button enabled (another connection state) but no link: nothing either.
    CTabReportPage enabled(&doc, &boxes, [] { return 2; });
    // The supplied state 2 overrides what the document would report, so the button is enabled
    // while the document still has no link. The command must check the link itself and not rely on
    // the button.
    enabled.OnInitDialog();
    EXPECT_TRUE(enabled.ShowButtonEnabled());
    enabled.OnShowReport();
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(boxes.shown.empty());
}

// OnInitDialog is not called in this test: the criteria table and its dialogs have to be usable
// without it, as for a scheduled run with no page on screen.
TEST_F(console_reports_Page, ScheduledRunIgnoresIndexesOutsideTheCriteriaTable) {
    radurad::CRaduradDoc doc{radurad::DocumentServices{}};
    CTabReportPage page(&doc, &boxes);
    const CReportOutputOptions criteria{};
    // With four table rows the valid indexes are 0 to 3, so these are one below, the first one
    // past the end, and one far outside.
    for (int index : {-1, 4, 100}) page.GenerateReport(index, &criteria, 0);
    EXPECT_TRUE(made.empty());
    // The table names each registered kind with its report number.
    ASSERT_EQ(page.CriteriaTable().size(), 4u);
    // The numbers follow the keys, not the positions: keys 1, 2, 3 and 6 give 0, 1, 2 and 5. Row 3
    // therefore carries report number 5.
    const int32_t numbers[] = {0, 1, 2, 5};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(page.CriteriaTable()[i].reportNumber, numbers[i]);
        EXPECT_EQ(page.CriteriaTable()[i].kindIndex, static_cast<int32_t>(i));
        EXPECT_FALSE(page.CriteriaTable()[i].dialog->IsVisible());
    }
    // The argument is a report number, and the result is 1 when the table has it. Number 2 happens
    // to be row 2 as well, while number 5 below is found in row 3. Showing one entry hides the one
    // shown before.
    EXPECT_EQ(page.ShowCriteriaEntry(2), 1);
    EXPECT_TRUE(page.CriteriaTable()[2].dialog->IsVisible());
    EXPECT_EQ(page.ShowCriteriaEntry(5), 1);
    EXPECT_FALSE(page.CriteriaTable()[2].dialog->IsVisible());
    EXPECT_TRUE(page.CriteriaTable()[3].dialog->IsVisible());
}

TEST_F(console_reports_Page, ScheduleActionsAndDestinations) {
    CTabReportPage page(nullptr, &boxes, [] { return 0; });
    page.OnInitDialog();
    struct Case {
        bool print, exportFile, email;
        int action;
        const char* destination;
    };
    // Nothing checked gives 1; a single box gives 10, 11 or 12; the pairs give 13, 14 and 15; all
    // three give 16. The destination follows from the action: the printer wins whenever print is
    // set, except that all three together name the file, and export with e-mail names the mail
    // address.
    const Case cases[] = {
        {false, false, false, 1, ""},     {true, false, false, 10, "printer"}, {false, true, false, 11, "file"},
        {false, false, true, 12, "mail"}, {true, true, false, 13, "printer"},  {true, false, true, 14, "printer"},
        {false, true, true, 15, "mail"},  {true, true, true, 16, "file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        page.Area().print = c.print;
        page.Area().exportFile = c.exportFile;
        page.Area().email = c.email;
        EXPECT_EQ(page.GetScheduleAction(), c.action);
        radurad::CReportSchedule s;
        // A schedule's reportKind holds the action code from GetScheduleAction, not the report's
        // number.
        s.reportKind = static_cast<uint32_t>(c.action);
        // Each text is named after what its slot holds: 0 printer, 1 template, 2 report name, 3
        // export file, 4 mail address. DestinationOf picks among slots 0, 3 and 4, or returns an
        // empty text for action 1.
        s.texts = {"printer", "template", "name", "file", "mail"};
        EXPECT_EQ(CTabReportPage::DestinationOf(s), c.destination);
    }
    // The kind is the choice plus one, so choice 3 gives 4. An unset choice of -1 gives 1, the
    // same as choice 0.
    for (auto [choice, kind] : {std::pair{-1, 1}, {0, 1}, {1, 2}, {2, 3}, {3, 4}}) {
        page.Area().periodChoice = choice;
        EXPECT_EQ(page.GetSchedulePeriodKind(), kind);
    }
}

TEST_F(console_reports_Page, TheAreasButtonsTakeWhatTheirChoosersGive) {
    struct Case {
        const char* name;
        bool selectable;
    } const printers[] = {{"Office", true}, {"Printers", false}, {"Add Printer", false}, {"", false}};
    for (const Case& c : printers) EXPECT_EQ(CTabReportPage::IsSelectablePrinter(c.name), c.selectable) << c.name;

    CTabReportPage page(nullptr, &boxes, [] { return 0; });
    std::string chosen, path;
    int settings = 0;
    // The choosers capture the locals by reference, so assigning chosen or path decides what the
    // next button press receives. The last chooser stays empty, as nothing here calls for it.
    page.SetScheduleAreaChoosers({[&] { return chosen; }, [&] { return path; }, [&] { ++settings; }, {}});
    page.Area().printers = {"None"};
    page.Area().printer = "None";
    // An empty result counts as a cancelled choice: the list and the current printer keep their
    // values. The export file button treats an empty path the same way.
    page.OnBrowsePrinter();  // nothing chosen
    EXPECT_EQ(page.Area().printers, std::vector<std::string>{"None"});
    chosen = "Office";
    page.OnBrowsePrinter();
    EXPECT_EQ(page.Area().printers, std::vector<std::string>{"Office"}) << "None gives way";
    EXPECT_EQ(page.Area().printer, "Office");
    page.Area().exportPath = "/kept.pdf";
    page.OnBrowseExportFile();
    EXPECT_EQ(page.Area().exportPath, "/kept.pdf");
    path = "/reports/weekly.pdf";
    page.OnBrowseExportFile();
    EXPECT_EQ(page.Area().exportPath, path);
    page.OnEmailServerSettings();
    EXPECT_EQ(settings, 1);
}

// Command 1091: the scheduler dialog edits a copy of the document's
// print-schedule options under the "Scheduled Report Printing" suffix; OK
// puts the edited copy back and marks the document modified, Cancel leaves
// both as they were, and without a document nothing opens.
TEST_F(console_reports_Page, TheSchedulerCommandEditsACopyOfTheDocumentsPrintOptions) {
    radurad::CRaduradDoc doc{radurad::DocumentServices{}};
    auto named = [](const char* name) {
        auto* node = new CParametersNode();
        node->SetName(name);
        return node;
    };
    doc.ReportOptions().printOptions.InsertItem(named("Reports"));
    CTabReportPage page(&doc, &boxes, [] { return 0; });
    // The order matters because both cases share one document. Cancel runs first and must leave
    // the single node Reports; if OK ran first, the next pass would start with two nodes and the
    // count inside the chooser would fail.
    struct Case {
        bool ok;
        const char* expected;  // the name of the document's first node afterwards
        bool modified;
    } const cases[] = {{false, "Reports", false}, {true, "Edited", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ok);
        doc.SetModifiedFlag(false);
        int opened = 0;
        ScheduleAreaChoosers choosers;
        // The tree is edited in both cases, before the answer is given. On Cancel the document
        // stays as it was only because the edits went into the copy and the copy is dropped.
        choosers.reportScheduler = [&](CParametersTree& tree, const std::string& suffix) {
            ++opened;
            EXPECT_EQ(suffix, "Scheduled Report Printing");
            EXPECT_NE(&tree, &doc.ReportOptions().printOptions) << "the dialog edits a copy";
            EXPECT_EQ(tree.GetItemCount(), 1);
            if (tree.GetRootItem()) tree.GetRootItem()->SetName("Edited");
            tree.InsertItem(named("Added"));
            return c.ok;
        };
        page.SetScheduleAreaChoosers(choosers);
        page.OnReportScheduler();
        EXPECT_EQ(opened, 1);
        const CParametersTree& kept = doc.ReportOptions().printOptions;
        ASSERT_TRUE(kept.GetRootItem());
        EXPECT_EQ(std::string(kept.GetRootItem()->GetName().c_str()), c.expected);
        // After OK there are two nodes, the renamed first one and Added; after Cancel just the
        // original one.
        EXPECT_EQ(kept.GetItemCount(), c.ok ? 2 : 1);
        EXPECT_EQ(doc.modified(), c.modified);
    }

    CTabReportPage alone(nullptr, &boxes, [] { return 0; });
    int opened = 0;
    ScheduleAreaChoosers choosers;
    // The comma expression counts the call and then answers OK, so a wrongly opened dialog would
    // show up in the count.
    choosers.reportScheduler = [&](CParametersTree&, const std::string&) { return ++opened, true; };
    alone.SetScheduleAreaChoosers(choosers);
    alone.OnReportScheduler();
    EXPECT_EQ(opened, 0);
}

TEST_F(console_reports_Page, ExportFilesNeedAKnownLowerCaseExtensionInAnExistingFolder) {
    const std::string folder = std::filesystem::temp_directory_path().string();
    struct Case {
        std::string path;
        bool valid;
    };
    // The comparison is case-sensitive, so .PDF fails where .pdf passes. A path ending in a slash
    // has no file name, a bare report.pdf names no folder, and the last case has a proper name in
    // a folder that does not exist.
    const Case cases[] = {
        {folder + "/report.pdf", true},  {folder + "/report.rtf", true},
        {folder + "/report.PDF", false}, {folder + "/report.txt", false},
        {folder + "/report", false},     {folder + "/", false},
        {"report.pdf", false},           {folder + "/missing-folder-x/report.pdf", false},
    };
    for (const Case& c : cases) EXPECT_EQ(CTabReportPage::IsValidExportFile(c.path), c.valid) << c.path;
}

// Each step cures one complaint and meets the next, which fixes the order of the checks: an
// action, then the printer, then the export file, then the mail address.
TEST_F(console_reports_Page, NewSchedulesAreRefusedWithTheReasonAndExportFallsBackToTheDefaultFile) {
    CTabReportPage page(nullptr, &boxes, [] { return 0; });
    page.OnInitDialog();
    radurad::CReportSchedule s;
    // No box is checked, so the action would be 1, and a schedule that does nothing is refused.
    EXPECT_FALSE(page.FillScheduleFromPage(s));
    EXPECT_EQ(boxes.shown.back(), radurad::T("IDMsgTabReportPage_cpp5"));

    page.Area().print = true;  // the printer is still "None"
    EXPECT_FALSE(page.FillScheduleFromPage(s));
    EXPECT_EQ(boxes.shown.back(), radurad::T("IDMsgTabReportPage_cpp6"));

    page.Area().print = false;
    page.Area().exportFile = true;  // export alone needs a valid file
    EXPECT_FALSE(page.FillScheduleFromPage(s));
    EXPECT_EQ(boxes.shown.back(), radurad::T("IDMsgTabReportPage_cpp7"));

    page.Area().email = true;  // with e-mail the default file stands in, but a mail address is needed
    EXPECT_FALSE(page.FillScheduleFromPage(s));
    EXPECT_EQ(boxes.shown.back(), radurad::T("IDMsgTabReportPage_cpp8"));
    // The default path was written into the page's area although this attempt was refused for its
    // missing address. A failed fill can therefore still change the area.
    EXPECT_EQ(page.Area().exportPath, page.GetDefaultExportFile());
    EXPECT_EQ(std::filesystem::path(page.Area().exportPath).filename(), "mbx_info.pdf");

    page.Area().emailAddress = "admin@example.com";
    ASSERT_TRUE(page.FillScheduleFromPage(s));
    // Export and e-mail together give action 15.
    EXPECT_EQ(s.reportKind, 15u);
    EXPECT_EQ(s.texts[1], "mbx_info.rpt");
    EXPECT_EQ(s.texts[2], "mailbox information");
    EXPECT_EQ(s.texts[3], page.GetDefaultExportFile());
    EXPECT_EQ(s.criteria.byte2, 0) << "the report type of mailbox information";
    EXPECT_EQ(s.criteria.word6, 1u) << "all mailboxes";

    // Only the selected kind changes. The second schedule takes its template and criteria from the
    // newly shown dialog, while the delivery settings stay as they are.
    page.SelectKind(1);
    radurad::CReportSchedule account;
    ASSERT_TRUE(page.FillScheduleFromPage(account));
    EXPECT_EQ(account.texts[1], "call_account_port.rpt");
    EXPECT_EQ(account.criteria.byte2, 1);
    EXPECT_EQ(account.criteria.word2, 1u) << "by port";
}

TEST_F(console_reports_Page, DeletingRowsRemovesThoseSchedulesAndRenumbersTheRest) {
    CTabReportPage page(nullptr, &boxes, [] { return 0; });
    page.OnInitDialog();
    page.Area().email = true;
    // The handler reads the state the box already has, so the area's flag is set before the call.
    // The link works one way: checking e-mail turns export on, and unchecking it does not turn
    // export off.
    page.OnEmailReportCheck();
    EXPECT_TRUE(page.Area().exportFile) << "e-mail checks export";
    page.Area().email = false;
    page.OnEmailReportCheck();
    EXPECT_TRUE(page.Area().exportFile) << "unchecking e-mail leaves export";
    // Cleared by hand so the schedules are e-mail only, action 12, and need no export file.
    page.Area().exportFile = false;
    page.Area().email = true;
    for (int i = 0; i < 5; ++i) {
        // The address is all that differs between the five, and that is enough for each to count
        // as new.
        page.Area().emailAddress = "user" + std::to_string(i) + "@example.com";
        page.OnAddSchedule();
    }
    ASSERT_EQ(page.Schedules().size(), 5u);
    // The same schedule again is refused.
    page.OnAddSchedule();
    // The area still holds the address of user4, so the repeated add matches the last schedule and
    // is refused.
    EXPECT_EQ(page.Schedules().size(), 5u);
    EXPECT_EQ(boxes.shown.back(), radurad::T("IDMsgTabReportPage_cpp4"));

    boxes.answer = mb::kIdNo;
    page.OnDeleteSchedule({1, 3}, 1);
    EXPECT_EQ(page.Schedules().size(), 5u) << "not confirmed";
    boxes.answer = mb::kIdYes;
    // Both rows refer to the list as it was before the call. Removing row 1 first and then row 3
    // of the shortened list would take user4 instead of user3; the result must be users 0, 2 and
    // 4.
    page.OnDeleteSchedule({1, 3}, 1);
    ASSERT_EQ(page.Schedules().size(), 3u);
    ASSERT_EQ(page.Area().rows.size(), 3u);
    const char* left[] = {"user0@example.com", "user2@example.com", "user4@example.com"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(page.Schedules()[i].texts[4], left[i]);
        // Word 0 holds the schedule's position, so the former rows 2 and 4 become 1 and 2. The
        // rows must stay in step with the schedules, since row numbers are used to address them.
        EXPECT_EQ(page.Schedules()[i].words[0], i);
        EXPECT_EQ(page.Area().rows[i].destination, left[i]);
        EXPECT_EQ(page.Area().rows[i].description, page.Schedules()[i].GetDescription());
        EXPECT_FALSE(page.Area().rows[i].description.empty());
    }
    // Without a selection mark.
    page.OnDeleteSchedule({}, -1);
    EXPECT_EQ(boxes.shown.back(), radurad::T("IDMsgTabReportPage_cpp15"));

    // Unchecking a row is stored in its schedule as a first word of 0.
    page.OnScheduleItemChanged(0, false);
    EXPECT_EQ(page.Schedules()[0].firstWord, 0u);
    // Validation without a document refuses.
    EXPECT_FALSE(page.ApplyPageData());
}

// Apply (1328) replaces the selected row's schedule: the list row shows the
// new report, schedule text and destination.
TEST_F(console_reports_Page, ApplyingAChangeRewritesTheRowsThreeColumns) {
    CTabReportPage page(nullptr, &boxes, [] { return 0; });
    page.OnInitDialog();
    page.Area().email = true;
    page.Area().emailAddress = "first@example.com";
    page.Area().periodChoice = 0;  // daily
    page.OnAddSchedule();
    page.Area().emailAddress = "second@example.com";
    page.OnAddSchedule();
    ASSERT_EQ(page.Area().rows.size(), 2u);
    // A copy, because the row's own text is rewritten by the change below.
    const std::string dailyText = page.Area().rows[0].description;

    page.Area().periodChoice = 1;  // weekly, on the third day
    page.Area().weekDay = 2;
    page.Area().emailAddress = "changed@example.com";
    boxes.answer = mb::kIdNo;
    // With the answer No the edited area values stay on the page, but neither the row nor its
    // schedule takes them over. The same call after Yes then applies them.
    page.OnApplyScheduleChange({0}, 0);
    EXPECT_EQ(page.Area().rows[0].destination, "first@example.com") << "not confirmed";
    boxes.answer = mb::kIdYes;
    page.OnApplyScheduleChange({0}, 0);
    const auto& row = page.Area().rows[0];
    EXPECT_EQ(row.destination, "changed@example.com");
    EXPECT_EQ(row.description, page.Schedules()[0].GetDescription());
    EXPECT_NE(row.description, dailyText) << "the schedule column shows the weekly schedule";
    EXPECT_EQ(row.report, page.Schedules()[0].texts[2]);
    // The change touches only the row passed in; its neighbour keeps its address.
    EXPECT_EQ(page.Area().rows[1].destination, "second@example.com");
    // Without a selection mark.
    page.OnApplyScheduleChange({}, -1);
    EXPECT_EQ(boxes.shown.back(), radurad::T("IDMsgTabReportPage_cpp17"));
}

// Covers the whole round trip: the page collects a schedule, ApplyPageData moves it to the
// document and the area's values to the registry, and a second page loads both.
TEST_F(console_reports_Page, ValidationHandsTheSchedulesToTheDocumentAndStoresTheAreasValues) {
    radurad::CRaduradDoc doc{radurad::DocumentServices{}};
    CTabReportPage page(&doc, &boxes);
    page.OnInitDialog();
    page.SelectKind(2);
    page.Area().email = true;
    page.Area().exportFile = true;
    page.Area().emailAddress = "admin@example.com";
    page.Area().exportPath = std::filesystem::temp_directory_path().string() + "/out.pdf";
    // The document started without schedules: its runner ends after a pass.
    ASSERT_TRUE(doc.StartScheduler());
    // The runner ends on its own thread, so the test polls every 50 milliseconds. The ten-second
    // limit makes a runner that never ends fail the assertion below instead of hanging the test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (doc.SchedulerRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(doc.SchedulerRunning());
    // This adds the schedule to the page's own list only. The document gets it with ApplyPageData.
    page.OnAddSchedule();
    ASSERT_TRUE(page.ApplyPageData());
    auto stored = doc.Schedules().CopyReportSchedules();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ((*stored)[0].texts[1], "port_usage.rpt");
    EXPECT_FALSE(doc.SchedulerRunning()) << "a stored schedule starts no runner";

    const radurad::CRegistryProfile profile = radurad::AppProfile();
    EXPECT_EQ(profile.GetProfileString("Settings\\GUI", "EmailAddress", ""), "admin@example.com");
    const std::string dir = profile.GetProfileString("Settings\\GUI", "ExportDir", "");
    // The stored folder is the resolved path with a trailing separator. Appending an empty path
    // adds that separator, and canonical follows symbolic links, so the comparison also holds
    // where the temporary folder is a link.
    EXPECT_EQ(std::filesystem::path(dir), std::filesystem::canonical(std::filesystem::temp_directory_path()) / "");

    // A new page takes them back.
    CTabReportPage again(&doc, &boxes);
    again.OnInitDialog();
    // Index 2 is the port usage kind selected on the first page, read back from the registry and
    // not carried over in memory.
    EXPECT_EQ(again.Selection(), 2);
    EXPECT_TRUE(again.Area().email);
    EXPECT_EQ(again.Schedules().size(), 1u);
    EXPECT_EQ(again.Area().rows.size(), 1u);
}

TEST_F(console_reports_Page, ClearPageMapsEachChoiceToTheUnitsReportCode) {
    CTabReportClearPage page(nullptr, &boxes, [] { return 0; });
    page.OnInitDialog();
    ASSERT_EQ(page.Entries().size(), 9u);
    EXPECT_EQ(page.Selection(), 0);
    EXPECT_EQ(page.Description(), radurad::T("IDNewMessageTabReportClearPage10"));
    // The codes have a gap: entries 0 to 6 run from 22 to 28, and entries 7 and 8 are 32 and 33.
    // Adding the index to 22 would give 29 for entry 7, so the table has to be used.
    const int32_t codes[] = {22, 23, 24, 25, 26, 27, 28, 32, 33};
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(ReportClearChoices()[i].reportCode, codes[i]);
        EXPECT_EQ(page.Entries()[i].find("not found"), std::string::npos) << i;
    }
    page.SetSelection(7);
    // Description ids do not simply count up from the first entry either: entry 7 uses 19, where
    // 10 plus 7 would be 17.
    EXPECT_EQ(page.Description(), radurad::T("IDNewMessageTabReportClearPage19"));
    // A selection of -1 is ignored, so the earlier choice and its description both stay.
    page.SetSelection(-1);
    EXPECT_EQ(page.Selection(), 7);
    EXPECT_EQ(page.Description(), radurad::T("IDNewMessageTabReportClearPage19"));

    CTabReportClearPage offline(nullptr, &boxes, [] { return 1; });
    offline.OnInitDialog();
    EXPECT_FALSE(offline.ClearButtonEnabled());
}

// Runs without the fixture and therefore without its four kinds. The count of 14 below holds only
// if kinds destroyed by earlier tests have left the list.
TEST(console_reports_PageKinds, KindsWithoutADialogFactoryGetTheDialogOfTheirKey) {
    ASSERT_TRUE(testsupport::StartLanguage());
    // The console's registration order; none of them brings a dialog factory.
    const char* keys[] = {"3", "4", "7", "6", "92", "2", "21", "9", "90", "5", "9", "91", "8", "1"};
    std::vector<std::unique_ptr<CReportKind>> kinds;
    for (const char* key : keys)
        kinds.push_back(std::make_unique<CReportKind>(
            key, [](const CReportOutputOptions&) { return std::unique_ptr<CReport>(); }, DialogFactory{}, key));
    CTabReportPage page(nullptr, nullptr, [] { return 0; });
    page.OnInitDialog();
    ASSERT_EQ(page.KindCount(), 14);
    // In list order: "1", "2", "21", "3" ... "9" (subscriber setup), "9" (message status), "90", "91", "92".
    const int32_t numbers[] = {0, 1, 1, 2, 3, 4, 5, 6, 7, 9, 8, 10, 11, 12};
    // Positions 1 and 2 both have report number 1, so only the layout's template name shows that
    // keys 2 and 21 received different dialogs.
    const char* templates[] = {"IDD_MBX_INFO_REP", "IDD_ACOUNT_REPORT", "IDD_ACCOUNT_MBX"};
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        CReportCriteriaDlg* dialog = page.KindItem(i).Criteria();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->ReportNumber(), numbers[i]);
        if (i < 3) EXPECT_STREQ(dialog->Layout().templateName, templates[i]);
    }
}

TEST_F(console_reports_Page, ANewScheduleTakesAnIdAfterThoseOfTheLoadedSchedules) {
    radurad::CRaduradDoc doc{radurad::DocumentServices{}};
    {
        std::vector<radurad::CReportSchedule> saved(2);
        saved[0].texts[4] = "first@example.com";
        saved[1].texts[4] = "second@example.com";
        // The list goes through the file and back, so the page meets schedules that were loaded
        // and not ones it added itself.
        doc.Schedules().SetReportSchedules(saved);
        ASSERT_TRUE(doc.SaveReportSchedules());
        ASSERT_TRUE(doc.LoadReportSchedules());
    }
    CTabReportPage page(&doc, &boxes);
    page.OnInitDialog();
    page.Area().email = true;
    page.Area().emailAddress = "third@example.com";
    page.OnAddSchedule();
    ASSERT_EQ(page.Schedules().size(), 3u);
    std::vector<uint32_t> ids;
    for (const radurad::CReportSchedule& s : page.Schedules()) ids.push_back(s.id);
    // The loaded schedules hold 0 and 1, so the new one must get 2. Counting from 0 again would
    // give two schedules the same id.
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 1, 2}));
    // The save above wrote a real file, which would otherwise be there for later tests and runs to
    // load.
    std::filesystem::remove(radurad::CRaduradDoc::ReportSchedulesPath());
}

TEST_F(console_reports_Page, ValidationWithoutAnEditLeavesTheDocumentsSchedulesAsTheyAreNow) {
    radurad::CRaduradDoc doc{radurad::DocumentServices{}};
    radurad::CReportSchedule first;
    first.texts[2] = "first";
    doc.Schedules().SetReportSchedules({first});
    CTabReportPage page(&doc, &boxes);
    page.OnInitDialog();
    // The page has now taken its own copy of the list, with one schedule in it.
    ASSERT_EQ(page.Schedules().size(), 1u);
    // Meanwhile the schedule runner marks the schedule run and another one is added.
    radurad::CReportSchedule second;
    second.texts[2] = "second";
    // Added to the document directly, so the page's copy is out of date from here on.
    doc.Schedules().AddReportSchedule(second);
    // Nothing was edited on the page, so this succeeds without handing its list over. Writing it
    // back would lose the second schedule.
    ASSERT_TRUE(page.ApplyPageData());
    auto stored = doc.Schedules().CopyReportSchedules();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 2u) << "the page's older copy did not replace the list";
    EXPECT_EQ((*stored)[1].texts[2], "second");
}

TEST_F(console_reports_Page, ASchedulesIdAndTheTimesOfOtherPeriodsDoNotMakeItNew) {
    CTabReportPage page(nullptr, &boxes, [] { return 0; });
    page.OnInitDialog();
    page.Area().email = true;
    page.Area().emailAddress = "admin@example.com";
    page.Area().periodChoice = 1;  // weekly
    page.Area().weekDay = 2;
    page.OnAddSchedule();
    ASSERT_EQ(page.Schedules().size(), 1u);
    // Copied by value as the baseline; the schedule on the page stays unchanged for the
    // comparisons.
    const radurad::CReportSchedule added = page.Schedules()[0];
    struct Case {
        const char* name;
        std::function<void(radurad::CReportSchedule&)> change;
        bool isNew;
    };
    // The baseline is weekly, so its weekly time and week day count, while the daily and first
    // times belong to other periods and are ignored, as is the id. Its action is 12, e-mail only,
    // so 14 makes a difference.
    const Case cases[] = {
        {"another id", [](auto& s) { s.id += 7; }, false},
        {"another daily time", [](auto& s) { s.dailyTime.value += 0.5; }, false},
        {"another first time", [](auto& s) { s.firstTime.value += 1.0; }, false},
        {"another weekly time", [](auto& s) { s.weeklyTime.value += 0.25; }, true},
        {"another week day", [](auto& s) { s.weekday = 4; }, true},
        {"another address", [](auto& s) { s.texts[4] = "other@example.com"; }, true},
        {"another action", [](auto& s) { s.reportKind = 14; }, true},
    };
    for (const Case& c : cases) {
        // Starts from the baseline each time, so every case differs from the page's schedule in
        // one field only.
        radurad::CReportSchedule s = added;
        c.change(s);
        EXPECT_EQ(page.IsNewSchedule(s), c.isNew) << c.name;
    }
}
