// The list the PBX selection dialog shows before any PBX was chosen: the 82
// parameters that the PBX defaults set, by name and without values, in the
// order of the default parameters tree (the last one hidden). Never edited,
// stored or translated.
#pragma once

#include "outside/templates/paramtree.h"

namespace radurad::pbx {

class CDefaultParametersViewTree : public CParametersTree {
public:
    CDefaultParametersViewTree() { CDefaultParametersViewTree::DescribeParameters(); }
    ~CDefaultParametersViewTree() override { DeleteAllItems(); }
    void DescribeParameters() override;
};

// The id of the view tree's row n (1 to 82).
int32_t DefaultViewRowId(int row);

}  // namespace radurad::pbx
