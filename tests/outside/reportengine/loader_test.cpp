// Loading templates: damaged or unknown content is refused with a clear
// error; a good template gives its areas, sections, objects, parameters and
// subreports.
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "tests/outside/reportengine/engine_fixture.h"

namespace {

using namespace rengtest;
using reng::EngineError;

// Turns a refusal into its error text, so that the table test can search it for fragments. Only
// EngineError is caught: an exception of another type passes through and fails the calling test,
// which keeps the rule that bad content is reported through this one type.
std::string ErrorOf(const std::string& json) {
    try {
        Open(json);
    } catch (const EngineError& e) {
        return e.what();
    }
    // Stands in for an error when the template loads. It contains none of the expected fragments,
    // so a case that is wrongly accepted fails the search in the table test.
    return "(accepted)";
}

// One row of the table: a template text and the fragment its refusal must contain. The label in
// what appears only in failure output. Matching a fragment instead of the whole message leaves the
// rest of the wording free to change.
struct DamagedCase {
    const char* what;
    std::string json;
    const char* expected;  // part of the error text
};

TEST(TemplateLoading, DamagedOrUnknownContentIsRefusedWithItsPlace) {
    // A details area reused where the fault lies elsewhere, such as in the parameters, the
    // selection or the links. The case with two details areas simply lists it twice.
    const std::string details = IdDetails();
    // The expected fragment shows that the intended check refused the template, not some other
    // one. Where possible it names the offending item, as in areas[0].sections[0].objects[0],
    // which counts from 0 although the object model counts from 1. Rows whose JSON contains a
    // closing parenthesis followed by a quote, as in Median({T.Id}), need the J delimiter on the
    // raw string, since a plain one would end there.
    const std::vector<DamagedCase> cases = {
        {"not JSON", "{\"format\": ", "damaged at offset"},
        {"a list", "[]", "must be an object"},
        {"another file kind", R"({"format": "other", "version": 1, "areas": []})", "not a report template"},
        {"a later version", R"({"format": "reng-template", "version": 2, "areas": []})",
         "unsupported template version"},
        {"unknown top-level key", Template("[" + details + "]", R"("colour": 1)"), "unknown key 'colour'"},
        {"no areas", R"({"format": "reng-template", "version": 1})", "'areas' is missing"},
        {"unknown object type",
         Template(
             R"([{"kind": "details", "sections": [{"height": 10, "objects": [{"type": "picture", "rect": [0,0,1,1]}]}]}])"),
         "unknown object type 'picture'"},
        {"unknown key in an object",
         Template(
             R"([{"kind": "details", "sections": [{"height": 10, "objects": [{"type": "text", "rect": [0,0,1,1], "colr": "#000000"}]}]}])"),
         "areas[0].sections[0].objects[0]: unknown key 'colr'"},
        {"field of no table",
         Template(
             R"([{"kind": "details", "sections": [{"height": 10, "objects": [{"type": "field", "rect": [0,0,1,1], "value": "{T.Nope}"}]}]}])"),
         "no field {T.Nope}"},
        {"unknown parameter",
         Template(
             R"([{"kind": "details", "sections": [{"height": 10, "objects": [{"type": "field", "rect": [0,0,1,1], "value": "{?Missing}"}]}]}])"),
         "no parameter named 'Missing'"},
        {"unknown value form",
         Template(
             R"J([{"kind": "details", "sections": [{"height": 10, "objects": [{"type": "field", "rect": [0,0,1,1], "value": "Median({T.Id})"}]}]}])J"),
         "is not a value this engine knows"},
        {"summary of a group level the report lacks",
         Template(
             R"J([{"kind": "reportFooter", "sections": [{"height": 10, "objects": [{"type": "field", "rect": [0,0,1,1], "value": "Sum({T.Amount}, 1)"}]}]}])J"),
         "group level"},
        {"rect of three numbers",
         Template(
             R"([{"kind": "details", "sections": [{"height": 10, "objects": [{"type": "text", "rect": [0,0,1]}]}]}])"),
         "'rect' must be [x, y, width, height]"},
        {"negative section height", Template(R"([{"kind": "details", "sections": [{"height": -5}]}])"),
         "'height' is out of range"},
        {"group area without the group", Template(R"([{"kind": "groupHeader", "group": 2, "sections": []}])"),
         "group 2 is not declared"},
        {"two details areas", Template("[" + details + ", " + details + "]"), "a second details area"},
        {"subreport object naming no subreport",
         Template(
             R"([{"kind": "details", "sections": [{"height": 10, "objects": [{"type": "subreport", "rect": [0,0,1,1], "subreport": "Ghost"}]}]}])"),
         "no subreport named 'Ghost'"},
        {"date order from a text parameter",
         Template(
             R"([{"kind": "details", "sections": [{"height": 10, "objects": [{"type": "field", "rect": [0,0,1,1], "value": "{T.When}", "format": {"dayMonthParameter": "P"}}]}]}])",
             R"("parameters": [{"name": "P", "type": "text"}])"),
         "parameter 'P' is not boolean"},
        {"a constant added to a field",
         Template(R"([{"kind": "details", "sections": [{"height": 10, "objects": [{"type": "field", "rect": [0,0,1,1], "value": "{T.Id} + 3"}]}]}])"),
         "adds something that is not a field"},
        {"section switched by a text parameter",
         Template(R"([{"kind": "details", "sections": [{"height": 10, "suppressIf": "P", "objects": []}]}])",
                  R"("parameters": [{"name": "P", "type": "text"}])"),
         "parameter 'P' is neither boolean nor integer"},
        {"parameter default of the wrong type",
         Template("[" + details + "]", R"("parameters": [{"name": "P", "type": "integer", "default": "many"}])"),
         "default value does not suit"},
        {"margins leaving no room",
         R"({"format": "reng-template", "version": 1, "page": {"size": [400, 300], "margins": [200, 0, 200, 0]}, "areas": []})",
         "no room"},
        {"selection with two operators",
         Template("[" + details + "]", R"("selection": [{"field": "{T.Id}", "equals": 1, "less": 3}])"),
         "exactly one operator"},
        {"bad colour",
         Template(
             R"([{"kind": "details", "sections": [{"height": 10, "objects": [{"type": "box", "rect": [0,0,1,1], "fill": "red"}]}]}])"),
         "#RRGGBB"},
        {"table declared twice",
         R"({"format": "reng-template", "version": 1, "tables": [{"name": "A", "fields": [{"name": "F"}]}, {"name": "a", "fields": [{"name": "F"}]}], "areas": []})",
         "table 'a' is declared twice"},
        {"join onto the detail table",
         Template("[" + details + "]", R"("links": [{"from": "{T.Id}", "to": "{T.Grp}"}])"), "joined already"},
        {"subreport inside a subreport",
         R"({"format": "reng-template", "version": 1, "areas": [], "subreports": [{"name": "S", "areas": [{"kind": "details", "sections": [{"height": 5, "objects": [{"type": "subreport", "rect": [0,0,1,1], "subreport": "S"}]}]}]}]})",
         "cannot hold subreports"},
    };
    for (const DamagedCase& c : cases) {
        // Adds the row's label to every failure in this pass; without it a failed search would not
        // say which template was being loaded.
        SCOPED_TRACE(c.what);
        const std::string error = ErrorOf(c.json);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // Every refusal must also name the template file. The guard skips this for an accepted
        // template, which has already failed the check above and has no error text to search.
        if (error != "(accepted)") EXPECT_NE(error.find("test.rpt"), std::string::npos) << error;
    }
}

// Cuts the sample short at many places, so the break falls inside different structures such as
// strings, numbers and lists. Each cut must end in an EngineError; another exception type or a
// successful load fails the test.
TEST(TemplateLoading, EveryPrefixOfTheSampleIsRefusedWithoutACrash) {
    // Has to come first, because applicationDirPath needs an existing application object.
    App();
    QFile file(QCoreApplication::applicationDirPath() + "/Reports/Sample.rpt");
    // Must stop the test here: an unopened file would give an empty text, the loop would not run
    // at all, and the test would pass without checking anything.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    // Lengths run 0, 37, 74 and so on; the step keeps the number of loads small. The bound leaves
    // out the full text and the text less its last byte, as that byte may be a newline whose loss
    // leaves valid JSON. For 100 bytes the last length tried is 74. Adding 1 on the left, not
    // subtracting it from size(), avoids unsigned wrap-around for an empty text.
    for (size_t length = 0; length + 1 < text.size(); length += 37)
        EXPECT_THROW(Open(text.substr(0, length)), EngineError) << length;
}

TEST(TemplateLoading, MissingFileIsAnEngineError) {
    reng::Application app;
    try {
        app.OpenReport("/nonexistent/folder/NoSuch.rpt");
        // Reached only if OpenReport returns normally. Without it a load that wrongly succeeds
        // would leave the test with no failed check.
        FAIL() << "opened";
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("NoSuch.rpt"), std::string::npos);
    }
}

// The sample template ships in the Reports folder beside the program and
// offers the objects the label translation walks.
TEST(TemplateLoading, SampleFromTheReportsFolderOffersItsObjectModel) {
    App();
    reng::Application app;
    const std::string path = QCoreApplication::applicationDirPath().toStdString() + "/Reports/Sample.rpt";
    auto report = app.OpenReport(path);
    EXPECT_EQ(report->FilePath(), path);
    // Fatal on a mismatch, since the lookups by number below rely on these areas being there.
    ASSERT_EQ(report->AreaCount(), 7);
    EXPECT_EQ(report->GetArea(1).Kind(), reng::AreaKind::ReportHeader);
    // Compares addresses, not contents: lookup by name and lookup by number, counted from 1, must
    // give the same area object, so a change made through one is seen through the other.
    EXPECT_EQ(&report->GetArea("GROUPHEADER1"), &report->GetArea(3));
    EXPECT_EQ(report->GetArea(3).GroupLevel(), 1);

    reng::Section& title = report->GetArea(1).GetSection(1);
    EXPECT_EQ(title.Name(), "Title");
    ASSERT_EQ(title.ObjectCount(), 2);
    reng::ReportObject& text = title.Object(1);
    EXPECT_TRUE(text.IsTextObject());
    EXPECT_EQ(text.GetText(), "Sample Report");
    // The carriage return must come back unchanged; the setter may not strip it or turn it into
    // another line ending.
    text.SetText("Translated\rTitle");
    EXPECT_EQ(text.GetText(), "Translated\rTitle");
    text.SetSizeFactor(0.55);
    EXPECT_DOUBLE_EQ(text.GetSizeFactor(), 0.55);

    reng::ReportObject& field = title.Object("printedon");
    EXPECT_EQ(field.Kind(), reng::ObjectKind::Field);
    // A field object reports its reference in template notation, with braces and the question mark
    // that marks a parameter.
    EXPECT_EQ(field.FieldReference(), "{?P_EDate}");

    reng::ParameterFields& params = report->GetParameterFields();
    EXPECT_EQ(params.Count(), 6);
    // The parameter is spelled P_EDate in the reference above, so finding it in lower case shows
    // that case is ignored. Find returns null for an unknown name, unlike the area, section and
    // object lookups, which throw.
    ASSERT_NE(params.Find("p_edate"), nullptr);
    EXPECT_EQ(params.Find("NoSuchParameter"), nullptr);
    EXPECT_EQ(params.Find("EuropeanDate")->Type(), reng::FieldType::Boolean);
    EXPECT_EQ(params.Find("EuropeanDate")->CurrentValue(), reng::Value(false));

    reng::Table& table = report->GetDatabase().GetTable(1);
    EXPECT_EQ(table.Name(), "Calls");
    EXPECT_EQ(table.FieldCount(), 4);
    EXPECT_EQ(table.Field("connecttime").Type(), reng::FieldType::Integer);
    // Loading a template describes the tables but attaches no rows; a data source has to be set
    // separately.
    EXPECT_FALSE(table.IsBound());

    reng::OrderingFields& ordering = report->GetOrderingFields();
    ASSERT_EQ(ordering.Count(), 1);
    EXPECT_EQ(ordering.Item(1).FieldName(), "Calls.Time");
    // Redirects an existing sort entry to another field of the table. The name read back is built
    // from table and field, so it changes from Calls.Time to Calls.Mailbox_No.
    ordering.Item(1).SetField(table.Field("Mailbox_No"));
    EXPECT_EQ(ordering.Item(1).FieldName(), "Calls.Mailbox_No");
}

TEST(TemplateLoading, RefusedLookupsAndValuesAreEngineErrors) {
    // One area with one section of three objects, so area 2, section 2 and object 4 are each one
    // past the end, and area 0 is one before the first. The three object kinds let the table below
    // ask each for something it does not support.
    auto report = Open(Template(
        R"([{"kind": "details", "sections": [{"height": 20, "objects": [
            {"type": "text", "name": "Label", "rect": [0, 0, 50, 14], "text": "Id"},
            {"type": "field", "name": "IdField", "rect": [60, 0, 50, 14], "value": "{T.Id}"},
            {"type": "line", "name": "Rule", "rect": [0, 18, 100, 0]}]}]}])",
        R"("parameters": [{"name": "Count", "type": "integer"}, {"name": "Flag", "type": "boolean"}])"));
    reng::Section& section = report->GetArea(1).GetSection(1);
    // The calls are stored as lambdas so that nothing runs while the table is built; each one
    // throws inside EXPECT_THROW further down. They capture report and section by reference, so
    // both must outlive the loop.
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"area 0", [&] { report->GetArea(0); }},
        {"area 2", [&] { report->GetArea(2); }},
        {"area by unknown name", [&] { report->GetArea("pageFooter"); }},
        {"section 2", [&] { report->GetArea(1).GetSection(2); }},
        {"object 4", [&] { section.Object(4); }},
        {"text of a field object", [&] { section.Object("IdField").GetText(); }},
        {"text set on a line", [&] { section.Object("Rule").SetText("x"); }},
        {"size factor of a line", [&] { section.Object("Rule").SetSizeFactor(0.7); }},
        {"size factor 0", [&] { section.Object("Label").SetSizeFactor(0); }},
        {"size factor 101", [&] { section.Object("Label").SetSizeFactor(101); }},
        {"unknown subreport", [&] { report->OpenSubreport("Nope"); }},
        {"table 2", [&] { report->GetDatabase().GetTable(2); }},
        {"unknown field", [&] { report->GetDatabase().GetTable(1).Field("Nope"); }},
        {"text into an integer parameter",
         [&] { report->GetParameterFields().Find("Count")->SetCurrentValue("many"); }},
        {"text into a boolean parameter", [&] { report->GetParameterFields().Find("Flag")->SetCurrentValue("maybe"); }},
        {"unknown event cookie", [&] { report->Unadvise(99); }},
        {"no data source", [&] { report->GetDatabase().GetTable(1).SetDataSource(nullptr); }},
    };
    for (const auto& [what, call] : refused) EXPECT_THROW(call(), EngineError) << what;

    // Accepted conversions keep the parameter's type.
    reng::ParameterField& count = *report->GetParameterFields().Find("count");
    // Text that reads as a number is converted: "42" is stored as the integer 42, while "many" was
    // refused above for the same parameter.
    count.SetCurrentValue("42");
    EXPECT_EQ(count.CurrentValue(), reng::Value(42));
    reng::ParameterField& flag = *report->GetParameterFields().Find("Flag");
    // A boolean parameter takes the integer 1 as true and, below, the text "False" as false,
    // whereas "maybe" was refused.
    flag.SetCurrentValue(1);
    EXPECT_EQ(flag.CurrentValue(), reng::Value(true));
    flag.SetCurrentValue("False");
    EXPECT_EQ(flag.CurrentValue(), reng::Value(false));
}

TEST(TemplateLoading, SubreportsHaveTheirOwnObjectsAndParameters) {
    // The main report and the subreport each declare their own tables, parameters and areas. The
    // object Sub1 ties them together by naming DayControl and linking Days.Key to Main.Key.
    auto report = Open(R"({"format": "reng-template", "version": 1,
      "tables": [{"name": "Main", "fields": [{"name": "Key", "type": "integer"}]}],
      "areas": [{"kind": "details", "sections": [{"height": 20, "objects": [
        {"type": "subreport", "name": "Sub1", "rect": [0, 0, 200, 20], "subreport": "DayControl",
         "links": [{"subreportField": "{Days.Key}", "mainField": "{Main.Key}"}]}]}]}],
      "subreports": [{"name": "DayControl",
        "tables": [{"name": "Days", "fields": [{"name": "Key", "type": "integer"}, {"name": "DayName"}]}],
        "parameters": [{"name": "Caption", "type": "text"}],
        "areas": [{"kind": "details", "sections": [{"height": 12, "objects": [
          {"type": "text", "name": "DayLabel", "rect": [0, 0, 40, 12], "text": "Day"}]}]}]}]})");
    EXPECT_EQ(report->SubreportNames(), std::vector<std::string>{"DayControl"});
    // The lookup ignores case, but Name() still gives the spelling declared in the template.
    reng::Report& sub = report->OpenSubreport("daycontrol");
    EXPECT_TRUE(sub.IsSubreport());
    EXPECT_EQ(sub.Name(), "DayControl");
    EXPECT_EQ(sub.GetArea(1).GetSection(1).Object(1).GetText(), "Day");
    EXPECT_EQ(report->GetArea(1).GetSection(1).Object(1).SubreportName(), "DayControl");
    // Parameters are kept per report: Caption belongs to the subreport and is not found in the
    // main report unless the subreport's name is passed as the second argument.
    EXPECT_EQ(report->GetParameterFields().Find("Caption"), nullptr);
    EXPECT_EQ(report->GetParameterFields().Find("Caption", "DayControl"), sub.GetParameterFields().Find("Caption"));
    // Completes the comparison above, which two null pointers would also satisfy.
    EXPECT_NE(sub.GetParameterFields().Find("Caption"), nullptr);
}

}  // namespace

namespace {

// The fuzzer's seed puts most features together (join, chart, subreport,
// suppressed page header, page breaks); it must load and format.
TEST(TemplateLoading, TheFuzzSeedLoadsAndFormats) {
    const char* source = std::getenv("VP_SOURCE_DIR");
    // Must be fatal, because building a std::string from a null pointer below is undefined
    // behaviour.
    ASSERT_NE(source, nullptr);
    App();
    reng::Application app;
    auto report = app.OpenReport(std::string(source) + "/tests/outside/reportengine/fuzz-seeds/grouped.rpt");
    using reng::FieldType;
    using reng::Value;
    // Column B gives no type and so takes the default. The second row leaves its date as an empty
    // Value, so formatting also has to cope with a missing date.
    report->GetDatabase().GetTable("T").SetDataSource(std::make_shared<reng::TableDataSource>(
        std::vector<reng::TableDataSource::Column>{{"A", FieldType::Integer}, {"B"}, {"C", FieldType::Date}},
        std::vector<std::vector<Value>>{{1, "x", QDateTime(QDate(2024, 1, 2), QTime(3, 4))}, {2, "y", Value()}}));
    // A = 1 has two rows here and A = 2 has one, so a join on A gives the first key more than one
    // match.
    report->GetDatabase().GetTable("U").SetDataSource(std::make_shared<reng::TableDataSource>(
        std::vector<reng::TableDataSource::Column>{{"A", FieldType::Integer}, {"D", FieldType::Double}},
        std::vector<std::vector<Value>>{{1, 2.5}, {1, 3.5}, {2, 1.0}}));
    // The subreport has a database of its own, so binding T and U on the main report does not
    // supply its rows. All sources are set before FormatPages, which needs them.
    report->OpenSubreport("S").GetDatabase().SetDataSource(
        std::make_shared<reng::TableDataSource>(std::vector<reng::TableDataSource::Column>{{"A", FieldType::Integer}},
                                                std::vector<std::vector<Value>>{{1}, {1}, {2}}));
    EXPECT_EQ(report->FormatPages(), 2);  // a page per group
    // Compares the whole list, so page 1 must show Field3 exactly once, with two decimals.
    EXPECT_EQ(ObjectTexts(report->MainView(), 1, "Field3"), (std::vector<std::string>{"3.00"}));
    EXPECT_EQ(report->MainView().GroupTree().size(), 2u);
}

}  // namespace
