/*
 * Fetches texts from the language engine and cuts pieces out of them. The plain lookups ask for
 * the engine on each call; on failure they record the missing key and return a marker string
 * instead of an error code. The derived lookups pass a fetched section text to a cutting function
 * that works on the string alone, so a marker is cut like a real text. g_sectionLatch is the
 * shared state that lets GetSectionText start the engine once until it is reset.
 */
#include "console/text/text_lookup.h"

#include <QString>
#include <atomic>

#include "console/text/multilanguage.h"
#include "console/text/missing_texts.h"
#include "outside/mlengine/mlengine.h"

namespace text {
namespace {

std::atomic<bool> g_sectionLatch{false};

std::string trimBlanks(std::string_view s, bool leading, bool trailing) {
    size_t b = 0, e = s.size();
    if (leading)
        while (b < e && s[b] == ' ') ++b;
    if (trailing)
        while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

std::string_view stripQuotes(std::string_view t) {
    while (!t.empty() && t.front() == '"') t.remove_prefix(1);
    while (!t.empty() && t.back() == '"') t.remove_suffix(1);
    return t;
}

// The item walk shared by the list and word lookups.
std::string separatedItem(std::string_view t, int n, char sep, const char* noSeparator) {
    // Quotes around the whole text go first. With "Red, Green, Blue" and a comma, n = 1 cuts "Red"
    // off, raises i to 1 and returns "Green"; n = 2 runs out of separators with i still 1, and i +
    // 1 == n returns "Blue"; n = 3 gives the index marker.
    std::string_view rest = stripQuotes(t);
    int i = 0;
    for (;;) {
        const size_t at = rest.find(sep);
        // A separator at the very end counts as none, so "Red," gives the marker even for item 0.
        if (at == std::string_view::npos || at + 1 == rest.size()) return noSeparator;
        if (i == n) return trimBlanks(rest.substr(0, at), true, true);
        rest = rest.substr(at + 1);
        if (rest.find(sep) == std::string_view::npos) break;
        ++i;
    }
    // The last item keeps its trailing blanks.
    if (i + 1 == n) return trimBlanks(rest, true, false);
    return kMarkerIndexTooLarge;
}

void replaceAll(std::string& s, const std::string& from, const std::string& to, bool& any) {
    // An empty search string matches at every position, and the loop would not end.
    if (from.empty()) return;
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        // Moves past the inserted value, so a value that contains the placeholder is not replaced
        // again.
        pos += to.size();
        any = true;
    }
}

}  // namespace

std::string NotFoundMarker(std::string_view key) {
    return "*** " + std::string(key) + " not found ***";
}

std::string NotFoundMarker(int32_t number) {
    return "*** " + std::to_string(number) + " not found ***";
}

std::string GetTranslatedText(const std::string& idName) {
    std::string out;
    IQMORVMultilanguageEngine* engine = MultilanguageEngine();
    if (!engine || engine->GetTextById(idName, out) != 0) {
        RecordMissingText({}, idName);
        return NotFoundMarker(idName);
    }
    return out;
}

std::string GetSectionTextNoStart(const std::string& section, const std::string& key) {
    IQMORVMultilanguageEngine* engine = MultilanguageEngine();
    if (!engine) {
        RecordMissingText(section, key);
        return kMarkerError;
    }
    std::string out;
    if (engine->GetText(section, key, out) != 0) {
        RecordMissingText(section, key);
        return NotFoundMarker(key);
    }
    return out;
}

std::string GetSectionText(const std::string& section, const std::string& key) {
    // exchange returns the old value, so of several threads arriving together one calls
    // InitMultilanguage. Whether the start worked is not checked here; without an engine the
    // lookup below returns the error marker.
    if (!g_sectionLatch.exchange(true)) InitMultilanguage(false);
    return GetSectionTextNoStart(section, key);
}

void ResetSectionTextLatch() {
    g_sectionLatch.store(false);
}

std::string GetTextByNumber(int32_t number) {
    std::string out;
    IQMORVMultilanguageEngine* engine = MultilanguageEngine();
    if (!engine || engine->GetTextByNumber(number, out) != 0) {
        RecordMissingText({}, std::to_string(number));
        return NotFoundMarker(number);
    }
    return out;
}

std::string GetEnumTextByNumber(int32_t number) {
    std::string out;
    IQMORVMultilanguageEngine* engine = MultilanguageEngine();
    if (!engine || engine->GetEnumTextByNumber(number, out) != 0) {
        // Recorded under a section name of its own, which tells it apart from a text number with
        // the same value.
        RecordMissingText("enumeration", std::to_string(number));
        return NotFoundMarker(number);
    }
    return out;
}

std::string CapitalizedText(std::string_view t) {
    // By characters, not bytes, so a non-English first letter stays whole.
    const QString s = QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    if (s.isEmpty()) return std::string();
    // A character outside the basic plane takes two QChars, which must not be split.
    const qsizetype first = s.at(0).isHighSurrogate() && s.size() > 1 ? 2 : 1;
    // Lowers everything after the first character and leaves that one as it is: "OPEN FILE"
    // becomes "Open file", while "open" stays "open".
    return (s.left(first) + s.mid(first).toLower()).toStdString();
}

std::string TextWithoutLastWord(std::string_view t) {
    // "Save file as" gives "Save file"; with a blank at the end, only that blank is cut.
    const size_t blank = t.rfind(' ');
    if (blank == std::string_view::npos) return std::string(t);
    return std::string(t.substr(0, blank));
}

std::string TextInParentheses(std::string_view t) {
    const size_t o = t.find('(');
    const size_t c = t.find(')');
    // Both searches take the first match, and the parentheses stay in the result: "Size (MB)"
    // gives "(MB)". A ')' before the first '(' gives the marker, as in "a) (b)".
    if (o == std::string_view::npos || c == std::string_view::npos || o >= c) return kMarkerNoParentheses;
    return std::string(t.substr(o, c - o + 1));
}

std::string TextListItem(std::string_view t, int index) {
    return separatedItem(t, index, ',', kMarkerNoComma);
}
std::string TextWordItem(std::string_view t, int index) {
    return separatedItem(t, index, ' ', kMarkerNoBlank);
}

std::string TextReplaced(std::string_view t, const std::string& value, const std::string& placeholder,
                         const std::string& secondPlaceholder) {
    std::string s(t);
    bool any = false;
    replaceAll(s, placeholder, value, any);
    if (!any && !secondPlaceholder.empty()) replaceAll(s, secondPlaceholder, value, any);
    return s;
}

std::string TextFromLine(std::string_view t, int line) {
    size_t pos = 0;
    for (int i = 0; i < line; ++i) {
        const size_t brk = t.find_first_of("\r\n", pos);
        if (brk == std::string_view::npos) return std::string();
        pos = t.find_first_not_of("\r\n", brk);
        if (pos == std::string_view::npos) return std::string();
    }
    return std::string(t.substr(pos));
}

std::string GetSectionTextCapitalized(const std::string& section, const std::string& key) {
    return CapitalizedText(GetSectionText(section, key));
}

std::string GetSectionTextWithoutLastWord(const std::string& section, const std::string& key) {
    return TextWithoutLastWord(GetSectionText(section, key));
}

std::string GetSectionTextInParentheses(const std::string& section, const std::string& key) {
    return TextInParentheses(GetSectionText(section, key));
}

std::string GetSectionListItem(const std::string& section, const std::string& key, int index) {
    return TextListItem(GetSectionText(section, key), index);
}

std::string GetSectionWordItem(const std::string& section, const std::string& key, int index) {
    return TextWordItem(GetSectionText(section, key), index);
}

std::string GetSectionTextReplaced(const std::string& section, const std::string& key, const std::string& value,
                                   const std::string& placeholder, const std::string& secondPlaceholder) {
    return TextReplaced(GetSectionTextNoStart(section, key), value, placeholder, secondPlaceholder);
}

std::string GetSectionTextFromLine(const std::string& section, const std::string& key, int line) {
    return TextFromLine(GetSectionText(section, key), line);
}

}  // namespace text
