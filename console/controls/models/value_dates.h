// Dates and times of parameter values (automation dates) in the in-place pickers.
#pragma once

#include <QDateTime>

#include <string>

namespace controls {

QDateTime FromAutomationDate(double date);
double ToAutomationDate(const QDateTime& t);
// What a day-and-month picker opens on: the stored day and month in this year at
// 00:00:00, or in the next year when that lies before `now` (29 February: in
// the next leap year). Time pickers open on the stored time unchanged.
QDateTime PickerStartDate(double stored, bool timeOnly, const QDateTime& now);
// "%d %b" (English month names) and "%H:%M", as the cells show a committed value.
std::string DayMonthText(const QDateTime& t);
std::string HourMinuteText(const QDateTime& t);
// The display format of a picker: a date as day, month and year in digits
// (every part typed as digits; the year is the one the picker opened on), a
// time as hours and minutes. Any valid date is accepted.
QString DatePickerFormat(bool timeOnly);

}  // namespace controls
