// The console's start-up and shutdown without a window: the ordered start
// steps, the data version, the batch restore, the main window's placement and
// the ordered release at exit. The program supplies an AppEnvironment with
// the pieces that need Qt, the text engine and the core; tests supply fakes.
#pragma once

#include "console/shell/command_line.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace radurad {

constexpr int32_t kDataVersion = 110;

// The data version in "upgrade.ver" of the data folder; -1 when the file is
// missing or shorter than 4 bytes.
int32_t ReadDataVersion();
// Writes kDataVersion (4 bytes, little-endian); false when it failed.
bool WriteDataVersion();

struct WindowRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct WindowPlacement {
    bool maximized = true;
    WindowRect rect;
};
// "MainWnd Maximized" (4 bytes) and "MainWnd Position" (16 bytes: left, top,
// right, bottom as little-endian 32-bit integers); anything else opens maximised.
WindowPlacement PlacementFromProfile(const std::optional<std::vector<uint8_t>>& maximized,
                                     const std::optional<std::vector<uint8_t>>& position);
WindowPlacement LoadWindowPlacement();
// Saves the placement unless the window is minimised.
void SaveWindowPlacement(bool maximized, bool minimized, const WindowRect& rect);

// The batch restore's file: the common key's "BkpPath" (at most 127
// characters; longer or missing counts as none).
std::string ReadBatchFilePath();

// Opens a parameter file and checks its header, as File Open and the batch
// restore do before the file becomes the document: nullopt when it cannot be
// opened, "" when it is accepted, else the refusal's translated text.
std::optional<std::string> CheckBatchFile(const std::string& path);

class AppEnvironment {
public:
    virtual ~AppEnvironment() = default;
    virtual int MessageBox(const std::string& text, uint32_t type) = 0;
    // Creates and readies the text engine, registers the ids and hands the
    // engine to the libraries; false ends the start (the engine showed why).
    virtual bool InitTextEngine() = 0;
    virtual void InitGlobalObjects() {}
    // True when another console runs; it has been asked to show itself.
    virtual bool AnotherConsoleRuns() = 0;
    virtual bool CreateGlobalFonts() { return true; }
    virtual bool CreateMainFrame() = 0;
    // The access-code login; 1 lets the start go on.
    virtual int AskProgrammerCodeAtStart() { return 1; }
    virtual void ShowSplash() {}
    virtual void HideSplash(bool wait) {}
    // 0 when the core object was initialised with the frame as its target;
    // nullopt when there is no core object.
    virtual std::optional<int32_t> InitializeCore() = 0;
    // Data migration of a first start (startVersion -1: no data version).
    // Failed ends the start (it showed why); NotMigrated (the values file
    // could not be saved) lets the start go on as Done does.
    enum class FirstStartResult { Done, NotMigrated, Failed };
    virtual FirstStartResult FirstStart(int32_t startVersion, bool migration) { return FirstStartResult::Done; }
    // The data version could not be recorded after a migration: its changes
    // are put back, so the next start does not migrate migrated data.
    virtual void UndoFirstStartMigration() {}
    virtual void CloseAllDocuments() {}
    virtual bool NewDocument() = 0;
    virtual bool OpenDocumentFile(const std::string& path) = 0;
    virtual void PlaceMainWindow(const WindowPlacement& p) = 0;
    virtual void ApplyLanguage() = 0;
    virtual void PostAutoConnect() = 0;
    virtual void MakeHistoryWritable() {}
    // Exit.
    virtual void ShutdownCore() {}
    virtual void ReleaseTextEngine() {}
    virtual void DeleteGlobalFonts() {}
    virtual void TrimBackupHistory() {}
};

class CRaduradApp {
public:
    explicit CRaduradApp(AppEnvironment& env) : m_env(env) {}

    // The start-up; false ends the program (ExitInstance still runs).
    bool InitInstance(const std::vector<std::string>& args);
    int ExitInstance();

    const CRaduradCommandLineInfo& commandLine() const { return m_cmdInfo; }
    int32_t sfcc() const { return m_sfcc; }
    int32_t fmbx() const { return m_fmbx; }
    int32_t startDataVersion() const { return m_startDataVersion; }
    // True only while InitInstance runs a start that migrates older data.
    bool dataVersionMigration() const { return m_migration; }
    bool frameCreated() const { return m_frameCreated; }

private:
    bool Start(const std::vector<std::string>& args);
    bool ProcessShellCommand();

    AppEnvironment& m_env;
    CRaduradCommandLineInfo m_cmdInfo;
    int32_t m_sfcc = 0;
    int32_t m_fmbx = 0;
    int32_t m_startDataVersion = -1;
    bool m_migration = false;
    bool m_frameCreated = false;
};

}  // namespace radurad
