/*
 * Moves port values between the full hardware tree and separate trees of one port each. Nodes are
 * paired by position, not by id, so both sides must list a port's parameters in the same order.
 * TakePortTrees makes a copy for each port, and PutPortTrees writes one edited tree to the chosen
 * ports and reports which of them really changed.
 */
#include "console/editors/ports/ports_edit.h"

#include "console/editors/ports/port_trees.h"
#include "console/editors/ports/trunk_port_params.h"

#include <algorithm>

namespace ports {
namespace {

// Copies the value texts of the children of `from` onto those of `to`, in
// order; true when a value changed.
bool CopyChildValues(const CParametersTree& source, const CParametersNode* from, CParametersTree& target,
                     CParametersNode* to) {
    // Only direct children are copied, and the walk ends with the shorter list. A pair lacking a
    // descriptor is skipped, but both sides still advance and stay in step.
    bool changed = false;
    const CParametersNode* s = source.GetChildItem(from);
    for (CParametersNode* t = target.GetChildItem(to); s && t;
         s = source.GetNextSiblingItem(s), t = target.GetNextSiblingItem(t)) {
        const CParameterDescriptor* sd = s->GetParameterDescriptor();
        CParameterDescriptor* td = t->GetParameterDescriptor();
        if (!sd || !td) continue;
        const std::string value = sd->GetValueAsString().str();
        // Equal texts are not set again, so the return value means a real difference.
        if (td->GetValueAsString().str() == value) continue;
        td->SetValue(value);
        changed = true;
    }
    return changed;
}

}  // namespace

bool CopyPortValues(const CParametersTree& from, CParametersTree& to) {
    return CopyChildValues(from, from.GetRootItem(), to, to.GetRootItem());
}

std::vector<std::unique_ptr<CParametersTree>> TakePortTrees(const CParametersTree& hardware) {
    std::vector<std::unique_ptr<CParametersTree>> trees;
    const CParametersNode* port = hardware.GetParameterNodeByID(kFirstPortPath);
    // Ports are siblings starting at kFirstPortPath; if they run out early, fewer than kPorts
    // trees are returned.
    for (int p = 0; port && p < kPorts; ++p, port = hardware.GetNextSiblingItem(port)) {
        auto tree = std::make_unique<CPortTree>(schema::kAllPortsTemplate);
        CopyChildValues(hardware, port, *tree, tree->GetRootItem());
        trees.push_back(std::move(tree));
    }
    return trees;
}

std::vector<int> PutPortTrees(CParametersTree& hardware, const CParametersTree& shown, const std::vector<int>& chosen,
                              bool* ok) {
    std::vector<int> changed;
    if (ok) *ok = true;
    // The walk stops at the highest chosen index: {2, 0} visits ports 0, 1 and 2 and skips 1. The
    // result is in ascending order, and a port chosen twice appears at most once.
    const int last = chosen.empty() ? -1 : *std::max_element(chosen.begin(), chosen.end());
    CParametersNode* port = hardware.GetParameterNodeByID(kFirstPortPath);
    for (int p = 0; p <= last; ++p, port = port ? hardware.GetNextSiblingItem(port) : nullptr) {
        if (!port) {
            // Ports already written before the missing one keep their new values and stay in the
            // returned list.
            if (ok) *ok = false;
            break;
        }
        if (std::find(chosen.begin(), chosen.end(), p) == chosen.end()) continue;
        if (CopyChildValues(shown, shown.GetRootItem(), hardware, port)) changed.push_back(p);
    }
    return changed;
}

}  // namespace ports
