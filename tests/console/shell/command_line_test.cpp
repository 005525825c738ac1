/*
 * Checks how command line arguments end up in the fields of CRaduradCommandLineInfo. A table of
 * cases covers the console's own switches, their mixtures and the file name, comparing all the
 * listed fields each time, so that a switch that also changes another one's field is noticed. A
 * second test covers the print, registration and DDE switches.
 */
#include "console/shell/command_line.h"

#include <gtest/gtest.h>

using radurad::CRaduradCommandLineInfo;
using radurad::ShellCommand;

namespace {

// Unset fields are 0, except level and ver10, which start at -1: /LVL0 stores a real 0 that must
// differ from "not given". Mode is 1 for batch and 2 for connect, and the later switch wins.
struct Case {
    // Becomes part of the test's name, so it must be unique and hold only letters and digits.
    const char* name;
    std::vector<std::string> args;
    int32_t sfcc, fmbx, npss, mode, level, ver10;
    ShellCommand shell;
    // Empty when no plain parameter is given. The first plain parameter is taken and turns FileNew
    // into FileOpen.
    const char* file;
};

class console_shellCommandLineTable : public testing::TestWithParam<Case> {};

TEST_P(console_shellCommandLineTable, SetsTheFieldsOfItsSwitches) {
    const Case& c = GetParam();
    // A new object for each case, so that the defaults are checked along with the switches.
    CRaduradCommandLineInfo info;
    radurad::ParseCommandLine(info, c.args);
    EXPECT_EQ(info.sfcc, c.sfcc);
    EXPECT_EQ(info.fmbx, c.fmbx);
    EXPECT_EQ(info.npss, c.npss);
    EXPECT_EQ(info.mode, c.mode);
    EXPECT_EQ(info.level, c.level);
    EXPECT_EQ(info.ver10, c.ver10);
    EXPECT_EQ(info.shellCommand, c.shell);
    EXPECT_EQ(info.fileName, c.file);
}

constexpr auto kNew = ShellCommand::FileNew;
constexpr auto kOpen = ShellCommand::FileOpen;

INSTANTIATE_TEST_SUITE_P(
    console_shellSwitches, console_shellCommandLineTable,
    testing::Values(
        Case{"Nothing", {}, 0, 0, 0, 0, -1, -1, kNew, ""}, Case{"SfccSlash", {"/SFCC"}, 1, 0, 0, 0, -1, -1, kNew, ""},
        Case{"SfccLowerCase", {"/sfcc"}, 1, 0, 0, 0, -1, -1, kNew, ""},
        Case{"SfccMixedCaseMinus", {"-SfCc"}, 1, 0, 0, 0, -1, -1, kNew, ""},
        Case{"Fmbx", {"/FMBX"}, 0, 1, 0, 0, -1, -1, kNew, ""}, Case{"Npss", {"-npss"}, 0, 0, 1, 0, -1, -1, kNew, ""},
        Case{"Batch", {"/BATCH"}, 0, 0, 0, 1, -1, -1, kNew, ""},
        Case{"Connect", {"/CONNECT"}, 0, 0, 0, 2, -1, -1, kNew, ""},
        Case{"BatchThenConnect", {"/BATCH", "/CONNECT"}, 0, 0, 0, 2, -1, -1, kNew, ""},
        Case{"ConnectThenBatch", {"/CONNECT", "/BATCH"}, 0, 0, 0, 1, -1, -1, kNew, ""},
        Case{"Lvl0", {"/LVL0"}, 0, 0, 0, 0, 0, -1, kNew, ""}, Case{"Lvl1", {"/LVL1"}, 0, 0, 0, 0, 1, -1, kNew, ""},
        Case{"Ver10", {"/VER10"}, 0, 0, 0, 0, -1, 1, kNew, ""},
        Case{"DeviceSelectionSwitchIgnored", {"/CSNM"}, 0, 0, 0, 0, -1, -1, kNew, ""},
        Case{"FileAfterSwitches", {"/SFCC", "/NPSS", "unit.bkp"}, 1, 0, 1, 0, -1, -1, kOpen, "unit.bkp"},
        Case{"AbsolutePathIsAFileNotASwitch",
             {"/home/admin/unit.bkp"},
             0,
             0,
             0,
             0,
             -1,
             -1,
             kOpen,
             "/home/admin/unit.bkp"},
        Case{"SecondPlainParameterIgnored", {"a.bkp", "b.bkp"}, 0, 0, 0, 0, -1, -1, kOpen, "a.bkp"},
        Case{"AllTogether",
             {"/sfcc", "/fmbx", "/npss", "/connect", "/lvl1", "/ver10", "x.bkp"},
             1,
             1,
             1,
             2,
             1,
             1,
             kOpen,
             "x.bkp"}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(console_shellCommandLine, FrameworkSwitchesKeepTheirMeaning) {
    struct {
        std::vector<std::string> args;
        ShellCommand shell;
    } cases[] = {
        {{"/p", "x.bkp"}, ShellCommand::FilePrint},
        {{"/pt", "x.bkp", "printer", "driver", "port"}, ShellCommand::FilePrintTo},
        {{"/Unregister"}, ShellCommand::AppUnregister},
        {{"/regserver"}, ShellCommand::AppRegister},
        {{"/dde"}, ShellCommand::FileDde},
    };
    for (const auto& c : cases) {
        CRaduradCommandLineInfo info;
        radurad::ParseCommandLine(info, c.args);
        EXPECT_EQ(info.shellCommand, c.shell) << c.args[0];
    }
    CRaduradCommandLineInfo info;
    // After /pt the plain parameters count by position: file, printer, driver, port. Without it a
    // second one is ignored.
    radurad::ParseCommandLine(info, {"/pt", "x.bkp", "printer", "driver", "port"});
    EXPECT_EQ(info.fileName, "x.bkp");
    EXPECT_EQ(info.printerName, "printer");
    EXPECT_EQ(info.portName, "port");
}

}  // namespace
