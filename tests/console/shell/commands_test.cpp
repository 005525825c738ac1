#include "console/shell/commands.h"

#include <gtest/gtest.h>

using namespace radurad;

namespace {

CommandContext Offline() {
    CommandContext c;
    c.hasView = true;
    c.connectionState = 1;
    return c;
}

CommandContext Online() {
    CommandContext c = Offline();
    c.connected = true;
    c.connectionState = 0;
    return c;
}

struct Case {
    uint32_t id;
    bool offline;      // no connection, state 1
    bool online;       // connected, state 0
    bool onlineTrace;  // connected with the real-time trace window open
};

class console_shellCommandEnableTable : public testing::TestWithParam<Case> {};

TEST_P(console_shellCommandEnableTable, FollowsConnectionAndTraceWindow) {
    const Case& c = GetParam();
    CommandContext trace = Online();
    trace.traceWindowOpen = true;
    EXPECT_EQ(IsCommandEnabled(c.id, Offline()), c.offline);
    EXPECT_EQ(IsCommandEnabled(c.id, Online()), c.online);
    EXPECT_EQ(IsCommandEnabled(c.id, trace), c.onlineTrace);
}

INSTANTIATE_TEST_SUITE_P(
    console_shellViewCommands, console_shellCommandEnableTable,
    testing::Values(Case{cmd::kConnect, true, true, true}, Case{cmd::kConnectLan, true, false, false},
                    Case{cmd::kConnectUsb, true, false, false}, Case{cmd::kConnectModem, true, false, false},
                    Case{cmd::kQuickSetup, false, true, false}, Case{cmd::kMakeBackup, false, true, false},
                    Case{cmd::kBackupHistory, true, true, true}, Case{cmd::kSystemTrace, false, true, true},
                    Case{cmd::kRealtimeTrace, false, true, false}, Case{cmd::kRebootSystem, false, true, false},
                    Case{cmd::kProgrammerCode, true, true, false}, Case{cmd::kPbxSelect, true, true, false},
                    Case{cmd::kSendDefaults, false, true, false}, Case{cmd::kTabClose, true, true, true},
                    Case{32883, true, true, true}, Case{32904, true, true, true}));

TEST(console_shellCommandEnable, ConnectionDroppedStillOffersTheConnectWizards) {
    CommandContext c = Offline();
    c.connectionState = 2;
    EXPECT_EQ(IsCommandEnabled(cmd::kConnectLan, c), true);
}

TEST(console_shellCommandEnable, BackAndForwardFollowTheHistory) {
    CommandContext c = Offline();
    EXPECT_EQ(IsCommandEnabled(cmd::kGoBack, c), false);
    EXPECT_EQ(IsCommandEnabled(cmd::kGoForward, c), false);
    c.canGoBack = true;
    EXPECT_EQ(IsCommandEnabled(cmd::kGoBack, c), true);
    EXPECT_EQ(IsCommandEnabled(cmd::kGoForward, c), false);
    c.canGoForward = true;
    EXPECT_EQ(IsCommandEnabled(cmd::kGoForward, c), true);
}

TEST(console_shellCommandEnable, WithoutADocumentWindowOnlyFrameAndApplicationCommandsRemain) {
    CommandContext c;
    c.connected = true;
    c.connectionState = 0;
    c.hasView = false;
    EXPECT_EQ(IsCommandEnabled(cmd::kMakeBackup, c), false);
    EXPECT_EQ(IsCommandEnabled(cmd::kConnect, c), false);
    EXPECT_EQ(IsCommandEnabled(cmd::kFileNew, c), true);
    EXPECT_EQ(IsCommandEnabled(cmd::kSetLanguage, c), true);
    EXPECT_EQ(IsCommandEnabled(cmd::kSelectionBar, c), true);
}

TEST(console_shellCommandEnable, EditCommandsAreLeftToThePage) {
    for (uint32_t id : {cmd::kEditCopy, cmd::kEditCut, cmd::kEditPaste, cmd::kEditUndo, cmd::kEditSelectAll})
        EXPECT_FALSE(IsCommandEnabled(id, Online()).has_value()) << id;
}

TEST(console_shellCommandEnable, GoToTargets) {
    struct {
        uint32_t id;
        int32_t page, sub;
    } cases[] = {{32883, 0, 0}, {32962, 0, 3},  {32905, 1, 2}, {32891, 2, -1}, {32896, 3, 3},
                 {32901, 4, 3}, {32902, 5, -1}, {32947, 6, 1}, {32904, 7, -1}};
    for (const auto& c : cases) {
        const auto t = GoToCommandTarget(c.id);
        ASSERT_TRUE(t) << c.id;
        EXPECT_EQ(t->page, c.page) << c.id;
        EXPECT_EQ(t->subTab, c.sub) << c.id;
    }
    EXPECT_FALSE(GoToCommandTarget(cmd::kConnect));
}

TEST(console_shellConnectionState, DisplayTable) {
    struct {
        int32_t state;
        int icon;
        const char *pane, *command;
        bool drops;
    } cases[] = {{0, 212, "IDMessageMainFrmCpp10", "IDMessageMainFrmCpp11", false},
                 {1, 213, "IDMessageMainFrmCpp12", "IDMessageMainFrmCpp06", true},
                 {2, 214, "IDMessageMainFrmCpp09", "IDMessageMainFrmCpp06", true}};
    for (const auto& c : cases) {
        const auto d = ConnectionStateDisplayFor(c.state);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->iconId, c.icon);
        EXPECT_STREQ(d->paneTextKey, c.pane);
        EXPECT_STREQ(d->commandTextKey, c.command);
        EXPECT_EQ(d->acceptDroppedFiles, c.drops);
        EXPECT_STREQ(ConnectCommandTextKey(c.state), c.command);
    }
    EXPECT_FALSE(ConnectionStateDisplayFor(3));
    EXPECT_FALSE(ConnectionStateDisplayFor(-1));
}

}  // namespace
