/*
 * Setters that report a change store the new value first and move m_version after it, so a window
 * that sees the version move can already read the value behind it; strings are guarded by m_mu,
 * numbers and flags are atomics.
 */
#include "console/backup/run_state.h"

namespace radurad {

void BackupRunState::SetText(Text which, std::string value) {
    {
        std::lock_guard<std::mutex> lock(m_mu);
        m_texts[which] = std::move(value);
    }
    m_version.fetch_add(1);
}

std::string BackupRunState::GetText(Text which) const {
    std::lock_guard<std::mutex> lock(m_mu);
    return m_texts[which];
}

void BackupRunState::SetProgressTotal(uint32_t total) {
    m_total.store(total);
    m_position.store(0);
    m_version.fetch_add(1);
}

void BackupRunState::SetProgress(uint32_t position) {
    Set(m_position, position);
}

bool BackupRunState::RequestCancel() {
    if (!m_cancelEnabled.load()) return false;
    // The flag first: a wait the event ends reads it at once.
    Set(m_cancel, true);
    m_cancelEvent.SetEvent();
    return true;
}

void BackupRunState::ResetCancel() {
    m_cancel.store(false);
    m_cancelEvent.ResetEvent();
}

void BackupRunState::BeginPreparing(std::string item) {
    {
        std::lock_guard<std::mutex> lock(m_mu);
        m_preparing = std::move(item);
    }
    m_preparationSerial.fetch_add(1);
    m_version.fetch_add(1);
}

void BackupRunState::EndPreparing() {
    {
        std::lock_guard<std::mutex> lock(m_mu);
        // Nothing is being prepared, so the version stays put and a repeated call causes no
        // needless redraw.
        if (m_preparing.empty()) return;
        m_preparing.clear();
    }
    m_version.fetch_add(1);
}

std::string BackupRunState::PreparingItem() const {
    std::lock_guard<std::mutex> lock(m_mu);
    return m_preparing;
}

void BackupRunState::SetFinished(bool succeeded) {
    // The result goes in before m_finished, so a reader that finds Finished() true also reads the
    // right Succeeded().
    m_succeeded.store(succeeded);
    Set(m_finished, true);
}

}  // namespace radurad
