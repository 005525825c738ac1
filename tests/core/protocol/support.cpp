/*
 * Builds the byte strings the protocol tests expect and copies out those a packet object holds, so
 * that both sides compare as plain vectors.
 */
#include "support.h"

#include <cstdio>

namespace cptest {

// The low byte goes first: 0x01020304 becomes 04 03 02 01.
Bytes Words(std::initializer_list<uint32_t> words) {
    Bytes out;
    for (uint32_t w : words) {
        out.push_back(static_cast<uint8_t>(w));
        out.push_back(static_cast<uint8_t>(w >> 8));
        out.push_back(static_cast<uint8_t>(w >> 16));
        out.push_back(static_cast<uint8_t>(w >> 24));
    }
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes PacketBytes(const CDataPacket& packet) {
    const auto* raw = reinterpret_cast<const uint8_t*>(packet.GetPacket());
    // A packet object without data gives an empty vector.
    if (!raw) return {};
    return Bytes(raw, raw + packet.GetEntireSize());
}

Bytes PayloadBytes(const CDataPacket& packet) {
    short length = 0;
    const uint8_t* payload = packet.GetPayload(&length);
    if (!payload) return {};
    return Bytes(payload, payload + length);
}

std::string Hex(const Bytes& bytes) {
    std::string out;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X ", v);
        out += b;
    }
    // Drops the last separator; pop_back on an empty string would be undefined.
    if (!out.empty()) out.pop_back();
    return out;
}

}  // namespace cptest
