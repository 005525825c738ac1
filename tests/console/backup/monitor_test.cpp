// The backup monitor's logic, without its window: the progress text, the
// cancel that only an enabled Cancel takes, and the elapsed time past a day.
#include <gtest/gtest.h>

#include "console/backup/monitor_backup.h"
#include "console/text/multilanguage.h"
#include "console/text/text_lookup.h"

#include <memory>
#include <vector>

namespace radurad {
namespace {

TEST(BackupMonitor, ShowsTheRunAndKeepsTheCancellingText) {
    auto run = std::make_shared<BackupRun>();
    CMonitorBackup monitor(run);
    EXPECT_TRUE(monitor.Update());
    EXPECT_FALSE(monitor.Update()) << "nothing new";
    EXPECT_FALSE(monitor.Current().detail);

    run->state.SetNoticeMode(BackupRunState::kNoticeRestore);
    run->state.SetText(BackupRunState::kOperation, "Mailboxes");
    run->state.ShowDetailLayout();
    run->state.SetProgressTotal(2000);
    run->state.SetProgress(500);
    ASSERT_TRUE(monitor.Update());
    const CMonitorBackup::Shown& shown = monitor.Current();
    EXPECT_TRUE(shown.detail);
    EXPECT_EQ(shown.noticeFirst, CMonitorBackup::NoticeFirstLine(BackupRunState::kNoticeRestore));
    EXPECT_EQ(shown.barValue * 4, shown.barMaximum);
    EXPECT_FALSE(shown.texts[BackupRunState::kTitle].empty()) << "the progress text";

    // Cancel is taken only while the run enables it.
    EXPECT_FALSE(monitor.Cancel());
    EXPECT_FALSE(monitor.Closing());
    EXPECT_FALSE(run->state.CancelRequested());
    run->state.EnableCancel(true);
    EXPECT_TRUE(monitor.Cancel());
    EXPECT_TRUE(monitor.Closing());
    EXPECT_TRUE(run->state.CancelRequested());
    EXPECT_FALSE(monitor.Cancel()) << "once";
    const std::string cancelling = text::GetTranslatedText("IDMessageMonitorBackupCpp00");
    EXPECT_EQ(monitor.Current().texts[BackupRunState::kTitle], cancelling);
    // Later progress does not overwrite it.
    run->state.SetProgress(1500);
    ASSERT_TRUE(monitor.Update());
    EXPECT_EQ(monitor.Current().texts[BackupRunState::kTitle], cancelling);

    EXPECT_FALSE(monitor.Finished());
    run->state.SetFinished(false);
    EXPECT_TRUE(monitor.Finished());
    EXPECT_FALSE(monitor.Succeeded());
}

// While the unit prepares an item the window names it and counts the time
// waited, from 0 for each item; a cancel puts the cancelling text in its
// place, and the line goes when the unit has answered.
TEST(BackupMonitor, AnItemBeingPreparedIsNamedWithTheTimeWaited) {
    // The line is the language file's text, whichever case runs first.
    if (!text::IsMultilanguageReady()) text::InitMultilanguage(false);
    auto run = std::make_shared<BackupRun>();
    CMonitorBackup monitor(run);
    monitor.Update();
    EXPECT_TRUE(monitor.Current().preparing.empty());
    run->state.BeginPreparing("System Parameter");
    ASSERT_TRUE(monitor.Update());
    EXPECT_EQ(monitor.Current().preparing, CMonitorBackup::PreparingLine("System Parameter", 0));
    for (int i = 0; i < 75; ++i) monitor.OnElapsedSecond();
    EXPECT_EQ(monitor.Current().preparing, CMonitorBackup::PreparingLine("System Parameter", 75));
    EXPECT_NE(CMonitorBackup::PreparingLine("System Parameter", 75).find("00:01:15"), std::string::npos);
    EXPECT_NE(CMonitorBackup::PreparingLine("System Parameter", 75).find("System Parameter"), std::string::npos);
    run->state.EndPreparing();
    ASSERT_TRUE(monitor.Update());
    EXPECT_TRUE(monitor.Current().preparing.empty());
    monitor.OnElapsedSecond();
    run->state.BeginPreparing("Owner Name 05");
    ASSERT_TRUE(monitor.Update());
    EXPECT_EQ(monitor.Current().preparing, CMonitorBackup::PreparingLine("Owner Name 05", 0)) << "counted anew";

    run->state.EnableCancel(true);
    ASSERT_TRUE(monitor.Cancel());
    EXPECT_TRUE(run->state.CancelEvent().IsSet()) << "the waits for the unit end on it";
    const std::string cancelling = text::GetTranslatedText("IDMessageMonitorBackupCpp00");
    EXPECT_EQ(monitor.Current().preparing, cancelling);
    monitor.OnElapsedSecond();
    EXPECT_EQ(monitor.Current().preparing, cancelling);
    run->state.ResetCancel();
    EXPECT_FALSE(run->state.CancelEvent().IsSet());
}

TEST(BackupMonitor, TheElapsedTimeCountsOnPastADay) {
    CMonitorBackup monitor(std::make_shared<BackupRun>());
    const std::string label = text::GetTranslatedText("IDMessageMonitorBackupCpp01");
    EXPECT_EQ(monitor.ElapsedText(), label + " 00:00:00");
    for (int i = 0; i < 25 * 3600 + 2 * 60 + 3; ++i) monitor.OnElapsedSecond();
    EXPECT_EQ(monitor.ElapsedText(), label + " 25:02:03");
    EXPECT_EQ(CMonitorBackup::ElapsedLine(123, 4, 5), label + " 123:04:05");
}

// The run's notifications: the size (5) becomes the total only while there
// is none, the counts (2 sent, 3 received) move the bar once a total is
// known, 6 is a second of the run, every other code changes nothing.
TEST(BackupMonitor, NotificationsSetTheTotalMoveTheBarAndTickTheClock) {
    if (!text::IsMultilanguageReady()) text::InitMultilanguage(false);
    struct Step {
        int32_t code;
        uint32_t data;
        int barValue;  // per mille of the total
        uint32_t total, seconds;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a count before any total", {{3, 1000, 0, 0, 0}, {2, 1000, 0, 0, 0}}},
        {"the size, then a received count", {{5, 4000, 0, 4000, 0}, {3, 1000, 250, 4000, 0}}},
        {"a second size keeps the first", {{5, 4000, 0, 4000, 0}, {5, 8000, 0, 4000, 0}, {2, 2000, 500, 4000, 0}}},
        {"other codes and the clock",
         {{5, 4000, 0, 4000, 0}, {4, 4000, 0, 4000, 0}, {1, 9, 0, 4000, 0}, {6, 0, 0, 4000, 1}, {6, 0, 0, 4000, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = std::make_shared<BackupRun>();
        run->state.SetText(BackupRunState::kOperation, "Prompts");
        CMonitorBackup monitor(run);
        monitor.Update();
        for (const Step& s : c.steps) {
            monitor.OnPCNotification(s.code, s.data);
            monitor.Update();
            EXPECT_EQ(monitor.Current().barValue, s.barValue) << s.code << " " << s.data;
            EXPECT_EQ(run->state.ProgressTotal(), s.total) << s.code << " " << s.data;
            EXPECT_EQ(monitor.ElapsedSeconds(), s.seconds) << s.code << " " << s.data;
        }
    }
    // The progress text follows the count.
    auto run = std::make_shared<BackupRun>();
    run->state.SetText(BackupRunState::kOperation, "Prompts");
    CMonitorBackup monitor(run);
    EXPECT_TRUE(monitor.OnPCNotification(5, 4000));
    EXPECT_TRUE(monitor.OnPCNotification(3, 1000));
    EXPECT_NE(monitor.Current().texts[BackupRunState::kTitle].find("25"), std::string::npos)
        << monitor.Current().texts[BackupRunState::kTitle];
}

}  // namespace
}  // namespace radurad
