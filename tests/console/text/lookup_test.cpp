// Text lookup: by id name, section and key, number; marker texts; derived lookups.
#include "console/text/multilanguage.h"
#include "console/text/text_lookup.h"
#include "outside/mlengine/mlengine.h"
#include "text_fixture.h"

#include <filesystem>
#include <chrono>
#include <fstream>
#include <string>

namespace {

// SetUp only writes the small English source and leaves the engine stopped. Tests that need
// registered ids call Start; the others depend on beginning without an engine.
class console_textLookup : public text_test::LanguageFolders {
protected:
    void SetUp() override {
        LanguageFolders::SetUp();
        WriteSource("English.txt", text_test::kSmallEnglish);
    }
    // Registers just the ids the cases need. Id 2 gets a name that has no text in the source, and
    // number 1 is given both to a text and to an enumeration, to show that the two number spaces
    // do not mix. The ASSERT guards the use of the engine pointer below it.
    void Start() {
        text::InitMultilanguage(false);
        ASSERT_TRUE(text::IsMultilanguageReady());
        IQMORVMultilanguageEngine* e = text::MultilanguageEngine();
        e->RegisterTextId(1, "IDMailboxNo");
        e->RegisterTextId(2860, "IDValue1");
        e->RegisterTextId(2, "IDNoTextForThis");
        e->RegisterEnumId(1, "IDCOSMessLen_Enum1");
    }
};

TEST_F(console_textLookup, FoundTextsAndMarkersForMissingOnes) {
    Start();
    struct Case {
        const char* name;
        std::string got, expected;
    };
    // A missing text never gives an empty string but a marker that repeats what was asked for.
    // Section look-ups put the key in it, even when the section is what is missing, and number
    // look-ups put the number: registered id 2 gives "*** 2 not found ***", without its name.
    const Case cases[] = {
        {"id name", text::GetTranslatedText("IDMailboxNo"), "Mailbox number"},
        {"missing id name", text::GetTranslatedText("IDNoSuchKey"), "*** IDNoSuchKey not found ***"},
        {"section and key", text::GetSectionText("GENERIC", "APPNAME"), "Test Console"},
        {"missing key names the key, not the section", text::GetSectionText("GENERIC", "NOPE"),
         "*** NOPE not found ***"},
        {"missing section", text::GetSectionText("NO.SECTION", "APPNAME"), "*** APPNAME not found ***"},
        {"number", text::GetTextByNumber(2860), "Value one"},
        {"unregistered number", text::GetTextByNumber(115), "*** 115 not found ***"},
        {"registered number without text", text::GetTextByNumber(2), "*** 2 not found ***"},
        {"enumeration number", text::GetEnumTextByNumber(1), "Unlimited length"},
        {"enumeration and text ids are separate", text::GetTextByNumber(1), "Mailbox number"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST_F(console_textLookup, WithoutAnEngineSectionLookupGivesErrorMarker) {
    // None of these four look-ups may start the engine, unlike GetSectionText. The section forms
    // return the error marker, while look-ups by name and number return the usual not-found
    // marker. The null check has to come last, since it proves that no call before it started an
    // engine.
    EXPECT_EQ(text::GetSectionTextNoStart("GENERIC", "APPNAME"), text::kMarkerError);
    EXPECT_EQ(text::GetSectionTextReplaced("TEXTS", "Place", "1", "<mbx>"), text::kMarkerError);
    EXPECT_EQ(text::GetTranslatedText("IDMailboxNo"), "*** IDMailboxNo not found ***");
    EXPECT_EQ(text::GetTextByNumber(7), "*** 7 not found ***");
    EXPECT_EQ(text::MultilanguageEngine(), nullptr);
}

TEST_F(console_textLookup, FirstSectionLookupStartsTheEngine) {
    // No Start here: GetSectionText brings the engine up by itself, and a look-up by section and
    // key needs no registered ids.
    EXPECT_EQ(text::GetSectionText("GENERIC", "APPNAME"), "Test Console");
    EXPECT_TRUE(text::IsMultilanguageReady());
}

TEST_F(console_textLookup, DerivedLookupsOnSectionTexts) {
    Start();
    // Item, word and line indexes count from 0, so item 1 is the second.
    EXPECT_EQ(text::GetSectionListItem("TEXTS", "List", 1), "beta");
    EXPECT_EQ(text::GetSectionWordItem("TEXTS", "Words", 2), "three");
    EXPECT_EQ(text::GetSectionTextInParentheses("TEXTS", "Paren"), "(bytes)");
    EXPECT_EQ(text::GetSectionTextWithoutLastWord("TEXTS", "Paren"), "Size");
    EXPECT_EQ(text::GetSectionTextCapitalized("TEXTS", "Mixed"), "status report");
    EXPECT_EQ(text::GetSectionTextFromLine("TEXTS", "Lines", 1), "second");
    EXPECT_EQ(text::GetSectionTextReplaced("TEXTS", "Place", "204", "<mbx>"), "Send to 204 now");
    // A missing key's marker goes through the cutting rule like any text.
    EXPECT_EQ(text::GetSectionTextWithoutLastWord("TEXTS", "Nope"), "*** Nope not found");
}

TEST(console_textTextCutting, ItemsWordsParenthesesLines) {
    struct Case {
        const char* name;
        std::string got, expected;
    };
    const Case cases[] = {
        {"list item 0", text::TextListItem("\"a, b, c\"", 0), "a"},
        {"list item 1 trimmed", text::TextListItem("\"a , b , c\"", 1), "b"},
        {"list last item keeps trailing blanks", text::TextListItem("a, b, c  ", 2), "c  "},
        {"list index too large", text::TextListItem("\"a, b, c\"", 3), text::kMarkerIndexTooLarge},
        {"single item has no comma", text::TextListItem("alone", 0), text::kMarkerNoComma},
        {"trailing comma", text::TextListItem("a, b,", 1), text::kMarkerNoComma},
        {"trailing comma, first item", text::TextListItem("a, b,", 0), "a"},
        {"two items", text::TextListItem("a,b", 1), "b"},
        {"empty text", text::TextListItem("", 0), text::kMarkerNoComma},
        {"only quotes", text::TextListItem("\"\"\"", 0), text::kMarkerNoComma},
        {"word item 2", text::TextWordItem("one two three", 2), "three"},
        {"two blanks give empty item", text::TextWordItem("one  two", 1), ""},
        {"word without blank", text::TextWordItem("one", 0), text::kMarkerNoBlank},
        {"word index too large", text::TextWordItem("one two", 5), text::kMarkerIndexTooLarge},
        {"parentheses", text::TextInParentheses("Size (bytes) (x)"), "(bytes)"},
        {"close before open", text::TextInParentheses("a) b (c"), text::kMarkerNoParentheses},
        {"no parentheses", text::TextInParentheses("plain"), text::kMarkerNoParentheses},
        {"without last word", text::TextWithoutLastWord("first second third"), "first second"},
        {"single word stays", text::TextWithoutLastWord("single"), "single"},
        {"from line 0", text::TextFromLine("a\r\n\r\nb", 0), "a\r\n\r\nb"},
        {"from line 1 over CR LF pairs", text::TextFromLine("a\r\n\r\nb", 1), "b"},
        {"line beyond the last", text::TextFromLine("a\nb", 2), ""},
        {"trailing break", text::TextFromLine("a\n", 1), ""},
        {"capitalized", text::CapitalizedText("hELLO World"), "hello world"},
        {"capitalized keeps a non-ASCII first letter", text::CapitalizedText("ÄNDERN"), "Ändern"},
        {"capitalized empty", text::CapitalizedText(""), ""},
        {"replace first placeholder", text::TextReplaced("%1 and %1", "x", "%1", "%2"), "x and x"},
        {"second placeholder when first absent", text::TextReplaced("a %2", "x", "%1", "%2"), "a x"},
        {"no second placeholder given", text::TextReplaced("a %2", "x", "%1", ""), "a %2"},
        {"value holding the placeholder", text::TextReplaced("<m>", "<m><m>", "<m>", ""), "<m><m>"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

}  // namespace

namespace {

// Every start compiles the source again: a compiled file newer than the
// source that holds other texts (copied in, or left by another program
// version) is replaced, an edited source shows, a damaged compiled file is
// made again.
TEST_F(console_textLookup, EveryStartCompilesTheSourceAgain) {
    namespace fs = std::filesystem;
    // The first start creates the compiled file, whose path the later steps use to overwrite and
    // damage it.
    text::InitMultilanguage(false);
    ASSERT_TRUE(text::IsMultilanguageReady());
    const std::string compiled = text::GetLanguageFilePath(false);
    ASSERT_TRUE(fs::exists(compiled));

    std::string other = text_test::kSmallEnglish;
    const size_t name = other.find("Test Console");
    // replace() would throw on npos; the ASSERT gives a clear failure if the fixture text changes.
    // The 12 is the length of "Test Console".
    ASSERT_NE(name, std::string::npos);
    other.replace(name, 12, "Stale Console");
    WriteSource("Other.txt", other);
    // Compiles other texts straight over the compiled file while English.txt still says "Test
    // Console", so the two now disagree.
    ASSERT_EQ(text::MultilanguageEngine()->CompileLanguageFile(m_langDir + "/Other.txt", compiled), 0);
    // An hour ahead of now makes the compiled file look newer than the source. A start that
    // trusted file times would keep it and show "Stale Console".
    fs::last_write_time(compiled, fs::file_time_type::clock::now() + std::chrono::hours(1));
    // The engine is released first so that the next InitMultilanguage is a real new start.
    text::ReleaseMultilanguage();
    text::InitMultilanguage(false);
    EXPECT_TRUE(text::IsMultilanguageReady());
    EXPECT_EQ(text::GetSectionText("GENERIC", "APPNAME"), "Test Console");

    text::ReleaseMultilanguage();
    std::string edited = text_test::kSmallEnglish;
    const size_t at = edited.find("Test Console");
    ASSERT_NE(at, std::string::npos);
    edited.replace(at, 12, "Edited Console");
    // This time the source changes and the compiled file is left from the start before, so the new
    // text can only come from compiling again.
    WriteSource("English.txt", edited);
    text::InitMultilanguage(false);
    EXPECT_TRUE(text::IsMultilanguageReady());
    EXPECT_EQ(text::GetSectionText("GENERIC", "APPNAME"), "Edited Console");

    text::ReleaseMultilanguage();
    // The temporary stream closes at the end of this statement, so the damaged content is on disk
    // before the next start. English.txt still holds the edited text, which is why "Edited
    // Console" is expected again.
    std::ofstream(compiled, std::ios::trunc) << "damaged";
    text::InitMultilanguage(false);
    EXPECT_TRUE(text::IsMultilanguageReady());
    EXPECT_EQ(text::GetSectionText("GENERIC", "APPNAME"), "Edited Console");
}

}  // namespace
