/*
 * Runs port requests one at a time as a small state machine. A timer tick or a command starts a
 * request while the state is kIdle, and the state then tells which request is running. A command
 * that comes meanwhile is queued with its ports already chosen. Each completion handler takes over
 * the results, returns to kIdle and then calls RunQueue, in that order, because the queue can
 * start the next request and reuse the same request records.
 */
#include "console/editors/ports/line_status.h"

namespace ports {
namespace {

// The position of a row in kStatusRows is the status code itself: code 5 gives the key ending in
// Cpp09 and image 4. A row put in the middle would shift every code after it.
struct StatusRow {
    const char* key;
    int image;
};
// The texts are read from the section of the line status menu.
constexpr StatusRow kStatusRows[] = {
    // text section: MENU.IDR_MENU_FUNCTION
    {"IDMessageLineStatusDlgCpp04", 0}, {"IDMessageLineStatusDlgCpp05", 2}, {"IDMessageLineStatusDlgCpp06", 3},
    {"IDMessageLineStatusDlgCpp07", 0}, {"IDMessageLineStatusDlgCpp08", 0}, {"IDMessageLineStatusDlgCpp09", 4},
    {"IDMessageLineStatusDlgCpp10", 1}, {"IDMessageLineStatusDlgCpp11", 0}, {"IDMessageLineStatusDlgCpp12", 0},
    {"IDMessageLineStatusDlgCpp13", 1}, {"IDMessageLineStatusDlgCpp14", 1},
};
constexpr int kOnlineCode = 0;
constexpr int kOfflineCode = 6;

}  // namespace

CLineStatusLogic::CLineStatusLogic(Operations ops, platform::MessageTarget* window) : m_ops(std::move(ops)) {
    // kUnknown is not a locked code, so a port can be chosen for a command before the first status
    // read.
    m_status.fill(kUnknown);
    m_statusRequest.window = window;
    m_onlineRequest.window = window;
    m_offlineRequest.window = window;
}

void CLineStatusLogic::SetPorts(std::vector<std::string> names) {
    // PortCount() comes from the names and bounds indexes into the fixed arrays, so a longer list
    // has to be cut here.
    if (names.size() > static_cast<std::size_t>(kPortCount)) names.resize(kPortCount);
    m_names = std::move(names);
}

const char* CLineStatusLogic::StatusKey(int code) {
    return code >= 0 && code <= 10 ? kStatusRows[code].key : nullptr;
}

int CLineStatusLogic::StatusImage(int code) {
    return code >= 0 && code <= 10 ? kStatusRows[code].image : -1;
}

void CLineStatusLogic::OnTimer() {
    if (m_ended || m_state != kIdle || !Connected() || !m_ops.requestStatus) return;
    // The state is set before the call so that a command arriving during it is queued. If the
    // request is refused, kIdle is restored, or later ticks would do nothing and commands would
    // only pile up.
    m_state = kRefreshing;
    if (!m_ops.requestStatus(&m_statusRequest)) m_state = kIdle;
}

// The lock counts only for a single port; `all` marks locked ports too. With 8 names, `all` marks
// 0 to 7 and leaves 8 to 23 at zero. A selection of -1, or of a port with status 9, gives all
// zeros, which the callers take as nothing to do.
std::array<uint32_t, CLineStatusLogic::kPortCount> CLineStatusLogic::Selection(bool all, int selected) const {
    std::array<uint32_t, kPortCount> ports{};
    for (int p = 0; p < PortCount(); ++p)
        if (all || (p == selected && !IsLocked(m_status[p]))) ports[p] = 1;
    return ports;
}

bool CLineStatusLogic::Has(Action action) const {
    for (Action a : m_queue)
        if (a == action) return true;
    return false;
}

bool CLineStatusLogic::CanOpen(bool all, int selected) const {
    // The running state is not tested, since a command given during another request can still be
    // queued. One open already waiting is enough to refuse a second.
    if (!Connected() || Has(kQueueOpen)) return false;
    return all || (selected >= 0 && selected < PortCount() && !IsLocked(m_status[selected]));
}

bool CLineStatusLogic::CanClose(bool all, int selected) const {
    if (!Connected() || Has(kQueueClose)) return false;
    return all || (selected >= 0 && selected < PortCount() && !IsLocked(m_status[selected]));
}

void CLineStatusLogic::Queue(Action action, bool all, int selected) {
    if (Has(action)) return;
    // The ports are fixed now, by the status known at this moment, and are not chosen again when
    // the queue runs.
    const auto ports = Selection(all, selected);
    bool any = false;
    for (uint32_t p : ports) any = any || p;
    if (!any) return;
    (action == kQueueOpen ? m_pendingOpen : m_pendingClose) = ports;
    m_queue.push_back(action);
}

void CLineStatusLogic::OpenLines(bool all, int selected) {
    if (m_ended || m_state == kOpening) return;
    if (m_state != kIdle) return Queue(kQueueOpen, all, selected);
    RunOpen(Selection(all, selected));
}

void CLineStatusLogic::CloseLines(bool all, int selected) {
    if (m_ended || m_state == kClosing) return;
    if (m_state != kIdle) return Queue(kQueueClose, all, selected);
    RunClose(Selection(all, selected));
}

void CLineStatusLogic::RunOpen(const std::array<uint32_t, kPortCount>& ports) {
    bool any = false;
    for (int p = 0; p < kPortCount; ++p) {
        m_onlineRequest.selection[p] = ports[p];
        m_onlineRequest.result[p] = 0;
        any = any || ports[p];
    }
    if (!any || !m_ops.setOnline) return;
    // Set before the call, because OnLinesOnline has put the state back to kIdle by the time it
    // returns. Setting it afterwards would leave the state at kOpening.
    m_state = kOpening;
    // Returns once the worker ended and 1125 was handled.
    m_ops.setOnline(m_onlineRequest);
}

void CLineStatusLogic::RunClose(const std::array<uint32_t, kPortCount>& ports) {
    bool any = false;
    for (int p = 0; p < kPortCount; ++p) {
        m_offlineRequest.marks[p] = ports[p];
        m_offlineRequest.results[p] = 0;
        any = any || ports[p];
    }
    if (!any || !m_ops.setOffline) return;
    m_state = kClosing;
    m_ops.setOffline(m_offlineRequest);
}

void CLineStatusLogic::RunQueue() {
    std::vector<Action> queue;
    // The queue is emptied before anything runs: a request can complete inside RunOpen and enter
    // RunQueue again, which must not find these actions a second time.
    queue.swap(m_queue);
    for (Action a : queue) {
        switch (a) {
            case kQueueClose:
                RunClose(m_pendingClose);
                break;
            case kQueueOpen:
                RunOpen(m_pendingOpen);
                break;
            case kQueueEnd:
                m_endNow = true;
                break;
        }
    }
}

void CLineStatusLogic::OnStatusRead(long result) {
    // After a failed read the ports keep their last known status, but the state still returns to
    // kIdle and the queue still runs.
    if (result == 0) {
        for (const LINE_STATUS& s : m_statusRequest.status)
            if (s.port < kPortCount && s.status <= 10) m_status[s.port] = s.status;
    }
    m_state = kIdle;
    RunQueue();
}

void CLineStatusLogic::OnLinesOnline() {
    // Ports without a result of 1 keep their old status; a later refresh can correct it.
    for (int p = 0; p < kPortCount; ++p)
        if (m_onlineRequest.result[p] == 1) {
            m_status[p] = kOnlineCode;
            m_takenOffline[p] = false;
        }
    m_state = kIdle;
    RunQueue();
}

void CLineStatusLogic::OnLinesOffline() {
    for (int p = 0; p < kPortCount; ++p)
        if (m_offlineRequest.results[p] == 1) {
            m_status[p] = kOfflineCode;
            m_takenOffline[p] = true;
        }
    m_state = kIdle;
    RunQueue();
}

// The marks follow this dialog's own commands alone. A status read does not clear them, even when
// it reports the port on line.
std::vector<int> CLineStatusLogic::PortsLeftOffline() const {
    std::vector<int> out;
    for (int p = 0; p < kPortCount; ++p)
        if (m_takenOffline[p]) out.push_back(p);
    return out;
}

bool CLineStatusLogic::RequestEnd() {
    if (m_ended) return true;
    if (m_state != kIdle) {
        if (!Has(kQueueEnd)) m_queue.push_back(kQueueEnd);
        return false;
    }
    // Ports taken out of service stay so: the administrator puts them back
    // with the open commands.
    return true;
}

}  // namespace ports
