/*
 * Converts raw record bytes into digits, names, dial texts, dates and little-endian integers,
 * keeping no state. Packed fields hold two four-bit codes a byte, high one first, and end at a
 * nibble of 0xF; fields of one code or character a byte end at 0xFF. Dial conversions and record
 * reads that can fail return an empty optional, leaving the caller to throw or substitute a text.
 */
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

std::string NameText(Field field) {
    std::string text;
    for (uint8_t b : field) {
        if (b == 0xFF) break;
        text.push_back(static_cast<char>(b));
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
