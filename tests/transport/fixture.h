// Shared set-up of the transport tests: a core object, a transport engine
// bound to it, short time-outs in the test's private registry, and the unit
// simulator on a free loopback port.
#pragma once

#include <gtest/gtest.h>

#include "core/foundation/ostrell.h"
#include "core/foundation/ostrellconfig.h"
#include "core/protocol/commands.h"
#include "core/transport/connectparams.h"
#include "core/transport/tcpiplayer.h"
#include "core/transport/transportengine.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "tools/unitsim/simulator.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <functional>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace transport_test {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Takes the number from the "Threads:" line of /proc/self/status; stoi skips the blank space
// before the digits. The result is -1 when no such line can be read.
inline int threadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

// Waits until the process runs `count` threads again (threads that were
// joined leave /proc a moment later).
inline bool threadsBackTo(int count, std::chrono::milliseconds timeout = 5000ms)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (threadCount() != count) {
        // The deadline is looked at only after a mismatch, so the count is compared at least once
        // even with a zero timeout. The match is exact: too few threads also keep it waiting.
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Writes the value, then releases the configuration instance so that settings it held before are
// not kept. A failed ASSERT leaves only this helper; the calling test goes on unless it checks for
// a fatal failure.
inline void setSetting(const char* name, uint32_t value)
{
    platform::RegKey key;
    ASSERT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser,
                                     std::string(kOstrellRegistryKey) + "\\" + kOstrellSettingsSection, key, true),
              platform::RegResult::Ok);
    ASSERT_EQ(key.setDword(name, value), platform::RegResult::Ok);
    COstrellConfig::ReleaseInstance();
}

// Unlike setSetting, this reports no failure when the key cannot be opened, and it releases the
// configuration instance in either case.
inline void deleteSetting(const char* name)
{
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser,
                               std::string(kOstrellRegistryKey) + "\\" + kOstrellSettingsSection, key, true) ==
        platform::RegResult::Ok)
        key.deleteValue(name);
    COstrellConfig::ReleaseInstance();
}

// One progress record in a form tests can compare. A record without a data word differs from one
// whose word is 0.
struct Progress {
    int code;
    std::optional<uint32_t> value;
    bool operator==(const Progress&) const = default;
};

// Lets GoogleTest print mismatches readably: "{5, 10}" with a value, "{5}" without.
inline std::ostream& operator<<(std::ostream& os, const Progress& p)
{
    os << "{" << p.code;
    if (p.value)
        os << ", " << *p.value;
    return os << "}";
}

// Gives each test a connected set of simulator, core and engine, but leaves the connection itself
// to the test. Tests may adjust tcp and params between SetUp and connect().
class TransportTest : public ::testing::Test {
protected:
    explicit TransportTest(unitsim::Config cfg = {}) : sim(std::move(cfg)) {}

    void SetUp() override
    {
        // A fresh registry of its own for every test: CTest runs them side by side.
        static const std::string base = std::getenv("VP_REGISTRY_DIR") ? std::getenv("VP_REGISTRY_DIR") : "/tmp/transport_tests_registry";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The base was read once, before the first setenv below. Read anew for each test, it would
        // name the previous test's folder and the folders would nest.
        const std::string dir = base + "/" + info->test_suite_name() + "." + info->name();
        // Settings left by an earlier run of the same test must not leak into this one.
        std::filesystem::remove_all(dir);
        ::setenv("VP_REGISTRY_DIR", dir.c_str(), 1);
        COstrellConfig::ReleaseInstance();
        // Short time-outs keep the suite fast; keep-alive stays slow unless a test asks.
        setSetting("ReceiveTimeout", 1500);
        setSetting("TCPIPSocketConnectTimeout", 400);
        setSetting("TransportIdleStateTimeout", 50);
        setSetting("SendKeepAliveTimer", 5000);
        setSetting("KeepAliveTimeout", 5000);
        setSetting("UserLevelTimeout", 300);
        ASSERT_TRUE(sim.start());

        init.notificationKind = OSTRELL_NOTIFY_NONE;
        init.shutdownEvent = &shutdown;
        core = SPtr<ZAZEZIZUDIZuro>::Adopt(new ZAZEZIZUDIZuro());
        core->Initialize(&init);  // engines other components have not built yet may be missing
        // Empties the queue, where -1 means nothing is left, so that tests see only the
        // notifications they cause.
        while (core->GetNextNotification() != -1) {
        }
        engine = SPtr<CTransportEngine>::Adopt(new CTransportEngine());
        engine->SetOstrell(core.get());
        // Counted with simulator, core and engine in place but before any connection, so TearDown
        // can tell whether the connection's threads have ended.
        baseline = threadCount();

        tcp.SetAddress("127.0.0.1");
        // The port is known only once the simulator has started.
        tcp.port = sim.port();
        params.kind = VM_CONNECT_TCPIP;
        params.userLevel = 1;
        params.SetPassword("");
        params.SetLoginCode("kbe_worn");
        params.block = &tcp;
    }

    void TearDown() override
    {
        if (engine) {
            // Disconnect comes before the thread check, and the engine is released after it,
            // because the baseline was counted while the engine existed.
            engine->Disconnect(0);
            EXPECT_TRUE(threadsBackTo(baseline)) << "a connection thread is still running";
            engine.Reset();
        }
        // The engine was handed a plain pointer to the core, so the core goes only after the
        // engine.
        core->Shutdown();
        core.Reset();
        sim.stop();
    }

    void connect()
    {
        ASSERT_EQ(engine->Connect(&params), 0) << engine->GetLastConnectError().c_str();
        ASSERT_TRUE(engine->IsConnected());
    }

    // Every client notification code queued so far.
    std::vector<int> notifications()
    {
        // Reading removes the codes, so a second call returns only what was queued since.
        std::vector<int> codes;
        for (int code; (code = core->GetNextNotification()) != -1;)
            codes.push_back(code);
        return codes;
    }

    // Waits until the client was told `code`; the codes seen meanwhile are dropped.
    bool waitForNotification(int code, std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            // A match returns at once and leaves later codes in the queue for the next call.
            for (int c; (c = core->GetNextNotification()) != -1;)
                if (c == code)
                    return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    std::vector<Progress> progress()
    {
        std::vector<Progress> out;
        CPCNotification* record = nullptr;
        while (engine->GetPCNotification(&record) == 0) {
            Progress p{record->GetNotificationCode(), std::nullopt};
            uint32_t word = 0;
            if (record->GetDataWord(word))
                p.value = word;
            out.push_back(p);
            // The code and data word are copied out first, since the record must not be used after
            // its release.
            record->Release();
        }
        return out;
    }

    // Packets of one kind the unit received, in order.
    std::vector<unitsim::TranscriptEntry> received(uint16_t type)
    {
        std::vector<unitsim::TranscriptEntry> out;
        for (auto& e : sim.transcript())
            if (e.type == type)
                out.push_back(e);
        return out;
    }

    // Members are destroyed in reverse order, so the simulator outlives the core and engine, and
    // the engine goes before the core.
    unitsim::Simulator sim;
    platform::Event shutdown{true, false};
    _OstrellInitParams init;
    SPtr<ZAZEZIZUDIZuro> core;
    SPtr<CTransportEngine> engine;
    _VMTCPIPConnectParams tcp;
    _VMConnectParams params;
    int baseline = 0;
};

// Test data whose 512-byte stretches differ. i * 7 alone repeats every 256 bytes; the i >> 9 term
// adds one per stretch, so with seed 0 byte 0 is 0 and byte 512 is 1.
inline Bytes pattern(size_t size, uint8_t seed)
{
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 9));
    return b;
}

}  // namespace transport_test
