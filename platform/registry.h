// A per-user, file-backed registry of keys and typed values. Key and value
// names are case-insensitive (ASCII) and keep the case first written. One
// file per root in registryDir(); every change re-reads the file under an
// exclusive lock and replaces it atomically, so several processes can share
// it. A read of a file that has not changed since this process last read it
// (same device, inode, size, and modification and change times, the change
// time older than a clock tick) uses the tree parsed then: one stat. A
// damaged file is reported as Damaged and never rewritten.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RegRoot { CurrentUser, LocalMachine, ClassesRoot };
enum class RegType { String, Dword, Binary };
enum class RegResult { Ok, NotFound, WrongType, Damaged, IoError, Locked };

const char* toString(RegResult r);

// VP_REGISTRY_DIR, else userConfigDir() + "/registry". Created on first use.
std::string registryDir();
// The file that holds a root.
std::string registryFile(RegRoot root);
// Moves a damaged root's file aside (to its name + ".damaged", under the
// exclusive lock), so that the root starts empty and can be written again;
// the path it was moved to, or empty when the file is sound, missing, or
// could not be moved. A program calls it once as it starts, to say so; it
// also removes what a killed write of the file left beside it.
std::string setAsideIfDamaged(RegRoot root);
// Why the root's settings can be neither read nor kept (its file or its lock
// file is unreadable, a folder, a pipe, a dangling or looping link): the
// path and the system's reason, "path: reason"; empty when they can. A
// program calls it once as it starts, after setAsideIfDamaged, to say so.
std::string registryProblem(RegRoot root);

// The file and the system's reason ("path: reason") when this thread's last
// read or change of a root failed on the root's file or lock file (IoError,
// Damaged); empty when it did not.
std::string lastRegistryFailure();

class RegKey {
public:
    RegKey() = default;

    // Opens (or with create, creates with its parents) a key. Paths use
    // backslashes: "Software\\X\\Y\\Settings"; an empty path is the root.
    static RegResult open(RegRoot root, std::string_view path, RegKey& out, bool create = false);
    // Deletes a key and everything under it.
    static RegResult deleteKey(RegRoot root, std::string_view path);

    RegResult openSubKey(std::string_view subPath, RegKey& out, bool create = false) const;

    bool isOpen() const { return m_open; }
    RegRoot root() const { return m_root; }
    const std::string& path() const { return m_path; }

    // An empty name is the key's default value.
    RegResult getString(std::string_view name, std::string& out) const;
    RegResult getDword(std::string_view name, uint32_t& out) const;
    RegResult getBinary(std::string_view name, std::vector<uint8_t>& out) const;
    RegResult setString(std::string_view name, std::string_view value);
    RegResult setDword(std::string_view name, uint32_t value);
    RegResult setBinary(std::string_view name, const std::vector<uint8_t>& value);
    RegResult deleteValue(std::string_view name);
    RegResult deleteSubKey(std::string_view name);  // recursive

    std::vector<std::string> subKeys() const;
    struct ValueInfo {
        std::string name;
        RegType type;
    };
    std::vector<ValueInfo> values() const;
    // Same as subKeys()/values() but reporting why a listing is empty.
    RegResult listSubKeys(std::vector<std::string>& out) const;
    RegResult listValues(std::vector<ValueInfo>& out) const;

    std::string getStringOr(std::string_view name, std::string def) const;
    uint32_t getDwordOr(std::string_view name, uint32_t def) const;

    // Reads a value, applies fn to it and writes it back, all under the
    // exclusive lock (a missing value starts at 0). For counters shared
    // between processes.
    RegResult updateDword(std::string_view name, const std::function<uint32_t(uint32_t)>& fn,
                          uint32_t* newValue = nullptr);

private:
    RegKey(RegRoot root, std::string path) : m_root(root), m_path(std::move(path)), m_open(true) {}
    RegRoot m_root = RegRoot::CurrentUser;
    std::string m_path;
    bool m_open = false;
};

}  // namespace platform
