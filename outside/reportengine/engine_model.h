// The engine's inner model of a loaded template: what the public objects
// wrap, and the report's state (bindings, parameters, sinks, formatted view).
#pragma once

#include "outside/reportengine/report_engine.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace reng::detail {

// The Creator of every PDF file the engine writes, exported or printed.
inline constexpr const char* kPdfCreator = "Report engine";

inline std::string LowerAscii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Names of areas, sections, objects, tables, fields and parameters compare
// without regard to ASCII case.
inline bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A reference to a value: a table field, a parameter, a summary or a
// special field.
enum class RefKind { None, Field, Parameter, Summary, Special };
enum class SummaryOp { Sum, Count, Min, Max, Average };
enum class SpecialField { PageNumber, PageNofM, TotalPages, PrintDate, PrintTime, RecordNumber, GroupName };

struct FieldRef {
    RefKind kind = RefKind::None;
    std::string table;  // Field, Summary
    std::string field;  // Field, Summary; parameter name for Parameter
    SummaryOp op = SummaryOp::Sum;
    int summaryLevel = 0;  // 0: the whole report, n: group level n
    SpecialField special = SpecialField::PageNumber;
    std::string source;  // as written in the template
    int column = -1;     // Field, Summary: the column in the report's records
    std::vector<int> addedColumns;  // Field: the record's further fields added to it ("{T.A} + {T.B}")
    std::vector<int> subtractedColumns;  // Field: the record's fields taken away from it ("{T.A} - {T.B}")
    int filterColumn = -1;       // Summary: only records whose field in this column ...
    long long filterValue = 0;   // ... equals this number take part
};

// How a field object shows its value.
struct DisplayFormat {
    int decimals = -1;              // numbers: -1 = as needed
    bool thousands = false;         // numbers: group thousands with ','
    std::string prefix;             // numbers: text before ("$")
    std::string suffix;             // numbers: text after ("%")
    std::string date = "short";     // dates: "short" (day-month order from dayMonthParameter), "long", "none"
    std::string time = "none";      // "none", "short" (h:mm), "long" (h:mm:ss)
    std::string dayMonthParameter;  // boolean parameter: true = day before month
    std::string fullTimeParameter;  // boolean parameter: true = 24-hour clock
    bool hideZero = false;          // numbers: 0 shows as empty
    // Whole numbers shown as the text of a parameter, by value ("0" ->
    // "StrLocal"); a value not listed shows empty, or as itself with
    // showUnlisted. Empty: no mapping.
    std::map<long long, std::string> valueTexts;
    bool showUnlisted = false;
};

struct ObjectDef;

// One bar of a chart of fixed bars: a value summed over the chart's records,
// named by a text object of the chart's section (so it is translated as the
// other labels are).
struct ChartBarDef {
    FieldRef value;
    std::string labelObject;
    const ObjectDef* label = nullptr;  // resolved when the section is read
};

struct ChartDef {
    FieldRef value;      // what the bars show (usually a summary)
    FieldRef label;      // text under each bar
    int groupLevel = 0;  // 0: one bar per detail record, n: per group of level n
    // One bar per value of this field (in its order), the value summed over
    // the records that hold it; the records keep their own order.
    FieldRef barsBy;
    std::uint32_t barColor = 0xFF4060A0;
    bool percent = false;  // each bar shows its share of all bars, in percent
    // Each bar shows its value's share of this one (summed over the bar's
    // records), in percent.
    FieldRef percentOf;
    // With percentOf: a bar whose whole is 0 (nothing to take a share of, as
    // an unlimited capacity) shows no figure instead of 0.0%.
    bool blankWithoutWhole = false;
    std::string labelPrefix;  // text parameter shown before each bar's label ("Drive" 1)
    std::vector<ChartBarDef> bars;  // fixed bars instead of a bar a record or group
    // Bars run from the left, each on the line of its label object, its
    // value after it.
    bool horizontal = false;
};

struct SubreportLink {
    std::string subreportField;  // "Table.Field" in the subreport
    std::string mainField;       // "Table.Field" in the main report
};

struct ObjectDef {
    ObjectKind kind = ObjectKind::Text;
    std::string name;
    QRectF rect;
    std::string text;
    Font font;
    Alignment alignment = Alignment::Left;
    double sizeFactor = 1;
    FieldRef ref;
    FieldRef percentOf;  // Field: shown as its share of this value, in percent
    DisplayFormat format;
    std::uint32_t color = 0xFF000000;
    std::uint32_t fill = 0;
    double lineWidth = 1;
    ChartDef chart;
    std::string subreport;
    std::vector<SubreportLink> links;
    bool suppressed = false;
    bool onlyWithoutRecords = false;  // shown only when its scope holds no record ("No Mailboxes")
    bool drill = false;  // a click drills into the group or subreport
};

struct SectionDef {
    std::string name;
    double height = 0;
    bool suppressed = false;
    std::string suppressIfParameter;  // boolean parameter: true suppresses
    bool suppressIfNot = false;       // suppress when that parameter is false instead
    // A field of the record: the section is left out for a record whose value
    // of it is empty (rows that only feed groups, summaries and charts).
    FieldRef suppressIfBlank;
    bool newPageAfter = false;
};

struct AreaDef {
    std::string name;
    AreaKind kind = AreaKind::Details;
    int groupLevel = 0;
};

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Text;
};

struct TableDef {
    std::string name;
    std::vector<FieldDef> fields;
    std::shared_ptr<IDataSource> source;
    std::string sqlitePath;
    std::string sqliteTable;
};

struct ParameterDef {
    std::string name;
    FieldType type = FieldType::Text;
    Value defaultValue;
    Value value;
    bool hasValue = false;
};

struct SortDef {
    std::string table;
    std::string field;
    bool descending = false;
};

struct GroupDef {
    FieldRef field;
    bool descending = false;
};

enum class SelectionOp { Between, Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };
// One condition of the record selection: field op parameter(s) or constant.
struct SelectionDef {
    FieldRef field;
    SelectionOp op = SelectionOp::Equal;
    FieldRef low;  // Parameter reference or constant (kind None with constant)
    Value lowConstant;
    FieldRef high;
    Value highConstant;
};

struct PageSetup {
    QSizeF size{595.3, 841.9};  // A4 portrait, points
    double marginLeft = 36, marginTop = 36, marginRight = 36, marginBottom = 36;
};

// A join of a further table onto the records: each record of the tables
// before it takes every row of this table whose field equals its field
// (none: the record stays, with empty values for this table).
struct TableLink {
    int fromColumn = -1;
    int toTable = 0;  // index into the database's tables
    int toField = 0;  // index into that table's fields
};

class ViewImpl;

class ReportState {
public:
    Report* self = nullptr;
    Report* parent = nullptr;
    std::string path;
    std::string name;
    PageSetup page;
    std::vector<std::unique_ptr<Area>> areas;
    Database database;
    ParameterFields parameters;
    OrderingFields ordering;
    std::vector<std::unique_ptr<SortDef>> sorts;
    std::vector<GroupDef> groups;
    std::vector<SelectionDef> selection;
    int detailTable = 0;                            // the table whose rows are the records
    std::vector<TableLink> links;                   // joins of further tables
    std::map<std::string, int> columns;             // "table.field" (lower case) -> record column
    std::vector<std::pair<int, int>> columnSource;  // record column -> (table, field)
    std::vector<std::unique_ptr<Report>> subreports;
    std::map<int, std::shared_ptr<IReportEvents>> sinks;
    int nextCookie = 1;
    bool eventsFired = false;
    std::string printerName;
    std::string driverName = "winspool";
    std::string portName;
    bool showPrintProgress = true;
    ExportOptions exportOptions;
    std::unique_ptr<ViewImpl> mainView;

    // Construction of the public objects (their constructors are private).
    template <typename T, typename... A>
    static std::unique_ptr<T> New(A&&... args) {
        return std::unique_ptr<T>(new T(std::forward<A>(args)...));
    }
    static std::vector<std::unique_ptr<DatabaseField>>& Fields(Table& t) { return t.m_fields; }
    static std::vector<std::unique_ptr<OrderingField>>& Items(OrderingFields& o) { return o.m_items; }

    // Access to the wrapped definitions for the formatter.
    static ObjectDef& Def(ReportObject& o) { return *o.m_def; }
    static SectionDef& Def(Section& s) { return *s.m_def; }
    static AreaDef& Def(Area& a) { return *a.m_def; }
    static TableDef& Def(Table& t) { return *t.m_def; }
    static ParameterDef& Def(ParameterField& p) { return *p.m_def; }
    static std::vector<std::unique_ptr<ReportObject>>& Objects(Section& s) { return s.m_objects; }
    static std::vector<std::unique_ptr<Section>>& Sections(Area& a) { return a.m_sections; }
    static std::vector<std::unique_ptr<Table>>& Tables(Database& d) { return d.m_tables; }
    static std::vector<std::unique_ptr<ParameterField>>& Params(ParameterFields& p) { return p.m_fields; }
    static ReportState& Of(Report& r) { return *r.m_state; }
};

}  // namespace reng::detail
