/*
 * Carries the notification icon's operations over to the thread this object lives in, because Qt's
 * widgets and timers must be used there. Callers update atomics or the locked tip and notices at
 * once, and the icon, menu and timer follow through onWindowThread. Create makes the icon; changes
 * to its look are skipped until m_visible is set. Menu choices and double clicks leave through one
 * command callback.
 */
#include "schedbackup/qt/system_tray.h"

#include "desktop/program_icon.h"
#include "schedbackup/app/shell_texts.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QThread>

namespace tressavel {

SystemTray::SystemTray(CommandHandler onCommand, QObject* parent)
    : QObject(parent), m_onCommand(std::move(onCommand)), m_menu(std::make_unique<QMenu>()) {
    // Built once as if nothing ran; updateMenu later just enables or disables the two kept
    // actions. A command other than kCmdCancelBackup lands in m_exit, so a third command needs its
    // own branch here.
    for (const TrayMenuItem& item : TrayMenuItems(false, false)) {
        if (item.command == 0) {
            m_menu->addSeparator();
            continue;
        }
        QAction* action = m_menu->addAction(QString::fromUtf8(item.text));
        const int command = item.command;
        connect(action, &QAction::triggered, this, [this, command]() {
            if (m_onCommand) m_onCommand(command);
        });
        (command == kCmdCancelBackup ? m_cancel : m_exit) = action;
    }
    connect(m_menu.get(), &QMenu::aboutToShow, this, &SystemTray::updateMenu);
    updateMenu();
    connect(&m_timer, &QTimer::timeout, this, [this]() {
        // The end is checked on a tick, so the animation can run about one period past it.
        if (m_animationEndMs >= 0 && QDateTime::currentMSecsSinceEpoch() > m_animationEndMs) {
            StopAnimation();
            return;
        }
        showFrame((m_frame.load() + 1) % 2);
    });
}

SystemTray::~SystemTray() {
    // The icon refers to m_menu, so it is deleted here: left to the QObject parent, it would
    // outlive the menu, which goes with the members.
    m_timer.stop();
    if (m_icon) m_icon->hide();
    delete m_icon;
}

QIcon SystemTray::Frame(int index) {
    // The program icon and its second animation image: a tape cartridge whose
    // reels turn between the two.
    return vpdesktop::ProgramIcon(index == 0 ? QStringLiteral("tressavel") : QStringLiteral("tressavel-busy"));
}

// On the object's own thread fn has run when this returns; from another thread it is queued and
// the caller does not wait, so fn must own what it captures.
void SystemTray::onWindowThread(std::function<void()> fn) {
    if (QThread::currentThread() == thread())
        fn();
    else
        QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

bool SystemTray::Create(const std::string& tip) {
    {
        std::lock_guard lk(m_tipLock);
        m_tip = IconTip(tip);
    }
    // m_tipLock is free again by now: on the window's thread the lambda runs at once, and Tip()
    // takes the same non-recursive mutex.
    onWindowThread([this]() {
        if (!m_icon) {
            // Qt adds the icon again by itself when a notification area
            // appears later (a restarted shell).
            m_icon = new QSystemTrayIcon(this);
            m_icon->setContextMenu(m_menu.get());
            connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick) DoubleClick();
            });
        }
        m_icon->setIcon(Frame(0));
        m_icon->setToolTip(QString::fromLocal8Bit(Tip()));
        m_icon->show();
        m_visible = true;
    });
    return QSystemTrayIcon::isSystemTrayAvailable();
}

std::string SystemTray::Tip() const {
    std::lock_guard lk(m_tipLock);
    return m_tip;
}

bool SystemTray::SetTooltipText(const std::string& tip) {
    {
        std::lock_guard lk(m_tipLock);
        m_tip = IconTip(tip);
    }
    onWindowThread([this]() {
        if (m_icon && m_visible) m_icon->setToolTip(QString::fromLocal8Bit(Tip()));
    });
    return m_visible.load();
}

void SystemTray::showFrame(int index) {
    m_frame = index;
    if (m_icon && m_visible) m_icon->setIcon(Frame(index));
}

bool SystemTray::Animate(unsigned periodMs, int lengthSeconds) {
    m_animating = true;
    onWindowThread([this, periodMs, lengthSeconds]() {
        m_timer.stop();
        // A negative length runs until StopAnimation. A length of 3 gives now + 3000 ms, widened
        // to 64 bits first so that a long one does not overflow an int.
        m_animationEndMs =
            lengthSeconds < 0 ? -1 : QDateTime::currentMSecsSinceEpoch() + static_cast<qint64>(lengthSeconds) * 1000;
        showFrame(0);
        m_timer.start(static_cast<int>(periodMs));
    });
    return true;
}

void SystemTray::StopAnimation() {
    m_animating = false;
    onWindowThread([this]() {
        m_timer.stop();
        showFrame(0);
    });
}

std::vector<std::string> SystemTray::Notices() const {
    std::lock_guard lk(m_tipLock);
    return m_notices;
}

void SystemTray::ShowNotice(const std::string& text) {
    {
        std::lock_guard lk(m_tipLock);
        // Kept even when the icon cannot show messages.
        m_notices.push_back(text);
    }
    onWindowThread([this, text]() {
        if (m_icon && m_visible && QSystemTrayIcon::supportsMessages())
            m_icon->showMessage(QString::fromLatin1(kProgramName), QString::fromLocal8Bit(text));
    });
}

void SystemTray::RemoveIcon() {
    m_visible = false;
    onWindowThread([this]() {
        m_timer.stop();
        if (m_icon) m_icon->hide();
    });
}

void SystemTray::SetBackupRunning(bool running) {
    m_backupRunning = running;
    onWindowThread([this]() { updateMenu(); });
}

void SystemTray::updateMenu() {
    for (const TrayMenuItem& item : TrayMenuItems(m_backupRunning.load(), m_exitDisabled)) {
        if (item.command == kCmdCancelBackup) m_cancel->setEnabled(item.enabled);
        if (item.command == kCmdExit) m_exit->setEnabled(item.enabled);
    }
}

QMenu* SystemTray::Menu() {
    updateMenu();
    return m_menu.get();
}

void SystemTray::DoubleClick() {
    // The menu's first item, whether or not a backup runs.
    const int command = TrayDefaultCommand();
    // Queued even on the window's thread, so the command runs after the icon's signal handler has
    // returned.
    QMetaObject::invokeMethod(
        this,
        [this, command]() {
            if (m_onCommand) m_onCommand(command);
        },
        Qt::QueuedConnection);
}

}  // namespace tressavel
