#include "console/controls/models/text_ops.h"

#include "console/shell/shell_text.h"
#include "console/text/text_format.h"
#include "console/text/translate.h"

namespace controls {

namespace {

void FailRange(DataExchange& dx, const char* key, text::FormatArg minValue, text::FormatArg maxValue) {
    if (!dx.saveAndValidate) return;  // loading: out-of-range values pass silently
    const std::string format = radurad::TS("STRINGTABLE", key);
    dx.message = text::FormatText(key, format, {minValue, maxValue});
    dx.helpId = kHelpIdRange;
    dx.failed = true;
}

}  // namespace

void DDV_TranslatedMaxChars(DataExchange& dx, const std::string& value, int maxChars) {
    if (dx.saveAndValidate && static_cast<int64_t>(value.size()) > maxChars) {
        const std::string format = radurad::TS("STRINGTABLE", "AFX_IDP_PARSE_STRING_SIZE");
        dx.message = text::FormatText("AFX_IDP_PARSE_STRING_SIZE", format, {maxChars});
        dx.helpId = kHelpIdStringSize;
        dx.failed = true;
        return;
    }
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
