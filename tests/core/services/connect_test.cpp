// Connections through the modem layer (loopback dialer) and the replay file
// layer, end to end through the transport engine.

#include "tests/core/services/fixture.h"

#include "core/foundation/coretext.h"
#include "core/protocol/commands.h"
#include "core/transport/filelayer.h"
#include "core/transport/modemlayer.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ras/ras.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>

namespace corerest {
namespace {

using unitsim::Bytes;

// ---------------------------------------------------------------- modem

class corerestModem : public ConnectionTest {
protected:
    // The dialer is installed for the whole process, so TearDown has to take it out again. params
    // only points to block, and block to device; both are fixture members so that they outlive
    // each Connect of a test.
    void SetUp() override {
        ConnectionTest::SetUp();
        dialer = std::make_shared<platform::ras::LoopbackDialer>();
        platform::ras::SetDialer(dialer);
        device.displayName = "Loopback modem (loopback)";
        device.deviceType = "modem";
        device.deviceName = "Loopback modem";
        device.initString = "AT&F";
        block.telephoneNumber = "5551234";
        block.device = &device;
        block.port = sim.port();
        params.kind = VM_CONNECT_MODEM;
        params.block = &block;
    }
    void TearDown() override {
        // The base class disconnects the engine first, while the loopback dialer is still
        // installed; taking the dialer away earlier would leave a connected engine to hang up
        // without it.
        ConnectionTest::TearDown();
        platform::ras::SetDialer(nullptr);
        shutdown.reset();
    }

    std::shared_ptr<platform::ras::LoopbackDialer> dialer;
    VMRASDevice device;
    _VMRS232ConnectParams block;
};

TEST_F(corerestModem, ConnectionRunsThroughTheDialAndTheInnerLink) {
    ASSERT_EQ(engine->Connect(&params), 0) << engine->GetLastConnectError().c_str();
    EXPECT_TRUE(engine->IsConnected());
    const auto commands = commandsReceived();
    // Stops the test here if too few commands came, since the next line indexes the vector.
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(commands[0], unitsim::pa::ProductCheck);

    const platform::ras::DialRequest dialled = dialer->LastRequest();
    EXPECT_EQ(dialled.phoneNumber, "5551234");
    EXPECT_EQ(dialled.initString, "AT&F");
    // No DialUpUser is set in this test, and the request then carries "root".
    EXPECT_EQ(dialled.user, "root");
    EXPECT_EQ(dialled.device, "Loopback modem");
    EXPECT_EQ(dialer->OpenConnections(), 1u);

    // Ending the engine's connection must also hang up the dialled line: the dialer's count goes
    // from 1 to 0.
    EXPECT_EQ(engine->Disconnect(0), 0);
    EXPECT_EQ(dialer->OpenConnections(), 0u);
}

TEST_F(corerestModem, DialUserComesFromTheSettings) {
    setSetting("DialUpUser", std::string("operator"));
    ASSERT_EQ(engine->Connect(&params), 0);
    EXPECT_EQ(dialer->LastRequest().user, "operator");
}

// The cases run one after the other on the same engine, so each also shows that the failure before
// it left the engine able to try again. A busy line and a refused inner link both give 11; a
// shutdown during the dial gives 7.
TEST_F(corerestModem, FailuresHangUpAndGiveTheirCodes) {
    struct Case {
        const char* what;
        platform::ras::LoopbackDialer::Mode mode;
        unitsim::ConnectMode unit;
        bool shutdownDuringDial;
        long result;
    };
    const Case cases[] = {
        {"line busy", platform::ras::LoopbackDialer::Mode::Busy, unitsim::ConnectMode::Accept, false, 11},
        {"unit refuses the inner link", platform::ras::LoopbackDialer::Mode::Answer, unitsim::ConnectMode::Refuse,
         false, 11},
        {"client shuts down during the dial", platform::ras::LoopbackDialer::Mode::NoAnswer,
         unitsim::ConnectMode::Accept, true, 7},
    };
    for (const Case& c : cases) {
        dialer->SetMode(c.mode);
        // A fresh Faults object for each case keeps the refusal of one case from reaching the
        // next.
        unitsim::Faults faults;
        faults.connect = c.unit;
        sim.setFaults(faults);
        std::thread closer;
        if (c.shutdownDuringDial)
            closer = std::thread([this] {
                // Connect occupies the test's thread until the attempt ends, so the shutdown has
                // to come from a second one. The delay lets the dial get under way first.
                std::this_thread::sleep_for(50ms);
                shutdown.set();
            });
        EXPECT_EQ(engine->Connect(&params), c.result) << c.what;
        // Join before the reset: a closer still running could set the event afterwards and spoil
        // the next case. A thread still joinable when destroyed would also end the program.
        if (closer.joinable()) closer.join();
        shutdown.reset();
        EXPECT_FALSE(engine->IsConnected()) << c.what;
        // In the refused case the line had already been answered, so a count of 0 shows that the
        // failed connect hung up again.
        EXPECT_EQ(dialer->OpenConnections(), 0u) << c.what;
    }
}

// The modem's key in the machine's registry, found by its name.
platform::RegKey modemKey(int number, const char* name, const char* initString) {
    char digits[8];
    // The key's name ends in four digits, so number 1 gives "0001".
    std::snprintf(digits, sizeof digits, "%04d", number);
    platform::RegKey key;
    // An EXPECT, because gtest's fatal ASSERT macros only work in functions that return void.
    EXPECT_EQ(platform::RegKey::open(platform::RegRoot::LocalMachine,
                                     std::string(CSetModemInitString::kWinNTKeyPrefix) + digits, key, true),
              platform::RegResult::Ok);
    key.setString("FriendlyName", name);
    // With a null initString the value is not written here, which is different from writing an
    // empty string.
    if (initString) key.setString(CSetModemInitString::kValueName, initString);
    return key;
}

std::string userInit(const platform::RegKey& key) {
    // The fallback text tells a missing value from an empty one.
    return key.getStringOr(CSetModemInitString::kValueName, "<none>");
}

// Checks the registry itself as well as what the object reports. The wanted modem has key 0001 and
// another has 0000, so a lookup that took the first key in place of the matching FriendlyName
// would change the wrong string and fail.
TEST_F(corerestModem, InitStringIsInForceForTheDialOnly) {
    platform::RegKey other = modemKey(0, "Another modem", "ATZ0");
    platform::RegKey mine = modemKey(1, "Loopback modem", "ATZ");
    _VM::CString name = "Loopback modem";
    struct Case {
        const char* what;
        const char* initString;
        const char* during;
    };
    // The second case gives no init string: the modem's own "ATZ" then stays in force, and
    // GetInitString reports that one.
    for (const Case& c : {Case{"an init string", "AT&F1", "AT&F1"}, Case{"none", "", "ATZ"}}) {
        SCOPED_TRACE(c.what);
        _VM::CString init = c.initString;
        {
            // The inner block matters: the object's destructor puts the earlier string back, and
            // the checks after the block rely on it having run.
            CSetModemInitString set(name, init, core);
            EXPECT_EQ(userInit(mine), c.during);
            EXPECT_EQ(set.GetInitString(), c.during);
            EXPECT_EQ(userInit(other), "ATZ0");
        }
        EXPECT_EQ(userInit(mine), "ATZ");
        EXPECT_EQ(userInit(other), "ATZ0");
    }
    // A modem without a key of its own keeps every other modem's string.
    _VM::CString unknown = "No such modem", init = "AT&F2";
    {
        CSetModemInitString set(unknown, init, core);
        platform::RegKey none;
        // 0 means here that no key was found for the name.
        EXPECT_EQ(set.GetRegKey(none), 0);
        EXPECT_TRUE(set.GetInitString().IsEmpty());
    }
    EXPECT_EQ(userInit(mine), "ATZ");
    EXPECT_EQ(userInit(other), "ATZ0");

    // The dial puts the device's string in force and gives the earlier one
    // back on every way out, a failed dial included.
    for (auto mode : {platform::ras::LoopbackDialer::Mode::Answer, platform::ras::LoopbackDialer::Mode::Busy}) {
        dialer->SetMode(mode);
        // The result is left unchecked because the busy dial is meant to fail. The device's own
        // string is "AT&F", so reading "ATZ" afterwards shows that the earlier value came back.
        engine->Connect(&params);
        engine->Disconnect(0);
        EXPECT_EQ(userInit(mine), "ATZ");
    }
}

TEST_F(corerestModem, LostLinkReachesTheClient) {
    ASSERT_EQ(engine->Connect(&params), 0);
    // Empties the queue of what the connect itself reported, down to the -1 that marks its end, so
    // that the wait below starts from a clean state.
    while (core->GetNextNotification() != -1) {}
    ASSERT_TRUE(dialer->DropLink(dialer->LastId()));
    EXPECT_TRUE(waitForNotification(OSTRELL_LINK_LOST, 3000ms));
}

// A layer that has not dialled answers 3 to Send and Disconnect, and 11 to a Connect without
// parameters. A handle that belongs to no layer gives a null pointer.
TEST_F(corerestModem, LayerWithoutADial) {
    auto layer = SPtr<CRS232Layer>::Adopt(new CRS232Layer());
    const char bytes[4] = {};
    EXPECT_EQ(layer->Send(bytes, sizeof bytes), 3);
    EXPECT_EQ(layer->Disconnect(), 3);
    EXPECT_EQ(layer->Connect(nullptr), 11);
    EXPECT_EQ(CRS232Layer::FromHandlePermanent(12345), nullptr);
}

TEST(corerestModemList, OnlyModemsAreListed) {
    using platform::ras::DeviceInfo;
    std::vector<VMRASDevice> list;
    // Devices without a modem among them give 23 and an empty list, not a success with nothing in
    // it.
    EXPECT_EQ(CRS232Layer::BuildRASDevices({{"isdn0", "isdn", "/dev/isdn0"}, {"vpn", "vpn", ""}}, list), 23);
    EXPECT_TRUE(list.empty());

    ASSERT_EQ(CRS232Layer::BuildRASDevices(
                  {{"ttyUSB0", "modem", "/dev/ttyUSB0"}, {"vpn", "vpn", ""}, {"ttyACM1", "modem", ""}}, list),
              0);
    // The vpn entry is left out and the two modems keep their order.
    ASSERT_EQ(list.size(), 2u);
    // The port follows the name in brackets. The second modem has no port and shows its name
    // alone; the engine's list, tested further down, puts a text there instead.
    EXPECT_EQ(list[0].displayName, "ttyUSB0 (/dev/ttyUSB0)");
    EXPECT_EQ(list[0].deviceName, "ttyUSB0");
    EXPECT_EQ(list[0].deviceType, "modem");
    EXPECT_EQ(list[1].displayName, "ttyACM1");
    EXPECT_TRUE(list[1].initString.IsEmpty());

    // Detection asks the dialer in use.
    auto dialer = std::make_shared<platform::ras::LoopbackDialer>();
    platform::ras::SetDialer(dialer);
    // The result reads differently from that of BuildRASDevices: 1 with one modem and 0 with none,
    // where BuildRASDevices gives 0 for success. The list still held two entries, so a size of 1
    // shows that it is replaced, not added to.
    EXPECT_EQ(CRS232Layer::DetectDevices(list), 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].displayName, "Loopback modem (loopback)");
    dialer->SetDevices({{"vpn", "vpn", ""}});
    EXPECT_EQ(CRS232Layer::DetectDevices(list), 0);
    EXPECT_TRUE(list.empty());
    platform::ras::SetDialer(nullptr);
}

TEST(corerestModemList, EngineListKeepsItsModemsUntilTheNextBuild) {
    using platform::ras::DeviceInfo;
    // This test has no fixture, so it chooses its private registry itself before it makes an
    // engine.
    coretest::UseOwnRegistry("/tmp/corerest_tests_registry");
    auto dialer = std::make_shared<platform::ras::LoopbackDialer>();
    platform::ras::SetDialer(dialer);
    auto engine = SPtr<CTransportEngine>::Adopt(new CTransportEngine());
    VMRASDevice* list = nullptr;
    int count = -1;
    // Before the first build there is no list to give: the result is 23 and count keeps its -1.
    EXPECT_EQ(engine->GetRASDevices(&list, &count), 23);
    EXPECT_EQ(count, -1);

    dialer->SetDevices({{"ttyUSB0", "modem", "/dev/ttyUSB0"}, {"vpn", "vpn", ""}, {"ttyACM1", "modem", ""}});
    ASSERT_EQ(engine->DetectRASDevices(&list, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].displayName, "ttyUSB0 (/dev/ttyUSB0)");
    EXPECT_EQ(list[0].deviceName, "ttyUSB0");
    EXPECT_EQ(list[0].deviceType, "modem");
    EXPECT_TRUE(list[0].initString.IsEmpty());
    // A modem whose port the dialer does not name says so.
    _VM::CString unknownPort;
    unknownPort.Format("ttyACM1 (%s)", GetCoreText("IDNewMessageTransportEngine02").c_str());
    EXPECT_EQ(list[1].displayName, unknownPort);

    // No device at all: 23 and the list stays; devices but no modem: 23 and an empty list.
    VMRASDevice* same = nullptr;
    dialer->SetDevices({});
    // Set back to -1 so that the check below can tell an untouched count from one that was
    // written.
    count = -1;
    EXPECT_EQ(engine->DetectRASDevices(&same, &count), 23);
    EXPECT_EQ(count, -1);
    ASSERT_EQ(engine->GetRASDevices(&same, &count), 0);
    // The same pointer comes back, so callers look at the engine's own storage and not at a copy.
    // That is why list must not be read after the next build.
    EXPECT_EQ(same, list);
    EXPECT_EQ(count, 2);
    dialer->SetDevices({{"vpn", "vpn", ""}});
    EXPECT_EQ(engine->DetectRASDevices(&same, &count), 23);
    // An empty list that was built gives 0 with a count of 0, unlike the 23 of an engine that has
    // not built one yet.
    ASSERT_EQ(engine->GetRASDevices(&same, &count), 0);
    EXPECT_EQ(count, 0);

    const std::vector<DeviceInfo> modems = {{"ttyS0", "modem", "/dev/ttyS0"}};
    EXPECT_EQ(engine->BuildRASDevices(modems.data(), 1), 0);
    EXPECT_EQ(engine->BuildRASDevices(nullptr, 0), 23);
    platform::ras::SetDialer(nullptr);
}

// ---------------------------------------------------------------- replay file

// The unit's answers to the connection start, as the simulated unit gives
// them; with `readTable`, then also its answers to a read of that table (the
// PC's READY and one acknowledgement for each data packet).
std::vector<Bytes> connectAnswers(unitsim::Unit& unit, std::optional<uint32_t> readTable = std::nullopt) {
    std::vector<Bytes> out;
    // The packets go straight into a session object, without a socket. Its first callback collects
    // each answer in order; the second has nothing to do here.
    unitsim::Session session(
        unit, 1, [&](Bytes&& b) { out.push_back(std::move(b)); }, [] {});
    auto feed = [&](const Bytes& p) { session.feed(p.data(), p.size()); };
    feed(unitsim::commandPacket(unitsim::pa::ProductCheck, {0x32555056}));
    feed(unitsim::commandPacket(unitsim::pa::UserLevel, {1, 0, 0}));
    // The 24 matches the size of the data packet that follows.
    feed(unitsim::commandPacket(unitsim::pa::Connect, {24}));
    Bytes record(24, 0xFF);
    // Copies the eight letters without a terminating zero; the bytes after them stay 0xFF.
    std::memcpy(record.data(), "kbe_worn", 8);
    feed(unitsim::encodePacket(unitsim::kData, record));
    feed(unitsim::commandPacket(unitsim::pa::CountryCode));
    if (readTable) {
        feed(unitsim::commandPacket(unitsim::pa::Read, {*readTable}));
        feed(unitsim::commandPacket(unitsim::pa::Ready));
        // The type is in the packet's first two bytes, low byte first, so comparing the first one
        // is enough here. The size check keeps the access within the answer.
        auto lastIsData = [&] { return !out.empty() && out.back().size() >= 2 && out.back()[0] == unitsim::kData; };
        // Each acknowledgement asks for the next data packet, until the latest answer is something
        // else. The limit of 64 ends the loop even if an acknowledgement brings no new answer.
        for (size_t fed = 0; lastIsData() && fed < 64; ++fed)
            feed(unitsim::commandPacket(unitsim::pa::ReturnOk));
    }
    return out;
}

std::vector<Bytes> connectAnswers() {
    unitsim::Unit unit;
    return connectAnswers(unit);
}

void putRecord(Bytes& file, const Bytes& data) {
    // Each record is its length in four bytes and then the data, so an answer of 12 bytes takes 16
    // in the file.
    unitsim::putU32(file, static_cast<uint32_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
}

class corerestReplay : public ConnectionTest {
protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        // The process id in the folder's name keeps test runs at the same time out of each other's
        // files.
        dir = platform::joinPath(platform::cacheDir(), "replay-" + std::to_string(::getpid()));
        platform::makeDirs(dir);
        input = platform::joinPath(dir, "input.bin");
        output = platform::joinPath(dir, "output.bin");
        setSetting("EnableFileLayer", 1);
        setSetting("FileLayer_INPUT", input);
        setSetting("FileLayer_OUTPUT", output);
        tcp.SetAddress("127.0.0.1");
        tcp.port = sim.port();
        params.block = &tcp;  // ignored: the setting selects the replay file
    }
    void TearDown() override {
        // The engine is disconnected before its files are removed. The error_code form keeps a
        // failed removal from throwing out of the tear-down.
        ConnectionTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void writeInput(const Bytes& bytes) {
        // A failed ASSERT in a helper only leaves the helper; the calling test goes on, though it
        // is marked as failed.
        ASSERT_TRUE(platform::writeFileAtomic(input, std::span<const uint8_t>(bytes.data(), bytes.size())));
    }
    Bytes readOutput() {
        std::vector<uint8_t> out;
        platform::readFile(output, out, 1 << 20);
        return out;
    }
    // The packets of the output file: (type, payload).
    std::vector<std::pair<uint16_t, Bytes>> sentPackets() {
        std::vector<std::pair<uint16_t, Bytes>> out;
        const Bytes all = readOutput();
        size_t pos = 0;
        while (pos + 4 <= all.size()) {
            const uint16_t type = uint16_t(all[pos] | all[pos + 1] << 8);
            // The top bit is masked off and does not count towards the length. For 02 00 04 00 the
            // type is 2 and the length 4, and the next packet starts 8 bytes on.
            const size_t length = uint16_t(all[pos + 2] | all[pos + 3] << 8) & 0x7FFF;
            // A packet cut off at the end of the file is left out, not read past the end.
            if (pos + 4 + length > all.size()) break;
            out.emplace_back(type, Bytes(all.begin() + pos + 4, all.begin() + pos + 4 + length));
            pos += 4 + length;
        }
        return out;
    }

    std::string dir, input, output;
    _VMTCPIPConnectParams tcp;
};

TEST_F(corerestReplay, ReplayFileDrivesAConnectionAndKeepsNoSecret) {
    Bytes file;
    for (const Bytes& answer : connectAnswers()) putRecord(file, answer);
    writeInput(file);
    params.SetPassword("pw-secret");
    ASSERT_EQ(engine->Connect(&params), 0) << engine->GetLastConnectError().c_str();
    // tcp does point at the running simulator, so an engine that ignored the setting would connect
    // there and show up in this count.
    EXPECT_EQ(sim.acceptedSessions(), 0u);  // no unit was asked

    const auto packets = sentPackets();
    std::vector<uint32_t> commands;
    Bytes connectRecord;
    for (const auto& [type, payload] : packets) {
        if (type == 0 && payload.size() >= 4) commands.push_back(unitsim::getU32(payload.data()));
        if (type == 1) connectRecord = payload;
    }
    const std::vector<uint32_t> expected = {unitsim::pa::ProductCheck, unitsim::pa::UserLevel, unitsim::pa::Connect,
                                            unitsim::pa::CountryCode};
    EXPECT_EQ(commands, expected);
    // The connect record went out (24 bytes) but reached the file as zeros.
    EXPECT_EQ(connectRecord, Bytes(24, 0));
    // The raw file is searched too, since sentPackets would not show a cut-off tail.
    const Bytes all = readOutput();
    const std::string text(all.begin(), all.end());
    EXPECT_EQ(text.find("kbe_worn"), std::string::npos);
    EXPECT_EQ(text.find("pw-secret"), std::string::npos);
}

// A recorded session that holds a table read: the replay hands every answer
// over at once, ahead of the exchanges, and the read still finds its data.
TEST_F(corerestReplay, ReplayedSessionCarriesATableRead) {
    unitsim::Unit recorded;
    Bytes table(1300);
    // Byte i is i * 7 + 3 modulo 256: byte 36 is 255 and byte 37 is 6. The pattern repeats only
    // after 256 bytes, so lost or swapped data is likely to show in the comparison.
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 7 + 3);
    recorded.setTable(7, table);
    Bytes file;
    for (const Bytes& answer : connectAnswers(recorded, 7)) putRecord(file, answer);
    writeInput(file);
    ASSERT_EQ(engine->Connect(&params), 0) << engine->GetLastConnectError().c_str();

    CVMCmdRead read(7);
    CDataBuffer buffer;
    ASSERT_EQ(engine->ReadTable(&read, buffer, 3000), 0);
    ASSERT_EQ(buffer.GetSize(), table.size());
    EXPECT_EQ(Bytes(buffer.GetBytes(), buffer.GetBytes() + buffer.GetSize()), table);
    // The table's data arrives before ReadTable asks for it; a count of 0 shows that it was kept
    // and not dropped as stray.
    EXPECT_EQ(engine->GetDropCounts().stray, 0u);
    EXPECT_EQ(sim.acceptedSessions(), 0u);

    // The read went out as the recorded one did: READ, READY, one
    // acknowledgement for each of the three data packets.
    std::vector<uint32_t> afterConnect;
    bool seenCountry = false;
    for (const auto& [type, payload] : sentPackets()) {
        if (type != 0 || payload.size() < 4) continue;
        const uint32_t code = unitsim::getU32(payload.data());
        // Pushed before the flag is updated, so the CountryCode command that ends the connection
        // start is itself left out.
        if (seenCountry) afterConnect.push_back(code);
        seenCountry = seenCountry || code == unitsim::pa::CountryCode;
    }
    const std::vector<uint32_t> expected = {unitsim::pa::Read, unitsim::pa::Ready, unitsim::pa::ReturnOk,
                                            unitsim::pa::ReturnOk, unitsim::pa::ReturnOk};
    EXPECT_EQ(afterConnect, expected);
}

TEST_F(corerestReplay, DamagedRecordsEndTheReplay) {
    // Two of the cases wait for an answer that does not come; the short time-out keeps them quick.
    setSetting("ReceiveTimeout", 300);
    struct Case {
        const char* what;
        std::function<Bytes()> file;
        long result;
    };
    const auto answers = connectAnswers();
    const Case cases[] = {
        {"last record cut short",
         [&] {
             Bytes f;
             for (const Bytes& a : answers) putRecord(f, a);
             // The last record's length now promises two bytes more than the file has. That answer
             // is not delivered, and the connect ends with 8.
             f.resize(f.size() - 2);
             return f;
         },
         8},
        {"record longer than the record buffer",
         [&] {
             Bytes f;
             putRecord(f, answers[0]);
             // Good answers follow the 600-byte record, so the 26 shows that the replay does not
             // skip it and carry on.
             putRecord(f, Bytes(600, 0));
             for (size_t i = 1; i < answers.size(); ++i) putRecord(f, answers[i]);
             return f;
         },
         26},
        {"empty input", [] { return Bytes{}; }, 8},
    };
    for (const Case& c : cases) {
        writeInput(c.file());
        EXPECT_EQ(engine->Connect(&params), c.result) << c.what;
        EXPECT_FALSE(engine->IsConnected());
    }
}

TEST_F(corerestReplay, OutputFileFailures) {
    struct Case {
        const char* what;
        std::string output;
    };
    const Case cases[] = {{"no output name", ""}, {"folder missing", "/nonexistent-folder/out.bin"}};
    for (const Case& c : cases) {
        // Replaces the usable name from SetUp; the input settings stay as they were.
        setSetting("FileLayer_OUTPUT", c.output);
        EXPECT_EQ(engine->Connect(&params), 11) << c.what;
    }
}

TEST_F(corerestReplay, LayerSendAndDisconnect) {
    auto layer = SPtr<CFileLayer>::Adopt(new CFileLayer());
    // A whole packet: type 2, length 4 and four payload bytes.
    const unsigned char bytes[] = {2, 0, 4, 0, 9, 9, 9, 9};
    EXPECT_EQ(layer->Disconnect(), 0);  // never connected
    EXPECT_EQ(layer->Send(bytes, sizeof bytes), 3);
    writeInput({});
    // Null is accepted here, unlike in the modem layer, because the settings name the files.
    ASSERT_EQ(layer->Connect(nullptr), 0);
    EXPECT_EQ(layer->Send(bytes, 0), 11);
    EXPECT_EQ(layer->Send(bytes, sizeof bytes), 0);
    // The replay of an empty input ends at once; the layer stays open.
    ASSERT_NE(layer->GetReplayThreadHandle(), nullptr);
    // Waiting for the replay thread makes sure that the next Send comes after the replay has
    // ended.
    EXPECT_EQ(
        platform::waitForAny(std::span<platform::Waitable* const>(std::array{layer->GetReplayThreadHandle()}), 2000),
        0);
    EXPECT_EQ(layer->Send(bytes, sizeof bytes), 0);
    EXPECT_EQ(layer->Disconnect(), 0);
    EXPECT_EQ(layer->Send(bytes, sizeof bytes), 3);
    // Two copies, one for each Send that returned 0; the refused ones left nothing in the file.
    EXPECT_EQ(readOutput(), Bytes({2, 0, 4, 0, 9, 9, 9, 9, 2, 0, 4, 0, 9, 9, 9, 9}));
}

}  // namespace
}  // namespace corerest
