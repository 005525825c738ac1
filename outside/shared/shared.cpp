/*
 * Finds the running console by testing whether its lock file is held, then asks it over a local
 * socket to show itself. GetRaduradMainFrame comes first and yields the paths that PostQIMessage
 * needs. Nothing is kept between the two calls, so the console may end in the meantime; the
 * request then fails and returns false.
 */
#include "outside/shared/shared.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace shared {

namespace {

// Waits for the socket to become ready for the events; false on time-out.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // The time left is worked out anew on each pass, so signals that interrupt poll cannot
        // stretch the wait beyond the deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(left.count()));
        if (rc > 0) return true;
        if (rc == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

std::optional<ConsoleFrame> GetRaduradMainFrame() {
    const std::string dir = platform::runtimeDir();
    ConsoleFrame frame{platform::joinPath(dir, std::string(kConsoleInstanceName) + ".lock"),
                       platform::joinPath(dir, std::string(kConsoleInstanceName) + ".sock")};
    const int fd = platform::openReplaceable(frame.lockPath, O_RDONLY | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    int rc;
    do {
        // The probe asks for a shared lock, so two probes at once do not take each other for a
        // console; only an exclusive holder makes it fail with EWOULDBLOCK.
        rc = ::flock(fd, LOCK_SH | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    const bool held = rc != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (!held) return std::nullopt;  // a lock file left by a console that ended
    return frame;
}

bool PostQIMessage(const ConsoleFrame& frame, int timeoutMs) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must fit together with its terminator, hence a length equal to the array size is
    // refused too.
    if (frame.socketPath.size() >= sizeof(addr.sun_path)) return false;
    std::memcpy(addr.sun_path, frame.socketPath.c_str(), frame.socketPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // One deadline covers connecting and waiting for the answer, so timeoutMs limits the whole
    // exchange.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 ||
              (errno == EINPROGRESS && waitFor(fd, POLLOUT, deadline));
    if (ok) {
        const size_t len = std::strlen(kShowRequest);
        ok = ::send(fd, kShowRequest, len, MSG_NOSIGNAL) == static_cast<ssize_t>(len);
    }
    std::string answer;
    // A stream socket may deliver the answer in pieces, so they are gathered until enough bytes
    // are there.
    while (ok && answer.size() < std::strlen(kShowAnswer) && waitFor(fd, POLLIN, deadline)) {
        char buf[16];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            break;
        }
        answer.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok && answer.rfind(kShowAnswer, 0) == 0;
}

}  // namespace shared
