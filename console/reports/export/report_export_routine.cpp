/*
 * Carries a report export from the user's format choice to the renderer's export call.
 * ExportReport asks for format and destination and dispatches by format code. The method for a
 * file format collects its options, asks for the path and only then enters Guarded, where
 * SetExportOptions resets the report's export options, the method fills in its own and Export
 * runs. Cancelling a dialog ends the export silently with the report's options untouched. ODBC
 * skips the file dialog and shows the driver's reason on failure. The file dialogs share one
 * remembered folder through the registry.
 */
#include "console/reports/export/report_export_routine.h"

#include "console/reports/export/export_dialog_logic.h"
#include "console/common/messages.h"
#include "console/common/registry_profile.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "core/foundation/vmlog.h"

#include <exception>
#include <filesystem>
#include <system_error>

namespace reports::exporting {

namespace {

constexpr const char* kTextSection = "REPORTS";

// Gives the file type description for the save dialog's filter. PDF takes its language text whole
// instead, and the spreadsheets take the first word of theirs.
std::string DescriptionWithoutLastWord(const char* key) {
    return text::GetSectionTextWithoutLastWord(kTextSection, key);
}

// The option values as the renderer's 16-bit integers take them.
int16_t Short(uint32_t v) {
    // Only the low 16 bits count: 60 stays 60, 40000 becomes -25536 and 65536 becomes 0.
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

}  // namespace

std::string GetExportDirectory() {
    const radurad::CRegistryProfile settings(kViewerKeyPath);
    const std::string folder = settings.GetProfileString(kViewerSection, kExportDirValue, "");
    if (folder.empty()) return {};
    std::error_code ec;
    // A remembered folder that is gone or cannot be queried counts as not set; the registry value
    // itself stays.
    if (!std::filesystem::exists(folder, ec)) return {};
    return folder;
}

// Both path questions ignore the result, so a failed write costs only the remembered folder, not
// the export.
bool SetExportDirectory(const std::string& folder) {
    radurad::CRegistryProfile settings(kViewerKeyPath);
    return settings.WriteProfileString(kViewerSection, kExportDirValue, folder.c_str());
}

// The report may be null: SetExportOptions then fails and the user gets the general error message.
CReportExportRoutine::CReportExportRoutine(reng::Report* report, std::string reportFileName, ExportUi& ui)
    : m_report(report), m_reportFileName(std::move(reportFileName)), m_ui(ui) {
    // The exporters must be registered before an export, since SetExportOptions refuses a format
    // for which HasExporter finds none.
    reng::RegisterBuiltInExporters();
    // This has to come before the export dialog opens, because its format list holds one entry per
    // data source.
    InstallOdbcSourceLister();
}

// The version serves only the file type description, so the plain and extended codes of one
// version share it. Other formats give an empty text, not null, which lets the caller append the
// result unchecked.
const char* CReportExportRoutine::SpreadsheetVersion(int32_t format) {
    switch (format) {
        case fmt::kXls21:
            return "2.1";
        case fmt::kXls30:
            return "3.0";
        case fmt::kXls40:
            return "4.0";
        case fmt::kXls50:
        case fmt::kXls50Extended:
            return "5.0";
        case fmt::kXls70:
        case fmt::kXls70Extended:
            return "7.0";
        case fmt::kXls80:
        case fmt::kXls80Extended:
            return "8.0";
        default:
            return "";
    }
}

void CReportExportRoutine::ExportReport() {
    ExportChoice choice;
    if (!m_ui.RunExportDialog(choice)) return;
    const int32_t f = choice.formatCode;
    const int32_t d = choice.destinationCode;
    // Formats that share a method still pass their own code on, since it selects the exporter and,
    // for tab-separated and spreadsheet formats, the questions asked.
    switch (f) {
        case fmt::kReportFile:
        case fmt::kReportFile7:
            ExportReportFile(f, d);
            break;
        case fmt::kDif:
            ExportDif(f, d);
            break;
        case fmt::kRecordStyle:
            ExportRecordStyle(f, d);
            break;
        case fmt::kRichText:
        case fmt::kRichText2:
            ExportRichText(f, d);
            break;
        case fmt::kCsv:
            ExportCsv(f, d);
            break;
        case fmt::kTabSeparatedValues:
        case fmt::kTabSeparatedText:
            ExportTabSeparated(f, d);
            break;
        case fmt::kCharSeparated:
            ExportCharSeparated(f, d);
            break;
        case fmt::kText:
            ExportText(f, d);
            break;
        case fmt::kPaginatedText:
            ExportPaginatedText(f, d);
            break;
        case fmt::kWordDocument:
            ExportWordDocument(f, d);
            break;
        case fmt::kXls21:
        case fmt::kXls30:
        case fmt::kXls40:
        case fmt::kXls50:
        case fmt::kXls50Extended:
        case fmt::kXls70:
        case fmt::kXls70Extended:
        case fmt::kXls80:
        case fmt::kXls80Extended:
            ExportSpreadsheet(f, d);
            break;
        case fmt::kOdbc:
            // The whole choice is passed because the data source name exists only in the display
            // text.
            ExportOdbc(choice);
            break;
        case fmt::kHtml:
        case fmt::kHtml4:
            ExportHtml(f, d);
            break;
        case fmt::kPdf:
            ExportPdf(f, d);
            break;
        case fmt::kXml:
            ExportXml(f, d);
            break;
        case fmt::kReportDefinition:
            // The dialog offers it; without a case the choice did nothing.
            ExportReportDefinition(f, d);
            break;
        // A code without a case ends the export with no message, so a new format needs a case here
        // as well as an entry in the dialog.
        default:
            break;
    }
}

void CReportExportRoutine::ExportOdbc(const ExportChoice& choice) {
    // The data source name is the entry's text without its prefix; the
    // destination chosen in the dialog does not apply.
    std::string name = choice.formatText;
    const std::string prefix = kOdbcPrefix;
    // For "ODBC - Sales" the prefix is found at 0 and erased, which leaves "Sales"; the search
    // then goes on from the same position.
    for (size_t at = name.find(prefix); at != std::string::npos; at = name.find(prefix, at))
        name.erase(at, prefix.size());
    // The driver's own reason (a data source that is gone, a table that
    // exists already) is shown with the data source's name.
    std::string failure;
    Guarded([&] {
        reng::ExportOptions* o = nullptr;
        // The destination is fixed whatever the dialog gave, and the null path means that neither
        // file name is set.
        if (!SetExportOptions(o, choice.formatCode, dest::kDiskFile, nullptr)) return false;
        reng::ExportOptions& options = *o;
        options.odbcDataSourceName = name;
        // An engine error is caught before Guarded sees it, so that its text can be shown. The
        // body still returns true, which keeps Guarded from adding the general message. Other
        // exceptions go on to Guarded and leave failure empty.
        try {
            Export(*o);
        } catch (const reng::EngineError& e) {
            failure = e.what();
        }
        return true;
    });
    // The reason is empty after a success and also after a failure that Guarded has reported, so
    // the user does not get a second message.
    if (failure.empty()) return;
    std::string message = text::GetSectionText("REPORTS.Errors", "IDErrorOdbcExport");
    // Each round fills the first "%s" still left, so the language text must name the data source
    // first and the reason second. With fewer places the remaining parts are dropped.
    for (const std::string& part : {name, failure}) {
        const size_t at = message.find("%s");
        if (at != std::string::npos) message.replace(at, 2, part);
    }
    // The communication log keeps it too, as one line.
    std::string line = "*** Report export: " + message;
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    g_log.DirectLog((line + "\n").c_str());
    m_ui.ShowMessage(message, radurad::mb::kOk);
}

// "C:\reports\stock.v2.rpt" with "pdf" gives "stock.v2.pdf": both kinds of slash end the folder
// part, and only the text from the last dot on is replaced.
std::string CReportExportRoutine::GetDefaultExportName(const std::string& extension) const {
    std::string name = m_reportFileName;
    const size_t slash = name.find_last_of("/\\");
    // The folder goes first, so that a dot in a folder name is not taken for the start of the
    // extension.
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    return name + "." + extension;
}

// "Text" and "txt" give "Text (*.txt)|*.txt|", the label and the pattern each closed by a bar.
std::string CReportExportRoutine::MakeExportFilter(const std::string& description, const std::string& extension) {
    return description + " (*." + extension + ")|*." + extension + "|";
}

bool CReportExportRoutine::AskExportPath(int32_t destination, const std::string& extension,
                                         const std::string& description, std::string& path) {
    // Any destination but the disk file succeeds without a dialog and leaves the remembered folder
    // alone.
    if (destination != dest::kDiskFile) {
        // The application receives the bare default name.
        path = GetDefaultExportName(extension);
        return true;
    }
    text::CMLFileDialog dialog(false, extension, GetDefaultExportName(extension),
                               text::ofn::kHideReadOnly | text::ofn::kOverwritePrompt,
                               MakeExportFilter(description, extension));
    const std::string folder = GetExportDirectory();
    // A remembered folder turns the proposed name into a full path; without one the bare default
    // name from the constructor stays.
    if (!folder.empty()) dialog.SetFileName((std::filesystem::path(folder) / GetDefaultExportName(extension)).string());
    if (!m_ui.RunSaveDialog(dialog)) return false;
    path = dialog.GetPathName();
    // The folder is remembered on confirmation, before the export runs, so it is kept even when
    // the export fails. A path without a slash stores an empty text, which GetExportDirectory
    // reads as no folder.
    SetExportDirectory(PathFolder(path));
    return true;
}

// On success result points to the report's own options, reset and ready for the format's fields.
// On failure it is null, so callers may use it only after true.
bool CReportExportRoutine::SetExportOptions(reng::ExportOptions*& result, int32_t format, int32_t destination,
                                            const std::string* path) {
    result = nullptr;
    if (!m_report) return false;
    reng::ExportOptions& options = m_report->GetExportOptions();
    // Nothing of an earlier export carries over.
    options = reng::ExportOptions();
    // The reset comes before the checks, so a refused destination leaves default options and a
    // refused format leaves only the destination set.
    if (!reng::IsExportDestinationSupported(destination)) return false;
    options.destinationType = destination;
    if (!reng::HasExporter(format)) return false;
    options.formatType = format;
    if (path) {
        // The path goes into just one of the two name fields; for an application it is usually the
        // bare default name from AskExportPath.
        if (destination == dest::kDiskFile)
            options.diskFileName = *path;
        else
            options.applicationFileName = *path;
    }
    result = &options;
    return true;
}

// The options must be the object that SetExportOptions gave: the renderer's call takes no argument
// and works from the report's own options.
void CReportExportRoutine::Export(reng::ExportOptions& options) {
    // When set, this function takes the place of the renderer's export call.
    if (m_engineExport) {
        m_engineExport(options);
        return;
    }
    m_report->Export();
}

// A false result and an exception lead to the same general message, so the reason is not shown. A
// body that wants its reason seen has to catch the exception itself, as ExportOdbc does.
void CReportExportRoutine::Guarded(const std::function<bool()>& body) {
    bool ok = false;
    try {
        ok = body();
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) m_ui.ShowMessage(text::GetSectionText("REPORTS.Errors", "IDErrorAnonymous"), radurad::mb::kOk);
}

// The common course of the formats that have no options beyond the path.
void CReportExportRoutine::ExportPlain(int32_t format, int32_t destination, const std::string& extension,
                                       const std::string& description) {
    std::string path;
    // The path is asked for outside Guarded, so that a cancelled dialog is not taken for a failure
    // and shows no error.
    if (!AskExportPath(destination, extension, description, path)) return;
    // The text format needs no second run here: the renderer opens no
    // window of its own that a first run would have to dismiss.
    Guarded([&] {
        reng::ExportOptions* o = nullptr;
        if (!SetExportOptions(o, format, destination, &path)) return false;
        Export(*o);
        return true;
    });
}

void CReportExportRoutine::ExportWordDocument(int32_t format, int32_t destination) {
    ExportPlain(format, destination, "doc", DescriptionWithoutLastWord("IDWordDoc"));
}

void CReportExportRoutine::ExportText(int32_t format, int32_t destination) {
    ExportPlain(format, destination, "txt", DescriptionWithoutLastWord("IDTextFormat"));
}

void CReportExportRoutine::ExportReportFile(int32_t format, int32_t destination) {
    ExportPlain(format, destination, "rpt", DescriptionWithoutLastWord("IDCrystalType"));
}

// The report definition is saved with the txt extension, like the plain and paginated text
// formats.
void CReportExportRoutine::ExportReportDefinition(int32_t format, int32_t destination) {
    ExportPlain(format, destination, "txt", DescriptionWithoutLastWord("IDRepDefinition"));
}

// Serves the formats that may follow the report's own date and number formats. The askFormats flag
// decides both whether the question is shown and whether its answers are written; without it those
// options keep their reset values.
void CReportExportRoutine::ExportNumberDate(int32_t format, int32_t destination, const char* extension, const char* key,
                                            bool askFormats) {
    NumberDateFormat formats;
    if (askFormats && !m_ui.RunNumberDateFormat(formats)) return;
    std::string path;
    if (!AskExportPath(destination, extension, DescriptionWithoutLastWord(key), path)) return;
    Guarded([&] {
        reng::ExportOptions* o = nullptr;
        if (!SetExportOptions(o, format, destination, &path)) return false;
        reng::ExportOptions& options = *o;
        if (askFormats) {
            options.useReportDateFormat = formats.sameDateFormats;
            options.useReportNumberFormat = formats.sameNumberFormats;
        }
        Export(*o);
        return true;
    });
}

void CReportExportRoutine::ExportCsv(int32_t format, int32_t destination) {
    ExportNumberDate(format, destination, "csv", "IDCSVType", true);
}

void CReportExportRoutine::ExportDif(int32_t format, int32_t destination) {
    ExportNumberDate(format, destination, "dif", "IDDIFormat", true);
}

void CReportExportRoutine::ExportRecordStyle(int32_t format, int32_t destination) {
    ExportNumberDate(format, destination, "rec", "IDRecStyleFormat", true);
}

// Both tab formats share the extension and the description; code 6 passes true for the question
// and code 9 passes false.
void CReportExportRoutine::ExportTabSeparated(int32_t format, int32_t destination) {
    // Tab-separated values ask for the formats; tab-separated text does not.
    ExportNumberDate(format, destination, "tsv", "IDTabSepFormat", format == fmt::kTabSeparatedValues);
}

// Both questions come before the path, and cancelling either ends the export. The separators start
// as a double quote around strings and a comma between fields.
void CReportExportRoutine::ExportCharSeparated(int32_t format, int32_t destination) {
    CharSepValues separators;
    if (!m_ui.RunCharSepValues(separators)) return;
    NumberDateFormat formats;
    if (!m_ui.RunNumberDateFormat(formats)) return;
    std::string path;
    if (!AskExportPath(destination, "chr", DescriptionWithoutLastWord("IDCharSepType"), path)) return;
    Guarded([&] {
        reng::ExportOptions* o = nullptr;
        if (!SetExportOptions(o, format, destination, &path)) return false;
        reng::ExportOptions& options = *o;
        options.fieldSeparator = separators.separator;
        options.stringDelimiter = separators.delimiter;
        options.useReportDateFormat = formats.sameDateFormats;
        options.useReportNumberFormat = formats.sameNumberFormats;
        Export(*o);
        return true;
    });
}

void CReportExportRoutine::ExportPaginatedText(int32_t format, int32_t destination) {
    LinesPerPage lines;
    if (!m_ui.RunLinesPerPage(lines)) return;
    std::string path;
    if (!AskExportPath(destination, "txt", DescriptionWithoutLastWord("IDPaginatedText"), path)) return;
    Guarded([&] {
        reng::ExportOptions* o = nullptr;
        if (!SetExportOptions(o, format, destination, &path)) return false;
        reng::ExportOptions& options = *o;
        // The dialog's 32-bit number is narrowed for the renderer; the default of 60 passes
        // unchanged, and 0 means no pagination.
        options.linesPerPage = Short(lines.lines);
        Export(*o);
        return true;
    });
}

void CReportExportRoutine::ExportPdf(int32_t format, int32_t destination) {
    PageRangeChoice range;
    if (!m_ui.RunExportOptions(range)) return;
    std::string path;
    if (!AskExportPath(destination, "pdf", text::GetSectionText(kTextSection, "IDPDFType"), path)) return;
    Guarded([&] {
        reng::ExportOptions* o = nullptr;
        if (!SetExportOptions(o, format, destination, &path)) return false;
        reng::ExportOptions& options = *o;
        // The meaning turns round: the dialog records whether a range was chosen, the renderer
        // whether all pages go. For pages 2 to 5 the flag is false and 2 and 5 are set; without a
        // range the page fields keep their reset values.
        options.pdfAllPages = !range.pageRange;
        if (range.pageRange) {
            options.pdfFirstPage = static_cast<int32_t>(range.firstPage);
            options.pdfLastPage = static_cast<int32_t>(range.lastPage);
        }
        Export(*o);
        return true;
    });
}

void CReportExportRoutine::ExportRichText(int32_t format, int32_t destination) {
    PageRangeChoice range;
    if (!m_ui.RunExportOptions(range)) return;
    std::string path;
    if (!AskExportPath(destination, "rtf", DescriptionWithoutLastWord("IDRTFormat"), path)) return;
    Guarded([&] {
        reng::ExportOptions* o = nullptr;
        if (!SetExportOptions(o, format, destination, &path)) return false;
        reng::ExportOptions& options = *o;
        // The renderer keeps the rich-text range in fields apart from the PDF ones, so a change to
        // the range handling belongs in ExportPdf as well.
        options.rtfAllPages = !range.pageRange;
        if (range.pageRange) {
            options.rtfFirstPage = static_cast<int32_t>(range.firstPage);
            options.rtfLastPage = static_cast<int32_t>(range.lastPage);
        }
        Export(*o);
        return true;
    });
}

void CReportExportRoutine::ExportSpreadsheet(int32_t format, int32_t destination) {
    // Only the extended formats have layout options; the others skip the dialog and leave those
    // fields as reset. A new extended code must be added to this test, or its layout is not asked
    // for.
    const bool extended =
        format == fmt::kXls50Extended || format == fmt::kXls70Extended || format == fmt::kXls80Extended;
    FormatOptions layout;
    if (extended && !m_ui.RunFormatOptions(layout)) return;
    // With "Sheet" as the first word of the language text, kXls80 gives the description "Sheet
    // 8.0".
    const std::string description =
        text::GetSectionWordItem(kTextSection, "IDXLSFormat", 0) + " " + SpreadsheetVersion(format);
    std::string path;
    if (!AskExportPath(destination, "xls", description, path)) return;
    Guarded([&] {
        reng::ExportOptions* o = nullptr;
        if (!SetExportOptions(o, format, destination, &path)) return false;
        reng::ExportOptions& options = *o;
        if (extended) {
            options.excelConstantColumnWidth = layout.constantWidth;
            // The two ways of setting widths exclude each other: a constant width sends only the
            // number, otherwise the area kind and its group are sent.
            if (layout.constantWidth) {
                options.excelColumnWidth = layout.columnWidth;
            } else {
                options.excelAreaType = layout.areaKind;
                // An area without a group carries 65535, which still fits the unsigned 16-bit
                // type.
                options.excelAreaGroupNumber = static_cast<uint16_t>(layout.groupNumber);
            }
            options.excelColumnHeadings = layout.columnHeadings;
            options.excelWorksheetFunctions = layout.worksheetFunctions;
            options.excelTabularFormat = layout.tabular;
        }
        Export(*o);
        return true;
    });
}

// The counterpart of AskExportPath for the HTML and XML dialogs. It does not look at the
// destination, so the dialog also opens for an application, and the starting folder is given apart
// from the name.
bool CReportExportRoutine::AskMarkupExportPath(CExportFileDialog& dialog, const std::string& fileName,
                                               std::string& path) {
    dialog.SetFileName(fileName);
    const std::string folder = GetExportDirectory();
    if (!folder.empty()) dialog.SetInitialFolder(folder);
    if (!m_ui.RunExportFileDialog(dialog)) return false;
    path = dialog.GetPathName();
    SetExportDirectory(PathFolder(path));
    return true;
}

void CReportExportRoutine::ExportHtml(int32_t format, int32_t destination) {
    CHtmlExportFileDialog dialog;
    // This is the name proposed at opening; an OK through DoModal replaces it with the chosen one.
    dialog.m_options.baseFileName = GetDefaultExportName("html");
    std::string path;
    if (!AskMarkupExportPath(dialog, dialog.m_options.baseFileName, path)) return;
    Guarded([&] {
        reng::ExportOptions* o = nullptr;
        if (!SetExportOptions(o, format, destination, &path)) return false;
        reng::ExportOptions& options = *o;
        // The renderer takes this switch and the page navigator as numbers, 1 for ticked and 0 for
        // clear.
        options.separateHtmlPages = dialog.m_options.separatePages ? 1 : 0;
        // HTML has a file name field of its own, set besides the one that SetExportOptions filled
        // from the same path.
        options.htmlFileName = path;
        options.htmlPageNavigator = dialog.m_options.pageNavigator ? 1 : 0;
        Export(*o);
        return true;
    });
}

void CReportExportRoutine::ExportXml(int32_t format, int32_t destination) {
    CXmlExportFileDialog dialog;
    dialog.m_options.baseFileName = GetDefaultExportName("xml");
    std::string path;
    if (!AskMarkupExportPath(dialog, dialog.m_options.baseFileName, path)) return;
    Guarded([&] {
        reng::ExportOptions* o = nullptr;
        if (!SetExportOptions(o, format, destination, &path)) return false;
        reng::ExportOptions& options = *o;
        // The XML export is marked by this flag in addition to the format code, and its file name
        // field repeats the path already stored.
        options.xmlFlag = true;
        options.xmlFileName = path;
        Export(*o);
        return true;
    });
}

}  // namespace reports::exporting
