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

inline void le32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

struct RawPacket {
    uint16_t type = 0;
    uint16_t length = 0;
    Bytes payload;
    uint32_t word(size_t i) const {
        if (payload.size() < 4 * (i + 1)) return 0xDEADBEEF;
        const uint8_t* p = payload.data() + 4 * i;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
};

inline Bytes packet(uint16_t type, const Bytes& payload) {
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
    r.resize(8, 0);
    Bytes pw(16, 0xFF);
    std::memcpy(pw.data(), password.data(), std::min<size_t>(password.size(), 16));
    r.insert(r.end(), pw.begin(), pw.end());
    return r;
}

class RawClient {
public:
    ~RawClient() { close(); }

    bool connect(uint16_t port, std::chrono::milliseconds timeout = 2000ms) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int r = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        if (r != 0 && errno != EINPROGRESS) return false;
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, int(timeout.count())) != 1) return false;
        int e = 0;
        socklen_t len = sizeof e;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &e, &len);
        lastError_ = e;
        return e == 0;
    }
    int lastError() const { return lastError_; }

    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    bool send(const Bytes& b) {
        size_t off = 0;
        while (off < b.size()) {
            ssize_t n = ::send(fd_, b.data() + off, b.size() - off, MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{fd_, POLLOUT, 0};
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
            if (buf_.size() >= 4) {
                size_t n = size_t(buf_[2] | buf_[3] << 8);
                if (buf_.size() >= 4 + n) {
                    RawPacket p;
                    p.type = uint16_t(buf_[0] | buf_[1] << 8);
                    p.length = uint16_t(n);
                    p.payload.assign(buf_.begin() + 4, buf_.begin() + 4 + long(n));
                    buf_.erase(buf_.begin(), buf_.begin() + 4 + long(n));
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
            if (!p || p->type != 2) return p;
        }
    }

    // Raw bytes as they come, up to n, for tests of malformed headers.
    Bytes receiveBytes(size_t n, std::chrono::milliseconds timeout = 2000ms) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (buf_.size() < n && fill(deadline)) {}
        size_t k = std::min(n, buf_.size());
        Bytes out(buf_.begin(), buf_.begin() + long(k));
        buf_.erase(buf_.begin(), buf_.begin() + long(k));
        return out;
    }

    // True when the simulator closed the link within the time.
    bool closedByPeer(std::chrono::milliseconds timeout = 2000ms) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (fill(deadline)) {}
        return closed_;
    }

    const std::vector<size_t>& readSizes() const { return readSizes_; }
    void clearReadSizes() { readSizes_.clear(); }

private:
    bool fill(std::chrono::steady_clock::time_point deadline) {
        if (closed_) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) != 1) return false;
        uint8_t tmp[4096];
        ssize_t n = ::recv(fd_, tmp, sizeof tmp, 0);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
            closed_ = true;
            return false;
        }
        readSizes_.push_back(size_t(n));
        buf_.insert(buf_.end(), tmp, tmp + n);
        return true;
    }

    int fd_ = -1;
    int lastError_ = 0;
    bool closed_ = false;
    Bytes buf_;
    std::vector<size_t> readSizes_;
};

}  // namespace unitsim_test
