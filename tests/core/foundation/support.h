// Helpers shared by the core foundation tests.
#pragma once

#include "core/foundation/ostrell.h"
#include "outside/mlengine/mlengine.h"
#include "platform/paths.h"
#include "tests/support/read_file.h"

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
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

using Entries = std::map<std::string, std::map<std::string, std::string>>;  // section -> key -> text

// Compiles and opens a language file with the given entries; the engine is
// handed to the core library and released again by the destructor.
class LanguageFixture {
public:
    explicit LanguageFixture(const Entries& entries) {
        m_dir = makeTempDir("lang");
        std::string source = m_dir + "/Test.txt";
        {
            std::ofstream out(source);
            for (const auto& [section, keys] : entries) {
                out << "[" << section << "]\n";
                for (const auto& [key, text] : keys) out << key << "\t" << text << "\n";
            }
        }
        m_engine = CreateMultilanguageEngine();
        m_engine->Initialize(0, 0);
        EXPECT_EQ(0, m_engine->CompileLanguageFile(source, m_dir + "/Test.lng"));
        EXPECT_EQ(0, m_engine->OpenLanguageFile(m_dir + "/Test.lng"));
        ZAZEZIZUDIZuro::SetOstrellMultilanguage(m_engine);
    }
    ~LanguageFixture() {
        ZAZEZIZUDIZuro::ReleaseOstrellMultilanguage();
        m_engine->Uninitialize();
        m_engine->Release();
    }
    IQMORVMultilanguageEngine* engine() const { return m_engine; }

private:
    std::string m_dir;
    IQMORVMultilanguageEngine* m_engine = nullptr;
};

inline std::string readAll(const std::string& path) {
    return testsupport::ReadFileText(path);
}

}  // namespace cftest
