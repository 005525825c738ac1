// The hour-and-minute entry of the console's time fields. An end-time field may
// allow 24:00: the time is then held as 0:00 and its hour shows as 24; an hour of
// 24 is accepted only while the minutes are 0, and the minutes cannot be changed
// while the field holds 0:00. Without that option it is an ordinary 00:00-23:59
// entry.
#pragma once

#include <string>

namespace controls {

class TimeEntryModel {
public:
    enum Field { kHour = 0, kMinute = 1 };
    enum class Typed { kIgnored, kTyping, kCommitted, kRefused, kBeep };

    void SetAllow24(bool allow) { m_allow24 = allow; }
    bool Allow24() const { return m_allow24; }

    // Set from code; hour 24 (with minute 0) is held as 0:00. Ends any typing.
    void SetTime(int hour, int minute);
    int Hour() const { return m_hour; }
    int Minute() const { return m_minute; }
    // 0..1439; with allow 24:00 a held 0:00 is 1440.
    int MinuteOfDay() const;
    bool ShowsEndOfDay() const { return m_allow24 && m_hour == 0 && m_minute == 0; }

    Field CurrentField() const { return m_field; }
    void SetCurrentField(Field field);

    // The kit's field-change rule with the 24:00 rules in front: false when refused.
    bool ChangeField(Field field, int value);
    // A character typed into the current field.
    Typed TypeChar(char c);
    // Arrow keys and the spin buttons: the current field by delta (wrapping).
    bool Step(int delta);
    bool IsTyping() const { return m_typedCount > 0; }

    std::string FieldText(Field field) const;
    std::string Text() const;  // "HH:mm"
    // Character range of a field in Text().
    static int FieldStart(Field field) { return field == kHour ? 0 : 3; }

private:
    bool m_allow24 = false;
    int m_hour = 0;
    int m_minute = 0;
    Field m_field = kHour;
    int m_typed = 0;
    int m_typedCount = 0;
};

}  // namespace controls
