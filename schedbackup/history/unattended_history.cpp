/*
 * Picks a model's history file, appends one record per reported item through the shared store, and
 * keeps the file bounded by trimming after each append.
 */
#include "schedbackup/history/unattended_history.h"

#include "console/backup/catalogue.h"

namespace tressavel {

std::optional<std::string> HistoryPath(const std::string& dataFolder, int model) {
    const char* folder = nullptr;
    if (model == kModel50 || model == kModel50 + kProfileMissing) folder = "QMORV50";
    if (model == kModel200 || model == kModel200 + kProfileMissing) folder = "QMORV200";
    if (!folder) return std::nullopt;
    std::string path = dataFolder;
    // An empty data folder gets no slash, so the result stays a relative path.
    if (!path.empty() && path.back() != '/') path += '/';
    return path + folder + "/" + radurad::kHistoryFileName;
}

UnattendedHistory::UnattendedHistory(std::string path, uint32_t trimAbove, uint32_t trimKeep)
    : m_store(std::move(path)), m_trimAbove(trimAbove), m_trimKeep(trimKeep) {}

// Keeps only the entry's run name and item; its result, start and duration are replaced, with now
// written as local time.
radurad::BackupHistoryRecord UnattendedHistory::ProfileErrorRecord(const HistoryEntry& entry, std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char date[64];
    std::strftime(date, sizeof date, "%d/%m/%Y %H:%M:%S", &local);
    return {entry.runName, entry.item, radurad::backup_result::kProfileError, date, "00 h 00 min 00s"};
}

bool UnattendedHistory::Append(const HistoryEntry& entry, int model, std::time_t now, std::string* failure) {
    const bool profileMissing = model > kProfileMissing;
    const radurad::BackupHistoryRecord record =
        profileMissing
            ? ProfileErrorRecord(entry, now)
            : radurad::BackupHistoryRecord{entry.runName, entry.item, entry.result, entry.start, entry.duration};
    // The store takes the shared lock for the append and for the trim.
    const bool written = m_store.AppendRecord(record, failure);
    // Runs even after a failed append, and its outcome is dropped: the return value speaks for the
    // record alone.
    TrimHistory();
    return written;
}

std::optional<uint32_t> UnattendedHistory::Count() {
    return m_store.GetRecordCount();
}

bool UnattendedHistory::TrimHistory() {
    const std::optional<uint32_t> count = Count();
    // The gap between the limits spares a trim on each append: by default record 51001 triggers
    // one down to 50001, and the next comes 1000 records later.
    if (!count || *count <= m_trimAbove) return false;
    return m_store.Trim(m_trimKeep);
}

}  // namespace tressavel
