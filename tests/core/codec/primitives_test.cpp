/*
 * Exercises the codec's field-level conversions one at a time: numbers, text, BCD, dates and
 * times, port and trunk sets, names, addresses, passwords and groups. Each case hangs a new node
 * under a shared root, encodes it into a small buffer, and often decodes the bytes back into a
 * node. Methods return 1 for success and 0 for failure, and several cases also fix which bytes a
 * failure leaves behind. Buffers are often prefilled with a value the result does not use, so that
 * unwritten bytes show. The last tests cover the scaling functions and the registration of the
 * codec's factory.
 */
#include "core/codec/encoderdecoder.h"
#include "tree_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace codec_test;

namespace {

using Bytes = std::vector<unsigned char>;

// The tree is declared before root because the root node is created in it during member
// initialisation.
class codecPrimitives : public ::testing::Test {
protected:
    CEncoderDecoder codec;
    CParametersTree tree;
    CParametersNode* root = Add(tree, nullptr);
};

TEST_F(codecPrimitives, EncodeByteTakesLeadingDecimalLow8Bits) {
    // Only the low byte of the number is kept: 300 is 0x12C and gives 0x2C. The long one is 10^17
    // - 1, and since 10^17 is a multiple of 256 its low byte is 0xFF; clamping to the largest
    // signed integer would give 0xFF as well.
    const std::pair<const char*, unsigned char> cases[] = {{"300", 0x2C},  {"abc", 0}, {"-1", 0xFF},
                                                           {" 12xyz", 12}, {"+7", 7},  {"99999999999999999", 0xFF}};
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        unsigned char b = 0x55;
        EXPECT_EQ(codec.EncodeByte(&b, Add(tree, root, text)), 1);
        EXPECT_EQ(b, expected);
    }
    unsigned char b = 0;
    // The value is divided before it is stored: 1500 / 100 = 15.
    EXPECT_EQ(codec.EncodeByteDiv(&b, Add(tree, root, "1500"), 100), 1);
    EXPECT_EQ(b, 15);
    EXPECT_EQ(codec.EncodeByte(&b, nullptr), 0);
}

TEST_F(codecPrimitives, TextAndNumberFieldsRoundTrip) {
    unsigned char field[6];
    EXPECT_EQ(codec.EncodeString(field, Add(tree, root, "abcdefgh"), 6), 1);
    EXPECT_EQ(Bytes(field, field + 6), Bytes({'a', 'b', 'c', 'd', 'e', 'f'}));  // cut at the field's end
    CParametersNode* n = Add(tree, root);
    // The text fills all 6 bytes and leaves no room for a terminator, so the decoder has to stop
    // at the field length.
    EXPECT_EQ(codec.DecodeString(field, 6, n), 1);
    EXPECT_EQ(TextOf(n), "abcdef");

    unsigned char bcd[4];
    EXPECT_EQ(codec.EncodeBCD(bcd, Add(tree, root, "1234"), 4), 1);
    // Two digits go into each byte, high nibble first, and the unused bytes become 0xFF, which the
    // decoder takes as the end of the number.
    EXPECT_EQ(Bytes(bcd, bcd + 4), Bytes({0x12, 0x34, 0xFF, 0xFF}));
    EXPECT_EQ(codec.DecodeBCDToNodeValue(n, bcd, 4), 1);
    EXPECT_EQ(TextOf(n), "1234");

    // Words are stored low byte first: 0x01F4 is 500, while the first byte alone, 0xF4, is 244.
    const unsigned char word[2] = {0xF4, 0x01};
    EXPECT_EQ(codec.DecodeWord(word, n), 1);
    EXPECT_EQ(TextOf(n), "500");
    EXPECT_EQ(codec.DecodeByte(word, n), 1);
    EXPECT_EQ(TextOf(n), "244");
    EXPECT_EQ(codec.DecodeByte(word, nullptr), 0);
}

TEST_F(codecPrimitives, EncodeTimeEx) {
    struct Case {
        const char* name;
        // Flags that steer the codec: 0x0200 and 0x0400 take the date or the time from a date
        // value, 0x1000 and 0x2000 take them from text, and 0x4000 makes the value optional.
        uint16_t type;
        // Bit 8 says that an optional value is present. Without it the encoder writes 0xFF 0xFF,
        // whatever the value holds.
        uint32_t state;
        CVariant value;
        int result;
        // Month, day, hour, minute. The encoder touches just the pair its type selects, so the
        // other pair keeps the 0xAA fill, and a failed encode changes neither.
        Bytes bytes;
    };
    CVariant::DateParts parts{2024, 3, 5, 14, 30, 0};
    double date = 0;
    ASSERT_TRUE(CVariant::MakeDate(parts, date));
    const Case cases[] = {
        {"date", 0x0207, 0, CVariant::Date(date), 1, {3, 5, 0xAA, 0xAA}},
        {"time", 0x0407, 0, CVariant::Date(date), 1, {0xAA, 0xAA, 14, 30}},
        {"optional time without value", 0x4407, 0, CVariant::Date(date), 1, {0xAA, 0xAA, 0xFF, 0xFF}},
        {"optional date with value", 0x4207, 8, CVariant::Date(date), 1, {3, 5, 0xAA, 0xAA}},
        {"optional date without value", 0x4207, 0, CVariant::Date(date), 1, {0xFF, 0xFF, 0xAA, 0xAA}},
        {"date text", 0x1008, 0, CVariant("5 Mar"), 1, {3, 5, 0xAA, 0xAA}},
        {"time text", 0x2008, 0, CVariant("07:45"), 1, {0xAA, 0xAA, 7, 45}},
        {"time text hour 25", 0x2008, 0, CVariant("25:00"), 0, {0xAA, 0xAA, 0xAA, 0xAA}},
        {"no kind", 0x0008, 0, CVariant("07:45"), 0, {0xAA, 0xAA, 0xAA, 0xAA}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CParametersNode* n = Add(tree, root);
        n->GetParameterDescriptor()->SetParameterType(c.type);
        n->GetParameterDescriptor()->SetState(c.state);
        n->GetParameterDescriptor()->SetValue(c.value);
        timez t;
        std::memset(t.data, 0xAA, 4);
        EXPECT_EQ(codec.EncodeTimeEx(&t, n), c.result);
        EXPECT_EQ(Bytes(t.data, t.data + 4), c.bytes);
    }
}

TEST_F(codecPrimitives, DecodeTimeEx) {
    struct Case {
        const char* name;
        uint16_t type;
        Bytes bytes;
        // Compared with state bit 8 only for types that have the 0x4000 flag; the text cases leave
        // it false.
        bool present;
        std::string text;  // expected value text
    };
    const Case cases[] = {
        {"optional date, no time", 0x4207, {3, 5, 0xFF, 0xFF}, true, ""},
        {"optional date, nothing set", 0x4207, {0xFF, 0xFF, 0xFF, 0xFF}, false, ""},
        {"optional time", 0x4407, {0xFF, 0xFF, 9, 5}, true, ""},
        {"date text", 0x1008, {12, 24, 0xFF, 0xFF}, false, "24 Dec"},
        {"time text", 0x2008, {0xFF, 0xFF, 9, 5}, false, "09:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CParametersNode* n = Add(tree, root);
        n->GetParameterDescriptor()->SetParameterType(c.type);
        // Starts the state bit at the opposite of what is expected, so the decoder has to change
        // it for the check to pass.
        n->GetParameterDescriptor()->SetState(c.present ? 0 : 8);
        timez t;
        std::memcpy(t.data, c.bytes.data(), 4);
        EXPECT_EQ(codec.DecodeTimeEx(&t, n), 1);
        if (c.type & 0x4000) {
            EXPECT_EQ((n->GetParameterDescriptor()->GetState() & 8) != 0, c.present);
        }
        if (!c.text.empty()) {
            EXPECT_EQ(TextOf(n), c.text);
        }
        // Decoding then encoding gives the same pair back.
        if (c.present || !(c.type & 0x4000)) {
            // Starts from the original bytes because the encoder writes one pair only; the other
            // pair must already be there for the four bytes to match.
            timez again = t;
            EXPECT_EQ(codec.EncodeTimeEx(&again, n), 1);
            EXPECT_EQ(Bytes(again.data, again.data + 4), c.bytes);
        }
    }
    // Month 13 and day 40 do not form a date, so decoding returns 0.
    timez bad{{13, 40, 0xFF, 0xFF}};
    CParametersNode* n = Add(tree, root);
    n->GetParameterDescriptor()->SetParameterType(0x0207);
    EXPECT_EQ(codec.DecodeTimeEx(&bad, n), 0);
    EXPECT_EQ(codec.DecodeTimeEx(&bad, nullptr), 0);
}

TEST_F(codecPrimitives, PortRange) {
    const std::string none = CParametersTree::GetEnumTextByID(101).str();
    struct Case {
        std::string text;
        int result;
        uint32_t before;
        uint32_t after;
    };
    // Port n is bit n - 1 of the low 24 bits: ports 1 to 3 give 0x000007 and port 24 gives
    // 0x800000. The top byte is not part of the set and keeps its old value. Text that cannot be
    // read, or port 25, returns 0 but still sets all 24 port bits.
    const Case cases[] = {
        {none, 1, 0xAB000000u, 0xAB000000u},
        {"1-3,24", 1, 0xCD00FFFFu, 0xCD800007u},
        {"not a range", 0, 0x12000000u, 0x12FFFFFFu},
        {"25", 0, 0x00000000u, 0x00FFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        portinf p;
        PutLE32(p.data, c.before);
        EXPECT_EQ(codec.EncodePortRange(&p, Add(tree, root, c.text)), c.result);
        EXPECT_EQ(GetLE32(p.data), c.after);
    }
    portinf p;
    // The top byte is all ones here to show that the decoder ignores it and reports an empty set.
    PutLE32(p.data, 0xFF000000u);
    _VM::CString out;
    EXPECT_EQ(codec.DecodePortRange(p, out), 1);
    EXPECT_EQ(out.str(), none);
    PutLE32(p.data, 0x00800007u);
    EXPECT_EQ(codec.DecodePortRange(p, out), 1);
    EXPECT_EQ(out, "1-3,24");
}

TEST_F(codecPrimitives, TrunkSets) {
    const std::string none = CParametersTree::GetEnumTextByID(102).str();
    trunktinf t;
    EXPECT_EQ(codec.EncodeTrunkAffected(&t, Add(tree, root, "1-3,5,64")), 1);
    // Trunk n is bit n - 1 counted from the first byte: trunks 1, 2, 3 and 5 give 1 + 2 + 4 + 16 =
    // 0x17, and trunk 64 is the top bit of the last byte.
    EXPECT_EQ(Bytes(t.data, t.data + 8), Bytes({0x17, 0, 0, 0, 0, 0, 0, 0x80}));
    CParametersNode* n = Add(tree, root);
    EXPECT_EQ(codec.DecodeTrunkAffected(&t, n), 1);
    EXPECT_EQ(TextOf(n), "1-3,5,64");

    EXPECT_EQ(codec.EncodeTrunkAffected(&t, Add(tree, root, none)), 1);
    EXPECT_EQ(Bytes(t.data, t.data + 8), Bytes(8, 0));
    EXPECT_EQ(codec.DecodeTrunkAffected(&t, n), 1);
    EXPECT_EQ(TextOf(n), none);

    EXPECT_EQ(codec.EncodeTrunkAffected(&t, Add(tree, root, "65")), 0);
    // As with ports, a number out of range fails and leaves every trunk selected, not none.
    EXPECT_EQ(Bytes(t.data, t.data + 8), Bytes(8, 0xFF));
}

TEST_F(codecPrimitives, EncodeDTMFName) {
    struct Case {
        const char* text;
        unsigned char layout;
        Bytes bytes;
    };
    // Letters become telephone keypad digits, two per byte, and only the first four fit: ABCD
    // gives 2, 2, 2, 3 and the E is dropped. Layout 0 puts q on 7 and z on 9, layout 1 puts both
    // on 1. A digit in the text blanks the whole name to 0xFF, yet the call still returns 1.
    const Case cases[] = {
        {"ABCDE", 0, {0x22, 0x23}}, {"AB", 0, {0x22, 0xFF}}, {"", 0, {0xFF, 0xFF}},    {"A1BC", 0, {0xFF, 0xFF}},
        {"qz", 1, {0x11, 0xFF}},    {"qz", 0, {0x79, 0xFF}}, {"AB5", 0, {0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned char out[2] = {0, 0};
        EXPECT_EQ(codec.EncodeDTMFName(out, Add(tree, root, c.text), 0, c.layout), 1);
        EXPECT_EQ(Bytes(out, out + 2), c.bytes);
    }
}

TEST_F(codecPrimitives, IPAddresses) {
    unsigned char field[128];
    EXPECT_EQ(codec.EncodeIPAddress(field, 128, ""), 1);
    // An empty address is a zero byte followed by 0xFF padding.
    EXPECT_EQ(field[0], 0);
    EXPECT_EQ(field[1], 0xFF);
    _VM::CString out("x");
    EXPECT_EQ(codec.DecodeIPAddress(out, field, 128), 1);
    EXPECT_EQ(out, "");

    // A name as long as the field is stored without a terminator, and decoding must still return
    // exactly 128 characters.
    const std::string host(128, 'h');
    EXPECT_EQ(codec.EncodeIPAddress(field, 128, host.c_str()), 1);
    EXPECT_EQ(Bytes(field, field + 128), Bytes(128, 'h'));
    EXPECT_EQ(codec.DecodeIPAddress(out, field, 128), 1);
    EXPECT_EQ(out.str(), host);

    EXPECT_EQ(codec.EncodeIPAddress(field, 128, "mail.example"), 1);
    EXPECT_EQ(codec.DecodeIPAddress(out, field, 128), 1);
    EXPECT_EQ(out, "mail.example");

    std::memset(field, 0xFF, sizeof field);
    EXPECT_EQ(codec.DecodeIPAddress(out, field, 128), 1);
    EXPECT_EQ(out, "");

    unsigned char v1[32];
    struct Case {
        const char* text;
        Bytes first4;
    };
    // This form stores the four numbers of a dotted address as bytes and fills the rest with 0xFF.
    // An empty text or a number above 255 gives all 0xFF and still returns 1, so the result does
    // not tell a bad address from an empty one.
    const Case cases[] = {{"", {0xFF, 0xFF, 0xFF, 0xFF}},
                          {"10.0.0.1", {0x0A, 0x00, 0x00, 0x01}},
                          {"300.1.1.1", {0xFF, 0xFF, 0xFF, 0xFF}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::memset(v1, 0, sizeof v1);
        EXPECT_EQ(codec.EncodeIPAddress_V1(v1, 32, c.text), 1);
        EXPECT_EQ(Bytes(v1, v1 + 4), c.first4);
        EXPECT_EQ(Bytes(v1 + 4, v1 + 32), Bytes(28, 0xFF));
    }
    codec.EncodeIPAddress_V1(v1, 32, "192.168.1.20");
    EXPECT_EQ(codec.DecodeIPAddress_V1(out, v1, 32), 1);
    EXPECT_EQ(out, "192.168.1.20");
    std::memset(v1, 0xFF, sizeof v1);
    EXPECT_EQ(codec.DecodeIPAddress_V1(out, v1, 32), 1);
    EXPECT_EQ(out, "");
}

TEST_F(codecPrimitives, Passwords) {
    // The node's visible text is only a placeholder; the codec keeps the password itself in the
    // node's user stream, as a 4-byte length followed by the characters.
    CParametersNode* n = Add(tree, root, "(hidden)");
    unsigned char field[16];
    std::memset(field, 0, sizeof field);
    // No user stream: an empty text.
    EXPECT_EQ(codec.EncodePassword(field, n, 16), 1);
    EXPECT_EQ(Bytes(field, field + 16), Bytes(16, 0xFF));

    // All 0xFF decodes to a stream holding only the length 0.
    EXPECT_EQ(codec.DecodePassword(field, n, 16), 1);
    EXPECT_EQ(n->GetParameterDescriptor()->GetUserStream(false)->GetContent(), Bytes({0, 0, 0, 0}));

    const unsigned char secret[16] = {'s',  '3',  'c',  'r',  'e',  't',  0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(codec.DecodePassword(secret, n, 16), 1);
    EXPECT_EQ(TextOf(n), "(hidden)");  // the visible value is left alone
    EXPECT_EQ(codec.EncodePassword(field, n, 16), 1);
    EXPECT_EQ(Bytes(field, field + 16), Bytes(secret, secret + 16));

    // Five digits, 12345, leave half a byte over, which is filled with F. The round trip has to
    // keep that nibble.
    const unsigned char digits[8] = {0x12, 0x34, 0x5F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    unsigned char bcd[8];
    EXPECT_EQ(codec.DecodePasswordFromBCD(digits, n, 8), 1);
    EXPECT_EQ(codec.EncodePasswordToBCD(bcd, n, 8), 1);
    EXPECT_EQ(Bytes(bcd, bcd + 8), Bytes(digits, digits + 8));

    // A stream whose length promises more than it holds fails.
    CMemoryStream* s = n->GetParameterDescriptor()->CreateUserStream();
    // Announces 50 characters while the next write supplies two.
    s->WriteInt(50);
    s->Write("ab", 2);
    EXPECT_EQ(codec.EncodePassword(field, n, 16), 0);
}

TEST_F(codecPrimitives, SelectiveGroups) {
    unsigned char codes[32 * 8];
    for (int i = 0; i < 32; ++i) {
        std::memset(codes + 8 * i, 0xFF, 8);
        // Each code is 8 bytes of BCD holding a two-digit number: for i = 31 the first byte is (3
        // << 4) | 1 = 0x31, and the 0xFF bytes after it end the code.
        codes[8 * i] = static_cast<unsigned char>(((i / 10) << 4) | (i % 10));
    }
    CParametersNode* group = Add(tree, root);
    for (int i = 0; i < 33; ++i) Add(tree, group);
    CParametersNode* node = group->GetFirstChild();
    // The node is passed by reference and moved on past the 32 nodes that were filled, so the
    // caller can continue with the 33rd.
    EXPECT_EQ(codec.DecodeSelectiveGroups(codes, &tree, node), 1);
    EXPECT_EQ(TextOf(Child(group, 0)), "00");
    EXPECT_EQ(TextOf(Child(group, 31)), "31");
    EXPECT_EQ(node, Child(group, 32));

    CParametersNode* few = Add(tree, root);
    for (int i = 0; i < 5; ++i) Add(tree, few);
    node = few->GetFirstChild();
    EXPECT_EQ(codec.DecodeSelectiveGroups(codes, &tree, node), 0);
    // With too few nodes the call fails and the caller's node stays where it was.
    EXPECT_EQ(node, few->GetFirstChild());
}

TEST(codecScale, ValueToStepAndBack) {
    using namespace codec_scale;
    struct Case {
        long v;
        long x0, x1;
        unsigned char b0, b1;
        // 0xFF marks a value outside the range, as for 3 in the scale from 2 down to -8. On a
        // scale that ends at 255 it is also an ordinary step.
        unsigned char step;
    };
    const Case cases[] = {
        {10, 10, -245, 0, 255, 0}, {9, 10, -245, 0, 255, 1}, {-245, 10, -245, 0, 255, 255}, {-24, 6, -24, 0, 30, 30},
        {6, 6, -24, 0, 30, 0},     {3, 2, -8, 0, 10, 0xFF},  {1550, 0, 9900, 0, 99, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        const long s = c.x1 == 9900 ? 100 : 1;
        // The value range x0 to x1 is mapped onto the byte range b0 to b1 and may run downwards:
        // from 10 to -245, the value 9 is step 1. The last two arguments are the byte step and the
        // value step; StepToValue takes them in the opposite order.
        EXPECT_EQ(ValueToStep(c.v, c.b0, c.b1, c.x0, c.x1, 1, s), c.step);
        if (c.step != 0xFF || c.b1 == 255) {
            // Division drops the remainder, so 1550 becomes step 15 and comes back as 1500.
            const long expected = s == 100 ? (c.v / 100) * 100 : c.v;
            EXPECT_EQ(StepToValue(c.step, c.x0, c.x1, c.b0, c.b1, s, 1), expected);
        }
    }
    // Real form: 2.3 is 23 steps of 0.1 although 2.3 / 0.1 falls just short of 23.
    EXPECT_EQ(ValueToStep(2.3, 0, 40, 0.0, 4.0, 1, 0.1), 23);
    EXPECT_NEAR(StepToValue(23, 0.0, 4.0, 0, 40, 0.1, 1), 2.3, 1e-9);
    // The second argument is the fraction from which a number is rounded up: .9995 reaches .999
    // and gives 23, while .5 does not and gives 22.
    EXPECT_EQ(TruncateToByte(22.9995, 0.999), 23);
    EXPECT_EQ(TruncateToByte(22.5, 0.999), 22);
    // The byte must be read as unsigned; as a signed byte 200 would become -56.
    EXPECT_EQ(ByteToNumber<double>(200), 200.0);
}

}  // namespace

namespace {

// The core object creates the codec through the factory the library registers.
TEST(codecEngine, FactoryIsRegistered) {
    // Registering returns the previous factory, so passing null is the way to read it. The next
    // call puts it back before any assertion can leave the test early.
    OstrellEngineFactory factory = OstrellRegisterEngineFactory(OstrellEngine::EncoderDecoder, nullptr);
    OstrellRegisterEngineFactory(OstrellEngine::EncoderDecoder, factory);
    ASSERT_NE(factory, nullptr);
    COstrellModule* engine = factory();
    EXPECT_NE(dynamic_cast<CEncoderDecoder*>(engine), nullptr);
    engine->Release();

    // The type is static and shared by all codec objects, so the old value is restored for later
    // tests.
    const ORV_TYPE before = CEncoderDecoder::GetOrvType();
    CEncoderDecoder::SetOrvType(ORV_TYPE_R10);
    EXPECT_EQ(CEncoderDecoder::GetOrvType(), ORV_TYPE_R10);
    CEncoderDecoder::SetOrvType(before);
}

}  // namespace
