// The export option dialogs without their windows: the fields each dialog
// hands to the export routine with their defaults, the page-range check,
// the report-area list of the spreadsheet layout, and the reading of the
// numeric fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace radurad {
class MessageBoxService;
}

namespace reports::exporting {

// The message of a page range whose first page lies behind its last.
inline constexpr const char* kInvalidPageRange = "Invalid Page Range";

// Character-separated values: the texts as typed, empty or longer ones too.
struct CharSepValues {
    std::string delimiter = "\"";
    std::string separator = ",";
};

// Number and date formats of the data formats.
struct NumberDateFormat {
    bool sameDateFormats = false;
    bool sameNumberFormats = false;
};

// The page range of the PDF and rich-text exports.
struct PageRangeChoice {
    uint32_t firstPage = 1;
    uint32_t lastPage = 1;
    bool pageRange = false;
};

// Lines per page of paginated text; 0 does not paginate.
struct LinesPerPage {
    uint32_t lines = 60;
};

// The spreadsheet layout.
struct FormatOptions {
    bool columnHeadings = true;
    bool worksheetFunctions = true;
    bool constantWidth = false;
    double columnWidth = 10.0;
    int32_t areaKind = 0;
    int32_t groupNumber = 0;
    bool tabular = false;
    int widthChoice = 1;   // 0 constant width, 1 width by the objects of an area
    int layoutChoice = 0;  // 0 non-tabular, 1 tabular
};

// One entry of the area list: its text and its item data (the group number
// in the high 16 bits, all ones without a group; the area kind in the low).
struct AreaEntry {
    std::string text;
    uint32_t itemData = 0;
};
// The area list in its order, texts from the language file.
std::vector<AreaEntry> FormatOptionAreas();
// The entry the list selects at opening: the first whose text begins with
// the details text (0 when none does).
int DefaultAreaSelection(const std::vector<AreaEntry>& areas);

// The field readers of the dialogs: an unsigned 32-bit number (blanks
// around it allowed) and a floating-point number (C locale); nothing when
// the text does not hold one.
std::optional<uint32_t> ParseUnsignedField(std::string_view text);
std::optional<double> ParseDoubleField(std::string_view text);
// The framework's messages for a field that does not parse.
std::string UnsignedFieldMessage();
std::string DoubleFieldMessage();

// OK of the page-range dialog with the controls' texts: false (and the
// message shown) keeps the dialog open. The check is made whichever choice
// is selected.
bool AcceptPageRange(PageRangeChoice& fields, bool rangeChosen, std::string_view firstText, std::string_view lastText,
                     radurad::MessageBoxService* boxes);

// OK of the format options dialog with the controls' state.
bool AcceptFormatOptions(FormatOptions& fields, bool columnHeadings, bool worksheetFunctions,
                         std::string_view widthText, int widthChoice, int layoutChoice,
                         const std::vector<AreaEntry>& areas, int areaSelection, radurad::MessageBoxService* boxes);

// OK of the lines-per-page dialog.
bool AcceptLinesPerPage(LinesPerPage& fields, std::string_view linesText, radurad::MessageBoxService* boxes);

}  // namespace reports::exporting
