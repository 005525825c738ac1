// Table bindings and reading the records of a report.
#include "outside/reportengine/data.h"

#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <map>

namespace reng {

namespace {

// The name ends up between double quotes in the SELECT text of SqliteTable, where a bound
// parameter cannot stand, so a quote or blank in it would change the statement. It must have 1 to
// 128 characters and no leading digit: "sales_2024" passes, "2024_sales" does not.
bool IsPlainIdentifier(const std::string& name) {
    if (name.empty() || name.size() > 128) return false;
    // The cast matters because the ctype functions are undefined for negative values, which a
    // plain char can hold for bytes above 127.
    if (std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// One read-only connection and the statement over a whole table.
class SqliteTable {
public:
    // Opens the database and prepares the statement, so a constructed object has both handles. A
    // constructor that throws gets no destructor call, which is why each failure path after the
    // open calls Close itself.
    SqliteTable(const std::string& path, const std::string& table) {
        if (!IsPlainIdentifier(table))
            throw EngineError("'" + table + "' is not a plain table name (letters, digits and '_')");
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // SQLite usually hands out a connection even when the open fails. It carries the
            // message and still has to be closed, so the text is copied before Close; a null
            // handle means there was no memory for one.
            const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            Close();
            throw EngineError("Cannot open the report database '" + path + "': " + message);
        }
        const std::string sql = "SELECT * FROM \"" + table + "\"";
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK) {
            const std::string message = sqlite3_errmsg(m_db);
            Close();
            throw EngineError("Cannot read table '" + table + "' of '" + path + "': " + message);
        }
    }
    ~SqliteTable() { Close(); }
    // A copy would finalize and close the same two handles a second time.
    SqliteTable(const SqliteTable&) = delete;
    SqliteTable& operator=(const SqliteTable&) = delete;

    // The column of each field, by name without regard to case.
    std::vector<int> MapFields(const detail::TableDef& def) {
        // Position f of the result is the statement column of template field f, so rows come out
        // in template order. Fields ID, NAME over table columns name, id give {1, 0}. Table
        // columns that no field asks for are ignored.
        std::vector<int> map;
        const int count = sqlite3_column_count(m_stmt);
        for (const detail::FieldDef& f : def.fields) {
            int found = -1;
            for (int c = 0; c < count; ++c)
                if (const char* name = sqlite3_column_name(m_stmt, c); name && detail::SameName(name, f.name))
                    found = c;
            if (found < 0)
                throw EngineError("Table '" + def.sqliteTable + "' of the report database has no column '" + f.name +
                                  "' for table '" + def.name + "'");
            map.push_back(found);
        }
        return map;
    }

    // Steps to the next row; the first call reaches the first row, so it must come before any
    // Column call. False means the rows ended normally, while a read error throws instead of
    // looking like a short table.
    bool Next() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw EngineError(std::string("Reading the report database failed: ") + sqlite3_errmsg(m_db));
    }

    Value Column(int c) {
        // SQLite types each value, not each column, so the type is asked again for every row.
        // ReadTable then passes the result through ConvertTo to reach the field's declared type.
        switch (sqlite3_column_type(m_stmt, c)) {
            case SQLITE_INTEGER:
                return static_cast<long long>(sqlite3_column_int64(m_stmt, c));
            case SQLITE_FLOAT:
                return sqlite3_column_double(m_stmt, c);
            case SQLITE_TEXT: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c));
                // The length comes from SQLite rather than from a terminator, so text with
                // embedded zero bytes keeps its full length. The byte count is asked after the
                // text call, since it then refers to the UTF-8 form.
                return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(m_stmt, c)));
            }
            case SQLITE_BLOB:
                return std::string("<binary>");
            default:
                // NULL becomes an empty Value.
                return {};
        }
    }

private:
    void Close() {
        // The statement goes first, because sqlite3_close refuses a connection that still has
        // unfinalized statements. Clearing both pointers makes a repeated call do nothing.
        if (m_stmt) sqlite3_finalize(m_stmt);
        if (m_db) sqlite3_close(m_db);
        m_stmt = nullptr;
        m_db = nullptr;
    }
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// Declared ahead because MapSourceFields calls it before its definition.
std::vector<int> MapFields(IDataSource& source, const detail::TableDef& def);

// A data source is code of the caller's: what it throws becomes an
// EngineError naming the table.
template <typename F>
auto Guarded(const detail::TableDef& def, F&& call) {
    try {
        return call();
    } catch (const EngineError&) {
        // Passed on unchanged, so a message that already names the table is not wrapped again when
        // guarded calls nest, as ReadTable, ReadSource and MapSourceFields do.
        throw;
    } catch (const std::exception& e) {
        throw EngineError("The data source of table '" + def.name + "' failed: " + e.what());
    }
}

// The source index of each template field, by name without regard to case.
std::vector<int> MapSourceFields(IDataSource& source, const detail::TableDef& def) {
    return Guarded(def, [&] { return MapFields(source, def); });
}

std::vector<int> MapFields(IDataSource& source, const detail::TableDef& def) {
    const int count = source.GetFieldCount();
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string name;
        // A field whose name the source refuses still takes a place, so that positions in names
        // stay equal to the source's field indexes.
        names.push_back(source.GetFieldName(i, name) ? name : std::string());
    }
    std::vector<int> map;
    for (const detail::FieldDef& f : def.fields) {
        int found = -1;
        // The scan runs to the end, so when two source fields differ only in case the later one is
        // used.
        for (int i = 0; i < count; ++i)
            if (detail::SameName(names[static_cast<size_t>(i)], f.name)) found = i;
        if (found < 0) throw EngineError("The data source of table '" + def.name + "' has no field '" + f.name + "'");
        map.push_back(found);
    }
    return map;
}

}  // namespace

void Table::SetDataSource(std::shared_ptr<IDataSource> source) {
    if (!source) throw EngineError("No data source for table '" + m_def->name + "'");
    // Called only for its check: a missing field throws here, before anything is assigned, and the
    // former binding stays. ReadSource builds the mapping again for the actual read.
    MapSourceFields(*source, *m_def);
    m_def->source = std::move(source);
    m_def->sqlitePath.clear();
    m_def->sqliteTable.clear();
}

void Table::BindSqliteTable(const std::string& databasePath, const std::string& tableName) {
    SqliteTable table(databasePath, tableName);
    // The columns are checked against a copy, so the error message can name the new table while
    // the real definition stays untouched until the check has passed.
    detail::TableDef probe = *m_def;
    probe.sqliteTable = tableName;
    table.MapFields(probe);
    m_def->sqlitePath = databasePath;
    m_def->sqliteTable = tableName;
    // ReadTable looks at the source first, so one left in place would hide the table just bound.
    m_def->source.reset();
}

namespace detail {

void ReadProgress::Step() {
    ++records;
    // The callback runs at records 64, 128, 192 and so on, not for each record. When it returns
    // false, Cancelled unwinds the whole read.
    if (callback && *callback && (records % 64) == 0 && !(*callback)(pages, records, total)) throw Cancelled{};
}

// Brings a value to the field's declared type. A value that cannot be converted becomes empty
// rather than an error, so one bad cell does not stop the report.
Value ConvertTo(const Value& value, FieldType type) {
    if (value.IsEmpty()) return value;
    switch (type) {
        case FieldType::Integer:
            if (value.IsInteger()) return value;
            if (auto n = value.ToInteger()) return Value(static_cast<long long>(*n));
            return {};
        case FieldType::Double:
            if (value.IsDouble()) return value;
            if (auto n = value.ToNumber()) return Value(*n);
            return {};
        case FieldType::Text:
            return value.IsText() ? value : Value(value.ToText());
        case FieldType::Date:
            if (auto d = value.ToDate()) return Value(*d);
            return {};
        case FieldType::Boolean:
            if (auto b = value.ToBool()) return Value(*b);
            return {};
    }
    return {};
}

// Returns -1, 0 or 1 and serves both selection and sorting. Empty values equal each other and come
// before everything else. Otherwise dates, then numbers, then text without regard to case are
// tried, falling to the next kind when either side does not convert.
int CompareValues(const Value& a, const Value& b) {
    if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() == b.IsEmpty() ? 0 : (a.IsEmpty() ? -1 : 1);
    if (a.IsDate() || b.IsDate()) {
        auto da = a.ToDate(), db = b.ToDate();
        if (da && db) {
            if (da->date() != db->date()) return da->date() < db->date() ? -1 : 1;
            if (da->time() != db->time()) return da->time() < db->time() ? -1 : 1;
            return 0;
        }
    }
    // Two texts are compared as text even if both look like numbers: "10" comes before "9". With a
    // number on one side, 10 against "9" is compared by value and gives 1.
    if (!a.IsText() || !b.IsText()) {
        auto na = a.ToNumber(), nb = b.ToNumber();
        if (na && nb) return *na < *nb ? -1 : (*na > *nb ? 1 : 0);
    }
    const int c =
        QString::compare(QString::fromStdString(a.ToText()), QString::fromStdString(b.ToText()), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// An unknown parameter gives an empty Value, just like one whose current value is empty; Selected
// turns both into an error.
Value ParameterValue(ReportState& st, const std::string& name) {
    ParameterField* p = st.parameters.Find(name);
    return p ? p->CurrentValue() : Value();
}

namespace {

std::vector<Row> ReadSource(IDataSource& source, const TableDef& def, ReadProgress& progress) {
    std::vector<Row> rows;
    const std::vector<int> map = MapSourceFields(source, def);
    const std::int64_t count = source.GetRowCount();
    // A negative count adds nothing to the total, and the loop below then reads no rows.
    progress.total += std::max<std::int64_t>(count, 0);
    if (!source.MoveToFirstRow()) throw EngineError("The data source of table '" + def.name + "' refused to start");
    // The row count bounds the walk, so a source that never reports its
    // end cannot keep the engine reading.
    for (std::int64_t i = 0; i < count && !source.IsPastLastRow(); ++i) {
        Row row;
        row.reserve(map.size());
        for (size_t f = 0; f < map.size(); ++f) {
            // A field the source refuses has no value in this row; the
            // row's other fields and the other rows still show.
            Value v;
            if (!source.GetFieldValue(map[f], v)) v = Value();
            row.push_back(ConvertTo(v, def.fields[f].type));
        }
        rows.push_back(std::move(row));
        progress.Step();
        if (!source.MoveToNextRow()) break;
    }
    return rows;
}

std::vector<Row> ReadTable(ReportState& st, int index, ReadProgress& progress) {
    Table& table = *ReportState::Tables(st.database)[static_cast<size_t>(index)];
    TableDef& def = ReportState::Def(table);
    std::vector<Row> rows;
    if (def.source) {
        // The guard covers the entire walk, so an exception from any source call on any row also
        // names the table.
        return Guarded(def, [&] { return ReadSource(*def.source, def, progress); });
    }
    if (!def.sqliteTable.empty()) {
        SqliteTable sql(def.sqlitePath, def.sqliteTable);
        const std::vector<int> map = sql.MapFields(def);
        while (sql.Next()) {
            Row row;
            row.reserve(map.size());
            for (size_t f = 0; f < map.size(); ++f) row.push_back(ConvertTo(sql.Column(map[f]), def.fields[f].type));
            rows.push_back(std::move(row));
            // SQLite gives no row count in advance, so the total grows with the rows. It is raised
            // before Step so that the callback does not see more records than the total.
            ++progress.total;
            progress.Step();
        }
    } else {
        throw EngineError("Table '" + def.name + "' of report '" + (st.name.empty() ? st.path : st.name) +
                          "' is not bound to any data");
    }
    return rows;
}

// A key for joining: equal values (in CompareValues' sense, for the usual
// types) give equal keys.
std::string JoinKey(const Value& v) {
    if (v.IsEmpty()) return {};
    if (v.IsDate()) return "d" + v.ToText();
    // Integers, doubles and booleans all pass through the same number form, so integer 5 and
    // double 5.0 share a key. The leading letter keeps the kinds apart.
    if (v.IsNumber() || v.IsBool()) return "n" + Value(*v.ToNumber()).ToText();
    // Numeric text gets the number key too, so a text column holding "5" joins an integer column
    // holding 5.
    if (auto n = v.ToNumber()) return "n" + Value(*n).ToText();
    return "t" + QString::fromStdString(v.ToText()).toCaseFolded().toStdString();
}

// All conditions must hold; an empty selection accepts every record. An empty field counts as
// lower than any non-empty operand, so Less, LessOrEqual and NotEqual accept it.
bool Selected(ReportState& st, const Row& record) {
    for (const SelectionDef& c : st.selection) {
        const auto operand = [&](const FieldRef& ref, const Value& constant) {
            if (ref.kind != RefKind::Parameter) return constant;
            Value v = ParameterValue(st, ref.field);
            if (v.IsEmpty()) throw EngineError("Parameter '" + ref.field + "' has no value for the record selection");
            return v;
        };
        const Value& field = record[static_cast<size_t>(c.field.column)];
        const int low = CompareValues(field, operand(c.low, c.lowConstant));
        bool ok = false;
        switch (c.op) {
            case SelectionOp::Between:
                // Both bounds are included: 10 to 20 accepts 10 and 20. The high operand is
                // evaluated only once the low bound is met.
                ok = low >= 0 && CompareValues(field, operand(c.high, c.highConstant)) <= 0;
                break;
            case SelectionOp::Equal:
                ok = low == 0;
                break;
            case SelectionOp::NotEqual:
                ok = low != 0;
                break;
            case SelectionOp::Less:
                ok = low < 0;
                break;
            case SelectionOp::LessOrEqual:
                ok = low <= 0;
                break;
            case SelectionOp::Greater:
                ok = low > 0;
                break;
            case SelectionOp::GreaterOrEqual:
                ok = low >= 0;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::vector<Row> ReadRecords(ReportState& st, ReadProgress& progress) {
    auto& tables = ReportState::Tables(st.database);
    if (tables.empty()) return {};
    const size_t width = st.columnSource.size();
    std::vector<int> firstColumn(tables.size(), 0);
    // Walking backwards makes the last write for each table its lowest column. With columns from
    // tables 0, 0, 1, 1, 1 the result is {0, 2}. The place lambda adds the field number to this
    // start, so a table's columns must be adjacent and in field order.
    for (size_t c = width; c-- > 0;) firstColumn[static_cast<size_t>(st.columnSource[c].first)] = static_cast<int>(c);

    std::vector<std::vector<Row>> tableRows;
    for (size_t t = 0; t < tables.size(); ++t) tableRows.push_back(ReadTable(st, static_cast<int>(t), progress));

    const auto place = [&](Row& record, size_t table, const Row& row) {
        for (size_t f = 0; f < row.size(); ++f) record[static_cast<size_t>(firstColumn[table]) + f] = row[f];
    };
    // Tables that are neither the detail table nor joined lend every record
    // the values of their first row.
    std::vector<bool> joined(tables.size(), false);
    joined[static_cast<size_t>(st.detailTable)] = true;
    for (const TableLink& link : st.links) joined[static_cast<size_t>(link.toTable)] = true;
    // Columns of an unjoined table without rows, and of link targets until their link is
    // processed, stay empty in this template record.
    Row base(width);
    for (size_t t = 0; t < tables.size(); ++t)
        if (!joined[t] && !tableRows[t].empty()) place(base, t, tableRows[t].front());

    std::vector<Row> records;
    records.reserve(tableRows[static_cast<size_t>(st.detailTable)].size());
    for (const Row& row : tableRows[static_cast<size_t>(st.detailTable)]) {
        Row record = base;
        place(record, static_cast<size_t>(st.detailTable), row);
        records.push_back(std::move(record));
    }
    // Links run in their stored order, so a link may start from a column that an earlier link
    // filled.
    for (const TableLink& link : st.links) {
        std::multimap<std::string, size_t> index;
        const auto& rows = tableRows[static_cast<size_t>(link.toTable)];
        for (size_t r = 0; r < rows.size(); ++r) {
            std::string key = JoinKey(rows[r][static_cast<size_t>(link.toField)]);
            // Empty keys are left out, so an empty value joins nothing, not even another empty
            // value.
            if (!key.empty()) index.emplace(std::move(key), r);
        }
        std::vector<Row> joinedRecords;
        for (Row& record : records) {
            const std::string key = JoinKey(record[static_cast<size_t>(link.fromColumn)]);
            auto [begin, end] = key.empty() ? std::make_pair(index.end(), index.end()) : index.equal_range(key);
            if (begin == end) {
                // A record without a match is kept, with the linked table's columns left as they
                // were, so a join does not drop detail rows.
                joinedRecords.push_back(std::move(record));
                continue;
            }
            // Each match yields its own copy, in the linked table's row order. Three records with
            // 2, 0 and 1 matches become 2 + 1 + 1 = 4.
            for (auto it = begin; it != end; ++it) {
                Row copy = record;
                place(copy, static_cast<size_t>(link.toTable), rows[it->second]);
                joinedRecords.push_back(std::move(copy));
            }
        }
        records = std::move(joinedRecords);
    }

    std::vector<Row> selected;
    selected.reserve(records.size());
    // Selection waits until the joins are done because a condition may test a column of any table;
    // each joined copy is judged separately.
    for (Row& record : records)
        if (Selected(st, record)) selected.push_back(std::move(record));

    // Groups order the records first, then the sort fields.
    std::vector<std::pair<int, bool>> keys;
    for (const GroupDef& g : st.groups) keys.emplace_back(g.field.column, g.descending);
    for (const auto& s : st.sorts) {
        // The column map is looked up with a lower-case "table.field" key, so the sort field's own
        // spelling does not matter.
        auto it = st.columns.find(LowerAscii(s->table + "." + s->field));
        if (it == st.columns.end()) throw EngineError("The sort field " + s->table + "." + s->field + " is unknown");
        keys.emplace_back(it->second, s->descending);
    }
    // The first key that differs decides, and descending only flips its sign. The sort is stable,
    // so records equal in all keys keep the order in which they were read and joined.
    if (!keys.empty())
        std::stable_sort(selected.begin(), selected.end(), [&](const Row& a, const Row& b) {
            for (const auto& [column, descending] : keys) {
                const int c = CompareValues(a[static_cast<size_t>(column)], b[static_cast<size_t>(column)]);
                if (c != 0) return descending ? c > 0 : c < 0;
            }
            return false;
        });
    return selected;
}

}  // namespace detail
}  // namespace reng
