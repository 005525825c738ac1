/*
 * Moves 16-bit values and texts through a memory stream and turns date texts into date values. The
 * stream functions report a failed transfer or check by throwing, while MakeDateVariant reports an
 * unusable text by returning false. It tries the accepted formats one after another through
 * ParseFields and hands the fields of the first full match to CVariant::MakeDate.
 */
#include "console/schema/stream_helpers.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace schema {
namespace {

void Require(bool ok) {
    if (!ok) throw -1;
}

// `consumed` stays 0 when matching stops before %n, and the terminator test refuses a match that
// leaves text over. For "12:30:45" the two-field format reads 12 and 30 and stops at index 5, on a
// colon, so the caller goes on to the three-field format.
bool ParseFields(const char* text, const char* format, int* fields, int expected) {
    int consumed = 0;
    int got = 0;
    // Formats below end with %n, so a full match leaves `consumed` at the end.
    if (expected == 2) got = std::sscanf(text, format, &fields[0], &fields[1], &consumed);
    if (expected == 3) got = std::sscanf(text, format, &fields[0], &fields[1], &fields[2], &consumed);
    if (expected == 5)
        got = std::sscanf(text, format, &fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &consumed);
    if (expected == 6)
        got = std::sscanf(text, format, &fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &fields[5],
                          &consumed);
    return got == expected && consumed > 0 && text[consumed] == '\0';
}

}  // namespace

CMemoryStream& WriteShort(CMemoryStream& stream, const int16_t* value) {
    // The unsigned copy keeps the byte split simple for negative values: -2 becomes 0xFFFE and is
    // written as FE FF.
    uint16_t v = static_cast<uint16_t>(*value);
    uint8_t bytes[2] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
    Require(stream.Write(bytes, 2) == 2);
    return stream;
}

CMemoryStream& ReadShort(CMemoryStream& stream, int16_t* value) {
    uint8_t bytes[2];
    Require(stream.Read(bytes, 2) == 2);
    *value = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
    return stream;
}

CMemoryStream& WriteStdString(CMemoryStream& stream, const std::string& text) {
    return stream.WriteString(text);
}

CMemoryStream& WriteCharString(CMemoryStream& stream, const char* text) {
    return stream.WriteString(std::string(text ? text : ""));
}

CMemoryStream& ReadStdString(CMemoryStream& stream, std::string& text) {
    return stream.ReadString(text);
}

CMemoryStream& ReadCharString(CMemoryStream& stream, char* buffer, size_t size) {
    std::string text;
    stream.ReadString(text);
    // The field must hold the text and its terminator; an embedded NUL would
    // silently shorten the text, so it is refused too.
    Require(size > 0 && text.size() < size && text.find('\0') == std::string::npos);
    // Copied only after the checks, terminator included, so a 5-byte field takes at most 4
    // characters.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return stream;
}

bool MakeDateVariant(CVariant& result, const char* text) {
    result.Clear();
    if (!text) {
        result = GetCurrentDateVariant();
        return true;
    }
    CVariant::DateParts parts;
    // A failed attempt can leave numbers here, but the format that matches overwrites them. Only
    // the six-field format writes f[5], so "2024-05-06 12:30" gets 0 seconds.
    int f[6] = {0, 0, 0, 0, 0, 0};
    if (ParseFields(text, "%2d:%2d%n", f, 2)) {
        parts.hour = f[0];
        parts.minute = f[1];
    } else if (ParseFields(text, "%2d:%2d:%2d%n", f, 3)) {
        parts.hour = f[0];
        parts.minute = f[1];
        parts.second = f[2];
    } else if (ParseFields(text, "%4d-%2d-%2d%n", f, 3)) {
        parts.year = f[0];
        parts.month = f[1];
        parts.day = f[2];
    } else if (ParseFields(text, "%4d-%2d-%2d %2d:%2d%n", f, 5) ||
               ParseFields(text, "%4d-%2d-%2d %2d:%2d:%2d%n", f, 6)) {
        parts.year = f[0];
        parts.month = f[1];
        parts.day = f[2];
        parts.hour = f[3];
        parts.minute = f[4];
        parts.second = f[5];
    } else {
        return false;
    }
    double date = 0;
    // A text of the right shape can still be refused here; `result` was cleared above and stays
    // empty.
    if (!CVariant::MakeDate(parts, date)) return false;
    result = CVariant::Date(date);
    return true;
}

CVariant GetCurrentDateVariant() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    CVariant::DateParts parts;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 mean January 2024.
    parts.year = utc.tm_year + 1900;
    parts.month = utc.tm_mon + 1;
    parts.day = utc.tm_mday;
    parts.hour = utc.tm_hour;
    parts.minute = utc.tm_min;
    // tm_sec may be 60 in a leap second, which is held at 59.
    parts.second = utc.tm_sec > 59 ? 59 : utc.tm_sec;
    double date = 0;
    CVariant::MakeDate(parts, date);
    return CVariant::Date(date);
}

}  // namespace schema
