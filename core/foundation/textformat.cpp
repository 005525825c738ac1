/*
 * Expands printf-like texts without handing the caller's format to snprintf. The parser walks the
 * format once, rebuilds each placeholder as a small specification of its own, checks it against
 * the next argument and lets snprintf format that single value. The first placeholder that fails a
 * check abandons the whole text, so no partly formatted result gets out. FormatText turns that
 * failure into the marker text.
 */
#include "core/foundation/textformat.h"

#include <cstdio>
#include <vector>

namespace vm {

// Integers are printed as 64-bit, so without the narrowing an int of -1 under %x would show
// sixteen f digits; with it the result is ffffffff. Values below INT32_MIN keep all 64 bits.
unsigned long long FormatArg::asUnsigned() const {
    if (m_kind == Kind::Unsigned) return m_u;
    // A negative 32-bit value shows as the unit's unsigned word would.
    if (m_s < 0 && m_s >= INT32_MIN) return static_cast<uint32_t>(static_cast<int32_t>(m_s));
    return static_cast<unsigned long long>(m_s);
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Formats one validated conversion; `spec` is "%" + flags/width/precision.
template <typename T>
bool appendOne(std::string& out, const std::string& spec, T value) {
    // The first call only measures. The buffer has one byte more for the terminator, which is not
    // appended. Copying by length keeps a zero character from %c in the output.
    int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (n < 0) return false;
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::snprintf(buf.data(), buf.size(), spec.c_str(), value);
    out.append(buf.data(), static_cast<size_t>(n));
    return true;
}

}  // namespace

std::optional<std::string> TryFormatText(std::string_view format, std::initializer_list<FormatArg> args) {
    std::string out;
    auto next = args.begin();
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i++];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        if (i >= format.size()) return std::nullopt;  // a lone '%' at the end
        if (format[i] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        std::string spec = "%";
        std::string flags;
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
            flags.push_back(format[i++]);
        spec += flags;
        bool hasPrecision = false;
        // Width and precision: at most four digits each, never '*'.
        int digits = 0;
        while (i < format.size() && isDigit(format[i])) {
            // The limit bounds the output one placeholder can demand: a width of 9999 passes,
            // 10000 is refused.
            if (++digits > 4) return std::nullopt;
            spec.push_back(format[i++]);
        }
        if (i < format.size() && format[i] == '.') {
            hasPrecision = true;
            spec.push_back(format[i++]);
            digits = 0;
            while (i < format.size() && isDigit(format[i])) {
                if (++digits > 4) return std::nullopt;
                spec.push_back(format[i++]);
            }
        }
        // Length modifiers carry no meaning here: every integer is formatted as 64-bit.
        int lengthChars = 0;
        // The letters are skipped, not copied to `spec`, because the matching "ll" is added below.
        // Thus %hd and %ld both become %lld.
        while (i < format.size() && (format[i] == 'l' || format[i] == 'h')) {
            if (++lengthChars > 2) return std::nullopt;
            ++i;
        }
        if (i >= format.size()) return std::nullopt;
        char conv = format[i++];
        if (next == args.end()) return std::nullopt;
        // Flag combinations whose effect C leaves undefined are refused too.
        bool textual = conv == 's' || conv == 'S' || conv == 'c';
        // Textual conversions may use only '-', and '#' is left to %x and %X. So %-10s passes,
        // while %05s and %#d are refused.
        if (flags.find_first_of(textual ? "+ #0" : "#") != std::string::npos && conv != 'x' && conv != 'X')
            return std::nullopt;
        if (conv == 'c' && hasPrecision) return std::nullopt;
        const FormatArg& arg = *next++;
        bool isInt = arg.kind() == FormatArg::Kind::Signed || arg.kind() == FormatArg::Kind::Unsigned;
        bool ok = false;
        switch (conv) {
            case 'd':
            case 'i':
                if (!isInt && arg.kind() != FormatArg::Kind::Char) return std::nullopt;
                ok = appendOne(out, spec + "lld", arg.asSigned());
                break;
            case 'u':
            case 'x':
            case 'X':
                if (!isInt && arg.kind() != FormatArg::Kind::Char) return std::nullopt;
                ok = appendOne(out, spec + "ll" + conv, arg.asUnsigned());
                break;
            case 'c':
                if (!isInt && arg.kind() != FormatArg::Kind::Char) return std::nullopt;
                // Goes through unsigned char, so an integer argument keeps only its low byte: 321
                // prints as 'A' (65).
                ok = appendOne(out, spec + "c", static_cast<int>(static_cast<unsigned char>(arg.asSigned())));
                break;
            case 's':
            case 'S': {
                if (arg.kind() != FormatArg::Kind::String) return std::nullopt;
                // The argument is a view that need not end in a zero, which %s relies on, so it is
                // copied into a string first.
                std::string text(arg.str());
                ok = appendOne(out, spec + "s", text.c_str());
                break;
            }
            default:
                return std::nullopt;
        }
        if (!ok) return std::nullopt;
    }
    return out;
}

std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args) {
    auto text = TryFormatText(format, args);
    return text ? std::move(*text) : std::string(kBadFormatText);
}

}  // namespace vm
