#pragma once

#include <functional>
#include <string>

#include "console/editors/settingspages/grid_edits.h"

namespace controls {
class CAltTableCtrl;
}

namespace settingspages {

// Copy and paste between a settings grid and the clipboard, through the
// grid's edits. rowOf maps a shown row to the edits' row (the grid may be
// sorted); hidden columns take no part.
using ShownRowMap = std::function<int(int)>;

// The selected cells (or the current one) as text, columns in the order the
// header shows them.
void CopyGridCells(controls::CAltTableCtrl* grid, GridEdits& edits, const ShownRowMap& rowOf);

// The clipboard's text from the current cell on, or into the selected cells;
// gives the refusal, empty when every value was taken.
std::string PasteGridCells(controls::CAltTableCtrl* grid, GridEdits& edits, const ShownRowMap& rowOf);

}  // namespace settingspages
