/*
 * Tests the part of device selection that needs no window: reading switches, building the
 * console's arguments and path, and what OK leads to. SelectionLogic gets an Environment whose
 * callbacks are lambdas over the fixture's members, so a test sets m_running and m_startWorks
 * first and reads m_started and m_args afterwards. The remembered device type goes through the
 * registry code in a private home. In the logic tests Start() comes before Ok().
 */
#include "devselect/selection.h"

#include "platform/registry.h"
#include "tests/support/private_home.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace varnholt;

TEST(DeviceSelectionTest, OnlyTheThreeWordsAfterASwitchSignCount) {
    struct Case {
        std::vector<std::string> args;
        bool sfcc, fmbx, csnm;
    };
    // One sign, '/' or '-', must precede the whole word in either case: "/SFCCX" and "/SFC" miss,
    // and so does "--SFCC" with its second sign. Repeated and unknown arguments do no harm.
    const Case cases[] = {
        {{}, false, false, false},
        {{"/SFCC"}, true, false, false},
        {{"-sfcc"}, true, false, false},
        {{"/SfCc", "/SFCC"}, true, false, false},
        {{"SFCC"}, false, false, false},
        {{"/SFCCX"}, false, false, false},
        {{"/SFC"}, false, false, false},
        {{"--SFCC"}, false, false, false},
        {{"-fmbx", "/Csnm", "/other", "file.txt"}, false, true, true},
    };
    for (const Case& c : cases) {
        const Switches s = ParseSwitches(c.args);
        const std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(s.sfcc, c.sfcc) << what;
        EXPECT_EQ(s.fmbx, c.fmbx) << what;
        EXPECT_EQ(s.csnm, c.csnm) << what;
    }
}

TEST(DeviceSelectionTest, TheConsoleGetsTheSwitchesInAFixedOrder) {
    EXPECT_TRUE(ConsoleArguments({}).empty());
    // Switches holds only flags, so the order typed is lost and ConsoleArguments sets its own.
    EXPECT_EQ(ConsoleArguments(ParseSwitches({"/CSNM", "/SFCC"})), (std::vector<std::string>{"/SFCC", "/CSNM"}));
    EXPECT_EQ(ConsoleArguments(ParseSwitches({"/fmbx", "/csnm", "/sfcc"})),
              (std::vector<std::string>{"/SFCC", "/CSNM", "/FMBX"}));
    EXPECT_EQ(ConsolePath("/opt/vp", kDevice200), "/opt/vp/QMORV200/radurad");
    EXPECT_EQ(ConsolePath("/opt/vp", kDevice50), "/opt/vp/QMORV50/radurad");
    EXPECT_EQ(ConsolePath("/opt/vp", kNoDevice), "");
}

class SelectionLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::UsePrivateHome();
        // A value stored by one test would otherwise be the next one's remembered choice.
        platform::RegKey::deleteKey(platform::RegRoot::CurrentUser, kSettingsKey);
    }

    Environment env() {
        // The lambdas read the members when they are called, so a test may change m_startWorks
        // after building the logic.
        Environment e;
        e.consoleRunning = [this] { return m_running; };
        e.start = [this](const std::string& program, const std::vector<std::string>& args) {
            m_started.push_back(program);
            m_args = args;
            return m_startWorks;
        };
        return e;
    }
    static void storeDeviceType(uint32_t value) {
        platform::RegKey key;
        // The last argument lets open create the key, which SetUp has deleted.
        ASSERT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser, kSettingsKey, key, true),
                  platform::RegResult::Ok);
        key.setDword(kDeviceTypeValue, value);
    }

    bool m_running = false;
    bool m_startWorks = true;
    std::vector<std::string> m_started;
    std::vector<std::string> m_args;
};

TEST_F(SelectionLogicTest, TheRememberedChoiceIsShownAndOkStoresAndStartsTheChosenModel) {
    struct Case {
        std::optional<uint32_t> stored;
        int checked;
    };
    for (const Case& c :
         {Case{std::nullopt, kDevice200}, Case{1, kDevice50}, Case{7, kNoDevice}, Case{0xFFFFFFFFu, kNoDevice}}) {
        platform::RegKey::deleteKey(platform::RegRoot::CurrentUser, kSettingsKey);
        if (c.stored) storeDeviceType(*c.stored);
        SelectionLogic logic("/opt/vp", ParseSwitches({"/FMBX"}), env());
        logic.Start();
        EXPECT_EQ(logic.checkedOption(), c.checked);
    }

    // The loop leaves 0xFFFFFFFF stored, so the kDevice50 read back below can only come from Ok().
    SelectionLogic logic("/opt/vp", ParseSwitches({"/FMBX"}), env());
    logic.Start();
    EXPECT_EQ(logic.Ok(kDevice50), SelectionLogic::OkResult::Started);
    EXPECT_EQ(ReadDeviceType(), kDevice50);
    EXPECT_EQ(m_started, std::vector<std::string>{"/opt/vp/QMORV50/radurad"});
    EXPECT_EQ(m_args, std::vector<std::string>{"/FMBX"});
}

TEST_F(SelectionLogicTest, OkWithoutAChoiceDoesNothing) {
    storeDeviceType(7);
    SelectionLogic logic("/opt/vp", {}, env());
    logic.Start();
    EXPECT_EQ(logic.Ok(kNoDevice), SelectionLogic::OkResult::NothingChosen);
    EXPECT_TRUE(m_started.empty());
    EXPECT_EQ(ReadDeviceType(), 7) << "nothing stored";
}

TEST_F(SelectionLogicTest, AFailedStartKeepsTheStoredChoice) {
    m_startWorks = false;
    SelectionLogic logic("/opt/vp", {}, env());
    logic.Start();
    EXPECT_EQ(logic.Ok(kDevice200), SelectionLogic::OkResult::StartFailed);
    EXPECT_EQ(ReadDeviceType(), kDevice200);
    // The start callback did run here; the list is empty because the logic was built without
    // switches.
    EXPECT_TRUE(m_args.empty());
    storeDeviceType(1);
    m_startWorks = true;
    EXPECT_EQ(logic.Ok(kDevice200), SelectionLogic::OkResult::Started) << "the user may try again";
}

TEST_F(SelectionLogicTest, WhileAConsoleRunsOkStartsNothingAndStoresNothing) {
    m_running = true;
    storeDeviceType(1);
    SelectionLogic logic("/opt/vp", {}, env());
    logic.Start();
    EXPECT_TRUE(logic.consoleRunning());
    // A valid option is passed, yet the running console found by Start() decides, and the stored 1
    // stays.
    EXPECT_EQ(logic.Ok(kDevice200), SelectionLogic::OkResult::Ignored);
    EXPECT_TRUE(m_started.empty());
    EXPECT_EQ(ReadDeviceType(), kDevice50);
}

}  // namespace
