/*
 * Turns a flat column list into a two-level tree for the chooser and writes the edited checks
 * back. Each column node carries its index in the column vector, so that vector must keep its
 * order between building and applying.
 */
#include "console/controls/models/column_chooser.h"

namespace controls {

std::vector<ChooserNode> BuildChooserTree(const std::vector<ChooserColumn>& columns,
                                          const std::vector<std::string>& groupNames) {
    std::vector<ChooserNode> roots;
    // Holds positions in roots, not pointers, because push_back may move the nodes; -1 means the
    // group has no row yet.
    std::vector<int> groupRow(groupNames.size(), -1);
    for (size_t i = 0; i < columns.size(); ++i) {
        const ChooserColumn& c = columns[i];
        ChooserNode item{c.title, static_cast<int32_t>(i), false, c.shown, {}};
        const bool grouped = c.group >= 0 && c.group < static_cast<int>(groupNames.size());
        if (!grouped) {
            roots.push_back(std::move(item));
            continue;
        }
        int& row = groupRow[size_t(c.group)];
        if (row < 0) {
            row = static_cast<int>(roots.size());
            // The complement keeps group 0 apart from column 0: ~0 is -1, ~1 is -2.
            roots.push_back(ChooserNode{groupNames[size_t(c.group)], ~c.group, true, false, {}});
        }
        roots[size_t(row)].children.push_back(std::move(item));
    }
    return roots;
}

uint32_t ChooserRowColour(const ChooserNode& node, bool hasChildren) {
    if (hasChildren) return 0xF4E2D0;
    return node.data % 2 ? 0xFFF7EC : 0xFFFFFF;
}

void ApplyChooserChecks(const std::vector<ChooserNode>& tree, std::vector<ChooserColumn>& columns) {
    for (const ChooserNode& root : tree) {
        // A group's own check is ignored; only its children count.
        if (!root.IsGroup() && root.data < static_cast<int32_t>(columns.size()))
            columns[size_t(root.data)].shown = root.checked;
        for (const ChooserNode& child : root.children)
            if (child.data >= 0 && child.data < static_cast<int32_t>(columns.size()))
                columns[size_t(child.data)].shown = child.checked;
    }
}

}  // namespace controls
