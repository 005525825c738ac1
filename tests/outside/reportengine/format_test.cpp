// Formatting reports into pages: pagination, display formats, suppressed
// sections, subreports, the event sink, progress, search, drill-down, the
// detail records for exporters, painting and printing.
#include <algorithm>
#include <array>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/outside/reportengine/engine_fixture.h"
#include "tests/support/planted_links.h"

namespace {

using namespace rengtest;
using reng::EngineError;
using reng::Value;

// A page of 300 points with 20-point margins, a 20-point page header and
// footer: 220 points of body, eleven 20-point detail bands a page.
std::string PagedTemplate(const std::string& details, const std::string& extraAreas = {},
                          const std::string& extra = {}) {
    // The pieces are joined as plain JSON text. `details` must be one area without a comma at
    // either end. `extraAreas`, when not empty, must begin with its own comma, because the page
    // footer's piece supplies only the comma in front of itself. The place in this list does not
    // fix the place on the page: a caller may append a report header after a group footer and it
    // still prints first.
    return Template(R"J([
      {"kind": "pageHeader", "sections": [{"height": 20, "objects": [
        {"type": "text", "name": "Head", "rect": [0, 0, 100, 14], "text": "Head"}]}]},
      )J" + details + extraAreas +
                        R"J(,
      {"kind": "pageFooter", "sections": [{"height": 20, "objects": [
        {"type": "field", "name": "PageNo", "rect": [0, 0, 100, 14], "value": "PageNofM"}]}]}])J",
                    extra);
}

// The row counts sit around the page's capacity of 220 / 20 = 11 bands. 11 rows fill one page
// exactly, 12 push a single band over, and 25 split into 11 + 11 + 3. With 0 rows there is still
// one page, carrying its header and footer.
TEST(Pagination, BandsThatDoNotFitStartTheNextPage) {
    struct Case {
        int rows;
        int pages;
        std::vector<std::string> page2;  // the Ids on page 2
    };
    // `page2` stays empty for the one-page cases, where it is not compared. With 25 rows, page 1
    // ends at Id 11, page 2 holds 12 to 22, and 23 to 25 are left for page 3.
    const std::vector<Case> cases = {
        {0, 1, {}},
        {11, 1, {}},
        {12, 2, {"12"}},
        {25, 3, {"12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        auto report = Open(PagedTemplate(IdDetails()));
        // Tables are counted from 1. The rows must be bound before anything asks for a page, as
        // the last check of this test shows.
        report->GetDatabase().GetTable(1).SetDataSource(Rows(CountedRows(c.rows)));
        reng::View& view = report->MainView();
        // FormatPages() with no callback runs to the end of the report and returns the page count,
        // so the last page is known afterwards.
        EXPECT_EQ(view.FormatPages(), c.pages);
        EXPECT_TRUE(view.LastPageKnown());
        EXPECT_EQ(ObjectTexts(view, 1, "Head"), std::vector<std::string>{"Head"});
        // The total stands already on page 1, although it is settled only once the last page has
        // been laid out.
        EXPECT_EQ(ObjectTexts(view, 1, "PageNo"), std::vector<std::string>{"1 of " + std::to_string(c.pages)});
        // The checks below ask for page 2, which the one-page cases do not have.
        if (c.pages < 2) continue;
        EXPECT_EQ(ObjectTexts(view, 2, "IdField"), c.page2);
        EXPECT_EQ(ObjectTexts(view, 2, "PageNo"), std::vector<std::string>{"2 of " + std::to_string(c.pages)});
        // The first detail of page 2 stands right below the page header, the
        // footer at the page's foot.
        for (const reng::RenderedItem& item : view.Page(2).items) {
            // Item positions count from the paper's top edge, margin included: 20 points of margin
            // + 20 of page header = 40.
            if (item.objectName == "IdField" && item.text == "12") EXPECT_DOUBLE_EQ(item.rect.top(), 40);
            // The footer keeps its place whatever the number of details above it: 300 points of
            // paper - 20 of margin - 20 of footer height = 260.
            if (item.objectName == "PageNo") EXPECT_DOUBLE_EQ(item.rect.top(), 260);
        }
    }
    // Opening a template needs no rows, since the loop above binds them after Open(). The error
    // comes from asking for a page while the table has no data source.
    EXPECT_THROW(Open(PagedTemplate(IdDetails()))->MainView().Page(1), EngineError);  // not bound
}

// Gives the top edge of the first item made from the object, in the page's item order. For an
// object in a repeated band, such as a detail field, that is the first record's item and not the
// others.
double ItemTop(reng::View& view, int page, const std::string& object) {
    for (const reng::RenderedItem& item : view.Page(page).items)
        if (item.objectName == object) return item.rect.top();
    // No item of that object is on the page. The positions the tests expect are 20 or more, so -1
    // makes such a comparison fail instead of passing by chance.
    return -1;
}

// The group footer's "newPageAfter" gives groups A (1, 2), B (3) and C (4) a page each. The break
// after the last group must neither add a fourth page nor push the report footer off page 3.
TEST(Pagination, NewPageAfterAGroupAndReportAreasOnTheirPages) {
    // The report header is listed after the group footer here, yet it comes out at the top of page
    // 1: an area's kind decides where it prints.
    auto report = Open(PagedTemplate(IdDetails(), R"J(,
      {"kind": "groupFooter", "group": 1, "sections": [{"height": 20, "newPageAfter": true, "objects": [
        {"type": "field", "name": "GroupSum", "rect": [0, 0, 100, 14], "value": "Sum({T.Id})"}]}]},
      {"kind": "reportHeader", "sections": [{"height": 20, "objects": [
        {"type": "text", "name": "Title", "rect": [0, 0, 100, 14], "text": "Title"}]}]},
      {"kind": "reportFooter", "sections": [{"height": 20, "objects": [
        {"type": "field", "name": "Total", "rect": [0, 0, 100, 14], "value": "Sum({T.Id})"}]}]})J",
                                     R"J("groups": [{"field": "{T.Grp}"}])J"));
    // The records arrive already in group order. Their Ids serve as the summed values too, which
    // gives the group sums 3, 3 and 4 and the report total 10.
    report->GetDatabase().GetTable(1).SetDataSource(
        Rows({{1, "", "A", 0, {}}, {2, "", "A", 0, {}}, {3, "", "B", 0, {}}, {4, "", "C", 0, {}}}));
    reng::View& view = report->MainView();
    ASSERT_EQ(view.PageCount(), 3);  // no empty page after the last group
    EXPECT_EQ(ObjectTexts(view, 1, "Title"), std::vector<std::string>{"Title"});
    // The report header stands above the first page header, then the page
    // header, then the records.
    EXPECT_EQ(Texts(view, 1), (std::vector<std::string>{"Title", "Head", "1", "2", "3", "1 of 3"}));
    // On page 1 the report header takes the first 20 points under the margin, so the page header
    // starts at 20 + 20 = 40. Page 2 has no report header, and its page header starts right at the
    // margin, at 20.
    EXPECT_DOUBLE_EQ(ItemTop(view, 1, "Head"), 40);
    EXPECT_DOUBLE_EQ(ItemTop(view, 2, "Head"), 20);
    // Record 3 is not on this page. The "3" among the page's texts above is group A's footer, the
    // sum 1 + 2.
    EXPECT_EQ(ObjectTexts(view, 1, "IdField"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(ObjectTexts(view, 2, "IdField"), std::vector<std::string>{"3"});
    EXPECT_EQ(ObjectTexts(view, 3, "GroupSum"), std::vector<std::string>{"4"});
    // 1 + 2 + 3 + 4 = 10: outside the groups the same expression, Sum({T.Id}), runs over the whole
    // report, while in the group footer it covers one group.
    EXPECT_EQ(ObjectTexts(view, 3, "Total"), std::vector<std::string>{"10"});
    EXPECT_EQ(ObjectTexts(view, 3, "PageNo"), std::vector<std::string>{"3 of 3"});
}

// A group footer that does not fit the rest of a page takes the group's last
// record with it to the next page; one that fits stays; a footer after a
// footer (the outer group's) stays with the chain.
TEST(Pagination, AGroupFooterIsNeverAloneAtTheTopOfAPage) {
    // The text is not valid JSON until the word SUPPRESSED has been replaced with true or false in
    // the loop below. Group 2 is the inner group, so its footer prints before that of group 1.
    const std::string footers = R"J(,
      {"kind": "groupFooter", "group": 2, "sections": [{"height": 20, "suppress": SUPPRESSED, "objects": [
        {"type": "field", "name": "InnerSum", "rect": [0, 0, 100, 14], "value": "Sum({T.Id})"}]}]},
      {"kind": "groupFooter", "group": 1, "sections": [{"height": 20, "objects": [
        {"type": "field", "name": "OuterSum", "rect": [0, 0, 100, 14], "value": "Sum({T.Id})"}]}]})J";
    // A case with an empty `page2` expects the whole report on one page.
    struct Case {
        const char* name;
        int rows;           // one group of these records, in one inner group
        bool innerFooter;   // the inner group's footer is shown
        std::vector<std::string> page1, page2;  // the records on each page
    };
    // The body takes 220 points, or eleven bands of 20. In the first case 11 records leave no room
    // for a footer, and in the second 10 records + the inner footer leave none for the outer one.
    // In the third the inner footer is suppressed and takes no height, so 10 records + one footer
    // make exactly 220.
    const std::vector<Case> cases = {
        // Eleven records fill the body: both footers move with record 11.
        {"a full page", 11, true, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, {"11"}},
        // Ten records and the inner footer fill it: the outer footer takes
        // record 10 and the inner footer with it.
        {"room for one footer", 10, true, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, {"10"}},
        // Ten records and one footer fit exactly.
        {"room for the footer", 10, false, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string areas = footers;
        // 10 is the length of the word SUPPRESSED. If the word were missing from the text, find()
        // would return npos and replace() would throw std::out_of_range.
        areas.replace(areas.find("SUPPRESSED"), 10, c.innerFooter ? "false" : "true");
        auto report = Open(PagedTemplate(IdDetails(), areas, R"J("groups": [{"field": "{T.Grp}"}, {"field": "{T.Name}"}])J"));
        std::vector<TRow> rows = CountedRows(c.rows);
        // CountedRows() names the rows N1, N2 and so on, which would make an inner group of each
        // record. One common name puts them all in a single inner group. Their Grp is already the
        // same "G".
        for (TRow& r : rows) r.name = "same";
        report->GetDatabase().GetTable(1).SetDataSource(Rows(rows));
        reng::View& view = report->MainView();
        ASSERT_EQ(view.FormatPages(), c.page2.empty() ? 1 : 2);
        EXPECT_EQ(ObjectTexts(view, 1, "IdField"), c.page1);
        // An empty `page2` means both the records and the outer footer fit on page 1, and there is
        // no second page to look at.
        if (c.page2.empty()) {
            EXPECT_EQ(ObjectTexts(view, 1, "OuterSum").size(), 1u);
            continue;
        }
        EXPECT_EQ(ObjectTexts(view, 2, "IdField"), c.page2);
        // The outer footer must have left page 1 and appear once on page 2, so it is neither
        // doubled nor lost when the record moves.
        EXPECT_TRUE(ObjectTexts(view, 1, "OuterSum").empty());
        EXPECT_EQ(ObjectTexts(view, 2, "OuterSum").size(), 1u);
        // The moved record stands right below the page header.
        EXPECT_DOUBLE_EQ(ItemTop(view, 2, "IdField"), 40);
    }
}

// One field object on the When column, with the two boolean parameters that
// choose the day-month order and the 24-hour clock.
std::string DateText(const QDateTime& when, bool european, bool fullTime, const std::string& format) {
    // `format` goes into the JSON as it is and must be a complete object, braces included. It
    // takes effect through the parameters only if it names them as "dayMonthParameter" and
    // "fullTimeParameter"; otherwise the two flags change nothing.
    auto report = Open(Template(R"J([{"kind": "details", "sections": [{"height": 20, "objects": [
        {"type": "field", "name": "W", "rect": [0, 0, 200, 14], "value": "{T.When}", "format": )J" +
                                    format + R"J(}]}]}])J",
                                R"J("parameters": [{"name": "EuropeanDate", "type": "boolean", "default": false},
                                                   {"name": "FullTimeBase", "type": "boolean"}])J"));
    // Both parameters get their values before the records are read. FullTimeBase has no default in
    // the template, so its value comes from here alone.
    report->GetParameterFields().Find("EuropeanDate")->SetCurrentValue(european);
    report->GetParameterFields().Find("FullTimeBase")->SetCurrentValue(fullTime);
    report->GetDatabase().GetTable(1).SetDataSource(Rows({{1, "", "", 0, when}}));
    // There is one row and one detail field, so the text wanted is record 0, column 0. at() throws
    // if either is absent, which fails the calling test.
    return report->MainView().Records().texts.at(0).at(0);
}

// The day order applies to the short and the long date form, the clock choice to the time part
// alone. The check after the loop reads a bare time, given as a fraction of a day: 0.38 x 24 hours
// is 9 hours 7 minutes 12 seconds, and the short form drops the seconds to give "9:07 AM".
TEST(DisplayFormats, DatesAndTimesFollowTheDayOrderAndClockParameters) {
    struct Case {
        bool european;
        bool fullTime;
        const char* date;
        const char* time;
        const char* expected;
    };
    // The moment shown is 18:05:09 on 1 March. The 12-hour clock turns 18 into 6 PM, the short
    // time leaves out the 9 seconds, and the long time keeps them. With both parts set to "none"
    // the text falls back to the short date.
    const std::vector<Case> cases = {
        {false, false, "short", "none", "03/01/2024"},
        {true, false, "short", "none", "01/03/2024"},
        {false, false, "short", "short", "03/01/2024 6:05 PM"},
        {true, true, "short", "long", "01/03/2024 18:05:09"},
        {false, false, "long", "none", "March 1, 2024"},
        {true, false, "long", "none", "1 March 2024"},
        {false, true, "none", "short", "18:05"},
        {false, false, "none", "long", "6:05:09 PM"},
        {false, false, "none", "none", "03/01/2024"},  // a date never vanishes
    };
    // Day 1 and month 3 differ and both are valid months, so a wrong order would give a believable
    // but different date, 03/01 against 01/03.
    const QDateTime when(QDate(2024, 3, 1), QTime(18, 5, 9));
    const std::string params = R"J("dayMonthParameter": "EuropeanDate", "fullTimeParameter": "FullTimeBase")J";
    for (const Case& c : cases) {
        // Builds a complete JSON object, for example {"date": "short", "time": "none", ...}, with
        // the names of the two parameters as its last members.
        const std::string format =
            std::string("{\"date\": \"") + c.date + "\", \"time\": \"" + c.time + "\", " + params + "}";
        EXPECT_EQ(DateText(when, c.european, c.fullTime, format), c.expected) << format << " " << c.european;
    }
    // A time of day as the unit delivers it: a date of 30 December 1899.
    EXPECT_EQ(DateText(reng::FromOleDate(0.38), false, false, R"J({"date": "none", "time": "short"})J"), "9:07 AM");
}

// Each format is applied to one value in the Amount column and read back from the detail records,
// which hold the same formatted text that a page would show.
TEST(DisplayFormats, NumbersTakeDecimalsGroupingAndAffixes) {
    struct Case {
        double value;
        const char* format;
        const char* expected;
    };
    // Without "decimals" a whole number shows none, and 1/3 is cut to six places. Grouping starts
    // at four digits, so 999 stays as it is. -0.0001 at two decimals rounds to zero and must lose
    // its sign too: "0.00", not "-0.00".
    const std::vector<Case> cases = {
        {1234567, "{}", "1234567"},
        {1234567, R"J({"thousands": true})J", "1,234,567"},
        {-1234.5, R"J({"thousands": true, "decimals": 2})J", "-1,234.50"},
        {999, R"J({"thousands": true})J", "999"},
        {12.345, R"J({"decimals": 1})J", "12.3"},
        {1.0 / 3, "{}", "0.333333"},
        {0, R"J({"hideZero": true})J", ""},
        {42, R"J({"prefix": "$", "suffix": " s"})J", "$42 s"},
        {-0.0001, R"J({"decimals": 2})J", "0.00"},
    };
    for (const Case& c : cases) {
        // The case's format is spliced in as the value of "format", so the plainest case still has
        // to be a valid object, "{}".
        auto report = Open(Template(R"J([{"kind": "details", "sections": [{"height": 20, "objects": [
            {"type": "field", "name": "A", "rect": [0, 0, 200, 14], "value": "{T.Amount}", "format": )J" +
                                    std::string(c.format) + "}]}]}]"));
        report->GetDatabase().GetTable(1).SetDataSource(Rows({{1, "", "", c.value, {}}}));
        EXPECT_EQ(report->MainView().Records().texts.at(0).at(0), c.expected) << c.value << " " << c.format;
    }
}

// A number switches a section as a boolean does: true while it is not 0
// (a mailbox range that starts at 0 stands for all mailboxes).
TEST(Sections, SuppressedByFlagOrBooleanOrNumberParameter) {
    // The flags and `first` become the values of the parameters Hide, Show and First. `expected`
    // lists the texts of the sections left over, from top to bottom.
    struct Case {
        bool hide;
        bool show;
        int first;
        std::vector<std::string> expected;
    };
    // The last two cases show that 101 and -1 both count as true: "suppressIfNot" then lets
    // WhenRange appear and "suppressIf" hides WhenAll. With 0 the two change places. The section
    // with the fixed "suppress" appears in no case.
    const std::vector<Case> cases = {
        {false, false, 0, {"Always", "WhenNotHidden", "WhenAll"}},
        {true, false, 0, {"Always", "WhenAll"}},
        {false, true, 0, {"Always", "WhenNotHidden", "WhenShown", "WhenAll"}},
        {true, true, 0, {"Always", "WhenShown", "WhenAll"}},
        {false, false, 101, {"Always", "WhenNotHidden", "WhenRange"}},
        {false, false, -1, {"Always", "WhenNotHidden", "WhenRange"}},
    };
    for (const Case& c : cases) {
        // "suppressIf" hides its section while the parameter is true, "suppressIfNot" while it is
        // false. The text objects carry no names, so the sections are told apart by their texts.
        auto report = Open(Template(R"J([{"kind": "reportHeader", "sections": [
            {"height": 10, "objects": [{"type": "text", "rect": [0, 0, 99, 9], "text": "Always"}]},
            {"height": 10, "suppressIf": "Hide", "objects": [{"type": "text", "rect": [0, 0, 99, 9], "text": "WhenNotHidden"}]},
            {"height": 10, "suppressIfNot": "Show", "objects": [{"type": "text", "rect": [0, 0, 99, 9], "text": "WhenShown"}]},
            {"height": 10, "suppressIfNot": "First", "objects": [{"type": "text", "rect": [0, 0, 99, 9], "text": "WhenRange"}]},
            {"height": 10, "suppressIf": "First", "objects": [{"type": "text", "rect": [0, 0, 99, 9], "text": "WhenAll"}]},
            {"height": 10, "suppress": true, "objects": [{"type": "text", "rect": [0, 0, 99, 9], "text": "Never"}]}]}])J",
                                    R"J("parameters": [{"name": "Hide", "type": "boolean", "default": false},
                                                       {"name": "Show", "type": "boolean", "default": false},
                                                       {"name": "First", "type": "integer", "default": 0}])J"));
        // A report header prints without any records, but the table still needs a data source,
        // even an empty one, before a page can be made.
        report->GetDatabase().GetTable(1).SetDataSource(Rows({}));
        report->GetParameterFields().Find("Hide")->SetCurrentValue(c.hide);
        report->GetParameterFields().Find("Show")->SetCurrentValue(c.show);
        // This sets the integer parameter that two of the sections use as a switch, one in each
        // direction.
        report->GetParameterFields().Find("First")->SetCurrentValue(static_cast<long long>(c.first));
        EXPECT_EQ(Texts(report->MainView(), 1), c.expected) << c.hide << c.show << c.first;
    }
}

// Changes made to a report object after opening, but before the first page is asked for, must
// reach the rendered item.
TEST(Labels, SetTextsAndSizeFactorsShowInTheOutput) {
    auto report = Open(Template(R"J([{"kind": "reportHeader", "sections": [{"height": 30, "objects": [
        {"type": "text", "name": "Label", "rect": [0, 0, 200, 28], "text": "Port Usage Report", "font": {"size": 10}}]}]}])J"));
    report->GetDatabase().GetTable(1).SetDataSource(Rows({}));
    // Areas, sections and objects are all counted from 1, so this is the label, the template's
    // only object.
    reng::ReportObject& label = report->GetArea(1).GetSection(1).Object(1);
    // The Windows line end set here comes out as a single "\n" in the rendered item.
    label.SetText("Port Usage\r\nReport");
    // The factor applies to the font size in the template: 10 points x 0.7 = 7 points.
    label.SetSizeFactor(0.7);
    // The page holds nothing but the label, so its item is the first in the list.
    const reng::RenderedItem& item = report->MainView().Page(1).items.at(0);
    EXPECT_EQ(item.text, "Port Usage\nReport");
    EXPECT_DOUBLE_EQ(item.font.pointSize, 7);
}

// Builds a main report of services with a subreport of days inside the details section, linked
// where {Days.Svc} equals {Svc.Id}. In the 40-point section the subreport object spans 16 to 26
// and the text "Below" starts at 30. The tests measure from these figures how things move when the
// subreport grows.
std::string SubreportTemplate(bool onDemand) {
    return std::string(R"J({"format": "reng-template", "version": 1,
      "page": {"size": [400, 600], "margins": [20, 20, 20, 20]},
      "tables": [{"name": "Svc", "fields": [{"name": "Id", "type": "integer"}, {"name": "Name"}]}],
      "areas": [{"kind": "details", "sections": [{"height": 40, "objects": [
        {"type": "field", "name": "SvcName", "rect": [0, 0, 100, 14], "value": "{Svc.Name}"},
        {"type": "subreport", "name": "Days", "rect": [50, 16, 200, 10], "subreport": "DayControl", "onDemand": )J") +
           (onDemand ? "true" : "false") + R"J(,
         "links": [{"subreportField": "{Days.Svc}", "mainField": "{Svc.Id}"}]},
        {"type": "text", "name": "Below", "rect": [0, 30, 100, 10], "text": "Below"}]}]}],
      "subreports": [{"name": "DayControl",
        "tables": [{"name": "Days", "fields": [{"name": "Svc", "type": "integer"}, {"name": "Day"}]}],
        "areas": [{"kind": "details", "sections": [{"height": 12, "objects": [
          {"type": "field", "name": "DayField", "rect": [10, 0, 60, 12], "value": "{Days.Day}"}]}]}]}]})J";
}

// The main report and the subreport have databases of their own, and both must be bound before a
// page is formatted. Service 1 has two days, service 2 none and service 3 one.
void BindServices(reng::Report& report) {
    using reng::FieldType;
    report.GetDatabase().SetDataSource(std::make_shared<reng::TableDataSource>(
        std::vector<reng::TableDataSource::Column>{{"Id", FieldType::Integer}, {"Name", FieldType::Text}},
        std::vector<std::vector<Value>>{{1, "One"}, {2, "Two"}, {3, "Three"}}));
    // The rows of service 1 are split by the row of service 3, so the link has to pick matching
    // records from the whole table rather than take a run of neighbours.
    report.OpenSubreport("DayControl")
        .GetDatabase()
        .SetDataSource(std::make_shared<reng::TableDataSource>(
            std::vector<reng::TableDataSource::Column>{{"Svc", FieldType::Integer}, {"Day", FieldType::Text}},
            std::vector<std::vector<Value>>{{1, "Mon"}, {3, "Tue"}, {1, "Wed"}}));
}

// Shows where the linked records land and how the rest of the section, and the records after it,
// make room for them.
TEST(Subreports, ShowTheLinkedRecordsInPlace) {
    auto report = Open(SubreportTemplate(false));
    BindServices(*report);
    reng::View& view = report->MainView();
    ASSERT_EQ(view.PageCount(), 1);
    // "Two" is followed directly by "Below": a service without days leaves nothing in the
    // subreport's place. The days of service 1 keep the order of their rows.
    EXPECT_EQ(Texts(view, 1),
              (std::vector<std::string>{"One", "Mon", "Wed", "Below", "Two", "Below", "Three", "Tue", "Below"}));
    // emplace() does not replace an existing key, so for a text that repeats, such as "Below", the
    // map keeps the rectangle of its first appearance.
    std::map<std::string, QRectF> first;
    for (const reng::RenderedItem& item : view.Page(1).items) first.emplace(item.text, item.rect);
    EXPECT_EQ(first["Mon"].topLeft(), QPointF(20 + 50 + 10, 20 + 16));  // under the object, at its left edge
    // The second day is one 12-point subreport band below the first.
    EXPECT_EQ(first["Wed"].top(), 20 + 16 + 12);
    // In the template the text stands 30 - 26 = 4 points under the subreport object. That gap is
    // kept below the real content, which is two bands of 12 = 24 points high.
    EXPECT_EQ(first["Below"].top(), 20 + 16 + 24 + 4);  // what stood below the object follows the subreport
    // The section grows by the extra height of the subreport, 24 - 10 = 14 points, from 40 to 54.
    // The next record therefore starts at 20 + 54 = 74, the same as 20 + 16 + 24 + 14.
    EXPECT_EQ(first["Two"].top(), 20 + 16 + 24 + 14);
}

// On demand, the days are not printed in place. The object shows a text that can be hit, and
// drilling into it opens a view holding the records of that one service.
TEST(Subreports, OnDemandShowsALinkThatDrillsIntoTheLinkedRecords) {
    auto report = Open(SubreportTemplate(true));
    BindServices(*report);
    reng::View& view = report->MainView();
    // The link shows the subreport's name, "DayControl", and not the object's name, "Days". It
    // also appears for service 2, which has no days to show.
    EXPECT_EQ(Texts(view, 1), (std::vector<std::string>{"One", "DayControl", "Below", "Two", "DayControl", "Below",
                                                        "Three", "DayControl", "Below"}));
    // The third service's link.
    QRectF link;
    // The three links have the same text, so the one of service 3 is found by counting in item
    // order. With fewer than three, `link` stays an empty rectangle.
    int seen = 0;
    for (const reng::RenderedItem& item : view.Page(1).items)
        if (item.text == "DayControl" && ++seen == 3) link = item.rect;
    // HitTest() takes a page number and a point in page coordinates. It may find nothing, so the
    // result is checked before it is used.
    auto target = view.HitTest(1, link.center());
    ASSERT_TRUE(target);
    EXPECT_EQ(target->kind, reng::DrillKind::Subreport);
    EXPECT_EQ(target->subreportName, "DayControl");
    // The target carries the link value of the record it came from: the view opened here shows
    // service 3's "Tue" and neither day of service 1.
    auto sub = view.DrillDown(*target);
    EXPECT_EQ(sub->Name(), "DayControl");
    EXPECT_EQ(Texts(*sub, 1), std::vector<std::string>{"Tue"});
}

// An event sink that counts its calls and then either sets the Title parameter or throws. It needs
// a template that declares a parameter with that name.
class CountingSink : public reng::IReportEvents {
public:
    void OnBeforeFormatting(reng::Report& report) override {
        // Counted before the possible throw, so a failing call is counted too.
        ++calls;
        pagesAtCall = formatted;
        // This is a plain std::runtime_error. The report has to turn it into an EngineError that
        // still carries this text, which the test below looks for.
        if (fail) throw std::runtime_error("no parameters");
        // A value set here is in time for the first page, although the formatting has already been
        // asked for.
        report.GetParameterFields().Find("Title")->SetCurrentValue("Set by the sink");
    }
    int calls = 0;
    int pagesAtCall = -1;
    int formatted = 0;
    // Set by a test before formatting to make the handler throw.
    bool fail = false;
};

// Covers three sinks on one template: one that stays connected, one that is disconnected before
// formatting, and one that throws.
TEST(EventSink, IsCalledOnceBeforeTheFirstPageAndItsValuesTakeEffect) {
    // The field prints the parameter itself, so the page text tells whether the sink's value or
    // the default was used.
    const std::string json = Template(R"J([{"kind": "reportHeader", "sections": [{"height": 20, "objects": [
        {"type": "field", "name": "T", "rect": [0, 0, 200, 14], "value": "{?Title}"}]}]}])J",
                                      R"J("parameters": [{"name": "Title", "type": "text", "default": "Default"}])J");
    auto report = Open(json);
    report->GetDatabase().GetTable(1).SetDataSource(Rows({}));
    // The test keeps its own shared pointer to the sink and can read the counters after the report
    // has used it.
    auto sink = std::make_shared<CountingSink>();
    report->Advise(sink);
    EXPECT_EQ(Texts(report->MainView(), 1), std::vector<std::string>{"Set by the sink"});
    // Dropping the saved data makes the report format once more, and the sink must not be called a
    // second time for it.
    report->DiscardSavedData();
    report->FormatPages();
    EXPECT_EQ(sink->calls, 1);

    // Disconnected before formatting: not called.
    auto quiet = Open(json);
    quiet->GetDatabase().GetTable(1).SetDataSource(Rows({}));
    auto unused = std::make_shared<CountingSink>();
    // Advise() returns the connection's identifier, and Unadvise() takes it to end that
    // connection.
    quiet->Unadvise(quiet->Advise(unused));
    EXPECT_EQ(Texts(quiet->MainView(), 1), std::vector<std::string>{"Default"});
    EXPECT_EQ(unused->calls, 0);

    // A failing handler fails the formatting with its description.
    auto failing = Open(json);
    failing->GetDatabase().GetTable(1).SetDataSource(Rows({}));
    auto bad = std::make_shared<CountingSink>();
    // Must be set before FormatPages(), since that is what calls the handler.
    bad->fail = true;
    failing->Advise(bad);
    try {
        failing->FormatPages();
        // Reached only if no exception came. Without it a report that ignored the handler's
        // failure would pass unnoticed.
        FAIL() << "formatted";
    } catch (const EngineError& e) {
        // The message may hold more than the handler's words, so it is searched and not compared
        // whole. An exception of another type is not caught here and fails the test.
        EXPECT_NE(std::string(e.what()).find("no parameters"), std::string::npos);
    }
}

// 25 records need three pages. The callback stops the work after two, and a later call without a
// callback completes the report.
TEST(Progress, CancelKeepsThePagesMadeSoFar) {
    auto report = Open(PagedTemplate(IdDetails()));
    report->GetDatabase().GetTable(1).SetDataSource(Rows(CountedRows(25)));
    std::vector<int> seen;
    // The callback gets the number of finished pages, the records so far and the total. Returning
    // false stops the formatting. It is first called with 0 pages done, and the total of 25 is
    // known already at that point.
    const int pages = report->FormatPages([&](int done, std::int64_t records, std::int64_t total) {
        seen.push_back(done);
        EXPECT_EQ(total, 25);
        return done < 2;
    });
    // The call returns the number of pages made, not an error. The callback ran with 0, 1 and 2,
    // and 2 < 2 was the first false answer.
    EXPECT_EQ(pages, 2);
    EXPECT_FALSE(report->LastPageKnown());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    // While the last page is not known, a question mark stands for the page total.
    EXPECT_EQ(ObjectTexts(report->MainView(), 2, "PageNo"), std::vector<std::string>{"2 of ?"});
    // After a cancel, asking for a page that was not made is an error. It does not quietly resume
    // the formatting.
    EXPECT_THROW(report->MainView().Page(3), EngineError);

    // With no callback nothing stops the run, so all three pages are made. The total on page 2,
    // shown as "?" before, is filled in with 3.
    EXPECT_EQ(report->FormatPages(), 3);
    EXPECT_TRUE(report->LastPageKnown());
    EXPECT_EQ(ObjectTexts(report->MainView(), 2, "PageNo"), std::vector<std::string>{"2 of 3"});
}

// Repeats a search from hit to hit and compares the whole list of pages and texts, so a hit that
// is missing, doubled or out of order shows up.
TEST(Search, FindsEachTextItemAfterTheGivenPosition) {
    auto report = Open(PagedTemplate(R"J({"kind": "details", "sections": [{"height": 20, "objects": [
        {"type": "field", "name": "N", "rect": [0, 0, 100, 14], "value": "{T.Name}"}]}]})J"));
    // 15 records give two pages, with 12 to 15 on the second. The names changed below at index 13
    // and 14 belong to records 14 and 15 and so lie on page 2, while the first two lie on page 1.
    std::vector<TRow> rows = CountedRows(15);
    rows[0].name = "Alpha";
    rows[1].name = "alphabet";
    rows[13].name = "alpha beta";
    rows[14].name = "Omega";
    report->GetDatabase().GetTable(1).SetDataSource(Rows(rows));
    struct Case {
        const char* text;
        reng::SearchOptions options;
        std::vector<std::pair<int, std::string>> hits;
    };
    // The first option makes the case of letters count and drops "Alpha". The second asks for
    // whole words and drops "alphabet", but keeps "alpha beta". Page headers and footers are
    // searched as well, even for a page total such as "of 2". An empty text finds nothing rather
    // than everything.
    const std::vector<Case> cases = {
        {"alpha", {}, {{1, "Alpha"}, {1, "alphabet"}, {2, "alpha beta"}}},
        {"alpha", {true, false}, {{1, "alphabet"}, {2, "alpha beta"}}},
        {"alpha", {false, true}, {{1, "Alpha"}, {2, "alpha beta"}}},
        {"OMEGA", {}, {{2, "Omega"}}},
        {"Head", {}, {{1, "Head"}, {2, "Head"}}},
        {"of 2", {}, {{1, "1 of 2"}, {2, "2 of 2"}}},
        {"zzz", {}, {}},
        {"", {}, {}},
    };
    reng::View& view = report->MainView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::pair<int, std::string>> hits;
        // A position as first constructed stands before the first item of the report, so a hit in
        // the very first item is not skipped.
        reng::SearchPosition from;
        while (auto hit = view.FindText(c.text, from, c.options)) {
            // The hit names its item by its index in the page's item list, which counts items of
            // other kinds and objects too.
            hits.emplace_back(hit->page, view.Page(hit->page).items.at(static_cast<size_t>(hit->item)).text);
            EXPECT_EQ(hit->rect, view.Page(hit->page).items.at(static_cast<size_t>(hit->item)).rect);
            // The search goes on strictly after the position given, so passing the last hit back
            // in leads to the next one.
            from = {hit->page, hit->item};
            // Ends the loop if the search kept returning the same item. No case expects more than
            // three hits.
            ASSERT_LT(hits.size(), 10u);
        }
        EXPECT_EQ(hits, c.hits);
    }
}

// Groups A (1, 2), B (3), C (4, 5), a chart of the group sums in the report
// header, drillable details.
std::shared_ptr<reng::Report> GroupedReport() {
    // The extra members give "page" a second time, and its 800-point height is the one that
    // counts. The report needs 100 for the chart, 3 x 40 for group headers and footers and 5 x 20
    // for the details, 320 points in all. That fits the 760-point body here but not the 260 points
    // of the fixture's own page, and the tests look for everything on page 1.
    auto report = Open(Template(R"J([
      {"kind": "reportHeader", "sections": [{"height": 100, "objects": [
        {"type": "chart", "name": "Chart", "rect": [0, 0, 300, 100], "value": "{T.Amount}", "label": "GroupName(1)", "group": 1}]}]},
      {"kind": "groupHeader", "group": 1, "sections": [{"height": 20, "objects": [
        {"type": "field", "name": "GroupTitle", "rect": [0, 0, 100, 14], "value": "GroupName(1)"}]}]},
      {"kind": "details", "sections": [{"height": 20, "objects": [
        {"type": "field", "name": "IdField", "rect": [0, 0, 50, 14], "value": "{T.Id}", "drill": true}]}]},
      {"kind": "groupFooter", "group": 1, "sections": [{"height": 20, "objects": [
        {"type": "field", "name": "Sum", "rect": [0, 0, 100, 14], "value": "Sum({T.Amount})"}]}]}])J",
                                R"J("groups": [{"field": "{T.Grp}"}],
                                    "page": {"size": [400, 800], "margins": [20, 20, 20, 20]})J"));
    // The amounts sum to A = 1 + 1 = 2, B = 4 and C = 1 + 2 = 3. These are the heights of the
    // chart's bars and the group footers' texts.
    report->GetDatabase().GetTable(1).SetDataSource(Rows(
        {{1, "", "A", 1, {}}, {2, "", "A", 1, {}}, {3, "", "B", 4, {}}, {4, "", "C", 1, {}}, {5, "", "C", 2, {}}}));
    return report;
}

// Finds one item by the object it was made from and by its text, for objects that repeat with
// different texts. The result refers into the page's own item list and is not a copy.
const reng::RenderedItem& ItemWithText(reng::View& view, int page, const std::string& object, const std::string& text) {
    for (const reng::RenderedItem& item : view.Page(page).items)
        if (item.objectName == object && item.text == text) return item;
    // A reference cannot say "not found", so a missing item ends the test with the names that were
    // looked for.
    throw std::runtime_error("no item " + object + " " + text);
}

// Three kinds of target are hit on the main page, namely a group header, a chart bar and a detail
// field, and each is opened. Targets that point at nothing must be refused.
TEST(DrillDown, GroupsChartBarsAndRecordsOpenViewsOfTheirOwn) {
    auto report = GroupedReport();
    reng::View& view = report->MainView();
    // The tree has one entry for each group, in report order. Index 1 is therefore group B, while
    // levels and pages count from 1.
    const auto& tree = view.GroupTree();
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree[1].title, "B");
    EXPECT_EQ(tree[1].level, 1);
    EXPECT_EQ(tree[1].page, 1);

    // A group header drills into its group.
    auto target = view.HitTest(1, ItemWithText(view, 1, "GroupTitle", "B").rect.center());
    ASSERT_TRUE(target);
    EXPECT_EQ(target->kind, reng::DrillKind::Group);
    EXPECT_EQ(target->title, "B");
    auto group = view.DrillDown(*target);
    EXPECT_EQ(group->Name(), "B");
    // The view of the group holds its header, its record and its footer sum. The chart in the
    // report header of the main view is left out.
    EXPECT_EQ(Texts(*group, 1), (std::vector<std::string>{"B", "3", "4"}));
    // The opened view has a group tree of its own, cut down to the group it shows.
    ASSERT_EQ(group->GroupTree().size(), 1u);
    EXPECT_EQ(group->GroupTree()[0].title, "B");

    // The chart has a bar per group, as high as the group's sum, each
    // drilling into its group.
    std::vector<const reng::RenderedItem*> bars;
    // Collects pointers to the items in the page's list, in the order of the groups.
    for (const reng::RenderedItem& item : view.Page(1).items)
        if (item.kind == reng::ItemKind::Bar) bars.push_back(&item);
    ASSERT_EQ(bars.size(), 3u);
    // Heights are compared as ratios because the scale of the chart is not fixed by the test. A
    // has 2 and B has 4, so twice A's height is B's.
    EXPECT_NEAR(bars[0]->rect.height() * 2, bars[1]->rect.height(), 1e-9);  // 2 against 4
    // C has 3 and B has 4. Multiplying crosswise, C x 4 = B x 3, avoids a division.
    EXPECT_NEAR(bars[2]->rect.height() * 4, bars[1]->rect.height() * 3, 1e-9);
    auto bar = view.HitTest(1, bars[2]->rect.center());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->kind, reng::DrillKind::Chart);
    // A bar opens the same content as its group's header would: title C, records 4 and 5, and the
    // sum 3.
    EXPECT_EQ(Texts(*view.DrillDown(*bar), 1), (std::vector<std::string>{"C", "4", "5", "3"}));
    // The chart's texts come in pairs, a name and then its figure, bar by bar.
    EXPECT_EQ(ObjectTexts(view, 1, "Chart"), (std::vector<std::string>{"A", "2", "B", "4", "C", "3"}));

    // A drillable record opens alone.
    auto record = view.HitTest(1, ItemWithText(view, 1, "IdField", "5").rect.center());
    ASSERT_TRUE(record);
    // The field can be hit as a record because its template sets "drill" to true.
    EXPECT_EQ(record->kind, reng::DrillKind::Detail);
    // The single record comes without its group's header and footer, so its Id is the only text on
    // the page.
    EXPECT_EQ(Texts(*view.DrillDown(*record), 1), std::vector<std::string>{"5"});

    // The point lies in the margin at the bottom right corner of the 400 x 800 page, where nothing
    // is drawn. The answer is an empty result, not an error.
    EXPECT_FALSE(view.HitTest(1, QPointF(390, 790)));
    // Targets built by hand are checked too: there is no group 99 and no subreport called "Nope".
    EXPECT_THROW(view.DrillDown(reng::DrillTarget{reng::DrillKind::Group, 99, -1, {}, {}}), EngineError);
    EXPECT_THROW(view.DrillDown(reng::DrillTarget{reng::DrillKind::Subreport, 0, 0, "Nope", {}}), EngineError);
}

// Values shown as a parameter's text, summaries over the records of one
// value, and shares in percent: fields and a chart of each group's share.
TEST(DisplayFormats, ValueTextsFilteredSummariesAndPercents) {
    // The texts in "valueTexts" and "labelPrefix" are names of parameters, whose current values
    // are shown: Id 1 leads to parameter One and so to "one". The second argument of Sum and Count
    // is the level, 0 for the whole report and 1 for a group of the first level. The third is a
    // condition that picks the records.
    auto report = Open(Template(R"J([
      {"kind": "reportHeader", "sections": [{"height": 100, "objects": [
        {"type": "chart", "name": "Chart", "rect": [0, 0, 300, 100], "value": "{T.Amount}", "label": "GroupName(1)",
         "group": 1, "percent": true},
        {"type": "chart", "name": "Named", "rect": [0, 0, 300, 100], "value": "{T.Amount}", "label": "GroupName(1)",
         "group": 1, "labelPrefix": "Minus"}]}]},
      {"kind": "details", "sections": [{"height": 20, "objects": [
        {"type": "field", "name": "Kind", "rect": [0, 0, 100, 14], "value": "{T.Id}",
         "format": {"valueTexts": {"1": "One", "-1": "Minus"}}},
        {"type": "field", "name": "KindOrId", "rect": [100, 0, 100, 14], "value": "{T.Id}",
         "format": {"valueTexts": {"1": "One"}, "showUnlisted": true}},
        {"type": "field", "name": "Amount", "rect": [200, 0, 50, 14], "value": "{T.Amount}"},
        {"type": "field", "name": "Share", "rect": [250, 0, 50, 14], "value": "{T.Amount}",
         "percentOf": "Sum({T.Amount}, 0)", "format": {"decimals": 1}},
        {"type": "field", "name": "IdPlusAmount", "rect": [300, 0, 40, 14], "value": "{T.Id} + {T.Amount}"},
        {"type": "field", "name": "IdPlusName", "rect": [340, 0, 20, 14], "value": "{T.Id}+{T.Name}"},
        {"type": "field", "name": "AmountLessId", "rect": [340, 0, 20, 14], "value": "{T.Amount} - {T.Id}-{T.Id}"},
        {"type": "field", "name": "OfIdPlusAmount", "rect": [360, 0, 20, 14], "value": "{T.Id}",
         "percentOf": "{T.Id} + {T.Amount}", "format": {"decimals": 0}}]}]},
      {"kind": "groupFooter", "group": 1, "sections": [{"height": 20, "objects": [
        {"type": "field", "name": "Ones", "rect": [0, 0, 100, 14], "value": "Count({T.Name}, 1, {T.Id} = 1)"},
        {"type": "field", "name": "OnesSum", "rect": [100, 0, 100, 14], "value": "Sum({T.Amount}, 1, {T.Id} = 1)"},
        {"type": "field", "name": "GroupShare", "rect": [200, 0, 50, 14], "value": "Sum({T.Amount})",
         "percentOf": "Sum({T.Amount}, 0)", "format": {"decimals": 0}},
        {"type": "field", "name": "OfTwos", "rect": [250, 0, 50, 14], "value": "Sum({T.Amount})",
         "percentOf": "Sum({T.Amount}, 1, {T.Id} = 2)", "format": {"decimals": 0}}]}]},
      {"kind": "reportFooter", "sections": [{"height": 20, "objects": [
        {"type": "field", "name": "AllOnes", "rect": [0, 0, 100, 14], "value": "Sum({T.Amount}, 0, {T.Id} = 1)"},
        {"type": "field", "name": "AllOthers", "rect": [100, 0, 100, 14], "value": "Count({T.Name}, 0, {T.Id} = 2)"}]}]}])J",
                                R"J("groups": [{"field": "{T.Grp}"}],
                                    "parameters": [{"name": "One", "type": "text", "default": "one"},
                                                   {"name": "Minus", "type": "text", "default": "minus"}],
                                    "page": {"size": [400, 800], "margins": [20, 20, 20, 20]})J"));
    // The amounts sum to 60 in group A (10 + 20 + 30) and 140 in group B (40 + 100), 200 in all.
    // The percentages below are worked out from these. The last record has an empty name, and one
    // Id is negative, for the edge cases.
    report->GetDatabase().GetTable(1).SetDataSource(
        Rows({{1, "a", "A", 10, {}}, {2, "b", "A", 20, {}}, {1, "c", "A", 30, {}}, {-1, "d", "B", 40, {}},
              {1, "", "B", 100, {}}}));
    reng::View& view = report->MainView();
    // Unlisted values (2) show empty.
    EXPECT_EQ(ObjectTexts(view, 1, "Kind"), (std::vector<std::string>{"one", "", "one", "minus", "one"}));
    // Unless the others show as themselves.
    EXPECT_EQ(ObjectTexts(view, 1, "KindOrId"), (std::vector<std::string>{"one", "2", "one", "-1", "one"}));
    // Empty names are not counted, their amounts are summed.
    EXPECT_EQ(ObjectTexts(view, 1, "Ones"), (std::vector<std::string>{"2", "0"}));
    // Group A has two records with Id 1, with 10 + 30 = 40. In group B the one record with Id 1
    // has no name but still adds its amount of 100.
    EXPECT_EQ(ObjectTexts(view, 1, "OnesSum"), (std::vector<std::string>{"40", "100"}));
    // The same condition over the whole report: 40 + 100 = 140.
    EXPECT_EQ(ObjectTexts(view, 1, "AllOnes"), std::vector<std::string>{"140"});
    // Despite the object's name, this counts the records whose Id is 2, and there is one.
    EXPECT_EQ(ObjectTexts(view, 1, "AllOthers"), std::vector<std::string>{"1"});
    // With "percent" the chart shows each group's part of the whole, 60 / 200 and 140 / 200, with
    // one decimal and a percent sign. Fields with "percentOf" show the bare number.
    EXPECT_EQ(ObjectTexts(view, 1, "Chart"), (std::vector<std::string>{"A", "30.0%", "B", "70.0%"}));
    // The prefix is put before each name with a space between them. The figures stay plain sums
    // because this chart does not ask for percent.
    EXPECT_EQ(ObjectTexts(view, 1, "Named"), (std::vector<std::string>{"minus A", "60", "minus B", "140"}));
    // Shares in percent of the report's and of a filtered sum; a share of
    // nothing (group B has no record of kind 2) is empty, not a division by 0.
    EXPECT_EQ(ObjectTexts(view, 1, "Share"), (std::vector<std::string>{"5.0", "10.0", "15.0", "20.0", "50.0"}));
    // 60 / 200 = 30 and 140 / 200 = 70, the group's sum against the sum at level 0.
    EXPECT_EQ(ObjectTexts(view, 1, "GroupShare"), (std::vector<std::string>{"30", "70"}));
    // A record's fields added up; a text that is no number spoils the sum.
    EXPECT_EQ(ObjectTexts(view, 1, "IdPlusAmount"), (std::vector<std::string>{"11", "22", "31", "39", "101"}));
    // A name such as "a" is no number and leaves the result empty. The empty name of the last
    // record counts as nothing added, so its Id of 1 remains.
    EXPECT_EQ(ObjectTexts(view, 1, "IdPlusName"), (std::vector<std::string>{"", "", "", "", "1"}));
    // Fields after a minus are taken away.
    EXPECT_EQ(ObjectTexts(view, 1, "AmountLessId"), (std::vector<std::string>{"8", "16", "28", "42", "98"}));
    // Id divided by Id + Amount, in whole percent: 1 / 11 = 9.09 gives 9 and 1 / 31 = 3.2 gives 3.
    // The negative share -1 / 39 = -2.56 is rounded to the nearest, -3, and not cut off at -2.
    EXPECT_EQ(ObjectTexts(view, 1, "OfIdPlusAmount"), (std::vector<std::string>{"9", "9", "3", "-3", "1"}));
    // Group A's one record with Id 2 has the amount 20, so the share is 60 / 20 = 300 percent. A
    // share may exceed 100.
    EXPECT_EQ(ObjectTexts(view, 1, "OfTwos"), (std::vector<std::string>{"300", ""}));
    const reng::DetailRecords& records = view.Records();
    // The columns are looked up by object name, because their order follows the places of the
    // fields and not their order in the template.
    const auto share = std::find(records.columns.begin(), records.columns.end(), "Share");
    ASSERT_NE(share, records.columns.end());
    // Record 3 has the amount 40, and 40 / 200 is 20.0 percent.
    EXPECT_EQ(records.texts.at(3).at(static_cast<size_t>(share - records.columns.begin())), "20.0")
        << "the exported records hold the share too, beside the amount it is the share of";
    // The exported share is the figure shown: 1 of 11 is 9 %, not 9.0909...
    const auto ofSum = std::find(records.columns.begin(), records.columns.end(), "OfIdPlusAmount");
    ASSERT_NE(ofSum, records.columns.end());
    // The stored value is a number rounded to the shown decimals, here none.
    EXPECT_EQ(records.values.at(0).at(static_cast<size_t>(ofSum - records.columns.begin())), Value(9.0));
}

// The records for exporters have a column for each detail field that is shown, ordered by its left
// edge. Text objects and suppressed fields give no column.
TEST(DetailRecords, FollowTheDetailFieldsLeftToRight) {
    // The left edges are Name 40, Amount 100 and When 200, the reverse of their order in the
    // template. Hidden lies between them at 50 but is suppressed, and Label is a text object.
    auto report = Open(Template(R"J([{"kind": "details", "sections": [{"height": 20, "objects": [
        {"type": "field", "name": "When", "rect": [200, 0, 100, 14], "value": "{T.When}"},
        {"type": "text", "name": "Label", "rect": [0, 0, 40, 14], "text": "Row"},
        {"type": "field", "name": "Amount", "rect": [100, 0, 100, 14], "value": "{T.Amount}", "format": {"decimals": 2}},
        {"type": "field", "name": "Hidden", "rect": [50, 0, 40, 14], "value": "{T.Id}", "suppress": true},
        {"type": "field", "name": "Name", "rect": [40, 0, 60, 14], "value": "{T.Name}"}]}]}])J",
                                R"J("sort": [{"field": "{T.Amount}", "descending": true}])J"));
    const QDateTime when(QDate(2024, 5, 6), QTime(0, 0));
    // Sorting by amount in descending order puts the second row, with 3, in front, so the records
    // come out in the opposite order from the rows. The second row has no date.
    report->GetDatabase().GetTable(1).SetDataSource(Rows({{1, "a", "", 1.5, when}, {2, "b", "", 3, {}}}));
    const reng::DetailRecords& records = report->MainView().Records();
    EXPECT_EQ(records.columns, (std::vector<std::string>{"Name", "Amount", "When"}));
    // Checked with ASSERT because the lines below index both records directly.
    ASSERT_EQ(records.values.size(), 2u);
    // `values` holds the typed contents: the amount stays the number 3 whatever its format, and a
    // missing date is an empty Value.
    EXPECT_EQ(records.values[0], (std::vector<Value>{"b", 3.0, Value()}));
    // `texts` holds what a page would show. Without a "format" the date is written month first and
    // without a time.
    EXPECT_EQ(records.texts[1], (std::vector<std::string>{"a", "1.50", "05/06/2024"}));
    EXPECT_TRUE(records.values[1][2].IsDate());
}

// Paints one page of the sample report into an image and judges it by counting pixels, so the
// check does not depend on the exact shape of the letters.
TEST(Painting, APageOfTheSampleIsDrawnWithItsTextsAndChart) {
    App();
    reng::Application app;
    // The template is read from the Reports folder beside the test program, which must be there
    // when the test runs.
    auto report = app.OpenReport(QCoreApplication::applicationDirPath().toStdString() + "/Reports/Sample.rpt");
    // 40 calls spread over mailboxes 200 to 206, ports 1 to 4 and days 1 to 28, with a connect
    // time of 30 to 429. The remainders keep each date and time valid.
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back({200 + i % 7, 1 + i % 4, QDateTime(QDate(2024, 3, 1 + i % 28), QTime(8 + i % 10, i % 60)),
                        30 + (i * 37) % 400});
    using reng::FieldType;
    // The columns must stand in the same order as the values pushed into each row above.
    report->GetDatabase().GetTable(1).SetDataSource(std::make_shared<reng::TableDataSource>(
        std::vector<reng::TableDataSource::Column>{{"Mailbox_No", FieldType::Integer},
                                                   {"Port", FieldType::Integer},
                                                   {"Time", FieldType::Date},
                                                   {"ConnectTime", FieldType::Integer}},
        std::move(rows)));
    report->GetParameterFields().Find("P_EDate")->SetCurrentValue("03/31/2024 5:00 PM");
    const int pages = report->FormatPages();
    ASSERT_GE(pages, 2);

    // The page is measured in points. At this zoom one point becomes 1.5 pixels, so the image size
    // and the areas examined below have to be scaled by the same factor.
    const double zoom = 1.5;
    const QSizeF size = report->MainView().PageSize();
    QImage image(static_cast<int>(size.width() * zoom), static_cast<int>(size.height() * zoom), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Without the fill, the counts of dark and coloured
    // pixels below would mean nothing.
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved and its pixels are read.
        QPainter painter(&image);
        report->PaintPage(1, painter, zoom);
    }
    // The image is saved for a person to look at; the test does not check whether saving worked.
    QDir().mkpath(SCREENSHOT_DIR);
    image.save(QString(SCREENSHOT_DIR) + "/sample_page1.png");

    // The title band holds dark text; the chart's bars are in their colour.
    const auto count = [&](QRect area, auto accept) {
        int n = 0;
        // QRect's bottom() and right() are the last row and column inside the rectangle, so both
        // loops include them.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (accept(image.pixelColor(x, y))) ++n;
        return n;
    };
    // The band is given in points and scaled: 36 becomes 54 pixels, the height of 24 becomes 36,
    // and the width of 523 becomes 784.
    const QRect title(static_cast<int>(36 * zoom), static_cast<int>(36 * zoom), static_cast<int>(523 * zoom),
                      static_cast<int>(24 * zoom));
    EXPECT_GT(count(title, [](QColor c) { return c.lightness() < 100; }), 50);
    // The colour is compared exactly. Pixels blended at the edges of a bar do not count, and the
    // 500 needed must come from the inside of the bars.
    const QColor bar = QColor::fromRgba(0xFF4060A0);
    EXPECT_GT(count(image.rect(), [&](QColor c) { return c == bar; }), 500);
    // The page after the last one is refused with an error rather than painted empty. The
    // temporary painter lives until the end of the whole expression, so the reference to it stays
    // valid during the call.
    EXPECT_THROW(report->PaintPage(pages + 1, *std::make_unique<QPainter>(&image), 1), EngineError);
}

// Counts the pages of a PDF by searching its raw bytes for page objects. This works as long as
// those objects are written uncompressed.
int PdfPages(const QString& path) {
    QFile file(path);
    // An unreadable or missing file gives -1, which no expected page count equals.
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray pdf = file.readAll();
    // The part after Page keeps /Pages, the node that lists the pages, and longer names that
    // merely begin the same way from being counted.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    // Latin-1 maps each byte to one character, so binary parts of the file cannot disturb the
    // search as a failed UTF-8 decoding could.
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

// Prints a three-page report through a QPrinter that writes a PDF, so no real printer is needed
// and the sheets can be counted in the file.
TEST(Printing, PrintsTheChosenPagesAndCopiesThroughAPrinter) {
    App();
    // The folder and the files in it are removed when the object goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        int copies;
        bool collated;
        int first;
        int last;
        bool accepted;
        int sheets;
    };
    // 0 to 0 stands for all pages. Two copies of pages 2 and 3 make 2 x 2 = 4 sheets, collated or
    // not; collation changes the order, which is not checked here. A range that starts after its
    // end and a count of 0 copies are refused.
    const std::vector<Case> cases = {
        {1, true, 0, 0, true, 3},  // every page
        {2, true, 2, 3, true, 4},  {2, false, 2, 3, true, 4},
        {1, true, 3, 9, true, 1},  // the range ends at the last page
        {1, true, 3, 2, false, 0}, {0, true, 0, 0, false, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        auto report = Open(PagedTemplate(IdDetails()));
        report->GetDatabase().GetTable(1).SetDataSource(Rows(CountedRows(25)));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // Each case writes to a file of its own, print0.pdf, print1.pdf and so on, so the output
        // of one cannot be counted for another.
        const QString path = dir.filePath(QStringLiteral("print%1.pdf").arg(n++));
        printer.setOutputFileName(path);
        EXPECT_EQ(report->PrintOut(printer, c.copies, c.collated, c.first, c.last), c.accepted);
        // A refused case may leave no file behind, so the sheets are counted only after an
        // accepted one.
        if (c.accepted) EXPECT_EQ(PdfPages(path), c.sheets);
    }
}

// Printing to a PDF file follows no link planted at the file's name or at
// a temporary name beside it; the PDF is written whole in its place.
TEST(Printing, APdfFileFollowsNoPlantedLink) {
    // The application object has to exist before the printing classes of Qt are used.
    App();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("report.pdf")).toStdString();
    // The folder is made before the links are planted, because their targets are to lie in it.
    QDir(dir.path()).mkdir(QStringLiteral("victims"));
    // The links must be in place before PrintToPdf() runs. The object also remembers the targets,
    // so that a change to them can be asked for afterwards.
    test_support::PlantedLinks links(path, dir.filePath(QStringLiteral("victims")).toStdString());
    auto report = Open(PagedTemplate(IdDetails()));
    report->GetDatabase().GetTable(1).SetDataSource(Rows(CountedRows(25)));
    ASSERT_TRUE(report->PrintToPdf(path));
    // The name must now belong to a plain file: the link that stood there was replaced and not
    // written through.
    EXPECT_FALSE(QFileInfo(QString::fromStdString(path)).isSymLink());
    EXPECT_EQ(PdfPages(QString::fromStdString(path)), 3);
    // No target of a link was altered. The count that follows lists files and not folders, so the
    // victims folder itself is not part of it.
    EXPECT_EQ(links.Changed(), std::vector<std::string>{});
    // Nothing else is left beside it: the links and the PDF.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size(), 7);
}

// Selecting a printer does not check that it exists. The name is accepted and reported back, and
// the refusal comes from PrintOut() as false, not as an exception.
TEST(Printing, AnUnknownPrinterRefusesAndKeepsDriverAndPort) {
    auto report = Open(PagedTemplate(IdDetails()));
    report->GetDatabase().GetTable(1).SetDataSource(Rows(CountedRows(3)));
    // Driver and port are read first and passed back unchanged, so afterwards only the printer's
    // name can differ.
    const std::string driver = report->PrinterDriverName();
    const std::string port = report->PrinterPortName();
    report->SelectPrinter(driver, "No Such Printer Anywhere", port);
    EXPECT_EQ(report->PrinterName(), "No Such Printer Anywhere");
    EXPECT_EQ(report->PrinterDriverName(), driver);
    EXPECT_FALSE(report->PrintOut(1, true, 0, 0));
}

// Export() looks up the exporter by the format number in the report's options. The test goes
// through the states before, during and after a registration.
TEST(Export, GoesToTheExporterRegisteredForTheFormat) {
    auto report = Open(PagedTemplate(IdDetails()));
    report->GetDatabase().GetTable(1).SetDataSource(Rows(CountedRows(3)));
    reng::ExportOptions& options = report->GetExportOptions();
    options.formatType = 9931;
    options.diskFileName = "/tmp/out.x";
    EXPECT_FALSE(reng::HasExporter(9931));
    // Export() throws when nothing is registered for the format, so a caller cannot take a missing
    // exporter for a finished export.
    EXPECT_THROW(report->Export(), EngineError);
    std::string seen;
    int rows = 0;
    // The exporter gets the report and its options and reads the records itself. It captures the
    // two locals by reference, so it must not be called after this test has ended.
    reng::RegisterExporter(9931, [&](reng::Report& r, const reng::ExportOptions& o) {
        seen = o.diskFileName;
        rows = static_cast<int>(r.MainView().Records().values.size());
    });
    report->Export();
    // Registrations are shared by the whole program. Removing this one keeps later tests from
    // calling a function whose captured locals are gone.
    reng::UnregisterExporter(9931);
    // The file name reached the exporter unchanged. Nothing is written to it, because this
    // exporter just notes the name.
    EXPECT_EQ(seen, "/tmp/out.x");
    EXPECT_EQ(rows, 3);
    EXPECT_FALSE(reng::HasExporter(9931));
}

}  // namespace

// A chart of fixed bars: each bar sums its own value over the records and is
// named by a text object of the section, as translated when it is shown;
// laid horizontally each bar stands on its label's line. A chart with
// "percentOf" shows each bar's share of its own whole.
TEST(Charts, FixedBarsAreNamedByTheirLabelsAndSharesAreOfEachBarsWhole) {
    // The two labels start at 20 and 52 with a heading between them at 36, so bars that were
    // merely spread evenly or set on consecutive lines would miss their labels. Fixed and Upright
    // have the same two bars, laid out sideways and upright.
    auto report = Open(Template(R"J([
      {"kind": "reportHeader", "sections": [{"height": 200, "objects": [
        {"type": "text", "name": "FirstLabel", "rect": [0, 20, 100, 14], "text": "Ids"},
        {"type": "text", "name": "Heading", "rect": [0, 36, 100, 14], "text": "Heading"},
        {"type": "text", "name": "SecondLabel", "rect": [0, 52, 100, 14], "text": "Amounts"},
        {"type": "chart", "name": "Fixed", "rect": [110, 20, 200, 60], "horizontal": true,
         "bars": [{"value": "{T.Id}", "label": "FirstLabel"}, {"value": "{T.Amount}", "label": "SecondLabel"}]},
        {"type": "chart", "name": "Upright", "rect": [0, 100, 300, 80], "percent": true,
         "bars": [{"value": "{T.Id}", "label": "FirstLabel"}, {"value": "{T.Amount}", "label": "SecondLabel"}]},
        {"type": "chart", "name": "Shares", "rect": [0, 100, 300, 80], "value": "{T.Id}", "label": "{T.Name}",
         "percentOf": "{T.Id} + {T.Amount}"}]}]}])J"));
    // The Ids sum to 1 + 2 = 3 and the amounts to 3 + 6 = 9, so the bars stand 1 to 3.
    report->GetDatabase().GetTable(1).SetDataSource(Rows({{1, "a", "A", 3, {}}, {2, "b", "A", 6, {}}}));
    // The first label translated after the template was read.
    report->GetArea(1).GetSection(1).Object(1).SetText("Numbers");
    reng::View& view = report->MainView();
    // The page has three charts, so the bars are kept apart by the name of their chart, each list
    // in drawing order.
    std::map<std::string, std::vector<const reng::RenderedItem*>> bars;
    for (const reng::RenderedItem& item : view.Page(1).items)
        if (item.kind == reng::ItemKind::Bar) bars[item.objectName].push_back(&item);

    ASSERT_EQ(bars["Fixed"].size(), 2u);
    // A bar item carries its name as its text, here the label as set after opening and not the
    // "Ids" of the template.
    EXPECT_EQ(bars["Fixed"][0]->text, "Numbers");
    EXPECT_EQ(bars["Fixed"][1]->text, "Amounts");
    // The horizontal chart prints its figures alone, since the section's text objects already show
    // the names.
    EXPECT_EQ(ObjectTexts(view, 1, "Fixed"), (std::vector<std::string>{"3", "9"}));
    // 3 against 9: three times the first bar's length is the second's.
    EXPECT_NEAR(bars["Fixed"][0]->rect.width() * 3, bars["Fixed"][1]->rect.width(), 1e-9);
    // A bar and its label share a middle line, whatever the heights of the two.
    EXPECT_NEAR(bars["Fixed"][0]->rect.center().y(), ItemWithText(view, 1, "FirstLabel", "Numbers").rect.center().y(), 1e-9);
    EXPECT_NEAR(bars["Fixed"][1]->rect.center().y(), ItemWithText(view, 1, "SecondLabel", "Amounts").rect.center().y(), 1e-9);
    EXPECT_GE(bars["Fixed"][0]->rect.left(), ItemWithText(view, 1, "FirstLabel", "Numbers").rect.right())
        << "right of the labels";

    // With "percent" the whole is the sum of the chart's bars, 3 + 9 = 12, which gives 25 and 75
    // percent. An upright chart writes the names itself.
    EXPECT_EQ(ObjectTexts(view, 1, "Upright"), (std::vector<std::string>{"Numbers", "25.0%", "Amounts", "75.0%"}));
    // With "percentOf" each bar has its own whole: 1 / (1 + 3) and 2 / (2 + 6) are both 25
    // percent. Measured against one common sum of the Ids they would be 33.3 and 66.7.
    EXPECT_EQ(ObjectTexts(view, 1, "Shares"), (std::vector<std::string>{"a", "25.0%", "b", "25.0%"}));

    // A bar named by no text object of its section is refused.
    EXPECT_THROW(Open(Template(R"J([{"kind": "reportHeader", "sections": [{"height": 50, "objects": [
        {"type": "chart", "rect": [0, 0, 100, 50], "bars": [{"value": "{T.Id}", "label": "Nowhere"}]}]}]}])J")),
                 EngineError);
}

// Bars by a field's values: one bar a value, in its order, summing the
// records that hold it, while the details stay in their sorted order.
TEST(Charts, BarsByAFieldSumItsRecordsAndLeaveTheirOrderAlone) {
    // The details are sorted by Id while the bars go by Grp, so the chart needs an order of its
    // own that must not reach the detail lines.
    auto report = Open(Template(R"J([
      {"kind": "reportHeader", "sections": [{"height": 130, "objects": [
        {"type": "chart", "name": "ByGroup", "rect": [0, 0, 300, 120], "value": "{T.Amount}", "label": "{T.Grp}",
         "barsBy": "{T.Grp}"}]}]},
      {"kind": "details", "sections": [{"height": 14, "objects": [
        {"type": "field", "name": "IdField", "rect": [0, 0, 100, 14], "value": "{T.Id}"}]}]}])J",
                                R"J("sort": [{"field": "{T.Id}"}])J"));
    // B comes first and the two groups alternate. The bars must therefore be sorted by value and
    // gather records that do not stand together.
    report->GetDatabase().GetTable(1).SetDataSource(
        Rows({{1, "a", "B", 3, {}}, {2, "b", "A", 5, {}}, {3, "c", "B", 4, {}}, {4, "d", "A", 1, {}}}));
    reng::View& view = report->MainView();
    // A = 5 + 1 = 6 and B = 3 + 4 = 7, with A in front although the first record belongs to B.
    EXPECT_EQ(ObjectTexts(view, 1, "ByGroup"), (std::vector<std::string>{"A", "6", "B", "7"}));
    EXPECT_EQ(ObjectTexts(view, 1, "IdField"), (std::vector<std::string>{"1", "2", "3", "4"}));
    // Bars by a field go with no group, fixed bars or second value.
    EXPECT_THROW(Open(Template(R"J([{"kind": "reportHeader", "sections": [{"height": 50, "objects": [
        {"type": "chart", "rect": [0, 0, 100, 50], "value": "{T.Amount}", "label": "{T.Grp}", "barsBy": "{T.Grp}",
         "percentOf": "{T.Id}"}]}]}])J")),
                 EngineError);
}

// Upright bars narrower than their figures: each name and figure gets a size
// at which it fits its slot, so no digit is cut at the slot's edges.
TEST(Charts, FiguresWiderThanTheirSlotsAreMadeSmallerNotCut) {
    // The chart is 200 points wide for the ten bars made below, which leaves each about 20 points,
    // little for a six-digit figure.
    auto report = Open(Template(R"J([
      {"kind": "reportHeader", "sections": [{"height": 200, "objects": [
        {"type": "chart", "name": "Narrow", "rect": [0, 0, 200, 120], "value": "{T.Amount}", "label": "{T.Name}"}]}]}])J"));
    std::vector<TRow> rows;
    // The amounts run from 123457 to 123466, so all figures have six digits and about the same
    // width.
    for (int i = 1; i <= 10; ++i) rows.push_back({i, "Port " + std::to_string(i), "G", 123456.0 + i, {}});
    report->GetDatabase().GetTable(1).SetDataSource(Rows(rows));
    reng::View& view = report->MainView();
    // The image is never drawn on. It gives the font metrics a known resolution, so that a width
    // in pixels can be compared with an item's width in points.
    QImage device(1, 1, QImage::Format_ARGB32);
    device.setDotsPerMeterX(2835);  // 72 dpi, as the pages are laid out
    device.setDotsPerMeterY(2835);
    int figures = 0;
    for (const reng::RenderedItem& item : view.Page(1).items) {
        if (item.kind != reng::ItemKind::Text || item.objectName != "Narrow") continue;
        // The font is rebuilt from what the item says, with the reduced size in it, so the
        // measurement matches the text as laid out.
        QFont font(QString::fromStdString(item.font.family));
        font.setPointSizeF(item.font.pointSize);
        font.setBold(item.font.bold);
        const double width = QFontMetricsF(font, &device).horizontalAdvance(QString::fromStdString(item.text));
        // Half a point is allowed for rounding in the measured widths.
        EXPECT_LE(width, item.rect.width() + 0.5) << item.text << " at " << item.font.pointSize << " pt";
        ++figures;
    }
    // Ten bars with a name and a figure each make 20. Without this count the loop would also pass
    // if the chart had written no texts at all.
    EXPECT_EQ(figures, 20) << "a name and a figure a bar";
}

namespace {

// One mailbox's figures as the mailbox usage template reads them.
struct UsageRow {
    int mailbox;
    int used, capacity;                // seconds
    std::array<int, 5> features;       // external delivery, notification, interview, group, auto forward
    std::array<int, 4> counts, times;  // outgoing calls: long distance, local, beeper, extension
};

// The mailbox usage template's tables over the rows (the subscriber
// accesses empty), with "Graph" set as given.
std::shared_ptr<reng::Report> MailboxUsageReport(const std::vector<UsageRow>& rows, bool graph) {
    App();
    reng::Application app;
    // The template lies in the Reports folder beside the test program and is opened from there for
    // each call, so two reports made here share no state.
    auto report = app.OpenReport(QCoreApplication::applicationDirPath().toStdString() + "/Reports/mbx_usage3.rpt");
    using reng::FieldType;
    // The columns are added in the same order in which the values of a row are pushed below: three
    // texts, the date, then the numbers. A change to one list needs the same change to the other.
    std::vector<reng::TableDataSource::Column> columns;
    for (const char* text : {"OwnerFirstName", "OwnerLastName", "ClrDate"}) columns.push_back({text, FieldType::Text});
    columns.push_back({"ClearDate", FieldType::Date});
    // The first 16 names match the fields of UsageRow: 3 single figures, 5 features, 4 call counts
    // and 4 call times. The 7 that follow have no field there and are filled with zeros.
    const std::vector<std::string> numbers = {
        "MailboxNo",     "MbxUseSec",     "MbxCapacity",    "FeatCntEM",      "FeatCntMN",      "FeatCntIV",
        "FeatCntGM",     "FeatCntAF",     "OutCallCountLD", "OutCallCountLC", "OutCallCountBP", "OutCallCountEX",
        "OutCallTimeLD", "OutCallTimeLC", "OutCallTimeBP",  "OutCallTimeEX",  "NewMsgCount",    "RcvMsgCount",
        "EMDMsgCount",   "RecvMsgCounts", "DelMsgCounts",   "ExpMsgCount",    "SubsAcsTotal"};
    for (const std::string& n : numbers) columns.push_back({n, FieldType::Integer});
    std::vector<std::vector<Value>> values;
    for (const UsageRow& r : rows) {
        // The four leading columns are the same for all mailboxes; the empty Value() is a missing
        // ClearDate.
        std::vector<Value> v{Value(std::string("Owner")), Value(std::string("Box")), Value(std::string()), Value()};
        for (int n : {r.mailbox, r.used, r.capacity}) v.emplace_back(n);
        for (int n : r.features) v.emplace_back(n);
        for (int n : r.counts) v.emplace_back(n);
        for (int n : r.times) v.emplace_back(n);
        // Fills the row up to the number of columns: 4 + 16 = 20 values are set above, and 7 zeros
        // make up the 27.
        v.resize(columns.size(), Value(0));
        values.push_back(std::move(v));
    }
    auto usage = std::make_shared<reng::TableDataSource>(columns, values);
    auto access = std::make_shared<reng::TableDataSource>(
        std::vector<reng::TableDataSource::Column>{{"IDSubsAccess", FieldType::Integer},
                                                   {"MailboxNo", FieldType::Integer},
                                                   {"SubsDate", FieldType::Text},
                                                   {"SubsDateTime", FieldType::Date},
                                                   {"OutCallTime", FieldType::Integer},
                                                   {"PortNo", FieldType::Integer},
                                                   {"ExitStatus", FieldType::Integer}},
        std::vector<std::vector<Value>>{});
    // The second argument is the table's number, counted from 1. The main report has the usage
    // table first, the access subreport has it second, so the numbers are swapped there.
    report->GetDatabase().SetDataSource(usage, 1);
    report->GetDatabase().SetDataSource(access, 2);
    report->OpenSubreport("SubscriberAccessTime").GetDatabase().SetDataSource(access, 1);
    report->OpenSubreport("SubscriberAccessTime").GetDatabase().SetDataSource(usage, 2);
    report->OpenSubreport("Graphs").GetDatabase().SetDataSource(usage, 1);
    // The subreport is looked up by this name, so the spelling has to stay exactly as it is.
    report->OpenSubreport("Ougoing Calls Graphs").GetDatabase().SetDataSource(usage, 1);
    // Set before the report is returned and thus before its first page is made, since it decides
    // between graphs and tables.
    report->GetParameterFields().Find("Graph")->SetCurrentValue(Value(graph));
    return report;
}

}  // namespace

// Shown as graphs, each mailbox has its own: its used and free time as
// shares of its capacity, and the shares of its feature counts, of its
// outgoing calls and of their time by kind. Each bar stands on the line of
// the legend that names it, and no two legends share a line. As tables the
// report draws no chart.
TEST(Charts, TheMailboxUsageGraphsGiveEachMailboxsOwnShares) {
    // The first mailbox has used 900 of 3600 seconds, a quarter. Its features and its calls both
    // add up to 8, so a count of 1 is 12.5 percent. Its call times add up to 200, so 60 is 30
    // percent.
    const std::vector<UsageRow> rows = {
        {101, 900, 3600, {1, 1, 2, 0, 4}, {1, 3, 0, 4}, {60, 120, 0, 20}},
        // Nothing used: every share is 0, none a division by 0; the free
        // time is the whole capacity.
        {102, 0, 600, {0, 0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    auto report = MailboxUsageReport(rows, true);
    reng::View& view = report->MainView();
    // Copies of the items, gathered from all pages before any pointer into the list is taken.
    // Adding items later would make those pointers invalid.
    std::vector<reng::RenderedItem> items;  // of all pages
    for (int p = 1; p <= view.FormatPages(); ++p)
        items.insert(items.end(), view.Page(p).items.begin(), view.Page(p).items.end());
    // The two charts of outgoing calls name the same four legends, so one set of legend lines has
    // to fit the bars of both.
    const struct {
        const char* chart;
        std::vector<std::string> legends;
        std::vector<std::string> shares;  // the first mailbox's, then the second's
    } charts[] = {
        {"TimeChart", {"UsedLegend", "FreeLegend"}, {"25.0%", "75.0%", "0.0%", "100.0%"}},
        {"UseChart",
         {"L1", "L2", "L3", "L4", "L5"},
         {"12.5%", "12.5%", "25.0%", "0.0%", "50.0%", "0.0%", "0.0%", "0.0%", "0.0%", "0.0%"}},
        {"OutChart", {"LD", "LC", "BP", "EX"}, {"12.5%", "37.5%", "0.0%", "50.0%", "0.0%", "0.0%", "0.0%", "0.0%"}},
        {"OutTimeChart", {"LD", "LC", "BP", "EX"}, {"30.0%", "60.0%", "0.0%", "10.0%", "0.0%", "0.0%", "0.0%", "0.0%"}},
    };
    for (const auto& c : charts) {
        SCOPED_TRACE(c.chart);
        // The legends and bars as laid out, each mailbox's in turn.
        std::vector<std::string> shares;
        // Both lists follow the order of the layout, so entry i of one belongs to entry i of the
        // other, first for one mailbox and then for the next.
        std::vector<const reng::RenderedItem*> legends, bars;
        for (const reng::RenderedItem& item : items) {
            if (item.kind == reng::ItemKind::Text && item.objectName == c.chart) shares.push_back(item.text);
            if (item.kind == reng::ItemKind::Text &&
                std::find(c.legends.begin(), c.legends.end(), item.objectName) != c.legends.end())
                legends.push_back(&item);
            if (item.kind == reng::ItemKind::Bar && item.objectName == c.chart) bars.push_back(&item);
        }
        EXPECT_EQ(shares, c.shares);
        // Two mailboxes give each legend twice. The sizes are checked with ASSERT because the loop
        // below uses one index for both lists.
        ASSERT_EQ(legends.size(), 2 * c.legends.size());
        ASSERT_EQ(bars.size(), legends.size());
        for (size_t i = 0; i < bars.size(); ++i) {
            SCOPED_TRACE(legends[i]->text);
            EXPECT_EQ(bars[i]->text, legends[i]->text);
            // The middle of the bar must lie between the top and the bottom of its legend. An
            // exact match of the middles is not asked for here.
            EXPECT_GT(bars[i]->rect.center().y(), legends[i]->rect.top());
            EXPECT_LT(bars[i]->rect.center().y(), legends[i]->rect.bottom());
            // Skips the first legend of each mailbox, whose predecessor belongs to another
            // mailbox. Within a mailbox each legend starts at or below the end of the one before.
            if (i % c.legends.size() != 0) EXPECT_GE(legends[i]->rect.top(), legends[i - 1]->rect.bottom());
        }
        // The first bar belongs to the first mailbox, whose first share is above 0 in all four
        // charts. The bars of the second mailbox may well have no width.
        EXPECT_GT(bars[0]->rect.width(), 0);
    }

    // The same rows with Graph off: no page may hold a bar, from whichever chart.
    auto tables = MailboxUsageReport(rows, false);
    reng::View& tableView = tables->MainView();
    for (int p = 1; p <= tableView.FormatPages(); ++p)
        for (const reng::RenderedItem& item : tableView.Page(p).items) EXPECT_NE(item.kind, reng::ItemKind::Bar);
}

// A class of service without a capacity limit gives the capacity 0: the
// mailbox's used time is "of" the unlimited text, a limited one of its
// seconds.
// A mailbox without a capacity limit has no share of it: its used and free
// bars show no figure (0.0% free would read as a full mailbox). "No
// Mailboxes" is said only when no mailbox is listed.
TEST(MailboxUsageTemplate, AnUnlimitedMailboxShowsNoShareAndNoMailboxesIsSaidOnlyWithoutMailboxes) {
    // Gathers an object's texts over all pages, since a mailbox's graphs need not be on the first
    // one.
    const auto texts = [](reng::View& view, const std::string& object) {
        std::vector<std::string> out;
        for (int p = 1; p <= view.FormatPages(); ++p)
            for (const reng::RenderedItem& item : view.Page(p).items)
                if (item.kind == reng::ItemKind::Text && item.objectName == object) out.push_back(item.text);
        return out;
    };
    // Mailbox 101 has capacity 0 and mailbox 102 has 3600. The empty braces set the features,
    // counts and times to zero.
    auto graphs = MailboxUsageReport({{101, 310, 0, {}, {}, {}}, {102, 900, 3600, {}, {}, {}}}, true);
    // The texts for mailbox 101 are there but empty, so the list still has two entries for each
    // mailbox. Mailbox 102 shows 900 / 3600 = 25 percent used and 75 free.
    EXPECT_EQ(texts(graphs->MainView(), "TimeChart"), (std::vector<std::string>{"", "", "25.0%", "75.0%"}));
    EXPECT_TRUE(texts(graphs->MainView(), "NoMailboxes").empty());
    // A report without any usage rows is the one case in which the message appears, and it appears
    // once.
    auto none = MailboxUsageReport({}, false);
    EXPECT_EQ(texts(none->MainView(), "NoMailboxes"), std::vector<std::string>{"No Mailboxes"});
}

// The Capacity field prints the text of the parameter StrUnlimited when the capacity is 0, and the
// number itself otherwise.
TEST(MailboxUsageTemplate, ACapacityOfNoLimitShowsAsUnlimited) {
    auto report = MailboxUsageReport({{101, 310, 0, {}, {}, {}}, {102, 320, 3600, {}, {}, {}}}, false);
    // The text can still be set after the report is built and bound, because no page has been
    // asked for yet.
    report->GetParameterFields().Find("StrUnlimited")->SetCurrentValue(Value(std::string("Unlimited")));
    EXPECT_EQ(ObjectTexts(report->MainView(), 1, "Capacity"), (std::vector<std::string>{"Unlimited", "3600"}));
}
