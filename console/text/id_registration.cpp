/*
 * Feeds the rows of the id tables to the multilanguage engine, and the text and enumeration rows
 * to CParametersTree as well. The Register functions without an argument go through withEngine,
 * which fetches the process-wide engine and skips the whole step when there is none, so the two
 * receivers stay in step. RegisterAllIds takes its engine from the caller, but its text and
 * enumeration rows still reach the static functions of CParametersTree.
 */
#include "console/text/id_registration.h"

#include <string>

#include "console/text/id_tables.h"
#include "console/text/multilanguage.h"
#include "outside/mlengine/mlengine.h"
#include "outside/templates/paramtree.h"

namespace text {
namespace {

// The parameter-tree library resolves paths of id names itself, so it gets
// every pair that the engine gets.
void registerTextRows(IQMORVMultilanguageEngine& engine, std::span<const TextIdRow> rows) {
    for (const TextIdRow& row : rows) {
        const std::string name(row.name);  // one copy for both
        engine.RegisterTextId(row.number, name);
        CParametersTree::RegisterTextId(row.number, name);
    }
}

// Separate from registerTextRows because enumeration ids are numbered from 1 again: sent through
// RegisterTextId, they would clash with the text ids.
void registerEnumRows(IQMORVMultilanguageEngine& engine) {
    for (const TextIdRow& row : EnumIdTable()) {
        const std::string name(row.name);
        engine.RegisterEnumId(row.number, name);
        CParametersTree::RegisterEnumId(row.number, name);
    }
}

template <class Fn>
void withEngine(Fn&& fn) {
    if (IQMORVMultilanguageEngine* engine = MultilanguageEngine()) fn(*engine);
}

}  // namespace

void RegisterParameterIds() {
    withEngine([](IQMORVMultilanguageEngine& e) { registerTextRows(e, ParameterIdTable()); });
}

void RegisterGlobalParameterIds() {
    withEngine([](IQMORVMultilanguageEngine& e) { registerTextRows(e, GlobalParameterIdTable()); });
}

void RegisterPromptIds() {
    withEngine([](IQMORVMultilanguageEngine& e) { registerTextRows(e, PromptIdTable()); });
}

void RegisterTextIds() {
    RegisterParameterIds();
    RegisterGlobalParameterIds();
    RegisterPromptIds();
}

void RegisterEnumIds() {
    withEngine([](IQMORVMultilanguageEngine& e) { registerEnumRows(e); });
}

// Control names go to the engine alone, with the name ahead of the number, the reverse of the text
// and enumeration calls.
void RegisterControlIds() {
    withEngine([](IQMORVMultilanguageEngine& e) {
        for (const ControlIdRow& row : ControlIdTable()) e.RegisterControlId(row.name, row.id);
    });
}

void RegisterAllIds(IQMORVMultilanguageEngine& engine) {
    registerTextRows(engine, ParameterIdTable());
    registerTextRows(engine, GlobalParameterIdTable());
    registerTextRows(engine, PromptIdTable());
    registerEnumRows(engine);
    for (const ControlIdRow& row : ControlIdTable()) engine.RegisterControlId(row.name, row.id);
}

}  // namespace text
