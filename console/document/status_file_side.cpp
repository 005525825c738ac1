#include "console/document/status_file_side.h"

namespace radurad {

CStatusFileSide::CStatusFileSide(Host host, const tressavel::DataFolder& folder)
    : m_host(std::move(host)), m_side(folder) {}

CStatusFileSide::~CStatusFileSide() {
    End();
}

void CStatusFileSide::Start() {
    m_connected = m_host.connected && m_host.connected();
    if (!m_side.Announce(true, m_connected) && !m_side.LockProblem().empty()) {
        // The lock can never be had: the side stays off (nothing is asked
        // or answered), and the host says why once.
        m_lockProblem = m_side.LockProblem();
        return;
    }
    m_started = true;
}

void CStatusFileSide::End() {
    if (!m_started) return;
    m_started = false;
    m_side.End();
}

bool CStatusFileSide::Idle() const {
    if (m_host.busy && m_host.busy()) return false;
    return !m_host.mayAsk || m_host.mayAsk();
}

void CStatusFileSide::Poll() {
    // A question on screen: its answer is handled where it was asked.
    if (!m_started || m_asking) return;
    const bool connected = m_host.connected && m_host.connected();
    if (connected != m_connected) {
        m_connected = connected;
        m_side.SetConnected(connected);
    }
    if (m_handOverPending) {
        // The program still waits for its answer: given once the work that
        // began under the question has ended (or the link has gone).
        if (m_connected && !Idle()) return;
        m_handOverPending = false;
        FinishRequest(true);
        return;
    }
    if (!m_connected || !m_side.UnitRequested()) return;
    if (m_host.busy && m_host.busy()) {
        m_side.AnswerRequest(true);
        return;
    }
    // Asked later, once the console is back in its main loop.
    if (m_host.mayAsk && !m_host.mayAsk()) return;
    m_asking = true;
    const bool handOver = m_host.askHandOver && m_host.askHandOver();
    m_asking = false;
    // Work may have begun while the question stood (a command queued before
    // it): the link is not taken from under it.
    const bool still = m_host.connected && m_host.connected();
    if (handOver && still && !Idle()) {
        m_handOverPending = true;
        return;
    }
    FinishRequest(handOver);
}

void CStatusFileSide::FinishRequest(bool handOver) {
    if (handOver && m_host.disconnect && m_host.connected && m_host.connected()) m_host.disconnect();
    // The link may have gone meanwhile, whatever the answer.
    const bool still = m_host.connected && m_host.connected();
    if (still != m_connected) {
        m_connected = still;
        m_side.SetConnected(still);
    }
    // Handed over only when the unit is free: a console that could not let
    // go refuses, so that both never hold it at once.
    m_side.AnswerRequest(!handOver || still);
}

}  // namespace radurad
