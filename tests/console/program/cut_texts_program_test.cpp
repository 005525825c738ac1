// No text cut on screen where the window has room: the real radurad program,
// on line with a simulated unit, started twice (the second start reads the
// column layouts the first one saved), opens every page with each of its
// tabs, then the Make Backup dialog and the prompt customisation sheet (and
// the grids once more after a reconnect), and
// asks its remote control for the column titles, labels, item rows and tab
// strips shown cut. The screen is set by the test's environment: 1024x768,
// or a screen scaled by two. A picture of each window is kept in the test's
// output folder (cut_texts/<case>/).
#include "tests/console/program/remote_client.h"
#include "tests/console/program/default_image.h"
#include "tools/seedconn/console_launch.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/handlers_prompts.h"
#include "tools/unitsim/handlers_unitops.h"
#include "tools/unitsim/simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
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

const std::string kBinDir = CONSOLE_RUN_BIN_DIR;
constexpr int kStopTimeoutMs = 15000;
constexpr int kPageCount = 8;
constexpr int kMakeBackup = 32815, kPromptCustomization = 32797, kConnect = 32775;

using consoletest::Control;

std::vector<std::string> Split(const std::string& answer) {
    std::vector<std::string> parts;
    if (answer == "-") return parts;
    std::istringstream in(answer);
    for (std::string part; std::getline(in, part, '|');) parts.push_back(part);
    return parts;
}

class console_cutTextsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = std::string(CONSOLE_RUN_OUTPUT_DIR) + "/cut_texts/" + info->name();
        fs::remove_all(m_root);
        fs::create_directories(m_root + "/pictures");
        m_home = std::make_unique<cl::PrivateHome>(m_root + "/home");
        m_env = m_home->env();
        m_env["LSAN_OPTIONS"] = std::string("suppressions=") + CONSOLE_RUN_LSAN_SUPPRESSIONS;
        m_env["VP_LANG_DIR"] = CONSOLE_RUN_LANG_DIR;
        const std::string defaults = kBinDir + "/PBXDefaults/defaultadmi200.adm";
        if (!fs::exists(defaults)) {
            fs::create_directories(kBinDir + "/PBXDefaults");
            const std::vector<uint8_t> image = defaultImageFromSimulator();
            const std::string part = defaults + "." + std::to_string(::getpid());
            std::ofstream(part, std::ios::binary)
                .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
            fs::rename(part, defaults);
        }
        unitsim::Config config;
        config.layout = 10;
        m_unit = std::make_unique<unitsim::Simulator>(config);
        ASSERT_TRUE(unitsim::LoadRealisticUnit(*m_unit, 10));
        // The prompt customisation reads the unit's prompts.
        m_ops = unitsim::installUnitOpsHandlers(*m_unit);
        m_prompts = unitsim::installPromptHandlers(*m_unit, 8);
        ASSERT_TRUE(m_unit->start());
        ASSERT_TRUE(cl::SeedConnection(kBinDir, m_env, m_unit->port()));
    }

    void startConsole() {
        m_console = std::make_unique<cl::Process>();
        m_control = std::make_unique<Control>();
        const int fd = m_control->open();
        ASSERT_GE(fd, 0);
        cl::Env env = m_env;
        env["RADURAD_CONTROL_FD"] = std::to_string(fd);
        ASSERT_TRUE(m_console->start(kBinDir + "/radurad", {"/CONNECT"}, env, false, fd));
        m_control->handedOver();
        ASSERT_TRUE(m_control->waitForState("state", "0")) << "not on line";
        ASSERT_TRUE(idle());
    }

    void stopConsole() {
        const std::optional<int> exit = m_console->stop(SIGTERM, kStopTimeoutMs);
        ASSERT_TRUE(exit) << "the console did not end";
        EXPECT_EQ(*exit, 0);
    }

    bool idle() {
        return m_control->waitFor([&] { return m_control->state()["modal"] == "-"; });
    }

    // Shows the page as the selection bar does and waits until it is shown
    // with no window in front.
    bool showPage(int page) {
        Control& c = *m_control;
        if (c.ask("page " + std::to_string(page)) != "ok") return false;
        return c.waitFor([&] { return c.ask("page") == std::to_string(page) && c.state()["modal"] == "-"; });
    }

    // The window in front shows nothing cut; its picture is kept as `name`.
    void look(const std::string& name) {
        Control& c = *m_control;
        // Deferred layouts and the saved widths are in place after the events queued now.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        std::vector<std::string> cuts = Split(c.ask("cuts"));
        EXPECT_EQ(c.ask("grab " + m_root + "/pictures/" + name + ".png"), "ok") << name;
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        for (const std::string& cut : cuts) ADD_FAILURE() << name << ": " << cut;
    }

    // Every tab of the strips of the window in front (the page strip of the
    // view aside), each looked at.
    void lookAtTabs(const std::string& name, bool pageStripToo) {
        Control& c = *m_control;
        const std::vector<std::string> strips = Split(c.ask("tabs"));
        for (size_t s = 0; s < strips.size(); ++s) {
            std::istringstream in(strips[s]);
            std::string strip;
            int count = 0, current = 0;
            in >> strip >> count >> current;
            if (strip == "IDC_TAB" && !pageStripToo) continue;
            for (int t = 0; t < count; ++t) {
                if (t == current) continue;
                const std::string answer = c.ask("tab " + std::to_string(s) + " " + std::to_string(t));
                if (answer == "disabled") continue;
                ASSERT_EQ(answer, "ok") << name << " " << strips[s];
                ASSERT_TRUE(c.waitFor([&] {
                    const std::vector<std::string> now = Split(c.ask("tabs"));
                    return s < now.size() && now[s].substr(now[s].rfind(' ') + 1) == std::to_string(t);
                })) << name << " " << strips[s] << " tab " << t;
                look(name + "_" + strip + "_" + std::to_string(t));
            }
            // The strips of the window may have changed with its tabs.
            if (Split(c.ask("tabs")).size() != strips.size()) break;
        }
    }

    // One start: every page with its tabs, the page strip with all pages
    // open, the Make Backup dialog and the prompt customisation sheet.
    void lookAtEverything(const std::string& start) {
        Control& c = *m_control;
        for (int page = 0; page < kPageCount; ++page) {
            ASSERT_TRUE(showPage(page)) << "page " << page << ": " << c.ask("box");
            const std::string name = start + "_page" + std::to_string(page);
            look(name);
            lookAtTabs(name, false);
        }
        // All pages open: the strip keeps the current page's tab in sight,
        // as pages are shown and as they close (the one shown before comes
        // back).
        for (int page : {0, kPageCount - 1, 3}) {
            ASSERT_TRUE(showPage(page));
            look(start + "_all_pages_open_" + std::to_string(page));
        }
        for (int page : {0, kPageCount - 1, kPageCount - 2}) {
            ASSERT_TRUE(showPage(page));
            ASSERT_EQ(c.ask("click ID_PAGE_CANCEL"), "ok");
            ASSERT_TRUE(idle()) << c.ask("box");
            look(start + "_page" + std::to_string(page) + "_closed");
        }

        // The prompt sheet comes after a progress window that reads the
        // unit's prompts: each is waited for by its own name.
        const struct {
            int command;
            const char* dialog;
            const char* objectName;
        } dialogs[] = {{kMakeBackup, "make_backup", "ManualBackupDialog"},
                       {kPromptCustomization, "prompt_customization", "promptCustomizationSheet"}};
        for (const auto& entry : dialogs) {
            const int command = entry.command;
            const std::string dialog = entry.dialog, objectName = entry.objectName;
            ASSERT_EQ(c.ask("command " + std::to_string(command)), "ok") << dialog;
            ASSERT_TRUE(c.waitFor([&] { return c.ask("dialog") == objectName; }))
                << dialog << ": " << c.ask("dialog") << " " << c.ask("box");
            look(start + "_" + dialog);
            lookAtTabs(start + "_" + dialog, true);
            ASSERT_EQ(c.ask("reject"), "ok");
            ASSERT_TRUE(idle()) << dialog;
        }
    }

    // Off line and on line again through the connection wizard (its mode
    // page, its LAN page with the saved address, Finish).
    void reconnect() {
        Control& c = *m_control;
        ASSERT_EQ(c.ask("command " + std::to_string(kConnect)), "ok");
        std::string box;
        ASSERT_TRUE(c.waitForBox(box));
        ASSERT_EQ(c.ask("press yes"), "ok");
        ASSERT_TRUE(c.waitForState("state", "1"));
        ASSERT_TRUE(idle());
        ASSERT_EQ(c.ask("command " + std::to_string(kConnect)), "ok");
        ASSERT_TRUE(c.waitFor([&] { return c.state()["modal"] == "other"; })) << "no wizard";
        ASSERT_EQ(c.ask("press next"), "ok");
        ASSERT_TRUE(c.waitFor([&] { return c.ask("press next") == "ok"; })) << "the LAN page";
        ASSERT_TRUE(c.waitForState("state", "0"));
        ASSERT_TRUE(c.waitFor([&] { return c.ask("press finish") == "ok"; }));
        ASSERT_TRUE(c.waitFor([&] { return c.state()["modal"] != "other"; }));
        if (c.ask("box").find("Continue?") != std::string::npos) ASSERT_EQ(c.ask("press cancel"), "ok");
        ASSERT_TRUE(idle()) << c.ask("box");
    }

    void twoStarts() {
        ASSERT_NO_FATAL_FAILURE(startConsole());
        ASSERT_NO_FATAL_FAILURE(lookAtEverything("first"));
        ASSERT_NO_FATAL_FAILURE(stopConsole());
        // The layouts the first start left.
        ASSERT_NO_FATAL_FAILURE(startConsole());
        ASSERT_NO_FATAL_FAILURE(lookAtEverything("second"));
        // The grids again after a reconnect, from the layouts saved as their pages closed.
        ASSERT_NO_FATAL_FAILURE(reconnect());
        for (int page = 0; page < 2; ++page) {
            ASSERT_TRUE(showPage(page)) << "page " << page << ": " << m_control->ask("box");
            const std::string name = "reconnected_page" + std::to_string(page);
            look(name);
            lookAtTabs(name, false);
        }
        ASSERT_NO_FATAL_FAILURE(stopConsole());
    }

    std::string m_root;
    std::unique_ptr<cl::PrivateHome> m_home;
    cl::Env m_env;
    std::unique_ptr<unitsim::Simulator> m_unit;
    std::shared_ptr<unitsim::UnitOps> m_ops;
    std::shared_ptr<unitsim::Prompts> m_prompts;
    std::unique_ptr<cl::Process> m_console;
    std::unique_ptr<Control> m_control;
};

TEST_F(console_cutTextsProgram, OnA1024x768Screen) {
    m_env["QT_QPA_PLATFORM"] = std::string("offscreen:configfile=") + CUT_TEXTS_SCREENS + "/screen_1024x768.json";
    twoStarts();
}

TEST_F(console_cutTextsProgram, OnAScreenScaledByTwo) {
    m_env["QT_QPA_PLATFORM"] = std::string("offscreen:configfile=") + CUT_TEXTS_SCREENS + "/screen_1920x1080.json";
    m_env["QT_SCALE_FACTOR"] = "2";
    twoStarts();
}

}  // namespace
