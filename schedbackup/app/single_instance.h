// One unattended backup program per user. The first instance holds the
// per-user named mutex "QM-ESQ 2.0 Quenbrook" for as long as it runs (the
// presence reporter looks at the same lock) and keeps a small shared block
// beside it: the first instance's process id and the command line of the
// most recent second instance, which a second instance writes before it tells
// the first one and ends.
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
    // most 2047 bytes) and returns false. A lock file that cannot be made (a
    // folder, a link, a pipe or another user's file in its place) proves no
    // other copy runs: the program runs as the first one, unable to keep a
    // later start out, and LockProblem() names the file and the reason.
    bool Acquire(const std::string& commandLine);
    bool IsFirst() const { return m_first; }
    const std::string& LockProblem() const { return m_lockProblem; }

    // What the block holds now (0 and "" when it cannot be read).
    uint32_t FirstProcessId() const;
    std::string LastCommandLine() const;
    const std::string& BlockPath() const { return m_blockPath; }

private:
    bool writeBlock(uint32_t pid, const std::string& commandLine);

    platform::NamedMutex m_lock;
    std::string m_blockPath;
    std::string m_lockProblem;
    bool m_first = false;
};

}  // namespace tressavel
