// Formatting a grouped report of n call records (100 groups, group and
// report summaries, page N of M) and searching the result for a text on its
// last page.
#include <benchmark/benchmark.h>

#include "outside/reportengine/report_engine.h"

namespace {

// The table and field names here must match the columns that CallRows builds, since the groups,
// the sort and the summaries refer to them. The page footer's PageNofM needs the total page count,
// and it prints the text that the search benchmark looks for.
const char* kTemplate = R"J({"format": "reng-template", "version": 1,
  "tables": [{"name": "Calls", "fields": [{"name": "Mailbox", "type": "integer"}, {"name": "Port", "type": "integer"},
             {"name": "Time", "type": "date"}, {"name": "Seconds", "type": "integer"}]}],
  "groups": [{"field": "{Calls.Port}"}], "sort": [{"field": "{Calls.Time}"}],
  "areas": [
    {"kind": "pageHeader", "sections": [{"height": 20, "objects": [{"type": "text", "rect": [0, 0, 100, 14], "text": "Calls"}]}]},
    {"kind": "groupHeader", "group": 1, "sections": [{"height": 20, "objects": [
      {"type": "field", "rect": [0, 0, 100, 14], "value": "GroupName(1)"}]}]},
    {"kind": "details", "sections": [{"height": 14, "objects": [
      {"type": "field", "rect": [0, 0, 60, 12], "value": "{Calls.Mailbox}"},
      {"type": "field", "rect": [70, 0, 150, 12], "value": "{Calls.Time}", "format": {"time": "short"}},
      {"type": "field", "rect": [230, 0, 80, 12], "value": "{Calls.Seconds}", "format": {"thousands": true}}]}]},
    {"kind": "groupFooter", "group": 1, "sections": [{"height": 20, "objects": [
      {"type": "field", "rect": [230, 0, 80, 14], "value": "Sum({Calls.Seconds})"}]}]},
    {"kind": "reportFooter", "sections": [{"height": 20, "objects": [
      {"type": "field", "rect": [230, 0, 80, 14], "value": "Count({Calls.Mailbox})"}]}]},
    {"kind": "pageFooter", "sections": [{"height": 20, "objects": [
      {"type": "field", "rect": [0, 0, 100, 14], "value": "PageNofM"}]}]}]})J";

// Builds n rows by formula, so each run formats the same data. Row 101, for example, has mailbox
// 301, port 1, time 02:43:17 on the first day and 137 seconds. Ports repeat every 100 rows, so n
// of at least 100 gives 100 groups, and neighbouring rows fall into different groups.
std::shared_ptr<reng::TableDataSource> CallRows(int n) {
    std::vector<std::vector<reng::Value>> rows;
    rows.reserve(static_cast<size_t>(n));
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    // The index is widened before it is multiplied by 97, while the seconds column multiplies in
    // int, which holds for n up to about 58 million.
    for (int i = 0; i < n; ++i)
        rows.push_back({200 + i % 300, i % 100, start.addSecs(static_cast<qint64>(i) * 97), (i * 37) % 900});
    using reng::FieldType;
    // The columns stand in the same order as the cells of each row above.
    return std::make_shared<reng::TableDataSource>(
        std::vector<reng::TableDataSource::Column>{{"Mailbox", FieldType::Integer},
                                                   {"Port", FieldType::Integer},
                                                   {"Time", FieldType::Date},
                                                   {"Seconds", FieldType::Integer}},
        std::move(rows));
}

void BM_FormatGroupedReport(benchmark::State& state) {
    reng::Application app;
    auto report = app.OpenReportFromText(kTemplate);
    // Tables are counted from 1 here, and the template declares just one. The rows are built
    // before the loop and so are not timed.
    report->GetDatabase().GetTable(1).SetDataSource(CallRows(static_cast<int>(state.range(0))));
    int pages = 0;
    for (auto _ : state) {
        // Drops the data kept from the round before, so that each round formats the report anew.
        // This call is part of the measured time.
        report->DiscardSavedData();
        pages = report->FormatPages();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
    // An item is one call record, so the rate reads as records per second: 3 rounds of 1,000 rows
    // count as 3,000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Long enough for several rounds of the largest report: its first round
// mostly pays for fresh memory, the rounds after it for the formatting.
BENCHMARK(BM_FormatGroupedReport)->Arg(1000)->Arg(10000)->Arg(100000)->MinTime(3.0)->Unit(benchmark::kMillisecond);

void BM_SearchToTheLastPage(benchmark::State& state) {
    reng::Application app;
    auto report = app.OpenReportFromText(kTemplate);
    report->GetDatabase().GetTable(1).SetDataSource(CallRows(static_cast<int>(state.range(0))));
    // Formatted once before the loop, so the rounds time the search alone.
    const int pages = report->FormatPages();
    // With 12 pages this is "12 of 12". No earlier page's footer can contain it, because its page
    // number is smaller than the total.
    const std::string last = std::to_string(pages) + " of " + std::to_string(pages);
    for (auto _ : state) {
        auto hit = report->FindText(last);
        // A missing hit is tested first, so the page is read only from a hit that exists.
        if (!hit || hit->page != pages) state.SkipWithError("not found on the last page");
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_SearchToTheLastPage)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
