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

// ---------------------------------------------------------------- report base

// One row of a kind's label table: a section marker (text and section are
// the marker "\x07\x08 " and an area and a section, each a 1-based number or
// a name; key names the subreport, none for the main report) or a label
// (the template's English text, the section and key of its translation, a
// hook code and argument). The table ends with an all-empty row.
struct KindLabel {
    const char* text;
    const char* section;
    const char* key;
    int32_t hookCode;
    const char* hookArgument;
};
#define VP_LABEL_MARKER "\x07\x08 "

// Hands a kind's label table to its report base, in the base's own entry
// form (a report base without label translation takes none).
template <class Report>
void HandLabelsToBase(Report& report, const KindLabel* rows) {
    if constexpr (requires { report.SetTemplateTexts(nullptr); }) {
        using Entry = std::remove_cvref_t<decltype(*report.TemplateTexts())>;
        static std::mutex lock;
        static std::map<const KindLabel*, std::vector<Entry>> tables;
        std::lock_guard guard(lock);
        std::vector<Entry>& table = tables[rows];
        if (table.empty()) {
            for (const KindLabel* r = rows; r->text; ++r)
                table.push_back(Entry{r->text, r->section, r->key, r->hookCode, r->hookArgument});
            table.push_back(Entry{nullptr, nullptr, nullptr, 0, nullptr});
        }
        report.SetTemplateTexts(table.data());
    }
}

// The template the report base opened; none when the base opens none.
template <class Report>
reng::Report* OpenedTemplate(Report& report) {
    if constexpr (requires { report.EngineReport(); })
        return report.EngineReport();
    else
        return nullptr;
}

}  // namespace reports
