#include "console/controls/models/value_dates.h"

#include <cmath>
#include <cstdio>

#include "outside/templates/variant.h"

namespace controls {

QDateTime FromAutomationDate(double date) {
    CVariant::DateParts p;
    if (!CVariant::SplitDate(date, p)) return {};
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}

double ToAutomationDate(const QDateTime& t) {
    CVariant::DateParts p;
    p.year = t.date().year();
    p.month = t.date().month();
    p.day = t.date().day();
    p.hour = t.time().hour();
    p.minute = t.time().minute();
    p.second = t.time().second();
    double out = 0.0;
    // A date that cannot be expressed becomes 0.0, the automation date of 30 December 1899 at
    // midnight.
    return CVariant::MakeDate(p, out) ? out : 0.0;
}

QDateTime PickerStartDate(double stored, bool timeOnly, const QDateTime& now) {
    QDateTime t = FromAutomationDate(stored);
    if (!t.isValid()) t = QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    if (timeOnly) return t;
    const int month = t.date().month(), day = t.date().day();
    // The next year from `year` on that has the day (29 February: the next
    // leap year), so the day and month are never changed.
    auto inYear = [&](int year) {
        QDate d(year, month, day);
        for (int y = year + 1; !d.isValid() && y <= year + 8; ++y) d = QDate(y, month, day);
        return QDateTime(d, QTime(0, 0));
    };
    // From today on: today's own day and month open today, inside the
    // picker's range, which starts at today 00:00.
    QDateTime result = inYear(now.date().year());
    if (result.date() < now.date()) result = inYear(now.date().year() + 1);
    return result;
}

const char* MonthAbbreviation(int month) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return kMonths[((month - 1) % 12 + 12) % 12];
}

std::string DayMonthText(const QDateTime& t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d %s", t.date().day(), MonthAbbreviation(t.date().month()));
    return buf;
}

std::string HourMinuteText(const QDateTime& t) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", t.time().hour(), t.time().minute());
    return buf;
}

QString DatePickerFormat(bool timeOnly) {
    return timeOnly ? QStringLiteral("HH:mm") : QStringLiteral("d MMM");
}

void DayMonthRange(const QDate& today, QDate& from, QDate& to) {
    from = today;
    to = today.addYears(1).addDays(-1);
}

QDate DayMonthInRange(int day, int month, const QDate& today) {
    if (month < 1 || month > 12 || day < 1) return {};
    QDate from, to;
    DayMonthRange(today, from, to);
    QDate d(today.year(), month, day);
    if (!d.isValid() || d < from) d = QDate(today.year() + 1, month, day);
    return d.isValid() && d >= from && d <= to ? d : QDate();
}

}  // namespace controls
