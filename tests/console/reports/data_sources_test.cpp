// The in-memory data sources: field tables, the list, fixed and nested
// cursors, the row-count limits and the message-status index.
#include "console/reports/data_sources.h"
#include "console/shell/error_object.h"
#include "tests/support/qt_language.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace reports;

namespace {

struct Rows16 {
    uint16_t count;
    std::vector<int> values;
};
struct Rows32 {
    uint32_t count;
};

const ReportFieldDesc kTwoFields[] = {{0, kFieldInt, "Row"}, {7, kFieldText, "Name"}, {0, 0, nullptr}};

ReportValue RowValue(const Rows16& rows, int32_t row, int32_t field) {
    if (row < 0 || row >= rows.count) return {};
    switch (kTwoFields[field].selector) {
        case 0:
            return int64_t{row};
        case 7:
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
    uint16_t count = 0;
    EXPECT_EQ(0, source.GetFieldCount(count));
    EXPECT_EQ(2, count);
    struct Case {
        int16_t field;
        int result;
        const char* name;
        uint16_t type;
    } cases[] = {{0, 0, "Row", kFieldInt}, {1, 0, "Name", kFieldText}, {2, 1, "", 0xFFFF}, {-1, 1, "", 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::string name;
        uint16_t type = 0xFFFF;
        EXPECT_EQ(c.result, source.GetFieldName(c.field, name));
        EXPECT_EQ(c.name, name);
        EXPECT_EQ(c.result, source.GetFieldType(c.field, type));
        EXPECT_EQ(c.type, type);
        ReportValue value = int64_t{99};
        EXPECT_EQ(c.result, source.GetFieldValue(c.field, value));
    }
    ReportValue value;
    ASSERT_EQ(0, source.GetFieldValue(1, value));
    EXPECT_EQ(ReportValue{std::string("name 4")}, value);
}

// Walks a source from the first row to the past-the-last-row position and
// gives the row marks it saw, checking that the end refuses to move.
std::vector<int32_t> Walk(CDataSourceBase& source) {
    std::vector<int32_t> marks;
    EXPECT_EQ(0, source.MoveToFirstRow());
    for (int guard = 0; guard < 100000; ++guard) {
        bool past = false;
        source.IsPastLastRow(past);
        if (past) break;
        int32_t mark = -1;
        source.GetRowMark(mark);
        marks.push_back(mark);
        EXPECT_EQ(0, source.MoveToNextRow());
    }
    EXPECT_EQ(1, source.MoveToNextRow());
    return marks;
}

TEST(console_reports_DataSources, ListCursorCounts) {
    struct Case {
        uint16_t count;
        size_t rows;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}, {0xFFFF, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        auto rows = std::make_shared<Rows16>(Rows16{c.count, {}});
        CReportDataSource source(rows, kTwoFields, RowValue);
        uint32_t count = 1;
        EXPECT_EQ(0, source.GetRowCount(count));
        EXPECT_EQ(c.count, count);
        EXPECT_EQ(c.rows, Walk(source).size());
        int32_t mark = 0;
        source.GetRowMark(mark);
        EXPECT_EQ(static_cast<int32_t>(c.count), mark);
    }
}

TEST(console_reports_DataSources, ListCountReadOnEveryCall) {
    auto rows = std::make_shared<Rows16>(Rows16{0, {1, 2}});
    CReportDataSource source(rows, kTwoFields, RowValue);
    bool past = false;
    source.IsPastLastRow(past);
    EXPECT_TRUE(past);
    rows->count = 2;
    EXPECT_EQ((std::vector<int32_t>{0, 1}), Walk(source));
}

TEST(console_reports_DataSources, ThirtyTwoBitCountLimit) {
    struct Case {
        uint32_t count;
        bool throws;
    } cases[] = {{0x7FFFFFFFu, false}, {0x80000000u, true}, {0xFFFFFFFFu, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        auto rows = std::make_shared<Rows32>(Rows32{c.count});
        if (c.throws) {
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
    EXPECT_EQ(1, source.SetRowMark(std::string("2")));
    EXPECT_EQ(1, source.SetRowMark(ReportValue{}));
    EXPECT_EQ(0, source.CurrentRow());
    EXPECT_EQ(0, source.SetRowMark(int64_t{2}));
    ReportValue value;
    EXPECT_EQ(0, source.GetFieldValue(1, value));
    EXPECT_EQ(ReportValue{std::string("name 3")}, value);
    // A value function that throws gives no value, and the cursor stays.
    EXPECT_EQ(0, source.SetRowMark(int64_t{1}));
    value = {};
    EXPECT_EQ(1, source.GetFieldValue(1, value));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(value));
    EXPECT_EQ(1, source.CurrentRow());
    // A mark beyond the count is taken as it is and reads as past the end.
    EXPECT_EQ(0, source.SetRowMark(int64_t{7}));
    bool past = false;
    source.IsPastLastRow(past);
    EXPECT_TRUE(past);
    EXPECT_EQ(0, source.GetFieldValue(0, value));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(value));
}

TEST(console_reports_DataSources, RowSetKeptAliveBySource) {
    std::weak_ptr<Rows16> watch;
    std::unique_ptr<CReportDataSource> source;
    {
        auto rows = std::make_shared<Rows16>(Rows16{1, {5}});
        watch = rows;
        source = std::make_unique<CReportDataSource>(rows, kTwoFields, RowValue);
    }
    EXPECT_FALSE(watch.expired());
    ReportValue value;
    EXPECT_EQ(0, source->GetFieldValue(1, value));
    EXPECT_EQ(ReportValue{std::string("name 5")}, value);
    source.reset();
    EXPECT_TRUE(watch.expired());
}

ReportValue FixedValue(const std::vector<int>& rows, int32_t row, int32_t field) {
    if (row < 0 || static_cast<size_t>(row) >= rows.size() || field != 0) return {};
    return int64_t{rows[static_cast<size_t>(row)]};
}

TEST(console_reports_DataSources, FixedCursor) {
    auto rows = std::make_shared<const std::vector<int>>(std::vector<int>{10, 11, 12, 13, 14, 15});
    CFixedReportDataSource source(6, rows, kTwoFields, FixedValue);
    uint32_t count = 0;
    source.GetRowCount(count);
    EXPECT_EQ(6u, count);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4, 5}), Walk(source));
    struct Mark {
        ReportValue mark;
        int result;
        uint32_t rowAfter;
    } marks[] = {
        {int64_t{5}, 0, 5}, {int64_t{6}, 1, 5}, {int64_t{-1}, 1, 5}, {std::string("1"), 1, 5}, {int64_t{0}, 0, 0}};
    for (const Mark& m : marks) {
        EXPECT_EQ(m.result, source.SetRowMark(m.mark));
        EXPECT_EQ(m.rowAfter, source.CurrentRow());
    }
    EXPECT_EQ(0, source.SetRowMark(int64_t{5}));
    ReportValue value;
    EXPECT_EQ(0, source.GetFieldValue(0, value));
    EXPECT_EQ(ReportValue{int64_t{15}}, value);
    EXPECT_EQ(0, source.MoveToNextRow());
    bool past = false;
    source.IsPastLastRow(past);
    EXPECT_TRUE(past);
    value = int64_t{1};
    EXPECT_EQ(1, source.GetFieldValue(2, value));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(value));
}

// A message-status buffer with the given message counts per entry (A + B
// split as A = n - n / 2, B = n / 2); each message's first byte is its
// overall number.
std::vector<uint8_t> MessageStatusData(const std::vector<uint16_t>& perEntry) {
    std::vector<uint8_t> data(4, 0);
    data[0] = static_cast<uint8_t>(perEntry.size());
    data[1] = static_cast<uint8_t>(perEntry.size() >> 8);
    uint8_t number = 0;
    for (uint16_t n : perEntry) {
        std::vector<uint8_t> header(48, 0);
        const uint16_t a = n - n / 2, b = n / 2;
        header[44] = static_cast<uint8_t>(a);
        header[46] = static_cast<uint8_t>(b);
        data.insert(data.end(), header.begin(), header.end());
        for (uint16_t m = 0; m < n; ++m) {
            std::vector<uint8_t> message(40, 0);
            message[0] = number++;
            data.insert(data.end(), message.begin(), message.end());
        }
    }
    return data;
}

const ReportFieldDesc kMessageFields[] = {{0, kFieldInt, "Number"}, {0, 0, nullptr}};
ReportValue MessageNumber(const CMessageStatusIndex& index, const MessageCursor& cursor, int32_t) {
    const auto message = index.Message(cursor.entry, cursor.subRow);
    if (message.empty()) return {};
    return int64_t{message[0]};
}

TEST(console_reports_DataSources, MessageStatusIndexCounts) {
    const auto data = MessageStatusData({2, 0, 3});
    EXPECT_EQ(5u, CMessageStatusIndex(data, CMessageStatusIndex::Rows::kMessages).count);
    EXPECT_EQ(3u, CMessageStatusIndex(data, CMessageStatusIndex::Rows::kMailboxes).count);
    const auto none = MessageStatusData({});
    EXPECT_EQ(0u, CMessageStatusIndex(none, CMessageStatusIndex::Rows::kMessages).count);
}

TEST(console_reports_DataSources, MessageStatusIndexRefusesShortData) {
    ASSERT_TRUE(testsupport::StartLanguage());
    auto data = MessageStatusData({2, 0, 3});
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
    const auto data = MessageStatusData({0, 2, 0, 3, 0});
    auto index = std::make_shared<const CMessageStatusIndex>(data, CMessageStatusIndex::Rows::kMessages);
    CNestedReportDataSource source(index, kMessageFields, MessageNumber);
    std::vector<int64_t> numbers;
    std::vector<std::pair<uint32_t, uint32_t>> places;
    source.MoveToFirstRow();
    for (bool past = false; source.IsPastLastRow(past), !past; source.MoveToNextRow()) {
        ReportValue value;
        ASSERT_EQ(0, source.GetFieldValue(0, value));
        numbers.push_back(std::get<int64_t>(value));
        places.emplace_back(source.Cursor().entry, source.Cursor().subRow);
    }
    EXPECT_EQ((std::vector<int64_t>{0, 1, 2, 3, 4}), numbers);
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {1, 1}, {3, 0}, {3, 1}, {3, 2}}), places);
    EXPECT_EQ(1, source.MoveToNextRow());

    // Marks position the cursor; one beyond the rows leaves it at row 0.
    struct Mark {
        int64_t mark;
        int32_t row;
        uint32_t entry, subRow;
    } marks[] = {{2, 2, 3, 0}, {4, 4, 3, 2}, {1, 1, 1, 1}, {5, 0, 0, 0}, {-3, 0, 0, 0}};
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.mark);
        EXPECT_EQ(0, source.SetRowMark(m.mark));
        EXPECT_EQ(m.row, source.Cursor().row);
        EXPECT_EQ(m.entry, source.Cursor().entry);
        EXPECT_EQ(m.subRow, source.Cursor().subRow);
    }
    EXPECT_EQ(1, source.SetRowMark(std::string("1")));
}

TEST(console_reports_DataSources, NestedCursorOverNoMessages) {
    const auto data = MessageStatusData({0, 0});
    auto index = std::make_shared<const CMessageStatusIndex>(data, CMessageStatusIndex::Rows::kMessages);
    CNestedReportDataSource source(index, kMessageFields, MessageNumber);
    EXPECT_TRUE(Walk(source).empty());
}

}  // namespace
