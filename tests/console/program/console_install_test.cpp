// The console installed as a user installs it (`cmake --install` of the
// build into a folder of its own, laid out as a system prefix is), moved, and
// started from there, directly and through a model's link: it must come up
// with the shared libraries, language files and default files of that
// folder, not the build's.
#include "tools/seedconn/console_launch.h"

#include "console/shell/help_topics.h"
#include "tests/support/read_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace cl = consolelaunch;
namespace fs = std::filesystem;

std::string readInstallFile(const fs::path& p) {
    return testsupport::ReadFileText(p);
}

// Every help topic the console can open: those of the help-id table and of
// the pages (every page, inner tab and report kind), and those that the
// windows name themselves in the console's sources.
std::set<std::string> AllHelpTopics() {
    std::set<std::string> topics;
    for (bool quickSetup : {false, true})
        for (int32_t page : {-1, 0, 4}) {
            radurad::HelpContext c;
            c.currentPage = page;
            c.quickSetupOpen = quickSetup;
            for (uint32_t id = 0; id <= 0xFFFF; ++id) topics.insert(radurad::GetContextHelpTopic(id, c));
        }
    for (int32_t page = 0; page < 8; ++page)
        for (int32_t tab = -1; tab < 8; ++tab)
            for (int32_t kind = -1; kind < 15; ++kind) {
                radurad::HelpContext c;
                c.subTab[page] = tab;
                c.reportKind[0] = c.reportKind[1] = kind;
                topics.insert(radurad::GetPageHelpTopic(page, c));
            }
    const std::regex named(R"re(data(?:\\\\|/)(\d+)\.htm#(pg50_200pg-te\d{4}))re");
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(CONSOLE_RUN_SOURCE_DIR) / "console")) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string text = readInstallFile(entry.path());
        for (std::sregex_iterator m(text.begin(), text.end(), named), end; m != end; ++m)
            topics.insert("data/" + (*m)[1].str() + ".htm#" + (*m)[2].str());
    }
    topics.erase("");
    return topics;
}

// The file of a topic exists below the help folder and holds its anchor.
void ExpectTopicInFolder(const fs::path& folder, const std::string& topic) {
    const size_t hash = topic.find('#');
    const fs::path file = folder / topic.substr(0, hash);
    ASSERT_TRUE(fs::is_regular_file(file)) << topic;
    if (hash == std::string::npos) return;
    const std::string anchor = topic.substr(hash + 1);
    EXPECT_NE(readInstallFile(file).find("id=\"" + anchor + "\""), std::string::npos) << topic << ": no anchor";
}

// The files of our own shared libraries the process has mapped.
std::set<std::string> ownLibrariesMapped(pid_t pid) {
    std::set<std::string> out;
    std::istringstream maps(readInstallFile("/proc/" + std::to_string(pid) + "/maps"));
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        const std::string name = fs::path(path).filename().string();
        for (const char* ours : {"libostrell", "libvp_platform", "libvp_mlengine", "libvp_templates", "libvp_ras"})
            if (name.rfind(ours, 0) == 0) out.insert(path);
    }
    return out;
}

TEST(console_runInstall, TheInstalledConsoleStartsWithTheDataOfItsOwnFolder) {
    const fs::path root = fs::path(CONSOLE_RUN_OUTPUT_DIR) / "TheInstalledConsoleStartsWithTheDataOfItsOwnFolder";
    fs::remove_all(root);
    const fs::path prefix = root / "prefix";
    cl::PrivateHome home((root / "home").string());
    cl::Env env = home.env();
    env["LSAN_OPTIONS"] = std::string("suppressions=") + CONSOLE_RUN_LSAN_SUPPRESSIONS;

    cl::Process install;
    // Its output goes to the test's log.
    ASSERT_TRUE(install.start(CONSOLE_RUN_CMAKE, {"--install", CONSOLE_RUN_BUILD_DIR, "--prefix", prefix.string()}, env));
    const std::optional<int> installed = install.wait(120000);
    ASSERT_TRUE(installed) << "the installation did not end";
    ASSERT_EQ(*installed, 0);

    // What the console needs, as the file-system hierarchy lays it out: the
    // programs in bin/, the libraries, drivers, mail component and the model
    // consoles of the device selection program in lib/vpadmin/, the data in
    // share/vpadmin/.
    for (const char* file :
         {"bin/radurad", "bin/tressavel", "bin/gantrel", "bin/varnholt", "share/vpadmin/PBXDefaults/defaultadmi200.adm",
          "share/vpadmin/AdmiDB200/Defaults.bin", "share/vpadmin/Reports/Sample.rpt", "share/vpadmin/lang/English.txt",
          "share/vpadmin/lang/English.lng", "lib/vpadmin/libqmhmxusb.so", "lib/vpadmin/librwusbmu.so",
          "lib/vpadmin/libesqusbmu.so", "lib/vpadmin/libbrevanto.so", "lib/vpadmin/QMORV200/radurad",
          "lib/vpadmin/QMORV50/radurad"})
        EXPECT_TRUE(fs::exists(prefix / file)) << file;
    for (const char* misplaced : {"bin/PBXDefaults", "bin/AdmiDB200", "bin/Reports", "bin/QMORV200", "HELP",
                                  "lib/libvp_platform.so", "lib/libusbhost.so"})
        EXPECT_FALSE(fs::exists(prefix / misplaced)) << misplaced;

    // The installed tree is moved before it runs: it finds everything from
    // its own folder.
    const fs::path moved = root / "moved";
    fs::rename(prefix, moved);

    // The help with the data: the four manuals and every topic's chapter
    // file with its anchor.
    {
        const fs::path help = moved / "share/vpadmin/help/English";
        const std::set<std::string> topics = AllHelpTopics();
        for (const char* manual : {"pg50_200.htm", "fg50_200.htm", "im50_200.htm", "sg50_200.htm"})
            EXPECT_TRUE(topics.count(manual)) << manual << " is no topic of the table";
        EXPECT_GT(topics.size(), 60u);
        for (const std::string& topic : topics) ExpectTopicInFolder(help, topic);
    }

    // Started from there with nothing pointing at the build: no language
    // folder from the environment, no library path.
    env["VP_LANG_DIR"] = "";
    env["LD_LIBRARY_PATH"] = "";
    env["QT_QPA_PLATFORM"] = "offscreen";
    const std::string ready = (root / "ready.txt").string();
    env["RADURAD_READY_FILE"] = ready;
    cl::Process console;
    ASSERT_TRUE(console.start((moved / "bin/radurad").string(), {}, env));
    if (!cl::WaitForFile(ready, 60000)) {
        const bool alive = console.running();
        console.stop(SIGKILL, 2000);
        FAIL() << "the installed console did not show a document (" << (alive ? "still running" : "ended") << ")";
    }
    const std::map<std::string, std::string> state = cl::ReadKeyValueFile(ready);
    EXPECT_NE(state.at("state"), "0") << "on line without a unit";
    // The status pane shows a translated text, not a text key.
    ASSERT_TRUE(state.count("pane0"));
    EXPECT_FALSE(state.at("pane0").empty());
    EXPECT_EQ(state.at("pane0").rfind("ID", 0), std::string::npos) << state.at("pane0");

    // Its libraries are the installed ones.
    const std::set<std::string> libraries = ownLibrariesMapped(console.pid());
    EXPECT_GE(libraries.size(), 3u);
    const std::string libDir = fs::canonical(moved / "lib/vpadmin").string() + "/";
    for (const std::string& lib : libraries) EXPECT_EQ(lib.rfind(libDir, 0), 0u) << lib;

    // The per-user data folder was seeded from the installed default files,
    // and the language was compiled from the installed source.
    const fs::path data = fs::path(env.at("XDG_DATA_HOME")) / "vpadmin";
    EXPECT_EQ(readInstallFile(data / "V10/PBXDefaults/defaultadmi200.adm"),
              readInstallFile(moved / "share/vpadmin/PBXDefaults/defaultadmi200.adm"));
    bool compiled = false;
    for (const auto& entry : fs::directory_iterator(data / "lang"))
        compiled = compiled || entry.path().extension() == ".lng";
    EXPECT_TRUE(compiled) << "no language compiled in " << (data / "lang");

    // The mail component the installation registered moved with the tree:
    // the console registered it again where it lies now.
    std::string registry;
    for (const auto& entry : fs::recursive_directory_iterator(env.at("VP_REGISTRY_DIR")))
        if (entry.is_regular_file()) registry += readInstallFile(entry.path());
    EXPECT_NE(registry.find((fs::canonical(moved) / "lib/vpadmin/libbrevanto.so").string()), std::string::npos)
        << registry;

    const std::optional<int> exit = console.stop(SIGTERM, 15000);
    ASSERT_TRUE(exit) << "the console did not end on SIGTERM";
    EXPECT_EQ(*exit, 0);

    // The model console that the device selection starts from the library
    // folder (a link to bin/radurad) finds the installed files through the
    // link and keeps its data in its model's folder, seeded from them.
    fs::remove(ready);
    cl::Process model;
    ASSERT_TRUE(model.start((moved / "lib/vpadmin/QMORV50/radurad").string(), {}, env));
    if (!cl::WaitForFile(ready, 60000)) {
        const bool alive = model.running();
        model.stop(SIGKILL, 2000);
        FAIL() << "the installed model console did not show a document (" << (alive ? "still running" : "ended") << ")";
    }
    EXPECT_EQ(readInstallFile(data / "V10/QMORV50/PBXDefaults/defaultadmi200.adm"),
              readInstallFile(moved / "share/vpadmin/PBXDefaults/defaultadmi200.adm"));
    for (const std::string& lib : ownLibrariesMapped(model.pid())) EXPECT_EQ(lib.rfind(libDir, 0), 0u) << lib;
    const std::optional<int> modelExit = model.stop(SIGTERM, 15000);
    ASSERT_TRUE(modelExit) << "the model console did not end on SIGTERM";
    EXPECT_EQ(*modelExit, 0);
}

}  // namespace
