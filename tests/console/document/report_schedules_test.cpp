// The report schedule record: a new schedule's values, its action and
// period texts, when two schedules are the same job, and the document's
// schedule file (saved with renumbered ids, loaded again, and a damaged file
// that keeps what was read and is set aside, never lost).
#include "console/document/raduraddoc.h"
#include "console/document/schedules.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "support.h"
#include "tests/support/private_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <sys/stat.h>
#include <functional>

namespace {

using namespace radurad;
using doctest::Bytes;

// Each test builds CReportSchedule records from fixed local times, so the expected texts and
// comparisons do not depend on the day the test runs. The file tests pass such records through a
// CRaduradDoc: the list is set, saved to ReportSchedulesPath, and read back by a second document.
// The next schedule id is reached through the class and not through a document, so it carries over
// from one document to another. A closing document also writes its list, which is why block scopes
// matter: what is on disk is checked either before or after that write.
ScheduleTime ScheduleAt(int y, int mo, int d, int h, int mi, int s = 0) {
    return MakeScheduleTime(y, mo, d, h, mi, s);
}

// An invalid time fails the test here but does not stop it, so the caller's later checks still run
// and report on the same case.
DateParts Parts(const ScheduleTime& t) {
    DateParts p;
    EXPECT_TRUE(SplitScheduleTime(t, p));
    return p;
}

TEST(console_document_ReportSchedules, ANewScheduleIsMadeToTheMinuteWithItsDateAMonthOn) {
    struct Case {
        const char* name;
        ScheduleTime now;
        bool nextDayValid;
        int month, day;
    };
    // The next-day time is the same day number one month on, and it is left invalid when that date
    // does not exist. It is not moved to the month's last day, so 30 January 2026 gives no 28
    // February, while 29 January 2024 gives 29 February. December does not roll over into the next
    // year.
    const Case cases[] = {
        {"mid-March", ScheduleAt(2026, 3, 15, 10, 20, 45), true, 4, 15},
        {"31 January: no 31 February", ScheduleAt(2026, 1, 31, 10, 20, 45), false, 0, 0},
        {"30 January", ScheduleAt(2026, 1, 30, 8, 0), false, 0, 0},
        {"29 January of a leap year", ScheduleAt(2024, 1, 29, 8, 0), true, 2, 29},
        {"December: no month 13", ScheduleAt(2026, 12, 15, 8, 0), false, 0, 0},
        {"30 November", ScheduleAt(2026, 11, 30, 23, 59, 59), true, 12, 30},
    };
    for (const Case& c : cases) {
        const CReportSchedule s(c.now);
        EXPECT_EQ(s.NextDayTime().IsValid(), c.nextDayValid) << c.name;
        if (c.nextDayValid) {
            const DateParts n = Parts(s.NextDayTime()), now = Parts(c.now);
            EXPECT_EQ(n.month, c.month) << c.name;
            EXPECT_EQ(n.day, c.day) << c.name;
            // The time of day is compared as seconds since midnight, so 10:20:45 becomes 36000 +
            // 1200 + 45 = 37245. The one-time date therefore keeps the seconds that the creation
            // time drops.
            EXPECT_EQ(n.hour * 3600 + n.minute * 60 + n.second, now.hour * 3600 + now.minute * 60 + now.second)
                << c.name << ": the same time of day";
        }
        const DateParts made = Parts(s.Created());
        EXPECT_EQ(made.second, 0) << c.name << ": made to the minute";
        EXPECT_EQ(s.dailyTime, s.Created()) << c.name;
        // Only the weekly time keeps the full moment it was given: from 10:20:45 the daily time
        // starts at 10:20:00 and the weekly time at 10:20:45.
        EXPECT_EQ(s.weeklyTime, c.now) << c.name;
    }
    // The defaults of a fresh record: checked, printing, daily, and with -1 for both mailbox ends
    // while the all-mailboxes value stays 0.
    const CReportSchedule s(ScheduleAt(2026, 3, 15, 10, 20));
    EXPECT_EQ(s.CheckMark(), 1u);
    EXPECT_EQ(s.Action(), CReportSchedule::kPrint);
    EXPECT_EQ(s.PeriodKind(), CReportSchedule::kDaily);
    EXPECT_EQ(s.criteria.ReportType(), 13);
    EXPECT_EQ(s.criteria.FirstMailbox(), -1);
    EXPECT_EQ(s.criteria.LastMailbox(), -1);
    EXPECT_EQ(s.criteria.AllMailboxes(), 0u);
}

class console_document_ReportScheduleTexts : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so texts are not compared without
    // a started text engine.
    void SetUp() override { ASSERT_TRUE(doctest::StartTextEngine()); }
};

TEST_F(console_document_ReportScheduleTexts, ActionTextsAndDescriptions) {
    struct Case {
        const char* name;
        uint32_t action;
        uint16_t period;
        const char* description;
    };
    // The daily text ends in a space and the others do not; the comparison is exact, so that space
    // has to stay. Unknown values fall back differently: action 9 reads as print, while period 5
    // drops the whole time part and leaves just the action.
    const Case cases[] = {
        {"print daily", 10, CReportSchedule::kDaily, "Print daily at 10:15:30 "},
        {"export weekly on weekday 0", 11, CReportSchedule::kWeekly, "Export every Sunday at 09:05:00"},
        {"mail monthly", 12, CReportSchedule::kMonthly, "E-mail monthly on 14. at 23:00:00"},
        {"all three once", 16, CReportSchedule::kNextDay, "Print, export and e-mail once on Mar 5, at 14:07:00"},
        {"an unknown action reads as print", 9, CReportSchedule::kDaily, "Print daily at 10:15:30 "},
        {"an unknown period: the action alone", 15, 5, "Export and e-mail"},
    };
    for (const Case& c : cases) {
        CReportSchedule s(ScheduleAt(2026, 1, 2, 3, 4));
        // The action is written straight into the field, which lets a value outside the known ones
        // reach GetDescription. The four times are all set and all differ, so a text built from
        // the wrong period's time would not match.
        s.reportKind = c.action;
        s.SetPeriodKind(c.period);
        s.dailyTime = ScheduleAt(2026, 1, 1, 10, 15, 30);
        s.weekday = 0;
        s.weeklyTime = ScheduleAt(2026, 1, 1, 9, 5);
        s.monthlyTime = ScheduleAt(2026, 1, 14, 23, 0);
        s.onceTime = ScheduleAt(2026, 3, 5, 14, 7);
        EXPECT_EQ(s.GetDescription(), c.description) << c.name;
    }
    // Made on 31 January: its one-time date does not exist, so no date text.
    CReportSchedule once(ScheduleAt(2026, 1, 31, 8, 0));
    once.SetPeriodKind(CReportSchedule::kNextDay);
    // The fixed words remain when the date is invalid; date and time are both empty, which leaves
    // two spaces after "on" and one after "at".
    EXPECT_EQ(once.GetDescription(), "Print once on  at ");
    EXPECT_EQ(CReportSchedule::GetWeekdayName(1), "Monday");
    // Weekday and month names count from 0, so Monday is 1 and December is 11. The first index
    // past the end, 7 or 12, gives an empty text.
    EXPECT_EQ(CReportSchedule::GetWeekdayName(7), "");
    EXPECT_EQ(CReportSchedule::GetMonthName(11), "Dec");
    EXPECT_EQ(CReportSchedule::GetMonthName(12), "");
}

TEST(console_document_ReportSchedules, TheSameJobWhateverItsMarksOrDay) {
    // Two calls with the same period give equal records, so whatever IsSameSchedule answers
    // afterwards comes from the one change made to the second record.
    auto base = [](uint16_t period) {
        CReportSchedule s(ScheduleAt(2026, 1, 2, 3, 4));
        s.SetPeriodKind(period);
        s.texts = {"printer", "mbx_info3.rpt", "Weekly", "/tmp/a.pdf", "a@example.com"};
        s.dailyTime = ScheduleAt(2026, 1, 1, 10, 15, 30);
        s.weeklyTime = ScheduleAt(2026, 1, 1, 10, 15, 30);
        s.monthlyTime = ScheduleAt(2026, 1, 14, 10, 15);
        s.onceTime = ScheduleAt(2026, 3, 5, 10, 15);
        return s;
    };
    struct Case {
        const char* name;
        uint16_t period;
        void (*change)(CReportSchedule&);
        bool same;
    };
    // Only the time that belongs to the period counts, and of it only the time of day. Daily
    // 10:15:30 on 1 January 2026 equals 10:15:30 on 1 June 2027 but not 10:15:31. The day of a
    // monthly or one-time schedule is ignored too, whereas the weekday of a weekly one does count.
    // Period 7 has no time of its own, so a changed daily time makes no difference.
    const Case cases[] = {
        {"another kind position", CReportSchedule::kDaily, [](CReportSchedule& s) { s.words[0] = 5; }, true},
        {"another id, check mark and image", CReportSchedule::kDaily,
         [](CReportSchedule& s) {
             s.id = 9;
             s.firstWord = 0;
             s.words[2] = 3;
         },
         true},
        {"another creation time and criteria dates", CReportSchedule::kDaily,
         [](CReportSchedule& s) {
             s.firstTime = ScheduleAt(2020, 1, 1, 0, 0);
             s.criteria.from = 1.0;
         },
         true},
        {"daily, other seconds", CReportSchedule::kDaily,
         [](CReportSchedule& s) { s.dailyTime = ScheduleAt(2026, 1, 1, 10, 15, 31); }, false},
        {"daily, another day of the same time", CReportSchedule::kDaily,
         [](CReportSchedule& s) { s.dailyTime = ScheduleAt(2027, 6, 1, 10, 15, 30); }, true},
        {"weekly, another weekday", CReportSchedule::kWeekly, [](CReportSchedule& s) { s.weekday = 3; }, false},
        {"monthly, another day of the month", CReportSchedule::kMonthly,
         [](CReportSchedule& s) { s.monthlyTime = ScheduleAt(2026, 1, 20, 10, 15); }, true},
        {"next day, another date", CReportSchedule::kNextDay,
         [](CReportSchedule& s) { s.onceTime = ScheduleAt(2026, 4, 9, 10, 15); }, true},
        {"next day, another minute", CReportSchedule::kNextDay,
         [](CReportSchedule& s) { s.onceTime = ScheduleAt(2026, 3, 5, 10, 16); }, false},
        {"another report type", CReportSchedule::kDaily, [](CReportSchedule& s) { s.criteria.byte2 = 2; }, false},
        {"another option word", CReportSchedule::kDaily, [](CReportSchedule& s) { s.criteria.word3 = 1; }, false},
        {"another recipient", CReportSchedule::kDaily, [](CReportSchedule& s) { s.EmailAddress() = "b@x"; }, false},
        {"another action", CReportSchedule::kDaily, [](CReportSchedule& s) { s.reportKind = 11; }, false},
        {"an unknown period, other times", 7, [](CReportSchedule& s) { s.dailyTime = ScheduleAt(2000, 1, 1, 1, 1); },
         true},
    };
    for (const Case& c : cases) {
        const CReportSchedule a = base(c.period);
        CReportSchedule b = base(c.period);
        c.change(b);
        EXPECT_EQ(a.IsSameSchedule(b), c.same) << c.name;
        // Sameness has to be symmetric, so the answer cannot depend on which of the two schedules
        // is asked.
        EXPECT_EQ(b.IsSameSchedule(a), c.same) << c.name << " (the other way round)";
    }
}

// A document without a unit, whose boxes are recorded.
class console_document_ReportScheduleFile : public ::testing::Test {
protected:
    // The private home has to be in place before a test asks for ReportSchedulesPath, because the
    // tests write, damage and delete what lies there.
    void SetUp() override {
        ASSERT_TRUE(doctest::StartTextEngine());
        test_support::UsePrivateHome();
    }
    // The document gets a pointer to the fixture's recorder. The fixture outlives the documents,
    // which are local to the test bodies, so a message shown while one closes still has somewhere
    // to go.
    DocumentServices Services() {
        DocumentServices s;
        s.messageBox = &boxes;
        return s;
    }
    // The creation time is fixed, so two records with equal titles are the same job whatever their
    // ids. The reload test relies on this when it compares a loaded entry with a newly made one.
    static CReportSchedule Schedule(uint32_t id, const std::string& title) {
        CReportSchedule s(ScheduleAt(2026, 5, 6, 7, 8));
        s.id = id;
        s.ReportTitle() = title;
        return s;
    }
    doctest::RecordingBoxes boxes;
};

TEST_F(console_document_ReportScheduleFile, SavedWithIdsByPositionAndLoadedAgain) {
    const std::string path = CRaduradDoc::ReportSchedulesPath();
    {
        CRaduradDoc doc(Services());
        EXPECT_FALSE(doc.LoadReportSchedules()) << "no file yet";
        // The ids 7, 2 and 9 are out of order on purpose: after saving they must be 0, 1 and 2 by
        // position, not sorted. The title of 300 characters does not fit a one-byte length and so
        // takes the longer stored form.
        doc.Schedules().SetReportSchedules({Schedule(7, "a"), Schedule(2, std::string(300, 'b')), Schedule(9, "c")});
        ASSERT_TRUE(doc.SaveReportSchedules()) << "the Reports folder is made when missing";
        const auto list = doc.Schedules().CopyReportSchedules();
        ASSERT_TRUE(list);
        for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ((*list)[i].id, i) << "renumbered in the document's list";
    }
    // The saved file must not be readable by other users of the machine.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
    const Bytes bytes = doctest::ReadFile(path);
    ASSERT_GE(bytes.size(), 4u);
    // The file opens with the entry count, low byte first, so three schedules give 3 in the first
    // byte.
    EXPECT_EQ(bytes[0], 3);

    CRaduradDoc doc(Services());
    // The old entry shows that loading replaces the list: if the entries were added to it, the
    // size below would be 4 and not 3.
    doc.Schedules().SetReportSchedules({Schedule(1, "old")});
    ASSERT_TRUE(doc.LoadReportSchedules());
    // Loading sets the next id to the number of entries, the first one free after the ids 0 to 2.
    // Taking an id returns the current value and then moves on by one, hence 3 and then 4.
    EXPECT_EQ(CRaduradDoc::NextReportScheduleId(), 3u);
    const auto list = doc.Schedules().CopyReportSchedules();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[1].ReportTitle(), std::string(300, 'b'));
    EXPECT_EQ((*list)[2].id, 2u);
    EXPECT_TRUE((*list)[0].IsSameSchedule(Schedule(0, "a")));
    EXPECT_EQ(CRaduradDoc::TakeNextReportScheduleId(), 3u);
    EXPECT_EQ(CRaduradDoc::NextReportScheduleId(), 4u);
    // The recorder served both documents, so this also covers the first load: a missing file makes
    // it return false without telling the user.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(console_document_ReportScheduleFile, AnEmptyFileLoadsAnEmptyList) {
    const std::string path = CRaduradDoc::ReportSchedulesPath();
    ASSERT_TRUE(platform::makeDirs(std::filesystem::path(path).parent_path().string()));
    doctest::WriteFile(path, Bytes{0, 0, 0, 0});
    CRaduradDoc doc(Services());
    doc.Schedules().SetReportSchedules({Schedule(1, "old")});
    // Taking an id moves the counter on, so the 0 expected after the load shows that loading an
    // empty file sets it back.
    CRaduradDoc::TakeNextReportScheduleId();
    ASSERT_TRUE(doc.LoadReportSchedules());
    EXPECT_EQ(doc.Schedules().CopyReportSchedules()->size(), 0u);
    EXPECT_EQ(CRaduradDoc::NextReportScheduleId(), 0u);
}

TEST_F(console_document_ReportScheduleFile, ADamagedFileKeepsWhatWasReadAndIsSetAside) {
    const std::string path = CRaduradDoc::ReportSchedulesPath();
    {
        CRaduradDoc doc(Services());
        doc.Schedules().SetReportSchedules({Schedule(0, "first"), Schedule(1, "second")});
        ASSERT_TRUE(doc.SaveReportSchedules());
    }
    // Read after the first document has closed, so these bytes are the final file from which both
    // damaged versions are cut.
    Bytes bytes = doctest::ReadFile(path);
    struct Case {
        const char* name;
        size_t keep;     // bytes of the file kept
        size_t entries;  // entries that survive
    };
    // Dropping the last 10 bytes leaves the second entry incomplete, so the first one survives.
    // Keeping 20 bytes leaves the 4-byte count and 16 bytes of the first entry, which is too
    // little for any.
    const Case cases[] = {
        {"cut inside the second entry", bytes.size() - 10, 1},
        {"cut inside the first entry", 20, 0},
    };
    for (const Case& c : cases) {
        Bytes damaged(bytes.begin(), bytes.begin() + static_cast<long>(c.keep));
        // The name has to be free again for each case, because a set-aside file that already
        // exists is kept and the next one gets another name.
        std::filesystem::remove(path + ".damaged");
        doctest::WriteFile(path, damaged);
        boxes.shown.clear();
        CRaduradDoc doc(Services());
        EXPECT_FALSE(doc.LoadReportSchedules()) << c.name;
        const auto list = doc.Schedules().CopyReportSchedules();
        ASSERT_EQ(list->size(), c.entries) << c.name;
        if (c.entries) EXPECT_EQ((*list)[0].ReportTitle(), "first") << c.name;
        // The next id follows the count at the head of the file, 2, and not the number of entries
        // that survived. New ids thus stay clear of those the lost entries had.
        EXPECT_EQ(CRaduradDoc::NextReportScheduleId(), 2u) << c.name << ": the count read";
        // This has to be checked while the document is still open, since closing it writes a new
        // list to the same path.
        EXPECT_FALSE(platform::fileExists(path)) << c.name;
        EXPECT_EQ(doctest::ReadFile(path + ".damaged"), damaged) << c.name << ": the damaged file is kept aside";
        ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
        EXPECT_NE(boxes.shown[0].find(path + ".damaged"), std::string::npos) << c.name;
    }
    // A count larger than the file can hold is refused before anything is made.
    doctest::WriteFile(path, Bytes{0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3});
    CRaduradDoc doc(Services());
    EXPECT_FALSE(doc.LoadReportSchedules());
    // After a refused load the copied list is empty but still there, so its size can be asked.
    EXPECT_EQ(doc.Schedules().CopyReportSchedules()->size(), 0u);
}

TEST_F(console_document_ReportScheduleFile, AFileThatCannotBeReadIsSetAsideNeverOverwritten) {
    const std::string path = CRaduradDoc::ReportSchedulesPath();
    ASSERT_TRUE(platform::makeDirs(std::filesystem::path(path).parent_path().string()));
    // A file beside it, which nothing may touch.
    const std::string sibling = std::filesystem::path(path).parent_path().string() + "/Other.bin";
    doctest::WriteFile(sibling, Bytes{1, 2, 3});
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    // Each case makes something at the path that cannot be loaded as a list. The large file has a
    // plausible count of 1 and is then extended to 64 MiB, so its size alone must rule it out. The
    // pipe has no writer, and a plain blocking open for reading would wait on it forever.
    const Case cases[] = {
        {"too large",
         [&] {
             doctest::WriteFile(path, Bytes{1, 0, 0, 0});
             std::filesystem::resize_file(path, uintmax_t{64} << 20);
         }},
        {"a folder", [&] { std::filesystem::create_directories(path + "/inside"); }},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"no permission",
         [&] {
             doctest::WriteFile(path, Bytes{0, 0, 0, 0});
             ::chmod(path.c_str(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* suffix : {"", ".damaged", ".damaged2"}) std::filesystem::remove_all(path + suffix);
        c.make();
        // Root can read a file whose mode is 0, so the case cannot be set up for that user and is
        // skipped.
        if (std::string(c.name) == "no permission" && ::access(path.c_str(), R_OK) == 0) continue;  // root
        struct stat before {};
        // An assertion that fails inside a case's lambda leaves just the lambda. This check then
        // stops the test if nothing was made at the path.
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        // An earlier set-aside file stays as it was.
        doctest::WriteFile(path + ".damaged", Bytes{9});
        boxes.shown.clear();
        {
            CRaduradDoc doc(Services());
            EXPECT_FALSE(doc.LoadReportSchedules());
            EXPECT_EQ(doc.Schedules().CopyReportSchedules()->size(), 0u);
            ASSERT_EQ(boxes.shown.size(), 1u) << "the user is told";
            // With ".damaged" already taken, the next free name is ".damaged2", and the message
            // must give the name really used.
            EXPECT_NE(boxes.shown[0].find(path + ".damaged2"), std::string::npos) << boxes.shown[0];
        }  // the document saves its (empty) list as it closes
        struct stat aside {};
        ASSERT_EQ(::lstat((path + ".damaged2").c_str(), &aside), 0);
        // A rename keeps the inode number and a copy would not. Comparing it also works for the
        // folder, the pipe and the unreadable file, whose contents cannot simply be read back.
        EXPECT_EQ(aside.st_ino, before.st_ino) << "the file itself was moved aside";
        EXPECT_EQ(aside.st_size, before.st_size);
        EXPECT_EQ(doctest::ReadFile(path + ".damaged"), Bytes{9});
        EXPECT_EQ(doctest::ReadFile(sibling), (Bytes{1, 2, 3}));
        // Four zero bytes are an entry count of 0. The closing document could write them only
        // because the unreadable item had left the path.
        EXPECT_EQ(doctest::ReadFile(path), (Bytes{0, 0, 0, 0})) << "a new list in a new file";
    }
    for (const char* suffix : {"", ".damaged", ".damaged2"}) std::filesystem::remove_all(path + suffix);
}

}  // namespace
