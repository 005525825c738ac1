#include "schedbackup/app/single_instance.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

namespace tressavel {

namespace {

// The name in the abstract socket namespace that stands beside the lock
// file: this user's, and that runtime folder's (a hash of the lock's path
// keeps separate runtime folders apart, as the lock file does).
std::string abstractNameFor(const std::string& lockPath, const std::string& name) {
    static const char* hex = "0123456789abcdef";
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : lockPath) h = (h ^ c) * 1099511628211ull;
    std::string out = "vpadmin-" + std::to_string(::getuid()) + "-";
    for (int i = 60; i >= 0; i -= 4) out += hex[(h >> i) & 15];
    out += "-" + platform::NamedMutex::sanitizeName(name);
    // The whole name fits sun_path after its leading zero byte.
    if (out.size() > sizeof(sockaddr_un::sun_path) - 1) out.resize(sizeof(sockaddr_un::sun_path) - 1);
    return out;
}

socklen_t fillAddress(sockaddr_un& addr, const std::string& name) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // sun_path[0] stays 0: an abstract name, no file.
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

}  // namespace

SingleInstanceBlock::SingleInstanceBlock(std::string name)
    : m_lock(name),
      m_blockPath(platform::joinPath(platform::runtimeDir(), platform::NamedMutex::sanitizeName(name) + ".block")),
      m_abstractName(abstractNameFor(m_lock.filePath(), name)) {}

SingleInstanceBlock::~SingleInstanceBlock() {
    if (m_nameSocket >= 0) ::close(m_nameSocket);
    if (m_lockHeld) m_lock.unlock();
}

SingleInstanceBlock::NameHold SingleInstanceBlock::holdName(int& error) {
    error = 0;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = errno;
        return NameHold::kFailed;
    }
    sockaddr_un addr;
    const socklen_t len = fillAddress(addr, m_abstractName);
    // A few waiting connections are enough: a later start only asks who
    // holds the name and goes.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0 && ::listen(fd, 8) == 0) {
        m_nameSocket = fd;
        return NameHold::kHeld;
    }
    error = errno;
    ::close(fd);
    if (error != EADDRINUSE) return NameHold::kFailed;
    // Taken: by another copy of ours, or by a process of another user (the
    // abstract namespace is shared by every user of the machine).
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) return NameHold::kTakenHere;
    NameHold result = NameHold::kTakenHere;
    if (::connect(probe, reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid != ::getuid())
            result = NameHold::kTakenElsewhere;
    }
    // A holder that cannot be asked (its queue full, or between its bind
    // and its listen) is taken for a copy of ours: better one copy too few
    // than two.
    ::close(probe);
    return result;
}

bool SingleInstanceBlock::Acquire(const std::string& commandLine) {
    if (m_first) return true;
    m_lockHeld = m_lock.lock(0);
    const int lockError = m_lockHeld ? 0 : m_lock.lockError();
    if (!m_lockHeld && lockError == 0) {
        // A second instance: keep the first one's id, leave our command line.
        writeBlock(FirstProcessId(), commandLine);
        return false;
    }
    if (lockError != 0) m_lockProblem = m_lock.filePath() + ": " + platform::readFailureText(lockError);
    // The name is held beside the lock file, also while the file works: a
    // copy that finds the file unusable later (made a folder meanwhile)
    // still finds this one, and a copy that ran on the name alone is found
    // by one that gets the file again.
    int nameError = 0;
    switch (holdName(nameError)) {
        case NameHold::kHeld:
            break;
        case NameHold::kTakenHere:
            if (m_lockHeld) m_lock.unlock();
            m_lockHeld = false;
            writeBlock(FirstProcessId(), commandLine);
            return false;
        case NameHold::kTakenElsewhere:
        case NameHold::kFailed:
            if (!m_lockHeld) {
                // Neither the file nor the name keeps a second copy out: running
                // could run every schedule twice.
                m_refused = true;
                m_lockProblem +=
                    "; the socket name @" + m_abstractName +
                    (nameError == EADDRINUSE ? " is held by another user's process"
                                             : std::string(" cannot be held: ") + std::strerror(nameError));
                return false;
            }
            break;
    }
    m_first = true;
    writeBlock(static_cast<uint32_t>(::getpid()), std::string());
    return true;
}

bool SingleInstanceBlock::writeBlock(uint32_t pid, const std::string& commandLine) {
    std::vector<uint8_t> block(kBlockSize, 0);
    for (int i = 0; i < 4; ++i) block[i] = static_cast<uint8_t>(pid >> (8 * i));
    const size_t n = std::min(commandLine.size(), kCommandLineSize - 1);
    std::memcpy(block.data() + 4, commandLine.data(), n);
    return platform::writeFileAtomic(m_blockPath, std::span<const uint8_t>(block), 0600);
}

uint32_t SingleInstanceBlock::FirstProcessId() const {
    std::vector<uint8_t> block;
    if (!platform::readFile(m_blockPath, block, kBlockSize) || block.size() < 4) return 0;
    uint32_t pid = 0;
    for (int i = 0; i < 4; ++i) pid |= static_cast<uint32_t>(block[i]) << (8 * i);
    return pid;
}

std::string SingleInstanceBlock::LastCommandLine() const {
    std::vector<uint8_t> block;
    if (!platform::readFile(m_blockPath, block, kBlockSize) || block.size() <= 4) return {};
    const char* text = reinterpret_cast<const char*>(block.data() + 4);
    return std::string(text, ::strnlen(text, block.size() - 4));
}

}  // namespace tressavel
