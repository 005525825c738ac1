// Second process for the platform tests.
//   regincr <count>             adds 1 to CurrentUser Software\Test\Shared "Counter" count times
//   regset <value>              sets CurrentUser Software\Test\Shared "Value" to value
//   hold <mutex> <readyfile>    takes the named mutex, creates readyfile, then sleeps until killed
//   trylock <mutex> <ms>        exit 0: acquired, 2: acquired and abandoned, 1: not acquired
//   args <outfile> <args...>    writes its arguments to outfile, each followed by a NUL byte
//   exit <code>                 exits with code
//   sleep <ms>                  sleeps, then exits 0
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/thread.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace platform;

int main(int argc, char** argv) {
    if (argc < 2) return 100;
    const std::string mode = argv[1];
    if (mode == "regincr" && argc == 3) {
        RegKey k;
        if (RegKey::open(RegRoot::CurrentUser, "Software\\Test\\Shared", k, true) != RegResult::Ok) return 101;
        int n = std::atoi(argv[2]);
        for (int i = 0; i < n; ++i)
            if (k.updateDword("Counter", [](uint32_t v) { return v + 1; }) != RegResult::Ok) return 102;
        return 0;
    }
    if (mode == "regset" && argc == 3) {
        RegKey k;
        if (RegKey::open(RegRoot::CurrentUser, "Software\\Test\\Shared", k, true) != RegResult::Ok) return 101;
        return k.setDword("Value", static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10))) == RegResult::Ok ? 0
                                                                                                            : 102;
    }
    if (mode == "hold" && argc == 4) {
        NamedMutex m(argv[2]);
        if (!m.lock(5000)) return 103;
        if (!writeFileAtomic(argv[3], std::string_view("ready"))) return 104;
        for (;;) Thread::sleep(1000);
    }
    if (mode == "trylock" && argc == 4) {
        NamedMutex m(argv[2]);
        if (!m.lock(static_cast<uint32_t>(std::atoi(argv[3])))) return 1;
        int rc = m.wasAbandoned() ? 2 : 0;
        m.unlock();
        return rc;
    }
    if (mode == "args" && argc >= 3) {
        std::string out;
        for (int i = 3; i < argc; ++i) {
            out += argv[i];
            out += '\0';
        }
        return writeFileAtomic(argv[2], std::string_view(out)) ? 0 : 105;
    }
    if (mode == "exit" && argc == 3) return std::atoi(argv[2]);
    if (mode == "sleep" && argc == 3) {
        Thread::sleep(static_cast<uint32_t>(std::atoi(argv[2])));
        return 0;
    }
    return 100;
}
