// Any bytes as a template: refused with an EngineError or loaded; a loaded
// template is bound to a few rows in every table and formatted.
#include <cstddef>
#include <cstdint>
#include <string>

#include "outside/reportengine/report_engine.h"

namespace {

// The value kind turns on (r + f) % 4 and ignores the column's declared type, so over the four
// rows a column meets an integer, a text, a date and an empty value once each. The first column
// gets 0, "t1", 3 January 2024 at 02:00, then empty.
std::shared_ptr<reng::IDataSource> RowsFor(reng::Table& table) {
    std::vector<reng::TableDataSource::Column> columns;
    // Engine fields count from 1, while the columns vector and the loops over it count from 0.
    for (int f = 1; f <= table.FieldCount(); ++f) columns.push_back({table.Field(f).Name(), table.Field(f).Type()});
    std::vector<std::vector<reng::Value>> rows;
    for (int r = 0; r < 4; ++r) {
        std::vector<reng::Value> row;
        for (int f = 0; f < static_cast<int>(columns.size()); ++f) {
            switch ((r + f) % 4) {
                case 0:
                    row.emplace_back(r % 2);
                    break;
                case 1:
                    row.emplace_back("t" + std::to_string(r % 3));
                    break;
                case 2:
                    row.emplace_back(QDateTime(QDate(2024, 1, 1 + r), QTime(r, 0)));
                    break;
                default:
                    row.emplace_back();
                    break;
            }
        }
        rows.push_back(std::move(row));
    }
    return std::make_shared<reng::TableDataSource>(std::move(columns), std::move(rows));
}

void BindAll(reng::Report& report) {
    reng::Database& db = report.GetDatabase();
    for (int t = 1; t <= db.TableCount(); ++t) db.GetTable(t).SetDataSource(RowsFor(db.GetTable(t)));
}

}  // namespace

// An EngineError is an accepted refusal at whatever step it comes; another exception leaves the
// function and ends the run as a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        reng::Application app;
        auto report = app.OpenReportFromText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.rpt");
        BindAll(*report);
        // Subreports are bound separately, through the database of the report that OpenSubreport
        // returns.
        for (const std::string& name : report->SubreportNames()) BindAll(report->OpenSubreport(name));
        reng::View& view = report->MainView();
        const int pages = view.FormatPages();
        // "t1" is the text that row 1 puts in a table's first column.
        if (pages > 0) view.FindText("t1");
        view.Records();
        for (const reng::GroupNode& node : view.GroupTree())
            view.DrillDown(reng::DrillTarget{reng::DrillKind::Group, node.id, -1, {}, {}})->PageCount();
    } catch (const reng::EngineError&) {}
    return 0;
}
