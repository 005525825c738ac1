// Dial-sequence and outside-number fields, the system-sequence marker, the
// additional digits and the outside-transfer record.

#include "core/codec/encoderdecoder.h"
#include "core/codec/nodeutil.h"
#include "core/foundation/dialseq.h"

#include <cstring>
#include <string>
#include <vector>

using namespace codec_detail;

namespace {

// Encodes text into `width` bytes of a form. Form 1 and the outside form take
// their symbols only (a digit is a symbol); the other forms also take any
// decimal digit. A text longer than the field is refused: nothing past the
// field is written.
int EncodeForm(DialForm form, unsigned char* out, const std::string& text, int width) {
    if (!out || width < 0) return 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The length is tested during the loop, so an overlong text still fills the field before 0
        // is returned. Callers must not use the bytes after a failure.
        if (i >= static_cast<std::size_t>(width)) return 0;
        const int code = DialSymbolCode(form, text[i]);
        if (code < 0) return 0;
        out[i] = static_cast<unsigned char>(code);
    }
    // The unused rest is set to 0xFF, which DecodeForm takes as the end of the text. An empty text
    // therefore gives a field of 0xFF only.
    for (std::size_t i = n; i < static_cast<std::size_t>(width); ++i) out[i] = 0xFF;
    return 1;
}

// Reads `width` bytes of a form; false (node untouched) on a foreign code.
int DecodeForm(DialForm form, const unsigned char* in, CParametersNode* node, int width) {
    if (!in || !Desc(node)) return 0;
    std::string text;
    for (int i = 0; i < width; ++i) {
        if (in[i] == 0xFF) break;
        const char c = DialCodeSymbol(form, in[i]);
        // The text is gathered in full before SetText, so a code that the form does not know
        // leaves the node's old text in place.
        if (!c) return 0;
        text += c;
    }
    SetText(node, text);
    return 1;
}

// Field size in bytes for the outside sequences, one code per byte.
constexpr int kOutsideWidth = 16;

}  // namespace

int CEncoderDecoder::EncodeSequence1(unsigned char* out, CParametersNode* node, int width) {
    // A node without a descriptor is refused before its text is read; the other node-based
    // encoders do the same.
    return Desc(node) ? EncodeForm(DialForm::Form1, out, Text(node), width) : 0;
}

int CEncoderDecoder::DecodeSequence1(unsigned char* in, CParametersNode* node, int width) {
    return DecodeForm(DialForm::Form1, in, node, width);
}

int CEncoderDecoder::EncodeOutsideSequence(unsigned char* out, CParametersNode* node, int width) {
    return Desc(node) ? EncodeForm(DialForm::Outside, out, Text(node), width) : 0;
}

int CEncoderDecoder::DecodeOutsideSequence(unsigned char* in, CParametersNode* node, int width) {
    return DecodeForm(DialForm::Outside, in, node, width);
}

int CEncoderDecoder::EncodeSequence01(unsigned char* out, CParametersNode* node, int width) {
    return Desc(node) ? EncodeForm(DialForm::Form01, out, Text(node), width) : 0;
}

int CEncoderDecoder::EncodeSequence01(unsigned char* out, const char* text, int width) {
    // A null text counts as empty and fills the field with 0xFF.
    return EncodeForm(DialForm::Form01, out, text ? text : "", width);
}

int CEncoderDecoder::DecodeSequence01(unsigned char* in, CParametersNode* node, int width) {
    if (!in || !Desc(node)) return 0;
    _VM::CString text;
    // Form 01 goes through the string-based decoder, which the character version of
    // DecodeBCDOutsideNo also uses, so nodes and plain buffers get the same text.
    if (!__DecodeSequence01(in, text, width)) return 0;
    SetText(node, text.str());
    return 1;
}

int CEncoderDecoder::EncodeSequence3(unsigned char* out, CParametersNode* node, int width) {
    return Desc(node) ? EncodeForm(DialForm::Form3, out, Text(node), width) : 0;
}

int CEncoderDecoder::DecodeSequence3(unsigned char* in, CParametersNode* node, int width) {
    return DecodeForm(DialForm::Form3, in, node, width);
}

int CEncoderDecoder::EncodeSequence5(unsigned char* out, CParametersNode* node, int width) {
    return Desc(node) ? EncodeForm(DialForm::Form5, out, Text(node), width) : 0;
}

int CEncoderDecoder::DecodeSequence5(unsigned char* in, CParametersNode* node, int width) {
    return DecodeForm(DialForm::Form5, in, node, width);
}

// ---- Packed outside numbers: form 01, two symbols a byte, high nibble first ----

int CEncoderDecoder::EncodeBCDOutsideNo(unsigned char* out, CParametersNode* node, int width) {
    if (!Desc(node)) return 0;
    return EncodeBCDOutsideNo(out, Text(node).c_str(), width);
}

int CEncoderDecoder::EncodeBCDOutsideNo(unsigned char* out, const char* text, int width) {
    if (!out || width < 0) return 0;
    const std::string t = text ? text : "";
    // The codes are worked out unpacked first, two for each output byte. A text longer than 2 *
    // width is refused at this stage, before out is touched.
    std::vector<unsigned char> codes(static_cast<std::size_t>(2 * width), 0xFF);
    if (!EncodeSequence01(codes.data(), t.c_str(), 2 * width)) return 0;
    const std::size_t n = t.size();
    std::size_t o = 0;
    for (std::size_t i = 0; i < n; i += 2, ++o) {
        const unsigned char hi = static_cast<unsigned char>(codes[i] << 4);
        // An odd number of symbols leaves the last low nibble as 0x0F, the end mark. Codes 1, 2, 3
        // with a width of 4 pack to 12 3F FF FF.
        const unsigned char lo = i + 1 < n ? (codes[i + 1] & 0x0F) : 0x0F;
        out[o] = static_cast<unsigned char>(hi | lo);
    }
    for (; o < static_cast<std::size_t>(width); ++o) out[o] = 0xFF;
    return 1;
}

namespace {
// Reverses the packing: the high nibble comes first, and the first 0x0F nibble ends the number.
// Bytes 12 3F give the codes 1, 2, 3 followed by 0xFF.
std::vector<unsigned char> UnpackOutsideNumber(const unsigned char* in, int width) {
    // The two extra elements keep an 0xFF behind the codes even when every nibble of the input is
    // used.
    std::vector<unsigned char> codes(static_cast<std::size_t>(2 * width + 2), 0xFF);
    std::size_t k = 0;
    for (int i = 0; i < width; ++i) {
        const unsigned char hi = in[i] >> 4, lo = in[i] & 0x0F;
        if (hi == 0x0F) break;
        codes[k++] = hi;
        if (lo == 0x0F) break;
        codes[k++] = lo;
    }
    return codes;
}
}  // namespace

int CEncoderDecoder::DecodeBCDOutsideNo(const unsigned char* in, CParametersNode* node, int width) {
    if (!in || width < 0) return 0;
    std::vector<unsigned char> codes = UnpackOutsideNumber(in, width);
    // The count passed on is in codes, hence twice the number of packed bytes.
    return DecodeSequence01(codes.data(), node, 2 * width);
}

int CEncoderDecoder::DecodeBCDOutsideNo(const unsigned char* in, char* out, int width) {
    if (!in || !out || width < 0) return 0;
    std::vector<unsigned char> codes = UnpackOutsideNumber(in, width);
    _VM::CString text;
    if (!__DecodeSequence01(codes.data(), text, 2 * width)) return 0;
    // Copies the terminating zero too. No buffer size is passed, so the caller must provide room
    // for the whole decoded text plus one. On failure out is not written.
    std::memcpy(out, text.c_str(), static_cast<std::size_t>(text.GetLength()) + 1);
    return 1;
}

// ---- System sequence marker ----

int CEncoderDecoder::EncodeSystemSequence(unsigned char* out, CParametersNode* node) {
    if (!out || !Desc(node)) return 0;
    // Any other text returns 0 with out unchanged, so a caller can tell the marker from an
    // ordinary sequence by the result.
    if (Text(node) != EnumText(CodecEnum::kSystemSequence)) return 0;
    out[0] = 0xFE;
    // The marker fills a 16-byte field: 0xFE, then fifteen bytes of 0xFF.
    std::memset(out + 1, 0xFF, 15);
    return 1;
}

// ---- Additional digits (caller-ID modify tables) ----

int CEncoderDecoder::EncodeAdditionalDigitsSequence(unsigned char* digits, unsigned char* count,
                                                    CParametersNode* node) {
    if (!digits || !count || !Desc(node)) return 0;
    const std::string text = Text(node);
    // Built in a local array so that a bad character leaves both digits and count as they were.
    // Text "9*" gives 09 0A FF FF and a count of 2.
    unsigned char field[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // Only the first four characters are used: "12345" stores 1 2 3 4 with a count of 4.
    const std::size_t n = std::min<std::size_t>(text.size(), 4);
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '#')
            field[i] = 0x0B;
        else if (c == '*')
            field[i] = 0x0A;
        else if (c >= '0' && c <= '9')
            field[i] = static_cast<unsigned char>(c - '0');
        else
            return 0;
    }
    std::memcpy(digits, field, 4);
    *count = static_cast<unsigned char>(n);
    return 1;
}

int CEncoderDecoder::DecodeAdditionalDigitsSequence(unsigned char* digits, unsigned char count, CParametersNode* node) {
    if (!digits || !Desc(node)) return 0;
    if (count > 4) return 0;  // the field holds four digits
    std::string text;
    // The stored count decides where the text ends, not the 0xFF filler, and a count of 0 gives an
    // empty text.
    for (int i = 0; i < count; ++i) {
        const char c = DialCodeSymbol(DialForm::Additional, digits[i]);
        if (!c) return 0;
        text += c;
    }
    SetText(node, text);
    return 1;
}

// ---- Outside transfer record ----

namespace {
// Children 1 to 6 in node order and the offsets of their fields.
constexpr int kOutsideOffsets[6] = {0, 32, 16, 50, 82, 66};
}  // namespace

int CEncoderDecoder::EncodeOutsideTransferSequence(cltroutl* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node || !node->GetFirstChild()) return 0;
    ChildWalk w(node);
    for (int offset : kOutsideOffsets) {
        CODEC_NEXT(w, child);
        if (!EncodeOutsideSequence(record->data + offset, child, kOutsideWidth)) return 0;
    }
    CODEC_NEXT(w, answerMode);
    // This byte sits between the third and fourth 16-byte fields. Byte 49 beside it is not
    // written.
    record->data[48] = Selected(answerMode) != 0 ? 1 : 0;
    CODEC_NEXT(w, ignoreFirst);
    StoreFirstOfTwo(record->data[98], Selected(ignoreFirst) == 0);
    return 1;
}

int CEncoderDecoder::DecodeOutsideTransferSequence(cltroutl* record, CParametersTree*, CParametersNode* node) {
    if (!record || !node || !node->GetFirstChild()) return 0;
    ChildWalk w(node);
    for (int offset : kOutsideOffsets) {
        CODEC_NEXT(w, child);
        if (!DecodeOutsideSequence(record->data + offset, child, kOutsideWidth)) return 0;
    }
    CODEC_NEXT(w, answerMode);
    // Only 0 and 1 are accepted here. By this point the six sequence nodes have already been
    // filled.
    if (record->data[48] > 1) return 0;
    Select(answerMode, record->data[48]);
    CODEC_NEXT(w, ignoreFirst);
    Select(ignoreFirst, record->data[98] == 1 ? 0 : 1);
    return 1;
}
