/*
 * Checks two fixed lookups of the shell against literal tables. One takes a command id to the page
 * and sub tab it opens, the other takes a connection state to its icon, text keys and file-drop
 * setting. Inputs outside either lookup must give an empty result, not a default entry.
 */
#include "console/shell/commands.h"

#include <gtest/gtest.h>

using namespace radurad;

namespace {

TEST(console_shellCommands, GoToTargets) {
    struct {
        uint32_t id;
        int32_t page, sub;
    } cases[] = {{32883, 0, 0}, {32962, 0, 3},  {32905, 1, 2}, {32891, 2, -1}, {32896, 3, 3},
                 {32901, 4, 3}, {32902, 5, -1}, {32947, 6, 1}, {32904, 7, -1}};
    for (const auto& c : cases) {
        const auto t = GoToCommandTarget(c.id);
        // Stops the test before an empty result is dereferenced below.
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
        // The command key can be had in two ways, which must agree: states 1 and 2 share one key,
        // state 0 has its own.
        EXPECT_STREQ(ConnectCommandTextKey(c.state), c.command);
    }
    // 3 and -1 lie just outside the known range 0 to 2.
    EXPECT_FALSE(ConnectionStateDisplayFor(3));
    EXPECT_FALSE(ConnectionStateDisplayFor(-1));
}

}  // namespace
