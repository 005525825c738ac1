// One unattended backup program per user. The first instance holds the
// per-user named mutex "QM-ESQ 2.0 Quenbrook" for as long as it runs (the
// presence reporter looks at the same lock) and keeps a small shared block
// beside it: the first instance's process id and the command line of the
// most recent second instance, which a second instance writes before it tells
// the first one and ends. Beside the lock file the first instance holds a
// name in the abstract socket namespace (no file, so nothing in the runtime
// folder can stand in its way, and the kernel frees it whatever way the
// process ends): with the lock file unusable the name alone keeps a second
// copy out.
#pragma once

#include "platform/sync.h"

#include <cstdint>
#include <string>

namespace tressavel {

inline constexpr const char* kInstanceName = "QM-ESQ 2.0 Quenbrook";

class SingleInstanceBlock {
public:
    static constexpr size_t kBlockSize = 2052;
    static constexpr size_t kCommandLineSize = 2048;  // terminator included

    explicit SingleInstanceBlock(std::string name = kInstanceName);
    ~SingleInstanceBlock();
    SingleInstanceBlock(const SingleInstanceBlock&) = delete;
    SingleInstanceBlock& operator=(const SingleInstanceBlock&) = delete;

    // Takes the lock without waiting. The first instance records its process
    // id and an empty command line; a second one records its command line (at
    // most 2047 bytes) and returns false. A copy that finds the socket name
    // held by another process of this user is a second one too. A lock file
    // that cannot be made (a folder, a link, a pipe or another user's file in
    // its place) leaves the name to decide, and LockProblem() names the file
    // and the reason; when the name cannot be held either, nothing keeps a
    // second copy out: Acquire returns false and Refused() is true.
    bool Acquire(const std::string& commandLine);
    bool IsFirst() const { return m_first; }
    bool Refused() const { return m_refused; }
    const std::string& LockProblem() const { return m_lockProblem; }
    const std::string& AbstractName() const { return m_abstractName; }

    // What the block holds now (0 and "" when it cannot be read).
    uint32_t FirstProcessId() const;
    std::string LastCommandLine() const;
    const std::string& BlockPath() const { return m_blockPath; }

private:
    enum class NameHold { kHeld, kTakenHere, kTakenElsewhere, kFailed };
    NameHold holdName(int& error);
    bool writeBlock(uint32_t pid, const std::string& commandLine);

    platform::NamedMutex m_lock;
    std::string m_blockPath;
    std::string m_abstractName;
    std::string m_lockProblem;
    int m_nameSocket = -1;
    bool m_lockHeld = false;
    bool m_first = false;
    bool m_refused = false;
};

}  // namespace tressavel
