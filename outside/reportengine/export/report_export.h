// The engine's exporters: one per export format, registered with the engine
// by format type (reng::RegisterExporter), each reading the report's
// rendered model. PDF, text, paginated text and rich text write the pages;
// the separated-value formats, record style and DIF write the detail
// records; HTML and XML write both; the report file is the template and the
// records as JSON; the report definition lists the template's objects.
// ODBC writes the records into a new table of a data source. The
// word-processor format is written as rich text.
//
// Every file is written under a temporary name and renamed into place, so a
// failed export leaves no partial file and keeps an older file intact. A
// destination-application export then opens the written file with the
// desktop's application for its type.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace reng {

struct ExportOptions;

// Format and destination codes the exporters know.
namespace export_format {
constexpr int kReportFile = 1;
constexpr int kDif = 2;
constexpr int kRecordStyle = 3;
constexpr int kRichText = 4;
constexpr int kCommaSeparated = 5;
constexpr int kTabSeparated = 6;
constexpr int kCharSeparated = 7;
constexpr int kText = 8;
constexpr int kTabSeparatedText = 9;
constexpr int kPaginatedText = 10;
constexpr int kWordDocument = 14;  // written as rich text
constexpr int kSpreadsheet5 = 21;
constexpr int kSpreadsheet5Extended = 22;
constexpr int kOdbc = 23;
constexpr int kHtml32 = 24;
constexpr int kSpreadsheet7 = 27;
constexpr int kSpreadsheet7Extended = 28;
constexpr int kSpreadsheet8 = 29;
constexpr int kSpreadsheet8Extended = 30;
constexpr int kPdf = 31;
constexpr int kHtml40 = 32;
constexpr int kReportFile7 = 33;
constexpr int kReportDefinition = 34;
constexpr int kRichText2 = 35;
constexpr int kXml = 36;
}  // namespace export_format

namespace export_destination {
constexpr int kDiskFile = 1;
constexpr int kApplication = 5;
}  // namespace export_destination

// Registers every exporter with the engine (once per process; later calls
// do nothing).
void RegisterBuiltInExporters();
bool IsExportDestinationSupported(int destination);

// The ODBC data sources the driver manager knows (name, description), in its
// order; none when ODBC cannot be set up.
std::vector<std::pair<std::string, std::string>> OdbcDataSources();

// The file an export writes: the disk file name, or for the application
// destination the application file name (a bare name lands in the
// application export folder). EngineError when it is empty.
std::string ExportTargetPath(const ExportOptions& options);

// Opens a written file with the desktop's application for its type; tests
// put in their own. Returns the opener it replaces; an empty function
// restores the default.
using DocumentOpener = std::function<bool(const std::string& path)>;
DocumentOpener SetDocumentOpener(DocumentOpener opener);
// The folder of destination-application exports given as a bare name;
// empty restores the default (a private folder "report-exports" in the
// user's cache folder).
void SetApplicationExportFolder(std::string folder);
std::string ApplicationExportFolder();

}  // namespace reng
