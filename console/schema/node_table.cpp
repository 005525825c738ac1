/*
 * Turns row tables into tree nodes and joins finished trees. BuildNodes walks a table once,
 * creating a node per row and taking its initial value from DefaultValue; InsertParameterNode then
 * moves one tree's nodes under a node of another. Names and list defaults are looked up while
 * building, so they reflect the language open at that moment.
 */
#include "console/schema/node_table.h"

#include <cstdio>

#include "console/schema/schema_text.h"
#include "console/schema/stream_helpers.h"

namespace schema {

CVariant DefaultValue(const NodeDef& row) {
    switch (row.def) {
        case DefaultKind::kEmpty:
            return CVariant();
        case DefaultKind::kInt:
            return CVariant(row.number);
        case DefaultKind::kReal:
            return CVariant::Real(row.real, CVariant::VT_R4);
        case DefaultKind::kText:
            // A null text becomes an empty string value, so the row keeps a text value instead of
            // an empty variant.
            return CVariant(row.text ? row.text : "");
        case DefaultKind::kEnumText:
            return CVariant(CParametersTree::GetEnumTextByID(row.number).str());
        case DefaultKind::kKeyText:
            return CVariant(GetTranslatedText(row.text));
        case DefaultKind::kTimeOfDay: {
            CVariant v;
            MakeDateVariant(v, row.text);
            return v;
        }
        case DefaultKind::kNow:
            return GetCurrentDateVariant();
    }
    return CVariant();
}

// `made` maps row index to node, which is how later rows find their parent. A parent must
// therefore come earlier in the table; an index at or beyond the row's own is ignored and the row
// goes under `under`.
CParametersNode* BuildNodes(CParametersTree& tree, std::span<const NodeDef> rows, CParametersNode* under) {
    std::vector<CParametersNode*> made(rows.size(), nullptr);
    for (size_t i = 0; i < rows.size(); ++i) {
        const NodeDef& row = rows[i];
        auto node = std::make_unique<CParametersNode>();
        auto* desc = new CParameterDescriptor();
        node->SetParameterDescriptor(desc);
        desc->SetID(row.id);
        // The name in the open language; the built-in English one when the
        // language file has none (a later translation replaces either).
        std::string name;
        if (!GetNodeNameText(row.id, name)) name = row.name;
        node->SetName(name, false);
        node->SetColor(0);
        desc->SetGenericAttributes(row.editor);
        desc->SetProtocolAttributes(0);
        if (row.style >= 0) node->SetStyle(static_cast<uint32_t>(row.style));
        desc->SetParameterType(row.type);
        desc->SetValue(DefaultValue(row));

        CParametersNode* parent = under;
        if (row.parent >= 0 && static_cast<size_t>(row.parent) < i) parent = made[row.parent];
        CParametersNode* inserted = tree.InsertItem(node.get(), parent, nullptr);
        if (!inserted) continue;  // only a malformed table gets here; the node goes with `node`
        // The tree holds the node from here on; releasing it any earlier would leak it when the
        // insertion fails.
        node.release();
        made[i] = inserted;

        if (row.maxLen > 0) desc->SetMaxTextLen(row.maxLen);
        if (row.enums) desc->EnumerationML(row.enums);
        if (row.state) desc->SetState(row.state);
    }
    return made.empty() ? nullptr : made.front();
}

CParameterDescriptor* InsertParameterNode(CParametersTree& target, CParametersTree* templ, CParametersNode* parent) {
    if (!templ) return nullptr;
    // Takes ownership before anything else, so the template is deleted on every way out and the
    // caller must not use it again.
    std::unique_ptr<CParametersTree> owned(templ);
    // The template goes with this call: its nodes move over instead of being copied.
    CParametersNode* first = target.MoveItems(*owned, parent, nullptr);
    return first ? first->GetParameterDescriptor() : nullptr;
}

std::string FormatNumbered(const char* format, int number) {
    // Longer results are cut to 127 characters. "Port #%02d" with 7 gives "Port #07".
    char buf[128];
    std::snprintf(buf, sizeof buf, format, number);
    return buf;
}

}  // namespace schema
