// The USB access library over the driver and the simulated bus: the device
// table, open and close, messages both ways, failed reads, enumeration and
// other processes holding units or the table's mutex.

#include "tests/usb/usb_fixture.h"

#include "tools/unitsim/wire.h"
#include "usb/include/qmhmxusb.h"
#include "usb/driver/host/bus.h"
#include "usb/library/devicetable.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <thread>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace usbtest {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

struct Received {
    uint32_t handle;
    uint32_t error;
    Bytes bytes;
};

std::mutex g_mu;
std::condition_variable g_cv;
std::vector<Received> g_received;

void Callback(uint32_t handle, const uint8_t* bytes, uint32_t length, uint32_t error, uint32_t) {
    std::lock_guard<std::mutex> lock(g_mu);
    g_received.push_back({handle, error, bytes ? Bytes(bytes, bytes + length) : Bytes{}});
    g_cv.notify_all();
}

// Waits for a callback that matches; false after the time-out (a hang
// guard: it returns as soon as the callback came).
bool WaitFor(const std::function<bool(const Received&)>& match, std::chrono::milliseconds timeout = 120s) {
    std::unique_lock<std::mutex> lock(g_mu);
    return g_cv.wait_for(lock, timeout, [&] { return std::any_of(g_received.begin(), g_received.end(), match); });
}

// Sends one byte until the handle's entry has gone (result 2); false after
// a hang guard.
bool EventuallyGone(uint32_t handle) {
    const uint8_t byte = 0;
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (QMHMXUSB_SendData(handle, &byte, 1) != 2) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A process of the helper; its first line of output is read back.
class Helper {
public:
    explicit Helper(std::vector<std::string> args) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        std::vector<char*> argv{const_cast<char*>(HOLDER_PATH)};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, HOLDER_PATH, &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = ::fdopen(fds[0], "r");
    }
    ~Helper() {
        Kill();
        if (m_out) std::fclose(m_out);
    }
    std::string Line() {
        char line[256] = {};
        return m_out && std::fgets(line, sizeof line, m_out) ? std::string(line) : std::string();
    }
    // Kills it and waits for it; its exit status.
    int Kill() {
        if (m_pid <= 0) return -1;
        ::kill(m_pid, SIGKILL);
        return Wait();
    }
    int Wait() {
        int status = 0;
        if (m_pid > 0) ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
};

class UsbLibrary : public UsbSimTest {
protected:
    void SetUp() override {
        UsbSimTest::SetUp();
        std::lock_guard<std::mutex> lock(g_mu);
        g_received.clear();
    }
    void TearDown() override {
        for (uint32_t h : m_opened) QMHMXUSB_Close(h);
        UsbSimTest::TearDown();
    }
    // Opens a unit of the 1682 id by name: the result, and the handle in `handle`.
    int32_t Open(const char* name, uint32_t& handle, const char* id = QMHMXUSB_HWID_UNIT) {
        char buffer[QMHMXUSB_TEXT_SIZE] = {};
        if (name) std::strncpy(buffer, name, sizeof buffer - 1);
        const int32_t rc = QMHMXUSB_Open(id, &Callback, &handle, nullptr, buffer);
        if (rc == 0) {
            m_opened.push_back(handle);
            m_name = buffer;
        }
        return rc;
    }
    std::vector<uint32_t> m_opened;
    std::string m_name;
};

SimDevice Unit(const char* serial, const char* product = "QM-ORV200", const char* manufacturer = "Quorvella") {
    SimDevice d;
    d.serial = serial;
    d.product = product;
    d.manufacturer = manufacturer;
    return d;
}

TEST_F(UsbLibrary, EnumerationListsTheUnitsOfAnIdSorted) {
    SimDevice rw = Unit("RW1");
    rw.pid = "1683";
    Devices({Unit("B2", "QM-ORV200", "Beta"), Unit("A1", "QM-ESQ200", "Alpha"), Unit("C3", "", "Alpha"), rw});
    int32_t count = -1;
    char** manufacturers = nullptr;
    char** names = nullptr;
    ASSERT_EQ(QMHMXUSB_EnumPBX(QMHMXUSB_HWID_UNIT, &count, &manufacturers, &names), 0);
    ASSERT_EQ(count, 3);
    const char* expected[3][2] = {{"Alpha", ""}, {"Alpha", "QM-ESQ200_A1"}, {"Beta", "QM-ORV200_B2"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(manufacturers[i], expected[i][0]) << i;
        EXPECT_STREQ(names[i], expected[i][1]) << i;
    }
    // Freed once here; the library forgets it, so unloading does not free it again.
    QMHMXUSB_EnumPBXClean(count, manufacturers, names);
    QMHMXUSB_EnumPBXClean(count, manufacturers, names);
    QMHMXUSB_EnumPBXClean(0, nullptr, nullptr);

    ASSERT_EQ(QMHMXUSB_EnumPBX(QMHMXUSB_HWID_1683, &count, &manufacturers, &names), 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(names[0], "QM-ORV200_RW1");

    struct Case {
        const char* id;
        bool outs;
    };
    const std::string longer = std::string(QMHMXUSB_HWID_UNIT) + "x";
    for (const Case& c :
         {Case{longer.c_str(), true}, Case{"", true}, Case{nullptr, true}, Case{QMHMXUSB_HWID_UNIT, false}}) {
        count = -1;
        EXPECT_EQ(QMHMXUSB_EnumPBX(c.id, &count, c.outs ? &manufacturers : nullptr, &names), 1);
        EXPECT_EQ(count, 0);
    }

    Devices({});
    manufacturers = names = reinterpret_cast<char**>(1);
    ASSERT_EQ(QMHMXUSB_EnumPBX(QMHMXUSB_HWID_UNIT, &count, &manufacturers, &names), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(manufacturers, nullptr);
    EXPECT_EQ(names, nullptr);
}

TEST_F(UsbLibrary, OpenFindsTheUnitByIdAndName) {
    SimDevice rw = Unit("RW1");
    rw.pid = "1683";
    Devices({Unit("SIM0001"), Unit("SIM0002"), rw});
    uint32_t handle = 77;
    char v11[QMHMXUSB_TEXT_SIZE] = QMHMXUSB_V11ONLY;
    EXPECT_EQ(QMHMXUSB_Open(QMHMXUSB_HWID_UNIT, &Callback, &handle, nullptr, v11), 1);
    EXPECT_EQ(handle, 77u);  // left as it was
    char name[QMHMXUSB_TEXT_SIZE] = "QM-ORV200_SIM0001";
    EXPECT_EQ(QMHMXUSB_Open(QMHMXUSB_HWID_UNIT, nullptr, &handle, nullptr, name), 1);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(QMHMXUSB_Open(QMHMXUSB_HWID_UNIT, &Callback, nullptr, nullptr, name), 1);
    EXPECT_EQ(QMHMXUSB_Open(QMHMXUSB_HWID_UNIT, &Callback, &handle, nullptr, nullptr), 1);

    struct Case {
        const char* id;
        const char* name;
        int32_t result;
        const char* opened;
    };
    const Case cases[] = {
        {QMHMXUSB_HWID_UNIT, "", 1, nullptr},
        {QMHMXUSB_HWID_UNIT, "QM-ORV200_SIM0009", 1, nullptr},
        {QMHMXUSB_HWID_UNIT, "qm-orv200_sim0002", 1, nullptr},  // names compare exactly
        {QMHMXUSB_HWID_UNIT, "QM-ORV200_SIM0002", 0, "QM-ORV200_SIM0002"},
        {QMHMXUSB_HWID_UNIT, "QM-ORV200_SIM0002", 1, nullptr},  // held already
        {QMHMXUSB_HWID_1683, "", 0, "QM-ORV200_RW1"},           // the first unit found; its name comes back
        {nullptr, "", 1, nullptr},                              // no id: classes that are not ours
        {"USB\\VID_F0A5&PID_9999", "QM-ORV200_SIM0001", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.id ? c.id : "(none)") << " " << c.name);
        handle = 99;
        EXPECT_EQ(Open(c.name, handle, c.id), c.result);
        if (c.result == 0) {
            EXPECT_GE(handle, 1u);
            EXPECT_LE(handle, 127u);
            EXPECT_EQ(m_name, c.opened);
        } else {
            EXPECT_EQ(handle, 0u);
        }
    }
    // An open unit is listed from the table with the strings stored there.
    int32_t count = 0;
    char** manufacturers = nullptr;
    char** names = nullptr;
    ASSERT_EQ(QMHMXUSB_EnumPBX(QMHMXUSB_HWID_UNIT, &count, &manufacturers, &names), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(names[0], "QM-ORV200_SIM0001");
    EXPECT_STREQ(names[1], "QM-ORV200_SIM0002");

    EXPECT_EQ(QMHMXUSB_Close(0), 1);
    EXPECT_EQ(QMHMXUSB_Close(128), 1);
    for (uint32_t h : m_opened) {
        EXPECT_EQ(QMHMXUSB_Close(h), 0);
        EXPECT_EQ(QMHMXUSB_Close(h), 0);
    }
    m_opened.clear();
    // Closed units open again.
    EXPECT_EQ(Open("QM-ORV200_SIM0002", handle), 0);
}

TEST_F(UsbLibrary, MessagesTravelBothWays) {
    Devices({Unit("SIM0001")});
    uint32_t handle = 0;
    ASSERT_EQ(Open("QM-ORV200_SIM0001", handle), 0);

    // The unit's answer to a product check comes back as one message.
    const unitsim::Bytes check = unitsim::commandPacket(unitsim::pa::ProductCheck, {0});
    ASSERT_EQ(QMHMXUSB_SendData(handle, check.data(), static_cast<uint32_t>(check.size())), 0);
    ASSERT_TRUE(WaitFor([](const Received& r) { return r.error == 0 && r.bytes.size() >= 8; }));

    // A message of many packets arrives whole.
    ASSERT_TRUE(sim.waitForOpenSessions(1, 2s));
    unitsim::Bytes payload(1500);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i);
    sim.sendPacket(0x0002, payload);
    ASSERT_TRUE(WaitFor([](const Received& r) { return r.bytes.size() == 1504; }));
    {
        std::lock_guard<std::mutex> lock(g_mu);
        for (const auto& r : g_received) {
            EXPECT_EQ(r.handle, handle);
            EXPECT_EQ(r.error, 0u);
            if (r.bytes.size() == 1504) EXPECT_EQ(Bytes(r.bytes.begin() + 4, r.bytes.end()), payload);
        }
    }

    struct Case {
        uint32_t handle, length;
        int32_t result;
    };
    const Bytes big(QMHMXUSB_MAX_MESSAGE + 1, 0);
    const Case cases[] = {
        {0, 4, 1}, {128, 4, 1}, {handle + 1, 4, 2}, {handle, 0, 10}, {handle, QMHMXUSB_MAX_MESSAGE + 1, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QMHMXUSB_SendData(c.handle, big.data(), c.length), c.result) << c.handle << " " << c.length;
}

TEST_F(UsbLibrary, AFailedReadEndsTheReceiveThreadOnce) {
    struct Case {
        const char* what;
        std::function<void()> fail;
        uint32_t error;
    };
    const Case cases[] = {
        {"unplugged: no longer configured", [] { usbhost::Unplug("SIM0001"); }, QMHMXUSB_DEVICE_GONE},
        {"link to the unit lost, still configured", [this] { sim.dropConnections(); }, QMHMXUSB_READ_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Devices({Unit("SIM0001")});
        {
            std::lock_guard<std::mutex> lock(g_mu);
            g_received.clear();
        }
        // The unit's link of the case before has gone: the link counted
        // below is this unit's own, which the failure then breaks.
        ASSERT_TRUE(sim.waitForOpenSessions(0, 120s));
        uint32_t handle = 0;
        ASSERT_EQ(Open("QM-ORV200_SIM0001", handle), 0);
        ASSERT_TRUE(sim.waitForOpenSessions(1, 120s));
        c.fail();
        ASSERT_TRUE(WaitFor([](const Received& r) { return r.error == 6 || r.error == 7; }));
        // The thread ends and frees the entry: sends find it gone.
        const uint8_t byte = 0;
        ASSERT_TRUE(EventuallyGone(handle));
        EXPECT_EQ(QMHMXUSB_SendData(handle, &byte, 1), 2);
        std::lock_guard<std::mutex> lock(g_mu);
        ASSERT_EQ(g_received.size(), 1u);
        EXPECT_EQ(g_received[0].error, c.error);
        EXPECT_EQ(QMHMXUSB_Close(handle), 0);
        m_opened.clear();
    }
}

TEST_F(UsbLibrary, SendsRacingTheEndOfTheReceiveThreadStaySound) {
    for (int round = 0; round < 5; ++round) {
        Devices({Unit("SIM0001")});
        uint32_t handle = 0;
        ASSERT_EQ(Open("QM-ORV200_SIM0001", handle), 0);
        std::atomic<bool> done{false};
        std::vector<int32_t> results;
        std::thread sender([&] {
            const Bytes message(300, 0x11);
            while (!done) results.push_back(QMHMXUSB_SendData(handle, message.data(), 300));
        });
        std::this_thread::sleep_for(5ms);
        usbhost::Unplug("SIM0001");
        EXPECT_TRUE(EventuallyGone(handle));
        done = true;
        sender.join();
        for (int32_t r : results) EXPECT_TRUE(r == 0 || r == 2 || r == 6 || r == 8) << r;
        EXPECT_EQ(QMHMXUSB_Close(handle), 0);
        m_opened.clear();
    }
}

TEST_F(UsbLibrary, CloseOnAQuietLineIsPrompt) {
    Devices({Unit("SIM0001")});
    uint32_t handle = 0;
    ASSERT_EQ(Open("QM-ORV200_SIM0001", handle), 0);
    std::this_thread::sleep_for(20ms);
    // The close stops the pending read rather than waiting for data that
    // never comes (how soon is the machine's speed: the bound is a hang guard).
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(QMHMXUSB_Close(handle), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    m_opened.clear();
}

TEST_F(UsbLibrary, AUnitHeldByAnotherProcessIsRefusedUntilItDies) {
    Devices({Unit("SIM0001")});
    Helper holder({"open", "QM-ORV200_SIM0001"});
    ASSERT_EQ(holder.Line(), "open 0 1\n");
    uint32_t handle = 0;
    EXPECT_EQ(Open("QM-ORV200_SIM0001", handle), 1);
    // Listed from the table, although it cannot be opened here.
    int32_t count = 0;
    char** manufacturers = nullptr;
    char** names = nullptr;
    ASSERT_EQ(QMHMXUSB_EnumPBX(QMHMXUSB_HWID_UNIT, &count, &manufacturers, &names), 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(names[0], "QM-ORV200_SIM0001");
    EXPECT_STREQ(manufacturers[0], "Quorvella");

    holder.Kill();
    EXPECT_EQ(Open("QM-ORV200_SIM0001", handle), 0);
    EXPECT_EQ(handle, 1u);  // the dead process's entry, freed and claimed again
}

TEST_F(UsbLibrary, AProcessKilledHoldingTheMutexDoesNotBlockTheNext) {
    Devices({Unit("SIM0001")});
    Helper locker({"lockdie"});
    ASSERT_EQ(locker.Line(), "locked\n");
    const int status = locker.Wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    auto open = std::async(std::launch::async, [this] {
        uint32_t handle = 0;
        return Open("QM-ORV200_SIM0001", handle);
    });
    ASSERT_EQ(open.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(open.get(), 0);
}

TEST_F(UsbLibrary, EntriesOfGoneOwnersAreFreedAndReused) {
    Devices({Unit("SIM0001")});
    qmhmxusb::DeviceTable table;
    ASSERT_TRUE(table.Valid());
    // Every entry held by this very process as far as the table knows.
    ASSERT_TRUE(table.Lock());
    for (int i = 1; i < qmhmxusb::kEntries; ++i)
        if (!table->inUse[i]) table.Claim(i);
    table.Unlock();
    uint32_t handle = 0;
    EXPECT_EQ(Open("QM-ORV200_SIM0001", handle), 1);
    // Entry 40's owner id is reused by a process that started at another time.
    table->entries[40].ownerStart += 1;
    EXPECT_EQ(Open("QM-ORV200_SIM0001", handle), 0);
    EXPECT_EQ(handle, 40u);
    ASSERT_TRUE(table.Lock());
    for (int i = 1; i < qmhmxusb::kEntries; ++i)
        if (i != 40) table.Free(i);
    table.Unlock();
}

}  // namespace
}  // namespace usbtest

namespace usbtest {
namespace {

TEST_F(UsbLibrary, WithoutAUnitTheLibusbBusFindsNothingAndNothingFails) {
    auto bus = usbhost::MakeLibusbBus();
    int arrived = 0;
    bus->Start([&](std::shared_ptr<usbhost::BusDevice>) { ++arrived; }, [](usbhost::BusDevice*) {});
    EXPECT_EQ(arrived, 0);
    bus->Stop();

    // Through the library, with the libusb bus as the only bus.
    ::setenv("VP_USB_SIMBUS", "", 1);
    ::setenv("VP_USB_LIBUSB", "1", 1);
    usbhost::Rescan();
    int32_t count = -1;
    char** manufacturers = nullptr;
    char** names = nullptr;
    EXPECT_EQ(QMHMXUSB_EnumPBX(QMHMXUSB_HWID_UNIT, &count, &manufacturers, &names), 0);
    EXPECT_EQ(count, 0);
    ::setenv("VP_USB_LIBUSB", "0", 1);
    usbhost::Rescan();
}

}  // namespace
}  // namespace usbtest
