// Packets, the table buffer and the notification records.

#include "core/foundation/vmexception.h"
#include "core/protocol/packet.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace cptest;

namespace {

// Checks packets, their header, the byte buffer and two kinds of notification record. A packet is
// one block: two bytes of type, two bytes of signed length, both low byte first, then the payload,
// so type 0x0102 is stored as 02 01 and the length bytes 00 80 read as -32768. AllocatePacket has
// to come before SetPayload, since it sets the room that later sizes are held to. Several tests
// pass blocks from malloc in or out, and what matters there is who frees them.
TEST(CoreProtocolPacket, HeaderIsLittleEndianAndLengthSigned) {
    CDataPacket packet;
    EXPECT_EQ(packet.GetEntireSize(), 0u);
    ASSERT_TRUE(packet.AllocatePacket(3));
    packet.SetPacketType(0x0102);
    const unsigned char bytes[3] = {7, 8, 9};
    ASSERT_TRUE(packet.SetPayload(bytes, 3));
    EXPECT_EQ(PacketBytes(packet), (Bytes{0x02, 0x01, 0x03, 0x00, 7, 8, 9}));
    EXPECT_EQ(packet.GetEntireSize(), 7u);

    _ESQPACKET header;
    header.header[2] = 0x00;
    header.header[3] = 0x80;
    EXPECT_EQ(header.GetLength(), -32768);
    header.SetLength(0x7FFF);
    EXPECT_EQ(header.header[2], 0xFF);
    EXPECT_EQ(header.header[3], 0x7F);
}

TEST(CoreProtocolPacket, EmptyPayloadAndMissingMemory) {
    CDataPacket packet;
    // Preset to 99 to show that GetPayload writes the length even when there is no payload to
    // return.
    short length = 99;
    EXPECT_EQ(packet.GetPayload(&length), nullptr);
    EXPECT_EQ(length, 0);
    ASSERT_TRUE(packet.AllocatePacket(0));
    length = 99;
    EXPECT_EQ(packet.GetPayload(&length), nullptr);
    EXPECT_EQ(length, 0);
    // An empty payload is still a packet of four header bytes. The null payload pointer alone does
    // not tell it from no packet at all, whose size is 0.
    EXPECT_EQ(packet.GetEntireSize(), 4u);

    // A negative length is refused and leaves no packet behind.
    EXPECT_FALSE(packet.AllocatePacket(-1));
    EXPECT_EQ(packet.GetPacket(), nullptr);
    EXPECT_EQ(packet.GetEntireSize(), 0u);
}

TEST(CoreProtocolPacket, NothingWritesOrReadsPastTheRoomAllocated) {
    CDataPacket packet;
    ASSERT_TRUE(packet.AllocatePacket(4));
    const unsigned char big[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(packet.SetPayload(big, 8));
    EXPECT_FALSE(packet.SetPayloadSize(5));
    EXPECT_FALSE(packet.SetPayloadSize(-2));
    // The refused calls changed nothing: the length is still the 4 that was allocated.
    EXPECT_EQ(packet.GetPayloadSize(), 4);
    // Shrinking lowers the length, not the room: 4 + 2 = 6 bytes are in use, and four payload
    // bytes fit again below.
    EXPECT_TRUE(packet.SetPayloadSize(2));
    EXPECT_EQ(packet.GetEntireSize(), 6u);
    uint32_t word = 0;
    // A word needs four payload bytes and only two are in use.
    EXPECT_FALSE(packet.GetPayloadWord(0, word));
    EXPECT_TRUE(packet.SetPayload(big, 4));
    EXPECT_TRUE(packet.GetPayloadWord(0, word));
    EXPECT_EQ(word, 0x04030201u);
    // Word 1 would be bytes 4 to 7, past the end of the four-byte payload.
    EXPECT_FALSE(packet.GetPayloadWord(1, word));

    // Memory handed over with a length field claiming more than it holds.
    auto* raw = static_cast<_ESQPACKET*>(std::malloc(4 + 2));
    raw->SetType(1);
    raw->SetLength(2);
    // The packet takes over the block, which is why raw is not freed here. It learns the room from
    // the length field, 2 bytes, so that field must be set first.
    packet.SetPacket(raw);
    EXPECT_EQ(packet.GetCapacity(), 2u);
    EXPECT_FALSE(packet.SetPayloadSize(100));
}

TEST(CoreProtocolPacket, DetachHandsOverTheMemory) {
    CDataPacket packet;
    ASSERT_TRUE(packet.AllocatePacket(1));
    _ESQPACKET* raw = packet.Detach();
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(packet.GetPacket(), nullptr);
    EXPECT_EQ(raw->GetLength(), 1);
    // After Detach the caller owns the block and has to free it.
    std::free(raw);

    _ESQPACKET a, b;
    std::memset(a.header, 0x11, 4);
    std::memset(b.header, 0x22, 4);
    a = b;
    EXPECT_EQ(a.header[0], 0x22);
}

TEST(CoreProtocolPacket, UnitNotification) {
    CVMNotification empty;
    CDataPacket packet;
    ASSERT_TRUE(empty.BuildPacket(packet));
    EXPECT_EQ(packet.GetPacketType(), VM_PACKET_NOTIFICATION);
    // With nothing set, the code is 0xFFFFFFFF and no data follows it.
    EXPECT_EQ(PayloadBytes(packet), Words({0xFFFFFFFF}));

    CVMNotification notification;
    const unsigned char data[2] = {0xAA, 0xBB};
    ASSERT_TRUE(notification.SetNotification(5, data, 2));
    EXPECT_EQ(notification.GetCode(), 5u);
    EXPECT_EQ(notification.GetDataLength(), 2);
    // Building into a packet already in use replaces its content. The payload is now the code word
    // and the raw data, 4 + 2 = 6 bytes.
    ASSERT_TRUE(notification.BuildPacket(packet));
    EXPECT_EQ(PayloadBytes(packet), Join({Words({5}), Bytes{0xAA, 0xBB}}));
}

TEST(CoreProtocolBuffer, AllocFillCopy) {
    CDataBuffer buffer(10);
    for (int i = 0; i < 10; ++i) buffer[i] = static_cast<unsigned char>(i);
    // Growing keeps the old content. The 10 added bytes are not checked until Fill has set them.
    ASSERT_TRUE(buffer.Alloc(20));
    EXPECT_EQ(buffer.GetSize(), 20u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(buffer[i], i);

    // The arguments are value, count and start; a count of -1 means up to the end.
    buffer.Fill(0xFF, -1, 0);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(buffer[i], 0xFF);
    // Four bytes from index 8 on, so 8 to 11 change and 12 does not.
    buffer.Fill(0, 4, 8);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(buffer[i], (i >= 8 && i < 12) ? 0 : 0xFF) << i;
    // Ranges beyond the end are clipped to the buffer.
    buffer.Fill(0x11, -1, 18);
    // Only index 19 is left of the 100 bytes asked for. The next call starts at 20, the size
    // itself, and writes nothing.
    buffer.Fill(0x22, 100, 19);
    buffer.Fill(0x33, 1, 20);
    EXPECT_EQ(buffer[18], 0x11);
    EXPECT_EQ(buffer[19], 0x22);

    CDataBuffer copy(buffer);
    EXPECT_NE(copy.GetBytes(), buffer.GetBytes());
    EXPECT_EQ(std::memcmp(copy.GetBytes(), buffer.GetBytes(), 20), 0);
    EXPECT_EQ(copy + 3u, copy.GetBytes() + 3);

    CDataBuffer empty;
    copy = empty;
    EXPECT_EQ(copy.GetSize(), 0u);
    EXPECT_EQ(copy.GetBytes(), nullptr);

    buffer.Free();
    EXPECT_EQ(buffer.GetSize(), 0u);
}

TEST(CoreProtocolProgress, DataIsReplacedAndFreed) {
    CPCNotification progress;
    EXPECT_EQ(progress.GetNotificationCode(), 0);
    EXPECT_EQ(progress.GetNotificationData(), nullptr);
    progress.SetNotificationCode(VM_PROGRESS_SIZE);
    const Bytes first = Words({1536});
    ASSERT_TRUE(progress.CopyNotificationData(first.data(), 4));
    const void* old = progress.GetNotificationData();
    const Bytes second = Words({4096});
    // The second copy replaces the first, so the word read back is 4096 and not 1536.
    ASSERT_TRUE(progress.CopyNotificationData(second.data(), 4));
    uint32_t word = 0;
    ASSERT_TRUE(progress.GetDataWord(word));
    EXPECT_EQ(word, 4096u);
    (void)old;  // the sanitizer build reports the old block if it leaks

    // A record longer than a word is kept apart, and freed when a word replaces it.
    const Bytes longer = Words({7, 8, 9});
    ASSERT_TRUE(progress.CopyNotificationData(longer.data(), 12));
    ASSERT_EQ(progress.GetNotificationDataSize(), 12u);
    EXPECT_EQ(0, std::memcmp(progress.GetNotificationData(), longer.data(), 12));
    ASSERT_TRUE(progress.CopyNotificationData(first.data(), 4));
    ASSERT_TRUE(progress.GetDataWord(word));
    EXPECT_EQ(word, 1536u);

    void* block = std::malloc(2);
    // The record takes over this block instead of copying it, so the test does not free it. Two
    // bytes are too few for a word, and GetDataWord refuses.
    progress.SetNotificationData(block, 2);
    EXPECT_FALSE(progress.GetDataWord(word));
    progress.FreeNotificationData();
    EXPECT_EQ(progress.GetNotificationData(), nullptr);
}

}  // namespace
