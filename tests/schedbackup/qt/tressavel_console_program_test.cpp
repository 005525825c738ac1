// The unattended backup program and the console as a user runs them, both
// real programs against the unit simulator: a backup falls due while the
// console holds the unit, the console asks whether to hand it over, and the
// answer decides. Also the program's own start on a desktop: the autostart
// entry beside the Run value, a start with no schedule file that stays, and
// the end of a session (SIGTERM) that leaves the status files idle but keeps
// the program starting at the next logon.
#include "schedbackup/app/shell_texts.h"
#include "schedbackup/engine/data_paths.h"
#include "schedbackup/engine/profiles.h"
#include "schedbackup/engine/schedule_file.h"
#include "schedbackup/engine/status_files.h"
#include "schedbackup/history/unattended_history.h"

#include "platform/registry.h"
#include "platform/sync.h"
#include "schedbackup/app/single_instance.h"
#include "tests/console/program/default_image.h"
#include "tests/console/program/remote_client.h"
#include "tests/support/read_file.h"
#include "tools/seedconn/console_launch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace cl = consolelaunch;
namespace fs = std::filesystem;
using namespace tressavel;

const std::string kBinDir = TRESSAVEL_CONSOLE_BIN_DIR;
constexpr int kStopTimeoutMs = 20000;
// A schedule falls due in the minute the program starts in, at its first
// look; the wait allows for its next looks (every ten seconds) under the
// sanitizers.
constexpr int kDueWaitMs = 150000;

class TressavelConsoleProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = std::string(TRESSAVEL_CONSOLE_OUTPUT_DIR) + "/" + info->name();
        fs::remove_all(m_root);
        m_home = std::make_unique<cl::PrivateHome>(m_root + "/home");
        m_env = m_home->env();
        m_env["QT_QPA_PLATFORM"] = "offscreen";
        m_env["LSAN_OPTIONS"] = std::string("suppressions=") + TRESSAVEL_CONSOLE_LSAN_SUPPRESSIONS;
        // This process reads the programs' registry and folders.
        for (const auto& [k, v] : m_env) ::setenv(k.c_str(), v.c_str(), 1);
        m_data = DataFolder(m_env["XDG_DATA_HOME"] + "/vpadmin/V10");
        m_out = m_root + "/items";
        const std::string defaults = kBinDir + "/PBXDefaults/defaultadmi200.adm";
        if (!fs::exists(defaults)) {
            fs::create_directories(kBinDir + "/PBXDefaults");
            const std::vector<uint8_t> image = defaultImageFromSimulator();
            const std::string part = defaults + "." + std::to_string(::getpid());
            std::ofstream(part, std::ios::binary)
                .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
            fs::rename(part, defaults);
        }
    }

    // The console of a model as the device selection starts it: through the
    // link in the model's folder (the 200 model's unless told).
    std::string consolePath(const char* model = "QMORV200") const { return kBinDir + "/" + model + "/radurad"; }

    // The simulator, and the console on line with it under remote control.
    void startConnectedConsole() {
        const std::optional<uint16_t> port = cl::StartSimulator(m_sim, kBinDir, m_env);
        ASSERT_TRUE(port);
        m_port = *port;
        ASSERT_TRUE(cl::SeedConnection(kBinDir, m_env, m_port));
        m_control = std::make_unique<consoletest::Control>();
        const int fd = m_control->open();
        ASSERT_GE(fd, 0);
        cl::Env env = m_env;
        env["RADURAD_CONTROL_FD"] = std::to_string(fd);
        ASSERT_TRUE(m_console.start(consolePath(), {"/CONNECT"}, env, false, fd));
        m_control->handedOver();
        ASSERT_TRUE(m_control->waitForState("state", "0"));
        ASSERT_TRUE(m_control->waitFor("dialog", "-"));
        // The console says it runs and holds the unit.
        ASSERT_TRUE(m_control->waitFor([&] {
            const ConsoleStatusBlock b = ConsoleStatusSide(m_data).ConsoleState();
            return b.words[ConsoleStatusBlock::kRunning] == 1 && b.words[ConsoleStatusBlock::kConnected] == 1;
        }));
    }

    // A daily backup (or one on this day only) of the system program of the
    // 200 model, due in this minute, through a stored profile to the
    // simulator: the program started next finds it due at its first look,
    // which takes a due time once it has passed by a second. With less than
    // half of the minute left the next minute is waited for, so that a slow
    // start does not miss it. With nextMinute the backup falls due at the
    // start of the next minute, twenty seconds away or more.
    std::time_t scheduleThisMinute(uint8_t repeat = ScheduleRecord::kDaily, bool nextMinute = false) {
        ConnectionProfileRecord profile;
        profile.name = "Office";
        profile.kind = ConnectionProfileRecord::kLan;
        profile.address = "127.0.0.1";
        profile.port = std::to_string(m_port);
        fs::create_directories(fs::path(m_data.Path(kProfile200File)).parent_path());
        fs::create_directories(fs::path(m_data.Path(kProfile50File)).parent_path());
        EXPECT_TRUE(WriteProfileFile(m_data.Path(kProfile200File), {profile}));
        EXPECT_TRUE(WriteProfileFile(m_data.Path(kProfile50File), {profile}));
        const std::time_t into = std::time(nullptr) % 60;
        if (nextMinute) {
            if (into >= 40) std::this_thread::sleep_for(std::chrono::seconds(60 - into + 2));
        } else if (into >= 30)
            std::this_thread::sleep_for(std::chrono::seconds(60 - into + 2));
        else if (into < 2)
            std::this_thread::sleep_for(std::chrono::seconds(2 - into));
        const std::time_t due = std::time(nullptr) / 60 * 60 + (nextMinute ? 60 : 0);
        std::tm local{};
        ::localtime_r(&due, &local);
        ScheduleRecord r;
        r.name = "Nightly";
        r.profile = "Office";
        r.folder = m_out;
        r.enabled = 1;
        r.repeat = repeat;
        if (repeat == ScheduleRecord::kOnce) {
            r.year = local.tm_year + 1900;
            r.month = static_cast<uint8_t>(local.tm_mon + 1);
            r.day = static_cast<uint8_t>(local.tm_mday);
        }
        r.hour = static_cast<uint8_t>(local.tm_hour);
        r.minute = static_cast<uint8_t>(local.tm_min);
        r.flags[0] = 1;
        EXPECT_TRUE(WriteScheduleFile(m_data.Path(kSchedule200File), {r}));
        return due;
    }

    // The console off line under remote control, once it shows its document.
    void startConsoleOffline(const char* model, cl::Process& console) {
        m_control = std::make_unique<consoletest::Control>();
        const int fd = m_control->open();
        ASSERT_GE(fd, 0);
        cl::Env env = m_env;
        env["RADURAD_CONTROL_FD"] = std::to_string(fd);
        ASSERT_TRUE(console.start(consolePath(model), {}, env, false, fd));
        m_control->handedOver();
        ASSERT_TRUE(m_control->waitFor([&] { return m_control->state("doc") != "" && m_control->state("doc") != "-"; }));
        ASSERT_TRUE(m_control->waitFor("dialog", "-"));
    }

    // What the console's Backup History shows, as its Export button writes
    // it: Utility > Backup History, the export file named, Export clicked,
    // the window closed.
    std::string historyShownByConsole(const std::string& name) {
        const std::string file = m_root + "/" + name;
        EXPECT_EQ(m_control->ask("command 32813"), "ok");
        if (!m_control->waitFor("dialog", "BackupHistoryDialog")) return "(no Backup History window)";
        EXPECT_EQ(m_control->ask("type HistoryPath " + file), "ok");
        const std::string clicked = m_control->ask("click HistoryExport");
        std::string text;
        if (clicked == "ok" && cl::WaitForFile(file, 30000)) text = testsupport::ReadFileText(file);
        if (clicked != "ok") text = "(Export: " + clicked + ")";
        EXPECT_EQ(m_control->ask("click HistoryClose"), "ok");
        EXPECT_TRUE(m_control->waitFor("dialog", "-"));
        return text;
    }

    void startProgram() { ASSERT_TRUE(m_program.start(kBinDir + "/tressavel", {}, m_env)); }

    // Ends the program as a logout does.
    void endSession() {
        const std::optional<int> exit = m_program.stop(SIGTERM, kStopTimeoutMs);
        ASSERT_TRUE(exit) << "the program did not end";
        EXPECT_EQ(*exit, 0);
    }

    void stopConsole() {
        const std::optional<int> exit = m_console.stop(SIGTERM, kStopTimeoutMs);
        ASSERT_TRUE(exit) << "the console did not end";
        EXPECT_EQ(*exit, 0);
    }

    size_t itemFiles() {
        size_t n = 0;
        if (fs::exists(m_out))
            for (const auto& e : fs::directory_iterator(m_out)) n += e.is_regular_file() ? 1 : 0;
        return n;
    }

    size_t historySize() {
        const auto path = HistoryPath(m_data.Root(), 2);
        return path && fs::exists(*path) ? fs::file_size(*path) : 0;
    }

    static std::string runValue() {
        platform::RegKey key;
        if (platform::RegKey::open(platform::RegRoot::CurrentUser, kRunKey, key) != platform::RegResult::Ok) return "";
        return key.getStringOr(kRunValue, "");
    }

    std::string m_root, m_out;
    std::unique_ptr<cl::PrivateHome> m_home;
    cl::Env m_env;
    DataFolder m_data{"/nonexistent"};
    uint16_t m_port = 0;
    cl::Process m_sim, m_console, m_program;
    std::unique_ptr<consoletest::Control> m_control;
};

TEST_F(TressavelConsoleProgram, YesHandsTheUnitToTheDueBackup) {
    startConnectedConsole();
    const std::time_t due = scheduleThisMinute();
    startProgram();
    // The console asks from its main loop once the backup falls due.
    std::string box;
    ASSERT_TRUE(m_control->waitFor(
        [&] {
            box = m_control->ask("box");
            return box != "-";
        },
        kDueWaitMs));
    const std::string expected =
        "The unattended backup program asks for the unit to run a scheduled backup. Disconnect from the unit and "
        "let it run now?";
    EXPECT_EQ(box, expected);
    ASSERT_EQ(m_control->ask("press yes"), "ok");
    // The console lets go; the program connects, backs the item up and
    // records it.
    EXPECT_TRUE(m_control->waitForState("state", "1"));
    ASSERT_TRUE(m_control->waitFor([&] { return itemFiles() == 1 && historySize() > 0; }, 60000))
        << "items " << itemFiles() << ", history " << historySize();
    // The run is over: done with for its time, and its status word says so.
    EXPECT_TRUE(m_control->waitFor([&] {
        const auto records = ReadScheduleFile(m_data.Path(kSchedule200File));
        return !records.empty() && records[0].lastRun == due;
    }));
    ASSERT_TRUE(m_control->waitFor(
        [&] { return ConsoleStatusSide(m_data).ProgramState().words[SchedulerStatusBlock::kBackupActive] == 0; }));
    // The console shows the program's backup in its history.
    const std::string shown = historyShownByConsole("history.txt");
    EXPECT_NE(shown.find("Nightly"), std::string::npos) << shown;
    endSession();
    stopConsole();
    // Both ended: neither says it runs.
    EXPECT_EQ(ConsoleStatusSide(m_data).ProgramState().words, (std::array<int32_t, 5>{0, 0, 0, 0, 0}));
    EXPECT_EQ(ConsoleStatusSide(m_data).ConsoleState().words[ConsoleStatusBlock::kRunning], 0);
}

TEST_F(TressavelConsoleProgram, NoKeepsTheUnitAndTheRunIsDroppedForItsTime) {
    startConnectedConsole();
    const std::time_t due = scheduleThisMinute();
    startProgram();
    std::string box;
    ASSERT_TRUE(m_control->waitFor(
        [&] {
            box = m_control->ask("box");
            return box != "-";
        },
        kDueWaitMs));
    ASSERT_EQ(m_control->ask("press no"), "ok");
    // Refused: the schedule is done with for its time, nothing is written,
    // and the console is still on line. The console takes the request as it
    // writes its answer; the program then clears the answer it has read.
    ASSERT_TRUE(m_control->waitFor([&] {
        const auto records = ReadScheduleFile(m_data.Path(kSchedule200File));
        ConsoleStatusSide side(m_data);
        return !records.empty() && records[0].lastRun == due &&
               side.ProgramState().words[SchedulerStatusBlock::kRequest1] == 0 &&
               side.ConsoleState().words[ConsoleStatusBlock::kAnswer] == 0;
    }));
    EXPECT_EQ(m_control->state()["state"], "0");
    EXPECT_EQ(m_control->ask("box"), "-");
    EXPECT_EQ(itemFiles(), 0u);
    EXPECT_EQ(historySize(), 0u);
    EXPECT_TRUE(m_program.running());
    endSession();
    stopConsole();
}

// The one-copy lock made unusable (a folder, a looping link or a named pipe
// in its place): a second start three seconds after the first ends at once,
// silently, and a schedule for this day only, due a little later, runs
// once: one item file, one history record and one connection in the unit's
// log. The thing in the lock's place stays as it was.
TEST_F(TressavelConsoleProgram, WithTheOneCopyLockUnusableASecondStartEndsAndAScheduleRunsOnce) {
    std::string unitLog;
    const auto pumpUnitLog = [&] { unitLog += m_sim.drainOutput(); };
    const std::optional<uint16_t> port = cl::StartSimulator(m_sim, kBinDir, m_env, 10, {"--print-commands"});
    ASSERT_TRUE(port);
    m_port = *port;
    const std::string folder = m_env["XDG_RUNTIME_DIR"] + "/vpadmin";
    const std::string lock = folder + "/" + platform::NamedMutex::sanitizeName(kInstanceName) + ".lock";
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    // The schedule's run is waited for once (up to a minute): the one copy
    // is kept by the same means whatever stands in the lock's place.
    const struct {
        const char* name;
        std::function<void()> make;
        fs::file_type kind;
        bool runsSchedule;
    } cases[] = {
        {"folder", [&] { fs::create_directory(lock); }, fs::file_type::directory, true},
        {"looping link", [&] { fs::create_symlink(fs::path(lock).filename(), lock); }, fs::file_type::symlink, false},
        {"named pipe", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, fs::file_type::fifo, false},
    };
    const auto countOf = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = unitLog.find(what); at != std::string::npos; at = unitLog.find(what, at + 1)) ++n;
        return n;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(lock);
        fs::remove_all(m_out);
        if (const auto history = HistoryPath(m_data.Root(), 2)) fs::remove(*history);
        c.make();
        // Due once both have started, each with the schedule in its list.
        const std::time_t due = scheduleThisMinute(ScheduleRecord::kOnce, true);
        pumpUnitLog();
        const size_t connectsBefore = countOf("unitsim: command 0x5 ");
        cl::Process first, second;
        first.captureErrorsToo();
        second.captureErrorsToo();
        ASSERT_TRUE(first.start(kBinDir + "/tressavel", {}, m_env, true));
        std::this_thread::sleep_for(std::chrono::seconds(3));
        ASSERT_TRUE(second.start(kBinDir + "/tressavel", {}, m_env, true));
        std::optional<int> secondExit;
        for (int waited = 0; !secondExit && waited < 30000; waited += 200) {
            pumpUnitLog();
            secondExit = second.wait(200);
        }
        const std::string secondSaid = second.drainOutput();
        EXPECT_TRUE(secondExit) << "the second copy runs on: " << secondSaid;
        if (secondExit) EXPECT_EQ(*secondExit, 0) << secondSaid;
        EXPECT_EQ(secondSaid.find("tressavel:"), std::string::npos) << "not silent: " << secondSaid;
        if (!c.runsSchedule) {
            if (!secondExit) second.stop(SIGTERM, kStopTimeoutMs);
            const std::optional<int> exit = first.stop(SIGTERM, kStopTimeoutMs);
            ASSERT_TRUE(exit) << "the program did not end";
            EXPECT_EQ(*exit, 0);
            EXPECT_NE(first.drainOutput().find("keeps to one copy"), std::string::npos);
            EXPECT_EQ(fs::symlink_status(lock).type(), c.kind);
            continue;
        }
        // The first one runs the schedule and is done with it.
        const auto ran = [&] {
            const auto records = ReadScheduleFile(m_data.Path(kSchedule200File));
            const auto history = HistoryPath(m_data.Root(), 2);
            return itemFiles() >= 1 && history && UnattendedHistory(*history).Count().value_or(0) >= 1 &&
                   !records.empty() && records[0].lastRun == due &&
                   ConsoleStatusSide(m_data).ProgramState().words[SchedulerStatusBlock::kBackupActive] == 0;
        };
        for (int waited = 0; !ran() && waited < kDueWaitMs; waited += 200) {
            pumpUnitLog();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ASSERT_TRUE(ran()) << "items " << itemFiles() << ", history " << historySize();
        // A second copy that ran on would be at the same schedule now.
        if (!secondExit) {
            for (int waited = 0; waited < 20000; waited += 200) {
                pumpUnitLog();
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            second.stop(SIGTERM, kStopTimeoutMs);
        }
        const std::string firstSaid = first.drainOutput();
        EXPECT_NE(firstSaid.find("keeps to one copy"), std::string::npos) << firstSaid;
        // With its one schedule done it ends by itself, or the logout ends it.
        const std::optional<int> exit = first.stop(SIGTERM, kStopTimeoutMs);
        ASSERT_TRUE(exit) << "the program did not end";
        EXPECT_EQ(*exit, 0);
        pumpUnitLog();
        EXPECT_EQ(itemFiles(), 1u);
        EXPECT_EQ(UnattendedHistory(*HistoryPath(m_data.Root(), 2)).Count(), std::optional<uint32_t>(1));
        EXPECT_EQ(countOf("unitsim: command 0x5 ") - connectsBefore, 1u) << unitLog;
        EXPECT_EQ(fs::symlink_status(lock).type(), c.kind);
    }
}

// Each model's console, started through its link, shows the backups the
// program recorded for that model, and only those; it keeps no history of
// its own beside the program's.
TEST_F(TressavelConsoleProgram, EachModelConsoleShowsTheProgramsBackupsOfItsModel) {
    const struct {
        const char* folder;
        int model;
        const char* run;
        const char* other;
    } models[] = {{"QMORV200", kModel200, "Weekly200", "Weekly50"}, {"QMORV50", kModel50, "Weekly50", "Weekly200"}};
    for (const auto& m : models) {
        const std::optional<std::string> path = HistoryPath(m_data.Root(), m.model);
        ASSERT_TRUE(path);
        fs::create_directories(fs::path(*path).parent_path());
        UnattendedHistory history(*path);
        ASSERT_TRUE(history.Append({m.run, "System Program", "Completed", "05/01/2026 02:00:00", "00 h 01 min 05s"},
                                   m.model, std::time(nullptr)));
    }
    for (const auto& m : models) {
        SCOPED_TRACE(m.folder);
        cl::Process console;
        ASSERT_NO_FATAL_FAILURE(startConsoleOffline(m.folder, console));
        const std::string shown = historyShownByConsole(std::string("history-") + m.folder + ".txt");
        EXPECT_NE(shown.find(m.run), std::string::npos) << shown;
        EXPECT_NE(shown.find("05/01/2026 02:00:00"), std::string::npos) << shown;
        EXPECT_EQ(shown.find(m.other), std::string::npos) << shown;
        const std::optional<int> exit = console.stop(SIGTERM, kStopTimeoutMs);
        ASSERT_TRUE(exit) << "the console did not end";
        EXPECT_EQ(*exit, 0);
    }
    EXPECT_FALSE(fs::exists(m_data.Root() + "/HistoryBackupDB.txt"));
}

TEST_F(TressavelConsoleProgram, AFreshStartWithoutASchedulesFileEndsAndKeepsItsAutostart) {
    const std::string entry = m_env["XDG_CONFIG_HOME"] + "/autostart/tressavel.desktop";
    m_program.captureErrorsToo();
    ASSERT_TRUE(m_program.start(kBinDir + "/tressavel", {}, m_env, true));
    // It records itself for the next logon, in the registry and for the desktop.
    ASSERT_TRUE(cl::WaitForFile(entry, 30000));
    ASSERT_TRUE(cl::WaitForFile(m_data.Path(kSchedulerStatusFile), 30000));
    EXPECT_EQ(runValue(), kBinDir + "/tressavel");
    const std::string text = testsupport::ReadFileText(entry);
    EXPECT_NE(text.find("\nExec=\"" + kBinDir + "/tressavel\" --logon\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nTryExec=" + kBinDir + "/tressavel\n"), std::string::npos) << text;
    // The per-user folders are made at its start.
    EXPECT_TRUE(fs::is_directory(m_data.Root() + "/Language"));
    EXPECT_TRUE(fs::is_directory(m_data.Root() + "/QMORV200"));
    // No schedule file: nothing has been set up. It says so, with the files
    // it looked for, on its standard error and (with no notification area
    // here) in a window, and ends once that is closed; a logout closes it
    // too. The status file is left idle and the autostart stays for the
    // next logon.
    const std::string schedule200 = fs::path(m_data.Path(kSchedule200File)).lexically_normal().string();
    std::string said;
    while (const std::optional<std::string> line = m_program.readLine(30000)) {
        said += *line + "\n";
        if (line->find(schedule200) != std::string::npos) break;
    }
    EXPECT_NE(said.find("no backup schedule has been set up; the program ends."), std::string::npos) << said;
    EXPECT_NE(said.find(schedule200), std::string::npos) << said;
    const std::optional<int> exit = m_program.stop(SIGTERM, kStopTimeoutMs);
    ASSERT_TRUE(exit.has_value()) << "the program did not end without a schedule file";
    EXPECT_EQ(*exit, 0);
    EXPECT_EQ(ConsoleStatusSide(m_data).ProgramState().words, (std::array<int32_t, 5>{0, 0, 0, 0, 0}));
    EXPECT_EQ(runValue(), kBinDir + "/tressavel");
    EXPECT_TRUE(fs::exists(entry));
}

// Started as the desktop starts it at logon, with nothing set up: no notice
// that would come back at every logon. It ends by itself (a notice's window
// would keep it running), saying why on its standard error alone, and stays
// recorded for the next logon.
TEST_F(TressavelConsoleProgram, AStartAtLogonWithoutASchedulesFileEndsWithoutANotice) {
    const std::string entry = m_env["XDG_CONFIG_HOME"] + "/autostart/tressavel.desktop";
    m_program.captureErrorsToo();
    ASSERT_TRUE(m_program.start(kBinDir + "/tressavel", {tressavel::kLogonArgument}, m_env, true));
    const std::optional<int> exit = m_program.wait(30000);
    if (!exit) m_program.stop(SIGKILL, kStopTimeoutMs);
    ASSERT_TRUE(exit.has_value()) << "the program waited for somebody to read a notice";
    EXPECT_EQ(*exit, 0);
    const std::string said = m_program.drainOutput();
    EXPECT_NE(said.find("no backup schedule has been set up; the program ends."), std::string::npos) << said;
    EXPECT_EQ(runValue(), kBinDir + "/tressavel");
    EXPECT_TRUE(fs::exists(entry));
}

}  // namespace
