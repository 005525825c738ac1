// The report event sink: the queued parameters reach the report's fields at
// the renderer's first event, in order, with the message; a refused entry
// stops the walk; the automation name and call rules.
#include "console/reports/export/report_event_sink.h"
#include "console/common/shell_text.h"
#include "export_test_support.h"

#include <gtest/gtest.h>

namespace {

using reports::CReportDispatchSink;
using reports::CReportEventSink;
using reports::QueuedParameter;
namespace result = reports::sink_result;

// The three defaults ("none", 0 and false) differ from the values the tests queue, so a changed
// value shows that the sink has set it. The report header prints {?P_Title}, which lets a test
// look for the title on a formatted page as well.
const char* kSinkTemplate = R"({"format": "reng-template", "version": 1, "name": "Params",
  "page": {"size": [300, 150], "margins": [20, 20, 20, 20]},
  "tables": [{"name": "T", "fields": [{"name": "Id", "type": "integer"}]}],
  "parameters": [{"name": "P_Title", "type": "text", "default": "none"},
                 {"name": "P_First", "type": "integer", "default": 0},
                 {"name": "Graph", "type": "boolean", "default": false}],
  "areas": [{"kind": "reportHeader", "sections": [{"height": 20, "objects": [
    {"type": "field", "name": "Title", "rect": [0, 0, 200, 14], "value": "{?P_Title}"}]}]},
   {"kind": "details", "sections": [{"height": 20, "objects": [
    {"type": "field", "name": "IdField", "rect": [0, 0, 30, 14], "value": "{T.Id}"}]}]}]})";

// SetUp runs before each test, so every test starts with a new report whose parameters hold the
// template's defaults.
class EventSink : public exporttest::ExportTest {
protected:
    void SetUp() override {
        exporttest::ExportTest::SetUp();
        m_report = reng::Application().OpenReportFromText(kSinkTemplate, "params.rpt");
        // The two rows come from memory and match the template's single Id column, so formatting
        // pages needs no database.
        m_report->GetDatabase().SetDataSource(std::make_shared<reng::TableDataSource>(
            std::vector<reng::TableDataSource::Column>{{"Id", reng::FieldType::Integer}},
            std::vector<std::vector<reng::Value>>{{1}, {2}}));
    }
    // The result of Find is used without a check, so the name must be a parameter that the
    // template declares.
    reng::Value Current(const char* name) { return m_report->GetParameterFields().Find(name)->CurrentValue(); }

    std::shared_ptr<reng::Report> m_report;
    exporttest::RecordingBoxes m_boxes;
};

TEST_F(EventSink, FirstEventSetsEveryParameterOnlyForArgumentZero) {
    // The second entry carries a subreport name and a lower-case "p_first". The value 100 can
    // reach P_First only if the lookup ignores the case and does not go by the subreport.
    const std::vector<QueuedParameter> params = {
        {"", "P_Title", std::string("Ports 1-8")}, {"Sub", "p_first", int32_t{100}}, {"", "Graph", true}};
    // The sink receives the address of the list, so the list is declared first and outlives it.
    CReportEventSink sink(&params, m_report, &m_boxes);
    // The call with 1 has to come before the call with 0: once the parameters are set, an
    // unchanged title could no longer be shown.
    EXPECT_EQ(sink.FirstEvent(1), result::kFalse);
    EXPECT_EQ(Current("P_Title"), reng::Value("none"));
    EXPECT_TRUE(m_boxes.shown.empty());

    EXPECT_EQ(sink.FirstEvent(0), result::kOk);
    EXPECT_EQ(Current("P_Title"), reng::Value("Ports 1-8"));
    // The subreport name is not used: the main report's field takes it.
    EXPECT_EQ(Current("P_First").ToInteger(), 100);
    EXPECT_EQ(Current("Graph").ToBool(), true);
    // Three parameters still give one message, for the whole list.
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].first, radurad::T(reports::kParametersAppliedKey));
    EXPECT_EQ(m_boxes.shown[0].second, radurad::mb::kOk | radurad::mb::kIconInformation);
    EXPECT_EQ(sink.SecondEvent() | sink.ThirdEvent() | sink.FourthEvent(), result::kOk);
}

// The walk does not roll back: entries before the refused one keep their new values, and the
// result and the absent message tell that the list was not finished.
TEST_F(EventSink, ARefusedEntryStopsTheWalkWithoutMessage) {
    struct Case {
        const char* name;
        std::vector<QueuedParameter> params;
        int32_t result;
        const char* title;
        size_t messages;
    };
    // An empty list counts as success and shows the message. In the second case P_Title takes
    // "set", P_Missing is not declared and ends the walk, so Graph is not reached. In the third,
    // "many" is no integer for P_First, after P_Title has already become "again".
    const std::vector<Case> cases = {
        {"empty list", {}, result::kOk, "none", 1},
        {"unknown name",
         {{"", "P_Title", std::string("set")}, {"", "P_Missing", true}, {"", "Graph", true}},
         result::kFalse,
         "set",
         0},
        {"value refused",
         {{"", "P_Title", std::string("again")}, {"", "P_First", std::string("many")}},
         result::kFalse,
         "again",
         0},
    };
    // The cases share one report and run in this order: "none" can only be expected first, because
    // the later cases change the title for good.
    for (const Case& c : cases) {
        m_boxes.shown.clear();
        CReportDispatchSink dispatch(&c.params, m_report.get(), &m_boxes);
        EXPECT_EQ(dispatch.ApplyParameters(), c.result) << c.name;
        EXPECT_EQ(Current("P_Title"), reng::Value(c.title)) << c.name;
        EXPECT_EQ(m_boxes.shown.size(), c.messages) << c.name;
        // Graph is queued in the second case alone, behind the refused entry, so a value of true
        // would mean the walk went on.
        if (c.result == result::kFalse) EXPECT_EQ(Current("Graph").ToBool(), false) << "later entries are skipped";
    }
}

TEST_F(EventSink, ConnectedSinkSetsTheParametersBeforeTheFirstPage) {
    const std::vector<QueuedParameter> params = {{"", "P_Title", std::string("Port usage")}};
    // The sink must be connected before FormatPages, because the parameters are set from an event
    // raised during formatting. A null message target is accepted here.
    const int cookie = reports::ConnectReportEventSink(m_report, &params, nullptr);
    EXPECT_GE(m_report->FormatPages(), 1);
    bool shown = false;
    for (const reng::RenderedItem& item : m_report->MainView().Page(1).items) shown |= item.text == "Port usage";
    EXPECT_TRUE(shown);
    // The report is a fixture member and outlives the local list the sink points to, so the sink
    // is disconnected before the list goes out of scope.
    m_report->Unadvise(cookie);
}

TEST_F(EventSink, NameLookupAndCallRules) {
    struct Case {
        bool nullIid;
        std::vector<std::string> names;
        int32_t result;
        std::vector<int32_t> ids;
    };
    // "Format" has id 1 in whatever case it is written, but only as a single name with a null
    // interface id. On failure every requested name gets -1: {"Format", "x"} gives {-1, -1}
    // although the first name is known.
    const std::vector<Case> cases = {
        {true, {"Format"}, result::kOk, {1}},
        {true, {"FORMAT"}, result::kOk, {1}},
        {false, {"Format"}, result::kUnknownName, {-1}},
        {true, {"Format", "x"}, result::kUnknownName, {-1, -1}},
        {true, {"Print"}, result::kUnknownName, {-1}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> ids;
        EXPECT_EQ(CReportDispatchSink::GetIDsOfNames(c.nullIid, c.names, ids), c.result) << c.names[0];
        EXPECT_EQ(ids, c.ids) << c.names[0];
    }
    const std::vector<QueuedParameter> params = {{"", "P_Title", std::string("called")}};
    CReportDispatchSink dispatch(&params, m_report.get(), nullptr);
    // The first argument is the member id and the second the kind of call: 2 reads a property, 1
    // calls a method. Member 2 is refused here for the kind alone, since the same id succeeds
    // below with 1.
    EXPECT_EQ(dispatch.Invoke(2, 2), result::kMemberNotFound) << "a property read is not served";
    EXPECT_EQ(Current("P_Title"), reng::Value("none"));
    EXPECT_EQ(dispatch.Invoke(1, 1), result::kOk);
    // An id outside the served members is refused even when the kind of call is right.
    EXPECT_EQ(dispatch.Invoke(5, 1), result::kMemberNotFound);
    EXPECT_EQ(dispatch.Invoke(2, 1), result::kOk);
    EXPECT_EQ(Current("P_Title"), reng::Value("called"));
}

}  // namespace
