// The program's side of the start-up: the text engine, the one-console
// guard, the main window, the core object and the document windows.
#pragma once

#include "console/shell/app_logic.h"
#include "console/shell/core_link.h"
#include "console/shell/first_start.h"
#include "console/shell/qt/qt_message_box.h"

#include <QApplication>

#include <functional>
#include <memory>

namespace radurad {

class MainWindow;
class SingleInstance;

class QtAppEnvironment : public AppEnvironment {
public:
    QtAppEnvironment();
    ~QtAppEnvironment() override;

    int MessageBox(const std::string& text, uint32_t type) override;
    bool InitTextEngine() override;
    void InitGlobalObjects() override;
    bool AnotherConsoleRuns() override;
    bool CreateMainFrame() override;
    std::optional<int32_t> InitializeCore() override;
    bool NewDocument() override;
    bool OpenDocumentFile(const std::string& path) override;
    void PlaceMainWindow(const WindowPlacement& p) override;
    void ApplyLanguage() override;
    void PostAutoConnect() override;
    void CloseAllDocuments() override;
    bool CreateGlobalFonts() override;
    void DeleteGlobalFonts() override;
    void ShutdownCore() override;
    void ReleaseTextEngine() override;
    int AskProgrammerCodeAtStart() override;
    void ShowSplash() override;
    void HideSplash(bool wait) override;
    FirstStartResult FirstStart(int32_t startVersion, bool migration) override;
    void UndoFirstStartMigration() override;
    void MakeHistoryWritable() override;
    void TrimBackupHistory() override;

    MainWindow* window() const { return m_window.get(); }
    MessageBoxService& messages() { return m_boxes; }
    // The folder of the one-console lock and socket (the per-user runtime folder).
    static QString InstanceFolder();

private:
    QtMessageBoxService m_boxes;
    std::unique_ptr<OstrellCoreLink> m_core;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<SingleInstance> m_instance;
    bool m_coreInitialised = false;
    radurad::FirstStartResult m_firstStart;
};

// What trims the backup history at exit (the backup subsystem sets it).
void SetBackupHistoryTrimmer(std::function<void()> trim);

// Catches a core exception that escapes an event handler: its text is shown
// with "IDNewMessageRaduradApp00" and the program ends with exit code 1.
class RaduradApplication : public QApplication {
public:
    RaduradApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    MessageBoxService* messages = nullptr;
};

}  // namespace radurad
