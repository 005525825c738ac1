// Framing of the byte stream and the unit's side of a connection, driven
// in-process (no sockets).
#include <gtest/gtest.h>

#include <stdexcept>

#include "tools/unitsim/unit.h"
#include "tools/unitsim/wire.h"

namespace {

using unitsim::Bytes;
using unitsim::Framer;
using unitsim::Packet;

Bytes stream() {
    // A command, an empty data packet and a 5-byte trace, back to back.
    Bytes s = unitsim::commandPacket(0x03, {7, 0xFFFFFFFF});
    Bytes d = unitsim::encodePacket(unitsim::kData, {});
    Bytes t = unitsim::encodePacket(unitsim::kTraceData, Bytes{'h', 'e', 'l', 'l', 'o'});
    s.insert(s.end(), d.begin(), d.end());
    s.insert(s.end(), t.begin(), t.end());
    return s;
}

struct Chunking {
    const char* name;
    std::vector<size_t> sizes;  // cycled until the stream is used up
};

class unitsimFramer : public ::testing::TestWithParam<Chunking> {};

TEST_P(unitsimFramer, SamePacketsWhateverTheChunks) {
    Bytes s = stream();
    std::vector<Packet> got;
    Framer f([&](Packet&& p) { got.push_back(std::move(p)); }, [](uint16_t, int16_t) { FAIL(); });
    size_t off = 0, i = 0;
    const auto& sizes = GetParam().sizes;
    while (off < s.size()) {
        size_t n = std::min(sizes[i++ % sizes.size()], s.size() - off);
        f.feed(s.data() + off, n);
        off += n;
    }
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].type, unitsim::kCommand);
    EXPECT_EQ(got[0].code(), 0x03u);
    EXPECT_EQ(got[0].word(2), 0xFFFFFFFFu);
    EXPECT_EQ(got[1].type, unitsim::kData);
    EXPECT_TRUE(got[1].payload.empty());
    EXPECT_EQ(got[2].type, unitsim::kTraceData);
    EXPECT_EQ(got[2].payload, (Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(f.buffered(), 0u);
}

INSTANTIATE_TEST_SUITE_P(unitsim, unitsimFramer,
                         ::testing::Values(Chunking{"Whole", {1000}}, Chunking{"Bytes", {1}},
                                           Chunking{"ThreeThreeTwo", {3, 3, 2}}, Chunking{"OneTwoThree", {1, 2, 3}},
                                           Chunking{"HeaderSplit", {2, 15, 5}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(unitsimFramerErrors, NegativeLengthStopsTheStream) {
    Bytes s = {0, 0, 0xFC, 0xFF, 1, 2, 3, 4};  // length field -4
    Bytes ok = unitsim::commandPacket(0x02);
    s.insert(s.end(), ok.begin(), ok.end());
    int packets = 0, malformed = 0;
    int16_t seen = 0;
    Framer f([&](Packet&&) { ++packets; },
             [&](uint16_t, int16_t len) {
                 ++malformed;
                 seen = len;
             });
    f.feed(s.data(), s.size());
    f.feed(ok.data(), ok.size());
    EXPECT_EQ(packets, 0);
    EXPECT_EQ(malformed, 1);
    EXPECT_EQ(seen, -4);
    EXPECT_TRUE(f.failed());
}

TEST(unitsimFramerErrors, IncompletePacketWaitsForTheRest) {
    Bytes s = unitsim::commandPacket(0x36);
    int packets = 0;
    Framer f([&](Packet&&) { ++packets; }, nullptr);
    f.feed(s.data(), s.size() - 1);
    EXPECT_EQ(packets, 0);
    EXPECT_EQ(f.buffered(), s.size() - 1);
    f.feed(s.data() + s.size() - 1, 1);
    EXPECT_EQ(packets, 1);
}

// Bytes fed from the packet callback come after the rest of the chunk being
// framed, and a callback that throws leaves the packets after its own for
// the next feed, whether the chunk came whole or after a cut packet.
TEST(unitsimFramerCallbacks, FeedFromCallbackAndThrowKeepOrder) {
    const Bytes s = stream();
    const Bytes extra = unitsim::commandPacket(0x02);
    for (size_t cut : {size_t{0}, size_t{5}}) {
        SCOPED_TRACE(cut);
        std::vector<uint16_t> types;
        bool fed = false, threw = false;
        Framer* self = nullptr;
        Framer f(
            [&](Packet&& p) {
                types.push_back(p.type);
                if (!fed) {
                    fed = true;
                    self->feed(extra.data(), extra.size());
                } else if (p.type == unitsim::kData && !threw) {
                    threw = true;
                    throw std::runtime_error("handler failed");
                }
            },
            nullptr);
        self = &f;
        if (cut) f.feed(s.data(), cut);
        EXPECT_THROW(f.feed(s.data() + cut, s.size() - cut), std::runtime_error);
        f.feed(nullptr, 0);
        const Bytes none = unitsim::encodePacket(unitsim::kNotification, {});
        f.feed(none.data(), none.size());
        // The command, the data packet (which threw), the trace, the packet
        // fed from the callback, then the last feed.
        EXPECT_EQ(types, (std::vector<uint16_t>{unitsim::kCommand, unitsim::kData, unitsim::kTraceData,
                                                unitsim::kCommand, unitsim::kNotification}));
        EXPECT_EQ(f.buffered(), 0u);
    }
}

}  // namespace
