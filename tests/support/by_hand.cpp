// A test program started by hand runs as CTest runs it: with the language
// and source folders, the offscreen platform, and registry and XDG folders of
// its own (never the user's, whatever VP_REGISTRY_DIR, HOME or XDG_* the
// user's shell holds), and, for a program whose cases each need a process
// (PER_CASE), every case in a process of its own. Under CTest the launcher
// (cmake/test_case.sh) has set all of this and nothing here acts.
// Compiled once for all test programs (once more with VP_TEST_PER_CASE);
// each program brings its name and settings in a small generated source.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/read_file.h"

// The program's name and its own settings (NAME=value, separated by '|').
extern const char vp_test_name[];
extern const char vp_test_env[];

namespace {

void SetDefault(const char* name, const std::string& value) {
    ::setenv(name, value.c_str(), 0);
}

void MakeDirs(const std::string& path) {
    for (size_t at = 1; at != std::string::npos; at = path.find('/', at + 1))
        ::mkdir(path.substr(0, at).c_str(), 0700);
    ::mkdir(path.c_str(), 0700);
}

std::vector<std::string> CommandLine() {
    const std::string all = testsupport::ReadFileText("/proc/self/cmdline");
    std::vector<std::string> args;
    for (size_t at = 0; at < all.size();) {
        const size_t end = all.find('\0', at);
        args.push_back(all.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return args;
}

// Private folders for a run (or one case of it) below the program's home.
void UseHome(const std::string& home) {
    for (const char* sub : {"/registry", "/config", "/data", "/cache", "/home"}) MakeDirs(home + sub);
    ::setenv("HOME", (home + "/home").c_str(), 1);
    ::setenv("VP_TEST_HOME", home.c_str(), 1);
    ::setenv("VP_REGISTRY_DIR", (home + "/registry").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    // Temporary files go into the runtime folder too, which the run removes
    // as it ends (RemoveRuntimeAtExit).
    char runtime[] = "/tmp/vph.XXXXXX";
    if (::mkdtemp(runtime)) {
        ::setenv("XDG_RUNTIME_DIR", runtime, 1);
        ::setenv("TMPDIR", runtime, 1);
        ::setenv("TEST_TMPDIR", (std::string(runtime) + "/").c_str(), 1);
    }
}

// The runtime folder UseHome made for this process goes when it ends (not
// when a child forked from it, a death test's, ends).
void RemoveRuntimeAtExit() {
    static char folder[64];
    static pid_t owner;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || std::strncmp(runtime, "/tmp/vph.", 9) != 0 || std::strlen(runtime) >= sizeof folder) return;
    std::strcpy(folder, runtime);
    owner = ::getpid();
    std::atexit([] {
        if (::getpid() != owner) return;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
}

#ifdef VP_TEST_PER_CASE
// Runs self with the arguments; the exit status (-1 when it did not run).
int RunSelf(const std::vector<std::string>& args, std::string* output) {
    int pipefd[2] = {-1, -1};
    if (output && ::pipe(pipefd) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (output) {
            ::dup2(pipefd[1], 1);
            ::close(pipefd[0]);
            ::close(pipefd[1]);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    if (output) {
        ::close(pipefd[1]);
        char buf[4096];
        ssize_t n;
        while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) output->append(buf, static_cast<size_t>(n));
        ::close(pipefd[0]);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Each case in a process of its own, as CTest runs them; a summary at the end.
[[noreturn]] void RunEachCase(const std::vector<std::string>& args, const std::string& home) {
    std::string listing;
    if (RunSelf({args[0], "--gtest_list_tests"}, &listing) != 0) std::exit(1);
    std::vector<std::string> cases;
    std::string suite;
    size_t at = 0;
    while (at < listing.size()) {
        size_t end = listing.find('\n', at);
        if (end == std::string::npos) end = listing.size();
        std::string line = listing.substr(at, end - at);
        at = end + 1;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.empty()) continue;
        if (line[0] != ' ') {
            suite = line;
        } else {
            cases.push_back(suite + line.substr(line.find_first_not_of(' ')));
        }
    }
    int passed = 0;
    std::vector<std::string> failed;
    for (size_t i = 0; i < cases.size(); ++i) {
        UseHome(home + "/case" + std::to_string(i));
        std::vector<std::string> one = args;
        one.push_back("--gtest_filter=" + cases[i]);
        if (RunSelf(one, nullptr) == 0)
            ++passed;
        else
            failed.push_back(cases[i]);
    }
    std::printf("\n%d passed, %zu failed\n", passed, failed.size());
    for (const std::string& c : failed) std::printf("failed: %s\n", c.c_str());
    std::fflush(stdout);
    std::exit(failed.empty() ? 0 : 1);
}
#endif

// The launcher names the home it made (VP_TEST_HOME) and points the registry
// into it; a VP_REGISTRY_DIR of the user's own is no sign of the launcher.
bool StartedByLauncher() {
    const char* testHome = std::getenv("VP_TEST_HOME");
    const char* registry = std::getenv("VP_REGISTRY_DIR");
    return testHome && *testHome && registry && std::string(registry) == std::string(testHome) + "/registry";
}

struct ByHand {
    ByHand() {
        const std::string home = std::string(VP_TEST_BINARY_DIR "/testhome/") + vp_test_name + "/by_hand";
        if (std::getenv("VP_BY_HAND")) {
            RemoveRuntimeAtExit();
#ifdef VP_TEST_PER_CASE
            const std::vector<std::string> args = CommandLine();
            for (size_t i = 1; i < args.size(); ++i)
                if (args[i].rfind("--gtest_filter", 0) == 0 || args[i].rfind("--gtest_list_tests", 0) == 0) return;
            if (!args.empty()) RunEachCase(args, home);
#endif
            return;
        }
        if (StartedByLauncher()) return;
        SetDefault("VP_LANG_DIR", VP_TEST_BINARY_DIR "/lang");
        SetDefault("VP_SOURCE_DIR", VP_TEST_SOURCE_DIR);
        SetDefault("QT_QPA_PLATFORM", "offscreen");
        SetDefault("LSAN_OPTIONS", "suppressions=" VP_TEST_SOURCE_DIR "/tests/support/lsan.supp");
        const std::string extra = vp_test_env;
        for (size_t at = 0; at < extra.size();) {
            size_t end = extra.find('|', at);
            if (end == std::string::npos) end = extra.size();
            const std::string entry = extra.substr(at, end - at);
            if (const size_t eq = entry.find('='); eq != std::string::npos)
                SetDefault(entry.substr(0, eq).c_str(), entry.substr(eq + 1));
            at = end + 1;
        }
        UseHome(home + "/all");
        ::setenv("VP_BY_HAND", "1", 1);
        // Started again: the sanitizers read their settings as a process starts.
        const std::vector<std::string> args = CommandLine();
        if (args.empty()) return;
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
    }
};

const ByHand g_byHand;

}  // namespace
