// Packed BCD, byte text fields, the 32-bit BCD word and the BCD vectors.

#include "core/foundation/bcd.h"
#include "outside/templates/variant.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace cptest;

namespace {

// A field with guard bytes on both sides, so writing outside it shows.
struct Guarded {
    // Allocates two 0xEE bytes on each side of the field: a width of 3 gives 7 bytes, with the
    // field at offsets 2 to 4. The field itself also starts as 0xEE, so a byte the packer skips
    // shows up in content().
    explicit Guarded(int width) : bytes(static_cast<std::size_t>(width) + 4, 0xEE), width(width) {}
    // Points into the vector's own storage, so it is valid only while this object lives and bytes
    // is not resized.
    unsigned char* field() { return bytes.data() + 2; }
    Bytes content() const { return Bytes(bytes.begin() + 2, bytes.begin() + 2 + width); }
    // Notices overruns of up to two bytes on either side, unless the stray value is itself 0xEE.
    bool guardsIntact() const {
        return bytes[0] == 0xEE && bytes[1] == 0xEE && bytes[bytes.size() - 1] == 0xEE &&
               bytes[bytes.size() - 2] == 0xEE;
    }
    Bytes bytes;
    int width;
};

TEST(CoreProtocolBcd, PackAndReadBack) {
    struct Row {
        const char* text;
        int width;
        Bytes packed;
        const char* readBack;
    };
    // Unused nibbles are filled with F, which also ends reading. D packs as nibble F too, so
    // "12D4" becomes 12 F4 and reads back as "12". Codes wider than a nibble spill over their
    // neighbour: in "1F" the 0x80 for F joins the 0x10 of the leading 1 to give 0x90, and in "1."
    // the 0xFF for the dot covers the whole byte. A space packs as digit 0.
    const Row rows[] = {
        {"", 3, {0xFF, 0xFF, 0xFF}, ""},
        {"123", 3, {0x12, 0x3F, 0xFF}, "123"},
        {"*#", 1, {0xAB}, "*#"},
        {"12D4", 2, {0x12, 0xF4}, "12"},
        {"1.", 1, {0xFF}, ""},
        {"1 2", 2, {0x10, 0x2F}, "102"},
        {"1F", 1, {0x90}, "90"},
        {"abc", 2, {0xCD, 0xEF}, "ABC"},
        {"1234", 2, {0x12, 0x34}, "1234"},
        // Longer than the field: cut at its end.
        {"123456", 2, {0x12, 0x34}, "1234"},
        {"12345", 2, {0x12, 0x34}, "1234"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Guarded g(row.width);
        EXPECT_EQ(StringToBCD(g.field(), row.text, row.width), g.field());
        EXPECT_EQ(Hex(g.content()), Hex(row.packed));
        EXPECT_TRUE(g.guardsIntact());

        // Each byte can yield two characters, plus one for the terminator. The Z fill makes a
        // missing terminator visible in the comparison.
        std::string out(static_cast<std::size_t>(row.width) * 2 + 1, 'Z');
        BCDToString(out.data(), g.field(), row.width);
        EXPECT_STREQ(out.c_str(), row.readBack);
        _VM::CString text;
        EXPECT_EQ(BCDToString(text, g.field(), row.width), 1);
        EXPECT_EQ(text.str(), row.readBack);
    }
}

TEST(CoreProtocolBcd, ReadStopsAtEndNibbleOrWidth) {
    struct Row {
        Bytes field;
        int width;
        const char* text;
    };
    // Nibbles are read high first, and the first F ends the text even when digits follow, as in F1
    // 23. AB CE DF reads as * # A C B and then stops at F. With width 1, the second byte of 12 34
    // must not be read.
    const Row rows[] = {
        {{0xF1, 0x23}, 2, ""}, {{0x1F}, 1, "1"},  {{0x12, 0x34}, 1, "12"}, {{0xAB, 0xCE, 0xDF}, 3, "*#ACB"},
        {{0xD1}, 1, "B1"},     {{0x1D}, 1, "1B"},
    };
    for (const Row& row : rows) {
        char out[16];
        EXPECT_STREQ(BCDToString(out, row.field.data(), row.width), row.text) << Hex(row.field);
    }
}

TEST(CoreProtocolBcd, FieldAsTextValue) {
    struct Row {
        Bytes field;
        unsigned char width;
        const char* text;
    };
    // The last row has a digit in memory but width 0, so the result must be empty text, still
    // typed as a string.
    const Row rows[] = {
        {{0xFF, 0xFF}, 2, ""}, {{0x12, 0x3F, 0xFF}, 3, "123"}, {{0xAB, 0xCE}, 2, "*#AC"}, {{0x12, 0x34}, 1, "12"},
        {{0x12}, 0, ""},
    };
    for (const Row& row : rows) {
        // Whatever the variant held before is replaced by the text.
        CVariant value(int32_t{42});
        EXPECT_EQ(BCDToBSTRVariant(value, row.field.data(), row.width), 1);
        EXPECT_EQ(value.GetType(), CVariant::VT_BSTR) << Hex(row.field);
        EXPECT_EQ(value.GetText(), row.text) << Hex(row.field);
    }
}

TEST(CoreProtocolBcd, Numbers) {
    unsigned char field[3];
    // Packs to 12 A3 FF. Conversion to a number stops at the first nibble that is not a digit, so
    // the 3 behind the star is ignored and the result is 12.
    StringToBCD(field, "12*3", 3);
    unsigned int value = 99;
    EXPECT_EQ(*BCDtoUINT(&value, field, 3), 12u);
    EXPECT_EQ(BCDToLong(field, 3), 12ul);

    // An all-FF field has no digits. The two readers differ here: BCDtoUINT leaves the caller's
    // variable alone, while BCDToLong has only its return value and gives 0.
    StringToBCD(field, "", 3);
    value = 99;
    EXPECT_EQ(*BCDtoUINT(&value, field, 3), 99u);  // unchanged
    EXPECT_EQ(BCDToLong(field, 3), 0ul);

    Guarded g(3);
    UINTtoBCD(4711, g.field(), 3);
    EXPECT_EQ(g.content(), (Bytes{0x47, 0x11, 0xFF}));
    UINTtoBCD(1234567890, g.field(), 3);  // too many digits: cut, nothing outside
    EXPECT_EQ(g.content(), (Bytes{0x12, 0x34, 0x56}));
    EXPECT_TRUE(g.guardsIntact());

    const unsigned long number = 305;
    // The number is passed by address here, unlike in UINTtoBCD. 305 has an odd digit count, so
    // its last digit shares a byte with the filler: 30 5F FF.
    LongToBCD(g.field(), &number, 3);
    EXPECT_EQ(g.content(), (Bytes{0x30, 0x5F, 0xFF}));
    EXPECT_EQ(BCDToLong(g.field(), 3), 305ul);
}

TEST(CoreProtocolBcd, IsEmpty) {
    // Tries every first byte to prove that only its high nibble decides. 0xF0 to 0xFF count as
    // empty, although the second byte holds digits.
    for (int first = 0; first < 256; ++first) {
        const unsigned char field[2] = {static_cast<unsigned char>(first), 0x12};
        EXPECT_EQ(BCDIsEmpty(field, 2), first >= 0xF0 ? 1 : 0) << first;
    }
    const unsigned char digits[1] = {0x12};
    // Width 0 is empty whatever the memory holds.
    EXPECT_EQ(BCDIsEmpty(digits, 0), 1);
}

TEST(CoreProtocolBcd, SymbolMaps) {
    struct Row {
        char c;
        unsigned char code;
    };
    // Letters are accepted in either case. Zero is the answer for a character without a symbol
    // code, digits included, so '5' and a space cannot be told apart by this result. The 0xE9
    // entry is negative where char is signed and must still give 0.
    const Row rows[] = {{'*', 0x0A},
                        {'#', 0x0B},
                        {'A', 0x0C},
                        {'b', 0x0D},
                        {'C', 0x0E},
                        {'d', 0x0F},
                        {'F', 0x80},
                        {'r', 0x81},
                        {'T', 0x82},
                        {'X', 0x83},
                        {'N', 0x85},
                        {',', 0x86},
                        {';', 0x87},
                        {'.', 0xFF},
                        {'5', 0x00},
                        {' ', 0x00},
                        {static_cast<char>(0xE9), 0x00}};
    for (const Row& row : rows) EXPECT_EQ(_TranslateTCharToBCD(row.c), row.code) << row.c;
    struct Back {
        unsigned char code;
        char c;
    };
    // Letters come back in upper case, so 'b' does not survive a round trip. Codes without a
    // symbol, such as 0x84 and the plain digit 0x05, give the null character.
    const Back backs[] = {{0x0A, '*'}, {0x0D, 'B'}, {0x0F, 'D'}, {0x82, 'T'}, {0x87, ';'},
                          {0xFF, '.'}, {0x84, 0},   {0x05, 0},   {0x00, 0},   {0x10, 0}};
    for (const Back& back : backs) EXPECT_EQ(_TranslateBCDToChar(back.code), back.c) << int(back.code);
}

TEST(CoreProtocolBcd, ByteTextFields) {
    Guarded g(5);
    // Byte text fields hold one character per byte and are padded with 0xFF. A text that fills the
    // field has no end mark, so readers depend on the width.
    StringToMB(g.field(), "ABC", 5);
    EXPECT_EQ(g.content(), (Bytes{'A', 'B', 'C', 0xFF, 0xFF}));
    StringToMB(g.field(), "ABCDEFG", 5);  // cut at the field's end
    EXPECT_EQ(g.content(), (Bytes{'A', 'B', 'C', 'D', 'E'}));
    EXPECT_TRUE(g.guardsIntact());

    struct Row {
        Bytes field;
        const char* text;
    };
    // Reading ends at 0xFF, at a zero byte or at the width. The last expected text is split into
    // two literals because "\xE9a" would take the a as another hex digit.
    const Row rows[] = {
        {{'A', 'B', 0xFF, 'C'}, "AB"},
        {{'W', 'X', 'Y', 'Z'}, "WXYZ"},
        {{0xFF, 'A', 'B', 'C'}, ""},
        {{'A', 0x00, 'B', 'C'}, "A"},
        {{0xE9, 'a', 0xFF, 0xFF},
         "\xE9"
         "a"},
    };
    for (const Row& row : rows) {
        char out[5];
        std::memset(out, 'Z', sizeof out);
        EXPECT_STREQ(MBToString(out, row.field.data(), 4), row.text) << Hex(row.field);
        EXPECT_EQ(MBToString(row.field.data(), 4).str(), row.text);
        _VM::CString text;
        EXPECT_EQ(MBToString(text, row.field.data(), 4), 1);
        EXPECT_EQ(text.str(), row.text);
    }
}

TEST(CoreProtocolBcd, Bcd32) {
    struct Row {
        unsigned int value;
        Bytes bytes;
    };
    // The value is padded to eight digits, and each byte holds two of them with the tens digit in
    // the low nibble. 123 becomes 00 00 01 23 and is stored as 00 00 10 32.
    const Row rows[] = {
        {12345678, {0x21, 0x43, 0x65, 0x87}}, {123, {0x00, 0x00, 0x10, 0x32}},      {1234, {0x00, 0x00, 0x21, 0x43}},
        {0, {0x00, 0x00, 0x00, 0x00}},        {99999999, {0x99, 0x99, 0x99, 0x99}},
    };
    for (const Row& row : rows) {
        _BCD32 bcd;
        // Starts from a pattern no row expects, so a byte left unwritten is noticed.
        std::memset(bcd.bytes, 0xAA, 4);
        UINT_TO_BCD(&bcd, row.value);
        EXPECT_EQ(Bytes(bcd.bytes, bcd.bytes + 4), row.bytes) << row.value;
        unsigned int back = 1;
        EXPECT_EQ(*BCD_TO_UINT(&back, &bcd), row.value);
    }
    _BCD32 kept(12345678u);
    kept = 100000000u;  // nine digits: unchanged
    EXPECT_EQ(Bytes(kept.bytes, kept.bytes + 4), (Bytes{0x21, 0x43, 0x65, 0x87}));
    kept = 4294967295u;
    EXPECT_EQ(Bytes(kept.bytes, kept.bytes + 4), (Bytes{0x21, 0x43, 0x65, 0x87}));

    // A nibble above 9 reads as its two-digit form.
    _BCD32 odd;
    // The low nibble of the last byte is the tens place, so 0x0A counts as 10 times 10, which is
    // 100.
    const unsigned char raw[4] = {0x00, 0x00, 0x00, 0x0A};
    std::memcpy(odd.bytes, raw, 4);
    unsigned int value = 0;
    EXPECT_EQ(*BCD_TO_UINT(&value, &odd), 100u);

    EXPECT_EQ(static_cast<uint32_t>(LongRotate(0x12345678)), 0x78563412u);
    // The input is negative as a signed value, so sign bits dragged along by a right shift would
    // spoil the reversed bytes.
    EXPECT_EQ(static_cast<uint32_t>(LongRotate(static_cast<int32_t>(0xFFFF3412u))), 0x1234FFFFu);
}

TEST(CoreProtocolBcd, BcdVector) {
    CBCDVector vector;
    EXPECT_EQ(vector.GetItemSize(), 3u);
    ASSERT_EQ(vector.SetNumberOfItems(2), 1);
    EXPECT_EQ(vector.GetSize(), 6u);
    EXPECT_EQ(vector.SetItem(1, 205), 1);
    EXPECT_EQ(Bytes(vector.GetItem(1), vector.GetItem(1) + 3), (Bytes{0x20, 0x5F, 0xFF}));
    EXPECT_EQ(vector.SetItem(2, 7), 0);  // index equal to the count: nothing written
    EXPECT_EQ(vector.GetItem(2), nullptr);

    // The target starts with a different constructor argument, and assignment must replace its
    // size as well as its bytes, in a buffer of its own.
    CBCDVector copy(4);
    copy = vector;
    EXPECT_NE(copy.GetVector(), vector.GetVector());
    EXPECT_EQ(copy.GetSize(), 6u);
    EXPECT_EQ(std::memcmp(copy.GetVector(), vector.GetVector(), 6), 0);
}

TEST(CoreProtocolBcd, DeleteMailboxVector) {
    struct Row {
        unsigned char format;
        unsigned int element;
    };
    // The format picks the bytes per mailbox. Format 30 gives 0, so the vector has size 0,
    // GetMailbox returns its start and SetMailbox refuses to write.
    for (const Row row : {Row{10, 3}, Row{11, 3}, Row{20, 4}, Row{30, 0}}) {
        SCOPED_TRACE(int(row.format));
        CDeleteMailboxVector vector(row.format);
        ASSERT_EQ(vector.SetNumberOfMailboxes(3), 1);
        EXPECT_EQ(vector.GetElementSize(), row.element);
        EXPECT_EQ(vector.GetSize(), 3 * row.element);
        EXPECT_EQ(vector.GetMailbox(2), row.element ? vector.GetVector() + 2 * row.element : vector.GetVector());
        if (row.element) {
            EXPECT_EQ(vector.SetMailbox(2, "1234"), 1);
            EXPECT_EQ(vector.GetMailbox(2)[0], 0x12);
            EXPECT_EQ(vector.GetMailbox(2)[1], 0x34);
            EXPECT_EQ(vector.GetMailbox(2)[2], 0xFF);
        } else {
            EXPECT_EQ(vector.SetMailbox(2, "1234"), 0);
        }
        // Index 3 equals the count and is refused for every format in the list.
        EXPECT_EQ(vector.SetMailbox(3, "1"), 0);
    }
    // Without a format the elements take 3 bytes. The numeric overload packs 42 as 42 FF FF, just
    // as text would be.
    CDeleteMailboxVector console;
    ASSERT_EQ(console.SetNumberOfMailboxes(1), 1);
    EXPECT_EQ(console.GetElementSize(), 3u);
    EXPECT_EQ(console.SetMailbox(0, 42u), 1);
    EXPECT_EQ(Bytes(console.GetVector(), console.GetVector() + 3), (Bytes{0x42, 0xFF, 0xFF}));
}

}  // namespace
