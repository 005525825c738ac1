// Table transfer through the transport engine against the unit simulator
// over loopback, next to a bare stop-and-wait exchange of the same packets
// between two plain sockets. Each run reports the engine's time per table,
// the bare exchange's time, and their ratio (of the sums, and the median of
// each iteration's own pair).
//
// Each run starts its own threads, and where they land moves a 16 KiB
// table's processor times by up to half either way from run to run: read
// the ratios as the median of many repetitions (--benchmark_repetitions=15).

#include <benchmark/benchmark.h>

#include "bench/support/engine_link.h"

#include "core/foundation/ostrell.h"
#include "core/foundation/ostrellconfig.h"
#include "core/protocol/commands.h"
#include "core/transport/transportengine.h"
#include "platform/registry.h"
#include "tools/unitsim/simulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kReadTable = 50;
constexpr uint32_t kWriteTable = 51;

// Processor time of the calling thread.
double threadCpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The calling thread's context switches so far: the times it slept (waiting
// for the peer) and the times it was put off its processor.
struct Switches {
    long waits = 0, preempted = 0;
};

Switches threadSwitches() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return {usage.ru_nvcsw, usage.ru_nivcsw};
}

// The calling thread's processor time per table for the three exchanges,
// and its context switches in each.
struct CpuTimes {
    double engine = 0, bare = 0, sim = 0;
    Switches engineSwitches, simSwitches;
    void countSwitches(const Switches& s0, const Switches& s1, const Switches& s2, const Switches& s3) {
        engineSwitches.waits += s1.waits - s0.waits;
        engineSwitches.preempted += s1.preempted - s0.preempted;
        simSwitches.waits += s3.waits - s2.waits;
        simSwitches.preempted += s3.preempted - s2.preempted;
    }
};

void putU32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t getU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// ---------------------------------------------------------------- bare sockets

bool writeAll(int fd, const unsigned char* p, size_t n) {
    while (n) {
        ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

bool readAll(int fd, unsigned char* p, size_t n) {
    while (n) {
        ssize_t k = ::recv(fd, p, n, 0);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

bool sendPacket(int fd, uint16_t type, const unsigned char* payload, uint16_t n) {
    unsigned char buf[4 + 512];
    buf[0] = static_cast<unsigned char>(type);
    buf[1] = static_cast<unsigned char>(type >> 8);
    buf[2] = static_cast<unsigned char>(n);
    buf[3] = static_cast<unsigned char>(n >> 8);
    std::memcpy(buf + 4, payload, n);
    return writeAll(fd, buf, 4u + n);
}

bool sendWords(int fd, std::initializer_list<uint32_t> words) {
    unsigned char payload[16];
    size_t n = 0;
    for (uint32_t w : words) {
        putU32(payload + n, w);
        n += 4;
    }
    return sendPacket(fd, 0, payload, static_cast<uint16_t>(n));
}

// Reads one packet; returns its type, or -1 when the link ended.
int readPacket(int fd, Bytes& payload) {
    unsigned char header[4];
    if (!readAll(fd, header, 4)) return -1;
    const uint16_t n = static_cast<uint16_t>(header[2] | header[3] << 8);
    payload.resize(n);
    if (n && !readAll(fd, payload.data(), n)) return -1;
    return header[0] | header[1] << 8;
}

void noDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The unit's side of the bare exchange, one thread, blocking sockets.
class BarePeer {
public:
    explicit BarePeer(const Bytes& table) : m_table(table) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 1);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_client = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(m_client, reinterpret_cast<sockaddr*>(&a), sizeof a);
        m_peer = ::accept(m_listen, nullptr, nullptr);
        noDelay(m_client);
        noDelay(m_peer);
        m_thread = std::thread([this] { Serve(); });
    }

    ~BarePeer() {
        ::shutdown(m_client, SHUT_RDWR);
        m_thread.join();
        ::close(m_client);
        ::close(m_peer);
        ::close(m_listen);
    }

    int client() const { return m_client; }
    // The processor the peer sent its last packet from.
    int lastCpu() const { return m_lastCpu.load(std::memory_order_relaxed); }

private:
    void noteCpu() { m_lastCpu.store(::sched_getcpu(), std::memory_order_relaxed); }

    void Serve() {
        Bytes p;
        for (;;) {
            if (readPacket(m_peer, p) != 0 || p.size() < 4) return;
            const uint32_t code = getU32(p.data());
            if (code == PA_READ) {
                noteCpu();
                sendWords(m_peer, {AP_RETURN_OK, static_cast<uint32_t>(m_table.size())});
                if (readPacket(m_peer, p) != 0)  // READY
                    return;
                for (size_t off = 0; off < m_table.size(); off += 508) {
                    const auto n = static_cast<uint16_t>(std::min<size_t>(508, m_table.size() - off));
                    noteCpu();
                    sendPacket(m_peer, 1, m_table.data() + off, n);
                    if (readPacket(m_peer, p) != 0)  // RETURN_OK
                        return;
                }
            } else if (code == PA_WRITE && p.size() >= 16) {
                const uint32_t size = getU32(p.data() + 12);
                m_received.resize(size);
                noteCpu();
                sendWords(m_peer, {AP_READY});
                size_t got = 0;
                do {
                    if (readPacket(m_peer, p) != 1) return;
                    std::memcpy(m_received.data() + got, p.data(), std::min(p.size(), size - got));
                    got += p.size();
                    noteCpu();
                    sendWords(m_peer, {AP_RETURN_OK});
                } while (got < size);
            }
        }
    }

    Bytes m_table;
    Bytes m_received;
    int m_listen = -1, m_client = -1, m_peer = -1;
    std::atomic<int> m_lastCpu{-1};
    std::thread m_thread;
};

// How often the bare peer answered from the processor its client runs on.
// On one processor a round trip needs no wake-up of another processor, which
// on a virtual machine costs about as much as the rest of the round trip: the
// bare exchange's time follows this share, which the scheduler picks.
struct SameCpu {
    const BarePeer& peer;
    long same = 0, answers = 0;
    void note() {
        ++answers;
        if (peer.lastCpu() == ::sched_getcpu()) ++same;
    }
};

bool bareRead(int fd, Bytes& out, SameCpu* cpus = nullptr) {
    Bytes p;
    if (!sendWords(fd, {PA_READ, kReadTable}) || readPacket(fd, p) != 0 || p.size() < 8) return false;
    if (cpus) cpus->note();
    const uint32_t size = getU32(p.data() + 4);
    out.resize(size);
    sendWords(fd, {PA_READY});
    size_t got = 0;
    while (got < size) {
        if (readPacket(fd, p) != 1) return false;
        if (cpus) cpus->note();
        sendWords(fd, {PA_RETURN_OK});
        std::memcpy(out.data() + got, p.data(), std::min(p.size(), size - got));
        got += p.size();
    }
    return true;
}

bool bareWrite(int fd, const Bytes& table, SameCpu* cpus = nullptr) {
    Bytes p;
    if (!sendWords(fd, {PA_WRITE, kWriteTable, 0xFFFFFFFFu, static_cast<uint32_t>(table.size())}) ||
        readPacket(fd, p) != 0)
        return false;
    if (cpus) cpus->note();
    size_t off = 0;
    do {
        const auto n = static_cast<uint16_t>(std::min<size_t>(508, table.size() - off));
        sendPacket(fd, 1, table.data() + off, n);
        if (readPacket(fd, p) != 0) return false;
        if (cpus) cpus->note();
        off += n;
    } while (off < table.size());
    return true;
}

// ---------------------------------------------------------------- the engine

struct EngineSetup : benchlink::EngineLink {
    unitsim::Simulator sim;

    EngineSetup() {
        // A private registry, so the benchmark never touches the user's settings.
        if (!std::getenv("VP_REGISTRY_DIR")) {
            static std::string dir = "/tmp/transport_bench_registry_" + std::to_string(::getpid());
            ::setenv("VP_REGISTRY_DIR", dir.c_str(), 1);
        }
        COstrellConfig::ReleaseInstance();
        if (!sim.start()) return;
        StartCore();
        UseLoopback(sim.port());
        Connect();
    }

    ~EngineSetup() {
        Close();
        sim.stop();
    }

    // What a client does with the notifications between two tables.
    void drain() {
        engine->EmptyPCNotificationQueue();
        while (core->GetNextNotification() != -1) {}
        sim.clearTranscript();
    }
};

// A plain-socket client of a simulator that needs no login: the same
// exchange against the same peer as the engine, without the engine.
struct SimClient {
    unitsim::Simulator sim;
    int fd = -1;

    SimClient() : sim(config()) {
        if (!sim.start()) return;
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(sim.port());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            fd = -1;
            return;
        }
        noDelay(fd);
    }
    ~SimClient() {
        if (fd >= 0) ::close(fd);
        sim.stop();
    }
    static unitsim::Config config() {
        unitsim::Config c;
        c.requireLogin = false;
        return c;
    }
};

Bytes tableOf(size_t size) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 13 + 1);
    return b;
}

// The median of the iterations' own engine/bare ratios: each pair ran back to
// back, so a pause of the machine that hits one exchange moves one ratio of
// many instead of the sums.
double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void report(benchmark::State& state, double engineSeconds, double bareSeconds, double simSeconds, size_t size,
            const CpuTimes& cpu, const std::vector<double>& pairRatios, const SameCpu& bareCpus) {
    const double n = static_cast<double>(state.iterations());
    state.counters["bare_same_cpu"] =
        bareCpus.answers > 0 ? static_cast<double>(bareCpus.same) / static_cast<double>(bareCpus.answers) : 0;
    state.counters["median_ratio"] = medianOf(pairRatios);
    state.counters["engine_cpu_ms"] = cpu.engine / n * 1e3;
    state.counters["bare_cpu_ms"] = cpu.bare / n * 1e3;
    state.counters["sim_client_cpu_ms"] = cpu.sim / n * 1e3;
    state.counters["cpu_ratio"] = cpu.bare > 0 ? cpu.engine / cpu.bare : 0;
    // The engine's own cost: the same exchange with the same simulator, without the engine.
    state.counters["cpu_ratio_vs_sim_client"] = cpu.sim > 0 ? cpu.engine / cpu.sim : 0;
    state.counters["cpu_goal_ratio"] = 1.1;
    // Context switches per table: sleeps for the peer and preemptions.
    state.counters["engine_waits"] = static_cast<double>(cpu.engineSwitches.waits) / n;
    state.counters["engine_preempted"] = static_cast<double>(cpu.engineSwitches.preempted) / n;
    state.counters["sim_client_waits"] = static_cast<double>(cpu.simSwitches.waits) / n;
    state.counters["sim_client_preempted"] = static_cast<double>(cpu.simSwitches.preempted) / n;
    state.counters["engine_ms"] = engineSeconds / n * 1e3;
    state.counters["bare_ms"] = bareSeconds / n * 1e3;
    state.counters["ratio"] = bareSeconds > 0 ? engineSeconds / bareSeconds : 0;
    // The simulator's own share: a plain-socket client against it.
    state.counters["sim_client_ms"] = simSeconds / n * 1e3;
    state.counters["ratio_vs_sim_client"] = simSeconds > 0 ? engineSeconds / simSeconds : 0;
    state.counters["goal_ratio"] = 1.3;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_ReadTable(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    const Bytes table = tableOf(size);
    // Each run starts its own simulator and engine, as it starts its own bare
    // peer and plain-socket client: a peer thread that lives longer than the
    // others would carry its place on a busy machine from run to run.
    EngineSetup s;
    if (!s.ok) {
        state.SkipWithError("engine did not connect");
        return;
    }
    s.sim.setTable(kReadTable, table);
    BarePeer bare(table);
    SameCpu bareCpus{bare};
    SimClient simClient;
    simClient.sim.setTable(kReadTable, table);
    // Each side reads into its own buffer, kept from table to table.
    Bytes bareOut;
    CDataBuffer buffer;
    double engineSeconds = 0, bareSeconds = 0, simSeconds = 0;
    CpuTimes cpu;
    std::vector<double> pairRatios;
    for (auto _ : state) {
        CVMCmdRead read(kReadTable);
        const Switches w0 = threadSwitches();
        const double c0 = threadCpuSeconds();
        auto t0 = Clock::now();
        const long rc = s.engine->ReadTable(&read, buffer, 5000);
        auto t1 = Clock::now();
        const double c1 = threadCpuSeconds();
        const Switches w1 = threadSwitches();
        // Each exchange's processor time starts after the switch count was read.
        const double c1b = threadCpuSeconds();
        // The processor clock is read outside each exchange's own times.
        const auto b0 = Clock::now();
        const bool bareOk = bareRead(bare.client(), bareOut, &bareCpus);
        auto t2 = Clock::now();
        const double c2 = threadCpuSeconds();
        const Switches w2 = threadSwitches();
        const double c2b = threadCpuSeconds();
        const auto s0 = Clock::now();
        const bool simOk = bareRead(simClient.fd, bareOut);
        auto t3 = Clock::now();
        const double c3 = threadCpuSeconds();
        const Switches w3 = threadSwitches();
        cpu.countSwitches(w0, w1, w2, w3);
        cpu.engine += c1 - c0;
        cpu.bare += c2 - c1b;
        cpu.sim += c3 - c2b;
        simClient.sim.clearTranscript();
        simSeconds += std::chrono::duration<double>(t3 - s0).count();
        if (rc != 0 || !bareOk || !simOk || buffer.GetSize() != size) {
            state.SkipWithError("transfer failed");
            break;
        }
        const double engineOnce = std::chrono::duration<double>(t1 - t0).count();
        const double bareOnce = std::chrono::duration<double>(t2 - b0).count();
        engineSeconds += engineOnce;
        bareSeconds += bareOnce;
        if (bareOnce > 0) pairRatios.push_back(engineOnce / bareOnce);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        s.drain();
    }
    report(state, engineSeconds, bareSeconds, simSeconds, size, cpu, pairRatios, bareCpus);
}

void BM_WriteTable(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    const Bytes table = tableOf(size);
    EngineSetup s;
    if (!s.ok) {
        state.SkipWithError("engine did not connect");
        return;
    }
    BarePeer bare(table);
    SameCpu bareCpus{bare};
    SimClient simClient;
    double engineSeconds = 0, bareSeconds = 0, simSeconds = 0;
    CpuTimes cpu;
    std::vector<double> pairRatios;
    for (auto _ : state) {
        CVMCmdWrite write;
        write.SetTableID(kWriteTable);
        write.SetSizeOfData(static_cast<uint32_t>(size));
        const Switches w0 = threadSwitches();
        const double c0 = threadCpuSeconds();
        auto t0 = Clock::now();
        const long rc = s.engine->WriteTable(&write, table.data(), 5000);
        auto t1 = Clock::now();
        const double c1 = threadCpuSeconds();
        const Switches w1 = threadSwitches();
        // Each exchange's processor time starts after the switch count was read.
        const double c1b = threadCpuSeconds();
        // The processor clock is read outside each exchange's own times.
        const auto b0 = Clock::now();
        const bool bareOk = bareWrite(bare.client(), table, &bareCpus);
        auto t2 = Clock::now();
        const double c2 = threadCpuSeconds();
        const Switches w2 = threadSwitches();
        const double c2b = threadCpuSeconds();
        const auto s0 = Clock::now();
        const bool simOk = bareWrite(simClient.fd, table);
        auto t3 = Clock::now();
        const double c3 = threadCpuSeconds();
        const Switches w3 = threadSwitches();
        cpu.countSwitches(w0, w1, w2, w3);
        cpu.engine += c1 - c0;
        cpu.bare += c2 - c1b;
        cpu.sim += c3 - c2b;
        simClient.sim.clearTranscript();
        simSeconds += std::chrono::duration<double>(t3 - s0).count();
        if (rc != 0 || !bareOk || !simOk) {
            state.SkipWithError("transfer failed");
            break;
        }
        const double engineOnce = std::chrono::duration<double>(t1 - t0).count();
        const double bareOnce = std::chrono::duration<double>(t2 - b0).count();
        engineSeconds += engineOnce;
        bareSeconds += bareOnce;
        if (bareOnce > 0) pairRatios.push_back(engineOnce / bareOnce);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        s.drain();
    }
    report(state, engineSeconds, bareSeconds, simSeconds, size, cpu, pairRatios, bareCpus);
}

BENCHMARK(BM_ReadTable)->Arg(16784)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTable)->Arg(16784)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
