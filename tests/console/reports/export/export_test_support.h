// Shared set-up of the export tests: a private registry and the language
// engine, and a message box service that records what it was asked.
#pragma once

#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "tests/support/private_home.h"
#include "tests/support/qt_language.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace exporttest {

struct RecordingBoxes : radurad::MessageBoxService {
    std::vector<std::pair<std::string, uint32_t>> shown;
    int answer = radurad::mb::kIdOk;
    int Show(const std::string& text, uint32_t type) override {
        shown.emplace_back(text, type);
        return answer;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& s : shown) out.push_back(s.first);
        return out;
    }
};

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::UsePrivateHome();
        testsupport::App();
        ASSERT_TRUE(testsupport::StartLanguage());
    }
};

}  // namespace exporttest
