#include "core/transport/tcpiplayer.h"

#include "core/foundation/coretext.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmlog.h"
#include "core/transport/connectparams.h"
#include "core/transport/transportengine.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace {

constexpr uint32_t kCloseWaitMs = 2000;
// How the event thread watches a connected socket: an edge for new bytes and
// for the peer's close.
constexpr uint32_t kReceiveEvents = EPOLLIN | EPOLLRDHUP | EPOLLET;

}  // namespace

// ---------------------------------------------------------------- CTransportLayer

CTransportLayer::~CTransportLayer() {
    CTransportLayer::Disconnect();
}

long CTransportLayer::Connect(const void*) {
    return 0;
}

long CTransportLayer::Disconnect() {
    SPtr<CTransportEngine> old;
    {
        std::lock_guard<std::mutex> lock(m_engineLock);
        old.swap(m_engine);
    }
    return 0;
}

long CTransportLayer::Send(const void*, unsigned int) {
    return 0;
}

int CTransportLayer::PumpReceive(uint32_t, uint64_t) {
    return -1;
}

void CTransportLayer::SetTransportEngine(CTransportEngine* engine) {
    SPtr<CTransportEngine> held(engine);
    std::lock_guard<std::mutex> lock(m_engineLock);
    m_engine.swap(held);
}

SPtr<CTransportEngine> CTransportLayer::GetTransportEngine() const {
    std::lock_guard<std::mutex> lock(m_engineLock);
    return m_engine;
}

// ---------------------------------------------------------------- VMSocket

VMSocket::VMSocket() = default;

VMSocket::~VMSocket() {
    Shutdown();
}

int VMSocket::StartupIPv4(int kind, uint32_t address, unsigned int port) {
    std::lock_guard<std::recursive_mutex> lock(m_socketLock);
    if (m_fd.load() >= 0) return -1;
    int type;
    if (kind == kModeStream)
        type = SOCK_STREAM;
    else if (kind == kModeDatagram)
        type = SOCK_DGRAM;
    else
        return EPROTONOSUPPORT;

    int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, kind == kModeStream ? IPPROTO_TCP : 0);
    if (fd < 0) {
        int error = errno;
        SetLastError(error);
        return error;
    }
    if (kind == kModeStream) {
        // One small packet per exchange: do not hold it back for more bytes.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The unit waits for the PC's answer to every packet of an exchange,
        // so a small window costs no speed; it keeps a unit that floods the
        // link from queueing megabytes in front of the answer being waited for.
        int window = kStreamReceiveWindow;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address;
    local.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        int error = errno;
        ::close(fd);
        SetLastError(error);
        return error;
    }
    UpdateSockName(fd);
    const int error = StartEvents(fd, kind, kPhaseIdle);
    if (error != 0) {
        ::close(fd);
        SetLastError(error);
        return error;
    }
    SetLastError(0);
    return 0;
}

void VMSocket::UpdateSockName(int fd) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
        m_localAddress = text;
        m_localPort = ntohs(local.sin_port);
    }
}

int VMSocket::StartEvents(int fd, int mode, int phase) {
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    const int epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = m_wakeFd;
    if (m_wakeFd < 0 || epollFd < 0 || ::epoll_ctl(epollFd, EPOLL_CTL_ADD, m_wakeFd, &wake) != 0) {
        int error = errno;
        for (int open : {m_wakeFd, epollFd})
            if (open >= 0) ::close(open);
        m_wakeFd = -1;
        return error;
    }
    {
        std::lock_guard<std::mutex> pump(m_pumpLock);
        m_epollFd = epollFd;
        m_aborting = false;
        m_readsWait = false;
        m_receiveTimeoutMs = 0;
    }
    m_closedEvent.ResetEvent();
    m_stopping = false;
    m_phase = phase;
    m_registeredPhase = kPhaseIdle;
    m_fd = fd;
    m_mode = mode;
    if (!m_thread.Start([this](platform::Event&) { ThreadProc(); })) {
        CloseEvents();
        m_fd = -1;
        m_mode = kModeNone;
        m_phase = kPhaseIdle;
        return EAGAIN;
    }
    return 0;
}

void VMSocket::CloseEvents() {
    {
        std::lock_guard<std::mutex> pump(m_pumpLock);
        // Its registration of a detached socket goes with it.
        if (m_epollFd >= 0) {
            ::close(m_epollFd);
            m_epollFd = -1;
        }
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
}

int VMSocket::Attach(int socket) {
    std::lock_guard<std::recursive_mutex> lock(m_socketLock);
    if (socket < 0 || m_fd.load() >= 0) return 0;
    int type = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &length) != 0) {
        SetLastError(errno);
        return 0;
    }
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) {
        SetLastError(errno);
        return 0;
    }
    int one = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const int mode = type == SOCK_DGRAM ? kModeDatagram : kModeStream;
    // A connected stream (an accepted one) reports its bytes and its close.
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    const bool connected =
        mode == kModeStream && ::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0;
    if (mode == kModeStream) ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    UpdateSockName(socket);
    const int error = StartEvents(socket, mode, connected ? kPhaseConnected : kPhaseIdle);
    if (error != 0) {
        SetLastError(error);
        return 0;
    }
    SetLastError(0);
    return 1;
}

int VMSocket::Detach() {
    std::lock_guard<std::recursive_mutex> lock(m_socketLock);
    const int fd = m_fd.load();
    if (fd < 0) return -1;
    // A pumping caller does not read again; one waiting in a read ends
    // within its wait.
    m_aborting = true;
    if (m_thread.IsStarted()) StopThread();
    {
        // Nobody sends or reads through this object any more.
        std::lock_guard<std::mutex> pump(m_pumpLock);
        std::lock_guard<std::mutex> sendLock(m_sendLock);
        std::lock_guard<std::mutex> receiveLock(m_receiveLock);
        // Given back as it was adopted: without waits of its own.
        if (m_readsWait) {
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
            if (m_receiveTimeoutMs != 0) {
                timeval none{};
                ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
            }
        }
        m_fd = -1;
    }
    CloseEvents();
    m_closedEvent.ResetEvent();
    m_phase = kPhaseIdle;
    m_registeredPhase = kPhaseIdle;
    m_mode = kModeNone;
    m_accepted = false;
    return fd;
}

int VMSocket::Listen() {
    std::lock_guard<std::recursive_mutex> lock(m_socketLock);
    const int fd = m_fd.load();
    if (fd < 0 || m_mode.load() != kModeStream) {
        SetLastError(fd < 0 ? EBADF : EOPNOTSUPP);
        return -1;
    }
    if (::listen(fd, 0) != 0) {
        SetLastError(errno);
        return -1;
    }
    SetLastError(0);
    m_phase = kPhaseListening;
    Wake();
    return 0;
}

int VMSocket::Accept(VMSocket* peer, sockaddr_in* address) {
    std::lock_guard<std::recursive_mutex> lock(m_socketLock);
    const int fd = m_fd.load();
    if (fd < 0 || !peer || peer == this) {
        SetLastError(EINVAL);
        return 0;
    }
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const int accepted = ::accept4(fd, reinterpret_cast<sockaddr*>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // The next waiting connection is reported again.
    RearmListen();
    if (accepted < 0) {
        SetLastError(errno);
        return 0;
    }
    if (address) *address = from;
    peer->m_accepted = true;
    if (!peer->Attach(accepted)) {
        peer->m_accepted = false;
        ::close(accepted);
        return 0;
    }
    return 1;
}

void VMSocket::RearmListen() {
    const int fd = m_fd.load();
    if (fd < 0 || m_epollFd < 0 || m_registeredPhase.load() != kPhaseListening) return;
    epoll_event event{};
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.fd = fd;
    ::epoll_ctl(m_epollFd, EPOLL_CTL_MOD, fd, &event);
}

int VMSocket::SendTo(uint32_t address, unsigned int port, const void* bytes, unsigned int length) {
    std::lock_guard<std::mutex> lock(m_sendLock);
    const int fd = m_fd.load();
    if (fd < 0) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(static_cast<uint16_t>(port));
    const ssize_t sent =
        ::sendto(fd, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent < 0) {
        SetLastError(errno);
        return -1;
    }
    return static_cast<int>(sent);
}

int VMSocket::RecvFrom(sockaddr_in* from, void* bytes, unsigned int length) {
    std::lock_guard<std::mutex> lock(m_receiveLock);
    const int fd = m_fd.load();
    if (fd < 0) return -1;
    sockaddr_in sender{};
    socklen_t senderLength = sizeof sender;
    const ssize_t got =
        ::recvfrom(fd, bytes, length, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (got < 0) {
        SetLastError(errno);
        return -1;
    }
    if (from) *from = sender;
    return static_cast<int>(got);
}

int VMSocket::Connect(uint32_t address, unsigned int port) {
    std::lock_guard<std::recursive_mutex> lock(m_socketLock);
    int fd = m_fd.load();
    if (fd < 0) {
        SetLastError(EBADF);
        return -1;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0) {
        // Connected at once; the event thread reports it as writable.
        SetLastError(0);
        m_phase = kPhaseConnecting;
        Wake();
        return 0;
    }
    int error = errno;
    SetLastError(error);
    if (error == EINPROGRESS) {
        m_phase = kPhaseConnecting;
        Wake();
    }
    return -1;
}

int VMSocket::Send(const void* bytes, unsigned int length) {
    std::lock_guard<std::mutex> lock(m_sendLock);
    int fd = m_fd.load();
    if (fd < 0) return -1;
    ssize_t sent = ::send(fd, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
        SetLastError(errno);
        return -1;
    }
    return static_cast<int>(sent);
}

int VMSocket::Receive(void* bytes, unsigned int length) {
    std::lock_guard<std::mutex> lock(m_receiveLock);
    int fd = m_fd.load();
    if (fd < 0) return -1;
    ssize_t got = ::recv(fd, bytes, length, MSG_DONTWAIT);
    if (got < 0) {
        SetLastError(errno);
        return -1;
    }
    if (got == 0 && length > 0) m_peerClosed = true;
    return static_cast<int>(got);
}

int VMSocket::ReceiveWaiting(void* bytes, unsigned int length, uint32_t ms) {
    const int fd = m_fd.load();
    if (fd < 0) {
        SetLastError(EBADF);
        return -1;
    }
    if (ms == 0) return Receive(bytes, length);
    if (!m_readsWait) {
        // Once per socket: from now on only this read waits.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return Receive(bytes, length);
        m_readsWait = true;
    }
    if (ms != m_receiveTimeoutMs) {
        // Set again only when the wait changes: a transfer's waits are all alike.
        timeval limit{};
        limit.tv_sec = static_cast<time_t>(ms / 1000);
        limit.tv_usec = static_cast<suseconds_t>(ms % 1000) * 1000;
        if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) return Receive(bytes, length);
        m_receiveTimeoutMs = ms;
    }
    // Shutdown looks at this mark after it set the abort flag: either it
    // sees the mark and ends the read, or this read sees the flag.
    m_readerWaiting = true;
    if (m_aborting.load()) {
        m_readerWaiting = false;
        SetLastError(ECANCELED);
        return -1;
    }
    const ssize_t got = ::recv(fd, bytes, length, 0);
    const int error = errno;
    m_readerWaiting = false;
    if (got < 0) {
        SetLastError(error);
        return -1;
    }
    if (got == 0 && length > 0) m_peerClosed = true;
    return static_cast<int>(got);
}

unsigned int VMSocket::GetRecvPendingSize() {
    int fd = m_fd.load();
    int pending = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &pending) != 0 || pending < 0) return 0;
    return static_cast<unsigned int>(pending);
}

void VMSocket::Wake() {
    if (m_wakeFd >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t r = ::write(m_wakeFd, &one, sizeof one);
    }
}

void VMSocket::ThreadProc() {
    // Made and closed by StartupIPv4 and Shutdown, which start and end this thread.
    const int ep = m_epollFd;
    // What is registered for the socket: nothing, its connection's outcome
    // (level-triggered), or received bytes and the close (edge-triggered:
    // an edge left to a pumping caller does not come back).
    int watched = kPhaseIdle;
    int watchedFd = -1;
    for (;;) {
        if (m_stopping.load()) break;
        const int fd = m_fd.load();
        int phase = m_phase.load();
        if (fd < 0) phase = kPhaseIdle;
        if (phase != watched) {
            m_registeredPhase = kPhaseIdle;
            if (watched != kPhaseIdle) ::epoll_ctl(ep, EPOLL_CTL_DEL, watchedFd, nullptr);
            watched = kPhaseIdle;
            if (phase != kPhaseIdle) {
                epoll_event event{};
                event.events = phase == kPhaseConnecting   ? EPOLLOUT
                               : phase == kPhaseListening ? EPOLLIN | EPOLLONESHOT
                                                          : kReceiveEvents;
                event.data.fd = fd;
                if (::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &event) == 0) {
                    watched = phase;
                    watchedFd = fd;
                    m_registeredPhase = phase;
                }
            }
        }
        std::array<epoll_event, 2> events{};
        // While a caller has the received bytes, look again shortly whether it is done with them.
        const int timeout = m_receiveUnwatched.load() ? kRewatchMs : -1;
        const int ready = ::epoll_wait(ep, events.data(), static_cast<int>(events.size()), timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (m_receiveUnwatched.load()) RewatchIfIdle();
        uint32_t socketEvents = 0;
        for (int i = 0; i < ready; ++i) {
            if (events[i].data.fd == m_wakeFd) {
                uint64_t value;
                [[maybe_unused]] ssize_t r = ::read(m_wakeFd, &value, sizeof value);
            } else {
                socketEvents |= events[i].events;
            }
        }
        if (m_stopping.load()) break;
        if (socketEvents == 0 || watched == kPhaseIdle) continue;
        if (watched == kPhaseListening) {
            // Once per waiting connection: Accept arms the next report.
            OnAccept((socketEvents & EPOLLERR) ? ECONNABORTED : 0);
            continue;
        }
        if (watched == kPhaseConnecting) {
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(watchedFd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
            // A link that never came has nothing more to report.
            m_phase = error == 0 ? kPhaseConnected : kPhaseIdle;
            OnConnect(error);
            continue;
        }
        bool peerClosed = (socketEvents & (EPOLLHUP | EPOLLERR | EPOLLRDHUP)) != 0;
        // Bytes that came before the close are delivered before it.
        m_hangupPending = peerClosed;
        m_peerClosed = false;
        OnReceive(0);
        m_hangupPending = false;
        // A read that found the end of the stream: the peer closed (or the link broke).
        if (m_peerClosed.load()) peerClosed = true;
        if (peerClosed) {
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(watchedFd, SOL_SOCKET, SO_ERROR, &error, &length);
            m_phase = kPhaseIdle;
            m_closedEvent.SetEvent();
            OnClose(error);
        }
    }
}

void VMSocket::WatchReceived(bool watch) {
    // Only once the event thread registered the connected socket: it
    // registers and removes the socket itself at the phase changes, and a
    // change made here in between fails harmlessly (the registration it makes
    // always watches received bytes).
    const int fd = m_fd.load();
    if (fd < 0 || m_epollFd < 0 || m_registeredPhase.load() != kPhaseConnected) return;
    epoll_event event{};
    event.events = watch ? kReceiveEvents : (kReceiveEvents & ~static_cast<uint32_t>(EPOLLIN));
    event.data.fd = fd;
    // Watching again reports bytes already pending, so none is left unread.
    ::epoll_ctl(m_epollFd, EPOLL_CTL_MOD, fd, &event);
}

namespace {
// The monotonic clock at its tick's resolution (a few ms), which costs no
// clock read: each pump stamps its end, and the rewatch waits 10 ms.
int64_t nowMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
}  // namespace

void VMSocket::UnwatchForPump() {
    if (m_receiveUnwatched.load()) return;
    WatchReceived(false);
    m_receiveUnwatched = true;
    // The event thread may wait without a time-out: it is told to look again.
    Wake();
}

void VMSocket::PumpEnded() {
    m_lastPumpEndMs.store(nowMs(), std::memory_order_relaxed);
}

void VMSocket::RewatchIfIdle() {
    if (nowMs() - m_lastPumpEndMs.load() < kRewatchMs) return;
    std::unique_lock<std::mutex> pump(m_pumpLock, std::try_to_lock);
    if (!pump.owns_lock()) return;  // a caller pumps: it has the bytes
    // Watching again reports bytes already pending, which this thread then reads.
    WatchReceived(true);
    m_receiveUnwatched = false;
}

void VMSocket::StopThread() {
    m_stopping = true;
    Wake();
    if (m_thread.GetThreadId() == std::this_thread::get_id()) {
        m_thread.Stop(0, 0);  // forgets the thread; it ends when it returns
        return;
    }
    // The thread only waits in poll(), which the wake-up ends at once.
    m_thread.Stop(0, platform::kInfinite);
}

void VMSocket::Shutdown() {
    std::lock_guard<std::recursive_mutex> lock(m_socketLock);
    const int fd = m_fd.load();
    // A caller reading the socket itself does not read again.
    m_aborting = true;
    if (fd >= 0) {
        if (m_mode.load() == kModeStream && m_phase.load() == kPhaseConnected && !m_accepted.load() &&
            !m_closedEvent.IsSet()) {
            // Tell the peer we are done and give it the time to close its side.
            if (::shutdown(fd, SHUT_WR) == 0 && m_thread.IsStarted() &&
                m_thread.GetThreadId() != std::this_thread::get_id())
                m_closedEvent.WaitForObject(kCloseWaitMs);
        }
    }
    if (m_thread.IsStarted()) StopThread();
    // A caller still waiting in its read (the unit did not answer the close)
    // ends it now: the read finds the end of the stream.
    if (fd >= 0 && m_readerWaiting.load()) ::shutdown(fd, SHUT_RD);
    {
        // No caller reads the socket once it is closed.
        std::lock_guard<std::mutex> pump(m_pumpLock);
        if (fd >= 0) {
            std::lock_guard<std::mutex> sendLock(m_sendLock);
            std::lock_guard<std::mutex> receiveLock(m_receiveLock);
            ::close(fd);
            m_fd = -1;
        }
        if (m_epollFd >= 0) {
            ::close(m_epollFd);
            m_epollFd = -1;
        }
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
    m_closedEvent.ResetEvent();
    m_phase = kPhaseIdle;
    m_registeredPhase = kPhaseIdle;
    m_mode = kModeNone;
    m_accepted = false;
}

// ---------------------------------------------------------------- CClientSocket

CClientSocket::~CClientSocket() {
    // The event thread uses the buffer: end it first.
    Shutdown();
    std::free(m_buffer);
}

void CClientSocket::OnConnect(int error) {
    if (error == 0)
        m_connected.SetEvent();
    else
        m_connectFailed.SetEvent();
}

void CClientSocket::OnClose(int) {
    if (m_owner) m_owner->OnConnectionClosed();
}

void CClientSocket::OnReceive(int error) {
    if (error != 0) return;
    // Taken once a pumping caller is done with its read: the bytes it left
    // (if any) are read here.
    std::lock_guard<std::mutex> lock(m_deliveryLock);
    bool drained = true;
    ReadPendingLocked(&drained);
    // Bytes left behind raise no new edge by themselves: the registration is
    // renewed, which reports them at once.
    if (!drained && !IsAborting()) WatchReceived(true);
}

bool CClientSocket::ReadPendingLocked(bool* drained) {
    if (drained) *drained = true;
    if (!m_buffer) {
        m_buffer = static_cast<unsigned char*>(std::malloc(kReceiveBuffer));
        if (!m_buffer) return false;  // the bytes stay in the socket for the next read
    }
    bool delivered = false;
    for (int round = 0;; ++round) {
        // A peer that closed is read to the end, as its last bytes count.
        if (IsAborting() || (round >= kMaxReadRounds && !HangupPending())) {
            if (drained) *drained = false;
            return delivered;
        }
        const int got = Receive(m_buffer, kReceiveBuffer);
        if (got <= 0) return delivered;
        if (m_owner) m_owner->OnDataReceived(m_buffer, static_cast<unsigned int>(got));
        m_deliveries.fetch_add(1);
        delivered = true;
        // Less than asked: the socket is empty now, and bytes that come
        // later raise a new edge.
        if (static_cast<unsigned int>(got) < kReceiveBuffer) return delivered;
    }
}

int CClientSocket::PumpReceive(uint32_t ms, uint64_t count) {
    std::unique_lock<std::mutex> pump(PumpLock(), std::try_to_lock);
    if (!pump.owns_lock() || IsAborting() || !IsConnectedPhase()) return -1;
    if (GetHandle() < 0) return -1;
    // The event thread is not woken for the bytes this caller reads (nor
    // for those of the next pumps in a row: it watches again by itself).
    UnwatchForPump();
    int got;
    int error = 0;
    {
        // Held through the wait: a delivery the event thread made before is
        // seen here, and it reads nothing in between.
        std::lock_guard<std::mutex> lock(m_deliveryLock);
        if (m_deliveries.load() != count) {
            PumpEnded();
            return 1;
        }
        if (!m_buffer) {
            m_buffer = static_cast<unsigned char*>(std::malloc(kReceiveBuffer));
            if (!m_buffer) return -1;  // the caller waits for its queue; the event thread reads
        }
        // One call both waits for the reply and reads it.
        got = ReceiveWaiting(m_buffer, kReceiveBuffer, std::min(ms, kPumpWaitMs));
        if (got < 0) error = GetLastError();
        if (got > 0) {
            if (m_owner) m_owner->OnDataReceived(m_buffer, static_cast<unsigned int>(got));
            m_deliveries.fetch_add(1);
            // A full buffer: more may be waiting.
            if (static_cast<unsigned int>(got) == kReceiveBuffer) ReadPendingLocked();
        }
    }
    PumpEnded();
    if (m_deliveries.load() != count) return 1;
    // Nothing in time.
    if (got < 0 && (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)) return 0;
    // The end of the stream, a failed link, or closing: the event thread
    // reports it; the caller waits for its events.
    return -1;
}

// ---------------------------------------------------------------- CTCPIPLayer

CTCPIPLayer::CTCPIPLayer() : m_socket(this) {}

CTCPIPLayer::~CTCPIPLayer() {
    Disconnect();
}

long CTCPIPLayer::Connect(const void* parameters) {
    if (long rc = CTransportLayer::Connect(parameters)) return rc;
    const auto* block = static_cast<const _VMTCPIPConnectParams*>(parameters);
    if (!block) return vmresult::kCannotOpen;

    int started = m_socket.StartupIPv4(VMSocket::kModeStream, htonl(INADDR_ANY), 0);
    if (started == -1) return vmresult::kCannotOpen;

    m_socket.GetConnectedEvent().ResetEvent();
    m_socket.GetConnectFailedEvent().ResetEvent();
    m_port = block->port;
    g_log.Log("TCPIP Layer: Connecting...\n");

    char address[sizeof block->address + 1] = {};
    std::memcpy(address, block->address, sizeof block->address);
    in_addr parsed{};
    if (started != 0 || ::inet_pton(AF_INET, address, &parsed) != 1) {
        m_socket.Shutdown();
        g_log.Log("TCPIP Layer: Cannot connect socket.\n");
        return vmresult::kCannotOpen;
    }
    if (m_socket.Connect(parsed.s_addr, m_port) != 0 && m_socket.GetLastError() != EINPROGRESS) {
        m_socket.Shutdown();
        g_log.Log("TCPIP Layer: Cannot connect socket.\n");
        return vmresult::kCannotOpen;
    }

    std::array<platform::Waitable*, 3> handles{m_socket.GetConnectedEvent().GetHandle(),
                                               m_socket.GetConnectFailedEvent().GetHandle(), nullptr};
    size_t count = 2;
    if (const _OstrellInitParams* init = GetOstrellParameters(); init && init->shutdownEvent)
        handles[count++] = init->shutdownEvent;
    int which = platform::waitForAny(std::span<platform::Waitable* const>(handles.data(), count),
                                     COstrellConfig::GetTCPIPSocketConnectTimeout());
    if (which == 0) {
        g_log.Log("TCPIP Layer: Socket connected.\n");
        return vmresult::kOk;
    }
    m_socket.Shutdown();
    if (which == 1) {
        g_log.Log("TCPIP Layer: Cannot connect socket.\n");
        return vmresult::kCannotOpen;
    }
    g_log.Log("TCPIP Layer: Cannot connect socket (timeout).\n");
    return vmresult::kTimeout;
}

long CTCPIPLayer::Disconnect() {
    if (m_socket.GetMode() == VMSocket::kModeNone || m_socket.GetHandle() < 0) return vmresult::kNotConnected;
    m_socket.Shutdown();
    CTransportLayer::Disconnect();
    return vmresult::kOk;
}

long CTCPIPLayer::Send(const void* bytes, unsigned int length) {
    std::lock_guard<std::mutex> lock(m_sendLock);
    const auto* p = static_cast<const unsigned char*>(bytes);
    unsigned int sent = 0;
    // Taken at the first full send buffer only: a packet usually goes in one call.
    std::optional<std::chrono::steady_clock::time_point> start;
    std::chrono::milliseconds limit{0};
    while (sent < length) {
        int n = m_socket.Send(p + sent, length - sent);
        if (n > 0) {
            sent += static_cast<unsigned int>(n);
            continue;
        }
        const int error = m_socket.GetLastError();
        if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)) {
            // The peer reads slowly: wait for room, but not for ever, and
            // not at all once the link is going away.
            if (m_sendsAborted.load()) return vmresult::kCannotOpen;
            if (!start) {
                start = std::chrono::steady_clock::now();
                limit = std::chrono::milliseconds(COstrellConfig::GetReceiveTimeout());
            }
            if (std::chrono::steady_clock::now() - *start > limit) return vmresult::kCannotOpen;
            pollfd out{m_socket.GetHandle(), POLLOUT, 0};
            if (out.fd < 0) return vmresult::kCannotOpen;
            ::poll(&out, 1, 100);
            continue;
        }
        return vmresult::kCannotOpen;
    }
    return vmresult::kOk;
}

void CTCPIPLayer::OnDataReceived(const void* bytes, unsigned int count) {
    if (SPtr<CTransportEngine> engine = GetTransportEngine()) engine->OnDataReceived(bytes, count);
}

void CTCPIPLayer::OnConnectionClosed() {
    if (SPtr<CTransportEngine> engine = GetTransportEngine()) engine->OnConnectionClosed();
}

// ---------------------------------------------------------------- VMIPPool

namespace {

// Only a dotted IPv4 address may name a registry section.
bool isIPv4Text(const char* address) {
    in_addr parsed{};
    return address && std::strlen(address) < 16 && ::inet_pton(AF_INET, address, &parsed) == 1;
}

_VM::CString portSection(const _VM::CString& device, const char* address) {
    _VM::CString section;
    section.Format("IPSettings\\%s\\%s", device.c_str(), address);
    return section;
}

}  // namespace

int VMIPPool::GetPort(const char* address, unsigned short* port) {
    if (!port) return 1;
    *port = 10000;
    if (isIPv4Text(address))
        *port = static_cast<unsigned short>(
            COstrellConfig::GetProfileIntA(portSection(GetDeviceName(), address).c_str(), "Port", 10000));
    return 1;
}

int VMIPPool::SetPort(const char* address, unsigned short port) {
    if (!isIPv4Text(address)) return 0;
    return COstrellConfig::WriteProfileInt(portSection(GetDeviceName(), address).c_str(), "Port", port);
}
