// The report preview, print and search windows offscreen: pages and
// navigation, zoom, search, drill-down tabs, the busy state, printing into
// a PDF file, and the print dialog's rules on its controls. Screenshots
// land in the build's screenshots/reports_viewer folder for review.
#include "console/reports/qt/preview_dialog.h"
#include "console/reports/qt/print_dialog.h"
#include "console/reports/qt/search_dialog.h"
#include "console/reports/qt/viewer_page_view.h"
#include "console/reports/viewer/window_placement.h"
#include "console/document/paths.h"
#include "console/document/progress_dialogs.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "tests/console/reports/viewer_fixture.h"
#include "tests/support/qt_menus.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace reports;
using namespace viewertest;

namespace {

// Expected labels are looked up like those of the window, so the tests do not repeat their
// wording.
std::string PreviewText(const char* section, const char* key) {
    return text::GetSectionText(section, key);
}

// An existing folder is fine for mkpath, and a picture of the same name is replaced. The result of
// save is not looked at, so a missing screenshot fails no test.
void Grab(QWidget* widget, const std::string& name) {
    QDir().mkpath(SCREENSHOT_DIR);
    widget->grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/" + name + ".png"));
}

// The condition is tested before the clock, so one that already holds returns at once. A timeout
// only returns false; the caller decides whether that is a failure.
bool WaitFor(const std::function<bool()>& cond, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!cond()) {
        if (timer.elapsed() > ms) return false;
        // The windows under test work through the event loop of this thread, so events have to be
        // run while waiting. Without that, a condition that depends on a timer or a queued signal
        // would never come true.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    return true;
}

// Ink on the painted page: pixels clearly darker than paper.
int DarkPixels(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    int dark = 0;
    // The grey value runs from 0 for black to 255 for white, so the light edges of smoothed
    // letters are not counted.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 80) ++dark;
    return dark;
}

class console_reports_Preview : public ::testing::Test {
protected:
    // The application object has to exist before any widget is made. The default printer is
    // answered with an empty name, so that the tests do not depend on the one set up on the
    // machine.
    void SetUp() override {
        testsupport::App();
        ASSERT_TRUE(testsupport::StartLanguage());
        SetDefaultPrinterSource([] { return std::string(); });
    }
    // Both sources are shared by the whole process. The printer list is reset as well because one
    // of the tests replaces it.
    void TearDown() override {
        SetDefaultPrinterSource({});
        SetPrinterListSource({});
    }

    // Waits until the pages are made and then refreshes the commands, so a test can check them
    // straight away. A timeout is recorded with EXPECT, because ASSERT cannot be used in a
    // function that returns a value.
    std::unique_ptr<CReportPreviewDlg> Open(int rows, int groups = 1) {
        auto preview =
            std::make_unique<CReportPreviewDlg>("Viewer test", OpenViewerReport(rows, groups), nullptr, &boxes);
        preview->show();
        EXPECT_TRUE(WaitFor([&] { return !preview->Viewer().View().IsBusy(); }));
        preview->RefreshCommands();
        return preview;
    }
    // Collects the message texts instead of a user having to answer boxes. The previews keep its
    // address, and as a member of the fixture it outlives the previews local to a test.
    RecordingBoxes boxes;
};

TEST_F(console_reports_Preview, ShowsPagesAndMovesThroughThem) {
    auto preview = Open(60);
    CReportViewControl& view = preview->Viewer().View();
    int32_t last = 0;
    bool known = false;
    view.GetLastPageNumber(last, known);
    // At least three pages are needed, so that page 2 is neither the first nor the last one.
    ASSERT_GT(last, 2);
    EXPECT_EQ(preview->windowTitle(), "Viewer test");
    EXPECT_EQ(preview->PageEdit()->text(), "1");
    // The label is compared with the text for a final page count, which holds because Open has
    // waited for the formatting to end.
    EXPECT_EQ(preview->PageLabel()->text().toStdString(), PageCountText(last, true));
    EXPECT_EQ(preview->ViewTabs()->count(), 1);
    EXPECT_EQ(preview->ViewTabs()->tabText(0).toStdString(), PreviewText("REPORTS", "IDPreviewTitle"));
    EXPECT_FALSE(preview->Action(viewer_cmd::kPreviousPage)->isEnabled());
    EXPECT_TRUE(preview->Action(viewer_cmd::kNextPage)->isEnabled());
    EXPECT_FALSE(preview->Action(viewer_cmd::kCloseView)->isEnabled()) << "the report's own view stays";
    EXPECT_GT(DarkPixels(preview->PageView()->viewport()), 50) << "the page shows its texts";
    Grab(preview.get(), "preview_page1");

    preview->Action(viewer_cmd::kNextPage)->trigger();
    EXPECT_EQ(view.CurrentPageNumber(), 2);
    EXPECT_EQ(preview->PageEdit()->text(), "2");
    EXPECT_TRUE(preview->Action(viewer_cmd::kPreviousPage)->isEnabled());
    preview->Action(viewer_cmd::kLastPage)->trigger();
    EXPECT_EQ(view.CurrentPageNumber(), last);
    EXPECT_FALSE(preview->Action(viewer_cmd::kNextPage)->isEnabled());
    // Typing into the page edit goes to that page.
    preview->PageEdit()->selectAll();
    // The digit replaces the selected number of the last page, and the view moves without Enter
    // being pressed.
    QTest::keyClicks(preview->PageEdit(), "2");
    EXPECT_EQ(view.CurrentPageNumber(), 2);

    // Whole page: the page fits the view; 200 %: it needs scrolling.
    ASSERT_TRUE(testsupport::ChooseComboItem(preview->ZoomBox(), 1));
    // The zoom level is not always a percentage: the whole-page entry reports 2, while the 200 %
    // entry reports 200.
    EXPECT_EQ(view.ZoomLevel(), 2);
    QScrollBar* vertical = preview->PageView()->verticalScrollBar();
    // A scroll bar whose maximum is 0 has nothing to scroll, so the page fits the height of the
    // view.
    EXPECT_EQ(vertical->maximum(), 0);
    Grab(preview.get(), "preview_whole_page");
    ASSERT_TRUE(testsupport::ChooseComboItem(preview->ZoomBox(), 4));
    EXPECT_EQ(view.ZoomLevel(), 200);
    EXPECT_GT(vertical->maximum(), 0);
    EXPECT_TRUE(boxes.texts.empty());
}

// A right click on the widget: the press, the context-menu event the window
// system sends with it, the release. Any menu that opens is recorded and
// closed again, so that a fault shows as a failure rather than a hang.
std::vector<std::string> PreviewRightClickMenus(QWidget* widget, const QPoint& at) {
    std::vector<std::string> menus;
    auto takeMenus = [&] {
        // An open menu is a window of its own, so it is looked for among the top-level widgets and
        // not among the children of the clicked one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) {
                // A menu without entries is recorded as an empty string, so it still counts as a
                // menu that opened.
                menus.push_back(menu->actions().isEmpty() ? "" : menu->actions().front()->text().toStdString());
                menu->close();
            }
    };
    // A menu run modally is taken from inside its own loop.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, takeMenus);
    watch.start(10);
    QTest::mousePress(widget, Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    // sendEvent delivers at once. A modal menu would open inside this call, and the call could
    // return only after the timer has closed that menu.
    QApplication::sendEvent(widget, &event);
    QTest::mouseRelease(widget, Qt::RightButton, {}, at);
    // A menu that does not block is still open at this point, possibly before the timer has fired,
    // so one more pass collects it.
    takeMenus();
    return menus;
}

TEST_F(console_reports_Preview, EnterKeepsItOpenEscapeClosesAndThePlacementIsKept) {
    auto preview = Open(10);
    // Right clicks have no effect anywhere in the window, the page edit's
    // own edit menu included.
    QLineEdit* page = preview->PageEdit();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(PreviewRightClickMenus(page, QPoint(5, page->height() / 2)), std::vector<std::string>{});
    EXPECT_EQ(page->text(), "1");
    // The widget around the page edit is tried as well, near its corner and so away from the edit.
    QWidget* bar = page->parentWidget();
    EXPECT_EQ(PreviewRightClickMenus(bar, QPoint(2, 2)), std::vector<std::string>{});
    EXPECT_TRUE(preview->isVisible());
    // Return normally presses the default button of a QDialog, which could close the preview; here
    // it must have no such effect.
    QTest::keyClick(preview.get(), Qt::Key_Return);
    EXPECT_TRUE(preview->isVisible());
    // Escape takes the reject path of the dialog, hence the Rejected result below.
    QTest::keyClick(preview.get(), Qt::Key_Escape);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(preview->result(), QDialog::Rejected);
    // Closing stores the placement as raw bytes of a fixed size. Only its presence and size are
    // checked, since the coordinates depend on the screen.
    const std::optional<std::vector<uint8_t>> stored = LoadViewerPlacement();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), WindowPlacement::kSize);
}

TEST_F(console_reports_Preview, SearchDialogFindsTheTextAndStaysOneWindow) {
    auto preview = Open(60);
    preview->Action(viewer_cmd::kSearch)->trigger();
    CReportSearchDlg* search = CReportSearchDlg::Instance();
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->isVisible());
    EXPECT_FALSE(search->isModal());
    // With 60 rows this name lies beyond the first page, so a hit has to move the view as well.
    QTest::keyClicks(search->FindEdit(), "Name 45");
    // Enter in the edit is "Find Next".
    QTest::keyClick(search->FindEdit(), Qt::Key_Return);
    CReportViewControl& view = preview->Viewer().View();
    ASSERT_TRUE(view.CurrentHit());
    EXPECT_GT(view.CurrentPageNumber(), 1);
    // The page edit follows a page change caused by the search, not only one made with the
    // navigation commands.
    EXPECT_EQ(preview->PageEdit()->text().toInt(), view.CurrentPageNumber());
    EXPECT_TRUE(search->isVisible()) << "the dialog stays open";
    Grab(preview.get(), "preview_search_hit");
    Grab(search, "search_dialog");

    // Cancel hides it; the next search command shows the same window and text.
    search->reject();
    EXPECT_FALSE(search->isVisible());
    preview->Action(viewer_cmd::kSearch)->trigger();
    // The same address shows that the window was hidden and not destroyed, which is why the typed
    // text is still there.
    EXPECT_EQ(CReportSearchDlg::Instance(), search);
    EXPECT_TRUE(search->isVisible());
    EXPECT_EQ(search->FindEdit()->text(), "Name 45");
    // The dialog goes with its viewer; the next viewer gets a fresh one.
    preview->reject();
    // The dialog is destroyed together with the preview, so neither search nor view may be used
    // after this line. Only Instance tells what exists now.
    preview.reset();
    EXPECT_EQ(CReportSearchDlg::Instance(), nullptr);
    auto next = Open(10);
    next->Action(viewer_cmd::kSearch)->trigger();
    ASSERT_NE(CReportSearchDlg::Instance(), nullptr);
    EXPECT_TRUE(CReportSearchDlg::Instance()->FindEdit()->text().isEmpty());
}

TEST_F(console_reports_Preview, ClickingAGroupOpensItsViewInANewTab) {
    auto preview = Open(12, 3);
    CReportViewControl& view = preview->Viewer().View();
    std::optional<QPointF> groupAt;
    // The first group name on page 1 is taken, and its centre is a position on the page, not on
    // the screen.
    for (const reng::RenderedItem& item : view.PaintableView()->Page(1).items)
        if (item.objectName == "GroupName" && !groupAt) groupAt = item.rect.center();
    ASSERT_TRUE(groupAt);
    // The click goes to the viewport, since that is the widget showing the page, and the page
    // position is first converted into its coordinates.
    QTest::mouseClick(preview->PageView()->viewport(), Qt::LeftButton, {},
                      preview->PageView()->ViewportPosOf(*groupAt));
    // The drilled view is formatted after the click has returned. Both conditions are needed,
    // because a view can be counted while its pages are still being made.
    ASSERT_TRUE(WaitFor([&] { return view.ViewCount() == 2 && !view.IsBusy(); }));
    preview->RefreshCommands();
    ASSERT_EQ(preview->ViewTabs()->count(), 2);
    EXPECT_EQ(preview->ViewTabs()->tabText(1).toStdString(), PreviewText("REPORTS", "IDReportGroup"));
    EXPECT_EQ(preview->ViewTabs()->currentIndex(), 1);
    EXPECT_TRUE(preview->Action(viewer_cmd::kCloseView)->isEnabled());
    // The group tree of the drilled view.
    EXPECT_TRUE(testsupport::ClickToolBarItem(preview.get(), preview->Action(viewer_cmd::kGroupTree)));
    // Showing the tree applies to the view on display only; the first view is checked further down
    // and still has it hidden.
    EXPECT_TRUE(preview->GroupTreeWidget()->isVisible());
    preview->RefreshCommands();
    EXPECT_TRUE(preview->Action(viewer_cmd::kGroupTree)->isChecked());
    Grab(preview.get(), "preview_group_drill");

    // A click on the first tab shows the whole report again; a right click does nothing.
    QTabBar* tabs = preview->ViewTabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(tabs->currentIndex(), 0);
    // Views are numbered from 1 and tabs from 0, so tab 0 belongs to view 1.
    EXPECT_EQ(view.ActiveViewNumber(), 1);
    EXPECT_FALSE(preview->GroupTreeWidget()->isVisible()) << "the first view's tree is hidden";
    // This is the very spot where the left click opened a group, so an unchanged count shows that
    // the right button does not drill down.
    QTest::mouseClick(preview->PageView()->viewport(), Qt::RightButton, {},
                      preview->PageView()->ViewportPosOf(*groupAt));
    EXPECT_EQ(view.ViewCount(), 2);
    // Close closes the newest view, not the one shown: with the whole
    // report's tab chosen the drilled view goes and the report stays.
    preview->RefreshCommands();
    EXPECT_TRUE(testsupport::ClickToolBarItem(preview.get(), preview->Action(viewer_cmd::kCloseView)));
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0).toStdString(), PreviewText("REPORTS", "IDPreviewTitle"));
    EXPECT_EQ(view.ViewCount(), 1);
    // The report's own view was already the active one and stays so, although a different view was
    // closed.
    EXPECT_EQ(view.ActiveViewNumber(), 1);
    EXPECT_TRUE(preview->isVisible());
    // With the whole report alone Close is disabled: it closes views, not
    // the preview.
    preview->RefreshCommands();
    // The helper returns false when the item cannot be clicked, which is the expected outcome for
    // a disabled command.
    EXPECT_FALSE(testsupport::ClickToolBarItem(preview.get(), preview->Action(viewer_cmd::kCloseView)));
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(view.ViewCount(), 1);
}

// Rows held back until the test lets the formatting go on.
class HeldRows : public reng::TableDataSource {
public:
    // Takes a copy of the table, so the held source has rows of its own and differs from the plain
    // one only in the delay below.
    explicit HeldRows(std::shared_ptr<reng::TableDataSource> rows) : TableDataSource(*rows) {}
    // Blocks the thread that formats the report until open is set. It must not run on the thread
    // of the windows: the timer that sets open could then never fire.
    bool MoveToFirstRow() override {
        while (!open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return TableDataSource::MoveToFirstRow();
    }
    // Written by the test's thread while the formatting thread reads it, hence atomic.
    std::atomic<bool> open{false};
};

TEST_F(console_reports_Preview, WhileBusyOnlyStopIsEnabledAndTheProgressShowsAfterTheDelay) {
    auto rows = std::make_shared<HeldRows>(ViewerRows(30));
    std::shared_ptr<reng::Report> report = OpenViewerReport(30);
    // The source is exchanged before the preview receives the report, so no formatting can start
    // with the unheld rows.
    report->GetDatabase().SetDataSource(rows);
    // Open cannot be used here: it waits for the busy state to end, which does not happen while
    // the rows are held.
    CReportPreviewDlg preview("Busy", report, nullptr, &boxes);
    preview.show();
    preview.RefreshCommands();
    // The rows are still held, so these checks cannot be overtaken by the formatting coming to an
    // end.
    for (int id : {viewer_cmd::kPrint, viewer_cmd::kNextPage, viewer_cmd::kSearch, viewer_cmd::kExport})
        EXPECT_FALSE(preview.Action(id)->isEnabled()) << id;
    EXPECT_TRUE(preview.Action(viewer_cmd::kStop)->isEnabled());
    EXPECT_FALSE(preview.ZoomBox()->isEnabled());
    // After the delay the information progress window opens (modally, so a
    // timer lets the rows go once it shows); it closes once the pages are made.
    bool progressSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!radurad::g_InfoProgressDlg.Exists()) return;
        // Once seen, the flag stays set, because ProgressShown turns false again when the pages
        // are made.
        progressSeen = progressSeen || preview.Viewer().ProgressShown();
        rows->open = true;
    });
    watch.start(20);
    // All three conditions are needed. Without progressSeen, a run that never showed the window
    // would pass as well; the other two make sure that the window has closed and the view is idle
    // again.
    ASSERT_TRUE(WaitFor([&] {
        return progressSeen && !radurad::g_InfoProgressDlg.Exists() && !preview.Viewer().View().IsBusy();
    })) << progressSeen
        << radurad::g_InfoProgressDlg.Exists() << preview.Viewer().View().IsBusy() << rows->open.load()
        << preview.Viewer().ProgressShown();
    watch.stop();
    preview.RefreshCommands();
    EXPECT_TRUE(preview.Action(viewer_cmd::kNextPage)->isEnabled());
    EXPECT_FALSE(preview.Action(viewer_cmd::kStop)->isEnabled());
    EXPECT_FALSE(preview.Viewer().ProgressShown());
}

// Counts page objects by their type entry. The page tree's "/Type /Pages" starts with the same
// text, so its twelve characters are compared and it is left out: one such tree with three pages
// gives 3. The entries have to stand uncompressed in the file.
int PdfPages(const std::string& bytes) {
    int pages = 0;
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
    return pages;
}

TEST_F(console_reports_Preview, PrintCommandPrintsTheChosenPagesIntoAPdfPrinter) {
    auto preview = Open(60);
    // The process id in the name keeps test programs running at the same time from writing to the
    // same file.
    const std::string pdf =
        (std::filesystem::temp_directory_path() / ("preview_print_test_" + std::to_string(::getpid()) + ".pdf"))
            .string();
    // A file left by an earlier run could make the checks below pass without anything being
    // printed. Removing a file that does not exist is no error.
    std::filesystem::remove(pdf);
    // Takes the place of the real output, but the copies, collation and page range still come from
    // the dialog's request. That is how the page count at the end reflects what was chosen in the
    // dialog.
    preview->Viewer().SetPrintOut([&](reng::Report& report, const PrintRequest& r) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return report.PrintOut(printer, r.copies, r.collate, r.firstPage, r.lastPage);
    });
    // The print dialog is modal: fill it in once it shows.
    QTimer::singleShot(0, [] {
        // This runs inside the dialog's own event loop. The result of the wait is not used, so the
        // pointer is fetched again and tested for null.
        WaitFor([] { return qobject_cast<CReportPrintDlg*>(QApplication::activeModalWidget()) != nullptr; });
        auto* dialog = qobject_cast<CReportPrintDlg*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // The page range has to be chosen, since the dialog starts on printing all pages.
        dialog->PagesButton()->click();
        dialog->FirstPageEdit()->setText("2");
        dialog->LastPageEdit()->setText("4");
        dialog->accept();
    });
    // Returns only after the dialog has closed and the output is done, so the timer that fills in
    // the dialog has to be started beforehand.
    preview->Action(viewer_cmd::kPrint)->trigger();
    EXPECT_TRUE(boxes.texts.empty()) << (boxes.texts.empty() ? "" : boxes.texts[0]);
    const std::string bytes = ReadFile(pdf);
    ASSERT_EQ(bytes.substr(0, 5), "%PDF-");
    std::filesystem::remove(pdf);
    // The range includes both ends, so pages 2 to 4 make three.
    EXPECT_EQ(PdfPages(bytes), 3);
}

// Without a printer on the system the report prints into a PDF file; a file
// that cannot be written is named in the message, never a generic failure.
TEST_F(console_reports_Preview, PrintCommandWritesAPdfFileWhenNoPrinterIsSetUp) {
    auto preview = Open(60);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("preview_pdf_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    struct Case {
        std::string file;
        bool written;
    };
    // The second path goes through a folder that is never created, so the file cannot be opened
    // for writing.
    for (const Case& c : {Case{(folder / "report.pdf").string(), true},
                          Case{(folder / "missing" / "report.pdf").string(), false}}) {
        // The recorder belongs to the fixture, so the messages of one case have to be cleared
        // before the next one counts them.
        boxes.texts.clear();
        QTimer::singleShot(0, [file = c.file] {
            WaitFor([] { return qobject_cast<CReportPrintDlg*>(QApplication::activeModalWidget()) != nullptr; });
            auto* dialog = qobject_cast<CReportPrintDlg*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // With no printer to choose, the PDF entry is already selected, and that is what
            // enables the file field.
            EXPECT_TRUE(dialog->PdfFileEdit()->isEnabled());
            EXPECT_FALSE(dialog->PdfFileEdit()->text().isEmpty()) << "a file is proposed";
            dialog->PdfFileEdit()->setText(QString::fromStdString(file));
            // Clicks the button instead of calling accept, because a click on a disabled button
            // does nothing; OK thus has to be enabled for the case to go on.
            dialog->OkButton()->click();
        });
        preview->Action(viewer_cmd::kPrint)->trigger();
        if (c.written) {
            EXPECT_TRUE(boxes.texts.empty()) << (boxes.texts.empty() ? "" : boxes.texts[0]);
            const std::string bytes = ReadFile(c.file);
            ASSERT_EQ(bytes.substr(0, 5), "%PDF-");
            // Nothing was changed in the page range, so the whole report is printed, and with 60
            // rows that is more than two pages.
            EXPECT_GT(PdfPages(bytes), 2);
        } else {
            // Stops the test if there is no message, since the next line reads the first entry.
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.texts[0], text::FormatSectionText("REPORTS.Print", "IDPrintPdfFailed", {c.file}));
            EXPECT_FALSE(std::filesystem::exists(c.file));
        }
    }
    // Nothing but the PDF is left in the folder.
    size_t files = 0;
    // Entries directly in the folder are counted, folders included, so a "missing" folder created
    // on the way would raise the count to 2.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 1u);
    std::filesystem::remove_all(folder);
}

// A printer that takes no pages (here one the system does not have): the
// user picks it, presses OK, and is told the report error in a box with an
// OK button and no icon.
TEST_F(console_reports_Preview, APrintThatFailsOnItsPrinterShowsTheReportError) {
    SetPrinterListSource([] { return std::vector<std::string>{"Office"}; });
    auto preview = Open(20);
    bool chosen = false;
    QTimer::singleShot(0, [&chosen] {
        WaitFor([] { return qobject_cast<CReportPrintDlg*>(QApplication::activeModalWidget()) != nullptr; });
        auto* dialog = qobject_cast<CReportPrintDlg*>(QApplication::activeModalWidget());
        if (!dialog) return;
        chosen = testsupport::ChooseComboText(dialog->PrinterList(), QStringLiteral("Office"));
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(testsupport::ClickToolBarItem(preview.get(), preview->Action(viewer_cmd::kPrint)));
    EXPECT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(chosen);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], PreviewText("REPORTS.Errors", "IDErrorAnonymous"));
    EXPECT_EQ(boxes.types[0], radurad::mb::kOk);
}

TEST_F(console_reports_Preview, PrintDialogStartsOnAllAndRefusesAReversedRange) {
    // The dialog works on this object and writes the choices back into it, so it is declared first
    // and outlives the dialog.
    CReportPrintLogic logic;
    logic.pdfFile = "/tmp/any.pdf";
    CReportPrintDlg dialog(logic, nullptr, &boxes);
    dialog.show();
    EXPECT_TRUE(dialog.AllButton()->isChecked());
    EXPECT_FALSE(dialog.FirstPageEdit()->isEnabled());
    EXPECT_FALSE(dialog.LastPageEdit()->isEnabled());
    EXPECT_EQ(dialog.CopiesBox()->value(), 1);
    // Zero copies can be entered and are passed on as they are, as the last part of this test
    // shows.
    EXPECT_EQ(dialog.CopiesBox()->minimum(), 0);
    EXPECT_EQ(dialog.CopiesBox()->maximum(), 32767);
    EXPECT_FALSE(dialog.CollateBox()->isChecked());
    // No printer on this machine: the PDF file is the one printer, and the
    // dialog says why.
    ASSERT_EQ(dialog.PrinterList()->count(), 1);
    EXPECT_EQ(dialog.PrinterList()->currentText().toStdString(), PreviewText("REPORTS.Print", "IDPrintToPdf"));
    EXPECT_EQ(dialog.ReasonLine()->text().toStdString(), PreviewText("REPORTS.Print", "IDPrintNoPrinter"));
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_EQ(dialog.windowTitle().toStdString(), PreviewText("DIALOGS.IDD_REPORT_PRINT", "CAPTION"));
    Grab(&dialog, "print_dialog");

    dialog.PagesButton()->click();
    EXPECT_TRUE(dialog.FirstPageEdit()->isEnabled());
    dialog.FirstPageEdit()->setText("3");
    dialog.LastPageEdit()->setText("2");
    // 3 to 2 is reversed. The refusal shows one message and leaves the dialog open, so the entries
    // can be corrected.
    dialog.accept();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Invalid Page Range");
    EXPECT_TRUE(dialog.isVisible());
    // "All" with those fields is refused too.
    dialog.AllButton()->click();
    // The fields still hold 3 and 2. They are checked even though printing all pages would not use
    // them.
    dialog.accept();
    EXPECT_EQ(boxes.texts.size(), 2u);
    // An empty field is no number.
    dialog.PagesButton()->click();
    dialog.FirstPageEdit()->clear();
    dialog.accept();
    ASSERT_EQ(boxes.texts.size(), 3u);
    // The recorder is not cleared in this test, so the third message is at index 2. An empty field
    // has its own text, different from the one for a reversed range.
    EXPECT_EQ(boxes.texts[2], PreviewText("REPORTS.Print", "IDPrintEnterNumber"));

    dialog.FirstPageEdit()->setText("2");
    dialog.LastPageEdit()->setText("5");
    dialog.CopiesBox()->setValue(0);
    dialog.CollateBox()->setChecked(true);
    dialog.accept();
    // An accepted dialog has copied its controls into logic, which the checks below read.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(logic.rangeChoice, print_ctl::kPages);
    EXPECT_EQ(logic.firstPage, 2);
    EXPECT_EQ(logic.lastPage, 5);
    EXPECT_EQ(logic.copies, 0);
    EXPECT_TRUE(logic.collate);
}

TEST_F(console_reports_Preview, PrintDialogListsThePrintersAndAPdfFileAndDisablesOkWithoutAFile) {
    // The default printer is second in the list, so its selection cannot be mistaken for simply
    // taking the first entry.
    SetDefaultPrinterSource([] { return std::string("Office Laser"); });
    SetPrinterListSource([] { return std::vector<std::string>{"Draft", "Office Laser"}; });
    CReportPrintLogic logic;
    CReportPrintDlg dialog(logic, nullptr, &boxes);
    dialog.show();
    // The PDF entry is added behind the two printers, which puts it at index 2.
    ASSERT_EQ(dialog.PrinterList()->count(), 3);
    EXPECT_EQ(dialog.PrinterList()->itemText(0).toStdString(), "Draft");
    EXPECT_EQ(dialog.PrinterList()->itemText(2).toStdString(), PreviewText("REPORTS.Print", "IDPrintToPdf"));
    EXPECT_EQ(dialog.PrinterList()->currentText().toStdString(), "Office Laser") << "the default printer";
    EXPECT_FALSE(dialog.PdfFileEdit()->isEnabled());
    EXPECT_TRUE(dialog.ReasonLine()->isHidden());
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    // The PDF file without a name cannot print: OK is disabled and the
    // dialog says why; a name enables it.
    dialog.PrinterList()->setCurrentIndex(2);
    EXPECT_TRUE(dialog.PdfFileEdit()->isEnabled());
    // Unlike in the previous test, logic was given no file name, so choosing the PDF entry leaves
    // nothing to print into.
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_EQ(dialog.ReasonLine()->text().toStdString(), PreviewText("REPORTS.Print", "IDPrintNeedPdfFile"));
    dialog.PdfFileEdit()->setText("/tmp/report.pdf");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_TRUE(dialog.ReasonLine()->isHidden());
    // The choice reaches logic as soon as the control changes, before the dialog is accepted.
    EXPECT_TRUE(logic.ToPdf());
    EXPECT_EQ(MakePrintRequest(logic).pdfFile, "/tmp/report.pdf");
    dialog.PrinterList()->setCurrentIndex(1);
    // A file name was typed before, but the request carries it only while the PDF entry is chosen.
    // An empty name therefore means a real printer.
    EXPECT_TRUE(MakePrintRequest(logic).pdfFile.empty());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(logic.printerName, "Office Laser");
    // The page range was never touched, so it keeps its initial choice of all pages.
    EXPECT_EQ(logic.rangeChoice, print_ctl::kAll);
}

}  // namespace
