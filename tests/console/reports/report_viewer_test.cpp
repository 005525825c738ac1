// The report viewer without a window: its renderer binding (templates,
// report database tables, parameters, ordering, printing), the report view
// with its views and pages, the tool bar's rules, the view tabs, the
// page-generation progress, print and search, and the window placement.
#include "console/reports/report_database.h"
#include "console/reports/viewer/engine_windows.h"
#include "console/reports/viewer/report_viewer.h"
#include "console/reports/viewer/window_placement.h"
#include "console/document/paths.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "tests/console/reports/viewer_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <sqlite3.h>

#include <QPageLayout>
#include <QPrinter>

#include <atomic>
#include <condition_variable>
#include <map>
#include <set>

using namespace reports;
using namespace viewertest;

namespace {

// Expected titles and messages are looked up by section and key, so the checks follow whatever
// language text is loaded instead of a fixed wording.
std::string ViewerText(const char* section, const char* key) {
    return text::GetSectionText(section, key);
}

// The window side, recorded.
class FakeWindow : public ViewerWindow {
public:
    // Holds a reference to the queue, not a copy, so the queue given here has to outlive the
    // window.
    explicit FakeWindow(CallQueue& queue) : m_queue(queue) {}
    int TabCount() const override { return static_cast<int>(tabs.size()); }
    // The index counts from 0 and may equal the number of tabs, which appends. A larger one would
    // put the iterator past the end of the vector.
    void InsertTab(int index, const std::string& title) override { tabs.insert(tabs.begin() + index, title); }
    // An index outside the tabs is ignored and the earlier selection stays: with two tabs, index 2
    // changes nothing.
    void SelectTab(int index) override {
        if (index >= 0 && index < TabCount()) selected = index;
    }
    // Erasing leaves the selection as it is. A test that expects another tab selected after a
    // close therefore proves that the viewer asked for it through SelectTab.
    void DeleteTab(int index) override { tabs.erase(tabs.begin() + index); }
    void SetPageNumber(int page) override { pageNumber = page; }
    void SetPageCountText(const std::string& text) override { pageCount = text; }
    void ShowGroupTree(bool shown) override { groupTree = shown; }
    // Records just the id; the interval is dropped and no timer fires by itself. Tests play the
    // timer by calling OnTimer, which keeps them free of real delays.
    void StartTimer(int id, int) override { timers.insert(id); }
    void KillTimer(int id) override { timers.erase(id); }
    void ShowGenerationProgress(const std::string& text) override {
        // Showings and closings are counted rather than kept as one flag, so a second showing or a
        // second close would be noticed.
        ++progressShown;
        progressText = text;
    }
    void CloseGenerationProgress() override { ++progressClosed; }
    // True stands for OK and false for Cancel. Without a function set by the test, the dialog
    // counts as cancelled and nothing is printed.
    bool RunPrintDialog(CReportPrintLogic& dialog) override { return printDialog ? printDialog(dialog) : false; }
    void ShowSearchDialog() override { ++searchShown; }
    void OpenHelp() override {}
    // Runs the calls waiting in the queue, the same one the fixture's viewers post to, in place of
    // a real message loop.
    void Pump() override { m_queue.RunAll(); }
    void Repaint() override { ++repaints; }

    std::vector<std::string> tabs;
    // Stays -1 until the viewer selects a tab, which sets it apart from a selected first tab,
    // index 0.
    int selected = -1;
    int pageNumber = 0;
    std::string pageCount;
    bool groupTree = false;
    std::set<int> timers;
    int progressShown = 0;
    int progressClosed = 0;
    std::string progressText;
    std::function<bool(CReportPrintLogic&)> printDialog;
    int searchShown = 0;
    int repaints = 0;

private:
    CallQueue& m_queue;
};

// Gives each test its own queue, window and recorded message boxes. No state of these three passes
// from one test to the next, so a test can check that no box was shown at all.
class console_reports_Viewer : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::App();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to compare
        // texts without a language.
        ASSERT_TRUE(testsupport::StartLanguage());
    }
    // A viewer showing the viewer template with rows, its pages made.
    std::unique_ptr<CReportViewerDlg> Shown(int rows, int groups = 3) {
        // The report is handed over before SetupViewer connects the window. Pages are made in the
        // background and report back through the queue, so RunUntil has to work the queue until
        // the view is idle. EXPECT is used because ASSERT cannot return from a function that has a
        // result.
        auto viewer = std::make_unique<CReportViewerDlg>(&boxes, queue.Poster());
        viewer->TakeReport(OpenViewerReport(rows, groups));
        viewer->SetupViewer(window);
        EXPECT_TRUE(RunUntil(queue, [&] { return !viewer->View().IsBusy(); }));
        return viewer;
    }
    // Has to be declared before the window, whose initialiser refers to it. Members are built in
    // this order and destroyed in reverse, so the queue is still there when the window goes.
    CallQueue queue;
    FakeWindow window{queue};
    RecordingBoxes boxes;
};

// ---------------------------------------------------------------- renderer binding

TEST_F(console_reports_Viewer, OpensATemplateAndReplacesTheOneOpenBefore) {
    CReportViewerDlg viewer(&boxes);
    ASSERT_EQ(viewer.OpenReport(SourceDir() + "/reports/templates/Sample.rpt"), 1);
    // A weak reference does not keep the report alive, so it expires exactly when its last owner
    // has let go. A shared pointer here would make the check below fail.
    std::weak_ptr<reng::Report> first = viewer.ReportRef();
    ASSERT_EQ(viewer.OpenReport(TestTemplate("viewer.rpt")), 1);
    EXPECT_TRUE(first.expired()) << "the first report is released";
    EXPECT_EQ(viewer.Report()->Name(), "Viewer");
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(console_reports_Viewer, AMissingTemplateShowsTheRenderersErrorAndOpensNothing) {
    CReportViewerDlg viewer(&boxes);
    EXPECT_EQ(viewer.OpenReport(TestTemplate("no_such.rpt")), 0);
    EXPECT_EQ(viewer.Report(), nullptr);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("no_such.rpt"), std::string::npos) << boxes.texts[0];
}

TEST_F(console_reports_Viewer, ReportFolderPaths) {
    const std::string folder = radurad::GetProgramFilePath("Reports");
    // A null name gives the folder itself with a slash at its end, so a file name can be appended
    // directly.
    EXPECT_EQ(GetReportFolderPath(nullptr), folder + "/");
    EXPECT_EQ(GetReportFolderPath("mbx_info3.rpt"), folder + "/mbx_info3.rpt");
    // A second argument of 1 picks the database folder; the calls above, which leave it out, get
    // the report folder.
    EXPECT_EQ(GetReportFolderPath("x.db", 1), radurad::GetProgramFilePath("DataBase") + "/x.db");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// The report database with a "Calls" table as the sample template reads it.
void FillCallsTable(const std::string& path, int rows) {
    // An older file has to go first, otherwise CREATE TABLE would fail on a second run because the
    // table exists. Removing a file that is not there is no error.
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    std::string sql =
        "CREATE TABLE Calls (Mailbox_No INTEGER, Port INTEGER, Time REAL, ConnectTime INTEGER);"
        "CREATE TABLE Other (X INTEGER);";
    // Row i gets mailbox 100 + i, a port alternating between 1 and 2, and 10 * i as the connect
    // time. For i = 3 that is 103, 2, 38000.5, 30.
    for (int i = 0; i < rows; ++i)
        sql += "INSERT INTO Calls VALUES (" + std::to_string(100 + i) + ", " + std::to_string(i % 2 + 1) +
               ", 38000.5, " + std::to_string(10 * i) + ");";
    // One call runs the whole string, statement after statement, and stops at the first that
    // fails. A failed ASSERT in this helper leaves the helper alone; the calling test goes on.
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST_F(console_reports_Viewer, BindsATableOfTheReportDatabase) {
    FillCallsTable(GetDatabasePath(kReportDatabaseFile), 5);
    CReportViewerDlg viewer(&boxes);
    ASSERT_EQ(viewer.OpenReport(SourceDir() + "/reports/templates/Sample.rpt"), 1);
    // The table is bound after the template is open and before FormatPages reads the rows. The
    // five records checked below match the five rows just written.
    ASSERT_EQ(viewer.BindReportTable("Calls"), 1);
    viewer.Report()->FormatPages();
    EXPECT_EQ(viewer.Report()->MainView().Records().values.size(), 5u);
    EXPECT_TRUE(boxes.texts.empty());

    struct Case {
        const char* table;
    };
    // A name that is no plain identifier never reaches the database; a
    // missing table is refused by it. Either shows the renderer's text.
    for (const char* table : {"Calls; DROP TABLE Calls", "Calls Copy", "Missing"}) {
        SCOPED_TRACE(table);
        // Cleared for each name, so the count below belongs to this name and not to the ones tried
        // before.
        boxes.texts.clear();
        EXPECT_EQ(viewer.BindReportTable(table), 0);
        EXPECT_EQ(boxes.texts.size(), 1u);
    }
    // The refused names left the table as it was.
    sqlite3* db = nullptr;
    // Counted through SQLite directly, without the viewer, so the answer does not depend on the
    // code under test.
    ASSERT_EQ(sqlite3_open(GetDatabasePath(kReportDatabaseFile).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM Calls", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 5);
    // The statement has to be finalized before the close: sqlite3_close refuses with SQLITE_BUSY
    // while a prepared statement is still open.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(console_reports_Viewer, SetsParametersByName) {
    CReportViewerDlg viewer(&boxes);
    EXPECT_EQ(viewer.SetStringParameter("P_SMailbox", "100"), 0) << "nothing open";
    ASSERT_EQ(viewer.OpenReport(SourceDir() + "/reports/templates/Sample.rpt"), 1);
    EXPECT_EQ(viewer.SetStringParameter("P_SMailbox", "100"), 1);
    // The value was given as the text "100" and reads back as the number 100, so the string was
    // converted to the parameter's own type.
    EXPECT_EQ(viewer.Report()->GetParameterFields().Find("P_SMailbox")->CurrentValue().ToInteger(), 100);
    EXPECT_EQ(viewer.SetParameter("ShowChart", reng::Value(false)), 1);
    EXPECT_TRUE(boxes.texts.empty());
    // A name the template lacks: 0 without a message; a refused value: 0 with one.
    EXPECT_EQ(viewer.SetStringParameter("P_Nothing", "1"), 0);
    EXPECT_TRUE(boxes.texts.empty());
    // "many" cannot be turned into a number, so the parameter exists but refuses the value. That
    // is the case with a message, unlike the unknown name above.
    EXPECT_EQ(viewer.SetStringParameter("P_SMailbox", "many"), 0);
    ASSERT_EQ(boxes.texts.size(), 1u);
    // The box type is a set of flags that can hold more than the icon, so just the icon bits are
    // compared.
    EXPECT_EQ(boxes.types[0] & radurad::mb::kIconError, radurad::mb::kIconError);
}

TEST_F(console_reports_Viewer, OrdersByTheChosenFieldInTheFirstOrderingFieldOnly) {
    struct Case {
        int32_t kind;
        const char* first;
    };
    // Kind 3 has no field of its own here and ends at A.Name, the same as kind 0. For kind 1 the
    // report sorts by A.Own_First_No and then by A.Name.
    const Case cases[] = {{0, "A.Name"}, {1, "A.Own_First_No"}, {2, "A.COS_No"}, {3, "A.Name"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CReportViewerDlg viewer(&boxes);
        ASSERT_EQ(viewer.OpenReport(TestTemplate("order.rpt")), 1);
        viewer.SetOrderField(c.kind);
        // Ordering fields are counted from 1. Item 2 is checked for each kind to show that the
        // choice replaces the first field and leaves the second alone.
        reng::OrderingFields& order = viewer.Report()->GetOrderingFields();
        EXPECT_EQ(order.Item(1).FieldName(), c.first);
        EXPECT_EQ(order.Item(2).FieldName(), "A.Name");
    }
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(console_reports_Viewer, PrintsOnANamedPrinterOrReportsFailure) {
    CReportViewerDlg viewer(&boxes);
    EXPECT_EQ(viewer.PrintToPrinter("Any"), 0) << "nothing open";
    viewer.TakeReport(OpenViewerReport(30));
    // No such printer on this machine: 0 without a message.
    EXPECT_EQ(viewer.PrintToPrinter("No Such Printer 4711"), 0);
    EXPECT_TRUE(boxes.texts.empty());

    // Into a PDF file: the printer chosen, one collated copy of every page.
    const std::string pdf =
        (std::filesystem::temp_directory_path() / ("viewer_print_test_" + std::to_string(::getpid()) + ".pdf"))
            .string();
    std::vector<PrintRequest> asked;
    // Replaces the printing step, so no printer is needed. The routine keeps a copy of each
    // request and still renders through Qt, into a PDF file, so the page range and copies are used
    // for real.
    viewer.SetPrintOut([&](reng::Report& report, const PrintRequest& r) {
        asked.push_back(r);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return report.PrintOut(printer, r.copies, r.collate, r.firstPage, r.lastPage);
    });
    EXPECT_EQ(viewer.PrintToPrinter("Office"), 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].copies, 1);
    EXPECT_TRUE(asked[0].collate);
    // First and last page 0 ask for the whole report, the same convention QPrinter uses for a
    // range that is not set.
    EXPECT_EQ(asked[0].firstPage, 0);
    EXPECT_EQ(asked[0].lastPage, 0);
    // The chosen name is also stored on the report itself, not just passed along in the request.
    EXPECT_EQ(viewer.Report()->PrinterName(), "Office");
    // A PDF file begins with these five characters, so this shows that output was written and is
    // more than an empty file.
    EXPECT_EQ(ReadFile(pdf).substr(0, 5), "%PDF-");
    std::filesystem::remove(pdf);
}

// ---------------------------------------------------------------- the report view

TEST_F(console_reports_Viewer, ShowsThePagesAndMovesThroughThem) {
    auto viewer = Shown(60);
    CReportViewControl& view = viewer->View();
    int32_t last = 0;
    bool known = false;
    view.GetLastPageNumber(last, known);
    // The walk below needs more than three pages: two steps forward reach page 3, and the last
    // page has to be a different one for the jump to prove anything.
    ASSERT_GT(last, 3);
    EXPECT_TRUE(known);
    EXPECT_EQ(window.tabs, std::vector<std::string>{ViewerText("REPORTS", "IDPreviewTitle")});

    struct Step {
        int command;
        int page;
    };
    // Starting on page 1, the steps go to 2, 3, back to 2, to the last page, stay there on another
    // next, return to 1 and stay there on another previous. Both ends hold the page instead of
    // wrapping around.
    const Step steps[] = {{viewer_cmd::kNextPage, 2},    {viewer_cmd::kNextPage, 3},    {viewer_cmd::kPreviousPage, 2},
                          {viewer_cmd::kLastPage, last}, {viewer_cmd::kNextPage, last}, {viewer_cmd::kFirstPage, 1},
                          {viewer_cmd::kPreviousPage, 1}};
    for (const Step& s : steps) {
        EXPECT_TRUE(viewer->OnCommand(s.command));
        EXPECT_EQ(view.CurrentPageNumber(), s.page);
        // The view and the window's page box are checked together after each step, since the
        // viewer has to pass the view's new page on to the window.
        EXPECT_EQ(window.pageNumber, s.page);
        EXPECT_EQ(window.pageCount, PageCountText(last, true));
    }
    // The page edit: "12" arrives as "1" and "12"; beyond the end goes to the last page.
    viewer->OnPageEdited("1");
    viewer->OnPageEdited("3");
    EXPECT_EQ(view.CurrentPageNumber(), 3);
    viewer->OnPageEdited("999");
    EXPECT_EQ(view.CurrentPageNumber(), last);
    viewer->OnPageEdited("");
    EXPECT_EQ(view.CurrentPageNumber(), last) << "an emptied edit asks for no page";
}

TEST_F(console_reports_Viewer, CommandStatesFollowThePageAndTheViews) {
    auto viewer = Shown(60);
    // Asks the viewer afresh on each call, so the same lambda gives new answers after the page has
    // changed.
    auto enabled = [&](int id) { return viewer->UpdateCommand(id).enabled; };
    EXPECT_FALSE(enabled(viewer_cmd::kFirstPage));
    EXPECT_FALSE(enabled(viewer_cmd::kPreviousPage));
    EXPECT_TRUE(enabled(viewer_cmd::kNextPage));
    EXPECT_FALSE(enabled(viewer_cmd::kCloseView)) << "one view: nothing to close";
    EXPECT_FALSE(enabled(viewer_cmd::kStop));
    EXPECT_TRUE(enabled(viewer_cmd::kPrint));
    // An id that is no viewer command comes back as not handled, which is a different answer from
    // handled but disabled.
    EXPECT_FALSE(viewer->UpdateCommand(12345).handled);
    viewer->OnCommand(viewer_cmd::kLastPage);
    EXPECT_TRUE(enabled(viewer_cmd::kFirstPage));
    EXPECT_FALSE(enabled(viewer_cmd::kNextPage));
    EXPECT_FALSE(enabled(viewer_cmd::kLastPage));
}

TEST_F(console_reports_Viewer, CommandRulesAsATable) {
    struct Case {
        const char* name;
        ViewerStatus status;
        int command;
        bool enabled;
    };
    ViewerStatus busy;
    busy.busy = true;
    // Page 4 is the last page made so far, but more may follow. Next and last therefore stay
    // enabled, although current and last page are equal; with a known end they would be off.
    ViewerStatus unknownEnd;
    unknownEnd.currentPage = 4;
    unknownEnd.lastPage = 4;
    unknownEnd.lastPageKnown = false;
    // Sets just the number of views, so it also serves as the idle status in the last case, where
    // stop has to be disabled.
    ViewerStatus twoViews;
    twoViews.views = 2;
    const Case cases[] = {
        {"busy: stop only", busy, viewer_cmd::kStop, true},
        {"busy: no print", busy, viewer_cmd::kPrint, false},
        {"busy: no next", busy, viewer_cmd::kNextPage, false},
        {"busy: no zoom", busy, viewer_cmd::kZoomCombo, false},
        {"end not known: next", unknownEnd, viewer_cmd::kNextPage, true},
        {"end not known: last", unknownEnd, viewer_cmd::kLastPage, true},
        {"two views: close", twoViews, viewer_cmd::kCloseView, true},
        {"one view: no close", unknownEnd, viewer_cmd::kCloseView, false},
        {"busy: no close", busy, viewer_cmd::kCloseView, false},
        {"idle: no stop", twoViews, viewer_cmd::kStop, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rule depends on nothing but the command and the status passed in, so states that are
        // hard to reach with a live report can be checked without a viewer.
        EXPECT_EQ(ViewerCommandState(c.command, c.status).enabled, c.enabled);
    }
}

TEST_F(console_reports_Viewer, ZoomChoicesAndPageTexts) {
    const std::vector<ZoomChoice> choices = ZoomChoices();
    ASSERT_EQ(choices.size(), 10u);
    EXPECT_EQ(choices[0].text, ViewerText("REPORTS", "IDViewZoomPageWidth"));
    struct Case {
        int index;
        int16_t zoom;
    };
    // The values 1 and 2 of the first two choices are codes, not percentages; 1 belongs to the
    // page width. From index 2 on, the values checked are percentages, from 400 down to 25. Index
    // -1, no selection, falls back to the page width.
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{2, 400}, Case{7, 75}, Case{9, 25}, Case{-1, 1}}) {
        EXPECT_EQ(ZoomOfChoice(c.index), c.zoom) << c.index;
        // Index -1 is kept away from the list, because the cast to size_t would turn it into a
        // huge index.
        if (c.index >= 0) EXPECT_EQ(choices[static_cast<size_t>(c.index)].zoom, c.zoom);
    }
    struct Number {
        const char* text;
        int value;
    };
    // Digits are read from the start up to the first other character, so "7b" gives 7. Text
    // without leading digits gives 0, which the page edit treats as no page asked for.
    for (const Number& n : {Number{"12", 12}, Number{"", 0}, Number{"x3", 0}, Number{"7b", 7}}) {
        EXPECT_EQ(PageNumberFromText(n.text), n.value) << n.text;
    }
    // The word in front of the number is cut from a longer language text. With 3 pages made and
    // the end not yet known, a plus follows the number, as in "3+".
    const std::string word = text::GetSectionWordItem("REPORTS", "IDPageCursor", 2);
    EXPECT_EQ(PageCountText(12, true), " " + word + " 12");
    EXPECT_EQ(PageCountText(3, false), " " + word + " 3+");
}

TEST_F(console_reports_Viewer, SearchFindsTheTextAndGoesOnFromTheLastHit) {
    auto viewer = Shown(60, 1);
    CReportViewControl& view = viewer->View();
    viewer->OnFindText("Name 45");
    ASSERT_TRUE(view.CurrentHit());
    const int page45 = view.CurrentPageNumber();
    // The hit has to lie beyond page 1, otherwise the comparisons with later hits would say
    // nothing about where a search starts.
    EXPECT_GT(page45, 1);
    EXPECT_EQ(window.pageNumber, page45);
    // The next search starts after the last hit...
    viewer->OnFindText("Name 5");
    EXPECT_GE(view.CurrentPageNumber(), page45) << "Name 50 lies after Name 45";
    viewer->OnFindText("Name 59");
    const int page59 = view.CurrentPageNumber();
    // ...and starts again from the top when nothing follows.
    viewer->OnFindText("Name 1");
    EXPECT_EQ(view.CurrentPageNumber(), 1);
    // The search before had left page 1, so being on page 1 now means that the search really went
    // back to the top.
    EXPECT_LT(1, page59);
    // A text that is nowhere leaves the page alone.
    viewer->OnFindText("Nowhere at all");
    EXPECT_EQ(view.CurrentPageNumber(), 1);
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(console_reports_Viewer, DrillingOpensANamedViewTabAndClosingRemovesIt) {
    auto viewer = Shown(12);
    CReportViewControl& view = viewer->View();
    reng::View* main = view.PaintableView();
    ASSERT_NE(main, nullptr);
    // Click the first group header on page 1.
    std::optional<QPointF> groupAt;
    std::optional<QPointF> listAt;
    for (int page = 1; page <= main->PageCount(); ++page)
        for (const reng::RenderedItem& item : main->Page(page).items) {
            // Takes the first group header on page 1 and keeps it. The centre of its rectangle is
            // passed to OnPageClicked below, so clicks use the same coordinates as the rendered
            // items.
            if (page == 1 && item.objectName == "GroupName" && !groupAt) groupAt = item.rect.center();
        }
    // Stops the test here when no header was found, since reading an empty optional below would be
    // undefined.
    ASSERT_TRUE(groupAt);
    viewer->OnPageClicked(groupAt->x(), groupAt->y());
    // The click starts the new view's pages in the background. The tab and the view count are
    // checked after the queue has been worked and the view is idle.
    ASSERT_TRUE(RunUntil(queue, [&] { return !view.IsBusy(); }));
    EXPECT_EQ(view.ViewCount(), 2);
    ASSERT_EQ(window.tabs.size(), 2u);
    EXPECT_EQ(window.tabs[1], ViewerText("REPORTS", "IDReportGroup"));
    EXPECT_EQ(window.selected, 1);
    EXPECT_TRUE(viewer->UpdateCommand(viewer_cmd::kCloseView).enabled);

    // Back to the whole report, then into the sub-report shown on demand.
    viewer->OnSelchangeViewTab(0);
    // Tabs count from 0 and views from 1, so tab 0 shows view 1. The same shift holds at the end,
    // where tab 1 goes with view 2.
    EXPECT_EQ(view.ActiveViewNumber(), 1);
    viewer->OnCommand(viewer_cmd::kLastPage);
    // The link is looked for on the last page, the one the command above has just shown, because a
    // click applies to the current page. If several items have this name, the last one is used.
    for (const reng::RenderedItem& item : view.PaintableView()->Page(view.CurrentPageNumber()).items)
        if (item.objectName == "ListLink") listAt = item.rect.center();
    ASSERT_TRUE(listAt);
    viewer->OnPageClicked(listAt->x(), listAt->y());
    ASSERT_TRUE(RunUntil(queue, [&] { return !view.IsBusy(); }));
    ASSERT_EQ(window.tabs.size(), 3u);
    EXPECT_EQ(window.tabs[2], ViewerText("REPORTS", "IDDistribList"));
    EXPECT_EQ(window.selected, 2);
    std::string sub;
    EXPECT_EQ(view.GetViewName(sub), "DistributionList");

    // Close view: the newest view and its tab go, the tab before it is selected.
    viewer->OnCommand(viewer_cmd::kCloseView);
    EXPECT_EQ(view.ViewCount(), 2);
    EXPECT_EQ(window.tabs.size(), 2u);
    EXPECT_EQ(window.selected, 1);
    EXPECT_EQ(view.ActiveViewNumber(), 2);
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(console_reports_Viewer, TheGroupTreeFlagBelongsToEachView) {
    auto viewer = Shown(12);
    EXPECT_FALSE(viewer->UpdateCommand(viewer_cmd::kGroupTree).checked) << "starts hidden";
    viewer->OnCommand(viewer_cmd::kGroupTree);
    EXPECT_TRUE(window.groupTree);
    EXPECT_TRUE(viewer->UpdateCommand(viewer_cmd::kGroupTree).checked);
    EXPECT_FALSE(viewer->View().GroupTree().empty());
    // A new view starts as the first one is now.
    CGroupTreeFlags flags;
    flags.OnInsert(0);
    flags.Set(0, true);
    flags.OnInsert(1);
    EXPECT_TRUE(flags.Get(1));
    flags.Set(0, false);
    flags.OnInsert(2);
    EXPECT_FALSE(flags.Get(2));
    flags.OnDelete(1);
    EXPECT_EQ(flags.Count(), 2);
    EXPECT_FALSE(flags.Get(5));
}

// ---------------------------------------------------------------- view tab titles

class FakeTabHost : public ViewTabHost {
public:
    int TabCount() const override { return static_cast<int>(tabs.size()); }
    void InsertTab(int index, const std::string& title) override { tabs.insert(tabs.begin() + index, title); }
    // Takes any index, even one without a tab, unlike FakeWindow. The table below can therefore
    // see which tab was asked for when none was added.
    void SelectTab(int index) override { selected = index; }
    int ViewCount() const override { return views; }
    std::string ViewName() const override { return name; }
    // Begins with one tab and one view, the state of a report just opened. A test announces a new
    // view by raising the view count above the number of tabs.
    std::vector<std::string> tabs{"Preview"};
    int selected = 0;
    int views = 1;
    std::string name;
};

TEST(console_reports_ViewTabs, NamesTheNewViewsTab) {
    struct Case {
        const char* name;
        std::optional<DrillKind> drill;
        std::string subReport;  // of the drill, or the view's name without one
        std::string title;      // empty: no tab
        int selected;
    };
    const std::string trf = ViewerText("REPORTS.CustomServiceReport", "IDCstmTrfMn");
    std::string doubled;
    // Doubles each ampersand, so "A&B" becomes "A&&B". In a tab title a single one marks a
    // shortcut letter, and two show as one plain character.
    for (char c : trf) doubled += c == '&' ? std::string("&&") : std::string(1, c);
    const Case cases[] = {
        {"sub-report drill, exact name", DrillKind::SubReport, "NotificationSchedule",
         ViewerText("REPORTS", "IDNotifSchedule"), 1},
        {"blank name only by contained text", DrillKind::SubReport, "Notification Schedule", "", 1},
        {"contained text without a drill", std::nullopt, "The Notification Schedule list",
         ViewerText("REPORTS", "IDNotifSchedule"), 1},
        {"exact name without a drill is no contained text", std::nullopt, "NotificationSchedule", "", 1},
        {"ampersands doubled after a drill", DrillKind::SubReport, "MenuTransfControl", doubled, 1},
        {"kept without a drill", std::nullopt, "MenuTransfControl", trf, 1},
        {"message status", DrillKind::SubReport, "SavedMessages", ViewerText("REPORTS.MessageStatusReport", "IDSaved"),
         1},
        {"group", DrillKind::Group, "", ViewerText("REPORTS", "IDReportGroup"), 1},
        {"graph", DrillKind::Graph, "", "Graph", 1},
        {"detail", DrillKind::Detail, "", "Detail", 1},
        {"the whole report adds nothing", std::nullopt, "Preview", "", 0},
        {"empty name adds nothing", std::nullopt, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTabHost host;
        CViewTabs tabs(host);
        // Two views against one tab is how the tabs recognise that a view was added and needs a
        // title.
        host.views = 2;
        // With a drill the name arrives through OnDrill and the host's view name stays empty.
        // Without one the host's view name is the sole source, so the two ways of finding a title
        // are checked apart.
        if (c.drill) {
            tabs.OnDrill(*c.drill, c.subReport);
        } else {
            host.name = c.subReport;
        }
        tabs.OnViewChanged();
        if (c.title.empty()) {
            EXPECT_EQ(host.tabs.size(), 1u);
        } else {
            ASSERT_EQ(host.tabs.size(), 2u);
            EXPECT_EQ(host.tabs[1], c.title);
        }
        // A name without a known title adds no tab, yet the last view's tab, 1, is still asked
        // for. For "Preview" and an empty name the selection stays at 0.
        EXPECT_EQ(host.selected, c.selected);
        if (c.drill) EXPECT_FALSE(tabs.Pending(*c.drill)) << "the view change used the drill";
    }
}

TEST(console_reports_ViewTabs, AViewChangeWithoutANewViewSelectsTheLastViewsTab) {
    FakeTabHost host;
    // Three tabs for two views means that no view is new. The pending graph drill then adds no
    // tab, and the selection goes to the number of views less one, which is 1.
    host.tabs = {"Preview", "Group", "Detail"};
    host.views = 2;
    CViewTabs tabs(host);
    tabs.OnDrill(DrillKind::Graph);
    tabs.OnViewChanged();
    EXPECT_EQ(host.selected, 1);
    EXPECT_EQ(host.tabs.size(), 3u);
    // A drill that no view change followed still decides the next one.
    tabs.OnDrill(DrillKind::Detail);
    // Four views now outnumber the three tabs, so this view change is taken as a new view and gets
    // its tab.
    host.views = 4;
    tabs.OnViewChanged();
    EXPECT_EQ(host.tabs.back(), "Detail");
}

// ---------------------------------------------------------------- page-generation progress

// A data source that holds the formatting until the test lets it go.
class GatedSource : public reng::TableDataSource {
public:
    // Copies the given source into its own base, so it delivers the same rows and differs just in
    // when the first one can be reached.
    GatedSource(std::shared_ptr<reng::TableDataSource> rows) : TableDataSource(*rows) {}
    // Runs on the thread that formats the pages. It reports that it has arrived and then waits;
    // the wait releases the lock, so that Open and WaitEntered can take it. The gate stays open
    // once opened, so later passes go straight through, as does a first pass that comes after
    // Open.
    bool MoveToFirstRow() override {
        std::unique_lock lock(m_lock);
        m_entered = true;
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return m_open; });
        return TableDataSource::MoveToFirstRow();
    }
    void Open() {
        std::lock_guard lock(m_lock);
        m_open = true;
        // Both waits share one condition variable, so all waiters are woken and each checks its
        // own flag again.
        m_cv.notify_all();
    }
    // Returns at once if the formatting has already arrived, so it does not matter which thread
    // gets there first.
    void WaitEntered() {
        std::unique_lock lock(m_lock);
        m_cv.wait(lock, [&] { return m_entered; });
    }

private:
    // Guards both flags, which the test thread and the formatting thread read and write.
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_open = false;
    bool m_entered = false;
};

TEST_F(console_reports_Viewer, ProgressShowsOnlyWhilePagesTakeLongerThanTheDelay) {
    // Quick pages: the delayed check finds the view idle.
    {
        // The viewer lives in a block of its own, so it is gone before the next one is set up on
        // the same window.
        auto viewer = Shown(10);
        EXPECT_TRUE(window.timers.count(CReportViewerDlg::kTimerAskStart));
        viewer->OnTimer(CReportViewerDlg::kTimerAskStart);
        EXPECT_EQ(window.progressShown, 0);
        // The start check is made once: its timer is stopped when it fires, even if there was
        // nothing to show.
        EXPECT_FALSE(window.timers.count(CReportViewerDlg::kTimerAskStart));
    }
    // Slow pages: shown once, however often it is asked, and closed at the end.
    auto source = std::make_shared<GatedSource>(ViewerRows(10));
    std::shared_ptr<reng::Report> report = OpenViewerReport(10);
    report->GetDatabase().SetDataSource(source);
    CReportViewerDlg viewer(&boxes, queue.Poster());
    viewer.TakeReport(report);
    viewer.SetupViewer(window);
    // Waits until the formatting is held at the gate. From here to Open the view is certainly
    // busy, so the checks between do not depend on timing.
    source->WaitEntered();
    EXPECT_TRUE(viewer.UpdateCommand(viewer_cmd::kStop).enabled);
    EXPECT_FALSE(viewer.UpdateCommand(viewer_cmd::kNextPage).enabled);
    viewer.OnTimer(CReportViewerDlg::kTimerAskStart);
    EXPECT_EQ(window.progressShown, 1);
    EXPECT_EQ(window.progressText, ViewerText("REPORTS", "IDGenerationProgressPages"));
    viewer.StartGenerationProgress();
    viewer.OnTimer(CReportViewerDlg::kTimerAskStart);
    EXPECT_EQ(window.progressShown, 1);
    // This timer closes the progress once the view is idle, and firing it early must leave the
    // progress open.
    viewer.OnTimer(CReportViewerDlg::kTimerWatchEnd);
    EXPECT_EQ(window.progressClosed, 0) << "still busy";
    // A search while busy is dropped.
    viewer.OnFindText("Name 3");
    // The gate has to open before the wait below, since the pages cannot be finished while the
    // source is held.
    source->Open();
    ASSERT_TRUE(RunUntil(queue, [&] { return !viewer.View().IsBusy(); }));
    // No hit afterwards shows that the search was dropped, not put off until the pages were ready.
    EXPECT_FALSE(viewer.View().CurrentHit());
    viewer.OnTimer(CReportViewerDlg::kTimerWatchEnd);
    EXPECT_EQ(window.progressClosed, 1);
    EXPECT_FALSE(viewer.ProgressShown());
    // Stopping a progress that is already closed does nothing, so the count stays at 1.
    viewer.StopGenerationProgress();
    EXPECT_EQ(window.progressClosed, 1);
}

TEST_F(console_reports_Viewer, ClosingTheWindowEndsAShownProgress) {
    auto viewer = Shown(10);
    // Shows the progress at once, although the view is already idle here; the check for a busy
    // view belongs to the delayed timer.
    viewer->StartGenerationProgress();
    EXPECT_TRUE(viewer->ProgressShown());
    viewer->OnDestroy();
    EXPECT_EQ(window.progressClosed, 1);
    EXPECT_FALSE(viewer->ProgressShown());
}

// ---------------------------------------------------------------- print and search commands

TEST_F(console_reports_Viewer, PrintCommandPassesTheDialogsChoicesToTheRenderer) {
    auto viewer = Shown(60);
    std::vector<PrintRequest> printed;
    bool printResult = true;
    viewer->SetPrintOut([&](reng::Report& report, const PrintRequest& r) {
        printed.push_back(r);
        // The printer name has to be on the report before the routine runs, so it is checked
        // inside the routine and not after it.
        EXPECT_EQ(report.PrinterName(), r.printerName);
        // Captured by reference, so the test can make later print jobs fail by changing the
        // variable alone.
        return printResult;
    });
    struct Case {
        const char* name;
        int radio;
        int first, last, copies;
        bool collate;
        int askedFirst, askedLast;
    };
    const Case cases[] = {
        {"pages 3 to 7, two collated copies", print_ctl::kPages, 3, 7, 2, true, 3, 7},
        {"all pages whatever the fields say", print_ctl::kAll, 3, 7, 1, false, 0, 0},
    };
    // One known printer makes the result independent of the machine: OnOpen then has just "Office"
    // to choose.
    SetPrinterListSource([] { return std::vector<std::string>{"Office"}; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printed.clear();
        // Plays the user in the dialog. OnOk returns an error text or nothing, and nothing means
        // accepted, hence the negation. With the same fields 3 and 7, the pages choice asks for 3
        // to 7 and the choice of all asks for 0 to 0.
        window.printDialog = [&](CReportPrintLogic& dialog) {
            dialog.OnOpen();
            return !dialog.OnOk(c.first, c.last, c.copies, c.collate, c.radio).has_value();
        };
        viewer->OnCommand(viewer_cmd::kPrint);
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_EQ(printed[0].printerName, "Office");
        EXPECT_TRUE(printed[0].pdfFile.empty());
        EXPECT_EQ(printed[0].copies, c.copies);
        EXPECT_EQ(printed[0].collate, c.collate);
        EXPECT_EQ(printed[0].firstPage, c.askedFirst);
        EXPECT_EQ(printed[0].lastPage, c.askedLast);
    }
    EXPECT_TRUE(boxes.texts.empty());
    // Cancel prints nothing; a printer's failure is the report error, a PDF
    // file not written is named.
    printed.clear();
    window.printDialog = [](CReportPrintLogic&) { return false; };
    viewer->OnCommand(viewer_cmd::kPrint);
    EXPECT_TRUE(printed.empty());
    printResult = false;
    window.printDialog = [](CReportPrintLogic& d) {
        d.OnOpen();
        return !d.OnOk(1, 1, 1, false, print_ctl::kAll);
    };
    viewer->OnCommand(viewer_cmd::kPrint);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], text::GetSectionText("REPORTS.Errors", "IDErrorAnonymous"));
    window.printDialog = [](CReportPrintLogic& d) {
        d.OnOpen();
        // The PDF entry replaces the printer chosen by OnOpen. The routine still reports failure,
        // but this time the message carries the file name instead of the general error text.
        d.ChoosePrinter(d.PdfEntry());
        d.pdfFile = "/nonexistent/folder/r.pdf";
        return !d.OnOk(1, 1, 1, false, print_ctl::kAll);
    };
    viewer->OnCommand(viewer_cmd::kPrint);
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(printed.back().pdfFile, "/nonexistent/folder/r.pdf");
    EXPECT_EQ(boxes.texts[1],
              text::FormatSectionText("REPORTS.Print", "IDPrintPdfFailed", {"/nonexistent/folder/r.pdf"}));
    // The printer list is set for the whole program and not for one viewer, so it is cleared for
    // the tests that follow.
    SetPrinterListSource({});
}

TEST_F(console_reports_Viewer, ExportCommandRunsTheProgramsExportRoutine) {
    auto viewer = Shown(10);
    viewer->SetReportFileName("port_usage3.rpt");
    // The command counts as handled even when no export routine is set.
    EXPECT_TRUE(viewer->OnCommand(viewer_cmd::kExport)) << "without a routine nothing happens";
    std::vector<std::string> exported;
    SetReportExportRoutine([&](reng::Report& report, const std::string& file) {
        exported.push_back(report.Name() + " " + file);
        // The first export succeeds and the second throws. The exception has to be caught inside
        // OnCommand, otherwise it would end the test instead of showing a message box.
        if (exported.size() == 2) throw reng::EngineError("disk full");
    });
    viewer->OnCommand(viewer_cmd::kExport);
    EXPECT_EQ(exported, std::vector<std::string>{"Viewer port_usage3.rpt"});
    EXPECT_TRUE(boxes.texts.empty());
    // A failure of the routine shows the report error text.
    viewer->OnCommand(viewer_cmd::kExport);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], ViewerText("REPORTS.Errors", "IDErrorAnonymous"));
    // The routine refers to a local list of this test, so it must be removed before that list goes
    // out of scope.
    SetReportExportRoutine({});
}

TEST(console_reports_PrintDialog, OkChecksTheRangeWhicheverChoiceIsMade) {
    struct Case {
        const char* name;
        int first, last, radio;
        bool accepted;
        int range;
    };
    const Case cases[] = {
        {"defaults", 1, 1, print_ctl::kAll, true, print_ctl::kAll},
        {"pages 3 to 2", 3, 2, print_ctl::kPages, false, 0},
        {"all with 3 to 2 in the fields", 3, 2, print_ctl::kAll, false, 0},
        {"pages 2 to 5", 2, 5, print_ctl::kPages, true, print_ctl::kPages},
        {"no choice", 1, 1, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CReportPrintLogic logic;
        // The dialog is not opened first and the number of copies is 0 in each case, so the page
        // range alone decides. First page 3 with last page 2 is refused even for all pages, where
        // the fields would not be used.
        const std::optional<std::string> error = logic.OnOk(c.first, c.last, 0, true, c.radio);
        EXPECT_EQ(!error.has_value(), c.accepted);
        if (error) EXPECT_EQ(*error, "Invalid Page Range");
        // A refused OK leaves the choice at 0. The last case also ends at 0, but there because no
        // choice was made and OK was still accepted.
        EXPECT_EQ(logic.rangeChoice, c.range);
    }
}

TEST(console_reports_PrintDialog, ChoosesTheDefaultPrinterElseTheFirstElseAPdfFile) {
    // These tests have no fixture to start the language, and the dialog's texts are compared
    // below.
    ASSERT_TRUE(testsupport::StartLanguage());
    struct Case {
        const char* name;
        std::vector<std::string> printers;
        std::string defaultPrinter;
        std::string chosen;  // empty: the PDF file
    };
    const Case cases[] = {
        {"the default printer", {"Draft", "Office Laser"}, "Office Laser", "Office Laser"},
        {"no default: the first", {"Draft", "Office Laser"}, "", "Draft"},
        {"a default the system does not list", {"Draft"}, "Gone", "Draft"},
        {"no printer: the PDF file", {}, "Office Laser", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sources are read when OnOpen runs, so they are set before it. They replace the
        // system's printers, which would differ from one machine to the next.
        SetDefaultPrinterSource([&] { return c.defaultPrinter; });
        SetPrinterListSource([&] { return c.printers; });
        CReportPrintLogic logic;
        logic.OnOpen();
        EXPECT_EQ(logic.printerName, c.chosen);
        EXPECT_EQ(logic.ToPdf(), c.chosen.empty());
        // The PDF file is one entry more than the printers: two printers give three entries, no
        // printer gives one.
        EXPECT_EQ(logic.PrinterEntries().size(), c.printers.size() + 1);
        // A note appears just when the system has no printer at all; a default printer that is not
        // listed does not bring one up.
        EXPECT_EQ(logic.Note().empty(), !c.printers.empty());
        EXPECT_EQ(logic.copies, 1);
        EXPECT_FALSE(logic.collate);
        // The PDF file needs a name before OK may print.
        logic.ChoosePrinter(logic.PdfEntry());
        // The file name is still empty here, so OnOk returns the text that asks for one. Setting
        // any name below is enough for it to accept.
        EXPECT_EQ(logic.OnOk(1, 1, 1, false, print_ctl::kAll), ViewerText("REPORTS.Print", "IDPrintNeedPdfFile"));
        logic.pdfFile = "/tmp/r.pdf";
        EXPECT_EQ(logic.OnOk(1, 1, 1, false, print_ctl::kAll), std::nullopt);
    }
    // The sources refer to the cases of this test, so they have to be cleared before the test
    // returns.
    SetDefaultPrinterSource({});
    SetPrinterListSource({});
}

// ---------------------------------------------------------------- window placement

TEST(console_reports_Placement, TheStoredPlacementIsCentredOnTheOwner) {
    WindowPlacement stored;
    stored.showCmd = WindowPlacement::kShowMinimize;
    stored.normal = {10, 20, 411, 321};  // 401 x 301
    const PlacementRect owner{0, 0, 1000, 800};
    struct Case {
        const char* name;
        std::optional<std::vector<uint8_t>> bytes;
        std::optional<PlacementRect> owner;
        bool maximize;
    };
    // One byte less than an encoded placement gives a value of the wrong size, which must be
    // treated like nothing stored instead of being decoded in part.
    std::vector<uint8_t> shortValue = stored.Encode();
    shortValue.pop_back();
    const Case cases[] = {
        {"nothing stored", std::nullopt, owner, true},
        {"a value of another size", shortValue, owner, true},
        {"no owner", stored.Encode(), std::nullopt, true},
        {"stored and owned", stored.Encode(), owner, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlacementToApply apply = PlacementOnOpen(c.bytes, c.owner);
        EXPECT_EQ(apply.maximize, c.maximize);
        // When the window is to be maximized there is no placement to compare, so the size and
        // position checks are left out.
        if (c.maximize) continue;
        EXPECT_EQ(apply.placement.showCmd, WindowPlacement::kShowNormal) << "minimised comes back normal";
        EXPECT_EQ(apply.placement.normal.Width(), 401);
        EXPECT_EQ(apply.placement.normal.Height(), 301);
        // The owner's centre is 500, 400. Half of 401 and of 301 is rounded down to 200 and 150,
        // so the window lands at 300, 250. The odd sizes pin down this rounding, and the stored
        // position 10, 20 plays no part.
        EXPECT_EQ(apply.placement.normal.left, 500 - 200);
        EXPECT_EQ(apply.placement.normal.top, 400 - 150);
    }
    // Just the minimised state is changed on opening; a window closed maximised comes back
    // maximised.
    stored.showCmd = WindowPlacement::kShowMaximized;
    EXPECT_EQ(PlacementOnOpen(stored.Encode(), owner).placement.showCmd, WindowPlacement::kShowMaximized);
}

TEST(console_reports_Placement, RoundTripsThroughTheRegistry) {
    WindowPlacement p;
    p.showCmd = WindowPlacement::kShowMaximized;
    // The left edge is negative, as on a screen to the left of the main one, so the sign has to
    // survive being stored as bytes.
    p.normal = {-5, 7, 640, 480};
    ASSERT_TRUE(SaveViewerPlacement(p));
    const std::optional<std::vector<uint8_t>> back = LoadViewerPlacement();
    ASSERT_TRUE(back);
    // The size is checked before decoding, because PlacementOnOpen ignores a stored value of any
    // other size.
    ASSERT_EQ(back->size(), WindowPlacement::kSize);
    const std::optional<WindowPlacement> decoded = WindowPlacement::Decode(*back);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->normal, p.normal);
    EXPECT_EQ(decoded->showCmd, p.showCmd);
}

}  // namespace

namespace {

TEST(console_reports_ExportProgress, TitlesAndLabelsOfTheExportProgress) {
    ASSERT_TRUE(testsupport::StartLanguage());
    const std::string title = ViewerText("REPORTS.ExportProgress", "IDProgressTitle");
    struct Case {
        const char* name;
        std::string shown;
        std::optional<std::string> replaced;
    };
    // The renderer's title is also recognised inside a longer one. An empty result means that the
    // window is left alone, which holds for the translated title too, so a title already replaced
    // is not set again. "Export" alone is too short to match.
    const Case cases[] = {
        {"the renderer's title", "Exporting Records", title},
        {"a title that holds it", "Sample - Exporting Records...", title},
        {"the translated title itself", title, std::nullopt},
        {"another window", "Export", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ExportProgressTitleFor(c.shown), c.replaced) << c.name;
    const std::map<std::string, std::string> labels = ExportProgressTexts();
    // The labels are keyed by the renderer's own words. A key that is not there makes at() throw,
    // which fails the test and adds no empty entry.
    EXPECT_EQ(labels.size(), 5u);
    EXPECT_EQ(labels.at("Total"), ViewerText("REPORTS", "IDTotal3"));
    EXPECT_EQ(labels.at("Records"), ViewerText("REPORTS.ExportProgress", "IDProgressRecords"));
}

}  // namespace
