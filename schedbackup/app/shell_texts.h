// The fixed rules of the unattended backup program's shell that need no
// window: which result code shows which message, the exit notice, the
// notification-area menu, the icon's tips and the autostart value.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tressavel {

// Commands of the notification-area menu, delivered to the hidden window.
inline constexpr int kCmdCancelBackup = 32773;
inline constexpr int kCmdExit = 57665;

inline constexpr const char* kProgramName = "Tressavel";

// The text key of the message for a result code, or nothing for a code that
// shows no message. Failures (-1, -2) stay silent once Exit was chosen.
std::optional<std::string> ResultMessageKey(int code, bool exitRequested);
inline constexpr const char* kResultCaptionKey = "ID_QuenbrookDlg_MessageBox6";

// The exit notice names the model of the interrupted run (1: the 50 model).
std::string ExitNoticeModelName(int currentModel);
// The exit notice's text: its translation formatted with the model name
// (a translation that does not take one string shows the not-found marker).
std::string ExitNoticeText(const std::string& format, int currentModel);
inline constexpr const char* kExitNoticeTextKey = "ID_QuenbrookDlg_Exit_MessageBox1";
inline constexpr const char* kExitNoticeCaptionKey = "ID_QuenbrookDlg_Exit_MessageBox2";

// The notification-area menu: its texts are the program's own and are not
// translated. A separator has command 0.
struct TrayMenuItem {
    int command;
    const char* text;
    bool enabled;
};
std::vector<TrayMenuItem> TrayMenuItems(bool backupRunning, bool exitDisabled);
// A double click sends the menu's first item.
int TrayDefaultCommand();

// The tip while a schedule runs: the quoted schedule name and the running
// text, held to 199 bytes; the icon itself shows at most 127.
std::string RunningTip(const std::string& scheduleName, const std::string& runningText);
std::string IconTip(const std::string& tip);
inline constexpr const char* kTipAfterRunKey = "ID_QuenbrookDlg_Icon_Notify1";
inline constexpr const char* kTipRunningKey = "ID_QuenbrookDlg_Icon_Notify2";

// The autostart value: the program file in the program's own folder, whatever
// the running file is called.
inline constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kRunValue = "Tressavel";
inline constexpr const char* kProgramFileName = "tressavel";
std::string ProgramFilePath(const std::string& programFolder);
// The desktop's autostart entry (freedesktop autostart):
// $XDG_CONFIG_HOME/autostart/tressavel.desktop.
std::string AutostartEntryPath();
// The entry's text for the program file; nullopt for a path that has no
// form in an Exec line (control characters). The entry starts the program
// with kLogonArgument and names the file as its TryExec, so that a removed
// program is not started.
std::optional<std::string> AutostartEntry(const std::string& programFile);
// The argument of a start at logon: with nothing to do the program then ends
// without a notice (the notice is for a start by the user).
inline constexpr const char* kLogonArgument = "--logon";
bool IsLogonStart(int argc, const char* const* argv);
// A path as one quoted argument of an Exec line, escaped for the entry.
std::optional<std::string> DesktopExecArgument(const std::string& path);
// The Run value and the autostart entry, written together and removed
// together. Both ignore failures, as the program does.
void WriteRunValue(const std::string& programFolder);
void DeleteRunValue();

}  // namespace tressavel
