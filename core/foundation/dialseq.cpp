/*
 * Translates dial symbols to code bytes and back, range texts to flags and bit words and back, and
 * letters to keypad digits. DialSymbolCode and DialCodeSymbol search the same per-form tables in
 * opposite directions, and the three sequence decoders reach them through ReadSequence. A range
 * text becomes flag bytes in StringRangeToVector and bit words in RangeToBitField; BitFieldToRange
 * and VectorToStringRange lead back. There is no shared mutable state: the functions work on the
 * caller's buffers and rely on the given width or count for their size.
 */
#include "core/foundation/dialseq.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The same byte means different symbols in different forms: 0x0C is 'T' in form 01 but 'A' in
// forms 3 and 5. A field can only be read with its form known.
struct FormSymbolCode {
    char symbol;
    unsigned char code;
};

// Letters and marks per form; digits 0-9, '*' and '#' are shared by every form.
constexpr FormSymbolCode kForm1[] = {{'D', 0x84}, {'T', 0x82}, {',', 0x86}, {';', 0x87},
                                     {'X', 0x83}, {'F', 0x80}, {'R', 0x81}, {'N', 0x85}};
constexpr FormSymbolCode kForm01[] = {{'T', 0x0C}, {',', 0x0D}, {';', 0x0E}, {'X', 0x0F}};
constexpr FormSymbolCode kForm3[] = {{'A', 0x0C}, {'B', 0x0D}, {'C', 0x0E}, {'D', 0x0F}};
constexpr FormSymbolCode kForm5[] = {{'A', 0x0C}, {'B', 0x0D}, {'C', 0x0E}, {'D', 0x0F}, {'K', 0x4B}, {'S', 0x53}};

template <std::size_t N>
int FindCode(const FormSymbolCode (&table)[N], char symbol) {
    for (const auto& e : table)
        if (e.symbol == symbol) return e.code;
    // -1 lies outside the range of a byte, so it cannot be confused with a code.
    return -1;
}

template <std::size_t N>
char FindSymbol(const FormSymbolCode (&table)[N], unsigned char code) {
    for (const auto& e : table)
        if (e.code == code) return e.symbol;
    // 0 can mean "not found" because no table has a row for the character 0.
    return 0;
}

bool AcceptsEndMark(DialForm form) {
    return form == DialForm::Form1 || form == DialForm::Form01 || form == DialForm::Form3 || form == DialForm::Form5;
}

// Reads a field into text; false on a byte that is not a code of the form.
bool ReadSequence(DialForm form, const unsigned char* sequence, int width, std::string& text) {
    // Bytes 01 0A 84 FF in form 1 give "1*D". A field without 0xFF ends at width. After a refused
    // byte text holds the part read so far, which the callers discard.
    text.clear();
    for (int i = 0; i < width; ++i) {
        // Tested before the lookup: 0xFF is no symbol in any form and would otherwise refuse the
        // whole field.
        if (sequence[i] == 0xFF) break;
        const char c = DialCodeSymbol(form, sequence[i]);
        if (!c) return false;
        text += c;
    }
    return true;
}

bool IsDialBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Decimal integer at p: blanks, optional sign, digits; clamped to int. Advances p.
// False when no digit follows.
bool ScanInt(const char*& p, int& out) {
    // Scans with a copy, so p stays where it was when no number is found.
    const char* q = p;
    while (*q && IsDialBlank(*q)) ++q;
    bool negative = false;
    if (*q == '+' || *q == '-') {
        negative = *q == '-';
        ++q;
    }
    if (!std::isdigit(static_cast<unsigned char>(*q))) return false;
    long long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*q))) {
        // Stops adding digits once v has reached 10^10, which keeps v far from overflow yet
        // already beyond int, so the clamp still applies. The remaining digits are consumed all
        // the same: "99999999999999" gives INT_MAX.
        if (v < 10000000000LL) v = v * 10 + (*q - '0');
        ++q;
    }
    if (negative) v = -v;
    out = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    p = q;
    return true;
}

// A text of blanks only gives the empty string.
std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsDialBlank(s[b])) ++b;
    while (e > b && IsDialBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Letter and key pairs, closed by a 0xFF row that ends the search. This layout has Q on 7 and Z on
// 9.
constexpr unsigned char kKeypad0[][2] = {{'A', 2}, {'B', 2}, {'C', 2}, {'D', 3}, {'E', 3}, {'F', 3},    {'G', 4},
                                         {'H', 4}, {'I', 4}, {'J', 5}, {'K', 5}, {'L', 5}, {'M', 6},    {'N', 6},
                                         {'O', 6}, {'P', 7}, {'Q', 7}, {'R', 7}, {'S', 7}, {'T', 8},    {'U', 8},
                                         {'V', 8}, {'W', 9}, {'X', 9}, {'Y', 9}, {'Z', 9}, {0xFF, 0xFF}};
// Differs from layout 0 only in Q and Z, which are both on key 1.
constexpr unsigned char kKeypad1[][2] = {{'Q', 1}, {'Z', 1}, {'A', 2}, {'B', 2}, {'C', 2}, {'D', 3},    {'E', 3},
                                         {'F', 3}, {'G', 4}, {'H', 4}, {'I', 4}, {'J', 5}, {'K', 5},    {'L', 5},
                                         {'M', 6}, {'N', 6}, {'O', 6}, {'P', 7}, {'R', 7}, {'S', 7},    {'T', 8},
                                         {'U', 8}, {'V', 8}, {'W', 9}, {'X', 9}, {'Y', 9}, {0xFF, 0xFF}};

}  // namespace

int DialSymbolCode(DialForm form, char symbol) {
    if (symbol >= '0' && symbol <= '9') return symbol - '0';
    if (symbol == '*') return 0x0A;
    if (symbol == '#') return 0x0B;
    // The end mark comes back as 255, distinct from -1 only while the result is an int. Test for
    // -1 before storing it in a byte.
    if (symbol == '.') return AcceptsEndMark(form) ? 0xFF : -1;
    switch (form) {
        case DialForm::Form1:
        // Shares the form 1 table; the two differ only in '.', handled above.
        case DialForm::Outside:
            return FindCode(kForm1, symbol);
        case DialForm::Form01:
            return FindCode(kForm01, symbol);
        case DialForm::Form3:
            return FindCode(kForm3, symbol);
        case DialForm::Form5:
            return FindCode(kForm5, symbol);
        case DialForm::Additional:
            return -1;
    }
    return -1;
}

char DialCodeSymbol(DialForm form, unsigned char code) {
    if (code <= 9) return static_cast<char>('0' + code);
    if (code == 0x0A) return '*';
    if (code == 0x0B) return '#';
    switch (form) {
        case DialForm::Form1:
        case DialForm::Outside:
            return FindSymbol(kForm1, code);
        case DialForm::Form01:
            return FindSymbol(kForm01, code);
        case DialForm::Form3:
            return FindSymbol(kForm3, code);
        case DialForm::Form5:
            return FindSymbol(kForm5, code);
        case DialForm::Additional:
            return 0;
    }
    return 0;
}

int DecodeSequence1ToString(const unsigned char* const sequence, char* out, int width) {
    if (!sequence || !out) return 0;
    std::string text;
    if (!ReadSequence(DialForm::Form1, sequence, width, text)) return 0;
    // Copied only after the whole field was read, which is what leaves out untouched on failure.
    // The text has at most width characters, plus the terminator.
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 1;
}

int DecodeSequenceNotifScheduleToString(unsigned char* sequence, char* out, int width) {
    if (!sequence || !out) return 0;
    std::string text;
    if (!ReadSequence(DialForm::Form01, sequence, width, text)) return 0;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 1;
}

int __DecodeSequence01(const unsigned char* const sequence, _VM::CString& out, int width) {
    if (!sequence) return 0;
    std::string text;
    if (!ReadSequence(DialForm::Form01, sequence, width, text)) return 0;
    out = _VM::CString(std::move(text));
    return 1;
}

// With first 1 and last 8, "1-3,7" sets flags[0], [1], [2] and [6]. Flags set before a refused
// entry stay set, so after a 0 the vector holds a partial result.
int StringRangeToVector(unsigned char* flags, unsigned char first, unsigned char last, const char* text) {
    if (!flags) return 0;
    const int lo = first, hi = last;
    // With last below first nothing is cleared, and the bounds tests below let no flag be set.
    if (hi >= lo) std::memset(flags, 0, static_cast<std::size_t>(hi - lo + 1));
    if (!text || !*text) return 1;
    _VM::CString source(text);
    int position = 0;
    for (;;) {
        const _VM::CString token = VMString_Tokenize(source, ",", position);
        // Tokens are never empty, so an empty one means the end of the text. Runs of commas count
        // as one: "1,,3" names 1 and 3.
        if (token.IsEmpty()) return 1;
        std::string entry = Trim(token.str());
        if (entry.find('-') != std::string::npos) {
            // With the dash blanked, ScanInt reads both ends one after the other and "5 - 9" works
            // as well. "-5" is left with a single number and is refused.
            std::replace(entry.begin(), entry.end(), '-', ' ');
            const char* p = entry.c_str();
            int from = 0, to = 0;
            if (!ScanInt(p, from) || !ScanInt(p, to)) return 0;
            // A reversed range such as "7-3" sets nothing and is no error. It is skipped before
            // the bounds are tested.
            if (from > to) continue;
            // A range must lie within first..last: never write outside the flags.
            if (from < lo || to > hi) return 0;
            for (int v = from; v <= to; ++v) flags[v - lo] = 1;
        } else {
            const char* p = entry.c_str();
            int v = 0;
            // An entry without a number counts as 0, so it is refused unless first is 0.
            if (!ScanInt(p, v)) v = 0;
            if (v < lo || v > hi) return 0;
            flags[v - lo] = 1;
        }
    }
}

// Flags 1,1,1,0,1 with first 1 give "1-3,5": the zero closes the run of three, and the end of the
// vector closes the last one. Null flags give the empty text.
int VectorToStringRange(_VM::CString& out, unsigned char* flags, unsigned char count, unsigned char first) {
    std::string text;
    auto closeRun = [&](int start, int length) {
        char buf[32];
        if (length == 1)
            std::snprintf(buf, sizeof buf, "%d,", first + start);
        else
            std::snprintf(buf, sizeof buf, "%d-%d,", first + start, first + start + length - 1);
        text += buf;
    };
    int runStart = -1;
    for (int i = 0; flags && i < count; ++i) {
        // Only the value 1 counts as set; any other non-zero value ends a run.
        if (flags[i] == 1) {
            if (runStart < 0) runStart = i;
        } else if (runStart >= 0) {
            closeRun(runStart, i - runStart);
            runStart = -1;
        }
    }
    // A run that reaches the last flag has no following entry to close it inside the loop.
    if (runStart >= 0) closeRun(runStart, count - runStart);
    if (!text.empty() && text.back() == ',') text.pop_back();
    out = _VM::CString(std::move(text));
    return 1;
}

int RangeToBitField(uint32_t* bits, unsigned char* flags, unsigned char count) {
    // Rounds up: 32 flags take one word, 33 take two. Flag 35 is then bit 3 of word 1.
    const int words = (count + 31) / 32;
    for (int w = 0; w < words; ++w) bits[w] = 0;
    for (int i = 0; i < count; ++i)
        if (flags[i] == 1) SetBit(&bits[i / 32], i % 32, 1);
    return 1;
}

int BitFieldToRange(unsigned char* flags, unsigned char count, uint32_t* bits) {
    // GetBit gives 0 or 1, matching the test for 1 in RangeToBitField and VectorToStringRange.
    for (int i = 0; i < count; ++i) flags[i] = static_cast<unsigned char>(GetBit(&bits[i / 32], i % 32));
    return 1;
}

void SetBit(uint32_t* word, int bit, int value) {
    // Shifting a 32-bit word by 32 or more, or by a negative number, is undefined, so such bits
    // are ignored here and read as 0 in GetBit.
    if (bit < 0 || bit > 31) return;
    if (value)
        *word |= (uint32_t{1} << bit);
    else
        *word &= ~(uint32_t{1} << bit);
}

int GetBit(uint32_t* word, int bit) {
    if (bit < 0 || bit > 31) return 0;
    return (*word >> bit) & 1u;
}

// position counts tokens, not characters, and each call scans again from the start. In "a,,b"
// position 1 finds "b" and becomes 2. As it does not change at the end, a loop has to stop on the
// empty token.
_VM::CString VMString_Tokenize(_VM::CString& text, const char* delimiters, int& position) {
    if (position < 0) return _VM::CString();
    const std::string& s = text.str();
    // Without delimiters the whole text is token 0.
    const std::string delims = delimiters ? delimiters : "";
    std::size_t i = 0;
    int index = 0;
    while (i < s.size()) {
        i = s.find_first_not_of(delims, i);
        if (i == std::string::npos) break;
        std::size_t end = s.find_first_of(delims, i);
        if (end == std::string::npos) end = s.size();
        if (index == position) {
            position = index + 1;
            return _VM::CString(s.substr(i, end - i));
        }
        ++index;
        i = end;
    }
    return _VM::CString();
}

unsigned char GetPhoneKey(char letter, int table) {
    if (table != 0 && table != 1) return 0xFF;
    // The tables hold capitals only, so small letters are folded first. Digits and marks match no
    // row and give 0xFF.
    const unsigned char upper =
        static_cast<unsigned char>((letter >= 'a' && letter <= 'z') ? letter - 'a' + 'A' : letter);
    const auto* rows = table == 0 ? kKeypad0 : kKeypad1;
    for (int i = 0; rows[i][0] != 0xFF; ++i)
        if (rows[i][0] == upper) return rows[i][1];
    return 0xFF;
}
