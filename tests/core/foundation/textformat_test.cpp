#include "core/foundation/textformat.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase {
    const char* format;
    const char* expected;  // vm::kBadFormatText when the format must be refused
};

// Every case formats the same three arguments: 42, "text", -1.
const FormatCase kCases[] = {
    {"%d: %s", "42: text"},
    {"Error %5d (%-6s)", "Error    42 (text  )"},
    {"%u %s %u", "42 text 4294967295"},
    {"%x %s %X", "2a text FFFFFFFF"},
    {"%ld %S %li", "42 text -1"},
    {"%d %.2s", "42 te"},
    {"100%% %03d", "100% 042"},
    {"%c", "*"},
    {"no placeholders", "no placeholders"},
    {"", ""},
    // Refused: wrong type, unknown conversion, too many arguments, unsafe forms.
    {"%s", vm::kBadFormatText},
    {"%d %d", vm::kBadFormatText},
    {"%d %s %d %d", vm::kBadFormatText},
    {"%n", vm::kBadFormatText},
    {"%p", vm::kBadFormatText},
    {"%f", vm::kBadFormatText},
    {"%*d", vm::kBadFormatText},
    {"%99999d", vm::kBadFormatText},
    {"%d %.99999s", vm::kBadFormatText},
    {"%lld %s %llld", vm::kBadFormatText},
    {"%#d", vm::kBadFormatText},
    {"%d %0s", vm::kBadFormatText},
    {"%.2c", vm::kBadFormatText},
    {"trailing %", vm::kBadFormatText},
    {"%d trailing %-", vm::kBadFormatText},
};

TEST(CoreFoundationTextFormat, FormatsOnlyKnownPlaceholdersOfMatchingType) {
    for (const FormatCase& c : kCases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(c.expected, vm::FormatText(c.format, {42, "text", -1}));
    }
}

TEST(CoreFoundationTextFormat, ArgumentKindsAndBytesPassThrough) {
    EXPECT_EQ("x=7 y=A", vm::FormatText("x=%u y=%c", {7u, 'A'}));
    EXPECT_EQ("18446744073709551615", vm::FormatText("%u", {~0ULL}));
    // Text bytes are kept as they are (unit texts are single bytes).
    EXPECT_EQ("caf\xE9!", vm::FormatText("%s!", {std::string("caf\xE9")}));
    EXPECT_FALSE(vm::TryFormatText("%s", {}).has_value());
}

}  // namespace
