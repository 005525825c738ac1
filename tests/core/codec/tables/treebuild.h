// Small builders for the parameter trees that the codec tests feed in.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "outside/templates/templates.h"

namespace codec2test {

// Builds parameter trees node by node for the codec tests, then reads or changes them through each
// node's descriptor. AddNode makes a node with its descriptor and puts it in the tree; AddNumber
// and AddChoice go through it, and the later helpers work on the node pointers these return.
enum : uint16_t { kInt = 3, kText = 8 };

inline CParametersNode* AddNode(CParametersTree& tree, CParametersNode* parent, int32_t id = 0, uint16_t type = kText,
                                uint32_t generic = 0) {
    auto* node = new CParametersNode();
    auto* d = new CParameterDescriptor();
    d->SetID(id);
    d->SetParameterType(type);
    d->SetGenericAttributes(generic);
    node->SetParameterDescriptor(d);
    // The descriptor is filled before the node enters the tree, and callers get the pointer
    // InsertItem returns.
    return tree.InsertItem(node, parent);
}

inline CParametersNode* AddNumber(CParametersTree& tree, CParametersNode* parent, int32_t id = 0) {
    return AddNode(tree, parent, id, kInt);
}

// A choice node whose entries are the texts of the enumeration ids; entry 0 selected.
inline CParametersNode* AddChoice(CParametersTree& tree, CParametersNode* parent, std::initializer_list<int32_t> enums,
                                  int32_t id = 0) {
    CParametersNode* node = AddNode(tree, parent, id, kText);
    std::vector<int32_t> ids(enums);
    // The call below passes a bare pointer without a count, so the list carries its own end mark:
    // {101, 102} goes out as 101, 102, 0.
    ids.push_back(0);
    node->GetParameterDescriptor()->EnumerationML(ids.data());
    node->GetParameterDescriptor()->SetSelectedEnum(0, true);
    return node;
}

inline std::string TextOf(const CParametersNode* node) {
    return node->GetParameterDescriptor()->GetValueAsString(true).str();
}
inline void Set(CParametersNode* node, const std::string& text) {
    node->GetParameterDescriptor()->SetValue(text.c_str());
}
inline int SelectedOf(const CParametersNode* node) {
    return node->GetParameterDescriptor()->GetSelectedEnum();
}
inline void Choose(CParametersNode* node, int index) {
    node->GetParameterDescriptor()->SetSelectedEnum(index, true);
}
inline std::string EnumText(int32_t id) {
    return CParametersTree::GetEnumTextByID(id).str();
}

}  // namespace codec2test
