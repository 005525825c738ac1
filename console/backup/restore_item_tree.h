// The restore item tree: the backup item tree's nodes (same ids, names and
// nesting), where every node that stands for one backup item is an option
// button and the four headings carry no check; "System Program" starts
// checked. The restore dialog keeps exactly one option checked and reads the
// item to restore, and the file filter of its browse button, from it.
#pragma once

#include "outside/templates/paramtree.h"

#include <cstdint>
#include <string>

namespace radurad {

// What a restore item node chooses: the kind and item the file must hold
// (item -1 for kinds 2 and 5) and the start of its backup files' names.
struct RestoreItemChoice {
    int32_t id;
    int32_t kind;
    int32_t item;
    const char* base;
};

class CRestoreItemTree : public CParametersTree {
public:
    CRestoreItemTree() { CRestoreItemTree::DescribeParameters(); }
    ~CRestoreItemTree() override { DeleteAllItems(); }
    void DescribeParameters() override;

    // The node checked at start.
    static constexpr int32_t kInitialOption = 2828;
    // The ten installed prompts: node ids 2833 ("Prompt 1") to 2842.
    static constexpr int32_t kFirstPromptNode = 2833;
    static constexpr int32_t kLastPromptNode = 2842;
};

// The choice of an option node; null for a heading or an unknown id.
const RestoreItemChoice* RestoreItemOf(int32_t nodeId);

// The open-file filter for the checked option ("text|pattern|...||"): the
// backup files of the item, then all files. Without an option the first
// entry lists every backup file.
std::string BuildRestoreFileFilter(int32_t checkedOptionId);

// What the restore dialog hands on when the user presses OK.
struct RestoreRequest {
    std::string path;
    int32_t kind = 0;
    int32_t item = -1;
    // The installed prompt slot chosen (2833 to 2842), 0 for other items.
    int32_t targetNode = 0;
};
// The request for a checked option and a path; kind 0 when the id is no
// option.
RestoreRequest MakeRestoreRequest(int32_t checkedOptionId, const std::string& path);

}  // namespace radurad
