// Small text operations shared by the console's dialogs: data validation whose
// messages come from the language file, the texts of the standard edit commands
// and the token reader.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "console/text/tokens.h"

namespace controls {

// The standard edit commands and their keys in "STRINGTABLE", in registration order.
struct EditCommandText {
    int command;
    const char* key;
};
inline constexpr EditCommandText kEditCommands[] = {
    {57643, "ID_EDIT_UNDO"},  {57635, "ID_EDIT_CUT"},   {57634, "ID_EDIT_COPY"},
    {57637, "ID_EDIT_PASTE"}, {57632, "ID_EDIT_CLEAR"}, {57642, "ID_EDIT_SELECT_ALL"},
};

// Help ids of the validation message boxes.
constexpr int kHelpIdStringSize = 61716;
constexpr int kHelpIdRange = 61714;

// One data exchange: saving (and validating) or loading.
struct DataExchange {
    bool saveAndValidate = true;
    bool failed = false;  // set by a failing check
    std::string message;  // the failure's text (shown by the window)
    int helpId = 0;
    std::optional<int> editLimit;  // the limit a passing max-chars check puts on its edit
};

// The characters of a UTF-8 text (a text that is not UTF-8: its bytes).
size_t Utf8Length(const std::string& text);
// The longest start of the text of at most maxBytes bytes that ends at a
// character's end (a text that is not UTF-8 is cut at the byte).
std::string CutToBytes(const std::string& text, size_t maxBytes);

// Fails the exchange while saving when the text is longer than maxChars
// bytes, the unit's limit (a text of characters of more than one byte gets a
// message in bytes); otherwise limits the edit to maxChars.
void DDV_TranslatedMaxChars(DataExchange& dx, const std::string& value, int maxChars);
void DDV_TranslatedMinMaxUInt(DataExchange& dx, unsigned value, unsigned minValue, unsigned maxValue);
void DDV_TranslatedMinMaxInt(DataExchange& dx, int value, int minValue, int maxValue);

// A "STRINGTABLE" text split at its first line feed: the status-bar prompt before
// it, the menu text after it (no line feed: all of it is the menu text).
struct CommandTexts {
    std::string prompt;
    std::string menuText;
};
CommandTexts SplitCommandText(const std::string& text);
// Registers the six edit commands with their translated texts under the profile
// (the application's profile when empty), replacing items of the same ids.
void SetupEditCommandTexts(const std::string& profile = std::string());

// The token reader (console/text/tokens.h).
using text::GetNextToken;

}  // namespace controls
