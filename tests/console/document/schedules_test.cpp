// The report and backup schedules: the due test of a report schedule, the
// stored form of the entries (and what a damaged file does), and the runner
// that hands each due schedule to the main window once per minute.
#include "console/document/schedule_runner.h"
#include "console/document/schedules.h"
#include "console/common/messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace radurad;

// The schedule code is tested here in memory, without a document or a file on disk. Entries go
// into a ScheduleLists; a CScheduleRunner pass compares them with a given time and posts each due
// one to the Recorder, which stands in for the main window. A report travels as a pointer to a
// heap copy that the receiver must delete, a backup as a serial number to be looked up again.
// Passes are called directly with fixed times, except in the last test, where the runner's own
// thread makes them.
ScheduleTime At(int y, int mo, int d, int h, int mi, int s = 0) {
    return MakeScheduleTime(y, mo, d, h, mi, s);
}

// All the times are filled in whatever the kind, so a due test that looks at the wrong one is
// noticed. The one-time schedule carries 30 seconds, which must not matter to a test that works by
// the minute.
CReportSchedule Report(uint16_t kind, uint32_t id = 1) {
    CReportSchedule r;
    r.SetPeriodKind(kind);
    r.id = id;
    r.dailyTime = At(2020, 1, 1, 10, 15);
    r.weeklyTime = At(2020, 1, 1, 10, 15);
    r.weekday = 0;  // Sunday
    r.monthlyTime = At(2020, 1, 14, 10, 15);
    r.onceTime = At(2026, 12, 14, 10, 15, 30);
    return r;
}

TEST(console_document_Schedules, TimesSplitIntoTheirCalendarFields) {
    DateParts p;
    ASSERT_TRUE(SplitScheduleTime(At(2026, 12, 13, 23, 59, 59), p));
    EXPECT_EQ(p.year, 2026);
    EXPECT_EQ(p.month, 12);
    EXPECT_EQ(p.day, 13);
    EXPECT_EQ(p.hour, 23);
    EXPECT_EQ(p.minute, 59);
    EXPECT_EQ(p.second, 59);
    // Split times count weekdays from 1 for Sunday, while a schedule's weekday counts from 0. A
    // comparison of the two has to allow for that difference of one.
    EXPECT_EQ(p.dayOfWeek, 1) << "a Sunday";
    // A default time is valid and stands for day 0, 30 December 1899, so it cannot serve as a mark
    // for "no time".
    ASSERT_TRUE(SplitScheduleTime(ScheduleTime{}, p));
    EXPECT_EQ(p.year, 1899);
    EXPECT_EQ(p.dayOfWeek, 7) << "day 0 was a Saturday";
    // The status decides before the number does: 1000.0 would be a usable date but is refused as
    // invalid. The next check is the reverse, a time marked valid whose number is far beyond any
    // calendar date.
    EXPECT_FALSE(SplitScheduleTime(ScheduleTime{ScheduleTime::kInvalid, 1000.0}, p));
    EXPECT_FALSE(SplitScheduleTime(ScheduleTime{ScheduleTime::kValid, 1e300}, p));
}

TEST(console_document_Schedules, ReportScheduleDueTest) {
    struct Case {
        const char* name;
        uint16_t kind;
        ScheduleTime now;
        bool due;
    };
    // A schedule is due during its whole minute, from second 0 to 59. The daily time was set in
    // 2020 and still matches in 2026, because its date is ignored; the one-time schedule needs its
    // exact date. 13 December 2026 is a Sunday, so the weekly case passes that day and fails on
    // the 14th.
    const Case cases[] = {
        {"daily at its minute", CReportSchedule::kDaily, At(2026, 12, 15, 10, 15, 59), true},
        {"daily a minute later", CReportSchedule::kDaily, At(2026, 12, 15, 10, 16), false},
        {"weekly on a Sunday", CReportSchedule::kWeekly, At(2026, 12, 13, 10, 15), true},
        {"weekly on a Monday", CReportSchedule::kWeekly, At(2026, 12, 14, 10, 15), false},
        {"monthly on its day", CReportSchedule::kMonthly, At(2026, 12, 14, 10, 15), true},
        {"monthly on another day", CReportSchedule::kMonthly, At(2026, 12, 15, 10, 15), false},
        {"once, the whole minute", CReportSchedule::kNextDay, At(2026, 12, 14, 10, 15, 0), true},
        {"once, the minute's end", CReportSchedule::kNextDay, At(2026, 12, 14, 10, 15, 59), true},
        {"once, the next day", CReportSchedule::kNextDay, At(2026, 12, 15, 10, 15), false},
        {"unknown kind", 9, At(2026, 12, 14, 10, 15), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsReportScheduleDue(Report(c.kind), c.now), c.due) << c.name;
    CReportSchedule invalid = Report(CReportSchedule::kDaily);
    // The stored number still says 10:15, so only the status can keep this schedule from being
    // due.
    invalid.dailyTime.status = ScheduleTime::kInvalid;
    EXPECT_FALSE(IsReportScheduleDue(invalid, At(2026, 12, 15, 10, 15)));
}

TEST(console_document_Schedules, ReportScheduleStoredForm) {
    CReportSchedule r = Report(CReportSchedule::kWeekly, 7);
    // Different letters show which text is written at which place. The last text is longer than
    // 255 characters, so its length cannot fit in one byte.
    r.texts = {"a", "b", "c", "d", std::string(300, 'e')};
    r.words = {11, 2, 33, 44};
    r.criteria.from = 1.5;
    r.criteria.byte2 = 9;
    r.criteria.word6 = 66;
    // This word and the fired word get values other than 0, so that the zeros found after reading
    // prove they were not stored.
    r.criteria.unstored = 99;
    r.fired = 1;
    ScheduleArchiveWriter w;
    SerializeReportSchedule(w, r);
    const std::vector<uint8_t>& b = w.Bytes();
    // The first word, then the fourth text with its one-byte length.
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[4], 1);
    EXPECT_EQ(b[5], 'd');
    // The fifth text: 0xFF and a 16-bit length.
    EXPECT_EQ(b[6], 0xFF);
    // The low byte comes first: 300 is 0x012C, stored as 0x2C and 0x01, and 44 + 256 gives 300
    // again.
    EXPECT_EQ(b[7] | b[8] << 8, 300);
    // The criteria block (42 bytes) ends the entry.
    EXPECT_EQ(b[b.size() - 4], 66);

    ScheduleArchiveReader rd(b);
    CReportSchedule back;
    SerializeReportSchedule(rd, back);
    // Reading must use up exactly what writing produced. With several entries in a row, one byte
    // too many or too few would shift all that follow.
    EXPECT_EQ(rd.Left(), 0u);
    EXPECT_EQ(back.texts, r.texts);
    EXPECT_EQ(back.words, r.words);
    EXPECT_EQ(back.id, 7u);
    EXPECT_EQ(back.weeklyTime, r.weeklyTime);
    EXPECT_EQ(back.onceTime, r.onceTime);
    EXPECT_EQ(back.fired, 0u) << "the fired word is not stored";
    EXPECT_EQ(back.criteria.unstored, 0u) << "nor the criteria's last word";
    EXPECT_EQ(back.criteria.word6, 66u);
}

// Each flag holds its own index, so a stored flag byte tells which flag it came from. The backup
// time is given on 30 December 1899, day 0, which leaves a pure time of day. The fired and pending
// words start at 1 to show later that loading brings them back as 0.
CBackupScheduleEntry Backup(const std::string& name) {
    CBackupScheduleEntry e;
    e.SetDescription(name);
    e.SetElapsedTime(1, 2, 3);
    e.SetWordBeforeResult(5);
    e.SetResultCode(6);
    e.SetSchedule(BackupSchedule::kWeekly, At(2026, 1, 2, 0, 0), At(1899, 12, 30, 22, 30), 3);
    e.SetNextRun(At(2026, 12, 16, 22, 30));
    CBackupSelection sel;
    sel.folder = "/backups";
    sel.word1 = 1;
    sel.word2 = 2;
    for (size_t i = 0; i < sel.flags.size(); ++i) sel.flags[i] = static_cast<uint8_t>(i);
    sel.mailboxes1 = {101, 102};
    sel.mailboxes2 = {205};
    e.SetSelection(sel);
    e.fired = 1;
    e.pending = 1;
    return e;
}

TEST(console_document_Schedules, BackupSchedulesSavedAndLoadedAgain) {
    ScheduleLists lists;
    lists.AddBackupSchedule(Backup("nightly"));
    lists.AddBackupSchedule(Backup(std::string(400, 'x')));
    const std::vector<uint8_t> bytes = lists.SaveBackupSchedules();
    // The flags in their stored order: flag 1 first, then 0, 2 and 16.
    const CBackupScheduleEntry e = Backup("nightly");
    ScheduleArchiveWriter one;
    SerializeBackupSchedule(one, e);
    const auto& b = one.Bytes();
    // Counted back from the end of the entry: the second mailbox list takes 8 bytes (a 4-byte
    // count and one number), the first takes 12 (a count and two numbers), and the 30 flags stand
    // before them.
    const size_t flags = b.size() - 30 - 12 - 8;
    EXPECT_EQ(b[flags], 1);
    EXPECT_EQ(b[flags + 1], 0);
    EXPECT_EQ(b[flags + 3], 16);

    ScheduleLists loaded;
    loaded.LoadBackupSchedules(bytes);
    ASSERT_EQ(loaded.BackupScheduleCount(), 2u);
    for (const char* name : {"nightly"}) {
        bool found = false;
        // Loading into a new list numbers the entries 1 and 2. Both are tried, so the test does
        // not depend on which of them got which number.
        for (uint64_t serial = 1; serial <= 2; ++serial)
            loaded.WithBackupEntry(serial, [&](CBackupScheduleEntry& got) {
                if (got.Description() != name) return;
                // Without this mark the checks below could be skipped unnoticed if no entry had
                // the name.
                found = true;
                EXPECT_EQ(got.ElapsedText(), "01:02:03");
                EXPECT_EQ(got.Schedule(), e.Schedule());
                EXPECT_EQ(got.NextRun(), e.NextRun());
                EXPECT_EQ(got.Selection(), e.Selection());
                EXPECT_EQ(got.WordBeforeResult(), 5u);
                EXPECT_EQ(got.ResultCode(), 6u);
                EXPECT_EQ(got.fired, 0u);
                EXPECT_EQ(got.pending, 0u);
            });
        EXPECT_TRUE(found) << name;
    }
}

// Loading backup schedules is all or nothing: it throws, and the list stays as it was. In the
// version cut short by one byte the first entry is still complete, yet it must not be taken over
// either.
TEST(console_document_Schedules, ADamagedFileKeepsTheSchedulesAlreadyThere) {
    ScheduleLists source;
    source.AddBackupSchedule(Backup("one"));
    source.AddBackupSchedule(Backup("two"));
    const std::vector<uint8_t> good = source.SaveBackupSchedules();

    std::vector<std::vector<uint8_t>> damaged;
    damaged.push_back(std::vector<uint8_t>(good.begin(), good.end() - 1));  // cut short
    damaged.push_back({});                                                  // empty
    std::vector<uint8_t> huge = good;
    huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;  // a count no file of this size holds
    damaged.push_back(huge);
    std::vector<uint8_t> manyMailboxes = good;
    // The first entry's first mailbox count (after the flags) made huge.
    ScheduleArchiveWriter first;
    SerializeBackupSchedule(first, Backup("one"));
    // The first 4 bytes are the file's entry count; the first mailbox count then lies 12 + 8 bytes
    // before the end of the first entry. Setting its highest byte to 0x40 turns 2 into 0x40000002,
    // over a billion mailboxes, which must be refused.
    const size_t count1 = 4 + first.Bytes().size() - 12 - 8;
    manyMailboxes[count1 + 3] = 0x40;
    damaged.push_back(manyMailboxes);

    for (const auto& bytes : damaged) {
        ScheduleLists lists;
        lists.AddBackupSchedule(Backup("kept"));
        EXPECT_THROW(lists.LoadBackupSchedules(bytes), ScheduleFileError);
        EXPECT_EQ(lists.BackupScheduleCount(), 1u);
        // The old entry must also keep its serial number, since a backup already posted is found
        // again through it.
        EXPECT_TRUE(lists.WithBackupEntry(1, [](CBackupScheduleEntry& e) { EXPECT_EQ(e.Description(), "kept"); }));
    }
}

// The main window as the runner sees it: what it was posted.
class Recorder : public platform::MessageTarget {
public:
    // The recorder owns the report copies posted to it and frees them here. The backup values are
    // plain numbers and need no freeing.
    ~Recorder() override {
        for (uintptr_t p : reports) delete reinterpret_cast<CReportSchedule*>(p);
    }
    bool post(uint32_t msg, uintptr_t w, intptr_t) override {
        // In the last test the posts come from the runner's thread while the test reads the count,
        // so both sides take the lock.
        std::lock_guard lk(lock);
        if (msg == frame_msg::kRunReportSchedule) reports.push_back(w);
        if (msg == frame_msg::kRunBackupSchedule) backups.push_back(w);
        return true;
    }
    intptr_t send(uint32_t, uintptr_t, intptr_t) override { return 0; }
    size_t ReportCount() {
        std::lock_guard lk(lock);
        return reports.size();
    }
    std::mutex lock;
    std::vector<uintptr_t> reports;
    std::vector<uintptr_t> backups;
};

TEST(console_document_Schedules, ADueReportIsPostedOncePerMatchingMinute) {
    ScheduleLists lists;
    lists.AddReportSchedule(Report(CReportSchedule::kDaily, 4));
    Recorder window;
    CScheduleRunner runner(lists, &window);
    // Four passes fall within the minute 10:15 and must give one post between them.
    for (int second : {0, 1, 2, 40}) EXPECT_FALSE(runner.RunPass(At(2026, 12, 14, 10, 15, second)));
    ASSERT_EQ(window.reports.size(), 1u);
    const auto* copy = reinterpret_cast<const CReportSchedule*>(window.reports[0]);
    EXPECT_EQ(copy->id, 4u);
    // At 10:16 the schedule is not due and nothing is posted. After that pass the same time on the
    // next day counts as a new minute, and the total becomes 2.
    runner.RunPass(At(2026, 12, 14, 10, 16));
    runner.RunPass(At(2026, 12, 15, 10, 15));
    EXPECT_EQ(window.reports.size(), 2u) << "again the next day";
    EXPECT_EQ(lists.CopyReportSchedules()->at(0).fired, 1u);
}

TEST(console_document_Schedules, ADueBackupIsPostedByItsNumber) {
    ScheduleLists lists;
    const uint64_t serial = lists.AddBackupSchedule(Backup("nightly"));
    // Backup() leaves the fired word at 1, so it is cleared here to begin as a schedule that has
    // not been posted.
    lists.WithBackupEntry(serial, [](CBackupScheduleEntry& e) { e.fired = 0; });
    // The due test for backups is supplied from outside. This one looks at the clock alone, so the
    // entry's own weekly plan has no part in the result.
    lists.SetBackupDueTest([](const CBackupScheduleEntry&, const ScheduleTime& now) {
        DateParts p;
        return SplitScheduleTime(now, p) && p.hour == 22 && p.minute == 30;
    });
    Recorder window;
    CScheduleRunner runner(lists, &window);
    runner.RunPass(At(2026, 12, 14, 22, 30, 1));
    runner.RunPass(At(2026, 12, 14, 22, 30, 3));
    EXPECT_EQ(window.backups, std::vector<uintptr_t>{serial});
    EXPECT_EQ(lists.BackupsInProgress(), 1);
    lists.WithBackupEntry(serial, [](CBackupScheduleEntry& e) { EXPECT_EQ(e.pending, 1u); });

    // The user removes the entry before the run: the number finds nothing.
    lists.EndScheduledBackup(serial);
    EXPECT_EQ(lists.BackupsInProgress(), 0);
    // The posted number may outlive its entry. The lookup then returns false without calling the
    // function, where a posted pointer would be left dangling.
    lists.ClearBackupSchedules();
    EXPECT_FALSE(lists.WithBackupEntry(serial, [](CBackupScheduleEntry&) {}));
}

TEST(console_document_Schedules, TheRunnerEndsWithEmptyListsOrWhenStopped) {
    ScheduleLists lists;
    Recorder window;
    {
        CScheduleRunner runner(lists, &window, {}, ScheduleRunnerTiming{10, 5, 1000});
        ASSERT_TRUE(runner.Start());
        // The deadline turns a runner that does not end into a failed check instead of a test that
        // hangs.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (runner.Running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(runner.Running()) << "both lists empty: one pass";
        lists.AddReportSchedule(Report(CReportSchedule::kDaily));
        EXPECT_FALSE(runner.Running()) << "adding a schedule starts no runner";
    }
    // With a schedule the runner goes on until it is stopped.
    auto clock = [] { return At(2026, 12, 14, 10, 15); };
    // The list now holds the daily schedule added above, and the clock stands still at its due
    // minute, so every pass finds it due. The runner is declared after the list and the window and
    // is therefore destroyed before them.
    CScheduleRunner runner(lists, &window, clock, ScheduleRunnerTiming{10, 5, 1000});
    ASSERT_TRUE(runner.Start());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (window.ReportCount() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The extra wait leaves time for more passes after the first post, so a second post in the
    // same minute would show in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(runner.Running());
    EXPECT_EQ(window.ReportCount(), 1u) << "once in its minute, however many passes";
    runner.Stop();
    EXPECT_FALSE(runner.Running());
}

}  // namespace
