/*
 * Checks dialog values, measures and cuts UTF-8 texts, and gives the edit commands their
 * translated menu and prompt texts. A check never shows anything itself: it writes the message,
 * the help id and the failed flag into the exchange it was handed, and the caller acts on them.
 * Nothing clears the failed flag here, so one exchange carries an earlier failure through later
 * checks that pass.
 */
#include "console/controls/models/text_ops.h"

#include "console/common/shell_text.h"
#include "console/text/text_format.h"
#include "console/text/translate.h"

namespace controls {

namespace {

// Common end of both range checks, called once a value is known to lie outside its range.
void FailRange(DataExchange& dx, const char* key, text::FormatArg minValue, text::FormatArg maxValue) {
    if (!dx.saveAndValidate) return;  // loading: out-of-range values pass silently
    const std::string format = radurad::TS("STRINGTABLE", key);
    dx.message = text::FormatText(key, format, {minValue, maxValue});
    dx.helpId = kHelpIdRange;
    dx.failed = true;
}

}  // namespace

size_t Utf8Length(const std::string& text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The top bits of the first byte give the character's length: 0xC3 >> 5 is 6, so two
        // bytes. A stray continuation byte such as 0x80 matches no pattern and gives 0, and the
        // whole text is then counted in bytes.
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return text.size();
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return text.size();
        i += length;
    }
    return count;
}

std::string CutToBytes(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // Equal counts mean plain ASCII or a text that is not UTF-8; in both a cut may fall at any
    // byte.
    if (Utf8Length(text) == text.size()) return text.substr(0, maxBytes);
    // The index is in range because the text is longer than maxBytes. With "a" and a two-byte
    // character cut to 2 bytes, text[2] is a continuation byte, so end drops to 1 and "a" remains.
    size_t end = maxBytes;
    // Back to the first byte of the character the limit falls in.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

void DDV_TranslatedMaxChars(DataExchange& dx, const std::string& value, int maxChars) {
    if (dx.saveAndValidate && static_cast<int64_t>(value.size()) > maxChars) {
        const size_t chars = Utf8Length(value);
        if (chars < value.size()) {
            // The unit's field holds bytes: a text of characters of more than
            // one byte is measured in bytes, and the message says so.
            const std::string format = radurad::TS("STRINGTABLE", "IDMsgTextTooLongBytes");
            dx.message = text::FormatText("IDMsgTextTooLongBytes", format,
                                          {maxChars, static_cast<int>(chars), static_cast<int>(value.size())});
            dx.helpId = kHelpIdStringSize;
            dx.failed = true;
            return;
        }
        const std::string format = radurad::TS("STRINGTABLE", "AFX_IDP_PARSE_STRING_SIZE");
        dx.message = text::FormatText("AFX_IDP_PARSE_STRING_SIZE", format, {maxChars});
        dx.helpId = kHelpIdStringSize;
        dx.failed = true;
        return;
    }
    // Reached while loading too, even with a text that is too long, so the edit gets its limit in
    // both directions.
    dx.editLimit = maxChars;
}

void DDV_TranslatedMinMaxUInt(DataExchange& dx, unsigned value, unsigned minValue, unsigned maxValue) {
    if (value < minValue || value > maxValue) FailRange(dx, "AFX_IDP_PARSE_RANGE_UINT", minValue, maxValue);
}

void DDV_TranslatedMinMaxInt(DataExchange& dx, int value, int minValue, int maxValue) {
    if (value < minValue || value > maxValue) FailRange(dx, "AFX_IDP_PARSE_RANGE_INT", minValue, maxValue);
}

CommandTexts SplitCommandText(const std::string& text) {
    const size_t lf = text.find('\n');
    if (lf == std::string::npos) return {std::string(), text};
    // A line feed at the very end is fine: substr at the text's length gives an empty menu text.
    return {text.substr(0, lf), text.substr(lf + 1)};
}

void SetupEditCommandTexts(const std::string& profile) {
    text::CommandManager& commands = text::CommandManager::instance();
    const std::string name = profile.empty() ? commands.AppProfile() : profile;
    for (const EditCommandText& c : kEditCommands) {
        const CommandTexts t = SplitCommandText(radurad::TS("STRINGTABLE", c.key));
        text::CommandItem& item = commands.CmdAllocPtr(name, c.command);
        item.menuText = t.menuText;
        item.statusPrompt = t.prompt;
        item.changed();
    }
}

}  // namespace controls
