// Private per-user folders (registry, runtime, data, config) for one test
// case: test cases of one program run in parallel and would otherwise share
// the program's registry, locks and data files. Programs the test starts
// inherit them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace test_support {

// Points the per-user folders at a fresh folder; returns it.
inline std::string UsePrivateHome() {
    const char* base = std::getenv("XDG_CACHE_HOME");
    const std::string root = base && base[0] == '/' ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string dir = root + "/h-XXXXXX";
    if (!::mkdtemp(dir.data())) {
        ADD_FAILURE() << "no private folder under " << root;
        return root;
    }
    ::setenv("VP_REGISTRY_DIR", (dir + "/reg").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (dir + "/r").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    return dir;
}

}  // namespace test_support
