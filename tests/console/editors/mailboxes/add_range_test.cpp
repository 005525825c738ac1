// The add mailbox range dialog's rules: the three linked fields and the
// checks of OK against the working copy (mailboxes 101 to 120 of the
// simulated unit), the mailbox groups and the limit of 1024 mailboxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/tables/mailbox_list.h"
#include "console/editors/mailboxes/mbx_add_range.h"
#include "console/schema/system_parameters.h"
#include "console/schema/validate_params.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "tests/console/editors/support/editors_env.h"
#include "tests/support/qt_language.h"
#include "console/schema/schema_text.h"

namespace {

using mailboxes::CAddMailboxRangeLogic;

// Answers the validation rules' questions with fixed values, so the checks run without a document:
// numbers have 3 digits, and there is no master list and no service tree.
class ThreeDigitHost : public schema::IValidationHost {
public:
    int GetMailboxNumberLength() override { return 3; }
    int GetSystemType() override { return 0; }
    int GetRemoteCallFwdNumberLength() override { return 24; }
    schema::IMailboxLookup* GetMasterMailboxList() override { return nullptr; }
    const CSystemParameters* GetSystemParameters() override { return groups; }
    const CParametersTree* GetServiceSettingsTree() override { return nullptr; }
    // Dropped on purpose: the tests read a refusal from the return value of Check, not from a
    // message.
    void ShowMessage(const std::string&) override {}
    // Not owned. The fixture points it at its own groups before it installs the host.
    const CSystemParameters* groups = nullptr;
};

class AddRange : public ::testing::Test {
protected:
    // Loads the 20 simulated mailboxes into the list and adds one mailbox group numbered 150. The
    // same groups object goes to the validation host and to the logic, so both sides judge a
    // number by the same data.
    AddRange() : host(20) {
        testsupport::App();
        EXPECT_TRUE(testsupport::StartLanguage());
        editorstest::InstallTexts();
        list.LoadFromTable(host.mailboxTable().data(), host.mailboxCount(),
                           host.GetAdminTable()->image + mailboxes::kGuidanceOffset);
        auto group = std::make_unique<CSystemGroup>();
        SetGroupNumber(*group, "150");
        groups.AddMailboxGroup(std::move(group));
        validation.groups = &groups;
        GetValidateParams().SetHost(&validation);
    }
    // The validation object is global and the host is a member of this fixture, so the pointer has
    // to be taken back before the member dies.
    ~AddRange() override { GetValidateParams().SetHost(nullptr); }

    // The row count is passed apart from the list, so a case can claim 1020 mailboxes while the
    // list holds 20. The length 3 has to agree with the validation host.
    CAddMailboxRangeLogic Logic(int rows = 20) { return CAddMailboxRangeLogic(&list, rows, 3, &groups); }

    editorstest::UnitHost host;
    CMailboxList list;
    CSystemParameters groups;
    ThreeDigitHost validation;
};

// The last number is first + count - 1, so 200 and 5 give 204. Going the other way the count is
// last - first + 1, so 200 and 210 give 11.
TEST_F(AddRange, LinkedFieldsFollowEachOther) {
    CAddMailboxRangeLogic l = Logic();
    l.first = "200";
    l.count = "5";
    l.FirstOrCountChanged();
    EXPECT_EQ(l.last, "204");
    l.last = "210";
    l.LastChanged();
    EXPECT_EQ(l.count, "11");
    // 190 lies before the first number 200. The count becomes empty instead of negative.
    l.last = "190";
    l.LastChanged();
    EXPECT_EQ(l.count, "");
    // Without a count OK is refused.
    ASSERT_TRUE(l.Check().has_value());
    EXPECT_EQ(l.Check()->text, text::GetTranslatedText("IDMessageAddMailboxRangeDlgCpp09"));
    // A count that is not a number empties the last number, so no value from an earlier count
    // stays behind.
    l.count = "x";
    l.FirstOrCountChanged();
    EXPECT_EQ(l.last, "");
    // Zero can be typed but is no usable count; CountUpdated clears it.
    l.count = "0";
    l.CountUpdated();
    EXPECT_EQ(l.count, "");
}

// The fields are set directly, without the change handlers, so Check sees exactly the listed
// texts. The order shows where a case breaks several rules: with a count of 10000 the last number
// 10120 is also past 999, yet the refusal is about the limit.
TEST_F(AddRange, OkChecksInOrder) {
    struct Case {
        const char* name;
        const char* first;
        const char* last;
        const char* count;
        int rows;
        std::string expected;  // empty: accepted
    };
    // The limit compares the count with 1024 - rows: at 1020 rows 4 fit and 6 do not. With 0 rows
    // a count of 1000 passes it, and then 121 + 1000 - 1 = 1120 fails on the digits.
    const Case cases[] = {
        {"empty first", "", "", "", 20, text::GetTranslatedText("IDMessageAddMailboxRangeDlgCpp00")},
        {"leading zero", "020", "024", "5", 20, schema::GetTranslatedText("IDLastErrValidateParams_cpp5")},
        // A count past the unit's room names the limit, the mailboxes there
        // and what still fits; a count of more digits than a number holds too.
        {"too many", "200", "205", "6", 1020,
         "6 mailboxes cannot be added: the unit holds at most 1024 mailboxes and has 1020, so at most 4 more."},
        {"count of 10000", "121", "10120", "10000", 20,
         "10000 mailboxes cannot be added: the unit holds at most 1024 mailboxes and has 20, so at most 1004 more."},
        {"count of ten digits", "121", "", "1234567890", 20,
         "1234567890 mailboxes cannot be added: the unit holds at most 1024 mailboxes and has 20, so at most 1004 more."},
        // A computed last number past the highest number of the length.
        {"last past 999", "121", "1120", "1000", 0,
         "The last mailbox number would be 1120, past 999: mailbox numbers have 3 digits."},
        {"just fits", "200", "203", "4", 1020, ""},
        {"existing mailbox", "118", "125", "8", 20,
         text::FormatTranslatedText("IDMessageAddMailboxRangeDlgCpp03", {"118"})},
        {"mailbox group", "148", "152", "5", 20,
         text::FormatTranslatedText("IDMessageAddMailboxRangeDlgCpp04", {"150"})},
        {"free range", "300", "309", "10", 20, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAddMailboxRangeLogic l = Logic(c.rows);
        l.first = c.first;
        l.last = c.last;
        l.count = c.count;
        auto refusal = l.Check();
        if (c.expected.empty()) {
            EXPECT_FALSE(refusal.has_value()) << (refusal ? refusal->text : "");
        } else {
            // Stops the test before an empty refusal would be dereferenced in the next line.
            ASSERT_TRUE(refusal.has_value());
            EXPECT_EQ(refusal->text, c.expected);
        }
    }
}

// 333 lies inside 330 to 335 but is the number of no mailbox in the list, so the refusal can come
// only from the interview mailbox field set here.
TEST_F(AddRange, NumberUsedAsInterviewMailboxIsRefusedWithTheCombinedText) {
    // Make mailbox 0 name 333 as its interview mailbox.
    {
        CMailboxRef ref = list.GetAt(0);
        ASSERT_FALSE(ref.IsNull());
        ref.GetParams()->tree[0].GetParameterDescriptorByID("IDMailboxParam|IDMbxInterviewMbx")->SetValue("333");
    }
    // Makes sure the edit is visible to a search of the list; otherwise the refusal below would
    // have nothing to find.
    ASSERT_EQ(list.FindByInterviewMailbox("333"), 0);
    CAddMailboxRangeLogic l = Logic();
    l.first = "330";
    l.last = "335";
    l.count = "6";
    auto refusal = l.Check();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->text, text::GetTranslatedText("IDLastErrorValidateParamsCpp12") + " 333 " +
                                 text::GetTranslatedText("IDLastErrorValidateParamsCpp13"));
}

}  // namespace
