#include "platform/files.h"
#include "platform/paths.h"
#include "platform/wipe.h"

#include "test_util.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>

using namespace platform;
namespace fs = std::filesystem;

namespace {

std::string text(const std::string& path) {
    std::string s;
    readTextFile(path, s, 1 << 20);
    return s;
}

size_t entries(const std::string& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

}  // namespace

TEST(platformFiles, AtomicWriteReplacesTheFileWithTheGivenMode) {
    std::string dir = platform_test::freshDir("files");
    std::string f = joinPath(dir, "a.txt");
    ASSERT_TRUE(writeFileAtomic(f, std::string_view("first")));
    ASSERT_TRUE(writeFileAtomic(f, std::string_view("second"), 0600));
    EXPECT_EQ(text(f), "second");
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(entries(dir), 1u);  // no temporary left behind
}

TEST(platformFiles, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    std::string dir = platform_test::freshDir("files");
    std::string f = joinPath(dir, "keep.txt");
    ASSERT_TRUE(writeFileAtomic(f, std::string_view("old contents")));

    // A disk that fills up mid-write: the file size limit stops the write.
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    std::vector<uint8_t> big(100000, 'x');
    bool ok = writeFileAtomic(f, big, 0644, &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(text(f), "old contents");
    EXPECT_EQ(entries(dir), 1u);

    // The name is taken by a folder: the rename fails, the folder stays.
    std::string sub = joinPath(dir, "sub");
    fs::create_directory(sub);
    writeFileAtomic(joinPath(sub, "inner"), std::string_view("x"));
    EXPECT_FALSE(writeFileAtomic(sub, std::string_view("y")));
    EXPECT_EQ(text(joinPath(sub, "inner")), "x");
    EXPECT_EQ(entries(dir), 2u);

    EXPECT_FALSE(writeFileAtomic(joinPath(dir, "missing/x"), std::string_view("y")));
}

TEST(platformFiles, AWriteWithoutFlushStillReplacesTheFileWholeByRename) {
    std::string dir = platform_test::freshDir("files");
    std::string f = joinPath(dir, "status");
    ASSERT_TRUE(writeFileAtomic(f, std::string_view("a longer first text"), 0600, nullptr, FlushToDisk::No));
    ASSERT_TRUE(writeFileAtomic(f, std::string_view("short"), 0600, nullptr, FlushToDisk::No));
    EXPECT_EQ(text(f), "short");
    EXPECT_EQ(entries(dir), 1u);

    std::string error;
    EXPECT_FALSE(writeFileAtomic(joinPath(dir, "missing/x"), std::string_view("y"), 0600, &error, FlushToDisk::No));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(entries(dir), 1u);
}

TEST(platformFiles, ReadRefusesFilesOverTheLimit) {
    std::string dir = platform_test::freshDir("files");
    std::string f = joinPath(dir, "hundred");
    ASSERT_TRUE(writeFileAtomic(f, std::string(100, 'a')));
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(readFile(f, out, 99, &error));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(readFile(f, out, 100));
    EXPECT_EQ(out.size(), 100u);
    EXPECT_FALSE(readFile(joinPath(dir, "absent"), out, 100));
    EXPECT_FALSE(readFile(dir, out, 100));  // a folder
    // Files whose size is not known in advance are bounded too.
    EXPECT_FALSE(readFile("/proc/self/status", out, 10));
    EXPECT_TRUE(readFile("/proc/self/status", out, 1 << 20));
    EXPECT_GT(out.size(), 10u);
    // One longer than a read's buffer comes whole.
    EXPECT_TRUE(readFile("/proc/self/smaps", out, 1 << 24));
    EXPECT_GT(out.size(), 8192u);
    EXPECT_EQ(out.back(), '\n');
}

// What another program may put in a file's place: each is refused at once
// (a named pipe without a writer would hold a plain open for ever), with the
// reason a message shows; a regular file opens for reading and appending.
TEST(platformFiles, OpenForReadingRefusesAnythingButARegularFileWithoutBlocking) {
    const std::string dir = platform_test::freshDir("replaceable");
    const std::string file = joinPath(dir, "file"), folder = joinPath(dir, "folder"), fifo = joinPath(dir, "fifo"),
                      dangling = joinPath(dir, "dangling"), loop = joinPath(dir, "loop"),
                      locked = joinPath(dir, "locked");
    ASSERT_TRUE(writeFileAtomic(file, std::string_view("bytes")));
    ASSERT_TRUE(writeFileAtomic(locked, std::string_view("bytes")));
    ::chmod(locked.c_str(), 0);
    fs::create_directory(folder);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(joinPath(dir, "nowhere"), dangling);
    fs::create_symlink(loop, loop);
    struct Case {
        std::string path;
        int flags;
        bool allowFolder;
        int error;  // 0: opens
        const char* reason;
    };
    const Case cases[] = {
        {file, O_RDONLY, false, 0, ""},
        {file, O_WRONLY | O_APPEND | O_CREAT, false, 0, ""},
        {joinPath(dir, "absent"), O_RDONLY, false, ENOENT, ""},
        {folder, O_RDONLY, false, EISDIR, ""},
        {folder, O_RDONLY, true, 0, ""},
        {folder, O_WRONLY | O_APPEND | O_CREAT, false, EISDIR, ""},
        {fifo, O_RDONLY, false, kNotRegularFile, "not a regular file"},
        {fifo, O_WRONLY | O_APPEND | O_CREAT, false, ENXIO, ""},
        {fifo, O_RDWR | O_CREAT | O_NOFOLLOW, false, kNotRegularFile, "not a regular file"},
        {dangling, O_RDONLY, false, ENOENT, ""},
        {loop, O_RDONLY, false, ELOOP, ""},
        {"/dev/zero", O_RDONLY, false, kNotRegularFile, "not a regular file"},
        {locked, O_RDONLY, false, ::geteuid() == 0 ? 0 : EACCES, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " flags " + std::to_string(c.flags));
        errno = 0;
        const int fd = openReplaceable(c.path, c.flags, 0600, c.allowFolder);
        const int error = errno;
        if (c.error == 0) {
            EXPECT_GE(fd, 0) << errorText(error);
            if (fd >= 0) {
                EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "the descriptor blocks as a plain one";
                EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
                ::close(fd);
            }
            continue;
        }
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(error, c.error) << errorText(error);
        if (*c.reason) EXPECT_EQ(readFailureText(error), c.reason);
    }
    // The stream form, and readFile on the same table's pipe: refused at once.
    EXPECT_EQ(openReplaceableStream(fifo, "rb"), nullptr);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(readFile(fifo, bytes, 1 << 20));
    std::FILE* f = openReplaceableStream(file, "ab");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fputs("more", f) >= 0, true);
    std::fclose(f);
    EXPECT_EQ(text(file), "bytesmore");
    ::chmod(locked.c_str(), 0600);
}

TEST(platformFiles, FindsFilesIgnoringCaseButNeverOutsideTheFolder) {
    std::string dir = platform_test::freshDir("files");
    writeFileAtomic(joinPath(dir, "README.txt"), std::string_view("1"));
    writeFileAtomic(joinPath(dir, "Exact.dat"), std::string_view("2"));
    writeFileAtomic(joinPath(dir, "exact.DAT"), std::string_view("3"));
    EXPECT_EQ(findFileCaseInsensitive(dir, "readme.TXT"), joinPath(dir, "README.txt"));
    EXPECT_EQ(findFileCaseInsensitive(dir, "exact.DAT"), joinPath(dir, "exact.DAT"));
    EXPECT_EQ(findFileCaseInsensitive(dir, "nothing"), std::nullopt);
    for (const char* bad : {"", ".", "..", "../README.txt", "sub/README.txt"})
        EXPECT_EQ(findFileCaseInsensitive(dir, bad), std::nullopt) << bad;
}

TEST(platformFiles, TempFilesArePrivateAndStayInTheirFolder) {
    std::string dir = platform_test::freshDir("files");
    std::string a = makeTempFile(dir, "snap");
    std::string b = makeTempFile(dir, "../escape");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(fs::path(b).parent_path(), fs::path(dir));
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_TRUE(makeTempFile(joinPath(dir, "missing"), "x").empty());
}

// What killed writes left in a folder goes at the next write of any file
// there (or a call at the start): only the writers' own form of a name, of
// this user, past the age of a write under way. Every name a user could give
// stays, whatever its mode or age, the forms earlier versions made among
// them (a user's "x.bkp.tmp2026a1" cannot be told from one).
TEST(platformFiles, OnlyTheWritersOwnTemporariesGoAndEveryUsersNameStays) {
    const std::string dir = platform_test::freshDir("files");
    const std::string target = joinPath(dir, "Params.bkp");
    struct Case {
        const char* name;
        enum Kind { File, Folder, Link } kind;
        mode_t mode;
        bool old;
        bool removed;
        bool neighbours = false;  // owned by another user (root only)
    };
    const Case cases[] = {
        {".Params.bkp.vp-tmp-Ab3xZ9", Case::File, 0600, true, true},    // a killed save of this file
        {".Params.bkp.vp-tmp-Q1w2E3", Case::File, 0644, true, true},    // after its fchmod
        {".new10.bkp.vp-tmp-2J6fmo", Case::File, 0600, true, true},     // a killed Save As to a new name
        {".Params.bkp.vp-tmp-Young1", Case::File, 0600, false, false},  // a write under way
        {".Params.bkp.vp-tmp-Folder", Case::Folder, 0700, true, false},
        {".Params.bkp.vp-tmp-Linked", Case::Link, 0600, true, false},
        {".Params.bkp.vp-tmp-Other1", Case::File, 0600, true, false, true},
        {".Params.bkp.vp-tmp-12345", Case::File, 0600, true, false},    // not the form
        {".Params.bkp.vp-tmp-1234567", Case::File, 0600, true, false},
        {".Params.bkp.vp-tmp-12_456", Case::File, 0600, true, false},
        {"Params.bkp.vp-tmp-Ab3xZ9", Case::File, 0600, true, false},    // no leading dot: a user's
        // The user's own files beside the saved one.
        {"Params.bkp.Backup", Case::File, 0600, true, false},
        {"Params.bkp.Copy01", Case::File, 0600, true, false},
        {"Params.bkp.2026v1", Case::File, 0600, true, false},
        {"Params.bkp.Dec28b", Case::File, 0600, true, false},
        {"Params.bkp.backup", Case::File, 0644, true, false},
        {"Params.bkp.EDITED", Case::File, 0600, true, false},
        {"Params.bkp.tmpAb3xZ9", Case::File, 0600, true, false},
        {"Params.bkp.partK9m8N7", Case::File, 0600, true, false},
        {"Params.bkp.aB3dE9", Case::File, 0600, true, false},
        {"Params.bkp.tmp", Case::File, 0600, true, false},
        {"new10.bkp.tmp2J6fmo", Case::File, 0600, true, false},
        {".Params.bkp.swp", Case::File, 0600, true, false},
        {"Other.bkp", Case::File, 0600, true, false},
    };
    const auto plant = [&] {
        ASSERT_TRUE(writeFileAtomic(joinPath(dir, "linked-to"), std::string_view("kept")));
        for (const Case& c : cases) {
            const std::string path = joinPath(dir, c.name);
            std::error_code ec;
            fs::remove_all(path, ec);
            if (c.kind == Case::Folder) {
                fs::create_directory(path);
            } else if (c.kind == Case::Link) {
                fs::create_symlink("linked-to", path);
                continue;
            } else {
                // Written directly: a write through writeFileAtomic would clean
                // the folder of the ones planted before.
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, c.mode);
                ASSERT_GE(fd, 0) << c.name;
                const std::string bytes = std::string("bytes of ") + c.name;
                ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
                ASSERT_EQ(::fchmod(fd, c.mode), 0);
                ::close(fd);
                if (c.neighbours && ::geteuid() == 0) ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
            }
            const time_t when = ::time(nullptr) - (c.old ? 24 * 3600 : 0);
            const timespec times[2] = {{when, 0}, {when, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << c.name;
        }
    };
    for (const char* how : {"called", "next write"}) {
        SCOPED_TRACE(how);
        plant();
        if (std::string(how) == "called")
            EXPECT_EQ(removeStaleTemporaries(target), ::geteuid() == 0 ? 3 : 4);
        else
            ASSERT_TRUE(writeFileAtomic(target, std::string_view("parameters"), 0600));
        for (const Case& c : cases) {
            const bool gone = c.removed || (c.neighbours && ::geteuid() != 0);
            EXPECT_EQ(pathTaken(joinPath(dir, c.name)), !gone) << c.name;
            if (!gone && c.kind == Case::File) EXPECT_EQ(text(joinPath(dir, c.name)), std::string("bytes of ") + c.name);
        }
        EXPECT_EQ(text(joinPath(dir, "linked-to")), "kept");
    }
}

// The writers' temporaries have the one form the cleanup knows.
TEST(platformFiles, TemporariesHaveTheOneFormTheCleanupKnows) {
    const std::string dir = platform_test::freshDir("files");
    EXPECT_EQ(temporaryTemplateOf(dir + "/Params.bkp"), dir + "/.Params.bkp.vp-tmp-XXXXXX");
    EXPECT_EQ(temporaryTemplateOf("Params.bkp"), ".Params.bkp.vp-tmp-XXXXXX");
    for (int i = 0; i < 20; ++i) {
        std::string temp;
        const int fd = makeTemporaryBeside(dir + "/Params.bkp", temp);
        ASSERT_GE(fd, 0);
        ::close(fd);
        EXPECT_EQ(fs::path(temp).parent_path(), fs::path(dir));
        EXPECT_TRUE(isTemporaryName(fs::path(temp).filename().string())) << temp;
    }
    for (const char* name : {"Params.bkp", "Params.bkp.Backup", "Params.bkp.tmpAb3xZ9", ".vp-tmp-Ab3xZ9", "..vp-tmp-",
                             ".x.vp-tmp-Ab3xZ"})
        EXPECT_FALSE(isTemporaryName(name)) << name;
}

// A save through a link writes the file the links end at; the mode a
// replacement keeps is the file's own.
TEST(platformFiles, ASaveTargetIsTheEndOfItsLinksAndKeepsItsMode) {
    const std::string dir = platform_test::freshDir("files");
    fs::create_directories(dir + "/real");
    ASSERT_TRUE(writeFileAtomic(dir + "/real/office.adm", std::string_view("data"), 0644));
    fs::create_symlink("real/office.adm", dir + "/relative");
    fs::create_symlink(dir + "/real/office.adm", dir + "/absolute");
    fs::create_symlink("relative", dir + "/chain");
    fs::create_symlink("real/new.adm", dir + "/dangling");
    fs::create_symlink("loop-b", dir + "/loop-a");
    fs::create_symlink("loop-a", dir + "/loop-b");
    struct Case {
        const char* name;
        std::string target;  // empty: refused
        int error;
    };
    const Case cases[] = {
        {"real/office.adm", dir + "/real/office.adm", 0}, {"relative", dir + "/real/office.adm", 0},
        {"absolute", dir + "/real/office.adm", 0},        {"chain", dir + "/real/office.adm", 0},
        {"dangling", dir + "/real/new.adm", 0},           {"none.adm", dir + "/none.adm", 0},
        {"loop-a", "", ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errno = 0;
        const std::string got = saveTargetOf(dir + "/" + c.name);
        EXPECT_EQ(fs::path(got).lexically_normal(), fs::path(c.target).lexically_normal());
        if (c.target.empty()) EXPECT_EQ(errno, c.error);
    }
    EXPECT_EQ(keptModeOf(dir + "/relative", 0600), 0644u);
    ::chmod((dir + "/real/office.adm").c_str(), 0640);
    EXPECT_EQ(keptModeOf(dir + "/real/office.adm", 0600), 0640u);
    EXPECT_EQ(keptModeOf(dir + "/none.adm", 0600), 0600u);
    EXPECT_EQ(keptModeOf(dir + "/real", 0600), 0600u);  // a folder is no file to keep
    std::string temp;
    const int fd = makeTemporaryBeside(dir + "/real/office.adm", temp);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fs::path(temp).parent_path(), fs::path(dir + "/real"));
    EXPECT_EQ(fs::path(temp).filename().string().rfind(".office.adm.vp-tmp-", 0), 0u) << temp;
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::close(fd);
    EXPECT_LT(makeTemporaryBeside(dir + "/missing/office.adm", temp), 0);
}

// A link is followed only where the kernel's protection of links would let
// this user follow it: the user's own link, the folder owner's, or any link
// in a folder that is not both sticky and writable by all. Otherwise the
// save target is refused, naming the link and what it names. Another user's
// link is made by lchown (the tests run as root); the follower that is no
// root is a child with the uid of "nobody".
TEST(platformFiles, ALinkInASharedFolderIsFollowedOnlyAsTheKernelWould) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's link needs root (lchown)";
    constexpr uid_t kNeighbour = 65534, kOther = 1;
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        uid_t follower;  // 0: this process (root)
        bool followed;
    };
    const Case cases[] = {
        {"own link, shared folder", 01777, 0, 0, 0, true},
        {"neighbour's link, shared folder", 01777, 0, kNeighbour, 0, false},
        {"neighbour's link, folder not sticky", 0777, 0, kNeighbour, 0, true},
        {"neighbour's link, sticky folder not open to all", 01775, 0, kNeighbour, 0, true},
        {"link of the folder's owner", 01777, kNeighbour, kNeighbour, 0, true},
        {"nobody follows another's link", 01777, 0, kOther, kNeighbour, false},
        {"nobody follows the folder owner's link", 01777, 0, 0, kNeighbour, true},
        {"nobody follows its own link", 01777, 0, kNeighbour, kNeighbour, true},
    };
    // The cases of another user look the link up themselves: the folders run
    // from /tmp, open to all, not from the build tree, whose clone may sit in
    // a folder only its owner can enter.
    char made[] = "/tmp/vp-links.XXXXXX";
    ASSERT_NE(::mkdtemp(made), nullptr);
    const std::string base = made;
    struct Cleanup {
        std::string dir;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup{base};
    ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shared = base + "/shared" + std::to_string(&c - cases);
        fs::create_directory(shared);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, 0), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        const std::string victim = base + "/victim.adm", link = shared + "/unit2.adm";
        ASSERT_TRUE(writeFileAtomic(victim, std::string_view("the administrator's"), 0666));
        fs::create_symlink(victim, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, 0), 0);
        struct Seen {
            char target[512];
            char refusedLink[512];
            char refusedTarget[512];
            int error;
        };
        const auto look = [&](Seen& seen) {
            RefusedLink refused;
            errno = 0;
            const std::string got = saveTargetOf(link, &refused);
            seen.error = errno;
            std::snprintf(seen.target, sizeof seen.target, "%s", got.c_str());
            std::snprintf(seen.refusedLink, sizeof seen.refusedLink, "%s", refused.link.c_str());
            std::snprintf(seen.refusedTarget, sizeof seen.refusedTarget, "%s", refused.target.c_str());
        };
        Seen seen{};
        if (c.follower == 0) {
            look(seen);
        } else {
            // A child of another uid: what it saw comes back through a pipe.
            int pipeFds[2];
            ASSERT_EQ(::pipe(pipeFds), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(pipeFds[0]);
                Seen inChild{};
                if (::setgid(c.follower) != 0 || ::setuid(c.follower) != 0) ::_exit(2);
                look(inChild);
                const ssize_t n = ::write(pipeFds[1], &inChild, sizeof inChild);
                ::_exit(n == static_cast<ssize_t>(sizeof inChild) ? 0 : 3);
            }
            ::close(pipeFds[1]);
            ASSERT_EQ(::read(pipeFds[0], &seen, sizeof seen), static_cast<ssize_t>(sizeof seen));
            ::close(pipeFds[0]);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        if (c.followed) {
            EXPECT_EQ(std::string(seen.target), victim);
            EXPECT_EQ(std::string(seen.refusedLink), "");
        } else {
            EXPECT_EQ(std::string(seen.target), "");
            EXPECT_EQ(seen.error, kLinkNotFollowed);
            EXPECT_EQ(std::string(seen.refusedLink), link);
            EXPECT_EQ(std::string(seen.refusedTarget), victim);
        }
    }
    // The chain's second link is the neighbour's: refused there, named.
    const std::string own = base + "/own.adm", chained = base + "/shared1/unit2.adm";
    fs::create_symlink(chained, own);
    RefusedLink refused;
    EXPECT_EQ(saveTargetOf(own, &refused), "");
    EXPECT_EQ(refused.link, chained);
    EXPECT_EQ(refused.target, base + "/victim.adm");
}

// A replacement keeps the owner, group and mode of the file it replaces
// where the process may (root: both); a new file is the process's, and so
// is the replacement of another user's file in a sticky folder open to all,
// with a new file's mode: a neighbour may have made it to read what is
// written.
TEST(platformFiles, AReplacementKeepsTheOwnerOfTheFileItReplaces) {
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another owner needs root (chown)";
    const std::string dir = platform_test::freshDir("files");
    fs::create_directory(dir + "/shared");
    ASSERT_EQ(::chmod((dir + "/shared").c_str(), 01777), 0);
    struct Case {
        std::string path;
        uid_t owner;  // -1: none there
        uid_t kept;
        mode_t mode;
    };
    const Case cases[] = {
        {dir + "/theirs.adm", 65534, 65534, 0664},
        {dir + "/new.adm", uid_t(-1), 0, 0600},
        {dir + "/shared/theirs.adm", 65534, 0, 0600},
        {dir + "/shared/mine.adm", 0, 0, 0664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.owner != uid_t(-1)) {
            ASSERT_TRUE(writeFileAtomic(c.path, std::string_view("theirs"), 0664));
            ASSERT_EQ(::chown(c.path.c_str(), c.owner, c.owner), 0);
        }
        std::string temp;
        const int fd = makeTemporaryBeside(c.path, temp);
        ASSERT_GE(fd, 0);
        keepOwnerOf(fd, c.path);
        ::close(fd);
        struct stat st {};
        ASSERT_EQ(::stat(temp.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.kept);
        EXPECT_EQ(st.st_gid, c.kept);
        EXPECT_EQ(keptModeOf(c.path, 0600), c.mode);
        ::unlink(temp.c_str());
    }
}

TEST(platformPaths, FoldersFollowTheEnvironmentAndAreCreatedPrivate) {
    std::string dir = platform_test::freshDir("paths");
    platform_test::ScopedEnv home("HOME", joinPath(dir, "home"));
    struct Case {
        const char* var;
        std::string (*fn)();
    };
    for (const Case& c : {Case{"XDG_DATA_HOME", userDataDir}, Case{"XDG_CONFIG_HOME", userConfigDir},
                          Case{"XDG_CACHE_HOME", cacheDir}, Case{"XDG_RUNTIME_DIR", runtimeDir}}) {
        SCOPED_TRACE(c.var);
        std::string base = joinPath(dir, c.var);
        {
            platform_test::ScopedEnv env(c.var, base);
            std::string got = c.fn();
            EXPECT_EQ(got, base + "/vpadmin");
            struct stat st {};
            ASSERT_EQ(::stat(got.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
        {
            // A relative value is not trusted.
            platform_test::ScopedEnv env(c.var, "relative/dir");
            std::string got = c.fn();
            EXPECT_EQ(got[0], '/');
            EXPECT_EQ(got.find("relative"), std::string::npos);
        }
    }
    // A runtime folder that others may write in or that is not ours, or its
    // own folder a link, is passed over as the /tmp one would be.
    struct Unsafe {
        const char* name;
        std::function<void(const std::string& base)> make;
        bool asRootOnly;
    };
    const Unsafe unsafe[] = {
        {"writable by all", [](const std::string& base) { ::chmod(base.c_str(), 0777); }, false},
        {"another owner", [](const std::string& base) { EXPECT_EQ(::chown(base.c_str(), 4321, 4321), 0); }, true},
        {"own folder a link",
         [](const std::string& base) {
             fs::create_directories(base + "-elsewhere");
             fs::create_symlink(base + "-elsewhere", base + "/vpadmin");
         },
         false},
        {"own folder another's",
         [](const std::string& base) {
             fs::create_directories(base + "/vpadmin");
             EXPECT_EQ(::chown((base + "/vpadmin").c_str(), 4321, 4321), 0);
         },
         true},
    };
    for (const Unsafe& u : unsafe) {
        SCOPED_TRACE(u.name);
        if (u.asRootOnly && ::geteuid() != 0) continue;  // only root gives a file away
        const std::string base = joinPath(dir, std::string("runtime-") + u.name);
        fs::create_directories(base);
        ::chmod(base.c_str(), 0700);
        u.make(base);
        platform_test::ScopedEnv env("XDG_RUNTIME_DIR", base);
        const std::string got = runtimeDir();
        EXPECT_NE(got.rfind(base, 0), 0u) << got;
        struct stat st {};
        ASSERT_EQ(::lstat(got.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::getuid());
        EXPECT_EQ(st.st_mode & 0077, 0u);
    }
    platform_test::ScopedEnv noRuntime("XDG_RUNTIME_DIR", "");
    ::unsetenv("XDG_RUNTIME_DIR");
    std::string rt = runtimeDir();
    struct stat st {};
    ASSERT_EQ(::stat(rt.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mode & 0077, 0u);
    EXPECT_TRUE(isPerUserDataLayout());
}

TEST(platformPaths, JoinsPathsAndFindsTheExecutable) {
    struct Case {
        const char* a;
        const char* b;
        const char* joined;
    };
    for (const Case& c : {Case{"/x", "y", "/x/y"}, Case{"/x/", "y", "/x/y"}, Case{"", "y", "y"}, Case{"/x", "", "/x"},
                          Case{"/x", "/abs", "/abs"}})
        EXPECT_EQ(joinPath(c.a, c.b), c.joined) << c.a << " + " << c.b;
    std::string exe = fs::canonical("/proc/self/exe").parent_path();
    EXPECT_EQ(executableDir(), exe);
}

// The path a program was started as keeps the folder of the link it was
// started through (as a model console's QMORV200/radurad is), resolves the
// links of that folder, and counts as the real file for anything that does
// not lead to this program.
TEST(platformPaths, TheStartedPathKeepsTheFolderOfTheLinkStartedThrough) {
    const std::string exe = fs::canonical("/proc/self/exe").string();
    const std::string root = fs::canonical(platform_test::freshDir("invoked")).string();
    fs::create_directories(root + "/QMORV200");
    fs::create_symlink(exe, root + "/QMORV200/prog");
    fs::create_directory_symlink(root + "/QMORV200", root + "/alias");
    // Another program beside it.
    writeFileAtomic(root + "/other", std::string_view("#!/bin/sh\n"), 0755);
    const fs::path before = fs::current_path();
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    fs::current_path(root);
    ::setenv("PATH", ("/nonexistent:" + root + "/QMORV200:" + path).c_str(), 1);
    const std::string link = root + "/QMORV200/prog";
    const struct {
        std::string argv0;
        std::string started;
    } cases[] = {
        {link, link},
        {"QMORV200/prog", link},       // against the working folder
        {"./QMORV200/../QMORV200/prog", link},
        {root + "/alias/prog", link},  // the folder's link resolved, not the file's
        {"prog", link},                // a bare name found in PATH
        {root + "/other", exe},
        {root + "/QMORV200", exe},
        {"/nonexistent/prog", exe},
        {"no-such-program", exe},
        {"", exe},
    };
    for (const auto& c : cases) {
        setInvocationPath(c.argv0.c_str());
        EXPECT_EQ(invokedProgramPath(), c.started) << c.argv0;
        EXPECT_EQ(invokedProgramDir(), fs::path(c.started).parent_path().string()) << c.argv0;
    }
    setInvocationPath(nullptr);
    EXPECT_EQ(invokedProgramPath(), exe);
    EXPECT_EQ(executableDir(), fs::path(exe).parent_path().string());
    fs::current_path(before);
    ::setenv("PATH", path.c_str(), 1);
}

// A wiped secret leaves zeros in its whole buffer, also where a longer value
// stood before, and the string empty.
TEST(WipeSecret, ZeroesTheWholeBufferOfAStringAndOfBytes) {
    std::string secret(40, 'x');
    secret = "short pw";  // the buffer keeps the longer value's tail
    const char* buffer = secret.data();
    const size_t room = secret.capacity();
    platform::WipeSecret(secret);
    EXPECT_TRUE(secret.empty());
    ASSERT_EQ(secret.data(), buffer) << "wiped where it lay, not moved";
    for (size_t i = 0; i < room; ++i) ASSERT_EQ(buffer[i], '\0') << i;

    std::vector<uint8_t> bytes(16, 0xAB);
    bytes.resize(4);
    const uint8_t* data = bytes.data();
    platform::WipeSecret(bytes);
    EXPECT_TRUE(bytes.empty());
    for (size_t i = 0; i < 16; ++i) ASSERT_EQ(data[i], 0) << i;

    char block[8] = {'1', '2', '3', '4', '5', '6', '7', '8'};
    platform::WipeSecret(block, sizeof block);
    for (char c : block) EXPECT_EQ(c, '\0');
}
