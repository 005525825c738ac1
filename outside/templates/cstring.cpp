/*
 * Compares texts without regard to ASCII case and turns a variant into text by the kind of value
 * it holds.
 */
#include "outside/templates/cstring.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "outside/templates/variant.h"

namespace CSTR {

namespace {
// Works on ASCII letters alone and ignores the locale, so bytes of any code page from 0x80 up stay
// unchanged.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

int CString::CompareNoCase(const char* other) const {
    const std::string_view b(other ? other : "");
    const std::size_t n = std::min(m_str.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Bytes compare as unsigned, which puts those from 0x80 up after ASCII even where char is
        // signed.
        const unsigned char x = static_cast<unsigned char>(LowerAscii(m_str[i]));
        const unsigned char y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // When the common part is equal the shorter text comes first: "ab" against "ABC" gives -1.
    if (m_str.size() == b.size()) return 0;
    return m_str.size() < b.size() ? -1 : 1;
}

CString GetVariantAsString(const CVariant& value) {
    char buf[64];
    if (value.IsInteger()) {
        auto r = std::to_chars(buf, buf + sizeof buf, value.GetInt());
        return CString(buf, static_cast<std::size_t>(r.ptr - buf));
    }
    if (value.IsReal()) {
        std::to_chars_result r;
        // A VT_R4 value is narrowed to float first, so that 0.1 prints as "0.1" and not as the
        // longer digits of its double form.
        if (value.GetType() == CVariant::VT_R4)
            r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(value.GetReal()));
        else
            r = std::to_chars(buf, buf + sizeof buf, value.GetReal());
        if (r.ec != std::errc()) return CString();
        return CString(buf, static_cast<std::size_t>(r.ptr - buf));
    }
    if (value.IsDate()) {
        CVariant::DateParts p;
        if (!CVariant::SplitDate(value.GetDate(), p)) return CString();
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                      p.second);
        return CString(buf);
    }
    if (value.IsText()) return CString(value.GetText());
    return CString();
}

}  // namespace CSTR
