// The console's main road as an administrator walks it, through the real
// radurad program (offscreen) against a simulated unit on loopback: start
// connected, disconnect, connect again, lose the unit, a new document from
// the default configuration, Save As and reopen, the file on the command
// line, the batch restore of it, and sending the default data to a unit.
//
// The test drives the console as a user would, through its menu commands,
// message boxes and file dialogs, over the console's remote control (a
// socket handed to the child). The console runs from a program folder of
// this test's own, with the default configuration beside it.
#include "tests/console/program/remote_client.h"
#include "console/document/imagefile.h"
#include "tests/console/program/default_image.h"
#include "tests/support/read_file.h"
#include "tools/seedconn/console_launch.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/handlers_unitops.h"
#include "tools/unitsim/simulator.h"

#include "platform/registry.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace cl = consolelaunch;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const std::string kRoadBinDir = CONSOLE_RUN_BIN_DIR;
constexpr int kRoadStopTimeoutMs = 15000;

// Command ids of the main menu.
constexpr int kFileNew = 57600, kFileOpen = 57601, kFileSave = 57603, kFileSaveAs = 57604;
constexpr int kConnect = 32775, kSendDefaults = 32925;

Bytes readRoadFile(const std::string& path) {
    return testsupport::ReadFileBytes(path);
}

void writeAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using consoletest::Control;

class console_roadProgram : public ::testing::Test {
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
        // The registry of the console is this test's too (the batch file's name).
        ::setenv("VP_REGISTRY_DIR", m_env["VP_REGISTRY_DIR"].c_str(), 1);

        // A program folder of its own: the console beside its default configuration.
        const std::string bin = m_root + "/program/bin";
        fs::create_directories(bin + "/PBXDefaults");
        m_program = bin + "/radurad";
        std::error_code ec;
        fs::create_hard_link(kRoadBinDir + "/radurad", m_program, ec);
        if (ec) fs::copy_file(kRoadBinDir + "/radurad", m_program, ec);
        ASSERT_FALSE(ec) << ec.message();
        // The shipped default data beside it, as an installation has it
        // (the start checks its version), copied: the test changes a file.
        fs::copy(kRoadBinDir + "/PBXDefaults", bin + "/PBXDefaults",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << ec.message();
        // The country data the first start's repairs read, as shipped (linked:
        // the test changes none of it).
        fs::copy(kRoadBinDir + "/AdmiDB200", bin + "/AdmiDB200",
                 fs::copy_options::recursive | fs::copy_options::create_hard_links, ec);
        if (ec) {
            ec.clear();
            fs::copy(kRoadBinDir + "/AdmiDB200", bin + "/AdmiDB200",
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        }
        ASSERT_FALSE(ec) << ec.message();
        m_defaults = bin + "/PBXDefaults/defaultadmi200.adm";
        writeAll(m_defaults, defaultImageFromSimulator());
    }

    // A simulated unit of layout 1.0 (8192-byte administration table) and the
    // saved connection to it.
    void startUnit() {
        unitsim::Config config;
        config.layout = 10;
        // Room for the whole default configuration as one table (52).
        config.maxTableSize = radurad::imagefile::kFileSize;
        m_unit = std::make_unique<unitsim::Simulator>(config);
        ASSERT_TRUE(unitsim::LoadRealisticUnit(*m_unit, 10));
        ASSERT_TRUE(m_unit->start());
        ASSERT_TRUE(cl::SeedConnection(kRoadBinDir, m_env, m_unit->port()));
    }

    void startConsole(const std::vector<std::string>& args) {
        m_console = std::make_unique<cl::Process>();
        m_control = std::make_unique<Control>();
        const int fd = m_control->open();
        ASSERT_GE(fd, 0);
        cl::Env env = m_env;
        env["RADURAD_CONTROL_FD"] = std::to_string(fd);
        ASSERT_TRUE(m_console->start(m_program, args, env, false, fd));
        m_control->handedOver();
        ASSERT_TRUE(m_control->waitFor([&] { return m_control->state().count("state") != 0; }))
            << "the console did not answer";
    }

    void stopConsole() {
        const std::optional<int> exit = m_console->stop(SIGTERM, kRoadStopTimeoutMs);
        ASSERT_TRUE(exit) << "the console did not end";
        EXPECT_EQ(*exit, 0);
    }

    // Runs a menu command and answers the file dialog it opens.
    void runWithFile(int command, const std::string& path) {
        ASSERT_EQ(m_control->ask("command " + std::to_string(command)), "ok");
        ASSERT_TRUE(m_control->waitForState("modal", "file"));
        ASSERT_EQ(m_control->ask("file " + path), "ok");
    }

    std::string m_root, m_program, m_defaults;
    std::unique_ptr<cl::PrivateHome> m_home;
    cl::Env m_env;
    // The connect command opens the connection wizard: Next on the mode
    // page (LAN), Next on the LAN page, then Finish once connected.
    void connectThroughWizard() {
        Control& c = *m_control;
        ASSERT_EQ(c.ask("command " + std::to_string(kConnect)), "ok");
        ASSERT_TRUE(c.waitFor([&] { return c.state()["modal"] == "other"; })) << "no wizard";
        ASSERT_EQ(c.ask("press next"), "ok");
        ASSERT_TRUE(c.waitFor([&] { return c.ask("press next") == "ok"; })) << "the LAN page";
        ASSERT_TRUE(c.waitForState("state", "0"));
        ASSERT_TRUE(c.waitFor([&] { return c.ask("press finish") == "ok"; }));
        // Finish offers the default administration data when the unit's
        // version differs from the default file's: declined here.
        ASSERT_TRUE(c.waitFor([&] { return c.state()["modal"] != "other"; }));
        if (c.ask("box").find("Continue?") != std::string::npos) ASSERT_EQ(c.ask("press cancel"), "ok");
        ASSERT_TRUE(c.waitFor([&] { return c.state()["modal"] == "-"; })) << c.ask("box");
    }

    std::unique_ptr<unitsim::Simulator> m_unit;
    std::unique_ptr<cl::Process> m_console;
    std::unique_ptr<Control> m_control;
};

TEST_F(console_roadProgram, ConnectDisconnectLoseTheUnitNewSaveReopenAndRestore) {
    startUnit();
    startConsole({"/CONNECT"});
    // The control of the console running now.
    auto c = [this]() -> Control& { return *m_control; };
    ASSERT_TRUE(c().waitForState("state", "0")) << "not on line";
    EXPECT_EQ(c().ask("enabled " + std::to_string(kFileNew)), "0") << "File New while connected";
    EXPECT_EQ(c().ask("enabled " + std::to_string(kFileSave)), "0");

    // Disconnect asks, then the console is off line with a new document.
    const std::string online = c().state()["doc"];
    ASSERT_EQ(c().ask("command " + std::to_string(kConnect)), "ok");
    std::string box;
    ASSERT_TRUE(c().waitForBox(box));
    EXPECT_EQ(box, "Disconnect from the unit?");
    ASSERT_EQ(c().ask("press yes"), "ok");
    ASSERT_TRUE(c().waitForState("state", "1"));
    EXPECT_NE(c().state()["doc"], online);
    EXPECT_TRUE(m_unit->waitForOpenSessions(0, std::chrono::seconds(10))) << "the link is still open";
    EXPECT_EQ(c().ask("enabled " + std::to_string(kFileNew)), "1");
    EXPECT_EQ(c().ask("enabled " + std::to_string(kFileSaveAs)), "1");

    // Connect again through the connection wizard, whose LAN page holds the
    // saved address and port.
    connectThroughWizard();

    // The unit goes away: the console says so, goes off line and starts a new document.
    const std::string beforeLoss = c().state()["doc"];
    m_unit->stop();
    ASSERT_TRUE(c().waitForBox(box));
    // It says what to do next too.
    EXPECT_EQ(box, "The connection to the unit was lost. Check the cable or the network and that the unit is on, "
                   "then choose Connection > Connect.");
    ASSERT_EQ(c().ask("press ok"), "ok");
    ASSERT_TRUE(c().waitForState("state", "1"));
    ASSERT_TRUE(c().waitFor([&] { return c().state()["doc"] != beforeLoss && c().state()["doc"] != "-"; }));

    // File New from the default configuration; Save As without an edit.
    ASSERT_EQ(c().ask("command " + std::to_string(kFileNew)), "ok");
    ASSERT_TRUE(c().waitFor([&] { return c().state()["modal"] == "-"; }));
    const std::string saved = m_root + "/unit.bkp";
    runWithFile(kFileSaveAs, saved);
    ASSERT_TRUE(c().waitForState("path", saved));
    const Bytes savedBytes = readRoadFile(saved);
    ASSERT_EQ(savedBytes.size(), radurad::imagefile::kFileSize);
    EXPECT_TRUE(savedBytes == readRoadFile(m_defaults)) << "a new document saved unedited is its default configuration";

    // Reopen it and save it again: the same bytes.
    runWithFile(kFileOpen, saved);
    ASSERT_TRUE(c().waitFor([&] { return c().state()["path"] == saved && c().state()["modal"] == "-"; }));
    const std::string again = m_root + "/again.bkp";
    runWithFile(kFileSaveAs, again);
    ASSERT_TRUE(c().waitForState("path", again));
    EXPECT_TRUE(readRoadFile(again) == savedBytes);
    // The File menu lists both files, the newest first.
    const std::string fileMenu = c().ask("menu 0");
    EXPECT_NE(fileMenu.find("&1 again.bkp|&2 unit.bkp"), std::string::npos) << fileMenu;
    stopConsole();

    // The file on the command line opens as the document.
    startConsole({saved});
    EXPECT_TRUE(c().waitForState("path", saved));
    EXPECT_EQ(c().state()["state"], "1");
    stopConsole();

    // The batch restore opens the file named in the common key.
    {
        platform::RegKey key;
        ASSERT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser,
                                         "Software\\Quorvella\\QM-ORV Tarnwick (MULTI)\\Common", key, true),
                  platform::RegResult::Ok);
        key.setString("BkpPath", saved);
    }
    startUnit();
    startConsole({"/BATCH"});
    ASSERT_TRUE(c().waitForState("path", saved));

    // To the unit: connect the restored document and send it the default data.
    connectThroughWizard();
    const size_t before = m_unit->transcriptSize();
    ASSERT_EQ(c().ask("command " + std::to_string(kSendDefaults)), "ok");
    ASSERT_TRUE(c().waitForBox(box));
    EXPECT_EQ(box, "The default administration data will replace the unit's administration settings. Continue?");
    ASSERT_EQ(c().ask("press ok"), "ok");
    ASSERT_TRUE(c().waitFor([&] {
        box = c().ask("box");
        return box != "-" && box.find("Continue?") == std::string::npos;
    })) << "the transfer did not end";
    EXPECT_EQ(box, "The default administration data were sent to the unit.");
    EXPECT_EQ(c().ask("press ok"), "ok");
    bool table52 = false;
    const auto entries = m_unit->transcript();
    for (size_t i = before; i < entries.size(); ++i)
        if (entries[i].code() == unitsim::pa::Write && entries[i].word(1) == 52u) table52 = true;
    EXPECT_TRUE(table52) << "the unit received no default data";
    stopConsole();
}

// The utility menu's unit operations: the two diagnostics and the software
// version, each with its progress window and its result, and each refused
// by the unit with the translated failure.
TEST_F(console_roadProgram, DiagnosticsAndSoftwareVersionFromTheUtilityMenu) {
    constexpr int kCodecDspDiag = 32919, kAsicDiag = 32920, kSoftwareVersion = 32805;
    startUnit();
    auto maintenance = unitsim::installMaintenanceHandlers(*m_unit);
    auto ops = unitsim::installUnitOpsHandlers(*m_unit);
    startConsole({"/CONNECT"});
    auto c = [this]() -> Control& { return *m_control; };
    ASSERT_TRUE(c().waitForState("state", "0")) << "not on line";
    std::string box;
    // The first box asks to take the lines off line; the next one is the result.
    auto idle = [&] { return c().waitFor([&] { return c().ask("state").find("modal -") != std::string::npos; }); };
    auto runAndConfirm = [&](int command) {
        // A user reaches the menu only once the windows of the last command have gone.
        EXPECT_TRUE(idle());
        EXPECT_EQ(c().ask("command " + std::to_string(command)), "ok");
        EXPECT_TRUE(c().waitForBox(box));
        EXPECT_EQ(box, "All lines of the unit will be taken off-line and calls in progress cut off. Continue?");
        EXPECT_EQ(c().ask("press ok"), "ok");
        EXPECT_TRUE(c().waitFor([&] {
            box = c().ask("box");
            return box != "-" && box.find("Continue?") == std::string::npos;
        }));
        return box;
    };
    EXPECT_EQ(runAndConfirm(kCodecDspDiag), "The codec and DSP diagnostic passed.");
    EXPECT_EQ(c().ask("press ok"), "ok");
    ops->with([](unitsim::UnitOpsState& s) { s.refused.insert(unitsim::pa::Diagnostic); });
    EXPECT_EQ(runAndConfirm(kAsicDiag), "The ASIC diagnostic failed: 0x00000009.");
    EXPECT_EQ(c().ask("press ok"), "ok");
    EXPECT_EQ(ops->with([](unitsim::UnitOpsState& s) { return s.diagnostics; }), (std::vector<uint32_t>{0}));

    ASSERT_TRUE(idle());
    ASSERT_EQ(c().ask("command " + std::to_string(kSoftwareVersion)), "ok");
    ASSERT_TRUE(c().waitFor([&] { return c().ask("dialog") == "IDD_SOFTWARE_VERSION"; }))
        << c().ask("state") << " " << c().ask("dialog") << " " << c().ask("texts");
    const std::string versions = c().ask("texts");
    EXPECT_NE(versions.find("VPU200"), std::string::npos) << versions;
    EXPECT_EQ(c().ask("accept"), "ok");
    ASSERT_TRUE(c().waitFor([&] { return c().ask("dialog") == "-"; }));
    ops->with([](unitsim::UnitOpsState& s) { s.refused.insert(unitsim::pa::Versions); });
    ASSERT_EQ(c().ask("command " + std::to_string(kSoftwareVersion)), "ok");
    ASSERT_TRUE(c().waitForBox(box));
    EXPECT_EQ(box, "The program versions cannot be read from the unit.");
    EXPECT_EQ(c().ask("press ok"), "ok");
    stopConsole();
}

}  // namespace
