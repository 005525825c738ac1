#include "platform/registry.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

namespace {

constexpr const char* kHeader = "vpadmin-registry 1";
constexpr size_t kMaxFileBytes = 64u << 20;
constexpr auto kLockWait = std::chrono::seconds(10);

// ---- in-memory tree

struct Value {
    std::string name;
    RegType type = RegType::String;
    std::string str;
    uint32_t dw = 0;
    std::vector<uint8_t> bin;
};

struct Node {
    std::string name;
    std::vector<Value> values;                              // in the order first written
    std::map<std::string, std::unique_ptr<Node>> children;  // by folded name
};

std::string fold(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

std::vector<std::string> splitPath(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string joinKeyPath(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += '\\';
        out += p;
    }
    return out;
}

const Node* findNode(const Node& root, const std::vector<std::string>& parts) {
    const Node* n = &root;
    for (const auto& p : parts) {
        auto it = n->children.find(fold(p));
        if (it == n->children.end()) return nullptr;
        n = it->second.get();
    }
    return n;
}

Node* makeNode(Node& root, const std::vector<std::string>& parts, bool* created) {
    Node* n = &root;
    for (const auto& p : parts) {
        auto& slot = n->children[fold(p)];
        if (!slot) {
            slot = std::make_unique<Node>();
            slot->name = p;
            if (created) *created = true;
        }
        n = slot.get();
    }
    return n;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

const Value* findValue(const Node& n, std::string_view name) {
    for (const auto& v : n.values)
        if (sameName(v.name, name)) return &v;
    return nullptr;
}

Node* findNode(Node& root, const std::vector<std::string>& parts) {
    return const_cast<Node*>(findNode(static_cast<const Node&>(root), parts));
}

Value* findValue(Node& n, std::string_view name) {
    return const_cast<Value*>(findValue(static_cast<const Node&>(n), name));
}

// ---- text form: one line per key ("K" and its path components) followed by
// its values ("V", name, type letter, data), fields separated by tabs,
// closed by "end" so a cut-off file is noticed.

std::string escape(std::string_view s) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\x";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool unescape(std::string_view s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= s.size()) return false;
        switch (s[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 'x': {
                if (i + 2 >= s.size()) return false;
                int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
                if (hi < 0 || lo < 0) return false;
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

void writeNode(const Node& n, std::vector<std::string>& path, std::string& out) {
    out += 'K';
    for (const auto& p : path) {
        out += '\t';
        out += escape(p);
    }
    out += '\n';
    static const char* hex = "0123456789abcdef";
    for (const auto& v : n.values) {
        out += "V\t";
        out += escape(v.name);
        switch (v.type) {
            case RegType::String:
                out += "\tS\t";
                out += escape(v.str);
                break;
            case RegType::Dword:
                out += "\tD\t";
                out += std::to_string(v.dw);
                break;
            case RegType::Binary:
                out += "\tB\t";
                for (uint8_t b : v.bin) {
                    out += hex[b >> 4];
                    out += hex[b & 15];
                }
                break;
        }
        out += '\n';
    }
    for (const auto& [key, child] : n.children) {
        path.push_back(child->name);
        writeNode(*child, path, out);
        path.pop_back();
    }
}

std::string serialize(const Node& root) {
    std::string out = kHeader;
    out += '\n';
    std::vector<std::string> path;
    writeNode(root, path, out);
    out += "end\n";
    return out;
}

std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> f;
    size_t start = 0;
    for (;;) {
        size_t t = line.find('\t', start);
        if (t == std::string_view::npos) {
            f.push_back(line.substr(start));
            return f;
        }
        f.push_back(line.substr(start, t - start));
        start = t + 1;
    }
}

bool parseValue(const std::vector<std::string_view>& f, Value& v) {
    if (f.size() != 4 || f[2].size() != 1) return false;
    if (!unescape(f[1], v.name)) return false;
    switch (f[2][0]) {
        case 'S':
            v.type = RegType::String;
            return unescape(f[3], v.str);
        case 'D': {
            if (f[3].empty() || f[3].size() > 10) return false;
            uint64_t x = 0;
            for (char c : f[3]) {
                if (c < '0' || c > '9') return false;
                x = x * 10 + static_cast<uint64_t>(c - '0');
            }
            if (x > 0xFFFFFFFFull) return false;
            v.type = RegType::Dword;
            v.dw = static_cast<uint32_t>(x);
            return true;
        }
        case 'B': {
            if (f[3].size() % 2) return false;
            v.type = RegType::Binary;
            for (size_t i = 0; i < f[3].size(); i += 2) {
                int hi = hexDigit(f[3][i]), lo = hexDigit(f[3][i + 1]);
                if (hi < 0 || lo < 0) return false;
                v.bin.push_back(static_cast<uint8_t>(hi * 16 + lo));
            }
            return true;
        }
        default:
            return false;
    }
}

// False when the text is not a whole, well-formed registry file.
bool parse(std::string_view text, Node& root) {
    size_t pos = 0;
    auto nextLine = [&](std::string_view& line) {
        if (pos >= text.size()) return false;
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) return false;  // every line ends with a newline
        line = text.substr(pos, nl - pos);
        pos = nl + 1;
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line != kHeader) return false;
    Node* current = nullptr;
    for (;;) {
        if (!nextLine(line)) return false;
        if (line == "end") return pos == text.size();
        auto f = splitTabs(line);
        if (f[0] == "K") {
            std::vector<std::string> parts;
            for (size_t i = 1; i < f.size(); ++i) {
                std::string p;
                if (!unescape(f[i], p) || p.empty() || p.find('\\') != std::string::npos) return false;
                parts.push_back(std::move(p));
            }
            current = makeNode(root, parts, nullptr);
        } else if (f[0] == "V") {
            if (!current) return false;
            Value v;
            if (!parseValue(f, v) || findValue(*current, v.name)) return false;
            current->values.push_back(std::move(v));
        } else {
            return false;
        }
    }
}

// ---- files and locks

const char* rootBase(RegRoot r) {
    switch (r) {
        case RegRoot::CurrentUser:
            return "current_user";
        case RegRoot::LocalMachine:
            return "local_machine";
        case RegRoot::ClassesRoot:
            return "classes_root";
    }
    return "current_user";
}

// An flock on the root's lock file, kept apart from the data file because
// the data file is replaced on every change.
class FileLock {
public:
    FileLock(const std::string& path, bool exclusive) {
        // A folder, a pipe or a link in the lock file's place is refused, not waited on.
        m_fd = openReplaceable(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
        if (m_fd < 0) {
            m_error = errno;
            m_result = RegResult::IoError;
            return;
        }
        using namespace std::chrono;
        const auto deadline = steady_clock::now() + kLockWait;
        auto pause = microseconds(100);
        for (;;) {
            if (::flock(m_fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) {
                m_result = RegResult::Ok;
                return;
            }
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                m_error = errno;
                m_result = RegResult::IoError;
                return;
            }
            if (steady_clock::now() >= deadline) {
                m_result = RegResult::Locked;
                return;
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, duration_cast<microseconds>(milliseconds(5)));
        }
    }
    ~FileLock() {
        if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    RegResult result() const { return m_result; }
    // The errno of an IoError.
    int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
    RegResult m_result = RegResult::IoError;
};

// What identifies one version of a root's file: a change by any writer
// (this process or another) gives another stamp, as the file is replaced by
// rename or at least its size or change time moves.
struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeSec = 0, mtimeNsec = 0;
    int64_t ctimeSec = 0, ctimeNsec = 0;

    static Stamp of(const struct stat& st) {
        Stamp s;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.size = st.st_size;
        s.mtimeSec = st.st_mtim.tv_sec;
        s.mtimeNsec = st.st_mtim.tv_nsec;
        s.ctimeSec = st.st_ctim.tv_sec;
        s.ctimeNsec = st.st_ctim.tv_nsec;
        return s;
    }
    bool operator==(const Stamp&) const = default;

    // File times move in ticks of the kernel's coarse clock (whole seconds
    // on some file systems): a change within the tick of the one before may
    // leave every field as it was. A stamp proves what was read only when
    // the change time was older than a tick already when the read began:
    // every later change then has a later change time.
    bool settledAt(const timespec& readStart) const {
        const bool fineTimes = mtimeNsec != 0 || ctimeNsec != 0;
        const int64_t marginNs = fineTimes ? 50'000'000 : 2'000'000'000;
        const int64_t age = (static_cast<int64_t>(readStart.tv_sec) - ctimeSec) * 1'000'000'000 +
                            (static_cast<int64_t>(readStart.tv_nsec) - ctimeNsec);
        return age > marginNs;
    }
};

timespec realNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// The parsed file of each root, kept with its stamp and its bytes, so that a
// read of an unchanged file costs one stat. Keyed by the file's path (the
// registry folder may change with VP_REGISTRY_DIR). Trees in the cache are
// never changed: a reader holds its own reference while it looks.
struct CachedRoot {
    Stamp stamp;
    bool settled = false;
    std::string text;
    std::shared_ptr<const Node> tree;
};

constexpr size_t kMaxCachedFiles = 16;

struct Cache {
    std::mutex lock;
    std::map<std::string, CachedRoot> files;
};

// Never destroyed: settings may still be read while the program's other
// static objects end.
Cache& cache() {
    static Cache* c = new Cache();
    return *c;
}

void remember(const std::string& file, const Stamp& stamp, bool settled, std::string text,
              std::shared_ptr<const Node> tree) {
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.lock);
    if (c.files.size() >= kMaxCachedFiles && !c.files.count(file)) c.files.clear();
    c.files[file] = CachedRoot{stamp, settled, std::move(text), std::move(tree)};
}

void forget(const std::string& file) {
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.lock);
    c.files.erase(file);
}

// The cached tree when the file on disk still has the cached stamp and that
// stamp was settled when it was read; else null (the file is read again).
std::shared_ptr<const Node> cachedTree(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    const Stamp now = Stamp::of(st);
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.lock);
    auto it = c.files.find(file);
    if (it == c.files.end() || !it->second.settled || !(it->second.stamp == now)) return nullptr;
    return it->second.tree;
}

// Reads the whole file and the stamp of what was read (from the same open
// file, so a replacement between the two cannot mix them).
// An IoError leaves its reason in errno.
RegResult readStamped(const std::string& file, std::string& text, Stamp& stamp, bool& settled, bool& missing) {
    missing = false;
    settled = false;
    text.clear();
    const timespec readStart = realNow();
    // Anything but a regular file (a pipe would block the open) is an IoError.
    const int fd = openReplaceable(file);
    if (fd < 0) {
        if (errno == ENOENT) {
            struct stat st {};
            // A dangling link is not a missing file: writing would replace the link.
            if (::lstat(file.c_str(), &st) != 0) {
                missing = true;
                return RegResult::Ok;  // a missing file is an empty root
            }
            errno = ENOENT;
        }
        return RegResult::IoError;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return RegResult::IoError;
    }
    if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
        ::close(fd);
        return RegResult::Damaged;
    }
    text.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    for (;;) {
        if (done == text.size()) {
            // Grown since fstat: read on, within the limit.
            if (text.size() >= kMaxFileBytes) {
                char probe;
                const ssize_t n = ::read(fd, &probe, 1);
                ::close(fd);
                return n > 0 ? RegResult::Damaged : n == 0 ? RegResult::Ok : RegResult::IoError;
            }
            text.resize(std::min<size_t>(kMaxFileBytes, text.size() + 4096));
        }
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return RegResult::IoError;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    text.resize(done);
    // Taken after the read: a change made while reading moves the stamp
    // past the one kept, so the next read looks again.
    const bool statOk = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!statOk) return RegResult::IoError;
    stamp = Stamp::of(st);
    settled = stamp.settledAt(readStart);
    return RegResult::Ok;
}

// Reads and parses the root's file; `shared` gets the tree of the cache when
// the bytes are those already parsed. Also updates the cache.
RegResult load(const std::string& file, std::shared_ptr<const Node>& shared) {
    std::string text;
    Stamp stamp;
    bool settled = false, missing = false;
    if (RegResult r = readStamped(file, text, stamp, settled, missing); r != RegResult::Ok) return r;
    if (missing) {
        forget(file);
        shared = std::make_shared<const Node>();
        return RegResult::Ok;
    }
    {
        Cache& c = cache();
        std::lock_guard<std::mutex> lock(c.lock);
        auto it = c.files.find(file);
        if (it != c.files.end() && it->second.text == text) shared = it->second.tree;
    }
    if (!shared) {
        auto tree = std::make_shared<Node>();
        if (!parse(text, *tree)) {
            forget(file);
            return RegResult::Damaged;
        }
        shared = std::move(tree);
    }
    remember(file, stamp, settled, std::move(text), shared);
    return RegResult::Ok;
}

std::string lockFile(RegRoot root) {
    return joinPath(registryDir(), std::string(rootBase(root)) + ".lock");
}

// The registry folder without creating it (a cache hit needs no more).
std::string registryDirName() {
    if (const char* v = std::getenv("VP_REGISTRY_DIR"); v && *v) return v;
    return joinPath(userConfigDir(), "registry");
}

std::string fileOf(const std::string& dir, RegRoot root) {
    return joinPath(dir, std::string(rootBase(root)) + ".reg");
}

// This thread's last read or change of a root that failed on its file or
// lock file: "path: reason"; emptied as each read or change starts.
thread_local std::string t_lastFailure;

// Hands the root's tree to fn (read-only): the cached one when the file is
// unchanged, else the file read under a shared lock.
template <class Fn>
RegResult readRoot(RegRoot root, Fn fn) {
    t_lastFailure.clear();
    if (std::shared_ptr<const Node> tree = cachedTree(fileOf(registryDirName(), root))) return fn(*tree);
    const std::string lockPath = lockFile(root);
    FileLock lock(lockPath, false);
    if (lock.result() == RegResult::IoError) t_lastFailure = lockPath + ": " + readFailureText(lock.error());
    if (lock.result() != RegResult::Ok) return lock.result();
    std::shared_ptr<const Node> tree;
    const std::string file = registryFile(root);
    if (RegResult r = load(file, tree); r != RegResult::Ok) {
        if (r == RegResult::IoError) t_lastFailure = file + ": " + readFailureText(errno);
        if (r == RegResult::Damaged) t_lastFailure = file + ": " + toString(r);
        return r;
    }
    return fn(*tree);
}

// Re-reads the root under an exclusive lock, lets fn change a copy of it and
// writes it back when fn reports a change.
template <class Fn>
RegResult changeRoot(RegRoot root, Fn fn) {
    t_lastFailure.clear();
    const std::string lockPath = lockFile(root);
    FileLock lock(lockPath, true);
    if (lock.result() == RegResult::IoError) t_lastFailure = lockPath + ": " + readFailureText(lock.error());
    if (lock.result() != RegResult::Ok) return lock.result();
    const std::string file = registryFile(root);
    std::string text;
    Stamp stamp;
    bool settled = false, missing = false;
    if (RegResult r = readStamped(file, text, stamp, settled, missing); r != RegResult::Ok) {
        if (r == RegResult::IoError) t_lastFailure = file + ": " + readFailureText(errno);
        return r;
    }
    auto tree = std::make_shared<Node>();
    if (!missing && !parse(text, *tree)) {
        t_lastFailure = file + ": " + toString(RegResult::Damaged);
        forget(file);
        return RegResult::Damaged;
    }
    bool changed = false;
    RegResult r = fn(*tree, changed);
    if (r != RegResult::Ok || !changed) return r;
    std::string written = serialize(*tree);
    // A change that gives the bytes already stored (a value set to what it
    // holds) writes nothing: every start sets a few such values, and each
    // write waits for the disk twice.
    if (!missing && written == text) return RegResult::Ok;
    // Forgotten first: if the write fails half-way, no reader may keep the old tree.
    forget(file);
    if (!writeFileAtomic(file, std::string_view(written), 0600)) {
        t_lastFailure = file + ": " + readFailureText(errno);
        return RegResult::IoError;
    }
    // Still under the exclusive lock: the file is the one just written. Its
    // stamp is too new to prove anything, but the next read that finds the
    // same bytes is spared the parse.
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        remember(file, Stamp::of(st), false, std::move(written), std::move(tree));
    return RegResult::Ok;
}

}  // namespace

std::string lastRegistryFailure() {
    return t_lastFailure;
}

std::string setAsideIfDamaged(RegRoot root) {
    FileLock lock(lockFile(root), true);
    if (lock.result() != RegResult::Ok) return {};
    const std::string file = registryFile(root);
    // What a write killed in an earlier run left beside the file goes as
    // the program starts, whether or not it writes a setting.
    removeStaleTemporaries(file);
    std::string text;
    Stamp stamp;
    bool settled = false, missing = false;
    const RegResult r = readStamped(file, text, stamp, settled, missing);
    if (r == RegResult::Ok) {
        Node tree;
        if (missing || parse(text, tree)) return {};
    } else if (r != RegResult::Damaged) {
        return {};
    }
    forget(file);
    return setAside(file);
}

std::string registryProblem(RegRoot root) {
    const std::string lockPath = lockFile(root);
    FileLock lock(lockPath, false);
    if (lock.result() == RegResult::IoError) return lockPath + ": " + readFailureText(lock.error());
    // Held by another program: busy, not broken.
    if (lock.result() != RegResult::Ok) return {};
    const std::string file = registryFile(root);
    std::string text;
    Stamp stamp;
    bool settled = false, missing = false;
    if (readStamped(file, text, stamp, settled, missing) == RegResult::IoError)
        return file + ": " + readFailureText(errno);
    return {};
}

const char* toString(RegResult r) {
    switch (r) {
        case RegResult::Ok:
            return "ok";
        case RegResult::NotFound:
            return "not found";
        case RegResult::WrongType:
            return "wrong type";
        case RegResult::Damaged:
            return "registry file damaged";
        case RegResult::IoError:
            return "registry file cannot be read or written";
        case RegResult::Locked:
            return "registry file locked";
    }
    return "?";
}

std::string registryDir() {
    std::string dir;
    if (const char* v = std::getenv("VP_REGISTRY_DIR"); v && *v)
        dir = v;
    else
        dir = joinPath(userConfigDir(), "registry");
    makeDirs(dir, 0700);
    return dir;
}

std::string registryFile(RegRoot root) {
    return joinPath(registryDir(), std::string(rootBase(root)) + ".reg");
}

RegResult RegKey::open(RegRoot root, std::string_view path, RegKey& out, bool create) {
    const auto parts = splitPath(path);
    RegResult r;
    // A key that is there already is opened by a read, without the
    // exclusive lock.
    r = readRoot(root, [&](const Node& tree) { return findNode(tree, parts) ? RegResult::Ok : RegResult::NotFound; });
    if (create && r == RegResult::NotFound) {
        r = changeRoot(root, [&](Node& tree, bool& changed) {
            makeNode(tree, parts, &changed);
            return RegResult::Ok;
        });
    }
    if (r == RegResult::Ok) out = RegKey(root, joinKeyPath(parts));
    return r;
}

RegResult RegKey::deleteKey(RegRoot root, std::string_view path) {
    auto parts = splitPath(path);
    if (parts.empty()) return RegResult::NotFound;  // the root itself cannot be deleted
    return changeRoot(root, [&](Node& tree, bool& changed) {
        std::string last = parts.back();
        parts.pop_back();
        Node* parent = findNode(tree, parts);
        if (!parent || parent->children.erase(fold(last)) == 0) return RegResult::NotFound;
        changed = true;
        return RegResult::Ok;
    });
}

RegResult RegKey::openSubKey(std::string_view subPath, RegKey& out, bool create) const {
    if (!m_open) return RegResult::NotFound;
    std::string full = m_path;
    if (!full.empty()) full += '\\';
    full += subPath;
    return open(m_root, full, out, create);
}

namespace {

// Runs fn on the key's node (read-only), NotFound when the key is gone.
template <class Fn>
RegResult readKey(const RegKey& k, Fn fn) {
    if (!k.isOpen()) return RegResult::NotFound;
    const auto parts = splitPath(k.path());
    return readRoot(k.root(), [&](const Node& tree) {
        const Node* n = findNode(tree, parts);
        return n ? fn(*n) : RegResult::NotFound;
    });
}

template <class Fn>
RegResult changeKey(const RegKey& k, Fn fn) {
    if (!k.isOpen()) return RegResult::NotFound;
    const auto parts = splitPath(k.path());
    return changeRoot(k.root(), [&](Node& tree, bool& changed) {
        Node* n = findNode(tree, parts);
        return n ? fn(*n, changed) : RegResult::NotFound;
    });
}

template <class Fn>
RegResult readValue(const RegKey& k, std::string_view name, RegType type, Fn fn) {
    return readKey(k, [&](const Node& n) {
        const Value* v = findValue(n, name);
        if (!v) return RegResult::NotFound;
        if (v->type != type) return RegResult::WrongType;
        fn(*v);
        return RegResult::Ok;
    });
}

// Sets a value, keeping the case of a name already there.
template <class Fn>
RegResult writeValue(const RegKey& k, std::string_view name, Fn fill) {
    return changeKey(k, [&](Node& n, bool& changed) {
        Value* v = findValue(n, name);
        if (!v) {
            n.values.emplace_back();
            v = &n.values.back();
            v->name = std::string(name);
        }
        Value fresh;
        fresh.name = v->name;
        fill(fresh);
        *v = std::move(fresh);
        changed = true;
        return RegResult::Ok;
    });
}

}  // namespace

RegResult RegKey::getString(std::string_view name, std::string& out) const {
    return readValue(*this, name, RegType::String, [&](const Value& v) { out = v.str; });
}

RegResult RegKey::getDword(std::string_view name, uint32_t& out) const {
    return readValue(*this, name, RegType::Dword, [&](const Value& v) { out = v.dw; });
}

RegResult RegKey::getBinary(std::string_view name, std::vector<uint8_t>& out) const {
    return readValue(*this, name, RegType::Binary, [&](const Value& v) { out = v.bin; });
}

RegResult RegKey::setString(std::string_view name, std::string_view value) {
    return writeValue(*this, name, [&](Value& v) {
        v.type = RegType::String;
        v.str = std::string(value);
    });
}

RegResult RegKey::setDword(std::string_view name, uint32_t value) {
    return writeValue(*this, name, [&](Value& v) {
        v.type = RegType::Dword;
        v.dw = value;
    });
}

RegResult RegKey::setBinary(std::string_view name, const std::vector<uint8_t>& value) {
    return writeValue(*this, name, [&](Value& v) {
        v.type = RegType::Binary;
        v.bin = value;
    });
}

RegResult RegKey::updateDword(std::string_view name, const std::function<uint32_t(uint32_t)>& fn, uint32_t* newValue) {
    return changeKey(*this, [&](Node& n, bool& changed) {
        Value* v = findValue(n, name);
        if (v && v->type != RegType::Dword) return RegResult::WrongType;
        if (!v) {
            n.values.emplace_back();
            v = &n.values.back();
            v->name = std::string(name);
            v->type = RegType::Dword;
        }
        v->dw = fn(v->dw);
        if (newValue) *newValue = v->dw;
        changed = true;
        return RegResult::Ok;
    });
}

RegResult RegKey::deleteValue(std::string_view name) {
    return changeKey(*this, [&](Node& n, bool& changed) {
        for (auto it = n.values.begin(); it != n.values.end(); ++it) {
            if (sameName(it->name, name)) {
                n.values.erase(it);
                changed = true;
                return RegResult::Ok;
            }
        }
        return RegResult::NotFound;
    });
}

RegResult RegKey::deleteSubKey(std::string_view name) {
    if (!m_open) return RegResult::NotFound;
    if (splitPath(name).empty()) return RegResult::NotFound;
    std::string full = m_path;
    if (!full.empty()) full += '\\';
    full += name;
    return deleteKey(m_root, full);
}

RegResult RegKey::listSubKeys(std::vector<std::string>& out) const {
    out.clear();
    return readKey(*this, [&](const Node& n) {
        for (const auto& [key, child] : n.children) out.push_back(child->name);
        return RegResult::Ok;
    });
}

RegResult RegKey::listValues(std::vector<ValueInfo>& out) const {
    out.clear();
    return readKey(*this, [&](const Node& n) {
        for (const auto& v : n.values) out.push_back({v.name, v.type});
        return RegResult::Ok;
    });
}

std::vector<std::string> RegKey::subKeys() const {
    std::vector<std::string> out;
    listSubKeys(out);
    return out;
}

std::vector<RegKey::ValueInfo> RegKey::values() const {
    std::vector<ValueInfo> out;
    listValues(out);
    return out;
}

std::string RegKey::getStringOr(std::string_view name, std::string def) const {
    std::string v;
    return getString(name, v) == RegResult::Ok ? v : def;
}

uint32_t RegKey::getDwordOr(std::string_view name, uint32_t def) const {
    uint32_t v = 0;
    return getDword(name, v) == RegResult::Ok ? v : def;
}

}  // namespace platform
