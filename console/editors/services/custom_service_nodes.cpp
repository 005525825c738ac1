/*
 * Builds the five kinds of call-flow node in their starting state, resets them and renders each as
 * a summary text. A node keeps entries (caption, label, shown flag) and, except for menus,
 * operation rows; entry i and row i describe the same line wherever both exist. The base
 * constructor sizes the rows, then the constructor of the kind sets captions and marks the entries
 * in use, which has to come after any reset because a reset hides them all. Operations and
 * transfer modes are held as translated texts, and the cstext functions convert between operation
 * texts and their codes.
 */
#include "console/editors/services/custom_service_nodes.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "console/schema/schema_text.h"
#include "outside/templates/paramtree.h"

namespace customservice {

namespace {

std::string CustomNodeText(const char* key) {
    return schema::GetTranslatedText(key);
}

std::string Format(const char* key, std::initializer_list<vm::FormatArg> args) {
    return schema::FormatTranslatedText(key, args);
}

// Pads the number to two digits, so 3 gives a key ending in "03" and 12 one ending in "12"; the
// single-digit keys in the loops below depend on that padding.
std::string Keyed(const char* prefix, int n) {
    char key[64];
    std::snprintf(key, sizeof key, "%s%02d", prefix, n);
    return key;
}

// Captions of the entries by node kind.
std::vector<std::string> CaptionKeys(int kind) {
    // The position in this list is the entry index, because SetCaptions assigns the keys in order.
    // Reordering the pushes would therefore move captions to other entries.
    std::vector<std::string> keys;
    switch (kind) {
        case kNodeMenu:
            keys.push_back("IDMessageFunctionCpp00");
            // Entries 1 to 9 take keys 03 to 11, so entry 1 gets 03 and entry 9 gets 11. Key 01
            // comes after them as entry 10, then 12 and 13 as entries 11 and 12.
            for (int n = 3; n <= 11; ++n) keys.push_back(Keyed("IDMessageFunctionCpp", n));
            keys.push_back("IDMessageFunctionCpp01");
            keys.push_back("IDMessageFunctionCpp12");
            keys.push_back("IDMessageFunctionCpp13");
            break;
        case kNodeDate:
        case kNodeTime:
            for (int n = 24; n <= 28; ++n) keys.push_back(Keyed("IDMessageFunctionCpp", n));
            // Date and time nodes share the five period captions and differ only in the caption of
            // entry 5, the rest of the year or of the day.
            keys.push_back(kind == kNodeDate ? "IDMessageFunctionCpp23" : "IDMessage1Function_01");
            break;
        case kNodeDay:
            for (int n = 31; n <= 37; ++n) keys.push_back(Keyed("IDMessageFunctionCpp", n));
            keys.push_back("IDMessageFunctionCpp30");
            break;
        case kNodePassword:
            for (int n = 42; n <= 46; ++n) keys.push_back(Keyed("IDMessageFunctionCpp", n));
            keys.push_back("IDMessageFunctionCpp39");
            keys.push_back("IDMessageFunctionCpp40");
            keys.push_back("IDMessageFunctionCpp41");
            break;
        default:
            break;
    }
    return keys;
}

// Rows are fewer than entries for two kinds: a password node has 8 entries but 6 rows, since its
// no-input and failure reactions live in fields of their own, and a menu has 13 entries and no
// rows. Check this count before indexing m_rows with an entry number.
int RowCount(int kind) {
    switch (kind) {
        case kNodeDate:
        case kNodeTime:
        case kNodePassword:
            return 6;
        case kNodeDay:
            return 8;
        default:
            return 0;
    }
}

}  // namespace

namespace cstext {

// Position p in kOperationOrder corresponds to the enum text with id kFirstOperationEnum + p, so
// the order table and the enum texts must stay in step. A code that is not in the table gives an
// empty text.
std::string OperationText(unsigned char code) {
    for (int p = 0; p < 16; ++p)
        if (kOperationOrder[p] == code) return CParametersTree::GetEnumTextByID(kFirstOperationEnum + p).str();
    return {};
}

// Reverse of OperationText by exact comparison with the translated texts. A text stored under
// another language, or the not-set text if it is no operation text, finds no match and yields
// opcode::kNone.
unsigned char OperationCode(const std::string& text) {
    for (int p = 0; p < 16; ++p)
        if (CParametersTree::GetEnumTextByID(kFirstOperationEnum + p).str() == text) return kOperationOrder[p];
    return opcode::kNone;
}

std::string NotSet() {
    return CustomNodeText("IDMessageEditorWndCpp10");
}
std::string Unlinked() {
    return CustomNodeText("IDMessage1EditorWnd_04");
}
std::string GoToService() {
    return OperationText(opcode::kGoToService);
}
std::string LinkedOperation() {
    return CustomNodeText("IDMessage1EditorWnd_06");
}
std::string Outside() {
    return OperationText(opcode::kOutside);
}
std::string NotSetTime() {
    return CustomNodeText("IDNotSet");
}
// Zero is a real mode here, not a missing one; an empty result is what marks a value outside 0 to
// 3.
std::string TransferMode(unsigned char value) {
    switch (value) {
        case 1:
            return CustomNodeText("IDMessageEditorWndCpp05");
        case 2:
            return CustomNodeText("IDMessageEditorWndCpp06");
        case 3:
            return CustomNodeText("IDMessageEditorWndCpp07");
        case 0:
            return CustomNodeText("IDMessageEditorWndCpp08");
        default:
            return {};
    }
}

}  // namespace cstext

// ---- CFunction ----

CFunction::CFunction(int number, int kind) : m_number(number), m_kind(kind) {
    // The number of rows is fixed here; ResetEntriesAndRows overwrites the rows in place and does
    // not resize them.
    m_rows.resize(static_cast<std::size_t>(RowCount(kind)));
}

int CFunction::RecordKindOf(int nodeKind) {
    switch (nodeKind) {
        case kNodeMenu:
            return kRecordMenu;
        case kNodeDate:
            return kRecordDate;
        case kNodeTime:
            return kRecordTime;
        case kNodeDay:
            return kRecordDay;
        case kNodePassword:
            return kRecordPassword;
        default:
            return -1;
    }
}

std::string CFunction::GetDisplayName() const {
    if (m_name.empty()) {
        static constexpr const char* kDefaultKeys[] = {"IDMessageFunctionCpp54", "IDMessageFunctionCpp55",
                                                       "IDMessageFunctionCpp56", "IDMessageFunctionCpp57",
                                                       "IDMessageFunctionCpp58"};
        // The node kind indexes the default names directly, so the table follows the numbering of
        // the kinds, and the range check keeps another kind from reading past it.
        return m_kind >= 0 && m_kind < 5 ? CustomNodeText(kDefaultKeys[m_kind]) : std::string();
    }
    return m_name.size() > kDisplayNameChars ? m_name.substr(0, kDisplayNameChars) : m_name;
}

// Counts entry k itself too. In a new menu, where entries 0, 10 and 12 are shown, k = 10 gives 2.
// A negative k gives 0, and a k past the last entry counts them all.
int CFunction::CountShownEntries(int k) const {
    int count = 0;
    for (int i = 0; i <= k && i < kEntries; ++i)
        if (m_entries[static_cast<std::size_t>(i)].shown) ++count;
    return count;
}

int CFunction::EntryCount() const {
    switch (m_kind) {
        case kNodeMenu:
            return 13;
        case kNodeDate:
        case kNodeTime:
            return 6;
        case kNodeDay:
        case kNodePassword:
            return 8;
        default:
            return 0;
    }
}

// Only switches entries on; flags already set stay set. The caption is the fixed name of the
// entry, while the label starts as a copy of it and may change later.
void CFunction::SetCaptions(const std::vector<std::string>& keys, std::initializer_list<int> shown) {
    for (std::size_t i = 0; i < keys.size() && i < m_entries.size(); ++i) {
        m_entries[i].caption = CustomNodeText(keys[i].c_str());
        m_entries[i].label = m_entries[i].caption;
    }
    for (int i : shown) m_entries[static_cast<std::size_t>(i)].shown = 1;
}

void CFunction::ResetEntriesAndRows() {
    for (FunctionEntry& e : m_entries) {
        e.shown = 0;
        e.linked = 0;
        e.target = -1;
        // Captions survive a reset and restore the labels, so SetCaptions has to run before the
        // first reset, or the labels would come out empty.
        e.label = e.caption;
    }
    m_name.clear();
    const std::string notSet = cstext::NotSet();
    // Only date and time nodes get the not-set text in their from and to cells; for the other
    // kinds these stay empty.
    const bool timed = m_kind == kNodeDate || m_kind == kNodeTime;
    const std::string notSetTime = timed ? cstext::NotSetTime() : std::string();
    for (OperationRow& row : m_rows) {
        row = OperationRow{};
        row.operation = notSet;
        row.from = notSetTime;
        row.to = notSetTime;
    }
}

// Leaves no entry shown, not even those the constructors switch on, so the caller has to mark the
// entries it wants in use.
void CFunction::Reset() {
    ResetEntriesAndRows();
}

// ---- kinds ----

CMenuTransferFunction::CMenuTransferFunction(int number) : CFunction(number, kNodeMenu) {
    // A new menu offers key 0, key * and the no-input reaction, each named
    // by its caption, so that a link can start from a key at once; a key
    // left without an operation is not kept by the unit and is gone when its
    // tables are read back.
    SetCaptions(CaptionKeys(kNodeMenu), {0, 10, 12});
    SetDefaults();
}

void CMenuTransferFunction::SetDefaults() {
    m_promptPosition = 1;
    m_repetitions = 3;
    // Stored as the translated text of mode 1, not as the number.
    m_transferMode = cstext::TransferMode(1);
    m_firstDigitWait = 6;
    m_secondDigitWait = 1;
    m_noInputOperation = CustomNodeText("IDMessageFunctionCpp14");
    m_noInputParameter.clear();
}

// The name is cleared and the settings return to their defaults, but keys 0 and * and the no-input
// entry stay hidden, unlike in a newly constructed menu.
void CMenuTransferFunction::Reset() {
    ResetEntriesAndRows();
    SetDefaults();
}

std::string CMenuTransferFunction::GetDescription(const std::vector<std::string>& promptLanguages) const {
    std::string d = CustomNodeText("IDMessageFunctionCpp38");
    d += "\t\t\t" + m_name + "\n\r";
    d += CustomNodeText("IDMessageFunctionCpp15");
    // The prompt position is an index into the caller's list. A new menu has position 1, the
    // second item; with an empty list, or a position outside it, the fixed text below is used
    // instead.
    if (m_promptPosition >= 0 && static_cast<std::size_t>(m_promptPosition) < promptLanguages.size())
        d += "\t\t" + promptLanguages[static_cast<std::size_t>(m_promptPosition)] + "\n\r";
    else
        d += CustomNodeText("IDMessageFunctionCpp16");
    d += Format("IDMessageFunctionCpp17", {m_repetitions});
    d += Format("IDMessageFunctionCpp18", {m_transferMode.c_str()});
    d += Format("IDMessageFunctionCpp19", {m_firstDigitWait});
    d += Format("IDMessageFunctionCpp20", {m_secondDigitWait});
    d += Format("IDMessageFunctionCpp21", {m_noInputOperation.c_str(), m_noInputParameter.c_str()});
    d += CustomNodeText("IDMessageFunctionCpp22");
    // Stops before entry 12, the no-input reaction, whose operation and parameter were already
    // written from their own fields above.
    for (int i = 0; i < 12; ++i)
        if (m_entries[static_cast<std::size_t>(i)].shown)
            d += "\t" + m_entries[static_cast<std::size_t>(i)].label + "\n\r";
    return d;
}

// A new date or time node has its entry for the rest of the year or day in
// use, a new day node its holiday entry; the periods and days come with
// the operations the user gives them.
CDateFunction::CDateFunction(int number) : CFunction(number, kNodeDate) {
    SetCaptions(CaptionKeys(kNodeDate), {});
    // Fills the rows with the not-set texts and clears the shown flags, so the flag of entry 5 has
    // to be set after it.
    ResetEntriesAndRows();
    m_entries[5].shown = 1;
}

namespace {
// Shared by date and time nodes, which differ only in the separator after the caption. Hidden
// entries are skipped.
std::string PeriodDescription(const CFunction& node, const char* afterCaption) {
    std::string d = CustomNodeText("IDMessageFunctionCpp38");
    d += "\t" + node.m_name + "\n\r";
    for (int i = 0; i <= 5; ++i) {
        const FunctionEntry& e = node.m_entries[static_cast<std::size_t>(i)];
        if (!e.shown) continue;
        d += e.caption + afterCaption;
        // Entries 0 to 4 are periods with a from and a to; entry 5 covers the remainder and has no
        // times to print, so it gets a fixed text.
        if (i < 5) {
            const OperationRow& row = node.m_rows[static_cast<std::size_t>(i)];
            d += "\t" + row.from + " - " + row.to + "\n\r";
        } else {
            d += CustomNodeText("IDMessageFunctionCpp29");
        }
    }
    return d;
}
}  // namespace

std::string CDateFunction::GetDescription(const std::vector<std::string>&) const {
    return PeriodDescription(*this, ":");
}

CTimeFunction::CTimeFunction(int number) : CFunction(number, kNodeTime) {
    SetCaptions(CaptionKeys(kNodeTime), {});
    ResetEntriesAndRows();
    m_entries[5].shown = 1;
}

std::string CTimeFunction::GetDescription(const std::vector<std::string>&) const {
    return PeriodDescription(*this, ":\t");
}

CDayFunction::CDayFunction(int number) : CFunction(number, kNodeDay) {
    SetCaptions(CaptionKeys(kNodeDay), {});
    ResetEntriesAndRows();
    m_entries[7].shown = 1;
}

std::string CDayFunction::GetDescription(const std::vector<std::string>&) const {
    std::string d = CustomNodeText("IDMessageFunctionCpp38");
    d += "\t" + m_name + "\n\r";
    for (int i = 0; i <= 7; ++i) {
        const FunctionEntry& e = m_entries[static_cast<std::size_t>(i)];
        if (!e.shown) continue;
        // A day node has eight rows for its eight entries, so the entry index is valid for the row
        // as well.
        const OperationRow& row = m_rows[static_cast<std::size_t>(i)];
        d += e.caption + ":\t" + row.operation + " " + row.parameter + "\n\r";
    }
    return d;
}

CPasswordFunction::CPasswordFunction(int number) : CFunction(number, kNodePassword) {
    // The cancel entry and the no-input and failure reactions are in use.
    SetCaptions(CaptionKeys(kNodePassword), {5, 6, 7});
    ResetEntriesAndRows();
    // Needed although SetCaptions was given the same entries: the reset in between cleared their
    // flags.
    for (int i : {5, 6, 7}) m_entries[static_cast<std::size_t>(i)].shown = 1;
    // The five password entries start with an empty label but keep their caption, which
    // GetDescription prints.
    for (int i = 0; i < kPasswords; ++i) m_entries[static_cast<std::size_t>(i)].label.clear();
    SetDefaults();
}

void CPasswordFunction::SetDefaults() {
    m_firstDigitWait = 6;
    m_maxInvalid = 3;
    m_repetitions = 1;
    m_noInputOperation = CustomNodeText("IDMessageFunctionCpp14");
    m_noInputParameter.clear();
    m_failureOperation = CustomNodeText("IDMessageFunctionCpp47");
    m_failureParameter.clear();
}

void CPasswordFunction::Reset() {
    ResetEntriesAndRows();
    SetDefaults();
}

std::string CPasswordFunction::GetDescription(const std::vector<std::string>&) const {
    std::string d = CustomNodeText("IDMessageFunctionCpp38");
    d += "\t\t\t\t" + m_name + "\n\r";
    d += Format("IDMessageFunctionCpp48", {m_repetitions});
    d += Format("IDMessageFunctionCpp49", {m_firstDigitWait});
    d += Format("IDMessageFunctionCpp50", {m_maxInvalid});
    d += Format("IDMessageFunctionCpp51", {m_noInputOperation.c_str(), m_noInputParameter.c_str()});
    d += Format("IDMessageFunctionCpp52", {m_failureOperation.c_str(), m_failureParameter.c_str()});
    // Password texts never appear in the description.
    for (int i = 0; i <= 5; ++i) {
        const FunctionEntry& e = m_entries[static_cast<std::size_t>(i)];
        if (!e.shown) continue;
        // The loop ends at 5 because only entries 0 to 5 have rows; entries 6 and 7 would index
        // past them, and their reactions are already written above.
        const OperationRow& row = m_rows[static_cast<std::size_t>(i)];
        d += e.caption + ":\t\t" + row.operation + " " + row.parameter + "\n\r";
    }
    return d;
}

// Expects the kind as stored in a record, not the node kind; RecordKindOf maps the other way. The
// caller owns the new node and has to handle null for an unknown record kind.
std::unique_ptr<CFunction> MakeFunctionForRecordKind(int recordKind, int number) {
    switch (recordKind) {
        case kRecordMenu:
            return std::make_unique<CMenuTransferFunction>(number);
        case kRecordDay:
            return std::make_unique<CDayFunction>(number);
        case kRecordTime:
            return std::make_unique<CTimeFunction>(number);
        case kRecordDate:
            return std::make_unique<CDateFunction>(number);
        case kRecordPassword:
            return std::make_unique<CPasswordFunction>(number);
        default:
            return nullptr;
    }
}

// Changes the caller's text as well as checking it: lower-case letters become capitals even when
// the result is false. "12t,5" becomes "12T,5" and is valid, "12a" becomes "12A" and is not. An
// empty text is valid, so a caller that needs a number has to test for that itself.
bool IsValidDialString(std::string& text) {
    bool valid = true;
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // strchr also finds the terminating zero of the symbol list, so an embedded zero character
        // would pass without the second test. The loop goes on after a bad character so that the
        // rest is still capitalised.
        if (!std::strchr("0123456789*#T,;", c) || c == '\0') valid = false;
    }
    return valid;
}

}  // namespace customservice
