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
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kCloseWaitMs = 2000;

}  // namespace

// ---------------------------------------------------------------- CTransportLayer

CTransportLayer::~CTransportLayer()
{
    CTransportLayer::Disconnect();
}

long CTransportLayer::Connect(const void*)
{
    return 0;
}

long CTransportLayer::Disconnect()
{
    SPtr<CTransportEngine> old;
    {
        std::lock_guard<std::mutex> lock(m_engineLock);
        old.swap(m_engine);
    }
    return 0;
}

long CTransportLayer::Send(const void*, unsigned int)
{
    return 0;
}

void CTransportLayer::SetTransportEngine(CTransportEngine* engine)
{
    SPtr<CTransportEngine> held(engine);
    std::lock_guard<std::mutex> lock(m_engineLock);
    m_engine.swap(held);
}

SPtr<CTransportEngine> CTransportLayer::GetTransportEngine() const
{
    std::lock_guard<std::mutex> lock(m_engineLock);
    return m_engine;
}

// ---------------------------------------------------------------- VMSocket

VMSocket::VMSocket() = default;

VMSocket::~VMSocket()
{
    Shutdown();
}

int VMSocket::StartupIPv4(int kind, uint32_t address, unsigned int port)
{
    std::lock_guard<std::recursive_mutex> lock(m_socketLock);
    if (m_fd.load() >= 0)
        return -1;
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
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
        m_localAddress = text;
        m_localPort = ntohs(local.sin_port);
    }
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) {
        int error = errno;
        ::close(fd);
        SetLastError(error);
        return error;
    }
    m_closedEvent.ResetEvent();
    m_stopping = false;
    m_phase = kPhaseIdle;
    m_fd = fd;
    m_mode = kind;
    if (!m_thread.Start([this](platform::Event&) { ThreadProc(); })) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
        ::close(fd);
        m_fd = -1;
        m_mode = kModeNone;
        SetLastError(EAGAIN);
        return EAGAIN;
    }
    SetLastError(0);
    return 0;
}

int VMSocket::Connect(uint32_t address, unsigned int port)
{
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

int VMSocket::Send(const void* bytes, unsigned int length)
{
    std::lock_guard<std::mutex> lock(m_sendLock);
    int fd = m_fd.load();
    if (fd < 0)
        return -1;
    ssize_t sent = ::send(fd, bytes, length, MSG_NOSIGNAL);
    if (sent < 0) {
        SetLastError(errno);
        return -1;
    }
    return static_cast<int>(sent);
}

int VMSocket::Receive(void* bytes, unsigned int length)
{
    std::lock_guard<std::mutex> lock(m_receiveLock);
    int fd = m_fd.load();
    if (fd < 0)
        return -1;
    ssize_t got = ::recv(fd, bytes, length, MSG_DONTWAIT);
    if (got < 0) {
        SetLastError(errno);
        return -1;
    }
    if (got == 0 && length > 0)
        m_peerClosed = true;
    return static_cast<int>(got);
}

unsigned int VMSocket::GetRecvPendingSize()
{
    int fd = m_fd.load();
    int pending = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &pending) != 0 || pending < 0)
        return 0;
    return static_cast<unsigned int>(pending);
}

void VMSocket::Wake()
{
    if (m_wakeFd >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t r = ::write(m_wakeFd, &one, sizeof one);
    }
}

void VMSocket::ThreadProc()
{
    for (;;) {
        if (m_stopping.load())
            return;
        const int fd = m_fd.load();
        std::array<pollfd, 2> fds{};
        fds[0] = {m_wakeFd, POLLIN, 0};
        nfds_t count = 1;
        const int phase = m_phase.load();
        const bool connecting = phase == kPhaseConnecting;
        if (fd >= 0 && phase != kPhaseIdle) {
            fds[1] = {fd, static_cast<short>(connecting ? POLLOUT : (POLLIN | POLLRDHUP)), 0};
            count = 2;
        }
        int ready = ::poll(fds.data(), count, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents & POLLIN) {
            uint64_t value;
            [[maybe_unused]] ssize_t r = ::read(m_wakeFd, &value, sizeof value);
            if (m_stopping.load())
                return;
        }
        if (count < 2 || fds[1].revents == 0)
            continue;
        const short events = fds[1].revents;
        if (connecting) {
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
            // A link that never came has nothing more to report.
            m_phase = error == 0 ? kPhaseConnected : kPhaseIdle;
            OnConnect(error);
            continue;
        }
        bool peerClosed = (events & (POLLHUP | POLLERR | POLLRDHUP)) != 0;
        if (events & POLLIN) {
            m_peerClosed = false;
            OnReceive(0);
            // A read that found the end of the stream: the peer closed (or the link broke).
            if (m_peerClosed.load())
                peerClosed = true;
        }
        if (peerClosed) {
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            m_phase = kPhaseIdle;
            m_closedEvent.SetEvent();
            OnClose(error);
        }
    }
}

void VMSocket::StopThread()
{
    m_stopping = true;
    Wake();
    if (m_thread.GetThreadId() == std::this_thread::get_id()) {
        m_thread.Stop(0, 0);  // forgets the thread; it ends when it returns
        return;
    }
    // The thread only waits in poll(), which the wake-up ends at once.
    m_thread.Stop(0, platform::kInfinite);
}

void VMSocket::Shutdown()
{
    std::lock_guard<std::recursive_mutex> lock(m_socketLock);
    const int fd = m_fd.load();
    if (fd >= 0) {
        if (m_mode.load() == kModeStream && m_phase.load() == kPhaseConnected && !m_closedEvent.IsSet()) {
            // Tell the peer we are done and give it the time to close its side.
            if (::shutdown(fd, SHUT_WR) == 0 && m_thread.IsStarted() &&
                m_thread.GetThreadId() != std::this_thread::get_id())
                m_closedEvent.WaitForObject(kCloseWaitMs);
        }
    }
    if (m_thread.IsStarted())
        StopThread();
    if (fd >= 0) {
        std::lock_guard<std::mutex> sendLock(m_sendLock);
        std::lock_guard<std::mutex> receiveLock(m_receiveLock);
        ::close(fd);
        m_fd = -1;
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
    m_closedEvent.ResetEvent();
    m_phase = kPhaseIdle;
    m_mode = kModeNone;
}

// ---------------------------------------------------------------- CClientSocket

CClientSocket::~CClientSocket()
{
    // The event thread uses the buffer: end it first.
    Shutdown();
    std::free(m_buffer);
}

void CClientSocket::OnConnect(int error)
{
    if (error == 0)
        m_connected.SetEvent();
    else
        m_connectFailed.SetEvent();
}

void CClientSocket::OnClose(int)
{
    if (m_owner)
        m_owner->OnConnectionClosed();
}

void CClientSocket::OnReceive(int error)
{
    if (error != 0)
        return;
    // Everything pending, in as few reads as it takes; the buffer only grows.
    unsigned int want = GetRecvPendingSize();
    if (want < kMinReceiveBuffer)
        want = kMinReceiveBuffer;
    if (want > m_capacity) {
        auto* grown = static_cast<unsigned char*>(std::realloc(m_buffer, want));
        if (!grown)
            return;  // the bytes stay in the socket for the next notification
        m_buffer = grown;
        m_capacity = want;
    }
    for (;;) {
        const int got = Receive(m_buffer, m_capacity);
        if (got <= 0)
            return;
        if (m_owner)
            m_owner->OnDataReceived(m_buffer, static_cast<unsigned int>(got));
        if (static_cast<unsigned int>(got) < m_capacity)
            return;
    }
}

// ---------------------------------------------------------------- CTCPIPLayer

CTCPIPLayer::CTCPIPLayer() : m_socket(this) {}

CTCPIPLayer::~CTCPIPLayer()
{
    Disconnect();
}

long CTCPIPLayer::Connect(const void* parameters)
{
    if (long rc = CTransportLayer::Connect(parameters))
        return rc;
    const auto* block = static_cast<const _VMTCPIPConnectParams*>(parameters);
    if (!block)
        return vmresult::kCannotOpen;

    int started = m_socket.StartupIPv4(VMSocket::kModeStream, htonl(INADDR_ANY), 0);
    if (started == -1)
        return vmresult::kCannotOpen;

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

long CTCPIPLayer::Disconnect()
{
    if (m_socket.GetMode() == VMSocket::kModeNone || m_socket.GetHandle() < 0)
        return vmresult::kNotConnected;
    m_socket.Shutdown();
    CTransportLayer::Disconnect();
    return vmresult::kOk;
}

long CTCPIPLayer::Send(const void* bytes, unsigned int length)
{
    std::lock_guard<std::mutex> lock(m_sendLock);
    const auto* p = static_cast<const unsigned char*>(bytes);
    unsigned int sent = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds(COstrellConfig::GetReceiveTimeout());
    while (sent < length) {
        int n = m_socket.Send(p + sent, length - sent);
        if (n > 0) {
            sent += static_cast<unsigned int>(n);
            continue;
        }
        const int error = m_socket.GetLastError();
        if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)) {
            // The peer reads slowly: wait for room, but not for ever.
            if (std::chrono::steady_clock::now() - start > limit)
                return vmresult::kCannotOpen;
            pollfd out{m_socket.GetHandle(), POLLOUT, 0};
            if (out.fd < 0)
                return vmresult::kCannotOpen;
            ::poll(&out, 1, 100);
            continue;
        }
        return vmresult::kCannotOpen;
    }
    return vmresult::kOk;
}

void CTCPIPLayer::OnDataReceived(const void* bytes, unsigned int count)
{
    if (SPtr<CTransportEngine> engine = GetTransportEngine())
        engine->OnDataReceived(bytes, count);
}

void CTCPIPLayer::OnConnectionClosed()
{
    if (SPtr<CTransportEngine> engine = GetTransportEngine())
        engine->OnConnectionClosed();
}

// ---------------------------------------------------------------- VMIPPool

namespace {

// Only a dotted IPv4 address may name a registry section.
bool isIPv4Text(const char* address)
{
    in_addr parsed{};
    return address && std::strlen(address) < 16 && ::inet_pton(AF_INET, address, &parsed) == 1;
}

_VM::CString portSection(const _VM::CString& device, const char* address)
{
    _VM::CString section;
    section.Format("IPSettings\\%s\\%s", device.c_str(), address);
    return section;
}

}  // namespace

int VMIPPool::GetPort(const char* address, unsigned short* port)
{
    if (!port)
        return 1;
    *port = 10000;
    if (isIPv4Text(address))
        *port = static_cast<unsigned short>(
            COstrellConfig::GetProfileIntA(portSection(GetDeviceName(), address).c_str(), "Port", 10000));
    return 1;
}

int VMIPPool::SetPort(const char* address, unsigned short port)
{
    if (!isIPv4Text(address))
        return 0;
    return COstrellConfig::WriteProfileInt(portSection(GetDeviceName(), address).c_str(), "Port", port);
}
