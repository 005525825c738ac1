#include "schedbackup/engine/data_paths.h"

#include "console/shell/paths.h"
#include "platform/paths.h"

#include <strings.h>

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

}  // namespace

std::string DefaultDataRoot() {
    return radurad::GetUserVersionFolder();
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
    return radurad::JoinPath(radurad::JoinPath(m_root, kProgramFolder), out);
}

void CreateProgramFolders(const DataFolder& folder) {
    for (const char* name : {"", "../QMORV200", "../QMORV50"}) platform::makeDirs(folder.Path(name), 0700);
}

}  // namespace tressavel
