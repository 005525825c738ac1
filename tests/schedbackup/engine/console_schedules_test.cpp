// The console's backup schedules become schedule-file records that fall due
// on the days the console's own rule names.

#include "schedbackup/engine/console_schedules.h"

#include "tests/schedbackup/engine/engine_test_support.h"

#include <gtest/gtest.h>

namespace tressavel {
namespace {

using radurad::BackupSchedule;
using radurad::MakeScheduleTime;

// Turns console backup entries into schedule records and checks on which days they fall due and
// what survives the trip through a schedule file. Entry builds the input for both tests, varying
// only kind, value and date while the 21:45 start, folder, flags and mailboxes stay fixed. One
// test converts with ScheduleRecordOf and questions DueTimeToday; the other writes with
// WriteConsoleSchedules and reads the file back.
radurad::CBackupScheduleEntry Entry(uint32_t kind, uint32_t value, const radurad::ScheduleTime& date) {
    radurad::CBackupScheduleEntry e;
    e.SetDescription("Weekly prompts");
    e.SetSchedule(kind, date, MakeScheduleTime(1899, 12, 30, 21, 45), value);
    radurad::CBackupSelection sel;
    sel.folder = "/srv/backup";
    sel.flags[0] = 1;
    sel.flags[23] = 1;
    sel.mailboxes1 = {101, 12345678, 102};
    e.SetSelection(sel);
    return e;
}

TEST(ConsoleSchedulesTest, EveryKindFallsDueOnTheConsolesDays) {
    // One date serves each dated kind: monthly uses its 14, yearly its 14 March, and once the
    // whole date. The yearly case asks in 2028 to show that the year 2027 is ignored.
    const radurad::ScheduleTime someDate = MakeScheduleTime(2027, 3, 14, 0, 0);
    struct Case {
        const char* name;
        uint32_t kind, value;
        std::time_t dueDay, otherDay;  // a day it falls due and one it does not
    };
    // 2026-12-13 is a Sunday.
    const Case cases[] = {
        {"weekly on Sunday", BackupSchedule::kWeekly, 1, enginetest::Local(2026, 12, 13, 8, 0),
         enginetest::Local(2026, 12, 14, 8, 0)},
        {"weekly on Saturday", BackupSchedule::kWeekly, 7, enginetest::Local(2026, 12, 12, 8, 0),
         enginetest::Local(2026, 12, 13, 8, 0)},
        {"monthly on the 14th", BackupSchedule::kMonthly, 0, enginetest::Local(2026, 11, 14, 8, 0),
         enginetest::Local(2026, 11, 13, 8, 0)},
        {"yearly on 14 March", BackupSchedule::kYearly, 0, enginetest::Local(2028, 3, 14, 8, 0),
         enginetest::Local(2028, 4, 14, 8, 0)},
    };
    for (const Case& c : cases) {
        // Console weekdays run from Sunday as 1 to Saturday as 7, while a record counts Monday as
        // 0 and Sunday as 6, so value 1 has to arrive as 6.
        const std::optional<ScheduleRecord> r = ScheduleRecordOf(Entry(c.kind, c.value, someDate), "Office");
        ASSERT_TRUE(r) << c.name;
        const std::optional<std::time_t> due = DueTimeToday(*r, c.dueDay);
        ASSERT_TRUE(due) << c.name;
        std::tm tm{};
        localtime_r(&*due, &tm);
        EXPECT_EQ(tm.tm_hour * 100 + tm.tm_min, 2145) << c.name;
        EXPECT_FALSE(DueTimeToday(*r, c.otherDay)) << c.name;
    }
    const std::optional<ScheduleRecord> once = ScheduleRecordOf(Entry(BackupSchedule::kOnce, 0, someDate), "Office");
    ASSERT_TRUE(once);
    // A once record gives its own date whatever today is: asked on 1 January 2026, it still
    // answers 14 March 2027.
    EXPECT_EQ(DueTimeToday(*once, enginetest::Local(2026, 1, 1, 0, 0)), enginetest::Local(2027, 3, 14, 21, 45));
    // A weekly schedule without a weekday, or a dated kind without a date, is no record.
    EXPECT_FALSE(ScheduleRecordOf(Entry(BackupSchedule::kWeekly, 0, someDate), "Office"));
    EXPECT_FALSE(ScheduleRecordOf(Entry(BackupSchedule::kOnce, 0, {radurad::ScheduleTime::kInvalid, 0}), "Office"));
}

TEST(ConsoleSchedulesTest, TheSelectionAndProfileTravelWithTheRecord) {
    const DataFolder folder(enginetest::TestRoot("console_schedules"));
    // A daily entry needs neither date nor weekday, so the empty date is accepted. Model 2 selects
    // the 200 file, which is read back below.
    ASSERT_TRUE(WriteConsoleSchedules(
        folder, 2, {Entry(BackupSchedule::kDaily, 0, {}), Entry(BackupSchedule::kWeekly, 0, {})}, "Office"));
    const std::vector<ScheduleRecord> back = ReadScheduleFile(folder.Path(kSchedule200File));
    ASSERT_EQ(back.size(), 1u) << "the weekly entry without a weekday is left out";
    EXPECT_EQ(back[0].name, "Weekly prompts");
    EXPECT_EQ(back[0].profile, "Office");
    EXPECT_EQ(back[0].folder, "/srv/backup");
    EXPECT_EQ(back[0].enabled, 1);
    EXPECT_EQ(back[0].flags[0], 1);
    EXPECT_EQ(back[0].flags[23], 1);
    // Eight digits do not fit an entry with its terminator.
    EXPECT_EQ(back[0].listA, (std::vector<std::string>{"101", "102"}));
}

}  // namespace
}  // namespace tressavel
