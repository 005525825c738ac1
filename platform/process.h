// Starting other programs with an argument vector (never through a shell).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ProcessResult {
    bool started;
    int exitCode;  // exit status, or 128 + signal number when killed by a signal
    bool timedOut;
};

// program is looked up in PATH when it holds no '/'. args follow argv[0].
// The child is not waited for: reap it with waitProcess().
bool startProcess(const std::string& program, const std::vector<std::string>& args, pid_t* pid = nullptr);
// Runs to completion; kills the child (SIGKILL) after timeoutMs.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args, uint32_t timeoutMs);
// Waits for a started child up to ms; true with its exit code when it ended.
bool waitProcess(pid_t pid, uint32_t ms, int* exitCode = nullptr);
// True while the process exists and is not a zombie.
bool processAlive(pid_t pid);

}  // namespace platform
