// The check cells of a multi-column tree: a further-column cell whose text is
// "%%" and a number shows that image of the control's image list instead of
// text; "%%3" is a checked and "%%2" an unchecked check box, which a click in
// the cell's 12 x 18 box toggles. The owner reads the cell texts when it
// needs them.
#pragma once

#include <QRect>

#include <optional>
#include <string>

namespace controls {

// The image a cell text names ("%%7" -> 7); none for "%%" alone, letters or a
// plain number.
std::optional<int> CheckCellImage(const std::string& text);
// The text of a check cell.
std::string CheckCellText(bool checked);
// The other state of a check cell; none for any other text.
std::optional<std::string> ToggledCheckCell(const std::string& text);
// The 12 x 18 box centred on the cell in which the image is drawn and clicks count.
QRect CheckCellBox(const QRect& cell);

}  // namespace controls
