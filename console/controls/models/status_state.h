// The state of a step status indicator: 0 not done (cross), 1 done (tick), 2
// running (arrow, blinking), 3 the blink's off phase. Worker threads set it; the
// painting on the user-interface thread reads it and advances the blink.
#pragma once

#include <atomic>

namespace controls {

class StatusState {
public:
    enum : int { kNotDone = 0, kDone = 1, kRunning = 2, kRunningOff = 3 };

    void Set(int state) { m_state.store(state); }
    int Get() const { return m_state.load(); }
    // One paint: the state to draw, and the blink moved on (2 <-> 3) only when no
    // one set another state in between.
    int PaintStep();
    // The blink timer repaints only while running.
    bool Blinking() const {
        const int s = Get();
        return s == kRunning || s == kRunningOff;
    }

private:
    std::atomic<int> m_state{kNotDone};
};

}  // namespace controls
