// The change-number dialog's rules: the numbers it offers (every number that
// no other node uses, the node's own included), the one it preselects, and
// the check of the chosen or typed number before it goes into the node.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "console/editors/services/custom_service_nodes.h"

namespace customservice {

class CNewNumberLogic {
public:
    // used[n - 1]: service n belongs to another node of the flow.
    CNewNumberLogic(CFunction& node, const std::array<bool, kRecords>& used) : m_node(node), m_used(used) {}

    int CurrentNumber() const { return m_node.m_number; }
    std::vector<std::string> OfferedNumbers() const;
    // The index of the offered entry that begins with the node's number, -1 when none does.
    int PreselectedIndex() const;
    // Reads the text's leading decimal value ("7x" is 7, no digits 0); a free
    // number from 1 to 100 goes into the node (true), any other leaves it.
    bool Accept(const std::string& text);

private:
    CFunction& m_node;
    std::array<bool, kRecords> m_used;
};

}  // namespace customservice
