// Filling the parameters tree with the hardware settings tree and the grid with
// 1,024 rows of port records, each against a QStandardItemModel filled with the
// same texts; and sorting the 1,024-row grid by a column.
#include <benchmark/benchmark.h>

#include <QStandardItemModel>

#include <cstdlib>
#include <memory>
#include <vector>

#include "console/controls/models/grid_model.h"
#include "console/controls/models/param_tree_model.h"
#include "console/schema/hardware_trees.h"
#include "console/schema/schema_text.h"
#include "console/text/multilanguage.h"

namespace {

using namespace controls;

constexpr int kRows = 1024;
const char* const kPaths[] = {"IDPortGainForInputSignal",
                              "IDPortGainForOutputSignal",
                              "IDCompressMode",
                              "IDPortDTMFDetectionSensitivity",
                              "IDAGC",
                              "IDEchoCancel"};

// The work sits in the initialiser of a function-local static, so the text engine starts once
// however many benchmarks call in, and returning true only gives that static a value.
void StartTexts() {
    static bool started = [] {
        // Overwrite is 0, so a VP_LANG_DIR already in the environment wins over the built-in
        // folder.
        setenv("VP_LANG_DIR", CONTROLS_BENCH_LANG_DIR, 0);
        text::InitMultilanguage(false);
        schema::RegisterSchemaIds(text::MultilanguageEngine());
        schema::SetMultilanguageEngine(text::MultilanguageEngine());
        return true;
    }();
    (void)started;
}

// Starts the texts before the static tree is constructed on the first call; a tree at namespace
// scope would be built before main, ahead of the texts. Both tree benchmarks share this one tree
// and so fill from the same nodes.
const CHardwareSettingsTree& Hardware() {
    StartTexts();
    static CHardwareSettingsTree tree;
    return tree;
}

// Loops over the siblings and recurses into the children, which hang under the name item in column
// 0. A null node ends the level, so a leaf adds no rows. A node without a descriptor gets an empty
// value text. appendRow hands both items to the parent, which deletes them with the model.
void AddTexts(const CParametersTree& tree, const CParametersNode* node, QStandardItem* parent) {
    for (; node; node = tree.GetNextSiblingItem(node)) {
        const CParameterDescriptor* d = node->GetParameterDescriptor();
        auto* name = new QStandardItem(QString::fromUtf8(node->GetName().c_str()));
        auto* value = new QStandardItem(d ? QString::fromUtf8(d->GetValueAsString().c_str()) : QString());
        parent->appendRow({name, value});
        AddTexts(tree, tree.GetChildItem(node), name);
    }
}

// The model lives outside the loop, so from the second iteration on the tree is set on a model
// that is already filled.
void BM_TreeFillParametersModel(benchmark::State& state) {
    const CParametersTree& tree = Hardware();
    CParametersTreeModel model;
    for (auto _ : state) {
        model.SetParametersTree(&tree);
        benchmark::DoNotOptimize(model.ItemCount());
    }
    state.counters["items"] = model.ItemCount();
}
BENCHMARK(BM_TreeFillParametersModel)->Unit(benchmark::kMillisecond);

// The model is made and destroyed inside the loop, so both are part of the measured time.
void BM_TreeFillStandardModel(benchmark::State& state) {
    const CParametersTree& tree = Hardware();
    for (auto _ : state) {
        QStandardItemModel model;
        AddTexts(tree, tree.GetRootItem(), model.invisibleRootItem());
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_TreeFillStandardModel)->Unit(benchmark::kMillisecond);

// One port tree for each grid row. All are built with the same argument 1, which is why Node can
// use the one prefix IDPortParams_1 for every row.
struct Records {
    Records() {
        StartTexts();
        for (int i = 0; i < kRows; ++i) trees.push_back(std::make_unique<CHardwarePortTree>(1));
    }
    // Ids are zero-based: 0 to 1023 are looked up, others give null. For IDAGC the path asked for
    // is "IDPortParams_1|IDAGC".
    CParametersNode* Node(int id, const std::string& path) const {
        return id >= 0 && id < kRows
                   ? trees[static_cast<size_t>(id)]->GetParameterNodeByID(("IDPortParams_1|" + path).c_str())
                   : nullptr;
    }
    std::vector<std::unique_ptr<CHardwarePortTree>> trees;
};

const Records& PortRecords() {
    static Records r;
    return r;
}

// Column 0 holds the record number as text and kPaths[c] goes to column c + 1. The cells get a key
// of row and path, which the resolver turns into a node: row 0 shows "1" and its column 5 has the
// key {0, "IDAGC"}. The resolver captures the records by reference, so they must outlive the
// model.
void FillGrid(CGridModel& model, const Records& records) {
    model.AddColumn("Record", 60, 0, true, kSortNumber);
    for (const char* p : kPaths) model.AddColumn(p, 80, 0, true, kSortNumber);
    model.ApplyColumnSettings();
    model.SetNodeResolver([&records](int id, const std::string& path) { return records.Node(id, path); });
    for (int i = 0; i < kRows; ++i) {
        const int row = model.InsertRow(std::to_string(i + 1));
        for (size_t c = 0; c < std::size(kPaths); ++c) model.SetCellNode(row, static_cast<int>(c) + 1, {i, kPaths[c]});
    }
}

void BM_GridFill1024Rows(benchmark::State& state) {
    const Records& records = PortRecords();
    for (auto _ : state) {
        CGridModel model;
        FillGrid(model, records);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_GridFill1024Rows)->Unit(benchmark::kMillisecond);

// Same rows and seven columns as the grid, but each value is turned into text during the fill. The
// node and its descriptor are used unchecked, so every entry of kPaths must name an existing
// parameter.
void BM_GridFillStandardModel(benchmark::State& state) {
    const Records& records = PortRecords();
    for (auto _ : state) {
        QStandardItemModel model(0, static_cast<int>(std::size(kPaths)) + 1);
        for (int i = 0; i < kRows; ++i) {
            QList<QStandardItem*> row;
            row << new QStandardItem(QString::number(i + 1));
            for (const char* p : kPaths) {
                const CParametersNode* node = records.Node(i, p);
                row << new QStandardItem(QString::fromUtf8(node->GetParameterDescriptor()->GetValueAsString().c_str()));
            }
            model.appendRow(row);
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_GridFillStandardModel)->Unit(benchmark::kMillisecond);

void BM_GridSort1024Rows(benchmark::State& state) {
    CGridModel model;
    FillGrid(model, PortRecords());
    // Distinct values so the sort has work to do.
    for (int i = 0; i < kRows; ++i) model.SetCellValueText(i, 1, std::to_string((i * 7919) % 11 - 8));
    // The sort column is chosen by its title, here the first path, which is column 1 and the one
    // given new values above.
    const std::string title = kPaths[0];
    for (auto _ : state) {
        model.SortByColumn(&title);  // each call flips the direction
        benchmark::DoNotOptimize(model.GetItemId(0));
    }
}
BENCHMARK(BM_GridSort1024Rows)->Unit(benchmark::kMillisecond);

}  // namespace
