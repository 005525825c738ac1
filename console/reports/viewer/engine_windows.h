// The texts of the report export's progress window: the renderer's English
// labels with their translations, and the translated title that replaces a
// title naming the export of records.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace reports {

inline constexpr const char* kExportProgressTitle = "Exporting Records";

// English label -> translated label.
std::map<std::string, std::string> ExportProgressTexts();
// The translated title when title names the export of records; nothing when
// it does not, or is the translated title already (so that setting it does
// not ask again).
std::optional<std::string> ExportProgressTitleFor(const std::string& title);

}  // namespace reports
