// Copy, paste and undo over a settings grid's cells: what a paste fills,
// what it skips, where a refusal stops it, and what undo puts back.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console/editors/settingspages/grid_edits.h"

namespace {

using settingspages::GridCellAccess;
using settingspages::GridEdits;

// A 4 x 4 grid of texts; column 0 takes no paste, "bad" is refused.
class Cells {
public:
    // Each cell starts as its row digit followed by its column digit, so row 2, column 3 holds
    // "23" and a wrong value in a failure shows which cell it came from.
    Cells() {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) values[{r, c}] = std::to_string(r) + std::to_string(c);
    }
    GridCellAccess Access() {
        return {[this](int r, int c) {
                    // A read outside the 4 x 4 grid throws here instead of quietly adding an
                    // entry, which would upset the comparisons of the whole map.
                    return values.at({r, c});
                },
                [this](int r, int c, const std::string& text) -> std::string {
                    // The refusal comes before the write, so a refused cell keeps its old text. An
                    // empty return means the value was stored.
                    if (text == "bad") return "refused " + text;
                    values[{r, c}] = text;
                    ++stores;
                    return {};
                },
                [](int, int c) { return c != 0; }};
    }
    std::map<std::pair<int, int>, std::string> values;
    int stores = 0;
};

TEST(GridEdits, CopyGivesTabSeparatedLinesInTheOrderGiven) {
    Cells cells;
    GridEdits edits(cells.Access());
    // The first list holds rows and the second columns. Rows 2 and 0 with columns 3 and 1 give
    // "23", "21", then "03", "01", not sorted.
    EXPECT_EQ(edits.Copy({2, 0}, {3, 1}), "23\t21\n03\t01\n");
    // Both "\r\n" and "\n" end a line, and the line end after the last row adds no empty row.
    EXPECT_EQ(GridEdits::SplitCells("a\tb\r\nc\n"), (std::vector<std::vector<std::string>>{{"a", "b"}, {"c"}}));
    EXPECT_EQ(GridEdits::SplitCells("x"), (std::vector<std::vector<std::string>>{{"x"}}));
    EXPECT_TRUE(GridEdits::SplitCells("").empty());
}

TEST(GridEdits, PasteFillsTheBlockSkipsFixedCellsAndUndoesInOneStep) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> rows, columns;
        // When this list is not empty, a single value goes to these cells and not to rows x
        // columns. In the fill case (2, 0) is skipped as fixed, and (1, 3), though inside rows x
        // columns, stays as it was.
        std::vector<GridEdits::Cell> fill;
        std::map<std::pair<int, int>, std::string> expected;  // the cells that change
        bool refused;
    };
    const std::vector<Case> cases = {
        {"block from the current cell",
         "a\tb\nc\td\n",
         {1, 2, 3},
         {1, 2, 3},
         {},
         {{{1, 1}, "a"}, {{1, 2}, "b"}, {{2, 1}, "c"}, {{2, 2}, "d"}},
         false},
        {"a block wider than the grid is cut", "a\tb\tc\n", {3}, {2, 3}, {}, {{{3, 2}, "a"}, {{3, 3}, "b"}}, false},
        {"the fixed column keeps its value", "a\tb\n", {0}, {0, 1}, {}, {{{0, 1}, "b"}}, false},
        {"one value fills the selection",
         "v",
         {1, 2},
         {2, 3},
         {{1, 2}, {2, 0}, {3, 3}},
         {{{1, 2}, "v"}, {{3, 3}, "v"}},
         false},
        {"a refused value stops the paste", "x\tbad\ty\n", {0}, {1, 2, 3}, {}, {{{0, 1}, "x"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cells cells;
        const auto before = cells.values;
        GridEdits edits(cells.Access());
        const std::string refusal = edits.Paste(c.text, c.rows, c.columns, c.fill);
        // In the refused case "x" is already stored at (0, 1) when "bad" stops the paste, and "y"
        // never reaches (0, 3).
        EXPECT_EQ(!refusal.empty(), c.refused) << refusal;
        auto expected = before;
        for (const auto& [cell, text] : c.expected) expected[cell] = text;
        EXPECT_EQ(cells.values, expected);
        // A paste that was cut short still leaves a step, so one undo takes back the cells filled
        // before the refusal.
        ASSERT_TRUE(edits.CanUndo());
        EXPECT_EQ(edits.Undo(), "");
        EXPECT_EQ(cells.values, before);
        EXPECT_FALSE(edits.CanUndo());
    }
}

TEST(GridEdits, UndoGoesBackStepByStepAndKeepsTheLastFifty) {
    Cells cells;
    GridEdits edits(cells.Access());
    EXPECT_EQ(edits.Store(1, 1, "first"), "");
    EXPECT_EQ(edits.Store(1, 1, "second"), "");
    EXPECT_EQ(edits.Store(1, 1, "second"), "");  // no change, no step
    EXPECT_EQ(edits.Store(1, 1, "bad"), "refused bad");
    EXPECT_EQ(cells.values.at({1, 1}), "second");
    edits.Undo();
    EXPECT_EQ(cells.values.at({1, 1}), "first");
    edits.Undo();
    EXPECT_EQ(cells.values.at({1, 1}), "11");
    EXPECT_FALSE(edits.CanUndo());

    // The stores run from "v0" to "v" plus kUndoLimit + 4. The steps kept begin with the change
    // from "v4" to "v5", so undoing them all ends at "v4".
    for (size_t i = 0; i < GridEdits::kUndoLimit + 5; ++i) edits.Store(2, 2, "v" + std::to_string(i));
    size_t steps = 0;
    while (edits.CanUndo()) {
        edits.Undo();
        ++steps;
    }
    EXPECT_EQ(steps, GridEdits::kUndoLimit);
    EXPECT_EQ(cells.values.at({2, 2}), "v4");  // the oldest steps were dropped

    // A fresh step is stored first, so that the empty history below is the work of Clear.
    edits.Store(3, 3, "z");
    edits.Clear();
    EXPECT_FALSE(edits.CanUndo());
}

}  // namespace
