#include "console/text/id_registration.h"

#include "console/text/id_tables.h"
#include "console/text/multilanguage.h"
#include "outside/mlengine/mlengine.h"

namespace text {
namespace {

void registerTextRows(IQMORVMultilanguageEngine& engine, std::span<const TextIdRow> rows) {
  for (const TextIdRow& row : rows) engine.RegisterTextId(row.number, row.name);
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
  withEngine([](IQMORVMultilanguageEngine& e) {
    for (const TextIdRow& row : EnumIdTable()) e.RegisterEnumId(row.number, row.name);
  });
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
  for (const TextIdRow& row : EnumIdTable()) engine.RegisterEnumId(row.number, row.name);
  for (const ControlIdRow& row : ControlIdTable()) engine.RegisterControlId(row.name, row.id);
}

}  // namespace text
