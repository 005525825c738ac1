// The custom service report's rows: the kind each service is shown with,
// the services grouped by kind, and the values of the branch rows (keys,
// week days, periods, passwords), the service rows and the kind summary.
#include "tests/console/reports/kinds/report_data_fixture.h"

#include "console/reports/report_kinds.h"
#include "console/text/text_lookup.h"

#include <gtest/gtest.h>

using namespace reports;
using namespace reporttest;

namespace {

// The tests build raw service entries, wrap them in Sources and read single cells of its tables by
// field name. Sources derives the groups from the buffer once and gives the same groups to each
// table it makes, so a row of a branch table leads through them to its service. ServiceEntry takes
// the two kind bytes, a name and a first counter value; an expected count is that first value plus
// the counter's index, which shows which counter a cell was read from.
CellValue Field(const CustomServiceSource& s, uint32_t row, const std::string& name) {
    const auto fields = s.Fields();
    for (size_t i = 0; i < fields.size(); ++i)
        if (name == fields[i].name) return s.Value(row, i);
    ADD_FAILURE() << "no field " << name;
    return {};
}

// Brings a cell of whatever integer type to int64_t, bool included, so a test need not know a
// field's width. Text, a date or an empty cell gives -999999, which no expectation here uses, so a
// wrong type fails the comparison instead of throwing.
int64_t CustomInt(const CellValue& v) {
    return std::visit(
        [](const auto& x) -> int64_t {
            using V = std::decay_t<decltype(x)>;
            if constexpr (std::is_integral_v<V>)
                return static_cast<int64_t>(x);
            else
                return -999999;
        },
        v);
}

std::string CustomText(const CellValue& v) {
    const auto* s = std::get_if<std::string>(&v);
    return s ? *s : "<not a text>";
}

struct Sources {
    explicit Sources(Bytes bytes) : data(std::move(bytes)) {
        // The groups are built from the member, because bytes has already been moved from.
        groups = std::make_shared<CustomServiceGroups>(BuildCustomServiceGroups(CustomServiceEntries(data)));
    }
    CustomServiceSource Table(CustomServiceSource::Table t) const { return CustomServiceSource(t, data, groups); }
    Bytes data;
    std::shared_ptr<CustomServiceGroups> groups;
};

}  // namespace

// 255 stands for no kind in either byte. One set byte wins over 255, equal bytes give that kind,
// and two different kinds give 255. The 0/0 case makes sure that kind 0 is not taken for a missing
// one.
TEST(console_reports_CustomData, TheShownKindReconcilesTheTwoKindBytes) {
    struct Case {
        uint8_t defined, reported, shown;
    };
    const Case cases[] = {{1, 255, 1}, {255, 2, 2}, {3, 3, 3}, {1, 3, 255}, {255, 255, 255}, {0, 0, 0}};
    for (const Case& c : cases) {
        const Bytes e = ServiceEntry(c.defined, c.reported);
        EXPECT_EQ(
            CustomServiceEntry(std::span<const uint8_t, kCustomServiceEntrySize>(e.data(), e.size())).ServiceKind(),
            c.shown)
            << int(c.defined) << "/" << int(c.reported);
    }
}

TEST(console_reports_CustomData, ServicesAreGroupedByTheirShownKind) {
    // Services 0, 4 and 7 are menus; 2 has disagreeing kinds and is in no group.
    std::vector<Bytes> entries(8, ServiceEntry(255, 255));
    for (int n : {0, 4, 7}) entries[static_cast<size_t>(n)] = ServiceEntry(0, 0, "Menu" + std::to_string(n));
    entries[2] = ServiceEntry(1, 3);
    entries[5] = ServiceEntry(1, 255);
    const Sources s(ServiceData(entries));
    EXPECT_EQ(s.groups->services[0], (std::vector<int>{0, 4, 7}));
    EXPECT_EQ(s.groups->services[1], (std::vector<int>{5}));
    // Three menus with 12 keys each make 36 rows, and one day service makes 8, seven week days and
    // the holiday. The services table has 100 rows although only eight entries were given.
    EXPECT_EQ(s.Table(CustomServiceSource::kMenu).RowCount(), 36u);
    EXPECT_EQ(s.Table(CustomServiceSource::kDay).RowCount(), 8u);
    EXPECT_EQ(s.Table(CustomServiceSource::kTime).RowCount(), 0u);
    EXPECT_EQ(s.Table(CustomServiceSource::kServices).RowCount(), 100u);
    EXPECT_EQ(s.Table(CustomServiceSource::kSummary).RowCount(), 6u);
    // Row 12 is the first key of the second menu service.
    EXPECT_EQ(CustomInt(Field(s.Table(CustomServiceSource::kMenu), 12, "CstmService_ID")), 4);
    EXPECT_EQ(CustomInt(Field(s.Table(CustomServiceSource::kServices), 2, "CstmFlag")), 255);
}

// The counters start at 40, so KeyOperation identifies the key: digit n has 40 + n, star 50 and
// hash 51. In display order 0 comes eleventh, which is why 40 stands between 50 and 51.
TEST(console_reports_CustomData, MenuKeysAreOrderedOneToNineStarZeroHash) {
    const Sources s(ServiceData({ServiceEntry(0, 0, "Main", 40)}));
    const CustomServiceSource menu = s.Table(CustomServiceSource::kMenu);
    // Each row goes into the slot its Order names, so the table's own row order is left open. If
    // two rows shared an Order, another slot would keep its empty pair and the comparison would
    // fail.
    std::vector<std::pair<int64_t, std::string>> byOrder(12);
    for (uint32_t row = 0; row < 12; ++row) {
        const int64_t order = CustomInt(Field(menu, row, "Order"));
        // Order becomes an index below, so a value outside 1 to 12 has to end the test before
        // byOrder is written.
        ASSERT_GE(order, 1);
        ASSERT_LE(order, 12);
        byOrder[static_cast<size_t>(order - 1)] = {CustomInt(Field(menu, row, "KeyOperation")),
                                                   CustomText(Field(menu, row, "KeyAssignment"))};
    }
    const std::vector<std::pair<int64_t, std::string>> expected = {{41, "1"}, {42, "2"}, {43, "3"}, {44, "4"},
                                                                   {45, "5"}, {46, "6"}, {47, "7"}, {48, "8"},
                                                                   {49, "9"}, {50, "*"}, {40, "0"}, {51, "#"}};
    EXPECT_EQ(byOrder, expected);
}

TEST(console_reports_CustomData, DayRowsPutSundayLastAndTheHolidayAfterIt) {
    const Sources s(ServiceData({ServiceEntry(1, 1, "Days", 10)}));
    const CustomServiceSource day = s.Table(CustomServiceSource::kDay);
    const CustomServiceTexts& t = CustomServiceReportTexts();
    // Rows stand in stored order, Sunday first, and Order carries the display order: row 0 has 7,
    // row 1 has 1 and the holiday in row 7 has 8.
    EXPECT_EQ(CustomInt(Field(day, 0, "Order")), 7);
    EXPECT_EQ(CustomText(Field(day, 0, "DayName")), t.dayLabels[0]);
    EXPECT_EQ(CustomInt(Field(day, 1, "Order")), 1);
    EXPECT_EQ(CustomInt(Field(day, 7, "Order")), 8);
    EXPECT_EQ(CustomText(Field(day, 7, "DayName")), "[" + t.holiday + "]:");
    EXPECT_EQ(CustomInt(Field(day, 7, "Count")), 17);
}

TEST(console_reports_CustomData, TimePeriodsAreTimesOfTodayAndDatePeriodsDayMonthTexts) {
    Bytes time = ServiceEntry(2, 2, "Hours", 20);
    // A period takes 25 bytes from byte 34 on: 16 of text, then start hour, start minute, end hour
    // and end minute among the rest. Period i begins at 34 + 25 * i, so the times of this first
    // one, 8:30 to 12:00, lie at bytes 50 to 53.
    PutText(time, 34, 16, "Morning");
    const uint8_t morning[] = {8, 30, 12, 0};
    std::copy(std::begin(morning), std::end(morning), time.begin() + 34 + 16);
    PutText(time, 34 + 25 * 5, 16, "Closed");
    Bytes date = ServiceEntry(3, 3, "Dates", 30);
    // Date periods hold month, day, month, day in the same four places. Start month 0 beside a
    // valid 24 December makes sure that each end is judged on its own.
    const uint8_t notSet[] = {0, 5, 12, 24};
    const uint8_t unset[] = {255, 1, 255, 1};
    std::copy(std::begin(notSet), std::end(notSet), date.begin() + 34 + 16);
    std::copy(std::begin(unset), std::end(unset), date.begin() + 34 + 25 + 16);
    const Sources s(ServiceData({time, date}));
    const CustomServiceTexts& t = CustomServiceReportTexts();

    const CustomServiceSource times = s.Table(CustomServiceSource::kTime);
    EXPECT_EQ(CustomText(Field(times, 0, "Description")), "Morning");
    EXPECT_EQ(CustomText(Field(times, 0, "SystemDescription")), t.timePeriodLabels[0]);
    const double start = std::get<DateValue>(Field(times, 0, "StartTime")).days;
    // A time is a day number with the clock time as its fraction: 8:30 is 510 minutes, so 510 /
    // 1440 is added to today.
    EXPECT_DOUBLE_EQ(start, CustomServiceToday() + (8 * 60 + 30) / 1440.0);
    EXPECT_DOUBLE_EQ(std::get<DateValue>(Field(times, 0, "StartTime")).days, start) << "the same day on every call";
    EXPECT_EQ(CustomInt(Field(times, 0, "bySHh")), 8);
    // A period left empty (0xFF bytes) has no times; its hour stays as given.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(Field(times, 1, "StartTime")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(Field(times, 1, "EndTime")));
    EXPECT_EQ(CustomInt(Field(times, 1, "bySHh")), 255);
    EXPECT_EQ(CustomText(Field(times, 5, "Description")), "Closed");
    EXPECT_EQ(CustomText(Field(times, 5, "SystemDescription")), t.outside + " ");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(Field(times, 5, "StartTime")));
    EXPECT_EQ(CustomInt(Field(times, 5, "Count")), 25);

    const CustomServiceSource dates = s.Table(CustomServiceSource::kDate);
    EXPECT_EQ(CustomText(Field(dates, 0, "StartDate")), t.notSet) << "start month 0";
    EXPECT_EQ(CustomText(Field(dates, 0, "EndDate")), CustomPeriodDate(12, 24, t.notSet));
    // Without this, the check above would also pass if both sides had fallen back to the not set
    // text.
    EXPECT_NE(CustomPeriodDate(12, 24, t.notSet), t.notSet);
    EXPECT_EQ(CustomText(Field(dates, 1, "StartDate")), t.notSet) << "start month 255";
    EXPECT_EQ(CustomText(Field(dates, 1, "SystemDescription")), t.datePeriodLabels[1]);
}

// A date period's month and day: a day the month lacks is no date and
// shows as not set (29 February is a day of the leap years).
TEST(console_reports_CustomData, APeriodDateIsADayOfItsMonthOrNotSet) {
    struct Case {
        uint8_t month, day;
        bool date;
    };
    const Case cases[] = {{4, 31, false}, {4, 30, true},   {2, 29, true},  {2, 30, false}, {6, 31, false},
                          {12, 31, true}, {1, 1, true},    {13, 1, false}, {0, 5, false},  {255, 1, false},
                          {5, 0, false},  {11, 31, false}, {7, 32, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day));
        const std::string shown = CustomPeriodDate(c.month, c.day, "not set");
        if (c.date) {
            std::tm tm{};
            // Year 100 in a tm is 2000, a leap year, so 29 February stands. Months count from 0
            // there, and noon keeps an hour of daylight saving from moving the date.
            tm.tm_year = 100;
            tm.tm_mon = c.month - 1;
            tm.tm_mday = c.day;
            tm.tm_hour = 12;
            tm.tm_isdst = -1;
            EXPECT_EQ(shown, CReportDate(tm, false).GetDayMonthText());
        } else {
            EXPECT_EQ(shown, "not set");
        }
    }
}

TEST(console_reports_CustomData, PasswordRowsAndServiceRowsTakeTheirCounters) {
    const Sources s(ServiceData(
        {ServiceEntry(4, 4, "Secret", 60), ServiceEntry(0, 0, "Menu", 70), ServiceEntry(2, 2, "Hours", 80)}));
    const CustomServiceSource pw = s.Table(CustomServiceSource::kPassword);
    const CustomServiceTexts& t = CustomServiceReportTexts();
    EXPECT_EQ(CustomText(Field(pw, 0, "Description")), t.passwordLabels[0]);
    EXPECT_EQ(CustomInt(Field(pw, 4, "Count")), 64);
    // From row 5 on, row and counter part ways: no input reads 60 + 6 and cancel 60 + 5, while
    // fail in row 7 is in step again.
    EXPECT_EQ(CustomText(Field(pw, 5, "Description")), t.noInput);
    EXPECT_EQ(CustomInt(Field(pw, 5, "Count")), 66) << "no input: c[6]";
    EXPECT_EQ(CustomInt(Field(pw, 6, "Count")), 65) << "cancel: c[5]";
    EXPECT_EQ(CustomInt(Field(pw, 7, "Count")), 67) << "fail: c[7]";

    const CustomServiceSource services = s.Table(CustomServiceSource::kServices);
    // The place of the no input count depends on the kind: counter 6 for the password service, 60
    // + 6, and counter 12 for the menu, behind its twelve keys, 70 + 12. The time service has
    // none, so its cell is empty.
    EXPECT_EQ(CustomInt(Field(services, 0, "NoDtmfInputCounter")), 66);
    EXPECT_EQ(CustomInt(Field(services, 1, "NoDtmfInputCounter")), 82);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(Field(services, 2, "NoDtmfInputCounter")));
    EXPECT_EQ(CustomText(Field(services, 1, "Description")), "Menu");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(Field(services, 0, "PromptMd")));
    EXPECT_TRUE(std::holds_alternative<std::string>(Field(services, 1, "PromptMd")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(Field(services, 0, "MenuRepeat")));

    const CustomServiceSource summary = s.Table(CustomServiceSource::kSummary);
    EXPECT_EQ(CustomInt(Field(summary, 5, "CstmFlag")), 255);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(Field(summary, 2, "DetailsString")));
    EXPECT_TRUE(std::holds_alternative<std::string>(Field(summary, 4, "DetailsString")));
}

TEST(console_reports_CustomData, TranslatedDayLabelsStartTheWeekOnSunday) {
    CustomServiceTexts t;
    t.Translate();
    // The short week day list starts with Monday: Sunday is its seventh item.
    EXPECT_EQ(t.dayLabels[0], text::GetSectionWordItem("REPORTS", "IDShortWeekDays", 6) + ":");
    EXPECT_EQ(t.dayLabels[1], text::GetSectionWordItem("REPORTS", "IDShortWeekDays", 0) + ":");
    const std::string period = text::GetSectionText("REPORTS.CustomServiceReport", "IDPeriod");
    // Labels are indexed from 0 but numbered from 1, so index 2 shows 3. Only the date label has a
    // space before the number.
    EXPECT_EQ(t.timePeriodLabels[2], "[" + period + "3]:");
    EXPECT_EQ(t.datePeriodLabels[2], "[" + period + " 3]:");
}
