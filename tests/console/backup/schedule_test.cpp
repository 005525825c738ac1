// Backup schedules: next runs in local wall-clock days, the due test, the
// stored form's limits and a damaged schedule file.

#include <gtest/gtest.h>

#include "console/document/raduraddoc.h"
#include "console/document/schedules.h"
#include "platform/files.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace radurad {
namespace {

// Checks the schedule arithmetic and the stored form with fixed local times, so results do not
// depend on the day the tests run. Entries are built by kind and time of day, and computed times
// are compared as text. A next run goes from ComputeNextBackupRun through SetNextRun into the
// entry, where IsBackupEntryDue weighs it against a later time. The daylight saving test changes
// TZ for the whole process, and the damaged file test writes to the document's own schedule path,
// so both clean up at their end.
std::string Text(const ScheduleTime& t) {
    DateParts p;
    if (!SplitScheduleTime(t, p)) return "invalid";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
    return buf;
}

// Kinds are 0 daily, 1 weekly, 2 monthly, 3 yearly and 4 once. The time of day sits on the base
// date 1899-12-30. Weekdays count from 1 for Sunday, so 2 is Monday and 4 Wednesday; the default 0
// names no day.
CBackupScheduleEntry Entry(uint32_t kind, ScheduleTime date, int hour, int minute, uint32_t weekday = 0) {
    CBackupScheduleEntry e;
    e.SetSchedule(kind, date, MakeScheduleTime(1899, 12, 30, hour, minute, 0), weekday);
    return e;
}

TEST(BackupSchedules, NextRunLiesAheadForEveryRepeatingKind) {
    struct Case {
        const char* name;
        CBackupScheduleEntry entry;
        ScheduleTime now;
        const char* next;
    };
    const ScheduleTime wed0900 = MakeScheduleTime(2024, 3, 6, 9, 0, 0);  // a Wednesday
    // A run at exactly the current time moves on to the next period. Dates a month or year lacks
    // are skipped, not shortened: from 1 April the 31st gives 31 May, and 29 February gives 2028.
    // A single run returns its own date even when that is past.
    const std::vector<Case> cases = {
        {"daily before its time", Entry(0, {}, 10, 0), wed0900, "2024-03-06 10:00:00"},
        {"daily at its time", Entry(0, {}, 10, 0), MakeScheduleTime(2024, 3, 6, 10, 0, 0), "2024-03-07 10:00:00"},
        {"weekly Monday on a Wednesday", Entry(1, {}, 8, 30, 2), wed0900, "2024-03-11 08:30:00"},
        {"weekly Wednesday before its time", Entry(1, {}, 9, 30, 4), wed0900, "2024-03-06 09:30:00"},
        {"monthly on its day, time passed", Entry(2, MakeScheduleTime(2024, 1, 6, 0, 0), 8, 0), wed0900,
         "2024-04-06 08:00:00"},
        {"monthly on the 31st", Entry(2, MakeScheduleTime(2024, 1, 31, 0, 0), 8, 0), MakeScheduleTime(2024, 4, 1, 9, 0),
         "2024-05-31 08:00:00"},
        {"yearly later this year", Entry(3, MakeScheduleTime(2020, 12, 25, 0, 0), 6, 0),
         MakeScheduleTime(2024, 3, 3, 9, 0), "2024-12-25 06:00:00"},
        {"yearly on its day, time passed", Entry(3, MakeScheduleTime(2020, 3, 6, 0, 0), 8, 0), wed0900,
         "2025-03-06 08:00:00"},
        {"yearly 29 February", Entry(3, MakeScheduleTime(2020, 2, 29, 0, 0), 8, 0), wed0900, "2028-02-29 08:00:00"},
        {"once keeps its date", Entry(4, MakeScheduleTime(2024, 3, 5, 0, 0), 8, 0), wed0900, "2024-03-05 08:00:00"},
        {"weekly without a weekday", Entry(1, {}, 8, 0, 0), wed0900, "invalid"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(ComputeNextBackupRun(c.entry, c.now)), c.next) << c.name;
}

TEST(BackupSchedules, MonthlyRunsAgainAfterItsFirstRun) {
    CBackupScheduleEntry e = Entry(2, MakeScheduleTime(2024, 1, 6, 0, 0), 9, 0);
    // Twenty seconds into the minute: the due test matches 09:00 by the minute, and with no next
    // run stored yet only the day and time decide.
    const ScheduleTime run = MakeScheduleTime(2024, 3, 6, 9, 0, 20);
    EXPECT_TRUE(IsBackupEntryDue(e, run));
    // Counted from 09:00:20, today's 09:00 is already behind, so the stored next run becomes
    // 2024-04-06 09:00:00.
    e.SetNextRun(ComputeNextBackupRun(e, run));
    EXPECT_FALSE(IsBackupEntryDue(e, MakeScheduleTime(2024, 3, 6, 9, 1, 0))) << "not again the same day";
    EXPECT_TRUE(IsBackupEntryDue(e, MakeScheduleTime(2024, 4, 6, 9, 0, 0))) << "and again next month";
}

TEST(BackupSchedules, DueTestByKindAndMissedRuns) {
    const ScheduleTime wed0900 = MakeScheduleTime(2024, 3, 6, 9, 0, 30);
    struct Case {
        const char* name;
        CBackupScheduleEntry entry;
        ScheduleTime nextRun;
        bool due;
    };
    // An empty next run leaves only the schedule itself to match. A next run in the past makes a
    // daily entry due at another minute too, as 08:00 is at 09:00:30, but a single run dated on an
    // earlier day is not made up.
    const std::vector<Case> cases = {
        {"daily at its minute", Entry(0, {}, 9, 0), {}, true},
        {"daily another minute", Entry(0, {}, 9, 1), {}, false},
        {"weekly on its day", Entry(1, {}, 9, 0, 4), {}, true},
        {"weekly another day", Entry(1, {}, 9, 0, 5), {}, false},
        {"missed an hour ago", Entry(0, {}, 8, 0), MakeScheduleTime(2024, 3, 6, 8, 0), true},
        {"once dated yesterday, missed", Entry(4, MakeScheduleTime(2024, 3, 5, 0, 0), 8, 0),
         MakeScheduleTime(2024, 3, 5, 8, 0), false},
        {"once today at its minute", Entry(4, MakeScheduleTime(2024, 3, 6, 0, 0), 9, 0), {}, true},
    };
    // Taken by value because the list is const and each entry still needs its next run set.
    for (Case c : cases) {
        c.entry.SetNextRun(c.nextRun);
        EXPECT_EQ(IsBackupEntryDue(c.entry, wed0900), c.due) << c.name;
    }
}

TEST(BackupSchedules, DaysAreWallClockDaysAcrossADaylightSavingChange) {
    const char* old = std::getenv("TZ");
    // Copied before setenv, which may invalidate the string getenv returned; the old pointer is
    // later tested for null only.
    const std::string saved = old ? old : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    // 30 March 2024, 10:00 local; the clocks go forward that night.
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean March 2024.
    tm.tm_year = 124;
    tm.tm_mon = 2;
    tm.tm_mday = 30;
    tm.tm_hour = 10;
    // A negative value leaves it to mktime to find out whether daylight saving time holds on that
    // date.
    tm.tm_isdst = -1;
    const std::time_t at = std::mktime(&tm);
    CBackupScheduleEntry e = Entry(0, {}, 10, 0);
    const ScheduleTime next = ComputeNextBackupRun(e, LocalScheduleTime(at));
    EXPECT_EQ(Text(next), "2024-03-31 10:00:00");
    e.SetNextRun(next);
    // 23 hours later the wall clock says 10:00 again: due then, not an hour late.
    EXPECT_TRUE(IsBackupEntryDue(e, LocalScheduleTime(at + 23 * 3600)));
    // Two minutes earlier the wall clock shows 09:58, so the stored next run still lies ahead.
    EXPECT_FALSE(IsBackupEntryDue(e, LocalScheduleTime(at + 23 * 3600 - 120)));
    // A run at 02:30, a time that night does not have, is caught as missed.
    CBackupScheduleEntry night = Entry(0, {}, 2, 30);
    night.SetNextRun(ComputeNextBackupRun(night, LocalScheduleTime(at)));
    EXPECT_EQ(Text(night.NextRun()), "2024-03-31 02:30:00");
    // 17 hours 5 minutes after 10:00 would be 03:05, and the skipped hour makes it 04:05, which is
    // past the stored 02:30.
    EXPECT_TRUE(IsBackupEntryDue(night, LocalScheduleTime(at + 17 * 3600 + 5 * 60)));  // 04:05 local
    // Later tests in this process use the same zone setting. An unset TZ is not the same as an
    // empty one, so it is removed again where there was none.
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(BackupSchedules, MailboxListsAboveTheLimitAreRefused) {
    for (size_t count : {size_t{1000}, size_t{1001}}) {
        CBackupScheduleEntry e = Entry(0, {}, 9, 0);
        CBackupSelection s;
        s.mailboxes2.assign(count, 7);
        e.SetSelection(s);
        ScheduleArchiveWriter w;
        // Writing takes either count without complaint; the limit is enforced when the bytes are
        // read back.
        SerializeBackupSchedules(w, {e});
        ScheduleArchiveReader r(w.Bytes());
        std::vector<CBackupScheduleEntry> out;
        if (count <= kMaxScheduleMailboxes) {
            EXPECT_NO_THROW(SerializeBackupSchedules(r, out));
            EXPECT_EQ(out.size(), 1u);
        } else {
            EXPECT_THROW(SerializeBackupSchedules(r, out), ScheduleFileError);
        }
    }
}

// Stands in for the message boxes: it records each text and answers 1 at once, so a load that
// reports an error does not wait for a user.
class Boxes : public MessageBoxService {
public:
    int Show(const std::string& text, uint32_t) override {
        shown.push_back(text);
        return 1;
    }
    std::vector<std::string> shown;
};

TEST(BackupSchedules, DamagedFileIsReportedAndKept) {
    Boxes boxes;
    DocumentServices services;
    // The document gets a pointer, so the boxes are declared before it and outlive it.
    services.messageBox = &boxes;
    CRaduradDoc doc(services);
    const std::string path = CRaduradDoc::BackupSchedulesPath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Two entries announced, one half there.
    CBackupScheduleEntry e = Entry(0, {}, 9, 0);
    ScheduleArchiveWriter w;
    SerializeBackupSchedules(w, {e, e});
    std::vector<uint8_t> bytes = w.Bytes();
    // The cut takes bytes from the end only, so the entry count at the front still promises two.
    bytes.resize(bytes.size() - 40);
    ASSERT_TRUE(platform::writeFileAtomic(path, std::span<const uint8_t>(bytes)));
    EXPECT_FALSE(doc.LoadBackupSchedules());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].find(path), std::string::npos);
    std::vector<uint8_t> kept;
    ASSERT_TRUE(platform::readFile(path, kept, 1 << 20));
    EXPECT_EQ(kept, bytes) << "the file stays as it was";
    // A failed load leaves the list empty instead of keeping entries read before the cut.
    EXPECT_EQ(doc.Schedules().BackupScheduleCount(), 0u);
    // A good file loads, and the document writes it back the same.
    ASSERT_TRUE(platform::writeFileAtomic(path, std::span<const uint8_t>(w.Bytes())));
    EXPECT_TRUE(doc.LoadBackupSchedules());
    EXPECT_EQ(doc.Schedules().BackupScheduleCount(), 2u);
    ASSERT_TRUE(doc.SaveBackupSchedules());
    ASSERT_TRUE(platform::readFile(path, kept, 1 << 20));
    // Loading and saving must give the same bytes, so no field may be lost or changed on the way.
    EXPECT_EQ(kept, w.Bytes());
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace radurad
