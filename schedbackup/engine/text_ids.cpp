// The text ids of the unit's parameters and their numbers for the language
// engine, from the key list shared with the console (outside/textids): the
// unattended program's parameter keys, and the prompts up to 2376.
#include "schedbackup/engine/text_ids.h"

#include "outside/textids/text_keys.h"

#include <string>

namespace tressavel {

namespace {

// Prompts 0 to 1270 end the global ids; the prompt ids go on to 2376.
constexpr int kPromptCount = 1271;
constexpr int kLastPrompt = 2376;

std::vector<TextIdRow> Rows(const std::vector<textids::NumberedKey>& keys) {
    std::vector<TextIdRow> rows;
    rows.reserve(keys.size());
    for (const textids::NumberedKey& k : keys) rows.push_back({k.number, k.key});
    return rows;
}

}  // namespace

std::span<const TextIdRow> ParameterIds() {
    static const std::vector<TextIdRow> rows = Rows(textids::ParameterIds(textids::Program::kUnattended));
    return rows;
}

std::vector<TextIdRow> GlobalParameterIds() {
    return Rows(textids::GlobalIds(textids::Program::kUnattended, kPromptCount));
}

std::vector<TextIdRow> PromptIds() {
    // "IDPromptNo1271" ... "IDPromptNo2376", numbered on from the global ids.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (int n = kPromptCount; n <= kLastPrompt; ++n) k.push_back("IDPromptNo" + std::to_string(n));
        return k;
    }();
    const std::vector<TextIdRow> globals = GlobalParameterIds();
    int32_t number = globals.empty() ? kFirstGlobalParameterId - 1 : globals.back().number;
    std::vector<TextIdRow> rows;
    rows.reserve(keys.size());
    for (const std::string& key : keys) rows.push_back({++number, key.c_str()});
    return rows;
}

void RegisterParameterIds(IQMORVMultilanguageEngine& engine) {
    for (const TextIdRow& row : ParameterIds()) engine.RegisterTextId(row.number, row.key);
}

void RegisterGlobalParameterIds(IQMORVMultilanguageEngine& engine) {
    for (const TextIdRow& row : GlobalParameterIds()) engine.RegisterTextId(row.number, row.key);
}

void RegisterPromptIds(IQMORVMultilanguageEngine& engine) {
    for (const TextIdRow& row : PromptIds()) engine.RegisterTextId(row.number, row.key);
}

void RegisterTextIds(IQMORVMultilanguageEngine& engine) {
    RegisterParameterIds(engine);
    RegisterGlobalParameterIds(engine);
    RegisterPromptIds(engine);
}

}  // namespace tressavel
