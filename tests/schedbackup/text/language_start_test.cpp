/*
 * Checks how the language start picks a language, compiles its source text into a .lng file and
 * stores the choice in the registry. The fixture gives each case a deleted registry key, an
 * emptied folder for compiled files and a small source folder that VP_LANG_DIR points to. A case
 * then calls InitMultilanguage, or just looks up a text, and compares the stored setting, the
 * files on disk and the returned texts. The engine, its factory and the failure sink outlive a
 * single call, so TearDown puts them back.
 */
#include "schedbackup/text/language_start.h"

#include "outside/mlengine/mlengine.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "tests/support/private_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string storedSetting() {
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, tressavel::kLanguageRegistryKey, key) !=
        platform::RegResult::Ok)
        return "<none>";
    return key.getStringOr(tressavel::kLanguageRegistryValue, "<none>");
}

class LanguageStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_home = test_support::UsePrivateHome();
        // The cases rely on starting without a stored language; one left by an earlier run would
        // decide which file is opened.
        platform::RegKey::deleteKey(platform::RegRoot::CurrentUser, tressavel::kLanguageRegistryKey);
        m_compiledDir = tressavel::CompiledLanguageFolder();
        fs::remove_all(m_compiledDir);
        fs::create_directories(m_compiledDir);
        // A language folder of our own: English and one more language.
        const char* built = std::getenv("VP_LANG_DIR");
        // Building a std::string from a null pointer is undefined, so the variable is checked
        // before the copy below uses it.
        ASSERT_NE(built, nullptr);
        m_langDir = m_home + "/langsrc";
        fs::remove_all(m_langDir);
        fs::create_directories(m_langDir);
        fs::copy_file(std::string(built) + "/English.txt", m_langDir + "/English.txt");
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before a start reads it.
        std::ofstream(m_langDir + "/Klingon.txt") << "LANGUAGE_CODE\t9\n[INCODE.OR.GLOBALS]\nIDMsgMLSupport1\tnuqneH\n";
        ::setenv("VP_LANG_DIR", m_langDir.c_str(), 1);
        // The sink holds this fixture's pointer and must not outlive it; TearDown clears it.
        tressavel::SetFailureSink([this](const std::string& text) { m_failures.push_back(text); });
    }
    void TearDown() override {
        tressavel::ReleaseMultilanguage();
        // A null factory brings back the standard engine, as the failure case below also relies
        // on.
        tressavel::SetEngineFactory(nullptr);
        tressavel::SetFailureSink(nullptr);
    }

    std::string m_home, m_compiledDir, m_langDir;
    std::vector<std::string> m_failures;
};

TEST_F(LanguageStartTest, AnEmptySettingGetsEnglishAndTheSourceIsCompiledIntoIt) {
    tressavel::InitMultilanguage(1);
    ASSERT_TRUE(tressavel::IsMultilanguageReady());
    EXPECT_TRUE(m_failures.empty());
    const std::string english = m_compiledDir + "/English.lng";
    EXPECT_EQ(storedSetting(), english);
    EXPECT_TRUE(fs::exists(english));
    EXPECT_EQ(tressavel::GetSectionText("INCODE.OR.GLOBALS", "IDMsgMLSupport3"), "Cannot open the language file.");
    // A key that is not there gives a marker naming the key, not an empty text.
    EXPECT_EQ(tressavel::GetSectionText("INCODE.OR.GLOBALS", "NoSuchKey"), "*** NoSuchKey not found ***");

    // Once ready, a further start does nothing: not even a missing source disturbs it.
    fs::remove(m_langDir + "/English.txt");
    tressavel::InitMultilanguage(1);
    EXPECT_TRUE(tressavel::IsMultilanguageReady());
    EXPECT_TRUE(m_failures.empty());
}

// Only the file name of the stored path counts: /old/install/Language/klingon.lng becomes
// klingon.lng in the compiled folder. The setting keeps its lower case although the source is
// Klingon.txt.
TEST_F(LanguageStartTest, AFileChosenElsewhereIsTakenFromThisFolderUnderItsName) {
    platform::RegKey key;
    // The last argument asks for the key to be created, since SetUp has deleted it.
    ASSERT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser, tressavel::kLanguageRegistryKey, key, true),
              platform::RegResult::Ok);
    key.setString(tressavel::kLanguageRegistryValue, "/old/install/Language/klingon.lng");
    tressavel::InitMultilanguage(0);
    ASSERT_TRUE(tressavel::IsMultilanguageReady());
    EXPECT_EQ(storedSetting(), m_compiledDir + "/klingon.lng");
    // The source is found without regard to case.
    EXPECT_EQ(tressavel::GetSectionText("INCODE.OR.GLOBALS", "IDMsgMLSupport1"), "nuqneH");
}

TEST_F(LanguageStartTest, ALanguageWithoutItsSourceFallsBackToEnglishForEveryProgram) {
    const std::string stale = m_compiledDir + "/Deutsch.lng";
    // The source folder holds no Deutsch.txt, so this compiled file has nothing to be rebuilt
    // from.
    std::ofstream(stale) << "stale";
    platform::RegKey key;
    ASSERT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser, tressavel::kLanguageRegistryKey, key, true),
              platform::RegResult::Ok);
    key.setString(tressavel::kLanguageRegistryValue, stale);
    tressavel::InitMultilanguage(1);
    ASSERT_TRUE(tressavel::IsMultilanguageReady());
    EXPECT_FALSE(fs::exists(stale)) << "the old compiled file is removed";
    EXPECT_EQ(storedSetting(), m_compiledDir + "/English.lng");
    EXPECT_EQ(tressavel::GetSectionText("INCODE.OR.GLOBALS", "IDMsgMLSupport3"), "Cannot open the language file.");
}

TEST_F(LanguageStartTest, FailuresAreReportedAndLeaveTheProgramNotReady) {
    // No engine: the failure text cannot be looked up either, and is said in English.
    tressavel::SetEngineFactory([]() -> IQMORVMultilanguageEngine* { return nullptr; });
    tressavel::InitMultilanguage(1);
    EXPECT_FALSE(tressavel::IsMultilanguageReady());
    // Compared before the lookup below, because a lookup can start the engine itself and so might
    // report again.
    EXPECT_EQ(m_failures, std::vector<std::string>{"Cannot create the multilanguage engine."});
    EXPECT_EQ(tressavel::GetSectionText("VARNHOLT", "IDOK"), "*** Error ***");

    // A source that does not compile: no file is open to give the text, so it
    // is said in English, with the file and its fault.
    tressavel::SetEngineFactory(nullptr);
    // Emptied so that the count of one below covers only the failure of the broken source.
    m_failures.clear();
    std::ofstream(m_langDir + "/English.txt", std::ios::trunc) << "[BROKEN\n";
    tressavel::InitMultilanguage(1);
    EXPECT_FALSE(tressavel::IsMultilanguageReady());
    // The message goes on with the file and what is wrong in it.
    ASSERT_EQ(m_failures.size(), 1u);
    // rfind with position 0 matches only at the start, so this checks the first line of the
    // message; the file name is searched for in the rest.
    EXPECT_EQ(m_failures[0].rfind("Cannot open the language file.\n", 0), 0u) << m_failures[0];
    EXPECT_NE(m_failures[0].find(m_langDir + "/English.txt"), std::string::npos) << m_failures[0];
    // Creating the engine and opening a language are separate steps: the engine stays although the
    // program is not ready.
    ASSERT_NE(tressavel::MultilanguageEngine(), nullptr);

    // The next run goes on with the same engine and succeeds once the source is mended.
    fs::copy_file(std::string(std::getenv("VP_SOURCE_DIR")) + "/lang/English.txt", m_langDir + "/English.txt",
                  fs::copy_options::overwrite_existing);
    // Kept to show that the repeated start reuses this engine instead of making another.
    IQMORVMultilanguageEngine* engine = tressavel::MultilanguageEngine();
    tressavel::InitMultilanguage(1);
    EXPECT_TRUE(tressavel::IsMultilanguageReady());
    EXPECT_EQ(tressavel::MultilanguageEngine(), engine);
}

// Asking for the engine does not create it, but asking for a text does, with no InitMultilanguage
// call before it.
TEST_F(LanguageStartTest, TheFirstLookupStartsTheEngineItself) {
    EXPECT_EQ(tressavel::MultilanguageEngine(), nullptr);
    EXPECT_EQ(tressavel::GetSectionText("DIALOGS.MessageBox", "IDOK"), "OK");
    EXPECT_TRUE(tressavel::IsMultilanguageReady());
}

}  // namespace
