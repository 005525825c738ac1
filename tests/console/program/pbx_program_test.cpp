// The PBX selection through the real radurad program (offscreen): the Utility
// menu's command opens the dialog, another PBX is chosen and OK writes that
// PBX's defaults, as the default rows file holds them, into the default
// administration file that new documents and the unit's default settings
// come from. A PBX chosen on the PBX parameters page while the unit model's
// own default data cannot be read says so and applies nothing.
#include "tests/console/program/remote_client.h"
#include "tests/support/read_file.h"
#include "console/editors/pbx/pbx_defaults.h"
#include "console/document/imagefile.h"
#include "console/document/raduraddoc.h"
#include "tools/seedconn/console_launch.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/simulator.h"

#include "core/codec/orvtables.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace cl = consolelaunch;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const std::string kPbxBinDir = CONSOLE_RUN_BIN_DIR;
constexpr int kPbxStopTimeoutMs = 15000;
constexpr int kPbxSelect = 32924;

Bytes readPbxFile(const std::string& path) {
    return testsupport::ReadFileBytes(path);
}

using consoletest::Control;

std::string RowText(const CParametersTree& tree, int n) {
    CParametersNode* row = tree.GetRootItem();
    for (int i = 1; row && i < n; ++i) row = row->GetNextSibling();
    return row ? std::string(row->GetParameterDescriptor()->GetValueAsString().str()) : std::string();
}

TEST(console_pbxProgram, PbxSelectionAppliesAnotherPbxsDefaults) {
    const std::string root = std::string(CONSOLE_RUN_OUTPUT_DIR) + "/PbxSelection";
    fs::remove_all(root);
    cl::PrivateHome home(root + "/home");
    cl::Env env = home.env();
    env["LSAN_OPTIONS"] = std::string("suppressions=") + CONSOLE_RUN_LSAN_SUPPRESSIONS;
    env["QT_QPA_PLATFORM"] = "offscreen";
    env["VP_LANG_DIR"] = CONSOLE_RUN_LANG_DIR;

    // A program folder of its own with the shipped default files.
    const std::string bin = root + "/program/bin";
    fs::create_directories(bin);
    for (const char* folder : {"PBXDefaults", "AdmiDB200"})
        fs::copy(kPbxBinDir + "/" + folder, bin + "/" + folder, fs::copy_options::recursive);
    fs::remove(bin + "/PBXDefaults/ORVValues.esq");
    const std::string program = bin + "/radurad";
    std::error_code ec;
    fs::create_hard_link(kPbxBinDir + "/radurad", program, ec);
    if (ec) fs::copy_file(kPbxBinDir + "/radurad", program, ec);
    ASSERT_FALSE(ec) << ec.message();
    const std::string admin = bin + "/PBXDefaults/defaultadmi200.adm";

    std::vector<radurad::pbx::DefaultRowsRecord> records;
    std::string key;
    ASSERT_TRUE(radurad::pbx::ReadDefaultRows(bin + "/PBXDefaults/DefaultsParameters200.ini", records, key)) << key;
    ASSERT_GE(records.size(), 2u);
    // The PBX list holds each PBX of unit model 0 once, in name order; its
    // second entry shows the first template of that PBX.
    std::map<std::string, const radurad::pbx::DefaultRowsRecord*> byName;
    for (const auto& r : records)
        if (r.unitModel == 0) byName.emplace(GetPbxName(static_cast<PBX_TYPE>(r.pbxType)), &r);
    ASSERT_GE(byName.size(), 2u);
    const radurad::pbx::DefaultRowsRecord& second = *std::next(byName.begin())->second;
    const uint32_t table = radurad::imagefile::SectionOffset(radurad::imagefile::kAdministration);
    const Bytes before = readPbxFile(admin);
    ASSERT_EQ(before.size(), radurad::imagefile::kFileSize);
    ASSERT_NE(before[table + 4023], std::stoi(RowText(*second.tree, 82))) << "the shipped choice is another PBX";

    cl::Process console;
    Control control;
    const int fd = control.open();
    ASSERT_GE(fd, 0);
    env["RADURAD_CONTROL_FD"] = std::to_string(fd);
    ASSERT_TRUE(console.start(program, {}, env, false, fd));
    control.handedOver();
    ASSERT_TRUE(control.waitFor([&] { return control.state().count("state") != 0; })) << "the console did not answer";
    ASSERT_TRUE(control.waitFor([&] { return control.ask("enabled " + std::to_string(kPbxSelect)) == "1"; }))
        << control.ask("state");

    ASSERT_EQ(control.ask("command " + std::to_string(kPbxSelect)), "ok");
    // No values were remembered yet: the dialog says at once that the
    // mailbox number length must be set, and leaves it empty.
    std::string box;
    ASSERT_TRUE(control.waitForBox(box)) << control.ask("state");
    EXPECT_NE(box.find("mailbox number length"), std::string::npos) << box;
    ASSERT_EQ(control.ask("press ok"), "ok");
    ASSERT_TRUE(control.waitForState("modal", "other"));
    EXPECT_EQ(control.ask("select PbxList 1"), "ok");
    // The model's default data names no manager mailboxes: they are typed.
    EXPECT_EQ(control.ask("type MailboxNumberLength 3"), "ok");
    EXPECT_EQ(control.ask("type SystemManager 999"), "ok");
    EXPECT_EQ(control.ask("type MessageManager 998"), "ok");
    EXPECT_EQ(control.ask("accept"), "ok");
    ASSERT_TRUE(control.waitForState("modal", "-"));

    // OK writes the data folder's copy of the default configuration.
    const Bytes after = readPbxFile(env.at("XDG_DATA_HOME") + "/vpadmin/V10/PBXDefaults/defaultadmi200.adm");
    ASSERT_EQ(after.size(), radurad::imagefile::kFileSize);
    EXPECT_EQ(after[table + 4023], std::stoi(RowText(*second.tree, 82)));
    EXPECT_EQ(after[table + 6128], std::stoi(RowText(*second.tree, 68)) / 100);
    EXPECT_EQ(after[table + 3761], second.subPbxType & 0xFF);

    const std::optional<int> exit = console.stop(SIGTERM, kPbxStopTimeoutMs);
    ASSERT_TRUE(exit) << "the console did not end";
    EXPECT_EQ(*exit, 0);
}

// The program in a folder of its own, on line with the simulated unit: while
// the unit model's default data file is missing, or cut short, choosing
// another PBX type on the PBX parameters page says that its defaults were not
// applied; with the file back, the same choice applies them without a word.
TEST(console_pbxProgram, APbxChoiceWithoutTheModelsDefaultDataSaysSo) {
    const std::string root = std::string(CONSOLE_RUN_OUTPUT_DIR) + "/PbxChoiceWithoutModelData";
    fs::remove_all(root);
    cl::PrivateHome home(root + "/home");
    cl::Env env = home.env();
    env["LSAN_OPTIONS"] = std::string("suppressions=") + CONSOLE_RUN_LSAN_SUPPRESSIONS;
    env["QT_QPA_PLATFORM"] = "offscreen";
    env["VP_LANG_DIR"] = CONSOLE_RUN_LANG_DIR;
    const std::string bin = root + "/program/bin";
    fs::create_directories(bin);
    for (const char* folder : {"PBXDefaults", "AdmiDB200"})
        fs::copy(kPbxBinDir + "/" + folder, bin + "/" + folder, fs::copy_options::recursive);
    const std::string program = bin + "/radurad";
    std::error_code ec;
    fs::create_hard_link(kPbxBinDir + "/radurad", program, ec);
    if (ec) fs::copy_file(kPbxBinDir + "/radurad", program, ec);
    ASSERT_FALSE(ec) << ec.message();

    unitsim::Config config;
    config.layout = 10;
    config.maxTableSize = radurad::imagefile::kFileSize;
    unitsim::Simulator unit(config);
    ASSERT_TRUE(unitsim::LoadRealisticUnit(unit, 10));
    const std::optional<unitsim::Bytes> admin = unit.table(unitsim::table::kAdmin, unitsim::kNoKey);
    ASSERT_TRUE(admin);
    const int model = radurad::CRaduradDoc::GetSystemTypeFromAdmin(admin->data());
    const std::string modelFile = radurad::CRaduradDoc::GetDefaultParametersFileName(model);
    const std::string dataFile = bin + "/AdmiDB200/" + fs::path(modelFile).filename().string();
    ASSERT_TRUE(fs::exists(dataFile)) << dataFile;
    const Bytes shipped = readPbxFile(dataFile);
    ASSERT_TRUE(unit.start());
    ASSERT_TRUE(cl::SeedConnection(kPbxBinDir, env, unit.port()));

    cl::Process console;
    Control control;
    const int fd = control.open();
    ASSERT_GE(fd, 0);
    env["RADURAD_CONTROL_FD"] = std::to_string(fd);
    ASSERT_TRUE(console.start(program, {"/CONNECT"}, env, false, fd));
    control.handedOver();
    ASSERT_TRUE(control.waitForState("state", "0")) << "not on line";
    ASSERT_TRUE(control.waitFor([&] { return control.state()["modal"] == "-"; })) << control.ask("box");

    // The system parameter page, on the sub-tab that shows the PBX type.
    const std::string pbxPath = "IDPBXParams|IDPBXEnv|IDPBXType";
    ASSERT_EQ(control.ask("page 4"), "ok");
    ASSERT_TRUE(control.waitFor([&] { return control.ask("page") == "4" && control.state()["modal"] == "-"; }))
        << control.ask("box");
    bool shown = control.ask("param " + pbxPath).rfind("error", 0) != 0;
    std::istringstream strips(control.ask("tabs"));
    std::string strip;
    for (int bar = 0; !shown && std::getline(strips, strip, '|'); ++bar) {
        std::istringstream fields(strip);
        std::string name;
        int count = 0;
        fields >> name >> count;
        for (int tab = 0; !shown && tab < count; ++tab)
            if (control.ask("tab " + std::to_string(bar) + " " + std::to_string(tab)) == "ok")
                shown = control.waitFor([&] { return control.ask("param " + pbxPath).rfind("error", 0) != 0; }, 1000);
    }
    ASSERT_TRUE(shown) << control.ask("tabs");

    // The PBX types of this unit model that the default rows hold.
    std::vector<radurad::pbx::DefaultRowsRecord> rows;
    std::string key;
    ASSERT_TRUE(radurad::pbx::ReadDefaultRows(bin + "/PBXDefaults/DefaultsParameters200.ini", rows, key)) << key;
    std::vector<std::string> names;
    for (const auto& r : rows)
        if (r.unitModel == model && r.integrationMode == 0) {
            const std::string name = GetPbxName(static_cast<PBX_TYPE>(r.pbxType));
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
    // Chooses a PBX type other than the one shown; the message box it
    // brings, "-" for none.
    auto choose = [&](std::string& chosen) {
        const std::string current = control.ask("param " + pbxPath);
        for (const std::string& name : names) {
            if (name == current || control.ask("param " + pbxPath + " " + name) != "ok") continue;
            chosen = name;
            std::string box = "-";
            control.waitFor([&] { return (box = control.ask("box")) != "-"; }, 5000);
            return box;
        }
        chosen.clear();
        return std::string("-");
    };

    const std::string expected = "The default data of this unit model cannot be read";
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"missing", [&] { fs::remove(dataFile); }},
        {"cut short", [&] { fs::resize_file(dataFile, radurad::imagefile::kHeaderSize); }},
    };
    for (const Case& c : cases) {
        // The console copied what it needs at its start: the file is spoiled
        // under it, in its own program folder.
        {
            std::ofstream(dataFile, std::ios::binary)
                .write(reinterpret_cast<const char*>(shipped.data()), static_cast<std::streamsize>(shipped.size()));
        }
        c.spoil();
        std::string chosen;
        const std::string box = choose(chosen);
        ASSERT_FALSE(chosen.empty()) << c.what << ": no other PBX type to choose";
        EXPECT_NE(box.find(expected), std::string::npos) << c.what << ": " << box;
        EXPECT_NE(box.find(fs::path(dataFile).filename().string()), std::string::npos) << c.what << ": " << box;
        if (box != "-") ASSERT_EQ(control.ask("press ok"), "ok");
        ASSERT_TRUE(control.waitFor([&] { return control.state()["modal"] == "-"; })) << control.ask("box");
    }

    // The file back: the defaults of a new choice go in without a message.
    {
        std::ofstream(dataFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(shipped.data()), static_cast<std::streamsize>(shipped.size()));
    }
    std::string chosen;
    EXPECT_EQ(choose(chosen), "-");
    EXPECT_FALSE(chosen.empty());

    const std::optional<int> exit = console.stop(SIGTERM, kPbxStopTimeoutMs);
    ASSERT_TRUE(exit) << "the console did not end";
    EXPECT_EQ(*exit, 0);
    unit.stop();
}

}  // namespace
