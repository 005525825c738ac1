// Reads and checks a template file (see FORMAT.md) into a Report.
#pragma once

#include "outside/reportengine/engine_model.h"

namespace reng::detail {

class Loader {
public:
    // EngineError when the file is missing, unreadable or not a valid
    // template.
    static std::unique_ptr<Report> LoadFile(const std::string& path);
    static std::unique_ptr<Report> LoadText(const std::string& json, const std::string& path);
};

}  // namespace reng::detail
