// Holds this process from opening files, for tests of what a program does
// when a file it opens meanwhile cannot be made.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

// The descriptor this process has open on path, or -1.
inline int OpenDescriptorOf(const std::string& path) {
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(e.path(), ec).string() == path) return std::stoi(e.path().filename().string());
    }
    return -1;
}

// While held, this process can open no file: not even in place of the
// descriptor of fd once that is closed.
class NoMoreFiles {
public:
    explicit NoMoreFiles(int fd) {
        ::getrlimit(RLIMIT_NOFILE, &m_before);
        const int lowestFree = fd >= 0 ? ::fcntl(fd, F_DUPFD, 0) : -1;
        if (lowestFree >= 0) ::close(lowestFree);
        struct rlimit held = m_before;
        held.rlim_cur = static_cast<rlim_t>(std::min(lowestFree, fd));
        m_held = lowestFree >= 0 && fd >= 0 && ::setrlimit(RLIMIT_NOFILE, &held) == 0;
    }
    ~NoMoreFiles() { Release(); }
    void Release() {
        if (m_held) ::setrlimit(RLIMIT_NOFILE, &m_before);
        m_held = false;
    }
    bool held() const { return m_held; }

private:
    struct rlimit m_before {};
    bool m_held = false;
};

}  // namespace test_support
