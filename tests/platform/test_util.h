/*
 * Helpers shared by the platform tests: polling for a condition, measuring time, making a folder
 * for a test and changing the environment for a scope. Times come from the steady clock, so
 * setting the system time does not disturb them.
 */
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace platform_test {

// Polls pred until it holds or ms have passed.
template <class Pred>
bool eventually(Pred pred, int ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the deadline, so one that already holds succeeds even with ms
    // at 0.
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline long long elapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// A fresh folder for the running test, under the build tree's test home.
inline std::string freshDir(const std::string& what) {
    const char* base = std::getenv("XDG_CACHE_HOME");
    // A relative or empty path is not used; /tmp takes its place.
    std::string root = base && base[0] == '/' ? base : "/tmp";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info ? info->test_suite_name() : "t") + "." + (info ? info->name() : "t");
    // Names of parameterised tests contain slashes, which would otherwise add folder levels.
    for (char& c : name)
        if (c == '/') c = '_';
    std::string dir = root + "/" + what + "-" + name + "-XXXXXX";
    std::filesystem::create_directories(root);
    // mkdtemp replaces the X's in dir's own buffer, so dir then holds the real path.
    char* made = ::mkdtemp(dir.data());
    EXPECT_NE(made, nullptr);
    return dir;
}

// Sets an environment variable for the scope and restores it afterwards.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so the name must outlive this object.
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        // An empty m_old means the variable was not set, which differs from set to an empty
        // string.
        if (const char* old = std::getenv(name)) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // A copy would restore the variable a second time.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

}  // namespace platform_test
