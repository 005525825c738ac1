// The rule tables of the translation-table, call-code and call-waiting
// sequence dialogs: accepting and refusing cases, with the refusal's key and
// the cell or field the dialog moves to.
#include <gtest/gtest.h>

#include "console/editors/settingspages/code_checks.h"

namespace {

using settingspages::CheckResult;

// Each case is a table of one row. The cases tie K in the input to K in the output: "12K" with
// "K34" passes, while K on one side only is refused, at the output for "12" with "K34" and at the
// input for "1K" with "34".
TEST(CodeChecks, TranslationTables) {
    struct Case {
        std::string input, output;
        const char* key;  // empty: accepted
        // 1 is the input and 2 the output, the same numbers as the dialog's grid columns; -1 goes
        // with an accepted table.
        int column;
    };
    const Case cases[] = {
        {"12K", "K34", "", -1},
        {"12k", "k34", "", -1},
        {"", "", "", -1},  // an empty output always passes
        {"123", "", "", -1},
        {"S12", "45", "", -1},
        {"12", "K34", "IDMsgEditTranTableDlg_cpp1", 2},
        {"KK1", "K1", "IDMsgEditTranTableDlg_cpp2", 1},
        {"1K", "34", "IDMsgEditTranTableDlg_cpp2", 1},
        {"", "5", "IDMsgEditTranTableDlg_cpp3", 2},
    };
    for (const Case& c : cases) {
        const CheckResult r = settingspages::CheckTranslationTables({{c.input, c.output}});
        EXPECT_EQ(r.key, c.key) << c.input << " -> " << c.output;
        EXPECT_EQ(r.column, c.column) << c.input << " -> " << c.output;
    }
    // The first failing row is named.
    const CheckResult r = settingspages::CheckTranslationTables({{"1", "2"}, {"", ""}, {"2", "K"}, {"", "9"}});
    // Rows count from 0. Row 1 is empty and passes, row 2 has K only in its output, and row 3
    // would give cpp3 if the check got that far.
    EXPECT_EQ(r.key, "IDMsgEditTranTableDlg_cpp1");
    EXPECT_EQ(r.row, 2);
}

// Each refused case spoils one field and leaves the others acceptable, so the key and the field
// belong to that fault. The cases on either side of the limits put them at six characters for the
// code, one for the number to remove and four for the addition.
TEST(CodeChecks, CallCodeEntries) {
    struct Case {
        std::string code, remove, additional;
        const char* key;
        int field;
    };
    const Case cases[] = {
        {"", "", "", "", -1},
        {"123456", "9", "12*#", "", -1},
        {"1234567", "", "", "IDMsgServicePages_CallCodeLength", 0},
        {"12a", "", "", "IDMessageLocalAreaInternationalCallCodeDlgCpp00", 0},
        {"12", "10", "", "IDMsgServicePages_RemoveLength", 1},
        {"12", "x", "", "IDMessageLocalAreaInternationalCallCodeDlgCpp01", 1},
        {"12", "1", "12345", "IDMsgServicePages_AdditionalLength", 2},
        {"12", "1", "1A", "IDMsgLocalAreaInternationalCallCodeDlg_cpp1", 2},
    };
    for (const Case& c : cases) {
        const CheckResult r = settingspages::CheckCallCodeEntry(c.code, c.remove, c.additional);
        EXPECT_EQ(r.key, c.key) << c.code << "/" << c.remove << "/" << c.additional;
        // The result has no member of its own for a field, so its column carries the field's
        // index, 0 to 2.
        EXPECT_EQ(r.column, c.field) << c.code << "/" << c.remove << "/" << c.additional;
    }
}

TEST(CodeChecks, CallWaitingSequence) {
    struct Case {
        std::string sequence;
        const char* key;
    };
    // Letter case counts: D passes within the 16-character sequence, but the d of "12d" is
    // refused. An empty sequence gets the same key as a wrong character, while one that is too
    // long has its own.
    const Case cases[] = {
        {"1", ""},
        {"*#DRFTX0123456789", "IDMsgServicePages_SequenceLength"},  // all 17 characters
        {"0123456789*#DRFT", ""},                                   // 16
        {"", "IDMessageCallWaitingSeqDlgCpp00"},
        {"12d", "IDMessageCallWaitingSeqDlgCpp00"},
        {"12 3", "IDMessageCallWaitingSeqDlgCpp00"},
        {"R#5", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(settingspages::CheckCallWaitingSequence(c.sequence).key, c.key) << c.sequence;
}

}  // namespace
