// Texts for the parameter schema without the console's Qt layer: the engine
// that the schema's trees and messages read, the registration of the id tables
// with it and with the parameter-tree library, and checked message formatting.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "console/text/id_tables.h"
#include "core/foundation/textformat.h"

class IQMORVMultilanguageEngine;

namespace schema {

// Makes `engine` the engine of the schema and of the parameter-tree library
// (a reference is taken; null releases it).
void SetMultilanguageEngine(IQMORVMultilanguageEngine* engine);
IQMORVMultilanguageEngine* MultilanguageEngine();

// Text ids of schema nodes beyond the console's id tables (the groups and the
// POP server address of the grouped e-mail layout), in registration order.
std::span<const text::TextIdRow> SchemaTextIdTable();

// Registers the text ids and enumeration ids of the console's id tables and
// the schema's own text ids with the engine (when given) and with the
// parameter-tree library's own name table, so node ids translate and key
// paths such as "IDPBXParams|IDPBXEnv" resolve.
void RegisterSchemaIds(IQMORVMultilanguageEngine* engine);
// Its two halves, for two threads at once: the engine's registrations and
// the parameter trees' (which need no engine).
void RegisterSchemaIdsWithEngine(IQMORVMultilanguageEngine* engine);
void RegisterSchemaIdsWithTrees();

// The text of a key in the current language; "*** <key> not found ***" when
// there is no engine or no text.
std::string GetTranslatedText(const char* key);
// The same from one section: for keys that several sections define.
std::string GetSectionTranslatedText(const char* section, const char* key);

// The name of a tree node of this text id in the current language; false
// (out unchanged) when there is no engine or the language file has no text.
bool GetNodeNameText(int32_t textId, std::string& out);

// The key's text used as a printf-style format with the given arguments. A
// translation whose placeholders do not fit the arguments gives the marker
// text of the checked formatter, never undefined behaviour.
std::string FormatTranslatedText(const char* key, std::initializer_list<vm::FormatArg> args);

}  // namespace schema
