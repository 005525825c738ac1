// Caller-ID, DID and PIN routing (unit tables 6, 7 and 8). Each table holds a
// 16-bit count of entries in use and 200 records of 68 bytes; a record whose
// first byte is 0xFF is free. Each entry is held as a copy of its kind's
// template tree with the record slot it was read from or last written to.
//
// Stream form (version 101): for kinds 0, 1, 2: the entry count, then per
// entry its slot, its tree and its new flag. Deleted slots are not stored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/templates/paramtree.h"
#include "outside/templates/serializable.h"

class CEncoderDecoder;

namespace routing {
inline constexpr int kKinds = 3;  // 0 caller ID, 1 DID, 2 PIN
inline constexpr int kSlots = 200;
inline constexpr int kRecordSize = 68;
inline constexpr int kTableSize = 2 + kSlots * kRecordSize;
inline constexpr int32_t kStreamVersion = 101;
// The routing-entry tree: number, description, then the day, night, lunch and
// break transfer groups, each of the options none, custom service menu,
// extension and mailbox.
inline constexpr int kFirstTransferGroup = 2;
inline constexpr int kExtensionOption = 2;
inline constexpr int kMailboxOption = 3;
}  // namespace routing

// The templates every decoded entry starts from (the ports area builds them
// at start-up and after a change of the user-interface language).
extern CParametersTree g_CallerIdRouteTemplate;
extern CParametersTree g_DidRouteTemplate;
extern CParametersTree g_PinRouteTemplate;
void ClearRouteTemplates();

struct CCallRouteEntry {
    CParametersTree tree;
    int32_t slot = -1;
    int32_t isNew = 0;
};

class CCallRouting : public CSerializableObject {
public:
    CCallRouting() : CSerializableObject(routing::kStreamVersion) {}
    ~CCallRouting() override = default;

    // Makes a kind current (outside 0-2: kind 0) and returns the previous one.
    int SelectKind(int kind);
    int GetKind() const { return m_kind; }
    int GetCurrentCount() const { return GetEntryCount(m_kind); }
    CCallRouteEntry* GetCurrentEntry(int index) const { return GetEntry(index, m_kind); }
    CCallRouteEntry* GetEntry(int index, int kind) const;
    int GetEntryCount(int kind) const;
    std::vector<std::unique_ptr<CCallRouteEntry>>& GetEntries(int& kind);
    std::vector<int32_t>& GetDeletedIndices(int& kind);

    void AddEntry(std::unique_ptr<CCallRouteEntry> entry);
    // Removes the current kind's entry at the index; one read from the unit
    // leaves its slot to be freed at the next encode.
    void DeleteEntry(int index);
    void ClearDeleted() { m_deleted[m_kind].clear(); }
    // all: every kind (kind 2 is current afterwards); else the current kind.
    virtual void Clear(int all);
    static int RecordSize(int kind) { return kind >= 0 && kind < routing::kKinds ? routing::kRecordSize : 0; }

    // From / into the 200 records that follow a table's count field.
    int Decode(CEncoderDecoder* codec, const unsigned char* records, uint32_t count);
    int Encode(CEncoderDecoder* codec, unsigned char* records);

    bool Serialize(IStream* stream, bool store) override;

    // A transfer to a deleted mailbox becomes "None". Returns the number of
    // entries changed, or -1 when an entry lacks its transfer groups.
    int RemoveMissingMailboxes(const std::vector<uint32_t>& numbers);
    int ExtendMailboxDigits(int newLength, const char* messageManager = nullptr, const char* systemManager = nullptr);
    // The entries that transfer callers to the number at some time by the
    // option (routing::kExtensionOption or kMailboxOption): their kind and
    // their own number, in kind and list order. Nothing is changed.
    struct NamingEntry {
        int kind = 0;
        std::string number;
    };
    std::vector<NamingEntry> EntriesTransferringTo(uint32_t number, int option) const;
    // After the entries were written in list order: slot = position, not new.
    void MarkEntriesStored();

private:
    template <class Step>
    int WalkMailboxOptions(Step step);
    int DecodeRecord(CEncoderDecoder& codec, unsigned char* record, CParametersTree& tree) const;
    int EncodeRecord(CEncoderDecoder& codec, unsigned char* record, CParametersTree* tree) const;

    std::vector<std::unique_ptr<CCallRouteEntry>> m_entries[routing::kKinds];
    std::vector<int32_t> m_deleted[routing::kKinds];
    int m_kind = 0;
};
