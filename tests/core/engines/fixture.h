// Shared set-up of the engine tests: a core object with its transport engine
// connected to the unit simulator (with the maintenance handlers) over
// loopback, short time-outs in the test's private registry, and a window
// that records the messages the engines send it.
#pragma once

#include <gtest/gtest.h>

#include "core/engines/utility.h"
#include "core/foundation/ostrell.h"
#include "core/foundation/ostrellconfig.h"
#include "core/protocol/commands.h"
#include "core/transport/connectparams.h"
#include "core/transport/transportengine.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/simulator.h"
#include "tests/support/core_settings.h"
#include "tests/support/simulator_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace engines_test {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;
using coretest::deleteSetting;
using coretest::pattern;
using coretest::setSetting;

// A window that records what it is sent and posted. Sent messages run on the
// sender's thread; `onSend` may answer them.
class RecordingWindow : public platform::MessageTarget {
public:
    struct Entry {
        bool sent;
        uint32_t msg;
        uintptr_t wparam;
        intptr_t lparam;
        std::string text;  // the zero-terminated text at lparam of a sent (msg, 1, text)
    };

    std::function<intptr_t(uint32_t, uintptr_t, intptr_t)> onSend;
    bool copyTexts = false;

    bool post(uint32_t msg, uintptr_t wparam, intptr_t lparam) override {
        add({false, msg, wparam, lparam, {}});
        return true;
    }

    intptr_t send(uint32_t msg, uintptr_t wparam, intptr_t lparam) override {
        Entry e{true, msg, wparam, lparam, {}};
        if (copyTexts && wparam == 1 && lparam) e.text = reinterpret_cast<const char*>(lparam);
        add(e);
        return onSend ? onSend(msg, wparam, lparam) : 0;
    }

    std::vector<Entry> entries() const {
        std::lock_guard<std::mutex> lock(m_mu);
        return m_entries;
    }

    // Waits until `count` entries arrived.
    bool waitFor(size_t count, std::chrono::milliseconds timeout) const {
        std::unique_lock<std::mutex> lock(m_mu);
        return m_cv.wait_for(lock, timeout, [&] { return m_entries.size() >= count; });
    }

private:
    void add(Entry e) {
        std::lock_guard<std::mutex> lock(m_mu);
        m_entries.push_back(std::move(e));
        m_cv.notify_all();
    }

    mutable std::mutex m_mu;
    mutable std::condition_variable m_cv;
    std::vector<Entry> m_entries;
};

// The core's own transport engine connected to the simulator, which also
// answers the maintenance commands, and a utility engine.
class EngineTest : public coretest::SimulatorCoreTest {
protected:
    explicit EngineTest(unitsim::Config cfg = {})
        : coretest::SimulatorCoreTest("/tmp/engines_tests_registry", std::move(cfg)) {
        maintenance = unitsim::installMaintenanceHandlers(sim);
    }

    void SetUp() override {
        SimulatorCoreTest::SetUp();
        if (HasFatalFailure()) return;
        setSetting(vmutility::kConsolePauseSetting, 0);
        deleteSetting("MaxTableSize");
        transport = core->GetTransportEngine();
        ASSERT_TRUE(transport);
        utility = bind(new CUtilityEngine());
        params.block = &tcp;
        connect();
    }

    void TearDown() override {
        if (transport) {
            transport->Disconnect(0);
        }
        utility.Reset();
        transport.Reset();
        SimulatorCoreTest::TearDown();
    }

    // A new engine bound to the core; the test holds its only reference.
    template <class T>
    SPtr<T> bind(T* engine) {
        auto held = SPtr<T>::Adopt(engine);
        held->SetOstrell(core.get());
        return held;
    }

    void connect() {
        ASSERT_EQ(transport->Connect(&params), 0) << transport->GetLastConnectError().c_str();
        sim.clearTranscript();
        transport->EmptyPCNotificationQueue();
    }

    // Commands (code and payload words) the unit received, the PC's
    // acknowledgements of data packets left out: the last one of an exchange
    // may reach the unit after the test cleared the transcript.
    std::vector<std::vector<uint32_t>> commands() {
        std::vector<std::vector<uint32_t>> out;
        for (auto& e : sim.transcript()) {
            if (e.type != unitsim::kCommand && e.type != unitsim::kTraceCommand) continue;
            if (e.code() == unitsim::pa::ReturnOk) continue;
            std::vector<uint32_t> words;
            for (size_t i = 0; e.word(i); ++i) words.push_back(*e.word(i));
            out.push_back(words);
        }
        return out;
    }

    std::vector<uint32_t> commandCodes() {
        std::vector<uint32_t> out;
        for (auto& words : commands())
            if (!words.empty()) out.push_back(words[0]);
        return out;
    }

    // The data packets' payloads the unit received, joined.
    Bytes dataReceived() {
        Bytes out;
        for (auto& e : sim.transcript())
            if (e.type == unitsim::kData) out.insert(out.end(), e.payload.begin(), e.payload.end());
        return out;
    }

    // The progress codes queued so far.
    std::vector<int> progressCodes() {
        std::vector<int> out;
        CPCNotification* record = nullptr;
        while (transport->GetPCNotification(&record) == 0) {
            out.push_back(record->GetNotificationCode());
            record->Release();
        }
        return out;
    }

    void setFaults(const std::function<void(unitsim::Faults&)>& change) {
        unitsim::Faults f = sim.faults();
        change(f);
        sim.setFaults(f);
    }

    template <class Fn>
    auto state(Fn&& fn) {
        return maintenance->with(std::forward<Fn>(fn));
    }

    std::shared_ptr<unitsim::Maintenance> maintenance;
    SPtr<CTransportEngine> transport;
    SPtr<CUtilityEngine> utility;
};

constexpr uint32_t kAll = 0xFFFFFFFF;

using coretest::eventually;

}  // namespace engines_test
