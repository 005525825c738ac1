// The e-mail, port usage, disk usage and call account report kinds: the
// checks of the fetched data, the template parameters, the rows their data
// sources serve, and their templates opened in the report engine with those
// sources bound.
#include "console/reports/kinds/account_reports.h"
#include "console/reports/kinds/email_report.h"
#include "console/reports/kinds/port_common.h"
#include "console/reports/kinds/port_reports.h"
#include "console/text/text_lookup.h"
#include "outside/reportengine/report_engine.h"
#include "tests/support/qt_language.h"
#include "tools/unitsim/handlers_reports.h"
#include "tools/unitsim/handlers_reports_port.h"

#include <gtest/gtest.h>

#include "tests/console/reports/xls_preview.h"

#include <QDateTime>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace reports;

namespace {

// Gives the localized error text the checks compare against, so the expected string follows the
// language data. It is to be called after SetUp has started the language, which is why the case
// tables that use it are built inside the test bodies.
std::string E(const char* key) {
    return text::GetSectionText("REPORTS.Errors", key);
}

// The error text data makes a report's ReadData throw; empty when none.
std::string ReadError(CReport& report, const std::vector<uint8_t>& data) {
    // Just radurad::Exception is turned into text. Any other exception type leaves this function
    // and fails the test, so a wrong kind of throw can't pass for "no error".
    try {
        report.ReadData(data);
    } catch (const radurad::Exception& e) {
        return e.text();
    }
    return {};
}

// Returns a pointer into the report's own parameter list, or null when no parameter has that name.
// The match is by name alone, the sub-report is not looked at, and the first hit wins. The null
// result is what lets the tests check that a parameter is absent.
const ParameterValue* Queued(const CReport& report, const std::string& name) {
    for (const QueuedParameter& p : report.Parameters())
        if (p.name == name) return &p.value;
    return nullptr;
}

// Every row of a data source: field name -> value text ("" for none, "!"
// for a field that gave no value).
std::vector<std::map<std::string, std::string>> KindRows(reng::IDataSource& source) {
    // Rewinds the source itself, so a caller may pass it in any position, and leaves it past the
    // last row. Rows are keyed by the field name the source reports, so the tests don't depend on
    // field order; two fields of the same name would collapse into the later one.
    std::vector<std::map<std::string, std::string>> rows;
    source.MoveToFirstRow();
    for (; !source.IsPastLastRow(); source.MoveToNextRow()) {
        std::map<std::string, std::string> row;
        for (int f = 0; f < source.GetFieldCount(); ++f) {
            std::string name;
            source.GetFieldName(f, name);
            reng::Value value;
            // Keeps two cases apart: a field that has a value whose text is empty gives "", while
            // one for which the source returns false gives "!".
            row[name] = source.GetFieldValue(f, value) ? value.ToText() : "!";
        }
        rows.push_back(row);
    }
    return rows;
}

// Shared setup for the tests here: it installs the process-wide language and report admin values
// that the date, clock and call type texts depend on, and takes the sources out again afterwards.
class console_reports_PortKinds : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp makes the test framework skip the test body, so no test goes on
        // to compare texts without a language.
        ASSERT_TRUE(testsupport::StartLanguage());
        // Month before day, a 24-hour clock; ten digits make a long-distance call.
        ReportAdminValues admin;
        admin.countryCode = 2;
        admin.clockFormat = 1;
        admin.longDistanceLength = 10;
        // The lambda holds its own copy of the values because the local variable is gone when the
        // reports ask for them later.
        SetReportAdminSource([admin] { return admin; });
    }
    void TearDown() override {
        // Empty sources undo what SetUp or a test installed. The mailbox list source has to go as
        // well, since one test installs a lambda that refers to its own local vector, which ends
        // with the test body.
        SetReportAdminSource({});
        SetReportMailboxListSource({});
    }
};

// ---------------------------------------------------------------- e-mail

TEST_F(console_reports_PortKinds, EmailDataChecks) {
    // Builds e-mail data whose counted records and real length can disagree. The count is a
    // little-endian 16-bit number at bytes 6 and 7, so 1000 is stored as E8 03, and the full
    // length is a 12-byte header plus 140 bytes a record. With count 3 and extra -1 that is 12 +
    // 420 - 1 = 431 bytes. The padding records are all zero bytes.
    auto withCount = [](uint16_t count, int extra) {
        std::vector<uint8_t> b = unitsim::emailData({8, 3, 1, 0, 0}, {});
        b[6] = static_cast<uint8_t>(count);
        b[7] = static_cast<uint8_t>(count >> 8);
        b.resize(static_cast<size_t>(static_cast<int>(12 + 140 * size_t{count}) + extra), 0);
        return b;
    };
    // The limit and the length give different errors: 1001 records have exactly the right length
    // and still fail with the device error, while a wrong length gives the data size error. The
    // e-mail kind wants the exact length, one byte more is refused too.
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        std::string error;
    } cases[] = {
        {"no records", withCount(0, 0), ""},
        {"1000 records", withCount(1000, 0), ""},
        {"1001 records", withCount(1001, 0), E("IDErrorDevice")},
        {"5-byte header", std::vector<uint8_t>(5, 8), E("IDErrorDeviceDatasize")},
        {"a record short", withCount(3, -1), E("IDErrorDeviceDatasize")},
        {"a byte too many", withCount(3, 1), E("IDErrorDeviceDatasize")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new report, so nothing read by an earlier case can influence the next
        // one.
        CEmailReport report({});
        EXPECT_EQ(c.error, ReadError(report, c.data));
    }
}

TEST_F(console_reports_PortKinds, EmailRowsAndParameters) {
    std::vector<unitsim::EmailSent> sent = unitsim::sampleEmails({101, 102, 103});
    // The second and third records are damaged in different ways: an empty address must come out
    // as an empty value, an invalid month as no value at all.
    sent[1].address.clear();
    sent[2].sent.month = 0;  // no valid send time
    // The five header numbers are year since 2000, month, day, hour and minute, so {7, 2, 15, 10,
    // 30} becomes "February-15-2007 10:30" below.
    const auto data = unitsim::emailData({7, 2, 15, 10, 30}, sent);
    CEmailReport report({});
    report.Prepare(data);
    const ParameterValue* start = Queued(report, "From_Date");
    ASSERT_TRUE(start);
    EXPECT_EQ(ParameterValue(std::string("February-15-2007 10:30")), *start);
    // These are checked for presence alone; their values depend on the language and the admin
    // settings.
    for (const char* name : {"EuropeanDate", "FullTimeBase", "StrFrom", "StrMove", "StrCopy", "StrReport"})
        EXPECT_TRUE(Queued(report, name)) << name;

    auto source = report.MakeDataSource();
    const auto rows = KindRows(*source);
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ("0", rows[0].at("EmailInfo_ID"));
    EXPECT_EQ("101", rows[0].at("Mailbox_No"));
    EXPECT_EQ("0", rows[0].at("MsgStatus"));
    EXPECT_EQ("March-03-08", rows[0].at("SendDateOnly"));
    // The first 19 characters are the date and time down to the seconds; whatever the value text
    // carries after them is not compared.
    EXPECT_EQ("2008-03-03T08:00:00", rows[0].at("SendDate").substr(0, 19));
    EXPECT_EQ("mbx101@example.com", rows[0].at("EmailAddress"));
    EXPECT_EQ("", rows[1].at("EmailAddress"));
    // A send time that can't be built leaves both date fields without a value, but the row itself
    // stays and still serves its mailbox number.
    EXPECT_EQ("!", rows[2].at("SendDate"));
    EXPECT_EQ("!", rows[2].at("SendDateOnly"));
    EXPECT_EQ("103", rows[2].at("Mailbox_No"));
}

// ---------------------------------------------------------------- port and disk usage

TEST_F(console_reports_PortKinds, FullLineTimeTexts) {
    // The hours are not wrapped into days and grow past two digits when needed: 90061 s is 25 h, 1
    // min and 1 s, giving "25:01:01", and 360000 s gives "100:00:00". Minutes and seconds keep
    // their leading zero.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "00:00:00"}, {3725, "01:02:05"}, {90061, "25:01:01"}, {359999, "99:59:59"}, {360000, "100:00:00"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(text, FullLineTimeText(seconds)) << seconds;
}

TEST_F(console_reports_PortKinds, FixedSizeDataChecks) {
    // Both kinds take data of one exact size, 396 bytes for port usage and 40 for disk usage. Any
    // of the other sizes tried here, empty included, gives the device error and not the data size
    // error the e-mail kind uses.
    const auto port = unitsim::portUsageData(unitsim::samplePortUsage());
    const auto disk = unitsim::diskUsageData(unitsim::sampleDiskUsage());
    auto resized = [](std::vector<uint8_t> b, size_t size) {
        b.resize(size, 0);
        return b;
    };
    struct Case {
        const char* name;
        // A factory instead of a report, so one loop can serve both kinds and still build a fresh
        // report for each case.
        std::function<std::unique_ptr<CReport>()> make;
        std::vector<uint8_t> data;
        std::string error;
    } cases[] = {
        {"port usage", [] { return CreatePortUsageReport({}); }, port, ""},
        {"port usage + 1", [] { return CreatePortUsageReport({}); }, resized(port, 397), E("IDErrorDevice")},
        {"port usage - 1", [] { return CreatePortUsageReport({}); }, resized(port, 395), E("IDErrorDevice")},
        {"disk usage", [] { return CreateHddUsageReport({}); }, disk, ""},
        {"disk usage + 1", [] { return CreateHddUsageReport({}); }, resized(disk, 41), E("IDErrorDevice")},
        {"disk usage empty", [] { return CreateHddUsageReport({}); }, {}, E("IDErrorDevice")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = c.make();
        EXPECT_EQ(c.error, ReadError(*report, c.data));
    }
}

// The graph parameter must depend on the one kind option bit. Other flags being set must not
// switch it on, and with every bit set it must still be on.
TEST_F(console_reports_PortKinds, GraphFollowsTheKindOptionOnly) {
    const auto port = unitsim::portUsageData(unitsim::samplePortUsage());
    const auto disk = unitsim::diskUsageData(unitsim::sampleDiskUsage());
    const std::pair<uint32_t, bool> cases[] = {
        {0, false},
        {CReportOutputOptions::kKindOption, true},
        {CReportOutputOptions::kAllMailboxes | CReportOutputOptions::kByPort, false},
        {0xFFFFFFFFu, true},
    };
    for (const auto& [flags, graph] : cases) {
        SCOPED_TRACE(flags);
        CReportOutputOptions criteria;
        criteria.flags = flags;
        // The option field is filled with a conspicuous value in every case, including those that
        // expect no graph, to show that it has no part in the decision.
        criteria.option = 0xFF;
        CPortUsageReport portReport(criteria);
        portReport.Prepare(port);
        CHddUsageReport diskReport(criteria);
        diskReport.Prepare(disk);
        // The casts give both list elements the same type; the compiler can't deduce one from
        // pointers to two different classes.
        for (CReport* r : {static_cast<CReport*>(&portReport), static_cast<CReport*>(&diskReport)}) {
            const ParameterValue* value = Queued(*r, "Graph");
            ASSERT_TRUE(value);
            EXPECT_EQ(ParameterValue(graph), *value);
        }
    }
}

TEST_F(console_reports_PortKinds, PortUsageRowsAndParameters) {
    const unitsim::PortUsage usage = unitsim::samplePortUsage();
    CPortUsageReport report({});
    report.Prepare(unitsim::portUsageData(usage));
    EXPECT_EQ(ParameterValue(std::string("01:02:05")), *Queued(report, "P_FullLineTime"));
    // The same clear time is queued in two forms: a display text, which follows the admin values
    // set in SetUp and so has the month first and a 24-hour clock, and an ISO text in ClearDate.
    EXPECT_EQ(ParameterValue(std::string("February-15-2008 10:30")), *Queued(report, "P_SDate"));
    EXPECT_EQ(ParameterValue(std::string("2008-02-15T10:30:00")), *Queued(report, "ClearDate"));
    for (const char* name : {"P_EDate", "EndDate", "StrFrom"}) EXPECT_TRUE(Queued(report, name)) << name;

    auto source = report.MakeDataSource();
    const auto rows = KindRows(*source);
    // One row per port, 24 in all. The ID counts from 0 and the port number from 1, so the first
    // row is ID 0 with port 1 and the last ID 23 with port 24. The counters must come from the
    // matching entry of the usage data, unchanged.
    ASSERT_EQ(24u, rows.size());
    for (size_t p = 0; p < 24; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(std::to_string(p), rows[p].at("PortUsageInfoID"));
        EXPECT_EQ(std::to_string(p + 1), rows[p].at("PortNo"));
        EXPECT_EQ(std::to_string(usage.ports[p].deliveries), rows[p].at("ExtMsgDelCount"));
        EXPECT_EQ(std::to_string(usage.ports[p].notifications), rows[p].at("MsgDevNotifCount"));
        EXPECT_EQ(std::to_string(usage.ports[p].recordings), rows[p].at("RecCount"));
        EXPECT_EQ(std::to_string(usage.ports[p].connectTime), rows[p].at("ConnectTime"));
    }
}

TEST_F(console_reports_PortKinds, DiskUsageRowsWithoutASecondDrive) {
    unitsim::DiskUsage usage = unitsim::sampleDiskUsage();
    // The largest 32-bit value also shows that the counter is served unsigned: it must read
    // 4294967295 and not -1.
    usage.totalNew = 0xFFFFFFFFu;  // a counter, not a drive value: shown as it is
    CHddUsageReport report({});
    report.Prepare(unitsim::diskUsageData(usage));
    EXPECT_EQ(ParameterValue(true), *Queued(report, "ORV200"));
    auto source = report.MakeDataSource();
    const auto rows = KindRows(*source);
    // The data source serves a row for each of two drives even though the sample has no second
    // one. That second row keeps its index and shows 0 for both times.
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ("1", rows[0].at("DriveIndex"));
    EXPECT_EQ("1460", rows[0].at("Availability"));
    EXPECT_EQ("340", rows[0].at("Used"));
    EXPECT_EQ("2", rows[1].at("DriveIndex"));
    EXPECT_EQ("0", rows[1].at("Availability"));
    EXPECT_EQ("0", rows[1].at("Used"));
    // The message totals belong to the whole system and not to a drive, so both rows carry the
    // same four numbers.
    for (const auto& row : rows) {
        EXPECT_EQ("4294967295", row.at("TotalNewMsg"));
        EXPECT_EQ("37", row.at("TotalCopyMsg"));
        EXPECT_EQ("298", row.at("TotalDelMsg"));
        EXPECT_EQ("21", row.at("TotalAutoDelMsg"));
    }
}

// ---------------------------------------------------------------- call account

unitsim::ReportCall KindCall(uint32_t mailbox, const std::string& dialled, uint8_t port, uint8_t exit) {
    // Fills in a call with the same moment, kind and connect time each time, so the rows under
    // test differ just by the four arguments. The year is counted from 2000 and the port from 0:
    // year 8 is shown as 2008, port 0 as "1" and port 23 as "24".
    unitsim::ReportCall c;
    c.mailbox = mailbox;
    c.year = 8;
    c.month = 3;
    c.day = 14;
    c.hour = 17;
    c.minute = 45;
    c.kind = 3;
    c.dialled = dialled;
    c.port = port;
    c.exitStatus = exit;
    c.connectTime = 125;
    return c;
}

// The default range 100 to 999 covers the mailboxes the sample calls use; a test about the range
// passes its own limits.
CReportOutputOptions Criteria(uint32_t flags, int32_t first = 100, int32_t last = 999) {
    CReportOutputOptions c;
    c.flags = flags;
    c.firstMailbox = first;
    c.lastMailbox = last;
    return c;
}

TEST_F(console_reports_PortKinds, CallAccountDataChecks) {
    // Here the count in the header and the number of records really present are set apart from
    // each other. A record has 32 bytes after the 12-byte header, so count 3 with 2 records gives
    // 76 bytes where 108 are needed.
    auto withCount = [](uint16_t count, size_t records) {
        std::vector<uint8_t> b = unitsim::callAccountData({});
        b[6] = static_cast<uint8_t>(count);
        b[7] = static_cast<uint8_t>(count >> 8);
        b.resize(12 + 32 * records, 0);
        return b;
    };
    // The upper limit is 2000 calls, and 2001 fail although their length fits. Unlike the e-mail
    // kind, this one accepts more bytes than the count asks for; too few, or a header of 11 bytes,
    // give the data size error.
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        std::string error;
    } cases[] = {
        {"no calls", withCount(0, 0), ""},
        {"2000 calls", withCount(2000, 2000), ""},
        {"2001 calls", withCount(2001, 2001), E("IDErrorDevice")},
        {"short header", std::vector<uint8_t>(11, 0), E("IDErrorDeviceDatasize")},
        {"fewer calls than counted", withCount(3, 2), E("IDErrorDeviceDatasize")},
        {"more bytes than counted", withCount(1, 2), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CReportOutputOptions criteria = Criteria(CReportOutputOptions::kByPort);
        CCallAccountPortReport report(criteria);
        EXPECT_EQ(c.error, ReadError(report, c.data));
    }
}

TEST_F(console_reports_PortKinds, CallAccountTemplateAndParameters) {
    // The flags decide the graph, while the choice between the port and the mailbox kind decides
    // the template and the labels. The cases mix the two so that one can't be mistaken for the
    // other.
    struct Case {
        uint32_t flags;
        bool byMailbox;
        const char* templateFile;
        bool graph;
    } cases[] = {
        {CReportOutputOptions::kByPort | CReportOutputOptions::kAllMailboxes, false, kCallAccountPortTemplate, false},
        {CReportOutputOptions::kByPort | CReportOutputOptions::kKindOption, false, kCallAccountPortTemplate, true},
        {CReportOutputOptions::kKindOption, true, kCallAccountMbxTemplate, true},
        {0, true, kCallAccountMbxTemplate, false},
    };
    auto data = unitsim::callAccountData({KindCall(101, "5550123", 0, 0)});
    const uint8_t start[] = {7, 2, 15, 10, 30};
    // Overwrites the first five bytes of the header, the start time, so the expected text doesn't
    // depend on the default that the data builder puts there.
    std::copy(std::begin(start), std::end(start), data.begin());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const CReportOutputOptions criteria = Criteria(c.flags);
        auto report = c.byMailbox ? CreateCallAccountMbxReport(criteria) : CreateCallAccountPortReport(criteria);
        // The template name is checked before Prepare, since it must be known without any data
        // having been read.
        EXPECT_EQ(c.templateFile, report->TemplateFile());
        report->Prepare(data);
        EXPECT_EQ(ParameterValue(c.graph), *Queued(*report, "Graph"));
        EXPECT_EQ(ParameterValue(std::string("February-15-2007 10:30")), *Queued(*report, "P_SDate"));
        for (const char* name : {"P_SMailbox", "P_EMailbox", "EuropeanDate", "FullTimeBase", "StrFrom", "StrLocal", "StrLong"})
            EXPECT_TRUE(Queued(*report, name)) << name;
        // EXPECT_NE against the flag means "present exactly when not by mailbox": the port labels
        // must be queued for the port kind and be absent for the other. The next loop is the
        // reverse for the mailbox labels.
        for (const char* name : {"StrPORT", "StrPortCallouts"}) EXPECT_NE(c.byMailbox, !!Queued(*report, name)) << name;
        for (const char* name : {"StrMbxRange", "StrMAILBOX", "StrTotalCalls"})
            EXPECT_EQ(c.byMailbox, !!Queued(*report, name)) << name;
    }
}

TEST_F(console_reports_PortKinds, CallAccountRowsByPort) {
    const std::vector<unitsim::ReportCall> calls = {
        KindCall(101, "5550123", 0, 0), KindCall(102, "0049301234567", 23, 1), KindCall(103, "12345", 4, 2)};
    const CReportOutputOptions criteria = Criteria(CReportOutputOptions::kByPort | CReportOutputOptions::kAllMailboxes);
    CCallAccountPortReport report(criteria);
    report.Prepare(unitsim::callAccountData(calls));
    auto source = report.MakeDataSource();
    const auto rows = KindRows(*source);
    // The three calls come first, in the order of the data, followed by one extra row for each of
    // the 24 ports.
    ASSERT_EQ(3u + 24, rows.size());
    const auto& first = rows[0];
    EXPECT_EQ("0", first.at("CallAccount_ID"));
    EXPECT_EQ("101", first.at("Mailbox_No"));
    EXPECT_EQ("2008-03-14T17:45:00", first.at("Time").substr(0, 19));
    EXPECT_EQ("March-14-08", first.at("Date"));
    EXPECT_EQ("1", first.at("Port"));
    EXPECT_EQ(text::GetSectionText("REPORTS.CallAccountReport", "IDExitStatusOut"), first.at("ExitStatus"));
    // The call type follows from the length of the dialled number, with the ten digits set in
    // SetUp as the long-distance limit: "5550123" has 7 digits and gives 0, "0049301234567" has 13
    // and gives 1.
    EXPECT_EQ("0", first.at("CallType"));
    EXPECT_EQ("125", first.at("ConnectTime"));
    EXPECT_EQ("5550123", first.at("OutDialNo"));
    EXPECT_EQ("3", first.at("Kind"));
    EXPECT_EQ("24", rows[1].at("Port"));
    EXPECT_EQ("1", rows[1].at("CallType"));
    EXPECT_EQ(text::GetSectionText("REPORTS.CallAccountReport", "IDExitStatusTransf"), rows[1].at("ExitStatus"));
    // The third call, with exit status 2 and five digits, has neither of the two exit texts: its
    // status is empty and its call type is -1, not 0 or 1.
    EXPECT_EQ("", rows[2].at("ExitStatus"));
    EXPECT_EQ("-1", rows[2].at("CallType"));
    // The extra rows: every port once, nothing else.
    for (int k = 0; k < 24; ++k) {
        SCOPED_TRACE(k);
        // The other fields must be empty values, not missing ones: a field without a value would
        // show up as "!" and fail here.
        for (const auto& [name, value] : rows[3 + static_cast<size_t>(k)])
            EXPECT_EQ(name == "Port" ? std::to_string(k + 1) : "", value) << name;
    }
}

TEST_F(console_reports_PortKinds, CallAccountRowsByMailbox) {
    std::vector<std::pair<uint32_t, uint32_t>> asked;
    // Answers with the same two mailboxes whatever the range, and records the range asked for. The
    // rows therefore depend on the list returned, and the range can be checked separately.
    SetReportMailboxListSource([&](uint32_t first, uint32_t last) {
        asked.emplace_back(first, last);
        return std::vector<uint32_t>{101, 102};
    });
    struct Case {
        uint32_t flags;
        std::pair<uint32_t, uint32_t> range;
    } cases[] = {{0, {101, 110}}, {CReportOutputOptions::kAllMailboxes, {10, 99999}}};
    // Without the all-mailboxes flag the criteria's own limits, 101 to 110, are asked for. With it
    // they are ignored and the range becomes 10 to 99999.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Drops the ranges recorded by the previous case, which would otherwise fail the
        // comparison with this case's range.
        asked.clear();
        const CReportOutputOptions criteria = Criteria(c.flags, 101, 110);
        CCallAccountMbxReport report(criteria);
        // No calls at all, so every row seen below is one that the source adds itself.
        report.Prepare(unitsim::callAccountData({}));
        // The list is read for each data source made (the report base's own
        // binding while it prepares, then this one), always for the range.
        auto source = report.MakeDataSource();
        ASSERT_FALSE(asked.empty());
        for (const auto& range : asked) EXPECT_EQ(c.range, range);
        const auto rows = KindRows(*source);
        // Two mailboxes times 24 ports. The rows run through all ports of one mailbox before the
        // next: row 23 is mailbox 101 with port 24, row 24 is mailbox 102 with port 1. Unlike the
        // extra rows of the port kind, these have an ID, and zeros for call type and connect time.
        ASSERT_EQ(48u, rows.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(std::to_string(r), rows[r].at("CallAccount_ID"));
            EXPECT_EQ(r < 24 ? "101" : "102", rows[r].at("Mailbox_No"));
            EXPECT_EQ(std::to_string(r % 24 + 1), rows[r].at("Port"));
            EXPECT_EQ("0", rows[r].at("CallType"));
            EXPECT_EQ("0", rows[r].at("ConnectTime"));
            EXPECT_EQ("", rows[r].at("Date"));
            EXPECT_EQ("", rows[r].at("OutDialNo"));
        }
    }
}

TEST_F(console_reports_PortKinds, RegisteredKindsInKeyOrder) {
    // Walks the global list of kinds from its head, so the result shows the list's real order and
    // any duplicate in it.
    auto keys = [] {
        std::vector<std::string> out;
        for (CReportKind* k = CReportKind::Head(); k; k = k->Next()) out.push_back(k->Key());
        return out;
    };
    // Other kinds may already be registered in the same process, so the test works from the state
    // it finds and compares with that state again at the end.
    const std::vector<std::string> before = keys();
    // Registering again replaces the earlier entries.
    for (int round = 0; round < 2; ++round) {
        RegisterPortReports();
        RegisterCallAccountReports();
    }
    const std::vector<std::string> mine = {"2", "21", "3", "4", "92"};
    // Each key is expected once although it was registered twice. The order is that of text and
    // not of numbers, which puts "21" before "3". The kinds under test must not be in the list
    // beforehand, or their keys would be expected twice.
    std::vector<std::string> expected = before;
    expected.insert(expected.end(), mine.begin(), mine.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, keys());

    struct Case {
        const char* key;
        uint32_t code;
        const char* templateFile;
    } cases[] = {{"2", kCallAccountReportCode, kCallAccountPortTemplate},
                 {"21", kCallAccountReportCode, kCallAccountMbxTemplate},
                 {"3", kPortUsageReportCode, kPortUsageTemplate},
                 {"4", kDiskUsageReportCode, kDiskUsageTemplate},
                 {"92", kEmailReportCode, kEmailTemplate}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        int32_t position = 0;
        // CReportKindRef takes a position in the list, not a key, so the key is first turned into
        // its index. The index can't be a constant because it moves with whatever else is
        // registered.
        for (CReportKind* k = CReportKind::Head(); k && std::string(k->Key()) != c.key; k = k->Next()) ++position;
        // The port kind's criteria dialog asks for grouping by port.
        CReportOutputOptions criteria;
        criteria.firstMailbox = 100;
        criteria.lastMailbox = 999;
        if (std::string(c.key) == "2") criteria.flags = CReportOutputOptions::kByPort;
        auto report = CReportKindRef(position).CreateReport(criteria);
        ASSERT_TRUE(report);
        EXPECT_EQ(c.code, report->ReportCode());
        EXPECT_EQ(c.templateFile, report->TemplateFile());
        // The names are C strings, so their contents are compared and not their addresses.
        EXPECT_STREQ(CReportKindRef(position).GetName(), report->DisplayText());
    }
    // The list is shared by the whole process; leaving these kinds in it would change what later
    // tests find.
    UnregisterPortReports();
    UnregisterCallAccountReports();
    EXPECT_EQ(before, keys());
}

// ---------------------------------------------------------------- templates

std::string TemplatePath(const char* file) {
    // The kinds give a bare file name; the directory of the templates is put in front of it here.
    return std::string(VP_REPORT_TEMPLATES) + "/" + file;
}

// Opens the kind's template, sets its queued parameters and binds its data
// source, as the report base and the kind do; the formatted report's detail
// records.
struct Opened {
    // Shared ownership keeps the report alive after OpenWithData returns, so the tests can still
    // look at its views and texts.
    std::shared_ptr<reng::Report> report;
    int pages = 0;
};
// The order matters: parameters and data source must be in place before FormatPages, because the
// page count and the records read afterwards come from that formatting. The binding is passed in
// as a function so that each test can call BindToEngine on its concrete kind.
Opened OpenWithData(reng::Application& app, const CReport& kind, const std::function<void(reng::Report&)>& bind) {
    Opened o;
    o.report = app.OpenReport(TemplatePath(kind.TemplateFile().c_str()));
    for (const QueuedParameter& p : kind.Parameters()) {
        reng::ParameterField* field = o.report->GetParameterFields().Find(p.name, p.subReport);
        // A parameter that the template lacks is reported by name and skipped, so a single run
        // lists all the mismatches between a kind and its template.
        EXPECT_TRUE(field) << kind.TemplateFile() << " has no parameter " << p.name;
        if (!field) continue;
        // A parameter can hold one of several types; visit hands over the one actually held, so
        // the engine receives a value of that type and not a text of it.
        std::visit([&](const auto& v) { field->SetCurrentValue(reng::Value(v)); }, p.value);
    }
    bind(*o.report);
    o.pages = o.report->FormatPages();
    return o;
}

// Ties each kind's label table to its template: the text key must exist, and the label's template
// text must stand in exactly the area and section the table names. A label moved to another
// section fails, even if its text is still somewhere in the report.
TEST_F(console_reports_PortKinds, EveryLabelIsInItsTemplateSection) {
    struct Case {
        const char* templateFile;
        std::span<const KindLabel> labels;
    } cases[] = {
        {kEmailTemplate, EmailLabels()},
        {kPortUsageTemplate, PortUsageLabels()},
        {kDiskUsageTemplate, HddUsageLabels()},
        {kCallAccountPortTemplate, CallAccountPortLabels()},
        {kCallAccountMbxTemplate, CallAccountMbxLabels()},
    };
    reng::Application app;
    for (const Case& c : cases) {
        auto report = app.OpenReport(TemplatePath(c.templateFile));
        for (const KindLabel& label : c.labels) {
            SCOPED_TRACE(std::string(c.templateFile) + ": " + label.text);
            // A lookup that finds nothing returns a marker text instead of failing, so a missing
            // key has to be detected by comparing with that marker.
            EXPECT_NE(text::NotFoundMarker(label.key), text::GetSectionText(label.keySection, label.key));
            reng::Section& section = report->GetArea(label.area).GetSection(label.section);
            bool found = false;
            // The engine counts section objects from 1. The text is asked for only once the object
            // is known to be a text object, and the match must be exact.
            for (int o = 1; o <= section.ObjectCount(); ++o)
                found |= section.Object(o).IsTextObject() && section.Object(o).GetText() == label.text;
            EXPECT_TRUE(found);
        }
    }
}

TEST_F(console_reports_PortKinds, TemplatesShowTheBoundRows) {
    reng::Application app;
    const std::vector<unitsim::ReportCall> calls = {
        KindCall(101, "5550123", 0, 0), KindCall(102, "0049301234567", 23, 1), KindCall(101, "12345", 0, 2)};
    const auto callData = unitsim::callAccountData(calls);
    // Has to be installed before the mailbox report is prepared, because the list is already read
    // at that point. Mailbox 103 has no call in the data and is there to show that it still gets a
    // group.
    SetReportMailboxListSource([](uint32_t, uint32_t) { return std::vector<uint32_t>{101, 102, 103}; });

    CEmailReport email({});
    email.Prepare(unitsim::emailData({8, 3, 1, 0, 0}, unitsim::sampleEmails({101, 102, 103, 104})));
    auto emailOpened = OpenWithData(app, email, [&](reng::Report& r) { email.BindToEngine(r); });
    EXPECT_EQ(1, emailOpened.pages);
    EXPECT_EQ(4u, emailOpened.report->MainView().Records().values.size());
    EXPECT_TRUE(emailOpened.report->FindText("mbx104@example.com"));

    // The kind option is set here so that the template is also formatted with its graph switched
    // on.
    CPortUsageReport port(Criteria(CReportOutputOptions::kKindOption));
    port.Prepare(unitsim::portUsageData(unitsim::samplePortUsage()));
    auto portOpened = OpenWithData(app, port, [&](reng::Report& r) { port.BindToEngine(r); });
    EXPECT_GE(portOpened.pages, 1);
    EXPECT_EQ(24u, portOpened.report->MainView().Records().values.size());
    EXPECT_TRUE(portOpened.report->FindText("01:02:05"));

    CHddUsageReport disk(Criteria(CReportOutputOptions::kKindOption));
    disk.Prepare(unitsim::diskUsageData(unitsim::sampleDiskUsage()));
    auto diskOpened = OpenWithData(app, disk, [&](reng::Report& r) { disk.BindToEngine(r); });
    EXPECT_EQ(2u, diskOpened.report->MainView().Records().values.size());
    EXPECT_TRUE(diskOpened.report->FindText("1460"));

    const CReportOutputOptions byPort = Criteria(CReportOutputOptions::kByPort | CReportOutputOptions::kKindOption);
    CCallAccountPortReport accountPort(byPort);
    accountPort.Prepare(callData);
    auto accountPortOpened = OpenWithData(app, accountPort, [&](reng::Report& r) { accountPort.BindToEngine(r); });
    // The source serves 27 rows, three calls and 24 extra ones, but just the calls may appear as
    // detail records. The extra rows show up in the group count instead.
    EXPECT_EQ(3u, accountPortOpened.report->MainView().Records().values.size()) << "the calls the preview shows";
    // One group per port, the calls' ports among them.
    EXPECT_EQ(24u, accountPortOpened.report->MainView().GroupTree().size());
    EXPECT_TRUE(accountPortOpened.report->FindText("0049301234567"));

    const CReportOutputOptions byMailbox = Criteria(CReportOutputOptions::kAllMailboxes);
    CCallAccountMbxReport accountMbx(byMailbox);
    accountMbx.Prepare(callData);
    auto accountMbxOpened = OpenWithData(app, accountMbx, [&](reng::Report& r) { accountMbx.BindToEngine(r); });
    EXPECT_EQ(3u, accountMbxOpened.report->MainView().Records().values.size()) << "the calls the preview shows";
    // One group per mailbox in the list: 101 with two calls, 102 with one and 103 with none.
    EXPECT_EQ(3u, accountMbxOpened.report->MainView().GroupTree().size());
    // The rows that give every mailbox every port feed the groups and the
    // graph only: three calls of three mailboxes fit one page.
    EXPECT_EQ(1, accountMbxOpened.pages);

    // Each kind's spreadsheet holds the rows and columns its preview shows.
    struct Sheet {
        // Refers to the opened reports without owning them, so the Opened objects above must stay
        // in scope until the last sheet has been compared.
        const char* name;
        reng::Report& report;
        std::vector<std::string> headings;
    };
    const Sheet sheets[] = {
        {"e-mail", *emailOpened.report, {"Mailbox", "Date", "Time", "Message Status", "Address"}},
        {"port usage",
         *portOpened.report,
         {"Port No.", "External Message Delivery", "Message Device Notification", "Receive", "Connect Time",
          "Percentage of Connect Time (%)"}},
        {"disk usage",
         *diskOpened.report,
         {"Drive Number", "Available Recording Time (min)", "Used Recording Time (min)"}},
        {"call account by port",
         *accountPortOpened.report,
         {"PORT", "Date", "Time", "Mailbox", "Connect Time", "Number", "Type", "Exit Status"}},
        {"call account by mailbox",
         *accountMbxOpened.report,
         {"MAILBOX", "Date", "Time", "Port", "Connect Time", "Number", "Type", "Exit Status"}},
    };
    // The spreadsheets are compared after all five reports have been opened, so reports from one
    // application must remain usable side by side.
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        xlstest::ExpectSpreadsheetShowsThePreview(sheet.report, sheet.headings);
    }
}

}  // namespace
