/*
 * Holds the one language engine that the schema reads its texts from, and looks texts up in it.
 * SetMultilanguageEngine swaps the shared pointer under a lock, and the lookup functions fetch it
 * through MultilanguageEngine on every call. Registration walks the id tables once for the engine
 * and once for the parameter trees. A failed lookup by key gives a visible marker text and is
 * recorded as missing.
 */
#include "console/schema/schema_text.h"

#include <mutex>
#include <string>

#include "console/schema/system_trees.h"
#include "console/text/id_tables.h"
#include "console/text/missing_texts.h"
#include "outside/mlengine/mlengine.h"
#include "outside/templates/paramtree.h"

namespace schema {
namespace {

std::mutex g_lock;
IQMORVMultilanguageEngine* g_engine = nullptr;

constexpr text::TextIdRow kSchemaTextIds[] = {
    {EmailId::kSmtpGroup, "IDSEmSMTPGroup"},
    {EmailId::kPopGroup, "IDSEmPOPGroup"},
    {EmailId::kPopServer, "IDSEmPOPServerName"},
};

}  // namespace

std::span<const text::TextIdRow> SchemaTextIdTable() {
    return kSchemaTextIds;
}

// The new engine is referenced before the old one is released, so setting the same engine again
// does not drop its count to zero in between. The release runs after g_lock is given up, so code
// it triggers can call MultilanguageEngine without blocking on that lock.
void SetMultilanguageEngine(IQMORVMultilanguageEngine* engine) {
    if (engine) engine->AddRef();
    IQMORVMultilanguageEngine* old;
    {
        std::lock_guard lk(g_lock);
        old = g_engine;
        g_engine = engine;
    }
    if (old) old->Release();
    CParametersTree::SetMultilanguageEngine(engine);
}

// Lends the pointer without adding a reference, so the caller must not release it.
IQMORVMultilanguageEngine* MultilanguageEngine() {
    std::lock_guard lk(g_lock);
    return g_engine;
}

namespace {

// One walk serves both targets, so the engine and the trees get the same ids in the same order,
// and a table added here reaches both.
template <class TextFn, class EnumFn>
void forEachSchemaId(TextFn&& text, EnumFn&& enumeration) {
    for (auto table :
         {text::ParameterIdTable(), text::GlobalParameterIdTable(), text::PromptIdTable(), SchemaTextIdTable()}) {
        for (const text::TextIdRow& row : table) text(row);
    }
    for (const text::TextIdRow& row : text::EnumIdTable()) enumeration(row);
}

}  // namespace

void RegisterSchemaIdsWithEngine(IQMORVMultilanguageEngine* engine) {
    if (!engine) return;
    forEachSchemaId([engine](const text::TextIdRow& row) { engine->RegisterTextId(row.number, row.name); },
                    [engine](const text::TextIdRow& row) { engine->RegisterEnumId(row.number, row.name); });
}

void RegisterSchemaIdsWithTrees() {
    forEachSchemaId([](const text::TextIdRow& row) { CParametersTree::RegisterTextId(row.number, row.name); },
                    [](const text::TextIdRow& row) { CParametersTree::RegisterEnumId(row.number, row.name); });
}

void RegisterSchemaIds(IQMORVMultilanguageEngine* engine) {
    RegisterSchemaIdsWithEngine(engine);
    RegisterSchemaIdsWithTrees();
}

// The lookup fills a local string first, which is what keeps `out` untouched on failure. Id 0
// counts as having no text.
bool GetNodeNameText(int32_t textId, std::string& out) {
    IQMORVMultilanguageEngine* engine = MultilanguageEngine();
    std::string text;
    if (textId == 0 || !engine || engine->GetTextByNumber(textId, text) != mlengine::kOk) return false;
    out = std::move(text);
    return true;
}

std::string GetTranslatedText(const char* key) {
    std::string text;
    if (IQMORVMultilanguageEngine* engine = MultilanguageEngine()) {
        if (engine->GetTextById(key ? key : "", text) == mlengine::kOk) return text;
    }
    // Recorded with an empty section, since this lookup names none.
    text::RecordMissingText({}, key ? key : "");
    return std::string("*** ") + (key ? key : "") + " not found ***";
}

std::string GetSectionTranslatedText(const char* section, const char* key) {
    std::string text;
    if (IQMORVMultilanguageEngine* engine = MultilanguageEngine()) {
        if (engine->GetText(section ? section : "", key ? key : "", text) == mlengine::kOk) return text;
    }
    text::RecordMissingText(section ? section : "", key ? key : "");
    return std::string("*** ") + (key ? key : "") + " not found ***";
}

// When the key has no text, the not-found marker itself becomes the format.
std::string FormatTranslatedText(const char* key, std::initializer_list<vm::FormatArg> args) {
    return vm::FormatText(GetTranslatedText(key), args);
}

}  // namespace schema
