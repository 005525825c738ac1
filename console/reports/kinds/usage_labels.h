// The label tables of the usage and status report kinds: which text of which
// template section is translated by which key. A marker row selects an area
// and a section (of the main report, or of the subreport named in key) for
// the label rows that follow; a label row names the template's text, the
// section and key of its translation, and a label hook code with its
// argument (0 when none).
#pragma once

#include "console/reports/report_base_engine.h"

namespace reports {

// The rows are the report base's own entries, handed to it as they stand.
using UsageLabelRow = ReportLabelEntry;

// The marker of area a, section s: "\x07\x08 a" and "\x07\x08 s".
#define VP_LABEL_MARKER(area, section, subreport) \
    { "\x07\x08 " #area, "\x07\x08 " #section, subreport, 0, nullptr }

extern const UsageLabelRow kMailboxUsageLabels[];
extern const UsageLabelRow kMessageStatusLabels[];
extern const UsageLabelRow kHourlyStatisticsLabels[];
extern const UsageLabelRow kFaxCallLabels[];
extern const UsageLabelRow kCallHandlingLabels[];
extern const UsageLabelRow kSubscriberSetupLabels[];
extern const UsageLabelRow kSecurityInfoLabels[];

}  // namespace reports
