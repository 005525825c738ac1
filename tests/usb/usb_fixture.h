// Simulated USB units in front of the unit simulator: each test describes
// its devices, and the host reads them again.
#pragma once

#include <gtest/gtest.h>

#include "tools/unitsim/simulator.h"
#include "usb/driver/host/host.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace usbtest {

struct SimDevice {
    std::string serial = "SIM0001";
    std::string product = "QM-ORV200";
    std::string manufacturer = "Quorvella";
    const char* pid = "1682";
    unsigned packet = 64;
    unsigned transfer = 0;
    bool resetsFail = false;
    unsigned configGrow = 0;  // the configuration descriptor grows between its two reads
};

inline std::string Describe(uint16_t port, const SimDevice& d) {
    return "port=" + std::to_string(port) + ",pid=" + d.pid + ",serial=" + d.serial + ",product=" + d.product +
           ",manufacturer=" + d.manufacturer + ",packet=" + std::to_string(d.packet) +
           ",transfer=" + std::to_string(d.transfer) + (d.resetsFail ? ",resets=fail" : "") +
           (d.configGrow ? ",configgrow=" + std::to_string(d.configGrow) : "");
}

// Tests run side by side: each gets a runtime folder of its own for the
// device table and the simulated units' locks. Set before the library
// first uses its table.
inline void OwnRuntimeFolder() {
    static const std::string base = [] {
        const char* v = std::getenv("XDG_RUNTIME_DIR");
        return std::string(v && *v == '/' ? v : "/tmp");
    }();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string dir = base + "/" + info->test_suite_name() + "." + info->name();
    std::filesystem::create_directories(dir);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

class UsbSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        OwnRuntimeFolder();
        ASSERT_TRUE(sim.start());
    }
    void TearDown() override {
        Devices({});
        sim.stop();
    }

    void Devices(const std::vector<SimDevice>& devices) {
        std::string description;
        for (const auto& d : devices) description += Describe(sim.port(), d) + ";";
        ::setenv("VP_USB_SIMBUS", description.c_str(), 1);
        usbhost::Rescan();
    }

    unitsim::Simulator sim;
};

}  // namespace usbtest
