// Text lookups of the shell: every visible text comes from the open language
// file by key. A missing text gives the marker text of the text layer.
#pragma once

#include <functional>
#include <string>

namespace radurad {

// The text of a key without a section ("*** key not found ***" when missing).
std::string T(const std::string& key);
// The text of a key in a section.
std::string TS(const std::string& section, const std::string& key);

// Tests and tools may supply their own lookups (an empty function restores
// the lookups through the process-wide text engine).
using TextLookup = std::function<std::string(const std::string& section, const std::string& key)>;
void SetTextLookup(TextLookup lookup);

}  // namespace radurad
