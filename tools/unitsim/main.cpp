// unitsim: a simulated unit on 127.0.0.1 for demonstrations and manual tests.
//   unitsim [--port N] [--layout 10|11|20] [--login CODE] [--password PW] [--blank]
//           [--fault NAME]... [--faults-on-signal] [--print-commands] [--backup-prepare MS]
//           [--tables-dir DIR]
// It starts as a full unit (mailboxes 101-120, 119 and 120 the managers,
// classes of service, groups, service groups, the PBX default values and a
// PBX's extensions for the quick setup); --blank keeps the fixed
// pattern of an empty administration table instead.
// The password can also come from the environment variable UNITSIM_PASSWORD,
// which keeps it out of the process list.
#include <dirent.h>
#include <pthread.h>

#include <cerrno>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/unitsim/command_log.h"
#include "tools/unitsim/handlers_backup.h"
#include "tools/unitsim/handlers_groups.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/handlers_prompts.h"
#include "tools/unitsim/handlers_quicksetup.h"
#include "tools/unitsim/handlers_reports.h"
#include "tools/unitsim/handlers_reports_port.h"
#include "tools/unitsim/handlers_reports_usage.h"
#include "tools/unitsim/handlers_trace.h"
#include "tools/unitsim/handlers_tracelist.h"
#include "tools/unitsim/handlers_unitops.h"
#include "tools/unitsim/simulator.h"
#ifdef UNITSIM_REALISTIC_UNIT
#include "tools/unitsim/data/realistic_unit.h"
#endif

namespace {

// On stdout when asked for, else (a wrong argument) on stderr.
void usage(FILE* out = stderr) {
    std::fprintf(out,
                 "usage: unitsim [--port N] [--layout 10|11|20] [--login CODE] [--password PW] [--blank]\n"
                 "  --port N        TCP port on 127.0.0.1 (default %u; 0 picks a free port)\n"
                 "  --layout L      firmware layout of the administration table (default 10, the\n"
                 "                  one the console reads)\n"
                 "  --login CODE    8-character login code the unit accepts (default %s)\n"
                 "  --password PW   unit password, at most 16 characters (default empty;\n"
                 "                  or set UNITSIM_PASSWORD)\n"
                 "  --blank         start with a fixed test pattern in place of a full unit\n"
                 "  --fault NAME    misbehave (repeatable): silent-after-product-check,\n"
                 "                  silent-after-connect-record, silent-after-country-code,\n"
                 "                  garbage-after-product-check, trickle, flood-notifications,\n"
                 "                  flood-traces\n"
                 "  --faults-on-signal  hold the faults back until SIGUSR1\n"
                 "  --print-commands    print each command received and each answer sent\n"
                 "                  (code, then table, key and size or the first words)\n"
                 "  --backup-prepare MS  prepare each backup item this many milliseconds\n"
                 "                  before answering (a cancel meanwhile ends it)\n"
                 "  --tables-dir DIR  start with the whole tables DIR/table-ID-FFFFFFFF.bin holds\n"
                 "                  in place of the built ones; SIGUSR2 writes every table the\n"
                 "                  unit holds there, one file a table named table-ID-KEY.bin\n"
                 "                  (for comparing a table before and after an edit)\n"
                 "\n"
                 "Prompts over the telephone: CALL to an extension is answered at once and the\n"
                 "call stays up until the console hangs up (CALL_DISCON). PLAY plays until STOP;\n"
                 "REC records until STOP, and DONE then keeps the recording: the prompt's size\n"
                 "in the prompt list becomes %u bytes. PLAY or REC without a call is refused.\n"
                 "An imported wave file replaces its prompt, whose size becomes the file's.\n"
                 "Reports of mailboxes and custom services are made from the tables as they\n"
                 "are when read, so an edited name shows in the next report.\n",
                 unsigned(unitsim::kDefaultUnitPort), unitsim::kDefaultLoginCode,
                 unsigned(unitsim::kRecordedPromptSize));
}

// Writes each table to dir/table-ID-KEY.bin (KEY in hex), each through a
// temporary name, then prints one line naming the folder.
void writeTables(const unitsim::Unit& unit, const std::string& dir) {
    // The files of an earlier call go first: a table the unit no longer
    // holds (a deleted mailbox) leaves no file behind.
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.rfind("table-", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0)
                std::remove((dir + "/" + name).c_str());
        }
        ::closedir(d);
    }
    unsigned count = 0;
    for (const auto& [idKey, bytes] : unit.tables()) {
        char name[64];
        std::snprintf(name, sizeof name, "/table-%u-%X.bin", unsigned(idKey.first), unsigned(idKey.second));
        const std::string path = dir + name;
        const std::string tmp = path + ".tmp";
        FILE* f = std::fopen(tmp.c_str(), "wb");
        if (!f) continue;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
            std::remove(tmp.c_str());
            continue;
        }
        ++count;
    }
    std::printf("unitsim: %u tables written to %s\n", count, dir.c_str());
    std::fflush(stdout);
}

// Adds the named misbehaviour to the switches; false for an unknown name.
bool addFault(const std::string& name, unitsim::Faults& f) {
    namespace pa = unitsim::pa;
    if (name == "silent-after-product-check")
        f.silentFrom = pa::UserLevel;
    else if (name == "silent-after-connect-record")
        f.silentFrom = pa::CountryCode;
    else if (name == "silent-after-country-code")
        f.silentFrom = pa::Read;
    else if (name == "garbage-after-product-check")
        f.garbageAt = pa::UserLevel;
    else if (name == "trickle") {
        f.splitWrites = true;
        f.splitPiece = 1;
        f.splitGap = std::chrono::milliseconds(100);
    } else if (name == "flood-notifications")
        f.floodNotifications = true;
    else if (name == "flood-traces")
        f.floodTraces = true;
    else
        return false;
    return true;
}

bool parseNumber(const char* text, long lo, long hi, long& out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

constexpr uint32_t kDumpedTables = 32;

// A whole table's file, as writeTables names it (the key of no record).
std::string tableFile(const std::string& dir, uint32_t id) {
    return dir + "/table-" + std::to_string(id) + "-FFFFFFFF.bin";
}

// The tables the folder holds replace the unit's.
void loadTables(unitsim::Simulator& sim, const std::string& dir) {
    for (uint32_t id = 0; id < kDumpedTables; ++id) {
        std::ifstream in(tableFile(dir, id), std::ios::binary);
        if (!in) continue;
        unitsim::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        sim.setTable(id, std::move(bytes));
    }
}


}  // namespace

int main(int argc, char** argv) {
    unitsim::Config cfg;
    cfg.port = unitsim::kDefaultUnitPort;
    // The layout the console reads: the program started by hand serves the
    // console; tests that want another one say so.
    cfg.layout = 10;
    if (const char* pw = std::getenv("UNITSIM_PASSWORD")) cfg.password = pw;

    bool blank = false;
    bool faultsOnSignal = false;
    bool printCommands = false;
    long backupPrepareMs = 0;
    std::string tablesDir;
    unitsim::Faults faults;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        }
        if (a == "--blank") {
            blank = true;
            continue;
        }
        if (a == "--faults-on-signal") {
            faultsOnSignal = true;
            continue;
        }
        if (a == "--print-commands") {
            printCommands = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "unitsim: %s needs a value\n", a.c_str());
            usage();
            return 2;
        }
        const char* v = argv[++i];
        long n = 0;
        if (a == "--port") {
            if (!parseNumber(v, 0, 65535, n)) {
                std::fprintf(stderr, "unitsim: bad port: %s\n", v);
                return 2;
            }
            cfg.port = static_cast<uint16_t>(n);
        } else if (a == "--layout") {
            if (!parseNumber(v, 0, 99, n) || unitsim::adminTableSize(static_cast<int>(n)) == 0) {
                std::fprintf(stderr, "unitsim: layout must be 10, 11 or 20: %s\n", v);
                return 2;
            }
            cfg.layout = static_cast<int>(n);
        } else if (a == "--login") {
            if (std::strlen(v) != 8) {
                std::fprintf(stderr, "unitsim: the login code has 8 characters\n");
                return 2;
            }
            cfg.loginCode = v;
        } else if (a == "--fault") {
            if (!addFault(v, faults)) {
                std::fprintf(stderr, "unitsim: unknown fault %s\n", v);
                usage();
                return 2;
            }
        } else if (a == "--backup-prepare") {
            if (!parseNumber(v, 0, 600000, n)) {
                std::fprintf(stderr, "unitsim: --backup-prepare takes 0 to 600000 ms: %s\n", v);
                return 2;
            }
            backupPrepareMs = n;
        } else if (a == "--tables-dir") {
            tablesDir = v;
        } else if (a == "--password") {
            if (std::strlen(v) > 16) {
                std::fprintf(stderr, "unitsim: the password has at most 16 characters\n");
                return 2;
            }
            cfg.password = v;
        } else {
            std::fprintf(stderr, "unitsim: unknown option %s\n", a.c_str());
            usage();
            return 2;
        }
    }
    if (cfg.password.size() > 16) {
        std::fprintf(stderr, "unitsim: the password has at most 16 characters\n");
        return 2;
    }

    // Block the stop signals before any thread starts, then wait for them here.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    if (!tablesDir.empty()) sigaddset(&stopSignals, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    int layout = cfg.layout;
    unitsim::Simulator sim(std::move(cfg));
#ifdef UNITSIM_REALISTIC_UNIT
    if (!blank && !unitsim::LoadRealisticUnit(sim, layout)) {
        std::fprintf(stderr, "unitsim: cannot build the unit's tables\n");
        return 1;
    }
    // Mailboxes 119 and 120 are the message and system manager mailboxes
    // (classes of service 63 and 64), as on a unit out of the box: the quick
    // setup's extension selection starts from them.
    if (!blank && layout != 20 && !unitsim::GiveManagerMailboxes(sim, layout))
        std::fprintf(stderr, "unitsim: the unit has no manager mailboxes\n");
#else
    (void)blank;
#endif
    if (!tablesDir.empty()) loadTables(sim, tablesDir);
    // Maintenance commands (lines, versions, date and time, LAN settings,
    // console commands, backup items) and report data for mailboxes 101-120.
    auto maintenance = unitsim::installMaintenanceHandlers(sim);
    // The command console's everyday commands; others are refused.
    maintenance->with([](unitsim::MaintenanceState& st) {
        const std::string version = "IPL  1.02 2008/01/15\r\nMain 2.00 2008/03/01\r\nDSP  3.1  2007/12/24";
        const std::string status = "Ports 24, on line 24\r\nDisk used 12%\r\nAlarms none";
        for (const char* name : {"ver", "VER"}) st.consoleAnswers[name] = version;
        for (const char* name : {"status", "STATUS", "stat", "STAT"}) st.consoleAnswers[name] = status;
    });
    auto groupWrites = unitsim::installGroupHandlers(sim);
    // The PBX behind the unit, as the quick setup's automatic configuration
    // collects it: desks 101-110 with mailboxes of their own, four desks
    // without one, desk 201 of an extension group, and the extensions of
    // the 24 VPS ports (301-324).
    unitsim::installQuickSetupHandlers(sim)->with([](unitsim::QuickSetupState& st) {
        const std::pair<const char*, const char*> desks[] = {
            {"101", "Adams"}, {"102", "Baker"},  {"103", "Clark"},  {"104", "Davis"},  {"105", "Evans"},
            {"106", "Foster"}, {"107", "Garcia"}, {"108", "Harris"}, {"109", "Irwin"}, {"110", "Jones"},
            {"121", "Keller"}, {"122", "Lewis"},  {"123", "Moore"},  {"124", "Nolan"},  {"201", "Reception"}};
        for (const auto& [extension, name] : desks) {
            const unitsim::Bytes record = unitsim::autoConfigRecord(extension, name);
            st.extensions.insert(st.extensions.end(), record.begin(), record.end());
        }
        std::vector<std::string> ports;
        for (int port = 0; port < 24; ++port) ports.push_back(std::to_string(301 + port));
        st.vpsPorts = unitsim::vpsPortBlock(ports);
    });
    auto backup = unitsim::installBackupHandlers(sim, {101, 102, 103, 104, 105, 106, 107, 108, 109, 110});
    backup->with([&](unitsim::BackupUnitState& st) { st.prepareMs = static_cast<unsigned>(backupPrepareMs); });
    auto unitOps = unitsim::installUnitOpsHandlers(sim);
    unitsim::installTraceListHandlers(sim);
    auto prompts = unitsim::installPromptHandlers(sim);
    unitsim::keepImportedPrompts(*unitOps, prompts);
    std::vector<std::string> reportMailboxes;
    for (int n = 101; n <= 120; ++n) reportMailboxes.push_back(std::to_string(n));
    unitsim::seedReportData(sim, reportMailboxes);
    unitsim::installReportHandlers(sim, unitsim::mailboxNumbers(reportMailboxes));
    unitsim::installPortReportHandlers(sim, unitsim::mailboxNumbers(reportMailboxes));
    unitsim::installUsageReportHandlers(sim, unitsim::mailboxNumbers(reportMailboxes));
    if (!faultsOnSignal) sim.setFaults(faults);
    if (printCommands) {
        unitsim::SetCommandLog([](const std::string& line) {
            std::printf("unitsim: %s\n", line.c_str());
            std::fflush(stdout);
        });
    }
    if (!sim.start()) {
        std::fprintf(stderr, "unitsim: cannot start\n");
        return 1;
    }
    std::printf("unitsim listening on 127.0.0.1:%u (layout %d)\n", unsigned(sim.port()), layout);
    std::fflush(stdout);

    // A unit that goes silent says so once it has the command (for scripts
    // that must know the console waits on it).
    std::atomic<bool> ending{false};
    std::thread silentWatch;
    if (faults.silentFrom && !faultsOnSignal) {
        const uint32_t code = *faults.silentFrom;
        silentWatch = std::thread([&sim, &ending, code] {
            while (!ending.load())
                if (sim.waitForCommand(code, std::chrono::milliseconds(200))) {
                    std::printf("unitsim: silent from command 0x%X on\n", unsigned(code));
                    std::fflush(stdout);
                    return;
                }
        });
    }
    int sig = 0;
    for (;;) {
        sigwait(&stopSignals, &sig);
        if (sig == SIGUSR2) {
            writeTables(sim, tablesDir);
            continue;
        }
        if (sig != SIGUSR1) break;
        sim.setFaults(faults);  // the faults held back
    }
    ending = true;
    if (silentWatch.joinable()) silentWatch.join();
    sim.stop();
    return 0;
}
