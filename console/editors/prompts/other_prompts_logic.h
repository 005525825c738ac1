// The other prompts page's logic: the three single prompts (kinds 0, 1, 2)
// and the mailbox group, extension group and caller-name announcement
// labels (kinds 5, 6, 7), with the length of each recording.
#pragma once

#include "console/document/unit_state.h"
#include "console/editors/prompts/prompt_block.h"
#include "console/editors/prompts/prompt_rows.h"

#include <optional>
#include <string>
#include <vector>

namespace prompts {

class COtherPromptsLogic {
public:
    explicit COtherPromptsLogic(PROMPTS_DATA* block) : m_block(block) {}

    std::vector<std::string> Headings() const;
    std::vector<PromptRow> Rows() const;

    bool CanRecord(std::optional<RowRef> row, bool connected) const;
    bool CanDelete(std::optional<RowRef> row, bool connected) const;

    RecordRequest MakeRecordRequest(RowRef row) const;
    // After the recording dialog's OK: the new size of the row's prompt; the
    // row's length text.
    std::string RecordDone(RowRef row, uint32_t size);
    radurad::PromptDeleteRequest MakeDeleteRequest(RowRef row) const;
    std::vector<RowRef> DeleteDone(RowRef row, const radurad::PromptDeleteRequest& request);
    std::string LengthText(RowRef row) const;

    // The kind of a top row (0, 1, 2, 5, 6, 7) and how many members it has.
    static uint32_t TopKind(int top);
    static int MemberCount(int top);

private:
    PromptBlock m_block;
};

}  // namespace prompts
