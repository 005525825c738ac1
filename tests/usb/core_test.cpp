// The core's USB layer through the real access library and driver modules,
// over the simulated bus to the unit simulator.

#include "tests/core/services/fixture.h"

#include "core/protocol/commands.h"
#include "core/transport/usblayer.h"
#include "tools/seedconn/seedconn.h"
#include "tests/usb/usb_fixture.h"
#include "usb/driver/host/host.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace usbtest {
namespace {

using namespace std::chrono_literals;

class UsbCore : public corerest::ConnectionTest {
protected:
    void SetUp() override {
        OwnRuntimeFolder();
        ConnectionTest::SetUp();
        if (HasFatalFailure()) return;
        VMUSBDriver::SetLibraryPath("");  // the library beside the core
        ::setenv("VP_USB_SIMBUS", Describe(sim.port(), SimDevice{}).c_str(), 1);
        usbhost::Rescan();
        params.kind = VM_CONNECT_USB;
        params.block = &block;
    }
    void TearDown() override {
        ConnectionTest::TearDown();
        ::setenv("VP_USB_SIMBUS", "", 1);
        usbhost::Rescan();
    }
    void Connect() {
        ASSERT_EQ(CUSBLayer::DetectDevices(found), 1);
        ASSERT_EQ(found.size(), 1u);
        block.device = &found[0];
        ASSERT_EQ(engine->Connect(&params), 0) << engine->GetLastConnectError().c_str();
    }

    std::vector<VMUSBDevice> found;
    _VMUSBConnectParams block;
};

TEST_F(UsbCore, ConnectsAndMovesTablesThroughTheLibraryAndDriver) {
    Connect();
    EXPECT_EQ(found[0].model, "QM-ORV200");
    EXPECT_EQ(found[0].manufacturer, "Quorvella");
    EXPECT_EQ(found[0].identity, "QM-ORV200_SIM0001");
    const auto commands = commandsReceived();
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(commands[0], unitsim::pa::ProductCheck);
    EXPECT_EQ(commands.back(), unitsim::pa::CountryCode);

    // The administration table: many acknowledged data packets, each cut
    // into USB packets and put together again.
    CVMCmdRead read(0);
    CDataBuffer buffer;
    ASSERT_EQ(engine->ReadTable(&read, buffer, 3000), 0);
    const unitsim::Bytes admin = *sim.table(0);
    ASSERT_EQ(buffer.GetSize(), admin.size());
    EXPECT_EQ(std::memcmp(buffer.GetBytes(), admin.data(), admin.size()), 0);

    unitsim::Bytes table(1500);
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 13);
    CVMCmdWrite write;
    write.SetTableID(7);
    write.SetKeyParameter(unitsim::kNoKey);
    write.SetSizeOfData(static_cast<uint32_t>(table.size()));
    ASSERT_EQ(engine->WriteTable(&write, table.data(), 3000), 0);
    EXPECT_EQ(sim.table(7), table);

    EXPECT_EQ(engine->Disconnect(0), 0);
    // Closed: the unit opens again.
    ASSERT_EQ(engine->Connect(&params), 0) << engine->GetLastConnectError().c_str();
    EXPECT_EQ(engine->Disconnect(0), 0);
}

TEST_F(UsbCore, AnUnpluggedUnitEndsTheConnection) {
    Connect();
    usbhost::Unplug("SIM0001");
    EXPECT_TRUE(waitForNotification(OSTRELL_LINK_LOST, 3s));
}

TEST_F(UsbCore, AUnitPluggedInLaterIsFoundAndOnePulledOutEndsTheConnection) {
    // The bus's units are the lines of a file that changes while the host runs.
    const std::string units = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/units.txt";
    auto describe = [&](const std::string& text) {
        const std::string part = units + ".part";
        std::ofstream(part) << text;
        std::filesystem::rename(part, units);
    };
    describe("");
    ::setenv("VP_USB_SIMBUS", ("@" + units).c_str(), 1);
    usbhost::Rescan();
    EXPECT_EQ(CUSBLayer::DetectDevices(found), 0);
    // Plugged in: the next look at the device list finds it.
    // The host's threads have started; the connection's own end with it.
    std::this_thread::sleep_for(500ms);
    const int before = coretest::threadCount();
    describe(Describe(sim.port(), SimDevice{}) + "\n");
    Connect();
    EXPECT_EQ(found[0].identity, "QM-ORV200_SIM0001");
    // Pulled out while connected: the host sees it by itself, and the
    // connection ends as a lost link.
    describe("");
    EXPECT_TRUE(waitForNotification(OSTRELL_LINK_LOST, 5s));
    EXPECT_EQ(CUSBLayer::DetectDevices(found), 0);
    engine->Disconnect(0);
    EXPECT_TRUE(coretest::threadsBackTo(before)) << coretest::threadCount() << " vs " << before;
}

TEST_F(UsbCore, WithoutUnitsDetectionFindsNothing) {
    ::setenv("VP_USB_SIMBUS", "", 1);
    usbhost::Rescan();
    EXPECT_EQ(CUSBLayer::DetectDevices(found), 0);
    EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace usbtest

namespace usbtest {
namespace {

TEST_F(UsbCore, TheSavedUsbConnectionNamesTheUnit) {
    seedconn::Target target;
    const char* argv[] = {"seedconn", "--usb", "QM-ORV200_SIM0001"};
    ASSERT_EQ(seedconn::ParseArguments(3, argv, target), "");
    ASSERT_TRUE(seedconn::SaveUsbConnection(target));
    _VMConnectParams saved;
    ASSERT_EQ(engine->LoadConnectParams(&saved), 1);
    ASSERT_EQ(saved.kind, static_cast<uint32_t>(VM_CONNECT_USB));
    const auto* usb = static_cast<const _VMUSBConnectParams*>(saved.block);
    ASSERT_TRUE(usb && usb->device);
    EXPECT_EQ(usb->device->identity, "QM-ORV200_SIM0001");
    // It connects as it is.
    EXPECT_EQ(engine->Connect(&saved), 0) << engine->GetLastConnectError().c_str();
    EXPECT_EQ(engine->Disconnect(0), 0);
    vmconnect::FreeConnectBlock(saved);
}

}  // namespace
}  // namespace usbtest
