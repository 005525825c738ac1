// The trace menu and the command console in the real console, on line with
// the simulated unit, driven with QTest events: the real-time trace started
// from its options dialog, the unit's texts in the window and the log file,
// the trace stopped on the unit when the window closes; the internal trace
// options written to the unit; a command typed in the command console and
// answered, its log written on closing; both diagnostics reporting.
#include "console/document/trace_operations.h"
#include "console/shell/command_table.h"
#include "console/shell/commands.h"
#include "console/common/shell_text.h"
#include "console/controls/qt/dialog_skin.h"
#include "console/text/qt/qt_translate.h"
#include "console/trace/command_log.h"
#include "console/trace/qt/command_dialog.h"
#include "console/trace/qt/realtime_trace_window.h"
#include "console/trace/qt/trace_dialogs.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "console/text/translate.h"
#include "tests/console/program/browse_dialog.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/support/file_limits.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/handlers_trace.h"
#include "tools/unitsim/handlers_unitops.h"
#include "tools/unitsim/wire.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using radurad::T;
namespace cmd = radurad::cmd;

class TraceProgram : public programtest::InProcessConsole {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        ops = unitsim::installUnitOpsHandlers(unit);
        maintenance = unitsim::installMaintenanceHandlers(unit);
        traces = unitsim::installTraceHandlers(unit);
        maintenance->with([](unitsim::MaintenanceState& st) { st.consoleAnswers["ver"] = "Main 2.10\r\nBoot 1.02"; });
    }

    void SetUp() override {
        InProcessConsole::SetUp();
        folder = std::filesystem::temp_directory_path() / ("trace_program_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        InProcessConsole::TearDown();
        std::filesystem::remove_all(folder);
    }

    // Runs fn on the next modal window with this object name; others (progress windows) are passed over.
    void OnModalNamed(const QString& name, std::function<void(QWidget*)> fn) {
        OnNextModal([this, name, fn](QWidget* w) {
            if (w->objectName() == name)
                fn(w);
            else
                OnModalNamed(name, fn);
        });
    }
    void OnNextBox(std::function<void(QMessageBox*)> fn) {
        OnNextModal([this, fn](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                fn(box);
            else
                OnNextBox(fn);
        });
    }
    static void Accept(QMessageBox* box) {
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::AcceptRole || box->buttonRole(b) == QMessageBox::YesRole) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        box->accept();
    }
    static void PressOk(QWidget* dialog) {
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
    // Clicks the box when it is not in the wanted state.
    static void SetBox(QCheckBox* box, bool on) {
        ASSERT_NE(box, nullptr);
        // On the indicator: a stretched box takes no click right of its text.
        if (box->isChecked() != on) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        EXPECT_EQ(box->isChecked(), on);
    }
    template <class W>
    static W* Child(QWidget* w, const char* name) {
        W* c = w->findChild<W*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    size_t Writes() {
        size_t n = 0;
        for (auto& e : Unit().transcript())
            if (e.type != unitsim::kData && e.code() == unitsim::pa::Write) ++n;
        return n;
    }
    std::optional<unitsim::Bytes> TraceRecord() { return Unit().table(0, radurad::kTraceRecordKey); }
    radurad::trace::RealtimeTraceWindow* TraceWindow() {
        return dynamic_cast<radurad::trace::RealtimeTraceWindow*>(Document()->UnitData().realtimeWindow);
    }
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Enabled(uint32_t id) {
        return radurad::IsCommandEnabled(id, Window().CurrentCommandContext()).value_or(false);
    }

    std::shared_ptr<unitsim::UnitOps> ops;
    std::shared_ptr<unitsim::Maintenance> maintenance;
    std::shared_ptr<unitsim::TraceUnit> traces;
    std::filesystem::path folder;
};

TEST_F(TraceProgram, RealtimeTraceShowsAndLogsTheUnitsTextsAndStopsWhenClosed) {
    const std::string log = (folder / "realtime.log").string();
    OnModalNamed("IDD_SYSTEM_TRACE", [&](QWidget* dialog) {
        SetBox(Child<QCheckBox>(dialog, "check1348"), true);
        SetBox(Child<QCheckBox>(dialog, "check1163"), true);
        SetBox(Child<QCheckBox>(dialog, "check1169"), true);
        auto* ports = Child<QListWidget>(dialog, "list1129");
        EXPECT_EQ(ports->count(), 24);
        auto* file = Child<QLineEdit>(dialog, "edit1157");
        file->clear();
        QTest::keyClicks(file, QString::fromStdString(log));
        Grab(dialog, "realtime_trace_options");
        PressOk(dialog);
    });
    Command(cmd::kRealtimeTrace);
    ASSERT_TRUE(WaitIdle());
    radurad::trace::RealtimeTraceWindow* window = TraceWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(Enabled(cmd::kRealtimeTrace)) << "unit commands wait while the trace window is open";
    std::optional<unitsim::Bytes> record = TraceRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)[0], 1) << "the unit's real-time trace is on";
    EXPECT_EQ((*record)[2] & 1, 1) << "dialling records";
    EXPECT_EQ((*record)[4], 0xFF) << "every port";

    // The unit's texts reach the window and the log file as they come.
    Unit().sendTrace("P01 dial 123\r\n");
    Unit().sendTrace("P01 prompt 4\r\n");
    ASSERT_TRUE(WaitFor([&] { return window->Text().contains("prompt 4"); }, 10000));
    EXPECT_EQ(window->Text(), "P01 dial 123\nP01 prompt 4\n");
    EXPECT_EQ(ReadFile(log), "P01 dial 123\r\nP01 prompt 4\r\n");
    // Its one page sits on a tab labelled with the page's caption.
    auto* strip = window->findChild<QTabBar*>();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->count(), 1);
    EXPECT_EQ(strip->tabText(0).toStdString(), radurad::TS("DIALOGS.IDD_TRACELOG_PAGE", "CAPTION"));
    EXPECT_EQ(window->focusWidget(), window->findChild<QWidget*>("traceView")) << "the view has the focus";
    EXPECT_EQ(window->findChild<QLabel*>("keptLines"), nullptr) << "the window shows no note of its own";
    Grab(window, "realtime_trace_window");
    // No caret shows in the view (Qt draws one only in a view that is
    // editable or selectable by keys): a click into it and keys move nothing
    // and change nothing; each new text lands at the end and is scrolled to.
    auto* view = qobject_cast<QPlainTextEdit*>(window->focusWidget());
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(view->textInteractionFlags() & (Qt::TextEditable | Qt::TextSelectableByKeyboard));
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(view->textCursor().selectedText(), QString()) << "keys select nothing";
    QTest::keyClicks(view, "xyz");
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_Enter);
    EXPECT_EQ(window->Text(), "P01 dial 123\nP01 prompt 4\n") << "typing changes nothing";
    EXPECT_TRUE(window->isVisible()) << "Enter in the view does not close the window";
    EXPECT_EQ(TraceWindow(), window);
    Unit().sendTrace("P02 dial 77\r\n");
    ASSERT_TRUE(WaitFor([&] { return window->Text().contains("dial 77"); }, 10000));
    EXPECT_EQ(window->Text(), "P01 dial 123\nP01 prompt 4\nP02 dial 77\n");
    EXPECT_EQ(view->textCursor().position(), view->document()->characterCount() - 1)
        << "the insertion point is behind the newest text";
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());

    // Closing the window stops the trace on the unit.
    auto* close = Child<QPushButton>(window, "closeButton");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text().toStdString(), T("IDS_RealTimeTraceLogSheet_cpp_Close"));
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return TraceWindow() == nullptr; }, 5000));
    record = TraceRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)[0], 0) << "the unit was told the trace is off";
    EXPECT_EQ(Document()->UnitData().trace[0].realtimeTrace, 0);
    EXPECT_FALSE(Document()->UnitData().traceLog.IsOpen());
    EXPECT_TRUE(Enabled(cmd::kRealtimeTrace));
}

// A full log that cannot move aside (a folder stands at its ".old" name)
// keeps what it holds: one warning names the file and why, the trace goes
// on in the window but not in the file, and the window's Close button
// works; a new start (the folder gone) writes the log again.
TEST_F(TraceProgram, AFullLogThatCannotMoveAsideKeepsWhatItHoldsAndWarnsOnce) {
    const std::string log = (folder / "bounded.log").string();
    const std::string old = log + ".old";
    std::filesystem::create_directories(old + "/inside");
    constexpr size_t kBound = 200;
    Document()->UnitData().traceLog.SetMaxSize(kBound);
    const auto startTrace = [&] {
        OnModalNamed("IDD_SYSTEM_TRACE", [&](QWidget* dialog) {
            SetBox(Child<QCheckBox>(dialog, "check1348"), true);
            auto* file = Child<QLineEdit>(dialog, "edit1157");
            file->clear();
            QTest::keyClicks(file, QString::fromStdString(log));
            PressOk(dialog);
        });
        Command(cmd::kRealtimeTrace);
        ASSERT_TRUE(WaitIdle());
        ASSERT_NE(TraceWindow(), nullptr);
    };
    // One line at a time, each in the window before the next is sent.
    const auto line = [](int i) { return "P01 dial " + std::to_string(1000000000 + i) + "\r\n"; };
    const auto send = [&](int i) {
        Unit().sendTrace(line(i));
        const QString shown = QString::fromStdString(line(i)).trimmed();
        ASSERT_TRUE(WaitFor([&] { return TraceWindow() && TraceWindow()->Text().contains(shown); }, 10000)) << i;
    };
    startTrace();
    // 21 bytes a line: nine fill the file, the tenth finds it full.
    std::string kept;
    for (int i = 1; i <= 9; ++i) kept += line(i);
    const size_t boxesBefore = Boxes().size();
    OnNextBox([&](QMessageBox* box) {
        // Texts that come while the warning is up bring no other.
        send(11);
        send(12);
        Accept(box);
    });
    for (int i = 1; i <= 10; ++i) send(i);
    ASSERT_TRUE(WaitIdle());
    for (int i = 13; i <= 15; ++i) send(i);
    ASSERT_TRUE(WaitIdle());

    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), boxesBefore + 1) << "one warning";
    EXPECT_EQ(boxes.back(), T("IDMsgRaduradDoc_cpp54") + log + "\n" +
                                text::FormatTranslatedText("IDMsgTraceLogNotMovedAside", {old, std::strerror(EISDIR)}) +
                                "\n" + T("IDMsgTraceLogOff"));
    EXPECT_EQ(ReadFile(log), kept) << "what was written is kept, nothing after it";
    EXPECT_TRUE(std::filesystem::is_directory(old + "/inside")) << "the folder is left as it is";
    EXPECT_TRUE(TraceWindow()->Text().contains("P01 dial 1000000015")) << "the trace goes on in the window";

    auto* close = Child<QPushButton>(TraceWindow(), "closeButton");
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return TraceWindow() == nullptr; }, 5000));
    std::optional<unitsim::Bytes> record = TraceRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)[0], 0) << "the unit was told the trace is off";

    // A new start tries the log again.
    std::filesystem::remove_all(old);
    startTrace();
    send(20);
    EXPECT_EQ(ReadFile(log), line(20));
    EXPECT_EQ(Boxes().size(), boxesBefore + 1);
    QTest::mouseClick(Child<QPushButton>(TraceWindow(), "closeButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return TraceWindow() == nullptr; }, 5000));
}

// A log in a folder not made yet: the first text warns once (naming the
// file and why) and writes nothing; each later text tries the file again,
// without another warning, and once the folder is there the texts that come
// are written to the log. When that log then fills and cannot move aside,
// a second box says the log stopped: the first one's promise holds no more.
TEST_F(TraceProgram, ALogThatCannotBeMadeYetIsTriedAgainByEachText) {
    const std::filesystem::path later = folder / "made_later";
    std::filesystem::remove_all(later);
    const std::string log = (later / "trace.log").string();
    OnModalNamed("IDD_SYSTEM_TRACE", [&](QWidget* dialog) {
        SetBox(Child<QCheckBox>(dialog, "check1348"), true);
        auto* file = Child<QLineEdit>(dialog, "edit1157");
        file->clear();
        QTest::keyClicks(file, QString::fromStdString(log));
        PressOk(dialog);
    });
    Command(cmd::kRealtimeTrace);
    ASSERT_TRUE(WaitIdle());
    ASSERT_NE(TraceWindow(), nullptr);
    const auto line = [](int i) { return "P01 dial " + std::to_string(1000000000 + i) + "\r\n"; };
    const auto send = [&](int i) {
        Unit().sendTrace(line(i));
        const QString shown = QString::fromStdString(line(i)).trimmed();
        ASSERT_TRUE(WaitFor([&] { return TraceWindow() && TraceWindow()->Text().contains(shown); }, 10000)) << i;
    };
    const size_t boxesBefore = Boxes().size();
    OnNextBox([&](QMessageBox* box) {
        // Texts that come while the warning is up bring no other.
        send(2);
        Accept(box);
    });
    send(1);
    ASSERT_TRUE(WaitIdle());
    send(3);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Boxes().size(), boxesBefore + 1) << "one warning";
    EXPECT_EQ(Boxes().back(),
              T("IDMsgRaduradDoc_cpp54") + log + "\n" + std::strerror(ENOENT) + "\n" + T("IDMsgTraceLogTriedAgain"));
    EXPECT_FALSE(std::filesystem::exists(log));

    std::filesystem::create_directories(later);
    send(4);
    send(5);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(ReadFile(log), line(4) + line(5)) << "written from the first text after the folder was made";
    EXPECT_EQ(Boxes().size(), boxesBefore + 1);

    // Room for two more lines; a folder takes the ".old" name.
    const std::string old = log + ".old";
    std::filesystem::create_directories(old + "/inside");
    Document()->UnitData().traceLog.SetMaxSize(4 * line(1).size());
    send(6);
    send(7);
    OnNextBox(Accept);
    send(8);
    ASSERT_TRUE(WaitIdle());
    send(9);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Boxes().size(), boxesBefore + 2) << "the log's stop is told, once";
    EXPECT_EQ(Boxes().back(), T("IDMsgRaduradDoc_cpp54") + log + "\n" +
                                  text::FormatTranslatedText("IDMsgTraceLogNotMovedAside", {old, std::strerror(EISDIR)}) +
                                  "\n" + T("IDMsgTraceLogOff"));
    EXPECT_EQ(ReadFile(log), line(4) + line(5) + line(6) + line(7)) << "what was written is kept";

    QTest::mouseClick(Child<QPushButton>(TraceWindow(), "closeButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return TraceWindow() == nullptr; }, 5000));
}

// A full log moves aside, but its new file cannot be made (the program may
// open no file for now): the earlier part is in ".old", so the later texts
// try to make the file again, and once it can be made the trace goes on in
// it after the note of where the earlier part is. The log was warned about
// before (its folder came late), and nothing says it stopped.
TEST_F(TraceProgram, ANewLogNotMadeAfterMovingAsideIsMadeByALaterText) {
    const std::filesystem::path later = folder / "remade";
    std::filesystem::remove_all(later);
    const std::string log = (later / "trace.log").string();
    OnModalNamed("IDD_SYSTEM_TRACE", [&](QWidget* dialog) {
        SetBox(Child<QCheckBox>(dialog, "check1348"), true);
        auto* file = Child<QLineEdit>(dialog, "edit1157");
        file->clear();
        QTest::keyClicks(file, QString::fromStdString(log));
        PressOk(dialog);
    });
    Command(cmd::kRealtimeTrace);
    ASSERT_TRUE(WaitIdle());
    ASSERT_NE(TraceWindow(), nullptr);
    const auto line = [](int i) { return "P01 dial " + std::to_string(1000000000 + i) + "\r\n"; };
    const auto send = [&](int i) {
        Unit().sendTrace(line(i));
        const QString shown = QString::fromStdString(line(i)).trimmed();
        ASSERT_TRUE(WaitFor([&] { return TraceWindow() && TraceWindow()->Text().contains(shown); }, 10000)) << i;
    };
    const size_t boxesBefore = Boxes().size();
    OnNextBox(Accept);
    send(1);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Boxes().size(), boxesBefore + 1);
    std::filesystem::create_directories(later);
    Document()->UnitData().traceLog.SetMaxSize(2 * line(1).size());
    send(2);
    send(3);
    ASSERT_EQ(ReadFile(log), line(2) + line(3));
    {
        test_support::NoMoreFiles held(test_support::OpenDescriptorOf(log));
        ASSERT_TRUE(held.held());
        send(4);  // full: moved aside, and no new file
        send(5);
    }
    EXPECT_EQ(ReadFile(log + ".old"), line(2) + line(3));
    EXPECT_FALSE(std::filesystem::exists(log));
    Document()->UnitData().traceLog.SetMaxSize(4096);
    send(6);
    send(7);
    ASSERT_TRUE(WaitIdle());
    const std::string made = ReadFile(log);
    EXPECT_NE(made.find(".old"), std::string::npos) << made;
    EXPECT_EQ(made.substr(made.find("\r\n") + 2), line(6) + line(7)) << "the trace goes on in the file made again";
    EXPECT_EQ(Boxes().size(), boxesBefore + 1) << Boxes().back();

    QTest::mouseClick(Child<QPushButton>(TraceWindow(), "closeButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return TraceWindow() == nullptr; }, 5000));
}

// The label of that control id shows the text in bold, dressed by the skin.
void ExpectBoldLabel(QWidget* dialog, int controlId, const std::string& text) {
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (::text::ControlIdOf(label) == controlId) {
            EXPECT_EQ(label->text().toStdString(), text);
            EXPECT_TRUE(label->font().bold()) << text;
            EXPECT_EQ(radurad::controls::SkinKindOf(label), radurad::controls::SkinKind::BoldStatic) << text;
            return;
        }
    ADD_FAILURE() << "no label " << controlId;
}

// Browse of the real-time trace options opens the save dialog with the
// filters of the language file listed and no file name.
TEST_F(TraceProgram, RealtimeBrowseListsTheFiltersAndNoFileName) {
    programtest::ShownFileDialog seen;
    OnModalNamed("IDD_SYSTEM_TRACE", [&](QWidget* dialog) {
        SetBox(Child<QCheckBox>(dialog, "check1348"), true);
        auto* file = Child<QLineEdit>(dialog, "edit1157");
        file->clear();
        QTest::keyClicks(file, QString::fromStdString((folder / "typed.log").string()));
        // Its section labels show in bold.
        ExpectBoldLabel(dialog, 1100, radurad::TS("DIALOGS.IDD_SYSTEM_TRACE", "IDC_STATIC_RECORD_KINDS"));
        ExpectBoldLabel(dialog, 5129, T("IDMessageSystemTraceDlg_01"));
        auto* browse = Child<QPushButton>(dialog, "button1124");
        ASSERT_NE(browse, nullptr);
        ASSERT_TRUE(browse->isEnabled());
        OnNextModalThat(programtest::IsFileDialog, programtest::ReadAndCancel(seen));
        QTest::mouseClick(browse, Qt::LeftButton);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    Command(cmd::kRealtimeTrace);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(seen.shown) << "Browse opened no file dialog";
    const QStringList expected = programtest::FilterDescriptions(T("IDMessageSystemTraceDlg_02"));
    ASSERT_GE(expected.size(), 2);
    EXPECT_EQ(seen.filters, expected);
    EXPECT_EQ(seen.fileName, QString()) << "the dialog opens with no file name";
}

// Scrolled up by the user (Home in the view), the view moves on by the
// lines each text adds; at the end it keeps the newest text in sight.
TEST_F(TraceProgram, ARealtimeViewScrolledUpMovesOnByTheLinesEachTextAdds) {
    OnModalNamed("IDD_SYSTEM_TRACE", [&](QWidget* dialog) {
        SetBox(Child<QCheckBox>(dialog, "check1348"), true);
        PressOk(dialog);
    });
    Command(cmd::kRealtimeTrace);
    ASSERT_TRUE(WaitIdle());
    radurad::trace::RealtimeTraceWindow* window = TraceWindow();
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < 80; ++i) Unit().sendTrace("P01 line " + std::to_string(i) + "\r\n");
    ASSERT_TRUE(WaitFor([&] { return window->Text().contains("line 79"); }, 10000));
    auto* view = window->findChild<QPlainTextEdit*>("traceView");
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 2);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(view, Qt::Key_Home);
    ASSERT_EQ(bar->value(), 0);
    Unit().sendTrace("P02 one\r\nP02 two\r\n");
    ASSERT_TRUE(WaitFor([&] { return window->Text().contains("P02 two"); }, 10000));
    EXPECT_EQ(bar->value(), 2) << "two lines down from the top";
    QTest::keyClick(view, Qt::Key_End);
    ASSERT_EQ(bar->value(), bar->maximum());
    Unit().sendTrace("P03 three\r\n");
    ASSERT_TRUE(WaitFor([&] { return window->Text().contains("P03 three"); }, 10000));
    EXPECT_EQ(bar->value(), bar->maximum()) << "the newest text stays in sight";
    // Scrolled sideways along a long line, the view keeps its place there as
    // the texts come.
    Unit().sendTrace("P04 " + std::string(400, 'x') + "\r\n");
    ASSERT_TRUE(WaitFor([&] { return window->Text().contains("xxxx"); }, 10000));
    QScrollBar* side = view->horizontalScrollBar();
    ASSERT_TRUE(WaitFor([&] { return side->maximum() > 0; }, 5000));
    QTest::mouseClick(side, Qt::LeftButton, {}, QPoint(side->width() - side->height() - 4, side->height() / 2));
    const int left = side->value();
    ASSERT_GT(left, 0);
    Unit().sendTrace("P05 five\r\n");
    ASSERT_TRUE(WaitFor([&] { return window->Text().contains("P05 five"); }, 10000));
    EXPECT_EQ(side->value(), left) << "not back to the first column";
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::mouseClick(Child<QPushButton>(window, "closeButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
}

TEST_F(TraceProgram, LostLinkClosesTheTraceWindowWithoutWritingTheStop) {
    OnModalNamed("IDD_SYSTEM_TRACE", [&](QWidget* dialog) {
        SetBox(Child<QCheckBox>(dialog, "check1348"), true);
        PressOk(dialog);
    });
    Command(cmd::kRealtimeTrace);
    ASSERT_TRUE(WaitIdle());
    ASSERT_NE(TraceWindow(), nullptr);
    const size_t writes = Writes();
    // Whatever the console says of the lost link is answered.
    for (int i = 0; i < 3; ++i) OnNextBox(Accept);
    Unit().dropConnections();
    ASSERT_TRUE(WaitFor([&] { return TraceWindow() == nullptr; }, 20000));
    EXPECT_EQ(Writes(), writes) << "nothing more was written to the unit";
    EXPECT_FALSE(Document() && Document()->UnitData().traceLog.IsOpen());
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Document()->UnitData().trace[0].realtimeTrace, 1) << "the setting stays as the unit has it";
    // The console settles off line before the test ends.
    const bool settled = WaitFor([&] { return Window().frame().GetConnectionState() != 0; }, 20000) && WaitIdle();
    EXPECT_TRUE(settled);
    for (const std::string& box : Boxes()) EXPECT_NE(box, T("IDExceptRaduradDoc_cpp74")) << "no stop was sent";
    EXPECT_EQ(Document()->UnitData().trace[0].realtimeTrace, 1);
}

// The unit's trace was switched on but the console's reader is not running
// (its start failed): closing the window still tells the unit the trace is off.
TEST_F(TraceProgram, ClosingTheWindowAfterAFailedStartSwitchesTheUnitsTraceOff) {
    OnModalNamed("IDD_SYSTEM_TRACE", [&](QWidget* dialog) {
        SetBox(Child<QCheckBox>(dialog, "check1348"), true);
        PressOk(dialog);
    });
    Command(cmd::kRealtimeTrace);
    ASSERT_TRUE(WaitIdle());
    ASSERT_NE(TraceWindow(), nullptr);
    std::optional<unitsim::Bytes> record = TraceRecord();
    ASSERT_TRUE(record);
    ASSERT_EQ((*record)[0], 1);
    Document()->StopRealtimeTrace();  // the reader as a failed start leaves it
    TraceWindow()->close();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return TraceWindow() == nullptr; }, 5000));
    record = TraceRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)[0], 0) << "the unit was told the trace is off";
    EXPECT_EQ(Document()->UnitData().trace[0].realtimeTrace, 0);
}

TEST_F(TraceProgram, InternalTraceOptionsGoToTheUnit) {
    OnModalNamed("IDD_INTERNAL_TRACE", [&](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit*>("edit1157"), nullptr) << "no log file";
        SetBox(Child<QCheckBox>(dialog, "check1348"), true);
        SetBox(Child<QCheckBox>(dialog, "check1164"), true);
        auto* all = Child<QCheckBox>(dialog, "check1169");
        SetBox(all, true);
        // A second click at once would be a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        SetBox(all, false);
        // Port 2 only.
        auto* ports = Child<QListWidget>(dialog, "list1129");
        ports->item(1)->setCheckState(Qt::Checked);
        Grab(dialog, "internal_trace_options");
        PressOk(dialog);
    });
    Command(cmd::kInternalTraceSetting);
    ASSERT_TRUE(WaitIdle());
    const std::optional<unitsim::Bytes> record = TraceRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)[1], 1) << "the internal trace is on";
    EXPECT_EQ((*record)[3] & 2, 2) << "guidance records";
    EXPECT_EQ((*record)[8], 0x02);
    EXPECT_EQ((*record)[9], 0x00);
    EXPECT_TRUE(Boxes().empty());

    // A unit that refuses the settings: the warning shows.
    ops->with([](unitsim::UnitOpsState& s) { s.refusedTables.insert({0, radurad::kTraceRecordKey}); });
    OnModalNamed("IDD_INTERNAL_TRACE", [&](QWidget* dialog) { PressOk(dialog); });
    OnNextBox(Accept);  // the document's failure
    OnNextBox(Accept);  // the command's warning
    Command(cmd::kInternalTraceSetting);
    ASSERT_TRUE(WaitIdle());
    const std::vector<std::string> boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), T("IDMsgRaduradView_cpp13"));

    // The real-time trace's settings are refused too: its own warning, and
    // no trace window without a trace.
    OnModalNamed("IDD_SYSTEM_TRACE", [&](QWidget* dialog) {
        SetBox(Child<QCheckBox>(dialog, "check1348"), false);
        PressOk(dialog);
    });
    OnNextBox(Accept);  // the document's failure
    OnNextBox(Accept);  // the command's warning
    Command(cmd::kRealtimeTrace);
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), T("IDMsgRaduradView_cpp11"));
    EXPECT_EQ(TraceWindow(), nullptr);
}

TEST_F(TraceProgram, ConsoleCommandIsAnsweredAndLogged) {
    radurad::trace::StoreCommandLogFolder(folder.string());
    bool answered = false;
    OnModalNamed("commandDialog", [&](QWidget* dialog) {
        auto* pane = Child<radurad::trace::ConsoleEdit>(dialog, "consolePane");
        QTest::keyClicks(pane, "ver");
        QTest::keyClick(pane, Qt::Key_Return);
        answered = WaitFor([&] { return pane->toPlainText().contains("Boot 1.02"); }, 10000);
        EXPECT_EQ(pane->toPlainText(), ">ver\nMain 2.10\nBoot 1.02\n>");
        // The sent line and the answer are read-only.
        QTest::keyClick(pane, Qt::Key_Home);
        QTest::keyClick(pane, Qt::Key_Backspace);
        QTest::keyClicks(pane, "x");
        EXPECT_TRUE(pane->toPlainText().startsWith(">ver\nMain 2.10"));
        Grab(dialog, "command_console");
        dialog->close();
    });
    Command(cmd::kConsoleCommands);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(answered);
    std::vector<std::filesystem::path> logs;
    for (const auto& e : std::filesystem::directory_iterator(folder)) logs.push_back(e.path());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].filename().string().rfind("ORV-CmdLn-Log-", 0), 0u);
    EXPECT_EQ(ReadFile(logs[0]).rfind(">ver\r\nMain 2.10\r\nBoot 1.02\r\n>", 0), 0u);
}

// While a command is with the unit (3 s before it leaves, then its answer)
// the console takes no keys and shows that it is busy: what is typed then,
// Enter and Escape included, has no effect, and the window stays. A refused
// command is told once, in the window, with no box besides.
TEST_F(TraceProgram, ConsoleTakesNoKeysWhileACommandRunsAndShowsARefusalOnce) {
    radurad::trace::StoreCommandLogFolder(folder.string());
    const auto sent = [this] {
        std::vector<std::string> lines;
        for (auto& e : Unit().transcript())
            if (e.type != unitsim::kData && e.code() == unitsim::pa::ConsoleCommand)
                lines.emplace_back(e.payload.begin() + 4, e.payload.end());
        return lines;
    };
    using Lines = std::vector<std::string>;
    const size_t boxesBefore = Boxes().size();
    bool done = false;
    OnModalNamed("commandDialog", [&](QWidget* w) {
        auto* dialog = qobject_cast<radurad::trace::CommandDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        auto* pane = Child<radurad::trace::ConsoleEdit>(dialog, "consolePane");
        ASSERT_EQ(QApplication::focusWidget(), pane);
        const QString answer = "Main 2.10\nBoot 1.02\n>";
        EXPECT_FALSE(pane->ShowsBusy());
        QTest::keyClicks(pane, "ver");
        QTest::keyClick(pane, Qt::Key_Return);
        EXPECT_FALSE(dialog->Logic().IsIdle());
        EXPECT_TRUE(pane->ShowsBusy());
        EXPECT_EQ(pane->viewport()->cursor().shape(), Qt::BusyCursor);
        // Typed while the command runs: nothing of it is taken.
        QTest::keyClicks(pane, "xyzzy");
        QTest::keyClick(pane, Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(pane->toPlainText(), QString(">ver\n")) << pane->toPlainText().toStdString();
        QString shown = ">ver\n" + answer;
        EXPECT_TRUE(WaitFor([&] { return pane->toPlainText() == shown; }, 20000)) << pane->toPlainText().toStdString();
        QTest::qWait(300);
        EXPECT_TRUE(dialog->isVisible()) << "Escape typed while busy closed the window";
        EXPECT_EQ(pane->toPlainText(), shown) << "a key typed while busy came back";
        EXPECT_EQ(sent(), Lines{"ver"});
        EXPECT_FALSE(pane->ShowsBusy());
        EXPECT_EQ(pane->viewport()->cursor().shape(), Qt::IBeamCursor);

        // "xyzzy" is not a command the unit knows: its refusal, once.
        QTest::keyClicks(pane, "xyzzy");
        QTest::keyClick(pane, Qt::Key_Return);
        EXPECT_TRUE(WaitFor([&] { return dialog->Logic().IsIdle() && pane->toPlainText().count('>') == 3; }, 20000))
            << pane->toPlainText().toStdString();
        EXPECT_EQ(sent(), (Lines{"ver", "xyzzy"}));
        const QString refusal = pane->toPlainText().mid(shown.size() + 5 + 1);
        EXPECT_FALSE(refusal.trimmed() == ">") << "no refusal shown";
        EXPECT_EQ(refusal.count('>'), 1) << refusal.toStdString();
        done = true;
        dialog->close();
    });
    Command(cmd::kConsoleCommands);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(done);
    EXPECT_EQ(Boxes().size(), boxesBefore) << Boxes().back();
}

// A command line that fails without the unit's refusal (its answer comes
// garbled) is said in the console window and in an error box; the unit's own
// refusal is said in the window only (above).
TEST_F(TraceProgram, AConsoleCommandThatFailsWithoutTheUnitsRefusalIsSaidInABox) {
    radurad::trace::StoreCommandLogFolder(folder.string());
    unitsim::Faults garbled;
    garbled.replies[unitsim::pa::ConsoleCommand] = {unitsim::ReplyFault::Kind::WrongCode, 0x12345678};
    Unit().setFaults(garbled);
    const std::string failure = text::GetTranslatedText("IDCmmandsErr1");
    std::string boxText;
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    bool done = false;
    OnModalNamed("commandDialog", [&](QWidget* w) {
        auto* pane = Child<radurad::trace::ConsoleEdit>(w, "consolePane");
        OnModal<QMessageBox>([&](QMessageBox* box) {
            boxText = box->text().toStdString();
            boxIcon = box->icon();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QTest::keyClicks(pane, "ver");
        QTest::keyClick(pane, Qt::Key_Return);
        EXPECT_TRUE(WaitFor([&] { return !boxText.empty(); }, 15000)) << "no box";
        EXPECT_TRUE(WaitFor([&] { return pane->toPlainText().contains(QString::fromStdString(failure)); }, 10000))
            << pane->toPlainText().toStdString();
        done = true;
        w->close();
    });
    Command(cmd::kConsoleCommands);
    ASSERT_TRUE(WaitIdle());
    Unit().setFaults({});
    EXPECT_TRUE(done);
    EXPECT_EQ(boxText, failure);
    EXPECT_EQ(boxIcon, QMessageBox::Critical);
}

// The console's menu bar takes its texts and status prompts from its numbered
// menu section in its own command profile (pop-ups take numbers, separators do
// not); its context menu keeps its own texts; the standard edit commands carry
// the string table's texts, in the console's profile and, from the program's
// start, in the main window's Edit menu.
TEST_F(TraceProgram, ConsoleMenusShowTheTranslatedTextsAndPrompts) {
    struct Item {
        const char* name;
        const char* text;
        const char* prompt;
    };
    const Item items[] = {
        {"cmd32861", "&Log Folder...", "Choose the folder that keeps the command console logs"},
        {"cmd32867", "&Close", "Close the command console"},
        {"cmd32865", "Select &All", "Select the whole text of the console"},
        {"cmd32862", "Cu&t", "Cut the selection of the input line"},
        {"cmd32863", "&Copy", "Copy the selection to the clipboard"},
        {"cmd32864", "&Paste", "Paste the clipboard into the input line"},
        {"cmd32866", "&Delete", "Delete the selection of the input line"},
        {"cmd32970", "&Help Topics", "Show the help of the command console"},
        {"cmd32969", "&About...", "Show the program's version"},
    };
    bool done = false;
    OnModalNamed("commandDialog", [&](QWidget* dialog) {
        auto* bar = Child<QMenuBar>(dialog, "commandMenuBar");
        std::vector<std::string> titles;
        for (QAction* a : bar->actions()) titles.push_back(a->text().toStdString());
        EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "&Help"}));
        for (const Item& item : items) {
            auto* a = Child<QAction>(dialog, item.name);
            if (!a) continue;
            EXPECT_EQ(a->text().toStdString(), item.text) << item.name;
            EXPECT_EQ(a->statusTip().toStdString(), item.prompt) << item.name;
        }
        const text::CommandItem* copy = text::CommandManager::instance().CmdGetPtr("CommandDlg", 57634);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->menuText, "&Copy");
        EXPECT_EQ(copy->statusPrompt, "Copy the selection and put it on the clipboard");

        // The context menu: its own texts; Select All selects the pane's text.
        auto* pane = Child<radurad::trace::ConsoleEdit>(dialog, "consolePane");
        pane->WriteProtected(">ver");
        std::vector<std::string> contextTexts, greyed;
        QApplication::clipboard()->clear();
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            poll.stop();
            QAction* selectAll = nullptr;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator()) continue;
                contextTexts.push_back(a->text().toStdString());
                if (!a->isEnabled()) greyed.push_back(a->text().toStdString());
                if (a->text() == "Select All") selectAll = a;
            }
            if (selectAll)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(selectAll).center());
            else
                menu->close();
        });
        poll.start();
        // A right click in the pane (the context-menu event the system sends for it) opens it.
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5), pane->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(pane->viewport(), &rightClick);
        EXPECT_EQ(contextTexts,
                  (std::vector<std::string>{"Cut", "Copy", "Paste", "Delete", "Select All", "Log Folder...", "Close"}));
        // Nothing selected and nothing on the clipboard.
        EXPECT_EQ(greyed, (std::vector<std::string>{"Cut", "Copy", "Paste", "Delete"}));
        EXPECT_EQ(pane->textCursor().selectedText(), pane->toPlainText());

        // Help > About opens the main window's About box over the console.
        bool aboutShown = false;
        OnModalNamed("IDD_ABOUTBOX", [&](QWidget* about) {
            aboutShown = true;
            auto* buttons = about->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            ASSERT_FALSE(buttons->buttons().isEmpty());
            QTest::mouseClick(buttons->buttons().front(), Qt::LeftButton);
        });
        QAction* helpMenu = bar->actions().back();
        QTimer pollHelp;
        pollHelp.setInterval(20);
        QObject::connect(&pollHelp, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || menu != helpMenu->menu()) return;
            pollHelp.stop();
            QAction* about = dialog->findChild<QAction*>("cmd32969");
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(about).center());
        });
        pollHelp.start();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(helpMenu).center());
        EXPECT_TRUE(WaitFor([&] { return aboutShown && QApplication::activeModalWidget() == dialog; }, 10000));
        done = true;
        dialog->close();
    });
    Command(cmd::kConsoleCommands);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(done);

    // The main window's Edit menu (its own menu section says "Copy the selection").
    QAction* mainCopy = Window().action(cmd::kEditCopy);
    ASSERT_NE(mainCopy, nullptr);
    EXPECT_EQ(mainCopy->text().toStdString(), "&Copy");
    EXPECT_EQ(mainCopy->statusTip().toStdString(), "Copy the selection and put it on the clipboard");
    QAction* mainUndo = Window().action(cmd::kEditUndo);
    ASSERT_NE(mainUndo, nullptr);
    EXPECT_EQ(mainUndo->statusTip().toStdString(), "Undo the last action");
}

TEST_F(TraceProgram, DiagnosticsReportTheirResults) {
    ops->with([](unitsim::UnitOpsState& s) { s.diagnosticResults[1] = 0x10; });
    for (uint32_t id : {cmd::kCodecDspDiag, cmd::kAsicDiag}) {
        OnNextBox(Accept);  // the lines go off line
        OnNextBox(Accept);  // the result
        Command(id);
        ASSERT_TRUE(WaitIdle());
    }
    const std::vector<std::string> boxes = Boxes();
    ASSERT_GE(boxes.size(), 4u);
    EXPECT_EQ(boxes[1], T("IDS_RaduradDoc_cpp_Diag3"));
    EXPECT_EQ(boxes[3], T("IDS_RaduradDoc_cpp_Diag8") + " 0x00000010.");
}

TEST_F(TraceProgram, TraceClearClearsWhatIsChosen) {
    traces->with([](unitsim::TraceState& st) {
        st.traceBuffer.assign(64, 1);
        st.errorLog.assign(96, 2);
    });
    const auto choose = [&](bool trace, bool errorLog) {
        OnModalNamed("IDD_INTERNAL_TRACECLEAR", [=](QWidget* dialog) {
            SetBox(Child<QCheckBox>(dialog, "check1163"), trace);
            SetBox(Child<QCheckBox>(dialog, "check1164"), errorLog);
            PressOk(dialog);
        });
    };
    // Nothing chosen: nothing goes to the unit.
    choose(false, false);
    Command(cmd::kTraceClear);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(traces->with([](unitsim::TraceState& st) { return st.kinds; }).empty());

    // Both: the trace buffer first, then the error log.
    choose(true, true);
    Command(cmd::kTraceClear);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(traces->with([](unitsim::TraceState& st) { return st.kinds; }), (std::vector<uint32_t>{2, 3}));
    EXPECT_TRUE(traces->with([](unitsim::TraceState& st) { return st.traceBuffer.empty() && st.errorLog.empty(); }));
    EXPECT_TRUE(Boxes().empty());

    // A refusal shows the trace buffer's failure and stops there.
    traces->with([](unitsim::TraceState& st) {
        st.kinds.clear();
        st.refusal = 5;
    });
    choose(true, true);
    OnNextBox(Accept);
    Command(cmd::kTraceClear);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(traces->with([](unitsim::TraceState& st) { return st.kinds; }), std::vector<uint32_t>{2});
    // The worker's failure box may come after the progress window has gone.
    ASSERT_TRUE(WaitFor([&] { return !Boxes().empty(); }, 10000));
    EXPECT_EQ(Boxes(), std::vector<std::string>{T("IDExceptRaduradDoc2_cpp46")});
}

}  // namespace
