// Symbolic links planted where a writer might put its file or its temporary
// file (the names such writers used to foresee: the target itself, and the
// target with ".tmp", ".part" and the process id added), each pointing at a
// file of someone else's that must stay as it is.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/read_file.h"

namespace test_support {

class PlantedLinks {
public:
    // Plants the links for target; victimDir holds the files they point at.
    PlantedLinks(const std::string& target, const std::string& victimDir) {
        const std::string pid = std::to_string(::getpid());
        for (const std::string& name : {target, target + ".tmp", target + ".tmp" + pid, target + ".part",
                                        target + ".part" + pid, target + ".part.png", target + ".new"}) {
            const std::string victim = victimDir + "/victim" + std::to_string(m_links.size());
            std::ofstream(victim, std::ios::binary) << kPrecious;
            std::filesystem::create_symlink(victim, name);
            m_links.push_back({name, victim});
        }
    }
    // The links whose files changed (empty: none did).
    std::vector<std::string> Changed() const {
        std::vector<std::string> changed;
        for (const auto& [link, victim] : m_links) {
            if (testsupport::ReadFileText(victim) != kPrecious) changed.push_back(link);
        }
        return changed;
    }

private:
    static constexpr const char* kPrecious = "someone else's file";
    std::vector<std::pair<std::string, std::string>> m_links;
};

}  // namespace test_support
