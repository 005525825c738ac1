#include "console/schema/schema_text.h"

#include <mutex>
#include <string>

#include "console/schema/system_trees.h"
#include "console/text/id_tables.h"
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

IQMORVMultilanguageEngine* MultilanguageEngine() {
    std::lock_guard lk(g_lock);
    return g_engine;
}

void RegisterSchemaIds(IQMORVMultilanguageEngine* engine) {
    for (auto table :
         {text::ParameterIdTable(), text::GlobalParameterIdTable(), text::PromptIdTable(), SchemaTextIdTable()}) {
        for (const text::TextIdRow& row : table) {
            const std::string name(row.name);  // one copy for both
            if (engine) engine->RegisterTextId(row.number, name);
            CParametersTree::RegisterTextId(row.number, name);
        }
    }
    for (const text::TextIdRow& row : text::EnumIdTable()) {
        const std::string name(row.name);
        if (engine) engine->RegisterEnumId(row.number, name);
        CParametersTree::RegisterEnumId(row.number, name);
    }
}

std::string GetTranslatedText(const char* key) {
    std::string text;
    if (IQMORVMultilanguageEngine* engine = MultilanguageEngine()) {
        if (engine->GetTextById(key ? key : "", text) == mlengine::kOk) return text;
    }
    return std::string("*** ") + (key ? key : "") + " not found ***";
}

std::string FormatTranslatedText(const char* key, std::initializer_list<vm::FormatArg> args) {
    return vm::FormatText(GetTranslatedText(key), args);
}

}  // namespace schema
