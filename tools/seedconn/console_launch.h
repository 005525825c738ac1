// Starting the console and the unit simulator as programs and watching them
// from outside: the tests and the start-up benchmark share this. Children
// run with the caller's environment plus the given variables, without a
// shell, and are killed and reaped when their Process object goes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace consolelaunch {

using Env = std::map<std::string, std::string>;

class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // keepFd >= 0 is handed to the child under the same number.
    bool start(const std::string& program, const std::vector<std::string>& args, const Env& env,
               bool captureOutput = false, int keepFd = -1);
    pid_t pid() const { return m_pid; }
    bool running();
    // One line of the child's standard output (without its newline); nullopt
    // when none came within the time or the output ended.
    std::optional<std::string> readLine(int timeoutMs);
    // Everything the child wrote that has not been read, without waiting.
    std::string drainOutput();
    // Waits for the end; the exit code (128 + signal when killed), nullopt
    // when it did not end in time (it goes on running).
    std::optional<int> wait(int timeoutMs);
    // Sends the signal and waits; the exit code (128 + signal when killed),
    // nullopt when it did not end in time (it is then killed).
    // SIGTERM and SIGINT are sent once the child has a handler for them (at
    // most timeoutMs later), so a child still starting up is not killed.
    std::optional<int> stop(int signal, int timeoutMs);
    // Whether the running child has a handler for the signal.
    bool catches(int signal);
    // Waits until the child has a handler for the signal; false when it ended
    // or the time ran out first.
    bool waitUntilCatches(int signal, int timeoutMs);
    // The child now takes SIGTERM and SIGINT itself without a handler (it
    // blocks them and waits for them, which its status does not show): stop
    // sends them at once.
    void takesStopSignals() { m_takesStopSignals = true; }
    // With captureOutput, the child's standard error joins its standard
    // output (set before start).
    void captureErrorsToo() { m_captureErrors = true; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffered;
    std::optional<int> m_exitCode;
    bool m_takesStopSignals = false;
    bool m_captureErrors = false;
};

// The resident memory of a process in kB, -1 when unknown.
long ResidentKb(pid_t pid);

// Per-run folders for the registry and the XDG folders below root, as the
// console's environment variables. The runtime folder (it holds the
// console's local socket, whose path has a small length limit) is a short
// temporary folder, removed with the object.
class PrivateHome {
public:
    explicit PrivateHome(const std::string& root);
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const Env& env() const { return m_env; }

private:
    Env m_env;
    std::string m_runtime;
};

// Starts the unit simulator on a free loopback port; the port, or nullopt.
// `extra`: further arguments of unitsim (its faults).
std::optional<uint16_t> StartSimulator(Process& sim, const std::string& binDir, const Env& env, int layout = 10,
                                       const std::vector<std::string>& extra = {});

// Saves the connection to 127.0.0.1:port with the seedconn program; true on success.
bool SeedConnection(const std::string& binDir, const Env& env, uint16_t port);

// An X server of its own (Xvfb) for a visible run.
class VirtualDisplay {
public:
    // False when Xvfb is missing or did not come up.
    bool start(int width = 1280, int height = 1024, int timeoutMs = 10000);
    // ":N" once started.
    const std::string& name() const { return m_name; }
    bool stop();

private:
    Process m_server;
    std::string m_name;
};

// Polls for a file; true once it exists.
bool WaitForFile(const std::string& path, int timeoutMs, int pollMs = 2);

// The console's ready file: "key value" lines.
std::map<std::string, std::string> ReadKeyValueFile(const std::string& path);

}  // namespace consolelaunch
