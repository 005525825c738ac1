// The USB packet format: messages cut into packets on the sending side and
// put together again on the receiving side.

#include "usb/library/framing.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <vector>

namespace {

using qmhmxusb::FrameMessage;
using qmhmxusb::Reassembler;
using Bytes = std::vector<uint8_t>;

// One packet as Parse reads it back. The total is set only for flag 1, the one kind that carries
// that field; the payload is cut by the length field, so the zero padding after it is left out.
struct Parsed {
    uint8_t flag;
    uint32_t length;
    std::optional<uint32_t> total;
    Bytes payload;
};

// Reads packets back by the format alone, checking that each is full and
// zero padded.
std::vector<Parsed> Parse(const Bytes& stream, uint32_t m) {
    // The header is rebuilt here from the format rather than taken from the library, so a mistake
    // in FrameMessage's layout cannot cancel itself out in the check.
    std::vector<Parsed> out;
    // The length field grows to two bytes above 256, not at it: M=256 has one length byte, M=257
    // has two.
    const uint32_t w = m > 256 ? 2 : 1;
    EXPECT_EQ(stream.size() % m, 0u);
    for (size_t at = 0; at + m <= stream.size(); at += m) {
        const uint8_t* p = stream.data() + at;
        // Two-byte fields are sent high byte first: 0x01 0xFD reads as 1 * 256 + 253 = 509.
        Parsed x{p[0], w == 2 ? uint32_t{p[1]} * 256 + p[2] : p[1], std::nullopt, {}};
        size_t h = 1 + w;
        // Only a first segment has the two total bytes, so its payload starts at offset 4 with a
        // one-byte length and at 5 with a two-byte one; other packets start at 2 or 3.
        if (x.flag == 1) {
            x.total = uint32_t{p[h]} * 256 + p[h + 1];
            h += 2;
        }
        EXPECT_LE(h + x.length, m);
        x.payload.assign(p + h, p + h + x.length);
        for (size_t i = h + x.length; i < m; ++i) EXPECT_EQ(p[i], 0) << "padding of packet " << out.size();
        out.push_back(x);
    }
    return out;
}

// The step of 7 is odd, so the bytes run through all 256 values before they repeat. Neighbours
// differ, and segments that were swapped, shifted or sent twice show up when the joined payload is
// compared.
Bytes Message(uint32_t length) {
    Bytes b(length);
    for (uint32_t i = 0; i < length; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
    return b;
}

// The lengths sit on both sides of the point where one packet stops being enough. With M=64 a
// whole message holds 64 - 2 = 62 bytes, a first segment 64 - 4 = 60, and a middle or last one 62.
// So 63 bytes split into 60 + 3, and 200 into 60 + 62 + 62 + 16. M=256 and M=257 both hold 254,
// because the extra byte goes to the wider length field.
TEST(UsbFraming, MessagesBecomePacketsOfTheRightShape) {
    struct Case {
        uint32_t m, length;
        std::vector<std::tuple<uint8_t, uint32_t, int>> packets;  // flag, payload length, total (-1: none)
    };
    const Case cases[] = {
        {64, 62, {{0, 62, -1}}},
        {64, 63, {{1, 60, 63}, {3, 3, -1}}},
        {64, 100, {{1, 60, 100}, {3, 40, -1}}},
        {64, 1, {{0, 1, -1}}},
        {64, 200, {{1, 60, 200}, {2, 62, -1}, {2, 62, -1}, {3, 16, -1}}},
        {512, 509, {{0, 509, -1}}},
        {512, 510, {{1, 507, 510}, {3, 3, -1}}},
        {256, 254, {{0, 254, -1}}},
        {256, 255, {{1, 252, 255}, {3, 3, -1}}},
        {257, 254, {{0, 254, -1}}},
        {257, 255, {{1, 252, 255}, {3, 3, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "M=" << c.m << " length=" << c.length);
        const Bytes message = Message(c.length);
        Bytes stream;
        // The transfer size equals M here, so batching plays no part; the next tests but one vary
        // it. The callback returns true to let the send go on.
        ASSERT_TRUE(FrameMessage(message.data(), c.length, c.m, c.m, [&](const uint8_t* p, size_t n) {
            stream.insert(stream.end(), p, p + n);
            return true;
        }));
        const auto packets = Parse(stream, c.m);
        // This has to stop the case on a mismatch, since the loop below indexes c.packets by the
        // position in packets.
        ASSERT_EQ(packets.size(), c.packets.size());
        Bytes joined;
        for (size_t i = 0; i < packets.size(); ++i) {
            const auto& [flag, length, total] = c.packets[i];
            EXPECT_EQ(packets[i].flag, flag) << i;
            EXPECT_EQ(packets[i].length, length) << i;
            // A missing total becomes -1, so one integer comparison also fails when a total is
            // there but not expected, or the other way round.
            EXPECT_EQ(packets[i].total ? static_cast<int>(*packets[i].total) : -1, total) << i;
            joined.insert(joined.end(), packets[i].payload.begin(), packets[i].payload.end());
        }
        EXPECT_EQ(joined, message);
        // PacketCount has to agree with the number of packets FrameMessage really produced.
        EXPECT_EQ(qmhmxusb::PacketCount(c.length, c.m), c.packets.size());
    }
}

// Compares raw bytes without Parse, so an error shared by Parse and the framing would still be
// caught. 0x3C is 60 bytes in the first segment and 0x0064 the total of 100. The second packet
// starts at 64 with 0x28, or 40 bytes, which end at 64 + 2 + 40 = 106; the other 22 bytes up to
// 128 are padding.
TEST(UsbFraming, TheHundredByteExampleByteForByte) {
    const Bytes message = Message(100);
    Bytes stream;
    FrameMessage(message.data(), 100, 64, 64, [&](const uint8_t* p, size_t n) {
        stream.insert(stream.end(), p, p + n);
        return true;
    });
    ASSERT_EQ(stream.size(), 128u);
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 4), (Bytes{0x01, 0x3C, 0x00, 0x64}));
    EXPECT_EQ(Bytes(stream.begin() + 4, stream.begin() + 64), Bytes(message.begin(), message.begin() + 60));
    EXPECT_EQ(Bytes(stream.begin() + 64, stream.begin() + 66), (Bytes{0x03, 0x28}));
    EXPECT_EQ(Bytes(stream.begin() + 66, stream.begin() + 106), Bytes(message.begin() + 60, message.end()));
    EXPECT_EQ(Bytes(stream.begin() + 106, stream.end()), Bytes(22, 0));
}

// A write carries as many whole packets as fit in the transfer size, at least one and at most
// 1,024 bytes' worth. For 20,480 bytes at M=64 the first packet takes 60 and the remaining 20,420
// need 330 more, 331 in all: at 1,024 bytes a write that is 20 writes of 16 packets and one of 11.
TEST(UsbFraming, PacketsTravelInBatchesOfTheTransferSize) {
    struct Case {
        uint32_t m, transfer, length;
        std::vector<size_t> writes;  // bytes per write
    };
    std::vector<size_t> of512(41, 512);
    of512.push_back(3 * 64);
    std::vector<size_t> of1024(20, 1024);
    of1024.push_back(11 * 64);
    const Case cases[] = {
        {64, 512, 20480, of512},    // 331 packets: 41 writes of 8, then 3
        {64, 4096, 20480, of1024},  // capped at 1,024 bytes: 16 packets a write
        {64, 64, 100, {64, 64}},    // T = M: every packet alone
        {64, 32, 100, {64, 64}},    // T below M: the same
        {512, 512, 1200, {512, 512, 512}}, {1024, 4096, 2000, {1024, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "M=" << c.m << " T=" << c.transfer << " length=" << c.length);
        const Bytes message = Message(c.length);
        std::vector<size_t> writes;
        Bytes stream;
        ASSERT_TRUE(FrameMessage(message.data(), c.length, c.m, c.transfer, [&](const uint8_t* p, size_t n) {
            writes.push_back(n);
            stream.insert(stream.end(), p, p + n);
            return true;
        }));
        EXPECT_EQ(writes, c.writes);
        Bytes joined;
        // Parse steps by M through the joined stream, so the packets must come out the same
        // however they were grouped into writes.
        for (const auto& p : Parse(stream, c.m)) joined.insert(joined.end(), p.payload.begin(), p.payload.end());
        EXPECT_EQ(joined, message);
    }
}

TEST(UsbFraming, RefusesWhatCannotBeFramed) {
    // One byte more than the limit, so that every length in the table has real bytes behind it.
    const Bytes message = Message(qmhmxusb::kMaxMessage + 1);
    struct Case {
        uint32_t m, length;
        bool ok;
    };
    const Case cases[] = {
        {64, qmhmxusb::kMaxMessage, true},
        {64, qmhmxusb::kMaxMessage + 1, false},
        {64, 0, false},
        {0, 10, false},  // a packet size from the device is never divided by
        {1, 10, false},
        {4, 10, false},  // no room for a first segment's header and a byte
        {5, 10, true},
        {1024, 3000, true},
        {1025, 10, false},  // two packets must fit the send buffer
    };
    for (const Case& c : cases) {
        int writes = 0;
        EXPECT_EQ(FrameMessage(message.data(), c.length, c.m, 4096,
                               [&](const uint8_t*, size_t) {
                                   ++writes;
                                   return true;
                               }),
                  c.ok)
            << "M=" << c.m << " length=" << c.length;
        // A refusal must come before the first write; otherwise the receiver would be left with
        // the start of a message that never ends.
        if (!c.ok) EXPECT_EQ(writes, 0);
    }
    // A failed write ends the send.
    int writes = 0;
    // The callback returns true twice and then false. 2,000 bytes would need 33 packets, so a
    // count of exactly 3 shows that nothing is sent after the failure.
    EXPECT_FALSE(FrameMessage(message.data(), 2000, 64, 64, [&](const uint8_t*, size_t) { return ++writes < 3; }));
    EXPECT_EQ(writes, 3);
}

// ------------------------------------------------------------ reassembly

// A packet of `m` bytes: flag byte as given, length field (the payload's
// length unless `length` says otherwise), total for first segments, payload.
Bytes Packet(uint32_t m, uint8_t flagByte, const Bytes& payload, int total = -1, int length = -1) {
    Bytes p(m, 0);
    const uint32_t w = m > 256 ? 2 : 1;
    const uint32_t l = length >= 0 ? static_cast<uint32_t>(length) : static_cast<uint32_t>(payload.size());
    size_t at = 0;
    p[at++] = flagByte;
    if (w == 2) p[at++] = static_cast<uint8_t>(l >> 8);
    p[at++] = static_cast<uint8_t>(l);
    if (total >= 0) {
        p[at++] = static_cast<uint8_t>(total >> 8);
        p[at++] = static_cast<uint8_t>(total);
    }
    // Stops at the packet's end, so an oversized payload is cut off rather than written past p.
    for (size_t i = 0; i < payload.size() && at < m; ++i) p[at++] = payload[i];
    return p;
}

struct Event {
    uint32_t error;
    Bytes message;
    // EXPECT_EQ on vectors of events needs this comparison.
    bool operator==(const Event& o) const { return error == o.error && message == o.message; }
};

// One Reassembler takes all packets of a call, so the state left by each packet decides how the
// next is judged; a new one per call keeps cases apart.
std::vector<Event> Feed(uint32_t m, const std::vector<Bytes>& packets) {
    auto r = std::make_unique<Reassembler>();
    std::vector<Event> events;
    for (const Bytes& p : packets)
        r->Feed(p.data(), p.size(), m, [&](const uint8_t* bytes, uint32_t n, uint32_t error) {
            // Bytes passed along with an error are dropped, so expected errors are written with an
            // empty message.
            events.push_back({error, error ? Bytes{} : Bytes(bytes, bytes + n)});
        });
    return events;
}

Bytes B(std::initializer_list<uint8_t> b) {
    return Bytes(b);
}

// Covers which packet may follow which. An intruding first segment is reported but does not
// disturb the open message: 'q' and its total of 9 are ignored, and abc + de still meets the
// earlier total of 5. A whole packet that interrupts a message yields only the error and is not
// delivered itself.
TEST(UsbReassembly, PacketsBecomeMessagesOrErrors) {
    struct Case {
        const char* what;
        uint32_t m;
        std::vector<Bytes> packets;
        std::vector<Event> events;
    };
    const Bytes abc = B({'a', 'b', 'c'}), de = B({'d', 'e'});
    // Order errors in these cases read as 100 + 10 * the new packet's kind + the previous kind: a
    // last (3) after a whole (0) is 130, a first (1) after a middle (2) is 112. Error 9 stands for
    // a length or total that does not add up, such as a whole packet claiming 63 bytes where 64 -
    // 2 = 62 fit.
    const Case cases[] = {
        {"whole", 64, {Packet(64, 0, abc)}, {{0, abc}}},
        {"whole of length 0", 64, {Packet(64, 0, {})}, {{0, {}}}},
        {"first and last", 64, {Packet(64, 1, abc, 5), Packet(64, 3, de)}, {{0, B({'a', 'b', 'c', 'd', 'e'})}}},
        {"first, middle, last",
         64,
         {Packet(64, 1, abc, 6), Packet(64, 2, B({'x'})), Packet(64, 3, de)},
         {{0, B({'a', 'b', 'c', 'x', 'd', 'e'})}}},
        {"a middle first counts as inside a message; its last finds total 0",
         64,
         {Packet(64, 2, abc), Packet(64, 3, de)},
         {{9, {}}}},
        {"flag 5 is a first segment, 0x83 a last",
         64,
         {Packet(64, 5, abc, 5), Packet(64, 0x83, de)},
         {{0, B({'a', 'b', 'c', 'd', 'e'})}}},
        {"wrong total, then a fresh message",
         64,
         {Packet(64, 1, abc, 6), Packet(64, 3, de), Packet(64, 1, abc, 4), Packet(64, 3, B({'z'}))},
         {{9, {}}, {0, B({'a', 'b', 'c', 'z'})}}},
        {"M=512 reads two length bytes", 512, {Packet(512, 0, abc)}, {{0, abc}}},
        {"M=512 first and last",
         512,
         {Packet(512, 1, abc, 5), Packet(512, 3, de)},
         {{0, B({'a', 'b', 'c', 'd', 'e'})}}},
        {"whole after first", 64, {Packet(64, 1, abc, 5), Packet(64, 0, de)}, {{101, {}}}},
        {"whole after middle", 64, {Packet(64, 2, abc), Packet(64, 0, de)}, {{102, {}}}},
        {"first after first continues the earlier message",
         64,
         {Packet(64, 1, abc, 5), Packet(64, 1, B({'q'}), 9), Packet(64, 3, de)},
         {{111, {}}, {0, B({'a', 'b', 'c', 'd', 'e'})}}},
        {"first after middle", 64, {Packet(64, 2, abc), Packet(64, 1, de, 2)}, {{112, {}}}},
        {"middle after whole", 64, {Packet(64, 0, abc), Packet(64, 2, de)}, {{0, abc}, {120, {}}}},
        {"middle after last",
         64,
         {Packet(64, 1, abc, 5), Packet(64, 3, de), Packet(64, 2, de)},
         {{0, B({'a', 'b', 'c', 'd', 'e'})}, {123, {}}}},
        {"last after whole", 64, {Packet(64, 0, abc), Packet(64, 3, de)}, {{0, abc}, {130, {}}}},
        {"last after last",
         64,
         {Packet(64, 1, abc, 5), Packet(64, 3, de), Packet(64, 3, de)},
         {{0, B({'a', 'b', 'c', 'd', 'e'})}, {133, {}}}},
        // Length fields that do not fit the packet are refused, not copied.
        {"whole longer than its packet", 64, {Packet(64, 0, abc, -1, 63)}, {{9, {}}}},
        {"whole filling its packet", 64, {Packet(64, 0, Bytes(62, 1))}, {{0, Bytes(62, 1)}}},
        {"first longer than its room", 64, {Packet(64, 1, abc, 100, 61)}, {{9, {}}}},
        {"last longer than its packet", 64, {Packet(64, 1, abc, 5), Packet(64, 3, de, -1, 200)}, {{9, {}}}},
        {"M=512 length above the packet", 512, {Packet(512, 0, abc, -1, 0xFFFF)}, {{9, {}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Feed(c.m, c.packets), c.events) << c.what;
}

// The total is compared when the last segment arrives, so being one byte short gives a single
// error there and none for the 15 middle segments.
TEST(UsbReassembly, AThousandAnnouncedAndNineHundredNinetyNineBrought) {
    std::vector<Bytes> packets{Packet(64, 1, Bytes(60, 1), 1000)};
    for (int i = 0; i < 15; ++i) packets.push_back(Packet(64, 2, Bytes(62, 2)));
    packets.push_back(Packet(64, 3, Bytes(9, 3)));  // 60 + 930 + 9 = 999
    EXPECT_EQ(Feed(64, packets), (std::vector<Event>{{9, {}}}));
}

// The announced 65,535 is far above the 60 + 24,800 + 1 bytes sent, so no message can complete and
// each event has to be error 9. How many events come is left open.
TEST(UsbReassembly, MiddleSegmentsNeverRunPastTheBuffer) {
    // 400 middle segments of 62 bytes would reach 24,800 bytes.
    std::vector<Bytes> packets{Packet(64, 1, Bytes(60, 1), 0xFFFF)};
    for (int i = 0; i < 400; ++i) packets.push_back(Packet(64, 2, Bytes(62, 2)));
    packets.push_back(Packet(64, 3, Bytes(1, 3)));
    const auto events = Feed(64, packets);
    // Without this, the loop below would pass on an empty list.
    ASSERT_FALSE(events.empty());
    for (const auto& e : events) EXPECT_EQ(e.error, 9u);
}

// Feed passes the bytes handed over and M separately, and the length is held against the former.
// The packet is flag, length 2, 'a', 'b': four bytes hold it all, while three leave one payload
// byte missing and are refused even though 2 + 2 is well within M=64.
TEST(UsbReassembly, ShortInputCountsAsZeroPadding) {
    const Bytes p = Packet(64, 0, B({'a', 'b'}));
    // Only the header and payload were handed over: the payload still fits.
    EXPECT_EQ(Feed(64, {Bytes(p.begin(), p.begin() + 4)}), (std::vector<Event>{{0, B({'a', 'b'})}}));
    // A length that reaches past what was handed over is refused.
    EXPECT_EQ(Feed(64, {Bytes(p.begin(), p.begin() + 3)}), (std::vector<Event>{{9, {}}}));
}

}  // namespace
