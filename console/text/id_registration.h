// Registration of the id tables (id_tables.h) with the process-wide engine. Runs
// once, on the start-up thread, after InitMultilanguage has readied the engine and
// before the engine is handed to the parameter-tree and core libraries:
//
//   text::InitMultilanguage(false);
//   if (!text::IsMultilanguageReady()) return false;
//   text::RegisterTextIds();     // parameter, global parameter and prompt ids
//   text::RegisterEnumIds();
//   text::RegisterControlIds();
//
// The engine keeps the registrations across a change of language file, so they are
// never repeated. The engine's results are not examined; a row it refuses shows up
// later as a marker text of the lookup by number.
#pragma once

class IQMORVMultilanguageEngine;

namespace text {

// Each does nothing when no engine exists.
void RegisterParameterIds();        // text ids 1..516
void RegisterGlobalParameterIds();  // text ids 517..2038
void RegisterPromptIds();           // text ids 2039..3144
// RegisterParameterIds, RegisterGlobalParameterIds and RegisterPromptIds, in this order.
void RegisterTextIds();
inline void RegisterTextIdTables() {
    RegisterTextIds();
}
void RegisterEnumIds();
void RegisterControlIds();

// The same registrations on a given engine (tools and tests with an engine of
// their own). Text ids, then enumeration ids, then control names.
void RegisterAllIds(IQMORVMultilanguageEngine& engine);

}  // namespace text
