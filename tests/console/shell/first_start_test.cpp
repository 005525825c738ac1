/*
 * Tests what the program does once on a data folder: migrating remembered values by data version,
 * repairing the default administration image from the country files, and recording that it is
 * done. Some tests call these steps directly with a recording user interface; others run a whole
 * application start whose environment passes the first start on to the real code. They work on
 * real files and registry keys, so the fixture wipes both before each test. The order of the
 * records matters: a migration whose version cannot be written is taken back, or the next start
 * would migrate migrated values.
 */
#include "console/shell/first_start.h"

#include "console/shell/app_logic.h"
#include "console/document/imagefile.h"
#include "console/document/paths.h"
#include "test_support.h"

#include "platform/files.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <span>

#include <unistd.h>

using namespace radurad;

namespace {

// Counts or records what the first start asks of the user interface. defaultsReset scripts the
// answer that decides between the PBX choice and the repairs.
class RecordingUi : public FirstStartUi {
public:
    int MessageBox(const std::string& text, uint32_t) override {
        shown.push_back(text);
        return 1;
    }
    bool CheckDefaultsVersion() override { return defaultsReset; }
    void RunPbxDialog() override { ++pbxDialogs; }
    void RebuildDefaultsParametersFile() override { ++rebuilds; }
    std::vector<std::string> shown;
    bool defaultsReset = false;
    int pbxDialogs = 0;
    int rebuilds = 0;
};

// The start-up with the real first start behind a fake program.
class FirstStartEnv : public AppEnvironment {
public:
    int MessageBox(const std::string&, uint32_t) override { return 1; }
    bool InitTextEngine() override { return true; }
    bool AnotherConsoleRuns() override { return false; }
    bool CreateMainFrame() override { return true; }
    std::optional<int32_t> InitializeCore() override { return 0; }
    // Runs the real first start and keeps its full result, because undoing the migration later
    // needs it. To the application, every outcome but Done is reported as NotMigrated.
    FirstStartResult FirstStart(int32_t startVersion, bool migration) override {
        ++firstStarts;
        result = RunFirstStart(ui, startVersion, migration);
        return result.outcome == FirstStartOutcome::Done ? FirstStartResult::Done : FirstStartResult::NotMigrated;
    }
    void UndoFirstStartMigration() override { UndoValuesMigration(result); }
    bool NewDocument() override { return true; }
    bool OpenDocumentFile(const std::string&) override { return true; }
    void PlaceMainWindow(const WindowPlacement&) override {}
    void ApplyLanguage() override {}
    void PostAutoConnect() override {}
    RecordingUi ui;
    // Qualified because inside this class the plain name means the environment's own type, the one
    // with Done and NotMigrated. This one carries the outcome and the previous values.
    radurad::FirstStartResult result;
    int firstStarts = 0;
};

class console_shellFirstStart : public testing::Test {
protected:
    void SetUp() override {
        shelltest::UseKeyEchoTexts();
        // An empty name gives the data folder itself. Files and registry entries outlast a test,
        // and a version or done mark left behind would make the next first start skip its work.
        std::filesystem::remove_all(GetDataFilePath(""));
        platform::RegKey::deleteKey(platform::RegRoot::CurrentUser, "Software\\Quorvella");
    }
    void TearDown() override { shelltest::UseEngineTexts(); }

    static void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // A failing ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(platform::writeFileAtomic(path, std::span<const uint8_t>(bytes)));
    }
    // The result of the read is not checked; a failure shows when the caller compares the bytes.
    static std::vector<uint8_t> readAll(const std::string& path) {
        std::vector<uint8_t> bytes;
        platform::readFile(path, bytes, 8 << 20);
        return bytes;
    }
    // A system data image file whose administration table has the country
    // word (3: system type 0, 9: system type 5) and the given bytes.
    static void writeImage(const std::string& path, uint8_t countryWord,
                           const std::vector<std::pair<uint32_t, uint8_t>>& bytes = {}) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        CSystemDataFile file;
        ASSERT_TRUE(file.Create(path));
        std::vector<uint8_t> table(imagefile::kAdminTableSize, 0);
        table[0] = countryWord;
        // Applied after the country word, so an entry for offset 0 would replace it. Offsets must
        // be below kAdminTableSize, as the index is not checked.
        for (const auto& [offset, value] : bytes) table[offset] = value;
        ASSERT_TRUE(file.WriteSection(imagefile::kAdministration, table.data()));
    }
    static std::vector<uint8_t> adminTable(const std::string& path) {
        CSystemDataFile file;
        std::vector<uint8_t> table(imagefile::kAdminTableSize);
        // EXPECT instead of ASSERT, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(file.Open(path));
        EXPECT_TRUE(file.ReadAdministrationTable(table.data()));
        return table;
    }
    // Lays the slots out as the values file holds them, four bytes each with the lowest first: 9
    // becomes 09 00 00 00. The cast to unsigned keeps the shifts well defined for negative values.
    static std::vector<uint8_t> slotBytes(const ValueSlots& slots) {
        std::vector<uint8_t> bytes;
        for (int32_t v : slots)
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return bytes;
    }
};

// Version -1 means none recorded. The steps must not feed each other wrongly: there 12 becomes 11
// and 10 ends at 12, so the step from 12 to 11 has to come before the one that produces 12. PBX 1
// likewise becomes 2 and does not run on to 3. Type 9 still moves for version 108 but stays for
// 109.
TEST_F(console_shellFirstStart, MigratesTheRememberedTypesByDataVersion) {
    struct Case {
        int32_t version;
        int32_t type, pbx;
        int32_t wantType, wantPbx;
    } cases[] = {
        {-1, 5, 1, 5, 2},   {-1, 5, 2, 5, 3},   {-1, 5, 0, 5, 0},
        {-1, 5, 3, 5, 3},   {-1, 10, 1, 12, 1},  // 10 -> 9 -> 12
        {-1, 12, 0, 11, 0}, {-1, 8, 1, 8, 1},   {108, 9, 0, 12, 0},
        {100, 9, 1, 12, 1}, {109, 9, 0, 9, 0},  {108, 10, 1, 10, 1},
    };
    for (const Case& c : cases) {
        ValueSlots slots{1, 2, 3, c.pbx, 5, 6, c.type};
        const bool changed = MigrateValueSlots(slots, c.version);
        EXPECT_EQ(slots[kValueSlotSystemType], c.wantType) << c.version << " " << c.type;
        EXPECT_EQ(slots[kValueSlotPbx], c.wantPbx) << c.version << " " << c.type;
        // The return value must tell the truth in both directions: rows like type 8 come through
        // unchanged and must report false.
        EXPECT_EQ(changed, c.type != c.wantType || c.pbx != c.wantPbx);
        // The slots other than PBX (3) and system type (6) must keep their sum of 17.
        EXPECT_EQ(slots[0] + slots[1] + slots[2] + slots[4] + slots[5], 1 + 2 + 3 + 5 + 6);
    }
}

TEST_F(console_shellFirstStart, AFolderOfVersion100IsMigratedOnce) {
    // The data version is stored in four bytes, lowest first, so 100 is {100, 0, 0, 0}.
    writeFile(GetDataFilePath("upgrade.ver"), {100, 0, 0, 0});
    writeFile(ValuesFilePath(), slotBytes({0, 0, 0, 1, 0, 0, 9}));

    FirstStartEnv env;
    CRaduradApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(LoadValueSlots()[kValueSlotSystemType], 12);
    EXPECT_EQ(readAll(GetDataFilePath("upgrade.ver")), (std::vector<uint8_t>{110, 0, 0, 0}));
    EXPECT_FALSE(IsFirstStartPending());
    // The rewritten file must end with exactly read and write for the owner (0600), nothing for
    // group or others.
    EXPECT_EQ(std::filesystem::status(ValuesFilePath()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    app.ExitInstance();

    // The next start finds version 110 and leaves the values alone.
    writeFile(ValuesFilePath(), slotBytes({0, 0, 0, 1, 0, 0, 9}));
    FirstStartEnv again;
    CRaduradApp second(again);
    ASSERT_TRUE(second.InitInstance({}));
    EXPECT_EQ(LoadValueSlots()[kValueSlotSystemType], 9);
    second.ExitInstance();
}

TEST_F(console_shellFirstStart, AnUnrecordedVersionPutsTheMigrationBack) {
    writeFile(ValuesFilePath(), slotBytes({0, 0, 0, 1, 0, 0, 10}));
    // The data version cannot be written: a folder stands in its place.
    std::filesystem::create_directories(GetDataFilePath("upgrade.ver"));
    // An entry inside keeps the folder from being replaced by a file renamed onto it, so recording
    // the version fails for certain.
    std::filesystem::create_directories(GetDataFilePath("upgrade.ver") + "/x");

    FirstStartEnv env;
    CRaduradApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    // A filled previous shows that the migration did run and was then taken back, not that it was
    // skipped.
    ASSERT_TRUE(env.result.previous);
    // Still the old numbers: the next start migrates them once, from 10.
    EXPECT_EQ(LoadValueSlots()[kValueSlotSystemType], 10);
    app.ExitInstance();
}

TEST_F(console_shellFirstStart, AValuesFileThatCannotBeSavedKeepsItsValuesAndTheVersionIsRecorded) {
    writeFile(ValuesFilePath(), slotBytes({0, 0, 0, 1, 0, 0, 9}));
    const auto folder = std::filesystem::path(ValuesFilePath()).parent_path();
    // Without write permission on the folder no new file can be put in place, while the existing
    // values can still be read.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Some accounts, such as root, may write regardless. The permissions are given back before
    // skipping so that the next set-up can clear the folder.
    if (::access(folder.c_str(), W_OK) == 0) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        GTEST_SKIP() << "folder permissions are not enforced here";
    }
    FirstStartEnv env;
    CRaduradApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(env.result.outcome, FirstStartOutcome::NotMigrated);
    EXPECT_EQ(LoadValueSlots()[kValueSlotSystemType], 9);
    // The version is recorded even though the type stays 9, so later starts leave these values
    // alone.
    EXPECT_EQ(ReadDataVersion(), 110);
    app.ExitInstance();
}

TEST_F(console_shellFirstStart, ADefaultsResetRunsThePbxChoiceInsteadOfTheRepairs) {
    writeImage(FirstStartDefaultAdminPath(), 9);
    writeImage(FirstStartCountryFilePath(5), 9);
    writeFile(ValuesFilePath(), slotBytes({0, 0, 0, 1, 0, 0, 10}));
    RecordingUi ui;
    ui.defaultsReset = true;
    // Migration is requested, yet the reset takes precedence: type 10 stays and no previous values
    // are kept.
    const FirstStartResult r = RunFirstStart(ui, -1, true);
    EXPECT_EQ(ui.pbxDialogs, 1);
    EXPECT_EQ(ui.rebuilds, 0);
    EXPECT_FALSE(r.previous);
    EXPECT_EQ(LoadValueSlots()[kValueSlotSystemType], 10);
    // The images are set up so that the operator number repair would write 0x9F here; 0 shows that
    // it did not run.
    EXPECT_EQ(adminTable(FirstStartDefaultAdminPath())[kOperatorServiceOffsets[0]], 0);
    // This path, too, must leave the done mark, or the choice would come up again at the next
    // start.
    EXPECT_FALSE(IsFirstStartPending());
}

TEST_F(console_shellFirstStart, OperatorNumbersOfSystemType5BecomeNine) {
    // Day 0 (all zero bytes), night 1234.
    writeImage(FirstStartDefaultAdminPath(), 9,
               {{kOperatorServiceOffsets[1], 0x12},
                {kOperatorServiceOffsets[1] + 1, 0x34},
                {kOperatorServiceOffsets[1] + 2, 0xFF},
                {kOperatorServiceOffsets[1] + 3, 0xFF}});
    writeImage(FirstStartCountryFilePath(5), 9);
    RecordingUi ui;
    SetDefaultOperatorServiceNumbers(ui);
    EXPECT_TRUE(ui.shown.empty());
    const std::vector<uint8_t> t = adminTable(FirstStartDefaultAdminPath());
    // These three were left zero and get the 9; the night number at index 1 is checked apart
    // because it was already set.
    for (uint32_t offset : {kOperatorServiceOffsets[0], kOperatorServiceOffsets[2], kOperatorServiceOffsets[3]})
        EXPECT_EQ(std::vector<uint8_t>(t.begin() + offset, t.begin() + offset + 4),
                  (std::vector<uint8_t>{0x9F, 0xFF, 0xFF, 0xFF}));
    const uint32_t night = kOperatorServiceOffsets[1];
    EXPECT_EQ(std::vector<uint8_t>(t.begin() + night, t.begin() + night + 4),
              (std::vector<uint8_t>{0x12, 0x34, 0xFF, 0xFF}));

    // After the first start the repair does nothing.
    writeImage(FirstStartDefaultAdminPath(), 9);
    WriteFirstStartDone();
    SetDefaultOperatorServiceNumbers(ui);
    EXPECT_EQ(adminTable(FirstStartDefaultAdminPath())[kOperatorServiceOffsets[0]], 0);
}

TEST_F(console_shellFirstStart, RepairsReportMissingCountryFilesAndCopyTheCountryByte) {
    RecordingUi ui;
    // No default file: nothing, without a message.
    UpdateDefaultAdminFromCountryData(ui);
    EXPECT_TRUE(ui.shown.empty());

    // No country file, whether its folder is there or not: reported.
    writeImage(FirstStartDefaultAdminPath(), 3);
    UpdateDefaultAdminFromCountryData(ui);
    EXPECT_EQ(ui.shown, (std::vector<std::string>{"IDExceptpbxdlg_cpp21"})) << "no AdmiDB200 folder";
    ui.shown.clear();
    // Only the folder is made here, not the country file, so the same message must come from a
    // different cause.
    std::filesystem::create_directories(std::filesystem::path(FirstStartCountryFilePath(0)).parent_path());
    UpdateDefaultAdminFromCountryData(ui);
    EXPECT_EQ(ui.shown, (std::vector<std::string>{"IDExceptpbxdlg_cpp21"}));

    // Country word 3 stands for system type 0, hence the file for 0. The default image has 0 at
    // this offset, so 0x2C can only come from the country file.
    writeImage(FirstStartCountryFilePath(0), 3, {{kCountryByteOffset, 0x2C}});
    ui.shown.clear();
    UpdateDefaultAdminFromCountryData(ui);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(adminTable(FirstStartDefaultAdminPath())[kCountryByteOffset], 0x2C);

    // A damaged default file is reported, and left as it was.
    writeFile(FirstStartDefaultAdminPath(), {1, 2, 3});
    UpdateDefaultAdminFromCountryData(ui);
    EXPECT_EQ(ui.shown.back(), "[INCODE.OR.CONSOLE]IDExceptpbxdlg_cpp3");
    // The three bytes must survive: a file that cannot be read as an image is not rebuilt or cut.
    EXPECT_EQ(readAll(FirstStartDefaultAdminPath()), (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
