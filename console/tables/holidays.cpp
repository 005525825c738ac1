/*
 * Describes a holiday as a parameter tree built from one static row table and moves a list of such
 * trees between the unit's fixed record slots, the saved stream and later mailbox-number edits.
 * Decoding fills a fresh list, one tree for each occupied slot, and encoding writes the trees back
 * to those same slots. Deletions are remembered by slot until the next encode frees them. The
 * mailbox edits reach a holiday's service through fixed child positions, so they depend on the
 * order of the row table.
 */
#include "console/tables/holidays.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/schema/schema_text.h"
#include "console/schema/system_parameters.h"
#include "core/codec/encoderdecoder.h"

using namespace schema;

namespace {

constexpr uint32_t kHolidayOptionEdit = 0x5;
constexpr uint32_t kHolidayCombo = 0x11;
constexpr uint32_t kDateEditor = 0xC200;
constexpr uint32_t kTimeEditor = 0xC400;

constexpr int32_t kHolidayYesNo[] = {107, 108, 0};
constexpr int32_t kGreetings[] = {99, 100, 0};
constexpr int32_t kPorts[] = {101, 0};
constexpr int32_t kTrunks[] = {102, 0};

constexpr NodeDef HolidayOption(int parent, int32_t id, const char* name, uint32_t editor, bool on = false) {
    NodeDef d = Group(parent, id, name);
    d.editor = editor;
    d.state = on ? 1u : 0u;
    return d;
}
constexpr NodeDef ComboText(int parent, int32_t id, const char* name, const char* text, const int32_t* enums) {
    NodeDef d = TextNode(parent, id, name, text);
    d.editor = kHolidayCombo;
    d.enums = enums;
    return d;
}

// Dates and times carry their kind in the parameter type word as well, where
// the codec looks for it, with 0x4000: the value may be left unset (the
// state's bit 3 says whether it is set; an unset one is stored as 255).
constexpr uint16_t kDateType = 0x4000 | 0x0200 | PType::kDate;
constexpr uint16_t kTimeType = 0x4000 | 0x0400 | PType::kDate;
// The kind goes into both the editor word and the type word, one for the page and one for the
// codec, so the two must be chosen from the same flag.
constexpr NodeDef DateTime(int32_t id, const char* name, bool time) {
    NodeDef d = DateNowNode(0, id, name);
    d.editor = time ? kTimeEditor : kDateEditor;
    d.type = time ? kTimeType : kDateType;
    return d;
}

// The first argument of a row is the index of its parent in this array: 0 is the root and 8 the
// Service group, so a row inserted above that group shifts the 8. The group is row 8 but child 7
// of the root, which is holidays::kServiceGroup; its options count from 0, making the attendant 1
// and the interview mailbox 2.
constexpr NodeDef kHolidayRows[] = {
    Group(-1, 0, "", 1),
    TextNode(0, 209, "Name of Holiday (Up to 32 ASCII characters)", "", 32),
    DateTime(210, "Start Date", false),
    DateTime(211, "Start Time", true),
    DateTime(212, "End Date", false),
    DateTime(213, "End Time", true),
    ListNode(0, 260, "Retain Holiday", kHolidayYesNo, 108),
    ListNode(0, 214, "Company Greeting No. (1-32/System/None)", kGreetings, 100).WithEditor(kHolidayCombo),
    Group(0, 261, "Service"),  // 8
    HolidayOption(8, 262, "Voice Mail Service", Editor::kOptionFirst),
    HolidayOption(8, 263, "Automated Attendant Service", Editor::kOption, true),
    TextNode(8, 215, "Interview Mailbox", "").WithEditor(kHolidayOptionEdit),
    TextNode(8, 216, "Custom Service Menu", "", 3).WithEditor(kHolidayOptionEdit),
    ComboText(0, 217, "Port Affected (1-24)", "1-24", kPorts),
    ComboText(0, 218, "Trunk Affected (1-64)", "1-64", kTrunks),
};

// Reads the leading digits only: "120x" gives 120, and empty text gives 0. The value is capped at
// 0xFFFFFFFF after each digit, so the 64-bit product cannot overflow however long the text is.
uint32_t HolidayNumberOf(const std::string& text) {
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), 0xFFFFFFFFu);
    }
    return static_cast<uint32_t>(value);
}

// The service group's first option, or null when the tree lacks it.
CParametersNode* ServiceOptions(CParametersTree& tree) {
    CParametersNode* group = tree.GetChild(tree.GetRootItem(), holidays::kServiceGroup);
    return group ? tree.GetChildItem(group) : nullptr;
}

// A view into the caller's buffer, through which Encode writes; slot 3 starts at byte 204. The
// slot must be range-checked before the call.
THolidaySet RecordAt(unsigned char* records, int slot, unsigned char layoutCode) {
    return THolidaySet(records + holidays::kRecordSize * slot, layoutCode);
}

}  // namespace

void CHolidayTree::DescribeParameters() {
    BuildNodes(*this, kHolidayRows);
}

void SetHolidayTreeNumber(CParametersTree& tree, int number) {
    if (CParametersNode* root = tree.GetRootItem())
        root->SetName(vm::FormatText(GetSectionTranslatedText("PARAMETERS", "IDHolServiceNo"), {vm::FormatArg(number)}),
                      true);
}

// Leaves the deleted slots alone; Decode empties those separately.
void CHolidaySettings::Clear() {
    m_holidays.clear();
    m_decodedCount = 0;
}

void CHolidaySettings::DeleteHoliday(int index) {
    CHolidayEntry* e = GetEntry(index);
    if (!e) return;
    // Only a holiday that is not new can have a record to free. The slot is noted before the erase
    // destroys the entry.
    if (!e->isNew && e->slot >= 0) m_deleted.push_back(e->slot);
    m_holidays.erase(m_holidays.begin() + index);
}

// With slots 0, 1 and 3 in use the result is 2. A slot whose holiday was just deleted counts as
// free at once, even before an encode has freed its record.
int CHolidaySettings::FirstFreeSlot() const {
    for (int s = 0; s < holidays::kSlots; ++s)
        if (std::none_of(m_holidays.begin(), m_holidays.end(), [s](const auto& e) { return e->slot == s; })) return s;
    return -1;
}

int CHolidaySettings::Decode(CEncoderDecoder* codec, const unsigned char* records, unsigned char layoutCode) {
    if (!codec || !records) return 0;
    Clear();
    ClearDeleted();
    CHolidayTree templ;
    for (int s = 0; s < holidays::kSlots; ++s) {
        // Skipped slots leave gaps, so a list index is not a slot: with holidays in slots 0 and 4,
        // index 1 has slot 4.
        if (records[holidays::kRecordSize * s + 32] == 0xFF) continue;
        auto entry = std::make_unique<CHolidayEntry>();
        // The template is renamed before it is copied, so the copy carries its own number; numbers
        // start at 1 for slot 0.
        SetHolidayTreeNumber(templ, s + 1);
        entry->tree = templ;
        entry->slot = s;
        // The codec reads the record; a copy keeps the caller's bytes const.
        unsigned char record[holidays::kRecordSize];
        std::memcpy(record, records + holidays::kRecordSize * s, sizeof record);
        // A failure ends the whole decode, and the holidays read before it stay in the list, so
        // the list is complete only when the result is 1.
        if (codec->DecodeHolidayService(THolidaySet(record, layoutCode), &entry->tree) != 1) return 0;
        m_holidays.push_back(std::move(entry));
        ++m_decodedCount;
    }
    return 1;
}

int CHolidaySettings::Encode(CEncoderDecoder* codec, unsigned char* records, unsigned char layoutCode) {
    if (!codec || !records) return 0;
    // Deleted slots are freed before the holidays are written, because a new holiday may have
    // taken one of them; the other order would wipe its record.
    for (int32_t slot : m_deleted) {
        // GetDeletedSlots hands the list out for changes, so each slot is checked before it
        // becomes an offset into the records.
        if (slot < 0 || slot >= holidays::kSlots) return 0;
        if (codec->EncodeHolidayService(RecordAt(records, slot, layoutCode), nullptr) != 1) return 0;
    }
    m_deleted.clear();
    for (const auto& e : m_holidays) {
        if (!e || e->slot < 0 || e->slot >= holidays::kSlots) return 0;
        if (codec->EncodeHolidayService(RecordAt(records, e->slot, layoutCode), &e->tree) != 1) return 0;
    }
    return 1;
}

bool CHolidaySettings::Serialize(IStream* stream, bool store) {
    if (!CSerializableObject::Serialize(stream, store)) return false;
    CMemoryStream s(stream);
    if (store) {
        s.WriteInt(GetCount());
        for (const auto& e : m_holidays) {
            // Once stored, a holiday no longer counts as new, so deleting it later puts its slot
            // on the deleted list.
            e->isNew = 0;
            s.WriteInt(e->slot);
            if (!e->tree.Save(stream)) return false;
        }
        s.WriteInt(m_decodedCount);
        return true;
    }
    Clear();
    int32_t count = 0;
    s.ReadInt(count);
    // A count beyond the 20 slots cannot come from a valid list and is refused before any tree is
    // read.
    if (count < 0 || count > holidays::kSlots) return false;
    for (int32_t i = 0; i < count; ++i) {
        auto e = std::make_unique<CHolidayEntry>();
        s.ReadInt(e->slot);
        if (!e->tree.Load(stream)) return false;
        e->isNew = 0;
        m_holidays.push_back(std::move(e));
    }
    // Version 101 has no decoded count in the stream, so the number of holidays read stands in for
    // it.
    if (GetSerializeVersion() < holidays::kStreamVersion)
        m_decodedCount = count;
    else
        s.ReadInt(m_decodedCount);
    return true;
}

int CHolidaySettings::RemoveMissingMailboxes(const std::vector<uint32_t>& numbers) {
    int changed = 0;
    for (const auto& e : m_holidays) {
        CParametersNode* first = ServiceOptions(e->tree);
        if (!first) return -1;
        int position = -1;
        CParametersNode* on = e->tree.GetRadioCheck(first, &position);
        // The position is tested first, so the node is used only when the interview option is the
        // chosen one.
        if (position != holidays::kInterviewOption || !on->GetParameterDescriptor()) continue;
        const uint32_t number = HolidayNumberOf(on->GetParameterDescriptor()->GetValueAsString().str());
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) continue;
        // The number is emptied while its option is still at hand, then the choice moves to the
        // attendant, so the option given up names no deleted mailbox.
        on->GetParameterDescriptor()->SetValue("");
        e->tree.SetRadioCheck(first, holidays::kAttendantOption);
        ++changed;
    }
    return changed;
}

// Counts every holiday set to an interview mailbox, whether or not its number was altered. A
// missing service group stops the walk with -1, and numbers already extended stay so.
int CHolidaySettings::ExtendMailboxDigits(int newLength, const char* messageManager, const char* systemManager) {
    int counted = 0;
    for (const auto& e : m_holidays) {
        CParametersNode* first = ServiceOptions(e->tree);
        if (!first) return -1;
        int position = -1;
        CParametersNode* on = e->tree.GetRadioCheck(first, &position);
        if (position != holidays::kInterviewOption || !on->GetParameterDescriptor()) continue;
        std::string text = on->GetParameterDescriptor()->GetValueAsString().str();
        if (ExtendNumberDigits(text, newLength, messageManager, systemManager))
            on->GetParameterDescriptor()->SetValue(text);
        ++counted;
    }
    return counted;
}
