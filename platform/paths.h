// Per-user folders (XDG) and path helpers.
#pragma once

#include <string>

namespace platform {

// Each returns an absolute folder and creates it (mode 0700) on first use.
std::string userDataDir();    // $XDG_DATA_HOME or ~/.local/share, plus /vpadmin
std::string userConfigDir();  // $XDG_CONFIG_HOME or ~/.config, plus /vpadmin
std::string cacheDir();       // $XDG_CACHE_HOME or ~/.cache, plus /vpadmin
// $XDG_RUNTIME_DIR/vpadmin when both are ours (the first writable by no
// one else, the second private and not a link), else /tmp/vpadmin-<uid>
// when that is ours and private, else a folder under cacheDir().
std::string runtimeDir();
std::string tempDir();        // $TMPDIR or /tmp
std::string executableDir();  // folder of /proc/self/exe
// The path the program was started as. A program started through a link
// (the model consoles QMORV200/radurad and QMORV50/radurad link to the one
// console) runs from the link's target, which executableDir() names; the
// started path keeps the link's folder. setInvocationPath takes argv[0]
// first thing in main, before any thread and any change of the working
// folder: a relative path is taken against the working folder, a bare name
// is looked up in PATH, the folder's links are resolved but not the file's
// own. A path that does not lead to this program's own file, or none given,
// counts as /proc/self/exe.
void setInvocationPath(const char* argv0);
std::string invokedProgramPath();
std::string invokedProgramDir();
// An installation puts the programs in <prefix>/bin, their private libraries,
// modules and the model consoles in <prefix>/lib/vpadmin and what they read
// (default files, templates, help, language sources) in
// <prefix>/share/vpadmin. Both are found from the program's own folder, so
// the installed tree can be moved. Each is empty when the program does not
// run from such a tree (a build folder keeps all beside the program).
std::string installedDataDir();  // <prefix>/share/vpadmin
std::string installedLibDir();   // <prefix>/lib/vpadmin
std::string homeDir();
// Per-user data folders are the layout on this system.
bool isPerUserDataLayout();
std::string joinPath(const std::string& a, const std::string& b);
// Creates the folder and its missing parents; false on failure.
bool makeDirs(const std::string& path, unsigned mode = 0700);

}  // namespace platform
