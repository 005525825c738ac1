// Reading a template: the JSON text is checked key by key; anything unknown,
// out of range or referring to something the template does not declare is an
// EngineError naming the file and the place.
#include "outside/reportengine/loader.h"

#include "platform/files.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cerrno>
#include <cmath>
#include <set>

namespace reng::detail {

namespace {

// The limit is 16 MiB, or 16,777,216 bytes. LoadFile hands it to the file reader, and LoadText
// checks it again for text that did not come from a file. A text of exactly this size still
// passes.
constexpr qint64 kMaxTemplateBytes = 16 * 1024 * 1024;
// Coordinates count 72 to the inch. The same bound holds for rectangles, page sizes, margins and
// section heights, so a template cannot push a value beyond it in one place and not in another.
constexpr double kMaxCoordinate = 14400;  // 200 inches

// Works byte by byte. The cast to unsigned char is needed because std::tolower has undefined
// behaviour for negative values, which bytes above 127 would be where char is signed. Column keys
// are stored and looked up through this function, so both sides have to keep using it.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Str(const QString& s) {
    return s.toStdString();
}

// Typed access to JSON values. Each getter either returns a checked value or throws through Fail,
// so callers need no error paths of their own. The class holds nothing but the file name for the
// messages; the place inside the template travels along as the 'where' argument.
class Reader {
public:
    explicit Reader(std::string file) : m_file(std::move(file)) {}

    // Being [[noreturn]], it lets functions such as ParseType end on a call to it without a return
    // value. An empty place is left out together with its colon: with the place "page" the message
    // reads "Report template 'x.json': page: ...", without one the text follows the file name
    // directly.
    [[noreturn]] void Fail(const std::string& where, const std::string& message) const {
        throw EngineError("Report template '" + m_file + "': " + (where.empty() ? "" : where + ": ") + message);
    }

    // Since the getters quietly fall back when an optional key is absent, a misspelt key would
    // otherwise have no effect and no message. Each object is therefore checked against its full
    // list of keys, and a new key has to be added to that list as well as read. The comparison is
    // case-sensitive.
    void CheckKeys(const QJsonObject& o, const std::string& where, std::initializer_list<const char*> allowed) const {
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool known = false;
            for (const char* a : allowed)
                if (it.key() == QLatin1String(a)) known = true;
            if (!known) Fail(where, "unknown key '" + Str(it.key()) + "'");
        }
    }

    QJsonObject Object(const QJsonValue& v, const std::string& where) const {
        if (!v.isObject()) Fail(where, "an object is expected");
        return v.toObject();
    }

    // A missing optional list comes back empty, so the loops of the callers simply do nothing. An
    // explicit JSON null is not the same as a missing key: it is not undefined, fails the type
    // test and is refused. The other getters treat null the same way.
    QJsonArray Array(const QJsonObject& o, const char* key, const std::string& where, bool required = false) const {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) {
            if (required) Fail(where, std::string("'") + key + "' is missing");
            return {};
        }
        if (!v.isArray()) Fail(where, std::string("'") + key + "' must be a list");
        return v.toArray();
    }

    // 'required' only demands that the key is there. An empty text passes and is returned as it
    // is, so callers for which an empty name makes no sense test for that themselves.
    std::string Text(const QJsonObject& o, const char* key, const std::string& where, bool required = false,
                     const std::string& fallback = {}) const {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) {
            if (required) Fail(where, std::string("'") + key + "' is missing");
            return fallback;
        }
        if (!v.isString()) Fail(where, std::string("'") + key + "' must be a text");
        return Str(v.toString());
    }

    // Both bounds are inclusive. The fallback is returned before the range test, so it may lie
    // outside min and max, and a caller can use it as a mark for "not given".
    double Number(const QJsonObject& o, const char* key, const std::string& where, double fallback, double min,
                  double max, bool required = false) const {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) {
            if (required) Fail(where, std::string("'") + key + "' is missing");
            return fallback;
        }
        if (!v.isDouble()) Fail(where, std::string("'") + key + "' must be a number");
        const double d = v.toDouble();
        if (!std::isfinite(d) || d < min || d > max) Fail(where, std::string("'") + key + "' is out of range");
        return d;
    }

    int Integer(const QJsonObject& o, const char* key, const std::string& where, int fallback, int min, int max,
                bool required = false) const {
        // The range is tested on the double before the cast, so the conversion to int cannot
        // overflow. JSON has one kind of number, hence 2.0 is accepted as 2 while 2.5 is refused.
        const double d = Number(o, key, where, fallback, min, max, required);
        if (d != std::floor(d)) Fail(where, std::string("'") + key + "' must be a whole number");
        return static_cast<int>(d);
    }

    bool Bool(const QJsonObject& o, const char* key, const std::string& where, bool fallback) const {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return fallback;
        if (!v.isBool()) Fail(where, std::string("'") + key + "' must be true or false");
        return v.toBool();
    }

    std::uint32_t Color(const QJsonObject& o, const char* key, const std::string& where, std::uint32_t fallback) const {
        // An empty text counts as no colour and gives the fallback, just like a missing key.
        const std::string text = Text(o, key, where, false, "");
        if (text.empty()) return fallback;
        static const QRegularExpression pattern(QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
        if (!pattern.match(QString::fromStdString(text)).hasMatch())
            Fail(where, "'" + std::string(key) + "' must be #RRGGBB or #AARRGGBB");
        // The pattern has admitted only '#' and six or eight hex digits, so the number fits 32
        // bits and std::stoul finds something to convert.
        std::uint32_t value = static_cast<std::uint32_t>(std::stoul(text.substr(1), nullptr, 16));
        // Six digits carry no alpha, so the colour is made opaque: "#336699" becomes 0xFF336699,
        // while "#80336699" keeps its own alpha and becomes 0x80336699.
        if (text.size() == 7) value |= 0xFF000000u;
        return value;
    }

    // The rectangle is required wherever this is called. A position may be negative, a size only
    // when the caller allows it, which ReadObject does for lines, whose width and height give a
    // direction. So [0, 0, -100, 0] is a valid line but not a valid box.
    QRectF Rect(const QJsonObject& o, const std::string& where, bool allowNegativeSize = false) const {
        const QJsonArray a = Array(o, "rect", where, true);
        if (a.size() != 4) Fail(where, "'rect' must be [x, y, width, height]");
        double v[4];
        for (int i = 0; i < 4; ++i) {
            if (!a[i].isDouble()) Fail(where, "'rect' must hold numbers");
            v[i] = a[i].toDouble();
            const double min = (i < 2 || allowNegativeSize) ? -kMaxCoordinate : 0;
            if (!std::isfinite(v[i]) || v[i] < min || v[i] > kMaxCoordinate) Fail(where, "'rect' is out of range");
        }
        return QRectF(v[0], v[1], v[2], v[3]);
    }

    // Without a "font" key the defaults of Font stand. With one, a family or size left out still
    // takes those defaults, and the three style flags start as false.
    Font ReadFont(const QJsonObject& o, const std::string& where) const {
        Font font;
        const QJsonValue v = o.value(QLatin1String("font"));
        if (v.isUndefined()) return font;
        const std::string w = where + ".font";
        const QJsonObject f = Object(v, w);
        CheckKeys(f, w, {"family", "size", "bold", "italic", "underline"});
        font.family = Text(f, "family", w, false, font.family);
        font.pointSize = Number(f, "size", w, font.pointSize, 1, 400);
        font.bold = Bool(f, "bold", w, false);
        font.italic = Bool(f, "italic", w, false);
        font.underline = Bool(f, "underline", w, false);
        return font;
    }

    const std::string& File() const { return m_file; }

private:
    std::string m_file;
};

// Type names are matched without regard to case. "number" is the template's word for
// FieldType::Double, and the message quotes the text as it was written.
FieldType ParseType(const Reader& r, const std::string& text, const std::string& where) {
    const std::string t = Lower(text);
    if (t == "integer") return FieldType::Integer;
    if (t == "number") return FieldType::Double;
    if (t == "text") return FieldType::Text;
    if (t == "date") return FieldType::Date;
    if (t == "boolean") return FieldType::Boolean;
    r.Fail(where, "unknown type '" + text + "' (integer, number, text, date, boolean)");
}

Value JsonToValue(const QJsonValue& v) {
    if (v.isBool()) return v.toBool();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Turns whole numbers into integers, so 3 and 3.0 both give the integer 3 and 2.5 stays a
        // double. The limit lies just below 2 to the power of 53 (about 9.007e15), up to which a
        // double holds each whole number exactly; larger values stay doubles.
        if (d == std::floor(d) && std::fabs(d) < 9.0e15) return static_cast<long long>(d);
        return d;
    }
    if (v.isString()) return Str(v.toString());
    // Null, lists, objects and undefined values end up as an empty Value. ReadOperand refuses them
    // before it calls this function.
    return {};
}

// Builds one report (the main report or a subreport) from its object.
class ReportBuilder {
public:
    // A null main marks the main report; otherwise main is the report that holds this subreport.
    // The constructor only stores the references, so the reader and the report have to outlive the
    // builder, and creating one over a finished report changes nothing in it.
    ReportBuilder(const Reader& r, Report& report, Report* main) : m_r(r), m_report(report), m_main(main) {}

    // The order of the steps matters. Tables come first because each field reference is looked up
    // in them. Parameters precede the selection and the areas, which name them. Groups precede the
    // areas, whose levels are checked against the number of groups, and subreports precede the
    // areas because subreport objects look them up by name.
    void Build(const QJsonObject& o, const std::string& where) {
        ReportState& st = ReportState::Of(m_report);
        if (!m_main) {
            m_r.CheckKeys(o, where,
                          {"format", "version", "name", "page", "tables", "detailTable", "links", "parameters",
                           "selection", "sort", "groups", "areas", "subreports"});
            ReadPage(o);
        } else {
            // A subreport may not carry "page" or "subreports": it takes the page of the main
            // report, and nesting stops at one level because the key itself is refused here.
            m_r.CheckKeys(
                o, where,
                {"name", "tables", "detailTable", "links", "parameters", "selection", "sort", "groups", "areas"});
        }
        ReadTables(o, where);
        ReadLinks(o, where);
        ReadParameters(o, where);
        ReadGroups(o, where);
        ReadSort(o, where);
        ReadSelection(o, where);
        if (!m_main) ReadSubreports(o, where);
        ReadAreas(o, where);
        (void)st;
    }

private:
    ReportState& St() { return ReportState::Of(m_report); }

    // Without a "page" object the setup that ReportState starts with stays untouched, and the
    // margin test at the end does not run either.
    void ReadPage(const QJsonObject& root) {
        PageSetup& page = St().page;
        const QJsonValue v = root.value(QLatin1String("page"));
        if (v.isUndefined()) return;
        const std::string w = "page";
        const QJsonObject o = m_r.Object(v, w);
        m_r.CheckKeys(o, w, {"size", "orientation", "margins"});
        const QJsonValue size = o.value(QLatin1String("size"));
        // The named sizes are matched without regard to case and given upright, in the same
        // 72-per-inch units as an explicit [width, height].
        if (size.isString()) {
            const std::string s = Lower(Str(size.toString()));
            if (s == "a4")
                page.size = QSizeF(595.3, 841.9);
            else if (s == "letter")
                page.size = QSizeF(612, 792);
            else if (s == "legal")
                page.size = QSizeF(612, 1008);
            else
                m_r.Fail(w, "unknown page size '" + Str(size.toString()) + "' (A4, Letter, Legal or [w, h])");
        } else if (size.isArray()) {
            const QJsonArray a = size.toArray();
            if (a.size() != 2 || !a[0].isDouble() || !a[1].isDouble()) m_r.Fail(w, "'size' must be [width, height]");
            const double width = a[0].toDouble(), height = a[1].toDouble();
            // Stating the valid range and negating it makes a NaN fail as well, since each
            // comparison with NaN is false. The least side is 72, one inch.
            if (!(width >= 72 && width <= kMaxCoordinate && height >= 72 && height <= kMaxCoordinate))
                m_r.Fail(w, "'size' is out of range");
            page.size = QSizeF(width, height);
        } else if (!size.isUndefined()) {
            m_r.Fail(w, "'size' must be a name or [width, height]");
        }
        const std::string orientation = Lower(m_r.Text(o, "orientation", w, false, "portrait"));
        if (orientation == "landscape") {
            // The sides are swapped only when the page is taller than wide, so an explicit [800,
            // 600] with "landscape" stays as it is. "portrait" never swaps: the same [800, 600]
            // stays wide under it too.
            if (page.size.width() < page.size.height()) page.size.transpose();
        } else if (orientation != "portrait") {
            m_r.Fail(w, "'orientation' must be portrait or landscape");
        }
        const QJsonArray margins = m_r.Array(o, "margins", w);
        // An empty list counts as no margins given and leaves the current ones in place.
        if (!margins.isEmpty()) {
            if (margins.size() != 4) m_r.Fail(w, "'margins' must be [left, top, right, bottom]");
            double m[4];
            for (int i = 0; i < 4; ++i) {
                if (!margins[i].isDouble()) m_r.Fail(w, "'margins' must hold numbers");
                m[i] = margins[i].toDouble();
                if (!std::isfinite(m[i]) || m[i] < 0 || m[i] > kMaxCoordinate) m_r.Fail(w, "'margins' out of range");
            }
            page.marginLeft = m[0];
            page.marginTop = m[1];
            page.marginRight = m[2];
            page.marginBottom = m[3];
        }
        // This has to follow the orientation step, because swapping the sides changes which
        // margins share a side. More than 36 units must remain each way: on upright A4, 595.3
        // wide, the left and right margins together have to stay below 559.3.
        if (page.marginLeft + page.marginRight >= page.size.width() - 36 ||
            page.marginTop + page.marginBottom >= page.size.height() - 36)
            m_r.Fail(w, "the margins leave no room on the page");
    }

    // Gives the fields of all tables one running column number, in the order of declaration, and
    // records it both ways: st.columns leads from the name to the number, st.columnSource from the
    // number back to table and field. With Orders(Id, Total) and Customers(Id, Name),
    // Customers.Name is column 3 and its source is table 1, field 1.
    void ReadTables(const QJsonObject& o, const std::string& where) {
        ReportState& st = St();
        const QJsonArray tables = m_r.Array(o, "tables", where);
        int column = 0;
        for (int i = 0; i < tables.size(); ++i) {
            const std::string w = where + "tables[" + std::to_string(i) + "]";
            const QJsonObject t = m_r.Object(tables[i], w);
            m_r.CheckKeys(t, w, {"name", "fields"});
            auto def = std::make_unique<TableDef>();
            def->name = m_r.Text(t, "name", w, true);
            // These characters would make references ambiguous: the dot parts table from field,
            // the braces enclose a reference, and "{?" opens a parameter. The pattern in ColumnOf
            // excludes the same set from the table part, so the two have to be changed together.
            if (def->name.empty() || def->name.find_first_of(".{}?") != std::string::npos)
                m_r.Fail(w, "a table name must not be empty nor hold '.', '{', '}' or '?'");
            for (auto& existing : ReportState::Tables(st.database))
                if (SameName(existing->Name(), def->name)) m_r.Fail(w, "table '" + def->name + "' is declared twice");
            const QJsonArray fields = m_r.Array(t, "fields", w, true);
            if (fields.isEmpty()) m_r.Fail(w, "a table needs at least one field");
            auto table = ReportState::New<Table>(std::move(def));
            // The definition has moved into the table, which leaves def null. From here on it is
            // reached through this reference.
            TableDef& td = ReportState::Def(*table);
            for (int j = 0; j < fields.size(); ++j) {
                const std::string fw = w + ".fields[" + std::to_string(j) + "]";
                const QJsonObject f = m_r.Object(fields[j], fw);
                m_r.CheckKeys(f, fw, {"name", "type"});
                FieldDef fd;
                fd.name = m_r.Text(f, "name", fw, true);
                if (fd.name.empty() || fd.name.find_first_of(".{}") != std::string::npos)
                    m_r.Fail(fw, "a field name must not be empty nor hold '.', '{' or '}'");
                fd.type = ParseType(m_r, m_r.Text(f, "type", fw, false, "text"), fw);
                for (const FieldDef& other : td.fields)
                    if (SameName(other.name, fd.name)) m_r.Fail(fw, "field '" + fd.name + "' is declared twice");
                td.fields.push_back(fd);
                ReportState::Fields(*table).push_back(ReportState::New<DatabaseField>(td.name, fd.name, fd.type));
                // The key is in lower case, so references ignore case. The names were found unique
                // just before, so no entry replaces another.
                st.columns[Lower(td.name + "." + fd.name)] = column++;
                // The table joins the list only after its fields are read, so the present size of
                // the list is the index it is about to get. Moving the push_back ahead of this
                // loop would shift each recorded table index by one.
                st.columnSource.emplace_back(static_cast<int>(ReportState::Tables(st.database).size()), j);
            }
            ReportState::Tables(st.database).push_back(std::move(table));
        }
        // An absent or empty name keeps the detail table that ReportState starts with. ReadLinks
        // takes st.detailTable as the root of the joins, so it has to be settled here.
        const std::string detail = m_r.Text(o, "detailTable", where, false, "");
        if (!detail.empty()) {
            bool found = false;
            auto& list = ReportState::Tables(st.database);
            for (size_t i = 0; i < list.size(); ++i)
                if (SameName(list[i]->Name(), detail)) {
                    st.detailTable = static_cast<int>(i);
                    found = true;
                }
            if (!found) m_r.Fail(where + "detailTable", "no table named '" + detail + "'");
        }
    }

    // "{Table.Field}" -> column; fails when the text is no such reference.
    int ColumnOf(const std::string& text, const std::string& where) {
        // Neither part may hold a dot, so there is exactly one way to split a reference. "
        // {Orders.Id} " is trimmed, gives the parts Orders and Id, and is looked up as
        // "orders.id".
        static const QRegularExpression pattern(QStringLiteral("^\\{([^.{}?]+)\\.([^.{}]+)\\}$"));
        const auto m = pattern.match(QString::fromStdString(text).trimmed());
        if (!m.hasMatch()) m_r.Fail(where, "'" + text + "' is not a field reference {Table.Field}");
        const std::string key = Lower(Str(m.captured(1)) + "." + Str(m.captured(2)));
        auto it = St().columns.find(key);
        if (it == St().columns.end()) m_r.Fail(where, "no field " + text + " in the declared tables");
        return it->second;
    }

    void ReadLinks(const QJsonObject& o, const std::string& where) {
        ReportState& st = St();
        const QJsonArray links = m_r.Array(o, "links", where);
        // Holds the tables reachable so far, starting with the detail table. Each link has to
        // start in this set and end outside it, so the links form a tree that can be joined from
        // first to last. With Orders as detail, Orders to Customers and then Customers to Cities
        // is accepted; in the reverse order the first link already fails.
        std::set<int> joined{st.detailTable};
        for (int i = 0; i < links.size(); ++i) {
            const std::string w = where + "links[" + std::to_string(i) + "]";
            const QJsonObject l = m_r.Object(links[i], w);
            m_r.CheckKeys(l, w, {"from", "to"});
            TableLink link;
            link.fromColumn = ColumnOf(m_r.Text(l, "from", w, true), w);
            const int to = ColumnOf(m_r.Text(l, "to", w, true), w);
            link.toTable = st.columnSource[static_cast<size_t>(to)].first;
            link.toField = st.columnSource[static_cast<size_t>(to)].second;
            if (!joined.count(st.columnSource[static_cast<size_t>(link.fromColumn)].first))
                m_r.Fail(w, "'from' must name a field of the detail table or of a table joined before");
            // This also refuses a link back to the detail table and any circle, since each table
            // can be a target once at most.
            if (joined.count(link.toTable)) m_r.Fail(w, "'to' names a table that is joined already");
            joined.insert(link.toTable);
            st.links.push_back(link);
        }
    }

    void ReadParameters(const QJsonObject& o, const std::string& where) {
        ReportState& st = St();
        const QJsonArray params = m_r.Array(o, "parameters", where);
        for (int i = 0; i < params.size(); ++i) {
            const std::string w = where + "parameters[" + std::to_string(i) + "]";
            const QJsonObject p = m_r.Object(params[i], w);
            m_r.CheckKeys(p, w, {"name", "type", "default"});
            auto def = std::make_unique<ParameterDef>();
            def->name = m_r.Text(p, "name", w, true);
            if (def->name.empty() || def->name.find_first_of("{}") != std::string::npos)
                m_r.Fail(w, "a parameter name must not be empty nor hold '{' or '}'");
            // Finds the parameters of earlier rounds, because each is added to the list at the end
            // of its own round.
            if (st.parameters.Find(def->name)) m_r.Fail(w, "parameter '" + def->name + "' is declared twice");
            def->type = ParseType(m_r, m_r.Text(p, "type", w, false, "text"), w);
            auto field = ReportState::New<ParameterField>(std::move(def));
            const QJsonValue dv = p.value(QLatin1String("default"));
            if (!dv.isUndefined()) {
                // SetCurrentValue serves here as the check of the default against the declared
                // type. Its EngineError is replaced by one that names the place in the template.
                try {
                    field->SetCurrentValue(JsonToValue(dv));
                } catch (const EngineError&) {
                    m_r.Fail(w, "the default value does not suit the parameter's type");
                }
                // The accepted value moves from the current value to the default, and the
                // parameter is put back to having no value. Without that reset a default would
                // look like a value that had been set from outside.
                ParameterDef& pd = ReportState::Def(*field);
                pd.defaultValue = pd.value;
                pd.value = Value();
                pd.hasValue = false;
            }
            ReportState::Params(st.parameters).push_back(std::move(field));
        }
    }

    // Tries the forms in turn: a parameter, a sum of fields, a single field, a summary, a group
    // name and last the fixed names. The order counts for the first three, which all begin with
    // '{'. Text that matches none of them is an error, and ref.source keeps the wording as it was
    // written.
    FieldRef ParseRef(const std::string& source, const std::string& where) {
        FieldRef ref;
        ref.source = source;
        const QString text = QString::fromStdString(source).trimmed();
        static const QRegularExpression param(QStringLiteral("^\\{\\?([^{}]+)\\}$"));
        // The level is optional, and a filter can only follow a level. "Sum({Orders.Total}, 1,
        // {Orders.Kind} = 2)" yields the operation "sum", the field {Orders.Total}, the level 1,
        // the filter field {Orders.Kind} and the filter value 2. The value has to be a whole
        // number.
        static const QRegularExpression summary(
            QStringLiteral("^(sum|count|min|max|average)\\s*\\(\\s*(\\{[^{}]+\\})\\s*(?:,\\s*(\\d+)\\s*"
                           "(?:,\\s*(\\{[^{}]+\\})\\s*=\\s*(-?\\d+)\\s*)?)?\\)$"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression groupName(QStringLiteral("^groupname\\s*\\(\\s*(\\d+)\\s*\\)$"),
                                                  QRegularExpression::CaseInsensitiveOption);
        // Has to be tried before the field forms, which would take the leading brace for a table
        // reference and fail.
        if (auto m = param.match(text); m.hasMatch()) {
            ref.kind = RefKind::Parameter;
            ref.field = Str(m.captured(1));
            if (!St().parameters.Find(ref.field)) m_r.Fail(where, "no parameter named '" + ref.field + "'");
            return ref;
        }
        if (text.startsWith(QLatin1Char('{'))) {
            // A sum of the record's fields, a field taken away with '-':
            // the terms are split at the signs outside the braces.
            std::vector<std::pair<QString, bool>> terms;  // a term and whether it is taken away
            QString term;
            bool minus = false;
            int depth = 0;
            for (const QChar c : text) {
                if (c == QLatin1Char('{')) ++depth;
                if (c == QLatin1Char('}')) --depth;
                // Signs count only outside braces, so a field name may itself hold '+' or '-':
                // "{Orders.Net-Total}" stays one term.
                if (depth == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-'))) {
                    terms.emplace_back(term.trimmed(), minus);
                    term.clear();
                    // A sign belongs to the term after it, so it is remembered until that term is
                    // complete.
                    minus = c == QLatin1Char('-');
                    continue;
                }
                term += c;
            }
            // No sign follows the last term, so it is added here. For a plain reference it is also
            // the only one, and the code goes on to the single-field form below.
            terms.emplace_back(term.trimmed(), minus);
            if (terms.size() > 1) {
                // The character after the brace may not be '?', so parameters cannot take part in
                // a sum.
                static const QRegularExpression field(QStringLiteral("^\\{[^{}?][^{}]*\\}$"));
                ref.kind = RefKind::Field;
                for (const auto& [part, takenAway] : terms) {
                    if (!field.match(part).hasMatch())
                        m_r.Fail(where, "'" + source + "' adds something that is not a field");
                    const int column = ColumnOf(Str(part), where);
                    // The first term becomes the main column and the others go to the added or
                    // subtracted list. "{T.A} - {T.B} + {T.C}" gives column A, subtracted B and
                    // added C. The first term is never a subtracted one, because the text begins
                    // with a brace and not with a sign. The test relies on a new FieldRef having a
                    // negative column.
                    if (ref.column < 0)
                        ref.column = column;
                    else
                        (takenAway ? ref.subtractedColumns : ref.addedColumns).push_back(column);
                }
                return ref;
            }
        }
        if (text.startsWith(QLatin1Char('{'))) {
            ref.kind = RefKind::Field;
            ref.column = ColumnOf(source, where);
            return ref;
        }
        if (auto m = summary.match(text); m.hasMatch()) {
            ref.kind = RefKind::Summary;
            const std::string op = Lower(Str(m.captured(1)));
            // The pattern lets only five operations through, so what is left at the end can only
            // be "average".
            ref.op = op == "sum"     ? SummaryOp::Sum
                     : op == "count" ? SummaryOp::Count
                     : op == "min"   ? SummaryOp::Min
                     : op == "max"   ? SummaryOp::Max
                                     : SummaryOp::Average;
            ref.column = ColumnOf(Str(m.captured(2)), where);
            ref.summaryLevel = -1;  // the level of the area it stands in
            if (!m.captured(3).isEmpty()) {
                // toInt reports a number too large for an int, which is refused along with levels
                // beyond the last group. Level 0 is allowed and stands for the whole report. The
                // groups have to be read before this runs.
                bool ok = false;
                ref.summaryLevel = m.captured(3).toInt(&ok);
                if (!ok || ref.summaryLevel > static_cast<int>(St().groups.size()))
                    m_r.Fail(where, "'" + source + "' names a group level the report does not have");
            }
            if (!m.captured(4).isEmpty()) {
                ref.filterColumn = ColumnOf(Str(m.captured(4)), where);
                ref.filterValue = m.captured(5).toLongLong();
            }
            return ref;
        }
        if (auto m = groupName.match(text); m.hasMatch()) {
            ref.kind = RefKind::Special;
            ref.special = SpecialField::GroupName;
            bool ok = false;
            // Unlike a summary, a group name has no meaning for the whole report, so the levels
            // start at 1 here.
            ref.summaryLevel = m.captured(1).toInt(&ok);
            if (!ok || ref.summaryLevel < 1 || ref.summaryLevel > static_cast<int>(St().groups.size()))
                m_r.Fail(where, "'" + source + "' names a group level the report does not have");
            return ref;
        }
        static const std::pair<const char*, SpecialField> specials[] = {
            {"pagenumber", SpecialField::PageNumber}, {"pagenofm", SpecialField::PageNofM},
            {"totalpages", SpecialField::TotalPages}, {"printdate", SpecialField::PrintDate},
            {"printtime", SpecialField::PrintTime},   {"recordnumber", SpecialField::RecordNumber},
        };
        // These names stand alone, without braces or parentheses, and are compared in lower case,
        // so "PageNumber" and "pagenumber" are the same.
        for (const auto& [name, special] : specials)
            if (Lower(Str(text)) == name) {
                ref.kind = RefKind::Special;
                ref.special = special;
                return ref;
            }
        m_r.Fail(where, "'" + source + "' is not a value this engine knows");
    }

    // A summary without a level sums over the group of the area it stands
    // in, or over the whole report outside group areas.
    static void ResolveLevel(FieldRef& ref, AreaKind area, int groupLevel) {
        // Only a level left open, marked by -1, is filled in. "Sum({T.A})" gets level 2 in the
        // footer of group 2 and level 0 in a page footer, while "Sum({T.A}, 1)" keeps level 1 in
        // both. References of other kinds pass through unchanged, so callers need not check the
        // kind first.
        if (ref.kind != RefKind::Summary || ref.summaryLevel >= 0) return;
        ref.summaryLevel = (area == AreaKind::GroupHeader || area == AreaKind::GroupFooter) ? groupLevel : 0;
    }

    // The position in the list is the level: the first entry is group 1, the next group 2.
    // Reordering the entries therefore changes what the areas, summaries and charts refer to by
    // number. A group takes a single field, not a sum of fields.
    void ReadGroups(const QJsonObject& o, const std::string& where) {
        const QJsonArray groups = m_r.Array(o, "groups", where);
        for (int i = 0; i < groups.size(); ++i) {
            const std::string w = where + "groups[" + std::to_string(i) + "]";
            const QJsonObject g = m_r.Object(groups[i], w);
            m_r.CheckKeys(g, w, {"field", "descending"});
            GroupDef def;
            def.field.source = m_r.Text(g, "field", w, true);
            def.field.kind = RefKind::Field;
            def.field.column = ColumnOf(def.field.source, w);
            def.descending = m_r.Bool(g, "descending", w, false);
            St().groups.push_back(def);
        }
    }

    void ReadSort(const QJsonObject& o, const std::string& where) {
        ReportState& st = St();
        const QJsonArray sort = m_r.Array(o, "sort", where);
        for (int i = 0; i < sort.size(); ++i) {
            const std::string w = where + "sort[" + std::to_string(i) + "]";
            const QJsonObject s = m_r.Object(sort[i], w);
            m_r.CheckKeys(s, w, {"field", "descending"});
            const int column = ColumnOf(m_r.Text(s, "field", w, true), w);
            auto def = std::make_unique<SortDef>();
            // Leads from the column number back to the table and field, so the definition stores
            // the names as they were declared and not as the sort entry spelt them.
            const auto [table, field] = st.columnSource[static_cast<size_t>(column)];
            auto& tables = ReportState::Tables(st.database);
            def->table = tables[static_cast<size_t>(table)]->Name();
            def->field = ReportState::Def(*tables[static_cast<size_t>(table)]).fields[static_cast<size_t>(field)].name;
            def->descending = m_r.Bool(s, "descending", w, false);
            // The ordering field receives a plain pointer while st.sorts becomes the owner. The
            // pointer has to be taken before the move, which empties def; the SortDef itself does
            // not change its address by moving its owner.
            ReportState::Items(st.ordering).push_back(ReportState::New<OrderingField>(def.get()));
            st.sorts.push_back(std::move(def));
        }
    }

    // An operand of a selection condition: a parameter reference or a
    // constant.
    void ReadOperand(const QJsonValue& v, FieldRef& ref, Value& constant, const std::string& where) {
        // Only a text starting with "{?" is a reference, and ParseRef then either finds a declared
        // parameter or fails. Any other text is a constant, even "{Orders.Id}", which stands for
        // those very characters and not for the field.
        if (v.isString() && v.toString().trimmed().startsWith(QLatin1String("{?"))) {
            ref = ParseRef(Str(v.toString()), where);
            return;
        }
        // Null, lists, objects and a missing value are refused here, because JsonToValue would
        // turn them into an empty constant.
        if (!(v.isString() || v.isDouble() || v.isBool()))
            m_r.Fail(where, "an operand must be {?Parameter} or a constant");
        constant = JsonToValue(v);
    }

    void ReadSelection(const QJsonObject& o, const std::string& where) {
        const QJsonArray selection = m_r.Array(o, "selection", where);
        static const std::pair<const char*, SelectionOp> ops[] = {
            {"equals", SelectionOp::Equal},    {"notEquals", SelectionOp::NotEqual},
            {"less", SelectionOp::Less},       {"lessOrEqual", SelectionOp::LessOrEqual},
            {"greater", SelectionOp::Greater}, {"greaterOrEqual", SelectionOp::GreaterOrEqual},
        };
        for (int i = 0; i < selection.size(); ++i) {
            const std::string w = where + "selection[" + std::to_string(i) + "]";
            const QJsonObject c = m_r.Object(selection[i], w);
            m_r.CheckKeys(
                c, w, {"field", "between", "equals", "notEquals", "less", "lessOrEqual", "greater", "greaterOrEqual"});
            SelectionDef def;
            def.field.source = m_r.Text(c, "field", w, true);
            def.field.kind = RefKind::Field;
            def.field.column = ColumnOf(def.field.source, w);
            // The keys have been checked against the list and "field" is known to be there, so a
            // size of 2 means exactly one operator. The loop over the operators below relies on
            // this and needs no case for finding nothing.
            if (c.size() != 2) m_r.Fail(w, "a condition needs 'field' and exactly one operator");
            if (c.contains(QLatin1String("between"))) {
                const QJsonValue b = c.value(QLatin1String("between"));
                if (!b.isArray() || b.toArray().size() != 2) m_r.Fail(w, "'between' must be [low, high]");
                // Only this operator fills both ends. The others put their single operand into low
                // and leave high as it was.
                def.op = SelectionOp::Between;
                ReadOperand(b.toArray()[0], def.low, def.lowConstant, w);
                ReadOperand(b.toArray()[1], def.high, def.highConstant, w);
            } else {
                for (const auto& [name, op] : ops)
                    if (c.contains(QLatin1String(name))) {
                        def.op = op;
                        ReadOperand(c.value(QLatin1String(name)), def.low, def.lowConstant, w);
                    }
            }
            St().selection.push_back(def);
        }
    }

    void ReadSubreports(const QJsonObject& o, const std::string& where) {
        const QJsonArray subs = m_r.Array(o, "subreports", where);
        for (int i = 0; i < subs.size(); ++i) {
            const std::string w = where + "subreports[" + std::to_string(i) + "]";
            const QJsonObject s = m_r.Object(subs[i], w);
            auto sub = ReportState::New<Report>();
            ReportState& ss = ReportState::Of(*sub);
            ss.parent = &m_report;
            ss.path = St().path;
            // The name is read here because Build accepts the "name" key but does not read it. It
            // also has to be known before the comparison with the earlier subreports.
            ss.name = m_r.Text(s, "name", w, true);
            if (ss.name.empty()) m_r.Fail(w, "a subreport needs a name");
            for (auto& existing : St().subreports)
                if (SameName(existing->Name(), ss.name)) m_r.Fail(w, "subreport '" + ss.name + "' is declared twice");
            // A subreport cannot set a page of its own, so it gets a copy of the main report's.
            // That works because Build reads the page before the subreports.
            ss.page = St().page;
            // The same builder class runs once more, now with a main report set. The dot at the
            // end matters because places are joined without a separator, as in
            // "subreports[0].tables[1]".
            ReportBuilder(m_r, *sub, &m_report).Build(s, w + ".");
            St().subreports.push_back(std::move(sub));
        }
    }

    // Without a "format" key the defaults of DisplayFormat stay. Once the key is there, each
    // setting left out takes the fallback given here. The parameters have to be read already,
    // since some settings name them.
    void ReadFormat(const QJsonObject& o, DisplayFormat& format, const std::string& where) {
        const QJsonValue v = o.value(QLatin1String("format"));
        if (v.isUndefined()) return;
        const std::string w = where + ".format";
        const QJsonObject f = m_r.Object(v, w);
        m_r.CheckKeys(f, w,
                      {"decimals", "thousands", "prefix", "suffix", "date", "time", "dayMonthParameter",
                       "fullTimeParameter", "hideZero", "valueTexts", "showUnlisted"});
        // -1 is both the fallback and the lowest value allowed, so a template may also state it
        // outright.
        format.decimals = m_r.Integer(f, "decimals", w, -1, -1, 15);
        format.thousands = m_r.Bool(f, "thousands", w, false);
        format.prefix = m_r.Text(f, "prefix", w);
        format.suffix = m_r.Text(f, "suffix", w);
        format.hideZero = m_r.Bool(f, "hideZero", w, false);
        format.showUnlisted = m_r.Bool(f, "showUnlisted", w, false);
        format.date = Lower(m_r.Text(f, "date", w, false, "short"));
        if (format.date != "short" && format.date != "long" && format.date != "none")
            m_r.Fail(w, "'date' must be short, long or none");
        format.time = Lower(m_r.Text(f, "time", w, false, "none"));
        if (format.time != "short" && format.time != "long" && format.time != "none")
            m_r.Fail(w, "'time' must be none, short or long");
        format.dayMonthParameter = BoolParameter(f, "dayMonthParameter", w);
        format.fullTimeParameter = BoolParameter(f, "fullTimeParameter", w);
        if (const QJsonValue texts = f.value(QLatin1String("valueTexts")); !texts.isUndefined()) {
            const QJsonObject map = m_r.Object(texts, w + ".valueTexts");
            // JSON keys are texts, so each is turned into a whole number first, and a key such as
            // "1.5" is refused. The value is the name of a parameter, not the text itself: {"1":
            // "LabelOpen"} links the number 1 to the parameter LabelOpen.
            for (auto it = map.begin(); it != map.end(); ++it) {
                bool ok = false;
                const long long number = it.key().toLongLong(&ok);
                if (!ok) m_r.Fail(w + ".valueTexts", "'" + Str(it.key()) + "' is not a whole number");
                const std::string name = m_r.Text(map, Str(it.key()).c_str(), w + ".valueTexts", true);
                ParameterField* p = St().parameters.Find(name);
                if (!p) m_r.Fail(w + ".valueTexts", "no parameter named '" + name + "'");
                // Stores the name as the parameter declares it, whatever spelling the template
                // used to refer to it.
                format.valueTexts[number] = p->Name();
            }
        }
    }

    // A parameter that switches a section: a boolean, or a whole number that
    // counts as true while it is not 0.
    std::string SwitchParameter(const QJsonObject& o, const char* key, const std::string& where) {
        const std::string name = m_r.Text(o, key, where);
        // A missing or empty name means there is no switch, and the empty result tells the caller
        // so.
        if (name.empty()) return name;
        ParameterField* p = St().parameters.Find(name);
        if (!p) m_r.Fail(where, "no parameter named '" + name + "'");
        if (p->Type() != FieldType::Boolean && p->Type() != FieldType::Integer)
            m_r.Fail(where, "parameter '" + name + "' is neither boolean nor integer");
        return p->Name();
    }

    // Works like SwitchParameter but takes boolean parameters only; a whole number is refused
    // here.
    std::string BoolParameter(const QJsonObject& o, const char* key, const std::string& where) {
        const std::string name = m_r.Text(o, key, where);
        if (name.empty()) return name;
        ParameterField* p = St().parameters.Find(name);
        if (!p) m_r.Fail(where, "no parameter named '" + name + "'");
        if (p->Type() != FieldType::Boolean) m_r.Fail(where, "parameter '" + name + "' is not boolean");
        return p->Name();
    }

    Alignment ReadAlignment(const QJsonObject& o, const std::string& where, Alignment fallback) {
        const std::string a = Lower(m_r.Text(o, "align", where, false, ""));
        if (a.empty()) return fallback;
        if (a == "left") return Alignment::Left;
        if (a == "center") return Alignment::Center;
        if (a == "right") return Alignment::Right;
        m_r.Fail(where, "'align' must be left, center or right");
    }

    // The type is read first because the keys allowed depend on it. Each branch then checks its
    // own list and fills the definition. The area and group level are passed in only to settle
    // summaries that name no level of their own.
    std::unique_ptr<ReportObject> ReadObject(const QJsonObject& o, const std::string& where, AreaKind area,
                                             int groupLevel) {
        auto def = std::make_unique<ObjectDef>();
        const std::string type = Lower(m_r.Text(o, "type", where, true));
        // An object without a name gets the prefix and a number, such as Text1, Text2 and Line1.
        // Each prefix has its own counter, which moves only for unnamed objects. The counters
        // belong to the builder, so a subreport begins again at 1.
        const auto name = [&](const char* prefix) {
            std::string n = m_r.Text(o, "name", where);
            return n.empty() ? prefix + std::to_string(++m_autoNames[prefix]) : n;
        };
        if (type == "text") {
            m_r.CheckKeys(o, where,
                          {"type", "name", "rect", "suppress", "onlyWithoutRecords", "text", "font", "align", "color", "drill"});
            def->kind = ObjectKind::Text;
            def->name = name("Text");
            def->text = m_r.Text(o, "text", where);
            def->font = m_r.ReadFont(o, where);
            def->alignment = ReadAlignment(o, where, Alignment::Left);
            def->color = m_r.Color(o, "color", where, def->color);
            def->drill = m_r.Bool(o, "drill", where, false);
            def->rect = m_r.Rect(o, where);
        } else if (type == "field") {
            m_r.CheckKeys(o, where,
                          {"type", "name", "rect", "suppress", "value", "percentOf", "format", "font", "align", "color",
                           "drill"});
            def->kind = ObjectKind::Field;
            def->name = name("Field");
            def->ref = ParseRef(m_r.Text(o, "value", where, true), where);
            if (const std::string whole = m_r.Text(o, "percentOf", where); !whole.empty()) {
                def->percentOf = ParseRef(whole, where);
                // The whole is settled separately from the value, so the two may have different
                // levels: in a footer of group 1, "Sum({T.A})" as value and "Sum({T.A}, 0)" as
                // whole compare the group with the report.
                ResolveLevel(def->percentOf, area, groupLevel);
            }
            ReadFormat(o, def->format, where);
            def->font = m_r.ReadFont(o, where);
            def->color = m_r.Color(o, "color", where, def->color);
            def->drill = m_r.Bool(o, "drill", where, false);
            def->rect = m_r.Rect(o, where);
            def->alignment = ReadAlignment(o, where, Alignment::Left);
            ResolveLevel(def->ref, area, groupLevel);
        } else if (type == "line") {
            m_r.CheckKeys(o, where, {"type", "name", "rect", "suppress", "width", "color"});
            def->kind = ObjectKind::Line;
            def->name = name("Line");
            def->rect = m_r.Rect(o, where, true);
            def->lineWidth = m_r.Number(o, "width", where, 1, 0, 72);
            def->color = m_r.Color(o, "color", where, def->color);
        } else if (type == "box") {
            m_r.CheckKeys(o, where, {"type", "name", "rect", "suppress", "width", "color", "fill"});
            def->kind = ObjectKind::Box;
            def->name = name("Box");
            def->rect = m_r.Rect(o, where);
            def->lineWidth = m_r.Number(o, "width", where, 1, 0, 72);
            def->color = m_r.Color(o, "color", where, def->color);
            // The fallback 0 has an alpha of zero, which sets a box without a fill apart from one
            // filled with black, since "#000000" becomes 0xFF000000.
            def->fill = m_r.Color(o, "fill", where, 0);
        } else if (type == "chart") {
            m_r.CheckKeys(o, where, {"type", "name", "rect", "suppress", "value", "label", "labelPrefix", "group",
                                        "color", "font", "percent", "percentOf", "bars", "horizontal", "barsBy",
                                        "blankWithoutWhole"});
            def->kind = ObjectKind::Chart;
            def->name = name("Chart");
            def->rect = m_r.Rect(o, where);
            const QJsonArray bars = m_r.Array(o, "bars", where);
            for (int i = 0; i < bars.size(); ++i) {
                const std::string bw = where + ".bars[" + std::to_string(i) + "]";
                const QJsonObject b = m_r.Object(bars[i], bw);
                m_r.CheckKeys(b, bw, {"value", "label"});
                ChartBarDef bar;
                bar.value = ParseRef(m_r.Text(b, "value", bw, true), bw);
                // Only the name is kept for now, since the text object may come later in the same
                // section. ResolveBarLabels looks it up once the section is complete.
                bar.labelObject = m_r.Text(b, "label", bw, true);
                ResolveLevel(bar.value, area, groupLevel);
                def->chart.bars.push_back(std::move(bar));
            }
            def->chart.horizontal = m_r.Bool(o, "horizontal", where, false);
            if (def->chart.horizontal && def->chart.bars.empty())
                m_r.Fail(where, "a horizontal chart names its bars ('bars')");
            // A chart of fixed bars takes its values and labels from them.
            const bool perRecord = def->chart.bars.empty();
            // Without fixed bars the value and the label are required. With bars they may be left
            // out, but are still checked if given.
            if (const std::string v = m_r.Text(o, "value", where, perRecord); !v.empty())
                def->chart.value = ParseRef(v, where);
            if (const std::string l = m_r.Text(o, "label", where, perRecord); !l.empty())
                def->chart.label = ParseRef(l, where);
            if (const std::string whole = m_r.Text(o, "percentOf", where); !whole.empty()) {
                def->chart.percentOf = ParseRef(whole, where);
                ResolveLevel(def->chart.percentOf, area, groupLevel);
            }
            def->chart.blankWithoutWhole = m_r.Bool(o, "blankWithoutWhole", where, false);
            // 0 means that the chart is not drawn per group. The upper bound is the number of
            // declared groups, so a report without groups accepts only 0.
            def->chart.groupLevel = m_r.Integer(o, "group", where, 0, 0, static_cast<int>(St().groups.size()));
            if (const std::string by = m_r.Text(o, "barsBy", where); !by.empty()) {
                if (def->chart.groupLevel > 0 || !def->chart.bars.empty() || def->chart.percentOf.kind != RefKind::None)
                    m_r.Fail(where, "'barsBy' goes with neither 'group', 'bars' nor 'percentOf'");
                def->chart.barsBy = ParseRef(by, where);
                if (def->chart.barsBy.kind != RefKind::Field) m_r.Fail(where, "'barsBy' names a field");
                ResolveLevel(def->chart.barsBy, area, groupLevel);
            }
            def->chart.barColor = m_r.Color(o, "color", where, def->chart.barColor);
            def->chart.percent = m_r.Bool(o, "percent", where, false);
            if (const std::string prefix = m_r.Text(o, "labelPrefix", where); !prefix.empty()) {
                ParameterField* p = St().parameters.Find(prefix);
                if (!p) m_r.Fail(where, "no parameter named '" + prefix + "'");
                def->chart.labelPrefix = p->Name();
            }
            def->font = m_r.ReadFont(o, where);
            if (def->chart.groupLevel > 0) {
                if (def->chart.value.kind == RefKind::Field) {
                    // A field charted per group is summed over the group.
                    def->chart.value.kind = RefKind::Summary;
                    // Only the kind and the operation change; the columns the reference already
                    // holds stay, so a sum of fields is carried over too.
                    def->chart.value.op = SummaryOp::Sum;
                }
                // The chart's group decides the level even if the summary names another. With
                // "group" 2, both {T.A} and "Sum({T.A}, 1)" end as a sum at level 2. This has to
                // come before ResolveLevel, which leaves a level that is already set alone.
                if (def->chart.value.kind == RefKind::Summary) def->chart.value.summaryLevel = def->chart.groupLevel;
            }
            ResolveLevel(def->chart.value, area, groupLevel);
            ResolveLevel(def->chart.label, area, groupLevel);
        } else if (type == "subreport") {
            m_r.CheckKeys(o, where, {"type", "name", "rect", "suppress", "subreport", "links", "onDemand"});
            if (m_main) m_r.Fail(where, "a subreport cannot hold subreports");
            def->kind = ObjectKind::Subreport;
            def->name = name("Subreport");
            def->rect = m_r.Rect(o, where);
            def->subreport = m_r.Text(o, "subreport", where, true);
            Report* sub = nullptr;
            // The subreports were read before the areas, so each one a template declares can be
            // found here, whatever the order of the keys in the file.
            for (auto& s : St().subreports)
                if (SameName(s->Name(), def->subreport)) sub = s.get();
            if (!sub) m_r.Fail(where, "no subreport named '" + def->subreport + "'");
            def->subreport = sub->Name();
            // A subreport on demand uses the same flag that "drill" sets on texts and fields.
            def->drill = m_r.Bool(o, "onDemand", where, false);
            const QJsonArray links = m_r.Array(o, "links", where);
            for (int i = 0; i < links.size(); ++i) {
                const std::string lw = where + ".links[" + std::to_string(i) + "]";
                const QJsonObject l = m_r.Object(links[i], lw);
                m_r.CheckKeys(l, lw, {"subreportField", "mainField"});
                SubreportLink link;
                link.subreportField = m_r.Text(l, "subreportField", lw, true);
                link.mainField = m_r.Text(l, "mainField", lw, true);
                // Both sides must exist: the main side here, the subreport side
                // in the subreport's own tables.
                ColumnOf(link.mainField, lw);
                // Only the check is wanted, so the column is dropped. A builder over the finished
                // subreport makes ColumnOf search that report's columns instead of those of the
                // main report.
                ReportBuilder(m_r, *sub, &m_report).ColumnOf(link.subreportField, lw);
                def->links.push_back(link);
            }
        } else {
            m_r.Fail(where, "unknown object type '" + type + "' (text, field, line, box, chart, subreport)");
        }
        def->suppressed = m_r.Bool(o, "suppress", where, false);
        if (type == "text") def->onlyWithoutRecords = m_r.Bool(o, "onlyWithoutRecords", where, false);
        return ReportState::New<ReportObject>(std::move(def));
    }

    void ReadAreas(const QJsonObject& o, const std::string& where) {
        ReportState& st = St();
        const QJsonArray areas = m_r.Array(o, "areas", where, true);
        static const std::pair<const char*, AreaKind> kinds[] = {
            {"reportHeader", AreaKind::ReportHeader}, {"pageHeader", AreaKind::PageHeader},
            {"groupHeader", AreaKind::GroupHeader},   {"details", AreaKind::Details},
            {"groupFooter", AreaKind::GroupFooter},   {"reportFooter", AreaKind::ReportFooter},
            {"pageFooter", AreaKind::PageFooter},
        };
        // Pairs of kind and group level already used. Headers for groups 1 and 2 may stand side by
        // side, but not two for group 1. The other kinds read no level, so a second area of the
        // same kind is a repeat.
        std::set<std::pair<int, int>> seen;
        for (int i = 0; i < areas.size(); ++i) {
            const std::string w = where + "areas[" + std::to_string(i) + "]";
            const QJsonObject a = m_r.Object(areas[i], w);
            m_r.CheckKeys(a, w, {"kind", "name", "group", "sections"});
            auto def = std::make_unique<AreaDef>();
            const std::string kind = m_r.Text(a, "kind", w, true);
            bool known = false;
            // Area kinds have to be written exactly as listed, unlike object types, which are put
            // in lower case first.
            for (const auto& [name, k] : kinds)
                if (kind == name) {
                    def->kind = k;
                    known = true;
                }
            if (!known) m_r.Fail(w, "unknown area kind '" + kind + "'");
            const bool grouped = def->kind == AreaKind::GroupHeader || def->kind == AreaKind::GroupFooter;
            if (grouped) {
                // The key is required, so the fallback 0 is never used. The fixed bound of 1000
                // only limits the number; the test against the declared groups decides.
                def->groupLevel = m_r.Integer(a, "group", w, 0, 1, 1000, true);
                if (def->groupLevel > static_cast<int>(st.groups.size()))
                    m_r.Fail(w, "group " + std::to_string(def->groupLevel) + " is not declared");
            } else if (a.contains(QLatin1String("group"))) {
                m_r.Fail(w, "'group' belongs to group header and footer areas only");
            }
            if (!seen.insert({static_cast<int>(def->kind), def->groupLevel}).second)
                m_r.Fail(w, "a second " + kind + " area");
            def->name = m_r.Text(
                a, "name", w, false,
                std::string(AreaKindName(def->kind)) + (grouped ? std::to_string(def->groupLevel) : std::string()));
            auto area = ReportState::New<Area>(std::move(def));
            // The definition now belongs to the area, and this reference keeps its kind, level and
            // name at hand for the sections below.
            const AreaDef& ad = ReportState::Def(*area);
            const QJsonArray sections = m_r.Array(a, "sections", w, true);
            for (int j = 0; j < sections.size(); ++j) {
                const std::string sw = w + ".sections[" + std::to_string(j) + "]";
                const QJsonObject s = m_r.Object(sections[j], sw);
                m_r.CheckKeys(s, sw,
                              {"name", "height", "suppress", "suppressIf", "suppressIfNot", "suppressIfBlank",
                               "newPageAfter", "objects"});
                auto sd = std::make_unique<SectionDef>();
                // Sections are counted from 1 within their area: the first unnamed one in an area
                // called "Body" becomes "BodySection1".
                sd->name = m_r.Text(s, "name", sw, false, ad.name + "Section" + std::to_string(j + 1));
                sd->height = m_r.Number(s, "height", sw, 0, 0, kMaxCoordinate, true);
                sd->suppressed = m_r.Bool(s, "suppress", sw, false);
                if (s.contains(QLatin1String("suppressIf")) && s.contains(QLatin1String("suppressIfNot")))
                    m_r.Fail(sw, "'suppressIf' and 'suppressIfNot' exclude each other");
                sd->suppressIfParameter = SwitchParameter(s, "suppressIf", sw);
                // Both keys share one parameter field, and suppressIfNot tells which sense
                // applies. It is set only when a parameter was really named, so a section without
                // either key keeps an empty name and false.
                if (sd->suppressIfParameter.empty()) {
                    sd->suppressIfParameter = SwitchParameter(s, "suppressIfNot", sw);
                    sd->suppressIfNot = !sd->suppressIfParameter.empty();
                }
                if (s.contains(QLatin1String("suppressIfBlank"))) {
                    sd->suppressIfBlank = ParseRef(m_r.Text(s, "suppressIfBlank", sw, true), sw);
                    // ParseRef also understands parameters, summaries and fixed names, so the kind
                    // has to be checked afterwards.
                    if (sd->suppressIfBlank.kind != RefKind::Field)
                        m_r.Fail(sw, "'suppressIfBlank' names a database field");
                }
                sd->newPageAfter = m_r.Bool(s, "newPageAfter", sw, false);
                auto section = ReportState::New<Section>(std::move(sd));
                const QJsonArray objects = m_r.Array(s, "objects", sw);
                for (int k = 0; k < objects.size(); ++k) {
                    const std::string ow = sw + ".objects[" + std::to_string(k) + "]";
                    auto object = ReadObject(m_r.Object(objects[k], ow), ow, ad.kind, ad.groupLevel);
                    const ObjectDef& od = ReportState::Def(*object);
                    // The area is not known to the subreport branch as a restriction, so the rule
                    // is applied here, after the object has been read.
                    if (od.kind == ObjectKind::Subreport &&
                        (ad.kind == AreaKind::PageHeader || ad.kind == AreaKind::PageFooter))
                        m_r.Fail(ow, "a subreport cannot stand in a page header or footer");
                    ReportState::Objects(*section).push_back(std::move(object));
                }
                // Has to wait until all objects are in the section, because a chart may stand
                // before the texts that name its bars.
                ResolveBarLabels(*section, sw);
                ReportState::Sections(*area).push_back(std::move(section));
            }
            st.areas.push_back(std::move(area));
        }
    }

    // The bars of a section's charts are named by text objects of the same
    // section.
    void ResolveBarLabels(Section& section, const std::string& where) {
        auto& objects = ReportState::Objects(section);
        for (auto& chart : objects) {
            ObjectDef& cd = ReportState::Def(*chart);
            if (cd.kind != ObjectKind::Chart) continue;
            for (ChartBarDef& bar : cd.chart.bars) {
                for (auto& other : objects) {
                    const ObjectDef& od = ReportState::Def(*other);
                    // The bar keeps a pointer to the definition of the text object, so it depends
                    // on that object staying alive in the section. If several texts share the
                    // name, the last one is taken.
                    if (od.kind == ObjectKind::Text && SameName(od.name, bar.labelObject)) bar.label = &od;
                }
                if (!bar.label)
                    m_r.Fail(where, "chart '" + cd.name + "': no text object '" + bar.labelObject + "' in its section");
            }
        }
    }

    // Shared with the builders of the subreports, so their errors name the same file.
    const Reader& m_r;
    Report& m_report;
    Report* m_main;  // the main report when this is a subreport
    std::map<std::string, int> m_autoNames;
};

}  // namespace

// The checks run from the cheap to the costly: size, JSON syntax, root object, format mark and
// version, and only then the content. The path is not opened here; it goes into the messages and
// the report. If building fails, the exception releases the half-built report.
std::unique_ptr<Report> Loader::LoadText(const std::string& json, const std::string& path) {
    Reader r(path);
    if (static_cast<qint64>(json.size()) > kMaxTemplateBytes) r.Fail("", "the file is too large");
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
    if (error.error != QJsonParseError::NoError)
        r.Fail("", "damaged at offset " + std::to_string(error.offset) + ": " + Str(error.errorString()));
    if (!doc.isObject()) r.Fail("", "the template must be an object");
    const QJsonObject root = doc.object();
    // A missing mark or one that is not a text reads as an empty text and is refused as well.
    if (root.value(QLatin1String("format")).toString() != QLatin1String("reng-template"))
        r.Fail("", "not a report template ('format' must be \"reng-template\")");
    // The -1 stands in for a version that is missing or not a number, so both fail like a wrong
    // version does.
    if (root.value(QLatin1String("version")).toDouble(-1) != 1) r.Fail("", "unsupported template version");
    auto report = std::unique_ptr<Report>(new Report());
    ReportState& st = ReportState::Of(*report);
    st.path = path;
    // Read here because Build only admits the "name" key. The main report may go without a name,
    // while a subreport may not.
    st.name = r.Text(root, "name", "", false, "");
    ReportBuilder(r, *report, nullptr).Build(root, "");
    return report;
}

std::unique_ptr<Report> Loader::LoadFile(const std::string& path) {
    // A pipe or a folder in the file's place is refused without waiting.
    std::string bytes;
    // The limit goes to the reader as well, so an oversized file is already refused at this step,
    // which the EFBIG case reports in the same words as LoadText.
    if (!platform::readTextFile(path, bytes, static_cast<size_t>(kMaxTemplateBytes))) {
        if (errno == EFBIG) throw EngineError("Report template '" + path + "': the file is too large");
        throw EngineError("Cannot open report template '" + path + "': " + platform::readFailureText(errno));
    }
    return LoadText(bytes, path);
}

}  // namespace reng::detail
