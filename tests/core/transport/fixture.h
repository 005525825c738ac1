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
#include "tests/support/core_settings.h"
#include "tests/support/simulator_fixture.h"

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
using coretest::deleteSetting;
using coretest::pattern;
using coretest::setSetting;
using coretest::threadCount;
using coretest::threadsBackTo;

struct Progress {
    int code;
    std::optional<uint32_t> value;
    bool operator==(const Progress&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Progress& p) {
    os << "{" << p.code;
    if (p.value) os << ", " << *p.value;
    return os << "}";
}

// A transport engine of its own, bound to the core, ready to connect to the
// simulator; no connection thread may outlive a test.
class TransportTest : public coretest::SimulatorCoreTest {
protected:
    explicit TransportTest(unitsim::Config cfg = {})
        : coretest::SimulatorCoreTest("/tmp/transport_tests_registry", std::move(cfg)) {}

    void SetUp() override {
        SimulatorCoreTest::SetUp();
        if (HasFatalFailure()) return;
        engine = SPtr<CTransportEngine>::Adopt(new CTransportEngine());
        engine->SetOstrell(core.get());
        baseline = threadCount();
        params.block = &tcp;
    }

    void TearDown() override {
        if (engine) {
            engine->Disconnect(0);
            EXPECT_TRUE(threadsBackTo(baseline)) << "a connection thread is still running";
            engine.Reset();
        }
        SimulatorCoreTest::TearDown();
    }

    void connect() {
        ASSERT_EQ(engine->Connect(&params), 0) << engine->GetLastConnectError().c_str();
        ASSERT_TRUE(engine->IsConnected());
    }

    // Every client notification code queued so far.
    std::vector<int> notifications() {
        std::vector<int> codes;
        for (int code; (code = core->GetNextNotification()) != -1;) codes.push_back(code);
        return codes;
    }

    std::vector<Progress> progress() {
        std::vector<Progress> out;
        CPCNotification* record = nullptr;
        while (engine->GetPCNotification(&record) == 0) {
            Progress p{record->GetNotificationCode(), std::nullopt};
            uint32_t word = 0;
            if (record->GetDataWord(word)) p.value = word;
            out.push_back(p);
            record->Release();
        }
        return out;
    }

    // Packets of one kind the unit received, in order.
    std::vector<unitsim::TranscriptEntry> received(uint16_t type) {
        std::vector<unitsim::TranscriptEntry> out;
        for (auto& e : sim.transcript())
            if (e.type == type) out.push_back(e);
        return out;
    }

    SPtr<CTransportEngine> engine;
    int baseline = 0;
};

}  // namespace transport_test
