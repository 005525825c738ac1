// The console's resident memory over many working cycles in one process: each
// cycle connects to the unit simulator through the connection wizard, shows
// every page and sub-tab through the go-to commands, changes one system
// parameter and applies it, and disconnects. The resident size is taken after
// each cycle; it must level off: the slope of the curve after the reference
// cycle (a quarter of the run, at most cycle 50), fitted by least squares
// over the 1,000 cycles of a run by default, must stay under 1 kB a cycle,
// else the run reports an error and the program ends with 1. (A comparison of
// two cycles misses a slow straight climb: 12 kB a cycle is 2 % over 150
// cycles, within any sensible margin, and 36 MB over a day's 3,000.)
//
// Counters: rss_ref_kb (after the reference cycle), rss_end_kb (after the
// last), growth_percent, kb_per_cycle (the fitted slope) and the resident
// size after cycles 1, 50, 200, 500 and 1,000 (rss_at_N_kb, those the run
// reached). The curve, one "cycle,rss_kb" line a cycle, goes to
// console_soak_rss.csv in the benchmark's build folder (or the file
// VP_SOAK_CSV names). VP_SOAK_CYCLES shortens the run for a quick look.
//
// The console is driven over its remote control, as the program tests do.
// Measure it in the optimised build: under AddressSanitizer the resident size
// follows the sanitizer's allocator (its quarantine, its free lists, the
// stacks it records), which grows for long after the console's own heap
// has levelled off.
#include <benchmark/benchmark.h>

#include "bench/console/bench_dirs.h"
#include "tools/seedconn/console_control.h"
#include "tools/seedconn/console_launch.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace cl = consolelaunch;
using Clock = std::chrono::steady_clock;

const std::string kBinDir = consolebench::BinDir();
const std::string kWorkDir = consolebench::WorkDir();

// Menu command ids: Connect (Disconnect while on line) and the go-to
// commands of the View menu, one per page and sub-tab, with the page each shows.
constexpr int kConnect = 32775;
struct GoTo {
    int command;
    int page;
};
constexpr GoTo kGoTo[] = {
    {32883, 0}, {32885, 0}, {32884, 0}, {32962, 0}, {32886, 0}, {32887, 0}, {32889, 1}, {32890, 1},
    {32905, 1}, {32891, 2}, {32893, 3}, {32894, 3}, {32895, 3}, {32896, 3}, {32898, 4}, {32899, 4},
    {32900, 4}, {32901, 4}, {32902, 5}, {32946, 6}, {32947, 6}, {32904, 7},
};
// The system parameters' PBX tab and the parameter changed there.
constexpr int kSystemParametersPbxTab = 32901;
constexpr int kSystemParametersPage = 4;
constexpr const char* kParameter = "IDPBXParams|IDPBXEnv|IDPbxMaxExtNoLen";

bool g_failed = false;
// The growth a run may show after the reference cycle, fitted over the curve.
constexpr double kMaxKbPerCycle = 1.0;

// The console's remote control; a step waits up to a minute.
class ControlLine : public cl::ConsoleControl {
public:
    ControlLine() : ConsoleControl(60000) {}
};

// The simulator's command log (--print-commands), read as it comes so that
// its pipe never fills; `writes` counts the table writes it reported.
struct UnitLog {
    explicit UnitLog(cl::Process& sim) : sim(sim) {}
    void read() {
        pending += sim.drainOutput();
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            unsigned code = 0, table = 0, key = 0;
            const size_t at = pending.find("command 0x");
            if (at < end && std::sscanf(pending.c_str() + at, "command 0x%x table %u, key 0x%x", &code, &table, &key) == 3 &&
                (code == 0x4 || code == 0x39))
                ++writes;
            pending.erase(0, end + 1);
        }
    }
    cl::Process& sim;
    std::string pending;
    long writes = 0;
};

// One working cycle; an empty string when it went through, else what stopped it.
std::string Cycle(ControlLine& c, UnitLog& unit, int number) {
    auto settled = [&] { return c.waitFor([&] { return c.state("modal") == "-"; }); };
    // Connect: Next on the mode page (LAN), Next on the LAN page with the
    // saved address, Finish once on line.
    if (c.ask("command " + std::to_string(kConnect)) != "ok") return "connect refused";
    if (!c.waitFor([&] { return c.state("modal") == "other"; })) return "no connection wizard";
    if (!c.waitFor([&] { return c.ask("press next") == "ok"; })) return "no mode page";
    if (!c.waitFor([&] { return c.ask("press next") == "ok"; })) return "no LAN page";
    if (!c.waitFor([&] { return c.state("state") == "0"; })) return "not on line: " + c.ask("box");
    if (!c.waitFor([&] { return c.ask("press finish") == "ok"; })) return "no finish";
    if (!c.waitFor([&] { return c.state("modal") != "other"; })) return "the wizard stays";
    // Finish offers the default data when the unit's version differs: declined.
    if (c.ask("box").find("Continue?") != std::string::npos) c.ask("press cancel");
    if (!settled()) return "after connecting: " + c.ask("box");

    // Every page and sub-tab.
    for (const GoTo& g : kGoTo) {
        if (c.ask("command " + std::to_string(g.command)) != "ok") return "go-to " + std::to_string(g.command);
        if (!c.waitFor([&] { return c.ask("page") == std::to_string(g.page) && c.state("modal") == "-"; }))
            return "page " + std::to_string(g.page) + " not shown: " + c.ask("box");
    }

    // One system parameter changed and applied.
    if (c.ask("command " + std::to_string(kSystemParametersPbxTab)) != "ok") return "no PBX tab";
    if (!c.waitFor([&] {
            return c.ask("page") == std::to_string(kSystemParametersPage) && c.state("modal") == "-";
        }))
        return "no system parameters page";
    const std::string value = number % 2 == 0 ? "4" : "5";
    if (const std::string r = c.ask(std::string("param ") + kParameter + " " + value); r != "ok")
        return "the edit: " + r;
    // Applied once the unit was told to write a table and no window waits.
    unit.read();
    const long writesBefore = unit.writes;
    if (const std::string r = c.ask("button ID_PAGE_APPLY"); r != "ok") return "Apply: " + r;
    if (!c.waitFor([&] { return unit.writes > writesBefore && c.state("modal") == "-"; }))
        return "Apply did not reach the unit: " + c.ask("box");
    if (c.ask(std::string("param ") + kParameter) != value) return "the value did not stay";

    // Disconnect.
    if (c.ask("command " + std::to_string(kConnect)) != "ok") return "disconnect refused";
    std::string box;
    if (!c.waitFor([&] { return (box = c.ask("box")) != "-"; })) return "no disconnect question";
    if (box != "Disconnect from the unit?") return "box: " + box;
    if (c.ask("press yes") != "ok") return "no Yes";
    if (!c.waitFor([&] { return c.state("state") == "1"; })) return "still on line";
    if (!settled()) return "after disconnecting: " + c.ask("box");
    return {};
}

void BM_ConsoleMemoryOverWorkingCycles(benchmark::State& state) {
    int cycles = static_cast<int>(state.range(0));
    if (const char* v = std::getenv("VP_SOAK_CYCLES"); v && std::atoi(v) >= 4) cycles = std::atoi(v);
    const int reference = std::max(1, std::min(50, cycles / 4));
    const char* csvName = std::getenv("VP_SOAK_CSV");
    const std::string csv = csvName && *csvName ? csvName : kWorkDir + "/console_soak_rss.csv";

    cl::PrivateHome home(kWorkDir + "/soak-home");
    cl::Env env = home.env();
    env["QT_QPA_PLATFORM"] = "offscreen";
    const char* inherited = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = (inherited ? std::string(inherited) + ":" : std::string()) +
                          "quarantine_size_mb=16:detect_leaks=0";
    std::vector<long> rss;
    for (auto _ : state) {
        cl::Process sim;
        const std::optional<uint16_t> port = cl::StartSimulator(sim, kBinDir, env, 10, {"--print-commands"});
        if (!port || !cl::SeedConnection(kBinDir, env, *port)) {
            state.SkipWithError("the simulator or the saved connection is missing");
            g_failed = true;
            break;
        }
        ControlLine control;
        UnitLog unit(sim);
        control.onPoll = [&unit] { unit.read(); };
        const int fd = control.open();
        cl::Env consoleEnv = env;
        consoleEnv["RADURAD_CONTROL_FD"] = std::to_string(fd);
        cl::Process console;
        // Off line at the start, with a new parameter file.
        const bool started = fd >= 0 && console.start(kBinDir + "/radurad", {}, consoleEnv, false, fd);
        if (started) control.handedOver();
        if (!started || !control.waitFor([&] {
                return control.state("state") == "1" && control.state("modal") == "-";
            })) {
            state.SkipWithError("the console did not start");
            g_failed = true;
            console.stop(SIGKILL, 2000);
            sim.stop(SIGTERM, 5000);
            break;
        }
        const auto t0 = Clock::now();
        for (int i = 1; i <= cycles; ++i) {
            const std::string fault = Cycle(control, unit, i);
            if (!fault.empty()) {
                const std::string text = "cycle " + std::to_string(i) + ": " + fault;
                state.SkipWithError(text.c_str());
                g_failed = true;
                break;
            }
            rss.push_back(cl::ResidentKb(console.pid()));
            if (i % 25 == 0) std::fprintf(stderr, "console_soak: cycle %d, %ld kB\n", i, rss.back());
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        console.stop(SIGTERM, 60000);
        sim.stop(SIGTERM, 5000);
    }
    std::ofstream out(csv, std::ios::trunc);
    out << "cycle,rss_kb\n";
    for (size_t i = 0; i < rss.size(); ++i) out << i + 1 << ',' << rss[i] << '\n';
    if (static_cast<int>(rss.size()) < cycles || reference < 1) return;
    const double ref = static_cast<double>(rss[static_cast<size_t>(reference - 1)]);
    const double end = static_cast<double>(rss.back());
    // Least squares over the cycles from the reference on.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = static_cast<size_t>(reference - 1); i < rss.size(); ++i) {
        const double x = static_cast<double>(i + 1), y = static_cast<double>(rss[i]);
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double slope = n > 1 && n * sxx - sx * sx > 0 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0.0;
    state.counters["rss_ref_kb"] = ref;
    state.counters["rss_end_kb"] = end;
    state.counters["growth_percent"] = 100.0 * (end - ref) / ref;
    state.counters["kb_per_cycle"] = slope;
    for (const int at : {1, 50, 200, 500, 1000})
        if (at <= static_cast<int>(rss.size()))
            state.counters["rss_at_" + std::to_string(at) + "_kb"] = static_cast<double>(rss[static_cast<size_t>(at - 1)]);
    std::printf("console_soak: resident memory after each cycle in %s\n", csv.c_str());
    if (slope >= kMaxKbPerCycle) {
        state.SkipWithError("the resident memory keeps growing: 1 kB a cycle or more after the reference cycle");
        g_failed = true;
    }
}

BENCHMARK(BM_ConsoleMemoryOverWorkingCycles)
    ->Arg(1000)
    ->ArgName("cycles")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
