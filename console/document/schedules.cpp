/*
 * Decides when report and backup schedules are due, computes the next backup run and converts both
 * kinds of schedule to and from bytes. SplitScheduleTime and MakeScheduleTime translate between a
 * day number with a fraction and calendar parts, and the due tests and ComputeNextBackupRun are
 * built on them. The due tests compare to the minute and remember nothing, so the caller must note
 * what has already fired. Each writing function has a reading overload that must take the same
 * fields in the same order, since the bytes carry no field names. Reading throws ScheduleFileError
 * when the data runs short or a count is too large, and the list reader replaces its output only
 * after the last entry has been read.
 */
#include "console/document/schedules.h"

#include "console/text/text_format.h"
#include "console/text/text_lookup.h"

#include <functional>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace radurad {

namespace {

// Days from 1970-01-01 to a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // makes the month lengths follow one formula. 1970-01-01 becomes year 1969 with era 4, yoe
    // 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // belongs to era -1, not era 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. The last term matters only on day 146096,
    // the final day of an era: without it the result would be 400 instead of 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are numbered from March here: mp 0 is March and mp 10 is January, which also moves
    // the year on by one below.
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// Day 0 of the stored dates, 1899-12-30, counted from 1970-01-01.
constexpr int64_t kEpochOffset = -25569;
// Dates the stored form can hold (years 100 to 9999).
constexpr double kMinDate = -657434.0, kMaxDate = 2958465.99999;

}  // namespace

bool SplitScheduleTime(const ScheduleTime& t, DateParts& out) {
    // The range test comes before the conversions to integers, which have no defined result for
    // infinite or huge values. On failure out is left untouched.
    if (!t.IsValid() || !std::isfinite(t.value) || t.value < kMinDate || t.value > kMaxDate) return false;
    // Before day 0 the fraction still counts forward from midnight.
    double days = std::trunc(t.value);
    double fraction = std::fabs(t.value - days);
    // Rounded, not cut off: most times of day have no exact binary fraction, and 06:10:00 cut to
    // 06:09:59 would make the due tests see the wrong minute.
    int64_t seconds = std::llround(fraction * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        days += t.value < 0 ? -1 : 1;
    }
    const int64_t day = static_cast<int64_t>(days) + kEpochOffset;
    CivilFromDays(day, out.year, out.month, out.day);
    out.hour = static_cast<int>(seconds / 3600);
    out.minute = static_cast<int>(seconds / 60 % 60);
    out.second = static_cast<int>(seconds % 60);
    // 1970-01-01 was a Thursday (5).
    out.dayOfWeek = static_cast<int>(((day % 7) + 7 + 4) % 7) + 1;
    return true;
}

ScheduleTime MakeScheduleTime(int year, int month, int day, int hour, int minute, int second) {
    // kEpochOffset is negative, so subtracting it adds 25569 days: 1970-01-01 is stored as 25569.
    // The parts are not checked, so the caller must pass a real date.
    const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochOffset;
    ScheduleTime t;
    const double fraction = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // Before day 0 the time of day is subtracted, to match how SplitScheduleTime reads it: 06:00
    // on 1899-12-29 is day -1 and becomes -1.25, not -0.75.
    t.value = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
    return t;
}

ScheduleTime LocalScheduleTime(std::time_t now) {
    std::tm local{};
    if (!localtime_r(&now, &local)) return ScheduleTime{ScheduleTime::kInvalid, 0.0};
    return MakeScheduleTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                            local.tm_sec);
}

// ---------------------------------------------------------------- report schedules

ReportCriteria ReportCriteria::Defaults(double now) {
    ReportCriteria c;
    c.from = c.to = now;
    c.byte2 = 13;
    c.word4 = c.word5 = 0xFFFFFFFFu;
    return c;
}

CReportSchedule::CReportSchedule() : CReportSchedule(LocalScheduleTime(std::time(nullptr))) {}

// The weekly and monthly times keep the seconds of now, while the first and daily times are cut to
// the minute. When now cannot be split, the times simply take it over as it is.
CReportSchedule::CReportSchedule(const ScheduleTime& now) {
    criteria = ReportCriteria::Defaults(now.value);
    weeklyTime = monthlyTime = now;
    DateParts p;
    if (!SplitScheduleTime(now, p)) {
        firstTime = dailyTime = onceTime = now;
        return;
    }
    // Made to the minute; daily at that minute.
    firstTime = dailyTime = MakeScheduleTime(p.year, p.month, p.day, p.hour, p.minute, 0);
    // The same day and time of the next month number: a month 13, or a day
    // that month lacks, gives no date.
    const int nextMonth = p.month + 1;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (p.year % 4 == 0 && p.year % 100 != 0) || p.year % 400 == 0;
    // Made on January 29th, the one-time date is February 29th in 2024, but invalid in 2023, where
    // February has 28 days. A schedule made in December gets none, because the year is not carried
    // over.
    const int daysIn = nextMonth <= 12 ? kDays[nextMonth - 1] + (nextMonth == 2 && leap ? 1 : 0) : 0;
    if (nextMonth > 12 || p.day > daysIn)
        onceTime = ScheduleTime{ScheduleTime::kInvalid, 0.0};
    else
        onceTime = MakeScheduleTime(p.year, nextMonth, p.day, p.hour, p.minute, p.second);
}

// Stays true for the whole matching minute, as seconds are ignored. A stored time that is invalid
// never matches.
bool IsReportScheduleDue(const CReportSchedule& schedule, const ScheduleTime& now) {
    DateParts n, t;
    if (!SplitScheduleTime(now, n)) return false;
    switch (schedule.PeriodKind()) {
        case CReportSchedule::kDaily:
            return SplitScheduleTime(schedule.dailyTime, t) && t.hour == n.hour && t.minute == n.minute;
        case CReportSchedule::kWeekly:
            // The stored weekday counts from 0 for Sunday and dayOfWeek from 1, so a stored 1
            // matches Monday, which is 2.
            return n.dayOfWeek == static_cast<int64_t>(schedule.weekday) + 1 &&
                   SplitScheduleTime(schedule.weeklyTime, t) && t.hour == n.hour && t.minute == n.minute;
        case CReportSchedule::kMonthly:
            // Only the day number and the time count, so a schedule for the 31st is passed over in
            // shorter months.
            return SplitScheduleTime(schedule.monthlyTime, t) && t.day == n.day && t.hour == n.hour &&
                   t.minute == n.minute;
        case CReportSchedule::kNextDay:
            // The whole date is compared, so this kind matches in a single minute and not again in
            // a later month or year.
            return SplitScheduleTime(schedule.onceTime, t) && t.year == n.year && t.month == n.month &&
                   t.day == n.day && t.hour == n.hour && t.minute == n.minute;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- backup schedule entries

void CBackupScheduleEntry::SetElapsedTime(uint32_t hours, uint32_t minutes, uint32_t seconds) {
    m_hours = hours;
    m_minutes = minutes;
    m_seconds = seconds;
    // Three 32-bit numbers of up to ten digits, two colons and the terminator take 33 bytes at
    // most. Nothing is carried over: 1, 75, 5 gives "01:75:05".
    char text[48];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", hours, minutes, seconds);
    m_elapsedText = text;
}

namespace {

// The schedule as its list shows it: the translated form of its kind.
std::string BackupScheduleText(const BackupSchedule& s) {
    DateParts d{}, t{};
    // A time that cannot be split falls back to default parts, so a schedule without a usable date
    // still gets a text.
    if (!SplitScheduleTime(s.date, d)) d = DateParts{};
    if (!SplitScheduleTime(s.timeOfDay, t)) t = DateParts{};
    static const char* const kDays[] = {"IDS_Quenbrook_h_SU", "IDS_Quenbrook_h_MO", "IDS_Quenbrook_h_TU",
                                        "IDS_Quenbrook_h_WE", "IDS_Quenbrook_h_TH", "IDS_Quenbrook_h_FR",
                                        "IDS_Quenbrook_h_SA"};
    switch (s.kind) {
        case BackupSchedule::kDaily:
            return text::FormatTranslatedText("IDS_Quenbrook_h_Daily", {t.hour, t.minute, t.second});
        case BackupSchedule::kWeekly: {
            // The value counts weekdays from 1 for Sunday. One outside 1 to 7 would index past the
            // table, so it gives an empty day name.
            const std::string day = s.value >= 1 && s.value <= 7 ? text::GetTranslatedText(kDays[s.value - 1]) : "";
            return text::FormatTranslatedText("IDS_Quenbrook_h_Weekly", {day, t.hour, t.minute, t.second});
        }
        case BackupSchedule::kMonthly:
            return text::FormatTranslatedText("IDS_Quenbrook_h_Monthly", {d.day, t.hour, t.minute, t.second});
        case BackupSchedule::kYearly:
            return text::FormatTranslatedText("IDS_Quenbrook_h_Yearly", {d.day, d.month, t.hour, t.minute, t.second});
        case BackupSchedule::kOnce:
            return text::FormatTranslatedText("IDS_Quenbrook_h_Specific",
                                              {d.day, d.month, d.year, t.hour, t.minute, t.second});
        default:
            return {};
    }
}

}  // namespace

void CBackupScheduleEntry::SetSchedule(uint32_t kind, const ScheduleTime& date, const ScheduleTime& timeOfDay,
                                       uint32_t value) {
    m_schedule.kind = kind;
    m_schedule.date = date;
    m_schedule.timeOfDay = timeOfDay;
    m_schedule.value = value;
    // The text is derived from the other four fields and has to be formed after they are set. The
    // entry's next run is not recomputed here.
    m_schedule.text = BackupScheduleText(m_schedule);
}


ScheduleTime ComputeNextBackupRun(const CBackupScheduleEntry& entry, const ScheduleTime& now) {
    const ScheduleTime invalid{ScheduleTime::kInvalid, 0.0};
    const BackupSchedule& s = entry.Schedule();
    DateParts n, t, d;
    if (!SplitScheduleTime(now, n) || !SplitScheduleTime(s.timeOfDay, t)) return invalid;
    const bool hasDate = SplitScheduleTime(s.date, d);
    // The first candidate is today at the scheduled time; the repeating kinds move it forward from
    // there.
    ScheduleTime next = MakeScheduleTime(n.year, n.month, n.day, t.hour, t.minute, t.second);
    auto later = [&](const ScheduleTime& x) { return x.value > now.value; };
    // Steps a calendar day at a time until the day fits and lies after now.
    auto stepUntil = [&](const std::function<bool(const DateParts&)>& fits, int limit) {
        // Adding 1.0 moves one day and keeps the time of day. The limit ends the search when no
        // day fits, such as a stored day number that does not come up.
        for (int i = 0; i < limit; ++i, next.value += 1.0) {
            DateParts p;
            if (SplitScheduleTime(next, p) && fits(p) && later(next)) return next;
        }
        return invalid;
    };
    switch (s.kind) {
        // At noon on day 45000 a 06:00 schedule starts from 45000.25, which has passed, and gives
        // 45001.25. A time equal to now counts as passed.
        case BackupSchedule::kDaily:
            while (!later(next)) next.value += 1.0;
            return next;
        case BackupSchedule::kWeekly:
            if (s.value < 1 || s.value > 7) return invalid;
            // At most seven steps are needed: the full seven when today is the right weekday but
            // its time has gone by.
            return stepUntil([&](const DateParts& p) { return p.dayOfWeek == static_cast<int>(s.value); }, 15);
        case BackupSchedule::kMonthly:
            if (!hasDate) return invalid;
            // Months without the day are stepped over: after January 31st the next run for day 31
            // is March 31st.
            return stepUntil([&](const DateParts& p) { return p.day == d.day; }, 400);
        case BackupSchedule::kYearly:
            // The 29th of February comes within eight years.
            if (!hasDate) return invalid;
            return stepUntil([&](const DateParts& p) { return p.day == d.day && p.month == d.month; }, 366 * 9);
        case BackupSchedule::kOnce:
            // The date is returned even when it already lies in the past, so a valid result does
            // not mean that a run is still to come.
            return hasDate ? MakeScheduleTime(d.year, d.month, d.day, t.hour, t.minute, t.second) : invalid;
        default:
            return invalid;
    }
}

bool IsBackupEntryDue(const CBackupScheduleEntry& entry, const ScheduleTime& now) {
    const BackupSchedule& s = entry.Schedule();
    DateParts n, t, d;
    if (!SplitScheduleTime(now, n) || !SplitScheduleTime(s.timeOfDay, t)) return false;
    const ScheduleTime& next = entry.NextRun();
    // A run that has passed unrun (the console was closed) is due at once;
    // an entry that never had a next run computed is not.
    if (s.kind != BackupSchedule::kOnce && next.IsValid() && next.value > 0 && next.value < now.value) return true;
    // Still needed after the next run has been moved on: during the rest of the scheduled minute
    // the entry goes on matching here, and only the caller's mark prevents a second start.
    if (t.hour != n.hour || t.minute != n.minute) return false;
    const bool hasDate = SplitScheduleTime(s.date, d);
    switch (s.kind) {
        case BackupSchedule::kDaily:
            return true;
        case BackupSchedule::kWeekly:
            return static_cast<int>(s.value) == n.dayOfWeek;
        case BackupSchedule::kMonthly:
            return hasDate && d.day == n.day;
        case BackupSchedule::kYearly:
            return hasDate && d.day == n.day && d.month == n.month;
        case BackupSchedule::kOnce:
            return hasDate && d.day == n.day && d.month == n.month && d.year == n.year;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- archive encoding

void ScheduleArchiveWriter::U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
}

// Low byte first whatever the machine's own order, so 0x12345678 is stored as 78 56 34 12.
void ScheduleArchiveWriter::U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
}

void ScheduleArchiveWriter::F64(double v) {
    uint64_t bits = 0;
    // Copies the bit pattern instead of converting the number, so that reading gives back exactly
    // the same value.
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(bits >> (8 * i)));
}

void ScheduleArchiveWriter::Text(const std::string& s) {
    const size_t n = s.size();
    // The length takes one byte up to 254, three up to 65533 and seven beyond. A length of 300 is
    // stored as FF 2C 01. 65534 already takes the longest form, because FFFE in the two-byte place
    // would be read as the mark of another kind of text.
    if (n < 0xFF) {
        U8(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
        U8(0xFF);
        U16(static_cast<uint16_t>(n));
    } else {
        U8(0xFF);
        U16(0xFFFF);
        U32(static_cast<uint32_t>(n));
    }
    m_bytes.insert(m_bytes.end(), s.begin(), s.end());
}

void ScheduleArchiveWriter::Time(const ScheduleTime& t) {
    U32(static_cast<uint32_t>(t.status));
    F64(t.value);
}

const uint8_t* ScheduleArchiveReader::Take(size_t n) {
    // The test comes before the position moves, and comparing with what is left avoids a sum that
    // could overflow for a huge length. The other read functions get their bytes through here, so
    // this one check covers them.
    if (n > Left()) throw ScheduleFileError("the schedule file ends too early");
    const uint8_t* p = m_bytes.data() + m_pos;
    m_pos += n;
    return p;
}

uint8_t ScheduleArchiveReader::U8() {
    return *Take(1);
}

uint16_t ScheduleArchiveReader::U16() {
    const uint8_t* p = Take(2);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t ScheduleArchiveReader::U32() {
    const uint8_t* p = Take(4);
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more shifted by
    // 24 would not fit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

double ScheduleArchiveReader::F64() {
    const uint8_t* p = Take(8);
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(p[i]) << (8 * i);
    double v = 0;
    // Any bit pattern is accepted, even one that is not a number; SplitScheduleTime turns such
    // values away when the time is used.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string ScheduleArchiveReader::Text() {
    size_t n = U8();
    if (n == 0xFF) {
        n = U16();
        // 0xFFFE marks a wide-character text, which these files never hold.
        if (n == 0xFFFE) throw ScheduleFileError("a text of an unknown form");
        if (n == 0xFFFF) n = U32();
    }
    const uint8_t* p = Take(n);
    return std::string(reinterpret_cast<const char*>(p), n);
}

ScheduleTime ScheduleArchiveReader::Time() {
    ScheduleTime t;
    t.status = static_cast<int32_t>(U32());
    t.value = F64();
    return t;
}

uint32_t ScheduleArchiveReader::Count(size_t minItemSize) {
    const uint32_t n = U32();
    // Checked before the caller allocates for n items. With 100 bytes left and items of at least
    // 4, 25 passes and 26 throws. Dividing avoids the overflow a product could have, and a minimum
    // of 0 skips the test.
    if (minItemSize && n > Left() / minItemSize) throw ScheduleFileError("a count larger than the file");
    return n;
}

// ---------------------------------------------------------------- report schedule entries

void SerializeReportCriteria(ScheduleArchiveWriter& ar, const ReportCriteria& c) {
    ar.F64(c.from);
    ar.F64(c.to);
    ar.U32(c.word1);
    ar.U32(c.word2);
    ar.U32(c.word3);
    ar.U8(c.byte1);
    ar.U8(c.byte2);
    ar.U32(c.word4);
    ar.U32(c.word5);
    ar.U32(c.word6);
}

void SerializeReportCriteria(ScheduleArchiveReader& ar, ReportCriteria& c) {
    c.from = ar.F64();
    c.to = ar.F64();
    c.word1 = ar.U32();
    c.word2 = ar.U32();
    c.word3 = ar.U32();
    c.byte1 = ar.U8();
    c.byte2 = ar.U8();
    c.word4 = ar.U32();
    c.word5 = ar.U32();
    c.word6 = ar.U32();
}

// The runner's fired word is not stored. The index lists give the stored order of the texts and
// words, which differs from their order in memory: texts[3] comes first.
void SerializeReportSchedule(ScheduleArchiveWriter& ar, const CReportSchedule& s) {
    ar.U32(s.firstWord);
    for (int i : {3, 4, 0, 1, 2}) ar.Text(s.texts[static_cast<size_t>(i)]);
    ar.U32(s.reportKind);
    for (int i : {1, 2, 0, 3}) ar.U16(s.words[static_cast<size_t>(i)]);
    ar.U32(s.id);
    ar.Time(s.firstTime);
    ar.U32(s.weekday);
    ar.Time(s.weeklyTime);
    ar.Time(s.dailyTime);
    ar.Time(s.monthlyTime);
    ar.Time(s.onceTime);
    SerializeReportCriteria(ar, s.criteria);
}

void SerializeReportSchedule(ScheduleArchiveReader& ar, CReportSchedule& s) {
    s.firstWord = ar.U32();
    // Must repeat the writer's index order, or the texts would load without an error but in the
    // wrong places.
    for (int i : {3, 4, 0, 1, 2}) s.texts[static_cast<size_t>(i)] = ar.Text();
    s.reportKind = ar.U32();
    for (int i : {1, 2, 0, 3}) s.words[static_cast<size_t>(i)] = ar.U16();
    s.id = ar.U32();
    s.firstTime = ar.Time();
    s.weekday = ar.U32();
    s.weeklyTime = ar.Time();
    s.dailyTime = ar.Time();
    s.monthlyTime = ar.Time();
    s.onceTime = ar.Time();
    SerializeReportCriteria(ar, s.criteria);
}

// ---------------------------------------------------------------- backup schedule entries

namespace {

// The order in which the selection's flags are stored.
constexpr int kFlagOrder[30] = {1,  0,  2,  16, 15, 14, 21, 20, 3,  4,  5,  6,  7,  8,  9,
                                10, 11, 12, 13, 19, 18, 17, 22, 28, 26, 23, 25, 24, 27, 29};

// The fewest bytes a stored entry takes: four empty texts, seven words, three
// times, the selection's two words and 30 flags, two empty mailbox lists.
constexpr size_t kMinBackupEntrySize = 4 * 1 + 7 * 4 + 3 * 12 + 2 * 4 + 30 + 2 * 4;

void WriteMailboxes(ScheduleArchiveWriter& ar, const std::vector<uint32_t>& list) {
    ar.U32(static_cast<uint32_t>(list.size()));
    for (uint32_t m : list) ar.U32(m);
}

std::vector<uint32_t> ReadMailboxes(ScheduleArchiveReader& ar) {
    const uint32_t count = ar.Count(4);
    // This limit is enforced only on reading. ScheduleLists::ReplaceBackupSchedulesWhenIdle writes
    // a list and reads it back to apply the limit to an editor's entries too.
    if (count > kMaxScheduleMailboxes) throw ScheduleFileError("mailbox list longer than the format allows");
    std::vector<uint32_t> list(count);
    for (uint32_t& m : list) m = ar.U32();
    return list;
}

}  // namespace

// The serial number and the runner's fired and pending marks are left out, as they have meaning
// only while the document is open.
void SerializeBackupSchedule(ScheduleArchiveWriter& ar, const CBackupScheduleEntry& e) {
    ar.Text(e.Description());
    ar.Text(e.ElapsedText());
    ar.U32(e.Hours());
    ar.U32(e.Minutes());
    ar.U32(e.Seconds());
    ar.U32(e.WordBeforeResult());
    ar.U32(e.ResultCode());
    const BackupSchedule& s = e.Schedule();
    ar.Time(s.date);
    ar.Time(s.timeOfDay);
    ar.Text(s.text);
    ar.U32(s.value);
    ar.U32(s.kind);
    ar.Time(e.NextRun());
    const CBackupSelection& sel = e.Selection();
    ar.Text(sel.folder);
    ar.U32(sel.word1);
    ar.U32(sel.word2);
    for (int f : kFlagOrder) ar.U8(sel.flags[static_cast<size_t>(f)]);
    WriteMailboxes(ar, sel.mailboxes1);
    WriteMailboxes(ar, sel.mailboxes2);
}

void SerializeBackupSchedule(ScheduleArchiveReader& ar, CBackupScheduleEntry& e) {
    e.SetDescription(ar.Text());
    ar.Text();  // the elapsed-time text is formed anew
    // Declarators in one declaration are evaluated from left to right. As arguments of one call
    // the three reads could happen in any order and swap the values.
    const uint32_t hours = ar.U32(), minutes = ar.U32(), seconds = ar.U32();
    e.SetElapsedTime(hours, minutes, seconds);
    e.SetWordBeforeResult(ar.U32());
    e.SetResultCode(ar.U32());
    const ScheduleTime date = ar.Time();
    const ScheduleTime timeOfDay = ar.Time();
    // The read cannot be dropped even though its result is, because it moves the position on to
    // the value that follows.
    ar.Text();  // the schedule text is formed anew
    const uint32_t value = ar.U32();
    const uint32_t kind = ar.U32();
    // The file holds the value before the kind, so both are read into locals first. Forming the
    // text here puts it in the language now in use.
    e.SetSchedule(kind, date, timeOfDay, value);
    e.SetNextRun(ar.Time());
    CBackupSelection sel;
    sel.folder = ar.Text();
    sel.word1 = ar.U32();
    sel.word2 = ar.U32();
    for (int f : kFlagOrder) sel.flags[static_cast<size_t>(f)] = ar.U8();
    sel.mailboxes1 = ReadMailboxes(ar);
    sel.mailboxes2 = ReadMailboxes(ar);
    e.SetSelection(sel);
}

void SerializeBackupSchedules(ScheduleArchiveWriter& ar, const std::vector<CBackupScheduleEntry>& list) {
    ar.U32(static_cast<uint32_t>(list.size()));
    for (const CBackupScheduleEntry& e : list) SerializeBackupSchedule(ar, e);
}

void SerializeBackupSchedules(ScheduleArchiveReader& ar, std::vector<CBackupScheduleEntry>& out) {
    // The count is tested against the smallest entry size first, so a damaged count cannot make
    // the reserve below ask for far more memory than the file justifies.
    const uint32_t count = ar.Count(kMinBackupEntrySize);
    std::vector<CBackupScheduleEntry> list;
    list.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        CBackupScheduleEntry entry;
        SerializeBackupSchedule(ar, entry);
        list.push_back(std::move(entry));
    }
    // An exception before this point leaves out as it was, which is what lets ScheduleLists keep
    // its old list when a file is bad.
    out = std::move(list);
}

}  // namespace radurad
