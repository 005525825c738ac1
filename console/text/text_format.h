// Formatting of translated texts that carry printf-style placeholders.
//
// A translation is outside input: its placeholders are checked against the
// arguments the calling code passes by the core library's checked formatter
// (core/foundation/textformat.h: %d %i %u %x %X %s %S %c %% with flags, width and
// precision, each placeholder matched against its argument's type, never more
// placeholders than arguments). A text that does not fit gives the not-found marker
// of its key, so a bad translation shows up on screen instead of crashing.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/textformat.h"

namespace text {

using FormatArg = vm::FormatArg;

// The formatted text, or nothing when the format does not fit the arguments.
inline std::optional<std::string> FormatChecked(std::string_view format, std::initializer_list<FormatArg> args) {
    return vm::TryFormatText(format, args);
}

// The formatted text, or the not-found marker of key when it does not fit.
std::string FormatText(std::string_view key, std::string_view format, std::initializer_list<FormatArg> args);

// Lookup and formatting in one: the text of an id name / a section key, formatted.
// A missing text gives its marker (unformatted).
std::string FormatTranslatedText(const std::string& idName, std::initializer_list<FormatArg> args);
std::string FormatSectionText(const std::string& section, const std::string& key,
                              std::initializer_list<FormatArg> args);

}  // namespace text
