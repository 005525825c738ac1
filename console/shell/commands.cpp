#include "console/shell/commands.h"

namespace radurad {

namespace {

enum class Rule { Always, NotOnLine, UnitCommand, Connected, NotTrace, Back, Forward };

struct CommandRule {
    uint32_t id;
    Rule rule;
};

constexpr CommandRule kRules[] = {
    {cmd::kConnect, Rule::Always},
    {cmd::kConnectLan, Rule::NotOnLine},
    {cmd::kConnectUsb, Rule::NotOnLine},
    {cmd::kConnectModem, Rule::NotOnLine},
    {cmd::kQuickSetup, Rule::UnitCommand},
    {cmd::kMakeBackup, Rule::UnitCommand},
    {cmd::kRestoreBackup, Rule::UnitCommand},
    {cmd::kBackupHistory, Rule::Always},
    {cmd::kPromptCustomization, Rule::UnitCommand},
    {cmd::kLineStatus, Rule::UnitCommand},
    {cmd::kSystemTrace, Rule::Connected},
    {cmd::kRealtimeTrace, Rule::UnitCommand},
    {cmd::kInternalTraceSetting, Rule::UnitCommand},
    {cmd::kInternalTraceDisplay, Rule::UnitCommand},
    {cmd::kTraceClear, Rule::UnitCommand},
    {cmd::kMaintenance, Rule::UnitCommand},
    {cmd::kInitializeSystem, Rule::UnitCommand},
    {cmd::kRebootSystem, Rule::UnitCommand},
    {cmd::kCodecDspDiag, Rule::UnitCommand},
    {cmd::kAsicDiag, Rule::UnitCommand},
    {cmd::kProgrammerCode, Rule::NotTrace},
    {cmd::kConsoleCommands, Rule::UnitCommand},
    {cmd::kSoftwareVersion, Rule::UnitCommand},
    {cmd::kLanSettings, Rule::UnitCommand},
    {cmd::kPbxSelect, Rule::NotTrace},
    {cmd::kSendDefaults, Rule::UnitCommand},
    {cmd::kGoBack, Rule::Back},
    {cmd::kGoForward, Rule::Forward},
    {cmd::kTabApply, Rule::Always},
    {cmd::kTabApplyAndClose, Rule::Always},
    {cmd::kTabClose, Rule::Always},
    // The frame's own commands.
    {cmd::kSetLanguage, Rule::Always},
    {cmd::kHelp1, Rule::Always},
    {cmd::kHelp2, Rule::Always},
    {cmd::kHelp3, Rule::Always},
    {cmd::kHelp4, Rule::Always},
    {cmd::kSelectionBar, Rule::Always},
    {cmd::kUtilityBar, Rule::Always},
    {cmd::kMenuBar, Rule::Always},
    {cmd::kToolBar, Rule::Always},
    {cmd::kStatusBar, Rule::Always},
    {cmd::kFileNew, Rule::Always},
    {cmd::kFileOpen, Rule::Always},
    {cmd::kAppAbout, Rule::Always},
    {cmd::kAppExit, Rule::Always},
};

struct GoTo {
    uint32_t id;
    GoToTarget target;
};

constexpr GoTo kGoTo[] = {
    {32883, {0, 0}},  {32885, {0, 1}}, {32884, {0, 2}}, {32962, {0, 3}},  {32886, {0, 4}}, {32887, {0, 5}},
    {32889, {1, 0}},  {32890, {1, 1}}, {32905, {1, 2}}, {32891, {2, -1}}, {32893, {3, 0}}, {32894, {3, 1}},
    {32895, {3, 2}},  {32896, {3, 3}}, {32898, {4, 0}}, {32899, {4, 1}},  {32900, {4, 2}}, {32901, {4, 3}},
    {32902, {5, -1}}, {32946, {6, 0}}, {32947, {6, 1}}, {32904, {7, -1}},
};

}  // namespace

std::optional<GoToTarget> GoToCommandTarget(uint32_t id) {
    for (const GoTo& g : kGoTo)
        if (g.id == id) return g.target;
    return std::nullopt;
}

std::optional<bool> IsCommandEnabled(uint32_t id, const CommandContext& c) {
    if (GoToCommandTarget(id)) return true;
    for (const CommandRule& r : kRules) {
        if (r.id != id) continue;
        // View commands need a view to reach; without one only the frame's
        // and the application's commands remain.
        const bool viewCommand = id != cmd::kSetLanguage && id != cmd::kFileNew && id != cmd::kFileOpen &&
                                 id != cmd::kAppAbout && id != cmd::kAppExit && id != cmd::kSelectionBar &&
                                 id != cmd::kUtilityBar && id != cmd::kMenuBar && id != cmd::kToolBar &&
                                 id != cmd::kStatusBar && !(id >= cmd::kHelp1 && id <= cmd::kHelp4);
        if (viewCommand && !c.hasView) return false;
        switch (r.rule) {
            case Rule::Always:
                return true;
            case Rule::NotOnLine:
                return c.connectionState != 0;
            case Rule::UnitCommand:
                return c.connected && !c.traceWindowOpen;
            case Rule::Connected:
                return c.connected;
            case Rule::NotTrace:
                return !c.traceWindowOpen;
            case Rule::Back:
                return c.canGoBack;
            case Rule::Forward:
                return c.canGoForward;
        }
    }
    return std::nullopt;
}

const char* ConnectCommandTextKey(int32_t state) {
    return state == 0 ? "IDMessageMainFrmCpp11" : "IDMessageMainFrmCpp06";
}

std::optional<ConnectionStateDisplay> ConnectionStateDisplayFor(int32_t state) {
    switch (state) {
        case 0:
            return ConnectionStateDisplay{212, "IDMessageMainFrmCpp10", "IDMessageMainFrmCpp11", false};
        case 1:
            return ConnectionStateDisplay{213, "IDMessageMainFrmCpp12", "IDMessageMainFrmCpp06", true};
        case 2:
            return ConnectionStateDisplay{214, "IDMessageMainFrmCpp09", "IDMessageMainFrmCpp06", true};
        default:
            return std::nullopt;
    }
}

}  // namespace radurad
