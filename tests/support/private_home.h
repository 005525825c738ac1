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
    // Local sockets live in the runtime folder and a socket's path is limited
    // to about 100 bytes: it goes under the (short) runtime folder the test
    // launcher gave, not under the build folder.
    const char* runBase = std::getenv("XDG_RUNTIME_DIR");
    std::string runtime = std::string(runBase && runBase[0] == '/' ? runBase : "/tmp") + "/h-XXXXXX";
    if (!::mkdtemp(runtime.data())) {
        ADD_FAILURE() << "no private runtime folder";
        runtime = dir + "/r";
    }
    ::setenv("VP_REGISTRY_DIR", (dir + "/reg").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    return dir;
}

}  // namespace test_support
