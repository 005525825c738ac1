// The record formats and the page formats of the exporters, as texts that
// tests read directly, and the exporters that write them.
#pragma once

#include "outside/reportengine/report_engine.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace reng::exporting {

// Every record on a line, values joined by the separator; a value is put
// between delimiters (the delimiter inside it doubled) always when
// alwaysDelimit is set, else only when it holds the separator, the
// delimiter, a line break or blanks at its ends. An empty delimiter leaves
// every value as it is.
std::string SeparatedValues(const DetailRecords& records, const ExportOptions& options, const std::string& separator,
                            const std::string& delimiter, bool alwaysDelimit);
// Fixed-width columns as wide as their widest value, numbers right-aligned.
std::string RecordStyle(const DetailRecords& records, const ExportOptions& options);
// The data interchange format: one tuple per record, one vector per column.
std::string Dif(const DetailRecords& records, const ExportOptions& options, const std::string& title);

// The pages as text; linesPerPage > 0 cuts and pads the text into pages of
// that many lines with a form feed between them.
std::string PagesText(View& view, const std::vector<int>& pages, int linesPerPage);
// The pages as rich text in a fixed-width font, a page break between pages.
std::string PagesRichText(View& view, const std::vector<int>& pages);
// HTML of the pages: HTML 4 places each item where the page shows it, HTML
// 3.2 shows the page's text lines. nav: links to the other pages.
std::string PageHtml(View& view, const std::vector<int>& pages, bool html4, const std::string& title,
                     const std::string& navigation);
// XML of the report: its pages' texts and its detail records; with a DTD
// file name, a document type declaration naming that file.
std::string ReportXml(View& view, const std::string& title, const std::string& dtdFile = {});
// The DTD that the XML export's documents follow, and the file it is written
// to beside the document (the document's name with the extension .dtd).
std::string ReportXmlDtd();
std::string XmlDtdPath(const std::string& xmlPath);

// Text escaped for HTML and XML element content and attribute values;
// characters XML does not allow are left out.
std::string EscapeMarkup(const std::string& text);

// The writers on a view of the report (the registered exporters pass the
// report's main view and its title).
void WriteRecords(View& view, const std::string& title, const ExportOptions& options);
void WritePages(View& view, const ExportOptions& options);
void WritePdf(View& view, const std::string& title, const ExportOptions& options);
void WriteHtml(View& view, const std::string& title, const ExportOptions& options);
void WriteXml(View& view, const std::string& title, const ExportOptions& options);

// The spreadsheet workbook (version 8) of the records, and the compound
// document file that carries one stream.
QByteArray SpreadsheetWorkbook(const DetailRecords& records, const ExportOptions& options, const std::string& title);
QByteArray CompoundFile(const char* streamName, QByteArray stream);
void WriteSpreadsheet(View& view, const std::string& title, const ExportOptions& options);
// The same for versions 5.0 and 7.0 (one format, 8-bit texts in code page
// 1252, at most 16,384 rows) in a "Book" stream.
QByteArray Spreadsheet5Workbook(const DetailRecords& records, const ExportOptions& options, const std::string& title);

void ExportRecords(Report& report, const ExportOptions& options);
void ExportSpreadsheet(Report& report, const ExportOptions& options);
void ExportSpreadsheet5(Report& report, const ExportOptions& options);
void ExportPages(Report& report, const ExportOptions& options);
void ExportPdf(Report& report, const ExportOptions& options);
void ExportHtml(Report& report, const ExportOptions& options);
void ExportXml(Report& report, const ExportOptions& options);
void ExportReportFile(Report& report, const ExportOptions& options);
void ExportReportDefinition(Report& report, const ExportOptions& options);
// Into a new table named after the report, in the data source
// options.odbcDataSourceName; EngineError naming the cause when it fails.
void ExportOdbc(Report& report, const ExportOptions& options);

}  // namespace reng::exporting
