/*
 * Checks the language-text engine along its whole path, from a source text through the compiled
 * .lng form to lookups on the opened file. The fixture gives each of its tests a fresh folder
 * where a sample source is already compiled and open. A test that writes another source must
 * compile and open it again before the new texts show. The tests on damaged sources and damaged
 * compiled files also expect the file already open to go on answering. Byte offsets, entry counts
 * and section numbers used further down follow from the sample source, so a change to it can break
 * them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "outside/mlengine/langfile.h"
#include "outside/mlengine/mlengine.h"
#include "tests/support/read_file.h"

namespace fs = std::filesystem;
using namespace mlengine;
using ::testing::HasSubstr;

namespace {

// The source most tests compile: top-level codes, escapes, a continued section, an id
// name present in two sections, aligned columns.
const char kSource[] =
    "\xEF\xBB\xBF"
    "LANGUAGE_CODE\t7\r\n"
    "SUBLANGUAGE_CODE\t1\r\n"
    "; comment\n"
    "\n"
    "[GENERIC]\n"
    "APPNAME\tVoice Admin\n"
    "Escapes\tline1\\nline2\\ttabbed \\\\ back\n"
    "Empty\t\n"
    "  ; indented comment\n"
    "[PARAMETERS]\n"
    "IDMailboxNo\t\t\tMailbox number\n"
    "IDShared\tfrom parameters\n"
    "[DIALOGS.IDD_TEST]\n"
    "CAPTION\tTest dialog\n"
    "IDC_FIRST\tFirst\n"
    "[PARAMETERS.ENUM]\n"
    "IDEnumYes\tYes\n"
    "IDShared\tfrom enum\n"
    "[DIALOGS.IDD_TEST]\n"
    "IDC_SECOND\tSecond \xC3\xBC\n";

// A private folder that lives as long as the object and goes with all its content. One test counts
// the files in it, so a helper must not leave extra files there.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("XDG_CACHE_HOME");
        // An empty XDG_CACHE_HOME counts as unset and falls back to the system's temporary folder.
        fs::path root = base && *base ? fs::path(base) : fs::temp_directory_path();
        fs::create_directories(root);
        // mkdtemp overwrites the six X characters in place, so the template must be a writable
        // string that ends in them. The finished name is then what m_path keeps.
        std::string templ = (root / "mlengineXXXXXX").string();
        if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        m_path = templ;
    }
    ~TempDir() {
        // The error_code form of remove_all reports a failure instead of throwing it; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Binary mode and the explicit length put the bytes on disk exactly as given, "\r\n" and an
// embedded NUL included. The bad-source and corrupt-file tests depend on that.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
    return testsupport::ReadFileText(path);
}

// The engine deletes itself when its reference count reaches zero, so the smart pointer gives back
// its reference with Release and must not use delete. It takes over the one reference a new engine
// starts with.
struct EngineDeleter {
    void operator()(IQMORVMultilanguageEngine* e) const { e->Release(); }
};
using EnginePtr = std::unique_ptr<IQMORVMultilanguageEngine, EngineDeleter>;

class mlengineTest : public ::testing::Test {
protected:
    // The order matters: compiling needs the source on disk and opening needs the compiled file. A
    // failed ASSERT here keeps the test's body from running on a half-prepared engine.
    void SetUp() override {
        m_source = m_dir / "Test.txt";
        m_compiled = m_dir / "Test.lng";
        WriteFile(m_source, kSource);
        ASSERT_EQ(m_engine->Initialize(0, 0), kOk);
        ASSERT_EQ(m_engine->CompileLanguageFile(m_source, m_compiled), kOk);
        ASSERT_EQ(m_engine->OpenLanguageFile(m_compiled), kOk);
    }

    // EXPECT is used because ASSERT works only in functions returning void. After a failed lookup
    // the caller goes on with the empty string GetText leaves, and the message names the section
    // and key.
    std::string Text(const std::string& section, const std::string& key) {
        std::string out;
        EXPECT_EQ(m_engine->GetText(section, key, out), kOk) << section << "/" << key;
        return out;
    }

    // Collects entries until any status other than kOk. A section that is missing and one that
    // ends both stop the loop quietly, so callers compare the whole list. It also replaces the
    // calling thread's current walk on this engine.
    std::vector<std::pair<std::string, std::string>> Walk(const std::string& section) {
        std::vector<std::pair<std::string, std::string>> all;
        std::string k, v;
        for (int32_t rc = m_engine->GetFirstEntry(section, k, v); rc == kOk; rc = m_engine->GetNextEntry(k, v))
            all.emplace_back(k, v);
        return all;
    }

    // Members are destroyed in reverse order, so the engine is released before the folder with its
    // files is removed.
    TempDir m_dir;
    std::string m_source, m_compiled;
    EnginePtr m_engine{CreateMultilanguageEngine()};
};

TEST_F(mlengineTest, LooksUpBySectionAndKey) {
    EXPECT_EQ(Text("GENERIC", "APPNAME"), "Voice Admin");
    // In the file these are backslash pairs, since the C++ literal doubles each backslash;
    // compiling turns them into a real newline, a tab and a single backslash.
    EXPECT_EQ(Text("GENERIC", "Escapes"), "line1\nline2\ttabbed \\ back");
    EXPECT_EQ(Text("GENERIC", "Empty"), "");
    EXPECT_EQ(Text("PARAMETERS", "IDMailboxNo"), "Mailbox number");  // tab run is one separator
    EXPECT_EQ(Text("DIALOGS.IDD_TEST", "IDC_SECOND"), "Second \xC3\xBC");
    // Lines before the first section header belong to a section with an empty name.
    EXPECT_EQ(Text("", "LANGUAGE_CODE"), "7");

    // The old content shows that a failed lookup clears the output, so a caller cannot go on using
    // the text of an earlier call.
    std::string out = "stale";
    EXPECT_EQ(m_engine->GetText("GENERIC", "Missing", out), kKeyNotFound);
    EXPECT_EQ(out, "");
    EXPECT_EQ(m_engine->GetText("NOSECTION", "APPNAME", out), kSectionNotFound);
    EXPECT_EQ(m_engine->GetText("generic", "APPNAME", out), kSectionNotFound);  // case counts
    EXPECT_EQ(m_engine->GetItemText("DIALOGS.IDD_TEST", "CAPTION", out), kOk);
    EXPECT_EQ(out, "Test dialog");
    // The section holds three entries, so "2" would find one if it were taken as a position. It is
    // looked up as a key, and no such key exists.
    EXPECT_EQ(m_engine->GetItemText("DIALOGS.IDD_TEST", "2", out), kKeyNotFound);
}

TEST_F(mlengineTest, IdNameFindsFirstSectionHoldingIt) {
    std::string out;
    EXPECT_EQ(m_engine->GetTextById("IDMailboxNo", out), kOk);
    EXPECT_EQ(out, "Mailbox number");
    // The name stands in PARAMETERS and again in PARAMETERS.ENUM; the section that comes first in
    // the file wins.
    EXPECT_EQ(m_engine->GetTextById("IDShared", out), kOk);
    EXPECT_EQ(out, "from parameters");
    EXPECT_EQ(m_engine->GetTextById("IDC_SECOND", out), kOk);  // in the continued section
    EXPECT_EQ(out, "Second \xC3\xBC");
    EXPECT_EQ(m_engine->GetTextById("IDNoSuchText", out), kIdNotFound);
    EXPECT_EQ(out, "");
}

// Text numbers and enum numbers are separate maps, so 1 can mean a different name in each. A
// lookup first turns the number into a name, then finds that name in the open file, and each step
// has its own failure status.
TEST_F(mlengineTest, NumbersResolveThroughTheirOwnVocabulary) {
    m_engine->RegisterTextId(1, "IDMailboxNo");
    // Registering does not look into the file. The missing name shows only at lookup, as
    // kIdNotFound for number 2, while number 3, never registered, gives kNotRegistered.
    m_engine->RegisterTextId(2, "IDNotInFile");
    m_engine->RegisterEnumId(1, "IDEnumYes");
    std::string out;
    EXPECT_EQ(m_engine->GetTextByNumber(1, out), kOk);
    EXPECT_EQ(out, "Mailbox number");
    EXPECT_EQ(m_engine->GetEnumTextByNumber(1, out), kOk);
    EXPECT_EQ(out, "Yes");
    EXPECT_EQ(m_engine->GetTextByNumber(2, out), kIdNotFound);
    EXPECT_EQ(m_engine->GetTextByNumber(3, out), kNotRegistered);
    // Number 2 is registered as a text but not as an enum, so the enum lookup must not fall back
    // to the text names.
    EXPECT_EQ(m_engine->GetEnumTextByNumber(2, out), kNotRegistered);
    EXPECT_EQ(m_engine->RegisterTextId(4, ""), kErrorInvalidArgument);

    m_engine->RegisterTextId(1, "IDShared");  // registering again replaces the name
    EXPECT_EQ(m_engine->GetTextByNumber(1, out), kOk);
    EXPECT_EQ(out, "from parameters");
}

// Control ids map a name to a number, the other way round from text ids, and the name's case
// counts.
TEST_F(mlengineTest, ControlIds) {
    m_engine->RegisterControlId("IDC_FIRST", 1124);
    m_engine->RegisterControlId("IDC_SECOND", 1124);  // a number may have several names
    int32_t id = -1;
    EXPECT_EQ(m_engine->GetControlId("IDC_FIRST", id), kOk);
    EXPECT_EQ(id, 1124);
    EXPECT_EQ(m_engine->GetControlId("IDC_SECOND", id), kOk);
    EXPECT_EQ(id, 1124);
    EXPECT_EQ(m_engine->GetControlId("idc_first", id), kNotRegistered);
}

TEST_F(mlengineTest, LanguageIdsAndLocale) {
    int32_t primary = 0, sub = 0;
    EXPECT_EQ(m_engine->GetPrimaryLanguage(primary), kOk);
    EXPECT_EQ(m_engine->GetSubLanguage(sub), kOk);
    EXPECT_EQ(primary, 7);
    EXPECT_EQ(sub, 1);
    std::string locale;
    EXPECT_EQ(m_engine->GetLocaleName(locale), kOk);
    // The source has no LOCALE_NAME line, so the locale is derived from the two language codes,
    // here 7 and 1.
    EXPECT_EQ(locale, "de_DE.UTF-8");

    // An explicit LOCALE_NAME is returned as written and takes precedence over the codes.
    // Compiling alone does not change what the engine answers; the file has to be opened again.
    WriteFile(m_source, "LANGUAGE_CODE\t9\nLOCALE_NAME\ten_IE.UTF-8\n[A]\nk\tv\n");
    ASSERT_EQ(m_engine->CompileLanguageFile(m_source, m_compiled), kOk);
    ASSERT_EQ(m_engine->OpenLanguageFile(m_compiled), kOk);
    EXPECT_EQ(m_engine->GetLocaleName(locale), kOk);
    EXPECT_EQ(locale, "en_IE.UTF-8");
    EXPECT_EQ(m_engine->GetSubLanguage(sub), kOk);
    EXPECT_EQ(sub, 0);  // no SUBLANGUAGE_CODE line

    // With neither codes nor a locale name the engine still answers kOk, with the neutral C.UTF-8.
    WriteFile(m_source, "[A]\nk\tv\n");
    ASSERT_EQ(m_engine->CompileLanguageFile(m_source, m_compiled), kOk);
    ASSERT_EQ(m_engine->OpenLanguageFile(m_compiled), kOk);
    EXPECT_EQ(m_engine->GetLocaleName(locale), kOk);
    EXPECT_EQ(locale, "C.UTF-8");
}

TEST_F(mlengineTest, WalkGivesSectionInFileOrder) {
    using P = std::pair<std::string, std::string>;
    // The section is written in two blocks with PARAMETERS.ENUM between them; a walk gives both
    // blocks as one run.
    EXPECT_EQ(Walk("DIALOGS.IDD_TEST"),
              (std::vector<P>{{"CAPTION", "Test dialog"}, {"IDC_FIRST", "First"}, {"IDC_SECOND", "Second \xC3\xBC"}}));
    std::string k, v;
    EXPECT_EQ(m_engine->GetFirstEntry("NOSECTION", k, v), kSectionNotFound);
    EXPECT_EQ(m_engine->GetNextEntry(k, v), kNoWalk);  // a failed start leaves no walk
    ASSERT_EQ(m_engine->GetFirstEntry("PARAMETERS.ENUM", k, v), kOk);
    ASSERT_EQ(m_engine->GetNextEntry(k, v), kOk);
    // The section has two entries, so the third step reports the end. That report also finishes
    // the walk, which is why the step after it finds none.
    EXPECT_EQ(m_engine->GetNextEntry(k, v), kEndOfSection);
    EXPECT_EQ(m_engine->GetNextEntry(k, v), kNoWalk);
}

TEST_F(mlengineTest, WalksOnTwoThreadsDoNotMix) {
    // Each thread's walk has its own position: interleaved steps of two walks must each
    // see their own section complete and in order.
    std::string k, v;
    ASSERT_EQ(m_engine->GetFirstEntry("GENERIC", k, v), kOk);
    EXPECT_EQ(k, "APPNAME");
    std::vector<std::string> other;
    // The thread is joined at once, so its complete walk falls between the first and second step
    // of this thread's walk. A position shared by both would make the next step here fail or
    // return the wrong key.
    std::thread([&] {
        std::string k2, v2;
        for (int32_t rc = m_engine->GetFirstEntry("DIALOGS.IDD_TEST", k2, v2); rc == kOk;
             rc = m_engine->GetNextEntry(k2, v2))
            other.push_back(k2);
    }).join();
    EXPECT_EQ(other, (std::vector<std::string>{"CAPTION", "IDC_FIRST", "IDC_SECOND"}));
    ASSERT_EQ(m_engine->GetNextEntry(k, v), kOk);
    EXPECT_EQ(k, "Escapes");
}

TEST_F(mlengineTest, WalkSurvivesReopen) {
    std::string k, v;
    ASSERT_EQ(m_engine->GetFirstEntry("GENERIC", k, v), kOk);
    // The walk keeps the loaded texts alive by itself, so closing the file does not end it. The
    // concurrent test below relies on this when it expects complete walks.
    m_engine->CloseLanguageFile();
    ASSERT_EQ(m_engine->GetNextEntry(k, v), kOk);  // still the file the walk started on
    EXPECT_EQ(k, "Escapes");
}

// Programs can register their ids once and then change the language: names stay with the engine
// while texts come from whichever file is open.
TEST_F(mlengineTest, RegistrationsSurviveCloseAndReopen) {
    m_engine->RegisterTextId(10, "APPNAME");
    m_engine->RegisterEnumId(10, "IDEnumYes");
    m_engine->RegisterControlId("IDC_FIRST", 1001);

    m_engine->CloseLanguageFile();
    std::string out;
    int32_t id = 0;
    EXPECT_EQ(m_engine->GetText("GENERIC", "APPNAME", out), kNoLanguageFile);
    EXPECT_EQ(m_engine->GetTextById("APPNAME", out), kNoLanguageFile);
    EXPECT_EQ(m_engine->GetTextByNumber(10, out), kNoLanguageFile);
    // The call fails before it has an entry to return, so one string can stand for both key and
    // text.
    EXPECT_EQ(m_engine->GetFirstEntry("GENERIC", out, out), kNoLanguageFile);
    EXPECT_EQ(m_engine->GetPrimaryLanguage(id), kNoLanguageFile);
    EXPECT_EQ(m_engine->GetLocaleName(out), kNoLanguageFile);
    EXPECT_EQ(m_engine->GetControlId("IDC_FIRST", id), kOk);  // not tied to the file

    // Another language on the same engine, then back after Uninitialize.
    const std::string other = m_dir / "Other.txt";
    WriteFile(other,
              "LANGUAGE_CODE\t12\n[GENERIC]\nAPPNAME\tAdministration vocale\n"
              "[PARAMETERS.ENUM]\nIDEnumYes\tOui\n");
    ASSERT_EQ(m_engine->CompileLanguageFile(other, m_dir / "Other.lng"), kOk);
    ASSERT_EQ(m_engine->OpenLanguageFile(m_dir / "Other.lng"), kOk);
    EXPECT_EQ(m_engine->GetTextByNumber(10, out), kOk);
    EXPECT_EQ(out, "Administration vocale");
    EXPECT_EQ(m_engine->GetEnumTextByNumber(10, out), kOk);
    EXPECT_EQ(out, "Oui");

    // Registrations outlast even Uninitialize; after the new start only the language file has to
    // be opened again.
    m_engine->Uninitialize();
    ASSERT_EQ(m_engine->Initialize(0, 0), kOk);
    ASSERT_EQ(m_engine->OpenLanguageFile(m_compiled), kOk);
    EXPECT_EQ(m_engine->GetTextByNumber(10, out), kOk);
    EXPECT_EQ(out, "Voice Admin");
    EXPECT_EQ(m_engine->GetControlId("IDC_FIRST", id), kOk);
    EXPECT_EQ(id, 1001);
}

// The files on disk are Test.txt and Lower.lng. Both reading a source and opening a compiled file
// must match the name without regard to case.
TEST_F(mlengineTest, FilesAreFoundIgnoringCase) {
    // The programs name "english.txt" where the file is "English.txt".
    ASSERT_EQ(m_engine->CompileLanguageFile(m_dir / "test.TXT", m_dir / "Lower.lng"), kOk);
    EXPECT_EQ(m_engine->OpenLanguageFile(m_dir / "LOWER.lng"), kOk);
    EXPECT_EQ(Text("GENERIC", "APPNAME"), "Voice Admin");
}

// One faulty source. The name becomes part of the test's name, so it may hold only letters and
// digits; the text is a std::string so that it can contain a NUL.
struct BadSource {
    const char* name;
    std::string text;
    const char* reason;  // part of the error message
};

// Through the fixture each case starts with a good compiled file that is already open, which is
// what a refused compile must not disturb.
class mlengineBadSource : public mlengineTest, public ::testing::WithParamInterface<BadSource> {};

TEST_P(mlengineBadSource, IsRefusedAndLeavesTheCompiledFileAlone) {
    const std::string before = ReadFile(m_compiled);
    WriteFile(m_source, GetParam().text);
    EXPECT_EQ(m_engine->CompileLanguageFile(m_source, m_compiled), kErrorBadSource);
    std::string error;
    m_engine->GetLastErrorText(error);
    EXPECT_THAT(error, HasSubstr(GetParam().reason));
    // Each case has its fault on the third line, some after blank lines, so this also checks that
    // blank lines are counted.
    EXPECT_THAT(error, HasSubstr("line 3"));
    EXPECT_EQ(ReadFile(m_compiled), before);
    // The two entries are the source and the compiled file of the fixture; a third would be left
    // over from the failed compile.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), fs::directory_iterator()), 2)
        << "a temporary file was left behind";
    EXPECT_EQ(Text("GENERIC", "APPNAME"), "Voice Admin");  // the open file is untouched
}

// The NUL case gives its length, 15, because a string built from the literal alone would stop at
// the NUL. The UTF-8 cases cover a lone Latin-1 byte, a slash encoded in two bytes, the surrogate
// U+D800 and a three-byte character cut after two.
INSTANTIATE_TEST_SUITE_P(
    mlengine, mlengineBadSource,
    ::testing::Values(BadSource{"UnterminatedSection", "LANGUAGE_CODE\t9\n[A]\n[B\nk\tv\n", "closing"},
                      BadSource{"EmptySectionName", "LANGUAGE_CODE\t9\n\n[]\n", "section name"},
                      BadSource{"MissingTab", "[A]\nk\tv\nkey text without tab\n", "missing tab"},
                      BadSource{"BadEscape", "[A]\nk\tv\nk2\tC:\\data\n", "escape"},
                      BadSource{"TrailingBackslash", "[A]\nk\tv\nk2\tend\\\n", "backslash"},
                      BadSource{"Latin1Byte", "[A]\nk\tv\nk2\tM\xFCller\n", "UTF-8"},
                      BadSource{"OverlongUtf8", "[A]\nk\tv\nk2\t\xC0\xAF\n", "UTF-8"},
                      BadSource{"Surrogate", "[A]\nk\tv\nk2\t\xED\xA0\x80\n", "UTF-8"},
                      BadSource{"TruncatedUtf8", "[A]\nk\tv\nk2\t\xE2\x82\n", "UTF-8"},
                      BadSource{"NulByte", std::string("[A]\nk\tv\nk2\ta\0b\n", 15), "NUL"},
                      BadSource{"DuplicateKey", "[A]\nk\tv\nk\tw\n", "given twice"},
                      BadSource{"BlankInKey", "[A]\nk\tv\ntwo words\ttext\n", "key"},
                      BadSource{"LanguageCodeNotNumber", "\n\nLANGUAGE_CODE\tnine\n", "LANGUAGE_CODE"},
                      BadSource{"LanguageCodeTooLarge", "\n\nSUBLANGUAGE_CODE\t70000\n", "SUBLANGUAGE_CODE"}),
    [](const auto& info) { return std::string(info.param.name); });

// A key repeated in a continued section is caught; the message names both lines.
TEST_F(mlengineTest, DuplicateKeyNamesBothLines) {
    WriteFile(m_source, "[A]\nk\tv\n[B]\nx\ty\n[A]\nk\tw\n");
    EXPECT_EQ(m_engine->CompileLanguageFile(m_source, m_compiled), kErrorBadSource);
    std::string error;
    m_engine->GetLastErrorText(error);
    EXPECT_THAT(error, HasSubstr("line 6"));
    EXPECT_THAT(error, HasSubstr("first on line 2"));
}

TEST_F(mlengineTest, CompiledPathMustEndInLngAndNotBeTheSource) {
    const std::string original = ReadFile(m_source);
    struct Case {
        std::string compiled;
        int32_t status;
    };
    // This source ends in .lng and so passes the rule on the ending; only the check for the same
    // file can refuse it.
    const std::string sourceNamedLng = m_dir / "Source.lng";
    WriteFile(sourceNamedLng, kSource);
    // The ending is compared without case, so Upper.LNG is accepted, but a name that is nothing
    // except ".lng" is not.
    const std::vector<Case> cases = {
        {m_source, kErrorBadCompiledPath},
        {m_dir / "Test", kErrorBadCompiledPath},
        {m_dir / "Test.lng.txt", kErrorBadCompiledPath},
        {m_dir / ".lng", kErrorBadCompiledPath},
        {"", kErrorInvalidArgument},
        {sourceNamedLng, kErrorBadCompiledPath},  // source and output the same file
        {m_dir / "Upper.LNG", kOk},
        {m_dir / "missing-folder/Test.lng", kErrorCannotWrite},
    };
    for (const Case& c : cases) {
        // Only the same-file case compiles from the .lng source; the others use the fixture's
        // source.
        const std::string& src = c.compiled == sourceNamedLng ? sourceNamedLng : m_source;
        EXPECT_EQ(m_engine->CompileLanguageFile(src, c.compiled), c.status) << c.compiled;
    }
    // A refused compile must not have touched its source, above all where source and output were
    // the same path.
    EXPECT_EQ(ReadFile(m_source), original);
    EXPECT_EQ(ReadFile(sourceNamedLng), kSource);
    EXPECT_EQ(m_engine->CompileLanguageFile(m_dir / "Nothing.txt", m_dir / "Nothing.lng"), kErrorCannotRead);
    EXPECT_FALSE(fs::exists(m_dir / "Nothing.lng"));
}

TEST_F(mlengineTest, TruncatedOrCorruptCompiledFileIsRefused) {
    const std::string good = ReadFile(m_compiled);
    auto parses = [](const std::string& bytes) {
        LangData data;
        std::string error;
        return ParseCompiledLanguage(bytes, data, error);
    };
    ASSERT_TRUE(parses(good));
    // Each proper prefix, the empty one included, must be refused, and so must a single byte too
    // many after the end.
    for (size_t len = 0; len < good.size(); ++len) EXPECT_FALSE(parses(good.substr(0, len))) << "truncated to " << len;
    EXPECT_FALSE(parses(good + '\0'));
    // Changing one bit in any byte must be noticed, also in the bytes that hold the checksum
    // itself.
    for (size_t i = 0; i < good.size(); ++i) {
        std::string flipped = good;
        flipped[i] = static_cast<char>(flipped[i] ^ 0x01);
        EXPECT_FALSE(parses(flipped)) << "byte " << i;
    }

    // The same through the engine and real files.
    const std::string bad = m_dir / "Bad.lng";
    // Only kErrorBadCompiledFile counts as refused, so a file that could not be read at all does
    // not pass for a corrupt one.
    auto refused = [&](const std::string& bytes) {
        WriteFile(bad, bytes);
        return m_engine->OpenLanguageFile(bad) == kErrorBadCompiledFile;
    };
    EXPECT_TRUE(refused(""));
    EXPECT_TRUE(refused(good.substr(0, good.size() / 2)));
    // The byte at offset 12 changes from 7 to 9 while the stored checksum stays as it was, so a
    // well-formed but altered value is still refused.
    EXPECT_TRUE(refused(good.substr(0, 12) + "\x09" + good.substr(13)));  // primary language

    // Structurally wrong files with a correct checksum: huge counts and string offsets
    // must be caught by the layout checks, not by allocation.
    auto withCrc = [](std::string bytes) {
        // The checksum sits at offset 32, lowest byte first. It is computed while the old value is
        // still in place, so the result must not depend on what those four bytes hold.
        const uint32_t crc = CompiledLanguageChecksum(bytes);
        for (int i = 0; i < 4; ++i) bytes[32 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
        return bytes;
    };
    // Writes a 32-bit number lowest byte first: put(good, 8, 2) stores 02 00 00 00 at offsets 8 to
    // 11. It changes a copy, so each case starts from the good file.
    auto put = [](std::string bytes, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return bytes;
    };
    EXPECT_TRUE(refused(withCrc(put(good, 8, 2))));                 // another format version
    EXPECT_TRUE(refused(withCrc(put(good, 20, 0xFFFFFFFFu))));      // section count
    EXPECT_TRUE(refused(withCrc(put(good, 36 + 4, 0x7FFFFFFFu))));  // first name length
    // The header takes 36 bytes and the first section's record follows it. With 1 as its first
    // entry, entry 0 would belong to no section.
    EXPECT_TRUE(refused(withCrc(put(good, 36 + 8, 1))));            // first section's first entry

    // A name given twice where it must be unique: a record's string copied over the
    // next one's (five sections, then the entries; entries 0 and 1 share a section).
    struct Twice {
        const char* what;
        size_t from, to;
    };
    // 36 header bytes and five section records of 16 bytes put the first entry at offset 116 and
    // the second at 132.
    constexpr size_t kEntries = 36 + 5 * 16;
    for (const Twice& c : {Twice{"key", kEntries, kEntries + 16}, Twice{"section", 36 + 32, 36 + 16}}) {
        std::string bytes = good;
        // The first 8 bytes of a record locate its string. Copying only these, say from 116 to
        // 132, gives entry 1 the key of entry 0 and leaves the rest of the layout valid, so the
        // check for duplicates is the one that refuses the file.
        bytes.replace(c.to, 8, good.substr(c.from, 8));
        EXPECT_TRUE(refused(withCrc(bytes))) << c.what;
        std::string error;
        m_engine->GetLastErrorText(error);
        EXPECT_THAT(error, HasSubstr("given twice")) << c.what;
    }

    std::string error;
    m_engine->GetLastErrorText(error);
    EXPECT_THAT(error, HasSubstr("Bad.lng"));
    EXPECT_EQ(Text("GENERIC", "APPNAME"), "Voice Admin");  // the open file stays open
    EXPECT_EQ(m_engine->OpenLanguageFile(m_dir / "Absent.lng"), kErrorCannotRead);
    EXPECT_EQ(m_engine->OpenLanguageFile(m_dir.path().string()), kErrorCannotRead);  // a folder
}

// Four threads look up and walk while this one closes and reopens the file 200 times. A reader may
// find no file open, but never a wrong or partial text.
TEST_F(mlengineTest, ConcurrentLookupsWhileAnotherThreadReopens) {
    m_engine->RegisterTextId(1, "IDMailboxNo");
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            std::string out, k, v;
            while (!stop.load()) {
                int32_t rc = m_engine->GetText("GENERIC", "APPNAME", out);
                if (!(rc == kOk && out == "Voice Admin") && rc != kNoLanguageFile) ++wrong;
                rc = m_engine->GetTextByNumber(1, out);
                if (!(rc == kOk && out == "Mailbox number") && rc != kNoLanguageFile) ++wrong;
                int n = 0;
                for (rc = m_engine->GetFirstEntry("DIALOGS.IDD_TEST", k, v); rc == kOk;
                     rc = m_engine->GetNextEntry(k, v))
                    ++n;
                // A walk either cannot start because the file is closed, giving 0, or sees all
                // three entries. A count of 1 or 2 would mean that closing cut a running walk
                // short.
                if (n != 0 && n != 3) ++wrong;
            }
        });
    }
    int failed = 0;
    for (int i = 0; i < 200; ++i) {
        m_engine->CloseLanguageFile();
        // Failures are counted, not asserted: a fatal assertion would leave the test with the
        // readers still running, and destroying a joinable std::thread ends the program.
        if (m_engine->OpenLanguageFile(m_compiled) != kOk) ++failed;
        if (i % 50 == 0 && m_engine->CompileLanguageFile(m_source, m_compiled) != kOk) ++failed;
    }
    // The readers loop until this is set, so it must come before the joins.
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(wrong.load(), 0);
}

TEST(mlengineRefCount, ReleaseAtZeroDeletes) {
    IQMORVMultilanguageEngine* e = CreateMultilanguageEngine();
    EXPECT_EQ(e->AddRef(), 2u);
    EXPECT_EQ(e->Release(), 1u);
    // The last Release deletes the engine, so the pointer must not be used after it.
    EXPECT_EQ(e->Release(), 0u);  // the sanitizer build catches a leak or a double free
}

// Source -> compiled -> read back gives the same sections, entries and codes.
TEST(mlengineFormat, CompiledFormRoundTrips) {
    LangData parsed, read;
    std::string error;
    ASSERT_TRUE(ParseLanguageSource(kSource, parsed, error)) << error;
    ASSERT_TRUE(ParseCompiledLanguage(SerializeLanguageData(parsed), read, error)) << error;
    // The sizes are asserted because the loops index the data read back by the bounds of the
    // parsed data.
    ASSERT_EQ(read.sections.size(), parsed.sections.size());
    for (size_t s = 0; s < parsed.sections.size(); ++s) {
        EXPECT_EQ(read.sections[s].name, parsed.sections[s].name);
        ASSERT_EQ(read.sections[s].entries.size(), parsed.sections[s].entries.size());
        for (size_t e = 0; e < parsed.sections[s].entries.size(); ++e) {
            EXPECT_EQ(read.sections[s].entries[e].key, parsed.sections[s].entries[e].key);
            EXPECT_EQ(read.sections[s].entries[e].text, parsed.sections[s].entries[e].text);
        }
    }
    EXPECT_EQ(read.primaryLanguage, 7);
    EXPECT_EQ(read.subLanguage, 1);
}

// The language files of the repository compile, and the build put both forms into
// the language folder.
TEST(mlengineLangFiles, RepositoryFilesCompileAndAreInstalled) {
    // A variable that is set and not empty replaces the path fixed at build time.
    auto setting = [](const char* name, const char* fallback) {
        const char* v = std::getenv(name);
        return std::string(v && *v ? v : fallback);
    };
    const std::string src = setting("VP_SOURCE_DIR", MLENGINE_SOURCE_DIR);
    const std::string langDir = setting("VP_LANG_DIR", MLENGINE_LANG_DIR);
    TempDir tmp;
    EnginePtr engine{CreateMultilanguageEngine()};
    int count = 0;
    for (const auto& f : fs::directory_iterator(fs::path(src) / "lang")) {
        // CMakeLists.txt also ends in .txt but is no language file.
        if (f.path().extension() != ".txt" || f.path().filename() == "CMakeLists.txt") continue;
        ++count;
        // Each source is compiled over the same x.lng, so only the status is of interest here.
        EXPECT_EQ(engine->CompileLanguageFile(f.path().string(), tmp / "x.lng"), kOk) << f.path();
        EXPECT_TRUE(fs::exists(fs::path(langDir) / f.path().filename())) << f.path();
    }
    // Without this an empty or wrong folder would pass, as the loop would check nothing.
    EXPECT_GT(count, 0);

    ASSERT_EQ(engine->OpenLanguageFile((fs::path(langDir) / "English.lng").string()), kOk);
    int32_t primary = 0, sub = 0;
    engine->GetPrimaryLanguage(primary);
    engine->GetSubLanguage(sub);
    EXPECT_EQ(primary, 9);
    EXPECT_EQ(sub, 1);
}

TEST(mlengineCompiler, ExitCodeAndMessage) {
    TempDir tmp;
    WriteFile(tmp / "ok.txt", "[A]\nk\tv\n");
    WriteFile(tmp / "bad.txt", "[A]\nno tab here\n");
    const std::string tool = MLCOMPILE_PATH;
    // Runs the compiler through the shell and gives its exit code, or -1 if it did not exit
    // normally. Single quotes keep paths with blanks whole. Each run overwrites the err file, so a
    // message must be read before the next run.
    auto run = [&](const std::string& args) {
        const std::string cmd = "'" + tool + "' " + args + " 2>'" + (tmp / "err") + "'";
        const int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    EXPECT_EQ(run("'" + (tmp / "ok.txt") + "' '" + (tmp / "ok.lng") + "'"), 0);
    EXPECT_TRUE(fs::exists(tmp / "ok.lng"));
    EXPECT_EQ(run("'" + (tmp / "bad.txt") + "' '" + (tmp / "bad.lng") + "'"), 1);
    EXPECT_THAT(ReadFile(tmp / "err"), HasSubstr("line 2: missing tab"));
    // A failed compile must not leave an output file that a program could later open.
    EXPECT_FALSE(fs::exists(tmp / "bad.lng"));
    EXPECT_NE(run("'" + (tmp / "ok.txt") + "'"), 0);
}

}  // namespace

// A compile whose compiled form the file already holds leaves the file as it
// is (a start on a full disk still opens its texts); a changed source is
// written, and where the disk refuses it the compile says so.
TEST_F(mlengineTest, ACompiledFileThatHoldsTheSourceIsLeftAsItIs) {
    struct stat before {};
    ASSERT_EQ(::stat(m_compiled.c_str(), &before), 0);
    ASSERT_EQ(m_engine->CompileLanguageFile(m_source, m_compiled), kOk);
    struct stat after {};
    ASSERT_EQ(::stat(m_compiled.c_str(), &after), 0);
    // An equal inode number shows that the file was not replaced. This works because a real write
    // puts a new file in its place, which the changed source below confirms.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same compiled form was written again";

    WriteFile(m_source, "[A]\nk\tchanged\n");
    ASSERT_EQ(m_engine->CompileLanguageFile(m_source, m_compiled), kOk);
    ASSERT_EQ(::stat(m_compiled.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "a changed source left the old compiled form";
    ASSERT_EQ(m_engine->OpenLanguageFile(m_compiled), kOk);
    EXPECT_EQ(Text("A", "k"), "changed");

    // Where the compiled file cannot be written, a changed source is refused.
    const std::string folder = m_dir / "ro";
    fs::create_directories(folder);
    const std::string inFolder = folder + "/Test.lng";
    // The compiled file is made while the folder is still writable, so that the next compile finds
    // its result already there.
    ASSERT_EQ(m_engine->CompileLanguageFile(m_source, inFolder), kOk);
    ::chmod(folder.c_str(), 0500);
    // The checks inside use EXPECT so that the permissions are given back afterwards in any case;
    // otherwise the fixture could not delete the file in this folder.
    if (::access(folder.c_str(), W_OK) != 0) {  // root writes anyway
        EXPECT_EQ(m_engine->CompileLanguageFile(m_source, inFolder), kOk) << "unchanged: nothing to write";
        // The source lies outside the read-only folder, so it can still change; only writing the
        // compiled form is refused.
        WriteFile(m_source, "[A]\nk\tagain\n");
        EXPECT_EQ(m_engine->CompileLanguageFile(m_source, inFolder), kErrorCannotWrite);
    }
    ::chmod(folder.c_str(), 0700);
}
