// The console under a unit that floods it with notifications or traces: the
// growth of its resident memory over a thirty-second flood, from where it
// was on line (counter growth_kb; the highest resident size in highest_kb).
// A sanitizer build holds freed memory back only briefly, so the resident
// size shows what the console keeps. How far it grows depends on how fast
// the machine drains the flood, which is why it is measured here and not
// asserted by a test.
#include <benchmark/benchmark.h>

#include "bench/console/bench_dirs.h"
#include "tools/seedconn/console_launch.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace cl = consolelaunch;
using Clock = std::chrono::steady_clock;

const std::string kBinDir = consolebench::BinDir();
const std::string kWorkDir = consolebench::WorkDir();

void BM_ConsoleMemoryUnderAFlood(benchmark::State& state) {
    const char* fault = state.range(0) == 0 ? "flood-notifications" : "flood-traces";
    cl::PrivateHome home(kWorkDir + "/flood-home");
    cl::Env env = home.env();
    env["QT_QPA_PLATFORM"] = "offscreen";
    env["RADURAD_READY_FILE"] = kWorkDir + "/flood-ready.txt";
    const char* inherited = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = (inherited ? std::string(inherited) + ":" : std::string()) +
                          "quarantine_size_mb=16:detect_leaks=0";
    double growth = 0, highestSeen = 0;
    for (auto _ : state) {
        cl::Process sim;
        const std::optional<uint16_t> port = cl::StartSimulator(sim, kBinDir, env, 10, {"--fault", fault,
                                                                                        "--faults-on-signal"});
        if (!port || !cl::SeedConnection(kBinDir, env, *port)) {
            state.SkipWithError("the simulator or the saved connection is missing");
            break;
        }
        std::filesystem::remove(env["RADURAD_READY_FILE"]);
        cl::Process console;
        if (!console.start(kBinDir + "/radurad", {"/CONNECT"}, env) ||
            !cl::WaitForFile(env["RADURAD_READY_FILE"], 60000)) {
            state.SkipWithError("the console did not come on line");
            console.stop(SIGKILL, 2000);
            sim.stop(SIGTERM, 5000);
            break;
        }
        const long before = cl::ResidentKb(console.pid());
        ::kill(sim.pid(), SIGUSR1);  // the flood begins
        long highest = before;
        const auto t0 = Clock::now();
        const auto end = t0 + std::chrono::seconds(30);
        while (Clock::now() < end && console.running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            highest = std::max(highest, cl::ResidentKb(console.pid()));
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        growth += static_cast<double>(highest - before);
        highestSeen = std::max(highestSeen, static_cast<double>(highest));
        console.stop(SIGTERM, 60000);
        sim.stop(SIGTERM, 5000);
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["growth_kb"] = growth / n;
        state.counters["highest_kb"] = highestSeen;
    }
}

BENCHMARK(BM_ConsoleMemoryUnderAFlood)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("traces")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
