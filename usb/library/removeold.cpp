/*
 * Removes what other versions of a USB driver left on the machine, given a command line of the
 * form "device id,driver version". The exported entry chooses the folder of INF files, and
 * RemoveOldInstallations splits and checks the text before running three passes over files, class
 * keys and device instances. The instances come last because one counts as orphaned when its
 * driver key no longer opens, which the class key pass may just have brought about. Failures end
 * or shorten a pass silently; nothing is reported to the caller.
 */
#include "usb/library/removeold.h"

#include "platform/paths.h"
#include "platform/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#define QMHMXUSB_EXPORT extern "C" __attribute__((visibility("default")))

namespace qmhmxusb {

namespace {

using platform::RegKey;
using platform::RegResult;
using platform::RegRoot;

const char* const kRoots[] = {"SYSTEM\\ControlSet001\\", "SYSTEM\\ControlSet002\\", "SYSTEM\\CurrentControlSet\\"};
constexpr const char* kUsbClass = "Control\\Class\\{36FC9E60-C465-11CF-8056-444553540000}";
// A longer command line is ignored as a whole rather than cut, since a shortened version would
// make the current driver look old.
constexpr size_t kMaxCommandLine = 251;
constexpr size_t kMaxDeviceId = 99;
constexpr size_t kMaxInfRead = 4096;
// Bounds how many keys one pass over a root marks for deletion.
constexpr size_t kMaxMarked = 10000;

std::string Upper(std::string s) {
    // The unsigned char parameter matters: toupper is undefined for negative values, which a plain
    // char above 127 may have.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The id as a whole name in the text: "VID_F0A5&PID_1682" is not found in
// "VID_F0A5&PID_16820".
bool NamesId(const std::string& text, const std::string& id) {
    // An empty id would be found in any text, so it is refused.
    if (id.empty()) return false;
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    // The comparison respects case, so callers bring the id into the expected case. The search
    // resumes one character on, so a match inside a longer name does not hide a whole one later in
    // the text.
    for (size_t at = text.find(id); at != std::string::npos; at = text.find(id, at + 1)) {
        const bool before = at > 0 && word(text[at - 1]);
        const size_t end = at + id.size();
        const bool after = end < text.size() && word(text[end]);
        if (!before && !after) return true;
    }
    return false;
}

bool IsOemInf(const std::string& name) {
    const std::string lower = Lower(name);
    // Seven characters is the length of "oem.inf", so the prefix and the extension cannot overlap.
    // "OEM12.INF" passes too, because the name is lowered first.
    return lower.size() >= 7 && lower.compare(0, 3, "oem") == 0 && lower.compare(lower.size() - 4, 4, ".inf") == 0;
}

// Deletes a regular file of the folder (never a link, never elsewhere),
// clearing its read-only state first.
void DeleteInFolder(int folder, const std::string& name) {
    struct stat st {};
    // A missing file also ends here, which lets the caller simply try several spellings of a name.
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return;
    ::fchmodat(folder, name.c_str(), st.st_mode | S_IWUSR, 0);
    ::unlinkat(folder, name.c_str(), 0);
}

void RemoveOldInfFiles(const std::string& deviceId, const std::string& driverVersion, const std::string& folder) {
    const std::string id = Upper(deviceId);
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    // closedir closes the descriptor it was given, so the stream gets a duplicate and dirFd stays
    // open for the work below.
    DIR* dir = ::fdopendir(::dup(dirFd));
    if (!dir) {
        ::close(dirFd);
        return;
    }
    // The names are collected before anything is deleted, so the deletions do not disturb the
    // directory reading.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir))
        if (IsOemInf(e->d_name)) names.emplace_back(e->d_name);
    ::closedir(dir);
    for (const std::string& name : names) {
        // Opened relative to the folder's descriptor and without following links, so a name cannot
        // lead to a file elsewhere.
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        struct stat st {};
        std::string text(kMaxInfRead, '\0');
        ssize_t n = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::read(fd, text.data(), kMaxInfRead) : -1;
        ::close(fd);
        if (n <= 0) continue;
        text.resize(static_cast<size_t>(n) - 1);  // the text examined: all but the last byte read
        if (!NamesId(text, id)) continue;
        const size_t key = text.find("DriverVer=");
        if (key == std::string::npos) continue;  // no version: nothing tells it is old
        // 10 is the length of "DriverVer=". The value runs to the end of the line, or to the end
        // of the text if no line end follows, and must equal the given version exactly for the
        // file to stay.
        const size_t start = key + 10;
        const std::string value = text.substr(start, text.find_first_of("\r\n", start) - start);
        if (value == driverVersion) continue;
        DeleteInFolder(dirFd, name);
        // Its precompiled file: the same name with the extension "PNF", in
        // whatever case it was written (file names here are case-sensitive).
        const std::string stem = name.substr(0, name.size() - 3);
        // The stem keeps its dot: "oem12.inf" gives "oem12.", and then "oem12.PNF" and the other
        // spellings are tried.
        for (const char* ext : {"PNF", "pnf", "Pnf"}) DeleteInFolder(dirFd, stem + ext);
    }
    ::close(dirFd);
}

void RemoveOldClassKeys(const std::string& deviceId, const std::string& driverVersion) {
    // The stored ids are compared in lower case here, whereas the INF pass looks for upper case.
    const std::string id = Lower(deviceId);
    const std::string date = DriverDateOf(driverVersion);
    for (const char* root : kRoots) {
        RegKey cls;
        // A root that does not open ends the pass, so the roots after it are not visited.
        if (RegKey::open(RegRoot::LocalMachine, std::string(root) + kUsbClass, cls) != RegResult::Ok) return;
        std::vector<std::string> keys, marked;
        if (cls.listSubKeys(keys) != RegResult::Ok) return;
        for (const std::string& name : keys) {
            RegKey key;
            if (cls.openSubKey(name, key) != RegResult::Ok) break;
            if (!NamesId(key.getStringOr("MatchingDeviceId", ""), id)) continue;
            const std::string version = key.getStringOr("DriverVersion", "");
            const std::string keyDate = key.getStringOr("DriverDate", "");
            // With the version text "01/02/2004,1.0", a key with version "1.0" and date "1-2-2004"
            // is current and stays. A key without a version reads as empty, which is found in any
            // text, so its date alone decides.
            const bool current = driverVersion.find(version) != std::string::npos && keyDate == date;
            if (!current && marked.size() < kMaxMarked) marked.push_back(name);
        }
        for (const std::string& name : marked) cls.deleteSubKey(name);
    }
}

void RemoveOrphanedInstances(const std::string& deviceId) {
    for (const char* root : kRoots) {
        const std::string classPath = std::string(root) + "Control\\Class\\";
        RegKey classes, instances;
        if (RegKey::open(RegRoot::LocalMachine, classPath, classes) != RegResult::Ok ||
            RegKey::open(RegRoot::LocalMachine, std::string(root) + "Enum\\USB\\" + deviceId, instances) !=
                RegResult::Ok)
            return;
        std::vector<std::string> names, marked;
        if (instances.listSubKeys(names) != RegResult::Ok) return;
        for (const std::string& name : names) {
            RegKey instance;
            if (instances.openSubKey(name, instance) != RegResult::Ok) break;
            // The first string of the hardware ids.
            std::string hardwareId = instance.getStringOr("HardwareId", "");
            // The value may hold several strings separated by null characters; without one the
            // whole text is kept.
            hardwareId = hardwareId.substr(0, hardwareId.find('\0'));
            if (!NamesId(hardwareId, deviceId)) continue;
            const std::string driver = instance.getStringOr("Driver", "");
            // A driver key names a key below the classes, never anything else.
            if (driver.empty() || driver.find("..") != std::string::npos || driver.front() == '\\') continue;
            RegKey driverKey;
            // A driver key that does not open below the classes marks the instance as orphaned.
            if (classes.openSubKey(driver, driverKey) != RegResult::Ok && marked.size() < kMaxMarked)
                marked.push_back(name);
        }
        for (const std::string& name : marked) {
            RegKey instance, logConf;
            // Only an instance with its LogConf key goes.
            if (instances.openSubKey(name, instance) != RegResult::Ok ||
                instance.openSubKey("LogConf", logConf) != RegResult::Ok)
                continue;
            instances.deleteSubKey(name);
        }
    }
}

}  // namespace

std::string SetupInformationFolder() {
    // The environment variable overrides the default folder; set but empty, it counts as unset.
    const char* dir = std::getenv("VP_USB_INF_DIR");
    return dir && *dir ? std::string(dir) : platform::joinPath(platform::userDataDir(), "usb/inf");
}

// Turns the leading date into the form compared with the registry: "01/02/2004,1.0" is cut to
// "01/02/2004" and becomes "1-2-2004". The cut at ten characters expects a month and day of two
// digits each. Zeros after the first kept digit stay, so "10/20/2004" gives "10-20-2004".
std::string DriverDateOf(const std::string& driverVersion) {
    const std::string date = driverVersion.substr(0, 10);
    std::string out;
    size_t field = 0, inField = 0;
    for (char c : date) {
        if (c == '/') {
            out.push_back('-');
            ++field;
            inField = 0;
            continue;
        }
        // A leading zero of the month and of the day is dropped.
        if (field < 2 && inField == 0 && c == '0') continue;
        out.push_back(c);
        ++inField;
    }
    return out;
}

void RemoveOldInstallations(const std::string& commandLine, const std::string& infFolder) {
    if (commandLine.size() > kMaxCommandLine) return;
    // Only the first comma separates, so the version may itself contain one, as in a date followed
    // by a number.
    const size_t comma = commandLine.find(',');
    if (comma == std::string::npos) return;
    const std::string deviceId = commandLine.substr(0, comma);
    const std::string driverVersion = commandLine.substr(comma + 1);
    // The id names a key and is searched for: it may not step elsewhere.
    if (deviceId.empty() || deviceId.size() > kMaxDeviceId || deviceId.find_first_of("\\/") != std::string::npos ||
        deviceId.find("..") != std::string::npos)
        return;
    RemoveOldInfFiles(deviceId, driverVersion, infFolder);
    RemoveOldClassKeys(deviceId, driverVersion);
    RemoveOrphanedInstances(deviceId);
}

}  // namespace qmhmxusb

// Only the command line is used, and a null one does nothing.
QMHMXUSB_EXPORT void RemoveOldDrivers(void*, void*, const char* commandLine, int) {
    if (commandLine) qmhmxusb::RemoveOldInstallations(commandLine, qmhmxusb::SetupInformationFolder());
}

QMHMXUSB_EXPORT void CreateLogDirectory(uint32_t, uint32_t, uint32_t, uint32_t) {}
