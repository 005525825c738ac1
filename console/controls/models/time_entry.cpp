/*
 * Keeps an hour and a minute and edits them by typed digits, by steps or from code. Typed digits
 * gather apart from the held time and reach it through ChangeField once a field has two of them;
 * steps go through ChangeField as well, so its range and 24:00 rules hold for both.
 */
#include "console/controls/models/time_entry.h"

#include <cstdio>

namespace controls {

namespace {
constexpr int kFieldWidth = 2;
}

void TimeEntryModel::SetTime(int hour, int minute) {
    if (hour == 24 && minute == 0) hour = 0;
    // A time out of range changes nothing, and digits being typed stay as they are.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return;
    m_hour = hour;
    m_minute = minute;
    m_typedCount = 0;
}

int TimeEntryModel::MinuteOfDay() const {
    return ShowsEndOfDay() ? 24 * 60 : m_hour * 60 + m_minute;
}

void TimeEntryModel::SetCurrentField(Field field) {
    if (field == m_field) return;
    // A single pending digit is dropped, not committed, when the field changes.
    m_typedCount = 0;
    m_field = field;
}

bool TimeEntryModel::ChangeField(Field field, int value) {
    if (m_allow24) {
        if (field == kHour && value == 24) {
            if (m_minute != 0) return false;
            // Stored as 0, which ShowsEndOfDay turns back into 24 for display.
            value = 0;
        } else if (field == kMinute && m_hour == 0 && m_minute == 0) {
            return false;
        }
    }
    if (field == kHour) {
        if (value < 0 || value > 23) return false;
        m_hour = value;
    } else {
        if (value < 0 || value > 59) return false;
        m_minute = value;
    }
    return true;
}

TimeEntryModel::Typed TimeEntryModel::TypeChar(char c) {
    if (c >= '0' && c <= '9') {
        if (m_typedCount == 0) m_typed = 0;
        // Typing 1 and then 7 gives 1 * 10 + 7 = 17, which is committed on the second digit.
        m_typed = m_typed * 10 + (c - '0');
        ++m_typedCount;
        if (m_typedCount >= kFieldWidth) {
            const int typed = m_typed;
            m_typedCount = 0;
            return ChangeField(m_field, typed) ? Typed::kCommitted : Typed::kRefused;
        }
        // A minute typed into an end field that stands at 24:00 is refused at once.
        if (m_field == kMinute && m_allow24 && m_hour == 0 && m_minute == 0) {
            m_typedCount = 0;
            return Typed::kRefused;
        }
        return Typed::kTyping;
    }
    // A non-digit in the middle of typing drops the pending digit; the held value was never
    // touched.
    if (m_typedCount > 0) {
        m_typedCount = 0;
        return Typed::kBeep;
    }
    return Typed::kIgnored;
}

bool TimeEntryModel::Step(int delta) {
    m_typedCount = 0;
    if (m_field == kHour) {
        // On the full hour an end field runs 1 to 24, its 24:00 standing for
        // 00:00 (which it cannot show); otherwise every field runs 0 to 23.
        if (m_allow24 && m_minute == 0) {
            const int shown = m_hour == 0 ? 24 : m_hour;
            // From 24 a step of 1 gives (24 - 1 + 1) % 24 + 1 = 1; from 1 a step of -1 gives -1,
            // made 23 by the added 24, and so 24, which ChangeField stores as 0.
            return ChangeField(kHour, ((shown - 1 + delta) % 24 + 24) % 24 + 1);
        }
        return ChangeField(kHour, ((m_hour + delta) % 24 + 24) % 24);
    }
    // Wraps within the hour without a carry: 59 and one step up is 0 of the same hour.
    return ChangeField(kMinute, ((m_minute + delta) % 60 + 60) % 60);
}

std::string TimeEntryModel::FieldText(Field field) const {
    int number;
    if (field == m_field && m_typedCount > 0)
        number = m_typed;
    else if (field == kHour)
        number = ShowsEndOfDay() ? 24 : m_hour;
    else
        number = m_minute;
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", number);
    return buffer;
}

std::string TimeEntryModel::Text() const {
    return FieldText(kHour) + ":" + FieldText(kMinute);
}

}  // namespace controls
