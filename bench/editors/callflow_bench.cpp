// The call-flow canvas over the simulated unit's custom services, and over a
// flow of all 100 services each linked onwards: drawing the whole canvas and
// routing every link.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/editors/services/callflow_canvas.h"
#include "console/schema/schema_text.h"
#include "outside/mlengine/mlengine.h"
#include "tools/unitsim/data/realistic_unit.h"

namespace {

using namespace customservice;

// Makes the application and the text engine once, on the first call. argc and argv are static
// because QGuiApplication refers to them for as long as it exists.
QGuiApplication& App() {
    static int argc = 1;
    static char arg0[] = "callflow_bench";
    static char* argv[] = {arg0, nullptr};
    static QGuiApplication* app = [] {
        // Must be set before the application is constructed, since Qt picks its platform then.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        IQMORVMultilanguageEngine* engine = CreateMultilanguageEngine();
        engine->Initialize(0, 0);
        const char* dir = std::getenv("VP_LANG_DIR");
        engine->OpenLanguageFile(std::string(dir ? dir : CALLFLOW_BENCH_LANG_DIR) + "/English.lng");
        schema::RegisterSchemaIds(engine);
        schema::SetMultilanguageEngine(engine);
        engine->Release();
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

// The canvas with the simulated unit's custom services (full: 100 services
// in a grid, key 0 of each going to the next).
struct Flow {
    QtNodeTextMetrics metrics;
    CEditorWnd canvas{metrics};
    explicit Flow(bool full) {
        App();
        canvas.CreateCanvasBitmap();
        canvas.Resize(1000, 700);
        // Both tables start filled with 0xFF; one the simulated unit does not have is decoded in
        // that state.
        std::vector<unsigned char> table(kTableSize, 0xFF), outside(kOutsideTableSize, 0xFF);
        if (full) {
            CCustomServiceEditor model;
            for (int n = 1; n <= kRecords; ++n) {
                auto node = std::make_unique<CMenuTransferFunction>(n);
                // Ten services to a row, 290 apart from an origin of 40: service 12 is second in
                // the second row, at 330, 330.
                const int left = 40 + ((n - 1) % 10) * 290, top = 40 + ((n - 1) / 10) * 290;
                node->m_box = {left, top, left, top};
                // The next service, with the last going back to 1: 100 % 100 + 1 is 1.
                const int target = n % kRecords + 1;
                node->m_entries[0].label =
                    node->m_entries[0].caption + ":" + cstext::LinkedOperation() + ":" + std::to_string(target);
                // Entry 10 links eleven services ahead, also wrapping round: service 1 goes to 12
                // and service 95 to 6. Together with entry 0 that gives each service two links.
                node->m_entries[10].label = node->m_entries[10].caption + ":" + cstext::LinkedOperation() + ":" +
                                            std::to_string((n + 10) % kRecords + 1);
                model.Nodes().push_back(std::move(node));
            }
            // The model is encoded into tables rather than handed over, so both flows reach the
            // canvas through the same decoding below.
            model.EncodeCustomServices(table, outside);
        } else {
            const unitsim::RealisticUnit unit = unitsim::BuildRealisticUnit(10);
            if (const unitsim::Bytes* t = unit.find(unitsim::table::kCustomServices))
                table.assign(t->begin(), t->end());
            if (const unitsim::Bytes* o = unit.find(unitsim::table::kOutsideNumbers))
                outside.assign(o->begin(), o->end());
        }
        canvas.DecodeCustomServices(table, outside);
    }
};

// Argument 0 is the simulated unit's flow, 1 the full one. The flow is built before the loop, so
// decoding is not timed.
void BM_DrawCanvas(benchmark::State& state) {
    Flow flow(state.range(0) != 0);
    for (auto _ : state) {
        flow.canvas.RedrawCanvas(2);
        // Using the pixels keeps the compiler from dropping the drawing as unused.
        benchmark::DoNotOptimize(flow.canvas.Canvas().constBits());
    }
    state.counters["nodes"] = static_cast<double>(flow.canvas.Nodes().size());
    state.counters["links"] = static_cast<double>(flow.canvas.Links().size());
}
BENCHMARK(BM_DrawCanvas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Routes the same canvas again in every iteration without drawing it, so the links already have
// routes from the second one on.
void BM_RouteEveryLink(benchmark::State& state) {
    Flow flow(state.range(0) != 0);
    for (auto _ : state) flow.canvas.RouteAllLinks();
    state.counters["links"] = static_cast<double>(flow.canvas.Links().size());
}
BENCHMARK(BM_RouteEveryLink)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
