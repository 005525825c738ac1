/*
 * Looks up a text by id name or by section and key and fills in its placeholders; a failed lookup
 * is recorded and its marker returned as it is, without going through the formatter.
 */
#include "console/text/text_format.h"

#include "console/text/multilanguage.h"
#include "console/text/missing_texts.h"
#include "console/text/text_lookup.h"
#include "outside/mlengine/mlengine.h"

namespace text {

std::string FormatText(std::string_view key, std::string_view format, std::initializer_list<FormatArg> args) {
    if (auto done = vm::TryFormatText(format, args)) return *done;
    // The key serves only to name the text whose placeholders do not fit.
    return NotFoundMarker(key);
}

std::string FormatTranslatedText(const std::string& idName, std::initializer_list<FormatArg> args) {
    std::string t;
    IQMORVMultilanguageEngine* engine = MultilanguageEngine();
    if (!engine || engine->GetTextById(idName, t) != 0) {
        RecordMissingText({}, idName);
        return NotFoundMarker(idName);
    }
    return FormatText(idName, t, args);
}

std::string FormatSectionText(const std::string& section, const std::string& key,
                              std::initializer_list<FormatArg> args) {
    std::string t;
    IQMORVMultilanguageEngine* engine = MultilanguageEngine();
    if (!engine || engine->GetText(section, key, t) != 0) {
        RecordMissingText(section, key);
        // Without an engine this form gives the general error marker, while the id-name form above
        // still names the id.
        return engine ? NotFoundMarker(key) : kMarkerError;
    }
    return FormatText(key, t, args);
}

}  // namespace text
