/*
 * Looks up the translated labels and title of the export progress window in the program's text
 * sections.
 */
#include "console/reports/viewer/engine_windows.h"

#include "console/text/text_lookup.h"

namespace reports {

std::map<std::string, std::string> ExportProgressTexts() {
    struct Row {
        const char* english;
        const char* key;
        const char* section;
    };
    static constexpr Row kRows[] = {
        {"Cancel Exporting", "IDProgressCancel", "REPORTS.ExportProgress"},
        {"Current", "IDProgressCurrent", "REPORTS.ExportProgress"},
        {"Total", "IDTotal3", "REPORTS"},
        {"Records", "IDProgressRecords", "REPORTS.ExportProgress"},
        {"% Complete", "IDProgressPercent", "REPORTS.ExportProgress"},
    };
    std::map<std::string, std::string> out;
    // The key is the English label, so its spelling in kRows must match the window's label
    // exactly.
    for (const Row& r : kRows) out[r.english] = text::GetSectionText(r.section, r.key);
    return out;
}

std::optional<std::string> ExportProgressTitleFor(const std::string& title) {
    if (title.find(kExportProgressTitle) == std::string::npos) return std::nullopt;
    const std::string translated = text::GetSectionText("REPORTS.ExportProgress", "IDProgressTitle");
    // A translation may itself contain the English words, and would then match the search above
    // again; this test ends the repetition.
    if (title == translated) return std::nullopt;
    return translated;
}

}  // namespace reports
