// Path helpers of the console's own save-file dialogs.
#pragma once

#include <string>

namespace controls {

struct PathParts {
    std::string fileName;  // the last element
    std::string folder;    // the path without it
};
PathParts GetPathParts(const std::string& path);

}  // namespace controls
