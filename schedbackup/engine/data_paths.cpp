#include "schedbackup/engine/data_paths.h"

#include "platform/paths.h"

#include <strings.h>

#include <filesystem>
#include <sstream>

namespace tressavel {

namespace {

constexpr const char* kProgramFolder = "tressavel";

// The folder names the program's files use, in one spelling.
std::string CanonicalFolder(const std::string& part) {
    for (const char* name : {"tressavel", "QMORV200", "QMORV50"})
        if (::strcasecmp(part.c_str(), name) == 0) return name;
    return part;
}

std::string join(const std::string& a, const std::string& b) {
    if (b.empty()) return a;
    std::string norm = std::filesystem::path(a + "/" + b).lexically_normal().string();
    while (norm.size() > 1 && norm.back() == '/') norm.pop_back();
    return norm;
}

}  // namespace

// The console's per-user version folder (its GetUserVersionFolder); spelt
// out here so that the console can share these files without a cycle.
std::string DefaultDataRoot() {
    return platform::joinPath(platform::userDataDir(), "V10");
}

DataFolder::DataFolder(std::string root) : m_root(root.empty() ? DefaultDataRoot() : std::move(root)) {}

std::string DataFolder::Path(const std::string& relative) const {
    std::string name = relative;
    for (char& c : name)
        if (c == '\\') c = '/';
    std::string out;
    std::stringstream parts(name);
    for (std::string part; std::getline(parts, part, '/');) {
        if (part.empty()) continue;
        if (!out.empty()) out += '/';
        out += CanonicalFolder(part);
    }
    return join(join(m_root, kProgramFolder), out);
}

void CreateProgramFolders(const DataFolder& folder) {
    for (const char* name : {"", "../QMORV200", "../QMORV50"}) platform::makeDirs(folder.Path(name), 0700);
}

}  // namespace tressavel
