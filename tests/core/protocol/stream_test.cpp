// The waitable queue, the received-byte stream and packet cutting, with threads.

#include "core/protocol/datastream.h"
#include "support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

using namespace cptest;
using namespace std::chrono_literals;

namespace {

// ---------------------------------------------------------------- queue

TEST(CoreProtocolQueue, PeeksWalkTheQueueAndWrap) {
    // With false as the last argument GetItem only peeks: the item stays queued and the next peek
    // moves on. With a and b queued, three peeks give a, b and again a, because the walk starts
    // over after the tail. The queue holds bare pointers; the ints belong to the test.
    VMWaitQueue<int*> queue;
    int a = 1, b = 2;
    ASSERT_TRUE(queue.Append(&a));
    ASSERT_TRUE(queue.Append(&b));
    int* item = nullptr;
    ASSERT_EQ(queue.GetItem(item, 0, false), 0);
    EXPECT_EQ(item, &a);
    ASSERT_EQ(queue.GetItem(item, 0, false), 0);
    EXPECT_EQ(item, &b);
    ASSERT_EQ(queue.GetItem(item, 0, false), 0);
    EXPECT_EQ(item, &a);
    EXPECT_EQ(queue.GetCount(), 2u);

    // The walk last stood on a, so removing it must not upset the next peek, which has to find b.
    // The second call finds nothing to remove.
    EXPECT_TRUE(queue.Remove(&a));
    EXPECT_FALSE(queue.Remove(&a));
    ASSERT_EQ(queue.GetItem(item, 0, false), 0);
    EXPECT_EQ(item, &b);
    ASSERT_EQ(queue.GetItem(item, 0, true), 0);
    EXPECT_EQ(item, &b);
    EXPECT_TRUE(queue.IsEmpty());
    // Taking the last item has to clear the queue's event, or a waiter would wake with nothing to
    // take.
    EXPECT_FALSE(static_cast<platform::Event*>(queue.GetQueueEvent())->isSet());
}

TEST(CoreProtocolQueue, WaitResults) {
    VMWaitQueue<int*> queue;
    int* item = nullptr;
    const auto start = std::chrono::steady_clock::now();
    // 8 is the timeout result. A wait of 0 on an empty queue gives it without blocking.
    EXPECT_EQ(queue.GetItem(item, 0, false), 8);
    // No wait for an item that never comes (the bound is a hang guard: how
    // soon it returns is the machine's speed).
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(queue.GetItem(item, 20, false), 8);

    VMEvent shutdown(true, false), disconnect(true, false);
    queue.SetExtraEvent1(shutdown);
    queue.SetExtraEvent2(disconnect);
    disconnect.SetEvent();
    // 12 reports the second extra event and 7 the first. disconnect is manual reset and still set
    // at the next call, so the 7 there shows that the first event wins when both are set.
    EXPECT_EQ(queue.GetItem(item, VM_INFINITE, false), 12);
    shutdown.SetEvent();
    EXPECT_EQ(queue.GetItem(item, VM_INFINITE, false), 7);

    // An item wins over the extra events.
    int a = 1;
    queue.Append(&a);
    EXPECT_EQ(queue.GetItem(item, VM_INFINITE, true), 0);
    EXPECT_EQ(item, &a);
}

TEST(CoreProtocolQueue, WaiterWokenByAppendFromAnotherThread) {
    VMWaitQueue<int*> queue;
    int a = 1;
    std::thread producer([&] {
        // Makes it likely that the main thread is already waiting when the item arrives. The test
        // also passes if it is not.
        std::this_thread::sleep_for(20ms);
        queue.Append(&a);
    });
    int* item = nullptr;
    EXPECT_EQ(queue.GetItem(item, 5000, true), 0);
    EXPECT_EQ(item, &a);
    producer.join();
}

TEST(CoreProtocolQueue, ManyProducersAndConsumersLoseNothing) {
    constexpr int kProducers = 3, kPerProducer = 2000, kConsumers = 3;
    VMWaitQueue<intptr_t*> queue;
    VMEvent done(true, false);
    // Ends the consumers: once the queue is empty and done is set, GetItem returns 7 instead of 0.
    // Items win over extra events, so none is left behind.
    queue.SetExtraEvent1(done);
    std::vector<std::thread> threads;
    std::atomic<int> received{0};
    std::vector<std::vector<intptr_t>> seen(kConsumers);
    for (int c = 0; c < kConsumers; ++c) {
        threads.emplace_back([&, c] {
            intptr_t* item = nullptr;
            while (queue.GetItem(item, VM_INFINITE, true) == 0) {
                // Each consumer fills only its own vector, so no lock is needed; the main thread
                // reads them after the joins.
                seen[c].push_back(reinterpret_cast<intptr_t>(item));
                // The atomic increment gives each thread a different number, so exactly one
                // consumer sees 3 * 2000 = 6000 and sets done.
                if (++received == kProducers * kPerProducer) done.SetEvent();
            }
        });
    }
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            // The pointers are plain numbers and are never followed. p * 100000 + i keeps them
            // distinct, with producer 1 using 100001 to 102000, and starting i at 1 avoids null.
            for (int i = 1; i <= kPerProducer; ++i)
                queue.Append(reinterpret_cast<intptr_t*>(static_cast<intptr_t>(p * 100000 + i)));
        });
    }
    for (auto& t : threads) t.join();
    std::set<intptr_t> all;
    for (const auto& s : seen) all.insert(s.begin(), s.end());
    // The set drops duplicates, so 6000 distinct values mean nothing was lost. The count received
    // then shows that nothing came twice.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kProducers * kPerProducer));
    EXPECT_EQ(received.load(), kProducers * kPerProducer);
    EXPECT_TRUE(queue.IsEmpty());
}

// ---------------------------------------------------------------- stream

TEST(CoreProtocolStream, ReadSpansChunksAndFreesThem) {
    CDataStream stream;
    const Bytes bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    stream.Write(bytes.data(), 3);
    stream.Write(bytes.data() + 3, 3);
    stream.Write(bytes.data() + 6, 2);
    unsigned char out[4];
    // The chunks hold 1 to 3, 4 to 6 and 7 to 8. This read uses up the first and one byte of the
    // second, and GetCount counts chunks, so 2 remain.
    ASSERT_EQ(stream.Read(out, 4), 4u);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(stream.GetCount(), 2u);  // the first chunk is gone
    ASSERT_EQ(stream.Read(out, 4), 4u);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{5, 6, 7, 8}));
    EXPECT_TRUE(stream.IsEmpty());
}

TEST(CoreProtocolStream, OneChunkServesSeveralReads) {
    CDataStream stream;
    const Bytes chunk = Join({Bytes{0, 0, 8, 0}, Words({0x80000000, 7})});
    // One chunk with a four-byte header and two words, 12 bytes in all, as a single receive may
    // deliver it. It stays queued until its last byte is read.
    stream.Write(chunk.data(), 12);
    unsigned char header[4], payload[8];
    ASSERT_EQ(stream.Read(header, 4), 4u);
    EXPECT_EQ(stream.GetCount(), 1u);
    ASSERT_EQ(stream.Read(payload, 8), 8u);
    EXPECT_EQ(Bytes(payload, payload + 8), Words({0x80000000, 7}));
    EXPECT_TRUE(stream.IsEmpty());
}

TEST(CoreProtocolStream, ReaderWaitsForBytesWrittenOneAtATime) {
    CDataStream stream;
    Bytes expected(1000);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<uint8_t>(i * 7);
    std::thread writer([&] {
        for (uint8_t b : expected) stream.Write(&b, 1);
    });
    Bytes got(expected.size());
    // Ten bytes are asked for while they arrive singly, so Read has to join ten chunks and wait
    // for missing ones rather than return short.
    for (std::size_t at = 0; at < got.size(); at += 10) ASSERT_EQ(stream.Read(got.data() + at, 10), 10u);
    writer.join();
    EXPECT_EQ(got, expected);
}

TEST(CoreProtocolStream, ShutdownEndsAWaitingRead) {
    struct Row {
        const char* name;
        unsigned int before;
    };
    for (const Row row : {Row{"nothing read", 0}, Row{"part read", 3}}) {
        SCOPED_TRACE(row.name);
        VMEvent shutdown(true, false);
        CDataStream stream(shutdown);
        const Bytes some = {1, 2, 3};
        if (row.before) stream.Write(some.data(), row.before);
        // 99 marks a read that has not returned; Read itself can only give 0 or 8 here.
        std::atomic<unsigned int> result{99};
        std::thread reader([&] {
            unsigned char out[8];
            result = stream.Read(out, 8);
        });
        // Time for the reader to get into its wait. In the second row, 3 of 8 bytes are there and
        // still must not end the read.
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(result.load(), 99u);
        shutdown.SetEvent();
        reader.join();
        // A read is all or nothing: even with 3 bytes at hand, an interrupted one reports 0.
        EXPECT_EQ(result.load(), 0u);
        // Reads that must wait return at once from now on.
        unsigned char one;
        EXPECT_EQ(stream.Read(&one, 1), 0u);
    }
}

TEST(CoreProtocolStream, QueuedBytesAreStillReadAfterShutdown) {
    VMEvent shutdown(true, true);
    CDataStream stream;
    stream.SetShutdownEvent(shutdown);
    const Bytes bytes = {9, 8};
    stream.Write(bytes.data(), 2);
    unsigned char out[2];
    // Both bytes are queued, so no wait is needed and the event, set from the start, does not
    // matter. The next read would have to wait and gives 0.
    EXPECT_EQ(stream.Read(out, 2), 2u);
    EXPECT_EQ(stream.Read(out, 1), 0u);
}

TEST(CoreProtocolStream, EmptyQueueDropsQueuedAndPartlyReadBytes) {
    CDataStream stream;
    const Bytes bytes = {1, 2, 3, 4};
    stream.Write(bytes.data(), 4);
    stream.Write(bytes.data(), 4);
    unsigned char out[2];
    // Leaves the first chunk half read. EmptyQueue has to forget that position too, or the read of
    // the fresh chunk would not start at its first byte.
    ASSERT_EQ(stream.Read(out, 2), 2u);
    stream.EmptyQueue();
    EXPECT_TRUE(stream.IsEmpty());
    const Bytes fresh = {7, 7};
    stream.Write(fresh.data(), 2);
    ASSERT_EQ(stream.Read(out, 2), 2u);
    EXPECT_EQ(Bytes(out, out + 2), fresh);
}

TEST(CoreProtocolStream, EmptyQueueWhileAReaderWaitsAndWriterRuns) {
    // Emptying races a reader and a writer. The reader only ever gets bytes
    // that were written (never those of a freed chunk, which the sanitizer
    // build also reports), and the stream works as before once they stop.
    VMEvent shutdown(true, false);
    CDataStream stream(shutdown);
    std::atomic<bool> stop{false};
    std::atomic<size_t> reads{0};
    std::atomic<size_t> foreign{0};
    std::thread reader([&] {
        unsigned char out[7];
        // Read gives either all 7 bytes or 0 after the shutdown, so anything but a full read ends
        // the loop.
        while (stream.Read(out, sizeof out) == sizeof out) {
            ++reads;
            // The writer sends only 1 to 5, so any other value did not come from it. The order is
            // not checked, because emptying may drop bytes between two chunks.
            for (unsigned char b : out)
                if (b < 1 || b > 5) ++foreign;
        }
    });
    std::thread writer([&] {
        const Bytes b = {1, 2, 3, 4, 5};
        while (!stop) stream.Write(b.data(), static_cast<unsigned>(b.size()));
    });
    for (int i = 0; i < 200; ++i) stream.EmptyQueue();
    // The reader gets bytes again after all that emptying.
    const size_t before = reads.load();
    // The 30 s are a hang guard; the loop ends as soon as one more read has been counted.
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (reads.load() == before && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    EXPECT_GT(reads.load(), before);
    // The writer ends first. The reader may then be waiting for bytes that will not come, and only
    // the shutdown event lets it go. After both joins this thread has the stream to itself.
    stop = true;
    writer.join();
    shutdown.SetEvent();
    reader.join();
    EXPECT_EQ(foreign.load(), 0u);

    // Bytes from the writer may still be queued and would be read ahead of the fresh ones.
    stream.EmptyQueue();
    EXPECT_TRUE(stream.IsEmpty());
    const Bytes fresh = {6, 7, 8};
    stream.Write(fresh.data(), 3);
    unsigned char out[3];
    ASSERT_EQ(stream.Read(out, 3), 3u);
    EXPECT_EQ(Bytes(out, out + 3), fresh);
}

// ---------------------------------------------------------------- packet cutting

Bytes Packet(uint16_t type, const Bytes& payload) {
    // Type and size go out low byte first: a payload of 300 gives the size bytes 44 and 1, as 300
    // = 256 + 44. The bytes are put together without CDataPacket, so the cutting is checked
    // against an independent form.
    Bytes out = {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(payload.size()),
                 static_cast<uint8_t>(payload.size() >> 8)};
    for (uint8_t b : payload) out.push_back(b);
    return out;
}

TEST(CoreProtocolStream, PacketsCutFromAnySplitOfTheBytes) {
    // The five packets take 12, 20, 304, 4 and 8 bytes, 348 in all. One payload is empty, and one
    // is over 255 bytes, so the high length byte counts too.
    const Bytes wire = Join({Packet(0, Words({0x80000000, 508})), Packet(2, Words({5, 1, 2, 3})),
                             Packet(1, Bytes(300, 0x42)), Packet(4, Bytes{}), Packet(0, Words({0x80000002}))});
    // Chunks of 1 to 3 bytes split every header, 5 and 13 move the breaks through headers and
    // payloads, and the last size delivers all packets at once.
    for (std::size_t chunk :
         {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(5), std::size_t(13), wire.size()}) {
        SCOPED_TRACE(chunk);
        VMEvent shutdown(true, false);
        CDataStream stream(shutdown);
        std::thread writer([&] {
            for (std::size_t at = 0; at < wire.size(); at += chunk)
                stream.Write(wire.data() + at, static_cast<unsigned>(std::min(chunk, wire.size() - at)));
            // Set only when all bytes are written. Packets still queued are cut first; then the
            // next header would need a wait, so VMReadPacket reports Stopped and the loop below
            // ends.
            shutdown.SetEvent();
        });
        std::vector<Bytes> packets;
        SPtr<CDataPacket> packet;
        while (VMReadPacket(stream, packet) == VMPacketCut::Packet) {
            // Each packet arrives with a single reference, so a caller can pass it on with Detach.
            EXPECT_EQ(packet->GetRefCount(), 1);
            packets.push_back(PacketBytes(*packet));
        }
        writer.join();
        ASSERT_EQ(packets.size(), 5u);
        EXPECT_EQ(packets[0], Packet(0, Words({0x80000000, 508})));
        EXPECT_EQ(packets[2], Packet(1, Bytes(300, 0x42)));
        EXPECT_EQ(packets[3], Packet(4, Bytes{}));
        EXPECT_EQ(packets[4], Packet(0, Words({0x80000002})));
    }
}

TEST(CoreProtocolStream, LengthWithTopBitSetIsRefused) {
    VMEvent shutdown(true, false);
    CDataStream stream(shutdown);
    // The length bytes 10 80 make 0x8010, which is -32752 as a signed short.
    const Bytes bad = {0, 0, 0x10, 0x80};
    const Bytes good = Packet(0, Words({0x80000002}));
    stream.Write(bad.data(), 4);
    stream.Write(good.data(), static_cast<unsigned>(good.size()));
    SPtr<CDataPacket> packet;
    // Only the four header bytes are used up and no payload is skipped, so the next call starts
    // exactly at the good packet.
    EXPECT_EQ(VMReadPacket(stream, packet), VMPacketCut::BadLength);
    EXPECT_FALSE(packet);
    ASSERT_EQ(VMReadPacket(stream, packet), VMPacketCut::Packet);
    EXPECT_EQ(PacketBytes(*packet), good);

    // A payload cut short by the shutdown is no packet.
    const Bytes cut = {0, 0, 8, 0, 1, 2};
    stream.Write(cut.data(), static_cast<unsigned>(cut.size()));
    shutdown.SetEvent();
    // The header promises 8 payload bytes and only 2 came. packet still held the good one before
    // this call, so it has to be emptied as well.
    EXPECT_EQ(VMReadPacket(stream, packet), VMPacketCut::Stopped);
    EXPECT_FALSE(packet);
}

}  // namespace
