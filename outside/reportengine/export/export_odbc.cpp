// Export into an ODBC data source: the detail records become the rows of a
// new table named after the report, in one transaction. Values travel as
// bound parameters only; the table and column names are quoted with the
// driver's identifier quote, or reduced to letters, digits and underscores
// when the driver has none.
#include "outside/reportengine/export/export_common.h"
#include "outside/reportengine/export/export_data.h"
#include "outside/reportengine/export/report_export.h"

#include "platform/dynlib.h"

#include <sql.h>
#include <sqlext.h>

#include <QString>

#include <algorithm>
#include <cctype>
#include <set>

namespace reng {

namespace {

// The driver manager (unixODBC with its loader) is loaded on the first ODBC
// export or data source list, not with the program. Each call below stands
// in for the driver manager's function of the same name; without the library
// every call fails, as a driver manager without drivers would.
struct OdbcLibrary {
    // Looks up the functions by name and sets complete only at the end. When the library does not
    // open, the pointers stay null and complete stays false.
    OdbcLibrary() {
        if (!lib.open("libodbc.so.2")) return;
        // The pointer type comes from the member's own declaration, so the member and its lookup
        // cannot disagree about the signature.
        allocHandle = lib.function<decltype(allocHandle)>("SQLAllocHandle");
        bindParameter = lib.function<decltype(bindParameter)>("SQLBindParameter");
        connect = lib.function<decltype(connect)>("SQLConnect");
        dataSources = lib.function<decltype(dataSources)>("SQLDataSources");
        disconnect = lib.function<decltype(disconnect)>("SQLDisconnect");
        endTran = lib.function<decltype(endTran)>("SQLEndTran");
        execDirect = lib.function<decltype(execDirect)>("SQLExecDirect");
        execute = lib.function<decltype(execute)>("SQLExecute");
        freeHandle = lib.function<decltype(freeHandle)>("SQLFreeHandle");
        getDiagRec = lib.function<decltype(getDiagRec)>("SQLGetDiagRec");
        getInfo = lib.function<decltype(getInfo)>("SQLGetInfo");
        prepare = lib.function<decltype(prepare)>("SQLPrepare");
        setConnectAttr = lib.function<decltype(setConnectAttr)>("SQLSetConnectAttr");
        setEnvAttr = lib.function<decltype(setEnvAttr)>("SQLSetEnvAttr");
        // One missing function makes the whole library count as unusable. Callers can therefore
        // test this flag alone and need not check the pointer they use. A newly added entry must
        // be joined to this condition.
        complete = allocHandle && bindParameter && connect && dataSources && disconnect && endTran && execDirect &&
                   execute && freeHandle && getDiagRec && getInfo && prepare && setConnectAttr && setEnvAttr;
    }

    // The pointers below lead into this library, so it must stay open as long as they are used.
    platform::DynLib lib;
    bool complete = false;
    // The global ODBC functions appear only inside decltype, which takes their type without
    // calling them, so the program needs no link to the driver manager.
    decltype(&::SQLAllocHandle) allocHandle = nullptr;
    decltype(&::SQLBindParameter) bindParameter = nullptr;
    decltype(&::SQLConnect) connect = nullptr;
    decltype(&::SQLDataSources) dataSources = nullptr;
    decltype(&::SQLDisconnect) disconnect = nullptr;
    decltype(&::SQLEndTran) endTran = nullptr;
    decltype(&::SQLExecDirect) execDirect = nullptr;
    decltype(&::SQLExecute) execute = nullptr;
    decltype(&::SQLFreeHandle) freeHandle = nullptr;
    decltype(&::SQLGetDiagRec) getDiagRec = nullptr;
    decltype(&::SQLGetInfo) getInfo = nullptr;
    decltype(&::SQLPrepare) prepare = nullptr;
    decltype(&::SQLSetConnectAttr) setConnectAttr = nullptr;
    decltype(&::SQLSetEnvAttr) setEnvAttr = nullptr;
};

// Null when the driver manager cannot be loaded whole. Kept loaded to the end.
const OdbcLibrary* Odbc() {
    // The static is set up once, on the first call, and the language makes that safe between
    // threads. The object is not deleted, so the pointers stay valid during program shutdown. A
    // failed load is not tried again in the same run.
    static const OdbcLibrary* library = new OdbcLibrary;
    return library->complete ? library : nullptr;
}

// Picks the function through a pointer to member and passes the arguments on. Without the library
// it returns SQL_ERROR, so callers handle a missing driver manager by the same path as a failed
// call.
template <class F, class... A>
SQLRETURN CallOdbc(F OdbcLibrary::*entry, A... args) {
    const OdbcLibrary* odbc = Odbc();
    return odbc ? (odbc->*entry)(args...) : SQL_ERROR;
}

// This function and those after it carry the ODBC names inside namespace reng. Unqualified calls
// from reng and reng::exporting find them before the global declarations of sql.h, so the code
// below reads like ordinary ODBC code and still goes through the loaded library. A call written
// with a leading :: would bypass them.
SQLRETURN SQLAllocHandle(SQLSMALLINT type, SQLHANDLE parent, SQLHANDLE* out) {
    return CallOdbc(&OdbcLibrary::allocHandle, type, parent, out);
}
SQLRETURN SQLBindParameter(SQLHSTMT st, SQLUSMALLINT number, SQLSMALLINT io, SQLSMALLINT cType, SQLSMALLINT sqlType,
                           SQLULEN size, SQLSMALLINT digits, SQLPOINTER value, SQLLEN capacity, SQLLEN* length) {
    return CallOdbc(&OdbcLibrary::bindParameter, st, number, io, cType, sqlType, size, digits, value, capacity, length);
}
SQLRETURN SQLConnect(SQLHDBC dbc, SQLCHAR* source, SQLSMALLINT sourceLength, SQLCHAR* user, SQLSMALLINT userLength,
                     SQLCHAR* password, SQLSMALLINT passwordLength) {
    return CallOdbc(&OdbcLibrary::connect, dbc, source, sourceLength, user, userLength, password, passwordLength);
}
SQLRETURN SQLDataSources(SQLHENV env, SQLUSMALLINT direction, SQLCHAR* name, SQLSMALLINT nameCapacity,
                         SQLSMALLINT* nameLength, SQLCHAR* description, SQLSMALLINT descriptionCapacity,
                         SQLSMALLINT* descriptionLength) {
    return CallOdbc(&OdbcLibrary::dataSources, env, direction, name, nameCapacity, nameLength, description,
                    descriptionCapacity, descriptionLength);
}
SQLRETURN SQLDisconnect(SQLHDBC dbc) {
    return CallOdbc(&OdbcLibrary::disconnect, dbc);
}
SQLRETURN SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion) {
    return CallOdbc(&OdbcLibrary::endTran, type, handle, completion);
}
SQLRETURN SQLExecDirect(SQLHSTMT st, SQLCHAR* text, SQLINTEGER length) {
    return CallOdbc(&OdbcLibrary::execDirect, st, text, length);
}
SQLRETURN SQLExecute(SQLHSTMT st) {
    return CallOdbc(&OdbcLibrary::execute, st);
}
SQLRETURN SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    return CallOdbc(&OdbcLibrary::freeHandle, type, handle);
}
SQLRETURN SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state, SQLINTEGER* native,
                        SQLCHAR* message, SQLSMALLINT capacity, SQLSMALLINT* length) {
    return CallOdbc(&OdbcLibrary::getDiagRec, type, handle, record, state, native, message, capacity, length);
}
SQLRETURN SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT info, SQLPOINTER value, SQLSMALLINT capacity, SQLSMALLINT* length) {
    return CallOdbc(&OdbcLibrary::getInfo, dbc, info, value, capacity, length);
}
SQLRETURN SQLPrepare(SQLHSTMT st, SQLCHAR* text, SQLINTEGER length) {
    return CallOdbc(&OdbcLibrary::prepare, st, text, length);
}
SQLRETURN SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    return CallOdbc(&OdbcLibrary::setConnectAttr, dbc, attribute, value, length);
}
SQLRETURN SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    return CallOdbc(&OdbcLibrary::setEnvAttr, env, attribute, value, length);
}

}  // namespace

}  // namespace reng

namespace reng::exporting {

namespace {

// The first diagnostic of a handle, for the error the user sees.
std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
    // Five characters of state and the closing zero.
    SQLCHAR state[6] = {};
    SQLCHAR message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // An empty result means there is nothing to tell; Check then shows its own text without a
    // detail. This is also the outcome when the library is not loaded.
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length))) return {};
    return reinterpret_cast<const char*>(message);
}

// Owns one ODBC handle and frees it at the end of its scope. ODBC wants children freed before
// their parents, so declare the environment first, then the connection, then the statements; C++
// destroys them in reverse. Allocation does not throw, so test the object before using it.
class Handle {
public:
    Handle(SQLSMALLINT type, SQLHANDLE parent) : m_type(type) {
        // Set back to null on failure, so that the destructor and the bool test do not depend on
        // what a failed call left in the handle.
        if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &m_handle))) m_handle = SQL_NULL_HANDLE;
    }
    ~Handle() {
        if (m_handle != SQL_NULL_HANDLE) SQLFreeHandle(m_type, m_handle);
    }
    // A copy would free the same handle twice.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    SQLHANDLE get() const { return m_handle; }
    explicit operator bool() const { return m_handle != SQL_NULL_HANDLE; }
    // Throws with the handle's own diagnostic, so call it on the handle that was used in the
    // failed call, before another call on that handle replaces the message. SQL_SUCCESS_WITH_INFO
    // counts as success.
    void Check(SQLRETURN rc, const std::string& what) const {
        if (SQL_SUCCEEDED(rc)) return;
        const std::string detail = Diagnostic(m_type, m_handle);
        throw EngineError(what + (detail.empty() ? std::string() : ": " + detail));
    }

private:
    SQLSMALLINT m_type;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};

// ODBC demands the version on the environment before a connection can be allocated from it. A
// missing driver manager ends up here too, since the allocation has then failed and env is null.
void UseOdbc3(const Handle& env) {
    if (!env ||
        !SQL_SUCCEEDED(SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
        throw EngineError("The ODBC driver manager cannot be set up");
}

// Makes a name fit to stand in the SQL text, where it cannot travel as a parameter. With a quote
// character the name keeps its letters and a quote inside it is doubled: a"b becomes "a""b".
std::string Quoted(const std::string& name, const std::string& quote) {
    // ODBC reports a single blank when the driver does not support quoted identifiers; the empty
    // string comes from a failed query in ExportOdbc.
    if (quote.empty() || quote == " ") {
        std::string plain;
        // The unsigned type matters, because isalnum is undefined for negative values. The test
        // goes byte by byte, and a blank turns into an underscore: Net Sales becomes Net_Sales.
        for (unsigned char c : name) plain += std::isalnum(c) ? static_cast<char>(c) : '_';
        // A bare SQL name may not start with a digit, so 2024 becomes C_2024. An empty name
        // becomes C_.
        if (plain.empty() || std::isdigit(static_cast<unsigned char>(plain.front()))) plain.insert(0, "C_");
        return plain;
    }
    std::string out = quote;
    for (size_t from = 0;;) {
        const size_t at = name.find(quote, from);
        // Copies the part before the next quote, or the rest of the name when there is none, after
        // which the loop ends.
        out.append(name, from, at == std::string::npos ? std::string::npos : at - from);
        if (at == std::string::npos) break;
        out += quote + quote;
        from = at + quote.size();
    }
    return out + quote;
}

// The column types of the new table: BIGINT, DOUBLE PRECISION and VARCHAR. ExportOdbc picks the
// buffer and the binding of a value by the same kind.
enum class Kind { Integer, Double, Text };

// A column holds integers or numbers only when every value of it does.
Kind ColumnKind(const DetailRecords& records, size_t column) {
    bool any = false, integers = true;
    for (const auto& row : records.values) {
        // Missing and empty values do not decide the type, since they are stored as NULL, which
        // fits into a column of each kind.
        if (column >= row.size() || row[column].IsEmpty()) continue;
        // One value that is not a number makes the whole column text, whatever came before it.
        if (!row[column].IsNumber()) return Kind::Text;
        any = true;
        integers = integers && row[column].IsInteger();
    }
    // A column without a single value has nothing to judge by and becomes text.
    if (!any) return Kind::Text;
    // The values 1 and 2 give an integer column, 1 and 2.5 a double column.
    return integers ? Kind::Integer : Kind::Double;
}

// Distinct, non-empty column names.
std::vector<std::string> ColumnNames(const DetailRecords& records, size_t count) {
    std::vector<std::string> names;
    std::set<QString> seen;
    for (size_t c = 0; c < count; ++c) {
        std::string base = c < records.columns.size() ? records.columns[c] : std::string();
        // Numbered from 1 by position, so an unnamed third column becomes Column3.
        if (base.empty()) base = "Column" + std::to_string(c + 1);
        std::string name = base;
        // The insert reports false when the name is already taken, and the number then goes up
        // until one is free. Names are compared without regard to case, as many databases do:
        // Amount, amount, Amount become Amount, amount_2, Amount_3.
        for (int n = 2; !seen.insert(QString::fromStdString(name).toCaseFolded()).second; ++n)
            name = base + "_" + std::to_string(n);
        names.push_back(name);
    }
    return names;
}

}  // namespace

// Collects the records and checks them before connecting, then builds both statements, and finally
// creates and fills the table in one transaction. Failures up to the start of the transaction
// leave the data source as it was.
void ExportOdbc(Report& report, const ExportOptions& options) {
    const std::string& source = options.odbcDataSourceName;
    if (source.empty()) throw EngineError("No ODBC data source was chosen");
    View& view = report.MainView();
    view.FormatPages();
    const DetailRecords& records = view.Records();
    // The longest row counts as well, so that values beyond the named columns get a column of
    // their own.
    size_t columns = records.columns.size();
    for (const auto& row : records.values) columns = std::max(columns, row.size());
    // The test is for columns, not rows: a report with named columns and no records still makes an
    // empty table.
    if (columns == 0) throw EngineError("The report has no records to export");

    Handle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    UseOdbc3(env);
    Handle dbc(SQL_HANDLE_DBC, env.get());
    if (!dbc) throw EngineError("The ODBC driver manager cannot be set up");
    // No user or password is handed over, so the data source's own settings must be enough to log
    // in. The cast is needed because the ODBC interface takes a pointer to non-const text.
    dbc.Check(SQLConnect(dbc.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(source.c_str())), SQL_NTS, nullptr,
                         0, nullptr, 0),
              "The data source \"" + source + "\" cannot be opened");
    // Declared after dbc, so it runs before the connection handle is freed, and after a successful
    // connect, so a failed connection is not closed. ODBC does not allow a connected handle to be
    // freed.
    struct Disconnect {
        SQLHDBC h;
        ~Disconnect() { SQLDisconnect(h); }
    } disconnect{dbc.get()};

    char quoteBuffer[8] = {};
    SQLSMALLINT quoteLength = 0;
    // A driver that does not answer is treated as having no quote, which sends Quoted down its
    // plain path.
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc.get(), SQL_IDENTIFIER_QUOTE_CHAR, quoteBuffer, sizeof quoteBuffer, &quoteLength)))
        quoteBuffer[0] = '\0';
    const std::string quote = quoteBuffer;

    const std::vector<std::string> names = ColumnNames(records, columns);
    std::vector<Kind> kinds;
    std::string create = "CREATE TABLE " + Quoted(ReportTitle(report), quote) + " (";
    std::string insert = "INSERT INTO " + Quoted(ReportTitle(report), quote) + " (";
    std::string marks;
    // Builds the column list of both statements and the parameter marks in one pass, so that name,
    // type and mark of a column share one position. Columns A and B give INSERT INTO ... (A, B)
    // VALUES (?, ?).
    for (size_t c = 0; c < columns; ++c) {
        kinds.push_back(ColumnKind(records, c));
        std::string type = kinds[c] == Kind::Integer ? "BIGINT" : "DOUBLE PRECISION";
        if (kinds[c] == Kind::Text) {
            // As wide as the widest text, in characters.
            size_t width = 1;
            for (size_t r = 0; r < records.values.size(); ++r)
                width = std::max(width, static_cast<size_t>(
                                            QString::fromStdString(RecordText(records, r, c, options)).size()));
            // The width starts at 1, because a column whose texts are all empty would otherwise
            // ask for VARCHAR(0), which databases commonly refuse.
            type = "VARCHAR(" + std::to_string(width) + ")";
        }
        create += (c ? ", " : "") + Quoted(names[c], quote) + " " + type;
        insert += (c ? ", " : "") + Quoted(names[c], quote);
        marks += c ? ", ?" : "?";
    }
    create += ")";
    insert += ") VALUES (" + marks + ")";

    // Everything or nothing: a failed row takes the table away again.
    dbc.Check(SQLSetConnectAttr(dbc.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
              "The data source \"" + source + "\" cannot take the export");
    // From here on an exception leads to the rollback below. The statements are declared inside
    // the block, so they are already freed when the handler runs.
    try {
        {
            // The inner scope frees this statement before the one for the rows is opened.
            Handle st(SQL_HANDLE_STMT, dbc.get());
            if (!st) throw EngineError("The data source cannot take statements");
            st.Check(SQLExecDirect(st.get(), reinterpret_cast<SQLCHAR*>(create.data()), SQL_NTS),
                     "The table cannot be made");
        }
        Handle st(SQL_HANDLE_STMT, dbc.get());
        if (!st) throw EngineError("The data source cannot take statements");
        // Prepared once and executed per record, with just the bound values changing in between.
        st.Check(SQLPrepare(st.get(), reinterpret_cast<SQLCHAR*>(insert.data()), SQL_NTS), "The rows cannot be added");
        // ODBC reads a bound buffer at execution and not at binding, so values and lengths must
        // outlive the loop over the columns. The vectors get their full size here and do not grow,
        // which keeps the element addresses valid.
        std::vector<std::string> texts(columns);
        std::vector<SQLBIGINT> integers(columns);
        std::vector<double> doubles(columns);
        std::vector<SQLLEN> lengths(columns);
        for (size_t r = 0; r < records.values.size(); ++r) {
            const auto& row = records.values[r];
            for (size_t c = 0; c < columns; ++c) {
                // ODBC numbers parameters from 1.
                const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(c + 1);
                // A row that is too short is treated like one with empty values: the missing ones
                // are stored as NULL.
                const bool empty = c >= row.size() || row[c].IsEmpty();
                SQLRETURN rc;
                if (kinds[c] == Kind::Integer) {
                    integers[c] = empty ? 0 : row[c].ToInteger().value_or(0);
                    // For the fixed-size types the length carries no size and serves to mark NULL.
                    // The 0 stored in the value is then not looked at.
                    lengths[c] = empty ? SQL_NULL_DATA : 0;
                    rc = SQLBindParameter(st.get(), number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                          &integers[c], 0, &lengths[c]);
                } else if (kinds[c] == Kind::Double) {
                    doubles[c] = empty ? 0 : row[c].ToNumber().value_or(0);
                    // The same marking as for integers.
                    lengths[c] = empty ? SQL_NULL_DATA : 0;
                    rc = SQLBindParameter(st.get(), number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                          &doubles[c], 0, &lengths[c]);
                } else {
                    // Assigning a longer text can move its buffer, so the pointer from the
                    // previous record may no longer hold. That is why the parameters are bound
                    // again for every row.
                    texts[c] = empty ? std::string() : RecordText(records, r, c, options);
                    lengths[c] = empty ? SQL_NULL_DATA : static_cast<SQLLEN>(texts[c].size());
                    // The column size is raised to at least 1 because many drivers reject 0, which
                    // an empty or NULL text would give. The true length still goes through
                    // lengths, so an empty text stays empty.
                    rc = SQLBindParameter(st.get(), number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                          std::max<SQLULEN>(1, texts[c].size()), 0, texts[c].data(),
                                          static_cast<SQLLEN>(texts[c].size()), &lengths[c]);
                }
                st.Check(rc, "The rows cannot be added");
            }
            // The driver takes the values from the buffers during this call, after which the next
            // record may overwrite them.
            st.Check(SQLExecute(st.get()), "The rows cannot be added");
        }
        // Stands inside the try block, so a refused commit is rolled back as well.
        dbc.Check(SQLEndTran(SQL_HANDLE_DBC, dbc.get(), SQL_COMMIT), "The rows cannot be saved");
    } catch (...) {
        // The result is ignored, so that the user sees the error that caused the rollback. It also
        // has to come before the disconnect, which ODBC refuses while a transaction is open.
        SQLEndTran(SQL_HANDLE_DBC, dbc.get(), SQL_ROLLBACK);
        throw;
    }
}

}  // namespace reng::exporting

namespace reng {

// Lists the name and description of the data sources known to the driver manager. Without a driver
// manager UseOdbc3 throws, the error is caught here, and the list comes back empty, so callers
// need no error handling of their own for that case.
std::vector<std::pair<std::string, std::string>> OdbcDataSources() {
    using exporting::Handle;
    using exporting::UseOdbc3;
    std::vector<std::pair<std::string, std::string>> sources;
    try {
        Handle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
        UseOdbc3(env);
        // One more than the longest allowed name, for the closing zero.
        SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
        // A longer description is cut to the buffer and reported as SQL_SUCCESS_WITH_INFO, which
        // passes the test below, so the source is still listed.
        SQLCHAR description[300];
        SQLSMALLINT nameLength = 0, descriptionLength = 0;
        // The first call starts the list from the beginning, and the later ones continue from the
        // position the environment keeps.
        for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
            const SQLRETURN rc = SQLDataSources(env.get(), direction, name, sizeof name, &nameLength, description,
                                                sizeof description, &descriptionLength);
            // The end of the list, SQL_NO_DATA, is not a success code and leaves the loop here. A
            // real error ends it the same way and keeps the sources found so far.
            if (!SQL_SUCCEEDED(rc)) break;
            sources.emplace_back(reinterpret_cast<const char*>(name), reinterpret_cast<const char*>(description));
        }
    } catch (const EngineError&) {
        // No driver manager: no data sources.
    }
    return sources;
}

}  // namespace reng
