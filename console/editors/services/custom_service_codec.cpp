/*
 * Converts call-flow services between two byte tables, the service records and the outside numbers
 * they refer to by index, and the nodes and links the canvas shows. SlotsOf tells where each
 * record kind keeps its operations, and purging, releasing and encoding all walk that list.
 * Decoding frees unreferenced outside entries, builds one node per known record, then adds its
 * links, and routes once every node exists. Encoding notes which outside entries may stay, marks
 * each record free, writes the nodes back and clears the records left over. If a node cannot be
 * written, both tables return to their earlier bytes.
 */
#include "console/editors/services/custom_service_codec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/schema/schema_text.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/records.h"
#include "core/foundation/bcd.h"

namespace customservice {

namespace {

// Matched without regard to case by ParseDayMonth and written in this spelling by FormatDayMonth.
// These names are not translated, so a date text reads back the same under each console language.
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Day limits without a year: 29 February is kept as the unit stores it.
constexpr int kDaysInMonth[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Marks a time or date byte as not set; it lies above each valid hour, minute, month and day, so
// it cannot clash with a real value.
constexpr unsigned char kUnset = 255;

// Where the node finds the operation of one slot of a record.
enum class Source { kMenuKey, kMenuNoInput, kRow, kPasswordNoInput, kPasswordFailure };

// Ties one operation in the record bytes to its place in the node. Offsets count from the start of
// the record, and source together with index selects the field of the node that holds the texts.
struct Slot {
    int offset;     // of the code byte
    int parameter;  // of the four parameter bytes
    int entry;      // the entry of the node
    Source source;
    int index;        // key (kMenuKey) or row (kRow)
    bool needsShown;  // the operation counts only while the entry is shown
};

// Lists the operation slots of a record kind in the order EncodeNode writes them, which is also
// the order in which new outside entries are handed out. A free or unknown kind gives an empty
// list, so callers can pass the raw kind byte without checking it first.
std::vector<Slot> SlotsOf(int recordKind) {
    std::vector<Slot> slots;
    // A slot whose four parameter bytes follow its code byte.
    auto joined = [&](int code, int entry, Source source, int index, bool needsShown) {
        slots.push_back({code, code + 1, entry, source, index, needsShown});
    };
    // The last rows or entries of a kind (no input, holiday, outside the periods, cancel, failure)
    // have needsShown false: their operation counts even while the entry is hidden on the canvas.
    switch (recordKind) {
        case kRecordMenu:
            joined(rec::kNoInput, 12, Source::kMenuNoInput, 0, false);
            // Keys keep their codes in one run and their parameters in another, so they cannot use
            // joined: key 3 has its code at kKeyCodes + 3 and its parameter at kKeyParameters +
            // 12.
            for (int k = 0; k < rec::kKeys; ++k)
                slots.push_back({rec::kKeyCodes + k, rec::kKeyParameters + 4 * k, k, Source::kMenuKey, k, true});
            break;
        case kRecordDay:
            for (int d = 0; d < rec::kDays; ++d)
                slots.push_back({rec::kDayCodes + d, rec::kDayParameters + 4 * d, d, Source::kRow, d, true});
            joined(rec::kHoliday, 7, Source::kRow, 7, false);
            break;
        case kRecordTime:
        case kRecordDate:
            // Periods repeat at a fixed size, with the code byte at kPeriodSlot inside each one.
            // Row and entry share the number p, and the row after the last period holds the
            // operation outside all periods.
            for (int p = 0; p < kPeriods; ++p)
                joined(rec::kPeriod + rec::kPeriodSize * p + rec::kPeriodSlot, p, Source::kRow, p, true);
            joined(rec::kOutsideSlot, 5, Source::kRow, 5, false);
            break;
        case kRecordPassword:
            for (int p = 0; p < kPasswords; ++p)
                joined(rec::kPasswordSlot + rec::kPasswordStride * p, p, Source::kRow, p, true);
            joined(rec::kCancel, 5, Source::kRow, 5, false);
            joined(rec::kPasswordNoInput, 6, Source::kPasswordNoInput, 0, false);
            joined(rec::kFailure, 7, Source::kPasswordFailure, 0, false);
            break;
        default:
            break;
    }
    return slots;
}

// The slot of a record kind whose code byte is at offset.
Slot SlotAt(int recordKind, int offset) {
    for (const Slot& slot : SlotsOf(recordKind))
        if (slot.offset == offset) return slot;
    // An offset that is not in the list falls back to the joined layout, parameter right after
    // code. DecodeNode passes the result to ParameterText, which reads just offset and parameter,
    // so row 0 here is a filler.
    return {offset, offset + 1, 0, Source::kRow, 0, false};
}

// The operation parts of a menu key label "key:operation:parameter".
std::vector<std::string> SplitLabel(const std::string& label) {
    // The label "5:Op:12" gives the parts "5", "Op" and "12". Empty pieces are kept, so positions
    // do not shift, and a label without a colon gives one part.
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = label.find(':', from);
        parts.push_back(label.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    return parts;
}

// A label may end before its operation or parameter; a part that is not there reads as empty text
// instead of going past the end of the list.
std::string Part(const std::vector<std::string>& parts, std::size_t i) {
    return i < parts.size() ? parts[i] : std::string();
}

// The operation and parameter texts the node holds for a slot.
std::pair<std::string, std::string> NodeOperation(const CFunction& node, const Slot& slot) {
    // The casts rely on the slot coming from SlotsOf for this node's own record kind.
    // ReleaseOutsideNumbers therefore drops a node whose kind differs from the record before it
    // calls this.
    switch (slot.source) {
        case Source::kMenuKey: {
            // Menu keys have no operation fields of their own: the label is where their operation
            // and parameter are kept, so its colon format is data and not just display text.
            const auto parts = SplitLabel(node.m_entries[static_cast<std::size_t>(slot.index)].label);
            return {Part(parts, 1), Part(parts, 2)};
        }
        case Source::kMenuNoInput: {
            const auto& menu = static_cast<const CMenuTransferFunction&>(node);
            return {menu.m_noInputOperation, menu.m_noInputParameter};
        }
        case Source::kPasswordNoInput: {
            const auto& pw = static_cast<const CPasswordFunction&>(node);
            return {pw.m_noInputOperation, pw.m_noInputParameter};
        }
        case Source::kPasswordFailure: {
            const auto& pw = static_cast<const CPasswordFunction&>(node);
            return {pw.m_failureOperation, pw.m_failureParameter};
        }
        case Source::kRow:
        default: {
            const OperationRow& row = node.m_rows[static_cast<std::size_t>(slot.index)];
            return {row.operation, row.parameter};
        }
    }
}

// An entry is free exactly when all its bytes are 0xFF. Freeing an entry therefore means filling
// it with 0xFF, and there is no separate flag to keep in step.
bool IsFreeOutsideEntry(const unsigned char* entry) {
    for (int i = 0; i < kOutsideEntrySize; ++i)
        if (entry[i] != 0xFF) return false;
    return true;
}

std::string OutsideNumberText(const unsigned char* outside, unsigned char index) {
    if (index >= kOutsideEntries) return {};  // no such entry: an empty number
    // Each byte holds up to two digits, and one more character ends the string. A number that
    // cannot be decoded reads as empty text.
    char digits[2 * kOutsideEntrySize + 1] = {};
    CEncoderDecoder codec;
    if (!codec.DecodeBCDOutsideNo(outside + kOutsideEntrySize * index, digits, kOutsideEntrySize)) return {};
    return digits;
}

// The parameter text of a slot.
std::string ParameterText(const unsigned char* record, const Slot& slot, const unsigned char* outside) {
    const unsigned char code = record[slot.offset];
    const unsigned char* parameter = record + slot.parameter;
    // The code byte decides how the parameter bytes are read. For an outside number the first one
    // is an index into the outside table, for a service it is the number less one (byte 6 reads as
    // "7"), and otherwise the four bytes are BCD digits.
    if (code == opcode::kOutside) return OutsideNumberText(outside, parameter[0]);
    if (code == opcode::kGoToService) return std::to_string(parameter[0] + 1);
    // A first byte with F in its high half means that the parameter has no digits, so the text is
    // empty.
    if (parameter[0] >= 0xF0) return {};
    // Four BCD bytes give at most eight digits, plus the end of the string.
    char digits[9] = {};
    BCDToString(digits, parameter, 4);
    return digits;
}

// The target service number of a "go to custom service" parameter, read as
// the node pages read it (leading blanks and a sign allowed, up to the first
// character that is no digit): 1-100, or 0 when the text gives no such number.
int ServiceNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int n = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        // Digits stop adding up once n is above kRecords, so a long text cannot overflow the int.
        // For "1234" n goes 1, 12, 123 and stays there, and the range test below turns it into 0.
        if (n <= kRecords) n = n * 10 + (text[i] - '0');
    }
    if (!digits || negative) return 0;
    return n >= 1 && n <= kRecords ? n : 0;
}

std::string CodecText(const char* key) {
    return schema::GetTranslatedText(key);
}

// Label of an entry by the shared rule: row name or caption, then
// ":operation" when set and ":parameter" when not empty.
std::string ComposedLabel(const std::string& head, const std::string& operation, const std::string& parameter) {
    // With head "A", operation "Op" and parameter "12" the label is "A:Op:12"; with the operation
    // not set and no parameter it is just "A".
    std::string label = head;
    if (operation != cstext::NotSet()) label += ":" + operation;
    if (!parameter.empty()) label += ":" + parameter;
    return label;
}

// Derives the canvas state of an entry from its operation. Callers pass keepShown for the no-input
// and failure entries, whose visibility does not depend on the operation. An entry is linked only
// when its operation equals linkText exactly, and target is -1 for each entry that is not linked.
void ApplyEntryRule(FunctionEntry& entry, const std::string& operation, const std::string& parameter,
                    const std::string& linkText, bool keepShown) {
    if (!keepShown) entry.shown = operation != cstext::NotSet() ? 1 : 0;
    entry.linked = operation == linkText ? 1 : 0;
    entry.target = entry.linked ? std::atoi(parameter.c_str()) : -1;
}

// The two keys name translated texts with and without a place for the parameter, so an empty
// parameter leaves no gap or stray separator in the label.
std::string NoInputLabel(const char* withParameter, const char* withoutParameter, const std::string& operation,
                         const std::string& parameter) {
    if (parameter.empty()) return schema::FormatTranslatedText(withoutParameter, {operation});
    return schema::FormatTranslatedText(withParameter, {operation, parameter});
}

// The cast brings back the sign of a coordinate: the bytes F6 FF FF FF read as -10.
int32_t ReadInt32(const unsigned char* p) {
    return static_cast<int32_t>(GetLE32(p));
}

std::string FieldText(const unsigned char* field, int size) {
    return MBToString(field, size).str();
}

// Bytes outside the clock range count as not set, so 24 and 0 do not show as a time, while 9 and 5
// give "09:05".
std::string TimeText(unsigned char hour, unsigned char minute) {
    if (hour == kUnset || hour > 23 || minute > 59) return cstext::NotSetTime();
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    return text;
}

// Takes the bytes in stored order, month first, while FormatDayMonth takes the day first. An
// impossible pair, such as day 31 in month 4, shows as not set.
std::string DateText(unsigned char month, unsigned char day) {
    if (day == kUnset) return cstext::NotSetTime();
    const std::string text = FormatDayMonth(day, month);
    return text.empty() ? cstext::NotSetTime() : text;
}

// A period start or end: two bytes, 255 255 when not set or not readable.
void WriteTimePoint(unsigned char* at, const std::string& text, bool date) {
    // Both bytes start as not set, so a text that is "not set" or cannot be parsed leaves 255 255
    // and no old value from the record.
    at[0] = at[1] = kUnset;
    if (text == cstext::NotSetTime()) return;
    int a = 0, b = 0;
    // ParseDayMonth returns the day first but the record stores the month first, hence b before a:
    // "5 Mar" writes 3, 5. A time keeps its order, so "08:30" writes 8, 30.
    if (date ? ParseDayMonth(text, b, a) : ParseHourMinute(text, a, b)) {
        at[0] = static_cast<unsigned char>(a);  // month or hour
        at[1] = static_cast<unsigned char>(b);  // day or minute
    } else {
        at[1] = kUnset;
    }
}

}  // namespace

// ---- dates and times ----

bool ParseDayMonth(const std::string& text, int& day, int& month) {
    int d = 0;
    char name[8] = {};
    int used = 0;
    // The %n stores how many characters were read and does not add to the result of sscanf.
    // Comparing it with the length refuses trailing text: for "5 March" the name stops at "Mar", 5
    // of 7 characters are used, and the parse fails.
    if (std::sscanf(text.c_str(), "%d %3s%n", &d, name, &used) != 2 || static_cast<std::size_t>(used) != text.size())
        return false;
    for (int m = 0; m < 12; ++m) {
        if (strcasecmp(name, kMonths[m]) != 0) continue;
        // The day is checked only once the month is known: "31 Apr" fails against 30. day and
        // month are written after all tests, so a failed parse leaves the caller's values alone.
        if (d < 1 || d > kDaysInMonth[m]) return false;
        day = d;
        month = m + 1;
        return true;
    }
    return false;
}

std::string FormatDayMonth(int day, int month) {
    // The month is tested first because it indexes kDaysInMonth. Out-of-range input gives an empty
    // text, which DateText turns into "not set".
    if (month < 1 || month > 12 || day < 1 || day > kDaysInMonth[month - 1]) return {};
    return std::to_string(day) + " " + kMonths[month - 1];
}

bool ParseHourMinute(const std::string& text, int& hour, int& minute) {
    int h = 0, m = 0, used = 0;
    // As in ParseDayMonth, the whole text must be used up. Leading zeros are not required, so
    // "8:5" is read as 8 and 5.
    if (std::sscanf(text.c_str(), "%d:%d%n", &h, &m, &used) != 2 || static_cast<std::size_t>(used) != text.size())
        return false;
    // Hours end at 23, so "24:00" is refused. The outputs are written only after this test.
    if (h < 0 || h > 23 || m < 0 || m > 59) return false;
    hour = h;
    minute = m;
    return true;
}

// ---- results ----

std::string EncodeResult::Message() const {
    // service and parameter are filled in by EncodeNode only for the two bad-number results, so
    // only those messages quote them. Success gives an empty text.
    switch (status) {
        case EncodeStatus::kOutsideTableFull:
            return CodecText("IDMsgEditorWnd_cpp7");
        case EncodeStatus::kBadServiceNumber:
            return schema::FormatTranslatedText("IDMsgEditorWnd_cppBadService", {service, parameter});
        case EncodeStatus::kBadOutsideNumber:
            return schema::FormatTranslatedText("IDMsgEditorWnd_cppBadOutside", {service, parameter});
        case EncodeStatus::kBadTables:
            return CodecText("IDMsgEditorWnd_cppBadTables");
        case EncodeStatus::kOk:
        default:
            return {};
    }
}

// ---- the editor model ----

CCustomServiceEditor::CCustomServiceEditor(const INodeTextMetrics* metrics) : m_metrics(metrics) {}

// Returns the first node with this number, or null when there is none. The node list keeps
// ownership, so the pointer is good only until the node is removed; DecodeCustomServices clears
// them all.
CFunction* CCustomServiceEditor::FindNode(int number) const {
    for (const auto& node : m_nodes)
        if (node->m_number == number) return node.get();
    return nullptr;
}

// Returns the lowest free index, or -1 when the table is full.
int CCustomServiceEditor::FindFreeOutsideSlot(const unsigned char* outside) {
    for (int i = 0; i < kOutsideEntries; ++i)
        if (IsFreeOutsideEntry(outside + kOutsideEntrySize * i)) return i;
    return -1;
}

// Works in two passes: collect each index that a record refers to, then fill the other used
// entries with 0xFF. Returns how many were freed. It changes the outside table but not the
// records.
int CCustomServiceEditor::PurgeOrphanOutsideNumbers(const unsigned char* table, unsigned char* outside) {
    std::vector<bool> referenced(kOutsideEntries, false);
    for (int r = 0; r < kRecords; ++r) {
        const unsigned char* record = table + kRecordSize * r;
        // Free and unknown kinds have no slots, so an outside number that only such a record
        // refers to counts as an orphan.
        for (const Slot& slot : SlotsOf(record[rec::kKind])) {
            if (record[slot.offset] != opcode::kOutside) continue;
            const unsigned char index = record[slot.parameter];
            if (index < kOutsideEntries) referenced[index] = true;
        }
    }
    int freed = 0;
    for (int i = 0; i < kOutsideEntries; ++i) {
        unsigned char* entry = outside + kOutsideEntrySize * i;
        // Entries that are already free are skipped, so the count and the trace cover only numbers
        // that were really removed.
        if (referenced[static_cast<std::size_t>(i)] || IsFreeOutsideEntry(entry)) continue;
        std::memset(entry, 0xFF, kOutsideEntrySize);
        ++freed;
        if (m_trace) m_trace(">>      ERROR Invalid CSO index: " + std::to_string(i) + "\n");
    }
    if (freed && m_trace) m_trace(">>      ERROR Number of invalid CSO numbers: " + std::to_string(freed) + "\n");
    return freed;
}

void CCustomServiceEditor::DecodeNode(CFunction& node, const unsigned char* record,
                                      const unsigned char* outside) const {
    node.m_name = FieldText(record + rec::kName, kNameSize);
    const int x = ReadInt32(record + rec::kX);
    const int y = ReadInt32(record + rec::kY);
    // The record stores only the top left corner. The box starts with no extent, and
    // UpdateNodeLinks gives it its size from the layout when text metrics are present.
    node.m_box = {x, y, x, y};
    const std::string goTo = cstext::GoToService();
    // Reads the operation and parameter texts of the slot whose code byte is at offset, going
    // through SlotAt because the parameter bytes do not follow the code in each layout.
    auto slotTexts = [&](int offset) {
        return std::make_pair(GetOperationText(record[offset]),
                              ParameterText(record, SlotAt(record[rec::kKind], offset), outside));
    };
    auto entry = [&](int i) -> FunctionEntry& { return node.m_entries[static_cast<std::size_t>(i)]; };

    switch (node.GetRecordKind()) {
        case kRecordMenu: {
            auto& menu = static_cast<CMenuTransferFunction&>(node);
            static constexpr unsigned char kPromptValues[12] = {255, 254, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
            // The position in the list is the choice kept in the node: byte 255 gives 0, 254 gives
            // 1, 0 gives 2 and 9 gives 11. An unknown byte leaves the value the node was created
            // with.
            const unsigned char* prompt =
                std::find(std::begin(kPromptValues), std::end(kPromptValues), record[rec::kPromptMode]);
            if (prompt != std::end(kPromptValues)) menu.m_promptPosition = static_cast<int>(prompt - kPromptValues);
            menu.m_repetitions = record[rec::kRepetitions];
            const std::string mode = cstext::TransferMode(record[rec::kTransferMode]);
            if (!mode.empty()) menu.m_transferMode = mode;
            menu.m_firstDigitWait = record[rec::kFirstWait];
            menu.m_secondDigitWait = record[rec::kSecondWait];
            const auto [op, param] = slotTexts(rec::kNoInput);
            menu.m_noInputOperation = op;
            menu.m_noInputParameter = param;
            entry(12).label = NoInputLabel("IDMessageEditorWndCpp09", "IDMessageEditorWndCpp19", op, param);
            // The last argument keeps the shown flag as the node has it, since this entry does not
            // appear and vanish with its operation.
            ApplyEntryRule(entry(12), op, param, goTo, true);
            static constexpr const char* kKeyNames[12] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "#"};
            // Menu keys are tested against their own link text, not against the "go to service"
            // text that the other entries use.
            const std::string linkText = cstext::LinkedOperation();
            for (int k = 0; k < rec::kKeys; ++k) {
                const auto [keyOp, keyParam] = slotTexts(rec::kKeyCodes + k);
                // The operation is put in even when it is not set, unlike in ComposedLabel,
                // because NodeOperation reads it back from the second part of this label when
                // encoding.
                std::string label = std::string(kKeyNames[k]) + ":" + keyOp;
                if (!keyParam.empty()) label += ":" + keyParam;
                entry(k).label = label;
                ApplyEntryRule(entry(k), keyOp, keyParam, linkText, false);
            }
            break;
        }
        case kRecordDay:
            for (int d = 0; d <= rec::kDays; ++d) {
                // The pass after the last weekday handles the holiday row, whose code byte lies
                // apart from the run of day codes.
                const int offset = d < rec::kDays ? rec::kDayCodes + d : rec::kHoliday;
                const auto [op, param] = slotTexts(offset);
                OperationRow& row = node.m_rows[static_cast<std::size_t>(d)];
                row.operation = op;
                row.parameter = param;
                entry(d).label = ComposedLabel(entry(d).caption, op, param);
                ApplyEntryRule(entry(d), op, param, goTo, false);
            }
            break;
        case kRecordTime:
        case kRecordDate: {
            const bool date = node.GetRecordKind() == kRecordDate;
            // The extra last pass is the row for times outside all periods: it has a name and an
            // operation but no start or end.
            for (int p = 0; p <= kPeriods; ++p) {
                OperationRow& row = node.m_rows[static_cast<std::size_t>(p)];
                int slot = rec::kOutsideSlot;
                if (p < kPeriods) {
                    const unsigned char* period = record + rec::kPeriod + rec::kPeriodSize * p;
                    row.name = FieldText(period, kPeriodNameSize);
                    const unsigned char* s = period + rec::kPeriodStart;
                    const unsigned char* e = period + rec::kPeriodEnd;
                    row.from = date ? DateText(s[0], s[1]) : TimeText(s[0], s[1]);
                    row.to = date ? DateText(e[0], e[1]) : TimeText(e[0], e[1]);
                    slot = rec::kPeriod + rec::kPeriodSize * p + rec::kPeriodSlot;
                } else {
                    row.name = FieldText(record + rec::kOutsideName, kPeriodNameSize);
                }
                const auto [op, param] = slotTexts(slot);
                row.operation = op;
                row.parameter = param;
                // A period without a name falls back to the caption of its entry, so the label
                // does not begin with an empty part.
                entry(p).label = ComposedLabel(row.name.empty() ? entry(p).caption : row.name, op, param);
                ApplyEntryRule(entry(p), op, param, goTo, false);
            }
            break;
        }
        case kRecordPassword: {
            auto& pw = static_cast<CPasswordFunction&>(node);
            pw.m_firstDigitWait = record[rec::kPasswordFirstWait];
            pw.m_maxInvalid = record[rec::kMaxInvalid];
            pw.m_repetitions = record[rec::kPasswordRepetitions];
            // The last pass is the cancel row, which has an operation but no password.
            for (int p = 0; p <= kPasswords; ++p) {
                OperationRow& row = node.m_rows[static_cast<std::size_t>(p)];
                int slot = rec::kCancel;
                if (p < kPasswords) {
                    char digits[2 * rec::kPasswordSize + 1] = {};
                    BCDToString(digits, record + rec::kPassword + rec::kPasswordStride * p, rec::kPasswordSize);
                    row.password = digits;
                    slot = rec::kPasswordSlot + rec::kPasswordStride * p;
                }
                const auto [op, param] = slotTexts(slot);
                row.operation = op;
                row.parameter = param;
                entry(p).label = ComposedLabel(entry(p).caption, op, param);
                ApplyEntryRule(entry(p), op, param, goTo, false);
            }
            {
                const auto [op, param] = slotTexts(rec::kPasswordNoInput);
                pw.m_noInputOperation = op;
                pw.m_noInputParameter = param;
                entry(6).label = NoInputLabel("IDMessageEditorWndCpp09", "IDMessageEditorWndCpp19", op, param);
                ApplyEntryRule(entry(6), op, param, goTo, true);
            }
            {
                const auto [op, param] = slotTexts(rec::kFailure);
                pw.m_failureOperation = op;
                pw.m_failureParameter = param;
                entry(7).label = NoInputLabel("IDMessageEditorWndCpp12", "IDMessageEditorWndCpp13", op, param);
                ApplyEntryRule(entry(7), op, param, goTo, true);
            }
            break;
        }
        default:
            break;
    }
}

// Both spans must have the exact table sizes; otherwise the result is false and the model stays as
// it was. The outside table is written to, because orphan numbers are purged before the nodes are
// read.
bool CCustomServiceEditor::DecodeCustomServices(std::span<unsigned char> table, std::span<unsigned char> outside) {
    if (table.size() != static_cast<std::size_t>(kTableSize) ||
        outside.size() != static_cast<std::size_t>(kOutsideTableSize))
        return false;
    m_nodes.clear();
    m_links.clear();
    PurgeOrphanOutsideNumbers(table.data(), outside.data());
    for (int r = 0; r < kRecords; ++r) {
        const unsigned char* record = table.data() + kRecordSize * r;
        std::unique_ptr<CFunction> node = MakeFunctionForRecordKind(record[rec::kKind], r + 1);
        if (!node) continue;  // free, or a kind the console does not know
        DecodeNode(*node, record, outside.data());
        // The node lives on the heap, so this reference stays good when its pointer moves into the
        // list and when the list grows.
        CFunction& added = *node;
        m_nodes.push_back(std::move(node));
        UpdateNodeLinks(added);
        // Comes after UpdateNodeLinks, which may resize and move the box.
        if (m_metrics) UpdateAnchors(added, *m_metrics);
        if (m_onNodeAdded) m_onNodeAdded(added.m_kind, added.m_number);
    }
    // Paths wait until all nodes are in place, because a link may lead to a later record: while
    // service 1 is decoded, a target such as service 7 is not yet in the list.
    UpdateLinkPaths();
    return true;
}

std::vector<std::pair<int, int>> CCustomServiceEditor::ReleaseOutsideNumbers(const unsigned char* table,
                                                                             unsigned char* outside) const {
    // Decides, from the old records and the current nodes, which outside entries stay with their
    // slot. The others are freed at once, so that this encoding can hand them out again.
    std::vector<std::pair<int, int>> kept;  // (record, slot offset) whose entry stays
    const std::string outsideText = cstext::Outside();
    for (int r = 0; r < kRecords; ++r) {
        const unsigned char* record = table + kRecordSize * r;
        const int kind = record[rec::kKind];
        if (kind > kRecordPassword) continue;
        const CFunction* node = FindNode(r + 1);
        // After a change of kind the old slot offsets no longer describe this node, so it is
        // treated as absent and the record's outside entries are all released.
        if (node && node->GetRecordKind() != kind) node = nullptr;
        for (const Slot& slot : SlotsOf(kind)) {
            if (record[slot.offset] != opcode::kOutside) continue;
            const unsigned char index = record[slot.parameter];
            if (index >= kOutsideEntries) continue;
            bool stays = false;
            if (node) {
                const bool shown = node->m_entries[static_cast<std::size_t>(slot.entry)].shown;
                // The entry stays while the node still has an outside transfer in this slot and,
                // for slots that need it, the entry is shown. The number itself may have changed,
                // as EncodeNode rewrites it in place.
                stays = NodeOperation(*node, slot).first == outsideText && (shown || !slot.needsShown);
            }
            if (stays)
                kept.emplace_back(r, slot.offset);
            else
                std::memset(outside + kOutsideEntrySize * index, 0xFF, kOutsideEntrySize);
        }
    }
    return kept;
}

EncodeStatus CCustomServiceEditor::EncodeNode(const CFunction& node, unsigned char* record, unsigned char* outside,
                                              const std::vector<std::pair<int, int>>& kept, std::vector<bool>& claimed,
                                              EncodeResult& result) const {
    // Services count from 1 and records from 0; the pairs in kept use the record index.
    const int recordIndex = node.m_number - 1;
    CEncoderDecoder codec;
    // Writes one slot: the code byte, then the parameter in the form that ParameterText reads
    // back. On an error the record is left half written, and EncodeCustomServices restores both
    // tables.
    auto writeSlot = [&](const Slot& slot, const std::string& operation, const std::string& parameter) -> EncodeStatus {
        const int offset = slot.offset;
        const unsigned char code = GetOperationCode(operation);
        record[offset] = code;
        unsigned char* p = record + slot.parameter;
        if (code == opcode::kOutside) {
            int index = -1;
            // A kept slot reuses the index still in its parameter byte, so an unchanged transfer
            // stays at the same entry and its bytes do not change. This works because the
            // parameter bytes have not been touched yet.
            if (std::find(kept.begin(), kept.end(), std::make_pair(recordIndex, offset)) != kept.end()) index = p[0];
            // Two slots never share an entry: a second claim takes a free one.
            if (index >= 0 && claimed[static_cast<std::size_t>(index)]) index = -1;
            // An entry taken by this encoding stays taken even while its
            // number is empty (and its bytes look free).
            for (int i = 0; index < 0 && i < kOutsideEntries; ++i)
                if (!claimed[static_cast<std::size_t>(i)] && IsFreeOutsideEntry(outside + kOutsideEntrySize * i))
                    index = i;
            // No kept entry and no free one is left. The search passes over entries that still
            // hold a number, including those kept for nodes that come later.
            if (index < 0) return EncodeStatus::kOutsideTableFull;
            claimed[static_cast<std::size_t>(index)] = true;
            p[0] = static_cast<unsigned char>(index);
            std::string dial = parameter;
            if (!IsValidDialString(dial) ||
                !codec.EncodeBCDOutsideNo(outside + kOutsideEntrySize * index, dial.c_str(), kOutsideEntrySize)) {
                result.service = node.m_number;
                result.parameter = parameter;
                return EncodeStatus::kBadOutsideNumber;
            }
        } else if (code == opcode::kGoToService) {
            const int target = ServiceNumber(parameter);
            if (!target) {
                result.service = node.m_number;
                result.parameter = parameter;
                return EncodeStatus::kBadServiceNumber;
            }
            // Stored one lower than the number shown, the reverse of ParameterText: "7" is written
            // as 6.
            p[0] = static_cast<unsigned char>(target - 1);
        } else {
            StringToBCD(p, parameter.c_str(), 4);
        }
        return EncodeStatus::kOk;
    };

    const int kind = node.GetRecordKind();
    record[rec::kKind] = static_cast<unsigned char>(kind);
    StringToMB(record + rec::kName, node.m_name.c_str(), kNameSize);
    // Only the position is saved; the size of the box is worked out again from the layout after
    // decoding.
    PutLE32(record + rec::kX, static_cast<uint32_t>(node.m_box.left));
    PutLE32(record + rec::kY, static_cast<uint32_t>(node.m_box.top));

    switch (kind) {
        case kRecordMenu: {
            const auto& menu = static_cast<const CMenuTransferFunction&>(node);
            record[rec::kRepetitions] = static_cast<unsigned char>(menu.m_repetitions);
            record[rec::kFirstWait] = static_cast<unsigned char>(menu.m_firstDigitWait);
            record[rec::kSecondWait] = static_cast<unsigned char>(menu.m_secondDigitWait);
            unsigned char mode = 0;
            static constexpr unsigned char kModes[] = {1, 2, 3};
            // The node holds the mode as text, so the code is found by comparing it with the text
            // of each mode. When none matches, 0 is written.
            for (unsigned char v : kModes)
                if (menu.m_transferMode == cstext::TransferMode(v)) mode = v;
            record[rec::kTransferMode] = mode;
            // Must keep the same order as the list in DecodeNode, since the node stores a position
            // in it: 2 writes byte 0. A position outside 0 to 11 leaves the record byte as it was.
            static constexpr unsigned char kPromptValues[12] = {255, 254, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
            if (menu.m_promptPosition >= 0 && menu.m_promptPosition < 12)
                record[rec::kPromptMode] = kPromptValues[menu.m_promptPosition];
            break;
        }
        case kRecordPassword: {
            const auto& pw = static_cast<const CPasswordFunction&>(node);
            record[rec::kPasswordRepetitions] = static_cast<unsigned char>(pw.m_repetitions);
            record[rec::kPasswordFirstWait] = static_cast<unsigned char>(pw.m_firstDigitWait);
            record[rec::kMaxInvalid] = static_cast<unsigned char>(pw.m_maxInvalid);
            for (int p = 0; p < kPasswords; ++p)
                StringToBCD(record + rec::kPassword + rec::kPasswordStride * p,
                            node.m_rows[static_cast<std::size_t>(p)].password.c_str(), rec::kPasswordSize);
            break;
        }
        case kRecordTime:
        case kRecordDate: {
            const bool date = kind == kRecordDate;
            StringToMB(record + rec::kOutsideName, node.m_rows[kPeriods].name.c_str(), kPeriodNameSize);
            for (int p = 0; p < kPeriods; ++p) {
                const OperationRow& row = node.m_rows[static_cast<std::size_t>(p)];
                unsigned char* period = record + rec::kPeriod + rec::kPeriodSize * p;
                StringToMB(period, row.name.c_str(), kPeriodNameSize);
                WriteTimePoint(period + rec::kPeriodStart, row.from, date);
                WriteTimePoint(period + rec::kPeriodEnd, row.to, date);
            }
            break;
        }
        default:
            break;
    }
    // Walks the same slot list as the release step, so the offsets compared with kept agree. The
    // first slot that fails ends the node.
    for (const Slot& slot : SlotsOf(kind)) {
        const auto [operation, parameter] = NodeOperation(node, slot);
        const EncodeStatus status = writeSlot(slot, operation, parameter);
        if (status != EncodeStatus::kOk) return status;
    }
    return EncodeStatus::kOk;
}

EncodeResult CCustomServiceEditor::EncodeCustomServices(std::span<unsigned char> table,
                                                        std::span<unsigned char> outside) {
    EncodeResult result;
    if (table.size() != static_cast<std::size_t>(kTableSize) ||
        outside.size() != static_cast<std::size_t>(kOutsideTableSize)) {
        result.status = EncodeStatus::kBadTables;
        return result;
    }
    // The copies serve three ends: rolling back after an error, finding records that have just
    // become free, and telling whether anything changed.
    const std::vector<unsigned char> previousTable(table.begin(), table.end());
    const std::vector<unsigned char> previousOutside(outside.begin(), outside.end());
    auto restore = [&] {
        std::copy(previousTable.begin(), previousTable.end(), table.begin());
        std::copy(previousOutside.begin(), previousOutside.end(), outside.begin());
    };

    // Has to run before the kind bytes are reset on the next line, because it finds the slots of
    // each record by its old kind.
    const std::vector<std::pair<int, int>> kept = ReleaseOutsideNumbers(table.data(), outside.data());
    for (int r = 0; r < kRecords; ++r) table[static_cast<std::size_t>(kRecordSize * r)] = kRecordFree;

    // Shared by all nodes of this run, so that no two slots anywhere in the table end up with the
    // same outside entry.
    std::vector<bool> claimed(kOutsideEntries, false);
    for (const auto& node : m_nodes) {
        // Nodes with a number outside the table or without a record kind are left out, which also
        // keeps the record address below within bounds.
        if (node->m_number < 1 || node->m_number > kRecords || node->GetRecordKind() < 0) continue;
        unsigned char* record = table.data() + kRecordSize * (node->m_number - 1);
        const EncodeStatus status = EncodeNode(*node, record, outside.data(), kept, claimed, result);
        if (status != EncodeStatus::kOk) {
            restore();
            result.status = status;
            return result;
        }
    }
    // Records whose service went are cleared; byte 1 stays.
    for (int r = 0; r < kRecords; ++r) {
        unsigned char* record = table.data() + kRecordSize * r;
        // Only a record that was in use and is free now gets cleared. One that was free before
        // keeps its bytes, so it does not count as a change.
        if (record[rec::kKind] != kRecordFree ||
            previousTable[static_cast<std::size_t>(kRecordSize * r)] == kRecordFree)
            continue;
        std::memset(record + rec::kName, 0xFF, kNameSize);
        std::memset(record + rec::kKindData, 0xFF, rec::kKindDataSize);
        std::memset(record + rec::kX, 0xFF, 8);
    }
    // Compares bytes and not the model, so encoding a model that gives the same tables reports no
    // change and does not call m_onModified.
    result.changed = !std::equal(previousTable.begin(), previousTable.end(), table.begin()) ||
                     !std::equal(previousOutside.begin(), previousOutside.end(), outside.begin());
    if (result.changed && m_onModified) m_onModified();
    // Reported after each successful encoding, changed or not; a failed one returns before this
    // point.
    if (m_reportOutsideCount) {
        int used = 0;
        for (int i = 0; i < kOutsideEntries; ++i)
            if (!IsFreeOutsideEntry(outside.data() + kOutsideEntrySize * i)) ++used;
        m_reportOutsideCount(used);
    }
    return result;
}

// Counts from the labels of the nodes and not from the tables, so edits that are not yet encoded
// are included. The node with the given number is left out, and hidden entries do not count.
int CCustomServiceEditor::CountOutsideTransfers(int number) const {
    const std::string outsideText = cstext::Outside();
    int count = 0;
    for (const auto& node : m_nodes) {
        if (node->m_number == number) continue;
        for (const FunctionEntry& e : node->m_entries)
            if (e.shown && Part(SplitLabel(e.label), 1) == outsideText) ++count;
    }
    return count;
}

// ---- links ----

void CCustomServiceEditor::UpdateNodeLinks(CFunction& node) {
    // Drops the links of this node whose entry is hidden, no longer linked or now aimed elsewhere.
    // Links that still hold keep their place in the list, which matters because routing favours
    // earlier links. A changed target is handled by removing the link here and adding a new one
    // below.
    std::erase_if(m_links, [&](const CFunctionLink& link) {
        if (link.source != node.m_number || link.entry < 0 || link.entry >= kEntries) return false;
        const FunctionEntry& e = node.m_entries[static_cast<std::size_t>(link.entry)];
        return !e.shown || !e.linked || e.target != link.target;
    });
    for (int i = 0; i < kEntries; ++i) {
        const FunctionEntry& e = node.m_entries[static_cast<std::size_t>(i)];
        if (!e.shown || !e.linked) continue;
        const bool present = std::any_of(m_links.begin(), m_links.end(), [&](const CFunctionLink& link) {
            return link.source == node.m_number && link.entry == i;
        });
        if (present) continue;
        CFunctionLink link;
        link.source = node.m_number;
        link.target = e.target;
        link.entry = i;
        // Twice the value of CountShownEntries, so entries with different counts leave the box at
        // different distances: a count of 3 gives lane 6.
        link.lane = 2 * node.CountShownEntries(i);
        m_links.push_back(link);
    }
    if (!m_metrics) return;
    const NodeLayout layout = LayoutNode(node, *m_metrics);
    // The box is one pixel larger than the layout each way: a layout width of 100 matches a box
    // width of 101. When the size already fits, the node is neither resized nor moved.
    if (node.m_box.Width() == layout.width + 1 && node.m_box.Height() == layout.height + 1) return;
    node.m_box = BoxAt(layout, node.m_box.left, node.m_box.top);
    if (!m_freePlace) return;
    // Asks for a place with a margin of 10 pixels on each side and takes the margin off again: a
    // place whose left is 200 puts the box at 210. An empty answer leaves the box where it is.
    const Rect grown{node.m_box.left - 10, node.m_box.top - 10, node.m_box.right + 10, node.m_box.bottom + 10};
    const Rect place = m_freePlace(grown, node.m_number);
    if (!place.IsEmpty()) node.m_box = {place.left + 10, place.top + 10, place.right - 10, place.bottom - 10};
}

// Works through the links in list order. It reads the anchors and boxes as they are, so those must
// be up to date first.
void CCustomServiceEditor::UpdateLinkPaths() {
    for (CFunctionLink& link : m_links) {
        const CFunction* source = FindNode(link.source);
        if (!source || link.entry < 0 || link.entry >= kEntries) continue;
        link.start = source->m_entries[static_cast<std::size_t>(link.entry)].anchor;
        // The link enters at the middle of the target's left side: top 100 and height 41 give y
        // 120. When the target does not exist, the end keeps its earlier value.
        if (const CFunction* target = FindNode(link.target))
            link.end = {target->m_box.left, target->m_box.top + target->m_box.Height() / 2};
        if (m_router) {
            m_router(link.start, link.end, link.lane, link.path);
        } else {
            // Without a router: out of the box by the lane, across, then in.
            const int outX = link.start.x + 10 + link.lane;
            // With start x 200 and lane 4 the vertical run is at x 214, so links with different
            // lanes from one box do not share it.
            const std::array<Point, 4> corners{link.start, Point{outX, link.start.y}, Point{outX, link.end.y},
                                               link.end};
            // The four corners fill the first points and the end point is repeated for the rest,
            // so each routed point has a value and the surplus segments have no length.
            for (int i = 0; i < kRoutedPoints; ++i)
                link.path[static_cast<std::size_t>(i)] = corners[static_cast<std::size_t>(std::min(i, 3))];
        }
    }
}

}  // namespace customservice
