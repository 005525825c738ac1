// Dates and times of parameter values (automation dates) in the in-place pickers.
#pragma once

#include <QDateTime>

#include <string>

namespace controls {

QDateTime FromAutomationDate(double date);
double ToAutomationDate(const QDateTime& t);
// What a day-and-month picker opens on: the stored day and month in this year at
// 00:00:00, or in the next year when that lies before `now`. Time pickers open on
// the stored time unchanged.
QDateTime PickerStartDate(double stored, bool timeOnly, const QDateTime& now);
// "%d %b" (English month names) and "%H:%M", as the cells show a committed value.
std::string DayMonthText(const QDateTime& t);
std::string HourMinuteText(const QDateTime& t);
// The picker's range of a day-and-month picker: today 00:00:00 to the same day and
// month of the next year less one day, 23:59:59.
void DayMonthRange(const QDateTime& now, QDateTime& from, QDateTime& to);

}  // namespace controls
