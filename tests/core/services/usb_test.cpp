// The USB layer through the stand-in USB access library, which carries the
// messages to the unit simulator over loopback.

#include "tests/core/services/fixture.h"

#include "core/protocol/commands.h"
#include "core/transport/usblayer.h"
#include "core/foundation/vmlog.h"
#include "platform/dynlib.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ras/ras.h"

#include <filesystem>
#include <functional>
#include <set>

#include <string>
#include <vector>

namespace corerest {
namespace {

// Tests the USB layer and the engine's list of USB units against a loadable library that takes the
// place of the real USB access library. StandIn looks up that library's control functions by name,
// and the fixture points the layer at the same library path, so what a test sets through StandIn
// decides what the layer meets. SetUp must give the simulator's port and the unit list before a
// test connects. TearDown ends the connection first, then lifts forced results and expects that no
// device is still open.
struct StandIn {
    StandIn() {
        EXPECT_TRUE(lib.open(STANDIN_PATH)) << lib.error();
        setPort = lib.function<void (*)(uint16_t)>("StandIn_SetPort");
        setDevices = lib.function<void (*)(const char* const*, const char* const*, int32_t)>("StandIn_SetDevices");
        force = lib.function<void (*)(const char*, int32_t)>("StandIn_ForceResult");
        inject = lib.function<int32_t (*)(uint32_t, uint32_t)>("StandIn_InjectError");
        openCount = lib.function<int32_t (*)()>("StandIn_OpenCount");
    }
    // Splits the pairs into two parallel arrays, manufacturer and identity, where equal indexes
    // belong to one unit. The arrays live only until this call returns. An empty list passes a
    // count of 0, which the tests use for "no unit attached".
    void devices(const std::vector<std::pair<const char*, const char*>>& list) {
        std::vector<const char*> m, id;
        for (auto& [a, b] : list) {
            m.push_back(a);
            id.push_back(b);
        }
        setDevices(m.data(), id.data(), static_cast<int32_t>(list.size()));
    }
    // The function pointers below are looked up in this library, so it is held for as long as they
    // are.
    platform::DynLib lib;
    void (*setPort)(uint16_t) = nullptr;
    void (*setDevices)(const char* const*, const char* const*, int32_t) = nullptr;
    void (*force)(const char*, int32_t) = nullptr;
    int32_t (*inject)(uint32_t, uint32_t) = nullptr;
    int32_t (*openCount)() = nullptr;
};

class corerestUsb : public ConnectionTest {
protected:
    // The base SetUp runs first, and the simulator's port is read only after it. Tests can then
    // connect with params as they are, or change device, block or the unit list beforehand.
    void SetUp() override {
        ConnectionTest::SetUp();
        VMUSBDriver::SetLibraryPath(STANDIN_PATH);
        ASSERT_NE(standIn.setPort, nullptr);
        standIn.setPort(sim.port());
        // The identity is the same text as device.identity below. The open succeeds because the
        // library knows this unit; an identity outside the list is refused with library result 1.
        standIn.devices({{"Quorvella", "QM-ORV200_SN001"}});
        device.model = "QM-ORV200";
        device.manufacturer = "Quorvella";
        device.identity = "QM-ORV200_SN001";
        // params points to block and block points to device. All three are members, so the chain
        // stays valid for the whole test.
        block.device = &device;
        params.kind = VM_CONNECT_USB;
        params.block = &block;
    }
    void TearDown() override {
        ConnectionTest::TearDown();
        // A test may end with a result still forced, for example after a failed ASSERT. The value
        // -1 gives each entry point its own answer back.
        for (const char* entry : {"EnumPBX", "Open", "Close", "SendData"}) standIn.force(entry, -1);
        // Every device a test opened must be closed by now, either by the test itself or by the
        // base TearDown above.
        EXPECT_EQ(standIn.openCount(), 0);
        VMUSBDriver::SetLibraryPath("");
    }

    StandIn standIn;
    VMUSBDevice device;
    _VMUSBConnectParams block;
};

// Follows one connection from detection to disconnect and counts the open devices on the way: 1
// after Connect, 0 after Disconnect.
TEST_F(corerestUsb, ConnectionRunsThroughTheLibrary) {
    std::vector<VMUSBDevice> found;
    ASSERT_EQ(CUSBLayer::DetectDevices(found), 1);
    ASSERT_EQ(found.size(), 1u);
    // Connects with the record that detection filled in instead of the fixture's own, which shows
    // that a detected unit can be used as it is. The vector must outlive the Connect call.
    block.device = &found[0];
    ASSERT_EQ(engine->Connect(&params), 0) << engine->GetLastConnectError().c_str();
    EXPECT_EQ(standIn.openCount(), 1);
    const auto commands = commandsReceived();
    // Guards the indexing below. The start sends product check, user level, connect and country
    // code, so four commands is the least.
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(commands[0], unitsim::pa::ProductCheck);
    EXPECT_EQ(commands.back(), unitsim::pa::CountryCode);

    // A table read crosses the link in acknowledged data packets.
    sim.setTable(7, unitsim::Bytes(1500, 0x5A));
    CVMCmdRead read(7);
    CDataBuffer buffer;
    ASSERT_EQ(engine->ReadTable(&read, buffer, 2000), 0);
    EXPECT_EQ(buffer.GetSize(), 1500u);

    EXPECT_EQ(engine->Disconnect(0), 0);
    EXPECT_EQ(standIn.openCount(), 0);
}

// The model is the part of the identity before the underscore. Of seven units three stay: QM-ORV50
// and Other are not known models, NOSERIAL has no underscore, and "_leading" has nothing before
// it.
TEST_F(corerestUsb, DetectionListsOnlyKnownModels) {
    standIn.devices({{"B", "QM-ORV200_2"},
                     {"A", "QM-ESQ200_1"},
                     {"C", "QM-ORV50_3"},
                     {"D", "NOSERIAL"},
                     {"E", "_leading"},
                     {"F", "VuvozAdidivizarArudoz_9"},
                     {"G", "Other_4"}});
    std::vector<VMUSBDevice> found;
    // The result is a success flag, not a count: it is 1 although three units are found.
    ASSERT_EQ(CUSBLayer::DetectDevices(found), 1);
    ASSERT_EQ(found.size(), 3u);
    // The list comes back sorted, not in the order the library reported: A's QM-ESQ200 stands
    // before B's QM-ORV200.
    const char* expected[][3] = {{"QM-ESQ200", "A", "QM-ESQ200_1"},
                                 {"QM-ORV200", "B", "QM-ORV200_2"},
                                 {"VuvozAdidivizarArudoz", "F", "VuvozAdidivizarArudoz_9"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(found[i].model, expected[i][0]);
        EXPECT_EQ(found[i].manufacturer, expected[i][1]);
        EXPECT_EQ(found[i].identity, expected[i][2]);
    }
}

// A failed detection returns 0 either way. The list is left alone when the library gives no units
// at all, and emptied when it gives units of which none is a known model.
TEST_F(corerestUsb, FailedDetectionKeepsOrEmptiesTheList) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool listKept;
    };
    const Case cases[] = {
        {"library absent", [] { VMUSBDriver::SetLibraryPath("/nonexistent/libqmhmxusb.so"); }, true},
        {"library without the entry points", [] { VMUSBDriver::SetLibraryPath("libm.so.6"); }, true},
        {"library fails", [&] { standIn.force("EnumPBX", 4); }, true},
        {"no unit", [&] { standIn.devices({}); }, true},
        {"no unit listed",
         [&] {
             standIn.devices({{"C", "QM-ORV50_3"}, {"D", "NOSERIAL"}});
         },
         false},
    };
    for (const Case& c : cases) {
        // Each pass starts from a working library with one good unit, so a case fails only through
        // its own arrange step.
        VMUSBDriver::SetLibraryPath(STANDIN_PATH);
        standIn.force("EnumPBX", -1);
        standIn.devices({{"Quorvella", "QM-ORV200_SN001"}});
        c.arrange();
        // One old entry makes the two outcomes visible: size 1 means the list was kept, size 0
        // that it was emptied.
        std::vector<VMUSBDevice> list(1);
        list[0].identity = "earlier";
        EXPECT_EQ(CUSBLayer::DetectDevices(list), 0) << c.what;
        EXPECT_EQ(list.size(), c.listKept ? 1u : 0u) << c.what;
    }
    VMUSBDriver::SetLibraryPath(STANDIN_PATH);
}

TEST_F(corerestUsb, EngineKeepsItsUnitListUntilDisconnect) {
    VMUSBDevice* list = nullptr;
    // A value no call would return as a count, so the check below shows that a failing call does
    // not write it.
    int count = -1;
    EXPECT_EQ(engine->GetUSBDevices(&list, &count), 23);  // none built yet
    EXPECT_EQ(count, -1);

    standIn.devices({{"Quorvella", "QM-ORV200_SN001"}, {"C", "QM-ORV50_3"}, {"A", "QM-ESQ200_1"}});
    ASSERT_EQ(engine->DetectUSBDevices(&list, &count), 0);
    ASSERT_EQ(count, 2);
    // A set compares the identities without depending on their order in the engine's list. The
    // QM-ORV50 unit is missing from it, hence two of three.
    std::set<std::string> identities;
    for (int i = 0; i < count; ++i) identities.insert(list[i].identity.str());
    EXPECT_EQ(identities, (std::set<std::string>{"QM-ORV200_SN001", "QM-ESQ200_1"}));

    // Detections that find nothing give 23 and leave the list as it was.
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case keep[] = {
        {"library absent", [] { VMUSBDriver::SetLibraryPath("/nonexistent/libqmhmxusb.so"); }},
        {"library fails", [&] { standIn.force("EnumPBX", 4); }},
        {"no unit", [&] { standIn.devices({}); }},
    };
    for (const Case& c : keep) {
        SCOPED_TRACE(c.what);
        c.arrange();
        VMUSBDevice* other = nullptr;
        int otherCount = -1;
        EXPECT_EQ(engine->DetectUSBDevices(&other, &otherCount), 23);
        EXPECT_EQ(otherCount, -1);
        ASSERT_EQ(engine->GetUSBDevices(&other, &otherCount), 0);
        // The same address, not just the same count, shows that the failed detection did not build
        // a new list.
        EXPECT_EQ(other, list);
        EXPECT_EQ(otherCount, 2);
        // Undoes the library path and the forced result for the next pass. The unit list needs no
        // undoing, as the case that empties it comes last and new units are set after the loop.
        VMUSBDriver::SetLibraryPath(STANDIN_PATH);
        standIn.force("EnumPBX", -1);
    }
    // Units of which none is listed: 23, and the list is there but empty.
    standIn.devices({{"C", "QM-ORV50_3"}, {"D", "NOSERIAL"}});
    EXPECT_EQ(engine->DetectUSBDevices(&list, &count), 23);
    ASSERT_EQ(engine->GetUSBDevices(&list, &count), 0);
    EXPECT_EQ(count, 0);

    // A connection's disconnect deletes both lists.
    standIn.devices({{"Quorvella", "QM-ORV200_SN001"}});
    ASSERT_EQ(engine->DetectUSBDevices(&list, &count), 0);
    // Fills the engine's second list, that of modems, so that the disconnect below has both to
    // delete.
    const std::vector<platform::ras::DeviceInfo> modems = {{"ttyS0", "modem", "/dev/ttyS0"}};
    ASSERT_EQ(engine->BuildRASDevices(modems.data(), 1), 0);
    ASSERT_EQ(engine->Connect(&params), 0) << engine->GetLastConnectError().c_str();
    EXPECT_EQ(engine->Disconnect(0), 0);
    EXPECT_EQ(engine->GetUSBDevices(&list, &count), 23);
    VMRASDevice* modemList = nullptr;
    EXPECT_EQ(engine->GetRASDevices(&modemList, &count), 23);
}

// Needs neither library nor simulator: the engine builds its list straight from parallel arrays of
// the kind the library hands over.
TEST(corerestUsbList, BuildFromTheLibraryArrays) {
    auto engine = SPtr<CTransportEngine>::Adopt(new CTransportEngine());
    char m0[] = "Maker", m1[] = "Maker", i0[] = "QM-ORV200_7", i1[] = "QM-ORV50_8";
    unsigned char* manufacturers[] = {reinterpret_cast<unsigned char*>(m0), reinterpret_cast<unsigned char*>(m1)};
    unsigned char* identities[] = {reinterpret_cast<unsigned char*>(i0), reinterpret_cast<unsigned char*>(i1)};
    ASSERT_EQ(engine->BuildUSBDevices(2, manufacturers, identities), 0);
    VMUSBDevice* list = nullptr;
    int count = 0;
    ASSERT_EQ(engine->GetUSBDevices(&list, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].model, "QM-ORV200");
    EXPECT_EQ(list[0].manufacturer, "Maker");
    // Moving both arrays on by one leaves only the QM-ORV50 unit. The result is 23, and the list
    // built before is replaced by an empty one.
    EXPECT_EQ(engine->BuildUSBDevices(1, manufacturers + 1, identities + 1), 23);
    ASSERT_EQ(engine->GetUSBDevices(&list, &count), 0);
    EXPECT_EQ(count, 0);
}

// The caller sees 11 for every failed open, and the library's own code stays readable on the layer
// to tell the causes apart.
TEST_F(corerestUsb, OpenFailuresGiveElevenAndKeepTheLibraryCode) {
    struct Case {
        const char* what;
        int32_t forced;  // -1: the library's own answer
        const char* identity;
        int libraryResult;
    };
    const Case cases[] = {
        {"no such unit", -1, "QM-ORV200_OTHER", 1},           {"refused identity", -1, "QMHMXUSB_V11ONLY", 1},
        {"held by another process", 3, "QM-ORV200_SN001", 3}, {"mutex", 4, "QM-ORV200_SN001", 4},
        {"no receive thread", 12, "QM-ORV200_SN001", 12},
    };
    for (const Case& c : cases) {
        // Set anew on each pass, so a result forced by the case before never carries over; -1
        // lifts it.
        standIn.force("Open", c.forced);
        device.identity = c.identity;
        auto layer = SPtr<CUSBLayer>::Adopt(new CUSBLayer());
        EXPECT_EQ(layer->Connect(&block), 11) << c.what;
        EXPECT_EQ(layer->GetLastLibraryResult(), c.libraryResult) << c.what;
        // Handle 0 stands for no open device.
        EXPECT_EQ(layer->GetDeviceHandle(), 0u) << c.what;
        // The engine goes through the same block, whose device now has the case's identity, and
        // passes the layer's 11 on.
        EXPECT_EQ(engine->Connect(&params), 11) << c.what;
    }
    // The forced result is lifted first, so the last failure comes only from a library that loads
    // but lacks the entry points.
    standIn.force("Open", -1);
    VMUSBDriver::SetLibraryPath("libm.so.6");
    device.identity = "QM-ORV200_SN001";
    auto layer = SPtr<CUSBLayer>::Adopt(new CUSBLayer());
    EXPECT_EQ(layer->Connect(&block), 11);
}

TEST_F(corerestUsb, SendAndCloseFailures) {
    auto layer = SPtr<CUSBLayer>::Adopt(new CUSBLayer());
    const unsigned char bytes[] = {2, 0, 4, 0, 0, 0, 0, 0};
    // Before a connect, both Send and Disconnect answer 3.
    EXPECT_EQ(layer->Send(bytes, sizeof bytes), 3);
    EXPECT_EQ(layer->Disconnect(), 3);

    ASSERT_EQ(layer->Connect(&block), 0);
    // Kept in a variable because the lookups below still need it after the layer has closed its
    // device.
    const uint32_t handle = layer->GetDeviceHandle();
    EXPECT_EQ(CUSBLayer::FromHandlePermanent(handle), layer.get());
    EXPECT_EQ(layer->Send(bytes, sizeof bytes), 0);
    // An empty message is not swallowed by the layer: it gives 11, with 10 as the library's
    // result.
    EXPECT_EQ(layer->Send(bytes, 0), 11);
    EXPECT_EQ(layer->GetLastLibraryResult(), 10);
    standIn.force("SendData", 8);
    EXPECT_EQ(layer->Send(bytes, sizeof bytes), 11);
    EXPECT_EQ(layer->GetLastLibraryResult(), 8);

    // A device the library cannot close stays open and registered.
    standIn.force("Close", 13);
    EXPECT_EQ(layer->Disconnect(), 11);
    EXPECT_EQ(CUSBLayer::FromHandlePermanent(handle), layer.get());
    standIn.force("Close", -1);
    // Once the library closes again, the same layer can finish its disconnect. Only then does the
    // handle leave the register, and a further call gives 3.
    EXPECT_EQ(layer->Disconnect(), 0);
    EXPECT_EQ(CUSBLayer::FromHandlePermanent(handle), nullptr);
    EXPECT_EQ(layer->Disconnect(), 3);
}

TEST_F(corerestUsb, DestroyedLayerIsNeverFoundAgain) {
    uint32_t handle;
    {
        auto layer = SPtr<CUSBLayer>::Adopt(new CUSBLayer());
        ASSERT_EQ(layer->Connect(&block), 0);
        handle = layer->GetDeviceHandle();
        // The close fails while the layer is being destroyed, so the device outlives the layer.
        standIn.force("Close", 13);
    }
    EXPECT_EQ(CUSBLayer::FromHandlePermanent(handle), nullptr);
    // The library still holds the device; a message for it finds no layer.
    EXPECT_EQ(standIn.inject(handle, 9), 0);
    // No layer is left to close the device, so the test does it through the library's own entry
    // point. Otherwise the open count in TearDown would not be 0.
    standIn.force("Close", -1);
    auto close = standIn.lib.function<int32_t (*)(uint32_t)>("QMHMXUSB_Close");
    EXPECT_EQ(close(handle), 0);
}

TEST_F(corerestUsb, CallbackErrors) {
    ASSERT_EQ(engine->Connect(&params), 0);
    // Drains the notifications of the connect until -1 says there are none, so the waits below see
    // only what the injected errors cause.
    while (core->GetNextNotification() != -1) {}
    const uint32_t handle = 1;
    // A framing fault is only logged: the connection stays up.
    const std::string logDir = platform::joinPath(platform::cacheDir(), "usblog-" + std::to_string(::getpid()));
    platform::makeDirs(logDir);
    ASSERT_EQ(g_log.OpenIn(logDir), 1);
    const std::string logPath = g_log.GetFilePath();
    EXPECT_EQ(standIn.inject(handle, 101), 0);
    EXPECT_FALSE(waitForNotification(OSTRELL_LINK_LOST, 100ms));
    EXPECT_TRUE(engine->IsConnected());
    // The log is closed before its file is read back.
    g_log.Close();
    std::string log;
    ASSERT_TRUE(platform::readTextFile(logPath, log, 1 << 20));
    // The injected code 101 is 0x65 and is logged as eight hex digits, 00000065.
    EXPECT_NE(log.find("USB Layer: Error (00000065) received in USBCallback."), std::string::npos);
    std::filesystem::remove_all(logDir);
    // A failed read ends the link.
    EXPECT_EQ(standIn.inject(handle, 7), 0);
    EXPECT_TRUE(waitForNotification(OSTRELL_LINK_LOST, 3000ms));
}

}  // namespace
}  // namespace corerest
