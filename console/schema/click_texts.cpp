/*
 * Collects, for the life of the process, the texts two keys have had in the languages noted, so
 * that a value still showing an earlier language's text can be recognised and replaced.
 * RememberClickTexts fills the sets that ClickTextNow searches.
 */
#include "console/schema/click_texts.h"

#include "console/schema/schema_text.h"
#include "outside/templates/paramtree.h"

#include <map>
#include <set>

namespace schema {

namespace {

constexpr const char* kClickTextKeys[] = {"IDClickToEdit", "IDClickTochangePass"};

std::map<std::string, std::set<std::string>>& ClickTextsSeen() {
    static std::map<std::string, std::set<std::string>> seen;
    return seen;
}

}  // namespace

void RememberClickTexts() {
    for (const char* key : kClickTextKeys) {
        const std::string text = GetTranslatedText(key);
        // A result equal to the key counts as no translation.
        if (!text.empty() && text != key) ClickTextsSeen()[key].insert(text);
    }
}

bool ClickTextNow(const std::string& shown, std::string& now) {
    for (const char* key : kClickTextKeys) {
        const auto it = ClickTextsSeen().find(key);
        if (it == ClickTextsSeen().end() || !it->second.count(shown)) continue;
        now = GetTranslatedText(key);
        if (now.empty() || now == key || now == shown) return false;
        // Noted at once, so the next switch recognises the replacement too.
        it->second.insert(now);
        return true;
    }
    return false;
}

void InstallClickTextTranslation() {
    CParametersTree::SetValueTextTranslation(
        [](const std::string& shown, std::string& now) { return ClickTextNow(shown, now); });
}

}  // namespace schema
