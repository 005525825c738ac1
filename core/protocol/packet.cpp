/*
 * Holds the memory behind packets, notifications, table buffers and progress records, each object
 * owning one block from the C allocator. A CDataPacket keeps its payload room in m_capacity apart
 * from the length field in the header, and its setters and getters check one against the other.
 * CVMNotification turns its block into a packet through AllocatePacket and GetPayload.
 * CPCNotification can also keep its data in a small array inside itself, so its code compares
 * m_data with m_inline before freeing.
 */
#include "core/protocol/packet.h"

#include "core/foundation/vmexception.h"
#include "core/protocol/wire.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// ---- _ESQPACKET

short _ESQPACKET::GetType() const {
    return static_cast<short>(vmwire::GetU16(header));
}

void _ESQPACKET::SetType(short type) {
    vmwire::PutU16(header, static_cast<uint16_t>(type));
}

short _ESQPACKET::GetLength() const {
    return static_cast<short>(vmwire::GetU16(header + 2));
}

void _ESQPACKET::SetLength(short length) {
    vmwire::PutU16(header + 2, static_cast<uint16_t>(length));
}

_ESQPACKET& _ESQPACKET::operator=(const _ESQPACKET& other) {
    std::memcpy(header, other.header, sizeof header);
    return *this;
}

_ESQPACKET* VMAllocPacketMemory(int payloadLength) {
    // The upper limit is the largest length that stays positive in the signed 16-bit length field.
    // A payload of 0 is valid and gives just the 4 header bytes.
    if (payloadLength < 0 || payloadLength > 0x7FFF) return nullptr;
    return static_cast<_ESQPACKET*>(std::malloc(static_cast<std::size_t>(VM_PACKET_HEADER_SIZE + payloadLength)));
}

// ---- CDataPacket

CDataPacket::~CDataPacket() {
    FreePacket();
}

void CDataPacket::FreePacket() {
    std::free(m_packet);
    m_packet = nullptr;
    m_capacity = 0;
}

bool CDataPacket::AllocatePacket(short payloadLength) {
    FreePacket();
    _ESQPACKET* packet = VMAllocPacketMemory(payloadLength);
    if (!packet) return false;
    // Clears the header only, so the type starts as 0 while the payload bytes stay uninitialised
    // until the caller fills them.
    std::memset(packet->header, 0, VM_PACKET_HEADER_SIZE);
    packet->SetLength(payloadLength);
    m_packet = packet;
    m_capacity = static_cast<unsigned int>(payloadLength);
    return true;
}

void CDataPacket::SetPacket(_ESQPACKET* packet) {
    // Handing back the packet already held must stop here, since FreePacket would free the memory
    // about to be kept.
    if (packet == m_packet) return;
    FreePacket();
    m_packet = packet;
    // The size of the block can't be asked for, so the room is taken from the length field, which
    // must be right before the call.
    m_capacity = packet && packet->GetLength() > 0 ? static_cast<unsigned int>(packet->GetLength()) : 0;
}

_ESQPACKET* CDataPacket::Detach() {
    _ESQPACKET* packet = m_packet;
    m_packet = nullptr;
    m_capacity = 0;
    return packet;
}

void CDataPacket::SetPacketType(short type) {
    if (m_packet) m_packet->SetType(type);
}

short CDataPacket::GetPacketType() const {
    return m_packet ? m_packet->GetType() : 0;
}

bool CDataPacket::SetPayloadSize(short size) {
    // The limit is the room allocated, not the current length. A packet allocated for 508 bytes
    // can be cut to 100 and later set back to 508.
    if (!m_packet || size < 0 || static_cast<unsigned int>(size) > m_capacity) return false;
    m_packet->SetLength(size);
    return true;
}

short CDataPacket::GetPayloadSize() const {
    return m_packet ? m_packet->GetLength() : 0;
}

bool CDataPacket::SetPayload(const void* bytes, short n) {
    if (!m_packet || n < 0 || static_cast<unsigned int>(n) > m_capacity || (n > 0 && !bytes)) return false;
    m_packet->SetLength(n);
    if (n > 0) std::memcpy(m_packet->Payload(), bytes, static_cast<std::size_t>(n));
    return true;
}

const unsigned char* CDataPacket::GetPayload(short* length) const {
    const short n = m_packet ? m_packet->GetLength() : 0;
    // A length field that is negative or larger than the room is treated as no payload, so callers
    // get null and 0 rather than a range past the block.
    const short usable = n > 0 && static_cast<unsigned int>(n) <= m_capacity ? n : 0;
    if (length) *length = usable;
    return usable > 0 ? m_packet->Payload() : nullptr;
}

unsigned char* CDataPacket::GetPayload(short* length) {
    return const_cast<unsigned char*>(static_cast<const CDataPacket*>(this)->GetPayload(length));
}

unsigned int CDataPacket::GetEntireSize() const {
    if (!m_packet) return 0;
    const short n = m_packet->GetLength();
    // Here a length beyond the room is clipped to it, so the result never exceeds the memory
    // accounted for.
    return VM_PACKET_HEADER_SIZE + (n > 0 ? static_cast<unsigned int>(std::min<unsigned int>(n, m_capacity)) : 0u);
}

bool CDataPacket::GetPayloadWord(unsigned int index, uint32_t& value) const {
    short length = 0;
    const unsigned char* payload = GetPayload(&length);
    // The whole word must fit: with 8 payload bytes, index 1 ends at byte 8 and passes, while
    // index 2 would end at 12 and fails.
    if (!payload || (static_cast<unsigned long>(index) + 1) * 4 > static_cast<unsigned long>(length)) return false;
    value = vmwire::GetU32(payload + index * 4);
    return true;
}

// ---- CVMNotification

CVMNotification::~CVMNotification() {
    std::free(m_block);
}

bool CVMNotification::SetNotification(uint32_t code, const void* data, uint16_t length) {
    if (length && !data) return false;
    auto* block = static_cast<_VMNotificationData*>(std::malloc(offsetof(_VMNotificationData, data) + length + 1u));
    if (!block) return false;
    block->code = code;
    block->length = length;
    if (length) std::memcpy(block->data, data, length);
    // The old block goes only after the new one is filled. A failed allocation therefore keeps the
    // previous notification, and data may point into the old block.
    std::free(m_block);
    m_block = block;
    return true;
}

uint32_t CVMNotification::GetCode() const {
    return m_block ? m_block->code : 0xFFFFFFFFu;
}

uint16_t CVMNotification::GetDataLength() const {
    return m_block ? m_block->length : 0;
}

bool CVMNotification::BuildPacket(CDataPacket& packet) const {
    const uint16_t length = GetDataLength();
    // The code takes 4 payload bytes, so at most 32763 data bytes fit. Checking first leaves the
    // caller's packet untouched on failure and keeps the cast to short from turning negative.
    if (4u + length > 0x7FFFu) return false;
    if (!packet.AllocatePacket(static_cast<short>(4 + length))) return false;
    packet.SetPacketType(VM_PACKET_NOTIFICATION);
    unsigned char* payload = packet.GetPayload();
    vmwire::PutU32(payload, GetCode());
    if (length) std::memcpy(payload + 4, m_block->data, length);
    return true;
}

// ---- CDataBuffer

CDataBuffer::CDataBuffer(unsigned int size) {
    if (size) {
        m_bytes = static_cast<unsigned char*>(std::malloc(size));
        if (!m_bytes) throw VMMemoryException();
        // Set only once the memory exists; a size of 0 leaves the buffer empty with a null
        // pointer.
        m_size = size;
    }
}

CDataBuffer::CDataBuffer(const CDataBuffer& other) : VMObject() {
    if (other.m_size) {
        m_bytes = static_cast<unsigned char*>(std::malloc(other.m_size));
        if (!m_bytes) throw VMMemoryException();
        std::memcpy(m_bytes, other.m_bytes, other.m_size);
        m_size = other.m_size;
    }
}

CDataBuffer::~CDataBuffer() {
    Free();
}

CDataBuffer& CDataBuffer::operator=(const CDataBuffer& other) {
    // Without this check, Free would destroy the source bytes before they were copied.
    if (this == &other) return *this;
    Free();
    if (other.m_size) {
        m_bytes = static_cast<unsigned char*>(std::malloc(other.m_size));
        if (!m_bytes) throw VMMemoryException();
        std::memcpy(m_bytes, other.m_bytes, other.m_size);
        m_size = other.m_size;
    }
    return *this;
}

bool CDataBuffer::Alloc(unsigned int size) {
    // Handled apart because realloc with size 0 behaves differently between C libraries.
    if (size == 0) {
        Free();
        return true;
    }
    // The result goes into a local first, since a failed realloc leaves the old block valid and
    // m_bytes must keep it. Bytes added by growing are uninitialised.
    auto* bytes = static_cast<unsigned char*>(std::realloc(m_bytes, size));
    if (!bytes) return false;
    m_bytes = bytes;
    m_size = size;
    return true;
}

void CDataBuffer::Free() {
    std::free(m_bytes);
    m_bytes = nullptr;
    m_size = 0;
}

void CDataBuffer::Fill(int value, int count, int offset) {
    if (!m_bytes || offset < 0 || static_cast<unsigned int>(offset) >= m_size) return;
    const unsigned int room = m_size - static_cast<unsigned int>(offset);
    // With 10 bytes held, offset 8 and count 5, the room is 2 and only 2 bytes are written. Any
    // negative count fills to the end.
    const unsigned int n = count < 0 ? room : std::min(room, static_cast<unsigned int>(count));
    std::memset(m_bytes + offset, value & 0xFF, n);
}

// ---- CPCNotification

CPCNotification::~CPCNotification() {
    FreeNotificationData();
}

void CPCNotification::SetNotificationData(void* data, unsigned int size) {
    // Passing the block already held just updates its size, and the inline array must never reach
    // free().
    if (data != m_data && m_data != m_inline) std::free(m_data);
    m_data = data;
    m_size = data ? size : 0;
}

bool CPCNotification::CopyNotificationData(const void* bytes, unsigned int n) {
    FreeNotificationData();
    // Zero bytes succeed with no data held; a null source with a non-zero count fails. The earlier
    // data is gone in either case.
    if (n == 0 || !bytes) return n == 0;
    // The word of a progress record (one per packet) needs no allocation.
    void* copy = n <= sizeof m_inline ? m_inline : std::malloc(n);
    if (!copy) return false;
    std::memcpy(copy, bytes, n);
    m_data = copy;
    m_size = n;
    return true;
}

void CPCNotification::FreeNotificationData() {
    if (m_data != m_inline) std::free(m_data);
    m_data = nullptr;
    m_size = 0;
}

bool CPCNotification::GetDataWord(uint32_t& value) const {
    if (!m_data || m_size < 4) return false;
    value = vmwire::GetU32(static_cast<const unsigned char*>(m_data));
    return true;
}
