// The console's start as a user meets it: radurad started with its CONNECT
// switch against the unit simulator on loopback, timed from the start of the
// program to the moment it is on line with the administration table read
// (its ready file appears), with its resident memory then (VmRSS, as it
// measured itself). Beside it, in the same run and the same conditions, its
// anchor: a bare Qt main window with a menu and a status bar (bench_bare_window)
// started as a program to its first paint, plus the administration table's
// own share (connecting, logging in and reading it with the core alone).
//
// Argument 0 runs on Qt's offscreen platform, 1 on an X server of its own
// (Xvfb; skipped when it cannot start). The first start of a fresh data
// folder (its one-time migration) runs before the timed starts.
#include <benchmark/benchmark.h>

#include "bench/console/bench_dirs.h"
#include "bench/support/engine_link.h"
#include "core/protocol/commands.h"
#include "tools/seedconn/console_launch.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace cl = consolelaunch;
using Clock = std::chrono::steady_clock;

const std::string kBinDir = consolebench::BinDir();
const std::string kWorkDir = consolebench::WorkDir();
constexpr int kReadyTimeoutMs = 60000;

// One simulator and one saved connection for every run; the simulator ends
// with the program.
struct Unit {
    Unit() : home(kWorkDir + "/home") {
        env = home.env();
        const std::optional<uint16_t> started = cl::StartSimulator(sim, kBinDir, env);
        ok = started && cl::SeedConnection(kBinDir, env, *started);
        if (started) port = *started;
    }
    ~Unit() { sim.stop(SIGTERM, 5000); }

    cl::PrivateHome home;
    cl::Process sim;
    cl::Env env;
    uint16_t port = 0;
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

// Starts a program that writes the ready file RADURAD_READY_FILE names and
// times it from its start to that file; the console is then stopped, the
// bare window ends by itself.
StartResult startProgram(const std::string& program, const std::vector<std::string>& args, const cl::Env& env,
                         bool endsItself) {
    const std::string ready = env.at("RADURAD_READY_FILE");
    std::filesystem::remove(ready);
    StartResult r;
    cl::Process process;
    const Clock::time_point t0 = Clock::now();
    if (!process.start(program, args, env)) return r;
    if (!cl::WaitForFile(ready, kReadyTimeoutMs, 1)) return r;
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const auto values = cl::ReadKeyValueFile(ready);
    if (auto it = values.find("rss_kb"); it != values.end()) r.ownRssKb = std::atol(it->second.c_str());
    if (auto it = values.find("ready_ms"); it != values.end()) r.ownMs = std::atol(it->second.c_str());
    const std::optional<int> exit = endsItself ? process.wait(15000) : process.stop(SIGTERM, 15000);
    r.ok = exit && *exit == 0;
    return r;
}

StartResult startConsole(const cl::Env& env) {
    return startProgram(kBinDir + "/radurad", {"/CONNECT"}, env, false);
}

StartResult startBareWindow(const cl::Env& env) {
    return startProgram(kBinDir + "/bench_bare_window", {}, env, true);
}

// The administration table's share of a connection: a core of this process
// connects to the same simulator, logs in and reads the table.
double adminReadSeconds(const Unit& unit) {
    static bool registrySet = false;
    if (!registrySet) {
        ::setenv("VP_REGISTRY_DIR", (kWorkDir + "/anchor_registry").c_str(), 1);
        registrySet = true;
    }
    const Clock::time_point t0 = Clock::now();
    benchlink::EngineLink link;
    link.StartCore();
    link.UseLoopback(unit.port);
    if (!link.Connect()) return -1;
    CVMCmdRead read(0);
    CDataBuffer buffer;
    if (link.engine->ReadTable(&read, buffer, 10000) != 0 || buffer.GetSize() == 0) return -1;
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    link.Close();
    return s;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Each iteration starts the console, then the bare window, then reads the
// administration table in process, so all three meet the same load. The
// counters are medians over the iterations:
//   console_ms, console_rss_kb   the console to on line, its resident memory;
//   bare_ms, bare_rss_kb         the bare window to its first paint;
//   admin_read_ms                connecting, logging in and reading the table;
//   time_ratio                   console_ms / (bare_ms + admin_read_ms);
//   rss_ratio                    console_rss_kb / bare_rss_kb;
//   own_clock_ms                 the console's time by its own clock.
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

    if (!startConsole(env).ok || !startBareWindow(env).ok) {
        state.SkipWithError("the console did not come on line or the bare window did not start");
        return;
    }
    std::vector<double> consoleMs, consoleRss, bareMs, bareRss, adminMs, ownMs;
    for (auto _ : state) {
        const StartResult r = startConsole(env);
        const StartResult bare = startBareWindow(env);
        const double admin = adminReadSeconds(unit);
        if (!r.ok || !bare.ok || admin < 0) {
            state.SkipWithError("the console did not come on line, the bare window did not start or the read failed");
            break;
        }
        state.SetIterationTime(r.seconds);
        consoleMs.push_back(r.seconds * 1e3);
        consoleRss.push_back(static_cast<double>(r.ownRssKb));
        ownMs.push_back(static_cast<double>(r.ownMs));
        bareMs.push_back(bare.seconds * 1e3);
        bareRss.push_back(static_cast<double>(bare.ownRssKb));
        adminMs.push_back(admin * 1e3);
    }
    if (!consoleMs.empty()) {
        const double c = median(consoleMs), b = median(bareMs), a = median(adminMs);
        const double cr = median(consoleRss), br = median(bareRss);
        state.counters["console_ms"] = c;
        state.counters["console_rss_kb"] = cr;
        state.counters["own_clock_ms"] = median(ownMs);
        state.counters["bare_ms"] = b;
        state.counters["bare_rss_kb"] = br;
        state.counters["admin_read_ms"] = a;
        state.counters["time_ratio"] = b + a > 0 ? c / (b + a) : 0;
        state.counters["rss_ratio"] = br > 0 ? cr / br : 0;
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
