// The console program as a user starts it: the simulator on loopback, the
// saved connection set to it, radurad with its CONNECT switch on an X server
// of its own (Qt's offscreen platform when Xvfb is missing). The console's
// ready file says when it is on line with the administration table read;
// its screenshot must show a window, and both programs end cleanly.
#include "console/shell/app_logic.h"
#include "tests/console/program/default_image.h"
#include "tools/seedconn/console_control.h"
#include "tools/seedconn/console_launch.h"

#include <QImage>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace cl = consolelaunch;

const std::string kBinDir = CONSOLE_RUN_BIN_DIR;
constexpr int kReadyTimeoutMs = 30000;
constexpr int kStopTimeoutMs = 15000;

// How much of a picture is one colour, and how many colours it has.
struct ColourSpread {
    double largestShare = 1.0;
    size_t colours = 0;
};

ColourSpread spreadOf(const QImage& image) {
    std::map<QRgb, size_t> counts;
    const int step = 2;
    size_t total = 0;
    for (int y = 0; y < image.height(); y += step)
        for (int x = 0; x < image.width(); x += step) {
            ++counts[image.pixel(x, y)];
            ++total;
        }
    ColourSpread s;
    s.colours = counts.size();
    size_t largest = 0;
    for (const auto& [c, n] : counts) largest = std::max(largest, n);
    s.largestShare = total ? static_cast<double>(largest) / static_cast<double>(total) : 1.0;
    return s;
}

class console_runProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = std::string(CONSOLE_RUN_OUTPUT_DIR) + "/" + info->name();
        std::filesystem::remove_all(m_root);
        m_home = std::make_unique<cl::PrivateHome>(m_root + "/home");
        m_env = m_home->env();
        // Leaks of the system's own libraries (font and bus clients) do not
        // count against the console in a sanitizer build.
        m_env["LSAN_OPTIONS"] = std::string("suppressions=") + CONSOLE_RUN_LSAN_SUPPRESSIONS;
        // New documents start from the default configuration beside the
        // program: one from the simulator's tables when the build ships none.
        const std::string defaults = kBinDir + "/PBXDefaults/defaultadmi200.adm";
        if (!std::filesystem::exists(defaults)) {
            std::filesystem::create_directories(kBinDir + "/PBXDefaults");
            const std::vector<uint8_t> image = defaultImageFromSimulator();
            const std::string part = defaults + "." + std::to_string(::getpid());
            std::ofstream(part, std::ios::binary)
                .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
            std::filesystem::rename(part, defaults);
        }
        m_readyFile = m_root + "/ready.txt";
        m_shotFile = m_root + "/screen.png";
        m_env["RADURAD_READY_FILE"] = m_readyFile;
        m_env["RADURAD_READY_SHOT"] = m_shotFile;
    }

    // An X server when one can be started, else the offscreen platform.
    void chooseDisplay() {
        if (!std::getenv("CONSOLE_RUN_OFFSCREEN") && m_display.start()) {
            m_env["QT_QPA_PLATFORM"] = "xcb";
            m_env["DISPLAY"] = m_display.name();
            m_onXServer = true;
        } else {
            m_env["QT_QPA_PLATFORM"] = "offscreen";
        }
    }

    // Waits for the ready file; on a time-out the console is stopped and the
    // failure says so.
    std::map<std::string, std::string> waitUntilReady(cl::Process& console) {
        if (!cl::WaitForFile(m_readyFile, kReadyTimeoutMs)) {
            const bool alive = console.running();
            console.stop(SIGKILL, 2000);
            ADD_FAILURE() << "the console did not become ready (" << (alive ? "still running" : "ended") << ")";
            return {};
        }
        return cl::ReadKeyValueFile(m_readyFile);
    }

    std::string m_root, m_readyFile, m_shotFile;
    std::unique_ptr<cl::PrivateHome> m_home;
    cl::Env m_env;
    cl::VirtualDisplay m_display;
    bool m_onXServer = false;
};

TEST_F(console_runProgram, StartsConnectedToTheSimulatorAndShowsIt) {
    cl::Process sim;
    const std::optional<uint16_t> port = cl::StartSimulator(sim, kBinDir, m_env);
    ASSERT_TRUE(port) << "the simulator did not start";
    ASSERT_TRUE(cl::SeedConnection(kBinDir, m_env, *port));
    chooseDisplay();

    cl::Process console;
    ASSERT_TRUE(console.start(kBinDir + "/radurad", {"/CONNECT"}, m_env));
    const std::map<std::string, std::string> ready = waitUntilReady(console);
    ASSERT_FALSE(ready.empty());
    EXPECT_EQ(ready.at("state"), "0") << "not on line";
    EXPECT_FALSE(ready.at("pane0").empty());
    // The region pane carries the administration code read from the unit.
    ASSERT_TRUE(ready.count("pane2"));
    EXPECT_NE(ready.at("pane2").find_first_of("0123456789"), std::string::npos) << ready.at("pane2");
    EXPECT_GT(std::stol(ready.at("rss_kb")), 0);

    QImage shot;
    ASSERT_TRUE(shot.load(QString::fromStdString(m_shotFile), "PNG")) << m_shotFile;
    EXPECT_GE(shot.width(), 320);
    EXPECT_GE(shot.height(), 240);
    const ColourSpread spread = spreadOf(shot);
    EXPECT_GT(spread.colours, 16u) << "the screenshot is blank" << (m_onXServer ? " (X server)" : " (offscreen)");
    EXPECT_LT(spread.largestShare, 0.97);

    const std::optional<int> consoleExit = console.stop(SIGTERM, kStopTimeoutMs);
    ASSERT_TRUE(consoleExit) << "the console did not end on SIGTERM";
    EXPECT_EQ(*consoleExit, 0);
    const std::optional<int> simExit = sim.stop(SIGTERM, kStopTimeoutMs);
    ASSERT_TRUE(simExit);
    EXPECT_EQ(*simExit, 0);
    if (m_onXServer) {
        EXPECT_TRUE(m_display.stop());
    }
}

// The control channel's pictures hold the console's own window, not the
// screen around it, and are the user's alone: on a screen larger than the
// window, "shot" and "grab" give a picture of the window's size (the size of
// the ready shot, which is the main window's), mode 0600 whatever the umask.
TEST_F(console_runProgram, TheControlChannelsPicturesHoldOnlyTheWindowAndAreTheUsersAlone) {
    cl::Process sim;
    const std::optional<uint16_t> port = cl::StartSimulator(sim, kBinDir, m_env);
    ASSERT_TRUE(port) << "the simulator did not start";
    ASSERT_TRUE(cl::SeedConnection(kBinDir, m_env, *port));
    m_env["QT_QPA_PLATFORM"] =
        std::string("offscreen:configfile=") + CONSOLE_RUN_SOURCE_DIR + "/tests/console/program/screen_1280x1024.json";
    // The window as the user left it: smaller than the screen, not maximised.
    {
        const char* saved = std::getenv("VP_REGISTRY_DIR");
        const std::string keep = saved ? saved : "";
        ::setenv("VP_REGISTRY_DIR", m_env.at("VP_REGISTRY_DIR").c_str(), 1);
        radurad::SaveWindowPlacement(false, false, radurad::WindowRect{60, 40, 60 + 900, 40 + 660});
        if (saved)
            ::setenv("VP_REGISTRY_DIR", keep.c_str(), 1);
        else
            ::unsetenv("VP_REGISTRY_DIR");
    }

    consolelaunch::ConsoleControl control;
    const int fd = control.open();
    ASSERT_GE(fd, 0);
    cl::Env env = m_env;
    env["RADURAD_CONTROL_FD"] = std::to_string(fd);
    cl::Process console;
    // A umask that would let others read what is made with the default mode.
    const mode_t umaskBefore = ::umask(022);
    const bool started = console.start(kBinDir + "/radurad", {"/CONNECT"}, env, false, fd);
    ::umask(umaskBefore);
    ASSERT_TRUE(started);
    control.handedOver();
    const std::map<std::string, std::string> ready = waitUntilReady(console);
    ASSERT_FALSE(ready.empty());
    ASSERT_EQ(ready.at("state"), "0") << "not on line";
    QImage window;
    ASSERT_TRUE(window.load(QString::fromStdString(m_shotFile), "PNG")) << m_shotFile;
    ASSERT_LT(window.width(), 1280) << "the window must be smaller than the screen for this case";
    ASSERT_LT(window.height(), 1024);

    for (const std::string verb : {"shot", "grab"}) {
        SCOPED_TRACE(verb);
        const std::string path = m_root + "/" + verb + ".png";
        ASSERT_EQ(control.ask(verb + " " + path), "ok");
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        QImage picture;
        ASSERT_TRUE(picture.load(QString::fromStdString(path), "PNG"));
        EXPECT_EQ(picture.size(), window.size()) << "the picture holds the window and nothing around it";
        const ColourSpread spread = spreadOf(picture);
        EXPECT_GT(spread.colours, 16u) << "the picture is blank";
    }

    const std::optional<int> consoleExit = console.stop(SIGTERM, kStopTimeoutMs);
    ASSERT_TRUE(consoleExit) << "the console did not end on SIGTERM";
    EXPECT_EQ(*consoleExit, 0);
    ASSERT_TRUE(sim.stop(SIGTERM, kStopTimeoutMs));
}

TEST_F(console_runProgram, OfflineFormOpensANewParameterFile) {
    m_env["QT_QPA_PLATFORM"] = "offscreen";
    cl::Process console;
    ASSERT_TRUE(console.start(kBinDir + "/radurad", {}, m_env));
    const std::map<std::string, std::string> ready = waitUntilReady(console);
    ASSERT_FALSE(ready.empty());
    EXPECT_NE(ready.at("state"), "0") << "on line without a unit";
    EXPECT_FALSE(ready.at("pane0").empty());
    QImage shot;
    ASSERT_TRUE(shot.load(QString::fromStdString(m_shotFile), "PNG"));
    EXPECT_GT(spreadOf(shot).colours, 16u);
    const std::optional<int> exit = console.stop(SIGTERM, kStopTimeoutMs);
    ASSERT_TRUE(exit);
    EXPECT_EQ(*exit, 0);
}

// No unit at the saved address: the console reports the refused connection
// in a message box, and a stop signal must end it cleanly wherever it lands
// (before, during or after that box).
TEST_F(console_runProgram, EndsOnSigtermWhileItReportsARefusedConnection) {
    // A loopback port that was free a moment ago and has no listener now.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    ::close(probe);
    ASSERT_TRUE(cl::SeedConnection(kBinDir, m_env, ntohs(addr.sin_port)));

    m_env["QT_QPA_PLATFORM"] = "offscreen";
    cl::Process console;
    ASSERT_TRUE(console.start(kBinDir + "/radurad", {"/CONNECT"}, m_env));
    // The refusal's box is up once the ready file says the connect failed,
    // off line, with what the box said.
    ASSERT_TRUE(cl::WaitForFile(m_readyFile, 60000)) << "the failed connect is not reported";
    ASSERT_TRUE(console.running());

    const std::optional<int> exit = console.stop(SIGTERM, kStopTimeoutMs);
    ASSERT_TRUE(exit) << "the console did not end on SIGTERM";
    EXPECT_EQ(*exit, 0);
    const std::map<std::string, std::string> ready = cl::ReadKeyValueFile(m_readyFile);
    EXPECT_NE(ready.count("state") ? ready.at("state") : "", "0");
    EXPECT_TRUE(ready.count("message")) << "no message in the ready file";
}

// A unit that stops answering in the middle of the connection start: the
// console waits in "Connecting ... Please wait", and a stop signal still ends
// it at once (the core's waits end with its shutdown event).
TEST_F(console_runProgram, EndsOnSigtermWhileASilentUnitHoldsTheConnectionStart) {
    for (const char* fault : {"silent-after-product-check", "silent-after-connect-record"}) {
        SCOPED_TRACE(fault);
        cl::Process sim;
        const std::optional<uint16_t> port = cl::StartSimulator(sim, kBinDir, m_env, 10, {"--fault", fault});
        ASSERT_TRUE(port) << "the simulator did not start";
        ASSERT_TRUE(cl::SeedConnection(kBinDir, m_env, *port));
        m_env["QT_QPA_PLATFORM"] = "offscreen";
        cl::Process console;
        ASSERT_TRUE(console.start(kBinDir + "/radurad", {"/CONNECT"}, m_env));
        // The console has started and sent the command the unit stays silent on.
        bool silent = false;
        while (std::optional<std::string> line = sim.readLine(60000))
            if ((silent = line->find("silent from") != std::string::npos)) break;
        ASSERT_TRUE(silent) << "the console never reached the silent step";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(console.running());
        const auto start = std::chrono::steady_clock::now();
        const std::optional<int> exit = console.stop(SIGTERM, 5000);
        ASSERT_TRUE(exit) << "the console did not end within 5 seconds of SIGTERM";
        EXPECT_EQ(*exit, 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_FALSE(std::filesystem::exists(m_readyFile)) << "on line with a silent unit";
        ASSERT_TRUE(sim.stop(SIGTERM, kStopTimeoutMs));
    }
}

// A unit that floods the console with notifications or traces for ten
// seconds: the console lives through it and still ends on a stop signal.
// The flood comes as fast as the console reads it. How far its memory grows
// over a longer flood is measured by the console benchmarks
// (BM_ConsoleMemoryUnderAFlood, and the trace flood benchmark's five minutes).
class console_runFlood : public console_runProgram, public ::testing::WithParamInterface<const char*> {};

TEST_P(console_runFlood, LivesThroughAFloodAndEndsOnSigterm) {
    cl::Process sim;
    const std::optional<uint16_t> port =
        cl::StartSimulator(sim, kBinDir, m_env, 10, {"--fault", GetParam(), "--faults-on-signal"});
    ASSERT_TRUE(port) << "the simulator did not start";
    ASSERT_TRUE(cl::SeedConnection(kBinDir, m_env, *port));
    m_env["QT_QPA_PLATFORM"] = "offscreen";
    // Its leak check at the exit (run by the other tests) is not what this
    // test is about.
    const char* inherited = std::getenv("ASAN_OPTIONS");
    std::string asan = m_env.count("ASAN_OPTIONS") ? m_env["ASAN_OPTIONS"] + ":"
                       : inherited                 ? std::string(inherited) + ":"
                                                   : std::string();
    m_env["ASAN_OPTIONS"] = asan + "quarantine_size_mb=16:detect_leaks=0";
    cl::Process console;
    ASSERT_TRUE(console.start(kBinDir + "/radurad", {"/CONNECT"}, m_env));
    const std::map<std::string, std::string> ready = waitUntilReady(console);
    ASSERT_FALSE(ready.empty());
    ASSERT_EQ(ready.at("state"), "0") << "not on line";

    ASSERT_EQ(::kill(sim.pid(), SIGUSR1), 0);  // the flood begins
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end && console.running())
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(console.running()) << "the console ended under the flood";

    // A bound far above any machine's need: the console ends, it does not hang.
    const std::optional<int> exit = console.stop(SIGTERM, 120000);
    ASSERT_TRUE(exit) << "the console did not end on SIGTERM";
    EXPECT_EQ(*exit, 0);
    ASSERT_TRUE(sim.stop(SIGTERM, kStopTimeoutMs));
}

INSTANTIATE_TEST_SUITE_P(Floods, console_runFlood, ::testing::Values("flood-notifications", "flood-traces"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).find("trace") != std::string::npos ? "Traces"
                                                                                               : "Notifications";
                         });

}  // namespace
