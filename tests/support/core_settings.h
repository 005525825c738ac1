// Helpers the tests of the core library share: a private registry per test,
// the core's settings written there, the process's thread count, and a
// recognisable byte pattern for tables.
#pragma once

#include <gtest/gtest.h>

#include "core/foundation/ostrell.h"
#include "core/foundation/ostrellconfig.h"
#include "platform/registry.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace coretest {

// Points VP_REGISTRY_DIR at a fresh folder of the running test below the
// folder it named (CTest runs the tests of one executable side by side, and
// they change the same settings); `fallback` when nothing was named.
inline void UseOwnRegistry(const char* fallback) {
    static const std::string base = std::getenv("VP_REGISTRY_DIR") ? std::getenv("VP_REGISTRY_DIR") : fallback;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');  // parameterised tests
    const std::string dir = base + "/" + name;
    std::filesystem::remove_all(dir);
    ::setenv("VP_REGISTRY_DIR", dir.c_str(), 1);
    COstrellConfig::ReleaseInstance();
}

inline platform::RegKey OpenSettings() {
    platform::RegKey key;
    EXPECT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser,
                                     std::string(kOstrellRegistryKey) + "\\" + kOstrellSettingsSection, key, true),
              platform::RegResult::Ok);
    return key;
}

inline void setSetting(const char* name, uint32_t value) {
    EXPECT_EQ(OpenSettings().setDword(name, value), platform::RegResult::Ok) << name;
    COstrellConfig::ReleaseInstance();
}

inline void setSetting(const char* name, const std::string& value) {
    EXPECT_EQ(OpenSettings().setString(name, value), platform::RegResult::Ok) << name;
    COstrellConfig::ReleaseInstance();
}

inline void deleteSetting(const char* name) {
    OpenSettings().deleteValue(name);
    COstrellConfig::ReleaseInstance();
}

inline int threadCount() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

// Waits until the process runs no more than `count` threads again (threads
// that were joined leave /proc a moment later; on a loaded machine, much
// later). Fewer is fine: a library's idle worker counted then (Qt's thread
// pool, say) may have ended since.
inline bool threadsBackTo(int count, std::chrono::milliseconds timeout = std::chrono::milliseconds(60000)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (threadCount() > count) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 9));
    return b;
}

}  // namespace coretest
