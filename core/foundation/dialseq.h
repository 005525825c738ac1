#pragma once
// Dial sequences, range texts, bit fields and the telephone keypad.
//
// A dial-sequence field holds one symbol per byte from its first byte; the
// first 0xFF (or the field's end) ends it. The tables use several code
// assignments ("forms") for the same symbols; DialSymbolCode and
// DialCodeSymbol hold every one of them.
//
// Bit fields are arrays of 32-bit words (entry i is bit i % 32 of word i / 32),
// whatever the host's long is: they cross the wire as they stand.

#include "core/foundation/vmstring.h"

#include <cstdint>

enum class DialForm {
    Form1,       // dialling strings: 0-9 * # D T , ; X F R N, '.' writes the end
    Outside,     // outside transfer numbers: form 1 without '.'
    Form01,      // notification devices, packed outside numbers: 0-9 * # T , ; X
    Form3,       // in-band signalling tones: 0-9 * # A B C D
    Form5,       // digit translation: 0-9 * # A B C D K S
    Additional,  // caller-ID additional digits: 0-9 * #
};

// The code of a symbol character in a form (digits included), or -1 when the
// form has no such symbol. '.' gives 0xFF in the forms that accept it.
int DialSymbolCode(DialForm form, char symbol);
// The symbol of a code in a form (digits as '0'-'9'), or 0 when the code is
// not one of the form's (0xFF included).
char DialCodeSymbol(DialForm form, unsigned char code);

// Reads a form-1 field of `width` bytes into `out` (width + 1 bytes) with a
// terminator. 1; 0 (out untouched) for a null pointer or a byte that is not a
// form-1 code.
int DecodeSequence1ToString(const unsigned char* const sequence, char* out, int width);
// The same for form 01.
int DecodeSequenceNotifScheduleToString(unsigned char* sequence, char* out, int width);
// Form 01 into a string; on failure `out` keeps its value and the result is 0.
int __DecodeSequence01(const unsigned char* const sequence, _VM::CString& out, int width);

// Range text ("1-5,7") <-> one flag byte per number first..last.
// Clears the flags, then sets those the text names; 1 when the whole text was
// accepted, 0 at the first refused entry (a number or range outside
// first..last, a range without two numbers).
int StringRangeToVector(unsigned char* flags, unsigned char first, unsigned char last, const char* text);
int VectorToStringRange(_VM::CString& out, unsigned char* flags, unsigned char count, unsigned char first);
// Clears ceil(count / 32) words and sets bit i for every flag i equal to 1.
int RangeToBitField(uint32_t* bits, unsigned char* flags, unsigned char count);
int BitFieldToRange(unsigned char* flags, unsigned char count, uint32_t* bits);
void SetBit(uint32_t* word, int bit, int value);
int GetBit(uint32_t* word, int bit);

// Token number `position` (0 = first) of `text`, tokens separated by runs of
// the delimiter characters. Found: position moves past it. Not found: the
// empty text, position unchanged.
_VM::CString VMString_Tokenize(_VM::CString& text, const char* delimiters, int& position);

// Keypad key (1-9) of a letter in layout 0 or 1; 0xFF otherwise.
unsigned char GetPhoneKey(char letter, int table);
