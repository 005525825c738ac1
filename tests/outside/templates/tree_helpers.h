// Small builders for the tree tests.
#pragma once

#include <string>

#include "outside/templates/templates.h"

// Returns a node that no tree owns yet: the caller must insert it or delete it. The name is set
// with the flag false, so TranslateTree may replace it when the engine has a text for the id.
inline CParametersNode* MakeNode(int32_t id, const char* name, uint32_t attrs = 0, uint32_t state = 0,
                                 const CVariant& value = CVariant(), uint16_t type = 0) {
    auto* n = new CParametersNode();
    auto* d = new CParameterDescriptor();
    n->SetParameterDescriptor(d);
    d->SetID(id);
    n->SetName(name, false);
    d->SetGenericAttributes(attrs);
    d->SetState(state);
    d->SetParameterType(type);
    d->SetValue(value);
    return n;
}

// "A(B,C),D": names in tree order, children in brackets.
inline std::string Dump(const CParametersTree& tree, const CParametersNode* parent = nullptr) {
    // A null parent means the top level, so an empty tree gives "". Each recursion lists one
    // sibling chain.
    std::string out;
    for (CParametersNode* n = tree.GetChildItem(parent); n; n = tree.GetNextSiblingItem(n)) {
        if (!out.empty()) out += ",";
        out += n->GetName().str();
        // The check keeps a leaf bare: "D", not "D()".
        if (tree.ItemHasChildren(n)) out += "(" + Dump(tree, n) + ")";
    }
    return out;
}

// Everything a node carries, for comparing copies and loaded trees.
inline std::string Describe(const CParametersNode* n) {
    std::string s = n->GetName().str() + "|" + std::to_string(n->IsNameKept()) + "|" + std::to_string(n->GetColor()) +
                    "|" + std::to_string(n->GetStyle());
    CParameterDescriptor* d = n->GetParameterDescriptor();
    if (!d) return s + "|nodesc";
    s += "|" + std::to_string(d->GetID()) + "|" + std::to_string(d->GetParameterType()) + "|" +
         std::to_string(d->GetGenericAttributes()) + "|" + std::to_string(d->GetProtocolAttributes()) + "|" +
         std::to_string(d->GetMaxTextLen()) + "|" + std::to_string(d->GetState()) + "|" +
         std::to_string(d->IsDisabled()) + std::to_string(d->IsEditable()) + "|" +
         std::to_string(d->GetValue().GetType()) + ":" + d->GetValueAsString().str() + "|" +
         std::to_string(d->GetSelectedEnum()) + "[";
    for (int i = 0; i < d->GetEnumCount(); ++i)
        s += std::to_string(d->GetEnumIdAt(i)) + "=" + std::to_string(d->GetEnumAt(i).GetType()) + ":" +
             d->GetEnumAsStringAt(i).str() + ";";
    s += "]";
    // GetUserStream rewinds the stream, so describing a node moves its read position. An empty
    // stream adds nothing and therefore reads the same as none.
    if (d->HasUserStream()) {
        for (uint8_t b : d->GetUserStream()->GetContent()) s += std::to_string(b) + ".";
    }
    return s;
}

// Braces around the children put the shape into the text: a child moved up beside its parent
// changes the result even if its fields are equal.
inline std::string DescribeTree(const CParametersTree& tree, const CParametersNode* parent = nullptr) {
    std::string out;
    for (CParametersNode* n = tree.GetChildItem(parent); n; n = tree.GetNextSiblingItem(n)) {
        out += Describe(n) + "\n";
        if (tree.ItemHasChildren(n)) out += "{\n" + DescribeTree(tree, n) + "}\n";
    }
    return out;
}
