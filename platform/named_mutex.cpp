#include "platform/files.h"
#include "platform/paths.h"
#include "platform/sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>

namespace platform {

// State shared by every NamedMutex of one name in this process. flock locks
// belong to an open file description, so the threads of one process are
// kept apart by the in-process mutex and share one descriptor.
struct NamedMutex::Shared {
    Mutex inProcess;
    int fd = -1;
    uint32_t depth = 0;  // guarded by inProcess
    ~Shared() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

std::mutex& tableLock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

std::map<std::string, std::weak_ptr<NamedMutex::Shared>>& table() {
    static auto* t = new std::map<std::string, std::weak_ptr<NamedMutex::Shared>>;
    return *t;
}

std::shared_ptr<NamedMutex::Shared> sharedFor(const std::string& path) {
    std::lock_guard lk(tableLock());
    auto& t = table();
    if (auto it = t.find(path); it != t.end())
        if (auto s = it->second.lock()) return s;
    auto s = std::make_shared<NamedMutex::Shared>();
    t[path] = s;
    // Drop entries whose mutexes are all gone.
    for (auto it = t.begin(); it != t.end();) it = it->second.expired() ? t.erase(it) : std::next(it);
    return s;
}

}  // namespace

std::string NamedMutex::sanitizeName(std::string_view name) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                  c == '.';
        if (ok) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    // Never a hidden name, ".", or "..".
    if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
    // Keep the file name within NAME_MAX; a hash of the whole name keeps
    // long names that share a beginning apart.
    if (out.size() > 200) {
        uint64_t h = 1469598103934665603ull;  // FNV-1a
        for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
        out.resize(183);
        out += '~';
        for (int i = 60; i >= 0; i -= 4) out += hex[(h >> i) & 15];
    }
    return out;
}

NamedMutex::NamedMutex(std::string name)
    : m_name(std::move(name)),
      m_path(joinPath(runtimeDir(), sanitizeName(m_name) + ".lock")),
      m_shared(sharedFor(m_path)) {}

NamedMutex::~NamedMutex() {
    while (m_heldHere > 0 && m_shared->inProcess.ownedByCurrentThread()) unlock();
}

bool NamedMutex::lock(uint32_t ms) {
    using namespace std::chrono;
    const auto start = steady_clock::now();
    m_error = 0;
    if (!m_shared->inProcess.lock(ms)) return false;
    Shared& s = *m_shared;
    if (s.depth > 0) {
        ++s.depth;
        ++m_heldHere;
        m_abandoned = false;
        return true;
    }
    if (s.fd < 0) {
        // A folder, a pipe or a link in the file's place is refused at once
        // (never waited on): no wait would ever make it a lock.
        s.fd = openReplaceable(m_path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
        if (s.fd < 0) {
            m_error = errno != 0 ? errno : EIO;
            s.inProcess.unlock();
            return false;
        }
    }
    // flock has no time-out: retry without blocking, backing off to 10 ms.
    auto pause = milliseconds(1);
    for (;;) {
        if (::flock(s.fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            m_error = errno;
            s.inProcess.unlock();
            return false;
        }
        if (ms != kInfinite) {
            auto left = milliseconds(ms) - duration_cast<milliseconds>(steady_clock::now() - start);
            if (left <= milliseconds(0)) {
                s.inProcess.unlock();
                return false;
            }
            std::this_thread::sleep_for(std::min(pause, left));
        } else {
            std::this_thread::sleep_for(pause);
        }
        pause = std::min(pause * 2, milliseconds(10));
    }
    // A pid left in the file means its owner ended without unlocking.
    char buf[32] = {};
    ssize_t n = ::pread(s.fd, buf, sizeof buf - 1, 0);
    m_abandoned = n > 0;
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(s.fd, 0) != 0 || ::pwrite(s.fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // Still ours; only the crash detection for the next owner is lost.
    }
    s.depth = 1;
    ++m_heldHere;
    return true;
}

void NamedMutex::unlock() {
    Shared& s = *m_shared;
    if (m_heldHere == 0 || !s.inProcess.ownedByCurrentThread()) return;
    if (--s.depth == 0) {
        if (::ftruncate(s.fd, 0) != 0) {
            // The next owner will take it as abandoned; nothing else to do.
        }
        ::flock(s.fd, LOCK_UN);
    }
    --m_heldHere;
    s.inProcess.unlock();
}

}  // namespace platform
