/*
 * Checks how paths are joined and mapped to per-user data folders, how those folders are filled
 * from the program's files, and how profile settings reach the registry. The tests work on real
 * files below the platform's user data and cache folders, so those that need a clean start delete
 * what an earlier run or test left. The invocation path and the write failure handler outlive a
 * single call, and the tests that set them put them back at the end.
 */
#include "console/document/paths.h"
#include "console/common/registry_profile.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "tests/support/read_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <filesystem>
#include <fstream>

using namespace radurad;
namespace fs = std::filesystem;

namespace {

TEST(console_shellPaths, ModelFolderFromThePath) {
    struct {
        const char* path;
        const char* model;
        // Kept apart from model because the two can differ: /opt/vp/Help/bin counts as a model
        // folder path although it names no model.
        bool modelFolderPath;
    } cases[] = {
        {"/opt/vp/QMORV200/bin", "QMORV200", true},
        {"/opt/vp/qmorv200/bin", "QMORV200", true},
        {"/opt/vp/QMORV50", "QMORV50", true},
        {"/opt/vp/bin", "", false},
        {"/opt/vp/Help/bin", "", true},
    };
    for (const auto& c : cases) {
        // The model comes back in capitals whatever the case in the path, and it may be the last
        // folder or one above it.
        EXPECT_EQ(ModelFolderOf(c.path), c.model) << c.path;
        EXPECT_EQ(IsModelFolderPath(c.path), c.modelFolderPath) << c.path;
    }
}

// Backslashes become slashes, and a separator on both sides of the joint counts once. In the third
// case ".." takes away b, so /a/b leads to /a/Language. A separator at the end is kept, as the
// last case shows.
TEST(console_shellPaths, JoinUsesOneSeparatorAndResolvesParentSteps) {
    EXPECT_EQ(JoinPath("/a/b", "c.txt"), "/a/b/c.txt");
    EXPECT_EQ(JoinPath("/a/b/", "\\c\\d.txt"), "/a/b/c/d.txt");
    EXPECT_EQ(JoinPath("/a/b", "..\\Language\\English.lng"), "/a/Language/English.lng");
    EXPECT_EQ(JoinPath("/a/b", "QMORV200\\"), "/a/b/QMORV200/");
}

TEST(console_shellPaths, DataFilesLiveInThePerUserVersionFolder) {
    EXPECT_TRUE(IsWindows60());
    const std::string v10 = GetUserVersionFolder();
    EXPECT_EQ(v10, JoinPath(platform::userDataDir(), "V10"));
    // The test program's path holds no model word: data lies directly in V10.
    EXPECT_EQ(GetDataFilePath("upgrade.ver"), JoinPath(v10, "upgrade.ver"));
    EXPECT_EQ(GetDataFilePath("Backup\\BackupSchedules.bkp"), JoinPath(v10, "Backup/BackupSchedules.bkp"));
}

TEST(console_shellPaths, CreateUserFoldersCopiesTheDataVersionOnceAndNeverOverwrites) {
    // Files already in the user's folder are kept, so leftovers of an earlier run would hide
    // whether the copy works.
    fs::remove_all(GetUserVersionFolder());
    // This folder itself is not created by the test; the model folders are made beside it, under
    // its parent, and the call has to find them there.
    const fs::path program = fs::path(platform::cacheDir()) / "program-QMORV200";
    fs::create_directories(program.parent_path() / "QMORV200");
    fs::create_directories(program.parent_path() / "QMORV50");
    // The length is given because the bytes contain zeros; writing the literal as text would stop
    // after the first byte.
    std::ofstream(program.parent_path() / "QMORV200" / "upgrade.ver", std::ios::binary).write("\x6e\0\0\0", 4);

    CreateUserFoldersFor(program.string());
    const fs::path v10 = GetUserVersionFolder();
    // The test puts no such file into the program's folders, so the call has to create it for each
    // model.
    EXPECT_TRUE(fs::exists(v10 / "QMORV200" / "HistoryBackupDB.txt"));
    EXPECT_TRUE(fs::exists(v10 / "QMORV50" / "HistoryBackupDB.txt"));
    EXPECT_TRUE(fs::is_directory(v10 / "Language"));
    EXPECT_TRUE(fs::is_directory(v10 / "Prompt Language"));
    EXPECT_EQ(fs::file_size(v10 / "QMORV200" / "upgrade.ver"), 4u);
    // Only what the model's own program folder holds is copied: QMORV50 had no data version there,
    // and it does not get the one of QMORV200.
    EXPECT_FALSE(fs::exists(v10 / "QMORV50" / "upgrade.ver"));

    // The user's own data version survives a second run.
    std::ofstream(v10 / "QMORV200" / "upgrade.ver", std::ios::binary | std::ios::trunc).write("\x6d\0\0\0\0", 5);
    CreateUserFoldersFor(program.string());
    // The size tells the two files apart: five bytes are the user's, four would mean that the
    // shipped one was copied over it.
    EXPECT_EQ(fs::file_size(v10 / "QMORV200" / "upgrade.ver"), 5u);

    platform::RegKey key;
    ASSERT_EQ(
        platform::RegKey::open(platform::RegRoot::CurrentUser, "Software\\Quorvella\\QM-ORV Tarnwick (MULTI)", key),
        platform::RegResult::Ok);
    // The stored value is the user data folder with a slash at its end, not the V10 folder below
    // it.
    EXPECT_EQ(key.getStringOr("UserFolderPath", ""), platform::userDataDir() + "/");
}

// The defaults shipped beside the program seed the build's own data folder:
// a missing file is copied (private to the user), one the user's choices
// wrote is kept.
TEST(console_shellPaths, CreateUserFoldersSeedsTheShippedDefaultsWithoutReplacingTheUsers) {
    fs::remove_all(GetUserVersionFolder());
    const fs::path program = fs::path(platform::cacheDir()) / "seed" / "QMORV200";
    fs::create_directories(program / "PBXDefaults");
    std::ofstream(program / "PBXDefaults" / "defaultadmi200.adm", std::ios::binary) << "shipped image";
    std::ofstream(program / "PBXDefaults" / "ORVValues.esq", std::ios::binary) << "shipped values";
    const fs::path data = fs::path(GetUserVersionFolder()) / "QMORV200" / "PBXDefaults";
    // The data folder and one of the two files exist before the call, so a single run shows both
    // outcomes: defaultadmi200.adm is missing and gets copied, ORVValues.esq is there and stays.
    fs::create_directories(data);
    std::ofstream(data / "ORVValues.esq", std::ios::binary) << "chosen";

    CreateUserFoldersFor(program.string(), "QMORV200");
    auto content = [](const fs::path& p) { return testsupport::ReadFileText(p); };
    EXPECT_EQ(content(data / "defaultadmi200.adm"), "shipped image");
    // The mode must be exactly read and write for the owner; a copy that kept the source's group
    // or other bits would fail here.
    EXPECT_EQ(fs::status(data / "defaultadmi200.adm").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(content(data / "ORVValues.esq"), "chosen");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names.size(), 2u) << "no temporary file is left behind";

    // Of the shipped country data, the three files the first start's repairs
    // read come along; the others stay beside the program.
    fs::create_directories(program / "AdmiDB200");
    // Each file's content is its own name, so a copy that landed under another name would show in
    // the content check below.
    for (const char* name : {"ORV200UK Default Parameters Data.bkp", "ORV200BX Default Parameters Data.bkp",
                             "ORV200CA Default Parameters Data.bkp", "Defaults.bin"})
        std::ofstream(program / "AdmiDB200" / name, std::ios::binary) << name;
    CreateUserFoldersFor(program.string(), "QMORV200");
    const fs::path country = fs::path(GetUserVersionFolder()) / "QMORV200" / "AdmiDB200";
    std::vector<std::string> copied;
    for (const auto& e : fs::directory_iterator(country)) copied.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so they are sorted before the
    // comparison.
    std::sort(copied.begin(), copied.end());
    // The UK and BX files arrive, while the CA file and Defaults.bin are not copied.
    EXPECT_EQ(copied, (std::vector<std::string>{"ORV200BX Default Parameters Data.bkp",
                                                "ORV200UK Default Parameters Data.bkp"}));
    EXPECT_EQ(content(country / "ORV200UK Default Parameters Data.bkp"), "ORV200UK Default Parameters Data.bkp");
    EXPECT_EQ(GetShippedDefaultsFolder(), JoinPath(GetProgramFolder(), "PBXDefaults"));
}

// A console started through a model's link (QMORV50/radurad, leading to the
// one program) keeps its data, and the shipped defaults it is seeded with,
// in that model's folder; its shipped files stay those beside the program.
TEST(console_shellPaths, AConsoleStartedThroughAModelLinkKeepsItsDataInThatModelsFolder) {
    // Resolves the link to the running test program, so that the model links below lead to a real
    // executable and its parent can be compared with the program folder.
    const fs::path exe = fs::canonical("/proc/self/exe");
    const fs::path links = fs::path(platform::cacheDir()) / "links";
    // Creating a symlink fails where one already exists, so the links of an earlier run have to go
    // first.
    fs::remove_all(links);
    const fs::path v10 = GetUserVersionFolder();
    fs::remove_all(v10);
    const fs::path shipped = links / "shipped";
    fs::create_directories(shipped / "PBXDefaults");
    std::ofstream(shipped / "PBXDefaults" / "defaultadmi200.adm", std::ios::binary) << "shipped image";
    for (const char* model : {"QMORV200", "QMORV50"}) {
        SCOPED_TRACE(model);
        fs::create_directories(links / model);
        fs::create_symlink(exe, links / model / "console");
        // Acts as if the program had been started through the link. The model is then taken from
        // the folder the link lies in, for example links/QMORV50, while the program folder still
        // comes from the executable the link leads to.
        platform::setInvocationPath((links / model / "console").c_str());
        EXPECT_EQ(GetModelFolder(), model);
        EXPECT_EQ(GetProgramFolder(), exe.parent_path().string());
        EXPECT_EQ(GetDataFilePath("HistoryBackupDB.txt"), (v10 / model / "HistoryBackupDB.txt").string());
        EXPECT_EQ(GetDataFilePath("PBXDefaults/ORVValues.esq"), (v10 / model / "PBXDefaults/ORVValues.esq").string());
        // No model is passed here, so the target folder has to follow from the invocation path set
        // above.
        CreateUserFoldersFor(shipped.string());
        EXPECT_EQ(testsupport::ReadFileText(v10 / model / "PBXDefaults" / "defaultadmi200.adm"), "shipped image");
    }
    // V10 was deleted at the start, so a PBXDefaults folder directly in it could only come from a
    // call that missed the model.
    EXPECT_FALSE(fs::exists(v10 / "PBXDefaults"));
    // Ends the pretended start: the test program's own path names no model, and data lies directly
    // in V10 again, as the other tests expect.
    platform::setInvocationPath(nullptr);
    EXPECT_EQ(GetModelFolder(), "");
    EXPECT_EQ(GetDataFilePath("HistoryBackupDB.txt"), (v10 / "HistoryBackupDB.txt").string());
}

TEST(console_shellPaths, TempFileNamesAreNumberedReservedAndDeletedAtExit) {
    const std::string dir = JoinPath(platform::cacheDir(), "temps");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string base = JoinPath(dir, "page");
    // Each of these temporary streams creates an empty file and closes it at once, so numbers 1
    // and 2 are taken and the next free one is 3.
    std::ofstream(base + "_00001.txt");
    std::ofstream(base + "_00002.txt");
    const std::string name = MakeTempFileName(base, "txt");
    EXPECT_EQ(name, base + "_00003.txt");
    EXPECT_TRUE(fs::exists(name));  // reserved, so no one else takes it
    // The second call gets 4 only because the first one left a file behind for number 3; a name
    // that was merely returned would be given out twice.
    EXPECT_EQ(MakeTempFileName(base, "txt"), base + "_00004.txt");

    const std::string def = MakeTempFileName("", "htm");
    EXPECT_EQ(fs::path(def).filename().string().substr(0, 5), "tmp__");
    RegisterTempFile(name);
    RegisterTempFile(def);
    // A registered name without a file must not disturb the deletion of the others.
    RegisterTempFile(JoinPath(dir, "never-existed.txt"));
    DeleteTempFiles();
    EXPECT_FALSE(fs::exists(name));
    EXPECT_FALSE(fs::exists(def));
    EXPECT_TRUE(fs::exists(base + "_00004.txt"));  // not registered
}

TEST(console_shellRegistryProfile, ReadsAndWritesBelowItsKeyPath) {
    // The key path is relative: the profile puts it below Software in the current user's root, as
    // the direct registry reads in this test show.
    CRegistryProfile p("Quorvella\\Test Profile");
    EXPECT_EQ(p.GetProfileString("Section", "Missing", "default"), "default");
    // Reading created the section key.
    platform::RegKey key;
    EXPECT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser, "Software\\Quorvella\\Test Profile\\Section", key),
              platform::RegResult::Ok);

    EXPECT_TRUE(p.WriteProfileString("Section", "Name", "abc"));
    // Written as "Name" and read as "name": value names are matched without regard to case.
    EXPECT_EQ(p.GetProfileString("Section", "name", "x"), "abc");
    // The zero in the middle and the 255 would be lost or changed if the bytes were handled as
    // text.
    const std::vector<uint8_t> bytes{1, 2, 3, 0, 255};
    EXPECT_TRUE(p.WriteProfileBinary("Section", "Bytes", bytes));
    std::vector<uint8_t> back;
    EXPECT_TRUE(p.GetProfileBinary("Section", "Bytes", back));
    EXPECT_EQ(back, bytes);
    EXPECT_FALSE(p.GetProfileBinary("Section", "Nothing", back));
    // A failed read empties the output, which still held the five bytes of the read before, so a
    // caller cannot take old data for the answer.
    EXPECT_TRUE(back.empty());

    EXPECT_TRUE(p.WriteProfileString("Section", "Name", nullptr));  // deletes the value
    EXPECT_EQ(p.GetProfileString("Section", "Name", "gone"), "gone");
    EXPECT_TRUE(p.WriteProfileString("Section", nullptr, nullptr));  // deletes the section
    // The section still held the value Bytes, so deleting a section takes its remaining values
    // along.
    EXPECT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser, "Software\\Quorvella\\Test Profile\\Section", key),
              platform::RegResult::NotFound);
}

// A setting that cannot be kept is told, with the file and the system's
// reason, once while the failures last; a kept write ends the run, and the
// next failure is told again. (Root writes into a folder of mode 555: a
// file-size limit and a folder in a file's place refuse it.)
TEST(console_shellRegistryProfile, ASettingThatCannotBeKeptIsToldOnceWithTheFileAndTheReason) {
    const std::string file = platform::registryFile(platform::RegRoot::CurrentUser);
    // The lock file lies beside the settings file, with the same stem and the ending .lock.
    const std::string lockFile = fs::path(file).replace_extension(".lock").string();
    std::vector<std::string> told;
    SetProfileWriteFailureHandler([&](const std::string& problem) { told.push_back(problem); });
    CRegistryProfile p("Quorvella\\Test Profile");
    // Starts from a write that is kept, so no earlier run of failures can swallow the first
    // message.
    ASSERT_TRUE(p.WriteProfileString("Section", "Name", "first"));
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored above, a write beyond the size limit fails with EFBIG instead of ending
    // the process. The limit found here is the one put back afterwards.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct Case {
        const char* name;
        std::function<void()> make, undo;
        // The file the message has to name, which is the lock file in the last case, and the
        // system's reason for the refusal.
        std::string named, reason;
    };
    // Removes the file first, since no folder can be made where a file stands. The inner folder
    // keeps the obstacle from being empty, so a plain remove cannot clear it. The returned
    // function holds its own copy of the path, as it runs later, in the loop.
    const auto folderAt = [](const std::string& path) {
        return [path] {
            fs::remove(path);
            fs::create_directories(path + "/inside");
        };
    };
    const auto removeAt = [](const std::string& path) { return [path] { fs::remove_all(path); }; };
    const Case cases[] = {
        {"size limit",
         [&] {
             rlimit limited = saved;
             // Only the soft limit is lowered, to 8 bytes. The hard limit stays, so the process
             // may raise the soft one again in undo.
             limited.rlim_cur = 8;
             ::setrlimit(RLIMIT_FSIZE, &limited);
         },
         [&] { ::setrlimit(RLIMIT_FSIZE, &saved); }, file, platform::readFailureText(EFBIG)},
        {"settings file a folder", folderAt(file), removeAt(file), file, platform::readFailureText(EISDIR)},
        {"lock file a folder", folderAt(lockFile), removeAt(lockFile), lockFile, platform::readFailureText(EISDIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        c.make();
        const bool first = p.WriteProfileString("Section", "Name", "second");
        const bool again = p.WriteProfileBinary("Section", "Bytes", {1, 2, 3});
        // The obstacle goes before anything is checked: the ASSERT below can leave the test, and
        // the limit or the folder would then stay for the tests that follow.
        c.undo();
        EXPECT_FALSE(first);
        EXPECT_FALSE(again);
        // Both writes failed, one of text and one of bytes, yet they belong to one run of failures
        // and give one message.
        ASSERT_EQ(told.size(), 1u) << "told once while the failures last";
        EXPECT_EQ(told[0], c.named + ": " + c.reason);
        // Kept again: the run of failures ends quietly.
        EXPECT_TRUE(p.WriteProfileString("Section", "Name", "third"));
        EXPECT_EQ(p.GetProfileString("Section", "Name", ""), "third");
        // The kept write adds no message, and it ends the run, so the failure of the next case is
        // told afresh.
        EXPECT_EQ(told.size(), 1u);
    }
    // The handler refers to the local list, so it has to be taken out before the list goes out of
    // scope.
    SetProfileWriteFailureHandler({});
}

// Callers can use such a profile without a check of their own: a text read gives back their
// default, and both writes and the binary read answer false.
TEST(console_shellRegistryProfile, EmptyKeyPathReadsDefaultsAndWritesNothing) {
    CRegistryProfile p("");
    EXPECT_EQ(p.GetProfileString("S", "N", "def"), "def");
    EXPECT_FALSE(p.WriteProfileString("S", "N", "v"));
    EXPECT_FALSE(p.WriteProfileBinary("S", "N", {1}));
    std::vector<uint8_t> out;
    EXPECT_FALSE(p.GetProfileBinary("S", "N", out));
}

}  // namespace
