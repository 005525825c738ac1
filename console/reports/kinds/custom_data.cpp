/*
 * Turns the raw data of the custom services into seven tables of typed cells that a report reads
 * by row and column. BuildCustomServiceGroups first sorts the entry numbers by service kind; a
 * CustomServiceSource then serves one table, where Value answers the service and summary tables
 * itself and hands the other five to GroupValue, which works out the service and its slot from the
 * row number. The labels come from one shared CustomServiceTexts object, read anew for each cell,
 * so Translate has to run before the rows are read for them to show the language file's texts.
 */
#include "console/reports/kinds/custom_data.h"

#include "console/reports/report_field_readers.h"
#include "console/reports/report_fields.h"
#include "console/reports/report_kinds.h"
#include "console/text/text_lookup.h"

#include <ctime>
#include <mutex>

namespace reports {

namespace {

constexpr char kCustomDataSection[] = "REPORTS.CustomServiceReport";

// The column types and the field tables, in a namespace of their own: other
// report sources of the library name their column types alike.
namespace custom_fields {

// Value fills I4 columns with integers of several widths (int16_t, uint16_t and int32_t), so the
// cell type alone does not tell the column type.
constexpr SourceFieldType I4 = SourceFieldType::kInt;
constexpr SourceFieldType TX = SourceFieldType::kText;
constexpr SourceFieldType DT = SourceFieldType::kDate;

// Value looks up a column by its position here but chooses the content by the ordinal, so an
// ordinal must keep matching its case label. This table has the service number at ordinal 1; the
// other group tables have it at 0, and GroupValue relies on that.
constexpr SourceField kMenuFields[] = {{0, I4, "OpKey_ID"},
                                       {1, I4, "CstmService_ID"},
                                       {2, I4, "Order"},
                                       {3, I4, "KeyOperation"},
                                       {4, TX, "KeyAssignment"}};
constexpr SourceField kDayFields[] = {
    {0, I4, "CstmService_ID"}, {1, I4, "Order"}, {2, TX, "DayName"}, {3, I4, "Count"}};
constexpr SourceField kTimeFields[] = {
    {0, I4, "CstmService_ID"}, {1, TX, "SystemDescription"}, {2, TX, "Description"}, {3, I4, "Order"},
    {4, I4, "bySHh"},          {5, DT, "StartTime"},         {6, I4, "byEHh"},       {7, DT, "EndTime"},
    {8, I4, "Count"}};
// StartDate and EndDate are text, unlike the times of kTimeFields, because a date period has only
// a day and month and may show the "not set" text instead.
constexpr SourceField kDateFields[] = {{0, I4, "CstmService_ID"}, {1, TX, "SystemDescription"}, {2, TX, "Description"},
                                       {3, I4, "Order"},          {4, TX, "StartDate"},         {5, TX, "EndDate"},
                                       {6, I4, "Count"}};
constexpr SourceField kPasswordFields[] = {
    {0, I4, "CstmService_ID"}, {1, TX, "Description"}, {2, I4, "Order"}, {3, I4, "Count"}};
constexpr SourceField kServiceFields[] = {{0, I4, "CstmService_ID"},
                                          {1, I4, "CstmFlag"},
                                          {2, TX, "Description"},
                                          {3, I4, "PromptMode"},
                                          {4, TX, "PromptMd"},
                                          {5, I4, "MenuRepeat"},
                                          {6, I4, "CallXfer"},
                                          {7, I4, "WaitFirstDigit"},
                                          {8, I4, "WaitSecondDigit"},
                                          {9, I4, "NoDTMFInput"},
                                          {10, TX, "TimeOutParam"},
                                          {11, I4, "HolidayAssCounter"},
                                          {12, TX, "DescrpOfOutside"},
                                          {13, I4, "SrvAssignDateCounter"},
                                          {14, TX, "DescrpOfOutsideDateCtrl"},
                                          {15, I4, "SrvAssignTimeCounter"},
                                          {16, DT, "ClearDate"},
                                          {17, I4, "ServiceKind"},
                                          {18, I4, "AbandonCounter"},
                                          {19, I4, "AccessCounter"},
                                          {20, I4, "TotalAccessCounter"},
                                          {21, I4, "NoDtmfInputCounter"},
                                          {22, I4, "PasswsFailSrvCounter"}};
constexpr SourceField kSummaryFields[] = {{0, I4, "CstmFlag"}, {1, TX, "Description"}, {2, TX, "DetailsString"}};

}  // namespace custom_fields

// Takes the array by reference so that the length follows the table when columns are added. The
// tables have static storage, so the returned span stays valid.
template <size_t N>
std::span<const SourceField> FieldSpan(const SourceField (&fields)[N]) {
    return std::span<const SourceField>(fields, N);
}

// The index is the choice number of a menu service: 0 to 9 are the digits, 10 is "*" and 11 is
// "#". Must have as many labels as RowsPerService gives for the menu table.
const char* const kKeyLabels[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "#"};

// Days since 30 December 1899 of a civil date.
int64_t DaysOf(int year, int month, int day) {
    // January and February count as the last months of the year before, which puts the leap day at
    // the end of the counted year. 1 January 1970 is thus reckoned in 1969.
    year -= month <= 2;
    // Eras are blocks of 400 years with 146097 days each. Subtracting 399 from a negative year
    // makes the division round down instead of towards zero.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    // Day of the year counted from 1 March as 0; 1 January gives (153 * 10 + 2) / 5 + 1 - 1 = 306.
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1 January 1970 the era is 4 and doe is 135080, so 584388 + 135080 - 719468 leaves 0, and
    // the result is 25569.
    return era * 146097 + doe - 719468 + 25569;  // 25569: 1 January 1970
}

}  // namespace

std::string CustomPeriodDate(uint8_t month, uint8_t day, const std::string& notSet) {
    // The day must be one of the month's; 29 February stands (the dates
    // repeat every year, leap years among them).
    static const uint8_t kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes kMonthDays, so the order of these conditions matters.
    // 31 April or an all-zero date gives the "not set" text.
    if (month == 0 || month > 12 || day == 0 || day > kMonthDays[month - 1]) return notSet;
    std::tm tm{};
    // Year 2000, a leap year, so that 29 February is a real date; the year itself is only a
    // carrier.
    tm.tm_year = 100;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // Midday keeps the date from slipping to a neighbouring day if a daylight saving change shifts
    // the hour.
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return CReportDate(tm, false).GetDayMonthText();
}

bool CustomPeriodTimeValid(uint8_t hour, uint8_t minute) {
    // 24:00 is accepted as the end of a day, but 24:01 is not.
    return minute < 60 && (hour < 24 || (hour == 24 && minute == 0));
}

// ---------------------------------------------------------------- entries

std::string CustomServiceEntry::Name() const {
    // The name field is the 32 bytes from offset 2, so bytes 2 to 33 of the entry.
    return NameText(Field(m_b.data() + 2, 32));
}

std::string CustomServiceEntry::PeriodName(int k) const {
    // The first 16 bytes of a period are its name; the four after them hold its start and end,
    // which GroupValue reads.
    return NameText(Period(k).first(16));
}

// Reconciles the two kinds an entry carries: a kind set on one side only wins, equal kinds stand,
// and two different set kinds make the entry count as not used.
uint8_t CustomServiceEntry::ServiceKind() const {
    const uint8_t a = DefinedKind();
    const uint8_t b = ReportedKind();
    if (a == b || b == kServiceNotUsed) return a;
    if (a == kServiceNotUsed) return b;
    return kServiceNotUsed;
}

// ---------------------------------------------------------------- texts

CustomServiceTexts& CustomServiceReportTexts() {
    // One object for the whole process, created at the first call; a later Translate therefore
    // changes the cells of sources that already exist.
    static CustomServiceTexts texts;
    return texts;
}

void CustomServiceTexts::Translate() {
    // Slot 0 takes item 6 of the weekday list and slots 1 to 6 take items 0 to 5, because the day
    // counters start one day before the list does.
    for (int i = 0; i < 7; ++i)
        dayLabels[static_cast<size_t>(i)] = text::GetSectionWordItem("REPORTS", "IDShortWeekDays", (i + 6) % 7) + ":";
    const std::string period = text::GetSectionText(kCustomDataSection, "IDPeriod");
    const std::string password = text::GetSectionTextWithoutLastWord(kCustomDataSection, "IDPasswd");
    // Labels are numbered from 1 but stored from 0: the label with number 1 goes into slot 0.
    for (int k = 1; k <= 5; ++k) {
        const auto i = static_cast<size_t>(k - 1);
        timePeriodLabels[i] = "[" + period + std::to_string(k) + "]:";
        datePeriodLabels[i] = "[" + period + " " + std::to_string(k) + "]:";
        passwordLabels[i] = "[" + password + " " + std::to_string(k) + "]:";
    }
    holiday = text::GetSectionText("PARAMETERS", "IDHoliday");
    outside = text::GetSectionText(kCustomDataSection, "IDOutside");
    noInput = text::GetSectionText(kCustomDataSection, "IDNoInput");
    cancel = text::GetSectionText(kCustomDataSection, "IDCancel");
    fail = text::GetSectionText(kCustomDataSection, "IDFail");
    notSet = text::GetSectionText(kCustomDataSection, "IDStartTimeEndTime");
    const std::string accessCounts = text::GetSectionText(kCustomDataSection, "IDAccessCounts");
    static const char* const kKindKeys[] = {"IDCstmTrfMn", "IDCstmDay",  "IDCstmTime",
                                            "IDCstmDate",  "IDCstmPass", "IDCstmNone"};
    // The keys run parallel to the summary rows, so the six keys, the size of summary and the 6 in
    // CustomServiceSource::RowCount must change together.
    for (size_t i = 0; i < summary.size(); ++i) {
        summary[i].description = text::GetSectionText(kCustomDataSection, kKindKeys[i]);
        // An empty detail marks a row that has none and must stay empty; only rows that already
        // have a text get the translated one.
        if (!summary[i].detail.empty()) summary[i].detail = accessCounts;
    }
}

// ---------------------------------------------------------------- groups

int CustomServiceGroups::RowsPerService(int kind) {
    // Rows per service: 12 keys; 7 weekdays and the holiday; 5 time periods and "outside"; the
    // same for dates; 5 passwords, no input, cancel and fail. GroupValue splits row numbers by
    // these counts and its slots must cover them.
    static const int kRows[] = {12, 8, 6, 6, 8};
    return kind >= 0 && kind < 5 ? kRows[kind] : 0;
}

uint32_t CustomServiceGroups::RowCount(int kind) const {
    if (kind < 0 || kind >= 5) return 0;
    // Three menu services, for example, give 3 * 12 = 36 rows.
    return static_cast<uint32_t>(services[static_cast<size_t>(kind)].size() * RowsPerService(kind));
}

CustomServiceGroups BuildCustomServiceGroups(const CustomServiceEntries& entries) {
    CustomServiceGroups groups;
    for (int n = 0; n < entries.Count(); ++n) {
        const uint8_t kind = entries.Entry(n).ServiceKind();
        // Entries of kind 5 and above get no detail rows, though the service table still lists
        // them. The numbers are added in rising order, so the groups keep the order of the data.
        if (kind < 5) groups.services[kind].push_back(n);
    }
    return groups;
}

double LocalDateNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // A whole number of days in local time, without a time of day, so that a time can be added to
    // it.
    return static_cast<double>(DaysOf(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
}

double CustomServiceToday() {
    // Fixed at the first call for the life of the process, so start and end times carry the same
    // date even if the reading of the rows passes midnight.
    static const double today = LocalDateNow();
    return today;
}

// ---------------------------------------------------------------- tables

CustomServiceSource::CustomServiceSource(Table table, std::span<const uint8_t> data,
                                         std::shared_ptr<const CustomServiceGroups> groups)
    : m_table(table), m_entries(data), m_groups(std::move(groups)) {}

std::span<const SourceField> CustomServiceSource::Fields() const {
    switch (m_table) {
        case kMenu:
            return FieldSpan(custom_fields::kMenuFields);
        case kDay:
            return FieldSpan(custom_fields::kDayFields);
        case kTime:
            return FieldSpan(custom_fields::kTimeFields);
        case kDate:
            return FieldSpan(custom_fields::kDateFields);
        case kPassword:
            return FieldSpan(custom_fields::kPasswordFields);
        case kServices:
            return FieldSpan(custom_fields::kServiceFields);
        case kSummary:
            return FieldSpan(custom_fields::kSummaryFields);
    }
    return {};
}

uint32_t CustomServiceSource::RowCount() const {
    switch (m_table) {
        case kServices:
            return static_cast<uint32_t>(m_entries.Count());
        case kSummary:
            return 6;
        default:
            // The table value doubles as the service kind here and in GroupValue, so the first
            // five tables must be numbered like the kinds. Only these tables use the groups, which
            // must be built from the same data because their numbers index m_entries.
            return m_groups->RowCount(m_table);
    }
}

CellValue CustomServiceSource::Value(uint32_t row, size_t index) const {
    const auto fields = Fields();
    // A column or row out of range is an empty cell, not an error. The check also protects
    // GroupValue, which divides by the rows per service and indexes the group without testing
    // again.
    if (index >= fields.size() || row >= RowCount()) return std::monostate{};
    const int32_t ordinal = fields[index].ordinal;
    const CustomServiceTexts& t = CustomServiceReportTexts();
    if (m_table == kSummary) {
        const auto& s = t.summary[row];
        switch (ordinal) {
            case 0:
                return uint16_t{s.kind};
            case 1:
                return s.description;
            case 2:
                // A missing detail is an empty cell rather than an empty string.
                return s.detail.empty() ? CellValue() : CellValue(s.detail);
            default:
                return std::monostate{};
        }
    }
    if (m_table == kServices) {
        const CustomServiceEntry e = m_entries.Entry(static_cast<int>(row));
        const uint8_t kind = e.ServiceKind();
        switch (ordinal) {
            case 0:
                // The entry's own number, which the group tables repeat as CstmService_ID; it ties
                // their rows to this one.
                return static_cast<int16_t>(row);
            case 1:
                return uint16_t{kind};
            case 2:
                return e.Name();
            case 3:
                return uint16_t{e.PromptMode()};
            case 4:
                return kind == kServiceMenu ? CellValue(GetPromptLanguageText(e.PromptLanguage())) : CellValue();
            case 18:
                return e.Abandon();
            case 19:
                return e.Access();
            case 20:
                return e.TotalAccess();
            // The no-input counter sits in a different place for each kind: after the 12 keys of a
            // menu, and at 6 for a password service, the same counter that GroupValue shows in its
            // no-input row. Other kinds have none.
            case 21:
                if (kind == kServiceMenu) return e.Choice(12);
                if (kind == kServicePassword) return e.Choice(6);
                return std::monostate{};
            default:
                return std::monostate{};
        }
    }
    return GroupValue(row, ordinal);
}

CellValue CustomServiceSource::GroupValue(uint32_t row, int32_t ordinal) const {
    const CustomServiceTexts& t = CustomServiceReportTexts();
    const int per = CustomServiceGroups::RowsPerService(m_table);
    // Row 14 of the menu table: 14 / 12 = 1 picks the second menu service and 14 % 12 = 2 its key
    // "2".
    const int number = m_groups->services[m_table][row / static_cast<uint32_t>(per)];
    const int s = static_cast<int>(row % static_cast<uint32_t>(per));
    const CustomServiceEntry e = m_entries.Entry(number);
    if (m_table == kMenu) {
        switch (ordinal) {
            case 0:
                return static_cast<int32_t>(row);
            case 1:
                return static_cast<int32_t>(number);
            case 2:
                // Sorts the keys as on a telephone keypad: 1 to 9, then "*" as 10, "0" as 11 and
                // "#" as 12.
                return static_cast<int16_t>(s == 0 ? 11 : s == 11 ? 12 : s);
            case 3:
                return e.Choice(s);
            case 4:
                return std::string(kKeyLabels[s]);
            default:
                return std::monostate{};
        }
    }
    if (ordinal == 0) return static_cast<int32_t>(number);
    switch (m_table) {
        case kDay:
            switch (ordinal) {
                case 1:
                    // Slot 0 gets order 7 and slots 1 to 6 keep their number, so the order follows
                    // the weekday list of the language file; the holiday comes last as 8.
                    return static_cast<int16_t>(s < 7 ? (s + 6) % 7 + 1 : 8);
                case 2:
                    return s < 7 ? t.dayLabels[static_cast<size_t>(s)] : "[" + t.holiday + "]:";
                case 3:
                    return e.Choice(s);
                default:
                    return std::monostate{};
            }
        case kTime:
        case kDate: {
            // Slot 5 stands for calls outside the five periods. It has a name and a counter but no
            // label in the arrays, which end at slot 4, and no start or end.
            const bool outside = s == 5;
            const auto period = e.Period(s);
            const auto& labels = m_table == kTime ? t.timePeriodLabels : t.datePeriodLabels;
            switch (ordinal) {
                case 1:
                    return outside ? t.outside + " " : labels[static_cast<size_t>(s)];
                case 2:
                    return e.PeriodName(s);
                case 3:
                    return static_cast<int16_t>(s);
                default:
                    break;
            }
            if (m_table == kDate) {
                switch (ordinal) {
                    case 4:
                        // In a date period bytes 16 and 17 are the start month and day, 18 and 19
                        // the end; the time table reads the same bytes as hour and minute.
                        return outside ? CellValue() : CellValue(CustomPeriodDate(period[16], period[17], t.notSet));
                    case 5:
                        return outside ? CellValue() : CellValue(CustomPeriodDate(period[18], period[19], t.notSet));
                    case 6:
                        return e.Choice(s);
                    default:
                        return std::monostate{};
                }
            }
            // Answered before the test for the outside slot, because that row has a counter too.
            if (ordinal == 8) return e.Choice(s);
            if (outside) return std::monostate{};
            // A period whose bytes form no time (an empty one) has no start
            // or end time.
            switch (ordinal) {
                case 4:
                    // The bare hour is given even when the bytes form no valid time; only the
                    // start and end time cells become empty then.
                    return uint16_t{period[16]};
                case 5:
                    if (!CustomPeriodTimeValid(period[16], period[17])) return std::monostate{};
                    return DateValue{CustomServiceToday() + TimeOfDay(period[16], period[17]).days};
                case 6:
                    return uint16_t{period[18]};
                case 7:
                    if (!CustomPeriodTimeValid(period[18], period[19])) return std::monostate{};
                    return DateValue{CustomServiceToday() + TimeOfDay(period[18], period[19]).days};
                default:
                    return std::monostate{};
            }
        }
        case kPassword:
            switch (ordinal) {
                case 1:
                    if (s < 5) return t.passwordLabels[static_cast<size_t>(s)];
                    // Slots 5, 6 and 7 are no input, cancel and fail; the counter chosen for
                    // ordinal 3 must follow this same order.
                    return s == 5 ? t.noInput : s == 6 ? t.cancel : t.fail;
                case 2:
                    return static_cast<int16_t>(s);
                case 3:
                    // The data stores cancel at 5 and no input at 6, while the report shows no
                    // input first, so these two are swapped: slot 5 reads counter 6 and slot 6
                    // reads counter 5.
                    return e.Choice(s < 5 ? s : s == 5 ? 6 : s == 6 ? 5 : 7);
                default:
                    return std::monostate{};
            }
        default:
            return std::monostate{};
    }
}

}  // namespace reports
