// Reading a whole file: every byte of a regular file, of a /proc file that
// reports no size and of a pipe; nothing from a file that cannot be opened;
// a folder's read error thrown.
#include "tests/support/read_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::ReadFileText;

class ReadFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::path(::testing::TempDir()) / ("read_file_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

// n bytes taking every value, in no repeating chunk-sized run.
std::string Pattern(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

TEST_F(ReadFile, RegularFilesComeBackWhole) {
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"empty", ""},
        {"NUL, CR LF and high bytes", std::string("a\0\r\n\xff\x80\x1a", 7)},
        {"several read chunks and a part", Pattern(3 * 64 * 1024 + 17)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = m_dir / "file";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(c.content.data(), static_cast<std::streamsize>(c.content.size()));
        EXPECT_TRUE(ReadFileText(path) == c.content);
        EXPECT_TRUE(ReadFileBytes(path) == std::vector<uint8_t>(c.content.begin(), c.content.end()));
    }
}

// The size the file system reports is 0 for a /proc file and none for a
// pipe: their bytes are read to the end all the same.
TEST_F(ReadFile, FilesOfUnknownSizeComeBackWhole) {
    std::string cmdline;
    const int fd = ::open("/proc/self/cmdline", O_RDONLY);
    ASSERT_GE(fd, 0);
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) cmdline.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    ASSERT_FALSE(cmdline.empty());
    EXPECT_EQ(ReadFileText("/proc/self/cmdline"), cmdline);

    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sent = Pattern(200000);
    std::thread writer([&] {
        // A reader that stops early fails the case rather than ending the
        // program with SIGPIPE.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        std::ofstream(fifo, std::ios::binary).write(sent.data(), static_cast<std::streamsize>(sent.size()));
    });
    const std::string got = ReadFileText(fifo);
    writer.join();
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
}

TEST_F(ReadFile, AFileThatCannotBeOpenedReadsEmptyAndAFolderThrows) {
    const fs::path locked = m_dir / "locked";
    std::ofstream(locked) << "secret";
    fs::permissions(locked, fs::perms::none);
    std::vector<fs::path> unopenable = {m_dir / "missing"};
    if (::geteuid() != 0) unopenable.push_back(locked);  // root opens every file
    for (const fs::path& path : unopenable) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ReadFileText(path), "");
        EXPECT_TRUE(ReadFileBytes(path).empty());
    }
    EXPECT_THROW(ReadFileText(m_dir), std::ios_base::failure);
}

}  // namespace
