// Reading a report's records: the rows of its bound tables (data sources or
// SQLite tables), joined, selected and sorted; value comparison and
// conversion shared with the formatter.
#pragma once

#include "outside/reportengine/engine_model.h"

namespace reng::detail {

using Row = std::vector<Value>;

// Thrown inside formatting when the progress callback cancels.
struct Cancelled {};

// Counts records read and asks the progress callback now and then.
struct ReadProgress {
    const ProgressFn* callback = nullptr;
    int pages = 0;
    std::int64_t records = 0;
    std::int64_t total = 0;
    void Step();
};

// The value converted to the declared type (empty when it cannot be).
Value ConvertTo(const Value& value, FieldType type);

// Order of two values: empty first; dates by date and time; numbers by
// value; texts without regard to case.
int CompareValues(const Value& a, const Value& b);

// Every record of the report: the detail table's rows with the joined
// tables' columns, after selection and sort. EngineError when a table is not
// bound, a source fails or a parameter the selection needs has no value.
std::vector<Row> ReadRecords(ReportState& st, ReadProgress& progress);

// The value of a parameter for the selection or a display (the current
// value, else the default, else empty).
Value ParameterValue(ReportState& st, const std::string& name);

}  // namespace reng::detail
