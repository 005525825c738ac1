// The usage and status kinds end to end: each kind's request is fetched from
// the unit simulator over loopback through the document, loaded into the
// kind, and its data sources serve the unit's records.
#include "tests/console/document/unitops_fixture.h"

#include "console/reports/kinds/status_reports.h"
#include "console/reports/kinds/usage_fax_call_reports.h"
#include "console/reports/kinds/usage_reports.h"
#include "console/reports/kinds/usage_sources.h"
#include "tools/unitsim/handlers_reports.h"
#include "tools/unitsim/handlers_reports_usage.h"

#include <QDateTime>

#include <map>

namespace doctest {
namespace {

using namespace reports;
using radurad::CRaduradDoc;

// Sends real report requests to a simulated unit and checks the rows that come back, one test for
// kinds that cover mailboxes, one for kinds that cover the whole unit and one for a refused read.
// Successful fetches take the same path: the report fills a request, the document fetches its
// data, the report loads it, BuildRowSets parses the bytes, and a source made from the report is
// walked into maps of field name to value. The simulator's state is shared through the fixture, so
// a test can change the unit's answers before it fetches.
const std::vector<uint32_t> kUsageMailboxes = {101, 102, 104, 107, 110};

// A value the source declines leaves its field out of the row's map, so a later at() on that name
// throws instead of reading a default.
std::vector<std::map<std::string, reng::Value>> Walk(reng::IDataSource& source) {
    std::vector<std::map<std::string, reng::Value>> rows;
    source.MoveToFirstRow();
    while (!source.IsPastLastRow()) {
        std::map<std::string, reng::Value> row;
        for (int f = 0; f < source.GetFieldCount(); ++f) {
            std::string name;
            source.GetFieldName(f, name);
            reng::Value v;
            if (source.GetFieldValue(f, v)) row[name] = v;
        }
        rows.push_back(row);
        if (!source.MoveToNextRow()) break;
    }
    return rows;
}

// A value that does not convert to an integer shows as -1, while a field absent from a row makes
// at() throw.
std::vector<int64_t> Column(const std::vector<std::map<std::string, reng::Value>>& rows, const std::string& field) {
    std::vector<int64_t> out;
    for (const auto& r : rows) out.push_back(r.at(field).ToInteger().value_or(-1));
    return out;
}

CReportOutputOptions Range(int32_t first, int32_t last) {
    CReportOutputOptions o;
    o.firstMailbox = first;
    o.lastMailbox = last;
    return o;
}

CReportOutputOptions AllMailboxes() {
    CReportOutputOptions o;
    o.flags = CReportOutputOptions::kAllMailboxes;
    return o;
}

class console_reports_UsageFetch : public UnitOpsTest {
protected:
    // A fatal assertion in the base SetUp only returns from that function, so the check here keeps
    // the handlers from being installed on a simulator that failed to start.
    void SetUp() override {
        UnitOpsTest::SetUp();
        if (HasFatalFailure()) return;
        reportState = unitsim::installReportHandlers(sim, kUsageMailboxes);
        unitsim::installUsageReportHandlers(sim, kUsageMailboxes);
    }
    // Fetches the report's request through the document and loads it.
    void FetchAndLoad(CRaduradDoc& doc, CReport& report, CReportRequest& request) {
        // GetRequest has to come first, since it fills in what the document asks the unit for.
        // ASSERT_TRUE leaves only this helper when the fetch fails; the calling test goes on.
        report.GetRequest(request);
        ASSERT_TRUE(doc.FetchReports(&request)) << ::testing::PrintToString(FrameTexts());
        report.LoadFromBuffer(request.data);
    }
    // The span is a view into the request's buffer and copies nothing, so the request must stay
    // alive and unchanged while the span is in use.
    static std::span<const uint8_t> Bytes(const CReportRequest& r) {
        return std::span<const uint8_t>(r.data.GetBytes(), r.data.GetSize());
    }
    // Handle to the state the simulator's handlers answer from; the refusal test edits it.
    std::shared_ptr<unitsim::Reports> reportState;
};

TEST_F(console_reports_UsageFetch, MailboxRangeKindsReadTheRangesMailboxes) {
    CRaduradDoc doc(Services());
    // The range 102 to 108 ends on a number the unit does not have and skips 101 and 110, so
    // exactly these three mailboxes remain.
    const std::vector<int64_t> inRange = {102, 104, 107};

    CMailboxUsageReport usage(Range(102, 108));
    CReportRequest usageRequest;
    FetchAndLoad(doc, usage, usageRequest);
    usage.BuildRowSets(Bytes(usageRequest));
    // The sources serve the report's row sets, so BuildRowSets has to run before they are made.
    const auto sources = MakeMailboxUsageSources(usage);
    const auto mailboxes = Walk(*sources.usage);
    EXPECT_EQ(Column(mailboxes, "MailboxNo"), inRange);
    EXPECT_EQ(mailboxes[1].at("OwnerLastName"), reng::Value("Box104"));
    EXPECT_EQ(mailboxes[2].at("MbxUseSec"), reng::Value(unitsim::sampleUsage(107).useSeconds));
    // Two accesses a mailbox in the sample.
    const auto accesses = Walk(*sources.access);
    EXPECT_EQ(Column(accesses, "MailboxNo"), (std::vector<int64_t>{102, 102, 104, 104, 107, 107}));

    CMessageStatusReport status(Range(102, 108));
    CReportRequest statusRequest;
    FetchAndLoad(doc, status, statusRequest);
    status.BuildRowSets(Bytes(statusRequest));
    const auto statusSources = MakeMessageStatusSources(status);
    EXPECT_EQ(Column(Walk(*statusSources.mailboxes), "MailboxNo"), inRange);
    // One new message each; a saved one for the even mailboxes.
    EXPECT_EQ(Column(Walk(*statusSources.messages), "MsgMbxRecord_ID"), (std::vector<int64_t>{0, 0, 1, 1, 2}));

    CSubscriberSetupReport subscribers(Range(102, 108));
    CReportRequest subscriberRequest;
    FetchAndLoad(doc, subscribers, subscriberRequest);
    subscribers.BuildRowSets(Bytes(subscriberRequest));
    EXPECT_EQ(Column(Walk(*MakeSubscriberStatusSource(subscribers)), "MailboxNo"), inRange);

    CSecurityInfoReport security(AllMailboxes());
    CReportRequest securityRequest;
    FetchAndLoad(doc, security, securityRequest);
    EXPECT_EQ(securityRequest.allMailboxes, 1);
    security.BuildRowSets(Bytes(securityRequest));
    const auto secRows = Walk(*MakeSecurityInfoSource(security));
    EXPECT_EQ(Column(secRows, "MailboxNo"), (std::vector<int64_t>{101, 102, 104, 107, 110}));
    EXPECT_EQ(secRows[4].at("SubscriberAccessTotal"), reng::Value(unitsim::sampleSecurity(110).accessTotal));
}

TEST_F(console_reports_UsageFetch, UnitWideKindsReadTheirBlock) {
    CRaduradDoc doc(Services());

    CHourlyStatisticsReport hourly({});
    CReportRequest hourlyRequest;
    FetchAndLoad(doc, hourly, hourlyRequest);
    hourly.BuildRowSets(Bytes(hourlyRequest));
    const auto hourlySources = MakeHourlySources(hourly);
    EXPECT_EQ(Walk(*hourlySources.log).size(), 2u);
    // Two log records of 24 hours each give 2 * 24 = 48 rows.
    EXPECT_EQ(Walk(*hourlySources.ports).size(), 48u);

    CFaxCallReport fax({});
    CReportRequest faxRequest;
    FetchAndLoad(doc, fax, faxRequest);
    fax.BuildRowSets(Bytes(faxRequest));
    const auto faxRows = Walk(*MakeFaxCallSource(fax));
    // Fatal, because faxRows[1] below would read past the end of a shorter result.
    ASSERT_EQ(faxRows.size(), unitsim::sampleFaxCalls().size());
    EXPECT_EQ(Column(faxRows, "PortNo"), (std::vector<int64_t>{1, 6, 24}));
    EXPECT_EQ(faxRows[1].at("FaxTime"), reng::Value(QDateTime(QDate(2008, 3, 3), QTime(14, 50))));

    CCallHandlingReport handling({});
    CReportRequest handlingRequest;
    FetchAndLoad(doc, handling, handlingRequest);
    handling.BuildRowSets(Bytes(handlingRequest));
    const auto one = Walk(*MakeCallHandlingSource(handling));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].at("CallerDialedGreet"), reng::Value(10));
    EXPECT_EQ(one[0].at("Discn"), reng::Value(250));
}

TEST_F(console_reports_UsageFetch, ARefusedReadLeavesTheKindUnloaded) {
    // The refusal must be in place before the fetch. FetchAndLoad is not used in this test because
    // it asserts that the fetch succeeds.
    reportState->with([](unitsim::ReportsState& st) { st.refused.insert(unitsim::kCallHandlingReport); });
    CRaduradDoc doc(Services());
    CCallHandlingReport handling({});
    CReportRequest request;
    handling.GetRequest(request);
    EXPECT_FALSE(doc.FetchReports(&request));
    // The worker tells why once its window has closed.
    EXPECT_EQ(FrameTexts(1).size(), 1u);
    EXPECT_EQ(request.data.GetSize(), 0u);
    EXPECT_EQ(handling.LoadedBuffer(), nullptr);
}

}  // namespace
}  // namespace doctest
