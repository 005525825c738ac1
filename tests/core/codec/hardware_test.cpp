/*
 * Checks how the codec turns parameter trees into the unit's hardware records and back. Trees from
 * the helpers are encoded and compared byte by byte, and records are decoded to look at node texts
 * and selections. Records are mostly filled with a known byte first, 0xAA or 1, which shows what
 * the codec left alone. The fill also affects the result, because a two-way choice byte is kept
 * when it already means the selected choice. Whole-image tests add the placement of the blocks,
 * which depends on the version field.
 */
#include "core/codec/encoderdecoder.h"
#include "record_trees.h"
#include "tree_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace codec_test;

namespace {

using Bytes = std::vector<unsigned char>;

// The image structure lives on the heap and is refilled with 0xAA before each test. Tests that
// loop over versions call SetUp again themselves and must set the version afterwards, because the
// fill covers that field too.
class codecHardware : public ::testing::Test {
protected:
    CEncoderDecoder codec;
    std::unique_ptr<_ADMIEX> admi = std::make_unique<_ADMIEX>();
    void SetUp() override { std::memset(admi.get(), 0xAA, sizeof(_ADMIEX)); }
};

TEST_F(codecHardware, GlobalBlockValues) {
    CParametersTree t;
    CParametersNode* g = AddGlobal(t);
    global_parameter rec;
    std::memset(rec.data, 0xAA, sizeof rec.data);
    ASSERT_EQ(codec.EncodeGlobalParameters(&rec, &t, g), 1);
    // The time sits in the high nibble of its byte in units of 200 ms: 200 / 200 = 1 gives 0x10
    // and 2800 / 200 = 14 gives 0xE0. The level counts 1 dB steps down from +6, so +6 is 0 and -24
    // is 30.
    const Bytes expected = {2,    3,    7,    15, 6,    2,
                            200,  250,  0xFF, 0,  0x10,  // first frequency choice, +6 dBm, 200 ms
                            0x00, 30,   0xE0,            // second choice, -24 dBm, 2800 ms
                            4,    6,    0x50, 60,        // 2-way beep tone and its interval
                            0xF4, 0x01, 9,    1};
    EXPECT_EQ(Bytes(rec.data, rec.data + 22), expected);
}

TEST_F(codecHardware, PortRecordValues) {
    CParametersTree t;
    CParametersNode* p = AddPort(t, nullptr);
    // Every choice byte holds the first choice: a second one is written.
    port_inf rec;
    std::memset(rec.data, 1, sizeof rec.data);
    ASSERT_EQ(codec.EncodePortParameters(&rec, &t, p), 1);
    // Byte 0 goes from the filled 1 to 2 because its second choice is selected. Scaled fields hold
    // step counts: 255 at offset 20 is -245 counted down from 10, and 23 at offset 4 is 2.3 in
    // tenths.
    const Bytes expected = {2, 10, 0,  30, 23,  0, 8,   0, 0, 1, 250, 19, 5, 60,
                            1, 1,  10, 0,  118, 1, 255, 0, 4, 3, 5,   1,  0, 40};
    EXPECT_EQ(Bytes(rec.data, rec.data + 28), expected);

    // The "None" choice of the busy/reorder threshold stores 0, 100 ms stores 1.
    CParametersNode* busy = Child(p, 11);
    busy->GetParameterDescriptor()->SetValue(CParametersTree::GetEnumTextByID(159).c_str());
    codec.EncodePortParameters(&rec, &t, p);
    EXPECT_EQ(rec.data[11], 0);
    busy->GetParameterDescriptor()->SetValue("100");
    codec.EncodePortParameters(&rec, &t, p);
    EXPECT_EQ(rec.data[11], 1);
}

// A port's choice bytes held as other values than the console writes (the
// unit reads 1 as the first choice, any other value as the second): decoded
// and encoded again they stay as the unit holds them.
TEST_F(codecHardware, StoredChoicesComeBackAsTheUnitHoldsThem) {
    CParametersTree t;
    CParametersNode* p = AddPort(t, nullptr);
    port_inf rec;
    std::memset(rec.data, 1, sizeof rec.data);
    ASSERT_EQ(codec.EncodePortParameters(&rec, &t, p), 1);
    const struct {
        // Used both as the byte's place in the record and as the index of the port's child node,
        // which are the same number for these fields.
        int offset;
        unsigned char stored;
    } held[] = {{0, 0}, {0, 7}, {9, 2}, {14, 0xFF}, {15, 3}, {19, 2}, {25, 9}};
    for (const auto& h : held) {
        SCOPED_TRACE(std::to_string(h.offset) + " = " + std::to_string(h.stored));
        port_inf unit = rec;
        unit.data[h.offset] = h.stored;
        CParametersTree shown;
        CParametersNode* q = AddPort(shown, nullptr);
        ASSERT_EQ(codec.DecodePortParameters(&unit, &shown, q), 1);
        EXPECT_EQ(SelectedOf(Child(q, h.offset)), 1);
        // The encoder looks at the byte already in the record before writing, so the copy has to
        // start from the unit's bytes. From a record holding 1, a stored 7 could not come back.
        port_inf again = unit;
        ASSERT_EQ(codec.EncodePortParameters(&again, &shown, q), 1);
        EXPECT_EQ(Bytes(again.data, again.data + 28), Bytes(unit.data, unit.data + 28));
        // The first choice picked by the user is written as 1.
        Child(q, h.offset)->GetParameterDescriptor()->SetSelectedEnum(0, true);
        ASSERT_EQ(codec.EncodePortParameters(&again, &shown, q), 1);
        EXPECT_EQ(again.data[h.offset], 1);
    }
}

TEST_F(codecHardware, PortDecodeInverses) {
    CParametersTree t;
    CParametersNode* p = AddPort(t, nullptr);
    port_inf rec;
    codec.EncodePortParameters(&rec, &t, p);
    // 90 tenths decode to 9.0 below. At offset 11, 1 stands for 100 ms and 19 for 1000 ms, which
    // fits steps of 50 ms: 100 + 18 * 50 = 1000.
    rec.data[4] = 90;
    rec.data[11] = 19;
    CParametersTree t2;
    CParametersNode* p2 = AddPort(t2, nullptr);
    ASSERT_EQ(codec.DecodePortParameters(&rec, &t2, p2), 1);
    EXPECT_EQ(TextOf(Child(p2, 11)), "1000");
    EXPECT_NEAR(Child(p2, 4)->GetParameterDescriptor()->GetValue().GetReal(), 9.0, 1e-6);
    EXPECT_EQ(TextOf(Child(p2, 20)), "-245");
    EXPECT_EQ(TextOf(Child(p2, 13)), "100");
    EXPECT_EQ(SelectedOf(Child(p2, 0)), 1);

    // Decoding into the same tree again must replace the earlier 1000 with the enum text.
    rec.data[11] = 0;
    codec.DecodePortParameters(&rec, &t2, p2);
    EXPECT_EQ(TextOf(Child(p2, 11)), CParametersTree::GetEnumTextByID(159).str());
}

TEST_F(codecHardware, ShortPortStopsBeforeTheLastByte) {
    CParametersTree t;
    CParametersNode* p = AddPort(t, nullptr, 27);
    port_inf rec;
    std::memset(rec.data, 0xAA, sizeof rec.data);
    // Fields are written in order, so a missing last node returns 0 with the earlier bytes already
    // changed. A failed encode does not leave the record untouched.
    EXPECT_EQ(codec.EncodePortParameters(&rec, &t, p), 0);
    EXPECT_EQ(rec.data[26], 0);
    EXPECT_EQ(rec.data[27], 0xAA);
}

TEST_F(codecHardware, PlacementByLayout) {
    struct Case {
        unsigned char version;
        std::size_t global;
        // Offset of the 24th port record. Records are 28 bytes apart, so the first one lies 23 *
        // 28 = 644 bytes earlier: at 4968 for version 20 and at 6896 for the others.
        std::size_t port24;
    };
    const Case cases[] = {{20, 4102, 5612}, {11, 6124, 7540}, {10, 6124, 7540}, {0, 6124, 7540}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.version));
        SetUp();
        admi->version = c.version;
        auto t = HardwareTree();
        // Under the 0xAA fill this byte would already mean the second choice and be kept, so the
        // check for 2 below needs a 1 here.
        admi->image[c.port24] = 1;  // held as the first compression mode
        ASSERT_EQ(codec.EncodeHardwareSettings(admi.get(), t.get()), 1);
        EXPECT_EQ(admi->image[c.global], 2);  // flash time choice
        EXPECT_EQ(admi->image[c.global + 21], 1);
        EXPECT_EQ(admi->image[c.global + 22], 0xAA);  // just past the block
        EXPECT_EQ(admi->image[c.port24], 2);
        EXPECT_EQ(admi->image[c.port24 + 27], 40);
        EXPECT_EQ(admi->image[c.port24 + 28], 0xAA);
    }
}

TEST_F(codecHardware, DecodeThenEncodeGivesTheSameBytes) {
    for (unsigned char version : {10, 11, 20}) {
        SCOPED_TRACE(int(version));
        SetUp();
        admi->version = version;
        auto source = HardwareTree();
        ASSERT_EQ(codec.EncodeHardwareSettings(admi.get(), source.get()), 1);
        auto first = std::make_unique<_ADMIEX>(*admi);

        auto fresh = HardwareTree();
        // Scramble the fresh tree's values so the decoder must set them.
        Child(fresh->GetRootItem(), 2)->GetParameterDescriptor()->SetValue("3");
        ASSERT_EQ(codec.DecodeHardwareSettings(admi.get(), fresh.get()), 1);
        // Restores the fill the first encode started from. Kept choice bytes depend on what the
        // image holds, so another fill could give different bytes for an equal tree.
        std::memset(admi->image, 0xAA, sizeof admi->image);
        ASSERT_EQ(codec.EncodeHardwareSettings(admi.get(), fresh.get()), 1);
        EXPECT_EQ(std::memcmp(admi->image, first->image, sizeof admi->image), 0);
    }
}

TEST_F(codecHardware, MissingPortsFail) {
    admi->version = 20;
    CParametersTree t;
    AddGlobal(t);
    CParametersNode* ports = Add(t, nullptr);
    // With three ports the encoder writes three records and then returns 0, leaving the fourth
    // record's bytes as they were.
    for (int i = 0; i < 3; ++i) AddPort(t, ports);
    admi->image[4968 + 2 * 28] = 1;  // held as the first compression mode
    EXPECT_EQ(codec.EncodeHardwareSettings(admi.get(), &t), 0);
    EXPECT_EQ(admi->image[4968 + 2 * 28], 2);  // port 3 written
    EXPECT_EQ(admi->image[4968 + 3 * 28], 0xAA);
    CParametersTree empty;
    EXPECT_EQ(codec.DecodeHardwareSettings(admi.get(), &empty), 0);
}

}  // namespace
