// Schedule files: the record layout, bounded reads, the due time of today,
// the queue's order, and what the schedule loop's read makes of the files.

#include "schedbackup/engine/schedule_file.h"

#include "platform/files.h"
#include "schedbackup/engine/data_paths.h"
#include "schedbackup/engine/schedule_loop.h"
#include "tests/schedbackup/engine/engine_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>
#include <span>
#include <functional>

#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

namespace tressavel {
namespace {

using enginetest::Daily;
using enginetest::Local;

TEST(ScheduleRecordTest, EveryFieldSurvivesTheFileAndListsAreBoundedByTheirFields) {
    ScheduleRecord r = Daily(22, 30);
    r.folder = "/backups/unit";
    r.word1 = -7;
    r.word2 = 9;
    r.weekday = 6;
    r.day = 31;
    r.month = 12;
    r.year = 2031;
    r.flags[0] = 1;
    r.flags[29] = 1;
    r.listA = {"101", "1234567"};
    r.listB = {"7"};
    r.lastRun = 1700000000;
    const std::vector<uint8_t> bytes = r.Serialize();
    ASSERT_EQ(bytes.size(), ScheduleRecord::kSize);
    // Fixed offsets the administration side writes.
    EXPECT_EQ(bytes[1039], ScheduleRecord::kDaily);
    EXPECT_EQ(bytes[1047], 22);
    EXPECT_EQ(bytes[1048], 30);
    EXPECT_EQ(std::memcmp(bytes.data() + 1079, "101", 4), 0);
    EXPECT_EQ(bytes[9271], 2);

    const ScheduleRecord back = ScheduleRecord::Parse(bytes.data());
    EXPECT_EQ(back.folder, r.folder);
    EXPECT_EQ(back.word1, -7);
    EXPECT_EQ(back.name, r.name);
    EXPECT_EQ(back.profile, r.profile);
    EXPECT_EQ(back.weekday, 6);
    EXPECT_EQ(back.year, 2031);
    EXPECT_EQ(back.flags, r.flags);
    EXPECT_EQ(back.listA, r.listA);
    EXPECT_EQ(back.listB, r.listB);
    EXPECT_EQ(back.lastRun, r.lastRun);

    // Damaged counts: negative reads none, beyond 1024 reads the 1024 there are.
    std::vector<uint8_t> damaged = bytes;
    const int32_t negative = -5, huge = 1 << 30;
    std::memcpy(damaged.data() + 9271, &negative, 4);
    std::memcpy(damaged.data() + 17467, &huge, 4);
    const ScheduleRecord d = ScheduleRecord::Parse(damaged.data());
    EXPECT_TRUE(d.listA.empty());
    EXPECT_EQ(d.listB.size(), ScheduleRecord::kMailboxes);
    // An entry that fills its field without a terminator is read without
    // running into the next entry.
    std::memset(damaged.data() + 9275, '9', 8);
    // Texts without a terminator stop at their field.
    std::memset(damaged.data() + 508, 'N', 255);
    std::memset(damaged.data() + 763, 'P', 255);
    const ScheduleRecord t = ScheduleRecord::Parse(damaged.data());
    EXPECT_EQ(t.name, std::string(255, 'N'));
    EXPECT_EQ(t.profile, std::string(255, 'P'));
    ASSERT_GE(t.listB.size(), 1u);
    EXPECT_EQ(t.listB[0], "99999999");
}

TEST(ScheduleRecordTest, FilesHoldWholeRecordsAndALastRunIsWrittenInPlace) {
    const std::string dir = enginetest::TestRoot("schedule_file_records");
    const std::string path = dir + "/Tressavel.bin";
    EXPECT_TRUE(ReadScheduleFile(path).empty()) << "a missing file holds nothing";
    EXPECT_FALSE(SetScheduleLastRun(path, 0, 5));

    ASSERT_TRUE(WriteScheduleFile(path, {Daily(1, 0, "a"), Daily(2, 0, "b")}));
    // A remainder shorter than a record is no record, and is kept as it is.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::readFile(path, bytes, 1 << 20));
    bytes.resize(bytes.size() + 100, 0xAB);
    ASSERT_TRUE(platform::writeFileAtomic(path, std::span<const uint8_t>(bytes)));
    ASSERT_EQ(ReadScheduleFile(path).size(), 2u);

    EXPECT_TRUE(SetScheduleLastRun(path, 1, 1234567));
    EXPECT_FALSE(SetScheduleLastRun(path, 2, 1)) << "no record 2";
    const std::vector<ScheduleRecord> back = ReadScheduleFile(path);
    EXPECT_EQ(back[0].lastRun, 0);
    EXPECT_EQ(back[1].lastRun, 1234567);
    EXPECT_EQ(back[1].name, "b");
    std::vector<uint8_t> after;
    ASSERT_TRUE(platform::readFile(path, after, 1 << 20));
    EXPECT_EQ(after.size(), bytes.size());
    EXPECT_EQ(after.back(), 0xAB);
}

struct DueCase {
    const char* name;
    uint8_t repeat, weekday, day, month;
    int32_t year;
    std::time_t today;
    std::optional<std::time_t> due;
};

TEST(ScheduleDueTest, DueTimeOfTodayByRepeatType) {
    // 2026-12-13 is a Sunday, 2026-12-14 a Monday.
    const std::time_t sunday = Local(2026, 12, 13, 9, 59, 41);
    const std::time_t monday = Local(2026, 12, 14, 23, 0);
    const DueCase cases[] = {
        {"daily", 1, 0, 0, 0, 0, sunday, Local(2026, 12, 13, 10, 0)},
        {"weekly on its Sunday", 2, 6, 0, 0, 0, sunday, Local(2026, 12, 13, 10, 0)},
        {"weekly on its Monday", 2, 0, 0, 0, 0, monday, Local(2026, 12, 14, 10, 0)},
        {"weekly on another day", 2, 0, 0, 0, 0, sunday, std::nullopt},
        {"monthly on its day", 3, 0, 13, 0, 0, sunday, Local(2026, 12, 13, 10, 0)},
        {"monthly on another day", 3, 0, 14, 0, 0, sunday, std::nullopt},
        {"yearly on its date", 4, 0, 13, 12, 0, sunday, Local(2026, 12, 13, 10, 0)},
        {"yearly in another month", 4, 0, 13, 11, 0, sunday, std::nullopt},
        {"once in the future", 5, 0, 2, 3, 2027, sunday, Local(2027, 3, 2, 10, 0)},
        {"once in the past", 5, 0, 1, 1, 2020, sunday, Local(2020, 1, 1, 10, 0)},
        {"no repeat type", 0, 0, 0, 0, 0, sunday, std::nullopt},
        {"an unknown repeat type", 6, 0, 0, 0, 0, sunday, std::nullopt},
    };
    for (const DueCase& c : cases) {
        ScheduleRecord r = Daily(10, 0);
        r.repeat = c.repeat;
        r.weekday = c.weekday;
        r.day = c.day;
        r.month = c.month;
        r.year = c.year;
        EXPECT_EQ(DueTimeToday(r, c.today), c.due) << c.name;
    }
}

TEST(ScheduleListTest, NodesKeepDueOrderAndReadOrderAtTheSameTime) {
    ScheduleList list;
    auto node = [](std::time_t due, size_t index) {
        ScheduleNode n;
        n.due = due;
        n.index = index;
        return n;
    };
    list.Insert(node(300, 0));
    list.Insert(node(100, 1));
    list.Insert(node(300, 2));
    list.Insert(node(200, 3));
    std::vector<size_t> order;
    for (const ScheduleNode& n : list.Nodes()) order.push_back(n.index);
    EXPECT_EQ(order, (std::vector<size_t>{1, 3, 0, 2}));

    list.Purge(false, 200);  // due and overdue stay
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(list.Head().index, 1u);
    EXPECT_TRUE(list.RemoveHead());
    EXPECT_FALSE(list.RemoveHead());
    EXPECT_TRUE(list.IsEmpty());
}

// The loop's read of both files at a given moment.
class ScheduleReadTest : public ::testing::Test {
protected:
    ScheduleReadTest() : root(enginetest::TestRoot("schedule_read")), folder(root) {}

    std::unique_ptr<ScheduleLoop> Loop(ScheduleLoopHooks hooks = {}) {
        ScheduleLoopOptions options;
        options.sleepMs = 1;
        options.run.folder = folder;
        options.run.text = enginetest::FakeText;
        options.run.clock = [this] { return now; };
        return std::make_unique<ScheduleLoop>(SPtr<ZAZEZIZUDIZuro>(), options, std::move(hooks));
    }
    void Write(const char* file, std::vector<ScheduleRecord> records) {
        const std::string path = folder.Path(file);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(WriteScheduleFile(path, records));
    }

    std::string root;
    DataFolder folder;
    std::time_t now = Local(2026, 12, 13, 9, 59, 30);
};

TEST_F(ScheduleReadTest, QueuesWhatIsStillDueTodayAndMarksItRead) {
    ScheduleRecord once = Daily(9, 0, "once in the past");
    once.repeat = ScheduleRecord::kOnce;
    once.year = 2020;
    once.day = 1;
    once.month = 1;
    ScheduleRecord disabled = Daily(11, 0, "disabled");
    disabled.enabled = 0;
    ScheduleRecord ran = Daily(10, 30, "ran already");
    ran.lastRun = static_cast<int32_t>(Local(2026, 12, 13, 10, 30));
    Write(kSchedule200File, {Daily(10, 0, "200 at ten"), Daily(9, 0, "passed"), disabled, ran, once});
    Write(kSchedule50File, {Daily(10, 0, "50 at ten"), Daily(10, 5, "50 at five past")});

    auto loop = Loop();
    EXPECT_TRUE(loop->ReadScheduleFiles(true));
    std::vector<std::string> names;
    for (const ScheduleNode& n : loop->Schedules().Nodes())
        names.push_back(n.record.name + "/" + std::to_string(n.model) + "/" + std::to_string(n.index));
    // Two at the same minute run in read order: the 200 file first.
    EXPECT_EQ(names, (std::vector<std::string>{"200 at ten/2/0", "50 at ten/1/0", "50 at five past/1/1"}));
    // A queued record's last run is the read's minute, so a later read
    // queues it again until it has run.
    const std::time_t minute = Local(2026, 12, 13, 9, 59);
    EXPECT_EQ(ReadScheduleFile(folder.Path(kSchedule200File))[0].lastRun, minute);
    EXPECT_EQ(ReadScheduleFile(folder.Path(kSchedule200File))[1].lastRun, 0);
    EXPECT_TRUE(loop->ReadScheduleFiles(true));
    EXPECT_EQ(loop->Schedules().Size(), 3u);
    // The hourly reload in the minute the first two are due keeps them
    // once each: none runs twice.
    now = Local(2026, 12, 13, 10, 0, 20);
    EXPECT_TRUE(loop->ReadScheduleFiles(false));
    names.clear();
    for (const ScheduleNode& n : loop->Schedules().Nodes()) names.push_back(n.record.name);
    EXPECT_EQ(names, (std::vector<std::string>{"200 at ten", "50 at ten", "50 at five past"}));
}

TEST_F(ScheduleReadTest, ThePeriodicScheduleKeepsTheProgramEvenWhenNothingIsDue) {
    struct Case {
        const char* name;
        std::vector<ScheduleRecord> records;
        bool keepsRunning;
    };
    ScheduleRecord disabled = Daily(10, 0);
    disabled.enabled = 0;
    ScheduleRecord pastOnce = Daily(10, 0);
    pastOnce.repeat = ScheduleRecord::kOnce;
    pastOnce.year = 2020;
    pastOnce.month = 5;
    pastOnce.day = 5;
    ScheduleRecord futureOnce = pastOnce;
    futureOnce.year = 2027;
    ScheduleRecord weeklyOtherDay = Daily(10, 0);
    weeklyOtherDay.repeat = ScheduleRecord::kWeekly;
    weeklyOtherDay.weekday = 2;
    const Case cases[] = {
        // Nothing set up: the program ends.
        {"no files", {}, false},
        {"only disabled schedules", {disabled}, false},
        {"only a once schedule in the past", {pastOnce}, false},
        {"a once schedule in the future", {futureOnce}, true},
        {"a daily schedule whose time has passed", {Daily(9, 0)}, true},
        {"a weekly schedule of another day", {weeklyOtherDay}, true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(root);
        if (!c.records.empty()) Write(kSchedule50File, c.records);
        EXPECT_EQ(Loop()->ReadScheduleFiles(true), c.keepsRunning) << c.name;
    }
    // A schedule file without a schedule ends the program.
    std::filesystem::remove_all(root);
    Write(kSchedule200File, {});
    EXPECT_FALSE(Loop()->ReadScheduleFiles(true)) << "an empty schedule file";
}

TEST_F(ScheduleReadTest, AMissingScheduleFileIsToldOnceAndEndsTheProgram) {
    int reports = 0;
    std::vector<std::string> lookedFor;
    ScheduleLoopHooks hooks;
    hooks.noScheduleFile = [&](const std::vector<std::string>& paths) {
        ++reports;
        lookedFor = paths;
    };
    std::filesystem::remove_all(root);
    auto loop = Loop(hooks);
    EXPECT_EQ(loop->Run(), ScheduleLoop::Outcome::kEndProgram);
    EXPECT_EQ(reports, 1);
    // Both models' files, where they were looked for.
    ASSERT_EQ(lookedFor.size(), 2u);
    EXPECT_EQ(lookedFor[0], DataFolder(root).Path(kSchedule200File));
    EXPECT_EQ(lookedFor[1], DataFolder(root).Path(kSchedule50File));
}

// A reload request met while the list is empty is taken all the same: the
// console's word is cleared, and the next check reads the files only because
// the list is still empty, not because the console asked again.
TEST_F(ScheduleReadTest, AReloadRequestIsTakenWhenTheListIsEmpty) {
    Write(kSchedule200File, {Daily(9, 0, "nine")});  // passed: enabled, nothing queued
    auto loop = Loop();
    ASSERT_EQ(loop->Begin(), ScheduleLoop::Outcome::kContinue);
    ASSERT_TRUE(loop->Schedules().IsEmpty());
    ConsoleStatusSide console(folder);
    ASSERT_TRUE(console.Announce(true, false));
    console.RequestReload();
    now += 11;
    ASSERT_EQ(loop->Step(), ScheduleLoop::Outcome::kContinue);
    EXPECT_EQ(console.ConsoleState().words[ConsoleStatusBlock::kReload], 0);
    // A schedule written now is queued at the next check (the list is empty).
    Write(kSchedule50File, {Daily(11, 0, "eleven")});
    now += 11;
    ASSERT_EQ(loop->Step(), ScheduleLoop::Outcome::kContinue);
    EXPECT_EQ(loop->Schedules().Size(), 1u);
    // With a node queued and no request, the files are not read again.
    Write(kSchedule50File, {Daily(11, 0, "eleven"), Daily(11, 30, "half past")});
    now += 11;
    ASSERT_EQ(loop->Step(), ScheduleLoop::Outcome::kContinue);
    EXPECT_EQ(loop->Schedules().Size(), 1u) << "no second reload for the same request";
}

TEST_F(ScheduleReadTest, AnUnreadableScheduleFileIsSaidAndKeepsTheProgramWaiting) {
    // Each damage of the 200 file beside a sound 50 file: the program says
    // which file, keeps running (it does not end as if nothing were set up),
    // and changes neither file.
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> damage;
    };
    const auto bytesOf = [](const std::string& path) {
        std::vector<uint8_t> b;
        platform::readFile(path, b, 1 << 24);
        return b;
    };
    const Case cases[] = {
        {"cut by one byte",
         [&](const std::string& path) {
             std::vector<uint8_t> b = Daily(11, 0).Serialize();
             b.pop_back();
             ASSERT_TRUE(platform::writeFileAtomic(path, std::span<const uint8_t>(b)));
         }},
        {"random records",
         [&](const std::string& path) {
             std::vector<uint8_t> b(ScheduleRecord::kSize * 2);
             uint32_t x = 12345;
             for (uint8_t& c : b) c = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
             ASSERT_TRUE(platform::writeFileAtomic(path, std::span<const uint8_t>(b)));
         }},
        {"a folder", [&](const std::string& path) { std::filesystem::create_directories(path); }},
        {"a named pipe", [&](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"no permission",
         [&](const std::string& path) {
             Write(kSchedule200File, {Daily(11, 0)});
             ::chmod(path.c_str(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(root);
        Write(kSchedule50File, {Daily(8, 0, "sound, but past")});
        const std::string damaged = folder.Path(kSchedule200File), sound = folder.Path(kSchedule50File);
        std::filesystem::create_directories(std::filesystem::path(damaged).parent_path());
        c.damage(damaged);
        if (std::string(c.name) == "no permission" && ::access(damaged.c_str(), R_OK) == 0) continue;  // root
        const std::vector<uint8_t> soundBefore = bytesOf(sound);
        std::vector<std::vector<std::string>> said;
        ScheduleLoopHooks hooks;
        hooks.unreadableScheduleFiles = [&](const std::vector<std::string>& paths) { said.push_back(paths); };
        auto loop = Loop(hooks);
        EXPECT_EQ(loop->Begin(), ScheduleLoop::Outcome::kContinue);
        now += 11;
        EXPECT_EQ(loop->Step(), ScheduleLoop::Outcome::kContinue);
        ASSERT_EQ(said.size(), 1u) << "said once";
        EXPECT_EQ(said[0], std::vector<std::string>{damaged});
        EXPECT_EQ(bytesOf(sound), soundBefore);
        // Mended: said again (nothing unreadable), and the schedules run.
        std::filesystem::remove_all(damaged);
        Write(kSchedule200File, {Daily(11, 0, "eleven")});
        ConsoleStatusSide console(folder);
        ASSERT_TRUE(console.Announce(true, false));
        console.RequestReload();
        now += 11;
        EXPECT_EQ(loop->Step(), ScheduleLoop::Outcome::kContinue);
        ASSERT_EQ(said.size(), 2u);
        EXPECT_TRUE(said[1].empty());
        EXPECT_EQ(loop->Schedules().Size(), 1u);
    }
}

TEST_F(ScheduleReadTest, TheLoopRereadsOnTheConsolesRequestAndEndsOnAStopOrWhenAsked) {
    Write(kSchedule200File, {Daily(11, 0, "eleven")});
    auto loop = Loop();
    ASSERT_EQ(loop->Begin(), ScheduleLoop::Outcome::kContinue);
    ASSERT_EQ(loop->Schedules().Size(), 1u);

    // A check more than ten seconds after the previous one; the hourly
    // reload of the first check keeps the list as it was.
    now += 60;
    ASSERT_EQ(loop->Step(), ScheduleLoop::Outcome::kContinue);
    // A schedule added meanwhile is seen at the check after the console's
    // reload request, which is then taken.
    Write(kSchedule50File, {Daily(11, 30, "half past")});
    now += 11;
    ASSERT_EQ(loop->Step(), ScheduleLoop::Outcome::kContinue);
    EXPECT_EQ(loop->Schedules().Size(), 1u) << "no reload without a request";
    ConsoleStatusSide console(folder);
    ASSERT_TRUE(console.Announce(true, false));
    console.RequestReload();
    now += 11;
    ASSERT_EQ(loop->Step(), ScheduleLoop::Outcome::kContinue);
    EXPECT_EQ(loop->Schedules().Size(), 2u);
    EXPECT_EQ(console.ConsoleState().words[ConsoleStatusBlock::kReload], 0);

    // Run() ends at a stop, whoever asks for it.
    std::thread stopper([&] { loop->RequestStop(); });
    EXPECT_EQ(loop->Run(), ScheduleLoop::Outcome::kStopped);
    stopper.join();

    // Another process's "no active schedules" ends the program.
    ScheduleLoopHooks hooks;
    hooks.noActiveSchedules = [] { return true; };
    auto asked = Loop(hooks);
    EXPECT_EQ(asked->Run(), ScheduleLoop::Outcome::kEndProgram);
}

TEST(DataFolderTest, NamesResolveBelowTheProgramFolderAndItsModelSiblings) {
    const DataFolder folder("/data/V10");
    EXPECT_EQ(folder.Path(kConsoleStatusFile), "/data/V10/tressavel/VokketCom.bin");
    EXPECT_EQ(folder.Path("..\\QMORV50\\Tressavel.bin"), "/data/V10/QMORV50/Tressavel.bin");
    // One folder whatever the spelling.
    EXPECT_EQ(folder.Path(kSchedulerStatusFile), "/data/V10/tressavel/MorbattCom.bin");
    EXPECT_EQ(folder.Path("../qmorv200/x"), "/data/V10/QMORV200/x");
}

}  // namespace
}  // namespace tressavel
