// The English wording of the unit's voice prompts, by prompt number: a
// constant table, not translated.
#pragma once

#include <cstdint>

namespace radurad::trace {

// Prompt numbers 0 to 1200 have an entry.
constexpr uint32_t kPromptPhraseCount = 1201;
// The last prompt with its own wording; the entries above it are ".".
constexpr uint32_t kLastRecordedPrompt = 1089;

// The phrase of a prompt number; nullptr above 1200. A phrase may hold line
// feeds and tabs.
const char* PromptPhrase(uint32_t number);

}  // namespace radurad::trace
