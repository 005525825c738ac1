// The hardware-settings tree: "Global Parameters" and "Port Parameters" with the
// 24 port subtrees. The node order is the layout of the unit's global record
// (22 bytes) and of the 24 port records (28 bytes each).
#pragma once

#include "console/schema/node_table.h"

namespace schema {

inline constexpr int kPortCount = 24;
inline constexpr int kAllPortsTemplate = -1;  // the tree of the edit-several-ports dialog

// Ids the hardware page and the validator use.
namespace HwId {
constexpr int32_t kGlobalParams = 553;
constexpr int32_t kEditAllPorts = 623;
constexpr int32_t kPortRootBase = 570;  // port N's root is 570 + N; the all-ports template 569
constexpr int32_t kBusyReorderThreshold = 540;
constexpr int32_t kBusyReorderNone = 159;  // enumeration id of "no threshold"
}  // namespace HwId

}  // namespace schema

// One port's subtree (root and 28 value nodes), for port 1..24 or for the
// all-ports template (kAllPortsTemplate).
class CHardwarePortTree : public CParametersTree {
public:
    explicit CHardwarePortTree(int port);
    ~CHardwarePortTree() override { DeleteAllItems(); }
    void DescribeParameters() override;
    int GetPort() const { return m_port; }

private:
    const int m_port;
};

VP_SCHEMA_TREE(CPortParametersTree);
VP_SCHEMA_TREE(CGlobalParametersTree);
VP_SCHEMA_TREE(CHardwareSettingsTree);
