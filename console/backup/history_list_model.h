// The backup history as a list without its window: the number of records,
// taken once, and each row read from the history file only when the list
// asks for one of its cells, so opening the list costs the same whatever the
// history's length. A history beyond the format's bound, or a file that
// cannot be read, shows no rows and says which.
#pragma once

#include "console/backup/history.h"

#include <QAbstractTableModel>

#include <array>
#include <cstdint>
#include <string>

namespace radurad {

class CHistoryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class State {
        kOk,
        kTooLarge,    // more records than a history holds: refused
        kUnreadable,  // not a regular file, no rights
    };
    // The title keys of the five columns.
    static constexpr const char* kColumnKeys[5] = {
        "IDMessageBackupHistoryDlgCpp02", "IDMessageBackupHistoryDlgCpp03", "IDMessageBackupHistoryDlgCpp04",
        "IDMessageBackupHistoryDlgCpp05", "IDMessageBackupHistoryDlgCpp06"};

    explicit CHistoryListModel(CHistoryDatabase& store, QObject* parent = nullptr);
    ~CHistoryListModel() override;

    // Takes the number of records again and opens the store; rows follow.
    State Load();
    State GetState() const { return m_state; }
    uint32_t Count() const { return m_count; }
    // No rows (after the history was cleared); the store is closed.
    void Empty();
    // Records read from the file so far (each row at most once while it
    // stays in the small cache).
    uint64_t RecordsRead() const { return m_reads; }
    // The five display texts of row r (record r + 1); empty when unreadable.
    std::array<std::string, 5> Row(int r) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    static constexpr size_t kCacheRows = 64;
    struct CachedRow {
        int row = -1;
        std::array<std::string, 5> cells;
    };

    CHistoryDatabase& m_store;
    uint32_t m_count = 0;
    State m_state = State::kOk;
    mutable std::array<CachedRow, kCacheRows> m_cache;
    mutable uint64_t m_reads = 0;
};

}  // namespace radurad
