// Whether the mouse is over a control, for controls that paint a hover look.
// The tracker only keeps the state; the widget forwards its enter and leave
// events (of itself or of a child such as a combo box's edit) and repaints when
// a call says the state changed.
#pragma once

namespace controls {

class CHoverTracker {
public:
    enum Options : unsigned { kInvalidate = 1, kRedrawFrame = 2 };

    void Attach(const void* window, unsigned options) {
        m_window = window;
        m_options = options;
    }
    void Reset() { m_hot = false; }
    bool IsHot() const { return m_hot; }
    unsigned Options() const { return m_options; }
    // The mouse moved over `over` (null: the control itself). True when the
    // tracker became hot (the control repaints); moving between the control and
    // its children while hot only moves the tracked window.
    bool MouseMoved(const void* over);
    // The mouse left `left` (null: the control). True when that was the tracked
    // window: the tracker is no longer hot.
    bool MouseLeft(const void* left);
    const void* TrackedWindow() const { return m_tracked; }

private:
    const void* m_window = nullptr;
    const void* m_tracked = nullptr;
    unsigned m_options = 0;
    bool m_hot = false;
};

}  // namespace controls
