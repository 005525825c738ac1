// The keys of the unit's parameter text ids, one list for every program that
// registers them with the language engine, and the rule that numbers them.
// Parameter descriptors and language files refer to the numbers, so a key is
// never moved, only added where a program's numbering leaves room for it.
//
// Parameter ids are numbered from 1 in list order over the keys a program
// has; numbers 115 and 208 are left free and 390 is registered before 389.
// The global parameter ids and then the prompts ("IDPromptNo<n>") are
// numbered on, without gaps, from the program's last parameter id.
#pragma once

#include <cstdint>
#include <vector>

namespace textids {

// The programs whose parameter key lists differ (a few keys name the model
// a program's texts describe, and the unattended program has the mail-server
// keys of its own).
enum class Program : uint8_t { kConsole = 1, kUnattended = 2 };

struct NumberedKey {
    int32_t number;
    const char* key;
};

inline constexpr int kPromptCount = 2048;

// The parameter ids of a program, in registration order.
std::vector<NumberedKey> ParameterIds(Program program);

// The global parameter, port, security, greeting and menu ids followed by the
// prompts 0 .. promptCount - 1 (at most kPromptCount), numbered on from the
// program's parameter ids.
std::vector<NumberedKey> GlobalIds(Program program, int promptCount);

}  // namespace textids
