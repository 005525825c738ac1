#include "console/reports/report_fields.h"

#include "core/foundation/dialseq.h"
#include "core/foundation/vmstring.h"

#include <vector>

namespace reports {

namespace {

constexpr char kDigitSymbols[] = "0123456789*#ABC";

char DigitSymbol(uint8_t nibble) {
    return nibble < 15 ? kDigitSymbols[nibble] : '\0';
}

// The dial codes of a packed field, in order, up to the end nibble.
std::vector<uint8_t> UnpackCodes(Field field) {
    // Bytes 0x12 0x3F give the codes 1, 2, 3. Codes are at most 14, so the 0xFF end test in
    // CodesToText matters only for fields of one code a byte.
    std::vector<uint8_t> codes;
    codes.reserve(2 * field.size() + 1);
    for (uint8_t b : field) {
        const uint8_t hi = b >> 4, lo = b & 0x0F;
        if (hi == 0x0F) break;
        codes.push_back(hi);
        if (lo == 0x0F) break;
        codes.push_back(lo);
    }
    return codes;
}

// A dial-code sequence of one form: each code up to 0xFF or the end of the
// codes; empty when a code is not one of the form's.
std::optional<std::string> CodesToText(DialForm form, std::span<const uint8_t> codes) {
    std::string text;
    for (uint8_t code : codes) {
        if (code == 0xFF) break;
        const char c = DialCodeSymbol(form, code);
        if (c == '\0') return std::nullopt;
        text.push_back(c);
    }
    return text;
}

// Days from 1970-01-01 of a proleptic Gregorian date (month 1-12).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, which puts the leap day at the end of the year; January and
    // February belong to the year before.
    y -= m <= 2;
    // Subtracting 399 makes the division round down for negative years, so yoe stays within 0 to
    // 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the March-based year: 1 March gives 0, 29 February gives (153 * 11 + 2) / 5 + 28 =
    // 365.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// 1899-12-30, the day 0 of date values, counted from 1970-01-01.
constexpr int64_t kDateValueEpoch = -25569;

}  // namespace

std::string BcdDigitText(Field field) {
    std::string text;
    for (uint8_t b : field) {
        // A high nibble of 0xF ends the field; with the low nibble tested below, DigitSymbol never
        // returns its '\0' here.
        if (b >= 0xF0) break;
        text.push_back(DigitSymbol(b >> 4));
        const uint8_t lo = b & 0x0F;
        if (lo == 0x0F) break;
        text.push_back(DigitSymbol(lo));
    }
    return text;
}

uint32_t BcdNumber(Field field) {
    uint64_t value = 0;
    for (char c : BcdDigitText(field)) {
        // Stops at the first symbol that is not a decimal digit, so "12*4" reads as 12 and an
        // empty field as 0.
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Larger numbers are capped at the 32-bit maximum; testing after each digit also keeps the
        // 64-bit value from overflowing.
        if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(value);
}

namespace {

// Windows-1252 at 0x80 to 0x9F (0: no character, kept as the byte's Latin-1
// control); the other bytes are Latin-1.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, char16_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<uint8_t>(s[i]);
        size_t more = 0;
        uint32_t cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (i + more >= s.size()) return false;
        for (size_t k = 1; k <= more; ++k) {
            const auto c = static_cast<uint8_t>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += more + 1;
    }
    return true;
}

}  // namespace

std::string NameText(Field field) {
    std::string bytes;
    // A name ends at its first pad byte, or at a zero byte as every text the
    // console keeps does (a zero-padded name carries no zeros into a report).
    for (uint8_t b : field) {
        if (b == 0xFF || b == 0) break;
        bytes.push_back(static_cast<char>(b));
    }
    // The report engine reads UTF-8. A name that already is UTF-8 (as older
    // consoles stored some) stays as it is, as the console's lists show it.
    if (IsUtf8(bytes)) return bytes;
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto u = static_cast<uint8_t>(ch);
        const char16_t high = u >= 0x80 && u < 0xA0 ? kCp1252High[u - 0x80] : 0;
        AppendUtf8(text, high ? high : char16_t{u});
    }
    return text;
}

std::optional<std::string> DialSequenceText(Field field) {
    const std::vector<uint8_t> codes = UnpackCodes(field);
    return CodesToText(DialForm::Form01, codes);
}

std::optional<std::string> DialCodeText(Field field) {
    return CodesToText(DialForm::Form01, field);
}

std::optional<std::string> TransferCodeText(Field field) {
    // first() must not be asked for more bytes than the field has, hence the minimum.
    return CodesToText(DialForm::Form1, field.first(std::min<size_t>(field.size(), 16)));
}

std::optional<DeviceStamp> ReadDeviceStamp(Field field) {
    if (field.size() < kDeviceTimeSize) return std::nullopt;
    // The first byte counts years from 2000, so 24 becomes 2024.
    return DeviceStamp{2000 + field[0], field[1], field[2], field[3], field[4]};
}

DeviceTime ToDeviceTime(const DeviceStamp& stamp) {
    DeviceTime out;
    if (stamp.month == 0 || stamp.month == 0xFF || stamp.day == 0 || stamp.day == 0xFF) return out;
    std::tm tm{};
    tm.tm_year = stamp.year - 1900;
    tm.tm_mon = stamp.month - 1;
    tm.tm_mday = stamp.day;
    tm.tm_hour = stamp.hour;
    tm.tm_min = stamp.minute;
    tm.tm_sec = 0;
    // Lets mktime decide whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // The value -1 is also the last second of 1969, but stamps start at 2000, so it can only mean
    // failure here.
    if (t == static_cast<std::time_t>(-1)) {
        out.state = DeviceTime::State::kOutOfRange;
        return out;
    }
    out.state = DeviceTime::State::kValid;
    out.value = t;
    return out;
}

// Pure calendar arithmetic without time zone or empty-time test. 1 January 2024 12:00 is day 19723
// from 1970, plus 25569 is 45292, plus 720 / 1440 gives 45292.5.
double ToDateValue(const DeviceStamp& stamp) {
    // Months carry into years as the calendar routines do (month 13 is the
    // January after, month 0 the December before).
    const int64_t months = static_cast<int64_t>(stamp.year) * 12 + stamp.month - 1;
    const int64_t y = months >= 0 ? months / 12 : (months - 11) / 12;
    const int64_t m = months - y * 12 + 1;
    const int64_t days = DaysFromCivil(y, m, 1) + stamp.day - 1 - kDateValueEpoch;
    return static_cast<double>(days) + (stamp.hour * 60.0 + stamp.minute) / 1440.0;
}

MailboxRange MailboxRangeOf(uint8_t mailboxNumberLength) {
    switch (mailboxNumberLength) {
        case 2:
            return {10, 99};
        case 4:
            return {1000, 9999};
        case 5:
            return {10000, 99999};
        default:
            return {100, 999};
    }
}

// Numbers of up to five characters have no type (-1). With a long-distance length of 10, seven
// characters give 0 and ten give 1.
int CallTypeOf(const std::string& dialled, uint8_t longDistanceLength) {
    if (dialled.size() <= 5) return -1;
    return dialled.size() >= longDistanceLength ? 1 : 0;
}

std::optional<Field> ReportRecordView::At(size_t offset, size_t length) const {
    // Comparing length with the bytes left, instead of adding it to offset, cannot wrap around for
    // huge values.
    if (offset > m_bytes.size() || length > m_bytes.size() - offset) return std::nullopt;
    return m_bytes.subspan(offset, length);
}

std::optional<uint8_t> ReportRecordView::Byte(size_t offset) const {
    auto f = At(offset, 1);
    if (!f) return std::nullopt;
    return (*f)[0];
}

std::optional<uint16_t> ReportRecordView::U16(size_t offset) const {
    auto f = At(offset, 2);
    if (!f) return std::nullopt;
    // Low byte first: 0x34 0x12 reads as 0x1234.
    return static_cast<uint16_t>((*f)[0] | (*f)[1] << 8);
}

std::optional<uint32_t> ReportRecordView::U32(size_t offset) const {
    auto f = At(offset, 4);
    if (!f) return std::nullopt;
    // Each byte is widened to unsigned before shifting, so a top byte of 0x80 or more does not
    // reach the sign bit of an int.
    return static_cast<uint32_t>((*f)[0]) | static_cast<uint32_t>((*f)[1]) << 8 | static_cast<uint32_t>((*f)[2]) << 16 |
           static_cast<uint32_t>((*f)[3]) << 24;
}

}  // namespace reports
