// What the port and call account report kinds share: the unit's date stamps
// as report dates and values, the texts of the group's errors, and how a
// kind reaches the template its base opened.
#pragma once

#include "console/reports/data_sources.h"
#include "console/reports/report_fields.h"
#include "console/reports/report_kinds.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace reports {

// A stamp of five bytes (year - 2000, month, day, hour, minute) as a report
// date at second 0; no validity test (the calendar normalises).
CReportDate StampReportDate(std::span<const uint8_t> stamp, bool showTime);
// A device time as a field value: its local date and time, or its report
// date text. A time that is empty or that the calendar cannot hold throws
// ReportTimeRangeError, so that the field gets no value.
ReportValue DeviceTimeValue(Field field);
std::string DeviceTimeText(Field field, bool showTime);
// A calendar time as a date parameter's text (ISO 8601, local time).
std::string DateParameterText(std::time_t value);

uint16_t ReadU16(std::span<const uint8_t> bytes, size_t offset);
uint32_t ReadU32(std::span<const uint8_t> bytes, size_t offset);

// One label of a kind's template: the text object with this text in
// section `section` of area `area` (1-based, main report) gets the
// translation of key in keySection; hook is the label hook code (0: none).
struct KindLabel {
    int32_t area;
    int32_t section;
    const char* text;
    const char* keySection;
    const char* key;
    int32_t hook;
};
// The kind's labels as the report base's label table (built once per kind
// table and kept for the run): the shown and the printed report both take it.
const ReportLabelEntry* KindLabelEntries(std::span<const KindLabel> labels);
// Hands the kind's labels to the report base, which translates them when it
// opens the template.
void SetKindLabels(CReport& report, std::span<const KindLabel> labels);

// The template the report base opened for a report; null when it has none
// (no renderer, or not opened).
reng::Report* OpenedTemplate(CReport& report);

// The unit's mailboxes in [first, last] in list order, as the document reads
// them from the unit (throws radurad::Exception when it cannot). The program
// sets the source; without one the list is empty.
using MailboxListSource = std::function<std::vector<uint32_t>(uint32_t first, uint32_t last)>;
void SetReportMailboxListSource(MailboxListSource source);
std::vector<uint32_t> ReadReportMailboxList(uint32_t first, uint32_t last);

}  // namespace reports
