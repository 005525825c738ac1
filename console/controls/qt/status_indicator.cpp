/*
 * Draws a state icon and a line of text, and makes both blink while a step runs. SetState stores
 * the state and may queue a repaint; the timer asks for further repaints while the state blinks.
 * What is drawn is decided in paintEvent, from the value PaintStep returns.
 */
#include "console/controls/qt/status_indicator.h"

#include <QMetaObject>
#include <QPainter>
#include <QPointer>

#include "console/common/qt/dialog_helpers.h"

namespace controls {

namespace {
constexpr int kIconSize = 10;
constexpr int kIconGap = 3;
}  // namespace

StatusIndicator::StatusIndicator(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) {
    m_blink.setInterval(500);
    connect(&m_blink, &QTimer::timeout, this, [this] {
        // The timer is never stopped, because SetState may come from a worker and a QTimer can be
        // started only from its own thread. When nothing blinks, a tick costs just this test.
        if (m_state.Blinking()) update();
    });
    m_blink.start();
}

void StatusIndicator::SetState(int state, bool redraw) {
    m_state.Set(state);
    // Without redraw the new state is stored but stays unseen until something else repaints the
    // widget.
    if (!redraw) return;
    // Queued to the widget's own thread: a worker never touches the widget.
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void StatusIndicator::setText(const QString& text) {
    m_text = text;
    update();
}

QSize StatusIndicator::sizeHint() const {
    const QFontMetrics fm(radurad::NormalFont());
    // Measured in the font paintEvent draws with. A text 50 wide and 14 high gives 10 + 3 + 50 =
    // 63 by 14; the height does not go below the icon's 10.
    return QSize(kIconSize + kIconGap + fm.horizontalAdvance(m_text), std::max(kIconSize, fm.height()));
}

QPixmap StatusIndicator::Icon(int state) {
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (state) {
        case StatusState::kNotDone:
            p.setPen(QPen(QColor(128, 0, 0), 2));
            p.drawLine(1, 1, 8, 8);
            p.drawLine(8, 1, 1, 8);
            break;
        case StatusState::kDone:
            p.setPen(QPen(QColor(0, 128, 0), 2));
            p.drawLine(1, 5, 4, 8);
            p.drawLine(4, 8, 9, 1);
            break;
        // The arrow also stands for any state number other than the two above.
        default: {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 192));
            const QPoint arrow[] = {QPoint(1, 0), QPoint(9, 5), QPoint(1, 9)};
            p.drawPolygon(arrow, 3);
            break;
        }
    }
    return pixmap;
}

void StatusIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    const int state = m_state.PaintStep();
    if (state == StatusState::kRunningOff) return;  // the blink's off phase: face only
    // Centres the icon: a height of 20 puts it at 5.
    const int y = (height() - kIconSize) / 2;
    p.drawPixmap(0, y, Icon(state));
    const QRect textRect = rect().adjusted(kIconSize + kIconGap, 0, 0, 0);
    // The console's shared normal font, whatever the dialog's.
    p.setFont(radurad::NormalFont());
    // The text starts 13 pixels in, the same offset sizeHint adds, so at the hinted width it is
    // not shortened; in less room it ends in an ellipsis.
    const QString shown = QFontMetrics(radurad::NormalFont()).elidedText(m_text, Qt::ElideRight, textRect.width());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace controls
