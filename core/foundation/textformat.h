// Checked formatting of translated texts.
//
// Texts that come from a language file are used as printf-like formats, but
// a translator may write any placeholder. FormatText walks the format itself,
// accepts only %d %i %u %x %X %s %S %c %% (with flags, a width and a
// precision, and an ignored l/h/ll length), and checks every placeholder
// against the type of the argument it consumes. A format that asks for
// something else, or for more arguments than were given, yields the marker
// text instead of undefined behaviour.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace vm {

// The text shown in place of a translation whose format cannot be used:
// a broken translation is treated like a missing one.
inline constexpr const char* kBadFormatText = "*** Not found ***";

class FormatArg {
public:
    enum class Kind { Signed, Unsigned, String, Char };

    FormatArg(int v) : m_kind(Kind::Signed), m_s(v) {}
    FormatArg(long v) : m_kind(Kind::Signed), m_s(v) {}
    FormatArg(long long v) : m_kind(Kind::Signed), m_s(v) {}
    FormatArg(unsigned v) : m_kind(Kind::Unsigned), m_u(v) {}
    FormatArg(unsigned long v) : m_kind(Kind::Unsigned), m_u(v) {}
    FormatArg(unsigned long long v) : m_kind(Kind::Unsigned), m_u(v) {}
    FormatArg(char c) : m_kind(Kind::Char), m_s(static_cast<unsigned char>(c)) {}
    FormatArg(const char* s) : m_kind(Kind::String), m_str(s ? s : "") {}
    FormatArg(const std::string& s) : m_kind(Kind::String), m_str(s) {}
    FormatArg(std::string_view s) : m_kind(Kind::String), m_str(s) {}

    Kind kind() const { return m_kind; }
    long long asSigned() const { return m_kind == Kind::Unsigned ? static_cast<long long>(m_u) : m_s; }
    unsigned long long asUnsigned() const;
    std::string_view str() const { return m_str; }

private:
    Kind m_kind;
    long long m_s = 0;
    unsigned long long m_u = 0;
    std::string_view m_str;
};

// Formats `format` with `args`; std::nullopt when the format has a
// placeholder that is unknown or does not match its argument, or uses more
// arguments than given. Fewer placeholders than arguments is fine.
std::optional<std::string> TryFormatText(std::string_view format, std::initializer_list<FormatArg> args);

// As TryFormatText, but a bad format gives kBadFormatText.
std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace vm
