/*
 * Turns a child widget's resize into a direct call on its parent. SubclassPositionReporter looks
 * the child up by control id and gives it an event filter, which from then on sends the parent a
 * PositionReportEvent with the child's geometry.
 */
#include "console/controls/qt/position_reporter.h"

#include <QCoreApplication>
#include <QObject>
#include <QWidget>

#include "console/text/qt/qt_translate.h"

namespace radurad::controls {

namespace {

class PositionReporter : public QObject {
public:
    explicit PositionReporter(QWidget* placeholder) : QObject(placeholder) { placeholder->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            auto* placeholder = static_cast<QWidget*>(watched);
            if (QWidget* parent = placeholder->parentWidget()) {
                // Qt has set the new geometry before it delivers Resize. The event can live on the
                // stack because sendEvent returns after the parent has handled it.
                PositionReportEvent report(placeholder, placeholder->geometry());
                QCoreApplication::sendEvent(parent, &report);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

QEvent::Type PositionReportEvent::EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + 1801));
    return type;
}

bool SubclassPositionReporter(QWidget* dialog, int controlId) {
    if (!dialog) return false;
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        if (text::ControlIdOf(child) != controlId) continue;
        new PositionReporter(child);
        return true;
    }
    return false;
}

}  // namespace radurad::controls
