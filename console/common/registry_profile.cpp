/*
 * Reads and writes named settings, opening the key anew for each call. Reads fall back quietly,
 * while the outcome of a write passes through NoteProfileWrite, which decides whether the failure
 * handler is told. The failure state is shared by the whole process, so a write kept through one
 * profile object also ends a run of failures begun through another.
 */
#include "console/common/registry_profile.h"

#include <atomic>
#include <mutex>

namespace radurad {

using platform::RegKey;
using platform::RegResult;

namespace {

// Guards the handler only; the failing flag is atomic and is read without it.
std::mutex g_profileFailureLock;
ProfileWriteFailureHandler g_profileFailureHandler;
// Set from the first write that failed until one is kept again.
std::atomic<bool> g_profileFailing{false};

// The outcome of a write: a failure is told once while failures last.
bool NoteProfileWrite(bool kept) {
    if (kept) {
        g_profileFailing.store(false);
        return true;
    }
    // The exchange sets the flag and returns its old value in one step, so of several threads
    // failing together just one goes on to report.
    if (g_profileFailing.exchange(true)) return false;
    ProfileWriteFailureHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_profileFailureLock);
        // Copied under the lock but called after its release, so a handler may itself write a
        // setting or replace the handler without a deadlock.
        handler = g_profileFailureHandler;
    }
    if (handler) {
        std::string problem = platform::lastRegistryFailure();
        // Without a recorded reason the handler still learns which registry file is concerned.
        if (problem.empty()) problem = platform::registryFile(platform::RegRoot::CurrentUser);
        handler(problem);
    }
    return false;
}

}  // namespace

void SetProfileWriteFailureHandler(ProfileWriteFailureHandler handler, bool alreadySaid) {
    std::lock_guard<std::mutex> lock(g_profileFailureLock);
    g_profileFailureHandler = std::move(handler);
    // Starting as failing keeps the handler silent until a write has been kept and a later one
    // fails.
    g_profileFailing.store(alreadySaid);
}

CRegistryProfile::CRegistryProfile(std::string keyPath, platform::RegRoot root)
    : m_keyPath(std::move(keyPath)), m_root(root) {}

bool CRegistryProfile::sectionKey(const std::string& section, RegKey& out) const {
    // With no key path, reads give their default or no data and writes return false without
    // reaching the failure handler.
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
    // Cleared first, so a failed read never leaves the caller's earlier bytes in place.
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
    // A null name selects deletion of the whole section, whatever text holds.
    if (!name) {
        RegKey app;
        if (RegKey::open(m_root, "Software\\" + m_keyPath, app, true) != RegResult::Ok) return NoteProfileWrite(false);
        const RegResult r = app.deleteSubKey(section);
        // A section that is not there is deleted already.
        return r == RegResult::NotFound ? false : NoteProfileWrite(r == RegResult::Ok);
    }
    RegKey key;
    if (!sectionKey(section, key)) return NoteProfileWrite(false);
    if (!text) {
        const RegResult r = key.deleteValue(name);
        // A value that was not there gives false, yet neither reports a failure nor ends a run of
        // them.
        return r == RegResult::NotFound ? false : NoteProfileWrite(r == RegResult::Ok);
    }
    return NoteProfileWrite(key.setString(name, text) == RegResult::Ok);
}

bool CRegistryProfile::WriteProfileBinary(const std::string& section, const std::string& name,
                                          const std::vector<uint8_t>& data) {
    if (m_keyPath.empty()) return false;
    RegKey key;
    if (!sectionKey(section, key)) return NoteProfileWrite(false);
    return NoteProfileWrite(key.setBinary(name, data) == RegResult::Ok);
}

CRegistryProfile AppProfile() {
    return CRegistryProfile(std::string(kAppRegistryRoot) + "\\" + kAppName);
}

}  // namespace radurad
