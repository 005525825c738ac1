// The shared set-up of every test that talks to the unit simulator through a
// core object: the test's private registry with short time-outs, the
// simulator on a free loopback port, an initialised core object and the
// connect record of a TCP/IP link to the simulator. Suites derive from it and
// add the engines they test.
#pragma once

#include <gtest/gtest.h>

#include "core/foundation/ostrell.h"
#include "core/transport/connectparams.h"
#include "platform/sync.h"
#include "tests/support/core_settings.h"
#include "tools/unitsim/simulator.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace coretest {

class SimulatorCoreTest : public ::testing::Test {
protected:
    explicit SimulatorCoreTest(const char* registryFallback, unitsim::Config cfg = {})
        : sim(std::move(cfg)), m_registryFallback(registryFallback) {}

    void SetUp() override {
        UseOwnRegistry(m_registryFallback);
        // Short time-outs keep the suites fast; keep-alive stays slow unless a test asks.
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
        while (core->GetNextNotification() != -1) {}

        tcp.SetAddress("127.0.0.1");
        tcp.port = sim.port();
        params.kind = VM_CONNECT_TCPIP;
        params.userLevel = 1;
        params.SetPassword("");
        params.SetLoginCode("kbe_worn");
    }

    void TearDown() override {
        if (core) core->Shutdown();
        core.Reset();
        sim.stop();
    }

    // Waits until the client was told `code`; the codes seen meanwhile are dropped.
    bool waitForNotification(int code, std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            for (int c; (c = core->GetNextNotification()) != -1;)
                if (c == code) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    unitsim::Simulator sim;
    platform::Event shutdown{true, false};
    _OstrellInitParams init;
    SPtr<ZAZEZIZUDIZuro> core;
    _VMTCPIPConnectParams tcp;
    _VMConnectParams params;

private:
    const char* m_registryFallback;
};

// Polls until the condition holds (what the unit does after the PC's last
// acknowledgement happens after the engine's call has returned).
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace coretest
