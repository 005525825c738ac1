// A private language folder, data folder and registry per test, and a language
// source to compile into it.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace text_test {

class LanguageFolders : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a language source into the language folder.
    void WriteSource(const std::string& name, const std::string& content);
    std::string m_root;
    std::string m_langDir;
    std::string m_dataDir;  // $XDG_DATA_HOME
};

// A small English source with the sections and keys the lookup tests use.
extern const char* const kSmallEnglish;

}  // namespace text_test
