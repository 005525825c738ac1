// The socket's server and datagram side over loopback: a listening socket
// reports each waiting connection once and hands it to a peer socket with
// Accept; a socket given back with Detach stays open and works again after
// Attach; datagrams go out with SendTo and come in with RecvFrom, sender and
// all.
#include "core/transport/tcpiplayer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace {

const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

bool WaitUntil(const std::function<bool()>& cond, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Counts its notifications; reads what arrives.
class RecordingSocket : public VMSocket {
public:
    using VMSocket::Attach;
    using VMSocket::Detach;
    std::atomic<int> accepts{0};
    std::atomic<int> receives{0};
    std::atomic<int> closes{0};
    std::mutex lock;
    std::string received;

protected:
    void OnAccept(int error) override {
        if (error == 0) ++accepts;
    }
    void OnReceive(int) override {
        char buffer[256];
        int got;
        while ((got = Receive(buffer, sizeof buffer)) > 0) {
            std::lock_guard<std::mutex> hold(lock);
            received.append(buffer, static_cast<size_t>(got));
        }
        ++receives;
    }
    void OnClose(int) override { ++closes; }
};

std::string Text(RecordingSocket& s) {
    std::lock_guard<std::mutex> hold(s.lock);
    return s.received;
}

// A plain client socket connected to the port on loopback (-1 on failure).
int Client(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = kLoopback;
    to.sin_port = htons(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

uint16_t LocalPort(int fd) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
}

std::string ReadSome(int fd) {
    char buffer[64];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
}

TEST(coreSocket, AListeningSocketReportsEachConnectionOnceAndAcceptsItIntoAPeer) {
    RecordingSocket server;
    ASSERT_EQ(server.StartupIPv4(VMSocket::kModeStream, kLoopback, 0), 0);
    ASSERT_EQ(server.Listen(), 0);
    const int first = Client(server.GetLocalPort());
    ASSERT_GE(first, 0);
    ASSERT_TRUE(WaitUntil([&] { return server.accepts.load() == 1; }));

    RecordingSocket peer;
    sockaddr_in from{};
    ASSERT_EQ(server.Accept(&peer, &from), 1);
    EXPECT_EQ(ntohs(from.sin_port), LocalPort(first));
    EXPECT_EQ(peer.GetMode(), VMSocket::kModeStream);
    EXPECT_EQ(peer.GetLocalPort(), server.GetLocalPort());

    // Both ways over the accepted connection.
    ASSERT_EQ(::send(first, "hello", 5, 0), 5);
    ASSERT_TRUE(WaitUntil([&] { return Text(peer) == "hello"; })) << Text(peer);
    ASSERT_EQ(peer.Send("world", 5), 5);
    EXPECT_EQ(ReadSome(first), "world");

    // A second connection: reported once, and only after the first was taken.
    const int second = Client(server.GetLocalPort());
    ASSERT_GE(second, 0);
    ASSERT_TRUE(WaitUntil([&] { return server.accepts.load() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.accepts.load(), 2);
    RecordingSocket secondPeer;
    ASSERT_EQ(server.Accept(&secondPeer, nullptr), 1);
    // Nothing waits now; a peer that is already open takes nothing.
    RecordingSocket none;
    EXPECT_EQ(server.Accept(&none, nullptr), 0);
    EXPECT_EQ(server.Accept(&peer, nullptr), 0);

    // The client's close reaches the accepted socket.
    ::close(first);
    ASSERT_TRUE(WaitUntil([&] { return peer.closes.load() == 1; }));
    secondPeer.Shutdown();
    ::close(second);
    server.Shutdown();
}

TEST(coreSocket, ADetachedSocketStaysOpenAndWorksAgainWhenAttached) {
    RecordingSocket server;
    ASSERT_EQ(server.StartupIPv4(VMSocket::kModeStream, kLoopback, 0), 0);
    ASSERT_EQ(server.Listen(), 0);
    const int client = Client(server.GetLocalPort());
    ASSERT_GE(client, 0);
    ASSERT_TRUE(WaitUntil([&] { return server.accepts.load() == 1; }));
    RecordingSocket peer;
    ASSERT_EQ(server.Accept(&peer, nullptr), 1);

    const int fd = peer.Detach();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(peer.GetHandle(), -1);
    EXPECT_EQ(peer.Detach(), -1);
    EXPECT_EQ(peer.Send("x", 1), -1);
    // Still open: the client's bytes wait in it.
    ASSERT_EQ(::send(client, "kept", 4, 0), 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Text(peer), "");

    RecordingSocket adopter;
    ASSERT_EQ(adopter.Attach(fd), 1);
    EXPECT_EQ(adopter.Attach(fd), 0);  // it already holds one
    EXPECT_EQ(adopter.GetMode(), VMSocket::kModeStream);
    ASSERT_TRUE(WaitUntil([&] { return Text(adopter) == "kept"; })) << Text(adopter);
    ASSERT_EQ(adopter.Send("back", 4), 4);
    EXPECT_EQ(ReadSome(client), "back");
    adopter.Shutdown();
    ::close(client);
    server.Shutdown();
}

TEST(coreSocket, DatagramsGoOutWithSendToAndComeInWithTheirSender) {
    RecordingSocket a, b;
    ASSERT_EQ(a.StartupIPv4(VMSocket::kModeDatagram, kLoopback, 0), 0);
    ASSERT_EQ(b.StartupIPv4(VMSocket::kModeDatagram, kLoopback, 0), 0);
    EXPECT_EQ(a.Listen(), -1);  // only a stream listens
    char buffer[32];
    EXPECT_EQ(b.RecvFrom(nullptr, buffer, sizeof buffer), -1);
    EXPECT_EQ(b.GetLastError(), EAGAIN);

    ASSERT_EQ(a.SendTo(kLoopback, b.GetLocalPort(), "ping", 4), 4);
    sockaddr_in from{};
    int got = -1;
    ASSERT_TRUE(WaitUntil([&] { return (got = b.RecvFrom(&from, buffer, sizeof buffer)) >= 0; }));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(got)), "ping");
    EXPECT_EQ(ntohs(from.sin_port), a.GetLocalPort());
    EXPECT_EQ(from.sin_addr.s_addr, kLoopback);
    // An answer to the sender as reported.
    ASSERT_EQ(b.SendTo(from.sin_addr.s_addr, ntohs(from.sin_port), "pong", 4), 4);
    ASSERT_TRUE(WaitUntil([&] { return (got = a.RecvFrom(nullptr, buffer, sizeof buffer)) >= 0; }));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(got)), "pong");
}

}  // namespace
