// The report and backup schedules the document watches, and their stored
// form: the entries as the schedule files keep them (little-endian words,
// length-prefixed texts, dates as a status word and a day count), with the
// due test of a report schedule.
//
// A schedule file is outside input: every read is bounded by the bytes that
// are left, and a count that cannot fit the rest of the file is refused
// before anything is made for it.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace radurad {

// A point in time as the schedule files store it: a status (0 valid, 1
// invalid, 2 null) and days since 1899-12-30 with the time of day as the
// fraction.
struct ScheduleTime {
    static constexpr int32_t kValid = 0;
    static constexpr int32_t kInvalid = 1;
    int32_t status = kValid;
    double value = 0.0;

    bool IsValid() const { return status == kValid; }
    bool operator==(const ScheduleTime&) const = default;
};

// The calendar fields of a time; dayOfWeek 1 Sunday to 7 Saturday.
struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
    int dayOfWeek = 7;
};

// The fields of a time (to the nearest second); false for an invalid time.
bool SplitScheduleTime(const ScheduleTime& t, DateParts& out);
ScheduleTime MakeScheduleTime(int year, int month, int day, int hour, int minute, int second = 0);
// The local time of a clock value.
ScheduleTime LocalScheduleTime(std::time_t now);

// The report criteria block (48 bytes in memory); its last word is not stored.
// Its fields in order: two dates, option 1 (flag bit 1 of the report's output
// options), by port (flag bit 2), the option word, a spare byte, the report
// type number, the first and last mailbox, all mailboxes (flag bit 0).
struct ReportCriteria {
    double from = 0.0, to = 0.0;
    uint32_t word1 = 0, word2 = 0, word3 = 0;
    uint8_t byte1 = 0, byte2 = 0;
    uint32_t word4 = 0, word5 = 0, word6 = 0;
    uint32_t unstored = 0;
    bool operator==(const ReportCriteria&) const = default;

    // The fields by their roles.
    uint32_t Option1() const { return word1; }
    uint32_t ByPort() const { return word2; }
    uint32_t OptionWord() const { return word3; }
    uint8_t SpareByte() const { return byte1; }
    uint8_t ReportType() const { return byte2; }
    int32_t FirstMailbox() const { return static_cast<int32_t>(word4); }
    int32_t LastMailbox() const { return static_cast<int32_t>(word5); }
    uint32_t AllMailboxes() const { return word6; }
    // A new schedule's criteria: both dates now, report type 13, no mailboxes.
    static ReportCriteria Defaults(double now);
};
using ScheduleCriteria = ReportCriteria;

struct CReportSchedule {
    static constexpr uint16_t kDaily = 1, kWeekly = 2, kMonthly = 3, kNextDay = 4;
    // The actions (reportKind): what a due schedule does, in this order.
    static constexpr uint32_t kPrint = 10, kExport = 11, kMail = 12, kPrintExport = 13, kPrintMail = 14,
                              kExportMail = 15, kPrintExportMail = 16;
    // The places of the texts and the 16-bit words.
    static constexpr size_t kPrinterText = 0, kTemplateText = 1, kTitleText = 2, kExportText = 3, kMailText = 4;
    static constexpr size_t kKindPositionWord = 0, kPeriodWord = 1, kListImageWord = 2, kSpareWord = 3;

    // A new schedule: checked, printing, daily at the minute it was made;
    // its one-time date a month from now (invalid when that day does not
    // exist); criteria of report type 13 without mailboxes.
    CReportSchedule();
    // The same with "now" given (tests).
    explicit CReportSchedule(const ScheduleTime& now);

    uint32_t firstWord = 1;
    uint32_t reportKind = 10;
    uint32_t fired = 0;
    std::array<std::string, 5> texts;
    std::array<uint16_t, 4> words{0, kDaily, 0, 0};  // the second is the period kind
    uint32_t id = 0;
    ReportCriteria criteria;
    ScheduleTime firstTime, dailyTime, weeklyTime, monthlyTime, onceTime;
    uint32_t weekday = 0;  // weekly: 0 Sunday to 6 Saturday

    uint16_t PeriodKind() const { return words[1]; }
    void SetPeriodKind(uint16_t kind) { words[1] = kind; }
    bool operator==(const CReportSchedule&) const = default;

    // The fields by their roles.
    uint32_t CheckMark() const { return firstWord; }
    uint32_t Action() const { return reportKind; }
    uint32_t Done() const { return fired; }
    const std::string& Printer() const { return texts[kPrinterText]; }
    const std::string& TemplateFile() const { return texts[kTemplateText]; }
    const std::string& ReportTitle() const { return texts[kTitleText]; }
    const std::string& ExportFile() const { return texts[kExportText]; }
    const std::string& EmailAddress() const { return texts[kMailText]; }
    std::string& Printer() { return texts[kPrinterText]; }
    std::string& TemplateFile() { return texts[kTemplateText]; }
    std::string& ReportTitle() { return texts[kTitleText]; }
    std::string& ExportFile() { return texts[kExportText]; }
    std::string& EmailAddress() { return texts[kMailText]; }
    uint16_t KindPosition() const { return words[kKindPositionWord]; }
    uint16_t ListImage() const { return words[kListImageWord]; }
    const ScheduleTime& Created() const { return firstTime; }
    const ScheduleTime& NextDayTime() const { return onceTime; }

    // The action's text (section "REPORTS.Schedule").
    std::string GetActionText() const;
    // The action's text and the period's (day, weekday or date, and time):
    // the schedule in the Reports tab's list and in messages.
    std::string GetDescription() const;
    // True when both describe the same job: same action, texts, period,
    // criteria (not their dates) and time of day (and weekday for a weekly
    // schedule). The marks of the list, the id and the creation time do not
    // count, nor the day of a monthly or one-time schedule.
    bool IsSameSchedule(const CReportSchedule& other) const;
    // Weekday 0 Sunday to 6 Saturday; empty above 6.
    static std::string GetWeekdayName(uint32_t weekday);
    // Month 0 January to 11 December; empty above 11.
    static std::string GetMonthName(uint32_t month);
};

// True when the schedule is due in now's minute.
bool IsReportScheduleDue(const CReportSchedule& schedule, const ScheduleTime& now);

// What a backup backs up: 30 flags, a destination folder, two words and two
// mailbox lists.
struct CBackupSelection {
    std::string folder;
    uint32_t word1 = 0, word2 = 0;
    std::array<uint8_t, 30> flags{};
    std::vector<uint32_t> mailboxes1, mailboxes2;
    bool operator==(const CBackupSelection&) const = default;
};

struct BackupSchedule {
    static constexpr uint32_t kDaily = 0, kWeekly = 1, kMonthly = 2, kYearly = 3, kOnce = 4;
    uint32_t kind = kDaily;
    uint32_t value = 0;  // weekday of a weekly schedule
    ScheduleTime date, timeOfDay;
    std::string text;
    bool operator==(const BackupSchedule&) const = default;
};

class CBackupScheduleEntry {
public:
    void SetDescription(std::string text) { m_description = std::move(text); }
    const std::string& Description() const { return m_description; }
    // Also forms the elapsed-time text "hh:mm:ss".
    void SetElapsedTime(uint32_t hours, uint32_t minutes, uint32_t seconds);
    const std::string& ElapsedText() const { return m_elapsedText; }
    uint32_t Hours() const { return m_hours; }
    uint32_t Minutes() const { return m_minutes; }
    uint32_t Seconds() const { return m_seconds; }
    void SetWordBeforeResult(uint32_t word) { m_wordBeforeResult = word; }
    uint32_t WordBeforeResult() const { return m_wordBeforeResult; }
    void SetResultCode(uint32_t code) { m_resultCode = code; }
    uint32_t ResultCode() const { return m_resultCode; }
    // Also forms the schedule's text from its kind, date, time and value.
    void SetSchedule(uint32_t kind, const ScheduleTime& date, const ScheduleTime& timeOfDay, uint32_t value);
    const BackupSchedule& Schedule() const { return m_schedule; }
    void SetNextRun(const ScheduleTime& t) { m_nextRun = t; }
    const ScheduleTime& NextRun() const { return m_nextRun; }
    void SetSelection(const CBackupSelection& selection) { m_selection = selection; }
    const CBackupSelection& Selection() const { return m_selection; }

    // Set by the schedule runner; neither is stored.
    uint32_t fired = 0;
    uint32_t pending = 0;
    // The number that names the entry to the backup run the runner starts
    // (never stored; given when the entry joins the document's list).
    uint64_t serial = 0;
    // The serial number of the entry this one was edited from (never stored):
    // the runner's mark of a due stretch carries over to the edited entry.
    uint64_t replaces = 0;

private:
    std::string m_description;
    std::string m_elapsedText = "00:00:00";
    uint32_t m_hours = 0, m_minutes = 0, m_seconds = 0;
    uint32_t m_wordBeforeResult = 0;
    uint32_t m_resultCode = 0;
    BackupSchedule m_schedule;
    ScheduleTime m_nextRun;
    CBackupSelection m_selection;
};

// The next run of a backup schedule after now (local wall-clock days: a day
// is a calendar day, whatever a change of daylight-saving time does to its
// length). Daily, weekly, monthly and yearly runs always lie after now; a
// once schedule keeps its date. Invalid when the schedule names no time or
// no day that ever comes.
ScheduleTime ComputeNextBackupRun(const CBackupScheduleEntry& entry, const ScheduleTime& now);
// True when the entry is due at now: its hour and minute (and day by kind)
// match, or (except a once schedule) its next run has passed unrun.
bool IsBackupEntryDue(const CBackupScheduleEntry& entry, const ScheduleTime& now);
// The most mailboxes a stored selection's list may hold.
constexpr uint32_t kMaxScheduleMailboxes = 1000;

// The schedule files' encoding.
class ScheduleFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScheduleArchiveWriter {
public:
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void F64(double v);
    void Text(const std::string& s);
    void Time(const ScheduleTime& t);
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Reads what a writer wrote; a read past the end throws ScheduleFileError.
class ScheduleArchiveReader {
public:
    explicit ScheduleArchiveReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    double F64();
    std::string Text();
    ScheduleTime Time();
    // A count of items of at least minItemSize bytes each; more than the
    // bytes left can hold throws.
    uint32_t Count(size_t minItemSize);
    size_t Left() const { return m_bytes.size() - m_pos; }

private:
    const uint8_t* Take(size_t n);
    const std::vector<uint8_t>& m_bytes;
    size_t m_pos = 0;
};

void SerializeReportCriteria(ScheduleArchiveWriter& ar, const ReportCriteria& criteria);
void SerializeReportCriteria(ScheduleArchiveReader& ar, ReportCriteria& criteria);
void SerializeReportSchedule(ScheduleArchiveWriter& ar, const CReportSchedule& schedule);
void SerializeReportSchedule(ScheduleArchiveReader& ar, CReportSchedule& schedule);
void SerializeBackupSchedule(ScheduleArchiveWriter& ar, const CBackupScheduleEntry& entry);
void SerializeBackupSchedule(ScheduleArchiveReader& ar, CBackupScheduleEntry& entry);
// The count, then the entries.
void SerializeBackupSchedules(ScheduleArchiveWriter& ar, const std::vector<CBackupScheduleEntry>& list);
// Reads the whole list into out; out is changed only when all of it was read.
void SerializeBackupSchedules(ScheduleArchiveReader& ar, std::vector<CBackupScheduleEntry>& out);

}  // namespace radurad
