// The backup monitor's logic, without its window: the progress text, the
// cancel that only an enabled Cancel takes, and the elapsed time past a day.
#include <gtest/gtest.h>

#include "console/backup/monitor_backup.h"
#include "console/text/text_lookup.h"

#include <memory>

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

TEST(BackupMonitor, TheElapsedTimeCountsOnPastADay) {
    CMonitorBackup monitor(std::make_shared<BackupRun>());
    const std::string label = text::GetTranslatedText("IDMessageMonitorBackupCpp01");
    EXPECT_EQ(monitor.ElapsedText(), label + " 00:00:00");
    for (int i = 0; i < 25 * 3600 + 2 * 60 + 3; ++i) monitor.OnElapsedSecond();
    EXPECT_EQ(monitor.ElapsedText(), label + " 25:02:03");
    EXPECT_EQ(CMonitorBackup::ElapsedLine(123, 4, 5), label + " 123:04:05");
}

}  // namespace
}  // namespace radurad
