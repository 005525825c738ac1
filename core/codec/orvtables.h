#pragma once
// Unit models, PBX models and integration modes, and which go together.

#include "core/foundation/vmstring.h"

#include <cstdint>
#include <unordered_map>

enum ORV_TYPE : uint32_t {
    ORV_TYPE_R1 = 0,
    ORV_TYPE_R2,
    ORV_TYPE_R3,
    ORV_TYPE_R4,
    ORV_TYPE_R5,
    ORV_TYPE_R6,
    ORV_TYPE_R7,
    ORV_TYPE_R8,
    ORV_TYPE_R9,
    ORV_TYPE_R10,
    ORV_TYPE_R11,
    ORV_TYPE_R12,
    ORV_TYPE_R13,
    ORV_TYPE_COUNT
};

// PBX models 0 to 39 (the id column of g_PBXTypeTable).
enum PBX_TYPE : uint32_t { PBX_TYPE_FIRST = 0, PBX_TYPE_LAST = 39, PBX_TYPE_COUNT = 40 };

struct _ORV_TYPE_CELL {
    uint32_t type;
    const char* name;
};

struct _PBX_TYPE_CELL {
    uint32_t id;
    uint32_t family;  // the code stored in byte 0 of the PBX environment
    const char* name;
};

struct _INTEGRATION_MODE_CELL {
    uint32_t id;
    uint32_t code;  // the code stored in byte 2 of the PBX environment
    const char* name;
};

inline constexpr int kOrvTypeCount = 13;
inline constexpr int kPbxTypeCount = 40;
inline constexpr int kIntegrationModeCount = 1;

extern const _ORV_TYPE_CELL g_ORVTypeTable[kOrvTypeCount];
extern const _PBX_TYPE_CELL g_PBXTypeTable[kPbxTypeCount];
// Row 0's name is empty until the client starts: take it with
// GetIntegrationModeRowName, which follows the core's start-up hook.
extern const _INTEGRATION_MODE_CELL g_IntegrationModeTable[kIntegrationModeCount];
_VM::CString GetIntegrationModeRowName(int row);

const _PBX_TYPE_CELL* FindPbx(PBX_TYPE id);
const char* GetPbxName(PBX_TYPE id);
const _ORV_TYPE_CELL* FindOrv(ORV_TYPE type);
const char* GetOrvName(ORV_TYPE type);

// Which PBX models, sub-PBX codes and integration modes a unit model works
// with. Every vector is a byte array: count n, then n entries.
class COrvPbxIntegrationRelativeParams {
public:
    explicit COrvPbxIntegrationRelativeParams(unsigned char orvType);
    virtual ~COrvPbxIntegrationRelativeParams();

    unsigned char GetORVType() const { return m_orvType; }
    void SetORVType(unsigned char orvType) { m_orvType = orvType; }

    const unsigned char* GetPBXVector() const;
    const unsigned char* GetSubPBXVector() const;
    const unsigned char* GetIntegrationVector(unsigned char pbxId) const;
    // The PBX id that the model lists with this family and sub-PBX code; 1 when none.
    unsigned GetPBX(unsigned family, unsigned subPbx) const;

private:
    struct ByteHash {
        std::size_t operator()(unsigned char key) const { return (key / 16u) % 19u; }
    };
    using Map = std::unordered_map<unsigned char, const unsigned char*, ByteHash>;

    unsigned char m_orvType;
    Map m_pbxMap;
    Map m_subPbxMap;
    Map m_integrationMap;
};
