#pragma once
// The unit's number and text field encodings: packed BCD fields (two dial
// symbols a byte, first in the high nibble, 0xF ends, 0xFF fill), byte text
// fields filled with 0xFF, the 32-bit BCD word of command payloads, and two
// small vectors of packed numbers. Widths count bytes. No function writes
// outside the field it is given: a text or number too long for its field is
// cut at the field's end.

#include "core/foundation/vmstring.h"

#include <cstdint>

class CVariant;

// Dial symbol <-> one-byte code (digits are handled by the callers: both maps give 0 for them).
unsigned char _TranslateTCharToBCD(char c);
char _TranslateBCDToChar(unsigned char code);

// Packed BCD fields.
unsigned char* StringToBCD(unsigned char* out, const char* text, int width);
// out must hold 2 * width + 1 bytes.
char* BCDToString(char* out, const unsigned char* bcd, int width);
int BCDToString(_VM::CString& out, const unsigned char* bcd, int width);
// Leading decimal digits of the field; *out unchanged when there are none.
unsigned int* BCDtoUINT(unsigned int* out, const unsigned char* bcd, int width);
// Leading decimal digits of the field, 0 when there are none.
unsigned long BCDToLong(const unsigned char* bcd, int width);
unsigned char* UINTtoBCD(unsigned int value, unsigned char* out, int width);
unsigned char* LongToBCD(unsigned char* out, const unsigned long* value, int width);
int BCDIsEmpty(const unsigned char* bcd, unsigned int width);
// The field's text as a text value (type VT_BSTR), replacing what the
// variant held; an empty field gives the empty text. Returns 1.
int BCDToBSTRVariant(CVariant& out, const unsigned char* bcd, unsigned char width);

// Byte text fields (0xFF filled, no terminator).
unsigned char* StringToMB(unsigned char* field, const char* text, int width);
// out must hold width + 1 bytes.
char* MBToString(char* out, const unsigned char* field, int width);
int MBToString(_VM::CString& out, const unsigned char* field, int width);
_VM::CString MBToString(const unsigned char* field, int width);

// Eight decimal digits d0..d7, digit k in byte k/2, even k in the low nibble.
// 12345678 is stored as 21 43 65 87.
struct _BCD32 {
    unsigned char bytes[4];

    _BCD32() = default;  // leaves the bytes as they are
    _BCD32(const unsigned int& value) { *this = value; }
    _BCD32(const _BCD32&) = default;
    // 0 gives four zero bytes; a value of 9 or 10 digits leaves the record unchanged.
    _BCD32& operator=(const unsigned int& value);
    _BCD32& operator=(const _BCD32&) = default;
    // The four bytes as a little-endian word (the form sent in a payload word).
    uint32_t AsWord() const;
};
static_assert(sizeof(_BCD32) == 4);

_BCD32* UINT_TO_BCD(_BCD32* out, unsigned int value);
// A nibble above 9 contributes its two-digit decimal form.
unsigned int* BCD_TO_UINT(unsigned int* out, const _BCD32* bcd);
// The four bytes of value in reverse order.
int32_t LongRotate(int32_t value);

class CBCDVector {
public:
    explicit CBCDVector(unsigned int itemSize = 3) : m_itemSize(itemSize) {}
    ~CBCDVector();
    CBCDVector(const CBCDVector&) = delete;
    // Copies the items (each vector owns its own bytes).
    CBCDVector& operator=(const CBCDVector& other);

    int SetNumberOfItems(unsigned int count);
    unsigned int GetNumberOfItems() const { return m_count; }
    unsigned char* GetVector() const { return m_vector; }
    operator const void*() const { return m_vector; }
    unsigned int GetSize() const { return m_itemSize * m_count; }
    unsigned int GetItemSize() const { return m_itemSize; }
    // Null when index is not below the count.
    unsigned char* GetItem(unsigned int index) const;
    int SetItem(unsigned int index, unsigned int value);

private:
    unsigned char* m_vector = nullptr;
    unsigned int m_count = 0;
    unsigned int m_itemSize;
};

class CDeleteMailboxVector {
public:
    // Entries of 3 bytes (layouts 10 and 11), 4 bytes (20), none for any other format.
    explicit CDeleteMailboxVector(unsigned char tableFormat);
    // The console's form: 3-byte entries.
    CDeleteMailboxVector();
    ~CDeleteMailboxVector();
    CDeleteMailboxVector(const CDeleteMailboxVector&) = delete;
    CDeleteMailboxVector& operator=(const CDeleteMailboxVector& other);

    int SetNumberOfMailboxes(unsigned int count);
    unsigned int GetNumberOfMailboxes() const { return m_count; }
    unsigned char* GetVector() const { return m_vector; }
    operator const void*() const { return m_vector; }
    // 0 when index is not below the count (nothing written).
    int SetMailbox(unsigned int index, const char* mailboxNumber);
    int SetMailbox(unsigned int index, unsigned int mailboxNumber);
    unsigned char* GetMailbox(unsigned int index) const;
    unsigned int GetSize() const { return m_count * GetElementSize(); }
    unsigned int GetElementSize() const;
    unsigned char GetTableFormat() const { return m_tableFormat; }

private:
    unsigned char* m_vector = nullptr;
    unsigned int m_count = 0;
    unsigned char m_tableFormat;
};
