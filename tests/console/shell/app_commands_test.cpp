// The application's own commands without a window: the recent-file list in
// the profile, the file commands' enabling, the help folder by language file
// and unit, and the help page opener.
#include "console/shell/app_commands.h"
#include "console/document/paths.h"
#include "console/shell/recent_files.h"
#include "console/common/registry_profile.h"

#include "platform/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace radurad;

namespace {

class console_shellRecentFiles : public testing::Test {
protected:
    // The list lives in the profile and outlasts a test, so the key is deleted before each case;
    // otherwise the first size check could find entries of an earlier run.
    void SetUp() override { platform::RegKey::deleteKey(platform::RegRoot::CurrentUser, "Software\\Quorvella"); }
};

TEST_F(console_shellRecentFiles, NewestFirstFourAtMostKeptInTheProfile) {
    CRecentFileList list(AppProfile());
    list.ReadList();
    EXPECT_EQ(list.GetSize(), 0u);
    // Five files go into four places, so "one" drops out and the order is five, four, three, two.
    // Adding three again gives three, five, four, two.
    for (const char* path : {"/a/one.bkp", "/a/two.bkp", "/a/three.bkp", "/a/four.bkp", "/a/five.bkp"}) list.Add(path);
    list.Add("/a/three.bkp");  // again: moves to the front, no second entry
    ASSERT_EQ(list.GetSize(), 4u);
    EXPECT_EQ(list[0], "/a/three.bkp");
    EXPECT_EQ(list[1], "/a/five.bkp");
    EXPECT_EQ(list[3], "/a/two.bkp");
    // Add has already written the profile: no save call comes between it and this read.
    EXPECT_EQ(AppProfile().GetProfileString(CRecentFileList::kSection, "File1", ""), "/a/three.bkp");

    // Another console's start reads the same list back.
    CRecentFileList read(AppProfile());
    read.ReadList();
    ASSERT_EQ(read.GetSize(), 4u);
    EXPECT_EQ(read[2], "/a/four.bkp");

    // A file that could not be opened leaves the list; the last value goes.
    read.Remove(0);
    EXPECT_EQ(read.GetSize(), 3u);
    // With three entries left there must be no File4 value, or the next ReadList would bring a
    // removed file back. The default "gone" is returned only when the value is missing.
    EXPECT_EQ(AppProfile().GetProfileString(CRecentFileList::kSection, "File4", "gone"), "gone");
}

TEST_F(console_shellRecentFiles, MenuTextsNumberTheFilesAndTellSameNamesApart) {
    CRecentFileList list(AppProfile());
    list.Add("/x/unit.bkp");
    list.Add("/y/R&D.bkp");
    list.Add("/y/unit.bkp");
    // Two entries are called unit.bkp, so both show their full path, while R&D.bkp is unique and
    // shows its name alone. Its & is doubled because a menu takes a single one as the mark of the
    // access key.
    EXPECT_EQ(list.GetMenuText(0), "&1 /y/unit.bkp");
    EXPECT_EQ(list.GetMenuText(1), "&2 R&&D.bkp");
    EXPECT_EQ(list.GetMenuText(2), "&3 /x/unit.bkp");
    // An index past the last entry gives an empty text, not an error.
    EXPECT_EQ(list.GetMenuText(3), "");
}

TEST(console_shellAppCommands, FileCommandsOnlyWhileNotConnected) {
    struct Case {
        bool core, transport, connected, enabled;
    };
    // Only the connection itself disables the commands; a core and a transport that exist without
    // being connected do not.
    for (const Case c : {Case{false, false, false, true}, Case{true, false, false, true}, Case{true, true, false, true},
                         Case{true, true, true, false}})
        EXPECT_EQ(IsFileCommandEnabled(c.core, c.transport, c.connected), c.enabled)
            << c.core << c.transport << c.connected;
}

// Every case of this fixture makes and removes the one help folder beside the
// program; CTest runs the cases as parallel processes, so they take turns
// through a lock file.
class console_shellHelp : public testing::Test {
protected:
    void SetUp() override {
        m_lock = ::open(GetProgramFilePath("help-tests.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(m_lock, 0);
        // The call blocks until the process that holds the lock closes its file. It has to come
        // before the folder is removed and made anew, or one case would delete the folder another
        // is using.
        ASSERT_EQ(::flock(m_lock, LOCK_EX), 0);
        platform::RegKey::deleteKey(platform::RegRoot::CurrentUser, "Software\\Quorvella");
        std::filesystem::remove_all(GetProgramFilePath("../HELP"));
        std::filesystem::create_directories(GetProgramFilePath("../HELP/English"));
    }
    void TearDown() override {
        // The opener set by a test captures that test's locals by reference, so it must not
        // outlive the test.
        SetHelpPageOpener({});
        // The folder goes while the lock is still held; after the close the next process may
        // already be building its own.
        std::filesystem::remove_all(GetProgramFilePath("../HELP"));
        if (m_lock >= 0) ::close(m_lock);  // closing releases the lock
    }
    int m_lock = -1;
    static void useLanguageFile(const std::string& path) {
        CRegistryProfile(std::string(kCommonKey) + "\\Tarnwick")
            .WriteProfileString("Language", "FilePath", path.c_str());
    }
};

TEST_F(console_shellHelp, FolderFollowsTheLanguageFileAndACanadianUnit) {
    const std::string english = GetProgramFilePath("../HELP/English");
    // -1 stands for no language number here, and nullopt for no unit.
    EXPECT_EQ(GetHelpFolder(std::nullopt, -1), english) << "no language file";
    useLanguageFile("/usr/share/lang/German.lng");
    // The folder name comes from the language file's own name, German.lng, but is used only if the
    // folder exists. Creating it changes the answer in the next call.
    EXPECT_EQ(GetHelpFolder(std::nullopt, 7), english) << "no German folder";
    std::filesystem::create_directories(GetProgramFilePath("../HELP/German"));
    EXPECT_EQ(GetHelpFolder(std::nullopt, 7), GetProgramFilePath("../HELP/German"));

    useLanguageFile("/usr/share/lang/English.lng");
    std::filesystem::create_directories(GetProgramFilePath("../HELP/English (Canada)"));
    // Three things decide together: unit value 6, language number 9 and an existing folder. With 3
    // instead of 6, or with 12, whose folder is not there, the result falls back to plain English.
    EXPECT_EQ(GetHelpFolder(uint16_t(6), 9), GetProgramFilePath("../HELP/English (Canada)"));
    EXPECT_EQ(GetHelpFolder(uint16_t(3), 9), english) << "not a Canadian unit";
    EXPECT_EQ(GetHelpFolder(uint16_t(6), 12), english) << "no French (Canada) folder";
    EXPECT_EQ(GetDefaultHelpPage(std::nullopt, 9), english + "/pg50_200.htm");
}

TEST_F(console_shellHelp, PagesOpenThroughTheOpenerOnlyWhenTheyExist) {
    const std::string page = GetDefaultHelpPage(std::nullopt, -1);
    // The stream is a temporary, closed at the end of this statement, so the page is complete on
    // disk before it is opened.
    std::ofstream(page) << "<html></html>";
    EXPECT_FALSE(OpenHelpPage(page)) << "no opener";
    std::vector<std::string> opened;
    bool answer = true;
    // The lambda holds answer by reference, so the later change to false reaches the opener
    // without setting it again.
    SetHelpPageOpener([&](const std::string& p) {
        opened.push_back(p);
        return answer;
    });
    EXPECT_TRUE(OpenHelpPage(page));
    EXPECT_FALSE(OpenHelpPage(page + ".missing"));
    answer = false;
    EXPECT_FALSE(OpenHelpPage(page)) << "the browser refused";
    // Two entries for three calls: the missing page never reached the opener, while the refused
    // one did.
    EXPECT_EQ(opened, (std::vector<std::string>{page, page}));
}

}  // namespace
