// The report database of one report run: an SQLite file in the "Reports"
// folder of the user's data, whose tables a run empties and refills with the
// data it has just fetched from the unit. The wrapper keeps copies of the
// fetched buffers in its record slots, opens the database (creating the file
// and every report table it lacks), empties tables and hands out table
// writers that add rows column by column; a run's emptying and writing go in
// one transaction, so a failed run leaves the rows of the run before. Every
// value reaches SQLite as a bound parameter; table and column names are
// checked identifiers. Failures show the database's own error text.
#pragma once

#include "console/document/report_options.h"
#include "outside/templates/paramtree.h"
#include "outside/templates/serializable.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace radurad {
class MessageBoxService;
}

namespace reports {

constexpr char kReportDatabaseFile[] = "VM-REPORT-DB.db";

// The error a table writer throws for a record it cannot accept; its caller
// shows the text (when `show` is set) and ends the table's write.
struct CGenericException {
    std::string message;
    bool show = true;
};

// A column value: NULL, text (an empty text is stored as NULL), a date value
// (days since 30 December 1899 with the time as the fraction), numbers.
struct DateValue {
    double days = 0;
};
using ColumnValue = std::variant<std::monostate, std::string, DateValue, int32_t, uint32_t, uint8_t>;

// The full path of a file in the report folder, which is created when
// missing (a failure to create it is left to the open that follows).
std::string GetDatabasePath(const std::string& fileName);

// True for a name made of letters, digits and '_' not starting with a digit.
bool IsPlainIdentifier(const std::string& name);

// The SQL that makes every report table a report kind writes (each
// statement CREATE TABLE IF NOT EXISTS).
std::vector<const char*> ReportTablesSql();
// The views the report templates read where their field names differ from
// a table's columns (VFaxCall, VCallHandling, VSubscriberStatus,
// VSecurityInfo, VEmailInfo, VMbxUsage, VSubsAccess, VKeypadOperation,
// VMbxInfo); made with the tables.
extern const char kTemplateViewsSql[];

class CADODatabaseWrapper {
public:
    // The record slots (1-16; 4 is not used).
    enum Slot : int {
        kMailboxAssignment = 1,
        kMailboxInformation = 2,
        kClassesOfService = 3,
        kCallAccount = 5,
        kPortUsage = 6,
        kDiskUsage = 7,
        kMailboxUsage = 8,
        kFaxCalls = 9,
        kCallHandling = 10,
        kCustomServices = 11,
        kMessageStatus = 12,
        kSubscriberStatus = 13,
        kSecurityInformation = 14,
        kHourlyStatistics = 15,
        kEmailInformation = 16,
    };

    // Rows of one table: AddNew starts a row (storing the pending one),
    // PutField sets a column of the pending row, Update stores it.
    class Recordset {
    public:
        bool AddNew();
        // 1 when the column exists; else the error is shown and 0.
        bool PutField(const std::string& column, const ColumnValue& value);
        // Stores the pending row; true when there was none or it was stored.
        bool Update();
        // The row id the database gave the last stored row.
        int64_t LastRowId() const { return m_lastRowId; }
        const std::string& Table() const { return m_table; }

    private:
        friend class CADODatabaseWrapper;
        Recordset(CADODatabaseWrapper& db, std::string table, std::set<std::string> columns)
            : m_db(db), m_table(std::move(table)), m_columns(std::move(columns)) {}
        CADODatabaseWrapper& m_db;
        std::string m_table;
        std::set<std::string> m_columns;
        bool m_pending = false;
        std::map<std::string, ColumnValue> m_row;
        int64_t m_lastRowId = 0;
    };

    // Errors are shown through boxes (none: not shown).
    explicit CADODatabaseWrapper(radurad::MessageBoxService* boxes = nullptr);
    virtual ~CADODatabaseWrapper();
    CADODatabaseWrapper(const CADODatabaseWrapper&) = delete;
    CADODatabaseWrapper& operator=(const CADODatabaseWrapper&) = delete;

    // Opens the report database of the report folder; the open flag tells
    // the outcome. A missing file is created, and the report tables it lacks
    // are made (all in one transaction); a file that is not a database or
    // cannot be created fails the open with the database's message.
    void Open();
    void OpenFile(const std::string& path);
    void Close();
    bool IsOpen() const { return m_open && m_db; }

    // A transaction around a run's changes: Commit stores them all, Rollback
    // (or a Close before Commit) drops them all. False (the error shown)
    // when the database is closed or refuses.
    bool BeginTransaction();
    bool CommitTransaction();
    void RollbackTransaction();
    bool InTransaction() const { return m_inTransaction; }

    // Deletes every row of the table; false (the error shown) when it cannot.
    bool EmptyTable(const std::string& table);
    // Rewrites the report database (the file last opened, else the report
    // folder's) without its unused space: into "<file>.new", which then
    // replaces the file. The database is closed for it and reopened when it
    // was open; 1, or 0 with the error shown and the file as it was.
    int CompactDatabase();
    // A writer for the rows of a table; null (the error shown) when the
    // database is closed or has no such table.
    std::unique_ptr<Recordset> OpenTable(const std::string& table);

    // Copies of the fetched data. A counted slot copies its count and as
    // many records as the count says, at most as many as it holds; the rest
    // stays zero. False when the slot was already set or is not a buffer slot.
    bool SetSlotData(int slot, std::span<const uint8_t> data);
    // The slot's copy; empty when it is not set.
    std::span<const uint8_t> SlotData(int slot) const;
    bool SlotOwned(int slot) const;
    // Capacity of a buffer slot in bytes (0 for none).
    static size_t SlotCapacity(int slot);
    // The message status reply, kept whole in its slot (it has no bound
    // size); false when the slot was already set.
    bool SetMessageStatusData(std::span<const uint8_t> data);

    // Shows a database error text.
    void ShowError(const std::string& text) const;
    // Where errors are shown (null: nowhere).
    radurad::MessageBoxService* Boxes() const { return m_boxes; }

private:
    bool Store(Recordset& rows);
    bool Exec(const char* sql);
    // Adds the columns that newer versions of the tables have to a file
    // made before them.
    bool AddMissingColumns();
    struct SlotBuffer {
        bool owned = false;
        std::vector<uint8_t> bytes;
    };
    radurad::MessageBoxService* m_boxes;
    bool m_open = false;
    bool m_inTransaction = false;
    std::string m_path;  // the file last opened
    std::array<SlotBuffer, 17> m_slots;
    sqlite3* m_db = nullptr;
};

}  // namespace reports
