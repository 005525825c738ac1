// The codec object, the shared node helpers and the field primitives.

#include "core/codec/encoderdecoder.h"
#include "core/codec/nodeutil.h"
#include "core/foundation/bcd.h"
#include "core/foundation/dialseq.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <vector>

namespace codec_detail {

namespace {
// Indexed by month minus one. The same table turns a month number into text in FormatDayMonth and
// back into a number in ValueToDateParts, so both directions agree on spelling.
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string TrimBlanks(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}
}  // namespace

// A node without a descriptor reads as an empty string, so callers that must tell "no node" from
// "empty value" test Desc first, as the field encoders below do.
std::string Text(const CParametersNode* node) {
    const CParameterDescriptor* d = Desc(node);
    return d ? d->GetValueAsString(true).str() : std::string();
}

// Reads an optional sign and the leading digits, then stops: " -12ab" gives -12, and text with no
// digits gives 0. Callers that must reject such text can test it with IsWholeNumber.
long TextToLong(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Once v reaches 100000000000, further digits are skipped instead of added. v therefore
        // stays below 10^12, and a digit string of any length cannot overflow it.
        if (v < 100000000000LL) v = v * 10 + (text[i] - '0');
        ++i;
    }
    if (negative) v = -v;
    return static_cast<long>(std::clamp<long long>(v, LONG_MIN, LONG_MAX));
}

// Gives 0.0 for text that does not start with a number or lies outside the range of double. Text
// after the number is ignored, so "2.5 s" gives 2.5. The decimal separator is a point whatever the
// locale, because std::from_chars ignores locale settings.
double TextToReal(const std::string& text) {
    std::string t = TrimBlanks(text);
    // std::from_chars accepts a leading minus but not a leading plus.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    double v = 0.0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (res.ec != std::errc()) return 0.0;
    return v;
}

bool IsWholeNumber(const std::string& text) {
    const std::string t = TrimBlanks(text);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // Catches empty or blank text as well as a sign with no digit after it.
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

// Returns -1 when there is no descriptor.
int Selected(const CParametersNode* node) {
    const CParameterDescriptor* d = Desc(node);
    return d ? d->GetSelectedEnum() : -1;
}

// Like the setters below, returns false both when the node has no descriptor and when the
// descriptor refuses the value.
bool Select(CParametersNode* node, int index) {
    CParameterDescriptor* d = Desc(node);
    return d && d->SetSelectedEnum(index, true);
}

bool SetText(CParametersNode* node, const std::string& text) {
    CParameterDescriptor* d = Desc(node);
    return d && d->SetValue(text.c_str());
}

bool SetInt(CParametersNode* node, int32_t value) {
    CParameterDescriptor* d = Desc(node);
    return d && d->SetValue(CVariant::Integer(value));
}

bool SetReal(CParametersNode* node, float value) {
    CParameterDescriptor* d = Desc(node);
    return d && d->SetValue(CVariant::Real(value, CVariant::VT_R4));
}

// The port and trunk codecs use this text in both directions: decoders store it for an empty set
// and encoders compare the node's text with it. Both sides have to ask for the same ID.
std::string EnumText(int32_t id) {
    return CParametersTree::GetEnumTextByID(id).str();
}

// Accepts a date variant or text in one of five layouts, tried from the most specific to the
// least. For text, parts is written only at the end, so a rejected text leaves the caller's value
// as it was.
bool ValueToDateParts(const CParameterDescriptor* desc, CVariant::DateParts& parts) {
    if (!desc) return false;
    const CVariant& value = desc->GetValue();
    if (value.IsDate()) return CVariant::SplitDate(value.GetDate(), parts);
    if (!value.IsText()) return false;
    const std::string t = TrimBlanks(value.GetText());
    CVariant::DateParts p;
    // n receives the number of characters consumed through %n, which sscanf does not count in its
    // result. Comparing n with the text length rejects trailing characters: "5 June" stops after
    // "Jun" with n at 5 while the text has 6 characters.
    int a = 0, b = 0, c = 0, h = 0, m = 0, s = 0, n = 0;
    char mon[4] = {};
    double probe = 0;
    // "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD"
    if (std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &a, &b, &c, &h, &m, &s, &n) == 6 &&
        static_cast<std::size_t>(n) == t.size()) {
        p = {a, b, c, h, m, s};
    } else if (std::sscanf(t.c_str(), "%4d-%2d-%2d%n", &a, &b, &c, &n) == 3 &&
               static_cast<std::size_t>(n) == t.size()) {
        p = {a, b, c, 0, 0, 0};
    } else if (std::sscanf(t.c_str(), "%2d:%2d:%2d%n", &h, &m, &s, &n) == 3 &&
               static_cast<std::size_t>(n) == t.size()) {
        p.hour = h, p.minute = m, p.second = s;
    } else if (std::sscanf(t.c_str(), "%2d:%2d%n", &h, &m, &n) == 2 && static_cast<std::size_t>(n) == t.size()) {
        p.hour = h, p.minute = m;
    } else if (std::sscanf(t.c_str(), "%2d %3s%n", &a, mon, &n) == 2 && static_cast<std::size_t>(n) == t.size()) {
        int month = 0;
        // A month shorter than three letters finds no match, because its terminator is compared
        // too: "Ma" is neither Mar nor May.
        for (int i = 0; i < 12; ++i)
            if (strncasecmp(mon, kMonths[i], 3) == 0) month = i + 1;
        if (!month) return false;
        // Day and month text carries no year, so the current local year is supplied.
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        p = {tm.tm_year + 1900, month, a, 0, 0, 0};
        // 29 Feb outside a leap year is still a valid day and month.
        if (!CVariant::MakeDate(p, probe)) p.year = 2000;
    } else {
        return false;
    }
    // The layouts check only the shape of the text. This rejects impossible values such as "31
    // Feb", which also fails with the year 2000 put in above.
    if (!CVariant::MakeDate(p, probe)) return false;
    parts = p;
    return true;
}

// Writes the "5 Mar" layout that ValueToDateParts reads back. A month outside 1 to 12 gives an
// empty string, which also keeps the table index in range.
std::string FormatDayMonth(int day, int month) {
    if (month < 1 || month > 12) return std::string();
    return std::to_string(day) + " " + kMonths[month - 1];
}

// Pads both numbers to two digits, so 7 and 5 give "07:05", a layout ValueToDateParts accepts.
std::string FormatHourMinute(int hour, int minute) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", hour, minute);
    return buf;
}

}  // namespace codec_detail

using namespace codec_detail;

// ---- The codec object ----

ORV_TYPE CEncoderDecoder::s_OrvType = ORV_TYPE_R1;

CEncoderDecoder::CEncoderDecoder() = default;
CEncoderDecoder::~CEncoderDecoder() = default;

ORV_TYPE CEncoderDecoder::GetOrvType() {
    return s_OrvType;
}
// The type is static: a change applies to all codec objects at once, including those already
// created.
void CEncoderDecoder::SetOrvType(ORV_TYPE type) {
    s_OrvType = type;
}

_CID_DID_PIN::_CID_DID_PIN() : tree(std::make_unique<CParametersTree>()) {}
// Destroying the tree held by the unique_ptr needs the complete CParametersTree type at this
// point.
_CID_DID_PIN::~_CID_DID_PIN() = default;

namespace {
// Hands out a plain new object, so whoever receives the pointer takes over its lifetime.
COstrellModule* CreateEncoderDecoder() {
    return new CEncoderDecoder();
}
// The registration call runs as the initializer of this constant, during static initialization, so
// no explicit setup call appears here.
const auto kRegistered = OstrellRegisterEngineFactory(OstrellEngine::EncoderDecoder, &CreateEncoderDecoder);
}  // namespace

// ---- Numbers and texts ----

int CEncoderDecoder::EncodeByte(unsigned char* dst, CParametersNode* node) {
    // The field encoders share this convention: 0 for unusable arguments, with dst left alone, and
    // 1 once the field is written. Only the low 8 bits are kept, so 300 is stored as 44.
    if (!dst || !Desc(node)) return 0;
    *dst = static_cast<unsigned char>(NodeNumber(node) & 0xFF);
    return 1;
}

// Stores the value in units of divisor, dropping the remainder: 259 with divisor 10 gives 25. The
// quotient is cut to its low 8 bits as well, so 5000 with divisor 10 gives 500 and is stored as
// 244.
int CEncoderDecoder::EncodeByteDiv(unsigned char* dst, CParametersNode* node, unsigned divisor) {
    if (!dst || !Desc(node) || divisor == 0) return 0;
    const unsigned value = static_cast<unsigned>(NodeNumber(node));
    *dst = static_cast<unsigned char>((value / divisor) & 0xFF);
    return 1;
}

// size is the length of the field in dst. The result reports only whether the arguments were
// usable, not what StringToMB did with the text.
int CEncoderDecoder::EncodeString(unsigned char* dst, CParametersNode* node, int size) {
    if (!dst || !Desc(node) || size < 0) return 0;
    StringToMB(dst, Text(node).c_str(), size);
    return 1;
}

int CEncoderDecoder::EncodeBCD(unsigned char* dst, CParametersNode* node, int size) {
    if (!dst || !Desc(node) || size < 0) return 0;
    StringToBCD(dst, Text(node).c_str(), size);
    return 1;
}

int CEncoderDecoder::DecodeBCD(const unsigned char* src, CParametersNode* node, int size) {
    if (!src || !Desc(node) || size < 0) return 0;
    // Each BCD byte holds two digits, and one more place is kept for the terminator: 4 bytes need
    // 9 characters.
    std::vector<char> buf(static_cast<std::size_t>(2 * size + 1), 0);
    BCDToString(buf.data(), src, size);
    SetText(node, buf.data());
    return 1;
}

// Same work as DecodeBCD, with the node as the first argument.
int CEncoderDecoder::DecodeBCDToNodeValue(CParametersNode* node, const unsigned char* src, int size) {
    return DecodeBCD(src, node, size);
}

int CEncoderDecoder::DecodeString(const unsigned char* src, int size, CParametersNode* node) {
    if (!src || !Desc(node) || size < 0) return 0;
    std::vector<char> buf(static_cast<std::size_t>(size + 1), 0);
    // When the bytes cannot be converted, the node keeps its previous value.
    if (!MBToString(buf.data(), src, size)) return 0;
    SetText(node, buf.data());
    return 1;
}

int CEncoderDecoder::DecodeByte(const unsigned char* src, CParametersNode* node) {
    if (!src || !Desc(node)) return 0;
    // The byte is promoted to int, so 65 becomes the text "65" and not the letter "A".
    SetText(node, std::to_string(*src));
    return 1;
}

int CEncoderDecoder::DecodeWord(const unsigned char* src, CParametersNode* node) {
    if (!src || !Desc(node)) return 0;
    // The low byte comes first: bytes 0x34 0x12 give 0x1234, stored as "4660".
    SetText(node, std::to_string(GetLE16(src)));
    return 1;
}

// ---- Dates and times ----

int CEncoderDecoder::EncodeTimeEx(timez* dst, CParametersNode* node) {
    // The four bytes are month, day, hour and minute. One call fills either the date half or the
    // time half and leaves the other alone, so a date node and a time node can fill the same timez
    // in two calls. Year and seconds are not stored.
    CParameterDescriptor* d = Desc(node);
    if (!dst || !d) return 0;
    const uint16_t type = d->GetParameterType();
    // Only the kTypeDate and kTypeTime branches honour this flag, writing 0xFF in both bytes to
    // mark an absent value. The text types need a readable value and fail without one.
    const bool optionalEmpty = (type & kTypeOptional) && !(d->GetState() & kStateValuePresent);
    CVariant::DateParts p;
    if (type & kTypeDate) {
        if (optionalEmpty) {
            dst->data[0] = dst->data[1] = 0xFF;
            return 1;
        }
        if (!ValueToDateParts(d, p)) return 0;
        dst->data[0] = static_cast<unsigned char>(p.month);
        dst->data[1] = static_cast<unsigned char>(p.day);
        return 1;
    }
    if (type & kTypeTime) {
        if (optionalEmpty) {
            dst->data[2] = dst->data[3] = 0xFF;
            return 1;
        }
        if (!ValueToDateParts(d, p)) return 0;
        dst->data[2] = static_cast<unsigned char>(p.hour);
        dst->data[3] = static_cast<unsigned char>(p.minute);
        return 1;
    }
    if (type & kTypeDateText) {
        if (!ValueToDateParts(d, p)) return 0;
        dst->data[0] = static_cast<unsigned char>(p.month);
        dst->data[1] = static_cast<unsigned char>(p.day);
        return 1;
    }
    if (type & kTypeTimeText) {
        if (!ValueToDateParts(d, p)) return 0;
        dst->data[2] = static_cast<unsigned char>(p.hour);
        dst->data[3] = static_cast<unsigned char>(p.minute);
        return 1;
    }
    // The node has none of the four date or time types, so nothing was written.
    return 0;
}

// Reverse of EncodeTimeEx. The node's type decides which half of the four bytes is used and
// whether the result is stored as text or as a date variant.
int CEncoderDecoder::DecodeTimeEx(timez* src, CParametersNode* node) {
    CParameterDescriptor* d = Desc(node);
    if (!src || !d) return 0;
    const uint16_t type = d->GetParameterType();
    const bool optional = type & kTypeOptional;
    const bool holdsTime = type & (kTypeTime | kTypeTimeText);
    const bool holdsDate = type & (kTypeDate | kTypeDateText);
    const unsigned char month = src->data[0], day = src->data[1], hour = src->data[2], minute = src->data[3];

    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // Starts from the current local moment, which stays in place when the half this node needs is
    // marked 0xFF. An optional node with both halves absent thus gets the present time as its
    // value, with the value-present state removed.
    CVariant::DateParts p{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};

    const bool timeSet = hour != 0xFF && minute != 0xFF;
    if (timeSet && holdsTime) {
        // A pure time is placed on 1899-12-30, the day OLE automation dates count as zero, so no
        // calendar day adds to the value.
        p = CVariant::DateParts{1899, 12, 30, hour, minute, 0};
        if (optional) d->ModifyState(0, kStateValuePresent);
    } else if (!timeSet && optional) {
        d->ModifyState(kStateValuePresent, 0);
    }
    // Runs after the time test because a date node may have had its value-present state removed
    // there for lack of a time. A usable date sets that state again.
    if (month != 0xFF && day != 0xFF && holdsDate) {
        // The year is not in the four bytes, so the current one is used. 31 December decoded in
        // January therefore falls in the new year.
        p = CVariant::DateParts{tm.tm_year + 1900, month, day, 0, 0, 0};
        double probe = 0;
        // 29 Feb read in a year without it: keep the day and month.
        if (!CVariant::MakeDate(p, probe) && month == 2 && day == 29) p.year = 2000;
        if (optional) d->ModifyState(0, kStateValuePresent);
    } else if (!timeSet && optional) {
        d->ModifyState(kStateValuePresent, 0);
    }

    double date = 0;
    if (!CVariant::MakeDate(p, date)) return 0;  // a month, day, hour or minute out of range
    if (type & kTypeDateText)
        SetText(node, FormatDayMonth(p.day, p.month));
    else if (type & kTypeTimeText)
        SetText(node, FormatHourMinute(p.hour, p.minute));
    else
        d->SetValue(CVariant::Date(date));
    return 1;
}

// ---- Port and trunk sets ----

int CEncoderDecoder::EncodePortRange(portinf* dst, CParametersNode* node) {
    if (!dst || !Desc(node)) return 0;
    // The ports take the low 24 bits, and the top byte belongs to other data that must survive.
    // The starting value sets all 24 port bits, which is what gets written when the text cannot be
    // parsed: a top byte of 0x5A then gives 0x5AFFFFFF and a result of 0.
    uint32_t value = GetLE32(dst->data) | 0x00FFFFFFu;
    const std::string text = Text(node);
    int result = 1;
    if (text == EnumText(CodecEnum::kPortsNone)) {
        value &= 0xFF000000u;
    } else {
        unsigned char flags[24];
        uint32_t bits = 0;
        if (StringRangeToVector(flags, 1, 24, text.c_str())) {
            RangeToBitField(&bits, flags, 24);
            value = (value & 0xFF000000u) | (bits & 0x00FFFFFFu);
        } else {
            result = 0;
        }
    }
    PutLE32(dst->data, value);
    return result;
}

// The top byte is masked off before the test, so data stored there cannot make an empty port set
// look occupied.
int CEncoderDecoder::DecodePortRange(portinf ports, _VM::CString& out) {
    uint32_t bits = GetLE32(ports.data) & 0x00FFFFFFu;
    if (bits == 0) {
        out = _VM::CString(EnumText(CodecEnum::kPortsNone));
        return 1;
    }
    unsigned char flags[24];
    BitFieldToRange(flags, 24, &bits);
    return VectorToStringRange(out, flags, 24, 1);
}

int CEncoderDecoder::EncodeTrunkAffected(trunktinf* dst, CParametersNode* node) {
    if (!dst || !Desc(node)) return 0;
    // All 64 bits are trunk flags, so nothing of the old field is kept, unlike in EncodePortRange.
    // Text that cannot be parsed leaves every bit set and returns 0, but the field is still
    // written.
    uint32_t words[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    const std::string text = Text(node);
    int result = 1;
    if (text == EnumText(CodecEnum::kTrunksNone)) {
        words[0] = words[1] = 0;
    } else {
        unsigned char flags[64];
        uint32_t bits[2] = {0, 0};
        if (StringRangeToVector(flags, 1, 64, text.c_str())) {
            RangeToBitField(bits, flags, 64);
            words[0] = bits[0];
            words[1] = bits[1];
        } else {
            result = 0;
        }
    }
    PutLE32(dst->data, words[0]);
    PutLE32(dst->data + 4, words[1]);
    return result;
}

int CEncoderDecoder::DecodeTrunkAffected(trunktinf* src, CParametersNode* node) {
    if (!src || !Desc(node)) return 0;
    // The word order must match EncodeTrunkAffected: the first four bytes become words[0], the
    // next four words[1], each with its low byte first.
    uint32_t words[2] = {GetLE32(src->data), GetLE32(src->data + 4)};
    if (words[0] == 0 && words[1] == 0) {
        SetText(node, EnumText(CodecEnum::kTrunksNone));
        return 1;
    }
    unsigned char flags[64];
    BitFieldToRange(flags, 64, words);
    _VM::CString text;
    if (!VectorToStringRange(text, flags, 64, 1)) return 0;
    SetText(node, text.str());
    return 1;
}

// ---- Passwords (clear text kept in the node's user stream) ----

namespace {
// The text in a password node's stream: 32-bit length, then the bytes.
bool ReadPasswordStream(CParametersNode* node, std::string& text) {
    text.clear();
    // A node with no stream or an empty one counts as an empty password and succeeds. Desc(node)
    // is dereferenced directly, so callers must have checked it first.
    CMemoryStream* stream = Desc(node)->GetUserStream(false);
    if (!stream || stream->GetSize() == 0) return true;
    try {
        // The stream keeps a read position, so it is rewound before the length is read.
        stream->SeekToBegin();
        // Stream errors arrive as a thrown int. The handlers here and in WritePasswordStream turn
        // them into a false result, which the password methods return as 0.
        stream->ReadString(text);
    } catch (int) {
        return false;
    }
    return true;
}

bool WritePasswordStream(CParametersNode* node, const std::string& text) {
    CMemoryStream* stream = Desc(node)->CreateUserStream(CParameterDescriptor::kUserStreamReserve);
    if (!stream) return false;
    try {
        stream->WriteString(text);
    } catch (int) {
        return false;
    }
    return true;
}

// Copies up to the first zero byte, so zero padding in the decoded buffer does not become part of
// the stored password. The text must be zero-terminated, which is why both callers allocate one
// extra zeroed byte.
std::string CutAtZero(const char* text) {
    return std::string(text);
}
}  // namespace

int CEncoderDecoder::EncodePassword(unsigned char* dst, CParametersNode* node, int size) {
    if (!dst || !Desc(node) || size < 0) return 0;
    std::string text;
    // The text comes from the user stream and not from the node's value, so Text(node) would not
    // give the password here.
    if (!ReadPasswordStream(node, text)) return 0;
    StringToMB(dst, text.c_str(), size);
    return 1;
}

int CEncoderDecoder::EncodePasswordToBCD(unsigned char* dst, CParametersNode* node, int size) {
    if (!dst || !Desc(node) || size < 0) return 0;
    std::string text;
    if (!ReadPasswordStream(node, text)) return 0;
    StringToBCD(dst, text.c_str(), size);
    return 1;
}

int CEncoderDecoder::DecodePassword(const unsigned char* src, CParametersNode* node, int size) {
    if (!src || !Desc(node) || size < 0) return 0;
    std::vector<char> buf(static_cast<std::size_t>(size + 1), 0);
    MBToString(buf.data(), src, size);
    return WritePasswordStream(node, CutAtZero(buf.data())) ? 1 : 0;
}

int CEncoderDecoder::DecodePasswordFromBCD(const unsigned char* src, CParametersNode* node, int size) {
    if (!src || !Desc(node) || size < 0) return 0;
    // Room for two digits per byte plus the terminator, as in DecodeBCD.
    std::vector<char> buf(static_cast<std::size_t>(2 * size + 1), 0);
    BCDToString(buf.data(), src, size);
    return WritePasswordStream(node, CutAtZero(buf.data())) ? 1 : 0;
}

// ---- DTMF names ----

int CEncoderDecoder::EncodeDTMFName(unsigned char* dst, CParametersNode* node, unsigned short,
                                    unsigned char keyLayout) {
    if (!dst || !Desc(node)) return 0;
    // The field holds four keys of four bits each, so characters after the fourth are ignored and
    // cannot make the name invalid.
    const std::string text = Text(node).substr(0, 4);
    // Unused positions keep 0xF. For a three-letter name whose keys are 2, 6 and 2, the bytes
    // become 0x26 and 0x2F.
    unsigned char keys[4] = {0xF, 0xF, 0xF, 0xF};
    bool valid = !text.empty();
    for (std::size_t i = 0; valid && i < text.size(); ++i) {
        const char c = text[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const unsigned char key = letter ? GetPhoneKey(c, keyLayout ? 1 : 0) : 0xFF;
        if (key == 0xFF)
            valid = false;
        else
            keys[i] = key;
    }
    // An empty name, or one with a digit, a blank or a letter that has no key, is written as all
    // 0xF keys. That still counts as success, so the caller cannot detect it from the result.
    if (!valid) {
        dst[0] = dst[1] = 0xFF;
        return 1;
    }
    dst[0] = static_cast<unsigned char>((keys[0] << 4) | keys[1]);
    dst[1] = static_cast<unsigned char>((keys[2] << 4) | keys[3]);
    return 1;
}

// ---- Addresses ----

int CEncoderDecoder::EncodeIPAddress(unsigned char* dst, int size, const char* text) {
    if (!dst || size <= 0) return 0;
    std::memset(dst, 0xFF, static_cast<std::size_t>(size));
    const std::string t = text ? text : "";
    const std::size_t n = std::min(t.size(), static_cast<std::size_t>(size));
    std::memcpy(dst, t.data(), n);
    if (n < static_cast<std::size_t>(size) && n < 128) dst[n] = 0;
    return 1;
}

int CEncoderDecoder::DecodeIPAddress(_VM::CString& out, const unsigned char* src, int size) {
    if (!src || size < 0) return 0;
    // A field of nothing but 0xFF was never filled in and reads as empty text. A size of 0 also
    // ends here, since all_of is true for an empty range.
    if (std::all_of(src, src + size, [](unsigned char b) { return b == 0xFF; })) {
        out = _VM::CString();
        return 1;
    }
    // Text that fills the whole field has no zero byte. The search then returns the end of the
    // field, and all size characters are taken.
    const unsigned char* end = std::find(src, src + size, 0);
    out = _VM::CString(reinterpret_cast<const char*>(src), static_cast<std::size_t>(end - src));
    return 1;
}

// Stores the address as four binary bytes instead of characters. Empty text, or text that is not a
// dotted IPv4 address, leaves the field at 0xFF and still returns 1. Bytes after the fourth stay
// 0xFF.
int CEncoderDecoder::EncodeIPAddress_V1(unsigned char* dst, int size, const char* text) {
    if (!dst || size < 4) return 0;
    std::memset(dst, 0xFF, static_cast<std::size_t>(size));
    if (text && *text) {
        in_addr addr{};
        if (inet_pton(AF_INET, text, &addr) == 1) std::memcpy(dst, &addr.s_addr, 4);  // already in network byte order
    }
    return 1;
}

int CEncoderDecoder::DecodeIPAddress_V1(_VM::CString& out, const unsigned char* src, int size) {
    if (!src || size < 4) return 0;
    if (std::all_of(src, src + size, [](unsigned char b) { return b == 0xFF; })) {
        out = _VM::CString();
        return 1;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", src[0], src[1], src[2], src[3]);
    out = _VM::CString(buf);
    return 1;
}

// ---- Paging codes ----

int CEncoderDecoder::DecodeAllGroups(const unsigned char* src, CParametersNode* node) {
    if (!src || !Desc(node)) return 0;
    // The code takes 8 bytes, so up to 16 digits.
    return DecodeBCD(src, node, 8);
}

// Reads 32 consecutive codes of 8 bytes, 256 bytes in all, into node and the siblings after it. On
// success node moves on to the sibling after the last one filled, ready for the next field. On
// failure node stays where it was, though siblings before the failing one already hold new values.
int CEncoderDecoder::DecodeSelectiveGroups(const unsigned char* src, CParametersTree*, CParametersNode*& node) {
    if (!src) return 0;
    CParametersNode* current = node;
    for (int i = 0; i < 32; ++i) {
        if (!DecodeBCD(src + 8 * i, current, 8)) return 0;
        current = current->GetNextSibling();
    }
    node = current;
    return 1;
}

// ---- Value scaling ----

namespace codec_scale {

unsigned char TruncateToByte(long q, long) {
    // An integer quotient has no part cut off: its low 8 bits.
    return static_cast<unsigned char>(q & 0xFF);
}

unsigned char TruncateToByte(double q, double tolerance) {
    // Infinity and NaN have no integer form, and converting them would be undefined behaviour.
    if (!std::isfinite(q)) return 0;
    const double a = std::fabs(q);
    // The cap at 1e15 keeps the conversion to long long in range for very large quotients.
    const double whole = std::trunc(std::min(a, 1e15));
    long long c = static_cast<long long>(q < 0 ? -whole : whole);
    // A part cut off above the tolerance rounds away from zero (22.9995 -> 23).
    if (a - whole > tolerance) c += q >= 0 ? 1 : -1;
    return static_cast<unsigned char>(c & 0xFF);
}

// Maps a value to a byte on a line that starts at value x0 and byte b0. Each s of value moves the
// byte by m, and x1 and b1 give only the direction. With x0=0, x1=100, b0=10, b1=50, s=5 and m=2,
// the value 20 is 4 steps away and gives 10+2*4=18. With b0=50 and b1=10 it gives 42.
unsigned char ValueToStep(long v, unsigned char b0, unsigned char b1, long x0, long x1, unsigned char m, long s) {
    const int sign = (x0 < x1 ? 1 : -1) * (x0 < v ? 1 : -1) * (b0 < b1 ? 1 : -1);
    const long long diff = static_cast<long long>(v) - x0;
    // The distance is taken without its sign, since the direction is already in sign. The division
    // drops a partial step, so in the example 23 gives the same byte as 20. A step of 0 counts as
    // 1.
    const long long q = (diff < 0 ? -diff : diff) / (s ? s : 1);
    const unsigned char r = TruncateToByte(static_cast<long>(q & 0xFF), 0);
    return static_cast<unsigned char>((b0 + sign * m * r) & 0xFF);
}

unsigned char ValueToStep(double v, unsigned char b0, unsigned char b1, double x0, double x1, unsigned char m,
                          double s) {
    const int sign = (x0 < x1 ? 1 : -1) * (x0 < v ? 1 : -1) * (b0 < b1 ? 1 : -1);
    const double q = std::fabs(v - x0) / (s != 0 ? s : 1.0);
    // Binary rounding can leave a quotient just below the whole number it stands for. The
    // tolerance lifts 22.9999 to 23, while a real partial step such as 22.95 still drops to 22.
    const unsigned char r = TruncateToByte(q, 0.999);
    return static_cast<unsigned char>((b0 + sign * m * r) & 0xFF);
}

// Reverse of ValueToStep: byte 18 with x0=0, x1=100, b0=10, b1=50, s=5 and m=2 is 8/2=4 steps from
// b0 and gives 20. The original value returns exactly only if it lay a whole number of steps from
// x0 and the byte did not wrap past 0 or 255.
long StepToValue(unsigned char b, long x0, long x1, unsigned char b0, unsigned char b1, long s, unsigned char m) {
    const int sign = (b0 < b1 ? 1 : -1) * (b0 < b ? 1 : -1) * (x0 < x1 ? 1 : -1);
    const int k = (std::abs(b - b0) / (m ? m : 1)) % 256;
    return x0 + sign * s * k;
}

double StepToValue(unsigned char b, double x0, double x1, unsigned char b0, unsigned char b1, double s,
                   unsigned char m) {
    const int sign = (b0 < b1 ? 1 : -1) * (b0 < b ? 1 : -1) * (x0 < x1 ? 1 : -1);
    // The step count is a whole number even for real values, so bytes between two steps fall back
    // towards b0. An m of 0 counts as 1.
    const int k = (std::abs(b - b0) / (m ? m : 1)) % 256;
    return x0 + sign * s * k;
}

}  // namespace codec_scale
