// The public template objects: thin wrappers over the loaded definitions.
#include "outside/reportengine/engine_model.h"

#include <algorithm>
#include <cmath>

namespace reng {

namespace {

using detail::SameName;

// Turns the 1-based index of the public interface into a vector position. With three items, 1 to 3
// are accepted and 3 yields items[2], while 0 and 4 throw an EngineError built from the noun in
// what. The reference points at the object the unique_ptr owns, so it survives a reallocation of
// the vector but not the removal of the item.
template <typename T>
T& ByIndex(std::vector<std::unique_ptr<T>>& items, int index, const char* what) {
    // This has to run before the subtraction below: an index of 0 would become -1 and wrap to a
    // huge size_t.
    if (index < 1 || index > static_cast<int>(items.size()))
        throw EngineError(std::string("No ") + what + " with index " + std::to_string(index));
    return *items[static_cast<size_t>(index - 1)];
}

}  // namespace

// ---- ReportObject

ReportObject::ReportObject(std::unique_ptr<detail::ObjectDef> def) : m_def(std::move(def)) {}
// Defaulted here, where ObjectDef is a complete type, because destroying the unique_ptr needs its
// full definition. The other wrappers' destructors follow the same pattern.
ReportObject::~ReportObject() = default;
ObjectKind ReportObject::Kind() const {
    return m_def->kind;
}
const std::string& ReportObject::Name() const {
    return m_def->name;
}
QRectF ReportObject::Rect() const {
    return m_def->rect;
}

// Asking a non-text object for its text is an error, not an empty string, so callers check Kind()
// first.
std::string ReportObject::GetText() const {
    if (m_def->kind != ObjectKind::Text) throw EngineError("Object '" + m_def->name + "' is not a text object");
    return m_def->text;
}

void ReportObject::SetText(const std::string& text) {
    if (m_def->kind != ObjectKind::Text) throw EngineError("Object '" + m_def->name + "' is not a text object");
    m_def->text = text;
}

double ReportObject::GetSizeFactor() const {
    if (m_def->kind != ObjectKind::Text && m_def->kind != ObjectKind::Field)
        throw EngineError("Object '" + m_def->name + "' has no size factor");
    return m_def->sizeFactor;
}

// Takes effect on the definition only after both checks pass, so a rejected factor leaves the old
// one in place.
void ReportObject::SetSizeFactor(double factor) {
    if (m_def->kind != ObjectKind::Text && m_def->kind != ObjectKind::Field)
        throw EngineError("Object '" + m_def->name + "' has no size factor");
    // The finite test is needed because NaN compares false with everything and would slip past the
    // two range checks. 0.5 and 100 are accepted; 0, -1 and 100.5 are not.
    if (!std::isfinite(factor) || factor <= 0 || factor > 100)
        throw EngineError("Size factor out of range for object '" + m_def->name + "'");
    m_def->sizeFactor = factor;
}

// Unlike GetText, this does not throw for the wrong kind: an object that is not a field gives an
// empty string. SubreportName does likewise.
std::string ReportObject::FieldReference() const {
    return m_def->kind == ObjectKind::Field ? m_def->ref.source : std::string();
}
std::string ReportObject::SubreportName() const {
    return m_def->kind == ObjectKind::Subreport ? m_def->subreport : std::string();
}
bool ReportObject::IsSuppressed() const {
    return m_def->suppressed;
}
void ReportObject::SetSuppressed(bool suppressed) {
    m_def->suppressed = suppressed;
}

// ---- Section

Section::Section(std::unique_ptr<detail::SectionDef> def) : m_def(std::move(def)) {}
Section::~Section() = default;
const std::string& Section::Name() const {
    return m_def->name;
}
double Section::Height() const {
    return m_def->height;
}
bool Section::IsSuppressed() const {
    return m_def->suppressed;
}
// Changes the section's own flag only; the objects inside keep theirs.
void Section::SetSuppressed(bool suppressed) {
    m_def->suppressed = suppressed;
}
int Section::ObjectCount() const {
    return static_cast<int>(m_objects.size());
}
ReportObject& Section::Object(int index) {
    return ByIndex(m_objects, index, "report object");
}

// Returns the first object whose name matches under SameName, or null. The section keeps ownership
// of the result.
ReportObject* Section::FindObject(const std::string& name) {
    for (auto& o : m_objects)
        if (SameName(o->Name(), name)) return o.get();
    return nullptr;
}

// The throwing counterpart of FindObject, for callers that treat a missing name as an error.
ReportObject& Section::Object(const std::string& name) {
    if (ReportObject* o = FindObject(name)) return *o;
    throw EngineError("No report object named '" + name + "' in section '" + m_def->name + "'");
}

// ---- Area

Area::Area(std::unique_ptr<detail::AreaDef> def) : m_def(std::move(def)) {}
Area::~Area() = default;
const std::string& Area::Name() const {
    return m_def->name;
}
AreaKind Area::Kind() const {
    return m_def->kind;
}
int Area::GroupLevel() const {
    return m_def->groupLevel;
}
int Area::SectionCount() const {
    return static_cast<int>(m_sections.size());
}
Section& Area::GetSection(int index) {
    return ByIndex(m_sections, index, "section");
}

Section& Area::GetSection(const std::string& name) {
    for (auto& s : m_sections)
        if (SameName(s->Name(), name)) return *s;
    throw EngineError("No section named '" + name + "' in area '" + m_def->name + "'");
}

// ---- Table, Database

Table::Table(std::unique_ptr<detail::TableDef> def) : m_def(std::move(def)) {}
Table::~Table() = default;
const std::string& Table::Name() const {
    return m_def->name;
}
// Either kind of binding counts: a data source object or a non-empty SQLite table name.
bool Table::IsBound() const {
    return m_def->source != nullptr || !m_def->sqliteTable.empty();
}
int Table::FieldCount() const {
    return static_cast<int>(m_fields.size());
}
DatabaseField& Table::Field(int index) {
    return ByIndex(m_fields, index, "field");
}

DatabaseField* Table::FindField(const std::string& name) {
    for (auto& f : m_fields)
        if (SameName(f->Name(), name)) return f.get();
    return nullptr;
}

DatabaseField& Table::Field(const std::string& name) {
    if (DatabaseField* f = FindField(name)) return *f;
    throw EngineError("No field named '" + name + "' in table '" + m_def->name + "'");
}

Table& Database::GetTable(int index) {
    return ByIndex(m_tables, index, "table");
}

Table& Database::GetTable(const std::string& name) {
    for (auto& t : m_tables)
        if (SameName(t->Name(), name)) return *t;
    throw EngineError("No table named '" + name + "'");
}

// tableNumber is 1-based like the other indexes, and GetTable throws when it is out of range.
void Database::SetDataSource(std::shared_ptr<IDataSource> source, int tableNumber) {
    GetTable(tableNumber).SetDataSource(std::move(source));
}

// Binds the first table only; a report without tables throws from GetTable.
void Database::BindSqliteTable(const std::string& databasePath, const std::string& tableName) {
    GetTable(1).BindSqliteTable(databasePath, tableName);
}

// ---- Parameters

ParameterField::ParameterField(std::unique_ptr<detail::ParameterDef> def) : m_def(std::move(def)) {}
ParameterField::~ParameterField() = default;
const std::string& ParameterField::Name() const {
    return m_def->name;
}
FieldType ParameterField::Type() const {
    return m_def->type;
}
bool ParameterField::HasCurrentValue() const {
    return m_def->hasValue;
}
// Falls back to the default until a value has been set; HasCurrentValue tells the two cases apart.
Value ParameterField::CurrentValue() const {
    return m_def->hasValue ? m_def->value : m_def->defaultValue;
}

// Converts the value to the parameter's declared type before storing it. A conversion that fails
// leaves converted empty, which the check after the switch detects.
void ParameterField::SetCurrentValue(const Value& value) {
    Value converted;
    switch (m_def->type) {
        case FieldType::Text:
            converted = value.ToText();
            break;
        case FieldType::Integer:
            if (auto n = value.ToInteger()) converted = *n;
            break;
        case FieldType::Double:
            if (auto n = value.ToNumber()) converted = *n;
            break;
        case FieldType::Boolean:
            if (auto b = value.ToBool()) converted = *b;
            break;
        case FieldType::Date:
            if (auto d = value.ToDate()) converted = *d;
            break;
    }
    // An empty result is an error only if the input held something, so an empty value can be set
    // on purpose. Throwing before the assignments keeps the previous value.
    if (converted.IsEmpty() && !value.IsEmpty())
        throw EngineError("The value '" + value.ToText() + "' does not suit parameter '" + m_def->name + "'");
    m_def->value = converted;
    // Set even for an empty value, so CurrentValue then returns that and no longer the default.
    m_def->hasValue = true;
}

ParameterField& ParameterFields::Item(int index) {
    return ByIndex(m_fields, index, "parameter field");
}

// With a subreport name, the search moves to that subreport's own parameters and never falls back
// to this collection. Null means no owner, no such subreport or no such parameter.
ParameterField* ParameterFields::Find(const std::string& name, const std::string& subreportName) {
    if (!subreportName.empty()) {
        if (!m_owner) return nullptr;
        // The first matching subreport is opened and decides the result, even if it lacks the
        // parameter.
        for (const std::string& sub : m_owner->SubreportNames())
            if (SameName(sub, subreportName)) return m_owner->OpenSubreport(sub).GetParameterFields().Find(name);
        return nullptr;
    }
    for (auto& f : m_fields)
        if (SameName(f->Name(), name)) return f.get();
    return nullptr;
}

// ---- Ordering

std::string OrderingField::FieldName() const {
    return m_def->table + "." + m_def->field;
}
bool OrderingField::Descending() const {
    return m_def->descending;
}
// Records the table and field names, not the field object, and leaves the sort direction as it
// was.
void OrderingField::SetField(const DatabaseField& field) {
    m_def->table = field.TableName();
    m_def->field = field.Name();
}
void OrderingField::SetDescending(bool descending) {
    m_def->descending = descending;
}
OrderingField& OrderingFields::Item(int index) {
    return ByIndex(m_items, index, "ordering field");
}

const char* AreaKindName(AreaKind kind) {
    switch (kind) {
        case AreaKind::ReportHeader:
            return "reportHeader";
        case AreaKind::PageHeader:
            return "pageHeader";
        case AreaKind::GroupHeader:
            return "groupHeader";
        case AreaKind::Details:
            return "details";
        case AreaKind::GroupFooter:
            return "groupFooter";
        case AreaKind::ReportFooter:
            return "reportFooter";
        case AreaKind::PageFooter:
            return "pageFooter";
    }
    // Reached only by a value outside the enumerators. With no default label in the switch,
    // compilers can warn when a new kind is not handled.
    return "?";
}

}  // namespace reng
