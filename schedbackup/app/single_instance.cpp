#include "schedbackup/app/single_instance.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <unistd.h>

#include <cstring>
#include <vector>

namespace tressavel {

SingleInstanceBlock::SingleInstanceBlock(std::string name)
    : m_lock(name),
      m_blockPath(platform::joinPath(platform::runtimeDir(), platform::NamedMutex::sanitizeName(name) + ".block")) {}

SingleInstanceBlock::~SingleInstanceBlock() {
    if (m_first) m_lock.unlock();
}

bool SingleInstanceBlock::Acquire(const std::string& commandLine) {
    if (m_first) return true;
    if (m_lock.lock(0)) {
        m_first = true;
        writeBlock(static_cast<uint32_t>(::getpid()), std::string());
        return true;
    }
    if (const int error = m_lock.lockError()) {
        // Held by nobody, since no one could open it either.
        m_lockProblem = m_lock.filePath() + ": " + platform::readFailureText(error);
        m_first = true;
        writeBlock(static_cast<uint32_t>(::getpid()), std::string());
        return true;
    }
    // A second instance: keep the first one's id, leave our command line.
    writeBlock(FirstProcessId(), commandLine);
    return false;
}

bool SingleInstanceBlock::writeBlock(uint32_t pid, const std::string& commandLine) {
    std::vector<uint8_t> block(kBlockSize, 0);
    for (int i = 0; i < 4; ++i) block[i] = static_cast<uint8_t>(pid >> (8 * i));
    const size_t n = std::min(commandLine.size(), kCommandLineSize - 1);
    std::memcpy(block.data() + 4, commandLine.data(), n);
    return platform::writeFileAtomic(m_blockPath, std::span<const uint8_t>(block), 0600);
}

uint32_t SingleInstanceBlock::FirstProcessId() const {
    std::vector<uint8_t> block;
    if (!platform::readFile(m_blockPath, block, kBlockSize) || block.size() < 4) return 0;
    uint32_t pid = 0;
    for (int i = 0; i < 4; ++i) pid |= static_cast<uint32_t>(block[i]) << (8 * i);
    return pid;
}

std::string SingleInstanceBlock::LastCommandLine() const {
    std::vector<uint8_t> block;
    if (!platform::readFile(m_blockPath, block, kBlockSize) || block.size() <= 4) return {};
    const char* text = reinterpret_cast<const char*>(block.data() + 4);
    return std::string(text, ::strnlen(text, block.size() - 4));
}

}  // namespace tressavel
