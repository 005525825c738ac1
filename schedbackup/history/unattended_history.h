// The unattended backup program's backup history. Every item it runs (and
// every selected item of a schedule whose connection profile was missing)
// leaves one record in the history file of its unit model, the file the
// console's history store reads. Records go in the store's own fixed layout
// (175 bytes, not a longer layout of this program's own): both programs
// write the one file and the console finds record n at byte (n - 1) * 175,
// so a record of any other length would shift every record after it and
// the console would read them all wrongly. Each field therefore keeps the
// store's widths; the results are the store's short forms. Every change is
// made under the store's named lock, so the console and this program may
// append and trim at the same moment without losing or tearing a record.
#pragma once

#include "console/backup/history.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace tressavel {

// One backed-up item as the backup worker reports it.
struct HistoryEntry {
    std::string runName;   // the schedule's run name
    std::string item;      // the item's description
    std::string result;    // the item's result text
    std::string start;     // "%d/%m/%Y %H:%M:%S" of the item's start
    std::string duration;  // the duration text
};

// Models 31 and 32 mark a schedule whose connection profile was not found.
constexpr int kModel50 = 1;
constexpr int kModel200 = 2;
constexpr int kProfileMissing = 30;

// The history file of a model below the per-user data folder:
// QMORV50/HistoryBackupDB.txt for models 1 and 31, QMORV200/... for 2 and 32;
// nothing for another model.
std::optional<std::string> HistoryPath(const std::string& dataFolder, int model);

class UnattendedHistory {
public:
    static constexpr uint32_t kTrimAbove = 51000;
    static constexpr uint32_t kTrimKeep = 50001;

    explicit UnattendedHistory(std::string path, uint32_t trimAbove = kTrimAbove, uint32_t trimKeep = kTrimKeep);

    // Appends the entry's record (a profile-error record for models 31 and
    // 32, stamped with now), then trims the file when it has grown past its
    // limit. False when the record could not be written.
    // *failure: which file and why, when the record could not be written.
    bool Append(const HistoryEntry& entry, int model, std::time_t now = std::time(nullptr),
                std::string* failure = nullptr);
    // The number of whole records; nothing when the file cannot be read.
    std::optional<uint32_t> Count();
    // Keeps the newest trimKeep records once there are more than trimAbove.
    bool TrimHistory();

    // The record written for a missing connection profile.
    static radurad::BackupHistoryRecord ProfileErrorRecord(const HistoryEntry& entry, std::time_t now);

private:
    radurad::CHistoryDatabase m_store;
    uint32_t m_trimAbove;
    uint32_t m_trimKeep;
};

}  // namespace tressavel
