// The console's side of the status files: it follows its link, and answers
// the unattended backup program's request for the unit by asking the
// administrator only where it may, refusing without a question while a unit
// operation is under way.
#include "console/document/status_file_side.h"

#include "tests/support/private_home.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace radurad {
namespace {

using tressavel::ConsoleStatusBlock;
using tressavel::SchedulerStatusBlock;

class StatusFileSideTest : public ::testing::Test {
protected:
    void SetUp() override { folder = tressavel::DataFolder(test_support::UsePrivateHome() + "/data"); }

    CStatusFileSide::Host host() {
        CStatusFileSide::Host h;
        h.connected = [this] { return connected; };
        h.busy = [this] { return busy; };
        h.mayAsk = [this] { return mayAsk; };
        h.askHandOver = [this] {
            log.push_back("asked");
            if (workBeginsUnderQuestion) busy = true;
            return yes;
        };
        h.disconnect = [this] {
            log.push_back("disconnect");
            connected = !disconnectWorks;
        };
        return h;
    }

    // The program asks for the unit (its words 1 and 3).
    void programAsks() {
        tressavel::StatusFiles program(folder);
        program.Lock();
        program.ReadScheduler();
        program.Scheduler().words = {1, 1, 0, 1, 0};
        program.WriteScheduler();
        program.Unlock();
    }

    ConsoleStatusBlock consoleWords() { return tressavel::ConsoleStatusSide(folder).ConsoleState(); }
    SchedulerStatusBlock programWords() { return tressavel::ConsoleStatusSide(folder).ProgramState(); }

    tressavel::DataFolder folder{"/nonexistent"};
    bool connected = false, busy = false, mayAsk = true, yes = false, disconnectWorks = true;
    // An Apply begins while the question is on screen.
    bool workBeginsUnderQuestion = false;
    std::vector<std::string> log;
};

TEST_F(StatusFileSideTest, TheConsoleSaysItRunsAndFollowsItsLinkUntilItEnds) {
    {
        CStatusFileSide side(host(), folder);
        side.Start();
        EXPECT_EQ(consoleWords().words, (std::array<int32_t, 7>{1, 0, 0, 0, 0, 0, 0}));
        connected = true;
        side.Poll();
        EXPECT_EQ(consoleWords().words[ConsoleStatusBlock::kConnected], 1);
        connected = false;  // the link lost
        side.Poll();
        EXPECT_EQ(consoleWords().words[ConsoleStatusBlock::kConnected], 0);
        connected = true;
        side.Poll();
    }
    // Its end, also while connected.
    EXPECT_EQ(consoleWords().words, (std::array<int32_t, 7>{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(log.empty()) << "nobody asked for the unit";
}

TEST_F(StatusFileSideTest, ARequestIsAnsweredOnceByTheAdministratorOrRefusedWhileTheUnitIsBusy) {
    struct Case {
        const char* name;
        bool busy, yes, disconnectWorks;
        int32_t answer;
        std::vector<std::string> log;
        int32_t connectedAfter;
    };
    const Case cases[] = {
        {"Yes hands the unit over", false, true, true, tressavel::kConsoleHandsOver, {"asked", "disconnect"}, 0},
        {"No refuses", false, false, true, tressavel::kConsoleRefuses, {"asked"}, 1},
        {"a unit operation under way refuses without asking", true, true, true, tressavel::kConsoleRefuses, {}, 1},
        {"a console that cannot let go refuses", false, true, false, tressavel::kConsoleRefuses,
         {"asked", "disconnect"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connected = true;
        busy = c.busy;
        yes = c.yes;
        disconnectWorks = c.disconnectWorks;
        mayAsk = true;
        log.clear();
        CStatusFileSide side(host(), folder);
        side.Start();
        side.Poll();
        programAsks();
        side.Poll();
        EXPECT_EQ(log, c.log);
        const ConsoleStatusBlock after = consoleWords();
        EXPECT_EQ(after.words[ConsoleStatusBlock::kAnswer], c.answer);
        EXPECT_EQ(after.words[ConsoleStatusBlock::kConnected], c.connectedAfter);
        // The request is taken: the next pass asks nothing.
        EXPECT_EQ(programWords().words, (std::array<int32_t, 5>{1, 0, 0, 0, 0}));
        side.Poll();
        EXPECT_EQ(log, c.log);
    }
}

TEST_F(StatusFileSideTest, TheQuestionWaitsUntilTheConsoleMayAskIt) {
    connected = true;
    yes = true;
    CStatusFileSide side(host(), folder);
    side.Start();
    programAsks();
    // A modal window is open (or a nested loop runs): nothing is asked or answered.
    mayAsk = false;
    side.Poll();
    side.Poll();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(consoleWords().words[ConsoleStatusBlock::kAnswer], 0);
    EXPECT_EQ(programWords().words[SchedulerStatusBlock::kRequest1], 1);
    // Back in the main loop with nothing in front: asked now.
    mayAsk = true;
    side.Poll();
    EXPECT_EQ(log, (std::vector<std::string>{"asked", "disconnect"}));
    EXPECT_EQ(consoleWords().words[ConsoleStatusBlock::kAnswer], tressavel::kConsoleHandsOver);
}

// An Apply that began while the question stood (a command queued before it)
// is not cut: Yes hands the unit over once the work has ended, or at once
// when the link went meanwhile.
TEST_F(StatusFileSideTest, YesWhileTheConsoleWorksHandsTheUnitOverOnceTheWorkHasEnded) {
    for (const bool linkLost : {false, true}) {
        SCOPED_TRACE(linkLost ? "the link lost during the work" : "the work ends");
        connected = true;
        yes = true;
        mayAsk = true;
        busy = false;
        workBeginsUnderQuestion = true;
        log.clear();
        CStatusFileSide side(host(), folder);
        side.Start();
        programAsks();
        side.Poll();
        EXPECT_EQ(log, (std::vector<std::string>{"asked"}));
        EXPECT_TRUE(side.HandOverPending());
        // The program still waits; the work goes on.
        side.Poll();
        EXPECT_EQ(consoleWords().words[ConsoleStatusBlock::kAnswer], 0);
        EXPECT_EQ(log, (std::vector<std::string>{"asked"}));
        if (linkLost) connected = false;
        busy = false;
        side.Poll();
        EXPECT_FALSE(side.HandOverPending());
        EXPECT_EQ(log, linkLost ? (std::vector<std::string>{"asked"})
                                : (std::vector<std::string>{"asked", "disconnect"}));
        EXPECT_EQ(consoleWords().words[ConsoleStatusBlock::kAnswer], tressavel::kConsoleHandsOver);
        EXPECT_EQ(consoleWords().words[ConsoleStatusBlock::kConnected], 0);
        side.Poll();
        EXPECT_EQ(log.size(), linkLost ? 1u : 2u) << "answered once";
    }
}

TEST_F(StatusFileSideTest, NoRequestIsSeenWhileTheConsoleDoesNotHoldTheUnit) {
    CStatusFileSide side(host(), folder);
    side.Start();
    programAsks();
    side.Poll();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(consoleWords().words[ConsoleStatusBlock::kAnswer], 0);
}

}  // namespace
}  // namespace radurad
