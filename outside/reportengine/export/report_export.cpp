// The report file and the report definition, and the registration of every
// exporter with the engine.
#include "outside/reportengine/export/report_export.h"

#include "outside/reportengine/export/export_common.h"
#include "outside/reportengine/export/export_data.h"
#include "platform/files.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

namespace reng::exporting {

namespace {

// Dates are written in the same text form as strings, so the JSON does not tell the two apart. An
// empty value, or a kind not tested here, becomes null.
QJsonValue JsonValue(const Value& value) {
    if (value.IsBool()) return *value.ToBool();
    if (value.IsInteger()) return static_cast<qint64>(*value.ToInteger());
    if (value.IsDouble()) return *value.ToNumber();
    if (value.IsText()) return QString::fromStdString(value.ToText());
    if (value.IsDate()) return QString::fromStdString(value.ToText());
    return QJsonValue(QJsonValue::Null);
}

const char* ObjectKindName(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Text:
            return "Text";
        case ObjectKind::Field:
            return "Field";
        case ObjectKind::Line:
            return "Line";
        case ObjectKind::Box:
            return "Box";
        case ObjectKind::Chart:
            return "Chart";
        case ObjectKind::Subreport:
            return "Subreport";
    }
    // Reached only by a value outside the enumerators. The switch has no default case, so a
    // compiler can warn about a newly added kind that has no name here.
    return "";
}

// As the loader takes them.
constexpr size_t kMaxTemplateFile = 16u << 20;

}  // namespace

// The template comes from the file on disk, not from the objects in memory, so changes made to the
// loaded report do not reach the export. Both the target path and the template are checked before
// formatting, so a bad one throws before any records are read.
void ExportReportFile(Report& report, const ExportOptions& options) {
    const std::string path = ExportTargetPath(options);
    std::string source;
    if (!platform::readTextFile(report.FilePath(), source, kMaxTemplateFile))
        throw EngineError("The report's template cannot be read");
    QJsonParseError error{};
    const QJsonDocument templ = QJsonDocument::fromJson(QByteArray::fromStdString(source), &error);
    if (error.error != QJsonParseError::NoError || !templ.isObject())
        throw EngineError("The report's template cannot be read");

    View& view = report.MainView();
    // Formats anew even if the view already has pages, so the records taken next belong to this
    // run.
    view.FormatPages();
    const DetailRecords& records = view.Records();
    QJsonArray columns;
    for (const std::string& c : records.columns) columns.append(QString::fromStdString(c));
    // Each row is an array in the order of "columns", not an object keyed by name, so two columns
    // with the same name both keep their values. With columns ["a","b"] a row is [1,"x"].
    QJsonArray rows;
    for (const auto& row : records.values) {
        QJsonArray values;
        // The typed values are saved rather than the display texts, so numbers and booleans stay
        // JSON numbers and booleans.
        for (const Value& v : row) values.append(JsonValue(v));
        rows.append(values);
    }
    QJsonObject saved{{"columns", columns}, {"rows", rows}};
    QJsonObject file{{"reportFile", 1}, {"template", templ.object()}, {"savedRecords", saved}};
    // Written only after the whole document has been built, so an exception during formatting
    // leaves the target untouched.
    WriteFileAtomically(path, QJsonDocument(file).toJson(QJsonDocument::Indented));
    FinishExport(options, path);
}

// Walks the areas, sections and objects of the loaded report and never formats it, so no records
// are needed. Nesting shows as indentation: none for areas, two spaces for sections, four for
// objects.
void ExportReportDefinition(Report& report, const ExportOptions& options) {
    const std::string path = ExportTargetPath(options);
    std::string out = "Report " + ReportTitle(report) + kLineEnd;
    // Areas, sections and objects are counted from 1 in these accessors, hence the loops up to and
    // including the count.
    for (int a = 1; a <= report.AreaCount(); ++a) {
        Area& area = report.GetArea(a);
        out += "Area " + area.Name() + " (" + AreaKindName(area.Kind()) + ")" + kLineEnd;
        for (int s = 1; s <= area.SectionCount(); ++s) {
            Section& section = area.GetSection(s);
            // A suppressed section is still listed, with its objects, and only marked as such.
            out += "  Section " + section.Name() + (section.IsSuppressed() ? " (suppressed)" : "") + kLineEnd;
            for (int o = 1; o <= section.ObjectCount(); ++o) {
                ReportObject& object = section.Object(o);
                out += "    " + std::string(ObjectKindName(object.Kind())) + " " + object.Name();
                // At most one of these three tests holds, so a line gets one detail after the
                // name. Lines, boxes and charts get none.
                if (object.Kind() == ObjectKind::Text) out += ": " + object.GetText();
                if (object.Kind() == ObjectKind::Field) out += ": " + object.FieldReference();
                if (object.Kind() == ObjectKind::Subreport) out += ": " + object.SubreportName();
                out += kLineEnd;
            }
        }
    }
    WriteFileAtomically(path, QByteArray::fromStdString(out));
    FinishExport(options, path);
}

}  // namespace reng::exporting

namespace reng {

// Concurrent first calls wait until the registration has finished. If it throws, the flag stays
// unset and the next call tries again.
void RegisterBuiltInExporters() {
    static std::once_flag once;
    std::call_once(once, [] {
        using namespace exporting;
        for (int f : {export_format::kCommaSeparated, export_format::kTabSeparated, export_format::kTabSeparatedText,
                      export_format::kCharSeparated, export_format::kRecordStyle, export_format::kDif})
            RegisterExporter(f, ExportRecords);
        // The word-processor format is written as rich text, which word
        // processors open under the document's extension.
        for (int f : {export_format::kText, export_format::kPaginatedText, export_format::kRichText,
                      export_format::kRichText2, export_format::kWordDocument})
            RegisterExporter(f, ExportPages);
        RegisterExporter(export_format::kSpreadsheet8, exporting::ExportSpreadsheet);
        RegisterExporter(export_format::kSpreadsheet8Extended, exporting::ExportSpreadsheet);
        // Versions 5.0 and 7.0 share one file format.
        for (int f : {export_format::kSpreadsheet5, export_format::kSpreadsheet5Extended, export_format::kSpreadsheet7,
                      export_format::kSpreadsheet7Extended})
            RegisterExporter(f, exporting::ExportSpreadsheet5);
        RegisterExporter(export_format::kPdf, exporting::ExportPdf);
        RegisterExporter(export_format::kHtml32, exporting::ExportHtml);
        RegisterExporter(export_format::kHtml40, exporting::ExportHtml);
        RegisterExporter(export_format::kXml, exporting::ExportXml);
        RegisterExporter(export_format::kReportFile, exporting::ExportReportFile);
        RegisterExporter(export_format::kReportFile7, exporting::ExportReportFile);
        RegisterExporter(export_format::kReportDefinition, exporting::ExportReportDefinition);
        RegisterExporter(export_format::kOdbc, exporting::ExportOdbc);
    });
}

}  // namespace reng
