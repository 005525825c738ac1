// The column chooser's rules: which columns of a list are shown, grouped by their
// column group, with a flag for fitting the columns to the window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace controls {

struct ChooserColumn {
    std::string title;
    int group = -1;  // index into the group names, -1 none
    bool shown = true;
};

// One tree row: a group (data = the complement of its index) or a column (data =
// its index in the model).
struct ChooserNode {
    std::string text;
    int32_t data = 0;
    bool bold = false;
    bool checked = false;
    std::vector<ChooserNode> children;
    bool IsGroup() const { return data < 0; }
};

// The tree in model order: a group row appears once, before its first column.
std::vector<ChooserNode> BuildChooserTree(const std::vector<ChooserColumn>& columns,
                                          const std::vector<std::string>& groupNames);
// The background of a tree row: groups RGB(208, 226, 244); columns with an odd
// index RGB(236, 247, 255), even ones white. As 0x00BBGGRR.
uint32_t ChooserRowColour(const ChooserNode& node, bool hasChildren);
// OK: every column's shown state from its check.
void ApplyChooserChecks(const std::vector<ChooserNode>& tree, std::vector<ChooserColumn>& columns);

}  // namespace controls
