// The usage and status report kinds: registration order, what each accepts
// of the fetched data, the parameters it queues, and the rows its data
// sources serve to the renderer.
#include "console/reports/kinds/status_reports.h"
#include "console/reports/kinds/usage_fax_call_reports.h"
#include "console/reports/kinds/usage_labels.h"
#include "console/reports/kinds/usage_reports.h"
#include "console/reports/kinds/usage_sources.h"
#include "outside/reportengine/report_engine.h"
#include "console/document/error_object.h"
#include "console/text/text_lookup.h"
#include "tests/console/reports/xls_preview.h"
#include "tests/support/qt_language.h"
#include "tools/unitsim/handlers_reports_usage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>

#include <map>

using namespace reports;
using unitsim::Bytes;

namespace {

// Looks up the expected error by its key in the language text, so the tests compare against the
// translated wording and need the language started in SetUp.
std::string E(const char* key) {
    return text::GetSectionText("REPORTS.Errors", key);
}

// The range alone does not select every mailbox. A caller can add kAllMailboxes through flags and
// still keep the bounds, as ParametersAndRequests does with 101 to 110 to see which of the two
// wins.
CReportOutputOptions Range(int32_t first, int32_t last, uint32_t flags = 0) {
    CReportOutputOptions o;
    o.firstMailbox = first;
    o.lastMailbox = last;
    o.flags = flags;
    return o;
}

// Bounds of 0 and 0 carry no range here; the kAllMailboxes bit makes the choice. Further bits such
// as kKindOption are ORed in, so they can't displace it.
CReportOutputOptions All(uint32_t flags = 0) {
    return Range(0, 0, CReportOutputOptions::kAllMailboxes | flags);
}

// Matches on the name alone and ignores the subreport, so the first of several parameters with one
// name is returned. The list is filled by Prepare, which has to run first; otherwise the result is
// nullptr. The pointer refers to the element itself and is not a copy.
const QueuedParameter* Find(const CReport& report, const std::string& name) {
    for (const QueuedParameter& p : report.Parameters())
        if (p.name == name) return &p;
    return nullptr;
}

// Every row of a source as the renderer reads it: field name -> value text.
std::vector<std::map<std::string, reng::Value>> Walk(reng::IDataSource& source) {
    std::vector<std::map<std::string, reng::Value>> rows;
    // Moving to the first row has to succeed even on a source without rows. The subscriber test
    // walks such a source and expects an empty list, so emptiness must show through IsPastLastRow
    // and not as a failure here.
    EXPECT_TRUE(source.MoveToFirstRow());
    while (!source.IsPastLastRow()) {
        std::map<std::string, reng::Value> row;
        for (int f = 0; f < source.GetFieldCount(); ++f) {
            std::string name;
            source.GetFieldName(f, name);
            reng::Value v;
            // Leaving refused fields out keeps two cases apart for the tests: count() is 0 for a
            // field the source refused, while a field served with an empty value is present and
            // answers IsEmpty().
            if (source.GetFieldValue(f, v)) row[name] = v;  // a refused value is left out
        }
        rows.push_back(row);
        // A source may signal its end by a false return here or through IsPastLastRow in the loop
        // condition. Accepting both ends the walk without reading a row past the last one.
        if (!source.MoveToNextRow()) break;
    }
    return rows;
}

class console_reports_UsageKinds : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test compares texts when the
    // language could not be started.
    void SetUp() override { ASSERT_TRUE(testsupport::StartLanguage()); }
    // The list of report kinds hangs on a static head and so outlives a test. All three groups are
    // removed after each test, including those that registered nothing, so that the registration
    // test finds no leftovers in its list.
    void TearDown() override {
        UnregisterUsageReports();
        UnregisterAccountReports();
        UnregisterFaxCallReports();
    }
    // Runs f and gives the text of the report error it threw ("" for none).
    template <class F>
    static std::string ErrorOf(F&& f) {
        // Catches radurad::Exception alone; anything else leaves the helper and fails the test.
        // Because no error is reported as an empty string, an exception with an empty message
        // would look like success.
        try {
            f();
        } catch (const radurad::Exception& e) {
            return e.GetMessage();
        }
        return {};
    }
};

}  // namespace

TEST_F(console_reports_UsageKinds, RegistrationPutsSubscriberSetupBeforeMessageStatus) {
    RegisterFaxCallReports();
    RegisterAccountReports();
    RegisterUsageReports();
    // Without the replacement, the usage kinds would stand in the list twice and the nine expected
    // keys below would not match.
    RegisterUsageReports();  // a second registration replaces the first
    std::vector<std::string> keys;
    std::vector<std::string> names;
    // Follows the linked list in display order and collects keys and names in step, so that
    // keys[i] and names[i] describe the same kind.
    for (CReportKind* k = CReportKind::Head(); k; k = k->Next()) {
        keys.push_back(k->Key());
        names.push_back(k->DisplayText());
    }
    // Key "9" occurs twice, at positions 5 and 6, so the keys alone can't prove the order of those
    // two kinds. The display names checked next tell them apart.
    EXPECT_EQ(keys, (std::vector<std::string>{"2", "21", "5", "6", "7", "9", "9", "90", "91"}));
    EXPECT_EQ(names[5], text::GetSectionText("PARAMETERS", "IDRepSubSetup1"));
    EXPECT_EQ(names[6], text::GetSectionText("PARAMETERS", "IDRepMsgStat"));
    // The kinds' factories make their reports.
    EXPECT_NE(dynamic_cast<CFaxCallReport*>(CReportKindRef(3).CreateReport({}).get()), nullptr);
    // CReportKindRef takes the position in the list counted from zero, not the key: position 4 is
    // the kind with key "7", and position 8 the one with key "91". Inserting a kind earlier in the
    // list shifts these numbers.
    EXPECT_NE(dynamic_cast<CCallHandlingReport*>(CReportKindRef(4).CreateReport({}).get()), nullptr);
    EXPECT_NE(dynamic_cast<CSubscriberSetupReport*>(CReportKindRef(5).CreateReport(All()).get()), nullptr);
    EXPECT_NE(dynamic_cast<CMessageStatusReport*>(CReportKindRef(6).CreateReport(All()).get()), nullptr);
    EXPECT_NE(dynamic_cast<CHourlyStatisticsReport*>(CReportKindRef(8).CreateReport({}).get()), nullptr);
}

TEST_F(console_reports_UsageKinds, FetchedDataTheKindsAcceptOrRefuse) {
    const Bytes usage = unitsim::mbxUsageData({unitsim::sampleUsage(101), unitsim::sampleUsage(102)});
    Bytes usageFull = usage;
    // Pads the block with zeros to its full size while its mailbox count stays at 2. The kind must
    // accept both this size and the exact size for the count, but nothing in between, as the case
    // with one extra byte shows.
    usageFull.resize(CMailboxUsageReport::kFullSize, 0);
    const Bytes hourly = unitsim::hourlyData({8, 3, 5, 7, 30}, unitsim::sampleHourly());
    Bytes hourlyFull = hourly;
    hourlyFull.resize(kHourlyFullSize, 0);
    Bytes hourly61 = hourly;
    // Byte 6 is raised to 61 records and the block is sized to match, 12 + 61 * 392 = 23924 bytes.
    // The size therefore agrees with the count, and the refusal comes from the number of records.
    hourly61[6] = 61;
    hourly61.resize(12 + 61 * 392, 0);
    const Bytes handling = unitsim::callHandlingData({8, 3, 5, 7, 30}, unitsim::sampleCallHandling());
    // 1024 entries is the largest number accepted, and here they all name mailbox 101, so repeated
    // mailbox numbers are no reason for refusal. The next entry makes 1025 and must give the
    // mailbox number error instead of the size error.
    std::vector<unitsim::SubscriberStatus> many(1024, unitsim::sampleSubscriber(101));
    const Bytes subscribers1024 = unitsim::subscriberStatusData(many);
    many.push_back(unitsim::sampleSubscriber(102));
    const Bytes subscribers1025 = unitsim::subscriberStatusData(many);
    const Bytes security = unitsim::securityInfoData({unitsim::sampleSecurity(101)});

    // One report object per kind serves all of its cases. ReadData therefore runs repeatedly on
    // the same object, also after a refusal, and each result must depend on the data passed in and
    // not on the call before.
    CMailboxUsageReport usageKind(All());
    CHourlyStatisticsReport hourlyKind({});
    CCallHandlingReport handlingKind({});
    CFaxCallReport faxKind({});
    CSubscriberSetupReport subscriberKind(All());
    CSecurityInfoReport securityKind(All());
    // Each row pairs a kind with a block and the key of the expected error. The keys differ
    // between kinds for the same fault: a missing byte is IDErrorDevice for usage and subscribers,
    // but IDErrorDeviceDatasize for hourly, call handling and security.
    const struct {
        const char* name;
        CReport* kind;
        Bytes data;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {"usage as counted", &usageKind, usage, nullptr},
        {"usage: the full block with a smaller count", &usageKind, usageFull, nullptr},
        {"usage: a byte short", &usageKind, Bytes(usage.begin(), usage.end() - 1), "IDErrorDevice"},
        {"usage: a byte more", &usageKind,
         [&] {
             Bytes b = usage;
             b.push_back(0);
             return b;
         }(),
         "IDErrorDevice"},
        {"hourly as counted", &hourlyKind, hourly, nullptr},
        {"hourly: the full block with a smaller count", &hourlyKind, hourlyFull, nullptr},
        {"hourly: 61 records", &hourlyKind, hourly61, "IDErrorDeviceDatasize"},
        {"hourly: no stamp", &hourlyKind, Bytes(5, 0), "IDErrorDeviceDatasize"},
        {"call handling: 112 bytes", &handlingKind, handling, nullptr},
        {"call handling: 111 bytes", &handlingKind, Bytes(handling.begin(), handling.end() - 1),
         "IDErrorDeviceDatasize"},
        {"fax: fewer than 832 bytes", &faxKind, Bytes(40, 0), nullptr},
        {"subscribers: 1024", &subscriberKind, subscribers1024, nullptr},
        {"subscribers: 1025", &subscriberKind, subscribers1025, "IDErrorDeviceMbxNo"},
        {"subscribers: a byte short", &subscriberKind, Bytes(subscribers1024.begin(), subscribers1024.end() - 1),
         "IDErrorDevice"},
        {"security as counted", &securityKind, security, nullptr},
        {"security: a byte short", &securityKind, Bytes(security.begin(), security.end() - 1), "IDErrorDeviceDatasize"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = ErrorOf([&] { c.kind->ReadData(c.data); });
        // The thrown message may hold more than the looked-up text, so a refusal is checked by
        // substring. Acceptance needs an exact comparison with the empty string, since every
        // string contains the empty one.
        if (c.error)
            EXPECT_THAT(error, ::testing::HasSubstr(E(c.error)));
        else
            EXPECT_EQ(error, "");
    }
}

TEST_F(console_reports_UsageKinds, ParametersAndRequests) {
    // "Graph" follows the kind option alone.
    for (uint32_t flags : {0u, uint32_t{CReportOutputOptions::kKindOption}}) {
        SCOPED_TRACE(flags);
        CMailboxUsageReport usage(Range(101, 110, flags));
        // Prepare reads the data and queues the parameters, so it comes before any Find. The data
        // holds just mailbox 101, while the P_SMailbox and P_EMailbox values below come from the
        // options' range 101 to 110.
        usage.Prepare(unitsim::mbxUsageData({unitsim::sampleUsage(101)}));
        // Stops the test when the parameter is absent, because the next line dereferences the
        // pointer.
        ASSERT_TRUE(Find(usage, "Graph"));
        EXPECT_EQ(Find(usage, "Graph")->value, ParameterValue(flags != 0));
        // The value is a variant, and equality also compares which type it holds. The explicit
        // int32_t keeps the expected side on the integer alternative.
        EXPECT_EQ(Find(usage, "P_SMailbox")->value, ParameterValue(int32_t{101}));
        EXPECT_EQ(Find(usage, "P_EMailbox")->value, ParameterValue(int32_t{110}));
        EXPECT_TRUE(Find(usage, "StrUnlimited"));
        CCallHandlingReport handling(All(flags));
        handling.Prepare(unitsim::callHandlingData({8, 3, 5, 7, 30}, {}));
        EXPECT_EQ(Find(handling, "Graph")->value, ParameterValue(flags != 0));
    }
    // The report date comes from the data: the first mailbox's clear date,
    // the hourly header's stamp.
    CMailboxUsageReport usage(All());
    unitsim::UsageMailbox first = unitsim::sampleUsage(101);
    // The date is stored as year since 2000, month from 1, day, hour and minute: 20 November 2007,
    // 16:45.
    first.clearDate = {7, 11, 20, 16, 45};
    usage.Prepare(unitsim::mbxUsageData({first}));
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so the same date becomes 107 and 10. The
    // -1 in tm_isdst leaves it to the C library to find out whether daylight saving time applies.
    tm.tm_year = 107;
    tm.tm_mon = 10;
    tm.tm_mday = 20;
    tm.tm_hour = 16;
    tm.tm_min = 45;
    tm.tm_isdst = -1;
    EXPECT_EQ(usage.ReportDate().GetText(), CReportDate(tm, true).GetText());
    EXPECT_EQ(Find(usage, "P_SDate")->value, ParameterValue(CReportDate(tm, true).GetText()));
    CHourlyStatisticsReport hourly({});
    hourly.Prepare(unitsim::hourlyData({7, 11, 20, 16, 45}, {}));
    EXPECT_EQ(hourly.ReportDate().GetText(), CReportDate(tm, true).GetText());

    // Subscriber setup: the all-mailboxes choice wins over the range it holds.
    CReportRequest request;
    CSubscriberSetupReport all(Range(101, 110, CReportOutputOptions::kAllMailboxes));
    // With the all-mailboxes bit set, the 101 held in the options must not reach the request:
    // allMailboxes is 1 and firstMailbox is 0.
    all.GetRequest(request);
    EXPECT_EQ(request.reportCode, 30u);
    EXPECT_EQ(request.allMailboxes, 1);
    EXPECT_EQ(request.firstMailbox, 0);
    CSubscriberSetupReport range(Range(101, 110));
    // The request object is reused, so it still has allMailboxes set to 1 from the call above.
    // GetRequest must write the flag back to 0 as well as fill in the range.
    range.GetRequest(request);
    EXPECT_EQ(request.allMailboxes, 0);
    EXPECT_EQ(request.firstMailbox, 101);
    EXPECT_EQ(request.lastMailbox, 110);
    CHourlyStatisticsReport plain({});
    // firstMailbox is still 101 from the previous call. Expecting 0 shows that a kind without a
    // mailbox range resets the field and does not leave the old value standing.
    plain.GetRequest(request);
    EXPECT_EQ(request.reportCode, 32u);
    EXPECT_EQ(request.firstMailbox, 0);
}

TEST_F(console_reports_UsageKinds, SubscriberAccessRowsAreTheEntriesInUse) {
    unitsim::UsageMailbox a = unitsim::sampleUsage(101);
    // Three entries, of which the middle one is in use. The month decides: 0 and 0xFF mark an
    // unused entry even though the other bytes of the third look valid.
    a.accesses = {{{8, 0, 0, 0, 0}, 1, 0, 0},       // not in use
                  {{8, 3, 9, 12, 0}, 33, 0, 4},     // port byte 0: port 1
                  {{8, 0xFF, 9, 12, 0}, 1, 0, 0}};  // month 0xFF: not in use
    unitsim::UsageMailbox none = unitsim::sampleUsage(102);
    // A mailbox without accesses still has its own usage row, but adds nothing to the access rows.
    // It stands between two others to show that the rows after it keep the right mailbox number.
    none.accesses.clear();
    unitsim::UsageMailbox b = unitsim::sampleUsage(103);
    CMailboxUsageReport report(All());
    // The row sets have to be built before the sources are made from the report, since the sources
    // serve those rows.
    report.BuildRowSets(unitsim::mbxUsageData({a, none, b}));
    const auto sources = MakeMailboxUsageSources(report);
    ASSERT_TRUE(sources.usage && sources.access);
    EXPECT_EQ(Walk(*sources.usage).size(), 3u);
    const auto rows = Walk(*sources.access);
    // One row from mailbox 101, none from 102 and two from the sample of 103 make three.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].at("MailboxNo"), reng::Value(101));
    // Ports are numbered from 0 in the data and from 1 in the rows.
    EXPECT_EQ(rows[0].at("PortNo"), reng::Value(1));
    EXPECT_EQ(rows[0].at("ExitStatus"), reng::Value(4));
    EXPECT_EQ(rows[0].at("OutCallTime"), reng::Value(33));
    EXPECT_EQ(rows[0].at("SubsDateTime"), reng::Value(QDateTime(QDate(2008, 3, 9), QTime(12, 0))));
    // The second access row already belongs to 103, as 102 had none to give.
    EXPECT_EQ(rows[1].at("MailboxNo"), reng::Value(103));
    // The access number runs on over all mailboxes, starting at 0. The last row is the second
    // entry of its mailbox, yet has number 2.
    EXPECT_EQ(rows[2].at("IDSubsAccess"), reng::Value(2));
}

TEST_F(console_reports_UsageKinds, MessageRowsCarryTheirMailboxEntry) {
    // Builds a mailbox with the given number of new messages and no saved ones. The messages
    // differ just in their first byte, which counts from 1, so expected values can be the same for
    // every message.
    auto box = [](uint32_t mailbox, int messages) {
        unitsim::StatusMailbox m;
        m.mailbox = mailbox;
        for (int i = 0; i < messages; ++i)
            m.newMessages.push_back({static_cast<uint8_t>(i + 1), {8, 3, 1, 9, 0, 0}, "5551234", "Caller", 12});
        return m;
    };
    unitsim::StatusMailbox third = box(103, 1);
    third.newMessages[0].time = {8, 3, 0, 9, 0, 0};  // day 0: no date
    CMessageStatusReport report(All());
    report.BuildRowSets(unitsim::messageStatusData({box(101, 0), box(102, 2), third}));
    const auto sources = MakeMessageStatusSources(report);
    const auto mailboxes = Walk(*sources.mailboxes);
    ASSERT_EQ(mailboxes.size(), 3u);
    // A mailbox without messages keeps its row, with totals of 0 instead of missing fields.
    EXPECT_EQ(mailboxes[0].at("NewMsgTotal"), reng::Value(0));
    EXPECT_EQ(mailboxes[0].at("SavedMsgTotal"), reng::Value(0));
    const auto messages = Walk(*sources.messages);
    ASSERT_EQ(messages.size(), 3u);
    std::vector<reng::Value> parents;
    for (const auto& m : messages) parents.push_back(m.at("MsgMbxRecord_ID"));
    // Each message points to the position of its mailbox's row, counted from 0. Mailbox 101 at
    // position 0 has no messages, the two of 102 point to 1 and that of 103 points to 2. The
    // renderer can join the two sources on this number, so skipping the empty mailbox would shift
    // the links.
    EXPECT_EQ(parents, (std::vector<reng::Value>{1, 1, 2}));
    EXPECT_EQ(messages[1].at("CallerId_MbxNo"), reng::Value("5551234"));
    // A message without a valid date has no date fields; the rest stays.
    EXPECT_FALSE(messages[2].count("MsgDate"));
    EXPECT_FALSE(messages[2].count("MsgDateTime"));
    EXPECT_EQ(messages[2].at("MsgLength"), reng::Value(12));

    // Damaged data is refused before any row is served.
    Bytes damaged = unitsim::messageStatusData({box(101, 2)});
    // One byte less than the two messages need. BuildRowSets is called without ReadData before it,
    // so it has to check the size itself.
    damaged.pop_back();
    CMessageStatusReport broken(All());
    EXPECT_THAT(ErrorOf([&] { broken.BuildRowSets(damaged); }), ::testing::HasSubstr(E("IDErrorDeviceDatasize")));
}

TEST_F(console_reports_UsageKinds, HourlyRowsPerRecordAndPerHour) {
    CHourlyStatisticsReport report({});
    report.BuildRowSets(unitsim::hourlyData({8, 3, 5, 7, 30}, unitsim::sampleHourly()));
    const auto sources = MakeHourlySources(report);
    EXPECT_EQ(Walk(*sources.log).size(), 2u);
    const auto ports = Walk(*sources.ports);
    // Two log records with 24 hours each give 48 rows, ordered by record and then by hour. Row 25
    // is therefore 1 * 24 + 1.
    ASSERT_EQ(ports.size(), 48u);
    const auto& row25 = ports[25];  // record 1, hour 1
    EXPECT_EQ(row25.at("HourlyLog_ID"), reng::Value(1));
    EXPECT_EQ(row25.at("PortNo"), reng::Value(1));
    // A time without a date is served on 30 December 1899, day zero of OLE automation dates.
    // Another base day would make the value unequal even at the same hour.
    EXPECT_EQ(row25.at("TimePeriod"), reng::Value(QDateTime(QDate(1899, 12, 30), QTime(1, 0))));
    // The sample's hour h of day d counts h, 2h, d and 60h.
    EXPECT_EQ(row25.at("ExtMsgDelCount"), reng::Value(1));
    // With h = 1 and d = 2 the four counts are 1, 2, 2 and 60. The 2 in RecCount comes from the
    // day, which shows that the row was taken from the second record.
    EXPECT_EQ(row25.at("MsgDevNotifCount"), reng::Value(2));
    EXPECT_EQ(row25.at("RecCount"), reng::Value(2));
    EXPECT_EQ(row25.at("ConnectTime"), reng::Value(60));
}

TEST_F(console_reports_UsageKinds, FaxAndCallHandlingRows) {
    std::vector<unitsim::FaxCall> calls(100, unitsim::FaxCall{{8, 3, 4, 9, 0}, 0, 1, 2});
    // A call without a valid date keeps its row, so 100 calls still give 100 rows; it loses
    // FaxDate and FaxTime, while its other fields are served.
    calls[1].time = {8, 3, 0, 9, 0};  // day 0
    CFaxCallReport fax({});
    fax.BuildRowSets(unitsim::faxCallData({8, 3, 5, 7, 30}, calls));
    // The source is a temporary that lives until the end of this statement. Walk copies the values
    // out, so the rows stay usable afterwards.
    const auto rows = Walk(*MakeFaxCallSource(fax));
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows[0].at("PortNo"), reng::Value(1));
    EXPECT_EQ(rows[0].at("FaxTime"), reng::Value(QDateTime(QDate(2008, 3, 4), QTime(9, 0))));
    EXPECT_FALSE(rows[1].count("FaxDate"));
    EXPECT_FALSE(rows[1].count("FaxTime"));
    EXPECT_EQ(rows[1].at("NotifStatus"), reng::Value(2));
    Bytes tooMany = unitsim::faxCallData({8, 3, 5, 7, 30}, calls);
    // Byte 24 holds the number of calls. Set to 101 it is one more than the 100 the block was
    // built with, and BuildRowSets must refuse it.
    tooMany[24] = 101;
    CFaxCallReport refused({});
    EXPECT_THAT(ErrorOf([&] { refused.BuildRowSets(tooMany); }), ::testing::HasSubstr(E("IDErrorDeviceDatasize")));

    std::array<uint32_t, 25> counters{};
    // The same value in every counter makes a field that is not fed by a counter stand out:
    // MsgTakenHold below is 0 and not 7.
    counters.fill(7);
    CCallHandlingReport handling({});
    handling.BuildRowSets(unitsim::callHandlingData({8, 3, 5, 7, 30}, counters));
    const auto one = Walk(*MakeCallHandlingSource(handling));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].at("MsgTakenHold"), reng::Value(0));
    // The field is served but has no value. at() would throw if the source had refused it.
    EXPECT_TRUE(one[0].at("UseTime").IsEmpty());
    EXPECT_EQ(one[0].at("Discn"), reng::Value(7));
}

TEST_F(console_reports_UsageKinds, SubscriberAndSecurityRowsFromTheData) {
    CSubscriberSetupReport none(All());
    // A block with no subscribers is valid data and gives a source without rows, not an error.
    none.BuildRowSets(unitsim::subscriberStatusData({}));
    EXPECT_TRUE(Walk(*MakeSubscriberStatusSource(none)).empty());

    unitsim::SubscriberStatus s = unitsim::sampleSubscriber(104);
    // Month 0 makes this access time invalid. Unlike the message and fax sources, which leave such
    // fields out, this source serves the field with an empty value.
    s.lastAccess = {8, 0, 1, 0, 0};
    CSubscriberSetupReport subscriber(All());
    subscriber.BuildRowSets(unitsim::subscriberStatusData({unitsim::sampleSubscriber(101), s}));
    const auto rows = Walk(*MakeSubscriberStatusSource(subscriber));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].at("MailboxNo"), reng::Value(104));
    EXPECT_TRUE(rows[1].at("LastSubscriberAccessTime").IsEmpty());
    EXPECT_EQ(rows[0].at("LastSubscriberAccessTime"), reng::Value(QDateTime(QDate(2008, 3, 2), QTime(11, 20))));

    CSecurityInfoReport security(All());
    security.BuildRowSets(unitsim::securityInfoData({unitsim::sampleSecurity(103)}));
    const auto sec = Walk(*MakeSecurityInfoSource(security));
    ASSERT_EQ(sec.size(), 1u);
    // The last access is blank in both of its forms: the text field holds an empty string, while
    // the date field holds an empty value. The two are different values to the renderer and are
    // checked differently.
    EXPECT_EQ(sec[0].at("AccessLastDate"), reng::Value(""));
    EXPECT_TRUE(sec[0].at("DateMbxAccessLast").IsEmpty());
    EXPECT_EQ(sec[0].at("NoLogin"), reng::Value(3));
}

// ---------------------------------------------------------------- templates

namespace {

std::string TemplatePath(const std::string& file) {
    return std::string(VP_REPORT_TEMPLATES) + "/" + file;
}

// Opens the kind's template, sets the parameters the kind queued (and the
// base's "P_EDate"), binds the kind's sources as its opening does, and
// formats the pages.
template <class Kind>
std::shared_ptr<reng::Report> OpenWithData(reng::Application& app, Kind& kind, std::span<const uint8_t> data,
                                           void (*bind)(Kind&, reng::Report&, std::span<const uint8_t>)) {
    auto report = app.OpenReport(TemplatePath(kind.TemplateFile()));
    // Works on a copy, so adding P_EDate does not change the kind's own list. The kind must have
    // been prepared before, or the template's other parameters stay unset.
    std::vector<QueuedParameter> parameters = kind.Parameters();
    parameters.push_back({{}, "P_EDate", std::string("now")});
    for (const QueuedParameter& p : parameters) {
        // The subreport is part of the lookup, since a parameter of the main report and one of a
        // subreport may share a name.
        reng::ParameterField* field = report->GetParameterFields().Find(p.name, p.subReport);
        // ASSERT can't be used in a function that returns a value. The failure is recorded, and
        // the check on the next line skips the missing field so that the remaining parameters are
        // still set.
        EXPECT_TRUE(field) << kind.TemplateFile() << " has no parameter " << p.name;
        if (field) std::visit([&](const auto& v) { field->SetCurrentValue(reng::Value(v)); }, p.value);
    }
    // Binding comes before formatting, because FormatPages reads its rows from the bound sources.
    bind(kind, *report, data);
    EXPECT_GE(report->FormatPages(), 1) << kind.TemplateFile();
    return report;
}

}  // namespace

TEST_F(console_reports_UsageKinds, TemplatesShowTheBoundRows) {
    reng::Application app;
    const std::vector<uint32_t> mailboxes = {101, 102, 104};

    std::vector<unitsim::UsageMailbox> usage;
    for (uint32_t m : mailboxes) usage.push_back(unitsim::sampleUsage(m));
    const Bytes usageData = unitsim::mbxUsageData(usage);
    for (uint32_t graph : {0u, uint32_t{CReportOutputOptions::kKindOption}}) {
        SCOPED_TRACE(graph);
        CMailboxUsageReport kind(All(graph));
        kind.Prepare(usageData);
        auto report = OpenWithData(app, kind, usageData, &BindMailboxUsage);
        EXPECT_EQ(report->MainView().Records().values.size(), 3u);
        EXPECT_EQ(report->MainView().GroupTree().size(), 3u);
        // The name belongs to the last mailbox, so finding it shows that the rows were rendered
        // through to the end, not just counted.
        EXPECT_TRUE(report->FindText("Box104"));
    }

    std::vector<unitsim::StatusMailbox> status;
    for (uint32_t m : mailboxes) status.push_back(unitsim::sampleStatus(m));
    // Marks a saved message of the second mailbox with a text of its own. Finding it later shows
    // that saved messages reach the pages, which the count of three mailbox records can't tell.
    status[1].savedMessages[0].callerName = "Saved Caller";
    const Bytes statusData = unitsim::messageStatusData(status);
    CMessageStatusReport statusKind(All());
    statusKind.Prepare(statusData);
    auto statusReport = OpenWithData(app, statusKind, statusData, &BindMessageStatus);
    EXPECT_EQ(statusReport->MainView().Records().values.size(), 3u);
    EXPECT_TRUE(statusReport->FindText("Saved Caller"));

    const Bytes hourlyData = unitsim::hourlyData({8, 3, 5, 7, 30}, unitsim::sampleHourly());
    CHourlyStatisticsReport hourly({});
    hourly.Prepare(hourlyData);
    auto hourlyReport = OpenWithData(app, hourly, hourlyData, &BindHourlyStatistics);
    // The main view counts one record per hour, 2 * 24 = 48, and groups them by log record, which
    // gives two entries in the group tree.
    EXPECT_EQ(hourlyReport->MainView().Records().values.size(), 48u);
    EXPECT_EQ(hourlyReport->MainView().GroupTree().size(), 2u);

    const Bytes faxData = unitsim::faxCallData({8, 3, 5, 7, 30}, unitsim::sampleFaxCalls());
    CFaxCallReport fax({});
    fax.Prepare(faxData);
    auto faxReport = OpenWithData(app, fax, faxData, &BindFaxCalls);
    EXPECT_EQ(faxReport->MainView().Records().values.size(), 3u);

    std::array<uint32_t, 25> counters = unitsim::sampleCallHandling();
    // A number that is easy to find on the page. The row test puts 7 in every counter and so can't
    // show which one feeds the field.
    counters[24] = 4321;  // "Discn"
    const Bytes handlingData = unitsim::callHandlingData({8, 3, 5, 7, 30}, counters);
    CCallHandlingReport handling(All(CReportOutputOptions::kKindOption));
    handling.Prepare(handlingData);
    auto handlingReport = OpenWithData(app, handling, handlingData, &BindCallHandling);
    EXPECT_EQ(handlingReport->MainView().Records().values.size(), 1u);
    EXPECT_TRUE(handlingReport->FindText("4321"));

    std::vector<unitsim::SubscriberStatus> subscribers;
    for (uint32_t m : mailboxes) subscribers.push_back(unitsim::sampleSubscriber(m));
    const Bytes subscriberData = unitsim::subscriberStatusData(subscribers);
    CSubscriberSetupReport subscriber(All());
    subscriber.Prepare(subscriberData);
    auto subscriberReport = OpenWithData(app, subscriber, subscriberData, &BindSubscriberSetup);
    EXPECT_EQ(subscriberReport->MainView().Records().values.size(), 3u);

    std::vector<unitsim::SecurityInfo> security;
    for (uint32_t m : mailboxes) security.push_back(unitsim::sampleSecurity(m));
    const Bytes securityData = unitsim::securityInfoData(security);
    CSecurityInfoReport securityKind(All());
    securityKind.Prepare(securityData);
    auto securityReport = OpenWithData(app, securityKind, securityData, &BindSecurityInfo);
    EXPECT_EQ(securityReport->MainView().Records().values.size(), 3u);

    // Each kind's spreadsheet holds the rows and columns its preview shows.
    struct Sheet {
        const char* name;
        // A reference, not an owner: the report must outlive the sheet list.
        reng::Report& report;
        std::vector<std::string> headings;
    };
    // The usage reports opened above ended with their loop, so one more is opened here without the
    // graph option. The shared pointers of all seven reports live until the end of the test.
    CMailboxUsageReport usageKind(All());
    usageKind.Prepare(usageData);
    auto usageReport = OpenWithData(app, usageKind, usageData, &BindMailboxUsage);
    // The call handling figures top to bottom, the totals among them, then
    // each one's share of the calls answered (the usage minutes are none).
    std::vector<std::string> handlingHeadings = {
        "Total Calls Answered", "Caller Dialed During Greeting", "Caller Hang Up During Greeting", "Greeting Complete",
        "Total Transfers", "Transfer by Timeout", "\"0\" key for Operator", "Single Key Request (except \"0\" )",
        "Full Extension Requests", "Left a Message for a Subscriber", "Logon Sessions", "Fax Call Answering",
        "Line Busy", "Ring No Answer", "Call Blocking", "Rejected", "Illegal Number", "Call Connected",
        "Call Connected", "Hold Abandoned", "Message Taken", "Message Taken", "External Transfer", "Intercom Paging",
        "Call a Beeper", "Transfer to Custom Service", "Disconnected", "Total Messages Taken"};
    // Taken before the usage minutes are added, so the loop below gives a percentage heading to
    // the 28 call figures and none to the minutes. Together that makes 28 + 1 + 28 = 57 headings.
    const size_t counted = handlingHeadings.size();
    handlingHeadings.push_back("Total Usage in Minutes");
    for (size_t i = 0; i < counted; ++i) handlingHeadings.push_back(handlingHeadings[i] + " (%)");
    const Sheet sheets[] = {
        {"mailbox usage",
         *usageReport,
         { "MAILBOX", "FirstName", "LastName", "Cleared", "Current New Message Counts", "Current Received Message Counts", "Current EMD Message Counts", "MAILBOX Used Time", "of", "External Message Delivery", "Message Notification", "Interview Message", "Group Message", "Auto Forward", "Outgoing Call", "Long Distance", "Local", "Beeper", "(Time)", "Message Notification", "Interview Message", "Group Message", "Long Distance", "Local", "Beeper" }},
        {"message status",
         *statusReport,
         { "MAILBOX", "FirstName", "LastName" }},
        {"hourly statistics",
         *hourlyReport,
         { "Date", "Time Periods", "External Message Delivery", "Message Device Notification", "Receive", "Connect Time" }},
        {"fax calls",
         *faxReport,
         { "Date", "Time", "Port", "Fax-1", "Fax-2" }},
        {"call handling",
         *handlingReport,
         handlingHeadings},
        {"subscriber setup",
         *subscriberReport,
         { "Mailbox", "First", "Last", "G0", "G1", "G2", "G3", "G4", "G5", "G6", "G7", "Owner Name", "Password", "Last Access" }},
        {"security",
         *securityReport,
         { "Mailbox", "Last Change", "Last Access", "Total Access", "Number of Login", "Access Failure", "Percentage of Failure (%)" }},
    };
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        xlstest::ExpectSpreadsheetShowsThePreview(sheet.report, sheet.headings);
    }
}

TEST_F(console_reports_UsageKinds, EveryLabelOfTheTablesStandsInItsTemplateSection) {
    reng::Application app;
    const struct {
        const char* file;
        const UsageLabelRow* labels;
    } kinds[] = {
        {"mbx_usage3.rpt", kMailboxUsageLabels},        {"msg_status3.rpt", kMessageStatusLabels},
        {"h_statistics3.rpt", kHourlyStatisticsLabels}, {"fax_call3.rpt", kFaxCallLabels},
        {"call_handling3.rpt", kCallHandlingLabels},    {"subs_setup3.rpt", kSubscriberSetupLabels},
        {"security_info3.rpt", kSecurityInfoLabels},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.file);
        auto report = app.OpenReport(TemplatePath(k.file));
        // Holds the section named by the latest marker row and stays in force for all label rows
        // up to the next marker.
        reng::Section* section = nullptr;
        int labels = 0;
        // A row with a null text ends each table.
        for (const UsageLabelRow* r = k.labels; r->text; ++r) {
            // A row starting with these two control characters and a space is a marker, not a
            // label. Its text and section fields carry numbers after the three-character prefix:
            // with 2 in the text and 1 in the section, the labels that follow are sought in area
            // 2, section 1. Its key names a subreport, or is null for the main report.
            if (std::string(r->text).rfind("\x07\x08 ", 0) == 0) {
                reng::Report& target = r->key ? report->OpenSubreport(r->key) : *report;
                section = &target.GetArea(std::stoi(r->text + 3)).GetSection(std::stoi(r->section + 3));
                continue;
            }
            // A table has to begin with a marker, or there would be no section to search.
            ASSERT_TRUE(section);
            bool found = false;
            // Objects in a section are numbered from 1 up to and including ObjectCount().
            for (int i = 1; i <= section->ObjectCount(); ++i)
                found = found || (section->Object(i).IsTextObject() && section->Object(i).GetText() == r->text);
            // Every label but the chart captions the renderer draws itself.
            if (!found) ADD_FAILURE() << "no text \"" << r->text << "\" (" << r->key << ")";
            ++labels;
            // The label has a translation.
            EXPECT_EQ(text::GetSectionText(r->section, r->key).find("not found"), std::string::npos) << r->key;
        }
        // Keeps a table that is empty or holds nothing but markers from passing without a single
        // check.
        EXPECT_GT(labels, 0);
    }
}

// A mailbox's heading line holds its owner's names of 20 characters and its
// clear date with the longest month name, each whole inside its own box.
TEST_F(console_reports_UsageKinds, TheMailboxHeadingShowsWholeNamesAndClearDate) {
    // QFont and QFontMetricsF need a running Qt GUI application, so it has to exist before the
    // measuring below.
    testsupport::App();
    unitsim::UsageMailbox m = unitsim::sampleUsage(101);
    m.firstName = "Maximilian Alexandra";
    m.lastName = "Wolfeschlegelsteinha";
    m.clearDate = {8, 9, 27, 20, 45};
    const Bytes data = unitsim::mbxUsageData({m});
    reng::Application app;
    CMailboxUsageReport kind(All());
    kind.Prepare(data);
    auto report = OpenWithData(app, kind, data, &BindMailboxUsage);
    // Page units are points: a font of size s measured on a 72 dpi device.
    QImage device(1, 1, QImage::Format_ARGB32);
    // 72 dots per inch divided by 0.0254 m per inch is about 2835 dots per metre. On such a device
    // one pixel equals one point, so text widths compare directly with the item rectangles.
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    // Keeps the first text item of each object name on page 1. The pointers refer to the page's
    // own items, so the report has to stay open while the map is used.
    std::map<std::string, const reng::RenderedItem*> heading;
    for (const reng::RenderedItem& item : report->MainView().Page(1).items)
        if (item.kind == reng::ItemKind::Text && !heading.count(item.objectName)) heading[item.objectName] = &item;
    for (const char* name : {"FirstName", "LastName", "Cleared"}) {
        SCOPED_TRACE(name);
        // Must precede the lookup: operator[] would insert a null pointer for a missing name, and
        // the dereference would crash the test.
        ASSERT_TRUE(heading.count(name));
        const reng::RenderedItem& item = *heading[name];
        // Both sides are true for the two names, which must not contain the date, and both are
        // false for Cleared, which must contain it.
        EXPECT_EQ(item.text.find("27-September-2008") == std::string::npos, std::string(name) != "Cleared")
            << item.text;
        QFont font(QString::fromStdString(item.font.family));
        font.setPointSizeF(item.font.pointSize);
        font.setBold(item.font.bold);
        // The text may exceed its box by half a point, which allows for rounding in the font
        // metrics.
        EXPECT_LE(QFontMetricsF(font, &device).horizontalAdvance(QString::fromStdString(item.text)),
                  item.rect.width() + 0.5)
            << item.text;
    }
    // A report that lists mailboxes does not say that it has none.
    EXPECT_FALSE(heading.count("NoMailboxes"));
    // Gives the right edge of a heading item. It dereferences the map entry unchecked, so it is
    // called just for names whose presence was asserted before.
    const auto right = [&](const char* name) { return heading[name]->rect.x() + heading[name]->rect.width(); };
    EXPECT_LE(right("FirstName"), heading["LastName"]->rect.x());
    EXPECT_LE(right("LastName"), heading["Cleared"]->rect.x());
    // The three message count headings of one line each, side by side, in
    // a size of at least 6 points (the template gives 10), over their counts.
    const char* counts[] = {"L0_1", "L0_2", "L0_3"};
    const char* values[] = {"MsgNewMsgCount", "MsgRcvMsgCount", "MsgEMDMsgCount"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(counts[i]);
        ASSERT_TRUE(heading.count(counts[i]) && heading.count(values[i]));
        const reng::RenderedItem& item = *heading[counts[i]];
        EXPECT_THAT(item.text, ::testing::StartsWith("Current "));
        QFont font(QString::fromStdString(item.font.family));
        font.setPointSizeF(item.font.pointSize);
        font.setBold(item.font.bold);
        EXPECT_LE(QFontMetricsF(font, &device).horizontalAdvance(QString::fromStdString(item.text)),
                  item.rect.width() + 0.5);
        EXPECT_GE(item.font.pointSize, 6.0);
        // The count and its heading end at the same right edge, so the numbers stand flush right
        // under their captions.
        EXPECT_DOUBLE_EQ(right(values[i]), right(counts[i]));
        // The first heading has no left neighbour; each later one must start at or after the right
        // edge of the one before.
        if (i > 0) EXPECT_LE(right(counts[i - 1]), item.rect.x());
    }
}
