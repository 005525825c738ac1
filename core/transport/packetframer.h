#pragma once
// Cuts the byte stream a layer delivers into packets, on the layer's own
// thread: each whole packet goes to the caller's sink at once, in wire order,
// so a received packet reaches its queue without a further thread hop.
//
// A header whose length field has its top bit set is dropped (4 bytes) and
// the next 4 bytes are read as a header; a packet whose memory cannot be
// allocated has its payload skipped, so the next header is read where it
// starts.

#include "core/foundation/vmobject.h"
#include "core/protocol/packet.h"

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

private:
    void ResetLocked();

    mutable std::mutex m_lock;
    unsigned char m_header[VM_PACKET_HEADER_SIZE] = {};
    unsigned int m_headerFill = 0;
    SPtr<CDataPacket> m_packet;  // the packet whose payload is being filled
    unsigned int m_payloadFill = 0;
    unsigned int m_skip = 0;  // payload bytes of an unallocated packet still to skip
    bool m_dropCurrent = false;
};
