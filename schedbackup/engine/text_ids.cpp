// The text ids of the unit's parameters and their numbers for the language
// engine, from the key list shared with the console (outside/textids): the
// unattended program's parameter keys, and the prompts up to 1270.
#include "schedbackup/engine/text_ids.h"

#include "outside/textids/text_keys.h"

namespace tressavel {

namespace {

constexpr int kPromptCount = 1271;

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

void RegisterParameterIds(IQMORVMultilanguageEngine& engine) {
    for (const TextIdRow& row : ParameterIds()) engine.RegisterTextId(row.number, row.key);
}

void RegisterGlobalParameterIds(IQMORVMultilanguageEngine& engine) {
    for (const TextIdRow& row : GlobalParameterIds()) engine.RegisterTextId(row.number, row.key);
}

}  // namespace tressavel
