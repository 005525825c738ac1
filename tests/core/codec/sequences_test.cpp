/*
 * Checks how the codec turns dialling text into stored bytes and back: single-byte key sequences,
 * numbers packed two symbols to a byte, the system marker, counted digits and the outside transfer
 * record. Nodes in a parameter tree supply the text to the encoders and receive it from the
 * decoders, usually through a table of cases that runs both directions. Buffers are mostly
 * prefilled with 0xAA, so that a byte left alone can be told from 0xFF padding. Output nodes start
 * with the text "old", which shows whether a decode replaced it.
 */
#include "core/codec/encoderdecoder.h"
#include "tree_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace codec_test;

namespace {

using Bytes = std::vector<unsigned char>;

class codecSequences : public ::testing::Test {
protected:
    CEncoderDecoder codec;
    CParametersTree tree;
    // Members are initialised in declaration order, so the tree has to stay declared above this
    // line, which already adds a node to it.
    CParametersNode* root = Add(tree, nullptr);
};

using EncodeFn = int (CEncoderDecoder::*)(unsigned char*, CParametersNode*, int);
using DecodeFn = int (CEncoderDecoder::*)(unsigned char*, CParametersNode*, int);

TEST_F(codecSequences, EncodeAndDecodeEachForm) {
    struct Case {
        const char* name;
        EncodeFn encode;
        DecodeFn decode;
        const char* text;
        int width;
        // When this is 0 the loop goes on to the next case after the guard byte check, so the
        // bytes and the decoded text are not looked at.
        int result;
        Bytes bytes;       // when result is 1
        const char* back;  // decoded text, null: same as text
    };
    // In form 1 a digit is stored as its value and other keys get codes of their own: "9,*D" in
    // six bytes becomes 09 86 0A 84, then two bytes of 0xFF. A full stop ends the sequence there,
    // so "1." comes back as "1", while the outside form refuses it. Form 5 keeps K and S as their
    // character codes, 4B and 53.
    const Case cases[] = {
        {"form 1",
         &CEncoderDecoder::EncodeSequence1,
         &CEncoderDecoder::DecodeSequence1,
         "9,*D",
         6,
         1,
         {0x09, 0x86, 0x0A, 0x84, 0xFF, 0xFF},
         nullptr},
        {"form 1 lower case",
         &CEncoderDecoder::EncodeSequence1,
         &CEncoderDecoder::DecodeSequence1,
         "9d",
         6,
         0,
         {},
         nullptr},
        {"form 1 end mark",
         &CEncoderDecoder::EncodeSequence1,
         &CEncoderDecoder::DecodeSequence1,
         "1.",
         4,
         1,
         {0x01, 0xFF, 0xFF, 0xFF},
         "1"},
        {"form 1 all letters",
         &CEncoderDecoder::EncodeSequence1,
         &CEncoderDecoder::DecodeSequence1,
         "FRTXN;",
         6,
         1,
         {0x80, 0x81, 0x82, 0x83, 0x85, 0x87},
         nullptr},
        {"too long for the field",
         &CEncoderDecoder::EncodeSequence1,
         &CEncoderDecoder::DecodeSequence1,
         "12345",
         4,
         0,
         {},
         nullptr},
        {"outside with end mark",
         &CEncoderDecoder::EncodeOutsideSequence,
         &CEncoderDecoder::DecodeOutsideSequence,
         "1.",
         4,
         0,
         {},
         nullptr},
        {"outside",
         &CEncoderDecoder::EncodeOutsideSequence,
         &CEncoderDecoder::DecodeOutsideSequence,
         "D5",
         3,
         1,
         {0x84, 0x05, 0xFF},
         nullptr},
        {"form 01",
         &CEncoderDecoder::EncodeSequence01,
         &CEncoderDecoder::DecodeSequence01,
         "9T,;X",
         5,
         1,
         {0x09, 0x0C, 0x0D, 0x0E, 0x0F},
         nullptr},
        {"form 01 refuses F",
         &CEncoderDecoder::EncodeSequence01,
         &CEncoderDecoder::DecodeSequence01,
         "1F",
         5,
         0,
         {},
         nullptr},
        {"form 3",
         &CEncoderDecoder::EncodeSequence3,
         &CEncoderDecoder::DecodeSequence3,
         "*ABCD#",
         8,
         1,
         {0x0A, 0x0C, 0x0D, 0x0E, 0x0F, 0x0B, 0xFF, 0xFF},
         nullptr},
        {"form 3 refuses T",
         &CEncoderDecoder::EncodeSequence3,
         &CEncoderDecoder::DecodeSequence3,
         "T",
         8,
         0,
         {},
         nullptr},
        {"form 5",
         &CEncoderDecoder::EncodeSequence5,
         &CEncoderDecoder::DecodeSequence5,
         "12KS",
         4,
         1,
         {0x01, 0x02, 0x4B, 0x53},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra byte is a guard: a width of 4 gives five bytes, and the last must still be
        // 0xAA even when the text is refused.
        std::vector<unsigned char> field(static_cast<std::size_t>(c.width) + 1, 0xAA);
        EXPECT_EQ((codec.*c.encode)(field.data(), Add(tree, root, c.text), c.width), c.result);
        EXPECT_EQ(field.back(), 0xAA) << "wrote past the field";
        if (c.result != 1) continue;
        EXPECT_EQ(Bytes(field.begin(), field.end() - 1), c.bytes);
        CParametersNode* out = Add(tree, root, "old");
        EXPECT_EQ((codec.*c.decode)(field.data(), out, c.width), 1);
        EXPECT_EQ(TextOf(out), c.back ? c.back : c.text);
    }
}

// Each refused byte is a valid code in another form: 0x0C is T in form 01, 0x80 is F in form 1,
// 0x4B is K in form 5 and 0x84 is D in form 1. The first case begins with a good 0x01, so a
// decoder may set the node's text only once the whole field has been accepted.
TEST_F(codecSequences, DecodeRefusesForeignCodesAndKeepsTheNode) {
    struct Case {
        const char* name;
        DecodeFn decode;
        Bytes bytes;
    };
    const Case cases[] = {
        {"form 1", &CEncoderDecoder::DecodeSequence1, {0x01, 0x0C}},
        {"form 01", &CEncoderDecoder::DecodeSequence01, {0x80}},
        {"form 3", &CEncoderDecoder::DecodeSequence3, {0x4B}},
        {"form 5", &CEncoderDecoder::DecodeSequence5, {0x84}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The decoders take a pointer to non-const bytes and the table is const, so each case
        // works on a copy.
        Bytes field = c.bytes;
        CParametersNode* out = Add(tree, root, "old");
        EXPECT_EQ((codec.*c.decode)(field.data(), out, static_cast<int>(field.size())), 0);
        EXPECT_EQ(TextOf(out), "old");
    }
    EXPECT_EQ(codec.DecodeSequence1(nullptr, root, 4), 0);
    unsigned char b = 1;
    EXPECT_EQ(codec.DecodeSequence1(&b, nullptr, 1), 0);
}

TEST_F(codecSequences, PackedOutsideNumbers) {
    struct Case {
        const char* text;
        Bytes bytes;
        const char* back;
    };
    // Two symbols share a byte, high half first, and a half of F fills the rest: "123" becomes 12
    // 3F FF. T is stored as C. X is stored as F, which also ends the number, so "1X2" encodes
    // without error but reads back as "1".
    const Case cases[] = {
        {"0312", {0x03, 0x12, 0xFF}, "0312"}, {"123", {0x12, 0x3F, 0xFF}, "123"},
        {"1T5", {0x1C, 0x5F, 0xFF}, "1T5"},   {"1X2", {0x1F, 0x2F, 0xFF}, "1"},
        {"", {0xFF, 0xFF, 0xFF}, ""},         {"123456", {0x12, 0x34, 0x56}, "123456"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned char field[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        EXPECT_EQ(codec.EncodeBCDOutsideNo(field, c.text, 3), 1);
        EXPECT_EQ(Bytes(field, field + 3), c.bytes);
        EXPECT_EQ(field[3], 0xAA);
        // Three bytes hold at most six symbols, so the buffer needs seven characters with the
        // terminator. The z filling means the decoder has to write that terminator itself.
        char text[7] = "zzzzzz";
        EXPECT_EQ(codec.DecodeBCDOutsideNo(field, text, 3), 1);
        EXPECT_STREQ(text, c.back);
        CParametersNode* n = Add(tree, root, "old");
        EXPECT_EQ(codec.DecodeBCDOutsideNo(field, n, 3), 1);
        EXPECT_EQ(TextOf(n), c.back);
    }
    unsigned char field[3];
    EXPECT_EQ(codec.EncodeBCDOutsideNo(field, "1234567", 3), 0);  // more than two symbols a byte fit
    // The letter F is refused although the half byte F exists: it is reached through X and as
    // padding.
    EXPECT_EQ(codec.EncodeBCDOutsideNo(field, Add(tree, root, "12F"), 3), 0);
    // An F in the first half ends the number at once, so the 12 34 behind it is not read and the
    // text is empty.
    const unsigned char ended[3] = {0xF0, 0x12, 0x34};
    char text[7];
    EXPECT_EQ(codec.DecodeBCDOutsideNo(ended, text, 3), 1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(codec.DecodeBCDOutsideNo(static_cast<const unsigned char*>(nullptr), text, 3), 0);
}

TEST_F(codecSequences, SystemSequenceMarker) {
    const std::string system = CParametersTree::GetEnumTextByID(37).str();
    unsigned char field[16];
    std::memset(field, 0xAA, sizeof field);
    std::string other = system;
    // The cast to unsigned char is needed because tolower has undefined behaviour for negative
    // values other than EOF.
    for (auto& ch : other) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // If the system text had no capital letters, the copy would equal it and the refusal below
    // would prove nothing, so the test stops here.
    ASSERT_NE(other, system);
    EXPECT_EQ(codec.EncodeSystemSequence(field, Add(tree, root, other)), 0);
    EXPECT_EQ(Bytes(field, field + 16), Bytes(16, 0xAA));
    EXPECT_EQ(codec.EncodeSystemSequence(field, Add(tree, root, system)), 1);
    // The marker fills all 16 bytes: 0xFE first, then 15 bytes of 0xFF.
    Bytes marker(16, 0xFF);
    marker[0] = 0xFE;
    EXPECT_EQ(Bytes(field, field + 16), marker);
    EXPECT_EQ(codec.EncodeSystemSequence(field, nullptr), 0);
}

TEST_F(codecSequences, AdditionalDigits) {
    struct Case {
        const char* text;
        int result;
        Bytes digits;
        unsigned char count;
    };
    // Text longer than four digits is cut, not refused: "12345" stores 1 2 3 4 with count 4. A
    // refused text such as "1A" must leave both the digits and the count as they were, even though
    // its first symbol is good.
    const Case cases[] = {
        {"12345", 1, {0x01, 0x02, 0x03, 0x04}, 4},
        {"*9", 1, {0x0A, 0x09, 0xFF, 0xFF}, 2},
        {"", 1, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {"1A", 0, {0xAA, 0xAA, 0xAA, 0xAA}, 0xAA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned char digits[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        unsigned char count = 0xAA;
        EXPECT_EQ(codec.EncodeAdditionalDigitsSequence(digits, &count, Add(tree, root, c.text)), c.result);
        EXPECT_EQ(Bytes(digits, digits + 4), c.digits);
        EXPECT_EQ(count, c.count);
    }
    struct DecodeCase {
        Bytes digits;
        unsigned char count;
        int result;
        const char* text;
    };
    // The count decides how much is read. With count 0 the text is empty whatever the digits hold,
    // and 0xFF within the counted part is an error that leaves the node's text alone.
    const DecodeCase decodes[] = {
        {{0x0B, 0x03, 0xFF, 0xFF}, 2, 1, "#3"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 1, 0, "old"},
        {{0x01, 0x02, 0x03, 0x04}, 0, 1, ""},
        {{0x01, 0x02, 0x03, 0x04}, 9, 0, "old"},  // more than the field holds
    };
    for (const auto& c : decodes) {
        Bytes digits = c.digits;
        CParametersNode* n = Add(tree, root, "old");
        EXPECT_EQ(codec.DecodeAdditionalDigitsSequence(digits.data(), c.count, n), c.result);
        EXPECT_EQ(TextOf(n), c.text);
    }
}

class codecOutsideTransfer : public codecSequences {
protected:
    CParametersNode* node = Add(tree, root);
    std::vector<CParametersNode*> children;

    // The codec takes the children by position: six sequences, then two choices. A smaller count
    // builds a node whose list ends early.
    void Build(int count) {
        const char* texts[6] = {"91", "92", "93", "94", "95", "96"};
        for (int i = 0; i < count && i < 6; ++i) children.push_back(Add(tree, node, texts[i]));
        if (count > 6) children.push_back(AddChoiceN(tree, node, 2, 1));
        if (count > 7) children.push_back(AddChoiceN(tree, node, 2, 0));
    }
};

TEST_F(codecOutsideTransfer, FieldsLandInTheirOffsets) {
    Build(8);
    cltroutl rec;
    std::memset(rec.data, 0xAA, sizeof rec.data);
    EXPECT_EQ(codec.EncodeOutsideTransferSequence(&rec, &tree, node), 1);
    // The record order differs from the child order: the second child is stored at 32 and the
    // third at 16, and likewise the fifth at 82 and the sixth at 66. The texts "91" to "96" differ
    // in their second digit, so a swapped pair shows up.
    const int offsets[6] = {0, 32, 16, 50, 82, 66};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rec.data[offsets[i]], 9);
        EXPECT_EQ(rec.data[offsets[i] + 1], i + 1);
        EXPECT_EQ(rec.data[offsets[i] + 2], 0xFF);
    }
    EXPECT_EQ(rec.data[48], 1);
    // Byte 49 lies between the choice at 48 and the sequence at 50 and belongs to neither, so the
    // encoder must leave it.
    EXPECT_EQ(rec.data[49], 0xAA);
    // The last choice is stored the other way round from the one at 48: its first option, selected
    // here, is written as 1.
    EXPECT_EQ(rec.data[98], 1);

    // Decode into a fresh tree and encode again: the same bytes.
    CParametersTree t2;
    CParametersNode* r2 = Add(t2, nullptr);
    for (int i = 0; i < 6; ++i) Add(t2, r2);
    // Both choices start on the opposite option, so the bytes can match only if the decoder sets
    // them.
    AddChoiceN(t2, r2, 2, 0);
    AddChoiceN(t2, r2, 2, 1);
    EXPECT_EQ(codec.DecodeOutsideTransferSequence(&rec, &t2, r2), 1);
    cltroutl again;
    std::memset(again.data, 0xAA, sizeof again.data);
    EXPECT_EQ(codec.EncodeOutsideTransferSequence(&again, &t2, r2), 1);
    EXPECT_EQ(Bytes(again.data, again.data + 99), Bytes(rec.data, rec.data + 99));
}

TEST_F(codecOutsideTransfer, BadAnswerModeStopsBeforeTheLastChoice) {
    Build(8);
    cltroutl rec;
    codec.EncodeOutsideTransferSequence(&rec, &tree, node);
    // The two options at byte 48 are stored as 0 and 1, so 2 matches neither.
    rec.data[48] = 2;
    rec.data[0] = 5;
    // The last child has its first option selected, which is stored as 1. A 0 here would change
    // the selection if the decoder got this far.
    rec.data[98] = 0;
    EXPECT_EQ(codec.DecodeOutsideTransferSequence(&rec, &tree, node), 0);
    EXPECT_EQ(TextOf(children[0]), "51");   // sequences decoded before the failure
    EXPECT_EQ(SelectedOf(children[7]), 0);  // untouched
}

// Encoding writes child by child and does not roll back, so after a result of 0 the record holds
// the fields coded before the gap.
TEST_F(codecOutsideTransfer, MissingChildStops) {
    Build(4);
    cltroutl rec;
    std::memset(rec.data, 0xAA, sizeof rec.data);
    EXPECT_EQ(codec.EncodeOutsideTransferSequence(&rec, &tree, node), 0);
    EXPECT_EQ(rec.data[50], 9);     // child 4 coded
    EXPECT_EQ(rec.data[82], 0xAA);  // child 5 missing
    CParametersNode* empty = Add(tree, root);
    EXPECT_EQ(codec.EncodeOutsideTransferSequence(&rec, &tree, empty), 0);
}

}  // namespace
