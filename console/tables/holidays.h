// The unit's holidays (administration table key 9: 20 records of 68 bytes;
// a record whose byte 32 is 0xFF holds none) as one parameter tree each.
// Each holiday keeps the record slot it was read from; holidays are never
// moved between slots.
//
// Stream form (version 102; 101 is still read): the holiday count, per
// holiday its slot and its tree, then the decoded-holiday count (absent in
// version 101).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "console/schema/node_table.h"
#include "outside/templates/serializable.h"

class CEncoderDecoder;

VP_SCHEMA_TREE(CHolidayTree);

namespace holidays {
inline constexpr int kSlots = 20;
inline constexpr int kRecordSize = 68;
inline constexpr int kRecordsSize = kSlots * kRecordSize;
// Where the records lie in the administration table of layouts 1.0 and 1.1,
// and of layout 2.0 (after the port and trunk service-group assignments).
inline constexpr std::size_t kRecordsOffset1x = 1964;
inline constexpr std::size_t kRecordsOffset20 = 7264;
inline constexpr int32_t kStreamVersion = 102;
// Position of the "Service" option group among the root's children, and of
// its interview-mailbox and automated-attendant options.
inline constexpr int kServiceGroup = 7;
inline constexpr int kInterviewOption = 2;
inline constexpr int kAttendantOption = 1;
}  // namespace holidays

// Names a holiday tree's root "Holiday <number>" from the language file.
void SetHolidayTreeNumber(CParametersTree& tree, int number);

struct CHolidayEntry {
    CParametersTree tree;
    int32_t slot = -1;
    int32_t isNew = 0;
};

class CHolidaySettings : public CSerializableObject {
public:
    CHolidaySettings() : CSerializableObject(holidays::kStreamVersion) {}
    ~CHolidaySettings() override = default;

    int GetCount() const { return static_cast<int>(m_holidays.size()); }
    CHolidayEntry* GetEntry(int index) const {
        return index >= 0 && index < GetCount() ? m_holidays[static_cast<size_t>(index)].get() : nullptr;
    }
    CParametersTree* GetTree(int index) const {
        CHolidayEntry* e = GetEntry(index);
        return e ? &e->tree : nullptr;
    }
    void AddHoliday(std::unique_ptr<CHolidayEntry> entry) { m_holidays.push_back(std::move(entry)); }
    // Removes the holiday at the index; one read from the unit leaves its
    // slot to be freed at the next encode.
    void DeleteHoliday(int index);
    // The lowest slot no holiday uses; -1 when all 20 are taken.
    int FirstFreeSlot() const;
    std::vector<int32_t>& GetDeletedSlots() { return m_deleted; }
    void ClearDeleted() { m_deleted.clear(); }
    virtual void Clear();
    int GetDecodedCount() const { return m_decodedCount; }

    // From / into the 20 records (holidays::kRecordsSize bytes).
    int Decode(CEncoderDecoder* codec, const unsigned char* records, unsigned char layoutCode);
    int Encode(CEncoderDecoder* codec, unsigned char* records, unsigned char layoutCode);

    bool Serialize(IStream* stream, bool store) override;

    // A holiday whose service is an interview mailbox in `numbers` falls back
    // to the automated attendant with no mailbox. Returns how many holidays
    // changed, or -1 when a holiday lacks its service group.
    int RemoveMissingMailboxes(const std::vector<uint32_t>& numbers);
    int ExtendMailboxDigits(int newLength, const char* messageManager = nullptr, const char* systemManager = nullptr);

private:
    std::vector<std::unique_ptr<CHolidayEntry>> m_holidays;
    int32_t m_decodedCount = 0;
    std::vector<int32_t> m_deleted;
};
