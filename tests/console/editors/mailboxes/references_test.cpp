// Cleaning references to deleted or lengthened mailbox numbers across every
// mailbox of the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/tables/mailbox_list.h"
#include "console/schema/schema_text.h"
#include "core/codec/grouplist.h"
#include "tests/console/editors/support/editors_env.h"

using editorstest::UnitHost;
using editorstest::ValueAt;

namespace {

std::vector<std::string> Members(const CParametersTree& t0, int list) {
    const std::string path = "IDPDL|IDPDLNo" + std::to_string(list) + "|IDPersonalDistributionListMembers";
    CMemoryStream* s = t0.GetParameterDescriptorByID(path.c_str())->GetUserStream(false);
    std::vector<std::string> out;
    CMemberRecordList members;
    if (s && members.Load(s->GetStream()))
        for (int i = 0; i < members.GetCount(); ++i) out.push_back(members.GetAt(i)->mailboxNumber);
    return out;
}

void SetMembers(CParametersTree& t0, int list, const std::vector<std::string>& numbers) {
    const std::string path = "IDPDL|IDPDLNo" + std::to_string(list) + "|IDPersonalDistributionListMembers";
    CMemberRecordList members;
    for (const auto& n : numbers) members.Add()->mailboxNumber = n;
    members.Save(t0.GetParameterDescriptorByID(path.c_str())->CreateUserStream()->GetStream());
}

// Key entry k (0-7) of the personal custom service set to choice `choice`
// with target `value`.
void SetKey(CParametersTree& t2, int k, int choice, const std::string& value) {
    CParametersNode* key = t2.GetChild(t2.GetRootItem(), k);
    key->GetParameterDescriptor()->SetSelectedEnum(choice, true);
    t2.GetChildItem(key)->GetParameterDescriptor()->SetValue(value);
}

class References : public ::testing::Test {
protected:
    References() : host(20) {
        EXPECT_TRUE(list.LoadFromTable(host.mailboxTable().data(), host.mailboxCount(),
                                       host.GetAdminTable()->image + mailboxes::kGuidanceOffset));
        // The unit's mailbox n lists n+1 and n+2, sends key 3 to mailbox n-1,
        // key 4 to extension n+1 and forwards to n+1. Here mailbox 101 lists
        // 103 and 110, 102 targets 0103 with key 3 and has 110 as a target of
        // another kind, 104 forwards to 103.
        {
            CMailboxRef r = list.GetAt(0);
            SetMembers(r.GetParams()->tree[0], 1, {"103", "110"});
            SetMembers(r.GetParams()->tree[0], 3, {"110"});
        }
        {
            CMailboxRef r = list.GetAt(1);
            SetKey(r.GetParams()->tree[2], 0, 0, "0103");
            SetKey(r.GetParams()->tree[2], 1, 1, "110");
        }
        {
            CMailboxRef r = list.GetAt(3);
            r.GetParams()->tree[0].GetParameterDescriptorByID("IDAutoFwd|IDAutoFwdMailboxNumber")->SetValue("103");
        }
        list.SetAllFlags(0, 0);
    }
    std::vector<int> Changed() {
        std::vector<int> out;
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetParamsAt(i)->changed) out.push_back(i);
        return out;
    }
    UnitHost host;
    CMailboxList list;
};

TEST_F(References, DeletingCleansEveryKindOfReference) {
    // Held mailboxes show the cleaned trees as they are, before any encode.
    CMailboxRef a = list.GetAt(0);
    CMailboxRef b = list.GetAt(1);
    CMailboxRef d = list.GetAt(3);
    CMailboxRef h = list.GetAt(7);
    ASSERT_EQ(list.PurgeDeletedNumbers({103, 110}), 0);
    // 101: lists; 102: key 3 and forwarding; 104: forwarding; 108, 109: lists
    // (and 109 forwarding); 111: key 3.
    EXPECT_EQ(Changed(), (std::vector<int>{0, 1, 3, 7, 8, 10}));
    EXPECT_TRUE(Members(a.GetParams()->tree[0], 1).empty());
    EXPECT_TRUE(Members(a.GetParams()->tree[0], 3).empty());
    EXPECT_EQ(Members(h.GetParams()->tree[0], 1), (std::vector<std::string>{"109"}));
    const CParametersTree& t2 = b.GetParams()->tree[2];
    const CParametersNode* key3 = t2.GetChild(t2.GetRootItem(), 0);
    EXPECT_EQ(key3->GetParameterDescriptor()->GetValueAsString().str(),
              schema::GetTranslatedText("IDMessagemailboxparametersCpp04"));
    EXPECT_EQ(t2.GetChildItem(key3)->GetParameterDescriptor()->GetValueAsString().str(), "");
    // An entry of another kind keeps its number.
    EXPECT_EQ(t2.GetChildItem(t2.GetChild(t2.GetRootItem(), 1))->GetParameterDescriptor()->GetValueAsString().str(),
              "110");
    EXPECT_EQ(ValueAt(d.GetParams()->tree[0], "IDAutoFwd|IDAutoFwdMailboxNumber"), "");
}

TEST_F(References, AnEmptySetChangesNothing) {
    ASSERT_EQ(list.PurgeDeletedNumbers({}), 0);
    EXPECT_TRUE(Changed().empty());
    CMailboxRef a = list.GetAt(0);
    EXPECT_EQ(Members(a.GetParams()->tree[0], 1), (std::vector<std::string>{"103", "110"}));
}

TEST_F(References, CustomServiceTargetsAloneAndTheCallersListSorted) {
    std::vector<uint32_t> numbers{110, 103, 5};
    ASSERT_EQ(list.ClearCustomServiceTargets(numbers), 0);
    EXPECT_EQ(numbers, (std::vector<uint32_t>{5, 103, 110}));
    EXPECT_EQ(Changed(), (std::vector<int>{1, 3, 10}));  // key 3 of 102, 104, 111
    CMailboxRef a = list.GetAt(0);
    EXPECT_EQ(Members(a.GetParams()->tree[0], 1).size(), 2u);  // lists are not touched
    list.SetAllFlags(0, 0);
    EXPECT_EQ(list.ClearCustomServiceTargets(uint32_t{999}), 0);
    EXPECT_TRUE(Changed().empty());
}

TEST_F(References, LengtheningNumbers) {
    ASSERT_EQ(list.ExtendReferencedNumbers(4, "101", "102"), 0);
    // Every mailbox names others and so changes.
    EXPECT_EQ(Changed().size(), static_cast<size_t>(list.GetCount()));
    CMailboxRef a = list.GetAt(0);
    EXPECT_EQ(Members(a.GetParams()->tree[0], 1), (std::vector<std::string>{"1030", "1100"}));
    EXPECT_EQ(ValueAt(a.GetParams()->tree[0], "IDMailboxParam|IDMailboxNo"), "9998");  // the message manager
    CMailboxRef c = list.GetAt(2);
    EXPECT_EQ(ValueAt(c.GetParams()->tree[0], "IDMailboxParam|IDMailboxNo"), "1030");
    CMailboxRef d = list.GetAt(3);
    EXPECT_EQ(ValueAt(d.GetParams()->tree[0], "IDAutoFwd|IDAutoFwdMailboxNumber"), "1030");
    // Mailbox 102's target "0103" has four digits already and stays.
    CMailboxRef b = list.GetAt(1);
    const CParametersTree& t2 = b.GetParams()->tree[2];
    EXPECT_EQ(t2.GetChildItem(t2.GetChild(t2.GetRootItem(), 0))->GetParameterDescriptor()->GetValueAsString().str(),
              "0103");
}

TEST_F(References, UnheldMailboxesAreWrittenBackCleaned) {
    ASSERT_EQ(list.PurgeDeletedNumbers({107}), 0);
    // 106 forwarded to 107: its record now holds no forwarding mailbox.
    EXPECT_EQ(list.GetFieldText(5, CMailboxList::kAutoForwardNumber), "");
    EXPECT_EQ(list.GetFieldText(6, CMailboxList::kAutoForwardNumber), "108");
}

TEST_F(References, AMailboxWithoutItsNodesStopsTheWalk) {
    CParametersTree broken;
    _MailboxParams box;
    box.tree[0] = broken;
    EXPECT_EQ(CMailboxList::ExtendReferencedNumbers(&box, 4), -1);
}

}  // namespace
