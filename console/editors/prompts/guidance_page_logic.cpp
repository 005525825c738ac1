/*
 * Fills one shared table with the wording of the guidance prompts, and turns the document's prompt
 * block into tree rows, button rules and requests. LoadPromptTexts picks a language file for each
 * guidance and reads it as text or in compiled form; both ways hand their lines to the same
 * parser, which stores them in the table. The page side reads sizes and switches from the block
 * and takes wording from the table, so wording not loaded yet shows as empty text. A request is
 * made from a row first, and the matching RecordDone or DeleteDone writes the outcome back into
 * the block. CollectSwitches only compares the check boxes with the block and lists the
 * differences.
 */
#include "console/editors/prompts/guidance_page_logic.h"

#include "console/common/shell_text.h"
#include "console/text/multilanguage.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "outside/mlengine/mlengine.h"
#include "platform/files.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace prompts {

using radurad::T;

namespace {

// All pages share this one table of 10 x 1201 strings, made on the first call.
std::array<std::array<std::string, PromptTextTable::kPrompts>, PromptTextTable::kGuidances>& Table() {
    // Allocated once and never deleted, so no destructor runs at program exit and references
    // handed out by Get stay usable until then.
    static auto* table =
        new std::array<std::array<std::string, PromptTextTable::kPrompts>, PromptTextTable::kGuidances>;
    return *table;
}

// Strips every leading and trailing character found in chars; text made up only of such characters
// gives an empty string.
std::string Trim(const std::string& s, const char* chars) {
    const size_t first = s.find_first_not_of(chars);
    if (first == std::string::npos) return {};
    const size_t last = s.find_last_not_of(chars);
    return s.substr(first, last - first + 1);
}

constexpr const char* kBlanks = " \t\r\n\v\f";

}  // namespace

// ---------------------------------------------------------------- wording

const std::string& PromptTextTable::Get(int guidance, int prompt) {
    // Get returns a reference, so an index out of range needs an object that outlives the call. A
    // reference into the table shows later changes by Set or Clear; copy the text to keep it.
    static const std::string none;
    if (guidance < 0 || guidance >= kGuidances || prompt < 0 || prompt >= kPrompts) return none;
    return Table()[static_cast<size_t>(guidance)][static_cast<size_t>(prompt)];
}

void PromptTextTable::Set(int guidance, int prompt, std::string text) {
    // An index out of range is dropped silently, so callers get no sign that nothing was stored.
    if (guidance < 0 || guidance >= kGuidances || prompt < 0 || prompt >= kPrompts) return;
    Table()[static_cast<size_t>(guidance)][static_cast<size_t>(prompt)] = std::move(text);
}

void PromptTextTable::Clear() {
    // Swapping with a temporary gives the heap memory of each string back; clear() would be free
    // to keep it.
    for (auto& guidance : Table())
        for (std::string& s : guidance) std::string().swap(s);
}

std::pair<int32_t, int32_t> PromptLanguagePair(uint8_t code) {
    switch (code) {
        case 1:
            return {9, 1};
        case 3:
            return {7, 1};
        case 4:
            return {12, 1};
        case 5:
            return {16, 1};
        case 6:
            return {10, 3};
        case 7:
            return {19, 1};
        case 8:
            return {22, 2};
        case 9:
            return {29, 1};
        case 10:
            return {8, 8};
        case 11:
            return {6, 6};
        case 12:
            return {11, 11};
        case 13:
            return {14, 14};
        case 14:
            return {5, 5};
        case 15:
            return {20, 1};
        case 16:
            return {25, 25};
        case 17:
            return {21, 21};
        case 18:
            return {12, 3};
        case 19:
            return {10, 3};
        case 20:
            return {22, 1};
        case 21:
            return {4, 2};
        // Codes without a case of their own, such as 0, 2 and 22, all take this pair, so a lookup
        // always has something to search for.
        default:
            return {9, 2};
    }
}

namespace {

// One line of a prompt file: "IDPromptNo<n>" with n the next prompt's
// number takes that prompt's wording; other lines are passed over.
void TakePromptLine(const std::string& line, int guidance, int& taken) {
    // Section headings and empty lines do not count as prompts.
    if (line.empty() || line[0] == '[') return;
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        // Empty fields are kept because the fourth field is found by position: "a", two tabs and
        // "b" split into three fields, the middle one empty. There is always at least one field,
        // so fields[0] below exists.
        fields.push_back(Trim(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start), kBlanks));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    // taken is both the number of prompts read and the zero-based index of the next one: with
    // taken at 4 only "IDPromptNo5" matches and is stored at index 4. Repeated numbers are passed
    // over, and a missing number stops progress, so without a line for 5 the lines from 6 on are
    // passed over too.
    if (fields[0] != "IDPromptNo" + std::to_string(taken + 1)) return;
    // The wording stands in the fourth field of a prompt file's line; a
    // line of the language file's own form (the key, one or more tabs, the
    // text) holds it as its text.
    std::string field;
    if (fields.size() > 3) {
        field = fields[3];
    } else {
        // With two or three fields the first one after the key that is not empty is the text, so
        // extra tabs between key and text do no harm.
        for (size_t f = 1; f < fields.size() && field.empty(); ++f) field = fields[f];
    }
    // Blanks go first so that the quotes stand at the ends, then the quotes go; blanks inside the
    // quotes are kept. An empty wording is stored as well and still counts as taken.
    PromptTextTable::Set(guidance, taken, Trim(Trim(field, kBlanks), "\""));
    ++taken;
}

// The wording of a compiled language file: its PARAMETERS entries in file
// order, read as the lines of its source; false when it cannot be opened.
bool ReadCompiledPromptTexts(const std::string& compiled, int guidance) {
    IQMORVMultilanguageEngine* engine = CreateMultilanguageEngine();
    engine->Initialize(0, 0);
    // Zero means opened. Only an opened file is closed again, while Uninitialize and Release below
    // run in both cases.
    const bool open = engine->OpenLanguageFile(compiled) == 0;
    if (open) {
        int taken = 0;
        std::string key, value;
        // Each entry is joined into a "key, tab, value" line so that TakePromptLine can treat it
        // like a line of the text file. If the value itself holds two or more tabs, the line has
        // at least four fields and the fourth is used.
        for (int32_t r = engine->GetFirstEntry("PARAMETERS", key, value);
             r == 0 && taken < PromptTextTable::kPrompts; r = engine->GetNextEntry(key, value))
            TakePromptLine(key + "\t" + value, guidance, taken);
        engine->CloseLanguageFile();
    }
    engine->Uninitialize();
    engine->Release();
    return open;
}

}  // namespace

bool ReadPromptTextFile(const std::string& path, int guidance) {
    // Read whole first: a pipe or a folder in the file's place is refused
    // without waiting.
    std::string bytes;
    if (!platform::readTextFile(path, bytes, 16u << 20)) return false;
    std::istringstream in(bytes);
    // The table is not cleared beforehand: prompts the file does not reach keep the wording they
    // had.
    int taken = 0;
    std::string line;
    while (taken < PromptTextTable::kPrompts && std::getline(in, line)) {
        // getline splits at the line feed only, so a line ended by carriage return and line feed
        // still carries the carriage return.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        TakePromptLine(line, guidance, taken);
    }
    return true;
}

void LoadDefaultPromptTexts(int guidance) {
    // Overwrites all 1201 entries of the guidance; index p takes the text of key number p + 1.
    for (int p = 0; p < PromptTextTable::kPrompts; ++p)
        PromptTextTable::Set(guidance, p, text::GetSectionText("PARAMETERS", "IDPromptNo" + std::to_string(p + 1)));
}

std::vector<int> LoadPromptTexts(const uint8_t* adminTable) {
    std::vector<int> uncompiled;
    if (!adminTable) return uncompiled;
    for (int g = 0; g < PromptTextTable::kGuidances; ++g) {
        // The record of guidance 9 starts at 3392 + 360 = 3752, so the table passed in must hold
        // at least 3753 bytes; its length is not known here.
        const auto [language, sub] = PromptLanguagePair(adminTable[3392 + 40 * g]);
        const std::string path = text::FindLanguageFileForCodes(language, sub);
        // Without a file for the language the guidance keeps the wording it has, and it is not
        // reported as uncompiled.
        if (path.empty()) continue;
        // A file in a "Language" folder is read from its compiled form
        // beside it, compiled first when there is none; a file elsewhere is
        // read as it stands.
        const std::filesystem::path file(path);
        // The folder name must match exactly, including case. The length test keeps the substr
        // below from starting with a negative count.
        if (file.parent_path().filename() != "Language" || path.size() < 4) {
            ReadPromptTextFile(path, g);
            continue;
        }
        // Replaces the last four characters, so "abc.txt" becomes "abc.lng"; this counts on an
        // extension of three letters.
        const std::string compiled = path.substr(0, path.size() - 4) + ".lng";
        std::error_code error;
        // The overload with an error code does not throw; a failed check counts as no file and
        // leads to a compile. A compiled file already there is used without comparing its age with
        // that of its source.
        if (!std::filesystem::exists(compiled, error)) {
            IQMORVMultilanguageEngine* engine = CreateMultilanguageEngine();
            const bool made = engine->CompileLanguageFile(path, compiled) == 0;
            engine->Release();
            if (!made) {
                // This guidance falls back to the console's own wording and is reported to the
                // caller; the loop goes on with the others.
                LoadDefaultPromptTexts(g);
                uncompiled.push_back(g);
                continue;
            }
        }
        ReadCompiledPromptTexts(compiled, g);
    }
    return uncompiled;
}

// ---------------------------------------------------------------- page

CSystemGuidanceLogic::CSystemGuidanceLogic(int pageKind, PROMPTS_DATA* block,
                                           std::vector<radurad::PromptSwitch>* switches)
    : m_kind(pageKind), m_block(block), m_switches(switches) {}

// One heading more than Cells returns, since the first column holds the row's own text: four
// headings and three cells for kind 0, two headings and one cell otherwise.
std::vector<std::string> CSystemGuidanceLogic::Headings() const {
    if (m_kind == 0)
        return {T("IDNewMessageSystemGuidancePage04"), T("IDNewMessageSystemGuidancePage05"),
                T("IDNewMessageSystemGuidancePage06"), T("IDNewMessageSystemGuidancePage07")};
    return {T("IDNewMessageSystemGuidancePage04"), T("IDNewMessageSystemGuidancePage08")};
}

// For kind 0 the guidance is part of the prompt kind and the child index is the prompt number; in
// the other two families the kind is fixed and the top index is the number. Row {2, 14} of kind 0
// thus means kGuidanceBase + 2, prompt 14.
uint32_t CSystemGuidanceLogic::PromptKind(RowRef row) const {
    if (m_kind == 0) return kind::kGuidanceBase + static_cast<uint32_t>(row.top);
    return m_kind == 1 ? kind::kCustomServiceMenu : kind::kCompanyGreeting;
}

// A guidance's own row has child -1, which would turn into a huge unsigned number, so callers
// handle the top rows of kind 0 before asking.
uint32_t CSystemGuidanceLogic::PromptNumber(RowRef row) const {
    return static_cast<uint32_t>(m_kind == 0 ? row.child : row.top);
}

std::vector<std::string> CSystemGuidanceLogic::Cells(RowRef row) const {
    if (m_kind != 0) return {FormatPromptLength(m_block.Size(PromptKind(row), PromptNumber(row)))};
    if (row.IsTop()) return {"", "", ""};
    const uint32_t size = m_block.Size(PromptKind(row), PromptNumber(row));
    // Wording is shown only for a prompt that has a recording, so a size of 0 leaves the cell
    // empty even when the table has a text.
    const bool worded = size != 0 && static_cast<uint32_t>(row.child) < m_block.PromptCount();
    return {"", worded ? PromptTextTable::Get(row.top, row.child) : std::string(), FormatPromptLength(size)};
}

std::vector<PromptRow> CSystemGuidanceLogic::Rows() const {
    std::vector<PromptRow> rows;
    if (!m_block.Valid()) return rows;
    if (m_kind == 0) {
        for (int g = 0; g < 10; ++g) {
            PromptRow top;
            top.text = text::FormatTranslatedText("IDNewMessageSystemGuidancePage09", {g + 1});
            top.item = static_cast<uint32_t>(g);
            top.cells = Cells({g, -1});
            // When the block does not give its prompt count, the ten guidances still appear, but
            // without children.
            if (m_block.PromptCountShown()) {
                const int count = static_cast<int>(m_block.PromptCount());
                top.children.reserve(static_cast<size_t>(count));
                for (int p = 0; p < count; ++p) {
                    PromptRow child;
                    child.text = text::FormatTranslatedText("IDNewMessageSystemGuidancePage10", {p + 1});
                    child.item = static_cast<uint32_t>(p);
                    child.cells = Cells({g, p});
                    child.checkColumn = 1;
                    // The check box starts from the block's switch; CollectSwitches later compares
                    // the box with this same value.
                    child.checked = m_block.Switch(static_cast<uint32_t>(g), static_cast<uint32_t>(p));
                    top.children.push_back(std::move(child));
                }
            }
            rows.push_back(std::move(top));
        }
    } else if (m_kind == 1) {
        // 101 rows: indexes 0 to 99 are titled with the numbers 1 to 100, and index 100 has a
        // title of its own.
        for (int n = 0; n <= 100; ++n) {
            PromptRow row;
            row.text = n < 100 ? text::FormatTranslatedText("IDNewMessageSystemGuidancePage11", {n + 1})
                               : T("IDNewMessageSystemGuidancePage12");
            row.item = static_cast<uint32_t>(n);
            row.cells = Cells({n, -1});
            rows.push_back(std::move(row));
        }
    } else {
        for (int n = 0; n < 32; ++n) {
            PromptRow row;
            row.text = text::FormatTranslatedText("IDNewMessageSystemGuidancePage13", {n + 1});
            row.item = static_cast<uint32_t>(n);
            row.cells = Cells({n, -1});
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

bool CSystemGuidanceLogic::CanRecord(std::optional<RowRef> row, bool connected) const {
    if (!connected || !row || !m_block.Valid()) return false;
    // A guidance's own row only groups its prompts and has nothing to record. A prompt without a
    // recording may be recorded, unlike in CanDelete, which wants a size other than 0.
    return m_kind != 0 || !row->IsTop();
}

bool CSystemGuidanceLogic::CanDelete(std::optional<RowRef> row, bool connected) const {
    if (!connected || !row || !m_block.Valid()) return false;
    // Deleting a guidance means deleting its recorded prompts, so one prompt with a size is
    // enough. This matches MakeDeleteRequest, which then has at least one number to list.
    if (m_kind == 0 && row->IsTop()) {
        if (!m_block.PromptCountShown()) return false;
        for (uint32_t p = 0; p < m_block.PromptCount(); ++p)
            if (m_block.Size(PromptKind(*row), p) != 0) return true;
        return false;
    }
    return m_block.Size(PromptKind(*row), PromptNumber(*row)) != 0;
}

RecordRequest CSystemGuidanceLogic::MakeRecordRequest(RowRef row) const {
    RecordRequest r;
    r.kind = PromptKind(row);
    r.number = PromptNumber(row);
    r.size = m_block.Size(r.kind, r.number);
    // Mode 1 goes with a prompt that has no recording yet, mode 0 with one that has.
    r.mode = r.size == 0 ? 1 : 0;
    if (m_kind == 0) {
        r.showPromptText = true;
        // Cell 1 is the wording, which exists only for a prompt row of kind 0. It is empty for a
        // prompt not recorded yet, because Cells hides the wording at size 0.
        r.promptText = Cells(row)[1];
        r.title = text::FormatTranslatedText("IDNewMessageSystemGuidancePage01", {row.top + 1, row.child + 1});
    } else if (m_kind == 1) {
        r.title = text::FormatTranslatedText("IDNewMessageSystemGuidancePage02", {row.top + 1});
    } else {
        r.title = text::FormatTranslatedText("IDNewMessageSystemGuidancePage03", {row.top + 1});
    }
    return r;
}

std::vector<std::string> CSystemGuidanceLogic::RecordDone(RowRef row, uint32_t size) {
    m_block.SetSize(PromptKind(row), PromptNumber(row), size);
    // Built after the size is stored, so a first recording brings up the wording along with the
    // length.
    return Cells(row);
}

radurad::PromptDeleteRequest CSystemGuidanceLogic::MakeDeleteRequest(RowRef row) const {
    radurad::PromptDeleteRequest request;
    // An index into numbers, not a prompt number; -1 means that nothing has been deleted yet.
    request.lastDeleted = -1;
    request.kind = PromptKind(row);
    if (m_kind == 0 && row.IsTop()) {
        // Only prompts with a recording are listed: sizes 0, 800, 0, 500 give the numbers 1 and 3.
        if (m_block.PromptCountShown())
            for (uint32_t p = 0; p < m_block.PromptCount(); ++p)
                if (m_block.Size(request.kind, p) != 0) request.numbers.push_back(static_cast<int32_t>(p));
    } else {
        request.numbers.push_back(static_cast<int32_t>(PromptNumber(row)));
    }
    return request;
}

std::vector<RowRef> CSystemGuidanceLogic::DeleteDone(RowRef row, const radurad::PromptDeleteRequest& request) {
    std::vector<RowRef> changed;
    // Only the entries up to lastDeleted are gone from the unit. With numbers 1, 3, 7 and
    // lastDeleted 1, prompts 1 and 3 are cleared and 7 keeps its size; with -1 nothing changes.
    // The second test guards against an index past the list.
    for (int32_t i = 0; i <= request.lastDeleted && i < static_cast<int32_t>(request.numbers.size()); ++i) {
        const auto number = static_cast<uint32_t>(request.numbers[static_cast<size_t>(i)]);
        if (m_kind == 0) {
            if (number >= m_block.PromptCount()) continue;
            const RowRef prompt{row.top, static_cast<int>(number)};
            m_block.SetSize(PromptKind(prompt), number, 0);
            // The switch goes on in the block too, so CollectSwitches measures the check box of a
            // deleted prompt against "on".
            m_block.SetSwitch(static_cast<uint32_t>(row.top), number, true);
            changed.push_back(prompt);
        } else {
            m_block.SetSize(PromptKind(row), number, 0);
            changed.push_back(row);
        }
    }
    return changed;
}

bool CSystemGuidanceLogic::CollectSwitches(const std::function<std::optional<bool>(RowRef)>& checkOf) {
    if (m_kind != 0 || !m_switches) return false;
    // Emptied before the other checks, so changes from an earlier call cannot remain when this one
    // finds none.
    m_switches->clear();
    if (!m_block.Valid() || !m_block.PromptCountShown()) return false;
    for (uint32_t g = 0; g < 10; ++g)
        for (uint32_t p = 0; p < m_block.PromptCount(); ++p) {
            const std::optional<bool> checked = checkOf({static_cast<int>(g), static_cast<int>(p)});
            // No answer for a row means there is no check box state to compare, so its switch
            // counts as unchanged.
            if (!checked) continue;
            const bool on = m_block.Switch(g, p);
            // Only differences are listed, with the new value: on in the block and unchecked gives
            // false, off and checked gives true. The block itself stays as it is.
            if (on && !*checked) m_switches->push_back({g, p, false});
            if (!on && *checked) m_switches->push_back({g, p, true});
        }
    return !m_switches->empty();
}

}  // namespace prompts
