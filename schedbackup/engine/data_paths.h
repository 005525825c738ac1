// Where the unattended backup program keeps its data files. Every name is
// relative to the program's own data folder ("tressavel" below the per-user
// data root the console uses); a name may start with ".." to reach a model
// folder beside it ("../QMORV200/Tressavel.bin"). Backslashes count as
// separators, and the three folder names are matched without regard to case
// so that "../Tressavel/" and "tressavel/" name one folder.
#pragma once

#include <string>

namespace tressavel {

// The per-user data root shared with the console (<user data>/V10).
std::string DefaultDataRoot();

class DataFolder {
public:
    // root: the per-user data root; empty: DefaultDataRoot().
    explicit DataFolder(std::string root = {});
    const std::string& Root() const { return m_root; }
    // The full path of a name relative to the program's folder.
    std::string Path(const std::string& relative) const;

private:
    std::string m_root;
};

// Makes the program's folder and the two model folders below the root.
void CreateProgramFolders(const DataFolder& folder);

// The program's data files.
inline constexpr const char* kSchedule200File = "../QMORV200/Tressavel.bin";
inline constexpr const char* kSchedule50File = "../QMORV50/Tressavel.bin";
inline constexpr const char* kProfile50File = "../QMORV50/ProfileData.bin";
inline constexpr const char* kProfile200File = "../QMORV200/ProfileData.bin";
inline constexpr const char* kConsoleStatusFile = "VokketCom.bin";
inline constexpr const char* kSchedulerStatusFile = "../Tressavel/MorbattCom.bin";

// Named locks shared with the console.
inline constexpr const char* kStatusMutexName = "{468648A6-D3E1-4d58-89E9-2BC1260BE220}";
inline constexpr const char* kScheduleMutexName = "{0f0b6157-8065-48e6-8f2d-56f78affeeaa}";

}  // namespace tressavel
