/*
 * Cuts outgoing messages into fixed-size USB packets and joins incoming ones again. FrameMessage
 * takes the packet count from PacketCount, fills packets in a local buffer and hands them on in
 * batches. Reassembler works as a state machine over one packet per Feed call: the previous
 * segment flag decides whether the new segment may follow, and the announced total decides whether
 * the message is complete.
 */
#include "usb/library/framing.h"

#include <algorithm>
#include <cstring>

namespace qmhmxusb {

uint32_t PacketCount(uint32_t length, uint32_t packetSize) {
    if (length == 0 || length > kMaxMessage || !PacketSizeUsable(packetSize)) return 0;
    const uint32_t w = LengthWidth(packetSize);
    const uint32_t room = packetSize - 1 - w;
    if (length <= room) return 1;
    const uint32_t firstRoom = packetSize - 3 - w;
    // The first segment also carries the total, so it holds two bytes less. With 64-byte packets
    // it takes 60 bytes and the others 62: a length of 122 gives 61 / 62 + 2 = 2 packets, 123
    // gives 62 / 62 + 2 = 3.
    return (length - firstRoom - 1) / room + 2;
}

bool FrameMessage(const uint8_t* message, uint32_t length, uint32_t packetSize, uint32_t transferSize,
                  const BatchWriter& write) {
    const uint32_t count = PacketCount(length, packetSize);
    if (count == 0 || !message) return false;
    const uint32_t w = LengthWidth(packetSize);
    const uint32_t room = packetSize - 1 - w;
    // With a transfer size of 100 and 64-byte packets, a batch goes out at 128 bytes. A transfer
    // size of 0 sends each packet alone.
    const uint32_t batch = std::min(transferSize, kMaxBatch);
    uint8_t buffer[kSendBuffer];
    size_t used = 0;
    uint32_t taken = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* p = buffer + used;
        // Provides the zero padding and removes what an earlier batch left in the buffer.
        std::memset(p, 0, packetSize);
        uint8_t flag = kWhole;
        if (count > 1) flag = i == 0 ? kFirst : (i + 1 == count ? kLast : kMiddle);
        // A first segment is always full, since a message is split only when it exceeds room. 100
        // bytes in 64-byte packets go as 60 and 40.
        uint32_t payload = flag == kFirst ? packetSize - 3 - w : std::min(room, length - taken);
        size_t at = 0;
        p[at++] = flag;
        if (w == 2) p[at++] = static_cast<uint8_t>(payload >> 8);
        p[at++] = static_cast<uint8_t>(payload);
        if (flag == kFirst) {
            p[at++] = static_cast<uint8_t>(length >> 8);
            p[at++] = static_cast<uint8_t>(length);
        }
        std::memcpy(p + at, message + taken, payload);
        taken += payload;
        used += packetSize;
        // A batch never outgrows the buffer: packets are at most kMaxBatch
        // bytes and a batch is written once it holds kMaxBatch or more.
        if (used >= batch || i + 1 == count) {
            if (!write(buffer, used)) return false;
            used = 0;
        }
    }
    return true;
}

void Reassembler::Reset() {
    m_flag = kNoPacketYet;
    m_total = 0;
    m_received = 0;
}

void Reassembler::Feed(const uint8_t* packet, size_t size, uint32_t packetSize, const Deliver& deliver) {
    auto byte = [&](size_t i) -> uint32_t { return i < size && i < packetSize ? packet[i] : 0; };
    const uint16_t previous = m_flag;
    // The mask leaves 0 to 3, so no packet can imitate kNoPacketYet, which is 9.
    const uint16_t current = static_cast<uint16_t>(byte(0) & 3);
    // Stored before any check, so a refused packet also counts as the previous one for the next
    // call.
    m_flag = current;
    const uint32_t w = LengthWidth(packetSize);
    const uint32_t h = 1 + w;
    const uint32_t length = w == 2 ? byte(1) * 256 + byte(2) : byte(1);
    // The payload must lie inside the packet as received.
    auto fits = [&](uint32_t offset) {
        const uint64_t end = uint64_t{offset} + length;
        return end <= packetSize && end <= size;
    };
    // True when no message is under way, which is when a whole or first segment may come. A whole
    // segment after a first one gives error 101.
    const bool inside = previous == kWhole || previous == kLast || previous == kNoPacketYet;
    switch (current) {
        case kWhole:
            if (!inside) return deliver(nullptr, 0, 100 + previous);
            if (!fits(h)) return deliver(nullptr, 0, 9);
            m_total = m_received = static_cast<uint16_t>(length);
            // Delivered straight from the caller's packet, without passing through m_buffer.
            return deliver(packet + h, length, 0);
        case kFirst:
            if (!inside) return deliver(nullptr, 0, 110 + previous);
            if (!fits(h + 2)) {
                // Nothing of the message is kept: its later segments cannot
                // bring the announced total.
                m_total = m_received = 0;
                return deliver(nullptr, 0, 9);
            }
            m_total = static_cast<uint16_t>(byte(h) * 256 + byte(h + 1));
            std::memcpy(m_buffer, packet + h + 2, length);
            m_received = static_cast<uint16_t>(length);
            return;
        case kMiddle:
            if (previous == kWhole || previous == kLast) return deliver(nullptr, 0, 120 + previous);
            // A refused segment is not added to m_received, so the sum checked at the last segment
            // lacks it.
            if (!fits(h) || m_received + length > kReassemblySize) return deliver(nullptr, 0, 9);
            std::memcpy(m_buffer + m_received, packet + h, length);
            m_received = static_cast<uint16_t>(m_received + length);
            return;
        default:  // kLast
            if (previous == kWhole || previous == kLast) return deliver(nullptr, 0, 130 + previous);
            // After a first segment of 60 bytes announcing 100, a last one must bring exactly 40.
            if (!fits(h) || m_received + length != m_total || m_received + length > kReassemblySize)
                return deliver(nullptr, 0, 9);
            std::memcpy(m_buffer + m_received, packet + h, length);
            m_received = static_cast<uint16_t>(m_received + length);
            // Points into the object's own buffer, which later segments overwrite, so a receiver
            // has to copy what it keeps.
            return deliver(m_buffer, m_received, 0);
    }
}

}  // namespace qmhmxusb
