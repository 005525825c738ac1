#pragma once
// The queue of received byte chunks between a transport layer (which
// delivers bytes in whatever sizes the wire gives) and the packet receiver
// (which needs exact byte counts), and the cutting of packets from it.

#include "core/protocol/packet.h"
#include "core/protocol/waitqueue.h"

#include <cstdint>

struct _DataItem {
    uint32_t size;
    unsigned char* bytes;  // C allocator
};

class CDataStream : public VMWaitQueue<_DataItem*> {
public:
    // The shutdown event (may be null) ends every Read that has to wait.
    explicit CDataStream(VMHandle shutdownEvent = nullptr);
    ~CDataStream() override;

    // Queues a copy of the bytes; returns n, or 0 when memory runs out
    // (nothing is queued then). Never blocks on a waiting reader.
    unsigned int Write(const void* bytes, unsigned int n);
    // Delivers exactly n bytes, waiting without limit for chunks; 0 when a
    // wait was ended by an extra event (bytes already copied are lost).
    unsigned int Read(void* destination, unsigned int n);
    // Frees every queued chunk and the partly read one, without waiting.
    void EmptyQueue();
    void SetShutdownEvent(VMHandle shutdownEvent);
    VMHandle GetShutdownEvent() const { return m_shutdown; }
    VMCriticalSection& GetAccessLock() { return m_accessLock; }

private:
    static void FreeItem(_DataItem* item);

    _DataItem* m_current = nullptr;
    uint32_t m_position = 0;
    VMHandle m_shutdown = nullptr;
    VMCriticalSection m_accessLock;
};

// Outcome of cutting one packet from the stream.
enum class VMPacketCut {
    Packet,     // a whole packet was read
    Stopped,    // the stream's wait was ended by an extra event
    BadLength,  // the length field had its top bit set: header dropped
    NoMemory,   // no memory for the packet: its payload was skipped
};

// Reads one header and its payload. On Packet, out holds a new packet with
// one reference owned by out.
VMPacketCut VMReadPacket(CDataStream& stream, SPtr<CDataPacket>& out);
