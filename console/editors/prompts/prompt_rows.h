// The rows of a prompt page's tree, built by the page's logic and shown by
// its widget. Rows are never added or removed after the fill, so a row is
// named by its place: the top row's index and the child's index (-1 for the
// top row itself).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace prompts {

struct PromptRow {
    std::string text;
    uint32_t item = 0;
    std::vector<std::string> cells;  // columns 1 on
    int checkColumn = -1;            // column with a check box, -1 none
    bool checked = false;
    std::vector<PromptRow> children;
};

struct RowRef {
    int top = -1;
    int child = -1;
    bool IsTop() const { return child < 0; }
    friend bool operator==(const RowRef&, const RowRef&) = default;
};

// What a page hands the voice-label dialog for one prompt.
struct RecordRequest {
    std::string title;
    uint32_t kind = 0;
    uint32_t number = 0;
    uint32_t size = 0;
    int mode = 0;  // 1: no playback (the prompt holds no recording)
    bool showPromptText = false;
    std::string promptText;
    std::string helpTopic;  // the page Help opens; empty: the dialog's own topic
};

}  // namespace prompts
