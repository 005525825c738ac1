// The remembered selection values: the last confirmed choice of the PBX
// selection dialog as seven signed 32-bit slots, kept in the data folder's
// "PBXDefaults/ORVValues.esq" (28 bytes, the slots in order, little-endian).
//
// Slot 0 integration-mode position, 1 mailbox number length, 2 message-manager
// mailbox, 3 PBX list position, 4 sub-PBX code, 5 system-manager mailbox,
// 6 unit model.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace radurad {

class CValuesFile {
public:
    static constexpr int kSlots = 7;
    static constexpr std::size_t kFileSize = kSlots * 4;

    enum Slot : int {
        kIntegrationMode = 0,
        kMailboxNumberLength = 1,
        kMessageManager = 2,
        kPbxEntry = 3,
        kSubPbxType = 4,
        kSystemManager = 5,
        kUnitModel = 6,
    };

    CValuesFile() = default;

    // Replaces the slots with the file's first 28 bytes (more are ignored); a
    // shorter file replaces only the leading bytes it has. A missing or
    // unreadable file sets every slot to 0 and gives false.
    bool Load();
    // Writes the slots to the file (a temporary file renamed into place); false
    // when that fails, the file then keeps its old content.
    bool Save() const;
    // A slot outside 0 to 6 reads as 0 and is not stored.
    int32_t Get(int slot) const;
    void Set(int slot, int32_t value);

    // The file's path; an empty path stands for the data folder's file.
    void SetPath(std::string path) { m_path = std::move(path); }
    std::string Path() const;

private:
    std::string m_path;
    std::array<int32_t, kSlots> m_slots{};
};

// The one instance every part of the console reads.
extern CValuesFile g_ValuesFile;

}  // namespace radurad
