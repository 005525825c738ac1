// The system guidance page's logic, for its three prompt families: the ten
// system guidances with their prompts (page kind 0), the 101 custom service
// menu prompts (1) and the 32 company greetings (2). It reads and changes the
// document's prompt customisation block in place; recordings and deletions
// have already reached the unit when it changes it.
#pragma once

#include "console/document/unit_state.h"
#include "console/editors/prompts/prompt_block.h"
#include "console/editors/prompts/prompt_rows.h"

#include <functional>
#include <string>
#include <vector>

namespace prompts {

// The wording of the guidance prompts: 10 x 1201 texts, shared by the pages.
class PromptTextTable {
public:
    static constexpr int kGuidances = 10;
    static constexpr int kPrompts = 1201;
    static const std::string& Get(int guidance, int prompt);
    static void Set(int guidance, int prompt, std::string text);
    static void Clear();
};

// The prompt language file of a guidance language code: the language and
// sublanguage pair it stands for.
std::pair<int32_t, int32_t> PromptLanguagePair(uint8_t code);
// Reads the wording of guidance g from a language text file: lines
// "IDPromptNo<n>" in order, the fourth tab field (or the text of a line
// "key<tabs>text"); false when it cannot open.
bool ReadPromptTextFile(const std::string& path, int guidance);
// The console's own wording (section PARAMETERS, IDPromptNo1 on).
void LoadDefaultPromptTexts(int guidance);
// For each guidance: the file of its language code (byte 0 of its record at
// byte 3392 + 40 g of the administration table). Returns the guidances whose
// file, in a "Language" folder, could not be compiled: they take the
// console's own wording.
std::vector<int> LoadPromptTexts(const uint8_t* adminTable);

class CSystemGuidanceLogic {
public:
    CSystemGuidanceLogic(int pageKind, PROMPTS_DATA* block, std::vector<radurad::PromptSwitch>* switches = nullptr);

    int Kind() const { return m_kind; }
    std::vector<std::string> Headings() const;
    // The tree's rows (none without a block).
    std::vector<PromptRow> Rows() const;

    // Button rules for the selected row (none: no row, or several).
    bool CanRecord(std::optional<RowRef> row, bool connected) const;
    bool CanDelete(std::optional<RowRef> row, bool connected) const;

    RecordRequest MakeRecordRequest(RowRef row) const;
    // After the recording dialog ended with OK: the prompt's new size; the
    // row's cells to show.
    std::vector<std::string> RecordDone(RowRef row, uint32_t size);

    radurad::PromptDeleteRequest MakeDeleteRequest(RowRef row) const;
    // After the document's deletion: the rows whose prompts were deleted,
    // with the block changed for them (size 0, switched on).
    std::vector<RowRef> DeleteDone(RowRef row, const radurad::PromptDeleteRequest& request);
    // The cells of one row as they stand.
    std::vector<std::string> Cells(RowRef row) const;

    // OK of the sheet (kind 0): the switch changes between the block and the
    // check boxes, in row order, into the switch list; true when any.
    bool CollectSwitches(const std::function<std::optional<bool>(RowRef)>& checkOf);

private:
    uint32_t PromptKind(RowRef row) const;
    uint32_t PromptNumber(RowRef row) const;

    int m_kind;
    PromptBlock m_block;
    std::vector<radurad::PromptSwitch>* m_switches;
};

}  // namespace prompts
