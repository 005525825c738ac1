// The validator: its generic checks as tables of cases, the group frame of
// Validate, and the hardware group's ranges.
#include <gtest/gtest.h>

#include <clocale>

#include "console/schema/hardware_trees.h"
#include "console/schema/validate_params.h"
#include "tests/console/schema/schema_env.h"

using namespace schematest;
using schema::ValidateResult;

namespace {

// One node with an id and a name, for checks that name the node.
struct NodeFixture {
    CParametersTree tree;
    CParametersNode* node = nullptr;
    // The default name will do where a test reads only keys or details; tests that compare message
    // text pass their own name so that they can look for it.
    explicit NodeFixture(int32_t id, const char* name = "Test value") {
        auto* n = new CParametersNode();
        // The descriptor has to be attached before the next line, which reaches through
        // GetParameterDescriptor to store the id. Validate picks its rule by that id, while the
        // name set below only shows up in messages.
        n->SetParameterDescriptor(new CParameterDescriptor());
        n->GetParameterDescriptor()->SetID(id);
        n->SetName(name);
        node = tree.InsertItem(n);
    }
};

// The key of a result, or "" for no message.
std::string KeyOf(const ValidateResult& r) {
    // An absent result and a message with an empty key both give "", so the tables can write ""
    // for a valid text.
    return r ? r->key : std::string();
}
// The detail is the key of the reason. It stays the same when the message style changes the main
// key: MessageStyles gets the same detail under flags 0, 1, 5 and 7.
std::string DetailOf(const ValidateResult& r) {
    return r ? r->detail : std::string();
}

struct TextCase {
    std::string text;
    // Tables whose loops test only has_value put "x" here. It then stands for any refusal and is
    // not compared as a key.
    std::string key;  // expected message key, "" when valid
};

}  // namespace

TEST(schemaValidator, CheckDigitsAndNumberRange) {
    CValidateParams v;
    // A sign or a blank counts as a non-digit, while the empty text passes. Whether a field may be
    // empty is therefore left to the range check that follows.
    const TextCase digits[] = {{"", ""},
                               {"0123", ""},
                               {"12a", "IDSAllStrValidateParams_cpp1"},
                               {"-1", "IDSAllStrValidateParams_cpp1"},
                               {" 1", "IDSAllStrValidateParams_cpp1"}};
    for (const TextCase& c : digits) EXPECT_EQ(KeyOf(v.CheckDigits(nullptr, c.text)), c.key) << c.text;

    NodeFixture f(369);
    struct RangeCase {
        std::string text;
        long minimum, maximum;
        // When true, the text must consist of digits before it is read as a number. This decides
        // "5x": refused with the digits message when true, taken as 5 when false.
        bool digitsFirst;
        std::string key;
    };
    // The empty text is in range only where 0 is, so it passes 0-20 and fails 1-30. Twenty nines
    // do not fit a 64-bit long; the text must come out as out of range and not wrap round to some
    // small valid number.
    const RangeCase ranges[] = {
        {"", 0, 20, false, ""},  // atol of the empty text is 0
        {"", 1, 30, false, "IDLastErrorValidateParamsCpp05"},
        {"20", 0, 20, true, ""},
        {"21", 0, 20, true, "IDLastErrorValidateParamsCpp05"},
        {"5x", 0, 20, false, ""},  // atol reads the leading digits
        {"5x", 0, 20, true, "IDSAllStrValidateParams_cpp1"},
        {"99999999999999999999", 0, 20, false, "IDLastErrorValidateParamsCpp05"},
    };
    for (const RangeCase& c : ranges) {
        EXPECT_EQ(KeyOf(v.CheckNumberRange(f.node, c.text, c.minimum, c.maximum, c.digitsFirst)), c.key)
            << c.text << " " << c.minimum << "-" << c.maximum;
    }
    // The last message is what the last check returned.
    v.CheckNumberRange(f.node, "50", 0, 20, true);
    ASSERT_TRUE(v.GetLastMessage());
    // A check that passes also clears the message left by the failed one before it, so
    // GetLastMessage never reports a stale refusal here.
    v.CheckNumberRange(f.node, "5", 0, 20, true);
    EXPECT_FALSE(v.GetLastMessage());
}

TEST(schemaValidator, MessageStyles) {
    CValidateParams v;
    NodeFixture f(369, "Wait Time");
    struct Case {
        uint32_t flags;
        std::string key;
        std::string text;
    };
    // The flags are bits that add up. Bit 1 names the node, bit 4 adds the allowed range, and bit
    // 2 puts the text of the detail in front, split off by a blank line. So 5 is name plus range,
    // and 7 is all three.
    const Case cases[] = {
        {0, "IDLastErrorValidateParamsCpp05", Text("IDLastErrorValidateParamsCpp05")},
        {1, "IDLastErrorValidateParamsCpp04", "The value of \"Wait Time\" is not valid."},
        {5, "IDLastErrorValidateParamsCpp01", "\"Wait Time\" must lie between 0 and 20."},
        {7, "IDLastErrorValidateParamsCpp00",
         Text("IDLastErrorValidateParamsCpp07") + "\n\n\"Wait Time\" must lie between 0 and 20."},
    };
    for (const Case& c : cases) {
        v.SetFlags(c.flags);
        ValidateResult r = v.CheckNumberRange(f.node, "21", 0, 20, true);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->key, c.key) << c.flags;
        EXPECT_EQ(r->text, c.text) << c.flags;
        EXPECT_EQ(r->detail, "IDLastErrorValidateParamsCpp07");
    }
    // With name and range shown, a character refusal lists the allowed characters where a number
    // refusal would list its bounds. The x in "dx" is not among them.
    v.SetFlags(5);
    std::string text = "dx";
    ValidateResult r = v.CheckCharset(f.node, text, "0123456789D");
    EXPECT_EQ(KeyOf(r), "IDLastErrorValidateParamsCpp02");
    EXPECT_NE(r->text.find("0123456789D"), std::string::npos);
    // Bit 4 without bit 1 selects a different key from flags 5.
    v.SetFlags(4);
    text = "x";
    EXPECT_EQ(KeyOf(v.CheckCharset(f.node, text, "0")), "IDLastErrorValidateParamsCpp03");
    v.SetFlags(1);
    // SetFlags returns the value it replaces, here 1, and the validator remembers it. That is why
    // RestoreFlags needs no argument to get from 0 back to 1.
    EXPECT_EQ(v.SetFlags(0), 1u);
    v.RestoreFlags();
    EXPECT_EQ(v.GetFlags(), 1u);
}

TEST(schemaValidator, LengthAndCharset) {
    CValidateParams v;
    struct Case {
        std::string text;
        int minimum, maximum;
        const char* allowed;
        std::string key;
        std::string stored;  // the text after the check
    };
    // Letters are put in upper case in the caller's text even when the check then refuses it:
    // "12y" fails and is still left as "12Y". The last row builds its string with an explicit
    // length of 3, so the zero byte is part of the text. It must be refused, although a strchr
    // over the allowed characters would find their terminator and accept it. The literal is split
    // because "\02" would be read as a single octal escape.
    const Case cases[] = {
        {"dr", 0, 16, "0123456789*#DRFTX;,", "", "DR"},
        {"", 0, 16, "0123456789*#DRFTX;,", "", ""},
        {"12345678901234567", 0, 16, "0123456789", "IDLastErrorValidateParamsCpp05", "12345678901234567"},
        {"\xC3\xA4", 0, 1, "x", "IDLastErrorValidateParamsCpp05", "\xC3\xA4"},  // bytes are counted
        {"12y", 0, 16, "0123456789", "IDLastErrorValidateParamsCpp05", "12Y"},
        {std::string("1\0"
                     "2",
                     3),
         0, 16, "0123456789", "IDLastErrorValidateParamsCpp05",
         std::string("1\0"
                     "2",
                     3)},
    };
    for (const Case& c : cases) {
        // The check writes to its text argument, so each row works on a copy and the table keeps
        // the input for the failure output.
        std::string text = c.text;
        EXPECT_EQ(KeyOf(v.CheckLengthAndCharset(nullptr, text, c.minimum, c.maximum, c.allowed)), c.key) << c.text;
        EXPECT_EQ(text, c.stored);
    }
    // The refused character may stand first, in the middle or alone; its place makes no difference
    // to the key.
    const TextCase forbidden[] = {{"plain text", ""},
                                  {"a`b", "IDLastErrValidateParams_cpp34"},
                                  {"^", "IDLastErrValidateParams_cpp34"},
                                  {"~x", "IDLastErrValidateParams_cpp34"},
                                  {"C:\\x", "IDLastErrValidateParams_cpp34"}};
    for (const TextCase& c : forbidden) EXPECT_EQ(KeyOf(v.CheckNoForbiddenChars(nullptr, c.text)), c.key) << c.text;
    // Sixteen digits are the limit. The seventeenth gives the general invalid key, while a
    // character such as * gives the digits key, so the two causes can be told apart.
    const TextCase dial[] = {{"", ""},
                             {"0123456789012345", ""},
                             {"01234567890123456", "IDLastErrorValidateParamsCpp05"},
                             {"12*", "IDSAllStrValidateParams_cpp1"}};
    for (const TextCase& c : dial) EXPECT_EQ(KeyOf(v.ValidateDialString16(c.text)), c.key) << c.text;
}

TEST(schemaValidator, ExtensionAndCustomServiceNumbers) {
    CValidateParams v;
    // The length range in force is 2 to 5, and the empty text passes in spite of the minimum.
    // "012" is refused for its leading zero, but a lone "0" gets past that rule and fails because
    // one character is less than two.
    const TextCase extension[] = {
        {"", ""},
        {"12", ""},
        {"12345", ""},
        {"012", "IDLastErrValidateParams_cpp10"},
        {"0", "IDLastErrorValidateParamsCpp05"},  // reaches the length check
        {"123456", "IDLastErrorValidateParamsCpp05"},
        {"12a", "IDSAllStrValidateParams_cpp1"},
    };
    for (const TextCase& c : extension) EXPECT_EQ(KeyOf(v.CheckNoLeadingZero(c.text, nullptr)), c.key) << c.text;
    // A dialog's own check, without a node, after a group left the style
    // that names nodes: the message names no empty field.
    v.SetFlags(schema::MSGSTYLE_NAME);
    const ValidateResult unnamed = v.CheckNoLeadingZero("7", nullptr);
    EXPECT_EQ(KeyOf(unnamed), "IDLastErrorValidateParamsCpp05");
    ASSERT_TRUE(unnamed);
    // A template that names the node would show two adjacent quotes if it were filled with an
    // empty name, so their absence shows that the unnamed wording was chosen.
    EXPECT_EQ(unnamed->text.find("\"\""), std::string::npos) << unnamed->text;
    v.RestoreFlags();
    // The length range is state of the validator, not an argument of the check. With a minimum of
    // 1 the same "7" that was refused above now passes.
    v.SetExtensionLengthRange(1, 4);
    EXPECT_EQ(KeyOf(v.CheckNoLeadingZero("7", nullptr)), "");
    // Puts back the 2 to 5 that the validator started with.
    v.SetExtensionLengthRange(2, 5);

    NodeFixture f(1, "Service");
    v.SetFlags(1);
    // The range is 1 to 100, yet the empty text passes, so it has to be accepted before it is read
    // as the number 0. The refusals carry the key that shows the range although the flags are 1:
    // the check switches the style for its own range test.
    const TextCase service[] = {{"", ""},
                                {"1", ""},
                                {"100", ""},
                                {"0", "IDLastErrorValidateParamsCpp01"},
                                {"101", "IDLastErrorValidateParamsCpp01"},
                                {"1a", "IDSAllStrValidateParams_cpp1"}};
    for (const TextCase& c : service) EXPECT_EQ(KeyOf(v.CheckCustomServiceNumber(c.text, f.node)), c.key) << c.text;
    EXPECT_EQ(v.GetFlags(), 1u);  // restored after its own range check
}

// A value refused by a rule that goes in steps: the message of the style in
// force, the range only where the style shows it; the pause times' check
// gives the invalid-value message for every failure.
TEST(schemaValidator, StepRefusalsFollowTheMessageStyle) {
    CValidateParams v;
    NodeFixture f(520, "Off Hook Delay");
    const std::string invalid = "The value of \"Off Hook Delay\" is not valid.";
    struct Case {
        uint32_t flags;
        std::string text;
        std::string expected;
    };
    // 650 lies inside 500 to 20000 but is no multiple of 100, 25000 lies above the maximum, and
    // "6x" is no number. Under style 1 all three read the same; style 7 adds the step as the
    // reason.
    const Case cases[] = {
        {1, "650", invalid},
        {1, "25000", invalid},
        {1, "6x", invalid},
        {5, "650", "\"Off Hook Delay\" must lie between 500 and 20000."},
        {7, "650", Text("IDLastErrorValidateParamsCpp08") + "\n\n\"Off Hook Delay\" must lie between 500 and 20000."},
        {0, "650", Text("IDLastErrorValidateParamsCpp05")},
    };
    for (const Case& c : cases) {
        v.SetFlags(c.flags);
        ValidateResult r = v.CheckSignedStep(f.node, c.text, 500, 20000, 100);
        ASSERT_TRUE(r) << c.flags << " " << c.text;
        EXPECT_EQ(r->text, c.expected) << c.flags << " " << c.text;
    }
    for (uint32_t flags : {1u, 5u, 7u}) {
        v.SetFlags(flags);
        // One text for each way to fail: 150 is off the step, 50 is too small, 10000 is too large
        // and "1x" is no number.
        for (const char* text : {"150", "50", "10000", "1x"}) {
            ValidateResult pause = v.CheckStepNumber(f.node, text, 100, 9900, 100);
            ASSERT_TRUE(pause) << text;
            EXPECT_EQ(pause->key, "IDLastErrorValidateParamsCpp04") << flags << " " << text;
            EXPECT_EQ(pause->text, invalid) << flags << " " << text;
        }
    }
    v.SetFlags(1);
    // 4.55 falls between the steps 4.5 and 4.6.
    ValidateResult real = v.CheckRealStep(f.node, "4.55", 0, 9.0, 0.1);
    ASSERT_TRUE(real);
    EXPECT_EQ(real->text, invalid);
}

TEST(schemaValidator, TimeStepAndReal) {
    CValidateParams v;
    // The bounds are 5 to 59 after the colon and 0 to 99 before it: 0:04 misses the 5, 1:60
    // exceeds the 59 and 100:00 exceeds the 99. Text after a complete time is ignored, but a
    // missing colon or a minus sign is refused.
    const TextCase times[] = {{"0:05", ""},  {"99:59", ""}, {"12:30 trailing", ""},
                              {"0:04", "x"}, {"1:60", "x"}, {"100:00", "x"},
                              {"90", "x"},   {"", "x"},     {"-1:30", "x"}};
    for (const TextCase& c : times)
        EXPECT_EQ(v.CheckTime(nullptr, c.text, 5, 59, 0, 99).has_value(), !c.key.empty()) << c.text;

    // This check is stricter about form than CheckSignedStep: the empty text is refused, not read
    // as 0. A leading plus is fine, but a trailing blank or an exponent is not.
    const TextCase steps[] = {{"100", ""},    {"9900", ""}, {"+200", ""},   {"150", "x"}, {"9950", "x"},
                              {"10000", "x"}, {"50", "x"},  {"9900 ", "x"}, {"", "x"},    {"1e3", "x"}};
    for (const TextCase& c : steps)
        EXPECT_EQ(v.CheckStepNumber(nullptr, c.text, 100, 9900, 100).has_value(), !c.key.empty()) << c.text;

    v.SetFlags(7);
    struct SignedCase {
        std::string text;
        long minimum, maximum, step;
        std::string detail;
    };
    // Each cause has its own detail: not a number, out of range, off the step. A single blank is
    // refused where the empty text passes, because characters are left over that strtol did not
    // use. 300 is in range but does not fall on a step of 200.
    const SignedCase signedCases[] = {
        {"-24", -24, 6, 1, ""},
        {"+6", -24, 6, 1, ""},
        {"", -24, 6, 1, ""},  // strtol of the empty text is 0
        {"-25", -24, 6, 1, "IDLastErrValidateParams_cpp2"},
        {"3x", -24, 6, 1, "IDLastErrValidateParams_cpp1"},
        {" ", -24, 6, 1, "IDLastErrValidateParams_cpp1"},
        {"300", 200, 2800, 200, "IDLastErrorValidateParamsCpp08"},
        {"2800", 200, 2800, 200, ""},
    };
    for (const SignedCase& c : signedCases)
        EXPECT_EQ(DetailOf(v.CheckSignedStep(nullptr, c.text, c.minimum, c.maximum, c.step)), c.detail) << c.text;

    struct RealCase {
        std::string text;
        std::string detail;
    };
    // 9.05 is both too large and off the step and reports the range, so the range is tested first.
    // "nan" parses as a number and compares false with everything, so the range test must ask
    // whether the value is inside, not whether it is outside. 0.1 has no exact binary form; the
    // step test has to allow for rounding and still refuse 4.55.
    const RealCase reals[] = {
        {"4.5", ""},
        {"9", ""},
        {"0", ""},
        {"0.1", ""},
        {"9.0", ""},
        {"9.05", "IDLastErrValidateParams_cpp4"},
        {"9.1", "IDLastErrValidateParams_cpp4"},
        {"-0.1", "IDLastErrValidateParams_cpp4"},
        {"4.55", "IDLastErrorValidateParamsCpp09"},
        {"0.15", "IDLastErrorValidateParamsCpp09"},
        {"4,5", "IDLastErrValidateParams_cpp3"},
        {"abc", "IDLastErrValidateParams_cpp3"},
        {"nan", "IDLastErrValidateParams_cpp4"},
    };
    for (const RealCase& c : reals)
        EXPECT_EQ(DetailOf(v.CheckRealStep(nullptr, c.text, 0, 9.0, 0.1)), c.detail) << c.text;
}

TEST(schemaValidator, NumbersIgnoreTheProcessLocale) {
    // A locale with a decimal comma must not change what "4.5" means.
    const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"};
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the string that previous points to, so it is copied
    // before the loop below changes the locale.
    const std::string saved = previous ? previous : "C";
    bool switched = false;
    // Once one locale has been set, the short circuit stops further calls, so the first one
    // installed stays in force.
    for (const char* l : locales) switched = switched || std::setlocale(LC_NUMERIC, l) != nullptr;
    CValidateParams v;
    // EXPECT and not ASSERT, so that a failure here still reaches the line that restores the
    // locale. The locale belongs to the whole process and would otherwise leak into later tests.
    EXPECT_FALSE(v.CheckRealStep(nullptr, "4.5", 0, 9.0, 0.1));
    EXPECT_TRUE(v.CheckRealStep(nullptr, "4,5", 0, 9.0, 0.1));
    std::setlocale(LC_NUMERIC, saved.c_str());
    // Both checks have already run by now under the unchanged locale; the skip only reports that
    // the comma case was not exercised.
    if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed";
}

TEST(schemaValidator, IPAddressesAndPortLists) {
    CValidateParams v;
    NodeFixture f(431, "SMTP Server Address");
    const TextCase addresses[] = {{"192.168.0.1", ""},
                                  {"10.0.0.1", ""},
                                  {"256.1.1.1", "IDLastErrorValidateParamsCpp30"},
                                  {"255.255.255.255", "IDLastErrorValidateParamsCpp30"},
                                  {"", "IDLastErrorValidateParamsCpp30"},
                                  {"host.example", "IDLastErrorValidateParamsCpp30"}};
    for (const TextCase& c : addresses) EXPECT_EQ(KeyOf(v.CheckIPAddress(f.node, c.text)), c.key) << c.text;
    // Without a node there is no field to name, so the same kind of refusal has a different key.
    EXPECT_EQ(KeyOf(v.CheckIPAddress(nullptr, "1.2.3.999")), "IDLastErrorValidateParamsCpp31");

    // Ports run from 1 to 24. A leading comma is accepted but a trailing one is not. A single port
    // out of range and a letter share one key; a range that runs backwards, as in 8-5, shares
    // another with one whose end is too high, as in 5-25.
    const TextCase lists[] = {
        {"1,3,5-8", ""},
        {",1", ""},
        {"", ""},
        {"1-24", ""},
        {"1,,2", "IDLastErrValidateParams_cpp11"},
        {"1--2", "IDLastErrValidateParams_cpp12"},
        {"1,", "IDLastErrValidateParams_cpp13"},
        {"-3", "IDLastErrValidateParams_cpp15"},
        {"5-", "IDLastErrValidateParams_cpp15"},
        {"0", "IDLastErrValidateParams_cpp16"},
        {"25", "IDLastErrValidateParams_cpp16"},
        {"a", "IDLastErrValidateParams_cpp16"},
        {"1,25", "IDLastErrValidateParams_cpp16"},
        {"1-2-3", "IDLastErrValidateParams_cpp17"},
        {"8-5", "IDLastErrValidateParams_cpp18"},
        {"5-25", "IDLastErrValidateParams_cpp18"},
    };
    for (const TextCase& c : lists) EXPECT_EQ(KeyOf(v.CheckPortList(nullptr, c.text, 1, 24)), c.key) << c.text;
}

TEST(schemaValidator, ReplaceFirstTwoNumbers) {
    struct Case {
        std::string text, first, second;
        // Null accepts whatever numbers the text holds. Otherwise the numbers found must equal
        // these, or nothing is replaced.
        const char *expectedFirst, *expectedSecond;
        bool ok;
        std::string result;
    };
    // Both numbers must be found and matched before the text is touched: with 1 and 300 expected,
    // the 1 matches but 360 does not, and the text stays whole. In "12-12" both numbers look alike
    // and the first replacement is shorter, so the second has to be located by its position after
    // the change, not by its digits.
    const Case cases[] = {
        {"Busy Delay (1-60 min)", "2", "120", nullptr, nullptr, true, "Busy Delay (2-120 min)"},
        {"Personal Greeting Length (1-360 s)", "10", "20", "1", "360", true, "Personal Greeting Length (10-20 s)"},
        {"Personal Greeting Length (1-360 s)", "10", "20", "1", "300", false, "Personal Greeting Length (1-360 s)"},
        {"Retry (5 times)", "1", "2", nullptr, nullptr, false, "Retry (5 times)"},
        {"No numbers", "1", "2", nullptr, nullptr, false, "No numbers"},
        {"12-12", "1", "2", nullptr, nullptr, true, "1-2"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(schema::ReplaceFirstTwoNumbers(text, c.first, c.second, c.expectedFirst, c.expectedSecond), c.ok)
            << c.text;
        EXPECT_EQ(text, c.result);
    }
}

TEST(schemaValidator, ValidateRunsTheGroupFrame) {
    CValidateParams v;
    NodeFixture port(531, "Gain");
    NodeFixture zero(0);
    // A named string, because Validate can rewrite the text it is given.
    std::string bad = "9";

    // Mask 0: nothing runs, the last message is cleared.
    v.SetLastMessage(schema::ValidationMessage{"old", "old", ""});
    EXPECT_FALSE(v.Validate(port.node, bad, 0));
    EXPECT_FALSE(v.GetLastMessage());

    // Id 0 passes every group; the group leaves the message, Validate clears it.
    v.SetLastMessage(schema::ValidationMessage{"old", "old", ""});
    EXPECT_FALSE(v.ValidateHardwareParam(zero.node, bad));
    EXPECT_TRUE(v.GetLastMessage());
    EXPECT_FALSE(v.Validate(zero.node, bad, 0x7F));
    EXPECT_FALSE(v.GetLastMessage());

    // A group that ran leaves the flags at MSGSTYLE_NAME: the message names the node.
    v.SetFlags(7);
    ValidateResult r = v.Validate(port.node, bad, schema::VALIDATE_SYSTEM | schema::VALIDATE_HARDWARE);
    ASSERT_TRUE(r);
    // This is the key of style 1, not of the 7 set above: the group sets its own style and does
    // not use the caller's.
    EXPECT_EQ(r->key, "IDLastErrorValidateParamsCpp04");
    EXPECT_NE(r->text.find("Gain"), std::string::npos);
    EXPECT_EQ(v.GetFlags(), 1u);
    EXPECT_EQ(v.GetLastMessage(), r);

    // The message is the caller's copy: later checks do not change it.
    std::string good = "0";
    EXPECT_FALSE(v.Validate(port.node, good, schema::VALIDATE_HARDWARE));
    EXPECT_EQ(r->key, "IDLastErrorValidateParamsCpp04");
}

TEST(schemaValidator, HardwareRanges) {
    CHardwarePortTree tree(1);
    CGlobalParametersTree global;
    CValidateParams v;
    struct Case {
        int32_t id;
        std::string text;
        bool valid;
    };
    // Most rules are probed with a value they take and one they refuse, at a bound or off a step:
    // 522 takes -24 but not 7, and 519 takes 500 but not 450. For 518 the empty text counts as 0,
    // which is allowed, while 50 is off the step and 20100 is too large.
    const Case cases[] = {
        {517, "1", true},     {517, "9", false},   {517, "-1", false},    {518, "0", true},     {518, "20000", true},
        {518, "", true},      {518, "50", false},  {518, "20100", false}, {519, "500", true},   {519, "450", false},
        {522, "-24", true},   {522, "7", false},   {523, "2800", true},   {523, "300", false},  {528, "60", true},
        {528, "61", false},   {531, "+2", true},   {531, "3", false},     {532, "-2", true},    {533, "-20", true},
        {533, "-19", false},  {534, "9.0", true},  {534, "0.1", true},    {534, "9.1", false},  {534, "0.15", false},
        {536, "60", true},    {536, "50", false},  {539, "510", true},    {539, "505", false},  {540, "150", true},
        {540, "125", false},  {540, "50", false},  {545, "1500", true},   {545, "1200", false}, {546, "-245", true},
        {546, "-246", false}, {547, "10", true},   {549, "0", false},     {550, "5", true},     {551, "6", true},
        {552, "4.0", true},   {552, "4.5", false}, {554, "12345", true},  // flash time has no rule
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
        // Find the node with the id in one of the two trees.
        CParametersNode* node = nullptr;
        // The casts give both pointers one type, which a braced list in a range-based for needs.
        for (CParametersTree* t : {static_cast<CParametersTree*>(&tree), static_cast<CParametersTree*>(&global)}) {
            // A depth-first walk with its own stack. Missing siblings and children are pushed as
            // null and dropped when popped. The child goes on last and comes off first, so a
            // subtree is finished before the next sibling.
            std::vector<CParametersNode*> stack{t->GetRootItem()};
            while (!stack.empty() && !node) {
                CParametersNode* n = stack.back();
                stack.pop_back();
                if (!n) continue;
                // Each node visited must have a descriptor, since it is used without a test.
                if (n->GetParameterDescriptor()->GetID() == c.id) node = n;
                stack.push_back(t->GetNextSiblingItem(n));
                stack.push_back(t->GetChildItem(n));
            }
            // The second tree is searched only when the first has no node with this id.
            if (node) break;
        }
        // An id found in neither tree ends the whole test here, before the null node could reach
        // Validate.
        ASSERT_NE(node, nullptr);
        std::string text = c.text;
        EXPECT_EQ(!v.Validate(node, text, schema::VALIDATE_HARDWARE).has_value(), c.valid);
    }
    // The busy/reorder threshold takes its "none" choice text.
    std::string none = EnumText(159);
    // The choice text is not a number, so the rule must recognise it before its numeric check.
    EXPECT_FALSE(v.Validate(tree.GetParameterNodeByID("IDPortParams_1|IDPortBusyReorderThresholdTime"), none,
                            schema::VALIDATE_HARDWARE));
    EXPECT_TRUE(v.IsEnumValue(tree.GetParameterNodeByID("IDPortParams_1|IDCompressMode"), EnumText(158)));
    EXPECT_FALSE(v.IsEnumValue(tree.GetParameterNodeByID("IDPortParams_1|IDCompressMode"), "other"));
}

TEST(schemaValidator, SystemAndSecurityRules) {
    CValidateParams v;
    struct Case {
        int32_t id;
        std::string text;
        // Selects the range for ids 405 and 406: "4" is valid for 405 under type 0 but not under
        // type 2.
        int systemType;
        std::string key;     // "" when valid
        // Since "" means unchanged, a row cannot expect a check to empty the text.
        std::string stored;  // the text after the check ("" = unchanged)
    };
    const std::string invalid = "IDLastErrorValidateParamsCpp04";
    // For 391 a K may end the number but not begin it, and "K12" is stored in upper case although
    // it is refused. For 431, 33 characters give the general invalid key and not the address key,
    // which shows that the length is tested first. 604 takes at most two characters, and "1a" fits
    // that length but still fails on its letter.
    const Case cases[] = {
        {391, "k12", 0, "IDLastErrorValidateParamsCpp20", "K12"},
        {391, "12K", 0, "", ""},
        {391, "12X", 0, invalid, ""},
        {391, "123456789012345678901", 0, invalid, ""},
        {392, "s1", 0, invalid, "S1"},
        {397, "100", 0, "", ""},
        {397, "9900", 0, "", ""},
        {397, "50", 0, invalid, ""},
        {397, "150", 0, invalid, ""},
        {397, "10000", 0, invalid, ""},
        {400, "1-24", 0, "", ""},
        {408, "1,25", 0, "IDLastErrValidateParams_cpp16", ""},
        {405, "4", 0, "", ""},
        {405, "4", 2, invalid, ""},
        {405, "99", 100, "", ""},  // no voice-system type: no range to apply
        {406, "100", 10, "", ""},
        {406, "100", 3, invalid, ""},
        {431, std::string(33, '1'), 0, invalid, ""},  // the length check comes first
        {431, "10.0.0.1", 0, "", ""},
        {431, "10.0.0.256", 0, "IDLastErrorValidateParamsCpp30", ""},
        {433, "65535", 0, "", ""},
        {433, "0", 0, invalid, ""},
        {433, "65536", 0, invalid, ""},
        {376, "fx,;", 0, "", "FX,;"},
        {399, "X", 0, invalid, ""},  // the outside call setup sequence has no X
        {343, "012", 0, "IDLastErrValidateParams_cpp10", ""},
        {302, "*3313", 0, "", ""},
        {473, "#9", 0, "", ""},
        {473, "#E", 0, invalid, ""},
        {427, "24", 0, "", ""},
        {427, "25", 0, invalid, ""},
        {601, "99", 0, "", ""},
        {601, "0", 0, invalid, ""},
        {602, "1a", 0, "IDSAllStrValidateParams_cpp1", ""},
        {604, "12", 0, "", ""},
        {604, "123", 0, invalid, ""},
        {604, "1a", 0, invalid, "1A"},
        {611, "1234567890123456789", 0, "", ""},
        {606, "anything", 0, "", ""},  // passwords have no rule here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
        NodeFixture f(c.id);
        // Set for each row before Validate, so that the type of the row before does not decide
        // this row's range.
        v.SetSystemType(c.systemType);
        std::string text = c.text;
        // Both groups are switched on, so a row need not say which of them holds its rule.
        EXPECT_EQ(KeyOf(v.Validate(f.node, text, schema::VALIDATE_SYSTEM | schema::VALIDATE_SECURITY)), c.key);
        EXPECT_EQ(text, c.stored.empty() ? c.text : c.stored);
    }
}

TEST(schemaValidator, CallerRangedRules) {
    CValidateParams v;
    struct Case {
        int32_t id;
        std::string text;
        // What the pair bounds depends on the rule: for 519 and 3088 it is the value, for 3030 and
        // 2990 the number of characters. A step of 0 goes with rows whose rule has no step to
        // test.
        long first, second, step;
        bool valid;
    };
    // "7" passes for 3030 because the caller's 1 to 4 replaces the usual 2 to 5, while "07" still
    // fails on its leading zero. 442 takes lower-case letters but no X, which 3026 does take. 2962
    // has no rule, so its 0 and 0 limit nothing.
    const Case cases[] = {
        {3030, "7", 1, 4, 0, true},    {3030, "07", 1, 4, 0, false},        {3030, "12345", 1, 4, 0, false},
        {389, "10", 0, 10, 0, true},   {389, "1x", 0, 10, 0, false},        {442, "f*60tn", 0, 16, 0, true},
        {442, "FX", 0, 16, 0, false},  {519, "600", 500, 20000, 100, true}, {519, "650", 500, 20000, 100, false},
        {3088, "-3", -24, 6, 0, true}, {2990, "*33", 0, 3, 0, true},        {2990, "*331", 0, 3, 0, false},
        {3026, "1X", 0, 16, 0, true},  {2962, "anything", 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
        NodeFixture f(c.id);
        std::string text = c.text;
        EXPECT_EQ(!v.ValidateWithRange(f.node, text, c.first, c.second, c.step).has_value(), c.valid);
        // The caller's range may hold only during the call. It has to be put back after a refusal
        // as well, or the next extension check would run with the wrong lengths.
        EXPECT_EQ(v.GetExtensionLengthMin(), 2);
        EXPECT_EQ(v.GetExtensionLengthMax(), 5);
    }
}
