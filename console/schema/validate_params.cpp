#include "console/schema/validate_params.h"

#include <arpa/inet.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "console/schema/schema_text.h"
#include "console/schema/system_parameters.h"
#include "outside/templates/memstream.h"
#include "outside/templates/paramtree.h"

using schema::ValidateResult;
using schema::ValidationMessage;

namespace {

// The mailbox-number length of an administration table that sets none.
constexpr int kNumberLengthUnset = 255;
// The longer of the two remote call-forwarding number lengths.
constexpr int kLongRemoteForwardNumber = 24;

// Written out instead of using isspace, whose answer depends on the locale and which is undefined
// for a negative char, such as a byte of a UTF-8 text where char is signed.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
// Only the ten ASCII digits count, in any locale; AllDigits, ParseLong and ReplaceFirstTwoNumbers
// all rest on this one test.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A signed decimal integer at `text`, as strtol reads it in the C locale:
// blanks, a sign, digits. `end` is the index after the number, 0 when no digits
// were found. Values beyond the range of long are clamped.
long ParseLong(const std::string& text, size_t& end) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    // Takes at most one sign. In "+-5" the plus is consumed, the minus is no digit, and the text
    // counts as holding no number.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Remembers where the digits have to begin, so that blanks or a sign alone can be told from a
    // number further down.
    const size_t digits = i;
    long value = 0;
    bool overflow = false;
    while (i < text.size() && IsDigit(text[i])) {
        const int d = text[i++] - '0';
        // Tests before multiplying, because signed overflow is undefined. With a 64-bit long,
        // value 922337203685477580 followed by the digit 7 passes and gives exactly LONG_MAX;
        // followed by an 8 the limit drops to 922337203685477579 and overflow is set. The loop
        // still consumes the remaining digits, so `end` lies behind the whole number.
        if (!overflow && value > (LONG_MAX - d) / 10) overflow = true;
        if (!overflow) value = value * 10 + d;
    }
    // No digit was read. Blanks and a sign that were skipped do not count, so `end` goes back to 0
    // and the caller sees the text as unconverted.
    if (i == digits) {
        end = 0;
        return 0;
    }
    end = i;
    // The clamped ends lie outside the ranges in the rule tables, so an overlong number fails its
    // range check instead of wrapping into it.
    if (overflow) return negative ? LONG_MIN : LONG_MAX;
    return negative ? -value : value;
}

// atol: the number at the start of the text, 0 when there is none.
long Atol(const std::string& text) {
    // The end position is dropped, so "12ab" reads as 12 and "ab" as 0. A caller that must refuse
    // trailing text has to run AllDigits or CheckDigits as well.
    size_t end = 0;
    return ParseLong(text, end);
}

// strtod in the C locale: blanks, then a decimal number. `end` as ParseLong.
double ParseDouble(const std::string& text, size_t& end) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    size_t start = i;
    // from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by hand
    // before it is called.
    if (i < text.size() && text[i] == '+') start = ++i;
    double value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    // from_chars always reads a point as the decimal separator, whatever the locale. The general
    // format takes "2.5" as well as "25e-1".
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // The second half refuses "+-5": the plus was skipped above, and from_chars would otherwise
    // accept the minus that follows it.
    if (ptr == first || (start > 0 && text[start - 1] == '+' && start < text.size() && text[start] == '-')) {
        end = 0;
        return 0;
    }
    // from_chars leaves the value untouched when the result does not fit. An infinity with the
    // sign of the text takes its place, and no finite range accepts that.
    if (ec == std::errc::result_out_of_range) value = text[start] == '-' ? -HUGE_VAL : HUGE_VAL;
    end = static_cast<size_t>(ptr - text.data());
    return value;
}

// An empty text counts as all digits. Callers that need a number have to refuse it separately, or
// let it read as 0 and fail a range that starts at 1.
bool AllDigits(const std::string& text) {
    for (char c : text)
        if (!IsDigit(c)) return false;
    return true;
}

// A null node gives an empty name, so the message builders can call this without testing the node
// first.
std::string NodeName(const CParametersNode* node) {
    return node ? node->GetName().str() : std::string();
}

// Yields 0 for a null node and for a node without a descriptor. No rule table has a row for 0, and
// BeginGroup takes it as the sign that there is nothing to check.
int32_t NodeId(const CParametersNode* node) {
    return node && node->GetParameterDescriptor() ? node->GetParameterDescriptor()->GetID() : 0;
}

// Tokens of `text` split at `delimiters`; consecutive delimiters count as one.
std::vector<std::string> Tokens(const std::string& text, const char* delimiters) {
    // Every token holds at least one character: "1,,2" gives "1" and "2", and delimiters at either
    // end add nothing. CheckPortList relies on this when it looks at the first and last character
    // of an element, but it has to detect doubled delimiters before splitting, as they are gone
    // afterwards.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = text.find_first_not_of(delimiters, i);
        if (start == std::string::npos) break;
        size_t stop = text.find_first_of(delimiters, start);
        if (stop == std::string::npos) stop = text.size();
        out.push_back(text.substr(start, stop - start));
        i = stop;
    }
    return out;
}

}  // namespace

namespace schema {

// Rewrites the limits inside a parameter name. With "1" and "5", "(0-20 s)" becomes "(1-5 s)". The
// expected texts, where given, must match the digits already there, so a name holding other
// numbers is left alone.
bool ReplaceFirstTwoNumbers(std::string& text, const std::string& first, const std::string& second,
                            const char* expectedFirst, const char* expectedSecond) {
    // All edits go to a copy. If the second number is missing or not the expected one, the
    // caller's text stays as it was and is never left half replaced.
    std::string copy = text;
    size_t pos = 0;
    auto replaceRun = [&](const std::string& by, const char* expected) {
        while (pos < copy.size() && !IsDigit(copy[pos])) ++pos;
        if (pos >= copy.size()) return false;
        size_t stop = pos;
        while (stop < copy.size() && IsDigit(copy[stop])) ++stop;
        // Compares the digits as text, not as a value, so an expected "5" does not match "05".
        if (expected && copy.compare(pos, stop - pos, expected) != 0) return false;
        copy.replace(pos, stop - pos, by);
        // Steps over the text just inserted; without this its digits would be taken for the second
        // number. In "(0-20 s)" the first run sits at index 1, the position moves to 2, and the
        // next run found is "20".
        pos += by.size();
        return true;
    };
    // The order matters: the second search starts where the first one stopped, and it does not run
    // at all when the first fails.
    if (!replaceRun(first, expectedFirst) || !replaceRun(second, expectedSecond)) return false;
    text = std::move(copy);
    return true;
}

}  // namespace schema

CValidateParams::CValidateParams() = default;
// Starts with the low sixteen flag bits set. They hold until something calls SetFlags, which every
// group validator does through BeginGroup.
CValidateParams::CValidateParams(schema::ITreeValidation* treeControl) : m_treeControl(treeControl), m_flags(0xFFFF) {}
CValidateParams::~CValidateParams() = default;

// Built on the first call and the same object for every caller, so the flags, the extension range
// and the last message left by one check are what the next one finds.
CValidateParams& GetValidateParams() {
    static CValidateParams validator;
    return validator;
}

bool CValidateParams::ValidateTree() {
    // Without a tree control there is nothing to ask, and the tree counts as valid.
    return m_treeControl ? m_treeControl->ValidateTreeItems() : true;
}

// Remembers one earlier value only. A second call before the flags are restored overwrites the
// saved one, so a nested change has to keep the returned value itself.
uint32_t CValidateParams::SetFlags(uint32_t flags) {
    m_savedFlags = m_flags;
    m_flags = flags;
    return m_savedFlags;
}

// Sets the limits that CheckNoLeadingZero applies to the number of digits. They stay in force for
// later checks, so a caller with other limits has to put 2 and 5 back, as WithExtensionRange does.
void CValidateParams::SetExtensionLengthRange(int minimum, int maximum) {
    m_extMin = minimum;
    m_extMax = maximum;
}

// An engaged result means failure. That is why the checks are chained as "if (auto m = ...) return
// m": the first message found ends the chain. The message starts without a detail key;
// RangeMessage adds one afterwards.
ValidateResult CValidateParams::Fail(const char* key, std::string text) {
    m_last = ValidationMessage{key, std::move(text), {}};
    return m_last;
}

// Clearing the last message matters where an inner check has failed but the value is accepted for
// another reason, as in ValidateMailboxOrGroupNumber.
ValidateResult CValidateParams::Pass() {
    m_last.reset();
    return std::nullopt;
}

// Also the fallback of RangeMessage and CharsetMessage when the flags do not ask for the limits or
// the allowed characters.
ValidateResult CValidateParams::InvalidValue(const CParametersNode* node) {
    // A check run without a node has no name to give: the message would
    // quote an empty one.
    if ((m_flags & schema::MSGSTYLE_NAME) && node)
        return Fail("IDLastErrorValidateParamsCpp04",
                    schema::FormatTranslatedText("IDLastErrorValidateParamsCpp04", {NodeName(node)}));
    // The wording without a name, used when the flags leave the name out or when there is no node
    // to take it from.
    return Fail("IDLastErrorValidateParamsCpp05", schema::GetTranslatedText("IDLastErrorValidateParamsCpp05"));
}

// Picks one of three wordings by the flags. During a group validation BeginGroup has set the name
// flag alone, so the plain wording is the usual one; CheckCustomServiceNumber asks for name and
// range and gets the second.
ValidateResult CValidateParams::RangeMessage(const CParametersNode* node, const char* detailKey, long minimum,
                                             long maximum) {
    const uint32_t all = schema::MSGSTYLE_NAME | schema::MSGSTYLE_DETAIL | schema::MSGSTYLE_RANGE;
    const uint32_t nameRange = schema::MSGSTYLE_NAME | schema::MSGSTYLE_RANGE;
    // Comparing the masked flags with the full mask requires all three bits. A bare "and" would
    // already be satisfied by one of them.
    if ((m_flags & all) == all) {
        const std::string detail = schema::GetTranslatedText(detailKey);
        Fail(
            "IDLastErrorValidateParamsCpp00",
            schema::FormatTranslatedText("IDLastErrorValidateParamsCpp00", {detail, NodeName(node), minimum, maximum}));
    } else if ((m_flags & nameRange) == nameRange) {
        Fail("IDLastErrorValidateParamsCpp01",
             schema::FormatTranslatedText("IDLastErrorValidateParamsCpp01", {NodeName(node), minimum, maximum}));
    } else {
        // The rows' names carry their range ("(0-20 s)"): the message names the row.
        InvalidValue(node);
    }
    // Each branch above ends in Fail, so m_last holds a message here and may be dereferenced. The
    // detail key tells a caller why the value was refused even when the wording only names the
    // parameter.
    m_last->detail = detailKey;
    return m_last;
}

// With name and range flags the message gives the parameter and the allowed characters, with the
// range flag alone only the characters, and otherwise just that the value is invalid.
ValidateResult CValidateParams::CharsetMessage(const CParametersNode* node, const char* allowed) {
    const uint32_t nameRange = schema::MSGSTYLE_NAME | schema::MSGSTYLE_RANGE;
    if ((m_flags & nameRange) == nameRange)
        return Fail("IDLastErrorValidateParamsCpp02",
                    schema::FormatTranslatedText("IDLastErrorValidateParamsCpp02", {NodeName(node), allowed}));
    if (m_flags & schema::MSGSTYLE_RANGE)
        return Fail("IDLastErrorValidateParamsCpp03",
                    schema::FormatTranslatedText("IDLastErrorValidateParamsCpp03", {allowed}));
    return InvalidValue(node);
}

// The text must equal one of the descriptor's choice texts exactly, including case. With no node
// or descriptor the answer is false, and the caller goes on to its numeric check.
bool CValidateParams::IsEnumValue(const CParametersNode* node, const std::string& text) const {
    const CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    if (!d) return false;
    for (int i = 0; i < d->GetEnumCount(); ++i)
        if (d->GetEnumAsStringAt(i).str() == text) return true;
    return false;
}

// An empty text passes, while a sign, a blank or a decimal point fails. Rules that refuse an empty
// value do so through a later range, length or lookup.
ValidateResult CValidateParams::CheckDigits(const CParametersNode*, const std::string& text) {
    if (!AllDigits(text))
        return Fail("IDSAllStrValidateParams_cpp1", schema::GetTranslatedText("IDSAllStrValidateParams_cpp1"));
    return Pass();
}

ValidateResult CValidateParams::CheckNumberRange(const CParametersNode* node, const std::string& text, long minimum,
                                                 long maximum, bool digitsFirst) {
    if (digitsFirst) {
        if (auto m = CheckDigits(node, text)) return m;
    }
    const long value = Atol(text);
    if (value < minimum || value > maximum)
        return RangeMessage(node, "IDLastErrorValidateParamsCpp07", minimum, maximum);
    return Pass();
}

// Both limits are included. The length is counted in bytes, so a character stored as several bytes
// counts several times.
ValidateResult CValidateParams::CheckLength(const CParametersNode* node, const std::string& text, int minimum,
                                            int maximum) {
    // Converted to a signed type so that both comparisons are made between signed numbers.
    const long length = static_cast<long>(text.size());
    if (length < minimum || length > maximum)
        return RangeMessage(node, "IDLastErrorValidateParamsCpp06", minimum, maximum);
    return Pass();
}

// Turns the text into capitals first and keeps it so even when the check then fails. The allowed
// sets therefore list capital letters only: "9t,123" becomes "9T,123" and passes a set that
// contains T and the comma.
ValidateResult CValidateParams::CheckCharset(const CParametersNode* node, std::string& text, const char* allowed) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // A null set is treated as an empty one, which any non-empty text fails.
    const char* set = allowed ? allowed : "";
    // The zero character needs its own test, because strchr finds the terminator of the set and
    // would report it as allowed.
    for (char c : text)
        if (c == '\0' || !std::strchr(set, c)) return CharsetMessage(node, set);
    return Pass();
}

ValidateResult CValidateParams::CheckLengthAndCharset(const CParametersNode* node, std::string& text, int minimum,
                                                      int maximum, const char* allowed) {
    // Length comes first, so a text of the wrong length is refused before it is changed to
    // capitals.
    if (auto m = CheckLength(node, text, minimum, maximum)) return m;
    return CheckCharset(node, text, allowed);
}

ValidateResult CValidateParams::CheckAlwaysValid(const CParametersNode*, const std::string&) {
    return Pass();
}

ValidateResult CValidateParams::CheckNoForbiddenChars(const CParametersNode*, const std::string& text) {
    // The literal stands for four characters; the doubled backslash is a single one.
    if (text.find_first_of("`^~\\") != std::string::npos)
        return Fail("IDLastErrValidateParams_cpp34", schema::GetTranslatedText("IDLastErrValidateParams_cpp34"));
    return Pass();
}

// Does more than its name says: it refuses a leading zero, then anything but digits, then a length
// outside the current extension range. With the standing range of 2 to 5, "0123" fails on the
// zero, "12a" on the digits and "1" on the length, while "205" passes. An empty text passes, so
// rules that need an extension have to test for that themselves.
ValidateResult CValidateParams::CheckNoLeadingZero(const std::string& text, const CParametersNode* node) {
    m_last.reset();
    if (text.empty()) return Pass();
    // A single "0" is let through here and left to the length check: it fails in the range 2..5
    // and passes in 1..5, the one used for the operator extensions.
    if (text.size() > 1 && text[0] == '0')
        return Fail("IDLastErrValidateParams_cpp10", schema::GetTranslatedText("IDLastErrValidateParams_cpp10"));
    if (auto m = CheckDigits(node, text)) return m;
    return CheckLength(node, text, m_extMin, m_extMax);
}

ValidateResult CValidateParams::CheckCustomServiceNumber(const std::string& text, const CParametersNode* node) {
    if (text.empty()) return Pass();
    if (auto m = CheckDigits(node, text)) return m;
    // Switches the flags for this one check so that the message quotes the limits 1 and 100; the
    // usual setting names only the parameter. The result is held in a variable so the flags can be
    // put back before returning.
    SetFlags(schema::MSGSTYLE_NAME | schema::MSGSTYLE_RANGE);
    ValidateResult result = CheckNumberRange(node, text, 1, 100, false);
    RestoreFlags();
    return result;
}

// Takes hours, a colon and minutes, and judges their sum in minutes. The delay-time rule passes 5,
// 59, 0 and 99, which allows 5 + 60 * 0 = 5 up to 59 + 60 * 99 = 5999 minutes: "0:04" fails,
// "0:05" and "99:59" pass.
ValidateResult CValidateParams::CheckTime(const CParametersNode* node, const std::string& text, int minMinutes,
                                          int maxMinutes, int minHours, int maxHours) {
    size_t end = 0;
    const long hours = ParseLong(text, end);
    // The colon must follow the hours directly. A text without leading digits or without a colon
    // is refused before the minutes are looked at.
    bool ok = end > 0 && end < text.size() && text[end] == ':';
    long minutes = 0;
    if (ok) {
        size_t end2 = 0;
        minutes = ParseLong(text.substr(end + 1), end2);
        ok = end2 > 0;
    }
    if (ok) {
        const long total = 60 * hours + minutes;
        // The minutes must lie in 0..59 whatever the sum is, so "0:75" is refused although 75
        // minutes would be within the limits.
        ok = hours >= 0 && hours <= maxHours && minutes >= 0 && minutes <= 59 && total >= minMinutes + 60L * minHours &&
             total <= maxMinutes + 60L * maxHours;
    }
    return ok ? Pass() : InvalidValue(node);
}

// Accepts the minimum and every whole step above it. For 100..9900 in steps of 100, "300" passes
// as 200 % 100 is 0, and "250" fails as 150 % 100 is 50.
ValidateResult CValidateParams::CheckStepNumber(const CParametersNode* node, const std::string& text, long minimum,
                                                long maximum, long step) {
    size_t end = 0;
    const long value = ParseLong(text, end);
    // The number must reach the end of the text, so "300ms" and an empty text fail. The two
    // extreme values of long are refused because ParseLong returns them for a number it had to
    // clamp.
    const bool whole = end > 0 && end == text.size() && value != LONG_MAX && value != LONG_MIN;
    // The step is tested before the remainder is taken, so a step of 0 leads to a message and not
    // to a division by zero.
    if (!whole || value < minimum || value > maximum || step <= 0 || (value - minimum) % step != 0)
        return InvalidValue(node);
    return Pass();
}

// Unlike CheckNumberRange it allows a minus sign, and unlike CheckStepNumber it gives a separate
// detail key for trailing text, for the range and for the step. An empty text counts as 0, so it
// passes in -24..6 and fails in 200..2800.
ValidateResult CValidateParams::CheckSignedStep(const CParametersNode* node, const std::string& text, long minimum,
                                                long maximum, long step) {
    size_t end = 0;
    const long value = ParseLong(text, end);
    // strtol leaves `end` at the start when nothing converts: the empty text is 0.
    const size_t stop = end == 0 ? 0 : end;
    // Characters are left over after the number, as in "12dB", or nothing could be read at all, as
    // in "abc", where stop is 0.
    if (stop < text.size()) return RangeMessage(node, "IDLastErrValidateParams_cpp1", minimum, maximum);
    if (value < minimum || value > maximum) return RangeMessage(node, "IDLastErrValidateParams_cpp2", minimum, maximum);
    // Steps are counted from the minimum and not from zero. In 500..3000 with step 10, "505"
    // leaves a remainder of 5 and fails. A step of 0 switches this test off.
    if (step > 0 && (value - minimum) % step != 0)
        return RangeMessage(node, "IDLastErrorValidateParamsCpp08", minimum, maximum);
    return Pass();
}

ValidateResult CValidateParams::CheckRealStep(const CParametersNode* node, const std::string& text, double minimum,
                                              double maximum, double step) {
    // The message takes whole limits, so 9.0 is quoted as 9; the test itself uses the unrounded
    // limits.
    const long minWhole = static_cast<long>(minimum);
    const long maxWhole = static_cast<long>(maximum);
    size_t end = 0;
    const double value = ParseDouble(text, end);
    if (end < text.size()) return RangeMessage(node, "IDLastErrValidateParams_cpp3", minWhole, maxWhole);
    // Written as a negated "inside the range" so that a NaN, which from_chars can read and for
    // which both comparisons are false, is refused as well.
    if (!(value >= minimum && value <= maximum))
        return RangeMessage(node, "IDLastErrValidateParams_cpp4", minWhole, maxWhole);
    // Climbs from the minimum in steps until the grid point reaches the value, then checks that it
    // has not gone past it. With step 0.1 the value 0.25 stops the climb at 0.3, which is 0.05 too
    // far, and is refused. Adding 0.1 three times gives slightly more than 0.3 in binary, so exact
    // comparison would refuse "0.3"; the two small tolerances absorb such errors.
    double grid = minimum;
    // A step of 0 would never move the grid and the loop would not end. Without the climb the grid
    // stays at the minimum, and every value in the range passes.
    if (step > 0) {
        while (value - 0.00001 > grid) grid += step;
    }
    if (!(grid - value < 0.0001))
        return RangeMessage(node, "IDLastErrorValidateParamsCpp09", minWhole, maxWhole);
    return Pass();
}

ValidateResult CValidateParams::CheckIPAddress(const CParametersNode* node, const std::string& text) {
    // inet_addr reads a C string, so a text with a zero character inside would be judged only up
    // to that point; it is refused beforehand. The broadcast address has the same value as
    // INADDR_NONE and is therefore refused too.
    if (text.find('\0') == std::string::npos && inet_addr(text.c_str()) != INADDR_NONE) return Pass();
    if (node)
        return Fail("IDLastErrorValidateParamsCpp30",
                    schema::FormatTranslatedText("IDLastErrorValidateParamsCpp30", {NodeName(node)}));
    return Fail("IDLastErrorValidateParamsCpp31", schema::GetTranslatedText("IDLastErrorValidateParamsCpp31"));
}

// Accepts single numbers and ascending ranges separated by commas. With limits 1 and 24, "1-4,7"
// splits into "1-4" and "7", the first is split again into 1 and 4, and the list passes. An empty
// text has no elements and passes.
ValidateResult CValidateParams::CheckPortList(const CParametersNode*, const std::string& text, long minimum,
                                              long maximum) {
    m_last.reset();
    auto fail = [this](const char* key) { return Fail(key, schema::GetTranslatedText(key)); };
    // Doubled commas and hyphens must be found before splitting, because Tokens treats a run of
    // delimiters as one. The condition is written with i + 1 because size() - 1 would wrap around
    // for an empty text.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == ',' && text[i + 1] == ',') return fail("IDLastErrValidateParams_cpp11");
        if (text[i] == '-' && text[i + 1] == '-') return fail("IDLastErrValidateParams_cpp12");
    }
    if (!text.empty() && text.back() == ',') return fail("IDLastErrValidateParams_cpp13");
    for (const std::string& element : Tokens(text, ",")) {
        // An element such as "-4" or "4-" lacks one end of its range. Splitting at the hyphen
        // would drop the hyphen and make it look like the single number 4.
        if (element.front() == '-' || element.back() == '-') return fail("IDLastErrValidateParams_cpp15");
        const std::vector<std::string> parts = Tokens(element, "-");
        const long first = Atol(parts[0]);
        // AllDigits is needed beside the limits, since Atol would read "3x" as 3.
        if (!AllDigits(parts[0]) || first < minimum || first > maximum) return fail("IDLastErrValidateParams_cpp16");
        if (parts.size() == 1) continue;
        // More than two parts means more than one hyphen, as in "1-2-3".
        if (parts.size() > 2) return fail("IDLastErrValidateParams_cpp17");
        const long second = Atol(parts[1]);
        // The second end may equal the first, so "5-5" passes, while "8-3" is refused for running
        // backwards.
        if (!AllDigits(parts[1]) || second < first || second > maximum) return fail("IDLastErrValidateParams_cpp18");
    }
    return Pass();
}

// Accepts an empty text or up to sixteen digits. There is no node here, so a message cannot name a
// parameter.
ValidateResult CValidateParams::ValidateDialString16(const std::string& text) {
    if (text.empty()) return Pass();
    if (auto m = CheckDigits(nullptr, text)) return m;
    return CheckLength(nullptr, text, 0, 16);
}

// Runs the groups selected by the mask and stops at the first message. A group that has no row for
// the node's id returns nothing, so bits can be combined without knowing which group the node
// belongs to. The text may come back in capitals.
ValidateResult CValidateParams::Validate(const CParametersNode* node, std::string& text, uint32_t mask) {
    if ((mask & schema::VALIDATE_MAILBOX))
        if (auto m = ValidateMailboxParam(node, text, true)) return m;
    if ((mask & schema::VALIDATE_COS))
        if (auto m = ValidateCOSParam(node, text)) return m;
    if ((mask & schema::VALIDATE_PORTTRUNK))
        if (auto m = ValidatePortTrunkParam(node, text)) return m;
    if ((mask & schema::VALIDATE_SERVICES))
        if (auto m = ValidateServiceSettingsParam(node, text)) return m;
    if ((mask & schema::VALIDATE_SYSTEM))
        if (auto m = ValidateSystemParam(node, text)) return m;
    if ((mask & schema::VALIDATE_SECURITY))
        if (auto m = ValidateSecurityParam(node, text)) return m;
    if ((mask & schema::VALIDATE_HARDWARE))
        if (auto m = ValidateHardwareParam(node, text)) return m;
    return Pass();
}

// Every group validator calls this first. On false the caller returns "no message" at once and
// m_last keeps its earlier content. On true the last message is empty, which lets the validators
// return m_last for an id without a rule. The name flag set here stays in force after the
// validation.
bool CValidateParams::BeginGroup(const CParametersNode* node) {
    if (NodeId(node) == 0) return false;
    m_last.reset();
    SetFlags(schema::MSGSTYLE_NAME);
    return true;
}

// ---- number checks against the numbering plan, the mailboxes and the groups

int CValidateParams::GetSystemType() const {
    // The host's voice-system type takes precedence; the member is used only without a host.
    return m_host ? m_host->GetSystemType() : m_systemType;
}

int CValidateParams::GetMailboxNumberLength() const {
    // Without a host the length is the unset value, which CheckMailboxNumberMagnitude treats as
    // three digits.
    return m_host ? m_host->GetMailboxNumberLength() : kNumberLengthUnset;
}

const CSystemParameters* CValidateParams::SystemGroups() const {
    // Null without a host. Each caller tests for this and then leaves out its comparison with the
    // groups.
    return m_host ? m_host->GetSystemParameters() : nullptr;
}

bool CValidateParams::IsMailboxGroup(const std::string& text) const {
    const CSystemParameters* groups = SystemGroups();
    return groups && groups->FindMailboxGroup(text) >= 0;
}

bool CValidateParams::IsInterviewMailbox(const std::string& text) const {
    // A mailbox without an interview mailbox has an empty field: it names none.
    return !text.empty() && m_owner && m_owner->FindByField(text, schema::IMailboxLookup::kLookupInterviewMailbox) >= 0;
}

// For messages that take no arguments: one key serves as both the identity and the source of the
// text. Messages with a number or a name in them are formatted by the caller and go straight to
// Fail.
ValidateResult CValidateParams::FailKey(const char* key) {
    return Fail(key, schema::GetTranslatedText(key));
}

// Runs the check with other extension length limits. The result has to be stored first, because
// the limits may be put back only after the check has used them.
template <class Check>
ValidateResult CValidateParams::WithExtensionRange(int minimum, int maximum, Check check) {
    SetExtensionLengthRange(minimum, maximum);
    ValidateResult result = check();
    SetExtensionLengthRange(2, 5);  // the validator's standing range
    return result;
}

// Tests the form first and then, with consultList, the mailbox list. mustBeNew decides which
// outcome is wrong: a new number must not be in the list, a reference must be. With a plan length
// of 4, "0123" fails on the zero, "123" on the length, and "1234" goes on to the lookup.
ValidateResult CValidateParams::CheckMailboxNumber(const std::string& text, const CParametersNode* node,
                                                   bool consultList, bool mustBeNew) {
    if (text.empty()) return Pass();
    if (text[0] == '0') return FailKey("IDLastErrValidateParams_cpp5");
    const int length = GetMailboxNumberLength();
    // The two checks serve only as yes-or-no tests here. Each leaves its own message in m_last,
    // and Fail replaces it with one that states the required number of digits.
    if (CheckLength(node, text, length, length) || CheckDigits(node, text))
        return Fail("IDLastErrorValidateParamsCpp10",
                    schema::FormatTranslatedText("IDLastErrorValidateParamsCpp10", {length}));
    if (auto m = CheckMailboxNumberMagnitude(text)) return m;
    if (!consultList || !m_owner) return Pass();
    // An unchanged number is never its own duplicate.
    if (node && node->GetParameterDescriptor() && node->GetParameterDescriptor()->GetValueAsString().str() == text)
        return Pass();
    // Reached only when the text differs from the node's present value, so a number found here is
    // in use in the list and not merely this parameter's own unchanged one.
    const bool exists = m_owner->FindByField(text, schema::IMailboxLookup::kLookupNumber) >= 0;
    if (exists && mustBeNew) return FailKey("IDLastErrValidateParams_cpp6");
    if (!exists && !mustBeNew) return FailKey("IDLastErrValidateParams_cpp7");
    return Pass();
}

// The lowest number with the plan's count of digits is 10 to the power of length - 1. For length 4
// the loop runs three times, 10, 100, 1000, and "999" is refused. An unset length counts as 3
// digits, which gives 100.
ValidateResult CValidateParams::CheckMailboxNumberMagnitude(const std::string& text) {
    const int length = GetMailboxNumberLength();
    const int digits = length == kNumberLengthUnset ? 3 : length;
    long threshold = 1;
    // The second condition stops the multiplication before it could overflow, should a plan length
    // be larger than a long can hold.
    for (int i = 1; i < digits && threshold <= LONG_MAX / 10; ++i) threshold *= 10;
    if (Atol(text) < threshold)
        return Fail("IDLastErrorValidateParamsCpp32",
                    schema::FormatTranslatedText("IDLastErrorValidateParamsCpp32", {threshold}));
    return Pass();
}

// A new interview mailbox needs the exact plan length and a number that is not yet used as a
// mailbox, an interview mailbox or a mailbox group. An empty text passes and means there is none.
ValidateResult CValidateParams::CheckInterviewMailbox(const std::string& text, const CParametersNode*,
                                                      bool fullChecks) {
    if (text.empty()) return Pass();
    if (text[0] == '0') return FailKey("IDLastErrValidateParams_cpp8");
    const int length = GetMailboxNumberLength();
    if (static_cast<long>(text.size()) != length || !AllDigits(text))
        return Fail("IDLastErrorValidateParamsCpp11",
                    schema::FormatTranslatedText("IDLastErrorValidateParamsCpp11", {length}));
    // Without full checks only the empty text is accepted; a well-formed number is refused with
    // its own message.
    if (!fullChecks) return FailKey("IDLastErrValidateParams_cpp9");
    if (!m_owner) return Pass();
    // Each kind of clash has its own message, so the user learns what already holds the number.
    // Without a mailbox list the method has returned by now, and the mailbox groups are not
    // consulted either.
    if (m_owner->FindByField(text, schema::IMailboxLookup::kLookupNumber) >= 0)
        return Fail("IDLastErrorValidateParamsCpp12", schema::GetTranslatedText("IDLastErrorValidateParamsCpp12") +
                                                          " " + text + " " +
                                                          schema::GetTranslatedText("IDLastErrorValidateParamsCpp13"));
    if (IsInterviewMailbox(text))
        return Fail("IDLastErrorValidateParamsCpp35",
                    schema::FormatTranslatedText("IDLastErrorValidateParamsCpp35", {text}));
    if (IsMailboxGroup(text))
        return Fail("IDLastErrorValidateParamsCpp36",
                    schema::FormatTranslatedText("IDLastErrorValidateParamsCpp36", {text}));
    return Pass();
}

// The counterpart of CheckInterviewMailbox: the form is the same, but the number must already be
// some mailbox's interview mailbox. Without a mailbox list only the form is judged.
ValidateResult CValidateParams::CheckInterviewMailboxReference(const std::string& text, const CParametersNode*) {
    if (text.empty()) return Pass();
    if (text[0] == '0') return FailKey("IDLastErrValidateParams_cpp36");
    const int length = GetMailboxNumberLength();
    if (static_cast<long>(text.size()) != length || !AllDigits(text))
        return Fail("IDLastErrorValidateParamsCpp34",
                    schema::FormatTranslatedText("IDLastErrorValidateParamsCpp34", {length}));
    if (m_owner && !IsInterviewMailbox(text)) return FailKey("IDLastErrValidateParams_cpp37");
    return Pass();
}

// The target may be a mailbox, an interview mailbox or a mailbox group. The length is tested
// against a fixed 2 to 5 digits, and the plan's length enters through the magnitude check: for
// length 4, "123" passes the first test and fails the second because it is below 1000.
ValidateResult CValidateParams::CheckTransferMailbox(const std::string& text) {
    if (text.empty()) return Pass();
    if (CheckLength(nullptr, text, 2, 5) || CheckDigits(nullptr, text))
        return Fail("IDLastErrorValidateParamsCpp27",
                    schema::FormatTranslatedText("IDLastErrorValidateParamsCpp27", {GetMailboxNumberLength()}));
    if (auto m = CheckMailboxNumberMagnitude(text)) return m;
    if (m_owner && m_owner->FindByField(text, schema::IMailboxLookup::kLookupNumber) >= 0) return Pass();
    // Consulted after the mailboxes. Without a mailbox list the interview lookup answers no, and
    // only a mailbox group can still make the number valid.
    if (IsInterviewMailbox(text) || IsMailboxGroup(text)) return Pass();
    return FailKey("IDLastErrValidateParams_cpp29");
}

ValidateResult CValidateParams::CheckOperatorMailbox(const std::string& text) {
    if (text.empty()) return Pass();
    if (CheckLength(nullptr, text, 2, 5))
        return Fail("IDLastErrorValidateParamsCpp29",
                    schema::FormatTranslatedText("IDLastErrorValidateParamsCpp29", {GetMailboxNumberLength()}));
    if (auto m = CheckDigits(nullptr, text)) return m;
    if (auto m = CheckMailboxNumberMagnitude(text)) return m;
    // A missing mailbox list counts as "not found", unlike in CheckMailboxNumber, which passes the
    // number in that case. This test also guarantees that the list exists for the next line.
    if (!m_owner || m_owner->FindByField(text, schema::IMailboxLookup::kLookupNumber) < 0)
        return FailKey("IDSAllStrValidateParams_cpp27");
    // The mailbox exists, but it is the one FindCos64Mailbox reports, and that one may not serve
    // as the operator's mailbox.
    if (m_owner->FindCos64Mailbox() == text) return FailKey("IDLastErrValidateParams_cpp33");
    return Pass();
}

ValidateResult CValidateParams::ValidateMailboxOrGroupNumber(const std::string& text, bool emptyAllowed) {
    if (text.empty() && !emptyAllowed) return FailKey("IDLastErrorValidateParamsCpp33");
    // CheckMailboxNumber returns nothing when it is satisfied, hence the negation. When it fails,
    // the text may still be a mailbox group or an interview mailbox; Pass then clears the message
    // that the failed check left behind.
    if (!CheckMailboxNumber(text, nullptr, true, false) || IsMailboxGroup(text) || IsInterviewMailbox(text))
        return Pass();
    return FailKey("IDLastErrorValidateParamsCpp33");
}

// After the form of the extension has passed, it may be neither the number of an extension group
// nor the extension of a mailbox whose calls are all transferred. An extension held by a mailbox
// without that transfer is no conflict.
ValidateResult CValidateParams::ValidateExtensionConflicts(const std::string& text) {
    if (auto m = CheckNoLeadingZero(text, nullptr)) return m;
    m_last.reset();
    const CSystemParameters* groups = SystemGroups();
    if (groups && groups->FindExtensionGroup(text) >= 0) return FailKey("IDLastErrValidateParams_cpp38");
    schema::IMailboxLookup* master = m_host ? m_host->GetMasterMailboxList() : nullptr;
    // No extension conflicts with nothing (mailboxes without one have an empty field).
    if (master && !text.empty()) {
        // The field is compared by its displayed text, so the word for an active transfer is
        // fetched in the current language. It is fetched once, ahead of the loop over all
        // mailboxes.
        const std::string transferOn = schema::GetTranslatedText("IDMessage1ValidateParams_01");
        for (int i = 0; i < master->GetCount(); ++i) {
            // Both conditions must hold for the same mailbox.
            if (master->GetFieldText(i, schema::IMailboxLookup::kLookupAllCallsTransfer) == transferOn &&
                master->GetFieldText(i, schema::IMailboxLookup::kLookupExtension) == text)
                return FailKey("IDLastErrValidateParams_cpp39");
        }
    }
    return Pass();
}

bool CValidateParams::CheckAlternateExtensions(const std::string& text) {
    const CParametersTree* tree = m_host ? m_host->GetServiceSettingsTree() : nullptr;
    CParametersNode* node = tree ? tree->GetParameterNodeByID("IDAutAttendant|IDAlternateExtension") : nullptr;
    CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    // Without the node, its descriptor or a stored list there are no alternate extensions, and the
    // text matches none.
    if (!d || !d->HasUserStream()) return false;
    CMemoryStream* stream = d->GetUserStream(false);
    // The whole list is read before anything is compared, so a stream that breaks off halfway
    // yields no match from its first part.
    std::vector<std::string> extensions;
    try {
        // The list as the codec and the alternate-extensions dialog keep it:
        // a version, the count, then the texts; read from its start.
        int32_t version = 0, count = 0;
        // The stream keeps its position between uses, so every call has to go back to the start.
        stream->SeekToBegin();
        stream->ReadInt(version).ReadInt(count);
        // Thrown as an int so that a negative count ends in the same handler as a read that fails
        // with one.
        if (count < 0) throw -1;
        for (int32_t i = 0; i < count; ++i) {
            std::string extension;
            stream->ReadString(extension);
            extensions.push_back(std::move(extension));
        }
    } catch (int) {
        // An unreadable list is reported to the user and then counts as holding no match.
        if (m_host) m_host->ShowMessage(schema::GetTranslatedText("IDMsgValidateParams_cpp1"));
        return false;
    }
    for (const std::string& extension : extensions)
        if (extension == text) return true;
    return false;
}

// ---- the mailbox, class-of-service, port/trunk and service-settings groups

namespace schema {

// The kind of check a table row asks for. RunRule has one case for each value, and a new value
// needs its case there, since a rule without one would fall through to the end and accept every
// text.
enum class Rule {
    kNone,
    kMailboxNumber,         // a new mailbox number of exactly the plan's length
    kMailboxExtension,      // an extension that no extension group holds as a member
    kLengthNoForbidden,     // a length in the range, without ` ^ ~ and backslash
    kCoveringExtension,     // an extension that is no extension-group number
    kInterviewMailbox,      // a new interview mailbox
    kTransferSequence,      // the choice, or characters, then a length
    kNoAnswerTime,          // the choice, or all digits, then a range
    kCharsetLength,         // characters, then a length in the range
    kCustomService,         // a custom-service number 1..100
    kExistingMailbox,       // the number of an existing mailbox
    kDelayTime,             // hours and minutes
    kDigitsLength,          // digits, then a length in the range
    kOptionalRange,         // digits, then (when not empty) a range
    kLength,                // a length in the range
    kDigitsRange,           // digits, then a range
    kRemoteForward,         // digits and stars of the document's length
    kGreetingLength,        // the greeting range of the voice-system type
    kMessageLength,         // a choice, else the message-length range of the type
    kEnumOrRange,           // a choice, else digits and a range
    kTransferMailbox,       // a mailbox, interview mailbox or mailbox group
    kExtension,             // no leading zero, digits, 2..5 of them
    kCompanyGreeting,       // two choices, else all digits and a range
    kDefinedInterview,      // an interview mailbox some mailbox names
    kEnumOrLengthCharset,   // a choice, else a length, then characters
    kLengthCharset,         // a length, then characters
    kInterviewReference,    // empty or an interview mailbox some mailbox names
    kChoiceOrPortList,      // the choice or empty, else a list of ports/trunks
    kOperatorExtension,     // an extension of 1..5 digits
    kOperatorDayExtension,  // an extension of 1..5 digits used by nothing else
    kOperatorMailbox,       // an existing mailbox other than the system manager's
};

// Applies to all ids from first to last, both included. What minimum and maximum limit depends on
// the rule: a value for the range rules, a length for the length rules, a port number for the
// lists. Rules that set their own limits ignore them, and the rows then hold zeros. Choice keys
// may be null, but a rule in RunRule that reports failKey needs it filled in.
struct RuleRow {
    int32_t first, last;
    Rule rule;
    long minimum, maximum;
    const char* chars;    // allowed characters
    const char* choice1;  // key of a choice text that passes at once
    const char* choice2;
    const char* failKey;  // the rule's own message
};

}  // namespace schema

namespace {

using schema::Rule;
using GroupRow = schema::RuleRow;

constexpr const char* kCallerDigits = "0123456789#*";

// Mailbox parameters.
constexpr GroupRow kMailboxRules[] = {
    {1, 1, Rule::kMailboxNumber, 0, 0, nullptr, nullptr, nullptr, "IDLastErrorValidateParamsCpp14"},
    {2, 2, Rule::kMailboxExtension, 0, 0, nullptr, nullptr, nullptr, "IDLastErrValidateParams_cpp19"},
    {3, 4, Rule::kLengthNoForbidden, 0, 20, nullptr, nullptr, nullptr, nullptr},
    {7, 7, Rule::kCoveringExtension, 0, 0, nullptr, nullptr, nullptr, "IDLastErrValidateParams_cpp20"},
    {8, 8, Rule::kInterviewMailbox, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {9, 9, Rule::kTransferSequence, 0, 16, "0123456789*#FRTXD,;]", "IDLastErrorValidateParamsCpp15", nullptr, nullptr},
    {10, 10, Rule::kNoAnswerTime, 10, 60, nullptr, "IDLastErrorValidateParamsCpp16", nullptr,
     "IDLastErrValidateParams_cpp21"},
    {11, 14, Rule::kCharsetLength, 0, 32, "0123456789*#T,;", nullptr, nullptr, nullptr},
    {15, 17, Rule::kCustomService, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {18, 18, Rule::kExistingMailbox, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {19, 19, Rule::kDelayTime, 0, 0, "0123456789:", nullptr, nullptr, nullptr},
    {20, 22, Rule::kDigitsLength, 0, 20, nullptr, nullptr, nullptr, nullptr},
    {23, 23, Rule::kOptionalRange, 1, 64, nullptr, nullptr, nullptr, nullptr},
    {24, 24, Rule::kLength, 0, 64, nullptr, nullptr, nullptr, nullptr},
    {25, 25, Rule::kLength, 0, 128, nullptr, nullptr, nullptr, nullptr},
    {32, 35, Rule::kDigitsRange, 0, 120, nullptr, nullptr, nullptr, nullptr},
    {36, 36, Rule::kLengthNoForbidden, 0, 32, nullptr, nullptr, nullptr, nullptr},
    {37, 37, Rule::kRemoteForward, 0, 0, nullptr, nullptr, nullptr, "IDLastErrorValidateParamsCpp18"},
    {38, 38, Rule::kRemoteForward, 0, 0, nullptr, nullptr, nullptr, "IDLastErrorValidateParamsCpp19"},
};

// Classes of service.
constexpr GroupRow kCosRules[] = {
    {112, 112, Rule::kLengthNoForbidden, 0, 32, nullptr, nullptr, nullptr, nullptr},
    {113, 113, Rule::kGreetingLength, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {114, 114, Rule::kMessageLength, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {116, 116, Rule::kEnumOrRange, 1, 600, nullptr, nullptr, nullptr, nullptr},
    {117, 118, Rule::kEnumOrRange, 1, 30, nullptr, nullptr, nullptr, nullptr},
    {119, 119, Rule::kEnumOrRange, 1, 32, nullptr, nullptr, nullptr, nullptr},
    {120, 120, Rule::kEnumOrRange, 1, 30, nullptr, nullptr, nullptr, nullptr},
    {121, 121, Rule::kEnumOrRange, 1, 60, nullptr, nullptr, nullptr, nullptr},
};

// Port and trunk call services.
constexpr GroupRow kPortTrunkRules[] = {
    {147, 147, Rule::kDigitsRange, 1, 3, nullptr, nullptr, nullptr, nullptr},
    {148, 148, Rule::kDigitsRange, 1, 30, nullptr, nullptr, nullptr, nullptr},
    {149, 149, Rule::kEnumOrRange, 1, 32, nullptr, nullptr, nullptr, nullptr},
    {150, 150, Rule::kTransferMailbox, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {153, 153, Rule::kTransferMailbox, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {151, 151, Rule::kExtension, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {154, 154, Rule::kExtension, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {152, 152, Rule::kCustomService, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {155, 155, Rule::kCustomService, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {156, 156, Rule::kCompanyGreeting, 1, 32, nullptr, "IDLastErrorValidateParamsCpp21",
     "IDLastErrorValidateParamsCpp22", "IDLastErrValidateParams_cpp22"},
    {157, 157, Rule::kDefinedInterview, 0, 0, nullptr, nullptr, nullptr, "IDLastErrValidateParams_cpp23"},
    {158, 158, Rule::kCustomService, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {159, 159, Rule::kDigitsRange, 0, 60, nullptr, nullptr, nullptr, nullptr},
};

// Service settings: automated attendant, routing, holidays, operators.
constexpr GroupRow kServiceRules[] = {
    {193, 193, Rule::kEnumOrLengthCharset, 0, 20, kCallerDigits, nullptr, nullptr, nullptr},
    {3133, 3134, Rule::kLengthCharset, 0, 20, kCallerDigits, nullptr, nullptr, nullptr},
    {195, 195, Rule::kLength, 0, 20, nullptr, nullptr, nullptr, nullptr},
    {196, 196, Rule::kCustomService, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {199, 199, Rule::kCustomService, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {202, 202, Rule::kCustomService, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {205, 205, Rule::kCustomService, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {197, 197, Rule::kExtension, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {200, 200, Rule::kExtension, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {203, 203, Rule::kExtension, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {206, 206, Rule::kExtension, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {198, 198, Rule::kTransferMailbox, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {201, 201, Rule::kTransferMailbox, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {204, 204, Rule::kTransferMailbox, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {207, 207, Rule::kTransferMailbox, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {209, 209, Rule::kLengthNoForbidden, 0, 32, nullptr, nullptr, nullptr, nullptr},
    {214, 214, Rule::kCompanyGreeting, 1, 32, nullptr, "IDLastErrorValidateParamsCpp23",
     "IDLastErrorValidateParamsCpp24", "IDLastErrValidateParams_cpp24"},
    {215, 215, Rule::kInterviewReference, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {216, 216, Rule::kCustomService, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {217, 217, Rule::kChoiceOrPortList, 1, 24, nullptr, "IDLastErrorValidateParamsCpp25", nullptr, nullptr},
    {218, 218, Rule::kChoiceOrPortList, 1, 64, nullptr, "IDLastErrorValidateParamsCpp26", nullptr, nullptr},
    {219, 219, Rule::kDigitsRange, 0, 20, nullptr, nullptr, nullptr, nullptr},
    {220, 220, Rule::kDigitsRange, 1, 5, nullptr, nullptr, nullptr, nullptr},
    {221, 221, Rule::kDigitsRange, 1, 30, nullptr, nullptr, nullptr, nullptr},
    {222, 222, Rule::kDigitsRange, 10, 60, nullptr, nullptr, nullptr, nullptr},
    {223, 223, Rule::kOperatorExtension, 1, 5, nullptr, nullptr, nullptr, nullptr},
    {224, 224, Rule::kOperatorDayExtension, 1, 5, nullptr, nullptr, nullptr, nullptr},
    {225, 225, Rule::kExtension, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {226, 226, Rule::kTransferMailbox, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {227, 227, Rule::kDigitsRange, 3, 4, nullptr, nullptr, nullptr, nullptr},
    {228, 228, Rule::kDigitsRange, 1, 10, nullptr, nullptr, nullptr, nullptr},
    {230, 231, Rule::kDigitsRange, 5, 60, nullptr, nullptr, nullptr, nullptr},
    {612, 612, Rule::kOperatorMailbox, 0, 0, nullptr, nullptr, nullptr, nullptr},
};

// The first row that covers the id wins, so ranges in one table must not overlap; their order is
// otherwise free. Null means the id has no rule, and the validators then accept the text. The
// mailbox table, for example, has no row for 26 to 31.
template <size_t N>
const GroupRow* FindRow(const GroupRow (&rows)[N], int32_t id) {
    for (const GroupRow& row : rows)
        if (id >= row.first && id <= row.last) return &row;
    return nullptr;
}

// The greeting (seconds) and message-length (minutes) ranges of the classes of
// service by voice-system type; a type outside 0..12 gets the widest range.
void CosLengthRanges(int systemType, long& greetingMax, long& messageMax) {
    // Type 11 alone has the short limits of 120 and 30; every other type gets 360 and 60.
    const bool shortType = systemType == 11;
    greetingMax = shortType ? 120 : 360;
    messageMax = shortType ? 30 : 60;
}

}  // namespace

// Carries out one row's rule for the four groups that use RuleRow. BeginGroup must have run,
// because the last line returns m_last for a rule that decides nothing. fullChecks reaches only
// the interview-mailbox rule.
ValidateResult CValidateParams::RunRule(const schema::RuleRow& row, const CParametersNode* node, std::string& text,
                                        bool fullChecks) {
    // Choices are compared in the current language. A null key never matches, so rows without
    // choices need no special handling.
    const auto isChoice = [&text](const char* key) { return key && text == schema::GetTranslatedText(key); };
    switch (row.rule) {
        case Rule::kNone:
            break;
        case Rule::kMailboxNumber: {
            if (auto m = CheckMailboxNumber(text, node, true, true)) return m;
            const int length = GetMailboxNumberLength();
            // CheckMailboxNumber lets an empty text through, and a text that is not empty already
            // has the right length here. This test therefore catches the empty one: a mailbox must
            // have a number.
            if (static_cast<long>(text.size()) != length)
                return Fail(row.failKey, schema::FormatTranslatedText(row.failKey, {length}));
            return Pass();
        }
        case Rule::kMailboxExtension: {
            if (auto m = CheckNoLeadingZero(text, node)) return m;
            const CSystemParameters* groups = SystemGroups();
            // Only membership is refused here. The covering-extension rule below refuses the
            // number of a group instead.
            if (groups && groups->IsExtensionGroupMember(text)) return FailKey(row.failKey);
            return Pass();
        }
        case Rule::kLengthNoForbidden:
            if (auto m = CheckLength(node, text, row.minimum, row.maximum)) return m;
            return CheckNoForbiddenChars(node, text);
        case Rule::kCoveringExtension: {
            if (auto m = CheckNoLeadingZero(text, node)) return m;
            const CSystemParameters* groups = SystemGroups();
            if (groups && groups->FindExtensionGroup(text) >= 0) return FailKey(row.failKey);
            return Pass();
        }
        case Rule::kInterviewMailbox:
            return CheckInterviewMailbox(text, node, fullChecks);
        case Rule::kTransferSequence:
            // The choice has to be tested first: it is a word, and the character check would
            // change its letters to capitals and then refuse it.
            if (isChoice(row.choice1)) return Pass();
            if (auto m = CheckCharset(node, text, row.chars)) return m;
            return CheckLength(node, text, row.minimum, row.maximum);
        case Rule::kNoAnswerTime:
            if (isChoice(row.choice1)) return Pass();
            // Gives the rule's own message for a text that is neither the choice nor digits. An
            // empty text gets past this line, reads as 0 and fails the range 10..60.
            if (!AllDigits(text)) return FailKey(row.failKey);
            return CheckNumberRange(node, text, row.minimum, row.maximum, true);
        case Rule::kCharsetLength:
            if (auto m = CheckCharset(node, text, row.chars)) return m;
            return CheckLength(node, text, row.minimum, row.maximum);
        case Rule::kCustomService:
            return CheckCustomServiceNumber(text, node);
        case Rule::kExistingMailbox:
            return CheckMailboxNumber(text, node, true, false);
        case Rule::kDelayTime:
            if (auto m = CheckCharset(node, text, row.chars)) return m;
            // Allows delays from 0:05 to 99:59. The character check before it keeps out blanks and
            // signs, which the number parser would accept.
            return CheckTime(node, text, 5, 59, 0, 99);
        case Rule::kDigitsLength:
            if (auto m = CheckDigits(node, text)) return m;
            return CheckLength(node, text, row.minimum, row.maximum);
        case Rule::kOptionalRange:
            if (auto m = CheckDigits(node, text)) return m;
            // An empty text means "not set" and has to pass before the range check, where it would
            // read as 0 and fall below the minimum of 1.
            if (text.empty()) return Pass();
            return CheckNumberRange(node, text, row.minimum, row.maximum, true);
        case Rule::kLength:
            return CheckLength(node, text, row.minimum, row.maximum);
        case Rule::kDigitsRange:
            if (auto m = CheckDigits(node, text)) return m;
            return CheckNumberRange(node, text, row.minimum, row.maximum, true);
        case Rule::kRemoteForward: {
            // Tested here and not with CheckCharset, so the rule has its own message and leaves
            // the text unchanged.
            if (text.find_first_not_of("0123456789*") != std::string::npos)
                return FailKey("IDLastErrorValidateParamsCpp17");
            // The host decides how long a forwarding number may be; without one the longer limit
            // of 24 applies.
            const int longest = m_host ? m_host->GetRemoteCallFwdNumberLength() : kLongRemoteForwardNumber;
            if (static_cast<long>(text.size()) > longest)
                return Fail(row.failKey, schema::FormatTranslatedText(row.failKey, {longest}));
            return Pass();
        }
        case Rule::kGreetingLength:
        case Rule::kMessageLength: {
            // Only the message length may be given as a choice. A greeting length always has to be
            // a number from 1 to the limit of the voice-system type.
            if (row.rule == Rule::kMessageLength && IsEnumValue(node, text)) return Pass();
            long greetingMax = 0, messageMax = 0;
            CosLengthRanges(GetSystemType(), greetingMax, messageMax);
            return CheckNumberRange(node, text, 1, row.rule == Rule::kGreetingLength ? greetingMax : messageMax, true);
        }
        case Rule::kEnumOrRange:
            if (IsEnumValue(node, text)) return Pass();
            return CheckNumberRange(node, text, row.minimum, row.maximum, true);
        case Rule::kTransferMailbox:
            return CheckTransferMailbox(text);
        case Rule::kExtension:
            return CheckNoLeadingZero(text, node);
        case Rule::kCompanyGreeting:
            // Either of two choice texts passes; any other text must be a greeting number within
            // the row's limits.
            if (isChoice(row.choice1) || isChoice(row.choice2)) return Pass();
            if (!AllDigits(text)) return FailKey(row.failKey);
            return CheckNumberRange(node, text, row.minimum, row.maximum, true);
        case Rule::kDefinedInterview:
            // An empty text names no interview mailbox either.
            if (!IsInterviewMailbox(text)) return FailKey(row.failKey);
            return Pass();
        case Rule::kEnumOrLengthCharset:
            // A choice passes whatever its length and letters. Other texts are typed digits and
            // are held to the row's length and characters.
            if (IsEnumValue(node, text)) return Pass();
            return CheckLengthAndCharset(node, text, row.minimum, row.maximum, row.chars);
        case Rule::kLengthCharset:
            return CheckLengthAndCharset(node, text, row.minimum, row.maximum, row.chars);
        case Rule::kInterviewReference:
            return CheckInterviewMailboxReference(text, node);
        case Rule::kChoiceOrPortList:
            // An empty text and the choice both pass before the list is parsed, as the choice is a
            // word and no list of numbers.
            if (text.empty() || isChoice(row.choice1)) return Pass();
            return CheckPortList(node, text, row.minimum, row.maximum);
        case Rule::kOperatorExtension:
            // One digit is enough for an operator, so the limits are widened to 1..5 for this
            // check alone. A single "0" passes as well.
            return WithExtensionRange(row.minimum, row.maximum, [&] { return CheckNoLeadingZero(text, node); });
        case Rule::kOperatorDayExtension:
            return WithExtensionRange(row.minimum, row.maximum, [&]() -> ValidateResult {
                if (auto m = CheckNoLeadingZero(text, node)) return m;
                // CheckNoLeadingZero accepts an empty text, but this extension is required. The
                // test also has to come before the lookups, where an empty text could match a
                // mailbox that has no extension.
                if (text.empty()) return FailKey("IDLastErrValidateParams_cpp25");
                schema::IMailboxLookup* master = m_host ? m_host->GetMasterMailboxList() : nullptr;
                // Searches the host's master list and not m_owner. The extension must be free
                // there, then among the group numbers, then among the group members, each with its
                // own message.
                if (master && master->FindByField(text, schema::IMailboxLookup::kLookupExtension) >= 0)
                    return FailKey("IDLastErrValidateParams_cpp26");
                const CSystemParameters* groups = SystemGroups();
                if (groups && groups->FindExtensionGroup(text) >= 0) return FailKey("IDLastErrValidateParams_cpp27");
                if (groups && groups->IsExtensionGroupMember(text)) return FailKey("IDLastErrValidateParams_cpp28");
                return Pass();
            });
        case Rule::kOperatorMailbox:
            return CheckOperatorMailbox(text);
    }
    return m_last;
}

ValidateResult CValidateParams::ValidateMailboxParam(const CParametersNode* node, std::string& text, bool fullChecks) {
    if (!BeginGroup(node)) return std::nullopt;
    const GroupRow* row = FindRow(kMailboxRules, NodeId(node));
    // Without a row m_last is still empty from BeginGroup, so a parameter without a rule counts as
    // valid.
    return row ? RunRule(*row, node, text, fullChecks) : m_last;
}

ValidateResult CValidateParams::ValidateCOSParam(const CParametersNode* node, std::string& text) {
    if (!BeginGroup(node)) return std::nullopt;
    const GroupRow* row = FindRow(kCosRules, NodeId(node));
    return row ? RunRule(*row, node, text, true) : m_last;
}

ValidateResult CValidateParams::ValidatePortTrunkParam(const CParametersNode* node, std::string& text) {
    if (!BeginGroup(node)) return std::nullopt;
    const GroupRow* row = FindRow(kPortTrunkRules, NodeId(node));
    return row ? RunRule(*row, node, text, true) : m_last;
}

ValidateResult CValidateParams::ValidateServiceSettingsParam(const CParametersNode* node, std::string& text) {
    if (!BeginGroup(node)) return std::nullopt;
    const GroupRow* row = FindRow(kServiceRules, NodeId(node));
    return row ? RunRule(*row, node, text, true) : m_last;
}

namespace {

// The rule kinds of the system and security tables. They need no choices and no messages of their
// own, so their rows are shorter than RuleRow. ValidateSystemParam has a case for each kind, but
// ValidateSecurityParam tells only three apart.
enum class SysRule {
    kRange,          // digits, then a number in the range
    kLengthCharset,  // a length in the range, then only the characters
    kLength,         // a length in the range
    kCharset,        // only the characters, any length
    kPortList,       // a list of ports or trunks in the range
    kPause,          // a whole number of 100 ms steps
    kExtension,      // an extension number (no leading 0, 2..5 digits)
    kAddress,        // a length in the range, then a dotted IPv4 address
    kTranslationInput,
    kExistingMailbox,  // the number of an existing mailbox
    kRetryTimes,       // the range of the voice-system type
    kBusyDelay,
};
// Ids and limits are inclusive. As in RuleRow, the limits concern a value or a length depending on
// the rule, and they are zeros where the rule does not read them.
struct SysRow {
    int32_t first, last;
    SysRule rule;
    long minimum, maximum;
    const char* chars;
};

// The sequence sets list letters as capitals only, which is enough because CheckCharset converts
// the text first. This set has X and no N, while kOutsideSequence has N and no X, so the two
// cannot replace each other.
constexpr const char* kPbxSequence = "0123456789*#DRFTX;,";
constexpr const char* kOutsideSequence = "0123456789*#FRTND,;";
// Shared by rows of the system table and by ValidateWithRange for ids 2987 to 3019; a change here
// affects both.
constexpr const char* kCode = "0123456789#*";
constexpr const char* kDigits = "0123456789";

// Searched from the top, and the first range that holds the id decides, so no id may appear twice.
// An id without a row is accepted unchecked. One of these is 389, whose limits the caller hands to
// ValidateWithRange.
constexpr SysRow kSystemRules[] = {
    {290, 321, SysRule::kLengthCharset, 0, 16, kCode},
    {343, 366, SysRule::kExtension, 0, 0, nullptr},
    {369, 369, SysRule::kRange, 0, 20, nullptr},
    {370, 370, SysRule::kRange, 1, 3, nullptr},
    {371, 372, SysRule::kRange, 0, 10, nullptr},
    {373, 373, SysRule::kRange, 2, 5, nullptr},
    {376, 377, SysRule::kLengthCharset, 0, 16, kPbxSequence},
    {379, 383, SysRule::kLengthCharset, 0, 16, kPbxSequence},
    {386, 387, SysRule::kLengthCharset, 0, 16, kPbxSequence},
    {3025, 3025, SysRule::kLengthCharset, 0, 16, kPbxSequence},
    {384, 384, SysRule::kRange, 0, 5, nullptr},
    {385, 385, SysRule::kRange, 1, 60, nullptr},
    {390, 390, SysRule::kRange, 0, 10, nullptr},
    {391, 391, SysRule::kTranslationInput, 0, 20, "0123456789*#ABCDSK"},
    {392, 392, SysRule::kLengthCharset, 0, 20, "0123456789*#ABCDK"},
    {393, 393, SysRule::kRange, 1, 4, nullptr},
    {394, 394, SysRule::kRange, 0, 8, nullptr},
    {395, 395, SysRule::kRange, 10, 60, nullptr},
    {396, 396, SysRule::kRange, 10, 90, nullptr},
    {397, 398, SysRule::kPause, 100, 9900, nullptr},
    {399, 399, SysRule::kLengthCharset, 0, 16, "0123456789*#DRFT;,"},
    {400, 401, SysRule::kPortList, 1, 24, nullptr},
    {408, 408, SysRule::kPortList, 1, 24, nullptr},
    {402, 402, SysRule::kRange, 1, 48, nullptr},
    {403, 403, SysRule::kRange, 1, 10, nullptr},
    {404, 404, SysRule::kLengthCharset, 0, 32, kDigits},
    {405, 405, SysRule::kRetryTimes, 0, 0, nullptr},
    {406, 406, SysRule::kBusyDelay, 0, 0, nullptr},
    {407, 407, SysRule::kRange, 60, 120, nullptr},
    {409, 409, SysRule::kRange, 1, 6, nullptr},
    {410, 410, SysRule::kRange, 1, 100, nullptr},
    {411, 411, SysRule::kRange, 1, 9, nullptr},
    {412, 412, SysRule::kLengthCharset, 0, 32, kDigits},
    {413, 414, SysRule::kLengthCharset, 0, 16, "0123456789.*#FRTXDN,;"},
    {415, 415, SysRule::kRange, 1, 30, nullptr},
    {416, 416, SysRule::kRange, 1, 3, nullptr},
    {417, 417, SysRule::kRange, 1, 10, nullptr},
    {418, 418, SysRule::kLengthCharset, 0, 16, kCode},
    {419, 420, SysRule::kExtension, 0, 0, nullptr},
    {421, 421, SysRule::kRange, 5, 60, nullptr},
    {422, 422, SysRule::kExistingMailbox, 0, 0, nullptr},
    {423, 426, SysRule::kRange, 0, 60, nullptr},
    {427, 427, SysRule::kRange, 0, 24, nullptr},
    {428, 428, SysRule::kLength, 0, 64, nullptr},
    {430, 430, SysRule::kLength, 0, 64, nullptr},
    {435, 438, SysRule::kLength, 0, 64, nullptr},
    {429, 429, SysRule::kLength, 0, 128, nullptr},
    {431, 431, SysRule::kAddress, 0, 32, nullptr},
    {3147, 3147, SysRule::kAddress, 0, 32, nullptr},  // POP server address (grouped e-mail layout)
    {432, 432, SysRule::kRange, 1, 30, nullptr},
    {433, 434, SysRule::kRange, 1, 65535, nullptr},
    {439, 444, SysRule::kLengthCharset, 0, 16, kOutsideSequence},
    {445, 445, SysRule::kRange, 1, 20, nullptr},
    {447, 447, SysRule::kRange, 0, 9, nullptr},
    {448, 448, SysRule::kLengthCharset, 0, 4, kCode},
    {449, 449, SysRule::kLengthCharset, 0, 16, "0123456789*#DFRT,;"},
    {464, 473, SysRule::kLengthCharset, 0, 16, "0123456789*#ABCD"},
};

// The zeros in the row for 611 are no limits: its rule looks at the characters only and allows any
// length.
constexpr SysRow kSecurityRules[] = {
    {601, 601, SysRule::kRange, 1, 99, nullptr},  {603, 603, SysRule::kRange, 1, 99, nullptr},
    {602, 602, SysRule::kRange, 0, 16, nullptr},  {604, 604, SysRule::kLengthCharset, 0, 2, kDigits},
    {611, 611, SysRule::kCharset, 0, 0, kDigits},
};

}  // namespace

ValidateResult CValidateParams::ValidateSystemParam(const CParametersNode* node, std::string& text) {
    if (!BeginGroup(node)) return std::nullopt;
    const int32_t id = NodeId(node);
    for (const SysRow& row : kSystemRules) {
        if (id < row.first || id > row.last) continue;
        // Filled from the voice-system type for the retry and busy-delay rules, whose limits are
        // not constants.
        int lo = 0, hi = 0;
        switch (row.rule) {
            case SysRule::kRange:
                return CheckNumberRange(node, text, row.minimum, row.maximum, true);
            case SysRule::kLengthCharset:
                return CheckLengthAndCharset(node, text, row.minimum, row.maximum, row.chars);
            case SysRule::kLength:
                return CheckLength(node, text, row.minimum, row.maximum);
            case SysRule::kCharset:
                return CheckCharset(node, text, row.chars);
            case SysRule::kPortList:
                return CheckPortList(node, text, row.minimum, row.maximum);
            case SysRule::kPause:
                // Pauses run from 100 to 9900 and must be multiples of 100, so "250" is refused.
                return CheckStepNumber(node, text, row.minimum, row.maximum, 100);
            case SysRule::kExtension:
                return CheckNoLeadingZero(text, node);
            case SysRule::kAddress:
                if (auto m = CheckLength(node, text, row.minimum, row.maximum)) return m;
                return CheckIPAddress(node, text);
            case SysRule::kTranslationInput:
                // This check also turns the text into capitals, so the test for a leading K or S
                // below catches typed small letters too.
                if (auto m = CheckLengthAndCharset(node, text, row.minimum, row.maximum, row.chars)) return m;
                // Skip and keep apply to the digits after the first.
                if (!text.empty() && (text[0] == 'K' || text[0] == 'S'))
                    return Fail("IDLastErrorValidateParamsCpp20",
                                schema::GetTranslatedText("IDLastErrorValidateParamsCpp20"));
                return Pass();
            case SysRule::kExistingMailbox:
                return CheckMailboxNumber(text, node, true, false);
            case SysRule::kRetryTimes:
                // For a type outside 0..12 there is no range to compare with, and any text is
                // accepted.
                if (!schema::RetryTimesRange(GetSystemType(), lo, hi)) return Pass();
                return CheckNumberRange(node, text, lo, hi, true);
            case SysRule::kBusyDelay:
                if (!schema::BusyDelayRange(GetSystemType(), lo, hi)) return Pass();
                return CheckNumberRange(node, text, lo, hi, true);
        }
    }
    return m_last;
}

ValidateResult CValidateParams::ValidateSecurityParam(const CParametersNode* node, std::string& text) {
    if (!BeginGroup(node)) return std::nullopt;
    const int32_t id = NodeId(node);
    for (const SysRow& row : kSecurityRules) {
        if (id < row.first || id > row.last) continue;
        if (row.rule == SysRule::kRange) return CheckNumberRange(node, text, row.minimum, row.maximum, true);
        if (row.rule == SysRule::kLengthCharset)
            return CheckLengthAndCharset(node, text, row.minimum, row.maximum, row.chars);
        // Reached by every rule other than the two above. A security row with a further kind of
        // rule would be treated as a character set, so it needs its own test first.
        return CheckCharset(node, text, row.chars);
    }
    return m_last;
}

namespace {

// Whole numbers without a sign use the plain range; limits below zero need the step rule even with
// a step of 1, because the plain range accepts digits only and would refuse the minus.
enum class HwRule { kRange, kStep, kReal, kEnumOrStep };
// The numbers are doubles so that rows with tenths and rows with whole numbers fit in one table.
struct HwRow {
    int32_t first, last;
    HwRule rule;
    double minimum, maximum, step;
};
// Ranges of the global and port parameters, as their node names state them.
constexpr HwRow kHardwareRules[] = {
    {517, 517, HwRule::kRange, 1, 8, 1},         {518, 518, HwRule::kStep, 0, 20000, 100},
    {519, 520, HwRule::kStep, 500, 20000, 100},  {521, 521, HwRule::kRange, 0, 250, 1},
    {522, 522, HwRule::kStep, -24, 6, 1},        {524, 524, HwRule::kStep, -24, 6, 1},
    {526, 526, HwRule::kStep, -24, 6, 1},        {551, 551, HwRule::kStep, -24, 6, 1},
    {523, 523, HwRule::kStep, 200, 2800, 200},   {525, 525, HwRule::kStep, 200, 2800, 200},
    {527, 527, HwRule::kStep, 200, 2800, 200},   {528, 528, HwRule::kRange, 0, 60, 1},
    {529, 529, HwRule::kRange, 0, 500, 1},       {530, 530, HwRule::kRange, 0, 9, 1},
    {531, 531, HwRule::kStep, -8, 2, 1},         {532, 532, HwRule::kStep, -2, 8, 1},
    {533, 533, HwRule::kStep, -50, -20, 1},      {538, 538, HwRule::kStep, -50, -20, 1},
    {534, 535, HwRule::kReal, 0, 9.0, 0.1},      {536, 537, HwRule::kStep, 40, 200, 20},
    {539, 539, HwRule::kStep, 500, 3000, 10},    {540, 540, HwRule::kEnumOrStep, 100, 1000, 50},
    {541, 541, HwRule::kRange, 0, 5, 1},         {542, 542, HwRule::kRange, 40, 100, 1},
    {543, 543, HwRule::kStep, -53, -43, 1},      {544, 544, HwRule::kStep, -55, -25, 1},
    {545, 545, HwRule::kStep, 1000, 60000, 500}, {546, 547, HwRule::kStep, -245, 10, 1},
    {548, 548, HwRule::kRange, 0, 4, 1},         {549, 549, HwRule::kRange, 1, 3, 1},
    {550, 550, HwRule::kRange, 1, 5, 1},         {552, 552, HwRule::kReal, 0, 4.0, 0.1},
};

}  // namespace

ValidateResult CValidateParams::ValidateHardwareParam(const CParametersNode* node, std::string& text) {
    if (!BeginGroup(node)) return std::nullopt;
    const int32_t id = NodeId(node);
    for (const HwRow& row : kHardwareRules) {
        if (id < row.first || id > row.last) continue;
        // The whole-number rules work with long. Their table entries have no fraction, so nothing
        // is lost in the conversion.
        const long lo = static_cast<long>(row.minimum);
        const long hi = static_cast<long>(row.maximum);
        const long step = static_cast<long>(row.step);
        switch (row.rule) {
            case HwRule::kRange:
                return CheckNumberRange(node, text, lo, hi, true);
            case HwRule::kStep:
                return CheckSignedStep(node, text, lo, hi, step);
            case HwRule::kReal:
                // Gets the row's unconverted values: as a long, the step of 0.1 would become 0 and
                // the grid test would accept every value in the range.
                return CheckRealStep(node, text, row.minimum, row.maximum, row.step);
            case HwRule::kEnumOrStep:
                // The choices are words and are tested first. Any other text must lie on the row's
                // grid, from 100 to 1000 in steps of 50.
                if (IsEnumValue(node, text)) return Pass();
                return CheckSignedStep(node, text, lo, hi, step);
        }
    }
    return m_last;
}

// For parameters whose limits the caller knows and no table holds. The id decides what first and
// second mean: the lowest and highest value for the number checks, the shortest and longest length
// for the others. The step is read only by the signed step check.
ValidateResult CValidateParams::ValidateWithRange(const CParametersNode* node, std::string& text, long first,
                                                  long second, long step) {
    if (!BeginGroup(node)) return std::nullopt;
    const int32_t id = NodeId(node);
    auto in = [id](int32_t lo, int32_t hi) { return id >= lo && id <= hi; };
    // The length checks take int, while the number checks use the full long values.
    const int lo = static_cast<int>(first);
    const int hi = static_cast<int>(second);
    if (in(389, 389) || in(2983, 2985) || in(3092, 3092)) return CheckNumberRange(node, text, first, second, true);
    if (in(442, 444)) return CheckLengthAndCharset(node, text, lo, hi, kOutsideSequence);
    if (in(519, 519) || in(559, 559) || in(561, 561) || in(2967, 2968) || in(2986, 2986) || in(3086, 3091))
        return CheckSignedStep(node, text, first, second, step);
    if (in(2987, 3019)) return CheckLengthAndCharset(node, text, lo, hi, kCode);
    if (in(3020, 3023) || in(3027, 3050)) {
        // Uses the caller's limits for the number of digits during this one check. They must be
        // put back, or later extension checks would use them.
        SetExtensionLengthRange(lo, hi);
        ValidateResult result = CheckNoLeadingZero(text, node);
        SetExtensionLengthRange(2, 5);  // the validator's standing range
        return result;
    }
    if (in(3026, 3026)) return CheckLengthAndCharset(node, text, lo, hi, kPbxSequence);
    // An id in none of the lists has no check here, and m_last is empty from BeginGroup, so the
    // text is accepted.
    return m_last;
}
