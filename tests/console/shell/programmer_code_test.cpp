/*
 * Runs the question at start and the change dialog against a real digest file at
 * ProgrammerCodeFilePath. Each test starts with no such file, puts the state it needs on disk, and
 * then checks the messages, the result and the bytes left behind. AskProgrammerCodeAtStart gives 1
 * to go on, 0 for a cancel and -1 for a refusal. The dialog is opened before each use, and only
 * after the file is in place, because OldCodeEnabled reflects the file as it then was.
 */
#include "console/shell/programmer_code.h"

#include "console/common/messages.h"
#include "console/document/paths.h"
#include "test_support.h"

#include "platform/files.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <span>

using namespace radurad;

namespace {

// The entries a user types, in order; nullopt is Cancel.
class ScriptedEntry : public CodeEntryUi {
public:
    // When the script runs out it answers as Cancel, so a login that asks too often still ends.
    // The call is counted first, so asked includes those calls.
    std::optional<std::string> AskCode() override {
        ++asked;
        if (entries.empty()) return std::nullopt;
        std::optional<std::string> e = entries.front();
        entries.pop_front();
        return e;
    }
    int MessageBox(const std::string& text, uint32_t) override {
        shown.push_back(text);
        return mb::kIdOk;
    }
    std::deque<std::optional<std::string>> entries;
    std::vector<std::string> shown;
    int asked = 0;
};

class console_shellProgrammerCode : public testing::Test {
protected:
    void SetUp() override {
        shelltest::UseKeyEchoTexts();
        path = ProgrammerCodeFilePath();
        std::filesystem::remove(path);
    }
    void TearDown() override {
        // One test puts a folder at this path, so remove_all is used. It deletes a symbolic link
        // itself and does not follow it.
        std::filesystem::remove_all(path);
        std::filesystem::remove(path + ".sibling");
        shelltest::UseEngineTexts();
    }
    static std::vector<uint8_t> bytesOf(const std::string& p) {
        std::vector<uint8_t> b;
        platform::readFile(p, b, 1024);
        return b;
    }
    std::string path;
};

// MD5 of the three bytes "Ab1".
const std::vector<uint8_t> kAb1 = {0xc9, 0x9f, 0x16, 0x21, 0xdd, 0xb8, 0xd0, 0x8a,
                                   0x4c, 0xac, 0x6e, 0xe4, 0xb6, 0x98, 0x93, 0x49};

// The expected bytes are written out in kAb1 instead of computed, so a wrong hash shows even if
// writing and checking agree with each other.
TEST_F(console_shellProgrammerCode, TheDigestFileHoldsExactlyTheMd5OfTheCode) {
    const CodeDigest d = HashCodeMD5("Ab1");
    EXPECT_EQ(std::vector<uint8_t>(d.begin(), d.end()), kAb1);
    EXPECT_NE(HashCodeMD5("ab1"), d) << "the code is case-sensitive";

    shelltest::RecordingBoxes boxes;
    CChangeProgrammerCode change;
    change.Open();
    EXPECT_FALSE(change.OldCodeEnabled()) << "no code set";
    ASSERT_TRUE(change.OnOK("", "Ab1", "Ab1", boxes).close);
    EXPECT_EQ(bytesOf(path), kAb1);
    // The whole permission mask is compared, so any right for group or others fails the test.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_TRUE(boxes.shown.empty());
}

// Three wrong codes end the login. For x, y, z the first two give the Cpp04 message, the third
// gives Cpp05 and -1, and the correct fourth entry is not used.
TEST_F(console_shellProgrammerCode, TheLoginRefusesWrongCodesAndAcceptsTheRightOne) {
    ASSERT_TRUE(WriteCodeDigest(path, HashCodeMD5("Ab1")));
    struct Case {
        std::deque<std::optional<std::string>> entries;
        int result;
        std::vector<std::string> shown;
    } cases[] = {
        {{"Ab1"}, 1, {}},
        {{"AB1", "ab1", "Ab1"}, 1, {"IDMessageAskProgrammerCodeDlgCpp04", "IDMessageAskProgrammerCodeDlgCpp04"}},
        {{"x", "y", "z", "Ab1"},
         -1,
         {"IDMessageAskProgrammerCodeDlgCpp04", "IDMessageAskProgrammerCodeDlgCpp04",
          "IDMessageAskProgrammerCodeDlgCpp05"}},
        {{std::nullopt}, 0, {}},
        {{"x", std::nullopt}, 0, {"IDMessageAskProgrammerCodeDlgCpp04"}},
    };
    for (Case& c : cases) {
        ScriptedEntry ui;
        ui.entries = c.entries;
        EXPECT_EQ(AskProgrammerCodeAtStart(ui, path), c.result) << c.entries.size();
        EXPECT_EQ(ui.shown, c.shown);
    }
}

// The result is 1 here as well, so the asked count is what tells "no code needed" from "right code
// typed".
TEST_F(console_shellProgrammerCode, OnlyNoFileAtAllLeavesTheConsoleOpen) {
    ScriptedEntry ui;
    EXPECT_EQ(AskProgrammerCodeAtStart(ui, path), 1) << "no file: no code";
    EXPECT_EQ(ui.asked, 0);
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(console_shellProgrammerCode, ADamagedDigestFileLocksAndSaysSo) {
    // Every file that is there but gives no whole digest: the console says it
    // is damaged and ends at once, asking for no code.
    const std::string sibling = path + ".sibling";
    // A neighbour whose name begins with the same path; each case checks that handling the damaged
    // file leaves it alone.
    ASSERT_TRUE(platform::writeFileAtomic(sibling, std::string_view("kept")));
    struct Case {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"empty", [&] { ASSERT_TRUE(platform::writeFileAtomic(path, std::string_view())); }},
        {"short", [&] { ASSERT_TRUE(platform::writeFileAtomic(path, std::string_view("0123456789"))); }},
        {"folder", [&] { std::filesystem::create_directories(path); }},
        {"link loop", [&] { std::filesystem::create_symlink(path, path); }},
        {"named pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"no permission",
         [&] {
             // The content is a whole digest, so only the permission can be the reason for the
             // refusal.
             ASSERT_TRUE(WriteCodeDigest(path, HashCodeMD5("Ab1")));
             ::chmod(path.c_str(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path has to be free before each case: mkfifo and create_symlink fail if something is
        // already there.
        std::filesystem::remove_all(path);
        c.make();
        if (std::string(c.name) == "no permission" && ::access(path.c_str(), R_OK) == 0) continue;  // root reads it
        ScriptedEntry ui;
        // The right code comes first, so a login that asked would succeed and the -1 would not
        // come.
        ui.entries = {"Ab1", "x", "y"};
        // For the named pipe, returning at all is part of the check: an ordinary blocking open for
        // reading waits until a writer comes.
        EXPECT_EQ(AskProgrammerCodeAtStart(ui, path), -1);
        ASSERT_EQ(ui.shown.size(), 1u);
        // rfind from position 0 tests for a prefix, since more text may follow the key.
        EXPECT_EQ(ui.shown.front().rfind("IDMsgProgrammerCodeFileDamaged", 0), 0u) << ui.shown.front();
        EXPECT_EQ(ui.asked, 0);
        std::string kept;
        ASSERT_TRUE(platform::readTextFile(sibling, kept, 64));
        EXPECT_EQ(kept, "kept");
    }
    std::filesystem::remove_all(path);

    // The change dialog (reached with /NPSS) writes a new code over a short file.
    const std::vector<uint8_t> ten(10, 0x55);
    ASSERT_TRUE(platform::writeFileAtomic(path, std::span<const uint8_t>(ten)));
    shelltest::RecordingBoxes boxes;
    CChangeProgrammerCode change;
    change.Open();
    // The dialog treats a short file as no code set, so it takes an empty old code, while the
    // start refuses to go on with such a file.
    EXPECT_FALSE(change.OldCodeEnabled());
    EXPECT_TRUE(change.OnOK("", "Ab1", "Ab1", boxes).close);
    EXPECT_EQ(bytesOf(path), kAb1);
}

TEST_F(console_shellProgrammerCode, TheChangeDialogChecksTheOldCodeAndTheConfirmation) {
    ASSERT_TRUE(WriteCodeDigest(path, HashCodeMD5("Ab1")));
    shelltest::RecordingBoxes boxes;
    CChangeProgrammerCode change;
    change.Open();
    ASSERT_TRUE(change.OldCodeEnabled());

    // Each attempt has one fault only. Here the new code and its confirmation match, and just the
    // case of the old code is wrong.
    CChangeProgrammerCode::Result r = change.OnOK("ab1", "new", "new", boxes);
    EXPECT_FALSE(r.close);
    EXPECT_EQ(r.focus, CChangeProgrammerCode::kOldCodeEdit);
    r = change.OnOK("Ab1", "new", "neW", boxes);
    EXPECT_FALSE(r.close);
    EXPECT_EQ(r.focus, CChangeProgrammerCode::kConfirmEdit);
    // One character over the limit, with both fields equal, so only the length can be refused.
    r = change.OnOK("Ab1", std::string(17, 'x'), std::string(17, 'x'), boxes);
    EXPECT_FALSE(r.close) << "at most 16 characters";
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[0], "IDMsgChangeProgrammerCodeDlg_cpp1");
    EXPECT_EQ(boxes.shown[1], "IDMessageChangeProgrammerCodeDlgCpp01");
    EXPECT_EQ(bytesOf(path), kAb1) << "nothing changed yet";

    // The same dialog object still accepts a correct entry after three refusals.
    EXPECT_TRUE(change.OnOK("Ab1", "new", "new", boxes).close);
    const CodeDigest d = HashCodeMD5("new");
    EXPECT_EQ(bytesOf(path), std::vector<uint8_t>(d.begin(), d.end()));
}

TEST_F(console_shellProgrammerCode, AnEmptyNewCodeRemovesTheCodeAfterAYes) {
    ASSERT_TRUE(WriteCodeDigest(path, HashCodeMD5("Ab1")));
    shelltest::RecordingBoxes boxes;
    CChangeProgrammerCode change;
    change.Open();
    // A No keeps both the file and the dialog, so the user can go on with another entry.
    boxes.answer = mb::kIdNo;
    EXPECT_FALSE(change.OnOK("Ab1", "", "", boxes).close);
    EXPECT_TRUE(std::filesystem::exists(path));
    boxes.answer = mb::kIdYes;
    EXPECT_TRUE(change.OnOK("Ab1", "", "", boxes).close);
    EXPECT_FALSE(std::filesystem::exists(path));
    // One question for each attempt, the refused one included.
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.types.back(), mb::kYesNo | mb::kIconQuestion);

    // No code set: an empty code has nothing to remove.
    CChangeProgrammerCode none;
    none.Open();
    // The boxes still answer Yes, so the dialog staying open does not come from a No.
    EXPECT_FALSE(none.OnOK("", "", "", boxes).close);
    EXPECT_EQ(boxes.shown.back(), "IDMessageChangeProgrammerCodeDlgCpp04");
}

}  // namespace
