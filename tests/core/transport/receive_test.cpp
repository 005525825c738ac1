// Receiving, the queues and keep-alive against the unit simulator.
#include "tests/core/transport/fixture.h"

#include <atomic>
#include <future>

namespace transport_test {
namespace {

Bytes packetBytes(uint16_t type, const Bytes& payload) {
    return unitsim::encodePacket(type, payload);
}

Bytes word(uint32_t v) {
    Bytes b;
    unitsim::putU32(b, v);
    return b;
}

class transportReceive : public TransportTest {
protected:
    // Peeks (flag 1) until the last packet the unit sent is queued; the
    // queue's cursor is then past the end, so the next peek starts at the head.
    bool settle(short lastType) {
        const auto end = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < end) {
            CDataPacket* packet = nullptr;
            if (engine->Receive(&packet, 100, 1) != 0) continue;
            const bool last = packet->GetPacketType() == lastType;
            packet->Release();
            if (last) return true;
        }
        return false;
    }
};

TEST_F(transportReceive, UnitNotificationsReachClientWithoutTheirData) {
    connect();
    notifications();
    Bytes data(12, 0x5A);
    ASSERT_EQ(sim.sendNotification(5, data), 1u);
    ASSERT_TRUE(waitForNotification(OSTRELL_UNIT_NOTIFICATION, 30000ms));
    CVMNotification* n = nullptr;
    ASSERT_EQ(engine->ReceiveNotification(&n, 500), 0);
    EXPECT_EQ(n->GetCode(), 5u);
    EXPECT_EQ(n->GetDataLength(), 0u);
    engine->RemoveNotificationFromQueue(n);
    n->Release();

    // A keep-alive answer and a notification in one chunk: one notification.
    Bytes chunk = packetBytes(unitsim::kNotification, word(0x80000000));
    Bytes second = packetBytes(unitsim::kNotification, word(7));
    chunk.insert(chunk.end(), second.begin(), second.end());
    ASSERT_EQ(sim.sendRaw(chunk), 1u);
    ASSERT_EQ(engine->ReceiveNotification(&n, 1000), 0);
    EXPECT_EQ(n->GetCode(), 7u);
    engine->RemoveNotificationFromQueue(n);
    n->Release();
    EXPECT_EQ(engine->ReceiveNotification(&n, 50), 8);
}

// Trace data to its queue, commands and data to the receive queue; a type
// the unit never sends (9, or 3, the PC's own) is dropped, so it cannot be
// taken for an answer.
TEST_F(transportReceive, PacketsSortedByType) {
    connect();
    Bytes chunk = packetBytes(unitsim::kTraceData, {'a', 'b'});
    for (uint16_t stray : {9, 3}) {
        Bytes other = packetBytes(stray, {1, 2, 3, 4});
        chunk.insert(chunk.end(), other.begin(), other.end());
    }
    Bytes data = packetBytes(unitsim::kData, {7});
    chunk.insert(chunk.end(), data.begin(), data.end());
    ASSERT_EQ(sim.sendRaw(chunk), 1u);

    CDataPacket* packet = nullptr;
    ASSERT_EQ(engine->ReceiveTraceData(&packet, 1000, 1), 0);
    EXPECT_EQ(packet->GetPacketType(), VM_PACKET_TRACE_DATA);
    EXPECT_EQ(packet->GetPayloadSize(), 2);
    engine->RemoveTracePaketFromQueue(packet);
    packet->Release();

    ASSERT_EQ(engine->Receive(&packet, 1000, 1), 0);
    EXPECT_EQ(packet->GetPacketType(), VM_PACKET_DATA);
    engine->RemovePaketFromQueue(packet);
    packet->Release();
    EXPECT_EQ(engine->Receive(&packet, 50, 1), 8);
    EXPECT_EQ(engine->GetDropCounts().stray, 2u);
}

TEST_F(transportReceive, DataWhereCommandExpectedStaysQueued) {
    connect();
    Bytes chunk = packetBytes(unitsim::kData, {1, 2, 3});
    Bytes ok = packetBytes(unitsim::kCommand, word(0x80000000));
    chunk.insert(chunk.end(), ok.begin(), ok.end());

    // ReceiveCommand: 15 for the data packet, then the command behind it.
    ASSERT_EQ(sim.sendRaw(chunk), 1u);
    ASSERT_TRUE(settle(VM_PACKET_COMMAND));
    CVMCmd* command = nullptr;
    EXPECT_EQ(engine->ReceiveCommand(&command, 500, 0), 15);
    ASSERT_EQ(engine->ReceiveCommand(&command, 500, 0), 0);
    EXPECT_NE(dynamic_cast<CVMCmdReturnOK*>(command), nullptr);
    command->Release();
    engine->EmptyReceiveQueue();

    // WaitAnyCommand throws the data packet away and leaves the command first in line.
    ASSERT_EQ(sim.sendRaw(chunk), 1u);
    ASSERT_TRUE(settle(VM_PACKET_COMMAND));
    EXPECT_EQ(engine->WaitAnyCommand(500), 0);
    ASSERT_EQ(engine->ReceiveCommand(&command, 500, 0), 0);
    EXPECT_NE(dynamic_cast<CVMCmdReturnOK*>(command), nullptr);
    command->Release();
    CDataPacket* packet = nullptr;
    EXPECT_EQ(engine->Receive(&packet, 50, 1), 8);
}

TEST_F(transportReceive, PeekedPacketsComeInOrderAndWrapAround) {
    connect();
    Bytes chunk = packetBytes(unitsim::kData, {1});
    Bytes second = packetBytes(unitsim::kCommand, {2, 0, 0, 0x80});
    chunk.insert(chunk.end(), second.begin(), second.end());
    ASSERT_EQ(sim.sendRaw(chunk), 1u);
    ASSERT_TRUE(settle(VM_PACKET_COMMAND));
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        CDataPacket* packet = nullptr;
        ASSERT_EQ(engine->Receive(&packet, 500, 1), 0);
        seen.push_back(packet->GetPayload()[0]);
        packet->Release();
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1}));
}

TEST_F(transportReceive, ReceiveWithCancelEndsOnCancelNotOnEarlierSignal) {
    connect();
    VMEvent cancel(true, false);
    CVMCmd* command = nullptr;
    cancel.SetEvent();  // set before the call: reset, so the wait runs its time
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(engine->ReceiveCommandWithCancel(&command, cancel, 150), 8);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);

    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        cancel.SetEvent();
    });
    start = std::chrono::steady_clock::now();
    // Ended by the cancel, well before the time-out of a minute.
    EXPECT_EQ(engine->ReceiveCommandWithCancel(&command, cancel, 60000), 22);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    canceller.join();

    CDataPacket* packet = nullptr;
    std::thread canceller2([&] {
        std::this_thread::sleep_for(100ms);
        cancel.SetEvent();
    });
    EXPECT_EQ(engine->ReceiveWithCancel(&packet, cancel, 5000), 22);
    canceller2.join();
}

TEST_F(transportReceive, WaitEndsWhenLinkDrops) {
    connect();
    notifications();
    auto waiting = std::async(std::launch::async, [&] {
        CDataPacket* packet = nullptr;
        return engine->Receive(&packet, 60000, 0);
    });
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(sim.dropConnections(), 1u);
    // Ended by the drop, well before the time-out of a minute.
    ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
    const long rc = waiting.get();
    EXPECT_TRUE(rc == 12 || rc == 3) << rc;
    EXPECT_TRUE(waitForNotification(OSTRELL_LINK_LOST, 30000ms));
    EXPECT_FALSE(engine->IsConnected());
}

// Bytes the layer delivered but that make no whole packet yet are thrown
// away with the queue; the packets after them still start where they should.
TEST_F(transportReceive, EmptyingDropsThePartPacketAndFramesTheRest) {
    setSetting("EnableKeepAlive", 0);  // nothing but the bytes below comes in
    connect();
    const Bytes stale = packetBytes(unitsim::kData, Bytes(300, 0xEE));
    const Bytes next = packetBytes(unitsim::kCommand, word(0x80000000));
    engine->OnDataReceived(stale.data(), 100);
    engine->EmptyReceiveQueue();
    Bytes rest(stale.begin() + 100, stale.end());
    rest.insert(rest.end(), next.begin(), next.end());
    engine->OnDataReceived(rest.data(), static_cast<unsigned int>(rest.size()));

    CVMCmd* command = nullptr;
    ASSERT_EQ(engine->ReceiveCommand(&command, 500, 0), 0);
    EXPECT_NE(dynamic_cast<CVMCmdReturnOK*>(command), nullptr);
    command->Release();
    CDataPacket* packet = nullptr;
    EXPECT_EQ(engine->Receive(&packet, 50, 1), 8);
}

// A waiter reads the link itself; a second waiter, on another queue, still
// gets its packets, whichever of them reads.
TEST_F(transportReceive, WaitersOnBothQueuesGetTheirPackets) {
    connect();
    for (int round = 0; round < 4; ++round) {
        auto command = std::async(std::launch::async, [&] {
            CDataPacket* packet = nullptr;
            const long rc = engine->Receive(&packet, 3000, 1);
            short type = -1;
            if (rc == 0) {
                type = packet->GetPacketType();
                engine->RemovePaketFromQueue(packet);
                packet->Release();
            }
            return std::make_pair(rc, type);
        });
        auto trace = std::async(std::launch::async, [&] {
            CDataPacket* packet = nullptr;
            const long rc = engine->ReceiveTraceData(&packet, 3000, 1);
            short type = -1;
            if (rc == 0) {
                type = packet->GetPacketType();
                engine->RemoveTracePaketFromQueue(packet);
                packet->Release();
            }
            return std::make_pair(rc, type);
        });
        std::this_thread::sleep_for(20ms);
        const Bytes first = packetBytes(unitsim::kTraceData, {1, 2});
        const Bytes second = packetBytes(unitsim::kCommand, word(0x80000000));
        // Each order, so that either waiter finds its packet read by the other.
        ASSERT_EQ(sim.sendRaw(round % 2 ? first : second), 1u);
        std::this_thread::sleep_for(5ms);
        ASSERT_EQ(sim.sendRaw(round % 2 ? second : first), 1u);
        ASSERT_EQ(command.wait_for(30s), std::future_status::ready) << round;
        ASSERT_EQ(trace.wait_for(30s), std::future_status::ready) << round;
        EXPECT_EQ(command.get(), std::make_pair(0L, short{VM_PACKET_COMMAND})) << round;
        EXPECT_EQ(trace.get(), std::make_pair(0L, short{VM_PACKET_TRACE_DATA})) << round;
    }
}

// The waiting caller reads the link itself; a disconnect ends its wait at
// once, also when the unit reads nothing more and so never answers the
// close (which the disconnect waits for, 2 s at most).
TEST_F(transportReceive, DisconnectEndsAWaitAtOnce) {
    for (const bool unitReads : {true, false}) {
        SCOPED_TRACE(unitReads);
        connect();
        unitsim::Faults f;
        f.stopReading = !unitReads;
        sim.setFaults(f);
        auto waiting = std::async(std::launch::async, [&] {
            CDataPacket* packet = nullptr;
            return engine->Receive(&packet, 60000, 0);
        });
        std::this_thread::sleep_for(50ms);
        const auto start = std::chrono::steady_clock::now();
        auto disconnect = std::async(std::launch::async, [&] { return engine->Disconnect(0); });
        // Ended by the disconnect, well before the time-out of a minute.
        ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
        const long rc = waiting.get();
        EXPECT_TRUE(rc == 12 || rc == 3) << rc;
        // Not held until the unit's side of the link is closed.
        if (!unitReads) EXPECT_EQ(disconnect.wait_for(0ms), std::future_status::timeout);
        EXPECT_EQ(disconnect.get(), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
        sim.setFaults({});
    }
}

// The client hears of a unit notification on the engine's own thread: a
// client that takes its time there holds back no packet.
std::atomic<bool> g_holdCallback{false};
platform::Event g_callbackReleased{true, false};

long slowCallback(uintptr_t) {
    if (g_holdCallback.load()) g_callbackReleased.wait(platform::kInfinite);
    return 0;
}

TEST_F(transportReceive, SlowNotificationCallbackHoldsBackNoPacket) {
    init.notificationKind = OSTRELL_NOTIFY_CALLBACK;
    init.callback = &slowCallback;
    core->Initialize(&init);
    shutdown.reset();  // set by the core's shutdown inside Initialize
    ASSERT_TRUE(threadsBackTo(baseline));
    connect();
    g_callbackReleased.reset();
    g_holdCallback = true;
    ASSERT_EQ(sim.sendNotification(5, {}), 1u);
    ASSERT_EQ(sim.sendPacket(unitsim::kCommand, word(0x80000000)), 1u);
    CVMCmd* command = nullptr;
    const long rc = engine->ReceiveCommand(&command, 1000, 1);
    g_holdCallback = false;
    g_callbackReleased.set();
    ASSERT_EQ(rc, 0);
    EXPECT_NE(dynamic_cast<CVMCmdReturnOK*>(command), nullptr);
    command->Release();
    CVMNotification* n = nullptr;
    ASSERT_EQ(engine->ReceiveNotification(&n, 1000), 0);
    EXPECT_EQ(n->GetCode(), 5u);
    n->Release();
}

// ---------------------------------------------------------------- keep-alive

class transportKeepAlive : public TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        setSetting("SendKeepAliveTimer", 100);
        // Long enough for a loaded machine to answer in time, short enough that
        // a silent unit is found lost within a second.
        setSetting("KeepAliveTimeout", 400);
        // The engine reads its keep-alive timing when it is made. A joined
        // thread leaves /proc a moment later: the count is taken once the
        // first engine's thread is gone, or it would be one too high.
        engine.Reset();
        ASSERT_TRUE(threadsBackTo(baseline - 1));
        engine = SPtr<CTransportEngine>::Adopt(new CTransportEngine());
        engine->SetOstrell(core.get());
        baseline = threadCount();
    }

    size_t keepAlivesSent() {
        size_t n = 0;
        for (auto& e : received(unitsim::kNotification))
            if (e.code() == 0u) ++n;
        return n;
    }

    // Waits until the unit has received `count` keep-alives since its
    // transcript was cleared (the time-out is a hang guard).
    bool waitForKeepAlives(size_t count, std::chrono::milliseconds timeout = 30000ms) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (keepAlivesSent() < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
};

TEST_F(transportKeepAlive, AnsweredKeepAlivesKeepTheLink) {
    connect();
    EXPECT_TRUE(waitForKeepAlives(3));
    EXPECT_TRUE(engine->IsConnected());
    for (int code : notifications()) EXPECT_NE(code, OSTRELL_LINK_LOST);
}

TEST_F(transportKeepAlive, SilentUnitIsReportedLost) {
    unitsim::Faults f;
    f.keepAliveSilent = true;
    sim.setFaults(f);
    connect();
    const auto start = std::chrono::steady_clock::now();
    // Found lost by the keep-alives, not by a receive time-out (the bound is
    // a hang guard: how soon is the machine's speed).
    ASSERT_TRUE(waitForNotification(OSTRELL_LINK_LOST, 30000ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_FALSE(engine->IsConnected());
    EXPECT_EQ(keepAlivesSent(), 2u);  // given up after two unanswered in a row
    EXPECT_TRUE(threadsBackTo(baseline));
    EXPECT_TRUE(sim.waitForOpenSessions(0, 30000ms));
}

TEST_F(transportKeepAlive, DroppedLinkIsReportedLost) {
    connect();
    notifications();
    ASSERT_EQ(sim.dropConnections(), 1u);
    ASSERT_TRUE(waitForNotification(OSTRELL_LINK_LOST, 30000ms));
    EXPECT_FALSE(engine->IsConnected());
    EXPECT_TRUE(threadsBackTo(baseline));
}

TEST_F(transportKeepAlive, PauseAndResume) {
    connect();
    EXPECT_EQ(engine->StopKeepAlive(), 1);
    EXPECT_EQ(engine->StopKeepAlive(), 0);
    // Once paused, the sender has handed its last keep-alive to the link: a
    // marker sent now reaches the unit after it, however slow the machine.
    constexpr uint32_t kMarker = 0x4D41524Bu;
    CVMNotification marker;
    ASSERT_TRUE(marker.SetNotification(kMarker));
    ASSERT_EQ(engine->SendNotification(&marker), 0);
    ASSERT_TRUE(sim.waitForPacket(
        [&](const unitsim::TranscriptEntry& e) { return e.type == unitsim::kNotification && e.code() == kMarker; },
        3000ms));
    sim.clearTranscript();
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(keepAlivesSent(), 0u);

    EXPECT_EQ(engine->StartKeepAlive(100, 150), 1);
    EXPECT_TRUE(waitForKeepAlives(2));

    engine->EnableKeepAlive(0);
    EXPECT_EQ(engine->StartKeepAlive(100, 150), 0);
    engine->EnableKeepAlive(1);
}

TEST_F(transportKeepAlive, PauseAndResumeReturnAtOnceWhileNotConnected) {
    // No keep-alive thread runs: nothing can acknowledge the requests. Each
    // call must return FALSE at once, and leave no request behind for the
    // next connection's threads.
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"StopKeepAlive", [&] { return engine->StopKeepAlive(); }},
        {"StartKeepAlive", [&] { return engine->StartKeepAlive(100, 150); }},
        {"CTempStartKeepAlive",
         [&] {
             CTempStartKeepAlive temp(engine.get(), 100, 150);
             return 0;
         }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        auto done = std::async(std::launch::async, call);
        const bool ended = done.wait_for(30s) == std::future_status::ready;
        EXPECT_TRUE(ended);
        if (!ended) {
            // Frees the waiter so the test can go on: a connection's disconnect sets its event.
            connect();
            engine->Disconnect(0);
        }
        EXPECT_EQ(done.get(), 0);
    }
    // Keep-alive runs as usual on the next connection.
    connect();
    EXPECT_TRUE(waitForKeepAlives(2));
    EXPECT_EQ(engine->StopKeepAlive(), 1);
}

TEST_F(transportKeepAlive, DisconnectEndsSendersWaitingForRoomAtOnce) {
    connect();
    // The unit reads nothing more; the link's buffers are filled with sends
    // that each give up after a short wait.
    unitsim::Faults f;
    f.stopReading = true;
    sim.setFaults(f);
    setSetting("ReceiveTimeout", 100);
    CDataPacket filler;
    ASSERT_TRUE(filler.AllocatePacket(500));
    filler.SetPacketType(VM_PACKET_DATA);
    // Full once a round of them gets nothing more through (the buffers grow
    // for a while after the first full one).
    const auto fillUntil = std::chrono::steady_clock::now() + 30s;
    for (int sent = 1; sent != 0;) {
        for (sent = 0; engine->SendPacket(&filler) == 0; ++sent) ASSERT_LT(std::chrono::steady_clock::now(), fillUntil);
        std::this_thread::sleep_for(200ms);
    }
    // A client's send and the keep-alive sender now wait for room, for as
    // long as they may.
    setSetting("ReceiveTimeout", 60000);
    auto client = std::async(std::launch::async, [&] { return engine->SendPacket(&filler); });
    ASSERT_EQ(engine->StartKeepAlive(20, 60000), 1);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(client.wait_for(0ms), std::future_status::timeout);

    // The waiting sends end with the disconnect, well before the client's
    // time-out of a minute; the disconnect adds the close's wait for the
    // unit's side of the link (2 s at most). The bounds are hang guards.
    const auto start = std::chrono::steady_clock::now();
    auto disconnect = std::async(std::launch::async, [&] { return engine->Disconnect(1); });
    EXPECT_EQ(client.wait_for(30s), std::future_status::ready);
    EXPECT_NE(client.get(), 0);
    EXPECT_EQ(disconnect.get(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_FALSE(engine->IsConnected());
    EXPECT_TRUE(threadsBackTo(baseline));
    sim.setFaults({});
}

TEST_F(transportKeepAlive, AlwaysEnabledWaitsWithoutLimitAndKeepsLinkAlive) {
    connect();
    CTempEnableKeepAlive always(engine.get());
    auto waiting = std::async(std::launch::async, [&] {
        CDataPacket* packet = nullptr;
        long rc = engine->Receive(&packet, 100, 0);
        if (packet) packet->Release();
        return rc;
    });
    std::this_thread::sleep_for(100ms);
    sim.clearTranscript();
    EXPECT_TRUE(waitForKeepAlives(2));
    EXPECT_EQ(waiting.wait_for(0ms), std::future_status::timeout);
    ASSERT_EQ(sim.sendPacket(unitsim::kData, {1}), 1u);
    ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), 0);
}

TEST_F(transportKeepAlive, KeepAliveRestartsAfterTraffic) {
    connect();
    CDataBuffer buffer;
    CVMCmdRead read(0);
    ASSERT_EQ(engine->ReadTable(&read, buffer, 1000), 0);
    sim.clearTranscript();
    EXPECT_TRUE(waitForKeepAlives(2));
    EXPECT_TRUE(engine->IsConnected());
}

}  // namespace
}  // namespace transport_test
