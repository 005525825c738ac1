// The document's report options: the print-schedule options tree that the
// Reports tab edits in its scheduler dialog, a second tree and two values,
// serialised in this order. The document keeps one for as long as it lives;
// it neither saves nor loads it.
#pragma once

#include "outside/templates/paramtree.h"
#include "outside/templates/serializable.h"

#include <cstdint>

namespace reports {

class CReportOptions : public CSerializableObject {
public:
    static constexpr int32_t kVersion = 101;
    CReportOptions() : CSerializableObject(kVersion) {}
    bool Serialize(IStream* stream, bool store) override;

    CParametersTree printOptions;
    CParametersTree secondTree;
    int32_t firstValue = 0;
    int32_t secondValue = 0;
};

}  // namespace reports
