// The window-free pieces of the shell's periphery: the message-box texts,
// the splash's shape, the help topics, the port-usage test file and the
// language choice.
#include "console/document/error_object.h"
#include "console/shell/help_topics.h"
#include "console/shell/language_choice.h"
#include "console/common/message_box_translator.h"
#include "console/common/registry_profile.h"
#include "console/common/shell_text.h"
#include "console/text/text_lookup.h"
#include "console/document/paths.h"
#include "console/shell/port_usage.h"
#include "console/shell/splash_mask.h"
#include "console/text/multilanguage.h"
#include "test_support.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace radurad;

namespace {

class console_shellPeriphery : public testing::Test {
protected:
    void SetUp() override { shelltest::UseKeyEchoTexts(); }
    void TearDown() override { shelltest::UseEngineTexts(); }
};

TEST_F(console_shellPeriphery, MessageBoxesGetTheCaptionAndTheButtonsTheLanguageFileNames) {
    struct Case {
        uint32_t type;
        std::vector<MessageBoxButton> buttons;
        int escape;
    } cases[] = {
        {0x00, {{1, "[DIALOGS.MessageBox]IDOK"}}, 1},
        {0x31, {{1, "[DIALOGS.MessageBox]IDOK"}, {2, "[DIALOGS.MessageBox]IDCANCEL"}}, 2},
        {0x24, {{6, "[DIALOGS.MessageBox]IDYES"}, {7, "[DIALOGS.MessageBox]IDNO"}}, 7},
        {0x03,
         {{6, "[DIALOGS.MessageBox]IDYES"}, {7, "[DIALOGS.MessageBox]IDNO"}, {2, "[DIALOGS.MessageBox]IDCANCEL"}},
         2},
        // Abort, Retry and Ignore keep the system's texts.
        {0x02, {{3, ""}, {4, ""}, {5, ""}}, 3},
        {0x05, {{4, ""}, {2, "[DIALOGS.MessageBox]IDCANCEL"}}, 2},
    };
    for (const Case& c : cases) {
        const MessageBoxTexts t = CMessageBoxTranslator::Translate(c.type);
        EXPECT_EQ(t.caption, "[GENERIC]APPNAME") << c.type;
        ASSERT_EQ(t.buttons.size(), c.buttons.size()) << c.type;
        for (size_t i = 0; i < c.buttons.size(); ++i) {
            EXPECT_EQ(t.buttons[i].answer, c.buttons[i].answer) << c.type;
            EXPECT_EQ(t.buttons[i].text, c.buttons[i].text) << c.type;
        }
        EXPECT_EQ(t.escapeAnswer, c.escape) << c.type;
    }
}

// A box shown when the language cannot be loaded finds none of its texts: it
// keeps the program's name and the toolkit's own button texts (an empty
// text), never "*** IDOK not found ***".
TEST_F(console_shellPeriphery, MessageBoxesWithoutALanguageKeepBuiltInTexts) {
    SetTextLookup([](const std::string&, const std::string& key) { return text::NotFoundMarker(key); });
    for (uint32_t type : {0x00u, 0x01u, 0x03u, 0x04u}) {
        const MessageBoxTexts t = CMessageBoxTranslator::Translate(type);
        EXPECT_EQ(t.caption, kAppName) << type;
        ASSERT_FALSE(t.buttons.empty());
        for (const MessageBoxButton& b : t.buttons) EXPECT_EQ(b.text, "") << type << " " << b.answer;
    }
}

TEST_F(console_shellPeriphery, TheSplashShapeLeavesOutTheTransparentColour) {
    // 6 x 3: row 0 all magenta, row 1 "M..M.M" style runs, row 2 no magenta.
    const char* rows[] = {"MMMMMM", "M..M.M", "......"};
    auto pixel = [&](int x, int y) -> uint32_t { return rows[y][x] == 'M' ? 0xFF00FF : 0x102030; };
    const std::vector<MaskRect> runs = RegionRunsFromPixels(6, 3, pixel, kSplashTransparent);
    EXPECT_EQ(runs, (std::vector<MaskRect>{{1, 1, 3, 2}, {4, 1, 5, 2}, {0, 2, 6, 3}}));
    // The alpha byte of a pixel does not count.
    auto opaque = [](int, int) -> uint32_t { return 0xFFFF00FF; };
    EXPECT_TRUE(RegionRunsFromPixels(4, 2, opaque, kSplashTransparent).empty());

    // Consecutive rows with the same runs share their rectangles; a row in
    // between with other runs, or with none, starts new ones.
    struct Case {
        std::vector<const char*> rows;
        std::vector<MaskRect> expected;
    } cases[] = {
        {{"....", "....", "...."}, {{0, 0, 4, 3}}},
        {{"M..M", "M..M", ".MM.", ".MM.", "M..M"}, {{1, 0, 3, 2}, {0, 2, 1, 4}, {3, 2, 4, 4}, {1, 4, 3, 5}}},
        {{"M..M", "MMMM", "M..M"}, {{1, 0, 3, 1}, {1, 2, 3, 3}}},
        {{".M..", ".M.M", ".M.M"}, {{0, 0, 1, 1}, {2, 0, 4, 1}, {0, 1, 1, 3}, {2, 1, 3, 3}}},
    };
    for (const Case& c : cases) {
        auto at = [&c](int x, int y) -> uint32_t { return c.rows[y][x] == 'M' ? 0xFF00FF : 0x102030; };
        EXPECT_EQ(RegionRunsFromPixels(4, static_cast<int>(c.rows.size()), at, kSplashTransparent), c.expected)
            << c.rows[0];
    }
}

TEST_F(console_shellPeriphery, HelpTopicsFollowTheIdThePageAndItsInnerTab) {
    HelpContext c;
    EXPECT_EQ(GetContextHelpTopic(32952, c), "fg50_200.htm");
    EXPECT_EQ(GetContextHelpTopic(2004, c), "data/10.htm#pg50_200pg-te0084");
    EXPECT_EQ(GetContextHelpTopic(216, c), "data/10.htm#pg50_200pg-te0593");
    EXPECT_EQ(GetContextHelpTopic(200, c), "") << "system prompt recording has no entry";
    c.isMainWindow = true;
    EXPECT_EQ(GetContextHelpTopic(0, c), "") << "no page shown";

    struct Case {
        int32_t page, tab;
        const char* topic;
    } pages[] = {
        {0, 3, "data/12.htm#pg50_200pg-te0008"}, {0, 9, "data/12.htm#pg50_200pg-te0003"},
        {1, 2, "data/13.htm#pg50_200pg-te0045"}, {2, 5, "data/14.htm#pg50_200pg-te0012"},
        {3, 4, "data/16.htm#pg50_200pg-te0015"}, {4, 1, "data/16.htm#pg50_200pg-te0051"},
        {5, 0, "data/17.htm#pg50_200pg-te0029"}, {7, 0, "data/19.htm#pg50_200pg-te0072"},
    };
    for (const Case& p : pages) {
        HelpContext m;
        m.isMainWindow = true;
        m.currentPage = p.page;
        m.subTab[p.page] = p.tab;
        EXPECT_EQ(GetContextHelpTopic(0, m), p.topic) << p.page << "/" << p.tab;
    }

    // The search-subscribers dialog depends on the mailbox page being shown.
    HelpContext mbx;
    mbx.currentPage = 0;
    EXPECT_EQ(GetContextHelpTopic(137, mbx), "data/12.htm#pg50_200pg-te0008");
    mbx.currentPage = 4;
    EXPECT_EQ(GetContextHelpTopic(137, mbx), "data/16.htm#pg50_200pg-te0021");

    // The reports page reads its report-kind list; nothing selected gives 0054.
    HelpContext rep;
    rep.subTab[6] = 0;
    EXPECT_EQ(GetContextHelpTopic(274, rep), "data/18.htm#pg50_200pg-te0054");
    rep.reportKind[0] = 9;
    EXPECT_EQ(GetContextHelpTopic(274, rep), "data/18.htm#pg50_200pg-te0067");
    rep.subTab[6] = 1;
    rep.reportKind[1] = 0;
    EXPECT_EQ(GetContextHelpTopic(274, rep), "data/18.htm#pg50_200pg-te0059");

    // Any dialog without an entry while the quick setup runs.
    HelpContext quick;
    quick.quickSetupOpen = true;
    EXPECT_EQ(GetContextHelpTopic(999, quick), "data/10.htm#pg50_200pg-te0076");
}

TEST_F(console_shellPeriphery, PortUsageRecordTakesTheTextFilesValues) {
    const std::string folder = GetDataFilePath("PortUsageTest");
    std::filesystem::create_directories(folder);
    int n = 0;
    auto counter = [&n] { return n++; };
    WritePortUsageTestFile(folder, counter);
    std::vector<uint8_t> random;
    ASSERT_TRUE(platform::readFile(folder + "/port_usage.db", random, 1024));
    ASSERT_EQ(random.size(), kPortUsageRecordSize);
    EXPECT_EQ(random[0], 4);
    EXPECT_EQ(random[1], 6);
    EXPECT_EQ(random[6], 0xFF);
    // Port 1's entry: A, C, B, D drawn in that order (values 5, 6, 7, 8).
    EXPECT_EQ(random[12], 5);
    EXPECT_EQ(random[20], 6);
    EXPECT_EQ(random[16], 7);
    EXPECT_EQ(random[24], 8);

    std::ofstream(folder + "/port_usage.txt") << "N PORT A C B D\n; a comment\n\n0 3 10 20 30 40\n77 24 1 2 3 4\n";
    WritePortUsageTestFile(folder, counter);
    std::vector<uint8_t> r;
    ASSERT_TRUE(platform::readFile(folder + "/port_usage.db", r, 1024));
    const size_t port3 = 12 + 16 * 2;
    EXPECT_EQ(r[port3 + 0], 10);   // A
    EXPECT_EQ(r[port3 + 8], 20);   // C
    EXPECT_EQ(r[port3 + 4], 30);   // B
    EXPECT_EQ(r[port3 + 12], 40);  // D
    EXPECT_EQ(r[8], 77);           // the last non-zero number

    // Port 25 ends the operation with its message and leaves the file as it was.
    std::ofstream(folder + "/port_usage.txt") << "heading\n0 25 1 1 1 1\n";
    try {
        WritePortUsageTestFile(folder, counter);
        ADD_FAILURE() << "port 25 accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.GetMessage(), "IDMessageDebugCpp02");
    }
    std::vector<uint8_t> after;
    ASSERT_TRUE(platform::readFile(folder + "/port_usage.db", after, 1024));
    EXPECT_EQ(after, r);
}

// A disk that takes only part of the record (the file size limit stands for
// a full disk) gives the short-write message, not the create message, and
// leaves the file as it was and no temporary beside it. Run in a child: the
// limit is the process's.
TEST_F(console_shellPeriphery, PortUsageShortWriteHasItsOwnMessage) {
    const std::string folder = GetDataFilePath("PortUsageShort");
    std::filesystem::create_directories(folder);
    int n = 0;
    auto counter = [&n] { return n++; };
    WritePortUsageTestFile(folder, counter);
    std::vector<uint8_t> before;
    ASSERT_TRUE(platform::readFile(folder + "/port_usage.db", before, 1024));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int code = 3;
        try {
            WritePortUsageTestFile(folder, counter);
            code = 2;
        } catch (const Exception& e) {
            // The message, then the system's reason.
            code = e.GetMessage().rfind("IDMessageDebugCpp05\n", 0) == 0 ? 0 : 1;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another message, 2: no failure";
    std::vector<uint8_t> after;
    ASSERT_TRUE(platform::readFile(folder + "/port_usage.db", after, 1024));
    EXPECT_EQ(after, before);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), "port_usage.db") << "left beside the file";
}

TEST_F(console_shellPeriphery, PortUsageWaitsForTheSwitchAndAConnection) {
    const std::string folder = GetDataFilePath("PortUsageSwitch");
    std::vector<std::string> errors;
    auto show = [&](const std::string& e) { errors.push_back(e); };
    DumpPortUsageForDebug(true, show, folder);
    EXPECT_FALSE(std::filesystem::exists(folder)) << "the switch is off";
    platform::RegKey key;
    ASSERT_EQ(platform::RegKey::open(
                  platform::RegRoot::CurrentUser,
                  "Software\\Quorvella\\QM-ORV Tarnwick (MULTI)\\QM-ORV200\\QM-ORV Tarnwick\\Settings", key, true),
              platform::RegResult::Ok);
    key.setDword("ReportsGenerator", 1);
    DumpPortUsageForDebug(false, show, folder);
    EXPECT_FALSE(std::filesystem::exists(folder)) << "not connected";
    DumpPortUsageForDebug(true, show, folder);
    EXPECT_TRUE(std::filesystem::exists(folder + "/port_usage.db"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(console_shellPeriphery, TheLanguageListShowsDisplayNamesAndRecordsAnotherChoice) {
    EXPECT_EQ(LanguageDisplayName("ENGLISH.TXT"), "English");
    EXPECT_EQ(LanguageDisplayName("english.lng"), "English");
    EXPECT_EQ(LanguageDisplayName("FRANCAIS.TXT"), "Francais");

    const std::string folder = GetDataFilePath("LanguageList");
    std::filesystem::create_directories(folder + "/Old.txt");  // a folder: not listed
    for (const char* f : {"Deutsch.txt", "ENGLISH.TXT", "FRANCAIS.TXT", "notes.doc"}) std::ofstream(folder + "/" + f);

    CLanguageChoice choice;
    choice.SetCurrentLanguage("English");
    choice.FillLanguageList(folder);
    EXPECT_EQ(choice.Languages(), (std::vector<std::string>{"Deutsch", "English", "Francais"}));
    EXPECT_EQ(choice.Selected(), 1);

    // The language in use: nothing recorded, and still OK.
    text::SetLanguageFilePath("/somewhere/English.lng");
    EXPECT_FALSE(choice.OnOK(1));
    EXPECT_FALSE(choice.OnOK(-1));
    EXPECT_EQ(text::GetLanguageFilePath().substr(text::GetLanguageFilePath().size() - 11), "English.lng");
    EXPECT_TRUE(choice.OnOK(2));
    EXPECT_EQ(text::GetLanguageFilePath(), CLanguageChoice::CompiledPathFor("Francais"));

    // An empty folder: an empty list, nothing selected.
    CLanguageChoice empty;
    empty.FillLanguageList(folder + "/none");
    EXPECT_TRUE(empty.Languages().empty());
    EXPECT_EQ(empty.Selected(), -1);
    EXPECT_FALSE(empty.OnOK(0));
}

}  // namespace
