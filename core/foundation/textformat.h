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

    FormatArg(int v) : kind_(Kind::Signed), s_(v) {}
    FormatArg(long v) : kind_(Kind::Signed), s_(v) {}
    FormatArg(long long v) : kind_(Kind::Signed), s_(v) {}
    FormatArg(unsigned v) : kind_(Kind::Unsigned), u_(v) {}
    FormatArg(unsigned long v) : kind_(Kind::Unsigned), u_(v) {}
    FormatArg(unsigned long long v) : kind_(Kind::Unsigned), u_(v) {}
    FormatArg(char c) : kind_(Kind::Char), s_(static_cast<unsigned char>(c)) {}
    FormatArg(const char* s) : kind_(Kind::String), str_(s ? s : "") {}
    FormatArg(const std::string& s) : kind_(Kind::String), str_(s) {}
    FormatArg(std::string_view s) : kind_(Kind::String), str_(s) {}

    Kind kind() const { return kind_; }
    long long asSigned() const { return kind_ == Kind::Unsigned ? static_cast<long long>(u_) : s_; }
    unsigned long long asUnsigned() const;
    std::string_view str() const { return str_; }

private:
    Kind kind_;
    long long s_ = 0;
    unsigned long long u_ = 0;
    std::string_view str_;
};

// Formats `format` with `args`; std::nullopt when the format has a
// placeholder that is unknown or does not match its argument, or uses more
// arguments than given. Fewer placeholders than arguments is fine.
std::optional<std::string> TryFormatText(std::string_view format, std::initializer_list<FormatArg> args);

// As TryFormatText, but a bad format gives kBadFormatText.
std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace vm
