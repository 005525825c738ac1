// Cleaning references to deleted or lengthened mailbox numbers across every
// mailbox of the list.
#include <gtest/gtest.h>

#include <algorithm>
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

// Each field the deletion emptied is reported once, with its mailbox, the
// field as the sheet names it and the number it held; a field of another
// kind that holds the number is neither changed nor reported.
TEST_F(References, EveryEmptiedFieldIsReportedWithItsMailbox) {
    std::vector<ClearedMailboxReference> cleared;
    ASSERT_EQ(list.PurgeDeletedNumbers({103, 110}, &cleared), 0);
    auto has = [&](const std::string& mailbox, const std::string& fieldPart, const std::string& named) {
        return std::count_if(cleared.begin(), cleared.end(), [&](const ClearedMailboxReference& r) {
            return r.mailbox == mailbox && r.named == named && r.field.find(fieldPart) != std::string::npos;
        });
    };
    CMailboxRef a = list.GetAt(0);
    const CParametersTree& t0 = a.GetParams()->tree[0];
    const std::string list1 = t0.GetParameterNodeByID("IDPDL|IDPDLNo1")->GetName().str();
    const std::string list3 = t0.GetParameterNodeByID("IDPDL|IDPDLNo3")->GetName().str();
    const std::string forward = t0.GetParameterNodeByID("IDAutoFwd")->GetName().str();
    EXPECT_EQ(has("101", list1, "103"), 1);
    EXPECT_EQ(has("101", list1, "110"), 1);
    EXPECT_EQ(has("101", list3, "110"), 1);
    EXPECT_EQ(has("104", forward, "103"), 1);
    // Mailbox 102's key 3 named "0103"; its other key (an extension) is not reported.
    CMailboxRef b = list.GetAt(1);
    const CParametersTree& t2 = b.GetParams()->tree[2];
    const std::string key3 = t2.GetChild(t2.GetRootItem(), 0)->GetName().str();
    EXPECT_EQ(has("102", key3, "0103"), 1);
    EXPECT_EQ(has("102", "", "110"), 0);
    for (const ClearedMailboxReference& r : cleared) {
        SCOPED_TRACE(r.mailbox + " " + r.field);
        // A key is reset to its "none" choice; lists and forwarding are emptied.
        const bool key = r.field.ends_with(", " + key3);
        EXPECT_EQ(r.now, key ? schema::GetTranslatedText("IDMessagemailboxparametersCpp04") : std::string());
        const std::string line = DescribeClearedMailboxReference(r);
        EXPECT_NE(line.find(r.mailbox), std::string::npos) << line;
        EXPECT_NE(line.find(r.field), std::string::npos) << line;
        EXPECT_NE(line.find(r.named), std::string::npos) << line;
    }
    // Only the changed mailboxes are reported.
    for (const ClearedMailboxReference& r : cleared) {
        const int index = list.FindByNumber(r.mailbox);
        ASSERT_GE(index, 0) << r.mailbox;
        EXPECT_TRUE(list.GetParamsAt(index)->changed) << r.mailbox;
    }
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
