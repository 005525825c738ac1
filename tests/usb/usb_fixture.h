// Simulated USB units in front of the unit simulator: each test describes
// its devices, and the host reads them again.
#pragma once

#include <gtest/gtest.h>

#include "tools/unitsim/simulator.h"
#include "usb/driver/host/host.h"

#include <cstdlib>
#include <string>

namespace usbtest {

struct SimDevice {
    std::string serial = "SIM0001";
    std::string product = "QM-ORV200";
    std::string manufacturer = "Quorvella";
    const char* pid = "1682";
    unsigned packet = 64;
    unsigned transfer = 0;
};

inline std::string Describe(uint16_t port, const SimDevice& d) {
    return "port=" + std::to_string(port) + ",pid=" + d.pid + ",serial=" + d.serial + ",product=" + d.product +
           ",manufacturer=" + d.manufacturer + ",packet=" + std::to_string(d.packet) +
           ",transfer=" + std::to_string(d.transfer);
}

class UsbSimTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.start()); }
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
