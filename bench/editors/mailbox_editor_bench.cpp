// The mailbox editor page over a full unit of 1,024 mailboxes (a document
// off line, layout 1.0), its widget shown offscreen at 1000 x 700:
//   OpenEditor        the page made, its rows filled, the widget shown and
//                     painted once, then closed;
//   ScrollFirstTime   a freshly opened page scrolled from the top to the
//                     bottom a page at a time, each step painted (every row's
//                     texts asked for the first time);
//   ScrollAgain       the same scroll over a page whose texts are known.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "console/controls/qt/grid_view.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/editors/mailboxes/default_mailbox.h"
#include "console/editors/mailboxes/mailbox_list.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/shell/text_engine.h"
#include "console/text/multilanguage.h"
#include "tools/unitsim/data/realistic_unit.h"

namespace {

constexpr int kMailboxes = 1024;

struct Setup {
    Setup() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        if (!std::getenv("VP_LANG_DIR")) ::setenv("VP_LANG_DIR", EDITORS_BENCH_LANG_DIR, 1);
        static int argc = 1;
        static char name[] = "mailbox_editor_bench";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        text::SetMultilanguageMessageSink([](const std::string&) {});
        radurad::StartTextEngine();
        doc = std::make_unique<radurad::CRaduradDoc>(radurad::DocumentServices{});
        const unitsim::RealisticUnit unit = unitsim::BuildRealisticUnit(10);
        const unitsim::Bytes* admin = unit.find(unitsim::table::kAdmin);
        std::memcpy(doc->AdminTable().data(), admin->data(), std::min(admin->size(), doc->AdminTable().size()));
        const unitsim::Bytes table = unitsim::BuildFullMailboxTable(10, kMailboxes);
        doc->Groups().InstallMailboxHost();
        mailboxes::InitMailboxDefaultTrees();
        mailboxes::SetMailboxTemplateRecord(table.data());
        doc->Groups().Mailboxes().LoadFromTable(table.data(), kMailboxes,
                                                doc->AdminTable().data() + mailboxes::kGuidanceOffset);
    }
    QApplication* app;
    std::unique_ptr<radurad::CRaduradDoc> doc;
};

Setup& Env() {
    static Setup* s = new Setup;
    return *s;
}

std::unique_ptr<mailboxes::CMailboxEditorPageWidget> Open() {
    auto page = std::make_unique<mailboxes::CTabMBoxEditorPage>(*Env().doc, nullptr);
    auto w = std::make_unique<mailboxes::CMailboxEditorPageWidget>(std::move(page), nullptr);
    w->resize(1000, 700);
    w->ActivatePage();
    w->show();
    w->GridView()->viewport()->repaint();
    QCoreApplication::processEvents();
    return w;
}

int ScrollToBottom(mailboxes::CMailboxEditorPageWidget& w) {
    QScrollBar* bar = w.GridView()->verticalScrollBar();
    int steps = 0;
    for (int pos = 0;; pos += bar->pageStep()) {
        bar->setValue(pos);
        w.GridView()->viewport()->repaint();
        ++steps;
        if (pos >= bar->maximum()) break;
    }
    return steps;
}

void OpenEditor(benchmark::State& state) {
    Env();
    for (auto _ : state) {
        auto w = Open();
        benchmark::DoNotOptimize(w.get());
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["mailboxes"] = kMailboxes;
}
BENCHMARK(OpenEditor)->Unit(benchmark::kMillisecond);

void ScrollFirstTime(benchmark::State& state) {
    Env();
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = Open();
        state.ResumeTiming();
        steps = ScrollToBottom(*w);
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = steps;
}
BENCHMARK(ScrollFirstTime)->Unit(benchmark::kMillisecond);

void ScrollAgain(benchmark::State& state) {
    Env();
    auto w = Open();
    ScrollToBottom(*w);
    int steps = 0;
    for (auto _ : state) steps = ScrollToBottom(*w);
    state.counters["pages"] = steps;
}
BENCHMARK(ScrollAgain)->Unit(benchmark::kMillisecond);

}  // namespace
