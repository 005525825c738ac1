// The saved layout of a table or tree that is not one of the console's list
// controls: its header keeps the column widths, the hidden columns and the
// sort column under the list's name, in the same stored form as the column
// model of the console's lists (section "Settings"; columns are found by
// their titles). The layout is read when the header is bound (and again when
// the window has been built and when the titles change) and written shortly
// after the user changes it, or when the window goes, so it outlives the
// window and the program.
#pragma once

#include <string>

class QHeaderView;

namespace controls {

// Binds the header (of a QTableView's columns or a QTreeView) to the saved
// layout `name`; the header's sections must carry their titles.
void KeepColumnLayout(QHeaderView* header, const std::string& name);

}  // namespace controls
