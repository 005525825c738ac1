// The programs as an administrator installs them: the installed tree's
// layout (programs in bin/, private libraries in lib/vpadmin/, data in
// share/vpadmin/), its desktop entries and icons (the desktop's validator
// accepts every entry, each names its installed program and an icon the tree
// holds), and the Debian package made from the build: its dependencies (the
// packages of every library and plugin the console loads to open its window
// on X), its layout (no /opt of its own, Debian's documents), and the console
// started from the unpacked package coming on line with a unit and finding
// what it ships.
#include "schedbackup/app/shell_texts.h"
#include "tests/support/read_file.h"
#include "tools/seedconn/console_launch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace cl = consolelaunch;
namespace fs = std::filesystem;

const char* const kPrograms[] = {"radurad", "varnholt", "tressavel"};
const int kSides[] = {16, 22, 24, 32, 48, 64, 128, 256};

std::string readAll(const fs::path& p) {
    return testsupport::ReadFileText(p);
}

fs::path CaseRoot(const char* name) {
    const fs::path root = fs::path(DESKTOP_TEST_OUTPUT_DIR) / name;
    fs::remove_all(root);
    fs::create_directories(root);
    return root;
}

struct RunResult {
    std::optional<int> code;
    std::string output;
};

// Runs a program to its end (a bounded wait); its standard output when asked.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const cl::Env& env,
               bool capture, int timeoutMs) {
    cl::Process p;
    RunResult run;
    if (!p.start(program, args, env, capture)) return run;
    if (capture) {
        // Read as it comes, so a long output never fills the pipe.
        while (std::optional<std::string> line = p.readLine(timeoutMs)) run.output += *line + "\n";
    }
    run.code = p.wait(timeoutMs);
    return run;
}

// The desktop's validator on one entry: empty when it passes, else its words.
std::string ValidatorComplaint(const fs::path& entry) {
    const RunResult run = RunProgram(DESKTOP_FILE_VALIDATE, {entry.string()}, {}, true, 30000);
    if (!run.code) return "the validator did not run or end (" + std::string(DESKTOP_FILE_VALIDATE) + ")";
    if (*run.code != 0 || run.output.find("error:") != std::string::npos) return run.output;
    return "";
}

// The keys of an entry's [Desktop Entry] group.
std::map<std::string, std::string> EntryKeys(const std::string& text) {
    std::map<std::string, std::string> keys;
    std::istringstream in(text);
    bool inGroup = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const size_t eq = line.find('=');
        if (inGroup && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// The program an Exec value starts: its first argument, unquoted.
std::string ExecProgram(const std::string& exec) {
    std::string value;  // the value's own escapes undone first
    for (size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
        value += exec[i];
    }
    if (value.empty() || value[0] != '"') return value.substr(0, value.find(' '));
    std::string program;
    for (size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        program += value[i];
    }
    return program;
}

// Each program's entry under `applications` passes the validator, starts the
// program at `programDir`, and names its icon, which `icons` (a hicolor
// theme) holds drawn and at every size.
void ExpectEntries(const fs::path& applications, const fs::path& icons, const fs::path& programDir) {
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        const fs::path entry = applications / (std::string(program) + ".desktop");
        ASSERT_TRUE(fs::exists(entry)) << entry;
        EXPECT_EQ(ValidatorComplaint(entry), "");
        std::map<std::string, std::string> keys = EntryKeys(readAll(entry));
        EXPECT_EQ(keys["Type"], "Application");
        EXPECT_FALSE(keys["Name"].empty());
        EXPECT_FALSE(keys["Comment"].empty());
        EXPECT_FALSE(keys["Categories"].empty());
        EXPECT_EQ(ExecProgram(keys["Exec"]), (programDir / program).string()) << keys["Exec"];
        EXPECT_EQ(keys["Icon"], program);
        // The class of the program's windows: the desktop groups them under the entry.
        EXPECT_EQ(keys["StartupWMClass"], program);
        EXPECT_TRUE(fs::exists(icons / "scalable/apps" / (std::string(program) + ".svg")));
        for (const int side : kSides) {
            const std::string size = std::to_string(side) + "x" + std::to_string(side);
            EXPECT_TRUE(fs::exists(icons / size / "apps" / (std::string(program) + ".png"))) << size;
        }
    }
}

// The names in a folder (empty when there is none).
std::set<std::string> NamesIn(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        names.insert(it->path().filename().string());
    return names;
}

// An installed tree as the file-system hierarchy has it: only the programs
// in bin/, the libraries, modules and model consoles in lib/vpadmin/, what
// the programs read in share/vpadmin/; nothing with a generic name in lib/.
void ExpectInstalledLayout(const fs::path& prefix) {
    EXPECT_EQ(NamesIn(prefix / "bin"), (std::set<std::string>{"gantrel", "radurad", "tressavel", "varnholt"}));
    for (const std::string& name : NamesIn(prefix / "bin"))
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(prefix / "bin" / name))) << name;
    EXPECT_EQ(NamesIn(prefix / "lib"), std::set<std::string>{"vpadmin"});
    EXPECT_EQ(NamesIn(prefix / "share"), (std::set<std::string>{"applications", "icons", "vpadmin"}));
    EXPECT_FALSE(fs::exists(prefix / "HELP"));
    const fs::path lib = prefix / "lib/vpadmin";
    for (const char* file : {"libvp_platform.so", "libostrell.so", "libusbhost.so", "libqmhmxusb.so", "librwusbmu.so",
                             "libesqusbmu.so", "libbrevanto.so"})
        EXPECT_TRUE(fs::is_regular_file(lib / file)) << file;
    // The model consoles the device selection starts are the one console.
    for (const char* model : {"QMORV200", "QMORV50"}) {
        std::error_code ec;
        EXPECT_TRUE(fs::is_symlink(lib / model / "radurad")) << model;
        EXPECT_EQ(fs::canonical(lib / model / "radurad", ec), fs::canonical(prefix / "bin/radurad")) << model;
    }
    const fs::path data = prefix / "share/vpadmin";
    for (const char* file : {"lang/English.lng", "help/English/pg50_200.htm", "PBXDefaults/defaultadmi200.adm",
                             "PBXDefaults/DefaultsParameters200.ini", "AdmiDB200/Defaults.bin",
                             "AdmiDB200/ORV200UK Default Parameters Data.bkp", "udev/70-vp-unit-usb.rules"})
        EXPECT_TRUE(fs::is_regular_file(data / file)) << file;
    EXPECT_FALSE(NamesIn(data / "Reports").empty());
}

// The installed tree, in a folder whose name needs quoting in an Exec line.
TEST(desktop_installed, EntriesAndIconsOfTheInstalledTreeAreValid) {
    const fs::path root = CaseRoot("EntriesAndIconsOfTheInstalledTreeAreValid");
    const fs::path prefix = root / "vp admin";
    const RunResult install = RunProgram(DESKTOP_TEST_CMAKE, {"--install", DESKTOP_TEST_BUILD_DIR, "--prefix", prefix.string()},
                                   {}, false, 300000);
    ASSERT_TRUE(install.code) << "the installation did not end";
    ASSERT_EQ(*install.code, 0);
    ExpectEntries(prefix / "share/applications", prefix / "share/icons/hicolor", prefix / "bin");
    ExpectInstalledLayout(prefix);

    // The entry the unattended backup program writes to start at the next
    // logon names the same icon, and passes too.
    const std::optional<std::string> autostart = tressavel::AutostartEntry((prefix / "bin/tressavel").string());
    ASSERT_TRUE(autostart);
    const fs::path entry = root / "tressavel.desktop";
    std::ofstream(entry) << *autostart;
    EXPECT_EQ(ValidatorComplaint(entry), "");
    std::map<std::string, std::string> keys = EntryKeys(*autostart);
    EXPECT_EQ(keys["Icon"], "tressavel");
    EXPECT_EQ(ExecProgram(keys["Exec"]), (prefix / "bin/tressavel").string());
}

// Every file below a folder, as paths relative to it.
std::vector<std::string> FilesBelow(const fs::path& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_directory()) files.push_back(it->path().lexically_relative(dir).string());
    return files;
}

// The package names of a relation field ("a (>= 1), b | c:any"): every
// alternative, without version or architecture.
std::set<std::string> RelationNames(const std::string& field) {
    std::set<std::string> names;
    static const std::regex name(R"((^|[,|])\s*([a-z0-9][a-z0-9+.-]+))");
    for (auto it = std::sregex_iterator(field.begin(), field.end(), name); it != std::sregex_iterator(); ++it)
        names.insert((*it)[2].str());
    return names;
}

// The shared objects a running process has mapped, outside `except`.
std::set<std::string> MappedLibraries(pid_t pid, const std::string& except) {
    std::set<std::string> files;
    std::istringstream maps(readAll("/proc/" + std::to_string(pid) + "/maps"));
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.find(" /");
        if (slash == std::string::npos) continue;
        const std::string file = line.substr(slash + 1);
        if (file.find(".so") != std::string::npos && file.rfind(except, 0) != 0 &&
            file.find(" (deleted)") == std::string::npos)
            files.insert(file);
    }
    return files;
}

// The installed package that holds each file (dpkg -S); a file of none is
// missing from the answer. A merged /usr holds under /usr/lib what the
// packages list under /lib.
std::map<std::string, std::string> OwningPackages(const std::set<std::string>& files) {
    std::vector<std::string> args{"-S"};
    for (const std::string& file : files) {
        args.push_back(file);
        if (file.rfind("/usr/lib/", 0) == 0) args.push_back(file.substr(4));
    }
    const RunResult run = RunProgram("dpkg", args, {}, true, 60000);
    std::map<std::string, std::string> owners;
    std::istringstream out(run.output);
    for (std::string line; std::getline(out, line);) {
        const size_t colon = line.find(": /");
        if (colon == std::string::npos || line.rfind("diversion", 0) == 0) continue;
        std::string package = line.substr(0, line.find_first_of(",:"));
        std::string file = line.substr(colon + 2);
        if (file.rfind("/lib/", 0) == 0) file = "/usr" + file;
        owners[file] = package;
    }
    return owners;
}

// The installed packages that the given ones depend on, directly or not,
// the given ones included (apt-cache, without recommendations).
std::set<std::string> DependsClosure(const std::set<std::string>& packages) {
    std::vector<std::string> args{"depends",      "--recurse",    "--installed",      "--no-recommends",
                                  "--no-suggests", "--no-conflicts", "--no-breaks",   "--no-replaces",
                                  "--no-enhances"};
    args.insert(args.end(), packages.begin(), packages.end());
    const RunResult run = RunProgram("apt-cache", args, {}, true, 60000);
    std::set<std::string> closure;
    std::istringstream out(run.output);
    for (std::string line; std::getline(out, line);) {
        if (line.empty() || line[0] == ' ' || line[0] == '<') continue;
        closure.insert(line.substr(0, line.find(':')));
    }
    return closure;
}

TEST(desktop_package, ThePackageInstallsTheConsoleWithItsDependenciesAndDesktopFiles) {
    const fs::path root = CaseRoot("ThePackageInstallsTheConsoleWithItsDependenciesAndDesktopFiles");
    const fs::path out = root / "package";
    // Made from this build's installation, as an administrator makes it,
    // but not compressed: xz took most of the case's minute on the sanitized
    // programs (gzip still a third of it), and nothing checked here depends
    // on the packing.
    const RunResult pack = RunProgram(DESKTOP_TEST_CPACK,
                                {"-G", "DEB", "--config", std::string(DESKTOP_TEST_BUILD_DIR) + "/CPackConfig.cmake",
                                 "-D", "CPACK_DEBIAN_COMPRESSION_TYPE=none", "-B", out.string()},
                                {}, false, 540000);
    ASSERT_TRUE(pack.code) << "the package was not made in time";
    ASSERT_EQ(*pack.code, 0);
    std::vector<fs::path> debs;
    for (const auto& f : fs::directory_iterator(out))
        if (f.path().extension() == ".deb") debs.push_back(f.path());
    ASSERT_EQ(debs.size(), 1u);
    const fs::path deb = debs.front();

    // Its dependencies come from the libraries the programs link.
    const RunResult depends = RunProgram("dpkg-deb", {"-f", deb.string(), "Depends"}, {}, true, 30000);
    ASSERT_TRUE(depends.code);
    ASSERT_EQ(*depends.code, 0);
    const struct {
        const char* what;
        const char* package;
    } needed[] = {{"Qt 6", R"(\blibqt6core6\b)"},      {"Qt 6 widgets", R"(\blibqt6widgets6\b)"},
                  {"libcurl", R"(\blibcurl4\b)"},      {"libusb", R"(\blibusb-1\.0-0\b)"},
                  {"libsndfile", R"(\blibsndfile1\b)"}, {"SQLite", R"(\blibsqlite3-0\b)"},
                  {"unixODBC", R"(\blibodbc\d*\b)"}, {"the help's browser opener", R"(\bxdg-utils\b)"}};
    for (const auto& n : needed)
        EXPECT_TRUE(std::regex_search(depends.output, std::regex(n.package))) << n.what << ": " << depends.output;
    // No package is named twice (the link's list and the named ones meet).
    {
        std::map<std::string, int> times;
        static const std::regex relation(R"((^|,)\s*([a-z0-9][a-z0-9+.-]+))");
        for (auto it = std::sregex_iterator(depends.output.begin(), depends.output.end(), relation);
             it != std::sregex_iterator(); ++it)
            ++times[(*it)[2].str()];
        for (const auto& [name, count] : times) EXPECT_EQ(count, 1) << name << " in " << depends.output;
    }
    // A modem connection's dialer is recommended.
    const RunResult recommends = RunProgram("dpkg-deb", {"-f", deb.string(), "Recommends"}, {}, true, 30000);
    ASSERT_TRUE(recommends.code);
    EXPECT_TRUE(std::regex_search(recommends.output, std::regex(R"(\bppp\b)"))) << recommends.output;

    // The package holds no entry of the base system's folders it lies in:
    // removing it never removes /opt (which no package holds) or /usr/share.
    // It holds Debian's documents.
    const RunResult contents = RunProgram("dpkg-deb", {"-c", deb.string()}, {}, true, 60000);
    ASSERT_TRUE(contents.code);
    ASSERT_EQ(*contents.code, 0);
    std::set<std::string> entries;
    {
        std::istringstream listing(contents.output);
        for (std::string line; std::getline(listing, line);) {
            const size_t path = line.find(" ./");
            if (path != std::string::npos) entries.insert(line.substr(path + 1, line.find(" -> ") - path - 1));
        }
    }
    EXPECT_TRUE(entries.count("./opt/vpadmin/bin/radurad")) << contents.output;
    EXPECT_FALSE(entries.count("./opt/")) << "the package owns /opt";
    EXPECT_FALSE(entries.count("./opt"));
    EXPECT_FALSE(entries.count("./usr/share/"));
    EXPECT_TRUE(entries.count("./usr/share/doc/vpadmin/copyright"));
    EXPECT_TRUE(entries.count("./usr/share/doc/vpadmin/changelog.Debian.gz"));

    const fs::path unpacked = root / "unpacked";
    const RunResult unpack = RunProgram("dpkg-deb", {"-x", deb.string(), unpacked.string()}, {}, false, 120000);
    ASSERT_TRUE(unpack.code);
    ASSERT_EQ(*unpack.code, 0);
    const fs::path prefix = unpacked / "opt/vpadmin";

    // The desktop finds the entries and icons where it looks: links (absolute,
    // from one top-level folder into another) to the package's own, which
    // start the programs of the package's own folder.
    {
        SCOPED_TRACE("the desktop's folders");
        for (const char* kind : {"applications", "icons/hicolor"}) {
            const std::vector<std::string> links = FilesBelow(unpacked / "usr/share" / kind);
            EXPECT_EQ(links.size(), FilesBelow(prefix / "share" / kind).size()) << kind;
            for (const std::string& link : links)
                EXPECT_EQ(fs::read_symlink(unpacked / "usr/share" / kind / link),
                          fs::path("/opt/vpadmin/share") / kind / link);
        }
        ExpectEntries(prefix / "share/applications", prefix / "share/icons/hicolor", "/opt/vpadmin/bin");
    }
    // The USB rule is shipped for the administrator to enable, not enabled.
    EXPECT_TRUE(fs::exists(prefix / "share/vpadmin/udev/70-vp-unit-usb.rules"));
    for (const std::string& file : FilesBelow(unpacked)) {
        EXPECT_NE(file.rfind("etc/", 0), 0u) << file;
        EXPECT_EQ(file.find("rules.d"), std::string::npos) << file;
    }
    // Nothing of the package lies outside its prefix but the desktop's files
    // and the package's documents.
    for (const std::string& file : FilesBelow(unpacked))
        EXPECT_TRUE(file.rfind("opt/vpadmin/", 0) == 0 || file.rfind("usr/share/applications/", 0) == 0 ||
                    file.rfind("usr/share/icons/hicolor/", 0) == 0 || file.rfind("usr/share/doc/vpadmin/", 0) == 0)
            << file;
    // The same layout as an installation's.
    ExpectInstalledLayout(prefix);

    // The unpacked console, with nothing of the build in its environment,
    // comes on line with the simulated unit.
    cl::PrivateHome home((root / "home").string());
    cl::Env env = home.env();
    env["LSAN_OPTIONS"] = std::string("suppressions=") + DESKTOP_TEST_LSAN_SUPPRESSIONS;
    cl::Process sim;
    const std::optional<uint16_t> port = cl::StartSimulator(sim, DESKTOP_TEST_BIN_DIR, env);
    ASSERT_TRUE(port) << "the simulator did not start";
    ASSERT_TRUE(cl::SeedConnection(DESKTOP_TEST_BIN_DIR, env, *port));
    env["VP_LANG_DIR"] = "";
    env["LD_LIBRARY_PATH"] = "";
    // Nor of the test run's: a library it preloads (one that skips the
    // disk syncs) is no library of the console's.
    env["LD_PRELOAD"] = "";
    // On an X server of its own, so that the console loads what it needs to
    // open its window on X (without one, offscreen: the plugins are not checked).
    cl::VirtualDisplay display;
    const bool onX = display.start();
    env["QT_QPA_PLATFORM"] = onX ? "xcb" : "offscreen";
    if (onX) env["DISPLAY"] = display.name();
    env["XDG_CURRENT_DESKTOP"] = "";
    env["WAYLAND_DISPLAY"] = "";
    const std::string ready = (root / "ready.txt").string();
    env["RADURAD_READY_FILE"] = ready;
    cl::Process console;
    ASSERT_TRUE(console.start((prefix / "bin/radurad").string(), {"/CONNECT"}, env));
    if (!cl::WaitForFile(ready, 90000)) {
        const bool alive = console.running();
        console.stop(SIGKILL, 2000);
        FAIL() << "the unpacked console did not come up (" << (alive ? "still running" : "ended") << ")";
    }
    const std::map<std::string, std::string> state = cl::ReadKeyValueFile(ready);
    EXPECT_EQ(state.at("state"), "0") << "not on line";
    // Its libraries are the package's.
    const std::string maps = readAll("/proc/" + std::to_string(console.pid()) + "/maps");
    EXPECT_NE(maps.find(fs::canonical(prefix / "lib/vpadmin").string() + "/libostrell"), std::string::npos);
    // Every other library and plugin it loaded belongs to a package the
    // package's Depends bring: the plugins' packages (Qt loads them by name,
    // no link shows them) named there, the rest among what those depend on.
    const std::set<std::string> loaded = MappedLibraries(console.pid(), fs::canonical(unpacked).string());
    const std::optional<int> exit = console.stop(SIGTERM, 15000);
    ASSERT_TRUE(exit) << "the console did not end on SIGTERM";
    EXPECT_EQ(*exit, 0);

    // It found what it ships: its default files seeded the user's data
    // folder, and the mail component it registered is the package's.
    EXPECT_TRUE(fs::is_regular_file(root / "home/data/vpadmin/V10/PBXDefaults/defaultadmi200.adm"));
    std::string registry;
    for (const std::string& file : FilesBelow(root / "home/registry")) registry += readAll(root / "home/registry" / file);
    EXPECT_NE(registry.find((fs::canonical(prefix) / "lib/vpadmin/libbrevanto.so").string()), std::string::npos)
        << registry;

    const std::set<std::string> named = RelationNames(depends.output);
    const std::map<std::string, std::string> owners = OwningPackages(loaded);
    const std::set<std::string> brought = DependsClosure(named);
    ASSERT_FALSE(brought.empty()) << "apt-cache gave no dependencies";
    bool sawPlatformPlugin = false;
    for (const std::string& file : loaded) {
        SCOPED_TRACE(file);
        const auto owner = owners.find(file);
        ASSERT_NE(owner, owners.end()) << "no package holds it";
        if (file.find("/qt6/plugins/") != std::string::npos) {
            EXPECT_TRUE(named.count(owner->second)) << owner->second << " not in " << depends.output;
            sawPlatformPlugin = sawPlatformPlugin || file.find("/platforms/") != std::string::npos;
        } else {
            EXPECT_TRUE(brought.count(owner->second)) << owner->second;
        }
    }
    EXPECT_TRUE(sawPlatformPlugin) << "no platform plugin among the loaded files";
    if (!onX) GTEST_SKIP() << "no Xvfb: the console ran offscreen, the plugins of X were not checked";
}

}  // namespace
