// The unitsim program as people start it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/tools/unitsim/fixture.h"

// Runs the built program as a child process and checks it from outside: exit codes, printed lines,
// written files and answers over TCP. Program starts the child with its standard output on a pipe.
// The tests that need a serving unit pass --port 0, wait for the line that says it is listening,
// and those that connect take the port from that line. They finish with SIGTERM and expect exit
// code 0, while --help and bad arguments make the program end by itself.
extern char** environ;

namespace unitsim_test {
namespace {

// The build passes the program's path; UNITSIM_PROGRAM can point elsewhere.
const char* programPath() {
    const char* p = std::getenv("UNITSIM_PROGRAM");
    return p ? p : UNITSIM_PROGRAM_PATH;
}

// Owns one child process and the read end of its output pipe. Use one object per child, since
// spawn() overwrites both fields. When a failed assertion leaves a test early, the destructor
// still ends the child.
struct Program {
    pid_t pid = -1;
    int out = -1;

    bool spawn(std::vector<std::string> args) {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        std::vector<char*> argv;
        // The program's path becomes argv[0]. It has to go in before the loop below takes
        // pointers, because an insert moves the strings.
        args.insert(args.begin(), programPath());
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int r = posix_spawn(&pid, programPath(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
        // The parent's copy of the write end is closed by now; while it stayed open, reads here
        // would never reach end of file, which the --help test reads up to.
        out = fds[0];
        // posix_spawn returns the error number itself, with 0 for success, and does not report
        // through errno.
        return r == 0;
    }

    // Returns the text up to the next newline, without it. End of file and the timeout also end
    // the line, so an empty result can mean a blank line, a finished child or no output in time.
    std::string readLine(std::chrono::milliseconds timeout) {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        char ch;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, 100) != 1) continue;
            // Reading one byte at a time leaves everything after the newline in the pipe for the
            // next call.
            if (::read(out, &ch, 1) != 1 || ch == '\n') break;
            line += ch;
        }
        return line;
    }

    int wait() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The pid is reaped and may be reused by the system, so it is forgotten here to keep the
        // destructor from killing a stranger.
        pid = -1;
        // An exit code is 0 to 255, so -1 stands apart as death by a signal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    ~Program() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            // Collects the killed child, which would otherwise stay behind as a zombie.
            wait();
        }
        if (out >= 0) ::close(out);
    }
};

TEST(unitsimProgram, ServesUntilTerminated) {
    Program p;
    ASSERT_TRUE(p.spawn({"--port", "0", "--layout", "11", "--login", "abcdefgh"}));
    std::string line = p.readLine(60s);
    const std::string prefix = "unitsim listening on 127.0.0.1:";
    // With start position 0, rfind can match only at the front, which makes this a "starts with"
    // check.
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    ASSERT_NE(line.find(" (layout 11)"), std::string::npos) << line;
    // atoi stops at the first character that is no digit, so "40123 (layout 11)" gives 40123.
    int port = std::atoi(line.c_str() + prefix.size());
    ASSERT_GT(port, 0);

    RawClient c;
    ASSERT_TRUE(c.connect(uint16_t(port)));
    c.sendCommand(0x05, {24});
    ASSERT_EQ(c.receiveCommand()->word(0), 0x80000002u);
    c.sendData(connectRecord("abcdefgh", ""));
    ASSERT_EQ(c.receiveCommand()->word(0), 0x80000000u);
    c.sendCommand(0x03, {0});
    auto r = c.receiveCommand();
    ASSERT_TRUE(r);
    // Word 0 of the answer is the status and word 1 the size of the block on offer. Table 0 has
    // the same 16784 bytes when it is written to a file in the signal test below.
    EXPECT_EQ(r->word(1), 16784u);

    ::kill(p.pid, SIGTERM);
    EXPECT_EQ(p.wait(), 0);
}

// The unit started by hand has a PBX behind it: the quick setup's
// automatic configuration gets a list of extensions (14-byte records).
TEST(unitsimProgram, AnswersTheAutomaticConfigurationWithAPbxsExtensions) {
    Program p;
    ASSERT_TRUE(p.spawn({"--port", "0", "--login", "abcdefgh"}));
    std::string line = p.readLine(60s);
    const std::string prefix = "unitsim listening on 127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    RawClient c;
    ASSERT_TRUE(c.connect(uint16_t(std::atoi(line.c_str() + prefix.size()))));
    c.sendCommand(0x05, {24});
    ASSERT_TRUE(c.receiveCommand());
    c.sendData(connectRecord("abcdefgh", ""));
    ASSERT_EQ(c.receiveCommand()->word(0), 0x80000000u);
    c.sendCommand(0x07, {4});  // quick setup, kind 4: the PBX's extensions
    auto r = c.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->word(0), 0x80000000u);
    const uint32_t size = r->word(1);
    EXPECT_GT(size, 0u);
    EXPECT_EQ(size % 14, 0u);
    ::kill(p.pid, SIGTERM);
    EXPECT_EQ(p.wait(), 0);
}

// With --tables-dir a SIGUSR2 writes every table the unit holds, one file
// each, for a read-back of what reached it; the unit goes on serving.
TEST(unitsimProgram, WritesItsTablesOnSignal) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/unitsim-tables.XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    Program p;
    ASSERT_TRUE(p.spawn({"--port", "0", "--layout", "11", "--tables-dir", dir}));
    // By default SIGUSR2 ends a process, so the signal is sent only after the program has reported
    // that it is listening.
    ASSERT_EQ(p.readLine(60s).rfind("unitsim listening on 127.0.0.1:", 0), 0u);
    // A file of a table the unit does not hold (left by an earlier call) goes.
    const std::string stale = std::string(dir) + "/table-99-FFFFFFFF.bin";
    if (FILE* f = std::fopen(stale.c_str(), "wb")) std::fclose(f);
    ::kill(p.pid, SIGUSR2);
    // Waiting for this message puts the file checks below after the writing.
    const std::string said = p.readLine(30s);
    EXPECT_NE(said.find(" tables written to " + std::string(dir)), std::string::npos) << said;
    // Gives -1 for a missing file, which keeps it distinct from an empty one with size 0.
    auto sizeOf = [&](const std::string& name) -> long {
        struct stat st {};
        return ::stat((std::string(dir) + "/" + name).c_str(), &st) == 0 ? long(st.st_size) : -1;
    };
    EXPECT_EQ(sizeOf("table-0-FFFFFFFF.bin"), 16784);
    const long mailboxes = sizeOf("table-1-FFFFFFFF.bin");
    EXPECT_GT(mailboxes, 0);
    // The file must hold whole 1536-byte records: 3072 bytes would pass, 3000 would not.
    EXPECT_EQ(mailboxes % 1536, 0);
    EXPECT_EQ(sizeOf("table-99-FFFFFFFF.bin"), -1);
    ::kill(p.pid, SIGTERM);
    EXPECT_EQ(p.wait(), 0);
    EXPECT_EQ(std::system((std::string("rm -rf ") + dir).c_str()), 0);
}

// With --print-commands every command and answer is printed: the code, a
// table command's table, key and size; never the login record's data.
TEST(unitsimProgram, PrintsEachCommandAndItsAnswer) {
    Program p;
    ASSERT_TRUE(p.spawn({"--port", "0", "--login", "abcdefgh", "--password", "hidden-pw", "--print-commands"}));
    std::string line = p.readLine(60s);
    const std::string prefix = "unitsim listening on 127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    const int port = std::atoi(line.c_str() + prefix.size());
    RawClient c;
    ASSERT_TRUE(c.connect(uint16_t(port)));
    c.sendCommand(0x05, {24});
    ASSERT_TRUE(c.receiveCommand());
    c.sendData(connectRecord("abcdefgh", "hidden-pw"));
    ASSERT_TRUE(c.receiveCommand());
    c.sendCommand(0x03, {1, 0xFFFFFFFF, 0});
    ASSERT_TRUE(c.receiveCommand());
    std::vector<std::string> lines;
    // The loop normally ends at the answer to command 0x3. The limit of 8 lines and the stop on an
    // empty line keep it from running on when that answer is never printed.
    for (int i = 0; i < 8; ++i) {
        std::string l = p.readLine(30s);
        if (l.empty()) break;
        lines.push_back(l);
        if (l.find("to 0x3") != std::string::npos) break;
    }
    std::string printed;
    for (const std::string& l : lines) printed += l + "\n";
    ASSERT_GE(lines.size(), 4u) << printed;
    // The argument is printed in hex: 24, the size of the connect record, appears as 0x18.
    EXPECT_EQ(lines[0], "unitsim: command 0x5 0x18");
    EXPECT_EQ(lines[1].rfind("unitsim: answer 0x80000002", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(" to 0x5"), std::string::npos) << lines[1];
    // Counted from the end, because the number of lines printed for the login before it is not
    // fixed here.
    EXPECT_EQ(lines[lines.size() - 2], "unitsim: command 0x3 table 1, key 0xFFFFFFFF, size 0");
    EXPECT_EQ(lines.back().rfind("unitsim: answer 0x", 0), 0u) << lines.back();
    for (const std::string& l : lines) {
        EXPECT_EQ(l.find("abcdefgh"), std::string::npos) << l;
        // Searching for just the first part of the password also catches a line that prints it cut
        // short.
        EXPECT_EQ(l.find("hidden"), std::string::npos) << l;
    }
    ::kill(p.pid, SIGTERM);
    EXPECT_EQ(p.wait(), 0);
}

// Started by hand the unit answers the command console's everyday commands
// (the versions, a status) and refuses others.
TEST(unitsimProgram, AnswersTheConsolesVersionAndStatusCommands) {
    Program p;
    ASSERT_TRUE(p.spawn({"--port", "0", "--login", "abcdefgh"}));
    std::string line = p.readLine(60s);
    const std::string prefix = "unitsim listening on 127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    const int port = std::atoi(line.c_str() + prefix.size());
    RawClient c;
    ASSERT_TRUE(c.connect(uint16_t(port)));
    c.sendCommand(0x05, {24});
    ASSERT_TRUE(c.receiveCommand());
    c.sendData(connectRecord("abcdefgh", ""));
    ASSERT_TRUE(c.receiveCommand());
    // Sends code 0x1C as four little-endian bytes with the text right behind it. The text has no
    // terminator, as the packet length marks its end. command() cannot build this, since it
    // appends whole 32-bit words only.
    const auto console = [&c](const std::string& text) {
        Bytes payload{0x1C, 0, 0, 0};
        payload.insert(payload.end(), text.begin(), text.end());
        c.send(packet(0, payload));
        return c.receiveCommand();
    };
    // Each text is paired with words its answer must contain; upper case and the short "stat" must
    // give the same result as the full commands.
    for (const auto& [text, says] : std::vector<std::pair<std::string, std::string>>{
             {"ver", "Main 2.00"}, {"VER", "Main 2.00"}, {"status", "Ports 24"}, {"stat", "Ports 24"}}) {
        SCOPED_TRACE(text);
        auto ok = console(text);
        ASSERT_TRUE(ok);
        ASSERT_EQ(ok->word(0), 0x80000000u);
        const uint32_t size = ok->word(1);
        ASSERT_GT(size, 0u);
        c.sendCommand(0x02);
        // Only one data packet is read, so the expected words must be in the first one.
        auto data = c.receive();
        ASSERT_TRUE(data);
        EXPECT_EQ(data->type, 1);
        const std::string answer(data->payload.begin(), data->payload.end());
        EXPECT_NE(answer.find(says), std::string::npos) << answer;
        c.sendCommand(0x00);  // the transfer's end, as the console acknowledges it
    }
    auto refused = console("xyzzy");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->word(0), 0x80000001u);
    ::kill(p.pid, SIGTERM);
    EXPECT_EQ(p.wait(), 0);
}

// The help says what the unit does for the prompts and the reports.
TEST(unitsimProgram, HelpSaysHowPlayRecordAndReportsBehave) {
    Program p;
    ASSERT_TRUE(p.spawn({"--help"}));
    std::string help;
    char buf[512];
    // Reads until the child closes its output, and only then waits for it. The other way round, a
    // help text larger than the pipe's buffer would block the child and the test with it.
    for (ssize_t n; (n = ::read(p.out, buf, sizeof buf)) > 0;) help.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(p.wait(), 0);
    for (const char* says : {"PLAY plays until STOP", "REC records until STOP", "DONE then keeps the recording",
                             "4096 bytes", "until the console hangs up (CALL_DISCON)", "imported wave file",
                             "an edited name shows in the next report"})
        EXPECT_NE(help.find(says), std::string::npos) << says << " in\n" << help;
}

TEST(unitsimProgram, RejectsBadArguments) {
    // Each case breaks one rule: an unknown layout, a port that is no number, one above 65535, a
    // login code of 5 characters instead of 8, a password of 17 where the connect record has room
    // for 16, an unknown option, and an option without its value.
    const std::vector<std::vector<std::string>> cases = {
        {"--layout", "12"},
        {"--port", "x"},
        {"--port", "70000"},
        {"--login", "short"},
        {"--password", "seventeen-chars!!"},
        {"--bogus", "1"},
        {"--port"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front());
        Program p;
        ASSERT_TRUE(p.spawn(args));
        EXPECT_EQ(p.wait(), 2);
    }
}

}  // namespace
}  // namespace unitsim_test
