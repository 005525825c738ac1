/*
 * Converts schedule records between their fixed 17475-byte form and ScheduleRecord, works out a
 * record's due time for a given day, and keeps queued nodes sorted by that time. Small helpers
 * read and write single fields, and Parse and Serialize apply them at the same offsets. Last runs
 * are patched straight into the bytes read, without a trip through Parse and Serialize. Nothing
 * here takes the schedule-file lock, so a caller that changes an existing file has to hold it from
 * the read to the write.
 */
#include "schedbackup/engine/schedule_file.h"

#include "platform/files.h"

#include <algorithm>
#include <cstring>

namespace tressavel {

namespace {

// More records than any administrator keeps; a larger file is not read.
constexpr size_t kMaxScheduleFile = ScheduleRecord::kSize * 4096;

// Byte offsets in a record, packed without padding: a field starts where the one before it ends.
// List A starts at 1079 and takes 1024 * 8 = 8192 bytes, which puts its count at 9271. Widening a
// field moves all later offsets, kLastRunOffset and kSize included.
constexpr size_t kFolder = 0, kWord1 = 500, kWord2 = 504, kName = 508, kProfile = 763, kSpare = 1018, kEnabled = 1035,
                 kRepeat = 1039, kWeekday = 1040, kDay = 1041, kMonth = 1042, kYear = 1043, kHour = 1047,
                 kMinute = 1048, kFlags = 1049, kListA = 1079, kCountA = 9271, kListB = 9275, kCountB = 17467;

// Assembles the value lowest byte first, so neither the host's byte order nor an odd offset
// matters. Bytes 2C 01 00 00 give 300.
int32_t GetI32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

void PutI32(uint8_t* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// The text of a field, up to its terminator or the field's end.
std::string Field(const uint8_t* p, size_t size) {
    const void* end = std::memchr(p, 0, size);
    const size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - p) : size;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Writes a text into its field, cut so that its terminator fits.
void PutField(uint8_t* p, size_t size, const std::string& text) {
    // An 8-byte mailbox field takes at most seven characters. Bytes behind the terminator keep
    // what they held, which is zero in Serialize's fresh buffer.
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(p, text.data(), n);
    p[n] = 0;
}

std::vector<std::string> ReadList(const uint8_t* p, int32_t count) {
    // The sign is tested before the cast: a negative count cast to size_t would be huge and give
    // 1024 entries instead of none.
    const size_t used = count <= 0 ? 0 : std::min<size_t>(static_cast<size_t>(count), ScheduleRecord::kMailboxes);
    std::vector<std::string> out;
    out.reserve(used);
    for (size_t i = 0; i < used; ++i)
        out.push_back(Field(p + i * ScheduleRecord::kMailboxField, ScheduleRecord::kMailboxField));
    return out;
}

void WriteList(uint8_t* p, uint8_t* count, const std::vector<std::string>& list) {
    // The stored count is that of the entries written, so a list of 1100 names is cut to 1024 and
    // its count agrees.
    const size_t used = std::min(list.size(), ScheduleRecord::kMailboxes);
    for (size_t i = 0; i < used; ++i)
        PutField(p + i * ScheduleRecord::kMailboxField, ScheduleRecord::kMailboxField, list[i]);
    PutI32(count, static_cast<int32_t>(used));
}

std::time_t LocalTime(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;  // the system decides daylight-saving time
    // mktime normalises a date the calendar lacks, so 31 April becomes 1 May.
    return std::mktime(&tm);
}

bool ReadAll(const std::string& path, std::vector<uint8_t>& bytes) {
    return platform::fileExists(path) && platform::readFile(path, bytes, kMaxScheduleFile);
}

}  // namespace

// Checks no length and no ranges: the caller provides kSize readable bytes, and only
// ReadScheduleFileChecked tests the values first.
ScheduleRecord ScheduleRecord::Parse(const uint8_t* b) {
    ScheduleRecord r;
    r.folder = Field(b + kFolder, 500);
    r.word1 = GetI32(b + kWord1);
    r.word2 = GetI32(b + kWord2);
    r.name = Field(b + kName, 255);
    r.profile = Field(b + kProfile, 255);
    std::memcpy(r.spare.data(), b + kSpare, r.spare.size());
    r.enabled = GetI32(b + kEnabled);
    r.repeat = b[kRepeat];
    r.weekday = b[kWeekday];
    r.day = b[kDay];
    r.month = b[kMonth];
    r.year = GetI32(b + kYear);
    r.hour = b[kHour];
    r.minute = b[kMinute];
    std::memcpy(r.flags.data(), b + kFlags, r.flags.size());
    r.listA = ReadList(b + kListA, GetI32(b + kCountA));
    r.listB = ReadList(b + kListB, GetI32(b + kCountB));
    r.lastRun = GetI32(b + kLastRunOffset);
    return r;
}

std::vector<uint8_t> ScheduleRecord::Serialize() const {
    std::vector<uint8_t> b(kSize, 0);
    PutField(b.data() + kFolder, 500, folder);
    PutI32(b.data() + kWord1, word1);
    PutI32(b.data() + kWord2, word2);
    PutField(b.data() + kName, 255, name);
    PutField(b.data() + kProfile, 255, profile);
    std::memcpy(b.data() + kSpare, spare.data(), spare.size());
    PutI32(b.data() + kEnabled, enabled);
    b[kRepeat] = repeat;
    b[kWeekday] = weekday;
    b[kDay] = day;
    b[kMonth] = month;
    PutI32(b.data() + kYear, year);
    b[kHour] = hour;
    b[kMinute] = minute;
    std::memcpy(b.data() + kFlags, flags.data(), flags.size());
    WriteList(b.data() + kListA, b.data() + kCountA, listA);
    WriteList(b.data() + kListB, b.data() + kCountB, listB);
    PutI32(b.data() + kLastRunOffset, lastRun);
    return b;
}

std::vector<ScheduleRecord> ReadScheduleFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::vector<ScheduleRecord> out;
    if (!ReadAll(path, bytes)) return out;
    // A shorter remainder is no record.
    for (size_t at = 0; at + ScheduleRecord::kSize <= bytes.size(); at += ScheduleRecord::kSize)
        out.push_back(ScheduleRecord::Parse(bytes.data() + at));
    return out;
}

// The single bytes have upper limits only, so 0 passes as repeat, day or month. Year and last run
// are not tested, nor is the day against its month: 31 February passes.
bool PlausibleScheduleRecord(const uint8_t* b) {
    const int32_t enabled = GetI32(b + kEnabled), countA = GetI32(b + kCountA), countB = GetI32(b + kCountB);
    const auto listed = [](int32_t n) { return n >= 0 && n <= static_cast<int32_t>(ScheduleRecord::kMailboxes); };
    return (enabled == 0 || enabled == 1) && b[kRepeat] <= ScheduleRecord::kOnce && b[kWeekday] <= 6 &&
           b[kDay] <= 31 && b[kMonth] <= 12 && b[kHour] <= 23 && b[kMinute] <= 59 && listed(countA) && listed(countB);
}

ScheduleFileRead ReadScheduleFileChecked(const std::string& path) {
    ScheduleFileRead out;
    if (!platform::pathTaken(path)) return out;
    // Set ahead of the read so that the early returns below report an unusable file. An empty file
    // gets through to kRead with no records, since 0 is a multiple of the record size.
    out.state = ScheduleFileState::kUnreadable;
    std::vector<uint8_t> bytes;
    if (!platform::readFile(path, bytes, kMaxScheduleFile) || bytes.size() % ScheduleRecord::kSize != 0) return out;
    std::vector<ScheduleRecord> records;
    for (size_t at = 0; at < bytes.size(); at += ScheduleRecord::kSize) {
        if (!PlausibleScheduleRecord(bytes.data() + at)) return out;
        records.push_back(ScheduleRecord::Parse(bytes.data() + at));
    }
    out.state = ScheduleFileState::kRead;
    out.records = std::move(records);
    return out;
}

bool WriteScheduleFile(const std::string& path, const std::vector<ScheduleRecord>& records) {
    std::vector<uint8_t> bytes;
    bytes.reserve(records.size() * ScheduleRecord::kSize);
    for (const ScheduleRecord& r : records) {
        const std::vector<uint8_t> one = r.Serialize();
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return platform::writeFileAtomic(path, std::span<const uint8_t>(bytes), 0600);
}

bool SetScheduleLastRun(const std::string& path, size_t index, std::time_t lastRun) {
    return SetScheduleLastRuns(path, {{index, lastRun}});
}

// Changes four bytes per run in the buffer as read. Going through Parse and Serialize would lose
// what lies behind a text's terminator and in unused list entries.
bool SetScheduleLastRuns(const std::string& path, const std::vector<std::pair<size_t, std::time_t>>& runs) {
    std::vector<uint8_t> bytes;
    if (!ReadAll(path, bytes)) return false;
    bool any = false;
    for (const auto& [index, lastRun] : runs) {
        const size_t at = index * ScheduleRecord::kSize;
        if (at + ScheduleRecord::kSize > bytes.size()) continue;
        PutI32(bytes.data() + at + kLastRunOffset, static_cast<int32_t>(lastRun));
        any = true;
    }
    if (!any) return false;
    // Whatever else the file holds (a remainder included) is written back as read.
    return platform::writeFileAtomic(path, std::span<const uint8_t>(bytes), 0600);
}

std::optional<std::time_t> DueTimeToday(const ScheduleRecord& r, std::time_t today) {
    std::tm now{};
    localtime_r(&today, &now);
    // tm_wday counts from Sunday as 0, records count from Monday: Sunday gives (0 + 6) % 7 = 6,
    // Monday gives 0.
    const int weekdayMonday0 = (now.tm_wday + 6) % 7;
    bool due = false;
    switch (r.repeat) {
        case ScheduleRecord::kDaily:
            due = true;
            break;
        case ScheduleRecord::kWeekly:
            due = r.weekday == weekdayMonday0;
            break;
        case ScheduleRecord::kMonthly:
            // Day 31 has no due time in a shorter month; it is not moved to the last day.
            due = r.day == now.tm_mday;
            break;
        case ScheduleRecord::kYearly:
            due = r.month == now.tm_mon + 1 && r.day == now.tm_mday;
            break;
        case ScheduleRecord::kOnce:
            // May lie in the past or the future; the caller has to compare it with now.
            return LocalTime(r.year, r.month, r.day, r.hour, r.minute);
        default:
            return std::nullopt;
    }
    if (!due) return std::nullopt;
    return LocalTime(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, r.hour, r.minute);
}

void ScheduleList::Insert(ScheduleNode node) {
    // upper_bound finds the first node due later than the new one, which keeps the order that Head
    // relies on. With dues 100, 200 and 300, a second 200 goes in before 300.
    auto at = std::upper_bound(m_nodes.begin(), m_nodes.end(), node.due,
                               [](std::time_t due, const ScheduleNode& n) { return due < n.due; });
    m_nodes.insert(at, std::move(node));
}

void ScheduleList::Purge(bool purgeAll, std::time_t now) {
    if (purgeAll) {
        m_nodes.clear();
        return;
    }
    // A node due exactly at now stays, because the comparison is strict.
    std::erase_if(m_nodes, [now](const ScheduleNode& n) { return n.due > now; });
}

bool ScheduleList::RemoveHead() {
    if (!m_nodes.empty()) m_nodes.erase(m_nodes.begin());
    return !m_nodes.empty();
}

}  // namespace tressavel
