// The report base's renderer side: label translation through a kind's label
// table and the hook lists, the queued parameters, the template path, and
// OpenInEngine/Show of a report kind.
#include "console/reports/report_base_engine.h"
#include "console/document/paths.h"
#include "console/text/text_lookup.h"
#include "tests/console/reports/viewer_fixture.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <vector>

#include <thread>

using namespace reports;
using namespace viewertest;

namespace {

// Label table markers: area and section references after the marker bytes.
#define MARK(ref) "\x07\x08 " ref

// Expected texts are looked up in the loaded language instead of being spelled out, so the
// expectations hold for whichever language StartLanguage has loaded.
std::string T(const char* section, const char* key) {
    return text::GetSectionText(section, key);
}

// Reads the object back from the same open report that the translation changed in place. Areas and
// objects go by name, sections by a number that starts at 1.
std::string ObjectText(reng::Report& report, const char* area, int section, const char* object) {
    return report.GetArea(area).GetSection(section).Object(object).GetText();
}

// Gives each test its own freshly opened label template, because translating and applying
// parameters change the open report itself.
class console_reports_BaseEngine : public ::testing::Test {
protected:
    // The application object and the language have to be up before the template is opened and a
    // text is looked up. StopsAtTheCountAndAtAnEntryThatIsNoMarker also calls this by hand to get
    // an untouched report for each case.
    void SetUp() override {
        testsupport::App();
        ASSERT_TRUE(testsupport::StartLanguage());
        // The Application is a local that ends with SetUp, so the report has to stay usable
        // through m_report alone.
        reng::Application app;
        m_report = app.OpenReport(TestTemplate("labels.rpt"));
    }
    // Valid only once SetUp has reached its last line, since it dereferences m_report without a
    // test.
    reng::Report& Report() { return *m_report; }
    // Calling SetUp again replaces the pointer and so drops the report of the previous case.
    std::shared_ptr<reng::Report> m_report;
};

// Area 1 by index with its section by name, area 1 section 2, the details
// area by name, then the sub-report's header.
const ReportLabelEntry kLabels[] = {
    {MARK("1"), MARK("Title"), nullptr, 0, nullptr},
    {"Port Usage Report", "PARAMETERS", "IDRepPortUsage1", 0, nullptr},
    {MARK("1"), MARK("2"), nullptr, 0, nullptr},
    {"Minutes", "REPORTS", "IDTo4", 0, nullptr},
    {MARK("details"), MARK("1"), nullptr, 0, nullptr},
    {"Connect Time (%)", "REPORTS.PortUsageReport", "IDGraphTime", 0, nullptr},
    {"Calls", "REPORTS", "IDTotal3", 0, nullptr},
    {MARK("1"), MARK("1"), "Totals", 0, nullptr},
    {"Calls", "REPORTS", "IDPreviewTitle", 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr},
};

TEST_F(console_reports_BaseEngine, TranslatesTheLabelsOfEveryMarkedSection) {
    // The count is far larger than the table, so it is the closing null entry that ends the walk
    // here, not the count.
    TranslateTemplateLabels(Report(), kLabels, 0xFFFFFFFFu);
    EXPECT_EQ(ObjectText(Report(), "reportHeader", 1, "Heading"), T("PARAMETERS", "IDRepPortUsage1"));
    EXPECT_EQ(ObjectText(Report(), "reportHeader", 2, "Unit"), T("REPORTS", "IDTo4"));
    EXPECT_EQ(ObjectText(Report(), "details", 1, "Connect"), T("REPORTS.PortUsageReport", "IDGraphTime"));
    // The same label text in the sub-report takes the sub-report's entry.
    EXPECT_EQ(ObjectText(Report(), "details", 1, "Calls"), T("REPORTS", "IDTotal3"));
    // The sub-report is opened by name again here, so this also shows that a translation made
    // through an earlier opening stays in the report.
    EXPECT_EQ(Report().OpenSubreport("Totals").GetArea(1).GetSection(1).Object("SubHeading").GetText(),
              T("REPORTS", "IDPreviewTitle"));
    // A text that no entry names keeps its text.
    EXPECT_EQ(ObjectText(Report(), "reportHeader", 1, "Other"), "Left alone");
}

// The sub-report, a section of the main report, then the sub-report again:
// the third section's labels are the sub-report's.
TEST_F(console_reports_BaseEngine, ASubReportNamedAgainAfterTheMainReportKeepsItsAreas) {
    // The first label matches nothing on purpose: its section is there only so that the sub-report
    // is opened before the main report is visited. Entries 0 and 1 go to Totals, 2 and 3 return to
    // the main report because their marker names no sub-report, and 4 and 5 go to Totals again.
    const ReportLabelEntry table[] = {
        {MARK("1"), MARK("1"), "Totals", 0, nullptr},
        {"Not in the section", "REPORTS", "IDTotal3", 0, nullptr},
        {MARK("1"), MARK("Title"), nullptr, 0, nullptr},
        {"Port Usage Report", "PARAMETERS", "IDRepPortUsage1", 0, nullptr},
        {MARK("1"), MARK("1"), "Totals", 0, nullptr},
        {"Calls", "REPORTS", "IDPreviewTitle", 0, nullptr},
        {nullptr, nullptr, nullptr, 0, nullptr},
    };
    TranslateTemplateLabels(Report(), table, 0xFFFFFFFFu);
    EXPECT_EQ(ObjectText(Report(), "reportHeader", 1, "Heading"), T("PARAMETERS", "IDRepPortUsage1"));
    // If the third marker were resolved in the main report, its area 1, section 1 would be
    // searched for "Calls" and SubHeading would keep the template's text.
    EXPECT_EQ(Report().OpenSubreport("Totals").GetArea(1).GetSection(1).Object("SubHeading").GetText(),
              T("REPORTS", "IDPreviewTitle"));
}

TEST_F(console_reports_BaseEngine, StopsAtTheCountAndAtAnEntryThatIsNoMarker) {
    // Each case owns its table as a vector, so data() can be handed over as the plain entry array
    // the translation expects. The two flags say whether the heading of section 1 and the unit of
    // section 2 are expected to change.
    struct Case {
        const char* name;
        std::vector<ReportLabelEntry> table;
        uint32_t count;
        bool headingTranslated;
        bool unitTranslated;
    };
    // kLabels[0] and [1] are the marker and label of the heading, [2] and [3] those of the unit,
    // and {} is an end entry. The count covers markers as well as labels: 2 takes in the first
    // marker and its label, while 3 reaches the second marker but stops before "Minutes".
    const Case cases[] = {
        {"first entry is a label", {kLabels[1], kLabels[0], kLabels[1], {}}, 0xFFFFFFFFu, false, false},
        {"section word is no marker",
         {{MARK("1"), "Title", nullptr, 0, nullptr}, kLabels[1], {}},
         0xFFFFFFFFu,
         false,
         false},
        {"count 1 translates nothing", {kLabels[0], kLabels[1], {}}, 1, false, false},
        {"count 2 stops after the first section", {kLabels[0], kLabels[1], kLabels[2], kLabels[3], {}}, 2, true, false},
        {"count 3 does not reach the second section's labels",
         {kLabels[0], kLabels[1], kLabels[2], kLabels[3], {}},
         3,
         true,
         false},
        {"the end entry stops", {kLabels[0], kLabels[1], kLabels[2], kLabels[3], {}}, 0xFFFFFFFFu, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reopens the template, because a heading translated by one case would otherwise still
        // look translated in the next.
        SetUp();
        TranslateTemplateLabels(Report(), c.table.data(), c.count);
        // Compares with the template's own wording, not with the translation, so one flag can
        // express both outcomes. This needs a loaded language whose text differs from the
        // template's.
        EXPECT_EQ(ObjectText(Report(), "reportHeader", 1, "Heading") != "Port Usage Report", c.headingTranslated);
        EXPECT_EQ(ObjectText(Report(), "reportHeader", 2, "Unit") != "Minutes", c.unitTranslated);
    }
}

TEST_F(console_reports_BaseEngine, AsksTheHooksInListOrderOnlyForLabelsWithAHookCode) {
    // Both logs are declared before the hooks that capture them by reference, so they are
    // destroyed after the hook objects.
    std::vector<std::string> asked;
    std::vector<std::string> formatted;
    // The first text hook handles code 2 only, the second code 1 only.
    ScopedLabelHook first(LabelTextHook([&](const std::string& text, int32_t code, const std::string& arg) {
        asked.push_back("first " + std::to_string(code) + " " + arg);
        // An empty optional passes the label on to the next hook, while a text ends the walk and
        // becomes the label.
        return code == 2 ? std::optional<std::string>(text + arg) : std::nullopt;
    }));
    ScopedLabelHook second(LabelTextHook([&](const std::string& text, int32_t code, const std::string&) {
        asked.push_back("second " + std::to_string(code));
        return code == 1 ? std::optional<std::string>(text + " :") : std::nullopt;
    }));
    // Format hooks: the first passes, the second ends the walk, the third is never asked.
    ScopedLabelHook fmtA(ObjectFormatHook([&](reng::ReportObject& o, int32_t code, const std::string&) {
        formatted.push_back("a " + o.Name() + " " + std::to_string(code));
        // The size is changed although this hook then returns false. The check for 0.7 below shows
        // that passing on does not undo what a hook did to the object.
        o.SetSizeFactor(0.7);
        return false;
    }));
    ScopedLabelHook fmtB(ObjectFormatHook([&](reng::ReportObject& o, int32_t, const std::string&) {
        formatted.push_back("b " + o.Name());
        // Returning true ends the walk, which is why no "c" entry appears in the log.
        return true;
    }));
    ScopedLabelHook fmtC(ObjectFormatHook([&](reng::ReportObject& o, int32_t, const std::string&) {
        formatted.push_back("c " + o.Name());
        return false;
    }));
    // The fourth member is the hook code and the fifth the argument for the hooks. The heading has
    // code 1 without an argument, Connect has code 2 with " [%]", and Calls has code 0.
    const ReportLabelEntry table[] = {
        {MARK("1"), MARK("1"), nullptr, 0, nullptr},
        {"Port Usage Report", "PARAMETERS", "IDRepPortUsage1", 1, nullptr},
        {MARK("details"), MARK("1"), nullptr, 0, nullptr},
        {"Connect Time (%)", "REPORTS", "IDTo4", 2, " [%]"},
        {"Calls", "REPORTS", "IDTotal3", 0, nullptr},
        {nullptr, nullptr, nullptr, 0, nullptr},
    };
    TranslateTemplateLabels(Report(), table, 0xFFFFFFFFu);

    // The suffix follows the translated text, so text hooks receive the translation and not the
    // template's wording.
    EXPECT_EQ(ObjectText(Report(), "reportHeader", 1, "Heading"), T("PARAMETERS", "IDRepPortUsage1") + " :");
    EXPECT_EQ(ObjectText(Report(), "details", 1, "Connect"), T("REPORTS", "IDTo4") + " [%]");
    EXPECT_EQ(ObjectText(Report(), "details", 1, "Calls"), T("REPORTS", "IDTotal3"));
    // Code 1 passes the first hook; code 2 stops at it; code 0 asks nobody.
    EXPECT_EQ(asked, (std::vector<std::string>{"first 1 ", "second 1", "first 2  [%]"}));
    // The format hooks run for the same two labels as the text hooks, and Calls with code 0 is
    // missing from this log too.
    EXPECT_EQ(formatted, (std::vector<std::string>{"a Heading 1", "b Heading", "a Connect 2", "b Connect"}));
    EXPECT_DOUBLE_EQ(Report().GetArea(1).GetSection(1).Object("Heading").GetSizeFactor(), 0.7);
    // Calls lies in the same section as Connect, so its unchanged factor shows that the hooks work
    // on single objects and not on whole sections.
    EXPECT_DOUBLE_EQ(Report().GetArea("details").GetSection(1).Object("Calls").GetSizeFactor(), 1.0);
}

TEST_F(console_reports_BaseEngine, ARemovedHookIsNoLongerAsked) {
    int calls = 0;
    // Registered without the scoped helper, since the removal by id is what is tested here. The
    // lambda captures a local by reference and must be out of the list before the test returns.
    const LabelHookId id = AppendLabelTextHook([&](const std::string&, int32_t, const std::string&) {
        ++calls;
        return std::optional<std::string>("hooked");
    });
    EXPECT_EQ(AskLabelTextHooks("x", 1, ""), std::optional<std::string>("hooked"));
    RemoveLabelTextHook(id);
    // Holds only if no other text hook is registered at this point, so a hook left behind by
    // another test in the same process would make this fail.
    EXPECT_FALSE(HasLabelTextHooks());
    EXPECT_EQ(AskLabelTextHooks("x", 1, ""), std::nullopt);
    // One call from the first question and none from the second: the hook was really not run,
    // rather than run with its answer dropped.
    EXPECT_EQ(calls, 1);
}

TEST_F(console_reports_BaseEngine, AMarkerThatNamesNoAreaIsARendererError) {
    // The label after the marker is a valid one, so the area reference is the only thing in this
    // table that can raise the error.
    const ReportLabelEntry table[] = {
        {MARK("Nowhere"), MARK("1"), nullptr, 0, nullptr},
        {"Calls", "REPORTS", "IDTotal3", 0, nullptr},
        {nullptr, nullptr, nullptr, 0, nullptr},
    };
    try {
        TranslateTemplateLabels(Report(), table, 0xFFFFFFFFu);
        FAIL() << "no error";
    } catch (const radurad::Exception& e) {
        EXPECT_EQ(e.kind(), radurad::Exception::kCom);
        // The message has to carry the area's name, so that the faulty table entry can be found
        // from the error alone.
        EXPECT_NE(std::string(e.text()).find("Nowhere"), std::string::npos);
    }
}

TEST_F(console_reports_BaseEngine, AppliesQueuedParametersToTheReportAndItsSubReports) {
    // An entry holds the sub-report, the parameter name and the value. The values are written with
    // their exact types, so that each one states which alternative of the variant it fills.
    const std::vector<QueuedParameter> queue = {
        {"", "EuropeanDate", true},
        {"", "Count", int32_t{12}},
        {"Totals", "SubTitle", std::string("Sub")},
        {"", "P_EDate", std::string("5-March-04")},
    };
    ApplyTemplateParameters(Report(), queue);
    reng::ParameterFields& fields = Report().GetParameterFields();
    EXPECT_EQ(fields.Find("EuropeanDate")->CurrentValue(), reng::Value(true));
    EXPECT_EQ(fields.Find("Count")->CurrentValue().ToInteger(), 12);
    EXPECT_EQ(fields.Find("P_EDate")->CurrentValue().ToText(), "5-March-04");
    // The value is found in the sub-report's own parameter fields, which are separate from those
    // of the main report.
    EXPECT_EQ(Report().OpenSubreport("Totals").GetParameterFields().Find("SubTitle")->CurrentValue().ToText(), "Sub");
}

TEST_F(console_reports_BaseEngine, AParameterTheTemplateLacksIsPassedOverARefusedValueIsAnError) {
    // The unknown name comes first in the queue, so the value 3 in Count shows that it is skipped
    // without ending the pass over the rest.
    ApplyTemplateParameters(Report(), {{"", "Nope", true}, {"", "Count", int32_t{3}}});
    EXPECT_EQ(Report().GetParameterFields().Find("Count")->CurrentValue().ToInteger(), 3);
    struct Case {
        const char* name;
        QueuedParameter parameter;
        const char* mentioned;
    };
    const Case cases[] = {
        {"unknown sub-report", {"Elsewhere", "SubTitle", std::string("x")}, "Elsewhere"},
        {"text for a number", {"", "Count", std::string("many")}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Each parameter is queued alone, so the error can come from no other entry. A missing
            // error is recorded with ADD_FAILURE, which lets the loop go on to the next case,
            // where FAIL would leave the test.
            ApplyTemplateParameters(Report(), {c.parameter});
            ADD_FAILURE() << "no error";
        } catch (const radurad::Exception& e) {
            EXPECT_EQ(e.kind(), radurad::Exception::kCom);
            EXPECT_NE(std::string(e.text()).find(c.mentioned), std::string::npos) << e.text();
        }
    }
}

TEST_F(console_reports_BaseEngine, TemplatePathsLieInTheProgramsReportsFolderAndAreLimited) {
    // Both tests that compare a text from REPORTS.Errors make this call first.
    InitReportBaseTexts();
    EXPECT_EQ(BuildTemplatePath("port_usage3.rpt"), radurad::GetProgramFilePath("Reports") + "/port_usage3.rpt");
    const std::string folder = radurad::GetProgramFilePath("Reports") + "/";
    // The limit covers the whole path with folder and slash, not just the file name. A name of
    // kMaxTemplatePath - folder.size() characters makes the path exactly as long as the limit and
    // is accepted; the one below is a single character longer and is refused.
    EXPECT_NO_THROW(BuildTemplatePath(std::string(kMaxTemplatePath - folder.size(), 'a')));
    try {
        BuildTemplatePath(std::string(kMaxTemplatePath - folder.size() + 1, 'a'));
        FAIL() << "no error";
    } catch (const radurad::Exception& e) {
        EXPECT_EQ(std::string(e.text()), T("REPORTS.Errors", "IDErrorRptName"));
    }
}

// A report kind whose template is the label test template.
class LabelReport : public CReport {
public:
    // The template file is the only thing a test can vary, so the same kind serves both for the
    // installed template and for one that does not exist.
    explicit LabelReport(std::string file) : CReport("Label test", std::move(file), 23, nullptr) {}
    void ReadData(std::span<const uint8_t>) override {}
    // Opening comes before the parameter is set. When the template cannot be opened the exception
    // leaves from the first line and the parameter is not queued.
    void Prepare(std::span<const uint8_t>) override {
        RequestOpenInEngine();
        SetParameter("EuropeanDate", true);
    }
};

// Counts the renderer's call before formatting. The factory in the test returns this same object,
// so the count can be read after the pages are done.
class RecordingSink : public reng::IReportEvents {
public:
    void OnBeforeFormatting(reng::Report&) override { ++calls; }
    int calls = 0;
};

// Installs the label template under a file name of its own in the report folder, where a report
// kind looks for its template, and takes it away again after each test.
class console_reports_OpenInEngine : public console_reports_BaseEngine {
protected:
    void SetUp() override {
        console_reports_BaseEngine::SetUp();
        InstallTemplate("labels.rpt", "viewer_labels_test.rpt");
    }
    // The runners and the sink factory outlive the test that set them, and the lambdas set here
    // capture that test's locals by reference. Without the reset a later test would call into
    // variables that no longer exist.
    void TearDown() override {
        std::filesystem::remove(GetReportFolderPath("viewer_labels_test.rpt"));
        SetReportShowRunner({});
        SetReportEventSinkFactory({});
        SetEngineThreadRunner({});
    }
};

TEST_F(console_reports_OpenInEngine, OpensTheKindsTemplateTranslatesItAndQueuesTheReportDate) {
    auto sink = std::make_shared<RecordingSink>();
    CReport* sinkOwner = nullptr;
    // Has to be set before the report is opened, since opening is where the sink gets attached.
    // The captured address shows which report the factory was asked for.
    SetReportEventSinkFactory([&](CReport& r) {
        sinkOwner = &r;
        return sink;
    });
    LabelReport report("viewer_labels_test.rpt");
    // The label table must be known before OpenInEngine, which translates the template as part of
    // opening it; nothing here calls the translation separately.
    report.SetTemplateTexts(kLabels);
    // Calls OpenInEngine directly and not through Prepare, so the parameters counted below are
    // just those that opening itself queues.
    ASSERT_TRUE(report.OpenInEngine(report.TemplateFile()));
    ASSERT_NE(report.EngineReport(), nullptr);
    EXPECT_EQ(ObjectText(*report.EngineReport(), "reportHeader", 1, "Heading"), T("PARAMETERS", "IDRepPortUsage1"));
    // The report date, then the date form of the template's dates (it has
    // no clock form).
    ASSERT_EQ(report.Parameters().size(), 2u);
    EXPECT_EQ(report.Parameters()[0].name, "P_EDate");
    EXPECT_FALSE(std::get<std::string>(report.Parameters()[0].value).empty());
    EXPECT_EQ(report.Parameters()[1].name, "EuropeanDate");
    // The sink hears the renderer before the first page.
    EXPECT_EQ(sinkOwner, &report);
    // A source with one column and no rows lets the pages be formatted without any database
    // connection.
    report.EngineReport()->GetDatabase().SetDataSource(std::make_shared<reng::TableDataSource>(
        std::vector<reng::TableDataSource::Column>{{"Id"}}, std::vector<std::vector<reng::Value>>{}));
    report.EngineReport()->FormatPages();
    // One formatting run gives one call, whatever the number of pages.
    EXPECT_EQ(sink->calls, 1);
}

TEST_F(console_reports_OpenInEngine, AMissingTemplateGivesTheAnonymousError) {
    InitReportBaseTexts();
    LabelReport report("viewer_missing_test.rpt");
    try {
        report.OpenInEngine(report.TemplateFile());
        FAIL() << "no error";
    } catch (const radurad::Exception& e) {
        EXPECT_EQ(std::string(e.text()), T("REPORTS.Errors", "IDErrorAnonymous"));
    }
    // A failed opening leaves no half-opened report behind, so EngineReport stays null and can be
    // used to tell whether opening succeeded.
    EXPECT_EQ(report.EngineReport(), nullptr);
}

TEST_F(console_reports_OpenInEngine, AWorkerOpensTheTemplateOnTheRenderersThread) {
    // The runner stands for the user-interface thread.
    std::thread::id ranOn;
    // The runner must not return before the call is done: the join keeps the referenced call
    // alive, and it makes ranOn and the opened report visible to the waiting thread.
    SetEngineThreadRunner([&](const std::function<void()>& call) {
        std::thread ui([&] {
            ranOn = std::this_thread::get_id();
            // An exception that left a std::thread's function would end the process. The call
            // therefore has to catch its own failure and hand it back, which the second half of
            // this test depends on.
            call();
        });
        ui.join();
    });
    LabelReport report("viewer_labels_test.rpt");
    // Prepare runs on a thread of its own, so the request to open the template does not come from
    // the thread the test runs on.
    std::thread worker([&] { report.Prepare({}); });
    worker.join();
    // A default-constructed id stands for no thread, so any other value proves that the runner was
    // used.
    EXPECT_NE(ranOn, std::thread::id());
    EXPECT_NE(report.EngineReport(), nullptr);

    // A failure there comes back to the worker.
    LabelReport missing("viewer_missing_test.rpt");
    bool thrown = false;
    // The exception has to be caught inside this thread, since it cannot cross over to the test's
    // thread. The plain bool may be read only after the join.
    std::thread failing([&] {
        try {
            missing.Prepare({});
        } catch (const radurad::Exception&) {
            thrown = true;
        }
    });
    failing.join();
    EXPECT_TRUE(thrown);
}

TEST_F(console_reports_OpenInEngine, ShowAppliesTheParametersBeforeThePreviewRuns) {
    LabelReport report("viewer_labels_test.rpt");
    EXPECT_FALSE(report.Show(0)) << "nothing to show before the template is open";
    // Opens the template and queues EuropeanDate, but leaves the queue unapplied until Show.
    report.Prepare({});
    EXPECT_FALSE(report.Show(0)) << "no preview in the program";
    reng::Value seen;
    SetReportShowRunner([&](CReport& shown) {
        // Copies the field's value at the moment the preview would start. If Show applied the
        // queue only after the runner, this would be the value from before the queue.
        seen = shown.EngineReport()->GetParameterFields().Find("EuropeanDate")->CurrentValue();
    });
    EXPECT_TRUE(report.Show(0));
    EXPECT_EQ(seen, reng::Value(true));
}

// A template label of two lines keeps them when its translation is one line:
// broken at its blanks as evenly as the words allow, below the template's
// leading empty lines.
TEST(console_reports_LabelLines, ATranslationOfOneLineTakesTheTemplatesLines) {
    // "\r\n" counts as one break, so "Total\r\nMessage\rDelivery" has three lines and the three
    // translated words get one each, joined by "\r". "Status" has fewer words than the template
    // has lines and stays on one line, and a translation with breaks of its own is taken
    // unchanged.
    const struct {
        const char* templateText;
        const char* translated;
        const char* shown;
    } cases[] = {
        {"Message Device\rNotification", "Message Device Notification", "Message Device\rNotification"},
        {"\rConnect Time", "Connect Time", "\rConnect Time"},
        {"Total\r\nMessage\rDelivery", "External Message Delivery", "External\rMessage\rDelivery"},
        {"Message\rStatus", "Status", "Status"},
        {"One line", "Another line", "Another line"},
        {"Two\rlines", "Its own\rlines", "Its own\rlines"},
        {"\r\rHeading", "Heading", "\r\rHeading"},
    };
    for (const auto& c : cases) EXPECT_EQ(WrapLikeTemplate(c.templateText, c.translated), c.shown) << c.templateText;
}

// Every report kind's template rendered without rows: each label of its
// pages, once its two-line labels are given as one line of their own words
// (as a translation gives them), fits its box in the font it is drawn in.
TEST(console_reports_LabelLines, EveryLabelOfEveryTemplateFitsItsBox) {
    // Fonts and their metrics need Qt's application object, so this comes before anything is
    // measured.
    testsupport::App();
    // Page units are points: a font of size s measured on a 72 dpi device.
    QImage device(1, 1, QImage::Format_ARGB32);
    // 72 dots per inch divided by 0.0254 metres per inch is 2834.6, rounded to 2835. One device
    // pixel then equals one point, and widths can be compared with the page's boxes directly.
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    // Counted so that the test cannot pass by finding nothing to measure.
    int templates = 0, labels = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SourceDir() + "/reports/templates")) {
        if (entry.path().extension() != ".rpt") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        reng::Application app;
        std::shared_ptr<reng::Report> report;
        try {
            report = app.OpenReport(entry.path().string());
            // The labels of several lines as a translation of one line gives them.
            for (int a = 1; a <= report->AreaCount(); ++a)
                for (int sec = 1; sec <= report->GetArea(a).SectionCount(); ++sec) {
                    reng::Section& section = report->GetArea(a).GetSection(sec);
                    for (int o = 1; o <= section.ObjectCount(); ++o) {
                        reng::ReportObject& object = section.Object(o);
                        if (!object.IsTextObject()) continue;
                        const std::string text = object.GetText();
                        // Labels of one line are left alone, since wrapping would have no template
                        // lines to follow.
                        if (text.find_first_of("\r\n") == std::string::npos) continue;
                        std::string oneLine;
                        // Turns each run of breaks into one blank: in "Total\r\nMessage" the "\r"
                        // adds a blank and the "\n" finds it already there. Breaks at the start
                        // add nothing because oneLine is still empty, and WrapLikeTemplate
                        // restores them from the template's text.
                        for (char c : text)
                            if (c != '\r' && c != '\n') oneLine += c;
                            else if (!oneLine.empty() && oneLine.back() != ' ') oneLine += ' ';
                        // Must happen before FormatPages, because the rendered items measured
                        // below are made from the object's text at that time.
                        object.SetText(WrapLikeTemplate(text, oneLine));
                    }
                }
            reng::Database& db = report->GetDatabase();
            // Each table gets an empty source with its own field names and types, so that the
            // template's fields still find their columns although there are no rows.
            for (int t = 1; t <= db.TableCount(); ++t) {
                reng::Table& table = db.GetTable(t);
                std::vector<reng::TableDataSource::Column> columns;
                for (int f = 1; f <= table.FieldCount(); ++f)
                    columns.push_back({table.Field(f).Name(), table.Field(f).Type()});
                table.SetDataSource(std::make_shared<reng::TableDataSource>(std::move(columns),
                                                                            std::vector<std::vector<reng::Value>>{}));
            }
            // Even without rows a report must give a first page, since Page(1) is read below.
            ASSERT_GE(report->FormatPages(), 1);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            // Goes on with the next template after the failure is recorded, so one run reports all
            // templates that cannot be rendered.
            continue;
        }
        ++templates;
        // Only the first page is measured.
        const reng::RenderedPage& page = report->MainView().Page(1);
        for (const reng::RenderedItem& item : page.items) {
            if (item.kind != reng::ItemKind::Text || item.text.empty()) continue;
            QFont font(QString::fromStdString(item.font.family));
            font.setPointSizeF(item.font.pointSize);
            font.setBold(item.font.bold);
            font.setItalic(item.font.italic);
            // Measuring against the 72 dpi image instead of the screen keeps the widths in page
            // units on any machine.
            const QFontMetricsF metrics(font, &device);
            // Rendered text separates its lines with "\n", unlike the labels in the template with
            // their "\r". Each line is measured alone and may exceed the box by half a point,
            // which leaves room for rounding.
            for (const QString& line : QString::fromStdString(item.text).split('\n'))
                EXPECT_LE(metrics.horizontalAdvance(line), item.rect.width() + 0.5)
                    << item.objectName << ": " << line.toStdString() << " at " << item.font.pointSize << " pt";
            ++labels;
        }
    }
    // Lower bounds and not exact numbers, so templates can be added without touching the test
    // while an empty folder still fails it.
    EXPECT_GT(templates, 5);
    EXPECT_GT(labels, 50);
}

}  // namespace
