// The line status dialog without widgets: one request at a time, commands
// queued while busy, status codes taken from a read, and no port left off
// line when the dialog ends.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/editors/ports/line_status.h"

namespace {

using ports::CLineStatusLogic;

// The document's side: a read stays outstanding until the test completes
// it; switching lines completes at once, as the document does.
struct FakeDocument {
    bool connected = true;
    int reads = 0;
    radurad::LineStatusRequest* outstanding = nullptr;
    std::vector<std::vector<uint32_t>> onlineCalls, offlineCalls;
    std::array<bool, 24> offline{};
    CLineStatusLogic* logic = nullptr;

    CLineStatusLogic::Operations Ops() {
        CLineStatusLogic::Operations ops;
        ops.connected = [this] { return connected; };
        ops.requestStatus = [this](radurad::LineStatusRequest* r) {
            ++reads;
            outstanding = r;
            return true;
        };
        ops.setOnline = [this](radurad::LinesOnlineRequest& r) {
            onlineCalls.emplace_back(std::begin(r.selection), std::end(r.selection));
            for (int p = 0; p < 24; ++p)
                if (r.selection[p]) {
                    r.result[p] = 1;
                    offline[p] = false;
                }
            logic->OnLinesOnline();
        };
        ops.setOffline = [this](radurad::LinesOfflineRequest& r) {
            offlineCalls.emplace_back(std::begin(r.marks), std::end(r.marks));
            for (int p = 0; p < 24; ++p)
                if (r.marks[p]) {
                    r.results[p] = 1;
                    offline[p] = true;
                }
            logic->OnLinesOffline();
        };
        return ops;
    }
    // Completes the outstanding read with one status for every port.
    void CompleteRead(uint8_t code, long result = 0) {
        ASSERT_NE(outstanding, nullptr);
        for (uint8_t p = 0; p < 24; ++p) outstanding->status[p] = {p, code};
        outstanding = nullptr;
        logic->OnStatusRead(result);
    }
};

class LineStatus : public ::testing::Test {
protected:
    LineStatus() : logic(doc.Ops(), nullptr) {
        doc.logic = &logic;
        std::vector<std::string> names;
        for (int p = 1; p <= 24; ++p) names.push_back("Port " + std::to_string(p));
        logic.SetPorts(names);
    }
    static int Count(const std::vector<uint32_t>& flags) {
        int n = 0;
        for (uint32_t f : flags) n += f ? 1 : 0;
        return n;
    }
    FakeDocument doc;
    CLineStatusLogic logic;
};

TEST_F(LineStatus, ReadsAreOneAtATimeAndFillTheStatuses) {
    logic.Start();
    EXPECT_EQ(logic.GetState(), CLineStatusLogic::kRefreshing);
    logic.OnTimer();  // busy: no second read
    EXPECT_EQ(doc.reads, 1);
    doc.CompleteRead(3);
    EXPECT_EQ(logic.GetState(), CLineStatusLogic::kIdle);
    for (int p = 0; p < 24; ++p) EXPECT_EQ(logic.Status(p), 3);
    // A failed read and codes above 10 keep the statuses.
    logic.OnTimer();
    doc.CompleteRead(0, 5);
    EXPECT_EQ(logic.Status(0), 3);
    logic.OnTimer();
    doc.CompleteRead(11);
    EXPECT_EQ(logic.Status(0), 3);
    // Without a link nothing is read.
    doc.connected = false;
    logic.OnTimer();
    EXPECT_EQ(doc.reads, 3);
    EXPECT_EQ(logic.GetState(), CLineStatusLogic::kIdle);
}

TEST_F(LineStatus, CommandsWhileBusyAreQueuedOnceAndRunAfterTheRead) {
    logic.Start();
    logic.CloseLines(true, -1);
    logic.CloseLines(true, -1);  // a second close is not queued again
    logic.OpenLines(false, 4);
    logic.OpenLines(false, 4);
    EXPECT_TRUE(doc.offlineCalls.empty());
    doc.CompleteRead(0);
    ASSERT_EQ(doc.offlineCalls.size(), 1u);
    EXPECT_EQ(Count(doc.offlineCalls[0]), 24);
    ASSERT_EQ(doc.onlineCalls.size(), 1u);
    EXPECT_EQ(Count(doc.onlineCalls[0]), 1);
    EXPECT_EQ(doc.onlineCalls[0][4], 1u);
    EXPECT_EQ(logic.Status(4), 0);
    EXPECT_EQ(logic.Status(5), 6);
    EXPECT_EQ(logic.GetState(), CLineStatusLogic::kIdle);
}

TEST_F(LineStatus, LockedPortsAreLeftOutOfTheSelectedPortsCommands) {
    logic.Start();
    for (int code : {5, 9, 10}) {
        logic.OnTimer();
        if (doc.outstanding) doc.CompleteRead(static_cast<uint8_t>(code));
        EXPECT_FALSE(logic.CanClose(false, 2)) << code;
        EXPECT_FALSE(logic.CanOpen(false, 2)) << code;
        EXPECT_TRUE(logic.CanClose(true, -1)) << code;
        logic.CloseLines(false, 2);
        EXPECT_TRUE(doc.offlineCalls.empty()) << code;
    }
}

TEST_F(LineStatus, PortsTakenOutOfServiceStayOutWhenTheDialogEnds) {
    logic.Start();
    doc.CompleteRead(0);
    logic.CloseLines(false, 6);
    logic.CloseLines(false, 9);
    EXPECT_TRUE(doc.offline[6] && doc.offline[9]);
    EXPECT_EQ(logic.PortsLeftOffline(), (std::vector<int>{6, 9}));
    // Ending while a read is outstanding waits for it, then ends without
    // sending anything.
    logic.OnTimer();
    EXPECT_FALSE(logic.RequestEnd());
    EXPECT_FALSE(logic.ShouldEnd());
    doc.CompleteRead(6);
    EXPECT_TRUE(logic.ShouldEnd());
    EXPECT_TRUE(doc.offline[6] && doc.offline[9]);
    EXPECT_TRUE(doc.onlineCalls.empty());
}

TEST_F(LineStatus, AnIdleDialogEndsAtOnceAndLeavesItsPortsAsTheyAre) {
    logic.Start();
    doc.CompleteRead(0);
    logic.CloseLines(false, 1);
    EXPECT_TRUE(logic.RequestEnd());
    EXPECT_TRUE(doc.offline[1]);
    EXPECT_TRUE(doc.onlineCalls.empty());
}

}  // namespace
