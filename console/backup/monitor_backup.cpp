/*
 * Turns the shared state of a backup or restore run into the values a monitor window shows, and
 * passes the user's cancel back to the run. Update copies the state into m_shown when its version
 * has moved, while OnPCNotification feeds progress, totals and second ticks in and reports whether
 * the display may have changed. Elapsed and preparing times are counted here from those ticks, not
 * read from a clock. Once Cancel succeeds, m_closing keeps the cancelling text in place through
 * later updates.
 */
#include "console/backup/monitor_backup.h"

#include "console/document/percent_helper.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"

#include <algorithm>
#include <cstdio>

namespace radurad {

CMonitorBackup::CMonitorBackup(std::shared_ptr<BackupRun> run) : m_run(std::move(run)) {}

bool CMonitorBackup::Update() {
    const BackupRunState& st = m_run->state;
    if (st.Version() == m_version) return false;
    // Taken before the texts are read, so a change made during the copying shows as a new version
    // at the next call.
    m_version = st.Version();
    for (int i = 0; i < BackupRunState::kTextCount; ++i) {
        // After a cancel the progress text keeps its cancelling text.
        if (i == BackupRunState::kTitle && m_closing) continue;
        m_shown.texts[static_cast<std::size_t>(i)] = st.GetText(static_cast<BackupRunState::Text>(i));
    }
    const uint32_t total = st.ProgressTotal();
    // The progress text: the operation, the sizes done and in all, the percentage.
    if (!m_closing && total != 0) {
        PercentHelper counter;
        counter.SetTotal(total);
        counter.SetDone(std::min(st.Progress(), total));
        m_shown.texts[BackupRunState::kTitle] = counter.FormatStatus(st.GetText(BackupRunState::kOperation));
    }
    m_shown.detail = st.DetailLayout();
    m_shown.noticeFirst = NoticeFirstLine(st.NoticeMode());
    m_shown.barMaximum = total ? 1000 : 1;
    // The product is formed in 64 bits because progress above 4294967 times 1000 would overflow
    // 32; 512 of 2048 gives 250. Without a total the bar stays at 0 of 1 and nothing is divided by
    // zero.
    m_shown.barValue = total ? static_cast<int>(uint64_t{st.Progress()} * 1000 / total) : 0;
    m_shown.cancelEnabled = st.CancelEnabled();
    // Each item the unit prepares is waited for from 0.
    if (st.PreparationSerial() != m_preparationSerial) {
        // A new serial restarts the count even when the item's name is the same as before.
        m_preparationSerial = st.PreparationSerial();
        m_preparingSeconds = 0;
    }
    m_preparingItem = st.PreparingItem();
    ShowPreparing();
    return true;
}

void CMonitorBackup::ShowPreparing() {
    if (m_preparingItem.empty())
        m_shown.preparing.clear();
    else if (m_closing)
        m_shown.preparing = text::GetTranslatedText("IDMessageMonitorBackupCpp00");
    else
        m_shown.preparing = PreparingLine(m_preparingItem, m_preparingSeconds);
}

std::string CMonitorBackup::PreparingLine(const std::string& item, uint32_t seconds) {
    char clock[48];
    // 3725 seconds give 01:02:05.
    std::snprintf(clock, sizeof clock, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text::FormatTranslatedText("IDS_BackupPreparingItem", {item, std::string(clock)});
}

bool CMonitorBackup::OnPCNotification(int32_t code, uint32_t data) {
    BackupRunState& st = m_run->state;
    switch (code) {
        case 2:
        case 3:
            // Progress means nothing without a total, so it is dropped until one is known.
            if (st.ProgressTotal() == 0) return false;
            st.SetProgress(data);
            return Update();
        case 5:
            // The first nonzero total stands; later ones are ignored.
            if (st.ProgressTotal() == 0) st.SetProgressTotal(data);
            return Update();
        case 6:
            OnElapsedSecond();
            return true;
        default:
            return false;
    }
}

void CMonitorBackup::OnElapsedSecond() {
    if (!m_preparingItem.empty()) {
        ++m_preparingSeconds;
        ShowPreparing();
    }
    // Carries by hand: the tick after 00:59:59 gives 01:00:00, and hours do not wrap at 24.
    if (++m_seconds == 60) {
        m_seconds = 0;
        if (++m_minutes == 60) {
            m_minutes = 0;
            ++m_hours;
        }
    }
}

std::string CMonitorBackup::ElapsedLine(uint32_t hours, uint32_t minutes, uint32_t seconds) {
    char clock[48];
    std::snprintf(clock, sizeof clock, "%02u:%02u:%02u", hours, minutes, seconds);
    return text::GetTranslatedText("IDMessageMonitorBackupCpp01") + " " + clock;
}

std::string CMonitorBackup::ElapsedText() const {
    return ElapsedLine(m_hours, m_minutes, m_seconds);
}

std::string CMonitorBackup::NoticeFirstLine(int mode) {
    if (mode == BackupRunState::kNoticeBackup) return text::GetTranslatedText("IDS_StaticBackup_cpp_Making");
    if (mode == BackupRunState::kNoticeRestore) return text::GetTranslatedText("IDS_StaticBackup_cpp_Restoring");
    return "";
}

bool CMonitorBackup::Cancel() {
    // A second cancel stops at m_closing, and a refused request leaves the display as it was.
    if (m_closing || !m_run->state.RequestCancel()) return false;
    m_closing = true;
    // Set here because Update skips the title from now on.
    m_shown.texts[BackupRunState::kTitle] = text::GetTranslatedText("IDMessageMonitorBackupCpp00");
    ShowPreparing();
    return true;
}

}  // namespace radurad
