// What the export dialogs hand to the export routine: the chosen format and
// destination, the options of the HTML and XML file dialogs, and the codes
// of the renderer's export formats and destinations.
#pragma once

#include <cstdint>
#include <string>

namespace reports::exporting {

// Export format codes (the renderer's export format types).
namespace fmt {
constexpr int32_t kReportFile = 1;
constexpr int32_t kDif = 2;
constexpr int32_t kRecordStyle = 3;
constexpr int32_t kRichText = 4;
constexpr int32_t kCsv = 5;
constexpr int32_t kTabSeparatedValues = 6;
constexpr int32_t kCharSeparated = 7;
constexpr int32_t kText = 8;
constexpr int32_t kTabSeparatedText = 9;
constexpr int32_t kPaginatedText = 10;
constexpr int32_t kWordDocument = 14;
constexpr int32_t kXls21 = 18;
constexpr int32_t kXls30 = 19;
constexpr int32_t kXls40 = 20;
constexpr int32_t kXls50 = 21;
constexpr int32_t kXls50Extended = 22;
constexpr int32_t kOdbc = 23;
constexpr int32_t kHtml = 24;
constexpr int32_t kXls70 = 27;
constexpr int32_t kXls70Extended = 28;
constexpr int32_t kXls80 = 29;
constexpr int32_t kXls80Extended = 30;
constexpr int32_t kPdf = 31;
constexpr int32_t kHtml4 = 32;
constexpr int32_t kReportFile7 = 33;
constexpr int32_t kReportDefinition = 34;
constexpr int32_t kRichText2 = 35;
constexpr int32_t kXml = 36;
}  // namespace fmt

// Export destination codes.
namespace dest {
constexpr int32_t kDiskFile = 1;
constexpr int32_t kApplication = 5;
}  // namespace dest

// The export dialog's result: codes and display texts of the chosen entries.
struct ExportChoice {
    int32_t formatCode = 0;
    int32_t destinationCode = 0;
    std::string formatText;
    std::string destinationText;
};

// The options of the HTML file dialog.
struct HtmlExportOptions {
    bool pageNavigator = false;
    bool separatePages = false;
    bool allPages = false;
    uint32_t firstPage = 0;
    uint32_t lastPage = 0;
    std::string directoryName = "html";
    std::string baseFileName;
    std::string folder;
};

// The options of the XML file dialog.
struct XmlExportOptions {
    std::string directoryName = "xml";
    std::string validationType;  // set by the dialog from its language text
    std::string baseFileName;
    std::string folder;
};

// One data source of the machine's database connectivity layer.
struct OdbcDataSourceEntry {
    std::string name;
    std::string description;
};

}  // namespace reports::exporting
