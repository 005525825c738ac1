// Formatting translated texts: only the placeholders that fit the arguments.
#include <gtest/gtest.h>

#include "console/text/text_format.h"

namespace {

using text::FormatChecked;

// FormatChecked runs for each row while the table is built, and the loop then only compares. The
// optional keeps a refused format apart from a text that is merely empty.
TEST(console_textTextFormat, AcceptedPlaceholders) {
    struct Case {
        const char* format;
        std::optional<std::string> got;
        const char* expected;
    };
    const std::string name = "Smith";
    // The width counts the sign, so -42 in five places is "-0042". %u shows -1 as 32 bits,
    // 4294967295, while %d prints a 64-bit value in full.
    const Case cases[] = {
        {"%d of %s", FormatChecked("%d of %s", {3, name}), "3 of Smith"},
        {"%u", FormatChecked("%u", {4000000000u}), "4000000000"},
        {"%u of -1", FormatChecked("%u", {-1}), "4294967295"},
        {"%S", FormatChecked("[%S]", {"wide"}), "[wide]"},
        {"%c", FormatChecked("%c%c", {'o', 'k'}), "ok"},
        {"%%", FormatChecked("100%% %d", {5}), "100% 5"},
        {"width", FormatChecked("[%5d]", {42}), "[   42]"},
        {"left", FormatChecked("[%-5d]", {42}), "[42   ]"},
        {"zero pad negative", FormatChecked("[%05d]", {-42}), "[-0042]"},
        {"precision on text", FormatChecked("[%.3s]", {"abcdef"}), "[abc]"},
        {"precision on number", FormatChecked("[%.3d]", {7}), "[007]"},
        {"width on text", FormatChecked("[%6s]", {"ab"}), "[    ab]"},
        {"long modifier", FormatChecked("%ld %lu", {7L, 8UL}), "7 8"},
        {"plus", FormatChecked("%+d", {7}), "+7"},
        {"fewer placeholders than arguments", FormatChecked("only %s", {"a", 2}), "only a"},
        {"no placeholders", FormatChecked("plain", {}), "plain"},
        {"smallest number", FormatChecked("%d", {static_cast<long long>(INT64_MIN)}), "-9223372036854775808"},
    };
    for (const Case& c : cases) {
        // Ends the test on a refused format, because the next line dereferences the optional.
        ASSERT_TRUE(c.got.has_value()) << c.format;
        EXPECT_EQ(*c.got, c.expected) << c.format;
    }
}

TEST(console_textTextFormat, RefusedPlaceholders) {
    struct Case {
        const char* why;
        std::optional<std::string> got;
    };
    // Each row must give an empty optional instead of a partly formatted text. Surplus arguments
    // are accepted in the test above, but a placeholder without its argument is refused. The huge
    // width, 99999999999, does not fit a 32-bit int.
    const Case cases[] = {
        {"text where a number is passed", FormatChecked("%s", {5})},
        {"number where a text is passed", FormatChecked("%d", {"five"})},
        {"character where a text is passed", FormatChecked("%c", {"x"})},
        {"more placeholders than arguments", FormatChecked("%d %d", {1})},
        {"placeholder without arguments", FormatChecked("%s", {})},
        {"pointer", FormatChecked("%p", {1})},
        {"writes through %n", FormatChecked("%n", {1})},
        {"floating point", FormatChecked("%f", {1})},
        {"star width reads an argument", FormatChecked("%*d", {1, 2})},
        {"positional argument", FormatChecked("%1$s", {"a"})},
        {"dangling percent", FormatChecked("50%", {})},
        {"dangling flags", FormatChecked("%-", {1})},
        {"huge width", FormatChecked("%99999999999d", {1})},
    };
    for (const Case& c : cases) EXPECT_FALSE(c.got.has_value()) << c.why;
}

// FormatText turns a refusal into the marker of the key it was given. The number 3 does not fit
// "%s items", so the marker comes back, while "%d items" gives "3 items".
TEST(console_textTextFormat, BadTranslationGivesTheMarkerOfItsKey) {
    EXPECT_EQ(text::FormatText("IDMsgCount", "%s items", {3}), "*** IDMsgCount not found ***");
    EXPECT_EQ(text::FormatText("IDMsgCount", "%d items", {3}), "3 items");
}

}  // namespace
