/*
 * Holds the fixed tables of unit models, PBX models and integration modes and answers which of
 * them go together. The Find functions scan a table by its id column, and the name lookups build
 * on them. COrvPbxIntegrationRelativeParams fills its maps from kRelations and picks the vectors
 * of its current model; GetPBX then pairs them entry by entry, asking FindPbx for the family. The
 * vectors and rows handed out point into static data, so callers do not free them and may keep
 * them after the object is gone.
 */
#include "core/codec/orvtables.h"

#include "core/foundation/ostrell.h"

#include <algorithm>

const _ORV_TYPE_CELL g_ORVTypeTable[kOrvTypeCount] = {
    {0, "ORV200 R1"},   {1, "ORV200 R2"},   {2, "ORV200 R3"},   {3, "ORV200 R4"}, {4, "ORV200 R5"},
    {5, "ORV200 R6"},   {6, "ORV200 R7"},   {7, "ORV200 R8"},   {8, "ORV200 R9"}, {9, "ORV200 R10"},
    {10, "ORV200 R11"}, {11, "ORV200 R12"}, {12, "ORV200 R13"},
};

// Many rows share a family: ids 0 and 5 to 15 all have 11. A family alone therefore does not name
// a model, and GetPBX also needs the sub-PBX code.
const _PBX_TYPE_CELL g_PBXTypeTable[kPbxTypeCount] = {
    {0, 11, "QM-HMX"},           {1, 7, "QM-HN1232/816"},     {2, 10, "QM-HN612"},         {3, 8, "QM-HN500"},
    {4, 9, "QM-HN308"},          {5, 11, "QM-HMX NE"},        {6, 11, "QM-HMX CE"},        {7, 11, "QM-HMX NE (FR)"},
    {8, 11, "QM-HMX GR"},        {9, 11, "QM-HMX NE (NL)"},   {10, 11, "QM-HMX RU"},       {11, 11, "QM-HMX SN"},
    {12, 11, "QM-HMX HK"},       {13, 11, "QM-HMX ML"},       {14, 11, "QM-HMX BX"},       {15, 11, "QM-HMX CN"},
    {16, 7, "QM-HN88 CN"},       {17, 8, "QM-HN510 CN"},      {18, 7, "QM-HN1232/816 CE"}, {19, 7, "QM-HN1232/816 FR"},
    {20, 7, "QM-HN1232/816 G"},  {21, 7, "QM-HN1232/816 JT"}, {22, 7, "QM-HN1232/816 NE"}, {23, 7, "QM-HN1232/816 NL"},
    {24, 7, "QM-HN1232/816 PD"}, {25, 7, "QM-HN1232/816 SL"}, {26, 7, "QM-HN1232/816 SP"}, {27, 7, "QM-HN1232/816 RU"},
    {28, 7, "QM-HN1232/816 BX"}, {29, 10, "QM-HN612 CE"},     {30, 10, "QM-HN612 G"},      {31, 10, "QM-HN612 NE"},
    {32, 10, "QM-HN612 NL"},     {33, 10, "QM-HN612 SP"},     {34, 8, "QM-HN500 CE (G)"},  {35, 8, "QM-HN500 CE (JT)"},
    {36, 8, "QM-HN500 CE (NL)"}, {37, 8, "QM-HN500 CE (SE)"}, {38, 8, "QM-HN500 CE (SP)"}, {39, 8, "QM-HN500 BX"},
};

const _INTEGRATION_MODE_CELL g_IntegrationModeTable[kIntegrationModeCount] = {{0, 4, ""}};

_VM::CString GetIntegrationModeRowName(int row) {
    if (row != 0) return _VM::CString();
    return ZAZEZIZUDIZuro::GetIntegrationModeName();
}

namespace {

constexpr unsigned char kPbx0[] = {4, 0, 1, 2, 3};
constexpr unsigned char kSub0[] = {4, 255, 255, 255, 255};
// Entry i of a kPbx array belongs with entry i of its kSub partner. Here entry 7 pairs id 19 with
// code 2, so for ORV_TYPE_R2 GetPBX(7, 2) gives 19, while GetPBX(11, 2) gives 7 from entry 3. A
// new id needs its code at the same place and both counts raised.
constexpr unsigned char kPbx1[] = {24, 5,  6,  7,  8,  9,  18, 19, 20, 21, 22, 23, 24,
                                   25, 26, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38};
constexpr unsigned char kSub1[] = {24, 255, 1, 2, 3, 4, 1, 2, 3, 4, 255, 5, 6, 7, 8, 1, 2, 255, 3, 4, 1, 2, 3, 4, 5};
constexpr unsigned char kPbx3[] = {4, 0, 1, 4, 3};
constexpr unsigned char kPbx5[] = {5, 0, 10, 1, 27, 3};
constexpr unsigned char kSub5[] = {5, 255, 3, 255, 3, 255};
constexpr unsigned char kPbx6[] = {3, 0, 1, 3};
constexpr unsigned char kSub6[] = {3, 255, 255, 255};
constexpr unsigned char kPbx8[] = {6, 11, 12, 14, 13, 28, 39};
constexpr unsigned char kSub8[] = {6, 5, 255, 6, 7, 255, 255};
constexpr unsigned char kPbx12[] = {3, 15, 16, 17};
constexpr unsigned char kIntegration[] = {1, 0};

struct ModelRelation {
    const unsigned char* pbx;
    const unsigned char* sub;
};
constexpr ModelRelation kRelations[kOrvTypeCount] = {
    {kPbx0, kSub0}, {kPbx1, kSub1}, {kPbx0, kSub0}, {kPbx3, kSub0}, {kPbx0, kSub0}, {kPbx5, kSub5},  {kPbx6, kSub6},
    {kPbx6, kSub6}, {kPbx8, kSub8}, {kPbx8, kSub8}, {kPbx8, kSub8}, {kPbx8, kSub8}, {kPbx12, kSub6},
};

const unsigned char* Lookup(const auto& map, unsigned char key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

}  // namespace

COrvPbxIntegrationRelativeParams::COrvPbxIntegrationRelativeParams(unsigned char orvType)
    : m_orvType(orvType), m_pbxMap(19), m_subPbxMap(19), m_integrationMap(19) {
    // Lists are loaded for all models, not only orvType, so SetORVType can switch the model later
    // without refilling the maps.
    for (unsigned char m = 0; m < kOrvTypeCount; ++m) m_pbxMap[m] = kRelations[m].pbx;
    for (unsigned char id = 0; id < kPbxTypeCount; ++id) m_integrationMap[id] = kIntegration;
    for (unsigned char m = 0; m < kOrvTypeCount; ++m) m_subPbxMap[m] = kRelations[m].sub;
}

COrvPbxIntegrationRelativeParams::~COrvPbxIntegrationRelativeParams() = default;

const unsigned char* COrvPbxIntegrationRelativeParams::GetPBXVector() const {
    return Lookup(m_pbxMap, m_orvType);
}
const unsigned char* COrvPbxIntegrationRelativeParams::GetSubPBXVector() const {
    return Lookup(m_subPbxMap, m_orvType);
}
const unsigned char* COrvPbxIntegrationRelativeParams::GetIntegrationVector(unsigned char pbxId) const {
    return Lookup(m_integrationMap, pbxId);
}

unsigned COrvPbxIntegrationRelativeParams::GetPBX(unsigned family, unsigned subPbx) const {
    const unsigned char* pbx = GetPBXVector();
    const unsigned char* sub = GetSubPBXVector();
    if (!pbx || !sub) return 1;
    // Byte 0 of each vector is its count; taking the smaller one keeps both reads inside their
    // arrays.
    const int count = std::min(pbx[0], sub[0]);
    for (int i = 1; i <= count; ++i) {
        const _PBX_TYPE_CELL* row = FindPbx(static_cast<PBX_TYPE>(pbx[i]));
        if (row && row->family == family && sub[i] == subPbx) return pbx[i];
    }
    // 1 is also the id of a listed model, so the result alone does not tell a match from none.
    return 1;
}

// Compares ids rather than indexing, so a value above 39 gives null instead of a read past the
// table.
const _PBX_TYPE_CELL* FindPbx(PBX_TYPE id) {
    for (const auto& row : g_PBXTypeTable)
        if (row.id == id) return &row;
    return nullptr;
}

const char* GetPbxName(PBX_TYPE id) {
    const auto* row = FindPbx(id);
    return row ? row->name : nullptr;
}

// Gives null for a type outside 0 to 12; GetOrvName passes that null on, so its callers must
// check.
const _ORV_TYPE_CELL* FindOrv(ORV_TYPE type) {
    for (const auto& row : g_ORVTypeTable)
        if (row.type == type) return &row;
    return nullptr;
}

const char* GetOrvName(ORV_TYPE type) {
    const auto* row = FindOrv(type);
    return row ? row->name : nullptr;
}
