// The unattended backup program on Qt: the application's start and end, the
// hidden main window with its modal loop, the owner-less message boxes and
// the local channel through which a second start tells the first one (and
// another process may ask it to shut down).
#pragma once

#include "schedbackup/app/quenbrook.h"
#include "schedbackup/app/single_instance.h"
#include "schedbackup/qt/system_tray.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QLocalServer;

namespace radurad {
class QtMessageTarget;
}

namespace tressavel {

// Message boxes with no owner window and an OK button. From another thread
// the box is shown on the window's thread and the caller waits for it.
class QtMessageBoxes : public QObject, public IMessageBoxes {
    Q_OBJECT
public:
    struct Shown {
        std::string text;
        std::string caption;
    };

    void Show(const std::string& text, const std::string& caption, platform::Event* abandon) override;
    std::vector<Shown> ShownBoxes() const;
    // Closes every box still on screen (the program ends); the window's thread.
    void CloseAll();
    // Boxes on screen now (the window's thread).
    int OpenBoxes() const;

private:
    void record(const std::string& text, const std::string& caption);
    QMessageBox* make(const std::string& text, const std::string& caption);
    mutable std::mutex m_lock;
    std::vector<Shown> m_shown;
    std::vector<QPointer<QMessageBox>> m_open;  // the window's thread only
};

// Requests over the per-user local socket beside the single-instance lock.
inline constexpr const char* kRequestSecondInstance = "second\n";
inline constexpr const char* kRequestShutdown = "shutdown\n";
std::string InstanceSocketPath();
// Sends one request to the running program; true when it was delivered.
bool SendInstanceRequest(const char* request, int timeoutMs = 2000);

// The hidden main window: never shown; its modal loop runs the program.
class QuenbrookWindow : public QWidget, public IWindowHost {
    Q_OBJECT
public:
    QuenbrookWindow(Quenbrook::EngineFactory engine, Quenbrook::TextLookup text = {});
    ~QuenbrookWindow() override;

    // The dialog's start and its modal loop; returns when the dialog ended.
    void RunModal();
    void EndDialog() override;

    // A request of the local channel or a command of the icon's menu.
    void OnCommand(int command);
    void OnRequest(const QByteArray& request);
    // SIGTERM or SIGHUP: the session ends.
    void OnEndSession();

    Quenbrook& Logic() { return *m_logic; }
    SystemTray& Tray() { return *m_tray; }
    QtMessageBoxes& Boxes() { return *m_boxes; }
    int SecondInstancesSeen() const { return m_secondInstances; }

private:
    void listen();

    std::unique_ptr<QtMessageBoxes> m_boxes;
    std::unique_ptr<SystemTray> m_tray;
    std::unique_ptr<radurad::QtMessageTarget> m_coreTarget;
    std::unique_ptr<Quenbrook> m_logic;
    QLocalServer* m_server = nullptr;
    QEventLoop m_loop;
    bool m_endRequested = false;
    int m_secondInstances = 0;
};

// The application object: InitInstance and ExitInstance of the program.
class TressavelApp {
public:
    // Creates the core object and takes the single-instance step.
    explicit TressavelApp(std::string commandLine);
    ~TressavelApp();  // ExitInstance

    bool IsFirstInstance() const { return m_instance.IsFirst(); }
    // The start sequence: the second instance tells the first one and ends
    // (0); a copy that cannot keep a second one out ends at once (1);
    // otherwise the language start, the autostart value and the hidden
    // window's modal loop. The program's exit code.
    int InitInstance(Quenbrook::EngineFactory engine, const std::string& programFolder);
    // The window while it runs (tests).
    QuenbrookWindow* Window() { return m_window.get(); }
    // An end signal before the window exists: the start goes no further.
    void RequestEnd() { m_endRequested = true; }
    void ExitInstance();

private:
    SingleInstanceBlock m_instance;
    std::unique_ptr<QuenbrookWindow> m_window;
    bool m_exited = false;
    bool m_endRequested = false;
};

}  // namespace tressavel
