// Named settings below a chosen registry root and key path:
// root\Software\<key path>\<section>\<name>. Every call opens what it needs
// and closes it again; failures give the default, false or no data. A write
// that cannot be kept also goes to the failure handler, once until a write
// succeeds again.
#pragma once

#include "platform/registry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace radurad {

class CRegistryProfile {
public:
    explicit CRegistryProfile(std::string keyPath, platform::RegRoot root = platform::RegRoot::CurrentUser);
    virtual ~CRegistryProfile() = default;

    std::string GetProfileString(const std::string& section, const std::string& name, const std::string& def) const;
    bool GetProfileBinary(const std::string& section, const std::string& name, std::vector<uint8_t>& data) const;
    // name nullptr: deletes the section key; text nullptr: deletes the value.
    bool WriteProfileString(const std::string& section, const char* name, const char* text);
    bool WriteProfileBinary(const std::string& section, const std::string& name, const std::vector<uint8_t>& data);

private:
    bool sectionKey(const std::string& section, platform::RegKey& out) const;
    std::string m_keyPath;
    platform::RegRoot m_root;
};

// Called, on the writing thread, with "path: reason" when a profile write
// could not be kept and the one before it could (the first failure of a run
// of them); null for none. The program sets it once as it starts;
// alreadySaid when it has just said that no setting can be kept, so that
// only a failure after a kept write is told again.
using ProfileWriteFailureHandler = std::function<void(const std::string& problem)>;
void SetProfileWriteFailureHandler(ProfileWriteFailureHandler handler, bool alreadySaid = false);

// Where the console keeps its own settings (the application's profile):
// Software\Quorvella\QM-ORV Tarnwick (MULTI)\QM-ORV200\QM-ORV Tarnwick.
inline constexpr const char* kAppRegistryRoot = "Quorvella\\QM-ORV Tarnwick (MULTI)\\QM-ORV200";
inline constexpr const char* kAppName = "QM-ORV Tarnwick";
inline constexpr const char* kCommonKey = "Quorvella\\QM-ORV Tarnwick (MULTI)\\Common";
CRegistryProfile AppProfile();

}  // namespace radurad
