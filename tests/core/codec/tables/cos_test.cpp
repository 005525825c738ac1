// Class-of-service records <-> trees.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "core/codec/cos.h"
#include "tests/core/codec/tables/treebuild.h"

using namespace codec2test;

namespace {

using Bytes = std::vector<uint8_t>;

// The class-of-service tree in its codec order.
struct CosTree {
    CParametersTree tree;
    std::vector<CParametersNode*> fields;   // the fourteen children of IDCOS
    std::vector<CParametersNode*> options;  // the twenty personal options

    CosTree() {
        // Id 128 goes to the parent of the options and id 129 to the first option. Both names are
        // registered before the nodes that use them are added.
        CParametersTree::RegisterTextId(128, "IDCOSPersOptions");
        CParametersTree::RegisterTextId(129, "IDCOSVMMenu");
        CParametersNode* top = AddNode(tree, nullptr, 122);
        fields.push_back(AddNode(tree, top, 112));                  // name
        fields.push_back(AddNumber(tree, top, 113));                // greeting length
        fields.push_back(AddNumber(tree, top, 114));                // message length
        fields.push_back(AddNumber(tree, top, 116));                // max message time
        fields.push_back(AddNumber(tree, top, 117));                // new retention
        fields.push_back(AddNumber(tree, top, 118));                // saved retention
        fields.push_back(AddChoice(tree, top, {5, 6}, 123));        // retrieval order
        fields.push_back(AddNumber(tree, top, 119));                // paging group
        fields.push_back(AddChoice(tree, top, {8, 9}, 124));        // prompt mode
        fields.push_back(AddNumber(tree, top, 120));                // CIDs
        fields.push_back(AddChoice(tree, top, {11, 12, 13}, 125));  // envelope
        fields.push_back(AddChoice(tree, top, {14, 15, 16}, 126));  // new announcement
        fields.push_back(AddChoice(tree, top, {17, 18, 19}, 127));  // total announcement
        fields.push_back(AddNumber(tree, top, 121));                // capacity warning
        CParametersNode* opts = AddNode(tree, nullptr, 128);
        // Only the first option carries a text id; the other nineteen are told apart by their
        // position. Option k is stored as bit k % 8 of byte 46 + k / 8.
        for (int k = 0; k < 20; ++k) options.push_back(AddChoice(tree, opts, {107, 108}, k == 0 ? 129 : 0));
    }
};

// The values index CosTree::fields, so they must follow the order of the push_back calls there:
// kName is 0 and kWarning is 13, the last of the fourteen.
enum Field {
    kName,
    kGreeting,
    kMsgLen,
    kMaxTime,
    kNewRet,
    kSavedRet,
    kOrder,
    kPaging,
    kPrompt,
    kCids,
    kEnvelope,
    kNewAnn,
    kTotalAnn,
    kWarning
};

cls_srv_inf SampleRecord() {
    cls_srv_inf r;
    // Bytes that are not set below keep 0xEE, so a test can start its own record from the same
    // pattern and compare the whole of it.
    std::memset(r.data, 0xEE, sizeof r.data);
    const char name[] = "Sales";
    std::memset(r.data, 0xFF, 32);
    // Five characters are copied without the terminating zero. The name field is padded with 0xFF
    // up to its 32 bytes, and byte 5 already holds that padding.
    std::memcpy(r.data, name, 5);
    PutLE16(r.data + 32, 120);
    PutLE16(r.data + 34, 600);
    r.data[36] = 0;  // unlimited
    r.data[37] = 30;
    r.data[38] = 7;
    r.data[39] = 1;
    r.data[40] = 33;  // all groups
    r.data[41] = 254;
    r.data[42] = 5;
    r.data[43] = 2;
    // The announcement bytes do not follow the choice order: 1 is choice 0, 2 is choice 1 and 0 is
    // choice 2. This record therefore selects choice 2 and then choice 1.
    r.data[44] = 0;
    r.data[45] = 2;
    r.data[46] = 0xA5;
    r.data[47] = 0x3C;
    r.data[48] = 0x9A;  // low nibble: options 17-20, high nibble the unit's
    r.data[49] = 0;
    return r;
}

Bytes Raw(const cls_srv_inf& r) {
    return Bytes(r.data, r.data + sizeof r.data);
}

}  // namespace

TEST(codec2_cos, DecodeEncodeIsByteIdentical) {
    CosTree t;
    const cls_srv_inf original = SampleRecord();
    ASSERT_EQ(vpcodec::DecodeClassOfService(&original, &t.tree), 1);
    EXPECT_EQ(TextOf(t.fields[kName]), "Sales");
    // Special values show as a text instead of a number: 0 in byte 36 gives enum text 1, and 33 in
    // byte 40 gives enum text 7.
    EXPECT_EQ(TextOf(t.fields[kMsgLen]), EnumText(1));
    EXPECT_EQ(TextOf(t.fields[kPaging]), EnumText(7));
    EXPECT_EQ(SelectedOf(t.fields[kPrompt]), 0);
    EXPECT_EQ(SelectedOf(t.fields[kNewAnn]), 2);
    EXPECT_EQ(SelectedOf(t.fields[kTotalAnn]), 1);
    // A set bit selects choice 0 and a clear bit choice 1. The low bits of 0xA5 are 0101, so
    // option 0 has choice 0 and option 1 has choice 1.
    EXPECT_EQ(SelectedOf(t.options[0]), 0);  // bit 0 of 0xA5
    EXPECT_EQ(SelectedOf(t.options[1]), 1);
    cls_srv_inf back;
    std::memset(back.data, 0xEE, sizeof back.data);
    // The encoder merges options 17 to 20 into the low nibble: 0x90 with 0xA from the tree gives
    // the 0x9A of the sample.
    back.data[48] = 0x90;  // the unit's bits must survive
    ASSERT_EQ(vpcodec::EncodeClassOfService(&back, &t.tree, 0), 1);
    EXPECT_EQ(Raw(back), Raw(original));
}

TEST(codec2_cos, WorkedExamples) {
    struct Case {
        const char* name;
        Field field;
        int choice;  // -1: set text instead
        std::string text;
        int offset;
        uint8_t stored;
    };
    const Case cases[] = {
        {"message length unlimited", kMsgLen, -1, EnumText(1), 36, 0},
        {"message length 60", kMsgLen, -1, "60", 36, 60},
        {"paging all", kPaging, -1, EnumText(7), 40, 33},
        {"paging 32", kPaging, -1, "32", 40, 32},
        {"prompt first", kPrompt, 0, "", 41, 254},
        {"prompt second", kPrompt, 1, "", 41, 0},
        {"announcement choice 2", kNewAnn, 2, "", 44, 0},
        {"announcement choice 0", kTotalAnn, 0, "", 45, 1},
        {"envelope 2", kEnvelope, 2, "", 43, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CosTree t;
        cls_srv_inf r = SampleRecord();
        // Decoding the sample first gives the other fields values that can be stored. In a blank
        // tree a choice field without a choice could make the encode fail before the tested byte
        // is written.
        ASSERT_EQ(vpcodec::DecodeClassOfService(&r, &t.tree), 1);
        if (c.choice >= 0)
            Choose(t.fields[c.field], c.choice);
        else
            Set(t.fields[c.field], c.text);
        ASSERT_EQ(vpcodec::EncodeClassOfService(&r, &t.tree, 0), 1);
        EXPECT_EQ(r.data[c.offset], c.stored);
        // And back.
        CosTree again;
        ASSERT_EQ(vpcodec::DecodeClassOfService(&r, &again.tree), 1);
        if (c.choice >= 0)
            EXPECT_EQ(SelectedOf(again.fields[c.field]), c.choice);
        else
            EXPECT_EQ(TextOf(again.fields[c.field]), c.text);
    }
}

// The unit reads a retrieval order of 1 as the second choice and any other
// value as the first: an untouched record keeps the value it holds, a changed
// choice is written as 0 or 1.
TEST(codec2_cos, RetrievalOrderKeepsAStoredValueOfTheSameMeaning) {
    // The encoder compares meanings, not bytes. A stored 2 reads as choice 0, so leaving it alone
    // writes 2 again, while choosing 1 writes 1. Going from 1 to choice 0 writes 0.
    struct Case {
        uint8_t stored;
        int choice;  // -1: left as decoded
        uint8_t written;
    } const cases[] = {{2, -1, 2}, {0xFF, -1, 0xFF}, {2, 1, 1}, {1, -1, 1}, {1, 0, 0}, {0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " choice " + std::to_string(c.choice));
        CosTree t;
        cls_srv_inf r = SampleRecord();
        r.data[39] = c.stored;
        const Bytes before = Raw(r);
        ASSERT_EQ(vpcodec::DecodeClassOfService(&r, &t.tree), 1);
        EXPECT_EQ(SelectedOf(t.fields[kOrder]), c.stored == 1 ? 1 : 0);
        if (c.choice >= 0) Choose(t.fields[kOrder], c.choice);
        ASSERT_EQ(vpcodec::EncodeClassOfService(&r, &t.tree, 0), 1);
        EXPECT_EQ(r.data[39], c.written);
        if (c.choice < 0) EXPECT_EQ(Raw(r), before);
    }
}

TEST(codec2_cos, BlankNameFillsTheField) {
    CosTree t;
    cls_srv_inf r = SampleRecord();
    ASSERT_EQ(vpcodec::DecodeClassOfService(&r, &t.tree), 1);
    // The last argument, 1, asks for a blank name: all 32 bytes become 0xFF although the tree
    // still holds "Sales". The decode then turns the padding into an empty text.
    ASSERT_EQ(vpcodec::EncodeClassOfService(&r, &t.tree, 1), 1);
    EXPECT_EQ(Bytes(r.data, r.data + 32), Bytes(32, 0xFF));
    ASSERT_EQ(vpcodec::DecodeClassOfService(&r, &t.tree), 1);
    EXPECT_EQ(TextOf(t.fields[kName]), "");
}

TEST(codec2_cos, UnstorableChoiceFailsAndLeavesTheRecord) {
    struct Case {
        const char* name;
        Field field;
    } cases[] = {{"retrieval order", kOrder},
                 {"prompt mode", kPrompt},
                 {"new announcement", kNewAnn},
                 {"total announcement", kTotalAnn}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CosTree t;
        cls_srv_inf r = SampleRecord();
        ASSERT_EQ(vpcodec::DecodeClassOfService(&r, &t.tree), 1);
        // The name is changed to a value that could be stored, so a write made before the bad
        // choice is met would show up in the comparison.
        Set(t.fields[kName], "Changed");
        Set(t.fields[c.field], "not a choice");
        const Bytes before = Raw(r);
        EXPECT_EQ(vpcodec::EncodeClassOfService(&r, &t.tree, 0), 0);
        EXPECT_EQ(Raw(r), before);
    }
    CosTree t;
    cls_srv_inf r = SampleRecord();
    ASSERT_EQ(vpcodec::DecodeClassOfService(&r, &t.tree), 1);
    // The last option is bit 3 of byte 48, so a failure here comes after the other options and
    // must still leave the record whole.
    Set(t.options[19], "neither");
    const Bytes before = Raw(r);
    EXPECT_EQ(vpcodec::EncodeClassOfService(&r, &t.tree, 0), 0);
    EXPECT_EQ(Raw(r), before);
}

// The envelope byte takes only the three settings; a node that holds none of
// them leaves the byte as the unit sent it.
TEST(codec2_cos, EnvelopeWithoutSettingKeepsItsByte) {
    for (uint8_t stored : {uint8_t{1}, uint8_t{0xFF}}) {
        SCOPED_TRACE(static_cast<int>(stored));
        CosTree t;
        cls_srv_inf r = SampleRecord();
        r.data[43] = stored;
        ASSERT_EQ(vpcodec::DecodeClassOfService(&r, &t.tree), 1);
        Set(t.fields[kEnvelope], "not a choice");
        // The changed name proves that the encode did its work: byte 0 becomes 'C' while the
        // envelope byte stays as stored.
        Set(t.fields[kName], "Changed");
        ASSERT_EQ(vpcodec::EncodeClassOfService(&r, &t.tree, 0), 1);
        EXPECT_EQ(r.data[43], stored);
        EXPECT_EQ(r.data[0], 'C');
    }
}

TEST(codec2_cos, MissingNodesFail) {
    CParametersTree empty;
    cls_srv_inf r = SampleRecord();
    EXPECT_EQ(vpcodec::EncodeClassOfService(&r, &empty, 0), 0);
    EXPECT_EQ(vpcodec::DecodeClassOfService(&r, &empty), 0);
    CosTree t;
    // One missing option out of twenty is enough to make both directions return 0, and the record
    // still equals a new sample afterwards.
    t.tree.DeleteItem(t.options[5]);
    EXPECT_EQ(vpcodec::DecodeClassOfService(&r, &t.tree), 0);
    EXPECT_EQ(vpcodec::EncodeClassOfService(&r, &t.tree, 0), 0);
    EXPECT_EQ(Raw(r), Raw(SampleRecord()));
}

TEST(codec2_cos, AnnouncementCodes) {
    CParametersTree tree;
    CParametersNode* node = AddChoice(tree, nullptr, {14, 15, 16});
    // The values are listed in choice order. Each one is decoded into the same node and encoded
    // into a byte preset to 0x77, so a skipped write cannot pass for a match.
    for (uint8_t stored : {uint8_t{1}, uint8_t{2}, uint8_t{0}}) {
        ASSERT_EQ(vpcodec::DecodeMessageAnnouncement(&stored, node), 1);
        uint8_t back = 0x77;
        ASSERT_EQ(vpcodec::EncodeMessageAnnouncement(&back, node), 1);
        EXPECT_EQ(back, stored);
    }
    const uint8_t three = 3;
    EXPECT_EQ(vpcodec::DecodeMessageAnnouncement(&three, node), 0);
    EXPECT_EQ(vpcodec::DecodeMessageAnnouncement(&three, nullptr), 0);
}

TEST(codec2_cos, FilledRecordsDecode) {
    // With 0xFF the announcement bytes hold none of the codes 0 to 2, and the retrieval order
    // falls back to the first choice. The record as a whole must still decode with success.
    for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
        CosTree t;
        cls_srv_inf r;
        std::memset(r.data, fill, sizeof r.data);
        EXPECT_EQ(vpcodec::DecodeClassOfService(&r, &t.tree), 1) << static_cast<int>(fill);
    }
}

