/*
 * Converts numbers and text to and from fixed-width fields and keeps vectors of such fields.
 * Packing goes through StringToBCD, which the number writers feed with printed decimal text;
 * unpacking goes through ReadPacked, whose text the number readers then parse. The _BCD32 word is
 * separate: it has the opposite nibble order and is padded with leading zeros instead of an end
 * mark. Both vector classes own one malloc block of equal entries, and new entries start as 0xFF,
 * which reads as empty.
 */
#include "core/foundation/bcd.h"

#include "outside/templates/variant.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

unsigned char SymbolCode(char c) {
    // A character without a code becomes 0, the same as the digit 0: "1-2" packs as 10 2F.
    return IsDigit(c) ? static_cast<unsigned char>(c - '0') : _TranslateTCharToBCD(c);
}

char NibbleChar(unsigned int nibble) {
    // The position in this string is the nibble's value; 15 has no character because it ends a
    // field.
    static const char kChars[] = "0123456789*#ABC";
    return nibble < 15 ? kChars[nibble] : '\0';
}

// Reads a packed field into out (room for 2 * width + 1); returns the text length.
int ReadPacked(char* out, const unsigned char* bcd, int width) {
    // Stops at the first 0xF nibble or at the width, so 12 3F FF gives "123" and 12 34 with width
    // 2 gives "1234" without any end mark.
    int length = 0;
    for (int i = 0; i < width; ++i) {
        const unsigned int high = bcd[i] >> 4;
        if (high == 0x0F) break;
        out[length++] = NibbleChar(high);
        const unsigned int low = bcd[i] & 0x0F;
        if (low == 0x0F) break;
        out[length++] = NibbleChar(low);
    }
    out[length] = '\0';
    return length;
}

// Leading decimal digits of text, as "%u" reads them (with wrap-around like strtoul).
bool LeadingNumber(const char* text, unsigned long& value) {
    // With no leading digit `value` keeps what the caller put there; "12*3" gives 12.
    if (!IsDigit(text[0])) return false;
    unsigned long result = 0;
    for (const char* p = text; IsDigit(*p); ++p) result = result * 10 + static_cast<unsigned long>(*p - '0');
    value = result;
    return true;
}

}  // namespace

// Both cases of a letter share a code, so the inverse map returns the capital: 'a' gives 0x0C,
// which gives 'A'.
unsigned char _TranslateTCharToBCD(char c) {
    switch (c) {
        case '*':
            return 0x0A;
        case '#':
            return 0x0B;
        case 'A':
        case 'a':
            return 0x0C;
        case 'B':
        case 'b':
            return 0x0D;
        case 'C':
        case 'c':
            return 0x0E;
        case 'D':
        case 'd':
            return 0x0F;
        case 'F':
        case 'f':
            return 0x80;
        case 'R':
        case 'r':
            return 0x81;
        case 'T':
        case 't':
            return 0x82;
        case 'X':
        case 'x':
            return 0x83;
        case 'N':
        case 'n':
            return 0x85;
        case ',':
            return 0x86;
        case ';':
            return 0x87;
        case '.':
            return 0xFF;
        default:
            return 0;
    }
}

char _TranslateBCDToChar(unsigned char code) {
    switch (code) {
        case 0x0A:
            return '*';
        case 0x0B:
            return '#';
        case 0x0C:
            return 'A';
        case 0x0D:
            return 'B';
        case 0x0E:
            return 'C';
        case 0x0F:
            return 'D';
        case 0x80:
            return 'F';
        case 0x81:
            return 'R';
        case 0x82:
            return 'T';
        case 0x83:
            return 'X';
        case 0x85:
            return 'N';
        case 0x86:
            return ',';
        case 0x87:
            return ';';
        case 0xFF:
            return '.';
        default:
            return 0;
    }
}

unsigned char* StringToBCD(unsigned char* out, const char* text, int width) {
    if (!out || width <= 0) return out;
    const std::size_t length = text ? std::strlen(text) : 0;
    int written = 0;
    std::size_t i = 0;
    // Takes whole pairs only; the limit on `written` cuts a long text, so "1234567" in 3 bytes is
    // stored as 12 34 56.
    for (; i + 1 < length && written < width; i += 2)
        out[written++] = static_cast<unsigned char>((SymbolCode(text[i]) << 4) | SymbolCode(text[i + 1]));
    // An odd last symbol gets 0xF beside it as the end mark: "123" in 3 bytes becomes 12 3F FF.
    if (i < length && written < width) out[written++] = static_cast<unsigned char>((SymbolCode(text[i]) << 4) | 0x0F);
    for (; written < width; ++written) out[written] = 0xFF;
    return out;
}

char* BCDToString(char* out, const unsigned char* bcd, int width) {
    if (!out) return out;
    if (!bcd || width <= 0) {
        out[0] = '\0';
        return out;
    }
    ReadPacked(out, bcd, width);
    return out;
}

int BCDToString(_VM::CString& out, const unsigned char* bcd, int width) {
    if (!bcd || width <= 0) {
        out.Empty();
        return 1;
    }
    std::string text(static_cast<std::size_t>(width) * 2 + 1, '\0');
    // ReadPacked fills the full-size buffer before resize cuts it to the length it returned.
    text.resize(static_cast<std::size_t>(ReadPacked(text.data(), bcd, width)));
    out = _VM::CString(std::move(text));
    return 1;
}

int BCDToBSTRVariant(CVariant& out, const unsigned char* bcd, unsigned char width) {
    // Packed fields hold only digits and the dial symbols * # A B C: the
    // text is plain ASCII, the same in every code page.
    _VM::CString text;
    // A null or zero-width field empties the text, so the variant is still replaced, by an empty
    // text.
    BCDToString(text, bcd, width);
    out = CVariant(std::string(text.c_str(), static_cast<std::size_t>(text.GetLength())));
    return 1;
}

unsigned int* BCDtoUINT(unsigned int* out, const unsigned char* bcd, int width) {
    if (!out || !bcd || width <= 0) return out;
    std::string text(static_cast<std::size_t>(width) * 2 + 1, '\0');
    ReadPacked(text.data(), bcd, width);
    unsigned long value = 0;
    // The cast keeps the low 32 bits where unsigned long is wider.
    if (LeadingNumber(text.c_str(), value)) *out = static_cast<unsigned int>(value);
    return out;
}

unsigned long BCDToLong(const unsigned char* bcd, int width) {
    if (!bcd || width <= 0) return 0;
    std::string text(static_cast<std::size_t>(width) * 2 + 1, '\0');
    ReadPacked(text.data(), bcd, width);
    unsigned long value = 0;
    // The result can be ignored because `value` already holds the 0 returned for a field without
    // digits.
    LeadingNumber(text.c_str(), value);
    return value;
}

// The number is left-aligned without leading zeros: 5 in 3 bytes is 5F FF FF. If it has more than
// 2 * width digits, the last ones are lost. Ten digits and the zero fit the buffer.
unsigned char* UINTtoBCD(unsigned int value, unsigned char* out, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    return StringToBCD(out, text, width);
}

unsigned char* LongToBCD(unsigned char* out, const unsigned long* value, int width) {
    if (!value) {
        // A null value gives a field that BCDIsEmpty accepts, unlike 0, which is stored as 0F and
        // then fill.
        if (out && width > 0) std::memset(out, 0xFF, static_cast<std::size_t>(width));
        return out;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%lu", *value);
    return StringToBCD(out, text, width);
}

int BCDIsEmpty(const unsigned char* bcd, unsigned int width) {
    if (width == 0 || !bcd) return 1;
    // The first nibble is enough, since an end mark there means no symbol can follow.
    return (bcd[0] >> 4) == 0x0F ? 1 : 0;
}

unsigned char* StringToMB(unsigned char* field, const char* text, int width) {
    if (!field || width <= 0) return field;
    std::size_t length = text ? std::strlen(text) : 0;
    // A text as long as the field leaves no fill byte, so readers must rely on the width as well.
    if (length > static_cast<std::size_t>(width)) length = static_cast<std::size_t>(width);
    if (length) std::memcpy(field, text, length);
    std::memset(field + length, 0xFF, static_cast<std::size_t>(width) - length);
    return field;
}

namespace {
// A zero byte ends the text just as 0xFF does, and the width is tested before the byte is read.
std::size_t MBLength(const unsigned char* field, int width) {
    std::size_t length = 0;
    while (static_cast<int>(length) < width && field[length] != 0xFF && field[length] != 0) ++length;
    return length;
}
}  // namespace

char* MBToString(char* out, const unsigned char* field, int width) {
    if (!out) return out;
    if (!field || width <= 0) {
        out[0] = '\0';
        return out;
    }
    const std::size_t length = MBLength(field, width);
    std::memcpy(out, field, length);
    out[length] = '\0';
    return out;
}

int MBToString(_VM::CString& out, const unsigned char* field, int width) {
    out = MBToString(field, width);
    return 1;
}

_VM::CString MBToString(const unsigned char* field, int width) {
    if (!field || width <= 0) return _VM::CString();
    return _VM::CString(reinterpret_cast<const char*>(field), MBLength(field, width));
}

// ---- _BCD32

_BCD32& _BCD32::operator=(const unsigned int& value) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%u", value);
    if (length < 1 || length > 8) return *this;
    unsigned char digits[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // Right-aligns the digits, so 123 becomes 0 0 0 0 0 1 2 3 and is stored as 00 00 10 32. The
    // mask turns '7' (0x37) into 7.
    for (int i = 0; i < length; ++i) digits[8 - length + i] = static_cast<unsigned char>(text[i] & 0x0F);
    for (int k = 0; k < 4; ++k) bytes[k] = static_cast<unsigned char>(digits[2 * k] | (digits[2 * k + 1] << 4));
    return *this;
}

uint32_t _BCD32::AsWord() const {
    // Digit 0 lands in the lowest nibble, so 12345678 gives 0x87654321.
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

_BCD32* UINT_TO_BCD(_BCD32* out, unsigned int value) {
    if (out) *out = value;
    return out;
}

unsigned int* BCD_TO_UINT(unsigned int* out, const _BCD32* bcd) {
    if (!out || !bcd) return out;
    unsigned long long value = 0;
    for (int k = 0; k < 8; ++k) {
        const unsigned int nibble = (k % 2 == 0) ? (bcd->bytes[k / 2] & 0x0F) : (bcd->bytes[k / 2] >> 4);
        // A nibble of 12 after a value of 1 gives 1 * 100 + 12 = 112. Eight such steps fit in 64
        // bits; the final cast keeps the low 32.
        value = nibble > 9 ? value * 100 + nibble : value * 10 + nibble;
    }
    *out = static_cast<unsigned int>(value);
    return out;
}

int32_t LongRotate(int32_t value) {
    // Unsigned, so the right shifts bring in no sign bits: 0x12345678 becomes 0x78563412.
    const uint32_t v = static_cast<uint32_t>(value);
    return static_cast<int32_t>((v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24));
}

// ---- CBCDVector

CBCDVector::~CBCDVector() {
    std::free(m_vector);
}

CBCDVector& CBCDVector::operator=(const CBCDVector& other) {
    if (this == &other) return *this;
    const std::size_t size = static_cast<std::size_t>(other.m_itemSize) * other.m_count;
    unsigned char* copy = nullptr;
    if (size) {
        copy = static_cast<unsigned char*>(std::malloc(size));
        // The copy is made before the old block is freed, so without memory this vector stays as
        // it was.
        if (!copy) return *this;
        std::memcpy(copy, other.m_vector, size);
    }
    std::free(m_vector);
    m_vector = copy;
    m_count = other.m_count;
    m_itemSize = other.m_itemSize;
    return *this;
}

int CBCDVector::SetNumberOfItems(unsigned int count) {
    const unsigned long long size = static_cast<unsigned long long>(m_itemSize) * count;
    // Keeps the 32-bit product in GetSize from wrapping.
    if (size > 0xFFFFFFFFull) return 0;
    unsigned char* vector = nullptr;
    if (size) {
        vector = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(size)));
        if (!vector) return 0;
        std::memset(vector, 0xFF, static_cast<std::size_t>(size));
    }
    std::free(m_vector);
    // Old items are dropped, not carried over. A count of 0 leaves a null vector and still returns
    // 1.
    m_vector = vector;
    m_count = count;
    return 1;
}

unsigned char* CBCDVector::GetItem(unsigned int index) const {
    if (index >= m_count) return nullptr;
    return m_vector + static_cast<std::size_t>(index) * m_itemSize;
}

int CBCDVector::SetItem(unsigned int index, unsigned int value) {
    if (index >= m_count) return 0;
    // A number with more than 2 * m_itemSize digits is cut; it does not run into the next item.
    UINTtoBCD(value, GetItem(index), static_cast<int>(m_itemSize));
    return 1;
}

// ---- CDeleteMailboxVector

CDeleteMailboxVector::CDeleteMailboxVector(unsigned char tableFormat) : m_tableFormat(tableFormat) {}

CDeleteMailboxVector::CDeleteMailboxVector() : m_tableFormat(10) {}

CDeleteMailboxVector::~CDeleteMailboxVector() {
    std::free(m_vector);
    m_vector = nullptr;
    m_count = 0;
}

CDeleteMailboxVector& CDeleteMailboxVector::operator=(const CDeleteMailboxVector& other) {
    if (this == &other) return *this;
    const std::size_t size = other.GetSize();
    unsigned char* copy = nullptr;
    if (size) {
        copy = static_cast<unsigned char*>(std::malloc(size));
        if (!copy) return *this;
        std::memcpy(copy, other.m_vector, size);
    }
    std::free(m_vector);
    m_vector = copy;
    m_count = other.m_count;
    // The format must travel with the bytes, because the entry size and every offset are derived
    // from it.
    m_tableFormat = other.m_tableFormat;
    return *this;
}

unsigned int CDeleteMailboxVector::GetElementSize() const {
    switch (m_tableFormat) {
        case 10:
        case 11:
            return 3;
        case 20:
            return 4;
        default:
            // With size 0, SetNumberOfMailboxes stores the count but allocates nothing, GetMailbox
            // gives null and SetMailbox returns 0.
            return 0;
    }
}

int CDeleteMailboxVector::SetNumberOfMailboxes(unsigned int count) {
    const unsigned long long size = static_cast<unsigned long long>(GetElementSize()) * count;
    if (size > 0xFFFFFFFFull) return 0;
    unsigned char* vector = nullptr;
    if (size) {
        vector = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(size)));
        if (!vector) return 0;
        std::memset(vector, 0xFF, static_cast<std::size_t>(size));
    }
    std::free(m_vector);
    m_vector = vector;
    m_count = count;
    return 1;
}

unsigned char* CDeleteMailboxVector::GetMailbox(unsigned int index) const {
    if (!m_vector) return nullptr;
    // An index past the end gives the first entry, not null as CBCDVector::GetItem does.
    return m_vector + static_cast<std::size_t>(index < m_count ? index : 0) * GetElementSize();
}

int CDeleteMailboxVector::SetMailbox(unsigned int index, const char* mailboxNumber) {
    // The index must be checked before GetMailbox, which would turn a bad one into entry 0 and
    // have that overwritten.
    if (index >= m_count || GetElementSize() == 0) return 0;
    StringToBCD(GetMailbox(index), mailboxNumber, static_cast<int>(GetElementSize()));
    return 1;
}

int CDeleteMailboxVector::SetMailbox(unsigned int index, unsigned int mailboxNumber) {
    if (index >= m_count || GetElementSize() == 0) return 0;
    UINTtoBCD(mailboxNumber, GetMailbox(index), static_cast<int>(GetElementSize()));
    return 1;
}
