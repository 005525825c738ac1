// The notification-area icon of the unattended backup program: the program
// icon and its tip, an animation of the two program images while a backup
// runs, and the menu (cancel the running backup, Exit) whose commands go to
// the hidden window. Every operation may be called from any thread: calls
// from other threads are carried out on the window's thread.
#pragma once

#include "schedbackup/app/quenbrook.h"

#include <QIcon>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QMenu;
class QAction;
class QSystemTrayIcon;

namespace tressavel {

class SystemTray : public QObject, public ITrayIcon {
    Q_OBJECT
public:
    using CommandHandler = std::function<void(int command)>;

    explicit SystemTray(CommandHandler onCommand, QObject* parent = nullptr);
    ~SystemTray() override;

    bool Create(const std::string& tip) override;
    bool SetTooltipText(const std::string& tip) override;
    bool Animate(unsigned periodMs, int lengthSeconds) override;
    void StopAnimation() override;
    void RemoveIcon() override;
    void ShowNotice(const std::string& text) override;
    void SetBackupRunning(bool running) override;
    bool BackupRunning() const override { return m_backupRunning.load(); }

    // The menu as the right button shows it (its items enabled as now).
    QMenu* Menu();
    // What a double click does.
    void DoubleClick();
    // State for tests and the look.
    bool Visible() const { return m_visible.load(); }
    bool Animating() const { return m_animating.load(); }
    int CurrentFrame() const { return m_frame.load(); }
    std::string Tip() const;
    std::vector<std::string> Notices() const;
    static QIcon Frame(int index);

private:
    void onWindowThread(std::function<void()> fn);
    void updateMenu();
    void showFrame(int index);

    CommandHandler m_onCommand;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_cancel = nullptr;
    QAction* m_exit = nullptr;
    QSystemTrayIcon* m_icon = nullptr;  // null without a notification area
    QTimer m_timer;
    qint64 m_animationEndMs = -1;  // -1: no end
    mutable std::mutex m_tipLock;
    std::string m_tip;
    std::vector<std::string> m_notices;
    std::atomic<bool> m_backupRunning{false};
    std::atomic<bool> m_visible{false};
    std::atomic<bool> m_animating{false};
    std::atomic<int> m_frame{0};
    bool m_exitDisabled = false;
};

}  // namespace tressavel
