// The token reader shared by the console's text handling.
#pragma once

#include <string>

namespace text {

// The token at position *index of source split at any of the delimiters (runs of
// delimiters count as one, no empty tokens); *index then moves on by one. Past the
// last token: an empty string and *index unchanged.
std::string GetNextToken(const std::string& source, const std::string& delimiters, int* index);

}  // namespace text
