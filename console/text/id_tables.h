// The three vocabularies the console registers with the multilanguage engine at
// start-up: text ids (a number and the key of its text), enumeration ids (their own
// number space) and dialog control names (a control's resource symbol and its id).
// Parameter descriptors carry text ids as their node ids and zero-ended lists of
// enumeration ids as their value lists, so these numbers are part of the data model.
#pragma once

#include <cstdint>
#include <span>

namespace text {

struct TextIdRow {
    int32_t number;
    const char* name;
};

struct ControlIdRow {
    const char* name;
    int32_t id;
};

// Text ids 1..516 (without 115 and 208), in registration order: the parameters of
// the unit's tables.
std::span<const TextIdRow> ParameterIdTable();
// Text ids 517..2038: unit-wide and port parameters, greetings, menus, prompts 0..1270.
std::span<const TextIdRow> GlobalParameterIdTable();
// Text ids 2039..3144: prompts 1271..2047 and the prompt and page words.
std::span<const TextIdRow> PromptIdTable();
// Enumeration ids 1..211.
std::span<const TextIdRow> EnumIdTable();
// Dialog control names; a resource id may belong to several names.
std::span<const ControlIdRow> ControlIdTable();

}  // namespace text
