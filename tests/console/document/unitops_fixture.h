// A document connected to the unit simulator through the core object's own
// engines, on a window-free user-interface thread: the frame's messages
// (1029 worker texts, 1033 the lent utility engine) are served, message
// boxes are answered from a script, and the simulator answers every command
// of the document's unit operations and can refuse each.
#pragma once

#include "console/document/main_loop.h"
#include "tests/console/document/support.h"
#include "tests/support/simulator_fixture.h"

#include "console/document/raduraddoc.h"
#include "console/shell/headless_progress.h"
#include "console/common/messages.h"
#include "console/document/paths.h"
#include "core/engines/utility.h"
#include "core/transport/transportengine.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/handlers_unitops.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace doctest {

inline unitsim::Config UnitOpsConfig() {
    unitsim::Config c;
    c.layout = 10;
    c.countryValues = {3, 0, 0, 0};
    return c;
}

// Message boxes: records each text and type, answers from a script (OK when
// the script is empty).
class AnsweringBoxes : public radurad::MessageBoxService {
public:
    int Show(const std::string& text, uint32_t type) override {
        std::lock_guard lk(lock);
        shown.push_back({text, type});
        if (answers.empty()) return radurad::mb::kIdOk;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    std::vector<std::string> Texts() {
        std::lock_guard lk(lock);
        std::vector<std::string> out;
        for (auto& s : shown) out.push_back(s.first);
        return out;
    }
    void Clear() {
        std::lock_guard lk(lock);
        shown.clear();
        answers.clear();
    }
    std::mutex lock;
    std::vector<std::pair<std::string, uint32_t>> shown;
    std::vector<int> answers;
};

class UnitOpsTest : public coretest::SimulatorCoreTest {
protected:
    UnitOpsTest() : SimulatorCoreTest("/tmp/unitops_tests_registry", UnitOpsConfig()) {}

    void SetUp() override {
        SimulatorCoreTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(StartTextEngine());
        coretest::setSetting("ConsoleCommandPause", 0u);
        maintenance = unitsim::installMaintenanceHandlers(sim);
        ops = unitsim::installUnitOpsHandlers(sim);
        ui.SetFrameHandler([this](uint32_t msg, uintptr_t w, intptr_t l) -> intptr_t {
            if (msg == radurad::frame_msg::kGetCoreObject && w == 1) {
                SPtr<COstrellModule> utility = core->GetEngine(OstrellEngine::Utility);
                return reinterpret_cast<intptr_t>(utility.Detach());
            }
            std::lock_guard lk(lock);
            if (msg == radurad::frame_msg::kShowMessage)
                frameTexts.push_back({reinterpret_cast<const char*>(w), static_cast<uint32_t>(l) & ~radurad::kPostedTextFlag});
            return 1;
        });
        params.block = &tcp;
        transport = core->GetTransportEngine();
        ASSERT_TRUE(transport);
        ASSERT_EQ(transport->Connect(&params), 0) << transport->GetLastConnectError().c_str();
        folder = TestFolder();
        // A data folder of this test's own: the temporary files have fixed names.
        ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        std::filesystem::create_directories(std::filesystem::path(radurad::GetDataFilePath("x")).parent_path());
        image = folder + "/defaultadmi200.adm";
        WriteFile(image, MakeImage(2));
    }

    void TearDown() override {
        if (transport) transport->Disconnect(0);
        transport.Reset();
        SimulatorCoreTest::TearDown();
    }

    radurad::DocumentServices Services() {
        radurad::DocumentServices s;
        s.mainWindow = &ui.Frame();
        s.messageBox = &boxes;
        s.defaultImagePath = image;
        s.transport = [this] { return transport; };
        s.core = [this] { return core; };
        s.makeProgressView = [this](bool) {
            auto v = std::make_unique<radurad::HeadlessProgressView>(ui);
            lastView = v.get();
            return v;
        };
        return s;
    }

    // The worker's texts so far; waits (serving the user-interface thread)
    // until at least `expected` came: a worker shows its text after its
    // window has closed.
    std::vector<std::string> FrameTexts(size_t expected = 0) {
        if (expected)
            ui.PumpUntil(
                [&] {
                    std::lock_guard lk(lock);
                    return frameTexts.size() >= expected;
                },
                10000);
        std::lock_guard lk(lock);
        std::vector<std::string> out;
        for (auto& f : frameTexts) out.push_back(f.first);
        return out;
    }
    void ClearRecords() {
        {
            std::lock_guard lk(lock);
            frameTexts.clear();
        }
        boxes.Clear();
        sim.clearTranscript();
    }
    // Commands with this code the unit received, in order.
    std::vector<unitsim::TranscriptEntry> Received(uint32_t code) {
        std::vector<unitsim::TranscriptEntry> out;
        for (auto& e : sim.transcript())
            if (e.type != unitsim::kData && e.code() == code) out.push_back(e);
        return out;
    }
    bool AllLinesOnline() {
        return maintenance->with([](unitsim::MaintenanceState& st) {
            for (bool off : st.offline)
                if (off) return false;
            return true;
        });
    }
    bool AllLinesOffline() {
        return maintenance->with([](unitsim::MaintenanceState& st) {
            for (bool off : st.offline)
                if (!off) return false;
            return true;
        });
    }
    void Refuse(uint32_t code) {
        ops->with([code](unitsim::UnitOpsState& st) { st.refused.insert(code); });
    }
    void RefuseTable(uint32_t id, uint32_t key) {
        ops->with([&](unitsim::UnitOpsState& st) { st.refusedTables.insert({id, key}); });
    }

    radurad::UiQueue ui;
    AnsweringBoxes boxes;
    std::mutex lock;
    std::vector<std::pair<std::string, uint32_t>> frameTexts;
    std::shared_ptr<unitsim::Maintenance> maintenance;
    std::shared_ptr<unitsim::UnitOps> ops;
    SPtr<CTransportEngine> transport;
    std::string folder;
    std::string image;
    radurad::HeadlessProgressView* lastView = nullptr;
};

}  // namespace doctest
