// Helpers shared by the core foundation tests.
#pragma once

#include "core/foundation/ostrell.h"
#include "outside/mlengine/mlengine.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace cftest {

// A new empty folder under the test's cache folder.
inline std::string makeTempDir(const std::string& tag) {
    const char* base = std::getenv("XDG_CACHE_HOME");
    std::string root = base && *base ? base : "/tmp";
    std::string pattern = root + "/cf-" + tag + "-XXXXXX";
    platform::makeDirs(root);
    std::string path = pattern;
    if (!::mkdtemp(path.data())) ADD_FAILURE() << "mkdtemp " << pattern;
    return path;
}

// Points an environment variable elsewhere for one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

using Entries = std::map<std::string, std::map<std::string, std::string>>;  // section -> key -> text

// Compiles and opens a language file with the given entries; the engine is
// handed to the core library and released again by the destructor.
class LanguageFixture {
public:
    explicit LanguageFixture(const Entries& entries) {
        dir_ = makeTempDir("lang");
        std::string source = dir_ + "/Test.txt";
        {
            std::ofstream out(source);
            for (const auto& [section, keys] : entries) {
                out << "[" << section << "]\n";
                for (const auto& [key, text] : keys) out << key << "\t" << text << "\n";
            }
        }
        engine_ = CreateMultilanguageEngine();
        engine_->Initialize(0, 0);
        EXPECT_EQ(0, engine_->CompileLanguageFile(source, dir_ + "/Test.lng"));
        EXPECT_EQ(0, engine_->OpenLanguageFile(dir_ + "/Test.lng"));
        ZAZEZIZUDIZuro::SetOstrellMultilanguage(engine_);
    }
    ~LanguageFixture() {
        ZAZEZIZUDIZuro::ReleaseOstrellMultilanguage();
        engine_->Uninitialize();
        engine_->Release();
    }
    IQMORVMultilanguageEngine* engine() const { return engine_; }

private:
    std::string dir_;
    IQMORVMultilanguageEngine* engine_ = nullptr;
};

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace cftest
