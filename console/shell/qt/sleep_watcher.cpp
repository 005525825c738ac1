#include "console/shell/qt/sleep_watcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <cstdlib>
#include <filesystem>

namespace radurad {

namespace {
constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

// Qt's bus client runs its own thread from the first use on; without a
// system bus (a container, a minimal machine) there is nothing to watch, so
// that thread is not started at all.
bool SystemBusMayExist() {
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (address && *address) return true;
    std::error_code ec;
    return std::filesystem::exists("/run/dbus/system_bus_socket", ec) ||
           std::filesystem::exists("/var/run/dbus/system_bus_socket", ec);
}
}  // namespace

SleepWatcher::SleepWatcher(std::function<void()> goingToSleep, QObject* parent)
    : QObject(parent), m_goingToSleep(std::move(goingToSleep)) {
    if (!SystemBusMayExist()) return;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    m_watching = bus.connect(kService, kPath, kManager, "PrepareForSleep", this, SLOT(onPrepareForSleep(bool)));
    if (m_watching) TakeDelayLock();
}

SleepWatcher::~SleepWatcher() = default;

// Asked without waiting: a login manager that does not answer delays nothing.
void SleepWatcher::TakeDelayLock() {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, "Inhibit");
    call << QString("sleep") << QString("radurad") << QString("Disconnecting from the unit") << QString("delay");
    auto* pending = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        if (!reply.isError()) m_lock = reply.value();
        w->deleteLater();
    });
}

void SleepWatcher::onPrepareForSleep(bool start) {
    if (!start) {
        // Awake again: the next sleep waits for the console too.
        if (!m_lock.isValid()) TakeDelayLock();
        return;
    }
    if (m_goingToSleep) m_goingToSleep();
    // Closing the descriptor lets the machine sleep.
    m_lock = QDBusUnixFileDescriptor();
}

}  // namespace radurad
