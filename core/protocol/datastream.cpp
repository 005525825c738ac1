/*
 * Turns queued heap copies of byte chunks into reads of an exact count, and cuts packets from
 * them. Write appends a chunk; Read copies from the oldest one, which stays linked while
 * m_position moves through it and is unlinked and freed once used up. m_current and m_position
 * change only under the access lock, which is taken before the list lock and released before a
 * wait. VMReadPacket reads header and payload in separate Read calls, so a stream needs one packet
 * reader at a time.
 */
#include "core/protocol/datastream.h"

#include <cstdlib>
#include <cstring>
#include <new>

CDataStream::CDataStream(VMHandle shutdownEvent) {
    SetShutdownEvent(shutdownEvent);
}

CDataStream::~CDataStream() {
    EmptyQueue();
}

void CDataStream::FreeItem(_DataItem* item) {
    if (!item) return;
    std::free(item->bytes);
    delete item;
}

void CDataStream::SetShutdownEvent(VMHandle shutdownEvent) {
    m_shutdown = shutdownEvent;
    SetExtraEvent1(shutdownEvent);
}

unsigned int CDataStream::Write(const void* bytes, unsigned int n) {
    if (n == 0 || !bytes) return 0;
    VMLock lock(m_accessLock);
    auto* item = new (std::nothrow) _DataItem{n, nullptr};
    if (!item) return 0;
    item->bytes = static_cast<unsigned char*>(std::malloc(n));
    if (!item->bytes) {
        delete item;
        return 0;
    }
    std::memcpy(item->bytes, bytes, n);
    if (!Append(item)) {
        FreeItem(item);
        return 0;
    }
    return n;
}

unsigned int CDataStream::Read(void* destination, unsigned int n) {
    auto* out = static_cast<unsigned char*>(destination);
    unsigned int done = 0;
    while (done < n) {
        {
            VMLock lock(m_accessLock);
            if (!m_current) {
                // Take the oldest chunk; the access lock keeps EmptyQueue from freeing it under us.
                VMLock listLock(m_listLock);
                // The chunk is only looked at here and stays linked, so EmptyQueue still finds and
                // frees a partly read one.
                if (Node* head = HeadLocked()) {
                    m_current = head->item;
                    m_position = 0;
                }
            }
            if (m_current) {
                const unsigned int left = m_current->size - m_position;
                // Takes the smaller of what the chunk holds and what is still wanted. With chunks
                // of 3 and 10 bytes, a Read of 4 takes 3, frees the first chunk, then takes 1 and
                // leaves m_position at 1.
                const unsigned int take = left < n - done ? left : n - done;
                std::memcpy(out + done, m_current->bytes + m_position, take);
                m_position += take;
                done += take;
                if (m_position == m_current->size) {
                    _DataItem* finished = m_current;
                    m_current = nullptr;
                    m_position = 0;
                    // Must come before FreeItem, or the list would still point at freed memory.
                    Remove(finished);
                    FreeItem(finished);
                }
                continue;
            }
        }
        // Nothing queued: wait (without the access lock) for a chunk or an extra event.
        _DataItem* ignored = nullptr;
        const long result = GetItem(ignored, VM_INFINITE, false);
        if (result != vmproto::kResultOk) return 0;
    }
    return n;
}

void CDataStream::EmptyQueue() {
    VMLock lock(m_accessLock);
    _DataItem* item = nullptr;
    while (TakeHead(item)) FreeItem(item);
    // The current chunk was still linked, so it has been freed with the rest.
    m_current = nullptr;
    m_position = 0;
}

VMPacketCut VMReadPacket(CDataStream& stream, SPtr<CDataPacket>& out) {
    out.Reset();
    _ESQPACKET header;
    if (stream.Read(&header, VM_PACKET_HEADER_SIZE) != VM_PACKET_HEADER_SIZE) return VMPacketCut::Stopped;
    const short length = header.GetLength();
    // A field of 0x8000 reads as -32768. Only the four header bytes have been consumed at this
    // point.
    if (length < 0) return VMPacketCut::BadLength;

    auto packet = SPtr<CDataPacket>::Adopt(new (std::nothrow) CDataPacket());
    if (!packet || !packet->AllocatePacket(length)) {
        // Skip the payload so that the next header is read where it starts.
        unsigned char scratch[256];
        unsigned int left = static_cast<unsigned int>(length);
        // A payload of 600 bytes is dropped in reads of 256, 256 and 88.
        while (left) {
            const unsigned int take = left < sizeof scratch ? left : sizeof scratch;
            if (stream.Read(scratch, take) != take) return VMPacketCut::Stopped;
            left -= take;
        }
        return VMPacketCut::NoMemory;
    }
    packet->SetPacketType(header.GetType());
    if (length > 0) {
        short room = 0;
        unsigned char* payload = packet->GetPayload(&room);
        if (stream.Read(payload, static_cast<unsigned int>(length)) != static_cast<unsigned int>(length))
            return VMPacketCut::Stopped;
    }
    // Set only for a whole packet; the Reset at the top leaves out empty for the other outcomes.
    out = std::move(packet);
    return VMPacketCut::Packet;
}
