/*
 * Turns the texts and selections of the export option dialogs into typed fields when OK is
 * pressed. Each Accept function parses its texts with the strict field readers, shows a message
 * and returns false when one fails, and otherwise fills the caller's record. The spreadsheet area
 * list packs an area kind and a group number into one item value, which AcceptFormatOptions
 * unpacks again, so both sides must keep the same bit layout.
 */
#include "console/reports/export/export_options_logic.h"

#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/text/text_lookup.h"

#include <charconv>

namespace reports::exporting {

namespace {

constexpr const char* kAreaSection = "REPORTS.ExportOptExtended";
constexpr const char* kAreaSection2 = "REPORTS.ExportOpt";
// Marks an area without a group; it fills the whole upper half of the item value, so a real group
// number must stay below 65535.
constexpr uint32_t kNoGroup = 0xFFFFu;

// Kind 3 in group 2 gives 0x00020003; kind 4 without a group gives 0xFFFF0004.
uint32_t ItemData(uint32_t kind, uint32_t group) {
    return (group << 16) | (kind & 0xFFFFu);
}

// Strips blanks and tabs only; a line break stays and makes the parse fail.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Without a message service the refusal is silent, but the callers still return false.
void Show(radurad::MessageBoxService* boxes, const std::string& message) {
    if (boxes) boxes->Show(message, radurad::mb::kOk);
}

}  // namespace

std::vector<AreaEntry> FormatOptionAreas() {
    // The last word of the language text gives way to the group number appended below.
    const std::string groupHeader = text::GetSectionTextWithoutLastWord(kAreaSection, "IDOptExtAreaGH");
    const std::string groupFooter = text::GetSectionTextWithoutLastWord(kAreaSection2, "IDExtAreaGF");
    return {
        {text::GetSectionText(kAreaSection, "IDOptExtAreaPH"), ItemData(2, kNoGroup)},
        {text::GetSectionText(kAreaSection, "IDOptExtAreaPF"), ItemData(7, kNoGroup)},
        {text::GetSectionText(kAreaSection, "IDOptExtAreaRH"), ItemData(1, kNoGroup)},
        {text::GetSectionText(kAreaSection2, "IDExtAreaRF"), ItemData(8, kNoGroup)},
        {groupHeader + " #1", ItemData(3, 1)},
        {groupFooter + " #1", ItemData(5, 1)},
        {groupHeader + " #2", ItemData(3, 2)},
        {groupFooter + " #2", ItemData(5, 2)},
        {text::GetSectionText(kAreaSection, "IDOptExtAreaDetails"), ItemData(4, kNoGroup)},
    };
}

int DefaultAreaSelection(const std::vector<AreaEntry>& areas) {
    const std::string details = text::GetSectionText(kAreaSection, "IDOptExtAreaDetails");
    // The compare covers only the length of the details text, so a longer entry that begins with
    // it matches too.
    for (size_t i = 0; i < areas.size(); ++i) {
        if (areas[i].text.compare(0, details.size(), details) == 0) return static_cast<int>(i);
    }
    return 0;
}

std::optional<uint32_t> ParseUnsignedField(std::string_view text) {
    text = Trimmed(text);
    if (text.empty()) return std::nullopt;
    uint32_t value = 0;
    // For an unsigned type from_chars takes no sign and reports overflow, so "-1", "+5" and
    // "4294967296" give nothing. The end check refuses leftovers, as in "12a".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> ParseDoubleField(std::string_view text) {
    text = Trimmed(text);
    if (text.empty()) return std::nullopt;
    double value = 0;
    // The decimal sign is the point whatever the system's locale: "10.5" gives 10.5, while "10,5"
    // stops at the comma and is refused.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string UnsignedFieldMessage() {
    return text::GetSectionText("STRINGTABLE", "AFX_IDP_PARSE_UINT");
}
std::string DoubleFieldMessage() {
    return text::GetSectionText("STRINGTABLE", "AFX_IDP_PARSE_REAL");
}

bool AcceptPageRange(PageRangeChoice& fields, bool rangeChosen, std::string_view firstText, std::string_view lastText,
                     radurad::MessageBoxService* boxes) {
    fields.pageRange = rangeChosen;
    // Both texts are parsed before either page is stored, so an unreadable one leaves the old
    // pages in place.
    const std::optional<uint32_t> first = ParseUnsignedField(firstText);
    if (!first) {
        Show(boxes, UnsignedFieldMessage());
        return false;
    }
    const std::optional<uint32_t> last = ParseUnsignedField(lastText);
    if (!last) {
        Show(boxes, UnsignedFieldMessage());
        return false;
    }
    fields.firstPage = *first;
    fields.lastPage = *last;
    // Equal pages pass. A refused range such as 7 to 3 has already been stored in the record.
    if (fields.firstPage > fields.lastPage) {
        Show(boxes, kInvalidPageRange);
        return false;
    }
    return true;
}

bool AcceptFormatOptions(FormatOptions& fields, bool columnHeadings, bool worksheetFunctions,
                         std::string_view widthText, int widthChoice, int layoutChoice,
                         const std::vector<AreaEntry>& areas, int areaSelection, radurad::MessageBoxService* boxes) {
    // The width must parse even when the area decides the column width, and nothing is stored
    // until it has.
    const std::optional<double> width = ParseDoubleField(widthText);
    if (!width) {
        Show(boxes, DoubleFieldMessage());
        return false;
    }
    fields.columnHeadings = columnHeadings;
    fields.worksheetFunctions = worksheetFunctions;
    fields.columnWidth = *width;
    fields.widthChoice = widthChoice;
    fields.layoutChoice = layoutChoice;
    fields.constantWidth = widthChoice == 0;
    // With a constant width or no valid selection, the area kind and group number keep their
    // earlier values.
    if (!fields.constantWidth && areaSelection >= 0 && areaSelection < static_cast<int>(areas.size())) {
        const uint32_t data = areas[areaSelection].itemData;
        fields.areaKind = static_cast<int32_t>(data & 0xFFFFu);
        // An area without a group gives 65535 here, not -1, because the shift works on an unsigned
        // value.
        fields.groupNumber = static_cast<int32_t>(data >> 16);
    }
    fields.tabular = layoutChoice == 1;
    return true;
}

bool AcceptLinesPerPage(LinesPerPage& fields, std::string_view linesText, radurad::MessageBoxService* boxes) {
    const std::optional<uint32_t> lines = ParseUnsignedField(linesText);
    if (!lines) {
        Show(boxes, UnsignedFieldMessage());
        return false;
    }
    fields.lines = *lines;
    return true;
}

}  // namespace reports::exporting
