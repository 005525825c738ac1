// The PBX templates file shipped with the console ("AdmiDB200/Defaults.bin":
// tab-separated text, a version line, then one block per unit model with its
// PBX columns, sub-PBX codes and one row line per default parameter), the
// default rows file built from it (one record per column: unit model, PBX
// type, sub-PBX code, integration mode, the column's default parameters tree;
// ended by 0x0000FFFF) and the defaults version check that decides when the
// derived files must be rebuilt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace radurad {
class CValuesFile;
}

namespace radurad::pbx {

inline constexpr const char* kTemplatesFile = "AdmiDB200/Defaults.bin";
inline constexpr const char* kDefaultsFolder = "PBXDefaults";
inline constexpr const char* kWorkingRowsFile = "PBXDefaults/TempDefaultsParameters200.tmp";
inline constexpr const char* kVersionFile = "PBXDefaults/Version.bin";
inline constexpr int kMaxTemplateColumns = 40;
inline constexpr int kVersionMark = 108;

// The last result of the version check: set, the PBX selection dialog rebuilds
// the default rows file as it opens.
extern bool g_DefaultsChanged;

// A line cut at TABs; leading, trailing and repeated TABs only separate.
std::vector<std::string> SplitTemplateFields(const std::string& line);

// Builds the default rows file at outputPath from the templates file. Every
// failure throws the user exception with its translated text. The file is
// assembled in memory and written under a temporary name renamed into place,
// so a failed rebuild leaves the earlier file as it was.
void CreateDefaultsParametersFile(const std::string& templatesPath, const std::string& outputPath);
// True when the file reads record by record up to its terminator with every
// tree loading. Never throws.
bool CheckDefaultsParametersFile(const std::string& path);

// The text of a key of the PBX selection and its default files: from the
// section of those messages where it defines the key (the console's own
// section defines some of the same keys with other texts), else by name.
std::string PbxKeyText(const std::string& key);

// What the version check reads and deletes.
struct DefaultsVersionEnv {
    std::string templatesFile;   // below the program folder
    std::string defaultsFolder;  // "PBXDefaults" in the data folder
    int32_t oldDataVersion = -1;
    bool upgradePending = false;
    // The seven remembered selection values in the profile; false: none deleted.
    bool deleteProfileValues = true;
    // The shipped default administration file: a reset puts its copy back
    // into defaultsFolder (empty: the reset leaves none).
    std::string shippedAdminFile;
};
// The console's own files and start-up state.
DefaultsVersionEnv ConsoleDefaultsVersionEnv();

// The unit models whose defaults are reset after an upgrade from a data version.
bool ForcesDefaultsReset(int32_t oldDataVersion, bool upgradePending, int32_t unitModel);

// Compares the templates version with "Version.bin", checks the default rows
// file and applies the forced-reset rule; on any difference deletes the
// derived files and the remembered profile values, records the templates
// version and returns true. Reloads `values`. Failures throw the user exception.
// A "Version.bin" that is there but cannot be read is no difference: with an
// intact rows file every default file is kept, the version file is written
// again and `notice` gets the text that says so.
bool CheckDefaultsVersion(const DefaultsVersionEnv& env, CValuesFile& values, std::string* notice = nullptr);

// The 4 bytes of "Version.bin" before the text-mode line ends: the version's
// high and low byte, 0x00, 0x6C; and what a text-mode read gives back.
std::vector<uint8_t> VersionFileBytes(int32_t templatesVersion);
std::vector<uint8_t> ToTextMode(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> FromTextMode(const std::vector<uint8_t>& bytes);

}  // namespace radurad::pbx
