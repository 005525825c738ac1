// Cutting the received byte stream into packets, however the link splits it.
#include <gtest/gtest.h>

#include "core/transport/packetframer.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes header(uint16_t type, uint16_t length) {
    return {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(length),
            static_cast<uint8_t>(length >> 8)};
}

Bytes packet(uint16_t type, Bytes payload) {
    Bytes out = header(type, static_cast<uint16_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Seen {
    short type;
    Bytes payload;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{type " << s.type << ", " << s.payload.size() << " bytes}";
}

class Collector {
public:
    void feed(VMPacketFramer& framer, const Bytes& bytes, size_t from, size_t count) {
        framer.Feed(bytes.data() + from, count, [this](SPtr<CDataPacket>&& p) {
            short length = 0;
            const unsigned char* payload = p->GetPayload(&length);
            seen.push_back({p->GetPacketType(), Bytes(payload, payload + (length > 0 ? length : 0))});
        });
    }
    std::vector<Seen> seen;
};

Bytes big(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 31 + 7);
    return b;
}

// The same stream cut into chunks in several ways gives the same packets.
TEST(transportFramer, PacketsComeWholeAndInOrderWhateverTheChunks) {
    const Bytes stream = join({packet(0, {1, 2, 3, 4}), packet(2, {}), packet(1, big(508)), packet(4, {9}),
                               header(7, 0x8001),    // a length with its top bit set: the header alone is dropped
                               packet(1, big(509)),  // more than a data packet may carry: refused
                               packet(4, big(600)),  // trace text may be longer
                               packet(9, big(3))});
    const std::vector<Seen> expected{{0, {1, 2, 3, 4}}, {2, {}}, {1, big(508)}, {4, {9}}, {4, big(600)}, {9, big(3)}};

    const std::vector<std::pair<std::string, size_t>> splits{
        {"whole", stream.size()}, {"byte by byte", 1}, {"3 bytes", 3}, {"header size", 4}, {"509 bytes", 509}};
    for (const auto& [name, step] : splits) {
        VMPacketFramer framer;
        Collector c;
        for (size_t off = 0; off < stream.size(); off += step)
            c.feed(framer, stream, off, std::min(step, stream.size() - off));
        EXPECT_EQ(c.seen, expected) << name;
        EXPECT_FALSE(framer.HasPartial()) << name;
        EXPECT_EQ(framer.RefusedCount(), 1u) << name;
    }
}

// A packet's age counts from its first byte, however many bytes follow it
// one by one; a packet begun in the chunk that finished the last one starts
// its own age.
TEST(transportFramer, IncompletePacketAgesFromItsFirstByte) {
    VMPacketFramer framer;
    Collector c;
    const Bytes first = packet(0, big(20));
    EXPECT_EQ(framer.PartialAgeMs(), 0u);
    c.feed(framer, first, 0, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    for (size_t off = 1; off < 10; ++off) c.feed(framer, first, off, 1);  // a trickle renews nothing
    EXPECT_GE(framer.PartialAgeMs(), 50u);
    const Bytes stream = join({first, packet(0, {1})});
    c.feed(framer, stream, 10, first.size() - 10 + 2);  // the rest, and the next packet's first 2 bytes
    EXPECT_LT(framer.PartialAgeMs(), 50u);
    EXPECT_TRUE(framer.HasPartial());
    c.feed(framer, stream, first.size() + 2, stream.size() - first.size() - 2);
    EXPECT_EQ(framer.PartialAgeMs(), 0u);
    EXPECT_EQ(c.seen.size(), 2u);
}

// Emptying the queues throws away the packet being assembled, but the
// packets after it are still framed where they start.
TEST(transportFramer, DroppedPartialKeepsFramingInStep) {
    const Bytes first = packet(1, big(100));
    const Bytes next = packet(0, {5, 6, 7, 8});
    const Bytes stream = join({first, next});
    // Where the stream is cut when the drop comes: in the header, in the
    // payload, at the packet's end (nothing partial: nothing dropped).
    struct Case {
        const char* name;
        size_t cut;
        std::vector<Seen> expected;
    };
    const std::vector<Case> cases{
        {"in the header", 2, {{0, {5, 6, 7, 8}}}},
        {"in the payload", 50, {{0, {5, 6, 7, 8}}}},
        {"between packets", first.size(), {{1, big(100)}, {0, {5, 6, 7, 8}}}},
    };
    for (const Case& k : cases) {
        VMPacketFramer framer;
        Collector c;
        c.feed(framer, stream, 0, k.cut);
        framer.DropPartial();
        c.feed(framer, stream, k.cut, stream.size() - k.cut);
        EXPECT_EQ(c.seen, k.expected) << k.name;
    }
}

TEST(transportFramer, ResetStartsOnAPacketBoundary) {
    VMPacketFramer framer;
    Collector c;
    const Bytes stale = packet(1, big(40));
    c.feed(framer, stale, 0, 10);
    EXPECT_TRUE(framer.HasPartial());
    framer.Reset();
    EXPECT_FALSE(framer.HasPartial());
    const Bytes fresh = packet(0, {1});
    c.feed(framer, fresh, 0, fresh.size());
    EXPECT_EQ(c.seen, (std::vector<Seen>{{0, {1}}}));
}

}  // namespace
