/*
 * Each source keeps a cursor that starts at row 0 and stops at the row count, one past the last
 * row; MoveToNextRow refuses to go further and IsPastLastRow tests for that position.
 * GetFieldValue hands the cursor to the value function and turns whatever it throws into a
 * refusal. Row marks carry the row number, so setting one moves the cursor back. The message
 * source also keeps an entry and a message position in step with its row, using offsets that
 * CMessageStatusIndex checked when it was built.
 */
#include "console/reports/data_sources.h"

#include "console/reports/report_kinds.h"

#include <optional>

namespace reports {

namespace {

// Cursors and marks are int32_t, and the cursor must be able to stand on the count itself, so this
// is the largest count that still fits.
constexpr uint32_t kMaxCursorRows = 0x7FFFFFFFu;

// Low byte first: 0x34 0x12 gives 0x1234. The caller must have checked that offset + 1 lies within
// the data.
uint16_t ReadSourceU16(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// The row of a mark; none for a mark that is not a 32-bit integer.
std::optional<int32_t> MarkRow(const ReportValue& mark) {
    if (!mark.IsInteger()) return std::nullopt;
    const int64_t value = std::get<std::int64_t>(mark.Raw());
    // Tested before narrowing, since 0x100000000 would otherwise become row 0.
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace

int32_t CountFields(const ReportFieldDesc* fields) {
    int32_t count = 0;
    // A null table counts as no fields, so ValidField then refuses every index.
    if (!fields) return 0;
    while (fields[count].name) ++count;
    return count;
}

// ---------------------------------------------------------------- common

bool CDataSourceBase::GetFieldName(int field, std::string& name) {
    if (!ValidField(field)) return false;
    name = m_fields[field].name;
    return true;
}

bool CDataSourceBase::GetFieldType(int field, reng::FieldType& type) {
    if (!ValidField(field)) return false;
    switch (m_fields[field].type) {
        case kFieldDate:
            type = reng::FieldType::Date;
            break;
        case kFieldText:
            type = reng::FieldType::Text;
            break;
        // Integer also covers a declared type outside the enum, so a valid field never lacks a
        // type.
        default:
            type = reng::FieldType::Integer;
            break;
    }
    return true;
}

// ---------------------------------------------------------------- list

void CReportDataSource::CheckCount() const {
    if (m_count() > kMaxCursorRows) throw std::range_error(kTooManyRecordsText);
}

std::int64_t CReportDataSource::GetRowCount() {
    return Count();
}

// On a refusal the caller's value stays as it was.
bool CReportDataSource::GetFieldValue(int field, ReportValue& value) {
    if (!ValidField(field)) return false;
    try {
        value = m_value(m_row, field);
    } catch (...) {
        // The renderer gets no value for this field.
        return false;
    }
    return true;
}

// Succeeds for an empty row set too; IsPastLastRow then tells that there is nothing to read.
bool CReportDataSource::MoveToFirstRow() {
    m_row = 0;
    return true;
}

// With 3 rows the steps to 1, 2 and 3 succeed, the last one landing past the end; a fourth is
// refused and the cursor stays at 3.
bool CReportDataSource::MoveToNextRow() {
    if (m_row >= Count()) return false;
    ++m_row;
    return true;
}

bool CReportDataSource::GetRowMark(ReportValue& mark) {
    mark = m_row;
    return true;
}

bool CReportDataSource::SetRowMark(const ReportValue& mark) {
    const auto row = MarkRow(mark);
    if (!row) return false;
    m_row = *row;
    return true;
}

bool CReportDataSource::IsPastLastRow() {
    return m_row >= Count();
}

// ---------------------------------------------------------------- fixed

std::int64_t CFixedReportDataSource::GetRowCount() {
    return m_rowCount;
}

bool CFixedReportDataSource::GetFieldValue(int field, ReportValue& value) {
    // Cleared first, so a refused field index leaves no value behind from an earlier call, unlike
    // in the list source.
    value = ReportValue();
    if (!ValidField(field)) return false;
    try {
        value = m_value(static_cast<int32_t>(m_row), field);
    } catch (...) {
        value = ReportValue();
        return false;
    }
    return true;
}

bool CFixedReportDataSource::MoveToFirstRow() {
    m_row = 0;
    return true;
}

bool CFixedReportDataSource::MoveToNextRow() {
    if (m_row >= m_rowCount) return false;
    ++m_row;
    return true;
}

bool CFixedReportDataSource::GetRowMark(ReportValue& mark) {
    mark = static_cast<int32_t>(m_row);
    return true;
}

bool CFixedReportDataSource::SetRowMark(const ReportValue& mark) {
    const auto row = MarkRow(mark);
    // The cast lets one comparison refuse negative marks as well: -1 becomes 0xFFFFFFFF. A refused
    // mark leaves the cursor where it was.
    if (!row || static_cast<uint32_t>(*row) >= m_rowCount) return false;
    m_row = static_cast<uint32_t>(*row);
    return true;
}

bool CFixedReportDataSource::IsPastLastRow() {
    return m_row >= m_rowCount;
}

// ---------------------------------------------------------------- message status

CMessageStatusIndex::CMessageStatusIndex(std::span<const uint8_t> data, Rows rows) : m_data(data) {
    // The count needs two bytes. Data that ends before kEntryStart is still accepted when the
    // count is 0.
    if (data.size() < 2) throw ReportError("IDErrorDeviceDatasize");
    const uint16_t entries = ReadSourceU16(data, 0);
    m_entries.reserve(entries);
    uint64_t messages = 0;
    size_t offset = kEntryStart;
    for (uint16_t e = 0; e < entries; ++e) {
        // The whole header must be present before the counts at 44 and 46 are read.
        if (offset + kEntryHeaderSize > data.size()) throw ReportError("IDErrorDeviceDatasize");
        const uint32_t inEntry = uint32_t{ReadSourceU16(data, offset + 44)} + ReadSourceU16(data, offset + 46);
        // An entry at 4 with counts 2 and 1 has 3 messages and ends at 4 + 48 + 120 = 172, where
        // the next entry begins.
        const size_t end = offset + kEntryHeaderSize + size_t{inEntry} * kMessageSize;
        if (end > data.size()) throw ReportError("IDErrorDeviceDatasize");
        // Recorded only after its full extent was checked, which lets the accessors below read
        // without further bounds tests. Only offsets are kept and m_data is a view, so the bytes
        // must outlive the index.
        m_entries.push_back(offset);
        messages += inEntry;
        offset = end;
    }
    count = rows == Rows::kMessages ? static_cast<uint32_t>(messages) : entries;
}

std::span<const uint8_t> CMessageStatusIndex::EntryHeader(uint32_t entry) const {
    if (entry >= m_entries.size()) return {};
    return m_data.subspan(m_entries[entry], kEntryHeaderSize);
}

std::span<const uint8_t> CMessageStatusIndex::Message(uint32_t entry, uint32_t message) const {
    // MessagesOf gives 0 for an unknown entry, so this test also protects the m_entries access
    // below.
    if (message >= MessagesOf(entry)) return {};
    return m_data.subspan(m_entries[entry] + kEntryHeaderSize + size_t{message} * kMessageSize, kMessageSize);
}

uint32_t CMessageStatusIndex::MessagesOf(uint32_t entry) const {
    if (entry >= m_entries.size()) return 0;
    const size_t offset = m_entries[entry];
    return uint32_t{ReadSourceU16(m_data, offset + 44)} + ReadSourceU16(m_data, offset + 46);
}

CNestedReportDataSource::CNestedReportDataSource(std::shared_ptr<const CMessageStatusIndex> index,
                                                 const ReportFieldDesc* fields, NestedValueFn fn)
    : CDataSourceBase(fields), m_index(std::move(index)), m_value(fn) {
    // Reads m_index because the index parameter has already been moved from. The index must not be
    // null.
    if (m_index->count > kMaxCursorRows) throw std::range_error(kTooManyRecordsText);
}

std::int64_t CNestedReportDataSource::GetRowCount() {
    return m_index->count;
}

bool CNestedReportDataSource::GetFieldValue(int field, ReportValue& value) {
    if (!ValidField(field)) return false;
    try {
        // The value function gets the whole cursor, so it can look up both the mailbox header and
        // the message of the current row.
        value = m_value(*m_index, m_cursor, field);
    } catch (...) {
        return false;
    }
    return true;
}

// Finds the entry by adding up message counts from the start. With entries of 2, 0 and 3 messages,
// row 3 lies beyond the first two (before = 2) and becomes entry 2, subRow 1.
void CNestedReportDataSource::PositionTo(int32_t row) {
    m_cursor = MessageCursor{};
    if (row < 0 || static_cast<uint32_t>(row) >= m_index->count) return;
    uint32_t before = 0;
    for (uint32_t e = 0; e < m_index->EntryCount(); ++e) {
        const uint32_t inEntry = m_index->MessagesOf(e);
        if (static_cast<uint32_t>(row) < before + inEntry) {
            m_cursor.entry = e;
            m_cursor.subRow = static_cast<uint32_t>(row) - before;
            m_cursor.row = row;
            return;
        }
        before += inEntry;
    }
}

bool CNestedReportDataSource::MoveToFirstRow() {
    // A default cursor names entry 0 even when that entry has no messages; the search moves on to
    // the first one that has.
    PositionTo(0);
    return true;
}

bool CNestedReportDataSource::MoveToNextRow() {
    if (static_cast<uint32_t>(m_cursor.row) >= m_index->count) return false;
    // With entries of 2, 0 and 3 messages, stepping on from row 1 makes subRow 2, which passes
    // entries 0 and 1 and ends at entry 2, subRow 0.
    ++m_cursor.subRow;
    // Entries without messages are skipped.
    while (m_cursor.entry < m_index->EntryCount() && m_cursor.subRow >= m_index->MessagesOf(m_cursor.entry)) {
        ++m_cursor.entry;
        m_cursor.subRow = 0;
    }
    // Advanced together with entry and subRow, so stepping to a row gives the same cursor as
    // PositionTo with that row.
    ++m_cursor.row;
    return true;
}

bool CNestedReportDataSource::GetRowMark(ReportValue& mark) {
    mark = m_cursor.row;
    return true;
}

bool CNestedReportDataSource::SetRowMark(const ReportValue& mark) {
    const auto row = MarkRow(mark);
    if (!row) return false;
    PositionTo(*row);
    return true;
}

bool CNestedReportDataSource::IsPastLastRow() {
    return static_cast<uint32_t>(m_cursor.row) >= m_index->count;
}

// ---------------------------------------------------------------- binding

namespace {
// An empty name selects the report itself, which is what the binders' default argument relies on.
reng::Report& Target(reng::Report& report, const std::string& subreport) {
    return subreport.empty() ? report : report.OpenSubreport(subreport);
}
}  // namespace

void BindTableSource(reng::Report& report, int table, const std::shared_ptr<reng::IDataSource>& source,
                     const std::string& subreport) {
    Target(report, subreport).GetDatabase().GetTable(table).SetDataSource(source);
}

void BindDatabaseSource(reng::Report& report, const std::shared_ptr<reng::IDataSource>& source, int table,
                        const std::string& subreport) {
    Target(report, subreport).GetDatabase().SetDataSource(source, table);
}

}  // namespace reports
