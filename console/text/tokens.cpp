/*
 * Cuts one token out of a string, counting from the start on every call, so a caller reads the
 * next token by passing the same index variable again.
 */
#include "console/text/tokens.h"

namespace text {

std::string GetNextToken(const std::string& source, const std::string& delimiters, int* index) {
    if (!index) return std::string();
    int position = 0;
    size_t at = 0;
    while (true) {
        at = source.find_first_not_of(delimiters, at);
        if (at == std::string::npos) return std::string();
        const size_t end = source.find_first_of(delimiters, at);
        // With "a,,b" split at commas, index 1 gives "b" and becomes 2.
        if (position == *index) {
            ++*index;
            return source.substr(at, end == std::string::npos ? std::string::npos : end - at);
        }
        ++position;
        if (end == std::string::npos) return std::string();
        at = end;
    }
}

}  // namespace text
