// Engine binding: choice of the language file, compile-then-open at start-up,
// fall-back to English, start-up failures, language codes.
#include <filesystem>
#include <fstream>
#include <vector>

#include "console/text/multilanguage.h"
#include "console/text/text_lookup.h"
#include "counting_engine.h"
#include "platform/registry.h"
#include "text_fixture.h"

namespace {

namespace fs = std::filesystem;
using text_test::CountingEngine;
using text_test::kSmallEnglish;

// Runs the binding on the folders of the base fixture and collects its start-up messages, so that
// a test can check both their number and their wording.
class console_textBinding : public text_test::LanguageFolders {
protected:
    void SetUp() override {
        LanguageFolders::SetUp();
        text::SetMultilanguageMessageSink([this](const std::string& m) { m_messages.push_back(m); });
    }
    // Installs a counting engine as the one the binding creates.
    CountingEngine* UseCountingEngine() {
        // The engine is born with one reference, which passes to the binding. The pointer returned
        // here is a plain view of it and may be used only while the binding still holds the
        // engine.
        auto* engine = new CountingEngine();
        // The factory hands out this same object whenever it is called, so a start after
        // ReleaseMultilanguage needs a new call of UseCountingEngine.
        text::SetMultilanguageEngineFactory([engine] { return engine; });
        return engine;
    }
    std::string StoredPath() {
        platform::RegKey key;
        if (platform::RegKey::open(platform::RegRoot::CurrentUser, text::kLanguageRegistryKey, key) !=
            platform::RegResult::Ok) {
            return "<none>";
        }
        return key.getStringOr(text::kLanguageRegistryValue, "<none>");
    }
    std::string CompiledDir() { return m_dataDir + "/vpadmin/lang"; }
    std::vector<std::string> m_messages;
};

TEST_F(console_textBinding, FirstStartWritesDefaultPathCompilesAndOpensEnglish) {
    WriteSource("English.txt", kSmallEnglish);
    CountingEngine* engine = UseCountingEngine();
    text::InitMultilanguage(false);
    ASSERT_TRUE(text::IsMultilanguageReady());
    EXPECT_TRUE(m_messages.empty());
    // Nothing had been stored before, so the binding must have written the default path itself.
    EXPECT_EQ(StoredPath(), CompiledDir() + "/English.lng");
    EXPECT_TRUE(fs::exists(CompiledDir() + "/English.lng"));
    EXPECT_EQ(text::GetSectionText("GENERIC", "APPNAME"), "Test Console");
    EXPECT_EQ(text::GetEngineLanguageId(), 9);
    EXPECT_EQ(text::GetEngineSubLanguageId(), 1);

    // A second start does nothing: no second engine, no second compile.
    text::InitMultilanguage(false);
    // The count covers both starts, so 1 means that the second start did not compile again.
    EXPECT_EQ(engine->compiles, 1);
    EXPECT_EQ(text::MultilanguageEngine(), engine);
}

// Only the file name of a stored path counts: "/elsewhere/old/Deutsch.lng" and plain "Deutsch.lng"
// both become Deutsch.lng in the compiled folder.
TEST_F(console_textBinding, StoredPathIsMovedIntoTheCompiledFolder) {
    struct Case {
        const char* stored;
        const char* expectedName;
    };
    const Case cases[] = {
        {"/elsewhere/old/Deutsch.lng", "Deutsch.lng"}, {"Deutsch.lng", "Deutsch.lng"},  // no folder at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        text::SetLanguageFilePath(c.stored);
        const std::string expected = CompiledDir() + "/" + c.expectedName;
        // Asking for the path is enough to correct the stored value; no start of the engine is
        // needed.
        EXPECT_EQ(text::GetLanguageFilePath(false), expected);
        EXPECT_EQ(StoredPath(), expected);  // written back before use
    }
}

TEST_F(console_textBinding, LanguageSourceIsFoundWithoutRegardToCase) {
    WriteSource("English.txt", kSmallEnglish);
    WriteSource("DEUTSCH.TXT", "LANGUAGE_CODE\t7\nSUBLANGUAGE_CODE\t1\n[GENERIC]\nAPPNAME\tKonsole\n");
    // The source is looked up by the name of the compiled file with .txt in place of .lng.
    // Deutsch.lng thus leads to DEUTSCH.TXT, while the stored path keeps its own spelling.
    text::SetLanguageFilePath(CompiledDir() + "/Deutsch.lng");
    text::InitMultilanguage(false);
    ASSERT_TRUE(text::IsMultilanguageReady());
    EXPECT_EQ(text::GetSectionText("GENERIC", "APPNAME"), "Konsole");
    EXPECT_EQ(text::GetEngineLanguageId(), 7);
    EXPECT_EQ(StoredPath(), CompiledDir() + "/Deutsch.lng");
}

TEST_F(console_textBinding, MissingSourceFallsBackToEnglishAndRemovesStaleCompiledFile) {
    WriteSource("english.txt", kSmallEnglish);  // found whatever its case
    fs::create_directories(CompiledDir());
    const std::string stale = CompiledDir() + "/Francais.lng";
    // The stream is a temporary and closes at the end of the statement, so the file is complete on
    // disk before the start.
    std::ofstream(stale) << "old";
    text::SetLanguageFilePath(stale);

    text::InitMultilanguage(false);
    ASSERT_TRUE(text::IsMultilanguageReady());
    // There is no source for Francais, so its compiled file can no longer be renewed. It is
    // deleted, the stored path changes to English, and English is compiled and opened.
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(StoredPath(), CompiledDir() + "/English.lng");
    EXPECT_EQ(text::GetSectionText("GENERIC", "APPNAME"), "Test Console");
}

TEST_F(console_textBinding, FallbackNeverRemovesAFileThatIsNotACompiledLanguage) {
    WriteSource("English.txt", kSmallEnglish);
    fs::create_directories(CompiledDir());
    // The name does not end in .lng. The start falls back to English as with a missing source, but
    // it must leave this file where it is.
    const std::string other = CompiledDir() + "/settings.dat";
    std::ofstream(other) << "keep me";
    text::SetLanguageFilePath(other);
    text::InitMultilanguage(false);
    EXPECT_TRUE(text::IsMultilanguageReady());
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(StoredPath(), CompiledDir() + "/English.lng");
}

// Fails one step of the start at a time. Failures to compile and to open share one message;
// creating and initialising the engine have their own.
TEST_F(console_textBinding, StartFailuresShowTheLiteralMessageAndLeaveTheEngineNotReady) {
    struct Case {
        const char* name;
        bool noEngine;
        int initializeResult, compileResult, openResult;
        const char* message;
    };
    const Case cases[] = {
        {"engine cannot be created", true, 0, 0, 0, text::kMsgCannotCreateEngine},
        {"initialise fails", false, -1, 0, 0, text::kMsgCannotInitialise},
        {"compile fails", false, 0, -3, 0, text::kMsgCannotOpenLanguage},
        {"open fails", false, 0, 0, -6, text::kMsgCannotOpenLanguage},
    };
    WriteSource("English.txt", kSmallEnglish);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new start, so whatever the last one left in the binding is released
        // first and its messages are cleared.
        text::ReleaseMultilanguage();
        m_messages.clear();
        if (c.noEngine) {
            text::SetMultilanguageEngineFactory([] { return nullptr; });
        } else {
            // The results are set before InitMultilanguage, which makes the calls they replace. A
            // 0 lets the real engine do that step, so each case gets as far as its own failure.
            CountingEngine* engine = UseCountingEngine();
            engine->initializeResult = c.initializeResult;
            engine->compileResult = c.compileResult;
            engine->openResult = c.openResult;
        }
        text::InitMultilanguage(false);
        EXPECT_FALSE(text::IsMultilanguageReady());
        ASSERT_EQ(m_messages.size(), 1u);
        // rfind with position 0 can match only at the very start, so this tests the beginning of
        // the message and allows details after it.
        EXPECT_EQ(m_messages[0].rfind(c.message, 0), 0u) << m_messages[0];
    }
}

// A source that exists but does not compile is treated unlike a missing one: the start fails
// without a fall-back, although English is available. The stored path stays as chosen, and the
// message names the file and the line.
TEST_F(console_textBinding, BadSourceKeepsTheStoredPathAndTheStartEnds) {
    WriteSource("English.txt", kSmallEnglish);
    WriteSource("Broken.txt", "[UNTERMINATED\nkey\n");
    text::SetLanguageFilePath(CompiledDir() + "/Broken.lng");
    text::InitMultilanguage(false);
    EXPECT_FALSE(text::IsMultilanguageReady());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].rfind(text::kMsgCannotOpenLanguage, 0), 0u) << m_messages[0];
    EXPECT_NE(m_messages[0].find("Broken.txt"), std::string::npos) << m_messages[0];
    EXPECT_NE(m_messages[0].find("line 1"), std::string::npos) << m_messages[0];
    EXPECT_EQ(StoredPath(), CompiledDir() + "/Broken.lng");
}

TEST_F(console_textBinding, OneBadByteInTheSourceNamesItsLine) {
    // A byte that is not UTF-8 on a line added after the English source.
    const std::string good = kSmallEnglish;
    // The English text is taken to end with a line break, so a line added after n breaks is line n
    // + 1.
    const long line = std::count(good.begin(), good.end(), '\n') + 1;
    // In UTF-8 the byte 0xE9 opens a sequence of three bytes. Here a line break follows it, so the
    // sequence is broken.
    WriteSource("English.txt", good + "BADKEY\tcaf\xE9\n");
    text::InitMultilanguage(false);
    EXPECT_FALSE(text::IsMultilanguageReady());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("English.txt"), std::string::npos) << m_messages[0];
    EXPECT_NE(m_messages[0].find("line " + std::to_string(line) + ":"), std::string::npos) << m_messages[0];
}

// A switch takes effect only when the new file compiles and opens. Until then both the open
// language and the stored path stay as they were.
TEST_F(console_textBinding, ApplyLanguageFileSwitchesAndKeepsOldFileOnFailure) {
    WriteSource("English.txt", kSmallEnglish);
    WriteSource("Deutsch.txt", "LANGUAGE_CODE\t7\n[GENERIC]\nAPPNAME\tKonsole\n[PARAMETERS]\nIDMailboxNo\tBoxnummer\n");
    WriteSource("Broken.txt", "no tab here\n");
    text::InitMultilanguage(false);
    ASSERT_TRUE(text::IsMultilanguageReady());
    // The number is tied to the id while English is open, so that the lookup after the switch
    // shows whether the engine kept it.
    text::MultilanguageEngine()->RegisterTextId(1, "IDMailboxNo");

    std::string error;
    EXPECT_FALSE(text::ApplyLanguageFile(CompiledDir() + "/Broken.lng", &error));
    EXPECT_FALSE(error.empty());
    // Here the source does not exist at all. Unlike at start-up, this is reported as a failure and
    // does not lead to a fall-back.
    EXPECT_FALSE(text::ApplyLanguageFile(CompiledDir() + "/Missing.lng", &error));
    EXPECT_EQ(text::GetSectionText("GENERIC", "APPNAME"), "Test Console");
    EXPECT_EQ(StoredPath(), CompiledDir() + "/English.lng");

    ASSERT_TRUE(text::ApplyLanguageFile(CompiledDir() + "/Deutsch.lng", &error)) << error;
    EXPECT_EQ(text::GetSectionText("GENERIC", "APPNAME"), "Konsole");
    EXPECT_EQ(text::GetTextByNumber(1), "Boxnummer");  // registrations survive the switch
    EXPECT_EQ(StoredPath(), CompiledDir() + "/Deutsch.lng");
}

// The lines are taken in file order. A primary code that differs refuses at once, and a sub code
// line settles the answer by itself. If no line has decided by the end of the file, it matches.
TEST_F(console_textBinding, LanguageFileCodesDecideAsTheirLinesSay) {
    struct Case {
        const char* name;
        const char* content;
        int primary, sub;
        bool match;
    };
    // With the sub line first, sub code 1 equals the 1 asked for, and the differing primary code 7
    // is never looked at. In the byte-order mark case the mark has to be skipped: otherwise the
    // first line would not be recognised, and a file without code lines matches every pair.
    const Case cases[] = {
        {"both codes match", "LANGUAGE_CODE\t9\nSUBLANGUAGE_CODE\t2\n", 9, 2, true},
        {"sub code differs", "LANGUAGE_CODE\t9\nSUBLANGUAGE_CODE\t2\n", 9, 1, false},
        {"primary differs, refused at once", "LANGUAGE_CODE\t7\nSUBLANGUAGE_CODE\t1\n", 9, 1, false},
        {"sub line first decides alone", "SUBLANGUAGE_CODE\t1\nLANGUAGE_CODE\t7\n", 9, 1, true},
        {"no sub line: primary alone", "LANGUAGE_CODE\t9\n[X]\nk\tv\n", 9, 5, true},
        {"no code lines match every pair", "[X]\nk\tv\n", 3, 4, true},
        {"runs of tabs and CR LF", "\t\tLANGUAGE_CODE\t\t\t9\r\nSUBLANGUAGE_CODE\t\t1\r\n", 9, 1, true},
        {"missing field reads as 0", "SUBLANGUAGE_CODE\n", 9, 0, true},
        {"byte-order mark", "\xEF\xBB\xBFLANGUAGE_CODE\t8\n", 9, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes the same file again, so the content of the case before is replaced.
        WriteSource("codes.txt", c.content);
        EXPECT_EQ(text::LanguageFileHasCodes(m_langDir + "/codes.txt", c.primary, c.sub), c.match);
    }
    // A file that cannot be read does not match, not even for 0 and 0, the values a missing field
    // would give.
    EXPECT_FALSE(text::LanguageFileHasCodes(m_langDir + "/absent.txt", 0, 0));
}

// Codes 7 and 1 are found in the language folder, and 16 and 1 only in the prompt folder. 12 and 1
// are in neither, so the path of the English source comes back instead of an empty one.
TEST_F(console_textBinding, FindLanguageFileForCodesSearchesLanguageThenPromptFolder) {
    WriteSource("English.txt", "LANGUAGE_CODE\t9\nSUBLANGUAGE_CODE\t1\n");
    WriteSource("Deutsch.txt", "LANGUAGE_CODE\t7\nSUBLANGUAGE_CODE\t1\n");
    fs::create_directories(m_langDir + "/Old.txt");  // a folder is never a language
    const std::string promptDir = m_root + "/Prompt Language";
    fs::create_directories(promptDir);
    // The temporary stream closes here, so the file can be read by the searches below.
    std::ofstream(promptDir + "/Italiano.txt") << "LANGUAGE_CODE\t16\nSUBLANGUAGE_CODE\t1\n";

    EXPECT_EQ(text::FindLanguageFileForCodes(7, 1), m_langDir + "/Deutsch.txt");
    EXPECT_EQ(text::FindLanguageFileForCodes(16, 1), promptDir + "/Italiano.txt");
    EXPECT_EQ(text::FindLanguageFileForCodes(12, 1), m_langDir + "/English.txt");
}

}  // namespace
