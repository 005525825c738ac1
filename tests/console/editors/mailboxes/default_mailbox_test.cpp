// The template and default mailboxes, the default mailbox file and the small
// per-mailbox operations the pages share.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/tables/default_mailbox.h"
#include "console/tables/mailbox_trees.h"
#include "console/schema/security_trees.h"
#include "platform/files.h"
#include "tests/console/editors/support/editors_env.h"

using editorstest::UnitHost;
using editorstest::ValueAt;
using namespace mailboxes;

namespace {

// Removes the default mailbox file before and after each test, so a test starts from the template
// unless it writes the file itself.
class DefaultMailbox : public ::testing::Test {
protected:
    // The host is constructed before this body runs, which path() needs. The destructor is sound
    // for the same reason: its body runs before the host goes.
    DefaultMailbox() : host(20) { platform::removeFile(path()); }
    ~DefaultMailbox() override { platform::removeFile(path()); }
    std::string path() { return host.GetDataFilePath(kDefaultMailboxFile); }
    // A failed read is reported here but does not stop the test; the caller then compares whatever
    // text is left.
    std::string Password(const CParametersTree& t0) {
        std::string text;
        EXPECT_TRUE(GetMailboxPassword(t0, text));
        return text;
    }
    UnitHost host;
};

TEST_F(DefaultMailbox, BuiltFromTheTemplateWithLockedFieldsAndNoPassword) {
    const _MailboxParams* templ = GetTemplateMailbox();
    ASSERT_NE(templ, nullptr);
    // Gives the template a password first. Without it, the empty password expected of the default
    // mailbox would not show that the password is left out.
    ASSERT_TRUE(SetMailboxPassword(const_cast<_MailboxParams*>(templ)->tree[0], "2468"));
    _MailboxParams* d = LoadDefaultMailbox(true);
    ASSERT_NE(d, nullptr);
    // This reference is used again after the second LoadDefaultMailbox below, so the test also
    // relies on that call changing the same object.
    const CParametersTree& t0 = d->tree[0];
    for (const char* path :
         {"IDMailboxParam|IDMailboxNo", "IDMailboxParam|IDMailboxExt", "IDMailboxParam|IDMbxInterviewMbx",
          "IDAutoLogin|IDAlCID1", "IDAutoLogin|IDAlDID", "IDAutoLogin|IDAlTrunk"}) {
        EXPECT_EQ(ValueAt(t0, path), "") << path;
        EXPECT_TRUE(t0.GetParameterDescriptorByID(path)->IsDisabled()) << path;
    }
    EXPECT_EQ(ValueAt(t0, "IDMailboxParam|IDMailboxLName"), ValueAt(templ->tree[0], "IDMailboxParam|IDMailboxLName"));
    EXPECT_EQ(Password(t0), "");
    // Only the tree fields are emptied; the raw record stays byte for byte the template's.
    EXPECT_EQ(std::memcmp(d->record, templ->record, sizeof d->record), 0);

    // Unlocking gives the fields back to the user.
    LoadDefaultMailbox(false);
    EXPECT_FALSE(t0.GetParameterDescriptorByID("IDMailboxParam|IDMailboxExt")->IsDisabled());
    EXPECT_TRUE(t0.GetParameterDescriptorByID("IDMailboxParam|IDMailboxExt")->IsEditable());
}

// Changes one value in each of the three trees, the password and one reserved value, then checks
// the file's layout and finally reads it back through a fresh start.
TEST_F(DefaultMailbox, FileKeepsValuesPasswordAndReservedBytesPrivately) {
    _MailboxParams* d = LoadDefaultMailbox(false);
    ASSERT_NE(d, nullptr);
    d->tree[0].GetParameterDescriptorByID("IDMailboxParam|IDMailboxLName")->SetValue("Default");
    d->tree[2].GetParameterDescriptorByID("IDPersCustService|IDOutNo2")->SetValue("555");
    d->tree[1].GetParameterDescriptorByID("IDNotifSchedule|IDDeviceNo2|IDDialNumber")->SetValue("777");
    ASSERT_TRUE(SetMailboxPassword(d->tree[0], "1357"));
    d->emailValues[3] = 42;
    ASSERT_TRUE(SaveDefaultMailbox(d));

    struct stat st {};
    ASSERT_EQ(::stat(path().c_str(), &st), 0);
    // The mask drops the file type bits. Only the owner may read or write the file, which matters
    // because it holds a password.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Version 101, then trees 0, 2 and 1, then the reserved bytes.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::readFile(path(), bytes, 1 << 24));
    CMemoryStream s(true);
    s.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Writing leaves the position at the end, so the stream is rewound before the version is read.
    s.SeekToBegin();
    int32_t version = 0;
    s.ReadInt(version);
    EXPECT_EQ(version, 101);
    // The root ids stand in file order, which is trees 0, 2 and 1. Each Load must stop exactly at
    // its tree's end, or the next root id and the count of remaining bytes come out wrong.
    const int32_t roots[] = {39, 90, 77};
    for (int32_t root : roots) {
        CParametersTree t;
        ASSERT_TRUE(t.Load(s.GetStream()));
        EXPECT_EQ(t.GetRootItem()->GetParameterDescriptor()->GetID(), root);
    }
    EXPECT_EQ(s.GetSize() - s.GetPosition(), 28u);

    // A new run reads the file back.
    FreeMailboxGlobals();
    // The trees and the template record were dropped with the globals and have to be set up again
    // before the load. From here on the values can come only from the file, and the pointer d is
    // no longer used.
    InitMailboxDefaultTrees();
    ASSERT_TRUE(SetMailboxTemplateRecord(host.mailboxTable().data()));
    _MailboxParams* again = LoadDefaultMailbox(false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ValueAt(again->tree[0], "IDMailboxParam|IDMailboxLName"), "Default");
    EXPECT_EQ(ValueAt(again->tree[2], "IDPersCustService|IDOutNo2"), "555");
    EXPECT_EQ(ValueAt(again->tree[1], "IDNotifSchedule|IDDeviceNo2|IDDialNumber"), "777");
    EXPECT_EQ(Password(again->tree[0]), "1357");
    EXPECT_EQ(again->emailValues[3], 42);
}

TEST_F(DefaultMailbox, MalformedFileFallsBackToTheTemplate) {
    // The first four bytes are 0x65 = 101, the right version, so it is the tree data after them
    // that fails. The explicit length 11 (4 + 7) is needed because the text contains zero bytes,
    // which would otherwise end it after one character.
    ASSERT_TRUE(platform::writeFileAtomic(path(), std::string_view("\x65\0\0\0garbage", 11), 0600));
    _MailboxParams* d = LoadDefaultMailbox(true);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ValueAt(d->tree[0], "IDMailboxParam|IDMailboxLName"),
              ValueAt(GetTemplateMailbox()->tree[0], "IDMailboxParam|IDMailboxLName"));
}

// Two settings decide together: whether new mailboxes get a default password, and which kind it
// is. An existing password wins unless force is set.
TEST_F(DefaultMailbox, DefaultPasswordFromTheSecuritySettings) {
    CSystemSecurityTree security;
    host.setSecurityTree(&security);
    CParametersNode* choice = security.GetParameterNodeByID("IDSubscriber|IDDefPassNewMbx");
    // The first radio option of the password kind; SetRadioCheck below selects an option counted
    // from it.
    CParametersNode* first = security.GetChildItem(security.GetParameterNodeByID("IDSubscriber|IDDefPasswd"));
    ASSERT_NE(choice, nullptr);
    ASSERT_NE(first, nullptr);
    struct Case {
        int choice, option;
        std::string existing;
        bool force;
        std::string expected;
    };
    // For option 1 the prefix 83 and mailbox number 150 give 83150. The last two cases differ in
    // force: without it 1111 stays, with it 1111 is replaced.
    const Case cases[] = {
        {0, 0, "", false, "5937"},      // fixed password
        {0, 1, "", false, "83150"},     // prefix and the mailbox number
        {1, 0, "", false, ""},          // new mailboxes get no password
        {0, 0, "1111", false, "1111"},  // a password already set stays
        {0, 1, "1111", true, "83150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A new tree for each case, so no password carries over from the case before.
        CMailboxParamsTree t0;
        t0.GetParameterDescriptorByID("IDMailboxParam|IDMailboxNo")->SetValue("150");
        ASSERT_TRUE(SetMailboxPassword(t0, c.existing));
        choice->GetParameterDescriptor()->SetSelectedEnum(c.choice, true);
        security.SetRadioCheck(first, c.option);
        // Called after both settings are in place, because it takes them from the security tree at
        // the time of the call.
        ApplyDefaultPassword(t0, c.force);
        EXPECT_EQ(Password(t0), c.expected);
    }
}

TEST_F(DefaultMailbox, NoAnswerDelayByKind) {
    // Kinds 6 and 2 give 60 and kind 1 gives 30, the same for all three devices.
    for (auto [kind, value] : {std::pair<uint16_t, const char*>{6, "60"}, {2, "60"}, {1, "30"}}) {
        CNotificationDevicesTree t1;
        SetNoAnswerDelayDefaults(t1, kind);
        for (const char* device : {"IDDeviceNo1", "IDDeviceNo2", "IDDeviceNo3"})
            EXPECT_EQ(ValueAt(t1, (std::string("IDNotifSchedule|") + device + "|IDNsNoAnswerDelayTime").c_str()),
                      value);
    }
}

// The return value tells whether the tree has a place for a password, not whether one is set. A
// mailbox tree without a password succeeds with an empty text, while an empty tree fails for
// reading and for writing.
TEST_F(DefaultMailbox, PasswordStreamOfANodeWithoutOne) {
    CMailboxParamsTree t0;
    // Filled beforehand to show that the read clears the old text.
    std::string text = "x";
    EXPECT_TRUE(GetMailboxPassword(t0, text));
    EXPECT_EQ(text, "");
    CParametersTree empty;
    EXPECT_FALSE(GetMailboxPassword(empty, text));
    EXPECT_FALSE(SetMailboxPassword(empty, "1"));
}

}  // namespace
