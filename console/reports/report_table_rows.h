// Rows of the report database's table tree: a row collects its column values
// and is written when it ends; a detail row whose master has no key yet (an
// identity the database gives when the master is written) waits as a
// pending copy until the master is written and hands its key down. Every row
// is written after its master, each master's details in the reverse order of
// their creation, depth first.
//
// All rows share one process-wide connection to the report database, opened
// on the first column set and closed when the last row (or connection
// guard) ends. Values reach the database as bound parameters; table and
// column names are checked identifiers.
#pragma once

#include "console/reports/report_database.h"

#include <map>
#include <stdexcept>
#include <string>

namespace radurad {
class MessageBoxService;
}

namespace reports {

// A database failure of the rows (the database's own text).
class ReportRowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Takes the rows' two prepared texts from the language file: no memory for
// a row, and the report database's path that cannot be had. Called once at
// start-up; before that both are empty.
void CReportDatabaseNames();

// Opens the row connection on the report database when it is not open;
// throws ReportRowError when it cannot.
void OpenRowConnection();
bool RowConnectionIsOpen();
// While a report database run holds its transaction, the rows write through
// the run's connection (so their rows are part of it, and its write lock
// does not lock them out); null ends the loan. The rows never close it.
void LendRowConnection(sqlite3* db);
// How often the row connection was opened in this process.
int RowConnectionOpenings();
// Where the rows show the failures they catch (none: not shown).
void SetReportRowMessageBoxes(radurad::MessageBoxService* boxes);
radurad::MessageBoxService* ReportRowMessageBoxes();
// While it lives the rows show their failures through boxes (a writer's
// run gives them its database's); the service before comes back after.
class ReportRowBoxesScope {
public:
    explicit ReportRowBoxesScope(radurad::MessageBoxService* boxes) : m_before(ReportRowMessageBoxes()) {
        SetReportRowMessageBoxes(boxes);
    }
    ~ReportRowBoxesScope() { SetReportRowMessageBoxes(m_before); }
    ReportRowBoxesScope(const ReportRowBoxesScope&) = delete;
    ReportRowBoxesScope& operator=(const ReportRowBoxesScope&) = delete;

private:
    radurad::MessageBoxService* m_before;
};

// The key a row hands to its details: a column name (empty while not set)
// and its value.
struct CReportRowKey {
    std::string column;
    ColumnValue value;
};

class CReportTableRow;

// A row node of the tree: the open row or its pending copy.
class CReportRowNode {
public:
    virtual ~CReportRowNode() = default;

protected:
    friend class CReportTableRow;
    CReportRowNode(std::string table, std::string ownKey, std::string referenceKey)
        : m_table(std::move(table)), m_ownKey(std::move(ownKey)), m_referenceKey(std::move(referenceKey)) {}
    // Starts a new record when there is none (opening the connection).
    void OpenNewRecord();
    // Sets a column of the new record (starting one when there is none).
    void SetValue(const std::string& column, const ColumnValue& value);
    // Writes the new record; the own key's value afterwards (empty without
    // an own key column). Throws ReportRowError.
    ColumnValue WriteRecord();
    // Hands key to every detail (see the header comment); pending details
    // are written and freed.
    void HandKeyToDetails(const ColumnValue& key);
    // Frees the pending details (and theirs) without writing them.
    void DropDetails();
    virtual bool IsPending() const = 0;

    std::string m_table;
    std::string m_ownKey;
    std::string m_referenceKey;
    std::map<std::string, ColumnValue> m_values;
    bool m_newRecord = false;
    bool m_written = false;
    ColumnValue m_lastKey;  // the own key of the record last written
    CReportRowNode* m_master = nullptr;
    CReportRowNode* m_firstDetail = nullptr;
    CReportRowNode* m_nextDetail = nullptr;
};

// A column of a row's new record.
class CReportColumn {
public:
    void SetInt(int32_t value);
    void SetBool(int32_t value);  // true when the low byte is not 0
    void SetText(const std::string& text);
    void SetDate(double dateValue);

private:
    friend class CReportTableRow;
    CReportColumn(CReportTableRow& row, std::string column) : m_row(row), m_column(std::move(column)) {}
    CReportTableRow& m_row;
    std::string m_column;
};

class CReportTableRow : public CReportRowNode {
public:
    // master: the master row or none; keySource: a key to take at once (its
    // value goes into the reference key column when its column name is set).
    CReportTableRow(CReportTableRow* master, std::string table, std::string ownKey, std::string referenceKey,
                    const CReportRowKey* keySource = nullptr);
    // Commits the row: writes it (a top row) or leaves a pending copy (a
    // detail). A database failure is shown and ends the commit.
    ~CReportTableRow() override;
    CReportTableRow(const CReportTableRow&) = delete;
    CReportTableRow& operator=(const CReportTableRow&) = delete;

    CReportColumn Column(const std::string& name) { return CReportColumn(*this, name); }
    // Writes a top row now and gives its key; a detail gives a key without a
    // column name. Throws ReportRowError.
    const CReportRowKey& Flush();
    const CReportRowKey& GetKey() const { return m_key; }

private:
    friend class CReportColumn;
    bool IsPending() const override { return false; }
    void ShowFailure(const std::string& text) const;
    CReportRowKey m_key;
};

// Keeps the row connection open over a writer's loop of many records.
class RowConnectionGuard {
public:
    RowConnectionGuard();
    ~RowConnectionGuard();
    RowConnectionGuard(const RowConnectionGuard&) = delete;
    RowConnectionGuard& operator=(const RowConnectionGuard&) = delete;
};

}  // namespace reports
