// Command ids of the console's menus and tool bars and what their update
// rules look at. The rows (handler and rule per id) are in command_table.h.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace radurad {

namespace cmd {
// Main frame.
constexpr uint32_t kSetLanguage = 32859;
constexpr uint32_t kHelp1 = 32951, kHelp2 = 32952, kHelp3 = 32953, kHelp4 = 32954;
constexpr uint32_t kSelectionBar = 101;
constexpr uint32_t kUtilityBar = 32848;
constexpr uint32_t kMenuBar = 32926;
constexpr uint32_t kToolBar = 59392;    // ID_VIEW_TOOLBAR
constexpr uint32_t kStatusBar = 59393;  // ID_VIEW_STATUS_BAR
constexpr uint32_t kHelpFinder = 57667, kContextHelp = 57669, kHelp = 57670, kDefaultHelp = 57671;
// Application.
constexpr uint32_t kFileNew = 57600;
constexpr uint32_t kFileOpen = 57601;
constexpr uint32_t kFileSave = 57603;
constexpr uint32_t kFileSaveAs = 57604;
constexpr uint32_t kAppAbout = 57664;
constexpr uint32_t kAppExit = 57665;
// The recent files of the File menu: ID_FILE_MRU_FILE1 and on.
constexpr uint32_t kFileMru1 = 57616;
constexpr uint32_t kFileMruCount = 4;
// View commands.
constexpr uint32_t kConnect = 32775;
constexpr uint32_t kConnectLan = 32871;
constexpr uint32_t kConnectUsb = 32873;
constexpr uint32_t kConnectModem = 32872;
constexpr uint32_t kQuickSetup = 32793;
constexpr uint32_t kMakeBackup = 32815;
constexpr uint32_t kRestoreBackup = 32814;
constexpr uint32_t kBackupHistory = 32813;
constexpr uint32_t kPromptCustomization = 32797;
constexpr uint32_t kLineStatus = 32799;
constexpr uint32_t kSystemTrace = 32800;
constexpr uint32_t kRealtimeTrace = 32913;
constexpr uint32_t kInternalTraceSetting = 32914;
constexpr uint32_t kInternalTraceDisplay = 32915;
constexpr uint32_t kTraceClear = 32918;
constexpr uint32_t kMaintenance = 32801;
constexpr uint32_t kInitializeSystem = 32823;
constexpr uint32_t kRebootSystem = 32824;
constexpr uint32_t kCodecDspDiag = 32919;
constexpr uint32_t kAsicDiag = 32920;
constexpr uint32_t kProgrammerCode = 32804;
constexpr uint32_t kConsoleCommands = 32831;
constexpr uint32_t kSoftwareVersion = 32805;
constexpr uint32_t kLanSettings = 32912;
constexpr uint32_t kPbxSelect = 32924;
constexpr uint32_t kSendDefaults = 32925;
constexpr uint32_t kGoBack = 32855;
constexpr uint32_t kGoForward = 32856;
constexpr uint32_t kEditCopy = 57634;
constexpr uint32_t kEditCut = 57635;
constexpr uint32_t kEditPaste = 57637;
constexpr uint32_t kEditUndo = 57643;
constexpr uint32_t kEditSelectAll = 57642;
constexpr uint32_t kEditDelete = 32876;
constexpr uint32_t kEditClear = 57632;
// Tab menu and page buttons.
constexpr uint32_t kTabApply = 42863;
constexpr uint32_t kTabClose = 42864;
constexpr uint32_t kTabApplyAndClose = 42865;
constexpr uint32_t kPageApply = 1126;
constexpr uint32_t kPageOk = 1174;
constexpr uint32_t kPageCancel = 1175;
}  // namespace cmd

// What the enable rules look at.
class CRaduradView;

struct CommandContext {
    bool connected = false;        // the transport engine has an open connection
    bool traceWindowOpen = false;  // the active document's real-time trace window exists
    int32_t connectionState = 1;   // 0 on line, 1 off line, 2 link dropped
    bool hasView = false;          // a document window is active
    bool pageShown = false;
    bool canGoBack = false;
    bool canGoForward = false;
    // The commands the page shown takes (PageCommandState): id -> enabled.
    std::map<uint32_t, bool> pageCommands;
    CRaduradView* view = nullptr;  // the active view (page edit commands ask its page)
};

// The commands the view routes to the page shown (the Edit menu).
const std::vector<uint32_t>& PageCommandIds();

// Enabled state of a command by the frame's command table; std::nullopt for a
// command it does not decide (the next handler in the route decides: a
// page's edit commands).
std::optional<bool> IsCommandEnabled(uint32_t id, const CommandContext& c);

// The go-to commands: the page id and its sub-tab (-1 only shows the page).
struct GoToTarget {
    int32_t page;
    int32_t subTab;
};
std::optional<GoToTarget> GoToCommandTarget(uint32_t id);
std::vector<uint32_t> GoToCommandIds();

// Key of the connect command's text for a connection state.
const char* ConnectCommandTextKey(int32_t connectionState);

// What the status pane 0 and the connect command show in a connection state.
struct ConnectionStateDisplay {
    int iconId;  // 212 on line, 213 off line, 214 dropped
    const char* paneTextKey;
    const char* commandTextKey;
    bool acceptDroppedFiles;
};
std::optional<ConnectionStateDisplay> ConnectionStateDisplayFor(int32_t state);

}  // namespace radurad
