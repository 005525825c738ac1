// Reading a report's records: data sources and SQLite tables, selection,
// sort, groups, summaries and joins.
#include <QTemporaryDir>

#include <sqlite3.h>

#include "tests/outside/reportengine/engine_fixture.h"

namespace {

using namespace rengtest;
using reng::EngineError;
using reng::Value;

// Asking for the records is enough to get the report read, selected and sorted, so callers bind a
// source and set parameters before calling this. It takes the first detail column of each record,
// which holds the Id only in templates whose first detail field is the Id, as IdDetails() gives
// here.
std::vector<std::string> IdsOf(reng::Report& report) {
    const reng::DetailRecords& records = report.MainView().Records();
    std::vector<std::string> ids;
    for (const auto& row : records.texts) ids.push_back(row.at(0));
    return ids;
}

// Turns "3 4 5" into {"3", "4", "5"}. Runs of spaces add no blank words and an empty text gives an
// empty list, so an expected value of "" means that no record is shown. A record with a blank Id
// can't be written this way.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (c == ' ') {
            if (!word.empty()) out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no space after it, so the loop leaves it in word and it has to be added
    // here.
    if (!word.empty()) out.push_back(word);
    return out;
}

TEST(TableDataSource, CursorStopsAtThePastTheLastRowPosition) {
    // Without rows the cursor starts past the last row, and moving on from there fails.
    auto empty = Rows({});
    EXPECT_EQ(empty->GetRowCount(), 0);
    EXPECT_TRUE(empty->IsPastLastRow());
    EXPECT_FALSE(empty->MoveToNextRow());

    // The table has five columns, so 5 is the first index beyond them. A bad index is refused with
    // false, unlike a read past the last row further down, which succeeds with an empty value.
    auto two = Rows({{1, "a", "", 0, {}}, {2, "b", "", 0, {}}});
    std::string name;
    EXPECT_FALSE(two->GetFieldName(5, name));
    EXPECT_FALSE(two->GetFieldName(-1, name));
    Value v;
    EXPECT_FALSE(two->GetFieldValue(5, v));
    ASSERT_TRUE(two->MoveToFirstRow());
    ASSERT_TRUE(two->MoveToNextRow());
    Value mark;
    // The mark is taken on the second row, so that the cursor can be brought back here after it
    // has left the rows.
    ASSERT_TRUE(two->GetRowMark(mark));
    EXPECT_TRUE(two->MoveToNextRow());  // onto the past-the-last-row position
    EXPECT_TRUE(two->IsPastLastRow());
    // The step off the last row succeeded, and only a further step fails. A loop that stopped
    // solely on a false return would therefore visit one position too many, and IsPastLastRow
    // tells the two apart.
    EXPECT_FALSE(two->MoveToNextRow());
    ASSERT_TRUE(two->GetFieldValue(0, v));
    EXPECT_TRUE(v.IsEmpty());
    // A value that is not one of the source's marks is refused. The genuine mark then works even
    // from past the last row, and the Id read back is 2.
    EXPECT_FALSE(two->SetRowMark(Value("1")));
    ASSERT_TRUE(two->SetRowMark(mark));
    ASSERT_TRUE(two->GetFieldValue(0, v));
    EXPECT_EQ(v, Value(2));
}

struct SelectionCase {
    const char* what;
    // Both selection and parameters are JSON arrays pasted into the template as they stand, so a
    // case without parameters gives "[]" and not an empty text.
    std::string selection;
    std::string parameters;
    std::vector<std::pair<const char*, Value>> values;
    std::string expected;  // the Ids shown
};

TEST(RecordSelection, KeepsTheRecordsTheConditionsAccept) {
    const std::string intParams = R"J([{"name": "Lo", "type": "integer"}, {"name": "Hi", "type": "integer"}])J";
    // Text values are compared by the type of the parameter: "3" to "10" as integers keeps 3 4 5,
    // while as texts "10" would come before "3" and nothing would match. Reversed bounds such as 4
    // to 2 match nothing and are not swapped. Several conditions must all hold: not group A leaves
    // 3 4 5, and an amount above 3.5 then leaves 4 5.
    const std::vector<SelectionCase> cases = {
        {"between parameters, inclusive",
         R"J([{"field": "{T.Id}", "between": ["{?Lo}", "{?Hi}"]}])J",
         intParams,
         {{"Lo", 2}, {"Hi", 4}},
         "2 3 4"},
        {"between given as texts",
         R"J([{"field": "{T.Id}", "between": ["{?Lo}", "{?Hi}"]}])J",
         intParams,
         {{"Lo", "3"}, {"Hi", "10"}},
         "3 4 5"},
        {"empty range",
         R"J([{"field": "{T.Id}", "between": ["{?Lo}", "{?Hi}"]}])J",
         intParams,
         {{"Lo", 4}, {"Hi", 2}},
         ""},
        {"equal to a text parameter, any case",
         R"J([{"field": "{T.Grp}", "equals": "{?G}"}])J",
         R"J([{"name": "G", "type": "text"}])J",
         {{"G", "b"}},
         "3 4"},
        {"two conditions",
         R"J([{"field": "{T.Grp}", "notEquals": "A"}, {"field": "{T.Amount}", "greater": 3.5}])J",
         "[]",
         {},
         "4 5"},
        {"constant bounds", R"J([{"field": "{T.Id}", "lessOrEqual": 2}])J", "[]", {}, "1 2"},
        {"date at or after a date parameter",
         R"J([{"field": "{T.When}", "greaterOrEqual": "{?From}"}])J",
         R"J([{"name": "From", "type": "date"}])J",
         {{"From", "2024-03-03"}},
         "3 4 5"},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto report = Open(Template("[" + IdDetails() + "]",
                                    R"J("selection": )J" + c.selection + R"J(, "parameters": )J" + c.parameters));
        // The rows sit on the edges of the cases. Row 3 is at midnight exactly, so it is kept by
        // "at or after 2024-03-03" only if a date without a time means the start of that day. Rows
        // 3 and 4 hold "B" and "b" to show that case is ignored.
        report->GetDatabase().GetTable(1).SetDataSource(Rows({
            {1, "a", "A", 1, QDateTime(QDate(2024, 3, 1), QTime(9, 0))},
            {2, "b", "A", 2, QDateTime(QDate(2024, 3, 2), QTime(9, 0))},
            {3, "c", "B", 3, QDateTime(QDate(2024, 3, 3), QTime(0, 0))},
            {4, "d", "b", 4, QDateTime(QDate(2024, 3, 4), QTime(9, 0))},
            {5, "e", "C", 5, QDateTime(QDate(2024, 3, 5), QTime(9, 0))},
        }));
        // Values go in before IdsOf formats the report, because a condition on a parameter without
        // a value is an error, as the next test shows.
        for (const auto& [name, value] : c.values) report->GetParameterFields().Find(name)->SetCurrentValue(value);
        EXPECT_EQ(IdsOf(*report), Split(c.expected));
    }
}

TEST(RecordSelection, AParameterWithoutValueIsAnError) {
    auto report = Open(Template("[" + IdDetails() + "]", R"J("selection": [{"field": "{T.Id}", "equals": "{?P}"}],
        "parameters": [{"name": "P", "type": "integer"}])J"));
    // Opening and binding stand outside the try block, so the missing value must go unnoticed
    // until the report is formatted.
    report->GetDatabase().GetTable(1).SetDataSource(Rows(CountedRows(3)));
    try {
        report->FormatPages();
        // FAIL() records the failure and returns from the test, so a report that formats without
        // an error can't pass.
        FAIL() << "formatted";
    } catch (const EngineError& e) {
        // Only a part of the message is compared. It must name the parameter, and the rest of the
        // wording is free to change.
        EXPECT_NE(std::string(e.what()).find("'P' has no value"), std::string::npos) << e.what();
    }
}

TEST(RecordOrder, GroupsOrderFirstThenTheSortFields) {
    struct Case {
        const char* what;
        std::string extra;
        std::string expected;
    };
    // With groups on Grp, "a" and "A" are one group holding 1, 4 and 5. Sorted by amounts 10, 25
    // and 30 they give 4 5 1, and group b follows with 2 3. Where no sort field decides, records
    // keep their source order: descending groups give 2 3 and then 1 4 5.
    const std::vector<Case> cases = {
        {"source order without sorting", "", "1 2 3 4 5"},
        {"sort by amount", R"J("sort": [{"field": "{T.Amount}"}])J", "4 2 5 1 3"},
        {"sort by amount, descending", R"("sort": [{"field": "{T.Amount}", "descending": true}])", "3 1 5 2 4"},
        {"group by text without regard to case, then amount",
         R"("groups": [{"field": "{T.Grp}"}], "sort": [{"field": "{T.Amount}"}])", "4 5 1 2 3"},
        {"groups descending", R"("groups": [{"field": "{T.Grp}", "descending": true}])", "2 3 1 4 5"},
        {"empty values sort first", R"J("sort": [{"field": "{T.When}"}])J", "5 3 1 2 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto report = Open(Template("[" + IdDetails() + "]", c.extra));
        // The amounts, groups and dates each put the rows in a different order, so a sort on the
        // wrong field shows. Row 5 has no date, for the case where empty values come first.
        report->GetDatabase().GetTable(1).SetDataSource(Rows({
            {1, "", "a", 30, QDateTime(QDate(2024, 1, 3), QTime(0, 0))},
            {2, "", "B", 20, QDateTime(QDate(2024, 1, 4), QTime(0, 0))},
            {3, "", "b", 50, QDateTime(QDate(2024, 1, 2), QTime(0, 0))},
            {4, "", "A", 10, QDateTime(QDate(2024, 1, 5), QTime(0, 0))},
            {5, "", "a", 25, {}},
        }));
        EXPECT_EQ(IdsOf(*report), Split(c.expected));
    }
}

TEST(RecordOrder, TheOrderingFieldCanBeChangedBeforeFormatting) {
    auto report = Open(Template("[" + IdDetails() + "]", R"J("sort": [{"field": "{T.Id}", "descending": true}])J"));
    reng::Table& table = report->GetDatabase().GetTable(1);
    table.SetDataSource(Rows({{1, "b", "", 0, {}}, {2, "c", "", 0, {}}, {3, "a", "", 0, {}}}));
    // The address is kept to check that discarding the data later reuses this view object and
    // doesn't replace it.
    reng::View& view = report->MainView();
    EXPECT_EQ(IdsOf(*report), Split("3 2 1"));
    // Ordering fields are counted from 1. The template made this one descending, so the direction
    // is set along with the field: names a, b, c then give Ids 3 1 2.
    report->GetOrderingFields().Item(1).SetField(table.Field("Name"));
    report->GetOrderingFields().Item(1).SetDescending(false);
    // The first IdsOf call has already read and sorted the records. They must be dropped for the
    // new order to take effect.
    report->DiscardSavedData();
    EXPECT_EQ(&report->MainView(), &view);  // a viewer's reference stays good
    EXPECT_EQ(IdsOf(*report), Split("3 1 2"));
}

// Group header, group footer and report footer summaries.
TEST(Summaries, CoverTheirGroupOrTheWholeReport) {
    // The J in the raw string delimiter is needed: values such as "GroupName(1)" contain a
    // parenthesis followed by a quote, which would end a plain raw string early.
    auto report = Open(Template(R"J([
      {"kind": "groupHeader", "group": 1, "sections": [{"height": 20, "objects": [
        {"type": "field", "name": "Title", "rect": [0, 0, 50, 14], "value": "GroupName(1)"},
        {"type": "field", "name": "HeadSum", "rect": [50, 0, 50, 14], "value": "Sum({T.Amount})"}]}]},
      {"kind": "groupFooter", "group": 1, "sections": [{"height": 20, "objects": [
        {"type": "field", "name": "Count", "rect": [0, 0, 50, 14], "value": "Count({T.Name})"},
        {"type": "field", "name": "Min", "rect": [50, 0, 50, 14], "value": "Min({T.Amount})"},
        {"type": "field", "name": "Max", "rect": [100, 0, 50, 14], "value": "Max({T.Name})"},
        {"type": "field", "name": "Avg", "rect": [150, 0, 50, 14], "value": "Average({T.Amount})", "format": {"decimals": 2}},
        {"type": "field", "name": "Share", "rect": [200, 0, 50, 14], "value": "Sum({T.Amount}, 0)"}]}]},
      {"kind": "reportFooter", "sections": [{"height": 20, "objects": [
        {"type": "field", "name": "Total", "rect": [0, 0, 50, 14], "value": "Sum({T.Amount})"},
        {"type": "field", "name": "IdSum", "rect": [50, 0, 50, 14], "value": "Sum({T.Id})"},
        {"type": "field", "name": "Records", "rect": [100, 0, 50, 14], "value": "Count({T.Id})"}]}]}])J",
                                R"J("groups": [{"field": "{T.Grp}"}])J"));
    // Row 4 belongs to group A but comes after the row of group B, so the groups must be gathered
    // from the whole source and not from neighbouring rows.
    report->GetDatabase().GetTable(1).SetDataSource(Rows({
        {1, "x", "A", 1.5, {}},
        {2, "", "A", 2, {}},  // an empty text is not counted
        {3, "z", "B", 10, {}},
        {4, "y", "A", 4, {}},
    }));
    reng::View& view = report->MainView();
    // This must hold before the rest is checked, because the texts below are read from page 1
    // alone.
    ASSERT_EQ(view.PageCount(), 1);
    EXPECT_EQ(ObjectTexts(view, 1, "Title"), (std::vector<std::string>{"A", "B"}));
    // The header is printed above its records yet shows their total: 1.5 + 2 + 4 = 7.5 for A, and
    // 10 for B.
    EXPECT_EQ(ObjectTexts(view, 1, "HeadSum"), (std::vector<std::string>{"7.5", "10"}));
    EXPECT_EQ(ObjectTexts(view, 1, "Count"), (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(ObjectTexts(view, 1, "Min"), (std::vector<std::string>{"1.5", "10"}));
    EXPECT_EQ(ObjectTexts(view, 1, "Max"), (std::vector<std::string>{"y", "z"}));
    // The average of A is 7.5 / 3 = 2.5, shown as 2.50 because the field asks for two decimals.
    // Without a format the same number appears as 7.5 or 10, with no padding.
    EXPECT_EQ(ObjectTexts(view, 1, "Avg"), (std::vector<std::string>{"2.50", "10.00"}));
    // The second argument 0 widens the sum from the group to the whole report, so both footers
    // show 7.5 + 10 = 17.5.
    EXPECT_EQ(ObjectTexts(view, 1, "Share"), (std::vector<std::string>{"17.5", "17.5"}));
    EXPECT_EQ(ObjectTexts(view, 1, "Total"), (std::vector<std::string>{"17.5"}));
    EXPECT_EQ(ObjectTexts(view, 1, "IdSum"), (std::vector<std::string>{"10"}));
    EXPECT_EQ(ObjectTexts(view, 1, "Records"), (std::vector<std::string>{"4"}));
}

TEST(Summaries, AnEmptyReportStillHasItsHeadersAndZeroTotals) {
    auto report = Open(Template(R"J([
      {"kind": "reportHeader", "sections": [{"height": 20, "objects": [
        {"type": "text", "name": "Title", "rect": [0, 0, 100, 14], "text": "Nothing"}]}]},
      {"kind": "reportFooter", "sections": [{"height": 20, "objects": [
        {"type": "field", "name": "Count", "rect": [0, 0, 50, 14], "value": "Count({T.Id})"},
        {"type": "field", "name": "Total", "rect": [50, 0, 50, 14], "value": "Sum({T.Amount})"}]}]}])J"));
    // The table is bound to a source without rows, which differs from a table that is not bound at
    // all: that one stops the formatting.
    report->GetDatabase().GetTable(1).SetDataSource(Rows({}));
    EXPECT_EQ(report->PageCount(), 1);
    // Count and Sum over no records print "0" and are not left blank.
    EXPECT_EQ(Texts(report->MainView(), 1), (std::vector<std::string>{"Nothing", "0", "0"}));
}

TEST(Joins, EachRecordTakesItsMatchingRowsOfTheJoinedTable) {
    // Msg is linked to the detail table Mbx by number, while Sys has no link at all, so the test
    // covers both kinds of joined table.
    auto report = Open(R"J({"format": "reng-template", "version": 1,
      "tables": [{"name": "Mbx", "fields": [{"name": "No", "type": "integer"}, {"name": "Owner"}]},
                 {"name": "Msg", "fields": [{"name": "No", "type": "integer"}, {"name": "Len", "type": "integer"}]},
                 {"name": "Sys", "fields": [{"name": "Unit"}]}],
      "detailTable": "Mbx",
      "links": [{"from": "{Mbx.No}", "to": "{Msg.No}"}],
      "areas": [{"kind": "details", "sections": [{"height": 20, "objects": [
        {"type": "field", "name": "Owner", "rect": [0, 0, 60, 14], "value": "{Mbx.Owner}"},
        {"type": "field", "name": "Len", "rect": [60, 0, 60, 14], "value": "{Msg.Len}"},
        {"type": "field", "name": "Unit", "rect": [120, 0, 60, 14], "value": "{Sys.Unit}"}]}]}]})J");
    using reng::FieldType;
    auto& db = report->GetDatabase();
    db.SetDataSource(
        std::make_shared<reng::TableDataSource>(
            std::vector<reng::TableDataSource::Column>{{"No", FieldType::Integer}, {"Owner", FieldType::Text}},
            std::vector<std::vector<Value>>{{101, "Ann"}, {102, "Bob"}, {103, "Cy"}}),
        1);
    // This source offers No as text although the template declares an integer, so "101" has to
    // match 101. Its rows are also out of order, which shows that matches are searched for and not
    // read in step with Mbx.
    db.SetDataSource(
        std::make_shared<reng::TableDataSource>(
            std::vector<reng::TableDataSource::Column>{{"No", FieldType::Text}, {"Len", FieldType::Integer}},
            std::vector<std::vector<Value>>{{"103", 7}, {"101", 5}, {"101", 6}}),
        2);
    // The table is declared as "Sys", so looking it up by name ignores case.
    db.GetTable("sys").SetDataSource(
        std::make_shared<reng::TableDataSource>(std::vector<reng::TableDataSource::Column>{{"Unit", FieldType::Text}},
                                                std::vector<std::vector<Value>>{{"Main"}, {"Spare"}}));
    const reng::DetailRecords& records = report->MainView().Records();
    // Ann has two matching rows and appears twice, in the order of the joined source. Bob has none
    // and is still kept, with an empty Len. The unlinked Sys gives its first row to each record,
    // so "Spare" doesn't appear.
    const std::vector<std::vector<std::string>> expected = {
        {"Ann", "5", "Main"}, {"Ann", "6", "Main"}, {"Bob", "", "Main"}, {"Cy", "7", "Main"}};
    EXPECT_EQ(records.texts, expected);
    EXPECT_EQ(records.columns, (std::vector<std::string>{"Owner", "Len", "Unit"}));
}

TEST(DataBinding, ASourceMustOfferEveryFieldOfItsTable) {
    auto report = Open(Template("[" + IdDetails() + "]"));
    // The column "id" matches the field Id in spite of its case, so Name is the first field found
    // missing. The source has no rows, so the check rests on the columns alone.
    auto partial = std::make_shared<reng::TableDataSource>(
        std::vector<reng::TableDataSource::Column>{{"id", reng::FieldType::Integer}},
        std::vector<std::vector<Value>>{});
    try {
        report->GetDatabase().GetTable(1).SetDataSource(partial);
        FAIL() << "bound";
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("no field 'Name'"), std::string::npos) << e.what();
    }
    // A refused source leaves the table unbound, and formatting then reports that instead of
    // running without data.
    EXPECT_FALSE(report->GetDatabase().GetTable(1).IsBound());
    try {
        report->FormatPages();
        FAIL() << "formatted";
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("not bound"), std::string::npos) << e.what();
    }
    // Bound afterwards, the same report formats.
    report->GetDatabase().GetTable(1).SetDataSource(Rows(CountedRows(2)));
    EXPECT_EQ(IdsOf(*report), Split("1 2"));
}

// A source whose cursor never reaches its end is read no further than its
// row count; a value the source refuses is left empty and the records still
// show; what a source throws stops the formatting.
TEST(DataBinding, MisbehavingSourcesCannotHangOrCrashTheEngine) {
    // The cursor always moves on and never reports the end, so the row count of 3 is the only
    // thing that can stop the reading.
    class Endless : public reng::TableDataSource {
    public:
        Endless() : TableDataSource({{"Id", reng::FieldType::Integer}, {"Name"}, {"Grp"}, {"Amount"}, {"When"}}, {}) {}
        std::int64_t GetRowCount() override { return 3; }
        // The flags are looked at on each read, so the test can change the behaviour of a source
        // that is already bound. Only column 0, the Id, has a value.
        bool GetFieldValue(int index, Value& value) override {
            if (raise) throw std::range_error("Too many records to display the report");
            if (refuse) return false;
            value = index == 0 ? Value(7) : Value();
            return true;
        }
        bool MoveToNextRow() override { return true; }
        bool IsPastLastRow() override { return false; }
        bool refuse = false;
        bool raise = false;
    };
    // The test keeps its own pointer to the source in order to switch the flags between
    // formattings.
    auto source = std::make_shared<Endless>();
    auto report = Open(Template("[" + IdDetails() + "]"));
    report->GetDatabase().GetTable(1).SetDataSource(source);
    EXPECT_EQ(IdsOf(*report), Split("7 7 7"));

    source->refuse = true;
    // Without this the records saved by the previous formatting would be shown again and the
    // refusing source would not be asked.
    report->DiscardSavedData();
    // Three records with blank Ids are expected, which Split can't produce, so the list is built
    // directly.
    EXPECT_EQ(IdsOf(*report), std::vector<std::string>(3, ""));
    source->refuse = false;

    // What a source throws comes out as an EngineError with its text.
    source->raise = true;
    report->DiscardSavedData();
    try {
        report->FormatPages();
        FAIL() << "formatted";
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("Too many records"), std::string::npos) << e.what();
    }
}

// GoogleTest makes a new fixture object for each test, so each one works on its own database, and
// the temporary directory is removed when the fixture is destroyed.
class SqliteBinding : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without
        // its database.
        ASSERT_TRUE(m_dir.isValid());
        m_path = (m_dir.path() + "/VM-REPORT-DB.db").toStdString();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
        // When is an SQL keyword and must be quoted as a column name. Calls has a column Extra
        // that the template doesn't declare, which must not hinder binding, while Other has only
        // Id, so that binding to it fails on the missing Name.
        const char* sql =
            "CREATE TABLE Calls (Id INTEGER, Name TEXT, Grp TEXT, Amount REAL, \"When\" REAL, Extra TEXT);"
            "INSERT INTO Calls VALUES (2, 'two', 'G', 2.5, 45352.75, 'x');"  // 2024-03-01 18:00
            "INSERT INTO Calls VALUES (1, NULL, 'G', 1, NULL, 'y');"
            "CREATE TABLE Other (Id INTEGER);";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    QTemporaryDir m_dir;
    std::string m_path;
};

// The rows were inserted as 2 and then 1, so the sort has to act on SQLite data too. NULL in a
// text or date column shows as empty text. The day number 45352.75 is 2024-03-01 plus three
// quarters of a day, printed as 6:00 PM.
TEST_F(SqliteBinding, ReadsTheNamedTableWithDatesAsDayNumbers) {
    auto report = Open(Template(R"J([{"kind": "details", "sections": [{"height": 20, "objects": [
        {"type": "field", "name": "IdField", "rect": [0, 0, 40, 14], "value": "{T.Id}"},
        {"type": "field", "name": "NameField", "rect": [40, 0, 40, 14], "value": "{T.Name}"},
        {"type": "field", "name": "WhenField", "rect": [80, 0, 140, 14], "value": "{T.When}",
         "format": {"time": "short"}}]}]}])J",
                                R"J("sort": [{"field": "{T.Id}"}])J"));
    // The table in the database is called Calls and the one in the template T. Binding joins the
    // two, and the fields are then found by their column names.
    report->GetDatabase().BindSqliteTable(m_path, "Calls");
    const reng::DetailRecords& records = report->MainView().Records();
    const std::vector<std::vector<std::string>> expected = {{"1", "", ""}, {"2", "two", "03/01/2024 6:00 PM"}};
    EXPECT_EQ(records.texts, expected);
}

TEST_F(SqliteBinding, RefusesNamesThatAreNotPlainAndMissingTablesOrColumns) {
    auto report = Open(Template("[" + IdDetails() + "]"));
    reng::Table& table = report->GetDatabase().GetTable(1);
    // Each name is paired with the part of the message it must cause. "Call Account" would be
    // possible in SQLite as a quoted name, but names with spaces are refused here as well.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"Calls; DROP TABLE Other", "not a plain table name"},
        {"Calls\"", "not a plain table name"},
        {"Call Account", "not a plain table name"},
        {"", "not a plain table name"},
        {"Missing", "no such table"},
        {"Other", "no column 'Name'"},
    };
    for (const auto& [name, expected] : refused) {
        try {
            table.BindSqliteTable(m_path, name);
            // ADD_FAILURE doesn't leave the test, so the remaining names are still tried after one
            // has been bound.
            ADD_FAILURE() << name << " bound";
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << name << ": " << e.what();
        }
    }
    EXPECT_THROW(table.BindSqliteTable(m_path + ".missing", "Calls"), EngineError);
    // None of the failed attempts above may leave the table half bound.
    EXPECT_FALSE(table.IsBound());
    // Nothing was dropped.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
    // The statement can only be prepared if the table Other still exists, so SQLITE_OK proves that
    // it does.
    EXPECT_EQ(sqlite3_exec(db, "SELECT * FROM Other", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST(OleDates, ConvertBothWaysIncludingDaysBeforeTheBase) {
    struct Case {
        double days;
        QDateTime expected;
    };
    // Day 0 is 1899-12-30. Before it the fraction still counts forward within the day: -1.25 is
    // one day back and then 6 hours on, which gives 06:00 on the 29th and not 18:00 on the 28th.
    // The last case rounds to the nearest second and so carries over to midnight of the next day.
    const std::vector<Case> cases = {
        {0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {2.5, QDateTime(QDate(1900, 1, 1), QTime(12, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {45352.75, QDateTime(QDate(2024, 3, 1), QTime(18, 0))},
        {0.999999999, QDateTime(QDate(1899, 12, 31), QTime(0, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        const QDateTime dt = reng::FromOleDate(c.days);
        EXPECT_EQ(dt.date(), c.expected.date());
        EXPECT_EQ(dt.time(), c.expected.time());
        // The way back can only give whole seconds, so the day number is rounded the same way
        // first: 0.999999999 becomes 86400 / 86400 = 1. The tolerance of 1e-6 days is under a
        // tenth of a second, so an error of one second would still show.
        EXPECT_NEAR(reng::ToOleDate(c.expected), std::round(c.days * 86400) / 86400, 1e-6);
    }
    // A number too large for a date, or one that is not a number, gives an invalid date that
    // callers can test for.
    EXPECT_FALSE(reng::FromOleDate(1e12).isValid());
    EXPECT_FALSE(reng::FromOleDate(std::nan("")).isValid());
}

}  // namespace
