// The tables of the mailbox information and custom service reports as the
// renderer's data sources, and their binding to the tables of an opened
// template and its subreports.
#pragma once

#include "console/reports/kinds/custom_data.h"
#include "console/reports/kinds/mbxinfo_sources.h"
#include "console/reports/report_base_engine.h"
#include "outside/reportengine/report_engine.h"

#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <type_traits>
#include <vector>

namespace reports {

// A value as the renderer takes it (dates become local date-times from the
// zero date of 30 December 1899; empty and null become the empty value).
reng::Value ToEngineValue(const CellValue& value);

// The renderer's cursor over one table of values: the row is its mark, the
// row count is the past-the-last-row position. A value that cannot be
// made is refused.
class CellTableSource : public reng::IDataSource {
public:
    // Any table with Fields(), RowCount() and Value(row, index).
    template <class Table>
    explicit CellTableSource(std::shared_ptr<const Table> table)
        : m_fields(table->Fields()),
          m_count([table] { return table->RowCount(); }),
          m_value([table](uint32_t row, size_t index) { return table->Value(row, index); }) {}

    int GetFieldCount() override { return static_cast<int>(m_fields.size()); }
    std::int64_t GetRowCount() override { return m_count(); }
    bool GetFieldName(int index, std::string& name) override;
    bool GetFieldType(int index, reng::FieldType& type) override;
    bool GetFieldValue(int index, reng::Value& value) override;
    bool MoveToFirstRow() override;
    bool MoveToNextRow() override;
    bool GetRowMark(reng::Value& mark) override;
    bool SetRowMark(const reng::Value& mark) override;
    bool IsPastLastRow() override;

private:
    std::span<const SourceField> m_fields;
    std::function<uint32_t()> m_count;
    std::function<CellValue(uint32_t, size_t)> m_value;
    int64_t m_row = 0;
};

// Binds the thirteen tables over the buffer's records to the main report
// and its four subreports, table by table as MailboxInfoBindings() says; a
// table named in two places is the same source in both. The buffer must
// outlive the report. Throws reng::EngineError when the template lacks a
// subreport or a table.
void BindMailboxInfoSources(reng::Report& report, std::span<const uint8_t> data);

// Binds the custom service tables: the services, the day group, the
// password group and the kind summary to the main report's tables 1-4, and
// each kind group to its subreport. The buffer must outlive the report.
void BindCustomServiceSources(reng::Report& report, std::span<const uint8_t> data);

// A kind's label table is an array of the report base's entries
// (ReportLabelEntry) ended by an all-empty row; VP_LABEL_MARKER_TEXT starts a
// section marker's area and section texts.
#define VP_LABEL_MARKER_TEXT "\x07\x08 "

}  // namespace reports
