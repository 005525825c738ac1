// The application's own commands without a window: when the file commands
// are enabled, the help pages (HTML files below the help folder beside the
// program, opened in the user's browser) and the About text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace radurad {

// New, Open, Save, Save As and the recent files: enabled without a core
// object or a transport engine, else exactly while the engine is not connected.
bool IsFileCommandEnabled(bool haveCore, bool haveTransport, bool connected);

// The help folder: "../HELP/<language>" beside the program for the language
// file in use (its name without ".lng"), "English (Canada)" or "French
// (Canada)" for a Canadian unit (country word 6) with an English or French
// language file; "../HELP/English" when that folder does not exist.
// activeCountry: the active document's country word, if there is one;
// primaryLanguage: the language file's primary language id, -1 when unknown.
std::string GetHelpFolder(std::optional<uint16_t> activeCountry, int32_t primaryLanguage);
std::string GetDefaultHelpPage(std::optional<uint16_t> activeCountry, int32_t primaryLanguage);

// Opens a page in the user's browser; false when it could not.
using HelpPageOpener = std::function<bool(const std::string& path)>;
void SetHelpPageOpener(HelpPageOpener opener);
// The page through the opener; false without an opener or when the page
// does not exist. An anchor is handed on after a '#'.
bool OpenHelpPage(const std::string& path, const std::string& anchor = std::string());
// The help file the last failed attempt to open help missed ("" when the
// file was there and no browser could show it, or the last attempt opened).
std::string MissingHelpFile();
void SetMissingHelpFile(const std::string& path);
// What a window says when its help could not be opened: the missing file it
// names, else that no web browser could show the page.
std::string HelpFailureText();

// The About box's text: "IDS_Radurad_cpp_Version" with the program's title,
// its version and its build date.
std::string AboutText();
// The program's name, and the unit model it was started for (its model
// folder: QMORV200 or QMORV50) when there is one: "QM-ORV Tarnwick (QM-ORV50)".
std::string ProgramTitleText();
// The status bar's unit pane: "Unit: ORV 50" for the 50 model's console,
// "Unit: ORV 200" for any other.
std::string UnitPaneText();
constexpr const char* kVersionText = "0.008";

}  // namespace radurad
