// The driver's two builds on the host over the simulated bus, reached the
// way the access library reaches them: device interfaces, file names, reads,
// writes and control codes.

#include "tests/usb/usb_fixture.h"

#include "usb/driver/hmxusb.h"
#include "usb/driver/host/host.h"

#include <cstring>
#include <thread>
#include <vector>

namespace usbtest {
namespace {

using namespace usbhost;
using namespace std::chrono_literals;

class UsbDriver : public UsbSimTest {
protected:
    std::string Path(const char* cls = hmxusb::GUID_CLASS_ESQUSBMU, uint32_t index = 0) {
        std::string path;
        EXPECT_TRUE(GetInterfacePath(cls, index, path));
        return path;
    }
    bool Control(HANDLE h, uint32_t code, const std::vector<uint8_t>& in, std::vector<uint8_t>& out,
                 uint32_t* returned = nullptr) {
        uint32_t r = 0;
        const bool ok = DeviceIoControl(h, code, in.empty() ? nullptr : in.data(), static_cast<uint32_t>(in.size()),
                                        out.empty() ? nullptr : out.data(), static_cast<uint32_t>(out.size()), &r);
        if (returned) *returned = r;
        return ok;
    }
};

TEST_F(UsbDriver, EachBuildRegistersItsOwnInterfaceClass) {
    SimDevice esq, rw;
    rw.serial = "RW1";
    rw.pid = "1683";
    SimDevice other;  // a product without a driver of ours
    other.serial = "OTHER";
    other.pid = "1690";
    Devices({esq, rw, other});
    std::string path;
    ASSERT_TRUE(GetInterfacePath(hmxusb::GUID_CLASS_ESQUSBMU, 0, path));
    EXPECT_NE(path.find("SIM0001"), std::string::npos);
    EXPECT_FALSE(GetInterfacePath(hmxusb::GUID_CLASS_ESQUSBMU, 1, path));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    ASSERT_TRUE(GetInterfacePath(hmxusb::GUID_CLASS_RWUSBMU, 0, path));
    EXPECT_NE(path.find("RW1"), std::string::npos);
    EXPECT_FALSE(GetInterfacePath(hmxusb::GUID_CLASS_RWUSBMU, 1, path));
    // Gone with the device.
    Devices({});
    EXPECT_FALSE(GetInterfacePath(hmxusb::GUID_CLASS_ESQUSBMU, 0, path));
}

TEST_F(UsbDriver, FileNamesOpenTheWholeDeviceOrOnePipe) {
    Devices({SimDevice{}});
    const std::string base = Path();
    struct Case {
        const char* name;
        bool opens;
        int pipe;  // the pipe opened, -1: the whole device
    };
    const Case cases[] = {
        {"", true, -1},           {"\\if0pipe0", true, 0},   {"\\if0pipe1", true, 1},   {"\\if0pipe2", false, 0},
        {"\\if1pipe0", false, 0}, {"\\if00pipe01", true, 1}, {"\\if0pipe1.x", true, 1}, {"\\x0y1", true, 1},
        {"\\if0", false, 0},      {"\\if0pipe", false, 0},   {"\\ifpipe", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE h = CreateFile(base + c.name, false);
        EXPECT_EQ(h != nullptr, c.opens);
        if (!h) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
            continue;
        }
        // A pipe handle answers the pipe reset; the whole device refuses it.
        std::vector<uint8_t> none;
        EXPECT_EQ(Control(h, hmxusb::IOCTL_HMXUSB_RESET_PIPE, none, none), c.pipe >= 0);
        CloseHandle(h);
    }
    // Refused opens left no count behind: each pipe opens once again.
    HANDLE pipe1 = CreateFile(base + "\\if0pipe1", false);
    ASSERT_NE(pipe1, nullptr);
    EXPECT_EQ(CreateFile(base + "\\if00pipe1", false), nullptr);
    CloseHandle(pipe1);
    pipe1 = CreateFile(base + "\\if0pipe1", false);
    EXPECT_NE(pipe1, nullptr);
    CloseHandle(pipe1);

    HANDLE whole = CreateFile(base, false);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(CreateFile(base, false), nullptr);
    std::vector<uint8_t> none, configured(4);
    EXPECT_TRUE(Control(whole, hmxusb::IOCTL_HMXUSB_GET_CONFIGURED, none, configured));
    CloseHandle(whole);
}

TEST_F(UsbDriver, ControlCodesAnswerStringsDescriptorsAndPipes) {
    SimDevice noSerial;
    noSerial.serial = "";
    noSerial.pid = "1683";
    Devices({SimDevice{}, noSerial});
    struct Build {
        const char* cls;
        uint32_t transfer;
        const char* serial;
        uint32_t indices;
    };
    for (const Build& b : {Build{hmxusb::GUID_CLASS_ESQUSBMU, 512, "SIM0001", 0x010203},
                           Build{hmxusb::GUID_CLASS_RWUSBMU, 256, "", 0x010200}}) {
        SCOPED_TRACE(b.cls);
        HANDLE h = CreateFile(Path(b.cls), false);
        ASSERT_NE(h, nullptr);
        std::vector<uint8_t> one{1}, strings(400), none;
        uint32_t returned = 0;
        ASSERT_TRUE(Control(h, hmxusb::IOCTL_HMXUSB_GET_DESCRIPTORS, one, strings, &returned));
        EXPECT_EQ(returned, 400u);
        EXPECT_STREQ(reinterpret_cast<char*>(&strings[0]), "Quorvella");
        EXPECT_STREQ(reinterpret_cast<char*>(&strings[128]), "QM-ORV200");
        EXPECT_STREQ(reinterpret_cast<char*>(&strings[256]), b.serial);
        for (int f = 0; f < 3; ++f) EXPECT_EQ(strings[f * 128 + 127], 0);
        uint32_t packed;
        std::memcpy(&packed, &strings[384], 4);
        EXPECT_EQ(packed, b.indices);

        std::vector<uint8_t> short399(399);
        EXPECT_FALSE(Control(h, hmxusb::IOCTL_HMXUSB_GET_DESCRIPTORS, one, short399));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

        // Any other input: the configuration descriptor block.
        for (const auto& in : {std::vector<uint8_t>{2}, std::vector<uint8_t>{}, std::vector<uint8_t>{1, 1}}) {
            std::vector<uint8_t> config(64);
            ASSERT_TRUE(Control(h, hmxusb::IOCTL_HMXUSB_GET_DESCRIPTORS, in, config, &returned));
            EXPECT_EQ(returned, 32u);
            EXPECT_EQ(config[1], 2);
            EXPECT_EQ(config[2], 32);
        }
        std::vector<uint8_t> config31(31);
        EXPECT_FALSE(Control(h, hmxusb::IOCTL_HMXUSB_GET_DESCRIPTORS, none, config31));

        std::vector<uint8_t> configured(4), small(3);
        ASSERT_TRUE(Control(h, hmxusb::IOCTL_HMXUSB_GET_CONFIGURED, none, configured, &returned));
        EXPECT_EQ(returned, 4u);
        EXPECT_EQ(configured[0], 1);
        // An output too short for the answer is refused, not overrun.
        EXPECT_FALSE(Control(h, hmxusb::IOCTL_HMXUSB_GET_CONFIGURED, none, small));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

        std::vector<uint8_t> pipes(52), pipes51(51);
        ASSERT_TRUE(Control(h, hmxusb::IOCTL_HMXUSB_GET_PIPE_STATUS, none, pipes, &returned));
        EXPECT_EQ(returned, 52u);
        uint32_t count, transfer0, type0;
        std::memcpy(&count, &pipes[0], 4);
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(pipes[4 + 6], 0x81);       // record 0: bulk in
        EXPECT_EQ(pipes[4 + 24 + 6], 0x02);  // record 1: bulk out
        EXPECT_EQ(pipes[4 + 4], 64);         // maximum packet size
        std::memcpy(&type0, &pipes[4 + 8], 4);
        EXPECT_EQ(type0, 2u);
        std::memcpy(&transfer0, &pipes[4 + 16], 4);
        EXPECT_EQ(transfer0, b.transfer);
        EXPECT_FALSE(Control(h, hmxusb::IOCTL_HMXUSB_GET_PIPE_STATUS, none, pipes51));

        EXPECT_FALSE(Control(h, hmxusb::CtlCode(3), none, none));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
        EXPECT_FALSE(Control(h, hmxusb::IOCTL_HMXUSB_RESET_PIPE, none, none));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_TRUE(Control(h, hmxusb::IOCTL_HMXUSB_RESET_DEVICE, none, none));
        CloseHandle(h);
    }
}

// A device whose configuration descriptor says more at its second read than
// at its first: the driver keeps what it made room for, and hands out no more.
TEST_F(UsbDriver, AConfigurationDescriptorThatGrowsBetweenReadsIsKeptAtItsFirstLength) {
    SimDevice growing;
    growing.configGrow = 200;
    Devices({growing});
    HANDLE h = CreateFile(Path(), false);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> config(1024), none;
    uint32_t returned = 0;
    ASSERT_TRUE(Control(h, hmxusb::IOCTL_HMXUSB_GET_DESCRIPTORS, none, config, &returned));
    EXPECT_EQ(returned, 32u) << "the length the block was made with";
    EXPECT_EQ(config[1], 2);
    EXPECT_EQ(config[4], 1) << "one interface";
    CloseHandle(h);
}

TEST_F(UsbDriver, AFailedResetIsNotReportedAndDoesNotRefuseAnOpen) {
    SimDevice d;
    d.resetsFail = true;
    Devices({d});
    const std::string base = Path();
    HANDLE whole = CreateFile(base, false);  // the reset at open is not looked at
    ASSERT_NE(whole, nullptr);
    HANDLE pipe = CreateFile(base + "\\if0pipe1", false);
    ASSERT_NE(pipe, nullptr);
    std::vector<uint8_t> none;
    // The port is connected but not enabled, and its reset fails: both
    // resets answer success all the same.
    EXPECT_TRUE(Control(whole, hmxusb::IOCTL_HMXUSB_RESET_DEVICE, none, none));
    EXPECT_TRUE(Control(pipe, hmxusb::IOCTL_HMXUSB_RESET_PIPE, none, none));
    // The whole-device handle has no pipe to reset.
    EXPECT_FALSE(Control(whole, hmxusb::IOCTL_HMXUSB_RESET_PIPE, none, none));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(pipe);
    CloseHandle(whole);
}

// A packet from the simulator as the device frames it for the in-pipe.
class UsbDriverTransfers : public UsbDriver {
protected:
    void Open(const SimDevice& d, const char* cls) {
        Devices({d});
        const std::string base = Path(cls);
        whole = CreateFile(base, false);
        in = CreateFile(base + "\\if0pipe0", true);
        out = CreateFile(base + "\\if0pipe1", false);
        ASSERT_TRUE(whole && in && out);
    }
    void TearDown() override {
        for (HANDLE h : {in, out, whole})
            if (h) CloseHandle(h);
        UsbDriver::TearDown();
    }
    // Writing anything connects the device to the simulator.
    void Connect() {
        std::vector<uint8_t> packet(64, 0);
        uint32_t written = 0;
        ASSERT_TRUE(WriteFile(out, packet.data(), 64, &written));
        ASSERT_TRUE(sim.waitForOpenSessions(1, 2s));
    }
    HANDLE whole = nullptr, in = nullptr, out = nullptr;
};

TEST_F(UsbDriverTransfers, ReadsAndWritesMoveTheirBytes) {
    Open(SimDevice{}, hmxusb::GUID_CLASS_ESQUSBMU);
    Connect();
    uint32_t moved = 0;
    // Writes in several pieces report the whole length.
    std::vector<uint8_t> big(1100, 0);
    EXPECT_TRUE(WriteFile(out, big.data(), 1100, &moved));
    EXPECT_EQ(moved, 1100u);
    EXPECT_TRUE(WriteFile(out, big.data(), 0, &moved));
    EXPECT_EQ(moved, 0u);

    // A message of 10 bytes from the unit: one whole packet of 64 bytes.
    sim.sendPacket(0x0002, unitsim::Bytes{1, 2, 3, 4, 5, 6});
    std::vector<uint8_t> packet(64);
    EXPECT_TRUE(ReadFile(in, packet.data(), 64, &moved, nullptr));
    EXPECT_EQ(moved, 64u);
    EXPECT_EQ(packet[0], 0);
    EXPECT_EQ(packet[1], 10);
    EXPECT_EQ(packet[2], 0x02);
    EXPECT_EQ(packet[6], 1);

    EXPECT_TRUE(ReadFile(in, packet.data(), 0, &moved, nullptr));
    EXPECT_EQ(moved, 0u);
    // The whole-device handle carries no pipe.
    EXPECT_FALSE(ReadFile(whole, packet.data(), 64, &moved, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(UsbDriverTransfers, AShortPieceEndsARead) {
    // RWUSBMU reads in pieces of 256 bytes; the device sends 64-byte packets.
    SimDevice rw;
    rw.pid = "1683";
    Open(rw, hmxusb::GUID_CLASS_RWUSBMU);
    Connect();
    sim.sendPacket(0x0002, unitsim::Bytes(100, 7));  // two packets: 104 bytes
    std::vector<uint8_t> buffer(600, 0xEE);
    uint32_t moved = 0;
    ASSERT_TRUE(ReadFile(in, buffer.data(), 600, &moved, nullptr));
    // The first packet, and nothing after it: no gap up to a second piece.
    EXPECT_EQ(moved, 64u);
    EXPECT_EQ(buffer[0], 1);  // a first segment
    EXPECT_EQ(buffer[64], 0xEE);
    EXPECT_EQ(buffer[256], 0xEE);
    ASSERT_TRUE(ReadFile(in, buffer.data(), 600, &moved, nullptr));
    EXPECT_EQ(moved, 64u);
    EXPECT_EQ(buffer[0], 3);  // the last segment
}

TEST_F(UsbDriverTransfers, CancelAndRemovalEndPendingReads) {
    Open(SimDevice{}, hmxusb::GUID_CLASS_ESQUSBMU);
    Connect();
    std::vector<uint8_t> buffer(64);
    Overlapped ov;
    uint32_t moved = 0;
    ASSERT_FALSE(ReadFile(in, buffer.data(), 64, &moved, &ov));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    EXPECT_FALSE(ov.event.Wait(20ms));
    // A second read waits in the queue behind the first; cancelling both
    // ends both.
    std::vector<uint8_t> buffer2(64);
    Overlapped ov2;
    ASSERT_FALSE(ReadFile(in, buffer2.data(), 64, &moved, &ov2));
    CancelIo(in);
    EXPECT_FALSE(GetOverlappedResult(in, &ov, &moved, true));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    EXPECT_FALSE(GetOverlappedResult(in, &ov2, &moved, true));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);

    // Unplugged: the pending read fails and the device says it is no longer configured.
    ASSERT_FALSE(ReadFile(in, buffer.data(), 64, &moved, &ov));
    ASSERT_TRUE(Unplug("SIM0001"));
    EXPECT_FALSE(GetOverlappedResult(in, &ov, &moved, true));
    std::vector<uint8_t> configured(4);
    uint32_t returned = 0;
    EXPECT_FALSE(
        DeviceIoControl(whole, hmxusb::IOCTL_HMXUSB_GET_CONFIGURED, nullptr, 0, configured.data(), 4, &returned));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    // The request completes with the answer's length all the same.
    EXPECT_EQ(returned, 4u);
    EXPECT_FALSE(ReadFile(in, buffer.data(), 64, &moved, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_READY);  // STATUS_DEVICE_OFF_LINE
}

}  // namespace
}  // namespace usbtest

namespace usbtest {
namespace {

TEST(UsbDescriptors, TheWalkEndsAtADescriptorThatCannotBe) {
    using wdm::USBD_ParseConfigurationDescriptorEx;
    const std::vector<uint8_t> interface = {9, 4, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        int found;  // offset of the interface found, -1: none
    };
    auto with = [&](std::vector<uint8_t> head) {
        head.insert(head.end(), interface.begin(), interface.end());
        return head;
    };
    const Case cases[] = {
        {"configuration then interface", with({9, 2, 18, 0, 1, 1, 0, 0x80, 50}), 9},
        {"a length of 0 before it", with({9, 2, 18, 0, 1, 1, 0, 0x80, 50, 0, 5}), -1},
        {"a length of 1 before it", with({9, 2, 18, 0, 1, 1, 0, 0x80, 50, 1, 5}), -1},
        {"a descriptor past the block", {9, 2, 18, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0}, -1},
        {"an interface descriptor too short", {9, 2, 13, 0, 1, 1, 0, 0x80, 50, 4, 4, 0, 0}, -1},
        {"an empty block", {}, -1},
    };
    for (const Case& c : cases) {
        const uint8_t* d =
            USBD_ParseConfigurationDescriptorEx(c.block.data(), c.block.size(), c.block.data(), -1, -1, -1, -1, -1);
        EXPECT_EQ(d ? static_cast<int>(d - c.block.data()) : -1, c.found) << c.what;
    }
    // Endpoints that run past the block refuse the whole request.
    std::vector<uint8_t> block = with({9, 2, 25, 0, 1, 1, 0, 0x80, 50});
    block.insert(block.end(), {7, 5, 0x81, 2, 64});  // cut short
    std::vector<wdm::UsbdInterfaceListEntry> list(2);
    list[0].interfaceDescriptor = block.data() + 9;
    EXPECT_EQ(wdm::USBD_CreateConfigurationRequestEx(block.data(), block.size(), list), nullptr);
}

}  // namespace
}  // namespace usbtest
