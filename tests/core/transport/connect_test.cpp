// Connection start, life cycle and the saved connection, against the unit
// simulator over loopback.
#include "tests/core/transport/fixture.h"
#include "tests/support/read_file.h"

#include <sys/stat.h>

#include <cstring>

#include "core/foundation/vmlog.h"

namespace transport_test {
namespace {

// Drives the transport engine, and at the end the TCP layer alone, against the unit simulator over
// loopback. A test sets the simulator's configuration or faults, connects, and then compares the
// returned code, the client's notifications and the transcript of packets the unit saw. Many tests
// also wait until the thread count is back at its baseline and the unit has no open session,
// because a failed start must leave nothing behind. The saved-connection tests go through the
// registry, which outlasts an engine, so they clear or overwrite the values they depend on.
class transportConnect : public TransportTest {};

TEST_F(transportConnect, StartRunsProductCheckUserLevelRecordCountryInOrder) {
    auto cfg = sim.config();
    cfg.countryValues = {1, 2, 3, 4};
    cfg.mainVersion = "2.07";
    sim.setConfig(cfg);
    // An unusual level, so the check on the command's first word shows that the client's value
    // really reaches the unit.
    params.userLevel = 7;
    connect();

    std::vector<unitsim::TranscriptEntry> start;
    // Keeps only commands and data packets, so the start can be checked by position whatever else
    // the transcript holds.
    for (auto& e : sim.transcript())
        if (e.type == unitsim::kCommand || e.type == unitsim::kData) start.push_back(e);
    ASSERT_GE(start.size(), 5u);
    EXPECT_EQ(start[0].code(), unitsim::pa::ProductCheck);
    EXPECT_EQ(start[1].code(), unitsim::pa::UserLevel);
    EXPECT_EQ(start[1].word(1), 7u);
    EXPECT_EQ(start[1].word(2), 3u);           // unit model 0
    EXPECT_EQ(start[1].word(3), 0xFFFFFFFFu);  // -1
    EXPECT_EQ(start[2].code(), unitsim::pa::Connect);
    // Announces the length of the record that follows: 8 bytes of login code and 16 of password
    // make 24.
    EXPECT_EQ(start[2].word(1), 24u);
    ASSERT_EQ(start[3].type, unitsim::kData);
    Bytes record(start[3].payload);
    Bytes expected{'k', 'b', 'e', '_', 'w', 'o', 'r', 'n'};
    // No password is set, so its 16-byte field is filled with 0xFF.
    expected.insert(expected.end(), 16, 0xFF);
    EXPECT_EQ(record, expected);
    EXPECT_EQ(start[4].code(), unitsim::pa::CountryCode);

    const _VMConnectParams* open = engine->GetConnectParams();
    ASSERT_NE(open, nullptr);
    // The engine keeps its own copy of the parameters without the pointer to the client's block,
    // which the client may release.
    EXPECT_EQ(open->block, nullptr);
    // The unit's country values go into the engine's copy and also back into the client's record,
    // as the next check shows.
    EXPECT_EQ(Bytes(open->countryCode, open->countryCode + 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(Bytes(params.countryCode, params.countryCode + 4), (Bytes{1, 2, 3, 4}));
    int major = -1, minor = -1;
    engine->GetMainProgramVersion(major, minor);
    EXPECT_EQ(major, 2);
    // The part after the point is read as a number: 2.07 gives 7, not 07 or 70.
    EXPECT_EQ(minor, 7);
    EXPECT_EQ(engine->GetTransportProtocol(), 0);
    EXPECT_EQ(engine->GetLastConnectError(), "");
    auto codes = notifications();
    EXPECT_NE(std::find(codes.begin(), codes.end(), OSTRELL_CONNECTED), codes.end());
}

TEST_F(transportConnect, DisconnectWithNoticeTellsClientAndUnit) {
    connect();
    // Empties the queue of the connect's notifications, so the comparison below can demand exactly
    // one entry.
    notifications();
    EXPECT_EQ(engine->Disconnect(1), 0);
    EXPECT_EQ(notifications(), std::vector<int>{OSTRELL_DISCONNECTED});
    // The client is told through its notification queue, the unit through a notification packet
    // with code 1. The packet may still be on its way, hence the wait.
    auto notice = sim.waitForPacket(
        [](const unitsim::TranscriptEntry& e) { return e.type == unitsim::kNotification && e.code() == 1u; }, 1000ms);
    EXPECT_TRUE(notice);
    EXPECT_FALSE(engine->IsConnected());
    EXPECT_EQ(engine->GetConnectParams(), nullptr);
    // -1 stands for no connection; an open TCP/IP connection gives 0.
    EXPECT_EQ(engine->GetTransportProtocol(), -1);
    EXPECT_EQ(engine->Disconnect(1), 3);
    EXPECT_TRUE(threadsBackTo(baseline));
    EXPECT_TRUE(sim.waitForOpenSessions(0, 2000ms));

    // Disconnect(0) tells nobody.
    connect();
    // Removes the notice of the first disconnect, which would otherwise be mistaken for one from
    // Disconnect(0).
    sim.clearTranscript();
    notifications();
    EXPECT_EQ(engine->Disconnect(0), 0);
    EXPECT_TRUE(notifications().empty());
    for (auto& e : sim.transcript()) EXPECT_FALSE(e.type == unitsim::kNotification && e.code() == 1u);
}

TEST_F(transportConnect, UnitModelChoosesUserLevelPair) {
    // The model read from the settings selects the second and third words of the user level
    // command. 9 and 11 share the 10 and differ in the last word, and 13 gets -1 in both places.
    struct Case {
        uint32_t model;
        uint32_t first, second;
    } cases[] = {{0, 3, 0xFFFFFFFF}, {5, 9, 0xFFFFFFFF},   {9, 10, 2},
                 {11, 10, 4},        {12, 13, 0xFFFFFFFF}, {13, 0xFFFFFFFF, 0xFFFFFFFF}};
    // Points the engine to a settings key of this test's own, so the client's real key is not
    // touched. The null at the end takes it back.
    CTransportEngine::SetClientProfileKey("Software\\TransportTests\\Client");
    platform::RegKey settings;
    ASSERT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser, "Software\\TransportTests\\Client\\Settings",
                                     settings, true),
              platform::RegResult::Ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // Written while the engine exists and used by the next connect, so the model is looked up
        // at each start and not once.
        settings.setDword("ORVType", c.model);
        // Otherwise the wait below could match the user level command of the pass before.
        sim.clearTranscript();
        connect();
        auto level = sim.waitForCommand(unitsim::pa::UserLevel, 1000ms);
        ASSERT_TRUE(level);
        EXPECT_EQ(level->word(2), c.first);
        EXPECT_EQ(level->word(3), c.second);
        EXPECT_EQ(engine->Disconnect(0), 0);
    }
    CTransportEngine::SetClientProfileKey(nullptr);
}

// Each refusal of the connection start ends in its code, with the link
// closed and no thread left.
TEST_F(transportConnect, RefusedStartsEndInTheirCodes) {
    // One row for each refusal: how the unit is set up, the code Connect must return, and what the
    // client can learn afterwards. An exact text is compared only where literal is given.
    struct Case {
        const char* name;
        std::function<void(unitsim::Config&)> set;
        long code;
        bool errorText;       // a reason for the client
        const char* literal;  // its exact text, when not translated
        bool loginRefused = false;  // the connect record's password or login code refused
    } cases[] = {
        {"product check NG",
         [](unitsim::Config& c) {
             c.modelTags = {0x1};
             c.productCheckError = 36;
         },
         10, true, nullptr},
        {"user level NG", [](unitsim::Config& c) { c.userLevel = unitsim::Answer::Ng; }, 5, false, nullptr},
        {"user level silent", [](unitsim::Config& c) { c.userLevel = unitsim::Answer::Silent; }, 26, false, nullptr},
        {"wrong password",
         [](unitsim::Config& c) {
             c.password = "secret";
             c.loginError = 36;
         },
         10, true, nullptr, true},
        {"wrong password, login refused", [](unitsim::Config& c) { c.password = "secret"; }, 10, true, nullptr,
         true},
        {"wrong password while busy",
         [](unitsim::Config& c) {
             // The same wrong password, but the unit reports 2 instead of 36. The connect still
             // ends in 10, yet it does not count as a refused login, so a client can tell a busy
             // unit from a bad password.
             c.password = "secret";
             c.loginError = 2;
         },
         10, true, nullptr, false},
        {"country NG", [](unitsim::Config& c) { c.country = unitsim::Answer::Ng; }, 10, true, nullptr},
        {"country US", [](unitsim::Config& c) { c.countryValues[0] = 2; }, 10, true,
         "Country Code (US) is not supported"},
        {"version 3.1", [](unitsim::Config& c) { c.mainVersion = "3.10"; }, 10, true, nullptr},
    };
    // Every case changes a fresh copy of this, so settings do not add up from one row to the next.
    const unitsim::Config original = sim.config();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unitsim::Config cfg = original;
        c.set(cfg);
        sim.setConfig(cfg);
        EXPECT_EQ(engine->Connect(&params), c.code);
        EXPECT_FALSE(engine->IsConnected());
        EXPECT_EQ(engine->GetConnectParams(), nullptr);
        if (c.errorText) {
            EXPECT_FALSE(engine->GetLastConnectError().IsEmpty());
        }
        if (c.literal) {
            EXPECT_EQ(engine->GetLastConnectError(), c.literal);
        }
        // Only the rows in which the unit turned down the password or login code expect true. Code
        // 10 alone does not tell, as other refusals share it.
        EXPECT_EQ(engine->LastConnectRefusedLogin(), c.loginRefused);
        EXPECT_TRUE(threadsBackTo(baseline));
        EXPECT_TRUE(sim.waitForOpenSessions(0, 3000ms));
    }
    sim.setConfig(original);
    // The same engine must connect normally after all these refusals, which shows that none of
    // them left it in a half-open state.
    connect();
}

TEST_F(transportConnect, SilentUserLevelWritesAutoConnectRecord) {
    auto cfg = sim.config();
    // The unit gives no answer to the user level, unlike the Ng case, which ends in 5.
    cfg.userLevel = unitsim::Answer::Silent;
    sim.setConfig(cfg);
    params.SetPassword("secret");
    EXPECT_EQ(engine->Connect(&params), 26);
    // Disconnect(1) after the user level: the client hears code 22.
    auto codes = notifications();
    EXPECT_NE(std::find(codes.begin(), codes.end(), OSTRELL_DISCONNECTED), codes.end());
    platform::RegKey common;
    ASSERT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser, vmconnect::kCommonKey, common),
              platform::RegResult::Ok);
    Bytes saved;
    ASSERT_EQ(common.getBinary(vmconnect::kAutoConnectValue, saved), platform::RegResult::Ok);
    // The same size as a saved TCP/IP connection under "Reconnect": 28 bytes for kind, password
    // and login code, then 22 for the address block.
    EXPECT_EQ(saved.size(), 50u);
    // The automatic connection reaches the unit with the same password.
    _VMConnectParams loaded;
    ASSERT_EQ(engine->LoadAutoConnectParams(&loaded), 1);
    EXPECT_EQ(std::memcmp(loaded.password, params.password, sizeof loaded.password), 0);
    EXPECT_EQ(std::memcmp(loaded.loginCode, params.loginCode, sizeof loaded.loginCode), 0);
    // Loading allocates the block behind the record, and the caller has to release it.
    vmconnect::FreeConnectBlock(loaded);
}

TEST_F(transportConnect, AcceptedVersionSetsMainProgramVersion) {
    auto cfg = sim.config();
    // Together with 2.07 in the start test this fixes how the minor part is read: 50 here, 7
    // there.
    cfg.mainVersion = "1.50";
    sim.setConfig(cfg);
    connect();
    int major = 0, minor = 0;
    engine->GetMainProgramVersion(major, minor);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 50);
}

// A refused connection gives 11, and one that is never accepted gives 8. Both must clean up and
// let the engine connect again.
TEST_F(transportConnect, LinkFailuresEndInLayerCodes) {
    struct Case {
        const char* name;
        unitsim::ConnectMode mode;
        long code;
    } cases[] = {
        {"refused", unitsim::ConnectMode::Refuse, 11},
        {"never accepted", unitsim::ConnectMode::NeverAccept, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unitsim::Faults f;
        f.connect = c.mode;
        sim.setFaults(f);
        // A steady clock is used because changes of the system time must not affect the measured
        // span.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(engine->Connect(&params), c.code);
        // Well before the connect time-out of 20 s (a hang guard: how soon
        // is the machine's speed).
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        EXPECT_FALSE(engine->IsConnected());
        EXPECT_TRUE(threadsBackTo(baseline));
    }
    // Default faults make the simulator accept again, so the last connect tests the engine after
    // its failures.
    sim.setFaults({});
    connect();
}

// The communication log tells the session and the layer's outcome, and
// never the password of the connect record.
TEST_F(transportConnect, CommunicationLogShowsSessionWithoutSecrets) {
    // The environment variable must be set here, because a std::string cannot be built from a null
    // pointer.
    const std::string folder = std::string(std::getenv("VP_REGISTRY_DIR")) + "/log";
    ASSERT_EQ(g_log.OpenIn(folder), 1);
    auto cfg = sim.config();
    cfg.password = "Pw-1234";
    // Unit and client get the same password, so the start succeeds and the record holding it is
    // really sent while the log is open.
    sim.setConfig(cfg);
    params.SetPassword("Pw-1234");
    connect();
    engine->Disconnect(0);
    unitsim::Faults f;
    // Adds a refused connection to the same log, which gives the last of the expected lines.
    f.connect = unitsim::ConnectMode::Refuse;
    sim.setFaults(f);
    EXPECT_EQ(engine->Connect(&params), 11);
    // The path is fetched while the log is still open, and the file is read only after closing.
    const std::string path = g_log.GetFilePath();
    g_log.Close();

    const std::string text = testsupport::ReadFileText(path);
    // The session lines are compared only up to "(on ", because the part behind it changes from
    // run to run.
    for (const char* line : {">>---- START SESSION (on ", ">>---- END SESSION (on ", "TCPIP Layer: Connecting...\n",
                             "TCPIP Layer: Socket connected.\n", "TCPIP Layer: Cannot connect socket.\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Neither as text nor as the hex dump of its bytes.
    EXPECT_EQ(text.find("Pw-1234"), std::string::npos);
    // The hex form of the password's first four bytes. It is looked for in both spellings, since
    // 2D contains a letter.
    EXPECT_EQ(text.find("50 77 2D 31"), std::string::npos);
    EXPECT_EQ(text.find("50 77 2d 31"), std::string::npos);
}

TEST_F(transportConnect, LinkClosedAtOnceFailsTheStart) {
    unitsim::Faults f;
    f.connect = unitsim::ConnectMode::AcceptAndClose;
    sim.setFaults(f);
    // A long receive time-out: the closed link, not the time-out, must end
    // the wait for the product check's answer.
    setSetting("ReceiveTimeout", 20000);
    const auto start = std::chrono::steady_clock::now();
    // Only failure is required, not a certain code; what matters is that it comes early and cleans
    // up.
    EXPECT_NE(engine->Connect(&params), 0);
    // Half the receive time-out of 20 s set above, so waiting that out could not pass.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_FALSE(engine->IsConnected());
    EXPECT_TRUE(threadsBackTo(baseline));
}

TEST_F(transportConnect, ClientShutdownEventEndsConnectWait) {
    unitsim::Faults f;
    f.connect = unitsim::ConnectMode::NeverAccept;
    sim.setFaults(f);
    // 20 s leaves a wide gap to the 10 s limit below, so an end by time-out cannot pass for one by
    // the event.
    setSetting("TCPIPSocketConnectTimeout", 20000);
    // Set before Connect, so the wait finds the event already signalled. The result is 8, as for a
    // connection that is never accepted.
    shutdown.set();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(engine->Connect(&params), 8);
    // Ended by the shutdown event, well before the connect time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    // While the event is set, it would also end the wait of a later connect.
    shutdown.reset();
}

TEST_F(transportConnect, BadRecordsAreRefusedWithoutThreads) {
    // A kind for which no layer exists is refused with 5 by the engine. A bad address belongs to a
    // valid kind and fails later, in the layer, with 11.
    struct Case {
        const char* name;
        uint32_t kind;
        const char* address;
        long code;
    } cases[] = {
        {"kind 4", 4, "127.0.0.1", 5},
        {"no USB layer", VM_CONNECT_USB, "127.0.0.1", 5},
        {"address text", VM_CONNECT_TCPIP, "127.0.0.1; rm", 11},
        {"empty address", VM_CONNECT_TCPIP, "", 11},
    };
    // Whatever USB layer the library holds, this test runs without one.
    const VMTransportLayerFactory usbLayer = VMRegisterTransportLayer(VM_CONNECT_USB, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        params.kind = c.kind;
        // The text with trailing characters must be refused as a whole, not cut down to the valid
        // address at its start.
        tcp.SetAddress(c.address);
        EXPECT_EQ(engine->Connect(&params), c.code);
        EXPECT_FALSE(engine->IsConnected());
        EXPECT_TRUE(threadsBackTo(baseline));
    }
    // The register of layers is shared by the whole process, so the factory taken out above has to
    // go back for later USB connections.
    VMRegisterTransportLayer(VM_CONNECT_USB, usbLayer);
    EXPECT_EQ(engine->Connect(nullptr), 5);
}

TEST_F(transportConnect, SecondConnectIsRefusedAndLeavesLinkAlone) {
    connect();
    // 4 means that a connection is already open. The unit still counts one accepted session, so
    // the refusal comes before a second link is tried.
    EXPECT_EQ(engine->Connect(&params), 4);
    EXPECT_TRUE(engine->IsConnected());
    EXPECT_EQ(sim.acceptedSessions(), 1u);
}

TEST_F(transportConnect, CoreWithoutInitialisationRefuses) {
    // Created directly, so it never went through the core's initialisation. Connect then refuses
    // with 6, and Disconnect gives 3 as on any engine without a connection.
    auto bare = SPtr<CTransportEngine>::Adopt(new CTransportEngine());
    EXPECT_EQ(bare->Connect(&params), 6);
    EXPECT_EQ(bare->Disconnect(0), 3);
}

TEST_F(transportConnect, DisconnectWaitsForHolders) {
    connect();
    // The object makes the test a holder of the connection, and Disconnect may not finish while it
    // exists. The unique_ptr lets the test end the hold at a chosen moment.
    auto guard = std::make_unique<CTransportDisconnectEvent>(engine.get());
    VMHandle handle = *guard;
    ASSERT_NE(handle, nullptr);
    // Written by the closing thread and read by this one, so it must be atomic.
    std::atomic<bool> done{false};
    // Disconnect blocks until the holder is gone. On the test's own thread it would never return,
    // as that thread has to release the guard.
    std::thread closer([&] {
        engine->Disconnect(0);
        done = true;
    });
    // The holder sees the event set while Disconnect waits for it.
    EXPECT_TRUE(static_cast<platform::Event*>(handle)->wait(2000));
    // Gives a Disconnect that does not wait the time to finish and be noticed by the next check.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(done.load());
    // Must come before join: the closing thread ends only after the guard is released, so the
    // other order would hang.
    guard.reset();
    closer.join();
    EXPECT_TRUE(done.load());
    EXPECT_FALSE(engine->IsConnected());
}

TEST_F(transportConnect, CoreInitializeCreatesEngineAndShutdownDisconnects) {
    SPtr<CTransportEngine> own = core->GetTransportEngine();
    ASSERT_TRUE(own);
    ASSERT_EQ(own->Connect(&params), 0);
    // Gives up the test's own reference, so Shutdown meets an engine that this test no longer
    // holds.
    own.Reset();
    sim.clearTranscript();
    core->Shutdown();
    // The notice with code 1 shows that Shutdown disconnects as Disconnect(1) does and does not
    // merely drop the link.
    auto notice = sim.waitForPacket(
        [](const unitsim::TranscriptEntry& e) { return e.type == unitsim::kNotification && e.code() == 1u; }, 2000ms);
    EXPECT_TRUE(notice);
    EXPECT_TRUE(sim.waitForOpenSessions(0, 2000ms));
    // Leaves the core initialised again, as the test found it.
    core->Initialize(&init);
}

// ---------------------------------------------------------------- saved connection

class transportSaved : public TransportTest {};

TEST_F(transportSaved, RecordsRoundTripWithTheirPasswordAndLoginCode) {
    // The connect blocks only point to these devices, so they are declared first and live until
    // the end of the test.
    VMUSBDevice usbDevice{"", "Maker", "ID-1"};
    _VMUSBConnectParams usb{&usbDevice};
    VMRASDevice modemDevice{"Modem display", "modem", "ttyS0", "AT&F"};
    _VMRS232ConnectParams modem;
    modem.telephoneNumber = "0123";
    modem.device = &modemDevice;
    modem.port = 10001;
    _VMTCPIPConnectParams lan;
    lan.SetAddress("192.168.0.10");
    lan.port = 10000;

    struct Case {
        uint32_t kind;
        void* block;
        // 28 bytes hold kind, password and login code. Each text then takes a 4-byte length and
        // its characters. USB has texts of 0, 5 and 4 characters, which makes 49; the modem has 4,
        // 5, 5 and 13 and a 2-byte port, which makes 73.
        size_t savedSize;
    } cases[] = {
        {VM_CONNECT_TCPIP, &lan, 50},
        {VM_CONNECT_USB, &usb, 28 + 4 + 0 + 4 + 5 + 4 + 4},
        {VM_CONNECT_MODEM, &modem, 28 + 8 + 9 + 9 + 17 + 2},
        {VM_CONNECT_FILE, nullptr, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        _VMConnectParams record;
        record.kind = c.kind;
        record.block = c.block;
        record.SetPassword("hunter22");
        record.SetLoginCode("lan00042");
        ASSERT_EQ(engine->SaveConnectParams(&record), 1);
        Bytes saved;
        ASSERT_TRUE(COstrellConfig::GetProfileBinary(kOstrellSettingsSection, "Reconnect", saved));
        EXPECT_EQ(saved.size(), c.savedSize);
        // Kind, password field, login code, as the connect record has them.
        ASSERT_GE(saved.size(), 28u);
        // The first 4 bytes are the kind, the next 16 the password field and the last 8 the login
        // code.
        EXPECT_EQ(Bytes(saved.begin() + 4, saved.begin() + 20), Bytes(record.password, record.password + 16));
        EXPECT_EQ(Bytes(saved.begin() + 20, saved.begin() + 28), Bytes(record.loginCode, record.loginCode + 8));
        // Only its owner can read the file that holds them.
        struct stat info {};
        ASSERT_EQ(::stat(platform::registryFile(platform::RegRoot::CurrentUser).c_str(), &info), 0);
        // The mask drops the bits for the file type and leaves the permissions: read and write for
        // the owner, nothing for others.
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        _VMConnectParams loaded;
        ASSERT_EQ(engine->LoadConnectParams(&loaded), 1);
        EXPECT_EQ(loaded.kind, c.kind);
        EXPECT_EQ(Bytes(loaded.password, loaded.password + 16), Bytes(record.password, record.password + 16));
        // The login code fills its 8 bytes without a terminating zero, so the length has to be
        // given.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(loaded.loginCode), 8), "lan00042");
        switch (c.kind) {
            case VM_CONNECT_TCPIP: {
                auto* b = static_cast<_VMTCPIPConnectParams*>(loaded.block);
                ASSERT_NE(b, nullptr);
                EXPECT_STREQ(b->address, "192.168.0.10");
                EXPECT_EQ(b->port, 10000);
                EXPECT_EQ(b->mode, 0u);
                break;
            }
            case VM_CONNECT_USB: {
                auto* b = static_cast<_VMUSBConnectParams*>(loaded.block);
                ASSERT_TRUE(b && b->device);
                EXPECT_EQ(b->device->model, "");
                EXPECT_EQ(b->device->manufacturer, "Maker");
                EXPECT_EQ(b->device->identity, "ID-1");
                break;
            }
            case VM_CONNECT_MODEM: {
                auto* b = static_cast<_VMRS232ConnectParams*>(loaded.block);
                ASSERT_TRUE(b && b->device);
                EXPECT_EQ(b->telephoneNumber, "0123");
                EXPECT_EQ(b->device->deviceName, "ttyS0");
                EXPECT_EQ(b->device->deviceType, "modem");
                EXPECT_EQ(b->device->displayName, "Modem display");
                // The initialisation string is not part of the saved record, so the one set above
                // comes back empty.
                EXPECT_EQ(b->device->initString, "");
                EXPECT_EQ(b->port, 10001);
                break;
            }
            default:
                // A file connection has no block, neither when saved nor when loaded.
                EXPECT_EQ(loaded.block, nullptr);
        }
        // Each load allocates a new block, which is released before the next kind is loaded.
        vmconnect::FreeConnectBlock(loaded);
    }
}

TEST_F(transportSaved, BadRecordsAreNeitherSavedNorLoaded) {
    _VMConnectParams record;
    record.kind = 5;
    // Puts 4 known bytes in place first. If the refused save wrote anything, the size read back
    // would no longer be 4.
    ASSERT_TRUE(COstrellConfig::WriteProfileBinary(kOstrellSettingsSection, "Reconnect", "\x03\0\0\0", 4));
    EXPECT_EQ(engine->SaveConnectParams(&record), 0);
    Bytes saved;
    ASSERT_TRUE(COstrellConfig::GetProfileBinary(kOstrellSettingsSection, "Reconnect", saved));
    EXPECT_EQ(saved.size(), 4u);  // untouched

    // Cut short, an unknown kind, a text longer than the bytes left.
    const Bytes cutShort(10, 0);
    // Has the full 28 bytes, so the unknown kind is the only reason for the refusal.
    Bytes kind7(28, 0xFF);
    kind7[0] = 7, kind7[1] = kind7[2] = kind7[3] = 0;
    Bytes longText(28, 0xFF);
    longText[0] = 1, longText[1] = longText[2] = longText[3] = 0;
    // The length 0x7FFFFFFF, lowest byte first, followed by a single character. Reading the text
    // by its stated length would run far past the record.
    for (int b : {0xFF, 0xFF, 0xFF, 0x7F, int('a')}) longText.push_back(static_cast<uint8_t>(b));
    for (const Bytes& bytes : {cutShort, kind7, longText}) {
        ASSERT_TRUE(COstrellConfig::WriteProfileBinary(kOstrellSettingsSection, "Reconnect", bytes.data(),
                                                       static_cast<unsigned>(bytes.size())));
        _VMConnectParams loaded;
        EXPECT_EQ(engine->LoadConnectParams(&loaded), 0);
        // A failed load leaves no block behind, so there is nothing to release here.
        EXPECT_EQ(loaded.block, nullptr);
        // 17 is the answer when no usable connection is saved, whether the value is damaged as
        // here or missing.
        EXPECT_EQ(engine->ReConnect(), 17);
    }
}

TEST_F(transportSaved, ReConnectOpensSavedConnection) {
    platform::RegKey settings;
    ASSERT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser,
                                     std::string(kOstrellRegistryKey) + "\\" + kOstrellSettingsSection, settings, true),
              platform::RegResult::Ok);
    // An earlier test or run may have saved a connection, and the first ReConnect must find none.
    settings.deleteValue("Reconnect");
    EXPECT_EQ(engine->ReConnect(), 17);

    connect();  // saves the connection
    EXPECT_EQ(engine->Disconnect(0), 0);
    EXPECT_EQ(engine->ReConnect(), 0);
    EXPECT_TRUE(engine->IsConnected());
    EXPECT_EQ(engine->Disconnect(0), 0);

    // A unit with a password: the saved connection carries it, a client
    // may still supply another one.
    auto cfg = sim.config();
    cfg.password = "pw";
    sim.setConfig(cfg);
    // The connection was saved before the unit had a password, so the unit refuses it with 10.
    EXPECT_EQ(engine->ReConnect(), 10);
    params.SetPassword("pw");
    // A successful connect saves the connection anew, this time with the password, and the
    // ReConnect below works without being given one.
    connect();
    EXPECT_EQ(engine->Disconnect(0), 0);
    EXPECT_EQ(engine->ReConnect(), 0) << engine->GetLastConnectError().c_str();
    EXPECT_EQ(engine->Disconnect(0), 0);
    // The record serves only to bring the text into the 16-byte form that ReConnect takes.
    _VMConnectParams wrong;
    wrong.SetPassword("nope");
    // A password passed in replaces the saved one: the wrong one fails although the saved one
    // would fit.
    EXPECT_EQ(engine->ReConnect(wrong.password), 10);
    _VMConnectParams with;
    with.SetPassword("pw");
    EXPECT_EQ(engine->ReConnect(with.password), 0);
}

TEST_F(transportSaved, DefaultLoginCodesAreASetting) {
    unsigned char code[8];
    // Without the setting the built-in code applies, the same one the start test finds in its
    // connect record.
    vmconnect::GetDefaultLoginCode(VM_CONNECT_USB, code);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(code), 8), "kbe_worn");
    platform::RegKey settings;
    ASSERT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser,
                                     std::string(kOstrellRegistryKey) + "\\" + kOstrellSettingsSection, settings, true),
              platform::RegResult::Ok);
    // Three codes of 8 characters without separators, for LAN, USB and modem in that order. USB
    // takes characters 8 to 15.
    settings.setString(vmconnect::kDefaultLoginCodesValue, "lan00001usb00002mdm00003");
    vmconnect::GetDefaultLoginCode(VM_CONNECT_USB, code);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(code), 8), "usb00002");
    vmconnect::GetDefaultLoginCode(VM_CONNECT_FILE, code);
    // A file connection has no place of its own in the setting and gets the first code.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(code), 8), "lan00001");
    // Removed so that later tests meet the built-in codes again.
    settings.deleteValue(vmconnect::kDefaultLoginCodesValue);
}

TEST_F(transportSaved, PortPoolKeepsPortPerAddress) {
    platform::RegKey library;
    ASSERT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser, kOstrellRegistryKey, library, true),
              platform::RegResult::Ok);
    // Ports kept by an earlier run would hide the default that the first lookup has to return.
    library.deleteSubKey("IPSettings");
    VMIPPool pool;
    unsigned short port = 0;
    // An address never stored is no failure: the call returns 1 and the port 10000.
    EXPECT_EQ(pool.GetPort("10.1.2.3", &port), 1);
    EXPECT_EQ(port, 10000);
    EXPECT_EQ(pool.SetPort("10.1.2.3", 10123), 1);
    EXPECT_EQ(pool.GetPort("10.1.2.3", &port), 1);
    EXPECT_EQ(port, 10123);
    // A text that is no address names no registry key.
    EXPECT_EQ(pool.SetPort("..\\..\\Settings", 1), 0);
    EXPECT_EQ(pool.GetPort("..\\..\\Settings", &port), 1);
    EXPECT_EQ(port, 10000);
}

}  // namespace
}  // namespace transport_test

namespace transport_test {
namespace {

// Uses the TCP layer without an engine, so the codes checked here are the layer's own.
class transportLayer : public TransportTest {};

TEST_F(transportLayer, TcpLayerLifeCycle) {
    auto layer = SPtr<CTCPIPLayer>::Adopt(new CTCPIPLayer());
    EXPECT_EQ(layer->Disconnect(), 3);  // never connected
    // Sending nothing succeeds even without a connection, unlike the USB layer, which answers an
    // empty message with 11.
    EXPECT_EQ(layer->Send("", 0), 0);   // nothing to send
    EXPECT_EQ(layer->Connect(nullptr), 11);
    ASSERT_EQ(layer->Connect(&tcp), 0);
    EXPECT_EQ(layer->GetPort(), tcp.port);
    ASSERT_TRUE(sim.waitForOpenSessions(1, 2000ms));
    // A second connect finds the socket open and leaves it alone.
    EXPECT_EQ(layer->Connect(&tcp), 11);
    // Still one session at the unit, so the refused second connect opened no further socket.
    EXPECT_EQ(sim.acceptedSessions(), 1u);
    const unsigned char keepAlive[] = {2, 0, 4, 0, 0, 0, 0, 0};
    EXPECT_EQ(layer->Send(keepAlive, sizeof keepAlive), 0);
    EXPECT_TRUE(
        sim.waitForPacket([](const unitsim::TranscriptEntry& e) { return e.type == unitsim::kNotification; }, 2000ms));
    EXPECT_EQ(layer->Disconnect(), 0);
    EXPECT_EQ(layer->Disconnect(), 3);
    // After a disconnect Send gives 11, while a repeated Disconnect gives 3, the same as on a
    // layer that was never connected.
    EXPECT_EQ(layer->Send(keepAlive, sizeof keepAlive), 11);
    EXPECT_TRUE(sim.waitForOpenSessions(0, 2000ms));
    EXPECT_TRUE(threadsBackTo(baseline));
}

}  // namespace
}  // namespace transport_test
