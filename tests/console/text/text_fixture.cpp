/*
 * Gives each test its own folder tree, points the environment at it and resets the translation
 * state that the whole process shares. SetUp clears the tree and the state before a test, and
 * TearDown does so again afterwards, so neither a crashed run nor an earlier test leaks in. A test
 * then writes a source with WriteSource and starts the engine itself.
 */
#include "text_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "console/text/multilanguage.h"
#include "console/text/translate.h"

namespace text_test {

const char* const kSmallEnglish =
    "LANGUAGE_CODE\t9\n"
    "SUBLANGUAGE_CODE\t1\n"
    "[GENERIC]\n"
    "APPNAME\tTest Console\n"
    "[PARAMETERS]\n"
    "IDMailboxNo\tMailbox number\n"
    "IDValue1\tValue one\n"
    "[PARAMETERS.ENUM]\n"
    "IDCOSMessLen_Enum1\tUnlimited length\n"
    "[TEXTS]\n"
    "List\t\"alpha, beta, gamma\"\n"
    "Words\tone two three\n"
    "Paren\tSize (bytes)\n"
    "Lines\tfirst\\n\\nsecond\n"
    "Mixed\tsTATUS Report\n"
    "Count\t%d of %s\n"
    "Place\tSend to <mbx> now\n";

void LanguageFolders::SetUp() {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name keep the folders of different tests apart. Parameterized tests have "/"
    // in their names, which would otherwise act as a path separator.
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    m_root = (fs::temp_directory_path() / ("console_text_" + std::to_string(::getpid()) + "_" + name)).string();
    // A crashed run with the same process id may have left this folder behind.
    fs::remove_all(m_root);
    m_langDir = m_root + "/lang";
    m_dataDir = m_root + "/data";
    fs::create_directories(m_langDir);
    fs::create_directories(m_dataDir);
    ::setenv("VP_LANG_DIR", m_langDir.c_str(), 1);
    ::setenv("XDG_DATA_HOME", m_dataDir.c_str(), 1);
    ::setenv("VP_REGISTRY_DIR", (m_root + "/registry").c_str(), 1);
    // The engine, factory, sink and commands are global, so they are reset here too.
    text::ReleaseMultilanguage();
    text::SetMultilanguageEngineFactory({});
    text::SetMultilanguageMessageSink({});
    text::CommandManager::instance().Clear();
}

void LanguageFolders::TearDown() {
    text::ReleaseMultilanguage();
    text::SetMultilanguageEngineFactory({});
    text::SetMultilanguageMessageSink({});
    text::CommandManager::instance().Clear();
    std::filesystem::remove_all(m_root);
}

// Binary mode keeps the bytes and line ends exactly as given.
void LanguageFolders::WriteSource(const std::string& name, const std::string& content) {
    std::ofstream(m_langDir + "/" + name, std::ios::binary) << content;
}

}  // namespace text_test
