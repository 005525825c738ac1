/*
 * Builds a tree of database rows in memory and turns it into parameterised SQLite INSERT
 * statements, masters before details. Setting a column starts a record and opens the shared
 * connection; the row's destructor or Flush then writes it. A detail that ends before its master
 * is replaced in the master's list by a heap copy, which is written once the master's key is
 * known. The connection and the count of its users are plain globals with no locking here, and the
 * connection is let go when that count reaches zero.
 */
#include "console/reports/report_table_rows.h"

#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/document/main_loop.h"
#include "console/text/text_lookup.h"

#include <sqlite3.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <new>

namespace reports {

namespace {

sqlite3* g_connection = nullptr;
// The connection a database run lends the rows (not closed by them).
sqlite3* g_lent = nullptr;
// Counts open rows and guards, not pending copies: a copy is written while the master that holds
// it is still counted.
int g_liveRows = 0;
int g_openings = 0;
radurad::MessageBoxService* g_boxes = nullptr;
std::string g_noMemoryText;    // a row cannot get its memory
std::string g_databaseName;    // the database's path cannot be had

// Finalizes on scope exit, so a throw from Fail() leaks no statement; finalizing null does
// nothing.
struct RowStatement {
    sqlite3_stmt* s = nullptr;
    ~RowStatement() { sqlite3_finalize(s); }
};

// SQL cannot bind a table or column name as a parameter, so the name is checked before it is put
// into the statement text.
std::string QuotedRowName(const std::string& identifier) {
    if (!IsPlainIdentifier(identifier)) throw ReportRowError("Not a table or column name: " + identifier);
    return "\"" + identifier + "\"";
}

// i counts from 1, as SQLite numbers its parameters. Text is copied by SQLite (SQLITE_TRANSIENT),
// and a date goes in as its day number.
void Bind(sqlite3_stmt* s, int i, const ColumnValue& value) {
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                sqlite3_bind_null(s, i);
            else if constexpr (std::is_same_v<V, std::string>)
                sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            else if constexpr (std::is_same_v<V, DateValue>)
                sqlite3_bind_double(s, i, v.days);
            else
                sqlite3_bind_int64(s, i, static_cast<sqlite3_int64>(v));
        },
        value);
}

[[noreturn]] void Fail() {
    // Without a connection the failure has no text of its own: the row's box
    // then shows the database write error.
    throw ReportRowError(g_connection ? sqlite3_errmsg(g_connection) : "");
}

// A lent connection is only forgotten, since the run that lent it closes it. The next use opens or
// borrows again.
void ReleaseRow() {
    if (--g_liveRows == 0 && g_connection) {
        if (g_connection != g_lent) sqlite3_close_v2(g_connection);
        g_connection = nullptr;
    }
}

// The copy of a detail row that waits for its master's key.
class CReportPendingRow : public CReportRowNode {
public:
    // The base copy takes over the values and the three links too, so the copy already points at
    // the same master, next sibling and first detail.
    explicit CReportPendingRow(const CReportRowNode& row) : CReportRowNode(row) {}
    ~CReportPendingRow() override { DropDetails(); }
    bool IsPending() const override { return true; }
    using CReportRowNode::m_firstDetail;
    using CReportRowNode::m_master;
    using CReportRowNode::m_nextDetail;
};

}  // namespace

void CReportDatabaseNames() {
    g_noMemoryText = text::GetSectionText("REPORTS.Errors", "IDErrorDBNoMem");
    g_databaseName = text::GetSectionText("REPORTS.Errors", "IDErrorDBName");
}

// A connection already in use wins over a loan made later; the loan is then taken up only after
// the current one is released.
void OpenRowConnection() {
    if (g_connection) return;
    if (g_lent) {
        g_connection = g_lent;
        return;
    }
    const std::string path = GetDatabasePath(kReportDatabaseFile);
    // A data folder that cannot be named, or a path longer than the system
    // takes, is told as the database's name, not as a failed open.
    if (path.empty() || path.size() >= PATH_MAX) throw ReportRowError(g_databaseName);
    sqlite3* db = nullptr;
    // Without the create flag a missing database file is an error and no empty one is made.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        const std::string text = db ? sqlite3_errmsg(db) : text::GetTranslatedText("IDMsgADODatabaseWrapper_cpp1");
        // SQLite can hand back a handle even when opening fails. It has to be closed, but only
        // after its error text has been copied.
        sqlite3_close(db);
        throw ReportRowError(text);
    }
    sqlite3_busy_timeout(db, 2000);
    g_connection = db;
    ++g_openings;
}

void LendRowConnection(sqlite3* db) {
    // Rows already on the loan move with it. When db is null they are left without a connection,
    // and WriteRecord opens one again.
    if (g_connection && g_connection == g_lent) g_connection = db;
    g_lent = db;
}

bool RowConnectionIsOpen() {
    return g_connection != nullptr;
}

int RowConnectionOpenings() {
    return g_openings;
}

void SetReportRowMessageBoxes(radurad::MessageBoxService* boxes) {
    g_boxes = boxes;
}

radurad::MessageBoxService* ReportRowMessageBoxes() {
    return g_boxes;
}

// ---------------------------------------------------------------- row nodes

void CReportRowNode::OpenNewRecord() {
    if (m_newRecord) return;
    OpenRowConnection();
    m_values.clear();
    m_newRecord = true;
}

void CReportRowNode::SetValue(const std::string& column, const ColumnValue& value) {
    OpenNewRecord();
    m_values[column] = value;
}

// With no new record this writes nothing and repeats the last key, so flushing twice inserts one
// row.
ColumnValue CReportRowNode::WriteRecord() {
    if (!m_newRecord) return m_lastKey;
    if (!g_connection) OpenRowConnection();
    std::string names, marks;
    // The map's order fixes both the name list and the later binding. Columns A and B give "A","B"
    // with ?,? and are bound as 1 and 2.
    for (const auto& [column, value] : m_values) {
        names += (names.empty() ? "" : ",") + QuotedRowName(column);
        marks += marks.empty() ? "?" : ",?";
    }
    const std::string table = QuotedRowName(m_table);
    const std::string sql = m_values.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                                             : "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
    RowStatement insert;
    if (sqlite3_prepare_v2(g_connection, sql.c_str(), -1, &insert.s, nullptr) != SQLITE_OK) Fail();
    int i = 1;
    for (const auto& [column, value] : m_values) Bind(insert.s, i++, value);
    if (sqlite3_step(insert.s) != SQLITE_DONE) Fail();
    // Reached only after a successful insert. After a failure the record stays new, so a row whose
    // Flush threw tries once more in its destructor.
    m_newRecord = false;
    m_written = true;
    m_lastKey = std::monostate{};
    if (m_ownKey.empty()) return m_lastKey;
    // The own key as the database holds it (an identity gets its number here).
    RowStatement select;
    const std::string query = "SELECT " + QuotedRowName(m_ownKey) + " FROM " + table + " WHERE rowid = ?";
    if (sqlite3_prepare_v2(g_connection, query.c_str(), -1, &select.s, nullptr) != SQLITE_OK) Fail();
    // Must run before another insert on this connection, which would change the last rowid.
    sqlite3_bind_int64(select.s, 1, sqlite3_last_insert_rowid(g_connection));
    if (sqlite3_step(select.s) != SQLITE_ROW) Fail();
    switch (sqlite3_column_type(select.s, 0)) {
        case SQLITE_INTEGER: {
            const sqlite3_int64 v = sqlite3_column_int64(select.s, 0);
            // A key beyond 32 bits is kept as text: 3000000000 becomes "3000000000".
            if (v >= INT32_MIN && v <= INT32_MAX)
                m_lastKey = static_cast<int32_t>(v);
            else
                m_lastKey = std::to_string(v);
            break;
        }
        case SQLITE_NULL:
            break;
        case SQLITE_FLOAT:
            m_lastKey = DateValue{sqlite3_column_double(select.s, 0)};
            break;
        default:
            m_lastKey = std::string(reinterpret_cast<const char*>(sqlite3_column_text(select.s, 0)));
    }
    return m_lastKey;
}

// Unlinks each detail before touching it, so a throw leaves the rest of the list intact for
// DropDetails. An open detail loses its master here and later ends as a top row, writing itself
// with the key it was given.
void CReportRowNode::HandKeyToDetails(const ColumnValue& key) {
    while (CReportRowNode* d = m_firstDetail) {
        m_firstDetail = d->m_nextDetail;
        d->m_nextDetail = nullptr;
        d->m_master = nullptr;
        if (!d->m_referenceKey.empty()) d->SetValue(d->m_referenceKey, key);
        if (!d->IsPending()) continue;  // an open row is written when it ends
        // Frees the copy even when its write throws.
        std::unique_ptr<CReportRowNode> pending(d);
        const ColumnValue own = d->WriteRecord();
        d->HandKeyToDetails(own);
    }
}

// Pending copies are deleted, and their destructor does the same for their own details. Open
// details are only detached.
void CReportRowNode::DropDetails() {
    while (CReportRowNode* d = m_firstDetail) {
        m_firstDetail = d->m_nextDetail;
        d->m_nextDetail = nullptr;
        d->m_master = nullptr;
        if (d->IsPending()) delete d;
    }
}

// ---------------------------------------------------------------- columns

void CReportColumn::SetInt(int32_t value) {
    m_row.SetValue(m_column, value);
}

void CReportColumn::SetBool(int32_t value) {
    // Only the low byte counts: 256 gives 0, while 2 and -1 give 1.
    m_row.SetValue(m_column, int32_t{(value & 0xFF) != 0});
}

void CReportColumn::SetText(const std::string& text) {
    m_row.SetValue(m_column, text);
}

void CReportColumn::SetDate(double dateValue) {
    m_row.SetValue(m_column, DateValue{dateValue});
}

// ---------------------------------------------------------------- rows

CReportTableRow::CReportTableRow(CReportTableRow* master, std::string table, std::string ownKey,
                                 std::string referenceKey, const CReportRowKey* keySource)
    : CReportRowNode(std::move(table), std::move(ownKey), std::move(referenceKey)) {
    // Linking at the front makes the list run newest first: details created A, B, C are handed the
    // key as C, B, A.
    if (master) {
        m_master = master;
        m_nextDetail = master->m_firstDetail;
        master->m_firstDetail = this;
    }
    // Counted before SetValue, which may open the connection. A throwing constructor gets no
    // destructor call, so the handler below undoes the link and the count itself.
    ++g_liveRows;
    try {
        if (master && keySource && !keySource->column.empty() && !m_referenceKey.empty())
            SetValue(m_referenceKey, keySource->value);
    } catch (...) {
        if (master) master->m_firstDetail = m_nextDetail;
        ReleaseRow();
        try {
            // Rethrown to sort by type: running out of memory becomes a ReportRowError with the
            // prepared text, anything else passes on unchanged.
            throw;
        } catch (const std::bad_alloc&) {
            throw ReportRowError(g_noMemoryText);
        }
    }
}

const CReportRowKey& CReportTableRow::Flush() {
    // Lets a top row with no column set be written too, with the table's default values.
    if (!m_written) OpenNewRecord();
    if (m_master) {
        m_key = {};
        return m_key;
    }
    const ColumnValue key = WriteRecord();
    m_key = {m_ownKey, key};
    HandKeyToDetails(key);
    return m_key;
}

void CReportTableRow::ShowFailure(const std::string& text) const {
    // A fill runs on the shared work's thread: its box is posted to the
    // user-interface thread.
    // A failure without a text of its own is the database write error.
    radurad::ShowOrPostBox(g_boxes, text.empty() ? text::GetSectionText("REPORTS.Errors", "IDErrorAnonDBWrite") : text,
                           radurad::mb::kOk | radurad::mb::kIconError);
}

// Failures are shown here because an exception must not leave a destructor.
CReportTableRow::~CReportTableRow() {
    try {
        if (!m_master) {
            // A top row that never had a column set and was not flushed is not inserted, and its
            // pending details are dropped. One flushed earlier hands its last key to details added
            // since.
            if (m_newRecord) WriteRecord();
            if (m_written)
                HandKeyToDetails(m_lastKey);
            else
                DropDetails();  // no key will come: the details are not written
        } else {
            // The copy takes this row's place in its master's list and its details.
            auto* copy = new CReportPendingRow(*this);
            for (CReportRowNode** link = &m_master->m_firstDetail; *link; link = &(*link)->m_nextDetail)
                if (*link == this) {
                    *link = copy;
                    break;
                }
            // The details must point to the copy, because this row is about to be gone.
            for (CReportRowNode* d = copy->m_firstDetail; d; d = d->m_nextDetail) d->m_master = copy;
            m_firstDetail = nullptr;
        }
    } catch (const std::exception& e) {
        ShowFailure(e.what());
        DropDetails();
    }
    // Comes last, as the writes above and their error texts need the connection.
    ReleaseRow();
}

// Only raises the count and opens nothing; the first row to set a column does that, and the
// connection then outlives that row.
RowConnectionGuard::RowConnectionGuard() {
    ++g_liveRows;
}

RowConnectionGuard::~RowConnectionGuard() {
    ReleaseRow();
}

}  // namespace reports
