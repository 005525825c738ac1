/*
 * Translates between check-box states and the cell texts that encode them, and gives the box for
 * drawing and clicks. Toggling parses the text and writes a fresh one.
 */
#include "console/controls/models/check_cells.h"

#include <charconv>

namespace controls {

namespace {
constexpr int kChecked = 3;
constexpr int kUnchecked = 2;
}  // namespace

std::optional<int> CheckCellImage(const std::string& text) {
    if (text.size() <= 2 || text.compare(0, 2, "%%") != 0) return std::nullopt;
    int image = 0;
    const char* first = text.data() + 2;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, image);
    // Demanding that parsing reach the end rejects "%%3x"; the sign test rejects "%%-1".
    if (ec != std::errc() || end != last || image < 0) return std::nullopt;
    return image;
}

std::string CheckCellText(bool checked) {
    return "%%" + std::to_string(checked ? kChecked : kUnchecked);
}

std::optional<std::string> ToggledCheckCell(const std::string& text) {
    const std::optional<int> image = CheckCellImage(text);
    // An empty optional equals neither number, so ordinary text falls through to no result.
    if (image == kChecked) return CheckCellText(false);
    if (image == kUnchecked) return CheckCellText(true);
    return std::nullopt;
}

QRect CheckCellBox(const QRect& cell) {
    const QPoint centre = cell.center();
    return QRect(centre.x() - 6, centre.y() - 9, 12, 18);
}

}  // namespace controls
