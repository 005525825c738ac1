#pragma once
// Prompt CDs: the language folders of the prompt data and the search for
// them among the mounted file systems. The questions the search asks go
// through the client's user interface (clientui.h).

#include "core/foundation/vmstring.h"

#include <string>
#include <vector>

// The core text of `key`, or `fallback` when no language file has the key.
_VM::CString VMCoreTextOr(const char* key, const char* fallback);

namespace vmprompt {

inline constexpr const char* kPromptDataFolder = "VM_Prompt/Prompt_Data/";
inline constexpr const char* kDefaultMountTable = "/proc/self/mounts";

// The folder of a language's prompt data by the low byte of the language
// number; "" for 22 and above (no folder appended).
const char* LanguageFolder(unsigned char language);

struct MountEntry {
    std::string device;
    std::string mountPoint;  // octal escapes of the table decoded
    std::string type;
};

// Reads a mount table in the /proc/mounts form; false when it cannot be read.
bool ReadMountTable(const std::string& path, std::vector<MountEntry>& out);
// A mounted optical disc: an ISO 9660 or UDF file system, or an sr device.
bool IsOpticalDisc(const MountEntry& entry);

}  // namespace vmprompt

// Finds the prompt data folder of a language among the mounted discs,
// asking the user to insert one when none has it.
class VMPromptDiskFinder {
public:
    explicit VMPromptDiskFinder(std::string mountTable = vmprompt::kDefaultMountTable)
        : m_mountTable(std::move(mountTable)) {}
    virtual ~VMPromptDiskFinder() = default;

    // 1 with the folder (mount point + "VM_Prompt/Prompt_Data/" + the
    // language's folder), 2 when the mount table cannot be
    // read (after telling the user) or the user cancelled the search.
    unsigned int Find(unsigned char language, std::string& path);

    const std::string& GetMountTable() const { return m_mountTable; }

protected:
    // Whether the folder exists; tests may look elsewhere.
    virtual bool FolderExists(const std::string& path) const;

private:
    std::string m_mountTable;
};
