// Table read and write with their acknowledgements.
#include <gtest/gtest.h>

#include "tests/tools/unitsim/fixture.h"

namespace unitsim_test {
namespace {

// Client side of a table write, shared by the tests below. The helper gathers the unit's answers
// and asserts nothing itself, so a test can check refusals and broken-off transfers as well as
// complete ones.
class unitsimTables : public SimTest {
protected:
    // Sends WRITE (or WRITE_CHANGED) and the block in packets of at most 508
    // bytes; returns the unit's answer to each step: READY, then one per packet.
    std::vector<uint32_t> writeTable(RawClient& c, uint32_t code, uint32_t id, uint32_t key, const Bytes& block,
                                     size_t packetSize = 508) {
        // The list ends where the transfer ended: empty when the command got no reply, one entry
        // when it was refused, shorter than expected when a packet went unanswered. Callers check
        // its length before they index it.
        std::vector<uint32_t> answers;
        c.sendCommand(code, {id, key, uint32_t(block.size())});
        auto r = c.receiveCommand();
        if (!r) return answers;
        answers.push_back(r->word(0));
        if (r->word(0) != 0x80000002u) return answers;
        size_t off = 0;
        // The body runs before the condition, so an empty block still sends one empty data packet
        // and collects its acknowledgement. A block of 1017 bytes goes out as 508, 508 and 1.
        do {
            size_t n = std::min(packetSize, block.size() - off);
            c.sendData(Bytes(block.begin() + long(off), block.begin() + long(off + n)));
            off += n;
            r = c.receiveCommand();
            if (!r) return answers;
            answers.push_back(r->word(0));
            // The answer is already stored here, so a refused packet shows as the last entry.
            if (r->word(0) != 0x80000000u) break;
        } while (off < block.size());
        return answers;
    }
};

TEST_F(unitsimTables, AdministrationTableInEachLayout) {
    for (int layout : {10, 11, 20}) {
        SCOPED_TRACE(layout);
        // The layout comes in with the configuration, so each round builds its own unit and logs
        // in to it by hand.
        unitsim::Simulator unit(testConfig(layout));
        ASSERT_TRUE(unit.start());
        RawClient c;
        ASSERT_TRUE(c.connect(unit.port()));
        // Log in by the connection start.
        c.sendCommand(0x05, {24});
        c.receiveCommand();
        c.sendData(connectRecord("logincd1", "secret"));
        ASSERT_EQ(c.receiveCommand()->word(0), 0x80000000u);

        c.clearReadSizes();
        auto t = readTable(c, {0});
        ASSERT_TRUE(t);
        EXPECT_EQ(t->size(), layout == 10 ? 8192u : 16784u);
        EXPECT_EQ(*t, unitsim::defaultAdminTable(layout));
    }
}

TEST_F(unitsimTables, ReadByKeyAndMissingTables) {
    RawClient c;
    connectAndLogin(c);
    const uint32_t mailbox = 0xFFFF3412;  // BCD text of a mailbox number as the PC sends it
    // The key is part of the lookup: table 1 is stored under this key, table 2 without one. Both
    // span several packets, 1536 bytes being 3 * 508 + 12.
    sim.setTable(1, mailbox, Bytes(1536, 0x5A));
    sim.setTable(2, Bytes(1100, 0x11));

    auto t = readTable(c, {1, mailbox});
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, Bytes(1536, 0x5A));
    t = readTable(c, {2});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->size(), 1100u);

    // Three ways to miss: table 1 under a key that was not stored, table 1 with no key although
    // only a keyed record was set, and table 3, which was not set.
    for (const auto& words : std::vector<std::vector<uint32_t>>{{1, 0x12345678}, {1}, {3}}) {
        Bytes p;
        le32(p, 0x03);
        for (uint32_t w : words) le32(p, w);
        c.send(packet(0, p));
        auto r = c.receiveCommand();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->word(0), 0x80000001u);
        EXPECT_EQ(r->word(1), unitsim::err::NoSuchTable);
    }
}

TEST_F(unitsimTables, ReadSendsFullPacketsAndAwaitsEachAcknowledgement) {
    RawClient c;
    connectAndLogin(c);
    Bytes table(1017);
    // The values repeat every 256 bytes, which does not divide 508. The second packet therefore
    // starts with 252 and not 0, and a repeated or swapped packet would show in the final
    // comparison.
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(i);
    sim.setTable(9, table);
    c.sendCommand(0x03, {9});
    auto r = c.receiveCommand();
    ASSERT_TRUE(r);
    // The answer to a read is two words, with the table's size in the second.
    EXPECT_EQ(r->payload.size(), 8u);
    EXPECT_EQ(r->word(1), 1017u);
    // Nothing comes before READY.
    EXPECT_FALSE(c.receive(100ms));
    c.sendCommand(0x02);
    std::vector<size_t> sizes;
    Bytes got;
    for (int i = 0; i < 3; ++i) {
        auto d = c.receiveCommand();
        ASSERT_TRUE(d);
        ASSERT_EQ(d->type, 1);
        sizes.push_back(d->payload.size());
        got.insert(got.end(), d->payload.begin(), d->payload.end());
        // The next packet waits for the acknowledgement.
        EXPECT_FALSE(c.receive(50ms));
        c.sendCommand(0x00);
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{508, 508, 1}));
    EXPECT_EQ(got, table);
    // The third acknowledgement completes the table, so no further packet may follow, not even an
    // empty one.
    EXPECT_FALSE(c.receive(100ms));
}

TEST_F(unitsimTables, EmptyTableIsOneEmptyPacket) {
    RawClient c;
    connectAndLogin(c);
    sim.setTable(50, Bytes{});
    auto t = readTable(c, {50});
    // An empty table must come back as a present value of no bytes, unlike a missing table, which
    // is refused.
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->empty());
}

TEST_F(unitsimTables, WriteIsAcknowledgedPacketByPacketAndStored) {
    RawClient c;
    connectAndLogin(c);
    // The sizes sit around the 508-byte packet limit. 1016 is exactly two packets with no empty
    // one after them, giving 3 answers; 1536 takes four, giving 5; size 0 still takes one, giving
    // 2.
    struct Case {
        const char* name;
        uint32_t code, id, key;
        size_t size;
        size_t answers;  // READY plus one per packet
    } cases[] = {
        {"keyed record of table 0", 0x04, 0, 6, 263, 2},
        {"whole table in three packets", 0x04, 2, 0xFFFFFFFF, 1017, 4},
        {"exactly two packets", 0x04, 3, 0xFFFFFFFF, 1016, 3},
        {"empty", 0x04, 14, 0xFFFFFFFF, 0, 2},
        {"changed mailbox", 0x39, 1, 0x1234FFFF, 1536, 5},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Bytes block(k.size);
        for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 7 + k.id);
        auto answers = writeTable(c, k.code, k.id, k.key, block);
        ASSERT_EQ(answers.size(), k.answers);
        EXPECT_EQ(answers.front(), 0x80000002u);
        for (size_t i = 1; i < answers.size(); ++i) EXPECT_EQ(answers[i], 0x80000000u);
        // An absent table compares unequal even to an empty block, so the case of size 0 also
        // proves that the unit stored something.
        EXPECT_EQ(sim.table(k.id, k.key), block);
    }
}

TEST_F(unitsimTables, KeyedRecordPatchesTheWholeTable) {
    RawClient c;
    connectAndLogin(c);
    // Ties key 7 of table 0 to byte offset 1939, so the 20 bytes written under that key land at
    // 1939 to 1958 of the whole table.
    sim.mapKeyedRecord(0, 7, 1939);
    Bytes rec(20, 0xEE);
    writeTable(c, 0x04, 0, 7, rec);
    auto admin = sim.table(0);
    ASSERT_TRUE(admin);
    // The expected image starts from the default table of layout 20, so the fixture's unit has to
    // run that layout.
    Bytes expect = unitsim::defaultAdminTable(20);
    std::copy(rec.begin(), rec.end(), expect.begin() + 1939);
    EXPECT_EQ(*admin, expect);
}

TEST_F(unitsimTables, WriteOfWrongSizeIsRefusedAndNotStored) {
    RawClient c;
    connectAndLogin(c);
    // More bytes than announced.
    c.sendCommand(0x04, {5, 0xFFFFFFFF, 10});
    ASSERT_EQ(c.receiveCommand()->word(0), 0x80000002u);
    c.sendData(Bytes(11, 1));
    auto r = c.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->word(0), 0x80000001u);
    EXPECT_EQ(r->word(1), unitsim::err::BadSize);
    EXPECT_FALSE(sim.table(5));

    // More than the unit takes at all.
    c.sendCommand(0x04, {5, 0xFFFFFFFF, sim.config().maxTableSize + 1});
    // This refusal answers the command itself, before any READY; the one above came only after the
    // data packet.
    r = c.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->word(0), 0x80000001u);
    EXPECT_EQ(r->word(1), unitsim::err::BadSize);
}

TEST_F(unitsimTables, CommandDuringTransferEndsItAndIsAnswered) {
    RawClient c;
    connectAndLogin(c);
    c.sendCommand(0x04, {6, 0xFFFFFFFF, 1000});
    ASSERT_EQ(c.receiveCommand()->word(0), 0x80000002u);
    c.sendData(Bytes(508, 2));
    // 508 of the 1000 announced bytes have arrived, so the transfer is still open when the next
    // command comes.
    ASSERT_EQ(c.receiveCommand()->word(0), 0x80000000u);
    c.sendCommand(0x20);  // cancel the write
    auto r = c.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->word(0), 0x80000000u);
    EXPECT_FALSE(sim.table(6));
    // A data packet now is outside any transfer and gets no answer.
    c.sendData(Bytes(492, 2));
    // Those 492 bytes would have completed the 1000, so an answer here would mean the cancelled
    // write was still alive.
    EXPECT_FALSE(c.receive(100ms));
    // The link still serves.
    EXPECT_TRUE(readTable(c, {0}));
}

TEST_F(unitsimTables, TranscriptRecordsEveryPacket) {
    RawClient c;
    connectAndLogin(c);
    // Drops the login's packets, so that the three entries counted below are the write command and
    // its data packets of 508 and 92 bytes.
    sim.clearTranscript();
    writeTable(c, 0x04, 4, 0xFFFFFFFF, Bytes(600, 3));
    auto write = sim.waitForCommand(0x04, 1000ms);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->word(1), 4u);
    EXPECT_EQ(write->word(3), 600u);
    auto t = sim.transcript();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1].type, 1);
    EXPECT_EQ(t[1].payload.size(), 508u);
    EXPECT_EQ(t[2].payload.size(), 92u);
    EXPECT_EQ(t[2].session, t[0].session);
    // Waiting for something that never comes ends with nothing; so does
    // waiting past the entries that matched.
    EXPECT_FALSE(sim.waitForCommand(0x1B, 50ms));
    EXPECT_FALSE(sim.waitForCommand(0x04, 50ms, sim.transcriptSize()));
    // A wait from the current end sees what comes next.
    size_t mark = sim.transcriptSize();
    c.sendCommand(0x04, {4, 0xFFFFFFFF, 0});
    auto next = sim.waitForCommand(0x04, 2000ms, mark);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->word(3), 0u);
}

}  // namespace
}  // namespace unitsim_test
