// The report viewer's export command: asks for format and destination (the
// export dialog), the format's options and the target file, then has the
// renderer write the report. One routine per format family; the shared
// steps are the default file name, the file-dialog filter, the choice of
// the target and the remembered export folder.
//
// The routine needs no window: it asks through ExportUi, which the viewer
// implements with the real dialogs and tests replace.
#pragma once

#include "console/reports/export/export_file_dialogs.h"
#include "console/reports/export/export_options_logic.h"
#include "console/reports/export/export_types.h"
#include "outside/reportengine/export/report_export.h"
#include "outside/reportengine/report_engine.h"

#include <cstdint>
#include <functional>
#include <string>

namespace reports::exporting {

// The registry value of the remembered export folder (below kViewerKeyPath).
inline constexpr const char* kViewerSection = "Crystal Viewer";
inline constexpr const char* kExportDirValue = "Export Dir";

// The remembered folder: empty when the value is missing, empty, or names
// a path that does not exist.
std::string GetExportDirectory();
bool SetExportDirectory(const std::string& folder);

// The dialogs the routine runs. Each Run... returns false for Cancel.
class ExportUi {
public:
    virtual ~ExportUi() = default;
    virtual bool RunExportDialog(ExportChoice& choice) = 0;
    virtual bool RunCharSepValues(CharSepValues& fields) = 0;
    virtual bool RunNumberDateFormat(NumberDateFormat& fields) = 0;
    virtual bool RunExportOptions(PageRangeChoice& fields) = 0;
    virtual bool RunFormatOptions(FormatOptions& fields) = 0;
    virtual bool RunLinesPerPage(LinesPerPage& fields) = 0;
    // The save dialog of the file formats (OK: its path name is the target).
    virtual bool RunSaveDialog(text::CMLFileDialog& dialog) = 0;
    // The HTML and XML save dialogs.
    virtual bool RunExportFileDialog(CExportFileDialog& dialog) = 0;
    virtual void ShowMessage(const std::string& text, uint32_t type) = 0;
};

class CReportExportRoutine {
public:
    // The renderer's export call with the options the routine set; throws
    // reng::EngineError on failure. The default is the report's Export.
    using EngineExport = std::function<void(const reng::ExportOptions&)>;

    // report: the viewer's report (null: none, every export fails);
    // reportFileName: the shown report's template file name.
    CReportExportRoutine(reng::Report* report, std::string reportFileName, ExportUi& ui);
    // Replaces the renderer's export call (tests watch what it is given).
    void SetEngineExport(EngineExport call) { m_engineExport = std::move(call); }

    // The export command.
    void ExportReport();

    void ExportPdf(int32_t format, int32_t destination);
    void ExportHtml(int32_t format, int32_t destination);
    void ExportXml(int32_t format, int32_t destination);
    void ExportCharSeparated(int32_t format, int32_t destination);
    void ExportCsv(int32_t format, int32_t destination);
    void ExportDif(int32_t format, int32_t destination);
    void ExportSpreadsheet(int32_t format, int32_t destination);
    void ExportPaginatedText(int32_t format, int32_t destination);
    void ExportRecordStyle(int32_t format, int32_t destination);
    void ExportRichText(int32_t format, int32_t destination);
    void ExportTabSeparated(int32_t format, int32_t destination);
    void ExportWordDocument(int32_t format, int32_t destination);
    void ExportText(int32_t format, int32_t destination);
    void ExportReportFile(int32_t format, int32_t destination);
    void ExportReportDefinition(int32_t format, int32_t destination);

    // The report file's name without folder and extension, "." and the extension.
    std::string GetDefaultExportName(const std::string& extension) const;
    // "description (*.ext)|*.ext|".
    static std::string MakeExportFilter(const std::string& description, const std::string& extension);
    // The target: false when the user cancelled.
    bool AskExportPath(int32_t destination, const std::string& extension, const std::string& description,
                       std::string& path);
    // The report's export options, cleared, with format, destination and
    // target; false when there is no report or the renderer refuses them.
    bool SetExportOptions(reng::ExportOptions*& options, int32_t format, int32_t destination, const std::string* path);

    // The spreadsheet version of a format code ("" for other codes).
    static const char* SpreadsheetVersion(int32_t format);

private:
    void ExportPlain(int32_t format, int32_t destination, const std::string& extension, const std::string& description);
    // The HTML and XML target: the file dialog opened on the file name and the
    // remembered folder, which becomes the chosen one; false on Cancel.
    bool AskMarkupExportPath(CExportFileDialog& dialog, const std::string& fileName, std::string& path);
    void ExportNumberDate(int32_t format, int32_t destination, const char* extension, const char* key, bool askFormats);
    void ExportOdbc(const ExportChoice& choice);
    // Runs `body` under the common error handling: a false result or any
    // exception shows the one export failure text.
    void Guarded(const std::function<bool()>& body);
    void Export(reng::ExportOptions& options);

    reng::Report* m_report;
    std::string m_reportFileName;
    ExportUi& m_ui;
    EngineExport m_engineExport;
};

}  // namespace reports::exporting
