/*
 * Feeds the decoded mailbox tables to the report engine. BindMailboxInfoSources builds the tables
 * once, wraps them in shared CellTableSource cursors and attaches these to the tables of the main
 * report and its subreports. During rendering the engine moves a cursor and asks for cells;
 * GetFieldValue fetches the cell of the current row and ToEngineValue converts it.
 */
#include "console/reports/kinds/mbxinfo_binding.h"

namespace reports {

reng::Value ToEngineValue(const CellValue& value) {
    return std::visit(
        [](const auto& v) -> reng::Value {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate> || std::is_same_v<V, NullValue>) {
                return reng::Value();
            } else if constexpr (std::is_same_v<V, bool>) {
                // Bool is matched before the final branch, which would otherwise cast true to the
                // integer 1.
                return reng::Value(v);
            } else if constexpr (std::is_same_v<V, DateValue>) {
                return reng::Value(reng::FromOleDate(v.days));
            } else if constexpr (std::is_same_v<V, std::string>) {
                return reng::Value(v);
            } else {
                return reng::Value(static_cast<long long>(v));
            }
        },
        value);
}

bool CellTableSource::GetFieldName(int index, std::string& name) {
    if (index < 0 || index >= GetFieldCount()) return false;
    name = m_fields[static_cast<size_t>(index)].name;
    return true;
}

bool CellTableSource::GetFieldType(int index, reng::FieldType& type) {
    if (index < 0 || index >= GetFieldCount()) return false;
    switch (m_fields[static_cast<size_t>(index)].type) {
        case SourceFieldType::kInt:
            type = reng::FieldType::Integer;
            break;
        case SourceFieldType::kDate:
            type = reng::FieldType::Date;
            break;
        case SourceFieldType::kBool:
            type = reng::FieldType::Boolean;
            break;
        case SourceFieldType::kText:
            type = reng::FieldType::Text;
            break;
    }
    return true;
}

bool CellTableSource::GetFieldValue(int index, reng::Value& value) {
    if (index < 0 || index >= GetFieldCount()) return false;
    // Reading past the end succeeds with an empty value; false is kept for a bad index or a cell
    // whose decoding throws.
    if (m_row >= GetRowCount()) {
        value = reng::Value();
        return true;
    }
    try {
        value = ToEngineValue(m_value(static_cast<uint32_t>(m_row), static_cast<size_t>(index)));
        return true;
    } catch (...) {
        return false;
    }
}

bool CellTableSource::MoveToFirstRow() {
    m_row = 0;
    return true;
}

// With two rows the calls give true (row 1), true (row 2, past the end) and then false, so true
// does not promise a readable row.
bool CellTableSource::MoveToNextRow() {
    if (m_row >= GetRowCount()) return false;
    ++m_row;
    return true;
}

bool CellTableSource::GetRowMark(reng::Value& mark) {
    mark = reng::Value(static_cast<long long>(m_row));
    return true;
}

bool CellTableSource::SetRowMark(const reng::Value& mark) {
    if (!mark.IsInteger()) return false;
    const int64_t row = *mark.ToInteger();
    // No upper bound is checked: a mark at or beyond the row count leaves the cursor past the end.
    if (row < 0) return false;
    m_row = row;
    return true;
}

bool CellTableSource::IsPastLastRow() {
    return m_row >= GetRowCount();
}

void BindMailboxInfoSources(reng::Report& report, std::span<const uint8_t> data) {
    std::vector<std::shared_ptr<reng::IDataSource>> sources;
    for (auto& table : BuildMailboxInfoSources(data))
        sources.push_back(std::make_shared<CellTableSource>(std::shared_ptr<const MbxInfoSource>(std::move(table))));
    for (const MbxInfoBinding& b : MailboxInfoBindings()) {
        reng::Report& target = *b.subReport ? report.OpenSubreport(b.subReport) : report;
        reng::Database& database = target.GetDatabase();
        // Positions in b.sources become table numbers from 1, while the values are source ids. An
        // id listed in two places yields the same object, so both tables share one m_row.
        for (size_t j = 0; j < b.sources.size(); ++j)
            database.GetTable(static_cast<int>(j) + 1).SetDataSource(sources[static_cast<size_t>(b.sources[j])]);
    }
}

}  // namespace reports
