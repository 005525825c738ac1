// The console with its real-time trace window open under a unit that floods
// it with trace texts and notifications at once, for a long while (the first
// argument, in seconds; five minutes by default): its resident memory must
// level off, as the window keeps a bounded number of lines and the trace
// reader waits for the window instead of queueing without end. Counters:
// start_kb (on line, window open), one_minute_kb, end_kb, highest_kb, and
// growth_after_one_minute_kb (end against one minute: near zero once level).
// The console is driven over its remote control, as the program tests do.
#include <benchmark/benchmark.h>

#include "bench/console/bench_dirs.h"
#include "tools/seedconn/console_control.h"
#include "tools/seedconn/console_launch.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace cl = consolelaunch;
using Clock = std::chrono::steady_clock;

const std::string kBinDir = consolebench::BinDir();
const std::string kWorkDir = consolebench::WorkDir();

// The console's remote control; a step waits up to a minute.
class ControlLine : public cl::ConsoleControl {
public:
    ControlLine() : ConsoleControl(60000) {}
};

void BM_ConsoleMemoryWithTheTraceWindowUnderBothFloods(benchmark::State& state) {
    const auto seconds = static_cast<int>(state.range(0));
    cl::PrivateHome home(kWorkDir + "/trace-flood-home");
    cl::Env env = home.env();
    env["QT_QPA_PLATFORM"] = "offscreen";
    const char* inherited = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = (inherited ? std::string(inherited) + ":" : std::string()) +
                          "quarantine_size_mb=16:detect_leaks=0";
    long startKb = 0, minuteKb = 0, endKb = 0, highest = 0;
    for (auto _ : state) {
        cl::Process sim;
        const std::optional<uint16_t> port =
            cl::StartSimulator(sim, kBinDir, env, 10,
                               {"--fault", "flood-traces", "--fault", "flood-notifications", "--faults-on-signal"});
        if (!port || !cl::SeedConnection(kBinDir, env, *port)) {
            state.SkipWithError("the simulator or the saved connection is missing");
            break;
        }
        ControlLine control;
        const int fd = control.open();
        cl::Env consoleEnv = env;
        consoleEnv["RADURAD_CONTROL_FD"] = std::to_string(fd);
        cl::Process console;
        const bool started = fd >= 0 && console.start(kBinDir + "/radurad", {"/CONNECT"}, consoleEnv, false, fd);
        if (started) control.handedOver();
        // On line, then the trace command with the real-time trace on.
        const bool open =
            started && control.waitFor([&] { return control.state("state") == "0" && control.state("modal") == "-"; }) &&
            control.ask("command 32913") == "ok" &&
            control.waitFor([&] { return control.ask("dialog") == "IDD_SYSTEM_TRACE"; }) &&
            control.ask("check check1348 1") == "ok" && control.ask("accept") == "ok" &&
            control.waitFor([&] { return control.ask("window realtimeTraceWindow") == "1"; }) &&
            control.waitFor([&] { return control.state("modal") == "-"; });
        if (!open) {
            state.SkipWithError("the console did not open its trace window on line");
            console.stop(SIGKILL, 2000);
            sim.stop(SIGTERM, 5000);
            break;
        }
        startKb = cl::ResidentKb(console.pid());
        highest = startKb;
        ::kill(sim.pid(), SIGUSR1);  // both floods begin
        const auto t0 = Clock::now();
        const auto end = t0 + std::chrono::seconds(seconds);
        bool minuteTaken = false;
        while (Clock::now() < end && console.running()) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const long kb = cl::ResidentKb(console.pid());
            highest = std::max(highest, kb);
            if (!minuteTaken && Clock::now() - t0 >= std::chrono::seconds(std::min(60, seconds / 2))) {
                minuteKb = kb;
                minuteTaken = true;
            }
            endKb = kb;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        if (!console.running()) state.SkipWithError("the console ended under the flood");
        console.stop(SIGTERM, 60000);
        sim.stop(SIGTERM, 5000);
    }
    state.counters["start_kb"] = static_cast<double>(startKb);
    state.counters["one_minute_kb"] = static_cast<double>(minuteKb);
    state.counters["end_kb"] = static_cast<double>(endKb);
    state.counters["highest_kb"] = static_cast<double>(highest);
    state.counters["growth_after_one_minute_kb"] = static_cast<double>(endKb - minuteKb);
}

BENCHMARK(BM_ConsoleMemoryWithTheTraceWindowUnderBothFloods)
    ->Arg(300)
    ->ArgName("seconds")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
