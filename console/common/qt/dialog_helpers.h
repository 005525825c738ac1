// The shared fonts of pages and dialogs, the statics a dialog shows in bold
// and the removal of one control from a dialog.
#pragma once

#include <initializer_list>

class QFont;
class QWidget;

namespace radurad {

// Builds the normal font from the system's menu font and a bold copy; true.
bool CreateGlobalFonts();
void DeleteGlobalFonts();
// The shared fonts (the application's font before CreateGlobalFonts).
const QFont& NormalFont();
const QFont& BoldFont();

// The statics of these control ids (the dialog's or page's own) get the
// shared bold font when the console's skin dresses the dialog or page.
void SetBoldStatics(QWidget* dialog, std::initializer_list<int> controlIds);
// The control ids set by SetBoldStatics (the skin reads them).
constexpr char kBoldStaticsProperty[] = "raduradBoldStatics";

// Hides the child with the control id and makes the window that much
// shorter, moving the other children up; false when there is no such child.
bool CollapseDialogItem(QWidget* window, int controlId);

}  // namespace radurad
