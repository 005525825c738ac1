// Start and stop: the port, the thread, several connections.
#include <dirent.h>
#include <gtest/gtest.h>

#include <set>

#include "tests/tools/unitsim/fixture.h"

namespace unitsim_test {
namespace {

// Starts, stops and restarts simulators inside the test process and checks them over loopback
// connections. Each test builds its own Simulator and calls start() itself, so it controls when
// the port opens and closes. threadCount() shows whether a stop ended the threads the simulator
// had started. Where the simulator reacts in its own time, the tests wait with a time limit before
// they check.
size_t threadCount() {
    size_t n = 0;
    DIR* d = ::opendir("/proc/self/task");
    if (!d) return 0;
    // The directory has one entry per thread of this process, plus "." and "..", which the dot
    // check leaves out.
    while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') ++n;
    ::closedir(d);
    return n;
}

TEST(unitsimLifecycle, StopLeavesNoThreadAndClosesThePort) {
    size_t before = threadCount();
    uint16_t port = 0;
    {
        unitsim::Simulator sim(testConfig());
        ASSERT_TRUE(sim.start());
        port = sim.port();
        RawClient c;
        ASSERT_TRUE(c.connect(port));
        // A connect can succeed while the connection is still queued in the kernel, so this wait
        // makes sure stop() has an open session to close.
        ASSERT_TRUE(sim.waitForOpenSessions(1, 2000ms));
        EXPECT_GT(threadCount(), before);
        sim.stop();
        EXPECT_FALSE(sim.running());
        EXPECT_EQ(threadCount(), before);
        EXPECT_TRUE(c.closedByPeer());
        EXPECT_EQ(sim.openSessions(), 0u);
        RawClient d;
        EXPECT_FALSE(d.connect(port));
        // A second stop, and calls on a stopped simulator, do nothing.
        sim.stop();
        EXPECT_EQ(sim.sendNotification(3), 0u);
    }
    EXPECT_EQ(threadCount(), before);
}

TEST(unitsimLifecycle, RestartKeepsThePortAndTheTables) {
    unitsim::Simulator sim(testConfig());
    ASSERT_TRUE(sim.start());
    uint16_t port = sim.port();
    sim.setTable(2, Bytes{1, 2, 3});
    sim.stop();
    ASSERT_TRUE(sim.start());
    EXPECT_EQ(sim.port(), port);
    EXPECT_EQ(sim.table(2), (Bytes{1, 2, 3}));
    RawClient c;
    EXPECT_TRUE(c.connect(port));
}

TEST(unitsimLifecycle, ConfiguredPortAndUnknownLayout) {
    unitsim::Simulator first(testConfig());
    ASSERT_TRUE(first.start());
    // The same port a second time cannot be bound.
    unitsim::Config cfg = testConfig();
    cfg.port = first.port();
    unitsim::Simulator second(cfg);
    EXPECT_FALSE(second.start());
    first.stop();
    EXPECT_TRUE(second.start());
    EXPECT_EQ(second.port(), cfg.port);

    unitsim::Config bad = testConfig();
    bad.layout = 12;
    unitsim::Simulator third(bad);
    // The constructor takes the unknown layout without complaint; the refusal comes from start().
    EXPECT_FALSE(third.start());
}

TEST(unitsimLifecycle, ConnectionsHaveTheirOwnState) {
    unitsim::Simulator sim(testConfig());
    ASSERT_TRUE(sim.start());
    RawClient a, b;
    ASSERT_TRUE(a.connect(sim.port()));
    ASSERT_TRUE(b.connect(sim.port()));
    // a logs in; b has not, so b's read is refused while a's succeeds.
    a.sendCommand(0x05, {24});
    ASSERT_EQ(a.receiveCommand()->word(0), 0x80000002u);
    a.sendData(connectRecord("logincd1", "secret"));
    ASSERT_EQ(a.receiveCommand()->word(0), 0x80000000u);
    b.sendCommand(0x03, {0});
    auto r = b.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->word(0), 0x80000001u);
    a.sendCommand(0x03, {0});
    r = a.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->word(0), 0x80000000u);
    EXPECT_EQ(sim.openSessions(), 2u);
    // The count is 2 because a notification also goes to b, which never logged in.
    EXPECT_EQ(sim.sendNotification(7), 2u);
    std::set<int> sessions;
    for (const auto& e : sim.transcript()) sessions.insert(e.session);
    EXPECT_EQ(sessions.size(), 2u);
    a.close();
    // The simulator notices a's close in its own time, hence a wait instead of a direct count.
    EXPECT_TRUE(sim.waitForOpenSessions(1, 2000ms));
}

}  // namespace
}  // namespace unitsim_test
