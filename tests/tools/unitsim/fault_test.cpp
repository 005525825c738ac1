// Fault switches: refused or stalled connections, silence, wrong replies,
// broken transfers and the way the unit's bytes are cut into writes.
#include <gtest/gtest.h>

#include "tests/tools/unitsim/fixture.h"

namespace unitsim_test {
namespace {

using unitsim::ConnectMode;
using unitsim::Faults;
using unitsim::ReplyFault;

class unitsimFaults : public SimTest {
protected:
    // Starts from the switches now in force and changes only what the caller names, so faults set
    // earlier in a test stay on until they are reset.
    void setFaults(const std::function<void(Faults&)>& change) {
        Faults f = sim.faults();
        change(f);
        sim.setFaults(f);
    }
};

TEST_F(unitsimFaults, RefusedConnectionAndBack) {
    // Kept from before the fault, both to have a target while connections are refused and to check
    // that the same port comes back afterwards.
    uint16_t port = sim.port();
    setFaults([](Faults& f) { f.connect = ConnectMode::Refuse; });
    RawClient c;
    EXPECT_FALSE(c.connect(port));
    EXPECT_EQ(c.lastError(), ECONNREFUSED);

    setFaults([](Faults& f) { f.connect = ConnectMode::Accept; });
    EXPECT_EQ(sim.port(), port);
    RawClient d;
    ASSERT_TRUE(d.connect(port));
    // A successful connect alone could come from the system's backlog; an answer shows that the
    // unit really serves the link again.
    ASSERT_TRUE(d.sendCommand(0x37, {1}));
    EXPECT_TRUE(d.receiveCommand());
}

TEST_F(unitsimFaults, AcceptedAndClosedAtOnce) {
    setFaults([](Faults& f) { f.connect = ConnectMode::AcceptAndClose; });
    RawClient c;
    // The connect itself succeeds here, and the closing shows only afterwards. That is the
    // difference from a refused connection.
    ASSERT_TRUE(c.connect(sim.port()));
    EXPECT_TRUE(c.closedByPeer());
    EXPECT_EQ(sim.openSessions(), 0u);
}

TEST_F(unitsimFaults, NeverAcceptedConnectionStalls) {
    setFaults([](Faults& f) { f.connect = ConnectMode::NeverAccept; });
    RawClient c;
    // Limited to 300 ms, since without an end to the wait a stalled connect would hold up the
    // test.
    EXPECT_FALSE(c.connect(sim.port(), 300ms));
    EXPECT_EQ(sim.acceptedSessions(), 0u);

    setFaults([](Faults& f) { f.connect = ConnectMode::Accept; });
    RawClient d;
    ASSERT_TRUE(d.connect(sim.port()));
    ASSERT_TRUE(d.sendCommand(0x37, {1}));
    EXPECT_TRUE(d.receiveCommand());
}

TEST_F(unitsimFaults, FaultsSetBeforeStartApply) {
    // A second simulator, because the switch has to be set before start() and the fixture's own
    // one is used by the other tests already running.
    unitsim::Simulator unit(testConfig());
    Faults f;
    f.connect = ConnectMode::Refuse;
    unit.setFaults(f);
    ASSERT_TRUE(unit.start());
    RawClient c;
    EXPECT_FALSE(c.connect(unit.port()));
}

TEST_F(unitsimFaults, SilentUnitRecordsButNeverAnswers) {
    RawClient c;
    // Connects before the unit goes silent, so the silence affects the answers and not the
    // connection.
    ASSERT_TRUE(c.connect(sim.port()));
    setFaults([](Faults& f) { f.silent = true; });
    ASSERT_TRUE(c.sendCommand(0x37, {1}));
    // Shows that the command did arrive, so the missing answer below is the unit's silence and not
    // a lost packet.
    EXPECT_TRUE(sim.waitForCommand(0x37, 1000ms));
    EXPECT_FALSE(c.receive(200ms));
    // Keep-alive has its own switch.
    ASSERT_TRUE(c.sendNotification(0));
    auto r = c.receive();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, 2);
}

TEST_F(unitsimFaults, ReplyFaults) {
    struct Case {
        const char* name;
        ReplyFault fault;
        // A packet is two bytes of type, two bytes of length with the low byte first, then the
        // payload. Length bytes 4, 0x80 make 0x8004, which is -32764 as a signed 16-bit number.
        Bytes expect;  // the bytes on the wire in place of {0, 0, 4, 0, RETURN_OK}
    } cases[] = {
        {"wrong code", {ReplyFault::Kind::WrongCode, 0x80000002}, {0, 0, 4, 0, 0x02, 0, 0, 0x80}},
        {"data packet", {ReplyFault::Kind::DataPacket, 0}, {1, 0, 4, 0, 0, 0, 0, 0x80}},
        {"data packet first",
         {ReplyFault::Kind::DataPacketFirst, 0},
         {1, 0, 4, 0, 0, 0, 0, 0x80, 0, 0, 4, 0, 0, 0, 0, 0x80}},
        {"negative length", {ReplyFault::Kind::NegativeLength, 0}, {0, 0, 4, 0x80, 0, 0, 0, 0x80}},
        {"short length", {ReplyFault::Kind::ShortLength, 0}, {0, 0, 2, 0, 0, 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The fault is tied to command 0x37, so the command sent afterwards on the same link is
        // answered normally.
        setFaults([&](Faults& f) { f.replies = {{0x37, k.fault}}; });
        RawClient c;
        ASSERT_TRUE(c.connect(sim.port()));
        ASSERT_TRUE(c.sendCommand(0x37, {1}));
        // Compares raw bytes, because several of these replies are broken on purpose and a packet
        // reader could not take them apart. Reading exactly the expected count leaves the stream
        // at the start of the next answer.
        EXPECT_EQ(c.receiveBytes(k.expect.size()), k.expect);
        // Other commands are answered as usual.
        ASSERT_TRUE(c.sendCommand(0x3A, {1, 3, 0xFFFFFFFF}));
        auto r = c.receiveCommand();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->word(0), 0x8000002Eu);
    }
}

TEST_F(unitsimFaults, ReplyFaultHitsOnlyTheFirstReplyOfAnExchange) {
    RawClient c;
    connectAndLogin(c);
    sim.setTable(2, Bytes(600, 9));
    setFaults([](Faults& f) { f.replies = {{0x03, {ReplyFault::Kind::WrongCode, 0x80000002}}}; });
    c.sendCommand(0x03, {2});
    auto r = c.receiveCommand();
    ASSERT_TRUE(r);
    // Only the code is swapped; the size that follows still belongs to the table.
    EXPECT_EQ(r->word(0), 0x80000002u);
    EXPECT_EQ(r->word(1), 600u);  // the payload is the real one
    c.sendCommand(0x02);
    r = c.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, 1);
    // A full packet of the 600 bytes, with 92 left. The second answer of the exchange is an
    // ordinary data packet again.
    EXPECT_EQ(r->payload.size(), 508u);
}

class unitsimTransferFaults : public unitsimFaults {
protected:
    void SetUp() override {
        unitsimFaults::SetUp();
        connectAndLogin(c);
        // 1200 bytes travel as 508 + 508 + 184, three packets, so a fault at packet 2 strikes in
        // the middle of a transfer.
        sim.setTable(2, Bytes(1200, 4));
    }
    RawClient c;
};

TEST_F(unitsimTransferFaults, NgAtWritePacketK) {
    setFaults([](Faults& f) {
        // Packets count from 1: the first is acknowledged and the second gets the refusal with
        // error word 2.
        f.ngAtDataPacket = 2;
        f.ngError = 2;
    });
    c.sendCommand(0x04, {3, 0xFFFFFFFF, 1200});
    ASSERT_EQ(c.receiveCommand()->word(0), 0x80000002u);
    c.sendData(Bytes(508, 1));
    ASSERT_EQ(c.receiveCommand()->word(0), 0x80000000u);
    c.sendData(Bytes(508, 1));
    auto r = c.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->word(0), 0x80000001u);
    EXPECT_EQ(r->word(1), 2u);
    // The block is stored only when it is complete, so a broken write leaves no partial table.
    EXPECT_FALSE(sim.table(3));
}

TEST_F(unitsimTransferFaults, NgAtReadPacketK) {
    setFaults([](Faults& f) { f.ngAtDataPacket = 2; });
    c.sendCommand(0x03, {2});
    ASSERT_EQ(c.receiveCommand()->word(1), 1200u);
    c.sendCommand(0x02);
    ASSERT_EQ(c.receiveCommand()->type, 1);
    // Acknowledges the first packet, which is the moment the second one is due and the fault takes
    // effect.
    c.sendCommand(0x00);
    auto r = c.receiveCommand();
    ASSERT_TRUE(r);
    // The refusal comes as a command packet, type 0, in the place where a data packet, type 1, was
    // expected.
    EXPECT_EQ(r->type, 0);
    EXPECT_EQ(r->word(0), 0x80000001u);
}

TEST_F(unitsimTransferFaults, DropMidTransfer) {
    setFaults([](Faults& f) { f.dropAtDataPacket = 2; });
    // Read: the first packet comes, the link breaks where the second is due.
    c.sendCommand(0x03, {2});
    ASSERT_EQ(c.receiveCommand()->word(1), 1200u);
    c.sendCommand(0x02);
    ASSERT_EQ(c.receiveCommand()->type, 1);
    c.sendCommand(0x00);
    EXPECT_TRUE(c.closedByPeer());
    EXPECT_TRUE(sim.waitForOpenSessions(0, 2000ms));

    // Write: the link breaks on the second packet, without an acknowledgement.
    RawClient w;
    // The first link is gone, so the write needs a new one. The fault is still set and counts the
    // packets of this transfer from the start.
    connectAndLogin(w);
    w.sendCommand(0x04, {3, 0xFFFFFFFF, 1200});
    ASSERT_EQ(w.receiveCommand()->word(0), 0x80000002u);
    w.sendData(Bytes(508, 1));
    ASSERT_EQ(w.receiveCommand()->word(0), 0x80000000u);
    w.sendData(Bytes(508, 1));
    EXPECT_TRUE(w.closedByPeer());
    EXPECT_FALSE(sim.table(3));
}

TEST_F(unitsimTransferFaults, StallMidTransfer) {
    setFaults([](Faults& f) { f.stallAtDataPacket = 2; });
    c.sendCommand(0x04, {3, 0xFFFFFFFF, 1200});
    ASSERT_EQ(c.receiveCommand()->word(0), 0x80000002u);
    c.sendData(Bytes(508, 1));
    ASSERT_EQ(c.receiveCommand()->word(0), 0x80000000u);
    c.sendData(Bytes(508, 1));
    // Neither an acknowledgement nor a refusal comes, and unlike a dropped link the connection
    // stays open.
    EXPECT_FALSE(c.receive(200ms));
    // The link stays up and keeps answering keep-alives.
    c.sendNotification(0);
    auto r = c.receive();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, 2);
}

// A slow unit: the write of one record is stored and acknowledged late, and
// a command that comes meanwhile is served at once; other records are not slow.
TEST_F(unitsimTransferFaults, SlowWriteAnswersLateAndServesMeanwhile) {
    // The delay belongs to one pair of table and key, here table 3 and key 7.
    setFaults([](Faults& f) { f.slowWrites[{3, 7}] = 600ms; });
    c.sendCommand(0x04, {3, 7, 4});
    ASSERT_EQ(c.receiveCommand()->word(0), 0x80000002u);
    c.sendData(Bytes(4, 1));
    EXPECT_FALSE(c.receive(200ms)) << "the slow write was answered at once";
    // The record must not be visible before it is acknowledged; storing is delayed along with the
    // answer.
    EXPECT_FALSE(sim.table(3, 7));
    // Meanwhile another record is written at the usual pace.
    c.sendCommand(0x04, {3, 8, 4});
    ASSERT_EQ(c.receiveCommand()->word(0), 0x80000002u);
    c.sendData(Bytes(4, 2));
    // Must be the answer for key 8. The slow one is due 600 ms after its data, and about 200 ms of
    // that have passed, so this exchange has to finish in the rest.
    auto r = c.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->word(0), 0x80000000u);
    EXPECT_EQ(sim.table(3, 8), Bytes(4, 2));
    // Then the slow one's acknowledgement, with its record stored.
    r = c.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->word(0), 0x80000000u);
    EXPECT_EQ(sim.table(3, 7), Bytes(4, 1));
}

TEST_F(unitsimTransferFaults, ConnectRecordIsNotATableTransfer) {
    // Set after SetUp has logged in the first client, so only the new login below runs with the
    // faults on. They would hit its connect record at packet 1 if it counted as table data.
    setFaults([](Faults& f) {
        f.ngAtDataPacket = 1;
        f.dropAtDataPacket = 1;
    });
    RawClient d;
    connectAndLogin(d);
}

TEST_F(unitsimFaults, SplitWritesArriveInPieces) {
    RawClient c;
    connectAndLogin(c);
    setFaults([](Faults& f) {
        f.splitWrites = true;
        f.splitGap = std::chrono::microseconds(20000);
    });
    // Forgets the reads of the login, so that only the pieces of the next reply are counted.
    c.clearReadSizes();
    ASSERT_TRUE(c.sendCommand(0x36));
    auto r = c.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->word(0), 0x8000002Bu);
    EXPECT_EQ(r->payload.size(), 12u);
    // Nine pieces (1, 2, 3, 1, 2, 3, 1, 2, 1) 20 ms apart; a busy machine may
    // still hand two of them to one read.
    size_t total = 0;
    for (size_t n : c.readSizes()) total += n;
    // All pieces together are one packet: 4 bytes of header and 12 of payload.
    EXPECT_EQ(total, 16u);
    EXPECT_GE(c.readSizes().size(), 5u);
}

TEST_F(unitsimFaults, MergedWritesCarrySeveralPackets) {
    RawClient c;
    ASSERT_TRUE(c.connect(sim.port()));
    setFaults([](Faults& f) { f.mergeWrites = true; });
    // A keep-alive and a product check in one write: both answers in one write.
    Bytes both = packet(2, Bytes{0, 0, 0, 0});
    Bytes pc = command(0x37, {1});
    both.insert(both.end(), pc.begin(), pc.end());
    c.clearReadSizes();
    // Sent in one call, since two separate sends could reach the unit apart and be answered apart.
    ASSERT_TRUE(c.send(both));
    auto a = c.receive();
    auto b = c.receive();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->type, 2);
    EXPECT_EQ(b->word(0), 0x80000000u);
    ASSERT_FALSE(c.readSizes().empty());
    // Each answer is 4 bytes of header and 4 of payload, so a first read of 16 bytes holds both.
    EXPECT_EQ(c.readSizes().front(), 16u);
}

TEST_F(unitsimFaults, RawBytesAndDroppedLinks) {
    RawClient c;
    ASSERT_TRUE(c.connect(sim.port()));
    // A client can be connected before the unit has taken up the session, and raw bytes sent then
    // would reach nobody.
    ASSERT_TRUE(sim.waitForOpenSessions(1, 2000ms));
    Bytes garbage = {0xDE, 0xAD, 0xBE, 0xEF, 0x00};
    // Returns the number of sessions that were sent the bytes, which go out as they are, without a
    // packet header.
    EXPECT_EQ(sim.sendRaw(garbage), 1u);
    EXPECT_EQ(c.receiveBytes(5), garbage);
    EXPECT_EQ(sim.dropConnections(), 1u);
    EXPECT_TRUE(c.closedByPeer());
    EXPECT_TRUE(sim.waitForOpenSessions(0, 2000ms));
}

TEST_F(unitsimFaults, MalformedHeaderFromThePcClosesTheLink) {
    RawClient c;
    ASSERT_TRUE(c.connect(sim.port()));
    // The length bytes 0x00, 0x90 make 0x9000, read as a signed 16-bit number -28672. Such a
    // length gives no point where the next packet could begin.
    ASSERT_TRUE(c.send(Bytes{0, 0, 0x00, 0x90, 1, 2, 3, 4}));
    EXPECT_TRUE(c.closedByPeer());
    auto e = sim.waitForPacket([](const auto& e) { return e.malformed; }, 1000ms);
    ASSERT_TRUE(e);
    EXPECT_LT(e->lengthField, 0);
}

}  // namespace
}  // namespace unitsim_test
