/*
 * Fills a tree with one root row per default parameter, copying the names from a temporary default
 * parameters tree and giving each row its id by position.
 */
#include "console/editors/pbx/default_view_tree.h"

#include "console/schema/default_parameters.h"

namespace radurad::pbx {

// A row outside 1 to 82 gets 0. The offset changes where an id is skipped: row 67 gives 2894 + 67
// = 2961, row 68 gives 2895 + 68 = 2963.
int32_t DefaultViewRowId(int row) {
    if (row == 1) return 2898;
    if (row >= 2 && row <= 4) return 3051 + row;    // 3053 to 3055
    if (row >= 5 && row <= 63) return 2894 + row;   // 2899 to 2957
    if (row >= 64 && row <= 67) return 2894 + row;  // 2958 to 2961
    if (row >= 68 && row <= 81) return 2895 + row;  // 2963 to 2976 (2962 is the defaults tree's)
    if (row == 82) return 389;
    return 0;
}

void CDefaultParametersViewTree::DescribeParameters() {
    // The names are those of the default parameters tree's rows as built,
    // before any translation.
    CDefaultParametersTree names;
    int row = 1;
    // Ends at whichever runs out first, the source tree or the row count.
    for (const CParametersNode* source = names.GetRootItem(); source && row <= schema::kDefaultParameterRows;
         source = names.GetNextSiblingItem(source), ++row) {
        auto* node = new CParametersNode;
        auto* d = new CParameterDescriptor;
        node->SetParameterDescriptor(d);
        d->SetID(DefaultViewRowId(row));
        node->SetName(source->GetName().str(), false);
        node->SetColor(0);
        // The row count doubles as the number of the hidden last row.
        d->SetGenericAttributes(row == schema::kDefaultParameterRows ? 0x40 : 0);
        d->SetProtocolAttributes(0);
        node->SetStyle(0);
        d->SetParameterType(0);
        d->SetValue(CVariant());
        InsertItem(node, nullptr, nullptr);
    }
}

}  // namespace radurad::pbx
