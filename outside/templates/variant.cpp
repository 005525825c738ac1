/*
 * Builds typed values, compares them and converts between calendar fields and automation dates.
 * The factories start from a plain constructor and then set the type code. MakeDate and SplitDate
 * both go through a day count from 1970-01-01, shifted by kEpoch to the automation day zero, and
 * work to whole seconds.
 */
#include "outside/templates/variant.h"

#include <cmath>

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last,
    // where it shifts no other month.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of a year that starts on 1 March: 1 March gives 0, and 30 December gives (153 * 9 + 2) /
    // 5 + 30 - 1 = 304.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// This is -25569, so subtracting it from a 1970-based count adds 25569.
const long long kEpoch = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Automation dates of years 100 to 9999.
constexpr double kMinDate = -657434.0;
// The highest fraction, 0.99999 of a day, is 86399.136 seconds and rounds to 86399, so SplitDate's
// carry cannot run into year 10000.
constexpr double kMaxDate = 2958465.99999;

}  // namespace

CVariant CVariant::Integer(int32_t value, uint16_t type) {
    CVariant v(value);
    v.m_type = IsIntegerType(type) ? type : static_cast<uint16_t>(VT_I4);
    return v;
}

CVariant CVariant::Real(double value, uint16_t type) {
    CVariant v(value);
    v.m_type = type == VT_R4 ? static_cast<uint16_t>(VT_R4) : static_cast<uint16_t>(VT_R8);
    return v;
}

CVariant CVariant::Date(double automationDate) {
    CVariant v(automationDate);
    v.m_type = VT_DATE;
    return v;
}

CVariant CVariant::Null() {
    CVariant v;
    v.m_type = VT_NULL;
    return v;
}

bool CVariant::IsKnownType(uint16_t type) {
    switch (type) {
        case VT_EMPTY:
        case VT_NULL:
        case VT_I2:
        case VT_I4:
        case VT_R4:
        case VT_R8:
        case VT_DATE:
        case VT_BSTR:
        case VT_BOOL:
        case VT_UI1:
            return true;
        default:
            return false;
    }
}

bool operator==(const CVariant& a, const CVariant& b) {
    // The type codes must match first, so a VT_I2 5 differs from a VT_I4 5.
    if (a.m_type != b.m_type) return false;
    if (a.IsInteger()) return a.m_int == b.m_int;
    if (a.IsReal() || a.IsDate()) return a.m_real == b.m_real;
    if (a.IsText()) return a.m_text == b.m_text;
    // Empty and null carry no payload, so equal codes are enough.
    return true;
}

bool CVariant::MakeDate(const DateParts& p, double& out) {
    if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > DaysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 ||
        p.second < 0 || p.second > 59)
        return false;
    const long long days = DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) - kEpoch;
    const double fraction = (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
    // Before day zero the time is subtracted: 1899-12-28 18:00 has days -2 and fraction 0.75,
    // giving -2.75.
    out = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
    return true;
}

bool CVariant::SplitDate(double date, DateParts& out) {
    if (!std::isfinite(date) || date < kMinDate || date > kMaxDate) return false;
    double whole = std::trunc(date);
    double fraction = std::fabs(date - whole);
    long long seconds = std::llround(fraction * 86400.0);
    long long days = static_cast<long long>(whole);
    // Rounding can fill the day: 1.999999 gives 86400 seconds, which becomes midnight of day 2.
    if (seconds >= 86400) {
        seconds -= 86400;
        days += 1;
    }
    int y, m, d;
    CivilFromDays(days + kEpoch, y, m, d);
    out.year = y;
    out.month = m;
    out.day = d;
    out.hour = static_cast<int>(seconds / 3600);
    out.minute = static_cast<int>(seconds / 60 % 60);
    out.second = static_cast<int>(seconds % 60);
    return true;
}
