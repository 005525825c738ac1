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
#include "tests/support/simulator_fixture.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace corerest {

using namespace std::chrono_literals;
using coretest::deleteSetting;
using coretest::setSetting;

// A transport engine of its own, bound to the core, not yet connected.
class ConnectionTest : public coretest::SimulatorCoreTest {
protected:
    ConnectionTest() : coretest::SimulatorCoreTest("/tmp/corerest_tests_registry") {}

    void SetUp() override {
        SimulatorCoreTest::SetUp();
        if (HasFatalFailure()) return;
        setSetting("ModemHangUpDelay", 0);
        setSetting("ModemSettleDelay", 0);
        engine = SPtr<CTransportEngine>::Adopt(new CTransportEngine());
        engine->SetOstrell(core.get());
    }

    void TearDown() override {
        if (engine) {
            engine->Disconnect(0);
            engine.Reset();
        }
        SimulatorCoreTest::TearDown();
        for (const char* name : {"EnableFileLayer", "FileLayer_INPUT", "FileLayer_OUTPUT", "DialUpUser"})
            deleteSetting(name);
    }

    // Codes of the commands the unit received, in order.
    std::vector<uint32_t> commandsReceived() {
        std::vector<uint32_t> out;
        for (auto& e : sim.transcript())
            if (e.type == unitsim::kCommand && e.code()) out.push_back(*e.code());
        return out;
    }

    SPtr<CTransportEngine> engine;
};

}  // namespace corerest
