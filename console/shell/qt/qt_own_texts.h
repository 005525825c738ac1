// The texts Qt draws itself (an edit field's context menu, the standard
// buttons of a button box) taken from the language file, so that they follow
// the console's language instead of staying in Qt's English.
#pragma once

#include <string>

namespace radurad {

// The language file's text for one of Qt's own texts (its translation
// context and source text); "" when the console has none for it.
std::string QtOwnText(const char* context, const char* sourceText);

// Installs the translation of Qt's own texts once for the application; every
// text is looked up when Qt asks, so it follows a language switch.
void InstallQtOwnTexts();

}  // namespace radurad
