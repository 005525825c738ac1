#include "platform/files.h"

#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

void setError(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
}

std::string dirOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

bool writeFileAtomic(const std::string& path, std::span<const uint8_t> bytes, mode_t mode, std::string* error,
                     FlushToDisk flush) {
    if (path.empty() || path.back() == '/') {
        errno = EINVAL;
        setError(error, "bad file name");
        return false;
    }
    removeStaleTemporaries(path);
    std::string tmp;
    int fd = makeTemporaryBeside(path, tmp);
    if (fd < 0) {
        setError(error, "cannot create " + tmp);
        return false;
    }
    auto fail = [&](const std::string& what) {
        setError(error, what);
        int saved = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        errno = saved;
        return false;
    };
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write " + tmp);
        }
        done += static_cast<size_t>(n);
    }
    if (::fchmod(fd, mode) != 0) return fail("cannot set the mode of " + tmp);
    if (flush == FlushToDisk::Yes && ::fsync(fd) != 0) return fail("cannot flush " + tmp);
    if (::close(fd) != 0) {
        setError(error, "cannot close " + tmp);
        const int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        setError(error, "cannot rename " + tmp + " to " + path);
        const int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return false;
    }
    if (flush == FlushToDisk::No) return true;
    // Make the rename itself durable.
    int dfd = ::open(dirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool writeFileAtomic(const std::string& path, std::string_view text, mode_t mode, std::string* error,
                     FlushToDisk flush) {
    return writeFileAtomic(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                           mode, error, flush);
}

int openReplaceable(const std::string& path, int flags, mode_t mode, bool allowFolder) {
    // A folder cannot be opened for writing: the open's EISDIR says so.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    if (!S_ISREG(st.st_mode) && !(allowFolder && S_ISDIR(st.st_mode))) {
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
        return -1;
    }
    // Reads of a regular file never wait anyway; the flag goes so that the
    // descriptor behaves as a plain open's would.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::FILE* openReplaceableStream(const std::string& path, const char* mode) {
    const std::string m = mode ? mode : "r";
    const bool plus = m.find('+') != std::string::npos;
    int flags = 0;
    switch (m.empty() ? 'r' : m[0]) {
        case 'w':
            flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT;
            break;
        case 'a':
            flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
            break;
        default:
            flags = plus ? O_RDWR : O_RDONLY;
            break;
    }
    const int fd = openReplaceable(path, flags, 0600);
    if (fd < 0) return nullptr;
    // "w" empties the file only once it is known to be one.
    if (m[0] == 'w' && ::ftruncate(fd, 0) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, m.c_str());
    if (!f) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return f;
}

bool readFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes, std::string* error) {
    out.clear();
    // A named pipe put in a file's place never holds the open.
    const int fd = openReplaceable(path);
    if (fd < 0) {
        setError(error, "cannot read " + path);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        setError(error, "cannot read " + path);
        ::close(fd);
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        errno = EFBIG;
        setError(error, "file too large: " + path);
        ::close(fd);
        return false;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    uint8_t more[4096];
    for (;;) {
        // Past the size fstat gave, where nearly every file ends, a small
        // read finds out whether there is more (a file that grew since, or
        // one of the kernel's, which tell no size): a large file is neither
        // copied into a larger buffer nor zeroed again for an end that is
        // already there. What more there is is kept within the limit.
        const bool past = done == out.size();
        const ssize_t n = past ? ::read(fd, more, sizeof more) : ::read(fd, out.data() + done, out.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            setError(error, "cannot read " + path);
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        if (past) {
            if (static_cast<size_t>(n) > maxBytes - out.size()) {
                errno = EFBIG;
                setError(error, "file too large: " + path);
                ::close(fd);
                out.clear();
                return false;
            }
            out.insert(out.end(), more, more + n);
        }
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    ::close(fd);
    return true;
}

bool readTextFile(const std::string& path, std::string& out, size_t maxBytes, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes, maxBytes, error)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

std::optional<std::string> findFileCaseInsensitive(const std::string& dir, const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
    std::string exact = joinPath(dir, name);
    struct stat st {};
    if (::lstat(exact.c_str(), &st) == 0) return exact;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> found;
    while (struct dirent* e = ::readdir(d)) {
        if (equalsIgnoreCase(e->d_name, name)) {
            found = joinPath(dir, e->d_name);
            break;
        }
    }
    ::closedir(d);
    return found;
}

mode_t newFileMode() {
    // The umask cannot be read without setting it (and that races with other
    // threads); the kernel tells it in the process's status. Read each time:
    // the files written for the user are few, and the umask may change.
    unsigned mask = 022;
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[128];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
        std::fclose(f);
    }
    return static_cast<mode_t>(0666 & ~mask);
}

std::string makeTempFile(const std::string& dir, const std::string& prefix) {
    std::string p = prefix;
    for (char& c : p)
        if (c == '/') c = '_';
    std::string tmpl = joinPath(dir, p + "XXXXXX");
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return {};
    ::fchmod(fd, 0600);
    ::close(fd);
    return tmpl;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string errorText(int error) {
    char buf[256];
    // The GNU strerror_r returns its text, in buf or a static string.
    return ::strerror_r(error, buf, sizeof buf);
}

std::string readFailureText(int error) {
    if (error == kNotRegularFile) return "not a regular file";
    if (error == EFBIG) return "file too large";
    return errorText(error);
}

bool pathTaken(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string setAside(const std::string& path, const std::string& suffix) {
    for (int n = 1; n <= 100; ++n) {
        const std::string aside = path + suffix + (n == 1 ? std::string() : std::to_string(n));
        if (pathTaken(aside)) continue;
        if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
        return {};
    }
    errno = EEXIST;
    return {};
}

namespace {

// The temporaries of this system's writers: "." + the target's name +
// kTemporaryMark + six random letters or digits, in the target's folder. The
// leading dot keeps them out of the user's listings; the mark is what tells
// them from any name a user gives.
constexpr std::string_view kTemporaryMark = ".vp-tmp-";
constexpr size_t kTemporaryRandom = 6;

bool isOurTemporaryName(std::string_view name) {
    if (name.size() < 1 + 1 + kTemporaryMark.size() + kTemporaryRandom || name.front() != '.') return false;
    const size_t mark = name.size() - kTemporaryRandom - kTemporaryMark.size();
    if (name.substr(mark, kTemporaryMark.size()) != kTemporaryMark) return false;
    for (size_t i = mark + kTemporaryMark.size(); i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

std::string baseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string temporaryTemplateOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return folder + "." + baseOf(path) + std::string(kTemporaryMark) + std::string(kTemporaryRandom, 'X');
}

bool isTemporaryName(const std::string& name) {
    return isOurTemporaryName(name);
}

int makeTemporaryBeside(const std::string& path, std::string& temp) {
    temp = temporaryTemplateOf(path);
    // mkostemp creates the file exclusively (O_EXCL: a link is never
    // followed) with mode 0600.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) temp = temporaryTemplateOf(path);
    return fd;
}

int removeStaleTemporaries(const std::string& path, int minAgeSeconds) {
    const std::string dir = dirOf(path);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return 0;
    const time_t now = ::time(nullptr);
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // Only this system's form: whatever else is in the folder is the
        // user's, whatever its name or mode.
        if (!isOurTemporaryName(name)) continue;
        const std::string full = joinPath(dir, name);
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        // A save under way (another program on a shared folder) is left alone.
        if (now - st.st_mtime < minAgeSeconds) continue;
        if (::unlink(full.c_str()) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

namespace {

// Whether an entry of path's folder owned by owner may have been put there
// by a neighbour: the folder is sticky and anyone may write to it, and the
// entry is neither this user's nor the folder owner's. (The rule of the
// kernel's protected_symlinks and protected_regular.) Unknown counts as yes.
bool aNeighboursEntry(const std::string& path, uid_t owner) {
    if (owner == ::geteuid()) return false;
    struct stat folder {};
    if (::stat(dirOf(path).c_str(), &folder) != 0) return true;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return shared && owner != folder.st_uid;
}

}  // namespace

bool linkMayBeFollowed(const std::string& link, uid_t linkOwner) {
    return !aNeighboursEntry(link, linkOwner);
}

std::string saveTargetOf(const std::string& path, RefusedLink* refused) {
    std::string at = path;
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            // Nothing there yet: the save makes it.
            if (errno == ENOENT) return at;
            return {};
        }
        if (!S_ISLNK(st.st_mode)) return at;
        std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(at.c_str(), buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) >= buf.size()) {
            // The link changed as it was read: read it once more.
            continue;
        }
        const std::string link(buf.data(), static_cast<size_t>(n));
        if (link.empty()) {
            errno = ENOENT;
            return {};
        }
        const std::string next = link.front() == '/' ? link : joinPath(dirOf(at), link);
        if (!linkMayBeFollowed(at, st.st_uid)) {
            if (refused) *refused = {at, next};
            errno = kLinkNotFollowed;
            return {};
        }
        at = next;
    }
    errno = ELOOP;
    return {};
}

void keepOwnerOf(int fd, const std::string& path) {
    struct stat was {}, now {};
    if (::stat(path.c_str(), &was) != 0 || !S_ISREG(was.st_mode) || ::fstat(fd, &now) != 0) return;
    if (was.st_uid == now.st_uid && was.st_gid == now.st_gid) return;
    // A file a neighbour put in a shared folder is replaced by one of this
    // user's own: what is written is never handed to the neighbour.
    if (aNeighboursEntry(path, was.st_uid)) return;
    // Root gives the file back to its owner; another user can at most keep
    // a group of its own. What the process may not do is left as it is.
    if (::fchown(fd, was.st_uid, was.st_gid) == 0 || was.st_gid == now.st_gid) return;
    const int groupKept = ::fchown(fd, static_cast<uid_t>(-1), was.st_gid);
    static_cast<void>(groupKept);
}

mode_t keptModeOf(const std::string& path, mode_t fallback) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !aNeighboursEntry(path, st.st_uid))
        return st.st_mode & 07777;
    return fallback;
}

bool removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace platform
