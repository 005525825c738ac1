// A placeholder that tells its parent its new rectangle each time its size
// changes, so that the parent can lay a page over it. A move that keeps the
// size is not reported.
#pragma once

#include <QEvent>
#include <QRect>

class QWidget;

namespace radurad::controls {

// Sent (not posted) to the placeholder's parent; valid only during the call.
class PositionReportEvent : public QEvent {
public:
    static QEvent::Type EventType();
    PositionReportEvent(QWidget* reporter, const QRect& rect) : QEvent(EventType()), m_reporter(reporter), m_rect(rect) {}
    QWidget* Reporter() const { return m_reporter; }
    // The new rectangle in the parent's coordinates.
    const QRect& Rect() const { return m_rect; }

private:
    QWidget* m_reporter;
    QRect m_rect;
};

// Makes the dialog's child with the control id a reporter; false for no
// dialog or no such child. The reporter lives as long as the child.
bool SubclassPositionReporter(QWidget* dialog, int controlId);

}  // namespace radurad::controls
