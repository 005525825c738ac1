// Opening the compiled English language file, and registering the console's text
// and enumeration ids with a new engine and the parameter trees.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <span>
#include <string>

#include "console/text/id_tables.h"
#include "outside/mlengine/mlengine.h"
#include "outside/templates/paramtree.h"

namespace {

// One engine serves all rounds. Each round times the opening, one text lookup and the closing, and
// the closing lets the next round open the file from the same state.
void BM_OpenLanguageFile(benchmark::State& state) {
    IQMORVMultilanguageEngine* engine = CreateMultilanguageEngine();
    const std::string path = std::string(VP_BENCH_LANG_DIR) + "/English.lng";
    std::string text;
    for (auto _ : state) {
        if (engine->OpenLanguageFile(path) != mlengine::kOk) {
            state.SkipWithError("cannot open the language file");
            // Leaves only the loop, so the engine is still released below.
            break;
        }
        benchmark::DoNotOptimize(engine->GetTextById("IDMailboxNo", text));
        engine->CloseLanguageFile();
    }
    engine->Release();
}
BENCHMARK(BM_OpenLanguageFile)->Unit(benchmark::kMicrosecond);

// Times the whole life of an engine, from creation to release, along with filling the parameter
// trees' registrations.
void BM_RegisterIds(benchmark::State& state) {
    for (auto _ : state) {
        IQMORVMultilanguageEngine* engine = CreateMultilanguageEngine();
        for (std::span<const text::TextIdRow> table :
             {text::ParameterIdTable(), text::GlobalParameterIdTable(), text::PromptIdTable()}) {
            for (const text::TextIdRow& row : table) {
                const std::string name(row.name);
                engine->RegisterTextId(row.number, name);
                // Each id goes to both the engine and the trees, under the same number and name.
                CParametersTree::RegisterTextId(row.number, name);
            }
        }
        for (const text::TextIdRow& row : text::EnumIdTable()) {
            const std::string name(row.name);
            engine->RegisterEnumId(row.number, name);
            CParametersTree::RegisterEnumId(row.number, name);
        }
        engine->Release();
        // The trees' registrations are static and outlive the engine, so they are cleared here.
        // Otherwise the next round would register ids that are already present.
        CParametersTree::ClearRegistrations();
    }
}
BENCHMARK(BM_RegisterIds)->Unit(benchmark::kMicrosecond);

}  // namespace
