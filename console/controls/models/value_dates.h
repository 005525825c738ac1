// Dates and times of parameter values (automation dates) in the in-place pickers.
#pragma once

#include <QDateTime>

#include <string>

namespace controls {

QDateTime FromAutomationDate(double date);
double ToAutomationDate(const QDateTime& t);
// What a day-and-month picker opens on: the stored day and month in this year at
// 00:00:00, or in the next year when that lies before today (29 February: in
// the next leap year). Time pickers open on the stored time unchanged.
QDateTime PickerStartDate(double stored, bool timeOnly, const QDateTime& now);
// "Jan" .. "Dec" for 1 .. 12.
const char* MonthAbbreviation(int month);
// "%d %b" (English month names) and "%H:%M", as the cells show a committed value.
std::string DayMonthText(const QDateTime& t);
std::string HourMinuteText(const QDateTime& t);
// The display format of a picker: a date as its day and month ("d MMM"), a
// time as hours and minutes ("HH:mm").
QString DatePickerFormat(bool timeOnly);
// A day-and-month picker's range: today to the same day and month of the
// next year less one day (the whole of both days).
void DayMonthRange(const QDate& today, QDate& from, QDate& to);
// The date within that range that has the day and month; null when there is
// none (30 February; 29 February in a year without one).
QDate DayMonthInRange(int day, int month, const QDate& today);

}  // namespace controls
