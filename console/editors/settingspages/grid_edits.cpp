/*
 * Moves cell text between a grid and tab-separated text, and records old values so that changes
 * can be undone. Paste and Store write through StoreInto, which collects changes into a step that
 * Push puts on a bounded stack. Undo takes the newest step off and writes its old values back
 * through the owner's store function.
 */
#include "console/editors/settingspages/grid_edits.h"

namespace settingspages {

// "a\tb\r\nc" gives {a, b} and {c}. A line under construction holds at least one cell, so
// line.back() is valid throughout.
std::vector<std::vector<std::string>> GridEdits::SplitCells(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    if (text.empty()) return lines;
    std::vector<std::string> line(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t') {
            line.emplace_back();
        } else if (c == '\r' || c == '\n') {
            // Skips the second half of a CR LF pair, which would otherwise add an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.push_back(std::move(line));
            line.assign(1, std::string());
        } else {
            line.back() += c;
        }
    }
    // After "a\n" the open line is one empty cell and is dropped; after "a\n\t" it has two cells
    // and is kept.
    if (line.size() > 1 || !line.back().empty()) lines.push_back(std::move(line));
    return lines;
}

std::string GridEdits::Copy(const std::vector<int>& rows, const std::vector<int>& columns) const {
    std::string text;
    for (int row : rows) {
        for (size_t j = 0; j < columns.size(); ++j) {
            if (j) text += '\t';
            if (m_access.text) text += m_access.text(row, columns[j]);
        }
        text += '\n';
    }
    return text;
}

std::string GridEdits::StoreInto(std::vector<Change>& step, int row, int column, const std::string& text) {
    if (!m_access.store) return {};
    const std::string before = m_access.text ? m_access.text(row, column) : std::string();
    // An unchanged cell is neither stored nor recorded, so it makes no undo step.
    if (before == text) return {};
    std::string refusal = m_access.store(row, column, text);
    if (refusal.empty()) step.push_back({row, column, before});
    return refusal;
}

void GridEdits::Push(std::vector<Change> step) {
    if (step.empty()) return;
    m_undo.push_back(std::move(step));
    while (m_undo.size() > kUndoLimit) m_undo.pop_front();
}

std::string GridEdits::Paste(const std::string& text, const std::vector<int>& rows, const std::vector<int>& columns,
                             const std::vector<Cell>& fill) {
    const std::vector<std::vector<std::string>> cells = SplitCells(text);
    if (cells.empty()) return {};
    auto takes = [this](int row, int column) { return !m_access.pasteable || m_access.pasteable(row, column); };
    std::vector<Change> step;
    std::string refusal;
    // "5\n" also counts as a single value, since the trailing break adds no line.
    if (cells.size() == 1 && cells[0].size() == 1 && fill.size() > 1) {
        for (const auto& [row, column] : fill)
            if (takes(row, column) && (refusal = StoreInto(step, row, column, cells[0][0])).size()) break;
    } else {
        // The inner break leaves one line only; the refusal test here ends the whole paste.
        for (size_t i = 0; i < cells.size() && i < rows.size() && refusal.empty(); ++i)
            for (size_t j = 0; j < cells[i].size() && j < columns.size(); ++j)
                if (takes(rows[i], columns[j]) && (refusal = StoreInto(step, rows[i], columns[j], cells[i][j])).size())
                    break;
    }
    // Pushed after a refusal too, so the cells already filled can be undone.
    Push(std::move(step));
    return refusal;
}

std::string GridEdits::Store(int row, int column, const std::string& text) {
    std::vector<Change> step;
    std::string refusal = StoreInto(step, row, column, text);
    Push(std::move(step));
    return refusal;
}

std::string GridEdits::Undo() {
    if (m_undo.empty()) return {};
    std::vector<Change> step = std::move(m_undo.back());
    m_undo.pop_back();
    std::string first;
    // Newest change first: a cell changed twice in one step ends with its oldest value. Calling
    // the store directly keeps the undo from being recorded as a step.
    for (auto it = step.rbegin(); it != step.rend(); ++it) {
        std::string refusal = m_access.store ? m_access.store(it->row, it->column, it->before) : std::string();
        if (first.empty()) first = std::move(refusal);
    }
    return first;
}

}  // namespace settingspages
