// The system pages without widgets: the commit checks of the security page
// (default password, prefix, manager passwords), new passwords, and the
// checks of the system parameter tree (daily hours, e-mail integration).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/editors/system/security_page.h"
#include "console/editors/system/system_parameter_page.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"
#include "console/text/text_lookup.h"
#include "tests/console/editors/support/editors_env.h"

namespace {

using namespace syspages;

std::string Tx(const char* key) {
    return text::GetTranslatedText(key);
}

class SystemPages : public ::testing::Test {
protected:
    void SetUp() override { editorstest::InstallTexts(); }
    CParameterDescriptor* At(CParametersTree& tree, const char* path) {
        CParameterDescriptor* d = tree.GetParameterDescriptorByID(path);
        EXPECT_NE(d, nullptr) << path;
        return d;
    }
};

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
             At(t, kMinPasswordLengthPath)->SetValue(5);
             t.SetRadioCheck(t.GetParameterNodeByID(kFixDigitPath), 1);
         },
         ""},
        {"longer minimum, no default password",
         [this](CParametersTree& t) {
             At(t, kMinPasswordLengthPath)->SetValue(5);
             At(t, kDefaultPasswordPath)->SetSelectedEnum(1);
         },
         ""},
        {"empty prefix", [this](CParametersTree& t) { At(t, kPrefixPath)->SetValue(""); }, kPrefixPath},
    };
    for (const Case& c : cases) {
        CSystemSecurityTree tree;
        c.change(tree);
        std::string path = "unset";
        const std::string message = CSystemSecurityPage::CheckBeforeStore(tree, path);
        EXPECT_EQ(path, c.failingPath) << c.name;
        EXPECT_EQ(message.empty(), !*c.failingPath) << c.name << ": " << message;
        if (std::string(c.failingPath) == kFixDigitPath)
            EXPECT_NE(message.find(Tx("IDNewMessageTabSystemSecurityPage00")), std::string::npos);
        if (std::string(c.failingPath) == kPrefixPath)
            EXPECT_NE(message.find(Tx("IDTabSystemSecurityPage.cpp.280")), std::string::npos);
    }
}

TEST_F(SystemPages, AnEnabledManagerAccessNeedsItsPassword) {
    CSystemSecurityTree tree;
    EXPECT_EQ(CSystemSecurityPage::CheckManagerPasswords(tree), "");
    At(tree, kSystemManagerAccessPath)->SetSelectedEnum(0);
    EXPECT_EQ(CSystemSecurityPage::CheckManagerPasswords(tree), Tx("IDMsgTabSystemSecurityPage_cpp3"));
    ASSERT_TRUE(schema::SetNodePassword(tree.GetParameterNodeByID(kSystemManagerPasswordPath), "4711"));
    EXPECT_EQ(CSystemSecurityPage::CheckManagerPasswords(tree), "");
    At(tree, kMessageManagerAccessPath)->SetSelectedEnum(0);
    EXPECT_EQ(CSystemSecurityPage::CheckManagerPasswords(tree), Tx("IDMsgTabSystemSecurityPage_cpp4"));
    ASSERT_TRUE(schema::SetNodePassword(tree.GetParameterNodeByID(kMessageManagerPasswordPath), "0815"));
    EXPECT_EQ(CSystemSecurityPage::CheckManagerPasswords(tree), "");
    // The password is kept apart from the shown value.
    EXPECT_EQ(At(tree, kMessageManagerPasswordPath)->GetValueAsString().str().find("0815"), std::string::npos);
}

TEST_F(SystemPages, NewPasswords) {
    struct Case {
        int kind;
        const char* password;
        const char* confirmation;
        int minimum;
        const char* error;  // empty: taken
    } cases[] = {
        {1, "Secret#1", "Secret#1", 4, ""},
        {1, "Secret#1", "Secret#2", 4, "IDMsgPasswordMismatch"},
        {1, "with blank", "with blank", 0, "IDMsgPasswordAscii"},
        {1, "abcdefghijklmnopq", "abcdefghijklmnopq", 0, "IDMsgPasswordTooLong"},
        {2, "1234", "1234", 4, ""},
        {2, "123", "123", 4, "IDMsgPasswordTooShort"},
        {3, "12a4", "12a4", 0, "IDMsgPasswordDigits"},
        {3, "0000000000000000", "0000000000000000", 16, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckNewPassword(c.kind, c.password, c.confirmation, c.minimum), *c.error ? Tx(c.error) : "")
            << c.kind << " " << c.password;
    EXPECT_EQ(PasswordKindOf(606), 1);
    EXPECT_EQ(PasswordKindOf(607), 2);
    EXPECT_EQ(PasswordKindOf(608), 3);
    EXPECT_EQ(PasswordKindOf(601), 0);
}

TEST_F(SystemPages, DailyHoursFollowEachOtherRoundTheClock) {
    CSystemParameters set;
    CParametersTree& tree = set.GetMainTree();
    CParametersNode* morning = tree.GetParameterNodeByID("IDTimeSetting|IDDailyHoursSetting|IDMorningHours");
    ASSERT_NE(morning, nullptr);
    CParametersNode* afternoon = tree.GetNextSiblingItem(morning);
    ASSERT_NE(afternoon, nullptr);
    CParametersNode* evening = tree.GetNextSiblingItem(afternoon);
    ASSERT_NE(evening, nullptr);
    const std::string shape = morning->GetParameterDescriptor()->GetValueAsString().str();
    struct Case {
        const char *m, *a, *e;
        bool ok;
    } cases[] = {
        {"03:00", "12:00", "18:00", true},  {"03:00", "12:00", "01:00", true},  {"20:00", "03:00", "12:00", true},
        {"12:00", "12:00", "18:00", false}, {"18:00", "12:00", "03:00", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(morning->GetParameterDescriptor()->SetValue(c.m)) << shape;
        ASSERT_TRUE(afternoon->GetParameterDescriptor()->SetValue(c.a));
        ASSERT_TRUE(evening->GetParameterDescriptor()->SetValue(c.e));
        ASSERT_EQ(morning->GetParameterDescriptor()->GetValueAsString().str().substr(0, 5), c.m) << shape;
        EXPECT_EQ(CSystemParameterPage::CheckDailyHours(tree).empty(), c.ok) << c.m << " " << c.a << " " << c.e;
    }
}

TEST_F(SystemPages, EmailIntegrationNeedsAnAddressAndAMessageLengthOf1To30) {
    CSystemParameters set;
    CParametersTree& tree = set.GetMainTree();
    CParameterDescriptor* on = At(tree, "IDEmailIntegration|IDEmailIntegration1");
    CParameterDescriptor* address = At(tree, "IDEmailIntegration|IDSEmAddress");
    CParameterDescriptor* length = At(tree, "IDEmailIntegration|IDSEmMaxMessLen");
    ASSERT_TRUE(on && address && length);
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
    for (const Case& c : cases) {
        on->SetSelectedEnum(c.on);
        address->SetValue(c.address);
        length->SetValue(c.length);
        EXPECT_EQ(CSystemParameterPage::CheckEmail(tree), *c.error ? Tx(c.error) : "")
            << c.on << " " << c.address << " " << c.length;
    }
}

}  // namespace
