// The port and trunk call-service set, its service-group tree, the port tree
// and the routing-entry trees.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/editors/ports/port_trees.h"
#include "console/schema/schema_text.h"
#include "console/editors/ports/trunk_port_params.h"
#include "console/tables/call_routing.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/servicegroup.h"
#include "tests/console/editors/support/editors_env.h"

namespace {

using editorstest::CountNodes;
using editorstest::ValueAt;
using namespace ports;

// Gives 0 for a null node and for a node without a descriptor, so a failed lookup shows as a wrong
// id in a comparison instead of ending the test program.
int32_t IdOf(const CParametersNode* node) {
    return node && node->GetParameterDescriptor() ? node->GetParameterDescriptor()->GetID() : 0;
}

// Walks depth first: a node, then what lies below it, then its next sibling. The walk also takes
// the later siblings of the node it is given, so callers pass a first child to list what is under
// a parent without the parent's own id.
std::vector<int32_t> Ids(const CParametersTree& tree, const CParametersNode* node) {
    std::vector<int32_t> ids;
    for (; node; node = tree.GetNextSiblingItem(node)) {
        ids.push_back(IdOf(node));
        // A node without children passes null here; the loop in the inner call then does not run
        // and an empty list comes back, which ends the recursion.
        const std::vector<int32_t> below = Ids(tree, tree.GetChildItem(node));
        ids.insert(ids.end(), below.begin(), below.end());
    }
    return ids;
}

// Two trees are compared through these bytes, which covers nodes, values and radio states at once.
// A failed save is reported but does not stop the test, so the caller may get a partial result.
std::vector<uint8_t> Saved(CParametersTree& tree) {
    CMemoryStream s(true);
    EXPECT_TRUE(tree.Save(s.GetStream()));
    return s.GetContent();
}

// The texts are installed before the test body builds a tree, because the tests compare node names
// and enum values with entries of the text tables.
class Ports : public ::testing::Test {
protected:
    void SetUp() override { editorstest::InstallTexts(); }
};

// Checks the tree's structure and fresh values first and the save and load last, since the last
// part changes the Day subtree and would upset the checks of fresh values.
TEST_F(Ports, ServiceGroupTreeShape) {
    CServiceGroupTree tree;
    // The 45 nodes are the root, its 4 children and 4 time modes of 10 nodes (the mode itself and
    // the 9 ids listed below): 1 + 4 + 40. The next line reaches the same number through the child
    // and sibling links.
    EXPECT_EQ(CountNodes(tree, tree.GetRootItem()), 45);
    EXPECT_EQ(Ids(tree, tree.GetRootItem()).size(), 45u);
    const CParametersNode* root = tree.GetRootItem();
    EXPECT_EQ(IdOf(root), 184);
    EXPECT_EQ(tree.GetChildCount(root), 4);
    EXPECT_EQ(root->GetParameterDescriptor()->GetGenericAttributes(), 0x20u);

    // The four subtrees differ only in the ids of their root, the first two
    // options and the two prompts.
    const CParametersNode* day = tree.GetParameterNodeByID("IDServGroup|IDCallServ|IDCallServForDay");
    ASSERT_NE(day, nullptr);
    // Starts at the first child of Day, so Day's own id, 160, is not in the list. In the expected
    // order 164, 168, 157 and 158 are the children of 617, and 172, 176 and 159 follow as its
    // siblings.
    const std::vector<int32_t> dayIds = Ids(tree, tree.GetChildItem(day));
    EXPECT_EQ(dayIds, (std::vector<int32_t>{156, 617, 164, 168, 157, 158, 172, 176, 159}));
    const CParametersNode* mode = day;
    // Moves along the siblings, so the order of the modes is checked as well. With t = 2 the
    // mode's id is 162 and the ids that vary are 166, 170, 174 and 178; the other five stay the
    // same in the four modes.
    for (int t = 0; t < kTimeModes; ++t, mode = tree.GetNextSiblingItem(mode)) {
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(IdOf(mode), 160 + t);
        std::vector<int32_t> ids = Ids(tree, tree.GetChildItem(mode));
        EXPECT_EQ(ids, (std::vector<int32_t>{156, 617, 164 + t, 168 + t, 157, 158, 172 + t, 176 + t, 159}));
        // Fresh: automated attendant, the system greeting, no delay, empty values.
        CParametersNode* incoming = tree.GetChild(mode, 1);
        // Starts at -1, which is no valid position, so a call that finds no checked option cannot
        // pass. Positions count from 0 in child order: 1 is the second option under the node.
        int position = -1;
        tree.GetRadioCheck(tree.GetChildItem(incoming), &position);
        EXPECT_EQ(position, 1);
        EXPECT_EQ(tree.GetChild(mode, 0)->GetParameterDescriptor()->GetValueAsString().str(),
                  CParametersTree::GetEnumTextByID(192).str());
        EXPECT_EQ(tree.GetChild(mode, 4)->GetParameterDescriptor()->GetValueAsString().str(), "0");
        EXPECT_EQ(tree.GetChild(incoming, 2)->GetParameterDescriptor()->GetValueAsString().str(), "");
        EXPECT_EQ(tree.GetChild(incoming, 3)->GetParameterDescriptor()->GetMaxTextLen(), 3);
    }
    // The digit that ends a prompt's name is part of the path: Break, the fourth mode, has the
    // name ending in 3, and Day has none ending in 1. A lookup with the wrong digit gives null.
    EXPECT_NE(tree.GetParameterNodeByID("IDServGroup|IDCallServ|IDCallServForBreak|IDPromptForRotCall3"), nullptr);
    EXPECT_EQ(tree.GetParameterNodeByID("IDServGroup|IDCallServ|IDCallServForDay|IDPromptForRotCall1"), nullptr);
    EXPECT_EQ(tree.GetParameterDescriptorByID("IDServGroup|IDServiceGroupTimeFrame")->GetGenericAttributes(), 0x100u);

    // Saved and loaded into a fresh tree: the same nodes, values and states.
    tree.SetRadioCheck(tree.GetChildItem(tree.GetChild(day, 1)), 2);
    // The radio choice and this value are moved off their defaults before saving. Otherwise a load
    // that did nothing would still leave a fresh tree equal to the saved one.
    tree.GetChild(tree.GetChild(day, 1), 2)->GetParameterDescriptor()->SetValue("105");
    CMemoryStream s(true);
    ASSERT_TRUE(tree.Save(s.GetStream()));
    // Writing leaves the stream at its end; without going back to the beginning the load would
    // find nothing to read.
    s.SeekToBegin();
    CServiceGroupTree loaded;
    ASSERT_TRUE(loaded.Load(s.GetStream()));
    EXPECT_EQ(Saved(loaded), Saved(tree));
}

// Runs the same checks on the three kinds of routing entry. They share one layout and differ in
// the root's name, the number's name and the number's editor and enum entries, which the table
// holds.
TEST_F(Ports, RouteEntryTrees) {
    struct Case {
        std::unique_ptr<CParametersTree> tree;
        const char* root;
        const char* number;
        uint32_t numberEditor;
        int enums;
    };
    Case cases[] = {{std::make_unique<CCallerIdRouteTree>(), "IDNumCallerID", "IDCallerID", 0x11, 2},
                    {std::make_unique<CDidRouteTree>(), "IDNumDid", "IDDid", 0x01, 0},
                    {std::make_unique<CPinRouteTree>(), "IDNumPin", "IDPin", 0x01, 0}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.root);
        CParametersTree& t = *c.tree;
        // The 23 nodes are the root, the number, the description and 4 mode headings with 4
        // options each (none, custom, extension, mailbox): 1 + 2 + 4 * 5.
        EXPECT_EQ(t.GetItemCount(), 23);
        EXPECT_EQ(t.GetRootItem(), t.GetParameterNodeByID(c.root));
        EXPECT_EQ(t.GetNextSiblingItem(t.GetRootItem()), nullptr);
        const std::string root = std::string(c.root) + "|";
        CParameterDescriptor* number = t.GetParameterDescriptorByID((root + c.number).c_str());
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->GetGenericAttributes(), c.numberEditor);
        EXPECT_EQ(number->GetEnumCount(), c.enums);
        EXPECT_EQ(number->GetMaxTextLen(), 20);
        EXPECT_EQ(t.GetParameterDescriptorByID((root + "IDDescription").c_str())->GetMaxTextLen(), 20);
        const char* modes[] = {"IDCallTransDayServ", "IDCallTransNightServ", "IDCallTransLunchServ",
                               "IDCallTransBreakServ"};
        const char* suffixes[] = {"Day", "Night", "Lunch", "Break"};
        for (int m = 0; m < 4; ++m) {
            const std::string heading = root + modes[m];
            int position = -1;
            t.GetRadioCheck(t.GetChildItem(t.GetParameterNodeByID(heading.c_str())), &position);
            EXPECT_EQ(position, 0) << "None is checked";
            EXPECT_NE(t.GetParameterNodeByID((heading + "|IDNone").c_str()), nullptr);
            // The mode's suffix appears inside the option's name as well as in its heading, so
            // both arrays must stay in the same order. For m = 1 the custom option is found under
            // "IDCallTransNightServ|IDTrForNightCustom".
            const std::string trFor = heading + "|IDTrFor" + suffixes[m];
            EXPECT_EQ(t.GetParameterDescriptorByID((trFor + "Custom").c_str())->GetMaxTextLen(), 3);
            EXPECT_EQ(t.GetParameterDescriptorByID((trFor + "Extn").c_str())->GetMaxTextLen(), 5);
            EXPECT_EQ(t.GetParameterDescriptorByID((trFor + "Mbx").c_str())->GetMaxTextLen(), 0);
        }
    }

    // The templates the routing model starts every entry from.
    ports::BuildRouteTemplates();
    EXPECT_EQ(g_CallerIdRouteTemplate.GetItemCount(), 23);
    EXPECT_NE(g_PinRouteTemplate.GetParameterNodeByID("IDNumPin|IDCallTransDayServ|IDTrForDayMbx"), nullptr);
    // The templates are globals and outlive the test; clearing them keeps a later test from
    // finding entries it did not build.
    ClearRouteTemplates();
}

// Compares the tree of one port with the tree built from -1. The root ids follow the argument: 570
// + 7 is 577 and 570 - 1 is 569. Below the root both trees list the same ids, so paths differ in
// their first name alone.
TEST_F(Ports, PortTreeRoots) {
    CPortTree seven(7), all(-1);
    EXPECT_EQ(seven.GetItemCount(), 29);
    EXPECT_EQ(IdOf(seven.GetRootItem()), 577);
    // The names of the language file's texts of their ids.
    EXPECT_EQ(seven.GetRootItem()->GetName().str(), schema::GetTranslatedText("IDPortParams_7"));
    EXPECT_EQ(IdOf(all.GetRootItem()), 569);
    EXPECT_EQ(all.GetRootItem()->GetName().str(),
              schema::GetTranslatedText(CParametersTree::LookupTextIdName(569).c_str()));
    EXPECT_EQ(Ids(seven, seven.GetChildItem(seven.GetRootItem())), Ids(all, all.GetChildItem(all.GetRootItem())));
    EXPECT_EQ(seven.GetParameterDescriptorByID("IDPortParams_7|IDPortDTMFOutputTwistLevel")->GetValueType(), 4);
}

// ---- the set ----

TEST_F(Ports, NewSetAndDefaults) {
    // A new set holds no groups until it is decoded, loaded or given defaults, and asking for a
    // group then gives null, so callers have to test the pointer.
    CTrunkPortParams set;
    EXPECT_EQ(set.GetServiceGroupCount(), 0);
    EXPECT_EQ(set.GetServiceGroup(0), nullptr);
    for (int p = 0; p < kPorts; ++p) EXPECT_EQ(set.GetPortGroup(p), kNoGroup);
    CEncoderDecoder codec;
    editorstest::UnitHost host(20);
    const _ADMIEX before = *host.GetAdminTable();
    // Encoding a set without groups reports success and leaves the unit's image byte for byte as
    // it was. A set that was not filled therefore cannot wipe the groups the unit holds.
    EXPECT_EQ(set.EncodeServiceGroups(&codec, host.GetAdminTable()), 1);
    EXPECT_EQ(std::memcmp(before.image, host.GetAdminTable()->image, sizeof before.image), 0);

    set.SetDefaults();
    ASSERT_EQ(set.GetServiceGroupCount(), kServiceGroups);
    // Names count from one while indexes count from zero, so index 7 is "Service group 8". After
    // the defaults the ports belong to group 0, but the trunks still belong to none.
    EXPECT_EQ(set.GetServiceGroup(7)->name, "Service group 8");
    for (int p = 0; p < kPorts; ++p) EXPECT_EQ(set.GetPortGroup(p), 0);
    for (int t = 0; t < kTrunks; ++t) EXPECT_EQ(set.GetTrunkGroup(t), kNoGroup);
    // The prompt nodes offer the special modes and the default guidance's ten languages.
    const CParameterDescriptor* prompt = set.GetServiceGroup(0)->tree.GetParameterDescriptorByID(
        "IDServGroup|IDCallServ|IDCallServForNight|IDIncomCallServPrompt1");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->GetEnumCount(), 12);

    // Both ends of the range belong to it: trunks 10 to 19 change, ten in number, and the loop
    // checks that trunks 9 and 20 keep no group.
    set.SetTrunkGroupRange(10, 19, 2);
    for (int t = 0; t < kTrunks; ++t) EXPECT_EQ(set.GetTrunkGroup(t), t >= 10 && t <= 19 ? 2 : kNoGroup) << t;
}

// The parameter chooses the unit layout that UnitHost builds, so each test of this class runs once
// for each value listed at the end of the file.
class PortsPerLayout : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { editorstest::InstallTexts(); }
};

TEST_P(PortsPerLayout, FullUnitDecodesAndEncodesBack) {
    editorstest::UnitHost host(GetParam());
    _ADMIEX* admi = host.GetAdminTable();
    // A whole copy of the readable unit. It serves as the expected result of the encode and is
    // copied back before each damaged case, so that one case's bad byte cannot affect the next.
    const auto original = std::make_unique<_ADMIEX>(*admi);
    CEncoderDecoder codec;
    CTrunkPortParams set;
    ASSERT_EQ(set.Decode(&codec, admi), 1);
    ASSERT_EQ(set.GetServiceGroupCount(), kServiceGroups);
    EXPECT_EQ(set.GetServiceGroup(2)->name, "Service group 3");
    EXPECT_EQ(set.GetPortGroup(0), 0);

    // Overwrites the image after the decode, so a byte the encoders fail to write cannot match the
    // original by being left over from it.
    std::memset(admi->image, 0xEE, sizeof admi->image);
    ASSERT_EQ(set.EncodeServiceGroups(&codec, admi), 1);
    ASSERT_EQ(set.EncodePortGroups(&codec, admi), 1);
    ASSERT_EQ(set.EncodeTrunkGroups(&codec, admi), 1);
    const ServiceGroupPlaces at = ServiceGroupPlacesFor(admi->version);
    const std::size_t size = admi->Is20() ? 178 : 174;
    // The caller ID/DID routing byte (the record's last) is 1 for on and any
    // other value for off: a byte already meaning the choice is left as it
    // was, so here it only has to mean what the unit's byte meant.
    const std::size_t routing = size - 1;
    for (int g = 0; g < kServiceGroups; ++g) {
        SCOPED_TRACE(g);
        // Records start kServiceGroupStride bytes apart, which is a separate value from the record
        // size; stepping by the size would compare the wrong bytes from the second group on.
        const std::size_t offset = at.groups + kServiceGroupStride * static_cast<std::size_t>(g);
        EXPECT_EQ(std::memcmp(admi->image + offset, original->image + offset, routing), 0);
        EXPECT_EQ(admi->image[offset + routing] == 1, original->image[offset + routing] == 1);
    }
    EXPECT_EQ(std::memcmp(admi->image + at.ports, original->image + at.ports, kPorts), 0);
    EXPECT_EQ(std::memcmp(admi->image + at.trunks, original->image + at.trunks, kTrunks), 0);

    // A fourth record the codec cannot read (a day window starting at hour
    // 30) stops the decode after three groups.
    std::memcpy(admi, original.get(), sizeof *admi);
    const auto& layout = vpcodec::ServiceGroupLayoutFor(admi->version);
    admi->image[at.groups + 3 * kServiceGroupStride + static_cast<std::size_t>(layout.timeFrame)] = 30;
    // A result of 0 does not mean the set is unchanged: groups 0 to 2 are already replaced and
    // stay in it. Callers must look at the result, not at the group count.
    EXPECT_EQ(set.Decode(&codec, admi), 0);
    EXPECT_EQ(set.GetServiceGroupCount(), 3);

    // A port byte the codec refuses fails the decode, with the groups in place.
    std::memcpy(admi, original.get(), sizeof *admi);
    admi->image[at.ports + 3] = 0x70;
    EXPECT_EQ(set.Decode(&codec, admi), 0);
    EXPECT_EQ(set.GetServiceGroupCount(), kServiceGroups);

    // A service mode none of the six choices holds: the group shows none and
    // an encode writes its byte back as the unit holds it.
    std::memcpy(admi, original.get(), sizeof *admi);
    const std::size_t mode = at.groups + 5 * kServiceGroupStride + static_cast<std::size_t>(layout.mode);
    admi->image[mode] = 6;
    ASSERT_EQ(set.Decode(&codec, admi), 1);
    EXPECT_EQ(set.GetServiceGroup(5)->tree.GetRootItem()->GetFirstChild()->GetParameterDescriptor()->GetSelectedEnum(),
              -1);
    ASSERT_EQ(set.EncodeServiceGroups(&codec, admi), 1);
    EXPECT_EQ(admi->image[mode], 6);
}

// A longer mailbox number length: an interview that names the message
// manager or the system manager takes the manager's own longer form (nines
// and an eight, all nines), any other number is filled with zeros.
TEST_P(PortsPerLayout, LongerNumbersKeepTheManagersForms) {
    editorstest::UnitHost host(GetParam());
    CEncoderDecoder codec;
    CTrunkPortParams set;
    ASSERT_EQ(set.Decode(&codec, host.GetAdminTable()), 1);
    // Finds the interview value under the Day mode's incoming-call node of one group, so the cases
    // below can write a number and read it back after the change.
    auto interview = [&](int group) {
        CParametersTree& t = set.GetServiceGroup(group)->tree;
        CParametersNode* incoming = t.GetChild(t.GetParameterNodeByID("IDServGroup|IDCallServ|IDCallServForDay"), 1);
        return t.GetChild(incoming, 2)->GetParameterDescriptor();
    };
    const struct {
        int group;
        const char* before;
        const char* after;
    } cases[] = {{0, "98", "9998"}, {1, "99", "9999"}, {2, "12", "1200"}};
    for (const auto& c : cases) interview(c.group)->SetValue(c.before);
    // The result counts changed numbers, so 3 also shows that nothing else in the set was touched.
    // The two managers' numbers are passed in their old short form: "98" becomes "9998" with nines
    // in front, while "12" becomes "1200" with zeros behind.
    EXPECT_EQ(set.ExtendMailboxDigits(4, "98", "99"), 3);
    for (const auto& c : cases) EXPECT_EQ(interview(c.group)->GetValueAsString().str(), c.after) << c.before;
}

TEST_P(PortsPerLayout, StreamFormAndMailboxUpkeep) {
    editorstest::UnitHost host(GetParam());
    CEncoderDecoder codec;
    CTrunkPortParams set;
    ASSERT_EQ(set.Decode(&codec, host.GetAdminTable()), 1);
    set.SetPortGroup(5, 3);

    // Night mode of group 3 interviews mailbox 123 (selected); group 5's day
    // mode holds 123 without selecting it.
    auto interview = [&](int group, const char* mode) {
        CParametersTree& t = set.GetServiceGroup(group)->tree;
        CParametersNode* incoming =
            t.GetChild(t.GetParameterNodeByID((std::string("IDServGroup|IDCallServ|") + mode).c_str()), 1);
        return std::make_pair(&t, incoming);
    };
    auto [t3, in3] = interview(2, "IDCallServForNight");
    t3->SetRadioCheck(t3->GetChildItem(in3), 2);
    t3->GetChild(in3, 2)->GetParameterDescriptor()->SetValue("123");
    auto [t5, in5] = interview(4, "IDCallServForDay");
    t5->GetChild(in5, 2)->GetParameterDescriptor()->SetValue("123");

    CMemoryStream s(true);
    ASSERT_EQ(set.Serialize(s.GetStream(), 1), 1);
    const std::vector<uint8_t> bytes = s.GetContent();
    // Stops the test when the stream is too short, because the two reads that follow take bytes 0
    // to 7 without a check of their own.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(GetLE32(bytes.data()), 101u);
    EXPECT_EQ(GetLE32(bytes.data() + 4), 8u);
    CTrunkPortParams copy;
    ASSERT_TRUE(copy.Assign(set));
    EXPECT_EQ(copy.GetPortGroup(5), 3);
    {
        // A stored name longer than the unit's 35 bytes is cut at a whole
        // character: 20 two-byte letters keep 17 (34 bytes), never half of one.
        CTrunkPortParams named;
        ASSERT_TRUE(named.Assign(set));
        std::string longName;
        for (int i = 0; i < 20; ++i) longName += "\xC3\xA9";  // é
        // The name is set directly and has 40 bytes. The cut shows after a save and a load, where
        // the limit of 35 would fall inside the 18th letter.
        named.GetServiceGroup(1)->name = longName;
        CMemoryStream out(true);
        ASSERT_EQ(named.Serialize(out.GetStream(), 1), 1);
        const std::vector<uint8_t> stored = out.GetContent();
        CMemoryStream in(true);
        in.Write(stored.data(), static_cast<uint32_t>(stored.size()));
        in.SeekToBegin();
        CTrunkPortParams loaded;
        ASSERT_EQ(loaded.Serialize(in.GetStream(), 0), 1);
        EXPECT_EQ(loaded.GetServiceGroup(1)->name, longName.substr(0, 34));
    }
    EXPECT_EQ(copy.GetServiceGroup(2)->name, set.GetServiceGroup(2)->name);
    CMemoryStream again(true);
    ASSERT_EQ(copy.Serialize(again.GetStream(), 1), 1);
    EXPECT_EQ(again.GetContent(), bytes);

    // Without manager numbers the value is filled on the right: 123 becomes 1230. The count of 2
    // includes group 5, whose number is extended although that option is not selected.
    EXPECT_EQ(set.ExtendMailboxDigits(4), 2);
    EXPECT_EQ(
        ValueAt(*t3, "IDServGroup|IDCallServ|IDCallServForNight|IDIncomingCallService|IDIncomingCallServiceInterview"),
        "1230");
    // Both values are emptied, but the radio choice moves only where the interview was selected. A
    // second call finds nothing and gives 0, unlike the -1 for a set without groups.
    EXPECT_EQ(set.RemoveDeletedMailboxes({1230}), 2);
    int position = -1;
    t3->GetRadioCheck(t3->GetChildItem(in3), &position);
    EXPECT_EQ(position, 1) << "the automated attendant takes over";
    EXPECT_EQ(t3->GetChild(in3, 2)->GetParameterDescriptor()->GetValueAsString().str(), "");
    EXPECT_EQ(t5->GetChild(in5, 2)->GetParameterDescriptor()->GetValueAsString().str(), "");
    EXPECT_EQ(set.RemoveDeletedMailboxes({1230}), 0);

    // A short stream loads nothing half way.
    CMemoryStream cut(true);
    cut.Write(bytes.data(), static_cast<uint32_t>(bytes.size() - 10));
    cut.SeekToBegin();
    CTrunkPortParams broken;
    EXPECT_EQ(broken.Serialize(cut.GetStream(), 0), 0);

    CTrunkPortParams empty;
    EXPECT_EQ(empty.RemoveDeletedMailboxes({1}), -1);
}

// Layouts 10, 11 and 20 cover both record sizes tested above. A new layout belongs in this list,
// or the tests of this class will not run on it.
INSTANTIATE_TEST_SUITE_P(Layouts, PortsPerLayout, ::testing::Values(10, 11, 20));

}  // namespace
