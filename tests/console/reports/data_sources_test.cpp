// The in-memory data sources: field tables, the list, fixed and nested
// cursors, the row-count limits, the message-status index and the binding to
// the renderer's tables.
#include "console/reports/data_sources.h"
#include "console/document/error_object.h"
#include "tests/support/qt_language.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace reports;

namespace {

// The count stands apart from the values, so a test can claim 65535 rows with an empty vector as
// long as it reads no names. RowValue trusts count for the row limit and touches values only for
// the name field.
struct Rows16 {
    uint16_t count;
    std::vector<int> values;
};
// Carries a 32-bit count and no values, so limits near two billion rows can be tried without
// allocating any rows.
struct Rows32 {
    uint32_t count;
};

// The entry with the null name ends the table, so there are two fields. The selector of "Name" is
// 7 while its index is 1, which makes a mix-up of index and selector show in the tests.
const ReportFieldDesc kTwoFields[] = {{0, kFieldInt, "Row"}, {7, kFieldText, "Name"}, {0, 0, nullptr}};

// Receives the field's index and looks up the selector itself. The index is not checked here: -1
// would read before the table, and 2 would hit the end entry, whose selector 0 looks like "Row".
// The caller must refuse such indexes first.
ReportValue RowValue(const Rows16& rows, int32_t row, int32_t field) {
    // Rows outside the count give an empty value, not an error; this is what a cursor past the end
    // reads.
    if (row < 0 || row >= rows.count) return {};
    switch (kTwoFields[field].selector) {
        case 0:
            return row;
        case 7:
            // A negative value stands for a row that fails to read. The at() call also throws
            // std::out_of_range when count is larger than the number of values.
            if (rows.values.at(static_cast<size_t>(row)) < 0) throw std::out_of_range("bad row");
            return "name " + std::to_string(rows.values[static_cast<size_t>(row)]);
    }
    return {};
}
ReportValue Nothing32(const Rows32&, int32_t, int32_t) {
    return {};
}

TEST(console_reports_DataSources, FieldTableAndIndexes) {
    auto rows = std::make_shared<Rows16>(Rows16{1, {4}});
    CReportDataSource source(rows, kTwoFields, RowValue);
    EXPECT_EQ(2, source.GetFieldCount());
    struct Case {
        int field;
        bool ok;
        const char* name;
        // Index 2 is the end entry of the table and must be refused just like -1. The refused
        // cases expect the name and type to keep what they held before the call.
        reng::FieldType type;
    } cases[] = {{0, true, "Row", reng::FieldType::Integer},
                 {1, true, "Name", reng::FieldType::Text},
                 {2, false, "", reng::FieldType::Boolean},
                 {-1, false, "", reng::FieldType::Boolean}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::string name;
        // Neither field is Boolean, so this starting type shows whether a refused call left it
        // alone.
        reng::FieldType type = reng::FieldType::Boolean;
        EXPECT_EQ(c.ok, source.GetFieldName(c.field, name));
        EXPECT_EQ(c.name, name);
        EXPECT_EQ(c.ok, source.GetFieldType(c.field, type));
        EXPECT_EQ(c.type, type);
        ReportValue value = 99;
        EXPECT_EQ(c.ok, source.GetFieldValue(c.field, value));
    }
    ReportValue value;
    // No move comes before this read: a new source already stands on row 0, where the value 4
    // gives "name 4".
    ASSERT_TRUE(source.GetFieldValue(1, value));
    EXPECT_EQ(ReportValue("name 4"), value);

    // Only the type is asked of this table. RowValue looks up kTwoFields whatever table the source
    // was given, so its values would not belong to "When".
    const ReportFieldDesc dated[] = {{0, kFieldDate, "When"}, {0, 0, nullptr}};
    CReportDataSource datedSource(rows, dated, RowValue);
    reng::FieldType type{};
    EXPECT_TRUE(datedSource.GetFieldType(0, type));
    EXPECT_EQ(reng::FieldType::Date, type);
}

// Walks a source from the first row to the past-the-last-row position and
// gives the row marks it saw, checking that the end refuses to move.
std::vector<int64_t> Walk(reng::IDataSource& source) {
    std::vector<int64_t> marks;
    // Returns true even for a source without rows; the loop below then does not run at all. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(source.MoveToFirstRow());
    // The guard stops a source that never reports its end. It must stay above 65535, the longest
    // walk made here.
    for (int guard = 0; guard < 100000 && !source.IsPastLastRow(); ++guard) {
        ReportValue mark;
        source.GetRowMark(mark);
        // A mark that is not an integer is recorded as -1, which matches no row number, so the
        // caller's comparison fails.
        marks.push_back(mark.ToInteger().value_or(-1));
        // The step from the last row to the position past it still succeeds. Three rows therefore
        // give three successful moves, and only the fourth, after the loop, is refused.
        EXPECT_TRUE(source.MoveToNextRow());
    }
    EXPECT_FALSE(source.MoveToNextRow());
    return marks;
}

TEST(console_reports_DataSources, ListCursorCounts) {
    struct Case {
        uint16_t count;
        size_t rows;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}, {0xFFFF, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The values stay empty because the walk reads only marks, which do not call for
        // RowValue's name branch.
        auto rows = std::make_shared<Rows16>(Rows16{c.count, {}});
        CReportDataSource source(rows, kTwoFields, RowValue);
        EXPECT_EQ(c.count, source.GetRowCount());
        EXPECT_EQ(c.rows, Walk(source).size());
        ReportValue mark;
        // After the walk the mark equals the count: with 3 rows it went 0, 1, 2 and now stands at
        // 3.
        source.GetRowMark(mark);
        EXPECT_EQ(ReportValue(int{c.count}), mark);
    }
}

TEST(console_reports_DataSources, ListCountReadOnEveryCall) {
    auto rows = std::make_shared<Rows16>(Rows16{0, {1, 2}});
    CReportDataSource source(rows, kTwoFields, RowValue);
    EXPECT_TRUE(source.IsPastLastRow());
    // The count changes after the source was built. The walk must see rows 0 and 1, so the source
    // may not keep a copy of the count from construction.
    rows->count = 2;
    EXPECT_EQ((std::vector<int64_t>{0, 1}), Walk(source));
}

TEST(console_reports_DataSources, ThirtyTwoBitCountLimit) {
    struct Case {
        uint32_t count;
        // Rows are numbered with int32_t, so 0x7FFFFFFF (2147483647) is the largest count
        // accepted, and one more is refused in the constructor.
        bool throws;
    } cases[] = {{0x7FFFFFFFu, false}, {0x80000000u, true}, {0xFFFFFFFFu, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        auto rows = std::make_shared<Rows32>(Rows32{c.count});
        if (c.throws) {
            // Written out instead of EXPECT_THROW because the message is compared as well as the
            // type.
            try {
                CReportDataSource source(rows, kTwoFields, Nothing32);
                ADD_FAILURE() << "no error";
            } catch (const std::range_error& e) {
                EXPECT_STREQ(kTooManyRecordsText, e.what());
            }
        } else {
            EXPECT_NO_THROW(CReportDataSource(rows, kTwoFields, Nothing32));
        }
    }
}

TEST(console_reports_DataSources, ListRowMarks) {
    auto rows = std::make_shared<Rows16>(Rows16{3, {1, -1, 3}});
    CReportDataSource source(rows, kTwoFields, RowValue);
    // Only integer marks are accepted. The text "2" and even the whole-numbered 2.0 are refused,
    // and the cursor stays on row 0.
    for (const ReportValue& refused : {ReportValue("2"), ReportValue(), ReportValue(2.0)})
        EXPECT_FALSE(source.SetRowMark(refused)) << refused.ToText();
    EXPECT_EQ(0, source.CurrentRow());
    EXPECT_TRUE(source.SetRowMark(2));
    ReportValue value;
    EXPECT_TRUE(source.GetFieldValue(1, value));
    EXPECT_EQ(ReportValue("name 3"), value);
    // A value function that throws gives no value, and the cursor stays.
    EXPECT_TRUE(source.SetRowMark(1));
    // Row 1 holds -1, so RowValue throws. The source turns that into a false return, and the
    // exception does not reach the caller.
    value = {};
    EXPECT_FALSE(source.GetFieldValue(1, value));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(1, source.CurrentRow());
    // A mark beyond the count is taken as it is and reads as past the end.
    EXPECT_TRUE(source.SetRowMark(7));
    EXPECT_TRUE(source.IsPastLastRow());
    // Row 7 of 3 is not an error for the list source: RowValue gives an empty value and the call
    // still returns true. False is kept for an unknown field or a value function that threw.
    EXPECT_TRUE(source.GetFieldValue(0, value));
    EXPECT_TRUE(value.IsEmpty());
}

TEST(console_reports_DataSources, RowSetKeptAliveBySource) {
    std::weak_ptr<Rows16> watch;
    std::shared_ptr<CReportDataSource> source;
    {
        // The local pointer ends with this block, so from then on the source alone keeps the rows
        // alive.
        auto rows = std::make_shared<Rows16>(Rows16{1, {5}});
        watch = rows;
        source = std::make_shared<CReportDataSource>(rows, kTwoFields, RowValue);
    }
    EXPECT_FALSE(watch.expired());
    ReportValue value;
    EXPECT_TRUE(source->GetFieldValue(1, value));
    EXPECT_EQ(ReportValue("name 5"), value);
    // Dropping the source must free the rows, which shows that nothing else still holds them.
    source.reset();
    EXPECT_TRUE(watch.expired());
}

// Gives values for field 0 only, although the tests pair it with the two-field table; any other
// field or a row outside the vector reads as empty.
ReportValue FixedValue(const std::vector<int>& rows, int32_t row, int32_t field) {
    if (row < 0 || static_cast<size_t>(row) >= rows.size() || field != 0) return {};
    return rows[static_cast<size_t>(row)];
}

TEST(console_reports_DataSources, FixedCursor) {
    auto rows = std::make_shared<const std::vector<int>>(std::vector<int>{10, 11, 12, 13, 14, 15});
    // The row count is passed in separately from the rows, so it has to agree with the vector's
    // size, here 6.
    CFixedReportDataSource source(6, rows, kTwoFields, FixedValue);
    EXPECT_EQ(6, source.GetRowCount());
    EXPECT_EQ((std::vector<int64_t>{0, 1, 2, 3, 4, 5}), Walk(source));
    struct Mark {
        ReportValue mark;
        bool ok;
        // The cases run in order on one source. Mark 5 moves the cursor, the next three are
        // refused and leave it at 5, and 0 moves it back. Unlike the list source, this one refuses
        // a mark equal to the count.
        uint32_t rowAfter;
    } marks[] = {{5, true, 5}, {6, false, 5}, {-1, false, 5}, {"1", false, 5}, {0, true, 0}};
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.mark.ToText());
        EXPECT_EQ(m.ok, source.SetRowMark(m.mark));
        EXPECT_EQ(m.rowAfter, source.CurrentRow());
    }
    EXPECT_TRUE(source.SetRowMark(5));
    ReportValue value;
    EXPECT_TRUE(source.GetFieldValue(0, value));
    EXPECT_EQ(ReportValue(15), value);
    EXPECT_TRUE(source.MoveToNextRow());
    EXPECT_TRUE(source.IsPastLastRow());
    // The old value 1 shows that a refused read empties the result instead of leaving it as it
    // was.
    value = 1;
    EXPECT_FALSE(source.GetFieldValue(2, value));
    EXPECT_TRUE(value.IsEmpty());
}

// A message-status buffer with the given message counts per entry (A + B
// split as A = n - n / 2, B = n / 2); each message's first byte is its
// overall number.
std::vector<uint8_t> MessageStatusData(const std::vector<uint16_t>& perEntry) {
    std::vector<uint8_t> data(4, 0);
    // The entry count is stored low byte first.
    data[0] = static_cast<uint8_t>(perEntry.size());
    data[1] = static_cast<uint8_t>(perEntry.size() >> 8);
    uint8_t number = 0;
    for (uint16_t n : perEntry) {
        std::vector<uint8_t> header(48, 0);
        // Three messages are split as 2 and 1. Only one byte of each part is written, so neither
        // part may exceed 255.
        header[44] = static_cast<uint8_t>(n - n / 2);
        header[46] = static_cast<uint8_t>(n / 2);
        data.insert(data.end(), header.begin(), header.end());
        for (uint16_t m = 0; m < n; ++m) {
            std::vector<uint8_t> message(40, 0);
            // The number runs on across entries: {2, 0, 3} gives 0 and 1, then 2, 3 and 4. It is
            // one byte and would start again at 0 after 255.
            message[0] = number++;
            data.insert(data.end(), message.begin(), message.end());
        }
    }
    return data;
}

const ReportFieldDesc kMessageFields[] = {{0, kFieldInt, "Number"}, {0, 0, nullptr}};
ReportValue MessageNumber(const CMessageStatusIndex& index, const MessageCursor& cursor, int32_t) {
    const auto message = index.Message(cursor.entry, cursor.subRow);
    // An empty result means there is no such message, and it must be checked before the first byte
    // is read.
    if (message.empty()) return {};
    return int{message[0]};
}

TEST(console_reports_DataSources, MessageStatusIndexCounts) {
    const auto data = MessageStatusData({2, 0, 3});
    // The same bytes give 2 + 0 + 3 = 5 rows by message but 3 by mailbox, where the entry without
    // messages counts too.
    EXPECT_EQ(5u, CMessageStatusIndex(data, CMessageStatusIndex::Rows::kMessages).count);
    EXPECT_EQ(3u, CMessageStatusIndex(data, CMessageStatusIndex::Rows::kMailboxes).count);
    const auto none = MessageStatusData({});
    EXPECT_EQ(0u, CMessageStatusIndex(none, CMessageStatusIndex::Rows::kMessages).count);
}

TEST(console_reports_DataSources, MessageStatusIndexRefusesShortData) {
    ASSERT_TRUE(testsupport::StartLanguage());
    const auto data = MessageStatusData({2, 0, 3});
    // In turn: no bytes, less than the head, the last message one byte short, and 40 bytes, which
    // end inside the first entry's header (it needs 4 + 48).
    const std::vector<std::vector<uint8_t>> damaged = {{},
                                                       {1},
                                                       std::vector<uint8_t>(data.begin(), data.end() - 1),
                                                       std::vector<uint8_t>(data.begin(), data.begin() + 40)};
    for (const auto& bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        EXPECT_THROW(CMessageStatusIndex(bytes, CMessageStatusIndex::Rows::kMessages), radurad::Exception);
    }
}

TEST(console_reports_DataSources, NestedCursorSkipsEmptyEntries) {
    // Empty entries stand at the start, in the middle and at the end, so the cursor has to skip
    // them in each position.
    const auto data = MessageStatusData({0, 2, 0, 3, 0});
    auto index = std::make_shared<const CMessageStatusIndex>(data, CMessageStatusIndex::Rows::kMessages);
    CNestedReportDataSource source(index, kMessageFields, MessageNumber);
    std::vector<int64_t> numbers;
    std::vector<std::pair<uint32_t, uint32_t>> places;
    // The first entry has no messages, so this must land on entry 1, not entry 0.
    source.MoveToFirstRow();
    for (; !source.IsPastLastRow(); source.MoveToNextRow()) {
        ReportValue value;
        ASSERT_TRUE(source.GetFieldValue(0, value));
        numbers.push_back(*value.ToInteger());
        places.emplace_back(source.Cursor().entry, source.Cursor().subRow);
    }
    EXPECT_EQ((std::vector<int64_t>{0, 1, 2, 3, 4}), numbers);
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {1, 1}, {3, 0}, {3, 1}, {3, 2}}), places);
    EXPECT_FALSE(source.MoveToNextRow());

    // Marks position the cursor; one beyond the rows leaves it at row 0.
    struct Mark {
        int mark;
        int32_t row;
        uint32_t entry, subRow;
    } marks[] = {{2, 2, 3, 0}, {4, 4, 3, 2}, {1, 1, 1, 1}, {5, 0, 0, 0}, {-3, 0, 0, 0}};
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.mark);
        EXPECT_TRUE(source.SetRowMark(m.mark));
        EXPECT_EQ(m.row, source.Cursor().row);
        EXPECT_EQ(m.entry, source.Cursor().entry);
        EXPECT_EQ(m.subRow, source.Cursor().subRow);
    }
    EXPECT_FALSE(source.SetRowMark("1"));
}

TEST(console_reports_DataSources, NestedCursorOverNoMessages) {
    // Two entries exist but hold no messages, so the walk must be at its end straight after the
    // move to the first row.
    const auto data = MessageStatusData({0, 0});
    auto index = std::make_shared<const CMessageStatusIndex>(data, CMessageStatusIndex::Rows::kMessages);
    CNestedReportDataSource source(index, kMessageFields, MessageNumber);
    EXPECT_TRUE(Walk(source).empty());
}

// A template with two tables and a subreport that reads the same rows as
// the main report's second table.
const char* kBindingTemplate = R"({"format": "reng-template", "version": 1, "name": "binding",
  "tables": [{"name": "Other", "fields": [{"name": "Row", "type": "integer"}]},
             {"name": "Rows", "fields": [{"name": "Row", "type": "integer"}, {"name": "Name", "type": "text"}]}],
  "detailTable": "Rows",
  "subreports": [{"name": "Names", "tables": [{"name": "Sub", "fields": [{"name": "Name", "type": "text"}]}],
    "areas": [{"kind": "details", "sections": [{"height": 14, "objects": [
      {"type": "field", "name": "SubName", "rect": [0, 0, 100, 14], "value": "{Sub.Name}"}]}]}]}],
  "areas": [
    {"kind": "reportHeader", "sections": [{"height": 20, "objects": [
      {"type": "subreport", "name": "NamesObject", "rect": [0, 0, 200, 20], "subreport": "Names"}]}]},
    {"kind": "details", "sections": [{"height": 14, "objects": [
      {"type": "field", "name": "RowField", "rect": [0, 0, 50, 14], "value": "{Rows.Row}"},
      {"type": "field", "name": "NameField", "rect": [60, 0, 100, 14], "value": "{Rows.Name}"}]}]}]})";

TEST(console_reports_DataSources, OneSourceBoundToATableAndASubreport) {
    reng::Application app;
    auto report = app.OpenReportFromText(kBindingTemplate);
    auto rows = std::make_shared<Rows16>(Rows16{3, {7, 8, 9}});
    auto source = std::make_shared<CReportDataSource>(rows, kTwoFields, RowValue);
    // Tables are numbered from 1 in template order, so 2 is "Rows" and 1 is "Other".
    BindTableSource(*report, 2, source);
    // The last argument picks a subreport, whose tables are numbered from 1 again. It shares one
    // source object, and so one cursor, with the main table; the three records checked below show
    // that the subreport does not use up the main report's rows.
    BindTableSource(*report, 1, source, "Names");
    BindTableSource(*report, 1, std::make_shared<CReportDataSource>(rows, kTwoFields, RowValue));
    report->FormatPages();
    const auto& records = report->MainView().Records();
    // An ASSERT, because the next line indexes the third record.
    ASSERT_EQ(3u, records.texts.size());
    EXPECT_EQ((std::vector<std::string>{"2", "name 9"}), records.texts[2]);
    // The subreport walked the same rows.
    for (const char* name : {"name 7", "name 8", "name 9"}) EXPECT_TRUE(report->FindText(name)) << name;
    // A subreport or table the template does not have is the renderer's refusal.
    EXPECT_THROW(BindTableSource(*report, 3, source), reng::EngineError);
    EXPECT_THROW(BindDatabaseSource(*report, source, 1, "Missing"), reng::EngineError);
}

}  // namespace
