// The trace option dialogs' rules, the command console's pane and its log,
// without a window.
#include "console/trace/command_log.h"
#include "console/trace/console_pane.h"
#include "console/document/trace_filter.h"
#include "console/trace/trace_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace radurad::trace;
using Filter = radurad::trace::SystemTraceSettings;

// ---------------------------------------------------------------- filter and options

TEST(console_trace_Filter, CodecTraceRoundTrip) {
    ::SystemTraceSettings::Trace codec;
    codec.switches[kGuidance] = 1;
    codec.switches[kPin] = 1;
    codec.enabled = 1;
    // One flag is set, at index 23, the last of the 24, so a conversion that stops a port short
    // loses it. The kinds work alike: two switches are set and kDid stays 0, which shows a copy
    // index by index.
    codec.ports.assign(24, 0);
    codec.ports[23] = 1;
    const Filter f = FromCodec(codec, "/tmp/x.log");
    EXPECT_EQ(f.kinds[kGuidance], 1);
    EXPECT_EQ(f.kinds[kPin], 1);
    EXPECT_EQ(f.kinds[kDid], 0);
    EXPECT_EQ(f.m_strLogFile, "/tmp/x.log");
    ::SystemTraceSettings::Trace back;
    ToCodec(f, back);
    EXPECT_EQ(back.enabled, 1);
    EXPECT_EQ(back.ports, codec.ports);
    EXPECT_EQ(back.switches[kPin], 1);

    // A filter without port flags still gives the unit its 24 (all off).
    Filter empty;
    // `back` still has port flag 23 from the first conversion, so the 24 zeros also show that
    // ToCodec overwrites the flags of a filled target when the filter brings none.
    ToCodec(empty, back);
    EXPECT_EQ(back.ports, std::vector<int>(24, 0));
}

std::vector<std::string> Ports(size_t n) {
    std::vector<std::string> names;
    for (size_t i = 1; i <= n; ++i) names.push_back("Port " + std::to_string(i));
    return names;
}

// Each dialog kind is opened for 24 port names on a filter with some number of flags. Three flags
// against 24 names do not match, so all are replaced by the kind's fill, even the three that were
// set; 24 against 24 are kept.
TEST(console_trace_Options, PortFlagsAreResetToTheDialogsFillWhenTheirCountDiffers) {
    struct Case {
        OptionsKind kind;
        size_t flags;
        int expected;  // each flag after opening (-1: kept)
    } cases[] = {
        {OptionsKind::RealTime, 0, 0},
        {OptionsKind::Internal, 3, 0},
        {OptionsKind::Display, 0, 1},
        {OptionsKind::RealTime, 24, -1},
    };
    for (const Case& c : cases) {
        Filter filter;
        filter.m_ports.assign(c.flags, 1);
        CTraceOptionsLogic logic(c.kind, filter, Ports(24));
        ASSERT_EQ(filter.m_ports.size(), 24u);
        for (int flag : filter.m_ports) EXPECT_EQ(flag, c.expected == -1 ? 1 : c.expected);
        // Kept flags are all 1, so -1 counts as all ports on, just like the fill of 1.
        EXPECT_EQ(logic.AllPorts(), c.expected != 0);
        EXPECT_EQ(logic.RowCount(), 24u);
    }
}

TEST(console_trace_Options, RowsAllPortsAndTheTraceOnBox) {
    Filter filter;
    filter.m_ports.assign(4, 1);
    filter.kinds[kMessage] = 1;
    CTraceOptionsLogic logic(OptionsKind::RealTime, filter, Ports(4));
    EXPECT_TRUE(logic.AllPorts());
    logic.SetRowChecked(2, false);
    EXPECT_FALSE(logic.AllPorts()) << "unchecking a row clears all ports";
    logic.SetAllPorts(true);
    for (size_t r = 0; r < 4; ++r) EXPECT_TRUE(logic.RowChecked(r));
    // Clearing all four and checking row 1 is what gives {0, 1, 0, 0} after Store; the row numbers
    // count from 0.
    logic.SetAllPorts(false);
    logic.SetRowChecked(1, true);
    logic.active = false;
    EXPECT_FALSE(logic.DependentsEnabled());
    // Until OK the filter keeps its values (Cancel leaves it so).
    EXPECT_EQ(filter.m_ports, std::vector<int>(4, 1));
    EXPECT_EQ(filter.m_bActive, 1);
    logic.kinds[kMessage] = 0;
    logic.fileName = "/tmp/t.log";
    logic.Store();
    EXPECT_EQ(filter.m_ports, (std::vector<int>{0, 1, 0, 0}));
    EXPECT_EQ(filter.m_bActive, 0);
    EXPECT_EQ(filter.kinds[kMessage], 0);
    EXPECT_EQ(filter.m_strLogFile, "/tmp/t.log");
}

TEST(console_trace_Options, InternalOptionsHaveNoFileAndDisplayKeepsFlagsWithoutRows) {
    Filter filter;
    filter.m_strLogFile = "kept";
    CTraceOptionsLogic internal(OptionsKind::Internal, filter, Ports(2));
    internal.fileName = "changed";
    internal.Store();
    EXPECT_EQ(filter.m_strLogFile, "kept");

    Filter display;
    // The last argument leaves the port list empty, yet the three names still set the number of
    // flags: the filter had none, so it gets three with the display's fill of 1.
    CTraceOptionsLogic logic(OptionsKind::Display, display, Ports(3), false);
    EXPECT_EQ(logic.RowCount(), 0u);
    logic.noPort = true;
    logic.sortByPort = true;
    logic.Store();
    EXPECT_EQ(display.m_ports, std::vector<int>(3, 1)) << "an empty list leaves every flag on";
    EXPECT_EQ(display.m_bNoPort, 1);
    EXPECT_EQ(display.m_bSortByPort, 1);
    EXPECT_EQ(display.m_bActive, 1) << "the display has no trace-on box";
}

// ---------------------------------------------------------------- console pane

class FakeHost : public ConsolePaneHost {
public:
    std::string text;
    size_t inputStart = 0;
    std::vector<std::string> sent;
    bool closeEnabled = true;

    // Output moves the input start behind itself, so the pane does not read its own prompt back as
    // a command. TypeInput appends without moving it, and InputText is what lies behind that
    // start.
    void WriteText(const std::string& t) override {
        text += t;
        inputStart = text.size();
    }
    void TypeInput(const std::string& t) override { text += t; }
    std::string InputText() const override { return text.substr(inputStart); }
    void SendToUnit(const std::string& line) override { sent.push_back(line); }
    void EnableClose(bool on) override { closeEnabled = on; }
};

TEST(console_trace_Pane, EnterSendsTheTrimmedLineAndBlocksUntilTheAnswer) {
    FakeHost host;
    CConsolePane pane(host);
    pane.Initialize();
    EXPECT_EQ(host.text, ">");
    host.TypeInput("   ");
    pane.OnEnter();
    EXPECT_TRUE(host.sent.empty()) << "a blank line sends nothing";
    EXPECT_EQ(host.text, ">   \n>");

    host.TypeInput(" ver ");
    pane.OnEnter();
    ASSERT_EQ(host.sent, std::vector<std::string>{"ver"});
    EXPECT_FALSE(pane.IsIdle());
    EXPECT_FALSE(host.closeEnabled);
    pane.OnEnter();  // ignored while busy
    EXPECT_EQ(host.sent.size(), 1u);

    // CR LF pairs come out as single line breaks, and a further break goes before the new prompt,
    // so an answer that ends in a line break leaves an empty line above it.
    pane.CommandFinished("V 1.0\r\nboot 2\r\n");
    EXPECT_TRUE(pane.IsIdle());
    EXPECT_TRUE(host.closeEnabled);
    EXPECT_EQ(host.text, ">   \n> ver \nV 1.0\nboot 2\n\n>");
    EXPECT_EQ(host.InputText(), "");
}

TEST(console_trace_Pane, PasteFeedsOneLinePerAnswerAndKeepsTheLastPiece) {
    FakeHost host;
    CConsolePane pane(host);
    pane.Initialize();
    // Two of the three pieces end in a line break. `a` is sent at once, `b` waits for the answer
    // to `a`, and `c` lands on the prompt as if typed.
    ASSERT_TRUE(pane.Paste("a\r\nb\nc"));
    EXPECT_EQ(host.sent, std::vector<std::string>{"a"});
    EXPECT_FALSE(pane.AcceptsInput());
    EXPECT_FALSE(pane.Paste("x")) << "one paste at a time";
    pane.CommandFinished("A");
    EXPECT_EQ(host.sent, (std::vector<std::string>{"a", "b"}));
    pane.CommandFinished("B");
    EXPECT_EQ(host.sent.size(), 2u) << "c has no line break: typed, not sent";
    EXPECT_EQ(host.InputText(), "c");
    EXPECT_TRUE(pane.AcceptsInput());

    // Empty lines of a paste give new prompts and feeding goes on.
    FakeHost h2;
    CConsolePane p2(h2);
    p2.Initialize();
    ASSERT_TRUE(p2.Paste("\n\nd\n"));
    EXPECT_EQ(h2.sent, std::vector<std::string>{"d"});
    // The two empty lines each add a break and a prompt, then `d` is typed and its break follows
    // as it is sent; the answer is still out.
    EXPECT_EQ(h2.text, ">\n>\n>d\n");
    EXPECT_FALSE(p2.Paste(std::string("\0abc", 4))) << "a text ending at once is no paste";
}

TEST(console_trace_Pane, UnitAnswerShownWithoutZeroBytes) {
    // The length 8 is given because the text holds a zero byte. That byte is dropped, and both the
    // lone CR and the CR LF become one line break each.
    EXPECT_EQ(CConsolePane::DisplayText(std::string("a\0b\rc\r\nd", 8)), "ab\nc\nd");
}

// ---------------------------------------------------------------- command log

TEST(console_trace_Log, FileNamedByStartTimeWithCrLf) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so month 11 is the December of the
    // expected name; day and times are padded to two digits.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 4;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    EXPECT_EQ(CommandLogFileName(t), "ORV-CmdLn-Log-2026-December-04-09.05.07.txt");

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("trace_log_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // An empty result means the log was written; otherwise it is the warning text.
    EXPECT_EQ(WriteCommandLog(folder.string(), t, ">ver\nV1\n>"), "");
    std::ifstream in(folder / CommandLogFileName(t), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), ">ver\r\nV1\r\n>");

    // A second run in the same second finds the name taken: the log is refused, not overwritten.
    const std::string warning = WriteCommandLog(folder.string(), t, "other");
    EXPECT_NE(warning.find(CommandLogFileName(t)), std::string::npos) << warning;
    // A folder that does not exist is reported.
    EXPECT_FALSE(WriteCommandLog((folder / "missing").string(), t, "x").empty());
    std::filesystem::remove_all(folder);
}

}  // namespace
