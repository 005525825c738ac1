/*
 * Works out the per-user folders, the program's own location and the installed tree, and creates
 * folders where needed. The data, config and cache folders run through xdgOr, joinPath and
 * ensured; the runtime folder adds owner and mode checks and falls back twice. Locations of the
 * program start from /proc/self/exe, unless setInvocationPath has stored a started path that leads
 * to the same file. That stored path is the state shared between calls, guarded by its own mutex;
 * the environment is read afresh on each call.
 */
#include "platform/paths.h"

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

// An XDG variable counts only when it holds an absolute path.
std::string xdgOr(const char* var, const char* fallbackUnderHome) {
    const char* v = std::getenv(var);
    if (v && v[0] == '/') return v;
    return joinPath(homeDir(), fallbackUnderHome);
}

// The outcome of makeDirs is not passed on: the caller gets the path back either way and meets a
// failure when it first uses the folder.
std::string ensured(const std::string& dir) {
    makeDirs(dir, 0700);
    return dir;
}

// A folder in a shared place (/tmp) is only trusted when it is a real
// folder owned by us and closed to others.
bool privateDirOk(const std::string& dir) {
    struct stat st {};
    // lstat looks at the entry itself, so a link planted under this name shows up as a link and
    // fails the S_ISDIR test below.
    if (::lstat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        // EEXIST means another process made the entry since the lstat above. The second lstat then
        // judges whatever is there now, by the same rules.
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (::lstat(dir.c_str(), &st) != 0) return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    // Any group or other bit leads to a chmod: a folder of ours with mode 0755 is narrowed to 0700
    // and accepted, and refused only when chmod fails.
    if ((st.st_mode & 0077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
    return true;
}

}  // namespace

std::string homeDir() {
    const char* h = std::getenv("HOME");
    if (h && h[0] == '/') return h;
    if (struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// An existing path is settled by the first stat: true for a folder, false for anything else. The
// mode applies only to folders created here, less the umask.
bool makeDirs(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 skips a leading slash. "/a/b" gives "/a" on the first pass and,
        // with pos at npos, the whole "/a/b" on the last.
        pos = path.find('/', pos + 1);
        std::string part = path.substr(0, pos);
        if (part.empty()) continue;
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string joinPath(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    // An absolute b replaces a altogether, so joinPath("/x", "/y") is "/y".
    if (b.front() == '/') return b;
    if (a.back() == '/') return a + b;
    return a + "/" + b;
}

std::string userDataDir() {
    return ensured(joinPath(xdgOr("XDG_DATA_HOME", ".local/share"), "vpadmin"));
}

std::string userConfigDir() {
    return ensured(joinPath(xdgOr("XDG_CONFIG_HOME", ".config"), "vpadmin"));
}

std::string cacheDir() {
    return ensured(joinPath(xdgOr("XDG_CACHE_HOME", ".cache"), "vpadmin"));
}

std::string runtimeDir() {
    // The desktop's runtime folder is trusted as the /tmp one is: a folder of
    // ours that no one else may write in (unless sticky), and in it a
    // private folder of ours that is not a link.
    const char* v = std::getenv("XDG_RUNTIME_DIR");
    if (v && v[0] == '/') {
        const std::string base = v;
        makeDirs(base, 0700);
        struct stat st {};
        // The base may be reached through a link, hence stat here and not lstat. Mode 0700 or 0755
        // passes, 0775 fails, and 1777 passes because the sticky bit stops others from renaming or
        // removing our entry.
        const bool baseOk = ::stat(base.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
                            ((st.st_mode & 0022) == 0 || (st.st_mode & S_ISVTX) != 0);
        const std::string dir = joinPath(base, "vpadmin");
        if (baseOk && privateDirOk(dir)) return dir;
    }
    std::string tmp = "/tmp/vpadmin-" + std::to_string(::getuid());
    if (privateDirOk(tmp)) return tmp;
    return ensured(joinPath(cacheDir(), "runtime"));
}

std::string tempDir() {
    const char* v = std::getenv("TMPDIR");
    std::string dir = (v && v[0] == '/') ? v : "/tmp";
    makeDirs(dir, 0700);
    return dir;
}

std::string executableDir() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    // readlink writes no terminator, so the string is built from the returned length.
    std::string p(buf, static_cast<size_t>(n));
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : p.substr(0, slash);
}

namespace {

std::string realExecutablePath() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::mutex& invocationLock() {
    static std::mutex m;
    return m;
}

// The reference may only be used while invocationLock() is held.
std::string& invocationPath() {
    static std::string path;
    return path;
}

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// argv[0] as an absolute path: against the working folder when it holds a
// slash, else the first executable file of that name in PATH.
std::string absoluteStartPath(const std::string& argv0) {
    if (argv0.find('/') != std::string::npos) {
        if (argv0.front() == '/') return argv0;
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return {};
        return joinPath(cwd, argv0);
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t colon = dirs.find(':', start);
        // An empty PATH entry stands for the working folder: "/a::/b" is searched as "/a", ".",
        // "/b".
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (dir.empty()) dir = ".";
        std::string candidate = joinPath(dir, argv0);
        // A candidate from a relative PATH entry holds a slash, so the call to itself takes the
        // working-folder branch above and goes no deeper.
        if (isExecutableFile(candidate)) return candidate.front() == '/' ? candidate : absoluteStartPath(candidate);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return {};
}

// The started path with its folder's links resolved, when it leads to this
// program's own file; else empty.
std::string resolvedStartPath(const char* argv0) {
    if (!argv0 || !*argv0) return {};
    const std::string absolute = absoluteStartPath(argv0);
    const size_t slash = absolute.rfind('/');
    if (absolute.empty() || slash == std::string::npos || slash + 1 == absolute.size()) return {};
    const std::string folder = slash == 0 ? "/" : absolute.substr(0, slash);
    char real[PATH_MAX];
    if (!::realpath(folder.c_str(), real)) return {};
    const std::string started = joinPath(real, absolute.substr(slash + 1));
    struct stat mine {}, theirs {};
    if (::stat("/proc/self/exe", &mine) != 0 || ::stat(started.c_str(), &theirs) != 0) return {};
    // stat follows links, so a link and its target show the same device and inode. A different
    // program of the same name does not match.
    if (mine.st_dev != theirs.st_dev || mine.st_ino != theirs.st_ino) return {};
    return started;
}

// <exe dir>/../<below> when it is a folder and the program runs from
// <prefix>/bin with <prefix>/share/vpadmin beside it.
std::string installedDir(const char* below) {
    const std::string exe = executableDir();
    const size_t slash = exe.rfind('/');
    // For "/usr/bin" the last slash is at 4, the rest matches "/bin" and the prefix is "/usr". For
    // "/bin" the prefix is empty, which makes "/share/vpadmin" below.
    if (slash == std::string::npos || exe.compare(slash, std::string::npos, "/bin") != 0) return {};
    const std::string prefix = slash == 0 ? std::string() : exe.substr(0, slash);
    struct stat st {};
    if (::stat((prefix + "/share/vpadmin").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    const std::string dir = prefix + "/" + below;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return dir;
}

}  // namespace

void setInvocationPath(const char* argv0) {
    // The lookup touches the file system, so it runs before the lock is taken. An empty result is
    // stored too and clears an earlier path.
    std::string started = resolvedStartPath(argv0);
    std::lock_guard<std::mutex> lk(invocationLock());
    invocationPath() = std::move(started);
}

std::string invokedProgramPath() {
    {
        std::lock_guard<std::mutex> lk(invocationLock());
        if (!invocationPath().empty()) return invocationPath();
    }
    return realExecutablePath();
}

std::string invokedProgramDir() {
    const std::string path = invokedProgramPath();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string installedDataDir() {
    return installedDir("share/vpadmin");
}

std::string installedLibDir() {
    return installedDir("lib/vpadmin");
}

bool isPerUserDataLayout() {
    return true;
}

}  // namespace platform
