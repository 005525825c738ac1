// The report database of one report run: an SQLite file in the "Reports"
// folder of the user's data, whose tables a run empties and refills with the
// data it has just fetched from the unit. The wrapper keeps copies of the
// fetched buffers in its record slots, opens the database, empties tables
// and hands out table writers that add rows column by column. Every value
// reaches SQLite as a bound parameter; table and column names are checked
// identifiers. Failures show the database's own error text.
#pragma once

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
    // the outcome. The file is never created here: it comes with the
    // program's data.
    void Open();
    void OpenFile(const std::string& path);
    void Close();
    bool IsOpen() const { return m_open && m_db; }

    // Deletes every row of the table; false (the error shown) when it cannot.
    bool EmptyTable(const std::string& table);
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

    // Shows a database error text.
    void ShowError(const std::string& text) const;

private:
    bool Store(Recordset& rows);
    struct SlotBuffer {
        bool owned = false;
        std::vector<uint8_t> bytes;
    };
    radurad::MessageBoxService* m_boxes;
    bool m_open = false;
    std::array<SlotBuffer, 17> m_slots;
    sqlite3* m_db = nullptr;
};

// The document's report options: the print-schedule options tree the Reports
// tab edits, a second tree and two values, serialised in this order.
class CReportOptions : public CSerializableObject {
public:
    static constexpr int32_t kVersion = 101;
    CReportOptions() : CSerializableObject(kVersion) {}
    bool Serialize(IStream* stream, bool store) override;

    CParametersTree printOptions;
    CParametersTree secondTree;
    int32_t firstValue = 0;
    int32_t secondValue = 0;
};

}  // namespace reports
