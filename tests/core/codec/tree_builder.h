#pragma once
// Builds the small parameter trees the codec tests need, straight on the
// parameter-tree library.

#include "outside/templates/templates.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace codec_test {

inline constexpr uint16_t kText = CVariant::VT_BSTR;
inline constexpr uint16_t kInt = CVariant::VT_I4;

// A node with a descriptor of the given type and value text.
inline CParametersNode* Add(CParametersTree& tree, CParametersNode* parent, const std::string& value = "",
                            uint16_t type = kText) {
    auto* node = new CParametersNode();
    auto* d = new CParameterDescriptor();
    d->SetParameterType(type);
    d->SetValue(CVariant(value));
    if (type != kText && !value.empty()) d->SetValue(value.c_str());
    node->SetParameterDescriptor(d);
    tree.InsertItem(node, parent);
    return node;
}

// A choice node with literal entries; `selected` -1 leaves the value empty.
inline CParametersNode* AddChoice(CParametersTree& tree, CParametersNode* parent,
                                  const std::vector<std::string>& entries, int selected = 0) {
    CParametersNode* node = Add(tree, parent);
    for (const auto& e : entries) node->GetParameterDescriptor()->InsertEnum(CVariant(e));
    if (selected >= 0) node->GetParameterDescriptor()->SetSelectedEnum(selected, true);
    return node;
}

inline CParametersNode* AddChoiceN(CParametersTree& tree, CParametersNode* parent, int count, int selected = 0) {
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i) entries.push_back("choice " + std::to_string(i));
    return AddChoice(tree, parent, entries, selected);
}

// A group of option buttons under `parent`; the one at `on` is on.
inline CParametersNode* AddOptions(CParametersTree& tree, CParametersNode* parent, int count, int on,
                                   const std::vector<std::string>& values = {}) {
    CParametersNode* first = nullptr;
    for (int i = 0; i < count; ++i) {
        CParametersNode* n = Add(tree, parent, i < static_cast<int>(values.size()) ? values[i] : "");
        n->GetParameterDescriptor()->SetGenericAttributes(ParamAttr::kOption |
                                                          (i == 0 ? ParamAttr::kOptionGroupStart : 0));
        n->GetParameterDescriptor()->SetState(i == on ? 1 : 0);
        if (!first) first = n;
    }
    return first;
}

inline std::string TextOf(const CParametersNode* node) {
    return node->GetParameterDescriptor()->GetValueAsString(true).str();
}

inline int SelectedOf(const CParametersNode* node) {
    return node->GetParameterDescriptor()->GetSelectedEnum();
}

inline CParametersNode* Child(const CParametersNode* node, int index) {
    CParametersNode* c = node->GetFirstChild();
    while (c && index-- > 0) c = c->GetNextSibling();
    return c;
}

}  // namespace codec_test
