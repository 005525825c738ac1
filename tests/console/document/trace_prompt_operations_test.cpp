// The document's trace, diagnostic, console-command and prompt operations
// against the unit simulator.
#include "tests/console/document/unitops_fixture.h"

#include "console/document/prompt_operations.h"
#include "console/document/trace_operations.h"
#include "console/text/text_format.h"
#include "platform/files.h"
#include "tests/support/file_limits.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace doctest {
namespace {

using namespace radurad;
namespace pa = unitsim::pa;

class console_document_TraceOps : public UnitOpsTest {};
class console_document_PromptOps : public UnitOpsTest {};

// ---------------------------------------------------------------- diagnostics

TEST_F(console_document_TraceOps, DiagnosticsShowTheUnitsResult) {
    struct Case {
        const char* name;
        int kind;
        std::function<void()> unit;
        bool result;
        std::string text;
    };
    // The expected result is true for a failed and for a refused diagnostic too: the return value
    // says that it ran to an end, and only the text tells how. Codes are appended as eight hex
    // digits, so a result of 0x10 reads 0x00000010.
    const std::vector<Case> cases = {
        {"codec passes", 0, [] {}, true, T("IDS_RaduradDoc_cpp_Diag3")},
        {"ASIC passes", 1, [] {}, true, T("IDS_RaduradDoc_cpp_Diag6")},
        {"ASIC fails", 1, [this] { ops->with([](unitsim::UnitOpsState& s) { s.diagnosticResults[1] = 0x10; }); }, true,
         T("IDS_RaduradDoc_cpp_Diag8") + " 0x00000010."},
        {"refused", 0, [this] { Refuse(pa::Diagnostic); }, true, T("IDS_RaduradDoc_cpp_Diag5") + " 0x00000009."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one simulator, so refusals, stored results and recorded texts of the
        // case before are dropped first. The case's own set-up must come after this, or it would
        // be wiped as well.
        ClearRecords();
        ops->with([](unitsim::UnitOpsState& s) {
            s.refused.clear();
            s.diagnosticResults.clear();
        });
        c.unit();
        CRaduradDoc doc(Services());
        EXPECT_EQ(doc.RunDiagnostic(c.kind), c.result);
        // The question to the administrator is recorded in boxes, the outcome in FrameTexts; each
        // must hold exactly one text.
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{T("IDNewMessageLineOFLNAndRestore00")});
        EXPECT_EQ(FrameTexts(1), std::vector<std::string>{c.text});
        EXPECT_EQ(Received(pa::OffLine).size(), 1u) << "the lines went off line for the test";
        EXPECT_TRUE(AllLinesOnline()) << "and came back";
    }
}

TEST_F(console_document_TraceOps, DiagnosticsThatDoNotRun) {
    CRaduradDoc doc(Services());
    EXPECT_FALSE(doc.RunDiagnostic(2));
    EXPECT_TRUE(boxes.Texts().empty()) << "an unknown kind asks nothing";
    // Cancelling the question has to stop the run before the lines are touched, so neither an
    // OffLine nor a Diagnostic request may have reached the unit.
    boxes.answers = {mb::kIdCancel};
    EXPECT_FALSE(doc.RunDiagnostic(0));
    EXPECT_TRUE(Received(pa::Diagnostic).empty());
    EXPECT_TRUE(Received(pa::OffLine).empty());

    // No answer at all: the "no answer" text.
    unitsim::Faults f;
    f.silentFrom = pa::Diagnostic;
    sim.setFaults(f);
    EXPECT_TRUE(doc.RunDiagnostic(0)) << "a diagnostic that said its result has finished";
    EXPECT_EQ(FrameTexts(1), std::vector<std::string>{T("IDS_RaduradDoc_cpp_Diag4")});
}

// ---------------------------------------------------------------- trace settings

TEST_F(console_document_TraceOps, TraceSettingsGoToTheUnitAndIntoTheTable) {
    CRaduradDoc doc(Services());
    auto& admin = doc.AdminTable();
    // Zeroing the record's bytes first means that a match with the sent bytes further down can
    // only come from the write under test.
    std::fill(admin.begin() + kTraceRecordOffset, admin.begin() + kTraceRecordOffset + kTraceRecordSize, 0);
    doc.UnitData().trace[0].codec.trace[0].enabled = 1;
    doc.UnitData().trace[0].codec.trace[0].ports.assign(24, 1);
    ASSERT_TRUE(doc.WriteSystemTraceInfo());
    const auto sent = sim.table(0, kTraceRecordKey);
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->size(), kTraceRecordSize);
    EXPECT_EQ((*sent)[0], 1) << "the real-time trace is on";
    EXPECT_TRUE(std::equal(sent->begin(), sent->end(), admin.begin() + kTraceRecordOffset));

    // Decoded back from the table, the settings are the same.
    doc.UnitData().trace[0].codec = {};
    doc.DecodeSystemTraceInfo();
    EXPECT_EQ(doc.UnitData().trace[0].codec.trace[0].enabled, 1);

    // A refusal keeps the table's old bytes.
    RefuseTable(0, kTraceRecordKey);
    // The setting is now 0 while the table still holds 1 from the accepted write. The table may
    // change only once the unit has taken the record, so a refusal must leave that 1 in place.
    doc.UnitData().trace[0].codec.trace[0].enabled = 0;
    EXPECT_FALSE(doc.WriteSystemTraceInfo());
    EXPECT_EQ(admin[kTraceRecordOffset], 1);
    EXPECT_EQ(FrameTexts(1), std::vector<std::string>{T("IDExceptRaduradDoc_cpp74")});
}

// Gathers all text in one string, so a single comparison shows lost, repeated and reordered texts
// alike. The document is given a plain pointer to it, and the tests clear that pointer before the
// window goes out of scope.
class TraceWindow : public IRealtimeTraceWindow {
public:
    bool WindowExists() const override { return exists; }
    void AppendTraceText(const std::string& text) override { shown += text; }
    void CloseWindow() override { closed = true; }
    bool exists = true;
    bool closed = false;
    std::string shown;
};

TEST_F(console_document_TraceOps, TraceTextGoesToTheWindowAndTheLog) {
    CRaduradDoc doc(Services());
    TraceWindow window;
    doc.OnRealtimeTraceText("lost");  // no window: nothing
    doc.UnitData().realtimeWindow = &window;

    doc.OnRealtimeTraceText("A");  // no log path: the window only
    const std::string log = folder + "/trace.log";
    WriteFile(log, Bytes{'o', 'l', 'd'});
    ::chmod(log.c_str(), 0644);
    doc.UnitData().trace[0].logPath = log;
    doc.OnRealtimeTraceText("B");
    doc.OnRealtimeTraceText("C");
    EXPECT_EQ(window.shown, "ABC");
    EXPECT_EQ(ReadFile(log), (Bytes{'B', 'C'})) << "truncated at the first text, nothing between texts";
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "the trace holds dialled digits: the owner's alone";

    // A file that cannot be made yet: one warning, nothing written, and each
    // later text tries again; once the folder is there the texts are logged.
    doc.UnitData().traceLog.Close();
    std::filesystem::remove_all(folder + "/not_yet");
    const std::string later = folder + "/not_yet/trace.log";
    doc.UnitData().trace[0].logPath = later;
    doc.OnRealtimeTraceText("D");
    doc.OnRealtimeTraceText("E");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{T("IDMsgRaduradDoc_cpp54") + later + "\n" +
                                                      std::strerror(ENOENT) + "\n" + T("IDMsgTraceLogTriedAgain")})
        << "one warning";
    EXPECT_FALSE(std::filesystem::exists(later));
    std::filesystem::create_directories(folder + "/not_yet");
    doc.OnRealtimeTraceText("F");
    doc.OnRealtimeTraceText("G");
    EXPECT_EQ(ReadFile(later), (Bytes{'F', 'G'})) << "written once the file could be made";
    EXPECT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(window.shown, "ABCDEFG");

    EXPECT_TRUE(doc.HasRealtimeTraceWindow());
    doc.CloseRealtimeTraceWindow();
    EXPECT_TRUE(window.closed);
    doc.UnitData().realtimeWindow = nullptr;
}

// Boxes whose loop brings the next trace texts while each is up, as the
// real box's event loop does under a trace flood.
class TraceFloodBoxes : public MessageBoxService {
public:
    // Each box delivers three more texts before it returns. If one of them opened another box,
    // Show would be entered again and depth would reach 2; deepest keeps that peak after the boxes
    // have closed. Without a deliver function the box just records its text.
    int Show(const std::string& text, uint32_t) override {
        texts.push_back(text);
        ++depth;
        deepest = std::max(deepest, depth);
        for (int i = 0; i < 3 && deliver; ++i) deliver();
        --depth;
        return mb::kIdOk;
    }
    std::function<void()> deliver;
    std::vector<std::string> texts;
    int depth = 0, deepest = 0;
};

// A log path that cannot be a log: a link (its target is the user's and
// stays as it was), a link loop, a named pipe (refused at once, never
// waited on), a folder. Every text is shown; the failure warns once, naming
// the file and why; the later texts try the file again, quietly, and it is
// never written.
TEST_F(console_document_TraceOps, ALogPathThatCannotBeALogWarnsOnceAndWritesNothing) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path, const std::string& userFile)> make;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"link to a file of the user's",
         [](const std::string& path, const std::string& userFile) { ::symlink(userFile.c_str(), path.c_str()); },
         std::strerror(ELOOP)},
        {"link loop",
         [](const std::string& path, const std::string&) {
             ::symlink((path + ".b").c_str(), path.c_str());
             ::symlink(path.c_str(), (path + ".b").c_str());
         },
         std::strerror(ELOOP)},
        {"named pipe", [](const std::string& path, const std::string&) { ::mkfifo(path.c_str(), 0600); },
         std::strerror(ENXIO)},
        {"folder", [](const std::string& path, const std::string&) { ::mkdir(path.c_str(), 0700); },
         std::strerror(EISDIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = folder + "/odd_trace_log";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::string userFile = dir + "/notes.txt";
        WriteFile(userFile, Bytes{'m', 'i', 'n', 'e'});
        const std::string path = dir + "/trace.log";
        c.make(path, userFile);

        TraceFloodBoxes flood;
        DocumentServices services = Services();
        services.messageBox = &flood;
        CRaduradDoc doc(services);
        TraceWindow window;
        doc.UnitData().realtimeWindow = &window;
        doc.UnitData().trace[0].logPath = path;
        int sent = 0;
        flood.deliver = [&] {
            const std::string text = "t" + std::to_string(++sent) + "\r\n";
            doc.OnRealtimeTraceText(text.c_str());
        };
        for (int i = 0; i < 4; ++i) flood.deliver();

        EXPECT_EQ(flood.deepest, 1) << "a warning opened inside another's loop";
        // The first text warns; neither those its box brings nor the later ones do.
        EXPECT_EQ(sent, 7);
        EXPECT_NE(window.shown.find("t7"), std::string::npos) << "every text is shown";
        EXPECT_EQ(flood.texts, std::vector<std::string>{T("IDMsgRaduradDoc_cpp54") + path + "\n" + c.reason + "\n" +
                                                        T("IDMsgTraceLogTriedAgain")});
        EXPECT_EQ(ReadFile(userFile), (Bytes{'m', 'i', 'n', 'e'})) << "the user's file was written";
        EXPECT_FALSE(doc.UnitData().traceLog.IsOpen());
        doc.UnitData().realtimeWindow = nullptr;
    }
}

// A write that fails on the open log (the file may grow no more for now),
// before its first byte or partway, warns once and keeps what the file held
// before it, with nothing of the failed text; the next text tries again and
// is written after it.
TEST_F(console_document_TraceOps, AFailedWriteKeepsTheLogAndTheNextTextTriesAgain) {
    struct Case {
        const char* name;
        rlim_t limit;  // the size files of this process may grow to for one text
    };
    const std::vector<Case> cases = {{"nothing of it fits", 2}, {"it fails partway", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        CRaduradDoc doc(Services());
        TraceWindow window;
        doc.UnitData().realtimeWindow = &window;
        const std::string log = folder + "/held_back.log";
        std::filesystem::remove(log);
        doc.UnitData().trace[0].logPath = log;
        doc.OnRealtimeTraceText("A1");
        ASSERT_EQ(ReadFile(log), (Bytes{'A', '1'}));

        struct rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        struct rlimit held = before;
        held.rlim_cur = c.limit;
        void (*previous)(int) = ::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &held), 0);
        doc.OnRealtimeTraceText("B2");
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, previous);

        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{T("IDMsgRaduradDoc_cpp54") + log + "\n" +
                                                          platform::readFailureText(EFBIG) + "\n" +
                                                          T("IDMsgTraceLogTriedAgain")});
        EXPECT_TRUE(doc.UnitData().traceLog.IsOpen());
        doc.OnRealtimeTraceText("C3");
        doc.OnRealtimeTraceText("D4");
        EXPECT_EQ(ReadFile(log), (Bytes{'A', '1', 'C', '3', 'D', '4'})) << "kept, and written on after the failure";
        EXPECT_EQ(boxes.Texts().size(), 1u);
        EXPECT_EQ(window.shown, "A1B2C3D4");
        doc.UnitData().realtimeWindow = nullptr;
    }
}

// A full log moved aside whose new file cannot be made (no file can be
// opened for now): the part before is in ".old", so the later texts try to
// make the file again, and the first one that can goes on in it after the
// note of where the earlier part is. The log was warned about before (its
// folder came late): no other box.
TEST_F(console_document_TraceOps, ANewFileNotMadeAfterMovingAsideIsTriedAgain) {
    CRaduradDoc doc(Services());
    TraceWindow window;
    doc.UnitData().realtimeWindow = &window;
    const std::string dir = folder + "/remade";
    std::filesystem::remove_all(dir);
    const std::string log = dir + "/trace.log";
    doc.UnitData().trace[0].logPath = log;
    doc.UnitData().traceLog.SetMaxSize(10);
    doc.OnRealtimeTraceText("A0\r\n");
    std::filesystem::create_directories(dir);
    doc.OnRealtimeTraceText("A1\r\n");
    doc.OnRealtimeTraceText("B2\r\n");
    ASSERT_EQ(ReadFile(log), (Bytes{'A', '1', '\r', '\n', 'B', '2', '\r', '\n'}));
    {
        test_support::NoMoreFiles held(test_support::OpenDescriptorOf(log));
        ASSERT_TRUE(held.held());
        doc.OnRealtimeTraceText("C3\r\n");  // full: moved aside, no new file
        doc.OnRealtimeTraceText("D4\r\n");
    }
    EXPECT_EQ(ReadFile(log + ".old"), (Bytes{'A', '1', '\r', '\n', 'B', '2', '\r', '\n'}));
    EXPECT_FALSE(std::filesystem::exists(log));
    doc.UnitData().traceLog.SetMaxSize(1000);
    doc.OnRealtimeTraceText("E5\r\n");
    doc.OnRealtimeTraceText("F6\r\n");
    const Bytes made = ReadFile(log);
    const std::string text(made.begin(), made.end());
    EXPECT_NE(text.find(".old"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.find("\r\n") + 2), "E5\r\nF6\r\n") << "written on in the file made again";
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{T("IDMsgRaduradDoc_cpp54") + log + "\n" +
                                                      std::strerror(ENOENT) + "\n" + T("IDMsgTraceLogTriedAgain")});
    EXPECT_EQ(window.shown, "A0\r\nA1\r\nB2\r\nC3\r\nD4\r\nE5\r\nF6\r\n");
    doc.UnitData().realtimeWindow = nullptr;
}

// Once warned that the texts try the file again, a log that then opens,
// fills and cannot move aside says that it stopped: its own box, after the
// one up now has closed (the texts its loop brings open none inside it).
TEST_F(console_document_TraceOps, ALogThatStopsAfterAWarningSaysSo) {
    const std::string dir = folder + "/stops_later";
    std::filesystem::remove_all(dir);
    const std::string log = dir + "/trace.log";
    TraceFloodBoxes flood;
    DocumentServices services = Services();
    services.messageBox = &flood;
    CRaduradDoc doc(services);
    TraceWindow window;
    doc.UnitData().realtimeWindow = &window;
    doc.UnitData().trace[0].logPath = log;
    doc.UnitData().traceLog.SetMaxSize(20);
    int sent = 0;
    flood.deliver = [&] {
        // The folder comes while the first warning is up; its ".old" name is taken.
        if (sent == 1) std::filesystem::create_directories(log + ".old/inside");
        doc.OnRealtimeTraceText(("text " + std::to_string(++sent) + "\r\n").c_str());
    };
    flood.deliver();

    EXPECT_EQ(flood.deepest, 1) << "a warning opened inside another's loop";
    EXPECT_EQ(flood.texts,
              (std::vector<std::string>{
                  T("IDMsgRaduradDoc_cpp54") + log + "\n" + std::strerror(ENOENT) + "\n" + T("IDMsgTraceLogTriedAgain"),
                  T("IDMsgRaduradDoc_cpp54") + log + "\n" +
                      text::FormatTranslatedText("IDMsgTraceLogNotMovedAside", {log + ".old", std::strerror(EISDIR)}) +
                      "\n" + T("IDMsgTraceLogOff")}));
    EXPECT_EQ(ReadFile(log), (Bytes{'t', 'e', 'x', 't', ' ', '2', '\r', '\n', 't', 'e', 'x', 't', ' ', '3', '\r', '\n'}))
        << "what was written is kept";
    EXPECT_EQ(sent, 7);
    EXPECT_NE(window.shown.find("text 7"), std::string::npos) << "every text is shown";
    doc.UnitData().realtimeWindow = nullptr;
}

// The log is bounded as the communication log is: a full file moves aside
// to ".old" and the trace goes on in a new one, so two files at most.
TEST_F(console_document_TraceOps, TheTraceLogMovesAsideWhenFull) {
    const std::string path = folder + "/bounded_trace.log";
    // A ".old" file left from earlier could satisfy the size checks below without the log ever
    // having moved.
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".old");
    constexpr size_t kBound = 400;
    CTraceLogFile log(kBound);
    std::string why;
    ASSERT_TRUE(log.Open(path, &why)) << why;
    const std::string line(30, 'x');
    // A line is 32 bytes with its line end, so twelve take 384 and a thirteenth would make 416,
    // over the bound. The 40 lines come to 1280 bytes, more than two files of 400 can hold, so a
    // later move also has to replace an existing ".old" file.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(log.Write(line + "\r\n", &why)) << why;
    EXPECT_LE(std::filesystem::file_size(path), kBound);
    EXPECT_LE(std::filesystem::file_size(path + ".old"), kBound);
    EXPECT_GT(std::filesystem::file_size(path + ".old"), 0u);
    struct stat st {};
    // The file that was moved aside holds the same kind of text, so it must be as private as the
    // current one.
    ASSERT_EQ(::stat((path + ".old").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    log.Close();
}

// A full log whose ".old" name is another name of the log itself does not
// move aside (the rename does nothing): it keeps what it holds and is closed,
// never emptied to go on.
TEST_F(console_document_TraceOps, ALogWhoseOldNameIsItselfKeepsWhatItHolds) {
    const std::string path = folder + "/linked_trace.log";
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".old");
    CTraceLogFile log(10);
    std::string why;
    ASSERT_TRUE(log.Open(path, &why)) << why;
    ASSERT_TRUE(log.Write("A1\r\nB2\r\n", &why)) << why;
    ASSERT_EQ(::link(path.c_str(), (path + ".old").c_str()), 0);
    EXPECT_FALSE(log.Write("C3\r\n", &why));
    EXPECT_EQ(why, text::FormatTranslatedText("IDMsgTraceLogNotMovedAside", {path + ".old", std::strerror(EEXIST)}));
    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(log.AwaitsNewFile()) << "no later text would make it anew";
    EXPECT_EQ(ReadFile(path), (Bytes{'A', '1', '\r', '\n', 'B', '2', '\r', '\n'}));
}

// ---------------------------------------------------------------- console command

TEST_F(console_document_TraceOps, ConsoleCommandsAnswerTheConsoleWindow) {
    // Only "stat" is given an answer here; the other command below relies on having none.
    maintenance->with([](unitsim::MaintenanceState& s) { s.consoleAnswers["stat"] = "all ports idle"; });
    CRaduradDoc doc(Services());
    // Stands in for the console window. The message only announces the answer; its text is fetched
    // with ConsoleCommandAnswer, which is why each check waits for the message first.
    platform::ThreadMessageQueue window([](const platform::Message&) -> intptr_t { return 0; });
    ASSERT_TRUE(doc.SendConsoleCommand(&window, "stat"));
    platform::Message m;
    ASSERT_TRUE(window.getMessage(m, 5000));
    EXPECT_EQ(m.msg, kConsoleAnswerMessage);
    EXPECT_EQ(ConsoleCommandAnswer(), "all ports idle");

    // True here as well, although the unit refuses the command: the return value speaks for the
    // sending, not for the outcome.
    ASSERT_TRUE(doc.SendConsoleCommand(&window, "nonsense"));
    ASSERT_TRUE(window.getMessage(m, 5000));
    EXPECT_NE(ConsoleCommandAnswer(), "all ports idle");
    // The console window shows the refusal itself: no second box says it again.
    EXPECT_FALSE(ui.PumpUntil([&] { return !FrameTexts().empty(); }, 500)) << FrameTexts(1).front();
}

// ---------------------------------------------------------------- prompts

Bytes Pattern(size_t n) {
    Bytes b(n);
    // The bytes run 7, 38, 69 and so on. As 31 is odd, the sequence repeats only after 256 bytes,
    // so data shifted by a few bytes, or by a 508-byte packet, do not compare equal.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 31 + 7);
    return b;
}

TEST_F(console_document_PromptOps, CustomizationFillsTheRecordAndLeavesNoFile) {
    CRaduradDoc doc(Services());
    const Bytes data = Pattern(kPromptsDataSize);
    maintenance->with([&](unitsim::MaintenanceState& s) { s.promptCustomization = data; });
    ASSERT_TRUE(doc.OpenPromptCustomization());
    EXPECT_EQ(std::memcmp(doc.UnitData().prompts->data, data.data(), data.size()), 0);
    EXPECT_FALSE(std::filesystem::exists(PromptCustomizationFilePath()));

    // A short answer: the part read stays, the failure is told.
    maintenance->with([&](unitsim::MaintenanceState& s) { s.promptCustomization = Bytes(1000, 0x42); });
    EXPECT_FALSE(doc.OpenPromptCustomization());
    EXPECT_EQ(FrameTexts(1), std::vector<std::string>{T("IDExceptRaduradDoc_cpp58")});
    EXPECT_EQ(doc.UnitData().prompts->data[999], 0x42);
    // The full transfer above left 1000 * 31 + 7 = 31007 here, which is 31 as a byte. Reading 0
    // therefore shows that the record was cleared before the short answer was filled in, not
    // merely overwritten from the front.
    EXPECT_EQ(doc.UnitData().prompts->data[1000], 0);
    EXPECT_FALSE(std::filesystem::exists(PromptCustomizationFilePath()));

    // Drops the text of the short answer, so the one checked next belongs to the refusal, which
    // has a text of its own.
    ClearRecords();
    Refuse(pa::List);
    EXPECT_FALSE(doc.OpenPromptCustomization());
    EXPECT_EQ(FrameTexts(1), std::vector<std::string>{T("IDExceptRaduradDoc_cpp54")});
}

TEST_F(console_document_PromptOps, ANewDocumentsPromptRecord) {
    CRaduradDoc doc(Services());
    const PROMPTS_DATA& p = *doc.UnitData().prompts;
    // The first two bytes form a number with the low byte first: 0x00 and 0x08 give 2048. The
    // shift binds tighter than the bitwise or, so no parentheses are needed.
    EXPECT_EQ(p.data[0] | p.data[1] << 8, 2048);
    const size_t table = 4 + 8192;  // block 0's 256-byte table
    EXPECT_EQ(p.data[table], 0xFF);
    EXPECT_EQ(p.data[table + 1], 0x00);
    EXPECT_EQ(p.data[4], 0);
    size_t covered = 0;
    for (const PromptsPiece& piece : PromptsDataPieces()) {
        // Each piece must begin where the one before ended, so a gap, an overlap or a wrong order
        // fails at the piece concerned. The total after the loop catches a missing end.
        EXPECT_EQ(piece.offset, covered);
        covered += piece.size;
    }
    EXPECT_EQ(covered, kPromptsDataSize);
}

// A wave file in the unit's format, `size` bytes in all.
Bytes UnitWave(size_t size) {
    // RIFF numbers are stored low byte first: 505, which is 0x01F9, becomes F9 01.
    auto put16 = [](Bytes& b, uint16_t v) {
        b.push_back(v & 0xFF);
        b.push_back(v >> 8);
    };
    auto put32 = [](Bytes& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
    };
    // These fields must agree with each other. A 256-byte mono block of 4-bit ADPCM has a 4-byte
    // header carrying one sample, then 252 bytes of two samples each, which makes 505. At 8000
    // samples a second that is 8000 * 256 / 505, about 4055 bytes a second.
    Bytes fmt;
    put16(fmt, 17);
    put16(fmt, 1);
    put32(fmt, 8000);
    put32(fmt, 4055);
    put16(fmt, 256);
    put16(fmt, 4);
    put16(fmt, 2);
    put16(fmt, 505);
    // 48 is what precedes the sound: 12 bytes of RIFF and WAVE, 8 + 20 for the format chunk and 8
    // for the data chunk's head. The size must be at least that, or this unsigned subtraction
    // wraps round.
    const size_t dataSize = size - 48;
    Bytes out{'R', 'I', 'F', 'F'};
    // The RIFF length leaves out its own tag and length field, hence 8 less than the file.
    put32(out, static_cast<uint32_t>(size - 8));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 20);
    out.insert(out.end(), fmt.begin(), fmt.end());
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, static_cast<uint32_t>(dataSize));
    const Bytes sound = Pattern(dataSize);
    out.insert(out.end(), sound.begin(), sound.end());
    return out;
}

TEST_F(console_document_PromptOps, ImportSendsTheFileInPacketsOf508Bytes) {
    CRaduradDoc doc(Services());
    // 1016 is exactly 2 * 508, so the packet list checked below also shows that no empty packet
    // follows a file that ends on a packet boundary.
    const Bytes wave = UnitWave(1016);
    PromptImportRequest request;
    request.filePath = folder + "/prompt.wav";
    WriteFile(request.filePath, wave);
    request.kind = 131;
    request.number = 4;
    request.mailbox = "205";
    ASSERT_TRUE(doc.ImportPrompt(request));
    // The import writes the sound's length back into the request: 968 for this file, without the
    // 48 bytes before the sound.
    EXPECT_EQ(request.waveDataSize, 1016u - 48u);
    const auto imports = ops->with([](unitsim::UnitOpsState& s) { return s.imports; });
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].size, 1016u);
    EXPECT_EQ(imports[0].data, wave);
    EXPECT_EQ(imports[0].packetSizes, (std::vector<size_t>{508, 508}));

    // Not a number: mailbox 0.
    auto lastMailbox = [this] { return ops->with([](unitsim::UnitOpsState& s) { return s.imports.back().mailbox; }); };
    // The value sent for "0" is taken as the yardstick for "abc". The last comparison, with the
    // import for "205", makes sure that the mailbox has an influence at all; otherwise equal
    // values would prove nothing.
    request.mailbox = "0";
    ASSERT_TRUE(doc.ImportPrompt(request));
    const uint32_t zero = lastMailbox();
    request.mailbox = "abc";
    ASSERT_TRUE(doc.ImportPrompt(request));
    EXPECT_EQ(lastMailbox(), zero);
    EXPECT_NE(imports[0].mailbox, zero);
    EXPECT_TRUE(FrameTexts().empty());
}

TEST_F(console_document_PromptOps, ImportFailures) {
    CRaduradDoc doc(Services());
    PromptImportRequest request;
    request.kind = 3;
    request.number = 1;
    request.filePath = folder + "/other.wav";
    // 200 bytes of 0x01 lack the RIFF head, so this import fails because of the file itself. The
    // second one has a proper wave and fails at the unit, and each cause has its own text.
    WriteFile(request.filePath, Bytes(200, 1));
    EXPECT_FALSE(doc.ImportPrompt(request));
    request.filePath = folder + "/prompt.wav";
    WriteFile(request.filePath, UnitWave(2000));
    Refuse(pa::Import);
    EXPECT_FALSE(doc.ImportPrompt(request));
    EXPECT_EQ(FrameTexts(2), (std::vector<std::string>{T("IDExceptRaduradDoc_cpp69"), T("IDExceptRaduradDoc_cpp71")}));
}

TEST_F(console_document_PromptOps, DeletingPromptsReportsTheOutcome) {
    CRaduradDoc doc(Services());
    PromptDeleteRequest request;
    request.kind = 3;
    request.numbers = {1, 2, 3};
    doc.DeletePrompt(request);
    // lastDeleted is an index into numbers, not a prompt number: 2 stands for the third entry,
    // prompt 3.
    EXPECT_EQ(request.lastDeleted, 2);
    EXPECT_EQ(Received(pa::PromptDelete).size(), 3u);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{T("IDMsgRaduradDoc_cpp62"), T("IDMsgRaduradDoc_cpp64")}));

    boxes.Clear();
    maintenance->with([](unitsim::MaintenanceState& s) { s.promptOk = false; });
    doc.DeletePrompt(request);
    // The same request is used again, so the 2 of the first run must be replaced; -1 says that not
    // even the first prompt was deleted.
    EXPECT_EQ(request.lastDeleted, -1);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{T("IDMsgRaduradDoc_cpp62"), T("IDMsgRaduradDoc_cpp63")}));

    boxes.Clear();
    // Received would still find the deletions of the runs above, so the transcript has to be
    // emptied before checking that a cancelled question sends none.
    sim.clearTranscript();
    boxes.answers = {mb::kIdCancel};
    doc.DeletePrompt(request);
    EXPECT_TRUE(Received(pa::PromptDelete).empty());
}

TEST_F(console_document_PromptOps, ASwitchThatFailsIsNamed) {
    CRaduradDoc doc(Services());
    doc.UnitData().promptSwitches = {{0, 1, true}, {2, 5, false}};
    doc.ApplyPromptSwitches();
    const auto turns = Received(pa::Turn);
    ASSERT_EQ(turns.size(), 2u);
    // The second switch, {2, 5, false}, goes out as 18, 5 and 0: its first value is translated for
    // the unit, the number is passed on as it is, and false becomes 0.
    EXPECT_EQ(turns[1].word(1), 18u);
    EXPECT_EQ(turns[1].word(2), 5u);
    EXPECT_EQ(turns[1].word(3), 0u);
    EXPECT_TRUE(boxes.Texts().empty());

    Refuse(pa::Turn);
    doc.ApplyPromptSwitches();
    // An index into promptSwitches, so 0 is the first entry. Both switches would be refused, yet
    // only one box appears.
    EXPECT_EQ(doc.UnitData().failedSwitch, 0);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{text::FormatTranslatedText("IDS_RaduradDoc_cpp_Prmpt4", {1u, 2u})});
}

TEST_F(console_document_PromptOps, TheUnitEndingACallIsTold) {
    CRaduradDoc doc(Services());
    doc.UnitData().calledExtension = "205";
    doc.OnPlayRecordNotification(12);
    // The first notification uses up the extension, so the same one arriving again finds it empty
    // and names nobody.
    doc.OnPlayRecordNotification(12);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{text::FormatTranslatedText("IDS_RaduradDoc_cpp_Call1", {"205"}),
                                                       text::FormatTranslatedText("IDS_RaduradDoc_cpp_Call1", {""})}));
    doc.UnitData().calledExtension = "7";
    // Notification 17 must clear the called extension just as 12 does.
    doc.OnPlayRecordNotification(17);
    EXPECT_EQ(doc.CallExtension(), "");
}

}  // namespace
}  // namespace doctest

namespace doctest {
namespace {

// The user cancels while the unit's data come: the unit is told, the
// record and the disk keep nothing of the transfer.
TEST_F(console_document_PromptOps, CancellingTheFetchTellsTheUnit) {
    const Bytes data = Pattern(kPromptsDataSize);
    maintenance->with([&](unitsim::MaintenanceState& s) { s.promptCustomization = data; });
    unitsim::Faults f;
    f.stallAtDataPacket = 3;  // the unit stops sending after two packets
    sim.setFaults(f);
    DocumentServices services = Services();
    // Taken before the fetch starts, so the wait below reacts only to a List command that comes
    // after this point.
    const size_t from = sim.transcriptSize();
    // The fetch keeps the test's own thread busy, so Cancel has to come from a second one. The
    // thread lives outside the callbacks because it must be joined after the fetch; destroying a
    // joinable std::thread ends the program.
    std::thread canceller;
    services.makeProgressView = [&](bool) {
        auto v = std::make_unique<HeadlessProgressView>(ui);
        v->onShown = [&] {
            canceller = std::thread([&] {
                // While the unit holds back its third packet, the user presses Cancel.
                sim.waitForCommand(pa::List, std::chrono::seconds(5), from);
                // List arriving does not mean that data have come. The pause gives the two packets
                // time to arrive, so that the cancel meets a transfer already partly received.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                // Cancel is passed through ui.Call instead of being called straight from this
                // helper thread.
                ui.Call([] { g_FullProgressDlg.OnCancelCommand(); });
            });
        };
        return v;
    };
    CRaduradDoc doc(services);
    // A copy of the whole record, not a reference, as the document's own may change during the
    // fetch.
    const PROMPTS_DATA before = *doc.UnitData().prompts;
    EXPECT_FALSE(doc.OpenPromptCustomization());
    canceller.join();
    EXPECT_EQ(Received(pa::ListCancel).size(), 1u);
    // Unlike a short answer, which leaves the part read in the record, a cancelled fetch must
    // leave every byte as it was.
    EXPECT_EQ(std::memcmp(doc.UnitData().prompts->data, before.data, sizeof before.data), 0);
    EXPECT_FALSE(std::filesystem::exists(PromptCustomizationFilePath()));
    EXPECT_TRUE(FrameTexts().empty()) << "a cancel is no failure to report";
}

}  // namespace
}  // namespace doctest
