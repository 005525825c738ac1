// The job of a due schedule: which items a run asks for, in which order.

#include "schedbackup/engine/scheduled_job.h"

#include <gtest/gtest.h>

namespace tressavel {
namespace {

// Selection bytes by record byte (1049 to 1078).
ScheduleRecord WithBytes(std::initializer_list<int> recordBytes) {
    ScheduleRecord r;
    // Record byte 1049 lands in flags[0] and 1078 in flags[29]. Callers must pass nothing below
    // 1049, because the cast would turn a negative difference into a huge index.
    for (int b : recordBytes) r.flags[static_cast<size_t>(b - 1049)] = 1;
    return r;
}

std::vector<std::pair<int32_t, int32_t>> KindsAndItems(const ScheduledJob& job) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const JobItem& i : JobItems(job)) out.emplace_back(i.kind, i.item);
    return out;
}

// The table jumps from number 3 to 14 because items 16 to 25 of kind 3 need a gate byte besides
// their own, so no single byte selects them. The next test covers them; the last has number 13.
TEST(ScheduledJobTest, WalkOrderOfEverySingleItem) {
    struct Case {
        int recordByte;
        int32_t kind, item;
        int number;
    };
    const Case cases[] = {
        {1049, 1, 1, 1},    {1050, 1, 2, 2},    {1051, 2, kNoItem, 3},  {1063, 3, 4, 14},   {1064, 3, 0, 15},
        {1065, 3, 3, 16},   {1066, 3, 5, 17},   {1067, 3, 7, 18},       {1068, 3, 1, 19},   {1069, 3, 2, 20},
        {1070, 3, 6, 21},   {1072, 4, 130, 22}, {1073, 4, 131, 23},     {1074, 4, 134, 24}, {1075, 4, 132, 25},
        {1076, 4, 133, 26}, {1077, 4, 135, 27}, {1078, 5, kNoItem, 28},
    };
    for (const Case& c : cases) {
        ScheduleRecord r = WithBytes({c.recordByte});
        // One mailbox in each list makes kinds 4 and 5 yield exactly one item, and the two
        // different names show which list each kind draws from.
        r.listA = {"101"};
        r.listB = {"102"};
        const std::vector<JobItem> items = JobItems(MakeScheduledJob200(r));
        ASSERT_EQ(items.size(), 1u) << "record byte " << c.recordByte;
        EXPECT_EQ(items[0].kind, c.kind) << c.recordByte;
        EXPECT_EQ(items[0].item, c.item) << c.recordByte;
        EXPECT_EQ(items[0].number, c.number) << c.recordByte;
        EXPECT_EQ(ItemNumber(c.kind, c.item), c.number);
        EXPECT_EQ(items[0].mailbox, c.kind == 4 ? "101" : c.kind == 5 ? "102" : "") << c.recordByte;
    }
    // Byte 1071 is carried, never run.
    EXPECT_TRUE(JobItems(MakeScheduledJob200(WithBytes({1071}))).empty());
}

TEST(ScheduledJobTest, InstalledPromptsNeedTheirGroupAndTheFiftyModelKeepsThree) {
    const ScheduleRecord group = WithBytes({1053, 1054, 1055, 1056, 1057, 1058, 1059, 1060, 1061, 1062});
    EXPECT_TRUE(JobItems(MakeScheduledJob200(group)).empty()) << "gate byte 0";

    ScheduleRecord gated = group;
    // The gate is byte 1052, flags[3]. The ten bytes after it, 1053 to 1062, select items 16 to 25
    // in order, but count only while the gate is set.
    gated.flags[1052 - 1049] = 1;
    std::vector<std::pair<int32_t, int32_t>> all;
    for (int32_t i = 16; i <= 25; ++i) all.emplace_back(3, i);
    EXPECT_EQ(KindsAndItems(MakeScheduledJob200(gated)), all);
    EXPECT_EQ(KindsAndItems(MakeScheduledJob50(gated)),
              (std::vector<std::pair<int32_t, int32_t>>{{3, 16}, {3, 17}, {3, 18}}));
    EXPECT_EQ(ItemNumber(3, 25), 13);
}

TEST(ScheduledJobTest, MailboxPromptsGoMailboxByMailbox) {
    ScheduleRecord r = WithBytes({1072, 1074, 1078});
    r.listA = {"101", "102"};
    r.listB = {"201"};
    std::vector<std::string> walk;
    for (const JobItem& i : JobItems(MakeScheduledJob200(r))) walk.push_back(std::to_string(i.item) + "/" + i.mailbox);
    // The mailbox is the outer loop and the item the inner one, so 101 gets both its prompts
    // before 102 gets any. Byte 1078 walks listB instead and has no item, which prints as -1.
    EXPECT_EQ(walk, (std::vector<std::string>{"130/101", "134/101", "130/102", "134/102", "-1/201"}));
    EXPECT_TRUE(JobItems(MakeScheduledJob200(ScheduleRecord{})).empty()) << "nothing selected";
}

TEST(ScheduledJobTest, PairsThatAreNoBackupItemHaveNoNumber) {
    // These pairs lie just outside the numbered ones: kind 3, for example, has items 0 to 7 and 16
    // to 25, so 8 and 26 fall beside them.
    for (auto [kind, item] :
         std::initializer_list<std::pair<int32_t, int32_t>>{{1, 3}, {3, 8}, {3, 26}, {4, 136}, {6, 0}})
        EXPECT_EQ(ItemNumber(kind, item), 0) << kind << "/" << item;
}

}  // namespace
}  // namespace tressavel
