/*
 * Resolves text keys through one replaceable function, or through the text engine while none is
 * set. T and TS share the same path, T with an empty section.
 */
#include "console/common/shell_text.h"

#include "console/text/text_lookup.h"

#include <mutex>

namespace radurad {

namespace {

std::mutex& lookupLock() {
    static std::mutex m;
    return m;
}

TextLookup& customLookup() {
    static TextLookup l;
    return l;
}

std::string engineLookup(const std::string& section, const std::string& key) {
    return section.empty() ? text::GetTranslatedText(key) : text::GetSectionTextNoStart(section, key);
}

std::string lookup(const std::string& section, const std::string& key) {
    TextLookup l;
    {
        std::lock_guard<std::mutex> lk(lookupLock());
        // Copied under the lock but called after its release, so a custom lookup may itself call T
        // or SetTextLookup without deadlocking.
        l = customLookup();
    }
    return l ? l(section, key) : engineLookup(section, key);
}

}  // namespace

std::string T(const std::string& key) {
    return lookup({}, key);
}

std::string TS(const std::string& section, const std::string& key) {
    return lookup(section, key);
}

void SetTextLookup(TextLookup l) {
    std::lock_guard<std::mutex> lk(lookupLock());
    customLookup() = std::move(l);
}

}  // namespace radurad
