#include "console/controls/qt/quick_search_edit.h"

#include <QKeyEvent>

namespace controls {

void QuickSearchEdit::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat delivers release events of its own; only the real release counts.
    if (!event->isAutoRepeat()) Q_EMIT keyReleased();
    QLineEdit::keyReleaseEvent(event);
}

}  // namespace controls
