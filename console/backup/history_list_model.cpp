/*
 * Serves the history store's records to a Qt view as five columns of display text. Load and Empty
 * set the row count inside a model reset; after that a record is read only when one of its cells
 * is asked for, and its texts stay in a small cache. The count taken by Load bounds the rows, so
 * records appended later show only after another Load.
 */
#include "console/backup/history_list_model.h"

#include "console/text/text_lookup.h"

namespace radurad {

CHistoryListModel::CHistoryListModel(CHistoryDatabase& store, QObject* parent)
    : QAbstractTableModel(parent), m_store(store) {}

CHistoryListModel::~CHistoryListModel() {
    if (!m_store.IsClosed()) m_store.Close();
}

CHistoryListModel::State CHistoryListModel::Load() {
    State state = State::kOk;
    uint32_t count = 0;
    std::optional<uint32_t> counted = m_store.GetRecordCount();
    if (!counted || !m_store.Open())
        state = State::kUnreadable;
    else if (CHistoryDatabase::TooLarge(*counted))
        state = State::kTooLarge;
    else
        count = *counted;
    // A history that is too large has been opened by now, so it is closed again here.
    if (state != State::kOk) m_store.Close();
    beginResetModel();
    m_count = count;
    m_state = state;
    // The cache knows a row by its number alone, and after a trim or a clear the same number means
    // another record.
    for (CachedRow& c : m_cache) c.row = -1;
    endResetModel();
    return state;
}

void CHistoryListModel::Empty() {
    m_store.Close();
    beginResetModel();
    m_count = 0;
    m_state = State::kOk;
    for (CachedRow& c : m_cache) c.row = -1;
    endResetModel();
}

std::array<std::string, 5> CHistoryListModel::Row(int r) const {
    if (r < 0 || static_cast<uint32_t>(r) >= m_count) return {};
    // A row has one possible slot, its number modulo 64: rows 5 and 69 share slot 5, and the
    // stored number tells which of them is there.
    CachedRow& slot = m_cache[static_cast<size_t>(r) % kCacheRows];
    if (slot.row == r) return slot.cells;
    // An export closes the store; the next row asked for opens it again.
    if (m_store.IsClosed() && !m_store.Open()) return {};
    BackupHistoryRecord rec;
    ++m_reads;
    if (!m_store.ReadRecord(static_cast<uint32_t>(r) + 1, m_count, rec)) return {};
    // The slot is filled only after a good read, so a row that failed is tried again when its next
    // cell is asked for.
    slot.row = r;
    slot.cells = {GetHistoryDescriptionText(rec.description), GetHistoryItemText(rec.item),
                  GetHistoryResultText(rec.result), rec.start, rec.elapsed};
    return slot.cells;
}

int CHistoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_count);
}

int CHistoryListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 5;
}

QVariant CHistoryListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.column() < 0 || index.column() >= 5) return {};
    return QString::fromStdString(Row(index.row())[static_cast<size_t>(index.column())]);
}

QVariant CHistoryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 5) return {};
    return QString::fromStdString(text::GetTranslatedText(kColumnKeys[section]));
}

}  // namespace radurad
