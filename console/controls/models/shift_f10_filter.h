// The rule of the Shift+F10 key filter that guards the command console's context
// menu: while the menu is open, the rest of the Shift+F10 stroke (auto-repeat and
// the releases of Shift and F10) is kept away from it, and the first fresh key
// event ends the filter.
#pragma once

namespace controls {

struct KeyStroke {
    enum Key { kShift, kF10, kOther };
    Key key = kOther;
    bool released = false;   // the key went up
    bool repeating = false;  // the key was already down (auto-repeat)
    bool shiftDown = false;  // Shift is held (for keys other than Shift)
};

struct FilterDecision {
    bool swallow = false;  // the event does not reach the menu
    bool remove = false;   // the filter ends
    friend bool operator==(const FilterDecision&, const FilterDecision&) = default;
};

FilterDecision ShiftF10Decision(const KeyStroke& k);

}  // namespace controls
