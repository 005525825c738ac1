#include "core/transport/packetframer.h"

#include <algorithm>
#include <cstring>
#include <new>

void VMPacketFramer::Feed(const void* bytes, size_t count, const Sink& sink) {
    if (!bytes || count == 0) return;
    const auto* p = static_cast<const unsigned char*>(bytes);
    const unsigned char* const end = p + count;
    std::lock_guard<std::mutex> lock(m_lock);
    while (p < end) {
        if (m_skip) {
            const size_t take = std::min<size_t>(m_skip, static_cast<size_t>(end - p));
            m_skip -= static_cast<unsigned int>(take);
            p += take;
            if (m_skip == 0) m_dropCurrent = false;
            continue;
        }
        if (!m_packet) {
            // The header, which may come split over several chunks.
            const size_t take = std::min<size_t>(VM_PACKET_HEADER_SIZE - m_headerFill, static_cast<size_t>(end - p));
            std::memcpy(m_header + m_headerFill, p, take);
            m_headerFill += static_cast<unsigned int>(take);
            p += take;
            if (m_headerFill < VM_PACKET_HEADER_SIZE) break;
            m_headerFill = 0;
            _ESQPACKET header;
            std::memcpy(header.header, m_header, VM_PACKET_HEADER_SIZE);
            const short length = header.GetLength();
            if (length < 0) {
                m_dropCurrent = false;  // the header is all there was of that packet
                continue;
            }
            auto packet = SPtr<CDataPacket>::Adopt(new (std::nothrow) CDataPacket());
            if (!packet || !packet->AllocatePacket(length)) {
                m_skip = static_cast<unsigned int>(length);
                if (m_skip == 0) m_dropCurrent = false;
                continue;
            }
            packet->SetPacketType(header.GetType());
            m_packet = std::move(packet);
            m_payloadFill = 0;
        }
        const unsigned int length = static_cast<unsigned int>(m_packet->GetPayloadSize());
        if (m_payloadFill < length) {
            const size_t take = std::min<size_t>(length - m_payloadFill, static_cast<size_t>(end - p));
            std::memcpy(m_packet->GetPayload() + m_payloadFill, p, take);
            m_payloadFill += static_cast<unsigned int>(take);
            p += take;
            if (m_payloadFill < length) break;
        }
        SPtr<CDataPacket> done = std::move(m_packet);
        m_payloadFill = 0;
        if (m_dropCurrent) {
            m_dropCurrent = false;
            continue;
        }
        sink(std::move(done));
    }
}

void VMPacketFramer::DropPartial() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_headerFill || m_packet || m_skip) m_dropCurrent = true;
}

void VMPacketFramer::Reset() {
    std::lock_guard<std::mutex> lock(m_lock);
    ResetLocked();
}

bool VMPacketFramer::HasPartial() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_headerFill || m_packet || m_skip;
}

void VMPacketFramer::ResetLocked() {
    m_headerFill = 0;
    m_packet.Reset();
    m_payloadFill = 0;
    m_skip = 0;
    m_dropCurrent = false;
}
