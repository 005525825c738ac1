// The relative parameters file: a snapshot of the four parts of the document
// that a change of PBX type or integration mode rewrites at once, taken
// before the change so that a cancel can return to it.
//
// The file, "RelativeParameters.bin" in the per-user data folder, is one
// memory-stream image: the system-parameter set, the service settings (both
// in their stream forms), the hardware-settings tree (saved by the parameter
// tree library), then the administration table image (_ADMIEX, raw).
//
// The snapshot holds passwords (security trees, default passwords of the
// system parameters), so it is written with mode 0600 through a temporary
// file and a rename, and the object that wrote it removes it when it goes
// (the page's operation ends, whatever the path). A reader replaces the
// document's parts only when every part it needs was read whole.
#pragma once

#include <string>

#include "core/codec/records.h"

class CParametersTree;
class CServiceSettings;
class CSystemParameters;

namespace services {
inline constexpr const char* kRelativeParametersFile = "RelativeParameters.bin";
}  // namespace services

// The document's parts that the snapshot holds.
struct RelativeParameterParts {
    CSystemParameters* system = nullptr;
    CServiceSettings* services = nullptr;
    CParametersTree* hardware = nullptr;
    _ADMIEX* admin = nullptr;
};

class CRelativeParametersFile {
public:
    explicit CRelativeParametersFile(std::string path);
    ~CRelativeParametersFile();
    CRelativeParametersFile(const CRelativeParametersFile&) = delete;
    CRelativeParametersFile& operator=(const CRelativeParametersFile&) = delete;

    // Replaces any previous snapshot. False with the translated reason in
    // error when a part cannot be saved or the file cannot be written (the
    // previous snapshot then stays).
    bool Write(const RelativeParameterParts& parts, std::string* error = nullptr);
    // Every part back into the document (cancel after a PBX change).
    bool RestoreAll(const RelativeParameterParts& parts, std::string* error = nullptr);
    // The service settings only (cancel of the service-settings page).
    bool RestoreServiceSettings(CServiceSettings& settings, std::string* error = nullptr);
    // The hardware-settings tree only (cancel of the hardware-settings page).
    bool RestoreHardware(CParametersTree& hardware, std::string* error = nullptr);
    // The same from a snapshot that another page owns: reads the file at path
    // and leaves it in place.
    static bool ReadHardwarePart(const std::string& path, CParametersTree& hardware, std::string* error = nullptr);
    static bool ReadServiceSettingsPart(const std::string& path, CServiceSettings& settings,
                                        std::string* error = nullptr);

    // Removes the file (also done by the destructor).
    void Remove();
    bool Exists() const;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
