#include "console/text/id_registration.h"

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
        engine.RegisterTextId(row.number, row.name);
        CParametersTree::RegisterTextId(row.number, row.name);
    }
}

void registerEnumRows(IQMORVMultilanguageEngine& engine) {
    for (const TextIdRow& row : EnumIdTable()) {
        engine.RegisterEnumId(row.number, row.name);
        CParametersTree::RegisterEnumId(row.number, row.name);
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
