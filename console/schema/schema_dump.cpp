/*
 * Turns a parameter tree into text by a depth-first walk. DumpTree starts at the root item and
 * returns the collected text; DumpNode prints a node, then its children one level deeper, then
 * moves to the next sibling. For ids that IsSecretNodeId names, the value is masked and the choice
 * texts are left out.
 */
#include "console/schema/schema_dump.h"

#include <sstream>

#include "console/schema/security_trees.h"
#include "outside/templates/paramtree.h"

namespace schema {
namespace {

// Siblings are handled by the loop and only children by recursion, so the call depth follows the
// tree's depth, not its width. A null node, such as the child of a leaf, ends the walk.
void DumpNode(const CParametersTree& tree, const CParametersNode* node, int depth, const DumpOptions& options,
              std::ostringstream& out) {
    for (; node; node = tree.GetNextSiblingItem(node)) {
        const CParameterDescriptor* d = node->GetParameterDescriptor();
        const int32_t id = d ? d->GetID() : 0;
        out << std::string(static_cast<size_t>(depth) * 2, ' ') << id;
        const std::string key = CParametersTree::LookupTextIdName(id);
        if (!key.empty()) out << ' ' << key;
        out << " \"" << node->GetName().str() << '"';
        if (d && d->GetValueType() != 0) {
            const std::string value = d->GetValueAsString().str();
            out << " = ";
            if (IsSecretNodeId(id)) {
                // An unset secret prints nothing after the equals sign, so the listing still tells
                // set from unset.
                if (!value.empty()) out << kMaskedValue;
            } else {
                out << '"' << value << '"';
            }
        }
        if (options.attributes && d) {
            // The stream keeps its number base, so each hex field switches back to decimal;
            // otherwise the next node's id would print in hex.
            out << " {editor 0x" << std::hex << d->GetGenericAttributes() << std::dec << " type "
                << d->GetParameterType();
            if (d->GetMaxTextLen()) out << " max " << d->GetMaxTextLen();
            if (node->GetStyle()) out << " style " << node->GetStyle();
            if (d->GetState()) out << " state " << d->GetState();
            if (node->GetColor()) out << " color 0x" << std::hex << node->GetColor() << std::dec;
            if (!d->IsEditable()) out << " read-only";
            if (d->IsDisabled()) out << " disabled";
            if (d->GetEnumCount() > 0 && d->GetEnumIdAt(0) != 0) {
                out << " enums";
                for (int i = 0; i < d->GetEnumCount(); ++i) out << ' ' << d->GetEnumIdAt(i);
            }
            out << '}';
        }
        if (options.choices && d && d->GetEnumCount() > 0 && !IsSecretNodeId(id)) {
            out << " [";
            for (int i = 0; i < d->GetEnumCount(); ++i) out << (i ? " | " : "") << d->GetEnumAsStringAt(i).str();
            out << ']';
        }
        out << '\n';
        DumpNode(tree, tree.GetChildItem(node), depth + 1, options, out);
    }
}

}  // namespace

std::string DumpTree(const CParametersTree& tree, const DumpOptions& options) {
    std::ostringstream out;
    DumpNode(tree, tree.GetRootItem(), 0, options, out);
    return out.str();
}

}  // namespace schema
