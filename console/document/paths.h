// Where the console's files live. Program files (default files, templates,
// language sources, help) are shipped with the executable; data files (defaults, schedules, history, the
// data version) lie in the per-user data folder, below a folder named after
// the unit model the console was started for, so the two model consoles
// never share data files. The model is the one of the path the console was
// started as (QMORV200/radurad or QMORV50/radurad, links to the one
// program), not of the file the links lead to.
// Relative names may use '\' or '/'; ".." steps are resolved.
#pragma once

#include <string>

namespace radurad {

// "QMORV200" or "QMORV50" when the path holds that word (any case), else "".
std::string ModelFolderOf(const std::string& path);
// true when the path holds "QMORV200", "QMORV50" or "Help" (any case).
bool IsModelFolderPath(const std::string& path);
// Joins two parts with one separator and resolves ".." steps.
std::string JoinPath(const std::string& a, const std::string& b);

// The folder of the running program's own file (where the links lead).
std::string GetProgramFolder();
// The model folder of the path the program was started as ("QMORV200",
// "QMORV50" or "").
std::string GetModelFolder();
// The folder of the files shipped with the program (default files, PBX
// templates, report templates): the installation's share/vpadmin, or the
// program's own folder in a build folder.
std::string GetShippedFilesFolder();
// The folder of the default files shipped with the program
// (<shipped files>/PBXDefaults): the default administration file, the saved
// default tree and the remembered values of a new installation.
std::string GetShippedDefaultsFolder();
// A shipped file: <shipped files>/<relative>.
std::string GetProgramFilePath(const std::string& relative);
// The folder of the help pages, one folder per language below it: the
// installation's share/vpadmin/help, or HELP beside the build's bin folder.
std::string GetHelpRootFolder();
// The default configuration that new documents start from and that the
// console sends to a unit: "PBXDefaults/defaultadmi200.adm" of the data folder
// (GetDataFilePath), seeded from the shipped files by CreateUserFolders.
std::string GetDefaultAdminFilePath();
// The path joined with the model folder (GetModelFolder; unchanged when
// there is none).
std::string AppendModelFolder(const std::string& path);
// The per-user layout is the layout of this system (it counts as the Windows
// generation whose data lives in per-user folders).
bool IsWindows60();
// <user data>/V10/<model folder>/<relative>.
std::string GetDataFilePath(const std::string& relative);
// The per-user root: <user data>/V10.
std::string GetUserVersionFolder();

// Prepares the per-user folder tree: V10, each model folder with an empty
// backup history store and the program's data-version file (never
// overwritten), the data folder of the model (GetDataFilePath's folder)
// with each shipped default file it lacks (never overwritten), and the
// language folders. Runs again harmlessly.
void CreateUserFolders();
// Same, with the folder of the shipped files given (the unattended backup
// program), and the model whose data folder gets the defaults (tests).
void CreateUserFoldersFor(const std::string& shippedFolder);
void CreateUserFoldersFor(const std::string& shippedFolder, const std::string& modelFolder);

// The first free name "<base>_NNNNN.<ext>" (base: <temp>/m_tmp when empty).
// The name is reserved by creating the file empty (mode 0600), so no other
// process can take it between the choice and the write.
std::string MakeTempFileName(const std::string& base, const std::string& extension);
void RegisterTempFile(const std::string& path);
// Deletes every registered file and empties the list.
void DeleteTempFiles();

}  // namespace radurad
