// The connection start as the unit answers it: product check, user level,
// connect record, country code; keep-alive and the disconnect notice.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "tests/tools/unitsim/fixture.h"

namespace unitsim_test {
namespace {

// The tests talk to the simulator packet by packet through a raw client and check the words it
// sends back: word 0 of an answer is its code, the following words its arguments. A test takes a
// copy of the settings, alters it and hands it back with setConfig before the client connects;
// faults and handlers are changed while a connection is open. connectAndLogin is used where a
// command needs a login, and a bare connect where the state before login is the subject. The
// simulator outlives the single cases of a loop, so each case must set whatever the previous one
// may have changed.
class unitsimConnect : public SimTest {};

TEST_F(unitsimConnect, FullConnectionStart) {
    RawClient c;
    connectAndLogin(c);
    ASSERT_TRUE(c.sendCommand(0x3A, {1, 10, 2}));
    auto r = c.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->payload.size(), 4u);
    EXPECT_EQ(r->word(0), 0x8000002Eu);

    // The twelve bytes are the answer code in bytes 0 to 3, the four version characters in 4 to 7
    // and the four country values in 8 to 11.
    ASSERT_TRUE(c.sendCommand(0x36));
    r = c.receiveCommand();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->payload.size(), 12u);
    EXPECT_EQ(r->word(0), 0x8000002Bu);
    // The PC reads the version from byte 7 down to byte 4 and the country code from byte 11.
    std::string version{char(r->payload[7]), char(r->payload[6]), char(r->payload[5]), char(r->payload[4])};
    EXPECT_EQ(version, "2.00");
}

// The country code the unit reports is the country word of its own table 0,
// unless the configuration names one.
TEST_F(unitsimConnect, CountryCodeIsTheAdministrationTablesUnlessConfigured) {
    struct Case {
        const char* what;
        // No value and an empty value are different cases: the first removes table 0, the second
        // stores a table of length zero. Both must fall back to the default country code.
        std::optional<Bytes> admin;
        uint8_t configured;
        uint8_t reported;
    } cases[] = {
        {"table 0 with country word 3", Bytes{3, 0, 9, 9}, unitsim::kCountryOfTable, 3},
        {"no table 0", std::nullopt, unitsim::kCountryOfTable, unitsim::kDefaultCountryCode},
        {"empty table 0", Bytes{}, unitsim::kCountryOfTable, unitsim::kDefaultCountryCode},
        {"configured over the table", Bytes{3, 0}, 2, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Either branch is needed in every round. Without the erase, the case without a table
        // would still find country word 3 from the round before.
        if (k.admin)
            sim.setTable(0, *k.admin);
        else
            sim.eraseTable(0);
        auto cfg = sim.config();
        // Slot 0 is the country code; kCountryOfTable in it makes the unit look into table 0,
        // while another value, such as the 2 of the last case, wins over the table.
        cfg.countryValues[0] = k.configured;
        sim.setConfig(cfg);
        EXPECT_EQ(sim.reportedCountryCode(), k.reported);
        RawClient c;
        connectAndLogin(c);
        ASSERT_TRUE(c.sendCommand(0x36));
        auto r = c.receiveCommand();
        ASSERT_TRUE(r);
        ASSERT_EQ(r->payload.size(), 12u);
        EXPECT_EQ(r->payload[11], k.reported);
    }
}

// The version values of the country answer are the administration table's
// PBX environment (bytes 3760 to 3762) unless configured: a unit holding the
// table a new document starts from reports the version of that data.
TEST_F(unitsimConnect, VersionValuesAreTheAdministrationTablesUnlessConfigured) {
    // The table is longer than the three bytes need, and they get three different values, so a
    // swapped order in the answer would show. The short table of the second case has 3761 bytes
    // and so ends at index 3760, before the second and third value.
    Bytes withVersion(4000, 0);
    withVersion[3760] = 4;
    withVersion[3761] = 5;
    withVersion[3762] = 6;
    struct Case {
        const char* what;
        std::optional<Bytes> admin;
        std::array<uint8_t, 3> configured;
        std::array<uint8_t, 3> reported;
    } cases[] = {
        {"from the table", withVersion, {0xFF, 0xFF, 0xFF}, {4, 5, 6}},
        {"a table too short", Bytes(3761, 0), {0xFF, 0xFF, 0xFF}, {0, 0, 0}},
        {"no table 0", std::nullopt, {0xFF, 0xFF, 0xFF}, {0, 0, 0}},
        {"one configured over the table", withVersion, {0xFF, 9, 0xFF}, {4, 9, 6}},
    };
    // The cases write 0xFF as a plain number. If the constant changed, they would silently
    // configure the value 255 instead of asking for the table's.
    ASSERT_EQ(unitsim::kVersionOfTable, 0xFF);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.admin)
            sim.setTable(0, *k.admin);
        else
            sim.eraseTable(0);
        auto cfg = sim.config();
        // Slot 0, the country code, is left alone, hence i + 1. Each slot falls back on its own:
        // {0xFF, 9, 0xFF} over the table's 4, 5, 6 gives 4, 9, 6.
        for (size_t i = 0; i < 3; ++i) cfg.countryValues[i + 1] = k.configured[i];
        sim.setConfig(cfg);
        RawClient c;
        connectAndLogin(c);
        ASSERT_TRUE(c.sendCommand(0x36));
        auto r = c.receiveCommand();
        ASSERT_TRUE(r);
        ASSERT_EQ(r->payload.size(), 12u);
        // The values come back in descending bytes, slot 1 in byte 10 down to slot 3 in byte 8.
        // The outer parentheses keep the macro from splitting the braced list at its commas.
        EXPECT_EQ((std::array<uint8_t, 3>{r->payload[10], r->payload[9], r->payload[8]}), k.reported);
    }
}

TEST_F(unitsimConnect, ProductCheckAcceptsOnlyConfiguredTags) {
    auto cfg = sim.config();
    cfg.modelTags = {0x41424344, 0x45464748};
    cfg.productCheckError = 36;
    sim.setConfig(cfg);
    struct Case {
        uint32_t tag;
        uint32_t answer;
    } cases[] = {{0x41424344, 0x80000000}, {0x45464748, 0x80000000}, {0x11111111, 0x80000001}};
    // One connection without a login serves all three checks, so an accepted tag must not stop the
    // unit from judging the next one.
    RawClient c;
    ASSERT_TRUE(c.connect(sim.port()));
    for (const auto& k : cases) {
        SCOPED_TRACE(k.tag);
        ASSERT_TRUE(c.sendCommand(0x37, {k.tag}));
        auto r = c.receiveCommand();
        ASSERT_TRUE(r);
        // A refusal carries the configured error, 36, as a second word; an accepted tag is judged
        // by its code alone.
        EXPECT_EQ(r->word(0), k.answer);
        if (k.answer == 0x80000001) {
            EXPECT_EQ(r->word(1), 36u);
        }
    }
}

// The login takes two steps: command 0x05 announces a record of 24 bytes and is answered with
// 0x80000002, then the record goes out as data. The near misses differ in one character or lack
// the last one, so a comparison that ignores case or stops at the shorter password would fail
// here.
TEST_F(unitsimConnect, ConnectRecordChecksLoginAndPassword) {
    struct Case {
        const char* name;
        Bytes record;
        bool ok;
    } cases[] = {
        {"right", connectRecord("logincd1", "secret"), true},
        {"wrong password", connectRecord("logincd1", "secreT"), false},
        {"password prefix", connectRecord("logincd1", "secre"), false},
        {"wrong login", connectRecord("logincd2", "secret"), false},
        {"short record", Bytes(20, 0xFF), false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A new connection per case keeps a successful login from carrying over to the next
        // record.
        RawClient c;
        ASSERT_TRUE(c.connect(sim.port()));
        ASSERT_TRUE(c.sendCommand(0x05, {24}));
        auto r = c.receiveCommand();
        ASSERT_TRUE(r);
        ASSERT_EQ(r->word(0), 0x80000002u);
        ASSERT_TRUE(c.sendData(k.record));
        r = c.receiveCommand();
        if (k.record.size() < 24) {
            // The unit waits for the rest of the record.
            EXPECT_EQ(r->word(0), 0x80000000u);
            // Four bytes complete the 20 already sent to the announced 24. Only now is the record
            // judged, and being all 0xFF it is refused like a wrong login.
            ASSERT_TRUE(c.sendData(Bytes(4, 0xFF)));
            r = c.receiveCommand();
        }
        ASSERT_TRUE(r);
        if (k.ok) {
            EXPECT_EQ(r->word(0), 0x80000000u);
        } else {
            EXPECT_EQ(r->word(0), 0x80000001u);
            EXPECT_EQ(r->word(1), 1u);
        }
    }
}

TEST_F(unitsimConnect, DefaultLoginIsTheProgramsLoginCodeAndEmptyPassword) {
    // A second simulator with untouched settings, because the fixture's own one expects another
    // login. The login code sent below is the one SimulatorCoreTest puts into its connect record,
    // so the default must keep accepting it.
    unitsim::Simulator plain;
    ASSERT_TRUE(plain.start());
    RawClient c;
    ASSERT_TRUE(c.connect(plain.port()));
    ASSERT_TRUE(c.sendCommand(0x05, {24}));
    // The invitation has to be read off here, or the next receive would take it for the answer to
    // the login.
    ASSERT_TRUE(c.receiveCommand());
    ASSERT_TRUE(c.sendData(connectRecord("kbe_worn", "")));
    auto r = c.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->word(0), 0x80000000u);
}

TEST_F(unitsimConnect, CommandsBeforeLoginAreRefused) {
    RawClient c;
    ASSERT_TRUE(c.connect(sim.port()));
    // Not every command needs a login: 0x37, 0x3A and 0x05 are answered without one in the other
    // tests, 0x03 is not.
    ASSERT_TRUE(c.sendCommand(0x03, {0}));
    auto r = c.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->word(0), 0x80000001u);
    EXPECT_EQ(r->word(1), unitsim::err::NotLoggedIn);
}

TEST_F(unitsimConnect, UserLevelAnswers) {
    struct Case {
        unitsim::Answer answer;
        std::optional<uint32_t> code;
    } cases[] = {{unitsim::Answer::Ok, 0x8000002E}, {unitsim::Answer::Ng, 0x8000002F}, {unitsim::Answer::Silent, {}}};
    for (const auto& k : cases) {
        auto cfg = sim.config();
        cfg.userLevel = k.answer;
        sim.setConfig(cfg);
        RawClient c;
        ASSERT_TRUE(c.connect(sim.port()));
        ASSERT_TRUE(c.sendCommand(0x3A, {1, 3, 0xFFFFFFFF}));
        // Silence can only be shown by waiting it out, so that case gets a short limit; the
        // answered ones get a generous limit that they normally do not use up.
        auto r = c.receiveCommand(k.code ? 2000ms : 200ms);
        if (!k.code) {
            EXPECT_FALSE(r);
            continue;
        }
        ASSERT_TRUE(r);
        EXPECT_EQ(r->payload.size(), 4u);
        EXPECT_EQ(r->word(0), *k.code);
    }
}

TEST_F(unitsimConnect, CountryAnswerFollowsLayoutAndSettings) {
    // With no version text the unit derives one from the layout, 10 giving "1.00" and 11 giving
    // "1.10". A given text wins over the layout and is filled up with blanks to four characters,
    // "3.1" becoming "3.1 ".
    struct Case {
        int layout;
        std::string version;
        std::array<uint8_t, 4> values;
        std::string expectVersion;
    } cases[] = {
        {10, "", {1, 0, 0, 0}, "1.00"},
        {11, "", {1, 0, 0, 0}, "1.10"},
        {20, "3.1", {2, 7, 8, 9}, "3.1 "},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.layout);
        auto cfg = sim.config();
        cfg.layout = k.layout;
        cfg.mainVersion = k.version;
        cfg.countryValues = k.values;
        sim.setConfig(cfg);
        RawClient c;
        connectAndLogin(c);
        ASSERT_TRUE(c.sendCommand(0x36));
        auto r = c.receiveCommand();
        ASSERT_TRUE(r);
        ASSERT_EQ(r->payload.size(), 12u);
        std::string version{char(r->payload[7]), char(r->payload[6]), char(r->payload[5]), char(r->payload[4])};
        EXPECT_EQ(version, k.expectVersion);
        EXPECT_EQ(r->payload[11], k.values[0]);
        EXPECT_EQ(r->payload[10], k.values[1]);
        EXPECT_EQ(r->payload[9], k.values[2]);
        EXPECT_EQ(r->payload[8], k.values[3]);
    }
    // The refusal is a shorter packet: the code and the configured error 9, with no version or
    // country values.
    auto cfg = sim.config();
    cfg.country = unitsim::Answer::Ng;
    cfg.countryError = 9;
    sim.setConfig(cfg);
    RawClient c;
    connectAndLogin(c);
    ASSERT_TRUE(c.sendCommand(0x36));
    auto r = c.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->payload.size(), 8u);
    EXPECT_EQ(r->word(0), 0x8000002Cu);
    EXPECT_EQ(r->word(1), 9u);
}

TEST_F(unitsimConnect, KeepAliveIsAnsweredUnlessSilenced) {
    RawClient c;
    ASSERT_TRUE(c.connect(sim.port()));
    ASSERT_TRUE(c.sendNotification(0));
    // The answer to a keep-alive is itself a notification, type 2, so it is read with receive and
    // not with receiveCommand. No login is needed for it.
    auto r = c.receive();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, 2);
    EXPECT_EQ(r->payload.size(), 4u);
    EXPECT_EQ(r->word(0), 0x80000000u);

    auto f = sim.faults();
    f.keepAliveSilent = true;
    sim.setFaults(f);
    ASSERT_TRUE(c.sendNotification(0));
    EXPECT_FALSE(c.receive(200ms));
    // Still recorded, and commands are still answered.
    auto kept = sim.waitForPacket([](const auto& e) { return e.type == 2 && e.code() == 0u; }, 0ms);
    EXPECT_TRUE(kept);
    ASSERT_TRUE(c.sendCommand(0x37, {1}));
    EXPECT_TRUE(c.receiveCommand());
}

TEST_F(unitsimConnect, DisconnectNoticeEndsTheLogin) {
    RawClient c;
    connectAndLogin(c);
    ASSERT_TRUE(c.sendNotification(1));
    // Waiting until the unit has recorded the notice makes sure the next command meets its effect.
    // The connection stays open: the command is still answered, but with a refusal.
    ASSERT_TRUE(sim.waitForPacket([](const auto& e) { return e.type == 2 && e.code() == 1u; }, 2000ms));
    ASSERT_TRUE(c.sendCommand(0x36));
    auto r = c.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->word(0), 0x80000001u);
}

TEST_F(unitsimConnect, NotificationsAndTracesOnDemand) {
    RawClient c;
    ASSERT_TRUE(c.connect(sim.port()));
    // The client's connect can return before the unit counts the session. Without this wait the
    // sends below could reach no session and return 0 instead of 1.
    ASSERT_TRUE(sim.waitForOpenSessions(1, 2000ms));
    EXPECT_EQ(sim.sendNotification(5, Bytes(12, 0xAB)), 1u);
    EXPECT_EQ(sim.sendTrace("port 3 busy"), 1u);
    auto n = c.receive();
    ASSERT_TRUE(n);
    EXPECT_EQ(n->type, 2);
    // Sixteen bytes are the code word 5 and the 12 bytes given. A trace has no such word; its
    // payload is the bare text.
    EXPECT_EQ(n->payload.size(), 16u);
    EXPECT_EQ(n->word(0), 5u);
    auto t = c.receive();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->type, 4);
    EXPECT_EQ(std::string(t->payload.begin(), t->payload.end()), "port 3 busy");

    // The real-time-trace acknowledgement (type 3) gets no answer.
    Bytes ack;
    le32(ack, 0x24);
    ASSERT_TRUE(c.send(packet(3, ack)));
    EXPECT_TRUE(sim.waitForPacket([](const auto& e) { return e.type == 3 && e.code() == 0x24u; }, 2000ms));
    EXPECT_FALSE(c.receive(150ms));
}

TEST_F(unitsimConnect, HandlersCanBeAddedAndOverridden) {
    RawClient c;
    connectAndLogin(c);
    sim.setHandler(0x1B, [](unitsim::Session& s, const unitsim::Packet&) { s.offerBlock(Bytes{'v', '1'}, false); });
    // Word 0 of the packet is the command and word 1 its first argument, so 41 comes back as 42.
    // The handler takes the place of the built-in product check, and does so for the session
    // already logged in.
    sim.setHandler(0x37, [](unitsim::Session& s, const unitsim::Packet& p) {
        s.reply(unitsim::ap::ReturnNg, {p.word(1).value_or(0) + 1});
    });
    ASSERT_TRUE(c.sendCommand(0x37, {41}));
    auto r = c.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->word(0), 0x80000001u);
    EXPECT_EQ(r->word(1), 42u);

    ASSERT_TRUE(c.sendCommand(0x1B));
    r = c.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->word(0), 0x80000000u);
    // The offer only tells the length, two bytes; command 0x02 then fetches the block itself as a
    // data packet of type 1.
    EXPECT_EQ(r->word(1), 2u);
    ASSERT_TRUE(c.sendCommand(0x02));
    r = c.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, 1);
    EXPECT_EQ(r->payload, (Bytes{'v', '1'}));
    // This closes the transfer and gets no answer, so the next receive belongs to the command
    // after it.
    ASSERT_TRUE(c.sendCommand(0x00));

    // Removing a handler does not bring back the built-in one it replaced: 0x37 is an unknown
    // command from here on.
    sim.removeHandler(0x37);
    ASSERT_TRUE(c.sendCommand(0x37, {41}));
    r = c.receiveCommand();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->word(0), 0x80000001u);
    EXPECT_EQ(r->word(1), unitsim::err::UnknownCommand);
}

}  // namespace
}  // namespace unitsim_test
