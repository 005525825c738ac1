// The custom service report data: one 240-byte entry for each of the unit's
// 100 custom services (its custom service record, the counters the unit
// keeps for it and its prompt mode), and the rows the report shows of them:
// one row a service, the services grouped by kind with one row for each
// branch (menu keys, week days, time and date periods, passwords), and the
// summary of the kinds.
#pragma once

#include "console/reports/kinds/mbxinfo_sources.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace reports {

constexpr size_t kCustomServiceEntrySize = 240;
constexpr int kCustomServices = 100;
constexpr size_t kCustomServiceDataSize = kCustomServiceEntrySize * kCustomServices;

// The kinds of custom service.
enum CustomServiceKind : uint8_t {
    kServiceMenu = 0,
    kServiceDay = 1,
    kServiceTime = 2,
    kServiceDate = 3,
    kServicePassword = 4,
    kServiceNotUsed = 255,
};

// One entry (240 bytes).
class CustomServiceEntry {
public:
    explicit CustomServiceEntry(std::span<const uint8_t, kCustomServiceEntrySize> bytes) : m_b(bytes) {}
    uint8_t DefinedKind() const { return m_b[0]; }
    uint8_t ReportedKind() const { return m_b[194]; }
    std::string Name() const;
    uint8_t PromptLanguage() const { return m_b[34]; }
    // Period entry k (0-5; 5 is "outside") of a time or date service.
    std::span<const uint8_t, 25> Period(int k) const {
        return std::span<const uint8_t, 25>(m_b.data() + 34 + 25 * static_cast<size_t>(k), 25);
    }
    std::string PeriodName(int k) const;
    // The counters' clear stamp: year - 2000, month, day, hour, minute.
    std::span<const uint8_t, 5> ClearStamp() const { return std::span<const uint8_t, 5>(m_b.data() + 188, 5); }
    uint16_t Abandon() const { return U16(196); }
    uint32_t Access() const { return U32(200); }
    uint32_t TotalAccess() const { return U32(204); }
    uint16_t Choice(int j) const { return U16(208 + 2 * static_cast<size_t>(j)); }
    uint8_t PromptMode() const { return m_b[236]; }
    // The kind the report shows: the two kind bytes when they agree or one
    // is 255, else 255.
    uint8_t ServiceKind() const;

private:
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(m_b[at] | m_b[at + 1] << 8); }
    uint32_t U32(size_t at) const {
        return static_cast<uint32_t>(m_b[at] | m_b[at + 1] << 8 | m_b[at + 2] << 16) |
               static_cast<uint32_t>(m_b[at + 3]) << 24;
    }
    std::span<const uint8_t, kCustomServiceEntrySize> m_b;
};

// The entries of a fetched buffer (at most 100; a short buffer has fewer).
class CustomServiceEntries {
public:
    explicit CustomServiceEntries(std::span<const uint8_t> data) : m_data(data) {}
    int Count() const {
        return static_cast<int>(std::min<size_t>(m_data.size() / kCustomServiceEntrySize, kCustomServices));
    }
    CustomServiceEntry Entry(int n) const {
        return CustomServiceEntry(std::span<const uint8_t, kCustomServiceEntrySize>(
            m_data.data() + kCustomServiceEntrySize * static_cast<size_t>(n), kCustomServiceEntrySize));
    }

private:
    std::span<const uint8_t> m_data;
};

// The texts of the report's rows, set at registration (English defaults
// until then).
struct CustomServiceTexts {
    std::array<std::string, 7> dayLabels{"[Sun]:", "[Mon]:", "[Tue]:", "[Wed]:", "[Thu]:", "[Fri]:", "[Sat]:"};
    std::array<std::string, 5> timePeriodLabels{
        "[Period 1]:", "[Period 2]:", "[Period 3]:", "[Period 4]:", "[Period 5]:"};
    std::array<std::string, 5> datePeriodLabels{
        "[Period 1]:", "[Period 2]:", "[Period 3]:", "[Period 4]:", "[Period 5]:"};
    std::array<std::string, 5> passwordLabels{"[Pass 1]:", "[Pass 2]:", "[Pass 3]:", "[Pass 4]:", "[Pass 5]:"};
    struct SummaryRow {
        uint8_t kind;
        std::string description;
        std::string detail;  // empty: none
    };
    std::array<SummaryRow, 6> summary{{{0, "Menu & Transfer", "[Access Counts]"},
                                       {1, "Day Control", "[Access Counts]"},
                                       {2, "Time Control", ""},
                                       {3, "Date Control", ""},
                                       {4, "Password Check", "[Access Counts]"},
                                       {255, "Not used", ""}}};
    std::string holiday{"Holiday"}, outside{"Outside"}, noInput{"No Input"}, cancel{"Cancel"}, fail{"Fail"},
        notSet{"Not Set"};

    // Translates the labels from the current language.
    void Translate();
};
CustomServiceTexts& CustomServiceReportTexts();

// The services of each kind 0-4, by ascending number.
struct CustomServiceGroups {
    std::array<std::vector<int>, 5> services;
    static int RowsPerService(int kind);
    uint32_t RowCount(int kind) const;
};
CustomServiceGroups BuildCustomServiceGroups(const CustomServiceEntries& entries);

// The tables of the report: the five kind groups (table = kind), the
// services (100 rows) and the kind summary (6 rows).
class CustomServiceSource {
public:
    enum Table { kMenu = 0, kDay = 1, kTime = 2, kDate = 3, kPassword = 4, kServices = 5, kSummary = 6 };
    CustomServiceSource(Table table, std::span<const uint8_t> data, std::shared_ptr<const CustomServiceGroups> groups);
    Table Id() const { return m_table; }
    std::span<const SourceField> Fields() const;
    uint32_t RowCount() const;
    // A row beyond the count or a field the table does not fill: empty.
    CellValue Value(uint32_t row, size_t index) const;

private:
    CellValue GroupValue(uint32_t row, int32_t ordinal) const;
    Table m_table;
    CustomServiceEntries m_entries;
    std::shared_ptr<const CustomServiceGroups> m_groups;
};

// The day-month text of a date period's month and day; notSet when the
// month is 0 or 255 or the two form no date.
std::string CustomPeriodDate(uint8_t month, uint8_t day, const std::string& notSet);
// Whether an hour and minute of a time period form a time of day (24:00 is
// the end of the day); a period left empty holds 0xFF in both.
bool CustomPeriodTimeValid(uint8_t hour, uint8_t minute);
// The local date now (days since 30 December 1899).
double LocalDateNow();
// "Today" of the time periods: the local date of the first call in the
// program run, kept for the rest of it (days since 30 December 1899).
double CustomServiceToday();

}  // namespace reports
