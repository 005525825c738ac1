// Where a running console is found from other processes. The console keeps
// one instance per user: it holds the lock file "radurad.lock" (flock) in the
// per-user runtime folder and listens on the local socket "radurad.sock"
// beside it, where the request "show\n" makes it come to the front (answer
// "ok\n"). This library needs neither Qt nor the console.
#pragma once

#include <optional>
#include <string>

namespace shared {

inline constexpr const char* kConsoleInstanceName = "radurad";
inline constexpr const char* kShowRequest = "show\n";
inline constexpr const char* kShowAnswer = "ok\n";

// The running console, as the lock and the socket name it.
struct ConsoleFrame {
    std::string lockPath;
    std::string socketPath;
};

// The running console of this user, or nothing when none holds the lock.
std::optional<ConsoleFrame> GetRaduradMainFrame();

// Tells a running console that another program wanted it (it comes to the
// front); true when it answered within the time.
bool PostQIMessage(const ConsoleFrame& frame, int timeoutMs = 2000);

}  // namespace shared
