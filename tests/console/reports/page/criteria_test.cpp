// The criteria dialogs of the report kinds: the record each fills from what
// the user chose, the mailbox field rule, and the report texts they share.
#include "console/reports/page/criteria_dialogs.h"
#include "console/reports/page/criteria_services.h"
#include "console/text/text_lookup.h"
#include "tests/support/qt_language.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace reports;

namespace {

constexpr uint32_t kAll = CReportOutputOptions::kAllMailboxes;
// The dialogs with a table or graph choice set this bit for the graph.
constexpr uint32_t kGraph = CReportOutputOptions::kKindOption;
constexpr uint32_t kPort = CReportOutputOptions::kByPort;

std::string RangeError() {
    return text::GetSectionText("REPORTS.Errors", "IDErrorMbxRange");
}

class console_reports_Criteria : public ::testing::Test {
protected:
    // The expected texts and the dialogs' own texts both come from the language file, so it must
    // be loaded first. A fatal failure in SetUp keeps the test's body from running.
    void SetUp() override { ASSERT_TRUE(testsupport::StartLanguage()); }
};

}  // namespace

TEST_F(console_reports_Criteria, MailboxFieldReadsDigitsBetweenBlanksOnly) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;  // none: the mailbox range error
    };
    // Blanks around the digits are dropped, a blank between them is an error, and a tab does not
    // count as a blank. 2147483647 is the largest 32-bit value; one more is refused instead of
    // wrapping to a negative number. An empty text is an error, yet a text of blanks alone reads
    // as 0.
    const Case cases[] = {
        {" 123 ", 123},
        {"0042", 42},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"9999999999", std::nullopt},
        {"12a", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"   ", 0},
        {"1 2", std::nullopt},
        {"\t5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        if (c.value) {
            EXPECT_EQ(ReadMailboxNumber(c.text), *c.value);
        } else {
            try {
                ReadMailboxNumber(c.text);
                ADD_FAILURE() << "no error";
            } catch (const radurad::Exception& e) {
                // Compares the start of the message alone, so further text may follow the range
                // error.
                EXPECT_EQ(e.GetMessage().substr(0, RangeError().size()), RangeError());
            }
        }
    }
}

TEST_F(console_reports_Criteria, EachDialogFillsItsRecordFromTheChoices) {
    // make builds the dialog, choose plays the user's part once it is created, and the rest is the
    // record expected from it.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CReportCriteriaDlg>()> make;
        std::function<void(CReportCriteriaDlg&)> choose;
        uint32_t flags;
        int32_t first, last;
    };
    // Switches from all mailboxes to the range and then fills both fields. The two pointers are
    // copied into the returned function, which is fine for the string literals passed here.
    auto range = [](const char* first, const char* last) {
        return [first, last](CReportCriteriaDlg& d) {
            d.ChooseAllMailboxes(false);
            d.SetFirstText(first);
            d.SetLastText(last);
        };
    };
    // Index 0 is the table and 1 the graph.
    auto view = [](int index) { return [index](CReportCriteriaDlg& d) { d.SetViewSelection(index); }; };
    auto none = [](CReportCriteriaDlg&) {};
    // Leaves the choice at all mailboxes but puts texts into the fields that would not read as
    // numbers; no error may come, as the fields are not read in that case.
    auto typedButAll = [](CReportCriteriaDlg& d) {
        d.SetFirstText("abc");
        d.SetLastText("");
    };
    // The all-mailboxes bit is the starting choice of the dialogs with a mailbox range, so a case
    // that chooses nothing still expects it. Account by port sets that bit and the port bit
    // without being asked. A range from 300 to 200 is passed on as typed: the dialog neither swaps
    // nor refuses it.
    const Case cases[] = {
        {"mailbox info, all (fields not read)", [] { return std::make_unique<CMailboxInfoReportDlg>(); }, typedButAll,
         kAll, 0, 0},
        {"mailbox info, range", [] { return std::make_unique<CMailboxInfoReportDlg>(); }, range("100", " 199 "), 0, 100,
         199},
        {"mailbox info, reversed range as typed", [] { return std::make_unique<CMailboxInfoReportDlg>(); },
         range("300", "200"), 0, 300, 200},
        {"account by port, table", [] { return std::make_unique<CAccountReportDlg>(); }, view(0), kAll | kPort, 0, 0},
        {"account by port, graph", [] { return std::make_unique<CAccountReportDlg>(); }, view(1), kAll | kPort | kGraph,
         0, 0},
        {"account by mailbox, all, graph", [] { return std::make_unique<CAccountMbxReportDlg>(); }, view(1),
         kAll | kGraph, 0, 0},
        {"account by mailbox, range", [] { return std::make_unique<CAccountMbxReportDlg>(); }, range("201", "205"), 0,
         201, 205},
        {"port usage, graph", [] { return std::make_unique<CPortUsageReportDlg>(); }, view(1), kGraph, 0, 0},
        {"port usage, table", [] { return std::make_unique<CPortUsageReportDlg>(); }, none, 0, 0, 0},
        {"disk usage, graph", [] { return std::make_unique<CHddUsageReportDlg>(); }, view(1), kGraph, 0, 0},
        {"mailbox usage, range and graph", [] { return std::make_unique<CUsageMailboxReportDlg>(); },
         [&](CReportCriteriaDlg& d) {
             range("5", "7")(d);
             d.SetViewSelection(1);
         },
         kGraph, 5, 7},
        {"call handling, graph", [] { return std::make_unique<CCallHandlingReportDlg>(); }, view(1), kGraph, 0, 0},
        {"fax calls", [] { return std::make_unique<CFaxCallReportDlg>(); }, none, 0, 0, 0},
        {"custom services", [] { return std::make_unique<CCustomServiceReportDlg>(); }, none, 0, 0, 0},
        {"message status, all", [] { return std::make_unique<CMessageStatusReportDlg>(); }, none, kAll, 0, 0},
        {"subscriber setup, all", [] { return std::make_unique<CSubscriberSetupReportDlg>(); }, none, kAll, 0, 0},
        {"subscriber setup, range", [] { return std::make_unique<CSubscriberSetupReportDlg>(); }, range("101", "102"),
         0, 101, 102},
        {"security, blanks only read as 0", [] { return std::make_unique<CSecurityInfoReportDlg>(); },
         range("  ", "150"), 0, 0, 150},
        {"hourly statistics", [] { return std::make_unique<CHourlyStatisticsReportDlg>(); }, none, 0, 0, 0},
        {"e-mail", [] { return std::make_unique<CEmailReportDlg>(); }, none, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CReportCriteriaDlg> dialog = c.make();
        // Create gives the controls their starting choices, so the case's own choices come after
        // it.
        ASSERT_TRUE(dialog->Create());
        c.choose(*dialog);
        const CReportOutputOptions o = dialog->GetOutputOptions();
        EXPECT_EQ(o.flags, c.flags);
        EXPECT_EQ(o.firstMailbox, c.first);
        EXPECT_EQ(o.lastMailbox, c.last);
        // None of these dialogs uses the option field, so it has to come out as 0.
        EXPECT_EQ(o.option, 0);
    }
}

TEST_F(console_reports_Criteria, RangeFieldsThatDoNotReadRaiseTheRangeError) {
    // One bad field is enough, whichever it is: an empty first, a letter in the last, and a blank
    // inside the first.
    for (auto [first, last] : {std::pair{"", "120"}, std::pair{"120", "1a"}, std::pair{"1 0", "120"}}) {
        SCOPED_TRACE(std::string(first) + "/" + last);
        CUsageMailboxReportDlg dialog;
        dialog.Create();
        // The fields are read only once the range is chosen; left at all mailboxes, these texts
        // would raise no error.
        dialog.ChooseAllMailboxes(false);
        dialog.SetFirstText(first);
        dialog.SetLastText(last);
        try {
            dialog.GetOutputOptions();
            ADD_FAILURE() << "no error";
        } catch (const radurad::Exception& e) {
            // Searches the whole message, so the range error may have text before it as well as
            // after it.
            EXPECT_NE(e.GetMessage().find(RangeError()), std::string::npos);
        }
    }
}

TEST_F(console_reports_Criteria, InitialisationChoosesTableAllMailboxesAndTheOwnDescriptions) {
    CHddUsageReportDlg hdd;
    EXPECT_FALSE(hdd.IsCreated());
    hdd.Create();
    EXPECT_EQ(hdd.Description(), text::GetSectionText("DIALOGS.IDD_USAGE_HDD_REPORT", "IDC_STATIC_DESCRIPTION"));
    // Asserted, since the two entries are indexed next.
    ASSERT_EQ(hdd.ViewEntries().size(), 2u);
    EXPECT_EQ(hdd.ViewEntries()[0], text::GetSectionText("REPORTS", "IDViewAsTable"));
    EXPECT_EQ(hdd.ViewEntries()[1], text::GetSectionText("REPORTS", "IDViewAsGraph"));
    EXPECT_EQ(hdd.ViewSelection(), 0);
    EXPECT_FALSE(hdd.IsVisible()) << "created hidden";

    CSubscriberSetupReportDlg subscribers;
    subscribers.Create();
    // This dialog takes its description from IDC_DESCRIPTION, where the other two dialogs in this
    // test use IDC_STATIC_DESCRIPTION.
    EXPECT_EQ(subscribers.Description(),
              text::GetSectionText("DIALOGS.IDD_SUBSCRIBER_SETUP_REPORT", "IDC_DESCRIPTION"));
    EXPECT_TRUE(subscribers.AllMailboxesChosen());
    EXPECT_FALSE(subscribers.RangeChosen());
    EXPECT_TRUE(subscribers.HasControl(criteria_id::kDescriptionAlt));
    // A dialog without a table or graph choice has no view entries.
    EXPECT_TRUE(subscribers.ViewEntries().empty());

    CMailboxInfoReportDlg info;
    info.Create();
    EXPECT_EQ(info.Description(), text::GetSectionText("DIALOGS.IDD_MBX_INFO_REP", "IDC_STATIC_DESCRIPTION"));
    // The check above compares two lookups of the same key and would also pass if both came back
    // with the text for a missing entry; this one makes sure that a real text was found.
    EXPECT_EQ(info.Description().find("not found"), std::string::npos);
}

TEST_F(console_reports_Criteria, ClearingKeepsTheUndefinedFlagBits) {
    // Starts with values in all fields to show what is reset. Of the flags just the low three bits
    // are cleared, so 0xFF becomes 0xF8 and bits without a meaning here survive.
    CReportOutputOptions o{5, 6, 7, 0xFFu};
    ClearOutputOptions(o);
    EXPECT_EQ(o.firstMailbox, 0);
    EXPECT_EQ(o.lastMailbox, 0);
    EXPECT_EQ(o.option, 0);
    EXPECT_EQ(o.flags, 0xF8u);
}

TEST_F(console_reports_Criteria, MonthTablesComeFromTheLanguageFileAndListNamesAreCut) {
    // Fills the stored month names, so it has to run before they are read.
    InitReportTexts();
    EXPECT_EQ(StoredMonthName(1), text::GetSectionText("MESSAGEBOX", "IDMessageCTraceUtilityCpp23"));
    // The list counts months from 1: 1 is January and 12 December.
    EXPECT_EQ(StoredMonthNameFromList(1), "January");
    EXPECT_EQ(StoredMonthNameFromList(12), "December");
    // A position of 0 means the message begins with this text; more may follow it.
    EXPECT_EQ(ReportOutOfMemoryError().GetMessage().find(text::GetSectionText("REPORTS.Errors", "IDErrorNoMem")), 0u);
    // A month outside the table gives an empty text, not an error. The two lookups differ in their
    // limits: 12 is still December in the list, while GetMonthName has nothing for it.
    EXPECT_TRUE(StoredMonthNameFromList(13).empty());
    EXPECT_TRUE(GetMonthName(12).empty());
}
