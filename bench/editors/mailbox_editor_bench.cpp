// The mailbox editor page over a full unit of 1,024 mailboxes (a document
// off line, layout 1.0), its widget shown offscreen at 1000 x 700:
//   OpenEditor        the page made, its rows filled, the widget shown and
//                     painted once, then closed;
//   ScrollFirstTime   a freshly opened page scrolled from the top to the
//                     bottom a page at a time, each step painted (every row's
//                     texts asked for the first time);
//   ScrollAgain       the same scroll over a page whose texts are known.
// Each scroll runs beside its anchor in the same iteration: a plain QTableView
// over a QStandardItemModel with the same 1,024 rows, columns, texts, column
// widths and viewport size, scrolled the same way. Counters: ms_per_page (the
// grid), anchor_ms_per_page, ratio, and the goal of one 60 Hz frame a page.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "console/controls/qt/grid_view.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/tables/default_mailbox.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/shell/text_engine.h"
#include "console/text/multilanguage.h"
#include "tools/unitsim/data/realistic_unit.h"

namespace {

constexpr int kMailboxes = 1024;
constexpr double kGoalMsPerPage = 16.0;
using Clock = std::chrono::steady_clock;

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

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Scrolls a view from the top to the bottom a page at a time, each step
// painted and its events run (the grid fills the texts it was asked for
// there and paints them), as a user's scroll has them; the number of steps.
// `paints` (when given) adds the viewport's paint events.
int ScrollViewToBottom(QAbstractItemView& view, int* paints = nullptr) {
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    QScrollBar* bar = view.verticalScrollBar();
    int steps = 0;
    for (int pos = 0;; pos += bar->pageStep()) {
        bar->setValue(pos);
        view.viewport()->repaint();
        QCoreApplication::processEvents();
        ++steps;
        if (pos >= bar->maximum()) break;
    }
    view.viewport()->removeEventFilter(&counter);
    if (paints) *paints += counter.paints;
    return steps;
}

int ScrollToBottom(mailboxes::CMailboxEditorPageWidget& w, int* paints = nullptr) {
    return ScrollViewToBottom(*w.GridView(), paints);
}

// The anchor: a plain table over a standard model holding the texts the
// grid shows (asked for until the grid has filled every cell), laid out as
// the grid is.
struct Anchor {
    explicit Anchor(mailboxes::CMailboxEditorPageWidget& w) {
        QTableView* grid = w.GridView();
        QAbstractItemModel* source = grid->model();
        for (int pass = 0; pass < 2; ++pass) {
            for (int r = 0; r < source->rowCount(); ++r)
                for (int c = 0; c < source->columnCount(); ++c) source->data(source->index(r, c));
            QCoreApplication::processEvents();
        }
        model.setRowCount(source->rowCount());
        model.setColumnCount(source->columnCount());
        for (int r = 0; r < source->rowCount(); ++r)
            for (int c = 0; c < source->columnCount(); ++c)
                model.setItem(r, c, new QStandardItem(source->data(source->index(r, c)).toString()));
        view.setModel(&model);
        view.verticalHeader()->setVisible(grid->verticalHeader()->isVisible());
        view.verticalHeader()->setDefaultSectionSize(grid->rowHeight(0));
        for (int c = 0; c < source->columnCount(); ++c) view.setColumnWidth(c, grid->columnWidth(c));
        view.resize(grid->size());
        view.show();
        view.viewport()->repaint();
        QCoreApplication::processEvents();
    }
    QStandardItemModel model;
    QTableView view;
};

void ReportPages(benchmark::State& state, double gridSeconds, double anchorSeconds, int gridSteps,
                 int anchorSteps, int gridPaints, int anchorPaints) {
    const double n = static_cast<double>(state.iterations());
    if (n <= 0 || gridSteps <= 0 || anchorSteps <= 0) return;
    const double grid = gridSeconds * 1e3 / n / gridSteps;
    const double anchor = anchorSeconds * 1e3 / n / anchorSteps;
    state.counters["pages"] = gridSteps;
    state.counters["ms_per_page"] = grid;
    state.counters["anchor_pages"] = anchorSteps;
    state.counters["anchor_ms_per_page"] = anchor;
    state.counters["ratio"] = anchor > 0 ? grid / anchor : 0;
    state.counters["goal_ms_per_page"] = kGoalMsPerPage;
    // Paint events of the viewport a page (a step that paints twice pays twice).
    state.counters["paints_per_page"] = gridPaints / n / gridSteps;
    state.counters["anchor_paints_per_page"] = anchorPaints / n / anchorSteps;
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
    int steps = 0, anchorSteps = 0, paints = 0, anchorPaints = 0;
    double gridSeconds = 0, anchorSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = Open();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        steps = ScrollToBottom(*w, &paints);
        gridSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        state.PauseTiming();
        {
            // The anchor's first scroll over a fresh view.
            Anchor anchor(*w);
            const auto t1 = Clock::now();
            anchorSteps = ScrollViewToBottom(anchor.view, &anchorPaints);
            anchorSeconds += std::chrono::duration<double>(Clock::now() - t1).count();
        }
        w.reset();
        state.ResumeTiming();
    }
    ReportPages(state, gridSeconds, anchorSeconds, steps, anchorSteps, paints, anchorPaints);
}
BENCHMARK(ScrollFirstTime)->Unit(benchmark::kMillisecond);

void ScrollAgain(benchmark::State& state) {
    Env();
    auto w = Open();
    ScrollToBottom(*w);
    Anchor anchor(*w);
    ScrollViewToBottom(anchor.view);
    int steps = 0, anchorSteps = 0, paints = 0, anchorPaints = 0;
    double gridSeconds = 0, anchorSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        steps = ScrollToBottom(*w, &paints);
        const auto t1 = Clock::now();
        state.PauseTiming();
        anchorSteps = ScrollViewToBottom(anchor.view, &anchorPaints);
        const auto t2 = Clock::now();
        state.ResumeTiming();
        gridSeconds += std::chrono::duration<double>(t1 - t0).count();
        anchorSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    ReportPages(state, gridSeconds, anchorSeconds, steps, anchorSteps, paints, anchorPaints);
}
BENCHMARK(ScrollAgain)->Unit(benchmark::kMillisecond);

}  // namespace
