// The machine going to sleep, as the desktop's login manager announces it
// (logind's PrepareForSleep signal on the system bus): the console drops its
// link to the unit before the machine sleeps, so the unit does not wait on a
// console that is gone. While it runs it holds a delay lock, so the machine
// waits for the disconnect; the lock is taken again after the machine wakes.
#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <functional>

namespace radurad {

class SleepWatcher : public QObject {
    Q_OBJECT
public:
    // goingToSleep runs on the user-interface thread when the machine is
    // about to sleep.
    SleepWatcher(std::function<void()> goingToSleep, QObject* parent = nullptr);
    ~SleepWatcher() override;

    // True when the signal is watched (there is a system bus).
    bool watching() const { return m_watching; }

private Q_SLOTS:
    void onPrepareForSleep(bool start);

private:
    void TakeDelayLock();

    std::function<void()> m_goingToSleep;
    QDBusUnixFileDescriptor m_lock;
    bool m_watching = false;
};

}  // namespace radurad
