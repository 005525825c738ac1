#include "console/reports/data_sources.h"

#include "console/reports/report_kinds.h"

#include <cstring>

namespace reports {

namespace {

constexpr uint32_t kMaxCursorRows = 0x7FFFFFFFu;

uint16_t ReadU16(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// The integer of a row mark; none for any other value.
const int64_t* MarkValue(const ReportValue& mark) {
    const int64_t* value = std::get_if<int64_t>(&mark);
    if (!value || *value < INT32_MIN || *value > INT32_MAX) return nullptr;
    return value;
}

}  // namespace

int32_t CountFields(const ReportFieldDesc* fields) {
    int32_t count = 0;
    if (!fields) return 0;
    while (fields[count].name) ++count;
    return count;
}

// ---------------------------------------------------------------- common

int CDataSourceBase::GetFieldCount(uint16_t& count) const {
    count = static_cast<uint16_t>(m_fieldCount);
    return 0;
}

int CDataSourceBase::GetFieldName(int16_t field, std::string& name) const {
    if (!ValidField(field)) return 1;
    name = m_fields[field].name;
    return 0;
}

int CDataSourceBase::GetFieldType(int16_t field, uint16_t& type) const {
    if (!ValidField(field)) return 1;
    type = m_fields[field].type;
    return 0;
}

// ---------------------------------------------------------------- list

void CReportDataSource::CheckCount() const {
    if (m_count() > kMaxCursorRows) throw std::range_error(kTooManyRecordsText);
}

int CReportDataSource::GetRowCount(uint32_t& count) const {
    count = m_count();
    return 0;
}

int CReportDataSource::GetFieldValue(int16_t field, ReportValue& value) const {
    if (!ValidField(field)) return 1;
    try {
        value = m_value(m_row, field);
    } catch (...) {
        // The renderer gets no value for this field.
        return 1;
    }
    return 0;
}

int CReportDataSource::MoveToFirstRow() {
    m_row = 0;
    return 0;
}

int CReportDataSource::MoveToNextRow() {
    if (m_row >= Count()) return 1;
    ++m_row;
    return 0;
}

int CReportDataSource::GetRowMark(int32_t& mark) const {
    mark = m_row;
    return 0;
}

int CReportDataSource::SetRowMark(const ReportValue& mark) {
    const int64_t* value = MarkValue(mark);
    if (!value) return 1;
    m_row = static_cast<int32_t>(*value);
    return 0;
}

int CReportDataSource::IsPastLastRow(bool& past) const {
    past = m_row >= Count();
    return 0;
}

// ---------------------------------------------------------------- fixed

int CFixedReportDataSource::GetRowCount(uint32_t& count) const {
    count = m_rowCount;
    return 0;
}

int CFixedReportDataSource::GetFieldValue(int16_t field, ReportValue& value) const {
    value = std::monostate{};
    if (!ValidField(field)) return 1;
    try {
        value = m_value(static_cast<int32_t>(m_row), field);
    } catch (...) {
        value = std::monostate{};
        return 1;
    }
    return 0;
}

int CFixedReportDataSource::MoveToFirstRow() {
    m_row = 0;
    return 0;
}

int CFixedReportDataSource::MoveToNextRow() {
    if (m_row >= m_rowCount) return 1;
    ++m_row;
    return 0;
}

int CFixedReportDataSource::GetRowMark(int32_t& mark) const {
    mark = static_cast<int32_t>(m_row);
    return 0;
}

int CFixedReportDataSource::SetRowMark(const ReportValue& mark) {
    const int64_t* value = MarkValue(mark);
    if (!value || static_cast<uint32_t>(*value) >= m_rowCount) return 1;
    m_row = static_cast<uint32_t>(*value);
    return 0;
}

int CFixedReportDataSource::IsPastLastRow(bool& past) const {
    past = m_row >= m_rowCount;
    return 0;
}

// ---------------------------------------------------------------- message status

CMessageStatusIndex::CMessageStatusIndex(std::span<const uint8_t> data, Rows rows) : m_data(data) {
    if (data.size() < 2) throw ReportError("IDErrorDeviceDatasize");
    const uint16_t entries = ReadU16(data, 0);
    m_entries.reserve(entries);
    uint64_t messages = 0;
    size_t offset = kEntryStart;
    for (uint16_t e = 0; e < entries; ++e) {
        if (offset + kEntryHeaderSize > data.size()) throw ReportError("IDErrorDeviceDatasize");
        const uint32_t inEntry = uint32_t{ReadU16(data, offset + 44)} + ReadU16(data, offset + 46);
        const size_t end = offset + kEntryHeaderSize + size_t{inEntry} * kMessageSize;
        if (end > data.size()) throw ReportError("IDErrorDeviceDatasize");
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
    if (message >= MessagesOf(entry)) return {};
    return m_data.subspan(m_entries[entry] + kEntryHeaderSize + size_t{message} * kMessageSize, kMessageSize);
}

uint32_t CMessageStatusIndex::MessagesOf(uint32_t entry) const {
    if (entry >= m_entries.size()) return 0;
    const size_t offset = m_entries[entry];
    return uint32_t{ReadU16(m_data, offset + 44)} + ReadU16(m_data, offset + 46);
}

CNestedReportDataSource::CNestedReportDataSource(std::shared_ptr<const CMessageStatusIndex> index,
                                                 const ReportFieldDesc* fields, NestedValueFn fn)
    : CDataSourceBase(fields), m_index(std::move(index)), m_value(fn) {
    if (m_index->count > kMaxCursorRows) throw std::range_error(kTooManyRecordsText);
}

int CNestedReportDataSource::GetRowCount(uint32_t& count) const {
    count = m_index->count;
    return 0;
}

int CNestedReportDataSource::GetFieldValue(int16_t field, ReportValue& value) const {
    if (!ValidField(field)) return 1;
    try {
        value = m_value(*m_index, m_cursor, field);
    } catch (...) {
        return 1;
    }
    return 0;
}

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

int CNestedReportDataSource::MoveToFirstRow() {
    PositionTo(0);
    return 0;
}

int CNestedReportDataSource::MoveToNextRow() {
    if (static_cast<uint32_t>(m_cursor.row) >= m_index->count) return 1;
    ++m_cursor.subRow;
    // Entries without messages are skipped.
    while (m_cursor.entry < m_index->EntryCount() && m_cursor.subRow >= m_index->MessagesOf(m_cursor.entry)) {
        ++m_cursor.entry;
        m_cursor.subRow = 0;
    }
    ++m_cursor.row;
    return 0;
}

int CNestedReportDataSource::GetRowMark(int32_t& mark) const {
    mark = m_cursor.row;
    return 0;
}

int CNestedReportDataSource::SetRowMark(const ReportValue& mark) {
    const int64_t* value = MarkValue(mark);
    if (!value) return 1;
    PositionTo(static_cast<int32_t>(*value));
    return 0;
}

int CNestedReportDataSource::IsPastLastRow(bool& past) const {
    past = static_cast<uint32_t>(m_cursor.row) >= m_index->count;
    return 0;
}

}  // namespace reports
