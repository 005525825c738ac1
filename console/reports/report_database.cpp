/*
 * Keeps the report tables in an SQLite file and holds the raw record buffers the reports are made
 * from. Opening a file also brings its tables, added columns and template views up to date in one
 * transaction, and the wrapper counts as open only after that commits. Rows are then written
 * within BeginTransaction and CommitTransaction, either through the connection lent to the row
 * functions or through a Recordset, which collects one row and has the wrapper insert it. The
 * record slots are independent of the database: a slot is filled once and then read as a span.
 * Database failures are shown as message boxes and come back as false, null or 0.
 */
#include "console/reports/report_database.h"

#include "console/document/main_loop.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/document/paths.h"
#include "console/reports/report_table_rows.h"
#include "console/reports/tables/assign_tables.h"
#include "console/reports/tables/custom_tables.h"
#include "console/reports/tables/hourly_tables.h"
#include "console/reports/tables/mbxinfo_tables.h"
#include "console/reports/tables/port_tables.h"
#include "console/reports/tables/status_tables.h"
#include "console/reports/tables/usage_tables.h"
#include "console/text/text_lookup.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace reports {

namespace {

// Zero cannot stand for "no count", because several slots do have their count at offset 0.
constexpr size_t kNoCount = SIZE_MAX;

// How a slot's buffer is laid out: a fixed block (no count), or a count
// (unsigned 16 bits at countAt) and records from recordsAt.
struct SlotLayout {
    // A capacity of 0 marks a slot without a layout; SetSlotData refuses such a slot.
    size_t capacity = 0;
    size_t countAt = kNoCount;
    size_t recordsAt = 0;
    size_t recordSize = 0;
    size_t maxRecords = 0;
};

SlotLayout LayoutOf(int slot) {
    auto counted = [](size_t countAt, size_t recordsAt, size_t size, size_t max) {
        // The capacity follows from the layout: the mailbox assignment slot takes 4 + 60 * 1024 =
        // 61444 bytes, the call account slot 12 + 32 * 2000 = 64012.
        return SlotLayout{recordsAt + size * max, countAt, recordsAt, size, max};
    };
    auto fixed = [](size_t size) { return SlotLayout{size}; };
    switch (slot) {
        case CADODatabaseWrapper::kMailboxAssignment:
            return counted(0, 4, 60, 1024);
        case CADODatabaseWrapper::kMailboxInformation:
            return counted(0, 4, 1562, 1024);
        case CADODatabaseWrapper::kClassesOfService:
            return fixed(4096);
        case CADODatabaseWrapper::kCallAccount:
            return counted(6, 12, 32, 2000);
        case CADODatabaseWrapper::kPortUsage:
            return fixed(396);
        case CADODatabaseWrapper::kDiskUsage:
            return fixed(40);
        case CADODatabaseWrapper::kMailboxUsage:
            return counted(0, 4, 212, 1024);
        case CADODatabaseWrapper::kFaxCalls:
            return fixed(832);
        case CADODatabaseWrapper::kCallHandling:
            return fixed(112);
        case CADODatabaseWrapper::kCustomServices:
            return fixed(24000);
        case CADODatabaseWrapper::kSubscriberStatus:
            return counted(0, 2, 60, 1024);
        case CADODatabaseWrapper::kSecurityInformation:
            return counted(0, 2, 22, 1024);
        case CADODatabaseWrapper::kHourlyStatistics:
            return fixed(12 + 60 * 392);
        case CADODatabaseWrapper::kEmailInformation:
            return counted(6, 12, 140, 1000);
        // kMessageStatus ends up here too: its buffer has no fixed size and is set through
        // SetMessageStatusData instead.
        default:
            return {};
    }
}

// The database library could not even make a connection (no memory).
std::string NoDatabaseText() {
    return text::GetTranslatedText("IDMsgADODatabaseWrapper_cpp1");
}

// Adds the quotes but does not double one inside the name. Callers pass names checked beforehand:
// tables through IsPlainIdentifier, columns through PutField's comparison with the table's own
// columns.
std::string Quoted(const std::string& identifier) {
    return "\"" + identifier + "\"";
}

// A statement that is finalised when it goes.
struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

}  // namespace

std::string GetDatabasePath(const std::string& fileName) {
    const std::string folder = radurad::GetDataFilePath("Reports");
    std::error_code ec;
    // SQLite creates a lacking file but not its folder. A failure is not reported here; it shows
    // when the database is opened at the path.
    std::filesystem::create_directories(folder, ec);
    return radurad::JoinPath(folder, fileName);
}

// SQL cannot bind a table name as a parameter, so names put into statement text pass this test
// first. "TFaxCallReport" passes; "", "3Calls" and "T-Fax" do not.
bool IsPlainIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Views that give report templates the field names they read where a table
// names a column otherwise or lacks one (a row number, a value it does not
// keep): named after the template's table with a leading V.
const char kTemplateViewsSql[] =
    "CREATE VIEW IF NOT EXISTS VFaxCall AS SELECT rowid AS FaxCall_ID, * FROM TFaxCallReport;"
    "CREATE VIEW IF NOT EXISTS VCallHandling AS SELECT rowid AS CallHandling_ID, *, ExtTransfer AS ExitTransfer,"
    " NULL AS MsgTakenHold, NULL AS UseTime FROM TCallHandlingStatisticsReport;"
    "CREATE VIEW IF NOT EXISTS VSubscriberStatus AS SELECT rowid AS SubscriberStatus_ID, * FROM"
    " TSubscriberStatusReport;"
    "CREATE VIEW IF NOT EXISTS VSecurityInfo AS SELECT rowid AS SecurityInfo_ID, * FROM TSecurityInfoReport;"
    "CREATE VIEW IF NOT EXISTS VEmailInfo AS SELECT *, MailboxNo AS Mailbox_No FROM TEmailInfoReport;"
    "CREATE VIEW IF NOT EXISTS VMbxUsage AS SELECT *, ExpMsgCounts AS ExpMsgCount, NULL AS ClearDate,"
    " NULL AS ClrDate FROM TMbxUsageReport;"
    "CREATE VIEW IF NOT EXISTS VSubsAccess AS SELECT rowid AS IDSubsAccess, * FROM TSubsAccessInfo;"
    "CREATE VIEW IF NOT EXISTS VKeypadOperation AS SELECT rowid AS OpKey_ID, * FROM TKeypadOperation;"
    "CREATE VIEW IF NOT EXISTS VMbxInfo AS SELECT *, AutoLoginEnbl AS AutoLoginEnable FROM TMbxInfoReport;"
    // The message status report: each mailbox with its counts of new and
    // saved messages, and the messages with their row number.
    "CREATE VIEW IF NOT EXISTS VMessageStatus AS SELECT r.MsgMbxRecord_ID, r.MailboxNo, r.OwnerFirstName,"
    " r.OwnerLastName,"
    " (SELECT COUNT(*) FROM TMsgStatusInfo i WHERE i.MsgMbxRecord_ID = r.MsgMbxRecord_ID AND i.MsgSaved = 0)"
    " AS NewMsgTotal,"
    " (SELECT COUNT(*) FROM TMsgStatusInfo i WHERE i.MsgMbxRecord_ID = r.MsgMbxRecord_ID AND i.MsgSaved = 1)"
    " AS SavedMsgTotal FROM TMessageStatusReport r;"
    "CREATE VIEW IF NOT EXISTS VMsgStatusInfo AS SELECT rowid AS MsgStatusInfo_ID, * FROM TMsgStatusInfo;";

// Columns added to tables after files with the table were written: such a
// file gets them when it is opened.
struct AddedColumn {
    const char* table;
    const char* column;
    const char* type;
};
// Rows written before a column was added hold NULL in it; VMessageStatus counts such a message
// neither as new nor as saved. A further entry must be something ALTER TABLE ADD COLUMN accepts,
// so no PRIMARY KEY or UNIQUE column.
constexpr AddedColumn kAddedColumns[] = {{"TMsgStatusInfo", "MsgSaved", "INTEGER"}};

// These scripts run on every opening, also on files that have the tables already, and inside
// OpenFile's transaction. They must therefore tolerate existing tables and must not begin or
// commit anything themselves.
std::vector<const char*> ReportTablesSql() {
    return {kPortTablesSchema,     kHourlyTablesSchema,     kUsageTablesSchema, kStatusTablesSchema,
            kMailboxInfoTablesSql, kCustomServiceTablesSql, kAssignTablesSql};
}

// ---------------------------------------------------------------- the database

CADODatabaseWrapper::CADODatabaseWrapper(radurad::MessageBoxService* boxes) : m_boxes(boxes) {}

CADODatabaseWrapper::~CADODatabaseWrapper() {
    Close();
}

void CADODatabaseWrapper::ShowError(const std::string& text) const {
    // Posted from the shared work's thread: widgets live on the user-interface thread.
    if (!text.empty()) radurad::ShowOrPostBox(m_boxes, text, radurad::mb::kOk | radurad::mb::kIconError);
}

void CADODatabaseWrapper::Open() {
    OpenFile(GetDatabasePath(kReportDatabaseFile));
}

// Gives no result; whether it worked shows in the open state. The path is kept even when opening
// fails, so that CompactDatabase still works on that file. Whatever was open before is closed
// first, which rolls back a running transaction.
void CADODatabaseWrapper::OpenFile(const std::string& path) {
    Close();
    m_path = path;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        ShowError(db ? sqlite3_errmsg(db) : NoDatabaseText());
        // SQLite usually hands out a connection even when opening fails, and it must be closed.
        // Its error text belongs to it, so the message is shown first. Closing null does nothing.
        sqlite3_close(db);
        return;
    }
    // A statement that meets another connection's lock keeps trying for up to two seconds before
    // it fails as busy.
    sqlite3_busy_timeout(db, 2000);
    // Exec and AddMissingColumns need the connection now, while m_open stays false until the
    // tables are committed.
    m_db = db;
    // The report tables the file lacks, made together: a new file gets them
    // all or none. A file that is not a database fails at the first statement.
    bool made = Exec("BEGIN IMMEDIATE");
    if (made) {
        for (const char* sql : ReportTablesSql())
            if (!(made = Exec(sql))) break;
        // The columns come before the views, since a view may read an added column, as
        // VMessageStatus does with MsgSaved.
        made = made && AddMissingColumns() && Exec(kTemplateViewsSql);
        made = made && Exec("COMMIT");
        // Run directly and not through Exec: the statement that failed has shown its error
        // already, and SQLite may have ended the transaction by itself, which would make this
        // rollback fail with a second message.
        if (!made) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    if (!made) {
        Close();
        return;
    }
    m_open = true;
}

// Compares the columns the file has with kAddedColumns and adds those it lacks. Runs inside
// OpenFile's transaction, so a false here undoes the columns added before it.
bool CADODatabaseWrapper::AddMissingColumns() {
    for (const AddedColumn& c : kAddedColumns) {
        bool present = false;
        sqlite3_stmt* st = nullptr;
        const std::string info = std::string("PRAGMA table_info(") + c.table + ")";
        if (sqlite3_prepare_v2(m_db, info.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            // SQLite ignores case in column names; an exact comparison could miss a column and
            // then fail on adding it twice.
            if (name && sqlite3_stricmp(name, c.column) == 0) present = true;
        }
        sqlite3_finalize(st);
        if (present) continue;
        const std::string add = std::string("ALTER TABLE ") + c.table + " ADD COLUMN " + c.column + " " + c.type;
        if (!Exec(add.c_str())) return false;
    }
    return true;
}

void CADODatabaseWrapper::Close() {
    // Must come while m_db is still set: it rolls back on this connection and withdraws it from
    // the row functions before it is closed.
    RollbackTransaction();
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_open = false;
}

// Runs a whole script: sqlite3_exec takes statements separated by semicolons and stops at the
// first failure. Without a surrounding transaction, the statements before that one would stay in
// effect.
bool CADODatabaseWrapper::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
    ShowError(error ? error : sqlite3_errmsg(m_db));
    sqlite3_free(error);
    return false;
}

// Transactions do not nest: a second call before the commit or rollback gives false and leaves the
// running one as it is.
bool CADODatabaseWrapper::BeginTransaction() {
    if (!IsOpen() || m_inTransaction) return false;
    // The write lock is taken now, so a run never stops halfway for another
    // writer of the file.
    m_inTransaction = Exec("BEGIN IMMEDIATE");
    // The row functions have the connection just as long as the transaction lasts; commit and
    // rollback both take it back with a null.
    if (m_inTransaction) LendRowConnection(m_db);
    return m_inTransaction;
}

bool CADODatabaseWrapper::CommitTransaction() {
    if (!IsOpen() || !m_inTransaction) return false;
    if (!Exec("COMMIT")) {
        // A refused COMMIT, for instance on a busy file, can leave the transaction open, so it is
        // ended here and the run's rows are dropped.
        RollbackTransaction();
        return false;
    }
    m_inTransaction = false;
    LendRowConnection(nullptr);
    return true;
}

void CADODatabaseWrapper::RollbackTransaction() {
    // Makes the call harmless without a transaction, which is why Close can make it
    // unconditionally.
    if (!m_inTransaction) return;
    m_inTransaction = false;
    LendRowConnection(nullptr);
    // A failed statement may have ended the transaction already; then there
    // is nothing to roll back.
    if (m_db && !sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Inside a transaction the removal belongs to it and a rollback brings the rows back; outside one
// it takes effect at once.
bool CADODatabaseWrapper::EmptyTable(const std::string& table) {
    if (!IsOpen()) return false;
    if (!IsPlainIdentifier(table)) {
        ShowError("Not a table name: " + table);
        return false;
    }
    char* error = nullptr;
    // One statement: an emptying either removes every row or none.
    if (sqlite3_exec(m_db, ("DELETE FROM " + Quoted(table)).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        ShowError(error ? error : sqlite3_errmsg(m_db));
        sqlite3_free(error);
        return false;
    }
    return true;
}

// Copies the database without its free space into a file beside it and swaps the two. Closing
// first rolls back a running transaction, and the reopening at the end does not resume it. Gives 1
// when the swap was made, else 0.
int CADODatabaseWrapper::CompactDatabase() {
    const std::string path = m_path.empty() ? GetDatabasePath(kReportDatabaseFile) : m_path;
    const std::string fresh = path + ".new";
    const bool wasOpen = IsOpen();
    Close();
    std::error_code ec;
    // VACUUM INTO refuses a target that exists with content, such as a copy left by an interrupted
    // run.
    std::filesystem::remove(fresh, ec);
    sqlite3* db = nullptr;
    bool done = false;
    // Opened without SQLITE_OPEN_CREATE, so a missing database is an error and not replaced by an
    // empty one.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* st = nullptr;
        done = sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &st, nullptr) == SQLITE_OK &&
               sqlite3_bind_text(st, 1, fresh.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
               sqlite3_step(st) == SQLITE_DONE;
        if (!done) ShowError(sqlite3_errmsg(db));
        sqlite3_finalize(st);
    } else {
        ShowError(db ? sqlite3_errmsg(db) : NoDatabaseText());
    }
    // The connection goes before the rename: an open one could block the replacement or go on
    // using the replaced file.
    sqlite3_close_v2(db);
    // The compacted copy takes the file's place in one step: the file is
    // never missing, and a failed copy leaves it as it was.
    if (done) {
        std::filesystem::rename(fresh, path, ec);
        if (ec) {
            ShowError(ec.message());
            done = false;
        }
    }
    if (!done) std::filesystem::remove(fresh, ec);
    if (wasOpen) OpenFile(path);
    return done ? 1 : 0;
}

// Reads the table's column names once, for PutField to check against. The Recordset refers back to
// this wrapper and stores through it, so it must not outlive it.
std::unique_ptr<CADODatabaseWrapper::Recordset> CADODatabaseWrapper::OpenTable(const std::string& table) {
    if (!IsOpen()) return nullptr;
    if (!IsPlainIdentifier(table)) {
        ShowError("Not a table name: " + table);
        return nullptr;
    }
    Statement info;
    if (sqlite3_prepare_v2(m_db, ("SELECT name FROM pragma_table_info(?1)"), -1, &info.s, nullptr) != SQLITE_OK) {
        ShowError(sqlite3_errmsg(m_db));
        return nullptr;
    }
    sqlite3_bind_text(info.s, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    std::set<std::string> columns;
    int rc;
    while ((rc = sqlite3_step(info.s)) == SQLITE_ROW)
        columns.insert(reinterpret_cast<const char*>(sqlite3_column_text(info.s, 0)));
    // Tells a failed read from a finished one; without it, an error would pass for a missing table
    // or a shorter list of columns.
    if (rc != SQLITE_DONE) {
        ShowError(sqlite3_errmsg(m_db));
        return nullptr;
    }
    if (columns.empty()) {
        ShowError("no such table: " + table);
        return nullptr;
    }
    return std::unique_ptr<Recordset>(new Recordset(*this, table, std::move(columns)));
}

// Inserts the collected row with just the columns that were put; the others get their default.
// Columns A and B of table T give INSERT INTO "T" ("A","B") VALUES (?,?). SQL has no empty column
// list, hence DEFAULT VALUES for a row without fields.
bool CADODatabaseWrapper::Store(Recordset& rows) {
    if (!IsOpen()) return false;
    std::string names, marks;
    for (const auto& [column, value] : rows.m_row) {
        names += (names.empty() ? "" : ",") + Quoted(column);
        marks += marks.empty() ? "?" : ",?";
    }
    const std::string sql = rows.m_row.empty()
                                ? "INSERT INTO " + Quoted(rows.m_table) + " DEFAULT VALUES"
                                : "INSERT INTO " + Quoted(rows.m_table) + " (" + names + ") VALUES (" + marks + ")";
    Statement insert;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &insert.s, nullptr) != SQLITE_OK) {
        ShowError(sqlite3_errmsg(m_db));
        return false;
    }
    // SQLite numbers parameters from 1. This loop walks the same unchanged row as the one that
    // built the names, so value i meets column i.
    int i = 1;
    for (const auto& [column, value] : rows.m_row) {
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::monostate>)
                    sqlite3_bind_null(insert.s, i);
                else if constexpr (std::is_same_v<V, std::string>) {
                    // An empty text is stored as NULL, so a query must look for it with IS NULL
                    // and not with = ''.
                    if (v.empty())
                        sqlite3_bind_null(insert.s, i);
                    else
                        sqlite3_bind_text(insert.s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
                } else if constexpr (std::is_same_v<V, DateValue>)
                    sqlite3_bind_double(insert.s, i, v.days);
                else
                    sqlite3_bind_int64(insert.s, i, static_cast<sqlite3_int64>(v));
            },
            value);
        ++i;
    }
    if (sqlite3_step(insert.s) != SQLITE_DONE) {
        ShowError(sqlite3_errmsg(m_db));
        return false;
    }
    rows.m_lastRowId = sqlite3_last_insert_rowid(m_db);
    return true;
}

// ---------------------------------------------------------------- rows

bool CADODatabaseWrapper::Recordset::AddNew() {
    // The result concerns the previous row, stored now if it was still pending; the first call
    // gives true. The new row is begun even when that storing failed.
    const bool stored = Update();
    m_pending = true;
    m_row.clear();
    return stored;
}

// Needs a row begun by AddNew; without one it shows the same error as for an unknown column. A
// second value for a column replaces the first.
bool CADODatabaseWrapper::Recordset::PutField(const std::string& column, const ColumnValue& value) {
    if (!m_pending || !m_columns.count(column)) {
        m_db.ShowError("no such column: " + m_table + "." + column);
        return false;
    }
    m_row[column] = value;
    return true;
}

bool CADODatabaseWrapper::Recordset::Update() {
    if (!m_pending) return true;
    // Cleared before the insert, so a refused row is dropped and not tried again by the next
    // AddNew or Update.
    m_pending = false;
    const bool stored = m_db.Store(*this);
    m_row.clear();
    return stored;
}

// ---------------------------------------------------------------- record slots

size_t CADODatabaseWrapper::SlotCapacity(int slot) {
    return LayoutOf(slot).capacity;
}

bool CADODatabaseWrapper::SetSlotData(int slot, std::span<const uint8_t> data) {
    const SlotLayout layout = LayoutOf(slot);
    // The capacity test comes first because it also keeps an unknown slot number from indexing
    // m_slots. A slot already owned keeps its data.
    if (!layout.capacity || m_slots[static_cast<size_t>(slot)].owned) return false;
    SlotBuffer& s = m_slots[static_cast<size_t>(slot)];
    // The buffer always has its full capacity, with zeros after whatever the data fills.
    s.bytes.assign(layout.capacity, 0);
    size_t length = layout.capacity;
    if (layout.countAt != kNoCount) {
        // The header as it stands, then the records the count says (no more
        // than the slot holds, and no more than the data has).
        uint16_t count = 0;
        if (data.size() >= layout.countAt + 2)
            count = static_cast<uint16_t>(data[layout.countAt] | data[layout.countAt + 1] << 8);
        const size_t records = std::min<size_t>(count, layout.maxRecords);
        length = layout.recordsAt + records * layout.recordSize;
    }
    // For mailbox assignments, a count of 3 asks for 4 + 3 * 60 = 184 bytes; if only 100 came, 100
    // are copied.
    length = std::min(length, data.size());
    std::copy_n(data.begin(), length, s.bytes.begin());
    s.owned = true;
    return true;
}

bool CADODatabaseWrapper::SetMessageStatusData(std::span<const uint8_t> data) {
    SlotBuffer& s = m_slots[kMessageStatus];
    if (s.owned) return false;
    s.bytes.assign(data.begin(), data.end());
    s.owned = true;
    return true;
}

// The span points into the slot's own buffer and copies nothing. An unknown or unfilled slot gives
// an empty span.
std::span<const uint8_t> CADODatabaseWrapper::SlotData(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(m_slots.size()) || !m_slots[static_cast<size_t>(slot)].owned) return {};
    return m_slots[static_cast<size_t>(slot)].bytes;
}

bool CADODatabaseWrapper::SlotOwned(int slot) const {
    return !SlotData(slot).empty();
}

}  // namespace reports
