// The console's start as a user meets it: radurad started with its CONNECT
// switch against the unit simulator on loopback, timed from the start of the
// program to the moment it is on line with the administration table read
// (its ready file appears). Counters: the console's resident memory at that
// moment (VmRSS, as it measured itself) and the time it measured from its
// own start (the rest is loading the program and its libraries).
//
// Argument 0 runs on Qt's offscreen platform, 1 on an X server of its own
// (Xvfb; skipped when it cannot start). The first start of a fresh data
// folder (its one-time migration) runs before the timed starts.
#include <benchmark/benchmark.h>

#include "tools/seedconn/console_launch.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace cl = consolelaunch;
using Clock = std::chrono::steady_clock;

const std::string kBinDir = CONSOLE_BENCH_BIN_DIR;
const std::string kWorkDir = CONSOLE_BENCH_WORK_DIR;
constexpr int kReadyTimeoutMs = 60000;

// One simulator and one saved connection for every run; the simulator ends
// with the program.
struct Unit {
    Unit() : home(kWorkDir + "/home") {
        env = home.env();
        const std::optional<uint16_t> port = cl::StartSimulator(sim, kBinDir, env);
        ok = port && cl::SeedConnection(kBinDir, env, *port);
    }
    ~Unit() { sim.stop(SIGTERM, 5000); }

    cl::PrivateHome home;
    cl::Process sim;
    cl::Env env;
    bool ok = false;
};

Unit& sharedUnit() {
    static Unit unit;
    return unit;
}

struct StartResult {
    bool ok = false;
    double seconds = 0;
    long ownRssKb = -1;
    long ownMs = -1;
};

StartResult startConsole(const cl::Env& env) {
    const std::string ready = env.at("RADURAD_READY_FILE");
    std::filesystem::remove(ready);
    StartResult r;
    cl::Process console;
    const Clock::time_point t0 = Clock::now();
    if (!console.start(kBinDir + "/radurad", {"/CONNECT"}, env)) return r;
    if (!cl::WaitForFile(ready, kReadyTimeoutMs, 1)) return r;
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const auto values = cl::ReadKeyValueFile(ready);
    if (auto it = values.find("rss_kb"); it != values.end()) r.ownRssKb = std::atol(it->second.c_str());
    if (auto it = values.find("ready_ms"); it != values.end()) r.ownMs = std::atol(it->second.c_str());
    const std::optional<int> exit = console.stop(SIGTERM, 15000);
    r.ok = exit && *exit == 0;
    return r;
}

void BM_ConsoleStartToConnected(benchmark::State& state) {
    Unit& unit = sharedUnit();
    if (!unit.ok) {
        state.SkipWithError("the simulator or the saved connection is missing");
        return;
    }
    cl::Env env = unit.env;
    env["RADURAD_READY_FILE"] = kWorkDir + "/ready.txt";
    std::unique_ptr<cl::VirtualDisplay> display;
    if (state.range(0) == 1) {
        display = std::make_unique<cl::VirtualDisplay>();
        if (!display->start()) {
            state.SkipWithError("Xvfb cannot start");
            return;
        }
        env["QT_QPA_PLATFORM"] = "xcb";
        env["DISPLAY"] = display->name();
    } else {
        env["QT_QPA_PLATFORM"] = "offscreen";
    }

    if (!startConsole(env).ok) {
        state.SkipWithError("the console did not come on line");
        return;
    }
    double ownRss = 0, ownMs = 0;
    for (auto _ : state) {
        const StartResult r = startConsole(env);
        if (!r.ok) {
            state.SkipWithError("the console did not come on line");
            break;
        }
        state.SetIterationTime(r.seconds);
        ownRss += static_cast<double>(r.ownRssKb);
        ownMs += static_cast<double>(r.ownMs);
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["rss_kb"] = ownRss / n;
        state.counters["own_clock_ms"] = ownMs / n;
    }
    if (display) display->stop();
}

BENCHMARK(BM_ConsoleStartToConnected)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("xvfb")
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

}  // namespace
