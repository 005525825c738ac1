// The rules of the personal custom service dialog and of the edit
// parameters dialog's entry checks, without windows.
#include <gtest/gtest.h>

#include "console/editors/mailboxes/edit_parameters.h"
#include "console/tables/mailbox_trees.h"
#include "console/editors/mailboxes/personal_custom_service.h"
#include "console/editors/ports/port_trees.h"
#include "console/tables/call_routing.h"
#include "console/tables/holidays.h"
#include "console/schema/schema_text.h"
#include "tests/console/editors/support/editors_env.h"

using namespace mailboxes;

namespace {

std::string DialogsText(const char* key) {
    return schema::GetTranslatedText(key);
}

// The refusals are compared as translated texts, so the texts are installed before each test.
class mailboxDialogsLogic : public ::testing::Test {
protected:
    void SetUp() override { editorstest::InstallTexts(); }
};

// Digits, star, hash, capital T, comma and semicolon stay in their order; other letters and blanks
// are dropped without a refusal.
TEST_F(mailboxDialogsLogic, OutsideNumbersKeepOnlyTheirCharacters) {
    EXPECT_EQ(FilterOutsideNumber("a1b2*#T,;x9 Z"), "12*#T,;9");
    EXPECT_EQ(FilterOutsideNumber("0123456789"), "0123456789");
    EXPECT_EQ(FilterOutsideNumber(""), "");
}

// The same value can pass for one operation and fail for another. Operation 6 needs the number of
// an outside number, so 4 passes while 5 and an empty value fail. Operation 4 may be empty but
// refuses 0 and 101, operation 1 refuses a leading zero, and operation 9 takes any text.
TEST_F(mailboxDialogsLogic, KeyValuesAreCheckedByTheirOperation) {
    struct Case {
        int operation;
        const char* value;
        bool accepted;
    };
    const Case cases[] = {
        {6, "4", true},   {6, "5", false}, {6, "", false},    {4, "", true}, {4, "0", false},       {4, "101", false},
        {4, "100", true}, {1, "", true},   {1, "012", false}, {2, "", true}, {9, "anything", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!CheckKeyValue(c.operation, c.value).has_value(), c.accepted) << c.operation << " " << c.value;
    // The refusal is the message itself; no value means accepted.
    EXPECT_EQ(CheckKeyValue(6, "5"), DialogsText("IDNewMessagePersCustServDlg08"));
}

TEST_F(mailboxDialogsLogic, PersonalCustomServiceRoundTripsThroughTree2) {
    CPersonalCustomServiceTree tree;
    PersonalCustomService values;
    ASSERT_TRUE(ReadPersonalCustomService(tree, values));
    ASSERT_EQ(values.keys.size(), 8u);
    // The rows follow the keys from 3 up to 9 and end with 0, so row 4 is key 7 and row 2 is key
    // 5.
    EXPECT_EQ(values.keys[0].key, "3");
    EXPECT_EQ(values.keys[7].key, "0");
    EXPECT_EQ(values.operationTexts.size(), 10u);
    values.keys[4].operation = 6;  // key 7: outside number 2
    values.keys[4].value = "2";
    values.keys[2].operation = 2;  // key 5: an operation without a value
    values.keys[2].value = "stale";
    // The array counts from 0 but the key's value counts from 1: the value 2 set above means this
    // entry.
    values.outsideNumbers[1] = "5551234";
    values.noInput = 2;
    EXPECT_EQ(CheckPersonalKeys(values), std::nullopt);
    ASSERT_TRUE(WritePersonalCustomService(tree, values));
    // A second object, so what is compared comes from the tree and not from the values written.
    PersonalCustomService back;
    ASSERT_TRUE(ReadPersonalCustomService(tree, back));
    EXPECT_EQ(back.keys[4].operation, 6);
    EXPECT_EQ(back.keys[4].value, "2");
    EXPECT_EQ(back.keys[2].value, "") << "an operation without a value keeps none";
    EXPECT_EQ(back.outsideNumbers[1], "5551234");
    EXPECT_EQ(back.noInput, 2);
    // The first failing row is named.
    back.keys[6].operation = 6;
    back.keys[6].value = "9";
    const auto refusal = CheckPersonalKeys(back);
    ASSERT_TRUE(refusal.has_value());
    // The refusal carries the index of the row, here 6, and not the key in that row, which is 9.
    EXPECT_EQ(refusal->first, 6);
}

// Sets a holiday date or time node as set (or not).
void SetPart(CParametersTree& tree, int child, bool set) {
    // Children 1 to 4 of the root are the start date, start time, end date and end time. The state
    // call below takes the mask first and then the new bits, so only the flag for a present value
    // changes.
    CParametersNode* n = tree.GetChild(tree.GetRootItem(), child);
    ASSERT_NE(n, nullptr);
    (*n)->ModifyState(ParamState::kValuePresent, set ? ParamState::kValuePresent : 0);
}

// A date and its time count only as a pair, and at least one pair is needed. An entry with only
// the end pair is not refused but rewritten.
TEST_F(mailboxDialogsLogic, HolidayEntryChecks) {
    struct Case {
        const char* name;
        bool startDate, startTime, endDate, endTime;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {"start pair", true, true, false, false, std::nullopt},
        {"start date without its time", true, false, false, false, DialogsText("IDMsgEditParametersDlg_cpp1")},
        {"end time without its date", true, true, false, true, DialogsText("IDMsgEditParametersDlg_cpp2")},
        {"neither pair", false, false, false, false, DialogsText("IDMsgEditParametersDlg_cpp3")},
    };
    for (const Case& c : cases) {
        // A new tree for each case, since the check may change the entry it is given.
        CHolidayTree tree;
        SetPart(tree, 1, c.startDate);
        SetPart(tree, 2, c.startTime);
        SetPart(tree, 3, c.endDate);
        SetPart(tree, 4, c.endTime);
        EXPECT_EQ(CheckHolidayEntry(tree), c.message) << c.name;
    }
    // Only the end pair: accepted, moved into the start pair.
    CHolidayTree tree;
    CParametersNode* root = tree.GetRootItem();
    SetPart(tree, 1, false);
    SetPart(tree, 2, false);
    SetPart(tree, 3, true);
    SetPart(tree, 4, true);
    // Read before the check, because the check moves this date to the start and leaves the end
    // without a value.
    const std::string endDate = (*tree.GetChild(root, 3))->GetValueAsString().str();
    EXPECT_EQ(CheckHolidayEntry(tree), std::nullopt);
    EXPECT_TRUE((*tree.GetChild(root, 1))->GetState() & ParamState::kValuePresent);
    EXPECT_FALSE((*tree.GetChild(root, 3))->GetState() & ParamState::kValuePresent);
    EXPECT_EQ((*tree.GetChild(root, 1))->GetValueAsString().str(), endDate);
    // The interview mailbox service needs its mailbox.
    CParametersNode* service = tree.GetChild(root, 7);
    // The entry still has its valid start pair from above, so the refusal can come only from the
    // service selected here, which has no mailbox yet.
    tree.SetRadioCheck(tree.GetChildItem(service), 2);
    EXPECT_EQ(CheckHolidayEntry(tree), DialogsText("IDMsgEditParametersDlg_cpp5"));
}

TEST_F(mailboxDialogsLogic, RoutingEntryChecks) {
    // The template is a global that has to be built before the entry is made from it; it is
    // cleared again at the end of the test.
    ports::BuildRouteTemplates();
    CParametersTree entry = g_DidRouteTemplate;
    // Without a number the message is put together from two texts.
    EXPECT_EQ(CheckRoutingEntry(entry, RoutingKind::kDid),
              DialogsText("IDMessageEditParametersDlgCpp00") + DialogsText("IDMessageEditParametersDlgCpp02"));
    CParametersNode* number = entry.GetChildItem(entry.GetRootItem());
    ASSERT_TRUE((*number)->SetValue("5551000"));
    EXPECT_EQ(CheckRoutingEntry(entry, RoutingKind::kDid), std::nullopt) << "transfers set to none";
    // Night transfer to an extension without one.
    CParametersNode* night = entry.GetChild(entry.GetRootItem(), routing::kFirstTransferGroup + 1);
    ASSERT_NE(night, nullptr);
    // SetRadioCheck returns the node of the option it selected, here the extension, which is then
    // emptied. The number is valid by now, so the missing extension is what is refused.
    CParametersNode* extension = entry.SetRadioCheck(entry.GetChildItem(night), 2);
    ASSERT_NE(extension, nullptr);
    (*extension)->SetValue("");
    EXPECT_EQ(CheckRoutingEntry(entry, RoutingKind::kDid), DialogsText("IDMessageEditParametersDlgCpp05"));
    ClearRouteTemplates();
}

}  // namespace
