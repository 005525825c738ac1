// Text lookup: every visible text of the console is fetched by key from the open
// language file. A missing text never fails; it comes back as a marker text that
// shows on screen:
//   "*** <key> not found ***"   id-name and section lookups (the key, not the section)
//   "*** <n> not found ***"     lookup by number
//   "*** Error ***"             section lookup without an engine
// The derived lookups cut one part out of a section text and have markers of
// their own (kMarker... below).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

inline constexpr const char* kMarkerError = "*** Error ***";
inline constexpr const char* kMarkerNoParentheses = "***parantheses not found***";
inline constexpr const char* kMarkerNoComma = "***comma not found***";
inline constexpr const char* kMarkerNoBlank = "***blank not found***";
inline constexpr const char* kMarkerIndexTooLarge = "***index too large***";

// "*** <key> not found ***" and "*** <number> not found ***".
std::string NotFoundMarker(std::string_view key);
std::string NotFoundMarker(int32_t number);

// The text of an id name (no section). Without an engine: the not-found marker.
std::string GetTranslatedText(const std::string& idName);
// The text of a key in a section. The first call in the process starts the engine
// (InitMultilanguage) when the start-up has not done so yet.
std::string GetSectionText(const std::string& section, const std::string& key);
// The same without ever starting the engine: "*** Error ***" when none exists.
std::string GetSectionTextNoStart(const std::string& section, const std::string& key);
// The text of a registered text id number.
std::string GetTextByNumber(int32_t number);
// The text of a registered enumeration id number (a number space of its own).
std::string GetEnumTextByNumber(int32_t number);

// Derived lookups on GetSectionText.
std::string GetSectionTextCapitalized(const std::string& section, const std::string& key);
std::string GetSectionTextWithoutLastWord(const std::string& section, const std::string& key);
std::string GetSectionTextInParentheses(const std::string& section, const std::string& key);
std::string GetSectionListItem(const std::string& section, const std::string& key, int index);
std::string GetSectionWordItem(const std::string& section, const std::string& key, int index);
// Every placeholder in the text replaced by value; when there is none and a second
// placeholder is given (non-empty), every second placeholder instead. Never starts
// the engine.
std::string GetSectionTextReplaced(const std::string& section, const std::string& key, const std::string& value,
                                   const std::string& placeholder,
                                   const std::string& secondPlaceholder = std::string());
std::string GetSectionTextFromLine(const std::string& section, const std::string& key, int line);

// The cutting rules on a given text (the derived lookups apply them).
std::string CapitalizedText(std::string_view t);
std::string TextWithoutLastWord(std::string_view t);
std::string TextInParentheses(std::string_view t);
std::string TextListItem(std::string_view t, int index);  // comma-separated
std::string TextWordItem(std::string_view t, int index);  // single-blank-separated
std::string TextReplaced(std::string_view t, const std::string& value, const std::string& placeholder,
                         const std::string& secondPlaceholder);
std::string TextFromLine(std::string_view t, int line);

// Forgets that the section lookup has started the engine (with ReleaseMultilanguage).
void ResetSectionTextLatch();

}  // namespace text
