// The mailbox information and custom service reports end to end without a
// window: the kind's request fetched from the simulated unit over loopback
// through the document, its data checked and loaded, and its template
// formatted over the loaded data; what the pages show is what the unit holds
// (its mailboxes and custom services).
#include "tests/console/document/unitops_fixture.h"
#include "tests/console/reports/kinds/report_data_fixture.h"

#include "console/reports/kinds/custom_report.h"
#include "console/reports/kinds/mbxinfo_report.h"
#include "console/reports/report_fields.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/handlers_reports.h"
#include "tools/unitsim/handlers_reports_mbxinfo.h"

using namespace reports;

namespace {

std::string TemplatePath(const char* file) {
    return std::string(REPORT_TEMPLATE_DIR) + "/" + file;
}

// Pages count from 1. The texts of all pages go into one list, so the report must be formatted
// before this is called.
std::vector<std::string> PageTexts(reng::Report& report) {
    std::vector<std::string> texts;
    for (int p = 1; p <= report.PageCount(); ++p)
        for (const reng::RenderedItem& item : report.MainView().Page(p).items)
            if (item.kind == reng::ItemKind::Text) texts.push_back(item.text);
    return texts;
}

// Compares whole items: a name that is only part of a longer text doesn't count as shown.
bool Shows(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class console_reports_Fetch : public doctest::UnitOpsTest {
protected:
    void SetUp() override {
        // The unit gets its data and report handlers before the base fixture is set up. A failed
        // load ends SetUp, and googletest then skips the test body.
        ASSERT_TRUE(unitsim::LoadRealisticUnit(sim, 10));
        std::vector<uint32_t> mailboxes;
        for (int n = 0; n < unitsim::kRealisticMailboxCount; ++n)
            mailboxes.push_back(static_cast<uint32_t>(unitsim::kFirstRealisticMailbox + n));
        reports = unitsim::installReportHandlers(sim, mailboxes);
        UnitOpsTest::SetUp();
    }
    // Fetches the report's request through the document and loads it.
    CReportRequest Fetch(CReport& report) {
        // The report fills in what it wants, the document fetches it, and the answer arrives in
        // request.data. A failed fetch doesn't stop the test here, so callers check the size or
        // count of the data before relying on it.
        CReportRequest request;
        report.GetRequest(request);
        radurad::CRaduradDoc doc(Services());
        EXPECT_TRUE(doc.FetchReports(&request));
        return request;
    }
    // The owner's first name of each mailbox record of the unit (layout 1.x).
    std::map<uint32_t, std::string> UnitOwners() {
        std::map<uint32_t, std::string> owners;
        const auto table = sim.table(1).value_or(unitsim::Bytes());
        // Each mailbox takes 1536 bytes, with its number in the first three and the first name at
        // 7; an incomplete record at the end is left out.
        for (size_t at = 0; at + 1536 <= table.size(); at += 1536)
            owners[BcdNumber(Field(table.data() + at, 3))] = NameText(Field(table.data() + at + 7, 20));
        return owners;
    }
    std::shared_ptr<unitsim::Reports> reports;
};

}  // namespace

TEST_F(console_reports_Fetch, AMailboxRangeShowsTheUnitsMailboxesOfTheRange) {
    RegisterMailboxInfoReport();
    CMailboxInfoReport report(103, 106, 0);
    CReportRequest request = Fetch(report);
    // A four-byte header and the records of mailboxes 103 to 106, both ends included.
    ASSERT_EQ(request.data.GetSize(), 4 + 4 * kMbxInfoRecordSize);
    report.LoadFromBuffer(request.data);
    // The report keeps the address of the buffer it was given, so the request has to stay alive
    // and in place while the report uses it.
    EXPECT_EQ(report.LoadedBuffer(), &request.data);

    reng::Application app;
    std::shared_ptr<reng::Report> opened = app.OpenReport(TemplatePath(kMbxInfoTemplate));
    BindMailboxInfoSources(*opened, std::span<const uint8_t>(request.data.GetBytes(), request.data.GetSize()));
    ASSERT_GE(opened->FormatPages(), 1);
    const auto texts = PageTexts(*opened);
    const auto owners = UnitOwners();
    // Two mailboxes on either side of the range are checked too, so a report that ignored its
    // limits would fail. This relies on the names outside the range not appearing as a text of
    // their own on the pages.
    for (uint32_t m = 101; m <= 108; ++m) {
        SCOPED_TRACE(m);
        ASSERT_TRUE(owners.count(m));
        // An empty name can't be looked for on the pages.
        if (owners.at(m).empty()) continue;
        EXPECT_EQ(Shows(texts, owners.at(m)), m >= 103 && m <= 106);
    }
}

TEST_F(console_reports_Fetch, AllMailboxesGiveOneRowEach) {
    RegisterMailboxInfoReport();
    // Limits of 0 with a last argument of 1 ask for all mailboxes, where the range above passes
    // its limits and 0.
    CMailboxInfoReport report(0, 0, 1);
    CReportRequest request = Fetch(report);
    const MbxInfoRecords records(std::span<const uint8_t>(request.data.GetBytes(), request.data.GetSize()));
    EXPECT_EQ(records.Count(), static_cast<uint32_t>(unitsim::kRealisticMailboxCount));
    const auto sources =
        BuildMailboxInfoSources(std::span<const uint8_t>(request.data.GetBytes(), request.data.GetSize()));
    // Table 12 has one row per mailbox, table 5 one per member of a distribution list.
    EXPECT_EQ(sources[12]->RowCount(), records.Count());
    // The realistic mailboxes carry personal distribution lists naming their neighbours.
    EXPECT_GT(sources[5]->RowCount(), 0u);
}

TEST_F(console_reports_Fetch, TheCustomServiceReportShowsTheUnitsServices) {
    RegisterCustomServiceReport();
    CCustomServiceReport report{CReportOutputOptions{}};
    CReportRequest request = Fetch(report);
    ASSERT_EQ(request.data.GetSize(), kCustomServiceDataSize);
    report.LoadFromBuffer(request.data);
    // The counters' clear date of the first entry: 1 March 2008, 08:30.
    const std::time_t cleared = report.ClearDate().Value();
    std::tm tm{};
    localtime_r(&cleared, &tm);
    EXPECT_EQ(tm.tm_year, 108);
    EXPECT_EQ(tm.tm_mon, 2);
    EXPECT_EQ(tm.tm_hour, 8);
    EXPECT_EQ(tm.tm_min, 30);

    reng::Application app;
    std::shared_ptr<reng::Report> opened = app.OpenReport(TemplatePath(kCustomServiceTemplate));
    BindCustomServiceSources(*opened, std::span<const uint8_t>(request.data.GetBytes(), request.data.GetSize()));
    ASSERT_GE(opened->FormatPages(), 1);
    const auto texts = PageTexts(*opened);
    // Every service the unit defines, by its name; none of the free ones.
    const auto services = sim.table(5).value_or(unitsim::Bytes());
    int defined = 0;
    // The unit's own table has 188 bytes per service; the second condition stops at the last whole
    // one if the table is shorter than 100 services.
    for (size_t n = 0; n < 100 && (n + 1) * 188 <= services.size(); ++n) {
        // A first byte of 0xFF marks a free service.
        if (services[n * 188] == 0xFF) continue;
        ++defined;
        const std::string name = NameText(Field(services.data() + n * 188 + 2, 32));
        if (!name.empty()) EXPECT_TRUE(Shows(texts, name)) << name;
    }
    // Without a defined service the loop above would check nothing and still pass.
    EXPECT_GT(defined, 0);
    // The loaded data has an entry for the free services too, so this count also shows that they
    // are filtered out of the report's records.
    EXPECT_EQ(opened->MainView().Records().values.size(), static_cast<size_t>(defined));
}

TEST(console_reports_UnitData, EveryLayoutsMailboxesKeepTheirNumbersAndNames) {
    // Layout 2.0 keeps four-byte mailbox numbers and its names one byte
    // later; the report records put them where the report reads them.
    for (int layout : {10, 20}) {
        SCOPED_TRACE(layout);
        unitsim::Config config;
        config.layout = layout;
        unitsim::Simulator unit(config);
        ASSERT_TRUE(unitsim::LoadRealisticUnit(unit, layout));
        // With an empty mailbox list the data covers every mailbox of the table, as the record
        // count below confirms.
        unitsim::installMailboxInfoReportData(unit, {});
        const auto table = unit.table(1).value_or(unitsim::Bytes());
        const size_t size = layout == 20 ? 1704 : 1536;
        // The extra byte of the mailbox number moves all the fields compared here: the first name
        // from 7 to 8, the last name from 27 to 28, the class of service from 55 to 56. The report
        // record keeps the positions of the three-byte layout for both.
        const size_t width = layout == 20 ? 4 : 3;
        const auto data = unit.table(unitsim::kMailboxInfoReport).value_or(unitsim::Bytes());
        const MbxInfoRecords records(data);
        ASSERT_EQ(records.Count(), table.size() / size);
        // Keeps the comparison below from passing on an empty unit.
        ASSERT_GT(records.Count(), 0u);
        const auto assign = unit.table(unitsim::kMailboxAssignReport).value_or(unitsim::Bytes());
        ASSERT_EQ(assign.size(), 4 + records.Count() * unitsim::kMailboxAssignRecordSize);
        for (uint32_t i = 0; i < records.Count(); ++i) {
            const uint8_t* mailbox = table.data() + i * size;
            const auto r = records.Record(i);
            EXPECT_EQ(mbxinfo::MailboxNumber(r), BcdNumber(Field(mailbox, width)));
            // The four bytes added to the number's width are the extension number that stands
            // between it and the names.
            EXPECT_EQ(NameText(Field(r.data() + 7, 20)), NameText(Field(mailbox + width + 4, 20)));
            EXPECT_EQ(NameText(Field(r.data() + 27, 20)), NameText(Field(mailbox + width + 24, 20)));
            EXPECT_EQ(r[55], mailbox[layout == 20 ? 56 : 55]) << "class of service";
            // The assignment data lists the mailboxes in the same order behind a four-byte header,
            // so entry i must agree with record i in number and class of service.
            const uint8_t* entry = assign.data() + 4 + i * unitsim::kMailboxAssignRecordSize;
            EXPECT_EQ(BcdNumber(Field(entry, 3)), mbxinfo::MailboxNumber(r));
            EXPECT_EQ(entry[47], r[55]);
        }
    }
}
