// The system pages without widgets: the commit checks of the security page
// (default password, prefix, manager passwords), new passwords, and the
// checks of the system parameter tree (daily hours, e-mail integration).
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>

#include "console/editors/system/security_page.h"
#include "console/editors/system/system_dialogs.h"
#include "console/editors/system/system_parameter_page.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"
#include "console/schema/schema_text.h"
#include "tests/console/editors/support/editors_env.h"

namespace {

using namespace syspages;

// Looks up a text and fails the running test when the result contains "not found". The check is an
// EXPECT, so the text is still returned and the comparison in the caller runs as well.
std::string Tx(const char* key) {
    const std::string t = schema::GetTranslatedText(key);
    EXPECT_EQ(t.find("not found"), std::string::npos) << key;
    return t;
}

// gtest calls SetUp before each test body, so the texts are in place before a check builds a
// message or Tx looks one up.
class SystemPages : public ::testing::Test {
protected:
    void SetUp() override { editorstest::InstallTexts(); }
    // The ASSERT macros need a void function, so a wrong path is recorded with EXPECT and null is
    // still returned. Callers that use the result at once must therefore name a path that exists
    // in the tree.
    CParameterDescriptor* At(CParametersTree& tree, const char* path) {
        CParameterDescriptor* d = tree.GetParameterDescriptorByID(path);
        EXPECT_NE(d, nullptr) << path;
        return d;
    }
};

// Every case starts from a freshly built tree, makes its change and runs CheckBeforeStore. Path
// and message must then agree: both empty when the tree passes, both filled when it is refused.
TEST_F(SystemPages, TheDefaultSecurityTreePassesAndEachRuleRefusesItsCase) {
    struct Case {
        const char* name;
        std::function<void(CParametersTree&)> change;
        const char* failingPath;  // empty: passes
    };
    const Case cases[] = {
        {"defaults", [](CParametersTree&) {}, ""},
        {"longer minimum", [this](CParametersTree& t) { At(t, kMinPasswordLengthPath)->SetValue(5); }, kFixDigitPath},
        {"longer minimum, prefix chosen",
         [this](CParametersTree& t) {
             // The same minimum of 5 is refused at kFixDigitPath when it is the only change.
             // Choosing radio entry 1 on that node is what makes this case pass.
             At(t, kMinPasswordLengthPath)->SetValue(5);
             t.SetRadioCheck(t.GetParameterNodeByID(kFixDigitPath), 1);
         },
         ""},
        {"longer minimum, no default password",
         [this](CParametersTree& t) {
             At(t, kMinPasswordLengthPath)->SetValue(5);
             // Entry 1 of this enum takes the default password out of the check, so the longer
             // minimum no longer conflicts with anything.
             At(t, kDefaultPasswordPath)->SetSelectedEnum(1);
         },
         ""},
        {"empty prefix", [this](CParametersTree& t) { At(t, kPrefixPath)->SetValue(""); }, kPrefixPath},
    };
    for (const Case& c : cases) {
        CSystemSecurityTree tree;
        c.change(tree);
        // The placeholder shows that the check writes the path on success too: a passing tree must
        // turn "unset" into an empty string.
        std::string path = "unset";
        const std::string message = CTabSystemSecurityPage::CheckBeforeStore(tree, path);
        EXPECT_EQ(path, c.failingPath) << c.name;
        EXPECT_EQ(message.empty(), !*c.failingPath) << c.name << ": " << message;
        // Only two paths have a known text to look for. The text is searched for rather than
        // compared as a whole, so the message may carry more around it.
        if (std::string(c.failingPath) == kFixDigitPath)
            EXPECT_NE(message.find(Tx("IDNewMessageTabSystemSecurityPage00")), std::string::npos);
        if (std::string(c.failingPath) == kPrefixPath)
            EXPECT_NE(message.find(Tx("IDTabSystemSecurityPage.cpp.280")), std::string::npos);
    }
}

// Walks one tree through successive states, so each step relies on the ones before it. Enum entry
// 0 switches an access on: the default tree passes, and selecting 0 without a password is refused.
TEST_F(SystemPages, AnEnabledManagerAccessNeedsItsPassword) {
    CSystemSecurityTree tree;
    EXPECT_EQ(CTabSystemSecurityPage::CheckManagerPasswords(tree), "");
    At(tree, kSystemManagerAccessPath)->SetSelectedEnum(0);
    EXPECT_EQ(CTabSystemSecurityPage::CheckManagerPasswords(tree), Tx("IDMsgTabSystemSecurityPage_cpp3"));
    // The password goes in through SetNodePassword, not through the descriptor's SetValue. ASSERT
    // stops the test here, because the next expectation means nothing without a stored password.
    ASSERT_TRUE(schema::SetNodePassword(tree.GetParameterNodeByID(kSystemManagerPasswordPath), "4711"));
    EXPECT_EQ(CTabSystemSecurityPage::CheckManagerPasswords(tree), "");
    // The system manager's password is already stored by now, so the refusal that follows can only
    // concern the message manager.
    At(tree, kMessageManagerAccessPath)->SetSelectedEnum(0);
    EXPECT_EQ(CTabSystemSecurityPage::CheckManagerPasswords(tree), Tx("IDMsgTabSystemSecurityPage_cpp4"));
    ASSERT_TRUE(schema::SetNodePassword(tree.GetParameterNodeByID(kMessageManagerPasswordPath), "0815"));
    EXPECT_EQ(CTabSystemSecurityPage::CheckManagerPasswords(tree), "");
    // The password is kept apart from the shown value.
    EXPECT_EQ(At(tree, kMessageManagerPasswordPath)->GetValueAsString().str().find("0815"), std::string::npos);
}

TEST_F(SystemPages, PasswordNodesAndTheirKinds) {
    EXPECT_EQ(PasswordKindOf(606), 1);
    EXPECT_EQ(PasswordKindOf(607), 2);
    EXPECT_EQ(PasswordKindOf(608), 3);
    // An id outside the three password nodes gives 0, which makes 0 the answer for "not a password
    // node".
    EXPECT_EQ(PasswordKindOf(601), 0);
}

// The three hours are reached as siblings, so the test depends on their order in the tree:
// morning, then afternoon, then evening.
TEST_F(SystemPages, DailyHoursFollowEachOtherRoundTheClock) {
    CSystemParameters set;
    CParametersTree& tree = set.GetMainTree();
    CParametersNode* morning = tree.GetParameterNodeByID("IDTimeSetting|IDDailyHoursSetting|IDMorningHours");
    ASSERT_NE(morning, nullptr);
    CParametersNode* afternoon = tree.GetNextSiblingItem(morning);
    ASSERT_NE(afternoon, nullptr);
    CParametersNode* evening = tree.GetNextSiblingItem(afternoon);
    ASSERT_NE(evening, nullptr);
    // Holds the value as the tree first shows it and serves only as extra output when an assertion
    // below fails.
    const std::string shape = morning->GetParameterDescriptor()->GetValueAsString().str();
    // Order is judged going forward from the morning, across midnight if need be. For 20:00,
    // 03:00, 12:00 the later hours lie 7 and 16 hours on, which rises and passes. For 18:00,
    // 12:00, 03:00 they lie 18 and 9 hours on, which falls and fails. Equal hours fail too.
    struct Case {
        const char *m, *a, *e;
        bool ok;
    } cases[] = {
        {"03:00", "12:00", "18:00", true},  {"03:00", "12:00", "01:00", true},  {"20:00", "03:00", "12:00", true},
        {"12:00", "12:00", "18:00", false}, {"18:00", "12:00", "03:00", false},
    };
    for (const Case& c : cases) {
        // Each value must be accepted by itself, even where the three do not fit together, as with
        // 12:00 twice. The order is left to CheckDailyHours, so the hours can be set one after
        // another.
        ASSERT_TRUE(morning->GetParameterDescriptor()->SetValue(c.m)) << shape;
        ASSERT_TRUE(afternoon->GetParameterDescriptor()->SetValue(c.a));
        ASSERT_TRUE(evening->GetParameterDescriptor()->SetValue(c.e));
        // Only the first five characters, the HH:MM part, are compared, so the shown value may be
        // longer than that.
        ASSERT_EQ(morning->GetParameterDescriptor()->GetValueAsString().str().substr(0, 5), c.m) << shape;
        EXPECT_EQ(CTabSystemParameterPage::CheckDailyHours(tree).empty(), c.ok) << c.m << " " << c.a << " " << c.e;
    }
}

TEST_F(SystemPages, EmailIntegrationNeedsAnAddressAndAMessageLengthOf1To30) {
    CSystemParameters set;
    CParametersTree& tree = set.GetMainTree();
    CParameterDescriptor* on = At(tree, "IDEmailIntegration|IDEmailIntegration1");
    CParameterDescriptor* address = At(tree, "IDEmailIntegration|IDSEmAddress");
    CParameterDescriptor* length = At(tree, "IDEmailIntegration|IDSEmMaxMessLen");
    ASSERT_TRUE(on && address && length);
    // Entry 0 of the switch means the integration is on: an empty address is refused with 0 and
    // accepted with 1. The lengths 0, 1, 30 and 31 sit on both sides of each limit. No case breaks
    // two rules at once, so the order of the checks is left open.
    struct Case {
        int on;
        const char* address;
        int length;
        const char* error;
    } cases[] = {
        {0, "vm@example.com", 1, ""},
        {0, "vm@example.com", 30, ""},
        {0, "vm@example.com", 0, "IDMessageTabParametersPage_01"},
        {0, "vm@example.com", 31, "IDMessageTabParametersPage_01"},
        {0, "", 10, "IDMsgTabParametersPage_cpp5"},
        {1, "", 10, ""},
    };
    // The tree is shared by all cases, which works because each pass sets all three values again.
    for (const Case& c : cases) {
        on->SetSelectedEnum(c.on);
        address->SetValue(c.address);
        length->SetValue(c.length);
        // An empty key stands for "no error" and must not reach Tx, which expects a real text.
        EXPECT_EQ(CTabSystemParameterPage::CheckEmail(tree), *c.error ? Tx(c.error) : "")
            << c.on << " " << c.address << " " << c.length;
    }
}

}  // namespace

namespace {

using namespace syspages;

class SystemDialogs : public ::testing::Test {
protected:
    void SetUp() override { editorstest::InstallTexts(); }
};

TEST_F(SystemDialogs, MaintenanceRecordKeepsItsOtherFlagsAndRefusesBadDelays) {
    // The bytes are flags, hour, minute and delay. 0x83 is 0x80 + 0x02 + 0x01: bit 0 is
    // maintenance, bit 1 is standby, and 0x80 is a flag the dialog does not show but has to
    // preserve.
    MaintenanceBytes record = {0x83, 2, 30, 10};
    MaintenanceValues v = MaintenanceFromRecord(record);
    EXPECT_TRUE(v.maintenance);
    EXPECT_TRUE(v.standby);
    EXPECT_TRUE(v.timeSet);
    EXPECT_EQ(v.hour, 2);
    EXPECT_EQ(v.minute, 30);
    EXPECT_EQ(v.delay, 10);
    // Both switches are off in a fresh change set and are written regardless, so 0x83 becomes 0x80
    // while the start and delay go in as given.
    MaintenanceChanges c;
    c.start = std::make_pair(0, 5);
    for (int delay : {0, 21, 30, 60}) {
        c.delay = delay;
        ASSERT_TRUE(MaintenanceToRecord(c, record)) << delay;
        EXPECT_EQ(record, (MaintenanceBytes{0x80, 0, 5, static_cast<uint8_t>(delay)}));
    }
    // Holds 0x80, 0, 5, 60 from the last accepted delay. A refused delay must leave the whole
    // record like this, not just the delay byte.
    const MaintenanceBytes kept = record;
    for (int delay : {22, 29, 31, 59, 61, -1}) {
        c.delay = delay;
        EXPECT_FALSE(MaintenanceToRecord(c, record)) << delay;
        EXPECT_EQ(record, kept);
    }
}

// Values the unit sent that the dialog cannot take stay as they are unless
// they are changed; only a value given is checked.
TEST_F(SystemDialogs, MaintenanceRecordKeepsWhatWasNotChanged) {
    struct Case {
        const char* what;
        MaintenanceBytes record;
        // False when hour and minute are no time of day: 0xFF, 0xFF or hour 0x18 (24). 0x17, 0x3B
        // is 23:59 and counts as set.
        bool timeSet;
        // The two switches come first and are written on every accepted call. The start time and
        // the delay are optional, and an empty one leaves its bytes alone.
        MaintenanceChanges changes;
        bool accepted;
        MaintenanceBytes written;
    };
    // In the delay case, 0xFF loses bit 1 and becomes 0xFD, hour and minute stay 0xFF, and the
    // delay becomes 30. A delay byte of 255 may stay if it was received, but the same 255 given as
    // a change is refused.
    const Case cases[] = {
        {"all bytes set, the start time changed", {0xFF, 0xFF, 0xFF, 0xFF}, false, {true, true, std::make_pair(3, 45), {}},
         true, {0xFF, 3, 45, 0xFF}},
        {"all bytes set, nothing changed", {0xFF, 0xFF, 0xFF, 0xFF}, false, {true, true, {}, {}}, true,
         {0xFF, 0xFF, 0xFF, 0xFF}},
        {"all bytes set, the delay changed", {0xFF, 0xFF, 0xFF, 0xFF}, false, {true, false, {}, 30}, true,
         {0xFD, 0xFF, 0xFF, 30}},
        {"all bytes set, a bad delay typed", {0xFF, 0xFF, 0xFF, 0xFF}, false, {true, true, {}, 255}, false,
         {0xFF, 0xFF, 0xFF, 0xFF}},
        {"the last minute of the day, delay 60", {0x00, 0x17, 0x3B, 0x3C}, true, {true, false, {}, {}}, true,
         {0x01, 0x17, 0x3B, 0x3C}},
        {"hour 24 kept, the delay changed", {0x00, 0x18, 0x00, 0x00}, false, {false, false, {}, 21}, true,
         {0x00, 0x18, 0x00, 21}},
        {"hour 24 replaced", {0x00, 0x18, 0x00, 0x00}, false, {false, false, std::make_pair(0, 0), {}}, true,
         {0x00, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MaintenanceFromRecord(c.record).timeSet, c.timeSet);
        MaintenanceBytes record = c.record;
        EXPECT_EQ(MaintenanceToRecord(c.changes, record), c.accepted);
        EXPECT_EQ(record, c.written);
    }
}

TEST_F(SystemDialogs, InitialiseKeepsTheDigitsAsTyped) {
    // Byte 0 is the number of digits, bytes 1 to 3 hold the message manager, bytes 4 to 6 the
    // system manager. Each half byte is one digit and F fills the rest, so 0x99 0x8F 0xFF reads
    // "998". The last byte, 0x42, must survive a write.
    InitialiseBytes record = {3, 0x99, 0x9F, 0xFF, 0x99, 0x8F, 0xFF, 0x42};
    InitialiseValues v = InitialiseFromRecord(record);
    EXPECT_EQ(v.length, 3);
    EXPECT_EQ(v.systemManager, "998");
    EXPECT_EQ(v.messageManager, "999");
    ASSERT_TRUE(InitialiseToRecord(v, record));
    EXPECT_EQ(record, (InitialiseBytes{3, 0x99, 0x9F, 0xFF, 0x99, 0x8F, 0xFF, 0x42}));
    // "098" is mailbox 098 of a three-digit plan, not mailbox 98.
    v.systemManager = "098";
    ASSERT_TRUE(InitialiseToRecord(v, record));
    EXPECT_EQ(record[4], 0x09);
    EXPECT_EQ(record[5], 0x8F);
    EXPECT_EQ(InitialiseFromRecord(record).systemManager, "098");

    struct Case {
        int length;
        const char *system, *message;
        // Tells which input is refused: 0 the length, 1 the system manager, 2 the message manager,
        // -1 none. The length is judged first, since 6 with three-digit numbers gives 0. Two equal
        // numbers are reported on the system manager.
        int field;
    } cases[] = {
        {6, "998", "999", 0}, {1, "998", "999", 0}, {3, "98", "999", 1},       {3, "998", "9999", 2},
        {3, "998", "998", 1}, {3, "9a8", "999", 1}, {5, "12345", "54321", -1}, {2, "10", "11", -1},
    };
    for (const Case& c : cases) {
        const InitialiseBytes before = record;
        const InitialiseRefusal r = CheckInitialise({c.length, c.system, c.message});
        EXPECT_EQ(r.field, c.field) << c.length << " " << c.system << " " << c.message;
        EXPECT_EQ(r.text.empty(), c.field < 0);
        if (c.field >= 0) {
            EXPECT_FALSE(InitialiseToRecord({c.length, c.system, c.message}, record));
            EXPECT_EQ(record, before);
        }
    }
    // Neither "98" nor "999" contains a 3, so the digit can only come from the required length
    // being named in the text.
    EXPECT_NE(CheckInitialise({3, "98", "999"}).text.find('3'), std::string::npos)
        << CheckInitialise({3, "98", "999"}).text;
}

TEST_F(SystemDialogs, ClockRecordsWithinTheUnitsRange) {
    // The year is stored as an offset from 2000, so 24 is 2024 and 36 is 2036. The sixth byte is
    // not part of the clock values and has to come through a write unchanged.
    ClockBytes record = {24, 2, 29, 23, 59, 0x77};
    ClockValues v = ClockFromRecord(record);
    EXPECT_EQ(v.year, 2024);
    EXPECT_EQ(v.day, 29);
    v.year = 2036;
    v.month = 12;
    v.day = 31;
    ASSERT_TRUE(ClockToRecord(v, record));
    EXPECT_EQ(record, (ClockBytes{36, 12, 31, 23, 59, 0x77}));
    // Each value misses by one step: the years just outside 2000 to 2036, 29 February in a common
    // year, 31 April, and hour 24. The record must keep the last accepted time.
    for (ClockValues bad :
         {ClockValues{2037, 1, 1, 0, 0}, ClockValues{1999, 12, 31, 0, 0}, ClockValues{2023, 2, 29, 0, 0},
          ClockValues{2024, 4, 31, 0, 0}, ClockValues{2024, 1, 1, 24, 0}}) {
        EXPECT_FALSE(ClockToRecord(bad, record)) << bad.year << "-" << bad.month << "-" << bad.day;
        EXPECT_EQ(record, (ClockBytes{36, 12, 31, 23, 59, 0x77}));
    }
}

}  // namespace
