// The administration table's own records: offsets per layout, unit model, PBX
// environment, integration mode and time setting.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <memory>
#include <vector>

#include "core/codec/admin.h"
#include "core/foundation/coretext.h"
#include "core/foundation/ostrell.h"
#include "outside/mlengine/mlengine.h"
#include "tests/core/codec/tables/treebuild.h"

using namespace codec2test;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the tree that the time-setting tests encode from and decode into: a root with a clock
// branch, an hours branch and a daylight-saving branch. The codec is handed just the tree and its
// root, and the nodes get no text id here, so the order of the Add calls has to stay as it is.
struct TimeTree {
    CParametersTree tree;
    CParametersNode *root, *format, *sync, *daily[3], *none, *set, *start, *end;

    TimeTree() {
        root = AddNode(tree, nullptr);
        CParametersNode* clock = AddNode(tree, root);
        AddNode(tree, clock);  // system date/time, not coded
        format = AddChoice(tree, clock, {204, 205});
        sync = AddChoice(tree, clock, {206, 207});
        CParametersNode* hours = AddNode(tree, root);
        // Node i of the three goes with record bytes 2 + 4 * i (hour) and 3 + 4 * i (minute), so
        // the last one uses bytes 10 and 11.
        for (auto& n : daily) n = AddNode(tree, hours, 0, CVariant::VT_DATE, ParamAttr::kTime);
        CParametersNode* dst = AddNode(tree, root);
        // The first option opens the radio group and the second joins it. Position 0 therefore
        // means no daylight saving, and position 1 means that the start and end dates below the
        // second option count.
        none = AddNode(tree, dst, 0, kText, ParamAttr::kOption | ParamAttr::kOptionGroupStart);
        set = AddNode(tree, dst, 0, kText, ParamAttr::kOption);
        tree.SetRadioCheck(none, 0);
        start = AddNode(tree, set, 0, CVariant::VT_DATE, ParamAttr::kDate);
        end = AddNode(tree, set, 0, CVariant::VT_DATE, ParamAttr::kDate);
    }
};

// The year is a constant because the record bytes the tests compare hold month and day or hour and
// minute, but no year. A failing ASSERT_TRUE leaves only this helper, not the calling test, and
// the node then keeps its old value.
void SetDate(CParametersNode* node, int month, int day, int hour = 0, int minute = 0) {
    CVariant::DateParts p;
    p.year = 2024;
    p.month = month;
    p.day = day;
    p.hour = hour;
    p.minute = minute;
    double d = 0;
    ASSERT_TRUE(CVariant::MakeDate(p, d));
    node->GetParameterDescriptor()->SetValue(CVariant::Date(d));
}

// The PBX environment node with its eighteen children, and the VPS port tree.
struct PbxTree {
    // The port numbers sit in a tree of their own because the PBX codec calls take it as a
    // separate argument next to the environment tree.
    CParametersTree tree, vps;
    CParametersNode* env;
    std::vector<CParametersNode*> children;

    PbxTree() {
        env = AddNode(tree, nullptr);
        // Child 16 is a two-way choice, children 2, 12 to 15 and 17 are integers, and the others
        // are text. The tests address the children by these indexes.
        for (int i = 0; i < 18; ++i)
            children.push_back(i == 16 ? AddChoice(tree, env, {107, 108})
                                       : AddNode(tree, env, 0, i == 2 || i >= 12 ? kInt : kText));
        CParametersNode* root = AddNode(vps, nullptr);
        // The 24 ports are named "200" to "223". In the record they take slots four bytes apart
        // from byte 4 on, so the last slot starts at 4 + 4 * 23 = 96.
        for (int n = 0; n < 24; ++n) Set(AddNode(vps, root), std::to_string(200 + n));
    }
};

}  // namespace

TEST(codec2_admin, OffsetsPerLayout) {
    // Layout 11 differs from layout 10 only in the email offset, which lies 512 bytes further on.
    // Version 99 has no layout of its own: it gets the offsets of layout 10, but an email offset
    // of 0.
    struct Case {
        unsigned char version;
        size_t pbx, email, ports, nameEntry;
    } cases[] = {{10, 3760, 5634, 6896, 1959},
                 {11, 3760, 6146, 6896, 1959},
                 {20, 2228, 4124, 4968, 428},
                 {99, 3760, 0, 6896, 1959}};
    for (const Case& c : cases) {
        const auto at = vpcodec::AdmiLayoutFor(c.version);
        EXPECT_EQ(at.pbx, c.pbx) << int(c.version);
        EXPECT_EQ(at.email, c.email) << int(c.version);
        EXPECT_EQ(at.ports, c.ports) << int(c.version);
        EXPECT_EQ(at.nameEntry, c.nameEntry) << int(c.version);
    }
}

TEST(codec2_admin, UnitModelFromTheModelCode) {
    CEncoderDecoder codec;
    // The current type is static state shared by all codecs, so it is saved here and put back
    // after the loop. The loop uses EXPECT, not ASSERT, so a wrong result does not skip the
    // restore.
    const ORV_TYPE saved = CEncoderDecoder::GetOrvType();
    // Code 10 is the one listed with two results: it stays R10 when the current type is R10 and
    // becomes R9 when that type is R4. Codes without a type of their own, here 0, 8, 9 and 200,
    // give R6.
    struct Case {
        unsigned long model;
        ORV_TYPE current, expected;
    } cases[] = {{3, ORV_TYPE_R1, ORV_TYPE_R1},   {4, ORV_TYPE_R1, ORV_TYPE_R5},  {5, ORV_TYPE_R1, ORV_TYPE_R3},
                 {6, ORV_TYPE_R1, ORV_TYPE_R4},   {7, ORV_TYPE_R1, ORV_TYPE_R2},  {10, ORV_TYPE_R10, ORV_TYPE_R10},
                 {10, ORV_TYPE_R4, ORV_TYPE_R9},  {11, ORV_TYPE_R1, ORV_TYPE_R7}, {12, ORV_TYPE_R1, ORV_TYPE_R8},
                 {13, ORV_TYPE_R1, ORV_TYPE_R13}, {0, ORV_TYPE_R1, ORV_TYPE_R6},  {8, ORV_TYPE_R1, ORV_TYPE_R6},
                 {9, ORV_TYPE_R1, ORV_TYPE_R6},   {200, ORV_TYPE_R1, ORV_TYPE_R6}};
    for (const Case& c : cases) {
        CEncoderDecoder::SetOrvType(c.current);
        // The record pointer may be null here, as the result follows from the model code and the
        // current type.
        EXPECT_EQ(codec.GetSelectedORVFromAdmi(nullptr, c.model), c.expected) << c.model;
    }
    CEncoderDecoder::SetOrvType(saved);
}

TEST(codec2_admin, IntegrationModeCodes) {
    CEncoderDecoder codec;
    // The index is the choice and the value is the stored code. The two part ways at the end:
    // choice 2 is stored as 4 and choice 3 as 2.
    const unsigned char codes[4] = {0, 1, 4, 2};
    for (int choice = 0; choice < 4; ++choice) {
        // The 0x77 preset is none of the four codes, so an encode that reports success without
        // writing is noticed.
        unsigned char byte = 0x77;
        ASSERT_EQ(codec.EncodeIntegrationMode(&byte, choice), 1);
        EXPECT_EQ(byte, codes[choice]);
        int back = -1;
        ASSERT_EQ(codec.DecodeIntegrationMode(byte, back), 1);
        EXPECT_EQ(back, choice);
    }
    unsigned char byte = 0x77;
    // A choice without a code keeps the stored byte and is no failure.
    for (int choice : {-1, 4, 9}) {
        EXPECT_EQ(codec.EncodeIntegrationMode(&byte, choice), 1) << choice;
        EXPECT_EQ(byte, 0x77) << choice;
    }
    EXPECT_EQ(codec.EncodeIntegrationMode(nullptr, 0), 0);
    int choice = 9;
    // Code 3 belongs to no choice. The decode returns 0 and leaves the output variable at its
    // earlier value, 9.
    EXPECT_EQ(codec.DecodeIntegrationMode(3, choice), 0);
    EXPECT_EQ(choice, 9);
}

TEST(codec2_admin, TimeSettingDaylightSavingAndHours) {
    CEncoderDecoder codec;
    TimeTree t;
    Choose(t.format, 1);
    Choose(t.sync, 1);
    SetDate(t.daily[0], 1, 1, 7, 30);
    SetDate(t.daily[1], 1, 1, 12, 0);
    // daily[2] holds no time: its bytes stay.
    tmset record;
    // The 0x42 pattern marks bytes the encoder does not write, which the expected list below
    // relies on.
    std::memset(record.data, 0x42, sizeof record.data);
    // The time format stored as the other choice: the encoder must write it.
    record.data[0] = 0;
    ASSERT_EQ(codec.EncodeTimeSetting(&record, &t.tree, t.root), 1);
    // The times 7:30 and 12:00 land in bytes 2-3 and 6-7, while the unset third time leaves 0x42
    // in bytes 10-11. With no daylight saving, bytes 14 to 16 become 255 and byte 17 is left
    // alone.
    EXPECT_EQ(Bytes(record.data, record.data + 18),
              (Bytes{1, 1, 7, 30, 0x42, 0x42, 12, 0, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 255, 255, 255, 0x42}));

    // Position 1 turns daylight saving on, so the same four bytes now take two month and day
    // pairs: 31 March and 27 October become 3, 31, 10, 27.
    t.tree.SetRadioCheck(t.none, 1);
    SetDate(t.start, 3, 31);
    SetDate(t.end, 10, 27);
    ASSERT_EQ(codec.EncodeTimeSetting(&record, &t.tree, t.root), 1);
    EXPECT_EQ(Bytes(record.data + 14, record.data + 18), (Bytes{3, 31, 10, 27}));

    TimeTree back;
    ASSERT_EQ(codec.DecodeTimeSetting(&record, &back.tree, back.root), 1);
    EXPECT_EQ(SelectedOf(back.format), 1);
    int position = -1;
    back.tree.GetRadioCheck(back.none, &position);
    EXPECT_EQ(position, 1);
    // The second encode runs over a copy of the record, so bytes outside the time setting match
    // from the start and only values lost in the tree can differ.
    tmset again = record;
    ASSERT_EQ(codec.EncodeTimeSetting(&again, &back.tree, back.root), 1);
    EXPECT_EQ(Bytes(again.data, again.data + 18), Bytes(record.data, record.data + 18));

    // 255 in bytes 14-16 is None whatever byte 17 holds; hour 255 leaves its node.
    record.data[14] = record.data[15] = record.data[16] = 255;
    record.data[17] = 5;
    // This is the hour of the third time, at 2 + 4 * 2 = 10. The first time is still 7:30, which
    // is why its node must not be empty further down.
    record.data[2 + 8] = 255;
    TimeTree none;
    ASSERT_EQ(codec.DecodeTimeSetting(&record, &none.tree, none.root), 1);
    none.tree.GetRadioCheck(none.none, &position);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(TextOf(none.daily[2]), "");  // no time was set from hour 255
    EXPECT_FALSE(TextOf(none.daily[0]).empty());

    // Filled records decode.
    for (uint8_t fill : {uint8_t{0}, uint8_t{0xFF}}) {
        // Neither 0 nor 255 is a month or day, yet the decode must still report success for such a
        // record.
        std::memset(record.data, fill, sizeof record.data);
        TimeTree f;
        EXPECT_EQ(codec.DecodeTimeSetting(&record, &f.tree, f.root), 1) << int(fill);
    }
}

TEST(codec2_admin, PbxEnvironmentRoundTrip) {
    CEncoderDecoder codec;
    const unsigned long model = 3;  // unit model 1
    // The PBX has to be one that this unit model offers, so it is taken from the model's own
    // vector instead of being named here. The first element is checked before element 2 is read.
    COrvPbxIntegrationRelativeParams params(static_cast<unsigned char>(codec.GetSelectedORVFromAdmi(nullptr, model)));
    const unsigned char* pbx = params.GetPBXVector();
    ASSERT_NE(pbx, nullptr);
    ASSERT_GE(pbx[0], 2);
    const _PBX_TYPE_CELL* row = FindPbx(static_cast<PBX_TYPE>(pbx[2]));
    ASSERT_NE(row, nullptr);

    PbxTree t;
    Set(t.children[0], row->name);
    Set(t.children[1], GetIntegrationModeRowName(0).str());
    Set(t.children[2], "4");
    // Child 3 is left unset on purpose of the loop bounds: the texts start at child 4 with "4#"
    // and end at child 11 with "11#".
    for (int i = 4; i < 12; ++i) Set(t.children[i], std::to_string(i) + "#");
    Set(t.children[12], "3");
    Set(t.children[13], "15");
    Set(t.children[14], "*9");
    Set(t.children[15], "#9");
    Choose(t.children[16], 0);
    Set(t.children[17], "6");
    pbxinf record;
    // With 0x5A everywhere, the check of byte 264 shows that the encoder stops before the tail.
    // Byte 262 turns to 1 because choice 0 of child 16 is stored as 1.
    std::memset(record.data, 0x5A, sizeof record.data);
    ASSERT_EQ(codec.EncodePBXEnvironment(&record, &t.tree, t.env, &t.vps, model), 1);
    EXPECT_EQ(record.data[0], row->family);
    EXPECT_EQ(record.data[3], 4);
    EXPECT_EQ(record.data[262], 1);
    EXPECT_EQ(record.data[264], 0x5A);  // the tail is not touched

    PbxTree back;
    ASSERT_EQ(codec.DecodePBXEnvironment(&record, &back.tree, back.env, &back.vps, model), 1);
    EXPECT_EQ(TextOf(back.children[0]), row->name);
    EXPECT_EQ(TextOf(back.vps.GetRootItem()->GetFirstChild()), "200");
    pbxinf again = record;
    ASSERT_EQ(codec.EncodePBXEnvironment(&again, &back.tree, back.env, &back.vps, model), 1);
    EXPECT_EQ(Bytes(again.data, again.data + sizeof again.data), Bytes(record.data, record.data + sizeof record.data));

    // A PBX outside the table cannot be stored.
    const pbxinf before = record;
    // The name is looked up in the PBX table, and without a row there is no family code to store.
    // The encode returns 0, and bytes 0 to 2, which hold the PBX and mode codes, stay as they
    // were. A null port tree is refused as well.
    Set(t.children[0], "no such PBX");
    EXPECT_EQ(codec.EncodePBXEnvironment(&record, &t.tree, t.env, &t.vps, model), 0);
    EXPECT_EQ(std::memcmp(record.data, before.data, 3), 0);
    EXPECT_EQ(codec.EncodePBXEnvironment(&record, &t.tree, t.env, nullptr, model), 0);

    // An integration-mode name of no row keeps the stored code.
    Set(t.children[0], row->name);
    Set(t.children[1], "no such mode");
    // Byte 2 gets a known value first, so the check can tell a kept code from a newly written one.
    // Unlike an unknown PBX, an unknown mode name does not make the encode fail.
    record.data[2] = 1;
    EXPECT_EQ(codec.EncodePBXEnvironment(&record, &t.tree, t.env, &t.vps, model), 1);
    EXPECT_EQ(record.data[2], 1);
}

// Stored codes that name no integration mode of the table's rows (0, 1 or 2)
// or no PBX of the unit model: the decode shows no mode or no PBX, not the
// value the tree held before, and the record encodes back unchanged.
TEST(codec2_admin, PbxEnvironmentWithUnlistedCodesComesBackUnchanged) {
    CEncoderDecoder codec;
    const ORV_TYPE saved = CEncoderDecoder::GetOrvType();
    // Model code 10 is resolved through the current type, so the type is set to R9 to make the
    // last two cases run as unit model 9.
    CEncoderDecoder::SetOrvType(ORV_TYPE_R9);
    const unsigned char hmxFamily = static_cast<unsigned char>(g_PBXTypeTable[0].family);
    // The two flags say whether the decode should fill child 0 with a PBX name and child 1 with a
    // mode name. A field that is not shown must come out empty and keep its stored byte on the
    // next encode.
    struct Case {
        unsigned long model;
        unsigned char family, subPbx, integration;
        bool pbxShown, modeShown;
    } const cases[] = {
        {3, hmxFamily, 255, 0, true, false},
        {3, hmxFamily, 255, 1, true, false},
        {3, hmxFamily, 255, 2, true, false},
        {10, 9, 255, 4, false, true},  // unit model 9 offers no QM-HN308
        {10, 9, 255, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + "/" + std::to_string(c.family) + "/" + std::to_string(c.integration));
        pbxinf record;
        for (size_t i = 0; i < sizeof record.data; ++i) record.data[i] = static_cast<unsigned char>(0xFF);
        record.data[0] = c.family;
        record.data[1] = c.subPbx;
        record.data[2] = c.integration;
        record.data[3] = 4;
        record.data[228] = 3;
        record.data[229] = 15;
        record.data[262] = 0;
        record.data[263] = 6;
        // Each port number is written as hex digits with F after the last one. For n = 13 the slot
        // starts at byte 56 with 0x21, and byte 57 is 3 << 4 | 0x0F = 0x3F, which reads as 213.
        for (int n = 0; n < 24; ++n) {
            record.data[4 + 4 * n] = static_cast<unsigned char>(0x20 + n / 10);
            record.data[5 + 4 * n] = static_cast<unsigned char>((n % 10) << 4 | 0x0F);
        }
        PbxTree back;
        // The console's tree holds values before the decode.
        Set(back.children[0], g_PBXTypeTable[1].name);
        Set(back.children[1], "Inband DTMF");
        ASSERT_EQ(codec.DecodePBXEnvironment(&record, &back.tree, back.env, &back.vps, c.model), 1);
        EXPECT_EQ(TextOf(back.children[0]).empty(), !c.pbxShown);
        if (!c.modeShown) EXPECT_EQ(TextOf(back.children[1]), "");
        pbxinf again = record;
        again.data[0] = again.data[1] = again.data[2] = 0x77;  // shows which bytes are kept, not rewritten
        ASSERT_EQ(codec.EncodePBXEnvironment(&again, &back.tree, back.env, &back.vps, c.model), 1);
        if (!c.pbxShown) EXPECT_EQ(again.data[0], 0x77);
        if (!c.modeShown) EXPECT_EQ(again.data[2], 0x77);
        // Bytes still at 0x77 were not written by the encoder, so they get their original value
        // back before the full comparison. In the case with family 9 and code 4, byte 0 returns to
        // 9, while a rewritten byte has to match by itself.
        for (int i = 0; i < 3; ++i)
            if (again.data[i] == 0x77) again.data[i] = record.data[i];
        EXPECT_EQ(Bytes(again.data, again.data + sizeof again.data), Bytes(record.data, record.data + sizeof record.data));
    }
    CEncoderDecoder::SetOrvType(saved);
}

TEST(codec2_admin, SystemParametersWalkNeedsItsTrees) {
    CEncoderDecoder codec;
    auto admi = std::make_unique<_ADMIEX>();
    // The 0x33 pattern lets the final loop find any image byte that a failed walk changed.
    std::memset(admi.get(), 0x33, sizeof *admi);
    admi->version = 20;
    auto params = std::make_unique<_SystemParameters>();
    EXPECT_EQ(codec.EncodeSystemParametersTree(admi.get(), params.get()), 0);
    EXPECT_EQ(codec.DecodeSystemParametersTree(admi.get(), params.get()), 0);
    EXPECT_EQ(codec.EncodeSystemParametersTree(admi.get(), nullptr), 0);
    // A walk that fails part-way leaves the table as it was.
    TimeTree time;
    // One tree is now present and the others are still empty, so the walk can start but not
    // finish. The encode must return 0 without leaving a partial result in the image.
    params->trees[0] = time.tree;
    EXPECT_EQ(codec.EncodeSystemParametersTree(admi.get(), params.get()), 0);
    for (size_t i = 0; i < sizeof admi->image; ++i) ASSERT_EQ(admi->image[i], 0x33) << i;
}

// The integration-mode item a decode offers carries the text id of the
// language's integration-mode text that equals its name (136 to 139), so it
// follows a change of language; a name none of them equals gets none.
TEST(codec2_admin, IntegrationModeItemsCarryTheTextIdOfTheirName) {
    // A text id of 0 means that the item has none. "Serial" is only the beginning of "Serial
    // (SMDI)", so it shows that the whole name has to match.
    struct Case {
        const char* rowName;
        int32_t textId;
    } const cases[] = {{"Analog (APT)", 136}, {"Inband DTMF", 138}, {"Serial (SMDI)", 139}, {"Serial", 0}};
    CEncoderDecoder codec;
    const unsigned long model = 3;
    COrvPbxIntegrationRelativeParams params(static_cast<unsigned char>(codec.GetSelectedORVFromAdmi(nullptr, model)));
    const unsigned char* pbx = params.GetPBXVector();
    ASSERT_TRUE(pbx && pbx[0] >= 2);
    const _PBX_TYPE_CELL* row = FindPbx(static_cast<PBX_TYPE>(pbx[2]));
    ASSERT_NE(row, nullptr);
    // mkdtemp replaces the X characters in place, so the template must be a writable array and not
    // a pointer to a literal.
    char dirTemplate[] = "/tmp/codec-im-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rowName);
        const std::string source = dir + "/Test.txt", compiled = dir + "/Test.lng";
        std::ofstream(source) << "[MESSAGEBOX]\nIDNewMessageOrvPbxIntegrationStructures02\t" << c.rowName
                              << "\n[PARAMETERS.ENUM]\nIDIntegrationMode_Enum1\tAnalog (APT)\n"
                                 "IDIntegrationMode_Enum2\tDigital (DPT)\nIDIntegrationMode_Enum3\tInband DTMF\n"
                                 "IDIntegrationMode_Enum4\tSerial (SMDI)\n";
        IQMORVMultilanguageEngine* engine = CreateMultilanguageEngine();
        ASSERT_EQ(engine->CompileLanguageFile(source, compiled), 0);
        ASSERT_EQ(engine->OpenLanguageFile(compiled), 0);
        // The ids map to the enum keys by subtracting 135: 136 is IDIntegrationMode_Enum1 and 139
        // is IDIntegrationMode_Enum4.
        for (int32_t id = 136; id <= 139; ++id) engine->RegisterEnumId(id, "IDIntegrationMode_Enum" + std::to_string(id - 135));
        // The engine is handed to the core and to the tree class before the core starts. The end
        // of the pass undoes this in reverse order and releases the engine last, when both have
        // let go of it.
        VMSetCoreMultilanguage(engine);
        CParametersTree::SetMultilanguageEngine(engine);
        ZAZEZIZUDIZuro core;
        ASSERT_EQ(core.OnClientInitInstance(), 1);

        PbxTree t;
        Set(t.children[0], row->name);
        Set(t.children[1], c.rowName);
        Set(t.children[2], "4");
        for (int i = 4; i < 12; ++i) Set(t.children[i], std::to_string(i) + "#");
        Set(t.children[12], "3");
        Set(t.children[13], "15");
        Set(t.children[14], "*9");
        Set(t.children[15], "#9");
        Choose(t.children[16], 0);
        Set(t.children[17], "6");
        pbxinf record;
        std::memset(record.data, 0, sizeof record.data);
        ASSERT_EQ(codec.EncodePBXEnvironment(&record, &t.tree, t.env, &t.vps, model), 1);
        PbxTree back;
        ASSERT_EQ(codec.DecodePBXEnvironment(&record, &back.tree, back.env, &back.vps, model), 1);
        CParameterDescriptor* mode = back.children[1]->GetParameterDescriptor();
        // Without at least one item the loop below would check nothing and the test would pass
        // empty.
        ASSERT_GE(mode->GetEnumCount(), 1);
        for (int e = 0; e < mode->GetEnumCount(); ++e) {
            EXPECT_EQ(mode->GetEnumAsStringAt(e).str(), c.rowName);
            EXPECT_EQ(mode->GetEnumIdAt(e), c.textId);
        }

        core.OnClientExitInstance();
        CParametersTree::ReleaseMultilanguageEngine();
        VMSetCoreMultilanguage(nullptr);
        engine->Release();
        std::remove(source.c_str());
        std::remove(compiled.c_str());
    }
    // rmdir removes only an empty directory, so each pass has to delete both of its files first.
    rmdir(dir.c_str());
}
