// A label with a state icon in front of its text: a cross (not done), a tick
// (done) or an arrow that blinks every 500 ms while the step runs. Worker threads
// call SetState; the widget repaints through a queued update.
#pragma once

#include <QTimer>
#include <QWidget>

#include "console/controls/models/status_state.h"

namespace controls {

class StatusIndicator : public QWidget {
    Q_OBJECT
    // The dialog translation sets the line's text through it.
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit StatusIndicator(const QString& text = QString(), QWidget* parent = nullptr);

    // Safe from any thread; with redraw the control repaints soon.
    void SetState(int state, bool redraw);
    int GetState() const { return m_state.Get(); }
    void setText(const QString& text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

    // The 10 x 10 icon of a state (0 cross, 1 tick, 2 arrow).
    static QPixmap Icon(int state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StatusState m_state;
    QString m_text;
    QTimer m_blink;
};

}  // namespace controls
