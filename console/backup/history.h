// The backup history: one fixed-length text record (175 bytes, CR LF ended)
// for every item a backup run reached, in "HistoryBackupDB.txt". Record n
// (from 1) starts at byte (n - 1) * 175, so one record is read with one seek.
//
// The console and the unattended backup program both write this file: every
// change (append, trim, clear) is made under the named lock kHistoryLockName,
// and the trim and the clear write a new file and rename it over the old.
// Values longer than their field are cut, so a record never leaves the grid.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace radurad {

struct BackupHistoryRecord {
    std::string description;  // the run's name
    std::string item;         // the item's English description
    std::string result;       // the English result word
    std::string start;        // the item's start, date and time
    std::string elapsed;      // "%02d h %02d min %02d s"
    bool operator==(const BackupHistoryRecord&) const = default;
};

// The named lock (platform::NamedMutex) both programs take around a change.
inline constexpr const char* kHistoryLockName = "HistoryBackupDB";
// The history file's name in the console's data folder.
inline constexpr const char* kHistoryFileName = "HistoryBackupDB.txt";

class CHistoryDatabase {
public:
    static constexpr uint32_t kRecordSize = 175;
    static constexpr std::array<uint32_t, 5> kWidths{39, 42, 19, 30, 39};
    static constexpr uint32_t kKeepRecords = 50000;
    // The most records a history holds: its count is a 16-bit number, and
    // the trim keeps it at kKeepRecords. A longer file is refused.
    static constexpr uint32_t kMaxRecords = 65535;
    static constexpr const char* kStoredPrefix = "ManuallyBackup_";

    // The store of the file at path; nothing is opened yet.
    explicit CHistoryDatabase(std::string path);
    virtual ~CHistoryDatabase();
    CHistoryDatabase(const CHistoryDatabase&) = delete;
    CHistoryDatabase& operator=(const CHistoryDatabase&) = delete;

    const std::string& Path() const { return m_path; }
    // The trim's temporary file: "Temp" before the last four characters.
    std::string TempPath() const;

    // Opens the file for reading (created empty when missing); false for
    // anything but a regular file (the open never waits on a pipe).
    bool Open();
    bool Close();
    bool IsClosed() const { return m_closed; }

    // The number of whole records; nothing when the file cannot be read or
    // is not a regular file. A count above kMaxRecords is a file to refuse.
    std::optional<uint32_t> GetRecordCount();
    static bool TooLarge(uint32_t count) { return count > kMaxRecords; }
    // Record n (from 1) of a history of count records; the store is open.
    bool ReadRecord(uint32_t n, uint32_t count, BackupHistoryRecord& record);
    // Adds one record at the end (under the lock). A record that cannot be
    // written whole (a full disk, a file-size limit) is cut back off, so the
    // file keeps whole records only. On failure *failure says which file and
    // why ("path: reason").
    bool AppendRecord(const BackupHistoryRecord& record, std::string* failure = nullptr);
    // Writes records first + 1 to count into the temporary file.
    bool CopyNewestToTemp(uint32_t first, uint32_t count);
    // Keeps the newest `keep` records (under the lock): copies them to the
    // temporary file and renames it over the history. Nothing changes when
    // there are no more than keep, or when a step fails.
    bool Trim(uint32_t keep = kKeepRecords);
    // Empties the history (under the lock); *failure as AppendRecord's.
    bool Clear(std::string* failure = nullptr);

    // One record's line (175 bytes) as it is stored.
    static std::string FormatRecord(const BackupHistoryRecord& record);
    // The stored description: the prefix and what follows the last underscore.
    static std::string StoredDescription(const std::string& description);

    // Writes every record, translated, at path (tab-separated, CR LF lines),
    // one record at a time through a temporary file renamed into place;
    // false (the file at path unchanged) when the output cannot be written,
    // a record cannot be read, or the history is beyond kMaxRecords;
    // *failure as AppendRecord's.
    using Lookup = std::function<std::string(const std::string& key)>;
    bool ExportText(const std::string& path, const Lookup& lookup = {}, std::string* failure = nullptr);

private:
    bool AppendLocked(const std::string& line, std::string* failure);

    std::string m_path;
    std::FILE* m_file = nullptr;
    bool m_closed = false;
};

// A restore's record names its item as the backups do, after this prefix:
// no backup item begins with it.
inline constexpr const char* kRestoredItemPrefix = "Restore ";
std::string RestoredHistoryItem(const std::string& item);

// Display texts of the stored words (GetTranslatedText / the global result
// texts when lookup is empty).
std::string GetHistoryDescriptionText(const std::string& stored, const CHistoryDatabase::Lookup& lookup = {});
std::string GetHistoryItemText(const std::string& item, const CHistoryDatabase::Lookup& lookup = {});
std::string GetHistoryResultText(const std::string& result, const CHistoryDatabase::Lookup& lookup = {});

// The result display texts, looked up once (section INCODE.OR.GLOBALS).
void InitBackupResultTexts();

}  // namespace radurad
