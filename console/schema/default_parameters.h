// The PBX integration defaults: a flat tree of 82 rows whose order is the
// layout the codec writes into the administration table (operator extensions,
// extension length, the 24 VPS port extensions, call waiting and paging codes,
// transfer sequences, line timings, tones, gains, AGC and the caller-ID wait).
// Each row carries its limits as hidden children "MinValue", "MaxValue" and,
// where the values go in steps, "Units".
//
// The saved default tree, the default rows file and its working copy hold
// trees of this class in the parameter-tree library's stream form.
#pragma once

#include <cstdint>

#include "outside/templates/paramtree.h"

namespace schema {

inline constexpr int kDefaultParameterRows = 82;

// Ids of the limit children, shared by every row.
namespace DefaultLimitId {
constexpr int32_t kMinValue = 2891;
constexpr int32_t kMaxValue = 2892;
constexpr int32_t kUnits = 2893;
}  // namespace DefaultLimitId

// Row ids the first start and the dialog look up.
namespace DefaultRowId {
constexpr int32_t kOperatorDay = 3020;
constexpr int32_t kFlashTime = 2962;
constexpr int32_t kDialStartMode = 556;
constexpr int32_t kCallerIdWait = 389;
}  // namespace DefaultRowId

// The enumeration ids of the dial start mode row.
inline constexpr int32_t kDialStartModeEnums[] = {127, 128, 0};

}  // namespace schema

// The negated value; the tree builders write negative defaults with it.
int32_t Negate(int32_t value);

class CDefaultParametersTree : public CParametersTree {
public:
    CDefaultParametersTree() { CDefaultParametersTree::DescribeParameters(); }
    ~CDefaultParametersTree() override { DeleteAllItems(); }
    void DescribeParameters() override;
};

// One record of the default rows file in memory: the unit model, PBX type,
// sub-PBX code and integration mode of a PBX template, and its tree. Readers
// fill the four numbers from a record before they use them.
struct CDefaultParametersHolder {
    int32_t unitType;
    int32_t pbxType;
    int32_t subPbxType;
    int32_t integrationMode;
    CDefaultParametersTree tree;
};
