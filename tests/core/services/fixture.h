// Shared set-up of the connection tests: a core object, a transport engine
// bound to it, short time-outs in the test's private registry, and the unit
// simulator on a free loopback port.
#pragma once

#include <gtest/gtest.h>

#include "core/foundation/ostrell.h"
#include "core/foundation/ostrellconfig.h"
#include "core/transport/connectparams.h"
#include "core/transport/transportengine.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "tools/unitsim/simulator.h"
#include "tests/support/core_settings.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace corerest {

using namespace std::chrono_literals;
using coretest::deleteSetting;
using coretest::setSetting;

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        coretest::UseOwnRegistry("/tmp/corerest_tests_registry");
        setSetting("ReceiveTimeout", 1500);
        setSetting("TCPIPSocketConnectTimeout", 400);
        setSetting("TransportIdleStateTimeout", 50);
        setSetting("SendKeepAliveTimer", 5000);
        setSetting("KeepAliveTimeout", 5000);
        setSetting("UserLevelTimeout", 300);
        setSetting("ModemHangUpDelay", 0);
        setSetting("ModemSettleDelay", 0);
        ASSERT_TRUE(sim.start());

        init.notificationKind = OSTRELL_NOTIFY_NONE;
        init.shutdownEvent = &shutdown;
        core = SPtr<ZAZEZIZUDIZuro>::Adopt(new ZAZEZIZUDIZuro());
        core->Initialize(&init);  // engines not built yet may be missing
        while (core->GetNextNotification() != -1) {}
        engine = SPtr<CTransportEngine>::Adopt(new CTransportEngine());
        engine->SetOstrell(core.get());

        params.kind = VM_CONNECT_TCPIP;
        params.userLevel = 1;
        params.SetPassword("");
        params.SetLoginCode("kbe_worn");
    }

    void TearDown() override {
        if (engine) {
            engine->Disconnect(0);
            engine.Reset();
        }
        core->Shutdown();
        core.Reset();
        sim.stop();
        for (const char* name : {"EnableFileLayer", "FileLayer_INPUT", "FileLayer_OUTPUT", "DialUpUser"})
            deleteSetting(name);
    }

    // Waits until the client was told `code`; the codes seen meanwhile are dropped.
    bool waitForNotification(int code, std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            for (int c; (c = core->GetNextNotification()) != -1;)
                if (c == code) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    // Codes of the commands the unit received, in order.
    std::vector<uint32_t> commandsReceived() {
        std::vector<uint32_t> out;
        for (auto& e : sim.transcript())
            if (e.type == unitsim::kCommand && e.code()) out.push_back(*e.code());
        return out;
    }

    unitsim::Simulator sim;
    platform::Event shutdown{true, false};
    _OstrellInitParams init;
    SPtr<ZAZEZIZUDIZuro> core;
    SPtr<CTransportEngine> engine;
    _VMConnectParams params;
};

}  // namespace corerest
