// What a running backup or restore shares with the window that shows it:
// the monitor's texts, its progress, whether Cancel may be pressed, and the
// user's cancel. Every member may be used from any thread; the window polls
// Version() and redraws when it moved.
#pragma once

#include "core/foundation/vmsync.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace radurad {

class BackupRunState {
public:
    enum Text { kOperation, kDescription, kLastStatus, kCurrentStatus, kDateTime, kTitle, kTextCount };
    // The notice shown in the wait layout: 0 making a backup, 1 restoring.
    enum Notice { kNoticeBackup = 0, kNoticeRestore = 1 };

    void SetText(Text which, std::string value);
    std::string GetText(Text which) const;
    void SetProgressTotal(uint32_t total);
    void SetProgress(uint32_t position);
    uint32_t ProgressTotal() const { return m_total.load(); }
    uint32_t Progress() const { return m_position.load(); }
    // The wait layout (a notice while the unit prepares) or the detail
    // layout (operation text and progress bar).
    void ShowWaitLayout() { Set(m_detail, false); }
    void ShowDetailLayout() { Set(m_detail, true); }
    bool DetailLayout() const { return m_detail.load(); }
    void SetNoticeMode(int mode) { Set(m_notice, mode); }
    int NoticeMode() const { return m_notice.load(); }
    void EnableCancel(bool enable) { Set(m_cancelEnabled, enable); }
    bool CancelEnabled() const { return m_cancelEnabled.load(); }

    // The user's cancel: honoured only while Cancel is enabled.
    bool RequestCancel();
    bool CancelRequested() const { return m_cancel.load(); }
    void ResetCancel();
    // Set with the user's cancel and reset with it: a wait for the unit
    // under a wait-cancel scope of this event ends when the user cancels.
    VMEvent& CancelEvent() { return m_cancelEvent; }

    // The item the unit is preparing before it answers (empty: none). Each
    // preparation begun moves PreparationSerial, so the window counts the
    // time waited for it from 0.
    void BeginPreparing(std::string item);
    void EndPreparing();
    std::string PreparingItem() const;
    uint64_t PreparationSerial() const { return m_preparationSerial.load(); }

    // Set when the run has ended (the window may close).
    void SetFinished(bool succeeded);
    bool Finished() const { return m_finished.load(); }
    bool Succeeded() const { return m_succeeded.load(); }

    // Moves on every change.
    uint64_t Version() const { return m_version.load(); }

private:
    template <class A, class V>
    void Set(A& atom, V value) {
        atom.store(value);
        m_version.fetch_add(1);
    }

    mutable std::mutex m_mu;
    std::array<std::string, kTextCount> m_texts;
    std::string m_preparing;
    std::atomic<uint64_t> m_preparationSerial{0};
    VMEvent m_cancelEvent{true, false};
    std::atomic<uint32_t> m_total{0}, m_position{0};
    std::atomic<bool> m_detail{false};
    std::atomic<int> m_notice{kNoticeBackup};
    std::atomic<bool> m_cancelEnabled{false};
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false}, m_succeeded{false};
    std::atomic<uint64_t> m_version{0};
};

}  // namespace radurad
