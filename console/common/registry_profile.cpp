#include "console/common/registry_profile.h"

namespace radurad {

using platform::RegKey;
using platform::RegResult;

CRegistryProfile::CRegistryProfile(std::string keyPath, platform::RegRoot root)
    : m_keyPath(std::move(keyPath)), m_root(root) {}

bool CRegistryProfile::sectionKey(const std::string& section, RegKey& out) const {
    if (m_keyPath.empty()) return false;
    return RegKey::open(m_root, "Software\\" + m_keyPath + "\\" + section, out, true) == RegResult::Ok;
}

std::string CRegistryProfile::GetProfileString(const std::string& section, const std::string& name,
                                               const std::string& def) const {
    RegKey key;
    if (!sectionKey(section, key)) return def;
    std::string v;
    if (key.getString(name, v) != RegResult::Ok) return def;
    // The text ends at its first zero byte.
    const size_t z = v.find('\0');
    return z == std::string::npos ? v : v.substr(0, z);
}

bool CRegistryProfile::GetProfileBinary(const std::string& section, const std::string& name,
                                        std::vector<uint8_t>& data) const {
    data.clear();
    RegKey key;
    if (!sectionKey(section, key)) return false;
    if (key.getBinary(name, data) != RegResult::Ok) {
        data.clear();
        return false;
    }
    return true;
}

bool CRegistryProfile::WriteProfileString(const std::string& section, const char* name, const char* text) {
    if (m_keyPath.empty()) return false;
    if (!name) {
        RegKey app;
        if (RegKey::open(m_root, "Software\\" + m_keyPath, app, true) != RegResult::Ok) return false;
        return app.deleteSubKey(section) == RegResult::Ok;
    }
    RegKey key;
    if (!sectionKey(section, key)) return false;
    if (!text) return key.deleteValue(name) == RegResult::Ok;
    return key.setString(name, text) == RegResult::Ok;
}

bool CRegistryProfile::WriteProfileBinary(const std::string& section, const std::string& name,
                                          const std::vector<uint8_t>& data) {
    RegKey key;
    if (!sectionKey(section, key)) return false;
    return key.setBinary(name, data) == RegResult::Ok;
}

CRegistryProfile AppProfile() {
    return CRegistryProfile(std::string(kAppRegistryRoot) + "\\" + kAppName);
}

}  // namespace radurad
