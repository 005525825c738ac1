// Waiting on the Qt event loop without spinning. processEvents() with a time
// limit returns at once when nothing is pending, so a loop around it keeps a
// processor busy for the whole wait, and the console or simulator it waits
// for gets less of the machine.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace testsupport {

// Handles the pending events; when there are none, sleeps until the next one
// comes or `ms` milliseconds pass. A condition changed by another thread
// without an event is seen at the latest `ms` later.
inline void PumpEvents(int ms = 10) {
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(ms);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Pumps events until `done` holds or `ms` milliseconds have passed; whether
// it holds.
template <class Pred>
bool PumpUntil(Pred done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        PumpEvents();
    }
    return true;
}

}  // namespace testsupport
