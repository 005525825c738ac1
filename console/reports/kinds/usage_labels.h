// The label tables of the usage and status report kinds: which text of which
// template section is translated by which key. A marker row selects an area
// and a section (of the main report, or of the subreport named in key) for
// the label rows that follow; a label row names the template's text, the
// section and key of its translation, and a label hook code with its
// argument (0 when none).
#pragma once

#include "console/reports/report_base_engine.h"

#include <cstdint>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace reports {

struct UsageLabelRow {
    const char* text;
    const char* section;
    const char* key;
    int32_t hookCode;
    const char* hookArgument;
};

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

// Hands a kind's label table to the report base in the base's own entry
// type (kept for the life of the program, one copy per table).
template <class Report>
void SetUsageLabels(Report& report, const UsageLabelRow* rows) {
    if constexpr (requires { report.SetTemplateTexts(report.TemplateTexts()); }) {
        using Entry = std::remove_cv_t<std::remove_pointer_t<decltype(report.TemplateTexts())>>;
        static std::mutex lock;
        static std::vector<std::pair<const UsageLabelRow*, std::vector<Entry>>> tables;
        std::lock_guard guard(lock);
        for (const auto& [source, entries] : tables)
            if (source == rows) return report.SetTemplateTexts(entries.data());
        std::vector<Entry> entries;
        for (const UsageLabelRow* r = rows;; ++r) {
            entries.push_back(Entry{r->text, r->section, r->key, r->hookCode, r->hookArgument});
            if (!r->text) break;
        }
        tables.emplace_back(rows, std::move(entries));
        report.SetTemplateTexts(tables.back().second.data());
    }
}

}  // namespace reports
