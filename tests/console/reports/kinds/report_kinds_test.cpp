// The mailbox information and custom service report kinds: the checks of
// the fetched data, the parameters they queue for their templates, and their
// registration in the kind list at start-up.
#include "tests/console/reports/kinds/report_data_fixture.h"

#include "console/reports/kinds/custom_report.h"
#include "console/reports/kinds/mbxinfo_report.h"
#include "console/reports/report_startup.h"
#include "console/document/error_object.h"
#include "console/text/text_lookup.h"

#include <gtest/gtest.h>

#include <optional>

using namespace reports;
using namespace reporttest;

namespace {

// The text of the report error a call throws; none when it throws nothing.
template <class Call>
std::optional<std::string> ErrorOf(Call call) {
    // Catches radurad::Exception alone; an exception of another type passes through and fails the
    // running test instead of being mistaken for a report error. An empty optional therefore means
    // that the call returned normally.
    try {
        call();
    } catch (const radurad::Exception& e) {
        return e.GetMessage();
    }
    return std::nullopt;
}

// Expected errors are looked up by key in the same section the reports' errors come from, so the
// checks don't depend on the wording.
std::string Error(const char* key) {
    return text::GetSectionText("REPORTS.Errors", key);
}

// Makes a reply of the given length, zero but for the count at its start. Count and length are set
// apart from each other so that a case can make them disagree; a buffer under two bytes has no
// room for the count and stays zero.
Bytes Counted(uint32_t count, size_t bytes) {
    Bytes b(bytes, 0);
    if (bytes >= 2) PutU16(b, 0, count);
    return b;
}

}  // namespace

TEST(console_reports_Kinds, MailboxInformationDataMustHoldTheRecordsItCounts) {
    RegisterMailboxInfoReport();
    struct Case {
        const char* what;
        Bytes data;
        const char* error;  // null: accepted
    };
    const size_t record = kMbxInfoRecordSize;
    // A length fits when it is 4 bytes plus the counted records, or the largest size whatever the
    // count: 3 records in a full-size reply pass. The row with count 1025 carries one record's
    // bytes and still expects IDErrorDevice, so the count is judged before the length.
    const Case cases[] = {
        {"no records", Counted(0, 4), nullptr},
        {"one record", Counted(1, 4 + record), nullptr},
        {"the most records", Counted(1024, kMaxMbxInfoDataSize), nullptr},
        {"more than 1024", Counted(1025, 4 + record), "IDErrorDevice"},
        {"one byte short", Counted(1, 3 + record), "IDErrorDeviceDatasize"},
        {"one byte more", Counted(1, 5 + record), "IDErrorDeviceDatasize"},
        {"no count", Bytes(1, 0), "IDErrorDeviceDatasize"},
        {"fewer records in a reply of the largest size", Counted(3, kMaxMbxInfoDataSize), nullptr},
    };
    // One report reads all the rows in turn, so a refused reply must not spoil the reading of the
    // next one.
    CMailboxInfoReport report(0, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto error = ErrorOf([&] { report.ReadData(c.data); });
        if (c.error)
            EXPECT_EQ(error, Error(c.error));
        else
            EXPECT_EQ(error, std::nullopt);
    }
}

TEST(console_reports_Kinds, MailboxInformationQueuesItsParametersForTheRightReports) {
    RegisterMailboxInfoReport();
    CMailboxInfoReport report(101, 120, 0);
    // A reply without records is enough here, since the parameters checked below come from the
    // mailbox range and the language texts.
    report.Prepare(Counted(0, 4));
    // Gives the first queued parameter of that name, or null when there is none.
    auto find = [&](const std::string& name) -> const QueuedParameter* {
        for (const QueuedParameter& p : report.Parameters())
            if (p.name == name) return &p;
        return nullptr;
    };
    for (const char* name : {"P_SMailbox", "P_EMailbox", "EuropeanDate", "StrMbxRange", "StrSystem"}) {
        // Stops the test on a missing name, because the next line dereferences the result. An
        // empty subReport means the parameter belongs to the main report.
        ASSERT_TRUE(find(name)) << name;
        EXPECT_EQ(find(name)->subReport, "") << name;
    }
    EXPECT_EQ(find("Device")->subReport, "NotificationSchedule");
    EXPECT_EQ(find("Beeper")->subReport, "NotificationSchedule");
    EXPECT_EQ(find("List")->subReport, "DistributionList");
    // std::get throws when the variant holds another type, so these lines check the type of the
    // value as well as the value itself.
    EXPECT_EQ(std::get<int32_t>(find("P_SMailbox")->value), 101);
    // The week day texts start with Sunday; the parameters are named Monday first.
    EXPECT_EQ(std::get<std::string>(find("StrMon")->value),
              text::GetSectionTextCapitalized("PARAMETERS.ENUM", "IDEnumWeekDays2"));
    EXPECT_EQ(std::get<std::string>(find("StrSun")->value),
              text::GetSectionTextCapitalized("PARAMETERS.ENUM", "IDEnumWeekDays1"));
    // IDYesNo holds both words in one text; item 0 is the one for yes.
    EXPECT_EQ(std::get<std::string>(find("Yes")->value),
              text::GetSectionWordItem("REPORTS.MailboxInformationReport.NotificationParameters", "IDYesNo", 0));
}

TEST(console_reports_Kinds, CustomServiceDataIsWholeEntriesAndGivesTheClearDate) {
    RegisterCustomServiceReport();
    struct Case {
        size_t size;
        bool accepted;
    };
    // The accepted sizes are 0, 100 and 101 times 240 bytes. 24480 is 102 times 240 and still
    // refused, so being a multiple is not enough: there is an upper limit too. 239 and 24001 are
    // each one byte off a multiple.
    const Case cases[] = {{0, true}, {24000, true}, {24240, true}, {24001, false}, {24480, false}, {239, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        CCustomServiceReport report{CReportOutputOptions{}};
        const auto error = ErrorOf([&] { report.ReadData(Bytes(c.size, 0)); });
        EXPECT_EQ(error, c.accepted ? std::nullopt : std::optional<std::string>(Error("IDErrorDeviceDatasize")));
    }
    Bytes data = ServiceData({ServiceEntry(0, 0, "Main")});
    // Year counted from 2000, then month, day, hour and minute: 9, 12, 24, 17, 45 must read as 24
    // December 2009, 17:45. The stamp lies at byte 188 of the first entry.
    const uint8_t stamp[] = {9, 12, 24, 17, 45};
    std::copy(std::begin(stamp), std::end(stamp), data.begin() + 188);
    CCustomServiceReport report{CReportOutputOptions{}};
    report.ReadData(data);
    const std::time_t t = report.ClearDate().Value();
    std::tm tm{};
    // The clear date is a local time, so it is taken apart with the local zone again and the check
    // holds in whatever zone the test runs. tm counts years from 1900 and months from 0, hence the
    // additions below.
    localtime_r(&t, &tm);
    EXPECT_EQ(tm.tm_year + 1900, 2009);
    EXPECT_EQ(tm.tm_mon + 1, 12);
    EXPECT_EQ(tm.tm_mday, 24);
    EXPECT_EQ(tm.tm_hour, 17);
    EXPECT_EQ(tm.tm_min, 45);
    EXPECT_TRUE(report.ClearDate().ShowsTime());
    report.Prepare(data);
    // Stays false when P_SDate is not queued, so a missing parameter fails the test just like a
    // wrong text.
    bool dated = false;
    for (const QueuedParameter& p : report.Parameters())
        if (p.name == "P_SDate") dated = std::get<std::string>(p.value) == report.ClearDate().GetText();
    EXPECT_TRUE(dated);
}

TEST(console_reports_Kinds, StartUpRegistersTheKindsOnceInKeyOrder) {
    // Called twice on purpose: the second call must add nothing, which the count of exactly 1 for
    // each key below proves.
    InitReportKinds();
    InitReportKinds();
    std::vector<std::string> keys, names;
    for (CReportKind* k = CReportKind::Head(); k; k = k->Next()) {
        keys.push_back(k->Key());
        names.push_back(k->DisplayText());
    }
    // Position of a key in the kind list, used both to index names and to refer to the kind. An
    // unknown key would give the list's length; the counts asserted below rule that out for the
    // keys used.
    const auto at = [&](const std::string& key) {
        return static_cast<int32_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
    };
    for (const char* key : {"1", "2", "21", "3", "4", "8", "92"})
        ASSERT_EQ(std::count(keys.begin(), keys.end(), key), 1) << key;
    // Keys are compared as strings, not as numbers, so "21" stands between "2" and "3".
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(names[static_cast<size_t>(at("1"))], text::GetSectionText("PARAMETERS", "IDRepMbxInfo1"));
    EXPECT_EQ(names[static_cast<size_t>(at("8"))], text::GetSectionText("PARAMETERS", "IDRepCustServ"));

    // The mailbox information kind makes its report from the criteria.
    CReportOutputOptions all;
    all.flags = CReportOutputOptions::kAllMailboxes;
    auto report = CReportKindRef(at("1")).CreateReport(all);
    ASSERT_TRUE(dynamic_cast<CMailboxInfoReport*>(report.get()));
    CReportRequest request;
    report->GetRequest(request);
    EXPECT_EQ(request.reportCode, kMbxInfoReportCode);
    EXPECT_EQ(request.allMailboxes, 1);
    CReportOutputOptions range;
    range.firstMailbox = 99;
    range.lastMailbox = 200;
    // This range is refused when the report is made, before a request is filled or data is read.
    EXPECT_THROW(CReportKindRef(at("1")).CreateReport(range), radurad::Exception);
    auto custom = CReportKindRef(at("8")).CreateReport(CReportOutputOptions{});
    ASSERT_TRUE(dynamic_cast<CCustomServiceReport*>(custom.get()));
    // Fills the request the mailbox report used before, where allMailboxes was 1; the 0 expected
    // below shows that the field is written and not left as it was.
    custom->GetRequest(request);
    EXPECT_EQ(request.reportCode, kCustomServiceReportCode);
    EXPECT_EQ(request.allMailboxes, 0);
}
