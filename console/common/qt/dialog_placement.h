// A dialog that holds a tree or a list keeps the size its user gave it, as
// the property sheets with a remembered placement do: under its caption in
// the same registry values, read when it shows (it opens in that size,
// centred over its owner, or maximised) and written when it closes.
#pragma once

#include <QString>

class QDialog;

namespace radurad {

// `caption`: the name of the values; the dialog's window title when empty.
void RememberDialogPlacement(QDialog* dialog, const QString& caption = QString(), const char* section = nullptr);

}  // namespace radurad
