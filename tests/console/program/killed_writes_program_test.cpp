// The files the real programs write, against what a user or a crash leaves:
// temporary files of writes killed at random moments (SIGKILL) go at the next
// start, whichever writer left them, and what the user had stays whole; a
// parameter file saved through a symbolic link writes the link's target and
// keeps its mode; a setting that cannot be kept and a file that cannot be
// opened are said with the file and the reason; the control channel is taken
// only as a socket and never handed on; the ready shot is the console's own,
// for the user alone.
#include "tests/support/read_file.h"
#include "tools/seedconn/console_control.h"
#include "tools/seedconn/console_launch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace cl = consolelaunch;
namespace fs = std::filesystem;

const std::string kKilledBinDir = KILLED_WRITES_BIN_DIR;
constexpr int kKilledStartMs = 60000;
constexpr int kKilledStopMs = 20000;

std::string killedReadAll(const std::string& path) {
    return testsupport::ReadFileText(path);
}

// The temporary files writes leave beside their targets: .name.vp-tmp-XXXXXX,
// and the forms earlier versions made, which no writer may make any more:
// name.XXXXXX, name.tmpXXXXXX, name.partXXXXXX.
std::vector<std::string> killedTemporariesUnder(const std::string& root) {
    static const std::regex pattern(R"(.+\.(tmp|part)?[A-Za-z0-9]{6})");
    static const std::regex writers(R"(\..+\.vp-tmp-[A-Za-z0-9]{6})");
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        const std::string stem = name.substr(0, name.rfind('.'));
        if (std::regex_match(name, writers) || (std::regex_match(name, pattern) && stem.find('.') != std::string::npos &&
                                                name.find(".damaged") == std::string::npos))
            out.push_back(it->path().string());
    }
    return out;
}

// Sets every file under root an hour back: what a run killed before this
// one left is past the age a write under way may have.
void killedAgeEverything(const std::string& root) {
    const time_t then = ::time(nullptr) - 3600;
    const timespec times[2] = {{then, 0}, {then, 0}};
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_symlink(ec) && it->is_regular_file(ec))
            ::utimensat(AT_FDCWD, it->path().c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The name of a writer's temporary for path: ".name.vp-tmp-" and six
// letters or digits, in path's folder.
std::string killedTemporaryOf(const std::string& path, const std::string& random) {
    const fs::path p(path);
    return (p.parent_path() / ("." + p.filename().string() + ".vp-tmp-" + random)).string();
}

void killedPlant(const std::string& path, const std::string& bytes, mode_t mode) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(path.c_str(), mode);
}

// A home of the console's own below root.
class KilledHome {
public:
    explicit KilledHome(const std::string& root) : m_root(root) {
        std::error_code ec;
        fs::remove_all(root, ec);
        m_home = std::make_unique<cl::PrivateHome>(root + "/home");
        m_env = m_home->env();
        m_env["QT_QPA_PLATFORM"] = "offscreen";
        m_env["LSAN_OPTIONS"] = std::string("suppressions=") + KILLED_WRITES_LSAN_SUPPRESSIONS;
        m_env["VP_LANG_DIR"] = KILLED_WRITES_LANG_DIR;
    }
    cl::Env& env() { return m_env; }
    std::string registry(const std::string& name) const { return m_env.at("VP_REGISTRY_DIR") + "/" + name; }
    std::string data(const std::string& relative) const { return m_env.at("XDG_DATA_HOME") + "/vpadmin/V10/" + relative; }
    std::string runtime() const { return m_env.at("XDG_RUNTIME_DIR") + "/vpadmin"; }
    const std::string& root() const { return m_root; }
    // Every folder the programs write in.
    std::vector<std::string> written() const {
        return {m_env.at("VP_REGISTRY_DIR"), m_env.at("XDG_DATA_HOME"), m_env.at("XDG_CONFIG_HOME"), runtime()};
    }

private:
    std::string m_root;
    std::unique_ptr<cl::PrivateHome> m_home;
    cl::Env m_env;
};

struct KilledRun {
    pid_t pid = 0;
    std::vector<std::string> boxes;
    bool window = false;
    bool blocked = false;
    std::optional<int> exit;
};

// Starts the console, answers its boxes until its window is up with nothing
// in front, runs then, and ends it by SIGTERM.
KilledRun killedRunConsole(KilledHome& home, const std::function<void(cl::ConsoleControl&, KilledRun&)>& then = {}) {
    KilledRun run;
    cl::ConsoleControl control(30000, 20000);
    const int fd = control.open();
    EXPECT_GE(fd, 0);
    cl::Env env = home.env();
    env["RADURAD_CONTROL_FD"] = std::to_string(fd);
    cl::Process console;
    EXPECT_TRUE(console.start(kKilledBinDir + "/radurad", {}, env, false, fd));
    control.handedOver();
    run.pid = console.pid();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kKilledStartMs);
    while (std::chrono::steady_clock::now() < end && console.running()) {
        const std::optional<std::string> state = control.askWithin("state", 20000);
        if (!state) {
            run.blocked = !console.wait(kKilledStopMs);
            break;
        }
        if (state->find(" modal box") != std::string::npos) {
            run.boxes.push_back(control.askWithin("box", 20000).value_or(""));
            for (const char* button : {"ok", "no", "cancel"})
                if (control.askWithin(std::string("press ") + button, 20000).value_or("") == "ok") break;
            continue;
        }
        if (state->rfind("state -", 0) != 0 && state->find(" modal -") != std::string::npos) {
            run.window = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (run.window && then) then(control, run);
    run.exit = console.stop(SIGTERM, kKilledStopMs);
    if (!run.exit) run.blocked = true;
    return run;
}

// Kills the program at moments spread over its start (the delays from a
// seeded generator, printed so that a failure can be run again).
void killedKillAtRandom(const std::string& program, KilledHome& home, unsigned seed, int rounds, int maxMs) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delay(0, maxMs);
    for (int i = 0; i < rounds; ++i) {
        const int ms = delay(rng);
        SCOPED_TRACE("kill after " + std::to_string(ms) + " ms, seed " + std::to_string(seed));
        cl::Process p;
        ASSERT_TRUE(p.start(kKilledBinDir + "/" + program, {}, home.env()));
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        p.stop(SIGKILL, 5000);
    }
}

std::string killedBlockFile(const KilledHome& home) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(home.runtime(), ec))
        if (e.path().extension() == ".block") return e.path().string();
    return {};
}

// Each writer's temporary file, as a write killed half-way leaves it, and the
// random kills of both programs' starts: the next start removes every one
// (past the age of a write under way), and what the user had is whole.
TEST(KilledWritesProgram, TheNextStartRemovesWhatKilledWritesLeftAndKeepsTheUsersFiles) {
    KilledHome home(std::string(KILLED_WRITES_OUTPUT_DIR) + "/killed_starts");
    // A settled first start, then the user's own files.
    ASSERT_TRUE(killedRunConsole(home).window);
    const std::string shipped = home.data("AdmiDB200/ORV200UK Default Parameters Data.bkp");
    ASSERT_TRUE(fs::exists(shipped));
    const std::string shippedBytes = killedReadAll(shipped);
    killedPlant(home.data("Reports/ReportSchedules.bin"), std::string(4, '\0'), 0600);
    const std::string userCopy = home.data("AdmiDB200/ORV200UK Default Parameters Data.bkp.backup");
    killedPlant(userCopy, "the user's own copy", 0644);

    const unsigned seed = static_cast<unsigned>(::time(nullptr));
    killedKillAtRandom("radurad", home, seed, 6, 3000);
    killedKillAtRandom("tressavel", home, seed + 1, 4, 1500);
    const std::string block = killedBlockFile(home);

    // What the writers leave when killed in the middle: their own forms.
    const std::string part(100, 'p');
    struct Leftover {
        const char* writer;
        std::string path;
        mode_t mode;
    };
    std::vector<Leftover> leftovers = {
        {"report schedules", killedTemporaryOf(home.data("Reports/ReportSchedules.bin"), "Ab12Cd"), 0600},
        {"backup schedules", killedTemporaryOf(home.data("Backup/BackupSchedules.bkp"), "Qw34Er"), 0600},
        {"copy of a default file", killedTemporaryOf(shipped, "Zx56Cv"), 0600},
        {"settings", killedTemporaryOf(home.registry("current_user.reg"), "Po98Iu"), 0600},
    };
    if (!block.empty()) leftovers.push_back({"one-copy block", killedTemporaryOf(block, "Lk87Jh"), 0600});
    for (const Leftover& l : leftovers) killedPlant(l.path, part, l.mode);
    for (const std::string& folder : home.written()) killedAgeEverything(folder);

    const KilledRun run = killedRunConsole(home);
    EXPECT_TRUE(run.window);
    EXPECT_FALSE(run.blocked);
    // The unattended program writes its block anew as it starts (a new file
    // renamed into place).
    const auto blockInode = [&] {
        struct stat st {};
        return ::stat(killedBlockFile(home).c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t blockBefore = blockInode();
    cl::Process unattended;
    ASSERT_TRUE(unattended.start(kKilledBinDir + "/tressavel", {}, home.env()));
    for (int i = 0; i < 400 && blockInode() == blockBefore && unattended.running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(blockInode(), blockBefore) << "the unattended program wrote no block";
    unattended.stop(SIGTERM, 5000);

    for (const Leftover& l : leftovers) EXPECT_FALSE(fs::exists(l.path)) << l.writer << ": " << l.path;
    for (const std::string& folder : home.written()) {
        std::vector<std::string> left = killedTemporariesUnder(folder);
        std::erase(left, userCopy);  // the user's own, six letters after a dot
        EXPECT_EQ(left, std::vector<std::string>()) << "seed " << seed;
    }
    EXPECT_TRUE(killedReadAll(shipped) == shippedBytes) << "the default file is not whole";
    EXPECT_EQ(killedReadAll(userCopy), "the user's own copy");
}

// Save As to path through the console's own dialog: the boxes it shows are
// answered (replace: yes) and kept in r.boxes. A save that is to be refused
// ends once its box is answered.
void killedSaveAs(cl::ConsoleControl& control, KilledRun& r, const std::string& path, bool refused = false) {
    constexpr int kSaveAsCommand = 57604;
    ASSERT_EQ(control.askWithin("command " + std::to_string(kSaveAsCommand), 20000).value_or("-"), "ok");
    bool named = false, answered = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        const std::string state = control.askWithin("state", 20000).value_or("");
        if (state.empty()) {
            r.blocked = true;
            return;
        }
        if (!named && state.find(" modal file") != std::string::npos) {
            named = control.askWithin("file " + path, 20000).value_or("") == "ok";
        } else if (state.find(" modal box") != std::string::npos) {
            r.boxes.push_back(control.askWithin("box", 20000).value_or(""));
            // Replace the file: yes.
            for (const char* button : {"yes", "ok"})
                if (control.askWithin(std::string("press ") + button, 20000).value_or("") == "ok") break;
            answered = true;
        } else if (named && state.find(" modal -") != std::string::npos &&
                   (state.find(" path " + path) != std::string::npos || (refused && answered))) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the save did not end";
}

// Save As to a name that is a link: the file the link names gets the
// document (the same bytes as a save to a plain name), keeps its mode, and
// the link stays a link.
TEST(KilledWritesProgram, SavingThroughALinkWritesTheLinksTargetAndKeepsItsMode) {
    KilledHome home(std::string(KILLED_WRITES_OUTPUT_DIR) + "/save_link");
    const std::string plain = home.root() + "/plain.adm", link = home.root() + "/office.adm",
                      target = home.root() + "/real/office.adm";
    killedPlant(target, "an older parameter file of the user's", 0644);
    fs::create_symlink("real/office.adm", link);
    const KilledRun run = killedRunConsole(home, [&](cl::ConsoleControl& control, KilledRun& r) {
        killedSaveAs(control, r, plain);
        killedSaveAs(control, r, link);
    });
    EXPECT_FALSE(run.blocked);
    ASSERT_TRUE(run.exit);
    EXPECT_LT(*run.exit, 128);
    ASSERT_TRUE(fs::exists(plain));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "real/office.adm");
    EXPECT_TRUE(killedReadAll(target) == killedReadAll(plain)) << "the link's target does not hold the save";
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(killedTemporariesUnder(home.root()), std::vector<std::string>());
}

// The regular files of a folder (not below it), each with its bytes.
std::map<std::string, std::string> killedFilesOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (!e.is_symlink(ec) && e.is_regular_file(ec)) files[e.path().filename().string()] = killedReadAll(e.path());
    return files;
}

void killedAge(const std::string& path, time_t seconds) {
    const time_t then = ::time(nullptr) - seconds;
    const timespec times[2] = {{then, 0}, {then, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// What the user keeps beside the files the programs write (copies named as
// users name them, mode 0600, a day old; the forms earlier versions gave
// their temporaries are among them, since a user may give them too): the
// console's start, a Save As over the file, File > Exit and the unattended
// program's start remove only the programs' own temporaries, a Save As to a
// new name killed in that folder among them; every other file of each
// folder is as it was, byte for byte.
TEST(KilledWritesProgram, OnlyTheProgramsOwnTemporariesGoAndEveryFileOfTheUsersStays) {
    KilledHome home(std::string(KILLED_WRITES_OUTPUT_DIR) + "/users_files");
    const std::string docs = home.root() + "/docs", params = docs + "/Params.bkp";
    const std::string settings = home.registry("current_user.reg"), reports = home.data("Reports/ReportSchedules.bin");
    fs::create_directories(docs);
    // Saved once, the file is among the console's recent files.
    const KilledRun first = killedRunConsole(home, [&](cl::ConsoleControl& c, KilledRun& r) { killedSaveAs(c, r, params); });
    ASSERT_TRUE(first.window);
    ASSERT_TRUE(fs::exists(params));

    const std::vector<std::string> targets = {params, settings, reports};
    const char* const userSuffixes[] = {".Backup", ".Copy01", ".2026v1", ".Dec28b", ".backup",
                                        ".tmpAb3xZ9", ".partK9m8N7", ".aB3dE9", ".tmp"};
    for (const std::string& target : targets)
        for (const char* suffix : userSuffixes) {
            killedPlant(target + suffix, "the user's " + target + suffix, 0600);
            killedAge(target + suffix, 24 * 3600);
        }
    killedPlant(docs + "/new10.bkp.tmp2J6fmo", "the user's copy under an old temporary's name", 0600);
    killedAge(docs + "/new10.bkp.tmp2J6fmo", 24 * 3600);
    // The programs' own temporaries, as killed writes leave them.
    const auto plantOurs = [&](const std::vector<std::string>& of) {
        std::vector<std::string> planted;
        for (const std::string& target : of) {
            planted.push_back(killedTemporaryOf(target, "Ab12Cd"));
            if (target == params) planted.push_back(killedTemporaryOf(docs + "/new10.bkp", "2J6fmo"));
        }
        for (const std::string& p : planted) {
            killedPlant(p, std::string(710 * 1024, 'k'), 0600);
            killedAge(p, 3600);
        }
        return planted;
    };
    const std::vector<std::string> folders = {docs, fs::path(settings).parent_path().string(),
                                              fs::path(reports).parent_path().string()};
    std::map<std::string, std::map<std::string, std::string>> before;
    const auto ours = [](const std::string& name) {
        return name.size() > 15 && name[0] == '.' && name.compare(name.size() - 14, 8, ".vp-tmp-") == 0;
    };
    for (const std::string& folder : folders) before[folder] = killedFilesOf(folder);
    // Every file of each folder as it was, but for those the programs write
    // and their temporaries; the temporaries planted gone.
    const auto check = [&](const std::string& when, const std::vector<std::string>& gone) {
        SCOPED_TRACE(when);
        for (const std::string& p : gone) EXPECT_FALSE(fs::exists(p)) << p;
        for (const std::string& folder : folders) {
            const auto now = killedFilesOf(folder);
            for (const auto& [name, bytes] : before[folder]) {
                if (ours(name) || (folder + "/" + name) == params || (folder + "/" + name) == settings ||
                    (folder + "/" + name) == reports)
                    continue;
                const auto it = now.find(name);
                if (it == now.end())
                    ADD_FAILURE() << folder << "/" << name << " was removed";
                else
                    EXPECT_TRUE(it->second == bytes) << folder << "/" << name << " changed";
            }
        }
    };

    const std::vector<std::string> atStart = plantOurs(targets);
    constexpr int kExitCommand = 57665;
    bool exited = false;
    const KilledRun run = killedRunConsole(home, [&](cl::ConsoleControl& control, KilledRun& r) {
        check("the console's start", atStart);
        // Save As over the file: the folder's temporaries go.
        const std::vector<std::string> atSave = plantOurs({params});
        killedSaveAs(control, r, params);
        check("a Save As over the file", atSave);
        // File > Exit: the settings and the report schedules are written.
        const std::vector<std::string> atExit = plantOurs({settings, reports});
        ASSERT_EQ(control.askWithin("command " + std::to_string(kExitCommand), 20000).value_or("-"), "ok");
        for (int i = 0; i < 400; ++i) {
            const std::optional<std::string> state = control.askWithin("state", 5000);
            if (!state) {
                exited = true;
                break;
            }
            if (state->find(" modal box") != std::string::npos) {
                r.boxes.push_back(control.askWithin("box", 20000).value_or(""));
                for (const char* button : {"no", "ok"})
                    if (control.askWithin(std::string("press ") + button, 20000).value_or("") == "ok") break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        r.boxes.push_back("exit");
        check("File > Exit", atExit);
    });
    EXPECT_TRUE(run.window);
    EXPECT_TRUE(exited) << "File > Exit did not end the console";
    ASSERT_TRUE(run.exit);
    EXPECT_EQ(*run.exit, 0);

    // The unattended program's start.
    const std::vector<std::string> atUnattended = plantOurs({settings});
    const auto blockInode = [&] {
        struct stat st {};
        return ::stat(killedBlockFile(home).c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t blockBefore = blockInode();
    cl::Process unattended;
    ASSERT_TRUE(unattended.start(kKilledBinDir + "/tressavel", {}, home.env()));
    for (int i = 0; i < 400 && blockInode() == blockBefore && unattended.running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(blockInode(), blockBefore) << "the unattended program wrote no block";
    unattended.stop(SIGTERM, 5000);
    check("the unattended program's start", atUnattended);
}

// A Save As to a new name killed (SIGKILL) while it writes: its temporary
// stays beside the file that was open, and the next start of the console,
// past the age of a write under way, removes it; the file that was open and
// the user's own files beside it stay as they were.
TEST(KilledWritesProgram, ASaveAsToANewNameKilledLeavesNothingAfterTheNextStart) {
    KilledHome home(std::string(KILLED_WRITES_OUTPUT_DIR) + "/killed_save_as");
    const std::string docs = home.root() + "/docs", params = docs + "/Params.bkp", fresh = docs + "/new10.bkp";
    fs::create_directories(docs);
    ASSERT_TRUE(killedRunConsole(home, [&](cl::ConsoleControl& c, KilledRun& r) { killedSaveAs(c, r, params); }).window);
    ASSERT_TRUE(fs::exists(params));
    killedPlant(params + ".Copy01", "the user's own copy", 0600);
    killedAge(params + ".Copy01", 24 * 3600);
    const auto temporaries = [&] {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(docs, ec)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(".new10.bkp.vp-tmp-", 0) == 0) found.push_back(e.path().string());
        }
        return found;
    };
    // The save is fast: a round whose save ended before the kill is tried
    // again, a few times.
    std::atomic<bool> killed{false};
    for (int round = 0; round < 6 && !killed; ++round) {
        std::error_code ec;
        fs::remove(fresh, ec);
        killedRunConsole(home, [&](cl::ConsoleControl& control, KilledRun& r) {
            constexpr int kSaveAsCommand = 57604;
            ASSERT_EQ(control.askWithin("command " + std::to_string(kSaveAsCommand), 20000).value_or("-"), "ok");
            for (int i = 0; i < 200; ++i) {
                if (control.askWithin("state", 20000).value_or("").find(" modal file") != std::string::npos) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // Killed the moment the save's temporary is there.
            std::atomic<bool> done{false};
            std::thread watcher([&] {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!done && std::chrono::steady_clock::now() < until) {
                    if (!temporaries().empty()) {
                        ::kill(r.pid, SIGKILL);
                        killed = true;
                        return;
                    }
                    if (fs::exists(fresh)) return;
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            });
            control.askWithin("file " + fresh, 20000);
            for (int i = 0; i < 400 && !killed && !fs::exists(fresh); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            done = true;
            watcher.join();
        });
    }
    ASSERT_TRUE(killed) << "no round killed the save while it wrote";
    const std::vector<std::string> left = temporaries();
    ASSERT_EQ(left.size(), 1u) << "the killed save left no temporary";
    EXPECT_FALSE(fs::exists(fresh));
    const std::string paramsBytes = killedReadAll(params);
    for (const std::string& t : left) killedAge(t, 3600);

    const KilledRun next = killedRunConsole(home);
    EXPECT_TRUE(next.window);
    EXPECT_EQ(temporaries(), std::vector<std::string>());
    EXPECT_TRUE(killedReadAll(params) == paramsBytes);
    EXPECT_EQ(killedReadAll(params + ".Copy01"), "the user's own copy");
    std::vector<std::string> anyLeft = killedTemporariesUnder(docs);
    std::erase(anyLeft, params + ".Copy01");  // the user's own, six letters after a dot
    EXPECT_EQ(anyLeft, std::vector<std::string>());
}

// Save As onto a name in a folder a neighbour may write to, as root: a link
// is followed only where the kernel's protection of links lets it be (the
// user's own, the folder owner's, a folder not sticky and open to all);
// otherwise the save is refused naming the link and its target, and the
// target stays as it was. The replace question names the file replaced. A
// file replaced keeps its mode, owner and group, but for a neighbour's file
// in the shared folder itself: that is replaced by a private file of the
// user's own, so that the neighbour reads nothing. (A neighbour is emulated by
// lchown/chown to the uid of "nobody"; the rule for a follower that is not
// root is shown by the platform's own test, as a child of that uid.)
TEST(KilledWritesProgram, ASaveAsFollowsALinkOnlyWhereTheKernelWouldAndKeepsTheOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting a neighbour's link needs root (lchown)";
    constexpr uid_t kNeighbour = 65534;
    KilledHome home(std::string(KILLED_WRITES_OUTPUT_DIR) + "/save_shared");
    struct Case {
        const char* what;
        bool link;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        uid_t targetOwner;
        bool followed;
        bool planted = false;  // the target is a neighbour's in the shared folder
    };
    const Case cases[] = {
        {"own link in a shared folder", true, 01777, 0, 0, 0, true},
        {"neighbour's link in a shared folder", true, 01777, 0, kNeighbour, 0, false},
        {"neighbour's link to the neighbour's file", true, 01777, 0, kNeighbour, kNeighbour, false},
        {"neighbour's link, folder not sticky", true, 0777, 0, kNeighbour, 0, true},
        {"link of the folder's owner", true, 01777, kNeighbour, kNeighbour, 0, true},
        {"own link to the neighbour's file", true, 01777, 0, 0, kNeighbour, true},
        {"the neighbour's file in the neighbour's folder", false, 0755, kNeighbour, 0, kNeighbour, true},
        {"the neighbour's file in a shared folder", false, 01777, 0, 0, kNeighbour, true, true},
    };
    const std::string plain = home.root() + "/plain.adm";
    const std::string older = "an older parameter file";
    struct Planted {
        std::string name, target;
        size_t boxesBefore = 0, boxesAfter = 0;
    };
    std::vector<Planted> planted;
    for (const Case& c : cases) {
        const std::string n = std::to_string(planted.size());
        const std::string folder = home.root() + "/shared" + n, target = c.link ? home.root() + "/targets/t" + n + ".adm"
                                                                                : folder + "/unit2.adm";
        fs::create_directories(folder);
        killedPlant(target, older, 0664);
        ASSERT_EQ(::chown(target.c_str(), c.targetOwner, c.targetOwner), 0);
        if (c.link) {
            fs::create_symlink(target, folder + "/unit2.adm");
            ASSERT_EQ(::lchown((folder + "/unit2.adm").c_str(), c.linkOwner, c.linkOwner), 0);
        }
        ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        planted.push_back({folder + "/unit2.adm", target});
    }
    const KilledRun run = killedRunConsole(home, [&](cl::ConsoleControl& control, KilledRun& r) {
        killedSaveAs(control, r, plain);
        for (size_t i = 0; i < planted.size(); ++i) {
            planted[i].boxesBefore = r.boxes.size();
            killedSaveAs(control, r, planted[i].name, !cases[i].followed);
            planted[i].boxesAfter = r.boxes.size();
        }
    });
    EXPECT_FALSE(run.blocked);
    ASSERT_TRUE(fs::exists(plain));
    const std::string saved = killedReadAll(plain);
    for (size_t i = 0; i < planted.size(); ++i) {
        const Case& c = cases[i];
        const Planted& p = planted[i];
        SCOPED_TRACE(c.what);
        std::string boxes;
        for (size_t b = p.boxesBefore; b < p.boxesAfter && b < run.boxes.size(); ++b) boxes += run.boxes[b] + " || ";
        EXPECT_EQ(fs::is_symlink(p.name), c.link);
        struct stat st {};
        ASSERT_EQ(::stat(p.target.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.planted ? 0u : c.targetOwner);
        EXPECT_EQ(st.st_gid, c.planted ? 0u : c.targetOwner);
        EXPECT_EQ(st.st_mode & 07777, c.planted ? 0600u : 0664u);
        if (c.followed) {
            EXPECT_TRUE(killedReadAll(p.target) == saved) << "the file replaced does not hold the save";
            // The question names the file that is replaced.
            EXPECT_NE(boxes.find(p.target), std::string::npos) << boxes;
        } else {
            EXPECT_EQ(killedReadAll(p.target), older);
            EXPECT_NE(boxes.find(p.name + " is a link of another user to " + p.target), std::string::npos) << boxes;
        }
    }
    EXPECT_EQ(killedTemporariesUnder(home.root()), std::vector<std::string>());
}

// A setting that cannot be kept during the session (the settings file
// replaced by a folder while the console runs; root writes into a folder of
// mode 555) is said with the file and the reason: here the recent files
// that a Save As records.
TEST(KilledWritesProgram, ASettingThatCannotBeKeptIsSaidWithTheFileAndTheReason) {
    KilledHome home(std::string(KILLED_WRITES_OUTPUT_DIR) + "/settings_not_kept");
    const std::string settings = home.registry("current_user.reg");
    const KilledRun run = killedRunConsole(home, [&](cl::ConsoleControl& control, KilledRun& r) {
        fs::remove(settings);
        fs::create_directories(settings + "/inside");
        killedSaveAs(control, r, home.root() + "/saved.adm");
        // The notice is posted to the main window: it comes once the save is done.
        for (int i = 0; i < 50; ++i) {
            const std::string state = control.askWithin("state", 20000).value_or("");
            if (state.find(" modal box") != std::string::npos) {
                r.boxes.push_back(control.askWithin("box", 20000).value_or(""));
                control.askWithin("press ok", 20000);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    EXPECT_FALSE(run.blocked);
    std::string all;
    int said = 0;
    for (const std::string& box : run.boxes) {
        all += box + " || ";
        said += box.find(settings + ": Is a directory") != std::string::npos;
    }
    EXPECT_EQ(said, 1) << all;
    EXPECT_TRUE(fs::is_directory(settings + "/inside"));
}

// File Open of a parameter file that cannot be opened (a named pipe in its
// place: it never holds the console) names the file and the reason, and the
// pipe stays.
TEST(KilledWritesProgram, AParameterFileThatCannotBeOpenedIsNamedWithTheReason) {
    KilledHome home(std::string(KILLED_WRITES_OUTPUT_DIR) + "/open_refused");
    const std::string pipe = home.root() + "/office.adm";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    constexpr int kOpenCommand = 57601;
    const KilledRun run = killedRunConsole(home, [&](cl::ConsoleControl& control, KilledRun& r) {
        ASSERT_EQ(control.askWithin("command " + std::to_string(kOpenCommand), 20000).value_or("-"), "ok");
        bool named = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            const std::string state = control.askWithin("state", 20000).value_or("");
            if (state.empty()) {
                r.blocked = true;
                return;
            }
            if (!named && state.find(" modal file") != std::string::npos) {
                named = control.askWithin("file " + pipe, 20000).value_or("") == "ok";
            } else if (state.find(" modal box") != std::string::npos) {
                r.boxes.push_back(control.askWithin("box", 20000).value_or(""));
                for (const char* button : {"ok", "no", "cancel"})
                    if (control.askWithin(std::string("press ") + button, 20000).value_or("") == "ok") break;
            } else if (named && state.find(" modal -") != std::string::npos) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "the open did not end";
    });
    EXPECT_FALSE(run.blocked);
    bool said = false;
    std::string all;
    for (const std::string& box : run.boxes) {
        all += box + " || ";
        said = said || (box.find(pipe + ": not a regular file") != std::string::npos);
    }
    EXPECT_TRUE(said) << all;
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// The control channel's descriptor: a socket is taken and closed on exec; a
// descriptor of anything else is left alone (never read). The ready shot is
// written for the user alone.
TEST(KilledWritesProgram, TheControlChannelIsOnlyASocketAndNotHandedOn) {
    KilledHome home(std::string(KILLED_WRITES_OUTPUT_DIR) + "/control");
    // The channel a socket: taken, and closed on exec.
    {
        cl::ConsoleControl control(30000, 20000);
        const int fd = control.open();
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::fcntl(fd, F_SETFD, 0), 0);  // handed over as it stands
        cl::Env env = home.env();
        env["RADURAD_CONTROL_FD"] = std::to_string(fd);
        env["RADURAD_READY_SHOT"] = home.root() + "/ready.png";
        cl::Process console;
        ASSERT_TRUE(console.start(kKilledBinDir + "/radurad", {}, env, false, fd));
        control.handedOver();
        std::optional<std::string> state;
        for (int i = 0; i < 600; ++i) {
            state = control.askWithin("state", 20000);
            if (!state) break;
            if (state->find(" modal box") != std::string::npos) {
                for (const char* button : {"ok", "no", "cancel"})
                    if (control.askWithin(std::string("press ") + button, 20000).value_or("") == "ok") break;
                continue;
            }
            if (state->rfind("state -", 0) != 0 && fs::exists(home.root() + "/ready.png")) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(state) << "the console does not answer";
        std::ifstream info("/proc/" + std::to_string(console.pid()) + "/fdinfo/" + std::to_string(fd));
        std::string key;
        unsigned long flags = 0;
        while (info >> key)
            if (key == "flags:") info >> std::oct >> flags;
        EXPECT_NE(flags & O_CLOEXEC, 0u) << "the channel would pass to every program the console starts";
        struct stat st {};
        ASSERT_EQ(::stat((home.root() + "/ready.png").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(killedReadAll(home.root() + "/ready.png").substr(1, 3), "PNG");
        console.stop(SIGTERM, kKilledStopMs);
    }
    // A regular file's descriptor in the variable: never read, never written.
    {
        const std::string file = home.root() + "/not-a-socket.txt";
        killedPlant(file, "state\nbox\n", 0600);
        const int fd = ::open(file.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        cl::Env env = home.env();
        env["RADURAD_CONTROL_FD"] = std::to_string(fd);
        env["RADURAD_READY_FILE"] = home.root() + "/ready.txt";
        cl::Process console;
        ASSERT_TRUE(console.start(kKilledBinDir + "/radurad", {}, env, false, fd));
        for (int i = 0; i < 600 && !fs::exists(home.root() + "/ready.txt") && console.running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(fs::exists(home.root() + "/ready.txt"));
        std::ifstream info("/proc/" + std::to_string(console.pid()) + "/fdinfo/" + std::to_string(fd));
        std::string key, pos;
        while (info >> key)
            if (key == "pos:") info >> pos;
        EXPECT_EQ(pos, "0") << "the console read the file as its channel";
        const std::optional<int> ended = console.stop(SIGTERM, kKilledStopMs);
        ::close(fd);
        EXPECT_TRUE(ended);
        EXPECT_EQ(killedReadAll(file), "state\nbox\n");
    }
}

}  // namespace
