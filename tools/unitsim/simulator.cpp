#include "tools/unitsim/simulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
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
  std::deque<Bytes> out;   // one entry per write
  size_t frontOffset = 0;  // bytes of out.front() already written
  unsigned pieces = 0;     // counts the pieces of split writes (sizes 1, 2, 3, 1, ...)
  Clock::time_point nextWrite{};
  bool closeAfterFlush = false;
  bool dead = false;
};

namespace {

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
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

Simulator::~Simulator() { stop(); }

bool Simulator::start() {
  if (running_) return true;
  Config cfg = config();
  if (adminTableSize(cfg.layout) == 0) return false;
  if (port_ == 0) port_ = cfg.port;  // a restart keeps the port it had
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) return false;
  mode_ = ConnectMode::Accept;
  if (!openListener()) {
    closeFd(wakeFd_);
    return false;
  }
  stopping_ = false;
  {
    std::lock_guard lk(taskMu_);
    tasksOpen_ = true;
  }
  running_ = true;
  thread_ = std::thread([this] { loop(); });
  ConnectMode wanted = faults().connect;
  if (wanted != ConnectMode::Accept) runOnLoop([this, wanted] {
      applyConnectMode(wanted);
      return size_t{0};
    });
  return true;
}

void Simulator::stop() {
  if (!running_) return;
  stopping_ = true;
  wake();
  if (thread_.joinable()) thread_.join();
  // Tasks queued while the thread ended still get an answer.
  std::vector<std::function<void()>> left;
  {
    std::lock_guard lk(taskMu_);
    left.swap(tasks_);
    tasksOpen_ = false;
  }
  for (auto& t : left) t();
  for (auto& c : conns_) closeFd(c->fd);
  conns_.clear();
  closeFd(fillerFd_);
  closeFd(listenFd_);
  closeFd(wakeFd_);
  running_ = false;
  updateCounts();
}

bool Simulator::openListener() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = loopbackAddress(port_);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    std::fprintf(stderr, "unitsim: cannot listen on 127.0.0.1:%u: %s\n", unsigned(port_), std::strerror(errno));
    ::close(fd);
    return false;
  }
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  listenFd_ = fd;
  return true;
}

void Simulator::applyConnectMode(ConnectMode mode) {
  if (mode == mode_) return;
  if (fillerFd_ >= 0) {
    // Take our own connection out of the accept queue again.
    for (;;) {
      int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) break;
      ::close(fd);
    }
    closeFd(fillerFd_);
  }
  mode_ = mode;
  switch (mode) {
    case ConnectMode::Refuse:
      closeFd(listenFd_);
      break;
    case ConnectMode::Accept:
    case ConnectMode::AcceptAndClose:
      if (listenFd_ < 0)
        openListener();
      else
        ::listen(listenFd_, SOMAXCONN);
      break;
    case ConnectMode::NeverAccept: {
      if (listenFd_ < 0 && !openListener()) break;
      acceptPending();  // whoever is already queued is served
      // With a backlog of 0 one queued connection fills the accept queue; the
      // kernel then drops every further handshake, so a client's connect stalls.
      ::listen(listenFd_, 0);
      fillerFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fillerFd_ < 0) break;
      sockaddr_in a = loopbackAddress(port_);
      ::connect(fillerFd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
      pollfd p{fillerFd_, POLLOUT, 0};
      ::poll(&p, 1, 1000);
      break;
    }
  }
}

void Simulator::onFaultsChanged(const Faults& before, const Faults& after) {
  if (before.connect == after.connect || !running_) return;
  ConnectMode mode = after.connect;
  runOnLoop([this, mode] {
    applyConnectMode(mode);
    return size_t{0};
  });
}

void Simulator::wake() {
  if (wakeFd_ < 0) return;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t r = ::write(wakeFd_, &one, sizeof one);
}

size_t Simulator::runOnLoop(std::function<size_t()> task) {
  if (!running_) return 0;
  if (std::this_thread::get_id() == loopId_.load()) return task();
  auto done = std::make_shared<std::promise<size_t>>();
  auto result = done->get_future();
  {
    std::lock_guard lk(taskMu_);
    if (!tasksOpen_) return 0;
    tasks_.push_back([task = std::move(task), done] { done->set_value(task()); });
  }
  wake();
  return result.get();
}

size_t Simulator::forEachSession(const std::function<void(Session&)>& fn) {
  return runOnLoop([this, &fn] {
    size_t n = 0;
    for (auto& c : conns_) {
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
    for (auto& c : conns_) {
      if (c->dead) continue;
      c->dead = true;
      ++n;
    }
    return n;
  });
}

size_t Simulator::openSessions() const {
  std::lock_guard lk(countMu_);
  return open_;
}

size_t Simulator::acceptedSessions() const {
  std::lock_guard lk(countMu_);
  return accepted_;
}

bool Simulator::waitForOpenSessions(size_t open, std::chrono::milliseconds timeout) const {
  std::unique_lock lk(countMu_);
  return countCv_.wait_for(lk, timeout, [&] { return open_ == open; });
}

void Simulator::updateCounts() {
  size_t live = 0;
  for (auto& c : conns_)
    if (!c->dead) ++live;
  {
    std::lock_guard lk(countMu_);
    open_ = live;
  }
  countCv_.notify_all();
}

void Simulator::acceptPending() {
  for (;;) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    {
      std::lock_guard lk(countMu_);
      ++accepted_;
    }
    if (mode_ == ConnectMode::AcceptAndClose) {
      ::close(fd);
      continue;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto c = std::make_unique<Connection>();
    Connection* raw = c.get();
    c->fd = fd;
    c->session = std::make_unique<Session>(
        *this, nextSessionId_++,
        [this, raw](Bytes&& bytes) {
          bool merge = faults().mergeWrites;
          // A write not begun yet can take more packets.
          bool canMerge = merge && !raw->out.empty() && !(raw->out.size() == 1 && raw->frontOffset > 0);
          if (canMerge)
            raw->out.back().insert(raw->out.back().end(), bytes.begin(), bytes.end());
          else
            raw->out.push_back(std::move(bytes));
        },
        [raw] { raw->closeAfterFlush = true; });
    conns_.push_back(std::move(c));
  }
}

void Simulator::readFrom(Connection& c) {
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
  Faults f = faults();
  while (!c.out.empty() && !c.dead) {
    auto now = Clock::now();
    if (now < c.nextWrite) return;
    Bytes& front = c.out.front();
    size_t remaining = front.size() - c.frontOffset;
    size_t want = remaining;
    if (f.splitWrites) want = std::min<size_t>(remaining, 1 + c.pieces++ % 3);
    ssize_t n = want == 0 ? 0 : ::send(c.fd, front.data() + c.frontOffset, want, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) c.dead = true;
      return;
    }
    c.frontOffset += static_cast<size_t>(n);
    if (c.frontOffset >= front.size()) {
      c.out.pop_front();
      c.frontOffset = 0;
    }
    if (f.splitWrites && f.splitGap.count() > 0) c.nextWrite = Clock::now() + f.splitGap;
  }
  if (c.out.empty() && c.closeAfterFlush) c.dead = true;
}

void Simulator::closeConnection(Connection& c) { closeFd(c.fd); }

void Simulator::loop() {
  loopId_.store(std::this_thread::get_id());
  std::vector<pollfd> fds;
  std::vector<Connection*> polled;
  while (!stopping_) {
    fds.clear();
    polled.clear();
    fds.push_back({wakeFd_, POLLIN, 0});
    bool listening = listenFd_ >= 0 && mode_ != ConnectMode::NeverAccept;
    if (listening) fds.push_back({listenFd_, POLLIN, 0});
    size_t firstConn = fds.size();
    auto now = Clock::now();
    std::optional<Clock::time_point> wakeAt;
    for (auto& c : conns_) {
      short ev = POLLIN;
      if (!c->out.empty()) {
        if (c->nextWrite <= now)
          ev |= POLLOUT;
        else if (!wakeAt || c->nextWrite < *wakeAt)
          wakeAt = c->nextWrite;
      }
      fds.push_back({c->fd, ev, 0});
      polled.push_back(c.get());
    }
    timespec ts{};
    timespec* tsp = nullptr;
    if (wakeAt) {
      auto d = std::max(Clock::duration::zero(), *wakeAt - now);
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
      ts.tv_sec = static_cast<time_t>(ns / 1000000000);
      ts.tv_nsec = static_cast<long>(ns % 1000000000);
      tsp = &ts;
    }
    int r = ::ppoll(fds.data(), fds.size(), tsp, nullptr);
    if (r < 0 && errno != EINTR) break;
    if (stopping_) break;

    if (fds[0].revents & POLLIN) {
      uint64_t v;
      [[maybe_unused]] ssize_t n = ::read(wakeFd_, &v, sizeof v);
      std::vector<std::function<void()>> tasks;
      {
        std::lock_guard lk(taskMu_);
        tasks.swap(tasks_);
      }
      for (auto& t : tasks) t();
    }
    if (listening && listenFd_ >= 0 && (fds[1].revents & POLLIN)) acceptPending();
    for (size_t i = 0; i < polled.size(); ++i) {
      Connection& c = *polled[i];
      short rev = fds[firstConn + i].revents;
      if (!c.dead && (rev & (POLLIN | POLLHUP | POLLERR))) readFrom(c);
    }
    for (auto& c : conns_) {
      if (c->dead) continue;
      if (!c->out.empty())
        writeTo(*c);
      else if (c->closeAfterFlush)
        c->dead = true;
    }

    for (auto it = conns_.begin(); it != conns_.end();) {
      if ((*it)->dead) {
        closeConnection(**it);
        it = conns_.erase(it);
      } else {
        ++it;
      }
    }
    updateCounts();
  }
}

}  // namespace unitsim
