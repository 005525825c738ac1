#include "console/shell/qt/tool_window_closer.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

namespace radurad {

void CloseToolWindowsThen(QWidget* keep, std::function<void()> done) {
    auto windows = std::make_shared<std::vector<QPointer<QDialog>>>();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (!dialog || dialog == keep || !dialog->isVisible()) continue;
        windows->emplace_back(dialog);
        // Queued: a modal dialog ends its own loop once this call returns.
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    }
    // The poll ends with the window that keeps running (its `done` speaks to
    // it), so a console that exits meanwhile leaves no poll behind.
    auto* poll = new QTimer(keep ? static_cast<QObject*>(keep) : qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, windows, done = std::move(done)]() {
        for (const QPointer<QDialog>& d : *windows)
            if (d && d->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        done();
    });
    poll->start();
}

}  // namespace radurad
