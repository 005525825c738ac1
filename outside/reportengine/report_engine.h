// The report engine: opens report templates (JSON files of our own format,
// see FORMAT.md), binds their tables to in-memory data sources or to tables
// of an SQLite database, takes parameter values, and formats the report into
// pages that it paints with QPainter, prints through QtPrintSupport, searches
// and drills into. Exporters read the rendered model (pages of positioned
// items and the records of the detail section).
//
// Object model: Application -> Report (also for subreports) -> Areas ->
// Sections -> ReportObjects; Report -> Database -> Tables -> DatabaseFields;
// Report -> ParameterFields, OrderingFields. Collections are 1-based. The
// report owns every object reached from it; references stay valid while the
// report lives. Every refused operation throws EngineError with a description.
//
// Threads: a report and everything reached from it is used by one thread at a
// time. FormatPages may run on a worker thread while no other call on the same
// report runs; the progress callback and the data sources are called on the
// formatting thread.
#pragma once

#include <QDateTime>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

class QPainter;
class QPrinter;

namespace reng {

// ---------------------------------------------------------------------------
// Errors and values

// Every failure of the engine: a damaged template, an unknown name, a refused
// value, a data source or database that fails. what() is the description.
class EngineError : public std::runtime_error {
public:
    explicit EngineError(const std::string& description) : std::runtime_error(description) {}
};

// Declared type of a column or a parameter.
enum class FieldType { Integer, Double, Text, Date, Boolean };

// One value: empty, boolean, integer, floating point, text (UTF-8) or a date
// and time (a date-only value has time 00:00; a time-only value has the date
// 1899-12-30, as the unit's time-of-day fields are delivered).
class Value {
public:
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, QDateTime>;

    Value() = default;
    Value(bool v) : m_v(v) {}
    Value(int v) : m_v(std::int64_t{v}) {}
    Value(unsigned v) : m_v(std::int64_t{v}) {}
    Value(long v) : m_v(std::int64_t{v}) {}
    Value(long long v) : m_v(std::int64_t{v}) {}
    Value(unsigned long v) : m_v(static_cast<std::int64_t>(v)) {}
    Value(double v) : m_v(v) {}
    Value(const char* v) : m_v(std::string(v ? v : "")) {}
    Value(std::string v) : m_v(std::move(v)) {}
    Value(const QDateTime& v) : m_v(v) {}

    bool IsEmpty() const { return std::holds_alternative<std::monostate>(m_v); }
    bool IsBool() const { return std::holds_alternative<bool>(m_v); }
    bool IsInteger() const { return std::holds_alternative<std::int64_t>(m_v); }
    bool IsDouble() const { return std::holds_alternative<double>(m_v); }
    bool IsNumber() const { return IsInteger() || IsDouble(); }
    bool IsText() const { return std::holds_alternative<std::string>(m_v); }
    bool IsDate() const { return std::holds_alternative<QDateTime>(m_v); }

    // Conversions: a number from a boolean (0/1), an integer, a double or a
    // text that reads as a number entirely; a boolean from a boolean, a
    // number (not 0) or the texts "true"/"false"/"1"/"0" (any case); a date
    // from a date or an ISO 8601 text. nullopt when there is no such value.
    std::optional<double> ToNumber() const;
    std::optional<std::int64_t> ToInteger() const;  // rounds a double to nearest
    std::optional<bool> ToBool() const;
    std::optional<QDateTime> ToDate() const;
    // Plain text of the value (numbers without grouping, dates in ISO 8601,
    // booleans "True"/"False", empty for an empty value); display formats are
    // the template's business.
    std::string ToText() const;

    const Storage& Raw() const { return m_v; }
    bool operator==(const Value& other) const { return m_v == other.m_v; }

private:
    Storage m_v;
};

// Dates as days since 30 December 1899 with the time of day as the fraction
// (the form the report database stores). A value outside years 100-9999
// gives an invalid QDateTime.
QDateTime FromOleDate(double days);
double ToOleDate(const QDateTime& value);

// ---------------------------------------------------------------------------
// Data sources

// The in-memory data-source interface: the engine asks for the field names
// and types, walks the rows with the cursor and reads the value of each field
// of the current row. The row count is the past-the-last-row position:
// MoveToNextRow from the last row moves there and succeeds, and from there it
// refuses. A false result is a refusal (nothing changes).
// The engine asks for the field names when the source is bound and walks the
// rows (at most GetRowCount of them) each time the report is formatted, on
// the formatting thread; it keeps the source until the report ends or the
// table is bound anew. An exception thrown by the source leaves the engine
// as an EngineError carrying its text.
class IDataSource {
public:
    virtual ~IDataSource() = default;

    virtual int GetFieldCount() = 0;
    virtual std::int64_t GetRowCount() = 0;
    // Index outside 0 .. count - 1: false.
    virtual bool GetFieldName(int index, std::string& name) = 0;
    virtual bool GetFieldType(int index, FieldType& type) = 0;
    // The value of the field in the current row; the value's type need not
    // equal the declared type (the engine converts). Empty when the row is
    // past the last one. Index outside the range, or a value that could not
    // be made: false (the engine then shows that field of the row empty).
    virtual bool GetFieldValue(int index, Value& value) = 0;
    virtual bool MoveToFirstRow() = 0;
    virtual bool MoveToNextRow() = 0;
    // The mark of the current row (an integer value); SetRowMark returns to a
    // mark got from GetRowMark and refuses any other kind of value.
    virtual bool GetRowMark(Value& mark) = 0;
    virtual bool SetRowMark(const Value& mark) = 0;
    virtual bool IsPastLastRow() = 0;
};

// A plain data source over a column list and rows kept in memory (tests, and
// kinds that build their rows beforehand).
class TableDataSource : public IDataSource {
public:
    struct Column {
        std::string name;
        FieldType type = FieldType::Text;
    };
    TableDataSource(std::vector<Column> columns, std::vector<std::vector<Value>> rows);

    int GetFieldCount() override;
    std::int64_t GetRowCount() override;
    bool GetFieldName(int index, std::string& name) override;
    bool GetFieldType(int index, FieldType& type) override;
    bool GetFieldValue(int index, Value& value) override;
    bool MoveToFirstRow() override;
    bool MoveToNextRow() override;
    bool GetRowMark(Value& mark) override;
    bool SetRowMark(const Value& mark) override;
    bool IsPastLastRow() override;

private:
    std::vector<Column> m_columns;
    std::vector<std::vector<Value>> m_rows;
    std::int64_t m_row = 0;
};

// ---------------------------------------------------------------------------
// Template objects

namespace detail {
struct ReportDef;
struct AreaDef;
struct SectionDef;
struct ObjectDef;
struct TableDef;
struct FieldDef;
struct ParameterDef;
struct SortDef;
class ReportState;
class Loader;
}  // namespace detail

class Report;

enum class AreaKind { ReportHeader, PageHeader, GroupHeader, Details, GroupFooter, ReportFooter, PageFooter };
enum class ObjectKind { Text, Field, Line, Box, Chart, Subreport };
enum class Alignment { Left, Center, Right };

struct Font {
    std::string family = "Sans Serif";
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const Font&) const = default;
};

// One object of a section. Positions are in points (1/72 inch) from the
// section's top-left corner.
class ReportObject {
public:
    ~ReportObject();
    ReportObject(const ReportObject&) = delete;
    ReportObject& operator=(const ReportObject&) = delete;

    ObjectKind Kind() const;
    const std::string& Name() const;
    bool IsTextObject() const { return Kind() == ObjectKind::Text; }
    QRectF Rect() const;

    // The text of a text object; EngineError for any other kind.
    std::string GetText() const;
    void SetText(const std::string& text);

    // The size factor of a text or field object: its font is drawn at the
    // template's point size times this factor (1 by default). Must lie in
    // (0, 100]; EngineError otherwise and for other kinds.
    double GetSizeFactor() const;
    void SetSizeFactor(double factor);

    // What a field object shows, as written in the template ("{Table.Field}",
    // "{?Parameter}", "Sum({Table.Field})", "PageNofM", ...); empty for other
    // kinds.
    std::string FieldReference() const;
    // The subreport a subreport object shows; empty for other kinds.
    std::string SubreportName() const;

    bool IsSuppressed() const;
    void SetSuppressed(bool suppressed);

private:
    friend class detail::Loader;
    friend class detail::ReportState;
    explicit ReportObject(std::unique_ptr<detail::ObjectDef> def);
    std::unique_ptr<detail::ObjectDef> m_def;
};

class Section {
public:
    ~Section();
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    const std::string& Name() const;
    double Height() const;  // points
    bool IsSuppressed() const;
    void SetSuppressed(bool suppressed);

    int ObjectCount() const;
    ReportObject& Object(int index);  // 1-based; EngineError when outside
    ReportObject& Object(const std::string& name);
    ReportObject* FindObject(const std::string& name);

private:
    friend class detail::Loader;
    friend class detail::ReportState;
    explicit Section(std::unique_ptr<detail::SectionDef> def);
    std::unique_ptr<detail::SectionDef> m_def;
    std::vector<std::unique_ptr<ReportObject>> m_objects;
};

class Area {
public:
    ~Area();
    Area(const Area&) = delete;
    Area& operator=(const Area&) = delete;

    const std::string& Name() const;
    AreaKind Kind() const;
    int GroupLevel() const;  // 1-based for group header/footer areas, 0 otherwise

    int SectionCount() const;
    Section& GetSection(int index);  // 1-based
    Section& GetSection(const std::string& name);

private:
    friend class detail::Loader;
    friend class detail::ReportState;
    explicit Area(std::unique_ptr<detail::AreaDef> def);
    std::unique_ptr<detail::AreaDef> m_def;
    std::vector<std::unique_ptr<Section>> m_sections;
};

// ---------------------------------------------------------------------------
// Database, tables, fields

class DatabaseField {
public:
    const std::string& Name() const { return m_name; }
    FieldType Type() const { return m_type; }
    const std::string& TableName() const { return m_table; }

private:
    friend class detail::Loader;
    friend class detail::ReportState;
    DatabaseField(std::string table, std::string name, FieldType type)
        : m_table(std::move(table)), m_name(std::move(name)), m_type(type) {}
    std::string m_table;
    std::string m_name;
    FieldType m_type;
};

class Table {
public:
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const std::string& Name() const;

    // Rows come from the data source from now on (the report keeps a
    // reference for as long as it lives or until another binding). Throws
    // EngineError when the source lacks a field the template uses.
    void SetDataSource(std::shared_ptr<IDataSource> source);
    // Rows come from the table of that name in the SQLite database file. The
    // name must be a plain identifier (letters, digits, '_', not starting
    // with a digit); the file must exist and hold the table. EngineError
    // otherwise. The rows are read when the report is formatted.
    void BindSqliteTable(const std::string& databasePath, const std::string& tableName);
    bool IsBound() const;

    int FieldCount() const;
    DatabaseField& Field(int index);  // 1-based
    DatabaseField& Field(const std::string& name);
    DatabaseField* FindField(const std::string& name);

private:
    friend class detail::Loader;
    friend class detail::ReportState;
    explicit Table(std::unique_ptr<detail::TableDef> def);
    std::unique_ptr<detail::TableDef> m_def;
    std::vector<std::unique_ptr<DatabaseField>> m_fields;
};

class Database {
public:
    int TableCount() const { return static_cast<int>(m_tables.size()); }
    Table& GetTable(int index);  // 1-based
    Table& GetTable(const std::string& name);
    // The database binding: the table of that number takes the source.
    void SetDataSource(std::shared_ptr<IDataSource> source, int tableNumber = 1);
    // The first table reads the SQLite table (see Table::BindSqliteTable).
    void BindSqliteTable(const std::string& databasePath, const std::string& tableName);

private:
    friend class detail::Loader;
    friend class detail::ReportState;
    std::vector<std::unique_ptr<Table>> m_tables;
};

// ---------------------------------------------------------------------------
// Parameters and ordering

class ParameterField {
public:
    ~ParameterField();
    const std::string& Name() const;
    FieldType Type() const;
    // The value set last, or the template's default value, or empty.
    Value CurrentValue() const;
    bool HasCurrentValue() const;
    // Converted to the parameter's type; EngineError when it cannot be.
    void SetCurrentValue(const Value& value);

private:
    friend class detail::Loader;
    friend class detail::ReportState;
    explicit ParameterField(std::unique_ptr<detail::ParameterDef> def);
    std::unique_ptr<detail::ParameterDef> m_def;
};

class ParameterFields {
public:
    int Count() const { return static_cast<int>(m_fields.size()); }
    ParameterField& Item(int index);  // 1-based
    // By name (any case); with a subreport name, that subreport's field.
    // nullptr when there is none.
    ParameterField* Find(const std::string& name, const std::string& subreportName = {});

private:
    friend class Report;
    friend class detail::Loader;
    friend class detail::ReportState;
    Report* m_owner = nullptr;
    std::vector<std::unique_ptr<ParameterField>> m_fields;
};

// One sort field of the report (record sort); the groups' own order comes
// first.
class OrderingField {
public:
    std::string FieldName() const;  // "Table.Field"
    bool Descending() const;
    void SetField(const DatabaseField& field);
    void SetDescending(bool descending);

private:
    friend class detail::Loader;
    friend class detail::ReportState;
    explicit OrderingField(detail::SortDef* def) : m_def(def) {}
    detail::SortDef* m_def;
};

class OrderingFields {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    OrderingField& Item(int index);  // 1-based

private:
    friend class detail::Loader;
    friend class detail::ReportState;
    std::vector<std::unique_ptr<OrderingField>> m_items;
};

// ---------------------------------------------------------------------------
// Events

// The report's event sink. The engine calls OnBeforeFormatting once, before
// the first page of the report is formatted (parameters set there take
// effect for that formatting). An exception thrown there is passed on as an
// EngineError by FormatPages.
class IReportEvents {
public:
    virtual ~IReportEvents() = default;
    virtual void OnBeforeFormatting(Report& report) = 0;
};

// ---------------------------------------------------------------------------
// The rendered model

enum class ItemKind { Text, Line, Box, Bar };

// A group, a detail record, a chart or a subreport the user can drill into.
enum class DrillKind { Group, Detail, Chart, Subreport };
struct DrillTarget {
    DrillKind kind = DrillKind::Group;
    int groupId = 0;            // Group, Chart: the node in the view's group tree
    int recordIndex = -1;       // Detail, Subreport: the record (its values feed the subreport's links)
    std::string subreportName;  // Subreport
    std::string title;          // the group's value text, the subreport name, ...
};

// One positioned item of a page; geometry in points from the page's
// top-left corner.
struct RenderedItem {
    ItemKind kind = ItemKind::Text;
    QRectF rect;
    std::string text;  // Text; Bar: the bar's label
    Font font;         // Text (the size factor applied)
    Alignment alignment = Alignment::Left;
    std::uint32_t color = 0xFF000000;   // ARGB: text, line or frame colour
    std::uint32_t fill = 0;             // ARGB: box or bar fill, 0 = none
    double lineWidth = 1;               // Line, Box
    AreaKind area = AreaKind::Details;  // where the item came from
    int groupLevel = 0;                 // of a group area
    std::string objectName;             // the template object
    std::optional<DrillTarget> drill;   // what a click on it drills into
};

struct RenderedPage {
    int number = 1;  // 1-based
    QSizeF size;     // points
    std::vector<RenderedItem> items;
};

// The records of the detail section as the report shows them (after
// selection and sort, without the records whose details the report leaves
// out): one column per field of the group headers that shows a table's
// value, then one per field object of the details area, in the order of
// their positions (left to right); values raw and as displayed.
struct DetailRecords {
    std::vector<std::string> columns;   // object names
    std::vector<std::string> headings;  // the labels the report shows over or beside them
    std::vector<std::vector<Value>> values;
    std::vector<std::vector<std::string>> texts;
};

// A node of the group tree: a group's value text, its level (1-based), the
// page where its header is, and its inner groups.
struct GroupNode {
    int id = 0;
    int level = 0;
    std::string title;
    int page = 1;
    std::vector<GroupNode> children;
};

struct SearchOptions {
    bool matchCase = false;
    bool wholeWord = false;
};
// A position in a view: searching starts after it. page 0 = the beginning.
struct SearchPosition {
    int page = 0;
    int item = -1;  // index in the page's items
};
struct SearchHit {
    int page = 1;
    int item = 0;
    QRectF rect;  // points
};

// Progress of formatting: (pages done, records read, records in all);
// return false to cancel.
using ProgressFn = std::function<bool(int pages, std::int64_t records, std::int64_t totalRecords)>;

// One view of a formatted report: the whole report, one group, or one
// subreport alone (drill-down).
class View {
public:
    virtual ~View() = default;
    // "Preview" for the whole report, the subreport name for a subreport
    // view, the group's title for a group view.
    virtual std::string Name() const = 0;
    // Formats every page (the first call also calls the report's event
    // sinks and reads the data). Returns the page count. A cancel from the
    // progress callback stops it: the pages formatted so far stay, and
    // LastPageKnown is false until a later call completes. EngineError when
    // the data cannot be read.
    virtual int FormatPages(const ProgressFn& progress = {}) = 0;
    virtual bool LastPageKnown() const = 0;
    // Pages formatted so far (formats all when nothing is formatted yet).
    virtual int PageCount() = 0;
    virtual QSizeF PageSize() const = 0;
    virtual const RenderedPage& Page(int number) = 0;  // 1-based; EngineError outside
    // Paints the page with its top-left corner at the painter's origin; one
    // point is `zoom` device units of the painter.
    virtual void PaintPage(int number, QPainter& painter, double zoom = 1.0) = 0;
    // The next text item after `from` that holds the text.
    virtual std::optional<SearchHit> FindText(const std::string& text, const SearchPosition& from = {},
                                              const SearchOptions& options = {}) = 0;
    virtual const std::vector<GroupNode>& GroupTree() = 0;
    // What the item at the point (in points) of the page drills into.
    virtual std::optional<DrillTarget> HitTest(int page, QPointF point) = 0;
    // A new view of the target: a group's records, a subreport alone, a
    // chart's group, a detail record's group. EngineError for an unknown
    // target.
    virtual std::shared_ptr<View> DrillDown(const DrillTarget& target) = 0;
    virtual const DetailRecords& Records() = 0;
};

// ---------------------------------------------------------------------------
// Export

// The export options that the viewer's export routine sets; the exporter
// registered for the format reads them together with the rendered model.
struct ExportOptions {
    int formatType = 0;
    int destinationType = 1;  // 1 disk file, 5 application
    std::string diskFileName;
    std::string applicationFileName;
    bool useReportDateFormat = false;
    bool useReportNumberFormat = false;
    std::string fieldSeparator = ",";
    std::string stringDelimiter = "\"";
    int linesPerPage = 60;
    std::string odbcDataSourceName;
    std::string htmlFileName;
    int separateHtmlPages = 0;
    int htmlPageNavigator = 0;
    bool excelColumnHeadings = true;
    bool excelWorksheetFunctions = false;
    bool excelConstantColumnWidth = true;
    double excelColumnWidth = 9;
    int excelAreaType = 0;
    int excelAreaGroupNumber = 0;
    bool excelTabularFormat = false;
    bool pdfAllPages = true;
    int pdfFirstPage = 1;
    int pdfLastPage = 1;
    bool rtfAllPages = true;
    int rtfFirstPage = 1;
    int rtfLastPage = 1;
    std::string xmlFileName;
    bool xmlFlag = false;
};

// An exporter writes the report in one format; it throws EngineError when it
// fails. Registered process-wide by format type (a later registration of the
// same type replaces the earlier one).
using Exporter = std::function<void(Report& report, const ExportOptions& options)>;
void RegisterExporter(int formatType, Exporter exporter);
void UnregisterExporter(int formatType);
bool HasExporter(int formatType);

// ---------------------------------------------------------------------------
// Report and application

class Report {
public:
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // The template's file path; a subreport's name for a subreport.
    const std::string& FilePath() const;
    const std::string& Name() const;
    bool IsSubreport() const;

    int AreaCount() const;
    Area& GetArea(int index);  // 1-based
    Area& GetArea(const std::string& name);

    int SubreportCount() const;
    std::vector<std::string> SubreportNames() const;
    // A subreport of this report (same interface); EngineError when none.
    Report& OpenSubreport(const std::string& name);

    Database& GetDatabase();
    ParameterFields& GetParameterFields();
    OrderingFields& GetOrderingFields();

    // Event sinks: the cookie undoes the connection.
    int Advise(std::shared_ptr<IReportEvents> sink);
    void Unadvise(int cookie);

    // Forgets formatted pages and read data, so that the next formatting
    // reads the data again (MainView stays the same object; drill-down views
    // made before keep what they show).
    void DiscardSavedData();

    // Printing. The printer's driver and port names are what the engine
    // reports (the platform's printer system has neither: "winspool" and
    // an empty port). SelectPrinter keeps driver and port as given; an
    // empty printer name means the default printer.
    std::string PrinterDriverName() const;
    std::string PrinterPortName() const;
    std::string PrinterName() const;
    void SelectPrinter(const std::string& driverName, const std::string& printerName, const std::string& portName);
    void SetShowPrintProgress(bool show);
    // Prints through the selected printer; firstPage/lastPage 0 = every
    // page. false when the printer is unknown or refuses, or the range is
    // empty.
    bool PrintOut(int copies = 1, bool collated = true, int firstPage = 0, int lastPage = 0);
    // The same onto a printer set up by the caller (tests use a PDF-format
    // QPrinter).
    bool PrintOut(QPrinter& printer, int copies = 1, bool collated = true, int firstPage = 0, int lastPage = 0);
    // The same into a PDF file, written under a temporary name and renamed
    // into place; false when it cannot be written.
    bool PrintToPdf(const std::string& path, int copies = 1, bool collated = true, int firstPage = 0,
                    int lastPage = 0);

    // The whole report's view (one object for the report's life); the
    // shortcuts below forward to it. Views, and the pages they hand out, live
    // no longer than the report; a page reference holds until the view is
    // formatted again.
    View& MainView();
    int FormatPages(const ProgressFn& progress = {}) { return MainView().FormatPages(progress); }
    int PageCount() { return MainView().PageCount(); }
    bool LastPageKnown() { return MainView().LastPageKnown(); }
    void PaintPage(int number, QPainter& painter, double zoom = 1.0) { MainView().PaintPage(number, painter, zoom); }
    std::optional<SearchHit> FindText(const std::string& text, const SearchPosition& from = {},
                                      const SearchOptions& options = {}) {
        return MainView().FindText(text, from, options);
    }

    // Export through the exporter registered for options().formatType;
    // EngineError when there is none or it fails.
    ExportOptions& GetExportOptions();
    void Export();

private:
    friend class Application;
    friend class detail::Loader;
    friend class detail::ReportState;
    Report();
    std::unique_ptr<detail::ReportState> m_state;
};

class Application {
public:
    Application();
    ~Application();
    // Opens the template file; EngineError when it is missing, unreadable
    // or not a valid template.
    std::shared_ptr<Report> OpenReport(const std::string& path);
    // The same from the text of a template (path names the source in
    // errors only).
    std::shared_ptr<Report> OpenReportFromText(const std::string& json, const std::string& path = "<text>");
};

// Display names used in errors and tests.
const char* AreaKindName(AreaKind kind);

}  // namespace reng
