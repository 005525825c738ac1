// The console program's shell periphery as a user meets it: the language
// dialog lists the installed languages and switching re-translates the main
// window at once and is remembered for the next start.
#include "tests/console/program/remote_client.h"
#include "tests/console/program/default_image.h"
#include "tests/support/read_file.h"
#include "tools/seedconn/console_launch.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace cl = consolelaunch;
namespace fs = std::filesystem;

const std::string kShellBinDir = CONSOLE_RUN_BIN_DIR;
constexpr int kShellStopTimeoutMs = 15000;
constexpr int kSetLanguage = 32859;

std::string readText(const std::string& path) {
    return testsupport::ReadFileText(path);
}

using ShellControl = consoletest::Control;

class console_shellProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = std::string(CONSOLE_RUN_OUTPUT_DIR) + "/" + info->name();
        fs::remove_all(m_root);
        m_home = std::make_unique<cl::PrivateHome>(m_root + "/home");
        m_env = m_home->env();
        m_env["LSAN_OPTIONS"] = std::string("suppressions=") + CONSOLE_RUN_LSAN_SUPPRESSIONS;
        m_env["QT_QPA_PLATFORM"] = "offscreen";
        const std::string defaults = kShellBinDir + "/PBXDefaults/defaultadmi200.adm";
        if (!fs::exists(defaults)) {
            fs::create_directories(kShellBinDir + "/PBXDefaults");
            const std::vector<uint8_t> image = defaultImageFromSimulator();
            const std::string part = defaults + "." + std::to_string(::getpid());
            std::ofstream(part, std::ios::binary)
                .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
            fs::rename(part, defaults);
        }
        // The installed languages: English and a second one whose File menu differs.
        const std::string lang = m_root + "/lang";
        fs::create_directories(lang);
        const std::string english = readText(std::string(CONSOLE_RUN_LANG_DIR) + "/English.txt");
        ASSERT_FALSE(english.empty());
        std::ofstream(lang + "/English.txt", std::ios::binary) << english;
        std::string second = english;
        const std::string file = "[MENU.IDR_RaduradTYPE]\n0\t&File\n";
        const size_t at = second.find(file);
        ASSERT_NE(at, std::string::npos);
        second.replace(at, file.size(), "[MENU.IDR_RaduradTYPE]\n0\t&Datei\n");
        std::ofstream(lang + "/DEUTSCH.TXT", std::ios::binary) << second;
        m_env["VP_LANG_DIR"] = lang;
    }

    // program: the console as started, by its path below the programs' folder.
    void startConsole(const std::string& program = "radurad") {
        m_console = std::make_unique<cl::Process>();
        m_control = std::make_unique<ShellControl>();
        const int fd = m_control->open();
        ASSERT_GE(fd, 0);
        cl::Env env = m_env;
        env["RADURAD_CONTROL_FD"] = std::to_string(fd);
        ASSERT_TRUE(m_console->start(kShellBinDir + "/" + program, {}, env, false, fd));
        m_control->handedOver();
        ASSERT_TRUE(m_control->waitFor("dialog", "-")) << "the console did not answer";
    }
    void stopConsole() {
        const std::optional<int> exit = m_console->stop(SIGTERM, kShellStopTimeoutMs);
        ASSERT_TRUE(exit) << "the console did not end";
        EXPECT_EQ(*exit, 0);
    }

    std::string m_root;
    std::unique_ptr<cl::PrivateHome> m_home;
    cl::Env m_env;
    std::unique_ptr<cl::Process> m_console;
    std::unique_ptr<ShellControl> m_control;
};

TEST_F(console_shellProgram, TheLanguageDialogSwitchesTheRunningConsoleAndIsRemembered) {
    startConsole();
    ShellControl& c = *m_control;
    // The control channel answers from before the main window exists.
    ASSERT_TRUE(c.waitFor("title", "&File"));

    ASSERT_EQ(c.ask("command " + std::to_string(kSetLanguage)), "ok");
    ASSERT_TRUE(c.waitFor("dialog", "IDD_LANGUAGE"));
    EXPECT_EQ(c.ask("choose Nosuch"), "error no such entry");
    ASSERT_EQ(c.ask("choose Deutsch"), "ok");
    ASSERT_TRUE(c.waitFor("dialog", "-"));
    EXPECT_EQ(c.ask("title"), "&Datei") << "the main window was not re-translated";
    stopConsole();

    // The next start opens in the chosen language.
    startConsole();
    EXPECT_TRUE(m_control->waitFor("title", "&Datei"));
    // Back to English.
    ASSERT_EQ(m_control->ask("command " + std::to_string(kSetLanguage)), "ok");
    ASSERT_TRUE(m_control->waitFor("dialog", "IDD_LANGUAGE"));
    ASSERT_EQ(m_control->ask("choose English"), "ok");
    ASSERT_TRUE(m_control->waitFor("title", "&File"));
    stopConsole();
}

// Each model's console, started through its own link, names its model in
// the caption, in the status bar's unit pane and in the About box.
TEST_F(console_shellProgram, EachModelsConsoleNamesItsModel) {
    constexpr int kAbout = 57664;
    const struct {
        const char* program;
        const char* caption;
        const char* pane;
    } cases[] = {
        {"QMORV50/radurad", "QM-ORV Tarnwick (QM-ORV50)", "Unit: ORV 50"},
        {"QMORV200/radurad", "QM-ORV Tarnwick (QM-ORV200)", "Unit: ORV 200"},
    };
    for (const auto& m : cases) {
        SCOPED_TRACE(m.program);
        ASSERT_NO_FATAL_FAILURE(startConsole(m.program));
        ShellControl& c = *m_control;
        ASSERT_TRUE(c.waitFor("title", "&File"));
        EXPECT_EQ(c.ask("caption"), m.caption);
        EXPECT_EQ(c.ask("pane 1"), m.pane);
        ASSERT_EQ(c.ask("command " + std::to_string(kAbout)), "ok");
        ASSERT_TRUE(c.waitFor("dialog", "IDD_ABOUTBOX"));
        const std::string texts = c.ask("texts");
        EXPECT_EQ(texts.rfind(std::string(m.caption) + ", version ", 0), 0u) << texts;
        ASSERT_EQ(c.ask("accept"), "ok");
        ASSERT_TRUE(c.waitFor("dialog", "-"));
        stopConsole();
    }
}

// The console started as it lies in the programs' folder (no model's link)
// and ended leaves no empty backup history behind in the data folder: it
// recorded no backup, and the trim at its end creates none.
TEST_F(console_shellProgram, AConsoleThatRecordedNoBackupLeavesNoEmptyHistory) {
    ASSERT_NO_FATAL_FAILURE(startConsole("radurad"));
    ASSERT_TRUE(m_control->waitFor("title", "&File"));
    stopConsole();
    const fs::path v10 = fs::path(m_env.at("XDG_DATA_HOME")) / "vpadmin" / "V10";
    ASSERT_TRUE(fs::is_directory(v10)) << "the data folder was made at the start";
    EXPECT_FALSE(fs::exists(v10 / "HistoryBackupDB.txt"));
    EXPECT_FALSE(fs::exists(fs::path(kShellBinDir) / "HistoryBackupDB.txt"));
    EXPECT_FALSE(fs::exists(fs::path(kShellBinDir) / "V10"));
}

}  // namespace
