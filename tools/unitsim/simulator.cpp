#include "tools/unitsim/simulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <future>

namespace unitsim {

using Clock = std::chrono::steady_clock;

struct Simulator::Connection {
    int fd = -1;
    std::unique_ptr<Session> session;
    std::deque<Bytes> out;          // one entry per write
    size_t frontOffset = 0;         // bytes of out.front() already written
    unsigned pieces = 0;            // counts the pieces of split writes (sizes 1, 2, 3, 1, ...)
    Clock::time_point nextWrite{};  // set once split writes were paced
    uint32_t events = 0;            // interest registered with the epoll set
    bool registered = false;        // the socket is in the epoll set
    bool blocked = false;           // the last send met a full socket buffer
    bool readable = false;          // reported by the current wait
    bool closeAfterFlush = false;
    bool dead = false;
};

namespace {

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Bytes of a flood that may wait unsent in a connection's socket.
constexpr int kFloodBacklog = 64 * 1024;

// One batch of a flood: many small packets in one write.
Bytes floodBatch(bool traces) {
    Bytes batch;
    for (int i = 0; i < 512; ++i) {
        Bytes payload;
        if (traces) {
            static const char kLine[] = "flood trace line\r\n";
            payload.assign(kLine, kLine + sizeof kLine - 1);
        } else {
            putU32(payload, kFloodNotificationCode);
        }
        Bytes packet = encodePacket(traces ? kTraceData : kNotification, payload);
        batch.insert(batch.end(), packet.begin(), packet.end());
    }
    return batch;
}

sockaddr_in loopbackAddress(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

Simulator::Simulator(Config config) : Unit(std::move(config)) {}

Simulator::~Simulator() {
    stop();
}

bool Simulator::start() {
    if (m_running) return true;
    Config cfg = config();
    if (adminTableSize(cfg.layout) == 0) return false;
    if (m_port == 0) m_port = cfg.port;  // a restart keeps the port it had
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) return false;
    m_epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = nullptr;  // the wake-up event
    if (m_epollFd < 0 || ::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_wakeFd, &ev) != 0) {
        closeFd(m_epollFd);
        closeFd(m_wakeFd);
        return false;
    }
    m_polledListenFd = -1;
    m_mode = ConnectMode::Accept;
    if (!openListener()) {
        closeFd(m_epollFd);
        closeFd(m_wakeFd);
        return false;
    }
    m_stopping = false;
    {
        std::lock_guard lk(m_taskMu);
        m_tasksOpen = true;
    }
    m_running = true;
    m_thread = std::thread([this] { loop(); });
    ConnectMode wanted = faults().connect;
    if (wanted != ConnectMode::Accept)
        runOnLoop([this, wanted] {
            applyConnectMode(wanted);
            return size_t{0};
        });
    return true;
}

void Simulator::stop() {
    if (!m_running) return;
    m_stopping = true;
    wake();
    if (m_thread.joinable()) m_thread.join();
    // Tasks queued while the thread ended still get an answer.
    std::vector<std::function<void()>> left;
    {
        std::lock_guard lk(m_taskMu);
        left.swap(m_tasks);
        m_tasksOpen = false;
    }
    for (auto& t : left) t();
    for (auto& c : m_conns) closeFd(c->fd);
    m_conns.clear();
    closeFd(m_fillerFd);
    closeListener();
    closeFd(m_epollFd);
    closeFd(m_wakeFd);
    m_running = false;
    updateCounts();
}

bool Simulator::openListener() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = loopbackAddress(m_port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        std::fprintf(stderr, "unitsim: cannot listen on 127.0.0.1:%u: %s\n", unsigned(m_port), std::strerror(errno));
        ::close(fd);
        return false;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_listenFd = fd;
    return true;
}

void Simulator::applyConnectMode(ConnectMode mode) {
    if (mode == m_mode) return;
    if (m_fillerFd >= 0) {
        // Take our own connection out of the accept queue again.
        for (;;) {
            int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) break;
            ::close(fd);
        }
        closeFd(m_fillerFd);
    }
    m_mode = mode;
    switch (mode) {
        case ConnectMode::Refuse:
            closeListener();
            break;
        case ConnectMode::Accept:
        case ConnectMode::AcceptAndClose:
            if (m_listenFd < 0)
                openListener();
            else
                ::listen(m_listenFd, SOMAXCONN);
            break;
        case ConnectMode::NeverAccept: {
            if (m_listenFd < 0 && !openListener()) break;
            acceptPending();  // whoever is already queued is served
            // With a backlog of 0 one queued connection fills the accept queue; the
            // kernel then drops every further handshake, so a client's connect stalls.
            ::listen(m_listenFd, 0);
            m_fillerFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (m_fillerFd < 0) break;
            sockaddr_in a = loopbackAddress(m_port);
            ::connect(m_fillerFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            pollfd p{m_fillerFd, POLLOUT, 0};
            ::poll(&p, 1, 1000);
            break;
        }
    }
}

void Simulator::closeListener() {
    // Taken out of the epoll set first: a new listener may get the same number.
    if (m_listenFd >= 0 && m_listenFd == m_polledListenFd) {
        ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, m_listenFd, nullptr);
        m_polledListenFd = -1;
    }
    closeFd(m_listenFd);
}

// The listener is watched while connections are taken (not in NeverAccept).
void Simulator::syncListener() {
    int want = m_listenFd >= 0 && m_mode != ConnectMode::NeverAccept ? m_listenFd : -1;
    if (want == m_polledListenFd) return;
    if (m_polledListenFd >= 0) ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, m_polledListenFd, nullptr);
    m_polledListenFd = -1;
    if (want < 0) return;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = &m_listenFd;
    if (::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, want, &ev) == 0) m_polledListenFd = want;
}

// Reading is always watched; writing only while a send is held up by a full
// socket buffer (otherwise the loop writes at once after reading).
void Simulator::watch(Connection& c) {
    // A unit that reads nothing more is not woken for the PC's bytes.
    uint32_t want = m_faultsView.get()->stopReading ? 0u : static_cast<uint32_t>(EPOLLIN);
    if (c.blocked && !c.out.empty()) want |= EPOLLOUT;
    if (c.registered && want == c.events) return;
    epoll_event ev{};
    ev.events = want;
    ev.data.ptr = &c;
    if (::epoll_ctl(m_epollFd, c.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.fd, &ev) == 0) {
        c.events = want;
        c.registered = true;
    }
}

void Simulator::onFaultsChanged(const Faults& before, const Faults& after) {
    if (before.connect == after.connect || !m_running) return;
    ConnectMode mode = after.connect;
    runOnLoop([this, mode] {
        applyConnectMode(mode);
        return size_t{0};
    });
}

void Simulator::wake() {
    if (m_wakeFd < 0) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t r = ::write(m_wakeFd, &one, sizeof one);
}

size_t Simulator::runOnLoop(std::function<size_t()> task) {
    if (!m_running) return 0;
    if (std::this_thread::get_id() == m_loopId.load()) return task();
    auto done = std::make_shared<std::promise<size_t>>();
    auto result = done->get_future();
    {
        std::lock_guard lk(m_taskMu);
        if (!m_tasksOpen) return 0;
        m_tasks.push_back([task = std::move(task), done] { done->set_value(task()); });
    }
    wake();
    return result.get();
}

size_t Simulator::forEachSession(const std::function<void(Session&)>& fn) {
    return runOnLoop([this, &fn] {
        size_t n = 0;
        for (auto& c : m_conns) {
            if (c->dead || c->session->closing()) continue;
            fn(*c->session);
            ++n;
        }
        return n;
    });
}

size_t Simulator::sendNotification(uint32_t code, Bytes data) {
    return forEachSession([&](Session& s) { s.sendNotification(code, data); });
}

size_t Simulator::sendTrace(std::string_view text) {
    Bytes bytes(text.begin(), text.end());
    return forEachSession([&](Session& s) { s.sendTrace(bytes); });
}

size_t Simulator::sendPacket(uint16_t type, Bytes payload) {
    return forEachSession([&](Session& s) { s.sendPacket(type, payload); });
}

size_t Simulator::sendRaw(Bytes bytes) {
    return forEachSession([&](Session& s) { s.sendRaw(Bytes(bytes)); });
}

size_t Simulator::dropConnections() {
    return runOnLoop([this] {
        size_t n = 0;
        for (auto& c : m_conns) {
            if (c->dead) continue;
            c->dead = true;
            ++n;
        }
        return n;
    });
}

size_t Simulator::openSessions() const {
    std::lock_guard lk(m_countMu);
    return m_open;
}

size_t Simulator::acceptedSessions() const {
    std::lock_guard lk(m_countMu);
    return m_accepted;
}

bool Simulator::waitForOpenSessions(size_t open, std::chrono::milliseconds timeout) const {
    std::unique_lock lk(m_countMu);
    return m_countCv.wait_for(lk, timeout, [&] { return m_open == open; });
}

void Simulator::updateCounts() {
    size_t live = 0;
    for (auto& c : m_conns)
        if (!c->dead) ++live;
    if (live == m_reportedOpen) return;  // waiters only care for a change
    m_reportedOpen = live;
    {
        std::lock_guard lk(m_countMu);
        m_open = live;
    }
    m_countCv.notify_all();
}

void Simulator::acceptPending() {
    for (;;) {
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        {
            std::lock_guard lk(m_countMu);
            ++m_accepted;
        }
        if (m_mode == ConnectMode::AcceptAndClose) {
            ::close(fd);
            continue;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Connection>();
        Connection* raw = c.get();
        c->fd = fd;
        c->session = std::make_unique<Session>(
            *this, m_nextSessionId++,
            [this, raw](Bytes&& bytes) {
                bool merge = m_faultsView.get()->mergeWrites;
                // A write not begun yet can take more packets.
                bool canMerge = merge && !raw->out.empty() && !(raw->out.size() == 1 && raw->frontOffset > 0);
                if (canMerge)
                    raw->out.back().insert(raw->out.back().end(), bytes.begin(), bytes.end());
                else
                    raw->out.push_back(std::move(bytes));
            },
            [raw] { raw->closeAfterFlush = true; });
        watch(*c);
        m_conns.push_back(std::move(c));
    }
}

void Simulator::readFrom(Connection& c) {
    if (m_faultsView.get()->stopReading) return;
    uint8_t buf[4096];
    for (int round = 0; round < 64 && !c.dead; ++round) {
        ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) {
            if (c.closeAfterFlush) continue;
            try {
                c.session->feed(buf, static_cast<size_t>(n));
            } catch (const std::exception& e) {
                // A failing handler costs its connection, never the simulator.
                std::fprintf(stderr, "unitsim: connection %d closed: %s\n", c.session->id(), e.what());
                c.dead = true;
            }
            // A short read emptied the socket: the level-triggered poll reports
            // more, which saves the recv that would only say EAGAIN.
            if (static_cast<size_t>(n) < sizeof buf) return;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        c.dead = true;  // closed by the PC, or broken
    }
}

void Simulator::writeTo(Connection& c) {
    std::shared_ptr<const Faults> faults = m_faultsView.get();
    const Faults& f = *faults;
    while (!c.out.empty() && !c.dead) {
        if (c.nextWrite != Clock::time_point{} && Clock::now() < c.nextWrite) return;
        Bytes& front = c.out.front();
        size_t remaining = front.size() - c.frontOffset;
        size_t want = remaining;
        if (f.splitWrites) want = std::min<size_t>(remaining, f.splitPiece ? f.splitPiece : 1 + c.pieces++ % 3);
        ssize_t n = want == 0 ? 0 : ::send(c.fd, front.data() + c.frontOffset, want, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                c.blocked = true;
            else
                c.dead = true;
            return;
        }
        c.blocked = false;
        c.frontOffset += static_cast<size_t>(n);
        if (c.frontOffset >= front.size()) {
            c.out.pop_front();
            c.frontOffset = 0;
        }
        if (f.splitWrites && f.splitGap.count() > 0) c.nextWrite = Clock::now() + f.splitGap;
    }
    if (c.out.empty() && c.closeAfterFlush) c.dead = true;
}

void Simulator::closeConnection(Connection& c) {
    closeFd(c.fd);
}

int Simulator::waitForEvents(epoll_event* events, int max, std::optional<Clock::time_point> wakeAt) {
    if (!wakeAt) return ::epoll_wait(m_epollFd, events, max, -1);
    auto d = std::max(Clock::duration::zero(), *wakeAt - Clock::now());
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    if (m_pwait2) {
        timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        int r = ::epoll_pwait2(m_epollFd, events, max, &ts, nullptr);
        if (r >= 0 || errno != ENOSYS) return r;
        m_pwait2 = false;  // an older kernel: whole milliseconds, rounded up
    }
    return ::epoll_wait(m_epollFd, events, max, static_cast<int>((ns + 999999) / 1000000));
}

void Simulator::loop() {
    m_loopId.store(std::this_thread::get_id());
    std::vector<epoll_event> events(16);
    // Built on the first flood: most simulators never flood.
    Bytes notificationFlood, traceFlood;
    while (!m_stopping) {
        syncListener();
        // A flood tops up every connection whose writes keep pace.
        bool flooding = false;
        if (std::shared_ptr<const Faults> f = m_faultsView.get(); f->floodNotifications || f->floodTraces) {
            flooding = true;
            if (f->floodNotifications && notificationFlood.empty()) notificationFlood = floodBatch(false);
            if (f->floodTraces && traceFlood.empty()) traceFlood = floodBatch(true);
            for (auto& c : m_conns) {
                if (c->dead || c->blocked || c->out.size() >= 4 || c->session->closing()) continue;
                // Topped up only while little of it waits in the socket: the
                // unit's own answers go out behind what is queued there.
                if (int unsent = 0; ::ioctl(c->fd, SIOCOUTQ, &unsent) == 0 && unsent > kFloodBacklog) continue;
                if (f->floodNotifications) c->session->sendRaw(Bytes(notificationFlood));
                if (f->floodTraces) c->session->sendRaw(Bytes(traceFlood));
            }
        }
        // The earliest paced write that is due; a write held up by a full buffer
        // waits for EPOLLOUT instead.
        std::optional<Clock::time_point> wakeAt;
        if (flooding) wakeAt = Clock::now() + std::chrono::milliseconds(1);
        for (auto& c : m_conns) {
            // A session's timer (a unit busy preparing an answer) wakes the loop too.
            const auto due = c->dead ? std::nullopt : c->session->timerDue();
            if (due && (!wakeAt || *due < *wakeAt)) wakeAt = *due;
            if (c->out.empty() || c->blocked || c->nextWrite == Clock::time_point{}) continue;
            if (!wakeAt || c->nextWrite < *wakeAt) wakeAt = c->nextWrite;
        }
        int r = waitForEvents(events.data(), static_cast<int>(events.size()), wakeAt);
        if (r < 0 && errno != EINTR) break;
        if (m_stopping) break;

        bool woken = false, acceptable = false;
        for (int i = 0; i < r; ++i) {
            void* tag = events[static_cast<size_t>(i)].data.ptr;
            if (tag == nullptr)
                woken = true;
            else if (tag == &m_listenFd)
                acceptable = true;
            else if (events[static_cast<size_t>(i)].events & (EPOLLIN | EPOLLHUP | EPOLLERR))
                static_cast<Connection*>(tag)->readable = true;
        }
        if (r == static_cast<int>(events.size())) events.resize(events.size() * 2);

        if (woken) {
            uint64_t v;
            [[maybe_unused]] ssize_t n = ::read(m_wakeFd, &v, sizeof v);
            std::vector<std::function<void()>> tasks;
            {
                std::lock_guard lk(m_taskMu);
                tasks.swap(m_tasks);
            }
            for (auto& t : tasks) t();
        }
        if (acceptable && m_listenFd >= 0 && m_mode != ConnectMode::NeverAccept) acceptPending();
        // Connections are served in the order they came, as the transcript shows.
        for (auto& c : m_conns) {
            if (!c->readable) continue;
            c->readable = false;
            if (!c->dead) readFrom(*c);
        }
        const Clock::time_point now = Clock::now();
        for (auto& c : m_conns) {
            if (c->dead) continue;
            try {
                c->session->runTimer(now);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "unitsim: connection %d closed: %s\n", c->session->id(), e.what());
                c->dead = true;
            }
        }
        for (auto& c : m_conns) {
            if (c->dead) continue;
            if (!c->out.empty())
                writeTo(*c);
            else if (c->closeAfterFlush)
                c->dead = true;
            if (!c->dead) watch(*c);
        }

        for (auto it = m_conns.begin(); it != m_conns.end();) {
            if ((*it)->dead) {
                ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, (*it)->fd, nullptr);
                closeConnection(**it);
                it = m_conns.erase(it);
            } else {
                ++it;
            }
        }
        updateCounts();
    }
}

}  // namespace unitsim
