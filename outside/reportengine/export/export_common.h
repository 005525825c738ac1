// What the exporters share: the target file written under a temporary name
// and renamed into place, the opening of a destination-application export,
// the text layout of a rendered page, and the value texts of the records.
#pragma once

#include "outside/reportengine/report_engine.h"

#include <QByteArray>

#include <functional>
#include <string>
#include <vector>

class QIODevice;

namespace reng::exporting {

// Writes the file through `write` (into a device that becomes the file only
// when everything was written); EngineError when the file cannot be made.
void WriteFileAtomically(const std::string& path, const std::function<void(QIODevice&)>& write);
void WriteFileAtomically(const std::string& path, const QByteArray& bytes);

// Opens the written file when the destination is the application.
void FinishExport(const ExportOptions& options, const std::string& path);

// The pages a range asks for, clamped to the report: every page when all is
// set; EngineError for an empty range.
std::vector<int> PageRange(View& view, bool all, int first, int last);

// The lines of a page as fixed-width text: the text items in rows by their
// top edge, each at the column of its position (one column per
// kPointsPerColumn points), right-aligned items ending at their right edge.
inline constexpr double kPointsPerColumn = 6.0;
std::vector<std::string> PageTextLines(const RenderedPage& page);

// The text of a record value: as the report shows it when the formats of
// the report apply to its kind (numbers, dates), else its plain text.
std::string RecordText(const DetailRecords& records, size_t row, size_t column, const ExportOptions& options);

// The name of the report for titles: the template file's name without folder and extension.
std::string ReportTitle(Report& report);

inline constexpr const char* kLineEnd = "\r\n";

}  // namespace reng::exporting
