#include "console/controls/models/file_paths.h"

namespace controls {

PathParts GetPathParts(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {path, std::string()};
    // The root keeps its slash, as a folder of its own.
    return {path.substr(slash + 1), slash == 0 ? std::string("/") : path.substr(0, slash)};
}

}  // namespace controls
