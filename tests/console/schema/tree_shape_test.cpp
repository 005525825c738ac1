// Shapes and defaults of the schema trees: node order (the unit's record
// layout), ids, the key paths other components use, and the built-in values.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "console/schema/hardware_trees.h"
#include "console/schema/schema_dump.h"
#include "console/schema/schema_text.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_trees.h"
#include "outside/mlengine/mlengine.h"
#include "tests/console/schema/schema_env.h"

using namespace schematest;

namespace {

// Neither the node nor its descriptor is tested for null, so a caller has to pass a node that
// exists and already carries a descriptor.
int32_t IdOf(const CParametersNode* node) {
    return node->GetParameterDescriptor()->GetID();
}

// A null parent asks for the top level of the tree, as the callers that list the roots do. Ids are
// gathered in sibling order and left unsorted, so comparing the vector checks the order of the
// nodes as well as which ones are there.
std::vector<int32_t> ChildIds(const CParametersTree& tree, const CParametersNode* parent) {
    std::vector<int32_t> ids;
    for (const CParametersNode* c = tree.GetChildItem(parent); c; c = tree.GetNextSiblingItem(c))
        ids.push_back(IdOf(c));
    return ids;
}

// Every node id of the tree is a registered text id, so names translate and
// key paths reach it.
void ExpectAllIdsRegistered(const CParametersTree& tree, const CParametersNode* node) {
    // The loop follows siblings and the recursion goes down, so starting at the first root also
    // covers the roots after it. A childless node hands a null pointer to the next level, which
    // ends at once.
    for (; node; node = tree.GetNextSiblingItem(node)) {
        EXPECT_FALSE(CParametersTree::LookupTextIdName(IdOf(node)).empty()) << "unregistered id " << IdOf(node);
        ExpectAllIdsRegistered(tree, tree.GetChildItem(node));
    }
}

}  // namespace

TEST(schemaTrees, NodeCountsOfEveryTree) {
    // Each row holds a function that builds its tree instead of a finished tree, so a tree is
    // created inside its own trace scope and dropped before the next one.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CParametersTree>()> make;
        int nodes;
    };
    // The counts include the root. The trunk group has 5 nodes, its root and the four children
    // listed in TrunkGroupTree; a port has 29, its root and the 28 values of PortTemplateDefaults.
    // The port parameters follow from that: 1 + 24 * 29 = 697. A node added to the port template
    // therefore moves that row by 24, and the hardware tree's total as well.
    const Case cases[] = {
        {"time setting", [] { return std::make_unique<CTimeSettingTree>(); }, 14},
        {"prompt setting", [] { return std::make_unique<CPromptSettingTree>(); }, 22},
        {"pbx environment", [] { return std::make_unique<CPbxEnvironmentTree>(); }, 19},
        {"pbx parameters", [] { return std::make_unique<CPbxParametersTree>(); }, 34},
        {"dialling", [] { return std::make_unique<CDiallingParametersTree>(); }, 7},
        {"message waiting", [] { return std::make_unique<CMessageWaitingNotificationTree>(); }, 7},
        {"external delivery", [] { return std::make_unique<CExternalMessageDeliveryTree>(); }, 9},
        {"intercom paging", [] { return std::make_unique<CIntercomPagingTree>(); }, 41},
        {"disconnect", [] { return std::make_unique<CDisconnectParametersTree>(); }, 5},
        {"fax", [] { return std::make_unique<CFaxManagementTree>(); }, 8},
        {"transfer to outside", [] { return std::make_unique<CTransferToOutsideTree>(); }, 32},
        {"e-mail", [] { return std::make_unique<CEmailIntegrationTree>(); }, 17},
        {"select language", [] { return std::make_unique<CSelectLanguageTree>(); }, 5},
        {"vps ports", [] { return std::make_unique<CVpsPortExtensionTree>(); }, 25},
        {"translation tables", [] { return std::make_unique<CTranslationTablesTree>(); }, 25},
        {"trunk group", [] { return std::make_unique<CTrunkGroupTree>(); }, 5},
        {"port", [] { return std::make_unique<CHardwarePortTree>(7); }, 29},
        {"global parameters", [] { return std::make_unique<CGlobalParametersTree>(); }, 25},
        {"port parameters", [] { return std::make_unique<CPortParametersTree>(); }, 697},
        {"administrator", [] { return std::make_unique<CAdministratorTree>(); }, 7},
        {"subscriber", [] { return std::make_unique<CSubscriberTree>(); }, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tree = c.make();
        // A single top node is required first, because the count below starts at GetRootItem and
        // has to cover the whole tree.
        EXPECT_EQ(tree->GetChildCount(nullptr), 1);
        // The number is taken twice, from the tree's own count and from CountNodes starting at the
        // root, so a count that no longer agrees with the linked nodes shows up.
        EXPECT_EQ(tree->GetItemCount(), c.nodes);
        EXPECT_EQ(CountNodes(*tree, tree->GetRootItem()), c.nodes);
        ExpectAllIdsRegistered(*tree, tree->GetRootItem());
    }
}

TEST(schemaTrees, MainTreeTopLevelIsTheRecordOrder) {
    CSystemParametersTree tree;
    // The ids are not ascending, and that is intended: the expected list fixes the sequence of the
    // groups, so it must not be sorted or regrouped when an entry is added.
    EXPECT_EQ(ChildIds(tree, nullptr),
              (std::vector<int32_t>{504, 479, 462, 281, 340, 503, 286, 283, 282, 339, 280, 496}));
    // The roots are siblings of each other, so this loop visits the same twelve nodes that
    // ChildIds lists for a null parent.
    for (CParametersNode* top = tree.GetRootItem(); top; top = tree.GetNextSiblingItem(top))
        EXPECT_EQ(top->GetStyle(), 1u) << IdOf(top);
    // The total is the sum of the groups counted one by one above: 14 + 22 + 34 + 7 + 7 + 9 + 41 +
    // 5 + 8 + 32 + 17 = 196, plus IDVMMenu and its one child. The 19 nodes of the PBX environment
    // are already part of the 34 and are not added again.
    EXPECT_EQ(tree.GetItemCount(), 198);
    ExpectAllIdsRegistered(tree, tree.GetRootItem());

    // Nested subtrees stand where the codec walks them, not after the group's own children.
    EXPECT_EQ(ChildIds(tree, NodeAt(tree, "IDPBXParams")), (std::vector<int32_t>{451, 463, 474}));
    // The same kind of group has style 1 as a root and style 0 when it is nested under another
    // node, so the style depends on where the subtree is inserted.
    EXPECT_EQ(NodeAt(tree, "IDPBXParams|IDPBXEnv")->GetStyle(), 0u);
    EXPECT_EQ(ChildIds(tree, NodeAt(tree, "IDTransferOutside")),
              (std::vector<int32_t>{322, 621, 445, 326, 327, 328, 329}));
    EXPECT_EQ(ChildIds(tree, NodeAt(tree, "IDTransferOutside|IDCIDModifTblNo3")), (std::vector<int32_t>{446, 333}));
    EXPECT_EQ(NodeAt(tree, "IDTransferOutside|IDCIDModifTblNo3")->GetName().str(), Text("IDCIDModifTblNo3"));
    // The first child of the first root, 504, has the id that follows it.
    EXPECT_EQ(IdOf(tree.GetChildItem(tree.GetRootItem())), 505);
    EXPECT_EQ(IdOf(tree.GetChild(NodeAt(tree, "IDPBXParams|IDPBXEnv"), 2)), 373);
    // System Guidance stands last, after the four integers.
    EXPECT_EQ(ChildIds(tree, NodeAt(tree, "IDPromptSetting")),
              (std::vector<int32_t>{480, 481, 484, 487, 490, 493, 369, 370, 371, 372, 626}));

    CParametersNode* vm = NodeAt(tree, "IDVMMenu");
    // This has to stop the test on a mismatch, because the lines below dereference the first child
    // without looking.
    ASSERT_EQ(tree.GetChildCount(vm), 1);
    EXPECT_EQ(vm->GetParameterDescriptor()->GetGenericAttributes(), 0x20u);
    const CVariant& ports = tree.GetChildItem(vm)->GetParameterDescriptor()->GetValue();
    // The type is checked before the number, so a text "12" would not pass for the integer 12.
    EXPECT_TRUE(ports.IsInteger());
    EXPECT_EQ(ports.GetInt(), 12);
}

TEST(schemaTrees, MainTreeDefaultsByKeyPath) {
    CSystemParametersTree tree;
    // The type is compared beside the text because the text alone cannot tell two kinds of value
    // apart: IDPbxMaxExtNoLen shows "4" with type 3, while IDPbxCallWaitSeq shows "1" with type 8.
    struct Case {
        const char* path;
        std::string value;
        uint16_t type;
    };
    // Translated defaults are written as Text or EnumText calls, so these rows follow the loaded
    // language; the plain literals are values that do not depend on it. IDIppPagingCode_16 is the
    // last paging code tested with a preset, "*3316", and number 17 is expected to be empty.
    const Case cases[] = {
        {"IDTimeSetting|IDDailyHoursSetting|IDMorningHours", "03:00", 7},
        {"IDTimeSetting|IDDailyHoursSetting|IDAfternoonHours", "12:00", 7},
        {"IDTimeSetting|IDDailyHoursSetting|IDEveningHours", "18:00", 7},
        {"IDTimeSetting|IDSysClock|IDTimeFormat", EnumText(204), 8},
        {"IDTimeSetting|IDSysClock|IDPBXSync", EnumText(207), 8},
        {"IDTimeSetting|IDSysClock|IDSystemClockDateTime", Text("IDClickToEdit"), 8},
        {"IDPBXParams|IDPBXEnv|IDPbxMaxExtNoLen", "4", 3},
        {"IDPBXParams|IDPBXEnv|IDPbxWaitTimeForRecCID", "5", 3},
        {"IDPBXParams|IDPBXEnv|IDPbxOperTransfSeq", "FX", 8},
        {"IDPBXParams|IDPBXEnv|IDPbxAltExtTransfSeq2", "FX", 8},
        {"IDPBXParams|IDPBXEnv|IDPbxCallWaitSeq", "1", 8},
        {"IDPBXParams|IDPBXEnv|IDPbxRecCID", EnumText(105), 8},
        {"IDPBXParams|IDInbandSig|IDPbxInbandDiscon", "#9", 8},
        {"IDPBXParams|IDDigitTransTable|IDDigitTranslationTable", Text("IDClickToEdit"), 8},
        {"IDDialParams|IDDpNoOfDigToAccOutLine", "1", 8},
        {"IDDialParams|IDDpPauseTime1", "1000", 3},
        {"IDDialParams|IDDpPauseTime2", "3000", 3},
        {"IDMsgWaitNotif|IDOutgoingCallPorts_ORV200", "1-24", 8},
        {"IDMsgWaitNotif|IDMwnMaxDigForCallNo", "20", 8},
        {"IDMsgWaitNotif|IDMwnCallNoTimeOut", "5", 3},
        {"IDExtMsgDelivery|IDExtMessageDeliveryOutgoingCallPorts_ORV200", "1-24", 8},
        {"IDIntercomPagParams|IDPagCode|IDIppPagingCode_1", "*3301", 8},
        {"IDIntercomPagParams|IDPagCode|IDIppPagingCode_16", "*3316", 8},
        {"IDIntercomPagParams|IDPagCode|IDIppPagingCode_17", "", 8},
        {"IDIntercomPagParams|IDCallRecNameAnnMode", EnumText(106), 8},
        {"IDFaxMgmt|IDFaxManagerMbxNo", "", 8},
        {"IDTransferOutside|IDOutTransSeq|IDToEFATranSeq", "F*60TN", 8},
        {"IDTransferOutside|IDToNoOfDigInTelNo", "8", 3},
        {"IDEmailIntegration|IDEmailIntegration1", EnumText(106), 8},
        {"IDEmailIntegration|IDSEmMaxMessLen", "5", 8},
        {"IDEmailIntegration|IDAdvSettings|IDSEmSMTPServerPort", "25", 3},
        {"IDEmailIntegration|IDAdvSettings|IDSEmPOPServerPort", "110", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ValueAt(tree, c.path), c.value);
        // The type is read only from a node that was found, so one path that does not resolve
        // cannot end the run for the rows after it.
        if (CParametersNode* node = NodeAt(tree, c.path)) {
            EXPECT_EQ(node->GetParameterDescriptor()->GetParameterType(), c.type);
        }
    }
    EXPECT_EQ(IdOf(NodeAt(tree, "IDEmailIntegration|IDEmailIntegration1")), 497);
    // The name is compared with a literal here, so the check needs a test language that delivers
    // exactly this English wording.
    EXPECT_EQ(NodeAt(tree, "IDExtMsgDelivery|IDEmdBusyDelay")->GetName().str(), "Busy Delay (1-60 min)");
}

TEST(schemaTrees, MaximumTextLengths) {
    CSystemParametersTree tree;
    // The limit belongs to the text form of a value, not to its size: IDMwnMaxDigForCallNo holds
    // the short default "20" and still has room for 48 characters. Zero is an ordinary expected
    // result here, as for IDFaxManagerMbxNo.
    const std::pair<const char*, int32_t> cases[] = {
        {"IDPBXParams|IDPBXEnv|IDPbxOperTransfSeq", 16},
        {"IDPBXParams|IDPBXEnv|IDPbxLightOnSeqForMWL", 16},
        {"IDMsgWaitNotif|IDMwnMaxDigForCallNo", 48},
        {"IDMsgWaitNotif|IDMwnSysCallNo", 32},
        {"IDExtMsgDelivery|IDEmdCompTelNo", 32},
        {"IDFaxMgmt|IDFaxMainExtNo", 5},
        {"IDFaxMgmt|IDFaxManagerMbxNo", 0},
        {"IDEmailIntegration|IDSEmSMTPServerName", 15},
        {"IDEmailIntegration|IDSEmAddress", 128},
        {"IDMsgWaitNotif|IDOutgoingCallPorts_ORV200", 0},
    };
    for (const auto& [path, max] : cases) {
        if (CParametersNode* node = NodeAt(tree, path)) {
            EXPECT_EQ(node->GetParameterDescriptor()->GetMaxTextLen(), max) << path;
        }
    }
}

TEST(schemaTrees, ChoiceListsAndSelections) {
    CSystemParametersTree tree;
    // Language N starts on the digit N + 1.
    const char* dtmf[] = {"IDPromptSetting|IDLang1|IDDTMF1", "IDPromptSetting|IDLang2|IDDTMF2",
                          "IDPromptSetting|IDLang3|IDDTMF3", "IDPromptSetting|IDLang4|IDDTMF4",
                          "IDPromptSetting|IDLang5|IDDTMF5"};
    // Selections count from zero. For i = 0 the first language must have index 1 selected, the
    // second of its ten choices; for i = 4 the fifth language has index 5.
    for (int i = 0; i < 5; ++i) {
        CParameterDescriptor* d = tree.GetParameterDescriptorByID(dtmf[i]);
        // The descriptor is used right below, so a key path that does not resolve must end the
        // test here.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetEnumCount(), 10);
        EXPECT_EQ(d->GetSelectedEnum(), i + 1);
    }
    EXPECT_EQ(tree.GetParameterDescriptorByID("IDPromptSetting|IDLang1|IDLanguage1")->GetEnumCount(), 1);
    CParameterDescriptor* mode = tree.GetParameterDescriptorByID("IDPBXParams|IDPBXEnv|IDIntegrationMode");
    EXPECT_EQ(mode->GetState(), 2u);
    EXPECT_EQ(mode->GetSelectedEnum(), 2);
    EXPECT_EQ(tree.GetParameterDescriptorByID("IDPBXParams|IDPBXEnv|IDPBXType")->GetSelectedEnum(), 4);

    // Daylight saving: None is the checked first option, the time frame carries the dates.
    CParametersNode* none = NodeAt(tree, "IDTimeSetting|IDDaylightSavingTime|IDNone");
    // The start value of -1 is no valid position, so the 0 expected below can only have been
    // written by GetRadioCheck.
    int position = -1;
    EXPECT_EQ(tree.GetRadioCheck(none, &position), none);
    EXPECT_EQ(position, 0);
    // The time frame is reached as the neighbour of None, so this also pins that the two options
    // stand next to each other in this order.
    CParametersNode* frame = tree.GetNextSiblingItem(none);
    EXPECT_EQ(frame->GetParameterDescriptor()->GetGenericAttributes(), 4u);
    EXPECT_EQ(ChildIds(tree, frame), (std::vector<int32_t>{515, 516}));
    EXPECT_TRUE(tree.GetChildItem(frame)->GetParameterDescriptor()->GetValue().IsDate());

    CSelectLanguageTree language;
    // One entry is needed for each child, since the loop steps i along with the siblings and has
    // no limit of its own. The tree is counted with 5 nodes above, the root included, which fits
    // these four.
    const int selected[] = {1, 0, 0, 1};
    int i = 0;
    for (CParametersNode* c = language.GetChildItem(language.GetRootItem()); c; c = language.GetNextSiblingItem(c))
        EXPECT_EQ(c->GetParameterDescriptor()->GetSelectedEnum(), selected[i++]);
}

TEST(schemaTrees, BuildingTwiceGivesEqualTrees) {
    CSystemParametersTree a;
    CSystemParametersTree b;
    // Choices are switched on so that the option lists take part in the comparison. Passwords are
    // masked in a dump, so two trees that differed only in a password would still compare equal
    // here.
    schema::DumpOptions options;
    options.choices = true;
    EXPECT_EQ(schema::DumpTree(a, options), schema::DumpTree(b, options));
}

TEST(schemaTrees, VpsPortAndTranslationTables) {
    // The 24 extension nodes run from id 343 to 366, that is 343 + 23. Testing the first and the
    // last one, by id and by name, catches a numbering that is shifted by one.
    CVpsPortExtensionTree vps;
    CParametersNode* last = NodeAt(vps, "IDExtNoVPSPort|IDPbxExtNoOfVPSPort_24");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(IdOf(last), 366);
    EXPECT_EQ(last->GetName().str(), Text("IDPbxExtNoOfVPSPort_24"));
    EXPECT_EQ(last->GetParameterDescriptor()->GetMaxTextLen(), 5);
    EXPECT_EQ(IdOf(vps.GetChildItem(vps.GetRootItem())), 343);
    EXPECT_EQ(vps.GetChildItem(vps.GetRootItem())->GetName().str(), Text("IDPbxExtNoOfVPSPort_1"));

    CTranslationTablesTree tables;
    std::vector<int32_t> roots = ChildIds(tables, tables.GetRootItem());
    EXPECT_EQ(roots, (std::vector<int32_t>{453, 454, 455, 456, 457, 458, 459, 460}));
    // The table is looked up by its key path and then compared by name, so the path, the id 460 at
    // the end of the list above and the language text have to belong together.
    CParametersNode* t8 = NodeAt(tables, "IDTransTbl|IDTranslationTable8");
    EXPECT_EQ(t8->GetName().str(), Text("IDTranslationTable8"));
    EXPECT_EQ(ChildIds(tables, t8), (std::vector<int32_t>{391, 392}));
    EXPECT_EQ(tables.GetChildItem(t8)->GetParameterDescriptor()->GetMaxTextLen(), 20);
}

TEST(schemaTrees, HardwareTreeShape) {
    CHardwareSettingsTree tree;
    EXPECT_EQ(ChildIds(tree, nullptr), (std::vector<int32_t>{553, 623}));
    // The total is made of the two roots' subtrees as counted in the first test: 697 nodes for the
    // port parameters and 25 for the global parameters.
    EXPECT_EQ(tree.GetItemCount(), 722);
    ExpectAllIdsRegistered(tree, tree.GetRootItem());

    CParametersNode* ports = NodeAt(tree, "IDEditAllPorts");
    EXPECT_EQ(ports->GetStyle(), 1u);
    EXPECT_EQ(ports->GetParameterDescriptor()->GetGenericAttributes(), 0x100u);
    EXPECT_EQ(ValueAt(tree, "IDEditAllPorts"), Text("IDClickToEdit"));
    // With exactly 24 children assured, the running number in the loop below covers ports 1 to 24
    // and no port is left unchecked.
    ASSERT_EQ(tree.GetChildCount(ports), 24);
    int n = 1;
    for (CParametersNode* port = tree.GetChildItem(ports); port; port = tree.GetNextSiblingItem(port), ++n) {
        // The id follows from the port number: port 1 has 571, port 9 has 579 and port 24 has 594.
        // Text ids for the ports must stay consecutive for this to hold.
        EXPECT_EQ(IdOf(port), 570 + n);
        EXPECT_EQ(port->GetName().str(), Text(("IDPortParams_" + std::to_string(n)).c_str()));
        EXPECT_EQ(port->GetStyle(), 0u);
    }
    EXPECT_EQ(IdOf(NodeAt(tree, "IDEditAllPorts|IDPortParams_9")), 579);
    // A two-digit suffix is tried on purpose: a path lookup that was content with the prefix
    // IDPortParams_1 would return the first port instead.
    EXPECT_EQ(NodeAt(tree, "IDEditAllPorts|IDPortParams_10")->GetName().str(), Text("IDPortParams_10"));

    // Only the existence of these paths matters here. A renamed key would still leave the counts
    // and the shape intact, so the other checks would not notice it.
    const char* paths[] = {
        "IDGlobalParams|IDFlashTime",
        "IDGlobalParams|IDGlbParamMaxTimeForDialTone",
        "IDGlobalParams|IDDiallStartMode1",
        "IDGlobalParams|IDGlbParamOffhookDelay",
        "IDGlobalParams|IDRecStBeepTone|IDGlbParamRecStBeepAmplitude",
        "IDGlobalParams|ID2WayRecStBeepTone2|IDGlbParamTwoWayRecStBeepAmplitude",
        "IDGlobalParams|ID2WayBeepTone2|IDGlbParamTwoWayBeepToneAmplitude",
        "IDEditAllPorts|IDPortParams_24|IDPortDTMFOutputAmplitude",
        "IDEditAllPorts|IDPortParams_3|IDAGCNCoeffGainUp",
    };
    for (const char* path : paths) EXPECT_NE(tree.GetParameterNodeByID(path), nullptr) << path;

    CParameterDescriptor* flash = tree.GetParameterDescriptorByID("IDGlobalParams|IDFlashTime");
    // The list must have four entries before index 3 is read below.
    ASSERT_EQ(flash->GetEnumCount(), 4);
    EXPECT_EQ(flash->GetEnumAt(0), CVariant(100));
    EXPECT_EQ(flash->GetEnumAt(3), CVariant(900));
    // The value and the selection describe the same choice: 600 is the default, and the selected
    // index is 2, between 100 at index 0 and 900 at index 3.
    EXPECT_EQ(flash->GetValue(), CVariant(600));
    EXPECT_EQ(flash->GetSelectedEnum(), 2);
}

TEST(schemaTrees, PortTemplateDefaults) {
    // The port number given to the constructor decides the id and the name of the root only: 570 +
    // 24 = 594. The children carry the template's ids.
    CHardwarePortTree port(24);
    EXPECT_EQ(IdOf(port.GetRootItem()), 594);
    EXPECT_EQ(port.GetRootItem()->GetName().str(), Text("IDPortParams_24"));
    struct Case {
        int32_t id;
        CVariant value;
    };
    // The rows stand in child order, which is not the order of the ids: 595 comes before 531, and
    // 596 between 538 and 539. A new value has to be entered at the place where the tree inserts
    // it.
    const Case cases[] = {
        {595, CVariant(EnumText(157))},
        {531, CVariant(-3)},
        {532, CVariant(-2)},
        {533, CVariant(-38)},
        {534, CVariant::Real(6.0f, 4)},
        {535, CVariant::Real(7.0f, 4)},
        {536, CVariant(40)},
        {537, CVariant(40)},
        {538, CVariant(-35)},
        {596, CVariant(EnumText(106))},
        {539, CVariant(1000)},
        {540, CVariant(EnumText(159))},
        {541, CVariant(3)},
        {542, CVariant(56)},
        {597, CVariant(EnumText(106))},
        {598, CVariant(EnumText(105))},
        {543, CVariant(-48)},
        {544, CVariant(-45)},
        {545, CVariant(10000)},
        {599, CVariant(EnumText(105))},
        {546, CVariant(-6)},
        {547, CVariant(-17)},
        {548, CVariant(2)},
        {549, CVariant(1)},
        {550, CVariant(2)},
        {600, CVariant(EnumText(105))},
        {551, CVariant(-4)},
        {552, CVariant::Real(2.0f, 4)},
    };
    CParametersNode* child = port.GetChildItem(port.GetRootItem());
    for (const Case& c : cases) {
        // Fewer children than rows would leave a null pointer here, so the test stops before using
        // it.
        ASSERT_NE(child, nullptr);
        SCOPED_TRACE(c.id);
        EXPECT_EQ(IdOf(child), c.id);
        EXPECT_EQ(child->GetParameterDescriptor()->GetValue(), c.value);
        child = port.GetNextSiblingItem(child);
    }
    // Running out of children exactly after the last row proves that the tree has no value beyond
    // the 28 listed.
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(port.GetParameterDescriptorByID("IDPortParams_24|IDPortBusyReorderThresholdTime")->GetGenericAttributes(),
              0x11u);

    // The template for all ports has the same 29 nodes but a root of its own: id 569, which lies
    // outside the 571 to 594 of the numbered ports, and style 1 where those have 0 in the hardware
    // tree.
    CHardwarePortTree all(schema::kAllPortsTemplate);
    EXPECT_EQ(IdOf(all.GetRootItem()), 569);
    EXPECT_EQ(all.GetRootItem()->GetName().str(), Text(CParametersTree::LookupTextIdName(569).c_str()));
    EXPECT_EQ(all.GetRootItem()->GetStyle(), 1u);
    EXPECT_EQ(all.GetItemCount(), 29);
}

TEST(schemaTrees, SecurityTree) {
    CSystemSecurityTree tree;
    EXPECT_EQ(ChildIds(tree, nullptr), (std::vector<int32_t>{627, 630}));
    EXPECT_EQ(CountNodes(tree, NodeAt(tree, "IDAdmin")), 7);
    EXPECT_EQ(CountNodes(tree, NodeAt(tree, "IDSubscriber")), 8);
    EXPECT_EQ(NodeAt(tree, "IDAdmin")->GetStyle(), 1u);
    // The default shown for a password node is a prompt in the current language, not an empty
    // text, so code that reads the value must expect it.
    EXPECT_EQ(ValueAt(tree, "IDAdmin|IDSystemManagerPassword"), Text("IDClickTochangePass"));
    CParametersNode* fix = NodeAt(tree, "IDSubscriber|IDDefPasswd|IDDefaulPasswordFixDigit");
    int position = -1;
    EXPECT_EQ(tree.GetRadioCheck(fix, &position), fix);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(fix->GetParameterDescriptor()->GetGenericAttributes(), 0xDu);
    // This built-in digit sequence is one of the texts that PasswordsAreMasked searches for, so a
    // change of the default has to be made there too.
    EXPECT_EQ(ValueAt(tree, "IDSubscriber|IDDefPasswd|IDDefaulPasswordFixDigit"), "5937");
    EXPECT_EQ(ValueAt(tree, "IDSubscriber|IDDefPasswd|IDDefaulPasswordPrefix"), "83");
    EXPECT_EQ(tree.GetParameterDescriptorByID("IDSubscriber|IDDefPasswd|IDDefaulPasswordPrefix")->GetMaxTextLen(), 2);
}

TEST(schemaTrees, TrunkGroupTree) {
    CTrunkGroupTree tree;
    EXPECT_EQ(ChildIds(tree, tree.GetRootItem()), (std::vector<int32_t>{336, 337, 449, 338}));
    EXPECT_EQ(ValueAt(tree, "IDTrunkGroup1|IDToOutLineAccSeqCID"), "9T");
    CParameterDescriptor* table = tree.GetParameterDescriptorByID("IDTrunkGroup1|IDUseCIDModifTblNo");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetEnumCount(), 4);
    EXPECT_EQ(table->GetSelectedEnum(), 0);
}

TEST(schemaDump, PasswordsAreMasked) {
    CSystemSecurityTree security;
    // Each password gets a text of its own, so a failed search names the node whose value was
    // printed.
    security.GetParameterDescriptorByID("IDAdmin|IDAdministratorPassword")->SetValue("topsecret1");
    security.GetParameterDescriptorByID("IDAdmin|IDMessageManagerPassword")->SetValue("4711");
    CEmailIntegrationTree mail;
    mail.GetParameterDescriptorByID("IDEmailIntegration|IDAdvSettings|IDSEmSMTPAuthenticationPassword")
        ->SetValue("mailsecret");
    mail.GetParameterDescriptorByID("IDEmailIntegration|IDAdvSettings|IDSEmPOPBeforeSMTPPassword")->SetValue("pop");
    mail.GetParameterDescriptorByID("IDEmailIntegration|IDAdvSettings|IDSEmSMTPAuthenticationUsername")
        ->SetValue("alice");

    schema::DumpOptions options;
    options.choices = true;
    const std::string dump = schema::DumpTree(security, options) + schema::DumpTree(mail, options);
    // The text "pop" is searched with its quotation marks, because the bare letters could turn up
    // inside another word of the dump. "5937" is not set in this test; it is the default that the
    // security tree brings along.
    for (const char* secret : {"topsecret1", "4711", "mailsecret", "\"pop\"", "5937"})
        EXPECT_EQ(dump.find(secret), std::string::npos) << secret;
    // The mask itself must appear, otherwise a dump that simply left the password nodes out would
    // pass as well.
    EXPECT_NE(dump.find(schema::kMaskedValue), std::string::npos);
    EXPECT_NE(dump.find("alice"), std::string::npos);  // user names are not secrets
    // The codec still reads the text from the node.
    EXPECT_EQ(ValueAt(security, "IDAdmin|IDAdministratorPassword"), "topsecret1");
}

namespace {

// An engine whose texts are "<lang>:<name>" for every registered id and key.
class PrefixEngine : public IQMORVMultilanguageEngine {
public:
    explicit PrefixEngine(std::string prefix) : m_prefix(std::move(prefix)) {}
    // References are only counted. Release deletes nothing, because the engine is a local object
    // of the test and ends with its scope.
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override { return --m_refs; }
    int32_t RegisterTextId(int32_t, const std::string&) override { return 0; }
    int32_t Initialize(int32_t, int32_t) override { return 0; }
    int32_t OpenLanguageFile(const std::string&) override { return 0; }
    int32_t CloseLanguageFile() override { return 0; }
    int32_t Uninitialize() override { return 0; }
    // The key comes back behind the prefix, so a text fetched from this engine can be told from
    // one of the real language: IDClickToEdit becomes "xx:IDClickToEdit".
    int32_t GetTextById(const std::string& id, std::string& out) override { return Set(id, out); }
    int32_t GetLocaleName(std::string& out) override { return Set("C", out); }
    int32_t GetText(const std::string&, const std::string& key, std::string& out) override { return Set(key, out); }
    int32_t RegisterEnumId(int32_t, const std::string&) override { return 0; }
    // Texts by number and enum texts get different words, "text" and "enum", so a caller that used
    // the wrong one of the two lookups would be noticed.
    int32_t GetTextByNumber(int32_t n, std::string& out) override { return Set("text" + std::to_string(n), out); }
    // Walking the entries ends before it begins: the result is not the 0 of the successful calls,
    // and the output arguments stay as they were.
    int32_t GetFirstEntry(const std::string&, std::string&, std::string&) override { return 6; }
    int32_t GetNextEntry(std::string&, std::string&) override { return 6; }
    int32_t RegisterControlId(const std::string&, int32_t) override { return 0; }
    int32_t GetControlId(const std::string&, int32_t&) override { return 4; }
    int32_t CompileLanguageFile(const std::string&, const std::string&) override { return 0; }
    int32_t GetItemText(const std::string&, const std::string& key, std::string& out) override { return Set(key, out); }
    int32_t GetPrimaryLanguage(int32_t& id) override {
        id = 0;
        return 0;
    }
    int32_t GetSubLanguage(int32_t& id) override {
        id = 0;
        return 0;
    }
    int32_t GetEnumTextByNumber(int32_t n, std::string& out) override { return Set("enum" + std::to_string(n), out); }
    int32_t GetLastErrorText(std::string& out) override {
        out.clear();
        return 0;
    }

private:
    // Zero is returned for whatever name is asked, so no lookup fails and no caller falls back to
    // a text of its own.
    int32_t Set(const std::string& name, std::string& out) {
        out = m_prefix + ":" + name;
        return 0;
    }
    std::string m_prefix;
    // The count starts at one for the test's own hold on the object.
    uint32_t m_refs = 1;
};

}  // namespace

TEST(schemaTrees, DefaultTextsFollowTheLanguageAtBuildTime) {
    IQMORVMultilanguageEngine* english = schema::MultilanguageEngine();
    ASSERT_NE(english, nullptr);
    // The extra reference keeps the english engine alive while the other one is installed; it is
    // given back after the english one has been put in place again.
    english->AddRef();
    PrefixEngine other("xx");
    // The installed engine is a local variable, so it has to be replaced before the test returns,
    // and nothing between here and that point may leave the function early.
    schema::SetMultilanguageEngine(&other);
    CHardwareSettingsTree built;
    CSystemParametersTree main;
    // The english engine is back before the first comparison. Texts that still begin with "xx:"
    // below must therefore have been stored when the trees were built, not fetched when they are
    // read.
    schema::SetMultilanguageEngine(english);
    english->Release();

    CParameterDescriptor* cpc = built.GetParameterDescriptorByID("IDGlobalParams|IDCPCSignal");
    EXPECT_EQ(cpc->GetValueAsString().str(), "xx:enum72");
    EXPECT_EQ(cpc->GetSelectedEnum(), 0);
    // Index 6 of the choices has enum id 72 + 6 = 78, and the default with enum id 72 is index 0.
    EXPECT_EQ(cpc->GetEnumIdAt(6), 78);
    EXPECT_EQ(ValueAt(built, "IDEditAllPorts"), "xx:IDClickToEdit");
    EXPECT_EQ(ValueAt(main, "IDPBXParams|IDDigitTransTable|IDDigitTranslationTable"), "xx:IDClickToEdit");
    // Names are the language's texts of the nodes' ids as well.
    CParametersNode* signal = NodeAt(built, "IDGlobalParams|IDCPCSignal");
    // The expected name is put together from the node's own id, so the check needs no fixed number
    // and covers just the link between id and name.
    EXPECT_EQ(signal->GetName().str(), "xx:text" + std::to_string((*signal)->GetID()));
}
