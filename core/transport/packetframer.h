#pragma once
// Cuts the byte stream a layer delivers into packets, on the layer's own
// thread: each whole packet goes to the caller's sink at once, in wire order,
// so a received packet reaches its queue without a further thread hop.
//
// A header whose length field has its top bit set is dropped (4 bytes) and
// the next 4 bytes are read as a header; a packet whose memory cannot be
// allocated has its payload skipped, so the next header is read where it
// starts. A data packet longer than the 508 bytes either side puts in one
// is refused the same way (its payload skipped, a line in the log).
//
// The framer notes when the packet it is assembling began: a unit that
// sends a packet a byte at a time can then be timed out per packet, however
// often a byte comes.

#include "core/foundation/vmobject.h"
#include "core/protocol/packet.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

class VMPacketFramer {
public:
    using Sink = std::function<void(SPtr<CDataPacket>&&)>;

    VMPacketFramer() = default;
    VMPacketFramer(const VMPacketFramer&) = delete;
    VMPacketFramer& operator=(const VMPacketFramer&) = delete;

    // Frames the bytes; every packet completed by them goes to the sink, in
    // order, under the framer's lock (so one chunk's packets are never
    // interleaved with another's).
    void Feed(const void* bytes, size_t count, const Sink& sink);
    // The packet being assembled (if any) is thrown away once its last byte
    // came; the packets after it are framed as usual.
    void DropPartial();
    // Forgets everything, for a new link.
    void Reset();
    // Bytes of a packet not yet complete.
    bool HasPartial() const;
    // Milliseconds since the first byte of the packet still incomplete came;
    // 0 when none is.
    uint32_t PartialAgeMs() const;
    // Data packets refused for their length so far.
    uint64_t RefusedCount() const { return m_refused.load(); }

private:
    void ResetLocked();

    mutable std::mutex m_lock;
    unsigned char m_header[VM_PACKET_HEADER_SIZE] = {};
    unsigned int m_headerFill = 0;
    SPtr<CDataPacket> m_packet;  // the packet whose payload is being filled
    unsigned int m_payloadFill = 0;
    unsigned int m_skip = 0;  // payload bytes of an unallocated packet still to skip
    bool m_dropCurrent = false;
    // Steady-clock microseconds when the incomplete packet began; 0 when none.
    std::atomic<int64_t> m_partialSince{0};
    std::atomic<uint64_t> m_refused{0};
};
