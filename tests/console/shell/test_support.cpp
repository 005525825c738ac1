#include "test_support.h"

#include "tests/support/qt_language.h"

#include "console/common/shell_text.h"
#include "console/text/id_registration.h"
#include "console/text/multilanguage.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace shelltest {

namespace {

// Each test case gets fresh folders of its own (registry, configuration,
// data, cache), so cases that run in parallel processes never share files.
// The runtime folder stays shared: socket paths must stay short.
class IsolatedFolders : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& info) override {
        static std::map<std::string, std::string> base;
        std::string name = std::string(info.test_suite_name()) + "." + info.name();
        for (char& c : name)
            if (c == '/') c = '_';
        for (const char* var : {"VP_REGISTRY_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            if (!base.count(var)) {
                const char* v = std::getenv(var);
                base[var] = v ? v : "";
            }
            if (base[var].empty()) continue;
            const std::string dir = base[var] + "/" + name;
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
            std::filesystem::create_directories(dir, ec);
            setenv(var, dir.c_str(), 1);
        }
    }
};

const bool g_isolated = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new IsolatedFolders);
    return true;
}();

}  // namespace

QApplication& App() {
    return testsupport::App();
}

bool StartTextEngine() {
    return testsupport::StartLanguage();
}

void UseKeyEchoTexts() {
    radurad::SetTextLookup([](const std::string& section, const std::string& key) {
        return section.empty() ? key : "[" + section + "]" + key;
    });
}

void UseEngineTexts() {
    radurad::SetTextLookup({});
}

}  // namespace shelltest
