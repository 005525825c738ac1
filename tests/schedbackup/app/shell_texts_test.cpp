// The shell's fixed rules: result messages, exit notice, the icon's menu and
// tips, the autostart value and the single-instance block.
#include "schedbackup/app/shell_texts.h"
#include "schedbackup/app/single_instance.h"

#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "tests/support/private_home.h"
#include "tests/support/read_file.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using namespace tressavel;

std::string readText(const std::string& path) {
    return testsupport::ReadFileText(path);
}

TEST(ResultMessages, EachCodeShowsItsTextAndFailuresFallSilentAfterExit) {
    // The rows pair a result code with the text key expected before an exit. After an exit was
    // asked for, codes -1 and -2 lose their message, while 2, 1 and -3 keep theirs.
    struct Case {
        int code;
        const char* key;  // nullptr: no message
        bool silentAfterExit;
    };
    const Case cases[] = {
        {2, "ID_QuenbrookDlg_MessageBox3", false},
        {1, "ID_QuenbrookDlg_MessageBox4", false},
        {-2, "ID_QuenbrookDlg_MessageBox2", true},
        {-1, "ID_QuenbrookDlg_MessageBox1", true},
        {-3, "ID_QuenbrookDlg_MessageBox5", false},
        {0, nullptr, true},
        {3, nullptr, true},
        {-31, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const auto key = ResultMessageKey(c.code, false);
        if (!c.key) {
            EXPECT_FALSE(key.has_value());
        } else {
            // A fatal check, because the next line dereferences the optional and must not run on
            // an empty one.
            ASSERT_TRUE(key.has_value());
            EXPECT_EQ(*key, c.key);
        }
        // The same code is asked again with the exit flag set. For -2 the row has a key but is
        // silent, so no value is expected; for 2 it has a key and is not silent, so the value must
        // still be there. Rows without a key expect nothing in both states, whatever their last
        // column says.
        const auto afterExit = ResultMessageKey(c.code, true);
        EXPECT_EQ(afterExit.has_value(), c.key && !c.silentAfterExit);
    }
}

TEST(ExitNotice, NamesTheModelAndRefusesATranslationThatDoesNotFit) {
    struct Case {
        const char* format;
        int model;
        const char* expected;
    };
    // A format may take the one string argument or none at all. "%d" asks for another type and "%s
    // and %s" for a second argument, so both give the "not found" text with the message's key
    // instead of being formatted.
    const Case cases[] = {
        {"Backup of the %s stopped.", 1, "Backup of the ORV50 stopped."},
        {"Backup of the %s stopped.", 2, "Backup of the ORV200 stopped."},
        // A run whose profile was missing, or none at all: the 200 model.
        {"%s", 31, "ORV200"},
        {"%s", 0, "ORV200"},
        {"No placeholder", 1, "No placeholder"},
        {"%d units", 1, "*** ID_QuenbrookDlg_Exit_MessageBox1 not found ***"},
        {"%s and %s", 1, "*** ID_QuenbrookDlg_Exit_MessageBox1 not found ***"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExitNoticeText(c.format, c.model), c.expected) << c.format;
}

// The menu keeps its three entries in both states: the cancel entry is disabled while no backup
// runs, not left out, so the positions of the entries do not move.
TEST(TrayMenu, CancelIsOfferedOnlyWhileABackupRunsAndADoubleClickSendsIt) {
    for (const bool running : {false, true}) {
        const auto items = TrayMenuItems(running, false);
        // Fatal on a wrong size, since the entries are then read by index.
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0].command, kCmdCancelBackup);
        EXPECT_STREQ(items[0].text, "Cancel the current activated backup");
        EXPECT_EQ(items[0].enabled, running);
        EXPECT_EQ(items[1].command, 0);  // separator
        EXPECT_EQ(items[2].command, kCmdExit);
        EXPECT_STREQ(items[2].text, "Exit");
        EXPECT_TRUE(items[2].enabled);
    }
    // With the second argument set the exit entry stays in its place but cannot be chosen.
    EXPECT_FALSE(TrayMenuItems(false, true)[2].enabled);
    // The default command is asked for without any state, so it is the cancel command even while
    // the menu shows that entry disabled.
    EXPECT_EQ(TrayDefaultCommand(), kCmdCancelBackup);
}

TEST(TrayTips, TheRunningTipQuotesTheNameAndTipsAreCut) {
    EXPECT_EQ(RunningTip("Nightly", "is running"), "\"Nightly\" is running");
    // Uncut, the tip would have 267 characters: 254 for the name, two quotes, a space and the ten
    // of "is running". It is cut to 199 from the end, so the opening quote survives while the
    // closing one and the rest of the text are lost.
    const std::string longName(254, 'n');
    const std::string tip = RunningTip(longName, "is running");
    EXPECT_EQ(tip.size(), 199u);
    EXPECT_EQ(tip.substr(0, 2), "\"n");
    // The icon's own limit is shorter, so a tip that RunningTip has already cut to 199 is cut once
    // more to 127; a text under the limit passes unchanged.
    EXPECT_EQ(IconTip(tip).size(), 127u);
    EXPECT_EQ(IconTip("Tressavel"), "Tressavel");
}

// The tests expect to begin with no Run key, no autostart entry and no instance lock, so the
// private home is set up anew before each of them.
class ShellFilesTest : public ::testing::Test {
protected:
    void SetUp() override { test_support::UsePrivateHome(); }

    static std::string runValue() {
        platform::RegKey key;
        if (platform::RegKey::open(platform::RegRoot::CurrentUser, kRunKey, key) != platform::RegResult::Ok)
            return "<no key>";
        return key.getStringOr(kRunValue, "<none>");
    }
};

TEST_F(ShellFilesTest, TheRunValueNamesTheProgramInTheFolderOfEachStartAndExitRemovesIt) {
    // Relies on SetUp having run: a std::string may not be built from the null that getenv returns
    // for an unset variable.
    const std::string entry = std::string(std::getenv("XDG_CONFIG_HOME")) + "/autostart/tressavel.desktop";
    EXPECT_EQ(AutostartEntryPath(), entry);
    EXPECT_EQ(runValue(), "<no key>");
    DeleteRunValue();  // nothing there: nothing happens
    WriteRunValue("/opt/vp/bin");
    // WriteRunValue is given a folder and appends the program's name itself, so the value is the
    // folder plus "/tressavel".
    EXPECT_EQ(runValue(), "/opt/vp/bin/tressavel");
    EXPECT_EQ(readText(entry), *AutostartEntry("/opt/vp/bin/tressavel"));
    // Started from another folder: rewritten, whatever the file is called.
    WriteRunValue("/home/u/other");
    EXPECT_EQ(runValue(), "/home/u/other/tressavel");
    // The option stands outside the quotes, so the desktop passes it as a second argument and not
    // as part of the program's path.
    EXPECT_NE(readText(entry).find("Exec=\"/home/u/other/tressavel\" --logon\n"), std::string::npos);
    DeleteRunValue();
    EXPECT_EQ(runValue(), "<none>");
    EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST(AutostartEntry, TheProgramIsOneQuotedArgumentOfItsExecLine) {
    struct Case {
        const char* path;
        const char* exec;     // nullptr: no entry
        // This value is neither quoted nor searched for field codes, so only the string escape
        // applies. A backslash in the path becomes two here but four in the Exec line, and "100%"
        // keeps its single percent sign.
        const char* tryExec;  // the plain string value
    };
    const Case cases[] = {
        {"/opt/vp/bin/tressavel", R"("/opt/vp/bin/tressavel")", "/opt/vp/bin/tressavel"},
        {"/home/a b/bin/tressavel", R"("/home/a b/bin/tressavel")", "/home/a b/bin/tressavel"},
        // Reserved inside quotes: a backslash each, then the value's own
        // escape doubles every backslash.
        {"/x/\"$`/tressavel", R"("/x/\\"\\$\\`/tressavel")", "/x/\"$`/tressavel"},
        {"/x/a\\b/tressavel", R"("/x/a\\\\b/tressavel")", R"(/x/a\\b/tressavel)"},
        // A field code would be expanded by the desktop.
        {"/x/100%/tressavel", R"("/x/100%%/tressavel")", "/x/100%/tressavel"},
        {"/x/line\nbreak/tressavel", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<std::string> exec = DesktopExecArgument(c.path);
        if (!c.exec) {
            EXPECT_FALSE(exec.has_value());
            // A path that cannot be written as an argument yields no entry at all, rather than an
            // entry with a broken Exec line.
            EXPECT_FALSE(AutostartEntry(c.path).has_value());
            continue;
        }
        ASSERT_TRUE(exec.has_value());
        EXPECT_EQ(*exec, c.exec);
        const std::string entry = *AutostartEntry(c.path);
        // rfind with position 0 tries the start of the text only, so this checks a prefix. The
        // group header has to come before any key.
        EXPECT_EQ(entry.rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
        // Started at logon, and only while the program is there.
        EXPECT_NE(entry.find("\nExec=" + *exec + " --logon\n"), std::string::npos) << entry;
        // The newline in front ties the key to the start of a line. In the check above it also
        // keeps "Exec=" from being found inside "TryExec=".
        EXPECT_NE(entry.find(std::string("\nTryExec=") + c.tryExec + "\n"), std::string::npos) << entry;
    }
}

TEST_F(ShellFilesTest, ASecondInstanceIsRefusedAndLeavesItsCommandLineInTheBlock) {
    SingleInstanceBlock first;
    ASSERT_TRUE(first.Acquire("tressavel"));
    EXPECT_TRUE(first.IsFirst());
    EXPECT_EQ(first.FirstProcessId(), static_cast<uint32_t>(::getpid()));
    // The first instance does not store its own command line; the field stays empty until a later
    // start writes to it.
    EXPECT_EQ(first.LastCommandLine(), "");

    // The lock is per process and thread: a second start is another thread here.
    const std::string longLine = "tressavel " + std::string(3000, 'x');
    // Preset to the value that would fail the check, so a start that never reports back is
    // noticed.
    bool secondFirst = true;
    std::thread([&] {
        SingleInstanceBlock second;
        secondFirst = second.Acquire("tressavel /again");
        EXPECT_FALSE(second.IsFirst());
        // The second block is still alive here, and the third start overwrites the line it left:
        // the block keeps the latest command line, not a list of them.
        SingleInstanceBlock third;
        third.Acquire(longLine);
    }).join();
    EXPECT_FALSE(secondFirst);
    EXPECT_EQ(first.FirstProcessId(), static_cast<uint32_t>(::getpid()));
    const std::string stored = first.LastCommandLine();
    // The line has 3010 characters and is cut to one less than the field's size, which leaves room
    // for the terminating null. The beginning is kept.
    EXPECT_EQ(stored.size(), SingleInstanceBlock::kCommandLineSize - 1);
    EXPECT_EQ(stored, longLine.substr(0, SingleInstanceBlock::kCommandLineSize - 1));
}

TEST_F(ShellFilesTest, TheLockIsFreeAgainOnceTheFirstInstanceHasEnded) {
    {
        // The inner scope ends the first instance: its destructor must give up the lock before the
        // second start below is tried.
        SingleInstanceBlock first;
        ASSERT_TRUE(first.Acquire("a"));
    }
    bool again = false;
    std::thread([&] {
        SingleInstanceBlock next;
        again = next.Acquire("b");
    }).join();
    EXPECT_TRUE(again);
}

// Builds the lock file's path from the same name that the instance block uses. The tests put a
// folder at this path to make the file unusable, so it has to match the path that Acquire opens;
// otherwise the folder would be in nobody's way.
std::string instanceLockPath() {
    return platform::joinPath(platform::runtimeDir(), platform::NamedMutex::sanitizeName(kInstanceName) + ".lock");
}

// A copy that runs on the socket name alone (its lock file a folder) is found
// by a later start that gets the lock file, the folder having gone meanwhile.
TEST_F(ShellFilesTest, ACopyKeptToOneByItsSocketNameIsFoundByAStartThatGetsTheLockFile) {
    const std::string lock = instanceLockPath();
    // A folder cannot be opened as a lock file, which leaves the socket name as the only thing
    // that can keep copies apart.
    std::filesystem::create_directory(lock);
    SingleInstanceBlock first;
    ASSERT_TRUE(first.Acquire("tressavel"));
    EXPECT_FALSE(first.Refused());
    // The problem with the file is reported even though the start succeeded, and the text begins
    // with the file's path.
    EXPECT_EQ(first.LockProblem().rfind(lock + ": ", 0), 0u) << first.LockProblem();
    std::filesystem::remove(lock);
    bool secondFirst = true, secondRefused = true;
    std::thread([&] {
        SingleInstanceBlock second;
        secondFirst = second.Acquire("tressavel /again");
        secondRefused = second.Refused();
    }).join();
    // Being second and being refused are different outcomes: this start found a running copy and
    // handed over its command line, although it could lock the file that the first copy never got.
    EXPECT_FALSE(secondFirst);
    EXPECT_FALSE(secondRefused);
    EXPECT_TRUE(std::filesystem::is_regular_file(lock));
    EXPECT_EQ(first.LastCommandLine(), "tressavel /again");
}

// The socket name held by a process of another user: with the lock file
// usable the file keeps copies apart and the program runs; with the file
// unusable too nothing would keep a second copy out, and the start is
// refused, naming both. Only root can start a process of another user.
TEST_F(ShellFilesTest, ANameHeldByAnotherUserRefusesTheStartOnlyWhereTheLockFileIsUnusable) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hold the name as another user";
    const std::string name = SingleInstanceBlock().AbstractName();
    // Two pipes order the processes: the child writes to the first once it holds the name, and the
    // parent writes to the second when the child may leave.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char byte = 0;
        // The group is changed first, because a process that has given up root may no longer
        // change it. The child leaves through _exit with a different code for each step that
        // fails, so the test framework's cleanup does not run twice.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path + 1, name.data(), name.size());
        // In the abstract namespace the name begins after a null byte and its length comes from
        // the address length, not from a terminator. Passing the whole structure's size would make
        // the trailing zeros part of the name.
        const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 8) != 0) ::_exit(3);
        if (::write(ready[1], &byte, 1) != 1) ::_exit(4);
        // Blocks until the parent has finished both rounds; leaving earlier would close the socket
        // and free the name.
        if (::read(done[0], &byte, 1) < 0) ::_exit(5);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other user's process did not hold the name";
    const std::string lock = instanceLockPath();
    for (const bool fileUsable : {true, false}) {
        SCOPED_TRACE(fileUsable ? "lock file usable" : "lock file a folder");
        // The first round leaves a lock file behind, which has to go before a folder can be made
        // in its place.
        std::filesystem::remove_all(lock);
        if (!fileUsable) std::filesystem::create_directory(lock);
        bool first = false, refused = false;
        std::string problem;
        // The block lives and dies inside the thread, so the lock of one round is released before
        // the next begins.
        std::thread([&] {
            SingleInstanceBlock block;
            first = block.Acquire("tressavel");
            refused = block.Refused();
            problem = block.LockProblem();
        }).join();
        EXPECT_EQ(first, fileUsable);
        EXPECT_EQ(refused, !fileUsable);
        if (!fileUsable) {
            EXPECT_EQ(problem.rfind(lock + ": ", 0), 0u) << problem;
            // With both means unusable the text names both: the file's path comes first, and the
            // socket name follows with "@" standing for its leading null byte.
            EXPECT_NE(problem.find("@" + name + " is held by another user's process"), std::string::npos) << problem;
        }
    }
    ASSERT_EQ(::write(done[1], &byte, 1), 1);
    int status = 0;
    // Reaps the child, whose exit code tells whether it held the name to the end.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

}  // namespace
