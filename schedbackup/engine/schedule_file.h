// The schedule files of the two unit models: a plain sequence of fixed
// 17475-byte records, and the rule that turns a record into its due time of
// today. The program only reads the records and rewrites their last-run
// field; the administration side writes them in this layout.
//
// A schedule file is outside input: a read takes only whole records of a
// file of bounded size, texts are read up to their field's end, and a file
// that cannot be read counts as empty. Every change goes to a temporary file
// renamed into place, under the schedule-file lock.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tressavel {

struct ScheduleRecord {
    static constexpr size_t kSize = 17475;
    static constexpr size_t kMailboxes = 1024;
    static constexpr size_t kMailboxField = 8;
    // Repeat types.
    static constexpr uint8_t kDaily = 1, kWeekly = 2, kMonthly = 3, kYearly = 4, kOnce = 5;

    std::string folder;               // destination folder of the item files
    int32_t word1 = 0, word2 = 0;     // carried into the job, not used by a run
    std::string name;                 // shown while the schedule runs
    std::string profile;              // the connection profile's name
    std::array<uint8_t, 17> spare{};  // not used by this program
    int32_t enabled = 0;
    uint8_t repeat = 0;
    uint8_t weekday = 0;  // 0 Monday … 6 Sunday
    uint8_t day = 0, month = 0;
    int32_t year = 0;
    uint8_t hour = 0, minute = 0;
    std::array<uint8_t, 30> flags{};        // record bytes 1049 to 1078
    std::vector<std::string> listA, listB;  // the used entries of each mailbox list
    int32_t lastRun = 0;                    // seconds since 1970 (UTC), 0 never

    // Reads one record (exactly kSize bytes). Counts beyond the list's 1024
    // entries, or negative, are cut to the entries there are.
    static ScheduleRecord Parse(const uint8_t* bytes);
    // The record's kSize bytes.
    std::vector<uint8_t> Serialize() const;
};

// The offset of the last-run field in a record.
constexpr size_t kLastRunOffset = 17471;

// The whole records of a file; nothing (not an error) when the file is
// missing or cannot be read.
std::vector<ScheduleRecord> ReadScheduleFile(const std::string& path);

// A read that tells a missing file from one that is there but unusable: not
// a regular file, no permission, too large, cut inside a record, or a record
// whose fields no schedule holds (random bytes). An unusable file gives no
// records at all.
enum class ScheduleFileState { kMissing, kRead, kUnreadable };
struct ScheduleFileRead {
    ScheduleFileState state = ScheduleFileState::kMissing;
    std::vector<ScheduleRecord> records;
};
ScheduleFileRead ReadScheduleFileChecked(const std::string& path);
// Whether a record's fields are those of a schedule (flag, repeat, clock,
// date and list counts in their ranges).
bool PlausibleScheduleRecord(const uint8_t* bytes);
// Writes records as a whole file (temporary name, renamed into place).
bool WriteScheduleFile(const std::string& path, const std::vector<ScheduleRecord>& records);
// Sets the last run of record index; false when the file or the record is
// not there (nothing is written then).
bool SetScheduleLastRun(const std::string& path, size_t index, std::time_t lastRun);
// Several records' last runs in one rewrite (index, last run); records not
// in the file are left out.
bool SetScheduleLastRuns(const std::string& path, const std::vector<std::pair<size_t, std::time_t>>& runs);

// The record's due time on the day of today (local time; seconds of today
// are ignored); nothing when the record has no due time today. A once
// schedule's due time is its own date, any day.
std::optional<std::time_t> DueTimeToday(const ScheduleRecord& record, std::time_t today);

// One queued schedule.
struct ScheduleNode {
    int repeat = 0;
    std::time_t due = 0;
    ScheduleRecord record;
    int model = 0;  // 2: the 200 file, 1: the 50 file
    size_t index = 0;
};

// The queued schedules in ascending order of due time; a node joins after
// those with the same due time.
class ScheduleList {
public:
    void Insert(ScheduleNode node);
    // purgeAll: every node; else the nodes due after now (due and overdue stay).
    void Purge(bool purgeAll, std::time_t now);
    // Drops the first node; true when nodes remain.
    bool RemoveHead();
    bool IsEmpty() const { return m_nodes.empty(); }
    const ScheduleNode& Head() const { return m_nodes.front(); }
    size_t Size() const { return m_nodes.size(); }
    const std::vector<ScheduleNode>& Nodes() const { return m_nodes; }

private:
    std::vector<ScheduleNode> m_nodes;
};

}  // namespace tressavel
