// The "click" texts that path items show as their value ("Click to edit",
// "Click to change the password"). The trees keep such a value as text; a
// language switch gives it the text of the new language.
#pragma once

#include <string>

namespace schema {

// Notes the texts of the language open now (at start-up and after every
// switch, before the trees are translated again).
void RememberClickTexts();
// A value that shows a "click" text of a language noted: the text of the
// language open now (true, with `now` set).
bool ClickTextNow(const std::string& shown, std::string& now);
// Makes the trees' translation use ClickTextNow; once for the process.
void InstallClickTextTranslation();

}  // namespace schema
