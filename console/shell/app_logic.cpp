#include "console/shell/app_logic.h"

#include "console/document/imagefile.h"
#include "console/document/main_loop.h"
#include "console/document/shared_work.h"
#include "console/common/messages.h"
#include "console/document/paths.h"
#include "console/common/registry_profile.h"
#include "console/common/shell_text.h"

#include "core/foundation/vmexception.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "console/text/text_format.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace radurad {

namespace {

// A message whose "%s" is a path (the shell's lookups format nothing).
std::string RegistryNotice(std::string text, const std::string& path) {
    const size_t at = text.find("%s");
    if (at == std::string::npos) return text + "\n" + path;
    return text.replace(at, 2, path);
}

int32_t readLe32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void writeLe32(std::vector<uint8_t>& out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

}  // namespace

// The version file's bytes; empty when it cannot be read.
static std::vector<uint8_t> ReadDataVersionFile() {
    std::vector<uint8_t> bytes;
    if (!platform::readFile(GetDataFilePath("upgrade.ver"), bytes, 4096)) bytes.clear();
    return bytes;
}

static int32_t DataVersionOf(const std::vector<uint8_t>& bytes) {
    return bytes.size() < 4 ? -1 : readLe32(bytes.data());
}

int32_t ReadDataVersion() {
    return DataVersionOf(ReadDataVersionFile());
}

bool WriteDataVersion() {
    const std::string path = GetDataFilePath("upgrade.ver");
    platform::makeDirs(JoinPath(path, ".."));
    std::vector<uint8_t> bytes;
    writeLe32(bytes, kDataVersion);
    return platform::writeFileAtomic(path, std::span<const uint8_t>(bytes), 0600);
}

WindowPlacement PlacementFromProfile(const std::optional<std::vector<uint8_t>>& maximized,
                                     const std::optional<std::vector<uint8_t>>& position) {
    WindowPlacement p;
    if (maximized && position && maximized->size() == 4 && position->size() == 16) {
        p.maximized = readLe32(maximized->data()) != 0;
        const uint8_t* r = position->data();
        p.rect = WindowRect{readLe32(r), readLe32(r + 4), readLe32(r + 8), readLe32(r + 12)};
    }
    return p;
}

WindowPlacement LoadWindowPlacement() {
    CRegistryProfile profile = AppProfile();
    std::vector<uint8_t> a, b;
    std::optional<std::vector<uint8_t>> maximized, position;
    if (profile.GetProfileBinary("Settings", "MainWnd Maximized", a)) maximized = a;
    if (profile.GetProfileBinary("Settings", "MainWnd Position", b)) position = b;
    return PlacementFromProfile(maximized, position);
}

void SaveWindowPlacement(bool maximized, bool minimized, const WindowRect& rect) {
    if (minimized) return;
    CRegistryProfile profile = AppProfile();
    std::vector<uint8_t> m, r;
    writeLe32(m, maximized ? 1 : 0);
    writeLe32(r, rect.left);
    writeLe32(r, rect.top);
    writeLe32(r, rect.right);
    writeLe32(r, rect.bottom);
    profile.WriteProfileBinary("Settings", "MainWnd Maximized", m);
    profile.WriteProfileBinary("Settings", "MainWnd Position", r);
}

std::string ReadBatchFilePath() {
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, std::string("Software\\") + kCommonKey, key) !=
        platform::RegResult::Ok)
        return {};
    std::string v;
    if (key.getString("BkpPath", v) != platform::RegResult::Ok || v.size() > 127) return {};
    return v;
}

std::optional<std::string> CheckBatchFile(const std::string& path) {
    CSystemDataFile file;
    if (path.empty() || !file.Open(path)) return std::nullopt;
    uint8_t header[imagefile::kHeaderSize];
    try {
        ValidateSystemDataHeader(file, header);
    } catch (const VMException& e) {
        return std::string(e.TranslateException().c_str());
    }
    return std::string();
}

bool CRaduradApp::InitInstance(const std::vector<std::string>& args) {
    const bool ok = Start(args);
    // The migration flag is visible to the start-up steps only.
    m_migration = false;
    return ok;
}

bool CRaduradApp::Start(const std::vector<std::string>& args) {
    // A damaged registry file is set aside before anything reads a setting:
    // the console starts from its defaults and keeps what it writes.
    std::vector<std::string> setAside;
    for (platform::RegRoot root : {platform::RegRoot::CurrentUser, platform::RegRoot::LocalMachine})
        if (std::string aside = platform::setAsideIfDamaged(root); !aside.empty()) setAside.push_back(aside);
    // A settings file or lock file that can be neither read nor replaced (no
    // permission, a folder, a pipe, a broken link) is said once; the console
    // starts from its defaults and every later setting fails quietly.
    std::vector<std::string> unusable;
    for (platform::RegRoot root : {platform::RegRoot::CurrentUser, platform::RegRoot::LocalMachine})
        if (std::string problem = platform::registryProblem(root); !problem.empty()) unusable.push_back(problem);
    CreateUserFolders();
    const std::vector<uint8_t> versionFile = ReadDataVersionFile();
    m_startDataVersion = DataVersionOf(versionFile);
    m_migration = m_startDataVersion == -1 || m_startDataVersion < kDataVersion;

    if (!m_env.InitTextEngine()) return false;
    for (const std::string& aside : setAside)
        m_env.MessageBox(RegistryNotice(T("IDMsgRegistryDamaged"), aside), mb::kOk | mb::kIconWarning);
    for (const std::string& problem : unusable)
        m_env.MessageBox(RegistryNotice(T("IDMsgRegistryUnusable"), problem), mb::kOk | mb::kIconWarning);
    // A setting that cannot be kept later on (a full disk, a settings folder
    // that became read-only) is said once, with the file and the reason,
    // until one is kept again. The box is posted to the main window, so it
    // never opens inside the code that wrote the setting, whatever its thread.
    SetProfileWriteFailureHandler(
        [](const std::string& problem) {
            const std::string text = RegistryNotice(T("IDMsgRegistryNotKept"), problem);
            std::fprintf(stderr, "radurad: %s\n", text.c_str());
            PostWorkerText(GetApplicationMainWindow(), text, mb::kOk | mb::kIconWarning);
        },
        !unusable.empty());
    m_env.InitGlobalObjects();
    if (m_env.AnotherConsoleRuns()) {
        m_env.MessageBox(T("IDMsgRadurad_cpp1"), mb::kOk);
        return false;
    }
    if (!m_env.CreateGlobalFonts()) return false;

    ParseCommandLine(m_cmdInfo, args);

    if (!m_env.CreateMainFrame()) return false;
    m_frameCreated = true;

    if (!m_cmdInfo.npss && m_env.AskProgrammerCodeAtStart() != 1) return false;
    m_env.ShowSplash();

    const std::optional<int32_t> core = m_env.InitializeCore();
    if (!core) return false;
    if (*core != 0) {
        m_env.MessageBox(T("IDMsgRadurad_cpp2"), mb::kOk);
        return false;
    }
    // Every start that gets here records the current data version, so the
    // migration runs at one start only. When it cannot be recorded a
    // migration that was saved is put back: the next start migrates the old
    // values once more instead of migrating them twice. A values file that
    // could not be saved keeps its old values.
    if (m_env.FirstStart(m_startDataVersion, m_migration) == AppEnvironment::FirstStartResult::Failed) return false;
    // A version file that is exactly the current version already is left as it is.
    const bool recorded = versionFile.size() == 4 && m_startDataVersion == kDataVersion;
    if (!recorded && !WriteDataVersion()) m_env.UndoFirstStartMigration();

    m_sfcc = m_cmdInfo.sfcc;
    m_fmbx = m_cmdInfo.fmbx;

    if (m_cmdInfo.mode == CRaduradCommandLineInfo::kModeBatch) {
        m_cmdInfo.shellCommand = ShellCommand::FileNothing;
        const std::string path = ReadBatchFilePath();
        const std::optional<std::string> check = CheckBatchFile(path);
        if (!check) {
            m_env.MessageBox(TS("MESSAGEBOX", "IDMsgRadurad_cpp3"), mb::kOk);
            return false;
        }
        if (!check->empty()) {
            m_env.MessageBox(*check, mb::kOk);
            return false;
        }
        m_env.CloseAllDocuments();
        m_env.OpenDocumentFile(path);  // the start goes on whatever the load gives
    }
    if (!ProcessShellCommand()) return false;

    m_env.PlaceMainWindow(LoadWindowPlacement());
    m_env.ApplyLanguage();
    if (m_cmdInfo.mode == CRaduradCommandLineInfo::kModeConnect) m_env.PostAutoConnect();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    m_env.HideSplash(false);
    m_env.MakeHistoryWritable();
    return true;
}

bool CRaduradApp::ProcessShellCommand() {
    switch (m_cmdInfo.shellCommand) {
        case ShellCommand::FileNew:
            // The auto-connection makes the connected document itself: a
            // default document before it would only be replaced.
            if (m_cmdInfo.mode == CRaduradCommandLineInfo::kModeConnect) return true;
            return m_env.NewDocument();
        case ShellCommand::FileOpen:
            return m_env.OpenDocumentFile(m_cmdInfo.fileName);
        case ShellCommand::FileNothing:
        case ShellCommand::FileDde:
        case ShellCommand::AppRegister:
            return true;
        case ShellCommand::AppUnregister:
            // Nothing is registered with the desktop; the request ends the program.
            return false;
        case ShellCommand::FilePrint:
        case ShellCommand::FilePrintTo:
            // Printing a parameter file comes with the reports; open it meanwhile.
            return m_env.OpenDocumentFile(m_cmdInfo.fileName);
    }
    return false;
}

int CRaduradApp::ExitInstance() {
    m_env.HideSplash(true);
    m_env.ShutdownCore();
    m_env.DeleteGlobalFonts();
    DeleteTempFiles();
    m_env.ReleaseTextEngine();
    m_env.TrimBackupHistory();
    return 0;
}

}  // namespace radurad
