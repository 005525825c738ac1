/*
 * Inserts nodes copied from parameter templates, checks text against character sets and sorts
 * lists of string pairs with a chosen comparator.
 */
#include "console/common/helpers.h"

#include "outside/templates/paramtree.h"

#include <algorithm>

namespace radurad {

CParameterDescriptor* InsertParameterNode(CParametersTree& tree, std::unique_ptr<CParametersTree> templ,
                                          CParametersNode* parent) {
    if (!templ) return nullptr;
    CParametersNode* node = tree.InsertItem(*templ, parent, nullptr);
    templ.reset();
    return node ? node->GetParameterDescriptor() : nullptr;
}

bool IsStringInCharSet(const std::string& text, const std::string& allowed) {
    // With the digits allowed, "12a" stops the search at index 2 and gives false; an empty text
    // finds nothing and gives true.
    return text.find_first_not_of(allowed) == std::string::npos;
}

bool CompareStringsAscending(const std::string& a, const std::string& b) {
    return a.compare(b) < 0;
}

bool CompareStringsDescending(const std::string& a, const std::string& b) {
    return a.compare(b) > 0;
}

void CStringPairList::Sort(bool bySecond, bool (*less)(const std::string&, const std::string&)) {
    // Only the owning pointers move, so a reference from GetAt stays with its pair while the
    // pair's index may change. Pairs with equal keys keep their order.
    std::stable_sort(m_pairs.begin(), m_pairs.end(), [&](const auto& x, const auto& y) {
        return bySecond ? less(x->second, y->second) : less(x->first, y->first);
    });
}

}  // namespace radurad
