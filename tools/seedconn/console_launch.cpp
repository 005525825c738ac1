/*
 * Starts child programs with posix_spawn and follows them by polling their pipes, their exit
 * status and /proc. A Process is started once; running() then reaps the child without blocking and
 * stores its exit code, on which wait, stop and the destructor rely. Captured output passes
 * through one buffer shared by readLine and drainOutput. The helpers below build on this: the
 * simulator's port comes from its output, the seeding result from an exit code, and the display
 * number from a descriptor kept open for the X server.
 */
#include "tools/seedconn/console_launch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace consolelaunch {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as "wait for ever". Fractions are cut off,
// so 0.9 ms left gives 0 and the poll only checks.
int msLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Follows the shell's convention, so a child killed by SIGKILL (9) gives 137 and one ended by
// SIGTERM (15) gives 143.
int exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Going through a map gives each name a single entry, with `extra` winning over the inherited
// value. The split is at the first '=', so "A=b=c" keeps "b=c" as the value of A; entries without
// '=' are dropped.
std::vector<std::string> mergedEnvironment(const Env& extra) {
    Env all;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) all[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& [k, v] : extra) all[k] = v;
    std::vector<std::string> out;
    out.reserve(all.size());
    for (const auto& [k, v] : all) out.push_back(k + "=" + v);
    return out;
}

}  // namespace

Process::~Process() {
    // Once an exit code is stored the child has been reaped and the system may give its pid to
    // another process, so it must not be signalled any more.
    if (m_pid > 0 && !m_exitCode) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        // A signal arriving here interrupts waitpid; without the retry the killed child would stay
        // behind as a zombie.
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
    }
    if (m_out >= 0) ::close(m_out);
}

bool Process::start(const std::string& program, const std::vector<std::string>& args, const Env& env,
                    bool captureOutput, int keepFd) {
    // m_pid is kept after the child ends, so an object serves for one successful start only; a
    // failed start leaves it free for another try.
    if (m_pid > 0) return false;
    int pipeFds[2] = {-1, -1};
    if (captureOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0) return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate loses the close-on-exec flag while the pipe's own two descriptors keep it, so
    // the child holds the pipe only as its standard output (and error, if asked for).
    if (captureOutput) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (captureOutput && m_captureErrors) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    if (keepFd >= 0) {
        // A descriptor kept under its own number must lose its close-on-exec flag.
        const int flags = ::fcntl(keepFd, F_GETFD);
        if (flags >= 0) ::fcntl(keepFd, F_SETFD, flags & ~FD_CLOEXEC);
    }

    std::vector<std::string> argStrings;
    argStrings.push_back(program);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer into argStrings, so they are taken only after its last insertion: a
    // growing vector would move the strings. The same holds for envStrings below.
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = mergedEnvironment(env);
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    // A name without a slash, such as "Xvfb", is searched for in PATH; anything else is taken as a
    // path.
    const int rc = program.find('/') == std::string::npos
                       ? ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data())
                       : ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (keepFd >= 0) {
        // Sets the flag again in this process, so that children started later do not inherit the
        // descriptor.
        const int flags = ::fcntl(keepFd, F_GETFD);
        if (flags >= 0) ::fcntl(keepFd, F_SETFD, flags | FD_CLOEXEC);
    }
    // As long as this process held a write end, reading would never reach the end of the output,
    // even after the child had gone.
    if (captureOutput) ::close(pipeFds[1]);
    if (rc != 0) {
        if (captureOutput) ::close(pipeFds[0]);
        return false;
    }
    m_pid = pid;
    m_out = captureOutput ? pipeFds[0] : -1;
    m_exitCode.reset();
    m_takesStopSignals = false;
    return true;
}

bool Process::running() {
    if (m_pid <= 0 || m_exitCode) return false;
    int status = 0;
    // A child can be reaped only once, so its status is stored at that moment for all later calls.
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) {
        m_exitCode = exitCodeOf(status);
        return false;
    }
    return r == 0;
}

std::optional<std::string> Process::readLine(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Looks in the buffer before polling, since one read may bring several lines: after
        // "a\nb\n" the first call returns "a" and the next returns "b" without touching the pipe.
        if (const size_t nl = m_buffered.find('\n'); nl != std::string::npos) {
            std::string line = m_buffered.substr(0, nl);
            m_buffered.erase(0, nl + 1);
            return line;
        }
        if (m_out < 0) return std::nullopt;
        pollfd p{m_out, POLLIN, 0};
        const int r = ::poll(&p, 1, msLeft(deadline));
        if (r < 0 && errno == EINTR) continue;
        // Text without a newline stays in m_buffered after a timeout or the end of output; a later
        // readLine goes on from it, and drainOutput returns it.
        if (r <= 0) return std::nullopt;
        char buf[4096];
        const ssize_t n = ::read(m_out, buf, sizeof buf);
        if (n <= 0) return std::nullopt;
        m_buffered.append(buf, static_cast<size_t>(n));
    }
}

std::string Process::drainOutput() {
    std::string out;
    // What readLine read ahead is older than what is still in the pipe, so it comes first.
    out.swap(m_buffered);
    if (m_out < 0) return out;
    for (;;) {
        pollfd p{m_out, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) break;
        char buf[4096];
        const ssize_t n = ::read(m_out, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

// The child is checked before the clock, so a timeout of 0 still notices one that has ended. The
// pipe is not read here: a child that writes more than it holds blocks until the caller reads.
std::optional<int> Process::wait(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running()) {
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return m_exitCode;
}

bool Process::catches(int signal) {
    std::ifstream in("/proc/" + std::to_string(m_pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        unsigned long long mask = 0;
        // SigCgt is a hexadecimal mask with signal n at bit n - 1. For SIGTERM (15) a mask of 4002
        // shifted right by 14 leaves 1, so a handler is in place.
        if (std::sscanf(line.c_str(), "SigCgt: %llx", &mask) == 1) return (mask >> (signal - 1)) & 1;
    }
    return false;
}

bool Process::waitUntilCatches(int signal, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Asking running() in each round ends the wait early when the child dies during its start.
    while (running()) {
        if (catches(signal)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::optional<int> Process::stop(int signal, int timeoutMs) {
    // A program that ends cleanly on this signal gets it once its handler is
    // in place: a slow start is not taken for a crash.
    if ((signal == SIGTERM || signal == SIGINT) && !m_takesStopSignals) waitUntilCatches(signal, timeoutMs);
    if (running()) ::kill(m_pid, signal);
    if (std::optional<int> code = wait(timeoutMs)) return code;
    ::kill(m_pid, SIGKILL);
    wait(5000);
    return std::nullopt;
}

// An ended process that is not yet reaped still has a status file but no VmRSS line, so it gives
// -1 just like a missing one.
long ResidentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        long kb = -1;
        if (std::sscanf(line.c_str(), "VmRSS: %ld kB", &kb) == 1) return kb;
    }
    return -1;
}

PrivateHome::PrivateHome(const std::string& root) {
    namespace fs = std::filesystem;
    m_env = {{"VP_REGISTRY_DIR", root + "/registry"},
             {"XDG_CONFIG_HOME", root + "/config"},
             {"XDG_DATA_HOME", root + "/data"},
             {"XDG_CACHE_HOME", root + "/cache"}};
    std::error_code ec;
    // The runtime folder is not yet in m_env here; it is chosen separately below. Failures to
    // create a folder are not reported.
    for (const auto& [k, dir] : m_env) {
        fs::create_directories(dir, ec);
        ::chmod(dir.c_str(), 0700);
    }
    std::string pattern = (fs::temp_directory_path(ec) / "vprun.XXXXXX").string();
    if (::mkdtemp(pattern.data())) {
        // Set only when mkdtemp succeeded, so the destructor removes just the temporary folder;
        // the fallback below root stays.
        m_runtime = pattern;  // mkdtemp makes it 0700
        m_env["XDG_RUNTIME_DIR"] = m_runtime;
    } else {
        m_env["XDG_RUNTIME_DIR"] = root + "/runtime";
        fs::create_directories(root + "/runtime", ec);
        ::chmod((root + "/runtime").c_str(), 0700);
    }
}

PrivateHome::~PrivateHome() {
    if (!m_runtime.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_runtime, ec);
    }
}

// Port 0 lets the system choose a free port, which is then read from the output. The ten seconds
// apply to each line, not to the whole start. After nullopt a started child still belongs to
// `sim`, whose destructor ends it.
std::optional<uint16_t> StartSimulator(Process& sim, const std::string& binDir, const Env& env, int layout,
                                       const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--port", "0", "--layout", std::to_string(layout)};
    args.insert(args.end(), extra.begin(), extra.end());
    if (!sim.start(binDir + "/unitsim", args, env, true)) return std::nullopt;
    // "unitsim listening on 127.0.0.1:<port> (layout <n>)"
    while (std::optional<std::string> line = sim.readLine(10000)) {
        const std::string marker = "listening on 127.0.0.1:";
        const size_t at = line->find(marker);
        if (at == std::string::npos) continue;
        const long port = std::strtol(line->c_str() + at + marker.size(), nullptr, 10);
        // The simulator blocks its stop signals before it listens and then
        // waits for them.
        sim.takesStopSignals();
        if (port > 0 && port <= 65535) return static_cast<uint16_t>(port);
        break;
    }
    return std::nullopt;
}

bool SeedConnection(const std::string& binDir, const Env& env, uint16_t port) {
    Process seed;
    if (!seed.start(binDir + "/seedconn", {"--address", "127.0.0.1", "--port", std::to_string(port)}, env, true))
        return false;
    const std::optional<int> code = seed.wait(10000);
    // No code means the time ran out; the program is then killed as `seed` goes out of scope.
    return code && *code == 0;
}

bool VirtualDisplay::start(int width, int height, int timeoutMs) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // Xvfb picks the first free display and writes its number when it accepts clients.
    const bool started = m_server.start(
        "Xvfb", {"-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, {},
        false, fds[1]);
    ::close(fds[1]);
    std::string number;
    if (started) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // Reads byte by byte up to the newline. This process has closed its write end, so a server
        // that ends early shows as end of file and is not waited for until the deadline.
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            const int r = ::poll(&p, 1, msLeft(deadline));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
    }
    ::close(fds[0]);
    if (number.empty()) {
        m_server.stop(SIGTERM, 2000);
        return false;
    }
    m_name = ":" + number;
    return true;
}

bool VirtualDisplay::stop() {
    const std::optional<int> code = m_server.stop(SIGTERM, 5000);
    return code.has_value();
}

// Tells only that the path exists, not that its writer has finished. The file is looked for before
// the clock is checked, so a timeout of 0 makes one attempt.
bool WaitForFile(const std::string& path, int timeoutMs, int pollMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (::access(path.c_str(), F_OK) == 0) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}

std::map<std::string, std::string> ReadKeyValueFile(const std::string& path) {
    std::map<std::string, std::string> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first space only, so "title My file" gives "title" the value "My file". A
        // repeated key keeps its last value, and a file that cannot be opened gives an empty map.
        const size_t sp = line.find(' ');
        if (sp == std::string::npos)
            out[line] = "";
        else
            out[line.substr(0, sp)] = line.substr(sp + 1);
    }
    return out;
}

}  // namespace consolelaunch
