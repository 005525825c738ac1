// Copy, paste and undo over the cells of a settings grid (the classes of
// service, the routing entries, the holidays). The grid's cells stand for
// values of parameter nodes: the owner reads and stores them as text through
// the access below, so a pasted or restored value takes the same checks as a
// typed one. Rows here are the owner's stable record indexes, not the
// positions a sorted grid shows them at.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace settingspages {

struct GridCellAccess {
    std::function<std::string(int row, int column)> text;
    // Stores a value; the refusal text, empty when the value was taken.
    std::function<std::string(int row, int column, const std::string& text)> store;
    // May a paste fill the cell (a fixed column, a read-only value)?
    std::function<bool(int row, int column)> pasteable;
};

class GridEdits {
public:
    static constexpr size_t kUndoLimit = 50;
    using Cell = std::pair<int, int>;  // row, column

    explicit GridEdits(GridCellAccess access) : m_access(std::move(access)) {}

    // The cells as tab-separated lines: one line per row, the cells of a row
    // in the order given (rows and columns as the grid shows them).
    std::string Copy(const std::vector<int>& rows, const std::vector<int>& columns) const;
    // A block of text from the clipboard: line i, cell j goes to rows[i],
    // columns[j] (the grid's rows and visible columns from the current cell
    // on). A single value fills every cell of `fill` instead when that holds
    // more than one cell. Cells that take no paste are skipped; the first
    // refusal is returned, the cells before it keep their new values. One
    // undo step.
    std::string Paste(const std::string& text, const std::vector<int>& rows, const std::vector<int>& columns,
                      const std::vector<Cell>& fill);
    // A value typed into one cell (one undo step); the refusal text.
    std::string Store(int row, int column, const std::string& text);

    bool CanUndo() const { return !m_undo.empty(); }
    // Puts the values of the last step back; the refusal text of a value
    // that no longer passes (the others are restored).
    std::string Undo();
    // Rows were added or removed: the recorded steps no longer name them.
    void Clear() { m_undo.clear(); }

    // Tab-separated text split into lines of cells (a trailing line break
    // ends the last line).
    static std::vector<std::vector<std::string>> SplitCells(const std::string& text);

private:
    struct Change {
        int row;
        int column;
        std::string before;
    };
    // Stores into one cell, recording its old value in `step`.
    std::string StoreInto(std::vector<Change>& step, int row, int column, const std::string& text);
    void Push(std::vector<Change> step);

    GridCellAccess m_access;
    std::deque<std::vector<Change>> m_undo;
};

}  // namespace settingspages
