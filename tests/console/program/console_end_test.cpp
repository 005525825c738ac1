// The console program under load and at its end, against a simulated unit on
// loopback that floods it with trace texts and notifications: the real-time
// trace window closed under the flood, again and again, answers at once and
// switches the unit's trace off; the pages' reads end under the floods, and a
// hanging one closes with the lost link; SIGTERM with the window open (flood
// or not, a page read under way or not) ends the console within five
// seconds, cleanly (a sanitizer report would change its exit code); so do
// SIGTERM and SIGINT while the console is busy with the unit (the trace
// window coming, a page's read, an Apply on a slow unit), the unit's trace
// switched off before the link goes.
//
// Driven over the console's remote control, as console_road_test does.
#include "tests/console/program/default_image.h"
#include "tests/console/program/remote_client.h"
#include "console/document/imagefile.h"
#include "schedbackup/engine/status_files.h"
#include "tools/seedconn/console_launch.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/simulator.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace cl = consolelaunch;
namespace fs = std::filesystem;
using consoletest::Control;
using Clock = std::chrono::steady_clock;

const std::string kEndBinDir = CONSOLE_RUN_BIN_DIR;
constexpr int kRealtimeTrace = 32913;
constexpr uint32_t kTraceRecordKey = 30;
constexpr auto kEndBound = std::chrono::seconds(5);

class console_endProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = std::string(CONSOLE_RUN_OUTPUT_DIR) + "/" + info->name();
        fs::remove_all(m_root);
        m_home = std::make_unique<cl::PrivateHome>(m_root + "/home");
        m_env = m_home->env();
        m_env["LSAN_OPTIONS"] = std::string("suppressions=") + CONSOLE_RUN_LSAN_SUPPRESSIONS;
        m_env["QT_QPA_PLATFORM"] = "offscreen";
        m_env["VP_LANG_DIR"] = CONSOLE_RUN_LANG_DIR;
        const std::string defaults = kEndBinDir + "/PBXDefaults/defaultadmi200.adm";
        if (!fs::exists(defaults)) {
            fs::create_directories(kEndBinDir + "/PBXDefaults");
            const std::vector<uint8_t> image = defaultImageFromSimulator();
            const std::string part = defaults + "." + std::to_string(::getpid());
            std::ofstream(part, std::ios::binary)
                .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
            fs::rename(part, defaults);
        }

        unitsim::Config config;
        config.layout = 10;
        config.maxTableSize = radurad::imagefile::kFileSize;
        m_unit = std::make_unique<unitsim::Simulator>(config);
        ASSERT_TRUE(unitsim::LoadRealisticUnit(*m_unit, 10));
        prepareUnit(*m_unit);
        ASSERT_TRUE(m_unit->start());
        ASSERT_TRUE(cl::SeedConnection(kEndBinDir, m_env, m_unit->port()));

        m_console = std::make_unique<cl::Process>();
        m_control = std::make_unique<Control>();
        const int fd = m_control->open();
        ASSERT_GE(fd, 0);
        cl::Env env = m_env;
        env["RADURAD_CONTROL_FD"] = std::to_string(fd);
        ASSERT_TRUE(m_console->start(kEndBinDir + "/radurad", {"/CONNECT"}, env, false, fd));
        m_control->handedOver();
        ASSERT_TRUE(m_control->waitForState("state", "0")) << "not on line";
        ASSERT_TRUE(m_control->waitFor([&] { return m_control->state()["modal"] == "-"; }));
    }

    // What a case's unit does beyond the realistic unit's tables.
    virtual void prepareUnit(unitsim::Simulator&) {}

    void TearDown() override {
        flood(false);
        if (m_console && m_console->running()) m_console->stop(SIGKILL, 5000);
        if (m_unit) m_unit->stop();
        m_unit.reset();
    }

    void flood(bool on, bool notifications = true) {
        if (!m_unit) return;
        unitsim::Faults f = m_unit->faults();
        f.floodTraces = on;
        f.floodNotifications = on && notifications;
        m_unit->setFaults(f);
    }

    // Whether the unit was asked for the table since the transcript was cleared.
    bool readOf(uint32_t table) {
        for (const unitsim::TranscriptEntry& e : m_unit->transcript())
            if (e.type == unitsim::kCommand && e.code() == unitsim::pa::Read && e.word(1) == table) return true;
        return false;
    }

    // The unit's real-time trace switch (the trace record's first byte).
    int unitTraceSwitch() {
        const std::optional<unitsim::Bytes> record = m_unit->table(0, kTraceRecordKey);
        return record && !record->empty() ? (*record)[0] : -1;
    }

    // The trace command, its options with the real-time trace on, OK: the
    // window shows and the unit's trace is on.
    void openTraceWindow() {
        Control& c = *m_control;
        ASSERT_EQ(c.ask("command " + std::to_string(kRealtimeTrace)), "ok");
        ASSERT_TRUE(c.waitFor([&] { return c.ask("dialog") == "IDD_SYSTEM_TRACE"; })) << c.ask("dialog");
        ASSERT_EQ(c.ask("check check1348 1"), "ok");
        ASSERT_EQ(c.ask("accept"), "ok");
        ASSERT_TRUE(c.waitFor("window realtimeTraceWindow", "1"));
        ASSERT_TRUE(c.waitFor([&] { return c.state()["modal"] == "-"; })) << c.ask("box");
        ASSERT_TRUE(c.waitFor([&] { return unitTraceSwitch() == 1; })) << "the unit's trace is not on";
    }

    // The page's sub-tab that shows the item of the parameter tree, as the
    // user picks it.
    static bool showItem(Control& c, const std::string& path) {
        if (c.ask("param " + path).rfind("error", 0) != 0) return true;
        std::istringstream strips(c.ask("tabs"));
        std::string strip;
        for (int bar = 0; std::getline(strips, strip, '|'); ++bar) {
            std::istringstream fields(strip);
            std::string name;
            int count = 0;
            fields >> name >> count;
            for (int tab = 0; tab < count; ++tab) {
                if (c.ask("tab " + std::to_string(bar) + " " + std::to_string(tab)) != "ok") continue;
                if (c.waitFor([&] { return c.ask("param " + path).rfind("error", 0) != 0; }, 1000)) return true;
            }
        }
        return false;
    }

    // Another console, with a home of its own, on line to the same unit.
    struct OtherConsole {
        std::unique_ptr<cl::PrivateHome> home;
        Control control;
        cl::Process process;
        ~OtherConsole() {
            if (process.running()) process.stop(SIGKILL, 5000);
        }
    };
    void startOtherConsole(OtherConsole& other, const std::string& name) {
        other.home = std::make_unique<cl::PrivateHome>(m_root + "/" + name);
        cl::Env env = other.home->env();
        for (const char* n : {"LSAN_OPTIONS", "QT_QPA_PLATFORM", "VP_LANG_DIR"}) env[n] = m_env[n];
        ASSERT_TRUE(cl::SeedConnection(kEndBinDir, env, m_unit->port()));
        const int fd = other.control.open();
        ASSERT_GE(fd, 0);
        env["RADURAD_CONTROL_FD"] = std::to_string(fd);
        ASSERT_TRUE(other.process.start(kEndBinDir + "/radurad", {"/CONNECT"}, env, false, fd));
        other.control.handedOver();
        ASSERT_TRUE(other.control.waitForState("state", "0")) << name << " is not on line";
        ASSERT_TRUE(other.control.waitFor([&] { return other.control.state()["modal"] == "-"; }));
    }

    // The page chosen as the user picks it; its reading ends.
    static void showPage(Control& c, int page) {
        ASSERT_EQ(c.ask("page " + std::to_string(page)), "ok");
        ASSERT_TRUE(c.waitFor([&] { return c.ask("page") == std::to_string(page) && c.state()["modal"] == "-"; }))
            << c.ask("state") << "; box: " << c.ask("box");
    }

    // SIGTERM (or SIGINT): the console ends its work within the bound and
    // then exits with status 0. Its work has ended when it closes its
    // control channel, as its application ends; what the process does after
    // that (the sanitizers' leak scan at its exit, slow on a loaded machine)
    // is not the console's and is not in the bound.
    void endsOnSigterm(int signal = SIGTERM) {
        ASSERT_TRUE(m_console->waitUntilCatches(signal, 15000)) << "the console takes no " << strsignal(signal);
        endsOnSignalNow(signal);
    }
    // The same, the signal sent at once: the moment is the caller's.
    void endsOnSignalNow(int signal) {
        const auto start = Clock::now();
        ASSERT_EQ(::kill(m_console->pid(), signal), 0);
        const bool ended = m_control->waitClosed(30000);
        const auto took = Clock::now() - start;
        const std::optional<int> exit = m_console->wait(15000);
        ASSERT_TRUE(ended) << "the console did not end its work on " << strsignal(signal);
        ASSERT_TRUE(exit) << "the console did not end on " << strsignal(signal);
        EXPECT_EQ(*exit, 0);
        EXPECT_LT(took, kEndBound) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    }

    // The unit's log since it was last cleared: the trace record was
    // written, every write of it came before the console's disconnect
    // notice, and the unit's trace is off.
    void expectTraceOffBeforeTheLinkGoes() {
        EXPECT_EQ(unitTraceSwitch(), 0) << "the unit's trace is still on";
        std::optional<size_t> traceWrite, notice;
        const std::vector<unitsim::TranscriptEntry> log = m_unit->transcript();
        for (size_t k = 0; k < log.size(); ++k) {
            const unitsim::TranscriptEntry& entry = log[k];
            if (entry.type == unitsim::kCommand && entry.code() == unitsim::pa::Write && entry.word(1) == 0u &&
                entry.word(2) == kTraceRecordKey)
                traceWrite = k;
            if (entry.type == unitsim::kNotification && entry.code() == unitsim::kDisconnectNotice && !notice)
                notice = k;
        }
        ASSERT_TRUE(traceWrite) << "no trace record reached the unit";
        ASSERT_TRUE(notice) << "the unit was not told of the end";
        EXPECT_LT(*traceWrite, *notice);
    }

    // Whether the unit's log shows a write of (table 0, key) whose data has come.
    bool writeDataCame(uint32_t key) {
        bool command = false;
        for (const unitsim::TranscriptEntry& e : m_unit->transcript()) {
            if (e.type == unitsim::kCommand && e.code() == unitsim::pa::Write)
                command = e.word(1) == 0u && e.word(2) == key;
            else if (command && e.type == unitsim::kData)
                return true;
        }
        return false;
    }

    std::string m_root;
    std::unique_ptr<cl::PrivateHome> m_home;
    cl::Env m_env;
    std::unique_ptr<unitsim::Simulator> m_unit;
    std::unique_ptr<Control> m_control;
    std::unique_ptr<cl::Process> m_console;
};

TEST_F(console_endProgram, TraceWindowClosedUnderAFloodAnswersAndSwitchesTheUnitsTraceOff) {
    Control& c = *m_control;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        openTraceWindow();
        flood(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ASSERT_EQ(c.ask("close realtimeTraceWindow"), "ok");
        // The window's thread answers within a second while the trace stops.
        for (int i = 0; i < 5; ++i) {
            const auto asked = Clock::now();
            EXPECT_NE(c.ask("state"), "");
            EXPECT_LT(Clock::now() - asked, std::chrono::seconds(1)) << "the console did not answer in time";
        }
        ASSERT_TRUE(c.waitFor("window realtimeTraceWindow", "0")) << c.ask("state") << "; box: " << c.ask("box");
        ASSERT_TRUE(c.waitFor([&] { return unitTraceSwitch() == 0; })) << "the unit's trace is still on";
        ASSERT_TRUE(c.waitFor([&] { return c.state()["modal"] == "-"; })) << c.ask("box");
        flood(false);
        m_unit->clearTranscript();
    }
    EXPECT_EQ(c.state()["state"], "0") << "the link went under the flood";
    // The end's time is the next test's; here it must only be clean.
    const std::optional<int> exit = m_console->stop(SIGTERM, 15000);
    ASSERT_TRUE(exit) << "the console did not end on SIGTERM";
    EXPECT_EQ(*exit, 0);
}

// The pages' reads with the trace window open under both floods, as a user
// walks them from the selection bar: each read reaches the unit and ends,
// its progress window closes and the page shows.
TEST_F(console_endProgram, PageReadsUnderBothFloodsFinish) {
    Control& c = *m_control;
    openTraceWindow();
    flood(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    struct Road {
        int page;
        uint32_t table;  // a table the page's read asks for
    };
    const Road road[] = {{1, 2}, {0, 1}, {3, 5}};
    for (const Road& r : road) {
        SCOPED_TRACE(r.page);
        m_unit->clearTranscript();
        ASSERT_EQ(c.ask("page " + std::to_string(r.page)), "ok");
        ASSERT_TRUE(c.waitFor([&] { return c.ask("page") == std::to_string(r.page) && c.state()["modal"] == "-"; }))
            << c.ask("state") << "; box: " << c.ask("box");
        EXPECT_TRUE(readOf(r.table)) << "the page's table was not read";
    }
    EXPECT_EQ(c.state()["state"], "0") << "the link went under the flood";
    endsOnSigterm();
}

// A page read that the unit leaves hanging under both floods, then the unit
// goes: the lost link's box shows, the read's progress window closes with it,
// and the console still ends at once on SIGTERM.
TEST_F(console_endProgram, UnitGoneUnderAHangingPageReadClosesItsProgressWindow) {
    Control& c = *m_control;
    openTraceWindow();
    unitsim::Faults f = m_unit->faults();
    f.stallAtDataPacket = 2;
    m_unit->setFaults(f);
    flood(true);
    ASSERT_EQ(c.ask("page 1"), "ok");
    ASSERT_TRUE(c.waitFor([&] { return c.state()["modal"] == "other"; })) << "no progress window";
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    m_unit->stop();
    std::string box;
    ASSERT_TRUE(c.waitForBox(box)) << c.ask("state");
    EXPECT_NE(box.find("connection to the unit was lost"), std::string::npos) << box;
    ASSERT_EQ(c.ask("press ok"), "ok");
    EXPECT_TRUE(c.waitFor([&] { return c.state()["modal"] == "-"; })) << c.ask("state") << "; box: " << c.ask("box");
    EXPECT_EQ(c.state()["state"], "1");
    endsOnSigterm();
}

// The real-time trace's log file, typed into the trace options as a user
// types it, in the place of a link to a file of the user's, a link loop, a
// named pipe, a folder, a file another user made there first (a neighbour's
// in a shared folder), another name of a file of the user's: under a flood
// the console answers, warns once, naming the file and why and that the log
// is off, and the trace window's Close button then closes it at once; what
// was there is left as it was. A plain file is written and is the owner's
// alone. SIGTERM then ends the console within five seconds.
TEST_F(console_endProgram, ATraceLogInAnOddPlaceWarnsOnceAndWritesNothingThere) {
    Control& c = *m_control;
    const std::string dir = m_root + "/logs";
    fs::create_directories(dir);
    const std::string userFile = dir + "/notes.txt";
    const std::string notes = "the user's own notes\n";
    std::ofstream(userFile, std::ios::binary) << notes;
    constexpr uid_t kNeighbour = 65534;
    const std::string neighbours = "the neighbour's own notes\n";
    const std::string warning = "The trace log file cannot be written: ";
    const std::string off =
        "The trace goes on in the window. Each new trace text tries the file again, and the trace is written to it "
        "as soon as it can be.";
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        std::string reason;  // "" for a log that is written
    };
    const std::vector<Case> cases = {
        {"link to a file of the user's", [&](const std::string& p) { fs::create_symlink(userFile, p); },
         std::strerror(ELOOP)},
        {"link loop",
         [](const std::string& p) {
             fs::create_symlink(p + ".b", p);
             fs::create_symlink(p, p + ".b");
         },
         std::strerror(ELOOP)},
        {"named pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, std::strerror(ENXIO)},
        {"folder", [](const std::string& p) { fs::create_directories(p + "/inside"); }, std::strerror(EISDIR)},
        {"a neighbour's file",
         [&](const std::string& p) {
             std::ofstream(p, std::ios::binary) << neighbours;
             ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
             ASSERT_EQ(::chown(p.c_str(), kNeighbour, kNeighbour), 0);
         },
         "The file belongs to another user; it is left as it is."},
        {"another name of a file of the user's", [&](const std::string& p) { fs::create_hard_link(userFile, p); },
         "The file has other names (hard links); it is left as it is."},
        {"plain file", [](const std::string&) {}, ""},
    };
    const auto contentOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = dir + "/trace" + std::to_string(++n) + ".log";
        k.make(path);
        struct stat before {};
        ::lstat(path.c_str(), &before);
        const std::string contentBefore = S_ISREG(before.st_mode) ? contentOf(path) : "";
        // The options, the trace on, the log file's name typed into its field.
        ASSERT_EQ(c.ask("command " + std::to_string(kRealtimeTrace)), "ok");
        ASSERT_TRUE(c.waitFor([&] { return c.ask("dialog") == "IDD_SYSTEM_TRACE"; })) << c.ask("dialog");
        ASSERT_EQ(c.ask("check check1348 1"), "ok");
        for (int tab = 0; tab < 40 && c.ask("focus").find(" edit1157") == std::string::npos; ++tab) {
            ASSERT_EQ(c.ask("key Tab"), "ok");
            ASSERT_TRUE(c.waitFor("pending", "0"));
        }
        ASSERT_NE(c.ask("focus").find(" edit1157"), std::string::npos) << c.ask("focus");
        ASSERT_EQ(c.ask("text " + path), "ok");
        ASSERT_TRUE(c.waitFor("pending", "0"));
        ASSERT_EQ(c.ask("accept"), "ok");
        ASSERT_TRUE(c.waitFor("window realtimeTraceWindow", "1"));
        flood(true);
        // Under the flood: every warning taken as it comes, the console answering.
        std::vector<std::string> boxes;
        const auto floodEnd = Clock::now() + std::chrono::seconds(4);
        while (Clock::now() < floodEnd) {
            const auto asked = Clock::now();
            const std::string modal = c.state()["modal"];
            ASSERT_LT(Clock::now() - asked, std::chrono::seconds(2)) << "the console did not answer in time";
            if (modal == "box") {
                boxes.push_back(c.ask("box"));
                c.ask("press ok");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Still under the flood, the window's Close button.
        ASSERT_TRUE(c.waitFor([&] { return c.state()["modal"] == "-"; }, 2000))
            << "a warning came back: " << c.ask("box");
        ASSERT_EQ(c.ask("click closeButton"), "ok");
        ASSERT_TRUE(c.waitFor("window realtimeTraceWindow", "0")) << c.ask("state") << "; box: " << c.ask("box");
        flood(false);
        ASSERT_TRUE(c.waitFor([&] { return c.state()["modal"] == "-"; })) << c.ask("box");
        if (k.reason.empty()) {
            EXPECT_TRUE(boxes.empty()) << boxes.front();
            EXPECT_GT(fs::file_size(path), 0u);
            EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        } else {
            EXPECT_EQ(boxes, std::vector<std::string>{warning + path + " " + k.reason + " " + off});
            struct stat after {};
            ASSERT_EQ(::lstat(path.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode) << "what was there changed";
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_ino, before.st_ino);
            if (S_ISREG(after.st_mode)) {
                EXPECT_EQ(contentOf(path), contentBefore) << "what was there was written";
            }
        }
        EXPECT_EQ(contentOf(userFile), notes) << "the user's file was written";
    }
    endsOnSigterm();
}

// Ended by SIGTERM at the moments of those roads: trace window open or not,
// under a flood or not, a page read under way (one the unit leaves hanging).
TEST_F(console_endProgram, SigtermEndsTheConsoleWithinFiveSeconds) {
    struct Moment {
        const char* name;
        bool window;
        bool flooding;
        bool reading = false;
    };
    const Moment moments[] = {
        {"trace window open under a flood", true, true},
        {"trace window open", true, false},
        {"under a flood", false, true},
        {"page read under way, trace window open under a flood", true, true, true},
        {"page read under way", false, false, true},
    };
    for (size_t i = 0; i < std::size(moments); ++i) {
        const Moment& m = moments[i];
        SCOPED_TRACE(m.name);
        if (i) {
            TearDown();
            SetUp();
        }
        if (m.window) openTraceWindow();
        if (m.flooding) {
            flood(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        }
        if (m.reading) {
            unitsim::Faults f = m_unit->faults();
            f.stallAtDataPacket = 2;
            m_unit->setFaults(f);
            ASSERT_EQ(m_control->ask("page 1"), "ok");
            ASSERT_TRUE(m_control->waitFor([&] { return m_control->state()["modal"] == "other"; }));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        endsOnSigterm();
    }
}

// Every end of the console with the real-time trace window open switches the
// unit's trace off before the link goes: the trace record's write reaches the
// unit before the console's disconnect notice.
TEST_F(console_endProgram, EveryEndSwitchesTheUnitsTraceOffBeforeTheLinkGoes) {
    enum class How { Signal, ExitCommand, CloseWindow };
    struct End {
        const char* name;
        How how;
        int signal = 0;
    };
    const End ends[] = {
        {"SIGTERM", How::Signal, SIGTERM},
        {"SIGINT", How::Signal, SIGINT},
        {"File > Exit", How::ExitCommand},
        {"the main window closed", How::CloseWindow},
    };
    constexpr int kAppExit = 57665;
    for (size_t i = 0; i < std::size(ends); ++i) {
        const End& e = ends[i];
        SCOPED_TRACE(e.name);
        if (i) {
            TearDown();
            SetUp();
        }
        Control& c = *m_control;
        openTraceWindow();
        m_unit->clearTranscript();
        if (e.how == How::Signal) {
            const std::optional<int> exit = m_console->stop(e.signal, 15000);
            ASSERT_TRUE(exit) << "the console did not end";
            EXPECT_EQ(*exit, 0);
        } else {
            ASSERT_EQ(c.ask(e.how == How::ExitCommand ? "command " + std::to_string(kAppExit) : "close MainFrame"), "ok");
            // Closing while on line is asked first.
            std::string box;
            ASSERT_TRUE(c.waitForBox(box)) << c.ask("state");
            ASSERT_EQ(c.ask("press yes"), "ok") << box;
            ASSERT_TRUE(m_console->wait(15000)) << "the console did not end";
        }
        expectTraceOffBeforeTheLinkGoes();
    }
}

// A stop signal at a moment the console is busy with the unit, the trace
// window open: just after the window comes (its settings' write starting
// under its progress window), just after a page is chosen, while the page's
// read runs, and while an Apply waits for a slow unit. Each ends within five
// seconds, and the unit's trace is switched off before the link goes.
TEST_F(console_endProgram, AStopWhileTheConsoleIsBusyEndsInTimeAndSwitchesTheTraceOffFirst) {
    enum class Moment { TraceStart, PageChosen, PageRead, SlowApply };
    struct Stop {
        const char* name;
        int signal;
        Moment moment;
    };
    const Stop stops[] = {
        {"SIGTERM just after the trace window comes", SIGTERM, Moment::TraceStart},
        {"SIGINT just after the trace window comes", SIGINT, Moment::TraceStart},
        {"SIGTERM just after a page is chosen", SIGTERM, Moment::PageChosen},
        {"SIGINT just after a page is chosen", SIGINT, Moment::PageChosen},
        {"SIGTERM while a page's read runs", SIGTERM, Moment::PageRead},
        {"SIGINT while a page's read runs", SIGINT, Moment::PageRead},
        {"SIGTERM during an Apply on a slow unit", SIGTERM, Moment::SlowApply},
        {"SIGINT during an Apply on a slow unit", SIGINT, Moment::SlowApply},
    };
    constexpr uint32_t kDiallingRecord = 15;
    const std::string pauseTime = "IDDialParams|IDDpPauseTime1";
    for (size_t i = 0; i < std::size(stops); ++i) {
        const Stop& s = stops[i];
        SCOPED_TRACE(s.name);
        if (i) {
            TearDown();
            SetUp();
        }
        Control& c = *m_control;
        ASSERT_TRUE(m_console->waitUntilCatches(s.signal, 15000));
        switch (s.moment) {
            case Moment::TraceStart:
                m_unit->clearTranscript();
                ASSERT_EQ(c.ask("command " + std::to_string(kRealtimeTrace)), "ok");
                ASSERT_TRUE(c.waitFor([&] { return c.ask("dialog") == "IDD_SYSTEM_TRACE"; })) << c.ask("dialog");
                ASSERT_EQ(c.ask("check check1348 1"), "ok");
                ASSERT_EQ(c.ask("accept"), "ok");
                ASSERT_TRUE(c.waitFor("window realtimeTraceWindow", "1"));
                break;
            case Moment::PageChosen:
            case Moment::PageRead:
                openTraceWindow();
                m_unit->clearTranscript();
                ASSERT_EQ(c.ask("page 1"), "ok");
                // The read has begun: the unit was asked for the page's table.
                if (s.moment == Moment::PageRead) ASSERT_TRUE(c.waitFor([&] { return readOf(2); }));
                break;
            case Moment::SlowApply: {
                openTraceWindow();
                ASSERT_EQ(c.ask("page 4"), "ok");
                ASSERT_TRUE(c.waitFor([&] { return c.ask("page") == "4" && c.state()["modal"] == "-"; }))
                    << c.ask("state") << "; box: " << c.ask("box");
                ASSERT_TRUE(showItem(c, pauseTime));
                ASSERT_EQ(c.ask("param " + pauseTime + " 1500"), "ok");
                // The unit takes far longer than the end may to store the record.
                unitsim::Faults f = m_unit->faults();
                f.slowWrites[{0, kDiallingRecord}] = std::chrono::seconds(60);
                m_unit->setFaults(f);
                m_unit->clearTranscript();
                ASSERT_EQ(c.ask("button ID_PAGE_APPLY"), "ok");
                // The questions it brings answered, until the record's data has reached the unit.
                ASSERT_TRUE(c.waitFor([&] {
                    if (writeDataCame(kDiallingRecord)) return true;
                    if (c.ask("box") != "-" && c.ask("press yes") != "ok") c.ask("press ok");
                    return false;
                })) << c.ask("state") << "; box: " << c.ask("box");
                break;
            }
        }
        endsOnSignalNow(s.signal);
        expectTraceOffBeforeTheLinkGoes();
    }
}

// Two consoles read the unit's System Parameters; one changes a PBX
// parameter, the other a dialling parameter, and both apply: each writes the
// record it changed and no other, so both edits reach the unit.
TEST_F(console_endProgram, TwoConsolesEditsOnDifferentRecordsOfOneTableBothReachTheUnit) {
    constexpr uint32_t kPbxRecord = 12, kDiallingRecord = 15;
    constexpr int kSystemParametersPage = 4;
    OtherConsole other;
    ASSERT_NO_FATAL_FAILURE(startOtherConsole(other, "home2"));
    Control& second = other.control;
    Control& first = *m_control;
    for (Control* c : {&first, &second}) {
        ASSERT_EQ(c->ask("page " + std::to_string(kSystemParametersPage)), "ok");
        ASSERT_TRUE(c->waitFor([&] {
            return c->ask("page") == std::to_string(kSystemParametersPage) && c->state()["modal"] == "-";
        })) << c->ask("state") << "; box: " << c->ask("box");
    }
    // The records as they lie in the unit's administration table, which
    // keyed writes change in place.
    struct Place {
        uint32_t key;
        size_t offset, size;
    };
    const Place places[] = {{kPbxRecord, 3760, 296}, {kDiallingRecord, 4538, 24}};
    for (const Place& p : places) m_unit->mapKeyedRecord(0, p.key, p.offset);
    const auto record = [&](uint32_t key) {
        const unitsim::Bytes admin = m_unit->table(0, unitsim::kNoKey).value_or(unitsim::Bytes());
        for (const Place& p : places)
            if (p.key == key && admin.size() >= p.offset + p.size)
                return unitsim::Bytes(admin.begin() + static_cast<std::ptrdiff_t>(p.offset),
                                      admin.begin() + static_cast<std::ptrdiff_t>(p.offset + p.size));
        return unitsim::Bytes();
    };
    const unitsim::Bytes pbxBefore = record(kPbxRecord), diallingBefore = record(kDiallingRecord);
    ASSERT_FALSE(pbxBefore.empty());
    ASSERT_FALSE(diallingBefore.empty());
    // An edit and Apply; the boxes it brings are answered Yes or OK.
    auto editAndApply = [&](Control& c, const std::string& path, const std::string& value) {
        ASSERT_TRUE(showItem(c, path)) << path;
        ASSERT_EQ(c.ask("param " + path + " " + value), "ok") << path;
        ASSERT_EQ(c.ask("button ID_PAGE_APPLY"), "ok");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(c.waitFor([&] {
            if (c.ask("box") != "-") c.ask(c.ask("press yes") == "ok" ? "state" : "press ok");
            return c.state()["modal"] == "-";
        })) << c.ask("state");
        EXPECT_EQ(c.ask("param " + path), value);
    };
    editAndApply(first, "IDPBXParams|IDPBXEnv|IDPbxWaitTimeForRecCID", "7");
    const unitsim::Bytes pbxAfter = record(kPbxRecord);
    EXPECT_NE(pbxAfter, pbxBefore) << "the PBX parameter did not reach the unit";
    EXPECT_EQ(record(kDiallingRecord), diallingBefore);
    m_unit->clearTranscript();
    editAndApply(second, "IDDialParams|IDDpPauseTime1", "1500");
    EXPECT_NE(record(kDiallingRecord), diallingBefore) << "the dialling parameter did not reach the unit";
    EXPECT_EQ(record(kPbxRecord), pbxAfter) << "the second console wrote back the PBX record it did not change";
    // The second console wrote table 0's dialling record alone, and no trunk groups.
    std::vector<uint32_t> written;
    for (const unitsim::TranscriptEntry& e : m_unit->transcript())
        if (e.type == unitsim::kCommand && e.code() == unitsim::pa::Write && e.word(1) == 0u)
            written.push_back(e.word(2).value_or(0));
        else if (e.type == unitsim::kCommand && e.code() == unitsim::pa::Write)
            ADD_FAILURE() << "table " << e.word(1).value_or(0) << " written";
    EXPECT_EQ(written, std::vector<uint32_t>{kDiallingRecord});
    other.process.stop(SIGTERM, 15000);
}

// One setting of a record as a console's user changes it: an item of the
// page's parameter tree (path) or a cell of its grid (the row whose column
// rowColumn reads rowText, the column).
struct Setting {
    const char* path;
    int column = -1;
    int rowColumn = 0;
    const char* rowText = nullptr;
    const char* value = nullptr;
    const char* otherValue = nullptr;  // when the unit holds value already
};

struct SharedRecord {
    const char* name;
    int page;
    Setting a, b;
};

// Two settings of one record of the unit, each changed by one console.
const SharedRecord kSharedRecords[] = {
    {"PBX environment (table 0, key 12)",
     4,
     {"IDPBXParams|IDPBXEnv|IDPbxMaxExtNoLen", -1, 0, nullptr, "4", "5"},
     {"IDPBXParams|IDPBXEnv|IDPbxCallWaitSeq", -1, 0, nullptr, "F7", "F8"}},
    {"dialling parameters (table 0, key 15)",
     4,
     {"IDDialParams|IDDpPauseTime1", -1, 0, nullptr, "1500", "1600"},
     {"IDDialParams|IDDpPauseTime2", -1, 0, nullptr, "2500", "2600"}},
    {"a class of service (table 2)",
     1,
     {nullptr, 1, 0, "5", "Sales desk", "Sales room"},
     {nullptr, 2, 0, "5", nullptr, nullptr}},
    {"a mailbox (table 1)",
     0,
     {nullptr, 1, 0, "103", "Ada", "Eve"},
     {nullptr, 4, 0, "103", "5", "6"}},
};

void PrintTo(const SharedRecord& record, std::ostream* out) {
    *out << record.name;
}

class SharedRecordEdits : public console_endProgram {
protected:
    // The lines go off line for a mailbox write.
    void prepareUnit(unitsim::Simulator& unit) override { m_maintenance = unitsim::installMaintenanceHandlers(unit); }
    std::shared_ptr<unitsim::Maintenance> m_maintenance;

    // The ask that reads (no value) or sets the setting.
    static std::string settingAsk(Control& c, const Setting& s, const std::string& value = {}) {
        if (s.path) return "param " + std::string(s.path) + (value.empty() ? "" : " " + value);
        const std::string row = c.ask("row " + std::to_string(s.rowColumn) + " " + s.rowText);
        return "cell " + row + " " + std::to_string(s.column) + (value.empty() ? "" : " " + value);
    }
    static std::string read(Control& c, const Setting& s) {
        if (s.path && !showItem(c, s.path)) return "error not shown";
        return c.ask(settingAsk(c, s));
    }
    // A value for the setting the unit does not hold yet: the case's own, or
    // for a choice the next the cell's editor offers.
    static std::string newValue(Control& c, const Setting& s) {
        const std::string now = read(c, s);
        if (s.value) return now == s.value ? s.otherValue : s.value;
        // A setting whose values the case leaves open: the first other value
        // among a few the unit keeps for most settings.
        for (const char* v : {"1", "2", "0", "3", "Yes", "No"})
            if (now != v && c.ask(settingAsk(c, s, v)) == "ok") return v;
        return {};
    }
    // The change typed and the page applied; every box it brings is
    // answered `answer` and its text kept.
    static void change(Control& c, const Setting& s, const std::string& value, std::vector<std::string>& boxes,
                       const std::string& answer = "yes") {
        if (s.path) ASSERT_TRUE(showItem(c, s.path)) << s.path;
        ASSERT_EQ(c.ask(settingAsk(c, s, value)), "ok") << settingAsk(c, s, value);
        ASSERT_EQ(c.ask("button ID_PAGE_APPLY"), "ok");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(c.waitFor([&] {
            const std::string box = c.ask("box");
            if (box != "-") {
                boxes.push_back(box);
                if (c.ask("press " + answer) != "ok") c.ask("press ok");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return false;
            }
            return c.state()["modal"] == "-";
        })) << c.ask("state");
    }
    static bool saysOthersChanged(const std::vector<std::string>& boxes) {
        for (const std::string& box : boxes)
            if (box.find("Another console or program changed") != std::string::npos) return true;
        return false;
    }
};

class TwoConsolesOneRecord : public SharedRecordEdits, public ::testing::WithParamInterface<SharedRecord> {};

// Two consoles read one record of the unit; each changes a setting of it of
// its own and applies, in both orders: a third console then reads both
// changes from the unit, and neither console asked or warned of the other.
TEST_P(TwoConsolesOneRecord, EditsOfTwoConsolesOnOneRecordBothReachTheUnit) {
    const SharedRecord& record = GetParam();
    for (bool aFirst : {true, false}) {
        SCOPED_TRACE(aFirst ? "A applies first" : "B applies first");
        if (!aFirst) {
            TearDown();
            SetUp();
        }
        OtherConsole other;
        ASSERT_NO_FATAL_FAILURE(startOtherConsole(other, aFirst ? "homeB1" : "homeB2"));
        Control& a = *m_control;
        Control& b = other.control;
        // Both read the unit before either writes.
        ASSERT_NO_FATAL_FAILURE(showPage(a, record.page));
        ASSERT_NO_FATAL_FAILURE(showPage(b, record.page));
        const std::string aValue = newValue(a, record.a), bValue = newValue(b, record.b);
        ASSERT_FALSE(aValue.empty());
        ASSERT_FALSE(bValue.empty());
        std::vector<std::string> aBoxes, bBoxes;
        if (aFirst) {
            ASSERT_NO_FATAL_FAILURE(change(a, record.a, aValue, aBoxes));
            ASSERT_NO_FATAL_FAILURE(change(b, record.b, bValue, bBoxes));
        } else {
            ASSERT_NO_FATAL_FAILURE(change(b, record.b, bValue, bBoxes));
            ASSERT_NO_FATAL_FAILURE(change(a, record.a, aValue, aBoxes));
        }
        EXPECT_FALSE(saysOthersChanged(aBoxes)) << "A asked of a change it does not replace";
        EXPECT_FALSE(saysOthersChanged(bBoxes)) << "B asked of a change it does not replace";
        other.process.stop(SIGTERM, 15000);
        // The third reader.
        OtherConsole third;
        ASSERT_NO_FATAL_FAILURE(startOtherConsole(third, aFirst ? "homeC1" : "homeC2"));
        ASSERT_NO_FATAL_FAILURE(showPage(third.control, record.page));
        EXPECT_EQ(read(third.control, record.a), aValue) << "A's change is not on the unit";
        EXPECT_EQ(read(third.control, record.b), bValue) << "B's change is not on the unit";
        third.process.stop(SIGTERM, 15000);
    }
}

std::string SharedRecordName(const ::testing::TestParamInfo<SharedRecord>& info) {
    static const char* const kNames[] = {"PbxEnvironment", "DiallingParameters", "ClassOfService", "Mailbox"};
    return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(Records, TwoConsolesOneRecord, ::testing::ValuesIn(kSharedRecords), SharedRecordName);

// Two consoles change the same setting of one record to different values:
// the console that applies second asks, naming the record, before its value
// replaces the other's; Yes puts its value on the unit, No keeps the other's
// (and its other changes still go).
TEST_F(SharedRecordEdits, TheSecondConsoleAsksBeforeItReplacesTheSameSettingOfTheOther) {
    const Setting waitSeq{"IDPBXParams|IDPBXEnv|IDPbxCallWaitSeq"};
    const Setting pause1{"IDDialParams|IDDpPauseTime1"};
    for (const char* answer : {"yes", "no"}) {
        SCOPED_TRACE(answer);
        if (std::string(answer) == "no") {
            TearDown();
            SetUp();
        }
        OtherConsole other;
        ASSERT_NO_FATAL_FAILURE(startOtherConsole(other, std::string("homeB_") + answer));
        Control& a = *m_control;
        Control& b = other.control;
        ASSERT_NO_FATAL_FAILURE(showPage(a, 4));
        ASSERT_NO_FATAL_FAILURE(showPage(b, 4));
        std::vector<std::string> aBoxes, bBoxes;
        ASSERT_NO_FATAL_FAILURE(change(b, waitSeq, "F7", bBoxes));
        EXPECT_FALSE(saysOthersChanged(bBoxes));
        // A changes the same setting, and a setting of another record.
        ASSERT_TRUE(showItem(a, pause1.path));
        ASSERT_EQ(a.ask(std::string("param ") + pause1.path + " 1700"), "ok");
        ASSERT_NO_FATAL_FAILURE(change(a, waitSeq, "F9", aBoxes, answer));
        ASSERT_TRUE(saysOthersChanged(aBoxes)) << "A replaced B's value without a word";
        for (const std::string& box : aBoxes)
            if (box.find("Another console or program changed") != std::string::npos)
                EXPECT_NE(box.find("the PBX environment"), std::string::npos) << box;
        other.process.stop(SIGTERM, 15000);
        OtherConsole third;
        ASSERT_NO_FATAL_FAILURE(startOtherConsole(third, std::string("homeC_") + answer));
        ASSERT_NO_FATAL_FAILURE(showPage(third.control, 4));
        EXPECT_EQ(read(third.control, waitSeq),
                  std::string(answer) == "yes" ? "F9" : "F7");
        EXPECT_EQ(read(third.control, pause1), "1700");
        third.process.stop(SIGTERM, 15000);
    }
}

// A table the unit takes only whole, whose entries shift: another console
// changed it after this one read it. The second console to apply asks,
// naming the table, before its table replaces the unit's; Yes puts its table
// on the unit, No (the default: Enter) keeps the unit's, and its own edits
// stay unsent but marked (the next Apply asks again). The first console's
// Apply, with nobody else's change, asks nothing.
struct WholeTableEdit {
    const char* name;
    int page;
    const char* tableName;  // as the question names it
    uint32_t table;
    // Makes the console's change (its own text `mark`) and applies it.
    std::function<void(Control&, const std::string& mark)> edit;
};

class WholeTableEdits : public SharedRecordEdits {
public:
    // The sub-tab of the page shown whose grid has a row reading TEXT in COLUMN.
    static bool showGridRow(Control& c, int column, const std::string& text) {
        auto found = [&] {
            const std::string row = c.ask("row " + std::to_string(column) + " " + text);
            return row.rfind("error", 0) != 0 && row != "-1";
        };
        if (found()) return true;
        std::istringstream strips(c.ask("tabs"));
        std::string strip;
        for (int bar = 0; std::getline(strips, strip, '|'); ++bar) {
            std::istringstream fields(strip);
            std::string name;
            int count = 0;
            fields >> name >> count;
            for (int tab = 0; tab < count; ++tab) {
                if (c.ask("tab " + std::to_string(bar) + " " + std::to_string(tab)) != "ok") continue;
                if (c.waitFor(found, 1000)) return true;
            }
        }
        return false;
    }
    // The first tab of each strip of the page shown, until the key opens the
    // dialog of that resource name.
    static bool openFromFirstTab(Control& c, const std::string& key, const std::string& dialog) {
        std::istringstream strips(c.ask("tabs"));
        std::string strip;
        for (int bar = 0; std::getline(strips, strip, '|'); ++bar) {
            if (c.ask("tab " + std::to_string(bar) + " 0") != "ok") continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            c.ask("key " + key);
            if (c.waitFor([&] { return c.ask("dialog") == dialog; }, 2000)) return true;
            if (c.ask("dialog") != "-") c.ask("reject");
        }
        return false;
    }
    // Presses Apply; the boxes it brings are kept and answered by `answer`:
    // "yes", or "enter" for the box's default button.
    static void apply(Control& c, std::vector<std::string>& boxes, const std::string& answer) {
        ASSERT_EQ(c.ask("button ID_PAGE_APPLY"), "ok");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(c.waitFor([&] {
            const std::string box = c.ask("box");
            if (box != "-") {
                boxes.push_back(box);
                if (answer == "enter")
                    c.ask("key Return");
                else if (c.ask("press " + answer) != "ok")
                    c.ask("press ok");
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return false;
            }
            return c.state()["modal"] == "-";
        })) << c.ask("state");
    }
    static bool asksOfTable(const std::vector<std::string>& boxes, const std::string& table) {
        for (const std::string& box : boxes)
            if (box.find("Another console or program changed " + table) != std::string::npos &&
                box.find("not written") != std::string::npos)
                return true;
        return false;
    }
    // Whether the unit's table holds the text (a name or description as the
    // table stores it).
    bool unitHolds(uint32_t table, const std::string& text) {
        const unitsim::Bytes bytes = m_unit->table(table, unitsim::kNoKey).value_or(unitsim::Bytes());
        return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
    }
};

const WholeTableEdit kWholeTables[] = {
    {"CallerIdRouting", 3, "the caller ID routing", 6,
     [](Control& c, const std::string& mark) {
         // B names the first caller, A the second: entries of one table.
         const std::string number = mark[0] == 'B' ? "0301234567" : "0409876543";
         ASSERT_TRUE(WholeTableEdits::showGridRow(c, 0, number)) << c.ask("tabs");
         const std::string row = c.ask("row 0 " + number);
         ASSERT_EQ(c.ask("cell " + row + " 1 " + mark), "ok");
     }},
    {"MailboxGroups", 4, "the mailbox groups", 3,
     [](Control& c, const std::string& mark) {
         // The group shown first renamed in its dialog: the Edit button's
         // mnemonic on the mailbox groups' tab.
         ASSERT_TRUE(WholeTableEdits::openFromFirstTab(c, "Alt+I", "IDD_SYSTEMGROUP")) << c.ask("tabs") << c.ask("box");
         ASSERT_EQ(c.ask("type name " + mark), "ok");
         ASSERT_EQ(c.ask("accept"), "ok");
         ASSERT_TRUE(c.waitFor([&] { return c.state()["modal"] == "-"; })) << c.ask("box");
     }},
};

void PrintTo(const WholeTableEdit& table, std::ostream* out) {
    *out << table.name;
}

class WholeTableReplaced : public WholeTableEdits, public ::testing::WithParamInterface<WholeTableEdit> {};

TEST_P(WholeTableReplaced, TheSecondConsoleAsksBeforeItsTableReplacesTheOthers) {
    const WholeTableEdit& t = GetParam();
    const std::string bMark = "Bravo desk", aMark = "Alpha desk";
    for (const char* answer : {"yes", "enter"}) {
        SCOPED_TRACE(answer);
        if (std::string(answer) != "yes") {
            TearDown();
            SetUp();
        }
        OtherConsole other;
        ASSERT_NO_FATAL_FAILURE(startOtherConsole(other, std::string("homeB_") + answer));
        Control& a = *m_control;
        Control& b = other.control;
        ASSERT_NO_FATAL_FAILURE(showPage(a, t.page));
        ASSERT_NO_FATAL_FAILURE(showPage(b, t.page));
        std::vector<std::string> aBoxes, bBoxes;
        ASSERT_NO_FATAL_FAILURE(t.edit(b, bMark));
        ASSERT_NO_FATAL_FAILURE(apply(b, bBoxes, "yes"));
        EXPECT_FALSE(saysOthersChanged(bBoxes)) << "B asked though nobody else changed the table";
        ASSERT_TRUE(unitHolds(t.table, bMark)) << "B's change is not on the unit; its boxes: "
                                                 << ::testing::PrintToString(bBoxes);
        const unitsim::Bytes afterB = m_unit->table(t.table, unitsim::kNoKey).value_or(unitsim::Bytes());

        ASSERT_NO_FATAL_FAILURE(t.edit(a, aMark));
        ASSERT_NO_FATAL_FAILURE(apply(a, aBoxes, answer));
        ASSERT_TRUE(asksOfTable(aBoxes, t.tableName)) << "A replaced B's table without a word";
        if (std::string(answer) == "yes") {
            EXPECT_TRUE(unitHolds(t.table, aMark)) << "Yes: A's table is not on the unit";
            EXPECT_FALSE(unitHolds(t.table, bMark)) << "Yes: A's table did not replace B's";
        } else {
            EXPECT_EQ(m_unit->table(t.table, unitsim::kNoKey).value_or(unitsim::Bytes()), afterB)
                << "No: the unit's table changed";
            // A's edit is still marked: the next Apply asks again.
            aBoxes.clear();
            ASSERT_NO_FATAL_FAILURE(apply(a, aBoxes, "enter"));
            EXPECT_TRUE(asksOfTable(aBoxes, t.tableName)) << "A's unsent edit was dropped";
            EXPECT_EQ(m_unit->table(t.table, unitsim::kNoKey).value_or(unitsim::Bytes()), afterB);
        }
        other.process.stop(SIGTERM, 15000);
    }
}

std::string WholeTableName(const ::testing::TestParamInfo<WholeTableEdit>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Tables, WholeTableReplaced, ::testing::ValuesIn(kWholeTables), WholeTableName);

// The unattended backup program asks for the unit; while the question stands
// an Apply starts (a click queued before it) and the administrator answers
// Yes: the Apply reaches the unit, the unit is handed over once it has, and
// the console can connect again.
TEST_F(console_endProgram, AHandOverDuringAnApplyEndsWithTheConsoleAbleToConnect) {
    Control& c = *m_control;
    constexpr int kConnect = 32775;
    ASSERT_EQ(c.ask("page 4"), "ok");
    ASSERT_TRUE(c.waitFor([&] { return c.ask("page") == "4" && c.state()["modal"] == "-"; })) << c.ask("box");
    const std::string path = "IDDialParams|IDDpPauseTime1";
    ASSERT_TRUE(showItem(c, path));
    ASSERT_EQ(c.ask("param " + path + " 2000"), "ok");
    // The program's request, as it writes it into the shared status files.
    const std::string dataHome =
        m_env.count("XDG_DATA_HOME") ? m_env["XDG_DATA_HOME"] : m_env["HOME"] + "/.local/share";
    const tressavel::DataFolder folder(dataHome + "/vpadmin/V10");
    {
        tressavel::StatusFiles program(folder);
        ASSERT_TRUE(program.Lock());
        program.ReadScheduler();
        program.Scheduler().words = {1, 1, 0, 1, 0};
        program.WriteScheduler();
        program.Unlock();
    }
    std::string box;
    ASSERT_TRUE(c.waitForBox(box));
    ASSERT_NE(box.find("unattended backup program"), std::string::npos) << box;
    m_unit->clearTranscript();
    ASSERT_EQ(c.ask("button ID_PAGE_APPLY"), "ok");
    // The Apply runs over the question; Yes once the question is in front.
    ASSERT_TRUE(c.waitFor([&] {
        const std::string now = c.ask("box");
        if (now.find("unattended backup program") != std::string::npos) return c.ask("press yes") == "ok";
        if (now != "-") c.ask("press yes");
        return false;
    })) << c.ask("state");
    ASSERT_TRUE(c.waitForState("state", "1"));
    ASSERT_TRUE(c.waitFor([&] { return c.state()["modal"] == "-" && c.ask("page") == "-1"; }))
        << c.ask("state") << "; box: " << c.ask("box") << "; page " << c.ask("page");
    bool written = false;
    for (const unitsim::TranscriptEntry& e : m_unit->transcript())
        written = written || (e.type == unitsim::kCommand && e.code() == unitsim::pa::Write && e.word(1) == 0u &&
                              e.word(2) == 15u);
    EXPECT_TRUE(written) << "the Apply did not reach the unit";
    EXPECT_EQ(tressavel::ConsoleStatusSide(folder).ConsoleState().words[tressavel::ConsoleStatusBlock::kAnswer],
              tressavel::kConsoleHandsOver);
    // Connect opens the connection wizard.
    ASSERT_EQ(c.ask("command " + std::to_string(kConnect)), "ok");
    EXPECT_TRUE(c.waitFor([&] { return c.state()["modal"] == "other"; })) << "box: " << c.ask("box");
    EXPECT_EQ(c.ask("box"), "-");
}

}  // namespace
