// In-memory data sources: report kinds that do not let the renderer read
// their rows from the report database hand it small objects that serve the
// rows of the fetched report data straight from memory. The renderer asks a
// source for its field names and types, walks its rows with a cursor and
// asks for the value of each field of the current row.
//
// Three shapes: a list over a counted row set (CReportDataSource), the
// messages of all mailboxes of the message-status data
// (CNestedReportDataSource over a CMessageStatusIndex), and a fixed number
// of rows (CFixedReportDataSource), each the renderer's data-source
// interface (a false result is a refusal). A source is shared between the
// renderer's tables that use it: the last owner frees it. A source given its
// row set as a shared pointer keeps the row set alive as long as it lives
// itself.
#pragma once

#include "outside/reportengine/report_engine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace reports {

// The declared types of a column.
enum FieldType : uint16_t {
    kFieldInt = 3,   // 32-bit integer
    kFieldDate = 7,  // date and time
    kFieldText = 8,  // text
};

// One column: the number the value function switches on, the declared type
// and the name the template's fields are matched against. A table ends with
// an entry whose name is null.
struct ReportFieldDesc {
    int32_t selector;
    uint16_t type;
    const char* name;
};

// A field value: none, an integer (of any of the unit's widths), a date and
// time, a text. The type need not be the column's declared type: the
// renderer converts.
using ReportValue = reng::Value;

// The number of entries of a field table before its end entry.
int32_t CountFields(const ReportFieldDesc* fields);

// The error a source gives when its row set counts more rows than a cursor
// can reach.
constexpr char kTooManyRecordsText[] = "Too many records to display the report";

// What every source shares: its field table. Field indexes are positions in
// the field table. A row mark is the integer of a row; a mark of any other
// kind is refused.
class CDataSourceBase : public reng::IDataSource {
public:
    int GetFieldCount() override { return m_fieldCount; }
    bool GetFieldName(int field, std::string& name) override;
    bool GetFieldType(int field, reng::FieldType& type) override;

    const ReportFieldDesc* Fields() const { return m_fields; }
    int32_t FieldCount() const { return m_fieldCount; }

protected:
    explicit CDataSourceBase(const ReportFieldDesc* fields) : m_fields(fields), m_fieldCount(CountFields(fields)) {}
    bool ValidField(int field) const { return field >= 0 && field < m_fieldCount; }

private:
    const ReportFieldDesc* m_fields;
    int32_t m_fieldCount;
};

// A row set is any structure with a member `count` of 16 or 32 bits, read on
// every call; its value function is
//   ReportValue fn(const RowSet& rows, int32_t row, int32_t field)
// and gives none for a row at or beyond the count or a selector it does not
// serve.
template <class RowSet>
using ReportValueFn = ReportValue (*)(const RowSet& rows, int32_t row, int32_t field);

class CReportDataSource : public CDataSourceBase {
public:
    // A 32-bit count above 0x7FFFFFFF throws std::range_error with
    // kTooManyRecordsText; a 16-bit count never does.
    template <class RowSet>
    CReportDataSource(std::shared_ptr<RowSet> rows, const ReportFieldDesc* fields,
                      ReportValueFn<std::remove_const_t<RowSet>> fn)
        : CDataSourceBase(fields) {
        static_assert(sizeof(rows->count) == 2 || sizeof(rows->count) == 4, "a row count has 16 or 32 bits");
        static_assert(std::is_unsigned_v<decltype(rows->count)>, "a row count is unsigned");
        const std::remove_const_t<RowSet>* raw = rows.get();
        m_keep = rows;
        m_count = [raw] { return static_cast<uint32_t>(raw->count); };
        m_value = [raw, fn](int32_t row, int32_t field) { return fn(*raw, row, field); };
        CheckCount();
    }
    // The row set stays the caller's: it must outlive the source.
    template <class RowSet>
    CReportDataSource(RowSet* rows, const ReportFieldDesc* fields, ReportValueFn<std::remove_const_t<RowSet>> fn)
        : CReportDataSource(std::shared_ptr<RowSet>(rows, [](RowSet*) {}), fields, fn) {}

    std::int64_t GetRowCount() override;
    bool GetFieldValue(int field, ReportValue& value) override;
    bool MoveToFirstRow() override;
    bool MoveToNextRow() override;
    bool GetRowMark(ReportValue& mark) override;
    bool SetRowMark(const ReportValue& mark) override;
    bool IsPastLastRow() override;

    int32_t CurrentRow() const { return m_row; }

private:
    void CheckCount() const;
    int64_t Count() const { return m_count(); }
    std::shared_ptr<const void> m_keep;
    std::function<uint32_t()> m_count;
    std::function<ReportValue(int32_t, int32_t)> m_value;
    int32_t m_row = 0;
};

// A fixed number of rows over the kind's data; the value function is as for
// a list.
class CFixedReportDataSource : public CDataSourceBase {
public:
    template <class Rows>
    CFixedReportDataSource(uint32_t rowCount, std::shared_ptr<Rows> rows, const ReportFieldDesc* fields,
                           ReportValueFn<std::remove_const_t<Rows>> fn)
        : CDataSourceBase(fields), m_rowCount(rowCount) {
        const std::remove_const_t<Rows>* raw = rows.get();
        m_keep = rows;
        m_value = [raw, fn](int32_t row, int32_t field) { return fn(*raw, row, field); };
    }

    std::int64_t GetRowCount() override;
    bool GetFieldValue(int field, ReportValue& value) override;
    bool MoveToFirstRow() override;
    bool MoveToNextRow() override;
    bool GetRowMark(ReportValue& mark) override;
    bool SetRowMark(const ReportValue& mark) override;
    bool IsPastLastRow() override;

    uint32_t CurrentRow() const { return m_row; }

private:
    uint32_t m_rowCount;
    std::shared_ptr<const void> m_keep;
    std::function<ReportValue(int32_t, int32_t)> m_value;
    uint32_t m_row = 0;
};

// ---------------------------------------------------------------- message status

// The index over the fetched message-status data: a 16-bit entry count at
// byte 0, mailbox entries from byte 4, each a 48-byte header and (A + B)
// 40-byte message records, A the 16-bit count at byte 44 and B the one at
// byte 46 of the header. Its rows are the messages of all entries or the
// entries themselves.
class CMessageStatusIndex {
public:
    enum class Rows { kMessages, kMailboxes };
    static constexpr size_t kEntryStart = 4;
    static constexpr size_t kEntryHeaderSize = 48;
    static constexpr size_t kMessageSize = 40;

    // Throws radurad::Exception with the text of IDErrorDeviceDatasize when
    // an entry the count announces does not lie wholly in the data.
    CMessageStatusIndex(std::span<const uint8_t> data, Rows rows);

    uint32_t count = 0;  // the rows: messages or entries
    uint16_t EntryCount() const { return static_cast<uint16_t>(m_entries.size()); }
    // The header of entry e (48 bytes) and its message m (40 bytes).
    std::span<const uint8_t> EntryHeader(uint32_t entry) const;
    std::span<const uint8_t> Message(uint32_t entry, uint32_t message) const;
    // A + B of entry e; 0 beyond the last entry.
    uint32_t MessagesOf(uint32_t entry) const;

private:
    std::span<const uint8_t> m_data;
    std::vector<size_t> m_entries;  // the offset of each entry
};

// The cursor of the nested source: the overall row, the entry and the
// message within it.
struct MessageCursor {
    int32_t row = 0;
    uint32_t entry = 0;
    uint32_t subRow = 0;
};

using NestedValueFn = ReportValue (*)(const CMessageStatusIndex& index, const MessageCursor& cursor, int32_t field);

class CNestedReportDataSource : public CDataSourceBase {
public:
    // Throws std::range_error with kTooManyRecordsText when the index counts
    // more than 0x7FFFFFFF rows.
    CNestedReportDataSource(std::shared_ptr<const CMessageStatusIndex> index, const ReportFieldDesc* fields,
                            NestedValueFn fn);

    std::int64_t GetRowCount() override;
    bool GetFieldValue(int field, ReportValue& value) override;
    bool MoveToFirstRow() override;
    bool MoveToNextRow() override;
    bool GetRowMark(ReportValue& mark) override;
    // A mark at or beyond the row count leaves the cursor at row 0.
    bool SetRowMark(const ReportValue& mark) override;
    bool IsPastLastRow() override;

    const MessageCursor& Cursor() const { return m_cursor; }

private:
    void PositionTo(int32_t row);
    std::shared_ptr<const CMessageStatusIndex> m_index;
    NestedValueFn m_value;
    MessageCursor m_cursor;
};

// ---------------------------------------------------------------- binding

// Table binding: table n (1-based) of the report's database, or of the named
// subreport's, reads its rows from the source. The same source may be bound
// more than once. The renderer's refusals leave as reng::EngineError.
void BindTableSource(reng::Report& report, int table, const std::shared_ptr<reng::IDataSource>& source,
                     const std::string& subreport = {});
// Database binding: the report's database (or the named subreport's) reads
// the table of that number from the source.
void BindDatabaseSource(reng::Report& report, const std::shared_ptr<reng::IDataSource>& source, int table = 1,
                        const std::string& subreport = {});

}  // namespace reports
