// The command classes against the unit simulator over loopback TCP: packets
// written by Decode go out on a socket; the simulator's bytes come back
// through the received-byte stream, are cut into packets, queued and parsed.

#include "core/foundation/vmthread.h"
#include "core/protocol/commands.h"
#include "core/protocol/datastream.h"
#include "tools/unitsim/simulator.h"
#include "support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace cptest;

namespace {

// Runs the command classes against a simulated unit over a real loopback socket. LoopbackClient
// sends from the test thread; one thread moves received bytes into m_stream, and a second cuts
// them into packets and appends these to m_queue, where the test picks them up. The stream and the
// queue share m_closed, which ends the waits in both once it is set. The fixture starts the
// simulator before the client connects and takes them down in the opposite order. kWait, in
// milliseconds, bounds each wait for a packet.
constexpr uint32_t kWait = 5000;

// A minimal PC side: a socket, a receiving thread feeding the stream, and a
// packet receiver cutting packets into a queue.
class LoopbackClient {
public:
    explicit LoopbackClient(uint16_t port) : m_stream(m_closed) {
        m_queue.SetExtraEvent2(m_closed);
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // Without a connection neither thread is started. The destructor copes with that: the
        // reader is not joinable, and stopping a thread that never ran succeeds.
        if (!m_connected) return;
        m_socketReader = std::thread([this] {
            unsigned char buffer[700];
            for (;;) {
                const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
                // Zero means the peer closed the connection and a negative value an error; both
                // end the thread. The shutdown call in the destructor brings this about on
                // purpose.
                if (n <= 0) break;
                m_stream.Write(buffer, static_cast<unsigned>(n));
            }
            m_closed.SetEvent();
        });
        // The stop event passed in is not used: the loop ends only when VMReadPacket reports
        // Stopped, which takes m_closed. So m_closed must be set before m_receiver.Stop, which
        // waits for the thread even past its time limit.
        m_receiver.Start([this](platform::Event&) {
            SPtr<CDataPacket> packet;
            for (;;) {
                const VMPacketCut cut = VMReadPacket(m_stream, packet);
                if (cut == VMPacketCut::Stopped) break;
                // A refused Append leaves the reference with packet, so Detach has to be skipped
                // or the packet would leak. After a successful one, keeping it would release the
                // packet twice. A bad length matches neither line, and the loop goes on with the
                // next header.
                if (cut == VMPacketCut::Packet && !m_queue.Append(packet.get())) continue;
                if (cut == VMPacketCut::Packet) packet.Detach();  // the queue owns the reference now
            }
        });
    }

    ~LoopbackClient() {
        // The order matters. Shutting down the socket makes a blocked recv return, so the reader
        // can be joined; then the receiver is stopped; only when nothing can append any more is
        // the queue drained. The descriptor is closed last, so the reader cannot touch a number
        // that has been given out again.
        if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
        if (m_socketReader.joinable()) m_socketReader.join();
        m_closed.SetEvent();
        m_receiver.Stop(0, kWait);
        // The queue holds bare pointers with one reference each, so packets nobody took must be
        // released by hand.
        CDataPacket* packet = nullptr;
        while (m_queue.TakeHead(packet)) packet->Release();
        if (m_fd >= 0) ::close(m_fd);
    }

    bool connected() const { return m_connected; }

    bool Send(CVMCmd& command) {
        CDataPacket packet;
        // Decode goes from command to packet here, and the Encode functions parse received bytes.
        // Zero means success.
        if (command.Decode(packet) != 0) return false;
        return SendPacket(packet);
    }

    bool SendPacket(const CDataPacket& packet) {
        const auto* bytes = reinterpret_cast<const char*>(packet.GetPacket());
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that would end the
        // test process. A partial send counts as failure, and the rest is not sent.
        return ::send(m_fd, bytes, packet.GetEntireSize(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(packet.GetEntireSize());
    }

    SPtr<CDataPacket> NextPacket() {
        CDataPacket* packet = nullptr;
        // A timeout and a closed connection both give an empty pointer. On success the item leaves
        // the queue, and Adopt takes over its reference without adding one.
        if (m_queue.GetItem(packet, kWait, true) != 0) return {};
        return SPtr<CDataPacket>::Adopt(packet);
    }

    // The next packet as an answer object; empty when it is none.
    SPtr<CVMCmd> NextAnswer(long* result = nullptr) {
        SPtr<CDataPacket> packet = NextPacket();
        // Stays 15 when no packet came or it was not a command; otherwise the result of the parser
        // replaces it.
        long rc = 15;
        SPtr<CVMCmd> answer;
        if (packet && packet->GetPacketType() == VM_PACKET_COMMAND) {
            short length = 0;
            const unsigned char* payload = packet->GetPayload(&length);
            CVMCmd* raw = nullptr;
            rc = VMEncodeUnitCommand(&raw, payload, static_cast<unsigned>(length));
            answer = SPtr<CVMCmd>::Adopt(raw);
        }
        if (result) *result = rc;
        return answer;
    }

private:
    // Manual reset, because one setting has to reach several waiters and also keep later waits
    // from blocking. Declared first, so it is built before the members that use it and destroyed
    // after them.
    VMEvent m_closed{true, false};
    CDataStream m_stream;
    VMWaitQueue<CDataPacket*> m_queue;
    int m_fd = -1;
    bool m_connected = false;
    std::thread m_socketReader;
    VMThread m_receiver;
};

class CoreProtocolLoopback : public ::testing::Test {
protected:
    void StartUnit(unitsim::Config config) {
        // The tests send commands without logging in. config is a copy, so the caller's object
        // keeps its own setting.
        config.requireLogin = false;
        sim = std::make_unique<unitsim::Simulator>(config);
        ASSERT_TRUE(sim->start());
        client = std::make_unique<LoopbackClient>(sim->port());
        ASSERT_TRUE(client->connected());
    }

    void TearDown() override {
        // The client goes first, so its threads are joined while the simulator is still there. sim
        // is null if StartUnit never created it.
        client.reset();
        if (sim) sim->stop();
    }

    std::unique_ptr<unitsim::Simulator> sim;
    std::unique_ptr<LoopbackClient> client;
};

TEST_F(CoreProtocolLoopback, ConnectionStartAnswers) {
    unitsim::Config config;
    config.modelTags = {CVMCmdProductCheck::kProductTagDefault};
    StartUnit(config);

    CVMCmdProductCheck check;
    ASSERT_TRUE(client->Send(check));
    SPtr<CVMCmd> answer = client->NextAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetCommandID(), AP_RETURN_OK);

    CVMCmdLvSet level;
    level.SetUserLevel(1);
    ASSERT_TRUE(client->Send(level));
    answer = client->NextAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetClassID(), 43);

    CVMCmdCountryCode country;
    ASSERT_TRUE(client->Send(country));
    answer = client->NextAnswer();
    ASSERT_TRUE(answer);
    // The cast checks that the parser picked the class matching the code. The pointer is borrowed
    // from answer and is valid only until answer is assigned again.
    auto* countryOk = dynamic_cast<CVMCmdCountryReturnOK*>(answer.get());
    ASSERT_NE(countryOk, nullptr);
    EXPECT_EQ(countryOk->GetMainProgramVersion().str(), unitsim::defaultMainVersion(20));
    EXPECT_EQ(countryOk->GetCountryCode(), sim->reportedCountryCode());

    // A unit that knows only the other model refuses the check.
    unitsim::Config other = sim->config();
    other.modelTags = {CVMCmdProductCheck::kProductTagModel1};
    sim->setConfig(other);
    ASSERT_TRUE(client->Send(check));
    answer = client->NextAnswer();
    ASSERT_TRUE(answer);
    auto* ng = dynamic_cast<CVMCmdReturnNG*>(answer.get());
    ASSERT_NE(ng, nullptr);
    EXPECT_EQ(ng->GetErrorCode(), other.productCheckError);
}

TEST_F(CoreProtocolLoopback, TableReadInAcknowledgedDataPackets) {
    unitsim::Config config;
    config.layout = 20;
    StartUnit(config);
    unitsim::Faults faults;
    faults.splitWrites = true;
    faults.splitGap = std::chrono::microseconds(0);
    sim->setFaults(faults);

    CVMCmdRead read(0);
    ASSERT_TRUE(client->Send(read));
    SPtr<CVMCmd> answer = client->NextAnswer();
    ASSERT_TRUE(answer);
    auto* ok = dynamic_cast<CVMCmdReturnOK*>(answer.get());
    ASSERT_NE(ok, nullptr);
    // The unit announces the size before any data. It sets the room in table, and the loop below
    // ends on this count alone.
    const uint32_t size = ok->GetSizeOfData();
    ASSERT_EQ(size, unitsim::adminTableSize(20));

    CVMCmdReady ready;
    ASSERT_TRUE(client->Send(ready));
    CDataBuffer table(size);
    uint32_t received = 0;
    CVMCmdReturnOK ack;
    while (received < size) {
        SPtr<CDataPacket> packet = client->NextPacket();
        ASSERT_TRUE(packet);
        ASSERT_EQ(packet->GetPacketType(), VM_PACKET_DATA);
        short length = 0;
        const unsigned char* payload = packet->GetPayload(&length);
        // Checked before the copy, because table has room for exactly size bytes.
        ASSERT_LE(received + static_cast<uint32_t>(length), size);
        std::copy(payload, payload + length, table + received);
        received += static_cast<uint32_t>(length);
        ASSERT_TRUE(client->Send(ack));
    }
    const Bytes expected = *sim->table(0);
    EXPECT_EQ(Bytes(table.GetBytes(), table.GetBytes() + size), expected);
}

TEST_F(CoreProtocolLoopback, TableWriteAcknowledgedPacketByPacket) {
    StartUnit({});
    Bytes content(1200);
    // The low byte of i * 13: index 20 gives 260, stored as 4. Neighbouring bytes differ, so a
    // lost or shifted byte shows in the final comparison.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 13);

    CVMCmdWrite write;
    write.SetTableID(2);
    write.SetSizeOfData(static_cast<uint32_t>(content.size()));
    ASSERT_TRUE(client->Send(write));
    SPtr<CVMCmd> answer = client->NextAnswer();
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->GetCommandID(), AP_READY);

    for (std::size_t at = 0; at < content.size(); at += VM_MAX_DATA_PAYLOAD) {
        // The last packet carries whatever is left, which may be less than the maximum.
        const short n = static_cast<short>(std::min<std::size_t>(VM_MAX_DATA_PAYLOAD, content.size() - at));
        CDataPacket packet;
        ASSERT_TRUE(packet.AllocatePacket(n));
        packet.SetPacketType(VM_PACKET_DATA);
        ASSERT_TRUE(packet.SetPayload(content.data() + at, n));
        ASSERT_TRUE(client->SendPacket(packet));
        answer = client->NextAnswer();
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->GetCommandID(), AP_RETURN_OK) << at;
    }
    std::optional<Bytes> stored;
    // The last acknowledgement may arrive before the table can be read back, so this asks up to
    // 100 times, 5 ms apart, for about half a second. The assignment in the condition keeps the
    // content for the comparison.
    for (int i = 0; i < 100 && !(stored = sim->table(2, 0xFFFFFFFF)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, content);
}

}  // namespace
