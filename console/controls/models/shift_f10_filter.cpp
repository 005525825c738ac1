/*
 * Chooses the filter's answer from one key event alone, keeping no state between calls.
 */
#include "console/controls/models/shift_f10_filter.h"

namespace controls {

FilterDecision ShiftF10Decision(const KeyStroke& k) {
    if (k.key == KeyStroke::kShift) {
        if (k.released) return {true, true};
        if (k.repeating) return {true, false};
        return {false, true};
    }
    if (!k.shiftDown) return {false, true};
    if (k.key == KeyStroke::kF10) {
        if (k.released || k.repeating) return {true, false};
        return {false, true};
    }
    // Shift with another key reaches the menu, and the filter stays.
    return {false, false};
}

}  // namespace controls
