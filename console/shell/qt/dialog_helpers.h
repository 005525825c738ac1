// The shared fonts of pages and dialogs and the removal of one control from
// a dialog.
#pragma once

class QFont;
class QWidget;

namespace radurad {

// Builds the normal font from the system's menu font and a bold copy; true.
bool CreateGlobalFonts();
void DeleteGlobalFonts();
// The shared fonts (the application's font before CreateGlobalFonts).
const QFont& NormalFont();
const QFont& BoldFont();

// Hides the child with the control id and makes the window that much
// shorter, moving the other children up; false when there is no such child.
bool CollapseDialogItem(QWidget* window, int controlId);

}  // namespace radurad
