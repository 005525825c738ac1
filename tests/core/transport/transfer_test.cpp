// Table transfer and command exchange against the unit simulator, with its
// injected faults.
#include "tests/core/transport/fixture.h"

#include <cstdio>
#include <functional>
#include <thread>

namespace transport_test {
namespace {

// Computes the progress records a whole transfer should leave, so that tests compare the engine's
// queue with a list built independently from the table size. Both lists assume packets of 508
// payload bytes, the last one carrying the remainder. Tests call progress() before a transfer to
// empty the queue, since records of an earlier step would otherwise stand ahead of the expected
// ones.
class transportTransfer : public TransportTest {
protected:
    // The RECEIVED values are running totals, capped by min so the last one equals the size
    // exactly. For 1100 bytes they are 0, 508, 1016 and 1100. A size of 0 skips the loop and
    // leaves only the opening 0 before DONE.
    std::vector<Progress> readProgress(uint32_t size) {
        std::vector<Progress> p{{VM_PROGRESS_START, std::nullopt}, {VM_PROGRESS_SIZE, size}, {VM_PROGRESS_RECEIVED, 0}};
        for (uint32_t done = 0; done < size;) {
            done = std::min<uint32_t>(size, done + 508);
            p.push_back({VM_PROGRESS_RECEIVED, done});
        }
        p.push_back({VM_PROGRESS_DONE, std::nullopt});
        return p;
    }

    // Unlike a read, a write has no SIZE record. The do-while runs at least once because an empty
    // table still goes out as one empty packet, so size 0 gives SENT 0 twice. At 1016 the loop
    // stops after 508 and 1016, with no extra record for an exact multiple.
    std::vector<Progress> writeProgress(uint32_t size) {
        std::vector<Progress> p{{VM_PROGRESS_START, std::nullopt}, {VM_PROGRESS_SENT, 0}};
        uint32_t done = 0;
        do {
            done = std::min<uint32_t>(size, done + 508);
            p.push_back({VM_PROGRESS_SENT, done});
        } while (done < size);
        p.push_back({VM_PROGRESS_DONE, std::nullopt});
        return p;
    }

    long writeTable(uint32_t id, const Bytes& bytes, unsigned long ms = 1000) {
        CVMCmdWrite write;
        write.SetTableID(id);
        write.SetKeyParameter(unitsim::kNoKey);
        // WriteTable receives a bare pointer below, so the size set in the command is the only
        // length it has. It must match the vector or the engine would read a wrong number of
        // bytes.
        write.SetSizeOfData(static_cast<uint32_t>(bytes.size()));
        return engine->WriteTable(&write, bytes.data(), ms);
    }
};

TEST_F(transportTransfer, AdministrationTableReadAndWrittenWithProgressInOrder) {
    connect();
    // Drops whatever connecting left in the queue; the comparison after the read expects START as
    // the very first record.
    progress();
    CDataBuffer buffer;
    CVMCmdRead read(0);
    ASSERT_EQ(engine->ReadTable(&read, buffer, 1000), 0);
    const Bytes admin = *sim.table(0);
    ASSERT_EQ(admin.size(), 16784u);
    EXPECT_EQ(Bytes(buffer.GetBytes(), buffer.GetBytes() + buffer.GetSize()), admin);
    EXPECT_EQ(progress(), readProgress(16784));

    Bytes changed = pattern(16784, 3);
    ASSERT_EQ(writeTable(0, changed), 0);
    EXPECT_EQ(sim.table(0), changed);
    EXPECT_EQ(progress(), writeProgress(16784));
    const auto data = received(unitsim::kData);
    ASSERT_FALSE(data.empty());
    // 16784 is 33 full packets of 508, which make 16764, plus a last one of 20 bytes.
    EXPECT_EQ(data.back().payload.size(), 16784u % 508);
    // Counts back from the end, so data packets received before this write don't matter. Of the
    // last 34 packets the loop checks the 33 full ones and leaves out the final short one.
    for (size_t i = data.size() - 34; i + 1 < data.size(); ++i) EXPECT_EQ(data[i].payload.size(), 508u);
}

// 1048576 bytes make 2064 full packets and one of 64, so this runs long sequences in both
// directions. Table 51 is not set up beforehand; the write alone gives it its content.
TEST_F(transportTransfer, MegabyteTableReadAndWritten) {
    const Bytes big = pattern(1u << 20, 11);
    sim.setTable(50, big);
    connect();
    progress();
    CDataBuffer buffer;
    CVMCmdRead read(50);
    ASSERT_EQ(engine->ReadTable(&read, buffer, 1000), 0);
    ASSERT_EQ(buffer.GetSize(), big.size());
    EXPECT_EQ(std::memcmp(buffer.GetBytes(), big.data(), big.size()), 0);
    EXPECT_EQ(progress(), readProgress(1u << 20));

    const Bytes other = pattern(1u << 20, 99);
    ASSERT_EQ(writeTable(51, other), 0);
    EXPECT_EQ(sim.table(51), other);
    EXPECT_EQ(progress(), writeProgress(1u << 20));
}

TEST_F(transportTransfer, BlockSizesCutIntoPackets) {
    struct Case {
        uint32_t size;
        // Expected payload sizes at the edges: 0 still sends one empty packet, 1016 ends on a full
        // packet with no empty one after it, and 1017 spills a single byte into a third.
        std::vector<size_t> packets;
    } cases[] = {{0, {0}}, {1, {1}}, {508, {508}}, {1016, {508, 508}}, {1017, {508, 508, 1}}};
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        progress();
        // Without this, received() would also return the data packets of the previous size and the
        // list of sizes would be too long.
        sim.clearTranscript();
        const Bytes bytes = pattern(c.size, 5);
        ASSERT_EQ(writeTable(52, bytes), 0);
        EXPECT_EQ(sim.table(52), bytes);
        std::vector<size_t> sizes;
        for (auto& e : received(unitsim::kData)) sizes.push_back(e.payload.size());
        EXPECT_EQ(sizes, c.packets);
        EXPECT_EQ(progress(), writeProgress(c.size));
    }
}

TEST_F(transportTransfer, SplitAndMergedWritesStillFrame) {
    // 1100 bytes need three packets, 508, 508 and 84, so there are several packet borders for the
    // unit's writes to split or run together.
    const Bytes table = pattern(1100, 1);
    sim.setTable(52, table);
    unitsim::Faults f;
    f.splitWrites = true;
    f.splitGap = std::chrono::microseconds(100);
    // Set before connect(), so the replies during connecting arrive in pieces as well. The loop
    // then switches the mode on the live connection, first split, then merged.
    sim.setFaults(f);
    connect();
    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge);
        f.splitWrites = !merge;
        f.mergeWrites = merge;
        sim.setFaults(f);
        CDataBuffer buffer;
        CVMCmdRead read(52);
        ASSERT_EQ(engine->ReadTable(&read, buffer, 1000), 0);
        EXPECT_EQ(Bytes(buffer.GetBytes(), buffer.GetBytes() + buffer.GetSize()), table);
    }
}

// Each fault of the unit ends the transfer in its result code, without a
// hang and without a thread left running.
TEST_F(transportTransfer, UnitFaultsEndInResultCodes) {
    using Kind = unitsim::ReplyFault::Kind;
    struct Case {
        const char* name;
        bool write;
        std::function<void(unitsim::Faults&)> set;
        long code;  // -1: any failure
        // Set where the unit drops the connection. Such a case may leave no progress records, and
        // must report the loss and end up disconnected.
        bool linkLost;
    } cases[] = {
        {"silence", false, [](unitsim::Faults& f) { f.silent = true; }, 8, false},
        {"READY for READ", false,
         [](unitsim::Faults& f) {
             f.replies[unitsim::pa::Read] = {Kind::WrongCode, 0x80000002};
         },
         10, false},
        {"unknown reply", false,
         [](unitsim::Faults& f) {
             f.replies[unitsim::pa::Read] = {Kind::WrongCode, 0x80001234};
         },
         13, false},
        {"data for reply", false,
         [](unitsim::Faults& f) {
             f.replies[unitsim::pa::Read] = {Kind::DataPacket, 0};
         },
         15, false},
        {"negative length", false,
         [](unitsim::Faults& f) {
             f.replies[unitsim::pa::Read] = {Kind::NegativeLength, 0};
         },
         -1, false},
        {"short length", false,
         [](unitsim::Faults& f) {
             f.replies[unitsim::pa::Read] = {Kind::ShortLength, 0};
         },
         -1, false},
        {"NG for data", false, [](unitsim::Faults& f) { f.ngAtDataPacket = 3; }, 16, false},
        {"stall in read", false, [](unitsim::Faults& f) { f.stallAtDataPacket = 2; }, 8, false},
        {"drop in read", false, [](unitsim::Faults& f) { f.dropAtDataPacket = 2; }, -1, true},
        {"OK for WRITE", true,
         [](unitsim::Faults& f) {
             f.replies[unitsim::pa::Write] = {Kind::WrongCode, 0x80000000};
         },
         10, false},
        {"NG at packet 2", true,
         [](unitsim::Faults& f) {
             f.ngAtDataPacket = 2;
             f.ngError = 2;
         },
         10, false},
        {"stall in write", true, [](unitsim::Faults& f) { f.stallAtDataPacket = 3; }, 8, false},
        {"drop in write", true, [](unitsim::Faults& f) { f.dropAtDataPacket = 3; }, -1, true},
    };
    // With 400 ms here and 300 ms in the calls, the cases where the unit goes silent run into
    // their time-out well inside the 3 s allowed below.
    setSetting("ReceiveTimeout", 400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's faults must go before connecting, or they could hit the connection
        // itself. The new ones are set only once the link stands and both queues are drained, so
        // what is checked later belongs to this case.
        sim.setFaults({});
        connect();
        progress();
        notifications();
        unitsim::Faults f;
        c.set(f);
        sim.setFaults(f);
        const auto start = std::chrono::steady_clock::now();
        long rc;
        if (c.write) {
            // 3000 bytes make six packets, five of 508 and one of 460, so a fault at packet 2 or 3
            // falls in the middle of the write. The read of table 0 has 34 packets for the same
            // reason.
            rc = writeTable(51, pattern(3000, 2), 300);
        } else {
            CDataBuffer buffer;
            CVMCmdRead read(0);
            rc = engine->ReadTable(&read, buffer, 300);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
        if (c.code >= 0) {
            EXPECT_EQ(rc, c.code);
        } else {
            EXPECT_NE(rc, 0);
        }
        // A lost link empties every queue, the progress records too.
        auto records = progress();
        if (!c.linkLost) {
            EXPECT_FALSE(records.empty());
        }
        // Holds for lost links too: whatever records remain, a failed transfer must never claim
        // completion.
        for (const Progress& p : records) EXPECT_NE(p.code, VM_PROGRESS_DONE);
        if (std::string(c.name) == "NG at packet 2") {
            // The number is the ngError the simulator was given, so the unit's own error survives
            // beside the general result code 10.
            EXPECT_EQ(engine->GetLastReturnNGError(), 2);
        }
        if (std::string(c.name) == "OK for WRITE") {
            // SENT 0 is recorded only after the unit has agreed to the write. With a wrong reply
            // to the command the list stops at START.
            EXPECT_EQ(records, (std::vector<Progress>{{VM_PROGRESS_START, std::nullopt}}));
        }
        if (c.linkLost) {
            EXPECT_TRUE(waitForNotification(OSTRELL_LINK_LOST, 5000ms));
            EXPECT_FALSE(engine->IsConnected());
        }
        // Done after a lost link as well, so that the engine's threads are gone and the unit holds
        // no session when the next case connects.
        engine->Disconnect(0);
        EXPECT_TRUE(threadsBackTo(baseline));
        EXPECT_TRUE(sim.waitForOpenSessions(0, 3000ms));
    }
}

// A cancel event ends a table read the unit leaves hanging, whether it
// holds back the answer or the data, long before the read's time-out; the
// link stays up and the event stays set for the steps after the read.
TEST_F(transportTransfer, ACancelEventEndsAHangingTableRead) {
    struct Case {
        const char* name;
        std::function<void(unitsim::Faults&)> set;
    };
    const Case cases[] = {
        {"no answer", [](unitsim::Faults& f) { f.silentFrom = unitsim::pa::Read; }},
        {"no data at packet 3", [](unitsim::Faults& f) { f.stallAtDataPacket = 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.setFaults({});
        connect();
        unitsim::Faults f;
        c.set(f);
        sim.setFaults(f);
        // The event has to stay set after a wait has seen it; the IsSet check and the second read
        // below rely on that.
        VMEvent cancel{true, false};
        // The 300 ms give the read time to get into its wait, so the event interrupts a wait in
        // progress. The thread uses the local event by reference and is joined before that goes
        // out of scope.
        std::thread user([&] {
            std::this_thread::sleep_for(300ms);
            cancel.SetEvent();
        });
        CDataBuffer buffer;
        CVMCmdRead read(0);
        const auto start = std::chrono::steady_clock::now();
        const long rc = engine->ReadTable(&read, buffer, 60000, &cancel);
        const auto ended = std::chrono::steady_clock::now();
        user.join();
        // 22 is the result of a cancelled wait, distinct from the 8 of a time-out. With a 60 s
        // limit on the call, ending within 15 s can only come from the event.
        EXPECT_EQ(rc, 22L);
        EXPECT_LT(ended - start, 15s) << "the read waited for its time-out";
        EXPECT_TRUE(cancel.IsSet());
        EXPECT_TRUE(engine->IsConnected());
        // Already set: the next read does not even start.
        sim.clearTranscript();
        EXPECT_EQ(engine->ReadTable(&read, buffer, 60000, &cancel), 22L);
        // Shows that the set event is checked before anything is sent: no read command reaches the
        // unit within 100 ms.
        EXPECT_FALSE(sim.waitForCommand(unitsim::pa::Read, 100ms));
        engine->Disconnect(0);
        EXPECT_TRUE(sim.waitForOpenSessions(0, 3000ms));
    }
}

// A thread's wait-cancel scope ends whatever exchange the thread is in when
// the unit leaves it hanging: the answer to a read, a write's READY, a data
// packet's acknowledgement. Out of the scope the thread waits again as usual.
TEST_F(transportTransfer, AWaitCancelScopeEndsEveryExchangeOfItsThread) {
    struct Case {
        const char* name;
        std::function<void(unitsim::Faults&)> set;
        // The exchange runs without being handed the event, unlike the read in the test before.
        // Only the scope around the call connects the two.
        std::function<long()> run;
    };
    const Case cases[] = {
        {"read, no answer", [](unitsim::Faults& f) { f.silentFrom = unitsim::pa::Read; },
         [this] {
             CDataBuffer buffer;
             CVMCmdRead read(0);
             return engine->ReadTable(&read, buffer, 60000);
         }},
        {"write, no READY", [](unitsim::Faults& f) { f.silentFrom = unitsim::pa::Write; },
         [this] { return writeTable(0, pattern(16784, 4), 60000); }},
        {"write, no acknowledgement of packet 2", [](unitsim::Faults& f) { f.stallAtDataPacket = 2; },
         [this] { return writeTable(0, pattern(16784, 4), 60000); }},
    };
    // Raised along with the 60 s in the calls, so that no wait governed by this setting can run
    // out by itself and pass for a cancel.
    setSetting("ReceiveTimeout", 60000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.setFaults({});
        connect();
        unitsim::Faults f;
        c.set(f);
        sim.setFaults(f);
        VMEvent cancel{true, false};
        std::thread user([&] {
            std::this_thread::sleep_for(300ms);
            cancel.SetEvent();
        });
        const auto start = std::chrono::steady_clock::now();
        long rc = 0;
        {
            // The scope covers only the thread that opens it and only this inner block, so rc is
            // declared outside. The event itself is set from the other thread.
            CTransportEngine::WaitCancelScope scope(&cancel);
            rc = c.run();
        }
        const auto ended = std::chrono::steady_clock::now();
        user.join();
        EXPECT_EQ(rc, 22L);
        EXPECT_LT(ended - start, 15s) << "the exchange waited for its time-out";
        EXPECT_TRUE(engine->IsConnected());
        // Out of the scope the set event ends nothing: the wait runs to its time-out.
        CDataPacket* packet = nullptr;
        // The event is still set here, yet the result is the time-out code 8 and not 22: leaving
        // the block took the event away from this thread's waits.
        EXPECT_EQ(engine->Receive(&packet, 100, 0), 8L);
        engine->Disconnect(0);
        EXPECT_TRUE(sim.waitForOpenSessions(0, 3000ms));
    }
}

TEST_F(transportTransfer, SizesTheUnitAnnouncesAreChecked) {
    // The unit announces 10 bytes and sends 20; or announces more than any table.
    sim.setHandler(unitsim::pa::Read, [](unitsim::Session& s, const unitsim::Packet& p) {
        // The second word of the read command is the table's number. Table 60 is announced with
        // almost 2 GB and no data follows; table 61 takes the path below, announcing 10 bytes and
        // sending 20 once READY arrives.
        if (p.word(1) == 60u) {
            s.reply(unitsim::ap::ReturnOk, {0x7FFFFFF0});
            return;
        }
        s.reply(unitsim::ap::ReturnOk, {10});
        s.expectNext([](unitsim::Session& s, const unitsim::Packet& q) {
            if (q.code() == unitsim::pa::Ready) s.answerData(unitsim::Bytes(20, 0xAB));
            return true;
        });
    });
    connect();
    for (uint32_t id : {60u, 61u}) {
        SCOPED_TRACE(id);
        CDataBuffer buffer;
        CVMCmdRead read(id);
        EXPECT_EQ(engine->ReadTable(&read, buffer, 300), 10);
        // The surplus bytes must not reach the caller: the buffer may hold at most the 10
        // announced, even though the read failed.
        EXPECT_LE(buffer.GetSize(), 10u);
    }
    // A write of more than the buffer holds never starts.
    CDataBuffer small(100);
    CVMCmdWrite write;
    write.SetTableID(52);
    write.SetSizeOfData(200);
    sim.clearTranscript();
    // This overload knows the buffer's 100 bytes and can compare them with the 200 in the command.
    // It refuses before sending, so the unit sees no write.
    EXPECT_EQ(engine->WriteTable(&write, small, 300), 10);
    EXPECT_FALSE(sim.waitForCommand(unitsim::pa::Write, 50ms));
}

TEST_F(transportTransfer, FilesSentAndReceived) {
    connect();
    const Bytes content = pattern(1500, 8);
    FILE* in = std::tmpfile();
    ASSERT_NE(in, nullptr);
    std::fwrite(content.data(), 1, content.size(), in);

    struct Case {
        uint32_t announced;
        // The file holds 1500 bytes. Announcing 2000 makes it run out during the transfer, which
        // must give the file error instead of a short table. This case comes last because it
        // leaves the write unfinished.
        long code;
    } cases[] = {{1500, 0}, {2000, vmtransport::kFileFailed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.announced);
        // The previous case read the file to its end; without going back the next one would find
        // nothing to send.
        std::rewind(in);
        CVMCmdWrite write;
        write.SetTableID(52);
        write.SetSizeOfData(c.announced);
        // Takes the steps of a table write one by one: the command, the unit's READY, then the
        // data from the file.
        ASSERT_EQ(engine->SendCommand(&write), 0);
        ASSERT_EQ(engine->WaitReady(500), 0);
        EXPECT_EQ(engine->SendData(in, c.announced), c.code);
        if (c.code == 0) {
            EXPECT_EQ(sim.table(52), content);
        }
    }
    std::fclose(in);
    // The short file left the unit in the middle of a write. A new connection gives the read below
    // a fresh session, and table 52 must still hold the 1500 bytes of the complete write.
    engine->Disconnect(0);
    connect();

    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    CVMCmdRead read(52);
    ASSERT_EQ(engine->SendCommand(&read), 0);
    unsigned int size = 0;
    ASSERT_EQ(engine->WaitReturnOK(&size, nullptr, 500), 0);
    ASSERT_EQ(size, 1500u);
    // The unit holds the data back until it gets READY, so this must come between learning the
    // size and receiving.
    ASSERT_EQ(engine->SendReady(), 0);
    ASSERT_EQ(engine->ReceiveData(out, size, nullptr, 500), 0);
    Bytes back(1500);
    // Receiving left the position at the end of the file, and a stream must be repositioned before
    // switching from writing to reading.
    std::rewind(out);
    ASSERT_EQ(std::fread(back.data(), 1, back.size(), out), back.size());
    EXPECT_EQ(back, content);
    std::fclose(out);
}

// Without a connection, 3 comes back ahead of other checks: even the null notification gives it.
// The calls leave no START record behind, and asking for a notification finds an empty queue,
// which is 8 and not 3.
TEST_F(transportTransfer, OperationsWithoutConnectionReturnNotConnected) {
    CDataBuffer buffer;
    CVMCmdRead read(0);
    CVMCmdWrite write;
    CDataPacket* packet = nullptr;
    CVMCmd* command = nullptr;
    VMEvent cancel;
    EXPECT_EQ(engine->ReadTable(&read, buffer, 100), 3);
    EXPECT_EQ(engine->WriteTable(&write, "", 100), 3);
    EXPECT_EQ(engine->SendData("abc", 3), 3);
    EXPECT_EQ(engine->SendReady(), 3);
    EXPECT_EQ(engine->Receive(&packet, 10, 0), 3);
    EXPECT_EQ(engine->ReceiveTraceData(&packet, 10, 0), 3);
    EXPECT_EQ(engine->ReceiveCommand(&command, 10, 0), 3);
    EXPECT_EQ(engine->ReceiveCommandWithCancel(&command, cancel, 10), 3);
    EXPECT_EQ(engine->SendNotification(nullptr), 3);
    EXPECT_TRUE(progress().empty());
    CPCNotification* record = nullptr;
    EXPECT_EQ(engine->GetPCNotification(&record), 8);
}

}  // namespace
}  // namespace transport_test
