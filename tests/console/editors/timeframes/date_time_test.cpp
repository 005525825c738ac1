// The date and time dialog's logic and the timing log.
#include "console/editors/timeframes/date_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "console/editors/timeframes/timing_log.h"
#include "timeframes_support.h"

namespace timeframes {
namespace {

TEST(DateTimeTexts, TimesParseInTheCLocaleWith2400) {
    struct Case {
        const char* text;
        // Minutes since midnight, or nullopt when the text is refused.
        std::optional<int> minute;
    };
    // "9:05" is 9 * 60 + 5 = 545. Seconds are dropped, so "08:15:30" gives 495. 24:00 is valid as
    // the end of the day, while 24:01 is already too late.
    const Case cases[] = {
        {"00:00", 0},
        {"9:05", 545},
        {"23:59", 1439},
        {"24:00", 1440},
        {" 12:30 ", 750},
        {"08:15:30", 495},
        {"24:01", std::nullopt},
        {"25:00", std::nullopt},
        {"12:60", std::nullopt},
        {"12.30", std::nullopt},
        {"", std::nullopt},
        {"Not set", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseTimeText(c.text), c.minute) << c.text;
    EXPECT_EQ(FormatTimeText(1440), "24:00");
    EXPECT_EQ(FormatTimeText(65), "01:05");
}

// The year argument fills in only for texts without a year: "5 Mar" takes 2026, but "2024-02-29"
// keeps 2024 and is therefore a valid leap day.
TEST(DateTimeTexts, DatesUseFixedEnglishMonths) {
    EXPECT_EQ(ParseDateText("5 Mar", 2026), (DateValue{2026, 3, 5}));
    EXPECT_EQ(ParseDateText("31 dec", 2026), (DateValue{2026, 12, 31}));
    EXPECT_EQ(ParseDateText("2024-02-29 10:00:00", 2026), (DateValue{2024, 2, 29}));
    EXPECT_FALSE(ParseDateText("29 Feb", 2026));  // not a leap year
    EXPECT_FALSE(ParseDateText("5 Mär", 2026));
    EXPECT_FALSE(ParseDateText("2026-13-01", 2026));
    EXPECT_EQ(FormatDateText({2026, 3, 5}), "5 Mar");
}

TEST(DateTimeDialog, StartingValuesAndLabels) {
    // Makes each looked-up text equal to its key, which is why the labels below are compared with
    // ids.
    tftest::UseKeyTexts();
    CDateTimeDlg dlg;
    const int before = dlg.m_Time;
    EXPECT_FALSE(dlg.SetTimeFromText("IDNotSet"));  // the text of "IDNotSet" leaves the value
    EXPECT_EQ(dlg.m_Time, before);
    EXPECT_FALSE(dlg.SetTimeFromText("garbage"));
    EXPECT_TRUE(dlg.SetTimeFromText("24:00"));
    EXPECT_EQ(dlg.m_Time, 1440);
    EXPECT_TRUE(dlg.SetDateFromText("1 Jan"));
    EXPECT_EQ(dlg.m_Date, (DateValue{dlg.CurrentYear(), 1, 1}));
    // The mode must be set before Initialise, which picks the label from it.
    dlg.m_bTimeMode = 1;
    dlg.Initialise();
    EXPECT_EQ(dlg.m_strLabel, "IDMessageDateTimeDlgCpp00");
    dlg.m_bTimeMode = 0;
    dlg.Initialise();
    EXPECT_EQ(dlg.m_strLabel, "IDMessageDateTimeDlgCpp01");
    EXPECT_EQ(dlg.RangeLast(), (DateValue{dlg.CurrentYear(), 12, 31}));
}

// Timers are told apart by their number and report seconds. Stopping one that is not running gives
// 0.
TEST(TimingLog, StartsStopsAndNests) {
    CTimingLog log;
    EXPECT_EQ(log.StopTimer(1000), 0.0f);  // never started
    EXPECT_EQ(log.RunningCount(), 0u);
    log.StartTimer(1000);
    log.StartTimer(2000);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    log.StartTimer(2000);  // restarted: counts from here
    const float outer = log.StopTimer(1000);
    const float inner = log.StopTimer(2000);
    // Slightly less than the 30 ms slept, to leave room for clock resolution. Timer 2000 restarted
    // after the sleep, so it must show less.
    EXPECT_GE(outer, 0.025f);
    EXPECT_LT(inner, outer);
    EXPECT_EQ(log.StopTimer(1000), 0.0f);  // a second stop
    EXPECT_FALSE(log.IsRunning(2000));
    EXPECT_FALSE(log.CloseLog());
    log.StartTimer(10000);  // dropped silently when the log goes
}

}  // namespace
}  // namespace timeframes
