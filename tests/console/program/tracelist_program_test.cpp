// The system trace listing in the real console, on line with a simulated
// unit whose trace buffer is a wrapped ring of every record kind: the
// options sheet from its menu command, the trace and the error log fetched,
// filtered, sorted by port and summarised, shown in the listing sheet and
// saved to their files; a unit that refuses the fetches.
#include "tests/support/qt_menus.h"
#include "console/shell/commands.h"
#include "console/common/shell_text.h"
#include "console/trace/qt/trace_dialogs.h"
#include "console/controls/qt/dialog_skin.h"
#include "console/controls/qt/page_tab_ctrl.h"
#include "console/text/qt/qt_translate.h"
#include "console/trace/qt/trace_listing_dialogs.h"
#include "console/text/qt/qt_translate.h"
#include "tests/console/program/browse_dialog.h"
#include "tests/console/program/inprocess_console.h"
#include "tools/unitsim/handlers_tracelist.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using radurad::T;
namespace cmd = radurad::cmd;
using radurad::trace::SystemTraceLogDlg;
using radurad::trace::SystemTraceOptionsSheet;

// Each test queues its dialog handlers with OnModal before it issues the trace display command,
// since the dialogs come up while that command runs. AnswerOptions fills the options sheet and a
// second handler reads and closes the listing sheet. Once WaitIdle returns, the test checks what
// was captured, the message boxes met, the files in the test's folder and the fetches the
// simulated unit recorded. Values taken from a dialog are copied into locals of the test, because
// the dialog is not there to ask afterwards.
class TraceListProgram : public programtest::InProcessConsole {
protected:
    // The handle is kept so that a test can set the unit's behaviour before the command and read
    // the recorded fetches after it.
    void PrepareUnit(unitsim::Simulator& unit) override { traces = unitsim::installTraceListHandlers(unit); }

    void SetUp() override {
        InProcessConsole::SetUp();
        // The process id in the name keeps test processes running side by side out of each other's
        // files. A folder left by an earlier process with the same id is removed first, so an
        // existing file cannot be taken for a new one.
        folder = std::filesystem::temp_directory_path() / ("tracelist_program_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        // The base class is torn down first, and the folder with the saved files goes after it.
        InProcessConsole::TearDown();
        std::filesystem::remove_all(folder);
    }

    static void SetBox(QCheckBox* box, bool on) {
        // An ASSERT in a helper leaves only the helper: with a null box the failure is recorded
        // and the caller goes on with its next line.
        ASSERT_NE(box, nullptr);
        // A click toggles, so it is sent only when the state differs. It lands 6 pixels from the
        // left edge because the box can be wider than its text, and Qt ignores a click on the
        // blank part.
        if (box->isChecked() != on) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        EXPECT_EQ(box->isChecked(), on);
    }
    static void SetText(QLineEdit* edit, const std::string& text) {
        ASSERT_NE(edit, nullptr);
        // The old text goes first, as the typed keys insert at the cursor and do not replace what
        // is there.
        edit->clear();
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
    static void PressOk(QWidget* dialog) {
        // Only direct children are searched, so a button box inside one of the sheet's pages is
        // not pressed in place of the sheet's own.
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
    static std::string ReadFile(const std::filesystem::path& path) {
        // Binary mode keeps the carriage returns that Lines splits on. A file that does not open
        // gives an empty string.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        size_t from = 0;
        // Splits at CR LF only. "a\r\n\r\nb" gives "a", "" and "b": the breaks are found at 1 and
        // 3, and the rest starts at 5. Text that ends in a break adds no empty last line, because
        // the remainder is pushed only when something is left.
        for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
            lines.push_back(text.substr(from, at - from));
        if (from < text.size()) lines.push_back(text.substr(from));
        return lines;
    }
    // The options sheet: file names filled in, sort by port as asked.
    void AnswerOptions(bool sortByPort) {
        // The flag is captured by value, since the handler runs after AnswerOptions has returned.
        OnModal<SystemTraceOptionsSheet>([this, sortByPort](SystemTraceOptionsSheet* sheet) {
            QWidget* display = sheet->DisplayPage();
            auto* ports = display->findChild<QListWidget*>("list1129");
            ASSERT_NE(ports, nullptr);
            EXPECT_EQ(ports->count(), 24);
            // These boxes are expected to be on already and are left alone, so no test here
            // narrows the listing by them.
            for (const char* kind : {"check1163", "check1164", "check1165", "check1166", "check1167", "check1349",
                                     "check1350", "check1369"})
                EXPECT_TRUE(display->findChild<QCheckBox*>(kind)->isChecked()) << kind;
            SetBox(display->findChild<QCheckBox*>("check1370"), sortByPort);
            // Both pages have a field named edit1157, so the search starts at the page. A search
            // from the sheet could find the other page's field.
            SetText(display->findChild<QLineEdit*>("edit1157"), (folder / "trace.log").string());
            Grab(sheet, "system_trace_options");
            QTabBar* bar = sheet->Tabs()->Strip();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
            EXPECT_EQ(sheet->Tabs()->CurrentPage(), sheet->ErrorPage()) << "the page tab control shows the error page";
            EXPECT_TRUE(sheet->ErrorPage()->isVisible());
            EXPECT_FALSE(sheet->DisplayPage()->isVisible());
            EXPECT_TRUE(sheet->ErrorPage()->findChild<QCheckBox*>("check1168")->isChecked());
            SetText(sheet->ErrorPage()->findChild<QLineEdit*>("edit1157"), (folder / "errors.log").string());
            Grab(sheet, "system_trace_options_error");
            PressOk(sheet);
        });
    }

    std::shared_ptr<unitsim::TraceUnit> traces;
    std::filesystem::path folder;
};

TEST_F(TraceListProgram, ListingIsFetchedShownAndSaved) {
    AnswerOptions(true);
    QString traceView, errorView;
    OnModal<SystemTraceLogDlg>([&](SystemTraceLogDlg* sheet) {
        traceView = sheet->TracePage()->toPlainText();
        // Help and Cancel were held while the pages were put in place and
        // paint again with their ids once the sheet shows.
        EXPECT_EQ(sheet->HeldButtons(), 0u);
        for (const auto& [name, id] : {std::pair{"ID_HELP", 9}, std::pair{"IDCANCEL", 2}}) {
            auto* button = sheet->findChild<QPushButton*>(name);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_EQ(::text::ControlIdOf(button), id) << name;
            EXPECT_TRUE(button->updatesEnabled()) << name;
        }
        Grab(sheet, "system_trace_listing");
        // The tabs only draw: the sheet switches its pages.
        EXPECT_FALSE(sheet->Tabs()->ManagesPages());
        QTabBar* bar = sheet->Tabs()->Strip();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        EXPECT_EQ(sheet->CurrentPage()->objectName(), "SystemTraceErrorLogPage");
        EXPECT_EQ(sheet->Tabs()->CurrentPage(), nullptr) << "the control shows no page of its own";
        errorView = sheet->ErrorLogPage()->toPlainText();
        Grab(sheet, "system_trace_error_log");
        // The listing is dismissed with Cancel and its files are still expected below: saving does
        // not depend on how the sheet is closed.
        QTest::mouseClick(sheet->findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
    });
    Command(cmd::kInternalTraceDisplay);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Boxes().empty());

    std::vector<uint32_t> kinds;
    traces->with([&](unitsim::TraceState& st) { kinds = st.kinds; });
    EXPECT_EQ(kinds, (std::vector<uint32_t>{0, 1})) << "the trace buffer, then the error log";
    EXPECT_EQ(Document()->UnitData().mailboxAddressList, (std::vector<std::string>{"201", "202", "203"}));

    const std::string trace = ReadFile(folder / "trace.log");
    const std::vector<std::string> lines = Lines(trace);
    ASSERT_FALSE(lines.empty());
    // With a start position of 0, rfind can match only at the first character, so a result of 0
    // means "begins with". The other prefix checks here work the same way.
    EXPECT_EQ(lines[0].rfind(T("IDMessage1CTraceUtility_08"), 0), 0u) << "the page header first";
    // Every record of the wrapped ring is there: 7 record lines and 3 summaries.
    const auto count = [&](const std::string& what) {
        // Counts lines, not occurrences: a text that stands twice in one line counts once.
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(what) != std::string::npos; });
    };
    EXPECT_EQ(count("Dec-15-26"), 10);
    EXPECT_EQ(count("ATDT5551234"), 1);
    EXPECT_EQ(count("You have one new message"), 1);
    EXPECT_EQ(count(std::string(28, ' ') + "Your mailbox is almost full"), 1) << "a further prompt under the first";
    EXPECT_EQ(count("0012abcd"), 1);
    // The message event names mailbox 201 of the address list, 1 min 15 s.
    EXPECT_EQ(count("00:01:15"), 1);
    // The three caller-ID records of one number make one summary of count 3.
    ASSERT_EQ(count("SMITH J"), 1);
    // The ASSERT before this guarantees a match, so the iterator may be dereferenced.
    const auto smith = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.find("SMITH J") != l.npos; });
    EXPECT_EQ(smith->back(), '3');
    EXPECT_EQ(smith->rfind("2     ", 0), 0u) << "port 2";
    EXPECT_EQ(count("SALES"), 1);
    EXPECT_EQ(count("PIN USER"), 1);
    // Sorted by port: port 1's lines, then port 2, port 3, the no-port line last.
    std::vector<int> ports;
    // The port is the first character of a dated line: "2     " gives 2. A line that starts with a
    // blank has no port and gives 99, above any single digit, so the sort check also requires it
    // to come last.
    for (const std::string& l : lines)
        if (l.find("Dec-15-26") != std::string::npos) ports.push_back(l[0] == ' ' ? 99 : l[0] - '0');
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end()));
    // Checked on its own, because a listing that lacked the no-port line would still count as
    // sorted.
    EXPECT_EQ(ports.back(), 99);
    // The view shows what the file holds.
    for (const std::string& l : lines)
        if (l.rfind(T("IDMessage1CTraceUtility_08"), 0) != 0)
            EXPECT_TRUE(traceView.contains(QString::fromStdString(l))) << l;

    // The error log: its header, then slots 6, 7, 0, 1, 2.
    const std::vector<std::string> errors = Lines(ReadFile(folder / "errors.log"));
    // Two lines, the column header and five records make 8. This has to be an ASSERT, as the
    // checks below index up to errors[7].
    ASSERT_EQ(errors.size(), 2u + 1u + 5u);
    EXPECT_EQ(errors[2].rfind(T("IDMessageCTraceUtilityCpp54"), 0), 0u);
    // The day is 10 plus the slot number: slot 6 is Dec-16 and slot 0 is Dec-10. The dates
    // therefore drop after the second line, which shows that the log follows the ring and is not
    // ordered by date.
    const char* days[] = {"Dec-16-26", "Dec-17-26", "Dec-10-26", "Dec-11-26", "Dec-12-26"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(errors[3 + i].rfind(days[i], 0), 0u) << errors[3 + i];
        EXPECT_TRUE(errorView.contains(QString::fromStdString(errors[3 + i])));
    }
}

// A click into a listing scrolled down shows no caret and leaves the view
// where it was: the (hidden) insertion point goes to the start unseen.
TEST_F(TraceListProgram, AClickIntoTheListingKeepsItsPlace) {
    AnswerOptions(true);
    bool seen = false;
    OnModal<SystemTraceLogDlg>([&](SystemTraceLogDlg* sheet) {
        seen = true;
        sheet->resize(520, 260);
        QTextEdit* view = sheet->TracePage();
        QTest::qWait(50);
        QScrollBar* bar = view->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the listing is longer than the view";
        // Away from the view first, so that the click brings the focus.
        sheet->findChild<QPushButton*>("IDCANCEL")->setFocus();
        bar->setValue(bar->maximum());
        const int bottom = bar->value();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, view->viewport()->height() / 2));
        EXPECT_TRUE(view->hasFocus());
        EXPECT_EQ(bar->value(), bottom) << "the view stays where the user clicked";
        EXPECT_FALSE(view->textInteractionFlags() & (Qt::TextEditable | Qt::TextSelectableByKeyboard)) << "no caret";
        // Keys change nothing; Enter does not press the sheet's Close.
        const QString text = view->toPlainText();
        QTest::keyClicks(view, "xyz");
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClick(view, Qt::Key_Enter);
        EXPECT_EQ(view->toPlainText(), text);
        EXPECT_TRUE(sheet->isVisible());
        QTest::mouseClick(sheet->findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
    });
    Command(cmd::kInternalTraceDisplay);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(seen);
}

// The trace view takes each text at its end in the format chosen, and a
// text appended and scrolled moves the view down by the lines it added,
// from wherever the user left it.
TEST_F(TraceListProgram, TheTraceViewAppendsAtItsEndAndScrollsByTheLinesAdded) {
    radurad::trace::TraceView view(nullptr);
    view.resize(400, 200);
    view.show();
    EXPECT_EQ(view.End(), 0);
    view.Append("abc");
    view.Append("de");
    EXPECT_EQ(view.toPlainText(), "abcde");
    EXPECT_EQ(view.End(), 5);
    view.AppendBoldLine("");
    view.AppendHeaderLine("Head");
    view.AppendNormalLine("body");
    const auto formatAt = [&](int position) {
        QTextCursor c(view.document());
        c.setPosition(position + 1);
        return c.charFormat();
    };
    const int head = static_cast<int>(view.toPlainText().indexOf("Head"));
    const int body = static_cast<int>(view.toPlainText().indexOf("body"));
    EXPECT_TRUE(formatAt(0).fontWeight() == QFont::Normal);
    EXPECT_EQ(formatAt(head).foreground().color(), QColor(255, 255, 0));
    EXPECT_EQ(formatAt(head).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(body).foreground().color(), QColor(255, 255, 255));
    EXPECT_EQ(formatAt(body).fontWeight(), QFont::Normal);
    EXPECT_EQ(view.GetCharCount(), static_cast<int>(view.toPlainText().size()));
    EXPECT_EQ(radurad::trace::TraceView::CountLineBreaks("a\r\nb\r\n"), 2);

    for (int i = 0; i < 60; ++i) view.AppendNormalLine("line " + std::to_string(i));
    QTest::qWait(20);
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Scrolled up by the user, the view moves down by two lines for a text of two.
    bar->setValue(bar->minimum());
    const int line = view.fontMetrics().lineSpacing();
    // A click into the view leaves where texts go.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    view.AppendAndScroll("P01 one\r\nP01 two\r\n");
    EXPECT_EQ(bar->value(), 2 * line);
    EXPECT_TRUE(view.toPlainText().endsWith("line 59\nP01 one\nP01 two\n"));
    view.ScrollToEnd();
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(TraceListProgram, UnsortedListingKeepsTheRingsOrder) {
    AnswerOptions(false);
    OnModal<SystemTraceLogDlg>([&](SystemTraceLogDlg* sheet) {
        EXPECT_TRUE(testsupport::ClickDialogButton(sheet, QDialogButtonBox::RejectRole));
    });
    Command(cmd::kInternalTraceDisplay);
    ASSERT_TRUE(WaitIdle());
    const std::vector<std::string> lines = Lines(ReadFile(folder / "trace.log"));
    // The oldest record (a DTMF digit "2" at 09:00:01) first, the no-port
    // process event in its place near the end.
    std::vector<std::string> records;
    // Keeping only the dated lines drops the page headers, so the indexes below count records and
    // summaries from the top.
    for (const std::string& l : lines)
        if (l.find("Dec-15-26") != std::string::npos) records.push_back(l);
    ASSERT_EQ(records.size(), 10u);
    EXPECT_NE(records[0].find("09:00:01"), std::string::npos) << records[0];
    EXPECT_NE(records[4].find("SMITH J"), std::string::npos) << "the caller-ID summary stands where it was met";
    EXPECT_NE(records[8].find("PIN USER"), std::string::npos) << records[8];
    EXPECT_NE(records[9].find("0012abcd"), std::string::npos) << records[9];
}

// Browse on each page of the options sheet opens the save dialog with the
// page's filters of the language file listed (not the toolkit's lone "All
// files") and no file name, whatever the page's field holds.
TEST_F(TraceListProgram, BrowseListsThePagesFiltersAndNoFileName) {
    struct Case {
        int tab;
        const char* filterKey;
    };
    const Case cases[] = {{0, "IDMessageInternalDisplayDlgCpp01"}, {1, "IDMessage1ErrorTracePage_01"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filterKey);
        // Declared inside the loop, so what one page's dialog showed cannot satisfy the check for
        // the next page.
        programtest::ShownFileDialog seen;
        OnModal<SystemTraceOptionsSheet>([&](SystemTraceOptionsSheet* sheet) {
            QTabBar* bar = sheet->Tabs()->Strip();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(c.tab).center());
            // The two pages have different types; the cast gives both branches the common type
            // QWidget*.
            QWidget* page = c.tab == 0 ? static_cast<QWidget*>(sheet->DisplayPage()) : sheet->ErrorPage();
            if (c.tab == 0) {
                // The listing options' section labels show in bold.
                for (int id : {1100, 5129}) {
                    QLabel* label = nullptr;
                    for (QLabel* l : page->findChildren<QLabel*>())
                        if (::text::ControlIdOf(l) == id) label = l;
                    ASSERT_NE(label, nullptr) << id;
                    EXPECT_TRUE(label->font().bold()) << id;
                    EXPECT_EQ(radurad::controls::SkinKindOf(label), radurad::controls::SkinKind::BoldStatic) << id;
                }
            }
            // A name is typed first, so that the empty name expected in the dialog proves the
            // field was not carried over.
            SetText(page->findChild<QLineEdit*>("edit1157"), (folder / "typed.log").string());
            auto* browse = page->findChild<QPushButton*>("button1124");
            ASSERT_NE(browse, nullptr);
            // Queued before the click, because the click is what opens the file dialog.
            OnNextModalThat(programtest::IsFileDialog, programtest::ReadAndCancel(seen));
            QTest::mouseClick(browse, Qt::LeftButton);
            // The options sheet is cancelled too, so the command ends here and the next case
            // starts with a sheet of its own.
            QTest::mouseClick(sheet->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly)
                                  ->button(QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
        Command(cmd::kInternalTraceDisplay);
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(seen.shown) << "Browse opened no file dialog";
        // The expected filters are read from the same language text at run time, so the test does
        // not depend on their wording. At least two are required, which a lone "All files" entry
        // cannot meet.
        const QStringList expected = programtest::FilterDescriptions(T(c.filterKey));
        ASSERT_GE(expected.size(), 2);
        EXPECT_EQ(seen.filters, expected);
        EXPECT_EQ(seen.fileName, QString()) << "the dialog opens with no file name";
    }
}

TEST_F(TraceListProgram, CancelledOptionsFetchNothing) {
    // Set directly in the document as a marker: the cancelled sheet must neither create this file
    // nor change the stored name.
    Document()->UnitData().traceDisplayFilter.m_strLogFile = (folder / "kept.log").string();
    // Escape in the first page cancels the whole sheet.
    OnModal<SystemTraceOptionsSheet>([](SystemTraceOptionsSheet* sheet) {
        // The key is sent to the field and not to the sheet, so the Escape has to work from where
        // the user would be typing.
        auto* file = sheet->DisplayPage()->findChild<QLineEdit*>("edit1157");
        file->setFocus();
        QTest::keyClick(file, Qt::Key_Escape);
    });
    Command(cmd::kInternalTraceDisplay);
    ASSERT_TRUE(WaitIdle());
    std::vector<uint32_t> kinds;
    traces->with([&](unitsim::TraceState& st) { kinds = st.kinds; });
    // A completed run records the kinds 0 and 1; an empty list means the cancel came before the
    // first fetch.
    EXPECT_TRUE(kinds.empty());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "kept.log"));
    EXPECT_EQ(Document()->UnitData().traceDisplayFilter.m_strLogFile, (folder / "kept.log").string());
}

// An error log the console has no memory for: a warning, then the listing
// with the trace and an empty error log.
TEST_F(TraceListProgram, AnErrorLogWithoutRoomIsAWarningAndAnEmptyLog) {
    // The largest signed 32-bit value, 2147483647, is only announced as the size. It has to be set
    // before the command, as the fetch is what reads it.
    traces->with([](unitsim::TraceState& st) { st.errorLogAnnounced = 0x7FFFFFFF; });
    AnswerOptions(false);
    OnModal<QMessageBox>(
        [](QMessageBox* box) { EXPECT_TRUE(testsupport::ClickDialogButton(box, QDialogButtonBox::AcceptRole)); });
    QString traceView, errorView;
    OnModal<SystemTraceLogDlg>([&](SystemTraceLogDlg* sheet) {
        traceView = sheet->TracePage()->toPlainText();
        errorView = sheet->ErrorLogPage()->toPlainText();
        EXPECT_TRUE(testsupport::ClickDialogButton(sheet, QDialogButtonBox::RejectRole));
    });
    Command(cmd::kInternalTraceDisplay);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Boxes(), (std::vector<std::string>{T("IDMsgCTraceUtility_cpp1")}));
    EXPECT_TRUE(traceView.contains("ATDT5551234"));
    // Dec-16-26 is the date of the first record in the normal error log, so its absence shows that
    // none of that log got through.
    EXPECT_FALSE(errorView.contains("Dec-16-26")) << "no error log records";
}

TEST_F(TraceListProgram, RefusedFetchesShowTheirFailures) {
    traces->with([](unitsim::TraceState& st) { st.refusal = 5; });
    AnswerOptions(false);
    // Each refused fetch brings two boxes, one for the fetch and one for its page, and each
    // handler answers a single box: 2 fetches times 2 boxes makes 4.
    for (int i = 0; i < 4; ++i)
        OnModal<QMessageBox>(
            [](QMessageBox* box) { EXPECT_TRUE(testsupport::ClickDialogButton(box, QDialogButtonBox::AcceptRole)); });
    // Starts false, so the check below passes only if the sheet opened and both pages were blank.
    bool empty = false;
    OnModal<SystemTraceLogDlg>([&](SystemTraceLogDlg* sheet) {
        empty = sheet->TracePage()->toPlainText().isEmpty() && sheet->ErrorLogPage()->toPlainText().isEmpty();
        EXPECT_TRUE(testsupport::ClickDialogButton(sheet, QDialogButtonBox::RejectRole));
    });
    Command(cmd::kInternalTraceDisplay);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(empty) << "the sheet opens with empty pages";
    // The order matters: both boxes of the trace come before those of the error log, so the second
    // fetch is tried although the first was refused.
    EXPECT_EQ(Boxes(),
              (std::vector<std::string>{T("IDExceptRaduradDoc2_cpp44"), T("IDMsgSystemTraceLogPage_cpp1"),
                                        T("IDExceptRaduradDoc2_cpp45"), T("IDMsgSystemTraceErrorLogPage_cpp1")}));
    // Both file names were filled in by AnswerOptions, so the missing files are due to the
    // refusals and not to empty fields.
    EXPECT_FALSE(std::filesystem::exists(folder / "trace.log"));
    EXPECT_FALSE(std::filesystem::exists(folder / "errors.log"));
}

}  // namespace
