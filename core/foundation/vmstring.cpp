/*
 * Formats printf-style text in two passes, one to measure and one to write, so the result is never
 * cut; a null format or a failed measurement leaves the string empty.
 */
#include "core/foundation/vmstring.h"

#include <cstdio>
#include <vector>

namespace _VM {

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args) {
    m_text.clear();
    if (!format) return;
    va_list copy;
    // Measuring uses up a va_list, so it works on a copy.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0) return;
    std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    m_text.assign(buffer.data(), static_cast<std::size_t>(needed));
}

}  // namespace _VM
