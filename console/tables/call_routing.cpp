/*
 * Keeps routing entries of three kinds in memory, converts them from and to the unit's tables of
 * records, and follows changes of mailbox numbers through them. Editing, decoding and encoding
 * work on the current kind, so SelectKind comes first; the mailbox walks, the transfer search and
 * the stream form go through all three. Decode notes the slot each entry came from, DeleteEntry
 * collects the slots of removed stored entries, and Encode uses both to free old records and close
 * the gaps.
 */
#include "console/tables/call_routing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/schema/system_parameters.h"
#include "core/codec/encoderdecoder.h"

CParametersTree g_CallerIdRouteTemplate;
CParametersTree g_DidRouteTemplate;
CParametersTree g_PinRouteTemplate;

void ClearRouteTemplates() {
    g_CallerIdRouteTemplate.DeleteAllItems();
    g_DidRouteTemplate.DeleteAllItems();
    g_PinRouteTemplate.DeleteAllItems();
}

namespace {

// Maps a kind outside 0-2 to 0, so that the result can index the per-kind arrays: both -1 and 3
// give 0.
int ValidKind(int kind) {
    return kind >= 0 && kind < routing::kKinds ? kind : 0;
}

// Reads the leading digits and stops at the first other character: "12a3" gives 12, and text
// without a leading digit gives 0. The value is capped at 0xFFFFFFFF after each digit, so the
// 64-bit product cannot overflow however long the text is.
uint32_t RouteNumberOf(const std::string& text) {
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), 0xFFFFFFFFu);
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

int CCallRouting::SelectKind(int kind) {
    const int previous = m_kind;
    m_kind = ValidKind(kind);
    return previous;
}

CCallRouteEntry* CCallRouting::GetEntry(int index, int kind) const {
    const auto& list = m_entries[ValidKind(kind)];
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)].get() : nullptr;
}

int CCallRouting::GetEntryCount(int kind) const {
    return static_cast<int>(m_entries[ValidKind(kind)].size());
}

std::vector<std::unique_ptr<CCallRouteEntry>>& CCallRouting::GetEntries(int& kind) {
    kind = ValidKind(kind);
    return m_entries[kind];
}

std::vector<int32_t>& CCallRouting::GetDeletedIndices(int& kind) {
    kind = ValidKind(kind);
    return m_deleted[kind];
}

void CCallRouting::AddEntry(std::unique_ptr<CCallRouteEntry> entry) {
    if (entry) m_entries[m_kind].push_back(std::move(entry));
}

void CCallRouting::DeleteEntry(int index) {
    auto& list = m_entries[m_kind];
    if (index < 0 || index >= static_cast<int>(list.size())) return;
    const CCallRouteEntry& e = *list[static_cast<size_t>(index)];
    // Only an entry that occupies a record in the unit leaves a slot to free; a new one has
    // nothing stored there.
    if (!e.isNew && e.slot >= 0 && e.slot < routing::kSlots) m_deleted[m_kind].push_back(e.slot);
    list.erase(list.begin() + index);
}

void CCallRouting::Clear(int all) {
    if (!all) {
        m_entries[m_kind].clear();
        return;
    }
    for (int k = 0; k < routing::kKinds; ++k) {
        SelectKind(k);
        m_entries[k].clear();
    }
}

int CCallRouting::DecodeRecord(CEncoderDecoder& codec, unsigned char* record, CParametersTree& tree) const {
    switch (m_kind) {
        case 0:
            tree = g_CallerIdRouteTemplate;
            return codec.DecodeCallerID(reinterpret_cast<cid_rout*>(record), &tree);
        case 1:
            tree = g_DidRouteTemplate;
            return codec.DecodeDIDMode(reinterpret_cast<did_rout*>(record), &tree);
        default:
            tree = g_PinRouteTemplate;
            return codec.DecodePINMode(reinterpret_cast<pin_rout*>(record), &tree);
    }
}

int CCallRouting::EncodeRecord(CEncoderDecoder& codec, unsigned char* record, CParametersTree* tree) const {
    switch (m_kind) {
        case 0:
            return codec.EncodeCallerID(reinterpret_cast<cid_rout*>(record), tree);
        case 1:
            return codec.EncodeDIDMode(reinterpret_cast<did_rout*>(record), tree);
        default:
            return codec.EncodePINMode(reinterpret_cast<pin_rout*>(record), tree);
    }
}

// Replaces the current kind's list and pending deletions with the first `count` used records, and
// returns 1 only when that many were found. With a count of 3 and used slots 0, 4 and 9 the scan
// ends after slot 9; with two used slots it runs through the table and returns 0.
int CCallRouting::Decode(CEncoderDecoder* codec, const unsigned char* records, uint32_t count) {
    if (!codec || !records) return 0;
    Clear(0);
    ClearDeleted();
    uint32_t decoded = 0;
    for (int s = 0; s < routing::kSlots && decoded < count; ++s) {
        const unsigned char* at = records + routing::kRecordSize * s;
        if (at[0] == 0xFF) continue;
        auto entry = std::make_unique<CCallRouteEntry>();
        entry->slot = s;
        // The codec reads the record; a copy keeps the caller's bytes const.
        unsigned char record[routing::kRecordSize];
        std::memcpy(record, at, sizeof record);
        if (DecodeRecord(*codec, record, entry->tree) != 1) return 0;
        m_entries[m_kind].push_back(std::move(entry));
        ++decoded;
    }
    return decoded == count ? 1 : 0;
}

int CCallRouting::Encode(CEncoderDecoder* codec, unsigned char* records) {
    if (!codec || !records) return 0;
    auto record = [records](int slot) { return records + routing::kRecordSize * slot; };
    // Deleted slots are freed before any entry moves, because a move may fill the same slot. With
    // entries from slots 0, 1 and 2 and the second deleted, slot 1 is freed here; then the record
    // in slot 2 is copied to slot 1, slot 2 is freed and the entry is encoded at 1.
    for (int32_t slot : m_deleted[m_kind]) {
        if (slot < 0 || slot >= routing::kSlots) return 0;
        if (EncodeRecord(*codec, record(slot), nullptr) != 1) return 0;
    }
    m_deleted[m_kind].clear();
    auto& list = m_entries[m_kind];
    if (list.size() > static_cast<size_t>(routing::kSlots)) return 0;
    for (size_t i = 0; i < list.size(); ++i) {
        CCallRouteEntry* e = list[i].get();
        if (!e) return 0;
        const int position = static_cast<int>(i);
        // A stored entry moves with the bytes the codec does not write; a slot
        // outside the table (from a damaged file) counts as none.
        const bool stored = !e->isNew && e->slot >= 0 && e->slot < routing::kSlots;
        // The moves rely on stored entries in ascending slot order with new ones behind them, as
        // Decode and AddEntry leave the list: the position is then never above the entry's slot,
        // and the target record belongs to no entry still to be moved.
        if (stored && e->slot != position) {
            std::memcpy(record(position), record(e->slot), routing::kRecordSize);
            if (EncodeRecord(*codec, record(e->slot), nullptr) != 1) return 0;
        }
        e->slot = position;
        e->isNew = 0;
        if (EncodeRecord(*codec, record(position), &e->tree) != 1) return 0;
    }
    return 1;
}

// Saves and loads through one loop over the kinds. After a success in either direction kind 2 is
// current, since the loop selects each kind in turn.
bool CCallRouting::Serialize(IStream* stream, bool store) {
    if (!CSerializableObject::Serialize(stream, store)) return false;
    CMemoryStream s(stream);
    if (!store) Clear(1);
    for (int k = 0; k < routing::kKinds; ++k) {
        SelectKind(k);
        auto& list = m_entries[k];
        if (store) {
            s.WriteInt(static_cast<int32_t>(list.size()));
            for (const auto& e : list) {
                s.WriteInt(e->slot);
                if (!e->tree.Save(stream)) return false;
                s.WriteInt(e->isNew);
            }
            continue;
        }
        int32_t count = 0;
        s.ReadInt(count);
        if (count < 0 || count > routing::kSlots) return false;
        for (int32_t i = 0; i < count; ++i) {
            auto e = std::make_unique<CCallRouteEntry>();
            s.ReadInt(e->slot);
            if (!e->tree.Load(stream)) return false;
            s.ReadInt(e->isNew);
            list.push_back(std::move(e));
        }
    }
    return true;
}

// Calls step for each transfer group whose checked option is the mailbox one and has a descriptor,
// and counts the entries, not the groups, in which step returned true: an entry changed in its day
// and night groups counts once. A completed walk selects the previously current kind again.
template <class Step>
int CCallRouting::WalkMailboxOptions(Step step) {
    const int remembered = m_kind;
    int changed = 0;
    for (int k = 0; k < routing::kKinds; ++k) {
        SelectKind(k);
        for (const auto& e : m_entries[k]) {
            CParametersTree& tree = e->tree;
            CParametersNode* root = tree.GetRootItem();
            if (!root) return -1;
            CParametersNode* group = tree.GetChild(root, routing::kFirstTransferGroup);
            bool any = false;
            for (int g = 0; g < 4; ++g, group = group ? tree.GetNextSiblingItem(group) : nullptr) {
                if (!group) return -1;
                CParametersNode* first = tree.GetChildItem(group);
                if (!first) return -1;
                int position = -1;
                CParametersNode* on = tree.GetRadioCheck(first, &position);
                // The call to step stands before `|| any`, so it still runs for the later groups
                // once one has changed.
                if (position == routing::kMailboxOption && on->GetParameterDescriptor())
                    any = step(tree, first, on) || any;
            }
            if (any) ++changed;
        }
    }
    SelectKind(remembered);
    return changed;
}

int CCallRouting::RemoveMissingMailboxes(const std::vector<uint32_t>& numbers) {
    return WalkMailboxOptions([&](CParametersTree& tree, CParametersNode* first, CParametersNode* on) {
        const uint32_t number = RouteNumberOf(on->GetParameterDescriptor()->GetValueAsString().str());
        // The list holds the numbers that are gone: a transfer to a number not in it is left
        // alone. A match has its number emptied and its choice set back to option 0, none.
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) return false;
        on->GetParameterDescriptor()->SetValue("");
        tree.SetRadioCheck(first, 0);
        return true;
    });
}

int CCallRouting::ExtendMailboxDigits(int newLength, const char* messageManager, const char* systemManager) {
    return WalkMailboxOptions([&](CParametersTree&, CParametersNode*, CParametersNode* on) {
        std::string text = on->GetParameterDescriptor()->GetValueAsString().str();
        if (!schema::ExtendNumberDigits(text, newLength, messageManager, systemManager)) return false;
        on->GetParameterDescriptor()->SetValue(text);
        return true;
    });
}

// Lists an entry once however many of its groups name the number, since the group loop ends at the
// first match. An entry without the expected nodes is passed over, where WalkMailboxOptions gives
// up with -1.
std::vector<CCallRouting::NamingEntry> CCallRouting::EntriesTransferringTo(uint32_t number, int option) const {
    std::vector<NamingEntry> found;
    for (int k = 0; k < routing::kKinds; ++k)
        for (const auto& e : m_entries[k]) {
            const CParametersTree& tree = e->tree;
            CParametersNode* root = tree.GetRootItem();
            if (!root) continue;
            CParametersNode* group = tree.GetChild(root, routing::kFirstTransferGroup);
            bool names = false;
            for (int g = 0; g < 4 && group && !names; ++g, group = tree.GetNextSiblingItem(group)) {
                CParametersNode* first = tree.GetChildItem(group);
                if (!first) break;
                int position = -1;
                CParametersNode* on = tree.GetRadioCheck(first, &position);
                // Numbers are compared by value, so the text "0101" matches 101.
                names = position == option && on && on->GetParameterDescriptor() &&
                        RouteNumberOf(on->GetParameterDescriptor()->GetValueAsString().str()) == number;
            }
            if (!names) continue;
            CParametersNode* own = tree.GetChild(root, 0);
            found.push_back({k, own && own->GetParameterDescriptor()
                                    ? own->GetParameterDescriptor()->GetValueAsString().str()
                                    : std::string()});
        }
    return found;
}

// Sets the same slot and flag that Encode sets, but for all three kinds and without writing
// records; pending deletions stay.
void CCallRouting::MarkEntriesStored() {
    for (auto& list : m_entries)
        for (size_t j = 0; j < list.size(); ++j) {
            list[j]->slot = static_cast<int32_t>(j);
            list[j]->isNew = 0;
        }
}
