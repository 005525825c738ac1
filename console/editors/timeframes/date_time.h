// The date and time dialog's logic: asks for one date of the current year or one
// time of day, optionally starting from a parameter's value text (the text of
// "IDNotSet" marks a value that is not set). A time of day may be the end of the
// day, 24:00 (minute 1440).
#pragma once

#include <optional>
#include <string>

class CParametersNode;

namespace timeframes {

struct DateValue {
    int year = 1970;
    int month = 1;  // 1-12
    int day = 1;
    friend bool operator==(const DateValue&, const DateValue&) = default;
};

// Value texts as the parameter trees write them, read in the C locale with fixed
// English month names: a time "HH:MM" (24:00 included), a date "D Mon", or a
// date and time "YYYY-MM-DD HH:MM:SS".
std::optional<int> ParseTimeText(const std::string& text);  // minute of the day 0..1440
std::optional<DateValue> ParseDateText(const std::string& text, int defaultYear);
std::string FormatTimeText(int minuteOfDay);        // "HH:MM", 1440 as "24:00"
std::string FormatDateText(const DateValue& date);  // "D Mon"

constexpr int kIdDateTimeLabel = 1257;
constexpr int kIdDatePicker = 1145;
constexpr int kIdTimePicker = 1146;

class CDateTimeDlg {
public:
    // Starts at the current local date and time.
    CDateTimeDlg();

    std::string m_strLabel;
    DateValue m_Date;
    int m_Time = 0;  // minute of the day, 1440 for 24:00
    int m_bTimeMode = 0;
    std::string m_strTitle;

    // Parameter value texts; a text equal to "IDNotSet" or one that does not parse
    // leaves the member as it is. True when the member was set.
    bool SetTimeFromText(const std::string& text);
    bool SetDateFromText(const std::string& text);
    bool SetTimeFromParameter(const CParametersNode* node);
    bool SetDateFromParameter(const CParametersNode* node);

    // What initialisation shows: the label text and which picker is visible.
    void Initialise();
    bool TimeMode() const { return m_bTimeMode != 0; }
    // The date picker's range: 1 January to 31 December of the current year.
    DateValue RangeFirst() const { return {m_currentYear, 1, 1}; }
    DateValue RangeLast() const { return {m_currentYear, 12, 31}; }
    int CurrentYear() const { return m_currentYear; }

private:
    int m_currentYear = 1970;
};

}  // namespace timeframes
