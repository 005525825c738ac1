// The USB packet format shared by both directions between the access library
// and the unit's USB main unit: every packet is exactly one full packet of the
// pipe's maximum packet size M, with a segment flag, a payload length of W
// bytes (1 up to M = 256, 2 above, high byte first), in a first segment the
// message's total length (2 bytes, high byte first), the payload and zero
// padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qmhmxusb {

enum SegmentFlag : uint16_t { kWhole = 0, kFirst = 1, kMiddle = 2, kLast = 3, kNoPacketYet = 9 };

constexpr uint32_t kMaxMessage = 20480;    // largest message a send takes
constexpr size_t kSendBuffer = 2048;       // one batch of packets
constexpr uint32_t kMaxBatch = 1024;       // bytes per write, at most
constexpr size_t kReassemblySize = 21480;  // the receive side's message buffer
constexpr uint32_t kMinPacketSize = 5;     // room for a first segment's header and one byte
constexpr uint32_t kMaxPacketSize = 1024;  // two packets fit the send buffer

inline uint32_t LengthWidth(uint32_t packetSize) {
    return packetSize > 256 ? 2 : 1;
}

// A packet size the framing can work with: large enough for a first
// segment's header and one payload byte, small enough for the send buffer.
inline bool PacketSizeUsable(int64_t packetSize) {
    return packetSize >= kMinPacketSize && packetSize <= kMaxPacketSize;
}

// Cuts a message of 1 to kMaxMessage bytes into packets of `packetSize`
// bytes and hands them to `write` in batches of whole packets: a batch is
// written once it holds `transferSize` bytes or more (at most kMaxBatch) and
// after the last packet. Returns false, writing nothing further, as soon as
// `write` fails; also (without writing) for an unusable packet size or
// length.
using BatchWriter = std::function<bool(const uint8_t* bytes, size_t length)>;
bool FrameMessage(const uint8_t* message, uint32_t length, uint32_t packetSize, uint32_t transferSize,
                  const BatchWriter& write);

// The number of packets a message of `length` bytes takes (0 when it cannot
// be framed).
uint32_t PacketCount(uint32_t length, uint32_t packetSize);

// Puts incoming packets together again. Each packet is delivered as a whole
// message, an error code (9: the last segment does not bring the announced
// total, or a length field that does not fit the packet or the buffer;
// 100 + 10 x flag + previous flag: segments out of order), or nothing (the
// message is not complete yet).
class Reassembler {
public:
    using Deliver = std::function<void(const uint8_t* bytes, uint32_t length, uint32_t error)>;

    // The packet is `packetSize` bytes long (shorter input is treated as
    // zero padded).
    void Feed(const uint8_t* packet, size_t size, uint32_t packetSize, const Deliver& deliver);
    void Reset();

    uint16_t SegmentFlag() const { return m_flag; }
    uint16_t TotalLength() const { return m_total; }
    uint16_t ReceivedLength() const { return m_received; }

private:
    uint16_t m_flag = kNoPacketYet;
    uint16_t m_total = 0;
    uint16_t m_received = 0;
    uint8_t m_buffer[kReassemblySize] = {};
};

}  // namespace qmhmxusb
