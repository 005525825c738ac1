/*
 * Tests the core's translated texts: lookup by key, the general and backup error tables, the day
 * names, and the marker texts used when a lookup fails. Most tests build an in-memory language,
 * install it through a scoped language fixture, fill the tables and then compare the rows or
 * formatted descriptions. The fill step matters, because tables hold the texts found when they
 * were filled and don't follow a later change of language. The language engine and the day table
 * are shared by the whole process, so the test fixture releases both after each test.
 */
#include "core/foundation/coretext.h"
#include "core/foundation/textformat.h"
#include "core/foundation/vmexception.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The number is padded to two digits, so key(3) ends in "03" and key(53) in "53".
std::string key(int n) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "IDNewMessageErrorTable%02d", n);
    return buf;
}

// A language with a distinct text for every row, day and fallback.
cftest::Entries testLanguage(const std::string& generalFormat = "E%d: %s",
                             const std::string& backupFormat = "B%u - %s") {
    cftest::Entries e;
    // One section serves both tables. Numbers 24 and 54 are the two formats, which is why the row
    // loops step around them.
    auto& globals = e["INCODE.OR.GLOBALS"];
    for (int n = 0; n <= 23; ++n) globals[key(n)] = "general " + std::to_string(n);
    for (int n = 25; n <= 53; ++n) globals[key(n)] = "backup key " + std::to_string(n);
    globals[key(55)] = "backup key 55";
    globals[key(24)] = generalFormat;
    globals[key(54)] = backupFormat;
    for (int d = 0; d < 7; ++d) globals["IDNewMessageCommonTypes0" + std::to_string(d)] = "day " + std::to_string(d);
    e["OSTRELL"]["IDNewMessageNoUserLevelAnswer"] = "no user level answer";
    e["OSTRELL"]["IDNewMessageUnknownResult"] = "unknown result";
    e["OSTRELL"]["IDInternalError"] = "internal error";
    return e;
}

// Releases the shared state even when an assertion ended the test early, so no engine or day name
// carries over into the next test.
class CoreFoundationCoreText : public ::testing::Test {
protected:
    void TearDown() override {
        ZAZEZIZUDIZuro::ReleaseOstrellMultilanguage();
        ReleaseGlobalDays();
    }
};

TEST_F(CoreFoundationCoreText, MarkersWithoutEngineAndForMissingKeys) {
    EXPECT_EQ("***  Error ***", GetCoreText("IDInternalError"));
    EXPECT_EQ("***  Error ***", VMUserException().TranslateException());
    // Filling without an engine still works: each lookup yields the marker, and the marker is what
    // row 3 then holds.
    InitGlobalErrorTable();
    EXPECT_EQ("***  Error ***", vmGetErrorRowText(3));

    cftest::LanguageFixture lang(testLanguage());
    EXPECT_EQ("internal error", GetCoreText("IDInternalError"));
    EXPECT_EQ("internal error", VMUserException().TranslateException());
    // With an engine present, a missing key and a missing section give the same marker, which
    // differs from the one for having no engine.
    EXPECT_EQ("*** Not found ***", GetCoreText("IDNoSuchKey"));
    EXPECT_EQ("*** Not found ***", GetCoreSectionText("NO.SUCH.SECTION", "IDInternalError"));

    // Handing over a null engine releases the one held.
    ZAZEZIZUDIZuro::SetOstrellMultilanguage(nullptr);
    EXPECT_FALSE(VMHasCoreMultilanguage());
    EXPECT_EQ("***  Error ***", GetCoreText("IDInternalError"));
}

TEST_F(CoreFoundationCoreText, EveryResultCodeHasADescription) {
    cftest::LanguageFixture lang(testLanguage());
    InitGlobalErrorTable();
    InitGlobalBackupErrorTable();

    // Code 8, for example, puts 8 and row 8 into "E%d: %s" and gives "E8: general 8".
    for (long code = 0; code <= 23; ++code)
        EXPECT_EQ("E" + std::to_string(code) + ": general " + std::to_string(code), vmGetErrorDescription(code));
    // Codes without a row: 26 has its own text, others the unknown text.
    EXPECT_EQ("E26: no user level answer", vmGetErrorDescription(26));
    // 24 is the first code past the table. Its key holds the format, which must not be taken for a
    // row.
    EXPECT_EQ("E24: unknown result", vmGetErrorDescription(24));
    EXPECT_EQ("E-1: unknown result", vmGetErrorDescription(-1));
    EXPECT_EQ("E1000: unknown result", vmGetErrorDescription(1000));

    // Backup rows 0..28 use keys 25..53, row 29 key 55; key 54 is the format.
    EXPECT_EQ("B0 - backup key 25", vmGetBackupErrorDescription(0));
    EXPECT_EQ("B28 - backup key 53", vmGetBackupErrorDescription(28));
    EXPECT_EQ("B29 - backup key 55", vmGetBackupErrorDescription(29));
    EXPECT_EQ("B30 - unknown result", vmGetBackupErrorDescription(30));
}

TEST_F(CoreFoundationCoreText, TablesKeepTheLanguageOfTheirFill) {
    {
        cftest::LanguageFixture lang(testLanguage());
        InitGlobalErrorTable();
    }
    // Only row 8 differs between the languages, so it shows which fill the table came from.
    cftest::Entries other = testLanguage();
    other["INCODE.OR.GLOBALS"][key(8)] = "other language";
    cftest::LanguageFixture lang(other);
    EXPECT_EQ("general 8", vmGetErrorRowText(8));
    InitGlobalErrorTable();
    EXPECT_EQ("other language", vmGetErrorRowText(8));
}

TEST_F(CoreFoundationCoreText, BadPlaceholderInTranslationGivesMarker) {
    // In turn: arguments swapped, one argument too many, a %n, and a float where text is passed.
    // Each must be refused before formatting, since a mismatch with the real arguments is
    // undefined behaviour.
    const char* badFormats[] = {"%s: %d", "%d %s %s", "%n%s", "%d: %f"};
    for (const char* bad : badFormats) {
        SCOPED_TRACE(bad);
        cftest::LanguageFixture lang(testLanguage(bad, bad));
        InitGlobalErrorTable();
        InitGlobalBackupErrorTable();
        EXPECT_EQ(vm::kBadFormatText, vmGetErrorDescription(8));
        // Code 26 takes its text from another key but goes through the same format, so it gives
        // the marker too.
        EXPECT_EQ(vm::kBadFormatText, vmGetErrorDescription(26));
        EXPECT_EQ(vm::kBadFormatText, vmGetBackupErrorDescription(3));
        ZAZEZIZUDIZuro::ReleaseOstrellMultilanguage();
    }
}

TEST_F(CoreFoundationCoreText, DayNamesAreNullEndedAndRefilled) {
    ReleaseGlobalDays();  // harmless with nothing filled
    for (char* day : g_days) EXPECT_EQ(nullptr, day);
    {
        cftest::LanguageFixture lang(testLanguage());
        InitGlobalDays();
        InitGlobalDays();  // the first set is freed (the sanitizer build checks)
        for (int d = 0; d < 7; ++d) EXPECT_STREQ(("day " + std::to_string(d)).c_str(), g_days[d]);
        EXPECT_EQ(nullptr, g_days[7]);
    }
    // The language went out of scope above, so this refill finds no engine and replaces the day
    // names with the marker.
    InitGlobalDays();
    EXPECT_STREQ("***  Error ***", g_days[6]);
    ReleaseGlobalDays();
    EXPECT_EQ(nullptr, g_days[0]);
}

// The shipped English file holds every key the core library asks for, and
// its description formats take the code and the row text.
TEST_F(CoreFoundationCoreText, ShippedEnglishFileCoversTheCoreKeys) {
    const char* langDir = std::getenv("VP_LANG_DIR");
    // An empty variable counts as unset and falls back to the built-in directory.
    if (!langDir || !*langDir) langDir = CF_LANG_DIR;
    IQMORVMultilanguageEngine* engine = CreateMultilanguageEngine();
    ASSERT_EQ(0, engine->OpenLanguageFile(std::string(langDir) + "/English.lng"));
    ZAZEZIZUDIZuro::SetOstrellMultilanguage(engine);
    // Drops the test's own reference. The lookups below still work through the engine held by the
    // core.
    engine->Release();

    InitGlobalErrorTable();
    InitGlobalBackupErrorTable();
    InitGlobalDays();
    // Mixes codes that have a row with 26 and 99, which have none, so the substitute texts are
    // checked in the shipped file as well.
    for (long code : {0L, 1L, 8L, 14L, 23L, 26L, 99L}) {
        SCOPED_TRACE(code);
        _VM::CString text = vmGetErrorDescription(code);
        EXPECT_EQ(std::string::npos, text.str().find("***")) << text.str();
        EXPECT_NE(std::string::npos, text.str().find(std::to_string(code))) << text.str();
    }
    // Ends at 30, one past the last backup row, to include the unknown text.
    for (long code = 0; code <= 30; ++code)
        EXPECT_EQ(std::string::npos, vmGetBackupErrorDescription(code).str().find("***")) << code;
    for (int n = 0; n <= 55; ++n)
        EXPECT_NE("*** Not found ***", GetCoreSectionText("INCODE.OR.GLOBALS", key(n).c_str())) << n;
    for (int d = 0; d < 7; ++d) EXPECT_STRNE("*** Not found ***", g_days[d]);
    for (const char* k :
         {"IDInternalError", "IDFileException", "IDNewMessageNoUserLevelAnswer", "IDNewMessageUnknownResult"})
        EXPECT_NE("*** Not found ***", GetCoreText(k)) << k;
    EXPECT_NE("*** Not found ***", GetCoreSectionText("MESSAGEBOX", "IDNewMessageOrvPbxIntegrationStructures02"));
}

}  // namespace
