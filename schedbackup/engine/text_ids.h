// The unit's parameter text ids paired with their numbers for the language
// engine, and the operations that register them. The program's start does
// not run them (nothing in the program asks for a text by number); they are
// here for a language engine that is asked by number.
#pragma once

#include "outside/mlengine/mlengine.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tressavel {

struct TextIdRow {
    int32_t number;
    const char* key;
};

inline constexpr int32_t kFirstGlobalParameterId = 520;

// The parameter ids: numbered 1 to 519, without 115 and 208, in
// registration order (390 goes before 389).
std::span<const TextIdRow> ParameterIds();
// The global parameter, port, security, greeting, menu and prompt ids,
// numbered 520 to 2041.
std::vector<TextIdRow> GlobalParameterIds();

// The prompts from 1271 on, numbered on from the global ids (2042 to 3147).
std::vector<TextIdRow> PromptIds();

// Registers every row in order; the engine's answers are not examined.
void RegisterParameterIds(IQMORVMultilanguageEngine& engine);
void RegisterGlobalParameterIds(IQMORVMultilanguageEngine& engine);
void RegisterPromptIds(IQMORVMultilanguageEngine& engine);
// The three registrations in order: parameter, global and prompt ids.
void RegisterTextIds(IQMORVMultilanguageEngine& engine);

}  // namespace tressavel
