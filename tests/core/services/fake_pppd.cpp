// Stands in for pppd in the dialer's tests: records what it was given and
// plays one of the ways a dial can end (FAKE_PPPD_MODE).

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {
// The type a signal handler may write while the main code reads it.
volatile sig_atomic_t g_term = 0;
void onTerm(int) {
    g_term = 1;
}
}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGTERM, onTerm);
    const char* mode = std::getenv("FAKE_PPPD_MODE");
    const char* recordPath = std::getenv("FAKE_PPPD_RECORD");
    // Without a mode, or with one not handled below, it connects and stays up until SIGTERM.
    std::string m = mode ? mode : "connect";
    std::ostringstream rec;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        rec << "arg " << argv[i] << "\n";
        const char* f = std::strstr(argv[i], "-f '");
        if (f) {
            // Skips the four characters of the match and then the closing quote: "-f '/tmp/s'"
            // gives "/tmp/s".
            script = f + 4;
            if (!script.empty() && script.back() == '\'') script.pop_back();
        }
    }
    struct stat st {};
    if (!script.empty() && ::stat(script.c_str(), &st) == 0) {
        rec << "scriptmode " << std::oct << (st.st_mode & 0777) << std::dec << "\n";
        std::ifstream in(script);
        rec << "script-begin\n" << in.rdbuf() << "script-end\n";
    }
    rec << "scriptpath " << script << "\n";
    char secret[128] = {};
    // Descriptor 3 has to be open for the secret to be recorded; one read takes at most 127 bytes.
    const ssize_t n = ::read(3, secret, sizeof secret - 1);
    if (n > 0) rec << "fd3 " << std::string(secret, static_cast<size_t>(n)) << "\n";
    // Written before the messages below, so a reader that has seen them finds the record.
    if (recordPath) std::ofstream(recordPath) << rec.str();

    if (m == "fail") {
        std::printf("Connect script failed\n");
        return 8;
    }
    std::printf("Serial connection established.\nlocal  IP address 10.0.0.1\nremote IP address 127.0.0.1\n");
    // Output to a pipe is buffered, and the lines would otherwise stay here during the wait.
    std::fflush(stdout);
    if (m == "drop") {
        ::usleep(100000);
        return 16;
    }
    while (!g_term) ::pause();
    return 5;
}
