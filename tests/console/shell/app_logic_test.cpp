/*
 * Runs the application's start and end against a fake environment that logs each call as a line of
 * text and gives answers the test can set, so that a whole start is checked as one ordered list.
 * The fixture first clears the saved data version and the registry branch; a test then plants a
 * version file, a backup header or a registry value and calls InitInstance with the command line
 * arguments. The placement tests call the free functions directly, and the last test damages the
 * settings file on disk. Files and registry outlive a test, so what a start depends on has to be
 * set before InitInstance is called.
 */
#include "console/shell/app_logic.h"

#include "console/document/imagefile.h"
#include "console/document/paths.h"
#include "console/common/registry_profile.h"
#include "console/text/text_lookup.h"
#include "test_support.h"

#include "platform/files.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace radurad;

namespace {

// By default the answers let a start run to its end. A test changes the field it is about before
// InitInstance and then reads the steps back in call order.
class FakeEnv : public AppEnvironment {
public:
    // The text goes into the step itself, so one comparison checks that a message came, what it
    // said and where in the order it stood.
    int MessageBox(const std::string& text, uint32_t) override {
        steps.push_back("box " + text);
        return 1;
    }
    bool InitTextEngine() override { return step("text", textOk); }
    bool AnotherConsoleRuns() override { return step("instance", anotherRuns); }
    bool CreateMainFrame() override { return step("frame", true); }
    // The call is logged first and the result is loginAnswer; 0 ends the start with "login" as the
    // last step.
    int AskProgrammerCodeAtStart() override { return step("login", true) ? loginAnswer : 0; }
    std::optional<int32_t> InitializeCore() override {
        steps.push_back("core");
        return coreResult;
    }
    // Only the migration flag is logged. The version passed in is left out, so tests read it from
    // startDataVersion() instead.
    FirstStartResult FirstStart(int32_t, bool migration) override {
        steps.push_back(std::string("firstStart ") + (migration ? "migrate" : "current"));
        return firstStartResult;
    }
    void UndoFirstStartMigration() override { steps.push_back("undoMigration"); }
    void CloseAllDocuments() override { steps.push_back("closeAll"); }
    bool NewDocument() override { return step("new", true); }
    bool OpenDocumentFile(const std::string& path) override { return step("open " + path, true); }
    // The left edge stands for the whole rectangle, and it is logged only when the window is not
    // maximized.
    void PlaceMainWindow(const WindowPlacement& p) override {
        steps.push_back(p.maximized ? "place maximized" : "place " + std::to_string(p.rect.left));
    }
    void ApplyLanguage() override { steps.push_back("language"); }
    void PostAutoConnect() override { steps.push_back("autoConnect"); }
    void ShutdownCore() override { steps.push_back("shutdownCore"); }
    void ReleaseTextEngine() override { steps.push_back("releaseText"); }

    // Logs before it answers, so a step that fails is in the list too: with textOk false the list
    // is exactly {"text"}.
    bool step(const std::string& name, bool result) {
        steps.push_back(name);
        return result;
    }
    bool has(const std::string& s) const { return std::find(steps.begin(), steps.end(), s) != steps.end(); }

    std::vector<std::string> steps;
    bool textOk = true;
    bool anotherRuns = false;
    int loginAnswer = 1;
    // 0 lets the start go on. No value ends it without the message that a number such as 1 brings.
    std::optional<int32_t> coreResult = 0;
    FirstStartResult firstStartResult = FirstStartResult::Done;
};

class console_shellAppStart : public testing::Test {
protected:
    // With key echo texts a message shows its key, so steps can be compared with "box
    // IDMsgRadurad_cpp1" whatever the language.
    void SetUp() override {
        shelltest::UseKeyEchoTexts();
        // Each start leaves a version file behind. Without this removal the next test would read
        // 110 and see "firstStart current" where it expects "firstStart migrate".
        std::remove(GetDataFilePath("upgrade.ver").c_str());
        platform::RegKey::deleteKey(platform::RegRoot::CurrentUser, "Software\\Quorvella");
    }
    void TearDown() override { shelltest::UseEngineTexts(); }

    // Takes raw bytes and not a number, so that a test can write a file that is shorter or longer
    // than the four bytes of a version.
    static void writeVersion(std::vector<uint8_t> bytes) {
        std::filesystem::create_directories(std::filesystem::path(GetDataFilePath("upgrade.ver")).parent_path());
        // A fatal assertion leaves only this function. The calling test runs on, so a failed write
        // shows up there as a second failure.
        ASSERT_TRUE(platform::writeFileAtomic(GetDataFilePath("upgrade.ver"), std::span<const uint8_t>(bytes)));
    }
    // A parameter file's header (the check reads nothing else): magic,
    // version and kind as given.
    static std::string writeHeader(const std::string& name, uint32_t version, uint32_t kind = 2,
                                   const char* magic = "VMBK") {
        // Starts from a header as MakeHeader builds it, then overwrites bytes 0 to 3 with the
        // magic and byte 8 with the kind. Only the low byte of the kind is stored, so it must stay
        // below 256.
        uint8_t header[imagefile::kHeaderSize];
        imagefile::MakeHeader(header, version);
        std::memcpy(header, magic, 4);
        header[8] = static_cast<uint8_t>(kind);
        // The batch file's name holds at most 127 characters: a short folder.
        const std::string path =
            (std::filesystem::temp_directory_path() / ("vpbatch-" + std::to_string(::getpid())) / name).string();
        // The process id in the folder name keeps two test runs at the same time from overwriting
        // each other's headers.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // An ASSERT cannot be used here, because it returns without a value and this function
        // returns the path.
        EXPECT_TRUE(platform::writeFileAtomic(path, std::span<const uint8_t>(header, sizeof header)));
        return path;
    }
    // /BATCH takes its file from this value and not from the command line.
    static void setBkpPath(const std::string& path) {
        platform::RegKey key;
        ASSERT_EQ(
            platform::RegKey::open(platform::RegRoot::CurrentUser, std::string("Software\\") + kCommonKey, key, true),
            platform::RegResult::Ok);
        key.setString("BkpPath", path);
    }

    // The order of these two matters: app is built on env, so env must be constructed before it
    // and destroyed after it.
    FakeEnv env;
    CRaduradApp app{env};
    using V = std::vector<std::string>;
};

TEST_F(console_shellAppStart, RunsTheStepsInOrderAndRecordsTheDataVersion) {
    ASSERT_TRUE(app.InitInstance({}));
    // Comparing the full list fixes the order and also proves that no message box came up. No
    // version file gives "migrate", no file argument gives "new", and no saved placement gives
    // "place maximized".
    EXPECT_EQ(env.steps, (V{"text", "instance", "frame", "login", "core", "firstStart migrate", "new",
                            "place maximized", "language"}));
    // This stays the version found at the start, -1 for no file, although the file holds 110 by
    // now.
    EXPECT_EQ(app.startDataVersion(), -1);
    EXPECT_FALSE(app.dataVersionMigration());  // visible to the start-up steps only
    std::vector<uint8_t> bytes;
    // The limit of 16 is more than the 4 bytes expected, so bytes written in excess would show in
    // the comparison.
    ASSERT_TRUE(platform::readFile(GetDataFilePath("upgrade.ver"), bytes, 16));
    // 0x6E is 110, stored as four bytes with the lowest first.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x6E, 0, 0, 0}));

    app.ExitInstance();
    EXPECT_TRUE(env.has("shutdownCore"));
    EXPECT_TRUE(env.has("releaseText"));
}

// The first four bytes count, lowest first, and a version below 110 migrates. Three bytes are too
// few and read as -1; a fifth byte is ignored; 0x2C, 1 is 44 + 256 = 300, which is newer than 110
// and does not migrate.
TEST_F(console_shellAppStart, DataVersionDecidesTheMigration) {
    struct {
        std::vector<uint8_t> bytes;
        int32_t version;
        bool migrate;
    } cases[] = {{{110, 0, 0}, -1, true},
                 {{109, 0, 0, 0}, 109, true},
                 {{110, 0, 0, 0, 7}, 110, false},
                 {{0x2C, 1, 0, 0}, 300, false}};
    for (const auto& c : cases) {
        // Has to be written again for each case, because the start of the case before has left 110
        // in the file.
        writeVersion(c.bytes);
        EXPECT_EQ(ReadDataVersion(), c.version);
        FakeEnv e;
        CRaduradApp a(e);
        ASSERT_TRUE(a.InitInstance({}));
        EXPECT_TRUE(e.has(c.migrate ? "firstStart migrate" : "firstStart current")) << c.version;
        EXPECT_EQ(a.startDataVersion(), c.version);
        // Every start leaves exactly the 4 bytes of 110.
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::readFile(GetDataFilePath("upgrade.ver"), bytes, 16));
        EXPECT_EQ(bytes, (std::vector<uint8_t>{110, 0, 0, 0})) << c.version;
    }
}

TEST_F(console_shellAppStart, SecondConsoleIsRefusedBeforeItHasAFrame) {
    env.anotherRuns = true;
    EXPECT_FALSE(app.InitInstance({}));
    // The refusal comes after the text engine is up and before the frame, the access code and the
    // core, none of which appear in the list.
    EXPECT_EQ(env.steps, (V{"text", "instance", "box IDMsgRadurad_cpp1"}));
    EXPECT_FALSE(app.frameCreated());
    app.ExitInstance();  // copes with a start that ended early
}

TEST_F(console_shellAppStart, FailuresEndTheStart) {
    env.textOk = false;
    EXPECT_FALSE(app.InitInstance({}));
    // No box step follows: a failed text engine ends the start without a message.
    EXPECT_EQ(env.steps, (V{"text"}));

    FakeEnv noCore;
    noCore.coreResult = std::nullopt;
    CRaduradApp a(noCore);
    EXPECT_FALSE(a.InitInstance({}));
    EXPECT_FALSE(noCore.has("box IDMsgRadurad_cpp2"));

    FakeEnv badCore;
    badCore.coreResult = 1;
    CRaduradApp b(badCore);
    EXPECT_FALSE(b.InitInstance({}));
    // Looking at the last step shows that nothing ran after the message, while the check below
    // rules out a first start before it.
    EXPECT_EQ(badCore.steps.back(), "box IDMsgRadurad_cpp2");
    EXPECT_FALSE(badCore.has("firstStart migrate"));
}

TEST_F(console_shellAppStart, AccessCodeIsAskedUnlessNpss) {
    env.loginAnswer = 0;
    EXPECT_FALSE(app.InitInstance({}));
    EXPECT_EQ(env.steps.back(), "login");

    FakeEnv e;
    // An answer of 0 would end the start if the question were asked, so the success below depends
    // on /NPSS skipping it.
    e.loginAnswer = 0;
    CRaduradApp a(e);
    EXPECT_TRUE(a.InitInstance({"/NPSS"}));
    EXPECT_FALSE(e.has("login"));
}

TEST_F(console_shellAppStart, FlagsAndFileOfTheCommandLine) {
    // Mixes both switch signs and both letter cases; the file argument is opened in place of the
    // new document.
    ASSERT_TRUE(app.InitInstance({"-sfcc", "/FMBX", "unit.bkp"}));
    EXPECT_EQ(app.sfcc(), 1);
    EXPECT_EQ(app.fmbx(), 1);
    EXPECT_TRUE(env.has("open unit.bkp"));
    EXPECT_FALSE(env.has("new"));
}

// With CONNECT the auto-connection makes the document: no default document
// is made first; a file named beside the switch is still opened.
TEST_F(console_shellAppStart, ConnectMakesNoDefaultDocumentFirst) {
    ASSERT_TRUE(app.InitInstance({"/CONNECT"}));
    // "new" is missing between the first start and the placement, and the auto-connection is
    // posted last, after placement and language.
    EXPECT_EQ(env.steps, (V{"text", "instance", "frame", "login", "core", "firstStart migrate", "place maximized",
                            "language", "autoConnect"}));

    FakeEnv e;
    CRaduradApp a(e);
    ASSERT_TRUE(a.InitInstance({"/CONNECT", "unit.bkp"}));
    EXPECT_TRUE(e.has("open unit.bkp"));
    EXPECT_TRUE(e.has("autoConnect"));
}

TEST_F(console_shellAppStart, ConnectAndBatchShareTheMode) {
    // The later switch wins. No backup path is set here, so a start still in batch mode would
    // fail, as BatchWithoutAUsableFileEndsTheStart shows.
    ASSERT_TRUE(app.InitInstance({"/BATCH", "/CONNECT"}));
    EXPECT_TRUE(env.has("autoConnect"));
    EXPECT_FALSE(env.has("closeAll"));

    // Version 101 with the default kind 2 passes the batch check, so the start gets as far as
    // closing the documents and opening the file.
    const std::string unit = writeHeader("unit.bkp", 101);
    setBkpPath(unit);
    FakeEnv e;
    CRaduradApp a(e);
    ASSERT_TRUE(a.InitInstance({"/CONNECT", "/BATCH", "other.bkp"}));
    EXPECT_FALSE(e.has("autoConnect"));
    EXPECT_TRUE(e.has("closeAll"));
    EXPECT_TRUE(e.has("open " + unit));
    EXPECT_FALSE(e.has("open other.bkp"));  // the batch restore's file replaces the argument
    EXPECT_FALSE(e.has("new"));
}

TEST_F(console_shellAppStart, BatchWithoutAUsableFileEndsTheStart) {
    // This first run has no backup path in the registry at all; the cases below set one that
    // cannot be used.
    EXPECT_FALSE(app.InitInstance({"/BATCH"}));
    EXPECT_EQ(env.steps.back(), "box [MESSAGEBOX]IDMsgRadurad_cpp3");

    struct Case {
        const char* name;
        std::string bkpPath;
        std::string shown;
    };
    const std::string shortFile = writeHeader("short.bkp", 101);
    // Replaces the valid header with ten bytes, fewer than a header has. The temporary vector
    // lives until the call has returned, so the span into it stays valid.
    ASSERT_TRUE(platform::writeFileAtomic(shortFile, std::span<const uint8_t>(std::vector<uint8_t>(10, 1))));
    // Each header case differs from a good one in a single respect, and its own message text shows
    // which check refused it.
    const Case cases[] = {
        // Longer than 127 characters counts as none.
        {"name too long", std::string(128, 'x'), "[MESSAGEBOX]IDMsgRadurad_cpp3"},
        {"missing file", shortFile + ".none", "[MESSAGEBOX]IDMsgRadurad_cpp3"},
        {"shorter than its header", shortFile, text::GetTranslatedText("IDExceptRadurad_cpp1")},
        {"other magic", writeHeader("magic.bkp", 101, 2, "XXXX"), text::GetTranslatedText("IDExceptRadurad_cpp2")},
        {"version 102", writeHeader("v102.bkp", 102), text::GetTranslatedText("IDExceptRadurad_cpp3")},
        {"version 103", writeHeader("v103.bkp", 103), text::GetTranslatedText("IDExceptRadurad_cpp4")},
        {"kind 1", writeHeader("kind1.bkp", 101, 1), text::GetTranslatedText("IDExceptRadurad_cpp7")},
    };
    for (const Case& c : cases) {
        setBkpPath(c.bkpPath);
        FakeEnv e;
        CRaduradApp a(e);
        EXPECT_FALSE(a.InitInstance({"/BATCH"})) << c.name;
        EXPECT_EQ(e.steps.back(), "box " + c.shown) << c.name;
        EXPECT_FALSE(e.has("closeAll")) << c.name << ": the documents close only after the check";
    }

    // Version 101 of kind 2 opens as the document and no new one is made.
    const std::string good = writeHeader("good.bkp", 101);
    setBkpPath(good);
    FakeEnv e;
    CRaduradApp a(e);
    EXPECT_TRUE(a.InitInstance({"/BATCH"}));
    EXPECT_TRUE(e.has("open " + good));
    EXPECT_FALSE(e.has("new"));
}

// The placement is saved as two byte blocks, a flag of 4 bytes and a rectangle of 16. A missing or
// short block gives a maximized window and not a half-read rectangle.
TEST(console_shellWindowPlacement, FromTheSavedProfileValues) {
    using Bytes = std::vector<uint8_t>;
    const Bytes notMax{0, 0, 0, 0};
    const Bytes max{1, 0, 0, 0};
    // Four 32-bit numbers, lowest byte first, in the order left, top, right, bottom: bytes 8 to 11
    // are 110, 0, 0, 0 and so give right = 110.
    const Bytes rect{10, 0, 0, 0, 20, 0, 0, 0, 110, 0, 0, 0, 220, 0, 0, 0};
    const WindowPlacement a = PlacementFromProfile(notMax, rect);
    EXPECT_FALSE(a.maximized);
    EXPECT_EQ(a.rect.left, 10);
    EXPECT_EQ(a.rect.top, 20);
    EXPECT_EQ(a.rect.right, 110);
    EXPECT_EQ(a.rect.bottom, 220);
    EXPECT_TRUE(PlacementFromProfile(max, rect).maximized);
    // Twelve bytes hold only three of the four edges.
    EXPECT_TRUE(PlacementFromProfile(notMax, Bytes(12)).maximized);
    EXPECT_TRUE(PlacementFromProfile(std::nullopt, rect).maximized);
    EXPECT_TRUE(PlacementFromProfile(Bytes{0, 0, 0}, rect).maximized);
}

TEST(console_shellWindowPlacement, SavedUnlessMinimised) {
    platform::RegKey::deleteKey(platform::RegRoot::CurrentUser, "Software\\Quorvella");
    SaveWindowPlacement(false, false, WindowRect{5, 6, 305, 406});
    WindowPlacement p = LoadWindowPlacement();
    EXPECT_FALSE(p.maximized);
    EXPECT_EQ(p.rect.right, 305);
    SaveWindowPlacement(true, true, WindowRect{0, 0, 1, 1});  // minimised: the old values stay
    // Had the second save been written, bottom would now be 1 and not 406.
    p = LoadWindowPlacement();
    EXPECT_FALSE(p.maximized);
    EXPECT_EQ(p.rect.bottom, 406);
}

}  // namespace

namespace {

TEST_F(console_shellAppStart, ADamagedSettingsFileIsSetAsideSaidOnceAndWritingGoesOn) {
    // Asks the platform for the path, so that the test damages the very file the start will read.
    const std::string file = platform::registryFile(platform::RegRoot::CurrentUser);
    const std::string damaged = "\x01\x02 not a registry file {{{";
    ASSERT_TRUE(platform::writeFileAtomic(file, std::string_view(damaged), 0600));
    ASSERT_TRUE(app.InitInstance({}));
    // One message, after the text engine, naming where the file went.
    ASSERT_GE(env.steps.size(), 2u);
    EXPECT_EQ(env.steps[0], "text");
    // rfind with position 0 matches only at the beginning, which makes it a prefix test; the rest
    // of the message holds the path and is checked next.
    EXPECT_EQ(env.steps[1].rfind("box IDMsgRegistryDamaged", 0), 0u) << env.steps[1];
    EXPECT_NE(env.steps[1].find(file + ".damaged"), std::string::npos) << env.steps[1];
    EXPECT_EQ(std::count_if(env.steps.begin(), env.steps.end(),
                            [](const std::string& s) { return s.rfind("box ", 0) == 0; }),
              1);
    std::string aside;
    ASSERT_TRUE(platform::readTextFile(file + ".damaged", aside, 1024));
    EXPECT_EQ(aside, damaged) << "the damaged file is kept as it was";
    // What the session writes is kept.
    platform::RegKey key;
    // Opening, writing and reading back a key shows that the registry works again within the same
    // session, without a restart.
    ASSERT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser, "Software\\Quorvella\\Check", key, true),
              platform::RegResult::Ok);
    ASSERT_EQ(key.setString("Value", "kept"), platform::RegResult::Ok);
    std::string value;
    ASSERT_EQ(key.getString("Value", value), platform::RegResult::Ok);
    EXPECT_EQ(value, "kept");
    // A second start finds a sound file and says nothing.
    FakeEnv again;
    CRaduradApp second{again};
    ASSERT_TRUE(second.InitInstance({}));
    EXPECT_EQ(again.steps[0], "text");
    EXPECT_EQ(again.steps[1], "instance");
    // SetUp does not clear the set-aside file, so the test removes it itself.
    std::filesystem::remove(file + ".damaged");
}

}  // namespace
