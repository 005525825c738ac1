/*
 * Exercises an exception object that builds its message from its own text plus an explanation
 * found by kind and value. Texts sit in a table with a fixed number of slots, and copies share a
 * slot until the last one goes; when the table is full, the object holds a shortened text itself.
 * Explanations for further kinds come from text tables that are registered for as long as their
 * objects live. The slot table, the translation source and the registered tables outlast a single
 * object, so the tests compare against a starting count or undo what they set.
 */
#include "console/document/error_object.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

using radurad::ErrorId;
using radurad::ErrorTextEntry;
using radurad::ErrorTextTable;
using radurad::Exception;

namespace {

// Ignores the key, so its text proves only that the source was asked.
std::string deviceText(const char*) {
    return "translated device failure";
}

// The two parts are joined by a newline, unless the text already ends in one ("abc\n") or is
// empty. A value with no known explanation, such as 0x12345678, leaves the text alone without a
// trailing newline.
TEST(console_shellErrorObject, MessageJoinsTextAndKindText) {
    struct {
        std::string text;
        int32_t kind;
        uint32_t value;
        std::string expected;
    } cases[] = {
        {"abc", Exception::kPlain, 0, "abc"},
        {"abc", Exception::kCom, 0x80004002u,
         "abc\nComponent-application integration failed.\nInterface not implemented or exposed in this class"},
        {"abc", Exception::kCom, 0x12345678u, "abc"},
        {"abc\n", Exception::kSystem, ENOENT, std::string("abc\n") + std::strerror(ENOENT)},
        {"open", Exception::kRuntime, EACCES, std::string("open\n") + std::strerror(EACCES)},
        {"", Exception::kDevice, 3, "Device communication failure."},
        {"", Exception::kPlain, 0, ""},
    };
    for (const auto& c : cases) {
        const Exception e(c.text, c.kind, c.value);
        EXPECT_EQ(e.GetMessage(), c.expected) << c.text << " kind " << c.kind;
    }
}

TEST(console_shellErrorObject, RuntimeKindExplainsTheErrorOfTheThrowNotOfTheCatch) {
    const Exception e("read", Exception::kRuntime, ENOSPC);
    // Changes errno between construction and reading; only the value given to the constructor can
    // still yield the ENOSPC text.
    errno = EINTR;
    EXPECT_EQ(e.GetKindText(), std::strerror(ENOSPC));
}

TEST(console_shellErrorObject, DeviceKindUsesTheTranslatedText) {
    radurad::SetExceptionTextSource(&deviceText);
    const Exception e("x", Exception::kDevice, 3);
    EXPECT_EQ(e.GetMessage(), "x\ntranslated device failure");
    // The source is global. Left set, it would replace the built-in device text that the joining
    // test expects.
    radurad::SetExceptionTextSource(nullptr);
}

TEST(console_shellErrorObject, MessageIsCutAt2047Bytes) {
    // The text alone exceeds the limit, so the kind text that would follow it is cut off entirely.
    const Exception e(std::string(3000, 'x'), Exception::kCom, 0x80004002u);
    EXPECT_EQ(e.GetMessage(), std::string(2047, 'x'));
}

TEST(console_shellErrorObject, CopiesShareOneSlotAndFreeItWithTheLast) {
    const int before = Exception::SlotsInUse();
    {
        Exception a("shared text", Exception::kPlain);
        EXPECT_TRUE(a.isShared());
        EXPECT_EQ(Exception::SlotsInUse(), before + 1);
        Exception b(a);
        Exception c("other", Exception::kPlain);
        // Slot count by step: a takes one (+1), b shares it, c takes a second (+2), and this
        // assignment frees c's, back to +1.
        c = b;  // gives up "other", shares "shared text"
        EXPECT_EQ(Exception::SlotsInUse(), before + 1);
        EXPECT_EQ(b.text(), a.text());
        EXPECT_EQ(c.GetMessage(), "shared text");
    }
    EXPECT_EQ(Exception::SlotsInUse(), before);
}

TEST(console_shellErrorObject, ThrowAndCatchByValueLeavesTheTableAsItWas) {
    const int before = Exception::SlotsInUse();
    try {
        throw Exception("thrown", Exception::kPlain);
    } catch (Exception e) {
        EXPECT_EQ(e.GetMessage(), "thrown");
    }
    EXPECT_EQ(Exception::SlotsInUse(), before);
}

TEST(console_shellErrorObject, FullTableKeepsTheFirst99CharactersInTheObjectItself) {
    std::vector<std::unique_ptr<Exception>> held;
    // Fills whatever is still free, so the test does not depend on slots already in use. The
    // vector keeps the objects, and with them their slots, alive.
    while (Exception::SlotsInUse() < Exception::kSlotCount)
        held.push_back(std::make_unique<Exception>("held " + std::to_string(held.size()), Exception::kPlain));
    const std::string longText(150, 'y');
    Exception overflow(longText, Exception::kPlain);
    EXPECT_FALSE(overflow.isShared());
    EXPECT_EQ(overflow.GetMessage(), longText.substr(0, 99));
    // A second overflow does not change the first one's text.
    Exception second(std::string(120, 'z'), Exception::kPlain);
    EXPECT_EQ(overflow.GetMessage(), longText.substr(0, 99));
    // A copy of an object without a slot must carry the shortened text along, since there is no
    // slot to share.
    Exception copy(overflow);
    EXPECT_EQ(copy.GetMessage(), longText.substr(0, 99));
    // Frees exactly one slot, which the next exception must pick up: a full table is not a lasting
    // state.
    held.pop_back();
    Exception again("gets a slot", Exception::kPlain);
    EXPECT_TRUE(again.isShared());
}

TEST(console_shellErrorObject, ExternalTextIsNotCopied) {
    static char buffer[32] = "caller's buffer";
    // The tag selects the constructor that takes no slot and leaves the text with the caller, so
    // the buffer must outlive the exception. A static one does.
    const Exception e(buffer, Exception::kPlain, 0, Exception::ExternalText{});
    EXPECT_EQ(e.text(), buffer);
    EXPECT_FALSE(e.isShared());
}

TEST(console_shellErrorTextTables, RegistrationOrderDecidesAndUnregisteringRemoves) {
    // The row with a null text ends a table; no length is passed along.
    static const ErrorTextEntry first[] = {{{7, 1}, "first"}, {{7, 2}, "only first"}, {{0, 0}, nullptr}};
    static const ErrorTextEntry second[] = {{{7, 1}, "second"}, {{7, 3}, "only second"}, {{0, 0}, nullptr}};
    EXPECT_EQ(radurad::LookupErrorText({7, 1}), nullptr);
    {
        // Both tables hold {7, 1}, and a, registered earlier, wins. {7, 3} is only in the second,
        // so a miss in one table must lead on to the next.
        ErrorTextTable a(first, 0);
        ErrorTextTable b(second, 0);
        EXPECT_STREQ(radurad::LookupErrorText({7, 1}), "first");
        EXPECT_STREQ(radurad::LookupErrorText({7, 3}), "only second");
        // Kind 7 and value 3 together form the lookup key {7, 3}.
        const Exception e("t", 7, 3);
        EXPECT_EQ(e.GetMessage(), "t\nonly second");
    }
    // Both table objects have left their scope, which took their entries out again.
    EXPECT_EQ(radurad::LookupErrorText({7, 1}), nullptr);
    EXPECT_EQ(radurad::LookupErrorText({7, 3}), nullptr);
}

}  // namespace
