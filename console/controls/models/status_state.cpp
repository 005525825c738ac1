/*
 * Answers the state to paint and swaps kRunning and kRunningOff for the next call.
 */
#include "console/controls/models/status_state.h"

namespace controls {

int StatusState::PaintStep() {
    int s = m_state.load();
    if (s == kRunning) {
        // If m_state changed since the load, the exchange fails and the newer state stays.
        m_state.compare_exchange_strong(s, kRunningOff);
        return kRunning;
    }
    if (s == kRunningOff) {
        m_state.compare_exchange_strong(s, kRunning);
        return kRunningOff;
    }
    return s;
}

}  // namespace controls
