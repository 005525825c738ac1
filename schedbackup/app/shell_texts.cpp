#include "schedbackup/app/shell_texts.h"

#include "core/foundation/textformat.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace tressavel {

std::optional<std::string> ResultMessageKey(int code, bool exitRequested) {
    switch (code) {
        case 2:
            return "ID_QuenbrookDlg_MessageBox3";
        case 1:
            return "ID_QuenbrookDlg_MessageBox4";
        case -2:
            if (exitRequested) return std::nullopt;
            return "ID_QuenbrookDlg_MessageBox2";
        case -1:
            if (exitRequested) return std::nullopt;
            return "ID_QuenbrookDlg_MessageBox1";
        case -3:
            return "ID_QuenbrookDlg_MessageBox5";
        default:
            return std::nullopt;
    }
}

std::string ExitNoticeModelName(int currentModel) {
    return currentModel == 1 ? "ORV50" : "ORV200";
}

std::string ExitNoticeText(const std::string& format, int currentModel) {
    if (auto text = vm::TryFormatText(format, {ExitNoticeModelName(currentModel)})) return *text;
    return std::string("*** ") + kExitNoticeTextKey + " not found ***";
}

std::vector<TrayMenuItem> TrayMenuItems(bool backupRunning, bool exitDisabled) {
    return {
        {kCmdCancelBackup, "Cancel the current activated backup", backupRunning},
        {0, "", true},
        {kCmdExit, "Exit", !exitDisabled},
    };
}

int TrayDefaultCommand() {
    return TrayMenuItems(false, false).front().command;
}

namespace {
std::string cut(std::string s, size_t bytes) {
    if (s.size() > bytes) s.resize(bytes);
    return s;
}
}  // namespace

std::string RunningTip(const std::string& scheduleName, const std::string& runningText) {
    return cut("\"" + scheduleName + "\" " + runningText, 199);
}

std::string IconTip(const std::string& tip) {
    return cut(tip, 127);
}

std::string ProgramFilePath(const std::string& programFolder) {
    return platform::joinPath(programFolder, kProgramFileName);
}

void WriteRunValue(const std::string& programFolder) {
    // The Run key always exists where the program came from: create it here.
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, kRunKey, key, true) != platform::RegResult::Ok) return;
    key.setString(kRunValue, ProgramFilePath(programFolder));
}

void DeleteRunValue() {
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, kRunKey, key) != platform::RegResult::Ok) return;
    key.deleteValue(kRunValue);
}

}  // namespace tressavel
