// The checks of the system group dialogs and the system caller-name dialogs:
// which text refuses what, in which order, and which field gets the focus.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "console/editors/groups/system_group_dialogs.h"
#include "console/schema/schema_text.h"
#include "console/common/shell_text.h"
#include "console/schema/system_parameters.h"
#include "tests/console/editors/support/editors_env.h"

namespace {

using groups::DialogField;

// Expected texts are read from the same table the dialogs use, so rewording a text does not break
// a test; choosing another key does, as long as the two texts differ.
std::string Text(const char* key) {
    return schema::GetTranslatedText(key);
}

std::string Format(const char* key, int value) {
    return schema::FormatTranslatedText(key, {value});
}

class SystemGroupDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        editorstest::InstallTexts();
        // The validation texts come through the console's lookup, from the same file.
        radurad::SetTextLookup(
            [](const std::string&, const std::string& key) { return schema::GetTranslatedText(key.c_str()); });
    }
    // The lookup is set outside the fixture object and would stay in place for later tests, so an
    // empty one is put back.
    void TearDown() override { radurad::SetTextLookup({}); }
};

TEST_F(SystemGroupDialogs, GroupNumberAndNameRules) {
    const std::string name33(33, 'n');
    // Each letter is two bytes in UTF-8, so a count of letters and a count of bytes give different
    // answers: 16 letters make 32 bytes.
    auto cyrillic = [](int letters) {
        std::string text;
        for (int i = 0; i < letters; ++i) text += "\xD0\x96";  // Ж
        return text;
    };
    // Mode 0 is a mailbox group and mode 1 an extension group. The add flag selects the text set
    // of the add dialog or of the edit dialog; the rule applied to the number stays the same.
    struct Case {
        int mode;
        bool add;
        const char* number;
        std::string name;
        std::string expected;  // empty: accepted
        DialogField field;
    };
    // In mode 0 a leading zero has its own text, shown although "012" has the right length. A
    // wrong length, a letter and an empty number share one text, which names the required length.
    // The row with number "1" and a name of 33 characters breaks both rules and must report the
    // name, which fixes the order of the checks.
    const Case cases[] = {
        // Mailbox groups, mailbox-number length 3.
        {0, true, "012", "Sales", Text("IDMsgSystemGroupAddDlg_cpp3"), DialogField::kNumber},
        {0, false, "012", "Sales", Text("IDMsgSystemGroupDlg_cpp3"), DialogField::kNumber},
        {0, true, "12", "Sales", Format("IDNewMessageSystemGroupAddDlg01", 3), DialogField::kNumber},
        {0, true, "1a3", "Sales", Format("IDNewMessageSystemGroupAddDlg01", 3), DialogField::kNumber},
        {0, false, "1234", "Sales", Format("IDMessage1SystemGroupDlg_02", 3), DialogField::kNumber},
        {0, true, "", "Sales", Format("IDNewMessageSystemGroupAddDlg01", 3), DialogField::kNumber},
        {0, true, "123", "Sales", "", DialogField::kNone},
        // Extension groups: 2 to 5 digits.
        {1, true, "1", "Desk", Text("IDNewMessageSystemGroupAddDlg00"), DialogField::kNumber},
        {1, true, "1a", "Desk", Text("IDNewMessageSystemGroupAddDlg00"), DialogField::kNumber},
        {1, false, "123456", "Desk", Text("IDMessage1SystemGroupDlg_01"), DialogField::kNumber},
        {1, true, "", "Desk", Text("IDNewMessageSystemGroupAddDlg00"), DialogField::kNumber},
        {1, true, "12", "Desk", "", DialogField::kNone},
        {1, false, "12345", "Desk", "", DialogField::kNone},
        // A leading zero is an extension group's own business.
        {1, true, "012", "Desk", "", DialogField::kNone},
        // The name's length comes first, in both dialogs.
        {0, true, "012", name33, Format("AFX_IDP_PARSE_STRING_SIZE", 32), DialogField::kName},
        {1, false, "1", name33, Format("AFX_IDP_PARSE_STRING_SIZE", 32), DialogField::kName},
        {1, true, "12", std::string(32, 'n'), "", DialogField::kNone},
        // The unit keeps 32 bytes: 32 Cyrillic letters take 64 and are refused
        // in bytes; 16 of them fill the field.
        {1, true, "12", cyrillic(32),
         schema::FormatTranslatedText("IDMsgTextTooLongBytes", {32, 32, 64}), DialogField::kName},
        {1, true, "12", cyrillic(16), "", DialogField::kNone},
        // Other modes check no number.
        {-1, true, "x", "Any", "", DialogField::kNone},
    };
    for (const Case& c : cases) {
        // The final 3 is the mailbox number length. It is passed for the extension rows too, where
        // "12345" is still accepted, so it must not limit them.
        const groups::FieldRefusal r = groups::CheckSystemGroupFields(c.mode, c.add, c.number, c.name, 3);
        EXPECT_EQ(r.text, c.expected) << "mode " << c.mode << " number '" << c.number << "'";
        EXPECT_EQ(r.field, c.field) << "mode " << c.mode << " number '" << c.number << "'";
    }
}

TEST_F(SystemGroupDialogs, NumberEditLimitAndLabelFollowTheMode) {
    // The limit follows the mailbox number length for mailbox groups and is a fixed 5 for
    // extension groups, whatever length is passed. Another mode gives 0.
    EXPECT_EQ(groups::SystemGroupNumberLimit(0, 3), 3);
    EXPECT_EQ(groups::SystemGroupNumberLimit(0, 5), 5);
    EXPECT_EQ(groups::SystemGroupNumberLimit(1, 3), 5);
    EXPECT_EQ(groups::SystemGroupNumberLimit(-1, 3), 0);
    EXPECT_EQ(groups::SystemGroupNumberLabel(0, true, 4), Format("IDMessage1SystemGroupAddDlg_03", 4));
    EXPECT_EQ(groups::SystemGroupNumberLabel(0, false, 4), Format("IDNewMessageSystemGroupDlg00", 4));
    // Looks for the digit itself: the comparisons above would also pass if the placeholder were
    // left unfilled on both sides.
    EXPECT_NE(groups::SystemGroupNumberLabel(0, true, 4).find('4'), std::string::npos);
    EXPECT_EQ(groups::SystemGroupNumberLabel(1, true, 4), "");
}

TEST_F(SystemGroupDialogs, CallerNameRules) {
    // Holds two numbers so that editing one entry can be tried against its own number and against
    // the other's.
    CSystemParameters set;
    for (const char* number : {"5550100", "5550101"}) {
        auto entry = std::make_unique<_SysCallerNameAnnouncement>();
        std::snprintf(entry->number, sizeof entry->number, "%s", number);
        set.AddCallerName(std::move(entry));
    }
    // The initial number is the one the entry had when its dialog opened. It is exempt from the
    // duplicate check while the edit flag is set; without the flag it has no effect.
    struct Case {
        bool add;
        const char* number;
        std::string description;
        const CSystemParameters* set;
        bool edit;
        const char* initial;
        std::string expected;
        DialogField field;
    };
    // Star and hash are refused with the same text as an empty number. A backslash, a tilde or a
    // caret in the description is refused in both dialogs with one shared text. Both fields take
    // at most 20 characters: a description of 20 passes, while a description or a number of 21 is
    // refused and the focus goes to the field that is too long.
    const Case cases[] = {
        {true, "", "Courier", &set, false, "", Text("IDMsgSysCallerNameAddDlg_cpp1"), DialogField::kNumber},
        {true, "555*01", "Courier", &set, false, "", Text("IDMsgSysCallerNameAddDlg_cpp1"), DialogField::kNumber},
        {false, "555#01", "Courier", &set, true, "5550100", Text("IDMsgSysCallerNameDlg_cpp1"), DialogField::kNumber},
        {true, "5550100", "Courier", &set, false, "", Text("IDMsgSysCallerNameAddDlg_cpp2"), DialogField::kNumber},
        // Editing an entry without changing its number.
        {false, "5550100", "Courier", &set, true, "5550100", "", DialogField::kNone},
        // Changing it to another entry's number.
        {false, "5550101", "Courier", &set, true, "5550100", Text("IDMsgSysCallerNameDlg_cpp2"), DialogField::kNumber},
        // Without the edit flag every number in the set is a duplicate.
        {false, "5550100", "Courier", &set, false, "5550100", Text("IDMsgSysCallerNameDlg_cpp2"), DialogField::kNumber},
        // No set: no duplicate check.
        {true, "5550100", "Courier", nullptr, false, "", "", DialogField::kNone},
        {true, "5550177", "Back\\slash", &set, false, "", Text("IDS_SysCallerNameAddDlg_cpp_Err_1"),
         DialogField::kName},
        {false, "5550177", "a~b", &set, true, "5550100", Text("IDS_SysCallerNameAddDlg_cpp_Err_1"), DialogField::kName},
        {true, "5550177", "caret^", &set, false, "", Text("IDS_SysCallerNameAddDlg_cpp_Err_1"), DialogField::kName},
        {true, "5550177", std::string(20, 'd'), &set, false, "", "", DialogField::kNone},
        {true, "5550177", std::string(21, 'd'), &set, false, "", Format("AFX_IDP_PARSE_STRING_SIZE", 20),
         DialogField::kName},
        {true, "123456789012345678901", "x", &set, false, "", Format("AFX_IDP_PARSE_STRING_SIZE", 20),
         DialogField::kNumber},
    };
    for (const Case& c : cases) {
        // The set is passed as a pointer because it may be null, which turns the duplicate check
        // off while the other rules still apply.
        const groups::FieldRefusal r =
            groups::CheckCallerNameFields(c.add, c.number, c.description, c.set, c.edit, c.initial);
        EXPECT_EQ(r.text, c.expected) << "number '" << c.number << "' description '" << c.description << "'";
        EXPECT_EQ(r.field, c.field) << "number '" << c.number << "' description '" << c.description << "'";
    }
}

}  // namespace
