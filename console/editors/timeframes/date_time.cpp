/*
 * Turns time and date texts into minutes of the day and calendar dates and back, and feeds a
 * dialog's date and time from such texts or from parameter nodes. The dialog starts at the local
 * date and time; its setters run the text through the parsers and store a result only when the
 * whole text is valid. Dates are shown without a year, so reading one back takes the year the
 * dialog was created in.
 */
#include "console/editors/timeframes/date_time.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "console/common/shell_text.h"
#include "outside/templates/paramtree.h"

namespace timeframes {

namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `month` must be 1 to 12, as it indexes the table.
int DaysIn(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Reads an unsigned decimal number of 1 to maxDigits digits.
bool ReadNumber(const std::string& s, size_t& at, int maxDigits, int& out) {
    // Stops after maxDigits and leaves `at` on the next character, so a surplus digit fails the
    // caller's separator check: "123:00" reads 12, then finds '3' instead of ':'.
    size_t start = at;
    out = 0;
    while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])) && int(at - start) < maxDigits)
        out = out * 10 + (s[at++] - '0');
    return at > start;
}

std::string Trimmed(const std::string& text) {
    size_t b = 0;
    size_t e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    return text.substr(b, e - b);
}

std::tm LocalNow() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

}  // namespace

// Gives minutes since midnight, 0 to 1440, or nullopt unless the whole trimmed text fits. Single
// digits pass: "7:5" gives 7 * 60 + 5 = 425.
std::optional<int> ParseTimeText(const std::string& text) {
    const std::string s = Trimmed(text);
    size_t at = 0;
    int h = 0;
    int m = 0;
    if (!ReadNumber(s, at, 2, h) || at >= s.size() || s[at] != ':') return std::nullopt;
    ++at;
    if (!ReadNumber(s, at, 2, m) || m > 59) return std::nullopt;
    if (at < s.size() && s[at] == ':') {  // seconds are allowed and dropped
        int sec = 0;
        ++at;
        if (!ReadNumber(s, at, 2, sec) || sec > 59) return std::nullopt;
    }
    if (at != s.size()) return std::nullopt;
    // Midnight at the end of the day is 1440, distinct from "00:00" (0); any other time with hour
    // 24 is refused.
    if (h == 24 && m == 0) return 24 * 60;
    if (h > 23) return std::nullopt;
    return h * 60 + m;
}

// The first number is read before the form is known: a '-' after it makes it the year, a space the
// day. `defaultYear` also decides whether "29 Feb" is valid.
std::optional<DateValue> ParseDateText(const std::string& text, int defaultYear) {
    const std::string s = Trimmed(text);
    size_t at = 0;
    int first = 0;
    if (!ReadNumber(s, at, 4, first)) return std::nullopt;
    DateValue d;
    if (at < s.size() && s[at] == '-') {  // YYYY-MM-DD[ HH:MM:SS]
        d.year = first;
        ++at;
        if (!ReadNumber(s, at, 2, d.month) || at >= s.size() || s[at] != '-') return std::nullopt;
        ++at;
        if (!ReadNumber(s, at, 2, d.day)) return std::nullopt;
        // A time after the date must be valid but is then dropped.
        if (at < s.size()) {
            if (s[at] != ' ' || !ParseTimeText(s.substr(at + 1))) return std::nullopt;
        }
    } else {  // D Mon
        if (at >= s.size() || s[at] != ' ') return std::nullopt;
        ++at;
        const std::string month = s.substr(at);
        d.year = defaultYear;
        d.day = first;
        d.month = 0;
        for (int i = 0; i < 12; ++i)
            if (month.size() == 3 && strncasecmp(month.c_str(), kMonths[i], 3) == 0) d.month = i + 1;
        if (d.month == 0) return std::nullopt;
    }
    // The month is checked first because DaysIn indexes its table with it.
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysIn(d.year, d.month)) return std::nullopt;
    return d;
}

// 1440 gives "24:00", which ParseTimeText reads back as 1440.
std::string FormatTimeText(int minuteOfDay) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", minuteOfDay / 60, minuteOfDay % 60);
    return buffer;
}

std::string FormatDateText(const DateValue& date) {
    char buffer[16];
    // A month out of range falls back to the first name, keeping the index inside the table.
    const int m = date.month >= 1 && date.month <= 12 ? date.month - 1 : 0;
    std::snprintf(buffer, sizeof buffer, "%d %s", date.day, kMonths[m]);
    return buffer;
}

CDateTimeDlg::CDateTimeDlg() {
    const std::tm now = LocalNow();
    m_currentYear = now.tm_year + 1900;
    m_Date = DateValue{m_currentYear, now.tm_mon + 1, now.tm_mday};
    m_Time = now.tm_hour * 60 + now.tm_min;
}

// On false, for the "not set" text or an unreadable one, m_Time keeps its earlier value.
bool CDateTimeDlg::SetTimeFromText(const std::string& text) {
    if (text == radurad::T("IDNotSet")) return false;
    const auto t = ParseTimeText(text);
    if (!t) return false;
    m_Time = *t;
    return true;
}

bool CDateTimeDlg::SetDateFromText(const std::string& text) {
    if (text == radurad::T("IDNotSet")) return false;
    const auto d = ParseDateText(text, m_currentYear);
    if (!d) return false;
    m_Date = *d;
    return true;
}

bool CDateTimeDlg::SetTimeFromParameter(const CParametersNode* node) {
    if (!node || !node->GetParameterDescriptor()) return false;
    return SetTimeFromText(node->GetParameterDescriptor()->GetValueAsString(true).str());
}

bool CDateTimeDlg::SetDateFromParameter(const CParametersNode* node) {
    if (!node || !node->GetParameterDescriptor()) return false;
    return SetDateFromText(node->GetParameterDescriptor()->GetValueAsString(true).str());
}

// The label follows the mode at the time of this call, so the mode must be settled before it.
void CDateTimeDlg::Initialise() {
    m_strLabel = radurad::T(TimeMode() ? "IDMessageDateTimeDlgCpp00" : "IDMessageDateTimeDlgCpp01");
}

}  // namespace timeframes
