/*
 * Starts programs with posix_spawnp, waits for them with or without a time limit, and tells
 * whether a process still runs. runProcess joins the parts: it starts the child, waits, and on a
 * time-out kills it and waits again so that no zombie is left. Whoever calls startProcess directly
 * must reap the child through waitProcess, once it has ended.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

extern char** environ;

namespace platform {

namespace {

int exitCodeOf(int status) {
    // A child killed by SIGKILL (9) gives 128 + 9 = 137.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int pidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

}  // namespace

bool startProcess(const std::string& program, const std::vector<std::string>& args, pid_t* pid) {
    if (program.empty()) return false;
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    // The casts only satisfy the char* signature. The pointers stay good because program and args
    // outlive the spawn call.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child starts with no blocked signals and default signal actions,
    // whatever this process has set for itself.
    posix_spawnattr_t attr;
    if (::posix_spawnattr_init(&attr) != 0) return false;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setsigdefault(&attr, &all);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    int rc = ::posix_spawnp(&child, program.c_str(), nullptr, &attr, argv.data(), environ);
    ::posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        // posix_spawnp returns its error code, so it is copied to errno for the caller.
        errno = rc;
        return false;
    }
    if (pid) *pid = child;
    return true;
}

bool waitProcess(pid_t pid, uint32_t ms, int* exitCode) {
    int status = 0;
    // Gives pid once the child is reaped, 0 while it still runs and -1 when it cannot be waited
    // for.
    auto reaped = [&]() -> int {
        for (;;) {
            pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r < 0 && errno == EINTR) continue;
            return r;
        }
    };
    if (ms == 0xFFFFFFFFu) {
        pid_t r;
        do r = ::waitpid(pid, &status, 0);
        while (r < 0 && errno == EINTR);
        if (r != pid) return false;
        if (exitCode) *exitCode = exitCodeOf(status);
        return true;
    }
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(ms);
    int pfd = pidfdOpen(pid);
    auto pause = milliseconds(1);
    for (;;) {
        // Reaping comes before the deadline check, so ms = 0 still tests once. After a time-out
        // the child is unreaped and can be waited for again.
        pid_t r = reaped();
        if (r == pid) break;
        if (r < 0) {
            if (pfd >= 0) ::close(pfd);
            return false;
        }
        auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left <= milliseconds(0)) {
            if (pfd >= 0) ::close(pfd);
            return false;
        }
        // A pidfd turns readable when the process ends, so poll wakes at once. Without one, the
        // loop sleeps 1, 2, 4, 8, 16, then 20 ms.
        if (pfd >= 0) {
            struct pollfd p {
                pfd, POLLIN, 0
            };
            ::poll(&p, 1, static_cast<int>(left.count()));
        } else {
            std::this_thread::sleep_for(std::min(pause, left));
            pause = std::min(pause * 2, milliseconds(20));
        }
    }
    if (pfd >= 0) ::close(pfd);
    if (exitCode) *exitCode = exitCodeOf(status);
    return true;
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args, uint32_t timeoutMs) {
    ProcessResult res{false, -1, false};
    pid_t pid = -1;
    if (!startProcess(program, args, &pid)) return res;
    res.started = true;
    int code = -1;
    if (waitProcess(pid, timeoutMs, &code)) {
        res.exitCode = code;
        return res;
    }
    res.timedOut = true;
    ::kill(pid, SIGKILL);
    // The exit code is still fetched after the kill, normally 137.
    waitProcess(pid, 0xFFFFFFFFu, &code);
    res.exitCode = code;
    return res;
}

bool processAlive(pid_t pid) {
    // kill gives zero and negative ids a meaning of their own, such as process groups.
    if (pid <= 0) return false;
    // EPERM means the process exists but belongs to someone else.
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    // A zombie has ended; only its exit status is left.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // The name in parentheses may itself hold spaces or ")", so the last ")" is the one that
    // counts: in "7 (a) b) S 1" the state is S.
    auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return true;
    char state = line[close + 2];
    return state != 'Z' && state != 'X';
}

}  // namespace platform
