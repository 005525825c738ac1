// The port, disk, e-mail and call account reports fetched from the unit
// simulator over loopback through the document, prepared from the fetched
// bytes and opened in the report engine with their data bound.
#include "tests/console/document/unitops_fixture.h"

#include "console/document/report_operations.h"
#include "console/reports/kinds/account_reports.h"
#include "console/reports/kinds/email_report.h"
#include "console/reports/kinds/port_common.h"
#include "console/reports/kinds/port_reports.h"
#include "outside/reportengine/report_engine.h"
#include "tests/support/qt_language.h"
#include "tools/unitsim/handlers_reports.h"
#include "tools/unitsim/handlers_reports_port.h"

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <functional>

namespace doctest {
namespace {

using namespace reports;

// Runs five report kinds end to end against a simulated unit: criteria build a report, the report
// fills a request, the document fetches the bytes, and the report loads them before its template
// is opened. Parameters are then set and the kind's data source is bound, and only after that are
// the pages formatted and checked. The fixture installs the simulator's handlers, and a
// process-wide mailbox list source, pointed at the test's own document, has to be cleared when the
// test ends.
const std::vector<uint32_t> kFetchMailboxes = {101, 102, 104, 107, 110, 215};

class console_reports_PortFetch : public UnitOpsTest {
protected:
    void SetUp() override {
        testsupport::App();  // the pages are painted with the platform's fonts
        UnitOpsTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the handlers would be installed on a fixture that failed to start.
        if (HasFatalFailure()) return;
        unitsim::installReportHandlers(sim, kFetchMailboxes);
        unitsim::installPortReportHandlers(sim, kFetchMailboxes);
    }
    void TearDown() override {
        // The test's source holds a reference to its local document, which is gone by now, so it
        // must not stay installed for a later test.
        SetReportMailboxListSource({});
        UnitOpsTest::TearDown();
    }
};

// Keeps a PNG of a report's first page for review.
void SavePage(reng::Report& report, const std::string& name) {
    const char* out = std::getenv("VP_SCREENSHOT_DIR");
    // Without the environment variable nothing is written, so ordinary runs leave no files behind.
    if (!out) return;
    std::filesystem::create_directories(out);
    const QSizeF size = report.MainView().PageSize();
    // The image is twice the page size in each direction to match the scale of 2.0 passed to
    // PaintPage; change both together or the page is cropped or leaves a margin.
    QImage image(size.toSize() * 2, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    report.PaintPage(1, painter, 2.0);
    painter.end();
    image.save(QString::fromStdString(std::string(out) + "/" + name + ".png"));
}

TEST_F(console_reports_PortFetch, EachKindFromTheUnitInItsTemplate) {
    radurad::CRaduradDoc doc(Services());
    // The list is read from the unit through the same document, so a report that asks for
    // mailboxes while loading causes further fetches.
    SetReportMailboxListSource([&doc](uint32_t first, uint32_t last) {
        std::vector<uint32_t> listed;
        for (auto it = radurad::CReportOperations(doc).ReadMailboxList(first, last); it.HasMore(); it.Next())
            listed.push_back(it.GetCurrent());
        return listed;
    });
    auto criteria = [](uint32_t flags, int32_t first, int32_t last) {
        CReportOutputOptions c;
        c.flags = flags;
        c.firstMailbox = first;
        c.lastMailbox = last;
        return c;
    };
    const CReportOutputOptions graph = criteria(CReportOutputOptions::kKindOption, 0, 0);
    const CReportOutputOptions byPort =
        criteria(CReportOutputOptions::kByPort | CReportOutputOptions::kAllMailboxes | CReportOutputOptions::kKindOption,
                 100, 999);
    // Without kAllMailboxes the range counts: of the six mailboxes only 102, 104 and 107 lie
    // within 102 to 107.
    const CReportOutputOptions byMailbox = criteria(CReportOutputOptions::kKindOption, 102, 107);
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CReport>()> make;
        size_t records;
        const char* text;  // a text the first page shows
    } cases[] = {
        {"email", [&] { return CreateEmailReport(graph); }, 6, "mbx215@example.com"},
        {"port_usage", [&] { return CreatePortUsageReport(graph); }, 24, "01:02:05"},
        {"hdd_usage", [&] { return CreateHddUsageReport(graph); }, 2, "1460"},
        // Two calls for each of the six mailboxes (the rows that give each
        // port its group are not shown).
        {"call_account_port", [&] { return CreateCallAccountPortReport(byPort); }, 12, "555011"},
        // Mailboxes 102, 104 and 107: two calls each.
        {"call_account_mbx", [&] { return CreateCallAccountMbxReport(byMailbox); }, 6, "555010"},
    };
    reng::Application app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = c.make();
        CReportRequest request;
        report->GetRequest(request);
        // A failed fetch ends the whole test, not just this case, because the steps below need the
        // fetched bytes.
        ASSERT_TRUE(doc.FetchReports(&request));
        report->LoadFromBuffer(request.data);

        auto opened = app.OpenReport(std::string(VP_REPORT_TEMPLATES) + "/" + report->TemplateFile());
        for (const QueuedParameter& p : report->Parameters())
            if (auto* field = opened->GetParameterFields().Find(p.name, p.subReport))
                std::visit([&](const auto& v) { field->SetCurrentValue(reng::Value(v)); }, p.value);
        // The kind is found by casting since the factories return the base type; the
        // CCallAccountReport cast serves both call account kinds.
        if (auto* k = dynamic_cast<CEmailReport*>(report.get())) k->BindToEngine(*opened);
        if (auto* k = dynamic_cast<CPortUsageReport*>(report.get())) k->BindToEngine(*opened);
        if (auto* k = dynamic_cast<CHddUsageReport*>(report.get())) k->BindToEngine(*opened);
        if (auto* k = dynamic_cast<CCallAccountReport*>(report.get())) k->BindToEngine(*opened);
        EXPECT_GE(opened->FormatPages(), 1);
        // Counts the records the main view shows, which for the port grouping is 12 calls and not
        // the extra rows its source also serves.
        EXPECT_EQ(c.records, opened->MainView().Records().values.size());
        EXPECT_TRUE(opened->FindText(c.text));
        SavePage(*opened, c.name);
    }
    EXPECT_TRUE(FrameTexts().empty());
}

}  // namespace
}  // namespace doctest
