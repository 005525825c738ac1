#include "console/shell/app_logic.h"

#include "console/shell/imagefile.h"
#include "console/shell/messages.h"
#include "console/shell/paths.h"
#include "console/shell/registry_profile.h"
#include "console/shell/shell_text.h"

#include "core/foundation/vmexception.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <cstdlib>
#include <ctime>

namespace radurad {

namespace {

int32_t readLe32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void writeLe32(std::vector<uint8_t>& out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

}  // namespace

int32_t ReadDataVersion() {
    std::vector<uint8_t> bytes;
    if (!platform::readFile(GetDataFilePath("upgrade.ver"), bytes, 4096) || bytes.size() < 4) return -1;
    return readLe32(bytes.data());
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
    migration_ = false;
    return ok;
}

bool CRaduradApp::Start(const std::vector<std::string>& args) {
    CreateUserFolders();
    startDataVersion_ = ReadDataVersion();
    migration_ = startDataVersion_ == -1 || startDataVersion_ < kDataVersion;

    if (!env_.InitTextEngine()) return false;
    env_.InitGlobalObjects();
    if (env_.AnotherConsoleRuns()) {
        env_.MessageBox(T("IDMsgRadurad_cpp1"), mb::kOk);
        return false;
    }
    if (!env_.CreateGlobalFonts()) return false;

    ParseCommandLine(cmdInfo_, args);

    if (!env_.CreateMainFrame()) return false;
    frameCreated_ = true;

    if (!cmdInfo_.npss && env_.AskProgrammerCodeAtStart() != 1) return false;
    env_.ShowSplash();

    const std::optional<int32_t> core = env_.InitializeCore();
    if (!core) return false;
    if (*core != 0) {
        env_.MessageBox(T("IDMsgRadurad_cpp2"), mb::kOk);
        return false;
    }
    if (!env_.FirstStart(migration_)) return false;
    WriteDataVersion();  // a failed write only means the next start migrates again

    sfcc_ = cmdInfo_.sfcc;
    fmbx_ = cmdInfo_.fmbx;

    if (cmdInfo_.mode == CRaduradCommandLineInfo::kModeBatch) {
        cmdInfo_.shellCommand = ShellCommand::FileNothing;
        const std::string path = ReadBatchFilePath();
        const std::optional<std::string> check = CheckBatchFile(path);
        if (!check) {
            env_.MessageBox(TS("MESSAGEBOX", "IDMsgRadurad_cpp3"), mb::kOk);
            return false;
        }
        if (!check->empty()) {
            env_.MessageBox(*check, mb::kOk);
            return false;
        }
        env_.CloseAllDocuments();
        env_.OpenDocumentFile(path);  // the start goes on whatever the load gives
    }
    if (!ProcessShellCommand()) return false;

    env_.PlaceMainWindow(LoadWindowPlacement());
    env_.ApplyLanguage();
    if (cmdInfo_.mode == CRaduradCommandLineInfo::kModeConnect) env_.PostAutoConnect();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    env_.HideSplash(false);
    env_.MakeHistoryWritable();
    return true;
}

bool CRaduradApp::ProcessShellCommand() {
    switch (cmdInfo_.shellCommand) {
        case ShellCommand::FileNew:
            return env_.NewDocument();
        case ShellCommand::FileOpen:
            return env_.OpenDocumentFile(cmdInfo_.fileName);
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
            return env_.OpenDocumentFile(cmdInfo_.fileName);
    }
    return false;
}

int CRaduradApp::ExitInstance() {
    env_.HideSplash(true);
    env_.ShutdownCore();
    env_.DeleteGlobalFonts();
    DeleteTempFiles();
    env_.ReleaseTextEngine();
    env_.TrimBackupHistory();
    return 0;
}

}  // namespace radurad
