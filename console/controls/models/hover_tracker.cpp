/*
 * Keeps one hot flag and the window last entered.
 */
#include "console/controls/models/hover_tracker.h"

namespace controls {

bool CHoverTracker::MouseMoved(const void* over) {
    const void* w = over ? over : m_window;
    if (m_hot) {
        m_tracked = w;
        return false;
    }
    m_hot = true;
    m_tracked = w;
    return true;
}

bool CHoverTracker::MouseLeft(const void* left) {
    const void* w = left ? left : m_window;
    // A late leave from the window the mouse came from doesn't match, so the control stays hot.
    if (w != m_tracked) return false;
    m_hot = false;
    m_tracked = nullptr;
    return true;
}

}  // namespace controls
