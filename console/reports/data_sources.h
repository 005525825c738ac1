// In-memory data sources: report kinds that do not let the renderer read
// their rows from the report database hand it small objects that serve the
// rows of the fetched report data straight from memory. The renderer asks a
// source for its field names and types, walks its rows with a cursor and
// asks for the value of each field of the current row.
//
// Three shapes: a list over a counted row set (CReportDataSource), the
// messages of all mailboxes of the message-status data
// (CNestedReportDataSource over a CMessageStatusIndex), and a fixed number
// of rows (CFixedReportDataSource). Every operation gives 0 when done and 1
// when refused. A source is shared between the renderer's tables that use
// it: the last owner frees it. A source given its row set as a shared
// pointer keeps the row set alive as long as it lives itself.
#pragma once

#include "console/reports/report_database.h"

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

// A date and time of a field: days since 30 December 1899, the time of day
// as the fraction.
struct ReportDateValue {
    double days = 0;
    bool operator==(const ReportDateValue&) const = default;
};

// A field value: none, an integer (of any of the unit's widths), a date, a
// text. The type need not be the column's declared type: the renderer
// converts.
using ReportValue = std::variant<std::monostate, int64_t, ReportDateValue, std::string>;

// The number of entries of a field table before its end entry.
int32_t CountFields(const ReportFieldDesc* fields);

// The error a source gives when its row set counts more rows than a cursor
// can reach.
constexpr char kTooManyRecordsText[] = "Too many records to display the report";

// The operations every source offers; the renderer's adapter forwards to
// them. Field indexes are positions in the field table.
class CDataSourceBase {
public:
    virtual ~CDataSourceBase() = default;
    int GetFieldCount(uint16_t& count) const;
    virtual int GetRowCount(uint32_t& count) const = 0;
    int GetFieldName(int16_t field, std::string& name) const;
    int GetFieldType(int16_t field, uint16_t& type) const;
    virtual int GetFieldValue(int16_t field, ReportValue& value) const = 0;
    virtual int MoveToFirstRow() = 0;
    virtual int MoveToNextRow() = 0;
    virtual int GetRowMark(int32_t& mark) const = 0;
    // A mark is the integer GetRowMark gave; any other value is refused.
    virtual int SetRowMark(const ReportValue& mark) = 0;
    virtual int IsPastLastRow(bool& past) const = 0;

    const ReportFieldDesc* Fields() const { return m_fields; }
    int32_t FieldCount() const { return m_fieldCount; }

protected:
    explicit CDataSourceBase(const ReportFieldDesc* fields) : m_fields(fields), m_fieldCount(CountFields(fields)) {}
    bool ValidField(int16_t field) const { return field >= 0 && field < m_fieldCount; }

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

    int GetRowCount(uint32_t& count) const override;
    int GetFieldValue(int16_t field, ReportValue& value) const override;
    int MoveToFirstRow() override;
    int MoveToNextRow() override;
    int GetRowMark(int32_t& mark) const override;
    int SetRowMark(const ReportValue& mark) override;
    int IsPastLastRow(bool& past) const override;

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

    int GetRowCount(uint32_t& count) const override;
    int GetFieldValue(int16_t field, ReportValue& value) const override;
    int MoveToFirstRow() override;
    int MoveToNextRow() override;
    int GetRowMark(int32_t& mark) const override;
    int SetRowMark(const ReportValue& mark) override;
    int IsPastLastRow(bool& past) const override;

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

    int GetRowCount(uint32_t& count) const override;
    int GetFieldValue(int16_t field, ReportValue& value) const override;
    int MoveToFirstRow() override;
    int MoveToNextRow() override;
    int GetRowMark(int32_t& mark) const override;
    // A mark at or beyond the row count leaves the cursor at row 0.
    int SetRowMark(const ReportValue& mark) override;
    int IsPastLastRow(bool& past) const override;

    const MessageCursor& Cursor() const { return m_cursor; }

private:
    void PositionTo(int32_t row);
    std::shared_ptr<const CMessageStatusIndex> m_index;
    NestedValueFn m_value;
    MessageCursor m_cursor;
};

}  // namespace reports
