/*
 * Cuts a byte stream into packets, however the chunks fall. Feed moves between three states:
 * skipping a payload that is not delivered, collecting a header, and filling the payload of
 * m_packet; finished packets go to the sink. What is unfinished at the end of a chunk waits in the
 * members for the next one. m_lock guards this state, while m_partialSince is atomic and holds the
 * time stamp of the unfinished packet, 0 for none.
 */
#include "core/transport/packetframer.h"

#include "core/foundation/vmlog.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

namespace {

int64_t nowMicroseconds() {
    // The steady clock keeps the age independent of changes to the system time.
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void VMPacketFramer::Feed(const void* bytes, size_t count, const Sink& sink) {
    if (!bytes || count == 0) return;
    const auto* p = static_cast<const unsigned char*>(bytes);
    const unsigned char* const end = p + count;
    // The sink runs under this lock, so it must not call back into Feed, DropPartial, Reset or
    // HasPartial; PartialAgeMs takes no lock.
    std::lock_guard<std::mutex> lock(m_lock);
    // Whether the packet incomplete at the end of this chunk is the one that
    // was incomplete at its start (its age then keeps counting).
    bool boundary = false;
    while (p < end) {
        if (m_skip) {
            // With 600 bytes to skip and 256 at hand, 344 remain for later chunks.
            const size_t take = std::min<size_t>(m_skip, static_cast<size_t>(end - p));
            m_skip -= static_cast<unsigned int>(take);
            p += take;
            if (m_skip == 0) {
                m_dropCurrent = false;
                boundary = true;
            }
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
                boundary = true;
                continue;
            }
            if (header.GetType() == VM_PACKET_DATA && length > VM_MAX_DATA_PAYLOAD) {
                // No side puts more in one data packet: the payload is skipped.
                ++m_refused;
                g_log.Log("*** A data packet of %d bytes (more than %d) was refused.\n", static_cast<int>(length),
                          VM_MAX_DATA_PAYLOAD);
                m_skip = static_cast<unsigned int>(length);
                m_dropCurrent = false;
                continue;
            }
            auto packet = SPtr<CDataPacket>::Adopt(new (std::nothrow) CDataPacket());
            if (!packet || !packet->AllocatePacket(length)) {
                // Without memory the packet is lost, but its payload is still skipped so that the
                // next header is found.
                m_skip = static_cast<unsigned int>(length);
                if (m_skip == 0) m_dropCurrent = false;
                continue;
            }
            packet->SetPacketType(header.GetType());
            m_packet = std::move(packet);
            m_payloadFill = 0;
        }
        // A packet without payload falls straight through to delivery rather than wait for more
        // bytes.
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
        boundary = true;
        if (m_dropCurrent) {
            m_dropCurrent = false;
            continue;
        }
        sink(std::move(done));
    }
    // A packet spread over several chunks keeps its first stamp, so its age grows; a new stamp is
    // taken when an earlier packet ended in this chunk.
    if (!(m_headerFill || m_packet || m_skip)) {
        // Whole packets only (the usual chunk): the stamp is written only when it changes.
        if (m_partialSince.load(std::memory_order_relaxed) != 0) m_partialSince.store(0);
    }
    else if (boundary || m_partialSince.load() == 0)
        m_partialSince.store(nowMicroseconds());
}

uint32_t VMPacketFramer::PartialAgeMs() const {
    const int64_t since = m_partialSince.load();
    if (since == 0) return 0;
    // 250900 microseconds give 250 ms.
    const int64_t age = (nowMicroseconds() - since) / 1000;
    return age > 0 ? static_cast<uint32_t>(age) : 0;
}

void VMPacketFramer::DropPartial() {
    std::lock_guard<std::mutex> lock(m_lock);
    // The rest of the packet is still read and counted, so the framing holds; just the delivery is
    // left out. After Reset, by contrast, the next byte is taken as the start of a header.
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

// The caller holds m_lock.
void VMPacketFramer::ResetLocked() {
    m_headerFill = 0;
    m_packet.Reset();
    m_payloadFill = 0;
    m_skip = 0;
    m_dropCurrent = false;
    m_partialSince.store(0);
}
