/*
 * Presents six top rows, three of them groups with numbered members, and turns a selected row into
 * the kind and number under which the block stores its size. Rows builds the tree, CanRecord and
 * CanDelete judge the selection, and the Make methods describe the work for the recording dialog
 * or the deletion. RecordDone and DeleteDone then write the outcome into the block, so that later
 * length texts and button rules see it. The row's place is the link between all these steps, and
 * no separate row state is kept.
 */
#include "console/editors/prompts/other_prompts_logic.h"

#include "console/common/shell_text.h"
#include "console/text/text_format.h"

namespace prompts {

using radurad::T;

namespace {
// Both tables are indexed by the top row, so their order must stay the same. From row 3 on the
// kind differs from the index: row 3 is kind 5.
constexpr uint32_t kTopKinds[6] = {0, 1, 2, kind::kMailboxGroup, kind::kExtensionGroup, kind::kCallerName};
constexpr const char* kTopKeys[6] = {"IDMessageSystemOtherPromtsCpp07", "IDMessageSystemOtherPromtsCpp08",
                                     "IDMessageSystemOtherPromtsCpp09", "IDMessageSystemOtherPromtsCpp02",
                                     "IDMessageSystemOtherPromtsCpp03", "IDMessageSystemOtherPromtsCpp04"};
}  // namespace

// An index outside 0 to 5 gives 0, which is also the kind of row 0, so the result does not reveal
// a bad index.
uint32_t COtherPromptsLogic::TopKind(int top) {
    return top >= 0 && top < 6 ? kTopKinds[top] : 0;
}

// A count of 0 marks a row that holds a prompt itself. The other counts match the number limits in
// PromptBlock::SizeOffset.
int COtherPromptsLogic::MemberCount(int top) {
    if (top == 3 || top == 4) return 20;
    if (top == 5) return 200;
    return 0;
}

std::vector<std::string> COtherPromptsLogic::Headings() const {
    return {T("IDMessageSystemOtherPromtsCpp05"), T("IDMessageSystemOtherPromtsCpp06")};
}

// A group's top row has no recording of its own, hence no length. A child's index is its prompt
// number: child 5 of row 4 reads the size of kind 6, number 5.
std::string COtherPromptsLogic::LengthText(RowRef row) const {
    if (row.IsTop() && MemberCount(row.top) > 0) return {};
    return FormatPromptLength(m_block.Size(TopKind(row.top), row.IsTop() ? 0 : static_cast<uint32_t>(row.child)));
}

std::vector<PromptRow> COtherPromptsLogic::Rows() const {
    std::vector<PromptRow> rows;
    if (!m_block.Valid()) return rows;
    for (int top = 0; top < 6; ++top) {
        PromptRow row;
        row.text = T(kTopKeys[top]);
        row.item = kTopKinds[top];
        row.cells = {LengthText({top, -1})};
        for (int n = 0; n < MemberCount(top); ++n) {
            PromptRow member;
            // The label counts from 1, while the item and the prompt number count from 0.
            member.text = text::FormatTranslatedText("IDMessageSystemOtherPromtsCpp11", {n + 1});
            member.item = static_cast<uint32_t>(n);
            member.cells = {LengthText({top, n})};
            row.children.push_back(std::move(member));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool COtherPromptsLogic::CanRecord(std::optional<RowRef> row, bool connected) const {
    if (!connected || !row || !m_block.Valid()) return false;
    return !(row->IsTop() && MemberCount(row->top) > 0);
}

bool COtherPromptsLogic::CanDelete(std::optional<RowRef> row, bool connected) const {
    if (!connected || !row || !m_block.Valid()) return false;
    const uint32_t kind = TopKind(row->top);
    // A group can be deleted as soon as one member holds a recording; a single prompt or a member
    // needs a size of its own.
    if (row->IsTop() && MemberCount(row->top) > 0) {
        for (int n = 0; n < MemberCount(row->top); ++n)
            if (m_block.Size(kind, static_cast<uint32_t>(n)) != 0) return true;
        return false;
    }
    return m_block.Size(kind, row->IsTop() ? 0 : static_cast<uint32_t>(row->child)) != 0;
}

RecordRequest COtherPromptsLogic::MakeRecordRequest(RowRef row) const {
    RecordRequest r;
    r.kind = TopKind(row.top);
    if (row.IsTop()) {
        r.number = 0;
        r.title = text::FormatTranslatedText("IDMessageSystemOtherPromtsCpp00", {T(kTopKeys[row.top])});
    } else {
        r.number = static_cast<uint32_t>(row.child);
        r.title = text::FormatTranslatedText("IDMessageSystemOtherPromtsCpp01", {T(kTopKeys[row.top]), row.child + 1});
    }
    r.size = m_block.Size(r.kind, r.number);
    r.mode = r.size == 0 ? 1 : 0;
    return r;
}

std::string COtherPromptsLogic::RecordDone(RowRef row, uint32_t size) {
    m_block.SetSize(TopKind(row.top), row.IsTop() ? 0 : static_cast<uint32_t>(row.child), size);
    return LengthText(row);
}

radurad::PromptDeleteRequest COtherPromptsLogic::MakeDeleteRequest(RowRef row) const {
    radurad::PromptDeleteRequest request;
    request.kind = TopKind(row.top);
    if (row.IsTop() && MemberCount(row.top) > 0) {
        // Members without a recording are left out, so positions in the list are not member
        // numbers.
        for (int n = 0; n < MemberCount(row.top); ++n)
            if (m_block.Size(request.kind, static_cast<uint32_t>(n)) != 0) request.numbers.push_back(n);
    } else {
        request.numbers.push_back(row.IsTop() ? 0 : row.child);
    }
    return request;
}

std::vector<RowRef> COtherPromptsLogic::DeleteDone(RowRef row, const radurad::PromptDeleteRequest& request) {
    std::vector<RowRef> changed;
    const bool group = row.IsTop() && MemberCount(row.top) > 0;
    // lastDeleted is a position in the list, inclusive, so a deletion that ended early clears just
    // the part done. With numbers {2, 5, 9} and lastDeleted 1, members 2 and 5 go to size 0 and 9
    // keeps its size; a negative value changes nothing.
    for (int32_t i = 0; i <= request.lastDeleted && i < static_cast<int32_t>(request.numbers.size()); ++i) {
        const int32_t number = request.numbers[static_cast<size_t>(i)];
        m_block.SetSize(request.kind, static_cast<uint32_t>(number), 0);
        // For a group the changed rows are the members, not the selected top row; otherwise it is
        // the selected row itself.
        changed.push_back(group ? RowRef{row.top, number} : row);
    }
    return changed;
}

}  // namespace prompts
