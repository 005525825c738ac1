// Every file the programs read that a user or another program can replace,
// put in an odd state before the real program starts: absent, empty, cut,
// random, a folder, a named pipe, a dangling link, a link loop, unreadable,
// larger than any sound file. The console (radurad) and the unattended
// backup program (tressavel) run offscreen under a time limit; each case
// must end with the file's message or be taken without one, leave what the
// user had in place (or set aside) with no temporary file beside it, and
// never block the program: it answers, and SIGTERM ends it. Also a start
// under a file-size limit, and the console's lock path taken by a folder or
// a link loop. And every lock and log the programs make themselves (the
// status lock, the unattended program's one-copy lock, its language file,
// the communication log, the real-time trace log) with something else in
// its place: each start goes on or is refused with a message that names the
// file and the reason, SIGTERM ends the program within five seconds, and
// what was there is left as it was.
#include "tests/console/program/default_image.h"
#include "tests/support/read_file.h"
#include "core/foundation/ostrellconfig.h"
#include "platform/sync.h"
#include "tools/seedconn/console_control.h"
#include "tools/seedconn/console_launch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

const std::string kBinDir = ODD_FILES_BIN_DIR;
const std::string kLangDir = ODD_FILES_LANG_DIR;
// A program that does not answer within this is taken as blocked.
constexpr int kAnswerMs = 20000;
constexpr int kStartMs = 60000;
constexpr int kStopMs = 20000;

// The test's end of the console's remote control, with a time limit on
// every answer: a blocked console must fail the case, not hang the test.
class Control : public consolelaunch::ConsoleControl {
public:
    // nullopt: no answer in time (or the program ended).
    std::optional<std::string> ask(const std::string& line, int timeoutMs = kAnswerMs) {
        return askWithin(line, timeoutMs);
    }
};

// UserLink: a link to a file of the user's (path + ".users"), which must
// stay as it was.
enum class Odd { Absent, Empty, Cut, Random, Folder, Fifo, Dangling, Loop, Unreadable, Huge, UserLink };

const char* nameOf(Odd o) {
    switch (o) {
        case Odd::Absent:
            return "absent";
        case Odd::Empty:
            return "empty";
        case Odd::Cut:
            return "cut";
        case Odd::Random:
            return "random";
        case Odd::Folder:
            return "folder";
        case Odd::Fifo:
            return "fifo";
        case Odd::Dangling:
            return "dangling";
        case Odd::Loop:
            return "loop";
        case Odd::Unreadable:
            return "unreadable";
        case Odd::Huge:
            return "huge";
        case Odd::UserLink:
            return "link_to_users_file";
    }
    return "?";
}

std::string readAll(const std::string& path) {
    return testsupport::ReadFileText(path);
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Puts the odd state at path, from the file's good bytes; what the user has
// there afterwards must still be there (or set aside) after the run.
void makeOdd(const std::string& path, Odd odd, const std::string& good) {
    fs::create_directories(fs::path(path).parent_path());
    std::error_code ec;
    fs::remove_all(path, ec);
    std::mt19937 rng(7);
    switch (odd) {
        case Odd::Absent:
            break;
        case Odd::Empty:
            writeAll(path, "");
            break;
        case Odd::Cut:
            // Cut in the middle of a line or record.
            writeAll(path, good.substr(0, good.size() / 2 + 1));
            break;
        case Odd::Random: {
            std::string bytes(std::max<size_t>(good.size(), 64), '\0');
            for (char& c : bytes) c = static_cast<char>(rng());
            writeAll(path, bytes);
            break;
        }
        case Odd::Folder:
            fs::create_directories(path + "/inside");
            break;
        case Odd::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case Odd::Dangling:
            fs::create_symlink(path + ".nowhere", path);
            break;
        case Odd::Loop:
            fs::create_symlink(fs::path(path).filename().string() + ".loop", path);
            fs::create_symlink(fs::path(path).filename(), path + ".loop");
            break;
        case Odd::Unreadable:
            writeAll(path, good);
            ::chmod(path.c_str(), 0);
            break;
        case Odd::UserLink:
            writeAll(path + ".users", good);
            fs::create_symlink(fs::path(path).filename().string() + ".users", path);
            break;
        case Odd::Huge: {
            // Sparse: five gigabytes, past any sound file, at no cost on disk.
            writeAll(path, good);
            ASSERT_EQ(::truncate(path.c_str(), off_t(5) << 30), 0);
            break;
        }
    }
}

// The kind of entry at path (without following a link), "" when none.
std::string kindAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "";
    if (S_ISLNK(st.st_mode)) return "link";
    if (S_ISDIR(st.st_mode)) return "folder";
    if (S_ISFIFO(st.st_mode)) return "fifo";
    return "file:" + std::to_string(st.st_size);
}

// What the user had: the entry at path, or the one set aside beside it.
bool keptOrSetAside(const std::string& path, const std::string& before) {
    if (kindAt(path) == before) return true;
    const fs::path dir = fs::path(path).parent_path();
    const std::string base = fs::path(path).filename().string();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name != base && name.rfind(base + ".", 0) == 0 && kindAt(e.path().string()) == before) return true;
    }
    return false;
}

// The temporary files a killed or failed save leaves (.name.vp-tmp-XXXXXX),
// and the forms earlier versions made (name.XXXXXX, name.tmpXXXXXX), which no
// writer may make any more.
std::vector<std::string> temporariesUnder(const std::string& root) {
    static const std::regex pattern(R"(.+\.(tmp)?[A-Za-z0-9]{6})");
    static const std::regex writers(R"(\..+\.vp-tmp-[A-Za-z0-9]{6})");
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        const std::string stem = name.substr(0, name.rfind('.'));
        // Only a name.XXXXXX beside a name a program writes counts.
        if (std::regex_match(name, writers) || (std::regex_match(name, pattern) && stem.find('.') != std::string::npos &&
                                                name.find(".damaged") == std::string::npos))
            out.push_back(it->path().string());
    }
    return out;
}

// What a run gave: the texts of the boxes shown (each answered), whether the
// program answered all along and reached its window, and how it ended.
struct RunResult {
    std::vector<std::string> boxes;
    bool blocked = false;
    bool window = false;
    std::optional<int> exit;
    std::chrono::milliseconds stopTook{0};  // from SIGTERM to the end
};

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& t : v) s += (s.empty() ? "" : " || ") + t;
    return s;
}

// The console's home: a private one per case, seeded from a settled first
// start so that each case meets only its own odd file.
class Home {
public:
    explicit Home(const std::string& root) : m_root(root) {
        std::error_code ec;
        fs::remove_all(root, ec);
        m_home = std::make_unique<cl::PrivateHome>(root + "/home");
        m_env = m_home->env();
        m_env["QT_QPA_PLATFORM"] = "offscreen";
        m_env["LSAN_OPTIONS"] = std::string("suppressions=") + ODD_FILES_LSAN_SUPPRESSIONS;
        // A language folder of the case's own, so that its source can be made odd.
        m_env["VP_LANG_DIR"] = root + "/lang";
        fs::create_directories(root + "/lang");
        fs::copy_file(kLangDir + "/English.txt", root + "/lang/English.txt");
    }
    // Copies a settled home's folders (registry, data, config) into this one.
    void seedFrom(const Home& settled) {
        for (const char* key : {"VP_REGISTRY_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            fs::copy(settled.m_env.at(key), m_env.at(key),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks);
    }
    cl::Env& env() { return m_env; }
    std::string registry(const std::string& name) const { return m_env.at("VP_REGISTRY_DIR") + "/" + name; }
    std::string data(const std::string& relative) const {
        return m_env.at("XDG_DATA_HOME") + "/vpadmin/V10/" + relative;
    }
    std::string runtime(const std::string& name) const { return m_env.at("XDG_RUNTIME_DIR") + "/vpadmin/" + name; }
    std::string lang(const std::string& name) const { return m_root + "/lang/" + name; }
    std::string compiledLang(const std::string& name) const {
        return m_env.at("XDG_DATA_HOME") + "/vpadmin/lang/" + name;
    }
    const std::string& root() const { return m_root; }

private:
    std::string m_root;
    std::unique_ptr<cl::PrivateHome> m_home;
    cl::Env m_env;
};

// Starts the console, answers every box it shows (recording its text) until
// its window is up with nothing in front or it ends, then ends it by SIGTERM.
// fileSizeLimit > 0 starts it under that limit (ulimit -f).
RunResult runConsole(Home& home, const std::vector<std::string>& args = {}, rlim_t fileSizeLimit = 0,
               const std::function<void(Control&, RunResult&)>& then = {}) {
    RunResult run;
    Control control;
    const int fd = control.open();
    EXPECT_GE(fd, 0);
    cl::Env env = home.env();
    env["RADURAD_CONTROL_FD"] = std::to_string(fd);
    cl::Process console;
    rlimit saved{};
    if (fileSizeLimit) {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = fileSizeLimit;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    const bool started = console.start(kBinDir + "/radurad", args, env, false, fd);
    if (fileSizeLimit) ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_TRUE(started);
    control.handedOver();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
    while (std::chrono::steady_clock::now() < end && console.running()) {
        const std::optional<std::string> state = control.ask("state");
        if (!state) {
            // Ended (after the box that stops the start), or blocked.
            run.blocked = !console.wait(kStopMs);
            break;
        }
        if (state->find(" modal box") != std::string::npos) {
            const std::optional<std::string> box = control.ask("box");
            if (box && *box != "-") run.boxes.push_back(*box);
            // The box's own answer to leave: OK, else No, else Cancel.
            for (const char* button : {"ok", "no", "cancel"})
                if (control.ask(std::string("press ") + button).value_or("") == "ok") break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        if (state->rfind("state -", 0) != 0 && state->find(" modal -") != std::string::npos) {
            run.window = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (run.window && then) then(control, run);
    const auto stopping = std::chrono::steady_clock::now();
    run.exit = console.stop(SIGTERM, kStopMs);
    run.stopTook = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopping);
    if (!run.exit) run.blocked = true;
    return run;
}

// One file and how the console takes each odd state of it.
struct Expect {
    // A box whose text holds this ("" for none; "*" for any or none).
    std::string box;
    // The console goes on to its window (nullopt: either).
    std::optional<bool> window = true;
    // What the user had stays, or is set aside; false for a file the
    // program owns and writes again (the data version it records).
    bool keeps = true;
};

struct OddFile {
    const char* name;
    std::function<std::string(const Home&)> path;
    std::function<Expect(Odd, const Home&)> expect;
};

// Fragments of the messages, from the language file itself.
std::string textOf(const std::string& key) {
    std::ifstream in(kLangDir + "/English.txt");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "\t", 0) == 0) {
            std::string text = line.substr(key.size() + 1);
            // Up to the first placeholder or line break.
            for (const char* stop : {"%s", "\\n", "%1"})
                if (const size_t at = text.find(stop); at != std::string::npos) text = text.substr(0, at);
            return text;
        }
    ADD_FAILURE() << "no text " << key;
    return key;
}

class OddFilesProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // New documents start from the default configuration beside the program.
        const std::string defaults = kBinDir + "/PBXDefaults/defaultadmi200.adm";
        if (!fs::exists(defaults)) {
            fs::create_directories(kBinDir + "/PBXDefaults");
            const std::vector<uint8_t> image = defaultImageFromSimulator();
            const std::string part = defaults + "." + std::to_string(::getpid());
            std::ofstream(part, std::ios::binary)
                .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
            fs::rename(part, defaults);
        }
        // A settled home: the first start done once, its boxes answered. One
        // of each case's own: the cases run side by side, and one making its
        // settled home anew would take it from under another's copy.
        s_settled = std::make_unique<Home>(std::string(ODD_FILES_OUTPUT_DIR) + "/settled." + std::to_string(::getpid()));
        const RunResult first = runConsole(*s_settled);
        ASSERT_TRUE(first.window) << "boxes: " << joined(first.boxes);
        const RunResult second = runConsole(*s_settled);
        ASSERT_TRUE(second.window);
        ASSERT_TRUE(second.boxes.empty()) << joined(second.boxes);
    }
    static void TearDownTestSuite() {
        if (!s_settled) return;
        const std::string root = s_settled->root();
        s_settled.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    std::unique_ptr<Home> caseHome(const std::string& name) {
        auto home = std::make_unique<Home>(std::string(ODD_FILES_OUTPUT_DIR) + "/" + name);
        home->seedFrom(*s_settled);
        return home;
    }

    static std::unique_ptr<Home> s_settled;
};

std::unique_ptr<Home> OddFilesProgram::s_settled;

bool contains(const std::vector<std::string>& boxes, const std::string& fragment) {
    for (const std::string& b : boxes)
        if (b.find(fragment) != std::string::npos) return true;
    return false;
}

TEST_F(OddFilesProgram, EveryConsoleFileInEveryOddStateEndsWithItsMessageAndNeverBlocks) {
    const std::string settingsDamaged = textOf("IDMsgRegistryDamaged");
    const std::string settingsUnusable = textOf("IDMsgRegistryUnusable");
    const std::string backupUnreadable = textOf("IDMsgBackupSchedulesUnreadable");
    const std::string backupDamaged = textOf("IDMsgBackupSchedulesDamaged");
    const std::string reportUnreadable = textOf("IDMsgReportSchedulesUnreadable");
    const std::string reportDamaged = textOf("IDMsgReportSchedulesDamaged");
    const bool root = ::geteuid() == 0;

    const std::vector<OddFile> files = {
        {"settings", [](const Home& h) { return h.registry("current_user.reg"); },
         [&](Odd o, const Home&) -> Expect {
             switch (o) {
                 case Odd::Absent:
                     return {"", true};
                 case Odd::Empty:
                 case Odd::Cut:
                 case Odd::Random:
                 case Odd::Huge:
                     return {settingsDamaged, true};
                 default:
                     return {settingsUnusable, true};
             }
         }},
        {"settings lock", [](const Home& h) { return h.registry("current_user.lock"); },
         [&](Odd o, const Home&) -> Expect {
             switch (o) {
                 case Odd::Folder:
                 case Odd::Fifo:
                 case Odd::Dangling:
                 case Odd::Loop:
                 case Odd::Unreadable:
                     return {settingsUnusable, true};
                 default:
                     return {"", true};
             }
         }},
        {"language source", [](const Home& h) { return h.lang("English.txt"); },
         [&](Odd o, const Home&) -> Expect {
             // Every odd source stops the start with the language's own
             // message; one cut at a line may still hold good texts.
             if (o == Odd::Cut) return {"*", std::nullopt};
             return {"Cannot open language file", false};
         }},
        {"PBX values", [](const Home& h) { return h.data("PBXDefaults/ORVValues.esq"); },
         [&](Odd, const Home&) -> Expect { return {"*", true}; }},
        {"backup schedules", [](const Home& h) { return h.data("Backup/BackupSchedules.bkp"); },
         [&](Odd o, const Home&) -> Expect {
             switch (o) {
                 case Odd::Absent:
                 case Odd::Empty:
                     return {"*", true};
                 case Odd::Cut:
                 case Odd::Random:
                     return {backupDamaged, true};
                 default:
                     return {backupUnreadable, true};
             }
         }},
        {"report schedules", [](const Home& h) { return h.data("Reports/ReportSchedules.bin"); },
         [&](Odd o, const Home&) -> Expect {
             switch (o) {
                 case Odd::Absent:
                 case Odd::Empty:
                     return {"*", true};
                 case Odd::Cut:
                 case Odd::Random:
                     return {"*", true};
                 default:
                     return {reportUnreadable, true};
             }
         }},
        {"data version", [](const Home& h) { return h.data("upgrade.ver"); },
         [&](Odd, const Home&) -> Expect { return {"*", true, false}; }},
    };
    const Odd odds[] = {Odd::Absent, Odd::Empty,    Odd::Cut,  Odd::Random,     Odd::Folder,
                        Odd::Fifo,   Odd::Dangling, Odd::Loop, Odd::Unreadable, Odd::Huge};
    // Good bytes of a schedule file: one entry is enough to cut.
    const std::string goodSchedules(64, '\1');
    for (const OddFile& file : files) {
        for (Odd odd : odds) {
            if (odd == Odd::Unreadable && root) continue;  // root reads every file
            const std::string label = std::string(file.name) + " " + nameOf(odd);
            SCOPED_TRACE(label);
            std::string caseName = label;
            for (char& c : caseName)
                if (c == ' ') c = '_';
            std::unique_ptr<Home> home = caseHome(caseName);
            const std::string path = file.path(*home);
            std::string good = readAll(path);
            if (good.empty()) good = goodSchedules;
            makeOdd(path, odd, good);
            const std::string before = kindAt(path);
            const Expect expect = file.expect(odd, *home);
            const RunResult run = runConsole(*home);
            EXPECT_FALSE(run.blocked) << "the console blocked; boxes: " << joined(run.boxes);
            ASSERT_TRUE(run.exit) << "SIGTERM did not end it";
            EXPECT_LT(*run.exit, 128) << "killed by a signal";
            if (expect.box.empty())
                EXPECT_TRUE(run.boxes.empty()) << joined(run.boxes);
            else if (expect.box != "*")
                EXPECT_TRUE(contains(run.boxes, expect.box)) << "boxes: " << joined(run.boxes);
            if (expect.window) EXPECT_EQ(run.window, *expect.window) << "boxes: " << joined(run.boxes);
            // What the user had is there, or set aside beside it.
            if (odd != Odd::Absent && expect.keeps) EXPECT_TRUE(keptOrSetAside(path, before)) << "now: " << kindAt(path);
            EXPECT_EQ(temporariesUnder(home->root()), std::vector<std::string>());
            ::chmod(path.c_str(), 0600);
        }
    }
}

// Whether the program's main thread sits in an open for the whole of a few
// seconds: a named pipe in a file's place holds an open without O_NONBLOCK.
// The watch ends as soon as the program has ended or its main loop has
// waited for events for a while (it is past its files), and after 20 seconds
// at most.
bool stuckInOpen(pid_t pid) {
    using Clock = std::chrono::steady_clock;
    // System call numbers on x86-64.
    const auto opens = [](long n) { return n == 2 || n == 257; };  // open, openat
    // poll, select, epoll_wait, pselect6, ppoll, epoll_pwait, epoll_pwait2
    const auto waits = [](long n) { return n == 7 || n == 23 || n == 232 || n == 270 || n == 271 || n == 281 || n == 441; };
    const auto until = Clock::now() + std::chrono::seconds(20);
    std::optional<Clock::time_point> inOpenSince, waitingSince;
    while (Clock::now() < until) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
        std::string first;
        if (!(in >> first)) return false;  // ended
        const long number = first == "running" ? -1 : std::strtol(first.c_str(), nullptr, 10);
        const auto now = Clock::now();
        inOpenSince = opens(number) ? inOpenSince.value_or(now) : std::optional<Clock::time_point>();
        waitingSince = waits(number) ? waitingSince.value_or(now) : std::optional<Clock::time_point>();
        if (inOpenSince && now - *inOpenSince >= std::chrono::seconds(3)) return true;
        if (waitingSince && now - *waitingSince >= std::chrono::milliseconds(400)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The unattended program reads the same settings and a language source of its
// own: an odd one may stop it with a message, but never blocks it, and
// SIGTERM ends it within five seconds.
TEST_F(OddFilesProgram, TheUnattendedProgramNeverBlocksOnAnOddFile) {
    const bool root = ::geteuid() == 0;
    const std::vector<std::pair<const char*, std::function<std::string(const Home&)>>> files = {
        {"settings", [](const Home& h) { return h.registry("current_user.reg"); }},
        {"settings lock", [](const Home& h) { return h.registry("current_user.lock"); }},
        {"language source", [](const Home& h) { return h.lang("English.txt"); }},
    };
    for (const auto& [name, pathOf] : files) {
        for (Odd odd : {Odd::Empty, Odd::Random, Odd::Folder, Odd::Fifo, Odd::Dangling, Odd::Loop, Odd::Unreadable,
                        Odd::Huge}) {
            if (odd == Odd::Unreadable && root) continue;
            const std::string label = std::string("tressavel ") + name + " " + nameOf(odd);
            SCOPED_TRACE(label);
            std::string caseName = label;
            for (char& c : caseName)
                if (c == ' ') c = '_';
            std::unique_ptr<Home> home = caseHome(caseName);
            const std::string path = pathOf(*home);
            std::string good = readAll(path);
            if (good.empty()) good = std::string(64, 'x');
            makeOdd(path, odd, good);
            const std::string before = kindAt(path);
            cl::Process program;
            ASSERT_TRUE(program.start(kBinDir + "/tressavel", {}, home->env()));
            EXPECT_FALSE(stuckInOpen(program.pid())) << "the program blocks in an open";
            // Ended as a logout ends it, a start-up notice with it.
            const std::optional<int> ended = program.stop(SIGTERM, 5000);
            EXPECT_TRUE(ended) << "SIGTERM did not end it within five seconds";
            EXPECT_TRUE(keptOrSetAside(path, before)) << "now: " << kindAt(path);
            if (ended) EXPECT_EQ(temporariesUnder(home->root()), std::vector<std::string>());
            ::chmod(path.c_str(), 0600);
        }
    }
}

TEST_F(OddFilesProgram, LockPathTakenByAFolderOrALoopStartsWithoutClaimingAnotherCopy) {
    const std::string anotherCopy = textOf("IDMsgRadurad_cpp1");
    for (Odd odd : {Odd::Folder, Odd::Loop, Odd::Fifo}) {
        SCOPED_TRACE(nameOf(odd));
        std::unique_ptr<Home> home = caseHome(std::string("lock_") + nameOf(odd));
        const std::string path = home->runtime("radurad.lock");
        makeOdd(path, odd, "");
        const std::string before = kindAt(path);
        const RunResult run = runConsole(*home);
        EXPECT_FALSE(run.blocked);
        EXPECT_FALSE(contains(run.boxes, anotherCopy)) << joined(run.boxes);
        EXPECT_TRUE(run.window) << "boxes: " << joined(run.boxes);
        ASSERT_TRUE(run.exit);
        EXPECT_EQ(*run.exit, 0);
        EXPECT_EQ(kindAt(path), before);
    }
}

// ---------------------------------------------------------------- locks and logs

constexpr auto kSigtermBound = std::chrono::seconds(5);

// What one start of the unattended program said and how it ended.
struct ProgramRun {
    std::string output;  // standard output and error
    bool endedByItself = false;
    std::optional<int> exit;
    std::chrono::milliseconds sigtermTook{0};
};

// Starts tressavel and reads what it says until every fragment has come (or
// 30 s), lets it run on for settleMs, then ends it by SIGTERM unless it has
// ended by itself.
ProgramRun runProgram(Home& home, const std::vector<std::string>& fragments, int settleMs = 500) {
    ProgramRun run;
    cl::Process program;
    program.captureErrorsToo();
    EXPECT_TRUE(program.start(kBinDir + "/tressavel", {}, home.env(), true));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto heardAll = [&] {
        for (const std::string& f : fragments)
            if (run.output.find(f) == std::string::npos) return false;
        return true;
    };
    while (!heardAll() && std::chrono::steady_clock::now() < until) {
        if (const std::optional<std::string> line = program.readLine(200))
            run.output += *line + "\n";
        else if (!program.running())
            break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    run.output += program.drainOutput();
    if (!program.running()) {
        run.endedByItself = true;
        run.exit = program.wait(1000);
        return run;
    }
    const auto start = std::chrono::steady_clock::now();
    run.exit = program.stop(SIGTERM, 15000);
    run.sigtermTook = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    run.output += program.drainOutput();
    return run;
}

// Waits for a box the console shows once its window is up (a timer of its
// main loop shows it), records and answers it.
void takeLateBox(Control& control, RunResult& run, int withinMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
    while (std::chrono::steady_clock::now() < until) {
        const std::optional<std::string> state = control.ask("state");
        if (!state) {
            run.blocked = true;
            return;
        }
        if (state->find(" modal box") != std::string::npos) {
            run.boxes.push_back(control.ask("box").value_or(""));
            control.ask("press ok");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The status lock and the unattended program's one-copy lock with a folder,
// a link (dangling or looping), a named pipe or a file this user cannot
// open in their place. Neither program spins or waits on it: the console
// starts and says once that the backups cannot run, naming the file and the
// reason; the unattended program refuses to start for the status lock
// (naming it) and, without the one-copy lock, runs on kept to one copy by
// its socket name, saying so. Each ends within five seconds of SIGTERM, and
// the file in the lock's place stays.
TEST_F(OddFilesProgram, LocksThatCanNeverBeTakenAreRefusedOnceAndNeverSpin) {
    const bool root = ::geteuid() == 0;
    const std::string statusLock =
        platform::NamedMutex::sanitizeName("{468648A6-D3E1-4d58-89E9-2BC1260BE220}") + ".lock";
    const std::string instanceLock = platform::NamedMutex::sanitizeName("QM-ESQ 2.0 Quenbrook") + ".lock";
    const std::string consoleWarning = textOf("IDMsgStatusLockUnusable");
    const std::string programRefusal = textOf("IDS_Tressavel_StatusLockUnusable");
    const std::string noSchedule = textOf("IDS_Tressavel_NoScheduleFile");
    const std::map<Odd, std::string> reasons = {
        {Odd::Folder, std::strerror(EISDIR)},     {Odd::Dangling, std::strerror(ELOOP)},
        {Odd::Loop, std::strerror(ELOOP)},        {Odd::Fifo, "not a regular file"},
        {Odd::Unreadable, std::strerror(EACCES)}, {Odd::UserLink, std::strerror(ELOOP)},
    };
    // What the user had beside the lock: a dangling link's target is never
    // made, a linked file keeps its bytes.
    const auto userThingsKept = [](const std::string& path, Odd odd) {
        if (odd == Odd::Dangling) EXPECT_FALSE(fs::exists(path + ".nowhere")) << "the link was followed";
        if (odd == Odd::UserLink) EXPECT_EQ(readAll(path + ".users"), "pid\n") << "the user's file was written";
    };
    for (Odd odd : {Odd::Folder, Odd::Dangling, Odd::Loop, Odd::UserLink, Odd::Fifo, Odd::Unreadable}) {
        if (odd == Odd::Unreadable && root) {
            // Root opens a file of any mode or owner: no refusal to see.
            std::printf("[ SKIPPED  ] lock %s: run as root, a mode-000 or foreign file opens\n", nameOf(odd));
            continue;
        }
        const std::string reason = reasons.at(odd);
        {
            SCOPED_TRACE(std::string("console, status lock ") + nameOf(odd));
            std::unique_ptr<Home> home = caseHome(std::string("status_lock_console_") + nameOf(odd));
            const std::string path = home->runtime(statusLock);
            makeOdd(path, odd, "pid\n");
            const std::string before = kindAt(path);
            RunResult run = runConsole(*home, {}, 0, [&](Control& control, RunResult& r) {
                if (r.boxes.empty()) takeLateBox(control, r, 10000);
            });
            EXPECT_FALSE(run.blocked) << "boxes: " << joined(run.boxes);
            EXPECT_TRUE(run.window) << "boxes: " << joined(run.boxes);
            ASSERT_TRUE(run.exit) << "SIGTERM did not end it";
            EXPECT_EQ(*run.exit, 0);
            EXPECT_LT(run.stopTook, kSigtermBound);
            ASSERT_EQ(run.boxes.size(), 1u) << "once: " << joined(run.boxes);
            EXPECT_NE(run.boxes[0].find(consoleWarning), std::string::npos) << run.boxes[0];
            EXPECT_NE(run.boxes[0].find(path + ": " + reason), std::string::npos) << run.boxes[0];
            EXPECT_EQ(kindAt(path), before);
            ::chmod(path.c_str(), 0600);
            if (odd == Odd::Unreadable) EXPECT_EQ(readAll(path), "pid\n");
            userThingsKept(path, odd);
        }
        {
            SCOPED_TRACE(std::string("unattended program, status lock ") + nameOf(odd));
            std::unique_ptr<Home> home = caseHome(std::string("status_lock_program_") + nameOf(odd));
            const std::string path = home->runtime(statusLock);
            makeOdd(path, odd, "pid\n");
            const std::string before = kindAt(path);
            const ProgramRun run = runProgram(*home, {programRefusal, path + ": " + reason});
            EXPECT_NE(run.output.find(programRefusal), std::string::npos) << run.output;
            EXPECT_NE(run.output.find(path + ": " + reason), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find(noSchedule), std::string::npos) << "it went on to its schedules";
            ASSERT_TRUE(run.exit) << "SIGTERM did not end it";
            EXPECT_LT(*run.exit, 128) << "killed";
            EXPECT_LT(run.sigtermTook, kSigtermBound);
            EXPECT_EQ(kindAt(path), before);
            userThingsKept(path, odd);
            ::chmod(path.c_str(), 0600);
        }
        {
            SCOPED_TRACE(std::string("unattended program, one-copy lock ") + nameOf(odd));
            std::unique_ptr<Home> home = caseHome(std::string("instance_lock_program_") + nameOf(odd));
            const std::string path = home->runtime(instanceLock);
            makeOdd(path, odd, "pid\n");
            const std::string before = kindAt(path);
            // It runs as the one copy, kept so by its socket name: on to its
            // schedule files (none here).
            const ProgramRun run = runProgram(*home, {path + ": " + reason, noSchedule});
            EXPECT_NE(run.output.find("the one-copy lock cannot be used"), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("keeps to one copy"), std::string::npos) << run.output;
            EXPECT_NE(run.output.find(path + ": " + reason), std::string::npos) << run.output;
            EXPECT_NE(run.output.find(noSchedule), std::string::npos) << "it did not go on: " << run.output;
            ASSERT_TRUE(run.exit) << "SIGTERM did not end it";
            EXPECT_LT(*run.exit, 128) << "killed";
            EXPECT_LT(run.sigtermTook, kSigtermBound);
            EXPECT_EQ(kindAt(path), before);
            userThingsKept(path, odd);
            ::chmod(path.c_str(), 0600);
        }
    }
}

// The unattended program's language: the compiled file a folder, the source
// empty, a named pipe or a folder. The notice names the file and what is
// wrong, and SIGTERM ends the program (and its notice) within five seconds.
TEST_F(OddFilesProgram, TheUnattendedProgramsLanguageNoticeNamesTheFileAndEndsOnSigterm) {
    const std::string cannotOpen = textOf("IDMsgMLSupport3");
    struct Case {
        const char* name;
        std::function<std::string(const Home&)> path;
        Odd odd;
        std::string says;  // beside the path
    };
    const std::vector<Case> cases = {
        {"compiled file a folder", [](const Home& h) { return h.compiledLang("English.lng"); }, Odd::Folder, ""},
        {"source empty", [](const Home& h) { return h.lang("English.txt"); }, Odd::Empty, ""},
        {"source a named pipe", [](const Home& h) { return h.lang("English.txt"); }, Odd::Fifo, "not a regular file"},
        {"source a folder", [](const Home& h) { return h.lang("English.txt"); }, Odd::Folder, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string caseName = std::string("language_") + c.name;
        for (char& ch : caseName)
            if (ch == ' ') ch = '_';
        std::unique_ptr<Home> home = caseHome(caseName);
        const std::string path = c.path(*home);
        makeOdd(path, c.odd, "");
        const std::string before = kindAt(path);
        const ProgramRun run = runProgram(*home, {cannotOpen});
        EXPECT_NE(run.output.find(cannotOpen), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(path), std::string::npos) << "the file is not named: " << run.output;
        if (!c.says.empty()) EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        ASSERT_TRUE(run.exit) << "SIGTERM did not end it";
        EXPECT_LT(*run.exit, 128) << "killed";
        EXPECT_FALSE(run.endedByItself) << "the notice did not stay up";
        EXPECT_LT(run.sigtermTook, kSigtermBound);
        EXPECT_EQ(kindAt(path), before);
    }
}

// EnableLog set and a named pipe (or a folder, or a link to a file of the
// user's) at the communication log's name: both programs start without the
// log, never wait in its open, and the pipe, folder or file stays as it was.
// With the name free the log is made, the owner's alone.
TEST_F(OddFilesProgram, TheCommunicationLogsPlaceTakenNeitherBlocksNorIsWritten) {
    const std::string noSchedule = textOf("IDS_Tressavel_NoScheduleFile");
    for (const bool console : {true, false}) {
        for (Odd odd : {Odd::Absent, Odd::Fifo, Odd::Folder, Odd::Dangling}) {
            const std::string label = std::string(console ? "console" : "unattended program") + " log " + nameOf(odd);
            SCOPED_TRACE(label);
            std::string caseName = label;
            for (char& ch : caseName)
                if (ch == ' ') ch = '_';
            std::unique_ptr<Home> home = caseHome(caseName);
            {
                const char* saved = std::getenv("VP_REGISTRY_DIR");
                const std::string keep = saved ? saved : "";
                ::setenv("VP_REGISTRY_DIR", home->env().at("VP_REGISTRY_DIR").c_str(), 1);
                COstrellConfig::WriteProfileInt(kOstrellSettingsSection, "EnableLog", 1);
                if (saved)
                    ::setenv("VP_REGISTRY_DIR", keep.c_str(), 1);
                else
                    ::unsetenv("VP_REGISTRY_DIR");
            }
            // The log is named by the minute it opens in: every name of the
            // next minutes is taken.
            const std::string folder = home->env().at("XDG_DATA_HOME") + "/vpadmin" + (console ? "" : "/tressavel");
            const std::string userFile = home->root() + "/notes.txt";
            writeAll(userFile, "the user's own notes\n");
            std::vector<std::string> taken;
            for (int minute = 0; minute < 4; ++minute) {
                const std::time_t at = std::time(nullptr) + minute * 60;
                std::tm local{};
                ::localtime_r(&at, &local);
                char name[64];
                std::snprintf(name, sizeof name, "commlog (%04d.%02d.%02d - %02d.%02d).txt", local.tm_year + 1900,
                              local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
                const std::string path = folder + "/" + name;
                if (odd == Odd::Absent) {
                    taken.push_back(path);
                    continue;
                }
                if (odd == Odd::Dangling) {
                    fs::create_directories(folder);
                    fs::create_symlink(userFile, path);
                } else {
                    makeOdd(path, odd, "");
                }
                taken.push_back(path);
            }
            std::vector<std::string> before;
            for (const std::string& p : taken) before.push_back(kindAt(p));
            if (console) {
                const RunResult run = runConsole(*home);
                EXPECT_FALSE(run.blocked) << "boxes: " << joined(run.boxes);
                EXPECT_TRUE(run.window) << "boxes: " << joined(run.boxes);
                ASSERT_TRUE(run.exit) << "SIGTERM did not end it";
                EXPECT_EQ(*run.exit, 0);
                EXPECT_LT(run.stopTook, kSigtermBound);
            } else {
                const ProgramRun run = runProgram(*home, {noSchedule});
                EXPECT_NE(run.output.find(noSchedule), std::string::npos) << "it did not go on: " << run.output;
                ASSERT_TRUE(run.exit) << "SIGTERM did not end it";
                EXPECT_LT(*run.exit, 128) << "killed";
                EXPECT_LT(run.sigtermTook, kSigtermBound);
            }
            if (odd == Odd::Absent) {
                int made = 0;
                for (const std::string& p : taken) {
                    struct stat st {};
                    if (::lstat(p.c_str(), &st) != 0) continue;
                    ++made;
                    EXPECT_TRUE(S_ISREG(st.st_mode)) << p;
                    EXPECT_EQ(st.st_mode & 07777, 0600u) << p;
                }
                EXPECT_EQ(made, 1) << "the log was not made";
            } else {
                for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(kindAt(taken[i]), before[i]) << taken[i];
            }
            EXPECT_EQ(readAll(userFile), "the user's own notes\n");
        }
    }
}

// A save that runs into a file-size limit fails as on a full disk: the
// program is not killed, the file saved before is unchanged and no temporary
// file stays. The first start's copy of the default files, and Save As over
// a parameter file.
TEST_F(OddFilesProgram, SavesUnderAFileSizeLimitFailAsOnAFullDiskAndLeaveNothing) {
    const rlim_t limit = 256 * 1024;  // below the default administration table
    {
        SCOPED_TRACE("first start");
        Home home(std::string(ODD_FILES_OUTPUT_DIR) + "/limit_first_start");
        const RunResult run = runConsole(home, {}, limit);
        EXPECT_FALSE(run.blocked) << joined(run.boxes);
        ASSERT_TRUE(run.exit);
        EXPECT_LT(*run.exit, 128) << "killed by a signal";
        EXPECT_EQ(temporariesUnder(home.root()), std::vector<std::string>());
    }
    {
        SCOPED_TRACE("save as");
        std::unique_ptr<Home> home = caseHome("limit_save_as");
        const std::string saved = home->root() + "/office.adm";
        fs::copy_file(kBinDir + "/PBXDefaults/defaultadmi200.adm", saved);
        const std::string before = readAll(saved);
        ASSERT_GT(before.size(), limit);
        const std::string diskFull = textOf("IDMsgSaveDiskFull");
        constexpr int kFileSaveAs = 57604;
        const RunResult run = runConsole(*home, {}, limit, [&](Control& control, RunResult& r) {
            ASSERT_EQ(control.ask("command " + std::to_string(kFileSaveAs)).value_or("-"), "ok");
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            bool named = false;
            while (std::chrono::steady_clock::now() < until) {
                const std::string state = control.ask("state").value_or("");
                if (state.empty()) {
                    r.blocked = true;
                    return;
                }
                if (!named && state.find(" modal file") != std::string::npos) {
                    named = control.ask("file " + saved).value_or("") == "ok";
                } else if (state.find(" modal box") != std::string::npos) {
                    const std::string box = control.ask("box").value_or("");
                    r.boxes.push_back(box);
                    // Replace the file: yes; the failure: OK.
                    for (const char* button : {"yes", "ok"})
                        if (control.ask(std::string("press ") + button).value_or("") == "ok") break;
                    if (box.find(diskFull) != std::string::npos) return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        EXPECT_FALSE(run.blocked);
        ASSERT_TRUE(run.exit);
        EXPECT_LT(*run.exit, 128) << "killed by a signal";
        EXPECT_TRUE(contains(run.boxes, diskFull)) << joined(run.boxes);
        EXPECT_TRUE(readAll(saved) == before) << "the file saved before changed";
        EXPECT_EQ(temporariesUnder(home->root()), std::vector<std::string>());
    }
}

}  // namespace
