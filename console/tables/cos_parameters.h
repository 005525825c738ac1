// The 64 classes of service of the unit (table 2: 64 records of 64 bytes) as
// one parameter set of 64 trees in class order (index 0 is class 1). The node
// order of CCOSTree is the order the codec reads and writes the record in.
//
// Stream form: the set's version (101), a 32-bit tree count, then every tree
// in the parameter-tree library's serialised form.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "console/schema/node_table.h"
#include "outside/templates/paramset.h"

class CEncoderDecoder;

VP_SCHEMA_TREE(CCOSMainSubtree);
VP_SCHEMA_TREE(CCOSPersonalOptionsSubtree);
VP_SCHEMA_TREE(CCOSTree);

namespace costable {
inline constexpr int kClasses = 64;
inline constexpr int kRecordSize = 64;
inline constexpr int kTableSize = kClasses * kRecordSize;
// Offsets of the guidance records and of the PBX information record in the
// administration table.
inline constexpr std::size_t kGuidanceOffset = 3360;
inline constexpr std::size_t kPbxOffset = 3760;
// Classes 63 and 64 (indexes 62, 63) belong to the manager mailboxes.
inline constexpr int kMessageManagerClass = 62;
inline constexpr int kSystemManagerClass = 63;
}  // namespace costable

class CCOSParameters : public CParameterSet {
public:
    CCOSParameters() : CParameterSet(kDefaultVersion) {}
    ~CCOSParameters() override { Clear(); }
    CCOSParameters(const CCOSParameters&) = delete;
    CCOSParameters& operator=(const CCOSParameters&) = delete;

    void Clear() override {
        m_trees.clear();
        m_decoded.clear();
    }
    void AddTree(CParametersTree* tree) { m_trees.emplace_back(tree); }
    CParametersTree* GetTree(int index) const {
        return index >= 0 && index < GetCount() ? m_trees[static_cast<size_t>(index)].get() : nullptr;
    }
    int GetCount() const { return static_cast<int>(m_trees.size()); }

    // Rebuilds the 64 trees from table 2 (costable::kTableSize bytes). `admi` is the
    // administration table image (guidance and PBX records); the product code
    // is its first 16-bit word. FALSE without a codec or when a record does not
    // decode (the trees decoded before stay).
    bool Decode(CEncoderDecoder* codec, const unsigned char* table, const unsigned char* guidance,
                const unsigned char* pbx, uint32_t productCode);
    // Encodes the trees into table 2 (costable::kTableSize bytes); the table changes
    // only when every class encodes. FALSE without 64 trees. In a class of 1 to
    // 62 read from this table, a setting whose tree node still encodes as it did
    // when it was decoded keeps the bytes it was read with, also a code that the
    // tree cannot show.
    bool Encode(CEncoderDecoder* codec, unsigned char* table) const;

    int Serialize(IStream* stream, int save) override;
    // Throws VMMemoryException or VMUserException on failure.
    void Assign(const CCOSParameters& other);

private:
    // A class as it was read: its record and what its decoded tree encodes to.
    struct DecodedClass {
        std::array<unsigned char, costable::kRecordSize> read{};
        std::array<unsigned char, costable::kRecordSize> encoded{};
    };

    std::vector<std::unique_ptr<CParametersTree>> m_trees;
    std::vector<DecodedClass> m_decoded;  // per class decoded from the unit's table
};

// Replaces the first run of digits of `text` by `first` and the next one by
// `second`; false (text unchanged) when it lacks two runs.
bool ReplaceRangeNumbers(std::string& text, int first, int second);
