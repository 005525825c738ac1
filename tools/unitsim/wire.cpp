#include "tools/unitsim/wire.h"

#include <cstring>

namespace unitsim {

void putU16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void putU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t getU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::optional<uint32_t> Packet::code() const {
    return word(0);
}

std::optional<uint32_t> Packet::word(size_t i) const {
    if (payload.size() < 4 * (i + 1)) return std::nullopt;
    return getU32(payload.data() + 4 * i);
}

Bytes encodePacket(uint16_t type, std::span<const uint8_t> payload) {
    // Sized once and filled in place: one allocation, one copy of the payload.
    Bytes out(kHeaderSize + payload.size());
    const auto n = static_cast<uint16_t>(payload.size());
    out[0] = static_cast<uint8_t>(type);
    out[1] = static_cast<uint8_t>(type >> 8);
    out[2] = static_cast<uint8_t>(n);
    out[3] = static_cast<uint8_t>(n >> 8);
    if (!payload.empty()) std::memcpy(out.data() + kHeaderSize, payload.data(), payload.size());
    return out;
}

Bytes commandPayload(uint32_t code, std::span<const uint32_t> words) {
    Bytes out;
    out.reserve(4 + 4 * words.size());
    putU32(out, code);
    for (uint32_t w : words) putU32(out, w);
    return out;
}

Bytes commandPacket(uint32_t code, std::initializer_list<uint32_t> words) {
    // Framed in place: one allocation per packet.
    Bytes out;
    out.reserve(kHeaderSize + 4 + 4 * words.size());
    putU16(out, kCommand);
    putU16(out, static_cast<uint16_t>(4 + 4 * words.size()));
    putU32(out, code);
    for (uint32_t w : words) putU32(out, w);
    return out;
}

Framer::Framer(PacketFn onPacket, MalformedFn onMalformed)
    : m_onPacket(std::move(onPacket)), m_onMalformed(std::move(onMalformed)) {}

void Framer::feed(const uint8_t* bytes, size_t count) {
    if (m_failed || count == 0) return;
    m_buf.insert(m_buf.end(), bytes, bytes + count);
    // Bytes fed from a packet callback wait in the buffer behind the rest:
    // the loop below frames them in order.
    if (m_feeding) return;
    struct Feeding {
        bool& flag;
        explicit Feeding(bool& f) : flag(f) { flag = true; }
        ~Feeding() { flag = false; }
    } feeding(m_feeding);
    while (!m_failed && m_buf.size() - m_pos >= kHeaderSize) {
        const uint8_t* h = m_buf.data() + m_pos;
        const uint16_t type = uint16_t(h[0] | h[1] << 8);
        const int16_t len = static_cast<int16_t>(uint16_t(h[2] | h[3] << 8));
        if (len < 0) {
            m_failed = true;
            m_buf.clear();
            m_pos = 0;
            if (m_onMalformed) m_onMalformed(type, len);
            return;
        }
        const size_t n = static_cast<size_t>(len);
        if (m_buf.size() - m_pos < kHeaderSize + n) break;
        Packet p;
        p.type = type;
        p.lengthField = len;
        p.payload.assign(h + kHeaderSize, h + kHeaderSize + n);
        // Past the packet before its callback: one that throws leaves the
        // stream at the next packet.
        m_pos += kHeaderSize + n;
        if (m_onPacket) m_onPacket(std::move(p));
    }
    if (m_pos == m_buf.size()) {
        m_buf.clear();
        m_pos = 0;
    } else if (m_pos * 2 >= m_buf.size()) {
        // Drop framed bytes once they are most of the buffer.
        m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(m_pos));
        m_pos = 0;
    }
}

}  // namespace unitsim
