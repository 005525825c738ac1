#pragma once
// Packets as they travel: a 4-byte header (u16 type, u16 payload length,
// little-endian) and the payload; plus the unit-notification object, the
// table buffer and the transfer-progress record.

#include "core/foundation/vmobject.h"

#include <cstdint>
#include <cstddef>

// Packet types.
enum : short {
    VM_PACKET_COMMAND = 0,
    VM_PACKET_DATA = 1,
    VM_PACKET_NOTIFICATION = 2,
    VM_PACKET_TRACE_COMMAND = 3,
    VM_PACKET_TRACE_DATA = 4,
};

inline constexpr int VM_PACKET_HEADER_SIZE = 4;
// Payload bytes the PC puts in one data packet.
inline constexpr int VM_MAX_DATA_PAYLOAD = 508;
// Notification codes on the wire.
inline constexpr uint32_t VM_NOTIFY_KEEPALIVE = 0;
inline constexpr uint32_t VM_NOTIFY_DISCONNECT = 1;
inline constexpr uint32_t VM_NOTIFY_KEEPALIVE_ANSWER = 0x80000000u;

// The packet header; the payload follows it directly in the packet memory.
struct _ESQPACKET {
    unsigned char header[VM_PACKET_HEADER_SIZE];

    short GetType() const;
    void SetType(short type);
    // The length field read as a signed 16-bit value (negative: top bit set).
    short GetLength() const;
    void SetLength(short length);
    unsigned char* Payload() { return header + VM_PACKET_HEADER_SIZE; }
    const unsigned char* Payload() const { return header + VM_PACKET_HEADER_SIZE; }

    // Copies the header bytes only.
    _ESQPACKET& operator=(const _ESQPACKET& other);
};
static_assert(sizeof(_ESQPACKET) == 4);

// Packet memory comes from the C allocator (malloc); a packet of payload n is 4 + n bytes.
_ESQPACKET* VMAllocPacketMemory(int payloadLength);

class CDataPacket : public VMObject {
public:
    CDataPacket() = default;
    ~CDataPacket() override;
    CDataPacket(const CDataPacket&) = delete;
    CDataPacket& operator=(const CDataPacket&) = delete;

    // Frees any packet held, allocates 4 + n bytes and sets the length field
    // to n (the type is left for the caller). False when n is negative or
    // memory runs out (no packet is held then).
    bool AllocatePacket(short payloadLength);
    // Takes ownership of malloc'ed packet memory holding 4 + its length field
    // bytes (a negative length field counts as no payload).
    void SetPacket(_ESQPACKET* packet);
    const _ESQPACKET* GetPacket() const { return m_packet; }
    // Gives the packet memory to the caller (who frees it with free()).
    _ESQPACKET* Detach();

    void SetPacketType(short type);
    short GetPacketType() const;
    // False (nothing changed) for a negative size or one beyond the room allocated.
    bool SetPayloadSize(short size);
    short GetPayloadSize() const;
    // Sets the length field to n and copies n bytes; false (nothing changed)
    // when n is negative or beyond the room allocated.
    bool SetPayload(const void* bytes, short n);
    // The payload, or null when there is none (length 0 or no packet);
    // stores the length when asked.
    unsigned char* GetPayload(short* length = nullptr);
    const unsigned char* GetPayload(short* length = nullptr) const;
    // n + 4, or 0 without packet memory.
    unsigned int GetEntireSize() const;
    // Room for payload bytes in the memory held.
    unsigned int GetCapacity() const { return m_capacity; }

    // The u32 at payload word index, or false when the payload is too short.
    bool GetPayloadWord(unsigned int index, uint32_t& value) const;

private:
    void FreePacket();

    _ESQPACKET* m_packet = nullptr;
    unsigned int m_capacity = 0;
};

#pragma pack(push, 1)
struct _VMNotificationData {
    uint32_t code;
    uint16_t length;
    unsigned char data[1];  // length bytes
};
#pragma pack(pop)

// A notification from the unit (or to it): code and data bytes.
class CVMNotification : public VMObject {
public:
    CVMNotification() = default;
    ~CVMNotification() override;
    CVMNotification(const CVMNotification&) = delete;
    CVMNotification& operator=(const CVMNotification&) = delete;

    // Replaces the block with code and a copy of the data bytes; false when memory runs out.
    bool SetNotification(uint32_t code, const void* data = nullptr, uint16_t length = 0);
    const _VMNotificationData* GetData() const { return m_block; }
    // 0xFFFFFFFF without a block.
    uint32_t GetCode() const;
    uint16_t GetDataLength() const;

    // The type-2 payload: the code then the data bytes (0xFFFFFFFF alone without a block).
    bool BuildPacket(CDataPacket& packet) const;

private:
    _VMNotificationData* m_block = nullptr;
};

// The growable byte buffer that carries one table.
class CDataBuffer : public VMObject {
public:
    CDataBuffer() = default;
    // Throws VMMemoryException when memory runs out.
    explicit CDataBuffer(unsigned int size);
    CDataBuffer(const CDataBuffer& other);
    ~CDataBuffer() override;
    // Throws VMMemoryException (leaving this empty) when memory runs out.
    CDataBuffer& operator=(const CDataBuffer& other);

    // Resizes keeping the first min(old, new) bytes; false leaves it unchanged.
    bool Alloc(unsigned int size);
    void Free();
    // Writes the low byte of value into count bytes from offset; count -1
    // means to the end. The range is clipped to the buffer.
    void Fill(int value, int count, int offset);

    operator unsigned char*() { return m_bytes; }
    operator const unsigned char*() const { return m_bytes; }
    unsigned char* GetBytes() { return m_bytes; }
    const unsigned char* GetBytes() const { return m_bytes; }
    unsigned char& operator[](int index) { return m_bytes[index]; }
    const unsigned char& operator[](int index) const { return m_bytes[index]; }
    unsigned char* operator+(unsigned int offset) { return m_bytes + offset; }
    unsigned char* operator+(int offset) { return m_bytes + offset; }
    unsigned int GetSize() const { return m_size; }

private:
    unsigned char* m_bytes = nullptr;
    unsigned int m_size = 0;
};

// Progress codes the transport engine queues during table transfers.
enum : int {
    VM_PROGRESS_START = 1,
    VM_PROGRESS_SENT = 2,
    VM_PROGRESS_RECEIVED = 3,
    VM_PROGRESS_DONE = 4,
    VM_PROGRESS_SIZE = 5,
};

class CPCNotification : public VMObject {
public:
    CPCNotification() = default;
    ~CPCNotification() override;
    CPCNotification(const CPCNotification&) = delete;
    CPCNotification& operator=(const CPCNotification&) = delete;

    void SetNotificationCode(int code) { m_code = code; }
    int GetNotificationCode() const { return m_code; }
    // Takes ownership of a malloc'ed block of size bytes.
    void SetNotificationData(void* data, unsigned int size);
    // False when memory runs out (no data is held then).
    bool CopyNotificationData(const void* bytes, unsigned int n);
    const void* GetNotificationData() const { return m_data; }
    unsigned int GetNotificationDataSize() const { return m_size; }
    void FreeNotificationData();
    // The u32 of codes 2, 3 and 5; false when the data holds fewer than 4 bytes.
    bool GetDataWord(uint32_t& value) const;

private:
    int m_code = 0;
    void* m_data = nullptr;  // m_inline, or a malloc'ed block
    unsigned int m_size = 0;
    alignas(8) unsigned char m_inline[8] = {};
};
