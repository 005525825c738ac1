// A deliberately small PC side for the simulator's tests: a blocking loopback
// socket with its own packet framing, independent of the simulator's code.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace unitsim_test {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Plays the PC's side of the link over a loopback socket. A packet is a 16-bit type and a 16-bit
// payload length, both little-endian, followed by the payload; type 0 carries commands and their
// answers, 1 data and 2 notifications. The free functions build such bytes for RawClient::send().
// In the other direction fill() appends whatever the socket delivers to m_buf, and the receive
// methods cut their results from its front. connect() has to succeed before anything is sent or
// received.
inline void le32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

struct RawPacket {
    uint16_t type = 0;
    uint16_t length = 0;
    Bytes payload;
    // Reads the i-th little-endian 32-bit word of the payload. A payload too short for it gives
    // 0xDEADBEEF, so a test's comparison fails without reading past the end: 8 bytes hold words 0
    // and 1, and word(2) would need 12.
    uint32_t word(size_t i) const {
        if (payload.size() < 4 * (i + 1)) return 0xDEADBEEF;
        const uint8_t* p = payload.data() + 4 * i;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
};

inline Bytes packet(uint16_t type, const Bytes& payload) {
    // Only the low 16 bits of the size fit the header, so a payload may have at most 65535 bytes.
    // A 24-byte data packet starts 01 00 18 00.
    Bytes b{uint8_t(type), uint8_t(type >> 8), uint8_t(payload.size()), uint8_t(payload.size() >> 8)};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

inline Bytes command(uint32_t code, std::initializer_list<uint32_t> words = {}) {
    Bytes p;
    le32(p, code);
    for (uint32_t w : words) le32(p, w);
    return packet(0, p);
}

// The 24-byte connect record: 8-byte login code, then the password and 0xFF fill.
inline Bytes connectRecord(const std::string& login, const std::string& password) {
    Bytes r(login.begin(), login.end());
    // A shorter code is filled with zeros and a longer one cut, so the password starts at offset 8
    // in either case.
    r.resize(8, 0);
    // "secret" becomes its 6 bytes and ten of 0xFF.
    Bytes pw(16, 0xFF);
    std::memcpy(pw.data(), password.data(), std::min<size_t>(password.size(), 16));
    r.insert(r.end(), pw.begin(), pw.end());
    return r;
}

class RawClient {
public:
    ~RawClient() { close(); }

    bool connect(uint16_t port, std::chrono::milliseconds timeout = 2000ms) {
        // A non-blocking socket lets the poll below put a time limit on the connect.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int r = ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        if (r != 0 && errno != EINPROGRESS) return false;
        pollfd p{m_fd, POLLOUT, 0};
        if (::poll(&p, 1, int(timeout.count())) != 1) return false;
        // The socket also turns writable when the connect has failed, so SO_ERROR decides whether
        // the link is up.
        int e = 0;
        socklen_t len = sizeof e;
        ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &e, &len);
        m_lastError = e;
        return e == 0;
    }
    int lastError() const { return m_lastError; }

    void close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

    bool send(const Bytes& b) {
        size_t off = 0;
        while (off < b.size()) {
            // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write
            // to a closed link into an error return, where SIGPIPE would end the test program.
            ssize_t n = ::send(m_fd, b.data() + off, b.size() - off, MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{m_fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            if (n <= 0) return false;
            off += size_t(n);
        }
        return true;
    }
    bool sendCommand(uint32_t code, std::initializer_list<uint32_t> words = {}) { return send(command(code, words)); }
    bool sendData(const Bytes& payload) { return send(packet(1, payload)); }
    bool sendNotification(uint32_t code) {
        Bytes p;
        le32(p, code);
        return send(packet(2, p));
    }

    // Next whole packet, or nothing when none came in time or the link closed.
    std::optional<RawPacket> receive(std::chrono::milliseconds timeout = 2000ms) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (m_buf.size() >= 4) {
                size_t n = size_t(m_buf[2] | m_buf[3] << 8);
                // With a length field of 24 the packet is whole once 28 bytes are buffered. Bytes
                // beyond it stay in m_buf for the next call.
                if (m_buf.size() >= 4 + n) {
                    RawPacket p;
                    p.type = uint16_t(m_buf[0] | m_buf[1] << 8);
                    p.length = uint16_t(n);
                    p.payload.assign(m_buf.begin() + 4, m_buf.begin() + 4 + long(n));
                    m_buf.erase(m_buf.begin(), m_buf.begin() + 4 + long(n));
                    return p;
                }
            }
            if (!fill(deadline)) return std::nullopt;
        }
    }
    // Next command packet, skipping keep-alive answers and other notifications.
    std::optional<RawPacket> receiveCommand(std::chrono::milliseconds timeout = 2000ms) {
        for (;;) {
            auto p = receive(timeout);
            // Data packets are returned as well as commands, and the fixture's readBlock() relies
            // on that. Each packet skipped starts the timeout afresh.
            if (!p || p->type != 2) return p;
        }
    }

    // Raw bytes as they come, up to n, for tests of malformed headers.
    Bytes receiveBytes(size_t n, std::chrono::milliseconds timeout = 2000ms) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        // When time runs out or the link closes first, the result is shorter than n.
        while (m_buf.size() < n && fill(deadline)) {}
        size_t k = std::min(n, m_buf.size());
        Bytes out(m_buf.begin(), m_buf.begin() + long(k));
        m_buf.erase(m_buf.begin(), m_buf.begin() + long(k));
        return out;
    }

    // True when the simulator closed the link within the time.
    bool closedByPeer(std::chrono::milliseconds timeout = 2000ms) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        // Data that arrives during the wait is kept in m_buf and can still be received.
        while (fill(deadline)) {}
        return m_closed;
    }

    const std::vector<size_t>& readSizes() const { return m_readSizes; }
    void clearReadSizes() { m_readSizes.clear(); }

private:
    // Waits for input until the deadline and does at most one recv. True tells the caller to look
    // at m_buf again, even if nothing was added; false means the time is up or no more can be
    // read.
    bool fill(std::chrono::steady_clock::time_point deadline) {
        if (m_closed) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) return false;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) != 1) return false;
        uint8_t tmp[4096];
        ssize_t n = ::recv(m_fd, tmp, sizeof tmp, 0);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
            m_closed = true;
            return false;
        }
        // Keeps the size of each successful recv, at most 4096, so a test can see in what pieces
        // the stream arrived.
        m_readSizes.push_back(size_t(n));
        m_buf.insert(m_buf.end(), tmp, tmp + n);
        return true;
    }

    int m_fd = -1;
    int m_lastError = 0;
    bool m_closed = false;
    Bytes m_buf;
    std::vector<size_t> m_readSizes;
};

}  // namespace unitsim_test
