/*
 * Holds the shell's fixed rules and registers the program to start at logon. The start is
 * registered twice, as a Run value in the registry and as a desktop entry file, and WriteRunValue
 * and DeleteRunValue handle both. AutostartEntry builds the entry's text from the escaped path and
 * adds kLogonArgument, which IsLogonStart looks for when the program starts. The functions share
 * no state, so apart from those two none depends on an earlier call.
 */
#include "schedbackup/app/shell_texts.h"

#include "core/foundation/textformat.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <cstdlib>

namespace tressavel {

// Code -3 still gives its message after Exit was chosen; 0 and unlisted codes give nullopt.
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

// Any value other than 1, 0 included, counts as the 200 model.
std::string ExitNoticeModelName(int currentModel) {
    return currentModel == 1 ? "ORV50" : "ORV200";
}

std::string ExitNoticeText(const std::string& format, int currentModel) {
    if (auto text = vm::TryFormatText(format, {ExitNoticeModelName(currentModel)})) return *text;
    return std::string("*** ") + kExitNoticeTextKey + " not found ***";
}

// Keep the cancel command first: TrayDefaultCommand takes the front item as the double-click
// action.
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

// The limit covers the quotes and the space too: a 10-byte name uses 13 bytes and leaves 186 for
// the running text.
std::string RunningTip(const std::string& scheduleName, const std::string& runningText) {
    return cut("\"" + scheduleName + "\" " + runningText, 199);
}

std::string IconTip(const std::string& tip) {
    return cut(tip, 127);
}

std::string ProgramFilePath(const std::string& programFolder) {
    return platform::joinPath(programFolder, kProgramFileName);
}

std::string AutostartEntryPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An unset, empty or relative XDG_CONFIG_HOME falls back to .config in the home folder.
    const std::string base =
        config && config[0] == '/' ? std::string(config) : platform::joinPath(platform::homeDir(), ".config");
    return platform::joinPath(platform::joinPath(base, "autostart"), "tressavel.desktop");
}

// The two passes must run in this order. A $ in the path becomes \$ in the first and \\$ in the
// second; a single backslash ends up as four.
std::optional<std::string> DesktopExecArgument(const std::string& path) {
    // Quoted as one argument: inside the quotes ", `, $ and \ take a
    // backslash; then the value's own escapes double every backslash, and a
    // field code's % is written %%. Control characters have no form here.
    std::string quoted = "\"";
    for (const char c : path) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // paths would be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (const char c : quoted) {
        if (c == '\\') value += "\\\\";
        else if (c == '%') value += "%%";
        else value += c;
    }
    return value;
}

std::optional<std::string> AutostartEntry(const std::string& programFile) {
    const std::optional<std::string> exec = DesktopExecArgument(programFile);
    // Leaving here also protects TryExec, where a newline in the path would start a new line of
    // the entry.
    if (!exec) return std::nullopt;
    // TryExec is a plain string value: only its backslashes take an escape.
    std::string tryExec;
    for (const char c : programFile) {
        if (c == '\\') tryExec += '\\';
        tryExec += c;
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tressavel\n"
           "Comment=Runs the unit's backup schedules\n"
           "TryExec=" +
           tryExec +
           "\n"
           "Exec=" +
           *exec + " " + kLogonArgument +
           "\n"
           "Terminal=false\n"
           "Icon=tressavel\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// Compares whole arguments and skips argv[0], so "--logon=1" does not count.
bool IsLogonStart(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::string_view(argv[i]) == kLogonArgument) return true;
    return false;
}

void WriteRunValue(const std::string& programFolder) {
    const std::string program = ProgramFilePath(programFolder);
    // The Run key always exists where the program came from: create it here.
    platform::RegKey key;
    // A key that cannot be opened does not stop the desktop entry below from being written.
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, kRunKey, key, true) == platform::RegResult::Ok)
        key.setString(kRunValue, program);
    // What the desktop starts at logon.
    if (const std::optional<std::string> entry = AutostartEntry(program)) {
        const std::string path = AutostartEntryPath();
        platform::makeDirs(path.substr(0, path.rfind('/')), 0700);
        platform::writeFileAtomic(path, std::string_view(*entry), 0644);
    }
}

void DeleteRunValue() {
    // The file goes first because the function returns early when the Run key cannot be opened.
    platform::removeFile(AutostartEntryPath());
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, kRunKey, key) != platform::RegResult::Ok) return;
    key.deleteValue(kRunValue);
}

}  // namespace tressavel
