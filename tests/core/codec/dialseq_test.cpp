/*
 * Checks conversions between dial strings and byte codes, between number lists such as "1-3,5" and
 * flag arrays, and between flags and packed bit words, along with a string splitter and a
 * letter-to-key lookup. The tests run mostly from tables, one row per rule or edge case. Outputs
 * are often filled with a marker first, so that a result left alone can be told from one written
 * as empty. No state is shared between the tests, so their order does not matter.
 */
#include "core/foundation/dialseq.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct SeqCase {
    const char* name;
    // Passed with its own size as the width, so a field without an 0xFF end mark must stop at its
    // last byte.
    Bytes field;
    int result;
    const char* text;  // when result is 1
};

// Digits stand for themselves, 0x0A is '*', letters and pauses start at 0x80, and 0xFF ends the
// text. One unknown code rejects the whole field: {0x01, 0x0C} gives 0 and leaves the output
// alone, although its first digit was valid.
TEST(codecDialSeq, DecodeSequence1ToString) {
    const SeqCase cases[] = {
        {"symbols", {0x01, 0x02, 0x86, 0x0A, 0xFF}, 1, "12,*"},
        {"not form 1", {0x01, 0x0C}, 0, nullptr},
        {"D", {0x84}, 1, "D"},
        {"full width no end", {0x01, 0x02, 0x03, 0x04}, 1, "1234"},
        {"every letter", {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87}, 1, "FRTXDN,;"},
        {"empty", {0xFF, 0x01}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char out[16] = "untouched";
        EXPECT_EQ(DecodeSequence1ToString(c.field.data(), out, static_cast<int>(c.field.size())), c.result);
        EXPECT_STREQ(out, c.result ? c.text : "untouched");
    }
    char out[4];
    EXPECT_EQ(DecodeSequence1ToString(nullptr, out, 2), 0);
}

// This form puts the letters and pauses in the low codes, such as 0x0C for 'T' and 0x0D for ',',
// and rejects 0x80. Two decoders run on the same rows and must agree, one writing a string object
// and the other a plain buffer.
TEST(codecDialSeq, DecodeSequence01) {
    const SeqCase cases[] = {
        {"symbols", {0x09, 0x0C, 0x0D, 0x0F}, 1, "9T,X"},
        {"form 1 code", {0x80}, 0, nullptr},
        {"semicolon", {0x0E, 0xFF, 0x80}, 1, ";"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _VM::CString out("before");
        EXPECT_EQ(__DecodeSequence01(c.field.data(), out, static_cast<int>(c.field.size())), c.result);
        EXPECT_EQ(out, c.result ? c.text : "before");
        char buf[16] = "untouched";
        Bytes copy = c.field;
        EXPECT_EQ(DecodeSequenceNotifScheduleToString(copy.data(), buf, static_cast<int>(copy.size())), c.result);
        EXPECT_STREQ(buf, c.result ? c.text : "untouched");
    }
}

TEST(codecDialSeq, SymbolCodesPerForm) {
    struct Case {
        DialForm form;
        char symbol;
        // -1 means that the form has no code for the symbol. Case counts: 'D' has a code in Form3,
        // while 'd' has none in Form1.
        int code;
    };
    const Case cases[] = {
        {DialForm::Form1, '.', 0xFF}, {DialForm::Outside, '.', -1},    {DialForm::Form01, 'F', -1},
        {DialForm::Form3, 'D', 0x0F}, {DialForm::Form5, 'K', 0x4B},    {DialForm::Form5, 'S', 0x53},
        {DialForm::Form1, 'd', -1},   {DialForm::Additional, 'A', -1}, {DialForm::Additional, '#', 0x0B},
        {DialForm::Form3, 'T', -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.symbol));
        EXPECT_EQ(DialSymbolCode(c.form, c.symbol), c.code);
        // -1 is no byte to look up, and 0xFF marks the end of a field, so the reverse lookup is
        // skipped for both.
        if (c.code >= 0 && c.code != 0xFF) {
            EXPECT_EQ(DialCodeSymbol(c.form, static_cast<unsigned char>(c.code)), c.symbol);
        }
    }
}

// Empty items are skipped, a reversed range such as "5-2" adds nothing, and in "1-5-9" the part
// after the second number is ignored. A bad item returns 0, but flags set before it stay: "4,  ,6"
// fails on the blank item with 4 already set.
TEST(codecDialSeq, StringRangeToVector) {
    struct Case {
        const char* text;
        int result;
        std::vector<int> set;
    };
    const Case cases[] = {
        {" 1 - 3 , 7,,9 ", 1, {1, 2, 3, 7, 9}},
        {"5-2", 1, {}},
        {"1-5-9", 1, {1, 2, 3, 4, 5}},
        {"25", 0, {}},
        {"-3", 0, {}},
        {"x", 0, {}},
        {"4,  ,6", 0, {4}},
        {"", 1, {}},
        {"0-3", 0, {}},    // reaches below the first number
        {"20-30", 0, {}},  // reaches past the last number
        {"24", 1, {24}},
        {"2,99999999999999", 0, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Guard bytes on both sides catch a write outside the flags.
        unsigned char buffer[26];
        // The fill also makes every flag nonzero, so a flag the function failed to clear would
        // show up as an extra number.
        std::fill(std::begin(buffer), std::end(buffer), 0xAA);
        unsigned char* flags = buffer + 1;
        EXPECT_EQ(StringRangeToVector(flags, 1, 24, c.text), c.result);
        std::vector<int> set;
        for (int i = 0; i < 24; ++i)
            if (flags[i]) set.push_back(i + 1);
        EXPECT_EQ(set, c.set);
        EXPECT_EQ(buffer[0], 0xAA);
        EXPECT_EQ(buffer[25], 0xAA);
    }
    unsigned char flags[24];
    // Null text is accepted just like the empty string.
    EXPECT_EQ(StringRangeToVector(flags, 1, 24, nullptr), 1);
}

TEST(codecDialSeq, VectorToStringRange) {
    struct Case {
        std::vector<unsigned char> flags;
        // The number that flags[0] stands for. With first 21, the fourth flag is 21 + 3 = 24.
        int first;
        const char* text;
    };
    const Case cases[] = {
        {{1, 1, 1, 0, 1, 0, 0, 1, 1}, 1, "1-3,5,8-9"},
        {std::vector<unsigned char>(24, 0), 1, ""},
        {std::vector<unsigned char>(24, 1), 1, "1-24"},
        {{0, 0, 0, 1}, 21, "24"},
        {{1, 1}, 1, "1-2"},
        {{2, 1}, 1, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto flags = c.flags;
        // The old text must be replaced even when the set is empty.
        _VM::CString out("old");
        EXPECT_EQ(VectorToStringRange(out, flags.data(), static_cast<unsigned char>(flags.size()),
                                      static_cast<unsigned char>(c.first)),
                  1);
        EXPECT_EQ(out, c.text);
    }
}

// Flag i becomes bit i % 32 of word i / 32. Flags 0 and 23 give 0x1 + 0x800000 = 0x00800001, and
// flag 63 gives bit 31 of the second word.
TEST(codecDialSeq, BitFields) {
    uint32_t words[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    std::vector<unsigned char> flags(24, 0);
    flags[0] = 1;
    flags[23] = 1;
    flags[5] = 2;  // only 1 means "in the set"
    EXPECT_EQ(RangeToBitField(words, flags.data(), 24), 1);
    EXPECT_EQ(words[0], 0x00800001u);
    EXPECT_EQ(words[1], 0xFFFFFFFFu);  // one word cleared for 24 flags

    std::vector<unsigned char> many(64, 0);
    many[63] = 1;
    words[0] = words[1] = words[2] = 0xFFFFFFFF;
    RangeToBitField(words, many.data(), 64);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0x80000000u);
    EXPECT_EQ(words[2], 0xFFFFFFFFu);

    // Filled with 7 so that the comparison also proves that the zeros are written.
    std::vector<unsigned char> back(64, 7);
    BitFieldToRange(back.data(), 64, words);
    EXPECT_EQ(back, many);

    uint32_t w = 0;
    SetBit(&w, 31, 1);
    EXPECT_EQ(GetBit(&w, 31), 1);
    SetBit(&w, 31, 0);
    EXPECT_EQ(w, 0u);
}

// The position counts tokens, not characters: reading "a" moves it from 0 to 1, and the empty
// piece between the commas is not counted. At the end the token is empty and the position stays,
// so a loop has to stop on the empty token.
TEST(codecDialSeq, Tokenize) {
    _VM::CString text(",a,,b");
    struct Case {
        int position;
        const char* token;
        int after;
    };
    const Case cases[] = {{0, "a", 1}, {1, "b", 2}, {2, "", 2}};
    for (const auto& c : cases) {
        int position = c.position;
        EXPECT_EQ(VMString_Tokenize(text, ",", position), c.token);
        EXPECT_EQ(position, c.after);
    }
    EXPECT_EQ(text, ",a,,b");
}

// The two tables differ for q and z, which are on 7 and 9 in table 0 but both on 1 in table 1.
// Case is ignored, and a non-letter or an unknown table gives 0xFF.
TEST(codecDialSeq, PhoneKeys) {
    struct Case {
        char letter;
        int table;
        unsigned char key;
    };
    const Case cases[] = {{'q', 0, 7},    {'q', 1, 1},    {'Z', 1, 1}, {'Z', 0, 9},
                          {'5', 0, 0xFF}, {'A', 2, 0xFF}, {'s', 1, 7}, {'y', 1, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.letter) + std::to_string(c.table));
        EXPECT_EQ(GetPhoneKey(c.letter, c.table), c.key);
    }
}

}  // namespace
